/*
 * Writes graphs of collectable objects to a virtual stream and rebuilds them, with shared and
 * circular pointers kept as numbered references. The outermost operator call opens a session on
 * the stream; calls nested in saveGuts and restoreGuts join it, so both sides number objects and
 * class names in the same order. On reading, the factory's registry turns a class id or name into
 * a new object, which restoreGuts then fills, so a class must be registered before its objects are
 * read. A failed read marks the stream failed and, in the pointer form, deletes what it had made.
 * Collections and strings plug into this through their guts methods.
 */
#include "platform/rwcollect.h"
#include "platform/rwhashtb.h"
#include "platform/rwslistc.h"
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kNewTag = ':';
constexpr char kRefTag = '@';
constexpr char kOpen = '{';
constexpr char kClose = '}';
// These two values stand in the stream where a class id would, so a class cannot use either as its
// own numeric id: readClassId would take it for a name.
constexpr RWClassID kNewName = 0x888F;
constexpr RWClassID kNameRef = 0x888E;
constexpr size_t kMaxClassName = 1024;
// Deeper nesting on restore is taken for damage (it would exhaust the stack).
constexpr int kMaxDepth = 512;

struct FactoryEntry {
    RWuserCreator creator;
    RWCString name;
};

RWCollectable* createSlist() { return new RWSlistCollectables; }
RWCollectable* createHashTable() { return new RWHashTable; }
RWCollectable* createHashDictionary() { return new RWHashDictionary; }
RWCollectable* createString() { return new RWCollectableString; }

// Never destroyed, so that registrars running at exit still find it.
std::map<RWClassID, FactoryEntry>& registry()
{
    // Built on the first call, so a registrar in another source file can run during static
    // initialisation, whatever the order, and still find the library's classes entered.
    static std::map<RWClassID, FactoryEntry>* r = [] {
        auto* m = new std::map<RWClassID, FactoryEntry>;
        (*m)[RW_SLISTCOLLECTABLES_ID] = {createSlist, "RWSlistCollectables"};
        (*m)[RW_HASHTABLE_ID] = {createHashTable, "RWHashTable"};
        (*m)[RW_HASHDICTIONARY_ID] = {createHashDictionary, "RWHashDictionary"};
        (*m)[RW_COLLECTABLESTRING_ID] = {createString, "RWCollectableString"};
        return m;
    }();
    return *r;
}

// Counts what saveGuts writes.
class CountingStream : public RWvostream {
public:
    RWspace count = 0;
    RWvostream& put(char) override { count += 1; return *this; }
    RWvostream& put(unsigned char) override { count += 1; return *this; }
    RWvostream& put(short) override { count += 2; return *this; }
    RWvostream& put(unsigned short) override { count += 2; return *this; }
    RWvostream& put(int) override { count += 4; return *this; }
    RWvostream& put(unsigned) override { count += 4; return *this; }
    // A long counts as 4 bytes even where the platform's long has 8, because the stored form is 32
    // bits wide.
    RWvostream& put(long) override { count += 4; return *this; }
    RWvostream& put(unsigned long) override { count += 4; return *this; }
    RWvostream& put(float) override { count += 4; return *this; }
    RWvostream& put(double) override { count += 8; return *this; }
    RWvostream& put(const char*, size_t n) override { count += n; return *this; }
    RWvostream& put(const unsigned char*, size_t n) override { count += n; return *this; }
};

} // namespace

// ---- RWCollectable defaults

RWCollectable* RWCollectable::newSpecies() const { return new RWCollectable; }
// There is no state to copy here. A derived class that doesn't override this gets a plain
// RWCollectable back, not one of its own kind.
RWCollectable* RWCollectable::copy() const { return new RWCollectable; }
RWClassID RWCollectable::isA() const { return RW_COLLECTABLE_ID; }
RWCollectable::~RWCollectable() {}

RWspace RWCollectable::binaryStoreSize() const
{
    CountingStream s;
    // The call is virtual, so a derived class gets its size from its own saveGuts. No session is
    // open around it: a collection that stores its entries one by one counts an entry held twice
    // in full both times, where a store through the operator writes a 5-byte reference for the
    // second.
    saveGuts(s);
    return s.count;
}

int RWCollectable::compareTo(const RWCollectable* other) const
{
    return this == other ? 0 : (this > other ? 1 : -1);
}

unsigned RWCollectable::hash() const
{
    // Keeps the low bits of the address where pointers are wider than unsigned. Objects equal by
    // identity still hash alike.
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
}

RWBoolean RWCollectable::isEqual(const RWCollectable* other) const { return this == other; }
void RWCollectable::restoreGuts(RWFile&) {}
void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::saveGuts(RWFile&) const {}
void RWCollectable::saveGuts(RWvostream&) const {}

// ---- factory

void RWFactory::addFunction(RWuserCreator creator, RWClassID id, const char* name)
{
    registry()[id] = {creator, RWCString(name)};
}

void RWFactory::removeFunction(RWClassID id) { registry().erase(id); }

RWuserCreator RWFactory::getFunction(RWClassID id) const
{
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.creator;
}

RWCollectable* RWFactory::create(RWClassID id) const
{
    RWuserCreator f = getFunction(id);
    return f ? f() : nullptr;
}

RWCString RWFactory::className(RWClassID id) const
{
    auto it = registry().find(id);
    return it == registry().end() ? RWCString() : it->second.name;
}

RWClassID RWFactory::classID(const RWCString& name) const
{
    // A linear search in ascending id order, so if two ids share a name the lower one is found.
    // The base id can serve as "unknown" because the registry isn't seeded with it.
    for (const auto& e : registry())
        if (e.second.name == name) return e.first;
    return RW_COLLECTABLE_ID;
}

RWFactory* getRWFactory()
{
    static RWFactory factory;
    return &factory;
}

RWInitCollectable::RWInitCollectable(RWuserCreator creator, RWClassID id, const char* name) : id_(id)
{
    getRWFactory()->addFunction(creator, id, name);
}

// Removes whatever is registered under the id at that moment, including a later registration that
// replaced this one.
RWInitCollectable::~RWInitCollectable() { getRWFactory()->removeFunction(id_); }

// ---- sessions

struct RWPersistSession {
    // Number of SessionScopes now open on the stream, 1 in the outermost call.
    int depth = 0;
    // storing
    std::map<const RWCollectable*, int32_t> stored;
    // Maps a class name to its number, the counterpart of readNames when restoring.
    std::map<std::string, int32_t> storedNames;
    // restoring: every object numbered so far; `made` when this session
    // created it (and must delete it if the read that made it fails)
    struct Read {
        RWCollectable* obj;
        bool made;
    };
    // The index is the object's number, so entries must be added in the order storeObject hands
    // numbers out.
    std::vector<Read> read;
    std::vector<RWCString> readNames;
};

struct RWPersistAccess {
    static RWPersistSession*& of(RWvostream& s) { return s.session_; }
    static RWPersistSession*& of(RWvistream& s) { return s.session_; }
};

namespace {

// Joins the stream's session or, if there is none, opens one and owns it. As the destructor does
// the closing, an exception or early return also ends the session, and the next outermost call
// numbers from 0 again.
template <class Stream> class SessionScope {
public:
    explicit SessionScope(Stream& s) : slot_(RWPersistAccess::of(s))
    {
        if (!slot_) {
            slot_ = new RWPersistSession;
            owner_ = true;
        }
        ++slot_->depth;
    }
    ~SessionScope()
    {
        --slot_->depth;
        if (owner_) {
            delete slot_;
            slot_ = nullptr;
        }
    }
    RWPersistSession& session() { return *slot_; }

private:
    // Refers to the stream's own pointer, so the stream must outlive the scope.
    RWPersistSession*& slot_;
    bool owner_ = false;
};

void storeNil(RWvostream& s)
{
    s.put(kNewTag);
    s.put(static_cast<unsigned short>(RW_COLLECTABLE_ID));
    s.put(kOpen);
    s.put(kClose);
}

void storeObject(RWvostream& s, const RWCollectable* obj)
{
    SessionScope<RWvostream> scope(s);
    RWPersistSession& ses = scope.session();
    // A plain RWCollectable has the same id as a null pointer and is therefore stored as nil; it
    // reads back as null.
    RWClassID id = obj ? obj->isA() : RW_COLLECTABLE_ID;
    if (id == RW_COLLECTABLE_ID) {
        storeNil(s);
        return;
    }
    // Looked up by address, not by isEqual: two equal strings at different addresses are both
    // written in full. An object must stay alive until the session ends, or another at the same
    // address would be taken for it.
    auto it = ses.stored.find(obj);
    if (it != ses.stored.end()) {
        s.put(kRefTag);
        s.put(static_cast<long>(it->second));
        return;
    }
    // The size is taken before the insertion, so the first object gets 0. Numbering comes before
    // saveGuts so that a child pointing back to this object writes a reference instead of
    // recursing without end.
    int32_t number = static_cast<int32_t>(ses.stored.size());
    ses.stored[obj] = number;

    s.put(kNewTag);
    RWCString name;
    if (id >= RW_FIRST_NAMED_ID && id <= RW_LAST_NAMED_ID) name = getRWFactory()->className(id);
    if (name.isNull()) {
        // Outside the named range, or a class registered without a name.
        s.put(static_cast<unsigned short>(id));
    } else {
        // With two objects of one named class, the first writes 0x888F and the name, the second
        // 0x888E and the number 0 if that was the session's first name.
        auto n = ses.storedNames.find(name.str());
        if (n != ses.storedNames.end()) {
            s.put(static_cast<unsigned short>(kNameRef));
            s.put(static_cast<long>(n->second));
        } else {
            int32_t k = static_cast<int32_t>(ses.storedNames.size());
            ses.storedNames[name.str()] = k;
            s.put(static_cast<unsigned short>(kNewName));
            name.saveOn(s);
        }
    }
    s.put(kOpen);
    obj->saveGuts(s);
    s.put(kClose);
}

// Reads the class id after ':' (numeric or by name); false on failure.
bool readClassId(RWvistream& s, RWPersistSession& ses, RWClassID& id)
{
    unsigned short raw = 0;
    s.get(raw);
    if (s.fail()) return false;
    if (raw == kNewName || raw == kNameRef) {
        RWCString name;
        if (raw == kNewName) {
            name.restoreFrom(s, kMaxClassName);
            if (s.fail()) return false;
            // Added before the factory lookup, in the order storeObject numbered the names.
            ses.readNames.push_back(name);
        } else {
            long n = -1;
            s.get(n);
            if (s.fail() || n < 0 || static_cast<size_t>(n) >= ses.readNames.size()) return false;
            name = ses.readNames[static_cast<size_t>(n)];
        }
        id = getRWFactory()->classID(name);
        // Here classID's "unknown" answer becomes a failure. A numeric id is passed on unchecked,
        // and an unregistered one fails later in create.
        return id != RW_COLLECTABLE_ID;
    }
    id = raw;
    return true;
}

// Deletes what the session made from object number `mark` on.
void discardFrom(RWPersistSession& ses, size_t mark)
{
    // Runs backwards, so nested objects go before the one that holds them. References add no entry
    // to the table, so an object made here is listed, and deleted, once. With mark 3 and six
    // entries, 5, 4 and 3 are deleted and 0 to 2 stay.
    for (size_t i = ses.read.size(); i > mark; --i) {
        const RWPersistSession::Read& r = ses.read[i - 1];
        if (r.made) delete r.obj;
    }
    ses.read.resize(mark);
}

RWCollectable* failed(RWvistream& s)
{
    s.setstate(RWvios::failbit);
    return nullptr;
}

} // namespace

RWCollectable* rwRestoreObject(RWvistream& s, RWRestoreTest accept, const void* context)
{
    if (s.fail()) return nullptr;
    SessionScope<RWvistream> scope(s);
    RWPersistSession& ses = scope.session();
    // The outermost call has depth 1, so depth 512 still passes and 513 fails.
    if (ses.depth > kMaxDepth) return failed(s);

    char tag = 0;
    s.get(tag);
    if (s.fail()) return nullptr;
    if (tag == kRefTag) {
        long n = -1;
        s.get(n);
        if (s.fail() || n < 0 || static_cast<size_t>(n) >= ses.read.size()) return failed(s);
        // In a circular graph this object may still be inside its own restoreGuts, so the caller
        // can hold the pointer but not rely on its contents yet.
        RWCollectable* obj = ses.read[static_cast<size_t>(n)].obj;
        // A refused object is not deleted here: it belongs to the earlier read that made it.
        if (accept && !accept(obj, context)) return failed(s);
        return obj;
    }
    if (tag != kNewTag) return failed(s);

    RWClassID id = 0;
    if (!readClassId(s, ses, id)) return failed(s);
    char open = 0;
    s.get(open);
    if (s.fail() || open != kOpen) return failed(s);
    // Nil returns null with the stream still good, so callers must look at fail() to tell it from
    // damage. It takes no entry in the table, just as storeNil takes no number.
    if (id == RW_COLLECTABLE_ID) {
        char close = 0;
        s.get(close);
        if (s.fail() || (accept && !accept(nullptr, context))) return failed(s);
        return nullptr;
    }

    RWCollectable* obj = getRWFactory()->create(id);
    if (!obj) return failed(s);
    size_t mark = ses.read.size();
    // Must come before restoreGuts: nested objects then get the higher numbers they had on
    // storing, and references back to this one resolve.
    ses.read.push_back({obj, true});
    try {
        obj->restoreGuts(s);
    } catch (...) {
        // Closing the session frees its table but not the objects listed in it, so they have to be
        // deleted before the exception goes on.
        discardFrom(ses, mark);
        throw;
    }
    char close = 0;
    s.get(close);
    // A nested read that failed leaves the stream failed, so each enclosing pointer read ends here
    // too and discards its own part.
    if (s.fail() || (accept && !accept(obj, context))) {
        discardFrom(ses, mark);
        return failed(s);
    }
    return obj;
}

RWvostream& operator<<(RWvostream& s, const RWCollectable& obj)
{
    storeObject(s, &obj);
    return s;
}

RWvostream& operator<<(RWvostream& s, const RWCollectable* obj)
{
    storeObject(s, obj);
    return s;
}

RWvistream& operator>>(RWvistream& s, RWCollectable*& obj)
{
    obj = rwRestoreObject(s, nullptr);
    return s;
}

RWvistream& operator>>(RWvistream& s, RWCollectable& obj)
{
    if (s.fail()) return s;
    SessionScope<RWvistream> scope(s);
    RWPersistSession& ses = scope.session();
    if (ses.depth > kMaxDepth) {
        failed(s);
        return s;
    }
    char tag = 0;
    s.get(tag);
    if (s.fail()) return s;
    RWClassID id = 0;
    // A reference cannot be restored into another object.
    if (tag != kNewTag || !readClassId(s, ses, id)) {
        failed(s);
        return s;
    }
    char open = 0;
    s.get(open);
    // Nil holds no contents to put into an existing object, so it counts as damage.
    if (s.fail() || open != kOpen || id == RW_COLLECTABLE_ID) {
        failed(s);
        return s;
    }
    // Gives the caller's object its number so that nested references to it resolve; `made` is
    // false so that discardFrom leaves it alone.
    ses.read.push_back({&obj, false});
    obj.restoreGuts(s);
    char close = 0;
    s.get(close);
    return s;
}

// ---- RWCollection

namespace {
// The void pointer must have been made from an RWvostream*, since the cast back does no adjustment
// for a derived stream type.
void saveEntry(RWCollectable* p, void* stream) { *static_cast<RWvostream*>(stream) << static_cast<const RWCollectable*>(p); }
void collectEntry(RWCollectable* p, void* set) { static_cast<std::vector<RWCollectable*>*>(set)->push_back(p); }
}

void RWCollection::saveGuts(RWvostream& s) const
{
    // restoreGuts reads exactly this many objects, so entries() must agree with the number of
    // entries apply visits, nulls included.
    s.put(static_cast<unsigned long>(entries()));
    apply(saveEntry, &s);
}

void RWCollection::restoreGuts(RWvistream& s)
{
    unsigned long n = 0;
    s.get(n);
    // A damaged count ends with the data: every read after the end fails.
    for (unsigned long i = 0; i < n && !s.fail(); ++i) {
        RWCollectable* p = nullptr;
        s >> p;
        // Keeps the null of a failed read out of the collection. A stored nil leaves the stream
        // good and does reach insert as a null pointer.
        if (s.fail()) break;
        insert(p);
    }
}

void RWCollection::clearAndDestroy()
{
    std::vector<RWCollectable*> items;
    apply(collectEntry, &items);
    // The collection is emptied while the entries are still alive, so it holds no dangling
    // pointers when their destructors run.
    clear();
    std::set<RWCollectable*> seen;
    for (RWCollectable* p : items)
        if (p && seen.insert(p).second) delete p;
}

// ---- RWCollectableString

RWCollectable* RWCollectableString::newSpecies() const { return new RWCollectableString; }
RWCollectable* RWCollectableString::copy() const { return new RWCollectableString(*this); }
RWClassID RWCollectableString::isA() const { return RW_COLLECTABLESTRING_ID; }
// The 4 bytes are the length prefix: "abc" takes 7.
RWspace RWCollectableString::binaryStoreSize() const { return 4 + length(); }

int RWCollectableString::compareTo(const RWCollectable* other) const
{
    auto* o = dynamic_cast<const RWCollectableString*>(other);
    if (!o) {
        // Null counts as id 0 and so sorts before a string. Against a hash table, 0x8047 is
        // greater than 0x8016 and the result is 1.
        RWClassID a = isA(), b = other ? other->isA() : 0;
        return a == b ? 0 : (a < b ? -1 : 1);
    }
    return RWCString::compareTo(*o);
}

unsigned RWCollectableString::hash() const { return RWCString::hash(); }

RWBoolean RWCollectableString::isEqual(const RWCollectable* other) const
{
    auto* o = dynamic_cast<const RWCollectableString*>(other);
    // A null or an object of another class fails the cast and is unequal. The casts to RWCString
    // select the comparison of the text.
    return o && static_cast<const RWCString&>(*this) == static_cast<const RWCString&>(*o);
}

void RWCollectableString::restoreGuts(RWvistream& s) { restoreFrom(s); }
void RWCollectableString::saveGuts(RWvostream& s) const { saveOn(s); }

RWCollectable* CollectableLong::newSpecies() const { return new CollectableLong; }
RWCollectable* CollectableLong::copy() const { return new CollectableLong(value); }

int CollectableLong::compareTo(const RWCollectable* other) const
{
    // The sign gives the numeric order while the two numbers are less than 2^31 apart: 5 against 7
    // gives -2, but 2147483647 against -1 wraps to a negative result.
    const CollectableLong* o = dynamic_cast<const CollectableLong*>(other);
    if (!o) return RWCollectable::compareTo(other);
    // Wraps as the 32-bit difference does.
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(o->value)));
}

// Numbers from 0 to 65535 hash to themselves; 65538 (0x10002) gives 1 ^ 0x10002 = 0x10003, and -1
// gives 0. Equal numbers hash alike, in keeping with isEqual.
unsigned CollectableLong::hash() const { return static_cast<unsigned>((value >> 16) ^ value); }

RWBoolean CollectableLong::isEqual(const RWCollectable* other) const
{
    const CollectableLong* o = dynamic_cast<const CollectableLong*>(other);
    return o && o->value == value;
}
