/*
 * Implements a connection point on the edge of a parent object that is reached from two sides.
 * Outside, wires refer to it by node id; inside, objects refer to it by port id, and the registry
 * table resolves both. Register enters the port and remembers the parent, Unregister undoes both,
 * and TraceSignal uses them to pass a trace from one side to the other. The four pictures are
 * shared by the class and held between ClassInit and ClassExit.
 */
#include "document/objxnode.h"
#include "document/bitmap.h"
#include "document/qvcolect.h"
#include "document/view.h"
#include "qv/qvassert.h"
#include <cstdio>

namespace {
// GetBitmap indexes the pictures by nt.Side(), so this order must match the numbers Side gives.
const char* const BitmapNames[NodeSides] = {"wireih.bmp", "wireiv.bmp", "wireoh.bmp", "wireov.bmp"};
QVBitMap* g_bitmaps[NodeSides];

// The one object of a non-empty list; the state to end in otherwise.
void Decide(TraceWireInfo* info, QVObjectList& list)
{
    if (list.entries() == 1) info->nextobject = list.first();
    else info->state = list.isEmpty() ? statenotconnected : statemultiple;
}
} // namespace

QVExternalNodeObject::QVExternalNodeObject() : ownerObject(nullptr)
{
    width = height = NodeSize();
}

QVExternalNodeObject::~QVExternalNodeObject() {}

QVCollectable* QVExternalNodeObject::Creator() { return new QVExternalNodeObject; }

QVExternalNodeObject* QVExternalNodeObject::Make(unsigned short bits)
{
    QVExternalNodeObject* n = new QVExternalNodeObject;
    n->SetNodeType(bits);
    return n;
}

QVExternalNodeObject* QVExternalNodeObject::CreateAudioInput() { return Make(NodeAudioInput); }
QVExternalNodeObject* QVExternalNodeObject::CreateControlInput() { return Make(NodeControlInput); }
QVExternalNodeObject* QVExternalNodeObject::CreateAudioOutput() { return Make(NodeAudioOutput); }
QVExternalNodeObject* QVExternalNodeObject::CreateControlOutput() { return Make(NodeControlOutput); }

void QVExternalNodeObject::ClassInit()
{
    RegisterShortHand(21, &Creator, nullptr);
    TakeNodePictures(0, g_bitmaps, BitmapNames);
}

void QVExternalNodeObject::ClassExit()
{
    ReleaseNodePictures(0, g_bitmaps);
}

void QVExternalNodeObject::Register(RegisterInfo* info)
{
    PRECONDITION(info != NULL);
    PRECONDITION(info->owner != NULL);
    QVNodeObject::Register(info);
    // A plain back pointer, not ownership: Unregister clears it and the destructor leaves the
    // parent alone.
    ownerObject = info->owner;
    if (table) table->AddOwner(RegKindPort, portId, this);
}

void QVExternalNodeObject::AddToTable(QVRegTable* t)
{
    QVNodeObject::AddToTable(t);
    t->AddOwner(RegKindPort, portId, this);
}

void QVExternalNodeObject::Unregister()
{
    if (registered && table) table->RemoveOwner(RegKindPort, portId, this);
    ownerObject = nullptr;
    QVNodeObject::Unregister();
}

void QVExternalNodeObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    if (info->kind == RegKindPort && info->role == 1 && info->oldid == portId) {
        // The table holds the port under its old id, so a change while registered would leave an
        // entry that Unregister no longer finds.
        PRECONDITION(!registered);
        portId = info->newid;
    } else {
        QVNodeObject::ChangeId(info);
    }
}

long QVExternalNodeObject::GetId(int kind) { return kind == RegKindPort ? portId : QVNodeObject::GetId(kind); }

void QVExternalNodeObject::Show()
{
    QVNodeObject::Show();
    if (!table) return;
    QVObjectList inner;
    table->FindReferrer(RegKindPort, portId, inner);
    // GetInfo takes an untyped pointer, so the compiler would not notice a change of n's type. It
    // is a copy, so a receiver cannot alter nodeNumber through it.
    short n = nodeNumber;
    for (QVObject* o : inner) o->GetInfo(InfoSetNodeNumber, &n);
}

bool QVExternalNodeObject::Query(int code)
{
    switch (code) {
    case QueryIsMovable:
    case QueryHasProperties:
    case QueryIsRemovable:
    case QueryIsCopyable: return false;
    case QueryIsExternalNode: return true;
    default: return QVNodeObject::Query(code);
    }
}

RWCString QVExternalNodeObject::DisplayName()
{
    char text[96];
    if (ownerObject && ownerObject->Query(QueryIsVirtualSet)) {
        // On a virtual set the nodes of one side are numbered on through the channels, and the
        // first side flag that is set picks the count per channel. With 2 per channel, node 5 is
        // in channel (5 - 1) / 2 + 1 = 3 at position (5 - 1) % 2 + 1 = 1.
        int code = nt.left ? InfoLeftPerChannel
                 : nt.top ? InfoTopPerChannel
                 : nt.right ? InfoRightPerChannel
                            : InfoBottomPerChannel;
        long perchan = 0;
        ownerObject->GetInfo(code, &perchan);
        PRECONDITION(perchan != 0);
        // Keeps the divisions below from dividing by zero when the owner gives no count.
        if (perchan == 0) perchan = 1;
        long n = nodeNumber;
        std::snprintf(text, sizeof text, "Ch. %i %s %i", static_cast<int>((n - 1) / perchan + 1), DirectionWord(),
                      static_cast<int>((n - 1) % perchan + 1));
    } else {
        std::snprintf(text, sizeof text, "%s %s %i", KindWord(), DirectionWord(), static_cast<int>(nodeNumber));
    }
    return RWCString(text);
}

void QVExternalNodeObject::AccessText(TextAccessInfo* info)
{
    PRECONDITION(info != NULL);
    if (info && info->operation == 0) info->text = DisplayName();
}

void QVExternalNodeObject::TraceSignal(TraceWireInfo* traceinfo)
{
    PRECONDITION(traceinfo != NULL);
    TraceWireInfo& info = *traceinfo;
    PRECONDITION(info.currobject == this);
    PRECONDITION(info.state == stateworking);
    PRECONDITION(info.lastobject != NULL);
    QVRegTable* config = table;
    PRECONDITION(config != NULL);
    if (!config || info.state != stateworking || !info.lastobject) return;
    if (info.visited.contains(this)) {
        info.state = stateloop;
        return;
    }
    info.visited.append(this);
    QVObject* last = info.lastobject;
    // Coming from inside, the signal leaves by the wire attached to this node. Decide wants
    // exactly one, since a trace has a single next object.
    if (last->Query(QueryIsAlgorithm) || last->Query(QueryIsInternalNode) || last->Query(QueryIsVirtualSet)) {
        QVObjectList wires;
        table->FindReferrer(RegKindNode, nodeId, wires);
        Decide(traceinfo, wires);
    } else if (last->Query(QueryIsWire)) {
        QVObject* parentobject = ownerObject;
        PRECONDITION(parentobject != NULL);
        if (!parentobject) {
            info.state = statenosource;
            return;
        }
        // Coming from outside, an algorithm or virtual set is itself the next step. With another
        // kind of parent the trace goes on to the inner object that refers to the same port id.
        if (parentobject->Query(QueryIsAlgorithm) || parentobject->Query(QueryIsVirtualSet)) {
            info.nextobject = parentobject;
        } else {
            QVObjectList inner;
            table->FindReferrer(RegKindPort, portId, inner);
            Decide(traceinfo, inner);
        }
    } else {
        info.state = statenosource;
    }
}

QVBitMap* QVExternalNodeObject::GetBitmap()
{
    int side = nt.Side();
    // A negative side has no picture and gives null. The pictures are shared, so callers must not
    // delete the result.
    QVBitMap* bitmap = side >= 0 ? g_bitmaps[side] : nullptr;
    PRECONDITION(bitmap != NULL);
    return bitmap;
}

TSize QVExternalNodeObject::GetNodeSize() { return TSize(NodeSize(), NodeSize()); }
