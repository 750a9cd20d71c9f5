/*
 * Checks how far the splitter bar may move and what a drag does to the windows beside it. The
 * limits are first tested as plain arithmetic through ClampX. The later tests open a real frame
 * with the tree shown and send mouse messages straight to the bar, then compare the tree's width
 * with the client window's left edge. Press, move and release must come in that order, since the
 * press fixes the offset that the later points are measured against.
 */
#include "shell/splitter.h"
#include "shell/frame.h"
#include "shell/treeview.h"
#include "link/qvglobal.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

TEST(SplitterClamp, StaysFiftyPixelsInsideTheFrameOrTheScreen)
{
    const struct { int x; bool maximised; int frameX, frameW, screenW; int want; } cases[] = {
        {300, false, 100, 800, 1024, 300},   // inside
        {120, false, 100, 800, 1024, 150},   // too far left: frame's X + 50
        {20, false, 100, 800, 1024, 150},
        {1000, false, 100, 800, 1024, 850},  // too far right: X + W - 50
        {850, false, 100, 800, 1024, 850},
        {150, false, 100, 800, 1024, 150},
        {10, true, 100, 800, 1024, 50},      // maximised: the screen's edges
        {1000, true, 100, 800, 1024, 974},
        {900, true, 100, 800, 1024, 900},
        {-40, false, -20, 600, 1024, 30},    // a frame partly off the screen
    };
    // Both limits can be reached themselves: 100 + 50 = 150 and 100 + 800 - 50 = 850. When
    // maximised, the frame's own numbers are ignored and the range is 50 to 974.
    for (const auto& c : cases)
        EXPECT_EQ(c.want, QVSplitter::ClampX(c.x, c.maximised, c.frameX, c.frameW, c.screenW, 50))
            << c.x << (c.maximised ? " maximised" : "");
}

namespace {
class Split : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written before the frame opens, so that the tree starts out shown and 200 wide.
        WriteSettingBool("ShowTreeView", true);
        WriteSettingInt("TreeWidth", 200);
        frame = testenv::OpenTestFrame();
        frame->MoveWindow(40, 30, 700, 500);
        splitter = frame->Splitter();
        ASSERT_NE(nullptr, splitter);
        ASSERT_TRUE(splitter->HWindow);
    }
    void TearDown() override
    {
        // The frame closes before the settings are cleared, because the tree's CanClose writes
        // TreeWidth and could bring the value back.
        testenv::CloseTestFrame(frame);
        WriteSettingString("ShowTreeView", nullptr);
        WriteSettingString("TreeWidth", nullptr);
    }
    // A point given in the frame's client coordinates, in the bar's.
    LPARAM BarPoint(int x, int y)
    {
        POINT p = {x, y};
        ::MapWindowPoints(frame->HWindow, splitter->HWindow, &p, 1);
        // The mapping uses the bar's position at the time of the call, so the release still means
        // the same frame x if the move has shifted the bar.
        return MAKELPARAM(p.x, p.y);
    }
    int ClientLeft()
    {
        RECT r;
        ::GetWindowRect(frame->GetClientWindow()->HWindow, &r);
        ::MapWindowPoints(nullptr, frame->HWindow, reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
    // Press on the bar, move to x (frame client coordinates), release.
    void Drag(int x)
    {
        HWND h = splitter->HWindow;
        ::SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
        ::SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, BarPoint(x, 10));
        ::SendMessageA(h, WM_LBUTTONUP, 0, BarPoint(x, 10));
    }
    QVFrameWindow* frame = nullptr;
    // Borrowed from the frame; it is not deleted here.
    QVSplitter* splitter = nullptr;
};
} // namespace

TEST_F(Split, ADragSetsTheTreesWidthAndTheClientsLeftEdge)
{
    EXPECT_EQ(200, ClientLeft() - splitter->Width());
    // The press is at x 1 within the bar, so moving to 301 puts the bar's left edge at 300.
    Drag(301);
    // The bar's left edge lands where the press point's offset puts it.
    EXPECT_EQ(300, GetTreeView()->Attr.W);
    EXPECT_EQ(300 + splitter->Width(), ClientLeft());
    EXPECT_EQ(nullptr, ::GetCapture());
    // Called by hand, because this is the step that saves the width.
    GetTreeView()->CanClose();
    EXPECT_EQ(300, ReadSettingInt("TreeWidth", 0));
}

TEST_F(Split, ADragStopsFiftyPixelsInsideTheFrame)
{
    RECT frameRect;
    ::GetWindowRect(frame->HWindow, &frameRect);
    Drag(5000);
    POINT limit = {frameRect.right - 50, 0};
    ::ScreenToClient(frame->HWindow, &limit);
    // The limit applies to the mouse point, not to the bar's edge: the frame's right side is at
    // 740, the point stops at screen x 690, and the press offset of 1 is then taken off.
    EXPECT_EQ(limit.x - 1, GetTreeView()->Attr.W);
    Drag(-5000);
    POINT low = {frameRect.left + 50, 0};
    ::ScreenToClient(frame->HWindow, &low);
    EXPECT_EQ(low.x - 1, GetTreeView()->Attr.W);
}

TEST_F(Split, AClickWithoutMovingKeepsTheBarsPlace)
{
    HWND h = splitter->HWindow;
    ::SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
    ::SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(1, 10));
    // If the press offset were lost, the release would shift the bar by one pixel, to 201.
    EXPECT_EQ(200, GetTreeView()->Attr.W);
    EXPECT_EQ(200 + splitter->Width(), ClientLeft());
}
