// Edit-mode moving through the view core: the snap remainder, the floor at 0,
// the axis lock, the delay on the poll clock, cancel, the extent and undo.
#include "edit/modetest.h"
#include "edit/viewmove.h"
#include "link/polltimer.h"
#include "link/shellsvc.h"
#include "platform/seams.h"

using namespace modetest;
using viewtest::Item;

namespace {

int g_held = 0; // the virtual key held down, 0 none
// GetKeyState reports a held key in the high bit, which SHORT(0x8000) sets. While g_held is 0,
// every real virtual key reads as up.
SHORT KeyState(int vk) { return vk == g_held ? SHORT(0x8000) : SHORT(0); }

class Move : public Modes {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the stubs and settings go in, and TearDown takes them
        // out in the reverse order.
        Modes::SetUp();
        g_held = 0;
        seam::SetKeyState(&KeyState);
        testenv::UseFakeTicks(true);
        testenv::SetTicks(1000);
        // With a delay of 0 the objects move inside MouseMove itself, so a test can check
        // positions without running the poll timer. Tests of the wait clear this entry first.
        IniWriteString("Tolmir", "ObjectMoveDelay", "0");
    }
    void TearDown() override
    {
        IniWriteString("Tolmir", "ObjectMoveDelay", nullptr);
        testenv::UseFakeTicks(false);
        seam::SetKeyState(nullptr);
        Modes::TearDown();
    }
    Item* Add(long x, long y, long w = 10, long h = 10)
    {
        Item* i = new Item(x, y, w, h);
        PlaceAsIs({i});
        return i;
    }
    // Pressed inside the object at (x + 1, y + 1), dragged by (dx, dy).
    void Drag(Item* i, long dx, long dy, bool release = true)
    {
        long x = i->GetBounds().left + 1, y = i->GetBounds().top + 1;
        view->ButtonDown(x, y);
        view->MouseMove(x + dx, y + dy);
        if (release) view->ButtonUp(x + dx, y + dy);
    }
};

} // namespace

TEST_F(Move, SnappedOffsetLessTheRemainder)
{
    // The expected ends follow from a snap step of 3. At (10, 7) a drag of (4, 0) snaps to (3, 0),
    // and the remainders of the start, 10 % 3 = 1 and 7 % 3 = 1, come off it: (2, -1), so the
    // object lands on (12, 6). A drag of (1, 1) snaps to (0, 0), and then the remainder is not
    // taken off either. With Shift or the right button held, only the longer axis moves.
    struct Case {
        long x, y, dx, dy;
        int held;
        TPoint end;
    } cases[] = {
        {10, 7, 4, 0, 0, TPoint(12, 6)},
        {10, 7, 1, 1, 0, TPoint(10, 7)},   // snaps to no offset: stays
        {5, 30, -50, 0, 0, TPoint(0, 30)}, // the floor at x 0
        {9, 9, 30, 10, VK_SHIFT, TPoint(39, 9)},
        {9, 9, 10, 10, VK_SHIFT, TPoint(9, 18)}, // a tie moves vertically
        {9, 9, 30, 10, VK_RBUTTON, TPoint(39, 9)},
    };
    for (const Case& c : cases) {
        Item* i = Add(c.x, c.y);
        g_held = 0;
        view->ClearSelection();
        size_t undos = config.UndoCount();
        // Blanks the status field, or the message of an earlier case would still stand when the
        // case that stays put expects an empty one.
        SetStatus(1, "", 0, 5, 0);
        long px = c.x + 1, py = c.y + 1;
        view->ButtonDown(px, py);
        // The key goes down after the press, so the press is a plain one and the key acts on the
        // drag alone.
        g_held = c.held;
        view->MouseMove(px + c.dx, py + c.dy);
        view->ButtonUp(px + c.dx, py + c.dy);
        g_held = 0;
        EXPECT_EQ(c.end, TopLeft(i)) << c.x << "," << c.y << " by " << c.dx << "," << c.dy;
        bool moved = c.end != TPoint(c.x, c.y);
        EXPECT_EQ(undos + (moved ? 1 : 0), config.UndoCount());
        EXPECT_EQ(moved ? "Object moved" : "", Field1());
        EXPECT_FALSE(view->IsBusy());
        // Several cases start at (9, 9), so this object has to leave the view before the next one
        // is pressed there.
        QVObjectList gone = ListOf({i});
        view->RemoveObjects(gone);
        delete i;
    }
}

TEST_F(Move, TheObjectsFollowWhenTheMouseRestsAndAlwaysByTheRelease)
{
    // Without the 0 from SetUp the normal wait applies. The steps below pin it at 100 ticks:
    // nothing moves at 99, and one tick more moves the object.
    IniWriteString("Tolmir", "ObjectMoveDelay", nullptr);
    Item* i = Add(9, 9);
    int actions = PollTimerActionCount();
    view->ButtonDown(10, 10);
    view->MouseMove(40, 10);
    EXPECT_EQ(actions + 1, PollTimerActionCount());
    EXPECT_EQ(TPoint(9, 9), TopLeft(i));
    testenv::AdvanceTicks(99);
    PollTimerTick();
    EXPECT_EQ(TPoint(9, 9), TopLeft(i));
    testenv::AdvanceTicks(1);
    PollTimerTick();
    EXPECT_EQ(TPoint(39, 9), TopLeft(i));
    // The action takes itself off the timer once it has run, so the count is back at its starting
    // value.
    EXPECT_EQ(actions, PollTimerActionCount());
    // A further move restarts the wait; the release moves at once.
    view->MouseMove(70, 10);
    testenv::AdvanceTicks(50);
    PollTimerTick();
    EXPECT_EQ(TPoint(39, 9), TopLeft(i));
    view->ButtonUp(70, 10);
    EXPECT_EQ(TPoint(69, 9), TopLeft(i));
    EXPECT_EQ(actions, PollTimerActionCount());
    EXPECT_EQ(RWCString("move"), NewestUndo());
    EXPECT_EQ(MODE_EDIT, NewestMode());
}

TEST_F(Move, EscapePutsAllBackAndUndoMovesDevicesWithTheirWires)
{
    Item* a = Add(9, 9);
    Item* b = Add(30, 30);
    QVObjectList both = ListOf({a, b});
    // Both objects are selected, so pressing on a drags b along, and the cancel has to restore the
    // two of them.
    view->SelectList(both, false);
    view->ButtonDown(10, 10);
    view->MouseMove(40, 40);
    EXPECT_EQ(TPoint(39, 39), TopLeft(a));
    view->CancelGesture();
    EXPECT_EQ(TPoint(9, 9), TopLeft(a));
    EXPECT_EQ(TPoint(30, 30), TopLeft(b));
    EXPECT_EQ(0u, config.UndoCount());
    EXPECT_FALSE(view->IsBusy());

    // A device with a wire on a node: the wire follows there and back.
    QVHierarchialParentObject* source = MakeDevice(0, 1, "S", 300, 0);
    QVHierarchialParentObject* sink = MakeDevice(1, 0, "T", 390, 0);
    Place({source, sink});
    // The wire is built after Place, so it takes the node ids the two devices have once they are
    // in the view.
    PlaceAsIs({new QVWireObject(NodeId(source, 2, 0), NodeId(sink, 0, 0))});
    std::string before = Bytes();
    view->ClearSelection();
    TPoint at = TopLeft(source);
    view->ButtonDown(at.x + 5, at.y + 5);
    view->MouseMove(at.x + 5, at.y + 65);
    view->ButtonUp(at.x + 5, at.y + 65);
    EXPECT_EQ("Object moved", Field1());
    EXPECT_NE(before, Bytes());
    config.Undo();
    // Comparing the whole state, not just the device's corner, also catches a wire that did not
    // come back.
    EXPECT_EQ(before, Bytes());
}

TEST_F(Move, ARightwardMoveWidensTheExtent)
{
    Item* i = Add(9, 9);
    TSize was = view->Extent();
    EXPECT_EQ(19, was.cx);
    view->ButtonDown(10, 10);
    // The drag of 90 is a multiple of 3 and the start 9 has no remainder, so the right edge goes
    // from 19 to 109.
    view->MouseMove(100, 10);
    // The box's right edge 19 + 90 and one snap step.
    EXPECT_EQ(19 + 90 + 3, view->Extent().cx);
    view->ButtonUp(100, 10);
    EXPECT_EQ(TPoint(99, 9), TopLeft(i));
    // After the release the spare snap step is gone and the extent ends at the object's edge, 99 +
    // 10.
    EXPECT_EQ(109, view->Extent().cx);
}

TEST_F(Move, ADoubleClickOpensWhatCanOpen)
{
    struct Opener : Item {
        // Putting QueryCanOpen in the set makes this object answer yes to that query. The plain
        // Item beside it is selected too, but does not get this answer.
        Opener(long x, long y) : Item(x, y) { yes.insert(QueryCanOpen); }
        void Gesture(GestureInfo* g) override { operations.push_back(g->operation); }
        std::vector<int> operations;
    };
    Opener* a = new Opener(0, 0);
    Item* b = new Item(30, 0);
    PlaceAsIs({a, b});
    QVObjectList both = ListOf({a, b});
    view->SelectList(both, false);
    view->DoubleClick(5, 5);
    // Comparing the whole vector shows that exactly one gesture arrived, not just that one did.
    EXPECT_EQ(std::vector<int>{5}, a->operations);
}

TEST_F(Move, AViewDeletedDuringADragLeavesNoActionBehind)
{
    IniWriteString("Tolmir", "ObjectMoveDelay", nullptr);
    QVView* other = new QVView;
    Item* i = new Item(9, 9);
    QVObjectList one = ListOf({i});
    other->InsertObjects(one);
    other->SetSelected(i, true);
    other->MoveButtonDown(10, 10);
    // Counted after the press, so the one extra action below comes from the mouse move.
    int actions = PollTimerActionCount();
    other->MoveMouseMove(40, 10);
    EXPECT_EQ(actions + 1, PollTimerActionCount());
    delete other;
    EXPECT_EQ(actions, PollTimerActionCount());
    // Well past the 100 tick wait: an action left behind would now run against the deleted view.
    testenv::AdvanceTicks(500);
    PollTimerTick();
}
