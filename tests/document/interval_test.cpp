/*
 * Checks the layout arithmetic and the drawing of interval objects. A test builds an interval with
 * a low and a high value, placement flags and a TSize, then compares the positions, rectangles or
 * text formats it answers with results worked out by hand. The TSize goes in by reference and
 * pictures and crosshairs can enlarge it, so intervals that share one must be built in order, the
 * track before the cap that moves on it. Most tests need no device context; the block and pie
 * tests paint on a Canvas and read the pixels back.
 */
#include "document/bitmap.h"
#include "document/interval.h"
#include "document/palette.h"
#include "document/style.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "support/bmpfile.h"
#include "support/canvas.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Fixture pictures of known sizes in a bitmap folder of their own, so that
// no placeholder's 128 x 128 comes into the arithmetic.
class Intervals : public ::testing::Test {
protected:
    void SetUp() override
    {
        Picture("track.bmp", 20, 120);
        Picture("cap.bmp", 16, 10);
        Picture("htrack.bmp", 120, 20);
        Picture("hcap.bmp", 10, 16);
        Picture("small.bmp", 8, 6);
        // The intervals are given bare file names, so the pictures are written and their folder is
        // named in the ini before the globals are reset and the cache starts.
        IniWriteString("Directories", "BitmapPath", dir.path().c_str());
        ResetProgramGlobals();
        InitBitMapCache();
    }
    void TearDown() override
    {
        // Undoes SetUp with the cache ended first, while its folder is still configured; the
        // globals are reset last, after the folder entry has been cleared.
        TermBitMapCache();
        IniWriteString("Directories", "BitmapPath", nullptr);
        ResetProgramGlobals();
    }
    void Picture(const char* name, int w, int h)
    {
        testenv::WriteFile(dir.file(name), bmpfile::MakeBmp(24, w, h, bmpfile::Fill(RGB(10, 20, 30))));
    }
    // The null contexts are enough for tests that only ask for positions or count calls; a test
    // that paints has to supply real ones.
    static IntervalPaintInfo Info(short value, int x = 0, int y = 0, HDC dc = nullptr, HDC mem = nullptr)
    {
        return IntervalPaintInfo{dc, mem, x, y, value, RWCString("12"), PaletteBlack};
    }
    testenv::TempDir dir;
};

// Counts the calls instead of drawing, so the range check in PaintIfInRange can be observed
// without a device context.
class CountingInterval : public QVInterval {
public:
    CountingInterval(short lo, short hi, TSize& size) : QVInterval(lo, hi, 0, size, 0) {}
    void Paint(const IntervalPaintInfo&) override { ++paints; }
    int paints = 0;
};

} // namespace

TEST_F(Intervals, RangesIncludeBothEnds)
{
    // Both bounds belong to the range, and -32768 lies one below the lowest bound used, so an
    // interval that starts at -32767 does not paint it.
    struct { short lo, hi, value; bool paints; } cases[] = {
        {-32767, -1, -1, true}, {-32767, -1, 0, false}, {-32767, -1, -32767, true}, {-32767, -1, -32768, false},
        {0, 0, 0, true},        {0, 0, 1, false},       {0, 0, -1, false},          {1, 32767, 32767, true},
    };
    for (const auto& c : cases) {
        TSize size;
        CountingInterval i(c.lo, c.hi, size);
        QVInterval::PaintIfInRange(&i, Info(c.value));
        EXPECT_EQ(c.paints ? 1 : 0, i.paints) << c.lo << ".." << c.hi << " at " << c.value;
    }
}

TEST_F(Intervals, PicturesGrowTheSizeAndArePlaced)
{
    // With no side flag the 8 x 6 picture is centred in 20 x 120: (20 - 8) / 2 = 6 and (120 - 6) /
    // 2 = 57. 0x08 is left, 0x10 right (20 - 8 = 12), 0x20 top and 0x40 bottom (120 - 6 = 114);
    // 0x48 sets both axes.
    struct { unsigned long flags; int x, y; } cases[] = {
        {0, 6, 57}, {0x08, 0, 57}, {0x10, 12, 57}, {0x20, 6, 0}, {0x40, 6, 114}, {0x48, 0, 114},
    };
    for (const auto& c : cases) {
        TSize size;
        QVPictureInterval track(-32767, 32767, 2, size, "track.bmp", 0, 0);
        QVPictureInterval small(-32767, 32767, c.flags, size, "small.bmp", 0, 0);
        EXPECT_EQ(TSize(20, 120), size);
        EXPECT_EQ(TPoint(c.x, c.y), small.Offset()) << std::hex << c.flags;
    }
    // Each dimension grows on its own: the width goes from 4 to 20, while the height of 200
    // already exceeds 120 and stays.
    TSize size(4, 200);
    QVPictureInterval grown(0, 0, 0, size, "track.bmp", 0, 0);
    EXPECT_EQ(TSize(20, 200), size);
    TSize none;
    QVPictureInterval nameless(0, 0, 0, none, nullptr, 0, 0);
    EXPECT_EQ(nullptr, nameless.GetBitMap());
    EXPECT_EQ(TSize(0, 0), none);
}

TEST_F(Intervals, MovingPictureTravelsAndInterpolates)
{
    TSize size, extent(256, 256);
    QVPictureInterval track(-32767, 32767, 2, size, "track.bmp", 0, 0);
    // The margin of 4 bounds the travel: the high end is at y = 4 and the low end at 120 - 10 - 4
    // = 106. The extent passed in is overwritten with high minus low, 4 - 106 = -102, and its sign
    // gives the direction until MakeSquareExtent makes both sides 102.
    QVMovingPictureInterval cap(0, 32767, 2, size, extent, 4, "cap.bmp", 0, 0);
    EXPECT_EQ(TSize(20, 120), size);
    EXPECT_EQ(TPoint(2, 4), cap.AtHi());
    EXPECT_EQ(TPoint(2, 106), cap.AtLo());
    EXPECT_EQ(TSize(0, -102), extent);
    MakeSquareExtent(extent);
    EXPECT_EQ(TSize(102, 102), extent);
    EXPECT_EQ(TPoint(2, 55), cap.Position(Info(16383)));
    EXPECT_EQ(TPoint(2, 106), cap.Position(Info(0)));
    EXPECT_EQ(TPoint(2, 4), cap.Position(Info(32767)));
    // Truncation comes after x and y are added: 0.0015 past 55 and 1055.
    EXPECT_EQ(TPoint(1002, 1055), cap.Position(Info(16383, 1000, 1000)));
    EXPECT_EQ(TPoint(-998, -944), cap.Position(Info(16383, -1000, -1000))); // toward zero

    TSize hsize, hextent;
    QVPictureInterval htrack(-32767, 32767, 2, hsize, "htrack.bmp", 0, 0);
    // 0x80 turns the travel horizontal, and then the low end is on the left: 4 up to 120 - 10 - 4
    // = 106.
    QVMovingPictureInterval hcap(0, 32767, 0x82, hsize, hextent, 4, "hcap.bmp", 0, 0);
    EXPECT_EQ(TPoint(4, 2), hcap.AtLo());
    EXPECT_EQ(TPoint(106, 2), hcap.AtHi());
    EXPECT_EQ(TSize(102, 0), hextent);

    // A one-value range stands at its lo position; placement on the other axis.
    TSize s2, e2;
    QVPictureInterval t2(0, 0, 0, s2, "track.bmp", 0, 0);
    QVMovingPictureInterval fixedCap(5, 5, 0x10, s2, e2, 4, "cap.bmp", 0, 0);
    EXPECT_EQ(TPoint(2, 106), fixedCap.Position(Info(5))); // max(hw 2, dw 4 - margin 4)
    EXPECT_EQ(TPoint(2, 4), fixedCap.AtHi());
}

TEST(IntervalText, Fitting)
{
    // The result has exactly n characters, padded or cut, except that n = 0 returns the text
    // unchanged. An odd number of spare blanks puts the extra one in front.
    struct { const char* text; int n; const char* fitted; } cases[] = {
        {"-12.5 dB", 6, " -12.5"},  // the blank and the unit go, one blank in front
        {"abc", 6, "  abc "},       // two blanks before, one after
        {"123456", 6, "123456"},
        {"1.5 kHz", 5, "1.5 k"},    // the prefix found at 5, not below 5: cut
        {"1.5 kHz", 6, " 1.5 k"},   // the prefix kept: found at 5, below 6
        {"12 dB", 3, " 12"},
        {"letters", 4, "lett"},     // nothing to keep: cut
        {"", 3, "   "},
        {"anything", 0, "anything"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.fitted), std::string(FitIntervalText(c.text, c.n).data())) << c.text << " in " << c.n;
}

TEST(IntervalText, FormatAndRectangle)
{
    const unsigned long base = DT_SINGLELINE | DT_NOPREFIX;
    EXPECT_EQ(0x820ul, base);
    // Only the four side bits matter, so 0x0A gives the same format as 0x08. DT_LEFT and DT_TOP
    // are 0, which is why left and top add nothing to the base.
    struct { unsigned long flags, format; } cases[] = {
        {0, base | DT_CENTER | DT_VCENTER},      {0x08, base | DT_VCENTER},
        {0x10, base | DT_RIGHT | DT_VCENTER},    {0x20, base | DT_CENTER},
        {0x40, base | DT_CENTER | DT_BOTTOM},    {0x0A, base | DT_VCENTER},
        {0x53, base | DT_RIGHT | DT_BOTTOM},     {0x78, base},  // both bits: left and top
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format, IntervalTextFormat(c.flags)) << std::hex << c.flags;
        TSize size(40, 20);
        QVTextInterval t(0, 0, c.flags, size, 2, 3, 6, 0);
        EXPECT_EQ(c.format, t.Format());
        EXPECT_EQ(TRect(3, 3, 37, 17), t.Rect());
    }
}

TEST(IntervalNeedle, EndsOfAKnob)
{
    TSize size(40, 40);
    // The angle runs clockwise from straight down, 45 to 315 degrees over the range. The radius is
    // 20 - 5 = 15, and the offset is truncated before it is added to the centre: 15 * sin 45 =
    // 10.6 becomes 10, giving (10, 30) and not (9, 30).
    QVNeedleInterval n(0, 32767, 1, size, 45, 315, 2, 5, PaletteBlack);
    EXPECT_EQ(TPoint(20, 20), n.Centre());
    EXPECT_EQ(15, n.Radius());
    auto end = [&](short v) { return n.End(IntervalPaintInfo{nullptr, nullptr, 0, 0, v, RWCString(), 0}); };
    EXPECT_EQ(TPoint(10, 30), end(0));      // down-left
    EXPECT_EQ(TPoint(20, 6), end(16383));   // up (179.99 degrees, truncated)
    EXPECT_EQ(TPoint(30, 30), end(32767));  // down-right
    // Placement moves the centre to the margin or the far edge.
    TSize s2(40, 30);
    // With the centre in a corner the radius may use the whole side less both margins, and the
    // shorter side decides: 30 - 2 * 5 = 20.
    QVNeedleInterval corner(0, 1, 0x08 | 0x40, s2, 0, 90, 1, 5, 0);
    EXPECT_EQ(TPoint(5, 25), corner.Centre());
    EXPECT_EQ(20, corner.Radius());
}

TEST(IntervalCrosshair, GrowsAndMoves)
{
    TSize size(10, 300), extent(256, 256);
    // The size is raised to at least 102 each way, so the width of 10 grows and the height of 300
    // stays. The line is still only 102 long: from y = 9 to 111.
    QVCrosshairInterval v(0, 32767, 0x82, size, extent, 0);
    EXPECT_EQ(TSize(102, 300), size);
    EXPECT_EQ(TSize(102, 0), extent);
    TPoint from, to;
    v.Line(IntervalPaintInfo{nullptr, nullptr, 7, 9, 32767, RWCString(), 0}, from, to);
    EXPECT_EQ(TPoint(109, 9), from);
    EXPECT_EQ(TPoint(109, 111), to);

    TSize s2, e2;
    // Without 0x80 the line is horizontal and rises with the value: 0 puts it at 9 + 102 = 111 and
    // 32767 at 9, although the extent is reported as positive.
    QVCrosshairInterval h(0, 32767, 2, s2, e2, 0);
    EXPECT_EQ(TSize(102, 102), s2);
    EXPECT_EQ(TSize(0, 102), e2);
    h.Line(IntervalPaintInfo{nullptr, nullptr, 7, 9, 0, RWCString(), 0}, from, to);
    EXPECT_EQ(TPoint(7, 111), from);
    EXPECT_EQ(TPoint(109, 111), to);
    h.Line(IntervalPaintInfo{nullptr, nullptr, 7, 9, 32767, RWCString(), 0}, from, to);
    EXPECT_EQ(TPoint(7, 9), from);
}

TEST(IntervalRectangle, ScaledRotatedAndInterpolated)
{
    TSize size(12, 90);
    // Vertical coordinates are scaled by 3 / 6 and truncated, so 177 becomes 88 and 3 becomes 1;
    // the width of 12 is kept.
    QVMovingRectangleInterval half(1, 32767, 2, size, TRect(0, 177, 12, 180), TRect(0, 0, 12, 3), 6, 3, false, 0);
    EXPECT_EQ(TRect(0, 88, 12, 90), half.AtLo());
    EXPECT_EQ(TRect(0, 0, 12, 1), half.AtHi());

    TSize wide(90, 12);
    // The turn works on coordinates already truncated: 90 - 88 = 2, where 90 - 88.5 would have
    // truncated to 1.
    QVMovingRectangleInterval turned(1, 32767, 2, wide, TRect(0, 177, 12, 180), TRect(0, 0, 12, 3), 6, 3, true, 0);
    EXPECT_EQ(TRect(0, 0, 2, 12), turned.AtLo());   // (W - bottom, left, W - top, right)
    EXPECT_EQ(TRect(89, 0, 90, 12), turned.AtHi());

    TSize full(12, 180);
    // The low rectangle is empty at the bottom edge and the high one is full, so only the top
    // moves: 180 - 180 * 16383 / 32767 = 90.0027, plus 200 for the position.
    QVMovingRectangleInterval bar(0, 32767, 2, full, TRect(0, 180, 12, 180), TRect(0, 0, 12, 180), 6, 6, false, 0);
    IntervalPaintInfo info{nullptr, nullptr, 100, 200, 16383, RWCString(), 0};
    EXPECT_EQ(TRect(100, 290, 112, 380), bar.RectFor(info));   // 290.0027 truncated
    info.colour = PaletteRelative(RGB(200, 100, 50));
    EXPECT_EQ(info.colour, bar.ColourFor(info));
}

TEST(IntervalBlock, OutlineBecomesOnePixel)
{
    testenv::Canvas canvas(40, 30, RGB(255, 255, 255));
    const COLORREF c = PaletteRelative(AppPaletteEntry(9));
    // With 0x400 set, painting brings the edge to one pixel whatever width it was built with;
    // without it the width stays. The second Paint shows that repainting changes nothing further.
    struct { unsigned long flags; int builtEdge, paintedEdge; } cases[] = {
        {0x402, 2, 1}, {0x400, 5, 1}, {0x002, 2, 2}, {0x202, 3, 3},
    };
    for (const auto& k : cases) {
        TSize size(20, 10);
        QVBlockInterval b(-32767, 32767, k.flags, size, k.builtEdge, 0);
        EXPECT_EQ(TSize(20, 10), b.Size());
        IntervalPaintInfo info{canvas.dc, canvas.mem, 5, 5, 0, RWCString(), c};
        b.Paint(info);
        EXPECT_EQ(k.paintedEdge, b.EdgeWidth()) << std::hex << k.flags;
        b.Paint(info);
        EXPECT_EQ(k.paintedEdge, b.EdgeWidth()) << std::hex << k.flags;
    }
    // The last outline painted: black frame, the colour inside, nothing outside.
    TSize size(20, 10);
    QVBlockInterval outline(-32767, 32767, 0x402, size, 2, 0);
    testenv::Canvas fresh(40, 30, RGB(255, 255, 255));
    outline.Paint(IntervalPaintInfo{fresh.dc, fresh.mem, 5, 5, 0, RWCString(), c});
    // A 20 x 10 block at (5, 5) covers columns 5 to 24 and rows 5 to 14, so (24, 14) is its last
    // corner and (25, 15) is already outside.
    EXPECT_EQ(RGB(0, 0, 0), fresh.At(5, 5));
    EXPECT_EQ(RGB(0, 0, 0), fresh.At(24, 14));
    // The mask drops the top byte of the palette-relative colour, since pixels read back hold
    // plain RGB.
    EXPECT_EQ(c & 0xFFFFFF, fresh.At(6, 6));
    EXPECT_EQ(c & 0xFFFFFF, fresh.At(15, 10));
    EXPECT_EQ(RGB(255, 255, 255), fresh.At(25, 15));
    EXPECT_EQ(RGB(255, 255, 255), fresh.At(4, 4));
}

TEST(IntervalPie, RectangleFollowsPlacement)
{
    TSize size(40, 30);
    QVPieInterval centred(0, 32767, 2, size, 0, 45, 315, 5, 0);
    EXPECT_EQ(TRect(5, 5, 35, 25), centred.Rect());
    // A side flag moves the pie's centre to that margin and doubles the rectangle on that axis.
    // Left and top keep the right and bottom edges, 35 and 25, and reach back 60 and 40, so the
    // centre is at (5, 5).
    QVPieInterval leftTop(0, 32767, 0x28, size, 0, 45, 315, 5, 0);
    EXPECT_EQ(TRect(-25, -15, 35, 25), leftTop.Rect());
    QVPieInterval rightBottom(0, 32767, 0x50, size, 0, 45, 315, 5, 0);
    EXPECT_EQ(TRect(5, 5, 65, 45), rightBottom.Rect());
    testenv::Canvas canvas(80, 60, RGB(255, 255, 255));
    const COLORREF c = PaletteRelative(AppPaletteEntry(9));
    centred.Paint(IntervalPaintInfo{canvas.dc, canvas.mem, 0, 0, 16383, RWCString(), c});
    EXPECT_GT(canvas.Count(c & 0xFFFFFF), 0);
    EXPECT_EQ(0, canvas.Count(36, 0, 80, 60, c & 0xFFFFFF));
}
