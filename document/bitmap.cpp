/*
 * Reads .bmp files into GDI bitmaps and shares them through one dictionary, g_cache, keyed by
 * lower-cased path or name. InitBitMapCache must run first, because lookups give nothing without
 * the dictionary and new pictures read the display flags it sets. A request tries one directory
 * after another through TryPath, falls back to a drawn placeholder, and adds a reference that
 * ReleaseBitMap later gives back. Loading goes from LoadDIBFile through ReadDIBFile, which has
 * CheckDIBHeader judge the header before memory is set aside for pixels. Drawing goes through a
 * memory context lent by the caller, and recoloured copies are kept inside the picture they came
 * from.
 */
#include "document/bitmap.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "platform/rwhashtb.h"
#include "platform/seams.h"
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The cache: name (a collectable string) to picture. Deleting it deletes
// every key and picture it still holds.
class QVBitMapCache : public RWHashDictionary {
public:
    QVBitMapCache() : RWHashDictionary(64) {}
    ~QVBitMapCache() override { clearAndDestroy(); }
    QVBitMap* Find(const RWCString& name) const
    {
        RWCollectableString key(name);
        return static_cast<QVBitMap*>(findValue(&key));
    }
    // The dictionary takes over both the new key and the picture. Callers look the name up first,
    // so it is not yet present here.
    void Insert(QVBitMap* b) { insertKeyAndValue(new RWCollectableString(b->GetName()), b); }
    // True when the picture was the one held under its name.
    bool Remove(QVBitMap* b)
    {
        RWCollectableString key(b->GetName());
        // Compares pointers, not names: another picture that happens to carry the same name must
        // not push out the one held here.
        if (findValue(&key) != b) return false;
        RWCollectable* value = nullptr;
        // The stored key comes back as the result and is deleted here. The picture is only
        // unlinked; ReleaseBitMap deletes it afterwards.
        delete removeKeyAndValue(&key, value);
        return true;
    }
};

// Null before InitBitMapCache and after TermBitMapCache; the public functions use that as their
// test for a working cache.
QVBitMapCache* g_cache = nullptr;
bool g_sixteenColorBug = false;
bool g_hiColorBitmaps = false;

// Selects and realizes the application palette for as long as it lives.
class PaletteScope {
public:
    explicit PaletteScope(HDC d) : dc(d), old(nullptr)
    {
        // A null context makes the whole object do nothing, and a failed selection leaves old
        // null, so the destructor has nothing to put back.
        if (dc) {
            old = ::SelectPalette(dc, GetAppPalette(), FALSE);
            ::RealizePalette(dc);
        }
    }
    ~PaletteScope()
    {
        if (dc && old) ::SelectPalette(dc, old, FALSE);
    }
private:
    HDC dc;
    HPALETTE old;
};

// The main window's device context, released on leaving.
class MainWindowDC {
public:
    MainWindowDC() : wnd(GetMainWindowHandle()), dc(::GetDC(wnd)) {}
    ~MainWindowDC() { if (dc) ::ReleaseDC(wnd, dc); }
    HDC get() const { return dc; }
private:
    // Must stay declared before dc: members are initialised in this order, and GetDC needs the
    // window handle.
    HWND wnd;
    HDC dc;
};

// A memory context of its own, deleted with its selections undone.
class MemoryDC {
public:
    explicit MemoryDC(HDC like) : dc(::CreateCompatibleDC(like)), oldBitmap(nullptr), oldPalette(nullptr) {}
    // The original objects go back before the context is deleted. GDI will not delete a bitmap
    // while it is selected, so the owner can delete its bitmap only after this has run.
    ~MemoryDC()
    {
        if (!dc) return;
        if (oldBitmap) ::SelectObject(dc, oldBitmap);
        if (oldPalette) ::SelectPalette(dc, oldPalette, FALSE);
        ::DeleteDC(dc);
    }
    bool Select(HBITMAP b)
    {
        HGDIOBJ o = ::SelectObject(dc, b);
        if (!o) return false;
        // Only the first selection returns the context's own bitmap. Later ones return a bitmap
        // the caller put there, which must not be restored in its place.
        if (!oldBitmap) oldBitmap = o;
        return true;
    }
    // To be called once per object, since the palette it replaces is remembered for the destructor
    // in a single field.
    void UsePalette()
    {
        oldPalette = ::SelectPalette(dc, GetAppPalette(), FALSE);
        ::RealizePalette(dc);
    }
    HDC get() const { return dc; }
private:
    HDC dc;
    HGDIOBJ oldBitmap;
    HPALETTE oldPalette;
};

// A null string gives an empty one. Lower-casing makes cache keys independent of the case a caller
// used.
RWCString Lower(const char* s)
{
    RWCString r(s ? s : "");
    r.toLower();
    return r;
}

// The file name and extension of a path.
RWCString FileNamePart(const RWCString& path)
{
    RWCString drive, dir, name, ext;
    SplitPath(path, drive, dir, name, ext);
    return name + ext;
}

// A cached picture under the path, else the file when it loads.
QVBitMap* TryPath(const RWCString& path, COLORREF keyColor)
{
    // The cache is asked before the disk, so a hit opens no file. A hit also keeps the key colour
    // it was first loaded with, whatever keyColor says now.
    if (QVBitMap* hit = g_cache->Find(path)) return hit;
    if (!FileExists(path)) return nullptr;
    HBITMAP b = LoadDIBFile(path);
    // A file that exists but does not load counts as not found, so the caller goes on to the next
    // directory.
    if (!b) return nullptr;
    // The new picture owns the handle and starts with no references; the caller's AddRefBitMap
    // adds the first.
    QVBitMap* bm = new QVBitMap(path, b, keyColor);
    g_cache->Insert(bm);
    return bm;
}

// Draws a grey 128 by 128 box with a black frame and the name centred in it, to stand in for a
// picture that could not be loaded.
HBITMAP MakePlaceholder(const RWCString& name)
{
    HDC screen = ::GetDC(nullptr);
    // Made compatible with the screen, not with the memory context: a fresh memory context holds a
    // one-bit bitmap and would give a monochrome result.
    HBITMAP b = ::CreateCompatibleBitmap(screen, 128, 128);
    if (b) {
        // Lives in this inner block so that the bitmap is deselected again before it is returned.
        MemoryDC mem(screen);
        if (mem.Select(b)) {
            HDC dc = mem.get();
            HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
            HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(LTGRAY_BRUSH));
            ::Rectangle(dc, 0, 0, 128, 128);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, RGB(0, 0, 0));
            ::SetTextAlign(dc, TA_CENTER | TA_BASELINE);
            ::TextOutA(dc, 64, 64, name.data(), static_cast<int>(name.length()));
            ::SelectObject(dc, oldPen);
            ::SelectObject(dc, oldBrush);
        }
    }
    ::ReleaseDC(nullptr, screen);
    return b;
}

// Cached under the requested name itself, so repeated requests for one missing picture share a
// single placeholder. Gives null only when the bitmap cannot be created.
QVBitMap* Placeholder(const RWCString& name)
{
    if (QVBitMap* hit = g_cache->Find(name)) return hit;
    HBITMAP b = MakePlaceholder(name);
    if (!b) return nullptr;
    QVBitMap* bm = new QVBitMap(name, b, PaletteBlack);
    g_cache->Insert(bm);
    return bm;
}

// A one-bit picture's black and white become the destination's text and
// background colours: black and white while this lives, whatever they were.
class MonoColours {
public:
    explicit MonoColours(HDC d)
        : dc(d), text(::SetTextColor(d, RGB(0, 0, 0))), back(::SetBkColor(d, RGB(255, 255, 255))) {}
    ~MonoColours()
    {
        if (text != CLR_INVALID) ::SetTextColor(dc, text);
        if (back != CLR_INVALID) ::SetBkColor(dc, back);
    }
    MonoColours(const MonoColours&) = delete;
    MonoColours& operator=(const MonoColours&) = delete;
private:
    HDC dc;
    COLORREF text, back;
};

// Draws either the picture's own bitmap or a recoloured copy, both of the same size. A one-bit
// picture is combined with AND: white (all ones) leaves the destination as it was and black (all
// zeros) turns it black. Deeper pictures overwrite the destination.
void Blit(QVBitMap* bm, HBITMAP what, HDC dc, int x, int y, HDC memDC)
{
    if (!what || !dc || !memDC) return;
    // GDI lets a bitmap be selected into one context at a time, so this fails when it is still
    // selected elsewhere, and then nothing is drawn.
    HGDIOBJ old = ::SelectObject(memDC, what);
    if (!old) return;
    {
        MonoColours colours(dc);
        ::BitBlt(dc, x, y, bm->Width(), bm->Height(), memDC, 0, 0, bm->BitsPerPixel() == 1 ? SRCAND : SRCCOPY);
    }
    ::SelectObject(memDC, old);
}

bool IsRunLength(const BITMAPINFOHEADER& i) { return i.biCompression == BI_RLE4 || i.biCompression == BI_RLE8; }

// Hue in degrees from 0 up to but not including 360; saturation and value as fractions from 0 to
// 1.
struct Hsv { double h, s, v; };

Hsv ToHsv(COLORREF c)
{
    // Dividing by 256 matches the multiplication by 256 in FromHsv, so 255 becomes 255/256 and
    // returns as 255.
    double r = GetRValue(c) / 256.0, g = GetGValue(c) / 256.0, b = GetBValue(c) / 256.0;
    double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    Hsv o{0, 0, mx};
    o.s = mx > 0 ? (mx - mn) / mx : 0;
    if (o.s > 0) {
        double d = mx - mn;
        // The hue counts sixths of the circle from the largest component: red at 0, green at 2,
        // blue at 4. Pure blue gives 4 and so 240 degrees. RGB(255, 0, 128) gives -128/255, about
        // -30 degrees, which wraps to about 330.
        if (r == mx) o.h = (g - b) / d;
        else if (g == mx) o.h = 2 + (b - r) / d;
        else o.h = 4 + (r - g) / d;
        o.h *= 60;
        if (o.h < 0) o.h += 360;
        if (o.h >= 360) o.h -= 360;
    }
    return o;
}

COLORREF FromHsv(Hsv c)
{
    double r, g, b;
    if (c.s <= 0) {
        r = g = b = c.v;
    } else {
        double h = c.h >= 360 ? 0 : c.h;
        h /= 60;
        // The whole part i picks the sixth of the circle and f is the position within it. In each
        // sixth one component is the value, one is the minimum p, and the third falls (q) or rises
        // (t). Hue 240 with full saturation gives i = 4, f = 0, p = t = 0, hence pure blue.
        int i = static_cast<int>(std::floor(h));
        double f = h - i;
        double p = c.v * (1 - c.s), q = c.v * (1 - c.s * f), t = c.v * (1 - c.s * (1 - f));
        switch (i) {
        case 0: r = c.v; g = t; b = p; break;
        case 1: r = q; g = c.v; b = p; break;
        case 2: r = p; g = c.v; b = t; break;
        case 3: r = p; g = q; b = c.v; break;
        case 4: r = t; g = p; b = c.v; break;
        default: r = c.v; g = p; b = q; break;
        }
    }
    auto out = [](double x) {
        // Truncates and then clamps, because a component of exactly 1 would give 256 and not fit
        // in a byte.
        int v = static_cast<int>(x * 256);
        return v < 0 ? 0 : (v > 255 ? 255 : v);
    };
    return RGB(out(r), out(g), out(b));
}

// The pixel in the target's hue: greys keep their shade.
COLORREF Tint(const Hsv& target, COLORREF pixel)
{
    Hsv p = ToHsv(pixel);
    // The pixel's own saturation decides how much of the target it takes. A grey has p.s = 0 and
    // comes out with its value unchanged. Pure red tinted with RGB(0, 0, 128) gets hue 240,
    // saturation 1 and value 255/256 * 0.5, which is RGB(0, 0, 127).
    return FromHsv({target.h, p.s * target.s, p.v * ((1 - p.s) + p.s * target.v)});
}

} // namespace

COLORREF TintPixel(COLORREF pixel, COLORREF colour) { return Tint(ToHsv(colour), pixel); }

// ---------------------------------------------------------------- QVBitMap

QVBitMap::QVBitMap(const RWCString& n, HBITMAP b, COLORREF key)
    : name(n), bitmap(b), keyColor(key), refCount(0), width(0), height(0), bitsPerPixel(0)
{
    // A null handle marks a copy slot as free, so the slots must be cleared before anything looks
    // at them.
    std::memset(copies, 0, sizeof copies);
    BITMAP info;
    // When the handle is null or cannot be queried the size stays 0, and both copy makers refuse
    // such a picture.
    if (bitmap && ::GetObjectA(bitmap, sizeof info, &info) == sizeof info) {
        width = info.bmWidth;
        height = info.bmHeight;
        bitsPerPixel = info.bmBitsPixel * info.bmPlanes;
    }
    // Overrides the real depth, so that with the flag set even a one-bit picture is drawn by
    // overwriting instead of by AND.
    if (g_sixteenColorBug) bitsPerPixel = 8;
}

QVBitMap::~QVBitMap()
{
    for (Copy& c : copies)
        if (c.bitmap) ::DeleteObject(c.bitmap);
    if (bitmap) ::DeleteObject(bitmap);
}

int QVBitMap::CopyCount() const
{
    int n = 0;
    for (const Copy& c : copies) n += c.bitmap != nullptr;
    return n;
}

// Looks for a copy in this colour, then for a free slot, and otherwise replaces the copy unused
// for longest. The returned handle stays the picture's property: the caller must not delete it,
// nor keep it, since a later call with another colour may replace it.
HBITMAP QVBitMap::RecolouredCopy(HDC dc, COLORREF colour)
{
    DWORD now = seam::TickCount();
    for (Copy& c : copies)
        if (c.bitmap && c.colour == colour) {
            c.lastUse = now;
            return c.bitmap;
        }
    int slot = -1;
    for (int i = 0; i < MaxCopies && slot < 0; ++i)
        if (!copies[i].bitmap) slot = i;
    if (slot < 0) {
        slot = 0;
        // Compares ages, not times, so the unsigned subtraction stays right when the tick counter
        // wraps. Last used at 0xFFFFFFF0 and now 0x10 gives an age of 32.
        for (int i = 1; i < MaxCopies; ++i)
            if (now - copies[i].lastUse > now - copies[slot].lastUse) slot = i;
    }
    // The new copy is made before the old one in the slot is deleted, so a failure loses nothing.
    HBITMAP made = g_hiColorBitmaps ? MakeTintedCopy(colour) : MakeFilledCopy(dc, colour);
    // Nothing made: the old copy stays and the caller draws the plain picture.
    if (!made) return nullptr;
    if (copies[slot].bitmap) ::DeleteObject(copies[slot].bitmap);
    copies[slot].bitmap = made;
    copies[slot].colour = colour;
    copies[slot].lastUse = now;
    return made;
}

// The picture with its key-colour areas painted in the colour.
HBITMAP QVBitMap::MakeFilledCopy(HDC dc, COLORREF colour) const
{
    if (!bitmap || width <= 0 || height <= 0) return nullptr;
    // Has the depth recorded for the picture; the second bitmap is the one-bit mask that marks the
    // key colour.
    HBITMAP copy = ::CreateBitmap(width, height, 1, static_cast<UINT>(bitsPerPixel), nullptr);
    HBITMAP maskBits = ::CreateBitmap(width, height, 1, 1, nullptr);
    // Each later step runs only while ok holds, so failures share the one clean-up at the end.
    bool ok = copy && maskBits;
    if (ok) {
        // The contexts let go of the bitmaps at the end of this block.
        MemoryDC src(dc), dst(dc), mask(dc);
        ok = src.get() && dst.get() && mask.get() && src.Select(bitmap) && dst.Select(copy) && mask.Select(maskBits);
        if (ok) {
            src.UsePalette();
            dst.UsePalette();
            HDC d = dst.get();
            // Works on a copy, leaving the original bitmap unchanged for other colours and for
            // plain drawing.
            ok = ::BitBlt(d, 0, 0, width, height, src.get(), 0, 0, SRCCOPY) != 0;
            // 1 in the mask where the copy shows the key colour.
            ::SetBkColor(d, keyColor);
            ok = ok && ::BitBlt(mask.get(), 0, 0, width, height, d, 0, 0, SRCCOPY) != 0;
            // Clear those pixels (D and not S), then put the brush on them (D or (P and S)).
            ::SetTextColor(d, RGB(0, 0, 0));
            ::SetBkColor(d, RGB(255, 255, 255));
            // The mask's 0 and 1 bits are expanded to the black and white just set. Where the mask
            // is 0, both operations leave the pixel alone. Where it is 1, this one makes the pixel
            // 0 and the next turns 0 into the brush colour.
            ok = ok && ::BitBlt(d, 0, 0, width, height, mask.get(), 0, 0, 0x00220326) != 0;
            HBRUSH brush = ::CreateSolidBrush(colour);
            HGDIOBJ oldBrush = ::SelectObject(d, brush);
            ok = ok && ::BitBlt(d, 0, 0, width, height, mask.get(), 0, 0, 0x00EA02E9) != 0;
            ::SelectObject(d, oldBrush);
            ::DeleteObject(brush);
        }
    }
    if (maskBits) ::DeleteObject(maskBits);
    if (!ok) {
        if (copy) ::DeleteObject(copy);
        return nullptr;
    }
    return copy;
}

// Every pixel takes the colour's hue; greys keep their shade.
HBITMAP QVBitMap::MakeTintedCopy(COLORREF colour) const
{
    if (!bitmap || width <= 0 || height <= 0) return nullptr;
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of four bytes. A width of 5 gives (120 + 31) / 32 = 4
    // double words, so 16 bytes for 15 bytes of pixels.
    size_t stride = ((24u * static_cast<size_t>(width) + 31) / 32) * 4;
    // A one-bit picture grows 24 times over here: held to a file's bound.
    if (static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(height) > MaxDIBPixelBytes)
        return nullptr;
    std::vector<BYTE> px;
    try {
        px.assign(stride * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    MainWindowDC screen;
    if (!screen.get()) return nullptr;
    // Declared after the screen context so that it is destroyed first: the old palette goes back
    // before the context is released.
    PaletteScope pal(screen.get());
    // A short read still gives a copy: the rows not read stay black.
    if (::GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(height), px.data(), &bi, DIB_RGB_COLORS) != height)
        ShowMessageBox(nullptr, "GetDIBits 2 failed", "Debug", MB_OK);
    // The target is the same for the whole picture, so it is converted once outside the loop.
    Hsv target = ToHsv(colour);
    for (long y = 0; y < height; ++y) {
        BYTE* row = px.data() + stride * static_cast<size_t>(y);
        for (long x = 0; x < width; ++x) {
            BYTE* p = row + 3 * x;
            // 24-bit DIB pixels are stored blue, green, red, the reverse of the argument order of
            // RGB.
            COLORREF out = Tint(target, RGB(p[2], p[1], p[0]));
            p[0] = GetBValue(out);
            p[1] = GetGValue(out);
            p[2] = GetRValue(out);
        }
    }
    return ::CreateDIBitmap(screen.get(), &bi.bmiHeader, CBM_INIT, px.data(), &bi, DIB_RGB_COLORS);
}

// ---------------------------------------------------------------- the cache

void InitBitMapCache()
{
    HDC screen = ::GetDC(nullptr);
    int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    g_sixteenColorBug = bits == 4 && ReadSettingBool("SixteenColorBug", false);
    g_hiColorBitmaps = bits >= 15 && ReadSettingBool("HiColorBitmaps", false);
    if (!g_cache) g_cache = new QVBitMapCache;
}

void TermBitMapCache()
{
    // Deletes the pictures still held whatever their reference counts, so pointers obtained
    // earlier must not be used afterwards.
    delete g_cache;
    g_cache = nullptr;
}

bool HasBitMapCache() { return g_cache != nullptr; }
bool SixteenColorBug() { return g_sixteenColorBug; }
bool HiColorBitmaps() { return g_hiColorBitmaps; }

// Searches in order: the name itself if it is a full path, the current directory, the view
// directory, the hicolor directory when that flag is on, then the bitmap directory. The first that
// loads wins. Each result needs one ReleaseBitMap.
QVBitMap* GetBitMap(const char* name, COLORREF keyColor)
{
    if (!g_cache || !name) return nullptr;
    RWCString lower = Lower(name);
    QVBitMap* found = nullptr;
    if (IsFullPathName(lower)) found = TryPath(lower, keyColor);
    RWCString path;
    // The path functions overwrite their argument, so path is reset from lower before each
    // attempt.
    if (!found) { path = lower; PathInCurrentDirectory(path); found = TryPath(path, keyColor); }
    if (!found) { path = lower; PathInViewDirectory(path); found = TryPath(path, keyColor); }
    if (!found && g_hiColorBitmaps) { path = lower; PathInHiColorDirectory(path); found = TryPath(path, keyColor); }
    if (!found) { path = lower; PathInBitmapDirectory(path); found = TryPath(path, keyColor); }
    if (!found) found = Placeholder(lower);
    return AddRefBitMap(found);
}

// Leaves out the full path, the current directory and the view directory, so a file of the same
// name there does not take the place of the program's own picture.
QVBitMap* GetProgramBitMap(const char* name, COLORREF keyColor)
{
    if (!g_cache || !name) return nullptr;
    RWCString lower = Lower(name);
    QVBitMap* found = nullptr;
    RWCString path;
    if (g_hiColorBitmaps) { path = lower; PathInHiColorDirectory(path); found = TryPath(path, keyColor); }
    if (!found) { path = lower; PathInBitmapDirectory(path); found = TryPath(path, keyColor); }
    if (!found) found = Placeholder(lower);
    return AddRefBitMap(found);
}

QVBitMap* AddRefBitMap(QVBitMap* bitmap)
{
    if (!bitmap || !g_cache) return nullptr;
    ++bitmap->refCount;
    return bitmap;
}

// The cache is tested before the count is read, so a release that comes after TermBitMapCache does
// not touch a deleted picture.
void ReleaseBitMap(QVBitMap* bitmap)
{
    // A release more than was got, or of a picture the cache never made,
    // deletes nothing.
    if (!bitmap || !g_cache || bitmap->refCount <= 0) return;
    if (--bitmap->refCount > 0) return;
    // Unlinking comes first because Remove still needs the picture's name to find its key.
    if (g_cache->Remove(bitmap)) delete bitmap;
}

void DrawBitMap(QVBitMap* bitmap, HDC dc, int x, int y, HDC memDC)
{
    if (bitmap) Blit(bitmap, bitmap->GetHandle(), dc, x, y, memDC);
}

// Right and bottom lie just outside the target area: left 10 and right 30 give a width of 20.
// One-bit pictures are combined with AND as in Blit.
void StretchBitMap(QVBitMap* bitmap, HDC dc, int left, int top, int right, int bottom, HDC memDC)
{
    if (!bitmap || !bitmap->GetHandle() || !dc || !memDC) return;
    HGDIOBJ old = ::SelectObject(memDC, bitmap->GetHandle());
    if (!old) return;
    // COLORONCOLOR drops surplus rows and columns instead of merging them, so shrinking does not
    // combine neighbouring pixels.
    int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
    {
        MonoColours colours(dc);
        ::StretchBlt(dc, left, top, right - left, bottom - top, memDC, 0, 0, bitmap->Width(), bitmap->Height(),
                     bitmap->BitsPerPixel() == 1 ? SRCAND : SRCCOPY);
    }
    if (oldMode) ::SetStretchBltMode(dc, oldMode);
    ::SelectObject(memDC, old);
}

void DrawTransparentBitMap(QVBitMap* bitmap, HDC dc, int x, int y, COLORREF colour, HDC memDC)
{
    if (!bitmap || !dc) return;
    // When no copy can be made, the picture is drawn in its own colours.
    HBITMAP copy = bitmap->RecolouredCopy(dc, colour);
    Blit(bitmap, copy ? copy : bitmap->GetHandle(), dc, x, y, memDC);
}

// ---------------------------------------------------------------- files

bool CheckDIBHeader(const HEADERFROMDISK& h, DWORD bytesRead, DWORD& pixelBytes)
{
    // Cleared first, so a refused header always reports a size of 0.
    pixelBytes = 0;
    const DWORD headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    // Both headers, 14 + 40 = 54 bytes, must have been read in full; the colour table may be
    // shorter.
    if (bytesRead < headers) return false;
    if (h.file.bfType != 0x4D42) return false; // "BM"
    const BITMAPINFOHEADER& i = h.info;
    if (i.biSize != sizeof(BITMAPINFOHEADER)) return false;
    if (i.biPlanes != 1) return false;
    if (i.biWidth <= 0 || i.biWidth > MaxDIBSide) return false;
    // Also refuses negative heights, which the format uses for top-down rows; the later code takes
    // the height as a positive row count.
    if (i.biHeight <= 0 || i.biHeight > MaxDIBSide) return false;
    switch (i.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Each compression with the one depth it is defined for; the system
    // decodes them.
    DWORD tableStart = headers;
    switch (i.biCompression) {
    case BI_RGB: break;
    case BI_RLE4: if (i.biBitCount != 4) return false; break;
    case BI_RLE8: if (i.biBitCount != 8) return false; break;
    case BI_BITFIELDS:
        if (i.biBitCount != 16 && i.biBitCount != 32) return false;
        // The three masks sit between the header and the pixels, so the earliest pixel offset
        // moves from 54 to 66.
        tableStart += 3 * sizeof(DWORD); // the red, green and blue masks
        if (bytesRead < tableStart) return false;
        break;
    default: return false;
    }
    // Limits the table to what the depth can index, such as 2 entries for one bit and 16 for four.
    // Deeper pictures may bring up to 256, the room in HEADERFROMDISK.
    unsigned long maxColours = i.biBitCount <= 8 ? (1ul << i.biBitCount) : 256;
    if (i.biClrUsed > maxColours) return false;
    if (h.file.bfOffBits < tableStart) return false;
    // Computed in 64 bits so that the products cannot overflow. A width of 10 at 8 bits gives (80
    // + 31) / 32 = 3 double words, so 12 bytes a row.
    unsigned long long row = ((static_cast<unsigned long long>(i.biBitCount) * static_cast<unsigned long long>(i.biWidth) + 31) / 32) * 4;
    unsigned long long size = row * static_cast<unsigned long long>(i.biHeight);
    if (size == 0 || size > MaxDIBPixelBytes) return false;
    // Run-length data is as long as the header says, within the same bound.
    if (IsRunLength(i)) {
        if (i.biSizeImage == 0 || i.biSizeImage > MaxDIBPixelBytes) return false;
        size = i.biSizeImage;
    }
    pixelBytes = static_cast<DWORD>(size);
    return true;
}

// Leaves the file open for its caller to close, and gives a bitmap that the caller owns.
HBITMAP ReadDIBFile(HANDLE file)
{
    if (!file || file == INVALID_HANDLE_VALUE) return nullptr;
    HEADERFROMDISK header;
    std::memset(&header, 0, sizeof header); // a short colour table reads as black
    DWORD got = 0;
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return nullptr;
    // A file shorter than the whole block still succeeds here; got tells CheckDIBHeader how much
    // is really present.
    if (!::ReadFile(file, &header, sizeof header, &got, nullptr)) return nullptr;
    DWORD size = 0;
    if (!CheckDIBHeader(header, got, size)) return nullptr;
    std::vector<BYTE> pixels;
    try {
        pixels.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (::SetFilePointer(file, static_cast<LONG>(header.file.bfOffBits), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return nullptr;
    DWORD read = 0;
    // A file that ends before its pixel block does is refused instead of being shown in part.
    if (!::ReadFile(file, pixels.data(), size, &read, nullptr) || read != size) return nullptr;
    // The system reads no further than the block read here.
    header.info.biSizeImage = size;

    MainWindowDC screen;
    if (!screen.get()) return nullptr;
    PaletteScope pal(screen.get());
    // The colour table directly follows the information header in HEADERFROMDISK, so the two can
    // be passed on as one BITMAPINFO.
    const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(&header.info);
    if (header.info.biBitCount == 1) {
        // A one-bit picture stays one bit deep, so that drawing lets the
        // background through its white; the screen's depth would lose that.
        HBITMAP mono = ::CreateBitmap(header.info.biWidth, header.info.biHeight, 1, 1, nullptr);
        if (mono && ::SetDIBits(screen.get(), mono, 0, static_cast<UINT>(header.info.biHeight), pixels.data(), bi,
                                DIB_RGB_COLORS) == header.info.biHeight)
            return mono;
        if (mono) ::DeleteObject(mono);
        return nullptr;
    }
    return ::CreateDIBitmap(screen.get(), &header.info, CBM_INIT, pixels.data(), bi, DIB_RGB_COLORS);
}

HBITMAP LoadDIBFile(const char* fileName)
{
    if (!fileName || !*fileName) return nullptr;
    HANDLE f = ::CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    HBITMAP b = ReadDIBFile(f);
    ::CloseHandle(f);
    return b;
}

// ---------------------------------------------------------------- paths

bool IsFullPathName(const char* name)
{
    // Wildcards rule a name out, and drive, directory, name and extension must all be present:
    // "c:\pics\a.bmp" passes, "a.bmp" does not.
    if (!name || std::strpbrk(name, "*?")) return false;
    RWCString drive, dir, fname, ext;
    SplitPath(RWCString(name), drive, dir, fname, ext);
    return !drive.isNull() && !dir.isNull() && !fname.isNull() && !ext.isNull();
}

// Keeps the file name of name but takes drive and directory from path: "x\a.bmp" with "c:\d\b.bmp"
// becomes "c:\d\a.bmp".
void MergeFileDirectory(RWCString& name, const char* path)
{
    RWCString drive, dir, fname, ext;
    SplitPath(RWCString(path ? path : ""), drive, dir, fname, ext);
    name = Lower(drive + dir + FileNamePart(name));
}

void PathInCurrentDirectory(RWCString& name)
{
    char cwd[MAX_PATH] = "";
    DWORD n = ::GetCurrentDirectoryA(sizeof cwd, cwd);
    // GetCurrentDirectoryA returns 0 on failure and the size needed when the buffer is too small;
    // in both cases the directory is taken as empty.
    if (n == 0 || n >= sizeof cwd) cwd[0] = 0;
    name = Lower(AddTrailingBackslash(RWCString(cwd)) + FileNamePart(name));
}

void PathInViewDirectory(RWCString& name)
{
    char dir[260] = "";
    GetViewPath(dir, sizeof dir);
    // Adds no separator, unlike PathInCurrentDirectory, so the directory is expected to end in
    // one.
    name = Lower(RWCString(dir) + FileNamePart(name));
}

void PathInBitmapDirectory(RWCString& name)
{
    char dir[260] = "";
    GetBitmapPath(dir, sizeof dir);
    name = Lower(RWCString(dir) + FileNamePart(name));
}

void PathInHiColorDirectory(RWCString& name)
{
    char dir[260] = "";
    GetBitmapPath(dir, sizeof dir);
    name = Lower(RWCString(dir) + "hicolor\\" + FileNamePart(name));
}
