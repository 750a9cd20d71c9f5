/*
 * Checks the helpers that place dialogs, choose a message box owner, show message boxes and open
 * help. Placement is measured on real windows against the screen size, message boxes are captured
 * by testenv, and help calls are diverted to RecordHelp through a seam. The captured boxes, the
 * help record and the main frame are shared between tests, so a test clears or closes what it
 * uses.
 */
#include "link/winhelp.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tmdi.h"
#include "shell/frame.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

namespace {
// A plain top-level window for the main window and dialogs of these tests.
struct TestWindow {
    HWND hwnd;
    TestWindow(int x, int y, int w, int h, HWND parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW)
    {
        // With a parent this is a visible child and the style argument is ignored; without one it
        // is a top-level window that starts hidden under the default style.
        hwnd = ::CreateWindowExA(0, "STATIC", "test", parent ? (WS_CHILD | WS_VISIBLE) : style,
                                 x, y, w, h, parent, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    }
    ~TestWindow() { ::DestroyWindow(hwnd); }
    RECT Rect() const { RECT r; ::GetWindowRect(hwnd, &r); return r; }
};
int ScreenW() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenH() { return ::GetSystemMetrics(SM_CYSCREEN); }
} // namespace

TEST(CenterWindow, OverTheMainWindowOrTheScreen)
{
    TestWindow main(100, 50, 600, 400);
    // The odd size checks the rounding: (600 - 201) / 2 is 199, so left is 299, and (400 - 101) /
    // 2 is 149, so top is 199.
    TestWindow dialog(0, 0, 201, 101);
    CenterWindowOver(dialog.hwnd, main.hwnd);
    RECT r = dialog.Rect();
    EXPECT_EQ(100 + (600 - 201) / 2, r.left);
    EXPECT_EQ(50 + (400 - 101) / 2, r.top);
    EXPECT_EQ(201, r.right - r.left);
    EXPECT_EQ(101, r.bottom - r.top);

    // The main window itself goes to the centre of the screen.
    CenterWindowOver(main.hwnd, main.hwnd);
    r = main.Rect();
    EXPECT_EQ((ScreenW() - 600) / 2, r.left);
    EXPECT_EQ((ScreenH() - 400) / 2, r.top);

    // No main window: the screen.
    CenterWindowOver(dialog.hwnd, nullptr);
    r = dialog.Rect();
    EXPECT_EQ((ScreenW() - 201) / 2, r.left);
}

TEST(CenterWindow, MinimisedOrMaximisedMainMeansTheScreen)
{
    TestWindow main(10, 10, 300, 200);
    TestWindow dialog(0, 0, 160, 90);
    // The dialog goes back to the origin in each round, so a call that did nothing could not pass
    // on the previous result. SW_RESTORE returns the main window to normal before the next state.
    for (int show : {SW_MINIMIZE, SW_MAXIMIZE}) {
        ::ShowWindow(main.hwnd, show);
        ::MoveWindow(dialog.hwnd, 0, 0, 160, 90, FALSE);
        CenterWindowOver(dialog.hwnd, main.hwnd);
        RECT r = dialog.Rect();
        EXPECT_EQ((ScreenW() - 160) / 2, r.left) << show;
        EXPECT_EQ((ScreenH() - 90) / 2, r.top) << show;
        ::ShowWindow(main.hwnd, SW_RESTORE);
    }
}

TEST(CenterWindow, KeptOnTheScreen)
{
    // Centred over a main window at the right edge, the dialog stops at the edge.
    TestWindow main(ScreenW() - 100, ScreenH() - 50, 200, 100);
    // The main window's centre lies on the screen's bottom-right corner, so a centred dialog of
    // 300 by 300 would reach 150 pixels past both edges.
    TestWindow dialog(0, 0, 300, 300);
    CenterWindowOver(dialog.hwnd, main.hwnd);
    RECT r = dialog.Rect();
    EXPECT_EQ(ScreenW() - 300, r.left);
    EXPECT_EQ(ScreenH() - 300, r.top);

    // Larger than the screen: the top-left corner.
    TestWindow huge(0, 0, ScreenW() + 400, ScreenH() + 300);
    CenterWindowOver(huge.hwnd, nullptr);
    r = huge.Rect();
    // Plain centring would give a negative corner here, so the limit at zero has to win over the
    // limit at the right and bottom edges.
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
}

TEST(ProgramMessageBox, OwnerRule)
{
    TestWindow main(0, 0, 300, 200);
    TestWindow child(0, 0, 50, 50, main.hwnd);
    TestWindow other(0, 0, 50, 50);
    // A given owner wins, then the focused window if it is a child of the main window, then the
    // main window itself. Without a main window there is no owner, whatever has the focus.
    EXPECT_EQ(other.hwnd, ChooseMessageBoxOwner(other.hwnd, main.hwnd, child.hwnd));
    EXPECT_EQ(child.hwnd, ChooseMessageBoxOwner(nullptr, main.hwnd, child.hwnd));
    EXPECT_EQ(main.hwnd, ChooseMessageBoxOwner(nullptr, main.hwnd, other.hwnd));
    EXPECT_EQ(main.hwnd, ChooseMessageBoxOwner(nullptr, main.hwnd, nullptr));
    EXPECT_EQ(main.hwnd, ChooseMessageBoxOwner(nullptr, main.hwnd, main.hwnd)); // not its own child
    EXPECT_EQ(nullptr, ChooseMessageBoxOwner(nullptr, nullptr, child.hwnd));
}

TEST(ProgramMessageBox, CaptionIsThePersonalityUnlessGiven)
{
    testenv::ClearMessageBoxes();
    // One answer is queued for the first box; the second has none waiting and reports IDOK.
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(IDNO, ShowMessageBox(nullptr, "Text", nullptr, MB_YESNO));
    EXPECT_EQ(IDOK, ShowMessageBox(nullptr, "Other", "Mine", MB_OK | MB_ICONSTOP));
    // This refers to the live record, so the checks have to run before ClearMessageBoxes empties
    // it.
    auto& boxes = testenv::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Text", boxes[0].text);
    EXPECT_EQ(PersonalityName(), boxes[0].caption);
    EXPECT_EQ(UINT(MB_YESNO), boxes[0].flags);
    EXPECT_EQ(nullptr, boxes[0].owner); // no frame, no splash
    EXPECT_EQ("Mine", boxes[1].caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONSTOP), boxes[1].flags);
    testenv::ClearMessageBoxes();
}

TEST(ProgramMessageBox, WithoutAnOwnerTheMainFrameOrItsFocusedChildOwns)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_TRUE(frame->HWindow);
    HWND main = frame->HWindow;
    HWND client = frame->GetClientWindow()->HWindow;
    TestWindow other(0, 0, 50, 50);
    testenv::ClearMessageBoxes();
    ::SetFocus(client);
    // The focus is noted at the moment of the call, so a focus that failed to move can be told
    // from a wrong choice of owner.
    HWND focusedChild = ::GetFocus();
    ShowMessageBox(nullptr, "focused child", nullptr, MB_OK);
    ::SetFocus(nullptr);
    HWND noFocus = ::GetFocus();
    ShowMessageBox(nullptr, "no focus", nullptr, MB_OK);
    ShowMessageBox(other.hwnd, "given", nullptr, MB_OK);
    // A copy, because the record is cleared and the frame closed before the checks; a failing
    // ASSERT then cannot leave the frame open.
    auto boxes = testenv::MessageBoxes();
    testenv::ClearMessageBoxes();
    testenv::CloseTestFrame(frame);

    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(client, focusedChild);
    EXPECT_EQ(client, boxes[0].owner);
    EXPECT_EQ(nullptr, noFocus);
    EXPECT_EQ(main, boxes[1].owner);
    EXPECT_EQ(other.hwnd, boxes[2].owner);
}

namespace {
struct HelpCall { HWND window; std::string file; UINT command; std::string keyword; };
std::vector<HelpCall> g_help;
BOOL RecordHelp(HWND window, const char* file, UINT command, ULONG_PTR data)
{
    // The data argument is text only for HELP_PARTIALKEY; with other commands it may be a number
    // and must not be read as a string.
    const char* keyword = command == HELP_PARTIALKEY ? reinterpret_cast<const char*>(data) : nullptr;
    g_help.push_back({window, file ? file : "", command, keyword ? keyword : ""});
    return TRUE;
}
} // namespace

TEST(WindowHelpers, NothingBeforeTheFrame)
{
    // The test needs the state without a frame, so tests that open one have to close it.
    ASSERT_EQ(nullptr, MainFrameWindow);
    g_help.clear();
    seam::SetWinHelp(&RecordHelp);
    ShowHelpTopic("Palette");
    seam::SetWinHelp(nullptr);
    EXPECT_TRUE(g_help.empty());
    CloseMainWindow();
    MSG msg;
    // A null window searches the whole thread's queue, so a close request posted to any window of
    // this thread would be found.
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}
