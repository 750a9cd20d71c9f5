/*
 * Paints pieces that each stand for a range of values, lo to hi inclusive, and show the value by a
 * picture, a position, an angle or a colour. PaintIfInRange passes over a piece whose range
 * excludes the value and otherwise calls its Paint. Constructors work out the geometry once,
 * relative to the piece's origin, and Paint adds info.x and info.y. The picture and crosshair
 * constructors enlarge the size they are handed while the others take it as it stands, so the
 * order in which pieces sharing a size are built matters.
 */
#include "document/interval.h"
#include "document/bitmap.h"
#include "document/font.h"
#include "document/palette.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A GDI object selected for the scope and deleted after it is put back.
class Selected {
public:
    // When creating the object failed, null arrives here and nothing is selected or deleted later.
    Selected(HDC dc, HGDIOBJ object) : dc(dc), object(object), old(object ? ::SelectObject(dc, object) : nullptr) {}
    ~Selected()
    {
        // The old object goes back first, because a pen or brush must not be deleted while it is
        // selected.
        if (old) ::SelectObject(dc, old);
        if (object) ::DeleteObject(object);
    }
    // A copy would delete the same object a second time.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc;
    HGDIOBJ object;
    HGDIOBJ old;
};

COLORREF DarkShade(COLORREF c)
{
    COLORREF light, dark;
    HighlightShadowColors(c, light, dark);
    return dark;
}

const double Pi = 3.14159265358979323846;

// Tells which characters may end a shortened text: a digit or one of the listed prefix letters.
bool KeepsUnit(char c) { return (c >= '0' && c <= '9') || std::strchr("GMkmun", c) != nullptr; }

} // namespace

// ---------------------------------------------------------------------------

QVInterval::QVInterval(short lo, short hi, unsigned long flags, TSize&, COLORREF colour)
    : lo(lo), hi(hi), flags(flags), colour(colour) {}

QVInterval::~QVInterval() {}

void QVInterval::PaintIfInRange(QVInterval* interval, const IntervalPaintInfo& info)
{
    // Both ends belong to the range, so two pieces sharing a limit are both painted at that value.
    if (interval && interval->lo <= info.value && info.value <= interval->hi) interval->Paint(info);
}

void QVInterval::Paint(const IntervalPaintInfo&) {}

COLORREF QVInterval::OwnOrRecordColour(const IntervalPaintInfo& info) const
{
    return ColourMode() == 2 ? info.colour : colour;
}

// Maps lo to start and hi to end: from 10 to 70 over 0..100, value 25 gives 25. Start may be
// larger than end, and a value outside the range would run past them.
double QVInterval::Interpolate(double start, double end, short value) const
{
    // A range of one value has nothing to interpolate.
    if (hi == lo) return start;
    return start + (end - start) * (double(value) - lo) / (double(hi) - lo);
}

// Brings a text to exactly n characters, by cutting it or by centring it in spaces; n of 0 or less
// leaves it alone.
RWCString FitIntervalText(const char* text, int n)
{
    RWCString t(text);
    if (n <= 0) return t;
    if (int(t.length()) > n) {
        // Drops the unit from the end before any digits: with n 8, "12.5 volts" is cut after the 5
        // and then padded to two spaces, "12.5" and two spaces. If that leaves n characters or
        // more, or nothing, the text is simply cut at n.
        int p = int(t.length());
        while (p > 0 && !KeepsUnit(t[size_t(p - 1)])) --p;
        if (p > 0 && p < n)
            t = RWCString(t.data(), size_t(p));
        else
            t = RWCString(t.data(), size_t(n));
    }
    int d = n - int(t.length());
    if (d > 0) {
        // An odd space goes to the front: three to spare give two before and one behind.
        int front = (d - 1) / 2 + 1;
        RWCString fitted(' ', size_t(front));
        fitted += t;
        fitted.append(' ', size_t(d - front));
        t = fitted;
    }
    return t;
}

unsigned long IntervalTextFormat(unsigned long flags)
{
    // Both placement bits of an axis count as left or top, as for every piece.
    unsigned long format = DT_SINGLELINE | DT_NOPREFIX;
    // Left and top need no bit, since DT_LEFT and DT_TOP are zero.
    if (!(flags & IF_LEFT)) format |= (flags & IF_RIGHT) ? DT_RIGHT : DT_CENTER;
    if (!(flags & IF_TOP)) format |= (flags & IF_BOTTOM) ? DT_BOTTOM : DT_VCENTER;
    return format;
}

// ---------------------------------------------------------------------------

QVPictureInterval::QVPictureInterval(short lo, short hi, unsigned long flags, TSize& size, const char* bitmapName,
                                     COLORREF keyColour, COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour), bitmap(nullptr), offsetX(0), offsetY(0)
{
    // Without a name or a bitmap the size is not enlarged, and painting draws nothing.
    if (!bitmapName) return;
    bitmap = GetProgramBitMap(bitmapName, keyColour);
    if (!bitmap) return;
    // Grows the size to hold the bitmap but never shrinks it. The offsets below use the size as it
    // is now; a piece built later that enlarges it does not move this one.
    size.cx = std::max<LONG>(size.cx, bitmap->Width());
    size.cy = std::max<LONG>(size.cy, bitmap->Height());
    int dx = size.cx - bitmap->Width();
    int dy = size.cy - bitmap->Height();
    // The spare room is split by the placement flags: a bitmap 30 wide in 40 leaves 10, giving
    // offset 0, 10 or, centred, 5.
    offsetX = (flags & IF_LEFT) ? 0 : (flags & IF_RIGHT) ? dx : dx / 2;
    offsetY = (flags & IF_TOP) ? 0 : (flags & IF_BOTTOM) ? dy : dy / 2;
}

// Gives back the bitmap obtained in the constructor.
QVPictureInterval::~QVPictureInterval() { ReleaseBitMap(bitmap); }

namespace {
// Mode 0 draws the bitmap as it is; modes 1 and 2 draw it transparently with the piece's own
// colour or the one in info. Any other mode draws nothing.
void DrawPicture(QVBitMap* bitmap, int mode, COLORREF own, const IntervalPaintInfo& info, int x, int y)
{
    if (!bitmap) return;
    switch (mode) {
    case 0: DrawBitMap(bitmap, info.dc, x, y, info.memDC); break;
    case 1: DrawTransparentBitMap(bitmap, info.dc, x, y, own, info.memDC); break;
    case 2: DrawTransparentBitMap(bitmap, info.dc, x, y, info.colour, info.memDC); break;
    default: break;
    }
}
} // namespace

void QVPictureInterval::Paint(const IntervalPaintInfo& info)
{
    DrawPicture(bitmap, ColourMode(), colour, info, info.x + offsetX, info.y + offsetY);
}

// ---------------------------------------------------------------------------

QVMovingPictureInterval::QVMovingPictureInterval(short lo, short hi, unsigned long flags, TSize& size,
                                                 TSize& extent, int margin, const char* bitmapName,
                                                 COLORREF keyColour, COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour), bitmap(nullptr), hiX(0), hiY(0), loX(0), loY(0)
{
    if (!bitmapName) return;
    bitmap = GetProgramBitMap(bitmapName, keyColour);
    if (!bitmap) return;
    size.cx = std::max<LONG>(size.cx, bitmap->Width());
    size.cy = std::max<LONG>(size.cy, bitmap->Height());
    int dw = size.cx - bitmap->Width(), dh = size.cy - bitmap->Height();
    // Half the spare room limits the margin, so a large one makes both ends meet in the middle
    // instead of crossing.
    int hw = dw / 2, hh = dh / 2, m = margin;
    if (flags & IF_HORIZONTAL) {
        int y = (flags & IF_TOP) ? std::min(m, hh) : (flags & IF_BOTTOM) ? std::max(hh, dh - m) : hh;
        loY = hiY = y;
        // With size 100, a bitmap 20 wide and margin 10, the spare room is 80 and the picture
        // travels from 10 to 70.
        loX = std::min(m, hw);
        hiX = std::max(hw, dw - m);
    } else {
        int x = (flags & IF_LEFT) ? std::min(m, hw) : (flags & IF_RIGHT) ? std::max(hw, dw - m) : hw;
        loX = hiX = x;
        // Upright travel has its high end at the top, so the picture rises with the value.
        hiY = std::min(m, hh);
        loY = std::max(hh, dh - m);
    }
    // Signed travel from lo to hi; for upright movement the height is zero or negative, as y grows
    // downwards.
    extent = TSize(hiX - loX, hiY - loY);
}

QVMovingPictureInterval::~QVMovingPictureInterval() { ReleaseBitMap(bitmap); }

TPoint QVMovingPictureInterval::Position(const IntervalPaintInfo& info) const
{
    if (lo == hi) return TPoint(info.x + loX, info.y + loY);
    // Rounds only after the origin is added, by cutting off the fraction.
    return TPoint(int(info.x + Interpolate(loX, hiX, info.value)), int(info.y + Interpolate(loY, hiY, info.value)));
}

void QVMovingPictureInterval::Paint(const IntervalPaintInfo& info)
{
    TPoint p = Position(info);
    DrawPicture(bitmap, ColourMode(), colour, info, p.x, p.y);
}

// ---------------------------------------------------------------------------

QVTextInterval::QVTextInterval(short lo, short hi, unsigned long flags, TSize& size, unsigned short font, int margin,
                               int fieldWidth, COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour), font(font), left(margin), top(margin), right(size.cx - margin),
      bottom(size.cy - margin), format(IntervalTextFormat(flags)), fieldWidth(fieldWidth) {}

void QVTextInterval::Paint(const IntervalPaintInfo& info)
{
    if (info.text.isNull()) return;
    RECT r = {left + info.x, top + info.y, right + info.x, bottom + info.y};
    COLORREF textColour = PaletteBlack;
    // Mode 0 and unknown modes stay black; mode 3 picks a colour to stand out against the one in
    // info.
    switch (ColourMode()) {
    case 1: textColour = colour; break;
    case 2: textColour = info.colour; break;
    case 3: textColour = ContrastTextColor(info.colour); break;
    default: break;
    }
    // Background mode, font and text colour are changed on the caller's context, so each old value
    // is kept and put back at the end.
    int oldMode = ::SetBkMode(info.dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(info.dc, FontHandle(font));
    COLORREF oldColour = ::SetTextColor(info.dc, textColour);
    // A field width of 0 draws the text whole; otherwise it is cut or padded first, so that it
    // always covers the same number of characters.
    if (fieldWidth == 0) {
        ::DrawTextA(info.dc, info.text.data(), -1, &r, format);
    } else {
        RWCString fitted = FitIntervalText(info.text.data(), fieldWidth);
        ::DrawTextA(info.dc, fitted.data(), int(fitted.length()), &r, format);
    }
    ::SetTextColor(info.dc, oldColour);
    if (oldFont) ::SelectObject(info.dc, oldFont);
    ::SetBkMode(info.dc, oldMode);
}

// ---------------------------------------------------------------------------

QVBlockInterval::QVBlockInterval(short lo, short hi, unsigned long flags, TSize& size, int edgeWidth,
                                 COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour), edgeWidth(edgeWidth), width(size.cx), height(size.cy) {}

void QVBlockInterval::Paint(const IntervalPaintInfo& info)
{
    COLORREF c = ColourMode() == 2 ? info.colour : colour;
    COLORREF light, dark;
    HighlightShadowColors(c, light, dark);
    COLORREF frame, lines;
    // The frame colour ends up on the left and top, the line colour on the right and bottom. Dark
    // frame with light lines looks sunken, the reverse looks raised, and an outline is black all
    // round.
    switch (flags & IF_EDGEMASK) {
    case 0: frame = dark; lines = light; break;
    case IF_OUTLINE:
        frame = lines = PaletteBlack;
        edgeWidth = 1; // the outline is one pixel from now on
        break;
    default: frame = light; lines = dark; break;
    }
    int x = info.x, y = info.y;
    {
        // Its own scope, so that the frame pen is put back and deleted before the next pen is
        // selected.
        Selected brush(info.dc, ::CreateSolidBrush(c));
        Selected pen(info.dc, ::CreatePen(PS_INSIDEFRAME, edgeWidth, frame));
        ::Rectangle(info.dc, x, y, x + width, y + height);
    }
    if (edgeWidth > 0) {
        Selected pen(info.dc, ::CreatePen(PS_SOLID, 1, lines));
        // Rectangle leaves out its right and bottom coordinates, so the last painted pixels lie
        // one before them.
        int r = x + width - 1, b = y + height - 1;
        // Each turn draws the bottom and right edges one pixel further in, over the frame. LineTo
        // leaves out its end point, so the top right corner pixel keeps the frame colour.
        for (int i = 0; i < edgeWidth; ++i) {
            ::MoveToEx(info.dc, x + i, b - i, nullptr);
            ::LineTo(info.dc, r - i, b - i);
            ::LineTo(info.dc, r - i, y + i);
        }
    }
}

// ---------------------------------------------------------------------------

QVNeedleInterval::QVNeedleInterval(short lo, short hi, unsigned long flags, TSize& size, int angleLo, int angleHi,
                                   int word, int margin, COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour), angleLo(angleLo), angleHi(angleHi), word(word)
{
    // These are the far limits inside the margin. With size 100 and margin 10, w is 90; a centred
    // needle turns about 50 with 40 to each side, and one placed left turns about 10 with 80 to
    // its right.
    int w = size.cx - margin, h = size.cy - margin;
    int halfW, halfH;
    if (flags & IF_LEFT) {
        centreX = margin;
        halfW = w - margin;
    } else if (flags & IF_RIGHT) {
        centreX = w;
        halfW = w - margin;
    } else {
        centreX = (w + margin) / 2;
        halfW = (w - margin) / 2;
    }
    if (flags & IF_TOP) {
        centreY = margin;
        halfH = h - margin;
    } else if (flags & IF_BOTTOM) {
        centreY = h;
        halfH = h - margin;
    } else {
        centreY = (h + margin) / 2;
        halfH = (h - margin) / 2;
    }
    // The shorter reach decides, so that the needle stays within the margins in both directions.
    radius = std::min(halfW, halfH);
}

// Angle 0 points down and angles grow clockwise, as y grows downwards: 90 points left, 180 up and
// 270 right.
TPoint QVNeedleInterval::End(const IntervalPaintInfo& info) const
{
    double angle = lo == hi ? angleLo : Interpolate(angleLo, angleHi, info.value);
    double theta = angle * Pi / 180.0;
    int cx = info.x + centreX, cy = info.y + centreY;
    return TPoint(cx + int(-radius * std::sin(theta)), cy + int(radius * std::cos(theta)));
}

void QVNeedleInterval::Paint(const IntervalPaintInfo& info)
{
    TPoint end = End(info);
    Selected pen(info.dc, ::CreatePen(PS_INSIDEFRAME, 2, OwnOrRecordColour(info)));
    ::MoveToEx(info.dc, info.x + centreX, info.y + centreY, nullptr);
    ::LineTo(info.dc, end.x, end.y);
}

// ---------------------------------------------------------------------------

QVPieInterval::QVPieInterval(short lo, short hi, unsigned long flags, TSize& size, int startAngle, int angleLo,
                             int angleHi, int margin, COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour), left(margin), top(margin), right(size.cx - margin),
      bottom(size.cy - margin), startAngle(startAngle), angleLo(angleLo), angleHi(angleHi)
{
    // Taken before the box is stretched, since the changes below would alter them.
    int w = right - left, h = bottom - top;
    // Doubles the box towards the placed side, which puts its centre on that edge: 10..90 placed
    // left becomes -70..90 with centre 10. Only the part of the pie on the other side then falls
    // in the original area.
    if (flags & IF_LEFT)
        left -= w;
    else if (flags & IF_RIGHT)
        right += w;
    if (flags & IF_TOP)
        top -= h;
    else if (flags & IF_BOTTOM)
        bottom += h;
}

void QVPieInterval::Paint(const IntervalPaintInfo& info)
{
    int l = left + info.x, t = top + info.y, r = right + info.x, b = bottom + info.y;
    // Pie takes only the direction from the centre to these points, so the length 100 is
    // arbitrary; it just has to be long enough to keep the rounding of the angle small. Angles run
    // as for the needle.
    auto radial = [&](double degrees) {
        double theta = degrees * Pi / 180.0;
        return TPoint(int(-100 * std::sin(theta) + (l + r - 1) * 0.5), int(100 * std::cos(theta) + (t + b - 1) * 0.5));
    };
    // Pie goes counterclockwise from its first point to its second by default. Passing the value
    // first therefore fills clockwise from the start angle to the value.
    TPoint value = radial(Interpolate(angleLo, angleHi, info.value));
    TPoint start = radial(startAngle);
    Selected brush(info.dc, ::CreateSolidBrush(OwnOrRecordColour(info)));
    Selected pen(info.dc, ::CreatePen(PS_INSIDEFRAME, 1, PaletteBlack));
    ::Pie(info.dc, l, t, r, b, value.x, value.y, start.x, start.y);
}

// ---------------------------------------------------------------------------

QVMovingRectangleInterval::QVMovingRectangleInterval(short lo, short hi, unsigned long flags, TSize& size,
                                                     const TRect& atLo, const TRect& atHi, int xScale, int yScale,
                                                     bool rotate, COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour)
{
    auto place = [&](const TRect& in, int& l, int& t, int& r, int& b) {
        // Scales are in sixths: with xScale 9, an edge at 12 moves to 18. Multiplying first keeps
        // the fraction until the division.
        l = in.left * xScale / 6;
        r = in.right * xScale / 6;
        t = in.top * yScale / 6;
        b = in.bottom * yScale / 6;
        if (rotate) {
            // A clockwise quarter turn in which a point (x, y) goes to (W - y, x). With W 100, the
            // rectangle 10, 20, 30, 60 becomes 40, 10, 80, 30. All four results are computed
            // before any is stored, because each needs the old values.
            int W = size.cx;
            int nl = W - b, nt = l, nr = W - t, nb = r;
            l = nl, t = nt, r = nr, b = nb;
        }
    };
    place(atLo, loLeft, loTop, loRight, loBottom);
    place(atHi, hiLeft, hiTop, hiRight, hiBottom);
}

TRect QVMovingRectangleInterval::RectFor(const IntervalPaintInfo& info) const
{
    // The four edges move independently, so the rectangle can grow or shrink on its way as well as
    // move.
    short v = info.value;
    return TRect(int(info.x + Interpolate(loLeft, hiLeft, v)), int(info.y + Interpolate(loTop, hiTop, v)),
                 int(info.x + Interpolate(loRight, hiRight, v)), int(info.y + Interpolate(loBottom, hiBottom, v)));
}

COLORREF QVMovingRectangleInterval::ColourFor(const IntervalPaintInfo& info) const
{
    switch (ColourMode()) {
    case 2: return info.colour;
    case 3: return ContrastTextColor(info.colour);
    case 4: return DarkShade(info.colour);
    default: return colour;
    }
}

void QVMovingRectangleInterval::Paint(const IntervalPaintInfo& info)
{
    TRect r = RectFor(info);
    COLORREF c = ColourFor(info);
    Selected brush(info.dc, ::CreateSolidBrush(c));
    // Pen and brush share the colour, so no border shows.
    Selected pen(info.dc, ::CreatePen(PS_INSIDEFRAME, 1, c));
    ::Rectangle(info.dc, r.left, r.top, r.right, r.bottom);
}

// ---------------------------------------------------------------------------

QVCrosshairInterval::QVCrosshairInterval(short lo, short hi, unsigned long flags, TSize& size, TSize& extent,
                                         COLORREF colour)
    : QVInterval(lo, hi, flags, size, colour)
{
    // The line travels over a fixed 102 pixels, whatever the size handed in, and the size is
    // raised to at least that.
    size.cx = std::max<LONG>(size.cx, 102);
    size.cy = std::max<LONG>(size.cy, 102);
    extent = (flags & IF_HORIZONTAL) ? TSize(102, 0) : TSize(0, 102);
}

void QVCrosshairInterval::Line(const IntervalPaintInfo& info, TPoint& from, TPoint& to) const
{
    // The share of the range below the value; a range of one value stays at its low end.
    double part = hi == lo ? 0.0 : (double(info.value) - lo) / (double(hi) - lo);
    // The flag names the direction of travel, so the line itself runs across it: an upright line
    // moves to the right. For 50 in 0..100 it stands 51 pixels from the origin.
    if (flags & IF_HORIZONTAL) {
        int x = int(info.x + 102 * part);
        from = TPoint(x, info.y);
        to = TPoint(x, info.y + 102);
    } else {
        // Measured from the bottom, so that a higher value stands higher up.
        int y = int(info.y + 102 - 102 * part);
        from = TPoint(info.x, y);
        to = TPoint(info.x + 102, y);
    }
}

void QVCrosshairInterval::Paint(const IntervalPaintInfo& info)
{
    TPoint from, to;
    Line(info, from, to);
    Selected pen(info.dc, ::CreatePen(PS_SOLID, 1, OwnOrRecordColour(info)));
    ::MoveToEx(info.dc, from.x, from.y, nullptr);
    ::LineTo(info.dc, to.x, to.y);
}
