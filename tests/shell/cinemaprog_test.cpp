// The cinema program as a process: a second copy finds the first by its
// frame's class, hands its file words over and ends with 0; the first then
// closes cleanly. And the cinema configuration the build lays down starts it.
#include "config/cfgscn.h"
#include "document/objalg.h"
#include "document/qvwfile.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "engine/dpuengine.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "support/programproc.h"
#include "support/serverproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "testpaths.h"

namespace {

using programproc::Boxes;
using programproc::Process;
using programproc::Shows;

// The simulated processors' state as the first copy's server reports it.
std::string SovaReport(QVdpuVirtual& client)
{
    char out[4096] = "";
    uint32_t returned = 0;
    if (client.devctl(DpuTestDevice, DpuTestSovaReport, 0, nullptr, sizeof out - 1, out, &returned) != 0) return "";
    return std::string(out, returned);
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts) all += (all.empty() ? "" : " | ") + t;
    return all;
}

// Started up: its server up, the processor on COM1 on-line with the
// configuration, and no box left on screen.
void ComesUpOnLine(Process& program, HWND frame)
{
    ASSERT_TRUE(serverproc::WaitForServer(0));
    // A slot of its own: the program's link holds "loc1".
    std::unique_ptr<QVdpuVirtual> client(CreateDpuClient("loc2", "loc2", nullptr));
    ASSERT_NE(nullptr, client);
    EXPECT_TRUE(testenv::PumpUntil(
        [&] {
            return SovaReport(*client).find("COM1Online=1\n") != std::string::npos && Shows(frame, "ZT500") &&
                   Boxes(program, frame).empty();
        },
        30000))
        << Joined(Boxes(program, frame)) << "\n" << SovaReport(*client);
}

} // namespace

TEST(CinemaProgram, ASecondCopyHandsItsFilesToTheFirstAndEndsWithZero)
{
    testenv::TempDir dir;
    std::string from = std::string(TOLMIR_PROGRAM_DIR);
    for (const char* name : {"zt500.exe", "qvdpu.exe"})
        ASSERT_TRUE(::CopyFileA((from + name).c_str(), dir.file(name).c_str(), FALSE)) << name;
    // The test reaches the first copy's server under the same name.
    struct Forget {
        ~Forget() { IniWriteString("communications", "ShMemName", nullptr); }
    } forget;
    std::string prefix = serverproc::UsePrefix("Cinema");
    testenv::WriteFile(dir.file("qv.ini"), "[Tolmir]\r\nMaximizeFrame=False\r\n[communications]\r\nShMemName=" +
                                               prefix + "\r\n[SOVA]\r\nsova1port=COM1\r\n[QVDPU]\r\n"
                                               "TestControl=True\r\nPresetMillis=0\r\n");
    // The cinema configuration with its default settings, as installed.
    std::string system = dir.file("System\\");
    ASSERT_TRUE(::CreateDirectoryA(system.c_str(), nullptr));
    ::CreateDirectoryA(dir.file("User Files").c_str(), nullptr);
    ASSERT_TRUE(viewtest::WriteGainView(system + "ZT500.cfg"));
    testenv::WriteFile(system + "ZT500.00p", "0x00000101 100 \n");
    testenv::WriteFile(system + "ZT500.01s", "0x00000101 100 \n");
    ASSERT_TRUE(SaveScreenSettingsArchive((system + "ZT500.cfg").c_str(), (system + "ZT500.def").c_str()));
    std::string handed = dir.file("handed.cfg");
    ASSERT_TRUE(viewtest::WriteGainView(handed));

    Process first;
    // Without save prompts, so that the close asks nothing.
    ASSERT_TRUE(first.Start(dir.file("zt500.exe"), "/ns", dir.path()));
    HWND frame = programproc::FrameOf(first);
    ASSERT_NE(nullptr, frame);
    char name[64] = "";
    ::GetClassNameA(frame, name, sizeof name);
    EXPECT_STREQ("QVFrameWindow_Vextal_1.3", name);
    // Started up: on-line with its configuration, the connect's box gone.
    ComesUpOnLine(first, frame);
    if (HasFatalFailure()) return;

    {
        Process second;
        ASSERT_TRUE(second.Start(dir.file("zt500.exe"), "/ns " + handed, dir.path()));
        EXPECT_EQ(0, second.Wait(20000));
    }
    // Handed over, but the cinema's operator may not open files (no bit
    // 0x40000000): the first shows its one configuration still.
    EXPECT_EQ((std::vector<std::string>{"ZT500 - no name"}), programproc::Documents(frame));
    EXPECT_TRUE(Boxes(first, frame).empty()) << Joined(Boxes(first, frame));

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, first.Wait(20000)) << Joined(Boxes(first, frame));
}

namespace {

void CopyFolder(const std::string& from, const std::string& to)
{
    ::CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((from + "*").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << from;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ASSERT_TRUE(::CopyFileA((from + fd.cFileName).c_str(), (to + fd.cFileName).c_str(), FALSE)) << fd.cFileName;
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
}

} // namespace

// The cinema configuration the build lays down, with its profile: the cinema
// program started from the folder comes up on-line with it, asking nothing.
// The configuration is the one the build made, not the program folder's copy,
// which its user may have changed.
TEST(CinemaExample, TheProgramFolderAsBuiltStartsOnLine)
{
    testenv::TempDir dir;
    std::string from = std::string(TOLMIR_PROGRAM_DIR), example = std::string(TOLMIR_EXAMPLE_DIR);
    for (std::string* path : {&from, &example})
        for (char& c : *path)
            if (c == '/') c = '\\';
    for (const char* name : {"zt500.exe", "qvdpu.exe", "morlan.fon"})
        ASSERT_TRUE(::CopyFileA((from + name).c_str(), dir.file(name).c_str(), FALSE)) << name;
    CopyFolder(example + "System\\", dir.file("System\\"));
    CopyFolder(from + "Bmps\\", dir.file("Bmps\\"));
    ::CreateDirectoryA(dir.file("User Files").c_str(), nullptr);
    struct Forget {
        ~Forget() { IniWriteString("communications", "ShMemName", nullptr); }
    } forget;
    std::string prefix = serverproc::UsePrefix("CinemaExample");
    // Of the profile only the processor's port the build lays down: the rest
    // is what the user's own runs wrote there.
    char port[32] = "";
    ::GetPrivateProfileStringA("SOVA", "sova1port", "", port, sizeof port, (from + "qv.ini").c_str());
    ASSERT_STRNE("", port) << "the program folder's profile names the processor's port";
    testenv::WriteFile(dir.file("qv.ini"), std::string("[SOVA]\r\nsova1port=") + port +
                                               "\r\n[Tolmir]\r\nMaximizeFrame=False\r\n[communications]\r\nShMemName=" +
                                               prefix + "\r\n[QVDPU]\r\nTestControl=True\r\n");

    Process program;
    ASSERT_TRUE(program.Start(dir.file("zt500.exe"), "/ns", dir.path()));
    HWND frame = programproc::FrameOf(program);
    ASSERT_NE(nullptr, frame);
    ComesUpOnLine(program, frame);
    if (HasFatalFailure()) return;
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, program.Wait(20000)) << Joined(Boxes(program, frame));
}
