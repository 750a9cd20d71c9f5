// The program as a user starts it: real processes from a private program
// folder, their boxes read and answered through their windows; for the
// hand-off, this process stands in for the first copy.
#include "config/cfgmgr.h"
#include "platform/tapp.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "support/mainframe.h"
#include "support/users.h"
#include "document/qvwfile.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "qv/qvfile.h"
#include "qv/qvini.h"
#include "support/hexbytes.h"
#include "support/programproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "testpaths.h"

#ifndef TOLMIR_PROGRAM_DIR
#error the build passes the program folder
#endif

namespace {
using programproc::Process;

struct FoundBox { DWORD pid; HWND box; };
BOOL CALLBACK FindBox(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<FoundBox*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    char cls[16] = "";
    ::GetClassNameA(h, cls, sizeof cls);
    // A message box, by its text's control (the splash box is a dialog too).
    if (pid == f->pid && std::string(cls) == "#32770" && ::IsWindowVisible(h) && ::GetDlgItem(h, 0xFFFF)) {
        f->box = h;
        return FALSE;
    }
    return TRUE;
}

// Waits for the process's message box, returns "caption|text" and presses OK.
std::string AnswerBox(const Process& p)
{
    FoundBox f{p.pi.dwProcessId, nullptr};
    testenv::PumpUntil([&] { ::EnumWindows(FindBox, reinterpret_cast<LPARAM>(&f)); return f.box != nullptr; }, 15000);
    if (!f.box) return "no box";
    char caption[128] = "", text[512] = "";
    ::GetWindowTextA(f.box, caption, sizeof caption);
    ::GetDlgItemTextA(f.box, 0xFFFF, text, sizeof text);
    ::PostMessageA(f.box, WM_COMMAND, IDOK, 0);
    return std::string(caption) + "|" + text;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string from = std::string(TOLMIR_PROGRAM_DIR) + "tolmir.exe";
        for (const char* name : {"tolmir.exe", "other.exe"})
            ASSERT_TRUE(::CopyFileA(from.c_str(), dir.file(name).c_str(), FALSE)) << from;
        // The sound-engine server beside the program, on names of this test's own.
        std::string server = std::string(TOLMIR_PROGRAM_DIR) + "qvdpu.exe";
        ASSERT_TRUE(::CopyFileA(server.c_str(), dir.file("qvdpu.exe").c_str(), FALSE)) << server;
        char ini[160];
        std::snprintf(ini, sizeof ini,
                      "[Tolmir]\r\nMaximizeFrame=False\r\n[communications]\r\nShMemName=StartupTest%lu_\r\n",
                      static_cast<unsigned long>(::GetCurrentProcessId()));
        testenv::WriteFile(dir.file("qv.ini"), ini);
    }
    std::string Exe(const char* name) { return dir.file(name); }
    // The frame of that process (other tests may show frames of their own).
    HWND WaitForFrame(const Process& p) { return programproc::FrameOf(p, 15000); }
    testenv::TempDir dir;
};
} // namespace

TEST_F(Program, UndecidablePersonalityIsRefused)
{
    Process p;
    ASSERT_TRUE(p.Start(Exe("other.exe"), "", dir.path()));
    EXPECT_EQ("Executable Corrupted|The executable has been corrupted and cannot execute. Please reinstall the "
              "software.",
              AnswerBox(p));
    EXPECT_EQ(1, p.Wait(15000));
}

TEST_F(Program, SecondCopyHandsOverFilesOrIsRefused)
{
    // The first copy opens what it is handed: views that exist open without a box.
    for (const char* name : {"a.qvw", "b c.qvw"}) {
        QVView empty;
        SaveViewFile(dir.file(name).c_str(), &empty, nullptr);
    }
    Process first;
    ASSERT_TRUE(first.Start(Exe("tolmir.exe"), "", dir.path()));
    HWND frame = WaitForFrame(first);
    ASSERT_NE(nullptr, frame);
    {
        Process second;
        ASSERT_TRUE(second.Start(Exe("tolmir.exe"), "a.qvw /restore \"b c.qvw\"", dir.path()));
        EXPECT_EQ(0, second.Wait(15000));
    }
    // The hand-off returns once the first has opened them.
    EXPECT_TRUE(programproc::Shows(frame, "a.qvw"));
    EXPECT_TRUE(programproc::Shows(frame, "b c.qvw"));
    {
        Process bare;
        ASSERT_TRUE(bare.Start(Exe("tolmir.exe"), "/restore", dir.path()));
        EXPECT_EQ("Tessalorium|Cannot run more than one copy of this program.", AnswerBox(bare));
        EXPECT_EQ(1, bare.Wait(15000));
    }
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, first.Wait(15000));
    char pos[64] = "";
    ::GetPrivateProfileStringA("Tolmir", "FramePosition", "", pos, sizeof pos, dir.file("qv.ini").c_str());
    EXPECT_STRNE("", pos) << "the frame writes its placement when it closes";
}

namespace {
// What reached the frame by WM_COPYDATA, before the frame's own handling.
struct Record {
    ULONG_PTR id;
    DWORD length;
    std::string bytes;
};
std::vector<Record> g_records;
WNDPROC g_frameProc = nullptr;
LRESULT CALLBACK RecordCopyData(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COPYDATA) {
        const COPYDATASTRUCT* cd = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        g_records.push_back({cd->dwData, cd->cbData, std::string(static_cast<const char*>(cd->lpData), cd->cbData)});
    }
    return ::CallWindowProcA(g_frameProc, h, msg, wp, lp);
}
} // namespace

TEST_F(Program, ASecondCopySendsEachFileWordInOrderToTheFirst)
{
    // This process plays the first copy: it holds the guard and shows the frame.
    HANDLE guard = ::CreateMutexA(nullptr, FALSE, "QV_IM_MUTEX");
    ASSERT_NE(nullptr, guard);
    viewtest::RegisterTestClasses();
    ConfigManagerInit();
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_TRUE(frame && frame->HWindow);
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    std::string a = dir.file("a.qvw"), bc = dir.file("b c.qvw");
    for (const std::string& name : {a, bc}) {
        QVView empty;
        ASSERT_TRUE(SaveViewFile(name.c_str(), &empty, nullptr));
    }
    g_records.clear();
    g_frameProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(frame->HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordCopyData)));
    {
        Process second;
        ASSERT_TRUE(second.Start(Exe("tolmir.exe"), "\"" + a + "\" -restore \"" + bc + "\"", dir.path()));
        // Its messages are taken while it runs.
        EXPECT_TRUE(testenv::PumpUntil([&] { return ::WaitForSingleObject(second.pi.hProcess, 0) == WAIT_OBJECT_0; },
                                       20000));
        EXPECT_EQ(0, second.Wait(0));
    }
    ::SetWindowLongPtrA(frame->HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
    ASSERT_EQ(2u, g_records.size());
    const std::string words[] = {a, bc};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(106u, g_records[i].id) << i;
        EXPECT_EQ(words[i].size() + 1, g_records[i].length) << i;
        EXPECT_EQ(words[i] + '\0', g_records[i].bytes) << i;
    }
    // The first copy opened them, in order.
    EXPECT_EQ((std::vector<RWCString>{a.c_str(), bc.c_str()}), frame->ForwardedFiles());
    EXPECT_NE(nullptr, FindConfiguration(a.c_str()));
    EXPECT_NE(nullptr, FindConfiguration(bc.c_str()));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    testenv::LogOnLevel(-1);
    ConfigManagerExit();
    TApplication::DeleteCondemned();
    testenv::CloseTestFrame(frame);
    ::CloseHandle(guard);
}

TEST_F(Program, AUsersFileWhoseListHoldsItselfIsAnnouncedOnceAndTheProgramRuns)
{
    // The list's one account is a reference to the list itself.
    {
        QVFile users(dir.file("users.sec").c_str());
        ASSERT_TRUE(users.Create());
        std::ostream* os = users.BeginWriteSection(6);
        ASSERT_NE(nullptr, os);
        std::string record = testenv::FromHex("02 00 00 00 3A 33 80 7B 01 00 00 00 40 00 00 00 00 7D");
        os->write(record.data(), static_cast<std::streamsize>(record.size()));
        ASSERT_TRUE(users.EndWriteSection(0));
    }
    std::string damaged = testenv::ReadFile(dir.file("users.sec"));
    Process p;
    ASSERT_TRUE(p.Start(Exe("tolmir.exe"), "", dir.path()));
    std::string box = AnswerBox(p);
    EXPECT_NE(std::string::npos, box.find("users.sec could not be read completely. It was kept as ")) << box;
    HWND frame = WaitForFrame(p);
    ASSERT_NE(nullptr, frame);
    // The frame's start-up ends with the new view and no further box.
    EXPECT_TRUE(testenv::PumpUntil(
        [&] {
            for (const std::string& title : programproc::Documents(frame))
                if (title != "Terminal") return true;
            return false;
        },
        15000));
    EXPECT_TRUE(programproc::Boxes(p, frame).empty());
    EXPECT_EQ(damaged, testenv::ReadFile(dir.file("users.001")));
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Wait(15000));
}

TEST_F(Program, RecentFilesAreReadAtStartAndWrittenAtExit)
{
    std::string kept = dir.file("kept.qvw");
    testenv::WriteFile(kept, "");
    std::string ini = dir.file("qv.ini");
    auto set = [&](const char* key, const char* value) {
        ::WritePrivateProfileStringA("Tolmir", key, value, ini.c_str());
    };
    auto get = [&](const char* key) {
        char value[MAX_PATH] = "";
        ::GetPrivateProfileStringA("Tolmir", key, "", value, sizeof value, ini.c_str());
        return std::string(value);
    };
    // A file that is gone and a repeat drop out; the list closes up.
    set("LastFile1", dir.file("gone.qvw").c_str());
    set("LastFile2", kept.c_str());
    set("LastFile3", kept.c_str());
    Process p;
    ASSERT_TRUE(p.Start(Exe("tolmir.exe"), "", dir.path()));
    HWND frame = WaitForFrame(p);
    ASSERT_NE(nullptr, frame);
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Wait(15000));
    EXPECT_EQ(kept, get("LastFile1"));
    EXPECT_EQ("", get("LastFile2"));
    EXPECT_EQ("", get("LastFile3"));
}
