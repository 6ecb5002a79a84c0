// The reachable-range search: on random grids every link settles into the range the reference's
// entry cost puts it in, and no other link settles; each box spans the end nodes of its links.
// On the ladder town: the bounds per request kind, a start above the bound, an island, unsorted
// ranges, an empty list, and the outline step's refusal.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/RoadNetSearchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraRange_test {

using qortest::RoadNetOracle;

class RangeGridTest : public qortest::RoadNetSearchTest {};

TEST_F(RangeGridTest, EveryLinkEnteredWithinTheBoundSettlesInTheFirstRangeHoldingItsEntryCost)
{
    struct TCase {
        uint32_t rows, columns, seed, link;
        double position;
        std::vector<uint32_t> ranges; // seconds
    };
    const TCase cases[] = {
        {12, 12, 3, 17, 0.3, {30, 60, 90}},
        {14, 10, 8, 101, 0.7, {45, 120}},
        // Unsorted: the bound is the last one's, everything lands in the first record.
        {12, 12, 3, 17, 0.3, {120, 40}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("grid seed " + std::to_string(c.seed) + ", ranges from " + std::to_string(c.ranges.front()));
        ASSERT_NO_FATAL_FAILURE(Open(PlainGrid(c.rows, c.columns, c.seed)));
        PlaceOn(m_start, c.link, c.position);
        m_dest = CRouteWaypoint(0);
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        CRoutingDijkstra& search = *m_search;
        pz::vector<uint32> ranges;
        for (uint32_t r : c.ranges)
            ranges.push_back(r);
        ASSERT_TRUE(search.ComputeRangeRoute(ranges, 0)) << "error " << Error();
        EXPECT_TRUE(search.GetAStar()->m_disabled);
        EXPECT_TRUE(search.GetLimits().IsSwitchedOff());

        const auto& records = search.GetRangeRouteInfos();
        ASSERT_EQ(records.size(), c.ranges.size());
        std::vector<uint32_t> bounds;
        for (uint32_t r : c.ranges)
            bounds.push_back(search.GetLinkEval()->UpdateCostWithResolution(r, true));
        for (size_t k = 0; k < records.size(); ++k)
            EXPECT_EQ(records[k].m_maxCost, bounds[k]);

        // The reference's entry cost of every directed link: a start direction its own part.
        const RoadNetOracle::TEnds sources = StartEnds(c.link, c.position);
        std::vector<uint64_t> dist;
        std::vector<uint32_t> pred;
        Distances(sources, dist, pred);
        const uint32_t super = uint32_t(m_graph.vertices.size());
        std::vector<std::set<uint32_t>> expected(records.size());
        uint32_t beyond = 0;
        for (uint32_t v = 0; v < super; ++v) {
            if (dist[v] == RoadNetOracle::kUnreachable)
                continue;
            const uint64_t entry = pred[v] == super ? dist[v] : dist[v] - m_oracle->LinkCost(v);
            if (entry > bounds.back()) {
                ++beyond;
                continue;
            }
            size_t k = 0;
            while (k + 1 < bounds.size() && entry > bounds[k])
                ++k;
            expected[k].insert(v);
        }
        // The bound cuts the network: the search must stop there, not run it dry.
        ASSERT_GT(beyond, 10u);

        for (size_t k = 0; k < records.size(); ++k) {
            SCOPED_TRACE("range " + std::to_string(k));
            std::set<uint32_t> got;
            pz::Envelope<int> box;
            for (const SSetlEdge* e : records[k].m_edges) {
                uint32_t v = 0;
                ASSERT_TRUE(Vertex(e->m_id, v));
                EXPECT_TRUE(got.insert(v).second) << "settled twice: " << Net().links[m_graph.vertices[v].link].name;
                // The end nodes as the map stores them (quantised within their tile).
                std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
                ASSERT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(e->m_id.GetLinkId())));
                box.Compute(r->ptStart);
                box.Compute(r->ptEnd);
            }
            EXPECT_EQ(got, expected[k]);
            const pz::Envelope<int>& env = records[k].m_envelope;
            EXPECT_EQ(env.left, box.left);
            EXPECT_EQ(env.right, box.right);
            EXPECT_EQ(env.top, box.top);
            EXPECT_EQ(env.bottom, box.bottom);
        }
        if (c.ranges.front() > c.ranges.back()) {
            EXPECT_FALSE(records[0].m_edges.empty());
            EXPECT_TRUE(records[1].m_edges.empty());
        }
        // No outline builder: the ranges with an area are handed on, and refused.
        pz::vector<pz::vector<pz::Vec2<int>>> outlines;
        EXPECT_FALSE(search.GetRangeRoutes(outlines));
        EXPECT_TRUE(outlines.empty());
        for (const auto& r : search.GetRangeRouteInfos())
            EXPECT_FALSE(r.m_edges.empty());
        if (HasFailure())
            return;
    }
}

class RangeTownTest : public qortest::DijkstraTest {
protected:
    void SetUp() override
    {
        qortest::DijkstraTest::SetUp();
        PlaceStart("a", 0.5);
        // A range request has no destination link.
        m_dest = CRouteWaypoint(0);
    }
    bool Range(const std::vector<uint32_t>& list)
    {
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        if (!Prepare())
            return false;
        pz::vector<uint32> ranges;
        for (uint32_t r : list)
            ranges.push_back(r);
        return m_search->ComputeRangeRoute(ranges, 0);
    }
};

// Pedestrians and cyclists asking for the shortest range give metres, turned into seconds at
// their default speed; every other request gives its bound as it is.
TEST_F(RangeTownTest, TheBoundsAreTheRequestedRangesInTheEvaluatorsResolution)
{
    struct TCase {
        int routeType, mode;
        unsigned defaultSpeed;
        std::vector<uint32_t> ranges, seconds;
    };
    const TCase cases[] = {
        {0, 0, 0, {600, 1200}, {600, 1200}},
        {1, 0, 0, {1000}, {1000}},
        {1, 2, 5, {1000}, {720}},
        {1, 3, 18, {1000, 100}, {200, 20}},
        {0, 3, 18, {600, 1200}, {600, 1200}},
        {0, 2, 5, {600}, {600}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("route type " + std::to_string(c.routeType) + ", mode " + std::to_string(c.mode));
        m_prefs.routeType = c.routeType;
        m_prefs.mode = c.mode;
        m_prefs.defaultSpeed = c.defaultSpeed;
        Range(c.ranges);
        ASSERT_TRUE(m_search->GetLinkEval());
        const auto& records = m_search->GetRangeRouteInfos();
        ASSERT_EQ(records.size(), c.seconds.size());
        for (size_t k = 0; k < records.size(); ++k)
            EXPECT_EQ(records[k].m_maxCost, m_search->GetLinkEval()->UpdateCostWithResolution(c.seconds[k], true));
    }
}

TEST_F(RangeTownTest, AStartAboveTheBoundSettlesNothingAndAnIslandEndsInNoPath)
{
    // Half of "a" at 50 km/h is 3.6 s: a bound of 1 s lies below either start entry.
    ASSERT_TRUE(Range({1}));
    EXPECT_EQ(Error(), 0);
    ASSERT_EQ(m_search->GetRangeRouteInfos().size(), 1u);
    EXPECT_TRUE(m_search->GetRangeRouteInfos()[0].m_edges.empty());
    EXPECT_EQ(m_search->GetRangeRouteInfos()[0].m_envelope.left, 0);
    pz::vector<pz::vector<pz::Vec2<int>>> outlines;
    EXPECT_FALSE(m_search->GetRangeRoutes(outlines));
    EXPECT_TRUE(m_search->GetRangeRouteInfos().empty());

    // The whole ladder takes under a minute: it runs dry first, every range holding links.
    EXPECT_FALSE(Range({10, 3600}));
    EXPECT_EQ(Error(), kRouteErrNoPath);
    for (const auto& r : m_search->GetRangeRouteInfos())
        EXPECT_FALSE(r.m_edges.empty());
    // Eight directed links, each settled once.
    std::set<std::pair<uint64, bool>> seen;
    for (const auto& r : m_search->GetRangeRouteInfos())
        for (const SSetlEdge* e : r.m_edges)
            EXPECT_TRUE(seen.insert({e->m_id.GetLinkId(), e->m_id.IsFirstToSecond()}).second);
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(RangeTownTest, AnEmptyRangeListIsRefusedBeforeAnySearch)
{
    EXPECT_FALSE(Range({}));
    EXPECT_TRUE(m_search->GetRangeRouteInfos().empty());
    EXPECT_TRUE(m_search->GetHashTable().m_tableCount == 0 || m_search->GetPQ(true)->Empty());
}

} // namespace RoutingDijkstraRange_test
} // namespace
