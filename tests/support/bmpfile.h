// Writing .bmp test files: from their parts, or 1, 8 and 24-bit pictures
// from a pixel function.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace bmpfile {

using PixelFn = std::function<COLORREF(int x, int y)>;

inline void Put16(std::string& s, size_t at, unsigned v) { s[at] = char(v & 0xFF); s[at + 1] = char(v >> 8); }
inline void Put32(std::string& s, size_t at, unsigned long v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A .bmp file from its parts: the colour table (0x00RRGGBB) or the bit-field
// masks, and the pixel bytes as they stand in the file.
inline std::string RawBmp(int bits, int w, int h, DWORD compression, const std::vector<DWORD>& table, const std::string& pixels,
                   DWORD sizeImage)
{
    size_t offset = 54 + 4 * table.size();
    std::string s(offset, '\0');
    s[0] = 'B'; s[1] = 'M';
    Put32(s, 2, (unsigned long)(offset + pixels.size()));
    Put32(s, 10, (unsigned long)offset);
    Put32(s, 14, 40);
    Put32(s, 18, w);
    Put32(s, 22, h);
    Put16(s, 26, 1);
    Put16(s, 28, bits);
    Put32(s, 30, compression);
    Put32(s, 34, sizeImage);
    if (compression != BI_BITFIELDS) Put32(s, 46, (unsigned long)table.size());
    for (size_t i = 0; i < table.size(); ++i) Put32(s, 54 + 4 * i, table[i]);
    return s + pixels;
}

// A .bmp file of 1, 8 or 24 bits. Palettised files use a grey ramp for 8 bits
// and black/white for 1 bit; the pixel function's red component picks the index.
inline std::string MakeBmp(int bits, int w, int h, const PixelFn& pixel)
{
    int colours = bits == 1 ? 2 : (bits == 8 ? 256 : 0);
    std::vector<DWORD> table;
    for (int i = 0; i < colours; ++i) {
        DWORD v = bits == 1 ? (i ? 255 : 0) : DWORD(i);
        table.push_back(v | (v << 8) | (v << 16));
    }
    size_t row = ((size_t(bits) * w + 31) / 32) * 4;
    std::string pixels(row * h, '\0');
    for (int y = 0; y < h; ++y) {
        size_t base = row * (h - 1 - y); // bottom-up
        for (int x = 0; x < w; ++x) {
            COLORREF c = pixel(x, y);
            if (bits == 24) {
                pixels[base + 3 * x] = char(GetBValue(c));
                pixels[base + 3 * x + 1] = char(GetGValue(c));
                pixels[base + 3 * x + 2] = char(GetRValue(c));
            } else if (bits == 8) {
                pixels[base + x] = char(GetRValue(c));
            } else if (GetRValue(c)) {
                pixels[base + x / 8] = char(pixels[base + x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    return RawBmp(bits, w, h, BI_RGB, table, pixels, 0);
}

inline PixelFn Fill(COLORREF c) { return [c](int, int) { return c; }; }

} // namespace bmpfile
