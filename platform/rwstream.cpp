#include "platform/rwstream.h"
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

RWvostream& RWvostream::operator<<(const char* s)
{
    return *this << RWCString(s);
}

// ---- RWbostream

RWbostream::RWbostream(std::ostream& os) : os_(&os) {}
RWbostream::RWbostream(std::streambuf* sb) : own_(new std::ostream(sb)), os_(own_.get()) {}
RWbostream::~RWbostream() { if (os_) os_->flush(); }

void RWbostream::write(const void* p, size_t n)
{
    if (fail() || n == 0) return;
    os_->write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    if (!*os_) setstate(failbit | badbit);
}

void RWbostream::writeLE(unsigned long long v, int bytes)
{
    unsigned char b[8];
    RWputLE(b, v, bytes);
    write(b, static_cast<size_t>(bytes));
}

RWvostream& RWbostream::put(char c) { write(&c, 1); return *this; }
RWvostream& RWbostream::put(unsigned char c) { write(&c, 1); return *this; }
RWvostream& RWbostream::put(short v) { writeLE(static_cast<unsigned short>(v), 2); return *this; }
RWvostream& RWbostream::put(unsigned short v) { writeLE(v, 2); return *this; }
RWvostream& RWbostream::put(int v) { writeLE(static_cast<uint32_t>(v), 4); return *this; }
RWvostream& RWbostream::put(unsigned v) { writeLE(static_cast<uint32_t>(v), 4); return *this; }
RWvostream& RWbostream::put(long v) { writeLE(static_cast<uint32_t>(v), 4); return *this; }
RWvostream& RWbostream::put(unsigned long v) { writeLE(static_cast<uint32_t>(v), 4); return *this; }

RWvostream& RWbostream::put(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    writeLE(bits, 4);
    return *this;
}

RWvostream& RWbostream::put(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    writeLE(bits, 8);
    return *this;
}

RWvostream& RWbostream::put(const char* p, size_t n) { write(p, n); return *this; }
RWvostream& RWbostream::put(const unsigned char* p, size_t n) { write(p, n); return *this; }

RWvostream& RWbostream::flush()
{
    os_->flush();
    if (!*os_) setstate(failbit | badbit);
    return *this;
}

void RWbostream::clear(int state)
{
    RWvostream::clear(state);
    if (state == goodbit) os_->clear();
}

// ---- RWbistream

RWbistream::RWbistream(std::istream& is) : is_(&is) {}
RWbistream::RWbistream(std::streambuf* sb) : own_(new std::istream(sb)), is_(own_.get()) {}
RWbistream::~RWbistream() {}

bool RWbistream::read(void* p, size_t n)
{
    char* out = static_cast<char*>(p);
    if (n == 0) return !fail();
    size_t got = 0;
    if (!fail()) {
        is_->read(out, static_cast<std::streamsize>(n));
        got = static_cast<size_t>(is_->gcount());
    }
    if (got < n) {
        std::memset(out + got, 0, n - got);
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

unsigned long long RWbistream::readLE(int bytes)
{
    unsigned char b[8];
    if (!read(b, static_cast<size_t>(bytes))) return 0;
    return RWgetLE(b, bytes);
}

RWvistream& RWbistream::get(char& c) { read(&c, 1); return *this; }
RWvistream& RWbistream::get(unsigned char& c) { read(&c, 1); return *this; }
RWvistream& RWbistream::get(short& v) { v = static_cast<short>(static_cast<uint16_t>(readLE(2))); return *this; }
RWvistream& RWbistream::get(unsigned short& v) { v = static_cast<unsigned short>(readLE(2)); return *this; }
RWvistream& RWbistream::get(int& v) { v = static_cast<int32_t>(static_cast<uint32_t>(readLE(4))); return *this; }
RWvistream& RWbistream::get(unsigned& v) { v = static_cast<uint32_t>(readLE(4)); return *this; }
RWvistream& RWbistream::get(long& v) { v = static_cast<int32_t>(static_cast<uint32_t>(readLE(4))); return *this; }
RWvistream& RWbistream::get(unsigned long& v) { v = static_cast<uint32_t>(readLE(4)); return *this; }

RWvistream& RWbistream::get(float& v)
{
    uint32_t bits = static_cast<uint32_t>(readLE(4));
    std::memcpy(&v, &bits, 4);
    return *this;
}

RWvistream& RWbistream::get(double& v)
{
    uint64_t bits = readLE(8);
    std::memcpy(&v, &bits, 8);
    return *this;
}

RWvistream& RWbistream::get(char* p, size_t n) { read(p, n); return *this; }
RWvistream& RWbistream::get(unsigned char* p, size_t n) { read(p, n); return *this; }

void RWbistream::clear(int state)
{
    RWvistream::clear(state);
    if (state == goodbit) is_->clear();
}

// ---- strings

void RWCString::saveOn(RWvostream& s) const
{
    s.put(static_cast<unsigned long>(length()));
    s.put(data(), length());
}

void RWCString::restoreFrom(RWvistream& s, size_t maxLength)
{
    s_.clear();
    unsigned long n = 0;
    s.get(n);
    if (s.fail()) return;
    if (n > maxLength) {
        s.setstate(RWvios::failbit);
        return;
    }
    // Grow with the data actually read, so that a damaged length cannot
    // make us allocate far more than the stream holds.
    char chunk[4096];
    size_t left = n;
    while (left > 0) {
        size_t k = left < sizeof chunk ? left : sizeof chunk;
        s.get(chunk, k);
        if (s.fail()) {
            s_.clear();
            return;
        }
        s_.append(chunk, k);
        left -= k;
    }
}

RWvostream& operator<<(RWvostream& s, const RWCString& str)
{
    str.saveOn(s);
    return s;
}

RWvistream& operator>>(RWvistream& s, RWCString& str)
{
    str.restoreFrom(s);
    return s;
}
