/*
 * Exercises a fixed-capacity heap of pointers with integer keys, then the sorting of rectangle
 * objects by position. The heap tests insert addresses and drain them through RemoveTop until it
 * answers null. The position tests go through Sorted, which builds objects from coordinate pairs,
 * sorts the pointer list in place and reads the new order back from the bounds.
 */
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
    // Duplicates and both int32_t extremes are included, so a comparison that subtracted keys
    // would overflow and give a wrong order.
    std::vector<int32_t> keys = {7, -3, 7, 100000, 0, -2147483647 - 1, 42, 2147483647, 5, 5, 1, -3};
    // The heap holds addresses into this copy, so it must not grow or be reordered while the heap
    // is in use.
    std::vector<int32_t> slots(keys);
    sortedHeap heap(static_cast<int>(keys.size()));
    for (auto& k : slots) heap.Insert(&k, k);
    std::vector<int32_t> out;
    while (void* v = heap.RemoveTop()) out.push_back(*static_cast<int32_t*>(v));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, out);
}

#include "document/objrect.h"
#include <memory>

namespace {
class Spot : public QVRectangleObject {
public:
    Spot(long px, long py) { x = px; y = py; }
    short GetShortHand() const override { return 95; }
    QVObject* NewInstance() override { return nullptr; }
};

std::vector<std::pair<long, long>> Sorted(const std::vector<std::pair<long, long>>& at, bool byRows)
{
    std::vector<std::unique_ptr<Spot>> spots;
    RWTPtrSlist<QVObject> list;
    for (auto& p : at) {
        spots.emplace_back(new Spot(p.first, p.second));
        // Growth of spots moves only the unique_ptrs, so raw pointers already in the list stay
        // valid.
        list.append(spots.back().get());
    }
    SortByPosition(list, byRows);
    std::vector<std::pair<long, long>> out;
    for (size_t i = 0; i < list.entries(); ++i) {
        TRect r = list[i]->GetBounds();
        out.emplace_back(r.left, r.top);
    }
    return out;
}
using P = std::vector<std::pair<long, long>>;
} // namespace

TEST(SortByPosition, ColumnsAndRows)
{
    EXPECT_EQ(P{}, Sorted({}, false));
    EXPECT_EQ((P{{7, 8}}), Sorted({{7, 8}}, true));
    // By columns the first coordinate decides, so {5, 90} leads; by rows the second does, so {10,
    // 20} leads.
    P at = {{10, 50}, {10, 20}, {5, 90}};
    EXPECT_EQ((P{{5, 90}, {10, 20}, {10, 50}}), Sorted(at, false));
    EXPECT_EQ((P{{10, 20}, {10, 50}, {5, 90}}), Sorted(at, true));
    // Negative first coordinates sort below positive ones.
    EXPECT_EQ((P{{-40, 3}, {-1, 0}, {0, 900}, {300, 2}}), Sorted({{300, 2}, {0, 900}, {-1, 0}, {-40, 3}}, false));
    EXPECT_EQ((P{{9, -2}, {500, 1}, {0, 30}, {2, 30}}), Sorted({{2, 30}, {0, 30}, {500, 1}, {9, -2}}, true));
}
