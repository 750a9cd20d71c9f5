/*
 * Keeps a parent object for a multi-channel set whose child view describes a single channel. Each
 * of its node lists has channels times the per-channel count, laid out channel after channel, and
 * the totals are always derived from those two numbers. RectifyNodes recomputes the totals and
 * then passes the per-channel counts and the nodes to the child view. TraceSignal converts between
 * a position in a list and a pair of channel and node number, entering the child view at an output
 * and leaving it at an input. The set id is listed in the registration table while the object is
 * registered.
 */
#include "document/objvprnt.h"
#include "document/editsvc.h"
#include "qv/qvassert.h"
#include <cstdio>

namespace {
// The per-channel fields take consecutive ids from 116 in list order, ending just before the
// channel field at 120.
enum { IdPerChannelFirst = 116, IdChannels = 120 };

// A negative per-channel count gives no nodes, in agreement with GetPerChannel.
long Product(long channels, long perChannel) { return channels * (perChannel < 0 ? 0 : perChannel); }
} // namespace

// One channel with no nodes is a valid start, against which the restored values can be checked in
// whichever order they arrive.
QVVirtualSetParentObject::QVVirtualSetParentObject() : channels(1), perChannel{0, 0, 0, 0} {}

QVVirtualSetParentObject::~QVVirtualSetParentObject() {}

QVCollectable* QVVirtualSetParentObject::Creator() { return new QVVirtualSetParentObject; }

void QVVirtualSetParentObject::ClassInit() { RegisterShortHand(53, &Creator, "Virtual parent"); }

void QVVirtualSetParentObject::SaveAttributes(SaveInfo* info)
{
    QVParentWithNodesObject::SaveAttributes(info);
    SaveLongAttr(info, AttrSetId, static_cast<long>(setId));
    SaveShortAttr(info, AttrChannels, channels);
    // Values outside 16 bits are held at the nearest end, not wrapped, so a large count cannot
    // turn negative in the file.
    auto stored = [](long v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); };
    SaveQuadAttr(info, AttrPerChannel, stored(perChannel[0]), stored(perChannel[1]), stored(perChannel[2]),
                 stored(perChannel[3]));
}

void QVVirtualSetParentObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    short a[NodeLists];
    switch (id) {
    // The stored counts stand only until registration derives them again
    // from the channels and per-channel counts, which are held below.
    case AttrNodeCounts:
    case AttrOldNodeCounts:
        RestoreQuad(info, a[0], a[1], a[2], a[3]);
        for (int i = 0; i < NodeLists; ++i) counts[i] = a[i];
        break;
    case AttrSetId: setId = static_cast<unsigned long>(RestoreLong(info)); break;
    case AttrChannels: {
        // Channels and per-channel counts are separate attributes, so each is checked against the
        // current value of the other. With 255 channels a count of 128 gives 32640 and passes,
        // while 129 gives 32895 and is refused. The check comes before the assignment, so a
        // refused value is not kept.
        short n = RestoreShort(info);
        if (n < 1 || n > MaxSetChannels) throw FileError(FileError::Corrupt);
        for (long p : perChannel)
            if (Product(n, p) > MaxSetNodes) throw FileError(FileError::Corrupt);
        channels = n;
        break;
    }
    case AttrPerChannel:
        RestoreQuad(info, a[0], a[1], a[2], a[3]);
        // Registration would build channels x count nodes per list.
        for (short p : a)
            if (Product(channels, p) > MaxSetNodes) throw FileError(FileError::Corrupt);
        // Negative counts pass the check, as Product takes them for zero, and are kept as read;
        // GetPerChannel gives them out as zero.
        for (int i = 0; i < NodeLists; ++i) perChannel[i] = a[i];
        break;
    default: QVParentWithNodesObject::RestoreAttribute(id, info);
    }
}

QVObject* QVVirtualSetParentObject::CopyTo(QVObject* other)
{
    QVParentWithNodesObject::CopyTo(other);
    if (QVVirtualSetParentObject* s = dynamic_cast<QVVirtualSetParentObject*>(other)) {
        s->channels = channels;
        // The totals are not copied here; they follow from these values when RectifyNodes runs on
        // the copy.
        for (int i = 0; i < NodeLists; ++i) s->perChannel[i] = perChannel[i];
    }
    return other;
}

void QVVirtualSetParentObject::Register(RegisterInfo* info)
{
    QVParentWithNodesObject::Register(info);
    if (table) table->AddOwner(RegKindVirtualSet, static_cast<long>(setId), this);
}

void QVVirtualSetParentObject::AddToTable(QVRegTable* t)
{
    QVParentWithNodesObject::AddToTable(t);
    if (t) t->AddOwner(RegKindVirtualSet, static_cast<long>(setId), this);
}

void QVVirtualSetParentObject::Unregister()
{
    // The set's entry goes first, while registered and table still describe the registration that
    // the base call ends.
    if (registered && table) table->RemoveOwner(RegKindVirtualSet, static_cast<long>(setId), this);
    QVParentWithNodesObject::Unregister();
}

void QVVirtualSetParentObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    // Only a change of this set's own id is taken here; other kinds, roles and ids go to the base.
    // The table is not touched.
    if (info->kind == RegKindVirtualSet && info->role == 1 && static_cast<unsigned long>(info->oldid) == setId)
        setId = static_cast<unsigned long>(info->newid);
    else
        QVParentWithNodesObject::ChangeId(info);
}

bool QVVirtualSetParentObject::Query(int code)
{
    return code == QueryIsVirtualSet ? true : QVParentWithNodesObject::Query(code);
}

bool QVVirtualSetParentObject::GetInfo(int code, void* data)
{
    long n;
    switch (code) {
    case InfoAlgorithmText:
        // A null data is allowed: the answer is still true and nothing is written. Four channels
        // give "VIRCHNSEL 4".
        if (data) {
            char text[32];
            std::snprintf(text, sizeof text, "VIRCHNSEL %i", static_cast<int>(channels));
            *static_cast<RWCString*>(data) = text;
        }
        return true;
    case InfoChannels: n = channels; break;
    // Left and right are the audio lists 0 and 2, top and bottom the control lists 1 and 3, hence
    // the uneven order of the indexes.
    case InfoLeftPerChannel: n = GetPerChannel(0); break;
    case InfoRightPerChannel: n = GetPerChannel(2); break;
    case InfoTopPerChannel: n = GetPerChannel(1); break;
    case InfoBottomPerChannel: n = GetPerChannel(3); break;
    default: return QVParentWithNodesObject::GetInfo(code, data);
    }
    if (data) *static_cast<long*>(data) = n;
    return true;
}

void QVVirtualSetParentObject::RectifyNodes()
{
    // The totals are set before the base call so that it works with current numbers: 3 channels of
    // 2 nodes make a list of 6.
    for (int i = 0; i < NodeLists; ++i) counts[i] = Product(channels, perChannel[i]);
    QVParentWithNodesObject::RectifyNodes();
    if (!childview) return;
    RectifyNodeInfo info;
    info.mode = 0;
    info.view = childview;
    info.owner = this;
    // The child view is given the count for one channel but the nodes of all channels, so the two
    // agree in size only for a single channel.
    for (int i = 0; i < NodeLists; ++i) {
        info.counts[i] = GetPerChannel(i);
        for (QVObject* n : nodes[i]) info.lists[i].append(n);
    }
    childview->RectifyNodes(&info);
}

// One step of the compile's backward trace through the set, channel by
// channel. What a well-formed view never brings (a channel out of range, as
// a set nested inside another's child view gives, or a node outside its
// list) ends the path as having no source, so the compile marks it.
void QVVirtualSetParentObject::TraceSignal(TraceWireInfo* traceinfo)
{
    PRECONDITION(traceinfo != NULL);
    if (!traceinfo) return;
    TraceWireInfo& info = *traceinfo;
    PRECONDITION(info.currobject == this);
    QVObject* last = info.lastobject;
    // The trace must arrive from a source node while still working; a finished state or a missing
    // last object ends here.
    if (info.state != stateworking || !last || !last->Query(QueryIsSourceNode)) {
        info.state = statenosource;
        return;
    }
    // Kind 1 uses the control lists 1 and 3, any other kind the audio lists 0 and 2; the output
    // list lies two after its input list.
    const int in = info.kind == 1 ? 1 : 0, out = in + 2;
    // From outside, the trace came upon one of the set's outputs. With 2 nodes per channel, list
    // position 5 is channel 3, number 2, both counted from 1. The trace goes on at internal node 2
    // of the child view, and the channel is kept in info for the way out.
    if (last->Query(QueryIsExternalNode)) {
        long perchannel = GetPerChannel(out);
        size_t i = nodes[out].index(last);
        if (perchannel == 0 || i == RW_NPOS || !childview) {
            info.state = statenosource;
            return;
        }
        long index = static_cast<long>(i);
        long channel = index / perchannel + 1, number = index % perchannel + 1;
        info.nextobject = childview->FindInternalNode(number, info.kind == 1);
        info.sourcesetid = setId;
        info.sourcechanid = static_cast<unsigned long>(channel);
        info.visited.append(this);
        // The set id and channel are already recorded at this point, even when the child view has
        // no such node.
        if (!info.nextobject) info.state = statenosource;
    } else if (last->Query(QueryIsInternalNode)) {
        // From inside, the trace has reached an internal node and leaves by the matching input.
        // Channel 0 means no channel was recorded on the way in.
        long chan = static_cast<long>(info.sourcechanid);
        if (info.sourcechanid == 0 || chan > channels) {
            info.state = statenosource;
            return;
        }
        long q = GetPerChannel(in), n = 0;
        last->GetInfo(InfoGetNodeNumber, &n);
        // The reverse of the calculation above: channel 3, number 2 with 2 nodes per channel gives
        // 2 * 2 + 1 = position 5. A node number left at 0 in channel 1 gives -1 and ends the path.
        long realin = (chan - 1) * q + (n - 1);
        if (realin < 0 || static_cast<size_t>(realin) >= nodes[in].entries()) {
            info.state = statenosource;
            return;
        }
        info.nextobject = nodes[in][static_cast<size_t>(realin)];
        // Back outside the set, the recorded set and channel are cleared so that they do not apply
        // to the rest of the path.
        info.sourcesetid = 0;
        info.sourcechanid = 0;
        info.visited.append(this);
    } else {
        info.state = statenosource;
    }
}

const char* QVVirtualSetParentObject::GetTypeName() { return "Virtual Set"; }

unsigned long QVVirtualSetParentObject::GetPropertyPages()
{
    return QVParentWithNodesObject::GetPropertyPages() | PageVirtual;
}

void QVVirtualSetParentObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentWithNodesObject::GetProperties(editor);
    for (int i = 0; i < NodeLists; ++i)
        TabbedEditorAddInt(editor, IdPerChannelFirst + i, static_cast<int>(perChannel[i]));
    TabbedEditorAddInt(editor, IdChannels, channels);
}

void QVVirtualSetParentObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentWithNodesObject::SetProperties(editor);
    int n = TabbedEditorGetInt(editor, IdChannels, channels);
    // The channel count is settled first, because the limit for the per-channel counts depends on
    // it. At 255 channels that limit is 32767 / 255 = 128.
    channels = static_cast<short>(n < 1 ? 1 : (n > MaxSetChannels ? MaxSetChannels : n));
    for (int i = 0; i < NodeLists; ++i) {
        long p = TabbedEditorGetInt(editor, IdPerChannelFirst + i, static_cast<int>(perChannel[i]));
        if (p < 0) p = 0;
        // Each list must still fit the file's 16-bit count.
        if (p > MaxSetNodes / channels) p = MaxSetNodes / channels;
        perChannel[i] = p;
    }
    // The totals are renewed before UpdateSize so that they match the new settings when the object
    // is measured; the nodes themselves are not rebuilt here.
    for (int i = 0; i < NodeLists; ++i) counts[i] = Product(channels, perChannel[i]);
    UpdateSize();
}
