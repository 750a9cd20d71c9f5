// Keyboard entry in a view: the value texts of controls in Control mode and
// the captions of text objects in Edit mode, typed in place; the arrow keys
// move the selection to the nearest object in their direction.
#pragma once
#include "document/undo.h"
#include "platform/rwcollect.h"

// One object being typed into.
class TypingItem : public RWCollectable {
public:
    TypingItem(QVObject* object, const RWCString& previous) : object(object), previous(previous) {}
    QVObject* object;
    RWCString previous; // the text when typing began
    RWCString typed;
};

typedef RWTPtrSlist<TypingItem> TypingItems;

// The running entry, in selection order; owned by the view while it types.
struct TypingInfo {
    TypingItems items;
};

// An Edit-mode entry: the items' previous texts come back on Undo.
class UndoTypingObject : public UndoObject {
public:
    UndoTypingObject(QVView* view, TypingItems& items, int mode);
    ~UndoTypingObject() override;
    void Undo() override;
    const TypingItems& Items() const { return items; }

private:
    TypingItems items;
};

// The score SelectByArrow gives a candidate's top-left corner c seen from r;
// false when c does not lie in the arrow's direction.
bool ArrowScore(UINT key, const TPoint& r, const TPoint& c, long& score);
