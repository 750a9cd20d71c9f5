// The stand-in server as a process for the tests that cross to it: copied into
// the test's program folder, started, found by its window, stopped or killed.
// Each test names its own shared-memory prefix.
#pragma once
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "qv/rpc.h"
#include "support/testenv.h"
#include <windows.h>
#include <cstdio>
#include <string>

namespace serverproc {

inline std::string OwnFolder()
{
    char path[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n);
    return p.substr(0, p.find_last_of('\\') + 1);
}

// The build puts the servers in the program folder beside tests\.
inline bool InstallServers()
{
    static bool done = false;
    if (done) return true;
    for (const char* exe : {"qvdpu.exe", "qvdpub.exe"}) {
        std::string from = OwnFolder() + "..\\program\\" + exe;
        if (!::CopyFileA(from.c_str(), (testenv::ProgramDir() + exe).c_str(), FALSE)) return false;
    }
    return done = true;
}

// A fresh "ShMemName" prefix for this test.
inline std::string UsePrefix(const char* tag)
{
    static int n = 0;
    char p[64];
    std::snprintf(p, sizeof p, "Qv%s%lu_%d_", tag, ::GetCurrentProcessId(), ++n);
    IniWriteString("communications", "ShMemName", p);
    return p;
}

inline HWND RegisteredWindow(int server)
{
    QVRpcShMem shmem;
    int st = 0;
    HWND w = shmem.GetServerWindow(server, &st);
    return w && ::IsWindow(w) ? w : nullptr;
}

inline bool WaitForServer(int server, DWORD ms = 30000)
{
    return testenv::PumpUntil([&] { return RegisteredWindow(server) != nullptr; }, ms);
}

inline HANDLE WindowProcess(HWND w)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    return pid ? ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid) : nullptr;
}

inline bool WaitForExit(HANDLE process, DWORD ms = 20000)
{
    return testenv::PumpUntil([&] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, ms);
}

// The server gone at once, its directory entry left behind.
inline void KillServer(int server)
{
    HWND w = RegisteredWindow(server);
    if (!w) return;
    HANDLE p = WindowProcess(w);
    if (!p) return;
    ::TerminateProcess(p, 9);
    WaitForExit(p);
    ::CloseHandle(p);
}

// Closes what a test started, by force if it will not go.
inline void StopServer(int server)
{
    HWND w = RegisteredWindow(server);
    if (!w) return;
    HANDLE p = WindowProcess(w);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    if (p && !WaitForExit(p, 10000)) ::TerminateProcess(p, 1);
    if (p) ::CloseHandle(p);
}

// A server process of its own on a serial line ("com12:9600,n,8,1").
class SerialServer {
public:
    explicit SerialServer(const char* portWord)
    {
        std::string cmd = "\"" + testenv::ProgramDir() + "qvdpu.exe\" -" + portWord;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        if (::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, testenv::ProgramDir().c_str(),
                             &si, &pi)) {
            ::CloseHandle(pi.hThread);
            pi.hThread = nullptr;
        }
    }
    ~SerialServer() { Stop(); }
    // Its window is up once the line is open.
    bool WaitReady(DWORD ms = 30000)
    {
        return pi.hProcess && testenv::PumpUntil([&] { return Window() != nullptr || Exited(); }, ms) && !Exited();
    }
    bool Exited() const { return !pi.hProcess || ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }
    HWND Window() const
    {
        Search s{pi.dwProcessId, nullptr};
        ::EnumWindows(&Find, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    void Stop()
    {
        if (!pi.hProcess) return;
        if (HWND w = Window()) ::PostMessageA(w, WM_CLOSE, 0, 0);
        if (!WaitForExit(pi.hProcess, 10000)) ::TerminateProcess(pi.hProcess, 1);
        ::CloseHandle(pi.hProcess);
        pi.hProcess = nullptr;
    }
private:
    struct Search { DWORD pid; HWND found; };
    static BOOL CALLBACK Find(HWND w, LPARAM lp)
    {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        char name[64] = "";
        ::GetClassNameA(w, name, sizeof name);
        if (pid == s->pid && std::string(name) == DpuServerWindowClass) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }
    PROCESS_INFORMATION pi = {};
};

} // namespace serverproc
