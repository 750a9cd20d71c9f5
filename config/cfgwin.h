// Services of view editing and of the shell that the configurations call.
// Declared here, defined in edit/ (the configuration's window) and shell/
// (the frame's).
#pragma once
#include <windows.h>

class QVConfig;
class QVView;
class QVMDIChildWindow;

// QVMDIChildWindow::QVMDIChildWindow (frame, view, configuration) handed to
// the frame's CreateMDIChild: the configuration's window in the main frame's
// MDI client, created and shown. None when the frame cannot take it.
QVMDIChildWindow* CreateConfigWindow(QVView* view, QVConfig* config);
// Restores a minimised window, brings it to the top and gives it the focus.
void ConfigWindowToTop(QVMDIChildWindow* window);
void ConfigWindowFocus(QVMDIChildWindow* window);
// The window's close (result 0); its destruction reaches WindowDestroyed.
void ConfigWindowClose(QVMDIChildWindow* window);
// The configuration deletes the window it owns.
void DeleteConfigWindow(QVMDIChildWindow* window);
HWND ConfigWindowHandle(QVMDIChildWindow* window);
void ConfigWindowSetTitle(QVMDIChildWindow* window, const char* title);

// FileMenuSave: Save As (with the file browser) for an untitled
// configuration, else QVConfig::Save; true when saved.
bool FileMenuSave(QVConfig* config);
// QVFrameWindow::IsClosing through the main frame pointer; false without it.
bool FrameIsClosing();
// QVFrameWindow::IsStartingUp through the main frame pointer; false without it.
bool FrameIsStartingUp();
// QVFrameWindow::IsMaximizeView through the main frame pointer; the setting
// "MaximizeView" without it.
bool FrameIsMaximizeView();
// Rebuilds the device-library tree view when it exists.
void RefreshTreeView();
