// The profiler with a hand-driven tick source.
#include "link/profiler.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>

namespace {
class Profiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::UseFakeTicks(true);
        testenv::SetTicks(1000);
    }
    void TearDown() override { testenv::UseFakeTicks(false); }
    static void Wait(DWORD ms) { testenv::AdvanceTicks(ms); }
};
} // namespace

TEST_F(Profiler, ANestedTimerPausesTheOneBelow)
{
    QVprofiler profiler("nesting");
    profiler.Start("A");
    Wait(10);
    profiler.Start("B");
    Wait(30);
    profiler.Stop();
    Wait(5);
    profiler.Stop();
    const QVprofileTimer* a = profiler.Find("A");
    const QVprofileTimer* b = profiler.Find("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(15u, a->milliseconds);
    EXPECT_EQ(2u, a->count); // the pause and the stop
    EXPECT_EQ(30u, b->milliseconds);
    EXPECT_EQ(1u, b->count);
    EXPECT_EQ(0, profiler.Depth());

    // A timer started again adds to what it has.
    profiler.Start("B");
    Wait(7);
    profiler.Stop();
    EXPECT_EQ(37u, b->milliseconds);
    EXPECT_EQ(2u, b->count);
    // Timer names are exact-case.
    EXPECT_EQ(nullptr, profiler.Find("a"));
}

TEST_F(Profiler, TheReportListsEveryTimerWithItsShare)
{
    QVprofiler profiler("Paint");
    profiler.Start("A");
    Wait(25);
    profiler.Start("B");
    Wait(75);
    profiler.Stop();
    profiler.Stop();
    // Dictionary order: by bucket of the name's hash, then as made.
    bool aFirst = QVprofiler::HashTimerName("A") % 64 <= QVprofiler::HashTimerName("B") % 64;
    std::string a = "A = 25 (25%)\n", b = "B = 75 (75%)\n";
    EXPECT_EQ("\n\nProfile results: Paint\n" + (aFirst ? a + b : b + a), std::string(profiler.Report().data()));
}

TEST_F(Profiler, AZeroTotalReportsZeroPercent)
{
    QVprofiler profiler("Idle");
    profiler.Start("quick");
    profiler.Stop();
    EXPECT_EQ("\n\nProfile results: Idle\nquick = 0 (0%)\n", std::string(profiler.Report().data()));
    QVprofiler empty("Empty");
    EXPECT_EQ("\n\nProfile results: Empty\n", std::string(empty.Report().data()));
}

TEST_F(Profiler, TheFirstProfilerIsCurrentUntilItGoes)
{
    // Nothing happens without a current profiler.
    ASSERT_EQ(nullptr, CurrentProfiler());
    ProfileStart("nobody");
    ProfileStop();
    {
        QVprofiler first("first");
        QVprofiler second("second");
        EXPECT_EQ(&first, CurrentProfiler());
        ProfileStart("X");
        Wait(4);
        ProfileStop();
        ASSERT_NE(nullptr, first.Find("X"));
        EXPECT_EQ(4u, first.Find("X")->milliseconds);
        EXPECT_EQ(nullptr, second.Find("X"));
    }
    EXPECT_EQ(nullptr, CurrentProfiler());
    ProfileStart("after");
    ProfileStop();
}

TEST_F(Profiler, DeepNestingAndStrayStopsKeepThePairsMatched)
{
    QVprofiler profiler("deep");
    // Nothing runs: a stop does nothing.
    profiler.Stop();
    EXPECT_EQ(0, profiler.Depth());

    profiler.Start("outer");
    for (int i = 1; i < QVprofiler::StackDepth; ++i) profiler.Start("inner");
    EXPECT_EQ(64, profiler.Depth());
    // Past 64: neither timed nor stacked, and its stop is absorbed.
    profiler.Start("too deep");
    EXPECT_EQ(64, profiler.Depth());
    EXPECT_EQ(nullptr, profiler.Find("too deep"));
    Wait(9);
    profiler.Stop();
    EXPECT_EQ(64, profiler.Depth());
    for (int i = 1; i < QVprofiler::StackDepth; ++i) profiler.Stop();
    Wait(1);
    profiler.Stop();
    EXPECT_EQ(0, profiler.Depth());
    // The innermost level ran the 9 ms, the outer timer only its last one.
    EXPECT_EQ(9u, profiler.Find("inner")->milliseconds);
    EXPECT_EQ(1u, profiler.Find("outer")->milliseconds);
    profiler.Stop();
    EXPECT_EQ(0, profiler.Depth());
}

TEST(StrVal, DecimalText)
{
    EXPECT_STREQ("0", StrVal(0).data());
    EXPECT_STREQ("4294967295", StrVal(4294967295ul).data());
}
