// The compile of a view of the program's own objects: algorithms, a virtual
// set with an algorithm inside, wires and controls, numbered as the view
// numbers pasted objects, against the in-process engine.
#include "config/compobjs.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objvprnt.h"
#include <algorithm>

using namespace cfgengine;
using namespace compobjs;

namespace {

// Builds an unnumbered algorithm; it gets its ids only when the view inserts it as new. The counts
// go in by node list: 0 audio inputs, 1 control inputs, 2 audio outputs. The parameters run in
// another order, so Algorithm(text, 2, 0, 1) has two audio inputs, no audio output and one control
// input.
QVAlgorithmObject* Algorithm(const char* text, long ai, long ao, long ci = 0)
{
    QVAlgorithmObject* a = new QVAlgorithmObject;
    a->SetAlgorithmText(text);
    a->SetCount(0, ai);
    a->SetCount(1, ci);
    a->SetCount(2, ao);
    return a;
}

// The internal node of a child view with that number and direction.
QVObject* Inner(QVView* view, long number, bool source)
{
    // The first object that matches wins. A node that is absent gives a null pointer, which
    // Connect turns into a test failure.
    for (QVObject* o : view->Objects()) {
        if (!o->Query(QueryIsInternalNode) || o->Query(QueryIsSourceNode) != source) continue;
        long n = 0;
        o->GetInfo(InfoGetNodeNumber, &n);
        if (n == number) return o;
    }
    return nullptr;
}

class RealObjects : public CompileFixture {
protected:
    // InsertNewObjects draws fresh ids from the configuration, so the view must be attached before
    // this call and ids may be read only after it.
    void Insert(QVView* into, std::initializer_list<QVObject*> objects)
    {
        QVObjectList list;
        for (QVObject* o : objects) list.append(o);
        into->InsertNewObjects(list);
    }
    // A wire holds node ids, not pointers, so both ends must already be inserted and numbered.
    // InsertObjects then leaves those ids as they are. A failed assertion here leaves only this
    // helper; the test itself runs on.
    void Connect(QVView* into, QVObject* from, QVObject* to, COLORREF colour = PaletteBlack)
    {
        ASSERT_TRUE(from && to);
        QVWireObject* w = new QVWireObject(from->GetId(RegKindNode), to->GetId(RegKindNode));
        w->SetColor(colour);
        QVObjectList list;
        list.append(w);
        into->InsertObjects(list);
    }
    // Puts the control in the top view with InsertObjects, so that the algorithm and control
    // number given here survive and still address the algorithm.
    QVControlObject* Control(unsigned long algorithm, unsigned long number, const char* text)
    {
        QVControlObject* c = new QVControlObject;
        c->SetControlFlags(ControlGesture);
        c->SetIds(0, 0, algorithm, number);
        c->SetValueText(text);
        QVObjectList list;
        list.append(c);
        view->InsertObjects(list);
        c->Show();
        return c;
    }
};

} // namespace

TEST_F(RealObjects, AlgorithmsSetsWiresAndControlsCompile)
{
    Attach();
    QVAlgorithmObject* src = Algorithm("SRC %o", 0, 2);
    QVAlgorithmObject* dst = Algorithm("GAIN {ch+1} %i", 2, 0, 1);
    QVVirtualSetParentObject* set = new QVVirtualSetParentObject;
    // Four channels with one audio input and one audio output each, so index 2 in either node list
    // belongs to channel 3.
    set->SetChannels(4);
    set->SetPerChannel(0, 1);
    set->SetPerChannel(2, 1);
    QVAlgorithmObject* late = Algorithm("LATE", 1, 0);
    Insert(view, {src, dst, set, late});
    QVView* inside = set->GetChildView();
    QVAlgorithmObject* delay = Algorithm("DELAY {ix*10}", 1, 1);
    Insert(inside, {delay});
    Connect(view, src->Nodes(2)[1], dst->Nodes(0)[0]);
    Connect(view, src->Nodes(2)[1], dst->Nodes(0)[1], 0x020000FF);
    Connect(view, src->Nodes(2)[0], set->Nodes(0)[2]);
    Connect(inside, Inner(inside, 1, true), delay->Nodes(0)[0]);
    Connect(inside, delay->Nodes(2)[0], Inner(inside, 1, false));
    Connect(view, set->Nodes(2)[2], late->Nodes(0)[0]);
    // The id must be read after Insert has numbered the algorithm, or the control would not
    // address it.
    QVControlObject* gain = Control(dst->GetAlgorithmId(), 5, "12");

    ASSERT_TRUE(Run()) << reporter.lines[1];
    const unsigned long s = src->GetAlgorithmId(), d = dst->GetAlgorithmId(), l = late->GetAlgorithmId();
    const unsigned long inner = delay->GetAlgorithmId();
    ASSERT_NE(0ul, set->GetSetId());
    EXPECT_EQ(set->GetSetId(), delay->GetSetId());
    const std::string report = Report();
    // The destination's inputs: two from the source's second output, one red;
    // its control input open.
    char want[128];
    // Three inputs are two audio and one control. Outside a channel the braces leave nothing,
    // hence the two spaces, and %i gives 2, the audio inputs. Each group holds the source's engine
    // id, which is its algorithm id shifted by eight, then the output index and flags: output
    // index 1 twice, with 0x8000 for the red wire.
    std::snprintf(want, sizeof want, "alg=0x%08lx 0 3 GAIN  2 {0x%lx,1,0x0} {0x%lx,1,0x8000} {0x0,0,0x1}", d << 8,
                  s << 8, s << 8);
    EXPECT_NE(std::string::npos, report.find(want)) << report;
    // The set, the set-wide delay, and one per channel, each fed by its
    // channel of the set's input.
    EXPECT_NE(std::string::npos, report.find("alg=0x40000000 0 0 VIRCHNSEL 4")) << report;
    // The set-wide instance carries no channel bits and no inputs, and its brace expression leaves
    // nothing behind, only the space before it.
    std::snprintf(want, sizeof want, "alg=0x%08lx 16 0 DELAY \n", 0x40000000ul | inner << 8);
    EXPECT_NE(std::string::npos, report.find(want)) << report;
    // The channel number sits from bit 22 up, counted from 1, while ix counts from 0. Channel 3
    // gives 0x40C00000 plus the algorithm's bits, and the text DELAY 20.
    for (unsigned long ch = 1; ch <= 4; ++ch) {
        std::snprintf(want, sizeof want, "alg=0x%08lx 0 1 DELAY %lu {", 0x40000000ul | ch << 22 | inner << 8,
                      (ch - 1) * 10);
        EXPECT_NE(std::string::npos, report.find(want)) << want << "\n" << report;
    }
    std::snprintf(want, sizeof want, "alg=0x%08lx 0 1 DELAY 20 {0x%lx,0,0x0}", 0x40C00000ul | inner << 8, s << 8);
    EXPECT_NE(std::string::npos, report.find(want)) << "channel 3 of the set's input" << report;
    // The late algorithm hears channel 3 of the delay.
    std::snprintf(want, sizeof want, "alg=0x%08lx 0 1 LATE {0x%lx,0,0x0}", l << 8, 0x40C00000ul | inner << 8);
    EXPECT_NE(std::string::npos, report.find(want)) << report;

    // The control's value went to the engine and comes back at the polls.
    EXPECT_EQ(12, a->engine.Value(gain->GetControlId()));
    // A change made in the engine does not touch the control until the poll, so the order of these
    // two calls matters.
    a->engine.SetByOther(gain->GetControlId(), 99);
    c->Poll();
    EXPECT_EQ(99, gain->GetRawValue());
}

TEST_F(RealObjects, SubPresetDomainsOrphansAndAnEngineErrorMark)
{
    // The fixture's TearDown resets this setting, so it does not reach the next test.
    WriteSettingString("SetValuesAfterCompile", "False");
    Attach();
    QVAlgorithmObject* top = Algorithm("GAIN", 0, 0);
    QVAlgorithmObject* moved = Algorithm("SUBPRESET MOVED", 0, 0);
    QVAlgorithmObject* own = Algorithm("SUBPRESET OWN", 0, 0);
    // False gives this block its own sub-preset domain; the block around it is made with true and
    // has none. So MOVED counts with the top view, while OWN forms a group by itself.
    Block* inner = new Block(false, {own});
    Insert(view, {top, new Block(true, {moved, inner})});
    // No algorithm in the view has this number, which makes the control an orphan.
    QVControlObject* orphan = Control(0x3F00, 1, "1");
    // Emptied so that entries 0 and 1 below come from this compile.
    a->engine.added.clear();
    ASSERT_TRUE(Run()) << reporter.lines[1];
    EXPECT_EQ(RWCString("One orphan control detected."), reporter.lines[14]);
    EXPECT_TRUE(orphan->HasOrphanMark());
    ASSERT_GE(a->engine.added.size(), 2u);
    std::vector<uint32_t> first = a->engine.added[0];
    // Both lists are sorted because only the members of the group matter here, not the order in
    // which they were added.
    std::sort(first.begin(), first.end());
    std::vector<uint32_t> all = {static_cast<uint32_t>(top->GetAlgorithmId() << 8),
                                 static_cast<uint32_t>(moved->GetAlgorithmId() << 8),
                                 static_cast<uint32_t>(own->GetAlgorithmId() << 8),
                                 static_cast<uint32_t>(orphan->GetControlId())};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, first) << "the top view's domain, the orphan's id with it";
    EXPECT_EQ((std::vector<uint32_t>{static_cast<uint32_t>(own->GetAlgorithmId() << 8)}), a->engine.added[1]);

    // The engine refuses the inner one at compile: its block and the block
    // around that show the mark too.
    own->SetAlgorithmText("ERROR 300");
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    ") + GetErrorText(300), reporter.lines[1]);
    EXPECT_TRUE(own->HasErrorMark());
    EXPECT_TRUE(inner->HasErrorMark());
    // The mark climbs from the failed algorithm through the blocks around it; this one is not
    // among them and stays unmarked.
    EXPECT_FALSE(top->HasErrorMark());
}
