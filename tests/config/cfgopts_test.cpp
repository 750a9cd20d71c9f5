/*
 * Checks how compile options take their values from the CompileDefaults profile section, go back
 * there as text, and travel as a binary record. A newly constructed object reads the profile, so
 * the tests write the keys first and construct afterwards. The record tests spell the expected
 * bytes as 32-bit words, pass them through the save or restore helper and compare the fields.
 */
#include "config/cfgopts.h"
#include "document/qvcolect.h"
#include "platform/rwstream.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

class CompileDefaults : public ::testing::Test {
protected:
    // The section is emptied on both sides of a test, because a key left behind would change what
    // the next constructed object starts with.
    void SetUp() override { IniWriteString("CompileDefaults", nullptr, nullptr); }
    void TearDown() override { IniWriteString("CompileDefaults", nullptr, nullptr); }
    static void Set(const char* key, const char* value) { IniWriteString("CompileDefaults", key, value); }
    static std::string Get(const char* key)
    {
        // The fallback text keeps a missing key apart from one stored with an empty value.
        char buf[64] = "";
        IniGetString("CompileDefaults", key, "<none>", buf, sizeof buf);
        return buf;
    }
};

// Lays out the words low byte first whatever the host's byte order: 0x01020304 becomes the bytes
// 04 03 02 01.
std::string Le(std::initializer_list<uint32_t> words)
{
    std::string s;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) s += static_cast<char>((w >> (8 * i)) & 0xFF);
    return s;
}

std::string Saved(const CompileOptions& o)
{
    // The inner scope destroys the binary stream before the string is taken, so nothing can still
    // be held back in it.
    std::ostringstream out;
    {
        RWbostream s(out);
        QVCompileOptions::Save(s, o);
    }
    return out.str();
}

// The caller constructs the object, so a field that the bytes do not carry keeps its profile
// value.
void Restored(const std::string& bytes, CompileOptions& o)
{
    std::istringstream in(bytes);
    RWbistream s(in);
    QVCompileOptions::Restore(s, o);
}

} // namespace

TEST_F(CompileDefaults, BuiltInValuesWhenTheProfileHasNone)
{
    QVCompileOptions o;
    EXPECT_EQ(32000u, o.SampleRate);
    EXPECT_FALSE(o.DelayCompensate);
    EXPECT_FALSE(o.ExternalSync);
    EXPECT_EQ(0u, o.MultiDropAddress);
}

TEST_F(CompileDefaults, ProfileValuesAreTakenUnchecked)
{
    struct Case { const char* rate; const char* delay; const char* sync; const char* drop;
                  uint32_t wantRate; bool wantDelay; bool wantSync; uint32_t wantDrop; };
    // Numbers are read up to the first character that does not fit: "44100Hz" gives 44100, "abc"
    // and "x9" give 0, and "  -5" wraps to 4294967291. "true", "ON", "Yes" and "1" switch a flag
    // on, while "maybe", "0", "FALSE" and an empty text leave it off.
    const Case cases[] = {
        {"48000", "true", "ON", "7", 48000, true, true, 7},
        {"abc", "Yes", "maybe", "x9", 0, true, false, 0},
        {"  -5", "0", "1", " +12 ", static_cast<uint32_t>(-5), false, true, 12},
        {"44100Hz", "FALSE", "", "", 44100, false, false, 0},
    };
    for (const Case& c : cases) {
        Set("SampleRate", c.rate);
        Set("DelayCompensate", c.delay);
        Set("ExternalSync", c.sync);
        Set("MultiDropAddress", c.drop);
        CompileOptions o;
        EXPECT_EQ(c.wantRate, o.SampleRate) << c.rate;
        EXPECT_EQ(c.wantDelay, o.DelayCompensate != 0) << c.delay;
        EXPECT_EQ(c.wantSync, o.ExternalSync != 0) << c.sync;
        EXPECT_EQ(c.wantDrop, o.MultiDropAddress) << c.drop;
    }
}

TEST_F(CompileDefaults, SavedAsTextAndReadBack)
{
    CompileOptions o;
    o.SampleRate = 44100;
    o.DelayCompensate = 1;
    o.ExternalSync = 0;
    // The largest address is stored as the signed text "-1" and wraps back to 0xFFFFFFFF on
    // reading, which the comparison with the second object relies on.
    o.MultiDropAddress = 0xFFFFFFFFu;
    o.SaveDefaults();
    EXPECT_EQ("44100", Get("SampleRate"));
    EXPECT_EQ("true", Get("DelayCompensate"));
    EXPECT_EQ("false", Get("ExternalSync"));
    EXPECT_EQ("-1", Get("MultiDropAddress"));

    CompileOptions back;
    EXPECT_TRUE(back == o);
    back.ExternalSync = 1;
    EXPECT_TRUE(back != o);
    CompileOptions copy(back);
    EXPECT_TRUE(copy == back);
}

TEST_F(CompileDefaults, RecordFourteenLayout)
{
    QVCompileOptions o;
    o.SampleRate = 48000;
    o.DelayCompensate = 1;
    o.ExternalSync = 0;
    o.MultiDropAddress = 0x01020304;
    std::string bytes = Saved(o);
    // Four fields of tag, size and value take 4 * 12 = 48 bytes, and the closing zero tag adds 4.
    EXPECT_EQ(52u, bytes.size());
    EXPECT_EQ(Le({1, 4, 48000, 2, 4, 1, 3, 4, 0, 4, 4, 0x01020304, 0}), bytes);

    QVCompileOptions back;
    Restored(bytes, back);
    EXPECT_TRUE(back == o);
}

TEST_F(CompileDefaults, RecordFourteenReadingRules)
{
    // These values differ from the built-in ones, so a field the record leaves out can be told
    // from one that was reset. DelayCompensate stays unset and starts as false.
    Set("SampleRate", "44100");
    Set("ExternalSync", "true");
    Set("MultiDropAddress", "3");
    struct Case { std::string bytes; uint32_t rate; bool delay; bool sync; uint32_t drop; };
    // In the third record the sizes 2 and 8 are wrong, yet four bytes are taken for each value. In
    // the last one tag 7 ends the reading, so the address 99 behind it is ignored and the
    // profile's 3 stays.
    const Case cases[] = {
        // Only the sample rate: the profile gives the rest.
        {Le({1, 4, 32000, 0}), 32000, false, true, 3},
        // An unknown first tag: nothing is read.
        {Le({9, 4, 1, 1, 4, 22050, 0}), 44100, false, true, 3},
        // Any order; a flag is any non-zero value; the size is not believed.
        {Le({4, 2, 17, 2, 8, 5, 3, 4, 0, 1, 0, 8000, 0}), 8000, true, false, 17},
        // An unknown tag later stops there.
        {Le({2, 4, 1, 7, 4, 1, 4, 4, 99, 0}), 44100, true, true, 3},
    };
    for (const Case& c : cases) {
        QVCompileOptions o;
        Restored(c.bytes, o);
        EXPECT_EQ(c.rate, o.SampleRate);
        EXPECT_EQ(c.delay, o.DelayCompensate != 0);
        EXPECT_EQ(c.sync, o.ExternalSync != 0);
        EXPECT_EQ(c.drop, o.MultiDropAddress);
    }
}

TEST_F(CompileDefaults, RecordCutShortIsDamaged)
{
    std::string full = Le({1, 4, 48000, 2, 4, 1, 0});
    // The full record has 28 bytes. The cuts fall before and inside the first tag, after the tag,
    // after the size, after one whole field, and after both fields with only the closing zero
    // missing.
    for (size_t n : {size_t(0), size_t(2), size_t(4), size_t(8), size_t(12), size_t(24)}) {
        QVCompileOptions o;
        try {
            Restored(full.substr(0, n), o);
            ADD_FAILURE() << "no error at " << n;
        } catch (const FileError& e) {
            EXPECT_EQ(FileError::ReadFailed, e.code) << n;
        }
    }
}
