// Services of the application shell that the view windows and the view
// command layer call. Declared here, defined in shell/; those whose shell
// module has not come yet answer nothing.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <shellapi.h>

class QVConfig;
class QVView;
class QVUserCommand;
class QVApprover;
class TWindow;

// The view windows' shared context menu; none until the menus exist.
HMENU GetContextMenu();
// The frame's menu bar for the active window: 1 the view set, 0 unchanged.
void SetFrameMenu(int mode);
// The close check of a nested view window: privilege bit 1.
bool HasControlModePrivilege();
// The close check and Save As of a configuration's window.
bool FileMenuClose(QVConfig* config);
bool FileMenuSaveAs(QVConfig* config);
// Printing the window's view and the printer setup, owned by the window.
void PrintView(TWindow* window, QVView* view);
void PrinterSetup(TWindow* window);
// The main frame as the last link of a view window's chain.
bool FrameExecute(QVUserCommand& command);
bool FrameQuery(QVUserCommand& command, QVApprover& approver);
// The frame's drop handling, which opens view files and finishes the drop.
void FrameEvDropFiles(HDROP drop);
// The device-library tree view.
bool TreeViewExists();
RWCString TreeDeviceFileForCommand(unsigned long id);
void TreeAddFile(const char* path);
void TreeMarkMenuDirty();
