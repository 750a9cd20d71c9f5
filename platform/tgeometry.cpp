/*
 * Computes normalized, intersected and united rectangles as new values, leaving both operands
 * unchanged.
 */
#include "platform/tgeometry.h"

TRect TRect::Normalized() const
{
    TRect r(*this);
    if (r.left > r.right) { LONG t = r.left; r.left = r.right; r.right = t; }
    if (r.top > r.bottom) { LONG t = r.top; r.top = r.bottom; r.bottom = t; }
    return r;
}

TRect TRect::operator&(const TRect& o) const
{
    TRect r(left > o.left ? left : o.left, top > o.top ? top : o.top,
            right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom);
    // Rectangles that do not meet give crossed edges, for instance left 20 and right 10; such a
    // result becomes 0,0,0,0.
    if (r.IsEmpty()) r.SetEmpty();
    return r;
}

TRect TRect::operator|(const TRect& o) const
{
    if (o.IsEmpty()) return *this;
    if (IsEmpty()) return o;
    return TRect(left < o.left ? left : o.left, top < o.top ? top : o.top,
                 right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom);
}
