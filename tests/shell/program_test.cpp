// The program as a whole: a real process from a private program folder with
// the stand-in server, its views opened from the command line and from a
// second copy, and what a clean close leaves in the profile.
#include "document/qvwfile.h"
#include "document/view.h"
#include "support/programproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "testpaths.h"

using programproc::FrameOf;
using programproc::Process;
using programproc::Shows;

// Sets up a temporary folder with both executables, a small qv.ini and two empty view files, then
// starts one process on the first view. A second process, given the other view, must exit by
// itself while that view appears in the first frame. After WM_CLOSE ends the first process, the
// ini is read back.
TEST(WholeProgram, OpensItsViewsAndWritesItsPlaceWhenItClosesCleanly)
{
    testenv::TempDir dir;
    // File names are appended directly, so the folder must end in a separator.
    std::string from = std::string(TOLMIR_PROGRAM_DIR);
    for (const char* name : {"tolmir.exe", "qvdpu.exe"})
        ASSERT_TRUE(::CopyFileA((from + name).c_str(), dir.file(name).c_str(), FALSE)) << name;
    std::string ini = dir.file("qv.ini");
    char text[200];
    // The process id in ShMemName keeps test processes running at the same time from using one
    // name.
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
    // The quotes keep a path with spaces as one argument.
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
    // The ini is read only after the process has ended, so writes made while closing are in it.
    EXPECT_EQ(0, p.Wait(20000));
    auto get = [&](const char* key) {
        // A missing key reads as an empty string, just like an empty value.
        char value[MAX_PATH] = "";
        ::GetPrivateProfileStringA("Tolmir", key, "", value, sizeof value, ini.c_str());
        return std::string(value);
    };
    // The starting ini has neither this key nor MaximizeView, so a value shows it was added during
    // the run.
    EXPECT_NE("", get("FramePosition"));
    EXPECT_NE("", get("MaximizeView"));
    EXPECT_NE("", get("MaximizeFrame"));
    EXPECT_NE("", get("ShowTreeView"));
    std::vector<std::string> listed = {get("AutoLoad1"), get("AutoLoad2")};
    // Either order of the two views is accepted.
    EXPECT_TRUE((listed == std::vector<std::string>{first, second}) ||
                (listed == std::vector<std::string>{second, first}))
        << listed[0] << " | " << listed[1];
    EXPECT_EQ("", get("AutoLoad3"));
}
