// The search under its limits on road networks written as maps, beside Boost.Graph's Dijkstra on
// the same edge-based graph: on levelled grids (a motorway net over finer roads) the level jumps
// narrow long searches to the coarse levels, so a route may cost more than the cheapest path but
// never less, is a path of allowed connections whose costs sum to the reported cost, and costs
// exactly the cheapest while no side has jumped; a search that reaches its row's cap ends with
// error 2, and the fallback that doubles the distance finds the cheapest path.
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/DijkstraTestSupport.h"
#include "support/RoadNetOracle.h"
#include "support/RoadNetWaypoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingDijkstraLimitsModel_test {

using qortest::RoadNetOracle;
using roadnet::TEdgeGraph;

class LimitsModelTest : public qortest::DijkstraTest {
protected:
    void Open(const roadnet::TNetwork& net)
    {
        m_oracle.reset();
        m_pTools.reset();
        m_Map.Close();
        m_net = net;
        m_graph = roadnet::BuildEdgeGraph(m_net);
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_net, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        m_byId.clear();
        for (uint32_t i = 0; i < m_net.links.size(); ++i)
            m_byId[m_Map.Id(m_net.links[i].name)] = i;
        // Priced by the evaluator a search of these preferences makes.
        PlaceOn(m_start, 0, 0.5);
        PlaceOn(m_dest, 1, 0.5);
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        m_oracle.reset(new RoadNetOracle(m_net, m_graph, *m_search->GetLinkEval()));
    }
    uint32_t Link(const std::string& name) const
    {
        for (uint32_t i = 0; i < m_net.links.size(); ++i)
            if (m_net.links[i].name == name)
                return i;
        ADD_FAILURE() << "no link " << name;
        return 0;
    }
    void PlaceOn(CRouteWaypoint& wp, uint32_t link, double position)
    {
        qortest::PlaceOnNetworkLink(wp, m_Map, m_net, link, position);
    }
    // The reference's cheapest cost between the waypoints at the middle of two links.
    uint64_t Cheapest(uint32_t s, uint32_t d)
    {
        RoadNetOracle::TEnds sources, targets;
        for (bool forward : {true, false}) {
            const uint32_t vs = TEdgeGraph::Vertex(s, forward), vd = TEdgeGraph::Vertex(d, forward);
            sources.emplace_back(vs, m_oracle->StartCost(vs, 0.5));
            targets.emplace_back(vd, m_oracle->DestinationCost(vd, 0.5));
        }
        return m_oracle->Cheapest(sources, targets);
    }
    // A new search between the middles of two links with the methods word.
    bool Search(uint32_t s, uint32_t d, uint32_t methods)
    {
        PlaceOn(m_start, s, 0.5);
        PlaceOn(m_dest, d, 0.5);
        m_collection = CRouteCollectionData();
        m_search.reset(new CRoutingDijkstra());
        return Prepare(methods) && m_search->ComputeRoute(methods);
    }
    // The optimal route's links as the reference prices them: allowed connections from a
    // direction of s to one of d, their sum the search's cost.
    void ExpectAPath(uint32_t s, uint32_t d)
    {
        ASSERT_EQ(m_search->GetRoute(true, m_route), 0u);
        const CRoutingPathArrayGen& gen = m_search->GetPathArrayGen();
        std::vector<uint32_t> path;
        for (const SEdgeDirID& id : gen.GetLastLinks()) {
            const auto found = m_byId.find(id.GetLinkId());
            ASSERT_NE(found, m_byId.end());
            path.push_back(TEdgeGraph::Vertex(found->second, id.IsFirstToSecond()));
        }
        ASSERT_GE(path.size(), 2u);
        ASSERT_EQ(m_graph.vertices[path.front()].link, s);
        ASSERT_EQ(m_graph.vertices[path.back()].link, d);
        uint64_t sum = m_oracle->StartCost(path.front(), 0.5);
        for (size_t k = 1; k < path.size(); ++k) {
            const uint64_t w = m_oracle->EdgeCost(path[k - 1], path[k]);
            ASSERT_NE(w, RoadNetOracle::kUnreachable) << "no connection at step " << k;
            sum += w;
        }
        sum = sum - m_oracle->LinkCost(path.back()) + m_oracle->DestinationCost(path.back(), 0.5);
        EXPECT_EQ(sum, gen.GetLastCost());
        EXPECT_EQ(sum, uint64_t(m_search->GetMeetTracker().m_bestMeetCost));
    }
    // The route's detailed links (shortcuts expanded) as the reference prices them: allowed
    // connections from a direction of s to one of d; their sum in cost.
    void ExpectARoute(uint32_t s, uint32_t d, uint64_t& cost)
    {
        m_route.ReleaseRouteCalculationData();
        ASSERT_EQ(m_search->GetRoute(true, m_route), 0u);
        std::vector<uint32_t> path;
        for (const IRCLink* l : m_route.GetRCData()->m_links) {
            const auto found = m_byId.find(l->GetUUID());
            ASSERT_NE(found, m_byId.end());
            path.push_back(TEdgeGraph::Vertex(found->second, !l->GetInverse()));
        }
        ASSERT_GE(path.size(), 2u);
        ASSERT_EQ(m_graph.vertices[path.front()].link, s);
        ASSERT_EQ(m_graph.vertices[path.back()].link, d);
        cost = m_oracle->StartCost(path.front(), 0.5);
        for (size_t k = 1; k < path.size(); ++k) {
            const uint64_t w = m_oracle->EdgeCost(path[k - 1], path[k]);
            ASSERT_NE(w, RoadNetOracle::kUnreachable) << "no connection at step " << k;
            cost += w;
        }
        cost = cost - m_oracle->LinkCost(path.back()) + m_oracle->DestinationCost(path.back(), 0.5);
    }
    // A levelled grid of side x side nodes whose major roads (levels 0..2) are whole while the
    // local ones keep their gaps and one-ways, written with the road hierarchy.
    static roadnet::TNetwork WholeMajorRoadsHierarchy(uint32_t side)
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = side;
        o.seed = 11;
        o.levelEvery = 16;
        o.unified = false;
        o.wholeMajorRoads = true;
        roadnet::TNetwork net = roadnet::Grid(o).Network();
        net.hierarchy = true;
        return net;
    }
    bool Jumped() const
    {
        CRoutingDijkstraLimits& limits = m_search->GetLimits();
        for (bool forward : {true, false})
            if (limits.GetSide(forward).m_maxLevel != 4)
                return true;
        return false;
    }

    roadnet::TNetwork m_net;
    TEdgeGraph m_graph;
    std::unique_ptr<RoadNetOracle> m_oracle;
    std::map<uint64_t, uint32_t> m_byId;
};

TEST_F(LimitsModelTest, OnLevelledGridsTheJumpsNeverUndercutTheCheapestPath)
{
    roadnet::TGridOptions o;
    o.rows = 96;
    o.columns = 160;
    o.seed = 7;
    o.levelEvery = 16;
    o.unified = false;
    const roadnet::Grid grid(o);
    ASSERT_NO_FATAL_FAILURE(Open(grid.Network()));
    const uint32_t n = uint32_t(m_net.links.size());
    unsigned pairs = 0, jumped = 0, equal = 0;
    double worst = 1.0;
    for (uint32_t k = 0; k < 24; ++k) {
        // From the south-west quarter to links spread over the grid, or to a link a few blocks on.
        const uint32_t s = (k * 7919u) % (n / 4);
        const uint32_t d = k % 2 ? s + 10 + k : n / 2 + (k * 104729u) % (n / 2);
        SCOPED_TRACE(m_net.links[s].name + " to " + m_net.links[d].name);
        const uint64_t cheapest = Cheapest(s, d);
        if (cheapest == RoadNetOracle::kUnreachable)
            continue;
        ASSERT_TRUE(Search(s, d, 0)) << "error " << Error();
        ASSERT_NO_FATAL_FAILURE(ExpectAPath(s, d));
        const uint64_t cost = m_search->GetMeetTracker().m_bestMeetCost;
        ++pairs;
        EXPECT_GE(cost, cheapest);
        if (Jumped()) {
            ++jumped;
            worst = std::max(worst, double(cost) / double(cheapest));
        } else {
            EXPECT_EQ(cost, cheapest) << "no side jumped";
        }
        equal += cost == cheapest;
    }
    std::printf("levelled grid %ux%u: %u pairs, %u with jumps, %u at the cheapest cost, worst ratio %.3f\n", o.rows,
                o.columns, pairs, jumped, equal, worst);
    EXPECT_GE(pairs, 20u);
    // The grid is large enough for the jumps to matter on its far pairs, not on the near ones.
    EXPECT_GT(jumped, 0u);
    EXPECT_LT(jumped, pairs);
    // Motorways every 16 rows and columns leave no detour of half the cost.
    EXPECT_LT(worst, 1.5);
}

// A levelled grid without gaps or one-ways written with the road hierarchy (the writer's one
// shortcut network, selector 0): long searches start on the shortcut level below 0 and, as their
// counts grow, narrow onto it, landing on levels the limits count; every pair is found, at a
// cost no lower than the flat graph's cheapest and barely above it.
TEST_F(LimitsModelTest, LongRoutesOverTheHierarchysShortcutsNarrowOntoTheShortcutLevel)
{
    roadnet::TGridOptions o;
    o.rows = o.columns = 240;
    o.seed = 5;
    o.levelEvery = 16;
    o.hierarchy = true;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    const roadnet::Grid grid(o);
    ASSERT_NO_FATAL_FAILURE(Open(grid.Network()));
    ASSERT_EQ(1u, m_Map.Reader()->MapBaseValues()->UF_ID_SELECTOR);
    ASSERT_GT(m_Map.Tree().hierarchy.shortcuts, 1000u);
    // A shortcut's whole km/h misses its components' time by up to this share, either way.
    const double miss = std::fabs(m_Map.Tree().hierarchy.worstExcessRatio);
    ASSERT_LT(miss, 0.01);
    const std::pair<const char*, const char*> pairs[] = {
        {"h5_7", "h233_229"}, {"v230_6", "h9_221"}, {"h120_3", "v117_236"}, {"v4_118", "h235_121"},
    };
    unsigned narrowed = 0, equal = 0;
    double worst = 1.0;
    for (const auto& p : pairs) {
        const uint32_t s = Link(p.first), d = Link(p.second);
        SCOPED_TRACE(std::string(p.first) + " to " + p.second);
        const uint64_t cheapest = Cheapest(s, d);
        ASSERT_NE(cheapest, RoadNetOracle::kUnreachable);
        ASSERT_TRUE(Search(s, d, 0)) << "error " << Error();
        CRoutingDijkstraLimits& limits = m_search->GetLimits();
        for (bool forward : {true, false}) {
            const CRoutingDijkstraLimits::_SDirLimits& side = limits.GetSide(forward);
            // The one shortcut level at the start.
            EXPECT_EQ(side.m_depth, 0) << forward;
            narrowed += side.m_maxLevel < 0;
        }
        const uint64_t cost = m_search->GetMeetTracker().m_bestMeetCost;
        EXPECT_GE(double(cost), double(cheapest) * (1 - miss) - 1);
        worst = std::max(worst, double(cost) / double(cheapest));
        equal += cost == cheapest;
        std::printf("%s to %s: %u links read, cost %llu, cheapest %llu, depths %d/%d, levels %d/%d\n", p.first,
                    p.second, limits.GetLinksRead(), (unsigned long long)cost, (unsigned long long)cheapest,
                    limits.GetSide(true).m_depth, limits.GetSide(false).m_depth, limits.GetSide(true).m_maxLevel,
                    limits.GetSide(false).m_maxLevel);
    }
    std::printf("hierarchy grid %ux%u: %u sides narrowed onto the shortcuts, %u pairs at the cheapest cost, worst "
                "ratio %.4f\n",
                o.rows, o.columns, narrowed, equal, worst);
    EXPECT_GT(narrowed, 0u);
    EXPECT_LT(worst, 1.01);
}

// The same levelled grid written with the road hierarchy, its gaps and one-way links on the local
// roads as on a road map, its major roads (levels 0..2) whole: the writer's shortcuts over the
// chains of levels 0..2 keep long searches whole when they narrow onto them, so every pair is
// found (no error 1 or 2), at a cost no lower than the cheapest on the same edge-based graph and,
// per distance band, at most 1 % above it on average. (With the major roads broken as often as
// the local ones the cheapest route bypasses their gaps on local roads far from both ends, which
// a narrowed side no longer reads: the network, not the search, then costs some 10 %.)
TEST_F(LimitsModelTest, LongRoutesOnAHierarchyWithLocalGapsAndOneWaysStayWithinAPercentOfTheCheapest)
{
    const uint32_t side = 300;
    ASSERT_NO_FATAL_FAILURE(Open(WholeMajorRoadsHierarchy(side)));
    ASSERT_EQ(1u, m_Map.Reader()->MapBaseValues()->UF_ID_SELECTOR);
    ASSERT_GT(m_Map.Tree().hierarchy.shortcuts, 1000u);
    const uint32_t n = uint32_t(m_net.links.size());
    // Bands of the straight distance between the waypoints: below 30 km, to 60 km, beyond.
    const double kBands[] = {30000, 60000, 1e9};
    struct TBand {
        unsigned pairs = 0;
        double sum = 0, worst = 1;
    } bands[3];
    unsigned narrowed = 0;
    for (uint32_t k = 0; k < 80; ++k) {
        // Spread over the grid, then from the south-west corner's blocks to the north-east's.
        const uint32_t s = k < 40 ? (k * 7919u) % n : (k * 7919u) % (n / 20);
        const uint32_t d = k < 40 ? (k * 104729u + n / 2) % n : n - 1 - (k * 104729u) % (n / 20);
        const roadnet::TPoint &a = m_net.nodes[m_net.links[s].from], &b = m_net.nodes[m_net.links[d].from];
        const double metres = 0.0347 * std::hypot(double(a.first - b.first), double(a.second - b.second));
        size_t band = 0;
        while (metres >= kBands[band])
            ++band;
        if (metres < 10000 || bands[band].pairs >= 4)
            continue;
        SCOPED_TRACE(m_net.links[s].name + " to " + m_net.links[d].name);
        const uint64_t cheapest = Cheapest(s, d);
        if (cheapest == RoadNetOracle::kUnreachable)
            continue;
        ASSERT_TRUE(Search(s, d, 0)) << "error " << Error();
        uint64_t cost = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectARoute(s, d, cost));
        CRoutingDijkstraLimits& limits = m_search->GetLimits();
        for (bool forward : {true, false})
            narrowed += limits.GetSide(forward).m_maxLevel < 0;
        EXPECT_GE(cost, cheapest);
        const double ratio = double(cost) / double(cheapest);
        bands[band].worst = std::max(bands[band].worst, ratio);
        bands[band].sum += ratio;
        ++bands[band].pairs;
        std::printf("%s to %s, %.1f km: %u links read, cost %llu, cheapest %llu (%.4f)\n", m_net.links[s].name.c_str(),
                    m_net.links[d].name.c_str(), metres / 1000, limits.GetLinksRead(), (unsigned long long)cost,
                    (unsigned long long)cheapest, ratio);
    }
    const mapwriter::THierarchyReport& h = m_Map.Tree().hierarchy;
    std::printf("hierarchy grid %ux%u: %u shortcuts (longest %u), their time %+.4f%% of their components' (worst "
                "%+.4f%%); %u sides narrowed onto the shortcuts\n",
                side, side, h.shortcuts, h.longestChain, 100.0 * double(h.excessTime) / double(h.componentTime),
                100.0 * h.worstExcessRatio, narrowed);
    const char* const kNames[] = {"10-30 km", "30-60 km", "60+ km"};
    for (size_t b = 0; b < 3; ++b) {
        std::printf("  %s: %u pairs, cost over the cheapest mean %.4f worst %.4f\n", kNames[b], bands[b].pairs,
                    bands[b].pairs ? bands[b].sum / bands[b].pairs : 0.0, bands[b].worst);
        EXPECT_GE(bands[b].pairs, 3u) << kNames[b];
        if (bands[b].pairs) {
            EXPECT_LE(bands[b].sum / bands[b].pairs, 1.01) << kNames[b];
        }
    }
    EXPECT_GT(narrowed, 0u);
}

// A smaller such grid with a ferry on every 25th link of its major roads: a ferry's boarding
// penalty is the search's preference, which no shortcut's time can hold, so the shortcuts leave
// the ferries out and the narrowed sides go round them. Each route then costs to drive what the
// search says it costs (within the shortcut speeds' rounding), never less than the cheapest.
TEST_F(LimitsModelTest, FerriesOnTheMajorRoadsLeaveEachRouteCostingWhatTheSearchSays)
{
    roadnet::TNetwork net = WholeMajorRoadsHierarchy(200);
    for (uint32_t i = 0; i < net.links.size(); i += 25)
        if (net.links[i].level <= 2)
            net.links[i].drawType = roadnet::kDrawFerry;
    ASSERT_NO_FATAL_FAILURE(Open(net));
    const double miss = std::fabs(m_Map.Tree().hierarchy.worstExcessRatio);
    ASSERT_LT(miss, 0.05);
    const uint32_t n = uint32_t(m_net.links.size());
    unsigned narrowed = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        // From the south-west corner's blocks to the north-east's, some 55 km.
        const uint32_t s = (k * 7919u) % (n / 20), d = n - 1 - (k * 104729u) % (n / 20);
        SCOPED_TRACE(m_net.links[s].name + " to " + m_net.links[d].name);
        const uint64_t cheapest = Cheapest(s, d);
        ASSERT_NE(cheapest, RoadNetOracle::kUnreachable);
        ASSERT_TRUE(Search(s, d, 0)) << "error " << Error();
        uint64_t driven = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectARoute(s, d, driven));
        const double reported = double(m_search->GetMeetTracker().m_bestMeetCost);
        EXPECT_NEAR(reported, double(driven), 1 + miss * double(driven));
        EXPECT_GE(driven, cheapest);
        for (bool forward : {true, false})
            narrowed += m_search->GetLimits().GetSide(forward).m_maxLevel < 0;
    }
    EXPECT_GT(narrowed, 0u);
}

// A motorway s0 - a - b - c - t0 (locals at the ends) with a local bypass e from b's first node to
// its last, written with the road hierarchy: a, b and c make one chain unless b differs. Whatever
// b carries that keeps a route off it (a toll the route avoids, a ban on cars, a banned turn from
// b into c) must hold on the shortcuts too, or a search that meets on one crosses b all the same.
class ShortcutHoldsTest : public qortest::DijkstraTest {
protected:
    std::vector<qortest::TownLink> Town() const override
    {
        std::vector<qortest::TownLink> town = {
            {"s0", 100, {{0, 1000}, {2000, 1000}}, {}, {"a"}},
            {"a", 400, {{2000, 1000}, {6000, 1000}}, {"s0"}, {"b", "e"}, 100},
            {"b", 400, {{6000, 1000}, {10000, 1000}}, {"a", "e"}, {"c", "e", "r"}, 100},
            {"c", 400, {{10000, 1000}, {14000, 1000}}, {"b", "e", "r"}, {"t0"}, 100},
            {"t0", 100, {{14000, 1000}, {16000, 1000}}, {"c"}, {}},
            {"e", 1500, {{6000, 1000}, {8000, 5000}, {10000, 1000}}, {"a", "b"}, {"b", "c", "r"}},
            {"r", 300, {{10000, 1000}, {11000, 0}}, {"b", "c", "e"}, {}, 60},
        };
        if (!m_ramp) {
            town.pop_back();
            for (qortest::TownLink& l : town)
                for (std::vector<std::string>* list : {&l.start, &l.end})
                    list->erase(std::remove(list->begin(), list->end(), "r"), list->end());
        }
        return town;
    }
    // The ramp r from c's first node: a motorway junction there.
    bool m_ramp = false;
    // The town with the hierarchy, its road classes, and each link's extra keys.
    std::string Json(const std::map<std::string, std::string>& extra) const
    {
        std::string json = qortest::TownJson(Town());
        json.insert(json.find("\"levelShift\"", json.find("\"routing\"")), "\"hierarchy\": true, ");
        const std::map<std::string, std::string> kClasses = {
            {"a", "motorway"}, {"b", "motorway"}, {"c", "motorway"}, {"r", "ramp"}};
        for (const qortest::TownLink& l : Town()) {
            const std::string key = "\"name\": \"" + l.name + "\",";
            const auto found = extra.find(l.name);
            const auto cls = kClasses.find(l.name);
            json.insert(json.find(key) + key.size(),
                        " \"class\": \"" + (cls == kClasses.end() ? std::string("local") : cls->second) + "\"," +
                            (found == extra.end() ? std::string() : " " + found->second + ","));
        }
        return json;
    }
    bool Reopen(const std::string& json)
    {
        m_route.ReleaseRouteCalculationData();
        m_search.reset(new CRoutingDijkstra());
        m_pTools.reset();
        m_Map.Close();
        if (!m_Map.OpenJson(json)) {
            ADD_FAILURE() << m_Map.Error();
            return false;
        }
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        return bool(m_pTools);
    }
    // The route from the middle of s0 to the middle of t0, by link name (empty when none).
    std::vector<std::string> Route()
    {
        PlaceStart("s0", 0.5);
        PlaceDest("t0", 0.5);
        m_collection = CRouteCollectionData();
        m_route.ReleaseRouteCalculationData();
        std::vector<std::string> out;
        if (!Compute()) {
            ADD_FAILURE() << "error " << Error();
            return out;
        }
        std::map<uint64_t, std::string> names;
        for (const auto& named : m_Map.Tree().linkIds)
            names[named.second] = named.first;
        EXPECT_EQ(m_search->GetRoute(true, m_route), 0u);
        for (const IRCLink* l : m_route.GetRCData()->m_links)
            out.push_back(names[l->GetUUID()]);
        return out;
    }
};

TEST_F(ShortcutHoldsTest, WhatKeepsARouteOffALinkHoldsOnTheShortcutsOverIt)
{
    using TNames = std::vector<std::string>;
    const TNames over = {"s0", "a", "b", "c", "t0"}, bypass = {"s0", "a", "e", "c", "t0"};
    struct TCase {
        const char* what;
        std::map<std::string, std::string> extra;
        bool avoidToll;
        TNames expected;
        bool ramp;
    };
    // The turn ban as the map stores it: forward on b into c, backward on c from b (car and truck).
    const std::string banB = R"("cdm": [{"flags": 28, "to": "c"}])", banC = R"("cdm": [{"flags": 44, "to": "b"}])";
    const TCase kCases[] = {
        {"nothing on b", {}, true, over, false},
        {"a toll road, tolls avoided", {{"b", R"("attributes": 4096)"}}, true, bypass, false},
        {"a toll road, tolls allowed", {{"b", R"("attributes": 4096)"}}, false, over, false},
        {"closed to cars", {{"b", R"("attributes": 512)"}}, false, bypass, false},
        // Unpaved (a draw type) and a carpool lane (second attribute word bit 7): the shortcut's
        // routing flags word carries them.
        {"unpaved, unpaved roads avoided", {{"b", R"("drawType": 15)"}}, false, bypass, false},
        {"a carpool lane, carpool lanes avoided", {{"b", R"("secondAttributes": 128)"}}, false, bypass, false},
        {"the turn from b into c banned", {{"b", banB}, {"c", banC}}, false, bypass, false},
        // A motorway junction: b and c end their chains there anyway.
        {"the turn banned where a ramp joins", {{"b", banB}, {"c", banC}}, false, bypass, true},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.what);
        m_ramp = c.ramp;
        ASSERT_TRUE(Reopen(Json(c.extra)));
        ASSERT_GT(m_Map.Tree().hierarchy.shortcuts, 0u);
        m_prefs.avoidToll = c.avoidToll;
        m_prefs.avoidUnpaved = m_prefs.avoidCarpool = true;
        EXPECT_EQ(Route(), c.expected);
    }
}

// A river between rows 29 and 30 that only the last column bridges: waypoints 200 m apart (the
// 12,000-link row) need a way round the whole grid, more than the cap lets the search read.
TEST_F(LimitsModelTest, TheRowsCapEndsASearchWithError2AndTheDoubledDistanceRetryFindsThePath)
{
    roadnet::TGridOptions o;
    o.rows = 60;
    o.columns = 150;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    o.unified = false;
    const roadnet::Grid grid(o);
    roadnet::TNetwork river;
    river.nodes = grid.Network().nodes;
    grid.ForEachLink([&](uint32_t r, uint32_t c, bool east, uint32_t l) {
        if (east || r != 29 || c + 1 == o.columns)
            river.links.push_back(grid.Network().links[l]);
    });
    river.IndexMeetings();
    ASSERT_NO_FATAL_FAILURE(Open(river));
    const uint32_t s = Link("h29_10"), d = Link("h30_10");
    const uint64_t cheapest = Cheapest(s, d);
    ASSERT_NE(cheapest, RoadNetOracle::kUnreachable);

    EXPECT_FALSE(Search(s, d, 0));
    EXPECT_EQ(kRouteErrLinkLimit, Error());
    EXPECT_EQ(12000u, m_search->GetLimits().GetMaxTotalLinksToCheck());
    EXPECT_EQ(12000u, m_search->GetLimits().GetLinksRead());
    const uint32 next = m_search->GetNextFallbackMethods(0);
    EXPECT_EQ(uint32(kFallbackDoubleDistance), next);

    ASSERT_TRUE(Search(s, d, next)) << "error " << Error();
    EXPECT_EQ(1500000u, m_search->GetHashTable().m_initSize);
    EXPECT_GT(m_search->GetLimits().GetLinksRead(), 12000u);
    ASSERT_NO_FATAL_FAILURE(ExpectAPath(s, d));
    EXPECT_EQ(cheapest, uint64_t(m_search->GetMeetTracker().m_bestMeetCost));
}

} // namespace RoutingDijkstraLimitsModel_test
} // namespace
