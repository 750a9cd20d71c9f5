/*
 * Tests the nodes at which wires end: external ones on a parent's edge and internal ones inside
 * its child view, tied together by a shared port id. The fixture keeps one table and one view,
 * numbers nodes while they are loose, then registers and shows them; wires name their nodes by id,
 * so the nodes come first. The trace tests hand a node a single step at a time and read the state
 * and the next object from the record. Others cover names, wire ends that follow a moved node, and
 * the painted triangle.
 */
#include "document/objinode.h"
#include "document/objnode.h"
#include "document/objwire.h"
#include "document/objxnode.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace viewtest;
using painttest::Canvas;

namespace {

// A parent whose answers the test sets; a virtual set tells its per-channel counts.
class Parent : public Item {
public:
    // The listed query codes are the ones this parent answers with yes; that is how a test makes
    // it an algorithm, a virtual set or neither.
    explicit Parent(std::initializer_list<int> answers = {}) { yes = answers; }
    bool GetInfo(int code, void* data) override
    {
        // One count serves the whole range of side codes, which relies on those codes being
        // numbered without gaps. The caller has to pass a long.
        if (code < InfoLeftPerChannel || code > InfoBottomPerChannel) return false;
        *static_cast<long*>(data) = perChannel;
        return true;
    }
    long perChannel = 0;
};

class Nodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
        // The view has the table but neither a parent view nor an owner, so it acts as the
        // outermost one.
        view.Attach(&record);
    }
    void TearDown() override
    {
        // Two passes, so that no node is deleted while another is still registered. Nodes and
        // wires put into the view are not in this list.
        for (QVObject* o : outside)
            if (o->IsRegistered()) o->Unregister();
        for (QVObject* o : outside) delete o;
    }
    // An external node on the parent's edge, numbered, registered and shown.
    QVExternalNodeObject* External(QVExternalNodeObject* n, QVObject* owner, long id, long port = 0, short number = 1)
    {
        // Has to come before Register, because a registered node refuses a change of its ids.
        Number(n, id, port, number);
        RegisterInfo record = {&table, &view, owner, 0, 0, 0};
        n->Register(&record);
        n->Show();
        // From here on the fixture deletes the node. A test that expects Register to fail has to
        // add its node by hand.
        outside.push_back(n);
        return n;
    }
    template <class T> T* Inside(T* o)
    {
        QVObjectList list = ListOf({o});
        // Inserting also enters the object in the table, through which later nodes and wires find
        // it; the pointer returned is just for the test's use.
        view.InsertObjects(list);
        o->Show();
        return o;
    }
    QVInternalNodeObject* Internal(QVInternalNodeObject* n, long id, long port = 0, short number = 1)
    {
        Number(n, id, port, number);
        return Inside(n);
    }
    QVWireObject* Wire(long from, long to, COLORREF colour = PaletteBlack)
    {
        // The ids name nodes that should already be in the table, since the wire takes its ends
        // from them when shown.
        QVWireObject* w = new QVWireObject(from, to);
        w->SetColor(colour);
        return Inside(w);
    }
    static void Number(QVNodeObject* n, long id, long port, short number)
    {
        // A throwaway table lets the node's ids be changed as a renumbering would do it, without
        // registering the node.
        QVRegTable ids;
        n->AddToTable(&ids);
        ChangeIdInfo node = {RegKindNode, 1, n->GetNodeId(), id};
        n->ChangeId(&node);
        // An external node owns its port id and an internal one refers to it, so the record has to
        // say 1 for the first and 0 for the second.
        ChangeIdInfo portInfo = {RegKindPort, dynamic_cast<QVExternalNodeObject*>(n) ? 1 : 0, n->GetPortId(), port};
        n->ChangeId(&portInfo);
        n->SetNodeNumber(number);
    }
    // One step of a trace arriving at the object from the last one.
    static TraceWireInfo Step(QVObject* object, QVObject* from, std::vector<QVObject*> visited = {})
    {
        // The braces zero the record, so nextobject is null unless the step sets it.
        TraceWireInfo t{};
        t.state = stateworking;
        t.currobject = object;
        // A node decides its direction by where the trace came from, which makes this field as
        // important as the node itself.
        t.lastobject = from;
        for (QVObject* v : visited) t.visited.append(v);
        object->TraceSignal(&t);
        return t;
    }

    // The order matters at the end: the view goes before the table it is attached to, and the
    // modules go last.
    painttest::ObjectModules modules;
    QVRegTable table;
    QVView view;
    std::vector<QVObject*> outside;
};

TEST_F(Nodes, KindsByTheirCreators)
{
    struct Case {
        QVNodeObject* node;
        unsigned short bits;
        long w, h;
    };
    Parent block;
    // The bits hold one for the signal, one for the direction and one for the side. 0x15 and 0x49,
    // both audio, share 0x01; 0x15 and 0x26, both inputs, share 0x04; the upper half differs in
    // all four kinds.
    Case cases[] = {
        {QVExternalNodeObject::CreateAudioInput(), 0x15, 12, 12},
        {QVExternalNodeObject::CreateControlInput(), 0x26, 12, 12},
        {QVExternalNodeObject::CreateAudioOutput(), 0x49, 12, 12},
        {QVExternalNodeObject::CreateControlOutput(), 0x8A, 12, 12},
        // Internal nodes take their pictures' sizes.
        {QVInternalNodeObject::CreateAudioInput(), 0x15, 24, 12},
        {QVInternalNodeObject::CreateControlInput(), 0x26, 12, 24},
        {QVInternalNodeObject::CreateAudioOutput(), 0x49, 24, 12},
        {QVInternalNodeObject::CreateControlOutput(), 0x8A, 12, 24},
    };
    // Each node gets an id of its own, so none shares a table entry with another.
    long id = 1;
    for (Case& k : cases) {
        EXPECT_EQ(k.bits, k.node->GetNodeType().Bits());
        if (auto* x = dynamic_cast<QVExternalNodeObject*>(k.node)) External(x, &block, id++);
        else Internal(static_cast<QVInternalNodeObject*>(k.node), id++);
        // Read after showing, which is when an internal node has taken the size of its picture.
        EXPECT_EQ(k.w, k.node->Width()) << k.bits;
        EXPECT_EQ(k.h, k.node->Height()) << k.bits;
        EXPECT_EQ(k.node->Query(QueryIsSourceNode), (k.bits & NodeSource) != 0);
        EXPECT_EQ(k.node->Query(QueryIsSinkNode), (k.bits & NodeSink) != 0);
        EXPECT_EQ(k.node->Query(QueryIsAudioNode), (k.bits & NodeAudio) != 0);
        EXPECT_EQ(k.node->Query(QueryIsControlNode), (k.bits & NodeControl) != 0);
        EXPECT_TRUE(k.node->Query(QueryIsNode));
    }
    QVNodeObject* ext = cases[0].node;
    QVNodeObject* in = cases[4].node;
    for (int code : {QueryIsMovable, QueryHasProperties, QueryIsRemovable, QueryIsCopyable})
        EXPECT_FALSE(ext->Query(code)) << code;
    EXPECT_TRUE(in->Query(QueryIsMovable));
    EXPECT_FALSE(in->Query(QueryIsCopyable));
    EXPECT_TRUE(ext->Query(QueryIsExternalNode));
    EXPECT_FALSE(ext->Query(QueryIsInternalNode));
    EXPECT_TRUE(in->Query(QueryIsInternalNode));
    EXPECT_EQ(12, QVExternalNodeObject::NodeSize());
    EXPECT_EQ(&block, static_cast<QVExternalNodeObject*>(ext)->GetOwner());
    // The owner is known just while registered. TearDown asks IsRegistered first, so this early
    // call does no harm there.
    ext->Unregister();
    EXPECT_EQ(nullptr, static_cast<QVExternalNodeObject*>(ext)->GetOwner());
}

TEST_F(Nodes, RegistrationNeedsAWholeTypeAndAnOwner)
{
    Parent block;
    struct Case { unsigned short bits; const char* text; };
    // Each case leaves out one of the three groups, and the expected text is the condition that
    // fails: signal, then direction, then side.
    for (Case k : {Case{NodeSink | NodeLeft, "nt.audio || nt.control"}, Case{NodeAudio | NodeLeft, "nt.sink || nt.source"},
                   Case{NodeAudio | NodeSink, "nt.left || nt.top || nt.right || nt.bottom"}}) {
        QVInternalNodeObject n;
        n.SetNodeType(k.bits);
        RegisterInfo record = {&table, &view, nullptr, 0, 0, 0};
        EXPECT_PRECONDITION(n.Register(&record), k.text, "objnode");
    }
    QVExternalNodeObject* x = QVExternalNodeObject::CreateAudioInput();
    // Added by hand because the Register below fails, and the node still has to be deleted at the
    // end.
    outside.push_back(x);
    RegisterInfo record = {&table, &view, nullptr, 0, 0, 0};
    EXPECT_PRECONDITION(x->Register(&record), "info->owner != NULL", "objxnode");
}

TEST_F(Nodes, IdsInTheTable)
{
    Parent block;
    QVExternalNodeObject* x = External(QVExternalNodeObject::CreateAudioOutput(), &block, 7, 70);
    QVInternalNodeObject* in = Internal(QVInternalNodeObject::CreateAudioInput(), 8, 70);
    EXPECT_EQ(x, table.FirstOwner(RegKindNode, 7));
    EXPECT_EQ(x, table.FirstOwner(RegKindPort, 70));
    QVObjectList refs;
    table.FindReferrer(RegKindPort, 70, refs);
    // The port has one owner and one referrer, though both nodes report 70 as their port id.
    EXPECT_EQ(1u, refs.entries());
    EXPECT_EQ(in, refs.first());
    EXPECT_EQ(7, x->GetId(RegKindNode));
    EXPECT_EQ(70, x->GetId(RegKindPort));
    EXPECT_EQ(70, in->GetId(RegKindPort));
    // A registered node keeps its ids.
    ChangeIdInfo change = {RegKindNode, 1, 8, 9};
    EXPECT_PRECONDITION(in->ChangeId(&change), "!registered", "objnode");
    // An internal node without a port refers to none.
    QVInternalNodeObject* loose = Internal(QVInternalNodeObject::CreateAudioInput(), 9, 0);
    // Port 0 means none; entering it would tie together internal nodes that have nothing in
    // common.
    EXPECT_FALSE(table.HasReferrers(RegKindPort, 0));
    EXPECT_EQ(loose, table.FirstOwner(RegKindNode, 9));
    // Showing the external node numbers the internal nodes of its port.
    x->SetNodeNumber(5);
    x->Show();
    // The node was already shown when it got number 5. Hiding it and showing it again makes sure
    // that a real change to shown takes place afterwards.
    x->Hide();
    x->Show();
    long number = 0;
    EXPECT_TRUE(in->GetInfo(InfoGetNodeNumber, &number));
    EXPECT_EQ(5, number);
}

TEST_F(Nodes, ConnectionPointAndConnecting)
{
    QVInternalNodeObject* sink = Internal(QVInternalNodeObject::CreateAudioInput(), 1);
    QVInternalNodeObject* source = Internal(QVInternalNodeObject::CreateAudioOutput(), 2);
    Parent block;
    QVExternalNodeObject* x = External(QVExternalNodeObject::CreateAudioInput(), &block, 3);
    MoveInfo to = {1, 100, 40, 1, 1, 0};
    x->Move(&to);
    TPoint c;
    EXPECT_TRUE(x->GetInfo(InfoConnectionPoint, &c));
    // A node 12 wide has its point 5 in from the left and top, (12 - 1) / 2 in whole numbers: 100
    // + 5 and 40 + 5.
    EXPECT_EQ(TPoint(105, 45), c);
    EXPECT_TRUE(sink->Query(QueryCanConnect));
    Wire(2, 1);
    // A sink takes one wire, while a source may feed several, as the last line shows after three.
    EXPECT_FALSE(sink->Query(QueryCanConnect));
    Wire(2, 3);
    Wire(2, 3);
    EXPECT_TRUE(source->Query(QueryCanConnect));
}

TEST_F(Nodes, NamesOfBothRules)
{
    Parent set({QueryIsVirtualSet});
    set.perChannel = 2;
    Parent block;
    struct Case { QVExternalNodeObject* node; QVObject* owner; short number; const char* name; };
    // With two nodes per channel, number 3 is channel (3 - 1) / 2 + 1 = 2 and place (3 - 1) % 2 +
    // 1 = 1; number 4 is place 2 of the same channel. Other owners show the plain number.
    Case cases[] = {
        {QVExternalNodeObject::CreateAudioInput(), &set, 3, "Ch. 2 Input 1"},
        {QVExternalNodeObject::CreateAudioOutput(), &set, 4, "Ch. 2 Output 2"},
        {QVExternalNodeObject::CreateControlOutput(), &block, 2, "Cntrl Output 2"},
        {QVExternalNodeObject::CreateAudioInput(), &block, 1, "Audio Input 1"},
        {QVExternalNodeObject::CreateControlInput(), &block, 12, "Cntrl Input 12"},
    };
    long id = 10;
    for (Case& k : cases) {
        External(k.node, k.owner, id++, 0, k.number);
        TextAccessInfo text = {0, 0, ""};
        k.node->AccessText(&text);
        EXPECT_EQ(k.name, std::string(text.text.data()));
    }
    QVInternalNodeObject* in = Internal(QVInternalNodeObject::CreateAudioOutput(), 20, 0, 4);
    TextAccessInfo text = {0, 0, ""};
    in->AccessText(&text);
    EXPECT_EQ("Audio Output 4", std::string(text.text.data()));
    set.perChannel = 0;
    TextAccessInfo again = {0, 0, ""};
    // The count divides the node number, so 0 has to be stopped before the name is made.
    EXPECT_PRECONDITION(cases[0].node->AccessText(&again), "perchan != 0", "objxnode");
}

TEST_F(Nodes, MovingANodeMovesTheEndsOfItsWires)
{
    QVInternalNodeObject* a = Internal(QVInternalNodeObject::CreateAudioOutput(), 1);
    QVInternalNodeObject* b = Internal(QVInternalNodeObject::CreateAudioInput(), 2);
    QVInternalNodeObject* c = Internal(QVInternalNodeObject::CreateAudioInput(), 3);
    MoveInfo place = {1, 200, 100, 1, 1, 0};
    // Moved away before the wires exist, so that the two ends of ab lie at different places.
    b->Move(&place);
    QVWireObject* ab = Wire(1, 2);
    QVWireObject* ca = Wire(3, 1); // drawn from the sink: stored the other way round
    MoveInfo by = {0, 10, 0, 1, 1, 0};
    a->Move(&by);
    TPoint p = a->GetConnectionPoint();
    // 10 from the move plus 11, which is (24 - 1) / 2 for a picture 24 wide; the height of 12
    // gives 5.
    EXPECT_EQ(TPoint(21, 5), p);
    EXPECT_EQ(p, TPoint(ab->StartPoint()));
    // Although created as 3 to 1, this wire starts at node 1, because the source is put first.
    EXPECT_EQ(p, TPoint(ca->StartPoint()));
    EXPECT_EQ(b->GetConnectionPoint(), TPoint(ab->EndPoint()));
    // The far ends stay with their own nodes; just the end at the moved node follows.
    EXPECT_EQ(c->GetConnectionPoint(), TPoint(ca->EndPoint()));
}

TEST_F(Nodes, TraceStepsOfTheExternalNode)
{
    Parent alg({QueryIsAlgorithm});
    Parent block;
    // The ports decide what a trace finds inside: 20 gets one internal node, 30 none and 40 two.
    // The wires outside follow the same pattern for nodes 2, 3 and 4.
    QVExternalNodeObject* algOut = External(QVExternalNodeObject::CreateAudioOutput(), &alg, 1);
    QVExternalNodeObject* blockIn = External(QVExternalNodeObject::CreateAudioInput(), &block, 2, 20);
    QVExternalNodeObject* bare = External(QVExternalNodeObject::CreateAudioInput(), &block, 3, 30);
    QVExternalNodeObject* twice = External(QVExternalNodeObject::CreateAudioInput(), &block, 4, 40);
    QVWireObject* w = Wire(1, 2);
    Wire(1, 4);
    Wire(1, 4);
    QVInternalNodeObject* inner = Internal(QVInternalNodeObject::CreateAudioOutput(), 5, 20);
    Internal(QVInternalNodeObject::CreateAudioOutput(), 6, 40);
    Internal(QVInternalNodeObject::CreateAudioOutput(), 7, 40);
    Parent other;

    struct Case { QVObject* node; QVObject* from; int state; QVObject* next; };
    // Coming from a parent or an internal node, the trace leaves by the node's wire; coming from a
    // wire, it goes to the algorithm or through the port into the child view. One match continues,
    // none or several end it, and an unrelated origin gives statenosource.
    Case cases[] = {
        {blockIn, &alg, stateworking, w},          // leaving through its one wire
        {bare, inner, statenotconnected, nullptr}, // no wire
        {twice, inner, statemultiple, nullptr},    // two wires
        {algOut, w, stateworking, &alg},           // an algorithm decides itself
        {blockIn, w, stateworking, inner},         // into the child view
        {bare, w, statenotconnected, nullptr},     // nothing inside on its port
        {twice, w, statemultiple, nullptr},        // two inside
        {blockIn, &other, statenosource, nullptr},
    };
    for (Case& k : cases) {
        TraceWireInfo t = Step(k.node, k.from);
        EXPECT_EQ(k.state, t.state) << (&k - cases);
        EXPECT_EQ(k.next, t.nextobject) << (&k - cases);
        // The node enters itself in the list even when the step fails.
        EXPECT_TRUE(t.visited.contains(k.node));
    }
    // The same step that led to the inner node above now ends in a loop, because the node is
    // already in the list.
    EXPECT_EQ(stateloop, Step(blockIn, w, {blockIn}).state);
    TraceWireInfo bad{};
    bad.state = stateworking;
    // Names the wire as the current object, while the call goes to the node.
    bad.currobject = w;
    bad.lastobject = w;
    EXPECT_PRECONDITION(blockIn->TraceSignal(&bad), "info.currobject == this", "objxnode");
}

TEST_F(Nodes, TraceStepsOfTheInternalNode)
{
    Parent block;
    QVExternalNodeObject* x = External(QVExternalNodeObject::CreateAudioInput(), &block, 1, 10);
    QVInternalNodeObject* in = Internal(QVInternalNodeObject::CreateAudioOutput(), 2, 10);
    QVInternalNodeObject* loose = Internal(QVInternalNodeObject::CreateAudioOutput(), 3, 0);
    QVInternalNodeObject* out = Internal(QVInternalNodeObject::CreateAudioInput(), 4, 10);
    QVWireObject* w = Wire(2, 4);
    Parent other;
    struct Case { QVObject* node; QVObject* from; int state; QVObject* next; };
    // The mirror of the external node: from the external node the trace goes on by the wire, and
    // from a wire it goes out to the external node with the same port id. Port 0 finds none.
    Case cases[] = {
        {in, x, stateworking, w},               // entered the child view: its one wire
        {loose, x, statenotconnected, nullptr}, // no wire
        {out, w, stateworking, x},              // leaving to the external node of its port
        {loose, w, statenotconnected, nullptr}, // no external node
        {in, &other, statenosource, nullptr},
    };
    for (Case& k : cases) {
        TraceWireInfo t = Step(k.node, k.from);
        EXPECT_EQ(k.state, t.state) << (&k - cases);
        EXPECT_EQ(k.next, t.nextobject) << (&k - cases);
    }
    // No loop test of its own: visited twice, it passes on.
    EXPECT_EQ(stateworking, Step(in, x, {in}).state);
}

TEST_F(Nodes, TraceLeavesAVirtualSetsChildViewThroughTheSet)
{
    Parent set({QueryIsVirtualSet});
    QVView child;
    // The set is given as the view's owner, which is how the node finds it.
    RegisterInfo record = {&table, nullptr, &set, 0, 0, 0};
    child.Attach(&record);
    QVInternalNodeObject* n = QVInternalNodeObject::CreateAudioInput();
    Number(n, 9, 90, 1);
    QVObjectList list = ListOf({n});
    child.InsertObjects(list);
    // Not inserted anywhere; it just has to be a wire, so that the node takes the trace as one on
    // its way out.
    QVWireObject w(1, 9);
    TraceWireInfo t = Step(n, &w);
    EXPECT_EQ(stateworking, t.state);
    // No external node carries port 90, yet the trace goes on: for a virtual set the node names
    // the set itself as the next object.
    EXPECT_EQ(&set, t.nextobject);
}

TEST_F(Nodes, PaintShowsTheTriangleOnLightAndDarkBackgrounds)
{
    Parent block;
    QVExternalNodeObject* x = External(QVExternalNodeObject::CreateAudioInput(), &block, 1);
    const COLORREF light = RGB(200, 210, 220), dark = RGB(20, 30, 40);
    Canvas c(12, 12, light);
    PaintInfo info = c.Info(PaletteRelative(light), PaletteBlack, false);
    x->Paint(&info);
    // A point inside the triangle takes the contrast colour from the record, while the two upper
    // corners keep the background, so the node does not fill its whole square.
    EXPECT_EQ(RGB(0, 0, 0), c.At(5, 6));
    EXPECT_EQ(light, c.At(0, 0));
    EXPECT_EQ(light, c.At(11, 0));
    Canvas d(12, 12, dark);
    PaintInfo onDark = d.Info(PaletteRelative(dark), PaletteWhite, true);
    x->Paint(&onDark);
    EXPECT_EQ(RGB(255, 255, 255), d.At(5, 6));
    EXPECT_EQ(dark, d.At(0, 0));
    EXPECT_EQ(dark, d.At(11, 0));
}

TEST_F(Nodes, InternalNodesShowTheirNumberInTheContrastColour)
{
    const COLORREF light = RGB(200, 210, 220);
    QVInternalNodeObject* in = Internal(QVInternalNodeObject::CreateAudioInput(), 1, 0, 7);
    Canvas c(40, 30, light);
    PaintInfo info = c.Info(PaletteRelative(light), PaletteBlack, false);
    in->Paint(&info);
    // The triangle takes the left half; the number stands in the right one.
    EXPECT_GT(c.Count(12, 0, 40, 30, RGB(0, 0, 0)), 3);
    TRect box = in->NumberBox(8);
    // The audio input has its box in the right half, 15 to 18; the output below has it 12 further
    // left, at 3 to 6.
    EXPECT_EQ(TRect(15, 2, 18, 12), box);
    EXPECT_EQ(TRect(3, 2, 6, 12), Internal(QVInternalNodeObject::CreateAudioOutput(), 2)->NumberBox(8));
    QVInternalNodeObject* top = Internal(QVInternalNodeObject::CreateControlInput(), 3);
    // Control nodes are tall, so the number moves along the height: the box begins at 15 for the
    // input and at 3 for the output, and both end at 24.
    EXPECT_EQ(TRect(0, 15, 12, 24), top->NumberBox(8));
    QVInternalNodeObject* bottom = Internal(QVInternalNodeObject::CreateControlOutput(), 4);
    EXPECT_EQ(TRect(0, 3, 12, 24), bottom->NumberBox(8));
}

TEST_F(Nodes, TheDxfTriangle)
{
    TRect r(100, 40, 112, 52);
    TPoint c(105, 45);
    struct Case { int side; POINT p[3]; };
    // Sides 0 and 1 have their base through the connection point and the tip on the far edge, 112
    // or 52. Sides 2 and 3 have the base on the near edge and the tip at the point. The base is
    // centred on the point, not the rectangle: 40 and 50 lie around 45, though the rectangle ends
    // at 52.
    Case cases[] = {
        {0, {{105, 40}, {112, 45}, {105, 50}}},
        {1, {{100, 45}, {110, 45}, {105, 52}}},
        {2, {{100, 40}, {105, 45}, {100, 50}}},
        {3, {{100, 40}, {110, 40}, {105, 45}}},
    };
    for (Case& k : cases) {
        POINT p[3];
        NodeTriangle(k.side, c, r, p);
        // Points are compared by position in the array, so the order of the corners is fixed as
        // well.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(k.p[i].x, p[i].x) << k.side << " " << i;
            EXPECT_EQ(k.p[i].y, p[i].y) << k.side << " " << i;
        }
    }
}

} // namespace
