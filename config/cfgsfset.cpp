// The cinema configuration's settings commands: New, Open, Save To File,
// Save To File As and Save To Processor.
#include "config/cfgscn.h"
#include "config/cfgsf.h"
#include "config/cfgsfop.h"
#include "config/sersova.h"
#include "link/filebrws.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "qv/winfuncs.h"
#include <memory>

namespace {
const char ScreenFilter[] = "Screen Files (*.scn),*.scn";
const char ScreenExtension[] = "scn";
const char SaveTitle[] = "Save Settings";
const char ProcessorTitle[] = "Save To Processor";
} // namespace

// New and Open need a compiled configuration and nothing more, while the save commands also need
// suppressSavePrompts to be off.
bool QVConfigScreenfolkvale::CanNewSettings() { return IsCompiled(); }

bool QVConfigScreenfolkvale::CanOpenSettings() { return IsCompiled(); }

// The tests of SaveSettingsAs and SaveToProcessor lead here, so a set suppressSavePrompts turns
// off all three save commands together.
bool QVConfigScreenfolkvale::CanSaveSettings() { return IsCompiled() && !suppressSavePrompts; }

bool QVConfigScreenfolkvale::CanSaveSettingsAs() { return CanSaveSettings(); }

bool QVConfigScreenfolkvale::CanSaveToProcessor() { return CanSaveSettings(); }

// Looks for the system directory's text anywhere in the path, ignoring case. SaveSettings and
// SaveSettingsAs turn a target down when this is true.
bool QVConfigScreenfolkvale::IsInSystemFolder(const RWCString& path) const
{
    return path.contains(ScreenSystemDir().data(), RWCString::ignoreCase);
}

// Expects the preset files to be unpacked already. Installing is skipped when SovaLinkStatus
// answers false, but the recreation and the loading of preset 0 happen either way. It catches
// nothing itself: LoadSettingsFrom runs it inside Guarded.
void QVConfigScreenfolkvale::TakeUpPresets(QVcancelWindowEx& box)
{
    box.SetStatus("Recreate presets");
    SovaRecreatePresets(linkA);
    box.SetStatus("Online?");
    if (SovaLinkStatus(linkA)) {
        box.SetStatus("Install presets");
        SovaInstallPresets(linkA);
    }
    box.SetStatus("Load preset");
    SovaLoadPreset(linkA, 0, true);
}

// Shared by New and Open, which have already had the user agree to discard unsaved settings. With
// named false the file name stays null after the load, so the next SaveSettings asks for a file
// instead of writing to the archive of defaults.
bool QVConfigScreenfolkvale::LoadSettingsFrom(const char* title, const char* activity, const RWCString& archive,
                                              bool named)
{
    SfFrame frame(title);
    SfFailure failure;
    bool unpacked = false;
    // The wait cursor and the box belong to the body, so both are gone before Report puts up a
    // message. The frame stays until the method returns.
    bool done = Guarded(failure, [&] {
        QVcursorWait wait;
        QVcancelWindowEx box(OwnerWindow(), 2, title, activity);
        box.SetStatus("Unpack presets");
        LoadScreenSettingsArchive(name.data(), archive.data());
        // Marks the point of no return. If the unpacking itself throws, the old name and dirty
        // flag stay; if TakeUpPresets throws later, the name is dropped and the settings count as
        // unsaved.
        unpacked = true;
        TakeUpPresets(box);
        return true;
    });
    if (!done) {
        // The preset files are no longer those of the earlier name: saving
        // them there must ask.
        if (unpacked) {
            settingsFileName = RWCString();
            screenSettingsDirty = 1;
            UpdateTitle();
        }
        failure.Report(OwnerHandle(), title);
        return false;
    }
    settingsFileName = named ? archive : RWCString();
    UpdateTitle();
    // Cleared after the load, so a mark set while the presets were taken up does not survive it.
    screenSettingsDirty = 0;
    // An exception from the connection test counts as not connected, because the settings are
    // loaded by now and the operation has succeeded.
    bool connected = false;
    try {
        connected = IsConnected();
    } catch (...) {
    }
    // A connected processor has not had these settings saved to it, so they stay marked until
    // SaveToProcessor downloads them.
    processorSettingsDirty = connected ? 1 : 0;
    return true;
}

bool QVConfigScreenfolkvale::NewSettings()
{
    // The command's own test comes first, so the user is not asked about discarding when New is
    // not available.
    if (!CanNewSettings() || !ConfirmDiscardSettings()) return false;
    return LoadSettingsFrom("New Settings", "the default settings are opened",
                            ScreenDefaultSettingsName(name.data()), false);
}

bool QVConfigScreenfolkvale::OpenSettings()
{
    if (!CanOpenSettings() || !ConfirmDiscardSettings()) return false;
    RWCString path;
    {
        // The inner scope destroys the browser before the load starts; the chosen path is kept
        // outside it.
        QVFileBrowser browser(OwnerHandle(), ScreenFilter, "Open Settings", nullptr, ScreenExtension, nullptr,
                              ScreenSettingsDir().data());
        if (!browser.BrowseForOpen()) return false;
        path = browser.GetFileName();
    }
    return LoadSettingsFrom("Open Settings", "the settings are opened", path, true);
}

// Stores preset 0 first and packs second, so the archive includes the preset just saved. The file
// name and dirty flag are left to the callers, which change them only after a true answer.
bool QVConfigScreenfolkvale::PackSettings(const char* title, const char* activity, const RWCString& archive)
{
    SfFrame frame(title);
    SfFailure failure;
    bool done = Guarded(failure, [&] {
        QVcursorWait wait;
        QVcancelWindowEx box(OwnerWindow(), 2, title, activity);
        box.SetStatus("Save preset");
        SovaSavePreset(linkA, 0, true);
        box.SetStatus("Pack presets");
        SaveScreenSettingsArchive(name.data(), archive.data());
        return true;
    });
    // Also reached after success, when failure still holds its initial values.
    failure.Report(OwnerHandle(), title);
    return done;
}

bool QVConfigScreenfolkvale::SaveSettings()
{
    if (!CanSaveSettings()) return false;
    // Without a name, as after New, or with a name in the system directory, the user has to choose
    // a file, and the answer of SaveSettingsAs becomes this one's.
    if (settingsFileName.isNull() || IsInSystemFolder(settingsFileName)) return SaveSettingsAs();
    if (!PackSettings(SaveTitle, "the settings are saved", settingsFileName)) return false;
    screenSettingsDirty = 0;
    return true;
}

// Cancelling the browser or the warning, or a failed packing, returns false with the earlier file
// name and dirty flag untouched.
bool QVConfigScreenfolkvale::SaveSettingsAs()
{
    if (!CanSaveSettingsAs()) return false;
    RWCString path;
    // Repeats until the chosen path is outside the system directory or the user gives up. Each
    // round opens a new browser that proposes the current settings file, not the path just
    // refused.
    for (;;) {
        QVFileBrowser browser(OwnerHandle(), ScreenFilter, SaveTitle, settingsFileName.data(), ScreenExtension,
                              nullptr, ScreenSettingsDir().data());
        if (!browser.BrowseForSave()) return false;
        path = browser.GetFileName();
        if (!IsInSystemFolder(path)) break;
        if (ShowMessageBox(OwnerHandle(),
                           ("You cannot save screen settings to the " + ScreenSystemDir() +
                            " directory. Please choose another location.")
                               .data(),
                           "Invalid Directory", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return false;
    }
    if (!PackSettings(SaveTitle, "settings are saved", path)) return false;
    // The new name is taken over after the archive has been written, so a failed save does not
    // redirect later ones.
    settingsFileName = path;
    UpdateTitle();
    screenSettingsDirty = 0;
    return true;
}

// The settings are saved to disk first because the download sends that file. A processor that is
// already connected skips the whole connecting block and goes straight to the download.
bool QVConfigScreenfolkvale::SaveToProcessor()
{
    if (!CanSaveToProcessor()) return false;
    if (!SaveSettings()) return false;
    SfFrame frame(ProcessorTitle);
    SfFailure failure;
    // Set once SovaConnect has returned. It tells the failure path whether the link was opened
    // here, so a connection that existed before is left open.
    bool opened = false;
    bool done = Guarded(failure, [&] {
        QVcursorWait wait;
        QVcancelWindowEx box(OwnerWindow(), 2, ProcessorTitle, "settings are saved to the processor");
        if (!IsConnected()) {
            box.SetStatus("Check serial port");
            RWCString port;
            // Code 0 ends the operation silently: the user gave up in the port check, so no
            // message is due.
            if (!CheckSerialPort(&box, port, CinemaDeviceName)) throw QV_ERROR(0);
            box.SetStatus("Connect");
            SovaConnect(linkA, port.data());
            opened = true;
            box.SetStatus("Configured?");
            // The tests stop at the first false one. If any fails, code and presets are both
            // installed, with the processor off-line and disengaged beforehand and engaged again
            // afterwards.
            if (!SovaIsConfigured(linkA) || !SovaConfigurationsMatch(linkA) || !SovaPresetsMatch(linkA)) {
                box.SetStatus("Offline");
                SovaOffline(linkA, true);
                box.SetStatus("Disengage");
                SovaDisengage(linkA, true);
                box.SetStatus("Install code");
                SovaInstallCode(linkA);
                box.SetStatus("Install presets");
                SovaInstallPresets(linkA);
                box.SetStatus("Engage");
                SovaEngage(linkA);
            }
            box.SetStatus("Online");
            SovaOnline(linkA);
            isOnline = 1;
            ShowConnectionStatus();
        }
        box.SetStatus("Download file");
        // settingsFileName is set here, since SaveSettings succeeded above and a null name would
        // have sent it through SaveSettingsAs.
        SovaDownloadFile(linkA, settingsFileName.data(), ScreenSettingsVersionName);
        box.SetStatus("Install bootable");
        SovaInstallBootable(linkA);
        // Cleared last, so a failure in the download or the bootable install leaves the
        // processor's settings marked as unsaved.
        processorSettingsDirty = 0;
        return true;
    });
    if (!done) {
        if (opened) {
            SovaDisconnect(linkA, true);
            // The port this operation opened is closed again: not on-line,
            // or the watch would report a broken cable.
            isOnline = 0;
            ShowConnectionStatus();
        }
        failure.Report(OwnerHandle(), ProcessorTitle);
        return false;
    }
    ShowMessageBox(OwnerHandle(), "The settings have been successfully saved to the processor.",
                   (RWCString(ProcessorTitle) + " Succeeded").data(), MB_OK);
    return true;
}
