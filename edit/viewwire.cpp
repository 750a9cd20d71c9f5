// Wire mode: a drag from nodes (or from blocks with nodes) to nodes makes
// wires between them, paired by position or fanned to one output, with live
// inverted lines as feedback and one undo record per drag.
#include "document/contable.h"
#include "document/object.h"
#include "document/objwire.h"
#include "document/viewsvc.h"
#include "document/undo.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "edit/window.h"
#include "link/shellsvc.h"
#include "link/sortheap.h"
#include "platform/rwslistc.h"
#include "platform/seams.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Pressing the button collects the connectable start nodes into a WireModeData, which lives until
// the button comes up or the drag is cancelled. Once the pointer has moved far enough, the drag
// direction settles which kind of start node is used, and each further move looks up matching
// targets and redraws the lines. The release makes its wires from the same ForEachPair that placed
// the lines between nodes, so it joins the pairs last shown. Lines are erased by drawing them
// again, so they must be taken off the screen before their list is changed or deleted.
enum { uncommitted = 0, WireLeft = 1, WireUp = 2, WireRight = 3, WireDown = 4 };

// One feedback line: from the start end to the pointer end.
class CollLine : public RWCollectable {
public:
    CollLine(long ax, long ay, long bx, long by) : x1(ax), y1(ay), x2(bx), y2(by) {}
    int32_t x1, y1, x2, y2;
};

struct NodeSearchData {
    long left, top, right, bottom;
    QVObjectList list;
};

TPoint Centre(QVObject* o)
{
    TRect b = o->GetBounds();
    return TPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

// Audio drags run left or right and are sorted by rows; control drags run up or down and are not.
bool ByRows(int direction) { return direction == WireLeft || direction == WireRight; }

// Tests the far end of a wire, so it asks for the opposite of what CommitDirection picks as start:
// WireLeft starts from audio sinks and needs audio sources here.
bool Fits(QVObject* node, int direction)
{
    if (!node->Query(QueryIsNode) || !node->Query(QueryCanConnect)) return false;
    switch (direction) {
    case WireLeft: return node->Query(QueryIsAudioNode) && node->Query(QueryIsSourceNode);
    case WireUp: return node->Query(QueryIsControlNode) && node->Query(QueryIsSourceNode);
    case WireRight: return node->Query(QueryIsAudioNode) && node->Query(QueryIsSinkNode);
    case WireDown: return node->Query(QueryIsControlNode) && node->Query(QueryIsSinkNode);
    default: POSTCONDITION(FALSE); return false;
    }
}

bool KeyHeld(int vk) { return (seam::KeyState(vk) & 0x8000) != 0; }

// Wires are passed over, so one lying across a node does not hide the node from the pointer.
bool NotWireHit(QVObject* o, void* data)
{
    const long* p = static_cast<const long*>(data);
    return !o->Query(QueryIsWire) && o->HitTest(p[0], p[1]);
}

void CollectStripNode(QVObject* object, void* parm)
{
    PRECONDITION(object != NULL);
    PRECONDITION(parm != NULL);
    if (!object || !parm) return;
    NodeSearchData* d = static_cast<NodeSearchData*>(parm);
    if (object->Query(QueryIsNode) && object->IntersectsRect(d->left, d->top, d->right, d->bottom))
        d->list.append(object);
}

} // namespace

// The state of one drag.
struct WireModeData {
    // True while the lines stand inverted on the window; WireFeedback without a dc flips it.
    bool drawn = false;
    int32_t startx = 0, starty = 0;
    int32_t wiringfrom = uncommitted;
    // Start nodes of mixed kinds at first; after CommitDirection just one kind, in sorted order.
    QVObjectList sourcelist;
    RWSlistCollectables lines;
    QVObjectList targets;
    bool fan = false;

    // Only the lines belong to the drag; the listed nodes are left alone.
    ~WireModeData() { lines.clearAndDestroy(); }
    void CommitDirection(long x, long y);
    void FilterTargets();
};

// Splits the start nodes by kind, takes the kind that suits the direction of the drag and refills
// sourcelist with it. From (100,100) to (115,104) dx is 15 and dy 4, which gives WireRight and the
// audio sources.
void WireModeData::CommitDirection(long x, long y)
{
    PRECONDITION(!sourcelist.isEmpty());
    PRECONDITION(wiringfrom == uncommitted);
    QVObjectList audioSource, audioSink, controlSink, controlSource;
    while (!sourcelist.isEmpty()) {
        QVObject* node = sourcelist.get();
        PRECONDITION(node->Query( QueryIsNode ));
        // Nodes that can no longer connect drop out here, so sourcelist may end up empty;
        // WireMouseMove checks for that.
        if (!node->Query(QueryCanConnect)) continue;
        bool source = node->Query(QueryIsSourceNode), sink = node->Query(QueryIsSinkNode);
        bool audio = node->Query(QueryIsAudioNode), control = node->Query(QueryIsControlNode);
        if (audio && source) audioSource.append(node);
        else if (audio && sink) audioSink.append(node);
        else if (control && sink) controlSink.append(node);
        else if (control && source) controlSource.append(node);
    }
    long dx = x - startx, dy = y - starty;
    QVObjectList* groups[5] = {nullptr, &audioSink, &controlSink, &audioSource, &controlSource};
    // Equal distances count as vertical: 13 across and 13 down gives WireDown.
    if (std::labs(dy) < std::labs(dx)) wiringfrom = dx <= 0 ? WireLeft : WireRight;
    else wiringfrom = dy <= 0 ? WireUp : WireDown;
    // When no start node suits the drag, the first kind present in this order is used and
    // wiringfrom follows it, whatever way the pointer went.
    if (groups[wiringfrom]->isEmpty()) {
        const int order[4] = {WireRight, WireLeft, WireUp, WireDown};
        for (int d : order)
            if (!groups[d]->isEmpty()) {
                wiringfrom = d;
                break;
            }
    }
    for (QVObject* o : *groups[wiringfrom]) sourcelist.append(o);
    POSTCONDITION(!sourcelist.isEmpty());
    POSTCONDITION(wiringfrom != uncommitted);
    // Pairs are formed by place in the list, so the starts and the targets must be sorted by the
    // same rule.
    SortByPosition(sourcelist, ByRows(wiringfrom));
}

void WireModeData::FilterTargets()
{
    QVObjectList kept;
    while (!targets.isEmpty()) {
        QVObject* node = targets.get();
        if (Fits(node, wiringfrom)) kept.append(node);
    }
    for (QVObject* o : kept) targets.append(o);
}

void QVView::WireButtonDown(long x, long y)
{
    PRECONDITION(wiredata == NULL);
    if (wiredata) return;
    QVObjectList starts, blocks;
    QVObjectList chosen = selection;
    for (QVObject* o : chosen) {
        if (o->Query(QueryIsNode)) {
            if (o->Query(QueryCanConnect)) starts.append(o);
        } else if (o->Query(QueryHasNodes)) {
            blocks.append(o);
        }
    }
    // Nodes inside selected blocks count only when no selected node can connect itself.
    if (starts.isEmpty())
        for (QVObject* b : blocks) {
            QVObjectList nodes;
            b->CollectNodes(nodes);
            for (QVObject* n : nodes)
                if (n->Query(QueryCanConnect)) starts.append(n);
        }
    // No drag begins, and neither wiredata nor gesturing is set.
    if (starts.isEmpty()) return;
    WireModeData* data = new WireModeData;
    data->startx = x;
    data->starty = y;
    for (QVObject* o : starts) data->sourcelist.append(o);
    wiredata = data;
    gesturing = true;
}

// The nodes under the pointer that the start nodes can be joined to.
void QVView::WireFindTargets(long x, long y)
{
    WireModeData* wiredata = static_cast<WireModeData*>(this->wiredata);
    PRECONDITION(wiredata != NULL);
    PRECONDITION(!wiredata->sourcelist.isEmpty());
    if (!wiredata || wiredata->sourcelist.isEmpty()) return;
    WireModeData* data = wiredata;
    // Targets are found afresh on each move; leaving early with none makes the lines run to the
    // pointer.
    data->targets.clear();
    long point[2] = {x, y};
    QVObject* hit = FindVisible(&NotWireHit, point);
    if (!hit) {
        ClearIdObject();
        return;
    }
    QVObject* block = nullptr;
    if (hit->Query(QueryIsNode)) data->targets.append(hit);
    else if (hit->Query(QueryHasNodes)) block = hit;
    data->FilterTargets();
    // A block is searched for fitting nodes only when the pointer is not on a node itself.
    if (data->targets.isEmpty() && block) {
        block->CollectNodes(data->targets);
        data->FilterTargets();
    }
    if (data->targets.isEmpty()) {
        ClearIdObject();
        return;
    }
    // A single target is extended to the nodes that follow it, so several start nodes can each get
    // their own partner. This also applies to a block with just one fitting node.
    if (data->targets.entries() == 1) {
        // The target's column (or row) onwards, with some slack either side.
        TRect b = data->targets.first()->GetBounds();
        NodeSearchData search;
        if (ByRows(data->wiringfrom)) {
            // For a target at left 200, top 100, right 210 the strip runs from 176 to 234 across
            // and from 101 downwards without end.
            search.left = b.left - 24;
            search.top = b.top + 1;
            search.right = b.right + 24;
            search.bottom = LONG_MAX;
        } else {
            search.left = b.left + 1;
            search.top = b.top - 24;
            search.right = LONG_MAX;
            search.bottom = b.bottom + 24;
        }
        ForEachVisible(&CollectStripNode, &search);
        // The strip covers the target too, so the list starts over instead of naming it twice.
        data->targets.clear();
        for (QVObject* o : search.list) data->targets.append(o);
        // The strip search takes any kind of node, so the fit is tested once more.
        data->FilterTargets();
    }
    SortByPosition(data->targets, ByRows(data->wiringfrom));
    // Fanning needs sinks at the start, as many inputs then share the one output that is kept as
    // target.
    bool sinksStart = data->wiringfrom == WireLeft || data->wiringfrom == WireUp;
    if (sinksStart && !data->targets.isEmpty() && (KeyHeld(VK_SHIFT) || KeyHeld(VK_RBUTTON))) {
        data->fan = true;
        QVObject* first = data->targets.first();
        data->targets.clear();
        data->targets.append(first);
    } else {
        data->fan = false;
    }
    if (!data->targets.isEmpty()) SetIdObject(data->targets.first());
}

namespace {

// The lines of the feedback, inverted so that drawing them twice erases them.
void DrawLines(TDC* dc, WireModeData* data)
{
    HDC h = *dc;
    HGDIOBJ oldPen = ::SelectObject(h, ::GetStockObject(BLACK_PEN));
    // R2_NOT inverts what is on the screen whatever the pen's colour, so a second pass over the
    // same points restores it.
    int oldRop = ::SetROP2(h, R2_NOT);
    for (size_t i = 0; i < data->lines.entries(); ++i) {
        CollLine* l = static_cast<CollLine*>(data->lines.at(i));
        ::MoveToEx(h, l->x1, l->y1, nullptr);
        ::LineTo(h, l->x2, l->y2);
    }
    ::SetROP2(h, oldRop);
    if (oldPen) ::SelectObject(h, oldPen);
}

// The pairs a release would join: in list order up to the shorter list, or
// every start node to the first target when fanning.
template <class Fn> void ForEachPair(WireModeData* data, Fn fn)
{
    if (data->targets.isEmpty()) return;
    if (data->fan) {
        QVObject* to = data->targets.first();
        for (QVObject* from : data->sourcelist) fn(from, to);
        return;
    }
    auto t = data->targets.begin();
    // Four start nodes and two targets give two pairs; the other two start nodes get neither a
    // line nor a wire.
    for (auto s = data->sourcelist.begin(); s != data->sourcelist.end() && t != data->targets.end(); ++s, ++t)
        fn(*s, *t);
}

} // namespace

void QVView::WireMouseMove(long x, long y)
{
    PRECONDITION(gesturing == TRUE);
    PRECONDITION(wiredata != NULL);
    WireModeData* data = static_cast<WireModeData*>(wiredata);
    if (!gesturing || !data) return;
    if (data->wiringfrom == uncommitted) {
        long dx = std::labs(x - data->startx), dy = std::labs(y - data->starty);
        // The larger of the two distances decides: 12 across and 12 down is still a click, 13
        // either way settles the direction for the rest of the drag.
        if ((dx > dy ? dx : dy) < 13) return;
        data->CommitDirection(x, y);
    }
    // Every start node was connected meanwhile: nothing left to draw from.
    if (data->sourcelist.isEmpty()) return;
    WireFindTargets(x, y);
    // The old lines must still be in the list here, since erasing draws them a second time.
    if (data->drawn) WireFeedback(nullptr);
    data->lines.clearAndDestroy();
    if (data->targets.isEmpty()) {
        for (QVObject* from : data->sourcelist) {
            TPoint a = Centre(from);
            data->lines.append(new CollLine(a.x, a.y, x, y));
        }
    } else {
        ForEachPair(data, [&](QVObject* from, QVObject* to) {
            TPoint a = Centre(from), b = Centre(to);
            data->lines.append(new CollLine(a.x, a.y, b.x, b.y));
        });
    }
    WireFeedback(nullptr);
}

void QVView::WireButtonUp(long, long)
{
    PRECONDITION(gesturing == TRUE);
    PRECONDITION(wiredata != NULL);
    WireModeData* data = static_cast<WireModeData*>(wiredata);
    if (!data) {
        gesturing = false;
        return;
    }
    if (data->drawn) WireFeedback(nullptr);
    data->lines.clearAndDestroy();
    QVObjectList wires;
    // A release before the direction was settled has no targets, so no pair comes out and no wire
    // is made.
    if (!data->sourcelist.isEmpty())
        ForEachPair(data, [&](QVObject* from, QVObject* to) {
            // The wire is given the ids of its two nodes, not pointers to them.
            wires.append(new QVWireObject(from->GetId(RegKindNode), to->GetId(RegKindNode)));
        });
    size_t count = wires.entries();
    if (count) {
        // The undo record gets its own copy and the count is already taken, so neither depends on
        // what InsertObjects does to wires.
        QVObjectList made(wires);
        InsertObjects(wires);
        AddUndo(new UndoInsertObject(this, made, "wiring", MODE_WIRE));
    }
    char text[64];
    if (count == 0) snprintf(text, sizeof text, "No wires connected");
    else if (count == 1) snprintf(text, sizeof text, "One wire connected");
    else snprintf(text, sizeof text, "%i wires connected", static_cast<int>(count));
    SetStatus(1, text, SB_IMAGE_NONE, 5, 0);
    ClearIdObject();
    delete data;
    wiredata = nullptr;
    gesturing = false;
}

void QVView::WireCancel()
{
    PRECONDITION(gesturing == TRUE);
    PRECONDITION(wiredata != NULL);
    WireModeData* data = static_cast<WireModeData*>(wiredata);
    // Erased before the delete, which destroys the lines that the erasing needs.
    if (data && data->drawn) WireFeedback(nullptr);
    delete data;
    wiredata = nullptr;
    gesturing = false;
}

void QVView::WireDoubleClick(long, long)
{
    // Walks a copy, so a gesture that changes the selection cannot upset the loop.
    QVObjectList chosen = selection;
    for (QVObject* o : chosen)
        if (o->Query(QueryCanOpen)) {
            GestureInfo open = {5, 0, 0, 1};
            o->Gesture(&open);
        }
}

void QVView::WireModeEnter() {}
void QVView::WireModeLeave() {}

// Without a dc it switches the lines on or off in the view's window; with one it only draws them
// there if they are currently on, and drawn stays as it is.
void QVView::WireFeedback(TDC* dc)
{
    WireModeData* data = static_cast<WireModeData*>(wiredata);
    if (!data || data->lines.isEmpty()) return;
    if (dc) {
        if (data->drawn) DrawLines(dc, data);
        return;
    }
    if (!window) return;
    TDC* own = window->GetViewDC();
    if (!own) return;
    // Flipped only once a dc is at hand, so drawn keeps matching the screen when there is no
    // window or no dc.
    data->drawn = !data->drawn;
    DrawLines(own, data);
    window->ReleaseViewDC(own);
}
