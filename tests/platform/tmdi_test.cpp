// MDI: the frame's client, children made through WM_MDICREATE, activation,
// closing a child and the routing of frame commands to the active child.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/tapp.h"
#include "platform/tmdi.h"
#include "support/testenv.h"

namespace {

// Exercises the MDI classes on a real frame and client window. The fixture makes a frame that the
// application owns, then takes the client from it; tests allocate children with new, and these
// belong to the client. A command sent to the frame is offered to the active child before the
// frame's own table. A closed child loses its window at once, but its object waits until the
// condemned windows are deleted, which the Alive counter makes visible. The last part repeats this
// with a class that reaches TWindow through shared virtual bases.
constexpr UINT CM_CHILD = 501;
constexpr UINT CM_FRAME = 502;

// Calls logs commands and activation changes in order, and Alive counts the objects that exist,
// with or without a window.
class TTestChild : public TMDIChild {
public:
    TTestChild(TMDIClient& client, const char* title) : TMDIChild(client, title) { ++Alive; }
    ~TTestChild() override { --Alive; }
    static int Alive;
    std::vector<std::string> Calls;
    bool AllowClose = true;
    bool CanClose() override { return AllowClose; }
protected:
    void CmChild() { Calls.push_back(std::string("cmd:") + GetCaption()); }
    void EvMDIActivate(HWND activated, HWND deactivated)
    {
        // WM_MDIACTIVATE goes to both the child gaining and the child losing the activation, with
        // the same two handles. Comparing with its own handle tells a child which of them it is.
        Calls.push_back(activated == HWindow ? "activated" : "deactivated");
        TMDIChild::EvMDIActivate(activated, deactivated);
    }
    DECLARE_RESPONSE_TABLE(TTestChild);
};

int TTestChild::Alive = 0;

DEFINE_RESPONSE_TABLE1(TTestChild, TMDIChild)
    EV_COMMAND(CM_CHILD, CmChild),
    EV_WM_MDIACTIVATE,
END_RESPONSE_TABLE;

class TTestMDIFrame : public TMDIFrame {
public:
    TTestMDIFrame() : TMDIFrame("MDI frame", TResId()) {}
    int FrameCommands = 0;
protected:
    void CmFrame() { ++FrameCommands; }
    DECLARE_RESPONSE_TABLE(TTestMDIFrame);
};

DEFINE_RESPONSE_TABLE1(TTestMDIFrame, TMDIFrame)
    EV_COMMAND(CM_FRAME, CmFrame),
END_RESPONSE_TABLE;

class MDITest : public ::testing::Test {
protected:
    MDITest() : app("MDITest")
    {
        frame = new TTestMDIFrame;
        // The application now owns the frame. A test that deletes the frame itself must first call
        // SetMainWindow(nullptr).
        app.SetMainWindow(frame);
    }
    void SetUp() override
    {
        // Not shown: the frame passes commands to the active child even
        // when the focus is elsewhere.
        ASSERT_TRUE(frame->Create());
        client = frame->GetClientWindow();
        ASSERT_TRUE(client && client->HWindow);
    }
    TApplication app;
    TTestMDIFrame* frame;
    TMDIClient* client = nullptr;
};

TEST_F(MDITest, FrameMakesARealMDIClient)
{
    char cls[32] = "";
    ::GetClassNameA(client->HWindow, cls, sizeof cls);
    EXPECT_EQ(0, ::lstrcmpiA("MDICLIENT", cls));
    EXPECT_EQ(frame->HWindow, ::GetParent(client->HWindow));
    EXPECT_EQ(client, TWindow::GetWindowPtr(client->HWindow));
    EXPECT_EQ(nullptr, client->GetActiveMDIChild());
    // Its own attributes survive becoming the frame's client.
    EXPECT_TRUE(client->GetStyle() & WS_BORDER);
    // The client window, border included, fills the whole client area of the frame.
    EXPECT_EQ(frame->GetClientRect().Size(), client->GetWindowRect().Size());
}

TEST_F(MDITest, ChildrenAreMadeThroughTheClientAndActivated)
{
    auto* a = new TTestChild(*client, "A");
    auto* b = new TTestChild(*client, "B");
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    EXPECT_EQ(client->HWindow, ::GetParent(a->HWindow));
    EXPECT_TRUE(::GetWindowLongA(a->HWindow, GWL_EXSTYLE) & WS_EX_MDICHILD);

    // Starts as true, so false afterwards proves the call wrote it.
    bool maximized = true;
    // The child created last is the active one.
    EXPECT_EQ(b, client->GetActiveMDIChild(&maximized));
    EXPECT_FALSE(maximized);

    // Creation already logged activations; without clearing, the exact comparisons below would
    // fail.
    a->Calls.clear();
    b->Calls.clear();
    a->Activate();
    EXPECT_EQ(a, client->GetActiveMDIChild());
    EXPECT_EQ((std::vector<std::string>{"activated"}), a->Calls);
    EXPECT_EQ((std::vector<std::string>{"deactivated"}), b->Calls);

    ::SendMessageA(client->HWindow, WM_MDIMAXIMIZE, (WPARAM)a->HWindow, 0);
    client->GetActiveMDIChild(&maximized);
    EXPECT_TRUE(maximized);
}

TEST_F(MDITest, FrameCommandsGoToTheActiveChildThenTheFrame)
{
    auto* a = new TTestChild(*client, "A");
    auto* b = new TTestChild(*client, "B");
    ASSERT_TRUE(a->Create() && b->Create());
    a->Activate();
    frame->SendMessage(WM_COMMAND, CM_CHILD);
    frame->SendMessage(WM_COMMAND, CM_FRAME);
    // Just the last entry is compared, because creating and activating the children filled the log
    // before it. It also shows that CM_FRAME, which no child handles, left nothing in it.
    EXPECT_EQ((std::vector<std::string>{"cmd:A"}), std::vector<std::string>(a->Calls.end() - 1, a->Calls.end()));
    EXPECT_EQ(1, frame->FrameCommands);
    b->Activate();
    b->Calls.clear();
    frame->SendMessage(WM_COMMAND, CM_CHILD);
    EXPECT_EQ((std::vector<std::string>{"cmd:B"}), b->Calls);
}

TEST_F(MDITest, ClosedChildIsDeletedLaterAndTheFrameAsksItsChildren)
{
    int before = TTestChild::Alive;
    auto* a = new TTestChild(*client, "A");
    auto* b = new TTestChild(*client, "B");
    ASSERT_TRUE(a->Create() && b->Create());

    // The close box of a child: through CanClose, then destroyed.
    a->SendMessage(WM_CLOSE);
    EXPECT_FALSE(a->HWindow);
    // The window is gone but the object remains, marked for later deletion, so a handler still
    // running on it could finish.
    EXPECT_TRUE(TApplication::IsCondemned(a));
    EXPECT_EQ(b, client->GetActiveMDIChild());
    TApplication::DeleteCondemned();
    // One more than before: a is deleted and b is still open.
    EXPECT_EQ(before + 1, TTestChild::Alive);

    // The frame does not close while a child refuses.
    b->AllowClose = false;
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(frame->IsWindow());
    b->AllowClose = true;
    // Destroys the window of b; its object is still counted until the loop below deletes it.
    EXPECT_TRUE(client->CloseChildren());
    EXPECT_FALSE(b->HWindow);

    // Posted, so the close is handled inside MessageLoop, which then ends with status 0.
    frame->PostMessage(WM_CLOSE);
    EXPECT_EQ(0, app.MessageLoop());
    EXPECT_EQ(before, TTestChild::Alive);
}

TEST_F(MDITest, DeletingTheFrameDeletesOpenChildren)
{
    int before = TTestChild::Alive;
    ASSERT_TRUE((new TTestChild(*client, "A"))->Create());
    ASSERT_TRUE((new TTestChild(*client, "B"))->Create());
    EXPECT_EQ(before + 2, TTestChild::Alive);
    // Without this the application would still hold the frame and delete it a second time.
    app.SetMainWindow(nullptr);
    delete frame;
    TApplication::DeleteCondemned();
    EXPECT_EQ(before, TTestChild::Alive);
}

TEST_F(MDITest, WindowMenuListsTheChildren)
{
    HMENU bar = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    HMENU window = ::CreatePopupMenu();
    ::AppendMenuA(file, MF_STRING, 100, "&Open");
    ::AppendMenuA(window, MF_STRING, 200, "&Cascade");
    ::AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    ::AppendMenuA(bar, MF_POPUP, (UINT_PTR)window, "&Window");
    // The search has to pick the Window popup and not File, which comes first in the bar.
    EXPECT_EQ(window, frame->FindChildMenu(bar));
    ASSERT_TRUE(frame->SetMenu(bar));
    ASSERT_TRUE((new TTestChild(*client, "Listed"))->Create());
    ::DrawMenuBar(frame->HWindow);
    char text[64] = "";
    // The system appends the child list to the end of the menu, so the first child is the last
    // item, at n - 1.
    int n = ::GetMenuItemCount(window);
    ::GetMenuStringA(window, n - 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_NE(std::string::npos, std::string(text).find("Listed"));
    EXPECT_EQ(TMDIClient::FirstChildId, ::GetMenuItemID(window, n - 1));

    // Removing the menu bar leaves the menu to its owner.
    EXPECT_TRUE(frame->SetMenu(nullptr));
    EXPECT_EQ(nullptr, ::GetMenu(frame->HWindow));
    // A menu no longer attached to a window is not destroyed with it, so the test has to destroy
    // the bar.
    EXPECT_TRUE(::IsMenu(bar));
    ::DestroyMenu(bar);
}

// A window class that is a frame of its own and, in a second class, also an
// MDI child: TFrameWindow and TWindow are shared virtual bases.
constexpr UINT CM_VIEW = 601;

// As a virtual base, TFrameWindow is constructed by the most derived class, and the initializer
// given here is then skipped. The Init calls in the constructor body run in either case, so the
// class works both alone and as a base of TMDIViewWindow.
class TViewWindow : public virtual TFrameWindow {
public:
    explicit TViewWindow(TWindow* parent) : TFrameWindow(parent, "")
    {
        TWindow::Init(parent, "", nullptr);
        TFrameWindow::Init(nullptr, false);
        Attr.Style |= WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL;
    }
    int ViewCommands = 0;
protected:
    const char* GetClassName() override { return "TolmirTest_ViewWindow"; }
    void CmView() { ++ViewCommands; }
    DECLARE_RESPONSE_TABLE(TViewWindow);
};

DEFINE_RESPONSE_TABLE1(TViewWindow, TFrameWindow)
    EV_COMMAND(CM_VIEW, CmView),
END_RESPONSE_TABLE;

class TMDIViewWindow : public TViewWindow, public virtual TMDIChild {
public:
    // The most derived class must construct the virtual bases itself. TWindow, TFrameWindow and
    // TMDIChild come first, then TViewWindow, whose body runs Init again; this body is last, so
    // the styles added here stay.
    explicit TMDIViewWindow(TMDIClient& client)
        : TWindow(&client, ""), TFrameWindow(&client, ""), TMDIChild(client, ""), TViewWindow(&client)
    {
        // The view's style, as an MDI child.
        Attr.Style |= WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    }
protected:
    // Both bases name a class: this one settles it.
    const char* GetClassName() override { return "TolmirTest_MDIViewWindow"; }
    DECLARE_RESPONSE_TABLE(TMDIViewWindow);
};

// Two base tables are searched, so CM_VIEW is found through TViewWindow and the MDI messages
// through TMDIChild.
DEFINE_RESPONSE_TABLE2(TMDIViewWindow, TViewWindow, TMDIChild)
END_RESPONSE_TABLE;

TEST_F(MDITest, ClassWithSharedVirtualBasesWorksAsAnMDIChild)
{
    auto* view = new TMDIViewWindow(*client);
    EXPECT_EQ(client, view->Parent);
    // The flag must still hold after the Init calls in TViewWindow, which run later than the
    // TMDIChild constructor.
    EXPECT_TRUE(view->IsFlagSet(TWindow::wfDeleteOnClose));
    ASSERT_TRUE(view->Create());
    EXPECT_TRUE(::GetWindowLongA(view->HWindow, GWL_EXSTYLE) & WS_EX_MDICHILD);
    EXPECT_EQ(view, client->GetActiveMDIChild());
    frame->SendMessage(WM_COMMAND, CM_VIEW);
    EXPECT_EQ(1, view->ViewCommands);
    view->SetCaption("Renamed");
    EXPECT_EQ("Renamed", view->GetWindowText());

    view->CloseWindow();
    EXPECT_FALSE(view->HWindow);
    EXPECT_EQ(nullptr, client->GetActiveMDIChildHandle());
    TApplication::DeleteCondemned();
    EXPECT_EQ(0u, client->NumChildren());
}

} // namespace
