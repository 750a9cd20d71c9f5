// The device wizard: three pages that ask how many inputs and outputs a new
// device has and whether it joins the device-library tree. This build only
// reports the answers.
#pragma once
#include "link/propsheet.h"
#include <windows.h>

class QVWizardDevice {
public:
    virtual ~QVWizardDevice() {}
    virtual bool SetInputs(int n)
    {
        inputs = n;
        return true;
    }
    virtual bool SetOutputs(int n)
    {
        outputs = n;
        return true;
    }
    virtual int GetInputs() { return inputs; }
    virtual int GetOutputs() { return outputs; }
    virtual bool SetAddToTreeView(bool add)
    {
        addToTreeView = add;
        return true;
    }
    virtual bool GetAddToTreeView() { return addToTreeView; }

    int inputs = 0;
    int outputs = 0;
    bool addToTreeView = false;
};

// A property sheet in wizard mode, captioned "Device Wizard".
class QVWizardSheet : public QVPropertySheet {
public:
    explicit QVWizardSheet(HWND parent);
};

class QVDeviceWizardPage;

class QVDeviceWizardSheet : public QVWizardSheet {
public:
    explicit QVDeviceWizardSheet(HWND parent) : QVWizardSheet(parent) {}
    // A device page added becomes the last page.
    bool AddPage(QVPropertySheetPage* page) override;
    // The last page shows Finish; then the sheet runs as any other.
    int Execute() override;
    QVDeviceWizardPage* LastPage() const { return lastPage; }

private:
    QVDeviceWizardPage* lastPage = nullptr;
};

// A wizard page: Back and Next, every step allowed.
class QVWizardSheetPage : public QVPropertySheetPage {
public:
    explicit QVWizardSheetPage(const char* templateName) : QVPropertySheetPage(templateName) {}
    bool SetActive() override;
};

class QVDeviceWizardPage : public QVWizardSheetPage {
public:
    enum { AddToTreeCheck = 101, InputsCombo = 102, OutputsCombo = 103, PictureControl = 104 };
    enum { FirstPicture = 105, SecondPicture = 106, PictureTimer = 101, PicturePeriod = 400 };

    QVDeviceWizardPage(const char* templateName, QVWizardDevice* device);
    ~QVDeviceWizardPage() override;

    bool DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool InitDialog(WPARAM wParam, LPARAM lParam) override;
    bool SetActive() override;
    bool WizNext() override;
    bool WizFinish() override;

    void SetLast(bool last) { isLast = last; }
    bool IsLast() const { return isLast; }
    int PictureCounter() const { return pictureCounter; }

private:
    void ShowPicture(HBITMAP picture);

    HBITMAP pictures[2];
    int pictureCounter = 0;
    bool isLast = false;
    QVWizardDevice* device;
};

// Runs the wizard over the frame window and reports its answers; a
// cancelled wizard shows nothing.
void RunDeviceWizard(HWND frame);
