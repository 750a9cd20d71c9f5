/*
 * Builds the style table from the built program's bitmaps and font, then checks both its data and
 * its drawing. The fixture sets the bitmap folder, starts the bitmap cache, loads fonts and lastly
 * builds the styles, and tears them down with the styles first because they hold references to
 * cached pictures. Drawing tests paint a style on a white canvas and either compare it pixel by
 * pixel with the bare picture or count pixels of a colour in a rectangle. Two tests take the table
 * down themselves, to load spoiled pictures or to check reference counts, and build it again
 * before the fixture's tear-down runs.
 */
#include "document/bitmap.h"
#include "document/font.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "document/style.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "support/canvas.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using testenv::Canvas;

namespace {

// The high byte of a COLORREF can carry palette flags, while canvas pixels are plain RGB, so
// comparisons below mask this value with 0xFFFFFF.
const COLORREF Colour = PaletteRelative(AppPaletteEntry(9));

// The table built from the pictures the build lays down beside the program.
class Styles : public ::testing::Test {
protected:
    // The styles come last because their pictures come from the folder chosen here and the text
    // boxes are sized from the metrics of the loaded fonts.
    void SetUp() override
    {
        UseBitmapFolder(painttest::BuiltProgramDir() + "Bmps\\");
        InitFonts((painttest::BuiltProgramDir() + "morlan.fon").c_str());
        InitStyles();
    }
    void TearDown() override
    {
        // Styles go before the cache, since each picture they use is held by reference until
        // TermStyles gives it back.
        TermStyles();
        TermFonts();
        TermBitMapCache();
        // This is the setting that UseBitmapFolder wrote. It is replaced before the globals are
        // reset, so that the test's folder does not carry over.
        IniWriteString("Directories", "BitmapPath", nullptr);
        ResetProgramGlobals();
    }
    static void UseBitmapFolder(const std::string& folder)
    {
        // The setting must be written before the globals are reset and the cache starts. A test
        // that changes folders midway has to call TermStyles and TermBitMapCache first.
        IniWriteString("Directories", "BitmapPath", folder.c_str());
        ResetProgramGlobals();
        InitBitMapCache();
    }
    // The style painted at (x, y) on a white canvas.
    static void Paint(Canvas& c, int number, short value, const char* text = "", int x = 0, int y = 0,
                      COLORREF colour = Colour)
    {
        // A number without a style paints style 0, so a mistyped number shows up as a wrong
        // picture and not as a null pointer.
        GetStyle(number)->Paint(c.dc, value, x, y, text, colour, c.mem);
    }
    // One interval's picture drawn as that interval draws it.
    static void PaintPicture(Canvas& c, const char* name, COLORREF key, COLORREF colour = Colour)
    {
        // GetProgramBitMap adds a reference, and the release below balances it. Without that, the
        // counts checked in ExitGivesBackEveryPicture would be too high.
        QVBitMap* b = GetProgramBitMap(name, key);
        DrawTransparentBitMap(b, c.dc, 0, 0, colour, c.mem);
        ReleaseBitMap(b);
    }
    static bool Same(const Canvas& a, const Canvas& b)
    {
        // The loops run over the size of a, so both canvases must have the same dimensions, as
        // they do in the tests that call this.
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.At(x, y) != b.At(x, y)) return false;
        return true;
    }
};

// Callback for EnumStyleNames. The data pointer must be the address of a vector of strings, and
// names are appended in the order they are reported.
void CollectName(const char* name, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(name); }

// Intervals without a picture are skipped, so an index into the result counts pictures and not
// intervals. When modes is given, it gains one entry per returned picture and the two stay
// parallel. The pointers are borrowed from the style and are not to be released.
std::vector<QVBitMap*> PicturesOf(const QVStyle* s, std::vector<COLORREF>* modes = nullptr)
{
    std::vector<QVBitMap*> out;
    for (QVInterval* i : s->Intervals()) {
        QVBitMap* b = nullptr;
        if (auto* p = dynamic_cast<QVPictureInterval*>(i)) b = p->GetBitMap();
        if (auto* m = dynamic_cast<QVMovingPictureInterval*>(i)) b = m->GetBitMap();
        if (!b) continue;
        out.push_back(b);
        // The low three bits of the flags are kept as the drawing mode;
        // EveryPictureIsRealAndHoldsItsKey demands a key colour where they are not 0.
        if (modes) modes->push_back(i->Flags() & 7);
    }
    return out;
}

// Whether any pixel of the bitmap has the colour.
bool HoldsColour(QVBitMap* b, COLORREF rgb)
{
    // The odd background keeps uncovered canvas from being counted as the colour sought, which
    // white or black might be.
    Canvas c(b->Width(), b->Height(), RGB(1, 2, 3));
    DrawBitMap(b, c.dc, 0, 0, c.mem);
    return c.Count(rgb & 0xFFFFFF) > 0;
}

} // namespace

TEST_F(Styles, TableContents)
{
    std::vector<std::string> names;
    EnumStyleNames(CollectName, &names);
    ASSERT_EQ(57u, names.size());
    EXPECT_EQ("missing style", names.front());
    EXPECT_EQ("fader - narrow graphic eq", names.back());

    // These 43 numbers and the 57 names expected above make up the numbers 0 to 99, so adding a
    // style means changing both.
    const std::set<int> empty = {1,  9,  12, 20, 21, 23, 24, 29, 31, 32, 36, 37, 38, 39, 40, 47, 48, 49, 50, 59,
                                 60, 67, 68, 69, 70, 77, 78, 79, 82, 83, 84, 85, 86, 87, 88, 89, 93, 94, 95, 96,
                                 97, 98, 99};
    const std::set<int> upRev = {30, 33, 34, 35, 41, 42, 43, 44, 45, 46, 51, 52, 53, 54, 55, 56, 57, 58,
                                 61, 62, 63, 64, 65, 66, 71, 72, 73, 74, 75, 76};
    // Index into names, moved on by filled rows alone. Names must therefore be enumerated in row
    // order, and the check after the loop finds any name left without a row.
    size_t n = 0;
    for (int i = 0; i < StyleTableRows; ++i) {
        const StyleTableRow& row = StyleTableEntry(i);
        if (empty.count(i)) {
            EXPECT_EQ(nullptr, row.style) << i;
            EXPECT_EQ(GetStyle(0), GetStyle(i)) << i;
            continue;
        }
        // A fatal check, because the lines below dereference row.style.
        ASSERT_NE(nullptr, row.style) << i;
        EXPECT_EQ(i, row.number);
        EXPECT_EQ(i, row.style->GetNumber());
        EXPECT_EQ(names[n++], std::string(row.name.data())) << i;
        EXPECT_EQ(std::string(row.name.data()), std::string(row.style->GetName().data()));
        EXPECT_EQ(upRev.count(i) ? 1 : 0, row.style->GetUpRev()) << i;
        EXPECT_EQ(row.style, GetStyle(i));
    }
    EXPECT_EQ(names.size(), n);

    // One empty row, one number below the table, the first past its end and the largest short all
    // lead to style 0.
    for (int bad : {1, -1, 100, 32767}) EXPECT_EQ(GetStyle(0), GetStyle(bad)) << bad;
    EXPECT_EQ("missing style", std::string(GetStyle(0)->GetName().data()));

    // Lookup ignores case. Unknown, empty and null names give 0, which is also the number of
    // "missing style", so a result of 0 does not tell a failed lookup from that name.
    EXPECT_EQ(4, StyleNumberByName("KNOB - TINY"));
    EXPECT_EQ(53, StyleNumberByName("Meter - Level(Tri-Color), 1/2 Len"));
    EXPECT_EQ(76, StyleNumberByName("h meter - gain, 1/2 len"));
    EXPECT_EQ(0, StyleNumberByName("knob - huge"));
    EXPECT_EQ(0, StyleNumberByName(""));
    EXPECT_EQ(0, StyleNumberByName(nullptr));
    EXPECT_EQ(0, StyleNumberByName("missing style"));
}

TEST_F(Styles, SizesAndExtents)
{
    const TEXTMETRICA& f2 = FontTextMetric(2);
    const TEXTMETRICA& f4 = FontTextMetric(4);
    // A zero width would reduce the expected text sizes to their fixed margins and let a font that
    // failed to load go unnoticed.
    ASSERT_GT(f2.tmAveCharWidth, 0);
    ASSERT_GT(f4.tmAveCharWidth, 0);
    // Text sizes are worked out from the loaded font. With an average width of 7, for example,
    // style 22 would be 5 * 7 + 6 = 41 pixels wide. Styles 2 and 90 swap width and height but
    // share one extent, while 7 and 8 have an extent along one axis.
    struct { int number; TSize size, extent; } cases[] = {
        {2, TSize(20, 120), TSize(102, 102)},        // the cap's travel squared
        {90, TSize(120, 20), TSize(102, 102)},
        {7, TSize(102, 102), TSize(0, 102)},
        {8, TSize(102, 102), TSize(102, 0)},
        {30, TSize(14, 14), TSize(256, 256)},         // a LED measures its picture, travel stays
        {41, TSize(12, 180), TSize(256, 256)},
        {51, TSize(12, 90), TSize(256, 256)},
        {61, TSize(180, 12), TSize(256, 256)},
        {71, TSize(90, 12), TSize(256, 256)},
        {22, TSize(5 * f2.tmAveCharWidth + 6, f2.tmHeight + 6), TSize(256, 256)},
        {27, TSize(6 * f2.tmAveCharWidth + 6, f2.tmHeight + 6), TSize(256, 256)},
        {28, TSize(12 * f4.tmAveCharWidth, f4.tmHeight), TSize(256, 256)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size, GetStyle(c.number)->GetSize()) << c.number;
        EXPECT_EQ(c.extent, GetStyle(c.number)->GetExtent()) << c.number;
    }
    // Text boxes build their block and text against that size.
    const QVStyle* box = GetStyle(25);
    // The block is expected at index 0 and the text at index 1. A different order makes a cast
    // return null, and the assertion stops the test before either pointer is used.
    auto* block = dynamic_cast<QVBlockInterval*>(box->Intervals().at(0));
    auto* text = dynamic_cast<QVTextInterval*>(box->Intervals().at(1));
    ASSERT_TRUE(block && text);
    EXPECT_EQ(box->GetSize(), block->Size());
    EXPECT_EQ(TRect(0, 0, box->GetSize().cx, box->GetSize().cy), text->Rect());
    EXPECT_EQ(6, text->FieldWidth());
}

TEST_F(Styles, LedsAndButtonsShowTheirPictures)
{
    // A COLORREF holds red in its lowest byte, so 0x000000FF is pure red, the key colour of the
    // LED pictures.
    const COLORREF red = 0x000000FF;
    Canvas off(20, 20), on(20, 20), transparent(20, 20);
    Paint(off, 30, 0);
    Paint(on, 30, 1);
    Paint(transparent, 33, 0);
    Canvas wantOff(20, 20), wantOn(20, 20);
    PaintPicture(wantOff, "ledoff.bmp", red);
    PaintPicture(wantOn, "ledon.bmp", red);
    EXPECT_TRUE(Same(wantOff, off));
    EXPECT_TRUE(Same(wantOn, on));
    EXPECT_FALSE(Same(off, on));
    // The lamp of "on" and the rim of "off" take the control's colour.
    EXPECT_EQ(Colour & 0xFFFFFF, on.At(8, 8));
    // Fixed pixels tied to the artwork: (7, 2) lies on the rim and (7, 7) inside it, so redrawing
    // the LED pictures may mean choosing new points.
    EXPECT_EQ(Colour & 0xFFFFFF, off.At(7, 2));
    EXPECT_NE(Colour & 0xFFFFFF, off.At(7, 7));
    // Style 33 paints nothing for 0, which leaves all 20 * 20 = 400 pixels white.
    EXPECT_EQ(400, transparent.Count(RGB(255, 255, 255)));

    const COLORREF green = PaletteRelative(RGB(0, 255, 0));
    // The value 5 stands for anything above 1 and must still show the pressed picture, while a
    // negative value has a picture of its own.
    struct { short value; const char* picture; } cases[] = {{-1, "buttonx.bmp"}, {0, "button0.bmp"}, {5, "button1.bmp"}};
    for (const auto& c : cases) {
        Canvas got(50, 30), want(50, 30);
        Paint(got, 10, c.value);
        PaintPicture(want, c.picture, green);
        EXPECT_TRUE(Same(want, got)) << c.value;
        // Equality alone would also hold if neither canvas had been recoloured, so the control's
        // colour has to be present.
        EXPECT_GT(got.Count(Colour & 0xFFFFFF), 0) << c.value;
    }
}

TEST_F(Styles, TriColourMeterZones)
{
    const COLORREF green = RGB(0, 255, 0), darkGreen = RGB(0, 127, 0), darkYellow = RGB(127, 127, 0),
                   darkRed = RGB(127, 0, 0);
    // On the 180-pixel meter green takes the lowest 108 rows, yellow the next 54 and red the top
    // 18. The value 19661 of 32767 is about 0.6, and 0.6 * 180 = 108, so the green zone is exactly
    // full and the others stay dark.
    Canvas at19661(12, 180), at0(12, 180);
    Paint(at19661, 43, 19661);
    Paint(at0, 43, 0);
    EXPECT_EQ(12 * 108, at19661.Count(0, 72, 12, 180, green));
    EXPECT_EQ(12 * 54, at19661.Count(0, 18, 12, 72, darkYellow));
    EXPECT_EQ(12 * 18, at19661.Count(0, 0, 12, 18, darkRed));
    EXPECT_EQ(12 * 108, at0.Count(0, 72, 12, 180, darkGreen));
    EXPECT_EQ(12 * 54, at0.Count(0, 18, 12, 72, darkYellow));
    EXPECT_EQ(12 * 18, at0.Count(0, 0, 12, 18, darkRed));
}

TEST_F(Styles, FaderBelowItsRangeShowsTheTrackAlone)
{
    const COLORREF green = PaletteRelative(RGB(0, 255, 0));
    Canvas got(20, 120), track(20, 120), withCap(20, 120);
    // A value below the range drops the cap and leaves the track, whereas 0, painted further down,
    // is in range and brings the cap back.
    Paint(got, 2, -5);
    PaintPicture(track, "normfade.bmp", green);
    EXPECT_TRUE(Same(track, got));
    Paint(withCap, 2, 0);
    EXPECT_FALSE(Same(track, withCap));
}

TEST_F(Styles, LaterStatusPictureWinsAtASharedEnd)
{
    // The first two cases sit on either side of a boundary: 2729 still shows statbut0, while 2730,
    // the shared end, goes to the later picture.
    struct { int number; short value; const char* picture; } cases[] = {
        {80, 2730, "statbut1.bmp"}, {80, 2729, "statbut0.bmp"}, {80, 32767, "statbut6.bmp"},
        {81, 30705, "statbut8.bmp"}, {81, -32767, "statbut0.bmp"},
    };
    for (const auto& c : cases) {
        Canvas got(32, 20), want(32, 20);
        Paint(got, c.number, c.value);
        QVBitMap* b = GetProgramBitMap(c.picture, 0);
        // DrawBitMap takes no control colour, so these pictures are compared as stored, unlike the
        // ones PaintPicture recolours.
        DrawBitMap(b, want.dc, 0, 0, want.mem);
        ReleaseBitMap(b);
        EXPECT_TRUE(Same(want, got)) << c.number << " at " << c.value;
    }
}

TEST_F(Styles, TextBoxShowsItsFittedTextInsideItsBlock)
{
    for (int number : {22, 25, 26, 27}) {
        TSize size = GetStyle(number)->GetSize();
        Canvas c(size.cx + 20, size.cy + 20);
        Paint(c, number, 0, "-12.5 dB", 10, 10);
        COLORREF text = ContrastTextColor(Colour) & 0xFFFFFF;
        // The rectangle is drawn in by 2 pixels on each side so that the block's edge does not
        // count as text or fill.
        EXPECT_GT(c.Count(10 + 2, 10 + 2, 10 + size.cx - 2, 10 + size.cy - 2, text), 0) << number;
        EXPECT_GT(c.Count(10 + 2, 10 + 2, 10 + size.cx - 2, 10 + size.cy - 2, Colour & 0xFFFFFF), 0) << number;
        // The sum works out when the block fills its whole size with non-white pixels and the
        // 10-pixel margin stays white.
        int total = c.Count(RGB(255, 255, 255));
        EXPECT_EQ(c.Width() * c.Height() - size.cx * size.cy, total) << number << ": nothing outside the block";
    }
    // The alert text draws in the control's colour, and nothing for 0.
    TSize size = GetStyle(28)->GetSize();
    Canvas alert(size.cx + 20, size.cy + 20), none(size.cx + 20, size.cy + 20);
    Paint(alert, 28, 1, "ALARM", 10, 10);
    Paint(none, 28, 0, "ALARM", 10, 10);
    EXPECT_GT(alert.Count(10, 10, 10 + size.cx, 10 + size.cy, Colour & 0xFFFFFF), 0);
    EXPECT_EQ(none.Width() * none.Height(), none.Count(RGB(255, 255, 255)));
}

TEST_F(Styles, MetersPaintInsideTheirSize)
{
    std::vector<int> meters;
    // Four families of six meters plus 57 and 58 give 26 styles, each painted at seven values from
    // empty to full.
    for (int base : {41, 51, 61, 71})
        for (int i = 0; i < 6; ++i) meters.push_back(base + i);
    meters.push_back(57);
    meters.push_back(58);
    for (int number : meters) {
        TSize size = GetStyle(number)->GetSize();
        for (short value : {short(0), short(1), short(8191), short(16383), short(19661), short(29491), short(32767)}) {
            Canvas c(size.cx + 40, size.cy + 40);
            Paint(c, number, value, "", 20, 20);
            // Margin area minus the white pixels in the margin, which is the number of pixels
            // painted outside. Style 41 measures 12 by 180, so its canvas is 52 * 220 = 11440
            // pixels and its margin 11440 - 2160 = 9280, all of which must be white.
            int outside = c.Width() * c.Height() - size.cx * size.cy -
                          (c.Count(RGB(255, 255, 255)) - c.Count(20, 20, 20 + size.cx, 20 + size.cy, RGB(255, 255, 255)));
            EXPECT_EQ(0, outside) << number << " at " << value;
            if (value == 32767) {
                EXPECT_LT(c.Count(20, 20, 20 + size.cx, 20 + size.cy, RGB(255, 255, 255)), size.cx * size.cy)
                    << number << " draws something when full";
            }
        }
    }
}

TEST_F(Styles, EveryPictureIsRealAndHoldsItsKey)
{
    std::set<std::string> seen;
    for (int i = 0; i < StyleTableRows; ++i) {
        const QVStyle* s = StyleTableEntry(i).style;
        if (!s) continue;
        std::vector<COLORREF> modes;
        std::vector<QVBitMap*> pictures = PicturesOf(s, &modes);
        for (size_t k = 0; k < pictures.size(); ++k) {
            QVBitMap* b = pictures[k];
            std::string name = b->GetName().data();
            // Only the part after the last backslash is kept, and the set merges pictures shared
            // by several styles. For a name without a backslash, npos + 1 wraps to 0 and the whole
            // name stays.
            seen.insert(name.substr(name.rfind('\\') + 1));
            // A loaded picture is named by its full lower-case path, while a placeholder keeps the
            // bare file name and measures 128 by 128, which the next line tests.
            EXPECT_NE(std::string::npos, name.find("\\bmps\\")) << name << " is a placeholder";
            EXPECT_FALSE(b->Width() == 128 && b->Height() == 128) << name;
            // Mode 0 is exempt from the key colour check; in any other mode a picture lacking its
            // key would have nothing to replace.
            if (modes[k] != 0) {
                EXPECT_TRUE(HoldsColour(b, b->GetKeyColor())) << name << " lacks its key colour";
            }
        }
    }
    EXPECT_EQ(44u, seen.size());
    EXPECT_TRUE(testenv::Exists(painttest::BuiltProgramDir() + "Bmps\\default.bmp"));
    EXPECT_FALSE(testenv::Exists(painttest::BuiltProgramDir() + "Bmps\\hicolor\\ledon.bmp"));
}

TEST_F(Styles, MissingAndDamagedPicturesBecomePlaceholders)
{
    // The table from SetUp still holds pictures from the built folder, so styles and cache must
    // both go before the folder changes.
    TermStyles();
    TermBitMapCache();
    testenv::TempDir dir;
    const std::string built = painttest::BuiltProgramDir() + "Bmps\\";
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((built + "*.bmp").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    do {
        ::CopyFileA((built + fd.cFileName).c_str(), dir.file(fd.cFileName).c_str(), FALSE);
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
    ::DeleteFileA(dir.file("ledon.bmp").c_str());
    // One picture is missing and this one is cut to 70 bytes, past the 14-byte file header of a
    // BMP but short of the full image, so both ways of failing are covered.
    testenv::WriteFile(dir.file("knob.bmp"), testenv::ReadFile(built + "knob.bmp").substr(0, 70));
    UseBitmapFolder(dir.path());
    InitStyles();

    std::vector<std::string> names;
    EnumStyleNames(CollectName, &names);
    EXPECT_EQ(57u, names.size());
    QVBitMap* led = PicturesOf(GetStyle(30)).at(1);
    QVBitMap* knob = PicturesOf(GetStyle(3)).at(0);
    EXPECT_EQ(128, led->Width());
    EXPECT_EQ("ledon.bmp", std::string(led->GetName().data()));
    EXPECT_EQ(128, knob->Width());
    EXPECT_EQ("knob.bmp", std::string(knob->GetName().data()));
    // The style takes its size from the picture it was given, here the placeholder.
    EXPECT_EQ(TSize(128, 128), GetStyle(3)->GetSize());
    Canvas c(140, 140);
    Paint(c, 30, 1);
    Paint(c, 3, 100);
    // The canvas has 19600 pixels and fewer than 19600 - 12800 = 6800 may stay white. A 128 by 128
    // placeholder leaves 3216 around it, so up to 3583 white pixels within it are tolerated.
    EXPECT_LT(c.Count(RGB(255, 255, 255)), 140 * 140 - 128 * 100);
}

TEST_F(Styles, ExitGivesBackEveryPicture)
{
    QVBitMap* led = GetProgramBitMap("ledon.bmp", 0x000000FF);
    // Asking for the picture adds the fifth reference, so four styles hold one each.
    EXPECT_EQ(5, led->GetRefCount()); // styles 30, 33, 34, 35 and this test
    ReleaseBitMap(led);
    TermStyles();
    std::vector<std::string> names;
    EnumStyleNames(CollectName, &names);
    EXPECT_TRUE(names.empty());
    // After TermStyles even the fallback style is gone, so GetStyle must not be dereferenced until
    // InitStyles has run again.
    EXPECT_EQ(nullptr, GetStyle(0));
    for (const char* name : {"ledon.bmp", "error.bmp", "normfade.bmp", "statbut8.bmp"}) {
        QVBitMap* b = GetProgramBitMap(name, 0);
        // A count of 1 is this call's own reference, which shows that no style kept one.
        EXPECT_EQ(1, b->GetRefCount()) << name;
        ReleaseBitMap(b);
    }
    InitStyles(); // built again for the tear-down
    // Number 92 is the highest filled row, so finding it shows that the table was rebuilt to its
    // end.
    EXPECT_EQ(92, StyleNumberByName("fader - narrow graphic eq"));
}
