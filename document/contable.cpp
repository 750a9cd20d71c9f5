/*
 * Keeps, for each kind and id, one point with two lists of objects: those that own the id and
 * those that refer to it. A QVRegTable call picks the hash table of its kind and passes the id on.
 * The first registration makes the point, and the removal that leaves both lists empty destroys
 * it. The lists hold plain pointers and do not own the objects. Walks that call back work on
 * copies and look everything up again, because a callback may change the table, while renumbering
 * only tells the objects their new ids through ChangeId.
 */
#include "document/contable.h"
#include "document/object.h"
#include <vector>

namespace {
// Sized for the expected population of each kind.
const size_t Buckets[RegKinds] = {1, 63, 1023, 511, 511, 63, 63, 1};
}

// ---------------------------------------------------------------- ConnectingPoint

unsigned ConnectingPoint::HashOf(long id)
{
    // Folds the high half into the low half, so that ids differing only above bit 15 also differ
    // in the low bits: 0x00020005 gives 0x00020007.
    return static_cast<unsigned>((id >> 16) ^ id);
}

// The hash is computed once and kept, which holds because the id has no setter.
ConnectingPoint::ConnectingPoint(long i) : id(i), hashValue(HashOf(i)) {}

ConnectingPoint::~ConnectingPoint()
{
    // Drops the pointers only; the objects themselves live on.
    owners.clear();
    referrers.clear();
}

int ConnectingPoint::compareTo(const RWCollectable* other) const
{
    const ConnectingPoint* p = dynamic_cast<const ConnectingPoint*>(other);
    if (!p) return RWCollectable::compareTo(other);
    // Compares rather than subtracts, since the difference of two distant ids could overflow.
    return id == p->id ? 0 : (id < p->id ? -1 : 1);
}

// Must agree with the hash: equal ids give equal hashes, and that is how a lookup with a different
// object of the same id reaches the stored point.
RWBoolean ConnectingPoint::isEqual(const RWCollectable* other) const
{
    const ConnectingPoint* p = dynamic_cast<const ConnectingPoint*>(other);
    return p && p->id == id;
}

// ---------------------------------------------------------------- ConnectingPointTable

ConnectingPointTable::ConnectingPointTable(size_t buckets) : RWHashTable(buckets) {}

// The points were made with new and belong to the table, so emptying it has to delete them as
// well.
ConnectingPointTable::~ConnectingPointTable() { clearAndDestroy(); }

ConnectingPoint* ConnectingPointTable::Find(long id) const
{
    // A throwaway point with empty lists serves as the key, as hash and equality look at the id
    // alone.
    ConnectingPoint key(id);
    return static_cast<ConnectingPoint*>(find(&key));
}

ConnectingPoint* ConnectingPointTable::Insert(ConnectingPoint* point)
{
    return static_cast<ConnectingPoint*>(insert(point));
}

ConnectingPoint* ConnectingPointTable::Obtain(long id)
{
    // Looks before inserting, so that an id does not get a second point that would split its
    // owners and referrers.
    ConnectingPoint* p = Find(id);
    return p ? p : Insert(new ConnectingPoint(id));
}

// After this call the caller's pointer may be dangling, so it has to be the last use of the point.
void ConnectingPointTable::DropIfEmpty(ConnectingPoint* point)
{
    if (!point || !point->IsEmpty()) return;
    delete static_cast<ConnectingPoint*>(remove(point));
}

// The list is new but its entries are the table's own points, good only until one of them is
// destroyed.
RWTPtrSlist<ConnectingPoint> ConnectingPointTable::Points() const
{
    RWTPtrSlist<ConnectingPoint> out;
    RWHashTableIterator it(const_cast<ConnectingPointTable&>(*this));
    while (RWCollectable* c = it()) out.append(static_cast<ConnectingPoint*>(c));
    return out;
}

// Appends without looking for the object first, so one registered twice is listed twice.
void ConnectingPointTable::AddOwner(long id, QVObject* o) { Obtain(id)->AddOwner(o); }
void ConnectingPointTable::AddReferrer(long id, QVObject* o) { Obtain(id)->AddReferrer(o); }

void ConnectingPointTable::RemoveOwner(long id, QVObject* o)
{
    // An id without a point is passed over, so removing something never registered makes no point.
    if (ConnectingPoint* p = Find(id)) {
        p->RemoveOwner(o);
        DropIfEmpty(p);
    }
}

void ConnectingPointTable::RemoveReferrer(long id, QVObject* o)
{
    if (ConnectingPoint* p = Find(id)) {
        p->RemoveReferrer(o);
        DropIfEmpty(p);
    }
}

QVObject* ConnectingPointTable::FirstOwner(long id) const
{
    ConnectingPoint* p = Find(id);
    return p ? p->FirstOwner() : nullptr;
}

size_t ConnectingPointTable::FindOwner(long id, RWTPtrSlist<QVObject>& list) const
{
    ConnectingPoint* p = Find(id);
    // The caller's list is left as it was here; only the returned 0 tells that nothing was found.
    // Otherwise the list is replaced by a copy.
    if (!p) return 0;
    list = p->Owners();
    return list.entries();
}

size_t ConnectingPointTable::FindReferrer(long id, RWTPtrSlist<QVObject>& list) const
{
    ConnectingPoint* p = Find(id);
    if (!p) return 0;
    list = p->Referrers();
    return list.entries();
}

size_t ConnectingPointTable::ReferrerCount(long id) const
{
    ConnectingPoint* p = Find(id);
    return p ? p->ReferrerCount() : 0;
}

long ConnectingPointTable::HighestId() const
{
    // Starting from 0 makes 0 the answer for an empty table and for one whose ids are all 0 or
    // negative.
    long best = 0;
    RWTPtrSlist<ConnectingPoint> points = Points();
    for (size_t i = 0; i < points.entries(); ++i)
        if (points[i]->Id() > best) best = points[i]->Id();
    return best;
}

// ---------------------------------------------------------------- QVRegTable

QVRegTable::QVRegTable()
{
    for (int k = 0; k < RegKinds; ++k) tables[k] = new ConnectingPointTable(Buckets[k]);
}

QVRegTable::~QVRegTable() { Clear(); }

// The tables are not made again: from here on Table answers null, so registrations are ignored and
// lookups find nothing. Setting the pointers to null also lets the destructor call this a second
// time.
void QVRegTable::Clear()
{
    for (int k = 0; k < RegKinds; ++k) {
        delete tables[k];
        tables[k] = nullptr;
    }
}

size_t QVRegTable::BucketCount(int kind) { return kind >= 0 && kind < RegKinds ? Buckets[kind] : 0; }

// The one place that checks the kind. The other methods go through it and treat null as an empty
// table.
ConnectingPointTable* QVRegTable::Table(int kind) const
{
    return kind >= 0 && kind < RegKinds ? tables[kind] : nullptr;
}

void QVRegTable::AddOwner(int kind, long id, QVObject* object)
{
    if (ConnectingPointTable* t = Table(kind)) t->AddOwner(id, object);
}

void QVRegTable::RemoveOwner(int kind, long id, QVObject* object)
{
    if (ConnectingPointTable* t = Table(kind)) t->RemoveOwner(id, object);
}

void QVRegTable::AddReferrer(int kind, long id, QVObject* object)
{
    if (ConnectingPointTable* t = Table(kind)) t->AddReferrer(id, object);
}

void QVRegTable::RemoveReferrer(int kind, long id, QVObject* object)
{
    if (ConnectingPointTable* t = Table(kind)) t->RemoveReferrer(id, object);
}

QVObject* QVRegTable::FirstOwner(int kind, long id) const
{
    ConnectingPointTable* t = Table(kind);
    return t ? t->FirstOwner(id) : nullptr;
}

size_t QVRegTable::FindOwner(int kind, long id, RWTPtrSlist<QVObject>& list) const
{
    ConnectingPointTable* t = Table(kind);
    return t ? t->FindOwner(id, list) : 0;
}

bool QVRegTable::HasOwners(int kind, long id) const
{
    ConnectingPointTable* t = Table(kind);
    ConnectingPoint* p = t ? t->Find(id) : nullptr;
    // A point can exist for its referrers alone, so finding it does not yet mean that the id is
    // owned.
    return p && p->OwnerCount() > 0;
}

size_t QVRegTable::FindReferrer(int kind, long id, RWTPtrSlist<QVObject>& list) const
{
    ConnectingPointTable* t = Table(kind);
    return t ? t->FindReferrer(id, list) : 0;
}

size_t QVRegTable::ReferrerCount(int kind, long id) const
{
    ConnectingPointTable* t = Table(kind);
    return t ? t->ReferrerCount(id) : 0;
}

bool QVRegTable::HasReferrers(int kind, long id) const { return ReferrerCount(kind, id) > 0; }

namespace {
// The ids of a kind in visiting order. A walk keeps ids, never points: a
// callback that unregisters an object may destroy a point the walk has not
// reached yet.
std::vector<long> IdsOf(const ConnectingPointTable& t)
{
    RWTPtrSlist<ConnectingPoint> points = t.Points();
    std::vector<long> ids;
    ids.reserve(points.entries());
    for (RWTPtrSlistIterator<ConnectingPoint> it(points); ConnectingPoint* p = it();) ids.push_back(p->Id());
    return ids;
}

// Still an owner (referrer) of the id: an earlier callback of the walk may
// have unregistered it, and then it may be gone. The table is looked up
// afresh as well, for a callback may even have cleared it.
bool StillListed(const QVRegTable& reg, int kind, long id, QVObject* o, bool owner)
{
    ConnectingPointTable* t = reg.Table(kind);
    ConnectingPoint* p = t ? t->Find(id) : nullptr;
    return p && (owner ? p->Owners() : p->Referrers()).contains(o);
}

// Calls the function for each object in a copy of the list that is still
// listed when its turn comes; stops at the first for which it answers true.
template <class Fn> QVObject* Walk(const QVRegTable& reg, int kind, long id, bool owner, Fn fn)
{
    ConnectingPointTable* t = reg.Table(kind);
    ConnectingPoint* p = t ? t->Find(id) : nullptr;
    if (!p) return nullptr;
    // A copy, because a callback that unregisters its object changes the point's list and may
    // destroy the point. Objects registered during the walk are not visited.
    RWTPtrSlist<QVObject> list = owner ? p->Owners() : p->Referrers();
    RWTPtrSlistIterator<QVObject> it(list);
    while (++it) {
        QVObject* o = it.key();
        if (StillListed(reg, kind, id, o, owner) && fn(o)) return o;
    }
    return nullptr;
}
} // namespace

void QVRegTable::ForEachOwner(int kind, long id, QVObjectFunc fn, void* data) const
{
    // The false answer keeps Walk going to the end of the list.
    if (fn) Walk(*this, kind, id, true, [&](QVObject* o) { fn(o, data); return false; });
}

void QVRegTable::ForEachReferrer(int kind, long id, QVObjectFunc fn, void* data) const
{
    if (fn) Walk(*this, kind, id, false, [&](QVObject* o) { fn(o, data); return false; });
}

QVObject* QVRegTable::FindReferrerIf(int kind, long id, QVObjectTest test, void* data) const
{
    return test ? Walk(*this, kind, id, false, [&](QVObject* o) { return test(o, data); }) : nullptr;
}

void QVRegTable::ForEachOwnerInTable(int kind, QVObjectFunc fn, void* data) const
{
    ConnectingPointTable* t = Table(kind);
    if (!t || !fn) return;
    // The ids are collected before the first callback, and t is not used after that. An id whose
    // point has gone since is passed over inside Walk.
    for (long id : IdsOf(*t)) ForEachOwner(kind, id, fn, data);
}

void QVRegTable::ForEachReferrerInTable(int kind, QVObjectFunc fn, void* data) const
{
    ConnectingPointTable* t = Table(kind);
    if (!t || !fn) return;
    for (long id : IdsOf(*t)) ForEachReferrer(kind, id, fn, data);
}

void QVRegTable::FindReferrerInTable(int kind, QVObjectTest test, void* data) const
{
    ConnectingPointTable* t = Table(kind);
    if (!t || !test) return;
    // The first object that passes the test ends the walk over all the remaining ids, not just
    // over its own.
    for (long id : IdsOf(*t))
        if (FindReferrerIf(kind, id, test, data)) return;
}

void QVRegTable::ForEachPoint(int kind, QVIdFunc fn, void* data) const
{
    ConnectingPointTable* t = Table(kind);
    if (!t || !fn) return;
    // An id whose point went during the walk is no longer in the table.
    for (long id : IdsOf(*t)) {
        // Fetched again on each turn, as the callback may have cleared the tables.
        ConnectingPointTable* now = Table(kind);
        if (now && now->Find(id)) fn(id, data);
    }
}

long QVRegTable::HighestId(int kind) const
{
    ConnectingPointTable* t = Table(kind);
    return t ? t->HighestId() : 0;
}

// Id 0 stands for not yet numbered, so its owners share a point without belonging together and
// each gets a number of its own. With counter 40 and three owners they get 41, 42 and 43, and 43
// is returned for the next call to go on from.
long QVRegTable::NumberUnassigned(int kind, long counter)
{
    ConnectingPointTable* t = Table(kind);
    ConnectingPoint* p = t ? t->Find(0) : nullptr;
    if (!p) return counter;
    RWTPtrSlist<QVObject> owners = p->Owners();
    for (size_t i = 0; i < owners.entries(); ++i) {
        ChangeIdInfo info = {kind, 1, 0, ++counter};
        owners[i]->ChangeId(&info);
    }
    return counter;
}

// Numbers follow the visiting order, not the size of the old ids. With counter 100 and points
// visited as 12, 9 and 7, where 9 has no owner, 12 becomes 101, 7 becomes 102, and referrers to 9
// keep it. Points are held by pointer here, so ChangeId must not unregister objects from this same
// table.
long QVRegTable::Renumber(int kind, long counter)
{
    ConnectingPointTable* t = Table(kind);
    if (!t) return counter;
    // The table keeps the old ids throughout: each point's objects are
    // visited by its list, never looked up again by their changed ids.
    RWTPtrSlist<ConnectingPoint> points = t->Points();
    for (size_t i = 0; i < points.entries(); ++i) {
        ConnectingPoint* p = points[i];
        if (p->Id() == 0 || p->OwnerCount() == 0) continue;
        ++counter;
        RWTPtrSlist<QVObject> owners = p->Owners(), referrers = p->Referrers();
        for (size_t j = 0; j < owners.entries(); ++j) {
            // The second field tells the object in which role it is called: 1 as owner, 0 as
            // referrer.
            ChangeIdInfo info = {kind, 1, p->Id(), counter};
            owners[j]->ChangeId(&info);
        }
        for (size_t j = 0; j < referrers.entries(); ++j) {
            ChangeIdInfo info = {kind, 0, p->Id(), counter};
            referrers[j]->ChangeId(&info);
        }
    }
    return counter;
}
