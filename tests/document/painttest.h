// What the painting tests share: a 32-bit memory bitmap to read pixels back
// from, with a scratch context for bitmap transfers, and the object modules
// started with the node pictures and font file the build lays down.
#pragma once
#include "document/bitmap.h"
#include "document/font.h"
#include "document/object.h"
#include "link/qvglobal.h"
#include "platform/tdc.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <windows.h>
#include <cstring>
#include <memory>
#include <string>

namespace painttest {

inline std::string BuiltProgramDir()
{
    std::string dir = TOLMIR_BUILT_PROGRAM_DIR;
    for (char& c : dir)
        if (c == '/') c = '\\';
    return dir;
}

class Canvas {
public:
    Canvas(int w, int h, COLORREF fill) : w_(w), h_(h)
    {
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC screen = ::GetDC(nullptr);
        hdc = ::CreateCompatibleDC(screen);
        hmem = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        bmp = ::CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = ::SelectObject(hdc, bmp);
        Fill(fill);
        dc.reset(new TDC(hdc));
        mem.reset(new TDC(hmem));
    }
    ~Canvas()
    {
        dc.reset();
        mem.reset();
        ::SelectObject(hdc, old);
        ::DeleteObject(bmp);
        ::DeleteDC(hdc);
        ::DeleteDC(hmem);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void Fill(COLORREF c)
    {
        HBRUSH b = ::CreateSolidBrush(c);
        RECT r = {0, 0, w_, h_};
        ::FillRect(hdc, &r, b);
        ::DeleteObject(b);
    }
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        DWORD v = bits[y * w_ + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    bool SamePixels(const Canvas& o) const
    {
        ::GdiFlush();
        return w_ == o.w_ && h_ == o.h_ && std::memcmp(bits, o.bits, size_t(w_) * h_ * 4) == 0;
    }
    // How many pixels of the rectangle have the colour.
    int Count(int l, int t, int r, int b, COLORREF c) const
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += At(x, y) == (c & 0xFFFFFF);
        return n;
    }
    PaintInfo Info(COLORREF background, COLORREF contrast, bool dark, bool focused = true)
    {
        return PaintInfo{dc.get(), mem.get(), focused, background, contrast, dark};
    }
    HDC hdc, hmem;
    std::unique_ptr<TDC> dc, mem;

private:
    int w_, h_;
    HBITMAP bmp;
    HGDIOBJ old;
    DWORD* bits = nullptr;
};

// The bitmap cache reading the built node pictures, the fonts and the object
// modules started, all ended again.
class ObjectModules {
public:
    ObjectModules()
    {
        IniWriteString("Directories", "BitmapPath", (BuiltProgramDir() + "Bmps\\").c_str());
        ResetProgramGlobals();
        InitBitMapCache();
        InitFonts((BuiltProgramDir() + "morlan.fon").c_str());
        InitObjectModules();
    }
    ~ObjectModules()
    {
        ExitObjectModules();
        TermFonts();
        TermBitMapCache();
        IniWriteString("Directories", "BitmapPath", nullptr);
        IniWriteString("Tolmir", nullptr, nullptr);
        ResetProgramGlobals();
    }
};

} // namespace painttest
