#include "link/sortheap.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

TEST(SortedHeap, CapacityAndEmpty)
{
    int a, b, c;
    sortedHeap heap(2);
    EXPECT_EQ(nullptr, heap.RemoveTop());
    EXPECT_EQ(&a, heap.Insert(&a, 5));
    EXPECT_EQ(&b, heap.Insert(&b, 1));
    EXPECT_EQ(nullptr, heap.Insert(&c, 0)); // full
    EXPECT_EQ(&b, heap.RemoveTop());
    EXPECT_EQ(&a, heap.RemoveTop());
    EXPECT_EQ(nullptr, heap.RemoveTop());

    sortedHeap tiny(0); // counts as one
    EXPECT_EQ(&a, tiny.Insert(&a, 3));
    EXPECT_EQ(nullptr, tiny.Insert(&b, 2));
}

TEST(SortedHeap, GivesKeysInAscendingOrder)
{
    std::vector<int32_t> keys = {7, -3, 7, 100000, 0, -2147483647 - 1, 42, 2147483647, 5, 5, 1, -3};
    std::vector<int32_t> slots(keys);
    sortedHeap heap(static_cast<int>(keys.size()));
    for (auto& k : slots) heap.Insert(&k, k);
    std::vector<int32_t> out;
    while (void* v = heap.RemoveTop()) out.push_back(*static_cast<int32_t*>(v));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, out);
}
