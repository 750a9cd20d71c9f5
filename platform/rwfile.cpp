/*
 * Moves fixed-width little-endian values and raw bytes through one C stdio handle. The typed
 * overloads convert to a 1, 2, 4 or 8 byte pattern and go through readLE or writeLE, while the
 * block overloads call fread and fwrite directly. If opening failed the handle stays null, and the
 * operations report failure instead of using it. On a handle open for update, stdio needs a Flush
 * or seek between a write and a following read, and a seek before writing after a read that did
 * not reach the end.
 */
#include "platform/rwfile.h"
#include "platform/rwstream.h"
#include <cstdint>
#include <cstring>

RWFile::RWFile(const char* name, const char* mode)
{
    if (!name) return;
    if (mode) {
        f_ = std::fopen(name, mode);
    } else {
        // "rb+" keeps existing content but needs the file to exist; "wb+" truncates, so it is
        // tried only after the first open failed.
        f_ = std::fopen(name, "rb+");
        if (!f_) f_ = std::fopen(name, "wb+");
    }
}

RWFile::~RWFile()
{
    if (f_) std::fclose(f_);
}

bool RWFile::Exists(const char* name)
{
    std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool RWFile::readLE(unsigned long long& v, int bytes)
{
    unsigned char b[8] = {};
    // Zeroed before the read because the typed Read overloads copy v out even when this fails, so
    // their caller then gets 0.
    v = 0;
    if (!f_ || std::fread(b, 1, static_cast<size_t>(bytes), f_) != static_cast<size_t>(bytes)) return false;
    v = RWgetLE(b, bytes);
    return true;
}

bool RWFile::writeLE(unsigned long long v, int bytes)
{
    unsigned char b[8];
    RWputLE(b, v, bytes);
    return f_ && std::fwrite(b, 1, static_cast<size_t>(bytes), f_) == static_cast<size_t>(bytes);
}

// CAST cuts the value to its stored width before T gives it a sign: bytes FF FF become 0xFFFF and,
// as a short, -1.
#define RWFILE_READ(T, N, CAST)                      \
    bool RWFile::Read(T& v)                          \
    {                                                \
        unsigned long long x;                        \
        bool ok = readLE(x, N);                      \
        v = static_cast<T>(static_cast<CAST>(x));    \
        return ok;                                   \
    }
RWFILE_READ(char, 1, uint8_t)
RWFILE_READ(unsigned char, 1, uint8_t)
RWFILE_READ(short, 2, uint16_t)
RWFILE_READ(unsigned short, 2, uint16_t)
RWFILE_READ(int, 4, uint32_t)
RWFILE_READ(unsigned, 4, uint32_t)
RWFILE_READ(long, 4, uint32_t)
RWFILE_READ(unsigned long, 4, uint32_t)
#undef RWFILE_READ

bool RWFile::Read(double& v)
{
    unsigned long long x;
    bool ok = readLE(x, 8);
    uint64_t bits = x;
    std::memcpy(&v, &bits, 8);
    return ok;
}

bool RWFile::Read(char* p, size_t n)
{
    return f_ && std::fread(p, 1, n, f_) == n;
}

bool RWFile::Write(char v) { return writeLE(static_cast<uint8_t>(v), 1); }
bool RWFile::Write(unsigned char v) { return writeLE(v, 1); }
bool RWFile::Write(short v) { return writeLE(static_cast<uint16_t>(v), 2); }
bool RWFile::Write(unsigned short v) { return writeLE(v, 2); }
bool RWFile::Write(int v) { return writeLE(static_cast<uint32_t>(v), 4); }
bool RWFile::Write(unsigned v) { return writeLE(static_cast<uint32_t>(v), 4); }
bool RWFile::Write(long v) { return writeLE(static_cast<uint32_t>(v), 4); }
bool RWFile::Write(unsigned long v) { return writeLE(static_cast<uint32_t>(v), 4); }

bool RWFile::Write(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return writeLE(bits, 8);
}

bool RWFile::Write(const char* p, size_t n)
{
    return f_ && std::fwrite(p, 1, n, f_) == n;
}

bool RWFile::Flush() { return f_ && std::fflush(f_) == 0; }
// feof turns true only after a read has run past the end, so standing exactly at the end is not
// yet Eof.
bool RWFile::Eof() { return !f_ || std::feof(f_) != 0; }
bool RWFile::Error() { return !f_ || std::ferror(f_) != 0; }
long RWFile::CurOffset() { return f_ ? std::ftell(f_) : -1; }
bool RWFile::SeekTo(long offset) { return f_ && std::fseek(f_, offset, SEEK_SET) == 0; }
bool RWFile::SeekToEnd() { return f_ && std::fseek(f_, 0, SEEK_END) == 0; }
