// The shell's services for the view windows and the view command layer; the
// file menu's Save As, printing, the menus and the frame's menu bar are their
// modules' own.
#include "edit/viewshell.h"
#include "config/config.h"
#include "link/qvexec.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"
#include "shell/frame.h"
#include "shell/treeview.h"

bool HasControlModePrivilege() { return HasPrivilege(1); }

// Until the file menu's privilege gate arrives the configuration decides alone.
bool FileMenuClose(QVConfig* config)
{
    PRECONDITION(config != NULL);
    return !config || config->CanClose() != 0;
}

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

bool TreeViewExists() { return GetTreeView() != nullptr; }

RWCString TreeDeviceFileForCommand(unsigned long id) { return QVTreeView::DeviceFileForCommand(static_cast<int>(id)); }

void TreeAddFile(const char* path)
{
    if (QVTreeView* tree = GetTreeView()) tree->AddFile(RWCString(path ? path : ""));
}

void TreeMarkMenuDirty()
{
    if (QVTreeView* tree = GetTreeView()) tree->MarkMenuDirty();
}
