// Hashed collections of collectables over a fixed number of buckets: the
// entry's bucket is its hash() % buckets, and an entry equals a target when
// the stored entry's isEqual(target) holds. Iteration goes bucket by bucket
// in ascending order and, within a bucket, in insertion order; removing an
// entry keeps the order of the others.
#pragma once
#include "platform/rwcoll.h"
#include "platform/rwcollect.h"
#include <vector>

class RWHashTableIterator;
class RWHashDictionaryIterator;

// RWHashTable (class id 0x8016). Equal entries may be inserted more than
// once; find and remove take the first of them.
class RWHashTable : public RWCollection {
public:
    explicit RWHashTable(size_t buckets = RWDEFAULT_CAPACITY);

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;

    void apply(RWapplyCollectable fn, void* data) const override;
    void clear() override;
    size_t entries() const override { return count_; }
    RWCollectable* find(const RWCollectable* target) const override;
    // Answers p; a null p is not inserted.
    RWCollectable* insert(RWCollectable* p) override;
    // Takes the first equal entry out and answers it; null when none.
    RWCollectable* remove(const RWCollectable* target) override;
    size_t buckets() const { return buckets_.size(); }

private:
    friend class RWHashTableIterator;
    std::vector<RWCollectable*>& bucketOf(const RWCollectable* p);
    const std::vector<RWCollectable*>& bucketOf(const RWCollectable* p) const;
    std::vector<std::vector<RWCollectable*>> buckets_;
    size_t count_ = 0;
};

// Changing the table other than through remove() invalidates it.
class RWHashTableIterator {
public:
    explicit RWHashTableIterator(RWHashTable& table) : table_(&table) {}
    // The next entry, or null at the end.
    RWCollectable* operator()();
    RWCollectable* key() const;
    // Takes out the entry the iterator stands on and answers it.
    RWCollectable* remove();
    void reset() { bucket_ = 0; index_ = 0; state_ = before; }

private:
    enum State { before, on, removed, atEnd };
    RWHashTable* table_;
    size_t bucket_ = 0, index_ = 0;
    State state_ = before;
};

// RWHashDictionary (class id 0x8017): keys with their values; one entry per
// key. Stored as u32 number of entries, then key and value of each.
class RWHashDictionary : public RWCollectable {
public:
    explicit RWHashDictionary(size_t buckets = RWDEFAULT_CAPACITY);

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    void restoreGuts(RWvistream& s) override;
    void saveGuts(RWvostream& s) const override;
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;

    // Answers the key; null (and nothing changes) when the key is null or an
    // equal key is already there.
    RWCollectable* insertKeyAndValue(RWCollectable* key, RWCollectable* value);
    // The stored key equal to key, or null.
    RWCollectable* find(const RWCollectable* key) const;
    // The value stored under key, or null.
    RWCollectable* findValue(const RWCollectable* key) const;
    RWCollectable* findKeyAndValue(const RWCollectable* key, RWCollectable*& value) const;
    RWBoolean contains(const RWCollectable* key) const { return find(key) != nullptr; }
    // Takes the entry out; answers the stored key (null when absent), the
    // value in `value`. Neither is deleted.
    RWCollectable* removeKeyAndValue(const RWCollectable* key, RWCollectable*& value);
    RWCollectable* remove(const RWCollectable* key);
    // Takes the entry out and deletes its key and value.
    void removeAndDestroy(const RWCollectable* key);
    size_t entries() const { return count_; }
    RWBoolean isEmpty() const { return count_ == 0; }
    size_t buckets() const { return buckets_.size(); }
    void clear();
    // Deletes every key and value (one held twice once) and empties.
    void clearAndDestroy();

private:
    friend class RWHashDictionaryIterator;
    struct Entry {
        RWCollectable* key;
        RWCollectable* value;
    };
    std::vector<Entry>& bucketOf(const RWCollectable* key);
    const std::vector<Entry>& bucketOf(const RWCollectable* key) const;
    std::vector<std::vector<Entry>> buckets_;
    size_t count_ = 0;
};

class RWHashDictionaryIterator {
public:
    explicit RWHashDictionaryIterator(RWHashDictionary& dict) : dict_(&dict) {}
    // The next key, or null at the end.
    RWCollectable* operator()();
    RWCollectable* key() const;
    RWCollectable* value() const;
    // Takes out the entry the iterator stands on and answers its key.
    RWCollectable* remove();
    void reset() { bucket_ = 0; index_ = 0; state_ = before; }

private:
    enum State { before, on, removed, atEnd };
    RWHashDictionary* dict_;
    size_t bucket_ = 0, index_ = 0;
    State state_ = before;
};
