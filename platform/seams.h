// Test seams: each replaces one platform service for the tests. With no seam
// set, the real service is called.
#pragma once
#include <windows.h>
#include <string>

struct tagOFNA;

namespace seam {

// Modal message boxes. A test installs an answerer that records the call.
using MessageBoxFn = int (*)(HWND owner, const char* text, const char* caption, UINT flags);
void SetMessageBox(MessageBoxFn fn);
int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);

// The common Open and Save As dialogs (GetOpenFileName, GetSaveFileName).
// On failure error receives the extended error (CommDlgExtendedError), 0 when
// the user cancelled.
using FileDialogFn = BOOL (*)(bool save, tagOFNA* dialog, DWORD* error);
void SetFileDialog(FileDialogFn fn);
BOOL FileDialog(bool save, tagOFNA* dialog, DWORD* error);

// Millisecond tick source (GetTickCount).
using TickFn = DWORD (*)();
void SetTickSource(TickFn fn);
DWORD TickCount();

// The simple beep (MessageBeep).
using BeepFn = BOOL (*)(UINT type);
void SetMessageBeep(BeepFn fn);
BOOL MessageBeep(UINT type);

// Key state (GetKeyState).
using KeyStateFn = SHORT (*)(int vk);
void SetKeyState(KeyStateFn fn);
SHORT KeyState(int vk);

// The folder the program's own file lies in, ending in a backslash.
// An empty text restores the real folder.
void SetProgramFolder(const std::string& folder);
std::string ProgramFolder();
// The program's own file (the real module name unless a test names one).
void SetProgramFile(const std::string& path);
std::string ProgramFile();

// WIN.INI: a test may point the system profile at a private file.
void SetWinIniFile(const std::string& path);
DWORD GetWinIniString(const char* section, const char* key, const char* def, char* buf, DWORD size);
BOOL WriteWinIniString(const char* section, const char* key, const char* value);

// The help engine (WinHelp).
using WinHelpFn = BOOL (*)(HWND window, const char* file, UINT command, ULONG_PTR data);
void SetWinHelp(WinHelpFn fn);
BOOL WinHelp(HWND window, const char* file, UINT command, ULONG_PTR data);

// The kind of drive a path lies on (GetDriveType of its root; a path without
// a drive letter asks about the current drive).
using DriveTypeFn = UINT (*)(const char* path);
void SetDriveType(DriveTypeFn fn);
UINT DriveType(const char* path);

// The pointer's position on the screen (GetCursorPos).
using CursorPosFn = BOOL (*)(POINT* point);
void SetCursorPosSource(CursorPosFn fn);
BOOL GetCursorPos(POINT* point);

// Pop-up menus tracked modally (TrackPopupMenu). A test's stand-in may read
// the menu and post the command it chooses to the owner, as the system does.
using TrackPopupMenuFn = BOOL (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
void SetTrackPopupMenu(TrackPopupMenuFn fn);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);

// Moving a file onto a name, replacing what is there (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING).
using RenameFileFn = BOOL (*)(const char* from, const char* to);
void SetRenameFile(RenameFileFn fn);
BOOL RenameFile(const char* from, const char* to);

// Serial device set-up: the queue sizes (SetupComm) and the device's own
// time-outs (SetCommTimeouts).
using CommSetupFn = BOOL (*)(HANDLE device, DWORD inQueue, DWORD outQueue);
void SetCommSetup(CommSetupFn fn);
BOOL CommSetup(HANDLE device, DWORD inQueue, DWORD outQueue);
using CommTimeoutsFn = BOOL (*)(HANDLE device, COMMTIMEOUTS* timeouts);
void SetCommTimeoutsSetter(CommTimeoutsFn fn);
BOOL CommTimeouts(HANDLE device, COMMTIMEOUTS* timeouts);

} // namespace seam
