/*
 * Shows the device library and the views folder as one tree, each entry carrying a pointer to an
 * Item that is freed along with it. RefreshTree empties the control, inserts the two roots and
 * lets FillFolder read the disk recursively through InsertItem, after which SortChildren sets the
 * order. Changes to the tree mark the device menu dirty, and it is rebuilt from the entries when
 * next needed. Command ids tie menu choices back to device items. Expanded folders are remembered
 * on disk by marker files, so CanClose has to run before a refresh that should keep them open.
 */
#include "shell/treeview.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "shell/viewwinsvc.h"
#include "config/cfgmgr.h"
#include "config/cfgwin.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <cstdio>
#include <cstring>

namespace {
// The tree constructed last, or null. The static methods and free functions work through it and
// must allow for null.
QVTreeView* g_treeView = nullptr;

// An empty hidden file of this name inside a folder means the folder was expanded. Only its
// presence counts.
const char* const MarkerFile = "secretCookieFile.cok";
// Folder items made by fills carry a label that never shows: their paths
// never end with a backslash.
const char* const PlaceholderLabel = "Folder";

// SetupWindow stores the picture loaded from position i in pictures[i], so the order here must
// follow the Pic constants. Each name also needs a second bitmap with "_MASK" added.
const char* const BitmapNames[QVTreeView::PicCount] = {
    "OPEN_BITMAP", "CLOSED_BITMAP", "STANDARD_BITMAP", "DELUXE_BITMAP",
    "OPTIONS_BITMAP", "VIEW_BITMAP", "WIZ_BITMAP", "EXTERN_BITMAP"};

// An empty path stays empty.
RWCString WithoutTrailingBackslash(const RWCString& path)
{
    RWCString p = path;
    while (p.length() > 0 && p[p.length() - 1] == '\\') p.remove(p.length() - 1);
    return p;
}

// A folder and a name joined with one backslash, whether or not the folder
// ends with one (the library folder does).
RWCString JoinPath(const RWCString& folder, const RWCString& name)
{
    return WithoutTrailingBackslash(folder) + "\\" + name;
}

// A path that ends with a backslash gives an empty name, and DirItem then falls back to its label.
RWCString FileNameOf(const RWCString& path)
{
    size_t slash = path.last('\\');
    return slash == RW_NPOS ? path : path(slash + 1, path.length() - slash - 1);
}

// Compares the sort keys byte by byte, so capitals come before small letters, and a key that is
// the beginning of another comes first. An entry without an item sorts ahead of those with one.
int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM)
{
    const QVTreeView::Item* x = reinterpret_cast<const QVTreeView::Item*>(a);
    const QVTreeView::Item* y = reinterpret_cast<const QVTreeView::Item*>(b);
    if (!x || !y) return x ? 1 : (y ? -1 : 0);
    const RWCString& kx = x->sortKey;
    const RWCString& ky = y->sortKey;
    size_t n = kx.length() < ky.length() ? kx.length() : ky.length();
    int c = std::memcmp(kx.data(), ky.data(), n);
    if (c) return c;
    return kx.length() < ky.length() ? -1 : (kx.length() > ky.length() ? 1 : 0);
}
} // namespace

// Pads each run of digits to five with zeros, so that plain byte comparison orders numbers by
// value: "Pump 2" becomes "Pump 00002" and sorts before "Pump 10", which becomes "Pump 00010".
// Runs of five or more digits stay as they are.
RWCString NaturalSortKey(const RWCString& name)
{
    RWCString key;
    const char* s = name.data();
    size_t n = name.length(), i = 0;
    while (i < n) {
        size_t start = i;
        while (i < n && !(s[i] >= '0' && s[i] <= '9')) ++i;
        key.append(s + start, i - start);
        start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        size_t run = i - start;
        if (run > 0 && run < 5) key.append('0', 5 - run);
        key.append(s + start, run);
    }
    return key;
}

// Lets only folders through. The test for a leading dot drops "." and "..", without which the fill
// would never end, and also any folder whose name starts with a dot.
bool QVdirectoryIterator::Accept()
{
    return (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && find.cFileName[0] != '.';
}

QVTreeView* GetTreeView() { return g_treeView; }

void RefreshTreeView()
{
    if (!g_treeView) return;
    // Called for what it saves, not for its answer: the markers written here let the rebuilt tree
    // open the same folders again. Refresh alone does not write them.
    g_treeView->CanClose();
    QVTreeView::Refresh();
}

// ---------------------------------------------------------------- items

QVTreeView::Item::Item(QVTreeView* o) : owner(o) {}

// The base item has no use for a path. The derived classes override this so that moves and copies
// create an item of the same class.
QVTreeView::Item* QVTreeView::Item::NewItem(const RWCString&, QVTreeView* o) { return new Item(o); }

// These two pictures are meant for the parent's entry, which InsertItem changes when a child
// arrives. The item's own entry shows kindPicture.
void QVTreeView::Item::GetImages(TVITEMA& tv)
{
    tv.iImage = picture;
    tv.iSelectedImage = selectedPicture;
}

// Sets up a device from its path alone, without opening the file. The command id and the device
// kind are given only if the extension matches.
QVTreeView::DeviceItem::DeviceItem(const RWCString& p, QVTreeView* o) : Item(o)
{
    path = p;
    extension = ".dvc";
    picture = o->Picture(PicClosed);
    selectedPicture = o->Picture(PicOpen);
    RWCString drive, dir, ext;
    SplitPath(p, drive, dir, name, ext);
    if (ext.contains(".dvc", RWCString::ignoreCase)) {
        // Ids are handed out in order of creation and start over at each Reset, so an id is good
        // only until the next refresh.
        commandId = o->nextDeviceId++;
        kind = KindDevice;
        size_t dot = name.last('.');
        // The part after the last dot in the name selects the picture: "Pump.Deluxe.dvc" has the
        // name "Pump.Deluxe" and so the suffix "Deluxe". A name without a dot is searched whole.
        RWCString suffix = dot == RW_NPOS ? name : name(dot + 1, name.length() - dot - 1);
        static const struct { const char* text; int picture; } marks[] = {
            {"Options", PicOptions}, {"[E]", PicExtern}, {"Standard", PicStandard},
            {"Simple", PicStandard}, {"Deluxe", PicDeluxe}};
        kindPicture = o->Picture(PicStandard);
        // The first match in the table wins, so a suffix holding both "Options" and "Deluxe" gets
        // the options picture. With no match the standard picture stays.
        for (const auto& m : marks)
            if (suffix.contains(m.text, RWCString::ignoreCase)) {
                kindPicture = o->Picture(m.picture);
                break;
            }
    }
    sortKey = NaturalSortKey(name);
}

QVTreeView::Item* QVTreeView::DeviceItem::NewItem(const RWCString& p, QVTreeView* o) { return new DeviceItem(p, o); }
void QVTreeView::DeviceItem::Duplicate() { owner->DuplicateFile(this); }

QVTreeView::ViewItem::ViewItem(const RWCString& p, QVTreeView* o) : Item(o)
{
    path = p;
    extension = ".qvw";
    picture = o->Picture(PicClosed);
    selectedPicture = o->Picture(PicOpen);
    RWCString drive, dir, ext;
    SplitPath(p, drive, dir, name, ext);
    sortKey = NaturalSortKey(name);
    if (ext.contains(".qvw", RWCString::ignoreCase)) {
        kindPicture = o->Picture(PicView);
        kind = KindView;
    }
}

QVTreeView::Item* QVTreeView::ViewItem::NewItem(const RWCString& p, QVTreeView* o) { return new ViewItem(p, o); }
void QVTreeView::ViewItem::DoubleClick() { owner->OpenView(this); }
void QVTreeView::ViewItem::Open() { owner->OpenView(this); }
void QVTreeView::ViewItem::Duplicate() { owner->DuplicateFile(this); }

// The label is used only when the path yields no name, as for the library folder, whose path ends
// with a backslash and which therefore shows as "Devices".
QVTreeView::DirItem::DirItem(const RWCString& p, QVTreeView* o, const char* label) : Item(o)
{
    path = p;
    kindPicture = picture = o->Picture(PicClosed);
    selectedPicture = o->Picture(PicOpen);
    kind = KindFolder;
    name = FileNameOf(p);
    if (name.isNull()) name = label;
    sortKey = NaturalSortKey(name);
}

QVTreeView::Item* QVTreeView::DirItem::NewItem(const RWCString& p, QVTreeView* o)
{
    return new DirItem(p, o, PlaceholderLabel);
}

void QVTreeView::DirItem::Open()
{
    // An item not yet in the tree, or a tree without its control, is left alone.
    if (entry && owner->Control())
        ::SendMessageA(owner->Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(entry));
}

QVTreeView::WizardItem::WizardItem(const RWCString& p, QVTreeView* o, const char*) : Item(o)
{
    path = p;
    extension = ".wiz";
    // All three pictures are the wizard's, so in a fill a wizard file also gives its picture to
    // the folder it is in, until a later child changes it again.
    kindPicture = picture = selectedPicture = o->Picture(PicWizard);
    kind = KindWizard;
    RWCString drive, dir, ext;
    SplitPath(p, drive, dir, name, ext);
}

QVTreeView::Item* QVTreeView::WizardItem::NewItem(const RWCString& p, QVTreeView* o)
{
    return new WizardItem(p, o, PlaceholderLabel);
}

// ---------------------------------------------------------------- window

DEFINE_RESPONSE_TABLE1(QVTreeView, TWindow)
    EV_WM_SIZE,
    EV_MESSAGE(WM_NOTIFY, EvNotify),
    EV_MESSAGE(WM_USER + 200, EvEditAgain),
    EV_COMMAND(100, CmOpen),
    EV_COMMAND(101, CmRename),
    EV_COMMAND(102, CmDelete),
    EV_COMMAND(103, CmInsertFolder),
    EV_COMMAND(107, CmDuplicate),
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_RBUTTONUP,
    EV_WM_KEYDOWN,
    EV_WM_TIMER,
    EV_COMMAND(104, CmCopyHere),
    EV_COMMAND(105, CmMoveHere),
    EV_COMMAND(106, CmCancelDrop),
END_RESPONSE_TABLE;

QVTreeView::QVTreeView(TWindow* parent) : TWindow(parent)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Attr.X = Attr.Y = 0;
    Attr.W = ReadSettingInt("TreeWidth", 200);
    Attr.H = 0;
    // No picture is loaded until SetupWindow has run, and -1 stands for that.
    for (int& p : pictures) p = -1;
    std::memset(&draggedEntry, 0, sizeof draggedEntry);
    // The slots are fixed: 0 for places that refuse a drop, 1 for those that accept it, 2 for the
    // cursor saved while dragging, and 3 the arrow shown over folders.
    cursors[0] = ::LoadCursorA(nullptr, IDC_NO);
    cursors[1] = ::LoadCursorA(GetInstanceHandle(), "SCREWDRIVER");
    cursors[2] = nullptr;
    cursors[3] = ::LoadCursorA(nullptr, IDC_ARROW);
    deviceMenu = ::CreatePopupMenu();
    Reset();
    g_treeView = this;
}

QVTreeView::~QVTreeView()
{
    // The items go with their entries, while this object still takes the
    // control's notifications.
    if (control && ::IsWindow(control)) Reset();
    if (imageList) ImageList_Destroy(imageList);
    if (deviceMenu && ::IsMenu(deviceMenu)) ::DestroyMenu(deviceMenu);
    // A newer tree may have taken the global over, so it is cleared only if it still points here.
    if (g_treeView == this) g_treeView = nullptr;
}

void QVTreeView::GetWindowClass(WNDCLASSA& wc)
{
    TWindow::GetWindowClass(wc);
    wc.hbrBackground = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

void QVTreeView::SetupWindow()
{
    TWindow::SetupWindow();
    // The tree view class has to be registered before the control can be created.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    control = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "Tree View",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                                0, 0, Attr.W, Attr.H, HWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)),
                                GetInstanceHandle(), nullptr);
    imageList = ImageList_Create(16, 16, ILC_MASK, 8, 3);
    if (imageList) {
        HINSTANCE inst = GetInstanceHandle();
        for (int i = 0; i < PicCount; ++i) {
            HBITMAP image = ::LoadBitmapA(inst, BitmapNames[i]);
            HBITMAP mask = ::LoadBitmapA(inst, (RWCString(BitmapNames[i]) + "_MASK").data());
            pictures[i] = ImageList_Add(imageList, image, mask);
            // ImageList_Add copies the bitmaps into the list, so both are freed at once.
            if (image) ::DeleteObject(image);
            if (mask) ::DeleteObject(mask);
        }
        if (control) ::SendMessageA(control, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList));
    }
}

void QVTreeView::CleanupWindow()
{
    // Empties the tree while the control still exists, so that the items are released. Setting
    // control to null afterwards makes the destructor skip this step and the other methods do
    // nothing.
    if (control && ::IsWindow(control)) Reset();
    control = nullptr;
    TWindow::CleanupWindow();
}

void QVTreeView::EvSize(UINT, const TSize& size)
{
    Attr.W = size.cx;
    Attr.H = size.cy;
    if (control) ::SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives 0 while the frame hides the tree or when the parent is not the frame, though Attr.W keeps
// the real width.
int QVTreeView::VisibleWidth()
{
    QVFrameWindow* frame = dynamic_cast<QVFrameWindow*>(Parent);
    return frame && frame->TreeShown() ? Attr.W : 0;
}

// Returns null for a null handle, for an entry the control does not know, and for one whose
// pointer was cleared during a folder move, so callers have to check the result.
QVTreeView::Item* QVTreeView::ItemFromHandle(HTREEITEM entry)
{
    if (!entry || !control) return nullptr;
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE | TVIF_PARAM;
    tv.hItem = entry;
    if (!::SendMessageA(control, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
    return reinterpret_cast<Item*>(tv.lParam);
}

HTREEITEM QVTreeView::ParentEntry(HTREEITEM entry)
{
    return control && entry ? TreeView_GetParent(control, entry) : nullptr;
}
// A null entry means the root of the control, which lets SortChildren start at the top level with
// nullptr.
HTREEITEM QVTreeView::FirstChild(HTREEITEM entry)
{
    return control ? TreeView_GetChild(control, entry ? entry : TVI_ROOT) : nullptr;
}
HTREEITEM QVTreeView::NextSibling(HTREEITEM entry) { return control ? TreeView_GetNextSibling(control, entry) : nullptr; }

// The second argument chooses between the caret and the drop highlight. A null entry asks for
// none.
void QVTreeView::Select(HTREEITEM entry, UINT how)
{
    if (control) ::SendMessageA(control, TVM_SELECTITEM, how, reinterpret_cast<LPARAM>(entry));
}

void QVTreeView::EditLabel(HTREEITEM entry)
{
    if (control && entry) ::SendMessageA(control, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(entry));
}

// Removes the entry with everything below it. Their items go too, so no pointer to them may be
// used afterwards.
void QVTreeView::DeleteEntry(HTREEITEM entry)
{
    if (control && entry) ::SendMessageA(control, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(entry));
}

// ---------------------------------------------------------------- filling

void QVTreeView::Reset()
{
    // TVI_ROOT stands for all entries. The two root pointers are cleared next because the items
    // behind them are gone.
    if (control) DeleteEntry(TVI_ROOT);
    devicesRoot = viewsRoot = nullptr;
    lastInserted = TVI_FIRST;
    // Slot d holds the entry inserted last at depth d, and InsertItem finds the parent for depth d
    // + 1 there. Ten slots are only a start, as InsertItem enlarges the list for deeper folders.
    lastPerDepth.assign(10, nullptr);
    nextDeviceId = FirstDeviceId;
}

// Views lies next to the library folder. The device path ends with a backslash, so the first cut
// removes only that and the second the folder's name: "C:\QV\Lib\" becomes "C:\QV\Lib", then
// "C:\QV", and the result is "C:\QV\Views".
RWCString QVTreeView::GetViewsFolder()
{
    RWCString folder = GetDevicePath();
    size_t slash = folder.last('\\');
    if (slash != RW_NPOS) folder = folder(0, slash);
    slash = folder.last('\\');
    if (slash != RW_NPOS) folder = folder(0, slash);
    return folder + "\\Views";
}

void QVTreeView::Refresh()
{
    if (g_treeView) g_treeView->RefreshTree();
}

void QVTreeView::RefreshTree()
{
    QVcursorWait wait;
    // Redrawing is off during the fill and must be turned on again below, followed by a full
    // repaint.
    if (control) ::SendMessageA(control, WM_SETREDRAW, FALSE, 0);
    Reset();
    if (control) {
        RWCString library = GetDevicePath();
        Item* root = new DirItem(library, this, "Devices");
        // The root goes in first, as its handle in slot 0 is the parent for the entries that
        // FillFolder adds at depth 1. If this fails the item is already deleted, and devicesRoot
        // stays null.
        if (InsertItem(root, 0)) {
            devicesRoot = root;
            FillFolder(1, library, "*.*");
        }
        RWCString views = GetViewsFolder();
        root = new DirItem(views, this, "Views");
        if (InsertItem(root, 0)) {
            viewsRoot = root;
            FillFolder(1, views, "*.*");
        }
        SortChildren(nullptr);
        ::SendMessageA(control, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(control, nullptr, TRUE);
    }
    // The device ids were handed out anew, so a menu built earlier no longer matches them.
    MarkMenuDirty();
}

// Adds the folder's files first and then each subfolder with its contents. A call for some depth
// writes only the slots of that depth and deeper, so slot depth - 1 keeps pointing to the folder
// being filled, even after returning from a subfolder.
void QVTreeView::FillFolder(int depth, const RWCString& folder, const RWCString& pattern)
{
    {
        // The braces end this iterator before the recursion starts, so it is not kept alive
        // through the levels below.
        QVfsIterator files(folder, pattern);
        while (files.Next()) {
            // A folder named like a file is shown once, as a folder.
            if (files.Data().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            RWCString path = files.Path();
            RWCString drive, dir, name, ext;
            SplitPath(path, drive, dir, name, ext);
            Item* item = nullptr;
            if (ext.contains(".qvw", RWCString::ignoreCase))
                item = new ViewItem(path, this);
            else if (ext.contains(".dvc", RWCString::ignoreCase))
                item = new DeviceItem(path, this);
            else if (ext.contains(".wiz", RWCString::ignoreCase))
                item = new WizardItem(path, this, PlaceholderLabel);
            // Files with other extensions, the marker file among them, leave item null and are not
            // shown.
            if (item) InsertItem(item, depth);
        }
    }
    QVdirectoryIterator folders(folder, "*.*");
    while (folders.Next()) {
        // A folder link may lead back to a folder above it: links are left
        // out, as Delete leaves them unentered.
        if (folders.Data().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        RWCString path = folders.Path();
        if (InsertItem(new DirItem(path, this, PlaceholderLabel), depth)) FillFolder(depth + 1, path, pattern);
    }
}

// Takes ownership of the item: it either ends up in the tree or is deleted here. After a null
// result the caller must not use the pointer.
HTREEITEM QVTreeView::InsertItem(Item* item, int depth, HTREEITEM insertAfter, HTREEITEM parent)
{
    if (!item) return nullptr;
    if (!control || depth < 0) {
        delete item;
        return nullptr;
    }
    if (lastPerDepth.size() < static_cast<size_t>(depth) + 1) lastPerDepth.resize(depth + 1, nullptr);
    // Callers that pass no position get one after the last entry inserted. The fills depend on
    // SortChildren afterwards for the final order.
    if (!insertAfter) insertAfter = lastInserted ? lastInserted : TVI_LAST;
    // In a fill the parent comes from the slot one level up: depth 2 uses the entry last inserted
    // at depth 1. Moves and copies name their parent and pass depth 0.
    if (!parent) parent = depth > 0 ? lastPerDepth[depth - 1] : TVI_ROOT;
    if (!parent) parent = TVI_ROOT;

    TVINSERTSTRUCTA ins = {};
    ins.hParent = parent;
    ins.hInsertAfter = insertAfter;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = const_cast<char*>(item->name.data());
    ins.item.iImage = ins.item.iSelectedImage = item->kindPicture;
    ins.item.lParam = reinterpret_cast<LPARAM>(item);
    HTREEITEM h = reinterpret_cast<HTREEITEM>(::SendMessageA(control, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    if (!h) {
        delete item;
        return nullptr;
    }
    item->entry = h;
    lastInserted = h;
    lastPerDepth[depth] = h;
    // During a fill each child gives its folder the pictures from GetImages, which for devices,
    // views and folders are the closed and open ones.
    if (depth > 0 && parent != TVI_ROOT) {
        TVITEMA tv = {};
        tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.hItem = parent;
        item->GetImages(tv);
        ::SendMessageA(control, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    }
    // For a file the joined path cannot exist, so only folders are marked as expanded. The state
    // is set directly, because in a fill the folder has no children yet that could be expanded.
    if (FileExists(JoinPath(item->path, MarkerFile).data())) {
        TVITEMA tv = {};
        tv.mask = TVIF_HANDLE | TVIF_STATE;
        tv.hItem = h;
        tv.state = tv.stateMask = TVIS_EXPANDED;
        ::SendMessageA(control, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    }
    return h;
}

void QVTreeView::SortChildren(HTREEITEM parent)
{
    if (!control) return;
    TVSORTCB sort = {};
    sort.hParent = parent ? parent : TVI_ROOT;
    sort.lpfnCompare = CompareItems;
    ::SendMessageA(control, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    // The control sorts one level per message, so folders with children are handled by recursion.
    for (HTREEITEM child = FirstChild(parent); child; child = NextSibling(child))
        if (FirstChild(child)) SortChildren(child);
}

void QVTreeView::RefillFolder(Item* folder)
{
    if (!folder || !folder->entry) return;
    // The first child is asked for anew each time, since a deleted entry can no longer lead to its
    // sibling.
    for (HTREEITEM child = FirstChild(folder->entry); child; child = FirstChild(folder->entry)) DeleteEntry(child);
    lastInserted = TVI_LAST;
    lastPerDepth.assign(10, nullptr);
    // The folder takes slot 0 whatever its real level, so filling at depth 1 hangs the entries
    // directly under it. The device ids are not reset, which keeps new ones apart from those in
    // the rest of the tree.
    lastPerDepth[0] = folder->entry;
    FillFolder(1, folder->path, "*.*");
    // Later inserts must not start from an entry of this fill that may have been deleted by then.
    lastInserted = TVI_LAST;
    SortChildren(nullptr);
}

// ---------------------------------------------------------------- markers

void QVTreeView::SaveExpandedState(Item* item, UINT state)
{
    if (!item) return;
    RWCString marker = JoinPath(item->path, MarkerFile);
    if (state & TVIS_EXPANDED) {
        // CREATE_ALWAYS refuses to replace a hidden file unless the hidden attribute is passed
        // again, so the flag is needed for repeated saves too. If the file cannot be created, the
        // folder simply shows closed next time.
        HANDLE h = ::CreateFileA(marker.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    } else {
        ::DeleteFileA(marker.data());
    }
}

void QVTreeView::SaveExpandedStates(HTREEITEM root)
{
    // Handles the entries below the given one, not that entry itself, which is why CanClose saves
    // the two roots separately.
    for (HTREEITEM child = FirstChild(root); child; child = NextSibling(child)) {
        Item* item = ItemFromHandle(child);
        if (item && item->kind == KindFolder)
            SaveExpandedState(item, TreeView_GetItemState(control, child, TVIS_EXPANDED));
        SaveExpandedStates(child);
    }
}

// Never prevents closing. It stores the tree's width and the expanded state of the folders, and
// RefreshTreeView uses it for that as well.
bool QVTreeView::CanClose()
{
    WriteSettingInt("TreeWidth", Attr.W);
    if (!control) return true;
    for (Item* root : {devicesRoot, viewsRoot})
        if (root && root->entry) {
            SaveExpandedState(root, TreeView_GetItemState(control, root->entry, TVIS_EXPANDED));
            SaveExpandedStates(root->entry);
        }
    return true;
}

// ---------------------------------------------------------------- device menu

void QVTreeView::FillDeviceMenu(HMENU menu, Item* folder)
{
    if (!folder || !folder->entry) return;
    for (HTREEITEM child = FirstChild(folder->entry); child; child = NextSibling(child)) {
        Item* item = ItemFromHandle(child);
        if (!item) continue;
        // Only a device without children becomes a command. Everything else, empty folders and
        // view files included, gets a submenu, which may be empty.
        if (!FirstChild(child) && item->kind == KindDevice) {
            ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(item->CommandId()), item->name.data());
        } else {
            HMENU sub = ::CreatePopupMenu();
            FillDeviceMenu(sub, item);
            ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item->name.data());
        }
    }
}

// Empties and refills the same menu, so a handle given out earlier stays valid. DeleteMenu also
// destroys the submenus it removes, so none are left over.
HMENU QVTreeView::BuildDeviceMenu()
{
    QVTreeView* tree = g_treeView;
    if (!tree) return nullptr;
    // A deleted Devices root leaves the menu empty until the next refresh.
    while (::DeleteMenu(tree->deviceMenu, 0, MF_BYPOSITION)) {}
    if (tree->devicesRoot) tree->FillDeviceMenu(tree->deviceMenu, tree->devicesRoot);
    tree->menuDirty = false;
    return tree->deviceMenu;
}

// Changes to the tree only set the flag, so several in a row cost a single rebuild.
void QVTreeView::RebuildMenuIfDirty()
{
    if (menuDirty) BuildDeviceMenu();
}

// Searches depth first below the folder without testing the folder itself, and returns the first
// match or null.
QVTreeView::Item* QVTreeView::FindByCommand(int id, Item* folder)
{
    // -1 is what every entry but a device carries.
    if (id < 0 || !folder || !folder->entry) return nullptr;
    for (HTREEITEM child = FirstChild(folder->entry); child; child = NextSibling(child)) {
        Item* item = ItemFromHandle(child);
        if (!item) continue;
        if (item->CommandId() == id) return item;
        if (Item* found = FindByCommand(id, item)) return found;
    }
    return nullptr;
}

RWCString QVTreeView::DeviceFileForCommand(int id)
{
    QVTreeView* tree = g_treeView;
    // Without a tree, a Devices root or a matching device the result is an empty string, which
    // callers have to check for.
    if (!tree || !tree->devicesRoot) return RWCString();
    Item* item = tree->FindByCommand(id, tree->devicesRoot);
    return item ? item->path : RWCString();
}

void QVTreeView::AddFile(const RWCString& path)
{
    RWCString drive, dir, name, ext;
    SplitPath(path, drive, dir, name, ext);
    if (ext.contains(".qvw", RWCString::ignoreCase)) return;
    // Only device files are added here, and only while the Devices root has its entry.
    if (!ext.contains(".dvc", RWCString::ignoreCase) || !devicesRoot || !devicesRoot->entry) return;
    HTREEITEM h = InsertItem(new DeviceItem(path, this), 0, TVI_FIRST, devicesRoot->entry);
    if (!h) return;
    // The new entry is selected and its label opened for editing, so the user can name the device
    // right away.
    Select(h, TVGN_CARET);
    EditLabel(h);
}

// ---------------------------------------------------------------- commands

LRESULT QVTreeView::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    // Only the tree's own pop-up menus speak to it; the frame's commands that
    // pass by on their way from the focus are not the tree's.
    if (IsRouted()) return DefaultProcessing();
    // Device ids come from the menu shown when a folder is dropped on a view window. The fixed
    // commands go on to the response table.
    if (HandlesDeviceCommand(id)) {
        DropDevice(id);
        return 0;
    }
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
}

void QVTreeView::DropDevice(UINT id)
{
    for (Item* root : {devicesRoot, viewsRoot}) {
        if (!root) continue;
        // The id alone does not tell which root the device is under, so both are searched.
        Item* item = FindByCommand(static_cast<int>(id), root);
        if (!item) continue;
        QVcursorWait wait;
        // A copy of the path, so that the insertion does not depend on the item staying in the
        // tree.
        RWCString path = item->path;
        DropDeviceOnViewWindow(::WindowFromPoint(savedDropPoint), savedDropPoint.x, savedDropPoint.y, path.data());
    }
}

void QVTreeView::ShowLastError()
{
    // Read before anything else, as later calls may change it. For the same reason callers must
    // come here directly after the failure or set the error again first.
    DWORD error = ::GetLastError();
    char text[512] = "";
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
    // An error the system has no text for is shown by its number, such as "Error 1234567."
    if (!n) std::snprintf(text, sizeof text, "Error %lu.", static_cast<unsigned long>(error));
    ShowMessageBox(HWindow, text, "GetLastError", MB_OK | MB_ICONINFORMATION);
}

void QVTreeView::OpenView(Item* item)
{
    if (!item) return;
    // The user is told of a refusal here, so double click, Open and drop need no check of their
    // own.
    if (!HasPrivilege(0x4)) {
        InsufficientPrivilege();
        return;
    }
    // A double click or a drop is no command: its error is shown here.
    ReportViewErrors(HWindow, [&] { OpenConfiguration(item->path.data(), false, false); });
}
