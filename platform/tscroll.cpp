/*
 * Keeps a scroll position per axis in units, clamped to 0..range, and moves a window's pixels to
 * match it. Bar messages and the automatic mode all end in ScrollTo, which changes the position,
 * shifts the client area and updates the bars. Without a window the position is still tracked, but
 * nothing is drawn. SetPageSize must run after the client area changes size, since nothing here
 * watches for that.
 */
#include "platform/tscroll.h"
#include "platform/seams.h"
#include "platform/twindow.h"

namespace {
long Clamp(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

TScroller::TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
    : Window(window), XRange(xRange < 0 ? 0 : xRange), YRange(yRange < 0 ? 0 : yRange), XUnit(xUnit), YUnit(yUnit)
{
}

bool TScroller::HasWindow() const { return Window && Window->HWindow; }
HWND TScroller::Handle() const { return Window ? Window->HWindow : nullptr; }

void TScroller::SetUnits(int xUnit, int yUnit)
{
    // XPos and YPos keep their values in units, so a new unit alters the pixel offset they stand
    // for without scrolling the window here.
    XUnit = xUnit;
    YUnit = yUnit;
    SetPageSize();
}

void TScroller::SetPageSize()
{
    if (!HasWindow()) return;
    TRect c = Window->GetClientRect();
    // A client width of 100 with a unit of 16 gives a page of 6; a width of 10 gives 0, raised to
    // 1 so paging still moves. An empty client area leaves the old page size.
    if (XUnit > 0 && c.Width() > 0) XPage = c.Width() / XUnit > 0 ? c.Width() / XUnit : 1;
    if (YUnit > 0 && c.Height() > 0) YPage = c.Height() / YUnit > 0 ? c.Height() / YUnit : 1;
}

void TScroller::SetRange(long xRange, long yRange)
{
    XRange = xRange < 0 ? 0 : xRange;
    YRange = yRange < 0 ? 0 : yRange;
    // The bars come first, while XPos may still exceed the new range, so SetSBarRange clamps what
    // it shows. With XPos 50 and a new range of 30 the bar gets 30, then ScrollTo moves the
    // contents back by 20 units.
    SetSBarRange();
    ScrollTo(XPos, YPos);
}

void TScroller::SetSBarRange()
{
    if (!HasWindow()) return;
    // A range of 0 hides the bar; the page size stays 0 so the thumb keeps its size.
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = (int)(bar == SB_HORZ ? XRange : YRange);
        si.nPage = 0;
        si.nPos = (int)(bar == SB_HORZ ? Clamp(XPos, 0, XRange) : Clamp(YPos, 0, YRange));
        ::SetScrollInfo(Handle(), bar, &si, TRUE);
    }
}

void TScroller::ScrollTo(long x, long y)
{
    long nx = Clamp(x, 0, XRange), ny = Clamp(y, 0, YRange);
    long dx = nx - XPos, dy = ny - YPos;
    // At either end of the range the clamped step is 0, so nothing is scrolled or repainted.
    if (!dx && !dy) return;
    XPos = nx;
    YPos = ny;
    // The contents move against the position: going from 0 to 3 with a unit of 8 shifts the pixels
    // by -24.
    if (!HasWindow()) return;
    ::ScrollWindow(Handle(), (int)(-dx * XUnit), (int)(-dy * YUnit), nullptr, nullptr);
    if (dx) ::SetScrollPos(Handle(), SB_HORZ, (int)XPos, TRUE);
    if (dy) ::SetScrollPos(Handle(), SB_VERT, (int)YPos, TRUE);
    ::UpdateWindow(Handle());
}

void TScroller::HScroll(UINT code, int thumbPos)
{
    switch (code) {
    case SB_LINELEFT: ScrollBy(-XLine, 0); break;
    case SB_LINERIGHT: ScrollBy(XLine, 0); break;
    case SB_PAGELEFT: ScrollBy(-XPage, 0); break;
    case SB_PAGERIGHT: ScrollBy(XPage, 0); break;
    case SB_LEFT: ScrollTo(0, YPos); break;
    case SB_RIGHT: ScrollTo(XRange, YPos); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(thumbPos, YPos); break;
    default: break;
    }
}

void TScroller::VScroll(UINT code, int thumbPos)
{
    switch (code) {
    case SB_LINEUP: ScrollBy(0, -YLine); break;
    case SB_LINEDOWN: ScrollBy(0, YLine); break;
    case SB_PAGEUP: ScrollBy(0, -YPage); break;
    case SB_PAGEDOWN: ScrollBy(0, YPage); break;
    case SB_TOP: ScrollTo(XPos, 0); break;
    case SB_BOTTOM: ScrollTo(XPos, YRange); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(XPos, thumbPos); break;
    default: break;
    }
}

TPoint TScroller::AutoScrollStep(const TPoint& cursor) const
{
    TRect c = HasWindow() ? Window->GetClientRect() : TRect();
    auto step = [](long at, long edge, int line, int page) -> long {
        if (at < 0) return Clamp(at / 10 * line, -page, -line);
        if (at > edge) return Clamp((at - edge) / 10 * line, line, page);
        return 0;
    };
    return TPoint((int)step(cursor.x, c.right, XLine, XPage), (int)step(cursor.y, c.bottom, YLine, YPage));
}

void TScroller::AutoScroll()
{
    if (!AutoMode || !HasWindow()) return;
    TPoint p;
    seam::GetCursorPos(&p);
    // The cursor arrives in screen coordinates, while AutoScrollStep compares against the client
    // rectangle.
    Window->ScreenToClient(p);
    TPoint s = AutoScrollStep(p);
    if (s.x || s.y) ScrollBy(s.x, s.y);
}

void TScroller::EndView()
{
    if (!HasWindow()) return;
    // Setting the bar only when it differs avoids redrawing it after each paint.
    if (::GetScrollPos(Handle(), SB_HORZ) != XPos) ::SetScrollPos(Handle(), SB_HORZ, (int)XPos, TRUE);
    if (::GetScrollPos(Handle(), SB_VERT) != YPos) ::SetScrollPos(Handle(), SB_VERT, (int)YPos, TRUE);
}
