// GDI objects: each owns its handle and deletes it in its destructor, unless
// it wraps a borrowed handle (NoAutoDelete). Movable, not copyable.
#pragma once
#include <windows.h>
#include "platform/tgeometry.h"
#include "platform/tmodule.h"

enum TAutoDelete { NoAutoDelete, AutoDelete };

// Handle and ShouldDelete together are the whole state. Copying is barred because two objects
// holding one owned handle would each delete it.
class TGdiObject {
public:
    virtual ~TGdiObject();
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    TGdiObject(TGdiObject&& o) noexcept;
    TGdiObject& operator=(TGdiObject&& o) noexcept;

    HGDIOBJ GetHandle() const { return Handle; }
    // Tests only for a null handle. It does not ask GDI whether the object still exists, so a
    // borrowed handle deleted elsewhere still counts as OK.
    bool IsOK() const { return Handle != nullptr; }
    bool IsOwned() const { return ShouldDelete; }
    // Gives the handle up: the caller owns it from now on.
    HGDIOBJ Release();
    // Returns the byte count GDI wrote, or 0 on failure. TFont and TBitmap declare their own
    // GetObject, which hides this one; on them, call it as TGdiObject::GetObject.
    int GetObject(int size, void* buf) const { return ::GetObjectA(Handle, size, buf); }

protected:
    // Starts with a null handle marked as owned, so a derived constructor that creates its object
    // only has to store the handle.
    TGdiObject() = default;
    // Handles wrapped by the derived classes arrive here; they default to NoAutoDelete, so the
    // caller keeps ownership unless it passes AutoDelete.
    TGdiObject(HGDIOBJ handle, TAutoDelete autoDelete) : Handle(handle), ShouldDelete(autoDelete == AutoDelete) {}
    HGDIOBJ Handle = nullptr;
    bool ShouldDelete = true;
};

class TPen : public TGdiObject {
public:
    TPen(COLORREF color, int width = 1, int style = PS_SOLID);
    explicit TPen(const LOGPEN& logPen);
    explicit TPen(HPEN handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
    // Lets the pen go straight into Win32 calls. The result is good only while the handle is: an
    // owning temporary ends with its statement, and its pen with it.
    operator HPEN() const { return (HPEN)Handle; }
};

class TBrush : public TGdiObject {
public:
    explicit TBrush(COLORREF color);
    TBrush(int hatchStyle, COLORREF color);
    explicit TBrush(HBITMAP pattern);
    explicit TBrush(const LOGBRUSH& logBrush);
    explicit TBrush(HBRUSH handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
    operator HBRUSH() const { return (HBRUSH)Handle; }
};

class TFont : public TGdiObject {
public:
    // The order is not that of CreateFont: the face name leads and pitchAndFamily comes before
    // italic. The BYTE parameters convert into each other freely, so a misplaced argument still
    // compiles.
    TFont(const char* facename, int height, int width = 0, int escapement = 0, int orientation = 0,
          int weight = FW_NORMAL, BYTE pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE,
          BYTE italic = FALSE, BYTE underline = FALSE, BYTE strikeout = FALSE,
          BYTE charSet = DEFAULT_CHARSET, BYTE outputPrecision = OUT_DEFAULT_PRECIS,
          BYTE clipPrecision = CLIP_DEFAULT_PRECIS, BYTE quality = DEFAULT_QUALITY);
    explicit TFont(const LOGFONTA& logFont);
    explicit TFont(HFONT handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
    operator HFONT() const { return (HFONT)Handle; }
    bool GetObject(LOGFONTA& lf) const { return ::GetObjectA(Handle, sizeof lf, &lf) != 0; }
};

class TBitmap : public TGdiObject {
public:
    // A device-dependent bitmap of the given format (CreateBitmap).
    TBitmap(int width, int height, UINT planes = 1, UINT bitCount = 1, const void* bits = nullptr);
    // Compatible with a device context.
    TBitmap(HDC dc, int width, int height);
    // From DIB data (header, colour table, bits), for the screen or a dc.
    TBitmap(const BITMAPINFO* info, const void* bits, HDC dc = nullptr);
    // A bitmap resource.
    TBitmap(HINSTANCE instance, TResId resId);
    explicit TBitmap(HBITMAP handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
    operator HBITMAP() const { return (HBITMAP)Handle; }

    bool GetObject(BITMAP& bm) const { return ::GetObjectA(Handle, sizeof bm, &bm) != 0; }
    int Width() const;
    int Height() const;
    TSize Size() const { return TSize(Width(), Height()); }
    int BitsPixel() const;
};

class TPalette : public TGdiObject {
public:
    explicit TPalette(const LOGPALETTE* logPalette);
    TPalette(const PALETTEENTRY* entries, int count);
    explicit TPalette(HPALETTE handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
    operator HPALETTE() const { return (HPALETTE)Handle; }

    int GetNumEntries() const;
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const
    { return ::GetPaletteEntries((HPALETTE)Handle, start, count, entries); }
    // Changes the logical palette only; a device context that uses it shows the new colours after
    // RealizePalette runs again.
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries)
    { return ::SetPaletteEntries((HPALETTE)Handle, start, count, entries); }
    UINT GetNearestPaletteIndex(COLORREF color) const { return ::GetNearestPaletteIndex((HPALETTE)Handle, color); }
    bool ResizePalette(UINT count) { return ::ResizePalette((HPALETTE)Handle, count) != 0; }
};

class TRegion : public TGdiObject {
public:
    TRegion();                                   // empty
    explicit TRegion(const TRect& rect);
    TRegion(const POINT* points, int count, int fillMode = ALTERNATE);
    TRegion(const TRect& rect, int ellipseWidth, int ellipseHeight); // rounded rectangle
    explicit TRegion(HRGN handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
    operator HRGN() const { return (HRGN)Handle; }

    // Reshapes the existing region, so the handle stays the same. The right and bottom edges are
    // left out: a rectangle 0,0,10,10 contains point 9,9 but not 10,10.
    void SetRectangle(const TRect& rect) { ::SetRectRgn((HRGN)Handle, rect.left, rect.top, rect.right, rect.bottom); }
    bool Contains(const TPoint& p) const { return ::PtInRegion((HRGN)Handle, p.x, p.y) != 0; }
    bool Touches(const TRect& r) const { return ::RectInRegion((HRGN)Handle, &r) != 0; }
    TRect GetRgnBox() const;
    bool operator==(const TRegion& o) const { return ::EqualRgn((HRGN)Handle, (HRGN)o.Handle) != 0; }
    TRegion& operator+=(const TSize& delta) { ::OffsetRgn((HRGN)Handle, delta.cx, delta.cy); return *this; }
    TRegion& operator|=(const TRegion& o) { return Combine(o, RGN_OR); }
    TRegion& operator&=(const TRegion& o) { return Combine(o, RGN_AND); }
    TRegion& operator-=(const TRegion& o) { return Combine(o, RGN_DIFF); }
    TRegion& operator^=(const TRegion& o) { return Combine(o, RGN_XOR); }
private:
    // The result overwrites this region, which CombineRgn allows, but the handle must already name
    // a region. With this one spanning x 0 to 10 and o 5 to 15 at equal height, OR gives 0 to 15,
    // AND 5 to 10, DIFF 0 to 5, and XOR 0 to 5 plus 10 to 15.
    TRegion& Combine(const TRegion& o, int mode)
    { ::CombineRgn((HRGN)Handle, (HRGN)Handle, (HRGN)o.Handle, mode); return *this; }
};
