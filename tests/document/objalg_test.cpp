/*
 * Checks how algorithm text is expanded, how virtual sets lay out their nodes, and how a signal is
 * traced back from an algorithm's input to the output that feeds it. The trace tests insert
 * objects into a configuration's view, join their nodes with wires and then step from object to
 * object through a shared TraceWireInfo, each TraceSignal call choosing the next object and the
 * state. Objects have to be inserted before they are wired, because a wire refers to nodes by
 * their registered ids. The last test covers the upper limit of algorithm numbering.
 */
#include "document/objalg.h"
#include "config/config.h"
#include "document/objinode.h"
#include "document/objvprnt.h"
#include "document/objwire.h"
#include "document/objxnode.h"
#include "document/painttest.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "qv/qverror.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The arguments do not follow the list numbers: list 0 is audio in, 1 control in, 2 audio out and
// 3 control out, while here both audio counts come first. The caller must insert the object or
// free it.
QVAlgorithmObject* Algorithm(const char* text, long ai, long ao, long ci = 0, long co = 0)
{
    QVAlgorithmObject* a = new QVAlgorithmObject;
    a->SetAlgorithmText(text);
    a->SetCount(0, ai);
    a->SetCount(1, ci);
    a->SetCount(2, ao);
    a->SetCount(3, co);
    return a;
}

// The counts are per channel, so the set shows channels times in input nodes outside, but only in
// of them in its child view.
QVVirtualSetParentObject* Set(short channels, long in, long out)
{
    QVVirtualSetParentObject* s = new QVVirtualSetParentObject;
    s->SetChannels(channels);
    s->SetPerChannel(0, in);
    s->SetPerChannel(2, out);
    return s;
}

// The internal node of a child view with that number and direction.
QVObject* Inner(QVView* view, long number, bool source)
{
    // Direction is seen from inside the child view: a set's input is a source there, because it
    // feeds the objects within, and its output is not. Number and direction are both needed, since
    // an input and an output can share number 1.
    for (QVObject* o : view->Objects()) {
        if (!o->Query(QueryIsInternalNode) || o->Query(QueryIsSourceNode) != source) continue;
        long n = 0;
        o->GetInfo(InfoGetNodeNumber, &n);
        if (n == number) return o;
    }
    return nullptr;
}

// A configuration holding a view whose objects the test wires up.
class Traces : public ::testing::Test {
protected:
    Traces() : config("C:\\views\\trace.qvw") { config.AdoptView(new QVView, nullptr); }
    QVView* View() { return config.GetView(); }
    void Insert(std::initializer_list<QVObject*> objects)
    {
        QVObjectList list = ListOf(objects);
        View()->InsertNewObjects(list);
    }
    void Wire(QVView* view, QVObject* a, QVObject* b)
    {
        // Node ids are read right here, so both ends must already be registered. A failed
        // assertion leaves only this function, and the test goes on without the wire.
        ASSERT_TRUE(a && b);
        QVObjectList list = ListOf({new QVWireObject(a->GetId(RegKindNode), b->GetId(RegKindNode))});
        view->InsertObjects(list);
    }
    // The compile's walk from an input of the destination.
    int Trace(QVAlgorithmObject* dest, int input, TraceWireInfo& t, int kind = 0)
    {
        t.kind = kind;
        t.state = statestart;
        t.destalg = dest;
        t.destinput = input;
        // The walk begins at the destination itself, whose first step moves to the input node
        // numbered destinput, counted from 0.
        t.currobject = dest;
        // The bound ends a walk that circles through wires; stateworking is then returned, which
        // no test accepts as a result.
        for (int steps = 0; steps < 100; ++steps) {
            t.currobject->TraceSignal(&t);
            // Each object learns from lastobject which side it was entered from, so this must be
            // set before moving on. A set needs it to tell an outer output from an internal input.
            t.lastobject = t.currobject;
            t.currobject = t.nextobject;
            if (t.state != stateworking || !t.currobject) break;
        }
        return t.state;
    }

    painttest::ObjectModules modules;
    QVConfig config;
};

} // namespace

TEST(AlgorithmText, ExpansionByCases)
{
    struct Case {
        const char* text;
        const char* caption;
        long counts[NodeLists]; // audio in, control in, audio out, control out
        const char* want;
    };
    // %2t takes the second word of the caption, %t the whole caption with each run of white space
    // as one blank, and a word that does not exist gives nothing. Unknown codes stay as written.
    // Inserted text is not expanded again, but in "%%t" the first percent sign joins the inserted
    // "tea" to form a new %t, giving "tea" followed by "ea". Both results agree with working from
    // the end of the text to the front.
    const Case cases[] = {
        {"MIXER %i %o %2t", "Main\r\nMixer", {2, 0, 1, 0}, "MIXER 2 1 Mixer"},
        {"%t", "Main \r\n  Mixer", {0, 0, 0, 0}, "Main Mixer"},
        {"GAIN", "x", {1, 1, 1, 1}, "GAIN"},
        {"A%9tB", "two words", {0, 0, 0, 0}, "AB"},
        {"%1T", "two words", {0, 0, 0, 0}, "two"},
        {"%ai %i %AI", "", {3, 0, 0, 0}, "3 3 3"},
        {"%ci %co %ao", "", {7, 4, 6, 5}, "4 5 6"},
        {"%i+%i", "", {2, 0, 0, 0}, "2+2"},
        {"50% %x %", "", {1, 1, 1, 1}, "50% %x %"},
        {"%t", "a%tb", {0, 0, 0, 0}, "a%tb"},
        {"%t %i", "%i", {9, 0, 0, 0}, "%i 9"},
        {"%%t", "tea", {0, 0, 0, 0}, "teaea"},
        // Counts below 0 count as none.
        {"%i", "", {-3, 0, 0, 0}, "0"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(std::string(k.want), ExpandAlgorithmText(k.text, k.caption, k.counts).str()) << k.text;
}

TEST(AlgorithmText, ObjectAnswersItsTextCountsAndSubPreset)
{
    // The object is not inserted into a view here, so the test keeps ownership of it.
    std::unique_ptr<QVAlgorithmObject> a(Algorithm("MIXER %i %o %2t", 2, 1, 3, 0));
    a->SetCaption("Main\nMixer");
    RWCString text;
    EXPECT_TRUE(a->GetInfo(InfoAlgorithmText, &text));
    EXPECT_EQ(RWCString("MIXER 2 1 Mixer"), text);
    long n = 0;
    EXPECT_TRUE(a->GetInfo(InfoAudioInputs, &n));
    EXPECT_EQ(2, n); // before any node exists
    EXPECT_TRUE(a->GetInfo(InfoControlInputs, &n));
    EXPECT_EQ(3, n);
    EXPECT_TRUE(a->Query(QueryIsAlgorithm));
    EXPECT_FALSE(a->Query(QueryIsSubPreset));
    // The word is found anywhere in the text and in either case.
    for (const char* t : {"SUBPRESET", "a subpreset b", "SubPreset"}) {
        a->SetAlgorithmText(t);
        EXPECT_TRUE(a->Query(QueryIsSubPreset)) << t;
    }
    EXPECT_STREQ("Algorithm", a->GetTypeName());
    // The mask limits the check to these three page bits; other bits may be set as well.
    EXPECT_EQ(0x40u | 0x20u | 0x10u, a->GetPropertyPages() & 0x70u);
}

TEST(VirtualSets, NodesChannelsAndText)
{
    std::unique_ptr<QVVirtualSetParentObject> s(new QVVirtualSetParentObject);
    EXPECT_EQ(1, s->GetChannels());
    // One channel with nothing per channel makes no nodes at all.
    s->RectifyNodes();
    for (int i = 0; i < NodeLists; ++i) EXPECT_TRUE(s->Nodes(i).isEmpty());
    s->SetChannels(4);
    s->SetPerChannel(0, 2);
    s->RectifyNodes();
    // 4 channels times 2 inputs give 8 outer nodes, numbered from 1 through all channels, so the
    // node at index i has number i + 1.
    ASSERT_EQ(8u, s->Nodes(0).entries());
    for (size_t i = 0; i < 8; ++i) {
        long n = 0;
        s->Nodes(0)[i]->GetInfo(InfoGetNodeNumber, &n);
        EXPECT_EQ(static_cast<long>(i + 1), n);
    }
    // The child view holds the two inputs of one channel.
    EXPECT_NE(nullptr, Inner(s->GetChildView(), 2, true));
    EXPECT_EQ(nullptr, Inner(s->GetChildView(), 3, true));
    // The text follows the new channel count at once, without another RectifyNodes.
    s->SetChannels(6);
    RWCString text;
    EXPECT_TRUE(s->GetInfo(InfoAlgorithmText, &text));
    EXPECT_EQ(RWCString("VIRCHNSEL 6"), text);
    long n = 0;
    EXPECT_TRUE(s->GetInfo(InfoChannels, &n));
    EXPECT_EQ(6, n);
    EXPECT_TRUE(s->GetInfo(InfoLeftPerChannel, &n));
    EXPECT_EQ(2, n);
    // A negative count is stored or answered as 0, as with the algorithm counts.
    s->SetPerChannel(3, -2);
    EXPECT_TRUE(s->GetInfo(InfoBottomPerChannel, &n));
    EXPECT_EQ(0, n);
    EXPECT_TRUE(s->Query(QueryIsVirtualSet));
    EXPECT_STREQ("Virtual Set", s->GetTypeName());
}

TEST_F(Traces, AlgorithmToAlgorithmAndIntoAnInput)
{
    QVAlgorithmObject* src = Algorithm("SRC", 0, 2);
    QVAlgorithmObject* dst = Algorithm("DST %i", 2, 0);
    QVAlgorithmObject* other = Algorithm("OTHER", 1, 0);
    Insert({src, dst, other});
    EXPECT_NE(0ul, src->GetAlgorithmId());
    EXPECT_EQ(src, config.FirstOwner(RegKindAlgorithm, static_cast<long>(src->GetAlgorithmId())));
    // This uses the second output, index 1, so that the sourceoutput found below cannot be a
    // default 0.
    Wire(View(), src->Nodes(2)[1], dst->Nodes(0)[0]);
    // This wire joins two inputs, so the trace from input 1 reaches another input and no output,
    // and ends with statenosource.
    Wire(View(), dst->Nodes(0)[1], other->Nodes(0)[0]);

    // The first step starts at the input and goes on working.
    TraceWireInfo first{};
    first.kind = 0;
    first.destalg = dst;
    first.destinput = 0;
    first.currobject = dst;
    dst->TraceSignal(&first);
    EXPECT_EQ(stateworking, first.state);
    EXPECT_EQ(dst->Nodes(0)[0], first.nextobject);
    EXPECT_EQ(dst->GetAlgorithmId(), first.destalgid);

    TraceWireInfo found{};
    EXPECT_EQ(statefound, Trace(dst, 0, found));
    EXPECT_EQ(src, found.sourcealg);
    EXPECT_EQ(1, found.sourceoutput);
    EXPECT_EQ(src->GetAlgorithmId(), found.sourcealgid);
    EXPECT_EQ(src, found.visited.last());

    TraceWireInfo input{};
    EXPECT_EQ(statenosource, Trace(dst, 1, input));
    EXPECT_EQ(nullptr, input.sourcealg);
}

TEST_F(Traces, SetStepsMapChannels)
{
    QVVirtualSetParentObject* out = Set(4, 0, 2);
    QVVirtualSetParentObject* in = Set(4, 2, 0);
    out->SetIds(7, 0, 0);
    Insert({out, in});
    // Entering at the 5th audio output: channel 3, internal node 1.
    TraceWireInfo t{};
    t.state = stateworking;
    t.currobject = out;
    // Index 4 with 2 outputs per channel gives channel 4 / 2 + 1 = 3 and internal node 4 % 2 + 1 =
    // 1. The channel is remembered in sourcechanid, because the child view exists once for all
    // channels.
    t.lastobject = out->Nodes(2)[4];
    out->TraceSignal(&t);
    EXPECT_EQ(stateworking, t.state);
    EXPECT_EQ(Inner(out->GetChildView(), 1, false), t.nextobject);
    EXPECT_EQ(3ul, t.sourcechanid);
    EXPECT_EQ(out->GetSetId(), t.sourcesetid);
    EXPECT_EQ(out, t.visited.last());
    // Leaving through internal input node 2 in channel 3: the 6th input.
    TraceWireInfo u{};
    u.state = stateworking;
    u.currobject = in;
    // The way out reverses this: (3 - 1) * 2 + (2 - 1) = 5. Channel and set are then cleared,
    // since the walk is outside the set again.
    u.lastobject = Inner(in->GetChildView(), 2, true);
    u.sourcesetid = 9;
    u.sourcechanid = 3;
    in->TraceSignal(&u);
    EXPECT_EQ(stateworking, u.state);
    EXPECT_EQ(in->Nodes(0)[5], u.nextobject);
    EXPECT_EQ(0ul, u.sourcechanid);
    EXPECT_EQ(0ul, u.sourcesetid);
    // What the set never gets from a well-formed path ends without a source.
    struct Bad {
        QVObject* last;
        unsigned long channel;
    };
    // In turn: no channel remembered, channel 5 of a set with 4, an outer input as the point of
    // entry although a trace enters at outputs, and a node that belongs to another set.
    const Bad bad[] = {{Inner(in->GetChildView(), 1, true), 0}, {Inner(in->GetChildView(), 1, true), 5},
                       {in->Nodes(0)[0], 1}, {out->Nodes(2)[0], 1}};
    for (const Bad& b : bad) {
        TraceWireInfo v{};
        v.state = stateworking;
        v.currobject = in;
        v.lastobject = b.last;
        v.sourcechanid = b.channel;
        in->TraceSignal(&v);
        EXPECT_EQ(statenosource, v.state) << (&b - bad);
    }
}

TEST_F(Traces, ThroughASetAndThroughNestedSets)
{
    QVAlgorithmObject* src = Algorithm("SRC", 0, 1);
    QVAlgorithmObject* dst = Algorithm("DST", 1, 0);
    QVVirtualSetParentObject* outer = Set(2, 1, 1);
    QVVirtualSetParentObject* inner = Set(1, 1, 1);
    QVObjectList nested = ListOf({inner});
    outer->GetChildView()->InsertObjects(nested);
    QVVirtualSetParentObject* plain = Set(2, 1, 1);
    QVAlgorithmObject* dst2 = Algorithm("DST", 1, 0);
    Insert({src, dst, outer, plain, dst2});

    // Outside to one set and straight through its child view.
    Wire(View(), src->Nodes(2)[0], plain->Nodes(0)[1]);
    Wire(plain->GetChildView(), Inner(plain->GetChildView(), 1, true), Inner(plain->GetChildView(), 1, false));
    Wire(View(), plain->Nodes(2)[1], dst2->Nodes(0)[0]);
    TraceWireInfo through{};
    EXPECT_EQ(statefound, Trace(dst2, 0, through));
    EXPECT_EQ(src, through.sourcealg);

    // The same path through a set inside the outer set's child view.
    QVView* oc = outer->GetChildView();
    QVView* ic = inner->GetChildView();
    Wire(View(), src->Nodes(2)[0], outer->Nodes(0)[0]);
    Wire(oc, Inner(oc, 1, true), inner->Nodes(0)[0]);
    Wire(ic, Inner(ic, 1, true), Inner(ic, 1, false));
    Wire(oc, inner->Nodes(2)[0], Inner(oc, 1, false));
    Wire(View(), outer->Nodes(2)[0], dst->Nodes(0)[0]);
    TraceWireInfo t{};
    // TraceWireInfo holds one channel at a time. Entering the inner set replaces the outer set's
    // channel and leaving it resets the field to 0, so the outer set has no channel to leave by
    // and the walk ends there. The visited check proves that it did get as far as the inner set.
    EXPECT_EQ(statenosource, Trace(dst, 0, t));
    EXPECT_TRUE(t.visited.contains(inner));
}

TEST_F(Traces, AlgorithmNumberingStopsAtItsField)
{
    QVAlgorithmObject* first = Algorithm("A", 0, 0);
    Insert({first});
    // A loaded view may hold ids up to the limit; the next one is refused.
    QVObjectList taken = ListOf({Algorithm("B", 0, 0)});
    QVAlgorithmObject* high = static_cast<QVAlgorithmObject*>(taken.first());
    // The id is set by hand and the object goes in through InsertEditedObjects, so that
    // InitIdCounters finds 0x3FFE as the highest id in use. One more number, 0x3FFF, is then left
    // to give out.
    high->SetIds(0, 0, 0x3FFE);
    View()->InsertEditedObjects(taken);
    config.InitIdCounters();
    EXPECT_EQ(0x3FFE, config.IdCounter(RegKindAlgorithm));
    QVAlgorithmObject* last = Algorithm("C", 0, 0);
    Insert({last});
    EXPECT_EQ(0x3FFFul, last->GetAlgorithmId());
    size_t before = View()->Objects().entries();
    QVObjectList more = ListOf({Algorithm("D", 0, 0)});
    try {
        View()->InsertNewObjects(more);
        ADD_FAILURE() << "inserted";
    } catch (const QVerror& e) {
        EXPECT_EQ(268, e.code);
    }
    // A refused insertion changes nothing: the view keeps its count, the counter stays at 0x3FFF
    // and the object is not registered. It is still in the caller's list, which therefore has to
    // destroy it.
    EXPECT_EQ(before, View()->Objects().entries());
    EXPECT_EQ(0x3FFF, config.IdCounter(RegKindAlgorithm));
    EXPECT_FALSE(more.first()->IsRegistered());
    more.clearAndDestroy();
    try {
        // Asking the configuration directly meets the same limit, and repeated refusals do not
        // move the counter.
        config.NextId(RegKindAlgorithm);
        ADD_FAILURE() << "numbered";
    } catch (const QVerror& e) {
        EXPECT_EQ(268, e.code);
    }
    EXPECT_EQ(0x3FFF, config.IdCounter(RegKindAlgorithm));
}
