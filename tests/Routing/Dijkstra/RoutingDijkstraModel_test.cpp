// The graph search against a reference on random street grids: for every ordered pair of a few
// dozen links, the best meet cost is the cheapest path Boost.Graph's Dijkstra finds on the edge-
// based graph plus the waypoints' parts of their links, and the composed link list is such a
// path: it runs from a start direction to a destination direction, each consecutive pair an
// allowed connection, its costs summing to that meet cost. A link paired with itself costs the
// stretch between the waypoints in that direction, or the cheaper way round. Over a grid with
// shortcut chains the route, shortcuts expanded, is the one of the same map without them.
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/RCLink.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/RoadNetSearchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraModel_test {

using qortest::RoadNetOracle;

// The search fixture (its default town opened first), each grid then written and opened in its
// place.
class DijkstraModelTest : public qortest::RoadNetSearchTest {
protected:
    // A path as its directed links ("h3_4+" first to last node, "-" the other way).
    std::string Names(const std::vector<uint32_t>& path) const
    {
        std::string out;
        for (uint32_t v : path)
            out += Net().links[m_graph.vertices[v].link].name + (m_graph.vertices[v].forward ? "+ " : "- ");
        return out;
    }

    // Runs every ordered pair of the chosen links; failures name the pair.
    void RunPairs(const std::vector<uint32_t>& links)
    {
        unsigned found = 0, none = 0;
        for (size_t i = 0; i < links.size(); ++i)
            for (size_t j = 0; j < links.size(); ++j) {
                // Positions off the ends and apart from each other.
                const double ps = 0.1 + 0.8 * double((i * 37) % 17) / 16.0;
                double pd = 0.1 + 0.8 * double((j * 53) % 13) / 12.0;
                if (i == j && std::fabs(pd - ps) < 0.05)
                    pd = 1.0 - ps;
                if (std::fabs(pd - ps) < 0.05 && i == j)
                    continue;
                const uint32_t s = links[i], d = links[j];
                SCOPED_TRACE(Net().links[s].name + " at " + std::to_string(ps) + " to " + Net().links[d].name + " at " +
                             std::to_string(pd));
                bool pathFound = false;
                Pair(s, ps, d, pd, pathFound);
                (pathFound ? found : none)++;
                if (HasFatalFailure() || ::testing::Test::HasFailure())
                    return;
            }
        // The grids are meant to have mostly reachable pairs and some that are not.
        EXPECT_GT(found, 10 * none);
    }

    void Pair(uint32_t s, double ps, uint32_t d, double pd, bool& pathFound)
    {
        using roadnet::TEdgeGraph;
        RoadNetOracle::TEnds sources, targets;
        for (bool forward : {true, false}) {
            sources.emplace_back(TEdgeGraph::Vertex(s, forward), m_oracle->StartCost(TEdgeGraph::Vertex(s, forward), ps));
            targets.emplace_back(TEdgeGraph::Vertex(d, forward),
                                 m_oracle->DestinationCost(TEdgeGraph::Vertex(d, forward), pd));
        }
        uint64_t expected = m_oracle->Cheapest(sources, targets);
        // Along one link: the directed link from start to destination holds the stretch between
        // them, the way round leaves it the other way and comes back that way.
        uint32_t trip = 0;
        uint64_t direct = RoadNetOracle::kUnreachable;
        if (s == d) {
            trip = TEdgeGraph::Vertex(s, pd > ps);
            const uint32_t other = TEdgeGraph::Vertex(s, pd < ps);
            if (m_graph.vertices[trip].allowed)
                direct = uint64_t(std::floor(double(m_oracle->LinkCost(trip)) * std::fabs(pd - ps) + 0.5));
            expected = std::min(direct, m_oracle->Round(other, m_oracle->StartCost(other, ps),
                                                        m_oracle->DestinationCost(other, pd)));
        }

        PlaceOn(m_start, s, ps);
        PlaceOn(m_dest, d, pd);
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        CRoutingDijkstra& search = *m_search;
        const bool computed = search.ComputeRoute(0);
        if (expected == RoadNetOracle::kUnreachable) {
            EXPECT_FALSE(computed);
            EXPECT_EQ(Error(), kRouteErrNoPath);
            return;
        }
        ASSERT_TRUE(computed) << "error " << Error();
        pathFound = true;
        ASSERT_EQ(search.GetRoute(true, m_route), 0u);
        const CRoutingPathArrayGen& gen = search.GetPathArrayGen();
        std::vector<uint32_t> best;
        if (s == d)
            m_oracle->Round(TEdgeGraph::Vertex(s, pd < ps), 0, 0, &best);
        else
            m_oracle->Cheapest(sources, targets, &best);
        EXPECT_EQ(search.GetMeetTracker().m_bestMeetCost, expected) << "the reference's path: " << Names(best);
        EXPECT_EQ(gen.GetLastCost(), expected);

        // The composed list: a start direction first, a destination direction last, allowed
        // connections between, priced as the reference prices them.
        const pz::deque<SEdgeDirID>& list = gen.GetLastLinks();
        ASSERT_GE(list.size(), 2u);
        std::vector<uint32_t> path;
        for (const SEdgeDirID& id : list) {
            uint32_t v = 0;
            ASSERT_TRUE(Vertex(id, v)) << "link " << id.GetLinkId() << " is not in the network";
            path.push_back(v);
        }
        ASSERT_EQ(m_graph.vertices[path.front()].link, s);
        ASSERT_EQ(m_graph.vertices[path.back()].link, d);
        // The trip along its link alone names it twice.
        if (s == d && path.size() == 2 && path.front() == trip && path.back() == trip) {
            EXPECT_EQ(direct, expected);
            return;
        }
        uint64_t sum = m_oracle->StartCost(path.front(), ps);
        for (size_t k = 1; k < path.size(); ++k) {
            const uint64_t w = m_oracle->EdgeCost(path[k - 1], path[k]);
            ASSERT_NE(w, RoadNetOracle::kUnreachable) << "no connection from step " << k - 1 << " to " << k;
            sum += w;
        }
        sum = sum - m_oracle->LinkCost(path.back()) + m_oracle->DestinationCost(path.back(), pd);
        EXPECT_EQ(sum, expected) << "the search's path: " << Names(path);
    }

    struct TGridCase {
        uint32_t rows, columns, seed, drop, oneWay, turns;
    };
    // A grid of the detailed level only (no unified links) with speeds of 20 to 110 km/h each way
    // (below the A* speed), turn costs, motorways (road types 0 and 8), levels 0 and 1 and
    // one-ways; ferries per thousand links.
    static roadnet::TGridOptions OneLevel(const TGridCase& g, uint32_t ferries)
    {
        roadnet::TGridOptions o;
        o.rows = g.rows;
        o.columns = g.columns;
        o.seed = g.seed;
        o.dropOneIn = g.drop;
        o.oneWayOneIn = g.oneWay;
        o.ferriesPerMille = ferries;
        o.motorwaysPerMille = 100;
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        o.maxTurn = g.turns;
        o.unified = false;
        return o;
    }
    void RunGrids(const std::vector<TGridCase>& grids, uint32_t ferries)
    {
        for (const TGridCase& g : grids) {
            SCOPED_TRACE("grid " + std::to_string(g.rows) + " x " + std::to_string(g.columns) + ", seed " +
                         std::to_string(g.seed));
            ASSERT_NO_FATAL_FAILURE(Open(OneLevel(g, ferries)));
            // About thirty links spread over the grid.
            std::vector<uint32_t> links;
            const uint32_t n = uint32_t(Net().links.size());
            for (uint32_t k = 0; k < 30; ++k)
                links.push_back(uint32_t((uint64_t(k) * n) / 30 + k % 3) % n);
            RunPairs(links);
            if (HasFailure())
                return;
        }
    }

};

TEST_F(DijkstraModelTest, TheBestMeetIsTheReferencesCheapestPathAndTheComposedListIsOne)
{
    RunGrids({{10, 12, 3, 14, 11, 15}, {12, 12, 11, 0, 4, 6}, {9, 15, 5, 9, 6, 15}}, 0);
}

// A ferry's boarding penalty (about 15 minutes) puts most of a path's cost on one connection: the
// search must not end before a cheaper way round is found.
TEST_F(DijkstraModelTest, AFerrysBoardingPenaltyDoesNotEndTheSearchBeforeTheCheapestPath)
{
    RunGrids({{10, 12, 3, 14, 11, 15}, {12, 12, 11, 0, 4, 6}, {9, 15, 5, 9, 6, 15}}, 60);
}

// The A* variants beside the reference. The variable one (the car's) widens its stop costs by 50
// to 200 % on trips under 2 km, so there it must find the cheapest path; that widening lets it
// read more links than the search with the estimate switched off, whose stop costs end at the
// meeting link. A fixed 10 % may stop early and cost more, never less; its estimate-led search
// reads fewer links than either. On levelled grids the limits may take a route off the cheapest
// path too: every variant's cost stands beside Boost.Graph's Dijkstra and A* (the same
// straight-line estimate) there.
class AStarModelTest : public DijkstraModelTest {
protected:
    enum EVariant { eOff, eVariable, eFixed10, eSimplified, eVariants };
    static const char* Name(int v)
    {
        static const char* const names[] = {"switched off", "variable", "fixed 10 %", "simplified"};
        return names[v];
    }
    struct TResult {
        uint64_t cost = RoadNetOracle::kUnreachable;
        uint32_t links = 0;
    };
    TResult Run(EVariant v, uint32_t s, double ps, uint32_t d, double pd)
    {
        PlaceOn(m_start, s, ps);
        PlaceOn(m_dest, d, pd);
        // A start on a followed track gets the reduced 10 %; path algorithm 1 the flat distance.
        m_start.m_trackPartIndex = v == eFixed10 ? 0 : -1;
        m_prefs.pathAlgorithm = v == eSimplified ? 1 : 0;
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        TResult r;
        if (!Prepare())
            return r;
        m_search->GetAStar()->m_disabled = v == eOff;
        const bool ok = m_search->ComputeRoute(0);
        r.links = m_search->GetLimits().GetLinksRead();
        if (ok)
            r.cost = m_search->GetMeetTracker().m_bestMeetCost;
        m_start.m_trackPartIndex = -1;
        m_prefs.pathAlgorithm = 0;
        return r;
    }
    void Ends(uint32_t s, double ps, uint32_t d, double pd, RoadNetOracle::TEnds& sources, RoadNetOracle::TEnds& targets)
    {
        for (bool forward : {true, false}) {
            const uint32_t vs = roadnet::TEdgeGraph::Vertex(s, forward), vd = roadnet::TEdgeGraph::Vertex(d, forward);
            sources.emplace_back(vs, m_oracle->StartCost(vs, ps));
            targets.emplace_back(vd, m_oracle->DestinationCost(vd, pd));
        }
    }
    // The reference's straight-line estimate to the destination's point on its chord.
    RoadNetOracle::THeuristic Heuristic(uint32_t d, double pd) const
    {
        const roadnet::TLink& l = Net().links[d];
        const roadnet::TPoint& a = Net().nodes[l.from];
        const roadnet::TPoint& b = Net().nodes[l.to];
        const roadnet::TPoint target(int64_t(double(a.first) + double(b.first - a.first) * pd),
                                     int64_t(double(a.second) + double(b.second - a.second) * pd));
        return m_oracle->StraightLine(target, *m_search->GetLinkEval());
    }
};

TEST_F(AStarModelTest, OnSmallGridsTheVariableAStarCostsTheCheapestReadingFewerLinks)
{
    const TGridCase grids[] = {{9, 9, 3, 14, 11, 15}, {8, 9, 11, 0, 4, 6}, {9, 8, 5, 9, 6, 15}};
    for (const TGridCase& g : grids) {
        SCOPED_TRACE("grid " + std::to_string(g.rows) + " x " + std::to_string(g.columns));
        const roadnet::TGridOptions o = OneLevel(g, 0);
        ASSERT_NO_FATAL_FAILURE(Open(o));
        const uint32_t n = uint32_t(Net().links.size());
        uint64_t links[eVariants] = {};
        unsigned pairs = 0, fixedCheapest = 0;
        double fixedWorst = 1.0;
        for (uint32_t i = 0; i < 16; ++i)
            for (uint32_t j = 0; j < 16; ++j) {
                const uint32_t s = (i * n) / 16, d = (j * n) / 16 + 1;
                if (s == d)
                    continue;
                const double ps = 0.1 + 0.05 * (i % 16), pd = 0.85 - 0.05 * (j % 15);
                SCOPED_TRACE(Net().links[s].name + " to " + Net().links[d].name);
                RoadNetOracle::TEnds sources, targets;
                Ends(s, ps, d, pd, sources, targets);
                const uint64_t cheapest = m_oracle->Cheapest(sources, targets);
                if (cheapest == RoadNetOracle::kUnreachable)
                    continue;
                ++pairs;
                TResult r[eVariants];
                for (int v = eOff; v < eVariants; ++v) {
                    r[v] = Run(EVariant(v), s, ps, d, pd);
                    links[v] += r[v].links;
                    EXPECT_GE(r[v].cost, cheapest) << Name(v);
                }
                EXPECT_EQ(r[eOff].cost, cheapest);
                EXPECT_EQ(r[eVariable].cost, cheapest);
                fixedCheapest += r[eFixed10].cost == cheapest;
                fixedWorst = std::max(fixedWorst, double(r[eFixed10].cost) / double(cheapest));
                if (HasFailure())
                    return;
            }
        std::printf("one-level grid %ux%u: %u pairs; links read: switched off %llu, variable %llu, simplified "
                    "%llu, fixed 10 %% %llu; fixed 10 %% at the cheapest cost in %u, worst ratio %.3f\n",
                    o.rows, o.columns, pairs, (unsigned long long)links[eOff], (unsigned long long)links[eVariable],
                    (unsigned long long)links[eSimplified], (unsigned long long)links[eFixed10], fixedCheapest,
                    fixedWorst);
        EXPECT_GT(pairs, 150u);
        EXPECT_LT(links[eFixed10], links[eOff]);
        EXPECT_LT(links[eFixed10], links[eVariable]);
    }
}

TEST_F(AStarModelTest, OnLevelledGridsTheCostsStandBesideBoostsDijkstraAndAStar)
{
    roadnet::TGridOptions o;
    o.rows = 64;
    o.columns = 96;
    o.seed = 5;
    o.levelEvery = 16;
    o.unified = false;
    ASSERT_NO_FATAL_FAILURE(Open(o));
    const uint32_t n = uint32_t(Net().links.size());
    unsigned pairs = 0, astarEqual = 0, cheapest[eVariants] = {};
    double worst[eVariants] = {1.0, 1.0, 1.0, 1.0};
    uint64_t links[eVariants] = {}, examined = 0;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t s = (k * 7919u) % (n / 3), d = n / 2 + (k * 104729u) % (n / 2);
        SCOPED_TRACE(Net().links[s].name + " to " + Net().links[d].name);
        RoadNetOracle::TEnds sources, targets;
        Ends(s, 0.5, d, 0.5, sources, targets);
        const uint64_t dijkstra = m_oracle->Cheapest(sources, targets);
        if (dijkstra == RoadNetOracle::kUnreachable)
            continue;
        uint64_t seen = 0;
        const uint64_t astar = m_oracle->CheapestAStar(sources, targets, Heuristic(d, 0.5), &seen);
        examined += seen;
        ++pairs;
        EXPECT_GE(astar, dijkstra);
        astarEqual += astar == dijkstra;
        for (int v = eOff; v < eVariants; ++v) {
            const TResult r = Run(EVariant(v), s, 0.5, d, 0.5);
            ASSERT_NE(r.cost, RoadNetOracle::kUnreachable) << Name(v) << ": error " << Error();
            EXPECT_GE(r.cost, dijkstra) << Name(v);
            links[v] += r.links;
            cheapest[v] += r.cost == dijkstra;
            worst[v] = std::max(worst[v], double(r.cost) / double(dijkstra));
        }
    }
    std::printf("levelled grid %ux%u: %u pairs, Boost's A* at Dijkstra's cost in %u (%llu vertices examined)\n", o.rows,
                o.columns, pairs, astarEqual, (unsigned long long)examined);
    for (int v = eOff; v < eVariants; ++v)
        std::printf("  %-12s at the cheapest cost in %u, worst ratio %.3f, links read %llu\n", Name(v), cheapest[v],
                    worst[v], (unsigned long long)links[v]);
    EXPECT_GE(pairs, 12u);
    // An estimate that never overstates leaves Boost's A* at the cheapest cost.
    EXPECT_EQ(astarEqual, pairs);
    EXPECT_LT(links[eFixed10], links[eOff]);
}

// ---- Shortcuts ----

// A grid with shortcut chains, written once with its shortcuts and once without them (the same
// links, lengths, speeds and turn costs): between links some way apart the search over the
// shortcuts finds the reference's cheapest cost, and its route, shortcuts expanded, is the route
// of the map without them, link by link and direction by direction.
class DijkstraShortcutModelTest : public DijkstraModelTest {
protected:
    struct TRouted {
        bool computed = false;
        uint64_t cost = 0;
        std::vector<std::string> links;
        bool viaShortcut = false;
    };

    // Opens the grid's network, or the same network without its shortcuts.
    void OpenNetwork(const roadnet::TGridOptions& options, bool shortcuts)
    {
        ASSERT_NO_FATAL_FAILURE(Open(options));
        if (shortcuts)
            return;
        roadnet::TNetwork flat = Net();
        // The same levels, written flat.
        flat.hierarchy = false;
        flat.unified.clear();
        for (roadnet::TLink& l : flat.links)
            l.shortcut.clear();
        m_flat.reset(new roadnet::TNetwork(flat));
        m_oracle.reset();
        m_pTools.reset();
        m_Map.Close();
        std::string error;
        const std::string json = roadnet::RoutingDescription(*m_flat, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        m_oracle.reset(new RoadNetOracle(*m_flat, m_graph, *m_search->GetLinkEval()));
    }

    TRouted RouteBetween(uint32_t s, double ps, uint32_t d, double pd)
    {
        TRouted out;
        std::map<uint64_t, std::string> names;
        for (const auto& named : m_Map.Tree().linkIds)
            names[named.second] = named.first;
        PlaceOn(m_start, s, ps);
        PlaceOn(m_dest, d, pd);
        m_collection = CRouteCollectionData();
        m_route.ReleaseRouteCalculationData();
        m_search.reset(new CRoutingDijkstra());
        EXPECT_TRUE(Prepare());
        // Without the estimate, which draws the two sides together on components (a shortcut and
        // its components cost the same), and these routes are to cross shortcuts.
        m_search->GetAStar()->m_disabled = true;
        out.computed = m_search->ComputeRoute(0);
        if (!out.computed)
            return out;
        EXPECT_EQ(m_search->GetRoute(true, m_route), 0u);
        const CRoutingPathArrayGen& gen = m_search->GetPathArrayGen();
        out.cost = gen.GetLastCost();
        const int unified = int(roadnet::Grid::kDetailedLevel - Net().levelShift);
        for (const SEdgeDirID& id : gen.GetLastLinks())
            out.viaShortcut |= id.GetTileLevel() == unified;
        for (const IRCLink* l : m_route.GetRCData()->m_links)
            out.links.push_back(names[l->GetUUID()] + (l->GetInverse() ? "-" : "+"));
        return out;
    }

    std::unique_ptr<roadnet::TNetwork> m_flat;
};

TEST_F(DijkstraShortcutModelTest, ARouteOverShortcutsExpandsToTheRouteOfTheMapWithoutThem)
{
    for (const uint32_t seed : {4u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The writer's shortcuts over the whole major roads (levels 0..2 at 110, 90 and 70 km/h)
        // of a levelled grid whose streets (50 and 30 km/h) keep their gaps and one-ways.
        roadnet::TGridOptions o;
        o.rows = 26;
        o.columns = 40;
        o.seed = seed;
        o.levelEvery = 16;
        o.wholeMajorRoads = true;
        o.hierarchy = true;
        o.motorwaysPerMille = 100;
        o.maxTurn = 6;
        // Links spread over the grid, and the pairs between them.
        std::vector<uint32_t> links;
        std::vector<TRouted> over;
        ASSERT_NO_FATAL_FAILURE(OpenNetwork(o, true));
        // A shortcut's whole km/h misses its components' time by up to this share, either way
        // (more on the short chains between this grid's crossings).
        const double miss = std::fabs(m_Map.Tree().hierarchy.worstExcessRatio);
        ASSERT_LT(miss, 0.05);
        const uint32_t n = uint32_t(Net().links.size());
        for (uint32_t k = 0; k < 20; ++k)
            links.push_back(uint32_t((uint64_t(k) * n) / 20 + k % 5) % n);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t s : links)
            for (uint32_t d : links)
                if (s != d)
                    pairs.emplace_back(s, d);
        for (const auto& p : pairs)
            over.push_back(RouteBetween(p.first, 0.3, p.second, 0.6));

        ASSERT_NO_FATAL_FAILURE(OpenNetwork(o, false));
        uint32_t viaShortcuts = 0;
        for (size_t k = 0; k < pairs.size(); ++k) {
            const uint32_t s = pairs[k].first, d = pairs[k].second;
            SCOPED_TRACE(Net().links[s].name + " to " + Net().links[d].name);
            using roadnet::TEdgeGraph;
            RoadNetOracle::TEnds sources, targets;
            for (bool forward : {true, false}) {
                sources.emplace_back(TEdgeGraph::Vertex(s, forward),
                                     m_oracle->StartCost(TEdgeGraph::Vertex(s, forward), 0.3));
                targets.emplace_back(TEdgeGraph::Vertex(d, forward),
                                     m_oracle->DestinationCost(TEdgeGraph::Vertex(d, forward), 0.6));
            }
            const uint64_t expected = m_oracle->Cheapest(sources, targets);
            const TRouted flat = RouteBetween(s, 0.3, d, 0.6);
            ASSERT_EQ(over[k].computed, expected != RoadNetOracle::kUnreachable);
            ASSERT_EQ(flat.computed, over[k].computed);
            if (!flat.computed)
                continue;
            EXPECT_NEAR(double(over[k].cost), double(expected), 1 + miss * double(expected));
            EXPECT_EQ(flat.cost, expected);
            if (over[k].cost == expected) {
                EXPECT_EQ(over[k].links, flat.links);
            }
            EXPECT_FALSE(flat.viaShortcut);
            viaShortcuts += over[k].viaShortcut;
            if (HasFailure())
                return;
        }
        // Where a shortcut and its components cost about the same the meet may fall on either: enough
        // of these routes cross shortcuts all the same.
        EXPECT_GE(viaShortcuts, 10u);
    }
}

} // namespace RoutingDijkstraModel_test
} // namespace
