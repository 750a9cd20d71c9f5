#include "document/palette.h"
#include <vector>

namespace {

// Owns the two palettes until program exit.
struct PaletteHolder {
    HPALETTE app = nullptr;
    HPALETTE print = nullptr;
    ~PaletteHolder()
    {
        if (app) ::DeleteObject(app);
        if (print) ::DeleteObject(print);
    }
};
PaletteHolder g_palettes;

COLORREF g_paintColor = 0;
int g_currentIndex = -1;

int Clamp255(int v) { return v > 255 ? 255 : v; }

// Base hue i: red, orange, yellow, green, cyan, blue, magenta and back.
COLORREF BaseHue(int i)
{
    int r, g, b;
    if (i < 9) { r = 8 - i; g = i; b = 0; }
    else if (i < 17) { r = 0; g = 16 - i; b = i - 8; }
    else { r = i - 16; g = 0; b = 24 - i; }
    return RGB(Clamp255(r * 64), Clamp255(g * 64), Clamp255(b * 64));
}

} // namespace

COLORREF DarkenColor(COLORREF c, int n, int d)
{
    auto one = [n, d](int v) {
        int r = v * n / d;
        return r == 127 ? 128 : r;
    };
    return RGB(one(GetRValue(c)), one(GetGValue(c)), one(GetBValue(c)));
}

COLORREF LightenColor(COLORREF c, int n, int d)
{
    auto one = [n, d](int v) { return v + (255 - v) * n / d; };
    return RGB(one(GetRValue(c)), one(GetGValue(c)), one(GetBValue(c)));
}

void HighlightShadowColors(COLORREF c, COLORREF& highlight, COLORREF& shadow)
{
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    highlight = PaletteRelative(RGB(r + (255 - r) / 2, g + (255 - g) / 2, b + (255 - b) / 2));
    shadow = PaletteRelative(RGB(r / 2, g / 2, b / 2));
}

COLORREF ContrastTextColor(COLORREF c)
{
    int lum = (30 * GetRValue(c) + 59 * GetGValue(c) + 11 * GetBValue(c)) / 100;
    return lum < 97 ? PaletteWhite : PaletteBlack;
}

// Four shades per hue, then the greys. The hue itself is not an entry of its
// own: its full shade (DarkenColor 4/4) stands for it.
COLORREF AppPaletteEntry(int n)
{
    if (n < 0 || n >= PALETTE_ENTRIES) return 0;
    if (n < PALETTE_HUES * PALETTE_SHADES) {
        COLORREF h = BaseHue(n / PALETTE_SHADES);
        switch (n % PALETTE_SHADES) {
        case 0: return DarkenColor(h, 2, 4);
        case 1: return DarkenColor(h, 4, 4);
        case 2: return LightenColor(h, 2, 4);
        default: return LightenColor(h, 3, 4);
        }
    }
    int k = n - PALETTE_HUES * PALETTE_SHADES;
    int v = k == 0 ? 0 : Clamp255((k + 1) * 16);
    return RGB(v, v, v);
}

HPALETTE CreateAppPalette()
{
    std::vector<BYTE> mem(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * PALETTE_ENTRIES);
    LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = PALETTE_ENTRIES;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        COLORREF c = AppPaletteEntry(i);
        lp->palPalEntry[i].peRed = GetRValue(c);
        lp->palPalEntry[i].peGreen = GetGValue(c);
        lp->palPalEntry[i].peBlue = GetBValue(c);
        lp->palPalEntry[i].peFlags = 0;
    }
    return ::CreatePalette(lp);
}

HPALETTE GetAppPalette()
{
    if (!g_palettes.app) g_palettes.app = CreateAppPalette();
    return g_palettes.app;
}

HPALETTE GetPrintPalette()
{
    if (!g_palettes.print) g_palettes.print = CreateAppPalette();
    return g_palettes.print;
}

void DeletePrintPalette()
{
    if (g_palettes.print) ::DeleteObject(g_palettes.print);
    g_palettes.print = nullptr;
}

COLORREF GetPaintColor() { return g_paintColor; }
int GetCurrentPaletteIndex() { return g_currentIndex; }
