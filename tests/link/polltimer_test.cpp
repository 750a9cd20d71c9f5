/*
 * Drives the timer action list from a faked tick count, so that due times, removal and re-entry
 * can be checked to the millisecond. Callbacks append their ids to a log, which shows what ran and
 * in what order. TickAt moves the clock and then polls, and the poll runs whatever is due. Later
 * cases start the real timer to check its period, its holds and its messages, and the last one
 * checks a throttle stamp.
 */
#include "link/polltimer.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {
class PollClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::UseFakeTicks(true);
        testenv::SetTicks(10000);
        log.clear();
    }
    void TearDown() override
    {
        // An action that its own tick or callback has already removed must not be in mine, or it
        // would be removed twice. The callbacks' arguments are locals of the finished test, so the
        // actions have to go before anything polls again.
        for (TimerAction* a : mine) RemoveTimerAction(a);
        StopPollTimer();
        testenv::UseFakeTicks(false);
    }
    TimerAction* Add(TimerCallback cb, void* arg, DWORD first, DWORD period)
    {
        TimerAction* a = AddTimerAction(cb, arg, first, period);
        mine.push_back(a);
        return a;
    }
    void TickAt(DWORD advance)
    {
        testenv::AdvanceTicks(advance);
        PollTimerTick();
    }
    static std::vector<int> log;
    std::vector<TimerAction*> mine;
};
std::vector<int> PollClock::log;

// Tag carries no log, so a test sets this before its first tick; while it is null, Record would
// write through a null pointer.
std::vector<int>* g_log = nullptr;
struct Tag { int id; BOOL result; };
BOOL Record(void* arg)
{
    auto* t = static_cast<Tag*>(arg);
    g_log->push_back(t->id);
    return t->result;
}
} // namespace

TEST_F(PollClock, FirstDelayThenPeriod)
{
    g_log = &log;
    Tag t{1, TRUE};
    // Added at tick 10000, so the first run is due at 10500: 10499 is too early. The period then
    // counts from that run, so 10599 is too early and 10600 is due.
    Add(Record, &t, 500, 100);
    TickAt(499);
    EXPECT_TRUE(log.empty());
    TickAt(1);
    EXPECT_EQ(1u, log.size());
    TickAt(99);
    EXPECT_EQ(1u, log.size());
    TickAt(1);
    EXPECT_EQ(2u, log.size());
    // Counted on unsigned ticks: the wrap-around does no harm.
    testenv::SetTicks(0xFFFFFFF0u);
    PollTimerTick();
    EXPECT_EQ(3u, log.size());
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, only 32 ms after the last run. Adding 0x60 makes 128 ms,
    // past the period of 100.
    TickAt(0x20);
    EXPECT_EQ(3u, log.size());
    TickAt(0x60);
    EXPECT_EQ(4u, log.size());
}

TEST_F(PollClock, FalseOrThrowRemovesOthersStillRun)
{
    g_log = &log;
    Tag stop{1, FALSE}, keep{2, TRUE};
    AddTimerAction(Record, &stop, 0, 0);
    AddTimerAction([](void*) -> BOOL { throw std::runtime_error("x"); }, nullptr, 0, 0);
    Add(Record, &keep, 0, 0);
    EXPECT_EQ(3, PollTimerActionCount());
    TickAt(1);
    EXPECT_EQ((std::vector<int>{1, 2}), log);
    EXPECT_EQ(1, PollTimerActionCount());
    TickAt(1);
    EXPECT_EQ((std::vector<int>{1, 2, 2}), log);
    EXPECT_EQ(nullptr, AddTimerAction(nullptr, nullptr, 0, 0));
}

namespace {
struct Ctx {
    std::vector<int>* log;
    TimerAction* other = nullptr;
    TimerAction* self = nullptr;
    TimerAction* added = nullptr;
    int id = 0;
};
BOOL RemoveOther(void* p)
{
    auto* c = static_cast<Ctx*>(p);
    c->log->push_back(c->id);
    RemoveTimerAction(c->other);
    c->other = nullptr;
    return TRUE;
}
BOOL Plain(void* p)
{
    auto* c = static_cast<Ctx*>(p);
    c->log->push_back(c->id);
    return TRUE;
}
BOOL RemoveSelf(void* p)
{
    auto* c = static_cast<Ctx*>(p);
    c->log->push_back(c->id);
    RemoveTimerAction(c->self);
    return TRUE;
}
BOOL AddAnother(void* p)
{
    auto* c = static_cast<Ctx*>(p);
    c->log->push_back(c->id);
    // The new action gets c + 1 as its argument, so c must be the first of two neighbouring Ctx.
    // The check of added keeps later ticks from adding more.
    if (!c->added) c->added = AddTimerAction(Plain, c + 1, 0, 0);
    return TRUE;
}
BOOL Nested(void* p)
{
    auto* c = static_cast<Ctx*>(p);
    c->log->push_back(c->id);
    PollTimerTick(); // a timer message dispatched while this callback pumps
    return TRUE;
}
} // namespace

TEST_F(PollClock, RemovedDuringTickDoesNotRunLater)
{
    Ctx second{&log};
    second.id = 2;
    Ctx first{&log};
    first.id = 1;
    Add(RemoveOther, &first, 0, 0);
    first.other = AddTimerAction(Plain, &second, 0, 0);
    TickAt(1);
    EXPECT_EQ((std::vector<int>{1}), log);
    EXPECT_EQ(1, PollTimerActionCount());
}

TEST_F(PollClock, ActionRemovingItselfIsDeletedAfterItsCallback)
{
    Ctx c{&log};
    c.id = 7;
    c.self = AddTimerAction(RemoveSelf, &c, 0, 0);
    TickAt(1);
    TickAt(1);
    EXPECT_EQ((std::vector<int>{7}), log);
    EXPECT_EQ(0, PollTimerActionCount());
}

TEST_F(PollClock, AddedDuringTickRunsFromTheNext)
{
    Ctx pair[2] = {Ctx{&log}, Ctx{&log}};
    pair[0].id = 1;
    pair[1].id = 2;
    Add(AddAnother, &pair[0], 0, 0);
    TickAt(1);
    EXPECT_EQ((std::vector<int>{1}), log);
    mine.push_back(pair[0].added);
    TickAt(1);
    EXPECT_EQ((std::vector<int>{1, 1, 2}), log);
}

TEST_F(PollClock, NoNestedTick)
{
    Ctx c{&log};
    c.id = 3;
    // The action has no delay, so a nested tick that ran actions would call Nested again without
    // end. A log with a single 3 shows that it ran none.
    Add(Nested, &c, 0, 0);
    TickAt(1);
    EXPECT_EQ((std::vector<int>{3}), log);
}

TEST_F(PollClock, ListGoesAwayWithLastActionAndComesBack)
{
    Ctx c{&log};
    TimerAction* a = AddTimerAction(Plain, &c, 0, 0);
    EXPECT_EQ(1, PollTimerActionCount());
    RemoveTimerAction(a);
    EXPECT_EQ(0, PollTimerActionCount());
    RemoveTimerAction(nullptr);
    Add(Plain, &c, 0, 0);
    EXPECT_EQ(1, PollTimerActionCount());
}

TEST_F(PollClock, SlowDownNests)
{
    IniWriteString("Tolmir", "FastPollTime", "50");
    IniWriteString("Tolmir", "SlowPollTime", "700");
    StartPollTimer();
    EXPECT_TRUE(PollTimerRunning());
    EXPECT_EQ(50u, PollTimerPeriod());
    {
        TimerRetarder inactive;
        EXPECT_EQ(700u, PollTimerPeriod());
        {
            // The second hold changes nothing, and its end must not speed up the clock while the
            // outer hold lasts.
            TimerRetarder compile;
            EXPECT_EQ(700u, PollTimerPeriod());
        }
        EXPECT_EQ(700u, PollTimerPeriod());
    }
    EXPECT_EQ(50u, PollTimerPeriod());
    StopPollTimer();
    EXPECT_FALSE(PollTimerRunning());
    EXPECT_EQ(0u, PollTimerPeriod());
    IniWriteString("Tolmir", "FastPollTime", nullptr);
    IniWriteString("Tolmir", "SlowPollTime", nullptr);
}

// A hold taken on one side of a stop and released on the other keeps the
// count balanced: later holds still slow the clock.
TEST_F(PollClock, HoldsAcrossAStopStayBalanced)
{
    IniWriteString("Tolmir", "FastPollTime", "50");
    IniWriteString("Tolmir", "SlowPollTime", "700");
    // If this hold were not counted, the release below would take the count to -1, and the hold
    // named later would bring it only to 0, leaving 50 instead of 700.
    RetardPollTimer(); // taken while stopped
    StartPollTimer();
    EXPECT_EQ(700u, PollTimerPeriod());
    RestorePollTimer();
    EXPECT_EQ(50u, PollTimerPeriod());
    RetardPollTimer(); // taken while running, released while stopped
    StopPollTimer();
    RestorePollTimer();
    StartPollTimer();
    EXPECT_EQ(50u, PollTimerPeriod());
    {
        TimerRetarder later;
        EXPECT_EQ(700u, PollTimerPeriod());
    }
    EXPECT_EQ(50u, PollTimerPeriod());
    StopPollTimer();
    IniWriteString("Tolmir", "FastPollTime", nullptr);
    IniWriteString("Tolmir", "SlowPollTime", nullptr);
}

TEST_F(PollClock, RealTimerTicksThroughTheMessageLoop)
{
    testenv::UseFakeTicks(false);
    int calls = 0;
    TimerAction* a = Add([](void* p) -> BOOL { ++*static_cast<int*>(p); return TRUE; }, &calls, 0, 0);
    (void)a;
    StartPollTimer();
    EXPECT_TRUE(testenv::PumpUntil([&] { return calls >= 2; }, 5000));
}

TEST(Throttle, FiveHundredMilliseconds)
{
    testenv::UseFakeTicks(true);
    testenv::SetTicks(1000);
    DWORD stamp;
    ThrottleStamp(stamp);
    testenv::AdvanceTicks(499);
    EXPECT_FALSE(ThrottleElapsed(stamp));
    testenv::AdvanceTicks(1);
    EXPECT_TRUE(ThrottleElapsed(stamp));
    // A successful check also moves the stamp to the current tick, so the next wait starts there.
    EXPECT_EQ(1500u, stamp);
    testenv::UseFakeTicks(false);
}
