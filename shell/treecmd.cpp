// The tree view's context menu, clicks, keys and label editing, and the file
// commands behind them: open, rename, delete, duplicate and new folder.
#include "shell/treeview.h"
#include "shell/user.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include "qv/strtools.h"
#include <cstring>

namespace {
// Posted rather than sent by OnEndLabelEdit, so it is handled after the control has finished with
// the notification.
const UINT EditAgainMessage = WM_USER + 200;
const char* const NewFolderName = "Untitled Folder";

// Removes every trailing backslash, so a drive root "C:\" becomes "C:". Callers that need a folder
// path again must add one backslash, as JoinPath does: "C:\" and "x" give "C:\x".
RWCString WithoutTrailingBackslash(const RWCString& path)
{
    RWCString p = path;
    while (p.length() > 0 && p[p.length() - 1] == '\\') p.remove(p.length() - 1);
    return p;
}

RWCString JoinPath(const RWCString& folder, const RWCString& name)
{
    return WithoutTrailingBackslash(folder) + "\\" + name;
}

// The path up to and including its last backslash.
RWCString FolderOf(const RWCString& path)
{
    // With no backslash the folder is empty and FileNameOf returns the whole path, so the two
    // parts joined always give the path back. For "C:\a\b.dvc" the last one is at 4: the folder is
    // "C:\a\" and the name "b.dvc".
    size_t slash = path.last('\\');
    return slash == RW_NPOS ? RWCString() : path(0, slash + 1);
}

RWCString FileNameOf(const RWCString& path)
{
    size_t slash = path.last('\\');
    return slash == RW_NPOS ? path : path(slash + 1, path.length() - slash - 1);
}

RWCString FullPath(const RWCString& path)
{
    char buf[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(path.data(), sizeof buf, buf, nullptr);
    // Zero means failure, and a value as large as the buffer or larger means the path did not fit.
    // Both give an empty string, which InsideRoot takes as outside the root.
    if (n == 0 || n >= sizeof buf) return RWCString();
    return WithoutTrailingBackslash(RWCString(buf));
}

// A name the user typed for a file or folder: no path, no wildcard, no
// device separator, not empty and not one of the folder's own links.
bool IsPlainName(const RWCString& name)
{
    if (name.isNull() || name == "." || name == "..") return false;
    for (size_t i = 0; i < name.length(); ++i) {
        // Without the cast, characters from 0x80 up could turn negative and be refused as control
        // characters. The test against 32 also catches a zero, which strchr would otherwise find
        // at the end of its list.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || std::strchr("\\/:*?\"<>|", c)) return false;
    }
    return true;
}

bool IsFolderLink(const RWCString& path)
{
    DWORD a = ::GetFileAttributesA(WithoutTrailingBackslash(path).data());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Tells the user about the refusal itself, so callers just return when the answer is false.
bool RequireDesigner()
{
    if (HasPrivilege(PRIV_DESIGNER_BIT)) return true;
    InsufficientPrivilege();
    return false;
}
} // namespace

// ---------------------------------------------------------------- notifications

LRESULT QVTreeView::EvNotify(WPARAM, LPARAM lp)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (!hdr || !control || hdr->hwndFrom != control) return DefaultProcessing();
    switch (hdr->code) {
    case NM_CLICK: return OnClick();
    case NM_RCLICK: return OnRightClick();
    case NM_DBLCLK: return OnDoubleClick();
    case TVN_KEYDOWN: return OnKeyDown(*reinterpret_cast<const NMTVKEYDOWN*>(lp));
    case TVN_BEGINLABELEDITA: return OnBeginLabelEdit(*reinterpret_cast<const NMTVDISPINFOA*>(lp));
    case TVN_ENDLABELEDITA: return OnEndLabelEdit(*reinterpret_cast<const NMTVDISPINFOA*>(lp));
    // The new item and the drag point lie at the same place in both forms.
    case TVN_BEGINDRAGA:
    case TVN_BEGINDRAGW: BeginDrag(*reinterpret_cast<const NMTREEVIEWA*>(lp)); return 0;
    case TVN_BEGINRDRAGA:
    case TVN_BEGINRDRAGW: BeginRightDrag(*reinterpret_cast<const NMTREEVIEWA*>(lp)); return 0;
    case TVN_DELETEITEMA:
    case TVN_DELETEITEMW:
        // The handle and parameter of the old item lie at the same place in both forms.
        OnDeleteItem(*reinterpret_cast<const NMTREEVIEWA*>(lp));
        return 0;
    default: return DefaultProcessing();
    }
}

// Runs when the control drops an entry and is where the entry's Item is freed. Each handle or
// pointer kept in the view that refers to it is cleared first; a new member that remembers an
// entry or Item has to be cleared here too.
void QVTreeView::OnDeleteItem(const NMTREEVIEWA& info)
{
    Item* item = reinterpret_cast<Item*>(info.itemOld.lParam);
    HTREEITEM h = info.itemOld.hItem;
    // TVI_LAST is a valid insert position, so an insertion that uses lastInserted after this goes
    // to the end instead of naming a deleted entry.
    if (h && h == lastInserted) lastInserted = TVI_LAST;
    for (HTREEITEM& d : lastPerDepth)
        if (d == h) d = nullptr;
    if (h && h == dropTarget) dropTarget = nullptr;
    if (h && h == editAgain) editAgain = nullptr;
    if (!item) return;
    // A deleted root is forgotten at once: its lookups and menu find nothing.
    if (item == devicesRoot) devicesRoot = nullptr;
    if (item == viewsRoot) viewsRoot = nullptr;
    if (reinterpret_cast<Item*>(draggedEntry.lParam) == item) std::memset(&draggedEntry, 0, sizeof draggedEntry);
    delete item;
}

// Uses the cursor's position at the time of the call, not the one of the click. The point is
// converted to HWindow's client coordinates, so the hit test relies on the control's client area
// starting at the same corner.
HTREEITEM QVTreeView::EntryUnderCursor()
{
    if (!control) return nullptr;
    POINT p;
    if (!seam::GetCursorPos(&p)) return nullptr;
    ::ScreenToClient(HWindow, &p);
    TVHITTESTINFO hit = {};
    hit.pt = p;
    return reinterpret_cast<HTREEITEM>(::SendMessageA(control, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

QVTreeView::Item* QVTreeView::Selected()
{
    return control ? ItemFromHandle(TreeView_GetSelection(control)) : nullptr;
}

LRESULT QVTreeView::OnClick()
{
    HTREEITEM h = EntryUnderCursor();
    if (!h) return 0;
    // Caret and highlight are both cleared first, so choosing the entry that was already selected
    // is a change of selection again.
    Select(nullptr, TVGN_CARET);
    Select(nullptr, TVGN_DROPHILITE);
    // Highlighted before it becomes the caret: some controls ignore any
    // selection request for the caret entry.
    Select(h, TVGN_DROPHILITE);
    Select(h, TVGN_CARET);
    return 0;
}

LRESULT QVTreeView::OnRightClick()
{
    HTREEITEM h = EntryUnderCursor();
    if (!h) return 0;
    // The entry becomes the caret before the menu opens, because the commands find their target
    // through Selected().
    Select(h, TVGN_CARET);
    Item* item = ItemFromHandle(h);
    if (!item || item->kind == KindWizard) return 1;
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING | (item->kind == KindDevice ? MF_GRAYED : 0), 100, "Open");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 102, "Delete");
    ::AppendMenuA(menu, MF_STRING, 101, "Rename");
    ::AppendMenuA(menu, MF_STRING | (item->kind == KindFolder ? MF_GRAYED : 0), 107, "Duplicate");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 103, "Insert Folder");
    POINT p = {};
    seam::GetCursorPos(&p);
    // Without a flag asking for the command to be returned, the choice reaches HWindow as a
    // WM_COMMAND message, so the result is not used here.
    seam::TrackPopupMenu(menu, 0, p.x, p.y, HWindow);
    ::DestroyMenu(menu);
    return 1;
}

LRESULT QVTreeView::OnDoubleClick()
{
    if (Item* item = ItemFromHandle(EntryUnderCursor())) item->DoubleClick();
    return 0;
}

LRESULT QVTreeView::OnKeyDown(const NMTVKEYDOWN& key)
{
    if (key.wVKey == VK_DELETE) CmDelete();
    return 0;
}

LRESULT QVTreeView::OnBeginLabelEdit(const NMTVDISPINFOA&)
{
    // Nonzero refuses the edit.
    if (!RequireDesigner()) return 1;
    // OnEndLabelEdit acts on an end notification while this is set and clears it, so a refused
    // edit must leave it false.
    labelEditOpen = true;
    return 0;
}

LRESULT QVTreeView::EvEditAgain(WPARAM, LPARAM)
{
    // The entry is kept here, not in the message, so one deleted meanwhile
    // is never touched.
    HTREEITEM h = editAgain;
    // Cleared before the editor opens, since another refused name sets it again. OnDeleteItem
    // clears it when the entry goes, and then nothing is reopened.
    editAgain = nullptr;
    if (h) EditLabel(h);
    return 0;
}

// Renames the file or folder on disk first and then brings the entry into line. The answer is 0 in
// every case, which tells the control to drop the typed text; after a successful rename the label
// is therefore set here.
LRESULT QVTreeView::OnEndLabelEdit(const NMTVDISPINFOA& info)
{
    // One answer per edit: a control that tells of the end again while its
    // editor goes away is not heard twice.
    if (!labelEditOpen) return 0;
    labelEditOpen = false;
    // A null text means the user cancelled the edit, so there is nothing to check or reopen.
    if (!info.item.pszText) return 0;
    HTREEITEM h = info.item.hItem ? info.item.hItem : (control ? TreeView_GetSelection(control) : nullptr);
    Item* item = ItemFromHandle(h);
    if (!item || !RequireDesigner()) return 0;
    RWCString text(info.item.pszText);
    // The editor opens again once the control has closed this one.
    auto again = [&] {
        editAgain = h;
        PostMessage(EditAgainMessage, 0, 0);
    };
    if (!IsPlainName(text)) {
        ShowMessageBox(HWindow,
                       ("\"" + text + "\" cannot be used as a name. A name may not be empty, \".\" or \"..\", "
                                      "nor hold any of the characters \\ / : * ? \" < > |.").data(),
                       "Rename", MB_OK | MB_ICONEXCLAMATION);
        again();
        return 0;
    }
    // The typed text replaces the name without its extension: for "C:\v\a.dvc" with extension
    // ".dvc", typing "b" gives "C:\v\b.dvc".
    RWCString newPath = FolderOf(item->path) + text + item->extension;
    if (!InsideRoot(item, newPath)) {
        again();
        return 0;
    }
    // A move onto another existing file fails, so a rename does not overwrite. The entry's fields
    // are untouched until the move has succeeded.
    if (!::MoveFileA(item->path.data(), newPath.data())) {
        ShowLastError();
        again();
        return 0;
    }
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = h;
    tv.pszText = const_cast<char*>(text.data());
    ::SendMessageA(control, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    item->path = newPath;
    item->name = text;
    // The key must follow the new name before SortChildren runs, or the entry would be sorted by
    // its old one.
    item->sortKey = NaturalSortKey(text);
    UpdateChildPaths(newPath, h);
    SortChildren(nullptr);
    MarkMenuDirty();
    return 0;
}

// Entries hold full paths, so renaming a folder has to reach everything below it. Each folder's
// path is rebuilt before its children's, which build on it: when "C:\v\a" becomes "C:\v\b",
// "C:\v\a\s\x.dvc" becomes "C:\v\b\s\x.dvc". Nothing is changed on disk.
void QVTreeView::UpdateChildPaths(const RWCString& parentPath, HTREEITEM parent)
{
    for (HTREEITEM child = FirstChild(parent); child; child = NextSibling(child)) {
        Item* item = ItemFromHandle(child);
        if (!item) continue;
        if (item->kind == KindFolder) {
            item->path = JoinPath(parentPath, item->name);
            UpdateChildPaths(item->path, child);
        } else {
            // The file keeps the name it has on disk (a ".dvcx" stays one).
            item->path = JoinPath(parentPath, FileNameOf(item->path));
        }
    }
}

// The gate the file commands pass before they touch the disk. It shows its own message when it
// refuses, so callers add none.
bool QVTreeView::InsideRoot(Item* item, const RWCString& path)
{
    HTREEITEM top = item ? item->entry : nullptr;
    // Climbs to the topmost entry above the item, whose path is the folder the item may not leave.
    for (HTREEITEM up = ParentEntry(top); up; up = ParentEntry(up)) top = up;
    Item* root = ItemFromHandle(top);
    RWCString rootPath = root ? FullPath(root->path) : RWCString();
    RWCString full = FullPath(path);
    // Both paths are made absolute first, so ".." cannot hide a way out. The character after the
    // root's length must be a backslash: with root "C:\Views", "C:\views\a.dvc" passes, but
    // "C:\Views2\a.dvc" has "2" at index 8 and fails. The root itself counts as inside, and an
    // empty path on either side as outside.
    bool inside = !rootPath.isNull() && !full.isNull() &&
                  (full.compareTo(rootPath, RWCString::ignoreCase) == 0 ||
                   (full.length() > rootPath.length() && full[rootPath.length()] == '\\' &&
                    full(0, rootPath.length()).compareTo(rootPath, RWCString::ignoreCase) == 0));
    if (!inside)
        ShowMessageBox(HWindow,
                       ("\"" + path + "\" lies outside the folder \"" + (root ? root->path : RWCString()) +
                        "\"; nothing was changed.").data(),
                       nullptr, MB_OK | MB_ICONEXCLAMATION);
    return inside;
}

// ---------------------------------------------------------------- commands

void QVTreeView::CmOpen()
{
    if (Item* item = Selected()) item->Open();
}

void QVTreeView::CmRename()
{
    Item* item = Selected();
    if (!item || !RequireDesigner()) return;
    // This just opens the editor; the rename itself happens in OnEndLabelEdit when the edit ends.
    EditLabel(item->entry);
}

void QVTreeView::CmDelete()
{
    Item* item = Selected();
    if (!item || !RequireDesigner()) return;
    if (!InsideRoot(item, item->path)) return;
    // Kept apart from item, because deleting the entry leads to OnDeleteItem, which frees the
    // Item; item must not be used after DeleteEntry.
    HTREEITEM h = item->entry;
    if (item->kind == KindFolder) {
        RWCString question = "Delete '" + item->path + "' and all its subdirectories from hard drive?";
        if (ShowMessageBox(HWindow, question.data(), "Delete Directory", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // A folder link goes itself; what it points to is never entered.
        if (!IsFolderLink(item->path)) DeleteFolderContents(item->path);
        // Removing a directory succeeds when it is empty, so whatever DeleteFolderContents could
        // not delete makes this fail, and the entry is then refilled instead of removed.
        if (::RemoveDirectoryA((WithoutTrailingBackslash(item->path) + "\\").data())) {
            DeleteEntry(h);
        } else {
            ShowLastError();
            // The folder stays: its entry shows what is left of it.
            RefillFolder(item);
        }
    } else {
        RWCString question = "Delete '" + item->name + "' from hard drive?";
        if (ShowMessageBox(HWindow, question.data(), "Delete Device", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (::DeleteFileA(item->path.data()))
            DeleteEntry(h);
        else
            ShowLastError();
    }
    MarkMenuDirty();
}

// Empties the folder but leaves the folder itself to the caller. A file that cannot be deleted is
// passed over without a message; it shows up when removing its folder fails.
void QVTreeView::DeleteFolderContents(const RWCString& folder)
{
    {
        QVfsIterator files(folder, "*.*");
        while (files.Next())
            if (!(files.Data().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileA(files.Path().data());
    }
    QVdirectoryIterator folders(folder, "*.*");
    // Works from the bottom up, as a folder must be empty before it can be removed. The iterator
    // must not yield "." or "..", or the recursion would enter this folder again or its parent.
    while (folders.Next()) {
        RWCString path = folders.Path();
        // A link to another folder is removed below without being entered, so the files it points
        // to stay.
        if (!(folders.Data().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteFolderContents(path);
        if (!::RemoveDirectoryA((path + "\\").data())) ShowLastError();
    }
}

void QVTreeView::CmDuplicate()
{
    Item* item = Selected();
    if (!item || !RequireDesigner()) return;
    item->Duplicate();
    MarkMenuDirty();
}

void QVTreeView::DuplicateFile(Item* item)
{
    if (!item || !item->entry) return;
    // "C:\v\a.dvc" becomes "C:\v\Copy of a.dvc", before MakeUniqueFileName adjusts the path.
    RWCString newPath = WithoutTrailingBackslash(FolderOf(item->path)) + "\\Copy of " + item->name + item->extension;
    MakeUniqueFileName(newPath);
    if (!InsideRoot(item, newPath)) return;
    // TRUE makes the copy fail if the target exists, so a file that appears after the name was
    // chosen is not overwritten.
    if (!::CopyFileA(item->path.data(), newPath.data(), TRUE)) {
        ShowLastError();
        return;
    }
    InsertItem(item->NewItem(newPath, this), 0, TVI_SORT, ParentEntry(item->entry));
    SortChildren(nullptr);
}

void QVTreeView::CmInsertFolder()
{
    Item* item = Selected();
    if (!item || !RequireDesigner()) return;
    RWCString path;
    HTREEITEM parent, after;
    // A selected folder takes the new one as its first child; for any other item the new folder
    // goes beside it, directly after it in the same parent.
    if (item->kind == KindFolder) {
        path = JoinPath(item->path, NewFolderName);
        parent = item->entry;
        after = TVI_FIRST;
    } else {
        path = FolderOf(item->path) + NewFolderName;
        parent = ParentEntry(item->entry);
        after = item->entry;
    }
    MakeUniqueFileName(path);
    if (!InsideRoot(item, path)) return;
    if (!::CreateDirectoryA(path.data(), nullptr)) {
        ShowLastError();
        return;
    }
    // The entry is added once the directory exists on disk. The new Item belongs to its entry from
    // then on and is freed by OnDeleteItem.
    HTREEITEM h = InsertItem(new DirItem(path, this, NewFolderName), 0, after, parent);
    if (h) {
        Select(h, TVGN_CARET);
        // Opens the editor on the new entry at once, so the user's own name goes through the same
        // checks and rename as any other label edit.
        EditLabel(h);
    }
    MarkMenuDirty();
}
