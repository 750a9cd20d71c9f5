// Cut, Copy, Paste, Delete, Duplicate and Select All. Each means something of
// its own in each mode; each action asks its enabler again, since accelerators
// arrive without a menu having asked.
#include "edit/viewclip.h"
#include "document/contable.h"
#include "document/object.h"
#include "document/palette.h"
#include "document/undo.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"
#include "qv/winfuncs.h"
#include <climits>

// Both clipboards are globals, so a copy made in one view can be pasted in another. Each pointer
// doubles as the enabler's test: null means there is nothing to paste.
QVView* ObjectClipboard = nullptr;
RWSlistCollectables* ValueClipboard = nullptr;

namespace {
void Status(const char* text) { SetStatus(1, text, SB_IMAGE_NONE, 5, 0); }

// Takes ownership of the copy. A null copy leaves the previous content in place, so a Copy that
// yields nothing does not cost the user what was copied before.
void ReplaceObjectClipboard(QVView* copy)
{
    if (!copy) return;
    delete ObjectClipboard;
    ObjectClipboard = copy;
}

// Afterwards the list exists and is empty, whatever the state before, so CopyValues can append
// without a null test.
void EmptyValueClipboard()
{
    if (ValueClipboard) ValueClipboard->clearAndDestroy();
    else ValueClipboard = new RWSlistCollectables;
}

// Reads every selected value into the clipboard; with clear, gives each the
// empty text as if the user had typed it. False when nothing was read.
bool CopyValues(const QVObjectList& selection, bool clear)
{
    EmptyValueClipboard();
    // The walk runs over its own copy of the list, so a change to the selection while texts are
    // read or set cannot disturb the iteration.
    QVObjectList walk(selection);
    for (QVObject* o : walk) {
        if (!o->Query(QueryHasValue)) continue;
        // Which 1 is the value text, where 0 is the caption. The second field is the operation: 0
        // reads into text, 2 writes text as user input.
        TextAccessInfo get = {1, 0, RWCString()};
        o->AccessText(&get);
        ValueClipboard->append(new RWCollectableString(get.text));
        if (clear) {
            TextAccessInfo set = {1, 2, RWCString("")};
            o->AccessText(&set);
        }
    }
    // An empty list is deleted rather than kept, because CanPaste takes a non-null ValueClipboard
    // to mean that at least one text is waiting.
    if (ValueClipboard->entries() == 0) {
        DeleteControlValueClipboard();
        return false;
    }
    return true;
}

bool AnySelectedHasValue(const QVObjectList& selection)
{
    for (QVObject* o : selection)
        if (o->Query(QueryHasValue)) return true;
    return false;
}

// Keeps the list free of duplicates, so an object reached by several paths is removed and recorded
// for undo just once.
void AddOnce(QVObjectList& set, QVObject* o)
{
    if (!set.contains(o)) set.append(o);
}
} // namespace

// The strings belong to the clipboard and are destroyed before the list. The pointer returns to
// null so that CanPaste refuses and the next copy makes a new list.
void DeleteControlValueClipboard()
{
    if (!ValueClipboard) return;
    ValueClipboard->clearAndDestroy();
    delete ValueClipboard;
    ValueClipboard = nullptr;
}

void DeleteObjectClipboard()
{
    delete ObjectClipboard;
    ObjectClipboard = nullptr;
}

// ---------------------------------------------------------------- enablers

bool QVView::CanCut()
{
    if (IsBusy()) return false;
    switch (GetViewMode()) {
    case MODE_GESTURE: return AnySelectedHasValue(selection);
    case MODE_EDIT: return !selection.isEmpty();
    default: return false;
    }
}

bool QVView::CanCopy()
{
    if (IsBusy()) return false;
    // Copying in Paint mode picks up a color, and only one source can supply it: a single selected
    // object, or the view's background when nothing is selected. Two or more would be ambiguous.
    if (GetViewMode() == MODE_PAINT) return selection.entries() <= 1;
    return CanCut();
}

bool QVView::CanPaste()
{
    if (IsBusy()) return false;
    switch (GetViewMode()) {
    // Both sides are needed: texts waiting in the clipboard and at least one selected object that
    // can take a value.
    case MODE_GESTURE: return ValueClipboard && !selection.isEmpty() && AnySelectedHasValue(selection);
    case MODE_EDIT: return ObjectClipboard != nullptr;
    default: return false;
    }
}

bool QVView::CanDelete()
{
    int mode = GetViewMode();
    return !IsBusy() && (mode == MODE_WIRE || mode == MODE_EDIT) && !selection.isEmpty();
}

bool QVView::CanDuplicate() { return !IsBusy() && GetViewMode() == MODE_EDIT && !selection.isEmpty(); }

bool QVView::CanSelectAll() { return !IsBusy() && !objects.isEmpty(); }

// ---------------------------------------------------------------- actions

void QVView::CmCut()
{
    if (!CanCut()) return;
    QVcursorWait wait;
    Status("Cutting...");
    bool done = false;
    if (GetViewMode() == MODE_EDIT) {
        // The copy is taken before DeleteSelected, while the selection still holds the objects.
        ReplaceObjectClipboard(CopySelected());
        QVObjectList removed;
        DeleteSelected(removed);
        // DeleteSelected reports what it really removed. With nothing removed no undo record is
        // made and the status line is cleared instead of saying Cut.
        if (!removed.isEmpty()) {
            AddUndo(new UndoRemoveObject(this, removed, "cut", MODE_EDIT));
            done = true;
        }
    } else {
        done = CopyValues(selection, true);
        ShowObjectId();
    }
    Status(done ? "Cut" : "");
}

void QVView::CmCopy()
{
    if (!CanCopy()) return;
    QVcursorWait wait;
    Status("Copying...");
    bool done = false;
    switch (GetViewMode()) {
    case MODE_EDIT: {
        QVView* copy = CopySelected();
        done = copy != nullptr;
        ReplaceObjectClipboard(copy);
        break;
    }
    case MODE_PAINT:
        // The color goes to the paint color and neither clipboard is touched, so earlier copies
        // survive.
        SetPaintColor(selection.isEmpty() ? backgroundColor : selection.first()->GetColor());
        done = true;
        break;
    default: done = CopyValues(selection, false); break;
    }
    Status(done ? "Copied" : "");
}

void QVView::CmPaste()
{
    if (!CanPaste()) return;
    if (GetViewMode() == MODE_EDIT) {
        // Paste mode gets a clone, and the clipboard keeps its own objects for further pastes.
        EnterPasteMode(ObjectClipboard->Clone(), "paste");
        return;
    }
    QVcursorWait wait;
    Status("Pasting...");
    int handed = 0;
    QVObjectList walk(selection);
    RWSlistCollectablesIterator strings(*ValueClipboard);
    for (QVObject* o : walk) {
        // Objects without a value are skipped before a string is drawn, so they use none up. With
        // the texts A and B and a selection of label, knob, knob, the knobs receive A and B.
        if (!o->Query(QueryHasValue)) continue;
        RWCollectableString* text = static_cast<RWCollectableString*>(strings());
        // The iterator gives null after the last text. Two texts pasted onto three value objects
        // leave the third as it was; surplus texts are simply not used.
        if (!text) break;
        TextAccessInfo set = {1, 2, RWCString(*text)};
        o->AccessText(&set);
        ++handed;
    }
    ShowObjectId();
    Status(handed ? "Pasted" : "");
}

void QVView::CmDelete()
{
    PRECONDITION(config != NULL);
    if (!config || !CanDelete()) return;
    QVcursorWait wait;
    Status("Deleting...");
    bool done = false;
    if (GetViewMode() == MODE_EDIT) {
        QVObjectList removed;
        DeleteSelected(removed);
        if (!removed.isEmpty()) {
            AddUndo(new UndoRemoveObject(this, removed, removed.entries() == 1 ? "delete object" : "delete objects",
                                         MODE_EDIT));
            done = true;
        }
    } else {
        // Outside Edit mode only wires are deleted, and the most specific selection wins. Selected
        // wires go alone; otherwise the wires at the selected nodes; otherwise those at all nodes
        // of the selected devices. Selecting one wire and one device therefore removes just that
        // wire.
        QVObjectList wires, nodes, devices;
        for (QVObject* o : selection) {
            if (o->Query(QueryIsWire)) AddOnce(wires, o);
            else if (o->Query(QueryIsNode)) AddOnce(nodes, o);
            else if (o->Query(QueryHasNodes)) AddOnce(devices, o);
        }
        if (wires.isEmpty()) {
            if (nodes.isEmpty())
                for (QVObject* d : devices) d->CollectNodes(nodes);
            for (QVObject* n : nodes) {
                long id = n->GetId(RegKindNode);
                // Id 0 means the node has no registered id, so there is nothing to look up.
                if (!id) continue;
                QVObjectList attached; // the table's answer replaces a list's contents
                config->FindReferrer(RegKindNode, id, attached);
                // A wire between two of the nodes is found once from each end, and AddOnce keeps
                // it single.
                for (QVObject* w : attached) AddOnce(wires, w);
            }
        }
        if (!wires.isEmpty()) {
            // The selection is cleared first, so it does not go on holding wires that are about to
            // leave the view.
            ClearSelection();
            RemoveObjects(wires);
            // Tested again because RemoveObjects receives the list itself; the undo record and its
            // wording follow what the list holds afterwards.
            if (!wires.isEmpty()) {
                AddUndo(new UndoRemoveObject(this, wires, wires.entries() == 1 ? "delete wire" : "delete wires",
                                             MODE_WIRE));
                done = true;
            }
        }
    }
    Status(done ? "Deleted" : "");
}

void QVView::CmDuplicate()
{
    if (!CanDuplicate()) return;
    // Declared outside the block so that the wait cursor is gone before Paste mode starts. The
    // copy goes straight to Paste mode and ObjectClipboard stays unchanged.
    QVView* copy = nullptr;
    {
        QVcursorWait wait;
        Status("Duplicating...");
        copy = CopySelected();
        Status("");
    }
    if (copy) EnterPasteMode(copy, "duplicate");
}

void QVView::CmSelectAll()
{
    if (!CanSelectAll()) return;
    ClearSelection();
    SelectAllStruct all;
    all.left = all.top = 0;
    // With size mode 1 only objects that touch the window's rectangle are taken. In the other
    // modes the far corner is the largest 32-bit long, which puts no practical limit on the right
    // and bottom.
    if (sizeMode == 1) {
        all.right = windowWidth;
        all.bottom = windowHeight;
    } else {
        all.right = all.bottom = 2147483647L;
    }
    // The walk takes a plain function and a data pointer, so the lambda captures nothing and
    // reaches the record through data. Objects are collected first and selected after the walk, in
    // one step.
    ForEachVisible([](QVObject* object, void* data) {
        PRECONDITION(object != NULL);
        PRECONDITION(data != NULL);
        if (!object || !data) return;
        SelectAllStruct* s = static_cast<SelectAllStruct*>(data);
        if (object->IntersectsRect(s->left, s->top, s->right, s->bottom)) s->list.append(object);
    }, &all);
    SelectList(all.list, false);
}
