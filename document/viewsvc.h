// Window services of view editing that the view core calls. Declared here,
// defined in edit/ where the view windows live.
#pragma once

#include <windows.h>

class QVWindow;
class TDC;

// QVWindow::SetCaption: the title, a line break as a blank, at most 48 characters.
void WindowSetCaption(QVWindow* window, const char* text);
// QVWindow::AdjustScroller and ::SetScrollerAutoMode.
void WindowAdjustScroller(QVWindow* window);
void WindowSetScrollerAutoMode(QVWindow* window, bool on);
// QVWindow::GetViewDC and ::ReleaseViewDC: a context mapped to view units.
TDC* WindowGetViewDC(QVWindow* window);
void WindowReleaseViewDC(QVWindow* window, TDC* dc);
// The window's own handle; none without a window.
HWND WindowHandle(QVWindow* window);
// The view owns its window and deletes it with itself.
void DeleteViewWindow(QVWindow* window);
// The control-value clipboard of the view commands, emptied at exit.
void DeleteControlValueClipboard();
