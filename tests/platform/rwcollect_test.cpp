/*
 * Checks the byte format in which collectable objects are stored and restored, and how reading
 * copes with damaged data. Bytes builds the expected records by hand, store and restore run
 * objects through in-memory streams, and destroyGraph frees what was read. Within one outermost
 * store an object met again is written as a number, so a restored graph may share objects or
 * contain itself. The Persistence fixture registers counting classes for two ids and demands after
 * a test that no instance is left.
 */
#include "platform/rwcollect.h"
#include "platform/rwhashtb.h"
#include "platform/rwslistc.h"
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An account as the users file keeps one: name (u32 length, bytes), password
// (i16 length, bytes), level (i32).
class TestAccount : public RWCollectable {
public:
    static int live;
    RWCString name, password;
    long level = 0;

    TestAccount() { ++live; }
    TestAccount(const char* n, const char* p, long l) : name(n), password(p), level(l) { ++live; }
    TestAccount(const TestAccount& o) : RWCollectable(), name(o.name), password(o.password), level(o.level) { ++live; }
    ~TestAccount() override { --live; }

    RWCollectable* newSpecies() const override { return new TestAccount; }
    RWCollectable* copy() const override { return new TestAccount(*this); }
    // The id written after the colon of a record; the factory must have a creator under the same
    // number for the record to be read back.
    RWClassID isA() const override { return 0x00FA; }
    void saveGuts(RWvostream& s) const override
    {
        s << name;
        // The length goes out as a signed 16-bit value, so a password has to stay below 32768
        // bytes. The bytes follow raw, zero bytes included.
        s << static_cast<short>(password.length());
        s.put(password.data(), password.length());
        s << level;
    }
    // Reads the same fields in the same order and widths as saveGuts writes them; a change to one
    // needs the same change in the other.
    void restoreGuts(RWvistream& s) override
    {
        s >> name;
        short n = 0;
        s >> n;
        // The bytes FF FF read as -1, which would become a huge size in the cast below. Marking
        // the stream as failed makes the reader discard the object.
        if (n < 0) {
            s.setstate(RWvios::failbit);
            return;
        }
        std::string buf(static_cast<size_t>(n), '\0');
        s.get(&buf[0], buf.size());
        password = RWCString(buf);
        s >> level;
    }
    // Restoring works in two steps: the factory calls this for an empty object, and restoreGuts
    // then fills it.
    static RWCollectable* create() { return new TestAccount; }
};
int TestAccount::live = 0;

// The library's list, counted.
class CountingList : public RWSlistCollectables {
public:
    static int live;
    CountingList() { ++live; }
    ~CountingList() override { --live; }
    // The class has no isA of its own, so it is stored under the library list's id. Registering
    // this creator for that id makes restored lists countable.
    static RWCollectable* create() { return new CountingList; }
};
int CountingList::live = 0;

// A class stored by name (its id lies in the named range).
class TestNamed : public RWCollectable {
    RWDECLARE_COLLECTABLE(TestNamed)
public:
    static int live;
    long value = 0;
    TestNamed() { ++live; }
    explicit TestNamed(long v) : value(v) { ++live; }
    TestNamed(const TestNamed& o) : RWCollectable(), value(o.value) { ++live; }
    ~TestNamed() override { --live; }
    void saveGuts(RWvostream& s) const override { s << value; }
    void restoreGuts(RWvistream& s) override { s >> value; }
};
int TestNamed::live = 0;
// This also registers the creator under the id and name, which is why the fixture needs no
// ScopedClass for it.
RWDEFINE_COLLECTABLE(TestNamed, 0x9001)

// Expected bytes, little-endian.
struct Bytes {
    std::string b;
    Bytes& c(char x) { b += x; return *this; }
    // The low byte goes first, so 0x8033 becomes the bytes 33 80.
    Bytes& u16(unsigned v) { c(char(v & 0xFF)); return c(char((v >> 8) & 0xFF)); }
    Bytes& u32(unsigned long v) { u16(v & 0xFFFF); return u16((v >> 16) & 0xFFFF); }
    Bytes& str(const std::string& s) { u32(s.size()); b += s; return *this; }
    Bytes& account(const std::string& name, const std::string& pw, long level)
    {
        // A record is a colon, the class id, and the contents in braces. For name A, an empty
        // password and level 1 that is 4 + 5 + 2 + 4 + 1 = 16 bytes.
        c(':').u16(0x00FA).c('{').str(name).u16(pw.size());
        b += pw;
        return u32(static_cast<unsigned long>(level)).c('}');
    }
    // A negative nameRef stands for the first use of the class, where marker 0x888F is followed by
    // the name itself. Later uses write 0x888E and the number of the name, counted from zero.
    Bytes& named(long v, int nameRef)
    {
        c(':');
        if (nameRef < 0) u16(0x888F).str("TestNamed");
        else u16(0x888E).u32(static_cast<unsigned long>(nameRef));
        return c('{').u32(static_cast<unsigned long>(v)).c('}');
    }
    // Stands for an object already met in the same session, by its number.
    Bytes& ref(long n) { return c('@').u32(static_cast<unsigned long>(n)); }
    // Leaves the brace open for the entries, so the caller has to add the closing one.
    Bytes& listOpen(unsigned long n) { return c(':').u16(0x8033).c('{').u32(n); }
};

std::string store(const RWCollectable& obj)
{
    std::ostringstream out;
    RWbostream s(out);
    s << obj;
    return out.str();
}

RWCollectable* restore(const std::string& data, bool* failed = nullptr)
{
    std::istringstream in(data);
    RWbistream s(in);
    // A non-null start value, so that a null result proves that the extraction itself cleared the
    // pointer.
    RWCollectable* p = reinterpret_cast<RWCollectable*>(1);
    s >> p;
    if (failed) *failed = s.fail();
    return p;
}

// Deletes an object graph as read: every distinct object once.
void destroyEntries(RWCollectable* root, std::set<RWCollectable*>& seen)
{
    // An explicit stack takes the place of recursion. The objects are only collected in seen and
    // the caller deletes them. The insert refuses an object met before, which ends the walk on
    // shared entries and on cycles.
    std::vector<RWCollectable*> todo{root};
    while (!todo.empty()) {
        RWCollectable* p = todo.back();
        todo.pop_back();
        if (!p || !seen.insert(p).second) continue;
        if (auto* c = dynamic_cast<RWCollection*>(p))
            c->apply([](RWCollectable* e, void* v) { static_cast<std::vector<RWCollectable*>*>(v)->push_back(e); }, &todo);
        // A dictionary's values are pushed here along with its keys; whatever apply has pushed
        // already is filtered out by seen.
        if (auto* d = dynamic_cast<RWHashDictionary*>(p)) {
            RWHashDictionaryIterator it(*d);
            while (it()) {
                todo.push_back(it.key());
                todo.push_back(it.value());
            }
        }
    }
}

// Deletes what an existing list holds, nested entries included.
void destroyListEntries(RWSlistCollectables& list)
{
    // The list counts as seen from the start, so one that contains itself is not walked again. It
    // is erased before the deletion because the caller owns it.
    std::set<RWCollectable*> seen{&list};
    RWSlistCollectablesIterator it(list);
    while (++it) destroyEntries(it.key(), seen);
    seen.erase(&list);
    // Emptied first, so that the list is not left with pointers to deleted objects.
    list.clear();
    for (RWCollectable* e : seen) delete e;
}

void destroyGraph(RWCollectable* root)
{
    std::set<RWCollectable*> seen;
    destroyEntries(root, seen);
    // Deletion waits until the walk is over, as the walk still reads the containers. Their
    // destructors must leave the entries alone, or an entry would be deleted twice.
    for (RWCollectable* p : seen) delete p;
}

// Replaces a class's creator for the test and puts the previous one back.
class ScopedClass {
public:
    ScopedClass(RWClassID id, RWuserCreator f, const char* name)
        : id_(id), old_(getRWFactory()->getFunction(id)), oldName_(getRWFactory()->className(id))
    {
        // The initialisers have already saved the previous creator and name, so overwriting the
        // registration loses nothing.
        getRWFactory()->addFunction(f, id, name);
    }
    ~ScopedClass()
    {
        if (old_) getRWFactory()->addFunction(old_, id_, oldName_.data());
        else getRWFactory()->removeFunction(id_);
    }
private:
    RWClassID id_;
    RWuserCreator old_;
    RWCString oldName_;
};

class Persistence : public ::testing::Test {
protected:
    // A test has to delete what it created or restored before it returns; whatever it forgets
    // shows up here.
    void TearDown() override
    {
        EXPECT_EQ(0, TestAccount::live);
        EXPECT_EQ(0, CountingList::live);
        EXPECT_EQ(0, TestNamed::live);
    }
    ScopedClass account_{0x00FA, TestAccount::create, "TestAccount"};
    ScopedClass list_{RW_SLISTCOLLECTABLES_ID, CountingList::create, "RWSlistCollectables"};
};

TestAccount* accountAt(RWSlistCollectables& l, size_t i) { return dynamic_cast<TestAccount*>(l.at(i)); }

} // namespace

TEST_F(Persistence, TwoAccountListHasTheUsersFileLayout)
{
    CountingList list;
    list.append(new TestAccount("Jane", "pw", 3));
    list.append(new TestAccount("Bob", "", 1));
    // The explicit length 2 is needed, because a plain C string would end at the leading zero
    // byte.
    static_cast<TestAccount*>(list.last())->password = RWCString("\0x", 2); // zero bytes count too
    const std::string expected =
        Bytes().listOpen(2).account("Jane", "pw", 3).account("Bob", std::string("\0x", 2), 1).c('}').b;
    EXPECT_EQ(expected, store(list));

    // Starts as true, so that the assertion below proves restore has written it.
    bool failed = true;
    RWCollectable* back = restore(expected, &failed);
    ASSERT_FALSE(failed);
    auto* l = dynamic_cast<CountingList*>(back);
    ASSERT_NE(nullptr, l);
    ASSERT_EQ(2u, l->entries());
    EXPECT_EQ(RWCString("Jane"), accountAt(*l, 0)->name);
    EXPECT_EQ(RWCString("pw"), accountAt(*l, 0)->password);
    EXPECT_EQ(3, accountAt(*l, 0)->level);
    EXPECT_EQ(RWCString("\0x", 2), accountAt(*l, 1)->password);
    // Storing the restored list must give the same bytes again, which covers fields not compared
    // one by one.
    EXPECT_EQ(expected, store(*l));
    destroyGraph(back);

    // Into an existing list: appended after what is there.
    RWSlistCollectables existing;
    existing.append(new TestAccount("Old", "", 0));
    std::istringstream in(expected);
    RWbistream s(in);
    // Extraction into an object fills that object instead of creating one. The list becomes Old,
    // Jane, Bob, so Bob stands at 2.
    s >> existing;
    EXPECT_FALSE(s.fail());
    ASSERT_EQ(3u, existing.entries());
    EXPECT_EQ(RWCString("Bob"), accountAt(existing, 2)->name);
    existing.clearAndDestroy();
    list.clearAndDestroy();
}

TEST_F(Persistence, EmptyListIsNineBytes)
{
    CountingList list;
    // The colon, two id bytes, the open brace, four count bytes and the closing brace make nine.
    EXPECT_EQ(Bytes().listOpen(0).c('}').b, store(list));
}

TEST_F(Persistence, ObjectsStoredTwiceInOneSessionGoByNumber)
{
    CountingList list;
    TestAccount* a = new TestAccount("A", "", 1);
    TestAccount* b = new TestAccount("B", "", 2);
    list.append(a);
    list.append(b);
    list.append(a);
    list.append(&list); // the list itself is object 0
    // Objects are numbered in the order in which their records begin: the list is 0, a is 1 and b
    // is 2. The second a therefore becomes reference 1, and the list's own entry reference 0.
    const std::string expected =
        Bytes().listOpen(4).account("A", "", 1).account("B", "", 2).ref(1).ref(0).c('}').b;
    EXPECT_EQ(expected, store(list));

    RWCollectable* back = restore(expected);
    auto* l = dynamic_cast<CountingList*>(back);
    ASSERT_NE(nullptr, l);
    ASSERT_EQ(4u, l->entries());
    EXPECT_EQ(l->at(0), l->at(2));
    EXPECT_NE(l->at(0), l->at(1));
    // The reference to number 0 is met while the list is still being read, so an object needs its
    // number before its contents are restored.
    EXPECT_EQ(l, l->at(3));
    destroyGraph(back);

    // Each outermost call is a session of its own.
    std::ostringstream out;
    {
        RWbostream s(out);
        s << *a;
        s << *a;
    }
    EXPECT_EQ(Bytes().account("A", "", 1).account("A", "", 1).b, out.str());
    // The list lives on the stack and must not be among the entries that clearAndDestroy deletes.
    // One of the two entries for a goes as well, so that each remaining pointer occurs once.
    list.removeReference(&list);
    list.removeReference(a);
    list.clearAndDestroy();
}

TEST_F(Persistence, NamedRangeClassesGoByName)
{
    CountingList list;
    TestNamed* n1 = new TestNamed(7);
    list.append(n1);
    list.append(new TestNamed(-1));
    list.append(n1);
    // The first object spells out its class name, which becomes name 0; the second refers to that
    // name, and the third is object 1 again. Names and objects are numbered separately.
    const std::string expected = Bytes().listOpen(3).named(7, -1).named(-1, 0).ref(1).c('}').b;
    EXPECT_EQ(expected, store(list));
    EXPECT_EQ(RWCString("TestNamed"), getRWFactory()->className(0x9001));

    RWCollectable* back = restore(expected);
    auto* l = dynamic_cast<CountingList*>(back);
    ASSERT_NE(nullptr, l);
    ASSERT_EQ(3u, l->entries());
    EXPECT_EQ(7, dynamic_cast<TestNamed*>(l->at(0))->value);
    EXPECT_EQ(-1, dynamic_cast<TestNamed*>(l->at(1))->value);
    EXPECT_EQ(l->at(0), l->at(2));
    destroyGraph(back);

    // The numeric form of a named-range id is read as well.
    RWCollectable* numeric = restore(Bytes().c(':').u16(0x9001).c('{').u32(5).c('}').b);
    ASSERT_NE(nullptr, dynamic_cast<TestNamed*>(numeric));
    EXPECT_EQ(5, static_cast<TestNamed*>(numeric)->value);
    delete numeric;
    // n1 is in the list twice; one entry is dropped so that the object is deleted once.
    list.removeFirst();
    list.clearAndDestroy();
}

TEST_F(Persistence, NilEntriesAndLibraryStrings)
{
    CountingList list;
    list.append(nullptr);
    list.append(new RWCollectableString("hello"));
    // A null entry has a record of its own, id 0x8000 with empty braces, so it still counts as one
    // of the two entries.
    const std::string expected =
        Bytes().listOpen(2).c(':').u16(0x8000).c('{').c('}').c(':').u16(RW_COLLECTABLESTRING_ID).c('{').str("hello").c('}').c('}').b;
    EXPECT_EQ(expected, store(list));
    RWCollectable* back = restore(expected);
    auto* l = dynamic_cast<CountingList*>(back);
    ASSERT_NE(nullptr, l);
    ASSERT_EQ(2u, l->entries());
    EXPECT_EQ(nullptr, l->at(0));
    RWCollectableString probe("hello");
    EXPECT_TRUE(l->at(1)->isEqual(&probe));
    EXPECT_EQ(probe.hash(), l->at(1)->hash());
    EXPECT_EQ(0, l->at(1)->compareTo(&probe));
    // Four bytes for the length and five for the letters of hello.
    EXPECT_EQ(9u, probe.binaryStoreSize());
    destroyGraph(back);
    list.clearAndDestroy();
}

TEST_F(Persistence, TypedExtractionRefusesAnotherClass)
{
    TestAccount acc("A", "p", 2);
    std::istringstream in(store(acc));
    RWbistream s(in);
    TestAccount* p = nullptr;
    s >> p;
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(RWCString("p"), p->password);
    delete p;

    CountingList list;
    list.append(&acc);
    std::istringstream in2(store(list));
    RWbistream s2(in2);
    s2 >> p;
    // The pointer still held the deleted account's address, so null shows that the failed
    // extraction wrote to it. TearDown then shows that the list and account read on the way were
    // deleted.
    EXPECT_EQ(nullptr, p);
    EXPECT_TRUE(s2.fail());
    // The entry is the account on the stack, so the list is only emptied, not destroyed.
    list.clear();
}

TEST_F(Persistence, RegistrationLastsAsLongAsItsObject)
{
    {
        RWInitCollectable reg(TestAccount::create, 0x0777, "Temporary");
        RWCollectable* p = getRWFactory()->create(0x0777);
        EXPECT_NE(nullptr, p);
        delete p;
        EXPECT_EQ(0x0777, getRWFactory()->classID("Temporary"));
    }
    // The end of the block took the id out of the factory, so create answers null and a record
    // with this id can no longer be read.
    EXPECT_EQ(nullptr, getRWFactory()->create(0x0777));
    bool failed = false;
    EXPECT_EQ(nullptr, restore(Bytes().c(':').u16(0x0777).c('{').c('}').b, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(Persistence, DamagedInputFailsAndLeavesNothing)
{
    // 2000 lists opened one inside the other and none closed, to press the reader's limit on
    // nesting depth.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += Bytes().listOpen(1).b;
    struct Case { const char* what; std::string data; };
    // Several records claim sizes near two or four billion while holding only a few bytes, so a
    // reader that allocated or looped by the claimed figure would show up here.
    const Case cases[] = {
        {"empty", ""},
        {"bad tag", "X"},
        {"unknown class id", Bytes().c(':').u16(0x1234).c('{').c('}').b},
        {"no brace after the class id", Bytes().c(':').u16(0x00FA).c('(').b},
        {"reference before anything was read", Bytes().ref(0).b},
        {"reference to an object not yet read", Bytes().listOpen(2).account("A", "", 1).ref(5).c('}').b},
        {"negative reference", Bytes().listOpen(1).ref(-1).c('}').b},
        {"unknown name number", Bytes().listOpen(1).c(':').u16(0x888E).u32(0).c('{').u32(1).c('}').c('}').b},
        {"unknown class name", Bytes().c(':').u16(0x888F).str("Nope").c('{').c('}').b},
        {"class name too long", Bytes().c(':').u16(0x888F).u32(0x7FFFFFFF).b + "TestNamed"},
        {"fewer entries than counted", Bytes().listOpen(3).account("A", "", 1).account("B", "", 1).b},
        {"count far beyond the data", Bytes().listOpen(0xFFFFFFFF).account("A", "", 1).b},
        {"negative password length", Bytes().listOpen(1).c(':').u16(0xFA).c('{').str("A").u16(0xFFFF).b},
        {"name length beyond the data", Bytes().listOpen(1).c(':').u16(0xFA).c('{').u32(0xFFFFFF00).b + "abc"},
        {"nested too deep", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool failed = false;
        EXPECT_EQ(nullptr, restore(c.data, &failed));
        EXPECT_TRUE(failed);
        // Checked inside the loop, so that the trace names the record whose partly read objects
        // were left over.
        EXPECT_EQ(0, TestAccount::live);
        EXPECT_EQ(0, CountingList::live);
    }
}

TEST_F(Persistence, RestoringIntoAListKeepsTheEntriesReadCompletely)
{
    // The third account breaks off after its name, so only A and B are complete when reading
    // fails.
    const std::string data =
        Bytes().listOpen(3).account("A", "", 1).account("B", "", 2).c(':').u16(0xFA).c('{').str("C").b;
    RWSlistCollectables list;
    std::istringstream in(data);
    RWbistream s(in);
    s >> list;
    EXPECT_TRUE(s.fail());
    ASSERT_EQ(2u, list.entries());
    EXPECT_EQ(RWCString("B"), accountAt(list, 1)->name);
    // Two live accounts mean that the half-read third one was deleted and not left in the list.
    EXPECT_EQ(2, TestAccount::live);
    list.clearAndDestroy();

    // A reference cannot be restored into an existing object.
    std::istringstream in2(Bytes().ref(0).b);
    RWbistream s2(in2);
    s2 >> list;
    EXPECT_TRUE(s2.fail());
}

TEST_F(Persistence, RandomDamageEndsInFailureOrACleanObject)
{
    // A record with every form: accounts, references, names, nil, strings,
    // a nested list and a hash table.
    CountingList root;
    TestAccount* a = new TestAccount("Ann Lee", "secret", 3);
    TestAccount* b = new TestAccount("Bob", "", 1);
    TestNamed* n = new TestNamed(42);
    CountingList* inner = new CountingList;
    inner->append(b);
    inner->append(a);
    inner->append(new TestNamed(9));
    RWHashTable* table = new RWHashTable(7);
    table->insert(new RWCollectableString("key"));
    table->insert(n);
    // The accounts stand both here and in the inner list, and n is in the table too, so the record
    // contains references across nested containers.
    root.append(a);
    root.append(n);
    root.append(inner);
    root.append(nullptr);
    root.append(new RWCollectableString("hello"));
    root.append(table);
    root.append(b);
    const std::string good = store(root);
    // The original graph stays alive throughout, so an attempt has to return to these counts
    // rather than to zero.
    const int accounts = TestAccount::live, lists = CountingList::live, named = TestNamed::live;

    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    int failures = 0, clean = 0;
    auto attempt = [&](const std::string& data) {
        bool failed = false;
        RWCollectable* p = restore(data, &failed);
        if (failed) {
            EXPECT_EQ(nullptr, p);
            ++failures;
        } else {
            // Some damage still gives a readable record, for example a flipped bit in a level. The
            // graph must then be whole enough to be walked and deleted.
            destroyGraph(p);
            ++clean;
        }
        // Into an existing list too.
        RWSlistCollectables into;
        std::istringstream in(data);
        RWbistream s(in);
        s >> into;
        // After a failure the list may still hold the entries read completely, so it is freed
        // whichever way the extraction ended.
        destroyListEntries(into);
        ASSERT_EQ(accounts, TestAccount::live);
        ASSERT_EQ(lists, CountingList::live);
        ASSERT_EQ(named, TestNamed::live);
    };
    // Tries each shorter prefix of the record, from no bytes up to one byte missing.
    for (size_t len = 0; len < good.size(); ++len) attempt(good.substr(0, len));
    for (int i = 0; i < 4000; ++i) {
        std::string d = good;
        int flips = 1 + static_cast<int>(rng() % 3);
        // Flips one to three single bits. The same bit may be hit twice, which undoes the damage
        // and leaves a good record.
        for (int f = 0; f < flips; ++f) d[rng() % d.size()] ^= static_cast<char>(1 << (rng() % 8));
        if (rng() % 4 == 0) d.resize(rng() % d.size());
        attempt(d);
        // A failing ASSERT inside attempt leaves only the lambda, so the loop has to notice it and
        // stop by itself.
        if (HasFatalFailure()) break;
    }
    EXPECT_GT(failures, 0);
    // Both counters must move, or the damage would have tried only one of the two outcomes.
    EXPECT_GT(clean, 0);

    // The entries are shared between root, the inner list and the table, so they are collected
    // first and each is deleted once.
    destroyListEntries(root);
}

TEST(CollectableLongs, CompareHashAndSetMembership)
{
    CollectableLong a(5), b(-3), c(5), big(0x12345678), negative(-0x10000);
    // The result is the difference itself, 5 - (-3) = 8, and not just its sign.
    EXPECT_EQ(8, a.compareTo(&b));
    EXPECT_EQ(-8, b.compareTo(&a));
    EXPECT_EQ(0, a.compareTo(&c));
    EXPECT_TRUE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_EQ(5u, a.hash());
    // The upper half, 0x12345678 >> 16 = 0x1234, is folded into the lower half.
    EXPECT_EQ(0x12345678u ^ 0x1234u, big.hash());
    // The shift keeps the sign.
    EXPECT_EQ(static_cast<unsigned>(-1 ^ -0x10000), negative.hash());
    RWHashTable set;
    set.insert(new CollectableLong(100));
    set.insert(new CollectableLong(-7));
    // These are separate objects, so finding the first by its value shows that membership goes by
    // hash and isEqual, not by address.
    CollectableLong probe(-7), missing(8);
    EXPECT_TRUE(set.contains(&probe));
    EXPECT_FALSE(set.contains(&missing));
    set.clearAndDestroy();
}
