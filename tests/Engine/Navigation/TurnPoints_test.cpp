// The turn arrow's polyline from fake legacy route containers: the 30 m tail and head, the whole
// links between, the run-on of the head, the cut points kept off the shape points, the markers
// and the failures.
#include "support/CaptureLog.h"
#include "support/LegacyRouteBuilder.h"
#include "support/PlatformFixture.h"
#include <Engine/Navigation/TurnArrowsDataProvider.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TurnPoints_test {

using qortest::FakeRouteSys;
using qortest::LegacyRouteBuilder;
using CTurnPoints = CTurnArrowsDataProvider::CTurnPoints;
using TSpec = LegacyRouteBuilder::TLinkSpec;
using TPoints = std::vector<pz::Vec2<int>>;

const pz::Vec2<int> M(0x7FFFFFFF, 0x7FFFFFFF);

pz::Vec2<int> X(int x) { return pz::Vec2<int>(x, 0); }

std::vector<TSpec> Straight(const std::vector<int32>& metres) { return LegacyRouteBuilder::Straight(metres, 100); }

std::vector<TSpec> WithTypes(std::vector<TSpec> links, const std::vector<uint8>& types)
{
    for (size_t i = 0; i < links.size(); ++i)
        links[i].type = types[i];
    return links;
}
std::vector<TSpec> Joined(std::vector<TSpec> links, size_t d)
{
    links[d].joined = true;
    return links;
}
// Link d gets the shape of two equal points at x; the links after it start there.
std::vector<TSpec> Collapsed(std::vector<TSpec> links, size_t d)
{
    const pz::Vec2<int> at = links[d].shape.front();
    links[d].shape = {at, at};
    const int shift = links[d].metres * 100;
    for (size_t i = d + 1; i < links.size(); ++i)
        for (pz::Vec2<int>& p : links[i].shape)
            p.x -= shift;
    return links;
}

class TurnPointsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_route = FakeRouteSys::New();
        m_builder.reset(new LegacyRouteBuilder(*m_route));
    }
    void TearDown() override
    {
        m_builder.reset();
        m_route.reset();
        qortest::PlatformTest::TearDown();
    }
    // A new route for the next case.
    void Fresh()
    {
        m_builder.reset();
        m_route = FakeRouteSys::New();
        m_builder.reset(new LegacyRouteBuilder(*m_route));
    }
    // The points of the instruction turning onto driving link turn.
    bool Arrow(const std::vector<TSpec>& links, int32 turn, TPoints& points, uint32& type)
    {
        m_builder->Links(links);
        const uint32 index = m_builder->Instruction(turn);
        CTurnPoints builder(m_route);
        pz::vector<pz::Vec2<int>> got;
        const bool ok = builder.GetTurnArrowPoints(int32(index), got, type);
        points.assign(got.begin(), got.end());
        return ok;
    }

    pz::shared_ptr<FakeRouteSys> m_route;
    std::unique_ptr<LegacyRouteBuilder> m_builder;
};

// ---------------------------------------------------------------------------------------------
// The arrow's points; 100 engine units a metre unless said, links along x in driving order.

struct ArrowCase {
    const char* name;
    std::vector<TSpec> links;
    int32 turn; // driving index of the link after the turn
    TPoints expected;
    uint32 type;
};

TEST_F(TurnPointsTest, ArrowPointsOfTheCases)
{
    const ArrowCase cases[] = {
        {"TurnOnTheFirstLinkHasNoArrow", Straight({100, 100}), 0, {}, 0xFFFFFFFF},
        // Lead, 30 m before the turn at 15000, the turn, 30 m after it, trail; types of the two
        // links used only.
        {"HundredMetresBeforeAndAfter", WithTypes(Straight({50, 100, 100, 50}), {1, 7, 3, 2}), 2,
         {X(5000), X(12000), X(15000), X(18000), X(25000)}, 3},
        // 12 m and 12 m whole, the budget 6 left for the 50 m link: cut at 12 % from its end.
        {"TwelveTwelveFifty", Straight({500, 50, 12, 12, 100, 100}), 4,
         {X(50000), X(54400), X(55000), X(56200), X(57400), X(60400), X(67400)}, 5},
        // A 9 m first link is not entered: the 10 m link is cut at 99 %.
        {"NineMetreFirstLinkIsNotEntered", Straight({9, 10, 100, 100}), 2,
         {X(900), X(910), X(1900), X(4900), X(11900)}, 5},
        {"TenMetreFirstLinkIsEntered", Straight({10, 10, 100, 100}), 2,
         {X(0), X(10), X(1000), X(2000), X(5000), X(12000)}, 5},
        // The joined turn link is taken whole, the budget unchanged for the last link (A = 50).
        {"JoinedTurnLinkCarriesTheHeadOn", Joined(Straight({100, 100, 100, 100}), 2), 2,
         {X(10000), X(17000), X(20000), X(30000), X(33000), X(40000)}, 5},
        {"UnjoinedTurnLinkIsCut", Straight({100, 100, 100, 100}), 2,
         {X(10000), X(17000), X(20000), X(23000), X(30000)}, 5},
        // 20 m leaves 10, not more than 15: the next link gets the full 30.
        {"TwentyMetreHeadRunsOnWithFullBudget", Straight({100, 100, 20, 100, 100}), 2,
         {X(10000), X(17000), X(20000), X(22000), X(25000), X(32000)}, 5},
        // 10 m leaves 20, more than 15: the next link gets 20.
        {"TenMetreHeadRunsOnWithTheRest", Straight({100, 100, 10, 100, 100}), 2,
         {X(10000), X(17000), X(20000), X(21000), X(23000), X(31000)}, 5},
        // The destination link: min(30, max(L / 2, 10), L), the percentage rounded, at most 99.
        {"DestinationHundred", Straight({100, 100, 100}), 2, {X(10000), X(17000), X(20000), X(23000), X(30000)}, 5},
        {"DestinationForty", Straight({100, 100, 40}), 2, {X(10000), X(17000), X(20000), X(22000), X(24000)}, 5},
        {"DestinationSeventyRoundsTo43", Straight({100, 100, 70}), 2,
         {X(10000), X(17000), X(20000), X(23010), X(27000)}, 5},
        {"DestinationEightCappedAt99", Straight({100, 100, 8}), 2,
         {X(10000), X(17000), X(20000), X(20792), X(20800)}, 5},
        // Two equal points cut at the first; the cut on a shape point gives a marker, never the
        // point twice.
        {"EqualPointTailLink", Collapsed(Straight({100, 100, 100, 100}), 1), 2, {M, X(10000), X(13000), X(20000)}, 5},
        {"EqualPointHeadLink", Collapsed(Straight({100, 100, 50, 100}), 2), 2, {X(10000), X(17000), X(20000), M}, 5},
        // A link of no length at the turn: the tail starts before it and the head is cut 30 m
        // into the link after it, neither laid past the turn nor taking a whole link.
        {"ZeroMetreLinkBeforeTheTurn", Straight({100, 100, 0, 100, 100}), 3,
         {X(10000), X(17000), X(20000), X(23000), X(30000)}, 5},
        {"ZeroMetreTurnLink", Straight({100, 100, 0, 500, 100}), 2, {X(10000), X(17000), X(20000), X(23000), X(70000)}, 5},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TPoints points;
        uint32 type = 0;
        EXPECT_TRUE(Arrow(c.links, c.turn, points, type));
        EXPECT_EQ(points, c.expected);
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(TurnPointsTest, OffsetsAreEngineUnitsNotMetres)
{
    // The 12/12/50 route at one unit a metre: 6 units from the 50-unit link's end is too close to
    // its start in the reversed shape, so the strict try moves 30 units in.
    TPoints points;
    uint32 type = 0;
    ASSERT_TRUE(Arrow(LegacyRouteBuilder::Straight({500, 50, 12, 12, 100, 100}, 1), 4, points, type));
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[0], X(500));
    EXPECT_EQ(points[1], X(520)) << "30 units before the link's end at 550";
}

TEST_F(TurnPointsTest, SharedEndPointsOnce)
{
    // Shape points between the ends: every link after the first repeats its start.
    std::vector<TSpec> links = Straight({100, 100, 20, 100, 100});
    links[2].shape = {X(20000), pz::Vec2<int>(21000, 500), X(22000)};
    TPoints points;
    uint32 type = 0;
    ASSERT_TRUE(Arrow(links, 2, points, type));
    EXPECT_EQ(points, (TPoints{X(10000), X(17000), X(20000), pz::Vec2<int>(21000, 500), X(22000), X(25000), X(32000)}));
}

TEST_F(TurnPointsTest, RejectedEntriesAndAGoneRoute)
{
    m_builder->Links(Straight({100, 100, 100}));
    m_builder->Instruction(1);
    CTurnPoints builder(m_route);
    pz::vector<pz::Vec2<int>> points;
    points.push_back(X(1));
    uint32 type = 7;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(builder.GetTurnArrowPoints(1, points, type));
        const auto lines = log.Matching("> Invalid entry ID = 1: should be smaller than: 1");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos);
        EXPECT_FALSE(log.Matching("nEntryIndex < (int32)pArrPathSegments->size()").empty());
    }
    EXPECT_TRUE(points.empty());
    // A negative entry has no arrow.
    EXPECT_TRUE(builder.GetTurnArrowPoints(-1, points, type));
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(type, 0xFFFFFFFFu);

    EXPECT_TRUE(builder.GetTurnArrowPoints(0, points, type));
    EXPECT_FALSE(points.empty());
    // The builder does not keep the route: once it is gone there are no points.
    m_builder.reset();
    m_route.reset();
    type = 7;
    EXPECT_FALSE(builder.GetTurnArrowPoints(0, points, type));
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(type, 0xFFFFFFFFu);
}

TEST_F(TurnPointsTest, ShapeThatCannotBeHadFailsWithNoPoints)
{
    std::vector<TSpec> links = Straight({100, 100, 100, 100});
    TSpec& big = links[1];
    for (int i = 1; i < 20000; ++i)
        big.shape.insert(big.shape.end() - 1, X(10000 + i / 2));
    m_builder->Links(links);
    m_builder->Instruction(2);
    CTurnPoints builder(m_route);
    pz::vector<pz::Vec2<int>> points;
    uint32 type = 0;
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(20000 * sizeof(pz::Vec2<int>)));
        EXPECT_FALSE(builder.GetTurnArrowPoints(0, points, type));
    }
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(log.Matching("> GetStreetPoints(2) failed, pointer is NULL!").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// One try at a cut point, on one segment of length l along x (and a second one when given).

struct TryCase {
    const char* name;
    TPoints shape;
    float percent;
    bool strict, force;
    int32 segment;
    pz::Vec2<int> point;
};

class TurnPointsCut : public qortest::PlatformTest {};

TEST_F(TurnPointsCut, ComputePointFromPercentKeepsOffShapePoints)
{
    const TryCase cases[] = {
        {"StrictLongerThan49Gives30", {X(0), X(100)}, 5, true, false, 0, X(30)},
        {"StrictLongerThan29Gives20", {X(0), X(40)}, 10, true, false, 0, X(20)},
        {"StrictLongerThan19Gives15", {X(0), X(25)}, 10, true, false, 0, X(15)},
        {"NotStrictGives10", {X(0), X(100)}, 5, false, false, 0, X(10)},
        {"LongerThan14Gives10", {X(0), X(18)}, 10, true, false, 0, X(10)},
        {"ShortSegmentFails", {X(0), X(12)}, 10, true, false, -1, X(0)},
        {"ShortSegmentForcedTo10", {X(0), X(12)}, 10, true, true, 0, X(10)},
        {"ShortStraightOnTakes10", {X(0), X(12), X(22)}, 5, false, false, 0, X(10)},
        {"ShortBendingFails", {X(0), X(12), pz::Vec2<int>(12, 10)}, 5, false, false, -1, X(0)},
        {"NearEndLongerThan34", {X(0), X(100)}, 99, false, false, 0, X(85)},
        {"NearEndLongerThan24", {X(0), X(30)}, 95, false, false, 0, X(20)},
        {"NearEndLongerThan19RoundsHalfAway", {X(0), X(22)}, 90, false, false, 0, X(15)},
        {"HundredIsTheLastPoint", {X(0), X(50), X(80)}, 100, false, false, 1, X(80)},
        {"ZeroIsTheFirstPoint", {X(0), X(50)}, 0, false, false, 0, X(0)},
        {"SecondSegment", {X(0), X(100), pz::Vec2<int>(100, 100)}, 75, false, false, 1, pz::Vec2<int>(100, 50)},
    };
    for (const TryCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32 segment = 99;
        const pz::Vec2<int> at =
            CTurnPoints::ComputePointFromPercent(uint32(c.shape.size()), c.shape.data(), c.percent, segment, c.strict, c.force);
        EXPECT_EQ(segment, c.segment);
        if (c.segment >= 0) {
            EXPECT_EQ(at, c.point);
        }
    }
}

struct AdjustCase {
    const char* name;
    TPoints in, out;
};

TEST_F(TurnPointsCut, AdjustTurnDropsShortEndsAndHalvesTheLast)
{
    const AdjustCase cases[] = {
        {"NineteenDroppedThenHalved", {X(0), X(100), X(119)}, {X(0), X(50)}},
        {"TwentyKeptAndHalved", {X(0), X(20)}, {X(0), X(10)}},
        {"NothingButAStubEmpties", {X(0), X(19)}, {}},
        {"HalfTruncatedAlongTheDirection", {X(5), pz::Vec2<int>(35, 40)}, {X(5), pz::Vec2<int>(20, 20)}},
        {"OddLengthHalvesDown", {X(0), pz::Vec2<int>(0, -41)}, {X(0), pz::Vec2<int>(0, -20)}},
        {"SinglePointEmpties", {X(3)}, {}},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<pz::Vec2<int>> points;
        points.assign(c.in.begin(), c.in.end());
        CTurnPoints::AdjustTurn(points);
        EXPECT_EQ(TPoints(points.begin(), points.end()), c.out);
    }
}

} // namespace TurnPoints_test
} // namespace
