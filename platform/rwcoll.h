// Template collections of the tools library: pointer and value lists,
// ordered vectors, a sorted pointer vector and a value hash set.
//
// Pointer collections never own their elements except through
// clearAndDestroy(). Lists find and remove pointers by identity.
// Iteration orders are deterministic: lists in list order; the hash set
// bucket by bucket (bucket = hash % buckets), each bucket in insertion order.
#pragma once
#include "platform/rwstring.h"
#include <algorithm>
#include <cstddef>
#include <functional>
#include <list>
#include <set>
#include <vector>

// An index outside a collection.
class RWBoundsErr : public RWxmsg {
public:
    explicit RWBoundsErr(const char* msg) : RWxmsg(msg) {}
};

constexpr size_t RWDEFAULT_CAPACITY = 64;

namespace rwdetail {
template <class T> void destroyDistinct(const std::vector<T*>& items)
{
    // An element listed twice is deleted once, each at its first place. The
    // usual list holds no element twice, which a sorted copy tells at once.
    std::vector<T*> sorted(items);
    std::sort(sorted.begin(), sorted.end(), std::less<T*>());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
        for (T* p : items) delete p;
        return;
    }
    std::set<T*> seen;
    for (T* p : items)
        if (p && seen.insert(p).second) delete p;
}
[[noreturn]] inline void badIndex() { throw RWBoundsErr("index out of range"); }
} // namespace rwdetail

// ---- RWTPtrSlist: a singly linked list of pointers

template <class T> class RWTPtrSlistIterator;

template <class T> class RWTPtrSlist {
public:
    RWTPtrSlist() {}

    void insert(T* p) { items_.push_back(p); }
    void append(T* p) { items_.push_back(p); }
    void prepend(T* p) { items_.push_front(p); }
    void insertAt(size_t i, T* p)
    {
        if (i > items_.size()) rwdetail::badIndex();
        items_.insert(std::next(items_.begin(), static_cast<long>(i)), p);
    }

    // Removes and answers the first (last) element; null when empty.
    T* removeFirst()
    {
        if (items_.empty()) return nullptr;
        T* p = items_.front();
        items_.pop_front();
        return p;
    }
    T* get() { return removeFirst(); }
    T* removeLast()
    {
        if (items_.empty()) return nullptr;
        T* p = items_.back();
        items_.pop_back();
        return p;
    }
    // Removes the first occurrence of p; answers it, or null when absent.
    T* remove(const T* p)
    {
        auto it = std::find(items_.begin(), items_.end(), p);
        if (it == items_.end()) return nullptr;
        T* q = *it;
        items_.erase(it);
        return q;
    }

    bool contains(const T* p) const { return std::find(items_.begin(), items_.end(), p) != items_.end(); }
    size_t index(const T* p) const
    {
        size_t i = 0;
        for (T* q : items_) {
            if (q == p) return i;
            ++i;
        }
        return RW_NPOS;
    }
    T* find(bool (*test)(T*, void*), void* data) const
    {
        for (T* q : items_)
            if (test(q, data)) return q;
        return nullptr;
    }
    size_t entries() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }

    T*& at(size_t i)
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return *std::next(items_.begin(), static_cast<long>(i));
    }
    T* at(size_t i) const
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return *std::next(items_.begin(), static_cast<long>(i));
    }
    T*& operator[](size_t i) { return at(i); }
    T* operator[](size_t i) const { return at(i); }
    // Null when empty.
    T* first() const { return items_.empty() ? nullptr : items_.front(); }
    T* last() const { return items_.empty() ? nullptr : items_.back(); }
    T* removeAt(size_t i)
    {
        if (i >= items_.size()) rwdetail::badIndex();
        auto it = std::next(items_.begin(), static_cast<long>(i));
        T* p = *it;
        items_.erase(it);
        return p;
    }
    // Read-only walk in list order.
    typename std::list<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::list<T*>::const_iterator end() const { return items_.end(); }

    void apply(void (*fn)(T*, void*), void* data)
    {
        for (T* q : items_) fn(q, data);
    }
    void clear() { items_.clear(); }
    void clearAndDestroy()
    {
        std::vector<T*> v(items_.begin(), items_.end());
        items_.clear();
        rwdetail::destroyDistinct(v);
    }

private:
    friend class RWTPtrSlistIterator<T>;
    std::list<T*> items_;
};

// Stands before the first element until advanced. Changing the list other
// than through this iterator's remove() invalidates it.
template <class T> class RWTPtrSlistIterator {
public:
    explicit RWTPtrSlistIterator(RWTPtrSlist<T>& list) : list_(&list) {}

    void reset() { state_ = before; }
    // Moves to the next element; false at the end.
    bool operator++()
    {
        switch (state_) {
        case before: it_ = list_->items_.begin(); break;
        case on: ++it_; break;
        case removed: break;
        case atEnd: return false;
        }
        state_ = it_ == list_->items_.end() ? atEnd : on;
        return state_ == on;
    }
    // The next element, or null at the end.
    T* operator()() { return ++*this ? *it_ : nullptr; }
    // The element the iterator stands on; null when it stands on none.
    T* key() const { return state_ == on ? *it_ : nullptr; }
    // Unlinks the element the iterator stands on and answers it; the next
    // advance reaches the element after it.
    T* remove()
    {
        if (state_ != on) return nullptr;
        T* p = *it_;
        it_ = list_->items_.erase(it_);
        state_ = removed;
        return p;
    }
    RWTPtrSlist<T>* container() const { return list_; }

private:
    enum State { before, on, removed, atEnd };
    RWTPtrSlist<T>* list_;
    typename std::list<T*>::iterator it_;
    State state_ = before;
};

// ---- RWTValSlist: a singly linked list of values (compared with ==)

template <class T> class RWTValSlistIterator;

template <class T> class RWTValSlist {
public:
    void insert(const T& v) { items_.push_back(v); }
    void append(const T& v) { items_.push_back(v); }
    void prepend(const T& v) { items_.push_front(v); }

    // The list must not be empty.
    T removeFirst()
    {
        if (items_.empty()) rwdetail::badIndex();
        T v = items_.front();
        items_.pop_front();
        return v;
    }
    T get() { return removeFirst(); }
    // Removes the first element equal to v.
    bool remove(const T& v)
    {
        auto it = std::find(items_.begin(), items_.end(), v);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    bool contains(const T& v) const { return std::find(items_.begin(), items_.end(), v) != items_.end(); }
    size_t index(const T& v) const
    {
        size_t i = 0;
        for (const T& q : items_) {
            if (q == v) return i;
            ++i;
        }
        return RW_NPOS;
    }
    size_t entries() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }

    T& at(size_t i)
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return *std::next(items_.begin(), static_cast<long>(i));
    }
    const T& at(size_t i) const
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return *std::next(items_.begin(), static_cast<long>(i));
    }
    T& operator[](size_t i) { return at(i); }
    const T& operator[](size_t i) const { return at(i); }
    const T& first() const { return at(0); }
    const T& last() const
    {
        if (items_.empty()) rwdetail::badIndex();
        return items_.back();
    }
    void apply(void (*fn)(T&, void*), void* data)
    {
        for (T& q : items_) fn(q, data);
    }
    void clear() { items_.clear(); }

private:
    friend class RWTValSlistIterator<T>;
    std::list<T> items_;
};

template <class T> class RWTValSlistIterator {
public:
    explicit RWTValSlistIterator(RWTValSlist<T>& list) : list_(&list) {}
    void reset() { state_ = before; }
    bool operator++()
    {
        switch (state_) {
        case before: it_ = list_->items_.begin(); break;
        case on: ++it_; break;
        case removed: break;
        case atEnd: return false;
        }
        state_ = it_ == list_->items_.end() ? atEnd : on;
        return state_ == on;
    }
    bool operator()() { return ++*this; }
    // Only while the iterator stands on an element.
    T& key() const
    {
        if (state_ != on) rwdetail::badIndex();
        return *it_;
    }
    bool remove()
    {
        if (state_ != on) return false;
        it_ = list_->items_.erase(it_);
        state_ = removed;
        return true;
    }

private:
    enum State { before, on, removed, atEnd };
    RWTValSlist<T>* list_;
    typename std::list<T>::iterator it_;
    State state_ = before;
};

// ---- RWTValOrderedVector, RWTPtrOrderedVector: growable vectors in
// insertion order

template <class T> class RWTValOrderedVector {
public:
    explicit RWTValOrderedVector(size_t capacity = RWDEFAULT_CAPACITY) { items_.reserve(capacity); }
    void insert(const T& v) { items_.push_back(v); }
    void append(const T& v) { items_.push_back(v); }
    void prepend(const T& v) { items_.insert(items_.begin(), v); }
    void insertAt(size_t i, const T& v)
    {
        if (i > items_.size()) rwdetail::badIndex();
        items_.insert(items_.begin() + static_cast<long>(i), v);
    }
    T removeAt(size_t i)
    {
        T v = at(i);
        items_.erase(items_.begin() + static_cast<long>(i));
        return v;
    }
    // The first element equal to v (by ==), or RW_NPOS.
    size_t index(const T& v) const
    {
        auto it = std::find(items_.begin(), items_.end(), v);
        return it == items_.end() ? RW_NPOS : static_cast<size_t>(it - items_.begin());
    }
    bool contains(const T& v) const { return index(v) != RW_NPOS; }
    size_t entries() const { return items_.size(); }
    size_t length() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    T& at(size_t i)
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return items_[i];
    }
    const T& at(size_t i) const
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return items_[i];
    }
    T& operator[](size_t i) { return at(i); }
    const T& operator[](size_t i) const { return at(i); }
    void clear() { items_.clear(); }

private:
    std::vector<T> items_;
};

template <class T> class RWTPtrOrderedVector {
public:
    explicit RWTPtrOrderedVector(size_t capacity = RWDEFAULT_CAPACITY) { items_.reserve(capacity); }
    void insert(T* p) { items_.push_back(p); }
    void append(T* p) { items_.push_back(p); }
    void prepend(T* p) { items_.insert(items_.begin(), p); }
    void insertAt(size_t i, T* p)
    {
        if (i > items_.size()) rwdetail::badIndex();
        items_.insert(items_.begin() + static_cast<long>(i), p);
    }
    T* removeAt(size_t i)
    {
        T* p = at(i);
        items_.erase(items_.begin() + static_cast<long>(i));
        return p;
    }
    // The first occurrence of p (by identity), or RW_NPOS.
    size_t index(const T* p) const
    {
        auto it = std::find(items_.begin(), items_.end(), p);
        return it == items_.end() ? RW_NPOS : static_cast<size_t>(it - items_.begin());
    }
    bool contains(const T* p) const { return index(p) != RW_NPOS; }
    size_t entries() const { return items_.size(); }
    size_t length() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    T*& at(size_t i)
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return items_[i];
    }
    T* at(size_t i) const
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return items_[i];
    }
    T*& operator[](size_t i) { return at(i); }
    T* operator[](size_t i) const { return at(i); }
    void clear() { items_.clear(); }
    void clearAndDestroy()
    {
        std::vector<T*> v;
        v.swap(items_);
        rwdetail::destroyDistinct(v);
    }

private:
    std::vector<T*> items_;
};

// ---- RWTPtrSortedVector: pointers kept in ascending order of *a < *b

template <class T> class RWTPtrSortedVector {
public:
    explicit RWTPtrSortedVector(size_t capacity = RWDEFAULT_CAPACITY) { items_.reserve(capacity); }

    // An element equal to elements already there goes after them, so equal
    // elements keep the order in which they were inserted.
    void insert(T* p)
    {
        auto it = std::upper_bound(items_.begin(), items_.end(), p,
                                   [](const T* a, const T* b) { return *a < *b; });
        items_.insert(it, p);
    }
    // The first element equal to *p (by ==), or RW_NPOS.
    size_t index(const T* p) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (*items_[i] == *p) return i;
        return RW_NPOS;
    }
    bool contains(const T* p) const { return index(p) != RW_NPOS; }
    size_t entries() const { return items_.size(); }
    size_t length() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    T* at(size_t i) const
    {
        if (i >= items_.size()) rwdetail::badIndex();
        return items_[i];
    }
    T* operator[](size_t i) const { return at(i); }
    T* first() const { return at(0); }
    T* last() const
    {
        if (items_.empty()) rwdetail::badIndex();
        return items_.back();
    }
    T* removeAt(size_t i)
    {
        T* p = at(i);
        items_.erase(items_.begin() + static_cast<long>(i));
        return p;
    }
    void clear() { items_.clear(); }
    void clearAndDestroy()
    {
        std::vector<T*> v;
        v.swap(items_);
        rwdetail::destroyDistinct(v);
    }

private:
    std::vector<T*> items_;
};

// ---- RWTValHashSet: a set of values over a fixed number of buckets

template <class T> class RWTValHashSetIterator;

template <class T> class RWTValHashSet {
public:
    typedef unsigned (*HashFunction)(const T&);

    explicit RWTValHashSet(HashFunction hash, size_t buckets = RWDEFAULT_CAPACITY)
        : hash_(hash), buckets_(buckets ? buckets : 1) {}

    // False (and nothing added) when an equal value is already there.
    bool insert(const T& v)
    {
        std::vector<T>& b = bucketOf(v);
        if (std::find(b.begin(), b.end(), v) != b.end()) return false;
        b.push_back(v);
        ++count_;
        return true;
    }
    bool contains(const T& v) const
    {
        const std::vector<T>& b = const_cast<RWTValHashSet*>(this)->bucketOf(v);
        return std::find(b.begin(), b.end(), v) != b.end();
    }
    bool remove(const T& v)
    {
        std::vector<T>& b = bucketOf(v);
        auto it = std::find(b.begin(), b.end(), v);
        if (it == b.end()) return false;
        b.erase(it);
        --count_;
        return true;
    }
    size_t entries() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    size_t buckets() const { return buckets_.size(); }
    void clear()
    {
        for (auto& b : buckets_) b.clear();
        count_ = 0;
    }
    void apply(void (*fn)(const T&, void*), void* data) const
    {
        for (const auto& b : buckets_)
            for (const T& v : b) fn(v, data);
    }

private:
    friend class RWTValHashSetIterator<T>;
    std::vector<T>& bucketOf(const T& v) { return buckets_[hash_(v) % buckets_.size()]; }
    HashFunction hash_;
    std::vector<std::vector<T>> buckets_;
    size_t count_ = 0;
};

// Visits bucket by bucket, each in insertion order. Changing the set
// invalidates it.
template <class T> class RWTValHashSetIterator {
public:
    explicit RWTValHashSetIterator(const RWTValHashSet<T>& set) : set_(&set) {}
    void reset() { bucket_ = 0; index_ = 0; started_ = false; }
    bool operator++()
    {
        if (started_) ++index_;
        started_ = true;
        while (bucket_ < set_->buckets_.size() && index_ >= set_->buckets_[bucket_].size()) {
            ++bucket_;
            index_ = 0;
        }
        return bucket_ < set_->buckets_.size();
    }
    bool operator()() { return ++*this; }
    // Only while the iterator stands on an element.
    const T& key() const
    {
        if (!started_ || bucket_ >= set_->buckets_.size()) rwdetail::badIndex();
        return set_->buckets_[bucket_][index_];
    }

private:
    const RWTValHashSet<T>* set_;
    size_t bucket_ = 0, index_ = 0;
    bool started_ = false;
};
