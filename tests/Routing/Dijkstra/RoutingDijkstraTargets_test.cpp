// The one-to-many search: on random grids each hit's measure is the reference's (Boost.Graph's
// Dijkstra on the edge-based graph with the same partial costs): its cost for a shortest car,
// the lengths along its cheapest path otherwise. On the ladder town: targets on the start link,
// two on one link, the bound for walkers, one-way start links, the backward side, routes to a
// hit, and the one-to-one leg's measure.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/RoadNetSearchFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraTargets_test {

using qortest::RoadNetOracle;
using TWaypoints = pz::vector<pz::shared_ptr<CRouteWaypoint>>;
constexpr uint32 kNone = 0xFFFFFFFFu;

double ToPosition(bool forward, bool dirFlag, double p)
{
    return forward == dirFlag ? p : 1.0 - p;
}
uint64_t Round(double x)
{
    return uint64_t(std::floor(x + 0.5));
}

class TargetsGridTest : public qortest::RoadNetSearchTest {};

TEST_F(TargetsGridTest, EachHitMeasuresTheReferencesCheapestPathToItsTargetPoint)
{
    struct TCase {
        int routeType; // 1: a shortest car, measured by cost; 0: by link lengths
        uint32_t seed, start;
        double position;
    };
    const TCase cases[] = {{1, 3, 17, 0.3}, {0, 3, 17, 0.3}, {1, 8, 60, 0.8}, {0, 8, 121, 0.45}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("route type " + std::to_string(c.routeType) + ", seed " + std::to_string(c.seed));
        m_prefs.routeType = c.routeType;
        ASSERT_NO_FATAL_FAILURE(Open(PlainGrid(12, 12, c.seed)));
        const uint32_t n = uint32_t(Net().links.size());
        TWaypoints waypoints;
        waypoints.push_back(pz::make_shared<CRouteWaypoint>(0));
        PlaceOn(*waypoints[0], c.start, c.position);
        for (uint32_t k = 0; k < 24; ++k) {
            const uint32_t link = (c.start + 1 + (k * 97) % (n - 1)) % n;
            waypoints.push_back(pz::make_shared<CRouteWaypoint>(0));
            PlaceOn(*waypoints.back(), link, 0.05 + 0.9 * double((k * 7) % 11) / 10.0);
        }
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        pz::vector<SRutDjkHitLink> hits;
        ASSERT_TRUE(m_search->ComputeRouteToTargetLinks(waypoints, 0, kNone, 1, kNone, false, 0x7FFFF, hits))
            << "error " << Error();
        EXPECT_TRUE(m_search->GetAStar()->m_disabled);

        std::vector<uint64_t> dist;
        std::vector<uint32_t> pred;
        Distances(StartEnds(c.start, c.position), dist, pred);
        const uint32_t super = uint32_t(m_graph.vertices.size());
        unsigned expectedHits = 0, checked = 0;
        for (uint32_t k = 1; k < waypoints.size(); ++k) {
            const CRouteWaypoint& wp = *waypoints[k];
            const uint32_t link = m_byId[wp.GetLinkUUID()];
            if (link == c.start)
                continue;
            // The direction the search keeps: the smaller cost to the point, truncated as it is.
            uint64_t bestCost = RoadNetOracle::kUnreachable;
            uint32_t best = 0;
            for (bool forward : {true, false}) {
                const uint32_t v = roadnet::TEdgeGraph::Vertex(link, forward);
                if (dist[v] == RoadNetOracle::kUnreachable)
                    continue;
                const uint64_t entry = dist[v] - m_oracle->LinkCost(v);
                const uint64_t cost =
                    entry + uint64_t(std::trunc(double(m_oracle->LinkCost(v)) * ToPosition(true, forward, wp.GetPositionOnLink())));
                if (cost < bestCost) {
                    bestCost = cost;
                    best = v;
                }
            }
            const SRutDjkHitLink* hit = nullptr;
            for (const SRutDjkHitLink& h : hits)
                if (h.m_targetWaypoint == &wp)
                    hit = &h;
            SCOPED_TRACE("target on " + Net().links[link].name);
            if (bestCost == RoadNetOracle::kUnreachable) {
                EXPECT_EQ(hit, nullptr);
                continue;
            }
            ++expectedHits;
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->m_sourceWaypoint, waypoints[0].get());
            EXPECT_EQ(m_search->GetTargets(true)[hit->m_targetIndex].m_waypoint, &wp);
            const double frac = ToPosition(true, m_graph.vertices[best].forward, wp.GetPositionOnLink());
            uint64_t expected;
            if (c.routeType == 1) {
                expected = dist[best] - m_oracle->LinkCost(best) + Round(double(m_oracle->LinkCost(best)) * frac);
            } else {
                // Lengths: the target's part, the links between, the start's part.
                expected = Round(double(Net().links[m_graph.vertices[best].link].length) * frac);
                uint32_t v = pred[best];
                for (; pred[v] != super; v = pred[v])
                    expected += Net().links[m_graph.vertices[v].link].length;
                expected += Round(double(Net().links[c.start].length) *
                                  (1.0 - ToPosition(true, m_graph.vertices[v].forward, c.position)));
            }
            EXPECT_EQ(hit->m_distance, expected);
            ++checked;
        }
        EXPECT_EQ(hits.size(), expectedHits);
        EXPECT_GT(checked, 15u);
        if (HasFailure())
            return;
    }
}

// The records a search keeps while it runs are given back when it ends, whichever search it was
// and whether it found its answer; what reads the answer afterwards still reads it right, and
// the next search on the same object keeps records again and answers the same.
TEST_F(TargetsGridTest, EverySearchGivesItsKeptRecordsBackWhenItEnds)
{
    ASSERT_NO_FATAL_FAILURE(Open(PlainGrid(12, 12, 5)));
    const uint32_t n = uint32_t(Net().links.size());
    PlaceOn(m_dest, n - 3, 0.5);
    TWaypoints waypoints;
    for (uint32_t k = 0; k < 8; ++k) {
        waypoints.push_back(pz::make_shared<CRouteWaypoint>(0));
        PlaceOn(*waypoints.back(), (5 + k * 37) % n, 0.4);
    }
    const CRutLinkRecordCache& records = m_search->GetLinkRecords();
    uint32 cost = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Compute()) << "error " << Error();
        EXPECT_EQ(records.HeldBytes(), 0u);
        CBaseRoute route;
        ASSERT_EQ(m_search->GetRoute(true, route), 0u);
        ASSERT_FALSE(route.GetRCData()->m_links.empty());
        const uint32 routed = uint32(route.GetRCData()->m_links.size());
        if (round == 1) {
            EXPECT_EQ(routed, cost);
        }
        cost = routed;

        ASSERT_TRUE(Prepare());
        pz::vector<SRutDjkHitLink> hits;
        ASSERT_TRUE(m_search->ComputeRouteToTargetLinks(waypoints, 0, kNone, 1, kNone, false, 0x7FFFF, hits));
        EXPECT_FALSE(hits.empty());
        EXPECT_EQ(records.HeldBytes(), 0u);

        ASSERT_TRUE(Prepare());
        SRutDjkHitLink hit;
        ASSERT_TRUE(m_search->ComputeRoute(waypoints, 0, 1, hit));
        EXPECT_EQ(records.HeldBytes(), 0u);

        ASSERT_TRUE(Prepare());
        pz::vector<uint32> ranges;
        ranges.push_back(30);
        ASSERT_TRUE(m_search->ComputeRangeRoute(ranges, 0));
        EXPECT_EQ(records.HeldBytes(), 0u);

        // A search that ends without its answer: the destination behind a bound of no links.
        ASSERT_TRUE(Prepare());
        pz::vector<SRutDjkHitLink> none;
        m_search->ComputeRouteToTargetLinks(waypoints, 0, kNone, 1, kNone, false, 0, none);
        EXPECT_EQ(records.HeldBytes(), 0u);
    }
}

class TargetsTownTest : public qortest::DijkstraTest {
protected:
    // Waypoints as (link, position) on the ladder.
    TWaypoints Make(const std::vector<std::pair<const char*, double>>& list)
    {
        TWaypoints w;
        for (const auto& p : list) {
            w.push_back(pz::make_shared<CRouteWaypoint>(0));
            Place(*w.back(), p.first, p.second);
        }
        return w;
    }
    bool Run(const TWaypoints& w, uint32 fs, uint32 bs, uint32 ft, uint32 bt, uint32 maxWeight,
             pz::vector<SRutDjkHitLink>& hits)
    {
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        PlaceStart("a", 0.5);
        PlaceDest("d", 0.5);
        return Prepare() && m_search->ComputeRouteToTargetLinks(w, fs, bs, ft, bt, false, maxWeight, hits);
    }
    static uint32 DistanceTo(const pz::vector<SRutDjkHitLink>& hits, const CRouteWaypoint* wp)
    {
        for (const SRutDjkHitLink& h : hits)
            if (h.m_targetWaypoint == wp)
                return h.m_distance;
        return kNone;
    }
};

// A shortest car's costs are metres: every hit is its path's length in metres, a hit on the
// start link included (it was scaled by the default speed, which made it 0 for cars).
TEST_F(TargetsTownTest, ForwardHitsOnTheStartLinkOnOneLinkAndBeyondMeasureTheirPaths)
{
    m_prefs.routeType = 1;
    const TWaypoints w = Make({{"a", 0.5}, {"a", 0.2}, {"a", 0.9}, {"b", 0.5}, {"d", 0.25}, {"d", 0.75}});
    pz::vector<SRutDjkHitLink> hits;
    ASSERT_TRUE(Run(w, 0, kNone, 1, kNone, 5000, hits)) << "error " << Error();
    EXPECT_EQ(hits.size(), 5u);
    const uint32 expected[] = {30, 40, 150, 275, 325};
    for (size_t k = 1; k < w.size(); ++k) {
        SCOPED_TRACE("target " + std::to_string(k));
        EXPECT_EQ(DistanceTo(hits, w[k].get()), expected[k - 1]);
    }
    for (const SRutDjkHitLink& h : hits)
        EXPECT_EQ(h.m_sourceWaypoint, w[0].get());

    // The route to the hit on b runs from a to b.
    for (const SRutDjkHitLink& h : hits) {
        if (h.m_targetWaypoint != w[3].get())
            continue;
        ASSERT_EQ(m_search->GetRouteToTargetLink(true, h.m_targetIndex, m_route, w[0].get(), w[3].get()), 0u);
        const pz::deque<SEdgeDirID>& links = m_search->GetPathArrayGen().GetLastLinks();
        ASSERT_EQ(links.size(), 2u);
        EXPECT_EQ(links.front().GetLinkId(), Id("a"));
        EXPECT_EQ(links.back().GetLinkId(), Id("b"));
    }
    EXPECT_EQ(m_search->GetRouteToTargetLink(true, 99, m_route, w[0].get(), w[3].get()), 1u);
    EXPECT_EQ(m_search->GetRouteToTargetLink(false, 0, m_route, w[0].get(), w[3].get()), 1u);

    // A measure that cannot be had ends the report, the hits before it kept.
    pz::vector<SRutDjkHitLink> partial;
    partial.push_back(SRutDjkHitLink());
    EXPECT_FALSE(m_search->GetHitLinks(pz::deque<CRouteWaypoint*>(), pz::deque<CRouteWaypoint*>(), partial));
    EXPECT_EQ(partial.size(), 1u);
}

TEST_F(TargetsTownTest, LengthsMeasureFastestCarsAndAStartLinkHitIsItsCostAtTheDefaultSpeed)
{
    m_prefs.defaultSpeed = 50;
    const TWaypoints w = Make({{"a", 0.5}, {"a", 0.2}, {"b", 0.5}, {"d", 0.25}});
    pz::vector<SRutDjkHitLink> hits;
    ASSERT_TRUE(Run(w, 0, kNone, 1, kNone, 5000, hits)) << "error " << Error();
    EXPECT_EQ(DistanceTo(hits, w[2].get()), 150u);
    EXPECT_EQ(DistanceTo(hits, w[3].get()), 275u);
    // 30 m at 50 km/h in sixteenths of a second, back to metres at 50 km/h.
    const uint32 g = m_search->GetLinkEval()->GetLinkCost(*Route("a"), false, true, ICostListener());
    const uint32 cost = uint32(std::floor(double(g) * 0.5 + 0.5)) - uint32(std::trunc(double(g) * 0.2));
    EXPECT_EQ(DistanceTo(hits, w[1].get()), uint32(float(cost) * (50.0f / 57.6f) + 0.5f));
}

// The bound holds entry costs: a link entered within it is settled, its target priced in full.
TEST_F(TargetsTownTest, AWalkersBoundIsMetresAtTheDefaultSpeed)
{
    m_prefs.mode = 2;
    m_prefs.defaultSpeed = 5;
    const TWaypoints w = Make({{"a", 0.5}, {"a", 0.2}, {"d", 0.5}});
    pz::vector<SRutDjkHitLink> hits;
    // d is entered 250 m on, walked at three quarters of 5 km/h: 240 s. 300 m is 216 s at the
    // default speed, short of it; read as seconds, 300 would reach it.
    ASSERT_TRUE(Run(w, 0, kNone, 1, kNone, 300, hits)) << "error " << Error();
    ASSERT_TRUE(m_search->GetLinkEval());
    EXPECT_NE(DistanceTo(hits, w[1].get()), kNone);
    EXPECT_EQ(DistanceTo(hits, w[2].get()), kNone);
    hits.clear();
    ASSERT_TRUE(Run(w, 0, kNone, 1, kNone, 400, hits));
    // Converted back to metres at the default speed: 300 m walked slower reads as more.
    EXPECT_NEAR(double(DistanceTo(hits, w[2].get())), 300.0 / 0.75, 3.0);
}

TEST_F(TargetsTownTest, TheBackwardSideMeasuresToItsStartsAndRoutesInTravelOrder)
{
    m_prefs.routeType = 1;
    const TWaypoints w = Make({{"b", 0.5}, {"c", 0.25}, {"d", 0.5}});
    pz::vector<SRutDjkHitLink> hits;
    ASSERT_TRUE(Run(w, kNone, 2, kNone, 0, 5000, hits)) << "error " << Error();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(DistanceTo(hits, w[0].get()), 150u);
    EXPECT_EQ(DistanceTo(hits, w[1].get()), 275u);
    for (const SRutDjkHitLink& h : hits) {
        EXPECT_EQ(h.m_sourceWaypoint, w[2].get());
        ASSERT_EQ(m_search->GetRouteToTargetLink(false, h.m_targetIndex, m_route, h.m_targetWaypoint, w[2].get()), 0u);
        const pz::deque<SEdgeDirID>& links = m_search->GetPathArrayGen().GetLastLinks();
        ASSERT_EQ(links.size(), 2u);
        EXPECT_EQ(links.front().GetLinkId(), h.m_targetWaypoint->GetLinkUUID());
        EXPECT_EQ(links.back().GetLinkId(), Id("d"));
    }
}

// Both sides at once: the forward targets end where the backward slices begin.
TEST_F(TargetsTownTest, BothSidesEachReachTheirOwnSlice)
{
    m_prefs.routeType = 1;
    const TWaypoints w = Make({{"a", 0.5}, {"b", 0.5}, {"c", 0.25}, {"d", 0.5}});
    pz::vector<SRutDjkHitLink> hits;
    ASSERT_TRUE(Run(w, 0, 3, 1, 2, 5000, hits)) << "error " << Error();
    ASSERT_EQ(m_search->GetTargets(true).size(), 1u);
    ASSERT_EQ(m_search->GetTargets(false).size(), 1u);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].m_targetWaypoint, w[1].get());
    EXPECT_EQ(hits[0].m_sourceWaypoint, w[0].get());
    EXPECT_EQ(hits[0].m_distance, 150u);
    EXPECT_EQ(hits[1].m_targetWaypoint, w[2].get());
    EXPECT_EQ(hits[1].m_sourceWaypoint, w[3].get());
    EXPECT_EQ(hits[1].m_distance, 275u);
}

// "a" one way, first to last point: the start's way back to a point behind it is refused to
// cars and cyclists; walkers take it.
class OneWayStartTest : public TargetsTownTest {
protected:
    std::vector<qortest::TownLink> Town() const override
    {
        std::vector<qortest::TownLink> town = qortest::LadderTown();
        town[0].oneWay = 1;
        return town;
    }
};

TEST_F(OneWayStartTest, ATargetBehindTheStartIsReachedOnlyByWalkers)
{
    struct TCase {
        int mode;
        bool reached;
    };
    for (const TCase& c : {TCase{0, false}, TCase{3, false}, TCase{2, true}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        m_prefs.mode = c.mode;
        m_prefs.defaultSpeed = c.mode == 0 ? 0 : 5;
        const TWaypoints w = Make({{"a", 0.5}, {"a", 0.2}, {"b", 0.5}});
        pz::vector<SRutDjkHitLink> hits;
        ASSERT_TRUE(Run(w, 0, kNone, 1, kNone, 5000, hits)) << "error " << Error();
        ASSERT_TRUE(m_search->GetLinkEval());
        EXPECT_NE(DistanceTo(hits, w[2].get()), kNone);
        EXPECT_EQ(DistanceTo(hits, w[1].get()) != kNone, c.reached);
    }
}

TEST_F(TargetsTownTest, NoSlicesStopAtOnceWithNoPath)
{
    const TWaypoints w = Make({{"a", 0.5}, {"b", 0.5}});
    pz::vector<SRutDjkHitLink> hits;
    EXPECT_FALSE(Run(w, kNone, kNone, kNone, kNone, 5000, hits));
    EXPECT_EQ(Error(), kRouteErrNoPath);
    EXPECT_TRUE(hits.empty());
}

// The one-to-one leg: the optimal path's measure, the waypoints it joins.
TEST_F(TargetsTownTest, TheOneToOneLegMeasuresTheOptimalPath)
{
    for (int routeType : {1, 0}) {
        SCOPED_TRACE("route type " + std::to_string(routeType));
        m_prefs.routeType = routeType;
        const TWaypoints w = Make({{"a", 0.5}, {"d", 0.5}});
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        PlaceStart("a", 0.5);
        PlaceDest("d", 0.5);
        ASSERT_TRUE(Prepare());
        SRutDjkHitLink hit;
        ASSERT_TRUE(m_search->ComputeRoute(w, 0, 1, hit)) << "error " << Error();
        EXPECT_EQ(hit.m_distance, 300u);
        EXPECT_EQ(hit.m_sourceWaypoint, w[0].get());
        EXPECT_EQ(hit.m_targetWaypoint, w[1].get());
    }
}

} // namespace RoutingDijkstraTargets_test
} // namespace
