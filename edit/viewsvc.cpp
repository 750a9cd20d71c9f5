// The view-editing share of QVView and the window services the view core
// calls. The groups of the current mode are built here; the mode handlers,
// keyboard entry, the command layer and the view windows belong to modules
// that are not here yet: until each arrives, its operations do nothing (no
// view has a window before the view windows come), and the module that
// arrives takes its own over from this file.
#include "document/contable.h"
#include "document/object.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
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

// The view command layer.
bool QVView::Execute(QVUserCommand&) { return false; }
bool QVView::Query(QVUserCommand&, QVApprover&) { return false; }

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

// The view's own window.
void QVView::OpenWindow() {}
void QVView::AutoSizeWindow() {}

void QVView::CloseWindow()
{
    if (window) DeleteViewWindow(window);
    window = nullptr;
    POSTCONDITION(window == NULL);
}

void WindowSetCaption(QVWindow*, const char*) {}
void WindowAdjustScroller(QVWindow*) {}
void WindowSetScrollerAutoMode(QVWindow*, bool) {}
TDC* WindowGetViewDC(QVWindow*) { return nullptr; }
HWND WindowHandle(QVWindow*) { return nullptr; }
void WindowReleaseViewDC(QVWindow*, TDC*) {}
void DeleteViewWindow(QVWindow*) {}
void DeleteControlValueClipboard() {}
