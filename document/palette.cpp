/*
 * Builds the application's colour palette by rule and keeps the current paint colour, with a small
 * window to choose it from. AppPaletteEntry is the source of the colours: CreateAppPalette turns
 * it into GDI palettes, and the window uses it to fill gaps and to set the colour on a click. The
 * paint colour and its index are file-wide state, changed by SetPaintColor or by a click.
 * ShowPaletteWindowOwnedBy keeps to one window at a time.
 */
#include "document/palette.h"
#include "link/qvglobal.h"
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
QVPaletteWindow* g_paletteWindow = nullptr;

// The sixteen colours of the standard VGA palette.
const COLORREF VgaColours[16] = {
    RGB(0, 0, 0), RGB(128, 0, 0), RGB(0, 128, 0), RGB(128, 128, 0),
    RGB(0, 0, 128), RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255), RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

bool IsVgaColour(COLORREF c)
{
    for (COLORREF v : VgaColours)
        if (v == (c & 0x00FFFFFF)) return true;
    return false;
}

int Clamp255(int v) { return v > 255 ? 255 : v; }

// Base hue i: red, orange, yellow, green, cyan, blue, magenta and back.
COLORREF BaseHue(int i)
{
    // Each part is a weight of 0 to 8 times 64, clamped, so it is full from weight 4 on: i = 2 has
    // the weights 6, 2, 0 and gives the orange RGB(255, 128, 0).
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
        // Half of 255 comes out as 127; raising it to 128 makes half red RGB(128, 0, 0), which
        // IsVgaColour recognises.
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
    // Weighted brightness from 0 to 255, as the weights add up to 100. Pure red gives 7650 / 100 =
    // 76 and so white text, pure green gives 150 and black.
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
    // The greys start at black, then go 32, 48 and on in steps of 16; at k = 15 the clamp turns
    // 256 into 255.
    int v = k == 0 ? 0 : Clamp255((k + 1) * 16);
    return RGB(v, v, v);
}

HPALETTE CreateAppPalette()
{
    // LOGPALETTE ends in an array that already holds one entry, so the buffer has room to spare.
    // CreatePalette copies the entries, so the vector may go at return.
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
    // Built on first use. The handle stays owned by g_palettes, so callers must not delete it;
    // after a failed creation the next call tries again.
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

void SetPaintColor(COLORREF colour)
{
    g_paintColor = colour;
    // The colour is kept as given, while the index is only the nearest entry. If the lookup fails,
    // CLR_INVALID becomes -1 and nothing is highlighted.
    g_currentIndex = static_cast<int>(::GetNearestPaletteIndex(GetAppPalette(), colour & 0x00FFFFFF));
    if (g_paletteWindow && g_paletteWindow->IsWindow()) g_paletteWindow->Invalidate(false);
}

QVPaletteWindow* GetPaletteWindow() { return g_paletteWindow; }

void ShowPaletteWindow() { ShowPaletteWindowOwnedBy(GetMainWindowHandle()); }

void ShowPaletteWindowOwnedBy(HWND owner)
{
    if (g_paletteWindow || !owner) return;
    // Read before the window is created, because a new visible window can take the focus, which is
    // given back below.
    HWND focus = ::GetFocus();
    QVPaletteWindow* w = new QVPaletteWindow(owner, focus);
    if (!w->Create()) {
        delete w;
        return;
    }
    g_paletteWindow = w;
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);
}

void ClosePaletteWindow()
{
    QVPaletteWindow* w = g_paletteWindow;
    // Cleared first, so code that runs during Destroy no longer finds the window.
    g_paletteWindow = nullptr;
    if (!w) return;
    w->Destroy();
    delete w;
}

// ---------------------------------------------------------------- QVPaletteWindow

DEFINE_RESPONSE_TABLE1(QVPaletteWindow, TFrameWindow)
    EV_WM_LBUTTONDOWN,
    EV_WM_SETFOCUS,
    EV_WM_QUERYNEWPALETTE,
    EV_WM_PALETTECHANGED,
    EV_WM_GETMINMAXINFO,
END_RESPONSE_TABLE;

QVPaletteWindow::QVPaletteWindow(HWND o, HWND focus)
    : TWindow(nullptr, "Palette"), TFrameWindow(nullptr, "Palette"), owner(o), lastFocus(focus)
{
    Attr.Style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_THICKFRAME;
    Attr.ExStyle = 0;
    int x = 100, y = 100, w = 80, h = 12 * PALETTE_ROWS;
    ReadSettingWindowRect("PalettePosition", x, y, w, h);
    int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    // The right and bottom limits come first, so a window larger than the screen still shows its
    // top left corner: screen 800 and width 900 give -100, then 0.
    if (x > sw - w) x = sw - w;
    if (x < 0) x = 0;
    if (y > sh - h) y = sh - h;
    if (y < 0) y = 0;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
}

QVPaletteWindow::~QVPaletteWindow()
{
    if (g_paletteWindow == this) g_paletteWindow = nullptr;
}

const char* QVPaletteWindow::GetClassName() { return "QVPaletteWindow"; }

void QVPaletteWindow::GetWindowClass(WNDCLASSA& wc)
{
    TFrameWindow::GetWindowClass(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // Paint covers the whole client area, so there is nothing to erase first.
    wc.hbrBackground = nullptr;
}

// Owned by the given window, never its child.
HWND QVPaletteWindow::PerformCreate(HMENU menuOrId)
{
    return ::CreateWindowExA(Attr.ExStyle, GetClassName(), Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W,
                             Attr.H, owner, menuOrId, *GetModule(), Attr.Param);
}

void QVPaletteWindow::CleanupWindow()
{
    TRect r = GetWindowRect();
    WriteSettingWindowRect("PalettePosition", r.left, r.top, r.Width(), r.Height());
    TFrameWindow::CleanupWindow();
}

TRect QVPaletteWindow::EntryRect(int n, int width, int height)
{
    int col = n % PALETTE_COLUMNS, row = n / PALETTE_COLUMNS;
    // Multiplying before dividing makes each cell end exactly where its neighbour begins, with the
    // rounding spread over the cells.
    return TRect(col * width / PALETTE_COLUMNS, row * height / PALETTE_ROWS, (col + 1) * width / PALETTE_COLUMNS,
                 (row + 1) * height / PALETTE_ROWS);
}

int QVPaletteWindow::EntryAt(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    // The row is rounded down before it is multiplied; joining the two divisions would let a part
    // of a row spill into the column. Results outside the palette are clamped to a valid entry.
    int n = (x * PALETTE_COLUMNS) / width + ((y * PALETTE_ROWS) / height) * PALETTE_COLUMNS;
    return n < 0 ? 0 : (n >= PALETTE_ENTRIES ? PALETTE_ENTRIES - 1 : n);
}

void QVPaletteWindow::Paint(TDC& dc, bool, TRect&)
{
    PALETTEENTRY entries[PALETTE_ENTRIES];
    TPalette palette(GetAppPalette());
    // Entries the palette does not give are the rule's.
    UINT got = palette.GetPaletteEntries(0, PALETTE_ENTRIES, entries);
    for (UINT i = got > PALETTE_ENTRIES ? 0 : got; i < PALETTE_ENTRIES; ++i) {
        COLORREF c = AppPaletteEntry(int(i));
        entries[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    dc.SelectObject(palette);
    dc.RealizePalette();
    TRect client = GetClientRect();
    TPen frame(PaletteBlack, 2, PS_INSIDEFRAME);
    dc.SelectObject(frame);
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        COLORREF c = RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        TRect r = EntryRect(i, client.Width(), client.Height());
        TBrush fill(PaletteRelative(c));
        dc.SelectObject(fill);
        dc.Rectangle(r);
        dc.RestoreBrush();
        if (IsVgaColour(c)) {
            TPoint m = r.Center();
            TBrush mark(ContrastTextColor(c));
            dc.FillRect(TRect(m.x - 1, m.y - 1, m.x + 1, m.y + 1), mark);
        }
    }
    dc.RestorePen();
    // Drawn after the cells, which could otherwise paint over it.
    if (g_currentIndex >= 0 && g_currentIndex < PALETTE_ENTRIES)
        DrawHighlightRect(dc, EntryRect(g_currentIndex, client.Width(), client.Height()));
    dc.RestorePalette();
}

void QVPaletteWindow::EvLButtonDown(UINT, const TPoint& point)
{
    TRect client = GetClientRect();
    int n = EntryAt(point.x, point.y, client.Width(), client.Height());
    // The clicked index is kept directly; SetPaintColor would look up the nearest entry, which may
    // be another one of the same colour.
    if (n != g_currentIndex) {
        g_currentIndex = n;
        g_paintColor = PaletteRelative(AppPaletteEntry(n));
        Invalidate(false);
    }
    ReturnFocus();
}

void QVPaletteWindow::EvSetFocus(HWND lostFocus) { lastFocus = lostFocus; }

void QVPaletteWindow::ReturnFocus()
{
    if (lastFocus && ::IsWindow(lastFocus)) ::SetFocus(lastFocus);
}

// Realizes the application palette on the window; true when entries of the
// system palette changed. An error changes nothing.
bool QVPaletteWindow::RealizeAppPalette()
{
    TClientDC dc(HWindow);
    TPalette palette(GetAppPalette());
    dc.SelectObject(palette);
    UINT changed = dc.RealizePalette();
    dc.RestorePalette();
    // GDI_ERROR is the largest unsigned value, so testing for more than zero alone would take a
    // failure for a change.
    return changed != GDI_ERROR && changed > 0;
}

bool QVPaletteWindow::EvQueryNewPalette()
{
    bool changed = RealizeAppPalette();
    if (changed) Invalidate(false);
    return changed;
}

void QVPaletteWindow::EvPaletteChanged(HWND changer)
{
    // Reacting to the window's own realization could set off the same message again without end.
    if (changer == HWindow) return;
    if (RealizeAppPalette()) Invalidate(false);
}

// Narrower than a captioned window usually may be: the default is 80 wide.
void QVPaletteWindow::EvGetMinMaxInfo(MINMAXINFO& info)
{
    // The default handling goes first, so that it cannot overwrite the limits set here.
    DefaultProcessing();
    info.ptMinTrackSize.x = PALETTE_COLUMNS * 4;
    info.ptMinTrackSize.y = PALETTE_ROWS * 2;
}
