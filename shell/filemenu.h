// The file menu of a document window (Save, Save As, Close) and the profile
// switches that decide which optional items the menus carry.
#pragma once

class QVMDIChildWindow;

// Switches 2 "ACTIVATEENABLED", 3 "BREAKLOCKENABLED", 4 "FOCUSENABLED",
// 5 "PROHIBITCOMPILEENABLED": each read on first use and kept for the run.
// Any other number answers false.
bool IsMenuFeatureEnabled(int number);
// Forgets what the switches read, as a new run would (tests only).
void ForgetMenuFeatures();

// The close check of a document window: the configuration's own close check
// for users holding privilege bit 4, or for anyone while the main frame is
// closing; otherwise InsufficientPrivilege and false.
bool FileMenuClose(QVMDIChildWindow* window);
// The close check of a view window that is not a document window.
bool HasControlModePrivilege();
