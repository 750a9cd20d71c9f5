// Paste mode: a pending set placed at a click with fresh ids, or put in the
// place of the device clicked on with its wires moved to the new nodes.
#include "edit/viewpast.h"
#include "document/contable.h"
#include "document/object.h"
#include "document/undo.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "qv/winfuncs.h"
#include <climits>

// Holds a set of objects waiting to be placed and carries out the click that places it.
// EnterPasteMode stores the set here, in a view of its own, and PasteButtonDown empties and
// deletes that view before it inserts the objects or swaps them for the device under the click.
// Each outcome adds an undo record, and the last two methods undo an insertion and a replacement.
// PasteModeLeave drops a set that was never placed.
QVView* pasteready = nullptr;

namespace {
const char* g_pendingLabel = nullptr;

void Status(const char* text, int image = SB_IMAGE_NONE) { SetStatus(1, text, image, 5, 0); }

// A replacement wire rewritten from the old node's id to the new one's.
void Rewire(QVObjectList& wires, long oldId, long newId)
{
    for (QVObject* w : wires) {
        ChangeIdInfo change = {RegKindNode, 0, oldId, newId};
        w->ChangeId(&change);
    }
}

// Stays 0 if the node gives no number.
long NodeNumber(QVObject* node)
{
    long number = 0;
    node->GetInfo(InfoGetNodeNumber, &number);
    return number;
}
} // namespace

const char* PendingPasteLabel() { return g_pendingLabel; }

RWCString GetObjectCaption(QVObject* object)
{
    if (!object) return RWCString();
    TextAccessInfo info = {0, 0, RWCString()};
    object->AccessText(&info);
    return info.text;
}

// Returns null both for no device and for more than one; PasteButtonDown offers a replacement only
// when the pending set and the clicked group each hold exactly one.
QVObject* FindSingleDevice(const QVObjectList& list)
{
    QVObject* found = nullptr;
    for (QVObject* o : list) {
        if (!o->Query(QueryHasNodes)) continue;
        if (found) return nullptr;
        found = o;
    }
    return found;
}

// Takes over the pending view: it is kept in pasteready or, when it holds nothing, deleted. The
// label is kept as a bare pointer, so its text must outlive the paste.
void QVView::EnterPasteMode(QVView* pending, const char* label)
{
    if (!pending) return;
    if (pending->objects.isEmpty()) {
        // Nothing to place: the set handed over goes.
        if (pending != pasteready) delete pending;
        return;
    }
    ChangeMode(MODE_PASTE);
    if (pasteready && pasteready != pending) delete pasteready;
    pasteready = pending;
    g_pendingLabel = label;
    ::SetCursor(ModeCursor());
    Status("Select Location");
}

// Wraps one object in a view of its own so that it takes the same path as a pasted set.
void QVView::AddNewObject(QVObject* object, const char* label)
{
    if (!object) return;
    QVView* pending = new QVView;
    pending->objects.append(object);
    EnterPasteMode(pending, label);
}

void QVView::PasteButtonDown(long x, long y)
{
    PRECONDITION(pasteready != NULL);
    PRECONDITION(config != NULL);
    if (!pasteready || !config) return;

    // Brings the set to the origin first, because the later moves are relative: a shift by the
    // snapped click point then puts it at that point.
    pasteready->MoveObjectsTo(0, 0);
    QVObjectList placed(pasteready->objects);
    // Both lists are emptied before the view is deleted, which leaves placed as the holder of the
    // objects.
    pasteready->objects.clear();
    pasteready->selection.clear();
    pasteready->InvalidateLayerCache();
    delete pasteready;
    pasteready = nullptr;
    // Saved before the mode changes, because PasteModeLeave resets the pending label.
    const char* label = g_pendingLabel;
    ChangeMode(MODE_EDIT);

    QVObjectList target;
    QVObject* newDevice = FindSingleDevice(placed);
    QVObject* oldDevice = nullptr;
    if (newDevice)
        if (QVObject* hit = HitTest(x, y)) {
            // Needs the change to Edit mode above: the lookup goes by the current mode, and Paste
            // mode has no groups, so only the object hit would come back.
            CollectLinkedObjects(hit, target);
            oldDevice = FindSingleDevice(target);
        }

    bool replace = false;
    if (newDevice && oldDevice) {
        ClearSelection();
        SelectList(target, true);
        RWCString question = RWCString("Do you want to replace \"") + GetObjectCaption(oldDevice) + "\" with \"" +
                             GetObjectCaption(newDevice) + "\" ?";
        RWCString text;
        // Puts the captions on one line: a carriage return is dropped and a line feed becomes a
        // space.
        for (size_t i = 0; i < question.length(); ++i) {
            char c = question[i];
            if (c == '\r') continue;
            text += c == '\n' ? ' ' : c;
        }
        int answer = ShowMessageBox(WindowHandle(window), text.data(), "Replace Device?",
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel destroys the pasted objects, and the view is already in Edit mode. No falls
        // through to a plain insertion at the click.
        if (answer == IDCANCEL) {
            placed.clearAndDestroy();
            Status("Canceled");
            return;
        }
        replace = answer == IDYES;
    }

    {
        QVcursorWait wait;
        if (!replace) {
            Status("Inserting...", SB_IMAGE_BUSY);
            TPoint at = SnapPoint(x, y);
            MoveInfo move = {0, at.x, at.y, GetSnapX(), GetSnapY(), 0};
            for (QVObject* o : placed) o->Move(&move);
            try {
                InsertNewObjects(placed);
            } catch (const QVerror& e) {
                // Refused before any id changed: nothing is placed.
                placed.clearAndDestroy();
                Status("");
                ShowErrorBox(e, WindowHandle(window), MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            AddUndo(new UndoInsertObject(this, placed, label, MODE_EDIT));
            Status("Inserted");
        } else {
            Status("Replacing...", SB_IMAGE_BUSY);
            // Finds the top left corner of the whole old group; the new set, now at the origin, is
            // shifted there.
            long left = LONG_MAX, top = LONG_MAX;
            for (QVObject* o : target) {
                TRect b = o->GetBounds();
                if (b.left < left) left = b.left;
                if (b.top < top) top = b.top;
            }
            MoveInfo move = {0, left, top, GetSnapX(), GetSnapY(), 0};
            for (QVObject* o : placed) o->Move(&move);

            // oldList is a separate copy because RemoveDangling works on it. It is this list that
            // is put back on failure, searched for wires and kept for undo.
            QVObjectList oldList(target), newList(placed);
            RemoveObjects(oldList);
            RemoveDangling(oldList);
            try {
                InsertNewObjects(newList);
            } catch (const QVerror& e) {
                // The old group goes back as it was.
                placed.clearAndDestroy();
                PutBackObjects(oldList);
                Status("");
                ShowErrorBox(e, WindowHandle(window), MB_OK | MB_ICONEXCLAMATION);
                return;
            }

            // Clones are rewired, not the old wires, so the originals keep their ids and undo can
            // put them back unchanged.
            QVObjectList clones;
            for (QVObject* o : oldList)
                if (o->Query(QueryIsWire))
                    if (QVObject* c = o->Clone()) clones.append(c);
            QVObjectList oldNodes, newNodes;
            // Nodes are collected after the insertion, so the wires get the ids the new nodes have
            // in this view.
            oldDevice->CollectNodes(oldNodes);
            newDevice->CollectNodes(newNodes);
            for (QVObject* n : newNodes) {
                long number = NodeNumber(n);
                bool source = n->Query(QueryIsSourceNode), audio = n->Query(QueryIsAudioNode);
                for (QVObject* o : oldNodes) {
                    // Nodes match when number, source side and audio kind all agree, and the first
                    // match wins. If old node 31 matches new node 50, the cloned wires are
                    // rewritten from 31 to 50. A new node without a match gets no wire.
                    if (NodeNumber(o) != number || o->Query(QueryIsSourceNode) != source ||
                        o->Query(QueryIsAudioNode) != audio)
                        continue;
                    Rewire(clones, o->GetId(RegKindNode), n->GetId(RegKindNode));
                    break;
                }
            }
            InsertObjects(clones);
            for (QVObject* c : clones) {
                // A clone that answers yes is taken out of the view and deleted. The others join
                // newList, so that undo removes them along with the new device.
                if (c->Query(QueryCheckWireEnds)) {
                    QVObjectList one;
                    one.append(c);
                    RemoveObjects(one);
                    delete c;
                } else {
                    newList.append(c);
                }
            }
            AddUndo(new UndoReplaceObject(this, oldList, newList, MODE_EDIT));
            Status("Replaced");
        }
    }
    ::SetCursor(ModeCursor());
    ClearSelection();
    // Selects the pasted objects only, not the rewired wires.
    SelectList(placed, true);
}

void QVView::PasteButtonUp(long, long) {}
void QVView::PasteModeEnter() {}

void QVView::PasteCancel()
{
    Status("");
    ChangeMode(MODE_EDIT);
}

// After a placement pasteready is already null, so only the label is reset; after a cancel the
// waiting set is deleted here.
void QVView::PasteModeLeave()
{
    delete pasteready;
    pasteready = nullptr;
    g_pendingLabel = nullptr;
}

// Undoes an insertion: the objects leave the view before they are destroyed. flags carries the
// mode to open.
void QVView::RemoveInsertedObject(QVObjectList& list, int flags)
{
    OpenInMode(flags);
    RemoveObjects(list);
    list.clearAndDestroy();
}

// Undoes a replacement: the new objects are removed and destroyed before the old ones return.
void QVView::SwapReplacedObject(QVObjectList& removeList, QVObjectList& insertList, int flags)
{
    OpenInMode(flags);
    RemoveObjects(removeList);
    removeList.clearAndDestroy();
    PutBackObjects(insertList);
    ClearSelection();
    SelectList(insertList, true);
    // Cleared without destroying, because the view holds these objects again.
    insertList.clear();
}
