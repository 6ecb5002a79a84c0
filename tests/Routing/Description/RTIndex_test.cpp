// Description positions: which flag shapes are valid, the level-wise equality (a level left
// unset matches everything below it) and the order of the numbers alone.
#include <Routing/RouteDescription.h>

#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace RTIndex_test {

// (segment, element, link) with -1 for a level left unset.
constexpr auto At = qortest::IndexAt;

TEST(DescriptionPosition, ValidShapes)
{
    const struct {
        int segment, element, link;
        bool valid, begin;
    } cases[] = {
        {-1, -1, -1, false, false}, {0, 0, 0, true, true},   {0, -1, -1, true, true},  {2, -1, -1, true, false},
        {2, 4, -1, true, false},    {2, -1, 1, false, false}, {-1, -1, 3, false, false}, {-1, 4, 1, false, false},
        {0, 0, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segment << "," << c.element << "," << c.link);
        const IRTIndex i = At(c.segment, c.element, c.link);
        EXPECT_EQ(i.IsValid(), c.valid);
        EXPECT_EQ(i.IsBegin(), c.begin);
    }
    IRTIndex linkOnly = At(-1, -1, 3);
    EXPECT_TRUE(linkOnly.IsValid(IRTIndex::ERTIRouteLink));
    EXPECT_FALSE(linkOnly.IsValid(IRTIndex::ERTISegment));
    // Setting again keeps the flag and takes the latest number; Reset forgets both.
    linkOnly.SetRouteLink(8);
    EXPECT_EQ(linkOnly.GetRouteLink(), 8u);
    EXPECT_TRUE(linkOnly.IsValid(IRTIndex::ERTIRouteLink));
    linkOnly.Reset();
    EXPECT_FALSE(linkOnly.IsValid(IRTIndex::ERTIValid(7)));
    EXPECT_EQ(linkOnly.GetRouteLink(), 0u);
}

TEST(DescriptionPosition, LevelWiseEquality)
{
    const struct {
        IRTIndex a, b;
        bool equal;
    } cases[] = {
        {At(2, -1, -1), At(2, 4, 1), true},  {At(2, 4, -1), At(2, 4, 1), true}, {At(2, 4, -1), At(2, 5, 1), false},
        {At(2, 4, 1), At(2, 4, 2), false},   {At(2, 4, 1), At(2, 4, 1), true},  {At(3, -1, -1), At(2, -1, -1), false},
        // An invalid and a valid index with the same numbers.
        {At(2, -1, 1), At(2, 0, 1), false},
        // Two invalid ones still compare their segment numbers.
        {At(-1, -1, -1), At(-1, -1, 5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.GetSegment() << "," << c.a.GetRouteElement() << ","
                                        << c.a.GetRouteLink() << " vs " << c.b.GetSegment() << ","
                                        << c.b.GetRouteElement() << "," << c.b.GetRouteLink());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(DescriptionPosition, OrderOfTheNumbers)
{
    EXPECT_TRUE(At(1, 9, 9) < At(2, 0, 0));
    EXPECT_FALSE(At(2, 0, 0) < At(2, 0, 0));
    EXPECT_TRUE(At(2, 0, 0) <= At(2, 0, 0));
    EXPECT_TRUE(At(2, 1, 0) > At(2, 0, 7));
    // Flags play no part in the order, only in the equality that <= and >= include.
    EXPECT_TRUE(At(-1, -1, 0) < At(0, 0, 1));
    const IRTIndex segment = At(2, -1, -1), deeper = At(2, 4, 1);
    EXPECT_TRUE(segment <= deeper && segment >= deeper);
    EXPECT_TRUE(segment < deeper);
    EXPECT_FALSE(segment > deeper);
}

} // namespace RTIndex_test
} // namespace
