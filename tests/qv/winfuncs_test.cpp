/*
 * Checks the command-line search, the message pumping and the program launcher against the running
 * Windows system. The pump tests post or send messages to a hidden window whose procedure counts
 * them, so a test sees exactly what was dispatched. The launch tests point an ini entry at a
 * temporary folder and then look at the recorded message boxes or at a file the started program
 * leaves behind.
 */
#include "qv/winfuncs.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <atomic>
#include <windows.h>

namespace {

struct TokenCase { const char* word; const char* line; bool asWord; bool asSwitch; };

// A token matches as a whole and without regard to case, so nsx does not match ns. A dash or slash
// makes a switch only when it touches the word: in "- / ns" the marks stand alone and ns is a
// plain word.
const TokenCase kTokenCases[] = {
    {"restore", "prog /RESTORE", false, true},
    {"restore", "-restore loc1", false, true},
    {"restore", "restore", true, false},
    {"ns", "a -NS b", false, true},
    {"ns", "/ns", false, true},
    {"ns", "nsx /nsx -", false, false},
    {"ns", "- / ns", true, false},
    {"loc1", "   LOC1   ", true, false},
    {"restore", "", false, false},
};

TEST(CommandLineTest, WordsAndSwitches)
{
    for (const TokenCase& c : kTokenCases) {
        EXPECT_EQ(c.asWord, FindCommandLineWord(c.word, c.line)) << c.word << " in [" << c.line << "]";
        EXPECT_EQ(c.asSwitch, FindCommandLineSwitch(c.word, c.line)) << c.word << " in [" << c.line << "]";
    }
    EXPECT_FALSE(FindCommandLineWord("x", nullptr));
}

TEST(CommandLineTest, TokenOver99CharactersEndsTheSearch)
{
    // A token of 99 characters is still compared. One of 100 stops the search, so y behind it is
    // not found, while x in front of it is.
    std::string long99(99, 'a'), long100(100, 'a');
    EXPECT_TRUE(FindCommandLineWord(long99.c_str(), ("x " + long99 + " y").c_str()));
    EXPECT_FALSE(FindCommandLineWord("y", ("x " + long100 + " y").c_str()));
    EXPECT_TRUE(FindCommandLineWord("x", ("x " + long100 + " y").c_str()));
}

// A window that counts what reaches it.
struct SendArg { HWND wnd; std::atomic<bool>* done; };
// SendMessage returns only after the window's own thread has handled the message, so done becomes
// true after the procedure has stored its result.
DWORD WINAPI Sender(void* p)
{
    SendArg* a = static_cast<SendArg*>(p);
    ::SendMessageA(a->wnd, WM_USER + 2, 0, 0);
    *a->done = true;
    return 0;
}

class PumpTest : public ::testing::Test {
protected:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_USER + 1) { ++self->seen; return 0; }
        if (m == WM_USER + 2) {
            // Sent from another thread: pumping here is a program error.
            try { PeekAndDispatch(); } catch (const testenv::AssertionFailure& e) { self->assertText = e.what(); }
            return 0;
        }
        return ::DefWindowProcA(h, m, w, l);
    }
    void SetUp() override
    {
        // Set before the window is created, because the static procedure reaches the current test
        // only through this pointer.
        self = this;
        // The class stays registered between tests. Later registrations fail, and the first one
        // goes on serving.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "WinfuncsPumpTest";
        ::RegisterClassA(&wc);
        // A message-only window is never shown and gets no broadcasts, so only the tests' own
        // messages reach the counter.
        wnd = ::CreateWindowA("WinfuncsPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, wnd);
        MSG msg;
        // Discards leftovers without dispatching them, since the tests rely on an empty queue.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    }
    void TearDown() override { ::DestroyWindow(wnd); }
    static PumpTest* self;
    HWND wnd = nullptr;
    int seen = 0;
    std::string assertText;
};
PumpTest* PumpTest::self = nullptr;

TEST_F(PumpTest, PeekDispatchesOneMessageAndReportsEmptyQueue)
{
    EXPECT_FALSE(PeekAndDispatch());
    ::PostMessageA(wnd, WM_USER + 1, 0, 0);
    ::PostMessageA(wnd, WM_USER + 1, 0, 0);
    EXPECT_TRUE(PeekAndDispatch());
    EXPECT_EQ(1, seen);
    EXPECT_TRUE(ProcessOneMessage());
    EXPECT_EQ(2, seen);
    EXPECT_FALSE(ProcessOneMessage());
}

TEST_F(PumpTest, QuitThrowsAndLeavesTheQueue)
{
    ::PostQuitMessage(3);
    EXPECT_THROW(PeekAndDispatch(), exc_WinQuit);
    MSG msg;
    // The quit message must be gone; if it stayed, the next pump call in this thread would throw
    // again.
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    ::PostQuitMessage(3);
    EXPECT_THROW(WaitAndDispatch(), exc_WinQuit);
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(PumpTest, WaitDispatchesThePostedMessage)
{
    ::PostMessageA(wnd, WM_USER + 1, 0, 0);
    // The message is posted beforehand, since this call blocks until there is one.
    WaitAndDispatch();
    EXPECT_EQ(1, seen);
}

TEST_F(PumpTest, PumpingInsideAnInterThreadSendIsRefused)
{
    std::atomic<bool> done{false};
    SendArg arg{wnd, &done};
    HANDLE t = ::CreateThread(nullptr, 0, &Sender, &arg, 0, nullptr);
    // The sent message is delivered only while this thread looks for messages. Waiting on the
    // thread handle straight away would leave both threads waiting for each other.
    ASSERT_TRUE(testenv::PumpUntil([&] { return done.load(); }));
    ::WaitForSingleObject(t, 5000);
    ::CloseHandle(t);
    EXPECT_NE(std::string::npos, assertText.find("!InSendMessage()")) << assertText;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { testenv::ClearMessageBoxes(); }
    // The entry is stored outside the test and names a folder that disappears with dir, so it is
    // cleared after every test.
    void TearDown() override { IniWriteString("Directories", "exepath", nullptr); }
    testenv::TempDir dir;
};

TEST_F(LaunchTest, MissingProgramReportsTheLoadFailure)
{
    IniWriteString("Directories", "exepath", dir.path().c_str());
    EXPECT_FALSE(LaunchProgram("nothere.exe -DPUB"));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    const testenv::MessageBoxCall& box = testenv::MessageBoxes()[0];
    // Only the program path is quoted, not its arguments. Code 2 is the Windows error for a file
    // that was not found.
    EXPECT_EQ("An error occured while attempting to execute \"" + dir.path() + "nothere.exe\" -DPUB. Load failure = 2.",
              box.text);
    EXPECT_EQ(UINT(MB_ICONINFORMATION), box.flags & MB_ICONMASK);
}

TEST_F(LaunchTest, FolderWithBlanksStartsTheProgramItNames)
{
    // Unquoted, "<dir>My Tools\probe.exe" would start the decoy "<dir>My.exe".
    std::string tools = dir.path() + "My Tools\\";
    ASSERT_TRUE(::CreateDirectoryA(tools.c_str(), nullptr));
    char self[MAX_PATH], sys[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    ::GetSystemDirectoryA(sys, sizeof sys);
    // The test program itself serves as the probe. With a filter that matches no test it only
    // writes its XML report and ends, so the report proves that the right program ran.
    ASSERT_TRUE(::CopyFileA(self, (tools + "probe.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA((std::string(sys) + "\\hostname.exe").c_str(), dir.file("My.exe").c_str(), FALSE));
    IniWriteString("Directories", "exepath", tools.c_str());

    std::string marker = dir.file("marker.xml");
    std::string cmd = "probe.exe --gtest_filter=NoSuchTest.None --gtest_output=xml:" + marker;
    EXPECT_TRUE(LaunchProgram(cmd.c_str()));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // The launcher does not wait for the program, so the marker is polled for up to 30 seconds.
    EXPECT_TRUE(testenv::PumpUntil([&] { return testenv::Exists(marker); }, 30000));
    // Let the probe finish before the folder goes.
    testenv::PumpUntil([&] { return ::DeleteFileA((tools + "probe.exe").c_str()) != 0; }, 10000);
}

} // namespace
