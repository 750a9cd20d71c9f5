/*
 * Checks pattern compilation and searching in RWCRegexp, whose index returns where a match starts
 * and stores its length through a pointer. A table of patterns and texts drives the main test. The
 * others cover malformed patterns, running time and the RWCString searches that take a pattern.
 */
#include "platform/rwregexp.h"
#include <gtest/gtest.h>
#include <string>

TEST(RWCRegexp, FindsTheLeftmostLongestMatch)
{
    // The search begins at start, but pos counts from the beginning of the text: "{ch*2+1}"
    // searched from 5 gives 5. No match is RW_NPOS with length 0.
    struct Case { const char* pattern; std::string text; size_t start, pos, len; };
    // Leftmost wins over longest: "a*" matches nothing at 0 in "baaa". In "xxyyxz" x*y*z fails
    // from 0, as x follows xxyy, so the match is "xz" at 4.
    const Case cases[] = {
        // the program's own patterns
        {"%[1-9]?[tTlL]", "MIXER %i %o %2t", 0, 12, 3},
        {"%[1-9]?[tTlL]", "a %T", 0, 2, 2},
        {"%[aA]?[iI]", "MIXER %i %o", 0, 6, 2},
        {"%[aA]?[iI]", "%ci %Ai", 0, 4, 3},
        {"%[cC][oO]", "%co", 0, 0, 3},
        {"{.*}", "GAIN {ch*2+1} and {x}", 0, 5, 16},
        {"{.*}", "no braces", 0, RW_NPOS, 0},
        {"[*/%+-][0-9]+", "{ch*2+1}", 0, 3, 2},
        {"[*/%+-][0-9]+", "{ch*2+1}", 5, 5, 2},
        {"[*/%+-][0-9]+", "x-10", 0, 1, 3},
        {" *[\r\n]+ *", "Main \r\n Mixer", 0, 4, 4},
        {" *[\r\n]+ *", "Main Mixer", 0, RW_NPOS, 0},
        {"^\\.[0-9][0-9][pPsS]", ".01p", 0, 0, 4},
        {"^\\.[0-9][0-9][pPsS]", ".12S.bak", 0, 0, 4},
        {"^\\.[0-9][0-9][pPsS]", "x.01p", 0, RW_NPOS, 0},
        {"^\\.[0-9][0-9][pPsS]", ".0xp", 0, RW_NPOS, 0},
        {"^\\.[0-9][0-9][pPsS]", "a01p", 0, RW_NPOS, 0},
        // the dialect
        {"a*", "baaa", 0, 0, 0},
        {"a+", "baaa", 0, 1, 3},
        {"ba?c", "xbcbac", 0, 1, 2},
        {"[^a-c]+", "abcxyzab", 0, 3, 3},
        {"[]a]+", "x]a]b", 0, 1, 3},
        {"[a-]+", "x-a-", 0, 1, 3},
        {"c$", "abcabc", 0, 5, 1},
        {"^abc$", "abc", 0, 0, 3},
        {"^abc$", "abcd", 0, RW_NPOS, 0},
        {"a$b", "xa$b", 0, 1, 3},  // '$' inside is itself
        {"a^b", "a^b", 0, 0, 3},   // so is '^'
        {"\\*\\.", "x*.y", 0, 1, 2},
        {"\\t", "a\tb", 0, 1, 1},
        {"a.c", "abc a\nc", 0, 0, 3},
        {"", "abc", 1, 1, 0},
        {"abc", "ab", 0, RW_NPOS, 0},
        {"b", "abc", 3, RW_NPOS, 0},
        {"b", "abc", 9, RW_NPOS, 0},
        {"x*y*z", "xxyyxz", 0, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        RWCRegexp re(c.pattern);
        ASSERT_EQ(RWRegexp::OK, re.status());
        // No case expects 99, so a failed search has to store the 0 itself.
        size_t len = 99;
        EXPECT_EQ(c.pos, re.index(c.text, &len, c.start));
        EXPECT_EQ(c.len, len);
    }
}

TEST(RWCRegexp, IllFormedPatternsReportAndMatchNothing)
{
    for (const char* p : {"[abc", "[^", "*a", "a**", "a+?", "ab\\", "^*"}) {
        SCOPED_TRACE(p);
        RWCRegexp re(p);
        EXPECT_EQ(RWCRegexp::ILLEGAL, re.status());
        EXPECT_EQ(RW_NPOS, re.index("a*b"));
    }
}

TEST(RWCRegexp, ManyRepetitionsStayLinear)
{
    // A backtracking matcher would take exponential time here.
    RWCRegexp re("a*a*a*a*a*a*a*b");
    // Without a 'b' each way of sharing the characters among the seven starred items fails.
    std::string text(3000, 'a');
    EXPECT_EQ(RW_NPOS, re.index(text));
    text += 'b';
    size_t len = 0;
    EXPECT_EQ(0u, re.index(text, &len));
    EXPECT_EQ(3001u, len);
}

TEST(RWCRegexp, StringSearchesTakeAPattern)
{
    RWCString s("DELAY {ix * 10} ms");
    RWCRegexp braces("{.*}");
    size_t len = 0;
    EXPECT_EQ(6u, s.index(braces, &len));
    EXPECT_EQ(9u, len);
    EXPECT_EQ(RWCString("{ix * 10}"), s(braces));
    EXPECT_TRUE(s.contains(braces));
    EXPECT_FALSE(s.contains(RWCRegexp("^ms")));
    // The digits are at 12 and 13, so a search from 14, the closing brace, finds none.
    EXPECT_TRUE(s(RWCRegexp("[0-9]+"), 14).isNull());
    RWCRegexp re("x");
    // Assignment replaces the compiled pattern.
    re = "m+";
    EXPECT_EQ(RWCString("m"), s(re));
}
