// Virtual streams of the tools library (RWvostream, RWvistream) and their
// portable binary form (RWbostream, RWbistream): little-endian, two's
// complement, IEEE floats; short is 16 bits, int and long 32 bits.
//
// A stream keeps its own state. A read past the end sets eof and fail and
// yields 0; once failed, a stream reads nothing more until clear().
#pragma once
#include "platform/rwstring.h"
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>

// A value of 1 to 8 bytes, least significant first, as the binary stream and
// the binary file both lay it down.
inline void RWputLE(unsigned char* at, unsigned long long v, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline unsigned long long RWgetLE(const unsigned char* at, int bytes)
{
    unsigned long long v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

struct RWPersistSession; // object numbering of one store or restore (rwcollect.cpp)

class RWvios {
public:
    enum { goodbit = 0, eofbit = 1, failbit = 2, badbit = 4 };
    virtual ~RWvios() {}

    bool good() const { return state_ == goodbit; }
    bool eof() const { return (state_ & eofbit) != 0; }
    bool fail() const { return (state_ & (failbit | badbit)) != 0; }
    bool bad() const { return (state_ & badbit) != 0; }
    int rdstate() const { return state_; }
    virtual void clear(int state = goodbit) { state_ = state; }
    void setstate(int bits) { clear(state_ | bits); }
    explicit operator bool() const { return !fail(); }

private:
    int state_ = goodbit;
};

class RWvostream : public RWvios {
public:
    virtual RWvostream& put(char c) = 0;
    virtual RWvostream& put(unsigned char c) = 0;
    virtual RWvostream& put(short v) = 0;
    virtual RWvostream& put(unsigned short v) = 0;
    virtual RWvostream& put(int v) = 0;
    virtual RWvostream& put(unsigned v) = 0;
    virtual RWvostream& put(long v) = 0;
    virtual RWvostream& put(unsigned long v) = 0;
    virtual RWvostream& put(float v) = 0;
    virtual RWvostream& put(double v) = 0;
    virtual RWvostream& put(const char* p, size_t n) = 0;
    virtual RWvostream& put(const unsigned char* p, size_t n) = 0;
    virtual RWvostream& flush() { return *this; }

    RWvostream& operator<<(char v) { return put(v); }
    RWvostream& operator<<(unsigned char v) { return put(v); }
    RWvostream& operator<<(short v) { return put(v); }
    RWvostream& operator<<(unsigned short v) { return put(v); }
    RWvostream& operator<<(int v) { return put(v); }
    RWvostream& operator<<(unsigned v) { return put(v); }
    RWvostream& operator<<(long v) { return put(v); }
    RWvostream& operator<<(unsigned long v) { return put(v); }
    RWvostream& operator<<(float v) { return put(v); }
    RWvostream& operator<<(double v) { return put(v); }
    // A zero-terminated text goes out like an RWCString: u32 length, bytes.
    RWvostream& operator<<(const char* s);
    // The width of a flag must be chosen by the writer.
    RWvostream& operator<<(bool) = delete;

private:
    friend struct RWPersistAccess;
    RWPersistSession* session_ = nullptr;
};

class RWvistream : public RWvios {
public:
    virtual RWvistream& get(char& c) = 0;
    virtual RWvistream& get(unsigned char& c) = 0;
    virtual RWvistream& get(short& v) = 0;
    virtual RWvistream& get(unsigned short& v) = 0;
    virtual RWvistream& get(int& v) = 0;
    virtual RWvistream& get(unsigned& v) = 0;
    virtual RWvistream& get(long& v) = 0;
    virtual RWvistream& get(unsigned long& v) = 0;
    virtual RWvistream& get(float& v) = 0;
    virtual RWvistream& get(double& v) = 0;
    // Reads n bytes; a short read zero-fills the rest and fails the stream.
    virtual RWvistream& get(char* p, size_t n) = 0;
    virtual RWvistream& get(unsigned char* p, size_t n) = 0;

    RWvistream& operator>>(char& v) { return get(v); }
    RWvistream& operator>>(unsigned char& v) { return get(v); }
    RWvistream& operator>>(short& v) { return get(v); }
    RWvistream& operator>>(unsigned short& v) { return get(v); }
    RWvistream& operator>>(int& v) { return get(v); }
    RWvistream& operator>>(unsigned& v) { return get(v); }
    RWvistream& operator>>(long& v) { return get(v); }
    RWvistream& operator>>(unsigned long& v) { return get(v); }
    RWvistream& operator>>(float& v) { return get(v); }
    RWvistream& operator>>(double& v) { return get(v); }
    RWvistream& operator>>(bool&) = delete;

private:
    friend struct RWPersistAccess;
    RWPersistSession* session_ = nullptr;
};

// Binary output over a standard stream (a file, a std::ostringstream) or a
// stream buffer. The standard stream must outlive this object.
//
// Plain, every byte reaches the standard stream as it is put. Given a buffer
// size, the bytes gather in a buffer of that size and go on in blocks: when
// it is full, on flush() and at destruction. A failure of the standard
// stream then shows in this stream's state at the block that meets it, so
// a writer that must know all bytes arrived calls flush() and asks good().
class RWbostream : public RWvostream {
public:
    explicit RWbostream(std::ostream& os);
    RWbostream(std::ostream& os, size_t bufferSize);
    explicit RWbostream(std::streambuf* sb);
    ~RWbostream() override;

    RWvostream& put(char c) override;
    RWvostream& put(unsigned char c) override;
    RWvostream& put(short v) override;
    RWvostream& put(unsigned short v) override;
    RWvostream& put(int v) override;
    RWvostream& put(unsigned v) override;
    RWvostream& put(long v) override;
    RWvostream& put(unsigned long v) override;
    RWvostream& put(float v) override;
    RWvostream& put(double v) override;
    RWvostream& put(const char* p, size_t n) override;
    RWvostream& put(const unsigned char* p, size_t n) override;
    RWvostream& flush() override;
    void clear(int state = goodbit) override;

private:
    void write(const void* p, size_t n);
    void writeThrough(const char* p, size_t n);
    void writeLE(unsigned long long v, int bytes);
    void put16(uint32_t v);
    void put32(uint32_t v);
    void drain();
    std::unique_ptr<std::ostream> own_;
    std::ostream* os_;
    std::unique_ptr<char[]> buf_;
    char* cur_ = nullptr; // next free byte of the buffer
    char* end_ = nullptr; // end of the buffer; cur_ == end_ without one
};

// Binary input over a standard stream or a stream buffer.
//
// Plain, it takes from the standard stream only the bytes it is asked for.
// Given a buffer size, it reads ahead in blocks of that size, so the
// standard stream's position afterwards lies anywhere up to a block beyond
// the last value read: for a stream nothing else reads after it.
class RWbistream : public RWvistream {
public:
    explicit RWbistream(std::istream& is);
    RWbistream(std::istream& is, size_t bufferSize);
    explicit RWbistream(std::streambuf* sb);
    ~RWbistream() override;

    RWvistream& get(char& c) override;
    RWvistream& get(unsigned char& c) override;
    RWvistream& get(short& v) override;
    RWvistream& get(unsigned short& v) override;
    RWvistream& get(int& v) override;
    RWvistream& get(unsigned& v) override;
    RWvistream& get(long& v) override;
    RWvistream& get(unsigned long& v) override;
    RWvistream& get(float& v) override;
    RWvistream& get(double& v) override;
    RWvistream& get(char* p, size_t n) override;
    RWvistream& get(unsigned char* p, size_t n) override;
    void clear(int state = goodbit) override;

private:
    bool read(void* p, size_t n);
    size_t readThrough(char* p, size_t n);
    unsigned long long readLE(int bytes);
    uint32_t get16();
    uint32_t get32();
    std::unique_ptr<std::istream> own_;
    std::istream* is_;
    std::unique_ptr<char[]> buf_;
    size_t bufSize_ = 0;
    const char* cur_ = nullptr; // next unread byte of the buffer
    const char* end_ = nullptr; // end of the bytes read ahead
};

// Strings travel as an unsigned 32-bit length and the bytes.
RWvostream& operator<<(RWvostream& s, const RWCString& str);
RWvistream& operator>>(RWvistream& s, RWCString& str);
