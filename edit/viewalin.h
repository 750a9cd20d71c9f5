// Align and pack: the boxes moved (an object with its group), the positions
// an undo puts back, and the record.
#pragma once
#include "document/undo.h"
#include "document/view.h"
#include "platform/rwcoll.h"
#include "platform/rwcollect.h"

enum {
    align_left,
    align_top,
    align_right,
    align_bottom,
    pack_left,
    pack_top,
    pack_right,
    pack_bottom,
    align_last
};

// One box: its members and the union of their bounds. Sort order 0 ranks by
// left, then top; 1 by top, then left.
class CompositeObject {
public:
    explicit CompositeObject(int sortOrder);
    void Add(QVObject* object);
    bool operator==(const CompositeObject& other) const;
    bool operator<(const CompositeObject& other) const;

    RWTPtrSlist<QVObject> members; // not owned
    long left, top, right, bottom;
    int sortOrder;
};

// An object and the top-left corner of its bounds before the command.
class UndoAlignItem : public RWCollectable {
public:
    UndoAlignItem(QVObject* object, long left, long top) : object(object), left(left), top(top) {}
    ~UndoAlignItem() override;
    QVObject* object;
    long left, top;
};

class UndoAlignObject : public UndoObject {
public:
    UndoAlignObject(QVView* view, RWTPtrSlist<UndoAlignItem>& items, const char* description);
    ~UndoAlignObject() override;
    void Undo() override;
    const RWTPtrSlist<UndoAlignItem>& Items() const { return items; }

protected:
    RWTPtrSlist<UndoAlignItem> items;
};
