#include "document/classcast.h"
#include <gtest/gtest.h>

namespace {
struct Base { virtual ~Base() {} int b = 0; };
struct Other { virtual ~Other() {} int o = 0; };
struct Left : Base { int l = 0; };
struct Both : Other, Left { int x = 0; }; // Base lies past the start of the object
struct Unrelated : Base {};
} // namespace

// The remembered answer is the one dynamic_cast gives, for every class and
// every place of the pointer, the second time as the first.
TEST(ClassCastTest, AnswersAsDynamicCast)
{
    Left left;
    Both both;
    Unrelated unrelated;
    Base* bases[] = {&left, &both, &unrelated, static_cast<Base*>(&both), &left};
    for (int round = 0; round < 2; ++round) {
        for (Base* p : bases) {
            EXPECT_EQ(dynamic_cast<Left*>(p), ClassCast<Left>(p));
            EXPECT_EQ(dynamic_cast<Both*>(p), ClassCast<Both>(p));
            EXPECT_EQ(dynamic_cast<Other*>(p), ClassCast<Other>(p));
        }
        Other* other = &both;
        EXPECT_EQ(&both, ClassCast<Both>(other));
        EXPECT_EQ(static_cast<Base*>(&both), ClassCast<Base>(other));
    }
    // More classes than it remembers.
    struct A : Base {}; struct B : Base {}; struct C : Base {}; struct D : Base {}; struct E : Base {};
    struct F : Base {}; struct G : Base {}; struct H : Base {}; struct I : Left {};
    A a; B b; C c; D d; E e; F f; G g; H h; I i;
    Base* many[] = {&a, &b, &c, &d, &e, &f, &g, &h, &i, &left, &both};
    for (int round = 0; round < 3; ++round)
        for (Base* p : many) EXPECT_EQ(dynamic_cast<Left*>(p), ClassCast<Left>(p));
    EXPECT_EQ(nullptr, ClassCast<Left>(static_cast<Base*>(nullptr)));
}
