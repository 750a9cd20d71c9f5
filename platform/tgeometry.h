// Points, sizes and rectangles over the Win32 POINT, SIZE and RECT, so every
// Win32 call takes them as they are. A rectangle is half-open: it contains its
// left and top edges but not its right and bottom ones.
#pragma once
#include <windows.h>

class TSize : public SIZE {
public:
    TSize() { cx = cy = 0; }
    TSize(int dx, int dy) { cx = dx; cy = dy; }
    TSize(const SIZE& s) { cx = s.cx; cy = s.cy; }
    bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const TSize& o) const { return !(*this == o); }
    TSize operator+(const TSize& o) const { return TSize(cx + o.cx, cy + o.cy); }
    TSize operator-(const TSize& o) const { return TSize(cx - o.cx, cy - o.cy); }
    TSize operator-() const { return TSize(-cx, -cy); }
};

class TPoint : public POINT {
public:
    TPoint() { x = y = 0; }
    TPoint(int px, int py) { x = px; y = py; }
    TPoint(const POINT& p) { x = p.x; y = p.y; }
    explicit TPoint(const TSize& s) { x = s.cx; y = s.cy; }
    // The point of a mouse message's lParam (signed coordinates).
    static TPoint FromLParam(LPARAM lp) { return TPoint((short)LOWORD(lp), (short)HIWORD(lp)); }

    bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
    TPoint operator+(const TSize& s) const { return TPoint(x + s.cx, y + s.cy); }
    TPoint operator-(const TSize& s) const { return TPoint(x - s.cx, y - s.cy); }
    TSize operator-(const TPoint& p) const { return TSize(x - p.x, y - p.y); }
    TPoint operator-() const { return TPoint(-x, -y); }
    TPoint& operator+=(const TSize& s) { x += s.cx; y += s.cy; return *this; }
    TPoint& operator-=(const TSize& s) { x -= s.cx; y -= s.cy; return *this; }
    TPoint& Offset(int dx, int dy) { x += dx; y += dy; return *this; }
    TPoint OffsetBy(int dx, int dy) const { return TPoint(x + dx, y + dy); }
};

class TRect : public RECT {
public:
    TRect() { SetEmpty(); }
    TRect(int l, int t, int r, int b) { Set(l, t, r, b); }
    TRect(const RECT& r) { Set(r.left, r.top, r.right, r.bottom); }
    TRect(const TPoint& topLeft, const TPoint& bottomRight)
    { Set(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    TRect(const TPoint& origin, const TSize& extent)
    { Set(origin.x, origin.y, origin.x + extent.cx, origin.y + extent.cy); }

    void Set(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetEmpty() { Set(0, 0, 0, 0); }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    TSize Size() const { return TSize(Width(), Height()); }
    long Area() const { return (long)Width() * Height(); }
    TPoint TopLeft() const { return TPoint(left, top); }
    TPoint TopRight() const { return TPoint(right, top); }
    TPoint BottomLeft() const { return TPoint(left, bottom); }
    TPoint BottomRight() const { return TPoint(right, bottom); }
    TPoint Center() const { return TPoint((left + right) / 2, (top + bottom) / 2); }

    // Empty: no area (also when not normalized). Null: all four zero.
    bool IsEmpty() const { return left >= right || top >= bottom; }
    bool IsNull() const { return !left && !top && !right && !bottom; }

    bool operator==(const RECT& o) const
    { return left == o.left && top == o.top && right == o.right && bottom == o.bottom; }
    bool operator!=(const RECT& o) const { return !(*this == o); }

    // Left <= right and top <= bottom, the edges swapped where needed.
    TRect Normalized() const;
    TRect& Normalize() { return *this = Normalized(); }

    bool Contains(const TPoint& p) const
    { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // The other rectangle lies wholly inside this one.
    bool Contains(const TRect& r) const
    { return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom; }
    // The two share some area.
    bool Intersects(const TRect& r) const
    { return left < r.right && r.left < right && top < r.bottom && r.top < bottom && !IsEmpty() && !r.IsEmpty(); }
    bool Touches(const TRect& r) const { return Intersects(r); }

    TRect& Offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
    TRect OffsetBy(int dx, int dy) const { return TRect(*this).Offset(dx, dy); }
    TRect& MoveTo(int x, int y) { return Offset(x - left, y - top); }
    // Grows each edge outward by dx and dy (negative values shrink).
    TRect& Inflate(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; return *this; }
    TRect InflatedBy(int dx, int dy) const { return TRect(*this).Inflate(dx, dy); }

    TRect operator+(const TSize& s) const { return OffsetBy(s.cx, s.cy); }
    TRect operator-(const TSize& s) const { return OffsetBy(-s.cx, -s.cy); }
    TRect& operator+=(const TSize& s) { return Offset(s.cx, s.cy); }
    TRect& operator-=(const TSize& s) { return Offset(-s.cx, -s.cy); }

    // Intersection; an empty result is the null rectangle.
    TRect operator&(const TRect& r) const;
    // Smallest rectangle holding both; an empty operand adds nothing.
    TRect operator|(const TRect& r) const;
    TRect& operator&=(const TRect& r) { return *this = *this & r; }
    TRect& operator|=(const TRect& r) { return *this = *this | r; }
};
