/*
 * Gives tests a private place on disk and control over windows, message boxes and time. Folders
 * hang below one scratch root for the process, and RemoveTree clears them away. Recorded boxes,
 * queued answers, fake ticks and the refused title are globals of this file, so what one test
 * leaves there is seen by the next until it is cleared or set again.
 */
#include "support/testenv.h"
#include "platform/seams.h"
#include <tlhelp32.h>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace testenv {
namespace {
std::vector<MessageBoxCall> g_boxes;
std::deque<int> g_answers;
bool g_fakeTicks = false;
DWORD g_ticks = 1000;

// The folder is made on the first call and its name kept, so later calls give the same path.
// Process id and tick count keep two test runs apart.
std::string ScratchRoot()
{
    static std::string root;
    if (root.empty()) {
        char tmp[MAX_PATH];
        ::GetTempPathA(sizeof tmp, tmp);
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%stolmirtest_%lu_%lu\\", tmp,
                      static_cast<unsigned long>(::GetCurrentProcessId()),
                      static_cast<unsigned long>(::GetTickCount()));
        ::CreateDirectoryA(name, nullptr);
        root = name;
    }
    return root;
}
int g_tempCounter = 0;
} // namespace

const std::string& ProgramDir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = ScratchRoot() + "program\\";
        ::CreateDirectoryA(dir.c_str(), nullptr);
    }
    return dir;
}

TempDir::TempDir()
{
    char name[64];
    // The counter only grows, so the folders of one run are t1, t2 and so on, and no name is used
    // twice.
    std::snprintf(name, sizeof name, "t%d\\", ++g_tempCounter);
    path_ = ScratchRoot() + name;
    ::CreateDirectoryA(path_.c_str(), nullptr);
}
TempDir::~TempDir() { RemoveTree(path_); }

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Works from the inside out, because RemoveDirectory takes only an empty folder. The search handle
// is closed first, since an open one would keep the folder in use.
void RemoveTree(const std::string& path)
{
    std::string dir = path;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((dir + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n == "." || n == "..") continue;
            std::string p = dir + n;
            // A read-only file cannot be deleted, so its attributes are reset before the delete.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
            else {
                ::SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(p.c_str());
            }
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(dir.c_str());
}

namespace {
struct TitleSearch { const char* title; HWND found; };
BOOL CALLBACK MatchOwnTitle(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<TitleSearch*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    char text[256] = "";
    ::GetWindowTextA(h, text, sizeof text);
    // Titles of other processes do not count. Returning FALSE ends the enumeration at the first
    // match.
    if (pid == ::GetCurrentProcessId() && std::string(text) == s->title) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
} // namespace

namespace {
HHOOK g_refusalHook = nullptr;
std::string g_refusedTitle;
int g_refusals = 0;

LRESULT CALLBACK RefuseTitle(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(l)->lpcs;
        // A window's name may be an atom instead of a pointer, and comparing that as text would
        // read a bad address.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && g_refusedTitle == cs->lpszName) {
            ++g_refusals;
            // A nonzero answer to HCBT_CREATEWND makes the system drop the window, so its creation
            // fails with a null handle.
            return 1;
        }
    }
    return ::CallNextHookEx(g_refusalHook, code, w, l);
}
} // namespace

RefusedWindow::RefusedWindow(const char* title)
{
    g_refusedTitle = title;
    g_refusals = 0;
    // The hook covers the calling thread alone. Title, count and hook are shared, so only one
    // RefusedWindow may be in force at a time.
    g_refusalHook = ::SetWindowsHookExA(WH_CBT, &RefuseTitle, nullptr, ::GetCurrentThreadId());
}

RefusedWindow::~RefusedWindow()
{
    if (g_refusalHook) ::UnhookWindowsHookEx(g_refusalHook);
    g_refusalHook = nullptr;
}

int RefusedWindow::Refusals() const { return g_refusals; }

HWND FindOwnWindow(const char* title)
{
    TitleSearch s{title, nullptr};
    ::EnumWindows(MatchOwnTitle, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::vector<MessageBoxCall>& MessageBoxes() { return g_boxes; }
void QueueMessageBoxAnswer(int answer) { g_answers.push_back(answer); }
void ClearMessageBoxes() { g_boxes.clear(); g_answers.clear(); }

int RecordMessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    g_boxes.push_back({owner, text ? text : "", caption ? caption : "", flags});
    // Answers are used up in the order queued. With IDNO queued once, the first box returns IDNO
    // and the second IDOK.
    if (g_answers.empty()) return IDOK;
    int a = g_answers.front();
    g_answers.pop_front();
    return a;
}

// The plus turns the lambda into a plain function pointer, which the conditional needs beside
// nullptr. Fake time moves only through SetTicks and AdvanceTicks.
void UseFakeTicks(bool on) { g_fakeTicks = on; seam::SetTickSource(on ? +[]() -> DWORD { return g_ticks; } : nullptr); }
void SetTicks(DWORD ms) { g_ticks = ms; }
void AdvanceTicks(DWORD ms) { g_ticks += ms; }

int Running(const char* exe)
{
    int n = 0;
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry;
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snap, &entry); more; more = ::Process32Next(snap, &entry))
        if (lstrcmpiA(entry.szExeFile, exe) == 0) ++n;
    ::CloseHandle(snap);
    return n;
}

} // namespace testenv
