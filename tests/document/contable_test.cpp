/*
 * Checks QVRegTable, which keeps a hash table of ids for each kind, and for each id its owners and
 * referrers. Probe objects are registered under ids, the table renumbers them through ChangeId,
 * and the probes write what they receive to a shared log that is compared with the expected
 * changes. Further tests cover lookup, the visiting order of walks, kinds outside the table, and
 * walks whose callback unregisters entries or clears the table. Expected orders rest on the bucket
 * counts and the hash, so changing either can change the results.
 */
#include "document/contable.h"
#include "document/objrect.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One id change as a probe received it. In the expected lists role is 1 for an owner and 0 for a
// referrer.
struct Change {
    int obj, role;
    long oldid, newid;
    bool operator==(const Change& o) const
    { return obj == o.obj && role == o.role && oldid == o.oldid && newid == o.newid; }
};
std::ostream& operator<<(std::ostream& os, const Change& c)
{
    return os << "{obj " << c.obj << ", role " << c.role << ", " << c.oldid << " -> " << c.newid << "}";
}

// Shared by all probes, so a test must clear it before the call it wants to observe.
std::vector<Change> g_log;

// Records every id change it receives.
class Probe : public QVRectangleObject {
public:
    explicit Probe(int n = 0) : number(n) {}
    short GetShortHand() const override { return 98; }
    QVObject* NewInstance() override { return new Probe; }
    // Logs before handing on to the base class, so the entry holds the ids as the table passed
    // them.
    void ChangeId(ChangeIdInfo* info) override
    {
        g_log.push_back({number, info->role, info->oldid, info->newid});
        QVRectangleObject::ChangeId(info);
    }
    int number;
};

struct Reg {
    int obj;
    char role; // 'o' owner, 'r' referrer
    long id;
};

struct Case {
    const char* what;
    int kind;
    std::vector<Reg> regs;
    bool unassigned; // NumberUnassigned instead of Renumber
    long counter;
    // What the numbering returns: the last number given out, or counter itself if there was none.
    long answer;
    std::vector<Change> changes;
};

// Registers in list order, which settles the order within a bucket. The table is given plain
// pointers, so the probes are held by unique_ptr: their addresses stay the same when the vector
// grows. A probe's number equals its place in objs.
void Fill(QVRegTable& t, int kind, const std::vector<Reg>& regs, std::vector<std::unique_ptr<Probe>>& objs)
{
    for (const Reg& r : regs) {
        while (objs.size() <= size_t(r.obj)) objs.emplace_back(new Probe(int(objs.size())));
        if (r.role == 'o') t.AddOwner(kind, r.id, objs[r.obj].get());
        else t.AddReferrer(kind, r.id, objs[r.obj].get());
    }
}

} // namespace

// Renumber counts up from counter + 1, one number for each id other than 0 that has an owner, in
// visiting order. With ids 2 and 1 and counter 1, id 1 becomes 2 and the old id 2 becomes 3; the
// object just moved to 2 must not be moved again with the old id 2. NumberUnassigned differs: each
// owner entry under id 0 gets a number of its own, and referrers of 0 are not told.
TEST(RegTable, RenumberingTable)
{
    const Case cases[] = {
        {"owners first, then referrers, of one id", RegKindNode,
         {{0, 'o', 5}, {1, 'r', 5}, {2, 'r', 5}}, false, 10, 11,
         {{0, 1, 5, 11}, {1, 0, 5, 11}, {2, 0, 5, 11}}},
        {"a referred id without an owner keeps its number", RegKindNode,
         {{0, 'r', 5}, {1, 'o', 7}}, false, 0, 1,
         {{1, 1, 7, 1}}},
        {"id 0 is left to the unassigned numbering", RegKindNode,
         {{0, 'o', 0}, {1, 'o', 4}, {2, 'r', 0}}, false, 20, 21,
         {{1, 1, 4, 21}}},
        // Buckets of 511: -1 -> 0, 3 -> 3, 516 and 5 -> 5 (516 made first),
        // 1000 -> 489, -70000 -> 502, 70000 -> 505.
        {"bucket order, then creation order within a bucket", RegKindNode,
         {{0, 'o', 1000}, {1, 'o', 516}, {2, 'o', 5}, {3, 'o', 3}, {4, 'o', -1}, {5, 'o', 70000}, {6, 'o', -70000}},
         false, 100, 107,
         {{4, 1, -1, 101}, {3, 1, 3, 102}, {1, 1, 516, 103}, {2, 1, 5, 104}, {0, 1, 1000, 105},
          {6, 1, -70000, 106}, {5, 1, 70000, 107}}},
        {"a single bucket keeps creation order", RegKindVirtualSet,
         {{0, 'o', 9}, {1, 'o', 2}, {2, 'o', 30}, {3, 'r', 2}}, false, 0, 3,
         {{0, 1, 9, 1}, {1, 1, 2, 2}, {3, 0, 2, 2}, {2, 1, 30, 3}}},
        {"old numbers never clash with new ones", RegKindAlgorithm,
         {{0, 'o', 2}, {1, 'o', 1}, {2, 'r', 2}}, false, 1, 3,
         {{1, 1, 1, 2}, {0, 1, 2, 3}, {2, 0, 2, 3}}},
        {"unassigned owners numbered in the order added", RegKindNode,
         {{0, 'o', 0}, {1, 'o', 0}, {2, 'o', 0}, {3, 'r', 0}, {4, 'o', 7}}, true, 100, 103,
         {{0, 1, 0, 101}, {1, 1, 0, 102}, {2, 1, 0, 103}}},
        {"an owner listed twice is numbered twice", RegKindObject,
         {{0, 'o', 0}, {0, 'o', 0}}, true, 0, 2,
         {{0, 1, 0, 1}, {0, 1, 0, 2}}},
        {"no unassigned owners", RegKindNode, {{0, 'o', 3}, {1, 'r', 0}}, true, 40, 40, {}},
        {"an empty kind", RegKindControl, {}, false, 7, 7, {}},
    };
    for (const Case& c : cases) {
        QVRegTable t;
        std::vector<std::unique_ptr<Probe>> objs;
        Fill(t, c.kind, c.regs, objs);
        g_log.clear();
        long got = c.unassigned ? t.NumberUnassigned(c.kind, c.counter) : t.Renumber(c.kind, c.counter);
        EXPECT_EQ(c.answer, got) << c.what;
        EXPECT_EQ(c.changes, g_log) << c.what;
    }
}

TEST(RegTable, OwnersAndReferrers)
{
    QVRegTable t;
    Probe a(0), b(1), c(2);
    RWTPtrSlist<QVObject> list;

    // Registering the same owner twice makes two entries, and RemoveOwner takes out only one, so a
    // is still found after it.
    t.AddOwner(RegKindNode, 5, &a);
    t.AddOwner(RegKindNode, 5, &a);
    t.AddOwner(RegKindNode, 5, &b);
    EXPECT_EQ(3u, t.FindOwner(RegKindNode, 5, list));
    EXPECT_EQ(&a, list[0]);
    EXPECT_EQ(&a, list[1]);
    EXPECT_EQ(&b, list[2]);
    t.RemoveOwner(RegKindNode, 5, &a);
    EXPECT_EQ(2u, t.FindOwner(RegKindNode, 5, list)); // replaces the contents
    EXPECT_EQ(&a, list[0]);
    EXPECT_EQ(&b, list[1]);
    EXPECT_EQ(&a, t.FirstOwner(RegKindNode, 5));

    // An id without a point leaves the list alone.
    EXPECT_EQ(0u, t.FindOwner(RegKindNode, 6, list));
    // The two entries are left from the search for id 5, so a caller must go by the returned
    // count, not by the list.
    EXPECT_EQ(2u, list.entries());
    EXPECT_EQ(nullptr, t.FirstOwner(RegKindNode, 6));

    // Kinds are separate tables.
    EXPECT_FALSE(t.HasOwners(RegKindPort, 5));
    EXPECT_TRUE(t.HasOwners(RegKindNode, 5));

    // Removing the last referrer keeps the point while an owner is left.
    t.AddReferrer(RegKindLink, 9, &c);
    t.AddOwner(RegKindLink, 9, &a);
    EXPECT_EQ(1u, t.ReferrerCount(RegKindLink, 9));
    t.RemoveReferrer(RegKindLink, 9, &c);
    EXPECT_FALSE(t.HasReferrers(RegKindLink, 9));
    ASSERT_NE(nullptr, t.Table(RegKindLink)->Find(9));
    t.RemoveReferrer(RegKindLink, 9, &c); // not there: nothing
    t.RemoveOwner(RegKindLink, 9, &b);    // not an owner: nothing
    ASSERT_NE(nullptr, t.Table(RegKindLink)->Find(9));
    // The point goes with its last entry, here the owner, since the referrer was removed before.
    // Nothing is then found under 9 and the table counts no entries.
    t.RemoveOwner(RegKindLink, 9, &a);
    EXPECT_EQ(nullptr, t.Table(RegKindLink)->Find(9));
    EXPECT_EQ(0u, t.Table(RegKindLink)->entries());
    t.RemoveOwner(RegKindLink, 9, &a); // an id without a point

    // The referrer walks.
    t.AddReferrer(RegKindControl, 0x100, &a);
    t.AddReferrer(RegKindControl, 0x100, &b);
    t.AddReferrer(RegKindControl, 0x100, &c);
    std::vector<QVObject*> seen;
    t.ForEachReferrer(RegKindControl, 0x100, [](QVObject* o, void* d) {
        static_cast<std::vector<QVObject*>*>(d)->push_back(o);
    }, &seen);
    EXPECT_EQ((std::vector<QVObject*>{&a, &b, &c}), seen);
    EXPECT_EQ(&b, t.FindReferrerIf(RegKindControl, 0x100, [](QVObject* o, void*) {
        return static_cast<Probe*>(o)->number > 0;
    }, nullptr));
    EXPECT_EQ(nullptr, t.FindReferrerIf(RegKindControl, 0x100, [](QVObject*, void*) { return false; }, nullptr));
    EXPECT_EQ(3u, t.FindReferrer(RegKindControl, 0x100, list));
}

TEST(RegTable, WalksOverAKindInVisitingOrder)
{
    QVRegTable t;
    Probe a(0), b(1), c(2);
    // Ids 516, 3 and 5 fall into buckets 516 % 511 = 5, 3 and 5. Bucket 3 comes first, and in
    // bucket 5 the point of 516 was made before that of 5, giving 3, 516, 5.
    t.AddOwner(RegKindNode, 516, &a);
    t.AddOwner(RegKindNode, 3, &b);
    t.AddReferrer(RegKindNode, 5, &c);
    t.AddReferrer(RegKindNode, 3, &a);

    std::vector<long> ids;
    t.ForEachPoint(RegKindNode, [](long id, void* d) { static_cast<std::vector<long>*>(d)->push_back(id); }, &ids);
    EXPECT_EQ((std::vector<long>{3, 516, 5}), ids);

    std::vector<QVObject*> owners, referrers;
    auto collect = [](QVObject* o, void* d) { static_cast<std::vector<QVObject*>*>(d)->push_back(o); };
    t.ForEachOwnerInTable(RegKindNode, collect, &owners);
    t.ForEachReferrerInTable(RegKindNode, collect, &referrers);
    EXPECT_EQ((std::vector<QVObject*>{&b, &a}), owners);
    EXPECT_EQ((std::vector<QVObject*>{&a, &c}), referrers);

    std::vector<QVObject*> asked;
    // The callback has no captures, so that it converts to a function pointer, and reaches the
    // vector through this static instead of the data argument.
    static std::vector<QVObject*>* s_asked;
    s_asked = &asked;
    t.FindReferrerInTable(RegKindNode, [](QVObject* o, void*) {
        s_asked->push_back(o);
        return true; // stops at the first
    }, nullptr);
    EXPECT_EQ((std::vector<QVObject*>{&a}), asked);
}

TEST(RegTable, HighestId)
{
    QVRegTable t;
    Probe a;
    EXPECT_EQ(0, t.HighestId(RegKindAlgorithm));
    t.AddOwner(RegKindAlgorithm, -4, &a);
    t.AddReferrer(RegKindAlgorithm, -2, &a);
    // The answer never falls below 0, so negative ids alone give the same result as an empty
    // table.
    EXPECT_EQ(0, t.HighestId(RegKindAlgorithm));
    t.AddReferrer(RegKindAlgorithm, 77, &a); // referred ids count too
    t.AddOwner(RegKindAlgorithm, 12, &a);
    EXPECT_EQ(77, t.HighestId(RegKindAlgorithm));
}

TEST(RegTable, KindsOutsideTheTableDoNothing)
{
    QVRegTable t;
    Probe a;
    RWTPtrSlist<QVObject> list;
    // The kinds run from 0 to 7, so -1 and 8 lie just outside. Queries answer empty, and the
    // numbering functions hand the counter back unchanged, so a running count survives a bad kind.
    for (int kind : {-1, 8, 1000}) {
        t.AddOwner(kind, 1, &a);
        t.AddReferrer(kind, 1, &a);
        t.RemoveOwner(kind, 1, &a);
        t.RemoveReferrer(kind, 1, &a);
        EXPECT_EQ(nullptr, t.FirstOwner(kind, 1));
        EXPECT_EQ(0u, t.FindOwner(kind, 1, list));
        EXPECT_EQ(0u, t.FindReferrer(kind, 1, list));
        EXPECT_EQ(0u, t.ReferrerCount(kind, 1));
        EXPECT_FALSE(t.HasOwners(kind, 1));
        EXPECT_EQ(0, t.HighestId(kind));
        EXPECT_EQ(41, t.NumberUnassigned(kind, 41));
        EXPECT_EQ(41, t.Renumber(kind, 41));
        EXPECT_EQ(nullptr, t.Table(kind));
    }
    // After Clear every kind is missing.
    t.AddOwner(RegKindNode, 0, &a);
    // Clear removes the tables of the kinds themselves, not just their contents, so a later
    // AddOwner has nowhere to go and is dropped.
    t.Clear();
    t.AddOwner(RegKindNode, 1, &a);
    EXPECT_FALSE(t.HasOwners(RegKindNode, 1));
    EXPECT_EQ(5, t.NumberUnassigned(RegKindNode, 5));
}

TEST(RegTable, BucketCountsAndPoints)
{
    const size_t want[RegKinds] = {1, 63, 1023, 511, 511, 63, 63, 1};
    QVRegTable t;
    for (int k = 0; k < RegKinds; ++k) EXPECT_EQ(want[k], t.Table(k)->buckets()) << k;
    // The expected hashes fit id ^ (id >> 16): for 70000 the shift gives 1, and 70000 ^ 1 = 70001;
    // for -1 both sides are -1 and cancel to 0.
    EXPECT_EQ(unsigned(-1 ^ -1), ConnectingPoint::HashOf(-1));
    EXPECT_EQ(70001u, ConnectingPoint::HashOf(70000));
    ConnectingPoint p(4), q(4), r(5);
    EXPECT_TRUE(p.isEqual(&q));
    EXPECT_FALSE(p.isEqual(&r));
    EXPECT_LT(p.compareTo(&r), 0);
    EXPECT_EQ(0, p.compareTo(&q));
    EXPECT_TRUE(p.IsEmpty());
}

namespace {
// A walk whose callback, at its first visit, unregisters the object of the
// next id and registers a fresh object under a new id (which takes up the
// memory the removed entry held).
struct Unregistering {
    QVRegTable* table;
    int kind;
    bool owners;
    Probe* next;
    long nextId;
    Probe* fresh;
    std::vector<long> seen; // object numbers, or ids for ForEachPoint
    void Step(long what)
    {
        seen.push_back(what);
        // Only the first visit changes the table; seen already holds that visit, so its size is
        // then 1.
        if (seen.size() != 1) return;
        if (owners) {
            table->RemoveOwner(kind, nextId, next);
            // Id 9 lies in a bucket after those of 3 and 5, so a walk over the kind would come to
            // it if it took in new entries. The expected lists show that it must not.
            table->AddOwner(kind, 9, fresh);
        } else {
            table->RemoveReferrer(kind, nextId, next);
            table->AddReferrer(kind, 9, fresh);
        }
    }
    static void Visit(QVObject* o, void* d) { static_cast<Unregistering*>(d)->Step(static_cast<Probe*>(o)->number); }
    // False means no match, so the search runs on to the end like a plain walk.
    static bool Test(QVObject* o, void* d) { Visit(o, d); return false; }
    static void Point(long id, void* d) { static_cast<Unregistering*>(d)->Step(id); }
};
} // namespace

// Each walk meets object 0, or id 3, first, and the callback then unregisters object 1 and
// registers object 2. Only one visit may be recorded: neither the removed entry nor the new one
// may turn up.
TEST(RegTable, WalksSkipWhatACallbackUnregistered)
{
    enum Walk { OwnersInTable, ReferrersInTable, FindInTable, Points, Owners, Referrers, FindIf };
    struct {
        const char* what;
        Walk walk;
        bool owners;
        bool sameId; // both objects under id 3, else the next one under id 5
        std::vector<long> seen;
    } cases[] = {
        {"ForEachOwnerInTable", OwnersInTable, true, false, {0}},
        {"ForEachReferrerInTable", ReferrersInTable, false, false, {0}},
        {"FindReferrerInTable", FindInTable, false, false, {0}},
        {"ForEachPoint", Points, true, false, {3}},
        {"ForEachOwner", Owners, true, true, {0}},
        {"ForEachReferrer", Referrers, false, true, {0}},
        {"FindReferrerIf", FindIf, false, true, {0}},
    };
    for (const auto& c : cases) {
        QVRegTable t;
        const int kind = RegKindNode;
        std::unique_ptr<Probe> first(new Probe(0)), next(new Probe(1)), fresh(new Probe(2));
        // Walks over one id need both objects under 3; walks over the kind get two points, in
        // buckets 3 and 5.
        const long nextId = c.sameId ? 3 : 5;
        if (c.owners) {
            t.AddOwner(kind, 3, first.get());
            t.AddOwner(kind, nextId, next.get());
        } else {
            t.AddReferrer(kind, 3, first.get());
            t.AddReferrer(kind, nextId, next.get());
        }
        Unregistering u = {&t, kind, c.owners, next.get(), nextId, fresh.get(), {}};
        switch (c.walk) {
        case OwnersInTable: t.ForEachOwnerInTable(kind, Unregistering::Visit, &u); break;
        case ReferrersInTable: t.ForEachReferrerInTable(kind, Unregistering::Visit, &u); break;
        case FindInTable: t.FindReferrerInTable(kind, Unregistering::Test, &u); break;
        case Points: t.ForEachPoint(kind, Unregistering::Point, &u); break;
        case Owners: t.ForEachOwner(kind, 3, Unregistering::Visit, &u); break;
        case Referrers: t.ForEachReferrer(kind, 3, Unregistering::Visit, &u); break;
        case FindIf: EXPECT_EQ(nullptr, t.FindReferrerIf(kind, 3, Unregistering::Test, &u)); break;
        }
        EXPECT_EQ(c.seen, u.seen) << c.what;
        // The unregistered object may go at once.
        next.reset();
        EXPECT_TRUE(t.HasOwners(kind, 9) || t.HasReferrers(kind, 9)) << c.what;
    }
}

// Without an early end, walk 0 would go on to b and c, walk 1 to b and walk 2 to id 5. A single
// call means the walk stopped as soon as its callback had cleared the table.
TEST(RegTable, AWalkEndsWhenACallbackClearsTheTable)
{
    static QVRegTable* s_table;
    static int s_calls;
    Probe a(0), b(1), c(2);
    for (int walk = 0; walk < 3; ++walk) {
        QVRegTable t;
        t.AddOwner(RegKindNode, 3, &a);
        t.AddOwner(RegKindNode, 3, &b);
        t.AddOwner(RegKindNode, 5, &c);
        s_table = &t;
        s_calls = 0;
        auto clear = [](QVObject*, void*) { ++s_calls; s_table->Clear(); };
        if (walk == 0) t.ForEachOwnerInTable(RegKindNode, clear, nullptr);
        if (walk == 1) t.ForEachOwner(RegKindNode, 3, clear, nullptr);
        if (walk == 2) t.ForEachPoint(RegKindNode, [](long, void*) { ++s_calls; s_table->Clear(); }, nullptr);
        EXPECT_EQ(1, s_calls) << walk;
    }
}
