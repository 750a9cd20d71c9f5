// Window objects: response tables, default processing, closing, deferred
// deletion, held exceptions and command routing, on real windows.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/tapp.h"
#include "platform/tframe.h"
#include "platform/twindow.h"
#include "support/testenv.h"

namespace {

// Exercises windows, frames and the application loop by sending real messages and comparing the
// logged calls. Messages go from the window procedure to the response table of the class, then to
// the tables of its bases, then to the default procedure; frames offer commands to the focused
// window first. Closing asks CanClose and destroys the window, while an object flagged for
// deletion goes later, at the loop's idle point. An exception in a handler is held until the
// dispatch is over and then thrown again. The last tests run a whole application from InitInstance
// to TermInstance.
constexpr UINT WM_TEST_USER = WM_USER + 57;
constexpr UINT CM_BASE_ONLY = 301;
constexpr UINT CM_OVERRIDDEN = 302;
constexpr UINT CM_CLOSE_SELF = 303;
constexpr UINT CM_THROW = 304;

// Has a table of its own, so a derived class can show which entries are found in the base and
// which it replaces.
class TBaseTestWindow : public TWindow {
public:
    explicit TBaseTestWindow(TWindow* parent = nullptr) : TWindow(parent, "base") {}
    std::vector<std::string> Calls;
    void Note(const std::string& s) { Calls.push_back(s); }

protected:
    void CmBaseOnly() { Note("base:301"); }
    virtual void CmOverridden() { Note("base:302"); }
    // The timer is stopped on its first tick, so one SetTimer gives one entry.
    void EvTimer(UINT id) { Note("timer:" + std::to_string(id)); KillTimer(id); }

    DECLARE_RESPONSE_TABLE(TBaseTestWindow);
};

DEFINE_RESPONSE_TABLE1(TBaseTestWindow, TWindow)
    EV_COMMAND(CM_BASE_ONLY, CmBaseOnly),
    EV_COMMAND(CM_OVERRIDDEN, CmOverridden),
    EV_WM_TIMER,
END_RESPONSE_TABLE;

// Logs each handled message as a name and its arguments. Tests compare the whole list, so a
// missing, extra or misplaced call fails too. Alive shows when objects are really deleted.
class TTestWindow : public TBaseTestWindow {
public:
    explicit TTestWindow(TWindow* parent = nullptr) : TBaseTestWindow(parent) { ++Alive; }
    ~TTestWindow() override { --Alive; }
    static int Alive;

    bool AllowClose = true;
    // Logged before the answer, so refusals show too. TWindow::CanClose, which asks the children,
    // is skipped when AllowClose is false.
    bool CanClose() override { Note("canclose"); return AllowClose && TWindow::CanClose(); }

protected:
    void CmOverridden() override { Note("derived:302"); }
    // The window is destroyed while this handler is still running. The object must outlive the
    // call, because the next statement uses its members.
    void CmCloseSelf()
    {
        CloseWindow();
        // Still alive here, though its window is gone.
        Note(HWindow ? "still has window" : "window gone");
    }
    void CmThrow() { throw std::runtime_error("from handler"); }
    void EvSize(UINT type, const TSize& size) { Note("size:" + std::to_string(size.cx) + "x" + std::to_string(size.cy)); }
    void EvLButtonDown(UINT keys, const TPoint& p) { Note("lbutton:" + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void EvKeyDown(UINT key, UINT repeat, UINT) { Note("key:" + std::to_string(key)); }
    void EvChar(UINT ch, UINT, UINT) { Note(std::string("char:") + (char)ch); }
    bool EvCopyData(HWND, const COPYDATASTRUCT* cds)
    {
        // Reads the data as a string, so the sender must include the terminator, as sizeof text
        // does in the test.
        Note("copydata:" + std::to_string(cds->dwData) + ":" + std::string((const char*)cds->lpData));
        return true;
    }
    void EvActivateApp(bool active, DWORD)
    {
        Note(active ? "activateapp:1" : "activateapp:0");
        TWindow::EvActivateApp(active, 0); // the default still runs
    }
    // Returning the sum lets the sender check both parameters and the result at once: 7 + 5 = 12.
    LRESULT EvTestUser(WPARAM wp, LPARAM lp) { Note("user:" + std::to_string(wp)); return (LRESULT)(wp + lp); }
    void EvDestroy() { Note("destroy"); TWindow::EvDestroy(); }

    DECLARE_RESPONSE_TABLE(TTestWindow);
};

int TTestWindow::Alive = 0;

// This table is searched before the base table. CM_OVERRIDDEN is in both and is found here first;
// CM_BASE_ONLY is absent here and falls through to the base.
DEFINE_RESPONSE_TABLE1(TTestWindow, TBaseTestWindow)
    EV_COMMAND(CM_OVERRIDDEN, CmOverridden),
    EV_COMMAND(CM_CLOSE_SELF, CmCloseSelf),
    EV_COMMAND(CM_THROW, CmThrow),
    EV_WM_SIZE,
    EV_WM_LBUTTONDOWN,
    EV_WM_KEYDOWN,
    EV_WM_CHAR,
    EV_WM_COPYDATA,
    EV_WM_ACTIVATEAPP,
    EV_WM_DESTROY,
    EV_MESSAGE(WM_TEST_USER, EvTestUser),
END_RESPONSE_TABLE;

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : app("WindowTest") {}
    // Messages left in the thread's queue would reach the next test. Taking them all out also
    // removes a pending quit message, which could end the next loop early.
    void TearDown() override
    {
        // Nothing may be left for the next test.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    }
    TApplication app;
};

TEST_F(WindowTest, MappedMessagesReachTheirHandlers)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    // Drops whatever creation logged, so the list starts with the size message.
    w.Calls.clear();

    w.MoveWindow(0, 0, 200, 150, false);
    // WM_SIZE carries the size of the client area, not the 200 by 150 of the window, so the
    // expected text is built from this.
    TRect client = w.GetClientRect();
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
    // VK_F5 is 116, hence "key:116" below.
    w.SendMessage(WM_KEYDOWN, VK_F5, 1);
    w.SendMessage(WM_CHAR, 'q', 1);
    w.SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    const char text[] = "view.qvw";
    COPYDATASTRUCT cds = {106, sizeof text, (void*)text};
    EXPECT_EQ(TRUE, w.SendMessage(WM_COPYDATA, 0, (LPARAM)&cds));
    EXPECT_EQ(7 + 5, w.SendMessage(WM_TEST_USER, 7, 5));

    std::vector<std::string> expected = {
        "size:" + std::to_string(client.Width()) + "x" + std::to_string(client.Height()),
        "lbutton:12,34", "key:116", "char:q", "activateapp:1", "copydata:106:view.qvw", "user:7"};
    EXPECT_EQ(expected, w.Calls);
}

TEST_F(WindowTest, CommandsFallBackToTheBaseTableThenTheDefault)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    w.Calls.clear();
    w.SendMessage(WM_COMMAND, CM_BASE_ONLY);
    w.SendMessage(WM_COMMAND, CM_OVERRIDDEN);
    w.SendMessage(WM_COMMAND, 999); // in no table: default procedure, no call
    EXPECT_EQ((std::vector<std::string>{"base:301", "derived:302"}), w.Calls);

    // A control's notification is not a command.
    w.Calls.clear();
    // The id equals a mapped command, but the notification code and the control handle mark it as
    // a notification, so CmBaseOnly must not run.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CM_BASE_ONLY, EN_CHANGE), (LPARAM)w.HWindow);
    EXPECT_TRUE(w.Calls.empty());
}

TEST_F(WindowTest, UnmappedMessagesGetTheDefaultProcedure)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    w.SetCaption("Caption text");
    EXPECT_EQ("Caption text", w.GetWindowText());
    w.MoveWindow(10, 10, 300, 200, false);
    TRect r = w.GetWindowRect();
    TPoint centre = r.Center();
    // The hit test takes screen coordinates, which is why the centre comes from the window
    // rectangle. The answer comes from the default procedure.
    EXPECT_EQ(HTCLIENT, w.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)));
    EXPECT_EQ(&w, TWindow::GetWindowPtr(w.HWindow));
}

TEST_F(WindowTest, TimerReachesItsHandlerThroughTheLoop)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    w.Calls.clear();
    w.SetTimer(7, 10);
    // Timer messages arrive only through the queue, so the test has to pump until the first entry
    // shows up.
    EXPECT_TRUE(testenv::PumpUntil([&] { return !w.Calls.empty(); }));
    EXPECT_EQ("timer:7", w.Calls.at(0));
}

TEST_F(WindowTest, CloseAsksCanClose)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    w.AllowClose = false;
    w.SendMessage(WM_CLOSE);
    EXPECT_TRUE(w.IsWindow());
    w.AllowClose = true;
    w.SendMessage(WM_CLOSE);
    EXPECT_FALSE(w.HWindow);
    // Two questions and one destruction: the refused close stops after "canclose".
    EXPECT_EQ((std::vector<std::string>{"canclose", "canclose", "destroy"}), w.Calls);
}

TEST_F(WindowTest, WindowClosedInsideItsHandlerIsDeletedAtTheNextIdlePoint)
{
    int before = TTestWindow::Alive;
    // Allocated with new, since the loop will delete it.
    TTestWindow* w = new TTestWindow;
    w->SetFlag(TWindow::wfDeleteOnClose);
    ASSERT_TRUE(w->Create());
    // Kept apart, because the object clears its own handle when the window goes.
    HWND h = w->HWindow;
    w->Calls.clear();

    ::PostMessageA(h, WM_COMMAND, CM_CLOSE_SELF, 0);
    app.PumpWaitingMessages();
    EXPECT_FALSE(::IsWindow(h));
    // Pumping alone dispatches the messages but does not delete, so the object is still there to
    // be examined.
    EXPECT_TRUE(TApplication::IsCondemned(w));
    EXPECT_EQ((std::vector<std::string>{"canclose", "destroy", "window gone"}), w->Calls);
    EXPECT_EQ(before + 1, TTestWindow::Alive);

    // The loop's idle point deletes it.
    ::PostQuitMessage(0);
    // The quit message is already waiting, so the loop returns soon, but still deletes condemned
    // windows.
    app.MessageLoop();
    EXPECT_EQ(before, TTestWindow::Alive);
}

TEST_F(WindowTest, ChildrenAreCreatedWithTheParentAndDeletedWithIt)
{
    int before = TTestWindow::Alive;
    auto* parent = new TTestWindow;
    auto* child = new TTestWindow(parent);
    // Set before the parent is created, because the parent's Create makes the child's window from
    // these values.
    child->Attr.Id = 55;
    child->Attr.W = 20;
    child->Attr.H = 20;
    ASSERT_TRUE(parent->Create());
    ASSERT_TRUE(child->HWindow);
    EXPECT_EQ(parent->HWindow, ::GetParent(child->HWindow));
    EXPECT_EQ(child, parent->ChildWithId(55));
    EXPECT_EQ(1u, parent->NumChildren());

    // The parent asks its children whether it may close.
    child->AllowClose = false;
    // The parent itself agrees, but its CanClose also asks the child, which refuses.
    parent->CloseWindow();
    EXPECT_TRUE(parent->IsWindow());

    // Deleting asks nobody, so the child's refusal does not matter. The parent deletes the child,
    // which must not be deleted separately.
    delete parent;
    EXPECT_EQ(before, TTestWindow::Alive);
}

TEST_F(WindowTest, ExceptionInAHandlerComesOutAfterTheDispatch)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    // The exception is caught inside the window procedure and thrown again once the system call
    // has returned, so it does not cross system code.
    EXPECT_THROW(w.SendMessage(WM_COMMAND, CM_THROW), std::runtime_error);
    // Once thrown again, the held exception is cleared, or it would come out of a later, unrelated
    // dispatch.
    EXPECT_FALSE(TApplication::HasSuspendedThrow());

    w.PostMessage(WM_COMMAND, CM_THROW);
    // A posted message takes the other path: here the exception comes out of the pump.
    EXPECT_THROW(app.PumpWaitingMessages(), std::runtime_error);
    EXPECT_TRUE(w.IsWindow()); // the window lives on
}

// A class may name its own window class.
class TNamedWindow : public TWindow {
public:
    TNamedWindow() : TWindow(nullptr, "named") {}
protected:
    const char* GetClassName() override { return "TolmirTest_NamedClass_1.0"; }
    void GetWindowClass(WNDCLASSA& wc) override
    {
        // The base fills in the whole structure first; calling it after the assignment would lose
        // the style. The style is assigned, not added to, so the test can compare it exactly.
        TWindow::GetWindowClass(wc);
        wc.style = CS_DBLCLKS | CS_BYTEALIGNWINDOW;
    }
};

TEST_F(WindowTest, OwnWindowClassNameIsRegisteredAndFound)
{
    TNamedWindow w;
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.HWindow, ::FindWindowA("TolmirTest_NamedClass_1.0", nullptr));
    WNDCLASSA wc;
    ASSERT_TRUE(::GetClassInfoA(::GetModuleHandleA(nullptr), "TolmirTest_NamedClass_1.0", &wc));
    EXPECT_EQ((UINT)(CS_DBLCLKS | CS_BYTEALIGNWINDOW), wc.style);
}

TEST_F(WindowTest, MessageBoxGoesThroughTheSeamWithTheApplicationName)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    // The record of boxes is shared between tests, so old entries would upset the count of 1
    // below.
    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDNO);
    // A null title is replaced by the application's name, here "WindowTest".
    EXPECT_EQ(IDNO, w.MessageBox("Save changes?", nullptr, MB_YESNO));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("WindowTest", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(w.HWindow, testenv::MessageBoxes()[0].owner);
}

// ---------------------------------------------------------------- frames

constexpr UINT CM_CHILD_ONLY = 401;
constexpr UINT CM_FRAME_ONLY = 402;
// Handled by both the child and the frame, which shows who is asked first.
constexpr UINT CM_BOTH = 403;

class TFocusChild : public TWindow {
public:
    explicit TFocusChild(TWindow* parent) : TWindow(parent) { Attr.W = Attr.H = 50; Attr.Style |= WS_TABSTOP; }
    std::vector<std::string> Calls;
protected:
    void CmChildOnly() { Calls.push_back("child:401"); }
    void CmBoth() { Calls.push_back("child:403"); }
    void CeChildOnly(TCommandEnabler& ce) { ce.SetCheck(TCommandEnabler::Checked); }
    DECLARE_RESPONSE_TABLE(TFocusChild);
};

// Holds no CM_FRAME_ONLY, so that command passes on from the child to the frame.
DEFINE_RESPONSE_TABLE1(TFocusChild, TWindow)
    EV_COMMAND(CM_CHILD_ONLY, CmChildOnly),
    EV_COMMAND(CM_BOTH, CmBoth),
    EV_COMMAND_ENABLE(CM_CHILD_ONLY, CeChildOnly),
END_RESPONSE_TABLE;

class TTestFrame : public TFrameWindow {
public:
    TTestFrame() : TFrameWindow(nullptr, "frame") {}
    std::vector<std::string> Calls;
protected:
    void CmFrameOnly() { Calls.push_back("frame:402"); }
    void CmBoth() { Calls.push_back("frame:403"); }
    void CeFrameOnly(TCommandEnabler& ce) { ce.Enable(false); }
    DECLARE_RESPONSE_TABLE(TTestFrame);
};

DEFINE_RESPONSE_TABLE1(TTestFrame, TFrameWindow)
    EV_COMMAND(CM_FRAME_ONLY, CmFrameOnly),
    EV_COMMAND(CM_BOTH, CmBoth),
    EV_COMMAND_ENABLE(CM_FRAME_ONLY, CeFrameOnly),
END_RESPONSE_TABLE;

TEST_F(WindowTest, FrameCommandsGoToTheFocusedWindowFirst)
{
    // The application deletes the frame, and the frame its child, so the test deletes neither.
    auto* frame = new TTestFrame;
    auto* child = new TFocusChild(frame);
    app.SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOW);
    ::SetForegroundWindow(frame->HWindow);
    child->SetFocus();
    // The rest depends on the focus: without it the child would not be offered the commands.
    ASSERT_EQ(child->HWindow, ::GetFocus());

    frame->SendMessage(WM_COMMAND, CM_CHILD_ONLY);
    frame->SendMessage(WM_COMMAND, CM_FRAME_ONLY);
    frame->SendMessage(WM_COMMAND, CM_BOTH);
    EXPECT_EQ((std::vector<std::string>{"child:401", "child:403"}), child->Calls);
    EXPECT_EQ((std::vector<std::string>{"frame:402"}), frame->Calls);

    // Menu items are enabled and checked by the same route.
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, CM_CHILD_ONLY, "Child");
    ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(popup, MF_STRING, CM_FRAME_ONLY, "Frame");
    // Sent by hand as the system does before it shows a popup. The frame then offers the items to
    // the enabling handlers: the child checks 401 and the frame greys 402.
    frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, 0);
    EXPECT_TRUE(::GetMenuState(popup, CM_CHILD_ONLY, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(popup, CM_FRAME_ONLY, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(popup);

    // Closing the main window ends the loop; the application deletes it.
    frame->PostMessage(WM_CLOSE);
    EXPECT_EQ(0, app.MessageLoop());
    EXPECT_FALSE(frame->HWindow);
}

TEST_F(WindowTest, AcceleratorsOfTheFrameTranslateKeysOfItsChildren)
{
    auto* frame = new TTestFrame;
    auto* child = new TFocusChild(frame);
    ACCEL accel = {FVIRTKEY | FCONTROL, 'Y', CM_FRAME_ONLY};
    HACCEL table = ::CreateAcceleratorTableA(&accel, 1);
    // The frame uses the table but does not own it; the test destroys it after the frame.
    frame->SetAcceleratorTable(table);
    app.SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());

    // Ctrl+Y at the child, as the message loop sees it.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit means the key is down. Accelerators read Ctrl from this keyboard state, not
    // from the message, so it must be set before the call and cleared afterwards, or later keys
    // would count as Ctrl combinations.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg = {child->HWindow, WM_KEYDOWN, 'Y', 1};
    // True means the key became a command and must not be dispatched as a key.
    EXPECT_TRUE(app.ProcessAppMsg(msg));
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    app.PumpWaitingMessages();
    EXPECT_EQ((std::vector<std::string>{"frame:402"}), frame->Calls);

    // Takes the frame from the application first, so that it is deleted once.
    app.SetMainWindow(nullptr);
    delete frame;
    ::DestroyAcceleratorTable(table);
}

// ---------------------------------------------------------------- Run

class TClosingFrame : public TFrameWindow {
public:
    TClosingFrame() : TFrameWindow(nullptr, "main") { ++Alive; }
    ~TClosingFrame() override { --Alive; }
    static int Alive;
    int Refusals = 0; // CanClose says no this many times
    bool ThrowOnTimer = false;
    // Counts down with each question: with Refusals at 2 the answers are no, no, yes.
    bool CanClose() override { return Refusals-- <= 0; }
protected:
    // The timer keeps ticking every 10 ms and asks for a close each time, so Run comes to an end
    // without any user.
    void SetupWindow() override
    {
        TFrameWindow::SetupWindow();
        SetTimer(1, 10);
    }
    void EvTimer(UINT)
    {
        if (ThrowOnTimer) {
            // Stopped first, so the exception is thrown once and not again on a later tick.
            KillTimer(1);
            throw std::runtime_error("escapes the loop");
        }
        PostMessage(WM_CLOSE); // refused ones come again on the next tick
    }
    DECLARE_RESPONSE_TABLE(TClosingFrame);
};

int TClosingFrame::Alive = 0;

DEFINE_RESPONSE_TABLE1(TClosingFrame, TFrameWindow)
    EV_WM_TIMER,
END_RESPONSE_TABLE;

// Logs the stages of a run in Steps. Refusals and ThrowOnTimer must be set before Run, because
// InitMainWindow copies them into the frame.
class TTestApp : public TApplication {
public:
    TTestApp() : TApplication("TestApp", ::GetModuleHandleA(nullptr), nullptr, "one two", SW_HIDE) {}
    std::vector<std::string> Steps;
    int Refusals = 0;
    bool ThrowOnTimer = false;
    long IdleCalls = 0;
protected:
    void InitInstance() override
    {
        Steps.push_back("init");
        TApplication::InitInstance();
        // Checked after the base has run, so "created" means the main window exists and has a
        // handle.
        Steps.push_back(GetMainWindow() && GetMainWindow()->HWindow ? "created" : "none");
    }
    void InitMainWindow() override
    {
        auto* frame = new TClosingFrame;
        frame->Refusals = Refusals;
        frame->ThrowOnTimer = ThrowOnTimer;
        SetMainWindow(frame);
    }
    int TermInstance(int status) override
    {
        Steps.push_back("term");
        // Adding 40 shows that Run returns the result of this method: a quit status of 0 becomes
        // 40.
        return TApplication::TermInstance(status) + 40;
    }
    bool IdleAction(long n) override { ++IdleCalls; return TApplication::IdleAction(n); }
};

TEST(ApplicationTest, RunCreatesTheMainWindowAndEndsWhenItAgreesToClose)
{
    int before = TClosingFrame::Alive;
    TTestApp app;
    EXPECT_STREQ("one two", app.GetCmdLine());
    app.Refusals = 2;
    EXPECT_EQ(40, app.Run()); // quit status 0, through TermInstance
    EXPECT_EQ((std::vector<std::string>{"init", "created", "term"}), app.Steps);
    // By the end of Run the application has let go of the main window and deleted it, as the Alive
    // count confirms.
    EXPECT_EQ(nullptr, app.GetMainWindow());
    EXPECT_EQ(before, TClosingFrame::Alive);
    EXPECT_GT(app.IdleCalls, 0);
}

TEST(ApplicationTest, ExceptionFromAHandlerEscapesRun)
{
    TTestApp app;
    app.ThrowOnTimer = true;
    EXPECT_THROW(app.Run(), std::runtime_error);
    // There is no "term": an exception that leaves the loop skips TermInstance.
    EXPECT_EQ((std::vector<std::string>{"init", "created"}), app.Steps);
    // The application still owns its window and deletes it.
}

} // namespace
