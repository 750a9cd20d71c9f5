/*
 * Keeps the objects of one view: it owns the list, saves and restores it, registers the objects in
 * a table, shows them in the window and paints them. Edits bring objects in through InsertObjects
 * or PutBackObjects, which end in Admit, and take them out through RemoveObjects; both ways drop
 * the cached layer lists and extent, which are rebuilt at the next use. The layer lists and the
 * selection point at objects without owning them. Attach and WindowOpened serve objects that were
 * there before the table or window. The layer masks and the default background are shared by all
 * views.
 */
#include "document/view.h"
#include "document/cfgsvc.h"
#include "document/classcast.h"
#include "document/contable.h"
#include "document/editsvc.h"
#include "document/object.h"
#include "document/objnode.h"
#include "document/palette.h"
#include "document/undo.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tdc.h"
#include "platform/tgdi.h"
#include "qv/qvassert.h"
#include <climits>
#include <memory>
#include <vector>

namespace {
// Layers count from 0 in the code but carry the names "1" to "8", so LayerByName("3") gives 2.
const char* const LayerNames[ViewLayers] = {"1", "2", "3", "4", "5", "6", "7", "8"};
const COLORREF BuiltInBackground = 0x02BFBFBF;
COLORREF g_defaultBackground = BuiltInBackground;
// Bit n stands for layer n in both masks: 0x05 marks layers 0 and 2, named "1" and "3".
unsigned long g_disabledLayers = 0;
unsigned long g_invisibleLayers = 0;

// The file keeps 16 bits; a value beyond them is held at the nearest end.
short Stored(long v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// What FileByLayer needs, handed through the untyped data pointer; lists points at an array of
// ViewLayers lists.
struct FilterVisit {
    ModeFilter filter;
    QVView* view;
    QVObjectList* lists;
};

struct BoundsVisit {
    TRect bounds;
};

void TakeBounds(QVObject* object, void* data)
{
    // Wires do not count towards the bounds, so a view of wires alone leaves the starting
    // rectangle untouched. Callers choose that rectangle to suit this.
    if (object->Query(QueryIsWire)) return;
    TRect& acc = static_cast<BoundsVisit*>(data)->bounds;
    TRect r = object->GetBounds();
    if (r.left < acc.left) acc.left = r.left;
    if (r.top < acc.top) acc.top = r.top;
    if (r.right > acc.right) acc.right = r.right;
    if (r.bottom > acc.bottom) acc.bottom = r.bottom;
}

// The registration record of the objects of a view.
RegisterInfo RecordFor(QVRegTable* table, QVView* view, unsigned long set, unsigned long chan, unsigned long alg)
{
    return RegisterInfo{table, view, nullptr, set, chan, alg};
}

// The layer lists' visit: the object goes into the list of its layer, which
// is brought into 0..7 first.
void FileByLayer(QVObject* object, void* data)
{
    FilterVisit* info = static_cast<FilterVisit*>(data);
    PRECONDITION(object && info && info->filter && info->view);
    if (!object || !info || !info->filter || !info->view) return;
    if (!info->filter(object)) return;
    int layer = ClampLayer(object->GetLayer());
    object->SetLayer(static_cast<short>(layer));
    info->lists[layer].append(object);
}
} // namespace

// An extent of -1 means not yet measured, and the layer lists start out stale; both are worked out
// when first asked for. The background is copied from the default of the moment, so a later change
// of default leaves this view alone.
QVView::QVView()
    : window(nullptr), config(nullptr), owner(nullptr), setid(0), chanid(0), algid(0), layerListsValid(false),
      buttonDown(false), gesturing(false), rubberBanding(false), typing(false), hoverSelect(true),
      extentWidth(-1), extentHeight(-1), windowX(-1), windowY(-1), positionMode(0), windowWidth(-1),
      windowHeight(-1), sizeMode(0), layerListMode(ViewNoMode), gestdata(nullptr), wiredata(nullptr),
      movedata(nullptr), rubberdata(nullptr), typedata(nullptr), idObject(nullptr),
      backgroundColor(g_defaultBackground), lastPaintTick(0), backgroundPending(0)
{
}

QVCollectable* QVView::Creator() { return new QVView; }

QVView::~QVView()
{
    ForgetFocusView(this);
    // A move under way keeps a poll-clock action on this view.
    if (movedata) MoveCancel();
    // The window goes while the objects still exist, and the lists that merely point at objects
    // are emptied before the objects are destroyed.
    if (window) DeleteViewWindow(window);
    window = nullptr;
    for (auto& list : layerLists) list.clear();
    selection.clear();
    idObject = nullptr;
    delete rubberdata;
    rubberdata = nullptr;
    // The table of a view still attached must not keep the objects destroyed here.
    UnregisterObjects();
    objects.clearAndDestroy();
}

void QVView::UnregisterObjects()
{
    for (QVObject* o : objects)
        if (o->IsRegistered()) o->Unregister();
}

// The member config is the registration table; the configuration itself is looked up from it.
// Callers here check for null, as a view may stand outside a configuration.
QVConfig* QVView::GetConfig() const { return ConfigOfTable(config); }

const QVObjectList& QVView::LayerList(int layer) const { return layerLists[ClampLayer(layer)]; }

void QVView::CountForProgress(long* counter)
{
    if (!counter) return;
    *counter += 1;
    for (QVObject* o : objects) o->CountForProgress(counter);
}

void QVView::SaveAttributes(SaveInfo* info)
{
    SaveTextAttr(info, AttrViewName, name);
    SavePairAttr(info, AttrViewPosition, Stored(windowX), Stored(windowY));
    SavePairAttr(info, AttrViewSize, Stored(windowWidth), Stored(windowHeight));
    SaveShortAttr(info, AttrViewSizeMode, Stored(sizeMode));
    SaveShortAttr(info, AttrViewPositionMode, Stored(positionMode));
    SaveColorAttr(info, AttrViewBackground, backgroundColor);
    for (QVObject* o : objects) SaveObjectAttr(info, AttrViewObject, o);
}

// Takes one attribute per call and leaves ids it does not know to the base class. Restored objects
// are only listed here; Attach registers them later.
void QVView::RestoreAttribute(short id, RestoreInfo* info)
{
    if (!info) throw FileError(FileError::Internal);
    short a = 0, b = 0;
    switch (id) {
    case AttrViewName: name = RestoreText(info); break;
    case AttrViewPosition:
        RestorePair(info, a, b);
        windowX = a;
        windowY = b;
        break;
    case AttrViewSize:
        RestorePair(info, a, b);
        windowWidth = a;
        windowHeight = b;
        break;
    case AttrViewSizeMode: sizeMode = RestoreShort(info); break;
    case AttrViewPositionMode: positionMode = RestoreShort(info); break;
    case AttrViewBackground: backgroundColor = RestoreColor(info); break;
    case AttrViewObject: {
        // The pointer keeps ownership until release, so an object of another type, or one refused
        // by an exception, is freed on the way out.
        std::unique_ptr<QVCollectable> read(RestoreCollectable(info));
        // Only view objects belong in the list; anything else is dropped.
        if (QVObject* o = ClassCast<QVObject>(read.get())) {
            // A damaged file must not reach the registration: an external
            // node belongs to a parent, and every node needs a whole type.
            if (o->Query(QueryIsExternalNode)) throw FileError(FileError::Corrupt);
            QVNodeObject::CheckRestored(o);
            read.release();
            objects.append(o);
        }
        break;
    }
    // This attribute and the next two are read but not written by SaveAttributes; they are turned
    // into the size and position modes that it does write.
    case AttrViewFixedSize:
        if (RestoreShort(info) != 0) sizeMode = 1;
        break;
    case AttrViewFixedPosition:
        if (RestoreShort(info) != 0) positionMode = 2;
        break;
    // Each side counts only when positive: a pair of 300 and 0 sets the width to 300 and the size
    // mode to 1, and leaves the height as it was.
    case AttrViewLimitSize:
        RestorePair(info, a, b);
        if (a > 0) {
            windowWidth = a;
            sizeMode = 1;
        }
        if (b > 0) {
            windowHeight = b;
            sizeMode = 1;
        }
        break;
    default: QVCollectable::RestoreAttribute(id, info);
    }
}

// The copy owns clones of the objects and has no table, window or selection; its objects are
// registered once it is attached. An object whose Clone gives null is left out.
QVView* QVView::Clone()
{
    QVView* copy = new QVView;
    copy->windowX = windowX;
    copy->windowY = windowY;
    copy->positionMode = positionMode;
    copy->windowWidth = windowWidth;
    copy->windowHeight = windowHeight;
    copy->sizeMode = sizeMode;
    copy->backgroundColor = backgroundColor;
    for (QVObject* o : objects)
        if (QVObject* c = o->Clone()) copy->objects.append(c);
    return copy;
}

void QVView::SetName(const char* text)
{
    name = text ? text : "";
    if (window) WindowSetCaption(window, name.data());
}

// Configuration and window

void QVView::Attach(RegisterInfo* info)
{
    PRECONDITION(info);
    if (!info) return;
    config = info->table;
    owner = info->owner;
    setid = info->setid;
    chanid = info->chanid;
    algid = info->algid;
    RegisterInfo record = RecordFor(config, this, setid, chanid, algid);
    for (QVObject* o : objects) o->Register(&record);
}

void QVView::AddObjectsToTable(QVRegTable* table)
{
    for (QVObject* o : objects) o->AddToTable(table);
}

// The objects must unregister while the table is still known, so the pointers are cleared last.
void QVView::Detach()
{
    CloseWindow();
    UnregisterObjects();
    config = nullptr;
    owner = nullptr;
}

void QVView::WindowOpened()
{
    for (QVObject* o : objects) o->Show();
}

// The counterpart of WindowOpened. Focus and selection are given up first, while the objects are
// still shown.
void QVView::WindowClosing()
{
    ForgetFocusView(this);
    ClearSelection();
    for (QVObject* o : objects) o->Hide();
}

// Takes ownership in either case, so the caller must not touch the record afterwards. Without a
// configuration it is deleted at once, and a removal record then destroys its objects too.
void QVView::AddUndo(UndoObjectBase* undo)
{
    if (!undo) return;
    if (QVConfig* c = GetConfig()) ConfigAddUndo(c, undo);
    // Nobody keeps the record of a view outside a configuration.
    else delete undo;
}

// Object walks

void QVView::ForEachObject(QVObjectFunc fn, void* data)
{
    if (!fn) return;
    // The walk runs over a copy, so fn may add or remove objects of the view. It must not destroy
    // one that is still to be visited.
    QVObjectList copy(objects);
    for (QVObject* o : copy) fn(o, data);
}

void QVView::ForEachSelected(QVObjectFunc fn, void* data)
{
    if (!fn) return;
    QVObjectList copy(selection);
    for (QVObject* o : copy) fn(o, data);
}

void QVView::ForEachVisible(QVObjectFunc fn, void* data)
{
    if (!fn) return;
    if (!layerListsValid) BuildLayerCache();
    for (auto& list : layerLists) {
        QVObjectList copy(list);
        for (QVObject* o : copy) fn(o, data);
    }
}

// Walks the list itself, not a copy, so fn must not insert or remove objects of the view. Each
// object's ForEach decides what fn is called on.
void QVView::ApplyToObjects(QVObjectFunc fn, void* data)
{
    VisitorInfo visit = {fn, data, 0};
    for (QVObject* o : objects) o->ForEach(&visit);
}

void QVView::ApplyToObjectsDeep(QVObjectFunc fn, void* data)
{
    VisitorInfo visit = {fn, data, 1};
    for (QVObject* o : objects) o->ForEach(&visit);
}

// Looks from layer 0 upwards and stops at the first match. Painting runs the other way and draws
// layer 0 last, so a hit test finds what lies on top.
QVObject* QVView::FindVisible(QVObjectTest test, void* data)
{
    if (!test) return nullptr;
    if (!layerListsValid) BuildLayerCache();
    for (auto& list : layerLists)
        for (QVObject* o : list)
            if (test(o, data)) return o;
    return nullptr;
}

QVObject* QVView::HitTest(long x, long y)
{
    POINT p = {x, y};
    // The lambda captures nothing, as it must convert to a plain function pointer; the point
    // travels through data instead.
    return FindVisible([](QVObject* o, void* d) {
        const POINT* q = static_cast<const POINT*>(d);
        return o->HitTest(q->x, q->y);
    }, &p);
}

void QVView::BuildLayerCache()
{
    for (auto& list : layerLists) list.clear();
    // The filter belongs to the current view mode, so the lists hold for that mode only. The walks
    // look at nothing but layerListsValid, so a change of mode must be followed by
    // InvalidateLayerCache.
    FilterVisit visit = {ModeTable[GetViewMode()].filter, this, layerLists};
    ApplyToObjects(&FileByLayer, &visit);
    layerListMode = GetViewMode();
    layerListsValid = true;
}

void QVView::InvalidateLayerCache()
{
    // Emptied at once rather than at the next build, so that no pointer to a removed object stays
    // behind.
    for (auto& list : layerLists) list.clear();
    layerListsValid = false;
}

// Inserting, removing, copying

size_t QVView::InsertObjects(QVObjectList& list)
{
    if (list.isEmpty()) return 0;
    // The view owns the objects from here on. The caller's list is left filled, and must be
    // cleared without destroying them.
    for (QVObject* o : list) objects.append(o);
    return Admit(list);
}

// The last taken out goes back first: each place was counted in the list as
// it stood at that object's removal.
size_t QVView::PutBackObjects(QVObjectList& list)
{
    if (list.isEmpty()) return 0;
    // The list is walked backwards through a copy. Take A B C D with B and then C removed: both
    // had place 1. C goes back first, giving A C D, then B, giving A B C D. A place past the end
    // becomes the end.
    std::vector<QVObject*> order(list.begin(), list.end());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        size_t at = (*it)->PlaceInView();
        objects.insertAt(at < objects.entries() ? at : objects.entries(), *it);
    }
    return Admit(list);
}

// Registers and shows objects just put into the list.
size_t QVView::Admit(QVObjectList& list)
{
    // Without a table or window the step is skipped; Attach and WindowOpened catch up on it for
    // all objects later.
    if (config) {
        RegisterInfo record = RecordFor(config, this, setid, chanid, algid);
        for (QVObject* o : list) o->Register(&record);
    }
    if (window)
        for (QVObject* o : list) o->Show();
    InvalidateLayerCache();
    InvalidateExtent();
    return list.entries();
}

size_t QVView::InsertWithIds(QVObjectList& list, bool renumber)
{
    QVConfig* configuration = GetConfig();
    PRECONDITION(configuration != NULL);
    if (!configuration) return 0;
    // A table of the new objects alone, which lets the configuration compare their ids with its
    // own before they join the view.
    QVRegTable ids;
    for (QVObject* o : list) o->AddToTable(&ids);
    // Refused as a whole before any id changes.
    ConfigCheckIdRoom(configuration, &ids, renumber);
    ConfigNumberUnassignedIds(configuration, &ids);
    if (renumber) ConfigRenumberIds(configuration, &ids);
    return InsertObjects(list);
}

size_t QVView::InsertNewObjects(QVObjectList& list) { return InsertWithIds(list, true); }
size_t QVView::InsertEditedObjects(QVObjectList& list) { return InsertWithIds(list, false); }

// Takes the objects out without destroying them; the caller holds them afterwards. The list is
// changed as well: entries that are not in the view are dropped, so the count returned is of
// objects really taken out.
size_t QVView::RemoveObjects(QVObjectList& list)
{
    if (list.isEmpty()) return 0;
    ClearIdObject();
    RWTPtrSlistIterator<QVObject> it(list);
    while (QVObject* o = it()) {
        size_t at = objects.index(o);
        if (at == RW_NPOS) {
            it.remove();
            continue;
        }
        objects.removeAt(at);
        // The place is counted after the earlier removals of this list, which is why
        // PutBackObjects has to work in reverse.
        o->SetPlaceInView(at);
        SetSelected(o, false);
        // Nodes go with their parent: none of them may stay selected.
        QVObjectList nodes;
        o->CollectNodes(nodes);
        for (QVObject* n : nodes) SetSelected(n, false);
        if (config && o->IsRegistered()) o->Unregister();
    }
    InvalidateLayerCache();
    InvalidateExtent();
    return list.entries();
}

size_t QVView::DeleteSelected(QVObjectList& list)
{
    list.clear();
    // Collected before anything is removed, because RemoveObjects changes the selection while it
    // works.
    for (QVObject* o : selection)
        if (o->Query(QueryIsRemovable)) list.append(o);
    RemoveObjects(list);
    // Wires that lost an end follow the objects into the list. Coming last, they are the first to
    // go back on undo, which keeps the recorded places right.
    RemoveDangling(list);
    ClearSelection();
    return list.entries();
}

// Adds to what the list already holds, and returns the count of the whole list, not just of the
// wires found here.
size_t QVView::RemoveDangling(QVObjectList& list)
{
    QVObjectList dangling;
    for (QVObject* o : objects)
        if (o->Query(QueryCheckWireEnds)) dangling.append(o);
    RemoveObjects(dangling);
    for (QVObject* o : dangling) list.append(o);
    return list.entries();
}

void QVView::ReinsertObjects(QVObjectList& list, int mode)
{
    OpenInMode(mode);
    PutBackObjects(list);
    ClearSelection();
    SelectList(list, true);
    // The view owns the objects again, so the caller must be left with nothing it could destroy.
    list.clear();
}

// Returns a new view of clones that the caller owns, or null when nothing can be copied. The wires
// between copied nodes come along even if they are not selected.
QVView* QVView::CopySelected()
{
    if (selection.isEmpty()) return nullptr;
    QVObjectList copies, nodes;
    for (QVObject* o : selection) {
        if (!o->Query(QueryIsCopyable)) continue;
        copies.append(o);
        if (o->Query(QueryHasNodes)) o->CollectNodes(nodes);
    }
    // The wires on the copied nodes; one found twice joins two of them.
    QVObjectList wires;
    if (config)
        for (QVObject* n : nodes) {
            if (!n->Query(QueryIsNode)) continue;
            QVObjectList ends; // the table's answer replaces a list's contents
            config->FindReferrer(RegKindNode, n->GetId(RegKindNode), ends);
            for (QVObject* w : ends) wires.append(w);
        }
    // A wire is listed once for each copied node it ends on. With W1, W2, W1 the first W1 finds
    // its second entry and is copied; W2 finds none and is dropped. A wire that was selected
    // itself is already in copies and must not be added twice.
    while (QVObject* w = wires.removeFirst())
        if (wires.remove(w) && !copies.contains(w)) copies.append(w);
    if (copies.isEmpty()) return nullptr;
    QVView* copy = new QVView;
    for (QVObject* o : copies)
        if (QVObject* c = o->Clone()) copy->objects.append(c);
    return copy;
}

void QVView::MoveObjectsTo(long x, long y)
{
    TPoint to = SnapPoint(x, y);
    // The rectangle starts inside out, so the first object that is not a wire replaces all four
    // sides.
    BoundsVisit visit = {TRect(INT_MAX, INT_MAX, -INT_MAX, -INT_MAX)};
    ForEachObject(&TakeBounds, &visit);
    // Wires alone give no place to move from.
    if (visit.bounds.left == INT_MAX) return;
    // The bounds' top left corner lands on the snapped point, and all objects shift alike: with
    // the left edge at 30 and a target of 100, each moves by 70.
    MoveInfo move = {0, to.x - visit.bounds.left, to.y - visit.bounds.top, GetSnapX(), GetSnapY(), 0};
    for (QVObject* o : objects) o->Move(&move);
    InvalidateExtent();
}

// Extent

TSize QVView::Extent()
{
    if (extentWidth == -1 || extentHeight == -1) {
        if (objects.isEmpty()) {
            extentWidth = GetSnapX();
            extentHeight = GetSnapY();
        } else {
            // Only right and bottom are used. They start at 0, so the extent is measured from the
            // origin and never turns negative.
            BoundsVisit visit = {TRect(INT_MAX, INT_MAX, 0, 0)};
            ApplyToObjects(&TakeBounds, &visit);
            extentWidth = visit.bounds.right;
            extentHeight = visit.bounds.bottom;
        }
    }
    return TSize(extentWidth, extentHeight);
}

void QVView::InvalidateExtent()
{
    // The reset comes before the scroller is adjusted, so that an extent asked for then is
    // measured anew.
    extentWidth = extentHeight = -1;
    if (window) WindowAdjustScroller(window);
}

void QVView::InvalidateRect(long left, long top, long right, long bottom)
{
    if (!window) return;
    // Stays set until Paint has filled the background again; RedrawRect leaves it alone.
    backgroundPending = 1;
    WindowInvalidateViewRect(window, left, top, right, bottom);
}

void QVView::RedrawRect(long left, long top, long right, long bottom)
{
    if (window) WindowRedrawViewRect(window, left, top, right, bottom);
}

void QVView::InvalidateAll()
{
    if (!window) return;
    backgroundPending = 1;
    WindowInvalidateView(window);
}

void QVView::UpdateWindow()
{
    if (window) WindowUpdateWindow(window);
}

// Painting

namespace {
struct PaintCollect {
    long left, top, right, bottom;
    QVObjectList* lists;
};

// Each object goes to the front of the list of its layer counted from the
// top, so a list holds its layer in the reverse of the object list's order.
void CollectForPaint(QVObject* object, void* data)
{
    PaintCollect* c = static_cast<PaintCollect*>(data);
    if (!object->IntersectsRect(c->left, c->top, c->right, c->bottom)) return;
    // Layer 7 goes into list 0 and is painted first, layer 0 into list 7 and is painted last.
    // Within a layer the object listed first ends up on top.
    c->lists[ClampLayer(7 - object->GetLayer())].prepend(object);
}
} // namespace

void QVView::Paint(TDC& dc, TDC& memdc, const TRect& update)
{
    ViewPaintRequest request = {&dc, &memdc, update, backgroundColor, GetFocusView() == this, GetShowGrid()};
    PaintObjects(request);
    // The marks of a drag under way go on top, since painting has just covered them.
    DrawFeedback(&dc);
    lastPaintTick = seam::TickCount();
    backgroundPending = 0;
}

// Leaves out focus and drag feedback, and does not touch the paint tick or the pending background,
// which belong to the screen.
void QVView::PaintForPrint(TDC& dc, TDC& memdc, const TRect& rect, bool whiteBackground)
{
    ViewPaintRequest request = {&dc, &memdc, rect, whiteBackground ? PaletteWhite : backgroundColor, false,
                                GetShowGrid()};
    PaintObjects(request);
}

void QVView::PaintObjects(ViewPaintRequest& request)
{
    if (!request.dc) return;
    HDC dc = *request.dc;
    long left = request.update.left, top = request.update.top;
    long right = request.update.right, bottom = request.update.bottom;
    QVObjectList lists[ViewLayers];
    PaintCollect collect = {left, top, right, bottom, lists};
    ApplyToObjects(&CollectForPaint, &collect);

    {
        TBrush brush(request.background);
        HGDIOBJ old = ::SelectObject(dc, brush);
        ::PatBlt(dc, left, top, right - left, bottom - top, PATCOPY);
        // The old brush must be back before the block ends, as GDI cannot delete a brush that is
        // still selected.
        if (old) ::SelectObject(dc, old);
    }
    // The dots come after the background and before the objects, which therefore cover them.
    if (request.showGrid) {
        COLORREF dot = ContrastTextColor(request.background);
        // A spacing of zero would divide by zero below and keep the loops from ending, so it
        // counts as 1.
        long gx = GetGridX() > 0 ? GetGridX() : 1, gy = GetGridY() > 0 ? GetGridY() : 1;
        // Rounds down to a grid line before snapping: a left edge of 37 with a spacing of 10
        // starts from 30.
        TPoint from = SnapPoint(left / gx * gx, top / gy * gy);
        for (long y = from.y; y < bottom; y += gy)
            for (long x = from.x; x < right; x += gx) ::SetPixel(dc, x, y, dot);
    }
    COLORREF contrast = ContrastTextColor(request.background);
    PaintInfo info = {request.dc, request.memdc, request.focused, request.background, contrast,
                      contrast == PaletteWhite};
    // Objects may leave a picture in the scratch context and a font in the
    // destination for the next object; both get their own back at the end.
    HDC mem = request.memdc ? static_cast<HDC>(*request.memdc) : nullptr;
    // Noted before any object paints; the scratch context may be missing, and then there is no
    // picture to put back.
    HGDIOBJ memBitmap = mem ? ::GetCurrentObject(mem, OBJ_BITMAP) : nullptr;
    HGDIOBJ font = ::GetCurrentObject(dc, OBJ_FONT);
    for (QVObjectList& list : lists)
        for (QVObject* o : list) o->Paint(&info);
    if (memBitmap && ::GetCurrentObject(mem, OBJ_BITMAP) != memBitmap) ::SelectObject(mem, memBitmap);
    if (font && ::GetCurrentObject(dc, OBJ_FONT) != font) ::SelectObject(dc, font);
}

void QVView::DrawFeedback(TDC* dc)
{
    if (!buttonDown) return;
    if (rubberBanding) DrawXorRect(this, dc);
    else if (gesturing && GetViewMode() == MODE_WIRE) WireFeedback(dc);
    else if (gesturing && GetViewMode() == MODE_EDIT) MoveFeedback(dc);
}

// Layers and defaults

const char* LayerName(int n) { return n >= 0 && n < ViewLayers ? LayerNames[n] : "bad layer"; }

int LayerByName(const char* name)
{
    PRECONDITION(name != NULL);
    if (!name) return -1;
    for (int i = 0; i < ViewLayers; ++i)
        if (::lstrcmpiA(name, LayerNames[i]) == 0) return i;
    return -1;
}

void EnumLayerNames(LayerNameFunc fn, void* data)
{
    if (!fn) return;
    for (const char* n : LayerNames) fn(n, data);
}

// Keeps a layer usable as an index and as a shift count: -3 becomes 0 and 12 becomes 7.
int ClampLayer(int layer) { return layer < 0 ? 0 : (layer >= ViewLayers ? ViewLayers - 1 : layer); }

void SetDisabledLayerMask(unsigned long mask) { g_disabledLayers = mask & 0xFF; }
bool IsLayerDisabled(int layer) { return (g_disabledLayers >> ClampLayer(layer)) & 1; }
void SetInvisibleLayerMask(unsigned long mask) { g_invisibleLayers = mask & 0xFF; }
bool IsLayerInvisible(int layer) { return (g_invisibleLayers >> ClampLayer(layer)) & 1; }

COLORREF GetDefaultBackgroundColor() { return g_defaultBackground; }

void SetDefaultBackgroundColor(COLORREF colour)
{
    // Reaches views built from now on; those that exist keep the colour they were made with.
    g_defaultBackground = colour;
    WriteSettingColor("DefaultBackGroundColor", colour);
}

void ReadDefaultBackgroundColor() { g_defaultBackground = ReadSettingColor("DefaultBackGroundColor", BuiltInBackground); }
