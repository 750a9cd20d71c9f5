// The view windows' services the tree view calls (edit/window.h).
#pragma once
#include <windows.h>

// Inserts the device file into the view of the view window at the screen
// point; false when the window is no view window, or the user may not place
// devices.
bool DropDeviceOnViewWindow(HWND window, int x, int y, const char* path);
// The handle is a view window of this program.
bool IsViewWindowHandle(HWND window);
