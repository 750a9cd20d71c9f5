// A dynamic_cast that remembers its answers by class. Loading a view casts
// every object it reads, thousands of objects of a handful of classes, and
// here a cast compares type names. The answer depends only on the object's
// class and on where the pointer stands inside the object, so that pair keys
// the memory; the pointer is rebuilt from the object's start. The memory
// belongs to the first thread that casts; any other casts plainly.
#pragma once
#include <atomic>
#include <cstddef>
#include <typeinfo>
#include <windows.h>

template <class To, class From> To* ClassCast(From* p)
{
    if (!p) return nullptr;
    struct Entry {
        const std::type_info* type;
        std::ptrdiff_t from; // the pointer's place in the object
        std::ptrdiff_t to;   // the answer's place, when there is one
        bool found;
    };
    enum { Entries = 8 };
    static Entry known[Entries] = {};
    static int next = 0;
    static std::atomic<DWORD> owner{0};
    DWORD self = ::GetCurrentThreadId();
    DWORD holder = owner.load(std::memory_order_relaxed);
    if (holder != self && (holder != 0 || !owner.compare_exchange_strong(holder, self))) return dynamic_cast<To*>(p);
    const std::type_info* type = &typeid(*p);
    const char* top = static_cast<const char*>(dynamic_cast<const void*>(p));
    std::ptrdiff_t from = reinterpret_cast<const char*>(p) - top;
    for (const Entry& e : known)
        if (e.type == type && e.from == from)
            return e.found ? reinterpret_cast<To*>(const_cast<char*>(top) + e.to) : nullptr;
    To* answer = dynamic_cast<To*>(p);
    Entry& e = known[next];
    next = (next + 1) % Entries;
    e.type = type;
    e.from = from;
    e.found = answer != nullptr;
    e.to = answer ? reinterpret_cast<const char*>(answer) - top : 0;
    return answer;
}
