// Links A and B: made from the command line's location words, dead until the
// server answers, dead once it is gone (one beep, " Dead" in the link's
// field), retried on the poll clock, and back when the server is.
#include "link/dpulink.h"
#include "engine/dpuengine.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "support/serverproc.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "shell/statbar.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>

namespace {

int g_beeps = 0;
// Takes the place of MessageBeep. Only 0xFFFFFFFF, the plain beep, is counted, so another message
// sound cannot pass for a dying link.
BOOL CountBeep(UINT type)
{
    if (type == 0xFFFFFFFF) ++g_beeps;
    return TRUE;
}

// In ticks of the fake clock. SetUp writes the same number to the settings, so RetryPeriodPasses
// moves the clock by exactly one period.
const DWORD LinkPoll = 700;

// Runs the links on a fake clock, so a retry on the timer happens only when a test moves the ticks
// and calls PollTimerTick. TearDown puts back the settings, seams and globals that SetUp changed,
// because they are shared by the whole test program.
class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("L");
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&CountBeep);
        g_beeps = 0;
        WriteSettingInt("LinkPollTime", static_cast<int>(LinkPoll));
        testenv::UseFakeTicks(true);
        testenv::SetTicks(50000);
        DpuStubInit();
        // Taken before any link exists; TearDown and the first test measure the links' timers
        // against it.
        actionsBefore = PollTimerActionCount();
    }
    void TearDown() override
    {
        // The links go before the timer count is compared and before the servers stop, so none of
        // them is left to notice its server leaving.
        DeleteDpuLinks();
        EXPECT_EQ(actionsBefore, PollTimerActionCount()) << "the retry timers go with the links";
        serverproc::StopServer(0);
        serverproc::StopServer(1);
        testenv::UseFakeTicks(false);
        IniWriteString("tolmir", "qvdpu_open", nullptr);
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        WriteSettingString("LinkPollTime", nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    static std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    static int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }
    // Asks afresh on each call, so a test never holds a pointer to a link that DeleteDpuLinks has
    // removed. B gives null when the command line named a single location.
    DpuLink* A() { DpuLink *a, *b; GetDpuLinks(a, b); return a; }
    DpuLink* B() { DpuLink *a, *b; GetDpuLinks(a, b); return b; }
    // One tick of the poll clock after the link period has passed.
    void RetryPeriodPasses()
    {
        // Moving the clock does nothing by itself; the tick that follows finds the period over and
        // runs the retry.
        testenv::AdvanceTicks(LinkPoll);
        PollTimerTick();
    }

    // Field and Image read the bar through QVStatusBar::Instance. As a member it exists before
    // SetUp and until after TearDown, so links always have fields to write to.
    QVStatusBar bar{nullptr};
    int actionsBefore = 0;
};

} // namespace

TEST_F(Links, LocationWordsNameLinksAAndB)
{
    // No server runs under this prefix and none is started: every link stays dead.
    IniWriteString("tolmir", "qvdpu_open", "False");
    // The first location word names A and the second B, kept in the case they were typed in; a
    // third is dropped, as /loc2 is after -alt1 /loc1. File names, other switches and /loc99 are
    // passed over, and with no location left A becomes Loc1.
    const struct { const char* words; const char* a; const char* b; } cases[] = {
        {"", "Loc1", nullptr},
        {"view.qvw", "Loc1", nullptr},
        {"-alt1 /loc1 /loc2", "alt1", "loc1"},
        {"/loc1 -LOC2", "loc1", "LOC2"},
        {"-restore /loc2", "loc2", nullptr},
        {"/loc99", "Loc1", nullptr},
        {"/net1", "net1", nullptr},
        {"\"my view.qvw\" /loc3", "loc3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        CreateDpuLinks(c.words);
        ASSERT_TRUE(A());
        EXPECT_EQ(std::string(c.a), A()->Location().str());
        EXPECT_TRUE(A()->IsDead());
        EXPECT_TRUE(A()->RetryTimer());
        EXPECT_EQ(std::string(c.a) + " Dead", Field(9));
        EXPECT_EQ(7, Image(9));
        if (c.b) {
            ASSERT_TRUE(B());
            EXPECT_EQ(std::string(c.b), B()->Location().str());
            EXPECT_EQ(10, B()->StatusField());
            EXPECT_EQ(std::string(c.b) + " Dead", Field(10));
        } else {
            EXPECT_FALSE(B());
            EXPECT_EQ("", Field(10));
        }
        // Each link adds one poll action: two for /loc1 -LOC2, one when B is absent.
        EXPECT_EQ(actionsBefore + (c.b ? 2 : 1), PollTimerActionCount());
        // Each round must end without links, both for the field checks below and for the timer
        // count of the next round.
        DeleteDpuLinks();
        EXPECT_EQ("", Field(9)) << "a closed link clears its field";
        EXPECT_EQ(0, Image(9));
    }
    EXPECT_EQ(0, g_beeps) << "born dead, nothing died";
}

TEST_F(Links, NetworkLocationsAreRefusedWith40)
{
    IniWriteString("tolmir", "qvdpu_open", "False");
    // The thrown code has to be looked at, so a plain check that something is thrown would not do.
    // A client made by mistake is deleted before FAIL reports it.
    try {
        delete CreateDpuClient("net1", "net1", nullptr);
        FAIL() << "a network client was made";
    } catch (const QVerror& e) {
        EXPECT_EQ(40, e.code);
    }
    CreateDpuLinks("/net1");
    ASSERT_TRUE(A());
    EXPECT_EQ(nullptr, A()->CurrentClient());
    // Fails at once when asked directly and again on the timer, because a network location never
    // yields a client.
    EXPECT_FALSE(A()->Retry(true));
    RetryPeriodPasses();
    EXPECT_TRUE(A()->IsDead()) << "its retries keep failing";
    EXPECT_EQ("net1 Dead", Field(9));
    EXPECT_EQ(19, DpuPutString(A(), "x"));
}

TEST_F(Links, TheCinemaPersonalityShowsNoLinkFields)
{
    IniWriteString("tolmir", "qvdpu_open", "False");
    ResetProgramGlobals();
    // The personality follows the program's file name: under zt500.exe the links are just as dead,
    // but fields 9 and 10 stay empty.
    seam::SetProgramFile("C:\\Tolmir\\zt500.exe");
    CreateDpuLinks("/loc1 /loc2");
    EXPECT_TRUE(A()->IsDead());
    EXPECT_EQ("", Field(9));
    EXPECT_EQ("", Field(10));
}

TEST_F(Links, AServerStartedLaterIsFoundOnTheLinkTimer)
{
    IniWriteString("tolmir", "qvdpu_open", "False");
    CreateDpuLinks("/loc1");
    ASSERT_TRUE(A()->IsDead());
    StartDpuServer("loc1");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    // 699 of 700 ticks have passed, so this poll must not retry. The next step adds 700 more and
    // the retry finds the server.
    testenv::AdvanceTicks(LinkPoll - 1);
    PollTimerTick();
    EXPECT_TRUE(A()->IsDead()) << "not before the link period";
    RetryPeriodPasses();
    EXPECT_FALSE(A()->IsDead());
    EXPECT_EQ("", Field(9));
    EXPECT_EQ(0, Image(9));
    EXPECT_EQ(0, DpuPutString(A(), "found\n"));
}

TEST_F(Links, AKilledServerMarksTheLinksDeadOnceAndTheyComeBack)
{
    // The links start the server themselves; the first open is too early for it.
    CreateDpuLinks("/loc1 -loc2");
    ASSERT_TRUE(A() && B());
    ASSERT_TRUE(serverproc::WaitForServer(0));
    RetryPeriodPasses();
    ASSERT_FALSE(A()->IsDead());
    ASSERT_FALSE(B()->IsDead()) << "a second location of the same server";
    EXPECT_EQ("", Field(9));
    EXPECT_EQ("", Field(10));
    EXPECT_NE(0u, A()->TerminalHandle());
    EXPECT_EQ(0, DpuPutString(A(), "hello\n"));
    EXPECT_EQ(0, DpuPutString(B(), "hello\n"));

    serverproc::KillServer(0);
    // The link learns of the loss from the first call that fails, with 16. From then on it refuses
    // with 19 before reaching for the server.
    EXPECT_EQ(16, DpuPutString(A(), "gone?"));
    EXPECT_TRUE(A()->IsDead());
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("loc1 Dead", Field(9));
    EXPECT_EQ(7, Image(9));
    EXPECT_EQ(19, DpuPutString(A(), "still gone?"));
    EXPECT_EQ(1, g_beeps) << "a dead link does not beep again";
    uint32_t group = 0;
    // B has its own client and finds out for itself, so it gets its own 16 and its own beep
    // although A is already dead.
    EXPECT_EQ(16, DpuCreateChangeGroup(B(), group, 1));
    EXPECT_EQ(2, g_beeps);
    EXPECT_EQ("loc2 Dead", Field(10));

    RetryPeriodPasses();
    EXPECT_TRUE(A()->IsDead()) << "the timer does not start the server";
    EXPECT_EQ("loc1 Dead", Field(9));

    StartDpuServer("loc1");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    RetryPeriodPasses();
    EXPECT_FALSE(A()->IsDead());
    EXPECT_FALSE(B()->IsDead());
    EXPECT_EQ("", Field(9));
    EXPECT_EQ("", Field(10));
    // The group is created anew, since the earlier attempt failed and the server is a new process.
    EXPECT_EQ(0, DpuCreateChangeGroup(B(), group, 1));
    EXPECT_NE(0u, group);
    EXPECT_EQ(0, DpuPutString(A(), "back\n"));
    EXPECT_EQ(2, g_beeps);
}

TEST_F(Links, ALinkThatComesBackLeavesTheServerOneTerminalOfIts)
{
    // The server stays up; only the link gives up on it, and logs on again.
    IniWriteString("QVDPU", "TestControl", "True");
    IniWriteString("tolmir", "qvdpu_open", "False");
    StartDpuServer("loc1");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    CreateDpuLinks("/loc1");
    ASSERT_FALSE(A()->IsDead());
    uint32_t terminal = A()->TerminalHandle();
    // Three rounds, so terminals left behind would add up and show in the report as more than one.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Status 16 as the reply, for one call. The request that plants it returns 0; the next
        // call on the link is the one that fails.
        const uint32_t fail[3] = {16, DpuFailReply, 1};
        ASSERT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestFail, sizeof fail, fail, 0, nullptr, nullptr));
        EXPECT_EQ(16, DpuPutString(A(), "lost\n"));
        ASSERT_TRUE(A()->IsDead());
        RetryPeriodPasses();
        ASSERT_FALSE(A()->IsDead());
        EXPECT_NE(terminal, A()->TerminalHandle());
        terminal = A()->TerminalHandle();
    }
    char report[4096];
    uint32_t n = 0;
    ASSERT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestReport, 0, nullptr, sizeof report, report, &n));
    std::string text(report, n);
    // The line breaks on both sides tie the match to a whole line, so terminals=10 would not pass.
    EXPECT_NE(std::string::npos, text.find("\nterminals=1\n")) << text;
}
