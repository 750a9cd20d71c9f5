/*
 * Carries out Save, Save As and Close for a view's configuration and answers which optional menu
 * features are switched on. The overloads taking a window look up the configuration it shows and
 * pass it to the overload for configurations; a window without one gets false. False also covers a
 * cancelled dialog, so callers cannot tell it from a failed save. The feature answers are cached
 * for the run.
 */
#include "shell/filemenu.h"
#include "shell/frame.h"
#include "config/cfgmgr.h"
#include "config/cfgwin.h"
#include "edit/viewshell.h"
#include "config/config.h"
#include "link/filebrws.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"

namespace {

const char* const MenuFeatureKeys[] = {"ACTIVATEENABLED", "BREAKLOCKENABLED", "FOCUSENABLED",
                                       "PROHIBITCOMPILEENABLED"};
// Numbers 2 to 5 map to places 0 to 3 of both the key table and the cache, so the keys must keep
// their order and the count must match them.
constexpr int FirstMenuFeature = 2;
constexpr int MenuFeatureCount = 4;
// -1 while unread; the menus must not change shape in the middle of a run.
int g_menuFeature[MenuFeatureCount] = {-1, -1, -1, -1};

bool ShownIn(QVConfig* config, void* window) { return config->GetWindow() == window; }

// The configuration a document window shows.
QVConfig* ConfigOf(QVMDIChildWindow* window)
{
    return window ? FindConfigurationIf(&ShownIn, window) : nullptr;
}

bool FrameClosing() { return MainFrameWindow && MainFrameWindow->IsClosing(); }

} // namespace

bool IsMenuFeatureEnabled(int number)
{
    int i = number - FirstMenuFeature;
    if (i < 0 || i >= MenuFeatureCount) return false;
    // Only 0 or 1 is stored, so a negative value always means unread. A setting changed later goes
    // unnoticed until ForgetMenuFeatures runs.
    if (g_menuFeature[i] < 0) g_menuFeature[i] = ReadSettingBool(MenuFeatureKeys[i], false) ? 1 : 0;
    return g_menuFeature[i] != 0;
}

void ForgetMenuFeatures()
{
    for (int& f : g_menuFeature) f = -1;
}

bool FileMenuSaveDialog(HWND owner, RWCString& name, bool nameOnly)
{
    RWCString initial = name;
    if (nameOnly) {
        RWCString drive, dir, base, ext;
        SplitPath(name, drive, dir, base, ext);
        // "C:\Views\Main.qvw" is offered as "Main.qvw"; the extension must bring its own dot.
        initial = base + ext;
    }
    QVFileBrowser browser(owner, "View Files (*.qvw),*.qvw", "Save View", initial.data(), "qvw", "LastViewDirectory",
                          nullptr);
    // A cancelled dialog leaves the caller's name as it was.
    if (!browser.BrowseForSave()) return false;
    name = browser.GetFileName();
    return true;
}

bool FileMenuSave(QVConfig* config)
{
    PRECONDITION(config != NULL);
    if (!config) return false;
    if (config->IsUntitled()) return FileMenuSaveAs(config);
    return config->Save();
}

bool FileMenuSaveAs(QVConfig* config)
{
    PRECONDITION(config != NULL);
    if (!config) return false;
    RWCString name = config->GetName();
    // An untitled configuration offers its bare name; one with a file offers its full path.
    if (!FileMenuSaveDialog(ConfigWindowHandle(config->GetWindow()), name, config->IsUntitled())) return false;
    return config->SaveAs(name.data());
}

bool FileMenuSave(QVMDIChildWindow* window)
{
    QVConfig* config = ConfigOf(window);
    PRECONDITION(config != NULL);
    return config && FileMenuSave(config);
}

bool FileMenuSaveAs(QVMDIChildWindow* window)
{
    QVConfig* config = ConfigOf(window);
    PRECONDITION(config != NULL);
    return config && FileMenuSaveAs(config);
}

bool FileMenuClose(QVConfig* config)
{
    PRECONDITION(config != NULL);
    if (!config) return false;
    // Once the user was allowed to close the program, every document must be
    // able to go whatever the user's privileges.
    if (HasPrivilege(0x4) || FrameClosing()) return config->CanClose() != 0;
    InsufficientPrivilege();
    return false;
}

bool FileMenuClose(QVMDIChildWindow* window)
{
    QVConfig* config = ConfigOf(window);
    PRECONDITION(config != NULL);
    return config && FileMenuClose(config);
}

bool HasControlModePrivilege() { return HasPrivilege(0x1); }
