// The device-library pane at the left of the main frame: the library folder
// and the views folder beside it as one tree of folders, devices, views and
// wizard files, naturally sorted, with its pictures, the folders' remembered
// expanded state, the devices' command ids and the device menu built from
// them. The entries mirror the files on disk; what the user changes through
// the pane is done on disk first.
#pragma once
#include "link/qvglobal.h"
#include "platform/rwstring.h"
#include "platform/twindow.h"
#include <commctrl.h>
#include <vector>

// The key by which entries sort: every run of fewer than five digits is
// padded with leading zeros to five, so Amp2 (Amp00002) sorts before Amp10.
RWCString NaturalSortKey(const RWCString& name);

// The sub-folders of a folder, those whose names begin with "." left out.
class QVdirectoryIterator : public QVfsIterator {
public:
    QVdirectoryIterator(const RWCString& directory, const RWCString& pattern) : QVfsIterator(directory, pattern) {}
    bool Accept() override;
};

class QVTreeView : public TWindow {
public:
    // The pictures, in the order of the image list.
    enum { PicOpen, PicClosed, PicStandard, PicDeluxe, PicOptions, PicView, PicWizard, PicExtern, PicCount };
    enum { KindDevice = 1, KindView = 2, KindFolder = 3, KindWizard = 4 };
    static constexpr int FirstDeviceId = 3100;
    static constexpr int LastDeviceId = 4000;

    // What one entry of the control stands for; the entry's parameter. The
    // tree view owns the items and frees each with its entry.
    class Item {
    public:
        explicit Item(QVTreeView* owner);
        virtual int CommandId() { return -1; }
        virtual Item* NewItem(const RWCString& path, QVTreeView* owner);
        // Dropped at a screen point on a window: whether the entry stays.
        virtual bool Drop(const TPoint& screen, HWND window) { return true; }
        virtual void GetImages(TVITEMA& tv);
        virtual void DoubleClick() {}
        virtual bool DragOver(const TPoint& screen, HWND window) { return false; }
        // Whether the caller deletes the old entry.
        virtual bool MoveTo(Item* target) { return true; }
        virtual void Open() {}
        virtual void CopyTo(Item* target) {}
        virtual void Duplicate() {}
        virtual ~Item() {}

        QVTreeView* owner;
        RWCString path;
        RWCString name;
        RWCString sortKey;
        RWCString extension;
        int kindPicture = 0;
        int picture = 0, selectedPicture = 0;
        HTREEITEM entry = nullptr;
        int kind = 0;
        int commandId = -1;
    };

    class DeviceItem : public Item {
    public:
        DeviceItem(const RWCString& path, QVTreeView* owner);
        int CommandId() override { return commandId; }
        Item* NewItem(const RWCString& path, QVTreeView* owner) override;
        bool Drop(const TPoint& screen, HWND window) override;
        bool DragOver(const TPoint& screen, HWND window) override;
        bool MoveTo(Item* target) override;
        void CopyTo(Item* target) override;
        void Duplicate() override;
    };

    class ViewItem : public Item {
    public:
        ViewItem(const RWCString& path, QVTreeView* owner);
        Item* NewItem(const RWCString& path, QVTreeView* owner) override;
        bool Drop(const TPoint& screen, HWND window) override;
        void DoubleClick() override;
        bool DragOver(const TPoint& screen, HWND window) override;
        bool MoveTo(Item* target) override;
        void Open() override;
        void CopyTo(Item* target) override;
        void Duplicate() override;
    };

    class DirItem : public Item {
    public:
        DirItem(const RWCString& path, QVTreeView* owner, const char* label);
        Item* NewItem(const RWCString& path, QVTreeView* owner) override;
        bool Drop(const TPoint& screen, HWND window) override;
        bool DragOver(const TPoint& screen, HWND window) override;
        bool MoveTo(Item* target) override;
        void Open() override;
        void CopyTo(Item* target) override;
    };

    class WizardItem : public Item {
    public:
        WizardItem(const RWCString& path, QVTreeView* owner, const char* label);
        Item* NewItem(const RWCString& path, QVTreeView* owner) override;
        bool Drop(const TPoint& screen, HWND window) override;
        bool DragOver(const TPoint& screen, HWND window) override;
    };

    explicit QVTreeView(TWindow* parent);
    ~QVTreeView() override;

    // The one tree view, rebuilt from disk; nothing when there is none.
    static void Refresh();
    // Every entry gone, the fill state and the device ids restarted.
    void Reset();
    // The folder of the views: "Views" beside the device library folder.
    static RWCString GetViewsFolder();

    // Saves the width ("TreeWidth") and the expanded folders; always agrees.
    bool CanClose() override;
    // The width while the frame shows the tree, else 0.
    int VisibleWidth();

    // The device menu, rebuilt from the Devices root (the handle in every case).
    static HMENU BuildDeviceMenu();
    void MarkMenuDirty() { menuDirty = true; }
    void RebuildMenuIfDirty();
    bool IsMenuDirty() const { return menuDirty; }
    HMENU DeviceMenu() const { return deviceMenu; }
    // The file of the device below the Devices root that carries the id, or "".
    static RWCString DeviceFileForCommand(int id);
    Item* FindByCommand(int id, Item* folder);
    // A device file just defined: its entry first in the Devices root, its
    // label opened so the user names it at once.
    void AddFile(const RWCString& path);
    // The ids the tree's own command handling drops on a view window.
    static bool HandlesDeviceCommand(UINT id) { return id >= (UINT)FirstDeviceId && id <= (UINT)LastDeviceId; }

    // The system's text for the thread's last error, captioned "GetLastError".
    void ShowLastError();

    Item* ItemFromHandle(HTREEITEM entry);
    HWND Control() const { return control; }
    Item* DevicesRoot() const { return devicesRoot; }
    Item* ViewsRoot() const { return viewsRoot; }
    int Picture(int which) const { return pictures[which]; }
    int NextDeviceCommandId() const { return nextDeviceId; }
    HCURSOR DropCursor() const { return cursors[1]; }

    void SortChildren(HTREEITEM parent);
    HTREEITEM InsertItem(Item* item, int depth, HTREEITEM insertAfter = nullptr, HTREEITEM parent = nullptr);
    void FillFolder(int depth, const RWCString& folder, const RWCString& pattern);
    void FillDeviceMenu(HMENU menu, Item* folder);
    void SaveExpandedState(Item* item, UINT state);
    void SaveExpandedStates(HTREEITEM root);

    // The context menu's commands and the control's notifications.
    void CmOpen();
    void CmRename();
    void CmDelete();
    void CmInsertFolder();
    void CmDuplicate();
    void UpdateChildPaths(const RWCString& parentPath, HTREEITEM parent);
    void DeleteFolderContents(const RWCString& folder);

    // Dragging entries onto folders, view windows and the MDI client area.
    enum { DragTimer = 101, ScrollZone = 25, LeftDragPeriod = 150, RightDragPeriod = 300 };
    void BeginDrag(const NMTREEVIEWA& info);
    void BeginRightDrag(const NMTREEVIEWA& info);
    void EndDrag();
    // 1 near the control's top edge, 2 near its bottom edge, else 0.
    int AutoScrollZone();
    void DropFolderOnWindow(const TPoint& screen);
    void FillDropMenu(HMENU menu, Item* folder);
    void MoveChildren(HTREEITEM oldParent, const RWCString& newParentPath, HTREEITEM newParent);
    void CopyFolderContents(Item* source, Item* destination);
    static TPoint ToDragImageCoords(HWND lockWindow, const TPoint& screen);
    bool IsDragging() const { return leftDrag || rightDrag; }
    bool IsLeftDrag() const { return leftDrag; }
    bool IsRightDrag() const { return rightDrag; }
    Item* DraggedItem() const { return reinterpret_cast<Item*>(draggedEntry.lParam); }
    HTREEITEM DropTarget() const { return dropTarget; }
    const TPoint& SavedDropPoint() const { return savedDropPoint; }

    // What the items' drag operations share: the folder under the pointer
    // highlighted as the drop target; the drag picture shown at the point.
    void HighlightFolderAt(const TPoint& screen);
    void ShowDragImageAt(const TPoint& screen);
    // The point lies strictly inside the frame's MDI client area.
    bool InsideClientArea(const TPoint& screen);
    bool MoveFileTo(Item* item, Item* target);
    bool MoveFolderTo(Item* item, Item* target);
    void CopyFileTo(Item* item, Item* target);
    void CopyFolderTo(Item* item, Item* target);

    // Copies a device or view file under "Copy of " its name, beside it.
    void DuplicateFile(Item* item);
    // Opens a view file as a configuration (privilege 4).
    void OpenView(Item* item);
    // Whether a path this item's command builds stays inside the item's root
    // folder (the root itself counts as inside); says so when it does not.
    bool InsideRoot(Item* item, const RWCString& path);

protected:
    const char* GetClassName() override { return "QVTreeView"; }
    void GetWindowClass(WNDCLASSA& wc) override;
    void SetupWindow() override;
    void CleanupWindow() override;
    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    void EvSize(UINT sizeType, const TSize& size);
    LRESULT EvNotify(WPARAM wp, LPARAM lp);
    LRESULT EvEditAgain(WPARAM wp, LPARAM lp);

    void EvMouseMove(UINT modKeys, const TPoint& point);
    void EvLButtonUp(UINT modKeys, const TPoint& point);
    void EvRButtonUp(UINT modKeys, const TPoint& point);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvTimer(UINT timerId);
    void CmCopyHere();
    void CmMoveHere();
    void CmCancelDrop() {}

    LRESULT OnClick();
    LRESULT OnRightClick();
    LRESULT OnDoubleClick();
    LRESULT OnKeyDown(const NMTVKEYDOWN& key);
    LRESULT OnBeginLabelEdit(const NMTVDISPINFOA& info);
    LRESULT OnEndLabelEdit(const NMTVDISPINFOA& info);
    void OnDeleteItem(const NMTREEVIEWA& info);

private:
    HTREEITEM EntryUnderCursor();
    Item* Selected();
    HTREEITEM ParentEntry(HTREEITEM entry);
    HTREEITEM FirstChild(HTREEITEM entry);
    HTREEITEM NextSibling(HTREEITEM entry);
    void Select(HTREEITEM entry, UINT how);
    void EditLabel(HTREEITEM entry);
    void DeleteEntry(HTREEITEM entry);
    // The entries below a folder made anew from what is on disk.
    void RefillFolder(Item* folder);
    void DropDevice(UINT id);
    void StartDrag(const NMTREEVIEWA& info, bool right);
    void ClearDropHighlight();
    // The entry lies at or below the folder entry.
    bool IsWithin(HTREEITEM entry, HTREEITEM folder);
    bool CopyContentsFrom(const std::vector<Item*>& sources, Item* destination);
    void RefreshTree();

    HTREEITEM dropTarget = nullptr;
    HTREEITEM lastInserted = TVI_FIRST;
    std::vector<HTREEITEM> lastPerDepth;
    HIMAGELIST imageList = nullptr;
    HIMAGELIST dragImage = nullptr;
    HWND dragLockWindow = nullptr;
    int pictures[PicCount];
    HCURSOR cursors[4];
    TPoint savedDropPoint;
    int nextDeviceId = FirstDeviceId;
    bool leftDrag = false, rightDrag = false;
    TVITEMA draggedEntry;
    HWND control = nullptr;
    HMENU deviceMenu = nullptr;
    bool menuDirty = false;
    bool labelEditOpen = false;
    HTREEITEM editAgain = nullptr;
    Item* devicesRoot = nullptr;
    Item* viewsRoot = nullptr;
    bool dragImageShown = false;
    // The first failure of a folder copy's contents, reported once.
    DWORD copyError = 0;

    DECLARE_RESPONSE_TABLE(QVTreeView);
};

// The program's tree view, or null.
QVTreeView* GetTreeView();
