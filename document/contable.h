// The registration table: for each of eight kinds of id, which objects own
// an id and which refer to it. Objects find each other through it by number.
#pragma once
#include "platform/rwcoll.h"
#include "platform/rwhashtb.h"

class QVObject;

enum {
    RegKindVirtualSet = 0,
    RegKindAlgorithm = 1,
    RegKindControl = 2,
    RegKindNode = 3,
    RegKindPort = 4,
    RegKindLink = 5,
    RegKindObject = 6,
    RegKindWireGroup = 7,
    RegKinds = 8,
};

typedef void (*QVObjectFunc)(QVObject* object, void* data);
typedef bool (*QVObjectTest)(QVObject* object, void* data);
typedef void (*QVIdFunc)(long id, void* data);

// One id of one kind with the objects that own it and refer to it.
class ConnectingPoint : public RWCollectable {
public:
    explicit ConnectingPoint(long id);
    ~ConnectingPoint() override;

    int compareTo(const RWCollectable* other) const override;
    unsigned hash() const override { return hashValue; }
    RWBoolean isEqual(const RWCollectable* other) const override;

    static unsigned HashOf(long id);

    long Id() const { return id; }
    void AddOwner(QVObject* o) { owners.append(o); }
    void RemoveOwner(QVObject* o) { owners.remove(o); }
    void AddReferrer(QVObject* o) { referrers.append(o); }
    void RemoveReferrer(QVObject* o) { referrers.remove(o); }
    QVObject* FirstOwner() const { return owners.first(); }
    size_t OwnerCount() const { return owners.entries(); }
    size_t ReferrerCount() const { return referrers.entries(); }
    bool IsEmpty() const { return owners.isEmpty() && referrers.isEmpty(); }
    const RWTPtrSlist<QVObject>& Owners() const { return owners; }
    const RWTPtrSlist<QVObject>& Referrers() const { return referrers; }

private:
    long id;
    unsigned hashValue;
    RWTPtrSlist<QVObject> owners;
    RWTPtrSlist<QVObject> referrers;
};

// The points of one kind. Destroying the table destroys its points.
class ConnectingPointTable : public RWHashTable {
public:
    explicit ConnectingPointTable(size_t buckets);
    ~ConnectingPointTable() override;

    ConnectingPoint* Find(long id) const;
    ConnectingPoint* Insert(ConnectingPoint* point);
    // Finds the point, making it when absent.
    ConnectingPoint* Obtain(long id);
    // Takes out and destroys a point left without owners and referrers.
    void DropIfEmpty(ConnectingPoint* point);
    // The points in visiting order: bucket by bucket, each in creation order.
    RWTPtrSlist<ConnectingPoint> Points() const;

    void AddOwner(long id, QVObject* o);
    void RemoveOwner(long id, QVObject* o);
    void AddReferrer(long id, QVObject* o);
    void RemoveReferrer(long id, QVObject* o);
    QVObject* FirstOwner(long id) const;
    size_t FindOwner(long id, RWTPtrSlist<QVObject>& list) const;
    size_t FindReferrer(long id, RWTPtrSlist<QVObject>& list) const;
    size_t ReferrerCount(long id) const;
    long HighestId() const;
};

class QVRegTable : public RWCollectable {
public:
    QVRegTable();
    ~QVRegTable() override;
    QVRegTable(const QVRegTable&) = delete;
    QVRegTable& operator=(const QVRegTable&) = delete;

    virtual void AddOwner(int kind, long id, QVObject* object);
    virtual void RemoveOwner(int kind, long id, QVObject* object);
    virtual void AddReferrer(int kind, long id, QVObject* object);
    virtual void RemoveReferrer(int kind, long id, QVObject* object);

    QVObject* FirstOwner(int kind, long id) const;
    size_t FindOwner(int kind, long id, RWTPtrSlist<QVObject>& list) const;
    bool HasOwners(int kind, long id) const;
    size_t FindReferrer(int kind, long id, RWTPtrSlist<QVObject>& list) const;
    size_t ReferrerCount(int kind, long id) const;
    bool HasReferrers(int kind, long id) const;
    void ForEachOwner(int kind, long id, QVObjectFunc fn, void* data) const;
    void ForEachReferrer(int kind, long id, QVObjectFunc fn, void* data) const;
    QVObject* FindReferrerIf(int kind, long id, QVObjectTest test, void* data) const;
    void ForEachOwnerInTable(int kind, QVObjectFunc fn, void* data) const;
    void ForEachReferrerInTable(int kind, QVObjectFunc fn, void* data) const;
    void FindReferrerInTable(int kind, QVObjectTest test, void* data) const;
    void ForEachPoint(int kind, QVIdFunc fn, void* data) const;
    long HighestId(int kind) const;
    // Every owner of id 0 gets the next number past the counter.
    long NumberUnassigned(int kind, long counter);
    // Every owned id other than 0 gets the next number, in its owners and
    // referrers alike.
    long Renumber(int kind, long counter);
    void Clear();

    // The table of a kind; none outside 0..7 or after Clear.
    ConnectingPointTable* Table(int kind) const;
    static size_t BucketCount(int kind);

private:
    ConnectingPointTable* tables[RegKinds];
};
