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

#include "support/DijkstraTestSupport.h"
#include "support/RoadNetOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraModel_test {

using qortest::RoadNetOracle;

// The search fixture (its default town opened first), each grid then written and opened in its
// place.
class DijkstraModelTest : public qortest::DijkstraTest {
protected:
    void Open(const roadnet::TGridOptions& options)
    {
        m_oracle.reset();
        m_pTools.reset();
        m_Map.Close();
        m_grid.reset(new roadnet::Grid(options));
        m_graph = roadnet::BuildEdgeGraph(Net());
        std::string error;
        const std::string json = roadnet::RoutingDescription(Net(), error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        // Priced by the evaluator a search of these preferences makes.
        PlaceOn(m_start, 0, 0.5);
        PlaceOn(m_dest, 1, 0.5);
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        ASSERT_TRUE(m_search->GetLinkEval());
        m_oracle.reset(new RoadNetOracle(Net(), m_graph, *m_search->GetLinkEval()));
    }
    const roadnet::TNetwork& Net() const { return m_grid->Network(); }

    // The waypoint at position on the link (from its first node), its coordinates on the chord.
    void PlaceOn(CRouteWaypoint& wp, uint32_t link, double position)
    {
        const roadnet::TLink& l = Net().links[link];
        wp.SetLinkUUID(m_Map.Id(l.name));
        wp.SetPositionOnLink(position);
        const roadnet::TPoint& a = Net().nodes[l.from];
        const roadnet::TPoint& b = Net().nodes[l.to];
        CCoordinate c;
        c.SetVec2iN(pz::Vec2<int>(int(a.first + (b.first - a.first) * position),
                                  int(a.second + (b.second - a.second) * position)));
        wp.SetCoordinate(c);
        wp.SetCoordinateOnLink(c);
    }

    // The edge graph's vertex of a directed link id; false for a link the network lacks.
    bool Vertex(const SEdgeDirID& id, uint32_t& vertex) const
    {
        const auto found = m_byId.find(id.GetLinkId());
        if (found == m_byId.end())
            return false;
        vertex = roadnet::TEdgeGraph::Vertex(found->second, id.IsFirstToSecond());
        return true;
    }
    void IndexIds()
    {
        m_byId.clear();
        for (uint32_t i = 0; i < Net().links.size(); ++i)
            m_byId[m_Map.Id(Net().links[i].name)] = i;
    }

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
        IndexIds();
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
    // Grids of the detailed level only (no unified links) with speeds each way, turn costs,
    // motorways (road types 0 and 8), levels 0 and 1 and one-ways; ferries per thousand links.
    void RunGrids(const std::vector<TGridCase>& grids, uint32_t ferries)
    {
        for (const TGridCase& g : grids) {
            SCOPED_TRACE("grid " + std::to_string(g.rows) + " x " + std::to_string(g.columns) + ", seed " +
                         std::to_string(g.seed));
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
            ASSERT_NO_FATAL_FAILURE(Open(o));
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

    std::unique_ptr<roadnet::Grid> m_grid;
    roadnet::TEdgeGraph m_graph;
    std::unique_ptr<RoadNetOracle> m_oracle;
    std::map<uint64_t, uint32_t> m_byId;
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
    // Shortcuts of either unified selector.
    const std::pair<uint32_t, uint32_t> grids[] = {{4, 254}, {9, 255}};
    for (const auto& g : grids) {
        const uint32_t seed = g.first;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", shortcuts at level " + std::to_string(g.second));
        roadnet::TGridOptions o;
        o.unifiedLinkLevel = g.second;
        o.rows = 26;
        o.columns = 40;
        o.seed = seed;
        o.oneWayOneIn = 11;
        o.motorwaysPerMille = 100;
        // Streets slower than the chains, so that routes take to them.
        o.minSpeed = 20;
        o.maxSpeed = 50;
        o.perDirection = true;
        o.maxTurn = 6;
        o.chainEvery = 8;
        // Links spread over the grid, and the pairs between them.
        std::vector<uint32_t> links;
        std::vector<TRouted> over;
        ASSERT_NO_FATAL_FAILURE(OpenNetwork(o, true));
        const uint32_t n = uint32_t(Net().links.size());
        for (uint32_t k = 0; k < 14; ++k)
            links.push_back(uint32_t((uint64_t(k) * n) / 14 + k % 5) % n);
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
            EXPECT_EQ(over[k].cost, expected);
            EXPECT_EQ(flat.cost, expected);
            EXPECT_EQ(over[k].links, flat.links);
            EXPECT_FALSE(flat.viaShortcut);
            viaShortcuts += over[k].viaShortcut;
            if (HasFailure())
                return;
        }
        // Where a shortcut and its components cost the same the meet may fall on either: enough
        // of these routes cross shortcuts all the same.
        EXPECT_GE(viaShortcuts, 10u);
    }
}

} // namespace RoutingDijkstraModel_test
} // namespace
