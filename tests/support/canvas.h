// Reading back what was drawn: a 32-bit top-down DIB section selected into a
// memory context and filled with one colour, with a spare memory context for
// the transfers of bitmaps.
#pragma once
#include "platform/tdc.h"
#include <windows.h>
#include <cstring>
#include <memory>

namespace testenv {

class Canvas {
public:
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        mem = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        bmp_ = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = ::SelectObject(dc, bmp_);
        DWORD v = (DWORD(GetRValue(fill)) << 16) | (DWORD(GetGValue(fill)) << 8) | GetBValue(fill);
        for (int i = 0; i < w * h; ++i) bits_[i] = v;
    }
    ~Canvas()
    {
        tdc_.reset();
        ::SelectObject(dc, old_);
        ::DeleteObject(bmp_);
        ::DeleteDC(dc);
        ::DeleteDC(mem);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The drawing context as the windowing library's wrapper.
    TDC* tdc()
    {
        if (!tdc_) tdc_.reset(new TDC(dc));
        return tdc_.get();
    }
    int Width() const { return w_; }
    int Height() const { return h_; }
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        DWORD v = bits_[y * w_ + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // The pixels of the colour inside left..right, top..bottom (exclusive).
    int Count(int left, int top, int right, int bottom, COLORREF colour) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(x, y) == colour;
        return n;
    }
    int Count(COLORREF colour) const { return Count(0, 0, w_, h_, colour); }
    bool SamePixels(const Canvas& o) const
    {
        ::GdiFlush();
        return w_ == o.w_ && h_ == o.h_ && std::memcmp(bits_, o.bits_, size_t(w_) * h_ * 4) == 0;
    }

    HDC dc;  // the context drawn into
    HDC mem; // a spare memory context

private:
    int w_, h_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
    std::unique_ptr<TDC> tdc_;
};

} // namespace testenv
