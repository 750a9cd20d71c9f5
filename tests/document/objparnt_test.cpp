/*
 * Exercises blocks: objects that hold a child view and keep external nodes in four lists, one for
 * each edge. Counts drive the work: SetCount gives a number per list, RectifyNodes (or attaching
 * the block to a registered view) makes the external nodes, and those are then matched to internal
 * nodes inside the child view. The tests follow that path through registration, moving, cloning,
 * saving and reading. Hand-built byte streams go through Read or ReadError to show which nestings
 * and counts the reader accepts, and the last tests drive the matching directly on a bare view.
 */
#include "document/objparnt.h"
#include "document/objinode.h"
#include "document/objvprnt.h"
#include "document/objwire.h"
#include "document/objxnode.h"
#include "document/painttest.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using viewtest::ListOf;

using viewtest::StreamOf;

namespace {

// Builds a stream by hand so a test can hold values the writer would not produce. The calls return
// the object itself, so a whole record can be chained in the order it is read.
struct Bytes {
    std::string s;
    // Appends the low 16 bits, low byte first: 4004 is 0x0FA4 and becomes A4 0F. A negative value
    // keeps its two's complement form, so -5 becomes FB FF.
    Bytes& i16(int v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    Bytes& raw(const std::string& t)
    {
        s += t;
        return *this;
    }
};

// The caller owns the result. The stream and the RestoreInfo are locals, so reading has to be
// complete by the time this returns.
QVCollectable* Read(const std::string& bytes)
{
    std::istringstream in(bytes);
    RestoreInfo info(in);
    return RestoreCollectable(&info);
}

// Turns reading into a number that a table of cases can compare: the code of the FileError thrown,
// or 0 when reading succeeds, in which case the object is deleted at once. Another kind of
// exception passes through and fails the test.
int ReadError(const std::string& bytes)
{
    try {
        delete Read(bytes);
    } catch (const FileError& e) {
        return e.code;
    }
    return 0;
}

// The top-level ids of an object's attributes, nested objects stepped over
// by their own end marks.
std::vector<short> AttributeIds(const std::string& bytes)
{
    std::istringstream in(bytes);
    auto i16 = [&]() {
        // Zeroed first, so a read at the end of the stream gives 0, which the attribute loop takes
        // as an end mark.
        unsigned char b[2] = {0, 0};
        in.read(reinterpret_cast<char*>(b), 2);
        return static_cast<short>(b[0] | b[1] << 8);
    };
    std::vector<short> ids;
    int depth = 0;
    // A std::function rather than a plain lambda, because the body calls itself by name for nested
    // objects.
    std::function<void()> object = [&]() {
        // Two words stand before an object's attributes. In the streams built by hand below they
        // are 1 and the shorthand number.
        i16();
        i16();
        ++depth;
        for (short id = i16(); in && id != 0; id = i16()) {
            // Ids of nested objects are still read, since that is how their end is found, but they
            // are not recorded.
            if (depth == 1) ids.push_back(id);
            // The id's range tells how many bytes follow: 1010 has 2, 4001 has 4, 4004 has 8, 9001
            // has 8, and 6009 starts with a 16-bit length. A wrong size here would make the next
            // id come out of the middle of a value.
            if (id < 2000) in.ignore(2);
            else if (id < 3000) in.ignore(4);
            else if (id < 4000) in.ignore(8);
            else if (id < 5000) in.ignore(id == 4004 ? 8 : 4);
            else if (id < 6000) in.ignore(4);
            else if (id < 7000) in.ignore(static_cast<unsigned short>(i16()));
            else if (id >= 8000 && id < 9000) object();
            else if (id >= 9000 && id < 10000) in.ignore(8);
        }
        --depth;
    };
    object();
    return ids;
}

// Gives the node a new port id. The change names the old id as well as the new one, so the current
// id is read from the node first.
void SetPort(QVObject* node, long port)
{
    ChangeIdInfo change = {RegKindPort, 1, node->GetId(RegKindPort), port};
    node->ChangeId(&change);
}

// Same as SetPort, but for the node id, which is what wires name as their ends.
void SetNodeId(QVObject* node, long id)
{
    ChangeIdInfo change = {RegKindNode, 1, node->GetId(RegKindNode), id};
    node->ChangeId(&change);
}

// Makes the block type with shorthand 51 that most tests use; the caller owns it. The result is
// null if that shorthand gives another type.
QVHierarchialParentObject* Wireable()
{
    return dynamic_cast<QVHierarchialParentObject*>(CreateShortHand(51));
}

// Picks the internal nodes of one direction and one kind, in the view's own order. The pointers
// still belong to the view, so a list taken before a matching that removes nodes must not be used
// after it.
std::vector<QVObject*> Internal(QVView* v, bool source, bool audio)
{
    std::vector<QVObject*> out;
    for (QVObject* o : v->Objects())
        if (o->Query(QueryIsInternalNode) && o->Query(QueryIsSourceNode) == source &&
            o->Query(QueryIsAudioNode) == audio)
            out.push_back(o);
    return out;
}

TPoint TopLeft(QVObject* o) { return TPoint(o->GetBounds().left, o->GetBounds().top); }

class ParentObjects : public ::testing::Test {
protected:
    // A block's child view is read back through the view's class, which the
    // program registers with its mode table.
    void SetUp() override { viewtest::RegisterTestClasses(); }
    // A member rather than a local, so it exists before SetUp runs and outlives the objects a test
    // body makes.
    painttest::ObjectModules modules;
};

} // namespace

TEST_F(ParentObjects, KindsAndTheirDefaults)
{
    std::unique_ptr<QVCollectable> block(CreateShortHand(50));
    auto* b = dynamic_cast<QVParentObject*>(block.get());
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("Block", b->GetTypeName());
    EXPECT_NE(nullptr, b->GetChildView());
    EXPECT_EQ(0, b->GetBlockFlags());
    std::unique_ptr<QVHierarchialParentObject> w(Wireable());
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(BlockSingleClick, w->GetBlockFlags());
    EXPECT_EQ(PrettyText | PrettyBlock, w->GetFlags());
    EXPECT_EQ(1, w->GetFont());
    EXPECT_EQ(4, w->GetLayer());
    EXPECT_EQ(51, w->GetShortHand());
    EXPECT_TRUE(w->Query(QueryHasNodes));
    EXPECT_TRUE(w->Query(QueryAcceptsGesture));
    EXPECT_FALSE(w->Query(QueryOpensOnDoubleClick));
    EXPECT_EQ(unsigned(PageGraphic | PageText | PageBlock | PageNodes | PageMisc), w->GetPropertyPages());
    // Flag 1 alone is enough to switch this query on.
    w->SetHierarchyFlags(1);
    EXPECT_TRUE(w->Query(QueryNoSubPresetDomain));
}

// Attaching the outer view is the only trigger here: RectifyNodes is not called, yet the external
// nodes and their internal partners must exist and be registered afterwards.
TEST_F(ParentObjects, RegistrationHandsIdsDownAndRectifiesFirst)
{
    QVView top;
    QVHierarchialParentObject* w = Wireable();
    w->SetCount(0, 2);
    w->SetCount(1, 1);
    w->SetLayer(3);
    QVInertObject* inside = new QVInertObject;
    QVObjectList in = ListOf({inside});
    w->GetChildView()->InsertObjects(in);
    QVObjectList list = ListOf({w});
    top.InsertObjects(list);
    QVRegTable table;
    // The last three values are the set, channel and algorithm ids that the block is expected to
    // take over: 7, 8 and 9.
    RegisterInfo record = {&table, nullptr, nullptr, 7, 8, 9};
    top.Attach(&record);
    EXPECT_EQ(7u, w->GetSetId());
    EXPECT_EQ(8u, w->GetChannelId());
    EXPECT_EQ(9u, w->GetAlgorithmId());
    EXPECT_EQ(7, w->GetId(RegKindVirtualSet));
    EXPECT_EQ(9, w->GetId(RegKindAlgorithm));
    // The child view took its owner and the inside registered with it.
    EXPECT_EQ(w, w->GetChildView()->OwnerObject());
    EXPECT_TRUE(inside->IsRegistered());
    EXPECT_EQ(w->GetChildView(), inside->GetView());
    EXPECT_EQ(1, w->GetChildView()->Depth());
    EXPECT_TRUE(w->GetChildView()->IsInside(&top));
    EXPECT_FALSE(top.IsInside(&top));
    EXPECT_FALSE(w->GetChildView()->IsInside(w->GetChildView()));
    EXPECT_EQ(0, top.Depth());
    // Nodes made before, registered after, on the block's layer.
    ASSERT_EQ(2u, w->Nodes(0).entries());
    ASSERT_EQ(1u, w->Nodes(1).entries());
    for (int l = 0; l < 2; ++l)
        for (QVObject* n : w->Nodes(l)) {
            EXPECT_TRUE(n->IsRegistered());
            EXPECT_EQ(w, dynamic_cast<QVExternalNodeObject*>(n)->GetOwner());
            EXPECT_EQ(&top, n->GetView());
            EXPECT_EQ(3, n->GetLayer());
        }
    // Matched inside: two audio sources and one control source.
    EXPECT_EQ(2u, Internal(w->GetChildView(), true, true).size());
    EXPECT_EQ(1u, Internal(w->GetChildView(), true, false).size());
    QVObjectList nodes;
    w->CollectNodes(nodes);
    EXPECT_EQ(3u, nodes.entries());
    long count = 0;
    w->CountForProgress(&count);
    // The total is 9. The 4 objects are the inert one plus three internal nodes matched to the
    // external ones; the final 3 is the sum of the counts, 2 + 1.
    EXPECT_EQ(1 + 1 + 4 + 3, count); // block, child view, its objects, counts
    // The table is declared after the view and so is destroyed before it. Detaching here ends the
    // registration while the table still exists.
    top.Detach();
    EXPECT_FALSE(inside->IsRegistered());
}

// Shrinking a list must keep its first nodes rather than make new ones, because other objects may
// refer to them.
TEST_F(ParentObjects, CountsDriveTheNodeLists)
{
    std::unique_ptr<QVHierarchialParentObject> w(Wireable());
    w->SetCount(2, 3);
    w->RectifyNodes();
    ASSERT_EQ(3u, w->Nodes(2).entries());
    QVObject* first = w->Nodes(2).first();
    // A wrong number set on purpose: RectifyNodes has to put the surviving node back to 1.
    dynamic_cast<QVNodeObject*>(first)->SetNodeNumber(9);
    w->SetCount(2, 1);
    w->RectifyNodes();
    ASSERT_EQ(1u, w->Nodes(2).entries());
    EXPECT_EQ(first, w->Nodes(2).first());
    EXPECT_EQ(1, dynamic_cast<QVNodeObject*>(first)->GetNodeNumber());
    EXPECT_EQ(NodeAudioOutput, dynamic_cast<QVNodeObject*>(first)->GetNodeType().Bits());
    // A negative count counts as none.
    w->SetCount(1, -4);
    w->RectifyNodes();
    EXPECT_TRUE(w->Nodes(1).isEmpty());

    // Lists 0 and 2 share the height, and the longer one decides: 5 nodes at 12 units make 60.
    // Lists 1 and 3 share the width, so 7 nodes need 84. RectifyNodes is not called again before
    // the size is asked for.
    w->SetCount(0, 5);
    w->SetCount(2, 2);
    EXPECT_GE(w->GetNaturalSize().cy, 60);
    w->SetCount(3, 7);
    EXPECT_GE(w->GetNaturalSize().cx, 84);
}

// The nodes must move along with the block, without another RectifyNodes after Move.
TEST_F(ParentObjects, NodesFollowTheBlock)
{
    std::unique_ptr<QVHierarchialParentObject> w(Wireable());
    for (int l = 0; l < NodeLists; ++l) w->SetCount(l, 2);
    w->RectifyNodes();
    MoveInfo to = {1, 40, 30, 1, 1, 0};
    w->Move(&to);
    // Taken after the move, since the right and bottom edges depend on the block's own size.
    long r = w->X() + w->Width(), b = w->Y() + w->Height();
    // Nodes sit just outside the edges, 12 units apart. With the block at (40, 30), list 0 is at x
    // = 40 - 12 = 28 and list 1 at y = 30 - 12 = 18, while lists 2 and 3 start on the right and
    // bottom edges themselves.
    const TPoint expected[NodeLists][2] = {{TPoint(28, 30), TPoint(28, 42)},
                                           {TPoint(40, 18), TPoint(52, 18)},
                                           {TPoint(r, 30), TPoint(r, 42)},
                                           {TPoint(40, b), TPoint(52, b)}};
    for (int l = 0; l < NodeLists; ++l) {
        int i = 0;
        for (QVObject* n : w->Nodes(l)) {
            EXPECT_EQ(expected[l][i], TopLeft(n)) << l << " " << i;
            ++i;
        }
    }
}

TEST_F(ParentObjects, ACopyHasItsOwnChildViewAndNodes)
{
    std::unique_ptr<QVHierarchialParentObject> w(Wireable());
    w->SetCount(0, 1);
    w->RectifyNodes();
    w->SetPassword("pw");
    w->SetBlockFlags(BlockDoubleClick | BlockPassword);
    QVObjectList in = ListOf({new QVInertObject});
    w->GetChildView()->InsertObjects(in);
    std::unique_ptr<QVObject> c(w->Clone());
    auto* copy = dynamic_cast<QVHierarchialParentObject*>(c.get());
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(w->GetChildView(), copy->GetChildView());
    // The inert object and the internal node matched to the input.
    ASSERT_EQ(2u, copy->GetChildView()->Objects().entries());
    // Equal counts would also hold for a shared list, so the pointers are compared too.
    for (QVObject* o : copy->GetChildView()->Objects()) EXPECT_FALSE(w->GetChildView()->Objects().contains(o));
    ASSERT_EQ(1u, copy->Nodes(0).entries());
    EXPECT_NE(w->Nodes(0).first(), copy->Nodes(0).first());
    EXPECT_EQ(RWCString("pw"), RWCString(copy->GetPassword()));
    EXPECT_EQ(BlockDoubleClick | BlockPassword, copy->GetBlockFlags());
    // With the original gone, the copy must still reach its own objects; shared ownership would
    // show up here.
    w.reset();
    EXPECT_EQ(2u, copy->GetChildView()->Objects().entries());
}

TEST_F(ParentObjects, AttributesInOrderAndBack)
{
    std::unique_ptr<QVHierarchialParentObject> w(Wireable());
    w->SetCount(0, 2);
    w->SetCount(2, 1);
    w->RectifyNodes();
    // The password is written only together with its flag, so both are set for the round trip.
    w->SetBlockFlags(BlockSingleClick | BlockPassword);
    w->SetPassword("secret");
    w->SetHierarchyFlags(1);
    w->GetChildView()->SetName("inside");
    QVObjectList in = ListOf({dynamic_cast<QVObject*>(CreateShortHand(11))});
    w->GetChildView()->InsertObjects(in);
    std::string bytes = StreamOf(w.get());
    // The order is part of the check. The counts (9001) come before the nodes; 8003 appears twice
    // for the two nodes of list 0, and 8005 once for the single node of list 2. Empty lists write
    // nothing.
    EXPECT_EQ((std::vector<short>{1001, 4001, 4002, 1002, 1004, 1010, 1011, 1008, 1007, 8001, 6009, 9001, 8003,
                                  8003, 8005, 1020}),
              AttributeIds(bytes));
    std::unique_ptr<QVCollectable> read(Read(bytes));
    auto* back = dynamic_cast<QVHierarchialParentObject*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(RWCString("secret"), RWCString(back->GetPassword()));
    EXPECT_EQ(BlockSingleClick | BlockPassword, back->GetBlockFlags());
    EXPECT_EQ(1, back->GetHierarchyFlags());
    EXPECT_EQ(2, back->GetCount(0));
    EXPECT_EQ(1, back->GetCount(2));
    EXPECT_EQ(2u, back->Nodes(0).entries());
    EXPECT_EQ(1u, back->Nodes(2).entries());
    EXPECT_EQ(RWCString("inside"), back->GetChildView()->GetName());
    // The label and the three internal nodes matched before saving.
    ASSERT_EQ(4u, back->GetChildView()->Objects().entries());
    // Two audio sources belong to the inputs and one audio sink to the output, which makes 3; the
    // label is the fourth object.
    EXPECT_EQ(3u, Internal(back->GetChildView(), true, true).size() + Internal(back->GetChildView(), false, true).size());

    // No password flag, no password; a flag word of 0 is not written.
    w->SetBlockFlags(0);
    w->SetHierarchyFlags(0);
    std::vector<short> ids = AttributeIds(StreamOf(w.get()));
    EXPECT_EQ(0, std::count(ids.begin(), ids.end(), short(6009)));
    EXPECT_EQ(0, std::count(ids.begin(), ids.end(), short(1020)));

    // The older form of the counts.
    Bytes old;
    // Here the counts are the four words after 4004, and the 0 ends the object. They must land in
    // lists 0 to 3 in the same order.
    old.i16(1).i16(51).i16(4004).i16(1).i16(2).i16(3).i16(4).i16(0);
    std::unique_ptr<QVCollectable> o(Read(old.s));
    auto* older = dynamic_cast<QVHierarchialParentObject*>(o.get());
    ASSERT_NE(nullptr, older);
    for (int l = 0; l < NodeLists; ++l) EXPECT_EQ(l + 1, older->GetCount(l));
}

TEST_F(ParentObjects, DamagedNestingIsRefusedWhileReading)
{
    // Wraps one nested object in a block under the given attribute id. A type of 0 or more adds a
    // node type (1009), and -1 leaves it out. Of the two closing zeros, the first ends the nested
    // object and the second the block.
    auto with = [](int id, int shortHand, int type) {
        Bytes b;
        b.i16(1).i16(51).i16(id).i16(1).i16(shortHand);
        if (type >= 0) b.i16(1009).i16(type);
        b.i16(0).i16(0);
        return b.s;
    };
    struct Case {
        std::string bytes;
        int code;
    };
    // Ids 8003 to 8006 stand for lists 0 to 3, and each takes one node type: audio input, control
    // input, audio output, control output. The right type under the wrong id is refused with code
    // 3, as is a wrong class.
    const Case cases[] = {
        {with(8001, 10, -1), 3},                // a child view that is a graphic
        {with(8001, 1, -1), 0},                 // a view
        {with(8003, 22, NodeAudioOutput), 3},   // an internal node
        {with(8003, 21, NodeAudioOutput), 3},   // an external node of another side
        {with(8004, 21, NodeControlOutput), 3},
        {with(8006, 21, NodeAudio | NodeSink), 3}, // no side
        {with(8005, 10, -1), 3},
        {with(8003, 21, NodeAudioInput), 0},
        {with(8004, 21, NodeControlInput), 0},
        {with(8005, 21, NodeAudioOutput), 0},
        {with(8006, 21, NodeControlOutput), 0},
    };
    // The pointer difference prints the index of the failing case.
    for (const Case& k : cases) EXPECT_EQ(k.code, ReadError(k.bytes)) << (&k - cases);
}

// A count beyond what one side of a block holds is damage, refused while
// reading: registration would make and match every one of its nodes. A
// virtual set's counts are its channels times its per-channel counts.
TEST_F(ParentObjects, NodeCountsBeyondASideAreRefusedWhileReading)
{
    // Writes a block with nothing but its four counts, in list order. Both 9001 and the older 4004
    // take this form.
    auto with = [](int shortHand, int id, int a, int b, int c, int d) {
        Bytes bytes;
        bytes.i16(1).i16(shortHand).i16(id).i16(a).i16(b).i16(c).i16(d).i16(0);
        return bytes.s;
    };
    struct Case {
        std::string bytes;
        int code;
    };
    // The limit itself passes and one more fails, and a negative count is accepted. The refused
    // cases put the excess in a different position each time, so a check of the first count alone
    // would not do. For shorthand 53 the larger 255 * 128 = 32640 is accepted, which still fits a
    // signed 16-bit word.
    const Case cases[] = {
        {with(51, 9001, MaxBlockNodes, 0, MaxBlockNodes, -5), 0},
        {with(51, 9001, MaxBlockNodes + 1, 0, 0, 0), 3},
        {with(51, 9001, 0, 0, 0, 32767), 3},
        {with(51, 4004, 0, MaxBlockNodes + 1, 0, 0), 3},
        {with(52, 9001, 0, 0, 10000, 0), 3},
        {with(53, 9001, 255 * 128, 0, 255 * 128, 0), 0},
    };
    for (const Case& k : cases) EXPECT_EQ(k.code, ReadError(k.bytes)) << (&k - cases);
    // A set makes its nodes from its channels, never from the stored counts.
    std::unique_ptr<QVCollectable> read(Read(with(53, 9001, 32767, 0, 32767, 0)));
    auto* set = dynamic_cast<QVVirtualSetParentObject*>(read.get());
    ASSERT_NE(nullptr, set);
    set->RectifyNodes();
    EXPECT_EQ(0u, set->Nodes(0).entries() + set->Nodes(2).entries());
}

TEST_F(ParentObjects, MatchingByPortId)
{
    std::unique_ptr<QVHierarchialParentObject> w(Wireable());
    w->SetCount(0, 2);
    QVParentWithNodesObject* base = w.get();
    // The qualified call skips virtual dispatch and runs the base step alone. That makes the
    // external nodes, so they can be given ports before the full call matches them by those ports.
    base->QVParentWithNodesObject::RectifyNodes();
    SetPort(w->Nodes(0)[0], 11);
    SetPort(w->Nodes(0)[1], 12);
    w->RectifyNodes();
    TSize e = QVInternalNodeObject::NodeExtent();
    std::vector<QVObject*> sources = Internal(w->GetChildView(), true, true);
    ASSERT_EQ(2u, sources.size());
    // New internal nodes are stacked from the left edge downwards, one extent apart, the first of
    // them two extents from the top.
    EXPECT_EQ(TPoint(0, 2 * e.cy), TopLeft(sources[0]));
    EXPECT_EQ(TPoint(0, 3 * e.cy), TopLeft(sources[1]));
    EXPECT_EQ(11, sources[0]->GetId(RegKindPort));
    EXPECT_EQ(12, sources[1]->GetId(RegKindPort));
    // Matching again changes nothing.
    w->RectifyNodes();
    // Compares pointers, so the same nodes must remain in the same order, not merely equal ones.
    EXPECT_EQ(sources, Internal(w->GetChildView(), true, true));
}

TEST_F(ParentObjects, MatchingRemovesAndReusesInternalNodes)
{
    QVView inner;
    std::vector<QVInternalNodeObject*> sources;
    QVObjectList list;
    // Three audio sources with node ids 100 to 102, ports 11 to 13 and tops at 40, 60 and 80. The
    // heights show later whether a node was kept or made anew.
    for (int i = 0; i < 3; ++i) {
        QVInternalNodeObject* n = QVInternalNodeObject::CreateAudioOutput();
        SetNodeId(n, 100 + i);
        ChangeIdInfo tie = {RegKindPort, 0, 0, 11 + i};
        n->ChangeId(&tie);
        MoveInfo to = {1, 0, 40 + 20 * i, 1, 1, 0};
        n->Move(&to);
        sources.push_back(n);
        list.append(n);
    }
    // Joins the two nodes that survive the second step; the other wire touches 101, the node that
    // is removed there.
    QVWireObject* keep = new QVWireObject(100, 102);
    QVWireObject* gone = new QVWireObject(101, 100);
    list.append(keep);
    list.append(gone);
    inner.InsertObjects(list);
    // The external nodes stay owned by the test; the info lists below only point to them.
    std::unique_ptr<QVExternalNodeObject> x[3] = {std::unique_ptr<QVExternalNodeObject>(
                                                      QVExternalNodeObject::CreateAudioInput()),
                                                  std::unique_ptr<QVExternalNodeObject>(
                                                      QVExternalNodeObject::CreateAudioInput()),
                                                  std::unique_ptr<QVExternalNodeObject>(
                                                      QVExternalNodeObject::CreateAudioInput())};
    for (int i = 0; i < 3; ++i) SetPort(x[i].get(), 11 + i);
    {
        // A renumbered port: the unmatched node is tied to it in place.
        SetPort(x[1].get(), 99);
        RectifyNodeInfo info;
        info.view = &inner;
        for (auto& n : x) info.lists[0].append(n.get());
        inner.RectifyNodes(&info);
        ASSERT_EQ(5u, inner.Objects().entries());
        EXPECT_EQ(99, sources[1]->GetId(RegKindPort));
        EXPECT_EQ(TPoint(0, 60), TopLeft(sources[1]));
    }
    {
        // The middle one gone: its node and only its wires go with it.
        RectifyNodeInfo info;
        info.view = &inner;
        info.lists[0].append(x[0].get());
        info.lists[0].append(x[2].get());
        inner.RectifyNodes(&info);
        ASSERT_EQ(3u, inner.Objects().entries());
        EXPECT_TRUE(inner.Objects().contains(sources[0]));
        EXPECT_TRUE(inner.Objects().contains(sources[2]));
        EXPECT_TRUE(inner.Objects().contains(keep));
        EXPECT_EQ(TPoint(0, 40), TopLeft(sources[0]));
        EXPECT_EQ(TPoint(0, 80), TopLeft(sources[2]));
    }
}

TEST_F(ParentObjects, MatchingByNumberAndFinding)
{
    QVView inner;
    QVInternalNodeObject* one = QVInternalNodeObject::CreateAudioOutput();
    QVInternalNodeObject* three = QVInternalNodeObject::CreateAudioOutput();
    one->SetNodeNumber(1);
    three->SetNodeNumber(3);
    MoveInfo a = {1, 6, 30, 1, 1, 0}, b = {1, 6, 90, 1, 1, 0};
    one->Move(&a);
    three->Move(&b);
    // Inserted in reverse, so the matching cannot rely on the order in the view.
    QVObjectList list = ListOf({three, one});
    inner.InsertObjects(list);
    RectifyNodeInfo info;
    // Mode 0 matches by node number against a count, so the lists of external nodes stay empty.
    info.mode = 0;
    info.view = &inner;
    // Numbers 1 to 3 are wanted and 2 is missing, so just that one is made. It is placed one
    // extent below number 1, at the same x, rather than at the end of the column.
    info.counts[0] = 3;
    inner.RectifyNodes(&info);
    std::vector<QVObject*> sources = Internal(&inner, true, true);
    ASSERT_EQ(3u, sources.size());
    EXPECT_EQ(3u, inner.Objects().entries());
    QVNodeObject* two = nullptr;
    for (QVObject* o : sources)
        if (o != one && o != three) two = dynamic_cast<QVNodeObject*>(o);
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(2, two->GetNodeNumber());
    EXPECT_EQ(TPoint(6, 30 + QVInternalNodeObject::NodeExtent().cy), TopLeft(two));
    EXPECT_EQ(1, one->GetNodeNumber());
    EXPECT_EQ(3, three->GetNodeNumber());

    // Sinks are found by kind and number.
    QVInternalNodeObject* sink = QVInternalNodeObject::CreateControlInput();
    sink->SetNodeNumber(2);
    QVObjectList more = ListOf({sink});
    inner.InsertObjects(more);
    // The view also holds an audio source numbered 2, which neither lookup returns: true finds the
    // control sink and false finds nothing. Number 1 exists only as an audio source, so it is not
    // found either.
    EXPECT_EQ(sink, inner.FindInternalNode(2, true));
    EXPECT_EQ(nullptr, inner.FindInternalNode(2, false));
    EXPECT_EQ(nullptr, inner.FindInternalNode(1, true));
}

TEST_F(ParentObjects, GesturesWithoutAWindowOpenNothingForOtherOperations)
{
    std::unique_ptr<QVParentObject> b(new QVParentObject);
    GestureInfo press = {0, 0, 0, 1};
    b->Gesture(&press);
    EXPECT_EQ(0, b->GetBlockFlags() & BlockWindowOpen);
    EXPECT_THROW(b->Gesture(nullptr), testenv::AssertionFailure);
    // These two queries change state: they set and clear the window-open flag. A plain block
    // starts with flags of 0, so the whole word can be compared.
    EXPECT_TRUE(b->Query(QuerySetChildWindowOpen));
    EXPECT_EQ(BlockWindowOpen, b->GetBlockFlags());
    EXPECT_TRUE(b->Query(QueryClearChildWindowOpen));
    EXPECT_EQ(0, b->GetBlockFlags());
    // A block's text is its child view's name, so writing the text through the block has to rename
    // the view.
    TextAccessInfo name = {0, 2, "Mixer"};
    b->AccessText(&name);
    EXPECT_EQ(RWCString("Mixer"), b->GetChildView()->GetName());
    EXPECT_TRUE(b->Query(QueryHasProperties));
}
