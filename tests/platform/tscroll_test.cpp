// The scroller: clamping, the bars, the scroll codes and the automatic step;
// the dropped files' names, cut to their buffer, and the drop point.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <shlobj.h>
#include "platform/seams.h"
#include "platform/tdrop.h"
#include "platform/tframe.h"
#include "platform/tscroll.h"

namespace {

// Exercises TScroller on a visible frame with both scroll bars, and TDropInfo on a drop block
// built by hand. The fixture creates the window before each scroller test, since the scroller
// reads the client size and moves that window's bars. Positions count units of 10 pixels here, and
// are kept between 0 and the range. The drop test needs no window.
class ScrolledWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.Attr.Style = WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_VISIBLE;
        w.Attr.X = w.Attr.Y = 0;
        w.Attr.W = 300;
        w.Attr.H = 200;
        ASSERT_TRUE(w.Create());
    }
    TFrameWindow w{nullptr, "scrolled"};
};

} // namespace

TEST_F(ScrolledWindow, ScrollToClampsIntoTheRangeAndTheBarsFollow)
{
    TScroller s(&w, 10, 10, 0, 0);
    s.SetRange(20, 5);
    s.ScrollTo(50, -3);
    EXPECT_EQ(20, s.XPos);
    EXPECT_EQ(0, s.YPos);
    EXPECT_EQ(20, ::GetScrollPos(w.HWindow, SB_HORZ));
    // From (20, 0) this gives 20 - 5 = 15 and 0 + 2 = 2.
    s.ScrollBy(-5, 2);
    EXPECT_EQ(15, s.XPos);
    EXPECT_EQ(2, s.YPos);
    // A smaller range takes the position with it.
    s.SetRange(4, 1);
    EXPECT_EQ(4, s.XPos);
    EXPECT_EQ(1, s.YPos);
    int lo = -1, hi = -1;
    ::GetScrollRange(w.HWindow, SB_HORZ, &lo, &hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(4, hi);
}

TEST_F(ScrolledWindow, ScrollCodesMoveByLinePageAndThumb)
{
    TScroller s(&w, 10, 10, 100, 100);
    // Must come before the table below, which reads XPage and YPage as it is built.
    s.SetPageSize();
    TRect c = w.GetClientRect();
    EXPECT_EQ(c.Width() / 10, s.XPage);
    struct Case { bool horizontal; UINT code; int thumb; long expect; };
    // The steps build on each other. Horizontally the position goes 0, 1, 1 + XPage, 42, 41, 100,
    // 0; vertically it goes 0, 1, 100, 100 - YPage. Changing the order changes the expected
    // values.
    const Case cases[] = {
        {true, SB_LINERIGHT, 0, 1}, {true, SB_PAGERIGHT, 0, 1 + s.XPage}, {true, SB_THUMBTRACK, 42, 42},
        {true, SB_LINELEFT, 0, 41}, {true, SB_RIGHT, 0, 100}, {true, SB_LEFT, 0, 0},
        {false, SB_LINEDOWN, 0, 1}, {false, SB_BOTTOM, 0, 100}, {false, SB_PAGEUP, 0, 100 - s.YPage},
    };
    for (const Case& k : cases) {
        if (k.horizontal) s.HScroll(k.code, k.thumb);
        else s.VScroll(k.code, k.thumb);
        EXPECT_EQ(k.expect, k.horizontal ? s.XPos : s.YPos) << k.code;
    }
}

TEST_F(ScrolledWindow, TheAutomaticStepTakesTheCursorOnlyInAutoMode)
{
    TScroller s(&w, 10, 10, 100, 100);
    s.XPage = s.YPage = 4;
    // Static, because the lambda below has to convert to a plain function pointer and so cannot
    // capture.
    static POINT cursor;
    // 40 pixels left of the client area, with the height inside it, so only the horizontal
    // position should move.
    TPoint p(-40, 10);
    w.ClientToScreen(p);
    cursor = p;
    seam::SetCursorPosSource([](POINT* q) -> BOOL { *q = cursor; return TRUE; });
    s.ScrollTo(10, 10);
    s.AutoScroll();
    // 10 - 4 = 6: the cursor is 4 units outside, and the page is 4 as well.
    EXPECT_EQ(6, s.XPos);
    s.AutoMode = false;
    s.AutoScroll();
    EXPECT_EQ(6, s.XPos);
    // The source is shared by the whole program, so it has to be put back for later tests.
    seam::SetCursorPosSource(nullptr);
}

TEST(DropInfo, NamesAreReadInOrderCutToTheirBufferWithThePoint)
{
    // The written final zero and the one the compiler adds make the double zero that ends the
    // list.
    const char names[] = "C:\\a.qvw\0C:\\devices\\long name.dvc\0";
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof names + 1);
    DROPFILES* d = static_cast<DROPFILES*>(::GlobalLock(g));
    // The offset of the names from the start of the block. The zeroed fWide field marks them as
    // ANSI text.
    d->pFiles = sizeof(DROPFILES);
    d->pt.x = 12;
    d->pt.y = 34;
    std::memcpy(reinterpret_cast<char*>(d) + sizeof(DROPFILES), names, sizeof names);
    ::GlobalUnlock(g);
    TDropInfo drop(static_cast<HDROP>(g));
    EXPECT_EQ(2u, drop.DragQueryFileCount());
    EXPECT_EQ("C:\\a.qvw", drop.DragQueryFile(0));
    EXPECT_EQ("C:\\devices\\long name.dvc", drop.DragQueryFile(1));
    // The size 7 includes the terminator, so six characters remain.
    EXPECT_EQ("C:\\dev", drop.DragQueryFile(1, 7));
    TPoint at;
    drop.DragQueryPoint(at);
    EXPECT_EQ(TPoint(12, 34), at);
    // Frees the global block, so the test must not free it too.
    drop.DragFinish();
    EXPECT_EQ(0u, drop.DragQueryFileCount());
}
