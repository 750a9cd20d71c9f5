/*
 * Implements blocks that own a child view and, in the derived classes, four lists of external
 * nodes along their edges. The base opens and closes the child window, asks for the password and
 * passes registration on to the view. The block with nodes keeps wanted counts apart from the node
 * lists: files and properties change the counts, and RectifyNodes brings the lists in line before
 * the block is registered. The wireable parent then passes counts and lists to its child view, so
 * that the nodes inside can follow. Lists 0 to 3 are left, top, right and bottom throughout, the
 * same numbers that NodeType::Side() gives.
 */
#include "document/objparnt.h"
#include "document/editsvc.h"
#include "document/objxnode.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <memory>

namespace {
// Both the distance between neighbouring nodes and how far left and top nodes stand outside the
// block.
const int NodeStep = 12;
// RestoreAttribute gets the list back as id minus AttrLeftNode, so these ids must stay consecutive
// and in this order.
const short NodeListAttr[NodeLists] = {AttrLeftNode, AttrTopNode, AttrRightNode, AttrBottomNode};

// The side of the new node must equal the list number, because RestoreAttribute refuses a node
// whose side differs from its list.
QVExternalNodeObject* NewNode(int list)
{
    switch (list) {
    case 0: return QVExternalNodeObject::CreateAudioInput();
    case 1: return QVExternalNodeObject::CreateControlInput();
    case 2: return QVExternalNodeObject::CreateAudioOutput();
    default: return QVExternalNodeObject::CreateControlOutput();
    }
}

// Run on the objects of a view when an exclusive block opens; data is the block that opened, which
// GetInfo spares.
void CloseIfExclusive(QVObject* object, void* data) { object->GetInfo(InfoCloseChildWindows, data); }
} // namespace

RectifyNodeInfo::~RectifyNodeInfo()
{
    // The lists only borrow the nodes of the parent, so they are emptied and nothing is deleted.
    for (QVObjectList& l : lists) l.clear();
}

// ---- the block

QVParentObject::QVParentObject() : setId(0), chanId(0), algId(0), childview(new QVView), blockFlags(0) {}

// The block owns its child view; RestoreAttribute and CopyTo also delete the old one when they
// replace it.
QVParentObject::~QVParentObject() { delete childview; }

QVCollectable* QVParentObject::Creator() { return new QVParentObject; }

void QVParentObject::ClassInit() { RegisterShortHand(50, &Creator, nullptr); }

void QVParentObject::CountForProgress(long* counter)
{
    if (!counter) return;
    *counter += 1;
    if (childview) childview->CountForProgress(counter);
}

void QVParentObject::SaveAttributes(SaveInfo* info)
{
    QVPrettyObject::SaveAttributes(info);
    SaveShortAttr(info, AttrBlockFlags, static_cast<short>(blockFlags));
    if (childview) SaveObjectAttr(info, AttrChildView, childview);
    // The password is written only while its flag is set. Id and password go to the stream
    // directly, so the stream state has to be checked here.
    if (blockFlags & BlockPassword) {
        info->stream.put(static_cast<short>(AttrBlockPassword));
        password.WriteScrambled(info->stream);
        if (!info->stream.good()) throw FileError(FileError::WriteFailed);
    }
}

void QVParentObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    switch (id) {
    case AttrBlockFlags: blockFlags = static_cast<unsigned short>(RestoreShort(info)); break;
    case AttrChildView: {
        // Held by the smart pointer until it has proved to be a view, so the throw below frees it.
        std::unique_ptr<QVCollectable> read(RestoreCollectable(info));
        QVView* v = dynamic_cast<QVView*>(read.get());
        // Anything but a view would be taken for one later.
        if (!v) throw FileError(FileError::Corrupt);
        read.release();
        // Replaces the empty view made by the constructor.
        delete childview;
        childview = v;
        break;
    }
    case AttrBlockPassword:
        password.ReadScrambled(info->stream);
        // A stream that ran out counts as a failed read, any other error as a corrupt file.
        if (!info->stream.good()) throw FileError(info->stream.eof() ? FileError::ReadFailed : FileError::Corrupt);
        break;
    default: QVPrettyObject::RestoreAttribute(id, info);
    }
}

QVObject* QVParentObject::CopyTo(QVObject* other)
{
    QVPrettyObject::CopyTo(other);
    QVParentObject* p = dynamic_cast<QVParentObject*>(other);
    PRECONDITION(p != NULL);
    // Copying onto itself would delete the child view below and then try to clone it.
    if (!p || p == this) return other;
    p->blockFlags = blockFlags;
    // The target already has a view from its own constructor, which must go before the clone takes
    // its place.
    delete p->childview;
    p->childview = childview ? childview->Clone() : nullptr;
    if (p->childview && childview) p->childview->SetName(childview->GetName().data());
    p->setId = setId;
    p->chanId = chanId;
    p->algId = algId;
    p->password = password;
    return other;
}

void QVParentObject::Register(RegisterInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    // Zero means not given: with setid 3 and chanid 0 the block takes set 3 and keeps its channel
    // id.
    if (info->setid) setId = info->setid;
    if (info->chanid) chanId = info->chanid;
    if (info->algid) algId = info->algid;
    QVPrettyObject::Register(info);
    if (childview) {
        // Built after the base call, so the view is attached with the block's table and with the
        // ids just settled, and objects inside get the same set, channel and algorithm.
        RegisterInfo inside = {table, nullptr, this, setId, chanId, algId};
        childview->Attach(&inside);
    }
}

void QVParentObject::AddToTable(QVRegTable* t)
{
    QVPrettyObject::AddToTable(t);
    if (childview) childview->AddObjectsToTable(t);
}

void QVParentObject::Unregister()
{
    QVPrettyObject::Unregister();
    if (childview) childview->Detach();
}

long QVParentObject::GetId(int kind)
{
    switch (kind) {
    case RegKindVirtualSet: return static_cast<long>(setId);
    case RegKindAlgorithm: return static_cast<long>(algId);
    default: return QVPrettyObject::GetId(kind);
    }
}

void QVParentObject::ForEach(VisitorInfo* info)
{
    if (!info || !info->function) return;
    // The block comes first, then on request everything below it.
    info->function(this, info->data);
    if (info->recurse && childview) childview->ApplyToObjectsDeep(info->function, info->data);
}

void QVParentObject::Show()
{
    QVPrettyObject::Show();
    // The flag outlives the window: it tells that the window should be open whenever the block is
    // shown.
    if (blockFlags & BlockWindowOpen) OpenChildWindow();
}

void QVParentObject::Hide()
{
    QVPrettyObject::Hide();
    // With the setting off, hiding the block leaves its child window open.
    if ((blockFlags & BlockWindowOpen) && ReadSettingBool("CloseChildWindows", true)) {
        CloseChildWindow();
        // Remembered, so that the next Show opens it again.
        blockFlags |= BlockWindowOpen;
    }
}

void QVParentObject::OpenChildWindow()
{
    // Opening twice does nothing, so the others are not asked to close again either.
    if (!childview || childview->GetWindow()) return;
    childview->SetName(caption.data());
    childview->OpenWindow();
    // Passing this keeps the block's own window open while the other exclusive blocks in the same
    // view close theirs.
    if ((blockFlags & BlockExclusive) && view) view->ApplyToObjects(&CloseIfExclusive, this);
}

void QVParentObject::CloseChildWindow()
{
    if (childview && childview->GetWindow()) childview->CloseWindow();
}

bool QVParentObject::PasswordAccepted()
{
    // Each refusal is followed by InsufficientPrivilege, so callers need only act on the result.
    if (CheckLockPassword(password, nullptr, 1)) return true;
    InsufficientPrivilege();
    return false;
}

void QVParentObject::Gesture(GestureInfo* info)
{
    PRECONDITION(info != NULL);
    PRECONDITION(childview != NULL);
    if (!info || !childview) return;
    // Operations 0 and 4 count only when the matching click flag is set, while 5 applies
    // regardless. A block set to locked has neither click flag and so answers to 5 alone.
    bool applies = (info->operation == 0 && (blockFlags & BlockSingleClick)) ||
                   (info->operation == 4 && (blockFlags & BlockDoubleClick)) || info->operation == 5;
    if (!applies) return;
    bool open = childview->GetWindow() != nullptr;
    // The password guards opening only; an open window can be closed without it.
    if (!open && (blockFlags & BlockPassword) && !PasswordAccepted()) return;
    if (open) CloseChildWindow();
    else OpenChildWindow();
}

bool QVParentObject::Query(int code)
{
    switch (code) {
    case QueryCanOpen: return true;
    case QueryAcceptsGesture: return (blockFlags & BlockSingleClick) != 0;
    case QueryOpensOnDoubleClick: return (blockFlags & BlockDoubleClick) != 0;
    // Not a passive query: for a block with a password it runs the password check, and a refusal
    // is reported at once.
    case QueryHasProperties: return !(blockFlags & BlockPassword) || PasswordAccepted();
    // This and the next code only record the window state for the next Show; they open or close
    // nothing.
    case QuerySetChildWindowOpen:
        blockFlags |= BlockWindowOpen;
        Invalidate();
        return true;
    case QueryClearChildWindowOpen:
        blockFlags &= ~BlockWindowOpen;
        Invalidate();
        return true;
    default: return QVPrettyObject::Query(code);
    }
}

bool QVParentObject::GetInfo(int code, void* data)
{
    if (code == InfoCloseChildWindows) {
        // Exclusive on both sides: the opener sends this only if it is exclusive, and a block
        // without the flag ignores it. The opener knows itself by data.
        if ((blockFlags & BlockExclusive) && data != this) CloseChildWindow();
        return false;
    }
    return QVPrettyObject::GetInfo(code, data);
}

const char* QVParentObject::GetTypeName() { return "Block"; }

unsigned long QVParentObject::GetPropertyPages() { return QVPrettyObject::GetPropertyPages() | PageBlock; }

void QVParentObject::AccessText(TextAccessInfo* info)
{
    QVPrettyObject::AccessText(info);
    // Runs after the base has handled operation 2, so the view's name follows the caption as it
    // then stands.
    if (info && info->operation == 2 && childview) childview->SetName(caption.data());
}

void QVParentObject::PaintMarks(PaintInfo* info)
{
    // An open child window is shown by a stippled frame area over the block, drawn before the base
    // adds its own marks.
    if (info && info->dc && childview && childview->GetWindow()) {
        TRect r = GetBounds();
        RECT box = {r.left, r.top, r.right, r.bottom};
        DrawStippleRect(*info->dc, box, view ? view->GetBackgroundColor() : info->background);
    }
    QVPrettyObject::PaintMarks(info);
}

// ---- the block with nodes

QVParentWithNodesObject::QVParentWithNodesObject() : counts{0, 0, 0, 0} {}

QVParentWithNodesObject::~QVParentWithNodesObject()
{
    // The lists own their nodes, unlike those in RectifyNodeInfo.
    for (QVObjectList& list : nodes) {
        for (QVObject* n : list) delete n;
        list.clear();
    }
}

void QVParentWithNodesObject::CountForProgress(long* counter)
{
    QVParentObject::CountForProgress(counter);
    if (counter)
        for (int i = 0; i < NodeLists; ++i) *counter += GetCount(i);
}

void QVParentWithNodesObject::SaveAttributes(SaveInfo* info)
{
    QVParentObject::SaveAttributes(info);
    // Counts are long but stored as shorts. They are clamped because a plain cast would wrap:
    // 40000 is stored as 32767, not as -25536.
    auto stored = [](long v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); };
    SaveQuadAttr(info, AttrNodeCounts, stored(counts[0]), stored(counts[1]), stored(counts[2]), stored(counts[3]));
    // Each node is an attribute of its own whose id names the list, and reading appends, so the
    // order within a list is kept.
    for (int i = 0; i < NodeLists; ++i)
        for (QVObject* n : nodes[i]) SaveObjectAttr(info, NodeListAttr[i], n);
}

void QVParentWithNodesObject::RestoreCounts(RestoreInfo* info, long limit)
{
    short read[NodeLists];
    RestoreQuad(info, read[0], read[1], read[2], read[3]);
    // All four are tested before one is stored, so a refused file leaves the counts as they were.
    for (short n : read)
        if (n > limit) throw FileError(FileError::Corrupt);
    for (int i = 0; i < NodeLists; ++i) counts[i] = read[i];
}

void QVParentWithNodesObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    switch (id) {
    case AttrNodeCounts:
    case AttrOldNodeCounts: RestoreCounts(info, MaxBlockNodes); break;
    case AttrLeftNode:
    case AttrTopNode:
    case AttrRightNode:
    case AttrBottomNode: {
        int list = id - AttrLeftNode;
        std::unique_ptr<QVCollectable> read(RestoreCollectable(info));
        QVExternalNodeObject* node = dynamic_cast<QVExternalNodeObject*>(read.get());
        // Only an external node of the list's own side may join it.
        if (!node || !node->GetNodeType().IsComplete() || node->GetNodeType().Side() != list)
            throw FileError(FileError::Corrupt);
        // The list takes over the node here; up to this point a throw would free it.
        read.release();
        // The number of nodes read is not compared with the counts here; RectifyNodes evens out a
        // difference before registration.
        nodes[list].append(node);
        break;
    }
    default: QVParentObject::RestoreAttribute(id, info);
    }
}

QVObject* QVParentWithNodesObject::CopyTo(QVObject* other)
{
    QVParentObject::CopyTo(other);
    QVParentWithNodesObject* p = dynamic_cast<QVParentWithNodesObject*>(other);
    PRECONDITION(p != NULL);
    // Copying onto itself would append to the very list being walked and never reach its end.
    if (!p || p == this) return other;
    for (int i = 0; i < NodeLists; ++i) {
        p->counts[i] = counts[i];
        // Clones are appended, so a new target with empty lists ends up with the same nodes in the
        // same order.
        for (QVObject* n : nodes[i])
            if (QVObject* c = n->Clone()) p->nodes[i].append(c);
    }
    return other;
}

void QVParentWithNodesObject::Register(RegisterInfo* info)
{
    // Must come first: nodes added here are registered with the rest below, and the wireable
    // parent adjusts its child view here before the base attaches it.
    RectifyNodes();
    QVParentObject::Register(info);
    // Filled after the base call, so the nodes are given the table and view the block itself now
    // has.
    RegisterInfo record = {table, view, this, 0, 0, 0};
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) n->Register(&record);
    // Nodes have no layer of their own choice; they take that of the block.
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) n->SetLayer(layer);
}

void QVParentWithNodesObject::AddToTable(QVRegTable* t)
{
    // As in Register, missing nodes are made first so that they get into the table too.
    RectifyNodes();
    QVParentObject::AddToTable(t);
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) n->AddToTable(t);
}

void QVParentWithNodesObject::Unregister()
{
    // Nodes go before their block. One that was added but not yet registered is passed over.
    for (QVObjectList& list : nodes)
        for (QVObject* n : list)
            if (n->IsRegistered()) n->Unregister();
    QVParentObject::Unregister();
}

void QVParentWithNodesObject::Show()
{
    QVParentObject::Show();
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) n->Show();
}

void QVParentWithNodesObject::Hide()
{
    QVParentObject::Hide();
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) n->Hide();
}

void QVParentWithNodesObject::ForEach(VisitorInfo* info)
{
    QVParentObject::ForEach(info);
    if (!info || !info->function) return;
    // The block's own nodes are visited whether or not recurse is set, after the block and the
    // contents of its child view.
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) info->function(n, info->data);
}

void QVParentWithNodesObject::Move(MoveInfo* info)
{
    QVParentObject::Move(info);
    // Nodes are placed afresh from the block's new position instead of being shifted by a
    // distance, so no error can build up.
    LayoutNodes();
}

void QVParentWithNodesObject::UpdateSize()
{
    QVParentObject::UpdateSize();
    LayoutNodes();
}

// Sets the first node of each list at the block's corner and steps along the edge. For a block at
// 100,50 sized 60 by 40, left nodes stand at x 88 and y 50, 62, 74; top nodes at y 38 and x 100,
// 112; right nodes start at 160,50 and bottom nodes at 100,90.
void QVParentWithNodesObject::LayoutNodes()
{
    const long s = NodeStep;
    const TPoint start[NodeLists] = {TPoint(x - s, y), TPoint(x, y - s), TPoint(x + width, y),
                                     TPoint(x, y + height)};
    for (int i = 0; i < NodeLists; ++i) {
        long px = start[i].x, py = start[i].y;
        for (QVObject* n : nodes[i]) {
            MoveInfo to = {1, px, py, 1, 1, 0};
            // Moving a registered node also pulls its wires along.
            n->Move(&to);
            if (i == 0 || i == 2) py += s;
            else px += s;
        }
    }
}

TSize QVParentWithNodesObject::GetNaturalSize()
{
    TSize size = QVParentObject::GetNaturalSize();
    // Top and bottom nodes need width, left and right nodes height, and the fuller of two opposite
    // edges decides. Five left and three right nodes ask for a height of at least 60.
    long w = std::max(GetCount(1), GetCount(3)) * NodeStep;
    long h = std::max(GetCount(0), GetCount(2)) * NodeStep;
    return TSize(std::max(static_cast<long>(size.cx), w), std::max(static_cast<long>(size.cy), h));
}

bool QVParentWithNodesObject::Query(int code)
{
    return code == QueryHasNodes ? true : QVParentObject::Query(code);
}

unsigned long QVParentWithNodesObject::GetPropertyPages() { return QVParentObject::GetPropertyPages() | PageNodes; }

// Adds to whatever the list already holds. The block keeps ownership, so the caller must not
// delete the nodes.
void QVParentWithNodesObject::CollectNodes(RWTPtrSlist<QVObject>& out)
{
    for (QVObjectList& list : nodes)
        for (QVObject* n : list) out.append(n);
}

// Grows and shrinks each list at its end, so the nodes that remain keep their ids and wires. Going
// from 5 to 3 removes the fourth and fifth. When the counts already match nothing changes, so
// repeated calls do no harm.
void QVParentWithNodesObject::RectifyNodes()
{
    for (int i = 0; i < NodeLists; ++i) {
        QVObjectList& list = nodes[i];
        // The comparison below is unsigned, so GetCount has to give zero or more.
        size_t want = static_cast<size_t>(GetCount(i));
        bool changed = false;
        while (list.entries() < want) {
            list.append(NewNode(i));
            changed = true;
        }
        while (list.entries() > want) {
            QVObject* last = list.removeLast();
            // Must precede the delete, or the table would keep a pointer to a node that is gone.
            if (last->IsRegistered()) last->Unregister();
            delete last;
            changed = true;
        }
        // Numbers run from 1 in each list and are given again only when the list changed.
        if (changed && !list.isEmpty()) {
            short number = 1;
            for (QVObject* n : list) {
                n->GetInfo(InfoSetNodeNumber, &number);
                ++number;
            }
        }
    }
}

// ---- the wireable parent

QVHierarchialParentObject::QVHierarchialParentObject() : hierarchyFlags(0) {}

QVHierarchialParentObject::~QVHierarchialParentObject() {}

QVCollectable* QVHierarchialParentObject::Creator() { return new QVHierarchialParentObject; }

// Gives a new block its starting look and lets a single click open it, which Creator leaves unset.
// ClassInit registers this function, not Creator, for short hand 51.
QVCollectable* QVHierarchialParentObject::MenuCreator()
{
    QVHierarchialParentObject* p = new QVHierarchialParentObject;
    p->blockFlags = BlockSingleClick;
    p->flags = PrettyText | PrettyBlock;
    p->font = 1;
    p->layer = 4;
    return p;
}

void QVHierarchialParentObject::ClassInit() { RegisterShortHand(51, &MenuCreator, "Wireable parent"); }

void QVHierarchialParentObject::SaveAttributes(SaveInfo* info)
{
    QVParentWithNodesObject::SaveAttributes(info);
    // Zero is not written; a block read without this attribute keeps the 0 from its constructor.
    if (hierarchyFlags != 0) SaveShortAttr(info, AttrHierarchyFlags, static_cast<short>(hierarchyFlags));
}

void QVHierarchialParentObject::RestoreAttribute(short id, RestoreInfo* info)
{
    if (id == AttrHierarchyFlags) hierarchyFlags = static_cast<unsigned short>(RestoreShort(info));
    else QVParentWithNodesObject::RestoreAttribute(id, info);
}

QVObject* QVHierarchialParentObject::CopyTo(QVObject* other)
{
    QVParentWithNodesObject::CopyTo(other);
    if (QVHierarchialParentObject* p = dynamic_cast<QVHierarchialParentObject*>(other)) p->hierarchyFlags = hierarchyFlags;
    return other;
}

bool QVHierarchialParentObject::Query(int code)
{
    if (code == QueryNoSubPresetDomain) return (hierarchyFlags & HierarchyNoSubPresetDomain) != 0;
    return QVParentWithNodesObject::Query(code);
}

unsigned long QVHierarchialParentObject::GetPropertyPages()
{
    return QVParentWithNodesObject::GetPropertyPages() | PageMisc;
}

void QVHierarchialParentObject::RectifyNodes()
{
    // The base brings the lists up to the counts first, so that the child view is handed the final
    // set of nodes.
    QVParentWithNodesObject::RectifyNodes();
    if (!childview) return;
    RectifyNodeInfo info;
    info.mode = 1;
    info.view = childview;
    info.owner = this;
    for (int i = 0; i < NodeLists; ++i) {
        info.counts[i] = GetCount(i);
        // Copies pointers only; the record drops them again when it goes out of scope.
        for (QVObject* n : nodes[i]) info.lists[i].append(n);
    }
    childview->RectifyNodes(&info);
}

// ---- property items

namespace {
enum {
    IdSingleClick = 173,
    IdDoubleClick = 174,
    IdLocked = 175,
    IdPassword = 141,
    IdExclusive = 140,
    // First of four consecutive ids: the node counts use this number plus the list index, so 110
    // to 113 are taken.
    IdAudioInputs = 110,
    IdNoSubPresetDomain = 145,
};
} // namespace

void QVParentObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVPrettyObject::GetProperties(editor);
    TabbedEditorAddRadio(editor, IdSingleClick, (blockFlags & BlockSingleClick) != 0);
    TabbedEditorAddRadio(editor, IdDoubleClick, (blockFlags & BlockDoubleClick) != 0);
    TabbedEditorAddRadio(editor, IdLocked, (blockFlags & BlockLocked) != 0);
    TabbedEditorAddCheck(editor, IdPassword, (blockFlags & BlockPassword) != 0);
    TabbedEditorAddCheck(editor, IdExclusive, (blockFlags & BlockExclusive) != 0);
}

void QVParentObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVPrettyObject::SetProperties(editor);
    const struct { unsigned long id; unsigned short bit; } radios[] = {
        {IdSingleClick, BlockSingleClick}, {IdDoubleClick, BlockDoubleClick}, {IdLocked, BlockLocked}};
    for (const auto& r : radios)
        if (TabbedEditorGetRadio(editor, r.id, false)) {
            // The three ways of opening exclude each other, so the whole group is cleared before
            // the chosen bit is set. If no button reads as set, the flags stay as they were.
            blockFlags = static_cast<unsigned short>((blockFlags & ~BlockOpenBits) | r.bit);
            break;
        }
    if (!TabbedEditorGetCheck(editor, IdPassword, (blockFlags & BlockPassword) != 0)) {
        blockFlags &= static_cast<unsigned short>(~BlockPassword);
        // Cleared together with the flag, so no old password lingers in a block that no longer
        // asks for one.
        password = "";
    } else {
        QVPassword wanted = password;
        if (GetLockPassword(wanted, nullptr, 2)) {
            blockFlags |= BlockPassword;
            password = wanted;
        } else {
            blockFlags &= static_cast<unsigned short>(~BlockPassword);
            password = "";
        }
    }
    if (TabbedEditorGetCheck(editor, IdExclusive, (blockFlags & BlockExclusive) != 0)) blockFlags |= BlockExclusive;
    else blockFlags &= static_cast<unsigned short>(~BlockExclusive);
}

void QVParentWithNodesObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentObject::GetProperties(editor);
    for (int i = 0; i < NodeLists; ++i) TabbedEditorAddInt(editor, IdAudioInputs + i, static_cast<int>(counts[i]));
}

void QVParentWithNodesObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentObject::SetProperties(editor);
    // No more than a file can hold and read back.
    for (int i = 0; i < NodeLists; ++i)
        counts[i] = std::min<long>(TabbedEditorGetInt(editor, IdAudioInputs + i, static_cast<int>(counts[i])),
                                   MaxBlockNodes);
    // Only size and layout follow the new counts at once. Nodes are added or removed later by
    // RectifyNodes, which Register and AddToTable call.
    UpdateSize();
}

void QVHierarchialParentObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentWithNodesObject::GetProperties(editor);
    TabbedEditorAddCheck(editor, IdNoSubPresetDomain, (hierarchyFlags & HierarchyNoSubPresetDomain) != 0);
}

void QVHierarchialParentObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentWithNodesObject::SetProperties(editor);
    // Changes this one bit; other hierarchy flags read from a file are kept.
    if (TabbedEditorGetCheck(editor, IdNoSubPresetDomain, (hierarchyFlags & HierarchyNoSubPresetDomain) != 0))
        hierarchyFlags |= HierarchyNoSubPresetDomain;
    else
        hierarchyFlags &= static_cast<unsigned short>(~HierarchyNoSubPresetDomain);
}
