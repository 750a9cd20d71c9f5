// Device contexts and GDI objects: drawing into a memory bitmap, restoring the
// selected objects, ownership of handles, DIB data, clipping, palettes, and
// painting a real window.
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include <vector>
#include "platform/tdc.h"
#include "platform/tgdi.h"
#include "platform/twindow.h"
#include "support/testenv.h"

namespace {

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF White = RGB(255, 255, 255);

// GetObjectType gives 0 for a handle that no longer names an object. Windows may reuse handle
// values, so ask before creating further objects.
bool IsDeleted(HGDIOBJ h) { return ::GetObjectType(h) == 0; }

// A 24-bit bitmap of the screen's kind and a memory dc drawing into it.
struct Canvas {
    Canvas(int w, int h) : screen(), bitmap(screen, w, h), dc(bitmap, screen)
    {
        // Gives the untouched pixels a known colour for the tests to compare with.
        dc.FillRect(TRect(0, 0, w, h), (HBRUSH)::GetStockObject(WHITE_BRUSH));
    }
    // The order matters: the bitmap is made from the screen dc and the memory dc from both.
    // Destruction runs backwards, so the dc lets go of the bitmap before the bitmap is deleted.
    TScreenDC screen;
    TBitmap bitmap;
    TMemoryDC dc;
};

TEST(DCTest, MemoryDCDrawsIntoItsBitmapAndReadsItBack)
{
    Canvas c(40, 30);
    TBrush red(Red);
    TPen blue(Blue);
    c.dc.FillRect(TRect(2, 2, 10, 10), red);
    c.dc.SelectObject(blue);
    c.dc.MoveTo(0, 20);
    // LineTo leaves out its end point, so x = 40 paints up to 39, the last column.
    c.dc.LineTo(40, 20);
    c.dc.SetPixel(35, 5, Green);

    EXPECT_EQ(Red, c.dc.GetPixel(5, 5));
    EXPECT_EQ(White, c.dc.GetPixel(10, 10)); // FillRect leaves right and bottom edges
    EXPECT_EQ(Blue, c.dc.GetPixel(17, 20));
    EXPECT_EQ(Green, c.dc.GetPixel(TPoint(35, 5)));
    EXPECT_EQ(40, c.bitmap.Width());
    EXPECT_EQ(30, c.bitmap.Height());

    // What was drawn is in the bitmap itself, seen through another dc. A
    // bitmap can be in one dc only: take it out of the canvas first.
    c.dc.RestoreObjects();
    TMemoryDC reader(c.screen);
    reader.SelectObject(c.bitmap);
    EXPECT_EQ(Red, reader.GetPixel(5, 5));
    EXPECT_EQ(Blue, reader.GetPixel(30, 20));
}

TEST(DCTest, DestructorSelectsTheOriginalObjectsBack)
{
    TScreenDC screen;
    // The test keeps the raw dc itself, so it can still ask what is selected after the TDC around
    // it is gone.
    HDC raw = ::CreateCompatibleDC(screen);
    HGDIOBJ orgPen = ::GetCurrentObject(raw, OBJ_PEN);
    HGDIOBJ orgBrush = ::GetCurrentObject(raw, OBJ_BRUSH);
    HGDIOBJ orgFont = ::GetCurrentObject(raw, OBJ_FONT);
    HGDIOBJ orgBitmap = ::GetCurrentObject(raw, OBJ_BITMAP);
    HGDIOBJ penHandle, brushHandle;
    {
        TPen pen(Red, 3);
        TPen pen2(Blue);
        TBrush brush(Green);
        TFont font("Arial", 14);
        TBitmap bitmap(screen, 8, 8);
        // Plain copies of the handles, since the wrappers no longer exist when these are checked.
        penHandle = pen.GetHandle();
        brushHandle = brush.GetHandle();
        {
            // This scope has to end before that of the pens and the brush: the TDC destructor
            // takes them out of the dc, and only then do their own destructors delete them.
            TDC dc(raw); // borrowed: selects back, never deletes the dc
            dc.SelectObject(pen);
            dc.SelectObject(pen2); // the original is still the one remembered
            dc.SelectObject(brush);
            dc.SelectObject(font);
            dc.SelectObject(bitmap);
            EXPECT_EQ(pen2.GetHandle(), ::GetCurrentObject(raw, OBJ_PEN));
            EXPECT_EQ(brush.GetHandle(), ::GetCurrentObject(raw, OBJ_BRUSH));
            EXPECT_EQ(font.GetHandle(), ::GetCurrentObject(raw, OBJ_FONT));
            EXPECT_EQ(bitmap.GetHandle(), ::GetCurrentObject(raw, OBJ_BITMAP));
        }
        EXPECT_EQ(orgPen, ::GetCurrentObject(raw, OBJ_PEN));
        EXPECT_EQ(orgBrush, ::GetCurrentObject(raw, OBJ_BRUSH));
        EXPECT_EQ(orgFont, ::GetCurrentObject(raw, OBJ_FONT));
        EXPECT_EQ(orgBitmap, ::GetCurrentObject(raw, OBJ_BITMAP));
    }
    // Nothing held them any more, so they could be deleted.
    EXPECT_TRUE(IsDeleted(penHandle));
    EXPECT_TRUE(IsDeleted(brushHandle));
    // The TDC only borrowed the dc, so it is still there for the test to delete.
    EXPECT_NE(0u, ::GetObjectType(raw));
    ::DeleteDC(raw);
}

TEST(DCTest, OwnedDCIsDeletedBorrowedIsNot)
{
    HDC owned = ::CreateCompatibleDC(nullptr);
    HDC borrowed = ::CreateCompatibleDC(nullptr);
    { TDC a(owned, AutoDelete); TDC b(borrowed); }
    EXPECT_TRUE(IsDeleted(owned));
    EXPECT_FALSE(IsDeleted(borrowed));
    ::DeleteDC(borrowed);
}

TEST(GdiTest, ObjectsOwnTheirHandlesUnlessBorrowed)
{
    HGDIOBJ owned, moved, released;
    HBRUSH borrowed = ::CreateSolidBrush(Red);
    {
        TBrush a(Green);
        owned = a.GetHandle();
        TBrush wrapper(borrowed); // NoAutoDelete by default
        TPen p1(Red);
        // The move leaves p1 empty, so the handle has one owner and is deleted once, by p2.
        TPen p2(std::move(p1));
        moved = p2.GetHandle();
        EXPECT_FALSE(p1.IsOK());
        TPen p3(Blue);
        // After Release the pen belongs to the caller; p3 deletes nothing and the test has to do
        // it below.
        released = p3.Release();
        EXPECT_FALSE(p3.IsOK());
    }
    EXPECT_TRUE(IsDeleted(owned));
    EXPECT_TRUE(IsDeleted(moved));
    EXPECT_FALSE(IsDeleted(borrowed));
    EXPECT_FALSE(IsDeleted(released));
    ::DeleteObject(borrowed);
    ::DeleteObject(released);

    // Move assignment deletes what the target held.
    TBrush target(Red);
    HGDIOBJ before = target.GetHandle();
    // The temporary gives its handle to target. The red brush held before would leak if the
    // assignment did not delete it.
    target = TBrush(Blue);
    EXPECT_TRUE(IsDeleted(before));
    EXPECT_TRUE(target.IsOK());
}

TEST(GdiTest, BitmapFromDIBData)
{
    // 2 x 2, 24 bits, bottom-up rows padded to 4 bytes: blue green / red white.
    struct {
        // No colour table follows the header, as 24-bit pixels hold their colours themselves.
        BITMAPINFOHEADER h;
    } info = {};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 2;
    info.h.biHeight = 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = 24;
    info.h.biCompression = BI_RGB;
    // Pixels are stored blue, green, red, so 00 00 FF is red. Two pixels take 6 bytes and two
    // zeros fill the row up to 8. The first row in memory is y = 1 on the bitmap.
    const BYTE bits[] = {
        0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, // bottom row: red, white
        0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0, // top row: blue, green
    };
    TBitmap bitmap(reinterpret_cast<const BITMAPINFO*>(&info), bits);
    ASSERT_TRUE(bitmap.IsOK());
    EXPECT_EQ(TSize(2, 2), bitmap.Size());
    TMemoryDC dc(bitmap);
    EXPECT_EQ(Blue, dc.GetPixel(0, 0));
    EXPECT_EQ(Green, dc.GetPixel(1, 0));
    EXPECT_EQ(Red, dc.GetPixel(0, 1));
    EXPECT_EQ(White, dc.GetPixel(1, 1));

    EXPECT_FALSE(TBitmap(nullptr, bits).IsOK()); // no header: no bitmap, no crash
}

TEST(GdiTest, ClipRegionLimitsDrawing)
{
    Canvas c(20, 20);
    TRegion clip(TRect(5, 5, 10, 10));
    EXPECT_TRUE(clip.Contains(TPoint(5, 5)));
    // As with a rectangle, the right and bottom edges do not belong to the region.
    EXPECT_FALSE(clip.Contains(TPoint(10, 10)));
    EXPECT_EQ(TRect(5, 5, 10, 10), clip.GetRgnBox());
    TRegion more(TRect(15, 15, 18, 18));
    // The union is two separate squares, while its box also spans the gap between them. That is
    // why (12, 12) lies inside the box and yet stays white below.
    clip |= more;
    EXPECT_EQ(TRect(5, 5, 18, 18), clip.GetRgnBox());

    c.dc.SelectClipRgn(clip);
    TBrush red(Red);
    c.dc.FillRect(TRect(0, 0, 20, 20), red);
    EXPECT_EQ(Red, c.dc.GetPixel(7, 7));
    EXPECT_EQ(Red, c.dc.GetPixel(16, 16));
    EXPECT_EQ(White, c.dc.GetPixel(2, 2));
    EXPECT_EQ(White, c.dc.GetPixel(12, 12));
    TRect box;
    c.dc.GetClipBox(box);
    EXPECT_EQ(TRect(5, 5, 18, 18), box);
    c.dc.RemoveClipRgn();
}

TEST(GdiTest, PaletteEntriesAndSelection)
{
    PALETTEENTRY entries[3] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    TPalette palette(entries, 3);
    ASSERT_TRUE(palette.IsOK());
    EXPECT_EQ(3, palette.GetNumEntries());
    PALETTEENTRY back[3] = {};
    EXPECT_EQ(3u, palette.GetPaletteEntries(0, 3, back));
    EXPECT_EQ(0, std::memcmp(entries, back, sizeof back));
    // Blue, entry 2, is 55 away in one channel; red and green are off in two.
    EXPECT_EQ(2u, palette.GetNearestPaletteIndex(RGB(0, 0, 200)));
    // A palette without entries is not created, and the wrapper reports that through IsOK.
    EXPECT_FALSE(TPalette(entries, 0).IsOK());

    TScreenDC screen;
    HDC raw = ::CreateCompatibleDC(screen);
    // GDI selects palettes through a call of their own, SelectPalette, so putting the old one back
    // is checked apart from pens and brushes.
    HGDIOBJ org = ::GetCurrentObject(raw, OBJ_PAL);
    {
        TDC dc(raw);
        dc.SelectObject(palette);
        dc.RealizePalette();
        EXPECT_EQ(palette.GetHandle(), ::GetCurrentObject(raw, OBJ_PAL));
    }
    EXPECT_EQ(org, ::GetCurrentObject(raw, OBJ_PAL));
    ::DeleteDC(raw);
}

TEST(GdiTest, TextDrawingAndExtent)
{
    Canvas c(120, 30);
    TFont font("Arial", 16);
    c.dc.SelectObject(font);
    TSize extent = c.dc.GetTextExtent("Hello");
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 0);
    // The count of 5 ends the measurement after "Hello", so both extents have to agree.
    EXPECT_EQ(c.dc.GetTextExtent("Hello, world", 5), extent);
    c.dc.SetTextColor(Blue);
    // Leaves the background as it is, so only the letters themselves can turn pixels blue.
    c.dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(c.dc.TextOut(0, 0, "WWWW"));
    int blue = 0;
    // Counts pure blue pixels instead of probing fixed places, because the shape and smoothing of
    // the letters depend on the font Windows supplies. Each comparison adds 0 or 1.
    for (int y = 0; y < extent.cy; ++y)
        for (int x = 0; x < 60; ++x) blue += c.dc.GetPixel(x, y) == Blue;
    EXPECT_GT(blue, 0);
    TRect r(0, 0, 120, 30);
    // With DT_CALCRECT the call only measures: it adjusts r, draws nothing and returns the text
    // height. The length -1 means the text ends at its terminating zero.
    EXPECT_GT(c.dc.DrawText("Centre", -1, r, DT_CENTER | DT_SINGLELINE | DT_CALCRECT), 0);
}

// ---------------------------------------------------------------- painting

class TPaintedWindow : public TWindow {
public:
    // A popup without border or caption has a client area of the full 60 x 40, which leaves room
    // for the rectangle invalidated below. It has to be visible, or Windows would send it no paint
    // message.
    TPaintedWindow() : TWindow(nullptr, "painted") { Attr.Style = WS_POPUP | WS_VISIBLE; Attr.W = 60; Attr.H = 40; }
    int Paints = 0;
    TRect LastRect;
    HGDIOBJ PenDuringPaint = nullptr;
protected:
    // Notes what the paint handling passes in, for the test to look at once UpdateWindow returns.
    void Paint(TDC& dc, bool, TRect& rect) override
    {
        ++Paints;
        LastRect = rect;
        TPen pen(Red);
        dc.SelectObject(pen);
        // Read while the pen is still selected; the test only compares the value with null, as the
        // pen is deleted at the end of this method.
        PenDuringPaint = ::GetCurrentObject(dc, OBJ_PEN);
        dc.RestorePen(); // the pen dies before the paint dc
    }
};

TEST(DCTest, WindowPaintGetsAPaintDCAndTheUpdateRect)
{
    TPaintedWindow w;
    ASSERT_TRUE(w.Create());
    // UpdateWindow paints at once if anything is invalid. This gets the paint due after creation
    // out of the way before the count is reset, so the single paint expected below comes from
    // InvalidateRect.
    w.UpdateWindow();
    w.Paints = 0;
    w.InvalidateRect(TRect(10, 10, 20, 20), false);
    w.UpdateWindow();
    EXPECT_EQ(1, w.Paints);
    // Contains rather than equals, since the rectangle to paint may be larger than the one
    // invalidated.
    EXPECT_TRUE(w.LastRect.Contains(TRect(10, 10, 20, 20)));
    EXPECT_NE(nullptr, w.PenDuringPaint);
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(w.HWindow, &update, FALSE)); // validated by EndPaint

    TClientDC dc(w.HWindow);
    EXPECT_TRUE(dc.IsOK());
    // The wrapper converts to an HDC for the direct call, and both ways have to report the same
    // colour depth.
    EXPECT_EQ(::GetDeviceCaps(dc, BITSPIXEL), dc.GetDeviceCaps(BITSPIXEL));
}

} // namespace
