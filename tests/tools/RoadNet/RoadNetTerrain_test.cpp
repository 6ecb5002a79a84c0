// Walking and cycling terrain of a road network: road types 14 to 29, surfaces and elevation
// profiles laid out as the map stores them, and a network left without them unchanged.
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Terrain.h>

#include <gtest/gtest.h>

#include <set>

namespace {
namespace RoadNetTerrain_test {

using roadnet::EvenProfile;

// Samples lie at every multiple of the step below the length, plus one at the far end, with
// heights interpolated linearly by distance. The last interval may therefore be shorter than a
// step.
TEST(RoadNetTerrain, ProfilesFollowTheMapsSampleSpacing)
{
    struct Case {
        const char* name;
        uint32_t length, step;
        float start, end;
        std::vector<float> expected;
    };
    // In the first case the samples lie at 0, 100, 200 and 250 m, so the second is 10 * 100 / 250
    // = 4 and the third 8.
    const Case cases[] = {
        {"samples a step apart, the last at the end", 250, 100, 0, 10, {0, 4, 8, 10}},
        {"a link of one step has its two ends", 100, 100, 5, 7, {5, 7}},
        {"a link shorter than a step too", 40, 100, 5, 7, {5, 7}},
        {"no length", 0, 100, 3, 3, {3, 3}},
        {"no spacing, no samples", 250, 0, 0, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The floats are compared exactly, without a tolerance.
        EXPECT_EQ(EvenProfile(c.length, c.step, c.start, c.end), c.expected);
    }
}

TEST(RoadNetTerrain, WaysSurfacesAndHeightsThatAgreeAtTheNodes)
{
    roadnet::TGridOptions grid;
    grid.rows = grid.columns = 24;
    grid.ferriesPerMille = 20;
    grid.motorwaysPerMille = 20;
    roadnet::Grid g(grid);
    // A copy: g keeps the network without terrain, to compare with below.
    roadnet::TNetwork net = g.Network();
    roadnet::TTerrainOptions terrain;
    // 1000 per mille gives a walking or cycling type to every link that is neither ferry nor
    // motorway.
    terrain.walkCyclePerMille = 1000;
    terrain.maxSurface = 8;
    // A 120 m link then needs (120 + 49) / 50 + 1 = 4 samples: at 0, 50, 100 and 120 m.
    terrain.stepM = 50;
    terrain.maxHeightM = 300;
    roadnet::AddTerrain(net, terrain);

    std::set<uint32_t> types, surfaces;
    // -1 marks a node that no link has reached yet, which relies on heights of 0 or more.
    std::vector<float> height(net.nodes.size(), -1.0f);
    for (size_t i = 0; i < net.links.size(); ++i) {
        // Links are paired by index, so AddTerrain must keep their order.
        const roadnet::TLink& before = g.Network().links[i];
        const roadnet::TLink& l = net.links[i];
        if (before.IsFerry() || before.IsMotorway()) {
            EXPECT_EQ(l.drawType, before.drawType) << l.name;
        } else {
            EXPECT_GE(l.drawType, 14u);
            EXPECT_LE(l.drawType, 29u);
            types.insert(l.drawType);
        }
        surfaces.insert(l.surface);
        // One sample for each started 50 m, and the end.
        ASSERT_EQ(l.elevations.size(), (l.length ? (l.length + 49) / 50 : 1) + 1) << l.name << " " << l.length;
        for (bool atEnd : {false, true}) {
            const uint32_t node = atEnd ? l.to : l.from;
            const float h = atEnd ? l.elevations.back() : l.elevations.front();
            // The first link to reach a node sets the height the others must match exactly.
            if (height[node] < 0)
                height[node] = h;
            EXPECT_EQ(h, height[node]) << "links meeting at a node meet at one height";
        }
    }
    EXPECT_EQ(types.size(), 16u) << "every way of 14..29";
    EXPECT_EQ(surfaces.size(), 9u);
    // Nine distinct unsigned values, none above 8, means that each of 0 to 8 occurs.
    EXPECT_LE(*surfaces.rbegin(), 8u);

    const roadnet::TEdgeGraph edges = roadnet::BuildEdgeGraph(net);
    // Both directions of a link take its type and surface; one is checked on each.
    EXPECT_EQ(edges.vertices[roadnet::TEdgeGraph::Vertex(3, true)].drawType, net.links[3].drawType);
    EXPECT_EQ(edges.vertices[roadnet::TEdgeGraph::Vertex(3, false)].surface, net.links[3].surface);
}

TEST(RoadNetTerrain, WithoutOptionsTheNetworkStaysAsItWas)
{
    roadnet::TGridOptions grid;
    grid.rows = grid.columns = 8;
    roadnet::Grid g(grid);
    roadnet::TNetwork net = g.Network();
    // Default options must leave draw types alone and add neither surfaces nor samples.
    roadnet::AddTerrain(net, roadnet::TTerrainOptions());
    for (size_t i = 0; i < net.links.size(); ++i) {
        EXPECT_EQ(net.links[i].drawType, g.Network().links[i].drawType);
        EXPECT_EQ(net.links[i].surface, 0u);
        EXPECT_TRUE(net.links[i].elevations.empty());
    }
}

} // namespace RoadNetTerrain_test
} // namespace
