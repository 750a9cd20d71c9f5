/*
 * Gives the main frame a serial link to a processor: connecting, disconnecting, port set-up, flash
 * programming and a timed check for a lost link. Execute and Query route the commands; Connect
 * runs ConnectSteps, which settles on a kind of connection, asks through ConnectDialogV where the
 * choice is open, and hands the configuration to Reconnect. linkConnected holds what the frame
 * last recorded, while IsConnected asks the link itself; a difference between the two is how
 * CheckLink recognises a break. Failures travel as exceptions up to ReportFailures.
 */
#include "shell/framev.h"
#include "shell/options.h"
#include "shell/prefdlg.h"
#include "config/cfgmgr.h"
#include "config/cfgsova.h"
#include "config/cfgv.h"
#include "config/config.h"
#include "config/flashupg.h"
#include "config/sersova.h"
#include "config/sovaport.h"
#include "config/vextfile.h"
#include "link/dpulink.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <memory>

namespace {
enum {
    CM_CONNECT = 851, CM_DISCONNECT = 852, CM_SERIALPORTSETUP = 791, CM_UPGRADEFLASH = 792, CM_DEBUGTOOLS = 854,
};
const char* const ConnectName = "Connect To Vextal";
const char* const DeviceName = "Vextal";

// GetDpuLinks hands out two links; the frame works with the first one only.
DpuLink* LinkA()
{
    DpuLink* a = nullptr;
    DpuLink* b = nullptr;
    GetDpuLinks(a, b);
    return a;
}

bool IsCompiledConfig(QVConfig* config, void*) { return config->IsCompiled(); }
bool AnyConfig(QVConfig*, void*) { return true; }
// Stops at the first configuration whose prompt was cancelled.
bool RefusesDisconnect(QVConfig* config, void*)
{
    QVConfigVextal* v = dynamic_cast<QVConfigVextal*>(config);
    // A configuration of another kind yields false here, so it cannot hold up the disconnect.
    return v && !v->Disconnect(false);
}
// For the modes in which no configuration may refuse: the result of Disconnect(true) is dropped.
void DisconnectQuietly(QVConfig* config, void*)
{
    if (QVConfigVextal* v = dynamic_cast<QVConfigVextal*>(config)) v->Disconnect(true);
}
void UpdateConfigStatus(QVConfig* config, void*) { config->UpdateStatus(); }

// The name without folder and extension.
RWCString BaseName(const RWCString& path)
{
    std::string p = path.data();
    // The folder is cut before the dot is looked for, so a dot in a folder name is not taken for
    // an extension: "C:\my.views\Show.v2.cfg" gives "Show.v2", and "C:\my.views\Show" gives
    // "Show".
    size_t slash = p.find_last_of("\\/:");
    if (slash != std::string::npos) p = p.substr(slash + 1);
    size_t dot = p.find_last_of('.');
    if (dot != std::string::npos) p = p.substr(0, dot);
    return RWCString(p.c_str());
}

bool SameText(const RWCString& a, const RWCString& b) { return ::lstrcmpiA(a.data(), b.data()) == 0; }

// The error codes and texts of the processor operations, and anything else.
template <class Work> void ReportFailures(HWND owner, const char* operation, Work work)
{
    // Exceptions from the work end here, so a caller learns of success only through a flag that
    // its work sets as the last step.
    try {
        work();
    } catch (QV_ERROR code) {
        // Code 0 stands for a cancelled operation: ConnectSteps throws it when the user backs out,
        // and nothing is shown.
        if (code != 0) ReportSovaException(owner, static_cast<int>(code), operation);
    } catch (RWCString& text) {
        ReportSovaError(owner, text.data(), operation);
    } catch (...) {
        ReportSovaError(owner, "Unexpected exception", operation);
    }
}
} // namespace

// ---------------------------------------------------------------- ConnectDialogV

DEFINE_RESPONSE_TABLE1(ConnectDialogV, TDialog)
    EV_CHILD_NOTIFY(ConnectViewList, CBN_SELCHANGE, EvListChange),
END_RESPONSE_TABLE;

ConnectDialogV::ConnectDialogV(TWindow* parent, ConnectDialogData& d) : TDialog(parent, "VEXTALCONNECTDIALOG"), data(d)
{
    names.reserve(64);
}

ConnectDialogV::~ConnectDialogV() {}

namespace {
// Carries the state of the walk through the void* of ForEachConfiguration. compiled and current
// keep the index of the first such configuration met; -1 means none was.
struct ListFill {
    ConnectDialogV* dialog;
    HWND list;
    std::vector<RWCString>* names;
    int compiled = -1, current = -1;
};
void AddToList(QVConfig* config, void* argument)
{
    ListFill& fill = *static_cast<ListFill*>(argument);
    const RWCString& name = config->GetName();
    std::string p = name.data();
    size_t slash = p.find_last_of("\\/:");
    if (slash != std::string::npos) p = p.substr(slash + 1);
    ::SendMessageA(fill.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
    // The index in names has to equal the position in the list, because CmOk looks the full name
    // up by the list's selection. The list shows only the part after the folder.
    int index = static_cast<int>(fill.names->size());
    fill.names->push_back(name);
    if (fill.compiled < 0 && config->IsCompiled()) fill.compiled = index;
    if (fill.current < 0 && config->IsCurrent()) fill.current = index;
}
} // namespace

void ConnectDialogV::SetupWindow()
{
    TDialog::SetupWindow();
    CenterWindow(HWindow);
    SetDlgItemText(ConnectUploadRadio, "Upload the configuration from the Vextal");
    if (!data.canUpload) {
        ::EnableWindow(GetDlgItem(ConnectUploadRadio), FALSE);
    } else {
        SetDlgItemText(ConnectUploadText, data.processorText.data());
        if (data.choice == ConnectDialogData::Upload) CheckRadioButton(ConnectUploadRadio, ConnectDownloadRadio, ConnectUploadRadio);
    }
    SetDlgItemText(ConnectDownloadRadio, "Download the configuration to the Vextal");
    if (!data.canDownload) {
        ::EnableWindow(GetDlgItem(ConnectDownloadRadio), FALSE);
        ::EnableWindow(GetDlgItem(ConnectViewList), FALSE);
        // The list stays empty from here on, which CmOk's range check on the index allows for.
        return;
    }
    ListFill fill{this, GetDlgItem(ConnectViewList), &names};
    ForEachConfiguration(AddToList, &fill);
    // The compiled configuration is preferred, then the current one, then the first: compiled -1
    // and current 2 select entry 2, both -1 select entry 0.
    int selected = fill.compiled >= 0 ? fill.compiled : fill.current >= 0 ? fill.current : 0;
    if (!names.empty()) ::SendMessageA(fill.list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    if (data.choice == ConnectDialogData::Download)
        CheckRadioButton(ConnectUploadRadio, ConnectDownloadRadio, ConnectDownloadRadio);
}

// Picking a configuration implies a download. CB_SETCURSEL sends no CBN_SELCHANGE, so the
// preselection in SetupWindow does not switch the radio button away from Upload.
void ConnectDialogV::EvListChange() { CheckRadioButton(ConnectUploadRadio, ConnectDownloadRadio, ConnectDownloadRadio); }

void ConnectDialogV::CmOk()
{
    if (IsDlgButtonChecked(ConnectUploadRadio) == BST_CHECKED) {
        data.choice = ConnectDialogData::Upload;
    } else if (IsDlgButtonChecked(ConnectDownloadRadio) == BST_CHECKED) {
        // With no selection CB_GETCURSEL gives CB_ERR, which is -1; the sign has to be tested
        // before the cast to size_t.
        LRESULT index = ::SendMessageA(GetDlgItem(ConnectViewList), CB_GETCURSEL, 0, 0);
        // Nothing chosen to download: the dialog stays.
        if (index < 0 || static_cast<size_t>(index) >= names.size()) return;
        data.choice = ConnectDialogData::Download;
        data.configurationName = names[static_cast<size_t>(index)];
    }
    TDialog::CmOk();
}

// ---------------------------------------------------------------- QVFrameWindowV

QVFrameWindowV::QVFrameWindowV(TWindow* parent, const char* title) : QVFrameWindow(parent, title)
{
    // The timer action is given this frame's address, so it must be removed before the frame is
    // gone; the destructor does that.
    pollAction = AddTimerAction(&QVFrameWindowV::PollTimerProc, this, 0,
                                static_cast<DWORD>(ReadSettingInt("SOVAPollTime", 1000)));
}

QVFrameWindowV::~QVFrameWindowV()
{
    if (pollAction) RemoveTimerAction(pollAction);
    pollAction = nullptr;
}

int QVFrameWindowV::PollTimerProc(void* frame)
{
    static_cast<QVFrameWindowV*>(frame)->PollLink();
    return 1;
}

void QVFrameWindowV::PollLink()
{
    // CheckLink can show a message box, whose message loop lets the timer fire again. The guard
    // turns such a nested poll away.
    if (pollGuard) return;
    pollGuard = 1;
    try {
        CheckLink();
    } catch (...) {
        // Without this reset one exception would leave the guard set and stop the polling for
        // good.
        pollGuard = 0;
        throw;
    }
    pollGuard = 0;
}

bool QVFrameWindowV::IsConnected() { return SovaIsConnected(LinkA()); }

void QVFrameWindowV::ShowOnlineStatus()
{
    if (IsConnected())
        SetStatus(2, "On-line", SB_IMAGE_ONLINE, 4, 0);
    else
        SetStatus(2, "Off-line", SB_IMAGE_OFFLINE, 4, 0);
}

void QVFrameWindowV::CmInitialize()
{
    QVFrameWindow::CmInitialize();
    // Starts from the real state of the link, so that the first poll does not report a break on a
    // link that was not up.
    linkConnected = IsConnected() ? 1 : 0;
    ShowOnlineStatus();
}

bool QVFrameWindowV::CanClose()
{
    // Every question first: the link closes only once nothing can keep the
    // program open any more.
    if (!AskToClose()) return false;
    // A false result means the link is still up, for instance because a configuration refused.
    // AskToClose has already begun the close by then, so CancelClose has to take it back.
    if (!Disconnect(DisconnectByUser)) {
        CancelClose();
        return false;
    }
    EndClose();
    return true;
}

void QVFrameWindowV::AddOptionPages(QVPropertySheet* sheet) { AddOptionPagesV(sheet); }

bool QVFrameWindowV::Execute(QVUserCommand& command)
{
    // True means the command was handled, not that it succeeded: the results of Connect,
    // Disconnect and the others are not passed on.
    switch (command.Id()) {
    case CM_CONNECT: Connect(); return true;
    case CM_DISCONNECT: Disconnect(DisconnectByUser); return true;
    case CM_SERIALPORTSETUP: SerialPortSetup(); return true;
    case CM_UPGRADEFLASH: UpgradeFlash(); return true;
    case CM_DEBUGTOOLS: {
        PreferencesDialog dialog(this, LinkA());
        dialog.Execute();
        return true;
    }
    default: return QVFrameWindow::Execute(command);
    }
}

bool QVFrameWindowV::Query(QVUserCommand& command, QVApprover& approver)
{
    // Handles the same ids as Execute. A command added to only one of the two would have its other
    // half decided by the base frame.
    switch (command.Id()) {
    case CM_CONNECT: approver.Enable(CanConnect()); return true;
    case CM_DISCONNECT: approver.Enable(CanDisconnect()); return true;
    case CM_SERIALPORTSETUP: approver.Enable(CanSetupSerialPort()); return true;
    case CM_UPGRADEFLASH: approver.Enable(CanUpgradeFlash()); return true;
    case CM_DEBUGTOOLS: approver.Enable(true); return true;
    default: return QVFrameWindow::Query(command, approver);
    }
}

bool QVFrameWindowV::CheckSerialPort(RWCString& port)
{
    port = GetSovaPort();
    // The port is stored only after the check has accepted it; a refusal leaves the setting alone,
    // though the caller's port has been overwritten.
    if (!SovaCheckPort(this, port, DeviceName)) return false;
    SetSovaPort(port.data());
    return true;
}

// A smooth connection needs a compiled configuration that is also the current one, no changed
// settings in the processor, equal base names and a successful CheckProcessor. The first condition
// that fails is named in the terminal.
bool QVFrameWindowV::SmoothConnectState(RWCString& configurationName)
{
    QVConfig* config = FindConfigurationIf(IsCompiledConfig, nullptr);
    if (!config) {
        WriteToTerminal("\nSmooth Connect: Nothing Compiled\n");
        return false;
    }
    if (!config->IsCurrent()) {
        WriteToTerminal("\nSmooth Connect: Compiled view out of focus\n");
        return false;
    }
    // Filled in even when a later test fails. ConnectSteps copes with that: its download paths set
    // the name again, and an upload does not read it.
    configurationName = config->GetName();
    DpuLink* a = LinkA();
    RWCString processorName = SovaGetConfigurationName(a);
    bool changed = SovaIsSystemChanged(a);
    bool result = false;
    if (changed) {
        WriteToTerminal("\nSmooth Connect: Sova Settings Dirty\n");
    } else if (!SameText(BaseName(configurationName), BaseName(processorName))) {
        // Folder, extension and case do not count: "C:\views\Show.cfg" matches "SHOW".
        WriteToTerminal("\nSmooth Connect: Name Mismatch\n");
    } else {
        QVConfigVextal* v = dynamic_cast<QVConfigVextal*>(config);
        result = v && v->CheckProcessor();
        if (!result) WriteToTerminal("\nSmooth Connect: Configs Don't Match\n");
    }
    if (result) WriteToTerminal("\nSmooth Connect: Can Do It\n");
    return result;
}

// Returning normally means connected; a failure or a cancel leaves by exception, and Connect then
// takes down whatever was opened so far.
void QVFrameWindowV::ConnectSteps(QVcancelWindowEx& wait)
{
    DpuLink* a = LinkA();
    wait.Step("Check serial port");
    RWCString port = GetSovaPort();
    if (!SovaCheckPort(&wait, port, DeviceName)) QVTHROW(static_cast<QV_ERROR>(0));
    SetSovaPort(port.data());

    wait.Step("Open serial port");
    SovaConnect(a, port.data());

    wait.Step("Examine Vextal");
    ConnectDialogData data;
    // The upload test comes second and overwrites the choice, so when both ways are open the
    // dialog starts with Upload marked.
    if (ConfigurationCount() > 0) {
        data.canDownload = 1;
        data.choice = ConnectDialogData::Download;
    }
    if (SovaIsConfigured(a) && SovaFileExists(a, VextalSettingsFileName)) {
        data.canUpload = 1;
        data.processorText = SovaReadFileText(a, VextalSettingsFileName);
        data.choice = ConnectDialogData::Upload;
    }
    data.simple = !data.canUpload && !data.canDownload;

    bool dialog = false;
    // A smooth connection goes before the other kinds, even when an upload would be possible too.
    if (SmoothConnectState(data.configurationName)) {
        data.choice = ConnectDialogData::Smooth;
    } else if (data.simple) {
        data.choice = ConnectDialogData::Simple;
    } else if (!data.canUpload) {
        QVConfig* compiled = FindConfigurationIf(IsCompiledConfig, nullptr);
        // The compiled configuration, or the only one open, is taken without a list to choose
        // from. With two open and none compiled the user has to pick.
        if (compiled || ConfigurationCount() == 1) {
            QVConfig* config = compiled ? compiled : FindConfigurationIf(AnyConfig, nullptr);
            if (!dynamic_cast<QVConfigVextal*>(config)) QVTHROW(QVerror(4));
            data.configurationName = config->GetName();
            data.choice = ConnectDialogData::Download;
            // A processor that is configured but has no settings file to upload still brings up
            // the dialog before the download; an unconfigured one is loaded without asking.
            dialog = SovaIsConfigured(a);
        } else {
            dialog = true;
        }
    } else if (!data.canDownload) {
        // No configuration is open here, so uploading is the one way left and needs no question.
        data.choice = ConnectDialogData::Upload;
    } else {
        dialog = true;
    }

    if (dialog) {
        wait.Hide();
        ConnectDialogV connectDialog(this, data);
        // Cancelling throws code 0: Connect closes the port opened above, and no error is shown.
        if (connectDialog.Execute() != IDOK) QVTHROW(static_cast<QV_ERROR>(0));
        wait.Show();
    }

    switch (data.choice) {
    case ConnectDialogData::Upload: {
        if (SovaIsSystemChanged(a) || !SovaIsRunningBootConfig(a)) {
            if (ShowMessageBox(wait.HWindow,
                               "The configuration running in the Vextal has been changed since it was last saved to "
                               "the Vextal. Uploading will revert the Vextal to the previously saved settings. "
                               "Continue?",
                               "Possible Audio Change", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                QVTHROW(static_cast<QV_ERROR>(0));
        }
        wait.Step("Upload file");
        // The temporary file has to stay in scope until ExtractVextalViewFile has read it.
        QVUploadTempFile temp;
        SovaUploadFile(a, temp.Path().data(), VextalSettingsFileName);
        wait.Step("Unpack file");
        RWCString viewPath;
        ExtractVextalViewFile(viewPath, GetUploadDirectory().data(), temp.Path().data());
        wait.Hide();
        QVConfig* config = OpenConfiguration(viewPath.data(), true, true);
        if (!config) QVTHROW(static_cast<QV_ERROR>(0));
        config->SetUntitled();
        if (QVConfigVextal* v = dynamic_cast<QVConfigVextal*>(config)) v->Reconnect(false);
        break;
    }
    case ConnectDialogData::Download:
    case ConnectDialogData::Smooth: {
        // Both kinds open the configuration by name and differ only in the step text and the flag
        // handed to Reconnect.
        bool smooth = data.choice == ConnectDialogData::Smooth;
        wait.Step(smooth ? "Connecting smoothly" : "Download");
        QVConfigVextal* v = dynamic_cast<QVConfigVextal*>(OpenConfiguration(data.configurationName.data()));
        // The cast gives null both when nothing was opened and when the configuration is of
        // another kind, so one test covers both.
        if (!v) QVTHROW(QVerror(4));
        wait.Hide();
        v->Reconnect(smooth);
        break;
    }
    default:
        // The port is open and there is nothing to transfer either way.
        wait.Step("Simple connection");
        break;
    }
}

bool QVFrameWindowV::Connect()
{
    if (IsConnected()) return true;
    QVstatusItemE item(ConnectName, 1, SB_IMAGE_BUSY);
    TimerRetarder slow;
    std::unique_ptr<QVcancelWindowEx> wait;
    // Stays true until ConnectSteps has returned, since ReportFailures swallows the exception and
    // returns as usual.
    bool failed = true;
    // One clean-up for every kind of failure, then the report.
    ReportFailures(HWindow, ConnectName, [&] {
        try {
            wait.reset(new QVcancelWindowEx(this, 0, ConnectName, "connection with the Vextal is established"));
            ConnectSteps(*wait);
            failed = false;
        } catch (...) {
            // The wait window goes first, so that it does not stand in front of the error report
            // that follows the rethrow.
            wait.reset();
            DpuLink* a = LinkA();
            SovaOffline(a, true);
            SovaDisconnect(a, true);
            // Cleared before the report appears: a poll during that message box then finds nothing
            // to call broken.
            linkConnected = 0;
            ShowOnlineStatus();
            throw;
        }
    });
    if (failed) return false;
    // From here on CheckLink watches the link; setting this before the steps were through could
    // turn a failed attempt into a "broken" message.
    linkConnected = 1;
    ShowOnlineStatus();
    wait.reset();
    return true;
}

bool QVFrameWindowV::Disconnect(int mode)
{
    // A broken link goes on although IsConnected is already false, because the configurations
    // still have to be told.
    if (mode != DisconnectLinkBroken && !IsConnected()) return true;
    bool ok = true;
    // Only the user's own disconnect can be refused, and the search ends at the first
    // configuration that does so. The flash and broken-link modes override the configurations.
    if (mode == DisconnectByUser)
        ok = FindConfigurationIf(RefusesDisconnect, nullptr) == nullptr;
    else
        ForEachConfiguration(DisconnectQuietly, nullptr);
    if (ok) {
        QVcursorWait cursor;
        DpuLink* a = LinkA();
        SovaOffline(a, true);
        // Before flash programming the processor is also disengaged, between going offline and
        // closing the link.
        if (mode == DisconnectForFlash) SovaDisengage(a, true);
        SovaDisconnect(a, true);
        linkConnected = 0;
    }
    // Runs after a refusal too, so that configurations and status bar show the state actually
    // reached.
    ForEachConfiguration(UpdateConfigStatus, nullptr);
    ShowOnlineStatus();
    // The link itself is asked: after a refusal it is still up, and the result is false.
    return !IsConnected();
}

void QVFrameWindowV::CheckLink()
{
    // Only recorded as up but found down counts as a break. Disconnect clears linkConnected before
    // the message box opens, so one break is reported once.
    if (!linkConnected || IsConnected()) return;
    Disconnect(DisconnectLinkBroken);
    ShowMessageBox(HWindow, "The serial connection with the Vextal has been broken.", "Connection Broken",
                   MB_OK | MB_ICONEXCLAMATION);
}

bool QVFrameWindowV::SerialPortSetup()
{
    QVstatusItemE item("Serial Port Setup", 1, SB_IMAGE_BUSY);
    TimerRetarder slow;
    bool result = false;
    ReportFailures(HWindow, "Serial Port Setup", [&] {
        RWCString stored = GetSovaPort();
        RWCString port = stored;
        if (!RunSerialPortDialog(this, port, DeviceName, false)) return;
        // An unchanged port counts as nothing done: no message, and the result is false as after a
        // cancel. A new port is only stored; a link already open is left as it is.
        if (port == stored) return;
        SetSovaPort(port.data());
        ShowMessageBox(HWindow, (port + " will be used the next time you connect to the Vextal.").data(),
                       "Serial Port Setup", MB_OK);
        result = true;
    });
    return result;
}

bool QVFrameWindowV::UpgradeFlash()
{
    QVstatusItemE item("Program Flash", 1, SB_IMAGE_BUSY);
    TimerRetarder slow;
    bool result = false;
    ReportFailures(HWindow, "Program Flash", [&] {
        if (IsConnected()) {
            if (ShowMessageBox(HWindow,
                               "You must disconnect from the Vextal before you can program the Flash. Would you like "
                               "to disconnect now?",
                               "Program Flash", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            Disconnect(DisconnectForFlash);
        }
        result = RunFlashUpgrade(this, GetSovaPort().data(), DeviceName);
    });
    return result;
}
