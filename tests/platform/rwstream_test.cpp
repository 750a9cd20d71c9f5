/*
 * Checks the binary format of RWbostream and RWbistream without buffering: fixed-size
 * little-endian values with nothing between them, so a reader has to ask for the same types in the
 * order they were written. Streams and stream buffers both serve as source and target. The failure
 * tests pin down what a caller finds in its variables after a short read, and how RWCString copes
 * with a damaged length.
 */
#include "platform/rwstream.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Builds the string from numbers so that zero bytes count and values above 0x7F need no cast at
// the call.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

} // namespace

TEST(RWbostream, WritesLittleEndianValuesByteForByte)
{
    std::ostringstream out;
    {
        RWbostream s(out);
        s << 'A' << static_cast<unsigned char>(0xFE) << static_cast<short>(-2)
          << static_cast<unsigned short>(0x1234) << -1 << 0x89ABCDEFu << -2L << 0x01020304UL
          << 1.0f << 1.0;
        unsigned char raw[] = {1, 0, 2};
        s.put(raw, 3);
        EXPECT_TRUE(s.good());
    }
    // int and long both take four bytes: -1 is FF FF FF FF and -2L is FE FF FF FF. 1.0f is
    // 0x3F800000, so it ends in 80 3F.
    EXPECT_EQ(bytes({'A', 0xFE, 0xFE, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                     0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F,
                     0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 0, 2}),
              out.str());
}

TEST(RWbistream, ReadsBackWhatWasWritten)
{
    std::stringstream buf;
    RWbostream o(buf);
    o << 'z' << static_cast<short>(-32768) << static_cast<unsigned short>(65535) << -123456789
      << 4000000000u << -7L << 4294967295UL << -0.5f << 3.141592653589793 << RWCString("abc") << "";
    RWbistream i(buf);
    char c; short sh; unsigned short us; int n; unsigned u; long l; unsigned long ul; float f; double d;
    // Filled beforehand, so reading the empty string has to clear the old text.
    RWCString str("junk"), empty("junk");
    i >> c >> sh >> us >> n >> u >> l >> ul >> f >> d >> str >> empty;
    ASSERT_TRUE(i.good());
    EXPECT_EQ('z', c);
    EXPECT_EQ(-32768, sh);
    EXPECT_EQ(65535, us);
    EXPECT_EQ(-123456789, n);
    EXPECT_EQ(4000000000u, u);
    EXPECT_EQ(-7L, l);
    EXPECT_EQ(4294967295UL, ul);
    EXPECT_EQ(-0.5f, f);
    EXPECT_EQ(3.141592653589793, d);
    EXPECT_EQ(RWCString("abc"), str);
    EXPECT_TRUE(empty.isNull());
}

TEST(RWbistream, ReadPastTheEndFailsAndYieldsZero)
{
    std::istringstream in(bytes({0x01, 0x02, 0x03}));
    RWbistream s(in);
    short a = 0;
    s >> a;
    EXPECT_EQ(0x0201, a);
    EXPECT_TRUE(s.good());
    long b = 99;
    // The long needs four bytes. The 03 that is there is not kept: b becomes 0, not 3.
    s >> b; // one byte left
    EXPECT_EQ(0, b);
    EXPECT_TRUE(s.fail());
    EXPECT_TRUE(s.eof());
    EXPECT_FALSE(s.bad());
    EXPECT_FALSE(static_cast<bool>(s));
    // Once failed, nothing more is read.
    char c = 'x';
    s >> c;
    EXPECT_EQ(0, c);
    char buf[4] = {'a', 'b', 'c', 'd'};
    // The buffer is zeroed although the stream had failed before the call, so no old contents pass
    // for data.
    s.get(buf, 4);
    EXPECT_EQ(std::string(4, '\0'), std::string(buf, 4));
    s.clear();
    EXPECT_TRUE(s.good());
}

TEST(RWbistream, WorksOverAStreamBuffer)
{
    std::stringbuf sb(bytes({0x2A, 0, 0, 0}));
    RWbistream s(&sb);
    int v = 0;
    s >> v;
    EXPECT_EQ(42, v);
    std::stringbuf outbuf;
    {
        RWbostream o(&outbuf);
        o << static_cast<short>(7);
    }
    EXPECT_EQ(bytes({7, 0}), outbuf.str());
}

TEST(RWbostream, AFailingTargetFailsTheStream)
{
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    RWbostream s(out);
    s << 1;
    EXPECT_TRUE(s.fail());
    EXPECT_TRUE(s.bad());
}

TEST(RWCStringStream, DamagedLengthsFailWithoutHugeAllocation)
{
    // A string is stored as a four-byte length and then its characters. limit is the greatest
    // length restoreFrom accepts; a null text marks the case whose content starts with a zero
    // byte.
    struct Case { const char* what; std::string data; size_t limit; bool ok; const char* text; };
    // In the case near 4 GiB the length is 0xFFFFFFF0 and the limit lets it through, so only the
    // lack of data can make it fail.
    const Case cases[] = {
        {"exact", bytes({3, 0, 0, 0, 'a', 'b', 'c'}), RWCString::maxStreamLength, true, "abc"},
        {"bytes may be zero", bytes({2, 0, 0, 0, 0, 'x'}), RWCString::maxStreamLength, true, nullptr},
        {"one byte short", bytes({4, 0, 0, 0, 'a', 'b', 'c'}), RWCString::maxStreamLength, false, ""},
        {"length truncated", bytes({3, 0}), RWCString::maxStreamLength, false, ""},
        {"near 4 GiB", bytes({0xF0, 0xFF, 0xFF, 0xFF, 'a'}), static_cast<size_t>(-1), false, ""},
        {"above the limit", bytes({9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}), 8, false, ""},
        {"at the limit", bytes({8, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}), 8, true, "abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.data);
        RWbistream s(in);
        // A failed restore has to leave the string empty, not with this text.
        RWCString str("previous");
        str.restoreFrom(s, c.limit);
        EXPECT_EQ(c.ok, !s.fail());
        if (c.text) EXPECT_EQ(RWCString(c.text), str);
        else EXPECT_EQ(std::string("\0x", 2), str.str());
    }
}
