/*
 * Checks the mode table and how a view acts on mouse, keys and focus in the current mode. Recorder
 * puts handlers in place for the five modes; they append a line to g_calls, so a test clears the
 * list, acts, and compares the whole sequence. Shift and Ctrl come from two flags read through a
 * replaced key state function. The fixture shares one frame, whose status bar the tests read, and
 * gives each test its own attached view with the focus. Mode, handlers, keys, logon and settings
 * are global, so TearDown undoes them. The last test draws a rubber band into a canvas.
 */
#include "document/viewmode.h"
#include "document/contable.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/qvini.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "shell/user.h"
#include "support/users.h"
#include "support/canvas.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "platform/tdc.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace viewtest;

namespace {


// What the mode handlers were asked to do, in order.
std::vector<std::string> g_calls;
// The press handler of these modes starts an operation that the release ends.
bool g_pressStarts = true;

// Builds entries such as "down 0 5,5", or "cancel 0" where there is no position. A negative x
// means no position, so tests that compare positions use coordinates from zero up.
std::string Call(const char* what, int mode, long x = -1, long y = -1)
{
    std::string s = std::string(what) + " " + std::to_string(mode);
    if (x >= 0) s += " " + std::to_string(x) + "," + std::to_string(y);
    return s;
}

// The handlers are plain function pointers without a context argument, so the mode number is a
// template parameter and each mode gets its own set of functions.
template <int M> struct Recorder {
    static void Down(QVView* v, long x, long y)
    {
        g_calls.push_back(Call("down", M, x, y));
        // Marking the operation as running is the handler's job, not the view's. The view's cancel
        // and busy checks depend on this flag, and Up and Cancel have to clear it again.
        if (g_pressStarts && M != MODE_PASTE) v->SetModeOperationRunning(true);
    }
    static void Move(QVView*, long x, long y) { g_calls.push_back(Call("move", M, x, y)); }
    static void Up(QVView* v, long x, long y)
    {
        g_calls.push_back(Call("up", M, x, y));
        v->SetModeOperationRunning(false);
    }
    static void Cancel(QVView* v)
    {
        g_calls.push_back(Call("cancel", M));
        v->SetModeOperationRunning(false);
    }
    static void Double(QVView*, long x, long y) { g_calls.push_back(Call("double", M, x, y)); }
    static void Enter() { g_calls.push_back(Call("enter", M)); }
    static void Leave() { g_calls.push_back(Call("leave", M)); }
    static QVModeHandlers Table()
    {
        // Paste mode has no move or double-click handler, so the tests also cover a table with
        // null entries.
        return {&Down, M == MODE_PASTE ? nullptr : &Move, &Up, &Cancel, M == MODE_PASTE ? nullptr : &Double, &Enter,
                &Leave};
    }
};

bool g_shift = false, g_control = false;
SHORT Keys(int vk)
{
    // A held key is reported in the high bit, as GetKeyState does it.
    if (vk == VK_SHIFT) return g_shift ? SHORT(0x8000) : 0;
    if (vk == VK_CONTROL) return g_control ? SHORT(0x8000) : 0;
    return 0;
}

// Test fixture with one frame for the whole suite and a new view, table and set of recorders for
// each test.
class Modes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { frame = testenv::OpenTestFrame(); }
    static void TearDownTestSuite() { testenv::CloseTestFrame(frame); }
    void SetUp() override
    {
        RegisterTestClasses();
        InitViewModes();
        // The mode is set before the recorders are installed, and g_calls is cleared after, so a
        // test starts with an empty list.
        SetGlobalMode(MODE_GESTURE);
        // The position in this array is the mode number, which is why the number in an entry of
        // g_calls tells the mode.
        QVModeHandlers tables[MODE_MAX] = {Recorder<0>::Table(), Recorder<1>::Table(), Recorder<2>::Table(),
                                           Recorder<3>::Table(), Recorder<4>::Table()};
        for (int m = 0; m < MODE_MAX; ++m) SetModeHandlers(m, &tables[m]);
        g_calls.clear();
        g_pressStarts = true;
        g_shift = g_control = false;
        seam::SetKeyState(&Keys);
        // Without enough privilege a view ignores the mouse, so the tests run as a superuser
        // unless they log on otherwise.
        testenv::LogOnLevel(PRIV_LEVEL_SUPERUSER);
        view = new QVView;
        RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
        view->Attach(&record);
        // Presses are accepted only by the view that has the focus.
        SetFocusView(view);
    }
    void TearDown() override
    {
        // The view goes first, while its mode's handlers, the cursors and the table it is
        // registered in still exist.
        delete view;
        SetGlobalMode(MODE_GESTURE);
        for (int m = 0; m < MODE_MAX; ++m) SetModeHandlers(m, nullptr);
        TermViewModes();
        seam::SetKeyState(nullptr);
        testenv::LogOnLevel(PRIV_LEVEL_NONE);
        // The settings keep their values when the keys go: put the defaults back.
        for (const char* k : {"SnapX", "SnapY"}) IniWriteString("Tolmir", k, "3");
        for (const char* k : {"GridX", "GridY"}) IniWriteString("Tolmir", k, "12");
        IniWriteString("Tolmir", "ShowGrid", "False");
        // The settings must be read while the default values are still in the file; only then is
        // the whole section deleted.
        ReadGridSettings();
        IniWriteString("Tolmir", nullptr, nullptr);
    }
    // The codes in yes are queries the new Item answers with yes. The view owns the Item; the
    // returned pointer is for checks.
    Item* Add(long x, long y, std::initializer_list<int> yes = {})
    {
        Item* i = new Item(x, y);
        for (int c : yes) i->yes.insert(c);
        QVObjectList list = ListOf({i});
        view->InsertObjects(list);
        return i;
    }
    // Every mode but Edit needs an answer for its filter; these take all.
    Item* AddAny(long x, long y)
    {
        // The gesture answer is for Control mode, the nodes for Wire and Paste mode, and the last
        // for Paint mode. Edit mode takes the Item because it is movable.
        return Add(x, y, {QueryAcceptsGesture, QueryHasNodes, QueryIsPaintable});
    }
    // Keeps the order of the selection, so comparisons with it check the order in which objects
    // were selected too.
    std::vector<QVObject*> Selected() const
    {
        return std::vector<QVObject*>(view->Selection().begin(), view->Selection().end());
    }
    static std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    static int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }

    static QVFrameWindow* frame;
    QVRegTable table;
    QVView* view = nullptr;
};
QVFrameWindow* Modes::frame = nullptr;

} // namespace

TEST_F(Modes, TableRows)
{
    // The expected columns follow the mode numbers, from Control mode at 0 to Paint mode at 4.
    struct Row { const char* name; bool autoScroll, hover; int image; };
    const Row rows[MODE_MAX] = {
        {"Control mode", false, true, 13}, {"Wire mode", true, true, 14}, {"Edit mode", true, false, 12},
        {"Paste mode", false, false, 0},   {"Paint mode", true, true, 15},
    };
    for (int m = 0; m < MODE_MAX; ++m) {
        EXPECT_STREQ(rows[m].name, ModeTable[m].name);
        EXPECT_EQ(rows[m].autoScroll, ModeTable[m].autoScroll) << m;
        EXPECT_EQ(rows[m].hover, ModeTable[m].hoverSelect) << m;
        EXPECT_EQ(rows[m].image, ModeTable[m].statusImage) << m;
        EXPECT_NE(nullptr, ModeTable[m].cursor) << m;
        EXPECT_NE(nullptr, ModeTable[m].activeCursor) << m;
        EXPECT_NE(nullptr, ModeTable[m].otherCursor) << m;
    }
    EXPECT_FALSE(InDesignMode());
    // Ending the modes early lets the test see the table without cursors. The fixture's TearDown
    // ends them once more, so a second call has to do no harm.
    TermViewModes();
    EXPECT_EQ(nullptr, ModeTable[0].cursor);
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), ModeCursor()); // still a cursor to show
}

TEST_F(Modes, FiltersByQueryCode)
{
    // Which modes take an object answering just this code (besides the base's own).
    struct Case { int code; bool control, wire, edit, paste, paint; };
    const Case cases[] = {
        {QueryAcceptsGesture, true, false, false, false, false},
        {QueryIsValueEditable, true, false, false, false, false},
        {QueryHasValue, true, false, false, false, false},
        {QueryOpensOnDoubleClick, true, false, false, false, false},
        {QueryHasNodes, false, true, false, true, false},
        {QueryIsNode, false, true, false, false, false},
        {QueryIsWire, false, true, false, false, false},
        {QueryIsTextEditable, false, false, true, false, false},
        {QueryCanOpen, false, false, true, false, false},
        {QueryIsPaintable, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        Item i;
        // An Item is movable by default and Edit mode would take it for that alone. With this
        // switched off, the single code under test decides.
        i.no.insert(QueryIsMovable);
        i.yes.insert(c.code);
        const bool want[MODE_MAX] = {c.control, c.wire, c.edit, c.paste, c.paint};
        for (int m = 0; m < MODE_MAX; ++m) EXPECT_EQ(want[m], ModeTable[m].filter(&i)) << c.code << " in " << m;
    }
    // Edit mode refuses disabled layers, counting layers outside 0..7 as the nearest.
    Item movable;
    // Layer 12 counts as 7, the bit 0x80 in the mask, so that mask disables it. Layer 6 has
    // another bit and stays enabled.
    movable.SetLayer(12);
    EXPECT_TRUE(ModeTable[MODE_EDIT].filter(&movable));
    SetDisabledLayerMask(0x80);
    EXPECT_FALSE(ModeTable[MODE_EDIT].filter(&movable));
    movable.SetLayer(6);
    EXPECT_TRUE(ModeTable[MODE_EDIT].filter(&movable));
    SetDisabledLayerMask(0);
    IniWriteString("Tolmir", "DisableLayerMask", "2");
    // Starting the modes reads the mask from the settings. The value 2 is bit 1, so layer 1 is
    // disabled.
    InitViewModes();
    movable.SetLayer(1);
    EXPECT_FALSE(ModeTable[MODE_EDIT].filter(&movable));
    // The mask is global and TearDown does not touch it, so it is cleared here.
    SetDisabledLayerMask(0);
}

TEST_F(Modes, SwitchingCallsLeaveAndEnterAndShowsTheMode)
{
    SetGlobalMode(MODE_WIRE);
    EXPECT_EQ((std::vector<std::string>{"leave 0", "enter 1"}), g_calls);
    EXPECT_EQ(MODE_WIRE, GetViewMode());
    EXPECT_TRUE(InDesignMode());
    EXPECT_EQ("Wire mode", Field(3));
    EXPECT_EQ(SB_IMAGE_WIREMODE, Image(3));
    EXPECT_EQ(ModeCursor(), ::GetCursor());

    // The same mode again: no hook, no status.
    SetStatus(3, "untouched", 0, 7, 0);
    g_calls.clear();
    SetGlobalMode(MODE_WIRE);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ("untouched", Field(3));

    SetGlobalMode(MODE_PASTE);
    EXPECT_EQ("Paste mode", Field(3));
    // Paste mode has image 0 in the table, which shows as no image.
    EXPECT_EQ(SB_IMAGE_NONE, Image(3));
    EXPECT_PRECONDITION(SetGlobalMode(-1), "newmode >= MODE_GESTURE", "viewmode");
    EXPECT_PRECONDITION(SetGlobalMode(MODE_MAX), "newmode < MODE_MAX", "viewmode");
    // Both refused calls fail before anything is changed, so the mode is still the one set last.
    EXPECT_EQ(MODE_PASTE, GetViewMode());
}

TEST_F(Modes, ChangingAViewsModeCancelsWhatRunsAndClearsTheSelection)
{
    Item* a = AddAny(0, 0);
    // The press selects the object under it and starts an operation, which gives the mode change
    // something to cancel and to clear.
    view->ButtonDown(5, 5);
    ASSERT_TRUE(view->IsModeOperationRunning());
    ASSERT_TRUE(a->IsSelected());
    g_calls.clear();
    view->ChangeMode(MODE_PAINT);
    // The cancel goes to the mode that started the operation, and before that mode is left; the
    // new mode begins with an idle view.
    EXPECT_EQ((std::vector<std::string>{"cancel 0", "leave 0", "enter 4"}), g_calls);
    EXPECT_FALSE(view->IsBusy());
    EXPECT_TRUE(view->Selection().isEmpty());
    // The lists hold what the old mode's filter took, so they are dropped with the mode.
    EXPECT_FALSE(view->LayerListsValid());
    EXPECT_TRUE(view->HoverSelects());

    // The program's mode follows the focus view, or alone without one.
    SetViewMode(MODE_EDIT);
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    ForgetFocusView(view);
    SetViewMode(MODE_WIRE);
    EXPECT_EQ(MODE_WIRE, GetViewMode());
    // The view gets the focus back, as the fixture set it up.
    SetFocusView(view);
}

TEST_F(Modes, PressesAreDispatchedByMode)
{
    // Paste mode is not in the list because it handles a press differently, as the next test
    // shows.
    for (int m : {MODE_GESTURE, MODE_WIRE, MODE_EDIT, MODE_PAINT}) {
        view->ChangeMode(m);
        Item* a = AddAny(100, 100);
        Item* other = AddAny(0, 0);
        // Another object is selected first, so the check after the press shows that a plain press
        // replaces the selection.
        view->Select(other);
        g_calls.clear();
        view->ButtonDown(105, 106);
        EXPECT_EQ((std::vector<std::string>{Call("down", m, 105, 106)}), g_calls) << m;
        EXPECT_EQ((std::vector<QVObject*>{a}), Selected()) << m;
        EXPECT_EQ(a, view->IdObject()) << m;
        EXPECT_EQ(ModeActiveCursor(), ::GetCursor()) << m;
        EXPECT_TRUE(view->IsButtonHeld());
        // A second press while the button is held is not taken.
        view->ButtonDown(1, 1);
        // The press at (1, 1) is missing from the expected calls, and the move and release still
        // belong to the first press.
        view->MouseMove(110, 111);
        view->ButtonUp(112, 113);
        EXPECT_EQ((std::vector<std::string>{Call("down", m, 105, 106), Call("move", m, 110, 111),
                                            Call("up", m, 112, 113)}),
                  g_calls)
            << m;
        EXPECT_FALSE(view->IsButtonHeld());
        EXPECT_EQ(ModeHoverSelects(), view->HoverSelects()) << m;
        g_calls.clear();
        view->DoubleClick(105, 105);
        EXPECT_EQ((std::vector<std::string>{Call("double", m, 105, 105)}), g_calls) << m;
        // The objects are removed through a copy of the list, since RemoveObjects changes the
        // view's own list as it works. Removed objects belong to the test, which deletes them so
        // that the next round starts with an empty view.
        QVObjectList all(view->Objects());
        view->RemoveObjects(all);
        all.clearAndDestroy();
    }
}

TEST_F(Modes, PasteModeTakesThePressWithoutRecordingIt)
{
    Item* a = AddAny(0, 0);
    view->ChangeMode(MODE_PASTE);
    g_calls.clear();
    // Even with an object under the mouse the press does not select. The handler gets it, but the
    // view does not count the button as held.
    view->ButtonDown(5, 5);
    EXPECT_EQ((std::vector<std::string>{"down 3 5,5"}), g_calls);
    EXPECT_FALSE(view->IsButtonHeld());
    EXPECT_FALSE(a->IsSelected());
    view->ButtonUp(5, 5);
    view->DoubleClick(5, 5);
    // With no press on record the release has nothing to end, and there is no double-click
    // handler, so the call from the press remains the only one.
    EXPECT_EQ(1u, g_calls.size());
    view->MouseMove(7, 7);
    EXPECT_EQ(ModeCursor(), ::GetCursor());
    // The cancel handler is called although no operation is marked as running: in Paste mode the
    // mode itself is what gets cancelled.
    view->CancelGesture();
    EXPECT_EQ("cancel 3", g_calls.back());
}

TEST_F(Modes, InputIsIgnoredWithoutPrivilegeBitOne)
{
    Item* a = AddAny(0, 0);
    testenv::LogOnLevel(PRIV_LEVEL_NONE);
    view->ButtonDown(5, 5);
    EXPECT_FALSE(view->IsButtonHeld());
    EXPECT_FALSE(a->IsSelected());
    view->MouseMove(5, 5);
    // A user who may not act gets the plain arrow, not the cursor of the mode.
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), ::GetCursor());
    EXPECT_FALSE(a->IsSelected()); // no hover either
    view->DoubleClick(5, 5);
    EXPECT_TRUE(g_calls.empty());

    // A release is ignored too: the press stays held for the user who made it.
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    view->ButtonDown(5, 5);
    testenv::LogOnLevel(PRIV_LEVEL_NONE);
    view->ButtonUp(5, 5);
    EXPECT_TRUE(view->IsButtonHeld());
    EXPECT_EQ((std::vector<std::string>{"down 0 5,5"}), g_calls);
}

TEST_F(Modes, ShiftAndControlClicksOnlySelect)
{
    view->ChangeMode(MODE_EDIT);
    Item* a = Add(0, 0);
    Item* b = Add(20, 0);
    g_calls.clear();
    // Shift adds to the selection, so after two clicks both objects are in it, in the order
    // clicked.
    g_shift = true;
    view->ButtonDown(5, 5);
    view->ButtonUp(5, 5);
    view->ButtonDown(25, 5);
    view->ButtonUp(25, 5);
    EXPECT_EQ((std::vector<QVObject*>{a, b}), Selected());
    EXPECT_EQ(b, view->IdObject());
    EXPECT_FALSE(view->HoverSelects());
    g_shift = false;
    g_control = true;
    // Ctrl toggles: the first click takes a out and leaves no id object, the second puts it back
    // behind b.
    view->ButtonDown(5, 5);
    view->ButtonUp(5, 5);
    EXPECT_EQ((std::vector<QVObject*>{b}), Selected());
    EXPECT_EQ(nullptr, view->IdObject());
    view->ButtonDown(5, 5);
    view->ButtonUp(5, 5);
    EXPECT_EQ((std::vector<QVObject*>{b, a}), Selected());
    EXPECT_TRUE(g_calls.empty()); // only a plain press reaches the mode

    // A plain press on a selected object keeps the selection.
    g_control = false;
    view->ButtonDown(25, 5);
    EXPECT_EQ((std::vector<QVObject*>{b, a}), Selected());
    EXPECT_EQ((std::vector<std::string>{"down 2 25,5"}), g_calls);
}

TEST_F(Modes, HoverSelectionFollowsTheMouseUntilAChoiceIsMade)
{
    Item* a = AddAny(0, 0);
    Item* b = AddAny(20, 0);
    view->MouseMove(5, 5);
    EXPECT_EQ((std::vector<QVObject*>{a}), Selected());
    EXPECT_EQ(a, view->IdObject());
    EXPECT_EQ(ModeCursor(), ::GetCursor());
    view->MouseMove(25, 5);
    EXPECT_EQ((std::vector<QVObject*>{b}), Selected());
    // No object lies at (60, 60), so moving there clears what hovering had selected.
    view->MouseMove(60, 60);
    EXPECT_TRUE(view->Selection().isEmpty());

    // A Shift-click chooses: moving selects no more.
    g_shift = true;
    view->ButtonDown(5, 5);
    view->ButtonUp(5, 5);
    g_shift = false;
    // The mouse is over b now, but a stays selected because the Shift-click turned hovering off.
    view->MouseMove(25, 5);
    EXPECT_EQ((std::vector<QVObject*>{a}), Selected());

    // Releasing after a mode operation turns it back on.
    view->ButtonDown(5, 5);
    view->ButtonUp(5, 5);
    EXPECT_TRUE(view->HoverSelects());
    view->MouseMove(25, 5);
    EXPECT_EQ((std::vector<QVObject*>{b}), Selected());

    // Edit mode never selects by moving.
    view->ChangeMode(MODE_EDIT);
    view->MouseMove(5, 5);
    EXPECT_TRUE(view->Selection().isEmpty());

    // Nor does a view without the focus: the arrow shows there.
    view->ChangeMode(MODE_GESTURE);
    ForgetFocusView(view);
    view->MouseMove(5, 5);
    EXPECT_TRUE(view->Selection().isEmpty());
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), ::GetCursor());
    SetFocusView(view);
}

TEST_F(Modes, GroupsOfTheCurrentMode)
{
    // Control mode: link ids; Edit mode: object ids.
    Item* a = AddAny(0, 0);
    Item* b = AddAny(20, 0);
    Item* c = AddAny(40, 0);
    QVObjectList out = ListOf({a, b, c});
    // The ids are changed while the objects are out of the view. Putting them back registers them
    // under the new ids, and by those the groups are found.
    view->RemoveObjects(out);
    a->linkId = b->linkId = 5;
    c->linkId = 6;
    a->SetObjectId(9);
    c->SetObjectId(9);
    view->InsertObjects(out);

    view->Select(a);
    EXPECT_EQ((std::vector<QVObject*>{a, b}), Selected());
    // Groups leave the selection as a whole, as they enter it: deselecting b takes a out with it.
    view->Deselect(b);
    EXPECT_TRUE(view->Selection().isEmpty());
    view->ToggleSelect(c);
    EXPECT_EQ((std::vector<QVObject*>{c}), Selected());
    view->ToggleSelect(c);
    EXPECT_TRUE(view->Selection().isEmpty());

    view->ChangeMode(MODE_EDIT);
    view->Select(a);
    // In Edit mode a goes with c, which has the same object id 9; the link it shares with b does
    // not count here.
    EXPECT_EQ((std::vector<QVObject*>{a, c}), Selected());
    view->ClearSelection();
    view->Select(b); // no object id: alone
    EXPECT_EQ((std::vector<QVObject*>{b}), Selected());
    view->ClearSelection();

    // Wire mode has no groups here; Paste and Paint none at all.
    view->ChangeMode(MODE_WIRE);
    view->Select(a);
    EXPECT_EQ((std::vector<QVObject*>{a}), Selected());

    // Selecting needs a configuration.
    QVView loose;
    Item i(0, 0);
    EXPECT_PRECONDITION(loose.Select(&i), "config != NULL", "viewgrp");
    QVObjectList group;
    EXPECT_PRECONDITION(view->CollectLinkedObjects(nullptr, group), "object != NULL", "viewgrp");
}

TEST_F(Modes, SelectingAListUsesTheFilterAndRowOrder)
{
    view->ChangeMode(MODE_EDIT);
    Item* lowRight = Add(50, 40);
    Item* topRight = Add(60, 0);
    Item* topLeft = Add(10, 0);
    Item* fixed = Add(0, 0);
    fixed->no.insert(QueryIsMovable); // the Edit filter refuses it
    QVObjectList list = ListOf({lowRight, fixed, topRight, topLeft});
    view->SelectList(list, false);
    // Sorted by top and then by left, whatever the order in the list: the two at y 0 come first,
    // 10 before 60, then the one at y 40.
    EXPECT_EQ((std::vector<QVObject*>{topLeft, topRight, lowRight}), Selected());
    EXPECT_FALSE(view->HoverSelects());
    // Select does not ask the filter.
    view->Select(fixed);
    EXPECT_TRUE(fixed->IsSelected());

    // Toggling: two selected and one not.
    view->ClearSelection();
    view->Select(topLeft);
    view->Select(topRight);
    QVObjectList toggled = ListOf({topLeft, topRight, lowRight});
    // Each object is toggled on its own: the two selected ones go out and the third comes in.
    view->SelectList(toggled, true);
    EXPECT_EQ((std::vector<QVObject*>{lowRight}), Selected());

    QVObjectList none;
    // An empty list changes nothing, even when toggling.
    view->SelectList(none, true);
    EXPECT_EQ((std::vector<QVObject*>{lowRight}), Selected());
    EXPECT_EQ(TRect(50, 40, 60, 50), view->SelectionBounds());
    view->ClearSelection();
    // With nothing selected the bounds are empty, not those left from the last selection.
    EXPECT_EQ(0, view->SelectionBounds().right);
}

TEST_F(Modes, RubberBandReplacesAddsOrToggles)
{
    view->ChangeMode(MODE_EDIT);
    Item* a = Add(10, 10);
    Item* b = Add(40, 10);
    Item* c = Add(200, 200);
    view->Select(c);
    g_calls.clear();

    // A plain drag replaces the selection.
    view->ButtonDown(0, 0);
    EXPECT_TRUE(view->IsRubberBanding());
    EXPECT_TRUE(view->Selection().isEmpty());
    view->MouseMove(30, 30);
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_ARROW), ::GetCursor());
    ASSERT_NE(nullptr, view->RubberBand());
    EXPECT_EQ(30, view->RubberBand()->endx);
    // The release point counts, not the last move: the band ends at (20, 25) and just encloses a,
    // which ends at (20, 20). b begins at 40 and stays out.
    view->ButtonUp(20, 25);
    EXPECT_FALSE(view->IsRubberBanding());
    EXPECT_EQ(nullptr, view->RubberBand());
    EXPECT_EQ((std::vector<QVObject*>{a}), Selected());
    EXPECT_TRUE(g_calls.empty());

    // Shift adds, from any corner.
    g_shift = true;
    // Dragged up and to the left, the band still covers 35 to 60 by 0 to 30, with b inside it.
    view->ButtonDown(60, 30);
    view->ButtonUp(35, 0);
    EXPECT_EQ((std::vector<QVObject*>{a, b}), Selected());

    // Ctrl toggles.
    g_shift = false;
    g_control = true;
    // The band covers all three objects. a and b were selected and go out, c was not and comes in.
    view->ButtonDown(0, 0);
    view->ButtonUp(300, 250);
    EXPECT_EQ((std::vector<QVObject*>{c}), Selected());
    g_control = false;

    // A cancelled band selects nothing.
    view->ButtonDown(0, 0);
    view->CancelGesture();
    EXPECT_FALSE(view->IsBusy());
    // The press had already cleared the selection, and cancelling does not bring it back.
    EXPECT_TRUE(view->Selection().isEmpty());
}

TEST_F(Modes, RubberBandStopsAtAFixedWindowSize)
{
    view->ChangeMode(MODE_EDIT);
    Item* inside = Add(40, 30);
    Add(60, 50);
    // Size mode 1 keeps the size it has; the size goes in first.
    view->SetWindowSize(50, 40);
    view->SetSizeMode(1);
    view->ButtonDown(0, 0);
    view->MouseMove(500, 400);
    // The drag goes far beyond the window of 50 by 40, so the end of the band is held at (50, 40).
    // The inner Item ends exactly there and is still selected; the one at (60, 50) is out of
    // reach.
    EXPECT_EQ(50, view->RubberBand()->endx);
    EXPECT_EQ(40, view->RubberBand()->endy);
    view->ButtonUp(500, 400);
    EXPECT_EQ((std::vector<QVObject*>{inside}), Selected());
}

TEST_F(Modes, ObjectTextAndIdInTheStatusBar)
{
    struct Case { const char* caption; const char* value; const char* shown; };
    // Line breaks become one space, also \r\n, and then the text is cut to 16 characters with dots
    // added: "0123456789 abcde" is 16 long. A text of exactly 16 gets no dots. An object with a
    // value shows it instead of its caption.
    const Case cases[] = {
        {"0123456789\nabcdefghijk", "", "0123456789 abcde..."},
        {"exactly 16 chars", "", "exactly 16 chars"},
        {"a\r\nb", "", "a b"},
        {"caption", "-12.5 dB", "-12.5 dB"},
    };
    Item* a = AddAny(0, 0);
    for (const Case& c : cases) {
        a->caption = c.caption;
        a->value = c.value;
        // The same object is set again for each case, so the status text has to be built anew even
        // when the object has not changed.
        view->SetIdObject(a);
        EXPECT_EQ(c.shown, Field(5));
    }
    view->ClearIdObject();
    EXPECT_EQ("", Field(5));
    EXPECT_EQ("", Field(15));

    view->ChangeMode(MODE_EDIT);
    struct Id { long id; const char* shown; };
    // With bit 30 set, the id is also shown in parts, in hex: that bit, the 8 bits below it, the
    // next 14, and the low 8. 0x4012A305 splits into 1, 0, 12a3 and 5, and 0x7FFFFFFF shows each
    // part at its largest. 0x12345 lacks the bit and is shown whole; an id of 0 shows nothing.
    const Id ids[] = {{0x4012A305, "id=0x4012a305(1-0-12a3-5)"}, {0x7FFFFFFF, "id=0x7fffffff(1-ff-3fff-ff)"},
                      {0x12345, "id=0x12345"}, {0, ""}};
    for (const Id& i : ids) {
        a->controlId = i.id;
        view->SetIdObject(a);
        EXPECT_EQ(i.shown, Field(15));
    }
    // Other modes leave the id field as it was.
    view->ChangeMode(MODE_GESTURE);
    SetStatus(15, "kept", 0, 5, 0);
    a->controlId = 0x777;
    view->SetIdObject(a);
    EXPECT_EQ("kept", Field(15));
}

TEST_F(Modes, SnapAndGridSettings)
{
    // SnapPoint goes to the nearest step of 3, so 4 becomes 3 and 5 becomes 6, while SnapPointUp
    // takes both to 6. For negative values half a step is added before the division: -4 + 1 = -3
    // gives -3, and -1 + 1 = 0 gives 0.
    EXPECT_EQ(TPoint(3, 6), SnapPoint(4, 5));
    EXPECT_EQ(TPoint(6, 6), SnapPointUp(4, 5));
    EXPECT_EQ(TPoint(0, -3), SnapPoint(-1, -4)); // division truncates toward zero
    IniWriteString("Tolmir", "SnapX", "0");
    IniWriteString("Tolmir", "SnapY", "5");
    IniWriteString("Tolmir", "GridX", "-2");
    IniWriteString("Tolmir", "ShowGrid", "True");
    ReadGridSettings();
    // Steps below 1 are raised to 1, which keeps the snapping from dividing by zero. GridY was not
    // written and stays 12.
    EXPECT_EQ(1, GetSnapX());
    EXPECT_EQ(5, GetSnapY());
    EXPECT_EQ(1, GetGridX());
    EXPECT_EQ(12, GetGridY());
    EXPECT_TRUE(GetShowGrid());
    EXPECT_EQ(TPoint(4, 5), SnapPoint(4, 7));
    EXPECT_EQ(TPoint(4, 10), SnapPointUp(4, 7));
    QVView empty;
    // The extent of an empty view follows the current snap steps, here 1 and 5.
    EXPECT_EQ(TSize(1, 5), empty.Extent());
}

TEST_F(Modes, FocusRules)
{
    Item* a = AddAny(0, 0);
    QVView other;
    EXPECT_PRECONDITION(other.ButtonDown(5, 5), "hasfocus == this", "viewmode");

    // Taking the focus redraws the selection the old focus view shows.
    view->Select(a);
    // The Item counts how often it is asked to redraw, so the difference shows that taking the
    // focus redraws it just once.
    int before = a->invalidations;
    other.GotFocus();
    EXPECT_EQ(&other, GetFocusView());
    EXPECT_EQ(before + 1, a->invalidations);

    // The mode changed meanwhile: the view starts afresh.
    view->BuildLayerCache();
    SetGlobalMode(MODE_PAINT);
    view->GotFocus();
    EXPECT_EQ(view, GetFocusView());
    EXPECT_TRUE(view->Selection().isEmpty());
    EXPECT_FALSE(view->LayerListsValid());
    // The view notes the new mode although the lists are not built yet, so getting the focus again
    // in the same mode clears nothing.
    EXPECT_EQ(MODE_PAINT, view->LayerListMode());
    view->Select(a);
    before = a->invalidations;
    view->GotFocus();
    EXPECT_TRUE(a->IsSelected()); // same mode: only redrawn
    EXPECT_EQ(before + 1, a->invalidations);

    // A press handler that takes the focus away ends its gesture.
    SetGlobalMode(MODE_GESTURE);
    // The handler must convert to a plain function pointer, so the lambda cannot capture; the
    // static pointer passes it the other view.
    static QVView* thief;
    thief = &other;
    QVModeHandlers stealing = Recorder<0>::Table();
    // The recorder runs first, so the operation is already marked as running when the focus goes.
    // After the handler returns, the view sees that it lost the focus and cancels, which accounts
    // for the second call.
    stealing.buttonDown = [](QVView* v, long x, long y) {
        Recorder<0>::Down(v, x, y);
        SetFocusView(thief);
    };
    SetModeHandlers(MODE_GESTURE, &stealing);
    view->ClearSelection();
    g_calls.clear();
    view->ButtonDown(5, 5);
    EXPECT_EQ((std::vector<std::string>{"down 0 5,5", "cancel 0"}), g_calls);
    EXPECT_FALSE(view->IsBusy());
    EXPECT_TRUE(view->Selection().isEmpty());
    // The focus moves back before the local view is destroyed at the end of the test, so it does
    // not stay on a dead view.
    SetFocusView(view);
    ForgetFocusView(&other);
}

TEST_F(Modes, RegainingTheFocusCancelsOnlyWhatRuns)
{
    Item* a = AddAny(0, 0);
    QVView other;
    // Paste mode began elsewhere; this idle view comes back without dropping it.
    other.GotFocus();
    SetGlobalMode(MODE_PASTE);
    view->Select(a);
    g_calls.clear();
    view->GotFocus();
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(g_calls.empty()) << g_calls.front();
    EXPECT_TRUE(view->Selection().isEmpty());
    // The view has taken over Paste mode without its cancel handler being called, which would have
    // ended the paste started in the other view.
    EXPECT_EQ(MODE_PASTE, view->LayerListMode());

    // A view still typing when the mode changed has it cancelled.
    other.GotFocus();
    SetGlobalMode(MODE_EDIT);
    // Typing in Edit mode needs a selected object that answers this query.
    a->yes.insert(QueryIsTextEditable);
    view->SetSelected(a, true);
    QVView::TypingChar(view, 'x');
    ASSERT_TRUE(view->IsTyping());
    // The modes differ again, but this time the view is busy, so the typing has to end.
    view->GotFocus();
    EXPECT_FALSE(view->IsTyping());
    EXPECT_FALSE(view->IsBusy());
    ForgetFocusView(&other);
    SetFocusView(view);
}

TEST_F(Modes, CancellingReturnsToIdle)
{
    Item* a = AddAny(0, 0);
    // A press that starts nothing still holds the button until the release.
    g_pressStarts = false;
    view->ButtonDown(5, 5);
    EXPECT_TRUE(view->IsBusy());
    EXPECT_FALSE(view->IsModeOperationRunning());
    view->DoubleClick(5, 5); // busy: not taken
    view->CancelGesture();
    EXPECT_FALSE(view->IsBusy());
    EXPECT_FALSE(a->IsSelected());
    // The handler had started nothing, so its cancel handler is not called: the view just gives up
    // the held button and the selection. The double click left no entry either.
    EXPECT_EQ((std::vector<std::string>{"down 0 5,5"}), g_calls);

    g_pressStarts = true;
    view->ButtonDown(5, 5);
    view->CancelGesture();
    EXPECT_EQ("cancel 0", g_calls.back());
    EXPECT_FALSE(view->IsBusy());

    // Typing is cancelled only while no button is held.
    a->yes.insert(QueryIsValueEditable);
    a->yes.insert(QueryIsTextEditable);
    view->SetSelected(a, true);
    // The character starts the typing, and typing alone makes the view busy, with no button held.
    QVView::TypingChar(view, '1');
    EXPECT_TRUE(view->IsBusy());
    view->CancelGesture();
    EXPECT_FALSE(view->IsTyping());
}

namespace {
// A view whose band a test may mark as shown, as a window would have drawn it.
class BandView : public QVView {
public:
    // Gives the test the band itself, so that it can set the drawn flag; null while there is no
    // band.
    RubberBandInfo* Band() { return rubberdata; }
};

using testenv::Canvas;
bool Black(const Canvas& c, int x, int y) { return c.At(x, y) == RGB(0, 0, 0); }
} // namespace

// Needs no frame, focus or mode, so it does without the fixture and works on the band directly.
TEST(RubberBandDrawing, InvertsTheOutlineAndRestoresItWhenDrawnAgain)
{
    BandView v;
    Canvas canvas(40, 40);
    DrawXorRect(&v, canvas.tdc()); // no band: nothing
    // The band starts at the lower right corner and is pulled up and left, so the drawing has to
    // sort the corners into 10 to 30 by 10 to 20.
    v.BeginRubberBand(30, 20, true, false);
    v.TrackRubberBand(10, 10);
    DrawXorRect(&v, canvas.tdc()); // not on the screen: nothing to repaint
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0)));

    // While painting, a band on the screen is drawn again into the paint context.
    v.Band()->drawn = 1;
    DrawXorRect(&v, canvas.tdc());
    EXPECT_TRUE(Black(canvas, 10, 10));
    // Right and bottom edges are exclusive, as with a Windows rectangle: (29, 19) is the last
    // corner drawn and (30, 20) lies outside.
    EXPECT_TRUE(Black(canvas, 29, 19));
    EXPECT_TRUE(Black(canvas, 20, 10));
    EXPECT_FALSE(Black(canvas, 20, 15)); // the inside stays as it was
    EXPECT_FALSE(Black(canvas, 30, 20));
    // Two rows of 20 pixels and two columns of 8, since the corners belong to the rows. A corner
    // inverted twice would be back to its old colour and missing from the count.
    EXPECT_EQ(2 * 20 + 2 * 8, canvas.Count(RGB(0, 0, 0)));
    // Painting leaves the flag alone, because the band is still on the screen afterwards and must
    // be taken off later.
    EXPECT_EQ(1, v.Band()->drawn);
    // Inverting the same pixels a second time restores them, so no copy of the background is
    // needed.
    DrawXorRect(&v, canvas.tdc());
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0)));
    v.CancelRubberBand();
    EXPECT_EQ(nullptr, v.Band());
}
