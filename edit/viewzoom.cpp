// The program-wide zoom, the conversions between view units, client pixels,
// screen pixels and window sizes, the scroller's range and position, and the
// placement of a view window from its view.
#include "document/view.h"
#include "edit/window.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <functional>

namespace {
// Each row holds the percentage, its fraction, the scroll unit in pixels and the menu text. Each
// scroll unit is a multiple of the numerator, so a scroll origin converts to whole view units: at
// 175% one unit of 14 pixels is 14 * 4 / 7 = 8. A new row must keep this, or painting drifts
// against the scroll position.
const ZoomRow ZoomTable[ZoomRows] = {
    {200, 2, 1, 12, "&200%"},      {175, 7, 4, 14, "175%"}, {150, 3, 2, 12, "150%"},
    {125, 5, 4, 15, "125%"},       {100, 1, 1, 12, "100% &Unity"}, {90, 9, 10, 18, "&90%"},
    {80, 4, 5, 12, "&80%"},        {70, 7, 10, 14, "&70%"}, {60, 3, 5, 12, "60% &VGA"},
    {50, 1, 2, 12, "&50%"},
};
const int UnityRow = 4;
int g_zoom = UnityRow;
bool g_zoomRead = false;

long Clamp(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Goes depth first, so nested windows are visited before the one that holds them. The next sibling
// is looked up after fn has run, so fn must neither destroy the window nor change the stacking
// order.
void VisitBelow(HWND parent, const std::function<void(QVWindow&)>& fn)
{
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        VisitBelow(h, fn);
        if (QVWindow* w = dynamic_cast<QVWindow*>(TWindow::GetWindowPtr(h))) fn(*w);
    }
}
} // namespace

// An index outside the table gives the 100% row.
const ZoomRow& ZoomTableRow(int index) { return ZoomTable[index < 0 || index >= ZoomRows ? UnityRow : index]; }
const ZoomRow& CurrentZoom() { return ZoomTable[g_zoom]; }

void InitCurrentZoom()
{
    // The setting is read once. A percentage that matches no row leaves the current zoom as it is.
    if (g_zoomRead) return;
    g_zoomRead = true;
    int percent = ReadSettingInt("ZoomPercent", ZoomTable[g_zoom].percent);
    for (int i = 0; i < ZoomRows; ++i)
        if (ZoomTable[i].percent == percent) g_zoom = i;
}

void ResetCurrentZoom()
{
    g_zoom = UnityRow;
    // Lets the next InitCurrentZoom read the setting again.
    g_zoomRead = false;
}

// ---------------------------------------------------------------- conversions

long QVWindow::DeviceToView(long pixels)
{
    const ZoomRow& z = CurrentZoom();
    // The product is formed as a double, so a large coordinate does not overflow a long. The cast
    // cuts toward zero: at 175%, 10 pixels are 10 * 4 / 7 = 5.7, giving 5.
    return static_cast<long>(static_cast<double>(pixels) * z.denominator / z.numerator);
}

long QVWindow::ViewToDevice(long units)
{
    const ZoomRow& z = CurrentZoom();
    return static_cast<long>(static_cast<double>(units) * z.numerator / z.denominator);
}

TPoint QVWindow::GetScrollOrigin() const
{
    if (!scroller) return TPoint(0, 0);
    // A direction without a scroll range counts as unscrolled, whatever position the scroller
    // still holds.
    return TPoint(scroller->XRange ? (int)(scroller->XPos * scroller->XUnit) : 0,
                  scroller->YRange ? (int)(scroller->YPos * scroller->YUnit) : 0);
}

TPoint QVWindow::ClientToView(const TPoint& p) const
{
    TPoint o = GetScrollOrigin();
    return DeviceToView(TPoint(p.x + o.x, p.y + o.y));
}

TPoint QVWindow::ViewToClient(const TPoint& p) const
{
    TPoint o = GetScrollOrigin(), d = ViewToDevice(p);
    return TPoint(d.x - o.x, d.y - o.y);
}

TRect QVWindow::ClientRectToView(const TRect& r) const
{
    const ZoomRow& z = CurrentZoom();
    TPoint o = GetScrollOrigin();
    long n = z.numerator, d = z.denominator;
    // Rounds outward to whole steps of the zoom fraction, so the result covers every pixel of r
    // for coordinates from zero up. At 175% without scrolling, pixels 10 to 20 become (10 / 7) * 4
    // = 4 and ((20 + 6) / 7) * 4 = 12, which is pixels 7 to 21.
    return TRect((int)(((r.left + o.x) / n) * d), (int)(((r.top + o.y) / n) * d),
                 (int)(((r.right + o.x + n - 1) / n) * d), (int)(((r.bottom + o.y + n - 1) / n) * d));
}

TRect QVWindow::ViewRectToClient(const TRect& r) const
{
    const ZoomRow& z = CurrentZoom();
    TPoint o = GetScrollOrigin();
    long n = z.numerator, d = z.denominator;
    // The same outward rounding the other way: at 175%, view units 5 to 9 become pixels 7 to 21
    // before the scroll origin is taken off.
    return TRect((int)((r.left / d) * n - o.x), (int)((r.top / d) * n - o.y),
                 (int)(((r.right + d - 1) / d) * n - o.x), (int)(((r.bottom + d - 1) / d) * n - o.y));
}

TRect QVWindow::ClientRectToScreen(const TRect& r) const
{
    TPoint a = r.TopLeft(), b(r.right, r.bottom);
    ClientToScreen(a);
    ClientToScreen(b);
    return TRect(a.x, a.y, b.x, b.y);
}

TRect QVWindow::ScreenRectToClient(const TRect& r) const
{
    TPoint a = r.TopLeft(), b(r.right, r.bottom);
    ScreenToClient(a);
    ScreenToClient(b);
    return TRect(a.x, a.y, b.x, b.y);
}

TSize QVWindow::ClientToWindowSize(const TSize& s)
{
    // Counts two frame borders each way and one title bar, but no scroll bars. AdjustScroller has
    // to allow for those itself. WindowToClientSize is the exact inverse.
    return TSize(s.cx + 2 * ::GetSystemMetrics(SM_CXFRAME),
                 s.cy + 2 * ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYSIZE));
}

TSize QVWindow::WindowToClientSize(const TSize& s)
{
    return TSize(s.cx - 2 * ::GetSystemMetrics(SM_CXFRAME),
                 s.cy - 2 * ::GetSystemMetrics(SM_CYFRAME) - ::GetSystemMetrics(SM_CYSIZE));
}

// ---------------------------------------------------------------- scrolling

void QVWindow::ScrollToPixels(const TPoint& p)
{
    if (!scroller) return;
    int unit = CurrentZoom().scrollUnit;
    // The unit depends on the zoom, so it is set before a position is counted in it. Positions
    // round up: 13 pixels with a unit of 12 scroll to 2, which is 24 pixels.
    scroller->SetUnits(unit, unit);
    scroller->ScrollTo((p.x + unit - 1) / unit, (p.y + unit - 1) / unit);
}

void QVWindow::SetScrollRangePixels(const TSize& s)
{
    if (!scroller) return;
    int unit = CurrentZoom().scrollUnit;
    scroller->SetUnits(unit, unit);
    // Rounded up so that a last partial unit can still be reached: 25 pixels with a unit of 12
    // give a range of 3.
    scroller->SetRange((s.cx + unit - 1) / unit, (s.cy + unit - 1) / unit);
}

void QVWindow::SetScrollerAutoMode(bool on)
{
    if (scroller) scroller->AutoMode = on;
}

void QVWindow::AdjustScroller()
{
    // A nonzero layoutDepth means a layout is under way, as in CmZoom, and the scroller is left
    // for a later call.
    if (layoutDepth || !view || !HWindow || !scroller) return;
    LayoutScope scope(*this);
    TSize need = ViewToDevice(view->GetWindowSize());
    // Open nested windows widen the drawing.
    TPoint origin = GetScrollOrigin();
    long farRight = 0, farBottom = 0;
    for (HWND h = ::GetWindow(HWindow, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!IsViewWindowHandle(h)) continue;
        TRect r;
        ::GetWindowRect(h, &r);
        TRect c = ScreenRectToClient(r);
        farRight = std::max<long>(farRight, c.right);
        farBottom = std::max<long>(farBottom, c.bottom);
    }
    // The edges were measured in client pixels, which shift with scrolling. Adding the origin
    // turns them into distances from the start of the drawing.
    farRight += origin.x;
    farBottom += origin.y;
    TSize cap = ViewToDevice(view->GetMaxWindowSize());
    long neededW = std::min<long>(std::max<long>(need.cx, farRight), cap.cx);
    long neededH = std::min<long>(std::max<long>(need.cy, farBottom), cap.cy);
    // Taken from the outer size, so the result does not depend on whether scroll bars are showing
    // now.
    TSize client = WindowToClientSize(GetWindowRect().Size());
    long overW = neededW - client.cx, overH = neededH - client.cy;
    // The scroll bars take room of their own.
    if (overW < 1) {
        // One bar can bring on the other. With overW = -5, overH = 20 and bars of 17 pixels, the
        // vertical bar makes overW 12, so a horizontal bar is needed too and overH becomes 37.
        if (overH > 0) overW += ::GetSystemMetrics(SM_CXVSCROLL);
        if (overW > 0) overH += ::GetSystemMetrics(SM_CYHSCROLL);
    } else {
        overH += ::GetSystemMetrics(SM_CYHSCROLL);
        if (overH > 0) overW += ::GetSystemMetrics(SM_CXVSCROLL);
    }
    TSize range((int)std::max<long>(overW, 0), (int)std::max<long>(overH, 0));
    // Keeps the old scroll position as far as the new range allows.
    TPoint pos((int)Clamp(origin.x, 0, range.cx), (int)Clamp(origin.y, 0, range.cy));
    SetScrollRangePixels(range);
    ScrollToPixels(pos);
}

void QVWindow::ScrollIntoView(const TRect& rect)
{
    if (!HWindow || !scroller) return;
    const ZoomRow& z = CurrentZoom();
    TPoint p1 = ViewToDevice(rect.TopLeft());
    // Adding denominator - 1 before the division cuts makes the far edge round up, so the last
    // pixels of the rectangle are included.
    TPoint p2 = ViewToDevice(TPoint(rect.right + z.denominator - 1, rect.bottom + z.denominator - 1));
    TPoint origin = GetScrollOrigin();
    TRect client = GetClientRect();
    // Scrolls no further than needed. With the origin at 0 and a client width of 100, a rectangle
    // from 150 to 180 scrolls to 80, and one from 20 to 60 stays at 0. One from 150 to 300 does
    // not fit and scrolls to 150, so its left or top edge wins.
    TPoint to(std::min(std::max(origin.x, p2.x - client.right), p1.x),
              std::min(std::max(origin.y, p2.y - client.bottom), p1.y));
    ScrollToPixels(to);
}

void QVWindow::ViewRectToParentView(TRect& rect) const
{
    QVWindow* parent = ParentViewWindow();
    // Without a parent view window the rectangle is left unchanged.
    if (!parent || !HWindow || !parent->HWindow) return;
    TRect screen = ClientRectToScreen(ViewRectToClient(rect));
    rect = parent->ClientRectToView(parent->ScreenRectToClient(screen));
}

// ---------------------------------------------------------------- placement

void QVWindow::RestorePlacement()
{
    if (!view || !Parent || !Parent->HWindow || !HWindow || IsZoomed()) return;
    TRect wr = GetWindowRect();
    TSize clientView = DeviceToView(WindowToClientSize(wr.Size()));
    // The present size goes in and the view answers with the size to use, both as client sizes in
    // view units.
    TSize stored = view->GetStoredWindowSize(clientView.cx, clientView.cy);
    TSize size = ClientToWindowSize(ViewToDevice(stored));
    long cx = size.cx, cy = size.cy;

    TPoint pos = wr.TopLeft();
    Parent->ScreenToClient(pos);
    QVWindow* parent = ParentViewWindow();
    if (parent) {
        // A nested window's position is kept in view units of its parent. In any other parent it
        // is in plain client pixels, as below. EvMove stores it by the same rule.
        TPoint v = parent->ClientToView(pos);
        v = view->GetWindowPosition(v.x, v.y);
        pos = parent->ViewToClient(v);
    } else {
        pos = view->GetWindowPosition(pos.x, pos.y);
    }
    long x = pos.x, y = pos.y;

    TSize natural = ClientToWindowSize(ViewToDevice(view->GetWindowSize()));
    TRect pc = Parent->GetClientRect();
    long R = pc.Width(), B = pc.Height();
    if (cx > R) {
        // Example: a parent of 500 by 400, a natural size of 600 by 300 and a bar of 17 pixels
        // give a width of 500 and a height of 317, so the bar does not hide the bottom of the
        // drawing.
        cx = R;
        // A horizontal scroll bar will show.
        if (cx < natural.cx) cy = std::max<long>(cy, natural.cy + ::GetSystemMetrics(SM_CYHSCROLL));
        cy = std::min(cy, B);
    } else if (cy > B) {
        cy = B;
        if (cy < natural.cy) cx = std::max<long>(cx, natural.cx + ::GetSystemMetrics(SM_CXVSCROLL));
        cx = std::min(cx, R);
    }
    if (view->IsMovable()) {
        // The inner maximum keeps the upper limit at 0 when the window is as large as its parent.
        x = Clamp(x, 0, std::max<long>(R - cx, 0));
        y = Clamp(y, 0, std::max<long>(B - cy, 0));
    }
    // A window that is still hidden, as while it is being created, is moved without drawing.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (IsWindowVisible() ? SWP_DRAWFRAME : SWP_NOREDRAW);
    ::SetWindowPos(HWindow, nullptr, (int)x, (int)y, (int)cx, (int)cy, flags);
}

// ---------------------------------------------------------------- zoom commands

bool QVWindow::CmZoom(QVUserCommand& command)
{
    if (!command.InRange(ZoomFirstCommand, ZoomFirstCommand + ZoomRows)) return false;
    g_zoom = (int)command.Id() - ZoomFirstCommand;
    // Marks the zoom as known, so that a later InitCurrentZoom keeps this choice.
    g_zoomRead = true;
    WriteSettingInt("ZoomPercent", CurrentZoom().percent);
    if (HWND frame = GetMainWindowHandle()) {
        // Every window is laid out before any of them repaints: while they
        // move and size, none adjusts its scroller (whose scrolling paints).
        VisitBelow(frame, [](QVWindow& w) { ++w.layoutDepth; });
        VisitBelow(frame, [](QVWindow& w) { w.RestorePlacement(); });
        // Must undo the first walk exactly: a window whose count stays above zero would return
        // from AdjustScroller without doing anything.
        VisitBelow(frame, [](QVWindow& w) { --w.layoutDepth; });
        VisitBelow(frame, [](QVWindow& w) {
            w.AdjustScroller();
            if (w.HWindow) ::InvalidateRect(w.HWindow, nullptr, TRUE);
        });
    }
    return true;
}

bool QVWindow::QueryZoom(QVUserCommand& command, QVApprover& approver)
{
    if (!command.InRange(ZoomFirstCommand, ZoomFirstCommand + ZoomRows)) return false;
    const ZoomRow& row = ZoomTable[command.Id() - ZoomFirstCommand];
    approver.SetText(row.menuText);
    approver.Check(row.percent == CurrentZoom().percent);
    approver.Enable(true);
    return true;
}
