// The view windows' services the tree view calls.
#pragma once
#include <windows.h>

// Inserts the device file into the view of the view window at the screen
// point; false when the window is no view window.
bool DropDeviceOnViewWindow(HWND window, int x, int y, const char* path);
