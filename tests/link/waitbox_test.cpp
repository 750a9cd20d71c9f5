/*
 * Tests the wait boxes on real windows: their Cancel button, message pumping, status line, and how
 * they disable and re-enable a parent dialog and the main frame. Input is simulated by posting
 * messages, which take effect when a query such as WasCanceled runs the thread's queue, so a post
 * has to come before the question. The user level and the frame outlive a single box; UserLevel
 * and the OpenTestFrame and CloseTestFrame pair set them up and put them back.
 */
#include "link/waitbox.h"
#include "qv/qverror.h"
#include "link/qvglobal.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "support/users.h"
#include "platform/seams.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The logged-on user's level for one test.
struct UserLevel {
    // The old level is read in the initialiser, before the body logs on the new one, so the
    // destructor can restore it.
    explicit UserLevel(int level) : saved(CurrentUserLevel()) { testenv::LogOnLevel(level); }
    ~UserLevel() { testenv::LogOnLevel(saved); }
    int saved;
};

// Text beyond 255 characters is cut. A missing control gives an empty string, since buf starts
// empty.
std::string ItemText(HWND dialog, int id)
{
    char buf[256] = "";
    ::GetDlgItemTextA(dialog, id, buf, sizeof buf);
    return buf;
}

std::string Caption(HWND h)
{
    char buf[256] = "";
    ::GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// A click on the box's Cancel button as the button itself reports it.
void PostCancel(HWND dialog)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, IDCANCEL));
}

// A parent dialog made from a template in memory, which must exist first.
const TDialogTemplate& ParentTemplate()
{
    // The static is built on first use and then kept, so the template memory is still there when a
    // ParentDialog's base constructor receives it.
    static const TDialogTemplate t("Parent", 10, 10, 150, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    return t;
}
class ParentDialog : public TDialog {
public:
    ParentDialog() : TDialog(nullptr, ParentTemplate().Get()) {}
};

// A dialog over the operator-right base, on a wait-box template.
class OperatorBox : public QVPMPSDialog {
public:
    OperatorBox() : QVPMPSDialog(nullptr, "CANCEL_DIALOG_1") { Create(); }
};

// Counts the messages posted to it.
struct Counter {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_USER + 7) ++count;
        return ::DefWindowProcA(h, m, w, l);
    }
    Counter()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        // The class is not unregistered, so a later Counter finds the name taken and CreateWindowA
        // uses the first registration.
        wc.lpszClassName = "WaitBoxTestCounter";
        ::RegisterClassA(&wc);
        hwnd = ::CreateWindowA("WaitBoxTestCounter", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
        // The window procedure is a static function without an object to reach, so the count is
        // static too and has to be reset for a new Counter.
        count = 0;
    }
    ~Counter() { ::DestroyWindow(hwnd); }
    HWND hwnd;
    static int count;
};
int Counter::count = 0;

} // namespace

TEST(WaitBox, CancelButtonByModeAndPrivilege)
{
    struct Case { int mode; int level; bool cancel; };
    // Mode 0 allows Cancel even without privilege, mode 1 depends on the level, and modes 2 and -1
    // refuse it even to a superuser.
    const Case cases[] = {
        {0, PRIV_LEVEL_NONE, true},   {1, PRIV_LEVEL_NONE, false}, {1, PRIV_LEVEL_OPERATOR, true},
        {2, PRIV_LEVEL_SUPERUSER, false}, {-1, PRIV_LEVEL_SUPERUSER, false},
    };
    for (const Case& c : cases) {
        UserLevel user(c.level);
        EXPECT_EQ(c.cancel, CancelAllowed(c.mode)) << c.mode << " " << c.level;
    }
    // The template follows the answer.
    UserLevel user(PRIV_LEVEL_NONE);
    for (int mode : {0, 1}) {
        // The path holds an ampersand, and the text read back must still show it once, neither
        // doubled nor dropped.
        QVcancelWindow box(nullptr, mode, "Loading View File", "C:\\views\\a&b.qvw");
        ASSERT_TRUE(box.IsWindow());
        EXPECT_TRUE(box.IsWindowVisible());
        EXPECT_EQ("Loading View File", Caption(box.HWindow));
        EXPECT_EQ("C:\\views\\a&b.qvw", ItemText(box.HWindow, 100));
        EXPECT_EQ(mode == 0, ::GetDlgItem(box.HWindow, IDCANCEL) != nullptr) << mode;
    }
}

TEST(WaitBox, CancelIsReportedOnceAndTheCloseBoxCounts)
{
    QVcancelWindow box(nullptr, 0, nullptr, "Working");
    // A null title falls back to this caption.
    EXPECT_EQ("Please Wait", Caption(box.HWindow));
    EXPECT_FALSE(box.WasCanceled());

    // Two presses between two steps are one Cancel.
    PostCancel(box.HWindow);
    PostCancel(box.HWindow);
    // The first query pumps both clicks and clears the flag as it answers, so the second query
    // finds nothing left.
    EXPECT_TRUE(box.WasCanceled());
    EXPECT_FALSE(box.WasCanceled());
    EXPECT_TRUE(box.IsWindow()); // Cancel only sets the flag

    ::PostMessageA(box.HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(box.WasCanceled());
    EXPECT_TRUE(box.IsWindow());

    // Escape reaches the box through the dialog keys.
    ::SetFocus(::GetDlgItem(box.HWindow, IDCANCEL));
    ::PostMessageA(::GetDlgItem(box.HWindow, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
    // The key was posted to the button, not to the dialog, so a Cancel results only if the pump
    // applies dialog key translation.
    EXPECT_TRUE(box.WasCanceled());

    ::PostMessageA(box.HWindow, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(box.WasCanceled());
    // WasCanceled has already pumped the OK message and answered false; OkPressed then reports the
    // press and resets it.
    EXPECT_EQ(1, box.OkPressed());
    EXPECT_EQ(0, box.OkPressed());
}

TEST(WaitBox, AskingPumpsTheThreadsMessages)
{
    Counter counter;
    QVcancelWindow box(nullptr, 2, "Busy", "Working");
    // These go to another window of the same thread, so they arrive only if the box pumps more
    // than its own messages.
    for (int i = 0; i < 3; ++i) ::PostMessageA(counter.hwnd, WM_USER + 7, 0, 0);
    EXPECT_FALSE(box.WasCanceled());
    EXPECT_EQ(3, Counter::count);

    // A quit taken from the queue is put back for the application's loop.
    EXPECT_FALSE(box.PumpMessages());
    ::PostQuitMessage(5);
    EXPECT_TRUE(box.PumpMessages()) << "the caller's wait should end";
    MSG msg;
    // The quit must be back in the queue with its exit code 5. Removing it here also keeps it from
    // ending a later test's message loop.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(5u, msg.wParam);
}

TEST(WaitBox, StatusLineAndCancelledStep)
{
    QVcancelWindowEx box(nullptr, 0, "Connect", "connecting to the processor");
    ASSERT_TRUE(box.IsWindow());
    // The box builds a sentence around the phrase, so callers pass it without a capital or a full
    // stop.
    EXPECT_EQ("Please wait while connecting to the processor.", ItemText(box.HWindow, 100));
    EXPECT_NE(nullptr, ::GetDlgItem(box.HWindow, IDCANCEL));
    box.Step("Opening port");
    EXPECT_EQ("Status: Opening port", ItemText(box.HWindow, 101));
    EXPECT_EQ(0, box.ThrowIfCanceled());

    // Cancel is the bare code, which handlers tell from an error object.
    PostCancel(box.HWindow);
    // Catch clauses apply no arithmetic conversions, so the code has to be thrown as QV_ERROR
    // itself to land in the first handler.
    try {
        box.Step("Reading");
        ADD_FAILURE() << "no throw";
    } catch (QV_ERROR code) {
        EXPECT_EQ(38, code);
    } catch (...) {
        ADD_FAILURE() << "not the code 38";
    }
    // Step writes the status before it checks for Cancel, which is why this text is shown although
    // the call threw.
    EXPECT_EQ("Status: Reading", ItemText(box.HWindow, 101));

    QVcancelWindowEx quiet(nullptr, 2, "Save", "saving");
    // Mode 2 drops the Cancel button but keeps the status line, control 101.
    EXPECT_EQ(nullptr, ::GetDlgItem(quiet.HWindow, IDCANCEL));
    EXPECT_NE(nullptr, ::GetDlgItem(quiet.HWindow, 101));
}

TEST(WaitBox, ParentDialogIsDisabledWhileShownAndGetsTheFocusBack)
{
    ParentDialog parent;
    ASSERT_TRUE(parent.Create());
    {
        QVcancelWindow box(&parent, 0, "Busy", "Working");
        EXPECT_TRUE(box.ParentDisabled());
        EXPECT_FALSE(parent.IsWindowEnabled());
        EXPECT_EQ(parent.HWindow, ::GetWindow(box.HWindow, GW_OWNER));

        // Hidden around a nested dialog, the parent is usable again.
        box.Hide();
        EXPECT_TRUE(parent.IsWindowEnabled());
        EXPECT_FALSE(box.IsWindowVisible());
        box.Show();
        EXPECT_FALSE(parent.IsWindowEnabled());
        EXPECT_TRUE(box.IsWindowVisible());
    }
    EXPECT_TRUE(parent.IsWindowEnabled());
    // A disabled window cannot take the focus, so the box has to enable the parent before handing
    // the focus back.
    EXPECT_EQ(parent.HWindow, ::GetFocus());

    // A parent that is no dialog is left alone.
    TWindow plain(nullptr, "plain");
    plain.Attr.Style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(plain.Create());
    {
        QVcancelWindow box(&plain, 0, "Busy", "Working");
        EXPECT_FALSE(box.ParentDisabled());
        EXPECT_TRUE(plain.IsWindowEnabled());
    }
}

TEST(WaitBox, OperatorCancelNeedsTheRightToCloseTheView)
{
    {
        UserLevel user(PRIV_LEVEL_OPERATOR); // the operator mask holds 0x1 only
        OperatorBox box;
        ASSERT_TRUE(box.IsWindow());
        EXPECT_TRUE(box.CancelDisabled());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(box.HWindow, IDCANCEL)));
        ::PostMessageA(box.HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The query pumps the close request, which is refused while Cancel is disabled; asking
        // again shows that nothing stayed pending.
        EXPECT_EQ(0, box.CancelPressed());
        EXPECT_EQ(0, box.CancelPressed());
    }
    {
        // With the right present, the same close request counts as a Cancel.
        UserLevel user(PRIV_LEVEL_SUPERVISOR);
        OperatorBox box;
        EXPECT_FALSE(box.CancelDisabled());
        ::PostMessageA(box.HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(1, box.CancelPressed());
    }
}

TEST(WaitBox, TwoBoxesKeepTheFrameDisabledUntilBothAreGone)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_TRUE(frame->HWindow);
    {
        QVcancelWindow first(nullptr, 0, "One", "first");
        EXPECT_TRUE(first.FrameDisabled());
        EXPECT_EQ(frame->HWindow, ::GetWindow(first.HWindow, GW_OWNER)); // no parent: the frame
        EXPECT_FALSE(first.ParentDisabled());                            // the frame is no dialog
        EXPECT_FALSE(frame->IsWindowEnabled());
        {
            QVcancelWindowEx second(nullptr, 2, "Two", "the second runs");
            EXPECT_FALSE(frame->IsWindowEnabled());
        }
        // The second box is gone but the first still shows, so a destructor that simply enabled
        // the frame would fail here.
        EXPECT_FALSE(frame->IsWindowEnabled());
        // Hiding gives up this box's hold on the frame and showing takes it again; with no other
        // box up, the frame follows at once.
        first.Hide();
        EXPECT_TRUE(frame->IsWindowEnabled());
        first.Show();
        EXPECT_FALSE(frame->IsWindowEnabled());
    }
    EXPECT_TRUE(frame->IsWindowEnabled());
    testenv::CloseTestFrame(frame);
}
