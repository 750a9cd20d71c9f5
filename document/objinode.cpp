/*
 * Makes, registers, draws and traces the nodes that stand inside a child view for the external
 * nodes of a parent. A node appears in the registration table twice: the base enters it as owner
 * of its node id, and this code adds it as a referrer of its port id. A trace uses the first to
 * find the wire inside and the second to find the way out of the block. Pictures and sizes come
 * from one shared set of four bitmaps picked by the side of the node type, so the type must be set
 * before the size is asked for, and ClassInit must run before there are pictures to draw.
 */
#include "document/objinode.h"
#include "document/bitmap.h"
#include "document/font.h"
#include "document/qvcolect.h"
#include "document/view.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// The order is that of NodeType::Side(): left, top, right, bottom. GetBitmap and GetNodeSize index
// the loaded set with that number.
const char* const BitmapNames[NodeSides] = {"nodeoh.bmp", "nodeov.bmp", "nodeih.bmp", "nodeiv.bmp"};
QVBitMap* g_bitmaps[NodeSides];

// A single candidate becomes the next object and leaves the state as it is, so the trace goes on.
// None or several end it.
void Decide(TraceWireInfo* info, QVObjectList& list)
{
    if (list.entries() == 1) info->nextobject = list.first();
    else info->state = list.isEmpty() ? statenotconnected : statemultiple;
}
} // namespace

QVInternalNodeObject::QVInternalNodeObject() {}
QVInternalNodeObject::~QVInternalNodeObject() {}

QVCollectable* QVInternalNodeObject::Creator() { return new QVInternalNodeObject; }

QVInternalNodeObject* QVInternalNodeObject::Make(unsigned short bits)
{
    QVInternalNodeObject* n = new QVInternalNodeObject;
    n->SetNodeType(bits);
    // Read after the type is set: without a side GetNodeSize would answer 1 by 1.
    TSize size = n->GetNodeSize();
    n->width = size.cx;
    n->height = size.cy;
    return n;
}

QVInternalNodeObject* QVInternalNodeObject::CreateAudioInput() { return Make(NodeAudioInput); }
QVInternalNodeObject* QVInternalNodeObject::CreateControlInput() { return Make(NodeControlInput); }
QVInternalNodeObject* QVInternalNodeObject::CreateAudioOutput() { return Make(NodeAudioOutput); }
QVInternalNodeObject* QVInternalNodeObject::CreateControlOutput() { return Make(NodeControlOutput); }

void QVInternalNodeObject::ClassInit()
{
    RegisterShortHand(22, &Creator, nullptr);
    TakeNodePictures(1, g_bitmaps, BitmapNames);
}

void QVInternalNodeObject::ClassExit()
{
    ReleaseNodePictures(1, g_bitmaps);
}

void QVInternalNodeObject::Register(RegisterInfo* info)
{
    QVNodeObject::Register(info);
    // A port id of 0 means the node is tied to nothing outside, so no reference is entered.
    if (table && portId != 0) table->AddReferrer(RegKindPort, portId, this);
}

void QVInternalNodeObject::AddToTable(QVRegTable* t)
{
    QVNodeObject::AddToTable(t);
    if (portId != 0) t->AddReferrer(RegKindPort, portId, this);
}

void QVInternalNodeObject::Unregister()
{
    // Dropped before the base call, the reverse of Register, while registered and table still tell
    // whether there is an entry to remove.
    if (registered && table && portId != 0) table->RemoveReferrer(RegKindPort, portId, this);
    QVNodeObject::Unregister();
}

void QVInternalNodeObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    // Role 0 is the referrer's part in a port id. With oldid 7 and newid 12, a node holding port 7
    // now holds 12; other changes go to the base, which handles the node id.
    if (info->kind == RegKindPort && info->role == 0 && info->oldid == portId) portId = info->newid;
    else QVNodeObject::ChangeId(info);
}

long QVInternalNodeObject::GetId(int kind) { return kind == RegKindPort ? portId : QVNodeObject::GetId(kind); }

// Paint uses the middle of the box across and its top edge down, so the bottom edge is left alone.
// For a left node with bounds 100,50 to 112,62 and h 10, the centre is 106,56: the top becomes 51,
// left and right both 109, and the number is centred on x 109.
TRect QVInternalNodeObject::NumberBox(int h)
{
    TRect r = GetBounds();
    TRect box = r;
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (nt.top) {
        box.top = cy + 3;
    } else if (nt.bottom) {
        box.top = r.top + 3;
    } else if (nt.left) {
        box.top = cy - h / 2;
        box.left = cx + 3;
        box.right = (cx + r.right) / 2;
    } else if (nt.right) {
        box.top = cy - h / 2;
        box.left = r.left + 3;
        box.right = (r.left + cx) / 2;
    }
    return box;
}

void QVInternalNodeObject::Paint(PaintInfo* info)
{
    QVNodeObject::Paint(info);
    if (!info || !info->dc) return;
    HDC dc = *info->dc;
    // Room for any short: "-32768" takes seven bytes with its end.
    char text[16];
    std::snprintf(text, sizeof text, "%i", static_cast<int>(nodeNumber));
    TRect box = NumberBox(FontTextMetric(2).tmHeight);
    // As with the pictures, the font stays selected for the next node; the
    // view puts the context's own font back when its paint ends.
    HFONT font = FontHandle(2);
    if (font && ::GetCurrentObject(dc, OBJ_FONT) != font) ::SelectObject(dc, font);
    // Centred on the box by the text alignment: one call where DrawText
    // would measure first.
    COLORREF oldColour = ::SetTextColor(dc, info->contrast);
    // Only the strokes of the digits are painted, so the picture drawn by the base stays visible
    // around them.
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    UINT oldAlign = ::SetTextAlign(dc, TA_CENTER | TA_TOP | TA_NOUPDATECP);
    ::TextOutA(dc, (box.left + box.right) / 2, box.top, text, static_cast<int>(std::strlen(text)));
    ::SetTextAlign(dc, oldAlign);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColour);
}

bool QVInternalNodeObject::Query(int code)
{
    switch (code) {
    case QueryIsMovable: return true;
    case QueryHasProperties:
    case QueryIsRemovable:
    case QueryIsCopyable: return false;
    case QueryIsInternalNode: return true;
    default: return QVNodeObject::Query(code);
    }
}

void QVInternalNodeObject::AccessText(TextAccessInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info || info->operation != 0) return;
    char text[64];
    // A left node with number 3 reads "Audio Input 3".
    std::snprintf(text, sizeof text, "%s %s %i", KindWord(), DirectionWord(), static_cast<int>(nodeNumber));
    info->text = text;
}

void QVInternalNodeObject::TraceSignal(TraceWireInfo* traceinfo)
{
    PRECONDITION(traceinfo != NULL);
    TraceWireInfo& info = *traceinfo;
    PRECONDITION(info.currobject == this);
    PRECONDITION(info.state == stateworking);
    PRECONDITION(info.lastobject != NULL);
    QVRegTable* config = table;
    PRECONDITION(config != NULL);
    // A trace that is already decided, or has no last object or table, is left untouched, and the
    // node is not added to the visited list.
    if (!config || info.state != stateworking || !info.lastobject) return;
    info.visited.append(this);
    QVObject* last = info.lastobject;
    // Coming from outside, the signal goes on along the wire that refers to this node's id.
    if (last->Query(QueryIsExternalNode) || last->Query(QueryIsVirtualSet)) {
        QVObjectList wires;
        table->FindReferrer(RegKindNode, nodeId, wires);
        Decide(traceinfo, wires);
    } else if (last->Query(QueryIsWire)) {
        QVObject* set = view ? view->OwnerObject() : nullptr;
        // A view owned directly by a virtual set has no block around it, so the set itself comes
        // next.
        if (set && set->Query(QueryIsVirtualSet)) {
            info.nextobject = set;
        } else {
            QVObjectList outer;
            // The way out is the owner of the shared port id; if the table has none, the trace
            // ends as not connected.
            table->FindOwner(RegKindPort, portId, outer);
            Decide(traceinfo, outer);
        }
    } else {
        info.state = statenosource;
    }
}

QVBitMap* QVInternalNodeObject::GetBitmap()
{
    int side = nt.Side();
    QVBitMap* bitmap = side >= 0 ? g_bitmaps[side] : nullptr;
    // Null when the type has no side or the pictures are not loaded; Paint then leaves out the
    // picture.
    PRECONDITION(bitmap != NULL);
    return bitmap;
}

TSize QVInternalNodeObject::GetNodeSize()
{
    int side = nt.Side();
    if (side < 0) return TSize(1, 1);
    if (QVBitMap* b = g_bitmaps[side]) return TSize(b->Width(), b->Height());
    // Before the class is started the external size serves.
    return TSize(12, 12);
}

// Sides 1 and 3 are top and bottom, 0 and 2 left and right. A picture not yet loaded counts as 12,
// so the result is usable before ClassInit.
TSize QVInternalNodeObject::NodeExtent()
{
    auto w = [](int side) { return g_bitmaps[side] ? g_bitmaps[side]->Width() : 12; };
    auto h = [](int side) { return g_bitmaps[side] ? g_bitmaps[side]->Height() : 12; };
    return TSize(std::max(w(1), w(3)), std::max(h(0), h(2)));
}
