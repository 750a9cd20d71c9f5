// Grouping by shared ids: the object id (kind 6) in Edit mode, the link id
// (kind 5) of controls in Control mode. Other modes have no groups.
#pragma once
#include "document/undo.h"
#include "platform/rwcollect.h"

// One object's id before a Group or Ungroup; which: 0 link id, 1 object id.
class UndoGroupItem : public RWCollectable {
public:
    UndoGroupItem(QVObject* object, long id, int which) : object(object), id(id), which(which) {}
    ~UndoGroupItem() override {}
    QVObject* object;
    long id;
    int which;
};

class UndoGroupObject : public UndoObject {
public:
    UndoGroupObject(QVView* view, RWTPtrSlist<UndoGroupItem>& items, const char* description, int mode);
    ~UndoGroupObject() override;
    void Undo() override;
    const RWTPtrSlist<UndoGroupItem>& Items() const { return items; }

private:
    RWTPtrSlist<UndoGroupItem> items;
};
