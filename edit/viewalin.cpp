/*
 * Lines up or stacks the movable selected objects of a view and records their old positions for
 * one undo. AlignOrPack gathers the objects into boxes, each an object with what
 * CollectLinkedObjects gives for it, and sorts them, because the first box in order is the
 * reference for the rest. A row of AlignTable turns each command into factors of 0 or 1, so one
 * loop serves them all. The undo record takes over the saved items, and RestoreAlignedPositions
 * uses them up.
 */
#include "edit/viewalin.h"
#include "document/object.h"
#include "document/viewmode.h"
#include "qv/qvassert.h"
#include <climits>

namespace {
// kl, kt, kr and kb choose the reference edge a box is moved to; aw and ah push that reference on
// by the size of the box just placed, which turns an align into a pack.
struct AlignRow {
    const char* description;
    int sortOrder;
    int kl, kt, kr, kb, aw, ah;
};

const AlignRow AlignTable[align_last] = {
    {"align left", 1, 1, 0, 0, 0, 0, 0},  {"align top", 0, 0, 1, 0, 0, 0, 0},
    {"align right", 1, 0, 0, 1, 0, 0, 0}, {"align bottom", 0, 0, 0, 0, 1, 0, 0},
    {"pack left", 1, 1, 1, 0, 0, 0, 1},   {"pack top", 0, 1, 1, 0, 0, 1, 0},
    {"pack right", 1, 0, 1, 1, 0, 0, 1},  {"pack bottom", 0, 1, 0, 0, 1, 1, 0},
};
} // namespace

CompositeObject::CompositeObject(int order) : left(LONG_MAX), top(LONG_MAX), right(0), bottom(0), sortOrder(order) {}

void CompositeObject::Add(QVObject* object)
{
    members.append(object);
    TRect b = object->GetBounds();
    if (b.left < left) left = b.left;
    if (b.top < top) top = b.top;
    if (b.right > right) right = b.right;
    if (b.bottom > bottom) bottom = b.bottom;
}

bool CompositeObject::operator==(const CompositeObject& other) const { return left == other.left && top == other.top; }

// Uses the sort order of the left operand alone, so boxes that are compared must share one;
// AlignOrPack builds them all from the same row.
bool CompositeObject::operator<(const CompositeObject& other) const
{
    if (sortOrder == 0) return left < other.left || (left == other.left && top < other.top);
    return top < other.top || (top == other.top && left < other.left);
}

UndoAlignItem::~UndoAlignItem() {}

UndoAlignObject::UndoAlignObject(QVView* v, RWTPtrSlist<UndoAlignItem>& list, const char* d)
    : UndoObject(v, QVObjectList(), d, MODE_EDIT), items(list)
{
}

UndoAlignObject::~UndoAlignObject() { items.clearAndDestroy(); }

void UndoAlignObject::Undo()
{
    if (view) view->RestoreAlignedPositions(items, static_cast<int>(mode));
    items.clearAndDestroy();
}

bool QVView::CanAlignOrPack() { return GetViewMode() == MODE_EDIT && !IsBusy() && selection.entries() >= 2; }

void QVView::AlignOrPack(int command)
{
    PRECONDITION((command >= 0) && (command < align_last));
    if (command < 0 || command >= align_last || !CanAlignOrPack()) return;
    const AlignRow& row = AlignTable[command];

    QVObjectList candidates;
    for (QVObject* o : selection)
        if (o->Query(QueryIsMovable)) candidates.append(o);
    RWTPtrSortedVector<CompositeObject> boxes;
    while (QVObject* first = candidates.first()) {
        CompositeObject* box = new CompositeObject(row.sortOrder);
        QVObjectList group;
        if (config) CollectLinkedObjects(first, group);
        else group.append(first);
        // The first object must be in its own group: the inner loop is what takes it off the
        // candidates, and without that the outer loop would not end.
        if (!group.contains(first)) group.prepend(first);
        for (QVObject* o : group) {
            if (box->members.contains(o)) continue;
            box->Add(o);
            candidates.remove(o);
        }
        boxes.insert(box);
    }

    RWTPtrSlist<UndoAlignItem> items;
    if (!boxes.isEmpty()) {
        CompositeObject* first = boxes.first();
        long rl = first->left, rt = first->top, rr = first->right, rb = first->bottom;
        for (size_t i = 0; i < boxes.entries(); ++i) {
            CompositeObject* box = boxes[i];
            long l = box->left, t = box->top, r = box->right, b = box->bottom;
            long dx = (rl - l) * row.kl + (rr - r) * row.kr;
            long dy = (rt - t) * row.kt + (rb - b) * row.kb;
            for (QVObject* o : box->members) {
                TRect bounds = o->GetBounds();
                items.append(new UndoAlignItem(o, bounds.left, bounds.top));
                MoveInfo move = {0, dx, dy, GetSnapX(), GetSnapY(), 0};
                o->Move(&move);
            }
            // For pack left (kt 1, ah 1), boxes at 0..10 and 50..70 from top to bottom: the first
            // stays and sets rt to 10, the second gets dy = 10 - 50 = -40, lands on 10..30 and
            // sets rt to 30.
            rl = l + dx + (r - l) * row.aw;
            rr = r + dx + (r - l) * row.aw;
            rt = t + dy + (b - t) * row.ah;
            rb = b + dy + (b - t) * row.ah;
        }
    }
    boxes.clearAndDestroy();
    if (items.isEmpty()) return;
    AddUndo(new UndoAlignObject(this, items, row.description));
    InvalidateExtent();
}

void QVView::RestoreAlignedPositions(RWTPtrSlist<UndoAlignItem>& items, int mode)
{
    OpenInMode(mode);
    QVObjectList moved;
    while (UndoAlignItem* item = items.removeFirst()) {
        // A first field of 1 goes with the saved corner as a position; AlignOrPack passes 0 with
        // distances.
        MoveInfo move = {1, item->left, item->top, GetSnapX(), GetSnapY(), 0};
        item->object->Move(&move);
        if (!moved.contains(item->object)) moved.append(item->object);
        delete item;
    }
    SelectList(moved, true);
}
