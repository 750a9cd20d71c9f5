// Paint mode: a click gives the selection the paint colour, a double click on
// empty space gives it to the background; the palette window is open exactly
// while the mode is on.
#include "edit/viewpnt.h"
#include "document/object.h"
#include "document/palette.h"
#include "document/viewmode.h"
#include "platform/seams.h"

// Painting writes the new colour straight into the selected objects or the view and saves the old
// one in an undo record. Undo hands the saved colours back to the view, which returns to the
// recorded mode and restores them. The items travel through pointer lists, so each must be deleted
// once, by the restore or by the record.
UndoPaintingItem::~UndoPaintingItem() {}

UndoPaintingObject::UndoPaintingObject(QVView* v, RWTPtrSlist<UndoPaintingItem>& list)
    : UndoObject(v, QVObjectList(), "painting", MODE_PAINT), items(list)
{
}

UndoPaintingObject::~UndoPaintingObject() { items.clearAndDestroy(); }

void UndoPaintingObject::Undo()
{
    // RestorePainting takes the items off the list as it goes, so the next line finds some only
    // when there is no view.
    if (view) view->RestorePainting(items, static_cast<int>(mode));
    items.clearAndDestroy();
}

UndoPaintViewObject::UndoPaintViewObject(QVView* v, COLORREF colour)
    : UndoObject(v, QVObjectList(), "paint background", MODE_PAINT), background(colour)
{
}

void UndoPaintViewObject::Undo()
{
    if (view) view->RestoreBackground(background, static_cast<int>(mode));
}

void QVView::PaintModeEnter() { ShowPaletteWindow(); }
void QVView::PaintModeLeave() { ClosePaletteWindow(); }

void QVView::PaintButtonDown(long, long)
{
    COLORREF colour = GetPaintColor();
    RWTPtrSlist<UndoPaintingItem> items;
    for (QVObject* o : selection) {
        // The old colour is read before SetColor overwrites it.
        items.append(new UndoPaintingItem(o, o->GetColor()));
        o->SetColor(colour);
    }
    // Recorded even when nothing changes colour.
    AddUndo(new UndoPaintingObject(this, items));
}

void QVView::PaintMouseMove(long, long) {}
void QVView::PaintButtonUp(long, long) {}
void QVView::PaintCancel() {}

void QVView::PaintDoubleClick(long x, long y)
{
    if (HitTest(x, y)) {
        seam::MessageBeep(0xFFFFFFFF);
        return;
    }
    COLORREF colour = GetPaintColor();
    if (colour == backgroundColor) return;
    // The record takes the old background, so it has to come before the assignment.
    AddUndo(new UndoPaintViewObject(this, backgroundColor));
    backgroundColor = colour;
    InvalidateAll();
}

void QVView::RestorePainting(RWTPtrSlist<UndoPaintingItem>& items, int mode)
{
    OpenInMode(mode);
    QVObjectList painted;
    // Each item leaves the list before it is deleted, so Undo's own clearing cannot delete it
    // again.
    while (UndoPaintingItem* item = items.removeFirst()) {
        item->object->SetColor(item->colour);
        painted.append(item->object);
        delete item;
    }
    SelectList(painted, false);
}

void QVView::RestoreBackground(COLORREF colour, int mode)
{
    OpenInMode(mode);
    backgroundColor = colour;
    InvalidateAll();
}
