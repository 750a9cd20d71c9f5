// The editing commands in each mode with the two clipboards, their status
// texts and undo records, and group and ungroup by shared ids.
#include "edit/wintest.h"
#include "document/palette.h"
#include "document/undo.h"
#include "edit/viewclip.h"
#include "edit/viewgrp.h"
#include <memory>

using namespace wintest;
using viewtest::Item;

namespace {

// A control-like item whose link id moves in the table as a control's does.
class Linked : public Item {
public:
    // The `yes` set holds the queries this item answers with true. These two make the commands
    // treat it as a control with a value.
    Linked(long x, long y) : Item(x, y)
    {
        yes.insert(QueryHasValue);
        yes.insert(QueryIsValueControl);
    }
    // Only `which` 0 is handled here; other ids go to Item. Every call reports the id before the
    // change, and only operation 1 changes it. The old entry leaves the table before linkId is
    // overwritten, since it is found under the old number. An id of 0 means no link and is never
    // entered in the table.
    void AccessId(IdAccessInfo* info) override
    {
        if (info->which != 0) return Item::AccessId(info);
        info->oldid = linkId;
        if (info->operation != 1) return;
        if (linkId && table) table->RemoveOwner(RegKindLink, linkId, this);
        linkId = info->newid;
        if (linkId && table) table->AddOwner(RegKindLink, linkId, this);
    }
};

// An item with a colour of its own.
class Coloured : public Item {
public:
    Coloured(long x, long y, COLORREF c) : Item(x, y), colour(c) {}
    COLORREF GetColor() override { return colour; }
    COLORREF colour;
};

// `enabled` stays -1 until a command handler answers. A command nobody handles therefore fails a
// check for 0 as well as one for 1.
struct Recorder : QVApprover {
    int enabled = -1;
    void Enable(bool e) override { enabled = e; }
    void Disable() override { enabled = 0; }
    void Check(bool) override {}
};

// Both clipboards are globals that outlive a test, so they are emptied before and after each one.
// Otherwise the checks that Paste is disabled would depend on the test that ran before.
class EditCommands : public ViewWindows {
protected:
    void SetUp() override
    {
        ViewWindows::SetUp();
        DeleteObjectClipboard();
        DeleteControlValueClipboard();
    }
    void TearDown() override
    {
        // The selection is dropped while the view and its objects still exist, before the base
        // class takes them down.
        view->ClearSelection();
        DeleteObjectClipboard();
        DeleteControlValueClipboard();
        ViewWindows::TearDown();
    }
    // Returns the pointer with its own type, so that a test can create, insert and keep an object
    // in one line. Objects are drawn in the order they are added, which several tests rely on.
    template <class T> T* Add(T* o)
    {
        QVObjectList list = viewtest::ListOf({o});
        view->InsertObjects(list);
        return o;
    }
    Item* Value(long x, long y, const char* text)
    {
        Item* i = Add(new Item(x, y));
        i->yes.insert(QueryHasValue);
        i->value = text;
        return i;
    }
    // Selects the objects one by one in the order given. That order matters, because the value
    // clipboard is filled and dealt out in selection order.
    void SelectOnly(std::initializer_list<QVObject*> objects)
    {
        view->ClearSelection();
        for (QVObject* o : objects) view->SetSelected(o, true);
    }
    // Returns 1 or 0 as the handler answers, or -1 when none does.
    int Enabled(unsigned long id)
    {
        Recorder r;
        QVUserCommand c(id);
        top->Query(c, r);
        return r.enabled;
    }
    void Run(unsigned long id)
    {
        QVUserCommand c(id);
        top->Execute(c);
    }
    // A missing list and an empty one both give an empty vector. The iterator returns null at its
    // end, which stops the loop, and the cast relies on the list holding nothing but strings.
    std::vector<std::string> Clipboard()
    {
        std::vector<std::string> texts;
        if (!ValueClipboard) return texts;
        RWSlistCollectablesIterator it(*ValueClipboard);
        while (RWCollectable* s = it()) texts.push_back(static_cast<RWCollectableString*>(s)->str());
        return texts;
    }
    std::string Newest()
    {
        UndoObjectBase* u = config->NewestUndo();
        return u ? u->GetDescription().str() : std::string();
    }
    // Gives -1 when there is no record and also when the newest one is not an UndoObject.
    int NewestMode()
    {
        UndoObject* u = dynamic_cast<UndoObject*>(config->NewestUndo());
        return u ? u->Mode() : -1;
    }
    // The view as a stream. Comparing two of these checks the order and the stored state of all
    // objects at once, which is how the tests prove that Undo restores everything.
    std::string Bytes() { return viewtest::StreamOf(view); }
};

enum { Cut = 24322, Copy = 24323, Paste = 24324, Delete = 24325, Duplicate = 150, SelectAll = 151 };

} // namespace

TEST_F(EditCommands, ControlModeValuesGoThroughTheValueClipboard)
{
    // The three items hold values, while the block only opens on a double click. It is selected
    // between them to show that it neither gives nor takes a string.
    Item* a = Value(10, 10, "1");
    Item* b = Value(30, 10, "2");
    Item* c = Value(50, 10, "3");
    Item* block = Add(new Item(70, 10));
    block->yes.insert(QueryOpensOnDoubleClick);
    SelectOnly({a, b, block, c});
    EXPECT_EQ(0, Enabled(Paste)) << "nothing to paste yet";
    // Taken before the first Cut and compared after the last Paste, so it covers every command in
    // between.
    size_t undos = config->UndoCount();
    Run(Cut);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Clipboard());
    for (Item* i : {a, b, c}) EXPECT_EQ(RWCString(""), i->value);
    EXPECT_EQ(RWCString(""), block->value);
    EXPECT_EQ("Cut", frame.Field(1));

    // Two strings to three controls: the third keeps its value.
    a->value = "x";
    b->value = "y";
    SelectOnly({a, b});
    Run(Copy);
    EXPECT_EQ("Copied", frame.Field(1));
    c->value = "keep";
    // Strings are dealt out in selection order, not by position: b gets "x", c gets "y", and
    // nothing is left for a.
    SelectOnly({b, c, a});
    Run(Paste);
    EXPECT_EQ(RWCString("x"), b->value);
    EXPECT_EQ(RWCString("y"), c->value);
    EXPECT_EQ(RWCString("x"), a->value) << "kept";
    EXPECT_EQ("Pasted", frame.Field(1));
    // Three strings to two controls: the third is left over.
    a->value = "p";
    b->value = "q";
    c->value = "r";
    SelectOnly({a, b, c});
    Run(Copy);
    // The block uses up no string: c gets "p", b gets "q", and "r" is left over. The unselected a
    // keeps its own value.
    SelectOnly({c, block, b});
    Run(Paste);
    EXPECT_EQ(RWCString("p"), c->value);
    EXPECT_EQ(RWCString("q"), b->value);
    EXPECT_EQ(RWCString("p"), a->value);
    EXPECT_EQ(RWCString(""), block->value);
    EXPECT_EQ(undos, config->UndoCount()) << "Control mode leaves no undo record";

    // Copying only what holds no value keeps no empty list.
    SelectOnly({block});
    EXPECT_EQ(0, Enabled(Copy));
    EXPECT_EQ(0, Enabled(Delete)) << "no Delete in Control mode";
}

TEST_F(EditCommands, PaintModeCopyPicksUpAColour)
{
    Coloured* red = Add(new Coloured(10, 10, RGB(200, 0, 0)));
    Coloured* blue = Add(new Coloured(40, 10, RGB(0, 0, 200)));
    view->SetBackgroundColor(RGB(0, 90, 0));
    SetGlobalMode(MODE_PAINT);
    // The source of the colour depends on the selection: with nothing selected it is the view's
    // background, with one object that object's colour. Two objects give no single colour, so Copy
    // is disabled.
    SelectOnly({});
    Run(Copy);
    // The mask drops the top byte, so that only red, green and blue are compared.
    EXPECT_EQ(RGB(0, 90, 0), GetPaintColor() & 0xFFFFFF);
    EXPECT_EQ("Copied", frame.Field(1));
    SelectOnly({red});
    Run(Copy);
    EXPECT_EQ(RGB(200, 0, 0), GetPaintColor() & 0xFFFFFF);
    SelectOnly({red, blue});
    EXPECT_EQ(0, Enabled(Copy));
    // Run does not look at Enabled first, so this sends the disabled command anyway. The colour
    // must still be the red of the copy before.
    Run(Copy);
    EXPECT_EQ(RGB(200, 0, 0), GetPaintColor() & 0xFFFFFF) << "an action asks its enabler again";
    EXPECT_EQ(0, Enabled(Cut));
    EXPECT_EQ(0, Enabled(Paste));
}

TEST_F(EditCommands, WireModeDeleteChoosesTheWires)
{
    // One selection and the wires it should remove. The device has nodes 1 and 2; wire w1 joins 1
    // to 11 and w2 joins 2 to 12. Selected wires take precedence over nodes, and nodes over
    // devices.
    struct Case {
        const char* what;
        bool wire, node, device;
        std::vector<long> gone; // the ends' first node ids of the wires removed
        bool firstLast; // the wire on node 1 lies last in drawing order
    };
    const Case cases[] = {
        {"a wire and a device: only that wire", true, false, true, {1}, true},
        {"the device alone: every wire of its nodes", false, false, true, {1, 2}, false},
        {"a node and the device: the node's wires", false, true, true, {2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGlobalMode(MODE_GESTURE);
        // A copy of the list is needed, because RemoveObjects changes the view's own list. The
        // removed objects then belong to nobody, so clearAndDestroy deletes them before the next
        // case builds new ones.
        QVObjectList all(view->Objects());
        view->RemoveObjects(all);
        all.clearAndDestroy();
        viewtest::Device* device = Add(new viewtest::Device(10, 10, {1, 2}));
        viewtest::Device* other = Add(new viewtest::Device(100, 10, {11, 12}));
        viewtest::Wire* w1 = new viewtest::Wire(1, 11);
        viewtest::Wire* w2 = new viewtest::Wire(2, 12);
        // The order of adding is the drawing order. In the first case w1 is added last, so Undo
        // has to put it back at the end and not in front of w2.
        Add(c.firstLast ? w2 : w1);
        Add(c.firstLast ? w1 : w2);
        SetGlobalMode(MODE_WIRE);
        std::string before = Bytes();
        size_t undos = config->UndoCount();
        view->ClearSelection();
        if (c.wire) view->SetSelected(w1, true);
        // Index 1 is the node with id 2, which only w2 uses.
        if (c.node) view->SetSelected(device->nodes[1], true);
        if (c.device) view->SetSelected(device, true);
        Run(Delete);
        std::vector<long> gone;
        // The wires are tested in a fixed order, so `gone` lists 1 before 2 whatever the drawing
        // order. Reading `from` needs the removed wires to be still alive after the delete.
        for (viewtest::Wire* w : std::initializer_list<viewtest::Wire*>{w1, w2})
            if (!view->Objects().contains(w)) gone.push_back(w->from);
        EXPECT_EQ(c.gone, gone);
        EXPECT_TRUE(view->Objects().contains(device) && view->Objects().contains(other));
        // One command makes one record, even when it removes two wires.
        EXPECT_EQ(undos + 1, config->UndoCount());
        EXPECT_EQ(c.gone.size() == 1 ? "delete wire" : "delete wires", Newest());
        EXPECT_EQ(MODE_WIRE, NewestMode());
        EXPECT_EQ("Deleted", frame.Field(1));
        EXPECT_TRUE(view->Selection().isEmpty());
        config->Undo();
        EXPECT_EQ(before, Bytes()) << "the wires come back";
        EXPECT_EQ(MODE_WIRE, GetViewMode());
    }
}

TEST_F(EditCommands, EditModeDeleteTakesTheDanglingWiresAlong)
{
    // The device first in drawing order and its wires between others: Undo
    // puts each back at its own place.
    viewtest::Device* device = Add(new viewtest::Device(10, 10, {1, 2}));
    viewtest::Device* other = Add(new viewtest::Device(100, 10, {11, 12}));
    Add(new viewtest::Wire(1, 11));
    Item* between = Add(new Item(200, 100));
    Add(new viewtest::Wire(2, 12));
    SetGlobalMode(MODE_EDIT);
    // The order here is device, other, wire, between, wire. Deleting the device takes both wires
    // too, which leaves `other` first and `between` last.
    std::string before = Bytes();
    SelectOnly({device});
    Run(Delete);
    EXPECT_EQ(2u, view->Objects().entries());
    EXPECT_EQ(other, view->Objects().first());
    EXPECT_EQ(between, view->Objects().last());
    EXPECT_EQ("delete objects", Newest());
    EXPECT_EQ(MODE_EDIT, NewestMode());
    EXPECT_EQ("Deleted", frame.Field(1));
    // The mode is changed before Undo to show that Undo returns to the mode stored in the record.
    SetGlobalMode(MODE_GESTURE);
    config->Undo();
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    // Two devices and one item, plus the two wires.
    EXPECT_EQ(3u + 2u, view->Objects().entries());
    ASSERT_EQ(1u, view->Selection().entries());
    // Only the object the user had selected is selected again; the wires that went with it are
    // not.
    EXPECT_EQ(device, view->Selection().first());
    EXPECT_EQ(before, Bytes());

    // One object alone is "delete object"; nothing removable, no record.
    Item* lone = Add(new Item(200, 200));
    SelectOnly({lone});
    Run(Delete);
    EXPECT_EQ("delete object", Newest());
    Item* fixed = Add(new Item(300, 200));
    // The `no` set holds the queries this item refuses. With nothing to remove, Delete leaves no
    // record, and the earlier "Deleted" does not stay in the status field.
    fixed->no.insert(QueryIsRemovable);
    size_t undos = config->UndoCount();
    SelectOnly({fixed});
    Run(Delete);
    EXPECT_EQ(undos, config->UndoCount());
    EXPECT_EQ("", frame.Field(1));
}

TEST_F(EditCommands, EditModeCutAndCopyFillTheObjectClipboard)
{
    Item* a = Add(new Item(10, 10));
    // Added between a and b, so that Undo has to put them back on either side of it and not simply
    // at the end.
    Item* kept = Add(new Item(70, 10));
    Item* b = Add(new Item(40, 10));
    a->caption = "a";
    b->caption = "b";
    SetGlobalMode(MODE_EDIT);
    EXPECT_EQ(0, Enabled(Paste));
    std::string before = Bytes();
    SelectOnly({a, b});
    Run(Cut);
    EXPECT_EQ("Cut", frame.Field(1));
    ASSERT_EQ(1u, view->Objects().entries());
    EXPECT_EQ(kept, view->Objects().first());
    ASSERT_NE(nullptr, ObjectClipboard);
    ASSERT_EQ(2u, ObjectClipboard->Objects().entries());
    EXPECT_EQ(RWCString("a"), static_cast<Item*>(ObjectClipboard->Objects().first())->caption);
    EXPECT_EQ("cut", Newest());
    EXPECT_EQ(MODE_EDIT, NewestMode());
    // Kept to check below that neither Undo nor a Copy without result replaces the clipboard view.
    QVView* held = ObjectClipboard;
    EXPECT_EQ(1, Enabled(Paste));
    // Undo brings the cut objects themselves back, as a is selected and copied again below. The
    // clipboard must therefore hold copies of its own.
    config->Undo();
    EXPECT_EQ(before, Bytes());

    // Copy of nothing copyable keeps the clipboard as it was.
    Item* stuck = Add(new Item(100, 100));
    stuck->no.insert(QueryIsCopyable);
    SelectOnly({stuck});
    Run(Copy);
    EXPECT_EQ(held, ObjectClipboard);
    EXPECT_EQ("", frame.Field(1));
    SelectOnly({a});
    Run(Copy);
    EXPECT_NE(nullptr, ObjectClipboard);
    EXPECT_EQ(1u, ObjectClipboard->Objects().entries());
    EXPECT_TRUE(view->Objects().contains(a)) << "Copy leaves the view alone";
}

TEST_F(EditCommands, SelectAllStaysInsideAFixedView)
{
    Item* in = Add(new Item(10, 10));
    Item* out = Add(new Item(500, 10));
    SetGlobalMode(MODE_EDIT);
    view->SetSizeMode(0);
    // The window is 400 wide, so the item at 500 lies outside it. Size mode 1 makes that width a
    // limit for SelectAll, and going back to mode 0 lifts it.
    view->SetWindowSize(400, 300);
    view->SetSizeMode(1);
    Run(SelectAll);
    EXPECT_TRUE(in->IsSelected());
    EXPECT_FALSE(out->IsSelected());
    view->SetSizeMode(0);
    Run(SelectAll);
    EXPECT_TRUE(in->IsSelected() && out->IsSelected());
}

TEST_F(EditCommands, EveryCommandWaitsForWhatRuns)
{
    Item* a = Value(10, 10, "1");
    Run(Copy); // nothing selected: nothing copied
    EXPECT_EQ(nullptr, ValueClipboard);
    SelectOnly({a});
    // This fills the value clipboard, without which Paste would be disabled in the first case
    // below.
    Run(Copy);
    ASSERT_NE(nullptr, ValueClipboard);
    struct Case {
        int mode;
        std::vector<unsigned long> ids;
    };
    // Delete is missing from the Control mode list, since it is not offered there. Paste is
    // missing from the Edit mode list, since the object clipboard is still empty.
    const Case cases[] = {{MODE_GESTURE, {Cut, Copy, Paste, SelectAll}},
                          {MODE_EDIT, {Cut, Copy, Delete, Duplicate, SelectAll}}};
    for (const Case& c : cases) {
        SetGlobalMode(c.mode);
        SelectOnly({a});
        // Checked first without any flag, so that the zeros below can only come from typing or a
        // running operation.
        for (unsigned long id : c.ids) EXPECT_EQ(1, Enabled(id)) << id;
        view->SetTyping(true);
        for (unsigned long id : c.ids) EXPECT_EQ(0, Enabled(id)) << "typing " << id;
        view->SetTyping(false);
        view->SetModeOperationRunning(true);
        for (unsigned long id : c.ids) EXPECT_EQ(0, Enabled(id)) << "gesture or move " << id;
        view->SetModeOperationRunning(false);
    }
    // A rubber band runs with the button held.
    SetGlobalMode(MODE_EDIT);
    SetFocusView(view);
    // No object lies at this point, so the press starts a rubber band instead of a move.
    view->ButtonDown(300, 300);
    EXPECT_TRUE(view->IsRubberBanding());
    EXPECT_EQ(0, Enabled(SelectAll));
    view->CancelGesture();
    EXPECT_EQ(1, Enabled(SelectAll));
}

// ---------------------------------------------------------------- groups

TEST_F(EditCommands, EditModeGroupSharesOneFreshId)
{
    Item* g1 = Add(new Item(10, 10));
    Item* g2 = Add(new Item(40, 10));
    viewtest::Device* device = Add(new viewtest::Device(80, 10, {1}));
    Item* other = Add(new Item(10, 100));
    // An id of 0 means no group, so this item must stay out of every selection by group.
    other->SetObjectId(0);
    SetGlobalMode(MODE_EDIT);
    std::string before = Bytes();
    SelectOnly({g1});
    EXPECT_EQ(0, Enabled(450)) << "one object makes no group";
    // Ungroup is offered even for a single object that is in no group.
    EXPECT_EQ(1, Enabled(451));
    SelectOnly({g1, g2, device});
    Run(450);
    long id = g1->GetId(RegKindObject);
    EXPECT_NE(0, id);
    EXPECT_EQ(id, g2->GetId(RegKindObject));
    EXPECT_EQ(id, device->GetId(RegKindObject));
    EXPECT_EQ("group", Newest());
    EXPECT_EQ(MODE_EDIT, NewestMode());
    // A click on one member selects all three.
    view->ClearSelection();
    // Select acts like a click and brings in every object with the same id, unlike the one-by-one
    // selection of SelectOnly.
    view->Select(g2);
    EXPECT_EQ(3u, view->Selection().entries());
    EXPECT_FALSE(other->IsSelected());

    // Undo puts the ids back and selects the objects; a new Group draws a new id.
    config->Undo();
    EXPECT_EQ(0, g1->GetId(RegKindObject));
    EXPECT_EQ(3u, view->Selection().entries());
    EXPECT_EQ(before, Bytes());
    // Undo left all three objects selected, so Group can run again at once. The id it draws must
    // differ from the undone one.
    Run(450);
    long again = g1->GetId(RegKindObject);
    EXPECT_NE(0, again);
    EXPECT_NE(id, again);

    // Ungrouping the member of a group clicked dissolves the whole group.
    view->ClearSelection();
    // Select brings in the whole group, which is why Ungroup clears all three ids and not just the
    // device's.
    view->Select(device);
    Run(451);
    for (QVObject* o : std::initializer_list<QVObject*>{g1, g2, device}) EXPECT_EQ(0, o->GetId(RegKindObject));
    EXPECT_EQ("ungroup", Newest());
    config->Undo();
    EXPECT_EQ(again, g2->GetId(RegKindObject));
}

TEST_F(EditCommands, ControlModeGroupLinksOnlyTheValueControls)
{
    // In Control mode a group is a shared link id, not a shared object id. The block holds no
    // value, so its link id stays 0 although it is selected between the two.
    Linked* f1 = Add(new Linked(10, 10));
    Linked* f2 = Add(new Linked(40, 10));
    Item* block = Add(new Item(80, 10));
    block->yes.insert(QueryOpensOnDoubleClick);
    SelectOnly({f1, block, f2});
    Run(450);
    EXPECT_NE(0, f1->linkId);
    EXPECT_EQ(f1->linkId, f2->linkId);
    EXPECT_EQ(0, block->linkId);
    EXPECT_EQ(MODE_GESTURE, NewestMode());
    view->ClearSelection();
    view->Select(f2);
    EXPECT_EQ(2u, view->Selection().entries());

    // Wire mode has no groups; 452 is never enabled.
    SetGlobalMode(MODE_WIRE);
    SelectOnly({f1, f2});
    EXPECT_EQ(0, Enabled(450));
    EXPECT_EQ(0, Enabled(451));
    view->ClearSelection();
    // In Wire mode a click does not follow the link, so f2 stays unselected although the two still
    // share an id.
    view->Select(f1);
    EXPECT_EQ(1u, view->Selection().entries());
    for (int mode : {MODE_GESTURE, MODE_EDIT}) {
        SetGlobalMode(mode);
        SelectOnly({f1, f2});
        EXPECT_EQ(0, Enabled(452));
    }
    // Without the designer's bit neither command is offered.
    SetGlobalMode(MODE_EDIT);
    testenv::LogOnLevel(2);
    SelectOnly({f1, f2});
    EXPECT_EQ(0, Enabled(450));
    EXPECT_EQ(0, Enabled(451));
}

TEST_F(EditCommands, PasteAndDuplicatePlaceThroughPasteMode)
{
    Item* a = Add(new Item(10, 10));
    a->caption = "a";
    SetGlobalMode(MODE_EDIT);
    SelectOnly({a});
    // Cut leaves the view empty, so the counts below include nothing but pasted objects.
    Run(Cut);
    ASSERT_NE(nullptr, ObjectClipboard);
    // Cut, then Paste twice: two sets of their own, the clipboard kept.
    std::vector<QVObject*> placed;
    for (long x : {100L, 200L}) {
        // Placing begins from Edit mode each time, and the undo record names that mode, not Paste
        // mode.
        SetGlobalMode(MODE_EDIT);
        Run(Paste);
        ASSERT_EQ(MODE_PASTE, GetViewMode());
        // Paste only switches to Paste mode; the button press places the objects and makes the
        // record.
        view->PasteButtonDown(x, 60);
        EXPECT_EQ("paste", Newest());
        EXPECT_EQ(MODE_EDIT, NewestMode());
        ASSERT_FALSE(view->Objects().isEmpty());
        placed.push_back(view->Objects().last());
    }
    ASSERT_EQ(2u, view->Objects().entries());
    EXPECT_NE(placed[0], placed[1]);
    EXPECT_EQ(1u, ObjectClipboard->Objects().entries());
    EXPECT_FALSE(ObjectClipboard->Objects().contains(placed[0]) || ObjectClipboard->Objects().contains(placed[1]));
    EXPECT_NE(placed[0]->GetBounds().left, placed[1]->GetBounds().left);
    // Undo takes back only the second paste, so placed[0] is still in the view and can be
    // duplicated below.
    config->Undo();
    EXPECT_EQ(1u, view->Objects().entries());

    // Duplicate waits in Paste mode too, the clipboard untouched.
    QVView* held = ObjectClipboard;
    SetGlobalMode(MODE_EDIT);
    SelectOnly({placed[0]});
    Run(Duplicate);
    ASSERT_EQ(MODE_PASTE, GetViewMode());
    view->PasteButtonDown(300, 60);
    EXPECT_EQ("duplicate", Newest());
    EXPECT_EQ(2u, view->Objects().entries());
    EXPECT_EQ(held, ObjectClipboard);
}
