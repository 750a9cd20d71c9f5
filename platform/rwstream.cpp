/*
 * Carries values in little-endian form between callers and a standard stream's buffer, with an
 * optional buffer in between. Output passes from put through writeLE or write into buf_, and drain
 * or writeThrough hands it on; input mirrors this with get, readLE, read and readThrough. Small
 * values take a fast path when the buffer has the room or data, and fall back to the general
 * routine otherwise. Each stream keeps its own error state beside that of the standard stream.
 * Buffered output reaches the latter only on overflow, flush or destruction.
 */
#include "platform/rwstream.h"
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace {
// The two- and four-byte values that make up most of a stream, in 32-bit
// arithmetic and without a loop.
#define RW_ALWAYS_INLINE inline __attribute__((always_inline))
// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12.
RW_ALWAYS_INLINE void Put16(char* at, uint32_t v)
{
    at[0] = static_cast<char>(v);
    at[1] = static_cast<char>(v >> 8);
}
RW_ALWAYS_INLINE void Put32(char* at, uint32_t v)
{
    at[0] = static_cast<char>(v);
    at[1] = static_cast<char>(v >> 8);
    at[2] = static_cast<char>(v >> 16);
    at[3] = static_cast<char>(v >> 24);
}
RW_ALWAYS_INLINE uint32_t Get16(const char* at)
{
    // Read as unsigned, since a signed char of 0x80 or more would widen with ones and overwrite
    // the higher bytes in the OR.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8;
}
RW_ALWAYS_INLINE uint32_t Get32(const char* at)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 | static_cast<uint32_t>(u[2]) << 16 |
           static_cast<uint32_t>(u[3]) << 24;
}
} // namespace

RWvostream& RWvostream::operator<<(const char* s)
{
    // Goes through RWCString, so a C string is stored with the same length prefix as a string
    // object.
    return *this << RWCString(s);
}

// ---- RWbostream

RWbostream::RWbostream(std::ostream& os) : os_(&os) {}
RWbostream::RWbostream(std::ostream& os, size_t bufferSize) : os_(&os)
{
    if (bufferSize == 0) return;
    buf_.reset(new char[bufferSize]);
    cur_ = buf_.get();
    end_ = cur_ + bufferSize;
}
// os_ is taken from own_, and members are initialised in declaration order, so own_ has to be
// declared first.
RWbostream::RWbostream(std::streambuf* sb) : own_(new std::ostream(sb)), os_(own_.get()) {}
RWbostream::~RWbostream()
{
    // Sends what is still buffered, so the standard stream has to outlive this object.
    drain();
    if (os_) os_->flush();
}

void RWbostream::write(const void* p, size_t n)
{
    if (fail() || n == 0) return;
    const char* from = static_cast<const char*>(p);
    if (!buf_) {
        writeThrough(from, n);
        return;
    }
    // With a 16-byte buffer holding 10, a write of 8 drains and is then buffered, while a write of
    // 20 drains and goes straight on. Draining first keeps the bytes in order.
    if (n > static_cast<size_t>(end_ - cur_)) {
        drain();
        if (fail()) return;
        // Too big for the buffer: straight on, after what was held back.
        if (n > static_cast<size_t>(end_ - cur_)) {
            writeThrough(from, n);
            return;
        }
    }
    std::memcpy(cur_, from, n);
    cur_ += n;
}

// Hands the buffered bytes to the standard stream. After a failure they are
// dropped, as plain writes are.
void RWbostream::drain()
{
    if (!buf_ || cur_ == buf_.get()) return;
    size_t n = static_cast<size_t>(cur_ - buf_.get());
    // Reset before writing, so the buffer is empty whether or not the write succeeds.
    cur_ = buf_.get();
    if (!fail()) writeThrough(buf_.get(), n);
}

// Straight to the stream buffer: a value of a few bytes costs a few stores
// instead of a formatted-output sentry. The standard stream's state follows
// what its own write would have done.
void RWbostream::writeThrough(const char* from, size_t n)
{
    // A standard stream that has already failed takes no bytes, and its failure is copied to this
    // one.
    if (!os_->good()) {
        if (os_->bad()) os_->setstate(std::ios::failbit);
        if (!*os_) setstate(failbit | badbit);
        return;
    }
    // Bypassing the formatted-output sentry also bypasses its flush of a tied stream, so that is
    // done here.
    if (std::ostream* tied = os_->tie()) tied->flush();
    std::streambuf* sb = os_->rdbuf();
    size_t done = 0;
    if (n <= 8) {
        while (done < n && sb->sputc(from[done]) != std::char_traits<char>::eof()) ++done;
    } else {
        done = static_cast<size_t>(sb->sputn(from, static_cast<std::streamsize>(n)));
    }
    // A short write marks both streams bad; the bytes already accepted are not taken back.
    if (done != n) {
        os_->setstate(std::ios::badbit);
        setstate(failbit | badbit);
    }
}

void RWbostream::writeLE(unsigned long long v, int bytes)
{
    // The value is encoded in place when it fits. Otherwise it goes through a local array to
    // write, which drains as needed. bytes must not exceed 8, the size of that array.
    if (end_ - cur_ >= bytes && !fail()) {
        RWputLE(reinterpret_cast<unsigned char*>(cur_), v, bytes);
        cur_ += bytes;
        return;
    }
    unsigned char b[8];
    RWputLE(b, v, bytes);
    write(b, static_cast<size_t>(bytes));
}

RW_ALWAYS_INLINE void RWbostream::put16(uint32_t v)
{
    if (end_ - cur_ >= 2 && !fail()) {
        Put16(cur_, v);
        cur_ += 2;
    } else {
        writeLE(v & 0xFFFFu, 2);
    }
}

RW_ALWAYS_INLINE void RWbostream::put32(uint32_t v)
{
    if (end_ - cur_ >= 4 && !fail()) {
        Put32(cur_, v);
        cur_ += 4;
    } else {
        writeLE(v, 4);
    }
}

RWvostream& RWbostream::put(char c) { write(&c, 1); return *this; }
RWvostream& RWbostream::put(unsigned char c) { write(&c, 1); return *this; }
// The cast to an unsigned type of the same width keeps the bit pattern: -2 becomes 0xFFFE and is
// stored as FE FF.
RWvostream& RWbostream::put(short v) { put16(static_cast<uint16_t>(v)); return *this; }
RWvostream& RWbostream::put(unsigned short v) { put16(v); return *this; }
RWvostream& RWbostream::put(int v) { put32(static_cast<uint32_t>(v)); return *this; }
RWvostream& RWbostream::put(unsigned v) { put32(static_cast<uint32_t>(v)); return *this; }
// long takes 4 bytes in the stream even where it is 8 in memory, so only values that fit in 32
// bits survive the round trip.
RWvostream& RWbostream::put(long v) { put32(static_cast<uint32_t>(v)); return *this; }
RWvostream& RWbostream::put(unsigned long v) { put32(static_cast<uint32_t>(v)); return *this; }

RWvostream& RWbostream::put(float v)
{
    uint32_t bits;
    // memcpy takes the bit pattern without converting the number: 1.0f is 0x3F800000, stored as 00
    // 00 80 3F.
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
    // Our own buffer must empty first, or the standard stream would flush without those bytes.
    drain();
    os_->flush();
    if (!*os_) setstate(failbit | badbit);
    return *this;
}

void RWbostream::clear(int state)
{
    RWvostream::clear(state);
    // Without this the standard stream would still be failed, and the next write to reach it would
    // fail again.
    if (state == goodbit) os_->clear();
}

// ---- RWbistream

RWbistream::RWbistream(std::istream& is) : is_(&is) {}
RWbistream::RWbistream(std::istream& is, size_t bufferSize) : is_(&is), bufSize_(bufferSize)
{
    if (bufferSize) buf_.reset(new char[bufferSize]);
}
RWbistream::RWbistream(std::streambuf* sb) : own_(new std::istream(sb)), is_(own_.get()) {}
RWbistream::~RWbistream() {}

// As with writing, straight from the stream buffer, taking no byte beyond
// those asked for; the standard stream's state as its own read leaves it.
size_t RWbistream::readThrough(char* out, size_t n)
{
    if (!is_->good()) {
        is_->setstate(std::ios::failbit);
        return 0;
    }
    if (std::ostream* tied = is_->tie()) tied->flush();
    std::streambuf* sb = is_->rdbuf();
    size_t got = 0;
    if (n <= 8) {
        for (; got < n; ++got) {
            // The result stays in int_type until tested, so that a data byte of 0xFF is not
            // mistaken for the end.
            std::char_traits<char>::int_type c = sb->sbumpc();
            if (c == std::char_traits<char>::eof()) break;
            out[got] = std::char_traits<char>::to_char_type(c);
        }
    } else {
        got = static_cast<size_t>(sb->sgetn(out, static_cast<std::streamsize>(n)));
    }
    // A short read sets both bits, as istream::read does; the count tells the caller how much
    // arrived.
    if (got < n) is_->setstate(std::ios::eofbit | std::ios::failbit);
    return got;
}

bool RWbistream::read(void* p, size_t n)
{
    char* out = static_cast<char*>(p);
    if (n == 0) return !fail();
    size_t got = 0;
    if (!fail()) {
        if (!buf_) {
            got = readThrough(out, n);
        } else {
            while (got < n) {
                size_t have = static_cast<size_t>(end_ - cur_);
                if (have == 0) {
                    // A read as big as the buffer goes straight to the caller.
                    if (n - got >= bufSize_) {
                        got += readThrough(out + got, n - got);
                        break;
                    }
                    // A refill may take more than the caller asked for, so the standard stream's
                    // position runs ahead of what was consumed. A short refill marks is_ failed,
                    // yet its bytes are still served: with a 16-byte buffer and 20 bytes of input
                    // read in fours, the second refill brings 4 and the fifth read still succeeds.
                    size_t more = readThrough(buf_.get(), bufSize_);
                    cur_ = buf_.get();
                    end_ = cur_ + more;
                    if (more == 0) break;
                    continue;
                }
                size_t k = have < n - got ? have : n - got;
                std::memcpy(out + got, cur_, k);
                cur_ += k;
                got += k;
            }
        }
    }
    if (got < n) {
        // The missing part is zeroed, so a caller that does not check for failure still sees
        // defined bytes.
        std::memset(out + got, 0, n - got);
        setstate(eofbit | failbit);
        return false;
    }
    return true;
}

unsigned long long RWbistream::readLE(int bytes)
{
    if (end_ - cur_ >= bytes && !fail()) {
        unsigned long long v = RWgetLE(reinterpret_cast<const unsigned char*>(cur_), bytes);
        cur_ += bytes;
        return v;
    }
    unsigned char b[8];
    // A value cut off partway reads as 0, not as the bytes that did arrive.
    if (!read(b, static_cast<size_t>(bytes))) return 0;
    return RWgetLE(b, bytes);
}

RW_ALWAYS_INLINE uint32_t RWbistream::get16()
{
    if (end_ - cur_ >= 2 && !fail()) {
        uint32_t v = Get16(cur_);
        cur_ += 2;
        return v;
    }
    return static_cast<uint32_t>(readLE(2));
}

RW_ALWAYS_INLINE uint32_t RWbistream::get32()
{
    if (end_ - cur_ >= 4 && !fail()) {
        uint32_t v = Get32(cur_);
        cur_ += 4;
        return v;
    }
    return static_cast<uint32_t>(readLE(4));
}

RWvistream& RWbistream::get(char& c) { read(&c, 1); return *this; }
RWvistream& RWbistream::get(unsigned char& c) { read(&c, 1); return *this; }
RWvistream& RWbistream::get(short& v) { v = static_cast<short>(static_cast<uint16_t>(get16())); return *this; }
RWvistream& RWbistream::get(unsigned short& v) { v = static_cast<unsigned short>(get16()); return *this; }
RWvistream& RWbistream::get(int& v) { v = static_cast<int32_t>(get32()); return *this; }
RWvistream& RWbistream::get(unsigned& v) { v = get32(); return *this; }
// Going through int32_t restores the sign where long is wider: FE FF FF FF gives -2, not
// 4294967294.
RWvistream& RWbistream::get(long& v) { v = static_cast<int32_t>(get32()); return *this; }
RWvistream& RWbistream::get(unsigned long& v) { v = get32(); return *this; }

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
    // Bytes still in the buffer are kept, so reading resumes where it left off.
    if (state == goodbit) is_->clear();
}

// ---- strings

void RWCString::saveOn(RWvostream& s) const
{
    // A 4-byte length, then the bytes with no terminator: "abc" becomes 03 00 00 00 61 62 63.
    s.put(static_cast<unsigned long>(length()));
    s.put(data(), length());
}

void RWCString::restoreFrom(RWvistream& s, size_t maxLength)
{
    // Emptied at once, so each failure path leaves an empty string, not the old content.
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
        // A length of 10000 is read in pieces of 4096, 4096 and 1808.
        size_t k = left < sizeof chunk ? left : sizeof chunk;
        s.get(chunk, k);
        if (s.fail()) {
            // A string cut off partway is discarded whole.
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
