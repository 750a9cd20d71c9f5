// Dragging the tree's entries with either mouse button: onto folders to move
// or copy files and folders on disk, onto view windows to insert devices or
// run the device wizard, and view files onto the MDI client area to open them.
#include "shell/treeview.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "shell/viewwinsvc.h"
#include "shell/wizard.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include <cstring>

namespace {
// Removes every trailing backslash, so JoinPath can add exactly one. An empty path stays empty.
RWCString WithoutTrailingBackslash(const RWCString& path)
{
    RWCString p = path;
    while (p.length() > 0 && p[p.length() - 1] == '\\') p.remove(p.length() - 1);
    return p;
}

// Puts a single backslash between the parts whether or not the folder ends with one: "C:\Lib\" and
// "Pump.dvc" give "C:\Lib\Pump.dvc".
RWCString JoinPath(const RWCString& folder, const RWCString& name)
{
    return WithoutTrailingBackslash(folder) + "\\" + name;
}

// Takes what follows the last backslash, or the whole path when there is none. In "C:\Lib\A.dvc"
// the last backslash is at 6 of 12 characters, so 5 characters from position 7 are taken: "A.dvc".
RWCString FileNameOf(const RWCString& path)
{
    size_t slash = path.last('\\');
    return slash == RW_NPOS ? path : path(slash + 1, path.length() - slash - 1);
}

// Tells the user about a refusal itself, so callers just stop without a message of their own.
bool RequireDesigner()
{
    if (HasPrivilege(PRIV_DESIGNER_BIT)) return true;
    InsufficientPrivilege();
    return false;
}

// Takes null, so a result of ItemFromHandle can be passed in unchecked.
bool IsFolder(QVTreeView::Item* item) { return item && item->kind == QVTreeView::KindFolder; }
} // namespace

// ---------------------------------------------------------------- items

bool QVTreeView::DeviceItem::Drop(const TPoint& screen, HWND window)
{
    // Drop answers whether the dragged entry stays. MoveTo returns true when the old entry is
    // still to be removed, hence the negation: EvLButtonUp deletes the entry when Drop returns
    // false.
    if (Item* target = owner->ItemFromHandle(owner->DropTarget())) return !MoveTo(target);
    DropDeviceOnViewWindow(window, screen.x, screen.y, path.data());
    return true;
}

bool QVTreeView::DeviceItem::DragOver(const TPoint& screen, HWND window)
{
    // This also updates dropTarget, which EvMouseMove reads right after DragOver to choose the
    // cursor.
    owner->HighlightFolderAt(screen);
    return IsViewWindowHandle(window);
}

bool QVTreeView::DeviceItem::MoveTo(Item* target) { return owner->MoveFileTo(this, target); }
void QVTreeView::DeviceItem::CopyTo(Item* target) { owner->CopyFileTo(this, target); }

bool QVTreeView::ViewItem::Drop(const TPoint& screen, HWND)
{
    // DragOver serves here as the test for the MDI client area. It ignores its window argument, so
    // null will do, and a view let go over that area is opened before any folder target is
    // considered.
    if (DragOver(screen, nullptr)) {
        owner->OpenView(this);
        return true;
    }
    if (Item* target = owner->ItemFromHandle(owner->DropTarget())) return !MoveTo(target);
    return true;
}

bool QVTreeView::ViewItem::DragOver(const TPoint& screen, HWND)
{
    owner->HighlightFolderAt(screen);
    return owner->InsideClientArea(screen);
}

bool QVTreeView::ViewItem::MoveTo(Item* target) { return owner->MoveFileTo(this, target); }
void QVTreeView::ViewItem::CopyTo(Item* target) { owner->CopyFileTo(this, target); }

bool QVTreeView::DirItem::Drop(const TPoint& screen, HWND)
{
    // MoveFolderTo returns false even after a successful move, as it removes the old entry itself,
    // so a folder's Drop never asks the caller to delete anything.
    if (Item* target = owner->ItemFromHandle(owner->DropTarget())) return !MoveTo(target);
    owner->DropFolderOnWindow(screen);
    return true;
}

bool QVTreeView::DirItem::DragOver(const TPoint& screen, HWND window)
{
    owner->HighlightFolderAt(screen);
    return IsViewWindowHandle(window);
}

bool QVTreeView::DirItem::MoveTo(Item* target) { return owner->MoveFolderTo(this, target); }
void QVTreeView::DirItem::CopyTo(Item* target) { owner->CopyFolderTo(this, target); }

bool QVTreeView::WizardItem::Drop(const TPoint&, HWND window)
{
    // Anywhere but over a view window the drop does nothing. Returning true keeps the wizard's
    // entry in the tree.
    if (IsViewWindowHandle(window)) RunDeviceWizard(GetMainWindowHandle());
    return true;
}

bool QVTreeView::WizardItem::DragOver(const TPoint& screen, HWND window)
{
    // Moves the picture without looking for a folder below, so dropTarget keeps the null that
    // StartDrag gave it and a wizard file is never moved by a drag.
    owner->ShowDragImageAt(screen);
    return IsViewWindowHandle(window);
}

// ---------------------------------------------------------------- the drag

TPoint QVTreeView::ToDragImageCoords(HWND lockWindow, const TPoint& screen)
{
    // The image list functions count from the lock window's upper left corner, frame included, not
    // from its client area. With the window at 100,50 the screen point 130,90 becomes 30,40.
    // Without a window the screen point passes unchanged.
    RECT r = {};
    if (lockWindow) ::GetWindowRect(lockWindow, &r);
    return TPoint(screen.x - r.left, screen.y - r.top);
}

// Both buttons share one path and differ only in the timer period and the flag that is set, which
// later decides the button EvMouseMove expects to be held.
void QVTreeView::BeginDrag(const NMTREEVIEWA& info) { StartDrag(info, false); }
void QVTreeView::BeginRightDrag(const NMTREEVIEWA& info) { StartDrag(info, true); }

void QVTreeView::StartDrag(const NMTREEVIEWA& info, bool right)
{
    if (!control || !info.itemNew.hItem) return;
    // A drag already under way ends before another begins.
    EndDrag();
    // The target and the dragged entry are reset here and not in EndDrag, because the button-up
    // handlers and the Copy Here and Move Here commands still need them once the drag is over.
    dropTarget = nullptr;
    std::memset(&draggedEntry, 0, sizeof draggedEntry);
    draggedEntry.mask = TVIF_HANDLE | TVIF_PARAM;
    draggedEntry.hItem = info.itemNew.hItem;
    draggedEntry.lParam = info.itemNew.lParam;
    // The notification may carry no parameter; the entry always has it.
    if (!draggedEntry.lParam) draggedEntry.lParam = reinterpret_cast<LPARAM>(ItemFromHandle(info.itemNew.hItem));
    ::UpdateWindow(HWindow);

    // The control creates this image list for the caller, and EndDrag destroys it. If none comes
    // back the drag goes on without a picture, as ShowDragImageAt then returns at once.
    dragImage = reinterpret_cast<HIMAGELIST>(
        ::SendMessageA(control, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(info.itemNew.hItem)));
    if (dragImage) ImageList_BeginDrag(dragImage, 0, 0, 0);
    dragLockWindow = GetMainWindowHandle();
    // The drag point is in the control's client coordinates, so it is converted through the
    // control and not through this window.
    POINT p = info.ptDrag;
    ::ClientToScreen(control, &p);
    ShowDragImageAt(TPoint(p.x, p.y));

    ::SetCapture(HWindow);
    ::SetFocus(HWindow);
    // Kept for EndDrag to put back. It must be read before the next line replaces the cursor.
    cursors[2] = ::GetCursor();
    ::SetCursor(cursors[1]);
    ::SetTimer(HWindow, DragTimer, right ? RightDragPeriod : LeftDragPeriod, nullptr);
    (right ? rightDrag : leftDrag) = true;
}

void QVTreeView::ShowDragImageAt(const TPoint& screen)
{
    if (!dragImage) return;
    TPoint at = ToDragImageCoords(dragLockWindow, screen);
    // The picture enters the lock window once and is only moved after that. Code that hides it
    // calls ImageList_DragLeave and clears dragImageShown, and the next call here makes it enter
    // again.
    if (dragImageShown) {
        ImageList_DragMove(at.x, at.y);
    } else {
        ImageList_DragEnter(dragLockWindow, at.x, at.y);
        dragImageShown = true;
    }
}

void QVTreeView::EndDrag()
{
    // Makes a second call harmless, which StartDrag relies on when it calls this without checking.
    if (!IsDragging()) return;
    // Cleared first: releasing the capture sends this window a message of its own.
    leftDrag = rightDrag = false;
    if (::GetCapture() == HWindow) ::ReleaseCapture();
    // The order matters: the picture leaves the window, the drag operation ends, and only then is
    // the list it draws from destroyed.
    if (dragImage) {
        if (dragImageShown) ImageList_DragLeave(dragLockWindow);
        dragImageShown = false;
        ImageList_EndDrag();
        ImageList_Destroy(dragImage);
        dragImage = nullptr;
    }
    ::SetCursor(cursors[2] ? cursors[2] : cursors[3]);
    // Only the highlight goes. dropTarget keeps its value, since the button-up handlers read it
    // after this method has run.
    ClearDropHighlight();
    if (control) ::UpdateWindow(control);
    ::KillTimer(HWindow, DragTimer);
}

void QVTreeView::ClearDropHighlight()
{
    if (!control) return;
    // Read before the deselection, so the check below can tell whether the same entry is still
    // lit.
    HTREEITEM lit = TreeView_GetDropHilight(control);
    Select(nullptr, TVGN_DROPHILITE);
    // A control with no caret entry ignores a request to select none; the
    // entry then loses its highlight by its state.
    if (lit && TreeView_GetDropHilight(control) == lit) TreeView_SetItemState(control, lit, 0, TVIS_DROPHILITED);
}

void QVTreeView::HighlightFolderAt(const TPoint& screen)
{
    if (!control) return;
    // The control's own client coordinates: its sunken edge shifts them
    // from the tree view window's.
    POINT p = {screen.x, screen.y};
    ::ScreenToClient(control, &p);
    TVHITTESTINFO hit = {};
    hit.pt = p;
    HTREEITEM h = reinterpret_cast<HTREEITEM>(::SendMessageA(control, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Work is done only when the entry under the pointer differs from the target. dropTarget holds
    // a folder or null, so moving within one folder's row causes no redraw, while a device or view
    // below the pointer clears the target.
    if (h != dropTarget) {
        // The picture is hidden while the control redraws under it.
        if (dragImageShown) {
            ImageList_DragLeave(dragLockWindow);
            dragImageShown = false;
        }
        if (h && IsFolder(ItemFromHandle(h))) {
            Select(h, TVGN_DROPHILITE);
            dropTarget = h;
        } else {
            ClearDropHighlight();
            dropTarget = nullptr;
        }
    }
    // ViewItem::Drop gets here through DragOver after EndDrag, when no picture may be shown again.
    if (IsDragging()) ShowDragImageAt(screen);
}

bool QVTreeView::InsideClientArea(const TPoint& screen)
{
    // Without a frame as parent, or before its client window exists, no point counts as inside.
    QVFrameWindow* frame = dynamic_cast<QVFrameWindow*>(Parent);
    TWindow* client = frame ? frame->GetClientWindow() : nullptr;
    if (!client || !client->HWindow) return false;
    RECT r = {};
    ::GetWindowRect(client->HWindow, &r);
    // The outermost pixels are left out on every side: with left 100 and right 300, x must lie
    // from 101 to 298.
    return screen.x > r.left && screen.x < r.right - 1 && screen.y > r.top && screen.y < r.bottom - 1;
}

void QVTreeView::EvMouseMove(UINT modKeys, const TPoint& point)
{
    if (!IsDragging()) {
        DefaultProcessing();
        return;
    }
    UINT button = leftDrag ? MK_LBUTTON : MK_RBUTTON;
    // Losing the capture, or finding the button up without having seen its message, cancels the
    // drag and drops nothing.
    if (::GetCapture() != HWindow || !(modKeys & button)) {
        EndDrag();
        return;
    }
    POINT p = {point.x, point.y};
    ::ClientToScreen(HWindow, &p);
    TPoint screen(p.x, p.y);
    // With the capture held, moves arrive here wherever the pointer is, so the window really below
    // it has to be looked up.
    HWND window = ::WindowFromPoint(p);
    HCURSOR current = ::GetCursor();
    Item* item = DraggedItem();
    // Must run before the cursor is chosen, since DragOver updates dropTarget. A folder target
    // gives cursors[3], another accepted place cursors[1], and the rest the "no" cursor in
    // cursors[0].
    bool droppable = item && item->DragOver(screen, window);
    HCURSOR wanted = dropTarget ? cursors[3] : droppable ? cursors[1] : cursors[0];
    if (wanted != current) ::SetCursor(wanted);
    ShowDragImageAt(screen);
}

// Returns 1 for the top strip, 2 for the bottom strip and 0 elsewhere. If ScrollZone were 10 and
// the control 200 high, y from 0 to 9 would give 1 and from 190 to 199 would give 2. In a control
// too short for both strips the top one wins, being tested first.
int QVTreeView::AutoScrollZone()
{
    if (!control) return 0;
    POINT p = {};
    seam::GetCursorPos(&p);
    ::ScreenToClient(control, &p);
    RECT r = {};
    ::GetClientRect(control, &r);
    if (p.x < r.left || p.x >= r.right) return 0;
    if (p.y >= r.top && p.y < r.top + ScrollZone) return 1;
    if (p.y >= r.bottom - ScrollZone && p.y < r.bottom) return 2;
    return 0;
}

void QVTreeView::EvTimer(UINT timerId)
{
    if (timerId != DragTimer) return;
    int zone = AutoScrollZone();
    if (!zone) return;
    // The picture is taken off before the control scrolls, or its saved background would be
    // painted back over moved rows. ShowDragImageAt below brings it back.
    if (dragImageShown) {
        ImageList_DragLeave(dragLockWindow);
        dragImageShown = false;
    }
    ::SendMessageA(control, WM_VSCROLL, zone == 1 ? SB_LINEUP : SB_LINEDOWN, 0);
    // A timer message carries no pointer position, so the current one is asked for. This keeps the
    // list scrolling while the mouse is held still.
    POINT p = {};
    seam::GetCursorPos(&p);
    if (IsDragging()) ShowDragImageAt(TPoint(p.x, p.y));
}

void QVTreeView::EvKeyDown(UINT key, UINT, UINT)
{
    // Escape ends the drag without dropping. With no drag under way the key gets its default
    // handling.
    if (key == VK_ESCAPE && IsDragging()) {
        EndDrag();
        return;
    }
    DefaultProcessing();
}

void QVTreeView::EvLButtonUp(UINT modKeys, const TPoint& point)
{
    if (!IsDragging()) {
        DefaultProcessing();
        return;
    }
    // The drag ends before anything is dropped, so the capture, timer and picture are gone by the
    // time a message box, menu or view opens.
    EndDrag();
    POINT p = {point.x, point.y};
    ::ClientToScreen(HWindow, &p);
    HWND window = ::WindowFromPoint(p);
    Item* item = DraggedItem();
    if (!item) return;
    // Ctrl must be the only key or button held for a copy, and a copy needs a folder target. Any
    // other combination goes on to Drop.
    if (modKeys == MK_CONTROL) {
        if (Item* target = ItemFromHandle(dropTarget)) item->CopyTo(target);
        return;
    }
    // The handle is taken before Drop, as a folder move that cannot make its new entry rebuilds
    // the tree, and the item goes with it.
    HTREEITEM entry = item->entry;
    if (!item->Drop(TPoint(p.x, p.y), window)) DeleteEntry(entry);
}

void QVTreeView::EvRButtonUp(UINT, const TPoint& point)
{
    if (!IsDragging()) {
        DefaultProcessing();
        return;
    }
    EndDrag();
    // The menu is offered only over a folder. A right drag let go anywhere else has no effect.
    if (!dropTarget) return;
    POINT p = {point.x, point.y};
    ::ClientToScreen(HWindow, &p);
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING, 104, "Copy Here");
    ::AppendMenuA(menu, MF_STRING, 105, "Move Here");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 106, "Cancel");
    // The choice comes back to this window as a command, 104 to 106, and the handlers for copying
    // and moving then read the dragged item and dropTarget again.
    seam::TrackPopupMenu(menu, 0, p.x, p.y, HWindow);
    ::DestroyMenu(menu);
}

void QVTreeView::CmCopyHere()
{
    Item* item = DraggedItem();
    Item* target = ItemFromHandle(dropTarget);
    if (item && target) item->CopyTo(target);
}

void QVTreeView::CmMoveHere()
{
    Item* item = DraggedItem();
    Item* target = ItemFromHandle(dropTarget);
    if (!item || !target) return;
    // Taken before the move for the same reason as in EvLButtonUp. A true result means the old
    // entry is still there and has to go.
    HTREEITEM entry = item->entry;
    if (item->MoveTo(target)) DeleteEntry(entry);
}

// ---------------------------------------------------------------- folders on views

void QVTreeView::DropFolderOnWindow(const TPoint& screen)
{
    // DropDevice uses this point when the chosen device's command arrives, because by then the
    // pointer has moved to the menu.
    savedDropPoint = screen;
    HWND window = ::WindowFromPoint(POINT{screen.x, screen.y});
    Item* folder = DraggedItem();
    if (!folder || !IsViewWindowHandle(window)) return;
    HMENU menu = ::CreatePopupMenu();
    FillDropMenu(menu, folder);
    seam::TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, HWindow);
    ::DestroyMenu(menu);
}

// Mirrors the folder's subtree as nested menus. An entry with children becomes a submenu, and one
// without becomes a command carrying its id. The submenus belong to the menu they are appended to,
// so destroying the top menu frees them too.
void QVTreeView::FillDropMenu(HMENU menu, Item* folder)
{
    if (!folder || !folder->entry) return;
    for (HTREEITEM child = FirstChild(folder->entry); child; child = NextSibling(child)) {
        Item* item = ItemFromHandle(child);
        if (!item) continue;
        if (!FirstChild(child)) {
            // Views, wizard files and empty folders carry -1, which no handler takes.
            ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(static_cast<UINT>(item->CommandId())),
                          item->name.data());
        } else {
            HMENU sub = ::CreatePopupMenu();
            FillDropMenu(sub, item);
            ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item->name.data());
        }
    }
}

// ---------------------------------------------------------------- moves and copies

bool QVTreeView::IsWithin(HTREEITEM entry, HTREEITEM folder)
{
    // The walk starts at the entry itself, so a folder counts as within itself. That stops a
    // folder from being dropped onto its own entry.
    for (HTREEITEM h = entry; h; h = ParentEntry(h))
        if (h == folder) return true;
    return false;
}

// Moves the file on disk first and changes the tree only if that worked. It makes a new item under
// the target and leaves the old entry to the caller, who must delete it when this returns true.
bool QVTreeView::MoveFileTo(Item* item, Item* target)
{
    if (!item || !target || !item->entry || !target->entry) return false;
    RWCString newPath = JoinPath(target->path, FileNameOf(item->path));
    // Letting go over the folder the file is already in does nothing. This comes before the
    // privilege check, so such a drop brings up no message.
    if (ParentEntry(item->entry) == target->entry) return false;
    if (!RequireDesigner() || !InsideRoot(item, newPath)) return false;
    if (!::MoveFileA(item->path.data(), newPath.data())) {
        ShowLastError();
        return false;
    }
    // NewItem makes an item of the same class for the new path. Depth 0 with an explicit parent
    // keeps InsertItem from changing the target folder's pictures.
    HTREEITEM h = InsertItem(item->NewItem(newPath, this), 0, TVI_SORT, target->entry);
    SortChildren(nullptr);
    MarkMenuDirty();
    if (h) {
        Select(h, TVGN_CARET);
        Select(h, TVGN_DROPHILITE);
    }
    // True even if no entry could be inserted: the file has left its old place, so the old entry
    // must go in any case.
    return true;
}

// Unlike MoveFileTo, this keeps the Item objects and hangs them on new entries, then removes the
// old entry itself. It therefore returns false on every path, and callers must not delete anything
// afterwards.
bool QVTreeView::MoveFolderTo(Item* item, Item* target)
{
    if (!item || !target || !item->entry || !target->entry) return false;
    RWCString newPath = JoinPath(target->path, item->name);
    if (ParentEntry(item->entry) == target->entry) return false;
    if (IsWithin(target->entry, item->entry)) {
        ShowMessageBox(HWindow, ("The folder '" + item->name + "' cannot be moved into itself.").data(), nullptr,
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!RequireDesigner() || !InsideRoot(item, newPath)) return false;
    if (!::MoveFileA(item->path.data(), newPath.data())) {
        ShowLastError();
        return false;
    }
    HTREEITEM old = item->entry;
    char text[260] = "";
    TVINSERTSTRUCTA ins = {};
    // Reads the old entry with its text, pictures, state and item pointer into the structure that
    // is then inserted. Until the pointer is cleared below, both entries refer to the same item.
    ins.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
    ins.item.hItem = old;
    ins.item.pszText = text;
    ins.item.cchTextMax = sizeof text;
    ins.item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    ::SendMessageA(control, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&ins.item));
    ins.item.mask &= ~TVIF_HANDLE;
    ins.hParent = target->entry;
    // Inserting at the front is enough, as SortChildren puts the entries in order at the end.
    ins.hInsertAfter = TVI_FIRST;
    HTREEITEM h = reinterpret_cast<HTREEITEM>(::SendMessageA(control, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    item->path = newPath;
    if (!h) {
        // The folder moved but no entry could be made: the tree is read again.
        RefreshTree();
        return false;
    }
    // The children must be moved over before the old entry is deleted, because deleting an entry
    // takes everything below it along.
    MoveChildren(old, newPath, h);
    // The old entry gives up its pointer first. Otherwise the item would go with that entry,
    // though the new one uses it.
    TVITEMA clear = {};
    clear.mask = TVIF_HANDLE | TVIF_PARAM;
    clear.hItem = old;
    clear.lParam = 0;
    ::SendMessageA(control, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&clear));
    DeleteEntry(old);
    item->entry = h;
    // The drag record follows the item to its new entry, so that it does not keep a deleted
    // handle.
    if (draggedEntry.lParam == reinterpret_cast<LPARAM>(item)) draggedEntry.hItem = h;
    SortChildren(nullptr);
    MarkMenuDirty();
    Select(h, TVGN_CARET);
    Select(h, TVGN_DROPHILITE);
    return false;
}

// Rebuilds the subtree level by level under the new parent, correcting each item's path on the
// way. The old entries stay in place during the walk, so NextSibling keeps working, and they
// disappear when MoveFolderTo deletes the old top entry.
void QVTreeView::MoveChildren(HTREEITEM oldParent, const RWCString& newParentPath, HTREEITEM newParent)
{
    for (HTREEITEM child = FirstChild(oldParent); child; child = NextSibling(child)) {
        Item* item = ItemFromHandle(child);
        if (!item) continue;
        // A folder's name is its last path part, but a file's name lacks the extension, so for
        // files the part is cut from the path. This must happen before the recursion, which builds
        // on item->path.
        item->path = JoinPath(newParentPath, IsFolder(item) ? item->name : FileNameOf(item->path));
        char text[260] = "";
        TVINSERTSTRUCTA ins = {};
        ins.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
        ins.item.hItem = child;
        ins.item.pszText = text;
        ins.item.cchTextMax = sizeof text;
        ins.item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
        ::SendMessageA(control, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&ins.item));
        ins.item.mask &= ~TVIF_HANDLE;
        ins.hParent = newParent;
        ins.hInsertAfter = TVI_FIRST;
        HTREEITEM h = reinterpret_cast<HTREEITEM>(::SendMessageA(control, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
        if (!h) continue; // the item goes with its old entry
        item->entry = h;
        // As in MoveFolderTo, the pointer is cleared so that deleting the old entry leaves the
        // item alive.
        TVITEMA clear = {};
        clear.mask = TVIF_HANDLE | TVIF_PARAM;
        clear.hItem = child;
        clear.lParam = 0;
        ::SendMessageA(control, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&clear));
        if (IsFolder(item)) MoveChildren(child, item->path, h);
    }
}

void QVTreeView::CopyFileTo(Item* item, Item* target)
{
    if (!item || !target || !item->entry || !target->entry) return;
    RWCString newPath = JoinPath(target->path, FileNameOf(item->path));
    if (ParentEntry(item->entry) == target->entry) return;
    if (!RequireDesigner() || !InsideRoot(item, newPath)) return;
    // TRUE makes the copy fail when the target file exists, so nothing is overwritten and the user
    // sees the system's error.
    if (!::CopyFileA(item->path.data(), newPath.data(), TRUE)) {
        ShowLastError();
        return;
    }
    InsertItem(item->NewItem(newPath, this), 0, TVI_SORT, target->entry);
    SortChildren(nullptr);
    MarkMenuDirty();
}

void QVTreeView::CopyFolderTo(Item* item, Item* target)
{
    if (!item || !target || !item->entry || !target->entry) return;
    RWCString newPath = JoinPath(target->path, item->name);
    if (ParentEntry(item->entry) == target->entry) return;
    // A copy inside its own source would copy itself without end.
    if (IsWithin(target->entry, item->entry)) {
        ShowMessageBox(HWindow, ("The folder '" + item->name + "' cannot be copied into itself.").data(), nullptr,
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!RequireDesigner() || !InsideRoot(item, newPath)) return;
    // An existing folder of that name makes this fail, so a copy is never merged into one already
    // there.
    if (!::CreateDirectoryA(newPath.data(), nullptr)) {
        ShowLastError();
        return;
    }
    Item* copy = item->NewItem(newPath, this);
    // On failure InsertItem has already deleted the copy, so it must not be touched again. The
    // folder made on disk stays, without its contents.
    if (!InsertItem(copy, 0, TVI_SORT, target->entry)) {
        SortChildren(nullptr);
        MarkMenuDirty();
        return;
    }
    CopyFolderContents(item, copy);
    SortChildren(nullptr);
    MarkMenuDirty();
}

void QVTreeView::CopyFolderContents(Item* source, Item* destination)
{
    if (!source || !destination || !source->entry) return;
    std::vector<Item*> sources;
    for (HTREEITEM child = FirstChild(source->entry); child; child = NextSibling(child))
        if (Item* item = ItemFromHandle(child)) sources.push_back(item);
    // Cleared for each copy. The walk stores its first error here, and ShowLastError reads the
    // thread's last error, so the value is put back below after later calls may have changed it.
    copyError = 0;
    if (!CopyContentsFrom(sources, destination)) {
        ::SetLastError(copyError);
        ShowLastError();
    }
}

// Goes on after a failure, so one unreadable file does not stop the rest. The result is false if
// any file or folder below could not be copied on disk.
bool QVTreeView::CopyContentsFrom(const std::vector<Item*>& sources, Item* destination)
{
    // The walk takes the entries as they stood before any copy was made, so
    // nothing inserted meanwhile is copied again.
    bool ok = true;
    for (Item* item : sources) {
        if (IsFolder(item)) {
            RWCString path = JoinPath(destination->path, item->name);
            if (!::CreateDirectoryA(path.data(), nullptr)) {
                // Only the first error is kept, as a single message is shown for the whole copy.
                if (!copyError) copyError = ::GetLastError();
                ok = false;
                continue;
            }
            // The inner list is gathered before the new folder gets its entry, which keeps the
            // rule above at each level.
            std::vector<Item*> inner;
            for (HTREEITEM child = FirstChild(item->entry); child; child = NextSibling(child))
                if (Item* i = ItemFromHandle(child)) inner.push_back(i);
            Item* copy = item->NewItem(path, this);
            if (!InsertItem(copy, 0, TVI_SORT, destination->entry)) continue;
            if (!CopyContentsFrom(inner, copy)) ok = false;
        } else {
            RWCString path = JoinPath(destination->path, FileNameOf(item->path));
            if (!::CopyFileA(item->path.data(), path.data(), TRUE)) {
                if (!copyError) copyError = ::GetLastError();
                ok = false;
                continue;
            }
            InsertItem(item->NewItem(path, this), 0, TVI_SORT, destination->entry);
        }
    }
    return ok;
}
