/*
 * Wraps GDI handles in objects that free them. The constructors here create or load a handle and
 * pass it to TGdiObject with AutoDelete, and the base destructor calls DeleteObject when
 * ShouldDelete is set. Moving an object hands over both the handle and that duty. A failed
 * creation leaves a null handle and raises nothing, so callers must check for it.
 */
#include "platform/tgdi.h"
#include <vector>

TGdiObject::~TGdiObject()
{
    if (Handle && ShouldDelete) ::DeleteObject(Handle);
}

TGdiObject::TGdiObject(TGdiObject&& o) noexcept : Handle(o.Handle), ShouldDelete(o.ShouldDelete)
{
    // With a null handle the source's destructor deletes nothing, so the object is freed once.
    o.Handle = nullptr;
}

TGdiObject& TGdiObject::operator=(TGdiObject&& o) noexcept
{
    // Without this test, moving an object onto itself would delete the handle it is to keep.
    if (this != &o) {
        if (Handle && ShouldDelete) ::DeleteObject(Handle);
        Handle = o.Handle;
        ShouldDelete = o.ShouldDelete;
        o.Handle = nullptr;
    }
    return *this;
}

// The caller takes over the handle and must delete it; this object's destructor then does nothing.
HGDIOBJ TGdiObject::Release()
{
    HGDIOBJ h = Handle;
    Handle = nullptr;
    return h;
}

TPen::TPen(COLORREF color, int width, int style) : TGdiObject(::CreatePen(style, width, color), AutoDelete) {}
TPen::TPen(const LOGPEN& logPen) : TGdiObject(::CreatePenIndirect(&logPen), AutoDelete) {}

TBrush::TBrush(COLORREF color) : TGdiObject(::CreateSolidBrush(color), AutoDelete) {}
TBrush::TBrush(int hatchStyle, COLORREF color) : TGdiObject(::CreateHatchBrush(hatchStyle, color), AutoDelete) {}
TBrush::TBrush(HBITMAP pattern) : TGdiObject(::CreatePatternBrush(pattern), AutoDelete) {}
TBrush::TBrush(const LOGBRUSH& logBrush) : TGdiObject(::CreateBrushIndirect(&logBrush), AutoDelete) {}

// The parameter order differs from CreateFontA's: pitch and family come before italic here but
// next to last there.
TFont::TFont(const char* facename, int height, int width, int escapement, int orientation, int weight,
             BYTE pitchAndFamily, BYTE italic, BYTE underline, BYTE strikeout, BYTE charSet,
             BYTE outputPrecision, BYTE clipPrecision, BYTE quality)
    : TGdiObject(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeout,
                               charSet, outputPrecision, clipPrecision, quality, pitchAndFamily, facename),
                 AutoDelete)
{
}

TFont::TFont(const LOGFONTA& logFont) : TGdiObject(::CreateFontIndirectA(&logFont), AutoDelete) {}

TBitmap::TBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
    : TGdiObject(::CreateBitmap(width, height, planes, bitCount, bits), AutoDelete)
{
}

// The bitmap takes the colour format of dc. A new memory DC holds a monochrome bitmap, so pass a
// window or screen DC for colour.
TBitmap::TBitmap(HDC dc, int width, int height)
    : TGdiObject(::CreateCompatibleBitmap(dc, width, height), AutoDelete)
{
}

TBitmap::TBitmap(const BITMAPINFO* info, const void* bits, HDC dc) : TGdiObject(nullptr, AutoDelete)
{
    if (!info) return;
    // The screen DC is borrowed only when the caller gave none, and only that one is released
    // below.
    HDC screen = dc ? nullptr : ::GetDC(nullptr);
    // Without bits CBM_INIT is left out, and the bitmap's contents are not initialized.
    Handle = ::CreateDIBitmap(dc ? dc : screen, &info->bmiHeader, bits ? CBM_INIT : 0, bits, info, DIB_RGB_COLORS);
    if (screen) ::ReleaseDC(nullptr, screen);
}

TBitmap::TBitmap(HINSTANCE instance, TResId resId) : TGdiObject(::LoadBitmapA(instance, resId), AutoDelete) {}

int TBitmap::Width() const
{
    // Asks GDI on each call; a failed query, as on a null handle, gives 0.
    BITMAP bm;
    return GetObject(bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const
{
    BITMAP bm;
    return GetObject(bm) ? bm.bmHeight : 0;
}

int TBitmap::BitsPixel() const
{
    BITMAP bm;
    return GetObject(bm) ? bm.bmBitsPixel : 0;
}

TPalette::TPalette(const LOGPALETTE* logPalette) : TGdiObject(logPalette ? ::CreatePalette(logPalette) : nullptr, AutoDelete)
{
}

TPalette::TPalette(const PALETTEENTRY* entries, int count) : TGdiObject(nullptr, AutoDelete)
{
    // The count must fit the WORD palNumEntries, hence the limit; bad input leaves the handle
    // null.
    if (!entries || count <= 0 || count > 65535) return;
    // LOGPALETTE already holds one entry, so there is room for one more than needed: 256 entries
    // take 8 + 1024 = 1032 bytes.
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)count;
    for (int i = 0; i < count; ++i) lp->palPalEntry[i] = entries[i];
    Handle = ::CreatePalette(lp);
}

int TPalette::GetNumEntries() const
{
    // For a palette GetObject writes just the entry count, as a WORD.
    WORD n = 0;
    return ::GetObjectA(Handle, sizeof n, &n) ? n : 0;
}

// Starts as an empty region with a valid handle, which CombineRgn can take as its destination.
TRegion::TRegion() : TGdiObject(::CreateRectRgn(0, 0, 0, 0), AutoDelete) {}
TRegion::TRegion(const TRect& rect) : TGdiObject(::CreateRectRgnIndirect(&rect), AutoDelete) {}
TRegion::TRegion(const POINT* points, int count, int fillMode)
    : TGdiObject(::CreatePolygonRgn(points, count, fillMode), AutoDelete)
{
}
TRegion::TRegion(const TRect& rect, int ellipseWidth, int ellipseHeight)
    : TGdiObject(::CreateRoundRectRgn(rect.left, rect.top, rect.right, rect.bottom, ellipseWidth, ellipseHeight), AutoDelete)
{
}

// The box encloses the whole region, so for a rounded or polygon region it also covers points
// outside it.
TRect TRegion::GetRgnBox() const
{
    TRect r;
    ::GetRgnBox((HRGN)Handle, &r);
    return r;
}
