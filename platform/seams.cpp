/*
 * Routes calls to Windows services through process-wide globals that the setters fill and the
 * matching call reads each time. For the function pointers null means the real service; for the
 * three strings empty does. A setter therefore takes effect from the next call, and passing null
 * or an empty string undoes it. The program folder is derived from the program file unless it has
 * been set itself.
 */
#include "platform/seams.h"

namespace seam {
namespace {
MessageBoxFn g_messageBox = nullptr;
TickFn g_tick = nullptr;
KeyStateFn g_keyState = nullptr;
BeepFn g_beep = nullptr;
WinHelpFn g_winHelp = nullptr;
DriveTypeFn g_driveType = nullptr;
CursorPosFn g_cursorPos = nullptr;
TrackPopupMenuFn g_trackPopup = nullptr;
RenameFileFn g_renameFile = nullptr;
CommSetupFn g_commSetup = nullptr;
CommTimeoutsFn g_commTimeouts = nullptr;
std::string g_programFolder;
std::string g_programFile;
std::string g_winIni;
} // namespace

void SetMessageBox(MessageBoxFn fn) { g_messageBox = fn; }
int MessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    if (g_messageBox) return g_messageBox(owner, text, caption, flags);
    return ::MessageBoxA(owner, text, caption, flags);
}

void SetTickSource(TickFn fn) { g_tick = fn; }
DWORD TickCount() { return g_tick ? g_tick() : ::GetTickCount(); }

void SetMessageBeep(BeepFn fn) { g_beep = fn; }
BOOL MessageBeep(UINT type) { return g_beep ? g_beep(type) : ::MessageBeep(type); }

void SetKeyState(KeyStateFn fn) { g_keyState = fn; }
SHORT KeyState(int vk) { return g_keyState ? g_keyState(vk) : ::GetKeyState(vk); }

void SetProgramFile(const std::string& path) { g_programFile = path; }
std::string ProgramFile()
{
    // A name set here also moves ProgramFolder, which falls back on this function.
    if (!g_programFile.empty()) return g_programFile;
    char buf[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
    // A path that does not fit makes the call return the full buffer size, 260, so the result is
    // empty rather than a cut path; failure returns 0 and gives the same.
    return std::string(buf, n < sizeof buf ? n : 0);
}

void SetProgramFolder(const std::string& folder)
{
    g_programFolder = folder;
    // Callers append a file name directly, so "C:\APP" is stored as "C:\APP\"; an empty folder
    // stays empty because that means "not set".
    if (!g_programFolder.empty() && g_programFolder.back() != '\\') g_programFolder += '\\';
}
std::string ProgramFolder()
{
    if (!g_programFolder.empty()) return g_programFolder;
    std::string file = ProgramFile();
    std::string::size_type slash = file.find_last_of("\\/");
    // The slash itself is kept: in "C:\APP\P.EXE" the last one is at index 6, so 7 characters give
    // "C:\APP\". A name without a slash gives an empty folder.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void SetWinIniFile(const std::string& path) { g_winIni = path; }
DWORD GetWinIniString(const char* section, const char* key, const char* def, char* buf, DWORD size)
{
    // Reading and writing test the same string, so both go to the same file.
    if (!g_winIni.empty())
        return ::GetPrivateProfileStringA(section, key, def, buf, size, g_winIni.c_str());
    return ::GetProfileStringA(section, key, def, buf, size);
}
BOOL WriteWinIniString(const char* section, const char* key, const char* value)
{
    if (!g_winIni.empty())
        return ::WritePrivateProfileStringA(section, key, value, g_winIni.c_str());
    return ::WriteProfileStringA(section, key, value);
}

void SetWinHelp(WinHelpFn fn) { g_winHelp = fn; }
BOOL WinHelp(HWND window, const char* file, UINT command, ULONG_PTR data)
{
    return g_winHelp ? g_winHelp(window, file, command, data) : ::WinHelpA(window, file, command, data);
}

void SetDriveType(DriveTypeFn fn) { g_driveType = fn; }
UINT DriveType(const char* path)
{
    if (g_driveType) return g_driveType(path);
    // The tests run left to right, so a null or empty path is never indexed further. A network
    // path such as "\\host\share" has no colon at index 1 and also asks about the current drive.
    if (!path || !path[0] || path[1] != ':') return ::GetDriveTypeA(nullptr);
    // Only the root is passed on: "a:\docs\x.txt" becomes "a:\".
    char root[4] = {path[0], ':', '\\', 0};
    return ::GetDriveTypeA(root);
}

void SetCursorPosSource(CursorPosFn fn) { g_cursorPos = fn; }
BOOL GetCursorPos(POINT* point) { return g_cursorPos ? g_cursorPos(point) : ::GetCursorPos(point); }

void SetTrackPopupMenu(TrackPopupMenuFn fn) { g_trackPopup = fn; }
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    return g_trackPopup ? g_trackPopup(menu, flags, x, y, owner) : ::TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

void SetRenameFile(RenameFileFn fn) { g_renameFile = fn; }
BOOL RenameFile(const char* from, const char* to)
{
    return g_renameFile ? g_renameFile(from, to) : ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
}

void SetCommSetup(CommSetupFn fn) { g_commSetup = fn; }
BOOL CommSetup(HANDLE device, DWORD inQueue, DWORD outQueue)
{
    return g_commSetup ? g_commSetup(device, inQueue, outQueue) : ::SetupComm(device, inQueue, outQueue);
}

void SetCommTimeoutsSetter(CommTimeoutsFn fn) { g_commTimeouts = fn; }
BOOL CommTimeouts(HANDLE device, COMMTIMEOUTS* timeouts)
{
    return g_commTimeouts ? g_commTimeouts(device, timeouts) : ::SetCommTimeouts(device, timeouts);
}

} // namespace seam
