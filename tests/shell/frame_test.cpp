#include "shell/frame.h"
#include "shell/statbar.h"
#include "shell/tolmir.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

namespace {
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        ASSERT_TRUE(frame->HWindow);
    }
    void TearDown() override
    {
        testenv::CloseTestFrame(frame);
        DpuShutdown();
        StopPollTimer();
    }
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
    EXPECT_EQ(frame->HWindow, ::FindWindowA("QVFrameWindow_Vextal_1.3", nullptr));
    ASSERT_NE(nullptr, frame->StatusBar());
    EXPECT_EQ("Initializing...", Field(1));
}

TEST_F(Frame, StartUpChainEndsReadyWithThePollClock)
{
    EXPECT_TRUE(frame->IsStartingUp());
    frame->StartUp();
    ASSERT_TRUE(testenv::PumpUntil([&] { return !frame->IsStartingUp(); }));
    EXPECT_EQ("Ready", Field(1));
    EXPECT_TRUE(PollTimerRunning());
}

TEST_F(Frame, ForwardedFilesArriveInOrderAndOtherDataIsRefused)
{
    HWND h = frame->HWindow;
    auto send = [&](ULONG_PTR id, const char* text, DWORD n) {
        COPYDATASTRUCT cd{id, n, const_cast<char*>(text)};
        return ::SendMessageA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    };
    EXPECT_EQ(TRUE, send(106, "a.qvw", 6));
    EXPECT_EQ(TRUE, send(106, "C:\\My Views\\b c.qvw", 20));
    EXPECT_EQ(FALSE, send(107, "x.qvw", 6));
    // No terminator within what was sent: only the sent bytes are taken.
    EXPECT_EQ(TRUE, send(106, "abcdef", 3));
    ASSERT_EQ(3u, frame->ForwardedFiles().size());
    EXPECT_EQ(RWCString("a.qvw"), frame->ForwardedFiles()[0]);
    EXPECT_EQ(RWCString("C:\\My Views\\b c.qvw"), frame->ForwardedFiles()[1]);
    EXPECT_EQ(RWCString("abc"), frame->ForwardedFiles()[2]);
}

TEST_F(Frame, ClosingSavesThePlacement)
{
    IniWriteString("Tolmir", "FramePosition", nullptr);
    frame->MoveWindow(10, 20, 640, 480);
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(frame->IsClosing());
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(ReadSettingWindowRect("FramePosition", x, y, w, h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
}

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
    ASSERT_TRUE(parent.Create());
    ASSERT_TRUE(bar->HWindow);
    bar->MoveWindow(0, 0, 800, bar->BarHeight());
    SetStatus(1, "Compiling...", SB_IMAGE_NONE, 5, 0);
    int wide = bar->GetField(1).width;
    SetStatus(1, "Done", SB_IMAGE_NONE, 5, 0);
    EXPECT_EQ(wide, bar->GetField(1).width);
    RecalcStatusBar();
    EXPECT_LT(bar->GetField(1).width, wide);
    SetStatus(2, nullptr, 3, 7, 0);
    EXPECT_EQ(26, bar->GetField(2).width);
    EXPECT_EQ(800, bar->GetField(17).rect.right);
    SetStatus(1, "Ready", SB_IMAGE_NONE, 2, 0); // the cinema processor's field only
    EXPECT_TRUE(bar->GetField(1).text.isNull());
    EXPECT_EQ(0, bar->GetField(1).width);
    SetStatusFieldOwner(0, bar);
    EXPECT_EQ(bar, GetStatusFieldOwner(0));
    EXPECT_THROW(SetStatusFieldOwner(18, bar), testenv::AssertionFailure);
    seam::SetProgramFile("");
    ResetProgramGlobals();
}

extern "C" int srvlog_connect(unsigned char*, HWND, long*);
extern "C" int srvlog_getserver(unsigned char*, long*);

TEST(Startup, ServerLogHooksAnswerWithoutLooking)
{
    EXPECT_EQ(1, srvlog_connect(nullptr, nullptr, nullptr));
    EXPECT_EQ(0, srvlog_getserver(nullptr, nullptr));
}
