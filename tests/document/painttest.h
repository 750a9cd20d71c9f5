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
#include "support/canvas.h"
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

// The shared canvas with the windowing library's wrappers around both
// contexts, as painting takes them.
class Canvas : public testenv::Canvas {
public:
    Canvas(int w, int h, COLORREF fill)
        : testenv::Canvas(w, h, fill), hdc(testenv::Canvas::dc), hmem(testenv::Canvas::mem), dc(new TDC(hdc)),
          mem(new TDC(hmem))
    {
    }
    ~Canvas()
    {
        dc.reset();
        mem.reset();
    }
    void Fill(COLORREF c)
    {
        HBRUSH b = ::CreateSolidBrush(c);
        RECT r = {0, 0, Width(), Height()};
        ::FillRect(hdc, &r, b);
        ::DeleteObject(b);
    }
    // How many pixels of the rectangle have the colour.
    int Count(int l, int t, int r, int b, COLORREF c) const { return testenv::Canvas::Count(l, t, r, b, c & 0xFFFFFF); }
    PaintInfo Info(COLORREF background, COLORREF contrast, bool dark, bool focused = true)
    {
        return PaintInfo{dc.get(), mem.get(), focused, background, contrast, dark};
    }
    HDC hdc, hmem;
    std::unique_ptr<TDC> dc, mem;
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
