// Paste mode's program-wide state and the lookups it places by.
#pragma once
#include "document/view.h"
#include "platform/rwstring.h"

class QVObject;

// The pending set of Paste mode, shown in no window; none while nothing waits.
extern QVView* pasteready;
// The undo description the pending set will be placed with, or none.
const char* PendingPasteLabel();

// The object's caption (its text of which 0).
RWCString GetObjectCaption(QVObject* object);
// The one object of the list that has nodes; none when there are none or several.
QVObject* FindSingleDevice(const QVObjectList& list);
