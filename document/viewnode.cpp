// The view's part in nesting: internal nodes matched to a parent's external
// nodes, and the queries about enclosing views.
#include "document/objinode.h"
#include "document/objparnt.h"
#include "document/view.h"
#include "link/sortheap.h"
#include "platform/rwhashtb.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

// The values index info->lists and info->counts as well as sides, first and step in RectifyNodes,
// so their order has to match those arrays.
enum { SideLeft, SideTop, SideRight, SideBottom };

// Left and top get output nodes, right and bottom input nodes, the same split by which
// RectifyNodes sorts existing nodes: sources left or top, the others right or bottom.
QVInternalNodeObject* NewInternal(int side)
{
    switch (side) {
    case SideLeft: return QVInternalNodeObject::CreateAudioOutput();
    case SideTop: return QVInternalNodeObject::CreateControlOutput();
    case SideRight: return QVInternalNodeObject::CreateAudioInput();
    default: return QVInternalNodeObject::CreateControlInput();
    }
}

long NodeNumber(QVObject* o)
{
    // An object that leaves n alone counts as number 0, which MatchByNumber never looks up, since
    // its numbers start at 1.
    long n = 0;
    o->GetInfo(InfoGetNodeNumber, &n);
    return n;
}

void MoveTo(QVObject* o, const TPoint& p)
{
    MoveInfo to = {1, p.x, p.y, 1, 1, 0};
    o->Move(&to);
}

// By port id: the tied nodes stay, the others are tied afresh, reused in
// place first and made new after. The inner nodes are found through a map
// of their port ids: a block may hold thousands of nodes.
void MatchByPort(QVObjectList& owners, QVObjectList& inner, TPoint place, const TPoint& step, int side,
                 QVObjectList& add, QVObjectList& remove)
{
    // The nodes move to pool, where a slot set to null means taken. The maps hold indexes into
    // pool, so its order must not change while they are in use.
    std::vector<QVObject*> pool(inner.begin(), inner.end());
    inner.clear();
    std::unordered_map<long, std::deque<size_t>> byPort;
    // Inner nodes that share a port id queue up in position order, and each owner uses up one of
    // them.
    for (size_t i = 0; i < pool.size(); ++i) byPort[pool[i]->GetId(RegKindPort)].push_back(i);
    QVObjectList left;
    for (QVObject* e : owners) {
        auto it = byPort.find(e->GetId(RegKindPort));
        if (it == byPort.end() || it->second.empty()) {
            left.append(e);
            continue;
        }
        size_t i = it->second.front();
        it->second.pop_front();
        TRect r = pool[i]->GetBounds();
        // New nodes continue one step after the node tied last, in the order of owners. With a
        // step of (0, 10), a tied node at (0, 20) puts the first new one at (0, 30) and the second
        // at (0, 40).
        place = TPoint(r.left + step.x, r.top + step.y);
        pool[i] = nullptr;
    }
    size_t next = 0;
    // next only moves forward, so each free node is handed out once. The loop at the end goes on
    // from the same point, and what the owners did not use ends up in remove.
    auto takeFree = [&]() -> QVObject* {
        while (next < pool.size() && !pool[next]) ++next;
        return next < pool.size() ? pool[next++] : nullptr;
    };
    for (QVObject* e : left) {
        QVObject* node = takeFree();
        if (!node) {
            node = NewInternal(side);
            add.append(node);
            MoveTo(node, place);
            place = TPoint(place.x + step.x, place.y + step.y);
        }
        // From here on the node carries the owner's port id, by which the next match finds it.
        ChangeIdInfo tie = {RegKindPort, 0, node->GetId(RegKindPort), e->GetId(RegKindPort)};
        node->ChangeId(&tie);
    }
    while (QVObject* node = takeFree()) remove.append(node);
}

// By number: 1 to n, kept where found, made where missing, then numbered.
void MatchByNumber(long n, QVObjectList& inner, TPoint place, const TPoint& step, int side, QVObjectList& add,
                   QVObjectList& remove)
{
    std::vector<QVObject*> pool(inner.begin(), inner.end());
    inner.clear();
    // The first node of each number in position order.
    std::unordered_map<long, std::deque<size_t>> byNumber;
    for (size_t i = 0; i < pool.size(); ++i) byNumber[NodeNumber(pool[i])].push_back(i);
    QVObjectList kept;
    // With n = 3 and inner numbers 1, 3, 3, node 1 stays, number 2 is made one step after it, the
    // first 3 stays and the second is left for removal. An n of 0 keeps none.
    for (long i = 1; i <= n; ++i) {
        QVObject* found = nullptr;
        auto it = byNumber.find(i);
        if (it != byNumber.end() && !it->second.empty()) {
            size_t at = it->second.front();
            it->second.pop_front();
            found = pool[at];
            pool[at] = nullptr;
            TRect r = found->GetBounds();
            place = TPoint(r.left, r.top);
        } else {
            found = NewInternal(side);
            add.append(found);
            MoveTo(found, place);
        }
        kept.append(found);
        place = TPoint(place.x + step.x, place.y + step.y);
    }
    // Left over are duplicates and numbers outside 1 to n.
    for (QVObject* o : pool)
        if (o) remove.append(o);
    short number = 1;
    // kept holds one node for each number in ascending order, so counting through it gives the new
    // nodes their numbers and leaves the found ones theirs.
    for (QVObject* o : kept) {
        o->GetInfo(InfoSetNodeNumber, &number);
        ++number;
    }
}

} // namespace

void QVView::RectifyNodes(RectifyNodeInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    QVObjectList sides[NodeLists];
    for (QVObject* o : objects) {
        if (!o->Query(QueryIsInternalNode)) continue;
        bool audio = o->Query(QueryIsAudioNode), control = o->Query(QueryIsControlNode);
        POSTCONDITION(audio || control);
        // A node of neither kind takes no part in the match, so it is not removed either.
        if (!audio && !control) continue;
        bool source = o->Query(QueryIsSourceNode);
        if (audio) sides[source ? SideLeft : SideRight].append(o);
        else sides[source ? SideTop : SideBottom].append(o);
    }
    // Sorting comes before matching because position decides which of several equal nodes stays
    // and which free node is reused first.
    SortByPosition(sides[SideLeft], true);
    SortByPosition(sides[SideRight], true);
    SortByPosition(sides[SideTop], false);
    SortByPosition(sides[SideBottom], false);

    TSize extent = QVInternalNodeObject::NodeExtent();
    long w = extent.cx, h = extent.cy;
    long nl = static_cast<long>(info->lists[SideLeft].entries());
    long nt = static_cast<long>(info->lists[SideTop].entries());
    long nr = static_cast<long>(info->lists[SideRight].entries());
    long nb = static_cast<long>(info->lists[SideBottom].entries());
    // The right column and the bottom row keep clear of the longer opposite pair. With nt = 2 and
    // nb = 4 the bottom row covers 2w to 6w and the right column starts at (4 + 3) * w = 7w, one
    // node width further.
    const TPoint first[NodeLists] = {TPoint(0, 2 * h), TPoint(2 * w, 0), TPoint((std::max(nt, nb) + 3) * w, 2 * h),
                                     TPoint(2 * w, (std::max(nr, nl) + 3) * h)};
    const TPoint step[NodeLists] = {TPoint(0, h), TPoint(w, 0), TPoint(0, h), TPoint(w, 0)};

    QVObjectList add, remove;
    for (int side = 0; side < NodeLists; ++side) {
        if (info->mode == 1) {
            QVObjectList owners;
            for (QVObject* e : info->lists[side]) owners.append(e);
            MatchByPort(owners, sides[side], first[side], step[side], side, add, remove);
        } else {
            MatchByNumber(info->counts[side], sides[side], first[side], step[side], side, add, remove);
        }
    }

    // Wires name their ends by node id, so the ids are collected while the nodes still exist, and
    // a wire goes as soon as either end is among them.
    if (!remove.isEmpty()) {
        RWHashTable ids;
        for (QVObject* o : remove) ids.insert(new CollectableLong(o->GetId(RegKindNode)));
        QVObjectList wires;
        for (QVObject* o : objects) {
            if (!o->Query(QueryIsWire)) continue;
            long ends[2] = {0, 0};
            o->GetInfo(InfoWireEnds, ends);
            CollectableLong start(ends[0]), end(ends[1]);
            if (ids.contains(&start) || ids.contains(&end)) wires.append(o);
        }
        ids.clearAndDestroy();
        // Objects leave the view before they are deleted, and each list is cleared afterwards so
        // that it holds no pointers to deleted objects.
        RemoveObjects(remove);
        for (QVObject* o : remove) delete o;
        remove.clear();
        RemoveObjects(wires);
        for (QVObject* o : wires) delete o;
        wires.clear();
    }
    // Until this call the new nodes are held by add alone; they enter the view together, after the
    // old ones have left.
    if (!add.isEmpty()) InsertObjects(add);
}

// Only sink nodes are looked at, so a source with the same number is passed over. Null if no node
// fits.
QVObject* QVView::FindInternalNode(long number, bool control)
{
    for (QVObject* o : objects) {
        if (!o->Query(QueryIsInternalNode) || !o->Query(QueryIsSinkNode)) continue;
        if (!o->Query(control ? QueryIsControlNode : QueryIsAudioNode)) continue;
        if (NodeNumber(o) == number) return o;
    }
    return nullptr;
}

int QVView::Depth() const
{
    int n = 0;
    // Each owner that lies in a view adds one level: 0 for a top view, 1 for a view whose owner
    // lies in a top view.
    for (const QVView* v = this; v->owner && v->owner->GetView(); v = v->owner->GetView()) ++n;
    return n;
}

bool QVView::IsInside(const QVView* other) const
{
    // The walk begins at the enclosing view, so a view is not inside itself.
    for (const QVView* v = owner ? owner->GetView() : nullptr; v; v = v->owner ? v->owner->GetView() : nullptr)
        if (v == other) return true;
    return false;
}
