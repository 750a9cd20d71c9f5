// The real program as a process of its own: started from a private program
// folder, its frame found by class and process, its windows listed by title.
#pragma once
#include "support/testenv.h"
#include <windows.h>
#include <string>
#include <vector>

namespace programproc {

struct Process {
    PROCESS_INFORMATION pi = {};
    bool Start(const std::string& exe, const std::string& args, const std::string& dir)
    {
        std::string cmd = "\"" + exe + "\" " + args;
        STARTUPINFOA si = {sizeof si};
        return ::CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi);
    }
    // The exit code, or -1 when it has not ended within ms.
    int Wait(DWORD ms)
    {
        if (::WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(pi.hProcess, &code);
        return static_cast<int>(code);
    }
    ~Process()
    {
        if (pi.hProcess) {
            if (::WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 9);
            ::CloseHandle(pi.hProcess);
            ::CloseHandle(pi.hThread);
        }
    }
};

// The program's frame: the class every personality keeps.
inline HWND FrameOf(const Process& p, DWORD ms = 20000)
{
    HWND h = nullptr;
    testenv::PumpUntil([&] {
        for (h = ::FindWindowA("QVFrameWindow_Vextal_1.3", nullptr); h;
             h = ::FindWindowExA(nullptr, h, "QVFrameWindow_Vextal_1.3", nullptr)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(h, &pid);
            if (pid == p.pi.dwProcessId) return true;
        }
        return false;
    }, ms);
    return h;
}

// The titles of the frame's document windows.
inline std::vector<std::string> Documents(HWND frame)
{
    std::vector<std::string> titles;
    HWND client = ::FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    for (HWND c = client ? ::GetWindow(client, GW_CHILD) : nullptr; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char text[MAX_PATH] = "";
        ::GetWindowTextA(c, text, sizeof text);
        titles.push_back(text);
    }
    return titles;
}

inline bool Shows(HWND frame, const std::string& part)
{
    for (const std::string& t : Documents(frame))
        if (t.find(part) != std::string::npos) return true;
    return false;
}

struct BoxSearch {
    DWORD pid;
    HWND frame;
    std::vector<std::string> titles;
};
inline BOOL CALLBACK CollectBox(HWND w, LPARAM arg)
{
    BoxSearch& f = *reinterpret_cast<BoxSearch*>(arg);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == f.pid && w != f.frame && ::IsWindowVisible(w)) {
        char text[256] = "";
        ::GetWindowTextA(w, text, sizeof text);
        std::string title = text;
        // A box's message with its title, for the reports of failed tests.
        for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            char inner[512] = "";
            ::GetClassNameA(c, inner, sizeof inner);
            if (lstrcmpiA(inner, "Static") != 0) continue;
            ::GetWindowTextA(c, inner, sizeof inner);
            if (inner[0]) title += std::string(": ") + inner;
        }
        f.titles.push_back(title);
    }
    return TRUE;
}

// The visible top-level windows of the process other than the frame: its
// boxes and dialogs.
inline std::vector<std::string> Boxes(const Process& p, HWND frame)
{
    BoxSearch search{p.pi.dwProcessId, frame, {}};
    ::EnumWindows(&CollectBox, reinterpret_cast<LPARAM>(&search));
    return search.titles;
}

} // namespace programproc
