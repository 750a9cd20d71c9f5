/*
 * Supplies the defaults that view objects fall back on: drawing and gestures do nothing, hit tests
 * miss, and editing sees an object with a layer that can be moved, copied and removed. Register
 * stores the table and view, after which Show and Hide take effect; Unregister hides the object
 * and then forgets both. Marks redraw on a change and, when set, climb through the owner of the
 * view to the objects above.
 */
#include "document/object.h"
#include "document/editsvc.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objinode.h"
#include "document/objparnt.h"
#include "document/objprety.h"
#include "document/objprog.h"
#include "document/objvprnt.h"
#include "document/objwire.h"
#include "document/objxnode.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "document/view.h"
#include "qv/qvassert.h"

QVObject::QVObject()
    : view(nullptr), table(nullptr), layer(0), selected(0), errormark(0), highlightmark(0), orphanmark(0),
      registered(0), shown(0), placeInView(RW_NPOS)
{
}

// The view unregisters its objects before it destroys them.
QVObject::~QVObject() {}

void QVObject::SaveAttributes(SaveInfo* info) { SaveShortAttr(info, AttrLayer, layer); }

void QVObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    if (id == AttrLayer) layer = RestoreShort(info);
    else QVCollectable::RestoreAttribute(id, info);
}

// Copies just the layer. View, table, registration and marks stay the target's own, which is why a
// clone starts unregistered and unmarked.
QVObject* QVObject::CopyTo(QVObject* other)
{
    PRECONDITION(other);
    other->layer = layer;
    return other;
}

QVObject* QVObject::Clone()
{
    QVObject* copy = NewInstance();
    if (!copy) return nullptr;
    return CopyTo(copy);
}

// Expects an unregistered object: a second call would replace the table while the old one still
// holds entries.
void QVObject::Register(RegisterInfo* info)
{
    PRECONDITION(info);
    PRECONDITION(!registered);
    table = info->table;
    view = info->view;
    registered = 1;
}

void QVObject::AddToTable(QVRegTable* table) { PRECONDITION(table); }

void QVObject::Unregister()
{
    PRECONDITION(registered);
    // Must come before the pointers are cleared: Hide acts on a registered object, and
    // QVControlObject::Hide needs the table to reach its configuration.
    if (shown) Hide();
    view = nullptr;
    table = nullptr;
    registered = 0;
}

// Ids are to be rewritten while the object is out of the table, since removal looks entries up by
// the current ids.
void QVObject::ChangeId(ChangeIdInfo* info) { PRECONDITION(!registered); }

long QVObject::GetId(int kind) { return 0; }

void QVObject::Show()
{
    // The shown bit is set before Invalidate here and cleared after it in Hide, so an override
    // sees the object as shown both times.
    if (registered && !shown) {
        shown = 1;
        Invalidate();
    }
}

void QVObject::Hide()
{
    if (registered && shown) {
        Invalidate();
        shown = 0;
    }
}

void QVObject::Invalidate() {}
void QVObject::Repaint() { Invalidate(); }
void QVObject::Paint(PaintInfo* info) {}
void QVObject::ExportDxf(DXFexport* writer) {}
bool QVObject::IntersectsRect(long left, long top, long right, long bottom) { return false; }

TRect QVObject::GetBounds()
{
    // There are no default bounds; a class whose bounds are asked for must override this.
    PRECONDITION(FALSE);
    return TRect();
}

bool QVObject::HitTest(long x, long y) { return false; }

void QVObject::ForEach(VisitorInfo* info)
{
    // Visits this object alone; the recurse field is not looked at here.
    if (info && info->function) info->function(this, info->data);
}

// A class answers its own codes and passes the rest on, so a code that no class handles ends here
// as false.
bool QVObject::Query(int code)
{
    switch (code) {
    case QueryIsObject:
    case QueryIsMovable:
    case QueryHasProperties:
    case QueryIsRemovable:
    case QueryIsCopyable:
        return true;
    default:
        return false;
    }
}

bool QVObject::GetInfo(int code, void* data) { return false; }
void QVObject::Move(MoveInfo* info) {}
void QVObject::Gesture(GestureInfo* info) {}
void QVObject::UpdateValue(UpdateValueInfo* info) { PRECONDITION(info != NULL); }
void QVObject::TraceSignal(TraceWireInfo* info) {}
const char* QVObject::GetTypeName() { return "Object"; }
unsigned long QVObject::GetPropertyPages() { return 0; }
void QVObject::GetProperties(QVTabbedPropertyEditor* editor) { TabbedEditorAddLayer(editor, layer); }
void QVObject::SetProperties(QVTabbedPropertyEditor* editor) { layer = TabbedEditorGetLayer(editor, layer); }
COLORREF QVObject::GetColor() { return PaletteBlack; }
void QVObject::SetColor(COLORREF colour) {}
void QVObject::CollectNodes(RWTPtrSlist<QVObject>& nodes) {}
void QVObject::AccessText(TextAccessInfo* info) {}
void QVObject::AccessId(IdAccessInfo* info) {}

void QVObject::SetSelected(bool on)
{
    if (on == static_cast<bool>(selected)) return;
    selected = on;
    Invalidate();
}

// A set mark travels up to the objects whose child views hold this one;
// clearing it stays here.
void QVObject::SetErrorMark(bool on)
{
    // Stops when the mark already has this state, so neither the redraw nor the climb is repeated.
    if (on == static_cast<bool>(errormark)) return;
    errormark = on;
    Invalidate();
    // The owner does the same for its own view, so the mark climbs until it reaches an object
    // without an owner or one already marked.
    if (on && view && view->OwnerObject()) view->OwnerObject()->SetErrorMark(true);
}

void QVObject::SetHighlightMark(bool on)
{
    if (on == static_cast<bool>(highlightmark)) return;
    highlightmark = on;
    Invalidate();
    if (on && view && view->OwnerObject()) view->OwnerObject()->SetHighlightMark(true);
}

void QVObject::SetOrphanMark(bool on)
{
    if (on == static_cast<bool>(orphanmark)) return;
    orphanmark = on;
    Invalidate();
    if (on && view && view->OwnerObject()) view->OwnerObject()->SetOrphanMark(true);
}

// The class hooks in the order wire, node, external node, internal node,
// inert object, control, parent, parent with nodes, algorithm, hierarchical
// parent, virtual-set parent, program launcher.
void InitObjectModules()
{
    QVWireObject::ClassInit();
    QVNodeObject::ClassInit();
    QVExternalNodeObject::ClassInit();
    QVInternalNodeObject::ClassInit();
    QVInertObject::ClassInit();
    QVControlObject::ClassInit();
    QVParentObject::ClassInit();
    QVParentWithNodesObject::ClassInit();
    QVAlgorithmObject::ClassInit();
    QVHierarchialParentObject::ClassInit();
    QVVirtualSetParentObject::ClassInit();
    QVProgramObject::ClassInit();
}

// Runs in the same order as the start, not in reverse.
void ExitObjectModules()
{
    QVWireObject::ClassExit();
    QVNodeObject::ClassExit();
    QVExternalNodeObject::ClassExit();
    QVInternalNodeObject::ClassExit();
    QVInertObject::ClassExit();
    QVControlObject::ClassExit();
    QVParentObject::ClassExit();
    QVParentWithNodesObject::ClassExit();
    QVAlgorithmObject::ClassExit();
    QVHierarchialParentObject::ClassExit();
    QVVirtualSetParentObject::ClassExit();
    QVProgramObject::ClassExit();
}
