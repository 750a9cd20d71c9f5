// Dialogs of long operations: modeless windows that behave as modal ones.
// While one shows, the main frame and a parent dialog are disabled; OK and
// Cancel only set flags, which the running operation polls at each step while
// it lets the pending messages through.
#pragma once
#include "platform/tdialog.h"

class QVPMDialog : public TDialog {
public:
    ~QVPMDialog() override;

    // EnableOwners, then the dialog's own destroy.
    void Destroy(int retVal = IDCANCEL) override;
    // The owners come back before the dialog asks whether it may close.
    void CloseWindow(int retVal = IDCANCEL) override;

    // Dispatches every pending message of the thread, dialog keys first.
    // True when a quit arrived: it is put back for the enclosing loop, and a
    // wait of the caller's should end.
    virtual bool PumpMessages();
    void CmOk() override;
    void CmCancel() override;
    // The close box and Alt+F4 count as Cancel.
    virtual void EvSysCommand(UINT command, const TPoint& point);
    // One-shot: each pumps the messages, answers the flag and clears it.
    virtual int CancelPressed();
    int OkPressed();

    void DisableOwners();
    void EnableOwners();

    bool FrameDisabled() const { return mainFrameDisabled != 0; }
    bool ParentDisabled() const { return parentDisabled != 0; }

protected:
    QVPMDialog(TWindow* parent, TResId templateName);
    // Centred over the main window, focused, owners disabled.
    void SetupWindow() override;

    int okPressed;
    int cancelPressed;
    BYTE mainFrameDisabled;
    BYTE parentDisabled;
    BYTE parentIsDialog;

    DECLARE_RESPONSE_TABLE(QVPMDialog);
};

// Its Cancel counts only for users allowed to close the running view.
class QVPMPSDialog : public QVPMDialog {
public:
    ~QVPMPSDialog() override;
    int CancelPressed() override;
    bool CancelDisabled() const { return cancelDisabled != 0; }

protected:
    QVPMPSDialog(TWindow* parent, TResId templateName);
    void SetupWindow() override;

    int cancelDisabled;
};

// Cancel mode 0: Cancel allowed; 1: allowed to users holding privilege 0x1;
// anything else: no Cancel button.
bool CancelAllowed(int cancelMode);

// A wait box with one line of message, shown at once by its constructor.
class QVcancelWindow : public QVPMDialog {
public:
    // No parent: the main frame. "CANCEL_DIALOG_1" or "WAIT_DIALOG_1".
    QVcancelWindow(TWindow* parent, int cancelMode, const char* caption, const char* message);
    QVcancelWindow(TWindow* parent, TResId templateName, const char* caption, const char* message);
    ~QVcancelWindow() override;

    bool WasCanceled() { return CancelPressed() != 0; }
    // Around a nested dialog: owners enabled while hidden.
    void Hide();
    void Show();

    bool EvSetCursor(HWND window, UINT hitTest, UINT mouseMsg);

protected:
    void Open(const char* caption, const char* message);

    DECLARE_RESPONSE_TABLE(QVcancelWindow);
};

// "Please wait while <activity>." with a status line under it.
class QVcancelWindowEx : public QVcancelWindow {
public:
    QVcancelWindowEx(TWindow* parent, int cancelMode, const char* caption, const char* activity);
    ~QVcancelWindowEx() override;

    // Control 101 reads "Status: " and the text, painted at once.
    void SetStatus(const char* text);
    // Throws the code 38 (a QV_ERROR) when Cancel was pressed since the last question.
    int ThrowIfCanceled();
    void Step(const char* text);
};
