// Hardware diagnostics against the stand-in server as a process, its dialog
// worked by a script of steps that a timer takes while the command runs; and
// against an in-process engine whose client fails where a test says.
#include "config/diagdlg.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "shell/frame.h"
#include "support/mainframe.h"
#include "support/serverproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Tick finds the dialog by this caption, AfterCommand uses it to see that the dialog has gone, and
// RefusedWindow takes it to name the window to refuse. It must stay equal to the caption the
// dialog shows.
const char Title[] = "Hardware Diagnostics";

// Each step waits for its moment (true once it has acted).
typedef std::function<bool(HWND)> Step;

// The test body is stuck inside the command while the dialog is open, so a timer callback works
// the dialog from the message loop. A Win32 timer callback is handed no object, hence the static
// members; Open resets them for each test.
struct Script {
    static std::deque<Step> steps;
    // Tick count of the last progress: set by Open, again by Run just before the command, and
    // whenever a step has acted.
    static DWORD since;
    static int failures;
    // Takes at most one step per tick and leaves a step that returns false at the front, to be
    // asked again on the next tick. The dialog must exist and be visible before a step is tried.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // With the queue empty the time limit below is no longer watched. The last step of a
        // script, or the answer to the box it brings up, must therefore lead to the end of the
        // command, or the test hangs.
        if (steps.empty()) return;
        HWND d = testenv::FindOwnWindow(Title);
        if (d && ::IsWindowVisible(d)) {
            // Take the step out first: what it does may pump and tick again.
            Step step = steps.front();
            if (step(d)) {
                // The step may have pumped messages, and a tick taken meanwhile may have emptied
                // the queue through Abandon. Popping an empty deque is undefined, so look again.
                if (!steps.empty()) steps.pop_front();
                since = ::GetTickCount();
                return;
            }
        }
        // The limit also runs while the dialog is missing or hidden. The unsigned difference stays
        // right when the tick count wraps: from 0xFFFFF000 to 0x00000800 it gives 0x1800, which is
        // 6144 ms.
        if (::GetTickCount() - since > 20000) Abandon(d);
    }
    // A moment that never comes: end the command rather than hang.
    static void Abandon(HWND d)
    {
        // Counted so that Close fails the test: with the queue cleared, its check for steps left
        // would see nothing wrong. Stop is posted before Done because Done is disabled while a
        // test runs.
        ++failures;
        steps.clear();
        if (d) {
            ::PostMessageA(d, WM_COMMAND, DiagStop, 0);
            ::PostMessageA(d, WM_COMMAND, DiagDone, 0);
        }
    }
};
std::deque<Step> Script::steps;
DWORD Script::since = 0;
int Script::failures = 0;

// Posts the click instead of sending it, so the step returns and leaves the queue before the
// dialog acts. A step that follows may therefore see the state from before the click and has to
// wait for something the click changes.
void Click(HWND d, int id)
{
    ::PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
}
// A control that does not exist counts as disabled, since GetDlgItem then gives null and
// IsWindowEnabled gives FALSE for it.
bool Enabled(HWND d, int id) { return ::IsWindowEnabled(::GetDlgItem(d, id)) != FALSE; }
bool Checked(HWND d, int id) { return ::IsDlgButtonChecked(d, id) == BST_CHECKED; }
std::string Text(HWND d, int id)
{
    // Starts out empty, so a missing control reads as an empty string. Texts over 255 characters
    // come back cut.
    char t[256] = "";
    ::GetDlgItemTextA(d, id, t, sizeof t);
    return t;
}
// The control id is the base id plus the test number, counted from 1 to 8, and the same goes for
// the two counts below.
std::string Result(HWND d, int i) { return Text(d, DiagResult + i); }
std::string Passes(HWND d, int i) { return Text(d, DiagPassCount + i); }
std::string Fails(HWND d, int i) { return Text(d, DiagFailCount + i); }
// No run is going on. All three buttons are compared, so a dialog caught halfway through switching
// them does not pass for idle.
bool Idle(HWND d) { return Enabled(d, DiagStart) && Enabled(d, DiagDone) && !Enabled(d, DiagStop); }

// A step that needs no moment of its own: it acts on the first tick that finds the dialog visible.
Step Do(std::function<void(HWND)> f)
{
    return [f](HWND d) {
        f(d);
        return true;
    };
}
// A step that is polled: until ready holds it returns false and stays at the front of the queue.
// Ready may be called many times and should only look; f runs once ready has held.
Step When(std::function<bool(HWND)> ready, std::function<void(HWND)> f)
{
    return [ready, f](HWND d) {
        if (!ready(d)) return false;
        f(d);
        return true;
    };
}

// Captions of the boxes shown, in order. Comparing the whole list also catches a box too many or
// one out of turn.
std::vector<std::string> Captions()
{
    std::vector<std::string> c;
    for (const auto& b : testenv::MessageBoxes()) c.push_back(b.caption);
    return c;
}

// What every fixture does around a command.
class DiagBase : public ::testing::Test {
protected:
    void Open(const char* program = "C:\\Tolmir\\tolmir.exe")
    {
        frame = testenv::OpenTestFrame(program);
        DpuStubInit();
        testenv::ClearMessageBoxes();
        seam::SetMessageBeep([](UINT) { return TRUE; });
        WriteSettingString("DiagnosticSettings", nullptr);
        Script::steps.clear();
        Script::failures = 0;
        Script::since = ::GetTickCount();
        // Without a window the id passed in is ignored and a new one is returned, which Close
        // needs to kill the timer. Ticks are delivered by whichever message loop is running, the
        // dialog's included.
        timer = ::SetTimer(nullptr, 0, 30, &Script::Tick);
    }
    void Close()
    {
        ::KillTimer(nullptr, timer);
        // Steps left over mean that the command ended before the script was through; failures mean
        // that a step waited past the limit.
        EXPECT_TRUE(Script::steps.empty()) << Script::steps.size() << " steps left";
        EXPECT_EQ(0, Script::failures);
        DeleteDpuLinks();
        WriteSettingString("DiagnosticSettings", nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::CloseTestFrame(frame);
    }
    // The command as the frame runs it; afterwards everything is given back.
    void Run()
    {
        // The time spent in setting up does not count against the first step.
        Script::since = ::GetTickCount();
        // The program counts as active from here on, as it is once the
        // dialog opens, so the inactive hold is not part of the comparison.
        ::SendMessage(GetMainWindowHandle(), WM_ACTIVATEAPP, TRUE, 0);
        DWORD period = PollTimerPeriod();
        RunHardwareDiagnostics(frame);
        AfterCommand();
        EXPECT_EQ(period, PollTimerPeriod()) << "the poll clock is given back";
    }
    // Kept apart from Run so that tests which expect an exception, and so call the command
    // themselves, can make the same checks. The main window has to be enabled again after the
    // modal dialog.
    void AfterCommand()
    {
        EXPECT_EQ(nullptr, testenv::FindOwnWindow(Title));
        EXPECT_TRUE(::IsWindowEnabled(GetMainWindowHandle()));
    }

    QVFrameWindow* frame = nullptr;
    UINT_PTR timer = 0;
};

// ---------------------------------------------------------------------------
// The stand-in server.

class DiagServed : public DiagBase {
protected:
    // The order matters: the server must be up before the links are made, and both links must be
    // alive before the body runs. If an assertion fails here, gtest skips the body but still calls
    // TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("D");
        IniWriteString("QVDPU", "TestControl", "True");
        Open();
        IniWriteString("tolmir", "qvdpu_open", "False");
        StartDpuServer("loc1");
        ASSERT_TRUE(serverproc::WaitForServer(0));
        // Link B is another client of the same engine.
        CreateDpuLinks("/loc1 /loc2");
        DpuLink* b;
        GetDpuLinks(a, b);
        other = b;
        ASSERT_TRUE(a && !a->IsDead());
        ASSERT_TRUE(other && !other->IsDead());
        // Started so that Run has a running poll clock whose period it can compare before and
        // after the command.
        StartPollTimer();
    }
    void TearDown() override
    {
        StopPollTimer();
        Close();
        serverproc::StopServer(0);
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("tolmir", "qvdpu_open", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
    }
    // Sends setting lines of the form name=value to the server over link B. The size counts the
    // closing null: "DiagTest4Millis=60000" has 21 characters and goes out as 22 bytes.
    void Diag(const std::string& lines)
    {
        ASSERT_EQ(0, DpuDevCtl(other, DpuTestDevice, DpuTestDiag, static_cast<uint32_t>(lines.size() + 1),
                               lines.c_str(), 0, nullptr, nullptr))
            << lines;
    }
    // Makes the engine report a running configuration, which is what brings up the question before
    // a run and the recompile warning after it.
    void RunConfiguration()
    {
        const char name[] = "C:\\views\\plan.qvw";
        ASSERT_EQ(0, DpuDevCtl(other, DpuTestDevice, DpuTestRunning, sizeof name, name, 0, nullptr, nullptr));
    }
    // Takes exactly the n bytes returned and does not rely on a closing null. A failed request
    // gives an empty string, which HandedBack reports as a failure because it wants its lines
    // present.
    std::string Report()
    {
        char out[8192];
        uint32_t n = 0;
        if (DpuDevCtl(other, DpuTestDevice, DpuTestReport, 0, nullptr, sizeof out, out, &n) != 0) return "";
        return std::string(out, n);
    }
    // A plain substring search. Callers include the newline so that a count of 1 does not also
    // match 10 or 12.
    bool Reports(const char* line) { return Report().find(line) != std::string::npos; }
    // The engine handed back: out of test mode and unlocked.
    void HandedBack()
    {
        std::string r = Report();
        EXPECT_NE(std::string::npos, r.find("testmode=0\n")) << r;
        EXPECT_NE(std::string::npos, r.find("locked=0\n")) << r;
    }

    DpuLink* a = nullptr;
    DpuLink* other = nullptr;
};

} // namespace

TEST_F(DiagServed, TheDialogOpensAsTheSettingsSayAndNothingSelectedRunsNothing)
{
    // The low bits are the tests, bit 0 for test 1 with box 100. 0x100 is All tests, 0x200
    // Selected tests, 0x400 Repeat and 0x800 Stop on failure. So 0x605 is 0x200 + 0x400 + 4 + 1:
    // selected, repeating, tests 3 and 1.
    WriteSettingInt("DiagnosticSettings", 0x605);
    Script::steps = {
        Do([](HWND d) {
            EXPECT_TRUE(Checked(d, 100));
            EXPECT_FALSE(Checked(d, 101));
            EXPECT_TRUE(Checked(d, 102));
            EXPECT_TRUE(Checked(d, DiagSelectedTests));
            EXPECT_FALSE(Checked(d, DiagAllTests));
            EXPECT_TRUE(Checked(d, DiagRepeat));
            EXPECT_FALSE(Checked(d, DiagStopOnFailure));
            EXPECT_TRUE(Idle(d));
            // The low word of the answer is the id of the default button, the one Enter presses:
            // Start while idle, Stop during a run.
            EXPECT_EQ(DiagStart, LOWORD(::SendMessageA(d, DM_GETDEFID, 0, 0)));
            // Tests 5, 7 and 8 have no name: no label, no result, never enabled.
            const char* names[] = {"Memory", "DSP Processors", "Audio Inputs", "Audio Outputs", "", "Sample Clock", "", ""};
            for (int i = 1; i <= 8; ++i) {
                EXPECT_EQ(names[i - 1], Text(d, DiagTestBox + i)) << i;
                EXPECT_EQ(*names[i - 1] ? "Untested" : "", Result(d, i)) << i;
                EXPECT_EQ(*names[i - 1] != 0, Enabled(d, DiagTestBox + i)) << i;
            }
            EXPECT_EQ("1 DSP board found", Text(d, 98));
            EXPECT_EQ("Board firmware 2.5", Text(d, 99));
            // All tests: the boxes go off; nothing ticked and selected: Start does nothing.
            ::SendMessageA(::GetDlgItem(d, DiagAllTests), BM_CLICK, 0, 0);
            for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Enabled(d, DiagTestBox + i)) << i;
            ::SendMessageA(::GetDlgItem(d, DiagSelectedTests), BM_CLICK, 0, 0);
            EXPECT_TRUE(Enabled(d, 100));
            EXPECT_FALSE(Enabled(d, 104));
            ::CheckDlgButton(d, 100, BST_UNCHECKED);
            ::CheckDlgButton(d, 102, BST_UNCHECKED);
            Click(d, DiagStart);
        }),
        Do([](HWND d) { Click(d, DiagDone); }),
    };
    Run();
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    std::string r = Report();
    // Searched for without a count, since the report must have no line at all for these calls.
    EXPECT_EQ(std::string::npos, r.find("calls.dgs_runTest")) << r;
    EXPECT_EQ(std::string::npos, r.find("calls.cc_decompile")) << r;
    // The two boxes were unticked, so bits 0 and 2 are gone from 0x605, while Selected tests and
    // Repeat remain.
    EXPECT_EQ(0x600, ReadSettingInt("DiagnosticSettings", 0)) << "saved as the dialog closed";
}

TEST_F(DiagServed, RunsCountOverTheCommandAndStopCancelsTheRunningTest)
{
    RunConfiguration();
    // Result 561 is shown as Failed and 562 as Not applicable; tests without a result line pass.
    Diag("DiagTest1Millis=40\nDiagTest2Millis=40\nDiagTest2Result=561\nDiagTest3Millis=40\nDiagTest3Result=562\n"
         "DiagTest4Millis=40\nDiagTest6Millis=40");
    WriteSettingInt("DiagnosticSettings", 0x100);
    testenv::QueueMessageBoxAnswer(IDYES);
    // Idle alone would already hold right after the click on Start, before the run begins. The
    // pass count of test 1 tells the runs apart, and test 6 is the last test with a name.
    auto afterRun = [](const char* passes) {
        return [=](HWND d) { return Idle(d) && Passes(d, 1) == passes && Result(d, 6) == "Passed"; };
    };
    Script::steps = {
        Do([](HWND d) { Click(d, DiagStart); }),
        When(afterRun("1"), [](HWND d) {
            const char* results[] = {"Passed", "Failed", "Not applicable", "Passed", "", "Passed", "", ""};
            for (int i = 1; i <= 8; ++i) EXPECT_EQ(results[i - 1], Result(d, i)) << i;
            EXPECT_EQ("1", Fails(d, 2));
            EXPECT_EQ("", Passes(d, 3));
            EXPECT_EQ("", Fails(d, 3)) << "not applicable counts nothing";
            EXPECT_EQ("", Fails(d, 1));
            Click(d, DiagStart);
        }),
        When(afterRun("2"), [this](HWND d) {
            EXPECT_EQ("2", Fails(d, 2));
            EXPECT_EQ("2", Passes(d, 4));
            // Sixty seconds outlasts the script's limit of twenty, so the test is still running
            // when Stop is clicked, and a Stop that merely waited for it to finish would be
            // caught.
            Diag("DiagTest4Millis=60000");
            ::SendMessageA(::GetDlgItem(d, DiagSelectedTests), BM_CLICK, 0, 0);
            ::CheckDlgButton(d, 103, BST_CHECKED);
            Click(d, DiagStart);
        }),
        When([](HWND d) { return Result(d, 4) == "Testing"; }, [](HWND d) {
            EXPECT_FALSE(Enabled(d, DiagStart));
            EXPECT_FALSE(Enabled(d, DiagDone));
            EXPECT_TRUE(Enabled(d, DiagStop));
            EXPECT_EQ(DiagStop, LOWORD(::SendMessageA(d, DM_GETDEFID, 0, 0)));
            for (int id = DiagAllTests; id <= DiagStopOnFailure; ++id) EXPECT_FALSE(Enabled(d, id)) << id;
            for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Enabled(d, DiagTestBox + i)) << i;
            Click(d, DiagStop);
        }),
        When([](HWND d) { return Idle(d) && Result(d, 4) == "Canceled"; }, [](HWND d) {
            // A canceled test counts neither way: two passes from the two full runs, and no
            // failure.
            EXPECT_EQ("2", Passes(d, 4));
            EXPECT_EQ("", Fails(d, 4));
            EXPECT_EQ("Passed", Result(d, 1)) << "the run held test 4 alone";
            EXPECT_TRUE(Enabled(d, 103));
            EXPECT_FALSE(Enabled(d, 104));
            Click(d, DiagDone);
        }),
    };
    Run();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?", "You Must Recompile"}), Captions());
    ASSERT_EQ(2u, testenv::MessageBoxes().size());
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), testenv::MessageBoxes()[0].flags & (MB_TYPEMASK | MB_ICONMASK));
    EXPECT_EQ("Hardware diagnostics must mute the audio and decompile your current sound engine configuration.  "
              "Are you sure you want to perform diagnostics now?",
              testenv::MessageBoxes()[0].text);
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), testenv::MessageBoxes()[1].flags & (MB_TYPEMASK | MB_ICONMASK));
    EXPECT_EQ("Hardware diagnostics decompiled your sound engine configuration. You must recompile in order to "
              "pass audio.",
              testenv::MessageBoxes()[1].text);
    EXPECT_TRUE(Reports("calls.cc_decompile=1\n")) << "decompiled once over three runs";
    HandedBack();
    // Selected tests, 0x200, plus bit 3 for test 4, 0x008. The choice made in the dialog has
    // replaced All tests.
    EXPECT_EQ(0x208, ReadSettingInt("DiagnosticSettings", 0));
}

TEST_F(DiagServed, NoToTheQuestionLeavesTheEngineAloneAndWarnsOfNothing)
{
    RunConfiguration();
    WriteSettingInt("DiagnosticSettings", 0x100);
    testenv::QueueMessageBoxAnswer(IDNO);
    // No click on Done follows, because the answer No must end the command by itself.
    Script::steps = {Do([](HWND d) { Click(d, DiagStart); })};
    Run();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?"}), Captions());
    std::string r = Report();
    EXPECT_NE(std::string::npos, r.find("state=running\n")) << r;
    EXPECT_EQ(std::string::npos, r.find("calls.dgs_runTest")) << r;
    EXPECT_EQ(std::string::npos, r.find("calls.cc_decompile")) << r;
    HandedBack();
}

TEST_F(DiagServed, ALockHeldElsewhereIsAProblemAndRetryRunsOnceItIsReleased)
{
    // Link B takes the lock, so the run, which works over the other link, cannot get it.
    int granted = 0;
    ASSERT_EQ(0, DpuLockEngine(other, granted));
    ASSERT_EQ(1, granted);
    WriteSettingInt("DiagnosticSettings", 0x201);
    Diag("DiagTest1Millis=20");
    testenv::QueueMessageBoxAnswer(IDRETRY);
    Script::steps = {
        Do([](HWND d) { Click(d, DiagStart); }),
        When([](HWND d) { return testenv::MessageBoxes().size() == 1 && Idle(d); }, [this](HWND d) {
            const auto& box = testenv::MessageBoxes()[0];
            EXPECT_EQ("Diagnostics Problem", box.caption);
            EXPECT_EQ("The following error was reported while attempting to perform hardware diagnostics: attempt "
                      "to lock SoundEngine failed.",
                      box.text);
            EXPECT_EQ(UINT(MB_RETRYCANCEL | MB_ICONSTOP), box.flags & (MB_TYPEMASK | MB_ICONMASK));
            EXPECT_EQ("Untested", Result(d, 1));
            DpuUnlockEngineQuiet(other);
            Click(d, DiagStart);
        }),
        When([](HWND d) { return Idle(d) && Result(d, 1) == "Passed"; }, [](HWND d) {
            EXPECT_EQ("1", Passes(d, 1));
            Click(d, DiagDone);
        }),
    };
    Run();
    EXPECT_EQ((std::vector<std::string>{"Diagnostics Problem"}), Captions()) << "no configuration ran";
    EXPECT_TRUE(Reports("calls.cc_decompile=1\n"));
    HandedBack();
}

// ---------------------------------------------------------------------------
// An in-process engine whose client fails the test requests the test names.

namespace {

class FailingClient : public QVdpuRIFCM {
public:
    explicit FailingClient(RPClink* link) : QVdpuRIFCM(link) {}
    // Failures are made on the client's side, before the request is passed on, so the engine does
    // not count them among its calls. Bits 1 asks for test mode and bits 4 runs a test.
    int dgs_runTest(uint32_t bits, uint32_t argument, int* status) override
    {
        // Sets the status and returns the same code, so the caller sees the failure whichever of
        // the two it looks at. A failStart of 0 lets the request through.
        if (bits == 1 && failStart) return *status = failStart;
        if (bits == 4 && throwOnTest) throw std::runtime_error("out of memory");
        return QVdpuRIFCM::dgs_runTest(bits, argument, status);
    }
    int failStart = 0;
    bool throwOnTest = false;
};

class DiagInProcess : public DiagBase {
protected:
    void SetUp() override
    {
        Open();
        engine.EnableTestControl(true);
        // Requests go from the client through the message link straight to the server object and
        // the engine, all in this process. The test keeps the client pointer to switch its
        // failures on; it is good until the links are deleted.
        server.reset(new QVdpuRIFSM(&engine));
        client = new FailingClient(new RPClinkMsg(server.get()));
        SetDpuLinks(new DpuLink("loc1", client), nullptr);
        const char name[] = "C:\\views\\plan.qvw";
        engine.devctl(DpuTestDevice, DpuTestRunning, sizeof name, name, 0, nullptr, nullptr);
        WriteSettingInt("DiagnosticSettings", 0x100);
    }
    void TearDown() override { Close(); }
    void HandedBack()
    {
        std::string r = engine.Report();
        EXPECT_NE(std::string::npos, r.find("testmode=0\n")) << r;
        EXPECT_NE(std::string::npos, r.find("locked=0\n")) << r;
    }

    // Declared before the server, which holds a pointer to it, so that it is destroyed after the
    // server. The links are gone by then, since TearDown runs before the members are destroyed.
    DpuEngine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    FailingClient* client = nullptr;
};

} // namespace

TEST_F(DiagInProcess, ADecompileWhoseTestModeFailsStillAsksForARecompile)
{
    client->failStart = 36;
    testenv::QueueMessageBoxAnswer(IDYES);
    // Yes goes to the question and Cancel to the problem box; answers are used in the order they
    // are queued. Cancel ends the command, so the script needs no Done.
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    Script::steps = {Do([](HWND d) { Click(d, DiagStart); })};
    Run();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?", "Diagnostics Problem", "You Must Recompile"}),
              Captions());
    std::string r = engine.Report();
    EXPECT_NE(std::string::npos, r.find("calls.cc_decompile=1\n")) << r;
    EXPECT_EQ(std::string::npos, r.find("calls.dgs_runTest")) << "test mode was never entered, nor left: " << r;
    HandedBack();
}

TEST_F(DiagInProcess, AnyOtherExceptionHandsTheEngineBackAndGoesOn)
{
    client->throwOnTest = true;
    testenv::QueueMessageBoxAnswer(IDYES);
    Script::steps = {Do([](HWND d) { Click(d, DiagStart); })};
    StartPollTimer();
    DWORD fast = PollTimerPeriod();
    bool thrown = false;
    try {
        // Called directly, because the exception would leave Run before its checks. The poll clock
        // and AfterCommand are therefore checked by hand below.
        RunHardwareDiagnostics(frame);
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    AfterCommand();
    EXPECT_EQ(fast, PollTimerPeriod()) << "the poll clock restored";
    StopPollTimer();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?", "You Must Recompile"}), Captions());
    std::string r = engine.Report();
    // The two calls are the one that enters test mode and the one that leaves it. The test request
    // between them threw in the client and did not reach the engine.
    EXPECT_NE(std::string::npos, r.find("calls.dgs_runTest=2\n")) << "entered and left test mode: " << r;
    HandedBack();
}

TEST_F(DiagInProcess, StopOnFailureEndsTheRunAndRepeatRunsUntilStopped)
{
    ASSERT_EQ("", engine.Diag().ApplyLines("DiagTest1Millis=0\nDiagTest2Millis=0\nDiagTest2Result=561\n"
                                           "DiagTest3Millis=0\nDiagTest4Millis=0\nDiagTest6Millis=0"));
    WriteSettingInt("DiagnosticSettings", 0x100 | 0x800);
    testenv::QueueMessageBoxAnswer(IDYES);
    Script::steps = {
        Do([](HWND d) { Click(d, DiagStart); }),
        When([](HWND d) { return Idle(d) && Result(d, 2) == "Failed"; }, [](HWND d) {
            EXPECT_EQ("Passed", Result(d, 1));
            EXPECT_EQ("Untested", Result(d, 3)) << "the run stopped at the failure";
            // Repeat instead: the runs go on until Stop.
            ::CheckDlgButton(d, DiagStopOnFailure, BST_UNCHECKED);
            ::CheckDlgButton(d, DiagRepeat, BST_CHECKED);
            Click(d, DiagStart);
        }),
        When([](HWND d) { return !Passes(d, 6).empty() && std::stoi(Passes(d, 6)) >= 3; }, [](HWND d) {
            EXPECT_FALSE(Idle(d));
            // Esc while running is Stop.
            Click(d, IDCANCEL);
        }),
        When([](HWND d) { return Idle(d); }, [](HWND d) {
            EXPECT_LE(3, std::stoi(Passes(d, 1)));
            // One failure from the run that stopped at test 2, plus at least three from the
            // repeated runs, since test 6 comes after test 2 in each of them.
            EXPECT_LE(4, std::stoi(Fails(d, 2)));
            // Esc while idle is Done.
            Click(d, IDCANCEL);
        }),
    };
    Run();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?", "You Must Recompile"}), Captions());
    EXPECT_EQ(0x100 | 0x400, ReadSettingInt("DiagnosticSettings", 0));
    HandedBack();
}

TEST_F(DiagInProcess, NoLinkIsAProblemAndCancelEndsTheCommand)
{
    DeleteDpuLinks();
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    // The script is empty: the problem must come up without a click on Start, and the queued
    // Cancel must close the command.
    Run();
    ASSERT_EQ((std::vector<std::string>{"Diagnostics Problem"}), Captions());
    EXPECT_EQ("The following error was reported while attempting to perform hardware diagnostics: remote interface "
              "disabled.",
              testenv::MessageBoxes()[0].text);
}

TEST_F(DiagInProcess, APresetLoadThatFailedEarlierIsNoProblemOfTheRun)
{
    uint32_t missing[2] = {42, 1};
    // Asserted to fail, since without an earlier error in the engine the test would prove nothing.
    ASSERT_NE(0, engine.devctl(2, 2, sizeof missing, missing, 0, nullptr, nullptr));
    ASSERT_EQ("", engine.Diag().ApplyLines("DiagTest1Millis=0"));
    WriteSettingInt("DiagnosticSettings", 0x201);
    testenv::QueueMessageBoxAnswer(IDYES);
    Script::steps = {
        Do([](HWND d) { Click(d, DiagStart); }),
        When([](HWND d) { return Idle(d) && Result(d, 1) == "Passed"; }, [](HWND d) { Click(d, DiagDone); }),
    };
    Run();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?", "You Must Recompile"}), Captions());
    HandedBack();
}

TEST_F(DiagInProcess, AnErrorDuringTheDecompileWaitIsAProblemAndRetryDecompilesAgain)
{
    // The decompile ends with error 209.
    const char operation[] = "cc_decompile";
    // Eight bytes, the first 209 and the rest zero, then the operation's name with its closing
    // null: 8 + 13 = 21 bytes in all.
    uint8_t in[8 + sizeof operation] = {209};
    std::memcpy(in + 8, operation, sizeof operation);
    ASSERT_EQ(0, engine.devctl(DpuTestDevice, DpuTestEngineError, sizeof in, in, 0, nullptr, nullptr));
    ASSERT_EQ("", engine.Diag().ApplyLines("DiagTest1Millis=0"));
    WriteSettingInt("DiagnosticSettings", 0x201);
    testenv::QueueMessageBoxAnswer(IDYES);
    testenv::QueueMessageBoxAnswer(IDRETRY);
    Script::steps = {
        Do([](HWND d) { Click(d, DiagStart); }),
        When([](HWND d) { return testenv::MessageBoxes().size() == 2 && Idle(d); }, [](HWND d) {
            EXPECT_EQ("The following error was reported while attempting to perform hardware diagnostics: algorithm "
                      "failed to realize.",
                      testenv::MessageBoxes()[1].text);
            EXPECT_EQ("Untested", Result(d, 1));
            Click(d, DiagStart);
        }),
        When([](HWND d) { return Idle(d) && Result(d, 1) == "Passed"; }, [](HWND d) { Click(d, DiagDone); }),
    };
    Run();
    EXPECT_EQ((std::vector<std::string>{"Run Hardware Diagnostics?", "Diagnostics Problem", "You Must Recompile"}),
              Captions());
    std::string r = engine.Report();
    EXPECT_NE(std::string::npos, r.find("calls.cc_decompile=2\n")) << "decompiled again on Retry: " << r;
    HandedBack();
}

TEST_F(DiagInProcess, ADialogThatCannotBeCreatedFailsTheCommandAtOnce)
{
    // Refuses the window with this caption for as long as the object lives, so the command fails
    // before any step of a script could act.
    testenv::RefusedWindow refused(Title);
    try {
        RunHardwareDiagnostics(frame);
        ADD_FAILURE() << "no error";
    } catch (const QVerror& e) {
        EXPECT_EQ(4, e.code);
        EXPECT_EQ("internal error: the Hardware Diagnostics dialog could not be created", e.text.str());
    }
    // One refusal means one attempt: the command gives up with the exception instead of trying
    // again or showing a box.
    EXPECT_EQ(1, refused.Refusals());
    AfterCommand();
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(std::string::npos, engine.Report().find("calls.cc_decompile")) << "the engine untouched";
    HandedBack();
}
