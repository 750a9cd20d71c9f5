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

// Edit mode.
void QVView::MoveButtonDown(long, long) {}
void QVView::MoveMouseMove(long, long) {}
void QVView::MoveButtonUp(long, long) {}
void QVView::MoveCancel() {}
void QVView::MoveDoubleClick(long, long) {}
void QVView::MoveModeEnter() {}
void QVView::MoveModeLeave() {}
void QVView::MoveFeedback(TDC*) {}

// Paste mode. The pending set is this module's to delete until it arrives.
void QVView::PasteButtonDown(long, long) {}
void QVView::PasteButtonUp(long, long) {}
void QVView::PasteCancel() {}
void QVView::PasteModeEnter() {}
void QVView::PasteModeLeave() {}
void QVView::EnterPasteMode(QVView* pending, const char*) { delete pending; }
void QVView::AddNewObject(QVObject* object, const char*) { delete object; }

// Paint mode.
void QVView::PaintButtonDown(long, long) {}
void QVView::PaintMouseMove(long, long) {}
void QVView::PaintButtonUp(long, long) {}
void QVView::PaintCancel() {}
void QVView::PaintDoubleClick(long, long) {}
void QVView::PaintModeEnter() {}
void QVView::PaintModeLeave() {}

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

// Align and pack.
void QVView::AlignOrPack(int) {}
bool QVView::CanAlignOrPack() { return false; }

// Window properties.
void QVView::CmWindowProperties() {}
bool QVView::CanEditWindowProperties() { return false; }
void QVView::CmWindowPrepare() {}
void QVView::CmWindowUnprepare() {}

// DXF export.
void QVView::ExportDxf() {}

// Automatic definition, up-rev and numbering.
bool AutoDefineDevices(QVView*) { return false; }
bool CanAutoDefineDevices(QVView*) { return false; }
void AutoUpRevMeters(QVView*) {}
bool CanAutoUpRevMeters(QVView*) { return false; }
void AutoNumberDevices(QVView*) {}
bool CanAutoNumberDevices(QVView*) { return false; }
