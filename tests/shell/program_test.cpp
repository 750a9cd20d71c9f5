// The program as a whole: a real process from a private program folder with
// the stand-in server, its views opened from the command line and from a
// second copy, and what a clean close leaves in the profile.
#include "document/qvwfile.h"
#include "document/view.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "testpaths.h"

namespace {
struct Process {
    PROCESS_INFORMATION pi = {};
    bool Start(const std::string& exe, const std::string& args, const std::string& dir)
    {
        std::string cmd = "\"" + exe + "\" " + args;
        STARTUPINFOA si = {sizeof si};
        return ::CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi);
    }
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

HWND FrameOf(const Process& p)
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
    }, 20000);
    return h;
}

// The titles of the frame's document windows.
std::vector<std::string> Documents(HWND frame)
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

bool Shows(HWND frame, const std::string& part)
{
    for (const std::string& t : Documents(frame))
        if (t.find(part) != std::string::npos) return true;
    return false;
}
} // namespace

TEST(WholeProgram, OpensItsViewsAndWritesItsPlaceWhenItClosesCleanly)
{
    testenv::TempDir dir;
    std::string from = std::string(TOLMIR_PROGRAM_DIR);
    for (const char* name : {"tolmir.exe", "qvdpu.exe"})
        ASSERT_TRUE(::CopyFileA((from + name).c_str(), dir.file(name).c_str(), FALSE)) << name;
    std::string ini = dir.file("qv.ini");
    char text[200];
    std::snprintf(text, sizeof text,
                  "[Tolmir]\r\nMaximizeFrame=False\r\nShowTreeView=True\r\n[communications]\r\n"
                  "ShMemName=ProgramTest%lu_\r\n",
                  static_cast<unsigned long>(::GetCurrentProcessId()));
    testenv::WriteFile(ini, text);
    std::string first = dir.file("first.qvw"), second = dir.file("second.qvw");
    for (const std::string& path : {first, second}) {
        QVView empty;
        SaveViewFile(path.c_str(), &empty, nullptr);
    }

    Process p;
    ASSERT_TRUE(p.Start(dir.file("tolmir.exe"), "\"" + first + "\"", dir.path()));
    HWND frame = FrameOf(p);
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(testenv::PumpUntil([&] { return Shows(frame, "first.qvw"); }, 20000));
    EXPECT_NE(nullptr, ::GetMenu(frame)) << "the default user's menu bar";
    {
        Process later;
        ASSERT_TRUE(later.Start(dir.file("tolmir.exe"), "\"" + second + "\"", dir.path()));
        EXPECT_EQ(0, later.Wait(20000));
    }
    EXPECT_TRUE(testenv::PumpUntil([&] { return Shows(frame, "second.qvw"); }, 20000));
    EXPECT_FALSE(Shows(frame, "Noname")) << "no untitled view beside the named ones";

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Wait(20000));
    auto get = [&](const char* key) {
        char value[MAX_PATH] = "";
        ::GetPrivateProfileStringA("Tolmir", key, "", value, sizeof value, ini.c_str());
        return std::string(value);
    };
    EXPECT_NE("", get("FramePosition"));
    EXPECT_NE("", get("MaximizeView"));
    EXPECT_NE("", get("MaximizeFrame"));
    EXPECT_NE("", get("ShowTreeView"));
    std::vector<std::string> listed = {get("AutoLoad1"), get("AutoLoad2")};
    EXPECT_TRUE((listed == std::vector<std::string>{first, second}) ||
                (listed == std::vector<std::string>{second, first}))
        << listed[0] << " | " << listed[1];
    EXPECT_EQ("", get("AutoLoad3"));
}
