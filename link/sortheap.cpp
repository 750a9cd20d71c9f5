/*
 * Keeps the smallest key in entry 1 of an array, with the children of entry i at 2i and 2i + 1.
 * Insert appends an entry and sifts it up; RemoveTop swaps the last entry to the top and sifts it
 * down.
 */
#include "link/sortheap.h"
#include <cstring>

sortedHeap::sortedHeap(int cap) : entries(nullptr), capacity(cap < 1 ? 1 : cap), first(1), last(0)
{
    entries = new Entry[capacity + 1];
    std::memset(entries, 0, sizeof(Entry) * (capacity + 1));
}

sortedHeap::~sortedHeap() { delete[] entries; }

void sortedHeap::Swap(int a, int b)
{
    Entry t = entries[a];
    entries[a] = entries[b];
    entries[b] = t;
}

void sortedHeap::SiftUp(int i)
{
    for (;;) {
        int parent = i / 2;
        // From entry 1 the parent is 0, below first, which ends the climb.
        if (parent < first || parent > last) return;
        if (!(entries[i].key < entries[parent].key)) return;
        Swap(i, parent);
        i = parent;
    }
}

void sortedHeap::SiftDown(int i)
{
    for (;;) {
        int l = 2 * i, r = 2 * i + 1;
        bool lc = l >= first && l <= last && entries[i].key > entries[l].key;
        bool rc = r >= first && r <= last && entries[i].key > entries[r].key;
        int take;
        // The smaller child moves up, so it may stand over its sibling: 9 over 4 and 6 becomes 4
        // over 9 and 6.
        if (lc && rc) take = entries[r].key >= entries[l].key ? l : r;
        else if (lc) take = l;
        else if (rc) take = r;
        else return;
        Swap(i, take);
        i = take;
    }
}

void* sortedHeap::Insert(void* value, int32_t key)
{
    if (last >= capacity) return nullptr;
    ++last;
    entries[last].value = value;
    entries[last].key = key;
    SiftUp(last);
    return value;
}

void* sortedHeap::RemoveTop()
{
    if (last < first) return nullptr;
    void* top = entries[first].value;
    Swap(first, last);
    --last;
    SiftDown(first);
    return top;
}
