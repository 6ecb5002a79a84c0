// The road map of the long-route benchmark: its classes, levels, speeds, gaps and one-ways in the
// shares it promises, motorways that meet the streets only at their ramps, any link reachable
// from any other on its edge-based graph, a description the writer accepts, and the default size.
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/OsmXml.h>
#include <RoadNet/RoadMap.h>
#include <RoadNet/RoutingDescription.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RoadMap_test {

using namespace roadnet;

TRoadMapOptions Small(uint32_t seed = 3)
{
    TRoadMapOptions o;
    o.rows = 90;
    o.columns = 180;
    o.seed = seed;
    return o;
}

bool Same(const TNetwork& a, const TNetwork& b)
{
    if (a.nodes != b.nodes || a.links.size() != b.links.size())
        return false;
    for (size_t i = 0; i < a.links.size(); ++i) {
        const TLink& x = a.links[i];
        const TLink& y = b.links[i];
        if (x.name != y.name || x.from != y.from || x.to != y.to || x.via != y.via || x.length != y.length ||
            x.oneWay != y.oneWay || x.speed != y.speed || x.roadClass != y.roadClass)
            return false;
    }
    return true;
}

TEST(RoadMap, SameSeedSameMapOtherSeedOtherMap)
{
    const TNetwork a = RoadMap(Small(3)), b = RoadMap(Small(3)), c = RoadMap(Small(4));
    EXPECT_TRUE(Same(a, b));
    EXPECT_FALSE(Same(a, c));
    EXPECT_EQ(RoadMapKey(Small(3)), RoadMapKey(Small(3)));
    EXPECT_NE(RoadMapKey(Small(3)), RoadMapKey(Small(4)));
    TRoadMapOptions h = Small(3);
    h.hierarchy = true;
    EXPECT_NE(RoadMapKey(Small(3)), RoadMapKey(h));
    EXPECT_TRUE(RoadMap(h).hierarchy);
    EXPECT_FALSE(a.hierarchy);
}

// Every link's class gives its level, draw type and speed; about four links in five are local
// streets, about one in twenty is one way, and the motorways are there with their ramps.
TEST(RoadMap, ClassesLevelsSpeedsAndShares)
{
    TRoadMapStats stats;
    const TNetwork net = RoadMap(Small(), &stats);
    const struct {
        ERoadClass cls;
        uint32_t level, drawType, speed;
    } classes[] = {
        {ERoadClass::Motorway, 0, kDrawMotorway, kRoadMapMotorwaySpeed},
        {ERoadClass::Trunk, 1, kDrawPlain, kRoadMapTrunkSpeed},
        {ERoadClass::Ramp, 1, kDrawMotorwayLink, kRoadMapRampSpeed},
        {ERoadClass::Primary, 2, kDrawPlain, kRoadMapPrimarySpeed},
        {ERoadClass::Secondary, 3, kDrawPlain, kRoadMapSecondarySpeed},
        {ERoadClass::Local, 4, kDrawPlain, 0},
    };
    uint32_t counted[7] = {}, oneWays = 0;
    for (const TLink& l : net.links) {
        SCOPED_TRACE(l.name);
        const auto c = std::find_if(std::begin(classes), std::end(classes), [&](const auto& k) { return k.cls == l.roadClass; });
        ASSERT_NE(c, std::end(classes));
        EXPECT_EQ(c->level, l.level);
        EXPECT_EQ(c->drawType, l.drawType);
        if (c->speed)
            EXPECT_EQ(c->speed, l.speed);
        else
            EXPECT_TRUE(l.speed == 30 || l.speed == 40 || l.speed == 50);
        EXPECT_EQ(l.speed, l.reverseSpeed);
        const bool mayBeOneWay =
            l.roadClass == ERoadClass::Local || l.roadClass == ERoadClass::Secondary || l.roadClass == ERoadClass::Primary;
        EXPECT_TRUE(l.oneWay == 0 || mayBeOneWay);
        ++counted[size_t(l.roadClass)];
        oneWays += l.oneWay != 0;
    }
    for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ(stats.links[k], counted[k]) << k;
    EXPECT_EQ(stats.oneWays, oneWays);
    const double n = double(net.links.size());
    EXPECT_NEAR(counted[size_t(ERoadClass::Local)] / n, 0.8, 0.05);
    EXPECT_NEAR(oneWays / n, 0.05, 0.015);
    EXPECT_NEAR(stats.gaps / double(stats.gaps + counted[size_t(ERoadClass::Local)]), 0.07, 0.015);
    for (ERoadClass c : {ERoadClass::Motorway, ERoadClass::Trunk, ERoadClass::Ramp, ERoadClass::Primary,
                         ERoadClass::Secondary})
        EXPECT_GT(counted[size_t(c)], 0u) << int(c);
    // Few links fall outside the largest connected part.
    EXPECT_LT(stats.cut, net.links.size() / 100);
}

// A motorway node meets motorway links and ramps only (the streets pass under it), and a
// motorway's junctions lie junctionEvery lattice lines (about 6.5 km) apart.
TEST(RoadMap, MotorwaysMeetStreetsOnlyAtRamps)
{
    const TNetwork net = RoadMap(Small());
    std::vector<TPoint> junctions;
    for (uint32_t i = 0; i < net.links.size(); ++i) {
        const TLink& l = net.links[i];
        if (l.roadClass != ERoadClass::Motorway)
            continue;
        for (uint32_t node : {l.from, l.to})
            for (uint32_t other : net.meeting[node]) {
                const ERoadClass c = net.links[other].roadClass;
                EXPECT_TRUE(c == ERoadClass::Motorway || c == ERoadClass::Ramp) << l.name << " meets " << net.links[other].name;
                if (c == ERoadClass::Ramp && net.links[other].from == node && l.from == node && l.name.compare(0, 3, "me0") == 0)
                    junctions.push_back(net.nodes[node]);
            }
    }
    std::sort(junctions.begin(), junctions.end());
    junctions.erase(std::unique(junctions.begin(), junctions.end()), junctions.end());
    ASSERT_GE(junctions.size(), 5u);
    for (size_t k = 1; k < junctions.size(); ++k) {
        const double km = PolylineLength({junctions[k - 1], junctions[k]}) / 1000.0;
        EXPECT_NEAR(km, 6.5, 0.2) << k;
    }
}

// From some link every link can be reached, and every link reaches it, on the edge-based graph
// (no U-turn at a node): a route exists between any two links. With many gaps and one-ways, too,
// where pockets that can be entered and not left (or the other way) are many.
class RoadMapReach : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(RoadMapReach, AnyLinkReachesAnyOther)
{
    TRoadMapOptions o = Small(5);
    o.gapsPerMille = GetParam().first;
    o.oneWaysPerMille = GetParam().second;
    TRoadMapStats stats;
    const TNetwork net = RoadMap(o, &stats);
    if (o.gapsPerMille > 100) {
        EXPECT_GT(stats.cut, 0u);
    }
    const TEdgeGraph g = BuildEdgeGraph(net);
    std::vector<std::vector<uint32_t>> back(g.vertices.size());
    for (const TEdge& e : g.edges)
        back[e.to].push_back(e.from);
    const auto reached = [&](bool forward) {
        std::vector<bool> seen(g.vertices.size(), false);
        const uint32_t root = TEdgeGraph::Vertex(0, net.links[0].Allows(true));
        std::vector<uint32_t> todo{root};
        seen[root] = true;
        while (!todo.empty()) {
            const uint32_t v = todo.back();
            todo.pop_back();
            const auto visit = [&](uint32_t w) {
                if (!seen[w]) {
                    seen[w] = true;
                    todo.push_back(w);
                }
            };
            if (forward)
                for (uint32_t k = g.firstEdge[v]; k < g.firstEdge[v + 1]; ++k)
                    visit(g.edges[k].to);
            else
                for (uint32_t w : back[v])
                    visit(w);
        }
        return seen;
    };
    const std::vector<bool> from = reached(true), to = reached(false);
    uint32_t unreachable = 0, stuck = 0;
    for (uint32_t l = 0; l < net.links.size(); ++l) {
        unreachable += !from[TEdgeGraph::Vertex(l, true)] && !from[TEdgeGraph::Vertex(l, false)];
        stuck += !to[TEdgeGraph::Vertex(l, true)] && !to[TEdgeGraph::Vertex(l, false)];
    }
    EXPECT_EQ(0u, unreachable);
    EXPECT_EQ(0u, stuck);
}

INSTANTIATE_TEST_SUITE_P(RoadMap, RoadMapReach,
                         ::testing::Values(std::make_pair(70u, 50u), std::make_pair(300u, 300u), std::make_pair(450u, 150u)));

// The writer's rule (connections within a tile of each other) holds, curved streets included.
TEST(RoadMap, DescriptionIsAccepted)
{
    TRoadMapOptions o = Small(7);
    o.rows = 40;
    o.columns = 60;
    std::string error;
    EXPECT_FALSE(RoutingDescription(RoadMap(o), error).empty()) << error;
}

// The .osm file the routino peer reads tags each road by its class, so that its router weighs
// motorways, trunks, arterials and streets as the map's levels do; the class reads back.
TEST(RoadMap, TheOsmFileTagsEachRoadByItsClass)
{
    TRoadMapOptions o = Small(5);
    o.rows = 40;
    o.columns = 60;
    o.eastWestMotorways = o.northSouthMotorways = 1;
    o.junctionEvery = 6;
    const TNetwork net = RoadMap(o);
    TNetwork back;
    std::string error;
    ASSERT_TRUE(ReadOsmTown(OsmXml(net), back, error)) << error;
    ASSERT_EQ(back.links.size(), net.links.size());
    uint32_t seen[7] = {};
    for (size_t i = 0; i < net.links.size(); ++i) {
        EXPECT_EQ(int(back.links[i].roadClass), int(net.links[i].roadClass)) << net.links[i].name;
        ++seen[size_t(net.links[i].roadClass)];
    }
    for (ERoadClass c : {ERoadClass::Motorway, ERoadClass::Ramp, ERoadClass::Primary, ERoadClass::Secondary,
                         ERoadClass::Local})
        EXPECT_GT(seen[size_t(c)], 0u) << int(c);
}

// The defaults: about 10^6 links over more than 500 km, within the writer's 10^6 tiles.
TEST(RoadMap, DefaultSizeAndSpan)
{
    TRoadMapStats stats;
    const TNetwork net = RoadMap(TRoadMapOptions(), &stats);
    EXPECT_GT(net.links.size(), 900000u);
    EXPECT_LT(net.links.size(), 1100000u);
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const TPoint& p : net.nodes) {
        x0 = std::min(x0, p.first), y0 = std::min(y0, p.second);
        x1 = std::max(x1, p.first), y1 = std::max(y1, p.second);
    }
    EXPECT_GT(PolylineLength({{x0, y0}, {x1, y0}}), 520000u);
    EXPECT_GT(PolylineLength({{x0, y0}, {x1, y1}}), 580000u);
    const int64_t tiles = (TileColumn({x1, y1}) - TileColumn({x0, y0}) + 1) * (TileRow({x1, y1}) - TileRow({x0, y0}) + 1);
    EXPECT_LT(tiles, 1000000);
    EXPECT_LT(stats.cut, net.links.size() / 100);
}

} // namespace RoadMap_test
} // namespace
