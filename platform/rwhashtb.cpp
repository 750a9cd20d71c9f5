/*
 * Spreads collectable pointers, or key and value pairs, over a fixed number of vectors and walks
 * them bucket by bucket. Both containers choose the vector through bucketOf, search it linearly,
 * and keep count_ in step with the vectors by hand. The iterators reach into the same vectors and
 * count, and share the advance template for their position. Entries are held as plain pointers;
 * only removeAndDestroy and clearAndDestroy delete them.
 */
#include "platform/rwhashtb.h"
#include <set>

namespace {

// Steps a (bucket, index) position to the next entry. `removed` means the
// entry just taken out left the position on its successor already.
template <class E, class State>
bool advance(const std::vector<std::vector<E>>& b, size_t& bucket, size_t& index, State& state)
{
    // After a removal the index stays put, because the erase has already moved the successor into
    // that slot; stepping would skip it. The end state is final until the iterator is reset.
    switch (state) {
    case State::before: bucket = 0; index = 0; break;
    case State::on: ++index; break;
    case State::removed: break;
    case State::atEnd: return false;
    }
    // Skips empty and used-up buckets. With bucket sizes 0, 2, 0, 1 the positions visited are
    // (1,0), (1,1) and (3,0); then bucket reaches 4 and the walk ends.
    while (bucket < b.size() && index >= b[bucket].size()) {
        ++bucket;
        index = 0;
    }
    state = bucket < b.size() ? State::on : State::atEnd;
    return state == State::on;
}

} // namespace

// ---- RWHashTable

RWHashTable::RWHashTable(size_t buckets) : buckets_(buckets ? buckets : 1) {}

RWCollectable* RWHashTable::newSpecies() const { return new RWHashTable(buckets_.size()); }
// The copy holds the same pointers, not duplicates of the entries, so deleting an entry reached
// through one table leaves the other pointing at freed memory.
RWCollectable* RWHashTable::copy() const { return new RWHashTable(*this); }
RWClassID RWHashTable::isA() const { return RW_HASHTABLE_ID; }

std::vector<RWCollectable*>& RWHashTable::bucketOf(const RWCollectable* p)
{
    // The constructor turns a request for 0 buckets into 1, so there is a divisor. With 8 buckets,
    // hash 13 lands in bucket 5. A stored entry's hash must not change, or later lookups search a
    // different bucket.
    return buckets_[p->hash() % buckets_.size()];
}

const std::vector<RWCollectable*>& RWHashTable::bucketOf(const RWCollectable* p) const
{
    return buckets_[p->hash() % buckets_.size()];
}

void RWHashTable::apply(RWapplyCollectable fn, void* data) const
{
    // fn must not insert into or remove from this table: that would invalidate the vector
    // iterators these loops are using.
    for (const auto& b : buckets_)
        for (RWCollectable* p : b) fn(p, data);
}

void RWHashTable::clear()
{
    // Empties each bucket but keeps the buckets themselves, since bucketOf divides by their
    // number.
    for (auto& b : buckets_) b.clear();
    count_ = 0;
}

RWCollectable* RWHashTable::find(const RWCollectable* target) const
{
    if (!target) return nullptr;
    // Only the target's own bucket is searched, so objects that compare equal must also hash
    // equal.
    for (RWCollectable* p : bucketOf(target))
        if (p->isEqual(target)) return p;
    return nullptr;
}

RWCollectable* RWHashTable::insert(RWCollectable* p)
{
    if (!p) return nullptr;
    bucketOf(p).push_back(p);
    ++count_;
    return p;
}

RWCollectable* RWHashTable::remove(const RWCollectable* target)
{
    if (!target) return nullptr;
    auto& b = bucketOf(target);
    for (auto it = b.begin(); it != b.end(); ++it) {
        if ((*it)->isEqual(target)) {
            RWCollectable* p = *it;
            b.erase(it);
            --count_;
            return p;
        }
    }
    return nullptr;
}

RWCollectable* RWHashTableIterator::operator()()
{
    // The position is read only after advance has confirmed that it stands on an entry.
    return advance(table_->buckets_, bucket_, index_, state_) ? table_->buckets_[bucket_][index_] : nullptr;
}

RWCollectable* RWHashTableIterator::key() const
{
    return state_ == on ? table_->buckets_[bucket_][index_] : nullptr;
}

RWCollectable* RWHashTableIterator::remove()
{
    if (state_ != on) return nullptr;
    auto& b = table_->buckets_[bucket_];
    RWCollectable* p = b[index_];
    b.erase(b.begin() + static_cast<long>(index_));
    --table_->count_;
    // Until the next advance, key() answers null and a second remove() does nothing, so the
    // successor now in this slot cannot be taken by mistake.
    state_ = removed;
    return p;
}

// ---- RWHashDictionary

RWHashDictionary::RWHashDictionary(size_t buckets) : buckets_(buckets ? buckets : 1) {}

RWCollectable* RWHashDictionary::newSpecies() const { return new RWHashDictionary(buckets_.size()); }
RWCollectable* RWHashDictionary::copy() const { return new RWHashDictionary(*this); }
RWClassID RWHashDictionary::isA() const { return RW_HASHDICTIONARY_ID; }

std::vector<RWHashDictionary::Entry>& RWHashDictionary::bucketOf(const RWCollectable* key)
{
    return buckets_[key->hash() % buckets_.size()];
}

const std::vector<RWHashDictionary::Entry>& RWHashDictionary::bucketOf(const RWCollectable* key) const
{
    return buckets_[key->hash() % buckets_.size()];
}

RWCollectable* RWHashDictionary::insertKeyAndValue(RWCollectable* key, RWCollectable* value)
{
    // Checking first keeps keys unique. The value may be null, which findValue cannot tell from an
    // absent key.
    if (!key || find(key)) return nullptr;
    bucketOf(key).push_back({key, value});
    ++count_;
    return key;
}

RWCollectable* RWHashDictionary::findKeyAndValue(const RWCollectable* key, RWCollectable*& value) const
{
    value = nullptr;
    if (!key) return nullptr;
    for (const Entry& e : bucketOf(key)) {
        if (e.key->isEqual(key)) {
            value = e.value;
            return e.key;
        }
    }
    return nullptr;
}

RWCollectable* RWHashDictionary::find(const RWCollectable* key) const
{
    RWCollectable* v;
    return findKeyAndValue(key, v);
}

RWCollectable* RWHashDictionary::findValue(const RWCollectable* key) const
{
    RWCollectable* v;
    // The answer can be ignored: findKeyAndValue nulls v before searching, so a miss yields null.
    findKeyAndValue(key, v);
    return v;
}

RWCollectable* RWHashDictionary::removeKeyAndValue(const RWCollectable* key, RWCollectable*& value)
{
    value = nullptr;
    if (!key) return nullptr;
    auto& b = bucketOf(key);
    for (auto it = b.begin(); it != b.end(); ++it) {
        if (it->key->isEqual(key)) {
            RWCollectable* k = it->key;
            value = it->value;
            b.erase(it);
            --count_;
            return k;
        }
    }
    return nullptr;
}

RWCollectable* RWHashDictionary::remove(const RWCollectable* key)
{
    RWCollectable* v;
    return removeKeyAndValue(key, v);
}

void RWHashDictionary::removeAndDestroy(const RWCollectable* key)
{
    RWCollectable* v = nullptr;
    RWCollectable* k = removeKeyAndValue(key, v);
    // An object serving as both key and value is deleted once. For an absent key both are null and
    // nothing is deleted.
    if (v != k) delete v;
    delete k;
}

void RWHashDictionary::clear()
{
    for (auto& b : buckets_) b.clear();
    count_ = 0;
}

void RWHashDictionary::clearAndDestroy()
{
    // The entries are moved aside before any delete, so the dictionary is already empty, with its
    // usual number of buckets, while the destructors run.
    std::vector<std::vector<Entry>> old(buckets_.size());
    old.swap(buckets_);
    count_ = 0;
    std::set<RWCollectable*> seen;
    for (auto& b : old)
        for (Entry& e : b) {
            // insert(...).second is true only the first time a pointer is met, so a value shared
            // by several keys, or used as a key elsewhere, is deleted once.
            if (e.key && seen.insert(e.key).second) delete e.key;
            if (e.value && seen.insert(e.value).second) delete e.value;
        }
}

void RWHashDictionary::saveGuts(RWvostream& s) const
{
    // The bucket count is not stored; restoring hashes each key anew, so a dictionary with another
    // number of buckets can read this, though its iteration order may differ.
    s.put(static_cast<unsigned long>(count_));
    for (const auto& b : buckets_)
        for (const Entry& e : b) s << e.key << e.value;
}

void RWHashDictionary::restoreGuts(RWvistream& s)
{
    unsigned long n = 0;
    s.get(n);
    // Nothing is cleared first, so entries read join those already held. The fail test stops a
    // damaged count from driving the loop on after the data ends.
    for (unsigned long i = 0; i < n && !s.fail(); ++i) {
        RWCollectable* k = nullptr;
        RWCollectable* v = nullptr;
        // A nil or repeated key is damage; refusing it here lets the reader
        // delete it if it made it.
        k = rwRestoreObject(s, [](const RWCollectable* key, const void* dict) {
            return key && !static_cast<const RWHashDictionary*>(dict)->contains(key);
        }, this);
        if (s.fail()) break;
        // Entered before its value is read, so that a failure there leaves
        // the key with the dictionary (null value) rather than nowhere.
        insertKeyAndValue(k, nullptr);
        s >> v;
        if (s.fail()) break;
        // Matches by identity, since k itself is the pointer just stored.
        for (Entry& e : bucketOf(k))
            if (e.key == k) e.value = v;
    }
}

RWCollectable* RWHashDictionaryIterator::operator()()
{
    return advance(dict_->buckets_, bucket_, index_, state_) ? dict_->buckets_[bucket_][index_].key : nullptr;
}

RWCollectable* RWHashDictionaryIterator::key() const
{
    return state_ == on ? dict_->buckets_[bucket_][index_].key : nullptr;
}

RWCollectable* RWHashDictionaryIterator::value() const
{
    return state_ == on ? dict_->buckets_[bucket_][index_].value : nullptr;
}

RWCollectable* RWHashDictionaryIterator::remove()
{
    if (state_ != on) return nullptr;
    auto& b = dict_->buckets_[bucket_];
    RWCollectable* k = b[index_].key;
    // Only the key is answered. The value pointer goes with the entry, so a caller that needs it
    // must fetch value() beforehand.
    b.erase(b.begin() + static_cast<long>(index_));
    --dict_->count_;
    state_ = removed;
    return k;
}
