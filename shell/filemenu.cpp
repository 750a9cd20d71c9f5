#include "shell/filemenu.h"
#include "shell/frame.h"
#include "config/cfgmgr.h"
#include "config/config.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"

namespace {

const char* const MenuFeatureKeys[] = {"ACTIVATEENABLED", "BREAKLOCKENABLED", "FOCUSENABLED",
                                       "PROHIBITCOMPILEENABLED"};
constexpr int FirstMenuFeature = 2;
constexpr int MenuFeatureCount = 4;
// -1 while unread; the menus must not change shape in the middle of a run.
int g_menuFeature[MenuFeatureCount] = {-1, -1, -1, -1};

bool ShowsWindow(QVConfig* config, void* window) { return config->GetWindow() == window; }

// The configuration a document window shows.
QVConfig* ConfigOfWindow(QVMDIChildWindow* window)
{
    return window ? FindConfigurationIf(ShowsWindow, window) : nullptr;
}

bool FrameClosing() { return MainFrameWindow && MainFrameWindow->IsClosing(); }

} // namespace

bool IsMenuFeatureEnabled(int number)
{
    int i = number - FirstMenuFeature;
    if (i < 0 || i >= MenuFeatureCount) return false;
    if (g_menuFeature[i] < 0) g_menuFeature[i] = ReadSettingBool(MenuFeatureKeys[i], false) ? 1 : 0;
    return g_menuFeature[i] != 0;
}

void ForgetMenuFeatures()
{
    for (int& f : g_menuFeature) f = -1;
}

bool FileMenuClose(QVMDIChildWindow* window)
{
    QVConfig* config = ConfigOfWindow(window);
    PRECONDITION(config != NULL);
    if (!config) return false;
    // Once the user was allowed to close the program, every document must be
    // able to go whatever the user's privileges.
    if (HasPrivilege(0x4) || FrameClosing()) return config->CanClose() != 0;
    InsufficientPrivilege();
    return false;
}

bool HasControlModePrivilege() { return HasPrivilege(0x1); }
