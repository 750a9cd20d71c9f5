// A fixed-capacity min-heap of (value, key) pairs, and the position sort of
// view objects built on it.
#pragma once
#include <cstdint>

class sortedHeap {
public:
    explicit sortedHeap(int capacity);
    ~sortedHeap();
    sortedHeap(const sortedHeap&) = delete;
    sortedHeap& operator=(const sortedHeap&) = delete;

    // Returns the value, or 0 when the heap is full.
    void* Insert(void* value, int32_t key);
    // A value with the smallest key; 0 when empty.
    void* RemoveTop();
    bool IsEmpty() const { return last < first; }
    int Count() const { return last; }

private:
    struct Entry { void* value; int32_t key; };
    void SiftUp(int i);
    void SiftDown(int i);
    void Swap(int a, int b);

    Entry* entries; // capacity + 1; entry 0 is unused
    int capacity;
    int first;
    int last;
};

// Reorders a list of view objects by their bounds' left edge, then top edge;
// by rows: top edge, then left edge. The list type is the view's object list;
// GetBounds() answers a rectangle with left and top.
template <class List> void SortByPosition(List& list, bool byRows)
{
    sortedHeap heap(static_cast<int>(list.entries()));
    while (!list.isEmpty()) {
        auto* object = list.get();
        auto bounds = object->GetBounds();
        int32_t left = bounds.left, top = bounds.top;
        // Wraps like the signed 32-bit arithmetic it stands for.
        uint32_t key = byRows ? (static_cast<uint32_t>(top) << 16) + static_cast<uint32_t>(left)
                              : (static_cast<uint32_t>(left) << 16) + static_cast<uint32_t>(top);
        heap.Insert(object, static_cast<int32_t>(key));
    }
    while (!heap.IsEmpty())
        list.append(static_cast<decltype(list.get())>(heap.RemoveTop()));
}
