// The frame processor's main frame: the main frame plus the serial link to
// the processor as a whole: connecting and choosing which configuration to
// bring up (upload, download, smooth or simple), disconnecting, watching the
// link, the port setup, the flash upgrade and the on-line indicator.
#pragma once
#include "platform/rwstring.h"
#include "platform/tdialog.h"
#include "shell/frame.h"
#include <vector>

struct TimerAction;

// The connect dialog's transfer record.
struct ConnectDialogData {
    enum { Upload = 0, Download = 1, Simple = 2, Smooth = 3 };
    BYTE canUpload = 0;
    BYTE canDownload = 0;
    BYTE simple = 0;
    int choice = Simple;
    RWCString processorText;
    RWCString configurationName;
};

enum { ConnectUploadRadio = 100, ConnectUploadText = 110, ConnectDownloadRadio = 101, ConnectViewList = 120 };

class ConnectDialogV : public TDialog {
public:
    ConnectDialogV(TWindow* parent, ConnectDialogData& data);
    ~ConnectDialogV() override;

protected:
    void SetupWindow() override;
    void CmOk() override;
    void EvListChange();

    ConnectDialogData& data;
    // Full names of the open configurations, in the list's order.
    std::vector<RWCString> names;

    DECLARE_RESPONSE_TABLE(ConnectDialogV);
};

class QVFrameWindowV : public QVFrameWindow {
public:
    enum { DisconnectByUser = 0, DisconnectForFlash = 1, DisconnectLinkBroken = 2 };

    QVFrameWindowV(TWindow* parent, const char* title);
    ~QVFrameWindowV() override;

    const char* HelpFileName() override { return "vextal.hlp"; }
    RWCString InternetURL() override { return QVFrameWindow::InternetURL(); }
    // The configurations' disconnect prompts come first, so that a Cancel
    // there leaves the frame exactly as it was; then the base's close.
    bool CanClose() override;
    // The frame processor's option pages.
    void AddOptionPages(QVPropertySheet* sheet) override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;

    virtual bool IsConnected();
    virtual void PollLink();
    virtual bool SerialPortSetup();
    virtual bool CanSetupSerialPort() { return true; }
    virtual bool UpgradeFlash();
    virtual bool CanUpgradeFlash() { return true; }
    virtual bool CanConnect() { return !IsConnected(); }
    // False after any failure, which it has reported (a quiet end reports nothing).
    virtual bool Connect();
    virtual bool CanDisconnect() { return IsConnected(); }
    virtual bool Disconnect(int mode);
    virtual bool CheckSerialPort(RWCString& port);
    virtual void ShowOnlineStatus();
    virtual void CheckLink();
    virtual bool SmoothConnectState(RWCString& configurationName);

    bool LinkConnected() const { return linkConnected != 0; }

protected:
    void CmInitialize() override;
    static int PollTimerProc(void* frame);
    // The work of Connect; every failure leaves it as an exception.
    void ConnectSteps(class QVcancelWindowEx& wait);

    BYTE linkConnected = 0;
    TimerAction* pollAction = nullptr;
    BYTE pollGuard = 0;
};
