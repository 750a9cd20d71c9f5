/*
 * Checks wires between nodes: the routes they take, how they meet rectangles and points, the pen
 * they are drawn with, their stored form, and how they follow nodes and pass on a trace. The first
 * tests use wires on their own with points set by hand. The Wires fixture puts nodes and wires
 * into one view backed by one id table, and there a wire finds its nodes by id when shown, so the
 * nodes are added before it. Right-angled routing is a static switch of the class that the fixture
 * turns off before and after each test.
 */
#include "document/objinode.h"
#include "document/objwire.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace viewtest;
using painttest::Canvas;

namespace {

// Copies just the first count entries, the part of the array that the route uses.
std::vector<POINT> Points(const QVWireObject::OrthoParms& r) { return std::vector<POINT>(r.points, r.points + r.count); }

// Routes are compared as text because POINT has no comparison of its own, and a failure then
// prints the coordinates.
std::string Text(const std::vector<POINT>& pts)
{
    std::ostringstream s;
    for (const POINT& p : pts) s << "(" << p.x << ", " << p.y << ")";
    return s.str();
}

POINT P(long x, long y) { return POINT{x, y}; }

TEST(WireRoutes, EveryBranch)
{
    struct Case { POINT s, e; bool vertical; std::vector<POINT> route; };
    // An end further along the flow takes four points, or two when the ends are level. An end
    // lying behind takes six: out past the start, across, and back in from before the end. The
    // crossing leg runs midway, as (50 + 300) / 2 = 175, but with the ends just 30 apart it moves
    // clear of both, to 187. Vertical flow swaps the roles of x and y.
    const Case cases[] = {
        // Horizontal flow.
        {P(100, 50), P(200, 80), false, {P(100, 50), P(164, 50), P(164, 80), P(200, 80)}},
        {P(100, 80), P(200, 50), false, {P(100, 80), P(148, 80), P(148, 50), P(200, 50)}},
        {P(100, 50), P(200, 50), false, {P(100, 50), P(200, 50)}},
        {P(200, 50), P(100, 300), false, {P(200, 50), P(242, 50), P(242, 175), P(79, 175), P(79, 300), P(100, 300)}},
        {P(200, 300), P(100, 50), false, {P(200, 300), P(221, 300), P(221, 175), P(58, 175), P(58, 50), P(100, 50)}},
        {P(200, 50), P(100, 80), false, {P(200, 50), P(242, 50), P(242, 187), P(70, 187), P(70, 80), P(100, 80)}},
        // Vertical flow.
        {P(50, 100), P(80, 200), true, {P(50, 100), P(50, 164), P(80, 164), P(80, 200)}},
        {P(80, 100), P(50, 200), true, {P(80, 100), P(80, 148), P(50, 148), P(50, 200)}},
        {P(50, 100), P(50, 200), true, {P(50, 100), P(50, 200)}},
        {P(50, 200), P(300, 100), true, {P(50, 200), P(50, 233), P(175, 233), P(175, 46), P(300, 46), P(300, 100)}},
        {P(300, 200), P(50, 100), true, {P(300, 200), P(300, 221), P(175, 221), P(175, 58), P(50, 58), P(50, 100)}},
        {P(50, 200), P(80, 100), true, {P(50, 200), P(50, 242), P(187, 242), P(187, 70), P(80, 70), P(80, 100)}},
    };
    for (const Case& k : cases) {
        QVWireObject::OrthoParms r{};
        WireRoute(k.s, k.e, k.vertical, r);
        // The difference of the two addresses is the index of the case, shown when a check fails.
        EXPECT_EQ(Text(k.route), Text(Points(r))) << (&k - cases);
    }
    // Too narrow to stagger; staggered by a coordinate below zero.
    EXPECT_EQ(9, WireEndJog(0, 10, 500));
    EXPECT_EQ(1, WireStartJog(0, 10, 500));
    EXPECT_EQ(200, WireEndJog(100, 200, -30));
}

TEST(WireGeometry, IntersectionWithRectangles)
{
    struct Case { POINT s, e; RECT r; bool meets; };
    // The bounds alone do not decide for slanted wires: the rectangle from (80, 0) to (100, 10)
    // lies within the wire's bounds, but the wire is already at y = 80 where x is 80. The last row
    // is met because that wire follows y = 2x and passes (20, 40), inside the thin strip.
    const Case cases[] = {
        {P(50, 0), P(50, 100), {40, 10, 60, 20}, true},
        {P(50, 0), P(50, 100), {51, 10, 60, 20}, false},
        {P(50, 0), P(50, 100), {50, 100, 60, 120}, false}, // touching the end only
        {P(50, 0), P(50, 100), {50, 99, 60, 120}, true},
        {P(0, 50), P(100, 50), {10, 40, 20, 60}, true},
        {P(0, 50), P(100, 50), {10, 51, 20, 60}, false},
        {P(0, 50), P(100, 50), {100, 40, 120, 60}, false},
        {P(0, 0), P(100, 100), {40, 40, 60, 60}, true},
        {P(0, 0), P(100, 100), {80, 0, 100, 10}, false},
        {P(0, 0), P(100, 100), {-10, -10, 5, 5}, true},
        {P(100, 100), P(0, 0), {95, 95, 120, 120}, true},
        // Far from the wire: the products leave 32 bits.
        {P(0, 0), P(100, 100), {100000, 100000, 100010, 100010}, false},
        {P(0, 0), P(100, 100), {-100000, -100000, 100000, 100000}, true},
        {P(0, 0), P(100, 100), {-70000, -10, 50, 10}, true},
        {P(0, 0), P(100, 100), {50, -10, 70000, 10}, false},
        {P(0, 0), P(100, 100), {131072, 0, 131082, 100}, false},
        {P(10, 20), P(30, 60), {-2000000, 40, 2000000, 41}, true},
    };
    for (const Case& k : cases) {
        QVWireObject w;
        w.SetPoints(k.s.x, k.s.y, k.e.x, k.e.y);
        EXPECT_EQ(k.meets, w.IntersectsRect(k.r.left, k.r.top, k.r.right, k.r.bottom)) << (&k - cases);
    }
}

TEST(WireGeometry, HitTestLeavesTheEndsToTheNodes)
{
    QVWireObject w;
    w.SetPoints(100, 50, 200, 50);
    struct Case { long x, y; bool hit; };
    // A point 2 off the line still hits and one 3 off does not. Along the wire, 5 from either end
    // misses and 8 from it hits.
    for (Case k : {Case{105, 50, false}, Case{108, 50, true}, Case{150, 52, true}, Case{150, 53, false},
                   Case{195, 50, false}, Case{192, 48, true}, Case{98, 50, false}}) {
        EXPECT_EQ(k.hit, w.HitTest(k.x, k.y)) << k.x << "," << k.y;
    }
    TRect b = w.GetBounds();
    // The bounds reach one unit beyond the line on each side, so even a level wire has an area.
    EXPECT_EQ(TRect(99, 49, 201, 51), b);
}

TEST(WireGeometry, PenByColourAndMarks)
{
    const COLORREF light = PaletteRelative(RGB(200, 200, 200)), dark = PaletteRelative(RGB(0, 0, 100));
    PaintInfo onLight = {nullptr, nullptr, true, light, PaletteBlack, false};
    PaintInfo onDark = {nullptr, nullptr, true, dark, PaletteWhite, true};
    PaintInfo unfocused = {nullptr, nullptr, false, light, PaletteBlack, false};
    struct Case { COLORREF colour; PaintInfo* info; int mark; COLORREF pen; int style; };
    // A black wire takes the drawing colour of the PaintInfo, white on the dark one. A wire
    // coloured like its background would vanish, so it is drawn in a shadow, 200 / 2 = 100, or on
    // the dark one in a highlight, (0 + 255) / 2 = 127 and (100 + 255) / 2 = 177. The selected
    // mark shows only where the third field is true.
    const Case cases[] = {
        {PaletteBlack, &onLight, 0, PaletteBlack, PS_SOLID},
        {PaletteBlack, &onDark, 0, PaletteWhite, PS_SOLID},
        {0x02123456, &onLight, 0, 0x02123456, PS_SOLID},
        {light, &onLight, 0, PaletteRelative(RGB(100, 100, 100)), PS_SOLID}, // its shadow
        {dark, &onDark, 0, PaletteRelative(RGB(127, 127, 177)), PS_SOLID},   // its highlight
        {0x02123456, &onLight, 1, 0x0200FF00, PS_DOT},   // orphan
        {0x02123456, &onLight, 2, 0x02FF0000, PS_DASH},  // error
        {0x02123456, &onLight, 3, 0x0200FFFF, PS_DASH},  // highlight
        {0x02123456, &onLight, 4, 0x020000FF, PS_SOLID}, // selected
        {0x02123456, &unfocused, 4, 0x02123456, PS_SOLID},
    };
    for (const Case& k : cases) {
        QVWireObject w;
        w.SetColor(k.colour);
        if (k.mark == 1) w.SetOrphanMark(true);
        if (k.mark == 2) w.SetErrorMark(true);
        if (k.mark == 3) w.SetHighlightMark(true);
        if (k.mark == 4) w.SetSelected(true);
        // The first mark wins.
        if (k.mark == 1) w.SetErrorMark(true);
        COLORREF pen;
        int style;
        w.PenFor(*k.info, pen, style);
        EXPECT_EQ(k.pen, pen) << (&k - cases);
        EXPECT_EQ(k.style, style) << (&k - cases);
    }
}

TEST(WireGeometry, WhiteIsStoredAsBlackAndBlackIsNotWritten)
{
    QVWireObject w(3, 4);
    w.SetColor(PaletteWhite);
    EXPECT_EQ(PaletteBlack, w.GetColor());
    std::ostringstream out;
    {
        // The inner block ends the SaveInfo before the stream's bytes are looked at.
        SaveInfo info(out);
        w.SaveAttributes(&info);
    }
    // Layer, start id and end id; no colour.
    EXPECT_EQ(std::string("\xE9\x03\x00\x00\xD4\x07\x03\x00\x00\x00\xD5\x07\x04\x00\x00\x00", 16), out.str());
    w.SetColor(0x020000FF);
    std::ostringstream red;
    {
        SaveInfo info(red);
        w.SaveAttributes(&info);
    }
    // The colour follows the same 16 bytes as before: 88 13 is id 5000, then 0x020000FF with its
    // low byte first.
    EXPECT_EQ(std::string("\x88\x13\xFF\x00\x00\x02", 6), red.str().substr(16));
    long ends[2] = {0, 0};
    EXPECT_TRUE(w.GetInfo(InfoWireEnds, ends));
    EXPECT_EQ(3, ends[0]);
    EXPECT_EQ(4, ends[1]);
    EXPECT_FALSE(w.GetInfo(InfoConnectionPoint, ends));
    // A wire refers to node ids but has none of its own, so it answers 0.
    EXPECT_EQ(0, w.GetId(RegKindNode));
    EXPECT_TRUE(w.Query(QueryIsWire));
    EXPECT_TRUE(w.Query(QueryIsPaintable));
    EXPECT_TRUE(w.Query(QueryIsRemovable));
    EXPECT_FALSE(w.Query(QueryIsMovable));
    EXPECT_FALSE(w.Query(QueryHasProperties));
}

// Wires between internal nodes of one view.
class Wires : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view is given the address of table, so table is declared before view and is
        // destroyed after it.
        RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
        view.Attach(&record);
        // The switch is shared by all wires, so a value left by one test would change the routes
        // of the next.
        QVWireObject::SetOrthoWiring(false);
    }
    void TearDown() override { QVWireObject::SetOrthoWiring(false); }
    // A node whose connection point is (cx, cy).
    QVInternalNodeObject* NodeAt(QVInternalNodeObject* n, long id, long cx, long cy)
    {
        QVRegTable ids;
        ChangeIdInfo change = {RegKindNode, 1, 0, id};
        n->ChangeId(&change);
        TSize s = n->GetNodeSize();
        // The leading 1 makes the move absolute, where a 0 makes it a shift. The top left corner
        // is half the size less one before the wanted point: a width of 9 around 50 would start at
        // 46.
        MoveInfo to = {1, cx - (s.cx - 1) / 2, cy - (s.cy - 1) / 2, 1, 1, 0};
        n->Move(&to);
        return Add(n);
    }
    // Inserts before showing, because Show on a wire that is in no view fails its precondition.
    template <class T> T* Add(T* o)
    {
        QVObjectList list = ListOf({o});
        view.InsertObjects(list);
        o->Show();
        return o;
    }
    painttest::ObjectModules modules;
    QVRegTable table;
    QVView view;
};

TEST_F(Wires, ShowTakesTheNodesPointsAndPutsTheSourceFirst)
{
    NodeAt(QVInternalNodeObject::CreateAudioOutput(), 1, 100, 50);
    NodeAt(QVInternalNodeObject::CreateAudioInput(), 2, 200, 80);
    // The ids are given with the input first. Show swaps them so that the start is the node giving
    // the signal, here the audio output with id 1.
    QVWireObject* w = Add(new QVWireObject(2, 1));
    EXPECT_EQ(1, w->StartId());
    EXPECT_EQ(2, w->EndId());
    EXPECT_EQ(TPoint(100, 50), TPoint(w->StartPoint()));
    EXPECT_EQ(TPoint(200, 80), TPoint(w->EndPoint()));
    EXPECT_FALSE(w->HasOrphanMark());
    EXPECT_EQ(nullptr, w->Route());
    EXPECT_FALSE(w->Query(QueryCheckWireEnds));
    // No node has the id 99, so the wire is marked as an orphan when shown.
    QVWireObject* orphan = Add(new QVWireObject(1, 99));
    EXPECT_TRUE(orphan->HasOrphanMark());
    EXPECT_TRUE(orphan->Query(QueryCheckConnections));
    QVWireObject loose(1, 2);
    EXPECT_PRECONDITION(loose.Show(), "config != NULL", "objwire");
}

TEST_F(Wires, OrthoWiringRoutesOnShowAndWhenANodeMoves)
{
    QVWireObject::SetOrthoWiring(true);
    QVInternalNodeObject* a = NodeAt(QVInternalNodeObject::CreateAudioOutput(), 1, 100, 50);
    NodeAt(QVInternalNodeObject::CreateAudioInput(), 2, 200, 80);
    QVWireObject* w = Add(new QVWireObject(1, 2));
    ASSERT_NE(nullptr, w->Route());
    EXPECT_EQ(Text({P(100, 50), P(164, 50), P(164, 80), P(200, 80)}), Text(Points(*w->Route())));
    // The route's segments decide the intersection.
    EXPECT_TRUE(w->IntersectsRect(160, 60, 170, 70));
    // The straight line between the nodes would cross this rectangle, being at y = 62 where x is
    // 140. The route passes it by, since its upright leg is at 164.
    EXPECT_FALSE(w->IntersectsRect(120, 60, 150, 75));
    // A shift down by 30 brings the start to y = 80, level with the end, so the route becomes a
    // straight line without a new Show.
    MoveInfo by = {0, 0, 30, 1, 1, 0};
    a->Move(&by);
    EXPECT_EQ(Text({P(100, 80), P(200, 80)}), Text(Points(*w->Route())));
    // Control wires flow vertically.
    NodeAt(QVInternalNodeObject::CreateControlOutput(), 3, 50, 100);
    NodeAt(QVInternalNodeObject::CreateControlInput(), 4, 80, 200);
    QVWireObject* c = Add(new QVWireObject(3, 4));
    EXPECT_EQ(Text({P(50, 100), P(50, 164), P(80, 164), P(80, 200)}), Text(Points(*c->Route())));
    // The copy has a route although it was never shown. It was not inserted into the view, so the
    // test deletes it.
    QVWireObject* copy = static_cast<QVWireObject*>(c->Clone());
    ASSERT_NE(nullptr, copy->Route());
    EXPECT_EQ(Text(Points(*c->Route())), Text(Points(*copy->Route())));
    delete copy;
}

TEST_F(Wires, IdsAndTable)
{
    // There are no nodes 5 and 6 here: a wire is entered as a referrer to its ids whether or not
    // the nodes exist.
    QVWireObject* w = Add(new QVWireObject(5, 6));
    QVObjectList refs;
    table.FindReferrer(RegKindNode, 5, refs);
    EXPECT_EQ(1u, refs.entries());
    table.FindReferrer(RegKindNode, 6, refs);
    EXPECT_EQ(1u, refs.entries());
    QVObjectList list = ListOf({w});
    // Removal takes the wire's references out of the table and leaves the wire to the test, which
    // changes its ids and deletes it.
    view.RemoveObjects(list);
    EXPECT_FALSE(table.HasReferrers(RegKindNode, 5));
    ChangeIdInfo start = {RegKindNode, 0, 5, 50}, end = {RegKindNode, 0, 6, 60};
    w->ChangeId(&start);
    w->ChangeId(&end);
    EXPECT_EQ(50, w->StartId());
    EXPECT_EQ(60, w->EndId());
    delete w;
}

TEST_F(Wires, TraceStepsAndColourFlags)
{
    QVInternalNodeObject* a = NodeAt(QVInternalNodeObject::CreateAudioOutput(), 1, 100, 50);
    QVInternalNodeObject* b = NodeAt(QVInternalNodeObject::CreateAudioInput(), 2, 200, 80);
    Item other;
    struct Case { COLORREF colour; QVObject* from; long start; int state; QVObject* next; int flags; };
    // A wire passes the trace to the end opposite the one it came from, in either direction. Red,
    // green and blue each add their flag and black adds none. The flag appears only when the step
    // succeeds: the red wire whose far end is missing leaves flags at 0.
    const Case cases[] = {
        {0x020000FF, b, 1, stateworking, a, TraceRedWire},
        {0x0200FF00, a, 1, stateworking, b, TraceGreenWire},
        {0x02FF0000, b, 1, stateworking, a, TraceBlueWire},
        {PaletteBlack, b, 1, stateworking, a, 0},
        {0x020000FF, b, 77, statenotconnected, nullptr, 0}, // nothing at the far end
        {0x020000FF, &other, 1, statenosource, nullptr, 0},
    };
    for (const Case& k : cases) {
        QVWireObject* w = Add(new QVWireObject(k.start, 2));
        w->SetColor(k.colour);
        TraceWireInfo t{};
        t.state = stateworking;
        t.currobject = w;
        t.lastobject = k.from;
        w->TraceSignal(&t);
        EXPECT_EQ(k.state, t.state) << (&k - cases);
        EXPECT_EQ(k.next, t.nextobject) << (&k - cases);
        EXPECT_EQ(k.flags, t.flags) << (&k - cases);
        // Each wire is taken out and deleted before the next case, so the nodes never have wires
        // from two cases at once.
        QVObjectList list = ListOf({w});
        view.RemoveObjects(list);
        delete w;
    }
    QVWireObject* w = Add(new QVWireObject(1, 2));
    TraceWireInfo loop{};
    loop.state = stateworking;
    loop.currobject = w;
    loop.lastobject = a;
    // A wire already on the visited list means that the trace has come round to it again.
    loop.visited.append(w);
    w->TraceSignal(&loop);
    EXPECT_EQ(stateloop, loop.state);
    // The last node is neither end.
    QVInternalNodeObject* c = NodeAt(QVInternalNodeObject::CreateAudioInput(), 3, 300, 80);
    // Node 3 is a proper node but not an end of this wire, so the result is the same as for an
    // object that is no node at all.
    TraceWireInfo neither{};
    neither.state = stateworking;
    neither.currobject = w;
    neither.lastobject = c;
    w->TraceSignal(&neither);
    EXPECT_EQ(statenosource, neither.state);
}

TEST_F(Wires, PaintDrawsTheLineInItsPen)
{
    NodeAt(QVInternalNodeObject::CreateAudioOutput(), 1, 10, 10);
    NodeAt(QVInternalNodeObject::CreateAudioInput(), 2, 50, 10);
    QVWireObject* w = Add(new QVWireObject(1, 2));
    const COLORREF light = RGB(200, 200, 200);
    Canvas c(60, 20, light);
    PaintInfo info = c.Info(PaletteRelative(light), PaletteBlack, false);
    w->Paint(&info);
    // The wire runs level at y = 10 and is one pixel thick, so the pixel just below keeps the
    // background.
    EXPECT_EQ(RGB(0, 0, 0), c.At(30, 10));
    EXPECT_EQ(light, c.At(30, 11));
    w->SetColor(0x020000FF);
    // The canvas is cleared so that the red pixel can only come from the second painting.
    c.Fill(light);
    w->Paint(&info);
    EXPECT_EQ(RGB(255, 0, 0), c.At(30, 10));
    EXPECT_PRECONDITION(w->Paint(nullptr), "info != NULL", "objwire");
}

} // namespace
