// View objects for the tests of the view core, its modes and view files: a
// rectangle whose answers a test sets, a device with nodes, and a wire
// between two node ids.
#pragma once
#include "document/contable.h"
#include "document/objalg.h"
#include "document/objrect.h"
#include "document/qvcolect.h"
#include "document/qvwfile.h"
#include "document/view.h"
#include <sstream>
#include <string>
#include <set>
#include <stdexcept>
#include <vector>

namespace viewtest {

// An object's bytes as the object stream writes them.
inline std::string StreamOf(QVCollectable* object)
{
    // The inner scope ends the SaveInfo's life before the bytes are read from the stream.
    std::ostringstream out;
    {
        SaveInfo info(out);
        SaveCollectable(object, &info);
    }
    return out.str();
}

// Class numbers for the object stream. RegisterTestClasses ties each to the function that creates
// an empty object, so the two places must agree.
enum { ItemShortHand = 80, WireShortHand = 81 };
// Attribute ids select the case in RestoreAttribute, so they must differ from each other and from
// those the base classes handle.
enum { AttrCaption = 6100, AttrValueText = 6101, AttrLinkId = 2100, AttrControlId = 2101, AttrWireEnds = 9100 };

// A rectangle that answers yes or no to the codes a test chooses and carries
// a caption, a value text, a link id (kind 5) and a control id (kind 2).
class Item : public QVRectangleObject {
public:
    Item() {}
    Item(long px, long py, long w = 10, long h = 10) { Place(px, py, w, h); }
    short GetShortHand() const override { return ItemShortHand; }
    // Returns a blank item that CopyTo then fills. Clearing cloneable makes it return null, which
    // lets a test include an object that cannot be copied.
    QVObject* NewInstance() override { return cloneable ? new Item : nullptr; }
    QVObject* CopyTo(QVObject* other) override
    {
        // Answers, texts and ids are copied, but the failure switches, cloneable, wantsLinkId and
        // onRestore keep their defaults in the copy. A target that is not an Item receives just
        // the base part.
        QVRectangleObject::CopyTo(other);
        if (Item* i = dynamic_cast<Item*>(other)) {
            i->yes = yes;
            i->no = no;
            i->caption = caption;
            i->value = value;
            i->linkId = linkId;
            i->controlId = controlId;
        }
        return other;
    }
    void SaveAttributes(SaveInfo* info) override
    {
        // The caption is written even when empty; value and ids are written when set, so a fresh
        // item restored without them keeps null and 0. The yes and no sets are not saved.
        QVRectangleObject::SaveAttributes(info);
        SaveTextAttr(info, AttrCaption, caption);
        if (!value.isNull()) SaveTextAttr(info, AttrValueText, value);
        if (linkId) SaveLongAttr(info, AttrLinkId, linkId);
        if (controlId) SaveLongAttr(info, AttrControlId, controlId);
        // Both failures strike after the attributes are written. This one leaves the stream in a
        // failed state without an exception, the next one throws.
        if (failOnSave) info->stream.setstate(RWvios::badbit);
        if (throwOnSave) throw std::runtime_error("injected");
    }
    void RestoreAttribute(short id, RestoreInfo* info) override
    {
        switch (id) {
        case AttrCaption: caption = RestoreText(info); break;
        case AttrValueText: value = RestoreText(info); break;
        case AttrLinkId: linkId = RestoreLong(info); break;
        case AttrControlId: controlId = RestoreLong(info); break;
        default: QVRectangleObject::RestoreAttribute(id, info);
        }
        // Runs once for every attribute that passes through here, including those handed to the
        // base, so a test can step in midway through a restore.
        if (onRestore) onRestore();
    }
    void Register(RegisterInfo* info) override
    {
        // The base goes first because table is read afterwards. A copy of the info is kept so that
        // a test can check what the item was registered with.
        QVRectangleObject::Register(info);
        registeredWith = *info;
        if (linkId && table) table->AddOwner(RegKindLink, linkId, this);
    }
    void AddToTable(QVRegTable* t) override
    {
        QVRectangleObject::AddToTable(t);
        // Enters the id in the table passed in, not in the member table. With wantsLinkId set, an
        // id of 0 is entered too.
        if (linkId || wantsLinkId) t->AddOwner(RegKindLink, linkId, this);
    }
    void Unregister() override
    {
        // The entry is removed before the base call, while registered and table still describe
        // this registration.
        if (registered && linkId && table) table->RemoveOwner(RegKindLink, linkId, this);
        QVRectangleObject::Unregister();
    }
    void ChangeId(ChangeIdInfo* info) override
    {
        // Takes the new id when kind, role and old id all match: with linkId 5, a change from 5 to
        // 9 gives 9. Anything else is left to the base.
        if (info->kind == RegKindLink && info->role == 1 && info->oldid == linkId) linkId = info->newid;
        else QVRectangleObject::ChangeId(info);
    }
    long GetId(int kind) override
    {
        if (kind == RegKindControl) return controlId;
        if (kind == RegKindLink) return linkId;
        return QVRectangleObject::GetId(kind);
    }
    bool Query(int code) override
    {
        // The yes set is asked before the no set, so a code in both answers true. Codes in neither
        // fall to the link id test and then to the base.
        if (yes.count(code)) return true;
        if (no.count(code)) return false;
        if (code == QueryHasLinkId) return linkId != 0;
        return QVRectangleObject::Query(code);
    }
    void AccessText(TextAccessInfo* info) override
    {
        // A which of 1 means the value text and any other number the caption; operation 0 reads
        // and any other writes.
        RWCString& t = info->which == 1 ? value : caption;
        if (info->operation == 0) info->text = t;
        else t = info->text;
    }
    void AccessId(IdAccessInfo* info) override
    {
        if (info->which == 0) {
            // The old id is reported before a possible write, so a caller that sets a new id still
            // learns the previous one.
            info->oldid = linkId;
            if (info->operation == 1) linkId = info->newid;
        } else {
            QVRectangleObject::AccessId(info);
        }
    }
    void Invalidate() override
    {
        ++invalidations;
        QVRectangleObject::Invalidate();
    }
    // Sets the rectangle directly, without Invalidate, so the invalidations count stays as it was.
    void Place(long px, long py, long w, long h) { x = px; y = py; width = w; height = h; }
    void SetObjectId(long id) { objectId = id; }

    std::set<int> yes, no;
    RWCString caption, value;
    long linkId = 0;
    long controlId = 0;
    bool wantsLinkId = false; // a missing link id is entered as 0, to be numbered
    bool cloneable = true;
    bool failOnSave = false;
    bool throwOnSave = false;
    void (*onRestore)() = nullptr;
    int invalidations = 0;
    RegisterInfo registeredWith = {nullptr, nullptr, nullptr, 0, 0, 0};
};

// A node of a device: owns its node id (kind 3) while its device is registered.
class Node : public QVRectangleObject {
public:
    explicit Node(long id) : nodeId(id) {}
    short GetShortHand() const override { return 0; }
    // The copy carries the same node id as the original, so two registered copies would both own
    // it until one is renumbered.
    QVObject* NewInstance() override { return new Node(nodeId); }
    long GetId(int kind) override { return kind == RegKindNode ? nodeId : QVRectangleObject::GetId(kind); }
    bool Query(int code) override
    {
        if (code == QueryIsNode) return true;
        // A node refuses to be removed, copied or moved by itself, because its device creates and
        // deletes it.
        if (code == QueryIsRemovable || code == QueryIsCopyable || code == QueryIsMovable) return false;
        return QVRectangleObject::Query(code);
    }
    void Register(RegisterInfo* info) override
    {
        QVRectangleObject::Register(info);
        if (table) table->AddOwner(RegKindNode, nodeId, this);
    }
    void Unregister() override
    {
        if (registered && table) table->RemoveOwner(RegKindNode, nodeId, this);
        QVRectangleObject::Unregister();
    }
    long nodeId;
};

// A device with nodes: they are visited with it and registered with it, but
// are not in the view's object list.
class Device : public Item {
public:
    // Nodes take the device's layer at construction; a later change of layer is not passed on
    // here.
    Device(long px, long py, std::vector<long> nodeIds) : Item(px, py, 30, 20)
    {
        yes.insert(QueryHasNodes);
        for (size_t i = 0; i < nodeIds.size(); ++i) {
            Node* n = new Node(nodeIds[i]);
            n->SetLayer(GetLayer());
            nodes.push_back(n);
        }
    }
    ~Device() override
    {
        // The device owns its nodes, so pointers handed out by ForEach and CollectNodes must not
        // outlive it.
        for (Node* n : nodes) delete n;
    }
    QVObject* NewInstance() override
    {
        // Nodes are rebuilt here from their ids because CopyTo does not copy them. This override
        // does not look at cloneable.
        std::vector<long> ids;
        for (Node* n : nodes) ids.push_back(n->nodeId);
        return new Device(x, y, ids);
    }
    void Register(RegisterInfo* info) override
    {
        Item::Register(info);
        // Nodes follow their device into the table and leave it before the device does, each one
        // checked because it may have been unregistered already.
        for (Node* n : nodes) n->Register(info);
    }
    void Unregister() override
    {
        for (Node* n : nodes)
            if (n->IsRegistered()) n->Unregister();
        Item::Unregister();
    }
    void ForEach(VisitorInfo* info) override
    {
        // Calls the QVObject version directly, then visits the nodes, so a visitor meets the
        // device before its nodes.
        QVObject::ForEach(info);
        for (Node* n : nodes) n->ForEach(info);
    }
    void CollectNodes(RWTPtrSlist<QVObject>& list) override
    {
        for (Node* n : nodes) list.append(n);
    }
    std::vector<Node*> nodes;
};

// A wire refers to the node ids of its two ends.
class Wire : public QVObject {
public:
    Wire() {}
    Wire(long a, long b) : from(a), to(b) {}
    short GetShortHand() const override { return WireShortHand; }
    // Both ends are passed on here, since Wire has no CopyTo of its own to carry them.
    QVObject* NewInstance() override { return new Wire(from, to); }
    void SaveAttributes(SaveInfo* info) override
    {
        QVObject::SaveAttributes(info);
        // The ends are stored as shorts, so node ids must lie between -32768 and 32767 to come
        // back unchanged. The two zeros fill up the quad.
        SaveQuadAttr(info, AttrWireEnds, static_cast<short>(from), static_cast<short>(to), 0, 0);
    }
    void RestoreAttribute(short id, RestoreInfo* info) override
    {
        if (id != AttrWireEnds) return QVObject::RestoreAttribute(id, info);
        short a, b, c, d;
        // All four numbers are read to move the stream past the attribute, though c and d are
        // dropped.
        RestoreQuad(info, a, b, c, d);
        from = a;
        to = b;
    }
    void Register(RegisterInfo* info) override
    {
        QVObject::Register(info);
        if (!table) return;
        // A wire refers to its node ids without owning them. If both ends are the same id, it is
        // entered twice and Unregister removes it twice.
        table->AddReferrer(RegKindNode, from, this);
        table->AddReferrer(RegKindNode, to, this);
    }
    void Unregister() override
    {
        if (registered && table) {
            table->RemoveReferrer(RegKindNode, from, this);
            table->RemoveReferrer(RegKindNode, to, this);
        }
        QVObject::Unregister();
    }
    bool Query(int code) override
    {
        switch (code) {
        case QueryIsWire: case QueryIsPaintable: return true;
        case QueryIsMovable: return false;
        case QueryCheckWireEnds:
            // True means a loose end. With ends 1 and 2 and an owner for 1 alone, the answer is
            // true; without a table it is false.
            return table && (!table->HasOwners(RegKindNode, from) || !table->HasOwners(RegKindNode, to));
        default: return QVObject::Query(code);
        }
    }
    // The bounds are a fixed large area, while both hit tests below answer false, so a wire cannot
    // be picked by point or rectangle.
    TRect GetBounds() override { return TRect(0, 0, 1000, 1000); }
    bool HitTest(long, long) override { return false; }
    bool IntersectsRect(long, long, long, long) override { return false; }
    long from = 0, to = 0;
};

inline QVCollectable* MakeItem() { return new Item; }
inline QVCollectable* MakeWire() { return new Wire; }

inline void RegisterTestClasses()
{
    // Call this before reading a stream that holds these objects. Device inherits Item's number
    // and has no creator of its own, so that number yields a plain Item.
    RegisterShortHand(1, &QVView::Creator, nullptr);
    RegisterShortHand(ItemShortHand, &MakeItem, nullptr);
    RegisterShortHand(WireShortHand, &MakeWire, nullptr);
}

// A list of objects in the given order.
inline QVObjectList ListOf(std::initializer_list<QVObject*> objects)
{
    // The list holds the pointers themselves and copies no objects; their order is that of the
    // braces.
    QVObjectList list;
    for (QVObject* o : objects) list.append(o);
    return list;
}

// A view file that compiles: one "GAIN" algorithm.
inline bool WriteGainView(const std::string& path)
{
    QVView view;
    QVAlgorithmObject* gain = new QVAlgorithmObject;
    gain->SetIds(0, 0, 1);
    gain->SetAlgorithmText("GAIN");
    QVObjectList list = ListOf({gain});
    // The algorithm object is handed to the view here and is not deleted in this function. The
    // return value is whatever SaveViewFile reports.
    view.InsertObjects(list);
    return SaveViewFile(path.c_str(), &view, nullptr);
}

} // namespace viewtest
