/*
 * Opens real frame windows and drives them with window messages and direct calls, then checks what
 * reaches the status bar, the profile and the list of forwarded files. Tests on the Frame fixture
 * share one opened frame, logged on at designer level. The help, hold and status bar tests build
 * their own windows, because they vary the program name or close the frame themselves. Much of the
 * state is global (profile keys, logon level, poll timer, help hook), so tests undo what they set,
 * and start-up and resizing are awaited by pumping messages.
 */
#include "config/cfgmgr.h"
#include "config/cfgtest.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "shell/frame.h"
#include "shell/framesf.h"
#include "shell/framev.h"
#include "shell/statbar.h"
#include "shell/tolmir.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "support/countedundo.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include "shell/user.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <typeinfo>

namespace {
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        // A fatal failure here makes googletest skip the test body but still run TearDown.
        ASSERT_TRUE(frame->HWindow);
        // Closing needs privilege bit 2, forwarded files bit 0x40000000.
        testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    }
    void TearDown() override
    {
        // Views are closed and condemned windows deleted while the frame still exists; the link
        // and the poll timer go last, once no window is left to use them.
        testenv::LogOnLevel(-1);
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::ClearMessageBoxes();
        testenv::CloseTestFrame(frame);
        DpuShutdown();
        StopPollTimer();
    }
    // Goes through the static Instance pointer, so it is usable only while a frame with its status
    // bar is open.
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    QVFrameWindow* frame = nullptr;
};
} // namespace

TEST_F(Frame, RegistersTheSharedClassAndTheMainFramePointer)
{
    char cls[64] = "";
    ::GetClassNameA(frame->HWindow, cls, sizeof cls);
    EXPECT_STREQ("QVFrameWindow_Vextal_1.3", cls);
    EXPECT_EQ(frame, MainFrameWindow);
    EXPECT_EQ(frame->HWindow, GetMainWindowHandle());
    // The search covers top-level windows of the whole desktop, so this holds only while no other
    // window of the class is open.
    EXPECT_EQ(frame->HWindow, ::FindWindowA("QVFrameWindow_Vextal_1.3", nullptr));
    ASSERT_NE(nullptr, frame->StatusBar());
    EXPECT_EQ("Initializing...", Field(1));
}

TEST_F(Frame, StartUpChainEndsReadyWithThePollClock)
{
    EXPECT_TRUE(frame->IsStartingUp());
    frame->StartUp();
    // StartUp returns before the chain has finished; the remaining steps arrive as messages and
    // need pumping.
    ASSERT_TRUE(testenv::PumpUntil([&] { return !frame->IsStartingUp(); }));
    EXPECT_EQ("Ready", Field(1));
    EXPECT_TRUE(PollTimerRunning());
}

TEST_F(Frame, ForwardedFilesArriveInOrderAndOtherDataIsRefused)
{
    HWND h = frame->HWindow;
    auto send = [&](ULONG_PTR id, const char* text, DWORD n) {
        // The structure may live on the stack because SendMessage returns only after the frame has
        // handled it. The id travels in dwData and the byte count in cbData.
        COPYDATASTRUCT cd{id, n, const_cast<char*>(text)};
        return ::SendMessageA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    };
    EXPECT_EQ(TRUE, send(106, "a.qvw", 6));
    // The count includes the terminator: 19 characters and one null make 20.
    EXPECT_EQ(TRUE, send(106, "C:\\My Views\\b c.qvw", 20));
    // Other data is ignored, and answered TRUE all the same.
    EXPECT_EQ(TRUE, send(107, "x.qvw", 6));
    // No terminator within what was sent: only the sent bytes are taken.
    EXPECT_EQ(TRUE, send(106, "abcdef", 3));
    // Four sends leave three entries, since the one with id 107 adds nothing; the last is cut to
    // "abc" by its count of 3.
    ASSERT_EQ(3u, frame->ForwardedFiles().size());
    EXPECT_EQ(RWCString("a.qvw"), frame->ForwardedFiles()[0]);
    EXPECT_EQ(RWCString("C:\\My Views\\b c.qvw"), frame->ForwardedFiles()[1]);
    EXPECT_EQ(RWCString("abc"), frame->ForwardedFiles()[2]);
}

TEST_F(Frame, AForwardedFileRestoresOnlyAMinimizedFrame)
{
    HWND h = frame->HWindow;
    COPYDATASTRUCT cd{106, 6, const_cast<char*>("a.qvw")};
    auto send = [&] { ::SendMessageA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd)); };
    ::ShowWindow(h, SW_MAXIMIZE);
    // The state must be reached before sending, or the check after it would prove nothing.
    ASSERT_TRUE(testenv::PumpUntil([&] { return ::IsZoomed(h) != FALSE; }));
    send();
    // An unconditional restore would have taken the maximized frame back to its normal size.
    EXPECT_TRUE(::IsZoomed(h));
    ::ShowWindow(h, SW_MINIMIZE);
    ASSERT_TRUE(testenv::PumpUntil([&] { return ::IsIconic(h) != FALSE; }));
    send();
    // No pumping is needed: the restore happens while the message is being handled.
    EXPECT_FALSE(::IsIconic(h));
    ::ShowWindow(h, SW_RESTORE);
}

TEST_F(Frame, ClosingSavesThePlacement)
{
    // Removes any earlier placement, so the size read back can only come from this close.
    IniWriteString("Tolmir", "FramePosition", nullptr);
    frame->MoveWindow(10, 20, 640, 480);
    // The placement is written by the close decision itself; the window is not destroyed here.
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(frame->IsClosing());
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(ReadSettingWindowRect("FramePosition", x, y, w, h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
}

namespace {
// A missing key reads as the empty string, which is how the tests recognise an unused slot.
std::string AutoLoadEntry(int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "AutoLoad%i", i);
    return ReadSettingString(key, "").str();
}

// Fills three slots although the test opens one view, so leftovers in slots 2 and 3 would show if
// closing merely overwrote the first.
void StaleAutoLoadList()
{
    for (int i = 1; i <= 3; ++i) {
        char key[16], value[32];
        std::snprintf(key, sizeof key, "AutoLoad%i", i);
        std::snprintf(value, sizeof value, "C:\\old\\stale%i.qvw", i);
        WriteSettingString(key, value);
    }
}
} // namespace

TEST_F(Frame, ClosingListsOnlyTheViewsOpenNow)
{
    testenv::TempDir dir;
    std::string path = dir.file("open.qvw");
    cfgtest::WriteView(path);
    QVConfig* config = OpenConfiguration(path.c_str());
    ASSERT_NE(nullptr, config);
    int deaths = 0;
    // The undo entry makes the view count as modified; without it closing would have nothing to
    // ask about.
    config->AddUndo(new testenv::CountedUndo(&deaths));

    // The save prompt cancelled: the close is refused and the old list is gone.
    StaleAutoLoadList();
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    // A refused close must leave the frame fully at work: not marked as closing, with the poll
    // clock running.
    EXPECT_FALSE(frame->CanClose());
    EXPECT_FALSE(frame->IsClosing());
    EXPECT_TRUE(PollTimerRunning());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ("", AutoLoadEntry(i)) << i;

    // The changes discarded: the open view alone is listed.
    StaleAutoLoadList();
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(frame->CanClose());
    EXPECT_EQ(path, AutoLoadEntry(1));
    EXPECT_EQ("", AutoLoadEntry(2));
    EXPECT_EQ("", AutoLoadEntry(3));
    // One prompt for each of the two attempts.
    EXPECT_EQ(2u, testenv::MessageBoxes().size());
    // Otherwise the path in the temporary folder would stay in the profile for later tests.
    ClearAutoLoadList();
}

TEST_F(Frame, NewViewsOpenAsTheActiveViewIsOrAsTheSettingSays)
{
    HWND client = frame->GetClientWindow()->HWindow;
    // Null for a missing configuration, so one assertion covers both a failed creation and a
    // missing window.
    auto window = [](QVConfig* c) { return c ? ConfigWindowHandle(c->GetWindow()) : nullptr; };
    auto zoomed = [&](QVConfig* c) { return ::IsZoomed(window(c)) != FALSE; };

    // No view open: the setting decides.
    WriteSettingBool("MaximizeView", false);
    QVConfig* alone = NewConfiguration();
    ASSERT_NE(nullptr, window(alone));
    EXPECT_FALSE(zoomed(alone));
    // Must go before the next one is made, or it would be the active view and the setting would
    // not be consulted.
    CloseConfiguration(alone);
    WriteSettingBool("MaximizeView", true);
    QVConfig* first = NewConfiguration();
    ASSERT_NE(nullptr, window(first));
    EXPECT_TRUE(zoomed(first));

    // Otherwise the active view does, whatever the setting says.
    ::SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window(first)), 0);
    ASSERT_FALSE(zoomed(first));
    EXPECT_FALSE(frame->IsMaximizeView());
    // The setting is still true here, so a view that opens unzoomed can only have followed the
    // active one.
    QVConfig* second = NewConfiguration();
    ASSERT_NE(nullptr, window(second));
    EXPECT_FALSE(zoomed(second));
    // Now the setting is turned against the active view the other way round: false, while the
    // second view is maximized.
    WriteSettingBool("MaximizeView", false);
    ::SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window(second)), 0);
    EXPECT_TRUE(frame->IsMaximizeView());
    QVConfig* third = NewConfiguration();
    EXPECT_TRUE(zoomed(third));

    // Closing keeps the active view's state for the next start.
    EXPECT_TRUE(frame->CanClose());
    // The stored value was false until the close, so true must have been written by it.
    EXPECT_TRUE(ReadSettingBool("MaximizeView", false));
    WriteSettingString("MaximizeView", nullptr);
}

namespace {
// Holds copies of the strings, so a call can still be examined after the frame that made it is
// gone.
struct HelpCall {
    HWND window;
    std::string file;
    UINT command;
    std::string keyword;
};
std::vector<HelpCall> g_help;
// What the recorder returns to the caller; a test that sets it to FALSE must set it back, since it
// outlives the test.
BOOL g_helpAnswer = TRUE;
// The data argument is a string pointer only for HELP_PARTIALKEY; for other commands it is not to
// be read as text.
BOOL RecordHelp(HWND window, const char* file, UINT command, ULONG_PTR data)
{
    const char* keyword = command == HELP_PARTIALKEY ? reinterpret_cast<const char*>(data) : nullptr;
    g_help.push_back({window, file ? file : "", command, keyword ? keyword : ""});
    return g_helpAnswer;
}
} // namespace

// The program name alone selects both the frame class and the help file, so each case opens a
// fresh frame under another name.
TEST(FrameHelp, EachPersonalityOpensItsOwnHelpFile)
{
    struct Case {
        const char* program;
        const char* helpFile;
        // A reference, because type_info objects cannot be copied.
        const std::type_info& frameClass;
    };
    const Case cases[] = {
        {"C:\\Tolmir\\tolmir.exe", "tolmir.hlp", typeid(QVFrameWindow)},
        {"C:\\Tolmir\\zt500.exe", "zt500.hlp", typeid(QVFrameWindowSF)},
        {"C:\\Tolmir\\vextal.exe", "vextal.hlp", typeid(QVFrameWindowV)},
    };
    seam::SetWinHelp(&RecordHelp);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR + 1);
    for (const Case& k : cases) {
        g_help.clear();
        QVFrameWindow* frame = testenv::OpenTestFrame(k.program);
        ASSERT_TRUE(frame->HWindow) << k.program;
        // Compares the dynamic type, so a derived frame is told apart from its base.
        EXPECT_TRUE(typeid(*frame) == k.frameClass) << k.program;
        ShowHelpTopic("Palette");
        EXPECT_TRUE(frame->CanClose());
        // Taken before the frame is closed, as it is compared only afterwards.
        HWND h = frame->HWindow;
        testenv::CloseTestFrame(frame);
        StopPollTimer();
        // The topic from the program folder's file, and the help engine told
        // to quit when the frame closes.
        ASSERT_EQ(2u, g_help.size()) << k.program;
        EXPECT_EQ(h, g_help[0].window);
        EXPECT_EQ(testenv::ProgramDir() + k.helpFile, g_help[0].file);
        EXPECT_EQ(UINT(HELP_PARTIALKEY), g_help[0].command);
        EXPECT_EQ("Palette", g_help[0].keyword);
        EXPECT_EQ(UINT(HELP_QUIT), g_help[1].command);
    }
    testenv::LogOnLevel(-1);
    seam::SetWinHelp(nullptr);
}

// With the help call answered FALSE the frame must not count help as in use, so closing sends no
// HELP_QUIT.
TEST(FrameHelp, AFailedHelpCallLeavesNothingToQuit)
{
    seam::SetWinHelp(&RecordHelp);
    g_help.clear();
    g_helpAnswer = FALSE;
    QVFrameWindow* frame = testenv::OpenTestFrame();
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    ShowHelpTopic("Palette");
    EXPECT_TRUE(frame->CanClose());
    testenv::LogOnLevel(-1);
    testenv::CloseTestFrame(frame);
    StopPollTimer();
    // Restored before the assertions, because a failed ASSERT leaves the test at once and would
    // pass the FALSE on to later tests.
    g_helpAnswer = TRUE;
    seam::SetWinHelp(nullptr);
    ASSERT_EQ(1u, g_help.size());
    EXPECT_EQ(UINT(HELP_PARTIALKEY), g_help[0].command);
}

// Two disables need two enables: after the first enable one disable is still outstanding, so the
// window stays disabled.
TEST_F(Frame, EnableFrameNests)
{
    frame->EnableFrame(false);
    frame->EnableFrame(false);
    frame->EnableFrame(true);
    EXPECT_FALSE(frame->IsWindowEnabled());
    frame->EnableFrame(true);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST(StatusBar, FieldsGrowUntilRecalcAndFollowThePersonality)
{
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
    TWindow parent(nullptr, "status parent");
    parent.Attr.Style = WS_OVERLAPPEDWINDOW;
    parent.Attr.W = 800;
    parent.Attr.H = 200;
    auto* bar = new QVStatusBar(&parent);
    // Creating the parent also creates the bar's window, so the bar has to be constructed first.
    ASSERT_TRUE(parent.Create());
    ASSERT_TRUE(bar->HWindow);
    bar->MoveWindow(0, 0, 800, bar->BarHeight());
    SetStatus(1, "Compiling...", SB_IMAGE_NONE, 5, 0);
    int wide = bar->GetField(1).width;
    SetStatus(1, "Done", SB_IMAGE_NONE, 5, 0);
    // "Done" is shorter than "Compiling..." yet the field keeps its width; only the recalculation
    // below lets it shrink.
    EXPECT_EQ(wide, bar->GetField(1).width);
    char title[32] = "";
    ::GetWindowTextA(bar->HWindow, title, sizeof title);
    EXPECT_STREQ("Done", title) << "the message field reads from outside as the bar's text";
    RecalcStatusBar();
    EXPECT_LT(bar->GetField(1).width, wide);
    SetStatus(2, nullptr, 3, 7, 0);
    EXPECT_EQ(26, bar->GetField(2).width);
    EXPECT_EQ(800, bar->GetField(17).rect.right);
    SetStatus(1, "Ready", SB_IMAGE_NONE, 2, 0); // the cinema processor's field only
    // The field held "Done" before this call, so a message not meant for this personality clears
    // the field instead of leaving the old text.
    EXPECT_TRUE(bar->GetField(1).text.isNull());
    EXPECT_EQ(0, bar->GetField(1).width);
    SetStatusFieldOwner(0, bar);
    EXPECT_EQ(bar, GetStatusFieldOwner(0));
    // Field 17 is accepted above while 18 is already out of range.
    EXPECT_THROW(SetStatusFieldOwner(18, bar), testenv::AssertionFailure);
    seam::SetProgramFile("");
    ResetProgramGlobals();
}

// Declared by hand with C linkage: the linker matches the name alone, so these parameter lists
// must be kept equal to the definitions.
extern "C" int srvlog_connect(unsigned char*, HWND, long*);
extern "C" int srvlog_getserver(unsigned char*, long*);

TEST(Startup, ServerLogHooksAnswerWithoutLooking)
{
    // Null arguments show that the answers are fixed and that nothing is read or written through
    // the pointers.
    EXPECT_EQ(1, srvlog_connect(nullptr, nullptr, nullptr));
    EXPECT_EQ(0, srvlog_getserver(nullptr, nullptr));
}

// A frame closed while the program is inactive takes its slow-down with it.
TEST(FrameHold, TheInactiveHoldGoesWithTheFrame)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_TRUE(frame->HWindow);
    // Started by hand, since this test does not run the frame's start-up chain.
    StartPollTimer();
    DWORD fast = PollTimerPeriod();
    ::SendMessageA(frame->HWindow, WM_ACTIVATEAPP, TRUE, 0);
    ::SendMessageA(frame->HWindow, WM_ACTIVATEAPP, FALSE, 0);
    // A longer period means slower polling while another program is active.
    EXPECT_GT(PollTimerPeriod(), fast);
    testenv::CloseTestFrame(frame);
    // No activating message was sent in between, so closing the frame alone must have lifted the
    // hold.
    EXPECT_EQ(fast, PollTimerPeriod());
    StopPollTimer();
}
