/*
 * Gives a view object its rectangle and an optional object id, and keeps screen and registration
 * table in step with both. Changes of place or size invalidate the old area, alter the fields,
 * then invalidate the new area. A nonzero id is listed in the table under RegKindObject while the
 * object is registered, and zero means no id and no entry. Painting draws a plain body and then
 * the marks; derived classes can replace the body and still call PaintMarks.
 */
#include "document/objrect.h"
#include "document/palette.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/tdc.h"
#include "platform/tgdi.h"
#include "qv/qvassert.h"

namespace {
// The bytes of a COLORREF run 0x02, blue, green, red from the top. The leading 0x02 is that of
// PALETTERGB, which asks for the nearest match in the logical palette.
const COLORREF MarkErrorColor = 0x02FF0000;     // blue
const COLORREF MarkHighlightColor = 0x0200FFFF; // yellow
const COLORREF MarkOrphanColor = 0x0200FF00;    // green
const COLORREF BodyColor = 0x02808080;

// The file keeps 16 bits; a value beyond them is held at the nearest end
// rather than wrapped to the other side of the view.
short Stored(long v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }
} // namespace

QVRectangleObject::QVRectangleObject() : x(0), y(0), width(32), height(32), objectId(0) {}

QVRectangleObject::~QVRectangleObject() {}

void QVRectangleObject::SaveAttributes(SaveInfo* info)
{
    QVObject::SaveAttributes(info);
    SavePairAttr(info, AttrPosition, Stored(x), Stored(y));
    SavePairAttr(info, AttrSize, Stored(width), Stored(height));
    // Id 0 is not written; the constructor's 0 stands when the attribute is absent.
    if (objectId != 0) SaveLongAttr(info, AttrObjectId, objectId);
}

void QVRectangleObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    // The file holds 16-bit pairs, so they are read into shorts and widened to the long fields.
    short a, b;
    switch (id) {
    case AttrPosition:
        RestorePair(info, a, b);
        x = a;
        y = b;
        break;
    case AttrSize:
        RestorePair(info, a, b);
        width = a;
        height = b;
        break;
    case AttrObjectId:
        objectId = RestoreLong(info);
        break;
    default:
        QVObject::RestoreAttribute(id, info);
    }
}

QVObject* QVRectangleObject::CopyTo(QVObject* other)
{
    QVObject::CopyTo(other);
    // The geometry and id are copied only if the target is a rectangle object too; another kind of
    // target gets just the base part.
    if (QVRectangleObject* r = dynamic_cast<QVRectangleObject*>(other)) {
        r->x = x;
        r->y = y;
        r->width = width;
        r->height = height;
        r->objectId = objectId;
    }
    return other;
}

void QVRectangleObject::Register(RegisterInfo* info)
{
    QVObject::Register(info);
    if (objectId != 0 && table) table->AddOwner(RegKindObject, objectId, this);
}

void QVRectangleObject::AddToTable(QVRegTable* table)
{
    QVObject::AddToTable(table);
    if (objectId != 0) table->AddOwner(RegKindObject, objectId, this);
}

void QVRectangleObject::Unregister()
{
    // The entry is removed before the base call, while registered and table still describe this
    // registration, and under the same id it was added with.
    if (registered && objectId != 0 && table) table->RemoveOwner(RegKindObject, objectId, this);
    QVObject::Unregister();
}

// The object's own kind-6 change is taken whether registered or not.
void QVRectangleObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    if (info->kind == RegKindObject && info->role == 1 && info->oldid == objectId) objectId = info->newid;
    else QVObject::ChangeId(info);
}

long QVRectangleObject::GetId(int kind) { return kind == RegKindObject ? objectId : QVObject::GetId(kind); }

void QVRectangleObject::Show()
{
    QVObject::Show();
    // The size is brought up to date after the base has shown the object, since Invalidate does
    // nothing while shown is false.
    UpdateSize();
}

void QVRectangleObject::Invalidate()
{
    if (!view || !shown) return;
    TRect r = GetBounds();
    view->InvalidateRect(r.left, r.top, r.right, r.bottom);
}

void QVRectangleObject::Repaint()
{
    if (!view || !shown) return;
    TRect r = GetBounds();
    view->RedrawRect(r.left, r.top, r.right, r.bottom);
}

void QVRectangleObject::Paint(PaintInfo* info)
{
    if (!info || !info->dc) return;
    TDC& dc = *info->dc;
    // PS_INSIDEFRAME keeps the outline within the bounds. Pen and brush are local, so they must be
    // deselected before they are destroyed on return; the raster mode is put back for whoever
    // paints next.
    TPen pen(PaletteBlack, 1, PS_INSIDEFRAME);
    TBrush brush(BodyColor);
    dc.SelectObject(pen);
    dc.SelectObject(brush);
    int oldRop = dc.SetROP2(R2_COPYPEN);
    dc.Rectangle(GetBounds());
    dc.SetROP2(oldRop);
    dc.RestorePen();
    dc.RestoreBrush();
    PaintMarks(info);
}

void QVRectangleObject::PaintMarks(PaintInfo* info)
{
    if (!info || !info->dc) return;
    HDC dc = *info->dc;
    TRect r = GetBounds();
    // The marks use different hatch directions, so an object with several of them still shows
    // each. The selection comes last, on top, and only where the paint request asks for it.
    if (errormark) DrawHatchRect(dc, r, MarkErrorColor, HS_FDIAGONAL);
    if (highlightmark) DrawHatchRect(dc, r, MarkHighlightColor, HS_DIAGCROSS);
    if (orphanmark) DrawHatchRect(dc, r, MarkOrphanColor, HS_BDIAGONAL);
    if (selected && info->drawSelection) DrawHighlightRect(dc, r);
}

void QVRectangleObject::ExportDxf(DXFexport* writer)
{
    TRect r = GetBounds();
    DXFexportRectangle(writer, r.left, r.top, r.right, r.bottom);
}

// Edges touching count as meeting.
bool QVRectangleObject::IntersectsRect(long left, long top, long right, long bottom)
{
    // The test negates the four ways of lying apart. With x 10 and width 32, a rectangle starting
    // at 42 still meets the object and one starting at 43 does not.
    return !(x + width < left || right < x || y + height < top || bottom < y);
}

TRect QVRectangleObject::GetBounds() { return TRect(x, y, x + width, y + height); }

bool QVRectangleObject::HitTest(long px, long py)
{
    // Both far edges count as hits, so width 32 at x 10 accepts 10 to 42.
    return x <= px && px <= x + width && y <= py && py <= y + height;
}

bool QVRectangleObject::Query(int code)
{
    switch (code) {
    case QueryHasObjectId: return objectId != 0;
    // Sizing follows moving through the virtual Query, so a derived class that changes its answer
    // for movable changes this one as well.
    case QueryIsSizable: return Query(QueryIsMovable);
    default: return QVObject::Query(code);
    }
}

// The snap fields are the caller's: the offset comes snapped already.
void QVRectangleObject::Move(MoveInfo* info)
{
    if (!info) return;
    // Type 0 adds an offset, type 1 sets an absolute position. Invalidating on both sides of the
    // change covers the place left as well as the place reached.
    switch (info->type) {
    case 0:
        Invalidate();
        x += info->a;
        y += info->b;
        Invalidate();
        break;
    case 1:
        Invalidate();
        x = info->a;
        y = info->b;
        Invalidate();
        break;
    default:
        PRECONDITION(0);
    }
}

void QVRectangleObject::AccessId(IdAccessInfo* info)
{
    PRECONDITION(info);
    if (info->which != 1) {
        QVObject::AccessId(info);
        return;
    }
    // Operation 0 reads the id, operation 1 replaces it and hands back the previous one. The table
    // entry has to be removed under the old id and added under the new: going from 5 to 7 removes
    // 5, then adds 7, while going from 5 to 0 only removes.
    if (info->operation == 0) {
        info->oldid = objectId;
    } else if (info->operation == 1) {
        info->oldid = objectId;
        if (objectId != 0 && table && registered) table->RemoveOwner(RegKindObject, objectId, this);
        objectId = info->newid;
        if (objectId != 0 && table && registered) table->AddOwner(RegKindObject, objectId, this);
    }
}

TSize QVRectangleObject::GetNaturalSize() { return TSize(width, height); }

void QVRectangleObject::UpdateSize()
{
    TSize want = GetNaturalSize();
    // An unchanged size returns early and causes no repaint. With this class's own GetNaturalSize
    // that is the outcome every time; an override is what makes the size change.
    if (want.cx == width && want.cy == height) return;
    Invalidate();
    width = want.cx;
    height = want.cy;
    Invalidate();
}
