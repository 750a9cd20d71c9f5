// Bytes written as hexadecimal text and back, for tests that compare what
// crosses a wire or lands in a file.
#pragma once
#include <cstdio>
#include <string>

namespace testenv {

// "00 3D 0A" (blanks anywhere) as the bytes it names.
inline std::string FromHex(const char* text)
{
    std::string out;
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        unsigned v = 0;
        std::sscanf(p, "%2x", &v);
        out += static_cast<char>(v);
        p += p[1] ? 2 : 1;
    }
    return out;
}
inline std::string FromHex(const std::string& text) { return FromHex(text.c_str()); }

// The bytes as "00 3D 0A": two capital digits each, one blank between.
inline std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace testenv
