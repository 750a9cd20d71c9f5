// Parent objects: blocks owning a child view that opens in a window of its
// own, blocks with external nodes on their edges, and the wireable parent
// whose nodes continue inside its child view.
#pragma once
#include "document/objprety.h"
#include "document/view.h"
#include "link/qvpassword.h"

enum {
    BlockSingleClick = 0x01,
    BlockDoubleClick = 0x02,
    BlockOpenBits = 0x0F,
    BlockLocked = 0x08,
    BlockWindowOpen = 0x10,
    BlockExclusive = 0x20,
    BlockPassword = 0x40,
};

enum {
    AttrBlockFlags = 1007,
    AttrChildView = 8001,
    AttrBlockPassword = 6009,
    AttrNodeCounts = 9001,
    AttrOldNodeCounts = 4004,
    AttrLeftNode = 8003,
    AttrTopNode = 8004,
    AttrRightNode = 8005,
    AttrBottomNode = 8006,
    AttrHierarchyFlags = 1020,
};

enum { PageBlock = 0x10, PageNodes = 0x20, PageMisc = 0x200 };
enum { HierarchyNoSubPresetDomain = 0x01 };

// Lists and counts in the order left (audio inputs), top (control inputs),
// right (audio outputs), bottom (control outputs).
enum { NodeLists = 4 };
// The nodes of one list of a block: they stand 12 units apart along a side,
// which a view file's 16-bit coordinates hold no further than this.
enum { MaxBlockNodes = 32767 / 12 };

// The request a parent hands its child view's node matching. The lists are
// copies: the destructor empties them and leaves the nodes alone.
struct RectifyNodeInfo {
    int mode; // 1 by port id, 0 by number
    QVView* view;
    QVObject* owner;
    long counts[NodeLists];
    QVObjectList lists[NodeLists];

    RectifyNodeInfo() : mode(1), view(nullptr), owner(nullptr), counts{0, 0, 0, 0} {}
    ~RectifyNodeInfo();
    RectifyNodeInfo(const RectifyNodeInfo&) = delete;
    RectifyNodeInfo& operator=(const RectifyNodeInfo&) = delete;
};

class QVParentObject : public QVPrettyObject {
public:
    QVParentObject();
    ~QVParentObject() override;

    static QVCollectable* Creator();
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 50; }
    QVObject* NewInstance() override { return new QVParentObject; }
    void CountForProgress(long* counter) override;
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    long GetId(int kind) override;
    void ForEach(VisitorInfo* info) override;
    void Show() override;
    void Hide() override;
    void Gesture(GestureInfo* info) override;
    bool Query(int code) override;
    bool GetInfo(int code, void* data) override;
    const char* GetTypeName() override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;
    void AccessText(TextAccessInfo* info) override;
    void PaintMarks(PaintInfo* info) override;

    void OpenChildWindow();
    void CloseChildWindow();

    QVView* GetChildView() const { return childview; }
    unsigned short GetBlockFlags() const { return blockFlags; }
    void SetBlockFlags(unsigned short f) { blockFlags = f; }
    const QVPassword& GetPassword() const { return password; }
    void SetPassword(const char* s) { password = s ? s : ""; }
    unsigned long GetSetId() const { return setId; }
    unsigned long GetChannelId() const { return chanId; }
    unsigned long GetAlgorithmId() const { return algId; }
    void SetIds(unsigned long set, unsigned long chan, unsigned long alg)
    {
        setId = set;
        chanId = chan;
        algId = alg;
    }

protected:
    bool PasswordAccepted();

    unsigned long setId, chanId, algId;
    QVPassword password;
    QVView* childview;
    unsigned short blockFlags;
};

class QVParentWithNodesObject : public QVParentObject {
public:
    QVParentWithNodesObject();
    ~QVParentWithNodesObject() override;

    static void ClassInit() {}
    static void ClassExit() {}

    void CountForProgress(long* counter) override;
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void Show() override;
    void Hide() override;
    void ForEach(VisitorInfo* info) override;
    void Move(MoveInfo* info) override;
    void UpdateSize() override;
    TSize GetNaturalSize() override;
    bool Query(int code) override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;
    void CollectNodes(RWTPtrSlist<QVObject>& nodes) override;

    // Makes the node lists follow the counts.
    virtual void RectifyNodes();

    long GetCount(int list) const { return counts[list] < 0 ? 0 : counts[list]; }
    void SetCount(int list, long n) { counts[list] = n; }
    const QVObjectList& Nodes(int list) const { return nodes[list]; }
    void LayoutNodes();

protected:
    // The four counts from the file; one above the limit is damage, refused
    // before registration would make and match its nodes.
    void RestoreCounts(RestoreInfo* info, long limit);

    long counts[NodeLists];
    QVObjectList nodes[NodeLists];
};

class QVHierarchialParentObject : public QVParentWithNodesObject {
public:
    QVHierarchialParentObject();
    ~QVHierarchialParentObject() override;

    static QVCollectable* Creator();
    static QVCollectable* MenuCreator();
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 51; }
    QVObject* NewInstance() override { return new QVHierarchialParentObject; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    bool Query(int code) override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;
    void RectifyNodes() override;

    unsigned short GetHierarchyFlags() const { return hierarchyFlags; }
    void SetHierarchyFlags(unsigned short f) { hierarchyFlags = f; }

protected:
    unsigned short hierarchyFlags;
};
