/*
 * Checks the colour rule behind the application palette, the GDI palettes built from it and the
 * window that picks colours from it. The first tests are plain arithmetic on entries and
 * COLORREFs; the fixture tests open a real palette window owned by a main window that the suite
 * shares, then send it mouse messages or paint it onto a bitmap. The application palette, the
 * paint colour, the focus and the saved window position outlive a single test, so the fixture and
 * the test that shrinks the palette put them back.
 */
#include "document/palette.h"
#include <gtest/gtest.h>

namespace {
struct Rgb { int r, g, b; };
Rgb Of(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }
}

TEST(Palette, EntriesFollowTheRule)
{
    // Entries 0 to 95 are hue n / 4 in shade n % 4: dark, full, half way to white, three quarters
    // to white. Entry 95 is hue 23, shade 3: the full (255, 0, 64) gives 64 + 191 * 3 / 4 = 207
    // for blue. Greys follow as (n - 95) * 16, so 110 is 240, except that 96 is black and 111 is
    // capped at 255.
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
    // Room for four entries more than expected: a palette that is too long would return a larger
    // count in the next check.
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
    // Deleting the print palette must leave the application palette a live GDI object, and the
    // next request must yield a print palette again.
    EXPECT_EQ(OBJ_PAL, ::GetObjectType(GetAppPalette()));
    EXPECT_NE(nullptr, GetPrintPalette());
    DeletePrintPalette();
}

TEST(Palette, ColourRules)
{
    EXPECT_EQ(RGB(128, 50, 0), DarkenColor(RGB(255, 100, 1), 2, 4)); // 127 -> 128, 0 stays
    // Each channel moves 3/4 of its distance to 255, truncated: 0 becomes 191, 128 + 127 * 3 / 4
    // becomes 223, and 255 stays.
    EXPECT_EQ(RGB(191, 223, 255), LightenColor(RGB(0, 128, 255), 3, 4));
    EXPECT_EQ(RGB(0, 100, 200), DarkenColor(0x02C86400, 4, 4)); // plain RGB out
    COLORREF hi, sh;
    HighlightShadowColors(RGB(0, 100, 255), hi, sh);
    // Half way to white and half way to black, tagged 0x02 as palette-relative. The shadow's blue
    // stays 127 here and is not raised to 128 as in DarkenColor.
    EXPECT_EQ(COLORREF(0x02000000 | RGB(127, 177, 255)), hi);
    EXPECT_EQ(COLORREF(0x02000000 | RGB(0, 50, 127)), sh);

    // The weighted brightness is truncated before it is compared: 96 still takes white text, 97
    // takes black. Green weighs 0.59, which puts the step between 164 and 165. The tag in the top
    // byte has no effect.
    struct { COLORREF in, want; } cases[] = {
        {RGB(96, 96, 96), PaletteWhite}, {RGB(97, 97, 97), PaletteBlack},
        {RGB(0, 0, 255), PaletteWhite}, {RGB(255, 255, 0), PaletteBlack},
        {0x02000000, PaletteWhite}, {0x02FFFFFF, PaletteBlack},
        {RGB(0, 164, 0), PaletteWhite}, {RGB(0, 165, 0), PaletteBlack}, // 96.76 and 97.35 truncated
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, ContrastTextColor(c.in)) << std::hex << c.in;
}

#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "support/canvas.h"
#include "support/testenv.h"
#include <cstring>
#include <memory>

namespace {
// The main window of these tests, with an edit box that holds the focus.
struct MainWindow {
    HWND hwnd, edit;
    MainWindow()
    {
        hwnd = ::CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 400, 300, nullptr,
                                 nullptr, ::GetModuleHandleA(nullptr), nullptr);
        edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, hwnd, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
        ::SetFocus(edit);
    }
    ~MainWindow() { ::DestroyWindow(hwnd); }
};

class PaletteWindow : public ::testing::Test {
protected:
    // One main window for the suite: closing a shown window is slow here.
    static void SetUpTestSuite() { s_main = new MainWindow; }
    static void TearDownTestSuite() { delete s_main; }
    void SetUp() override
    {
        // Without a saved position the window opens at its default place, which the first window
        // test compares.
        IniWriteString("Tolmir", "PalettePosition", nullptr);
        ::SetFocus(main.edit);
    }
    void TearDown() override
    {
        // Closing writes the position, so the setting is removed after it and not before.
        ClosePaletteWindow();
        IniWriteString("Tolmir", "PalettePosition", nullptr);
        // The paint colour outlives the window and would carry over into the next test.
        SetPaintColor(0);
    }
    QVPaletteWindow* Open()
    {
        // A call while the window is open keeps the existing one, so the pointer returned stays
        // the same.
        ShowPaletteWindowOwnedBy(main.hwnd);
        return GetPaletteWindow();
    }
    // The button going down on an entry.
    void Press(QVPaletteWindow* w, int entry)
    {
        // An entry's place depends on the client area, which the thick frame makes smaller than
        // the window.
        TRect c = w->GetClientRect();
        TPoint p = QVPaletteWindow::EntryRect(entry, c.Width(), c.Height()).Center();
        ::SendMessageA(w->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
    // A click as the user makes it: the window it lands on takes the focus
    // first, then the button goes down.
    void Click(QVPaletteWindow* w, int entry)
    {
        ::SetFocus(w->GetHandle());
        ASSERT_EQ(w->GetHandle(), ::GetFocus());
        Press(w, entry);
    }
    static MainWindow* s_main;
    // Bound when a fixture object is made, after SetUpTestSuite has set the pointer.
    MainWindow& main = *s_main;
};
MainWindow* PaletteWindow::s_main = nullptr;

std::string Setting(const char* key)
{
    char buf[64] = "";
    IniGetString("Tolmir", key, "", buf, sizeof buf);
    return buf;
}
} // namespace

TEST_F(PaletteWindow, ARealWindowOwnedByTheMainWindow)
{
    ShowPaletteWindow(); // no main window in the tests: nothing
    EXPECT_EQ(nullptr, GetPaletteWindow());
    QVPaletteWindow* w = Open();
    ASSERT_NE(nullptr, w);
    HWND h = w->GetHandle();
    ASSERT_TRUE(::IsWindow(h));
    char cls[64];
    ::GetClassNameA(h, cls, sizeof cls);
    EXPECT_STREQ("QVPaletteWindow", cls);
    EXPECT_EQ("Palette", w->GetWindowText());
    EXPECT_EQ(main.hwnd, ::GetWindow(h, GW_OWNER));
    // An owned top-level window stays above its owner by itself, without the topmost style.
    EXPECT_EQ(0ul, w->GetStyle() & WS_CHILD);
    EXPECT_NE(0ul, w->GetStyle() & WS_THICKFRAME);
    EXPECT_EQ(0ul, w->GetExStyle() & WS_EX_TOPMOST);
    // Entries scale with the client area, so a change of either width or height has to repaint all
    // of it.
    EXPECT_EQ(UINT(CS_HREDRAW | CS_VREDRAW), UINT(::GetClassLongA(h, GCL_STYLE)));
    EXPECT_EQ(0u, static_cast<uintptr_t>(::GetClassLongPtrA(h, GCLP_HBRBACKGROUND)));
    EXPECT_EQ(main.edit, ::GetFocus()); // the focus went back
    EXPECT_EQ(w, (Open(), GetPaletteWindow())); // one window only

    TRect r = w->GetWindowRect();
    // The default is 80 x 336 at (100, 100), hence right 180 and bottom 436; the setting stores
    // width and height instead of that corner.
    EXPECT_EQ(TRect(100, 100, 180, 436), r);
    ClosePaletteWindow();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(nullptr, GetPaletteWindow());
    EXPECT_EQ("100 100 80 336", Setting("PalettePosition"));
}

TEST_F(PaletteWindow, SavedPositionIsKeptOnTheScreen)
{
    int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    // Only the corner is moved and the size kept: x 5000 with width 80 becomes sw - 80, y 9000
    // with height 200 becomes sh - 200, and negative values become 0.
    struct { const char* saved; int x, y, w, h; } cases[] = {
        {"20 30 90 400", 20, 30, 90, 400},
        {"5000 -300 80 336", sw - 80, 0, 80, 336},
        {"-50 9000 100 200", 0, sh - 200, 100, 200},
        {"1 2 3", 100, 100, 80, 336}, // not four numbers: the default
    };
    for (const auto& c : cases) {
        IniWriteString("Tolmir", "PalettePosition", c.saved);
        QVPaletteWindow* w = Open();
        ASSERT_NE(nullptr, w);
        TRect r = w->GetWindowRect();
        EXPECT_EQ(TRect(c.x, c.y, c.x + c.w, c.y + c.h), r) << c.saved;
        // The saved position is applied when a window is created, so each case needs a fresh one.
        ClosePaletteWindow();
    }
}

TEST_F(PaletteWindow, PickingAColour)
{
    QVPaletteWindow* w = Open();
    ASSERT_NE(nullptr, w);
    ::SetFocus(main.edit);
    Click(w, 33);
    EXPECT_EQ(33, GetCurrentPaletteIndex());
    // The 0x02 tag is followed by blue, green and red: entry 33 is full green.
    EXPECT_EQ(COLORREF(0x0200FF00), GetPaintColor());
    EXPECT_EQ(main.edit, ::GetFocus()); // handed back to the window that had it

    // An exact colour off the palette marks its nearest entry only.
    SetPaintColor(0x02030201);
    // (1, 2, 3) lies closest to black, entry 96, yet the stored colour is not rounded to it.
    EXPECT_EQ(96, GetCurrentPaletteIndex());
    EXPECT_EQ(COLORREF(0x02030201), GetPaintColor());
    // Clicking the current entry changes nothing but the focus, which goes
    // to the window that had it last.
    HWND other = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, main.hwnd, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
    ::SetFocus(other);
    // Entry 96 is black, so a real pick would leave 0x02000000 here instead of the exact colour.
    Click(w, 96);
    EXPECT_EQ(COLORREF(0x02030201), GetPaintColor());
    EXPECT_EQ(other, ::GetFocus());
    Click(w, 97);
    EXPECT_EQ(COLORREF(0x02202020), GetPaintColor());
    EXPECT_EQ(other, ::GetFocus());

    // A window gone meanwhile gets nothing.
    ::SetFocus(other);
    ::SetFocus(w->GetHandle());
    ::DestroyWindow(other);
    // Press and not Click: the palette took the focus while the other window was alive, and that
    // window is gone when the button goes down.
    Press(w, 1);
    EXPECT_EQ(PaletteRelative(RGB(255, 0, 0)), GetPaintColor());
    EXPECT_EQ(w->GetHandle(), ::GetFocus());

    // The colour survives the window.
    ClosePaletteWindow();
    EXPECT_EQ(PaletteRelative(RGB(255, 0, 0)), GetPaintColor());
    EXPECT_EQ(1, GetCurrentPaletteIndex());
    SetPaintColor(PaletteRelative(RGB(0, 250, 5)));
    EXPECT_EQ(33, GetCurrentPaletteIndex());
}

TEST(PaletteLayout, EntriesAndPoints)
{
    // Four columns by 28 rows, with edges scaled and truncated so that a remainder is spread over
    // the cells. Entry 109 is column 1, row 27: left 101 / 4 = 25, right 202 / 4 = 50, top 27 *
    // 344 / 28 = 331, bottom 344.
    EXPECT_EQ(TRect(0, 0, 20, 12), QVPaletteWindow::EntryRect(0, 80, 336));
    EXPECT_EQ(TRect(60, 12, 80, 24), QVPaletteWindow::EntryRect(7, 80, 336));
    EXPECT_EQ(TRect(25, 331, 50, 344), QVPaletteWindow::EntryRect(109, 101, 344));
    // Right and bottom edges are exclusive: (20, 12) is already column 1, row 1, entry 5. Points
    // outside go to the nearest entry.
    struct { int x, y, want; } pts[] = {
        {0, 0, 0}, {79, 0, 3}, {20, 12, 5}, {79, 335, 111}, {500, 500, 111}, {-30, -30, 0},
    };
    for (const auto& p : pts) EXPECT_EQ(p.want, QVPaletteWindow::EntryAt(p.x, p.y, 80, 336)) << p.x << "," << p.y;
}

TEST_F(PaletteWindow, PaintsEntriesMarkersAndTheCurrentEntry)
{
    QVPaletteWindow* w = Open();
    ASSERT_NE(nullptr, w);
    SetPaintColor(PaletteRelative(AppPaletteEntry(5)));
    TRect client = w->GetClientRect();
    int cw = client.Width(), ch = client.Height();

    testenv::Canvas canvas(cw, ch);
    w->Paint(*canvas.tdc(), false, client);
    auto at = [&](int x, int y) { return canvas.At(x, y); };
    // Entry 5 is the current one and framed differently, so it is left out here.
    for (int n : {0, 2, 33, 50, 96, 97, 111}) {
        TRect r = QVPaletteWindow::EntryRect(n, cw, ch);
        // Three pixels in is past the frame and clear of the marker in the centre.
        EXPECT_EQ(AppPaletteEntry(n), at(r.left + 3, r.top + 3)) << n;     // the fill
        EXPECT_EQ(RGB(0, 0, 0), at(r.left, r.top)) << n;                 // the 2-pixel frame
        EXPECT_EQ(RGB(0, 0, 0), at(r.left + 1, r.top + 1)) << n;
    }
    // VGA colours carry a 2 x 2 marker in their contrast colour.
    TRect red = QVPaletteWindow::EntryRect(1, cw, ch);
    TPoint m = red.Center();
    // The marker covers centre - 1 and centre in both directions, so centre + 1 shows the red fill
    // again.
    EXPECT_EQ(RGB(255, 255, 255), at(m.x - 1, m.y - 1));
    EXPECT_EQ(RGB(255, 255, 255), at(m.x, m.y));
    EXPECT_EQ(RGB(255, 0, 0), at(m.x + 1, m.y));
    TRect white = QVPaletteWindow::EntryRect(111, cw, ch);
    EXPECT_EQ(RGB(0, 0, 0), at(white.Center().x, white.Center().y));
    TRect pink = QVPaletteWindow::EntryRect(2, cw, ch); // (255, 127, 127) is no VGA colour
    EXPECT_EQ(AppPaletteEntry(2), at(pink.Center().x, pink.Center().y));
    // The current entry is framed in the highlight colour.
    TRect cur = QVPaletteWindow::EntryRect(5, cw, ch);
    // Pixels read back carry no palette tag, so it is masked off before comparing.
    COLORREF hl = GetHighlightColor() & 0x00FFFFFF;
    EXPECT_EQ(hl, at(cur.left, cur.top + 4));

    EXPECT_FALSE(::SendMessageA(w->GetHandle(), WM_QUERYNEWPALETTE, 0, 0)); // a true-colour display
}

namespace {
// Leaves a pattern where the next call's locals will lie.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void ScribbleOnTheStack()
{
    // volatile keeps the compiler from dropping writes that nothing reads.
    volatile unsigned char junk[16384];
    for (size_t i = 0; i < sizeof junk; ++i) junk[i] = 0x5A;
}
} // namespace

TEST_F(PaletteWindow, EntriesThatCannotBeReadArePaintedByTheRule)
{
    QVPaletteWindow* w = Open();
    ASSERT_NE(nullptr, w);
    TRect client = w->GetClientRect();
    int cw = client.Width(), ch = client.Height();
    // A palette that holds only its first ten entries.
    HPALETTE app = GetAppPalette();
    // The application palette is shared, so it is restored below before another assertion can end
    // the test.
    ASSERT_TRUE(::ResizePalette(app, 10));
    testenv::Canvas canvas(cw, ch);
    // If Paint used an entry it had failed to read, the 0x5A bytes would show instead of a value
    // that happens to be right.
    ScribbleOnTheStack();
    w->Paint(*canvas.tdc(), false, client);
    ::ResizePalette(app, PALETTE_ENTRIES);
    // ResizePalette fills added entries with black, so growing back is not enough and the colours
    // are written again from the rule.
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        COLORREF c = AppPaletteEntry(i);
        PALETTEENTRY e = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
        ::SetPaletteEntries(app, UINT(i), 1, &e);
    }
    PALETTEENTRY all[PALETTE_ENTRIES];
    ASSERT_EQ(UINT(PALETTE_ENTRIES), ::GetPaletteEntries(app, 0, PALETTE_ENTRIES, all)); // whole again
    // Entry 3 is still readable in the short palette; 10 is the first that is not.
    for (int n : {3, 10, 33, 96, 111}) {
        TRect r = QVPaletteWindow::EntryRect(n, cw, ch);
        EXPECT_EQ(AppPaletteEntry(n), canvas.At(r.left + 3, r.top + 3)) << n;
    }
}
