// Window helpers around the main window: centring, the program's message box,
// help topics and closing the main window.
#pragma once
#include <windows.h>

// Moves the window, keeping its size, to the centre of the main window (or of
// the screen), kept on the screen.
void CenterWindow(HWND window);
// The same against a given main window (none: the screen).
void CenterWindowOver(HWND window, HWND mainWindow);

// The platform's message box. No owner: the focused window when it is a child
// of the main window, else the main window. No caption: the personality's name.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
// The owner rule alone, against a given main window and focus.
HWND ChooseMessageBoxOwner(HWND owner, HWND mainWindow, HWND focus);

// Opens the help file at the keyword; nothing before the frame exists.
void ShowHelpTopic(const char* keyword);
// Posts WM_CLOSE to the main frame; nothing before the frame exists.
void CloseMainWindow();
