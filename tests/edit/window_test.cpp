// The view windows under the virtual display: the configuration's MDI
// window, nested windows placed at their blocks, z-order, captions, mouse
// input in view units, the capture's scrolling on the poll clock, the
// context menu, the system menu's rows.
#include "edit/wintest.h"
#include "document/viewsvc.h"
#include "platform/seams.h"
#include "shell/frame.h"

using namespace wintest;

namespace {

// Records what a query does to its item.
struct Recorder : QVApprover {
    // -1 means the query never touched the state, which a plain false could not show.
    int enabled = -1, checked = -1;
    std::string text;
    bool textSet = false;
    void Enable(bool e) override { enabled = e; }
    void Disable() override { enabled = 0; }
    void Check(bool c) override { checked = c; }
    void Uncheck() override { checked = 0; }
    void SetText(const char* t) override
    {
        text = t ? t : "";
        textSet = true;
    }
};

// A nested window whose context-menu fetch a test counts.
class ProbeWindow : public QVWindow {
public:
    // TWindow and TFrameWindow are virtual bases, so the most derived class has to construct them
    // itself; the arguments QVWindow passes to them are not used here.
    ProbeWindow(TWindow* parent, QVView* v, QVConfig* c) : TWindow(parent, ""), TFrameWindow(parent, ""), QVWindow(parent, v, c) {}
    int fetched = 0;
protected:
    HMENU FetchContextMenu() override
    {
        ++fetched;
        return nullptr;
    }
};

// Lists the direct children from the top of the z-order down, so front() is the topmost window. A
// parent without children gives an empty list.
std::vector<HWND> ZOrder(HWND parent)
{
    std::vector<HWND> order;
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    return order;
}

// Both messages are sent, not posted, so the click has been handled when this returns. The
// coordinates are client pixels.
void Click(QVWindow* w, int x, int y)
{
    ::SendMessageA(w->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageA(w->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

} // namespace

TEST_F(ViewWindows, AConfigurationShowsInAnMdiWindowOfClassQVWindow)
{
    char cls[64] = "";
    ::GetClassNameA(top->HWindow, cls, sizeof cls);
    EXPECT_STREQ("QVWindow", cls);
    EXPECT_TRUE(IsViewWindowHandle(top->HWindow));
    EXPECT_FALSE(IsViewWindowHandle(frame.frame->HWindow));
    EXPECT_EQ(top, view->GetWindow());
    EXPECT_EQ(frame.frame->GetClientWindow()->HWindow, ::GetParent(top->HWindow));
    EXPECT_EQ(config, GetCurrentConfiguration());
    EXPECT_NE(nullptr, ::LoadIconA(::GetModuleHandleA(nullptr), "view"));
}

TEST_F(ViewWindows, MdiWindowsCascadeByOneCaptionEach)
{
    frame.frame->Show(SW_MAXIMIZE);
    Pump();
    // The fixture has already opened a window, so the cascade restarts here; otherwise the first
    // position would depend on how many came before.
    QVMDIChildWindow::ResetCascade();
    QVConfig* a = NewConfiguration();
    QVConfig* b = NewConfiguration();
    ASSERT_TRUE(a && b && a->GetWindow() && b->GetWindow());
    for (QVMDIChildWindow* w : {a->GetWindow(), b->GetWindow()})
        if (w->IsZoomed()) w->Show(SW_RESTORE);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(TPoint(0, 0), InParent(a->GetWindow()).TopLeft());
    EXPECT_EQ(TPoint(caption, caption), InParent(b->GetWindow()).TopLeft());
}

TEST_F(ViewWindows, TheCascadeModulusIsAtLeastOne)
{
    // A remainder by 0 is undefined, so the modulus must not fall below 1 even where the screen is
    // smaller than one caption, as in the case 10 over 20.
    struct Case { int screen, caption, modulus; };
    const Case cases[] = {{768, 19, 4}, {1024, 20, 5}, {160, 20, 1}, {100, 20, 1}, {10, 20, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.modulus, QVMDIChildWindow::CascadeModulus(c.screen, c.caption)) << c.screen << "/" << c.caption;
}

TEST_F(ViewWindows, AChildViewOpensInsideAtItsBlocksLeftEdge48UnitsBelowItsTop)
{
    QVParentObject* block = AddBlock(view, 60, 30, 40, 20);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(top->HWindow, ::GetParent(w->HWindow));
    EXPECT_TRUE(IsViewWindowHandle(w->HWindow));
    EXPECT_TRUE(block->GetBlockFlags() & BlockWindowOpen);
    // The block is at (60, 30): x is kept, and 30 + 48 gives 78.
    EXPECT_EQ(TPoint(60, 78), InParent(w).TopLeft());

    // One level deeper: still a child of the configuration's window.
    QVParentObject* inner = AddBlock(block->GetChildView(), 30, 20, 20, 20);
    QVWindow* w2 = OpenChild(inner);
    ASSERT_NE(nullptr, w2);
    EXPECT_EQ(top->HWindow, ::GetParent(w2->HWindow));
    TRect outer = InParent(w);
    TPoint client(0, 0);
    ::ClientToScreen(w->HWindow, &client);
    ::ScreenToClient(top->HWindow, &client);
    // The second window is a sibling of the first, but its block lies in the first one's client
    // area. So that area's origin, converted into the top window's client coordinates, is added to
    // the block's (30, 20) and the 48 units.
    EXPECT_EQ(TPoint(client.x + 30, client.y + 20 + 48), InParent(w2).TopLeft()) << outer.left << "," << outer.top;

    // Opening again leaves the window alone.
    block->GetChildView()->OpenWindow();
    EXPECT_EQ(w, block->GetChildView()->GetWindow());
}

// A window placed automatically and then moved up stays there at a zoom:
// below the block, but never lower than where it stands.
TEST_F(ViewWindows, AnOpenChildWindowNeverMovesDownAtAZoom)
{
    QVParentObject* block = AddBlock(view, 60, 30, 40, 20);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(TPoint(60, 78), InParent(w).TopLeft());
    ::SetWindowPos(w->HWindow, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The rows are found by their percentage, so the test does not depend on the order of the zoom
    // table; -1 marks a row not found.
    int hundred = -1, double_ = -1;
    for (int i = 0; i < ZoomRows; ++i) {
        if (ZoomTableRow(i).percent == 100) hundred = i;
        if (ZoomTableRow(i).percent == 200) double_ = i;
    }
    ASSERT_TRUE(hundred >= 0 && double_ >= 0);
    QVUserCommand zoomIn(static_cast<unsigned long>(ZoomFirstCommand + double_));
    ASSERT_TRUE(w->CmZoom(zoomIn));
    // x follows the block from 60 to 120. The place below the block moves down at 200 percent, so
    // y keeps the higher 40.
    EXPECT_EQ(TPoint(120, 40), InParent(w).TopLeft());
    QVUserCommand back(static_cast<unsigned long>(ZoomFirstCommand + hundred));
    ASSERT_TRUE(w->CmZoom(back));
    EXPECT_EQ(TPoint(60, 40), InParent(w).TopLeft());

    // Moved below its place, it comes up to it.
    ::SetWindowPos(w->HWindow, nullptr, 60, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Here 120 is lower than the block's place at 78, so the placement pulls the window up.
    w->RestorePlacement();
    EXPECT_EQ(TPoint(60, 78), InParent(w).TopLeft());
}

// Minimized, the configuration's window keeps in its view the placement it
// goes back to: a save would write the icon's otherwise.
TEST_F(ViewWindows, AMinimizedWindowKeepsItsRestoredPlacementInTheView)
{
    TSize outer = QVWindow::ClientToWindowSize(TSize(300, 200));
    ::SetWindowPos(top->HWindow, nullptr, 20, 30, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    TSize size = view->WindowSize();
    TPoint at = view->WindowPosition();
    EXPECT_EQ(TPoint(20, 30), at);
    top->Show(SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(top->IsIconic());
    EXPECT_EQ(size, view->WindowSize());
    EXPECT_EQ(at, view->WindowPosition());
    top->Show(SW_RESTORE);
    Pump();
    EXPECT_EQ(size, view->WindowSize());
    EXPECT_EQ(at, view->WindowPosition());
}

TEST_F(ViewWindows, ClickingAParentKeepsItsNestedWindowsAboveItInOrder)
{
    QVParentObject* b1 = AddBlock(view, 10, 10, 20, 20);
    QVWindow* w1 = OpenChild(b1);
    QVParentObject* b2 = AddBlock(b1->GetChildView(), 10, 10, 20, 20);
    QVWindow* w2 = OpenChild(b2);
    QVParentObject* b3 = AddBlock(b2->GetChildView(), 10, 10, 20, 20);
    QVWindow* w3 = OpenChild(b3);
    ASSERT_TRUE(w1 && w2 && w3);

    // Without strict order the clicked window comes to the front, even over windows opened from
    // its own blocks.
    IniWriteString("Tolmir", "StrictZOrder", "False");
    Click(w1, 150, 100);
    EXPECT_EQ(w1->HWindow, ZOrder(top->HWindow).front());

    // With strict order the windows opened from the clicked one stay above it, so a click on w2
    // leaves w3 on top, and a click on w1 gives w3, w2, w1. All three are siblings in the parent's
    // child list, which is why one walk shows the order.
    IniWriteString("Tolmir", "StrictZOrder", "True");
    Click(w2, 150, 100);
    std::vector<HWND> order = ZOrder(top->HWindow);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(w3->HWindow, order[0]);
    EXPECT_EQ(w2->HWindow, order[1]);
    Click(w1, 150, 100);
    order = ZOrder(top->HWindow);
    EXPECT_EQ((std::vector<HWND>{w3->HWindow, w2->HWindow, w1->HWindow}),
              std::vector<HWND>(order.begin(), order.begin() + 3));
}

TEST_F(ViewWindows, ANestedCaptionShows48CharactersAndAnEllipsis)
{
    QVParentObject* block = AddBlock(view, 10, 10, 20, 20);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    std::string text = std::string("line one\r\nline two") + std::string(42, 'x');
    ASSERT_EQ(60u, text.size());
    block->GetChildView()->SetName(text.c_str());
    // The cut counts the raw text: 8 + 2 + 8 characters of the two lines leave 30 of the x's
    // within 48. The line break then shrinks to one space, so 47 characters stand before the dots.
    EXPECT_EQ("line one line two" + std::string(30, 'x') + "...", w->GetWindowText());
    block->GetChildView()->SetName("short\nname");
    EXPECT_EQ("short name", w->GetWindowText());

    // The configuration's window shows the text unchanged.
    std::string longName(60, 'n');
    WindowSetCaption(top, longName.c_str());
    EXPECT_EQ(longName, top->GetWindowText());
}

TEST_F(ViewWindows, PressesReachTheViewInViewUnitsAtEveryZoomScrolled)
{
    // A drawing much larger than the window, so both axes scroll.
    Fill* distant = new Fill(3000, 3000, 10, 10, RGB(0, 0, 255));
    QVObjectList list = viewtest::ListOf({distant});
    view->InsertObjects(list);
    view->ChangeMode(MODE_EDIT);
    for (unsigned long zoom : {634ul, 625ul, 629ul}) {
        QVUserCommand command(zoom);
        ASSERT_TRUE(top->Execute(command));
        top->AdjustScroller();
        TScroller* s = top->GetScroller();
        // On a shorter range the scroller could not reach column 3, and the expected position
        // below would not hold.
        ASSERT_GT(s->XRange, 3);
        s->ScrollTo(3, 2);
        int unit = CurrentZoom().scrollUnit;
        ::SendMessageA(top->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
        ASSERT_TRUE(view->IsRubberBanding());
        // The press is in device pixels of the visible area; three scroll steps of one unit each
        // are added before the conversion to view units. At a unit of 8, for example, the device x
        // is 10 + 24 = 34.
        EXPECT_EQ(QVWindow::DeviceToView(10 + 3 * unit), view->RubberBand()->startx) << zoom;
        EXPECT_EQ(QVWindow::DeviceToView(20 + 2 * unit), view->RubberBand()->starty) << zoom;
        ::SendMessageA(top->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
        EXPECT_FALSE(view->IsButtonHeld());
    }
}

TEST_F(ViewWindows, HoldingTheButtonOutsideTheWindowScrollsOnEveryTick)
{
    Fill* distant = new Fill(5000, 10, 10, 10, RGB(0, 0, 255));
    QVObjectList list = viewtest::ListOf({distant});
    view->InsertObjects(list);
    view->ChangeMode(MODE_EDIT);
    TScroller* s = top->GetScroller();
    ASSERT_GT(s->XRange, 10);
    ::SendMessageA(top->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    ASSERT_EQ(top->HWindow, ::GetCapture());
    ASSERT_TRUE(top->IsCapturing());
    TRect c = top->GetClientRect();
    TPoint outside(c.right + 40, 20);
    // The cursor source answers in screen coordinates, so the point 40 pixels right of the client
    // area is converted in place.
    top->ClientToScreen(outside);
    // The lambda below captures nothing, so the point has to be static for it to read. The value
    // is assigned separately because a static initializer runs only once per process.
    static TPoint cursor;
    cursor = outside;
    seam::SetCursorPosSource([](POINT* p) -> BOOL { *p = cursor; return TRUE; });
    Pump();
    ASSERT_EQ(top->HWindow, ::GetCapture());
    ASSERT_TRUE(s->AutoMode);
    long before = s->XPos;
    PollTimerTick();
    long once = s->XPos;
    PollTimerTick();
    long twice = s->XPos;
    EXPECT_GT(once, before);
    EXPECT_GT(twice, once);
    ::SendMessageA(top->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(c.right + 40, 20));
    EXPECT_FALSE(top->IsCapturing());
    long released = s->XPos;
    // After the release the cursor is still outside, so only the ended capture can keep the
    // position still.
    PollTimerTick();
    EXPECT_EQ(released, s->XPos);
    seam::SetCursorPosSource(nullptr);
}

TEST_F(ViewWindows, ARightClickDuringACaptureShowsNoMenu)
{
    QVParentObject* block = AddBlock(view, 10, 10, 20, 20);
    ProbeWindow* probe = new ProbeWindow(top, block->GetChildView(), config);
    ASSERT_TRUE(probe->Create());
    EXPECT_EQ(probe, block->GetChildView()->GetWindow());
    probe->SetCapture();
    ::SendMessageA(probe->HWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    // The capture is still held, so the right press must not even fetch the menu.
    EXPECT_EQ(0, probe->fetched);
    ::ReleaseCapture();
    ::SendMessageA(probe->HWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(1, probe->fetched);
    block->CloseChildWindow();
    EXPECT_EQ(nullptr, block->GetChildView()->GetWindow());
    // Closing detaches the view at once but leaves the window object condemned; this frees it
    // before the fixture ends.
    TApplication::DeleteCondemned();
}

TEST_F(ViewWindows, NextWindowAndTheSystemMenuFollowTheirRows)
{
    Recorder none;
    QVUserCommand next(750);
    EXPECT_TRUE(top->Query(next, none));
    EXPECT_EQ(0, none.enabled);

    QVParentObject* a = AddBlock(view, 10, 10, 20, 20);
    QVWindow* wa = OpenChild(a);
    Recorder one;
    top->Query(next, one);
    // The configuration's window needs just one nested window to go to, whereas a nested one needs
    // a sibling.
    EXPECT_EQ(1, one.enabled);
    // An only nested window has no other sibling to go to.
    Recorder alone;
    wa->Query(next, alone);
    EXPECT_EQ(0, alone.enabled);
    QVParentObject* b = AddBlock(view, 100, 10, 20, 20);
    QVWindow* wb = OpenChild(b);
    Recorder two;
    wa->Query(next, two);
    EXPECT_EQ(1, two.enabled);
    ASSERT_TRUE(wa->Execute(next));
    EXPECT_EQ(wb->HWindow, ::GetFocus());

    // The nested system menu: Move, Size, Close, Next Window, Window Properties.
    HMENU sys = ::GetSystemMenu(wa->HWindow, FALSE);
    ASSERT_NE(nullptr, sys);
    // Positions 2 and 4 hold none of the five commands, so the checks go 0, 1, 3, 5, 6.
    EXPECT_EQ((UINT)SC_MOVE, ::GetMenuItemID(sys, 0));
    EXPECT_EQ((UINT)SC_SIZE, ::GetMenuItemID(sys, 1));
    EXPECT_EQ((UINT)SC_CLOSE, ::GetMenuItemID(sys, 3));
    EXPECT_EQ(750u, ::GetMenuItemID(sys, 5));
    EXPECT_EQ(153u, ::GetMenuItemID(sys, 6));
    char text[64] = "";
    ::GetMenuStringA(sys, 5, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("&Next Window", text);

    // Size and Move by the placement modes; Close by privilege bit 1.
    QVView* child = a->GetChildView();
    // A fixed size and a fixed position gray Size and Move. The states are refreshed by the
    // WM_INITMENUPOPUP message, so it has to be sent again after each change of mode or privilege.
    child->SetSizeMode(1);
    child->SetPositionMode(2);
    ::SendMessageA(wa->HWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, TRUE));
    EXPECT_TRUE(::GetMenuState(sys, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(sys, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    child->SetSizeMode(0);
    child->SetPositionMode(1);
    // Level 0 lacks the privilege for Close, so that row turns gray while Size comes back with
    // size mode 0.
    testenv::LogOnLevel(0);
    ::SendMessageA(wa->HWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, TRUE));
    EXPECT_FALSE(::GetMenuState(sys, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(ViewWindows, TheCinemaWindowRefusesCloseMinimizeAndRestoreWithABeep)
{
    // The personality is checked on a newly opened frame, so the configuration and the fixture's
    // frame are shut down first, in that order.
    ConfigManagerExit();
    testenv::CloseTestFrame(frame.frame);
    frame.frame = testenv::OpenTestFrame("C:\\Tolmir\\zt500.exe");
    ASSERT_TRUE(IsCinemaPersonality());
    // Static so that the lambda can count without a capture; the assignment below resets it when
    // the test runs again in the same process.
    static int beeps = 0;
    beeps = 0;
    seam::SetMessageBeep([](UINT) -> BOOL { ++beeps; return TRUE; });
    QVMDIChildWindow* w = new QVMDIChildWindow(nullptr, nullptr, nullptr);
    ASSERT_TRUE(w->Create());
    EXPECT_TRUE(w->IsZoomed());
    HWND h = w->HWindow;
    for (WPARAM sc : {(WPARAM)SC_CLOSE, (WPARAM)SC_MINIMIZE, (WPARAM)SC_RESTORE})
        ::SendMessageA(h, WM_SYSCOMMAND, sc, 0);
    EXPECT_EQ(3, beeps);
    // A close that got through would have destroyed the handle.
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_TRUE(w->IsZoomed());
    seam::SetMessageBeep(nullptr);
    delete w;
}
