// Properties: the selection edited one object category at a time, on clones
// that take the objects' places when the user confirms.
#include "edit/viewprop.h"
#include "document/object.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "edit/tabprop.h"
#include "edit/window.h"
#include "qv/qverror.h"

// The command works through the selection in groups of one type name, showing an editor on clones
// of each group. Confirmed clones replace their originals in the view, and one undo record gathers
// the replacements of all groups. The record owns whatever is out of the view, so Undo swaps the
// two sets and then gives up its hold on both.
UndoEditPropertiesObject::UndoEditPropertiesObject(QVView* v, const QVObjectList& o, const QVObjectList& n)
    : UndoObject(v, QVObjectList(), "edit properties", MODE_EDIT), oldObjects(o), newObjects(n)
{
}

UndoEditPropertiesObject::~UndoEditPropertiesObject() { oldObjects.clearAndDestroy(); }

void UndoEditPropertiesObject::Undo()
{
    if (!view) return;
    view->OpenInMode(static_cast<int>(mode));
    // The clones leave the view before they are destroyed, and before the old objects return to
    // their places.
    QVObjectList edited(newObjects);
    view->RemoveObjects(edited);
    edited.clearAndDestroy();
    newObjects.clear();
    view->PutBackObjects(oldObjects);
    view->SelectList(oldObjects, true);
    // Cleared without destroying: these objects belong to the view again, and the destructor would
    // otherwise delete them.
    oldObjects.clear();
}

namespace {

// The wait cursor for as long as it lives.
class Busy {
public:
    Busy() : old(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
    ~Busy() { ::SetCursor(old); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
private:
    HCURSOR old;
};

} // namespace

bool QVView::CanEditProperties() { return !IsBusy() && GetViewMode() == MODE_EDIT && !selection.isEmpty(); }

void QVView::CmEditProperties()
{
    if (!CanEditProperties()) return;
    QVObjectList pending(selection), oldList, newList, reselect;
    ClearSelection();
    // Each pass takes one type out of pending. With a selection of A, B, A the first pass edits
    // both A objects and leaves B in later for the second.
    for (;;) {
        QVObjectList group, later;
        RWCString name;
        unsigned long mask = 0;
        while (!pending.isEmpty()) {
            QVObject* o = pending.get();
            // Objects without properties get no editor but are still selected again at the end.
            if (!o->Query(QueryHasProperties)) {
                reselect.append(o);
                continue;
            }
            RWCString type(o->GetTypeName());
            if (group.isEmpty() || type == name) {
                if (group.isEmpty()) name = type;
                group.append(o);
                mask = o->GetPropertyPages();
            } else {
                later.append(o);
            }
        }
        pending = later;
        // An object goes to later only once the group has a member, so an empty group means
        // nothing is left to edit.
        if (group.isEmpty()) break;
        QVObjectList clones;
        bool confirmed = false;
        {
            // This block ends the editor's life before the clones added to it can be destroyed or
            // put into the view.
            Busy busy;
            RWCString caption = name + " Object Properties";
            QVTabbedPropertyEditor editor(window ? window->HWindow : nullptr, caption.data(), mask);
            // An object that cannot be cloned is left as it is.
            QVObjectList cloned;
            for (QVObject* o : group) {
                QVObject* c = o->Clone();
                if (!c) {
                    reselect.append(o);
                    continue;
                }
                cloned.append(o);
                clones.append(c);
                editor.AddObject(c);
            }
            // From here on the group holds just the originals that have a clone, so the editor and
            // the selection show the same set.
            group = cloned;
            if (group.isEmpty()) continue;
            ClearSelection();
            SelectList(group, false);
            confirmed = editor.Execute() != 0;
        }
        ClearSelection();
        if (!confirmed) {
            // Cancelling drops this group's clones only; groups confirmed earlier stay edited, and
            // later ones still get their editor.
            clones.clearAndDestroy();
            for (QVObject* o : group) reselect.append(o);
            continue;
        }
        Busy busy;
        // This list, not the group, is what goes back on a refusal or into the undo record after a
        // success.
        QVObjectList out(group);
        RemoveObjects(out);
        try {
            InsertEditedObjects(clones);
        } catch (const QVerror& e) {
            // Refused before any id changed (too many algorithm ids): the
            // group goes back unedited, the edits before it keep their record.
            clones.clearAndDestroy();
            PutBackObjects(out);
            for (QVObject* o : out) reselect.append(o);
            ShowErrorBox(e, WindowHandle(window), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        for (QVObject* o : out) oldList.append(o);
        for (QVObject* c : clones) {
            newList.append(c);
            reselect.append(c);
        }
    }
    if (!oldList.isEmpty() || !newList.isEmpty()) {
        RemoveDangling(oldList);
        // One record for the whole command, so a single Undo takes back every confirmed group. It
        // also takes over the old objects, which are no longer in the view.
        AddUndo(new UndoEditPropertiesObject(this, oldList, newList));
    }
    ClearSelection();
    SelectList(reselect, true);
}
