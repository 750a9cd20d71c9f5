// Save and Save As of a document window's file menu, shared by the view
// windows, Save All and the configurations' own save prompts.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

class QVConfig;
class QVMDIChildWindow;

// The "Save View" dialog. Name only: the folder is dropped from the name, so
// the dialog starts in the remembered folder. On success the name becomes the
// chosen path.
bool FileMenuSaveDialog(HWND owner, RWCString& name, bool nameOnly);
// The window's configuration saved: Save As when it is untitled.
bool FileMenuSave(QVMDIChildWindow* window);
// The window's configuration saved under a name the user picks.
bool FileMenuSaveAs(QVMDIChildWindow* window);
// The same for a configuration, whose window (if any) owns the dialog.
bool FileMenuSaveAs(QVConfig* config);
