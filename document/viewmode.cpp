/*
 * Keeps the single editing mode that all views share, the view that has the focus and the snap and
 * grid steps, and turns mouse input into selections, rubber bands and calls to mode handlers. The
 * mode number indexes two parallel tables, one with each mode's object filter, cursors and flags,
 * the other with its handlers. A plain press on an object selects it and goes on to the mode's
 * handler, while a press on empty ground starts a rubber band. Later moves and the release are
 * routed by the view's state flags, so those flags must be reset whenever an operation ends or is
 * cancelled. A mode change cancels what runs while the old mode's handlers are still current.
 */
#include "document/viewmode.h"
#include "document/contable.h"
#include "document/object.h"
#include "document/viewsvc.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/sortheap.h"
#include "platform/seams.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <climits>
#include <cstdio>

namespace {

// Indexes ModeTable and g_handlers without a range check, so it must stay within 0 to MODE_MAX -
// 1. SetGlobalMode is the one place that changes it, and it rejects other values.
int g_mode = MODE_GESTURE;
// Not owned. ForgetFocusView resets it, and null means that no view has the focus.
QVView* hasfocus = nullptr;
// The snap steps are divisors in SnapPoint and SnapPointUp, so they must never be 0;
// ReadGridSettings raises smaller values to 1.
int g_snapX = 3, g_snapY = 3, g_gridX = 12, g_gridY = 12;
bool g_showGrid = false;

// True as soon as one of the queries succeeds; later codes are then not asked.
bool AnyOf(QVObject* o, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (o->Query(c)) return true;
    return false;
}

bool ControlFilter(QVObject* o)
{
    return AnyOf(o, {QueryAcceptsGesture, QueryIsValueEditable, QueryHasValue, QueryOpensOnDoubleClick});
}
bool WireFilter(QVObject* o) { return AnyOf(o, {QueryHasNodes, QueryIsNode, QueryIsWire}); }
bool EditFilter(QVObject* o)
{
    // Objects on a disabled layer are refused here whatever they answer; the other modes' filters
    // ignore the layer mask.
    return AnyOf(o, {QueryIsMovable, QueryIsTextEditable, QueryCanOpen}) && !IsLayerDisabled(o->GetLayer());
}
bool PasteFilter(QVObject* o) { return o->Query(QueryHasNodes); }
bool PaintFilter(QVObject* o) { return o->Query(QueryIsPaintable); }

// The cursor names of each row: cursor, active cursor, the third one.
const char* const CursorNames[MODE_MAX][3] = {
    {"OPENHANDCURSOR", "HANDCURSOR", "OPENHANDCURSOR"},
    {"WIRECURSOR", "SPOOLCURSOR", "NOTWIRECURSOR"},
    {"TKCURSOR", "ARROWCURSOR", "ARROWCURSOR"},
    {"SCREWDRIVER", "SCREWDRIVER", "NOTSCREWDRIVER"},
    {"COLORCURSOR", "COLORCURSOR", "NOTCOLORCURSOR"},
};

// Rows follow the order of the mode numbers. The lambdas capture nothing, so they convert to plain
// function pointers; a null entry means the mode ignores that event, which is why callers test
// before calling.
const QVModeHandlers BuiltInHandlers[MODE_MAX] = {
    {[](QVView* v, long x, long y) { v->GestureButtonDown(x, y); },
     [](QVView* v, long x, long y) { v->GestureMouseMove(x, y); },
     [](QVView* v, long x, long y) { v->GestureButtonUp(x, y); },
     [](QVView* v) { v->GestureCancel(); },
     [](QVView* v, long x, long y) { v->GestureDoubleClick(x, y); },
     &QVView::GestureModeEnter, &QVView::GestureModeLeave},
    {[](QVView* v, long x, long y) { v->WireButtonDown(x, y); },
     [](QVView* v, long x, long y) { v->WireMouseMove(x, y); },
     [](QVView* v, long x, long y) { v->WireButtonUp(x, y); },
     [](QVView* v) { v->WireCancel(); },
     [](QVView* v, long x, long y) { v->WireDoubleClick(x, y); },
     &QVView::WireModeEnter, &QVView::WireModeLeave},
    {[](QVView* v, long x, long y) { v->MoveButtonDown(x, y); },
     [](QVView* v, long x, long y) { v->MoveMouseMove(x, y); },
     [](QVView* v, long x, long y) { v->MoveButtonUp(x, y); },
     [](QVView* v) { v->MoveCancel(); },
     [](QVView* v, long x, long y) { v->MoveDoubleClick(x, y); },
     &QVView::MoveModeEnter, &QVView::MoveModeLeave},
    // Paste mode moves only the cursor and ignores double clicks.
    {[](QVView* v, long x, long y) { v->PasteButtonDown(x, y); },
     nullptr,
     [](QVView* v, long x, long y) { v->PasteButtonUp(x, y); },
     [](QVView* v) { v->PasteCancel(); },
     nullptr,
     &QVView::PasteModeEnter, &QVView::PasteModeLeave},
    {[](QVView* v, long x, long y) { v->PaintButtonDown(x, y); },
     [](QVView* v, long x, long y) { v->PaintMouseMove(x, y); },
     [](QVView* v, long x, long y) { v->PaintButtonUp(x, y); },
     [](QVView* v) { v->PaintCancel(); },
     [](QVView* v, long x, long y) { v->PaintDoubleClick(x, y); },
     &QVView::PaintModeEnter, &QVView::PaintModeLeave},
};

// The working copy that SetModeHandlers may change; BuiltInHandlers stays constant so that a row
// can be restored from it.
QVModeHandlers g_handlers[MODE_MAX] = {BuiltInHandlers[0], BuiltInHandlers[1], BuiltInHandlers[2],
                                       BuiltInHandlers[3], BuiltInHandlers[4]};

// Looks the row up afresh at each call, so the same expression gives the old mode's handlers
// before g_mode changes and the new mode's after it.
const QVModeHandlers& Handlers() { return g_handlers[g_mode]; }

HCURSOR Arrow() { return ::LoadCursorA(nullptr, IDC_ARROW); }

// The high bit of the key state tells that the key is down; the low bit is a toggle state and must
// be masked off.
bool KeyDown(int vk) { return (seam::KeyState(vk) & 0x8000) != 0; }

// Each row owns its own copies, so that destroying them is always right.
HCURSOR LoadModeCursor(const char* name)
{
    // Without LR_SHARED each call creates a new cursor, even for a name that occurs twice in
    // CursorNames, so each handle can be destroyed once on its own.
    return static_cast<HCURSOR>(::LoadImageA(GetInstanceHandle(), name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
}

// Orders the corners, since a band may be dragged in any direction: from (50, 40) to (10, 60)
// gives left 10, top 40, right 50, bottom 60.
void Normalise(const RubberBandInfo& r, long& left, long& top, long& right, long& bottom)
{
    left = r.startx < r.endx ? r.startx : r.endx;
    right = r.startx < r.endx ? r.endx : r.startx;
    top = r.starty < r.endy ? r.starty : r.endy;
    bottom = r.starty < r.endy ? r.endy : r.starty;
}

} // namespace

// Must keep the order of the mode numbers, like the handler table. The three cursors stay null
// until InitViewModes loads them, and ModeCursor and ModeActiveCursor fall back to the arrow until
// then.
ModeTableEntry ModeTable[MODE_MAX] = {
    {"Control mode", &ControlFilter, false, true, nullptr, nullptr, nullptr, SB_IMAGE_CONTROLMODE},
    {"Wire mode", &WireFilter, true, true, nullptr, nullptr, nullptr, SB_IMAGE_WIREMODE},
    {"Edit mode", &EditFilter, true, false, nullptr, nullptr, nullptr, SB_IMAGE_EDITMODE},
    {"Paste mode", &PasteFilter, false, false, nullptr, nullptr, nullptr, SB_IMAGE_NONE},
    {"Paint mode", &PaintFilter, true, true, nullptr, nullptr, nullptr, SB_IMAGE_PAINTMODE},
};

// Replaces the whole row, so entries left null in the given set are ignored events and don't fall
// back to the built-in ones. Passing null restores the built-in row.
void SetModeHandlers(int mode, const QVModeHandlers* handlers)
{
    PRECONDITION(mode >= MODE_GESTURE && mode < MODE_MAX);
    if (mode < MODE_GESTURE || mode >= MODE_MAX) return;
    g_handlers[mode] = handlers ? *handlers : BuiltInHandlers[mode];
}

// A mode out of range yields the first row instead of reading outside the table.
const QVModeHandlers& GetModeHandlers(int mode) { return g_handlers[mode < 0 || mode >= MODE_MAX ? 0 : mode]; }

// Start-up and exit

void InitViewModes()
{
    // Frees the cursors of an earlier call first, so that running the start-up twice leaks none.
    TermViewModes();
    bool tervok = ReadSettingBool("TervokCursor", true);
    for (int m = 0; m < MODE_MAX; ++m) {
        // Edit mode alone has a choice of cursor: with "TervokCursor" off it shows the arrow.
        const char* cursor = (m == MODE_EDIT && !tervok) ? "ARROWCURSOR" : CursorNames[m][0];
        ModeTable[m].cursor = LoadModeCursor(cursor);
        ModeTable[m].activeCursor = LoadModeCursor(CursorNames[m][1]);
        ModeTable[m].otherCursor = LoadModeCursor(CursorNames[m][2]);
    }
    ReadDefaultBackgroundColor();
    ReadGridSettings();
    RegisterShortHand(1, &QVView::Creator, nullptr);
    SetDisabledLayerMask(static_cast<unsigned long>(ReadSettingInt("DisableLayerMask", 0)));
    SetInvisibleLayerMask(static_cast<unsigned long>(ReadSettingInt("InvisibleLayerMask", 0)));
}

void TermViewModes()
{
    // Each handle is nulled once destroyed, so a second call, or the one at the start of
    // InitViewModes, finds nothing to free.
    for (ModeTableEntry& row : ModeTable)
        for (HCURSOR* c : {&row.cursor, &row.activeCursor, &row.otherCursor}) {
            if (*c) ::DestroyCursor(*c);
            *c = nullptr;
        }
    DeleteControlValueClipboard();
}

// Modes

int GetViewMode() { return g_mode; }

// Changes the mode without touching any view's selection or running operation; with a view in
// focus, go through ChangeMode, which cleans up first.
void SetGlobalMode(int newmode)
{
    PRECONDITION(newmode >= MODE_GESTURE);
    PRECONDITION(newmode < MODE_MAX);
    if (newmode < MODE_GESTURE || newmode >= MODE_MAX || newmode == g_mode) return;
    // The leave handler runs while g_mode still names the old mode.
    if (Handlers().leave) Handlers().leave();
    g_mode = newmode;
    SetStatus(3, ModeTable[g_mode].name, ModeTable[g_mode].statusImage, 5, 0);
    ::SetCursor(ModeCursor());
    // Comes last, so that the enter handler already finds the new mode, status text and cursor in
    // place.
    if (Handlers().enter) Handlers().enter();
}

// Goes through the focused view, if there is one, so that its operation is cancelled and its
// selection dropped. Other views catch up in GotFocus.
void SetViewMode(int mode)
{
    if (hasfocus) hasfocus->ChangeMode(mode);
    else SetGlobalMode(mode);
}

bool InDesignMode() { return g_mode != MODE_GESTURE; }
HCURSOR ModeCursor() { return ModeTable[g_mode].cursor ? ModeTable[g_mode].cursor : Arrow(); }
HCURSOR ModeActiveCursor() { return ModeTable[g_mode].activeCursor ? ModeTable[g_mode].activeCursor : Arrow(); }
bool ModeHoverSelects() { return ModeTable[g_mode].hoverSelect; }
bool ModeAutoScrolls() { return ModeTable[g_mode].autoScroll; }
// The filter is called with a real object only; null is refused here.
bool ModeAccepts(QVObject* object) { return object && ModeTable[g_mode].filter(object); }

void QVView::ChangeMode(int mode)
{
    if (mode == g_mode) return;
    // Must come before SetGlobalMode: CancelGesture calls the cancel handler of the current mode,
    // which would otherwise be the new mode's and not know the operation.
    if (IsBusy()) CancelGesture();
    SetGlobalMode(mode);
    ClearSelection();
    // The layer lists hold what the current mode can touch, so lists built for the old mode no
    // longer apply.
    InvalidateLayerCache();
    if (window) {
        WindowAdjustScroller(window);
        WindowSetScrollerAutoMode(window, ModeAutoScrolls());
    }
}

void QVView::OpenInMode(int mode)
{
    OpenWindow();
    // Called without the IsBusy test that ChangeMode makes, so a pending paste is dropped even
    // when this view is idle.
    CancelGesture();
    ChangeMode(mode);
    // ChangeMode returns at once if the mode is already set, so the selection is cleared here for
    // that case too.
    ClearSelection();
}

// Focus

QVView* GetFocusView() { return hasfocus; }

void SetFocusView(QVView* view)
{
    // Only the view losing the focus is redrawn here; the one gaining it redraws its own selection
    // in GotFocus.
    if (hasfocus && hasfocus != view) hasfocus->RedrawSelection();
    hasfocus = view;
}

// Only compares the pointer and never follows it. A view that isn't the focused one changes
// nothing.
void ForgetFocusView(QVView* view)
{
    if (hasfocus == view) hasfocus = nullptr;
}

void QVView::GotFocus()
{
    if (hasfocus != this) SetFocusView(this);
    // layerListMode is the mode this view last worked in. If it still matches, the selection is
    // valid and needs only a redraw.
    if (g_mode == layerListMode) {
        RedrawSelection();
    } else {
        // The mode changed while another view had the focus. Only what runs
        // is cancelled: in Paste mode an idle view would drop the paste.
        layerListMode = g_mode;
        if (IsBusy()) CancelGesture();
        ClearSelection();
        InvalidateLayerCache();
    }
    if (window) {
        WindowSetScrollerAutoMode(window, ModeAutoScrolls());
        WindowAdjustScroller(window);
    }
}

void QVView::LostFocus()
{
    // Typed text is kept, not dropped, when the focus goes elsewhere; CancelGesture is the path
    // that discards it.
    if (typing) TypingCommit();
}

// Snap and grid

TPoint SnapPoint(long x, long y)
{
    // Rounds to the nearest step by adding half a step before the integer division. With a step of
    // 3, 4 becomes (4 + 1) / 3 * 3 = 3 and 5 becomes (5 + 1) / 3 * 3 = 6.
    return TPoint(static_cast<int>(((x + g_snapX / 2) / g_snapX) * g_snapX),
                  static_cast<int>(((y + g_snapY / 2) / g_snapY) * g_snapY));
}

TPoint SnapPointUp(long x, long y)
{
    // Rounds up to the next step, leaving multiples as they are: with a step of 3, 4 becomes (4 +
    // 2) / 3 * 3 = 6, while 3 stays 3.
    return TPoint(static_cast<int>(((x + g_snapX - 1) / g_snapX) * g_snapX),
                  static_cast<int>(((y + g_snapY - 1) / g_snapY) * g_snapY));
}

void ReadGridSettings()
{
    // The current value serves as the default, so a missing setting keeps it. Values below 1
    // become 1 because the steps are used as divisors.
    auto step = [](const char* key, int current) {
        int v = ReadSettingInt(key, current);
        return v < 1 ? 1 : v;
    };
    g_snapX = step("SnapX", g_snapX);
    g_snapY = step("SnapY", g_snapY);
    g_gridX = step("GridX", g_gridX);
    g_gridY = step("GridY", g_gridY);
    g_showGrid = ReadSettingBool("ShowGrid", g_showGrid);
}

int GetSnapX() { return g_snapX; }
int GetSnapY() { return g_snapY; }
int GetGridX() { return g_gridX; }
int GetGridY() { return g_gridY; }
bool GetShowGrid() { return g_showGrid; }

// Selection

void QVView::SetSelected(QVObject* object, bool on)
{
    if (!object) return;
    // Keeps the object's own flag and the list in step and prevents duplicates; a call that
    // changes nothing is ignored. Change selections through here, never through the list alone.
    bool listed = selection.contains(object);
    if (on && !listed) {
        object->SetSelected(true);
        selection.append(object);
    } else if (!on && listed) {
        object->SetSelected(false);
        selection.remove(object);
    }
}

void QVView::Select(QVObject* object)
{
    if (!object) return;
    QVObjectList group;
    // Selection works on whole groups: what CollectLinkedObjects finds for the object in the
    // current mode is selected together, and Deselect releases the same group.
    CollectLinkedObjects(object, group);
    for (QVObject* o : group) SetSelected(o, true);
}

void QVView::Deselect(QVObject* object)
{
    if (!object) return;
    QVObjectList group;
    CollectLinkedObjects(object, group);
    for (QVObject* o : group) SetSelected(o, false);
}

void QVView::ToggleSelect(QVObject* object)
{
    if (!object) return;
    // The clicked object's state decides for its whole group, so a partly selected group ends up
    // uniform.
    if (selection.contains(object)) Deselect(object);
    else Select(object);
}

void QVView::SelectList(QVObjectList& list, bool toggle)
{
    if (list.isEmpty()) return;
    QVObjectList toSelect, toDeselect;
    for (QVObject* o : list) {
        // An object already taken in with an earlier one's group is skipped, so a band over two
        // members of a group toggles that group once, not twice.
        if (!o || toSelect.contains(o) || toDeselect.contains(o)) continue;
        QVObjectList group;
        CollectLinkedObjects(o, group);
        // An object goes to toDeselect only when toggling and already selected; without toggle
        // everything found is to be selected.
        QVObjectList& into = (!selection.contains(o) || !toggle) ? toSelect : toDeselect;
        for (QVObject* g : group)
            if (!into.contains(g)) into.append(g);
    }
    // Sorted before selecting, because SetSelected appends and the selection therefore keeps this
    // order.
    SortByPosition(toSelect, true);
    while (QVObject* o = toSelect.removeFirst()) {
        // Groups may contain objects the mode's filter refuses; those are moved over and
        // deselected below.
        if (ModeAccepts(o)) SetSelected(o, true);
        else toDeselect.append(o);
    }
    for (QVObject* o : toDeselect) SetSelected(o, false);
    // Hovering may replace the selection only while it is empty; otherwise the next mouse move
    // would destroy what was just chosen.
    hoverSelect = selection.isEmpty() ? ModeHoverSelects() : false;
}

void QVView::ClearSelection()
{
    // Dropped first, so the status bar no longer refers to an object that is being deselected. The
    // loop then takes the first entry each time, because SetSelected removes it from the list.
    ClearIdObject();
    while (QVObject* o = selection.first()) SetSelected(o, false);
    hoverSelect = ModeHoverSelects();
}

void QVView::RedrawSelection()
{
    for (QVObject* o : selection) o->Invalidate();
}

TRect QVView::SelectionBounds()
{
    // Starts inverted so that the first object sets left and top. With nothing selected, or only
    // wires, it comes back as (INT_MAX, INT_MAX, 0, 0), which callers must be ready for. Bounds
    // (10, 20, 40, 50) and (30, 5, 60, 25) give (10, 5, 60, 50).
    TRect r(INT_MAX, INT_MAX, 0, 0);
    for (QVObject* o : selection) {
        if (o->Query(QueryIsWire)) continue;
        TRect b = o->GetBounds();
        if (b.left < r.left) r.left = b.left;
        if (b.top < r.top) r.top = b.top;
        if (b.right > r.right) r.right = b.right;
        if (b.bottom > r.bottom) r.bottom = b.bottom;
    }
    return r;
}

// Cancelling

void QVView::CancelGesture()
{
    // Tested first because a paste is pending without buttonDown being set, so the flags below
    // wouldn't reveal it.
    if (g_mode == MODE_PASTE) {
        if (Handlers().cancel) Handlers().cancel(this);
    } else if (!buttonDown) {
        // Typing and a held button exclude each other, as ButtonDown commits the text before it
        // sets buttonDown.
        if (typing) {
            TypingCancel();
            typing = false;
        }
    } else {
        if (rubberBanding) {
            CancelRubberBand();
            rubberBanding = false;
        }
        if (gesturing) {
            // The flag is cleared after the handler, which can thus still see that the operation
            // was running.
            if (Handlers().cancel) Handlers().cancel(this);
            gesturing = false;
        }
        buttonDown = false;
    }
    ClearSelection();
}

// Input

void QVView::ButtonDown(long x, long y)
{
    PRECONDITION(hasfocus == this);
    if (hasfocus != this || buttonDown || !HasPrivilege(1)) return;
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
    // Must precede the hit test and any selection change, so that the text is stored while its
    // object is still selected.
    if (typing) TypingCommit();
    // Paste mode handles the press alone: buttonDown stays false and neither the selection nor a
    // rubber band is touched.
    if (g_mode == MODE_PASTE) {
        if (Handlers().buttonDown) Handlers().buttonDown(this, x, y);
        return;
    }
    buttonDown = true;
    QVObject* object = HitTest(x, y);
    if (!object) {
        BeginRubberBand(x, y, shift, control);
    } else if (shift) {
        Select(object);
        // Turned off so that the next mouse move doesn't replace the extended selection with the
        // object under the cursor.
        hoverSelect = false;
        SetIdObject(object);
    } else if (control) {
        ToggleSelect(object);
        hoverSelect = false;
        ClearIdObject();
    } else {
        // A press on an object that is already selected keeps the whole selection, so the handler
        // can act on all of it.
        if (!selection.contains(object)) {
            ClearSelection();
            Select(object);
        }
        // Set directly, without display, because the handler may still change the object's text or
        // the focus; the status bar follows after it.
        idObject = object;
        ::SetCursor(ModeActiveCursor());
        if (Handlers().buttonDown) Handlers().buttonDown(this, x, y);
        // The handler may have given the focus to another view. ButtonUp would then ignore the
        // release, so the operation is ended here.
        if (hasfocus == this) ShowObjectId();
        else CancelGesture();
    }
}

void QVView::MouseMove(long x, long y)
{
    if (!HasPrivilege(1)) {
        ::SetCursor(Arrow());
        return;
    }
    if (g_mode == MODE_PASTE) {
        ::SetCursor(ModeCursor());
        return;
    }
    // A view without the focus shows the arrow and neither selects nor tracks.
    if (hasfocus != this) {
        ::SetCursor(Arrow());
        return;
    }
    if (gesturing) {
        ::SetCursor(ModeActiveCursor());
        if (Handlers().mouseMove) Handlers().mouseMove(this, x, y);
        // As in ButtonDown, a handler that loses the focus ends the operation, since no later
        // event would.
        if (hasfocus != this) CancelGesture();
    } else if (rubberBanding) {
        ::SetCursor(Arrow());
        TrackRubberBand(x, y);
    } else if (typing) {
        ::SetCursor(ModeCursor());
    } else {
        ::SetCursor(ModeCursor());
        // Selects what lies under the cursor without a click. The selection is rebuilt only when
        // the object isn't in it yet, which avoids redrawing at each move.
        if (hoverSelect) {
            QVObject* object = HitTest(x, y);
            if (!object) {
                ClearSelection();
            } else {
                if (!selection.contains(object)) {
                    ClearSelection();
                    Select(object);
                    hoverSelect = true;
                }
                idObject = object;
            }
        }
    }
    ShowObjectId();
}

void QVView::ButtonUp(long x, long y)
{
    // A release counts only if this view took the press; one that began elsewhere or was cancelled
    // meanwhile is ignored.
    if (hasfocus != this || !buttonDown || !HasPrivilege(1)) return;
    if (gesturing) {
        if (Handlers().buttonUp) Handlers().buttonUp(this, x, y);
        // Lets hovering select again once the operation is over, if the mode allows it.
        hoverSelect = ModeHoverSelects();
    } else if (rubberBanding) {
        EndRubberBand(x, y);
    }
    buttonDown = false;
    ShowObjectId();
}

void QVView::DoubleClick(long x, long y)
{
    // Ignored while an operation, a rubber band or typing is running.
    if (!HasPrivilege(1) || IsBusy()) return;
    if (Handlers().doubleClick) Handlers().doubleClick(this, x, y);
}

// Rubber band

void QVView::LimitPoint(long& x, long& y) const
{
    // Only the upper limits are applied: with a width of 200, an x of 250 becomes 200.
    if (sizeMode != 1) return;
    // An unset size limits nothing.
    if (windowWidth >= 0 && x > windowWidth) x = windowWidth;
    if (windowHeight >= 0 && y > windowHeight) y = windowHeight;
}

void QVView::BeginRubberBand(long x, long y, bool shift, bool control)
{
    // Frees the state of an earlier band that never ended; deleting null does nothing.
    delete rubberdata;
    rubberdata = new RubberBandInfo{0, 0, 0, 0, 0, 0};
    rubberBanding = true;
    // Scrolling is switched on for the band even in modes without it; EndRubberBand and
    // CancelRubberBand return to the mode's own setting.
    if (window) WindowSetScrollerAutoMode(window, true);
    // A plain band starts a new selection. Shift or Control keeps the old one, so that the band
    // can add to it or toggle it.
    if (!shift && !control) ClearSelection();
    LimitPoint(x, y);
    // Both corners start at the same point, and drawn stays 0 until the first TrackRubberBand, so
    // a click without a move draws nothing.
    rubberdata->startx = rubberdata->endx = x;
    rubberdata->starty = rubberdata->endy = y;
    rubberdata->toggle = control;
}

void QVView::TrackRubberBand(long x, long y)
{
    if (!rubberdata) return;
    // The old frame must be erased before the corner changes, since erasing means drawing the very
    // same rectangle again.
    if (rubberdata->drawn) DrawXorRect(this, nullptr);
    LimitPoint(x, y);
    rubberdata->endx = x;
    rubberdata->endy = y;
    DrawXorRect(this, nullptr);
}

namespace {
// Carries the band and the result list through the walk's void pointer, as the callback can't
// capture anything.
struct BandCollect {
    long left, top, right, bottom;
    QVObjectList* found;
};
} // namespace

void QVView::EndRubberBand(long x, long y)
{
    if (!rubberdata) return;
    // Erased before the objects are selected, so that their redrawing doesn't mix with the
    // inverted frame.
    if (rubberdata->drawn) DrawXorRect(this, nullptr);
    LimitPoint(x, y);
    rubberdata->endx = x;
    rubberdata->endy = y;
    QVObjectList found;
    BandCollect band = {0, 0, 0, 0, &found};
    Normalise(*rubberdata, band.left, band.top, band.right, band.bottom);
    // Collects first and selects afterwards, so the selection doesn't change during the walk.
    // Hidden objects are never picked.
    ForEachVisible([](QVObject* o, void* d) {
        BandCollect* b = static_cast<BandCollect*>(d);
        if (o->IntersectsRect(b->left, b->top, b->right, b->bottom)) b->found->append(o);
    }, &band);
    bool toggle = rubberdata->toggle != 0;
    SelectList(found, toggle);
    // Reset only after the erasing above, because DrawXorRect does nothing once this flag is
    // false.
    rubberBanding = false;
    delete rubberdata;
    rubberdata = nullptr;
    if (window) WindowSetScrollerAutoMode(window, ModeAutoScrolls());
}

// Removes the frame and the state but leaves the selection alone; CancelGesture clears that
// itself.
void QVView::CancelRubberBand()
{
    if (rubberdata && rubberdata->drawn) DrawXorRect(this, nullptr);
    rubberBanding = false;
    delete rubberdata;
    rubberdata = nullptr;
    if (window) WindowSetScrollerAutoMode(window, ModeAutoScrolls());
}

// Without a dc it toggles the band on the window: the first call shows it, the next removes it.
// With a dc, as when repainting, it draws the band again only if it is meant to be visible, and
// leaves drawn unchanged.
void DrawXorRect(QVView* view, TDC* dc)
{
    if (!view || !view->rubberBanding || !view->rubberdata) return;
    RubberBandInfo& band = *view->rubberdata;
    TDC* use = dc;
    if (!dc) {
        // Nothing reaches the screen without a window, so nothing is drawn.
        if (!view->window || !(use = WindowGetViewDC(view->window))) return;
        band.drawn = !band.drawn;
    } else if (!band.drawn) {
        return;
    }
    long l, t, r, b;
    Normalise(band, l, t, r, b);
    HDC h = use->GetHDC();
    HGDIOBJ pen = ::SelectObject(h, ::GetStockObject(BLACK_PEN));
    HGDIOBJ brush = ::SelectObject(h, ::GetStockObject(NULL_BRUSH));
    // R2_NOT inverts the pixels, so drawing the same frame twice restores the picture. The null
    // brush keeps the interior untouched.
    int rop = ::SetROP2(h, R2_NOT);
    ::Rectangle(h, l, t, r, b);
    ::SetROP2(h, rop);
    ::SelectObject(h, brush);
    ::SelectObject(h, pen);
    // Only the context obtained here is released; one passed in belongs to the caller.
    if (!dc) WindowReleaseViewDC(view->window, use);
}

// Id display

void QVView::SetIdObject(QVObject* object)
{
    idObject = object;
    ShowObjectId();
}

void QVView::ClearIdObject()
{
    idObject = nullptr;
    ShowObjectId();
}

void QVView::ShowObjectId()
{
    if (!idObject) {
        SetStatus(5, "", 0, 5, 0);
        SetStatus(15, "", 0, 5, 0);
        return;
    }
    // Asks for text 1 first and falls back to text 0 when that is empty.
    TextAccessInfo text = {1, 0, RWCString()};
    idObject->AccessText(&text);
    if (text.text.isNull()) {
        text.which = 0;
        idObject->AccessText(&text);
    }
    RWCString shown;
    const RWCString& t = text.text;
    // Shows at most 16 characters on one line: line feeds become blanks and carriage returns
    // vanish, so "Gain\r\nLeft" appears as "Gain Left". Longer text gets "..." appended.
    for (size_t i = 0; i < t.length() && i < 16; ++i) {
        char c = t[i];
        if (c == '\n') shown += " ";
        else if (c != '\r') shown += RWCString(c);
    }
    if (t.length() > 16) shown += "...";
    SetStatus(5, shown.data(), 0, 7, 0);
    // The id appears in Edit mode only; leaving the mode blanks it, as ChangeMode clears the
    // selection and with it the id object.
    if (g_mode != MODE_EDIT) return;
    unsigned long id = static_cast<unsigned long>(idObject->GetId(RegKindControl));
    char buf[64];
    // An id of 0 shows nothing. With bit 30 set, the id is also split into bits 22 to 29, 8 to 21
    // and 0 to 7, after a fixed 1: 0x40C00507 gives "id=0x40c00507(1-3-5-7)".
    if (id == 0) buf[0] = 0;
    else if (id & 0x40000000ul)
        std::snprintf(buf, sizeof buf, "id=%#lx(%lx-%lx-%lx-%lx)", id, 1ul, (id >> 22) & 0xFFul,
                      (id >> 8) & 0x3FFFul, id & 0xFFul);
    else std::snprintf(buf, sizeof buf, "id=%#lx", id);
    SetStatus(15, buf, 0, 5, 0);
}
