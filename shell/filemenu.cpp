#include "shell/filemenu.h"
#include "config/cfgmgr.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "link/filebrws.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"

namespace {
bool ShownIn(QVConfig* config, void* window) { return config->GetWindow() == window; }

QVConfig* ConfigOf(QVMDIChildWindow* window)
{
    return window ? FindConfigurationIf(&ShownIn, window) : nullptr;
}
} // namespace

bool FileMenuSaveDialog(HWND owner, RWCString& name, bool nameOnly)
{
    RWCString initial = name;
    if (nameOnly) {
        RWCString drive, dir, base, ext;
        SplitPath(name, drive, dir, base, ext);
        initial = base + ext;
    }
    QVFileBrowser browser(owner, "View Files (*.qvw),*.qvw", "Save View", initial.data(), "qvw", "LastViewDirectory",
                          nullptr);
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
