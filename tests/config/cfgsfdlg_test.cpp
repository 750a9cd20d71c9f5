// The cinema configuration's dialogs under the virtual display, worked by a
// timer while they run, and a compile driven through the wait box's reporter.
#include "config/cfgsfdlg.h"
#include "config/config.h"
#include "link/qvglobal.h"
#include "link/waitbox.h"
#include "platform/seams.h"
#include "qv/qverror.h"
#include "shell/frame.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// Runs once, on the first tick that finds a visible window with the title.
struct Act {
    // While this is null, Tick does nothing. SetUp leaves it so, and a test arms the timer by
    // setting title and action and clearing done.
    static const char* title;
    static std::function<void(HWND)> act;
    static bool done;
    // A timer procedure is passed no pointer of the caller's, so what it needs is static. It runs
    // from whichever loop dispatches messages at the time.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (done || !title) return;
        HWND d = testenv::FindOwnWindow(title);
        if (d && ::IsWindowVisible(d)) {
            // Set before the action runs: if the action dispatches messages, a further tick can
            // arrive inside it and must not start it again.
            done = true;
            act(d);
        }
    }
};
const char* Act::title = nullptr;
std::function<void(HWND)> Act::act;
bool Act::done = false;

// Posted, not sent, so the action finishes its remaining checks before the dialog handles the
// button and closes.
void Click(HWND d, int id)
{
    ::PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
}
std::string ItemText(HWND d, int id)
{
    // Starts empty, so a missing item reads as an empty string and fails the comparison instead of
    // showing stray bytes.
    char t[1024] = "";
    ::GetDlgItemTextA(d, id, t, sizeof t);
    return t;
}
bool Enabled(HWND d, int id) { return ::IsWindowEnabled(::GetDlgItem(d, id)) != FALSE; }

class CinemaDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame("C:\\Tolmir\\zt500.exe");
        Act::done = false;
        Act::title = nullptr;
        // Without a window the system chooses the timer's id, so TearDown has to kill the returned
        // one.
        timer = ::SetTimer(nullptr, 0, 30, &Act::Tick);
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, timer);
        testenv::CloseTestFrame(frame);
    }
    // The dialog's answer once the action has run.
    template <class D> int Run(D& dialog, const char* title, std::function<void(HWND)> act)
    {
        // The action must end the dialog, because Execute does not return before that.
        Act::title = title;
        Act::act = act;
        Act::done = false;
        int r = dialog.Execute();
        // Fails when no tick found the dialog visible under this title. The expectations inside
        // the action did not run then, and the result alone would not show it.
        EXPECT_TRUE(Act::done) << title;
        return r;
    }
    HWND FrameHandle() { return GetMainWindowHandle(); }

    QVFrameWindow* frame = nullptr;
    UINT_PTR timer = 0;
};

const char FileQuestion[] = "The current screen settings on the computer screen have not been saved and will be lost "
                            "when the application closes. Would you like to save them now?";
const char ProcessorQuestion[] = "The current screen settings in the cinema processor have not been saved and will "
                                 "not be retained when the cinema processor is powered off. Would you like to save "
                                 "the settings to the cinema processor now?";

} // namespace

TEST_F(CinemaDialogs, CanCloseGivesTheButtonPressedAndOffersTheProcessorOnlyWhenPossible)
{
    // The pair of false and 111 is left out because that button is expected to be disabled when
    // saving to the processor is not possible.
    const struct { bool possible; int button; } cases[] = {
        {true, 110}, {true, 111}, {true, 7}, {true, 2}, {false, 110}, {false, 7}, {false, 2},
    };
    for (const auto& c : cases) {
        CanCloseDialog dialog(frame, c.possible);
        int r = Run(dialog, "Save Settings Before Closing?", [&](HWND d) {
            EXPECT_EQ(c.possible ? ProcessorQuestion : FileQuestion, ItemText(d, 100));
            EXPECT_EQ(c.possible, Enabled(d, 111));
            for (int id : {110, 7, 2}) EXPECT_TRUE(Enabled(d, id)) << id;
            // The reply carries the default button's id in its low word and a marker in its high
            // word, so the high word is cut off before comparing.
            EXPECT_EQ(110, LOWORD(::SendMessageA(d, DM_GETDEFID, 0, 0)));
            Click(d, c.button);
        });
        EXPECT_EQ(c.button, r) << c.possible;
    }
}

TEST_F(CinemaDialogs, ContinueCancelExitGivesOneOrTwoAndExitAsksTheMainWindowToClose)
{
    // Buttons 111 and 112 both give 2. What tells them apart is the close request to the main
    // window.
    const struct { int button, result; bool closes; } cases[] = {{110, 1, false}, {111, 2, false}, {112, 2, true}};
    for (const auto& c : cases) {
        ContinueCancelExitDialog dialog(frame, "The screen data cannot be used.", "Configuration Mismatch");
        int r = Run(dialog, "Configuration Mismatch", [&](HWND d) {
            EXPECT_EQ("The screen data cannot be used.", ItemText(d, 100));
            EXPECT_EQ(110, LOWORD(::SendMessageA(d, DM_GETDEFID, 0, 0)));
            Click(d, c.button);
        });
        EXPECT_EQ(c.result, r) << c.button;
        // The close request waits in the queue; taken here, so the frame stays.
        MSG msg;
        // The filter takes a WM_CLOSE for the frame and leaves other messages queued. Removing it
        // also keeps one case's request from being counted in the next.
        bool closing = ::PeekMessageA(&msg, FrameHandle(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
        EXPECT_EQ(c.closes, closing) << c.button;
    }
}

namespace {
// A compile of a few steps that asks its reporter after each one, as the
// pipeline does, and ends with 38 when the reporter cancels.
int CompileSteps(CompileInfo& reporter, int steps, int& done)
{
    // The caller's variable is the loop counter. A cancel at the third step returns with done at
    // 2, while a full run of 60 leaves it at 60.
    for (done = 0; done < steps; ++done) {
        ::Sleep(10);
        if (reporter.Tick()) return 38;
    }
    return 0;
}
} // namespace

TEST_F(CinemaDialogs, ACompileThroughTheWaitBoxReporterRunsToItsEndDespiteCancel)
{
    QVcancelWindowEx box(nullptr, 0, "Connect To Processor", "connection with the cinema processor is established");
    ASSERT_TRUE(::IsWindow(box.HWindow));
    CompileInfoPM reporter(nullptr, nullptr, &box);
    EXPECT_EQ(box.HWindow, reporter.GetHWindow());
    // The line texts show nothing; they are kept for the reason of a failure.
    reporter.SetFirstLine("Compiling");
    RWCString line;
    EXPECT_EQ(1, reporter.GetLine(0, line));
    EXPECT_EQ(RWCString("Compiling"), line);
    EXPECT_TRUE(reporter.FailureReason().isNull());
    reporter.SetLine(0, "Compile failed because:");
    reporter.SetLine(1, "    remote interface disabled");
    // The reason comes back without the four leading spaces of the line that was set.
    EXPECT_EQ(RWCString("remote interface disabled"), reporter.FailureReason());

    Act::title = "Connect To Processor";
    Act::act = [](HWND d) { Click(d, IDCANCEL); };
    Act::done = false;
    int done = 0;
    // Sixty steps of at least 10 ms last 600 ms, time for many 30 ms ticks. CompileSteps
    // dispatches no messages itself, so the timer's action can run only if the reporter's Tick
    // pumps them.
    EXPECT_EQ(0, CompileSteps(reporter, 60, done));
    EXPECT_EQ(60, done);
    EXPECT_TRUE(Act::done) << "Cancel was pressed while the compile ran";
    EXPECT_FALSE(box.WasCanceled()) << "the press went to the pump";

    CompileInfoPM none(nullptr, nullptr, nullptr);
    // A reporter without a box still answers 0, so a compile can run with no window at all.
    EXPECT_EQ(0, none.Tick());
    EXPECT_EQ(nullptr, none.GetHWindow());
}
