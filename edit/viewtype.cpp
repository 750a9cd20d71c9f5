// Typing and the arrow keys. The first key of an entry replaces the whole old
// text; Backspace on an empty entry brings the old text back for editing.
#include "edit/viewtype.h"
#include "document/object.h"
#include "document/viewmode.h"
#include "edit/window.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include <climits>
#include <cstdlib>

namespace {
// The first accepted key reads the old text of each editable selected object into a TypingInfo,
// and further keys change and show every item's new text. Enter commits the entry, Escape goes
// through CancelGesture, and TypingCancel writes the old texts back. In Edit mode a commit passes
// the items to an undo record; otherwise they are destroyed. An arrow key commits a running entry
// before it moves the selection, because the entry belongs to the objects selected when it began.
const unsigned long TypingBit = 1;

void Beep() { seam::MessageBeep(static_cast<UINT>(-1)); }
bool Held(int vk) { return (seam::KeyState(vk) & 0x8000) != 0; }

void Commit(QVObject* object, int which, const RWCString& text)
{
    // The 2 stores the text for good; TypingChar passes 0 to read a text and 1 to show one still
    // being typed.
    TextAccessInfo info = {which, 2, text};
    object->AccessText(&info);
}

int WhichOf(int mode) { return mode == MODE_GESTURE ? 1 : 0; }

// Backspace, a printable character or Ctrl+Enter on one item; false when refused.
bool Edit(TypingItem& item, UINT c)
{
    RWCString& t = item.typed;
    if (c == 8) {
        size_t n = t.length();
        // A line break was added as two characters and goes as one, so "ab\r\n" becomes "ab" after
        // a single Backspace.
        if (n >= 2 && t[n - 2] == '\r' && t[n - 1] == '\n') t = t(0, n - 2);
        else if (n >= 1) t = t(0, n - 1);
        else t = item.previous;
        return true;
    }
    if (c >= 32 && c <= 126) {
        t += RWCString(static_cast<char>(c));
        return true;
    }
    if (c == 10) {
        t += "\r\n";
        return true;
    }
    // Any other character leaves the text as it was, and the caller beeps for that item.
    return false;
}

struct ArrowSearch {
    // The key and the reference corner r stay fixed during the search; winner and best change with
    // each better candidate.
    UINT key;
    TPoint r;
    long limitw, limith;
    QVObject* winner;
    long best;
};
} // namespace

// The distance across the arrow's direction counts six times the distance along it, and the lowest
// score wins. For VK_RIGHT from (100,100), a corner at (150,110) scores 10 * 6 + 50 = 110 and one
// at (200,100) scores 100, so the farther object in line is preferred.
bool ArrowScore(UINT key, const TPoint& r, const TPoint& c, long& score)
{
    switch (key) {
    case VK_LEFT:
        // An equal coordinate is refused too, which keeps the object that r came from out of the
        // running.
        if (c.x >= r.x) return false;
        score = std::labs(static_cast<long>(r.y - c.y)) * 6 + (r.x - c.x);
        return true;
    case VK_UP:
        if (c.y >= r.y) return false;
        score = std::labs(static_cast<long>(r.x - c.x)) * 6 + (r.y - c.y);
        return true;
    case VK_RIGHT:
        if (c.x <= r.x) return false;
        score = std::labs(static_cast<long>(r.y - c.y)) * 6 + (c.x - r.x);
        return true;
    case VK_DOWN:
        if (c.y <= r.y) return false;
        score = std::labs(static_cast<long>(r.x - c.x)) * 6 + (c.y - r.y);
        return true;
    default: return false;
    }
}

// Moves the items over and leaves the caller's list empty, so TypingCommit can delete its
// TypingInfo afterwards.
UndoTypingObject::UndoTypingObject(QVView* view, TypingItems& list, int mode)
    : UndoObject(view, QVObjectList(), "typing", mode)
{
    while (TypingItem* i = list.removeFirst()) items.append(i);
}

UndoTypingObject::~UndoTypingObject() { items.clearAndDestroy(); }

void UndoTypingObject::Undo()
{
    if (view) view->RestoreTypedTexts(view, items, static_cast<int>(mode));
    items.clearAndDestroy();
}

void QVView::RestoreTypedTexts(QVView* v, TypingItems& items, int mode)
{
    PRECONDITION(v != NULL);
    if (!v) return;
    v->OpenInMode(mode);
    while (TypingItem* item = items.removeFirst()) {
        if (item->object) Commit(item->object, WhichOf(mode), item->previous);
        delete item;
    }
}

void QVView::TypingChar(QVView* view, UINT c)
{
    PRECONDITION(view != NULL);
    if (!view || !HasPrivilege(TypingBit)) return;
    if (c == 27) {
        view->CancelGesture();
        return;
    }
    if (view->buttonDown) {
        Beep();
        return;
    }
    if (c == 13) {
        view->TypingCommit();
        // Enter also brings back the mode's own hover setting, which SelectByArrow switches off.
        view->hoverSelect = ModeHoverSelects();
        return;
    }
    int mode = GetViewMode();
    if (!view->typing) {
        // Other modes get code 0, so no object qualifies, no entry starts and the key only beeps.
        int code = mode == MODE_GESTURE ? QueryIsValueEditable : mode == MODE_EDIT ? QueryIsTextEditable : 0;
        TypingInfo* info = nullptr;
        for (QVObject* o : view->selection) {
            if (!code || !o->Query(code)) continue;
            // Made at the first object that qualifies, so an entry has at least one item.
            if (!info) info = new TypingInfo;
            TextAccessInfo get = {WhichOf(mode), 0, RWCString()};
            o->AccessText(&get);
            info->items.append(new TypingItem(o, get.text));
        }
        if (info) {
            view->typedata = info;
            view->typing = true;
        }
    }
    TypingInfo* info = static_cast<TypingInfo*>(view->typedata);
    if (!view->typing || !info) {
        Beep();
        return;
    }
    for (TypingItem* item : info->items) {
        if (!Edit(*item, c)) Beep();
        TextAccessInfo show = {WhichOf(mode), 1, item->typed};
        item->object->AccessText(&show);
    }
    view->ShowObjectId();
}

void QVView::TypingCommit()
{
    TypingInfo* info = static_cast<TypingInfo*>(typedata);
    if (typing) {
        PRECONDITION(typedata != NULL);
    }
    if (info) {
        int mode = GetViewMode();
        for (TypingItem* item : info->items) Commit(item->object, WhichOf(mode), item->typed);
        typedata = nullptr;
        // Only Edit mode leaves an undo record; values typed in other modes are committed without
        // one.
        if (mode == MODE_EDIT) {
            AddUndo(new UndoTypingObject(this, info->items, mode));
        } else {
            info->items.clearAndDestroy();
        }
        delete info;
    }
    typing = false;
    ShowObjectId();
}

void QVView::TypingCancel()
{
    TypingInfo* info = static_cast<TypingInfo*>(typedata);
    if (typing) {
        PRECONDITION(typedata != NULL);
    }
    if (info) {
        int which = WhichOf(GetViewMode());
        typedata = nullptr;
        // Stores the old text over whatever was shown while typing.
        for (TypingItem* item : info->items) Commit(item->object, which, item->previous);
        info->items.clearAndDestroy();
        delete info;
    }
    typing = false;
}

void QVView::TypingArrowKey(QVView* view, UINT key)
{
    PRECONDITION(view != NULL);
    if (!view || !HasPrivilege(TypingBit)) return;
    if (view->buttonDown) {
        Beep();
        return;
    }
    PRECONDITION(key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN);
    if (key != VK_LEFT && key != VK_UP && key != VK_RIGHT && key != VK_DOWN) return;
    if (view->typing) view->TypingCommit();
    view->SelectByArrow(key);
}

void QVView::SelectByArrow(UINT key)
{
    // Without an identified object or a selection the search starts from (1,1).
    ArrowSearch s = {key, TPoint(1, 1), LONG_MAX, LONG_MAX, nullptr, LONG_MAX};
    if (idObject) {
        s.r = idObject->GetBounds().TopLeft();
    } else if (!selection.isEmpty()) {
        // Several selected objects count as one: corners (40,90) and (70,20) give the reference
        // (40,20).
        long left = LONG_MAX, top = LONG_MAX;
        for (QVObject* o : selection) {
            TRect b = o->GetBounds();
            if (b.left < left) left = b.left;
            if (b.top < top) top = b.top;
        }
        s.r = TPoint(static_cast<int>(left), static_cast<int>(top));
    }
    // With this size mode, objects whose corner lies beyond the window's set size cannot be
    // reached by arrow in Control mode.
    if (GetViewMode() == MODE_GESTURE && sizeMode == 1) {
        // An unset size limits nothing.
        if (windowWidth >= 0) s.limitw = windowWidth;
        if (windowHeight >= 0) s.limith = windowHeight;
    }
    ForEachVisible([](QVObject* o, void* d) {
        ArrowSearch* s = static_cast<ArrowSearch*>(d);
        TPoint c = o->GetBounds().TopLeft();
        if (c.x > s->limitw || c.y > s->limith) return;
        long score = 0;
        // On equal scores the object visited first stays the winner.
        if (!ArrowScore(s->key, s->r, c, score) || score >= s->best) return;
        s->best = score;
        s->winner = o;
    }, &s);
    if (!s.winner) return;
    bool shift = Held(VK_SHIFT), control = Held(VK_CONTROL);
    // A plain arrow replaces the selection, Shift adds to it and Control toggles the winner, also
    // when both are held.
    if (!shift && !control) ClearSelection();
    if (control) ToggleSelect(s.winner);
    else Select(s.winner);
    hoverSelect = false;
    SetIdObject(s.winner);
    if (window) window->ScrollIntoView(s.winner->GetBounds());
}
