// The program's one colour palette, the colour rules derived from it, the
// paint colour and the floating palette window it is picked from.
#pragma once
#include <windows.h>

enum {
    PALETTE_HUES = 24,
    PALETTE_SHADES = 4,
    PALETTE_GREYS = 16,
    PALETTE_ENTRIES = PALETTE_HUES * PALETTE_SHADES + PALETTE_GREYS, // 112
    PALETTE_COLUMNS = 4,
    PALETTE_ROWS = PALETTE_ENTRIES / PALETTE_COLUMNS,                 // 28
};

const COLORREF PaletteBlack = 0x02000000;
const COLORREF PaletteWhite = 0x02FFFFFF;

inline COLORREF PaletteRelative(COLORREF c) { return 0x02000000 | (c & 0x00FFFFFF); }

// The application palette: made on first use, deleted at program exit.
HPALETTE GetAppPalette();
// A second palette with the same entries for printing.
HPALETTE GetPrintPalette();
void DeletePrintPalette();
// A new palette built by the rule; the caller owns it.
HPALETTE CreateAppPalette();
// Entry n (0..111) of the rule as plain RGB.
COLORREF AppPaletteEntry(int n);

COLORREF DarkenColor(COLORREF colour, int n, int d);
COLORREF LightenColor(COLORREF colour, int n, int d);
void HighlightShadowColors(COLORREF colour, COLORREF& highlight, COLORREF& shadow);
COLORREF ContrastTextColor(COLORREF colour);

// The paint colour of paint mode and the entry shown as current (-1 none).
COLORREF GetPaintColor();
void SetPaintColor(COLORREF colour);
int GetCurrentPaletteIndex();

void ShowPaletteWindow();
void ClosePaletteWindow();

class QVPaletteWindow;
// The open palette window, none while closed.
QVPaletteWindow* GetPaletteWindow();
