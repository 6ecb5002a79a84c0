// The route search's reference on a network small enough to price by hand: turn costs, a
// one-way link, a ferry's boarding penalty, waypoint parts and the path it takes.
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>

#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoadNetOracle.h"

#include <gtest/gtest.h>

namespace {
namespace RoadNetOracle_test {

class RoadNetOracleTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        m_prefs.params = m_params.get();
        m_cdm.SetInfo(&m_prefs, 0, 0);
        ASSERT_TRUE(qortest::BindEval(m_eval, m_prefs, &m_cdm));
    }
    void TearDown() override
    {
        m_params.reset();
        PlatformTest::TearDown();
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    qortest::LinkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    CAutoFastestRoutingLinkEval m_eval;
};

//   3 --d (ferry)--> 2
//   ^                ^
//   c (3 to 0 only)  b
//   |                |
//   0 -----a-----> 1 --f--> 4
// At 36 km/h 100 m take 10 s, 160 in sixteenths; a turns into b for 10 s (stored 5).
roadnet::TNetwork Square()
{
    roadnet::TNetwork net;
    net.nodes = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {2000, 0}};
    const struct {
        const char* name;
        uint32_t from, to, length, oneWay, drawType;
    } links[] = {{"a", 0, 1, 100, 0, roadnet::kDrawPlain},
                 {"b", 1, 2, 100, 0, roadnet::kDrawPlain},
                 {"c", 0, 3, 200, 2, roadnet::kDrawPlain},
                 {"d", 3, 2, 100, 0, roadnet::kDrawFerry},
                 {"f", 1, 4, 50, 0, roadnet::kDrawPlain}};
    for (const auto& l : links) {
        roadnet::TLink link;
        link.name = l.name;
        link.from = l.from;
        link.to = l.to;
        link.length = l.length;
        link.oneWay = l.oneWay;
        link.drawType = l.drawType;
        link.speed = link.reverseSpeed = 36;
        net.links.push_back(link);
    }
    net.IndexMeetings();
    // a's end: b, then f.
    net.links[0].endTurns = {5, 0};
    return net;
}

constexpr uint32_t V(uint32_t link, bool forward)
{
    return 2 * link + (forward ? 0 : 1);
}

TEST_F(RoadNetOracleTest, FindsTheKnownPathsOfASquare)
{
    const roadnet::TNetwork net = Square();
    const roadnet::TEdgeGraph graph = roadnet::BuildEdgeGraph(net);
    qortest::RoadNetOracle oracle(net, graph, m_eval);
    const uint64_t ferry = uint64_t(m_params->GetPenaltyForEnteringFerryLinks()) << 4;
    ASSERT_GT(ferry, 0u);
    const uint64_t none = qortest::RoadNetOracle::kUnreachable;
    const uint32_t a = 0, b = 1, c = 2, d = 3, f = 4;
    EXPECT_EQ(oracle.LinkCost(V(a, true)), 160u);
    EXPECT_EQ(oracle.LinkCost(V(c, false)), 320u);
    EXPECT_EQ(oracle.EdgeCost(V(a, true), V(b, true)), 320u);
    EXPECT_EQ(oracle.EdgeCost(V(a, false), V(c, true)), none);
    const struct {
        const char* what;
        qortest::RoadNetOracle::TEnds sources, targets;
        uint64_t cost;
        std::vector<uint32_t> path;
    } cases[] = {
        {"the turn into b", {{V(a, true), 0}}, {{V(b, true), 0}}, 160, {V(a, true), V(b, true)}},
        {"b, then boarding the ferry", {{V(a, true), 0}}, {{V(d, false), 0}}, 320 + ferry,
         {V(a, true), V(b, true), V(d, false)}},
        {"no turn cost stored the other way", {{V(b, false), 0}}, {{V(a, false), 0}}, 0, {V(b, false), V(a, false)}},
        {"c may not be entered at 0", {{V(a, false), 0}}, {{V(d, true), 0}, {V(c, true), 0}}, none, {}},
        {"leaving a ferry is free", {{V(d, true), 0}}, {{V(b, false), 0}}, 0, {V(d, true), V(b, false)}},
        {"c's way", {{V(c, false), 0}}, {{V(a, true), 0}}, 0, {V(c, false), V(a, true)}},
        // A quarter in: three quarters of a remain (120); half of b is 80.
        {"waypoint parts", {{V(a, true), oracle.StartCost(V(a, true), 0.25)}},
         {{V(b, true), oracle.DestinationCost(V(b, true), 0.5)}}, 120 + 160 + 80, {V(a, true), V(b, true)}},
        // Either start direction: forward, then into f without a turn cost, to its middle.
        {"the cheaper of two starts", {{V(a, true), 100}, {V(a, false), 0}}, {{V(f, true), 40}, {V(f, false), 0}}, 140,
         {V(a, true), V(f, true)}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        std::vector<uint32_t> path;
        EXPECT_EQ(oracle.Cheapest(t.sources, t.targets, &path), t.cost);
        if (t.cost != none) {
            EXPECT_EQ(path, t.path);
        }
    }
    // Round the square back into a: b, the ferry against its direction, c its permitted way.
    std::vector<uint32_t> round;
    EXPECT_EQ(oracle.Round(V(a, true), 7, 3, &round), 7 + 320 + (160 + ferry) + 320 + 3);
    EXPECT_EQ(round, (std::vector<uint32_t>{V(a, true), V(b, true), V(d, false), V(c, false), V(a, true)}));
    EXPECT_EQ(oracle.Round(V(c, true), 0, 0), none);
    EXPECT_EQ(oracle.StartCost(V(a, false), 0.25), 40u);
    EXPECT_EQ(oracle.DestinationCost(V(a, false), 0.25), 120u);
}

} // namespace RoadNetOracle_test
} // namespace
