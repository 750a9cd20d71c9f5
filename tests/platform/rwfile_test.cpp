/*
 * Writes a short, an unsigned long, a double and two raw characters into a new file, compares the
 * bytes on disk, then opens the file again for reading and gets the same values back.
 */
#include "platform/rwfile.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

TEST(RWFile, WritesLittleEndianAndReadsBack)
{
    testenv::TempDir dir;
    const std::string path = dir.file("data.bin");
    {
        RWFile f(path.c_str()); // created when absent
        ASSERT_TRUE(f.isValid());
        EXPECT_TRUE(f.Write(static_cast<short>(-2)));
        EXPECT_TRUE(f.Write(0x01020304UL));
        EXPECT_TRUE(f.Write(0.5));
        EXPECT_TRUE(f.Write("ab", 2));
        EXPECT_EQ(16, f.CurOffset());
    }
    // 2 + 4 + 8 + 2 bytes make 16; 0.5 ends in E0 3F. The explicit length keeps the embedded
    // zeros.
    EXPECT_EQ(std::string("\xFE\xFF\x04\x03\x02\x01\0\0\0\0\0\0\xE0\x3F" "ab", 16), testenv::ReadFile(path));

    RWFile f(path.c_str(), "rb");
    short s = 0;
    unsigned long u = 0;
    double d = 0;
    char text[2] = {};
    EXPECT_TRUE(f.Read(s) && f.Read(u) && f.Read(d) && f.Read(text, 2));
    EXPECT_EQ(-2, s);
    EXPECT_EQ(0x01020304UL, u);
    EXPECT_EQ(0.5, d);
    EXPECT_EQ('b', text[1]);
    long past = 7;
    EXPECT_FALSE(f.Read(past));
    EXPECT_EQ(0, past);
    EXPECT_TRUE(f.Eof());
    // Offset 2 is just past the short, so the unsigned long is read again, even after end of file.
    EXPECT_TRUE(f.SeekTo(2));
    EXPECT_TRUE(f.Read(u));
    EXPECT_EQ(0x01020304UL, u);

    EXPECT_FALSE(RWFile(dir.file("absent.bin").c_str(), "rb").isValid());
    EXPECT_FALSE(RWFile::Exists(dir.file("absent.bin").c_str()));
    EXPECT_TRUE(RWFile::Exists(path.c_str()));
}
