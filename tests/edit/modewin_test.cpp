// The editing modes in view windows under the virtual display: sets dropped,
// inserted and made by the object-kind menu placed; a drag with the real
// mouse; Window Properties, Prepare and Un-Prepare, their
// undo, from keys and the system menu, recreating the window that runs them.
#include "edit/wintest.h"
#include "document/objwire.h"
#include "document/painttest.h"
#include "document/undo.h"
#include "edit/objmenu.h"
#include "edit/viewpast.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "support/dialogscript.h"
#include <shlobj.h>
#include <cstring>
#include <string>

using namespace wintest;

namespace {

// Builds what the shell passes with WM_DROPFILES: a DROPFILES header followed by the file names.
// The caller gets the block; by the shell's convention the window that takes the message releases
// it with DragFinish.
HDROP MakeDrop(const std::string& name, POINT at)
{
    // The 2 is for the name's own terminator and the empty name that ends the list. GMEM_ZEROINIT
    // supplies the second and leaves fWide and fNC at 0, so the name is read as ANSI and the point
    // as client coordinates.
    size_t bytes = sizeof(DROPFILES) + name.size() + 2;
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES* d = static_cast<DROPFILES*>(::GlobalLock(g));
    // An offset from the start of the block, not a pointer: the names begin right after the
    // header.
    d->pFiles = sizeof(DROPFILES);
    d->pt = at;
    memcpy(reinterpret_cast<char*>(d) + sizeof(DROPFILES), name.c_str(), name.size() + 1);
    ::GlobalUnlock(g);
    return static_cast<HDROP>(g);
}

class ModeWindows : public ViewWindows {
protected:
    RWCString NewestUndo() const { return config->NewestUndo() ? config->NewestUndo()->GetDescription() : RWCString(); }
    int NewestMode() const
    {
        auto* u = dynamic_cast<UndoObject*>(config->NewestUndo());
        // -1 stands both for no record at all and for a record that is not an UndoObject, since
        // the cast of a null pointer gives null.
        return u ? u->Mode() : -1;
    }
    // A key pressed with Ctrl through the application's message handling.
    bool CtrlKey(TApplication& app, BYTE vk)
    {
        // SetKeyboardState replaces the state of all 256 keys, so the current state is read first
        // and only Ctrl is changed in it.
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        // The key goes to whatever window has the focus now, so a test must focus the window it
        // means before calling. The message is handed straight to ProcessAppMsg and is not queued;
        // the result says whether it was taken.
        MSG msg = {::GetFocus(), WM_KEYDOWN, vk, 1};
        bool taken = app.ProcessAppMsg(msg);
        // Ctrl is let go again in the thread's key state, or later input in the same test would be
        // read as Ctrl combinations.
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        return taken;
    }
};

} // namespace

TEST_F(ModeWindows, DroppedInsertedAndNewObjectsAreEachPlaced)
{
    std::string dvc = dir.file("Amp.dvc");
    cfgtest::WriteView(dvc, 7);
    SetFocusView(view);
    view->ChangeMode(MODE_EDIT);
    size_t count = view->Objects().entries();
    ::SendMessageA(top->HWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(dvc, POINT{30, 40})), 0);
    ASSERT_EQ(count + 1, view->Objects().entries());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    // Nothing stays parked after a drop: it is placed at its own point, without the click that
    // Insert needs below.
    EXPECT_EQ(nullptr, pasteready);
    EXPECT_EQ(RWCString("add device"), NewestUndo());
    EXPECT_EQ("Inserted", frame.Field(1));

    // Insert (206) parks the last device; the next click places it.
    QVUserCommand insert(206);
    ASSERT_TRUE(top->Execute(insert));
    EXPECT_EQ(MODE_PASTE, GetViewMode());
    EXPECT_EQ("Select Location", frame.Field(1));
    view->ButtonDown(200, 100);
    ASSERT_EQ(count + 2, view->Objects().entries());
    // The click at (200, 100) lands on the nearest multiples of three, 67 * 3 = 201 and 33 * 3 =
    // 99. The new device is the last in the view's list.
    EXPECT_EQ(TPoint(201, 99), TPoint(view->Objects().last()->GetBounds().left, view->Objects().last()->GetBounds().top));
    EXPECT_EQ(RWCString("add device"), NewestUndo());
    // The click came in paste mode, but the record holds Edit mode, the one the insertion started
    // from.
    EXPECT_EQ(MODE_EDIT, NewestMode());

    // An object-kind item the same way.
    InitObjectModules();
    // The menu lists the kinds registered when it is first made: made afresh,
    // it holds the test's own kinds too, so the item is found by its name.
    QVobjectMenu::DeleteInstance();
    HMENU popup = CreateObjectMenuPopup();
    UINT graphicId = 0;
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        char name[64] = {};
        ::GetMenuStringA(popup, static_cast<UINT>(i), name, sizeof name, MF_BYPOSITION);
        // The buffer is cleared on each pass, so an item without text, such as a separator,
        // compares as an empty name and not as the one before it.
        if (std::string(name) == "Graphic") graphicId = ::GetMenuItemID(popup, i);
    }
    ASSERT_NE(0u, graphicId);
    QVUserCommand graphic(graphicId);
    ASSERT_TRUE(top->Execute(graphic));
    EXPECT_EQ(MODE_PASTE, GetViewMode());
    view->ButtonDown(300, 150);
    EXPECT_EQ(count + 3, view->Objects().entries());
    EXPECT_STREQ("Graphic", view->Objects().last()->GetTypeName());
    EXPECT_EQ(RWCString("add object"), NewestUndo());
    // One record each for the drop, the inserted device and the new object; parking an object adds
    // none.
    EXPECT_EQ(3u, config->UndoCount());
    ::DestroyMenu(popup);
    view->ChangeMode(MODE_GESTURE);
    ExitObjectModules();
}

// A drag with the system's own mouse: the pointer pressed, moved and
// released on the screen.
TEST_F(ModeWindows, ARealMouseDragMovesADeviceWithItsWire)
{
    // With no delay the objects follow the pointer at once. The outline test further down leaves
    // the delay in force instead.
    IniWriteString("Tolmir", "ObjectMoveDelay", "0");
    // This local ends with the test body, while the view lives on until TearDown. That is why the
    // devices and the wire are taken out and destroyed at the end here.
    painttest::ObjectModules modules;
    auto device = [](long ins, long outs, long x, long y) {
        auto* d = dynamic_cast<QVHierarchialParentObject*>(CreateShortHand(51));
        d->SetCount(0, ins);
        d->SetCount(2, outs);
        // Brings the nodes into line with the counts just set; the wire below needs the first
        // output of a and the first input of b.
        d->RectifyNodes();
        MoveInfo to = {1, x, y, 1, 1, 0};
        d->Move(&to);
        return d;
    };
    QVHierarchialParentObject* a = device(0, 1, 30, 30);
    QVHierarchialParentObject* b = device(1, 0, 200, 30);
    QVObjectList devices = viewtest::ListOf({a, b});
    // The devices go in first because InsertNewObjects gives fresh ids: a node id read before it
    // could differ from the one the wire must name.
    view->InsertNewObjects(devices);
    QVWireObject* wire = new QVWireObject(a->Nodes(2).first()->GetId(RegKindNode), b->Nodes(0).first()->GetId(RegKindNode));
    QVObjectList list = viewtest::ListOf({wire});
    view->InsertObjects(list);
    view->ChangeMode(MODE_EDIT);
    ::SetForegroundWindow(frame.frame->HWindow);
    top->SetFocus();
    Pump();
    TRect wireWas = wire->GetBounds();
    TPoint from = top->ViewToClient(TPoint(40, 40)), to = top->ViewToClient(TPoint(40, 100));
    top->ClientToScreen(from);
    top->ClientToScreen(to);
    MouseTo(from);
    Drain();
    Button(true);
    for (int i = 1; i <= 4; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target. For a
        // distance of 60 the steps stand at 15, 30, 45 and 60. The drain after each lets the view
        // handle that move before the next, as Windows merges waiting mouse moves into one.
        MouseTo(TPoint(from.x, from.y + (to.y - from.y) * i / 4));
        Drain();
    }
    Button(false);
    // The release comes back through the system's input queue, so the test waits for both signs of
    // the end: the view idle and the record made.
    EXPECT_TRUE(testenv::PumpUntil([&] { return !view->IsBusy() && NewestUndo() == RWCString("move"); }, 10000));
    EXPECT_EQ(TPoint(30, 90), TPoint(a->GetBounds().left, a->GetBounds().top));
    EXPECT_NE(wireWas, wire->GetBounds());
    EXPECT_EQ("Object moved", frame.Field(1));
    EXPECT_EQ(RWCString("move"), NewestUndo());
    config->Undo();
    EXPECT_EQ(TPoint(30, 30), TPoint(a->GetBounds().left, a->GetBounds().top));
    // Only the device was dragged, yet the single undo must put back the wire's course as well.
    EXPECT_EQ(wireWas, wire->GetBounds());
    IniWriteString("Tolmir", "ObjectMoveDelay", nullptr);
    view->ChangeMode(MODE_GESTURE);
    // Gone before the node pictures are.
    QVObjectList all = viewtest::ListOf({a, b, wire});
    view->RemoveObjects(all);
    all.clearAndDestroy();
}

TEST_F(ModeWindows, WindowPropertiesOnlyForChildViewsInEditMode)
{
    view->ChangeMode(MODE_EDIT);
    // The top view never qualifies, even in Edit mode; the child view below does, but loses it
    // again in Control mode.
    EXPECT_FALSE(view->CanEditWindowProperties());
    QVParentObject* block = AddBlock(view, 10, 10, 60, 40);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    QVView* child = block->GetChildView();
    EXPECT_TRUE(child->CanEditWindowProperties());
    view->ChangeMode(MODE_GESTURE);
    EXPECT_FALSE(child->CanEditWindowProperties());
    view->ChangeMode(MODE_EDIT);

    // OK without a change still records; the dialog shows the modes.
    child->SetPositionMode(1);
    child->SetSizeMode(0);
    bool remembered = false, sizeable = false;
    testenv::DialogScript script;
    // CmWindowProperties does not return while the dialog is up, so the script reads the buttons
    // from inside. OK is posted, not sent, so that this handler returns before the dialog closes.
    script.On("Window Properties", [&](HWND d) {
        remembered = ::IsDlgButtonChecked(d, 101) == BST_CHECKED;
        sizeable = ::IsDlgButtonChecked(d, 110) == BST_CHECKED;
        ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        return true;
    });
    child->CmWindowProperties();
    // Without this check a dialog that never opened would show up only as two unchecked buttons.
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(remembered);
    EXPECT_TRUE(sizeable);
    EXPECT_EQ(RWCString("Window Properties"), NewestUndo());
    EXPECT_EQ(MODE_EDIT, NewestMode());
    EXPECT_EQ(1, child->PositionMode());
    // The modes did not change, so the window is kept, although a record was made.
    EXPECT_EQ(block->GetChildView()->GetWindow(), w);

    // Help asks for its topic, quietly without a help file; Cancel records nothing.
    static std::string topic;
    topic.clear();
    seam::SetWinHelp([](HWND, const char*, UINT, ULONG_PTR data) -> BOOL {
        topic = reinterpret_cast<const char*>(data);
        return FALSE;
    });
    testenv::ClearMessageBoxes();
    size_t undos = config->UndoCount();
    testenv::DialogScript cancel;
    // Command 9 is the Help button. It is sent, so the topic is already stored when the posted
    // Cancel closes the dialog.
    cancel.On("Window Properties", [](HWND d) {
        ::SendMessageA(d, WM_COMMAND, 9, 0);
        ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    child->CmWindowProperties();
    seam::SetWinHelp(nullptr);
    EXPECT_EQ("Window Properties Dialog", topic);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ(undos, config->UndoCount());
    EXPECT_EQ(w, child->GetWindow());
    TApplication::DeleteCondemned();
}

TEST_F(ModeWindows, KeysAndTheSystemMenuRecreateTheWindowThatRunsThem)
{
    TApplication app("keys");
    view->ChangeMode(MODE_EDIT);
    QVParentObject* block = AddBlock(view, 10, 10, 60, 40);
    // The only content, 90 by 50 from the origin: the size that Prepare must give the window.
    Fill* inside = new Fill(0, 0, 90, 50, RGB(0, 0, 255));
    QVObjectList list = viewtest::ListOf({inside});
    block->GetChildView()->InsertObjects(list);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    QVView* child = block->GetChildView();
    child->SetPositionMode(1);
    child->SetSizeMode(0);
    child->SetWindowSize(300, 200);
    w->SetFocus();
    Pump();
    std::string before = viewtest::StreamOf(child);

    // Ctrl+Q: Prepare.
    EXPECT_TRUE(CtrlKey(app, 'Q'));
    QVWindow* prepared = child->GetWindow();
    ASSERT_NE(nullptr, prepared);
    EXPECT_NE(w, prepared);
    // The old window is still running the key's command when it is replaced, so it is only marked
    // for deletion. DeleteCondemned frees it after the pump, and w must not be used from then on.
    EXPECT_TRUE(TApplication::IsCondemned(w));
    EXPECT_EQ(prepared->HWindow, ::GetFocus());
    EXPECT_EQ(0, child->PositionMode());
    EXPECT_EQ(1, child->SizeMode());
    // Prepare turns the remembered position off, fixes the size and fits it to the content, so 300
    // by 200 becomes 90 by 50.
    EXPECT_EQ(TSize(90, 50), child->WindowSize());
    EXPECT_EQ(RWCString("Window Prepare"), NewestUndo());
    Pump();
    TApplication::DeleteCondemned();

    // Ctrl+Z in the new window: the old modes, size and mode come back.
    view->ChangeMode(MODE_WIRE);
    prepared->SetFocus();
    Pump();
    EXPECT_TRUE(CtrlKey(app, 'Z'));
    QVWindow* undone = child->GetWindow();
    ASSERT_NE(nullptr, undone);
    EXPECT_TRUE(TApplication::IsCondemned(prepared));
    EXPECT_EQ(1, child->PositionMode());
    EXPECT_EQ(0, child->SizeMode());
    EXPECT_EQ(TSize(300, 200), child->WindowSize());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    Pump();
    TApplication::DeleteCondemned();
    // The stream covers what the separate checks do not, so a setting that the undo missed would
    // show here.
    EXPECT_EQ(before, viewtest::StreamOf(child));

    // Ctrl+R: Un-Prepare.
    undone->SetFocus();
    Pump();
    EXPECT_TRUE(CtrlKey(app, 'R'));
    QVWindow* unprepared = child->GetWindow();
    ASSERT_NE(nullptr, unprepared);
    EXPECT_TRUE(TApplication::IsCondemned(undone));
    // The size mode was 0 already, yet the window is made again and the step is recorded.
    EXPECT_EQ(0, child->SizeMode());
    EXPECT_EQ(RWCString("Window Un-Prepare"), NewestUndo());
    Pump();
    TApplication::DeleteCondemned();

    // 153 from the system menu: the automatic position recreates the window.
    testenv::DialogScript script;
    // Button 100 is the automatic position. CheckRadioButton clears 101 and 102, so the dialog
    // sees one choice.
    script.On("Window Properties", [](HWND d) {
        ::CheckRadioButton(d, 100, 102, 100);
        ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        return true;
    });
    ::SendMessageA(unprepared->HWindow, WM_SYSCOMMAND, 153, 0);
    EXPECT_TRUE(script.Done());
    QVWindow* last = child->GetWindow();
    ASSERT_NE(nullptr, last);
    EXPECT_TRUE(TApplication::IsCondemned(unprepared));
    EXPECT_EQ(last->HWindow, ::GetFocus());
    EXPECT_EQ(RWCString("Window Properties"), NewestUndo());
    Pump();
    TApplication::DeleteCondemned();
}

TEST_F(ModeWindows, TheOutlinesOfADragSurviveARepaint)
{
    // Removing the setting brings the default delay back, which keeps the item at 30 while only
    // its outline moves.
    IniWriteString("Tolmir", "ObjectMoveDelay", nullptr);
    viewtest::Item* item = new viewtest::Item(30, 30, 30, 30);
    QVObjectList list = viewtest::ListOf({item});
    view->InsertObjects(list);
    view->ChangeMode(MODE_EDIT);
    top->SetFocus();
    Pump();
    TPoint at = top->ViewToClient(TPoint(40, 40));
    ::SendMessageA(top->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageA(top->HWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 60, at.y));
    // The objects wait for the delay; the outline's left edge stands at 90.
    EXPECT_EQ(30, item->GetBounds().left);
    // The item starts at 30 and the pointer moves 60, so the outline's left edge is at 90. The
    // second point, at 100, is inside the outline but off its lines, and gives the plain
    // background.
    TPoint edge = top->ViewToClient(TPoint(90, 45));
    TPoint clear = top->ViewToClient(TPoint(100, 45));
    auto pixel = [&](const TPoint& p) {
        HDC dc = ::GetDC(top->HWindow);
        COLORREF c = ::GetPixel(dc, p.x, p.y);
        ::ReleaseDC(top->HWindow, dc);
        return c;
    };
    COLORREF background = pixel(clear);
    // The outline inverts what is under it; the mask flips the three colour bytes and leaves the
    // top byte of the COLORREF at 0. Drawing it twice would restore the background, so the check
    // after the repaint fails both for a lost outline and for one drawn double.
    EXPECT_EQ(background ^ 0x00FFFFFF, pixel(edge));
    ::InvalidateRect(top->HWindow, nullptr, FALSE);
    ::UpdateWindow(top->HWindow);
    EXPECT_EQ(background ^ 0x00FFFFFF, pixel(edge));
    EXPECT_EQ(background, pixel(clear));
    ::SendMessageA(top->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 60, at.y));
    Pump();
    EXPECT_EQ(90, item->GetBounds().left);
    // Once released, the outline is gone.
    ::UpdateWindow(top->HWindow);
    EXPECT_EQ(1u, config->UndoCount());
}

// Ctrl+Q during a drag in the child's window would make the window again
// under the held button: it waits until the drag is over.
TEST_F(ModeWindows, PrepareWaitsForADragInItsWindow)
{
    TApplication app("keys");
    IniWriteString("Tolmir", "ObjectMoveDelay", "0");
    view->ChangeMode(MODE_EDIT);
    QVParentObject* block = AddBlock(view, 10, 10, 60, 40);
    viewtest::Item* item = new viewtest::Item(20, 20, 30, 30);
    QVObjectList list = viewtest::ListOf({item});
    block->GetChildView()->InsertObjects(list);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    QVView* child = block->GetChildView();
    // Prepare sets this to 0, so a value still at 1 after the key proves that nothing ran.
    child->SetPositionMode(1);
    w->SetFocus();
    Pump();
    TPoint at = w->ViewToClient(TPoint(30, 30));
    ::SendMessageA(w->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageA(w->HWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 30, at.y));
    // If no drag were running, the checks after the key would say nothing about waiting, so the
    // test stops here.
    ASSERT_TRUE(child->IsBusy());
    size_t undos = config->UndoCount();
    // The result is left out on purpose of the checks: what counts is that window, mode and undo
    // count stay as they were.
    CtrlKey(app, 'Q');
    EXPECT_EQ(w, child->GetWindow());
    EXPECT_FALSE(TApplication::IsCondemned(w));
    EXPECT_EQ(1, child->PositionMode());
    EXPECT_EQ(undos, config->UndoCount());
    ::SendMessageA(w->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 30, at.y));
    Pump();
    EXPECT_FALSE(child->IsBusy());
    // The item started at 20 and was dragged by 30; the loose bound leaves room for snapping to
    // the grid.
    EXPECT_GT(item->GetBounds().left, 40);
    EXPECT_EQ(RWCString("move"), NewestUndo());

    // Once the drag is over, the same key prepares the window.
    EXPECT_TRUE(CtrlKey(app, 'Q'));
    EXPECT_NE(w, child->GetWindow());
    EXPECT_EQ(RWCString("Window Prepare"), NewestUndo());
    IniWriteString("Tolmir", "ObjectMoveDelay", nullptr);
    Pump();
    TApplication::DeleteCondemned();
}
