// The shell's services for the view windows and the view command layer. The
// menus, the file menu, printing and the tree view come with their own
// modules; until each arrives its services here answer nothing.
#include "edit/viewshell.h"
#include "config/config.h"
#include "link/qvexec.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"
#include "shell/frame.h"

HMENU GetContextMenu() { return nullptr; }
void SetFrameMenu(int) {}

bool HasControlModePrivilege() { return HasPrivilege(1); }

// Until the file menu's privilege gate arrives the configuration decides alone.
bool FileMenuClose(QVConfig* config)
{
    PRECONDITION(config != NULL);
    return !config || config->CanClose() != 0;
}

bool FileMenuSaveAs(QVConfig*) { return false; }

void PrintView(QVWindow*) {}
void PrinterSetup(QVWindow*) {}

bool FrameExecute(QVUserCommand& command) { return MainFrameWindow && MainFrameWindow->Execute(command); }

bool FrameQuery(QVUserCommand& command, QVApprover& approver)
{
    return MainFrameWindow && MainFrameWindow->Query(command, approver);
}

void FrameEvDropFiles(HDROP drop)
{
    // The frame's drop handling finishes the drop; without a frame it ends here.
    if (MainFrameWindow && MainFrameWindow->HWindow)
        ::SendMessageA(MainFrameWindow->HWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    else
        ::DragFinish(drop);
}

bool TreeViewExists() { return false; }
RWCString TreeDeviceFileForCommand(unsigned long) { return RWCString(); }
void TreeAddFile(const char*) {}
void TreeMarkMenuDirty() {}
