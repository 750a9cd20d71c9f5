/*
 * Checks that buffering changes when RWbostream and RWbistream move bytes, but not which bytes.
 * PlainBytes writes a fixed series of values without a buffer; the buffered writer has to produce
 * the same bytes and the buffered reader has to take them apart again. A target that fills up
 * shows when write errors surface. The last test covers how RWTPtrSlist deletes its elements.
 */
#include "platform/rwcoll.h"
#include "platform/rwstream.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// The values around the run take 1 + 2 + 4 + 4 + 8 + 4 + 2 = 25 bytes. The tests below repeat this
// order by hand, so a change here has to be made there too.
std::string PlainBytes(size_t fill)
{
    std::ostringstream out;
    RWbostream s(out);
    s << 'A' << static_cast<short>(-2) << 0x89ABCDEFu << -2L << 1.5 << 0.25f;
    s.put(std::string(fill, 'x').data(), fill);
    s << static_cast<unsigned short>(0x1234);
    return out.str();
}

// Fails every write once it has taken `room` bytes.
class FullDisk : public std::streambuf {
public:
    explicit FullDisk(size_t room) : room(room) {}
    std::string taken;
protected:
    // No put area is set up, so each character arrives here. Returning eof is what makes the
    // ostream set badbit.
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof() || taken.size() >= room) return traits_type::eof();
        taken += traits_type::to_char_type(c);
        return c;
    }
private:
    size_t room;
};

} // namespace

TEST(RWbostreamBuffered, HoldsBytesBackUntilFlushedThenMatchesThePlainStream)
{
    // Buffers smaller than one value, than the long run and larger than all.
    for (size_t size : {3u, 8u, 64u, 4096u}) {
        for (size_t fill : {0u, 5u, 100u}) {
            SCOPED_TRACE(testing::Message() << "buffer " << size << ", run " << fill);
            std::ostringstream out;
            {
                RWbostream s(out, size);
                s << 'A' << static_cast<short>(-2) << 0x89ABCDEFu << -2L << 1.5 << 0.25f;
                s.put(std::string(fill, 'x').data(), fill);
                s << static_cast<unsigned short>(0x1234);
                // The longest output is 125 bytes, so this size holds it for each run length;
                // smaller buffers may have passed bytes on already.
                if (size == 4096) {
                    EXPECT_EQ(0u, out.str().size()) << "nothing goes on before a flush";
                }
                s.flush();
                EXPECT_EQ(PlainBytes(fill), out.str());
                s << 'z';
                EXPECT_TRUE(s.good());
            }
            EXPECT_EQ(PlainBytes(fill) + "z", out.str()) << "the rest goes on at destruction";
        }
    }
}

TEST(RWbostreamBuffered, AFailingTargetShowsAtTheFlush)
{
    FullDisk disk(10);
    std::ostream target(&disk);
    RWbostream s(target, 64);
    // Six ints are 24 bytes: fewer than the 64 of the buffer, more than the 10 the disk takes.
    for (int i = 0; i < 6; ++i) s << i;
    EXPECT_TRUE(s.good()) << "held in the buffer";
    s.flush();
    EXPECT_TRUE(s.fail());
    EXPECT_TRUE(target.bad());
    EXPECT_EQ(10u, disk.taken.size());
    // A stream that fails before the flush fails as well.
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    RWbostream t(broken, 64);
    t << 1;
    t.flush();
    EXPECT_TRUE(t.fail());
}

TEST(RWbistreamBuffered, ReadsWhatWasWrittenAcrossBlocksAndFailsAtTheEnd)
{
    std::string data = PlainBytes(100);
    // A size of 1 makes each multi-byte value span several blocks.
    for (size_t size : {1u, 3u, 7u, 64u, 4096u}) {
        SCOPED_TRACE(testing::Message() << "buffer " << size);
        std::istringstream in(data);
        RWbistream s(in, size);
        char c = 0; short sh = 0; unsigned u = 0; long l = 0; double d = 0; float f = 0; unsigned short us = 0;
        char run[100];
        s >> c >> sh >> u >> l >> d >> f;
        s.get(run, sizeof run);
        s >> us;
        ASSERT_TRUE(s.good());
        EXPECT_EQ('A', c);
        EXPECT_EQ(-2, sh);
        EXPECT_EQ(0x89ABCDEFu, u);
        EXPECT_EQ(-2L, l);
        EXPECT_EQ(1.5, d);
        EXPECT_EQ(0.25f, f);
        EXPECT_EQ(std::string(100, 'x'), std::string(run, sizeof run));
        EXPECT_EQ(0x1234, us);
        // Past the end: fails, yields zero and reads nothing more.
        long more = 99;
        s >> more;
        EXPECT_EQ(0, more);
        EXPECT_TRUE(s.fail());
        EXPECT_TRUE(s.eof());
    }
    // A value cut short keeps the bytes that were there and zero-fills the rest.
    std::istringstream in(std::string("\x01\x02\x03", 3));
    // The three bytes come as a block of two and a block of one, so the end is met in the middle
    // of the request.
    RWbistream s(in, 2);
    char four[4] = {'a', 'b', 'c', 'd'};
    s.get(four, 4);
    EXPECT_TRUE(s.fail());
    EXPECT_EQ(std::string("\x01\x02\x03\0", 4), std::string(four, 4));
}

TEST(RWTPtrSlistDestroy, DeletesEachElementOnceInListOrder)
{
    // Each destructor adds its name to the log, which thus shows both the order of deletion and
    // any repeat.
    struct Noted {
        Noted(std::string& log, char name) : log(log), name(name) {}
        ~Noted() { log += name; }
        std::string& log;
        char name;
    };
    std::string log;
    Noted* a = new Noted(log, 'a');
    Noted* b = new Noted(log, 'b');
    Noted* c = new Noted(log, 'c');
    RWTPtrSlist<Noted> distinct;
    distinct.append(c);
    distinct.append(a);
    distinct.append(b);
    distinct.clearAndDestroy();
    EXPECT_EQ("cab", log);
    log.clear();
    // The first three objects are gone by now, so the pointers need new ones.
    a = new Noted(log, 'a');
    b = new Noted(log, 'b');
    RWTPtrSlist<Noted> repeated;
    repeated.append(b);
    repeated.append(a);
    // Deleting b again would be a double delete, so its second entry has to be skipped, as does
    // the null one.
    repeated.append(b);
    repeated.append(nullptr);
    repeated.clearAndDestroy();
    EXPECT_EQ("ba", log);
}
