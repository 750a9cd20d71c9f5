// The editing commands' two clipboards, shared by every view and
// configuration and never the Windows clipboard: objects in Edit mode, value
// texts in Control mode.
#pragma once
#include "document/view.h"
#include "document/viewsvc.h"
#include "platform/rwslistc.h"

// Clones of what Edit mode last cut or copied, with their wires; none at first.
extern QVView* ObjectClipboard;
// The value texts Control mode last cut or copied (RWCollectableString, in
// selection order); none at first and never kept empty.
extern RWSlistCollectables* ValueClipboard;

// Tests start afresh.
void DeleteObjectClipboard();

// The record of the Select All walk.
struct SelectAllStruct {
    QVObjectList list;
    long left, top, right, bottom;
};
