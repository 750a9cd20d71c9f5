/*
 * Runs the Vextal configuration's life on the processor: compiling and connecting, saving for
 * boot, disconnecting and showing its state. Connect is the centre: Reconnect,
 * CompileWithStatusBox and SaveToProcessor go through it, and it installs only what the
 * processor's own comparison finds different. The result is kept in isOnline and the two dirty
 * flags, which Disconnect later reads to decide whether to offer a save. Failures travel as
 * exceptions, where code 0 means the user backed out and nothing is reported. Wait boxes are
 * closed before a message is shown.
 */
#include "config/cfgv.h"
#include "config/cfgwin.h"
#include "config/compinfo.h"
#include "config/sersova.h"
#include "config/vextfile.h"
#include "document/object.h"
#include "document/view.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "platform/twindow.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <memory>

namespace {

// Bits 0 and 2, 1 + 4, select the personalities that the status texts are meant for.
const int Mask = 5;
const unsigned long CmSaveToProcessor = 853;
// FlashFull and RamFull get messages of their own in Connect instead of the general report;
// Reconnect throws NoProcessor.
const QV_ERROR FlashFull = 597, RamFull = 598, NoProcessor = 595;

const char ConnectName[] = "Configuring Vextal";
const char SaveName[] = "Save To Processor";
const char DisconnectName[] = "Disengage Current Configuration";
const char CheckName[] = "Checking Vextal";
const char TooLargeText[] = "Configuration too large.  Please simplify and try again.";
const char SimplifyText[] = "The configuration is too large to fit.  Please simplify the design and try again.";
const char ExternalText[] =
    "The configuration is too large to fit.  Try removing some externally controlled devices and try again.";
const char InstallProblem[] = "Configuration Install Problem";

const char* TrueFalse(bool on) { return on ? "true" : "false"; }

// Visitor for ApplyToObjectsDeep. It sets the flag and does not clear it, so the caller must start
// with false.
void FindBitmap(QVObject* object, void* data)
{
    if (object && object->Query(QueryHasBitmap)) *static_cast<bool*>(data) = true;
}

// A message text other than an error object: the processor's refusals and
// the package's failures.
bool IsPlainText(const QVxmsg& e) { return dynamic_cast<const QVerror*>(&e) == nullptr; }

} // namespace

QVConfigVextal::QVConfigVextal(const char* name) : QVConfigSOVA(name, 0) {}

// Another configuration may have become current since, so field 7 is blanked only while this one
// still owns it. Dropping the ownership keeps a dangling pointer from staying behind.
QVConfigVextal::~QVConfigVextal()
{
    if (GetStatusFieldOwner(7) == static_cast<void*>(this)) {
        SetStatus(7, "", SB_IMAGE_NONE, Mask, 0);
        SetStatusFieldOwner(7, nullptr);
    }
}

HWND QVConfigVextal::OwnerHandle() const { return ConfigWindowHandle(window); }

// Null when the configuration has no window.
TWindow* QVConfigVextal::OwnerWindow() const
{
    HWND h = OwnerHandle();
    return h ? TWindow::GetWindowPtr(h) : nullptr;
}

bool QVConfigVextal::IsConnected() { return SovaIsConnected(linkA); }

// Only the value 1 forces. A compiled, unchanged configuration with forceCompile 0 gives false,
// and Connect then skips the compile.
bool QVConfigVextal::Compiles(int forceCompile) { return !IsCompiled() || IsChanged() || forceCompile == 1; }

// Takes the processor off-line, compiles if needed, compares configuration and presets, installs
// what differs and goes on-line. With smooth equal to 1 a difference is an error instead of a
// reason to install. Failures are caught and reported here, so callers see only false.
bool QVConfigVextal::Connect(int forceCompile, int showResults, int smooth)
{
    // Off-line from the start, so edits and polls during the operation do not take the processor
    // for running.
    isOnline = 0;
    QVstatusItemE item(ConnectName, 1, SB_IMAGE_BUSY);
    TimerRetarder slow;
    // Declared outside the try so that each handler can close the box before its message appears.
    std::unique_ptr<QVcancelWindowEx> wait;
    HWND owner = OwnerHandle();
    try {
        wait.reset(new QVcancelWindowEx(OwnerWindow(), 0, ConnectName, ConnectName));
        bool mismatch = false;
        {
            QVcursorWait cursor;
            SovaOffline(linkA, true);

            if (Compiles(forceCompile)) {
                wait->Step("Compiling");
                std::unique_ptr<CompileInfoBox> reporter(new CompileInfoBox(this, linkA, "Compiling Configuration"));
                if (!Compile(*reporter)) {
                    // The compile's own messages are shown before the throw, while the reporter
                    // still exists.
                    reporter->Show();
                    throw RWCString("Could not compile the configuration");
                }
                screenSettingsDirty = 0;
                processorSettingsDirty = 0;
            }

            wait->Step("Recreate presets");
            RecreatePresets();

            wait->Step("Platform configured?");
            bool configured = SovaIsConfigured(linkA);
            WriteToTerminal(configured ? "\nSync-Lock: Platform configured.\n"
                                       : "\nSync-Lock: Platform not configured.\n");
            // An unconfigured processor counts as a mismatch without a comparison, since it has
            // nothing to compare with.
            mismatch = !configured;
            if (configured) {
                wait->Step("Configurations match?");
                bool match = SovaConfigurationsMatch(linkA);
                WriteToTerminal(match ? "\nSync-Lock: Configurations match.\n"
                                      : "\nSync-Lock: Configurations don't match.\n");
                mismatch = !match;
            }

            if (mismatch) {
                if (smooth == 1) throw RWCString("Could not connect smoothly after all: Config mismatch");
                // Cleared before anything is replaced: what runs from here on is no longer the
                // saved boot configuration, and Disconnect will offer to save it.
                SovaSetRunningBootConfig(linkA, false);
                wait->Step("Disengage");
                SovaDisengage(linkA, false);
                wait->Step("Install Configuration");
                if (!TryInstallConfiguration(false)) throw RWCString(TooLargeText);
                wait->Step("Engage");
                SovaEngage(linkA);
            } else {
                wait->Step("Presets match?");
                // The code already matches here, so at most the presets are sent. Example:
                // configured, configurations equal, presets different leads to
                // TryInstallConfiguration(true), then Sync and Engage without a Disengage.
                if (!SovaPresetsMatch(linkA)) {
                    if (smooth == 1) throw RWCString("Could not connect smoothly after all: Preset mismatch.");
                    wait->Step("Install presets");
                    SovaSetRunningBootConfig(linkA, false);
                    if (!TryInstallConfiguration(true)) throw RWCString(TooLargeText);
                    WriteToTerminal("\nSync-Lock: Presets don't match.\n");
                } else {
                    WriteToTerminal("\nSync-Lock: Presets match.\n");
                }
                wait->Step("Sync");
                WriteToTerminal("\nSync-Lock: Final Sync.\n");
                SovaSync(linkA);
                SovaEngage(linkA);
            }

            WriteToTerminal("\nSync-Lock: Online.\n");
            wait->Step("Online");
            SovaOnline(linkA);
            // Starts the change tracking afresh; Disconnect asks for this flag later.
            SovaSetSystemChanged(linkA, false);

            screenSettingsDirty = 0;
            // Set after a full install, because the new configuration is running but has not been
            // saved on the processor. A presets-only install leaves it 0.
            processorSettingsDirty = mismatch ? 1 : 0;
        }
        // Set after every step has succeeded; an exception before this line ends at the isOnline =
        // 0 below the handlers.
        isOnline = 1;
        wait.reset();
        if (showResults == 1) ShowCompileResults();
        return IsConnected();
    } catch (QV_ERROR code) {
        wait.reset();
        SovaOffline(linkA, true);
        if (code == FlashFull)
            ShowMessageBox(owner, SimplifyText, InstallProblem, MB_ICONEXCLAMATION | MB_OK);
        else if (code == RamFull)
            ShowMessageBox(owner, ExternalText, InstallProblem, MB_ICONEXCLAMATION | MB_OK);
        else if (code)
            ReportSovaException(owner, static_cast<int>(code), ConnectName);
    } catch (const RWCString& text) {
        wait.reset();
        SovaOffline(linkA, true);
        ReportSovaError(owner, text.data(), ConnectName);
    } catch (const QVxmsg& e) {
        wait.reset();
        SovaOffline(linkA, true);
        // A QVerror is reported as unexpected; any other QVxmsg shows its own text.
        ReportSovaError(owner, IsPlainText(e) ? e.text.data() : "Unexpected exception", ConnectName);
    } catch (...) {
        wait.reset();
        SovaOffline(linkA, true);
        ReportSovaError(owner, "Unexpected exception", ConnectName);
    }
    isOnline = 0;
    return false;
}

// False means the configuration did not fit and was not installed; Connect turns that into its own
// error. Codes other than FlashFull pass through to the caller.
bool QVConfigVextal::TryInstallConfiguration(bool presetsOnly)
{
    try {
        InstallConfiguration(presetsOnly);
        return true;
    } catch (QV_ERROR code) {
        if (code != FlashFull) throw;
    }
    HWND owner = OwnerHandle();
    // The saved boot file is the one thing that can be given up for space, so the user is asked
    // before it is erased.
    if (SovaFileExists(linkA, VextalSettingsFileName)) {
        int reply = ShowMessageBox(owner,
                                   "There is not enough space in the Vextal to run this configuration.  Would you "
                                   "like to erase the previously saved configuration?",
                                   "Configuration Install", MB_ICONQUESTION | MB_YESNO);
        if (reply != IDYES) return false;
        SovaDeleteFile(linkA, VextalSettingsFileName);
        // Tried once more and outside the try: a second FlashFull goes to Connect's handler
        // instead of asking again.
        InstallConfiguration(presetsOnly);
        return true;
    }
    ShowMessageBox(owner, SimplifyText, InstallProblem, MB_ICONEXCLAMATION | MB_OK);
    return false;
}

// Presets follow the code. With presetsOnly the code on the processor must already match.
void QVConfigVextal::InstallConfiguration(bool presetsOnly)
{
    if (!presetsOnly) SovaInstallCode(linkA);
    SovaInstallPresets(linkA);
}

// Preset 0 is saved before the recreation and loaded after it. Changing that order would load an
// older state of the preset.
void QVConfigVextal::RecreatePresets()
{
    SovaSavePreset(linkA, 0, true);
    SovaRecreatePresets(linkA);
    SovaLoadPreset(linkA, 0, true);
    SovaRequest3_9(linkA);
}

// Asks without installing anything. The presets are recreated first so that the comparison uses
// current ones, and the tests stop at the first false. A reported error and code 0 both give
// false.
bool QVConfigVextal::CheckProcessor()
{
    try {
        RecreatePresets();
        return !IsChanged() && SovaIsConfigured(linkA) && SovaConfigurationsMatch(linkA) && SovaPresetsMatch(linkA);
    } catch (QV_ERROR code) {
        if (code) ReportSovaException(OwnerHandle(), static_cast<int>(code), CheckName);
    } catch (const RWCString& text) {
        ReportSovaError(OwnerHandle(), text.data(), CheckName);
    }
    return false;
}

// A missing link throws instead of returning false. Otherwise the answer comes from isOnline as
// Connect left it, not from Connect's return value.
bool QVConfigVextal::Reconnect(bool smooth)
{
    bool connected = IsConnected();
    if (isOnline && connected) return true;
    if (!connected) QVTHROW(QVerror(NoProcessor));
    Connect(0, 0, smooth ? 1 : 0);
    UpdateStatus();
    return isOnline != 0;
}

// Saving needs the status bit to be clear. Example: the call returns 0 with on false, so bit4 is
// false and the answer true; a nonzero return leaves bit4 true and the answer false.
bool QVConfigVextal::CanSaveWhileConnected()
{
    if (!isOnline || !IsCompiled()) return false;
    // Without a link, or without an answer, the bit counts as set.
    bool bit4 = true;
    if (linkA) {
        bool on = true;
        if (DpuGetStatusBit4(linkA, on) == 0) bit4 = on;
    }
    return !bit4;
}

// The link is tested last, after the cheaper conditions. Disconnect uses CanSaveWhileConnected
// directly because it has tested the link already.
bool QVConfigVextal::CanSaveToProcessor() { return CanSaveWhileConnected() && IsConnected(); }

// Saves the document, asks about overwriting and bitmaps, connects, then downloads the package and
// makes it bootable. Each refusal throws code 0, which ends in the handler below without a
// message.
bool QVConfigVextal::SaveToProcessor()
{
    if (!CanSaveToProcessor()) return false;
    QVstatusItemE item(SaveName, 1, SB_IMAGE_BUSY);
    QVcursorWait cursor;
    TimerRetarder slow;
    if (window) ConfigWindowFocus(window);
    HWND owner = OwnerHandle();
    // Stays empty until Connect has finished, since Connect shows a wait box of its own.
    std::unique_ptr<QVcancelWindowEx> wait;
    try {
        if (processorSettingsDirty || screenSettingsDirty || IsModified() || IsUntitled()) {
            if (!FileMenuSave(this)) throw QV_ERROR(0);
            // The handle is fetched again because saving can involve the configuration's window.
            owner = OwnerHandle();
        }
        if (SovaFileExists(linkA, VextalSettingsFileName) &&
            ShowMessageBox(owner,
                           "This will over-write the previous configuration in the Vextal.  Do you wish to continue?",
                           "Configuration Replacement", MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
            throw QV_ERROR(0);
        if (ReadSettingBool("WarnWhenSavingBitmapToVextal", true)) {
            bool bitmap = false;
            if (view) view->ApplyToObjectsDeep(&FindBitmap, &bitmap);
            if (bitmap) {
                int reply = ShowMessageBox(
                    owner,
                    "The bitmap files referenced by this configuration will not be saved to the Vextal. The "
                    "configuration may not display properly if you connect to the Vextal using a different "
                    "computer. Would you like to see this warning next time?",
                    "Warning: Bitmaps not saved", MB_ICONEXCLAMATION | MB_YESNOCANCEL);
                // No turns the warning off for later saves, but this save goes on; Cancel abandons
                // it.
                if (reply == IDNO) WriteSettingBool("WarnWhenSavingBitmapToVextal", false);
                else if (reply != IDYES) throw QV_ERROR(0);
            }
        }
        // Brings the processor up to date with the document before its file is stored. Connect may
        // set processorSettingsDirty here, which is why the flags are cleared again after the
        // download.
        if (!Connect(0, 0, 0)) throw RWCString("Error Saving to Processor");

        wait.reset(new QVcancelWindowEx(OwnerWindow(), 0, SaveName, "Saving configuration to Vextal"));
        // The package takes the document's path with the extension .pak, so C:\a\show.x would give
        // C:\a\show.pak.
        FilePath package(name.data());
        package.SetExt(".pak");
        VextalCopyViewFile(name.data(), package.path);
        wait->Step("Download file");
        SovaDownloadFile(linkA, package.path, VextalSettingsFileName);
        wait->Step("Install bootable");
        SovaInstallBootable(linkA);
        // Recorded after the bootable install: the running configuration is now the saved one, so
        // Disconnect has no reason to ask until something changes.
        SovaSetRunningBootConfig(linkA, true);
        SovaSetSystemChanged(linkA, false);
        processorSettingsDirty = 0;
        screenSettingsDirty = 0;
        wait.reset();
        UpdateStatus();
        return true;
    } catch (QV_ERROR code) {
        wait.reset();
        if (code == FlashFull)
            ShowMessageBox(owner,
                           "There is not enough room in the Vextal to save the configuration.  Please remove some "
                           "things and try again.",
                           "Insufficient Space", MB_ICONEXCLAMATION | MB_OK);
        else if (code)
            ReportSovaException(owner, static_cast<int>(code), SaveName);
    } catch (const RWCString& text) {
        wait.reset();
        ReportSovaError(owner, text.data(), SaveName);
    }
    UpdateStatus();
    return false;
}

// True means the configuration is off-line afterwards; false means the user cancelled or the
// requested save failed, and it stays on-line.
bool QVConfigVextal::Disconnect(bool noPrompt)
{
    if (!isOnline) return true;
    // The link is already gone, so there is nothing to take off-line and no save to offer; the
    // flags are just reset.
    if (!IsConnected()) {
        isOnline = 0;
        processorSettingsDirty = 0;
        return true;
    }
    QVstatusItemE item(DisconnectName, 1, SB_IMAGE_BUSY);
    TimerRetarder slow;
    bool ok = true, save = false;
    try {
        bool compileDirty = IsChanged();
        bool runningBoot = SovaIsRunningBootConfig(linkA);
        bool systemChanged = SovaIsSystemChanged(linkA);
        // Any one of five signs of unsaved state is enough to ask, but not when saving is
        // impossible or noPrompt is set.
        if (!noPrompt && CanSaveWhileConnected() &&
            (processorSettingsDirty || screenSettingsDirty || compileDirty || !runningBoot || systemChanged)) {
            WriteToTerminal((RWCString("\nConfig:DisconnectV: processorSettingsDirty = ") +
                             TrueFalse(processorSettingsDirty != 0)).data());
            WriteToTerminal((RWCString("\nConfig:DisconnectV: screenSettingsDirty = ") +
                             TrueFalse(screenSettingsDirty != 0)).data());
            WriteToTerminal((RWCString("\nConfig:DisconnectV: bCompileIsDirty = ") + TrueFalse(compileDirty)).data());
            WriteToTerminal(
                (RWCString("\nConfig:DisconnectV: bSovaRunningBootConfig = ") + TrueFalse(runningBoot)).data());
            WriteToTerminal((RWCString("\nConfig:DisconnectV: bSovaSysChanged = ") + TrueFalse(systemChanged)).data());
            WriteToTerminal("\n");
            int reply = ShowMessageBox(
                OwnerHandle(),
                "The current configuration has not been saved to the Vextal. Would you like to save before "
                "disconnecting?",
                DisconnectName, MB_ICONQUESTION | MB_YESNOCANCEL);
            // Yes saves first, No leaves ok true and disconnects, and Cancel clears ok so that
            // nothing happens.
            if (reply == IDYES) save = true;
            else if (reply != IDNO) ok = false;
        }
        if (save) ok = SaveToProcessor();
    } catch (QV_ERROR code) {
        // ok keeps its value, so a failure while querying the processor is reported and the
        // disconnect still goes ahead.
        if (code) ReportSovaException(OwnerHandle(), static_cast<int>(code), DisconnectName);
    }
    if (ok) {
        QVcursorWait cursor;
        SovaOffline(linkA, true);
        isOnline = 0;
        processorSettingsDirty = 0;
    }
    UpdateStatus();
    return ok;
}

// The base decides first, and its 0 keeps the configuration open. Its answer 2 disconnects without
// the save question; other nonzero answers allow it.
int QVConfigVextal::CanClose()
{
    int answer = QVConfig::CanClose();
    if (answer == 0) return 0;
    if (isOnline && !Disconnect(answer == 2)) return 0;
    return answer;
}

// A configuration that is no longer compiled cannot be the one running, so it stops counting as
// on-line. The guard skips this part during a nested poll.
void QVConfigVextal::Poll()
{
    QVConfig::Poll();
    if (pollGuard) return;
    pollGuard = 1;
    if (!IsCompiled()) isOnline = 0;
    pollGuard = 0;
}

// With a processor attached a compile also installs: Connect(1, 1, 0) forces the compile, shows
// its results and may replace what is running.
bool QVConfigVextal::CompileWithStatusBox()
{
    bool result;
    if (IsConnected()) result = Connect(1, 1, 0);
    else result = QVConfig::CompileWithStatusBox();
    UpdateStatus();
    return result;
}

bool QVConfigVextal::Query(QVUserCommand& command, QVApprover& approver)
{
    if (command.Id() == CmSaveToProcessor)
        return QueryOrDisable(approver, [&] {
            approver.Enable(CanSaveToProcessor());
            return true;
        });
    return QVConfigSOVA::Query(command, approver);
}

// Counts as handled even when the save failed or was cancelled, since SaveToProcessor reports for
// itself.
bool QVConfigVextal::Execute(QVUserCommand& command)
{
    if (command.Id() == CmSaveToProcessor) {
        SaveToProcessor();
        return true;
    }
    return QVConfigSOVA::Execute(command);
}

// Ownership of field 7 is what lets UpdateStatus write the mute and sound fields for this
// configuration.
void QVConfigVextal::MakeCurrent()
{
    SetStatusFieldOwner(7, this);
    QVConfig::MakeCurrent();
}

void QVConfigVextal::UpdateStatus()
{
    try {
        QVConfig::UpdateStatus();
    } catch (...) {
        // The base's fields wait for the next poll.
    }
    if (GetStatusFieldOwner(7) != static_cast<void*>(this)) return;
    // A link that cannot answer counts as muted.
    bool muted = true;
    try {
        bool m = true;
        // A return of 0 means that m was filled in; otherwise the muted default stands.
        if (linkA && DpuIsMuted(linkA, m) == 0) muted = m;
    } catch (...) {
    }
    SetStatus(8, muted ? "Muted" : "", SB_IMAGE_NONE, Mask, 0);
    bool sound = false;
    try {
        // The sound image needs both the flag and a live link; an exception from the test shows no
        // sound.
        sound = isOnline && IsConnected();
    } catch (...) {
    }
    SetStatus(7, "", sound ? SB_IMAGE_SOUND : SB_IMAGE_NOSOUND, Mask, 0);
}
