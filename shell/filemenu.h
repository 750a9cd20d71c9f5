// The file menu of a document window (Save, Save As, Close), shared by the
// view windows, Save All and the configurations' own save prompts, and the
// profile switches that decide which optional items the menus carry.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

class QVConfig;
class QVMDIChildWindow;

// Switches 2 "ACTIVATEENABLED", 3 "BREAKLOCKENABLED", 4 "FOCUSENABLED",
// 5 "PROHIBITCOMPILEENABLED": each read on first use and kept for the run.
// Any other number answers false.
bool IsMenuFeatureEnabled(int number);
// Forgets what the switches read, as a new run would (tests only).
void ForgetMenuFeatures();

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

// The close check of a document window: the configuration's own close check
// for users holding privilege bit 4, or for anyone while the main frame is
// closing; otherwise InsufficientPrivilege and false.
bool FileMenuClose(QVMDIChildWindow* window);
// The same for the configuration a document window shows.
bool FileMenuClose(QVConfig* config);
// The close check of a view window that is not a document window.
bool HasControlModePrivilege();
