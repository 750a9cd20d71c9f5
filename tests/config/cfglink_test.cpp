// Link states: a dropped link from every state, the active and the other link
// when none is chosen, activation against the server process (waiting,
// attached, dropped with the server and back by itself), the hardware-failure
// check with its dialog, and breaking a stuck engine lock.
#include "config/cfgengine.h"
#include "config/hwfail.h"
#include "link/polltimer.h"
#include "support/serverproc.h"
#include "qv/qverror.h"
#include <functional>

using namespace cfgengine;

namespace {

// Sets a configuration's link states directly or reaches them through Activate, Poll and
// LinkDropped, then compares the configuration's view with the groups counted in the engine
// itself. The States tests call engine objects held by the fixture; the Served tests talk to a
// separate server process on a fake clock, which moves only when PeriodPasses advances it and runs
// one poll tick. Where a poll opens the hardware-failure dialog, it does not return until the
// dialog closes. A timer firing inside the dialog's message loop therefore presses the buttons,
// and a Driven object must be alive across such a poll.
class States : public TwoEngines {};

const char FailureText[] =
    "Tessalorium has detected a hardware failure and has shutdown all audio processing. Please see the terminal "
    "window for more information and report this to the manufacturer. You may recompile to attempt to restart the "
    "audio processing.";

// Presses the hardware-failure dialog's buttons in order once it shows, then
// Cancel, so that a test never waits on it.
struct DialogDriver {
    // Statics, because a timer procedure is handed no pointer of the caller's.
    static std::vector<int> presses;
    static size_t step;
    static int shown;
    // The dialog counted last. Comparing each tick's window with it makes shown count dialogs and
    // not ticks.
    static HWND seen;
    static std::string text;
    // Run once while the first dialog shows.
    static std::function<void()> whileShown;
    static void Reset(std::vector<int> buttons)
    {
        whileShown = nullptr;
        presses = std::move(buttons);
        step = 0;
        shown = 0;
        seen = nullptr;
        text.clear();
    }
    // Called when the thread's message loop dispatches the timer message, so it works only while
    // the code under test runs a loop, as a modal dialog does.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND d = testenv::FindOwnWindow("Hardware Failure!");
        // A missing or hidden dialog uses up no button: step moves only once there is a window to
        // press it in.
        if (!d || !::IsWindowVisible(d)) return;
        if (d != seen) {
            seen = d;
            ++shown;
            char buf[512] = "";
            ::GetDlgItemTextA(d, HardwareFailText, buf, sizeof buf);
            text = buf;
            if (whileShown) {
                // Taken out before it runs: the callback may start another message loop and so
                // another Tick, which must not run it again. The assignment is needed as a
                // moved-from std::function need not be empty.
                auto run = std::move(whileShown);
                whileShown = nullptr;
                run();
            }
        }
        // With {Help, Cancel} the first two ticks take step to 1 and 2; from then on Cancel is
        // sent and step stays at 2, so it counts the listed presses made.
        int id = step < presses.size() ? presses[step++] : HardwareFailCancel;
        ::PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
    }
};
std::vector<int> DialogDriver::presses;
size_t DialogDriver::step = 0;
int DialogDriver::shown = 0;
HWND DialogDriver::seen = nullptr;
std::string DialogDriver::text;
std::function<void()> DialogDriver::whileShown;

// Keeps the timer going for one scope, so it must be declared before the call that opens the
// dialog and live until that call returns.
struct Driven {
    explicit Driven(std::vector<int> buttons)
    {
        DialogDriver::Reset(std::move(buttons));
        // A timer without a window gets its id from SetTimer, and KillTimer needs that id.
        timer = ::SetTimer(nullptr, 0, 30, &DialogDriver::Tick);
    }
    ~Driven() { ::KillTimer(nullptr, timer); }
    UINT_PTR timer;
};

} // namespace

TEST_F(States, ADroppedLinkFallsBackFromEveryState)
{
    // Only an activated or waiting link ends up waiting, ready to attach again; a compiled one
    // loses its compile and counts as not compiled.
    const struct { int which, from, to; } cases[] = {
        {0, ConfigNotCompiled, ConfigNotCompiled}, {0, ConfigCompiled, ConfigNotCompiled},
        {0, ConfigActivated, ConfigWaiting},       {0, ConfigWaiting, ConfigWaiting},
        {1, ConfigNotCompiled, ConfigNotCompiled}, {1, ConfigActivated, ConfigWaiting},
        {1, ConfigWaiting, ConfigWaiting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "link " << c.which << " from " << c.from);
        Make(true);
        Activated();
        ASSERT_NE(0u, config->ChangeGroup(c.which));
        // Both links got their groups from Activated, so each row starts with a live group
        // whatever state is written over it. The link not under test stays Activated to show that
        // the drop leaves it alone.
        config->SetStates(c.which == 0 ? c.from : ConfigActivated, c.which == 1 ? c.from : ConfigActivated);
        config->SetChoice(1);
        Side& side = c.which == 0 ? *a : *b;
        size_t groups = side.engine.GroupCount();
        config->LinkDropped(side.link.get());
        EXPECT_EQ(c.to, config->LinkState(c.which));
        EXPECT_EQ(ConfigActivated, config->LinkState(1 - c.which));
        EXPECT_EQ(0u, config->ChangeGroup(c.which));
        EXPECT_NE(0u, config->ChangeGroup(1 - c.which));
        EXPECT_EQ(groups - 1, side.engine.GroupCount()) << "destroyed in the engine";
        EXPECT_EQ(0, config->ActiveLinkChoice());
        // The configuration holds pointers to both sides' links, so it goes first.
        config.reset();
        a.reset();
        b.reset();
    }

    // None, or a link of neither side, changes nothing, not even the status.
    Make(true);
    Activated();
    config->MakeCurrent();
    config->SetChoice(2);
    SetStatus(6, "untouched", 3, 5, 0);
    Side foreign("loc3");
    for (DpuLink* link : {static_cast<DpuLink*>(nullptr), foreign.link.get()}) {
        config->LinkDropped(link);
        EXPECT_EQ(ConfigActivated, config->LinkState(0));
        EXPECT_EQ(ConfigActivated, config->LinkState(1));
        EXPECT_NE(0u, config->ChangeGroup(0));
        EXPECT_NE(0u, config->ChangeGroup(1));
        EXPECT_EQ(2, config->ActiveLinkChoice());
        EXPECT_EQ("untouched", bar.GetField(6).text.str());
    }
    config.reset();
}

TEST_F(States, WithoutAChoiceTheActiveLinkIsTheFirstReadyOne)
{
    enum { A, B, None };
    // Compiled and Activated count as ready, Waiting and NotCompiled do not. Without a choice the
    // first ready link is active, so NotCompiled/Activated gives B; with neither ready it is A. A
    // choice wins even over readiness: choice 2 with Activated/Waiting gives B, not ready, and
    // leaves A as the ready other link.
    const struct { bool twoLinks; int choice, stateA, stateB, active; bool ready; int other; bool otherReady; } cases[] = {
        {true, 0, ConfigNotCompiled, ConfigActivated, B, true, A, false},
        {true, 0, ConfigCompiled, ConfigActivated, A, true, B, true},
        {true, 0, ConfigWaiting, ConfigWaiting, A, false, B, false},
        {true, 0, ConfigNotCompiled, ConfigNotCompiled, A, false, B, false},
        {true, 2, ConfigActivated, ConfigWaiting, B, false, A, true},
        {true, 1, ConfigNotCompiled, ConfigActivated, A, false, B, true},
        {false, 0, ConfigActivated, ConfigNotCompiled, A, true, None, false},
        {false, 0, ConfigNotCompiled, ConfigNotCompiled, A, false, None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twoLinks << " choice " << c.choice << " " << c.stateA << "/" << c.stateB);
        Make(c.twoLinks);
        config->SetStates(c.stateA, c.stateB);
        config->SetChoice(c.choice);
        DpuLink* want[] = {a->link.get(), b ? b->link.get() : nullptr, nullptr};
        DpuLink* link = nullptr;
        unsigned long group = 1;
        int state = -1;
        EXPECT_EQ(c.ready, config->GetActiveLink(link, group, state));
        EXPECT_EQ(want[c.active], link);
        EXPECT_EQ(c.active == A ? c.stateA : c.stateB, state);
        EXPECT_EQ(c.ready, config->IsActiveLinkReady(link));
        EXPECT_EQ(c.otherReady, config->GetOtherLink(link, group, state));
        EXPECT_EQ(want[c.other], link);
        EXPECT_EQ(c.otherReady, config->IsOtherLinkReady(link));
        config.reset();
        a.reset();
        b.reset();
    }
}

TEST_F(States, ActivationWaitsForTheEngineAndDeactivationForgetsIt)
{
    Make(true);
    a->engine.RunConfiguration("C:\\views\\other.qvw");
    config->MakeCurrent();
    config->Activate();
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
    EXPECT_EQ(ConfigWaiting, config->LinkState(1));
    // Activated holds for the whole configuration from the request on, even while both links wait
    // and no group exists.
    EXPECT_TRUE(config->IsActivated());
    EXPECT_FALSE(config->HasChangeGroup());
    EXPECT_EQ("loc1(Waiting) loc2(Waiting)", bar.GetField(6).text.str());
    EXPECT_EQ("", bar.GetField(1).text.str());

    // The name part of the engine's file, case ignored.
    b->engine.RunConfiguration("D:\\elsewhere\\PLAN.QVW");
    config->Poll();
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
    EXPECT_EQ(ConfigActivated, config->LinkState(1));
    EXPECT_NE(0u, config->ChangeGroup(1));
    // The active link is listed first. No choice is set here, so B moved ahead of A on becoming
    // ready.
    EXPECT_EQ("loc2(Activated) loc1(Waiting)", bar.GetField(6).text.str());

    // A group that cannot be made puts the link back to waiting.
    a->engine.RunConfiguration(Name);
    // Only the next poll fails; the one after it succeeds with nothing else changed, so a waiting
    // link is tried again on a later poll.
    a->engine.Fail(130, 1);
    config->Poll();
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
    config->Poll();
    EXPECT_EQ(ConfigActivated, config->LinkState(0));

    config->Deactivate();
    EXPECT_EQ(ConfigNotCompiled, config->LinkState(0));
    EXPECT_EQ(ConfigNotCompiled, config->LinkState(1));
    EXPECT_FALSE(config->IsActivated());
    EXPECT_FALSE(config->HasChangeGroup());
    // Asked of the engines, to show the groups were destroyed there and not just forgotten.
    EXPECT_EQ(0u, a->engine.GroupCount());
    EXPECT_EQ(0u, b->engine.GroupCount());
}

TEST_F(States, TheResetEmptiesThePendingListsAndKeepsTheHardwareFailure)
{
    Make(false);
    Activated(false);
    config->WatchId(0x4012A305);
    config->WatchId(0x4013A305);
    // Unwatching an id before its add was sent leaves one add and one removal pending, so both
    // lists have something to lose in the reset.
    config->UnwatchId(0x4013A305);
    ASSERT_EQ(1u, config->PendingAdds());
    ASSERT_EQ(1u, config->PendingRemoves());
    config->SetHardwareFlag(true);
    config->ResetEngineState();
    EXPECT_EQ(0u, config->PendingAdds());
    EXPECT_EQ(0u, config->PendingRemoves());
    EXPECT_EQ(1u, config->WatchedCount());
    EXPECT_FALSE(config->HasChangeGroup());
    EXPECT_EQ(0u, a->engine.GroupCount());
    EXPECT_TRUE(config->HasHardwareFailure()) << "only the compile clears it";
}

TEST_F(States, TheHardwareCheckSkipsWhatItNeedNotAsk)
{
    // The check asks only with link A present, no compile running, the flag clear and link A
    // compiled. Each row breaks one of these and keeps the rest.
    const struct { const char* name; bool compiling, noLinkA, flagSet; int stateA; } cases[] = {
        {"compiling", true, false, false, ConfigCompiled},
        {"no link A", false, true, false, ConfigCompiled},
        {"flag already set", false, false, true, ConfigCompiled},
        {"activated", false, false, false, ConfigActivated},
        {"waiting", false, false, false, ConfigWaiting},
        {"not compiled", false, false, false, ConfigNotCompiled},
    };
    // No presses listed: a dialog that did show would be counted and cancelled, and the test would
    // not hang.
    Driven driver({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true);
        uint32_t on = 1;
        // The failure is on in link A's engine, so silence comes from the skipped question and not
        // from a healthy answer.
        a->engine.devctl(DpuTestDevice, DpuTestHardware, 4, &on, 0, nullptr, nullptr);
        if (c.noLinkA) config->UseLinks(nullptr, b->link.get());
        config->SetCompiling(c.compiling);
        config->SetHardwareFlag(c.flagSet);
        config->SetStates(c.stateA, ConfigNotCompiled);
        unsigned asked = a->engine.Calls("info_getStatus") + b->engine.Calls("info_getStatus");
        config->CheckHardwareFailure();
        EXPECT_EQ(asked, a->engine.Calls("info_getStatus") + b->engine.Calls("info_getStatus"));
        EXPECT_EQ(0, DialogDriver::shown);
        EXPECT_EQ(c.flagSet, config->HasHardwareFailure());
        config.reset();
        a.reset();
        b.reset();
    }
}

TEST_F(States, AHardwareFailureOfACompiledConfigurationIsReportedOnce)
{
    Make(false);
    config->SetStates(ConfigCompiled, ConfigNotCompiled);
    config->Poll();
    EXPECT_FALSE(config->HasHardwareFailure());
    uint32_t on = 1;
    a->engine.devctl(DpuTestDevice, DpuTestHardware, 4, &on, 0, nullptr, nullptr);
    {
        // Help first: the dialog stays until Cancel.
        Driven driver({HardwareFailHelp, HardwareFailCancel});
        // The poll clock reaching the configuration again meanwhile does nothing.
        std::string during, after;
        DialogDriver::whileShown = [&] {
            during = a->engine.CallCounts();
            config->Poll();
            after = a->engine.CallCounts();
        };
        config->Poll();
        // Two empty strings would be equal too, so this shows the callback really ran.
        EXPECT_FALSE(during.empty());
        EXPECT_EQ(during, after);
        EXPECT_EQ(1, DialogDriver::shown);
        EXPECT_EQ(FailureText, DialogDriver::text);
        EXPECT_EQ(2u, DialogDriver::step);
    }
    EXPECT_TRUE(config->HasHardwareFailure());
    EXPECT_EQ(0, config->compiles);
    {
        Driven driver({HardwareFailRecompile});
        unsigned asked = a->engine.Calls("info_getStatus");
        config->Poll();
        EXPECT_EQ(0, DialogDriver::shown) << "once per failure";
        EXPECT_EQ(asked, a->engine.Calls("info_getStatus"));
        // A new failure after the flag is cleared: Recompile compiles again.
        config->SetHardwareFlag(false);
        config->Poll();
        EXPECT_EQ(1, DialogDriver::shown);
    }
    EXPECT_EQ(1, config->compiles);

    HardwareFailDialog direct(nullptr, "x");
    Driven driver({HardwareFailRecompile});
    EXPECT_EQ(HardwareFailRecompile, direct.Execute());
}

TEST_F(States, BreakingTheLockAsksForEachLockedEngine)
{
    Make(true);
    // Link B's engine locked by another client.
    int st = 0;
    // Calls made as caller 7 come from another client; the info_get leaves the engine locked, and
    // going back to caller 0 makes the test the one shut out.
    b->engine.SetCaller(7);
    b->engine.info_get(256, nullptr, &st);
    b->engine.SetCaller(0);
    ASSERT_TRUE(DpuIsEngineLocked(b->link.get()));
    ASSERT_FALSE(DpuIsEngineLocked(a->link.get()));

    testenv::QueueMessageBoxAnswer(IDNO);
    config->BreakLock();
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    const testenv::MessageBoxCall& asked = testenv::MessageBoxes()[0];
    EXPECT_EQ("Break Sound Engine Lock - loc2 ?", asked.caption);
    // MB_YESNO 0x4, MB_ICONQUESTION 0x20 and MB_DEFBUTTON2 0x100, so Enter alone answers No.
    EXPECT_EQ(0x124u, asked.flags);
    EXPECT_EQ(0u, asked.text.find("The sound engine is currently locked. This normally means"));
    EXPECT_TRUE(DpuIsEngineLocked(b->link.get())) << "No leaves it locked";

    // The reference asked points into the list emptied here and must not be used after this.
    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDYES);
    config->BreakLock();
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_FALSE(DpuIsEngineLocked(b->link.get()));

    testenv::ClearMessageBoxes();
    config->BreakLock();
    // With no engine locked there is one notice for the whole configuration and no question.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Sound Engine Not Locked", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ("The sound engine is not currently locked.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ(0x30u, testenv::MessageBoxes()[0].flags);
}

// ---------------------------------------------------------------- the server process

namespace {

// Both the poll period written to the settings and the step of the fake clock, so one step is one
// period.
const DWORD LinkPoll = 700;

class Served : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("C");
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&NoBeep);
        WriteSettingInt("LinkPollTime", static_cast<int>(LinkPoll));
        IniWriteString("QVDPU", "TestControl", "True");
        testenv::UseFakeTicks(true);
        testenv::SetTicks(50000);
        DpuStubInit();
        ResetConfigRunSettings();
    }
    void TearDown() override
    {
        // The links must outlive the configuration that holds them.
        config.reset();
        DeleteDpuLinks();
        serverproc::StopServer(0);
        testenv::UseFakeTicks(false);
        for (const char* key : {"TestControl", "TestRunning"}) IniWriteString("QVDPU", key, nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        WriteSettingString("LinkPollTime", nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // Moves the clock by just one period before the tick; as the ticks are fake, nothing falls due
    // between two calls.
    void PeriodPasses()
    {
        testenv::AdvanceTicks(LinkPoll);
        PollTimerTick();
    }
    DpuLink* A() { DpuLink *a, *b; GetDpuLinks(a, b); return a; }
    DpuLink* B() { DpuLink *a, *b; GetDpuLinks(a, b); return b; }
    // Empty when the call fails, so a search for an expected line then fails too. The text is cut
    // by the returned byte count n and is not taken to end in a null.
    std::string Report()
    {
        char out[4096];
        uint32_t n = 0;
        if (DpuDevCtl(B(), DpuTestDevice, DpuTestReport, 0, nullptr, sizeof out, out, &n) != 0) return "";
        return std::string(out, n);
    }

    QVStatusBar bar{nullptr};
    std::unique_ptr<QVConfig> config;
};

const char PlanName[] = "C:\\views\\plan.qvw";
const unsigned long Fader = 0x4012A305;

} // namespace

TEST_F(Served, AnActivatedConfigurationFollowsTheServerAwayAndBack)
{
    CreateDpuLinks("/loc1 /loc2");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    PeriodPasses();
    ASSERT_FALSE(A()->IsDead());
    ASSERT_FALSE(B()->IsDead());
    ASSERT_EQ(0, DpuCreateAlgorithm(A(), 0, 0x4012A300, "GAIN 1", nullptr, 0));
    const char other[] = "C:\\views\\other.qvw";
    ASSERT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestRunning, sizeof other, other, 0, nullptr, nullptr));

    // The configuration takes the program's links when it is made.
    config.reset(new QVConfig(PlanName));
    EXPECT_EQ(A(), config->LinkOf(0));
    EXPECT_EQ(B(), config->LinkOf(1));
    Referrer fader;
    config->AddReferrer(RegKindControl, static_cast<long>(Fader), &fader);
    config->WatchId(Fader);

    config->Activate();
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
    EXPECT_EQ(ConfigWaiting, config->LinkState(1));
    EXPECT_TRUE(config->IsActivated());
    PeriodPasses();
    EXPECT_EQ(ConfigWaiting, config->LinkState(0)) << "another configuration runs";

    ASSERT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestRunning, sizeof PlanName, PlanName, 0, nullptr, nullptr));
    PeriodPasses();
    EXPECT_EQ(ConfigActivated, config->LinkState(0));
    // Only link A was used to name the running file, yet B attaches as well: both links lead to
    // the same server, whose report counts two groups.
    EXPECT_EQ(ConfigActivated, config->LinkState(1));
    EXPECT_NE(0u, config->ChangeGroup(0));
    EXPECT_NE(0u, config->ChangeGroup(1));
    EXPECT_NE(std::string::npos, Report().find("groups=2\n"));
    // The group holds the watched id: a value set elsewhere arrives.
    fader.got.clear();
    ASSERT_EQ(0, DpuSetValue(B(), Fader, 55, nullptr, nullptr));
    PeriodPasses();
    ASSERT_FALSE(fader.got.empty());
    EXPECT_EQ(55, fader.got.back().value);

    serverproc::KillServer(0);
    PeriodPasses();
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
    EXPECT_EQ(ConfigWaiting, config->LinkState(1));
    EXPECT_FALSE(config->HasChangeGroup());
    EXPECT_TRUE(A()->IsDead());

    // Back, running this configuration: the links come back and it reattaches.
    IniWriteString("QVDPU", "TestRunning", PlanName);
    StartDpuServer("loc1");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    PeriodPasses();
    ASSERT_FALSE(A()->IsDead());
    EXPECT_EQ(ConfigActivated, config->LinkState(0));
    EXPECT_EQ(ConfigActivated, config->LinkState(1));
    EXPECT_NE(0u, config->ChangeGroup(0));

    config->Deactivate();
    EXPECT_EQ(ConfigNotCompiled, config->LinkState(0));
    EXPECT_EQ(ConfigNotCompiled, config->LinkState(1));
    EXPECT_FALSE(config->IsActivated());
    EXPECT_NE(std::string::npos, Report().find("groups=0\n"));
    // The local fader ends with this body while config lives until TearDown, so the registration
    // must not stay behind.
    config->RemoveReferrer(RegKindControl, static_cast<long>(Fader), &fader);
}
