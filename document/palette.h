// The program's one colour palette, the colour rules derived from it, the
// paint colour and the floating palette window it is picked from.
#pragma once
#include "platform/tdc.h"
#include "platform/tframe.h"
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
// The same with a given owner (ShowPaletteWindow passes the main window).
void ShowPaletteWindowOwnedBy(HWND owner);
void ClosePaletteWindow();

// The floating window of 4 columns by 28 rows from which the paint colour is
// picked. It never keeps the focus.
class QVPaletteWindow : public TFrameWindow {
public:
    // Focus: the window to give the focus back to until the window learns one.
    explicit QVPaletteWindow(HWND owner, HWND focus = nullptr);
    ~QVPaletteWindow() override;

    void Paint(TDC& dc, bool erase, TRect& rect) override;

    // The rectangle of entry n in a client area of the given size.
    static TRect EntryRect(int n, int width, int height);
    // The entry under a point, limited to 0..111.
    static int EntryAt(int x, int y, int width, int height);
    HWND FocusToReturn() const { return lastFocus; }

protected:
    const char* GetClassName() override;
    void GetWindowClass(WNDCLASSA& wc) override;
    HWND PerformCreate(HMENU menuOrId) override;
    void CleanupWindow() override;

    void EvLButtonDown(UINT keys, const TPoint& point);
    void EvSetFocus(HWND lostFocus);
    bool EvQueryNewPalette();
    void EvPaletteChanged(HWND changer);
    void EvGetMinMaxInfo(MINMAXINFO& info);

private:
    void ReturnFocus();
    bool RealizeAppPalette();
    HWND owner;
    HWND lastFocus;

    DECLARE_RESPONSE_TABLE(QVPaletteWindow);
};

// The open palette window, none while closed.
QVPaletteWindow* GetPaletteWindow();
