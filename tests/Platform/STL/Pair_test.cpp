/*
 * Checks the layout, converting construction and comparison of pz::pair. The layout is checked
 * partly at compile time, construction through the change in the counts that Counted keeps for the
 * whole program, and comparison through a table of cases. Because those counts are shared, the
 * construction test resets them before it builds anything.
 */
#include <Platform/STL/stl_pair.h>
#include "support/CountingType.h"
#include <cstddef>
#include <string>

namespace {
namespace Pair_test {

namespace {

using qortest::Counted;

TEST(Pair, MembersInOrderAndValueInitialised)
{
    using P = pz::pair<int, double>;
    static_assert(offsetof(P, first) == 0, "first comes first");
    // With a 4-byte int, four bytes of padding follow first, which puts second at 8, the size of a
    // double.
    static_assert(offsetof(P, second) == sizeof(double), "then second");
    P p;
    EXPECT_EQ(p.first, 0);
    EXPECT_EQ(p.second, 0.0);
}

TEST(Pair, ConvertingMoveTakesEachMemberFromItsCounterpart)
{
    Counted::Reset();
    {
        pz::pair<int, Counted> src(3, Counted(7));
        // Taken after src is built, so that the moves that built it are left out of the
        // differences below.
        qortest::Counts before = Counted::counts;
        pz::pair<const long, Counted> dst(std::move(src));
        EXPECT_EQ(dst.first, 3);
        EXPECT_EQ(dst.second.value(), 7);
        EXPECT_EQ(Counted::counts.moved - before.moved, 1);
        EXPECT_EQ(Counted::counts.copied, before.copied);
        EXPECT_EQ(src.second.value(), Counted::kMovedFrom);

        pz::pair<const long, Counted> copy(static_cast<const pz::pair<int, Counted>&>(src));
        EXPECT_EQ(Counted::counts.copied - before.copied, 1);
    }
    EXPECT_EQ(Counted::counts.Alive(), 0);
}

TEST(Pair, ComparesByFirstThenSecond)
{
    using P = pz::pair<int, std::string>;
    struct Case {
        P a, b;
        bool less, equal;
    } cases[] = {
        {{1, "z"}, {2, "a"}, true, false},
        {{2, "a"}, {1, "z"}, false, false},
        {{1, "a"}, {1, "b"}, true, false},
        {{1, "b"}, {1, "b"}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.first << c.a.second;
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.first << c.a.second;
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    auto p = pz::make_pair(1, std::string("x"));
    EXPECT_EQ(p, P(1, "x"));
}

} // namespace

} // namespace Pair_test
} // namespace
