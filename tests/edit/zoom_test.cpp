// Zoom, view coordinates and scrolling: the arithmetic by tables, the range
// rule with the scroll bars' interplay, placement clamping, the automatic
// step, scrolling into view, keyboard scrolling, the zoom command's re-layout
// and painting at 175 %.
#include "edit/wintest.h"

using namespace wintest;

namespace {

// Starts at -1 so that a query which never calls Enable or Check shows up as neither 0 nor 1.
struct Recorder : QVApprover {
    int enabled = -1, checked = -1;
    std::string text;
    void Enable(bool e) override { enabled = e; }
    void Check(bool c) override { checked = c; }
    void SetText(const char* t) override { text = t ? t : ""; }
};

// The ASSERT leaves only this helper when the command is refused; the calling test goes on at the
// old zoom. The zoom is shared by all windows, since the conversions are static, so it does not
// matter which window executes the command.
void Zoom(QVWindow* w, unsigned long id)
{
    QVUserCommand command(id);
    ASSERT_TRUE(w->Execute(command));
}

} // namespace

TEST_F(ViewWindows, ZoomPercentPicksItsRowAndAnUnknownOneStaysAt100)
{
    struct Case { const char* setting; int percent; };
    const Case cases[] = {{"33", 100}, {"175", 175}, {"50", 50}, {"", 100}};
    for (const Case& c : cases) {
        // Drops the row picked by the previous case, so each result comes from the setting that
        // InitCurrentZoom reads. The setting must be written before that call.
        ResetCurrentZoom();
        IniWriteString("Tolmir", "ZoomPercent", *c.setting ? c.setting : nullptr);
        InitCurrentZoom();
        EXPECT_EQ(c.percent, CurrentZoom().percent) << c.setting;
    }
    ResetCurrentZoom();
    // The last case left the setting cleared, so the 175 read back comes from the command; the
    // default of 0 would show a missing entry.
    Zoom(top, 626);
    EXPECT_EQ(175, IniGetInt("Tolmir", "ZoomPercent", 0));
}

TEST_F(ViewWindows, LengthsAndRectanglesConvertByTheZoomRoundingOutward)
{
    // Lengths lose their fraction toward zero on the way back: at 175 %, -3 units are -5.25 and
    // give -5 pixels, and -5 pixels are -2.86 units and give -2. At 50 %, 7 units give 3 pixels,
    // which return as 6, so a round trip need not restore the length.
    struct Case { unsigned long zoom; long units, pixels, back; };
    const Case lengths[] = {
        {626, 8, 14, 8}, {626, -3, -5, -2}, {630, 10, 9, 10}, {625, 7, 14, 7}, {634, 7, 3, 6}, {629, 5, 5, 5},
    };
    for (const Case& c : lengths) {
        Zoom(top, c.zoom);
        EXPECT_EQ(c.pixels, QVWindow::ViewToDevice(c.units)) << c.zoom;
        EXPECT_EQ(c.back, QVWindow::DeviceToView(c.pixels)) << c.zoom;
    }
    Zoom(top, 626);
    // The expected points and rectangles below hold only for an unscrolled window, where client
    // and view share their origin.
    ASSERT_EQ(TPoint(0, 0), top->GetScrollOrigin());
    // One whole zoom step of 7 pixels is 4 units.
    EXPECT_EQ(TRect(0, 0, 4, 4), top->ClientRectToView(TRect(0, 0, 1, 1)));
    // Left 7 is on a step and gives 4; right 15 lies past the second step, so it goes out to 21
    // pixels, which is 12 units.
    EXPECT_EQ(TRect(4, 0, 12, 4), top->ClientRectToView(TRect(7, 0, 15, 7)));
    EXPECT_EQ(TRect(0, 0, 7, 7), top->ViewRectToClient(TRect(0, 0, 4, 4)));
    // Units 1 and 5 are not multiples of 4: the near edge goes down to 0 and the far edge up to 8,
    // which is 14 pixels.
    EXPECT_EQ(TRect(0, 0, 14, 14), top->ViewRectToClient(TRect(1, 1, 5, 5)));
    EXPECT_EQ(TPoint(8, 4), top->ClientToView(TPoint(14, 7)));
    EXPECT_EQ(TPoint(14, 7), top->ViewToClient(TPoint(8, 4)));
}

TEST_F(ViewWindows, TheScrollRangeFollowsTheDrawingAndTheBarsTakeRoom)
{
    const int W = 240, H = 180, unit = 12;
    // Bar sizes depend on the system, so the expected ranges are computed from them.
    const int bh = ::GetSystemMetrics(SM_CYHSCROLL), bw = ::GetSystemMetrics(SM_CXVSCROLL);
    struct Case { const char* what; int w, h; long xRange, yRange; };
    // A range is the overflow in scroll units, rounded up. In the third case the horizontal bar
    // leaves H - bh pixels, 5 too few, so a vertical bar comes too and takes bw from the width.
    // With a bar of 17 pixels the overflow is 1 + 17, and (18 + 11) / 12 gives 2 units. In the
    // fourth case the 50 spare pixels absorb the vertical bar.
    const Case cases[] = {
        {"fits", W, H, 0, 0},
        {"one pixel too wide, room for the bar", W + 1, H - bh - 1, 1, 0},
        {"one pixel too wide, no room for the bar", W + 1, H - bh + 5, (1 + bw + unit - 1) / unit, 1},
        {"one pixel too high", W - 50, H + 1, 0, 1},
        {"both", W + 30, H + 30, (30 + bw + unit - 1) / unit, (30 + bh + unit - 1) / unit},
    };
    Fill* fill = new Fill(0, 0, 10, 10, RGB(255, 0, 0));
    QVObjectList list = viewtest::ListOf({fill});
    view->InsertObjects(list);
    SetClientSize(top, W, H);
    for (const Case& c : cases) {
        fill->Place(0, 0, c.w, c.h);
        // Place only changes the rectangle's fields and tells the view nothing, so the extent has
        // to be invalidated before the scroller is adjusted.
        view->InvalidateExtent();
        top->AdjustScroller();
        EXPECT_EQ(c.xRange, top->GetScroller()->XRange) << c.what;
        EXPECT_EQ(c.yRange, top->GetScroller()->YRange) << c.what;
    }
}

TEST_F(ViewWindows, PlacementClampsIntoTheParentUnlessThePositionIsFixed)
{
    QVParentObject* block = AddBlock(view, 10, 10, 20, 20);
    QVView* child = block->GetChildView();
    child->SetPositionMode(1);
    child->SetWindowPosition(-40, -30);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(TPoint(0, 0), InParent(w).TopLeft());
    block->CloseChildWindow();

    // Stored again so that the second opening starts from the same place outside the parent,
    // whatever the first one left behind.
    child->SetWindowPosition(-40, -30);
    child->SetPositionMode(2);
    w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(TPoint(-40, -30), InParent(w).TopLeft());
    // Moves are not kept in fixed mode.
    ::SetWindowPos(w->HWindow, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(TPoint(-40, -30), child->WindowPosition());

    // A stored size wider than the parent is held to it.
    child->SetPositionMode(1);
    child->SetWindowSize(5000, 50);
    // Applies the stored size to the window that is already open.
    w->RestorePlacement();
    EXPECT_EQ(top->GetClientRect().Width(), InParent(w).Width());
}

// The step is the distance outside the client area divided by ten, at least a line and at most a
// page. So 5 pixels give 1, 25 give 2, 35 give 3, and 100 would give 10 but stop at the page of 5.
// A point inside gives no step.
TEST_F(ViewWindows, TheAutomaticStepGrowsTenPixelsAUnitBetweenLineAndPage)
{
    TScroller* s = top->GetScroller();
    s->XLine = s->YLine = 1;
    s->XPage = s->YPage = 5;
    TRect c = top->GetClientRect();
    struct Case { int x, y; TPoint step; };
    const Case cases[] = {
        {-5, 10, TPoint(-1, 0)},          {-25, 10, TPoint(-2, 0)},        {-100, 10, TPoint(-5, 0)},
        {c.right + 5, 10, TPoint(1, 0)},  {c.right + 35, 10, TPoint(3, 0)}, {c.right + 200, 10, TPoint(5, 0)},
        {10, -35, TPoint(0, -3)},         {10, c.bottom + 12, TPoint(0, 1)}, {10, 10, TPoint(0, 0)},
    };
    for (const Case& k : cases) EXPECT_EQ(k.step, s->AutoScrollStep(TPoint(k.x, k.y))) << k.x << "," << k.y;
}

TEST_F(ViewWindows, ScrollIntoViewBringsFarEdgesInAndTheLeftEdgeWins)
{
    Fill* fill = new Fill(0, 0, 2000, 2000, RGB(255, 0, 0));
    QVObjectList list = viewtest::ListOf({fill});
    view->InsertObjects(list);
    SetClientSize(top, 240, 180);
    top->AdjustScroller();
    TScroller* s = top->GetScroller();
    s->ScrollTo(0, 0);
    // Read after AdjustScroller, because the vertical bar narrows the client area.
    int right = top->GetClientRect().right;
    top->ScrollIntoView(TRect(300, 10, 320, 20));
    // The smallest whole number of units that brings 320 inside. With right at 223, 97 pixels are
    // missing and (97 + 11) / 12 gives 9. The rectangle's height is already in view, so YPos
    // stays.
    EXPECT_EQ((320 - right + 11) / 12, s->XPos);
    EXPECT_EQ(0, s->YPos);
    // Larger than the window: its left edge shows.
    top->ScrollIntoView(TRect(24, 0, 900, 10));
    // Left edge 24 divided by the unit of 12.
    EXPECT_EQ(2, s->XPos);
}

TEST_F(ViewWindows, KeysScrollByPagesAndEndGoesToTheFarRight)
{
    Fill* fill = new Fill(0, 0, 2000, 2000, RGB(255, 0, 0));
    QVObjectList list = viewtest::ListOf({fill});
    view->InsertObjects(list);
    SetClientSize(top, 240, 180);
    top->AdjustScroller();
    TScroller* s = top->GetScroller();
    // Starts off zero on both axes, so that End or Home wrongly touching the vertical position
    // would show.
    s->ScrollTo(1, 1);
    // The page rule: (client + 1) / unit - 1.
    EXPECT_EQ((top->GetClientRect().Height() + 1) / 12 - 1, s->YPage);
    ::SendMessageA(top->HWindow, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(1 + s->YPage, s->YPos);
    ::SendMessageA(top->HWindow, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(1, s->YPos);
    ::SendMessageA(top->HWindow, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(s->XRange, s->XPos);
    EXPECT_EQ(1, s->YPos);
    ::SendMessageA(top->HWindow, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(0, s->XPos);
    EXPECT_EQ(1, s->YPos);
}

TEST_F(ViewWindows, ZoomCommandsShowTheirTextsCheckTheCurrentRowAndReLayEveryWindow)
{
    // SetUp cleared the setting and reset the zoom, so 100 % is the current row and the only one
    // of these two that is checked.
    Recorder r;
    QVUserCommand z175(626);
    ASSERT_TRUE(top->Query(z175, r));
    EXPECT_EQ("175%", r.text);
    EXPECT_EQ(1, r.enabled);
    EXPECT_EQ(0, r.checked);
    Recorder unity;
    QVUserCommand z100(629);
    top->Query(z100, unity);
    EXPECT_EQ("100% &Unity", unity.text);
    EXPECT_EQ(1, unity.checked);

    QVParentObject* outer = AddBlock(view, 10, 10, 20, 20);
    QVWindow* w1 = OpenChild(outer);
    QVParentObject* inner = AddBlock(outer->GetChildView(), 10, 10, 20, 20);
    QVWindow* w2 = OpenChild(inner);
    ASSERT_TRUE(w1 && w2);
    // These sizes are in view units, so the pixel size expected below follows the zoom: 200 by 120
    // at 200 %, 50 by 30 at 50 %.
    for (QVView* v : {outer->GetChildView(), inner->GetChildView()}) {
        v->SetWindowSize(100, 60);
        v->SetSizeMode(1);
    }
    // Whatever paints after the zoom finds every window laid out already.
    struct Probe : Fill {
        Probe(std::vector<QVWindow*> ws) : Fill(0, 0, 30, 30, RGB(0, 128, 0)), windows(ws) {}
        void Paint(PaintInfo* info) override
        {
            // Judged before drawing, at the moment of the paint: one window still at its old size
            // makes this entry false.
            bool laidOut = true;
            for (QVWindow* w : windows)
                laidOut = laidOut && QVWindow::WindowToClientSize(w->GetWindowRect().Size()) ==
                                         QVWindow::ViewToDevice(TSize(100, 60));
            seen.push_back(laidOut);
            Fill::Paint(info);
        }
        std::vector<QVWindow*> windows;
        std::vector<bool> seen;
    };
    Probe* probe = new Probe({w1, w2});
    QVObjectList probes = viewtest::ListOf({probe});
    inner->GetChildView()->InsertObjects(probes);
    Pump();
    // Forgets the paints made before the zoom, so only those that follow the command are judged.
    probe->seen.clear();
    Zoom(top, 625);
    Pump();
    ::UpdateWindow(w2->HWindow);
    // Without a recorded paint the loop below would pass without checking anything.
    EXPECT_FALSE(probe->seen.empty());
    for (bool laidOut : probe->seen) EXPECT_TRUE(laidOut);
    for (QVWindow* w : {w1, w2}) {
        TSize client = QVWindow::WindowToClientSize(w->GetWindowRect().Size());
        EXPECT_EQ(TSize(200, 120), client);
    }
    Zoom(top, 634);
    EXPECT_EQ(TSize(50, 30), QVWindow::WindowToClientSize(w2->GetWindowRect().Size()));
}

TEST_F(ViewWindows, At175PercentAFilledViewRectangleLandsOnItsPixels)
{
    const COLORREF red = RGB(255, 0, 0);
    // A white background keeps the neighbouring pixels distinct from the red being looked for.
    view->SetBackgroundColor(RGB(255, 255, 255));
    Fill* fill = new Fill(8, 8, 8, 8, red);
    QVObjectList list = viewtest::ListOf({fill});
    view->InsertObjects(list);
    Zoom(top, 626);
    ::InvalidateRect(top->HWindow, nullptr, FALSE);
    ::UpdateWindow(top->HWindow);
    HDC dc = ::GetDC(top->HWindow);
    // View 8..16 is pixels 14..28.
    EXPECT_EQ(red, ::GetPixel(dc, 14, 14));
    // FillRect leaves out the right and bottom edges, so 27 is the last red pixel and 28 is
    // already background.
    EXPECT_EQ(red, ::GetPixel(dc, 27, 27));
    EXPECT_NE(red, ::GetPixel(dc, 13, 20));
    EXPECT_NE(red, ::GetPixel(dc, 28, 20));
    EXPECT_NE(red, ::GetPixel(dc, 20, 28));
    ::ReleaseDC(top->HWindow, dc);
}
