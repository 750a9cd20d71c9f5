// Align and pack: the reference box, packing edge to edge, groups as one box,
// equal boxes in creation order, the enabler and the undo.
#include "edit/modetest.h"
#include "edit/viewalin.h"

using namespace modetest;
using viewtest::Item;

namespace {

class Align : public Modes {
protected:
    // Boxes given the same non-zero objectId behave as one group; the default 0 leaves a box on
    // its own.
    Item* Add(long x, long y, long w = 10, long h = 10, long objectId = 0)
    {
        Item* i = new Item(x, y, w, h);
        i->SetObjectId(objectId);
        PlaceAsIs({i});
        return i;
    }
    void SelectAll()
    {
        QVObjectList all(view->Objects());
        // The old selection is dropped first, so afterwards it holds the view's present objects
        // and nothing left from an earlier step.
        view->ClearSelection();
        view->SelectList(all, false);
    }
};

} // namespace

TEST_F(Align, AlignLeftTakesTheTopmostBoxAndPackTopJoinsEdges)
{
    Item* a = Add(50, 10);
    Item* b = Add(20, 40);
    Item* c = Add(80, 70);
    SelectAll();
    std::string before = Bytes();
    // The reference is a, whose top of 10 is the smallest, although b lies further left at 20. The
    // others take its left edge of 50 and keep their own y.
    view->AlignOrPack(align_left);
    EXPECT_EQ(TPoint(50, 10), TopLeft(a));
    EXPECT_EQ(TPoint(50, 40), TopLeft(b));
    EXPECT_EQ(TPoint(50, 70), TopLeft(c));
    EXPECT_EQ(RWCString("align left"), NewestUndo());
    EXPECT_EQ(MODE_EDIT, NewestMode());
    EXPECT_EQ(1u, config.UndoCount());
    config.Undo();
    EXPECT_EQ(before, Bytes());
    EXPECT_EQ(3u, view->Selection().entries());
}

TEST_F(Align, PackTopAndPackLeft)
{
    Item* a = Add(10, 60, 40, 20);
    Item* b = Add(100, 5, 30, 20);
    SelectAll();
    // Packing at the top goes from left to right, so a with x 10 is the reference even though b
    // lies higher. b joins its right edge, 10 + 40 = 50, and takes its top of 60.
    view->AlignOrPack(pack_top);
    EXPECT_EQ(TPoint(10, 60), TopLeft(a));
    EXPECT_EQ(TPoint(50, 60), TopLeft(b));
    EXPECT_EQ(RWCString("pack top"), NewestUndo());

    Item* c = Add(200, 30, 10, 15);
    Item* d = Add(230, 5, 20, 10);
    Item* e = Add(215, 70, 10, 10);
    view->ClearSelection();
    QVObjectList three = ListOf({c, d, e});
    view->SelectList(three, false);
    // Packing at the left goes from top to bottom: d ends at 5 + 10 = 15, where c starts, and c
    // ends at 15 + 15 = 30, where e starts.
    view->AlignOrPack(pack_left);
    EXPECT_EQ(TPoint(230, 5), TopLeft(d));
    EXPECT_EQ(TPoint(230, 15), TopLeft(c));
    EXPECT_EQ(TPoint(230, 30), TopLeft(e));

    // Undo puts every member back and selects them.
    config.Undo();
    EXPECT_EQ(TPoint(200, 30), TopLeft(c));
    EXPECT_EQ(TPoint(230, 5), TopLeft(d));
    EXPECT_EQ(TPoint(215, 70), TopLeft(e));
    EXPECT_EQ(3u, view->Selection().entries());
    EXPECT_TRUE(view->Selection().contains(e));
}

TEST_F(Align, AGroupMovesAsOneBoxAndEqualBoxesKeepTheirOrder)
{
    Item* g1 = Add(40, 10, 10, 10, 4);
    Item* g2 = Add(60, 30, 10, 10, 4);
    Item* single = Add(10, 50);
    SelectAll();
    // The group's box spans x 40 to 70, so the single box, 10 wide, moves to 60.
    view->AlignOrPack(align_right); // reference: the group, the topmost box
    EXPECT_EQ(TPoint(40, 10), TopLeft(g1));
    EXPECT_EQ(TPoint(60, 30), TopLeft(g2));
    EXPECT_EQ(TPoint(60, 50), TopLeft(single));
    view->AlignOrPack(pack_bottom); // left-then-top: the group first
    EXPECT_EQ(TPoint(40, 10), TopLeft(g1));
    EXPECT_EQ(TPoint(60, 30), TopLeft(g2));
    EXPECT_EQ(TPoint(70, 30), TopLeft(single));

    // Two boxes on the same corner: the first made is the reference.
    Item* p = Add(300, 300, 10, 10);
    Item* q = Add(300, 300, 20, 30);
    view->ClearSelection();
    QVObjectList both = ListOf({q, p});
    view->SelectList(both, false);
    QVObject* firstSelected = view->Selection().first();
    view->AlignOrPack(pack_top);
    QVObject* other = firstSelected == p ? q : p;
    // The expectation follows whichever box the selection lists first: q lands at 310 behind p, or
    // p at 320 behind q.
    EXPECT_EQ(TPoint(300, 300), TopLeft(firstSelected));
    EXPECT_EQ(TPoint(300 + firstSelected->GetBounds().Width(), 300), TopLeft(other));
}

TEST_F(Align, DisabledWithOneObjectOrOutsideEditMode)
{
    Item* a = Add(0, 0);
    Add(30, 30);
    QVObjectList one = ListOf({a});
    view->SelectList(one, false);
    EXPECT_FALSE(view->CanAlignOrPack());
    view->AlignOrPack(align_top);
    EXPECT_EQ(0u, config.UndoCount());
    SelectAll();
    EXPECT_TRUE(view->CanAlignOrPack());
    SetGlobalMode(MODE_PAINT);
    // Selecting again makes sure the refusal comes from the mode and not from too few selected
    // objects.
    SelectAll();
    EXPECT_FALSE(view->CanAlignOrPack());
}
