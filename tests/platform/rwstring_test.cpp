/*
 * Checks comparison, searching, cutting and stripping of RWCString, and equality and hashing of
 * CIString, which ignores case.
 */
#include "platform/rwstring.h"
#include <gtest/gtest.h>

TEST(RWCString, ComparesExactAndIgnoringCase)
{
    RWCString a("Hello");
    EXPECT_EQ(0, a.compareTo("Hello"));
    EXPECT_NE(0, a.compareTo("hello"));
    EXPECT_EQ(0, a.compareTo("hELLO", RWCString::ignoreCase));
    EXPECT_LT(a.compareTo("Help"), 0);
    EXPECT_TRUE(CIString("ABC") == CIString("abc"));
    // Keys that compare equal have to hash alike, or a hash table would miss them.
    EXPECT_EQ(CIString("ABC").hash(), CIString("abc").hash());
}

TEST(RWCString, SearchesAndCutsSubStrings)
{
    RWCString s("one two three");
    EXPECT_EQ(4u, s.index("two"));
    EXPECT_EQ('o', s[0]);
    EXPECT_EQ(RW_NPOS, s.index("TWO"));
    EXPECT_EQ(4u, s.index("TWO", 0, RWCString::ignoreCase));
    EXPECT_EQ(RW_NPOS, s.index("one", 1));
    EXPECT_EQ(RWCString("two"), s(4, 3));
    // A length past the end is cut to the five characters left.
    EXPECT_EQ(RWCString("three"), s(8, 100));
    EXPECT_TRUE(s(100, 2).isNull());
    EXPECT_EQ(RWCString("ab"), RWCString("  ab  ").strip(RWCString::both));
}
