// The stand-in server as a real process: started through the client factory,
// called over shared memory from this process, closed when the last client
// leaves. Each test has its own shared-memory names.
#include "engine/dpuengine.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "support/serverproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

using serverproc::RegisteredWindow;
using serverproc::StopServer;
using serverproc::WaitForExit;
using serverproc::WaitForServer;
using serverproc::WindowProcess;

int Status(QVdpuVirtual& c, int (QVdpuVirtual::*op)(uint32_t, int*), uint32_t word)
{
    // Calls any operation that takes one word and a status through a member pointer, and returns
    // the status in place of the operation's own result.
    int st = 0;
    (c.*op)(word, &st);
    return st;
}

int TestRequest(QVdpuVirtual& c, uint32_t command, const void* in, uint32_t length)
{
    // The result is the devctl status. Nothing comes back from the test device this way; Report is
    // for that.
    return c.devctl(DpuTestDevice, command, length, in, 0, nullptr, nullptr);
}

std::string Report(QVdpuVirtual& c)
{
    // The buffer is static because of its size and is used again by each call, which is why the
    // text is copied into a string. The length starts on 0, so a request that fails without
    // setting it gives an empty report.
    static char buf[16384];
    uint32_t n = 0;
    c.devctl(DpuTestDevice, DpuTestReport, 0, nullptr, sizeof buf, buf, &n);
    return std::string(buf, n);
}

// Gives each test its own shared-memory prefix and turns the test device on through the profile,
// which the server process reads for itself. Afterwards both servers are stopped and the profile
// is put back.
class Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        prefix = serverproc::UsePrefix("E");
        IniWriteString("QVDPU", "TestControl", "True");
        // A fatal failure in SetUp keeps the test body from running, so no test works against a
        // server that was left over.
        ASSERT_EQ(nullptr, RegisteredWindow(0)) << "no server runs before the test";
    }
    void TearDown() override
    {
        // The servers are stopped while ShMemName still holds this test's prefix; the name is
        // removed only after that.
        StopServer(0);
        StopServer(1);
        for (const char* key : {"TestControl", "TestRunning", "AutoClose"}) IniWriteString("QVDPU", key, nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
    }
    std::unique_ptr<QVdpuVirtual> Start(const char* location, int server)
    {
        // The order is fixed: the server is a separate process, and a client is made only once its
        // window is registered. The check is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        StartDpuServer(location);
        EXPECT_TRUE(WaitForServer(server)) << location;
        return std::unique_ptr<QVdpuVirtual>(CreateDpuClient(location, location, nullptr));
    }
    // Kept for tests that need names of their own under it, or that write it into another qv.ini.
    std::string prefix;
};

} // namespace

TEST_F(Server, EveryOperationOverSharedMemory)
{
    auto client = Start("loc1", 0);
    ASSERT_TRUE(client);
    QVdpuVirtual& c = *client;
    int st = 0;
    uint32_t term = c.tio_logon(&st);
    ASSERT_EQ(0, st);
    EXPECT_NE(0u, term);
    EXPECT_EQ(0, Status(c, &QVdpuVirtual::pcg_destroy, 0xFFFFFFFF));
    uint32_t rate = 44100, off = 1;
    EXPECT_EQ(0, c.devctl(4, 2, 4, &rate, 0, nullptr, nullptr));
    EXPECT_EQ(0, c.devctl(4, 3, 4, &off, 0, nullptr, nullptr));
    // A request the device refuses returns its status through shared memory like any other answer.
    EXPECT_EQ(595, c.devctl(3, 1, 0, nullptr, 0, nullptr, nullptr)) << "no processor connected";
    EXPECT_EQ(0, Status(c, &QVdpuVirtual::cc_decompile, 0));

    QVdpuAlgInput in[1] = {{0x1200, 0, 0x4000}};
    EXPECT_EQ(0, c.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st));
    EXPECT_EQ(0, c.cc_createAlg(0, 0x1300, "MIX {ch}", in, 1, &st));
    EXPECT_EQ(0, c.cc_createAlg(0, 0x1400, "SPARE", nullptr, 0, &st));
    EXPECT_EQ(0, c.cc_destroyAlg(0, 0x1400, &st));
    // A real folder, since the preset saved below is written beside the view.
    testenv::TempDir dir;
    std::string view = dir.file("plan.qvw");
    EXPECT_EQ(0, c.cc_compile(0, view.c_str(), &st));
    // Bounded, so that a compile that never ends fails in the checks after it instead of hanging
    // the run.
    for (int i = 0; i < 50; ++i) {
        QVdpuInfo progress(256);
        c.info_get(1, &progress, &st);
        if (!progress.Working()) break;
    }
    EXPECT_EQ(0, Status(c, &QVdpuVirtual::cc_start, 0));

    uint32_t group = 0;
    EXPECT_NE(0u, c.pcg_create(0, &group, &st));
    // One whole algorithm and a single control of another. Both count as one taken id.
    uint32_t ids[2] = {0x1200, 0x1305}, n = 2;
    EXPECT_EQ(0, c.pcg_addparms(group, ids, &n, &st));
    EXPECT_EQ(2u, n);
    char text[13];
    EXPECT_EQ(300, c.prm_setvalue(0x1201, 300, text, &st, 0, nullptr));
    EXPECT_STREQ("300", text);
    char s[32] = "77";
    EXPECT_EQ(77, c.prm_setstring(0x1305, s, &st, 0, nullptr));
    EXPECT_EQ(300, c.prm_getvalue(0x1201, text, &st));
    char buf[2048];
    uint32_t size = sizeof buf;
    EXPECT_EQ(2u, c.pcg_read(group, 1, buf, &size, &st));
    // 0x1201 with "300" takes 4 + 2 + 4 = 10 bytes and 0x1305 with "77" takes 9.
    EXPECT_EQ(19u, size) << "0x1201 300 and 0x1305 77";
    // Both records were read just now; invalidating makes the same two values due again.
    EXPECT_EQ(2u, c.pcg_invalidate(group, &st));
    n = 0;
    EXPECT_EQ(0, c.pcg_parmsaddall(group, 0, &n, &st));
    // The algorithms left are 0x1200 and 0x1300, since 0x1400 was destroyed before the compile.
    EXPECT_EQ(2u, n);
    uint32_t rm[1] = {0x1305};
    n = 1;
    EXPECT_EQ(0, c.pcg_removeparms(group, rm, &n, &st));
    // The status variable has been shared since the logon, so this one check covers the calls
    // above that were given it.
    ASSERT_EQ(0, st);

    QVdpuStatus flags = c.info_getStatus(&st);
    EXPECT_TRUE(flags.Flag(DpuFlagCompiledRunning));
    QVdpuInfo info(260);
    EXPECT_EQ(0, c.info_get(2, &info, &st));
    int found = 0;
    EXPECT_STREQ(view.c_str(), info.Find(0, &found));
    QVdpuInfo lock(0);
    c.info_get(256, &lock, &st);
    EXPECT_TRUE(lock.Flag(DpuFlagLocked));
    EXPECT_FALSE(lock.Flag(DpuFlagLockedElsewhere));
    c.info_get(512, &lock, &st);
    EXPECT_FALSE(lock.Flag(DpuFlagLocked));

    EXPECT_EQ(36, c.dgs_runTest(1, 0, &st)) << "no test mode while a configuration runs";
    // Cleared by hand after the expected 36, so that the check at the end looks only at the calls
    // from here on.
    st = 0;
    EXPECT_EQ(0, c.pst_save(0, &st));
    EXPECT_TRUE(testenv::Exists(dir.file("plan.00p")));
    EXPECT_EQ(0, c.pst_load(0, &st));
    EXPECT_EQ(6u, c.tio_putoutstr("hello\n", &st));
    EXPECT_EQ(1u, c.tio_putchar(term, 'k', &st));
    EXPECT_EQ(2u, c.tio_write(term, "ey", 2, &st));
    char out[4096];
    uint32_t got = c.tio_read(term, out, sizeof out, &st);
    std::string shown(out, got);
    // Searched for and not compared as a whole, because a terminal open since the start may also
    // have received messages of the server. The typed "k" and "ey" follow the printed line as
    // echo.
    EXPECT_NE(std::string::npos, shown.find("hello\nkey")) << shown;
    EXPECT_EQ(0, Status(c, &QVdpuVirtual::pcg_destroy, group));
    EXPECT_EQ(0, Status(c, &QVdpuVirtual::tio_logoff, term));
    EXPECT_EQ(0, st);
    EXPECT_NE(std::string::npos, Report(c).find("samplerate=44100\n"));
}

TEST_F(Server, StartsFromAProgramFolderWithBlanks)
{
    testenv::TempDir dir;
    std::string folder = dir.path() + "sound engine\\";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    // The program is copied so that the path to it really contains a blank; an unquoted command
    // line would break at that point.
    ASSERT_TRUE(::CopyFileA((testenv::ProgramDir() + "qvdpu.exe").c_str(), (folder + "qvdpu.exe").c_str(), FALSE));
    // The server there reads the qv.ini beside it.
    ::WritePrivateProfileStringA("communications", "ShMemName", prefix.c_str(), (folder + "qv.ini").c_str());
    // Only the start needs this folder, so the setting is removed again right after it.
    IniWriteString("Directories", "exepath", folder.c_str());
    auto client = Start("loc1", 0);
    IniWriteString("Directories", "exepath", nullptr);
    ASSERT_TRUE(client);
    int st = 0;
    client->tio_logon(&st);
    EXPECT_EQ(0, st);
    // Client and server must be gone before the temporary folder is deleted at the end of the
    // test, because Windows does not delete a program file that is running. The stop in TearDown
    // would come too late.
    client.reset();
    StopServer(0);
}

TEST_F(Server, AnAltLocationReachesServerOne)
{
    auto client = Start("-alt1", 1);
    ASSERT_TRUE(client);
    // Server 1 has its own window entry, and starting it does not bring up server 0.
    EXPECT_EQ(nullptr, RegisteredWindow(0));
    int st = 0;
    EXPECT_NE(0u, client->tio_logon(&st));
    EXPECT_EQ(0, st);
    char title[32] = "";
    ::GetWindowTextA(RegisteredWindow(1), title, sizeof title);
    EXPECT_STREQ("QVDPUB", title);
}

TEST_F(Server, ASecondServerEndsWith47)
{
    auto client = Start("loc1", 0);
    HWND first = RegisteredWindow(0);
    // Started directly and not through the factory, because the exit code of the process is what
    // is wanted. The path is quoted in case it contains blanks.
    std::string cmd = "\"" + testenv::ProgramDir() + "qvdpu.exe\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The exit code means something only after the process has ended; before that Windows reports
    // it as still active.
    EXPECT_TRUE(WaitForExit(pi.hProcess));
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(47u, code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    // The first server keeps its registration, and its client is still answered.
    EXPECT_EQ(first, RegisteredWindow(0));
    int st = 0;
    client->tio_logon(&st);
    EXPECT_EQ(0, st);
}

TEST_F(Server, ClosesWhenTheLastClientLeavesWithAutoClose)
{
    auto client = Start("loc2", 0);
    // The process is opened while the window is there, so that its end can still be observed when
    // the window is gone.
    HANDLE process = WindowProcess(RegisteredWindow(0));
    ASSERT_TRUE(process);
    client.reset();

    IniWriteString("QVDPU", "AutoClose", "False");
    EXPECT_EQ(0, CloseDpuServer(nullptr, "loc2"));
    // Half a second without an exit is taken as staying open. The call returns 0 whether or not
    // the server closes, so only the process can show it.
    EXPECT_FALSE(WaitForExit(process, 500));

    // A window of a program that shares the server keeps it open.
    IniWriteString("QVDPU", "AutoClose", nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    // Windows of this class count as programs that share the server. This one is never shown; that
    // it exists is enough.
    wc.lpszClassName = "QVRPCmainWindow_Vextal_1.3";
    ::RegisterClassA(&wc);
    HWND sharing = ::CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    EXPECT_EQ(0, CloseDpuServer(nullptr, "loc2"));
    EXPECT_FALSE(WaitForExit(process, 500));
    // The same window is now passed as the one to leave out, as a program does with its own window
    // when it closes, and nobody else is left.
    EXPECT_EQ(0, CloseDpuServer(sharing, "loc2")) << "the window to ignore does not count";
    ::DestroyWindow(sharing);
    EXPECT_TRUE(WaitForExit(process));
    ::CloseHandle(process);
    EXPECT_EQ(nullptr, RegisteredWindow(0));
    // A fresh look at the shared directory: it must no longer name a window that does not exist.
    QVRpcShMem shmem;
    int st = 0;
    EXPECT_EQ(nullptr, shmem.GetServerWindow(0, &st)) << "the directory entry is cleared";
}

TEST_F(Server, StartAndCloseLeaveSerialLocationsAlone)
{
    auto client = Start("loc1", 0);
    client.reset();
    // The server runs on without a client. Leaving alone does not end it; that takes
    // CloseDpuServer.
    HANDLE process = WindowProcess(RegisteredWindow(0));
    ASSERT_TRUE(process);
    // From an empty program folder a start fails, and says so.
    testenv::ClearMessageBoxes();
    testenv::TempDir empty;
    IniWriteString("Directories", "exepath", empty.path().c_str());
    // With an empty program folder a real attempt would show a message box and raise 16. A result
    // of 0 and no box prove that none was made for com1.
    EXPECT_EQ(0, StartDpuServer("com1"));
    IniWriteString("Directories", "exepath", nullptr);
    EXPECT_TRUE(testenv::MessageBoxes().empty()) << "nothing was started";
    // com1 is of server 0 as loc1 is; only the local location closes it.
    EXPECT_EQ(0, CloseDpuServer(nullptr, "com1"));
    EXPECT_FALSE(WaitForExit(process, 500));
    EXPECT_EQ(0, CloseDpuServer(nullptr, "loc1"));
    EXPECT_TRUE(WaitForExit(process));
    ::CloseHandle(process);
}

TEST_F(Server, AnErrorWhileServingAnswersTheCallAndTheServerGoesOn)
{
    auto client = Start("loc1", 0);
    HWND w = RegisteredWindow(0);
    ASSERT_TRUE(w);
    // The slot of loc5 cannot be mapped: its name belongs to another kind of object.
    HANDLE squatter = ::CreateEventA(nullptr, TRUE, FALSE, (prefix + "loc5").c_str());
    // Events and file mappings share one set of names in Windows, so while this event exists no
    // mapping can be opened under that name.
    ASSERT_TRUE(squatter);
    DWORD_PTR result = 0;
    // Sends the call message directly with the index of the location, as no client could be made
    // for it. The time limit turns a server that hangs into a failure.
    EXPECT_TRUE(::SendMessageTimeoutA(w, RpcMessage, static_cast<WPARAM>(GetLocationIndex("loc5")), 0, SMTO_NORMAL,
                                      10000, &result));
    // The result of the message is the status, so the caller learns of the error although there is
    // no slot to answer in.
    EXPECT_EQ(41u, result) << "memory problem";
    ::CloseHandle(squatter);
    ASSERT_TRUE(::IsWindow(w));
    int st = 0;
    // The client on loc1 has its own slot and is not touched by the trouble with loc5.
    EXPECT_NE(0u, client->tio_logon(&st));
    EXPECT_EQ(0, st) << "the server still serves";
}

TEST_F(Server, ShowsTheTerminalTextInItsWindow)
{
    auto client = Start("loc1", 0);
    int st = 0;
    // The two control characters around the message do not show in the window, and each line feed
    // becomes the carriage return and line feed that an edit control needs.
    client->tio_putoutstr("\x02Message from test\x03\n", &st);
    HWND text = ::FindWindowExA(RegisteredWindow(0), nullptr, "EDIT", nullptr);
    ASSERT_TRUE(text);
    char shown[1024] = "";
    ::SendMessageA(text, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
    EXPECT_NE(nullptr, std::strstr(shown, "Sound engine server ready\r\nMessage from test\r\n")) << shown;
}

TEST_F(Server, InjectedFailuresReachTheClient)
{
    auto client = Start("loc1", 0);
    int st = 0;
    // Fail one call with status 16, given as a reply of the engine. The client stays usable, and
    // the next logon works.
    uint32_t reply16[3] = {16, DpuFailReply, 1};
    EXPECT_EQ(0, TestRequest(*client, DpuTestFail, reply16, 12));
    client->tio_logon(&st);
    EXPECT_EQ(16, st);
    st = 0;
    client->tio_logon(&st);
    EXPECT_EQ(0, st);

    uint32_t transport34[3] = {34, DpuFailTransport, 1};
    // A failure of the transport is different: the client keeps the 34 as its standing status and
    // has to be replaced.
    EXPECT_EQ(0, TestRequest(*client, DpuTestFail, transport34, 12));
    client->tio_logon(&st);
    EXPECT_EQ(34, st);
    EXPECT_EQ(34, dynamic_cast<RIF*>(client.get())->StandingStatus()) << "the client is disabled";
    // The new client is made before reset deletes the old one, so for a moment this process has
    // two on loc1. That is accepted here, while another process would be refused with 19.
    client.reset(CreateDpuClient("loc1", "loc1", nullptr));
    st = 0;
    client->tio_logon(&st);
    EXPECT_EQ(0, st) << "a new client works again";

    uint32_t on = 1;
    TestRequest(*client, DpuTestHardware, &on, 4);
    EXPECT_TRUE(client->info_getStatus(&st).Flag(DpuFlagHardwareFailure));
    // Seventeen bytes: sixteen characters and the terminator.
    TestRequest(*client, DpuTestRunning, "D:\\show\\main.qvw", 17);
    QVdpuInfo info(260);
    client->info_get(2, &info, &st);
    int found = 0;
    EXPECT_STREQ("D:\\show\\main.qvw", info.Find(0, &found));
}

TEST_F(Server, PreloadedConfigurationFromTheProfile)
{
    // Written before the server is started, because the settings are taken when the engine loads
    // them and not when a client asks.
    IniWriteString("QVDPU", "TestRunning", "C:\\views\\running.qvw");
    auto client = Start("loc1", 0);
    int st = 0;
    QVdpuInfo info(260);
    client->info_get(2, &info, &st);
    int found = 0;
    EXPECT_STREQ("C:\\views\\running.qvw", info.Find(0, &found));
    EXPECT_TRUE(info.Flag(DpuFlagCompiledRunning));
}

TEST_F(Server, AServerThatDiedLeavesCallsRefusedAndANewOneTakesOver)
{
    auto client = Start("loc1", 0);
    // The process is then killed and not closed, so it has no chance to clear its directory entry
    // or release its mutex. Waiting for its end comes before the call that must fail.
    HANDLE process = WindowProcess(RegisteredWindow(0));
    ASSERT_TRUE(process);
    ::TerminateProcess(process, 9);
    ::WaitForSingleObject(process, 10000);
    ::CloseHandle(process);
    int st = 0;
    client->tio_logon(&st);
    EXPECT_EQ(16, st);
    // The stale entry and the abandoned mutex do not stop the next server.
    client = Start("loc1", 0);
    // The old client was replaced by the assignment above; the new one begins without the 16 of
    // its predecessor.
    st = 0;
    client->tio_logon(&st);
    EXPECT_EQ(0, st);
}

// Started in the middle of a command, the server shows its window and leaves
// the activation with the window the user works in: the keys still reach the
// program's box.
TEST_F(Server, ShowsItsWindowWithoutTakingTheActivation)
{
    HWND own = ::CreateWindowExA(0, "STATIC", "the program's box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300, 300,
                                 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(own);
    ::SetForegroundWindow(own);
    // The test proves something only if this window really is in front before the server starts,
    // so it waits for that.
    ASSERT_TRUE(testenv::PumpUntil([&] { return ::GetForegroundWindow() == own; }, 10000));
    StartDpuServer("loc1");
    ASSERT_TRUE(WaitForServer(0));
    HWND server = RegisteredWindow(0);
    ASSERT_TRUE(testenv::PumpUntil([&] { return ::IsWindowVisible(server) != FALSE; }, 20000));
    // Its thread is back in its message loop, past showing the window.
    DWORD_PTR result = 0;
    // WM_NULL does nothing, and the answer comes only when the server's thread handles messages
    // again. Checking earlier could miss an activation that was still to come.
    ASSERT_TRUE(::SendMessageTimeoutA(server, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result));
    EXPECT_EQ(own, ::GetForegroundWindow());
    ::DestroyWindow(own);
}

TEST_F(Server, ALocationInUseByAnotherProcessIsRefusedWith19)
{
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string ready = prefix + "ready", release = prefix + "release";
    // Both events exist before the other process starts, since it only opens them by name. They
    // are manual-reset, so a signal given before the wait is not lost.
    HANDLE readyEvent = ::CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    HANDLE releaseEvent = ::CreateEventA(nullptr, TRUE, FALSE, release.c_str());
    ::SetEnvironmentVariableA("TOLMIR_HOLD_PREFIX", prefix.c_str());
    // The other process is this same test program, told to run only the disabled helper test. It
    // finds the prefix through the environment, which it inherits when it is created.
    std::string cmd = std::string("\"") + self +
                      "\" --gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter=ServerHelper.DISABLED_HoldLoc1";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ::SetEnvironmentVariableA("TOLMIR_HOLD_PREFIX", nullptr);
    // Signalled only after the helper has its client, so the slot is certainly taken when this
    // process tries.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(readyEvent, 30000));
    try {
        std::unique_ptr<QVdpuVirtual> c(CreateDpuClient("loc1", "loc1", nullptr));
        ADD_FAILURE() << "the slot is held by the other process";
    } catch (const QVerror& e) {
        EXPECT_EQ(19, e.code);
    }
    // The refusal is for one location, not for the whole server: loc2 can be had at the same time.
    std::unique_ptr<QVdpuVirtual> other(CreateDpuClient("loc2", "loc2", nullptr));
    EXPECT_TRUE(other) << "other locations are free";
    ::SetEvent(releaseEvent);
    // The slot is free only once the helper has given up its client, so its end is awaited before
    // loc1 is tried again.
    EXPECT_TRUE(WaitForExit(pi.hProcess));
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    std::unique_ptr<QVdpuVirtual> again(CreateDpuClient("loc1", "loc1", nullptr));
    EXPECT_TRUE(again);
    ::CloseHandle(readyEvent);
    ::CloseHandle(releaseEvent);
}

// Run only as the other process of the test above.
TEST(ServerHelper, DISABLED_HoldLoc1)
{
    char prefix[64] = "";
    ASSERT_TRUE(::GetEnvironmentVariableA("TOLMIR_HOLD_PREFIX", prefix, sizeof prefix));
    IniWriteString("communications", "ShMemName", prefix);
    // Made before the ready signal and held until the function ends, which is what keeps loc1
    // taken.
    std::unique_ptr<QVdpuVirtual> c(CreateDpuClient("loc1", "loc1", nullptr));
    HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(prefix) + "ready").c_str());
    HANDLE release = ::OpenEventA(SYNCHRONIZE, FALSE, (std::string(prefix) + "release").c_str());
    // Run by itself, without the events of the other test, the helper stops here instead of
    // waiting.
    ASSERT_TRUE(ready && release);
    ::SetEvent(ready);
    ::WaitForSingleObject(release, 30000);
}

TEST(Factory, LocationKindsDecideTheClient)
{
    // This location gives no client and no error, so callers have to be ready for null.
    EXPECT_EQ(nullptr, CreateDpuClient("????", "????", nullptr));
    // Each pair fails with 40: a net location, and two pairs whose words do not agree.
    for (auto words : {std::make_pair("net5", "net5"), std::make_pair("loc1", "x-loc1"), std::make_pair("????", "bad")}) {
        try {
            // Deleted at once in case a client is made after all; that would then be reported as a
            // failure without leaking.
            delete CreateDpuClient(words.first, words.second, nullptr);
            ADD_FAILURE() << words.first << " " << words.second;
        } catch (const QVerror& e) {
            EXPECT_EQ(40, e.code);
        }
    }
}


TEST(Factory, AServerThatCannotStartIsReportedAndRaises16)
{
    testenv::ClearMessageBoxes();
    testenv::TempDir empty;
    IniWriteString("Directories", "exepath", empty.path().c_str());
    try {
        StartDpuServer("loc1");
        ADD_FAILURE();
    } catch (const QVerror& e) {
        EXPECT_EQ(16, e.code);
    }
    // Put back before the checks, since the ASSERT below leaves the test when it fails.
    IniWriteString("Directories", "exepath", nullptr);
    // Exactly one box, and fatal if not, because the next line takes the first entry.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    const std::string& text = testenv::MessageBoxes()[0].text;
    EXPECT_EQ(0u, text.find("An error occured while attempting to execute ")) << text;
    EXPECT_NE(std::string::npos, text.find(empty.path() + "qvdpu.exe")) << text;
    // 2 is the Windows error for a file that was not found.
    EXPECT_NE(std::string::npos, text.find(". Load failure = 2.")) << text;
}
