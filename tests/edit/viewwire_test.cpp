// Wire mode: which nodes a drag starts from and ends on, pairing and fanning,
// the status texts, the undo step, and the inverted feedback in a real window.
#include "edit/wintest.h"
#include "document/objwire.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include <map>

using namespace wintest;

namespace {

enum { AIn = 0x05, COut = 0x0A, AOut = 0x09, CIn = 0x06 }; // audio/control, sink/source

// A node of the given kind; a sink connects only while no wire refers to it.
class TNode : public viewtest::Item {
public:
    TNode(long id, int kind, long px, long py) : Item(px, py, 6, 6), nodeId(id), bits(kind) {}
    QVObject* NewInstance() override { return new TNode(nodeId, bits, x, y); }
    long GetId(int kind) override { return kind == RegKindNode ? nodeId : Item::GetId(kind); }
    bool Query(int code) override
    {
        switch (code) {
        case QueryIsNode: return true;
        case QueryIsAudioNode: return bits & 1;
        case QueryIsControlNode: return bits & 2;
        case QueryIsSinkNode: return bits & 4;
        case QueryIsSourceNode: return bits & 8;
        case QueryCanConnect: return (bits & 8) || !(table && table->HasReferrers(RegKindNode, nodeId));
        case QueryIsRemovable: case QueryIsCopyable: case QueryIsMovable: return false;
        default: return Item::Query(code);
        }
    }
    void Register(RegisterInfo* info) override
    {
        Item::Register(info);
        if (table) table->AddOwner(RegKindNode, nodeId, this);
    }
    void Unregister() override
    {
        if (registered && table) table->RemoveOwner(RegKindNode, nodeId, this);
        Item::Unregister();
    }
    long nodeId;
    int bits;
};

// A block whose nodes are visited and registered with it.
class TBlock : public viewtest::Item {
public:
    TBlock(long px, long py) : Item(px, py, 60, 60) { yes.insert(QueryHasNodes); }
    ~TBlock() override
    {
        for (TNode* n : nodes) delete n;
    }
    TNode* Add(long id, int kind, long px, long py)
    {
        nodes.push_back(new TNode(id, kind, px, py));
        return nodes.back();
    }
    QVObject* NewInstance() override { return nullptr; }
    void Register(RegisterInfo* info) override
    {
        Item::Register(info);
        for (TNode* n : nodes) n->Register(info);
    }
    void Unregister() override
    {
        for (TNode* n : nodes)
            if (n->IsRegistered()) n->Unregister();
        Item::Unregister();
    }
    void ForEach(VisitorInfo* info) override
    {
        QVObject::ForEach(info);
        for (TNode* n : nodes) n->ForEach(info);
    }
    void CollectNodes(RWTPtrSlist<QVObject>& list) override
    {
        for (TNode* n : nodes) list.append(n);
    }
    std::vector<TNode*> nodes;
};

SHORT g_shift = 0;
SHORT ShiftState(int vk) { return vk == VK_SHIFT ? g_shift : 0; }

class WireMode : public ViewWindows {
protected:
    void SetUp() override
    {
        ViewWindows::SetUp();
        g_shift = 0;
        seam::SetKeyState(&ShiftState);
        // a: four audio outputs right, two audio inputs left, two control
        // inputs on top, two control outputs below. b: three free audio
        // inputs in a column and a fourth one wired, control nodes likewise.
        a = Block(100, 100);
        for (int i = 0; i < 4; ++i) a->Add(10 + i, AOut, 160, 103 + 15 * i);
        a->Add(20, AIn, 94, 110);
        a->Add(21, AIn, 94, 140);
        a->Add(30, CIn, 110, 94);
        a->Add(31, CIn, 140, 94);
        a->Add(40, COut, 110, 160);
        a->Add(41, COut, 140, 160);
        b = Block(300, 100);
        for (int i = 0; i < 3; ++i) b->Add(50 + i, AIn, 294, 103 + 15 * i);
        b->Add(53, AIn, 294, 148); // wired below
        b->Add(60, AOut, 360, 110);
        b->Add(70, CIn, 310, 94);
        b->Add(80, COut, 310, 160);
        b->Add(81, COut, 340, 160);
        Insert(b);
        Insert(a);
        Insert(new viewtest::Wire(81, 53));
        SetGlobalMode(MODE_WIRE);
    }
    void TearDown() override
    {
        if (view->IsModeOperationRunning()) view->WireCancel();
        seam::SetKeyState(nullptr);
        ViewWindows::TearDown();
    }
    TBlock* Block(long x, long y) { return new TBlock(x, y); }
    void Insert(QVObject* o)
    {
        QVObjectList list = viewtest::ListOf({o});
        view->InsertObjects(list);
    }
    // A press on the selection, the moves, and the release.
    void Drag(QVObject* on, std::vector<POINT> path)
    {
        view->ClearSelection();
        view->Select(on);
        view->WireButtonDown(path[0].x, path[0].y);
        if (!view->IsModeOperationRunning()) return;
        for (size_t i = 1; i < path.size(); ++i) view->WireMouseMove(path[i].x, path[i].y);
        view->WireButtonUp(path.back().x, path.back().y);
    }
    // The wires made since the fixture, as source -> sink node ids (a wire
    // keeps its source end first whichever end the drag began at).
    std::vector<std::pair<long, long>> NewWires()
    {
        std::vector<std::pair<long, long>> out;
        for (QVObject* o : view->Objects())
            if (QVWireObject* w = dynamic_cast<QVWireObject*>(o)) out.push_back({w->StartId(), w->EndId()});
        return out;
    }
    TBlock* a = nullptr;
    TBlock* b = nullptr;
};

using Pairs = std::vector<std::pair<long, long>>;

TEST_F(WireMode, NoDragFromABlockWithOnlyConnectedSinks)
{
    TBlock* c = Block(500, 300);
    c->Add(90, AIn, 494, 310);
    Insert(c);
    Insert(new viewtest::Wire(60, 90));
    SetStatus(1, "", SB_IMAGE_NONE, 5, 0);
    Drag(c, {{530, 330}, {560, 330}, {360, 113}});
    EXPECT_FALSE(view->IsModeOperationRunning());
    EXPECT_TRUE(NewWires().empty());
    EXPECT_EQ("", frame.Field(1));
}

// The direction picks the start group; the release point picks the targets.
TEST_F(WireMode, DirectionAndTargets)
{
    struct Case {
        const char* what;
        std::vector<POINT> path;
        Pairs wires;
        const char* status;
    } cases[] = {
        // Right: the outputs, paired top to bottom with b's free inputs.
        {"right", {{130, 130}, {150, 130}, {297, 106}}, {{10, 50}, {11, 51}, {12, 52}}, "3 wires connected"},
        // Up: a's control inputs, to b's control output under the pointer.
        {"up", {{130, 130}, {130, 110}, {313, 163}}, {{80, 30}, {81, 31}}, "2 wires connected"},
        // 12 units commit nothing: no target, no wire.
        {"twelve", {{130, 130}, {142, 130}}, {}, "No wires connected"},
        // |dx| = |dy|: vertical, so the control outputs go down to b's control input.
        {"diagonal", {{130, 130}, {145, 145}, {313, 97}}, {{40, 70}}, "One wire connected"},
        // Right released over a block: all its free audio inputs.
        {"block", {{130, 130}, {150, 130}, {330, 130}}, {{10, 50}, {11, 51}, {12, 52}}, "3 wires connected"},
        // Right but released on empty space.
        {"nothing", {{130, 130}, {150, 130}, {250, 300}}, {}, "No wires connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = view->Objects().entries();
        Drag(a, c.path);
        EXPECT_EQ(c.wires, NewWires());
        EXPECT_EQ(before + c.wires.size(), view->Objects().entries());
        EXPECT_EQ(c.status, frame.Field(1));
        EXPECT_FALSE(view->IsModeOperationRunning());
        // Take this case's wires out again.
        while (config->UndoCount()) config->Undo();
        SetGlobalMode(MODE_WIRE);
    }
}

TEST_F(WireMode, FallsBackToSinksWhenNoSourceFits)
{
    TBlock* c = Block(500, 300);
    c->Add(91, AIn, 494, 310);
    Insert(c);
    // Right from a block with only an audio input: wiring left to b's output.
    Drag(c, {{530, 330}, {550, 330}, {363, 113}});
    EXPECT_EQ((Pairs{{60, 91}}), NewWires());
}

TEST_F(WireMode, FanWithShiftFromInputsToOneOutput)
{
    TBlock* c = Block(500, 300);
    for (int i = 0; i < 3; ++i) c->Add(92 + i, AIn, 494, 303 + 15 * i);
    Insert(c);
    g_shift = static_cast<SHORT>(0x8000);
    Drag(c, {{530, 330}, {510, 330}, {363, 113}});
    EXPECT_EQ((Pairs{{60, 92}, {60, 93}, {60, 94}}), NewWires());
    EXPECT_EQ("3 wires connected", frame.Field(1));
}

TEST_F(WireMode, NoFanWhenWiringRight)
{
    g_shift = static_cast<SHORT>(0x8000);
    Drag(a, {{130, 130}, {150, 130}, {297, 106}});
    EXPECT_EQ((Pairs{{10, 50}, {11, 51}, {12, 52}}), NewWires());
}

TEST_F(WireMode, UndoTakesOutTheWiresAndStaysInWireMode)
{
    std::string before = viewtest::StreamOf(view);
    Drag(a, {{130, 130}, {150, 130}, {297, 106}});
    ASSERT_EQ(1u, config->UndoCount());
    SetGlobalMode(MODE_EDIT);
    config->Undo();
    EXPECT_EQ(MODE_WIRE, GetViewMode());
    EXPECT_EQ(before, viewtest::StreamOf(view));
}

TEST_F(WireMode, DoubleClickOpensWhatCanOpen)
{
    struct Opener : viewtest::Item {
        Opener() : Item(600, 600) { yes.insert(QueryCanOpen); yes.insert(QueryHasNodes); }
        void Gesture(GestureInfo* g) override { got.push_back(g->operation); }
        std::vector<int> got;
    };
    Opener* o = new Opener;
    Insert(o);
    view->Select(o);
    view->WireDoubleClick(605, 605);
    EXPECT_EQ(std::vector<int>{5}, o->got);
}

} // namespace

namespace {

// A white sheet under everything that counts its paints.
class Sheet : public Fill {
public:
    Sheet() : Fill(0, 0, 800, 600, RGB(255, 255, 255)) {}
    void Paint(PaintInfo* info) override
    {
        ++paints;
        Fill::Paint(info);
    }
    int paints = 0;
};

COLORREF PixelAt(HWND h, int x, int y)
{
    HDC dc = ::GetDC(h);
    COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(h, dc);
    return c;
}

void Mouse(HWND h, UINT msg, WPARAM keys, int x, int y)
{
    ::SendMessageA(h, msg, keys, MAKELPARAM(x, y));
    Pump();
}

} // namespace

TEST_F(WireMode, ARealDragShowsInvertedLinesWithoutRepaintingAndUndoes)
{
    Sheet* sheet = new Sheet;
    QVObjectList list = viewtest::ListOf({sheet});
    view->InsertObjects(list);
    // b's fourth input is freed.
    QVObjectList wired;
    for (QVObject* o : view->Objects())
        if (dynamic_cast<viewtest::Wire*>(o)) wired.append(o);
    view->RemoveObjects(wired);
    wired.clearAndDestroy();
    view->InvalidateAll();
    view->UpdateWindow();
    Pump();
    HWND h = top->HWindow;
    ::SetFocus(h);
    Pump();
    std::string before = viewtest::StreamOf(view);
    COLORREF white = PixelAt(h, 230, 106);

    Mouse(h, WM_LBUTTONDOWN, MK_LBUTTON, 130, 130);
    ASSERT_TRUE(view->IsModeOperationRunning());
    int paints = sheet->paints;
    Mouse(h, WM_MOUSEMOVE, MK_LBUTTON, 150, 130);
    Mouse(h, WM_MOUSEMOVE, MK_LBUTTON, 297, 106);
    EXPECT_EQ(paints, sheet->paints);
    // The line from the first output to the first input is inverted.
    EXPECT_NE(white, PixelAt(h, 230, 106));
    ::InvalidateRect(h, nullptr, TRUE);
    ::UpdateWindow(h);
    Pump();
    EXPECT_LT(paints, sheet->paints);
    EXPECT_NE(white, PixelAt(h, 230, 106));
    Mouse(h, WM_LBUTTONUP, 0, 297, 106);

    EXPECT_EQ((Pairs{{10, 50}, {11, 51}, {12, 52}, {13, 53}}), NewWires());
    EXPECT_EQ("4 wires connected", frame.Field(1));
    ASSERT_EQ(1u, config->UndoCount());
    config->Undo();
    EXPECT_EQ(MODE_WIRE, GetViewMode());
    EXPECT_TRUE(NewWires().empty());
    EXPECT_EQ(before, viewtest::StreamOf(view));
}
