/*
 * Builds and keeps the table of control styles, where a style is a list of intervals and an
 * interval draws one part for one range of values. InitStyles fills the table through
 * RegisterStyle, whose factories assemble the intervals from bitmaps, fonts or the meter piece
 * tables. QVStyle::Paint offers the value to the intervals in the order they were added, so a
 * background has to be added before what lies on it. GetStyle falls back on row 0, so that row
 * must be registered for the fallback to work. TermStyles deletes the styles, after which no
 * pointer from GetStyle may be used.
 */
#include "document/style.h"
#include "document/font.h"
#include "document/palette.h"
#include "qv/winfuncs.h"
#include <algorithm>
#include <cstdlib>

namespace {

const COLORREF Green = PaletteRelative(RGB(0, 255, 0));
const COLORREF DarkGreen = PaletteRelative(RGB(0, 127, 0));
const COLORREF Yellow = PaletteRelative(RGB(255, 255, 0));
const COLORREF DarkYellow = PaletteRelative(RGB(127, 127, 0));
const COLORREF Red = PaletteRelative(RGB(255, 0, 0));
const COLORREF DarkRed = PaletteRelative(RGB(127, 0, 0));
const COLORREF Cyan = PaletteRelative(RGB(0, 255, 255));
const COLORREF White = PaletteRelative(RGB(255, 255, 255));
const COLORREF Black = PaletteBlack;
// The LED pictures' key is plain red, not palette-relative.
const COLORREF LedKey = 0x000000FF;

// Used as the open ends of a range. Both ends of a range belong to it, as the button picture for 0
// to 0 shows.
const short Min = -32767, Max = 32767;

// Indexed by style number. Numbers nobody registered have no style, and each lookup has to allow
// for that.
StyleTableRow StyleTable[StyleTableRows];

// BuildSize() is handed over because a picture gives its style the size. The text boxes, the alert
// text and the meters have no picture and assign it themselves.
void AddPicture(QVStyle* s, short lo, short hi, unsigned long flags, const char* bmp, COLORREF key)
{
    s->AddInterval(new QVPictureInterval(lo, hi, flags, s->BuildSize(), bmp, key, Black));
}

void AddText(QVStyle* s, short lo, short hi, unsigned long flags, unsigned short font, int fieldWidth)
{
    s->AddInterval(new QVTextInterval(lo, hi, flags, s->BuildSize(), font, 0, fieldWidth, Black));
}

// The track covers the whole range but the cap starts at 0, so a negative value shows the track
// alone.
QVStyle* MakeFader(const char* name, int number, const char* track, const char* cap, unsigned long f)
{
    QVStyle* s = new QVStyle(name, number, 0);
    AddPicture(s, Min, Max, 2, track, Green);
    s->AddInterval(new QVMovingPictureInterval(0, Max, f, s->BuildSize(), s->BuildExtent(), 4, cap, Green, Black));
    // Has to follow the cap, which is handed the extent; squaring it earlier would miss what the
    // cap puts there.
    MakeSquareExtent(s->BuildExtent());
    return s;
}

// margin comes before word here, while the needle interval takes word first. The needle starts at
// 0, so negative values show the bare knob.
QVStyle* MakeKnob(const char* name, int number, const char* bmp, int margin, int word)
{
    QVStyle* s = new QVStyle(name, number, 0);
    AddPicture(s, Min, Max, 2, bmp, Green);
    s->AddInterval(new QVNeedleInterval(0, Max, 1, s->BuildSize(), 45, 315, word, margin, Black));
    return s;
}

QVStyle* MakeCrosshair(const char* name, int number, unsigned long f)
{
    QVStyle* s = new QVStyle(name, number, 0);
    s->AddInterval(new QVCrosshairInterval(0, Max, f, s->BuildSize(), s->BuildExtent(), Black));
    return s;
}

// A text box has no picture to size it: the field of average characters of
// font 2 inside the block's edges.
QVStyle* MakeTextBox(const char* name, int number, unsigned long blockFlags, int fieldWidth)
{
    const int edge = 2;
    QVStyle* s = new QVStyle(name, number, 0);
    const TEXTMETRICA& tm = FontTextMetric(2);
    // Set before the intervals are made, since both are handed BuildSize(). With characters 7 wide
    // and 14 high, a field of 5 gives 5 * 7 + 4 + 2 = 41 by 14 + 4 + 2 = 20. The metric must be
    // that of the font passed to AddText below.
    s->BuildSize() = TSize(fieldWidth * tm.tmAveCharWidth + 2 * edge + 2, tm.tmHeight + 2 * edge + 2);
    s->AddInterval(new QVBlockInterval(Min, Max, blockFlags, s->BuildSize(), edge, Black));
    AddText(s, Min, Max, 3, 2, fieldWidth);
    return s;
}

// The only interval starts at 1, so at 0 or below nothing is drawn. The size is fixed at 12
// average characters of font 4, whatever the text.
QVStyle* MakeAlertText(const char* name, int number)
{
    QVStyle* s = new QVStyle(name, number, 0);
    const TEXTMETRICA& tm = FontTextMetric(4);
    s->BuildSize() = TSize(12 * tm.tmAveCharWidth, tm.tmHeight);
    AddText(s, 1, Max, 0x0A, 4, 0);
    return s;
}

// ends must hold pictures + 1 ascending values, and pictures may not exceed the nine names.
// Neighbours share a boundary, so at that value both are in range and the later picture is painted
// over the earlier.
QVStyle* MakeStatusButton(const char* name, int number, const short* ends, int pictures)
{
    static const char* const names[] = {"statbut0.bmp", "statbut1.bmp", "statbut2.bmp", "statbut3.bmp", "statbut4.bmp",
                                        "statbut5.bmp", "statbut6.bmp", "statbut7.bmp", "statbut8.bmp"};
    QVStyle* s = new QVStyle(name, number, 0);
    for (int i = 0; i < pictures; ++i) AddPicture(s, ends[i], ends[i + 1], 0, names[i], White);
    return s;
}

// One meter piece on the 12 x 180 grid.
struct MeterPiece {
    short lo, hi;
    TRect atLo, atHi;
    unsigned long flags;
    COLORREF colour;
};

#define FIXED(l, t, r, b) TRect(l, t, r, b), TRect(l, t, r, b)
// The moving bar starts at 1, so at 0 only the first piece is in range.
const MeterPiece Level[] = {
    {0, Max, FIXED(0, 0, 12, 180), 4, Black},
    {1, Max, TRect(0, 180, 12, 180), TRect(0, 0, 12, 180), 2, Black},
};
const MeterPiece Peak[] = {
    {1, Max, TRect(0, 177, 12, 180), TRect(0, 0, 12, 3), 2, Black},
};
// The zones match the value ranges: 19660 is 0.6 of 32767 and row 72 is 0.6 of the way from 180 to
// 0; 29490 and row 18 are both at 0.9. Dark pieces come first as the unlit ground. At 25000 the
// lower zone is full green, yellow moves over dark yellow in the middle, and the top stays dark
// red.
const MeterPiece LevelTriColour[] = {
    {0, 19660, FIXED(0, 72, 12, 180), 1, DarkGreen},
    {0, 29490, FIXED(0, 18, 12, 72), 1, DarkYellow},
    {0, Max, FIXED(0, 0, 12, 18), 1, DarkRed},
    {1, 19660, TRect(0, 180, 12, 180), TRect(0, 72, 12, 180), 1, Green},
    {19661, Max, FIXED(0, 72, 12, 180), 1, Green},
    {19661, 29490, TRect(0, 72, 12, 72), TRect(0, 18, 12, 72), 1, Yellow},
    {29491, Max, FIXED(0, 18, 12, 72), 1, Yellow},
    {29491, Max, TRect(0, 18, 12, 18), TRect(0, 0, 12, 18), 1, Red},
};
// One piece is in range for each value from 1 up. Each starts with the rectangle the one before
// ended on, so the mark changes colour without a jump.
const MeterPiece PeakTriColour[] = {
    {1, 19660, TRect(0, 177, 12, 180), TRect(0, 71, 12, 73), 1, Green},
    {19661, 29490, TRect(0, 71, 12, 73), TRect(0, 17, 12, 19), 1, Yellow},
    {29491, Max, TRect(0, 17, 12, 19), TRect(0, 0, 12, 3), 1, Red},
};
// Runs against the level meter: the bar hangs from row 0, is full at value 0 and has shrunk to
// nothing at Max.
const MeterPiece Reduction[] = {
    {0, Max, FIXED(0, 0, 12, 180), 4, Black},
    {0, Max, TRect(0, 0, 12, 180), TRect(0, 0, 12, 0), 2, Black},
};
// Row 90 is the centre and belongs to value 16383. Below it the red bar shrinks towards the centre
// as the value rises; above it the green bar grows away from it. At 16383 both are in range with
// no height.
const MeterPiece Gain[] = {
    {0, Max, FIXED(0, 90, 12, 180), 1, DarkRed},
    {0, 16383, TRect(0, 90, 12, 180), TRect(0, 90, 12, 90), 1, Red},
    {0, Max, FIXED(0, 0, 12, 90), 1, DarkGreen},
    {16383, Max, TRect(0, 90, 12, 90), TRect(0, 0, 12, 90), 1, Green},
};
// Green ends at 8191, a quarter of the range, and at row 135, a quarter of the height. The red
// zone is the last single row, from 32440 on.
const MeterPiece LevelLinear[] = {
    {0, 8191, FIXED(0, 135, 12, 180), 1, DarkGreen},
    {0, 32439, FIXED(0, 1, 12, 135), 1, DarkYellow},
    {0, Max, FIXED(0, 0, 12, 1), 1, DarkRed},
    {0, 8191, TRect(0, 180, 12, 180), TRect(0, 135, 12, 180), 1, Green},
    {8192, Max, FIXED(0, 135, 12, 180), 1, Green},
    {8191, 32439, TRect(0, 135, 12, 135), TRect(0, 1, 12, 135), 1, Yellow},
    {32440, Max, FIXED(0, 1, 12, 135), 1, Yellow},
    {32440, Max, TRect(0, 1, 12, 1), TRect(0, 0, 12, 1), 1, Red},
};
const MeterPiece PeakLinear[] = {
    {1, 8191, TRect(0, 177, 12, 180), TRect(0, 134, 12, 136), 1, Green},
    {8192, 32439, TRect(0, 134, 12, 136), TRect(0, 0, 12, 2), 1, Yellow},
    {32440, Max, TRect(0, 0, 12, 2), TRect(0, 0, 12, 3), 1, Red},
};
#undef FIXED

struct MeterSetPieces {
    const MeterPiece* pieces;
    int count;
};
#define SET(a) {a, int(sizeof a / sizeof a[0])}
// MakeMeterStyle uses a MeterSet value as the index, so the order here must follow that enum. The
// first six also match MeterNames.
const MeterSetPieces MeterSets[] = {SET(Level),     SET(Peak), SET(LevelTriColour),   SET(PeakTriColour),
                                    SET(Reduction), SET(Gain), SET(LevelLinear), SET(PeakLinear)};
#undef SET

const char* const MeterNames[] = {"meter - level", "meter - peak", "meter - level(tri-color)",
                                  "meter - peak (tri-color)", "meter - reduction", "meter - gain"};

void RegisterMeters()
{
    // Factories know only name and number; the number says which set and how.
    StyleFactory f = [](const char* name, int number) -> QVStyle* {
        // The last digit less one picks the set and the tens pick the layout. 73 gives set 2, the
        // tri-colour level, with group 7: rotated and half length.
        int group = number / 10, set = number % 10 - 1;
        bool rotate = group == 6 || group == 7;
        int yScale = (group == 5 || group == 7) ? 3 : 6;
        // The linear meters share the tens of the half-length ones but are full length, so they
        // are taken out before the general rule would give them a yScale of 3.
        if (number == 57) return MakeMeterStyle(name, number, MeterLevelLinear, 6, 6, false);
        if (number == 58) return MakeMeterStyle(name, number, MeterPeakLinear, 6, 6, false);
        return MakeMeterStyle(name, number, MeterSet(set), 6, yScale, rotate);
    };
    // Each pass registers one set in four layouts; for i = 2 these are 43, 53, 63 and 73, the
    // numbers the factory takes apart.
    for (int i = 0; i < 6; ++i) {
        RWCString half = RWCString(MeterNames[i]) + ", 1/2 len";
        RWCString h = RWCString("h ") + MeterNames[i];
        RWCString hHalf = h + ", 1/2 len";
        RegisterStyle(f, MeterNames[i], 41 + i);
        RegisterStyle(f, half, 51 + i);
        RegisterStyle(f, h, 61 + i);
        RegisterStyle(f, hHalf, 71 + i);
    }
    RegisterStyle(f, "meter - level, linear", 57);
    RegisterStyle(f, "meter - peak, linear", 58);
}

} // namespace

// ---------------------------------------------------------------------------

QVStyle::QVStyle(const char* name, int number, int upRev)
    : name(name), size(0, 0), extent(256, 256), number(number), upRev(upRev) {}

// The style owns the intervals passed to AddInterval, so an interval may belong to one style only.
QVStyle::~QVStyle()
{
    for (QVInterval* i : intervals) delete i;
}

void QVStyle::AddInterval(QVInterval* interval)
{
    if (interval) intervals.push_back(interval);
}

void QVStyle::Paint(HDC dc, short value, int x, int y, const char* text, COLORREF colour, HDC memDC) const
{
    IntervalPaintInfo info{dc, memDC, x, y, value, RWCString(text), colour};
    // The order of the list is the order of painting. An interval whose range misses the value
    // draws nothing, and a value outside all ranges leaves the background as it was.
    for (QVInterval* i : intervals) QVInterval::PaintIfInRange(i, info);
}

// Looks at the kinds of the intervals, not at their ranges, so it answers true even for a style
// whose text shows at some values only.
bool QVStyle::DrawsText() const
{
    for (QVInterval* i : intervals)
        if (dynamic_cast<QVTextInterval*>(i)) return true;
    return false;
}

// Signs are dropped and the larger side wins: 12 by -90 becomes 90 by 90.
void MakeSquareExtent(TSize& extent)
{
    int side = std::max(std::abs(int(extent.cx)), std::abs(int(extent.cy)));
    extent = TSize(side, side);
}

// A number outside the table or a null factory is ignored. Registering a number again deletes its
// style, so pointers taken from GetStyle for it go stale.
void RegisterStyle(StyleFactory factory, const char* name, int number)
{
    if (number < 0 || number >= StyleTableRows || !factory) return;
    StyleTableRow& row = StyleTable[number];
    delete row.style;
    row.number = number;
    row.name = name;
    row.style = factory(name, number);
}

// Negative values show pressed, exactly 0 shows off and positive ones show on. The text comes last
// and spans all three, so it lies on whichever picture is drawn.
QVStyle* MakeButtonStyle(const char* name, int number, const char* pressed, const char* off, const char* on)
{
    QVStyle* s = new QVStyle(name, number, 0);
    AddPicture(s, Min, -1, 2, pressed, Green);
    AddPicture(s, 0, 0, 2, off, Green);
    AddPicture(s, 1, Max, 2, on, Green);
    AddText(s, Min, Max, 3, 2, 0);
    return s;
}

// Values below threshold show bitmapA, the rest bitmapB: with threshold 1, 0 gives A and 1 gives
// B. threshold must be above -32768, because threshold - 1 goes back into a short.
QVStyle* MakeTwoStateStyle(const char* name, int number, unsigned long flags, const char* bitmapA, short threshold,
                           const char* bitmapB, COLORREF keyColour, int upRev)
{
    QVStyle* s = new QVStyle(name, number, upRev);
    AddPicture(s, Min, short(threshold - 1), flags, bitmapA, keyColour);
    AddPicture(s, threshold, Max, flags, bitmapB, keyColour);
    return s;
}

QVStyle* MakeMeterStyle(const char* name, int number, MeterSet set, int xScale, int yScale, bool rotate)
{
    QVStyle* s = new QVStyle(name, number, 1);
    // No picture sizes a meter: the grid scaled, turned for the rotated sets so
    // that the rotation lays the bar inside the style from x 0.
    int across = 12 * xScale / 6, along = 180 * yScale / 6;
    s->BuildSize() = rotate ? TSize(along, across) : TSize(across, along);
    const MeterSetPieces& p = MeterSets[set];
    for (int i = 0; i < p.count; ++i) {
        const MeterPiece& m = p.pieces[i];
        s->AddInterval(new QVMovingRectangleInterval(m.lo, m.hi, m.flags, s->BuildSize(), m.atLo, m.atHi, xScale,
                                                     yScale, rotate, m.colour));
    }
    return s;
}

void InitStyles()
{
    QVcursorWait wait;
    // Row 0 is what GetStyle returns for unknown numbers and StyleNumberByName for unknown names.
    RegisterStyle([](const char* n, int k) -> QVStyle* {
        QVStyle* s = new QVStyle(n, k, 0);
        AddPicture(s, Min, Max, 0, "error.bmp", White);
        AddText(s, Min, Max, 0, 1, 6);
        return s;
    }, "missing style", 0);
    RegisterStyle([](const char* n, int k) { return MakeFader(n, k, "normfade.bmp", "normknob.bmp", 2); },
                  "fader - normal", 2);
    RegisterStyle([](const char* n, int k) { return MakeKnob(n, k, "knob.bmp", 5, 2); }, "knob - normal", 3);
    RegisterStyle([](const char* n, int k) { return MakeKnob(n, k, "knobtiny.bmp", 1, 1); }, "knob - tiny", 4);
    RegisterStyle([](const char* n, int k) { return MakeFader(n, k, "grphfade.bmp", "grphknob.bmp", 2); },
                  "fader - graphic eq", 5);
    RegisterStyle([](const char* n, int k) { return MakeFader(n, k, "23fade.bmp", "normknob.bmp", 2); },
                  "fader - 2/3 length", 6);
    // The two crosshairs differ in their flags alone.
    RegisterStyle([](const char* n, int k) { return MakeCrosshair(n, k, 2); }, "crosshair - horizontal", 7);
    RegisterStyle([](const char* n, int k) { return MakeCrosshair(n, k, 0x82); }, "crosshair - vertical", 8);
    RegisterStyle([](const char* n, int k) { return MakeButtonStyle(n, k, "buttonx.bmp", "button0.bmp", "button1.bmp"); },
                  "button - normal", 10);
    RegisterStyle([](const char* n, int k) { return MakeButtonStyle(n, k, "desk.bmp", "desk0.bmp", "desk1.bmp"); },
                  "button - small", 11);
    RegisterStyle([](const char* n, int k) {
        return MakeTwoStateStyle(n, k, 2, "incbttn0.bmp", 0, "incbttn1.bmp", Cyan, 0);
    }, "button - up (narrow)", 13);
    RegisterStyle([](const char* n, int k) {
        return MakeTwoStateStyle(n, k, 2, "decbttn0.bmp", 0, "decbttn1.bmp", Cyan, 0);
    }, "button - down (narrow)", 14);
    RegisterStyle([](const char* n, int k) {
        return MakeTwoStateStyle(n, k, 2, "incbttn2.bmp", 0, "incbttn3.bmp", Cyan, 0);
    }, "button - up (wide)", 15);
    RegisterStyle([](const char* n, int k) {
        return MakeTwoStateStyle(n, k, 2, "decbttn2.bmp", 0, "decbttn3.bmp", Cyan, 0);
    }, "button - down (wide)", 16);
    RegisterStyle([](const char* n, int k) { return MakeButtonStyle(n, k, "sbutx.bmp", "sbut0.bmp", "sbut1.bmp"); },
                  "button - square", 17);
    RegisterStyle([](const char* n, int k) { return MakeButtonStyle(n, k, "sbutxs.bmp", "sbut0s.bmp", "sbut1s.bmp"); },
                  "button - square, small", 18);
    // Reversed by swapping the last two bitmaps: value 0 shows button1.bmp and positive values
    // button0.bmp.
    RegisterStyle([](const char* n, int k) { return MakeButtonStyle(n, k, "buttonx.bmp", "button1.bmp", "button0.bmp"); },
                  "button - reverse action", 19);
    RegisterStyle([](const char* n, int k) { return MakeTextBox(n, k, 0x402, 5); }, "text box - 5 char", 22);
    RegisterStyle([](const char* n, int k) { return MakeTextBox(n, k, 2, 6); }, "text box - inset, 6 char", 25);
    RegisterStyle([](const char* n, int k) { return MakeTextBox(n, k, 0x202, 6); }, "text box - popout, 6 char", 26);
    RegisterStyle([](const char* n, int k) { return MakeTextBox(n, k, 0x402, 6); }, "text box - 6 char", 27);
    RegisterStyle([](const char* n, int k) { return MakeAlertText(n, k); }, "text box - alert text", 28);
    RegisterStyle([](const char* n, int k) {
        return MakeTwoStateStyle(n, k, 2, "ledoff.bmp", 1, "ledon.bmp", LedKey, 1);
    }, "led - normal", 30);
    // Has no picture for values below 1, so whatever lies beneath stays visible. Style 35 is the
    // counterpart, drawn from 0 downwards.
    RegisterStyle([](const char* n, int k) -> QVStyle* {
        QVStyle* s = new QVStyle(n, k, 1);
        AddPicture(s, 1, Max, 2, "ledon.bmp", LedKey);
        return s;
    }, "led - transparent", 33);
    RegisterStyle([](const char* n, int k) {
        return MakeTwoStateStyle(n, k, 2, "ledon.bmp", 1, "ledoff.bmp", LedKey, 1);
    }, "led - reverse action", 34);
    RegisterStyle([](const char* n, int k) -> QVStyle* {
        QVStyle* s = new QVStyle(n, k, 1);
        AddPicture(s, Min, 0, 2, "ledon.bmp", LedKey);
        return s;
    }, "led - reverse, transparent", 35);
    RegisterMeters();
    RegisterStyle([](const char* n, int k) {
        // Steps of 5460 shifted by half a step, so multiples of 5460 fall in the middle of a
        // picture: 10920 lies between 8190 and 13650 and shows the third. Style 81 does the same
        // with steps of 4094.
        static const short ends[] = {Min, 2730, 8190, 13650, 19110, 24570, 30030, Max};
        return MakeStatusButton(n, k, ends, 7);
    }, "senate - status button 1", 80);
    RegisterStyle([](const char* n, int k) {
        static const short ends[] = {Min, 2047, 6141, 10235, 14329, 18423, 22517, 26611, 30705, Max};
        return MakeStatusButton(n, k, ends, 9);
    }, "senate - status button 2", 81);
    RegisterStyle([](const char* n, int k) { return MakeFader(n, k, "hfade.bmp", "hknob.bmp", 0x82); },
                  "h fader - normal", 90);
    RegisterStyle([](const char* n, int k) { return MakeFader(n, k, "h23fade.bmp", "hknob.bmp", 0x82); },
                  "h fader - 2/3 length", 91);
    RegisterStyle([](const char* n, int k) { return MakeFader(n, k, "grphfadn.bmp", "grphknon.bmp", 2); },
                  "fader - narrow graphic eq", 92);
}

// Row 0 goes as well, so GetStyle returns null from here until InitStyles runs again.
void TermStyles()
{
    for (StyleTableRow& row : StyleTable) {
        delete row.style;
        row.style = nullptr;
        row.name = "";
    }
}

QVStyle* GetStyle(int number)
{
    if (number < 0 || number >= StyleTableRows || !StyleTable[number].style) return StyleTable[0].style;
    return StyleTable[number].style;
}

// Case is ignored and the lowest matching number wins. The answer 0 stands for the missing style
// as well as for a null or unknown name.
int StyleNumberByName(const char* name)
{
    if (!name) return 0;
    for (int i = 0; i < StyleTableRows; ++i)
        if (StyleTable[i].style && ::lstrcmpiA(StyleTable[i].name.data(), name) == 0) return i;
    return 0;
}

void EnumStyleNames(StyleNameFunc callback, void* data)
{
    if (!callback) return;
    for (const StyleTableRow& row : StyleTable)
        if (!row.name.isNull()) callback(row.name.data(), data);
}

// Numbers outside the table are drawn to its nearest end, so -5 answers row 0. The row may have no
// style, as the fallback of GetStyle does not apply here.
const StyleTableRow& StyleTableEntry(int number)
{
    return StyleTable[number < 0 ? 0 : (number >= StyleTableRows ? StyleTableRows - 1 : number)];
}
