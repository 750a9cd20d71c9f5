// The cinema configuration's questions and the compile reporter of its
// connect: save before closing (to a file or to the processor), go on, work
// off-line or quit, and a reporter that keeps the wait box responsive.
#pragma once
#include "config/compinfo.h"
#include "platform/rwstring.h"
#include "platform/tdialog.h"

class QVPMDialog;

enum {
    CanCloseText = 100, CanCloseSaveFile = 110, CanCloseSaveProcessor = 111, CanCloseNo = IDNO,
    CanCloseCancel = IDCANCEL,
};
enum { ContinueCancelExitText = 100, ContinueButton = 110, CancelButton = 111, ExitButton = 112 };

// Execute gives the button pressed: 110, 111, 7 (No) or 2 (Cancel).
class CanCloseDialog : public TDialog {
public:
    CanCloseDialog(TWindow* parent, bool processorSavePossible);

protected:
    void SetupWindow() override;
    void CmSaveFile() { Destroy(CanCloseSaveFile); }
    void CmSaveProcessor() { Destroy(CanCloseSaveProcessor); }
    void CmNo() { Destroy(CanCloseNo); }

    BYTE processorSavePossible;

    DECLARE_RESPONSE_TABLE(CanCloseDialog);
};

// Execute gives 1 for Continue, 2 for Cancel and for Exit; Exit also asks
// the main window to close.
class ContinueCancelExitDialog : public TDialog {
public:
    ContinueCancelExitDialog(TWindow* parent, const char* message, const char* caption);

protected:
    void SetupWindow() override;
    void CmContinue() { Destroy(1); }
    void CmCancelButton() { Destroy(2); }
    void CmExit();

    RWCString message;
    RWCString caption;

    DECLARE_RESPONSE_TABLE(ContinueCancelExitDialog);
};

// A compile reporter over a wait box: each tick lets the box's messages
// through and the compile goes on whatever was pressed; the line texts show
// nothing but are kept, so that the connect can tell why a compile failed.
// The box is the owner of the compile's message boxes.
class CompileInfoPM : public CompileInfo {
public:
    CompileInfoPM(QVConfig* config, DpuLink* link, QVPMDialog* dialog);
    ~CompileInfoPM() override;
    void SetLine(int line, const RWCString& text) override;
    int GetLine(int line, RWCString& text) override;
    int LineCount() override { return Lines; }
    int Tick() override;
    HWND GetHWindow() override;
    // The reason the compile gave for failing ("Compile failed because:" and
    // the line after it), or empty.
    RWCString FailureReason() const;

protected:
    enum { Lines = 16 };
    QVPMDialog* dialog;
    RWCString lines[Lines];
};
