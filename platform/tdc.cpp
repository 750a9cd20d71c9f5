/*
 * Wraps Win32 device contexts so that selected objects are put back before the dc is released or
 * deleted. Every select goes through a slot per object kind that keeps the first object replaced,
 * and the Restore methods select it back and empty the slot. Derived constructors obtain Handle in
 * their own way. Those that borrow a dc restore, release and null it in their destructors; memory
 * and created dcs leave that to ~TDC.
 */
#include "platform/tdc.h"
#include <cstring>

TDC::TDC(HDC handle, TAutoDelete autoDelete) : Handle(handle), ShouldDelete(autoDelete == AutoDelete)
{
}

TDC::~TDC()
{
    // Must precede DeleteDC. After a destructor that released its dc, Handle is null and both
    // steps do nothing.
    RestoreObjects();
    if (Handle && ShouldDelete) ::DeleteDC(Handle);
}

namespace {
// Selects obj and remembers what it replaced, the first time only.
void SelectRemembering(HDC dc, HGDIOBJ obj, HGDIOBJ& org)
{
    // A null object leaves the current selection as it is.
    if (!dc || !obj) return;
    HGDIOBJ old = ::SelectObject(dc, obj);
    // Selecting pen A and then pen B keeps the dc's own pen in org, not A, so one restore undoes
    // both. A failed select is not remembered.
    if (old && old != HGDI_ERROR && !org) org = old;
}
void RestoreOne(HDC dc, HGDIOBJ& org)
{
    if (dc && org) ::SelectObject(dc, org);
    // Emptying the slot makes a second restore harmless and lets the next select remember afresh.
    org = nullptr;
}
} // namespace

void TDC::SelectObject(const TPen& pen) { SelectRemembering(Handle, pen.GetHandle(), OrgPen); }
void TDC::SelectObject(const TBrush& brush) { SelectRemembering(Handle, brush.GetHandle(), OrgBrush); }
void TDC::SelectObject(const TFont& font) { SelectRemembering(Handle, font.GetHandle(), OrgFont); }
void TDC::SelectObject(const TBitmap& bitmap) { SelectRemembering(Handle, bitmap.GetHandle(), OrgBitmap); }

void TDC::SelectObject(const TPalette& palette, bool forceBackground)
{
    if (!Handle || !palette.IsOK()) return;
    // Palettes need SelectPalette, as SelectObject does not accept them. The colours take effect
    // only after RealizePalette.
    HPALETTE old = ::SelectPalette(Handle, palette, forceBackground);
    if (old && !OrgPalette) OrgPalette = old;
}

void TDC::SelectStockObject(int index)
{
    HGDIOBJ obj = ::GetStockObject(index);
    if (!obj) return;
    // The index does not tell the kind, so the object itself is asked. BLACK_PEN, for instance,
    // yields OBJ_PEN and shares the slot of SelectObject(TPen), so RestorePen undoes either.
    switch (::GetObjectType(obj)) {
    case OBJ_PEN: SelectRemembering(Handle, obj, OrgPen); break;
    case OBJ_BRUSH: SelectRemembering(Handle, obj, OrgBrush); break;
    case OBJ_FONT: SelectRemembering(Handle, obj, OrgFont); break;
    case OBJ_PAL:
        if (Handle) {
            HPALETTE old = ::SelectPalette(Handle, (HPALETTE)obj, FALSE);
            if (old && !OrgPalette) OrgPalette = old;
        }
        break;
    default: break;
    }
}

void TDC::RestorePen() { RestoreOne(Handle, OrgPen); }
void TDC::RestoreBrush() { RestoreOne(Handle, OrgBrush); }
void TDC::RestoreFont() { RestoreOne(Handle, OrgFont); }
void TDC::RestoreBitmap() { RestoreOne(Handle, OrgBitmap); }

void TDC::RestorePalette()
{
    // The original comes back as a foreground palette, whatever forceBackground was when it was
    // replaced.
    if (Handle && OrgPalette) ::SelectPalette(Handle, OrgPalette, FALSE);
    OrgPalette = nullptr;
}

void TDC::RestoreObjects()
{
    RestorePen();
    RestoreBrush();
    RestoreFont();
    RestoreBitmap();
    RestorePalette();
}

TPoint TDC::SetWindowOrg(const TPoint& p)
{
    // Zeroed first, so a failed call returns (0, 0); the other setters below do likewise.
    POINT old = {};
    ::SetWindowOrgEx(Handle, p.x, p.y, &old);
    return old;
}

TSize TDC::SetWindowExt(const TSize& s)
{
    SIZE old = {};
    ::SetWindowExtEx(Handle, s.cx, s.cy, &old);
    return old;
}

TPoint TDC::SetViewportOrg(const TPoint& p)
{
    POINT old = {};
    ::SetViewportOrgEx(Handle, p.x, p.y, &old);
    return old;
}

TSize TDC::SetViewportExt(const TSize& s)
{
    SIZE old = {};
    ::SetViewportExtEx(Handle, s.cx, s.cy, &old);
    return old;
}

TPoint TDC::SetBrushOrg(const TPoint& p)
{
    POINT old = {};
    ::SetBrushOrgEx(Handle, p.x, p.y, &old);
    return old;
}

TPoint TDC::GetCurrentPosition() const
{
    POINT p = {};
    ::GetCurrentPositionEx(Handle, &p);
    return p;
}

bool TDC::TextOut(int x, int y, const char* text, int count)
{
    // Null text is a failure here, whereas ExtTextOut treats it as empty.
    if (!text) return false;
    if (count < 0) count = (int)std::strlen(text);
    return ::TextOutA(Handle, x, y, text, count) != 0;
}

bool TDC::ExtTextOut(int x, int y, UINT options, const TRect* rect, const char* text, int count)
{
    // Empty text still lets ETO_OPAQUE fill the rectangle, so null is no reason to return early.
    if (!text) text = "";
    if (count < 0) count = (int)std::strlen(text);
    return ::ExtTextOutA(Handle, x, y, options, rect, text, (UINT)count, nullptr) != 0;
}

int TDC::DrawText(const char* text, int count, TRect& rect, UINT format)
{
    // A count of -1 is passed on, as DrawText measures the text itself. Null text forces 0. With
    // DT_CALCRECT the call changes rect instead of drawing.
    return ::DrawTextA(Handle, text ? text : "", text ? count : 0, &rect, format);
}

TSize TDC::GetTextExtent(const char* text, int count) const
{
    SIZE s = {};
    // Null text measures 0 by 0, as does a failed call.
    if (!text) return s;
    if (count < 0) count = (int)std::strlen(text);
    ::GetTextExtentPoint32A(Handle, text, count, &s);
    return s;
}

bool TDC::StretchBlt(const TRect& dst, HDC src, const TRect& srcRect, DWORD rop)
{
    return ::StretchBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcRect.left, srcRect.top,
                        srcRect.Width(), srcRect.Height(), rop) != 0;
}

// ~TDC runs after a derived destructor has given the dc back, so each of these
// restores the selected objects first.

TClientDC::TClientDC(HWND wnd) : Wnd(wnd)
{
    Handle = ::GetDC(wnd);
}

TClientDC::~TClientDC()
{
    RestoreObjects();
    if (Handle) ::ReleaseDC(Wnd, Handle);
    // Nulled so that ~TDC, which runs next, does not touch a dc already given back.
    Handle = nullptr;
}

TWindowDC::TWindowDC(HWND wnd) : Wnd(wnd)
{
    Handle = ::GetWindowDC(wnd);
}

TWindowDC::~TWindowDC()
{
    RestoreObjects();
    if (Handle) ::ReleaseDC(Wnd, Handle);
    Handle = nullptr;
}

TScreenDC::TScreenDC()
{
    // Released in the destructor with the same null window.
    Handle = ::GetDC(nullptr);
}

TScreenDC::~TScreenDC()
{
    RestoreObjects();
    if (Handle) ::ReleaseDC(nullptr, Handle);
    Handle = nullptr;
}

TPaintDC::TPaintDC(HWND wnd) : Wnd(wnd)
{
    // EndPaint needs the very structure BeginPaint filled, so it is kept as a member.
    std::memset(&Ps, 0, sizeof Ps);
    Handle = ::BeginPaint(wnd, &Ps);
}

TPaintDC::~TPaintDC()
{
    RestoreObjects();
    // Skipped when BeginPaint gave no dc.
    if (Handle) ::EndPaint(Wnd, &Ps);
    Handle = nullptr;
}

TMemoryDC::TMemoryDC(HDC compatible)
{
    Handle = ::CreateCompatibleDC(compatible);
    // This dc is created, not borrowed, so it must end with DeleteDC, which ~TDC calls.
    ShouldDelete = true;
}

// The bitmap must outlive this object or at least stay undeleted while selected, and Windows
// allows it in only one dc at a time.
TMemoryDC::TMemoryDC(const TBitmap& bitmap, HDC compatible) : TMemoryDC(compatible)
{
    // The 1 by 1 bitmap of a new memory dc goes into the slot and returns before the delete.
    SelectObject(bitmap);
}

TMemoryDC::~TMemoryDC()
{
    // ~TDC restores, then deletes the dc.
}

TCreatedDC::TCreatedDC(const char* driver, const char* device, const char* output, const DEVMODEA* init)
{
    Handle = ::CreateDCA(driver, device, output, init);
    // Ends with DeleteDC in ~TDC, like a memory dc.
    ShouldDelete = true;
}

TCreatedDC::~TCreatedDC()
{
}
