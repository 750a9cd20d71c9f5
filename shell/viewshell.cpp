// The shell's services for the view windows and the view command layer; the
// file menu (Save As, the close checks), printing and the frame's menu bar
// are their modules' own. The menus come with their own module; until it
// arrives the context menu is none.
#include "edit/viewshell.h"
#include "link/qvexec.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "shell/frame.h"
#include "shell/treeview.h"

HMENU GetContextMenu() { return nullptr; }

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
