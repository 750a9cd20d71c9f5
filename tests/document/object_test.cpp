/*
 * Tests the rectangle object and the base beneath it: saved bytes, hit tests, registration, marks,
 * moving and painting. Small subclasses open up what the tests have to set or count, and a
 * registration table with an optional view stands in for a document. An object is given its id
 * while loose, entered by Register, shown, and taken out again by Unregister before the table
 * goes. Misuse of that order, and null records, are checked as precondition failures with the
 * expected condition text and module name.
 */
#include "document/objrect.h"
#include "document/palette.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "platform/tdc.h"
#include "support/canvas.h"
#include "support/hexbytes.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>

using testenv::ToHex;

namespace {

// The same number has to be returned by Box and registered with MakeBox, as restoring finds the
// creator through it.
const short TestShortHand = 97;

// A rectangle object that counts its invalidations and may want a size.
class Box : public QVRectangleObject {
public:
    short GetShortHand() const override { return TestShortHand; }
    QVObject* NewInstance() override { return new Box; }
    void Invalidate() override
    {
        ++invalidations;
        QVRectangleObject::Invalidate();
    }
    TSize GetNaturalSize() override
    {
        // A zero width means that the test wants no size of its own and the base decides.
        return natural.cx ? natural : QVRectangleObject::GetNaturalSize();
    }
    bool Query(int code) override
    {
        // Just this one answer is changed; the base asks it again through the virtual call when it
        // decides whether the object can be sized.
        if (code == QueryIsMovable && immovable) return false;
        return QVRectangleObject::Query(code);
    }
    // Writes the fields directly, without a move or an invalidation, so the counters stay
    // untouched.
    void Place(long px, long py, long w, long h) { x = px; y = py; width = w; height = h; }
    // Goes past the table, so it is meant for an object that is not registered; a registered one
    // changes its id through AccessId.
    void SetObjectId(long id) { objectId = id; }
    int invalidations = 0;
    TSize natural;
    bool immovable = false;
};

// An object with no rectangle of its own.
class Bare : public QVObject {
public:
    // Without a new instance there is nothing to copy into, which is how Clone comes to return
    // null for this class.
    short GetShortHand() const override { return 96; }
    QVObject* NewInstance() override { return nullptr; }
};

// A view whose owner a test can set, as a parent does when it attaches it.
class NestedView : public QVView {
public:
    void SetOwner(QVObject* o) { owner = o; }
};

QVCollectable* MakeBox() { return new Box; }

std::string Bytes(QVObject& o)
{
    // The inner block ends the SaveInfo before the string is read, so whatever it still writes at
    // its end is included.
    std::ostringstream out;
    {
        SaveInfo info(out);
        o.SaveAttributes(&info);
    }
    return out.str();
}

RegisterInfo Reg(QVRegTable* t, QVView* v) { return RegisterInfo{t, v, nullptr, 0, 0, 0}; }


} // namespace

TEST(RectangleObject, DefaultsAndAttributes)
{
    Box b;
    EXPECT_EQ(0, b.X());
    EXPECT_EQ(0, b.Y());
    EXPECT_EQ(32, b.Width());
    EXPECT_EQ(32, b.Height());
    EXPECT_EQ(0, b.GetLayer());
    EXPECT_EQ(0, b.GetObjectId());
    EXPECT_FALSE(b.IsSelected() || b.IsRegistered() || b.IsShown());
    // A two-byte tag precedes each attribute, low byte first: the layer, then x and y, then width
    // and height, where 20 00 is 32. An object id of 0 is not written.
    EXPECT_EQ("E9 03 00 00 A1 0F 00 00 00 00 A2 0F 20 00 20 00", ToHex(Bytes(b)));

    b.Place(-5, 7, 100, 300);
    b.SetLayer(3);
    b.SetObjectId(0x12345);
    // FB FF is -5 and 2C 01 is 300 in 16 bits. The id, now not 0, follows at the end in four
    // bytes, so 0x12345 fits.
    EXPECT_EQ("E9 03 03 00 A1 0F FB FF 07 00 A2 0F 64 00 2C 01 D8 07 45 23 01 00", ToHex(Bytes(b)));

    // Beyond 16 bits the file holds the nearest end.
    b.Place(40000, -40000, 70000, 5);
    b.SetObjectId(0);
    // 40000 and 70000 become 32767 (FF 7F) and -40000 becomes -32768 (00 80), where plain cutting
    // would have changed the sign of 40000.
    EXPECT_EQ("E9 03 03 00 A1 0F FF 7F 00 80 A2 0F FF 7F 05 00", ToHex(Bytes(b)));
}

TEST(RectangleObject, RoundTripThroughTheStream)
{
    RegisterShortHand(TestShortHand, &MakeBox, nullptr);
    Box b;
    b.Place(-300, 12, 48, 20);
    b.SetLayer(6);
    b.SetObjectId(-9);
    std::ostringstream out;
    {
        SaveInfo info(out);
        SaveCollectable(&b, &info);
    }
    // An attribute of another class in between is stepped over.
    std::string bytes = out.str();
    // The explicit length of 6 is needed, as the literal holds a zero byte that would otherwise
    // end it. Its 02 00 agrees with the two letters that follow.
    bytes.insert(4, std::string("\x71\x17\x02\x00hi", 6));
    std::istringstream in(bytes);
    RestoreInfo info(in);
    QVCollectable* c = RestoreCollectable(&info);
    Box* r = dynamic_cast<Box*>(c);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(-300, r->X());
    EXPECT_EQ(12, r->Y());
    EXPECT_EQ(48, r->Width());
    EXPECT_EQ(20, r->Height());
    EXPECT_EQ(6, r->GetLayer());
    EXPECT_EQ(-9, r->GetObjectId());
    // The restored object belongs to the caller.
    delete c;
}

TEST(RectangleObject, HitAndIntersectIncludeTheEdges)
{
    Box b;
    b.Place(10, 20, 30, 40);
    // The box spans 10..40 and 20..60 with both ends included, so a width of 30 covers 31 columns:
    // 40 hits and 41 misses.
    struct { long x, y; bool hit; } hits[] = {
        {10, 20, true}, {40, 60, true}, {25, 60, true}, {41, 30, false}, {20, 61, false}, {9, 30, false}, {20, 19, false},
    };
    for (const auto& h : hits) EXPECT_EQ(h.hit, b.HitTest(h.x, h.y)) << h.x << "," << h.y;
    struct { long l, t, r, b; bool meets; } rects[] = {
        {40, 60, 50, 70, true},  // touches the bottom-right corner
        {0, 0, 10, 20, true},    // touches the top-left corner
        {41, 20, 50, 60, false}, {0, 61, 100, 70, false}, {0, 0, 9, 100, false}, {0, 0, 100, 19, false},
        {15, 25, 20, 30, true},  // inside
    };
    for (const auto& r : rects) EXPECT_EQ(r.meets, b.IntersectsRect(r.l, r.t, r.r, r.b)) << r.l << "," << r.t;
    TRect bounds = b.GetBounds();
    EXPECT_EQ(TRect(10, 20, 40, 60), bounds);
}

TEST(RectangleObject, QueriesByCode)
{
    Box b;
    for (int code = 0; code <= 41; ++code) {
        // The answers of a box with object id 0; other codes in the range have to be refused. The
        // id and the movable answer change some of them below.
        bool want = code == 1 || code == 2 || code == 3 || code == 9 || code == 10 || code == 35;
        EXPECT_EQ(want, b.Query(code)) << code;
    }
    b.SetObjectId(4);
    EXPECT_TRUE(b.Query(QueryHasObjectId));
    b.immovable = true; // like an external node
    EXPECT_FALSE(b.Query(QueryIsSizable));
    int data = 0;
    EXPECT_FALSE(b.GetInfo(InfoGetNodeNumber, &data));
    EXPECT_STREQ("Object", b.GetTypeName());
    EXPECT_EQ(0ul, b.GetPropertyPages());
    EXPECT_EQ(PaletteBlack, b.GetColor());
}

TEST(RectangleObject, RegistrationOfTheObjectId)
{
    QVRegTable table;
    QVView view;
    Box b;
    b.SetObjectId(33);
    RegisterInfo info = Reg(&table, &view);
    b.Register(&info);
    EXPECT_TRUE(b.IsRegistered());
    EXPECT_EQ(&view, b.GetView());
    EXPECT_EQ(&table, b.GetTable());
    EXPECT_EQ(&b, table.FirstOwner(RegKindObject, 33));
    EXPECT_EQ(33, b.GetId(RegKindObject));
    EXPECT_EQ(0, b.GetId(RegKindNode));

    // Setting the id moves the registration.
    IdAccessInfo set = {1, 1, 0, 44};
    b.AccessId(&set);
    // The record returns the id held before the change. Reading uses the same field, so a get
    // reports the current 44 in it.
    EXPECT_EQ(33, set.oldid);
    EXPECT_FALSE(table.HasOwners(RegKindObject, 33));
    EXPECT_EQ(&b, table.FirstOwner(RegKindObject, 44));
    IdAccessInfo get = {1, 0, 0, 0};
    b.AccessId(&get);
    EXPECT_EQ(44, get.oldid);
    IdAccessInfo link = {0, 0, -1, 0}; // a link id: not a rectangle's
    b.AccessId(&link);
    // The -1 put in beforehand is still there, which shows that the call left the record alone.
    EXPECT_EQ(-1, link.oldid);

    b.Show();
    EXPECT_TRUE(b.IsShown());
    b.Unregister();
    // Unregistering a shown object hides it as well, so no separate Hide is needed.
    EXPECT_FALSE(b.IsRegistered() || b.IsShown());
    EXPECT_EQ(nullptr, b.GetView());
    EXPECT_EQ(nullptr, b.GetTable());
    // Counts the ids in the table, which would reveal an entry left under either 33 or 44.
    EXPECT_EQ(0u, table.Table(RegKindObject)->entries());

    // Without an id nothing is entered.
    Box none;
    none.Register(&info);
    EXPECT_EQ(0u, table.Table(RegKindObject)->entries());
    none.Unregister();
}

TEST(RectangleObject, RenumberedThroughATemporaryTable)
{
    Box a, b, c;
    a.SetObjectId(5);
    b.SetObjectId(5);
    c.SetObjectId(9);
    QVRegTable temp;
    a.AddToTable(&temp);
    b.AddToTable(&temp);
    c.AddToTable(&temp);
    // Entering an object in a temporary table does not register it, so its id may still be
    // changed.
    EXPECT_FALSE(a.IsRegistered());
    // Ids are numbered upward from 1 and equal ones stay equal: 5, 5 and 9 become 1, 1 and 2. The
    // result is the highest number given out.
    EXPECT_EQ(2, temp.Renumber(RegKindObject, 0));
    EXPECT_EQ(1, a.GetObjectId());
    EXPECT_EQ(1, b.GetObjectId());
    EXPECT_EQ(2, c.GetObjectId());

    // The kind-6 change is taken even while registered; others are refused.
    QVRegTable table;
    RegisterInfo info = Reg(&table, nullptr);
    a.Register(&info);
    ChangeIdInfo mine = {RegKindObject, 1, 1, 70};
    a.ChangeId(&mine);
    EXPECT_EQ(70, a.GetObjectId());
    ChangeIdInfo other = {RegKindNode, 1, 1, 70};
    EXPECT_PRECONDITION(a.ChangeId(&other), "!registered", "object");
    a.Unregister();
    a.ChangeId(&other); // unregistered: allowed, and changes nothing
    EXPECT_EQ(70, a.GetObjectId());
}

TEST(RectangleObject, CloneKeepsIdsAndIsLoose)
{
    QVRegTable table;
    Box b;
    b.Place(1, 2, 3, 4);
    b.SetLayer(5);
    b.SetObjectId(8);
    RegisterInfo info = Reg(&table, nullptr);
    b.Register(&info);
    b.Show();
    b.SetSelected(true);
    QVObject* c = b.Clone();
    Box* copy = dynamic_cast<Box*>(c);
    ASSERT_NE(nullptr, copy);
    // The right and bottom edges are 1 + 3 and 2 + 4. Layer and id are copied, while registration,
    // showing and selection stay with the original.
    EXPECT_EQ(TRect(1, 2, 4, 6), copy->GetBounds());
    EXPECT_EQ(5, copy->GetLayer());
    EXPECT_EQ(8, copy->GetObjectId());
    EXPECT_FALSE(copy->IsRegistered() || copy->IsShown() || copy->IsSelected());
    delete c;
    b.Unregister();
    Bare bare;
    EXPECT_EQ(nullptr, bare.Clone());
}

TEST(RectangleObject, MovingAndSizing)
{
    Box b;
    b.Place(10, 10, 20, 20);
    MoveInfo by = {0, 5, -3, 7, 7, 0};
    b.Move(&by);
    EXPECT_EQ(15, b.X());
    // 10 - 3 is 7 and 10 + 5 is 15: the distances are taken as given, although the record also
    // carries steps of 7.
    EXPECT_EQ(7, b.Y()); // the snap steps are the caller's
    MoveInfo to = {1, 100, 200, 1, 1, 0};
    b.Move(&to);
    EXPECT_EQ(TRect(100, 200, 120, 220), b.GetBounds());
    // A null record is accepted here, unlike in the other calls that take one.
    b.Move(nullptr);
    MoveInfo node = {2, 0, 0, 1, 1, 3};
    // Kind 2 is refused by the plain rectangle with a condition that cannot hold.
    EXPECT_PRECONDITION(b.Move(&node), "0", "objrect");

    // Showing takes the natural size.
    QVRegTable table;
    RegisterInfo info = Reg(&table, nullptr);
    b.natural = TSize(64, 16);
    b.Register(&info);
    // The 20 by 20 box takes 64 by 16 at this point, so a size set earlier gives way to the
    // natural one.
    b.Show();
    EXPECT_EQ(64, b.Width());
    EXPECT_EQ(16, b.Height());
    b.Unregister();
}

TEST(RectangleObject, MarksInvalidateOnlyOnChange)
{
    Box b;
    b.SetSelected(true);
    b.SetSelected(true);
    EXPECT_EQ(1, b.invalidations);
    b.SetErrorMark(true);
    b.SetErrorMark(true);
    b.SetHighlightMark(true);
    b.SetOrphanMark(false);
    // One for the selection, one for the error mark and one for the highlight. Repeating a mark or
    // clearing one that is not set adds nothing.
    EXPECT_EQ(3, b.invalidations);
    b.SetSelected(false);
    EXPECT_EQ(4, b.invalidations);
    EXPECT_TRUE(b.HasErrorMark() && b.HasHighlightMark() && !b.HasOrphanMark() && !b.IsSelected());
}

TEST(RectangleObject, MarksTravelUpThroughTheNesting)
{
    QVRegTable table;
    QVView top;
    NestedView middle, inner;
    Box outerBlock, block, wire;
    RegisterInfo atTop = Reg(&table, &top), atMiddle = Reg(&table, &middle), atInner = Reg(&table, &inner);
    outerBlock.Register(&atTop);
    block.Register(&atMiddle);
    wire.Register(&atInner);
    // Builds the chain the marks climb: the wire's view belongs to the block, and the block's view
    // to the outer block.
    middle.SetOwner(&outerBlock);
    inner.SetOwner(&block);

    wire.SetOrphanMark(true);
    EXPECT_TRUE(block.HasOrphanMark());
    EXPECT_TRUE(outerBlock.HasOrphanMark());
    wire.SetOrphanMark(false);
    // Clearing does not climb, since a block cannot tell from one wire whether another inside
    // still carries the mark.
    EXPECT_TRUE(block.HasOrphanMark());
    EXPECT_TRUE(outerBlock.HasOrphanMark());

    wire.SetErrorMark(true);
    wire.SetHighlightMark(true);
    EXPECT_TRUE(outerBlock.HasErrorMark() && outerBlock.HasHighlightMark());
    wire.SetSelected(true);
    // Selection stays with the object itself, unlike the three marks.
    EXPECT_FALSE(block.IsSelected());

    wire.Unregister();
    block.Unregister();
    outerBlock.Unregister();
}

TEST(ObjectBase, Preconditions)
{
    Box b;
    Bare bare;
    QVRegTable table;
    RegisterInfo info = Reg(&table, nullptr);
    EXPECT_PRECONDITION(b.Register(nullptr), "info", "object");
    EXPECT_PRECONDITION(b.Unregister(), "registered", "object");
    b.Register(&info);
    // The refused null call left the object loose, so it could be registered just before; a second
    // Register without an Unregister fails.
    EXPECT_PRECONDITION(b.Register(&info), "!registered", "object");
    b.Unregister();
    EXPECT_PRECONDITION(b.CopyTo(nullptr), "other", "object");
    EXPECT_PRECONDITION(b.AddToTable(nullptr), "table", "object");
    EXPECT_PRECONDITION(bare.GetBounds(), "FALSE", "object");
    EXPECT_PRECONDITION(b.UpdateValue(nullptr), "info != NULL", "object");
    // The module name tells which class checks first: the rectangle looks at the record itself
    // before the base sees it.
    EXPECT_PRECONDITION(b.ChangeId(nullptr), "info != NULL", "objrect");
    EXPECT_PRECONDITION(b.AccessId(nullptr), "info", "objrect");
    EXPECT_PRECONDITION(bare.RestoreAttribute(AttrLayer, nullptr), "info", "object");

    // The plain base answers nothing of a rectangle.
    EXPECT_FALSE(bare.HitTest(0, 0));
    EXPECT_FALSE(bare.IntersectsRect(-100, -100, 100, 100));
    EXPECT_EQ(0, bare.GetId(RegKindObject));
    EXPECT_TRUE(bare.Query(QueryIsObject));
    EXPECT_FALSE(bare.Query(QueryIsSizable));
}

TEST(ObjectBase, ForEachVisitsItself)
{
    Box b;
    int calls = 0;
    // A lambda without captures serves as the plain function pointer, so the counter has to travel
    // through the data pointer.
    VisitorInfo v = {[](QVObject*, void* d) { ++*static_cast<int*>(d); }, &calls, 1};
    b.ForEach(&v);
    EXPECT_EQ(1, calls);
}

using testenv::Canvas;

TEST(RectangleObject, PaintsBodyAndMarks)
{
    Box b;
    b.Place(2, 2, 20, 20);
    Canvas canvas(30, 30);
    PaintInfo info = {canvas.tdc(), nullptr, true, PaletteWhite, PaletteBlack, false};
    b.Paint(&info);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(2, 2));       // inside frame pen
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(21, 10));
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(10, 10));
    // The body fills pixels 2 to 21. The far edge at 22 belongs to the hit area but is not
    // painted.
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(22, 22)); // outside

    Canvas marked(30, 30);
    info.dc = marked.tdc();
    b.SetErrorMark(true);
    b.SetOrphanMark(true);
    b.Paint(&info);
    // Counted inside the frame. Two marks are set and two colours appear, while the third stays
    // away; a lower bound leaves the exact pattern open.
    EXPECT_GT(marked.Count(3, 3, 21, 21, RGB(0, 0, 255)), 10);
    EXPECT_GT(marked.Count(3, 3, 21, 21, RGB(0, 255, 0)), 10);
    EXPECT_EQ(0, marked.Count(3, 3, 21, 21, RGB(255, 255, 0)));

    // The selection frame only when the record asks for it.
    b.SetErrorMark(false);
    b.SetOrphanMark(false);
    b.SetSelected(true);
    COLORREF hl = GetHighlightColor();
    // Rebuilt from its three parts, which drops whatever the top byte holds, so that it can be
    // compared with a pixel.
    COLORREF want = RGB(GetRValue(hl), GetGValue(hl), GetBValue(hl));
    Canvas selected(30, 30), plain(30, 30);
    info.dc = selected.tdc();
    b.Paint(&info);
    EXPECT_EQ(want, selected.At(2, 10));
    info.dc = plain.tdc();
    info.drawSelection = false;
    b.Paint(&info);
    // The same point of the left edge as above, black again although the box is still selected.
    EXPECT_EQ(RGB(0, 0, 0), plain.At(2, 10));
}
