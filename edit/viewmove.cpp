// Edit-mode moving: outlines follow the mouse at once, the objects follow
// once the mouse has rested, and the release leaves one undo record.
#include "edit/viewmove.h"
#include "document/object.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <climits>

namespace {
// Runs one Edit-mode drag from press to release or cancel. MoveButtonDown records each selected
// object's bounds in a MoveModeData, and MoveMouseMove turns the mouse position into a snapped,
// limited offset and redraws the outlines. This timer callback then lets ApplyMove bring the
// objects to that offset, or MoveButtonUp does so if the timer has not fired. Offsets count from
// the press, not from the last step, so a cancel can restore the recorded positions.
BOOL ApplyMoveTimer(void* argument)
{
    static_cast<QVView*>(argument)->ApplyMove();
    return FALSE;
}

bool Held(int vk) { return (seam::KeyState(vk) & 0x8000) != 0; }

// Places each object at its recorded corner plus the whole offset, so repeated calls do not add
// up. The leading 1 in MoveInfo marks an absolute position; MoveObjectsBack passes 0 for a
// relative one.
void MoveTo(const MoveModeData* m)
{
    for (CollRect* r : m->rects) {
        MoveInfo move = {1, r->left + m->dx, r->top + m->dy, GetSnapX(), GetSnapY(), 0};
        r->object->Move(&move);
    }
}
} // namespace

CollRect::~CollRect() {}

// left and top start at the largest long so that the first object's bounds replace them. applied
// starts true because the objects already stand at offset 0.
MoveModeData::MoveModeData(long x, long y, long d)
    : startx(x), starty(y), dx(0), dy(0), lowx(0), lowy(0), remainx(0), remainy(0), left(LONG_MAX), top(LONG_MAX),
      right(0), bottom(0), drawn(false), moved(false), applied(true), timer(nullptr), delay(d)
{
}

MoveModeData::~MoveModeData()
{
    // A timer still waiting would call ApplyMove after the drag is over.
    if (timer) RemoveTimerAction(timer);
    rects.clearAndDestroy();
}

UndoMoveObject::UndoMoveObject(QVView* v, const QVObjectList& list, long x, long y, int m)
    : UndoObject(v, list, "move", m), dx(x), dy(y)
{
}

UndoMoveObject::~UndoMoveObject() {}

void UndoMoveObject::Undo()
{
    // MoveObjectsBack empties the list itself; the clear below covers a record without a view.
    if (view) view->MoveObjectsBack(objects, dx, dy, static_cast<int>(mode));
    objects.clear();
}

void QVView::MoveButtonDown(long x, long y)
{
    PRECONDITION(!gesturing);
    PRECONDITION(movedata == NULL);
    if (gesturing || movedata) return;
    gesturing = true;
    MoveModeData* m = new MoveModeData(x, y, ReadSettingInt("ObjectMoveDelay", 100));
    for (QVObject* o : selection) {
        TRect b = o->GetBounds();
        m->rects.append(new CollRect(o, b));
        if (b.left < m->left) m->left = b.left;
        if (b.top < m->top) m->top = b.top;
        if (b.right > m->right) m->right = b.right;
        if (b.bottom > m->bottom) m->bottom = b.bottom;
    }
    // An empty selection would leave the starting maximum here and upset the snapping and limits
    // below.
    if (m->rects.isEmpty()) m->left = m->top = 0;
    TPoint snapped = SnapPoint(m->left, m->top);
    // How far the box's corner lies off the grid. With a grid of 10, a corner at 23 that snaps to
    // 20 leaves 3; a snapped offset of 10 then becomes 7 and the corner lands on 30.
    m->remainx = m->left - snapped.x;
    m->remainy = m->top - snapped.y;
    m->lowx = -m->left;
    m->lowy = -m->top;
    movedata = m;
}

void QVView::MoveMouseMove(long x, long y)
{
    MoveModeData* m = static_cast<MoveModeData*>(movedata);
    PRECONDITION(movedata != NULL);
    PRECONDITION(gesturing == TRUE);
    if (!m || !gesturing) return;

    TPoint offset = SnapPoint(x - m->startx, y - m->starty);
    long dx = offset.x, dy = offset.y;
    // Shift or the right button keeps the move to one axis, the one with the larger offset; a tie
    // keeps the vertical.
    if (Held(VK_SHIFT) || Held(VK_RBUTTON)) {
        if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) dy = 0;
        else dx = 0;
    }
    // A zero offset is left uncorrected, so dragging back to the start returns the objects to
    // their exact places even off the grid.
    if (dx || dy) {
        dx -= m->remainx;
        dy -= m->remainy;
        if (dx < m->lowx) dx = m->lowx;
        if (dy < m->lowy) dy = m->lowy;
    }
    // Stops here when the snapped offset is unchanged, so small mouse movements neither redraw the
    // outlines nor restart the timer.
    if (dx == m->dx && dy == m->dy) return;

    if (dx > 0 || dy > 0) {
        Extent();
        bool grew = false;
        // Grows the extent one snap step past the box: a right edge of 180 moved by 30 in a width
        // of 200, with a step of 10, gives 220.
        if (m->right + dx > extentWidth) {
            extentWidth = m->right + dx + GetSnapX();
            grew = true;
        }
        if (m->bottom + dy > extentHeight) {
            extentHeight = m->bottom + dy + GetSnapY();
            grew = true;
        }
        if (grew && window) WindowAdjustScroller(window);
    }

    // The first call erases the outlines at the old offset and the second draws them at the new
    // one, so dx and dy must change between the two.
    MoveFeedback(nullptr);
    m->dx = dx;
    m->dy = dy;
    MoveFeedback(nullptr);
    m->applied = false;

    if (m->delay < 1) {
        ApplyMove();
    } else {
        // Each new offset starts the wait again, so the objects follow only after the offset has
        // held still for the delay.
        if (m->timer) RemoveTimerAction(m->timer);
        m->timer = AddTimerAction(&ApplyMoveTimer, this, static_cast<DWORD>(m->delay), static_cast<DWORD>(m->delay));
    }
}

void QVView::ApplyMove()
{
    MoveModeData* m = static_cast<MoveModeData*>(movedata);
    PRECONDITION(movedata != NULL);
    if (!m) return;
    MoveTo(m);
    m->moved = m->applied = true;
    // The poll clock drops the action once this returns.
    m->timer = nullptr;
}

void QVView::MoveButtonUp(long x, long y)
{
    MoveModeData* m = static_cast<MoveModeData*>(movedata);
    PRECONDITION(movedata != NULL);
    PRECONDITION(gesturing == TRUE);
    if (!m || !gesturing) return;
    // Brings the offset up to the release point before it is applied and recorded.
    MoveMouseMove(x, y);
    if (!m->applied) {
        MoveTo(m);
        m->moved = m->applied = true;
    }
    // A drag that ends where it began leaves no undo record.
    if (m->dx || m->dy) {
        AddUndo(new UndoMoveObject(this, selection, m->dx, m->dy, GetViewMode()));
        SetStatus(1, selection.entries() < 2 ? "Object moved" : "Objects moved", SB_IMAGE_NONE, 5, 0);
    }
    // The outlines must go before m does, as MoveFeedback reads the offset and rectangles from it.
    if (m->drawn) MoveFeedback(nullptr);
    delete m;
    movedata = nullptr;
    gesturing = false;
    InvalidateExtent();
}

void QVView::MoveCancel()
{
    if (MoveModeData* m = static_cast<MoveModeData*>(movedata)) {
        // Tests moved, not applied: the objects may stand at an earlier offset while a newer one
        // is still waiting.
        if (m->moved)
            for (CollRect* r : m->rects) {
                MoveInfo move = {1, r->left, r->top, GetSnapX(), GetSnapY(), 0};
                r->object->Move(&move);
            }
        if (m->drawn) MoveFeedback(nullptr);
        delete m;
        movedata = nullptr;
        InvalidateExtent();
    }
    gesturing = false;
}

// Without a dc it draws on the window and flips drawn, so calls in pairs show and erase. With a dc
// it repeats outlines already showing and leaves the flag alone.
void QVView::MoveFeedback(TDC* dc)
{
    MoveModeData* m = static_cast<MoveModeData*>(movedata);
    if (!m || (!m->dx && !m->dy)) return;
    TDC* use = dc;
    if (!dc) {
        if (!window) return;
        use = WindowGetViewDC(window);
        m->drawn = !m->drawn;
        if (!use) return;
    } else if (!m->drawn) {
        return;
    }
    // R2_NOT inverts the pixels, so drawing the same rectangles again restores what was there.
    int rop = use->SetROP2(R2_NOT);
    HGDIOBJ pen = ::SelectObject(*use, ::GetStockObject(BLACK_PEN));
    HGDIOBJ brush = ::SelectObject(*use, ::GetStockObject(NULL_BRUSH));
    for (CollRect* r : m->rects) use->Rectangle(r->left + m->dx, r->top + m->dy, r->right + m->dx, r->bottom + m->dy);
    ::SelectObject(*use, brush);
    ::SelectObject(*use, pen);
    use->SetROP2(rop);
    if (!dc) WindowReleaseViewDC(window, use);
}

void QVView::MoveDoubleClick(long, long)
{
    // Walks a copy, since opening an object may change the selection.
    QVObjectList copy(selection);
    for (QVObject* o : copy) {
        if (!o->Query(QueryCanOpen)) continue;
        GestureInfo open = {5, 0, 0, 1};
        o->Gesture(&open);
    }
}

void QVView::MoveModeEnter() {}
void QVView::MoveModeLeave() {}

// Shifts the objects by the opposite offset, in the mode the move was made in, then selects them
// and empties the caller's list.
void QVView::MoveObjectsBack(QVObjectList& list, long dx, long dy, int mode)
{
    OpenInMode(mode);
    MoveInfo move = {0, -dx, -dy, GetSnapX(), GetSnapY(), 0};
    for (QVObject* o : list) o->Move(&move);
    SelectList(list, true);
    list.clear();
    InvalidateExtent();
}
