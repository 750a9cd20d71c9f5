// Device contexts. A TDC remembers what each SelectObject replaced and selects
// it back in its destructor (RestoreObjects), before the derived classes give
// their dc back; so GDI objects selected into it can be deleted afterwards.
#pragma once
#include <windows.h>
#include "platform/tgdi.h"
#include "platform/tgeometry.h"

// Mostly thin calls on Handle: drawing returns true on success, and the attribute setters return
// the previous value so that a caller can put it back. Only selections made through SelectObject
// and SelectStockObject are undone automatically; colours, modes, origins and clipping stay
// changed on a wrapped dc unless SaveDC and RestoreDC enclose them.
class TDC {
public:
    // Wraps a dc made elsewhere; with AutoDelete it is deleted (DeleteDC).
    explicit TDC(HDC handle, TAutoDelete autoDelete = NoAutoDelete);
    // Virtual, so deleting through a TDC pointer still releases the dc in the way its derived
    // class needs.
    virtual ~TDC();
    // A copy would restore and release the same dc a second time.
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    HDC GetHDC() const { return Handle; }
    // Lets a TDC be passed where Windows or BitBlt expects an HDC. Ownership stays here, so the
    // handle must not be used after this object ends.
    operator HDC() const { return Handle; }
    // The constructors do not throw when no dc is obtained; they leave Handle null, so test this
    // first.
    bool IsOK() const { return Handle != nullptr; }

    void SelectObject(const TPen& pen);
    void SelectObject(const TBrush& brush);
    void SelectObject(const TFont& font);
    void SelectObject(const TBitmap& bitmap);
    // forceBackground true keeps the palette in the background even when the window is active.
    void SelectObject(const TPalette& palette, bool forceBackground = false);
    void SelectStockObject(int index);
    void RestorePen();
    void RestoreBrush();
    void RestoreFont();
    void RestoreBitmap();
    void RestorePalette();
    // Also usable early, for instance before deleting a pen that is still selected while the dc
    // lives on.
    void RestoreObjects();

    // Returns the saved level, or 0 on failure, for use with RestoreDC.
    int SaveDC() { return ::SaveDC(Handle); }
    // -1 goes back to the latest save; a positive level also discards the saves made after it. The
    // remembered original objects are not changed by this.
    bool RestoreDC(int saved = -1) { return ::RestoreDC(Handle, saved) != 0; }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(Handle, index); }
    // Call after selecting a palette; the result is the number of entries mapped, or GDI_ERROR.
    UINT RealizePalette() { return ::RealizePalette(Handle); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(Handle, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(Handle, c); }
    int SetBkMode(int mode) { return ::SetBkMode(Handle, mode); }
    int SetROP2(int mode) { return ::SetROP2(Handle, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(Handle, align); }
    // The mode decides how logical units map to pixels. Window and viewport extents have an effect
    // only in MM_ISOTROPIC and MM_ANISOTROPIC.
    int SetMapMode(int mode) { return ::SetMapMode(Handle, mode); }
    TPoint SetWindowOrg(const TPoint& p);
    TSize SetWindowExt(const TSize& s);
    TPoint SetViewportOrg(const TPoint& p);
    TSize SetViewportExt(const TSize& s);
    TPoint SetBrushOrg(const TPoint& p);
    // Converts in place. The array is read as POINTs, so TPoint must keep exactly that size and
    // layout; the same goes for Polyline and Polygon.
    bool DPtoLP(TPoint* points, int count = 1) const { return ::DPtoLP(Handle, points, count) != 0; }
    bool LPtoDP(TPoint* points, int count = 1) const { return ::LPtoDP(Handle, points, count) != 0; }

    bool MoveTo(int x, int y) { return ::MoveToEx(Handle, x, y, nullptr) != 0; }
    bool MoveTo(const TPoint& p) { return MoveTo(p.x, p.y); }
    // Draws up to the end point but not the point itself, then makes it the current position.
    bool LineTo(int x, int y) { return ::LineTo(Handle, x, y) != 0; }
    bool LineTo(const TPoint& p) { return LineTo(p.x, p.y); }
    TPoint GetCurrentPosition() const;
    // The right and bottom edges are excluded: with the default mapping, 0, 0, 10, 10 covers
    // pixels 0 to 9 each way. Drawn with the selected pen and filled with the selected brush.
    bool Rectangle(int l, int t, int r, int b) { return ::Rectangle(Handle, l, t, r, b) != 0; }
    bool Rectangle(const TRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    bool RoundRect(const TRect& r, const TSize& corner)
    { return ::RoundRect(Handle, r.left, r.top, r.right, r.bottom, corner.cx, corner.cy) != 0; }
    bool Ellipse(const TRect& r) { return ::Ellipse(Handle, r.left, r.top, r.right, r.bottom) != 0; }
    // Leaves the figure open and unfilled; Polygon joins the last point to the first and fills it.
    bool Polyline(const TPoint* points, int count) { return ::Polyline(Handle, points, count) != 0; }
    bool Polygon(const TPoint* points, int count) { return ::Polygon(Handle, points, count) != 0; }
    // Uses the brush given, not the selected one, and draws no outline.
    bool FillRect(const TRect& r, HBRUSH brush) { return ::FillRect(Handle, &r, brush) != 0; }
    bool FrameRect(const TRect& r, HBRUSH brush) { return ::FrameRect(Handle, &r, brush) != 0; }
    // A second call on the same rectangle brings the old pixels back.
    bool InvertRect(const TRect& r) { return ::InvertRect(Handle, &r) != 0; }
    // Drawn by XOR, so calling it again with the same rectangle removes it.
    bool DrawFocusRect(const TRect& r) { return ::DrawFocusRect(Handle, &r) != 0; }
    bool FillRgn(const TRegion& rgn, HBRUSH brush) { return ::FillRgn(Handle, rgn, brush) != 0; }
    // Takes a size where Rectangle takes corners, hence Width and Height. The default PATCOPY
    // paints with the selected brush.
    bool PatBlt(const TRect& r, DWORD rop = PATCOPY)
    { return ::PatBlt(Handle, r.left, r.top, r.Width(), r.Height(), rop) != 0; }

    // count -1: the whole zero-terminated text.
    bool TextOut(int x, int y, const char* text, int count = -1);
    bool TextOut(const TPoint& p, const char* text, int count = -1) { return TextOut(p.x, p.y, text, count); }
    bool ExtTextOut(int x, int y, UINT options, const TRect* rect, const char* text, int count = -1);
    int DrawText(const char* text, int count, TRect& rect, UINT format);
    TSize GetTextExtent(const char* text, int count = -1) const;
    // Describes the font selected at the moment, so select the font first.
    bool GetTextMetrics(TEXTMETRICA& tm) const { return ::GetTextMetricsA(Handle, &tm) != 0; }

    bool BitBlt(int x, int y, int w, int h, HDC src, int srcX, int srcY, DWORD rop = SRCCOPY)
    { return ::BitBlt(Handle, x, y, w, h, src, srcX, srcY, rop) != 0; }
    // The size comes from dst alone and the source gives just its origin, so nothing is scaled;
    // StretchBlt does that.
    bool BitBlt(const TRect& dst, HDC src, const TPoint& srcOrigin, DWORD rop = SRCCOPY)
    { return BitBlt(dst.left, dst.top, dst.Width(), dst.Height(), src, srcOrigin.x, srcOrigin.y, rop); }
    bool StretchBlt(const TRect& dst, HDC src, const TRect& srcRect, DWORD rop = SRCCOPY);
    // Choose the mode before StretchBlt, as it decides how dropped rows and columns are merged
    // when shrinking.
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(Handle, mode); }

    // Windows copies the region, so rgn may be deleted afterwards. Its coordinates are device
    // units, not logical ones.
    int SelectClipRgn(const TRegion& rgn) { return ::SelectClipRgn(Handle, rgn); }
    // A null region removes the clipping set by the program.
    int RemoveClipRgn() { return ::SelectClipRgn(Handle, nullptr); }
    // Can only narrow the clipping. The result is the kind of region left, such as NULLREGION when
    // nothing can be drawn, or ERROR.
    int IntersectClipRect(const TRect& r) { return ::IntersectClipRect(Handle, r.left, r.top, r.right, r.bottom); }
    int ExcludeClipRect(const TRect& r) { return ::ExcludeClipRect(Handle, r.left, r.top, r.right, r.bottom); }
    int GetClipBox(TRect& r) const { return ::GetClipBox(Handle, &r); }

    // Returns the colour really set, which may be an approximation, or CLR_INVALID when the point
    // lies outside the clipping.
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(Handle, x, y, c); }
    COLORREF SetPixel(const TPoint& p, COLORREF c) { return SetPixel(p.x, p.y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(Handle, x, y); }
    COLORREF GetPixel(const TPoint& p) const { return GetPixel(p.x, p.y); }

protected:
    // For derived classes, which fill in Handle and, if the dc is to be deleted, ShouldDelete.
    TDC() = default;
    HDC Handle = nullptr;
    // True means DeleteDC at the end. It stays false for dcs from GetDC or BeginPaint, which have
    // to be given back differently.
    bool ShouldDelete = false;

private:
    // What the dc held before the first select of each kind; null means there is nothing to put
    // back.
    HGDIOBJ OrgPen = nullptr, OrgBrush = nullptr, OrgFont = nullptr, OrgBitmap = nullptr;
    HPALETTE OrgPalette = nullptr;
};

// GetDC / ReleaseDC of a window's client area.
class TClientDC : public TDC {
public:
    explicit TClientDC(HWND wnd);
    ~TClientDC() override;
private:
    // Kept because ReleaseDC needs the window the dc was obtained for.
    HWND Wnd;
};

// GetWindowDC / ReleaseDC: the whole window, frame included.
class TWindowDC : public TDC {
public:
    explicit TWindowDC(HWND wnd);
    ~TWindowDC() override;
private:
    HWND Wnd;
};

// The screen (GetDC of no window).
class TScreenDC : public TDC {
public:
    TScreenDC();
    ~TScreenDC() override;
};

// BeginPaint / EndPaint.
class TPaintDC : public TDC {
public:
    explicit TPaintDC(HWND wnd);
    ~TPaintDC() override;
    // Public so that paint code can read rcPaint, the area that needs drawing.
    PAINTSTRUCT Ps;
private:
    HWND Wnd;
};

// A memory dc compatible with another (the screen when none), optionally with
// a bitmap selected from the start.
class TMemoryDC : public TDC {
public:
    explicit TMemoryDC(HDC compatible = nullptr);
    // The bitmap is selected, not copied: drawing on this dc changes it.
    TMemoryDC(const TBitmap& bitmap, HDC compatible = nullptr);
    ~TMemoryDC() override;
};

// A dc made with CreateDC (printers, other devices).
class TCreatedDC : public TDC {
public:
    // Null init uses the device's default settings.
    TCreatedDC(const char* driver, const char* device, const char* output = nullptr, const DEVMODEA* init = nullptr);
    ~TCreatedDC() override;
};
