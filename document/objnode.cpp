/*
 * Holds what the node classes share: the packed type, the ids, number and name with their saving
 * and copying, registration, painting, and moving the attached wires along. A node is entered in
 * the registration table as owner of its node id and its wires are found as referrers of that id,
 * so the id must stay fixed while the node is registered. The pictures of both node classes are
 * gathered on one sheet, rebuilt whenever a class sets or clears its set; Paint looks up the sheet
 * and the picture's offset there. Derived classes must supply GetBitmap and GetNodeSize, since the
 * versions here fail a precondition.
 */
#include "document/objnode.h"
#include "document/bitmap.h"
#include "document/classcast.h"
#include "document/view.h"
#include "link/shellsvc.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <algorithm>

// Packed by explicit shifts to match the Node constants, so the stored value does not depend on
// how the compiler lays out bit fields. An audio output gives 1 + 8 + 64 = 73, which is 0x49.
unsigned short NodeType::Bits() const
{
    return static_cast<unsigned short>(audio | control << 1 | sink << 2 | source << 3 | left << 4 | top << 5 |
                                       right << 6 | bottom << 7);
}

// Bits above 0x80 are dropped, and an incomplete type is accepted here; CheckRestored is what
// refuses one.
NodeType NodeType::FromBits(unsigned short bits)
{
    NodeType t;
    t.audio = (bits & NodeAudio) != 0;
    t.control = (bits & NodeControl) != 0;
    t.sink = (bits & NodeSink) != 0;
    t.source = (bits & NodeSource) != 0;
    t.left = (bits & NodeLeft) != 0;
    t.top = (bits & NodeTop) != 0;
    t.right = (bits & NodeRight) != 0;
    t.bottom = (bits & NodeBottom) != 0;
    return t;
}

// If several sides are set the first in this order wins. The result serves as an array index, so a
// caller must test for -1 first.
int NodeType::Side() const
{
    if (left) return 0;
    if (top) return 1;
    if (right) return 2;
    if (bottom) return 3;
    return -1;
}

void NodeTriangle(int side, const TPoint& c, const TRect& bounds, POINT out[3])
{
    // Distances from the connection point to the left and top bounds, used as half the width and
    // height. For bounds 0,0 to 12,12 and c at 5,5 the top triangle is 0,5 then 10,5 then 5,12.
    double hx = c.x - bounds.left, hy = c.y - bounds.top;
    auto at = [](POINT& p, double px, double py) {
        p.x = static_cast<LONG>(px);
        p.y = static_cast<LONG>(py);
    };
    switch (side) {
    case 1: // top
        at(out[0], c.x - hx, c.y);
        at(out[1], c.x + hx, c.y);
        at(out[2], c.x, bounds.bottom);
        break;
    case 3: // bottom
        at(out[0], c.x - hx, bounds.top);
        at(out[1], c.x + hx, bounds.top);
        at(out[2], c.x, c.y);
        break;
    case 2: // right
        at(out[0], c.x - hx, c.y - hy);
        at(out[1], c.x, c.y);
        at(out[2], c.x - hx, c.y + hy);
        break;
    // Also taken for -1, so a type without a side still gives a defined outline.
    default: // left
        at(out[0], c.x, c.y - hy);
        at(out[1], bounds.right, c.y);
        at(out[2], c.x, c.y + hy);
        break;
    }
}

void QVNodeObject::CheckRestored(QVObject* object)
{
    QVNodeObject* node = ClassCast<QVNodeObject>(object);
    // Pictures and node lists are chosen by Side(), which has no valid index for a type without a
    // side.
    if (node && !node->nt.IsComplete()) throw FileError(FileError::Corrupt);
}

namespace {
// Borrowed pointers: the bitmaps belong to the arrays of the node classes, which must clear them
// here before giving them back.
const QVBitMap* g_pictures[2][NodeSides];
int g_offsets[2][NodeSides];
HBITMAP g_sheet = nullptr;

// Lays the pictures in one row, class 0 first, each starting at the sum of the widths before it.
// With eight pictures 12 wide the sheet is 96 wide and the first of class 1 starts at 48.
void BuildSheet()
{
    if (g_sheet) ::DeleteObject(g_sheet);
    g_sheet = nullptr;
    int width = 0, height = 0;
    for (auto& row : g_pictures)
        for (const QVBitMap* p : row)
            if (p && p->GetHandle()) {
                width += p->Width();
                height = std::max(height, p->Height());
            }
    // With no usable picture there is no sheet, and NodePictureSheet answers null.
    if (!width || !height) return;
    HDC screen = ::GetDC(nullptr);
    // Made from the screen context because a fresh memory context would give a monochrome bitmap.
    g_sheet = ::CreateCompatibleBitmap(screen, width, height);
    HDC to = ::CreateCompatibleDC(screen), from = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldTo = g_sheet ? ::SelectObject(to, g_sheet) : nullptr;
    int x = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < NodeSides; ++i) {
            const QVBitMap* p = g_pictures[c][i];
            if (!p || !p->GetHandle()) continue;
            HGDIOBJ oldFrom = ::SelectObject(from, p->GetHandle());
            if (oldTo && oldFrom) ::BitBlt(to, x, 0, p->Width(), p->Height(), from, 0, 0, SRCCOPY);
            // A bitmap can be in only one context at a time, so the picture is taken out again for
            // later use by Paint.
            if (oldFrom) ::SelectObject(from, oldFrom);
            g_offsets[c][i] = x;
            x += p->Width();
        }
    // The sheet must leave this context before Paint can select it into its own.
    if (oldTo) ::SelectObject(to, oldTo);
    ::DeleteDC(to);
    ::DeleteDC(from);
    // A sheet that could not be selected was never drawn on, so it is dropped and Paint uses the
    // single pictures.
    if (!oldTo && g_sheet) {
        ::DeleteObject(g_sheet);
        g_sheet = nullptr;
    }
}
} // namespace

void SetNodePictures(int nodeClass, QVBitMap* const pictures[NodeSides])
{
    if (nodeClass < 0 || nodeClass > 1) return;
    for (int i = 0; i < NodeSides; ++i) g_pictures[nodeClass][i] = pictures ? pictures[i] : nullptr;
    // Both classes are laid out again, since a change of widths in class 0 shifts the offsets of
    // class 1.
    BuildSheet();
}

void TakeNodePictures(int nodeClass, QVBitMap* pictures[NodeSides], const char* const names[NodeSides])
{
    for (int i = 0; i < NodeSides; ++i) {
        // Gives back the picture of an earlier call before its slot is overwritten.
        ReleaseBitMap(pictures[i]);
        pictures[i] = GetProgramBitMap(names[i], 0xFFFFFF);
    }
    SetNodePictures(nodeClass, pictures);
}

void ReleaseNodePictures(int nodeClass, QVBitMap* pictures[NodeSides])
{
    // Comes before the release, so the shared table never points to a bitmap already given back.
    SetNodePictures(nodeClass, nullptr);
    for (int i = 0; i < NodeSides; ++i) {
        ReleaseBitMap(pictures[i]);
        pictures[i] = nullptr;
    }
}

// Matches by pointer, not by content. The offset is written only when a sheet is returned.
HBITMAP NodePictureSheet(const QVBitMap* picture, int& offset)
{
    if (!g_sheet || !picture) return nullptr;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < NodeSides; ++i)
            if (g_pictures[c][i] == picture) {
                offset = g_offsets[c][i];
                return g_sheet;
            }
    return nullptr;
}

QVNodeObject::QVNodeObject() : nodeId(0), portId(0), nodeNumber(0) {}
QVNodeObject::~QVNodeObject() {}

void QVNodeObject::SaveAttributes(SaveInfo* info)
{
    QVRectangleObject::SaveAttributes(info);
    SaveShortAttr(info, AttrNodeType, static_cast<short>(nt.Bits()));
    SaveLongAttr(info, AttrNodeId, nodeId);
    SaveLongAttr(info, AttrPortId, portId);
    SaveShortAttr(info, AttrNodeNumber, nodeNumber);
    SaveTextAttr(info, AttrNodeName, nodeName);
}

void QVNodeObject::RestoreAttribute(short id, RestoreInfo* info)
{
    switch (id) {
    case AttrNodeType: nt = NodeType::FromBits(static_cast<unsigned short>(RestoreShort(info))); break;
    case AttrNodeId: nodeId = RestoreLong(info); break;
    case AttrPortId: portId = RestoreLong(info); break;
    case AttrNodeNumber: nodeNumber = RestoreShort(info); break;
    case AttrNodeName: nodeName = RestoreText(info); break;
    default: QVRectangleObject::RestoreAttribute(id, info);
    }
}

QVObject* QVNodeObject::CopyTo(QVObject* other)
{
    QVRectangleObject::CopyTo(other);
    if (QVNodeObject* n = dynamic_cast<QVNodeObject*>(other)) {
        // The ids are copied as they stand. A copy that is to be registered beside the original
        // needs new ones through ChangeId first, or both would own the same node id.
        n->nt = nt;
        n->nodeId = nodeId;
        n->portId = portId;
        n->nodeNumber = nodeNumber;
        n->nodeName = nodeName;
    }
    return other;
}

void QVNodeObject::Register(RegisterInfo* info)
{
    // These three ask for what IsComplete asks, one by one, so a failure shows which part of the
    // type is missing.
    PRECONDITION(nt.audio || nt.control);
    PRECONDITION(nt.sink || nt.source);
    PRECONDITION(nt.left || nt.top || nt.right || nt.bottom);
    QVRectangleObject::Register(info);
    if (table) table->AddOwner(RegKindNode, nodeId, this);
}

void QVNodeObject::AddToTable(QVRegTable* t)
{
    QVRectangleObject::AddToTable(t);
    t->AddOwner(RegKindNode, nodeId, this);
}

void QVNodeObject::Unregister()
{
    // The owner entry goes before the base call, while registered and table are still as Register
    // left them.
    if (registered && table) table->RemoveOwner(RegKindNode, nodeId, this);
    QVRectangleObject::Unregister();
}

void QVNodeObject::ChangeId(ChangeIdInfo* info)
{
    // The table holds the entry under the old id, and Unregister removes it by the current one, so
    // a change in between would leave it behind.
    PRECONDITION(!registered);
    PRECONDITION(info != NULL);
    // Role 1 is the owner's part in an id.
    if (info->kind == RegKindNode && info->role == 1 && info->oldid == nodeId) nodeId = info->newid;
    else QVRectangleObject::ChangeId(info);
}

long QVNodeObject::GetId(int kind) { return kind == RegKindNode ? nodeId : QVRectangleObject::GetId(kind); }

void QVNodeObject::Paint(PaintInfo* info)
{
    if (!info || !info->dc) return;
    QVBitMap* bitmap = GetBitmap();
    TSize size = GetNodeSize();
    if (bitmap && bitmap->GetHandle() && info->memdc) {
        HDC mem = *info->memdc;
        // The sheet stays selected for the next node; the view puts the
        // context's own bitmap back when its paint ends.
        int from = 0;
        HBITMAP picture = NodePictureSheet(bitmap, from);
        DWORD rop = info->darkBackground ? MERGEPAINT : SRCAND;
        // The white surround vanishes either way: AND keeps the dark triangle
        // on a light background, NOT-source OR shows it light on a dark one.
        if (picture && (::GetCurrentObject(mem, OBJ_BITMAP) == picture || ::SelectObject(mem, picture))) {
            ::BitBlt(*info->dc, x, y, size.cx, size.cy, mem, from, 0, rop);
        } else if (HGDIOBJ old = ::SelectObject(mem, bitmap->GetHandle())) {
            // The sheet is held by another context: the picture alone.
            ::BitBlt(*info->dc, x, y, size.cx, size.cy, mem, 0, 0, rop);
            ::SelectObject(mem, old);
        }
    }
    // Marks are drawn even when the picture is missing or there is no memory context.
    PaintMarks(info);
}

void QVNodeObject::ExportDxf(DXFexport* writer)
{
    POINT p[3];
    NodeTriangle(nt.Side(), GetConnectionPoint(), GetBounds(), p);
    DXFexportPolygon(writer, p, 3);
}

bool QVNodeObject::Query(int code)
{
    switch (code) {
    case QueryIsNode: return true;
    case QueryIsSourceNode: return nt.source;
    case QueryIsSinkNode: return nt.sink;
    case QueryIsAudioNode: return nt.audio;
    case QueryIsControlNode: return nt.control;
    case QueryCanConnect:
        // A source may feed any number of wires. A sink takes one, so it is free only while
        // nothing in the table refers to its id.
        if (nt.source) return true;
        return !(table && table->HasReferrers(RegKindNode, nodeId));
    default: return QVRectangleObject::Query(code);
    }
}

bool QVNodeObject::GetInfo(int code, void* data)
{
    switch (code) {
    case InfoConnectionPoint:
        if (data) *static_cast<TPoint*>(data) = GetConnectionPoint();
        return true;
    case InfoGetNodeNumber:
        // The number is handed out as a long but taken in as a short by InfoSetNodeNumber; the
        // caller's variable must match. With null data both do nothing, yet still answer true.
        if (data) *static_cast<long*>(data) = nodeNumber;
        return true;
    case InfoSetNodeNumber:
        if (data) {
            nodeNumber = *static_cast<short*>(data);
            Invalidate();
        }
        return true;
    default: return false;
    }
}

void QVNodeObject::Move(MoveInfo* info)
{
    QVRectangleObject::Move(info);
    // Without registration the table cannot be asked for wires. This is how a block can lay out
    // new nodes before they are registered.
    if (!table || !registered) return;
    TPoint c = GetConnectionPoint();
    QVObjectList wires;
    table->FindReferrer(RegKindNode, nodeId, wires);
    // Passes each wire the new connection point together with the id of the node that moved.
    MoveInfo follow = {2, c.x, c.y, 1, 1, nodeId};
    for (QVObject* w : wires) w->Move(&follow);
}

TSize QVNodeObject::GetNaturalSize() { return GetNodeSize(); }

QVBitMap* QVNodeObject::GetBitmap()
{
    PRECONDITION(0);
    return nullptr;
}

TSize QVNodeObject::GetNodeSize()
{
    PRECONDITION(0);
    return TSize(1, 1);
}

TPoint QVNodeObject::GetConnectionPoint()
{
    TRect r = GetBounds();
    // The 1 is taken off because right and bottom lie just past the last pixel: bounds 100 to 112
    // give 105.
    return TPoint((r.left + r.right - 1) / 2, (r.top + r.bottom - 1) / 2);
}

// Goes by the side, not by the audio and control bits. The four standard types agree, with audio
// left and right and control top and bottom.
const char* QVNodeObject::KindWord() const { return (nt.left || nt.right) ? "Audio" : "Cntrl"; }
const char* QVNodeObject::DirectionWord() const { return (nt.left || nt.top) ? "Input" : "Output"; }
