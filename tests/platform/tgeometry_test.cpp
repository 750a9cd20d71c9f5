// Points, sizes and rectangles.
#include <gtest/gtest.h>
#include "platform/tgeometry.h"

namespace {

// Checks the arithmetic of TPoint, TSize and TRect on plain values, with no window involved.
// Rectangles are half-open: the right and bottom edges lie outside, so a width is right minus left
// and 10 to 40 gives 30. Methods such as Offset and Inflate change the object, while OffsetBy and
// InflatedBy return a changed copy.
TEST(GeometryTest, RectBasics)
{
    TRect r(10, 20, 40, 60);
    EXPECT_EQ(30, r.Width());
    EXPECT_EQ(40, r.Height());
    EXPECT_EQ(TSize(30, 40), r.Size());
    EXPECT_EQ(TPoint(10, 20), r.TopLeft());
    EXPECT_EQ(TPoint(40, 60), r.BottomRight());
    EXPECT_EQ(r, TRect(TPoint(10, 20), TSize(30, 40)));
    EXPECT_EQ(r, TRect(TPoint(10, 20), TPoint(40, 60)));
    EXPECT_TRUE(TRect().IsNull());
    EXPECT_TRUE(TRect(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(TRect(9, 0, 1, 5).IsEmpty()); // not normalized
    EXPECT_EQ(TRect(1, 0, 9, 5), TRect(9, 5, 1, 0).Normalized());

    const RECT& base = r; // usable as a RECT as it is
    EXPECT_EQ(10, base.left);
}

TEST(GeometryTest, ContainsIsHalfOpen)
{
    TRect r(0, 0, 10, 10);
    struct { TPoint p; bool in; } cases[] = {
        {{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 5}, false},
    };
    for (auto& c : cases) EXPECT_EQ(c.in, r.Contains(c.p)) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.Contains(TRect(0, 0, 10, 10)));
    EXPECT_FALSE(r.Contains(TRect(5, 5, 11, 8)));
}

// Every pair is tried in both orders, so the operators must be symmetric. Rectangles that do not
// meet give exactly TRect(): the second pair yields {0, 0, 0, 0}, not the empty strip {10, 0, 10,
// 10}.
TEST(GeometryTest, IntersectionAndUnion)
{
    struct { TRect a, b; bool meet; TRect both, either; } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}, {0, 0, 20, 10}},   // edges touch only
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {2, 2, 4, 4}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {3, 3, 3, 3}, false, {}, {0, 0, 10, 10}},      // an empty one adds nothing
        {{20, 20, 30, 30}, {}, false, {}, {20, 20, 30, 30}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.meet, c.a.Intersects(c.b));
        EXPECT_EQ(c.meet, c.b.Intersects(c.a));
        EXPECT_EQ(c.both, c.a & c.b);
        EXPECT_EQ(c.either, c.a | c.b);
        EXPECT_EQ(c.either, c.b | c.a);
    }
}

TEST(GeometryTest, OffsetAndInflate)
{
    TRect r(0, 0, 10, 10);
    EXPECT_EQ(TRect(5, -2, 15, 8), r.OffsetBy(5, -2));
    EXPECT_EQ(TRect(0, 0, 10, 10), r); // OffsetBy leaves it
    // Both change r and can be chained: the offset gives (1, 1, 11, 11), then 2 and 3 are added on
    // every side.
    r.Offset(1, 1).Inflate(2, 3);
    EXPECT_EQ(TRect(-1, -2, 13, 14), r);
    // Negative amounts shrink: -1 + 2 = 1 and -2 + 3 = 1 at the top left, 13 - 2 = 11 and 14 - 3 =
    // 11 at the bottom right.
    EXPECT_EQ(TRect(1, 1, 11, 11), r.InflatedBy(-2, -3));
    EXPECT_EQ(TRect(3, 4, 13, 14), TRect(0, 0, 10, 10) + TSize(3, 4));
    EXPECT_EQ(TRect(7, 7, 17, 17), TRect(0, 0, 10, 10).MoveTo(7, 7));
}

// FromLParam must widen each 16-bit half as a signed number: -5 travels as 65531 and has to come
// back as -5.
TEST(GeometryTest, PointsAndSizes)
{
    TPoint p(3, 4);
    EXPECT_EQ(TPoint(5, 7), p + TSize(2, 3));
    EXPECT_EQ(TSize(2, 3), TPoint(5, 7) - p);
    EXPECT_EQ(TPoint(-3, -4), -p);
    p += TSize(1, 1);
    EXPECT_EQ(TPoint(4, 5), p);
    // Mouse coordinates are signed.
    EXPECT_EQ(TPoint(-5, 300), TPoint::FromLParam(MAKELPARAM((WORD)-5, 300)));
}

} // namespace
