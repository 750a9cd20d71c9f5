// The compile status box under the virtual display: collapsed and expanded,
// Cancel by privilege, the wait for OK, the box of a compile during start-up,
// the results shown again and the hardware-failure dialog's recompile.
#include "config/compobjs.h"
#include "config/statbox.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "support/mainframe.h"
#include "support/users.h"
#include <algorithm>

using namespace cfgengine;
using namespace compobjs;

namespace {

// Switches the logged-on level for one scope. The member initialiser reads the current level
// before the body changes it, so nested scopes unwind in order: a level 1 inside the fixture's
// level 4 goes back to 4.
struct UserLevel {
    explicit UserLevel(int level) : saved(CurrentUserLevel()) { testenv::LogOnLevel(level); }
    ~UserLevel() { testenv::LogOnLevel(saved); }
    int saved;
};

bool Visible(HWND box, int id) { return ::IsWindowVisible(::GetDlgItem(box, id)) != 0; }

int Height(HWND h)
{
    RECT r;
    ::GetWindowRect(h, &r);
    return r.bottom - r.top;
}

int Top(HWND box, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(box, id), &r);
    return r.top;
}

// The press is posted, not sent, so nothing happens until a loop on the box's thread takes the
// message. A test must pump, or call something that does, before it checks the effect.
void Press(HWND box, int id)
{
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}

std::string Item(HWND box, int id)
{
    char buf[256] = "";
    ::GetDlgItemTextA(box, id, buf, sizeof buf);
    return buf;
}

// Presses a button of the windows that come up while a test waits in a
// modal loop, and notes what they showed.
struct Presser {
    struct Seen {
        std::string title, line0, line1;
        bool okVisible, cancelVisible;
    };
    // Static because a timer callback gets no pointer to the object. Two Pressers must therefore
    // not live at the same time.
    static std::vector<Seen> seen;
    // The boxes pressed and still there: a pressed box can stay on screen
    // for a while after its press is handled, and is not seen twice.
    static std::vector<HWND> pressed;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // Windows may give a closed window's handle to a new one. Dropping dead handles first lets
        // a later box with a reused handle be pressed in its turn.
        pressed.erase(std::remove_if(pressed.begin(), pressed.end(), [](HWND h) { return !::IsWindow(h); }),
                      pressed.end());
        const struct { const char* title; int button; } boxes[] = {
            {"Compiling Configuration", IDOK}, {"Compile Results", IDOK}, {"Hardware Failure!", 101}};
        for (const auto& b : boxes) {
            HWND h = testenv::FindOwnWindow(b.title);
            if (!h || !::IsWindowVisible(h)) continue;
            // Each box is pressed once it waits for its button, and once
            // only: the wait may run a tick before it sees the press.
            if (b.button == IDOK && !Visible(h, IDOK)) continue;
            if (std::find(pressed.begin(), pressed.end(), h) != pressed.end()) continue;
            pressed.push_back(h);
            seen.push_back(Seen{b.title, Item(h, 100), Item(h, 101), Visible(h, IDOK), Visible(h, IDCANCEL)});
            Press(h, b.button);
        }
    }
    // A timer without a window calls Tick from whatever loop of this thread dispatches WM_TIMER,
    // so it also runs inside the modal wait of the code under test. Both lists outlive the object
    // and are cleared here so that the counts start at zero.
    Presser()
    {
        seen.clear();
        pressed.clear();
        timer = ::SetTimer(nullptr, 0, 30, &Tick);
    }
    ~Presser() { ::KillTimer(nullptr, timer); }
    UINT_PTR timer;
};
std::vector<Presser::Seen> Presser::seen;
std::vector<HWND> Presser::pressed;

class StatusBox : public CompileFixture {
protected:
    void SetUp() override
    {
        CompileFixture::SetUp();
        WriteSettingString("StatBoxIsMore", nullptr);
    }
    void TearDown() override
    {
        WriteSettingString("StatBoxIsMore", nullptr);
        if (frame) testenv::CloseTestFrame(frame);
        CompileFixture::TearDown();
    }
    QVFrameWindow* frame = nullptr;
    // As a member it is set before SetUp and put back after TearDown, so the fixture's work and
    // the test body run at level 4, the level that lets Cancel count.
    UserLevel level{4};
};

std::string Title(HWND h)
{
    char buf[128] = "";
    ::GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

TEST_F(StatusBox, CollapsedOnAFreshProfileAndExpandedAfterMore)
{
    int collapsed = 0;
    {
        StatusBoxIF box(nullptr, "Compiling Configuration");
        HWND h = box.GetHWindow();
        ASSERT_TRUE(h);
        EXPECT_EQ("Compiling Configuration", Title(h));
        EXPECT_EQ(16, box.LineCount());
        EXPECT_TRUE(Visible(h, 100));
        EXPECT_TRUE(Visible(h, 103));
        EXPECT_FALSE(Visible(h, 104));
        EXPECT_FALSE(Visible(h, 114));
        EXPECT_FALSE(Visible(h, 121));
        EXPECT_TRUE(Visible(h, 115));
        EXPECT_TRUE(Visible(h, 123)) << "More";
        EXPECT_FALSE(Visible(h, 124)) << "Less";
        EXPECT_TRUE(Visible(h, IDCANCEL));
        EXPECT_FALSE(Visible(h, IDOK));
        EXPECT_EQ("", Item(h, 100)) << "the lines start empty";
        collapsed = Height(h);
        int cancelTop = Top(h, IDCANCEL);
        Press(h, 123);
        ASSERT_TRUE(testenv::PumpUntil([&] { return Visible(h, 104); }));
        EXPECT_TRUE(Visible(h, 124));
        EXPECT_FALSE(Visible(h, 123));
        EXPECT_GT(Height(h), collapsed);
        // The tops are screen positions, so this equality also needs the box's own top edge to
        // stay put while it grows downwards.
        EXPECT_EQ(Height(h) - collapsed, Top(h, IDCANCEL) - cancelTop) << "the buttons move with the box";
    }
    EXPECT_TRUE(ReadSettingBool("StatBoxIsMore", false));
    StatusBoxIF again(nullptr, "Compiling Configuration");
    HWND h = again.GetHWindow();
    EXPECT_TRUE(Visible(h, 104));
    EXPECT_FALSE(Visible(h, 123));
    Press(h, 124);
    ASSERT_TRUE(testenv::PumpUntil([&] { return !Visible(h, 104); }));
    EXPECT_EQ(collapsed, Height(h));
    EXPECT_TRUE(Visible(h, 123));
}

TEST_F(StatusBox, LinesAndTheirLimits)
{
    StatusBoxIF box(nullptr, "Lines");
    box.SetLine(0, "first");
    box.SetLine(15, "last");
    box.SetLine(16, "nowhere");
    box.SetLine(-1, "nowhere");
    RWCString text;
    EXPECT_TRUE(box.GetLine(0, text));
    EXPECT_EQ(RWCString("first"), text);
    EXPECT_TRUE(box.GetLine(15, text));
    EXPECT_EQ(RWCString("last"), text);
    EXPECT_FALSE(box.GetLine(7, text));
    EXPECT_FALSE(box.GetLine(16, text));
    EXPECT_TRUE(text.isNull());
    box.SetLine(3, std::string(200, 'x').c_str());
    EXPECT_TRUE(box.GetLine(3, text));
    EXPECT_EQ(127u, text.length());
}

std::string g_helpKeyword;
BOOL RecordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    // Keeps its own copy of the keyword, because the help data need be valid only during the call.
    // Other help commands are ignored.
    if (command == HELP_PARTIALKEY && data) g_helpKeyword = reinterpret_cast<const char*>(data);
    return TRUE;
}

TEST_F(StatusBox, HelpOpensTheCompileStatusWindowTopic)
{
    frame = testenv::OpenTestFrame();
    seam::SetWinHelp(&RecordHelp);
    g_helpKeyword.clear();
    StatusBoxIF box(nullptr, "Help");
    Press(box.GetHWindow(), 9);
    EXPECT_TRUE(testenv::PumpUntil([&] { return !g_helpKeyword.empty(); }));
    EXPECT_EQ("Compile Status Window", g_helpKeyword);
    seam::SetWinHelp(nullptr);
}

TEST_F(StatusBox, CancelCountsOnlyWithPrivilegeFour)
{
    {
        UserLevel operatorLevel(1);
        StatusBoxIF box(nullptr, "Operator");
        HWND h = box.GetHWindow();
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, IDCANCEL)));
        // The command is posted straight to the box, past the greyed button, so this tests how the
        // box handles it and not merely that the control is disabled.
        Press(h, IDCANCEL);
        EXPECT_FALSE(box.IsCancelled());
    }
    StatusBoxIF box(nullptr, "Supervisor");
    HWND h = box.GetHWindow();
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, IDCANCEL)));
    Press(h, IDCANCEL);
    // No pump stands between the press and the question, so IsCancelled has to take in the waiting
    // messages itself before it answers.
    EXPECT_TRUE(box.IsCancelled());
    EXPECT_FALSE(box.IsCancelled()) << "each press counts once";
}

TEST_F(StatusBox, ShowWaitsForOk)
{
    StatusBoxIF box(nullptr, "Compiling Configuration");
    Presser presser;
    // Show returns once OK is pressed or a quit arrives, so the Presser must be running before the
    // call; without it the test would hang here.
    box.Show();
    ASSERT_EQ(1u, Presser::seen.size());
    EXPECT_TRUE(Presser::seen[0].okVisible);
    EXPECT_FALSE(Presser::seen[0].cancelVisible);
}

namespace {
// Presses OK on the box from another thread unless stopped first: a posted
// message comes before a quit, so a wait that ignores the quit still ends.
struct OkFallback {
    // The event is manual-reset and starts unset, so the thread sleeps until the destructor sets
    // it or the time runs out. The thread is started in the body, after the other members are set,
    // since it reads them through the pointer it is given.
    explicit OkFallback(HWND b) : box(b), stop(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        thread = ::CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    }
    // Joins the thread before closing the handles and before the object goes, because Run works on
    // both.
    ~OkFallback()
    {
        ::SetEvent(stop);
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
        ::CloseHandle(stop);
    }
    static DWORD WINAPI Run(void* p)
    {
        OkFallback* self = static_cast<OkFallback*>(p);
        // A result other than a timeout means the test is done, and nothing is posted. After a
        // timeout the flag goes up before the OK is posted, so the wait cannot end by that press
        // with the flag still down.
        if (::WaitForSingleObject(self->stop, 20000) != WAIT_TIMEOUT) return 0;
        self->pressed = true;
        ::PostMessageA(self->box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    }
    HWND box;
    HANDLE stop, thread;
    volatile bool pressed = false;
};
} // namespace

TEST_F(StatusBox, AQuitEndsTheWaitForOkAndGoesOnToTheApplication)
{
    StatusBoxIF box(nullptr, "Compiling Configuration");
    ASSERT_NE(nullptr, box.GetHWindow());
    {
        OkFallback fallback(box.GetHWindow());
        ::PostQuitMessage(7);
        box.Show();
        EXPECT_FALSE(fallback.pressed) << "the quit did not end the wait";
    }
    MSG msg;
    // Show has to put the quit back after leaving its loop, with its code 7 intact. PM_REMOVE also
    // takes it off the queue, where it would end the message loops of later tests.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
}

TEST_F(StatusBox, TheReporterWritesTheElapsedTimeOnTheLastLine)
{
    testenv::UseFakeTicks(true);
    testenv::SetTicks(5000);
    {
        CompileInfoBox box(c.get(), a->link.get(), "Compiling Configuration");
        EXPECT_EQ(14, box.FreeLineCount());
        EXPECT_FALSE(box.Tick());
        RWCString text;
        EXPECT_FALSE(box.GetLine(15, text));
        testenv::AdvanceTicks(65000);
        EXPECT_FALSE(box.Tick());
        EXPECT_TRUE(box.GetLine(15, text));
        EXPECT_EQ(RWCString("Elapsed time: 1 min 5 sec"), text);
        Press(box.GetHWindow(), IDCANCEL);
        EXPECT_TRUE(box.Tick());
    }
    testenv::UseFakeTicks(false);
}

TEST_F(StatusBox, ACompileDuringStartUpLeavesNoBoxUnlessItFailed)
{
    frame = testenv::OpenTestFrame();
    ASSERT_TRUE(frame && frame->IsStartingUp());
    Add({new Alg(0x12, "GAIN")});
    Attach();
    {
        Presser presser;
        EXPECT_TRUE(c->CompileWithStatusBox());
        EXPECT_TRUE(Presser::seen.empty());
    }
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Compiling Configuration"));
    EXPECT_TRUE(c->HasCompileResults());

    // A failed one stays for the user to read.
    int st = 0;
    // Caller 9 makes a request and caller 0 then comes back. After that the compile cannot lock
    // SoundEngine, which is the failure this part needs.
    a->engine.SetCaller(9);
    a->engine.info_get(256, nullptr, &st);
    a->engine.SetCaller(0);
    {
        Presser presser;
        EXPECT_FALSE(c->CompileWithStatusBox());
        ASSERT_EQ(1u, Presser::seen.size());
        EXPECT_EQ("Compile failed because:", Presser::seen[0].line0);
        EXPECT_EQ("    attempt to lock SoundEngine failed", Presser::seen[0].line1);
    }
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Compiling Configuration"));

    // The results of the last compile come back in a box of their own.
    Presser presser;
    c->ShowCompileResults();
    ASSERT_EQ(1u, Presser::seen.size());
    EXPECT_EQ("Compile Results", Presser::seen[0].title);
    EXPECT_EQ("Compile failed because:", Presser::seen[0].line0);
    EXPECT_EQ("    attempt to lock SoundEngine failed", Presser::seen[0].line1);
}

TEST_F(StatusBox, AHardwareFailureAsksOnceAndRecompiles)
{
    Add({new Alg(0x12, "GAIN")});
    Attach();
    ASSERT_TRUE(c->Compile(reporter)) << reporter.lines[1];
    Test(DpuTestHardware, {1});
    {
        Presser presser;
        // Both boxes come up within this single Poll: first the hardware dialog, answered with
        // button 101, then the status box of the recompile, closed with OK. Poll returns after
        // both.
        c->Poll();
        ASSERT_EQ(2u, Presser::seen.size());
        EXPECT_EQ("Hardware Failure!", Presser::seen[0].title);
        EXPECT_EQ("Compiling Configuration", Presser::seen[1].title);
        EXPECT_EQ("Compile successful", Presser::seen[1].line0);
        c->Poll();
        c->Poll();
        EXPECT_EQ(2u, Presser::seen.size()) << "the recompile restarted the engine";
    }
    EXPECT_EQ(ConfigCompiled, c->LinkState(0));
    EXPECT_FALSE(c->HasHardwareFailure());
}

} // namespace
