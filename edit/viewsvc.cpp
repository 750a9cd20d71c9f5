// The view-editing share of QVView. The groups of the current mode are built
// here; the mode handlers, keyboard entry and the editing commands belong to
// modules that are not here yet: until each arrives, its operations do
// nothing and its enablers answer false, and the module that arrives takes
// its own over from this file.
#include "document/contable.h"
#include "document/object.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "edit/viewedit.h"
#include "qv/qvassert.h"

void QVView::CollectLinkedObjects(QVObject* object, QVObjectList& list)
{
    PRECONDITION(object != NULL);
    PRECONDITION(config != NULL);
    if (!object || !config) return;
    int code = 0, which = 0, kind = 0;
    switch (GetViewMode()) {
    case MODE_GESTURE:
        code = QueryHasLinkId;
        which = 0;
        kind = RegKindLink;
        break;
    case MODE_WIRE:
        code = QueryHasWireGroupId;
        which = 2;
        kind = RegKindWireGroup;
        break;
    case MODE_EDIT:
        code = QueryHasObjectId;
        which = 1;
        kind = RegKindObject;
        break;
    default: break;
    }
    if (!code || !object->Query(code)) {
        list.append(object);
        return;
    }
    IdAccessInfo info = {which, 0, 0, 0};
    object->AccessId(&info);
    PRECONDITION(info.oldid);
    if (!info.oldid) {
        list.append(object);
        return;
    }
    QVObjectList owners; // the table's answer replaces a list's contents
    config->FindOwner(kind, info.oldid, owners);
    for (QVObject* o : owners) list.append(o);
    // An object outside the table still forms its own group.
    if (!owners.contains(object)) list.append(object);
}

// Control mode.
void QVView::GestureButtonDown(long, long) {}
void QVView::GestureMouseMove(long, long) {}
void QVView::GestureButtonUp(long, long) {}
void QVView::GestureCancel() {}
void QVView::GestureDoubleClick(long, long) {}
void QVView::GestureModeEnter() {}
void QVView::GestureModeLeave() {}

// Wire mode.
void QVView::WireButtonDown(long, long) {}
void QVView::WireMouseMove(long, long) {}
void QVView::WireButtonUp(long, long) {}
void QVView::WireCancel() {}
void QVView::WireDoubleClick(long, long) {}
void QVView::WireModeEnter() {}
void QVView::WireModeLeave() {}
void QVView::WireFeedback(TDC*) {}

// Keyboard entry.
void QVView::TypingCancel() {}
void QVView::TypingCommit() {}
void QVView::TypingChar(QVView*, UINT) {}
void QVView::TypingArrowKey(QVView*, UINT) {}

// Edit commands and clipboards.
void QVView::CmDuplicate() {}
bool QVView::CanDuplicate() { return false; }
void QVView::CmSelectAll() {}
bool QVView::CanSelectAll() { return false; }
void QVView::CmEditProperties() {}
bool QVView::CanEditProperties() { return false; }
void QVView::CmCut() {}
bool QVView::CanCut() { return false; }
void QVView::CmCopy() {}
bool QVView::CanCopy() { return false; }
void QVView::CmPaste() {}
bool QVView::CanPaste() { return false; }
void QVView::CmDelete() {}
bool QVView::CanDelete() { return false; }
void DeleteControlValueClipboard() {}

// Group and ungroup.
void QVView::CmGroup() {}
bool QVView::CanGroup() { return false; }
void QVView::CmUngroup() {}
bool QVView::CanUngroup() { return false; }
void QVView::CmReserved452() {}
