// Request records of the serial-processor calls as tests build them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace testenv {

// A text with its terminator.
inline std::string Text(const char* t) { return std::string(t, std::strlen(t) + 1); }
// A little-endian word.
inline std::string Word(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// A file transfer's record: the host path and the processor's file name in
// fields of 260 bytes each.
inline std::string Transfer(const std::string& host, const std::string& name)
{
    std::string r(520, '\0');
    r.replace(0, host.size(), host);
    r.replace(260, name.size(), name);
    return r;
}

} // namespace testenv
