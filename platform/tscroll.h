// A window's scroller: per-axis position and range in scroll units, the unit
// in pixels, a line and a page step, and an automatic mode that scrolls while
// the cursor stands outside the client area. Scrolling moves the client area
// (and the child windows in it) and repaints what came into view at once.
#pragma once
#include <windows.h>
#include "platform/tgeometry.h"

class TWindow;

class TScroller {
public:
    TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange);
    virtual ~TScroller() {}
    TScroller(const TScroller&) = delete;
    TScroller& operator=(const TScroller&) = delete;

    TWindow* Window;
    long XPos = 0, YPos = 0;
    long XRange, YRange;
    int XUnit, YUnit;
    int XLine = 1, YLine = 1;
    int XPage = 1, YPage = 1;
    bool AutoMode = true;

    virtual void SetUnits(int xUnit, int yUnit);
    // Clamps the position into the new range and brings the bars up to date.
    virtual void SetRange(long xRange, long yRange);
    // From the client size; at least one unit.
    virtual void SetPageSize();
    // Clamps into 0..range, scrolls the client area and repaints it at once.
    virtual void ScrollTo(long x, long y);
    void ScrollBy(long dx, long dy) { ScrollTo(XPos + dx, YPos + dy); }
    // WM_HSCROLL and WM_VSCROLL.
    virtual void HScroll(UINT code, int thumbPos);
    virtual void VScroll(UINT code, int thumbPos);
    // One automatic step from the cursor's position; nothing outside auto mode.
    virtual void AutoScroll();
    // The steps AutoScroll takes for a cursor at this client point.
    TPoint AutoScrollStep(const TPoint& cursor) const;
    // After painting: the bars show the range and position.
    virtual void EndView();
    virtual void SetSBarRange();

protected:
    bool HasWindow() const;
    HWND Handle() const;
};
