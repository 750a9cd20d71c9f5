/*
 * Paints blocks in the five styles onto a small canvas and compares pixels with colours worked out
 * by hand, then checks the table of display fonts. Both halves depend on settings in the Tolmir
 * ini section that are read at initialisation, so a test writes the setting first and calls
 * InitBlockStyles or InitFonts after it. That state outlives a test, which is why the fixtures put
 * it back in TearDown.
 */
#include "document/block.h"
#include "document/font.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using painttest::Canvas;

namespace {

const COLORREF Body = RGB(200, 100, 40);
// The halves round down: 200 + 55 / 2 = 227, 100 + 155 / 2 = 177 and 40 + 215 / 2 = 147.
const COLORREF Hi = RGB(227, 177, 147); // each component + (255 - component) / 2
const COLORREF Sh = RGB(100, 50, 20);   // each component / 2

class Blocks : public ::testing::Test {
protected:
    void SetUp() override { InitBlockStyles(32); }
    void TearDown() override
    {
        // A null value leaves gradients off, as the first case of the gradient test expects.
        // InitBlockStyles must follow, because the painters are chosen there and would otherwise
        // keep to the old setting.
        IniWriteString("Tolmir", "PaintGradientBlocks", nullptr);
        InitBlockStyles(32);
    }
};

TEST_F(Blocks, NormalHasAThreePixelHighlightFrameAndShadowOnTheBottomAndRight)
{
    Canvas c(40, 20, RGB(0, 0, 255));
    PaintBlock(0, c.hdc, 0, 0, 40, 20, PaletteRelative(Body), PaletteWhite);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Hi, c.At(10, i)) << i;     // top
        EXPECT_EQ(Hi, c.At(i, 10)) << i;     // left
        EXPECT_EQ(Sh, c.At(10, 19 - i)) << i; // bottom
        EXPECT_EQ(Sh, c.At(39 - i, 10)) << i; // right
    }
    EXPECT_EQ(Body, c.At(3, 3));
    EXPECT_EQ(Body, c.At(20, 10));
    EXPECT_EQ(Body, c.At(36, 16));
    // Each shadow line starts i pixels in: the corner keeps its highlight.
    EXPECT_EQ(Sh, c.At(0, 19));
    // Row 18 is the second shadow line, which begins at x = 1, so x = 0 still shows the left
    // highlight.
    EXPECT_EQ(Hi, c.At(0, 18));
    EXPECT_EQ(Hi, c.At(38, 1));
}

TEST_F(Blocks, InsetAndPopoutEdges)
{
    struct Case { int style; COLORREF frame, line; };
    // Here frame is the top and left edge and line the bottom and right one, each a single pixel
    // wide. Inset puts the shadow on top, popout the highlight.
    for (Case k : {Case{1, Sh, Hi}, Case{3, Hi, Sh}}) {
        Canvas c(30, 20, RGB(0, 0, 255));
        PaintBlock(k.style, c.hdc, 0, 0, 30, 20, PaletteRelative(Body), PaletteWhite);
        EXPECT_EQ(k.frame, c.At(10, 0)) << k.style;
        EXPECT_EQ(k.frame, c.At(0, 10)) << k.style;
        EXPECT_EQ(k.line, c.At(10, 19)) << k.style;
        EXPECT_EQ(k.line, c.At(29, 10)) << k.style;
        EXPECT_EQ(Body, c.At(1, 1)) << k.style;
        EXPECT_EQ(Body, c.At(28, 18)) << k.style;
    }
}

TEST_F(Blocks, TransparentStylesLeaveTheInteriorAndTakeTheirEdgesFromTheBackground)
{
    const COLORREF under = RGB(12, 34, 56);
    const COLORREF back = RGB(100, 200, 60);
    // Derived from back, not from Body: 100 + 155 / 2 = 177, 200 + 55 / 2 = 227, 60 + 195 / 2 =
    // 157. The colour under the block differs from back, so edges taken from the canvas would
    // fail.
    const COLORREF backHi = RGB(177, 227, 157), backSh = RGB(50, 100, 30);
    struct Case { int style; COLORREF frame, line; };
    for (Case k : {Case{2, backSh, backHi}, Case{4, backHi, backSh}}) {
        Canvas c(30, 20, under);
        PaintBlock(k.style, c.hdc, 0, 0, 30, 20, PaletteRelative(Body), PaletteRelative(back));
        EXPECT_EQ(k.frame, c.At(10, 0)) << k.style;
        EXPECT_EQ(k.line, c.At(10, 19)) << k.style;
        EXPECT_EQ(k.line, c.At(29, 10)) << k.style;
        // The right and bottom limits are exclusive, so this is the whole interior, 28 * 18 = 504
        // pixels, and a single one filled with Body breaks the count.
        EXPECT_EQ(28 * 18, c.Count(1, 1, 29, 19, under)) << k.style;
    }
}

TEST_F(Blocks, IndicesClampAndNamesMatchWithoutCase)
{
    // The first number is the index given, the second the style it must behave as: below 0 means
    // 0, above 4 means 4. Name, borders and painted pixels are compared, since each function takes
    // the index separately.
    for (auto [n, same] : std::vector<std::pair<int, int>>{{7, 4}, {-1, 0}, {5, 4}, {100, 4}}) {
        EXPECT_STREQ(BlockStyleName(same), BlockStyleName(n)) << n;
        int a[4], b[4];
        BlockBorders(n, a[0], a[1], a[2], a[3]);
        BlockBorders(same, b[0], b[1], b[2], b[3]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], a[i]) << n;
        Canvas x(20, 12, RGB(1, 2, 3)), y(20, 12, RGB(1, 2, 3));
        PaintBlock(n, x.hdc, 0, 0, 20, 12, PaletteRelative(Body), PaletteRelative(RGB(90, 90, 90)));
        PaintBlock(same, y.hdc, 0, 0, 20, 12, PaletteRelative(Body), PaletteRelative(RGB(90, 90, 90)));
        EXPECT_TRUE(x.SamePixels(y)) << n;
    }
    int l, t, r, b;
    BlockBorders(0, l, t, r, b);
    EXPECT_EQ(6, l);
    EXPECT_EQ(3, t);
    EXPECT_EQ(6, r);
    EXPECT_EQ(3, b);
    EXPECT_EQ(3, BlockStyleByName("popout"));
    EXPECT_EQ(2, BlockStyleByName("INSET TRANSPARENT"));
    EXPECT_EQ(0, BlockStyleByName("Popout Opaque"));
    EXPECT_PRECONDITION(BlockStyleByName(nullptr), "s != NULL", "block");
    EXPECT_PRECONDITION(EnumBlockStyleNames(nullptr, nullptr), "callback", "block");
    std::vector<std::string> names;
    EnumBlockStyleNames([](const char* name, void* d) { static_cast<std::vector<std::string>*>(d)->push_back(name); },
                        &names);
    EXPECT_EQ((std::vector<std::string>{"Normal", "Inset", "Inset Transparent", "Popout", "Popout Transparent"}),
              names);
}

TEST_F(Blocks, GradientsOnlyWhenSwitchedOnAboveEightBitsPerPixel)
{
    struct Case { const char* setting; int bits; bool gradients; };
    // "True" with 8 bits must still give the plain painters; 16 is the lowest depth tried that
    // gives gradients.
    for (Case k : {Case{nullptr, 32, false}, Case{"True", 8, false}, Case{"True", 16, true}, Case{"True", 32, true}}) {
        IniWriteString("Tolmir", "PaintGradientBlocks", k.setting);
        InitBlockStyles(k.bits);
        // Styles 0 and 3 share the raised gradient painter and style 1 takes the sunken one. The
        // transparent styles 2 and 4 keep their hollow painters whatever the setting, as their
        // interior is not painted.
        EXPECT_EQ(k.gradients ? &PaintRaisedGradientBlock : &PaintRaisedBlock, BlockStylePainter(0)) << k.bits;
        EXPECT_EQ(k.gradients ? &PaintSunkenGradientBlock : &PaintInsetBlock, BlockStylePainter(1)) << k.bits;
        EXPECT_EQ(&PaintInsetHollowBlock, BlockStylePainter(2)) << k.bits;
        EXPECT_EQ(k.gradients ? &PaintRaisedGradientBlock : &PaintPopoutBlock, BlockStylePainter(3)) << k.bits;
        EXPECT_EQ(&PaintPopoutHollowBlock, BlockStylePainter(4)) << k.bits;
    }
}

TEST_F(Blocks, GradientOfTenByFourDrawsThirteenLinesTurningAtTheSeventh)
{
    const COLORREF c1 = RGB(0, 0, 0), c2 = RGB(140, 70, 14), c3 = RGB(0, 0, 0);
    std::vector<GradientLine> lines = GradientLines(0, 0, 10, 4, c1, c2, c3);
    ASSERT_EQ(13u, lines.size());
    // The first from (0, 1) to (1, 0); the last from (9, 3) to (9, 3).
    EXPECT_EQ(0, lines[0].x1);
    EXPECT_EQ(1, lines[0].y1);
    EXPECT_EQ(1, lines[0].x2);
    EXPECT_EQ(0, lines[0].y2);
    EXPECT_EQ(9, lines[12].x1);
    EXPECT_EQ(3, lines[12].y1);
    EXPECT_EQ(9, lines[12].x2);
    EXPECT_EQ(3, lines[12].y2);
    // Step 140 * 2 / 14 = 20 a line up to the 6th, then back down.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(20 * (i + 1), GetRValue(lines[i].colour)) << i;
    // A seventh step up would give 140, the full red of c2; instead the colour has already turned
    // and lies under the 120 of the line before.
    EXPECT_LT(GetRValue(lines[6].colour), GetRValue(lines[5].colour));
    for (int i = 7; i < 13; ++i) EXPECT_LT(GetRValue(lines[i].colour), GetRValue(lines[i - 1].colour)) << i;
    // The high byte 2 is the mark of a PALETTERGB colour, so the lines carry palette-relative
    // colours, not plain RGB.
    EXPECT_EQ(0x02000000u, lines[3].colour & 0xFF000000u);
    EXPECT_TRUE(GradientLines(5, 5, 5, 5, c1, c2, c3).empty());
}

TEST_F(Blocks, GradientPainterDrawsItsEdges)
{
    IniWriteString("Tolmir", "PaintGradientBlocks", "True");
    InitBlockStyles(32);
    Canvas c(30, 20, RGB(0, 0, 255));
    PaintBlock(0, c.hdc, 0, 0, 30, 20, PaletteRelative(Body), PaletteWhite);
    EXPECT_EQ(Hi, c.At(0, 10));
    EXPECT_EQ(Hi, c.At(10, 0));
    EXPECT_EQ(Sh, c.At(10, 19));
    EXPECT_EQ(Sh, c.At(29, 10));
    // No pixel inside the edges may keep the blue background, so the slanted lines must leave no
    // gaps between them.
    EXPECT_EQ(0, c.Count(1, 1, 29, 19, RGB(0, 0, 255)));
}

// ---- display fonts

class Fonts : public ::testing::Test {
protected:
    void TearDown() override
    {
        TermFonts();
        IniWriteString("Tolmir", "HighlitColor", nullptr);
    }
    // A LOGFONT only says what was asked for, and GDI may substitute another face, so the face is
    // read back from a DC with the font selected. The old font goes back before the DC is
    // released.
    static std::string Face(int n)
    {
        HDC screen = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(screen, FontHandle(n));
        char face[64] = "";
        ::GetTextFaceA(screen, sizeof face, face);
        ::SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
        return face;
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        EnumFontNames([](const char* n, void* d) { static_cast<std::vector<std::string>*>(d)->push_back(n); },
                      &names);
        return names;
    }
};

TEST_F(Fonts, TheProgramsFontFileMakesRowTwoTheTinyFixedFont)
{
    std::string file = testenv::ProgramDir() + "morlan.fon";
    // The file must be in place before InitFonts, which finds it in the program's folder when
    // given no path.
    testenv::WriteFile(file, testenv::ReadFile(painttest::BuiltProgramDir() + "morlan.fon"));
    InitFonts();
    EXPECT_TRUE(TinyFontAdded());
    EXPECT_EQ((std::vector<std::string>{"Arial - Small", "Arial - Medium", "Fixed - Tiny", "Arial - Large",
                                        "Arial - Very Large"}),
              Names());
    // A negative height asks for a character height; the positive ones of the Arial rows ask for a
    // cell height.
    EXPECT_EQ(-7, FontLogFont(2).lfHeight);
    EXPECT_EQ(190, FontLogFont(2).lfWeight);
    EXPECT_STREQ("Morlan", FontLogFont(2).lfFaceName);
    EXPECT_EQ("Morlan", Face(2));
    EXPECT_EQ(2, FontByName("fixed - tiny"));
    TermFonts();
    EXPECT_FALSE(TinyFontAdded());
    EXPECT_EQ(nullptr, FontHandle(2));
    ::DeleteFileA(file.c_str());
}

TEST_F(Fonts, WithoutTheFileRowTwoIsArialTinyAndIndexTwoStillServes)
{
    ::DeleteFileA((testenv::ProgramDir() + "morlan.fon").c_str());
    InitFonts();
    EXPECT_FALSE(TinyFontAdded());
    EXPECT_STREQ("Arial - Tiny", FontName(2));
    EXPECT_EQ(12, FontLogFont(2).lfHeight);
    EXPECT_EQ(400, FontLogFont(2).lfWeight);
    EXPECT_STREQ("Arial", FontLogFont(2).lfFaceName);
    EXPECT_NE(nullptr, FontHandle(2));
    EXPECT_EQ(2, FontByName("Arial - Tiny"));
    // The name of row 2 follows the font really loaded, so here the fixed name is unknown and
    // gives 0, which is also the index of a real row.
    EXPECT_EQ(0, FontByName("Fixed - Tiny"));
}

TEST_F(Fonts, RowsIndicesAndNames)
{
    InitFonts("Z:\\no\\such\\folder\\morlan.fon");
    struct Row { int n; const char* name; int height; };
    for (Row r : {Row{0, "Arial - Small", 12}, Row{1, "Arial - Medium", 16}, Row{3, "Arial - Large", 20},
                  Row{4, "Arial - Very Large", 40}}) {
        EXPECT_STREQ(r.name, FontName(r.n));
        EXPECT_EQ(r.height, FontLogFont(r.n).lfHeight) << r.n;
        EXPECT_EQ(400, FontLogFont(r.n).lfWeight) << r.n;
        EXPECT_EQ(0, FontLogFont(r.n).lfWidth) << r.n;
        EXPECT_EQ(0, FontLogFont(r.n).lfCharSet) << r.n;
        EXPECT_NE(nullptr, FontHandle(r.n)) << r.n;
    }
    EXPECT_EQ(3, FontByName("arial - large"));
    EXPECT_EQ(0, FontByName("Helvetica"));
    EXPECT_EQ(0, FontByName(nullptr));
    EXPECT_EQ(4, FontLimit(9));
    EXPECT_EQ(0, FontLimit(-3));
    EXPECT_STREQ("Arial - Very Large", FontName(12));
    EXPECT_STREQ("Arial - Small", FontName(-1));
    EnumFontNames(nullptr, nullptr); // does nothing
    // Without the setting the colour is red, which a COLORREF holds in its lowest byte.
    EXPECT_EQ(COLORREF(0x020000FF), GetHighlightColor());
}

TEST_F(Fonts, HighlightColourIsReadWithTheFonts)
{
    IniWriteString("Tolmir", "HighlitColor", "0 128 255");
    InitFonts("Z:\\no\\such\\folder\\morlan.fon");
    // Red 0, green 128 and blue 255 fill the COLORREF from the low byte up as 00, 80 and FF, below
    // the palette mark 02.
    EXPECT_EQ(COLORREF(0x02FF8000), GetHighlightColor());
}

} // namespace
