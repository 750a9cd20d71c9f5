#include "document/palette.h"
#include <gtest/gtest.h>

namespace {
struct Rgb { int r, g, b; };
Rgb Of(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }
}

TEST(Palette, EntriesFollowTheRule)
{
    struct { int n; Rgb want; } cases[] = {
        {0, {128, 0, 0}}, {1, {255, 0, 0}}, {2, {255, 127, 127}}, {3, {255, 191, 191}},
        {4, {128, 32, 0}}, {5, {255, 64, 0}},      // hue 1: (7, 1, 0) x 64, capped
        {33, {0, 255, 0}},                          // hue 8, full shade
        {36, {0, 128, 32}},                         // hue 9: (0, 7, 1), darkened; 127 -> 128
        {65, {0, 0, 255}}, {69, {64, 0, 255}}, {95, {255, 191, 207}}, // hues 16, 17, 23
        {96, {0, 0, 0}}, {97, {32, 32, 32}}, {98, {48, 48, 48}}, {110, {240, 240, 240}},
        {111, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        Rgb got = Of(AppPaletteEntry(c.n));
        EXPECT_EQ(c.want.r, got.r) << c.n;
        EXPECT_EQ(c.want.g, got.g) << c.n;
        EXPECT_EQ(c.want.b, got.b) << c.n;
    }
}

TEST(Palette, LogicalPaletteHoldsTheEntries)
{
    HPALETTE p = GetAppPalette();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, GetAppPalette());
    PALETTEENTRY e[PALETTE_ENTRIES + 4];
    ASSERT_EQ(UINT(PALETTE_ENTRIES), ::GetPaletteEntries(p, 0, PALETTE_ENTRIES + 4, e));
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        COLORREF want = AppPaletteEntry(i);
        EXPECT_EQ(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue), want) << i;
        EXPECT_EQ(0, e[i].peFlags) << i;
    }
    HPALETTE print = GetPrintPalette();
    EXPECT_NE(p, print);
    EXPECT_EQ(print, GetPrintPalette());
    DeletePrintPalette();
    EXPECT_EQ(OBJ_PAL, ::GetObjectType(GetAppPalette()));
    EXPECT_NE(nullptr, GetPrintPalette());
    DeletePrintPalette();
}

TEST(Palette, ColourRules)
{
    EXPECT_EQ(RGB(128, 50, 0), DarkenColor(RGB(255, 100, 1), 2, 4)); // 127 -> 128, 0 stays
    EXPECT_EQ(RGB(191, 223, 255), LightenColor(RGB(0, 128, 255), 3, 4));
    EXPECT_EQ(RGB(0, 100, 200), DarkenColor(0x02C86400, 4, 4)); // plain RGB out
    COLORREF hi, sh;
    HighlightShadowColors(RGB(0, 100, 255), hi, sh);
    EXPECT_EQ(COLORREF(0x02000000 | RGB(127, 177, 255)), hi);
    EXPECT_EQ(COLORREF(0x02000000 | RGB(0, 50, 127)), sh);

    struct { COLORREF in, want; } cases[] = {
        {RGB(96, 96, 96), PaletteWhite}, {RGB(97, 97, 97), PaletteBlack},
        {RGB(0, 0, 255), PaletteWhite}, {RGB(255, 255, 0), PaletteBlack},
        {0x02000000, PaletteWhite}, {0x02FFFFFF, PaletteBlack},
        {RGB(0, 164, 0), PaletteWhite}, {RGB(0, 165, 0), PaletteBlack}, // 96.76 and 97.35 truncated
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, ContrastTextColor(c.in)) << std::hex << c.in;
}
