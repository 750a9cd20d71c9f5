/*
 * Checks the calendar arithmetic and validation of RWDate, and how RWTime turns a local date and
 * clock time into a point in time and back.
 */
#include "platform/rwtime.h"
#include <gtest/gtest.h>

TEST(RWDate, KnowsTheCalendar)
{
    RWDate d(15, 3, 1999);
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(15u, d.dayOfMonth());
    EXPECT_EQ(3u, d.month());
    EXPECT_EQ(1999u, d.year());
    // January 31 + February 28 + 15 = 74, with 1 January as day 1.
    EXPECT_EQ(74u, d.day());
    EXPECT_EQ(1u, d.weekDay()); // a Monday
    EXPECT_EQ(RWCString("03/15/99"), d.asString("%m/%d/%y"));
    EXPECT_EQ(RWCString("01/01/00"), RWDate(1, 1, 2000).asString("%m/%d/%y"));
    EXPECT_EQ(RWDate(1, 3, 2000), RWDate(28, 2, 2000) + 2); // 2000 was a leap year
    EXPECT_EQ(366, RWDate(1, 1, 2001) - RWDate(1, 1, 2000));
    EXPECT_TRUE(RWDate(29, 2, 2000).isValid());
    // 1900 divides by 100 but not by 400, so it has no 29 February.
    EXPECT_FALSE(RWDate(29, 2, 1900).isValid());
    EXPECT_FALSE(RWDate(31, 4, 2001).isValid());
    EXPECT_FALSE(RWDate(1, 13, 2001).isValid());
    EXPECT_FALSE(RWDate(0, 1, 2001).isValid());
}

TEST(RWTime, ReadsLocalTimeOfDay)
{
    RWTime t(RWDate(23, 8, 1999), 12, 45, 36);
    ASSERT_TRUE(t.isValid());
    EXPECT_EQ(12u, t.hour());
    EXPECT_EQ(45u, t.minute());
    EXPECT_EQ(36u, t.second());
    EXPECT_EQ(RWDate(23, 8, 1999), RWDate(t));
    EXPECT_EQ(RWCString("[08/23/99 12:45] "), t.asString("[%m/%d/%y %H:%M] "));
    // Times add and subtract in seconds, so 3600 moves the hour from 12 to 13.
    RWTime later = t + 3600;
    EXPECT_EQ(13u, later.hour());
    EXPECT_EQ(3600, later - t);
    EXPECT_LT(t, later);
    EXPECT_FALSE(RWTime(0).isValid());
    EXPECT_GT(RWTime::now(), t);
}
