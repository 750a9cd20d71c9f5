/*
 * Checks a view as a document object: what it starts with, the bytes it saves and reads back, its
 * layer lists, and what inserting, removing, copying and moving do to its objects. Small helpers
 * turn a view into bytes and back in memory, so the format tests need no files. The fixture sets
 * the global Edit mode, which decides what the layer lists take in. Objects go to a view through
 * InsertObjects and are then the view's to delete; those that RemoveObjects or DeleteSelected hand
 * back are the test's to delete. Where a registration table is used, it is declared before the
 * view so that it outlives it.
 */
#include "document/view.h"
#include "document/contable.h"
#include "document/undo.h"
#include "document/viewmode.h"
#include "document/testobjs.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "support/countedundo.h"
#include "support/hexbytes.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>

using namespace viewtest;
using testenv::CountedUndo;

using testenv::ToHex;

namespace {


// The mode is global to the program, so TearDown puts Control mode back and no later test starts
// in Edit mode by accident.
class ViewCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reading back builds objects from their shorthand, so the test classes have to be known
        // before a test restores an Item or a Wire.
        RegisterTestClasses();
        SetGlobalMode(MODE_EDIT);
    }
    void TearDown() override { SetGlobalMode(MODE_GESTURE); }
    // A record with a table and nothing else: both pointers are null and the three ids zero, so
    // whatever is registered with it inherits no ids.
    static RegisterInfo Top(QVRegTable* t) { return RegisterInfo{t, nullptr, nullptr, 0, 0, 0}; }
};

std::string AttributesOf(QVView& v)
{
    std::ostringstream out;
    {
        // The inner scope ends the SaveInfo before the string is taken, so anything it does to the
        // stream on destruction is included.
        SaveInfo info(out);
        v.SaveAttributes(&info);
    }
    return out.str();
}

// The view read back from one written with its shorthand.
QVView* RoundTrip(QVView& v)
{
    // One stream serves both ways: writing moves only the put position, so the reader starts at
    // the first byte. The result is null if what comes back is no view, and the caller owns it.
    std::stringstream bytes;
    {
        SaveInfo info(static_cast<std::ostream&>(bytes));
        SaveCollectable(&v, &info);
    }
    RestoreInfo info(static_cast<std::istream&>(bytes));
    return dynamic_cast<QVView*>(RestoreCollectable(&info));
}

// A view given attribute bytes after its shorthand.
QVView* ReadAttributes(const std::string& attributes)
{
    // The lengths 4 and 2 are given because a string built from a bare literal would stop at its
    // first zero byte. The second word is the view's shorthand, 1, and the closing zero word ends
    // the attribute list.
    std::string bytes = std::string("\x01\x00\x01\x00", 4) + attributes + std::string("\x00\x00", 2);
    std::istringstream in(bytes);
    RestoreInfo info(in);
    return dynamic_cast<QVView*>(RestoreCollectable(&info));
}

// Low byte first, whatever the machine's own order. 1013 is 0x03F5 and gives F5 03; negative
// values keep their two's complement form, so -3 gives FD FF.
std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

} // namespace

TEST_F(ViewCore, NewViewDefaults)
{
    QVView v;
    EXPECT_EQ(RWCString(), v.GetName());
    // -1 is also what a stored size of zero reads back as, so it serves as the value for a size or
    // position nobody has set.
    EXPECT_EQ(TPoint(-1, -1), v.WindowPosition());
    EXPECT_EQ(TSize(-1, -1), v.WindowSize());
    EXPECT_EQ(0, v.PositionMode());
    EXPECT_EQ(0, v.SizeMode());
    EXPECT_EQ(GetDefaultBackgroundColor(), v.GetBackgroundColor());
    // No layer list has been built yet, so the view has no mode for which its lists would hold.
    EXPECT_EQ(ViewNoMode, v.LayerListMode());
    EXPECT_TRUE(v.HoverSelects());
    EXPECT_FALSE(v.IsBusy());
    EXPECT_EQ(nullptr, v.GetTable());
    EXPECT_EQ(nullptr, v.GetConfig());
    EXPECT_EQ(1, v.GetShortHand());
    // An empty view is one snap step in each direction.
    EXPECT_EQ(TSize(3, 3), v.Extent());
}

TEST_F(ViewCore, AttributesAreWrittenInOrderAndAlways)
{
    QVView v;
    // Even a new view writes all its attributes, defaults included; the name is then just a length
    // of zero. A reader therefore need not know what the defaults were when the view was saved.
    EXPECT_EQ("71 17 00 00 A1 0F FF FF FF FF A2 0F FF FF FF FF F9 03 00 00 FA 03 00 00 88 13 BF BF BF 02",
              ToHex(AttributesOf(v)));

    v.SetName("Main");
    v.SetWindowPosition(10, -20);
    v.SetWindowSize(300, 200);
    v.SetSizeMode(1);
    v.SetPositionMode(2);
    v.SetBackgroundColor(0x02102030);
    Item* a = new Item(1, 2, 3, 4);
    QVObjectList list = ListOf({a});
    v.InsertObjects(list);
    std::string bytes = AttributesOf(v);
    // Only the first 40 bytes are compared, which leaves out what the Item writes about itself.
    // Numbers go low byte first: the x of 10 is 0A 00, the y of -20 is EC FF, the width 300 is 2C
    // 01. The length is spelled out because the literal holds zero bytes.
    EXPECT_EQ(0u, bytes.find(std::string("\x71\x17\x04\x00Main\xA1\x0F\x0A\x00\xEC\xFF\xA2\x0F\x2C\x01\xC8\x00"
                                         "\xF9\x03\x01\x00\xFA\x03\x02\x00\x88\x13\x30\x20\x10\x02"
                                         "\x42\x1F\x01\x00\x50\x00", 40)))
        << ToHex(bytes);
}

TEST_F(ViewCore, RoundTripKeepsAttributesAndZOrder)
{
    QVView v;
    v.SetName("Round trip");
    v.SetWindowPosition(5, 6);
    v.SetWindowSize(640, 480);
    v.SetSizeMode(1);
    v.SetPositionMode(1);
    v.SetBackgroundColor(0x02FF0000);
    Item* top = new Item(0, 0);
    top->caption = "top";
    top->SetLayer(2);
    Item* below = new Item(5, 5);
    below->caption = "below";
    below->SetObjectId(7);
    QVObjectList list = ListOf({top, below, new Wire(3, 4)});
    EXPECT_EQ(3u, v.InsertObjects(list));
    long count = 0;
    // Three objects give a count of 4: progress has one step more than the view has objects.
    v.CountForProgress(&count);
    EXPECT_EQ(4, count);

    std::unique_ptr<QVView> back(RoundTrip(v));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(RWCString("Round trip"), back->GetName());
    EXPECT_EQ(TPoint(5, 6), back->WindowPosition());
    EXPECT_EQ(TSize(640, 480), back->WindowSize());
    EXPECT_EQ(1, back->SizeMode());
    EXPECT_EQ(1, back->PositionMode());
    EXPECT_EQ(0x02FF0000u, back->GetBackgroundColor());
    ASSERT_EQ(3u, back->Objects().entries());
    Item* a = dynamic_cast<Item*>(back->Objects()[0]);
    Item* b = dynamic_cast<Item*>(back->Objects()[1]);
    Wire* w = dynamic_cast<Wire*>(back->Objects()[2]);
    // The casts check class and place together: the objects must come back in list order, which is
    // their order from top to bottom.
    ASSERT_TRUE(a && b && w);
    EXPECT_EQ(RWCString("top"), a->caption);
    EXPECT_EQ(2, a->GetLayer());
    EXPECT_EQ(7, b->GetObjectId());
    // An Item made without a size is 10 by 10, so the one at (5, 5) ends at (15, 15).
    EXPECT_EQ(TRect(5, 5, 15, 15), b->GetBounds());
    EXPECT_EQ(3, w->from);
    EXPECT_EQ(4, w->to);
    // Read objects are not registered.
    EXPECT_FALSE(a->IsRegistered());
}

TEST_F(ViewCore, OlderAttributesAndUnknownOnes)
{
    // One row per attribute string, with the window size and modes the view must end up with; -1
    // stands for a size not set.
    struct Case { std::string attributes; long w, h, sizeMode, positionMode; };
    // Attribute 4003 sets size and mode together: a part that is zero or negative becomes -1, and
    // one positive part is enough for size mode 1. So (0, 200) gives -1 by 200 in mode 1, while
    // (0, 0) leaves mode 0. In the last row 2999 is followed by four bytes and 6999 by a length
    // and that many bytes; a wrong step over either would lose the 1017 behind them.
    const Case cases[] = {
        {Le16(1013) + Le16(1), -1, -1, 1, 0},
        {Le16(1013) + Le16(0), -1, -1, 0, 0},
        {Le16(1014) + Le16(5), -1, -1, 0, 2},
        {Le16(4003) + Le16(0) + Le16(200), -1, 200, 1, 0},
        {Le16(4003) + Le16(120) + Le16(-3), 120, -1, 1, 0},
        {Le16(4003) + Le16(0) + Le16(0), -1, -1, 0, 0},
        // Unknown ids of any range are stepped over.
        {Le16(2999) + std::string(4, '\x7F') + Le16(6999) + Le16(2) + "ab" + Le16(1017) + Le16(1), -1, -1, 1, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QVView> v(ReadAttributes(c.attributes));
        ASSERT_NE(nullptr, v) << ToHex(c.attributes);
        EXPECT_EQ(TSize(c.w, c.h), v->WindowSize()) << ToHex(c.attributes);
        EXPECT_EQ(c.sizeMode, v->SizeMode()) << ToHex(c.attributes);
        EXPECT_EQ(c.positionMode, v->PositionMode()) << ToHex(c.attributes);
    }
    // A nested thing that is no view object is dropped.
    std::string nestedView = Le16(8002) + Le16(1) + Le16(1) + Le16(0);
    // Both nested things use attribute 8002 and differ only in shorthand. The view comes first, so
    // the test also shows that dropping it leaves the reader at the right place for the Item.
    std::unique_ptr<QVView> v(ReadAttributes(nestedView + Le16(8002) + Le16(1) + Le16(ItemShortHand) + Le16(0)));
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(1u, v->Objects().entries());
    EXPECT_NE(nullptr, dynamic_cast<Item*>(v->Objects().first()));
}

TEST_F(ViewCore, LayerListsClampWhatTheModeAccepts)
{
    QVView v;
    Item* high = new Item(0, 0);
    high->SetLayer(9);
    Item* low = new Item(0, 0);
    low->SetLayer(-2);
    Item* refused = new Item(0, 0);
    refused->SetLayer(9);
    // Edit mode takes this object only if it is movable, so it gets into no layer list and its
    // layer stays 9 instead of being clamped.
    refused->no.insert(QueryIsMovable);
    Item* mid = new Item(0, 0);
    mid->SetLayer(3);
    QVObjectList list = ListOf({high, low, refused, mid});
    v.InsertObjects(list);
    EXPECT_FALSE(v.LayerListsValid());

    // Nobody builds the lists beforehand: the walk does it on demand and clamps the layers as it
    // goes, 9 to 7 and -2 to 0. The walk then runs from layer 0 upwards, which gives low, mid,
    // high.
    std::vector<QVObject*> seen;
    v.ForEachVisible([](QVObject* o, void* d) { static_cast<std::vector<QVObject*>*>(d)->push_back(o); }, &seen);
    EXPECT_TRUE(v.LayerListsValid());
    EXPECT_EQ(MODE_EDIT, v.LayerListMode());
    EXPECT_EQ((std::vector<QVObject*>{low, mid, high}), seen);
    EXPECT_EQ(7, high->GetLayer());
    EXPECT_EQ(0, low->GetLayer());
    EXPECT_EQ(9, refused->GetLayer());
    EXPECT_EQ(1u, v.LayerList(7).entries());
    EXPECT_EQ(1u, v.LayerList(3).entries());

    // Layer 0 lies on top; within a layer the first object of the list.
    EXPECT_EQ(low, v.HitTest(5, 5));
    EXPECT_EQ(nullptr, v.HitTest(50, 50));
    v.InvalidateLayerCache();
    EXPECT_FALSE(v.LayerListsValid());
    // LayerList only hands out what is there. After an invalidation the lists are empty until
    // something such as a walk rebuilds them.
    EXPECT_EQ(0u, v.LayerList(0).entries());
}

TEST_F(ViewCore, WalksReachNodesAndVisitTheOrdersTheyPromise)
{
    QVView v;
    Device* d = new Device(0, 0, {11, 12});
    Item* i = new Item(50, 50);
    QVObjectList list = ListOf({d, i});
    v.InsertObjects(list);
    // The callbacks are plain function pointers and cannot capture, so the counter travels through
    // the void pointer.
    int plain = 0, applied = 0, deep = 0;
    v.ForEachObject([](QVObject*, void* n) { ++*static_cast<int*>(n); }, &plain);
    v.ApplyToObjects([](QVObject*, void* n) { ++*static_cast<int*>(n); }, &applied);
    v.ApplyToObjectsDeep([](QVObject*, void* n) { ++*static_cast<int*>(n); }, &deep);
    // ForEachObject stays with the two objects in the list, while the other two walks add the
    // device's two nodes.
    EXPECT_EQ(2, plain);
    EXPECT_EQ(4, applied); // the device's nodes too
    EXPECT_EQ(4, deep);
    QVObject* found = v.FindVisible([](QVObject* o, void*) { return o->Query(QueryIsNode); }, nullptr);
    EXPECT_EQ(nullptr, found); // nodes are not movable: not in Edit mode's lists
    SetGlobalMode(MODE_WIRE);
    // The lists were filled for Edit mode. Dropping them makes the next search fill them for Wire
    // mode, whose filter takes nodes.
    v.InvalidateLayerCache();
    found = v.FindVisible([](QVObject* o, void*) { return o->Query(QueryIsNode); }, nullptr);
    EXPECT_EQ(d->nodes[0], found);
}

TEST_F(ViewCore, InsertingRegistersWithTheInheritedIds)
{
    QVRegTable table;
    QVView v;
    Item* before = new Item(0, 0);
    before->SetObjectId(4);
    QVObjectList first = ListOf({before});
    v.InsertObjects(first);
    EXPECT_FALSE(before->IsRegistered());

    // The last three values are distinct so that the checks below can tell setid, chanid and algid
    // apart.
    RegisterInfo record = {&table, &v, nullptr, 0x40, 2, 3};
    // Attaching registers what was inserted earlier, and the view keeps the record's ids for
    // objects inserted later.
    v.Attach(&record);
    EXPECT_EQ(&table, v.GetTable());
    EXPECT_EQ(nullptr, v.GetConfig()); // a table alone is no configuration
    EXPECT_TRUE(before->IsRegistered());
    EXPECT_EQ(&v, before->GetView());
    EXPECT_EQ(0x40u, before->registeredWith.setid);
    EXPECT_EQ(2u, before->registeredWith.chanid);
    EXPECT_EQ(3u, before->registeredWith.algid);
    EXPECT_EQ(nullptr, before->registeredWith.owner);

    Item* later = new Item(10, 10);
    later->SetObjectId(9);
    QVObjectList second = ListOf({later});
    EXPECT_EQ(1u, v.InsertObjects(second));
    EXPECT_TRUE(later->IsRegistered());
    EXPECT_EQ(0x40u, later->registeredWith.setid);
    EXPECT_EQ(later, table.FirstOwner(RegKindObject, 9));
    // Inserted objects go below those already there.
    EXPECT_EQ(later, v.Objects().last());

    // Detaching takes the objects out of the table but leaves them in the view, which can be
    // attached again.
    v.Detach();
    EXPECT_FALSE(later->IsRegistered());
    EXPECT_EQ(nullptr, table.FirstOwner(RegKindObject, 9));
    EXPECT_EQ(nullptr, v.GetTable());
}

TEST_F(ViewCore, DestroyingAnAttachedViewLeavesNothingInTheTable)
{
    QVRegTable table;
    {
        // The inner scope destroys the view while the table is still alive. The view must
        // unregister its objects itself, or the table would keep a pointer to a deleted Item.
        QVView v;
        Item* i = new Item(0, 0);
        i->SetObjectId(5);
        QVObjectList list = ListOf({i});
        v.InsertObjects(list);
        RegisterInfo record = Top(&table);
        v.Attach(&record);
        EXPECT_TRUE(table.HasOwners(RegKindObject, 5));
    }
    EXPECT_FALSE(table.HasOwners(RegKindObject, 5));
}

TEST_F(ViewCore, InsertingNothingChangesNothing)
{
    QVView v;
    Item* i = new Item(0, 0, 20, 20);
    QVObjectList one = ListOf({i});
    v.InsertObjects(one);
    // This call also fills the extent cache, on which the rest of the test relies: a recomputation
    // after the Item grows would give 90 by 90.
    EXPECT_EQ(TSize(20, 20), v.Extent());
    v.BuildLayerCache();
    i->Place(0, 0, 90, 90); // behind the view's back: the cached extent stays
    QVObjectList none;
    EXPECT_EQ(0u, v.InsertObjects(none));
    EXPECT_EQ(0u, v.RemoveObjects(none));
    EXPECT_TRUE(v.LayerListsValid());
    EXPECT_EQ(TSize(20, 20), v.Extent());
    v.InvalidateExtent();
    EXPECT_EQ(TSize(90, 90), v.Extent());
}

TEST_F(ViewCore, RemovingDropsWhatIsNotInTheView)
{
    QVRegTable table;
    QVView v;
    Item* a = new Item(0, 0);
    Item* b = new Item(20, 0);
    a->SetObjectId(1);
    QVObjectList all = ListOf({a, b});
    v.InsertObjects(all);
    RegisterInfo record = Top(&table);
    v.Attach(&record);
    v.Select(a);
    v.SetIdObject(a);
    Item stranger(0, 0);
    QVObjectList out = ListOf({a, &stranger, b});
    // The list is trimmed to what was really removed, so afterwards it is exactly what the caller
    // owns. The stranger drops out, which matters here since it lives on the stack.
    EXPECT_EQ(2u, v.RemoveObjects(out));
    EXPECT_EQ(a, out.first());
    EXPECT_EQ(b, out.last());
    EXPECT_TRUE(v.Objects().isEmpty());
    EXPECT_TRUE(v.Selection().isEmpty());
    EXPECT_FALSE(a->IsSelected());
    // Selection, id object and table entry all go with the removal; any of them left behind would
    // point at an object the caller may delete.
    EXPECT_EQ(nullptr, v.IdObject());
    EXPECT_FALSE(a->IsRegistered());
    EXPECT_FALSE(table.HasOwners(RegKindObject, 1));
    delete a;
    delete b;
}

TEST_F(ViewCore, DeletingTheSelectionTakesDanglingWiresAlong)
{
    QVRegTable table;
    QVView v;
    Device* left = new Device(0, 0, {1, 2});
    Device* right = new Device(100, 0, {3, 4});
    // Each wire has one end on a node of the left device, 2 and 1, and the other on the right one.
    // Deleting the left device alone therefore leaves both dangling, which makes three objects
    // removed.
    Wire* joined = new Wire(2, 3);
    Wire* spare = new Wire(1, 4);
    QVObjectList all = ListOf({left, right, joined, spare});
    v.InsertObjects(all);
    RegisterInfo record = Top(&table);
    v.Attach(&record);
    SetGlobalMode(MODE_WIRE);
    v.Select(left);
    v.Select(left->nodes[0]); // a node: not removable, goes with its device
    QVObjectList removed;
    EXPECT_EQ(3u, v.DeleteSelected(removed));
    EXPECT_EQ(left, removed.first());
    EXPECT_TRUE(removed.contains(joined) && removed.contains(spare));
    EXPECT_TRUE(v.Selection().isEmpty());
    EXPECT_FALSE(left->nodes[0]->IsSelected());
    ASSERT_EQ(1u, v.Objects().entries());
    EXPECT_EQ(right, v.Objects().first());
    removed.clearAndDestroy();
}

TEST_F(ViewCore, CopyingTakesTheWiresBetweenCopiedDevices)
{
    QVRegTable table;
    QVView v;
    Device* a = new Device(0, 0, {1, 2});
    Device* b = new Device(100, 0, {3, 4});
    Device* c = new Device(200, 0, {5, 6});
    // Nodes 2 and 3 belong to a and b, which are copied, while bc needs node 5 of c, which is not.
    // So the copy holds a, b and ab.
    Wire* ab = new Wire(2, 3);
    Wire* bc = new Wire(4, 5);
    Item* locked = new Item(0, 100);
    locked->no.insert(QueryIsCopyable);
    QVObjectList all = ListOf({a, b, c, ab, bc, locked});
    v.InsertObjects(all);
    RegisterInfo record = Top(&table);
    v.Attach(&record);
    v.SetName("source");

    // With nothing selected there is no empty view either, just null.
    EXPECT_EQ(nullptr, v.CopySelected());
    v.Select(a);
    v.Select(b);
    v.Select(locked);
    std::unique_ptr<QVView> copy(v.CopySelected());
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(3u, copy->Objects().entries());
    Device* ca = dynamic_cast<Device*>(copy->Objects()[0]);
    Wire* cw = dynamic_cast<Wire*>(copy->Objects()[2]);
    ASSERT_TRUE(ca && dynamic_cast<Device*>(copy->Objects()[1]) && cw);
    EXPECT_NE(a, ca);
    EXPECT_EQ(2, cw->from); // the copies keep their ids
    EXPECT_EQ(3, cw->to);
    EXPECT_EQ(RWCString(), copy->GetName());
    EXPECT_EQ(nullptr, copy->GetTable());
    EXPECT_FALSE(ca->IsRegistered());

    // A selected wire between copied devices is copied once.
    v.Select(ab);
    std::unique_ptr<QVView> again(v.CopySelected());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(3u, again->Objects().entries());

    // Nothing copyable: no view.
    v.ClearSelection();
    v.Select(locked);
    EXPECT_EQ(nullptr, v.CopySelected());
}

TEST_F(ViewCore, CloneKeepsPlacementButNotTheName)
{
    QVView v;
    v.SetName("original");
    v.SetWindowPosition(1, 2);
    v.SetWindowSize(3, 4);
    v.SetSizeMode(1);
    v.SetPositionMode(2);
    v.SetBackgroundColor(0x02010203);
    Item* kept = new Item(1, 1);
    kept->SetObjectId(8);
    Item* lost = new Item(2, 2);
    // An object that gives no clone is left out of the new view, without a gap or a null entry.
    lost->cloneable = false;
    QVObjectList list = ListOf({kept, lost});
    v.InsertObjects(list);
    std::unique_ptr<QVView> c(v.Clone());
    EXPECT_EQ(RWCString(), c->GetName());
    EXPECT_EQ(TPoint(1, 2), c->WindowPosition());
    EXPECT_EQ(TSize(3, 4), c->WindowSize());
    EXPECT_EQ(1, c->SizeMode());
    EXPECT_EQ(2, c->PositionMode());
    EXPECT_EQ(0x02010203u, c->GetBackgroundColor());
    ASSERT_EQ(1u, c->Objects().entries());
    EXPECT_EQ(8, dynamic_cast<Item*>(c->Objects().first())->GetObjectId());
}

TEST_F(ViewCore, ExtentAndMovingLeaveWiresOut)
{
    QVView v;
    Item* a = new Item(10, 20, 30, 40);
    Item* b = new Item(50, 5, 10, 10);
    QVObjectList list = ListOf({a, b, new Wire(1, 2)});
    v.InsertObjects(list);
    // The extent is measured from the origin, not from the leftmost object: b reaches right to 60
    // and a down to 60.
    EXPECT_EQ(TSize(60, 60), v.Extent());

    // The top-left of the bounds goes to the snapped point.
    v.MoveObjectsTo(101, 200);
    // Both coordinates snap upwards in steps of 3, so (101, 200) becomes (102, 201). The bounds
    // began at (10, 5), so the objects shift by (92, 196) and keep their distance from one
    // another.
    EXPECT_EQ(TRect(102, 216, 132, 256), a->GetBounds());
    EXPECT_EQ(TRect(142, 201, 152, 211), b->GetBounds());
    EXPECT_EQ(TSize(152, 256), v.Extent());

    QVView wiresOnly;
    // A view with only wires is not empty, so it does not get the one snap step of an empty view;
    // its extent is zero.
    QVObjectList w = ListOf({new Wire(1, 2)});
    wiresOnly.InsertObjects(w);
    wiresOnly.MoveObjectsTo(10, 10);
    EXPECT_EQ(TSize(0, 0), wiresOnly.Extent());
}

TEST_F(ViewCore, UndoRecordsGoToTheConfigurationOnly)
{
    int deaths = 0;
    QVView v;
    // A view without a configuration deletes the record at once, so the caller gives it up either
    // way. A null record is accepted as well.
    v.AddUndo(new CountedUndo(&deaths)); // nobody to keep it
    EXPECT_EQ(1, deaths);
    v.AddUndo(nullptr);
}

TEST_F(ViewCore, LayerNamesAndPreconditions)
{
    // Names count from 1 and layers from 0, so layer 0 is called "1" and "9" names none.
    const char* names[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(names[i], LayerName(i));
        EXPECT_EQ(i, LayerByName(names[i]));
    }
    EXPECT_STREQ("bad layer", LayerName(8));
    EXPECT_STREQ("bad layer", LayerName(-1));
    EXPECT_EQ(-1, LayerByName("9"));
    EXPECT_EQ(-1, LayerByName(""));
    std::string all;
    EnumLayerNames([](const char* n, void* d) { *static_cast<std::string*>(d) += n; }, &all);
    EXPECT_EQ("12345678", all);
    EXPECT_PRECONDITION(LayerByName(nullptr), "name != NULL", "view");
    QVView v;
    EXPECT_PRECONDITION(v.Attach(nullptr), "info", "view");
}

TEST_F(ViewCore, DefaultBackgroundIsASetting)
{
    // A null value deletes the key, so the setting read next is the built-in default.
    IniWriteString("Tolmir", "DefaultBackGroundColor", nullptr);
    ReadDefaultBackgroundColor();
    EXPECT_EQ(0x02BFBFBFu, GetDefaultBackgroundColor());
    SetDefaultBackgroundColor(0x02102030);
    char buf[32] = "";
    IniGetString("Tolmir", "DefaultBackGroundColor", "", buf, sizeof buf);
    // The low byte of the colour is written first, in decimal: 0x30, 0x20, 0x10 become 48 32 16.
    // The top byte is not stored.
    EXPECT_STREQ("48 32 16", buf);
    QVView v;
    EXPECT_EQ(0x02102030u, v.GetBackgroundColor());
    // The default colour is global and other tests compare against it, so the key is removed and
    // the setting read again.
    IniWriteString("Tolmir", "DefaultBackGroundColor", nullptr);
    ReadDefaultBackgroundColor();
    EXPECT_EQ(0x02BFBFBFu, GetDefaultBackgroundColor());
}
