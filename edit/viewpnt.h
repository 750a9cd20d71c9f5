// Paint mode's undo records.
#pragma once
#include "document/undo.h"
#include "document/view.h"
#include "platform/rwcoll.h"
#include "platform/rwcollect.h"
#include <windows.h>

// Records for taking back a paint: one holds a list of objects with their old colours, the other a
// single background colour. The list record owns its items but not the objects they point to.
class UndoPaintingItem : public RWCollectable {
public:
    UndoPaintingItem(QVObject* object, COLORREF colour) : object(object), colour(colour) {}
    ~UndoPaintingItem() override;
    QVObject* object;
    COLORREF colour;
};

// One click: each object with its colour before the paint.
class UndoPaintingObject : public UndoObject {
public:
    UndoPaintingObject(QVView* view, RWTPtrSlist<UndoPaintingItem>& items);
    ~UndoPaintingObject() override;
    void Undo() override;
    const RWTPtrSlist<UndoPaintingItem>& Items() const { return items; }

protected:
    // Pointers taken over from the caller's list; the destructor deletes the items.
    RWTPtrSlist<UndoPaintingItem> items;
};

class UndoPaintViewObject : public UndoObject {
public:
    UndoPaintViewObject(QVView* view, COLORREF background);
    void Undo() override;
    COLORREF background;
};
