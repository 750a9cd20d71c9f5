/*
 * Pins down the order, equality, ownership and bounds behaviour of the collection classes: lists,
 * sorted and ordered vectors, hash sets, hash tables and dictionaries. The pointer containers
 * leave their elements alone until clearAndDestroy or removeAndDestroy is called, which Counted
 * and Point show by counting live instances. Iterators start before the first element, so they
 * have to be stepped once before a key is read or an entry removed.
 */
#include "platform/rwcoll.h"
#include "platform/rwhashtb.h"
#include "platform/rwslistc.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Counted {
    // Constructor runs less destructor runs; zero at the end of a test means that nothing was left
    // behind.
    static int live;
    int v;
    explicit Counted(int x = 0) : v(x) { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

// Sorts by key only, so that equal keys show insertion order by tag.
struct Box {
    int key, tag;
    bool operator<(const Box& o) const { return key < o.key; }
    bool operator==(const Box& o) const { return key == o.key; }
};

// A collectable id with the hash (x >> 16, arithmetic) ^ x.
class Point : public RWCollectable {
public:
    static int live;
    long id;
    explicit Point(long i = 0) : id(i) { ++live; }
    // The copy has to be counted too, or its destructor would drive live below zero.
    Point(const Point& o) : RWCollectable(), id(o.id) { ++live; }
    ~Point() override { --live; }
    unsigned hash() const override { return static_cast<unsigned>((id >> 16) ^ id); }
    RWBoolean isEqual(const RWCollectable* o) const override
    {
        // The checked cast makes a null or an object of another class simply unequal.
        auto* p = dynamic_cast<const Point*>(o);
        return p && p->id == id;
    }
    // The cast is unchecked, so the argument has to be a Point. The sign of the difference gives
    // the order.
    int compareTo(const RWCollectable* o) const override { return static_cast<int>(id - static_cast<const Point*>(o)->id); }
};
int Point::live = 0;

// Drains the iterator it is given by value, so a temporary can be passed. The stored entries have
// to be Points.
template <class It> std::vector<long> ids(It it)
{
    std::vector<long> out;
    while (RWCollectable* p = it()) out.push_back(static_cast<Point*>(p)->id);
    return out;
}

// The same formula as Point::hash, as a plain function for the value set. The shift fills with the
// sign, so -1 gives -1 ^ -1, which is 0.
unsigned idHash(const long& x) { return static_cast<unsigned>((x >> 16) ^ x); }

} // namespace

TEST(RWTPtrSlist, KeepsOrderAndRemovesByIdentity)
{
    Counted a(1), b(2), c(3), twin(1);
    RWTPtrSlist<Counted> list;
    list.append(&b);
    list.prepend(&a);
    list.insert(&c); // at the end
    list.append(&a);
    // The list now reads a, b, c, a; the same pointer may be stored twice.
    EXPECT_EQ(4u, list.entries());
    EXPECT_EQ(&a, list.first());
    EXPECT_EQ(&a, list.last());
    EXPECT_EQ(&c, list[2]);
    EXPECT_EQ(nullptr, list.remove(&twin)); // an equal value is not the object
    EXPECT_EQ(&a, list.remove(&a));         // the first occurrence only
    EXPECT_EQ(3u, list.entries());
    EXPECT_TRUE(list.contains(&a));
    // With the first a gone the list is b, c, a, so the remaining a stands at 2, counted from
    // zero.
    EXPECT_EQ(2u, list.index(&a));
    EXPECT_EQ(&b, list.get());
    EXPECT_EQ(&c, list.removeFirst());
    EXPECT_EQ(&a, list.get());
    // On an empty list get and first answer null, while at throws.
    EXPECT_EQ(nullptr, list.get());
    EXPECT_EQ(nullptr, list.first());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_THROW(list.at(0), RWBoundsErr);
}

TEST(RWTPtrSlist, IteratorRemovesTheElementItStandsOn)
{
    Counted x[5] = {Counted(0), Counted(1), Counted(2), Counted(3), Counted(4)};
    RWTPtrSlist<Counted> list;
    for (Counted& c : x) list.append(&c);
    RWTPtrSlistIterator<Counted> it(list);
    EXPECT_EQ(nullptr, it.key());
    EXPECT_EQ(nullptr, it.remove()); // stands on nothing yet
    std::vector<int> seen;
    // Removing the current element must not disturb the walk: the next step goes on to its
    // follower, so all five values are seen although 0, 2 and 4 are taken out.
    while (Counted* c = it()) {
        seen.push_back(c->v);
        if (c->v % 2 == 0) {
            EXPECT_EQ(c, it.remove());
            EXPECT_EQ(nullptr, it.remove()); // only once
        }
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), seen);
    ASSERT_EQ(2u, list.entries());
    EXPECT_EQ(&x[1], list.first());
    EXPECT_EQ(&x[3], list.last());
    EXPECT_EQ(nullptr, it()); // stays at the end
    it.reset();
    EXPECT_EQ(&x[1], it());
    // Removing the last element keeps the list's end right.
    it();
    it.remove();
    // The removal of x[3] left x[1] as the last node. If the list still took the removed node for
    // its end, this append would be lost.
    list.append(&x[4]);
    EXPECT_EQ(&x[4], list.last());
    EXPECT_EQ(2u, list.entries());
}

TEST(RWTPtrSlist, ClearAndDestroyDeletesEachElementOnce)
{
    RWTPtrSlist<Counted> list;
    Counted* shared = new Counted;
    list.append(shared);
    list.append(new Counted);
    // The same object stands in the list twice, so deleting once per entry would destroy it a
    // second time.
    list.append(shared);
    list.clearAndDestroy();
    EXPECT_EQ(0, Counted::live);
    EXPECT_TRUE(list.isEmpty());
}

TEST(RWTValSlist, ServesAsAnOrderedSet)
{
    RWTValSlist<RWCString> set;
    for (const char* s : {"b", "a", "b", "c", "a"})
        if (!set.contains(s)) set.append(s);
    // The contains check before the append makes the list a set: of b, a, b, c, a the first
    // occurrences remain, in the order b, a, c.
    ASSERT_EQ(3u, set.entries());
    EXPECT_EQ(RWCString("b"), set[0]);
    EXPECT_EQ(RWCString("c"), set.last());
    EXPECT_TRUE(set.remove("a"));
    EXPECT_FALSE(set.remove("a"));
    set.prepend("z");
    RWTValSlistIterator<RWCString> it(set);
    std::vector<RWCString> seen;
    while (it()) {
        seen.push_back(it.key());
        // The key was copied into seen before the removal, so b is still recorded as visited and
        // then dropped, leaving z and c.
        if (it.key() == "b") it.remove();
    }
    EXPECT_EQ((std::vector<RWCString>{"z", "b", "c"}), seen);
    EXPECT_EQ(2u, set.entries());
    EXPECT_EQ(RWCString("z"), set.removeFirst());
    set.clear();
    // A value list has no null to hand back when it is empty, so it throws where the pointer
    // list's get answers null.
    EXPECT_THROW(set.removeFirst(), RWBoundsErr);
}

TEST(RWTPtrSortedVector, EqualElementsGoAfterThoseAlreadyThere)
{
    Box boxes[] = {{5, 0}, {1, 1}, {5, 2}, {3, 3}, {1, 4}, {5, 5}};
    RWTPtrSortedVector<Box> v;
    for (Box& b : boxes) v.insert(&b);
    std::vector<int> tags;
    for (size_t i = 0; i < v.entries(); ++i) tags.push_back(v[i]->tag);
    // The keys come out as 1, 1, 3, 5, 5, 5, and the tags within an equal key keep their insertion
    // order: 1 before 4, then 0, 2, 5.
    EXPECT_EQ((std::vector<int>{1, 4, 3, 0, 2, 5}), tags);
    Box probe{5, 99};
    // The search goes by key and gives the first match, so tag 99 plays no part and the three
    // fives begin at position 3.
    EXPECT_EQ(3u, v.index(&probe));
    Box absent{4, 0};
    EXPECT_EQ(RW_NPOS, v.index(&absent));
    EXPECT_EQ(&boxes[3], v.removeAt(2));
    EXPECT_EQ(5u, v.entries());
    // Five entries are left, so 4 is the last valid position and 5 is already out of range.
    EXPECT_THROW(v.removeAt(5), RWBoundsErr);
}

TEST(RWTValHashSet, IteratesByBucketThenInsertionOrder)
{
    RWTValHashSet<long> set(idHash, 64);
    // hash: 64 -> 64 (bucket 0), 65 and 1 -> bucket 1, 2 -> bucket 2,
    // -1 -> 0 (bucket 0), -65537 -> 0x10001 (bucket 1).
    for (long x : {2L, 65L, 1L, 64L, -1L, -65537L}) EXPECT_TRUE(set.insert(x));
    EXPECT_FALSE(set.insert(65));
    EXPECT_EQ(6u, set.entries());
    std::vector<long> order;
    RWTValHashSetIterator<long> it(set);
    while (it()) order.push_back(it.key());
    // Bucket 0 gives 64 and -1, bucket 1 gives 65, 1 and -65537, and bucket 2 gives 2, which comes
    // last although it was inserted first.
    EXPECT_EQ((std::vector<long>{64, -1, 65, 1, -65537, 2}), order);
    EXPECT_TRUE(set.contains(-65537));
    EXPECT_TRUE(set.remove(65));
    EXPECT_FALSE(set.remove(65));
    EXPECT_FALSE(set.contains(65));
    order.clear();
    RWTValHashSetIterator<long> again(set);
    while (again()) order.push_back(again.key());
    // Taking 65 out of bucket 1 leaves its other entries in their old order.
    EXPECT_EQ((std::vector<long>{64, -1, 1, -65537, 2}), order);
}

TEST(RWHashTable, IteratesByBucketThenInsertionOrder)
{
    // The bucket is the hash modulo the bucket count, so a single bucket degenerates to plain
    // insertion order.
    struct Case { size_t buckets; std::vector<long> expected; };
    const Case cases[] = {
        {1, {64, 1, 63, 0, 127}},
        // 63 buckets: 64 -> 1, 1 -> 1, 63 -> 0, 0 -> 0, 127 -> 1
        {63, {63, 0, 64, 1, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buckets);
        RWHashTable table(c.buckets);
        for (long x : {64L, 1L, 63L, 0L, 127L}) table.insert(new Point(x));
        EXPECT_EQ(c.expected, ids(RWHashTableIterator(table)));
        std::vector<long> applied;
        // The callback is a plain function pointer, so the lambda cannot capture; the vector
        // travels through the untyped second argument instead. The order must match the
        // iterator's.
        table.apply([](RWCollectable* p, void* d) { static_cast<std::vector<long>*>(d)->push_back(static_cast<Point*>(p)->id); },
                    &applied);
        EXPECT_EQ(c.expected, applied);
        table.clearAndDestroy();
        EXPECT_EQ(0, Point::live);
    }
}

TEST(RWHashTable, FindsAndRemovesByHashAndEquality)
{
    RWHashTable table(63);
    Point* a = new Point(5);
    // 68 % 63 is 5, so finding the right entry here takes isEqual as well as the bucket.
    Point* b = new Point(68); // same bucket as 5
    table.insert(a);
    table.insert(b);
    Point* again = new Point(5);
    table.insert(again); // equal entries are allowed
    Point probe(5);
    // The probe on the stack is a live Point too, so the final count must come back to one, not
    // zero.
    const int probes = 1;
    EXPECT_EQ(3u, table.entries());
    EXPECT_EQ(a, table.find(&probe));
    // Of two equal entries the earlier one is found and removed. It is handed back, and the test
    // then has to delete it.
    EXPECT_EQ(a, table.remove(&probe));
    EXPECT_EQ(again, table.find(&probe));
    delete a;
    // This both unlinks and deletes the second 5, so it must not be deleted by hand as well.
    table.removeAndDestroy(&probe);
    EXPECT_EQ(nullptr, table.find(&probe));
    EXPECT_EQ(1u, table.entries());
    // A null is refused and not counted.
    EXPECT_EQ(nullptr, table.insert(nullptr));
    EXPECT_EQ(1u, table.entries());

    // Removing through the iterator keeps the walk going.
    for (long x : {131L, 194L}) table.insert(new Point(x)); // bucket 5 too
    RWHashTableIterator it(table);
    std::vector<long> seen;
    while (RWCollectable* p = it()) {
        seen.push_back(static_cast<Point*>(p)->id);
        // The iterator's remove unlinks the current entry and returns it for the caller to delete;
        // the next step then goes on to 194.
        if (static_cast<Point*>(p)->id == 131) delete it.remove();
    }
    EXPECT_EQ((std::vector<long>{68, 131, 194}), seen);
    EXPECT_EQ((std::vector<long>{68, 194}), ids(RWHashTableIterator(table)));
    table.clearAndDestroy();
    EXPECT_EQ(probes, Point::live);
}

TEST(RWSlistCollectables, SearchesWithTheStoredEntrysEquality)
{
    // Matches when the stored entry's id is a multiple of the probe's:
    // shows which side's isEqual is asked.
    struct Multiple : Point {
        using Point::Point;
        RWBoolean isEqual(const RWCollectable* o) const override
        {
            auto* p = dynamic_cast<const Point*>(o);
            return p && p->id != 0 && id % p->id == 0;
        }
    };
    Point three(3), two(2), fourteen(14), one(1);
    const int probes = Point::live;
    RWSlistCollectables list;
    Multiple* six = new Multiple(6);
    Multiple* seven = new Multiple(7);
    list.append(six);
    list.append(seven);
    list.prepend(new Multiple(9));
    // The list holds 9, 6, 7. Here 9 % 2 is 1 and 6 % 2 is 0, so six is the first match.
    EXPECT_EQ(six, list.find(&two));
    // 7 % 14 is 7, so no stored entry matches. Asking the probe instead would have found seven, as
    // 14 is a multiple of 7.
    EXPECT_EQ(nullptr, list.find(&fourteen));
    EXPECT_EQ(0u, list.index(&three)); // 9 comes first
    EXPECT_TRUE(list.contains(&three));
    // The probe equals an entry but is not itself in the list, and this search goes by address.
    EXPECT_FALSE(list.containsReference(&three));
    EXPECT_EQ(six, list.remove(&two));
    delete six;
    EXPECT_EQ(2u, list.entries());
    EXPECT_EQ(seven, list.last());

    RWSlistCollectablesIterator it(list);
    // Any id is a multiple of one, so findNext just walks on from the current entry: first 9, then
    // 7.
    EXPECT_EQ(9, static_cast<Point*>(it.findNext(&one))->id);
    EXPECT_EQ(seven, it.findNext(&one));
    EXPECT_EQ(seven, it.remove());
    delete seven;
    EXPECT_EQ(nullptr, it());
    EXPECT_EQ(1u, list.entries());
    list.clearAndDestroy();
    EXPECT_EQ(probes, Point::live);
}

TEST(RWHashDictionary, MapsKeysToValues)
{
    RWHashDictionary dict(16);
    RWCollectableString* key = new RWCollectableString("c:\\bmp\\a.bmp");
    Point* value = new Point(1);
    // The stored key is returned on success, and null when an equal key is already present.
    EXPECT_EQ(key, dict.insertKeyAndValue(key, value));
    RWCollectableString other("c:\\bmp\\a.bmp");
    RWCollectableString* dup = new RWCollectableString("c:\\bmp\\a.bmp");
    EXPECT_EQ(nullptr, dict.insertKeyAndValue(dup, nullptr)); // one entry per key
    // The refused key was not taken over, so it still belongs to the test.
    delete dup;
    dict.insertKeyAndValue(new RWCollectableString("b"), new Point(2));
    EXPECT_EQ(key, dict.find(&other));
    EXPECT_EQ(value, dict.findValue(&other));
    RWCollectable* v = nullptr;
    // This returns the key that was stored, not the probe, and gives the value through v. Both
    // belong to the caller from here on.
    EXPECT_EQ(key, dict.removeKeyAndValue(&other, v));
    EXPECT_EQ(value, v);
    delete key;
    delete value;
    EXPECT_EQ(1u, dict.entries());
    RWHashDictionaryIterator it(dict);
    ASSERT_NE(nullptr, it());
    EXPECT_EQ(2, static_cast<Point*>(it.value())->id);
    dict.clearAndDestroy();
    EXPECT_EQ(0, Point::live);
    EXPECT_TRUE(dict.isEmpty());
}

TEST(RWTOrderedVector, KeepsInsertionOrderAndChecksIndexes)
{
    RWTValOrderedVector<RWCString> words(2);
    for (const char* w : {"b", "c", "d"}) words.append(w);
    words.prepend("a");
    // Index 4 equals the number of entries and so adds at the end; the capacity of 2 given above
    // is no limit.
    words.insertAt(4, "e");
    EXPECT_EQ(5u, words.entries());
    EXPECT_EQ(RWCString("c"), words.removeAt(2));
    EXPECT_EQ(2u, words.index("d"));
    EXPECT_EQ(RW_NPOS, words.index("c"));
    // Four words are left, so 4 is out of range for reading. For insertAt it would still be
    // allowed, which is why that check uses 6.
    EXPECT_THROW(words.at(4), RWBoundsErr);
    EXPECT_THROW(words.insertAt(6, "x"), RWBoundsErr);

    RWTPtrOrderedVector<Counted> owned;
    Counted* shared = new Counted(1);
    owned.append(shared);
    owned.append(new Counted(2));
    owned.append(shared);
    EXPECT_EQ(0u, owned.index(shared));
    EXPECT_EQ(2, owned[1]->v);
    owned.clearAndDestroy();
    EXPECT_EQ(0, Counted::live);
}
