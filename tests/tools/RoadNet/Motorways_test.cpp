/*
 * Lays a motorway over a regular grid network and checks the links it changes against the grid's
 * own numbering. AddMotorway alters the copied network and returns the links it used, while the
 * grid stays as it was and serves as the reference. The tests cover a row inside the grid and the
 * last row, where nothing may change.
 */
#include <RoadNet/Grid.h>
#include <RoadNet/Motorways.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace Motorways_test {

using namespace roadnet;

// A square grid with link dropping and one-way streets switched off, so the expected link numbers
// and the two-way check do not depend on either.
Grid Plain(uint32_t side)
{
    TGridOptions o;
    o.rows = o.columns = side;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    o.unified = false;
    return Grid(o);
}

// The row's east links become a two-way motorway, the north links of every exitEvery-th column
// off it exits, the next row's east links the parallel road; nothing else changes.
TEST(Motorways, LaysMotorwayExitsAndParallelRoad)
{
    const Grid grid = Plain(10);
    TNetwork net = grid.Network();
    TMotorwayOptions o;
    o.row = 4;
    o.exitEvery = 3;
    const TMotorway m = AddMotorway(grid, net, o);
    std::vector<uint32_t> motorway, exits, parallel;
    for (uint32_t c = 0; c < 10; ++c) {
        // The last column has no link to the east, so ten columns give nine motorway links; exits
        // still stand at columns 0, 3, 6 and 9.
        if (c + 1 < 10) {
            motorway.push_back(grid.East(grid.Node(4, c)));
            parallel.push_back(grid.East(grid.Node(5, c)));
        }
        if (c % 3 == 0)
            exits.push_back(grid.North(grid.Node(4, c)));
    }
    EXPECT_EQ(motorway, m.links);
    EXPECT_EQ(exits, m.exits);
    EXPECT_EQ(parallel, m.parallel);
    const struct {
        const std::vector<uint32_t>& links;
        uint32_t drawType, speed;
    } rows[] = {{m.links, kDrawMotorway, 110}, {m.exits, kDrawMotorwayLink, 60}, {m.parallel, kDrawPlain, 70}};
    // Marks the links already checked, so the loop below can compare the remaining ones with the
    // untouched grid.
    std::vector<bool> laid(net.links.size());
    for (const auto& r : rows)
        for (uint32_t l : r.links) {
            SCOPED_TRACE(l);
            laid[l] = true;
            EXPECT_EQ(r.drawType, net.links[l].drawType);
            EXPECT_EQ(r.speed, net.links[l].speed);
            EXPECT_EQ(r.speed, net.links[l].reverseSpeed);
            EXPECT_EQ(0u, net.links[l].oneWay);
        }
    for (size_t l = 0; l < net.links.size(); ++l)
        if (!laid[l]) {
            EXPECT_EQ(grid.Network().links[l].drawType, net.links[l].drawType) << l;
            EXPECT_EQ(grid.Network().links[l].speed, net.links[l].speed) << l;
        }
}

// The last row has no row beside it: nothing is laid.
TEST(Motorways, LastRowLaysNothing)
{
    const Grid grid = Plain(6);
    TNetwork net = grid.Network();
    TMotorwayOptions o;
    // Rows count from 0, so 5 is the last of six.
    o.row = 5;
    const TMotorway m = AddMotorway(grid, net, o);
    EXPECT_TRUE(m.links.empty() && m.exits.empty() && m.parallel.empty());
    for (size_t l = 0; l < net.links.size(); ++l)
        EXPECT_EQ(grid.Network().links[l].drawType, net.links[l].drawType);
}

} // namespace Motorways_test
} // namespace
