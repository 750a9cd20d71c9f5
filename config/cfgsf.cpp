/*
 * Joins the configuration to the cinema processor over a serial link and keeps the title, the
 * status field and two dirty flags in step with it. Query and Execute map each command id to a
 * test and an action. Connect compiles if needed, opens the port, then either takes the
 * processor's own settings or overwrites them with the defaults, and goes off-line when a step
 * fails. Once it has set isOnline, Poll watches the link until a disconnect or a loss clears the
 * flag. The longer actions run inside Guarded, which gathers a failure into an SfFailure for use
 * after the work has unwound.
 */
#include "config/cfgsf.h"
#include "config/cfgscn.h"
#include "config/cfgsfdlg.h"
#include "config/cfgsfop.h"
#include "config/cfgwin.h"
#include "config/flashupg.h"
#include "config/sersova.h"
#include "config/sovaport.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "platform/twindow.h"
#include "qv/winfuncs.h"
#include <memory>

const char* const CinemaDeviceName = "cinema processor";

namespace {

// Query and Execute switch on the same ids, so a new command needs a case in both. An id without
// one goes on to QVConfigSOVA.
enum {
    CmSerialPortSetup = 791, CmUpgradeFlash = 792, CmConnectProcessor = 801, CmDisconnectProcessor = 802,
    CmNewSettings = 803, CmOpenSettings = 804, CmSaveSettings = 805, CmSaveSettingsAs = 806,
    CmSaveToProcessor = 807,
};

// Status field 2 in the cinema personality only.
const int ConnectionField = 2, CinemaMask = 2;
const int ImageConnected = 2, ImageNotConnected = 3;

const char ConnectTitle[] = "Connect To Processor";
const char DisconnectTitle[] = "Disconnect From Processor";

// The continue/cancel/exit question over the wait box; only 1 is Continue.
bool AskContinue(QVcancelWindowEx& box, const RWCString& message, const char* caption)
{
    // Cancel and Exit both give 2, so callers stop their work in the same way for either; the
    // close of the main window that Exit asks for follows by itself.
    ContinueCancelExitDialog dialog(&box, message.data(), caption);
    return dialog.Execute() == 1;
}

// Deletes the temporary file on every way out of the block that made it.
class TempFile {
public:
    explicit TempFile(const RWCString& folder)
    {
        char path[MAX_PATH] = "";
        // With 0 as its number, GetTempFileNameA picks an unused name and also creates the empty
        // file. When it fails nothing was made, and the throw leaves no object whose destructor
        // would run.
        if (!::GetTempFileNameA(folder.data(), "scn", 0, path))
            throw RWCString("Cannot make a temporary file in ") + folder;
        name = path;
    }
    ~TempFile() { ::DeleteFileA(name.data()); }
    // A copy would delete the file while the other object still uses it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    RWCString name;
};

// Keeps everything up to and including the last separator: "C:\a\b.cfg" gives "C:\a\", "C:b.cfg"
// gives "C:", and a bare "b.cfg" gives ".\", the current folder.
RWCString FolderOf(const RWCString& path)
{
    size_t slash = RW_NPOS;
    for (size_t i = 0; i < path.length(); ++i)
        if (path(i) == '\\' || path(i) == '/' || path(i) == ':') slash = i;
    return slash == RW_NPOS ? RWCString(".\\") : path(0, slash + 1);
}

} // namespace

// ---------------------------------------------------------------- failures

bool SfFailure::Silent() const { return !failed || (isCode && code == 0); }

// Silent covers work that did not fail and a failure with code 0. The throws of QV_ERROR(0) in
// Connect rely on this: they end the work without a message box.
void SfFailure::Report(HWND owner, const char* title) const
{
    if (Silent()) return;
    // A text that came with the failure wins over its code; the code is worded only when there is
    // no text.
    if (isCode && text.isNull()) ReportSovaException(owner, static_cast<int>(code), title);
    else ReportSovaError(owner, text.data(), title);
}

// Actions declare the frame ahead of the failure and the guarded work, so its item outlives both
// and is still there while a failure is reported.
SfFrame::SfFrame(const char* title) : item(title, 1, SB_IMAGE_BUSY) {}

SfFrame::~SfFrame() {}

// ---------------------------------------------------------------- class

QVConfigScreenfolkvale::QVConfigScreenfolkvale(const char* n) : QVConfigSOVA(n, 1), suppressSavePrompts(0) {}

QVConfigScreenfolkvale::~QVConfigScreenfolkvale() {}

// Can give null, when neither window has a handle.
TWindow* QVConfigScreenfolkvale::OwnerWindow() const
{
    HWND h = ConfigWindowHandle(window);
    if (!h) h = GetMainWindowHandle();
    return h ? TWindow::GetWindowPtr(h) : nullptr;
}

// Has no fall-back to the main window, unlike OwnerWindow, so a message box may get a null owner.
HWND QVConfigScreenfolkvale::OwnerHandle() const { return ConfigWindowHandle(window); }

// Can run on a link that is half open or already broken, as after a failed Connect. It leaves
// isOnline and the dirty flags to the caller.
void QVConfigScreenfolkvale::LeaveProcessor()
{
    SovaOffline(linkA, true);
    SovaDisconnect(linkA, true);
}

// Asks the engine on each call. isOnline is a separate record that Connect ran to its end, so the
// two differ from the moment a link is lost until CheckConnection notices.
bool QVConfigScreenfolkvale::IsConnected() { return SovaLinkStatus(linkA); }

bool QVConfigScreenfolkvale::CanConnect() { return !IsConnected(); }

bool QVConfigScreenfolkvale::CanDisconnect() { return IsConnected(); }

// Shows the engine's answer and not isOnline, so callers run it after SovaOnline or
// LeaveProcessor; any earlier it would show the old state.
void QVConfigScreenfolkvale::ShowConnectionStatus()
{
    bool connected = false;
    try {
        connected = IsConnected();
    } catch (...) {
        // No answer from the engine: not connected as far as the screen knows.
    }
    SetStatus(ConnectionField, connected ? "Connected" : "Not connected",
              connected ? ImageConnected : ImageNotConnected, CinemaMask, 0);
}

// ---------------------------------------------------------------- commands

bool QVConfigScreenfolkvale::Query(QVUserCommand& command, QVApprover& approver)
{
    // The tests are virtual, so a call through the pointer still reaches an override. The pointer
    // is set whenever the call below is reached, as the default case returns first.
    bool (QVConfigScreenfolkvale::*test)() = nullptr;
    switch (command.Id()) {
    case CmSerialPortSetup: test = &QVConfigScreenfolkvale::CanSetupSerialPort; break;
    case CmUpgradeFlash: test = &QVConfigScreenfolkvale::CanProgramFlash; break;
    case CmConnectProcessor: test = &QVConfigScreenfolkvale::CanConnect; break;
    case CmDisconnectProcessor: test = &QVConfigScreenfolkvale::CanDisconnect; break;
    case CmNewSettings: test = &QVConfigScreenfolkvale::CanNewSettings; break;
    case CmOpenSettings: test = &QVConfigScreenfolkvale::CanOpenSettings; break;
    case CmSaveSettings: test = &QVConfigScreenfolkvale::CanSaveSettings; break;
    case CmSaveSettingsAs: test = &QVConfigScreenfolkvale::CanSaveSettingsAs; break;
    case CmSaveToProcessor: test = &QVConfigScreenfolkvale::CanSaveToProcessor; break;
    default: return QVConfigSOVA::Query(command, approver);
    }
    // The test may throw, as CanConnect does when the engine gives no link status, so it is called
    // from within QueryOrDisable and not before it.
    return QueryOrDisable(approver, [&] {
        approver.Enable((this->*test)());
        return true;
    });
}

bool QVConfigScreenfolkvale::Execute(QVUserCommand& command)
{
    // True means that the command was handled, not that it succeeded: a Connect that the user
    // cancels still gives true here.
    switch (command.Id()) {
    case CmSerialPortSetup: SetupSerialPort(); return true;
    case CmUpgradeFlash: ProgramFlash(); return true;
    case CmConnectProcessor: Connect(); return true;
    case CmDisconnectProcessor: Disconnect(); return true;
    case CmNewSettings: NewSettings(); return true;
    case CmOpenSettings: OpenSettings(); return true;
    case CmSaveSettings: SaveSettings(); return true;
    case CmSaveSettingsAs: SaveSettingsAs(); return true;
    case CmSaveToProcessor: SaveToProcessor(); return true;
    default: return QVConfigSOVA::Execute(command);
    }
}

// ---------------------------------------------------------------- title, poll

void QVConfigScreenfolkvale::UpdateTitle()
{
    if (!view) return;
    RWCString title = ScreenBaseName(name.data()) + " - ";
    if (settingsFileName.isNull()) {
        title += "no name";
    } else {
        // A file in the settings folder is shown without that folder: with "C:\P\Set\", the file
        // "c:\p\set\Film.scn" becomes "Film.scn". The length test keeps the substring inside the
        // name, and the folder's closing backslash stops "C:\P\Set2\a.scn" from matching.
        RWCString folder = ScreenSettingsDir();
        if (settingsFileName.length() >= folder.length() &&
            settingsFileName(0, folder.length()).compareTo(folder, RWCString::ignoreCase) == 0)
            title += settingsFileName(folder.length(), settingsFileName.length() - folder.length());
        else
            title += settingsFileName;
    }
    view->SetName(title.data());
    UpdateStatus();
}

void QVConfigScreenfolkvale::Poll()
{
    // The message box in CheckConnection lets the clock tick, so Poll can be entered again while
    // the box is up. The guard makes that inner call skip the check.
    if (!pollGuard) {
        pollGuard = 1;
        try {
            CheckConnection();
        } catch (...) {
            // Without this a single throw would leave the guard up and the connection unwatched
            // from then on.
            pollGuard = 0;
            throw;
        }
        pollGuard = 0;
    }
    QVConfigSOVA::Poll();
}

void QVConfigScreenfolkvale::CheckConnection()
{
    // Connect sets isOnline as one of its last steps, so a tick during a connect, or after a
    // disconnect, does not report a broken connection.
    if (!isOnline) return;
    bool connected = false;
    try {
        connected = IsConnected();
    } catch (...) {
        // A status request that fails is a connection lost.
    }
    if (connected) return;
    // Cleared first: the box below lets the clock tick again.
    isOnline = 0;
    LeaveProcessor();
    ShowConnectionStatus();
    ShowMessageBox(OwnerHandle(),
                   "The serial connection with the cinema processor has been broken. The settings on the computer "
                   "screen may no longer be synchronized with the cinema processor. You will have to reconnect to "
                   "make changes to the current screen settings in the cinema processor.",
                   "Connection Broken", MB_OK | MB_ICONEXCLAMATION);
}

// True means go ahead. Before a compile there are no screen settings to lose, so nothing is asked;
// any answer but Yes counts as No.
bool QVConfigScreenfolkvale::ConfirmDiscardSettings()
{
    if (suppressSavePrompts || !IsCompiled() || !screenSettingsDirty) return true;
    return ShowMessageBox(OwnerHandle(),
                          "The current screen settings have not been saved and will be overwritten by this "
                          "operation. Are you sure you want to do this?",
                          "Discard Settings?", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// ---------------------------------------------------------------- connect

void QVConfigScreenfolkvale::CompileForConnect(QVPMDialog& box)
{
    CompileInfoPM reporter(this, linkA, &box);
    RWCString reason;
    try {
        // A true result is not enough: the configuration must also count as compiled, or the
        // connect would go on with nothing to send.
        if (Compile(reporter) && IsCompiled()) return;
        // A compile that fails without throwing has left its reason in the lines the reporter
        // kept.
        reason = reporter.FailureReason();
    } catch (const QVerror& e) {
        reason = e.text.isNull() ? GetErrorText(e.code) : e.text;
    } catch (const QVxmsg& e) {
        reason = e.text;
    } catch (QV_ERROR code) {
        reason = GetErrorText(static_cast<int>(code));
    } catch (const RWCString& text) {
        reason = text;
    } catch (...) {
    }
    // The user is told why, as the compile status box tells it elsewhere.
    RWCString text = "Could not compile the configuration";
    // An unknown exception leaves the reason empty and gives the bare sentence. With the reason
    // "the disk is full" the text ends in "the configuration because the disk is full".
    if (!reason.isNull()) text += " because " + reason;
    throw text;
}

// Each step works on what the one before it left: the uploaded archive, the unpacked preset files,
// the recreated presets. A failure comes back as a text and not as an exception, so that Connect
// can offer the default settings instead of giving up.
RWCString QVConfigScreenfolkvale::RetrieveProcessorSettings(QVcancelWindowEx& box)
{
    SfFailure failure;
    Guarded(failure, [&] {
        TempFile archive(FolderOf(name));
        box.SetStatus("Upload settings");
        SovaUploadFile(linkA, archive.name.data(), ScreenSettingsVersionName);
        box.SetStatus("Unpack settings");
        LoadScreenSettingsArchive(name.data(), archive.name.data());
        box.SetStatus("Recreate presets");
        SovaRecreatePresets(linkA);
        box.SetStatus("Presets match?");
        // A mismatch is thrown so that it takes the same way out as a failure in the steps above.
        if (!SovaPresetsMatch(linkA)) throw QV_ERROR(516);
        return true;
    });
    if (!failure.failed) return RWCString();
    // Connect reads an empty text as success, so a failure that has only a code is put into words
    // here.
    return failure.text.isNull() ? GetErrorText(static_cast<int>(failure.code)) : failure.text;
}

// Code and presets are installed between Disengage and Engage. The default archive must be
// unpacked before the presets are recreated, and they must be recreated before they are installed.
// A throw skips the remaining steps and ends in Connect's clean-up, which closes the link.
void QVConfigScreenfolkvale::ConfigureProcessor(QVcancelWindowEx& box)
{
    box.SetStatus("Disengage");
    SovaDisengage(linkA, false);
    box.SetStatus("Unpack settings");
    // For a configuration "C:\P\Big.cfg" this unpacks "C:\P\Big.def".
    LoadScreenSettingsArchive(name.data(), ScreenDefaultSettingsName(name.data()).data());
    box.SetStatus("Install code");
    SovaInstallCode(linkA);
    box.SetStatus("Recreate presets");
    SovaRecreatePresets(linkA);
    box.SetStatus("Install presets");
    SovaInstallPresets(linkA);
    box.SetStatus("Engage");
    SovaEngage(linkA);
}

// Gives true at once when the link is already up. Every other early end is a throw, so that it
// reaches the one clean-up after the guarded work; QV_ERROR(0) is the throw for an end that needs
// no report.
bool QVConfigScreenfolkvale::Connect()
{
    SfFrame frame(ConnectTitle);
    SfFailure failure;
    bool done = Guarded(failure, [&] {
        if (IsConnected()) return true;
        QVcursorWait wait;
        QVcancelWindowEx box(OwnerWindow(), 2, ConnectTitle, "connection with the cinema processor is established");
        if (!IsCompiled()) {
            box.SetStatus("Compiling");
            CompileForConnect(box);
            // Fresh from a compile, the settings hold no unsaved changes. Cleared here, the flags
            // keep the next step from asking about settings that are already gone.
            screenSettingsDirty = processorSettingsDirty = 0;
        }
        box.SetStatus("Changed settings alert");
        // Asked before the port is opened and before an archive is unpacked over the preset files,
        // so a No leaves the current settings as they are.
        if (!ConfirmDiscardSettings()) throw QV_ERROR(0);

        box.SetStatus("Port check");
        RWCString port;
        if (!CheckSerialPort(&box, port, CinemaDeviceName)) {
            // No processor: the defaults, off-line.
            box.SetStatus("Unpack settings");
            LoadScreenSettingsArchive(name.data(), ScreenDefaultSettingsName(name.data()).data());
            // The screen no longer holds the named archive's settings: a
            // save must ask for a name rather than overwrite it.
            settingsFileName = RWCString();
            // The defaults now on the screen belong to no file, so a later Connect or close asks
            // before they are lost.
            screenSettingsDirty = 1;
            UpdateTitle();
            box.SetStatus("Load preset");
            SovaLoadPreset(linkA, 0, true);
            // Working off-line is a normal outcome here and shows no error, but Connect still
            // returns false.
            throw QV_ERROR(0);
        }
        box.SetStatus("Connect");
        SovaConnect(linkA, port.data());

        RWCString own = ScreenBaseName(name.data());
        // Carries the decision through the checks below. Once true, the remaining checks are
        // skipped and the processor gets the defaults; if it stays false, the processor's own
        // settings are kept.
        bool configure = false;
        box.SetStatus("Platform configured?");
        // A processor that is not configured is set up without a question; the three cases below
        // ask first, because they overwrite screen data.
        if (!SovaIsConfigured(linkA)) configure = true;
        if (!configure) {
            box.SetStatus("Retrieve configuration name");
            // Only the name parts are compared, in any letter case: "D:\OLD\BIG.CFG" in the
            // processor matches "C:\P\big.cfg" here.
            RWCString theirs = ScreenBaseName(SovaGetConfigurationName(linkA).data());
            if (theirs.compareTo(own, RWCString::ignoreCase) != 0) {
                if (!AskContinue(box,
                                 "Warning: You are about to connect using the " + own +
                                     " program which will destroy the current screen data stored in the cinema "
                                     "processor. If you did not previously save the cinema processor screen data in "
                                     "a user file, you are advised to select Exit and run the " + theirs +
                                     " program. Otherwise, select Continue to reconfigure the cinema processor, or "
                                     "select Cancel to work off-line.",
                                 "Configuration Mismatch"))
                    throw QV_ERROR(0);
                configure = true;
            }
        }
        if (!configure) {
            box.SetStatus("Configurations match?");
            // Reached only when the names agree; the same program name can still belong to a
            // different version.
            if (!SovaConfigurationsMatch(linkA)) {
                if (!AskContinue(box,
                                 "Warning: The cinema processor screen data was generated by a different version "
                                 "of the " + own +
                                     " program and cannot be used. Select Continue to overwrite the screen data "
                                     "inside the cinema processor with the default screen settings. If you do not "
                                     "wish to do this, select Cancel to work off-line or Exit to leave the program.",
                                 "Configuration Mismatch"))
                    throw QV_ERROR(0);
                configure = true;
            }
        }
        if (!configure) {
            // A failed retrieval may already have changed the preset files. That does no harm when
            // the user continues, as ConfigureProcessor unpacks the defaults over them.
            RWCString problem = RetrieveProcessorSettings(box);
            if (!problem.isNull()) {
                if (!AskContinue(box,
                                 "Warning: the following problem occurred while retrieving the screen settings from "
                                 "the processor: " + problem +
                                     ". Select Continue to configure the cinema processor with the default screen "
                                     "settings or Cancel to work off-line. Select Exit to close the program.",
                                 ConnectTitle))
                    throw QV_ERROR(0);
                configure = true;
            }
        }
        if (configure) {
            ConfigureProcessor(box);
        } else {
            box.SetStatus("Sync");
            SovaSync(linkA);
        }
        box.SetStatus("Online");
        SovaOnline(linkA);
        // Set only once SovaOnline has returned; from here on CheckConnection treats a missing
        // link as a broken one.
        isOnline = 1;
        ShowConnectionStatus();
        screenSettingsDirty = 0;
        // After a configure the processor works with the defaults but has not saved them, and
        // would lose them at power-off, so Disconnect and CanClose must ask. Settings that were
        // retrieved from it are already stored there.
        processorSettingsDirty = configure ? 1 : 0;
        // Neither the processor nor the defaults are a named archive, so the title goes back to
        // "no name".
        settingsFileName = RWCString();
        UpdateTitle();
        return true;
    });
    if (done) return true;
    {
        // The block ends the wait cursor before Report can show its box. The clean-up runs
        // whichever step failed, even one before SovaConnect, since LeaveProcessor ignores
        // failures.
        QVcursorWait wait;
        LeaveProcessor();
    }
    isOnline = 0;
    ShowConnectionStatus();
    failure.Report(OwnerHandle(), ConnectTitle);
    return false;
}

bool QVConfigScreenfolkvale::Disconnect()
{
    SfFrame frame(DisconnectTitle);
    SfFailure failure;
    bool done = Guarded(failure, [&] {
        if (!IsConnected()) return true;
        if (processorSettingsDirty && !suppressSavePrompts) {
            int answer = ShowMessageBox(OwnerHandle(),
                                        "The current screen settings have not been saved to the cinema processor "
                                        "and will not be retained if the unit is powered off. Would you like to "
                                        "save the screen settings to the cinema processor before disconnecting?",
                                        DisconnectTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL) return false;
            // A save that fails or is cancelled keeps the connection, so the settings can still be
            // saved to the processor.
            if (answer == IDYES && !SaveToProcessor()) return false;
        }
        QVcursorWait wait;
        LeaveProcessor();
        isOnline = 0;
        // By now the settings were saved or given up, so CanClose must not ask about them again.
        processorSettingsDirty = 0;
        return true;
    });
    ShowConnectionStatus();
    failure.Report(OwnerHandle(), DisconnectTitle);
    if (!done) return false;
    try {
        // LeaveProcessor hides its failures, so the result is taken from the engine. If that gives
        // no answer, the link counts as gone.
        return !IsConnected();
    } catch (...) {
        return true;
    }
}

// ---------------------------------------------------------------- port and flash

bool QVConfigScreenfolkvale::SetupSerialPort()
{
    const char title[] = "Serial Port Setup";
    SfFrame frame(title);
    SfFailure failure;
    bool done = Guarded(failure, [&] {
        if (IsConnected()) {
            if (ShowMessageBox(OwnerHandle(),
                               "You must disconnect from the cinema processor before you can change the serial "
                               "port. Would you like to disconnect now?",
                               title, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            // Goes through Disconnect, so unsaved processor settings are still asked about, and a
            // Cancel there leaves the port as it was.
            if (!Disconnect()) return false;
        }
        RWCString stored = GetSovaPort(), port = stored;
        if (!RunSerialPortDialog(OwnerWindow(), port, CinemaDeviceName, false)) return false;
        // Choosing the same port again counts as no change: nothing is stored, no message is shown
        // and the result is false.
        if (port.compareTo(stored) == 0) return false;
        SetSovaPort(port.data());
        ShowMessageBox(OwnerHandle(),
                       (port + " will be used the next time you connect to the cinema processor.").data(), title,
                       MB_OK);
        return true;
    });
    failure.Report(OwnerHandle(), title);
    return done;
}

bool QVConfigScreenfolkvale::ProgramFlash()
{
    const char title[] = "Program Flash";
    SfFrame frame(title);
    SfFailure failure;
    bool done = Guarded(failure, [&] {
        if (IsConnected()) {
            if (ShowMessageBox(OwnerHandle(),
                               "You must disconnect from the cinema processor before you can program the Flash. "
                               "Would you like to disconnect now?",
                               title, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            {
                // Does not go through Disconnect, so there is no question about saving to the
                // processor. The processor is disengaged while the link is still open, as that
                // cannot be done after SovaDisconnect.
                QVcursorWait wait;
                SovaOffline(linkA, true);
                SovaDisengage(linkA, true);
                SovaDisconnect(linkA, true);
            }
            isOnline = 0;
            processorSettingsDirty = 0;
            ShowConnectionStatus();
        }
        // The link is closed by now, which leaves the serial port to the upgrade. This method does
        // not connect again afterwards.
        return RunFlashUpgrade(OwnerWindow(), GetSovaPort().data(), CinemaDeviceName);
    });
    failure.Report(OwnerHandle(), title);
    return done;
}

// ---------------------------------------------------------------- close

int QVConfigScreenfolkvale::CanClose()
{
    // Gives 1 when there is nothing to ask or a save succeeded, 2 when the user chose No, and 0
    // for Cancel or a save that failed, so that a failed save does not lose the settings.
    if (suppressSavePrompts || (!screenSettingsDirty && !processorSettingsDirty)) return 1;
    bool toProcessor = false;
    try {
        // A lost link leaves processorSettingsDirty set, so the flag alone does not show that a
        // save to the processor is possible. Without a link, or without an answer about it, only
        // the file is offered.
        toProcessor = processorSettingsDirty && IsConnected() && CanSaveToProcessor();
    } catch (...) {
        toProcessor = false;
    }
    CanCloseDialog dialog(OwnerWindow(), toProcessor);
    switch (dialog.Execute()) {
    case CanCloseSaveFile: return SaveSettings() ? 1 : 0;
    case CanCloseSaveProcessor: return SaveToProcessor() ? 1 : 0;
    case CanCloseNo: return 2;
    default: return 0;
    }
}
