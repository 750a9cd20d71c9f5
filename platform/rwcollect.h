// The persistable base of the tools library (RWCollectable), its class
// factory, the object persistence operators, the collection base
// RWCollection and the collectable string.
//
// Stored form of one object (all integers little-endian):
//   ':' u16 class-id '{' saveGuts bytes '}'    first store in a session
//   '@' i32 object-number                      stored before in the session
// Objects are numbered from 0 in the order they are first stored. Class ids
// 0x9000 to 0xF000 inclusive go by the name registered with the factory:
//   ':' u16 0x888F u32 name-length name-bytes  the name's first use
//   ':' u16 0x888E i32 name-number             a name used before
// (names are numbered from 0 in order of first use). A null pointer is
// stored as the base class: ':' u16 0x8000 '{' '}', and gets no number.
//
// A session spans the outermost operator call on a stream; calls made on the
// same stream from saveGuts / restoreGuts share it.
//
// Restoring: a bad tag, an unknown class id or name, a '{' missing after the
// class id, a reference to an object not yet read, objects nested more than
// 512 deep, or a truncated stream fails the stream. The pointer form then yields null and deletes every
// object it made, nested ones included. Restoring into an existing object
// keeps what that object's restoreGuts kept. The closing '}' is read but not
// checked. Classes must therefore not delete, in their destructors, objects
// they restored through these operators (the library's collections don't).
#pragma once
#include "platform/rwfile.h"
#include "platform/rwstream.h"
#include "platform/rwstring.h"
#include <cstddef>
#include <cstdint>
#include <type_traits>

typedef unsigned short RWClassID;
typedef unsigned long RWspace;
typedef bool RWBoolean;

// Class ids of the library's own classes.
constexpr RWClassID RW_COLLECTABLE_ID = 0x8000;
constexpr RWClassID RW_HASHTABLE_ID = 0x8016;
constexpr RWClassID RW_HASHDICTIONARY_ID = 0x8017;
constexpr RWClassID RW_SLISTCOLLECTABLES_ID = 0x8033;
constexpr RWClassID RW_COLLECTABLESTRING_ID = 0x8047;
// Class ids in this range are stored by name.
constexpr RWClassID RW_FIRST_NAMED_ID = 0x9000;
constexpr RWClassID RW_LAST_NAMED_ID = 0xF000;

class RWCollectable {
public:
    RWCollectable() {}
    // The virtual operations, in this slot order.
    virtual RWCollectable* newSpecies() const;
    virtual RWCollectable* copy() const;
    virtual RWClassID isA() const;
    virtual ~RWCollectable();
    // Bytes saveGuts writes to a virtual stream.
    virtual RWspace binaryStoreSize() const;
    // Default: by address.
    virtual int compareTo(const RWCollectable* other) const;
    // Default: from the address (not stable between runs).
    virtual unsigned hash() const;
    // Default: identity.
    virtual RWBoolean isEqual(const RWCollectable* other) const;
    virtual void restoreGuts(RWFile& f);
    virtual void restoreGuts(RWvistream& s);
    virtual void saveGuts(RWFile& f) const;
    virtual void saveGuts(RWvostream& s) const;
};

// ---- the class factory

typedef RWCollectable* (*RWuserCreator)();

class RWFactory {
public:
    // A later registration of the same id replaces the earlier one.
    void addFunction(RWuserCreator creator, RWClassID id, const char* name);
    void removeFunction(RWClassID id);
    RWuserCreator getFunction(RWClassID id) const;
    // A new object of the class; null when the id is not registered.
    RWCollectable* create(RWClassID id) const;
    // The registered name; empty when unknown.
    RWCString className(RWClassID id) const;
    // The id registered under the name; RW_COLLECTABLE_ID when unknown.
    RWClassID classID(const RWCString& name) const;
};

// The one factory; it knows the library's own classes from the start.
RWFactory* getRWFactory();

// Registers a class for the life of this object (a static one registers it
// at program load and unregisters it at exit).
class RWInitCollectable {
public:
    RWInitCollectable(RWuserCreator creator, RWClassID id, const char* name);
    ~RWInitCollectable();
    RWInitCollectable(const RWInitCollectable&) = delete;
    RWInitCollectable& operator=(const RWInitCollectable&) = delete;
private:
    RWClassID id_;
};

// In the class body: newSpecies, copy, isA and the creator.
#define RWDECLARE_COLLECTABLE(cls)                 \
public:                                            \
    RWCollectable* newSpecies() const override;    \
    RWCollectable* copy() const override;          \
    RWClassID isA() const override;                \
    static RWCollectable* rwCreate();

// In one source file: their definitions and the factory registration.
#define RWDEFINE_NAMED_COLLECTABLE(cls, id, name)                           \
    RWCollectable* cls::newSpecies() const { return new cls; }              \
    RWCollectable* cls::copy() const { return new cls(*this); }             \
    RWClassID cls::isA() const { return (id); }                             \
    RWCollectable* cls::rwCreate() { return new cls; }                      \
    static RWInitCollectable rwInit_##cls(&cls::rwCreate, (id), (name));
#define RWDEFINE_COLLECTABLE(cls, id) RWDEFINE_NAMED_COLLECTABLE(cls, id, #cls)

// ---- persistence

RWvostream& operator<<(RWvostream& s, const RWCollectable& obj);
// A null pointer is stored as the nil object.
RWvostream& operator<<(RWvostream& s, const RWCollectable* obj);
// A new object (or one read before in the session, or null for the nil
// object); null and a failed stream for damaged input.
RWvistream& operator>>(RWvistream& s, RWCollectable*& obj);
// Restores into an existing object; the stored class id is not compared
// with the object's.
RWvistream& operator>>(RWvistream& s, RWCollectable& obj);

// As above, with a test applied to the object read (null for the nil
// object): one the test refuses fails the stream like damaged input, and is
// deleted when this call made it.
typedef bool (*RWRestoreTest)(const RWCollectable* obj, const void* context);
RWCollectable* rwRestoreObject(RWvistream& s, RWRestoreTest accept, const void* context = nullptr);

// Forms for classes derived from RWCollectable (so that a class with a
// second base that has stream operators, like RWCollectableString, picks
// the persistence form). The typed pointer form fails the stream when the
// object read is of another class.
template <class T, class = std::enable_if_t<std::is_base_of<RWCollectable, T>::value &&
                                            !std::is_same<RWCollectable, T>::value>>
RWvostream& operator<<(RWvostream& s, const T& obj)
{
    return s << static_cast<const RWCollectable&>(obj);
}
template <class T, class = std::enable_if_t<std::is_base_of<RWCollectable, T>::value &&
                                            !std::is_same<RWCollectable, T>::value>>
RWvistream& operator>>(RWvistream& s, T& obj)
{
    return s >> static_cast<RWCollectable&>(obj);
}
template <class T, class = std::enable_if_t<std::is_base_of<RWCollectable, T>::value &&
                                            !std::is_same<RWCollectable, T>::value>>
RWvistream& operator>>(RWvistream& s, T*& obj)
{
    RWCollectable* c = rwRestoreObject(
        s, [](const RWCollectable* p, const void*) { return p == nullptr || dynamic_cast<const T*>(p) != nullptr; });
    obj = dynamic_cast<T*>(c);
    return s;
}

// ---- RWCollection: the base of the collections of collectables

typedef void (*RWapplyCollectable)(RWCollectable*, void*);

class RWCollection : public RWCollectable {
public:
    // Stored as u32 number of entries, then each entry in iteration order.
    // Restoring inserts what it reads into what is already there and stops
    // at the first failure, keeping the entries read completely.
    void restoreGuts(RWvistream& s) override;
    void saveGuts(RWvostream& s) const override;
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;

    virtual void apply(RWapplyCollectable fn, void* data) const = 0;
    virtual void clear() = 0;
    // Deletes every entry (an entry held twice once) and empties.
    virtual void clearAndDestroy();
    virtual RWBoolean contains(const RWCollectable* target) const { return find(target) != nullptr; }
    virtual size_t entries() const = 0;
    virtual RWCollectable* find(const RWCollectable* target) const = 0;
    virtual RWCollectable* insert(RWCollectable* p) = 0;
    virtual RWBoolean isEmpty() const { return entries() == 0; }
    virtual RWCollectable* remove(const RWCollectable* target) = 0;
    virtual void removeAndDestroy(const RWCollectable* target) { delete remove(target); }
};

// ---- RWCollectableString: a collectable RWCString (class id 0x8047)

class RWCollectableString : public RWCollectable, public RWCString {
public:
    RWCollectableString() {}
    RWCollectableString(const char* s) : RWCString(s) {}
    RWCollectableString(const char* s, size_t n) : RWCString(s, n) {}
    RWCollectableString(const RWCString& s) : RWCString(s) {}

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    RWspace binaryStoreSize() const override;
    // By string; any other class sorts by its class id.
    int compareTo(const RWCollectable* other) const override;
    unsigned hash() const override;
    RWBoolean isEqual(const RWCollectable* other) const override;
    void restoreGuts(RWvistream& s) override;
    void saveGuts(RWvostream& s) const override;
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;
    using RWCString::compareTo;
};

// ---- CollectableLong: one signed 32-bit number, as a set of ids holds it

class CollectableLong : public RWCollectable {
public:
    explicit CollectableLong(int32_t v = 0) : value(v) {}
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    // The difference of the two numbers.
    int compareTo(const RWCollectable* other) const override;
    // The number shifted right by 16 with its sign, exclusive-or the number.
    unsigned hash() const override;
    RWBoolean isEqual(const RWCollectable* other) const override;
    int32_t value;
};
