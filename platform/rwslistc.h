// RWSlistCollectables: a singly linked list of collectables (class id
// 0x8033). Searches by value use the stored entry's isEqual against the
// target; the *Reference forms go by identity. Owns nothing except through
// clearAndDestroy().
#pragma once
#include "platform/rwcoll.h"
#include "platform/rwcollect.h"

class RWSlistCollectablesIterator;

class RWSlistCollectables : public RWCollection {
public:
    RWSlistCollectables() {}
    explicit RWSlistCollectables(RWCollectable* first) { append(first); }

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    // Equal when both hold equal entries in the same order.
    RWBoolean isEqual(const RWCollectable* other) const override;

    void apply(RWapplyCollectable fn, void* data) const override;
    void clear() override { list_.clear(); }
    size_t entries() const override { return list_.entries(); }
    RWCollectable* find(const RWCollectable* target) const override;
    // Appends.
    RWCollectable* insert(RWCollectable* p) override { return append(p); }
    RWCollectable* remove(const RWCollectable* target) override;

    RWCollectable* append(RWCollectable* p);
    RWCollectable* prepend(RWCollectable* p);
    // Remove and answer the first (last) entry; null when empty.
    RWCollectable* get() { return list_.removeFirst(); }
    RWCollectable* removeFirst() { return list_.removeFirst(); }
    RWCollectable* removeLast() { return list_.removeLast(); }
    RWCollectable* removeReference(const RWCollectable* p) { return list_.remove(p); }
    RWBoolean containsReference(const RWCollectable* p) const { return list_.contains(p); }
    // Position of the first entry equal to target, or RW_NPOS.
    size_t index(const RWCollectable* target) const;
    RWCollectable* at(size_t i) const { return list_.at(i); }
    RWCollectable* first() const { return list_.first(); }
    RWCollectable* last() const { return list_.last(); }

private:
    friend class RWSlistCollectablesIterator;
    RWTPtrSlist<RWCollectable> list_;
};

// Stands before the first entry until advanced; remove() unlinks the entry
// it stands on.
class RWSlistCollectablesIterator {
public:
    explicit RWSlistCollectablesIterator(RWSlistCollectables& list) : it_(list.list_) {}
    RWCollectable* operator()() { return it_(); }
    bool operator++() { return ++it_; }
    RWCollectable* key() const { return it_.key(); }
    RWCollectable* remove() { return it_.remove(); }
    // The next entry equal to target (by its isEqual), or null.
    RWCollectable* findNext(const RWCollectable* target);
    void reset() { it_.reset(); }

private:
    RWTPtrSlistIterator<RWCollectable> it_;
};
