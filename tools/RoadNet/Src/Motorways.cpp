/*
 * Restyles links of an existing grid as a motorway along one row, a plain road along the next row
 * and exits between them, and returns their indices.
 */
#include <RoadNet/Motorways.h>

namespace roadnet {

namespace {

// One-way marks are cleared, so the link becomes open both ways at one speed.
void Set(TLink& l, uint32_t drawType, uint32_t speed)
{
    l.drawType = drawType;
    l.speed = l.reverseSpeed = speed;
    l.oneWay = 0;
}

} // namespace

TMotorway AddMotorway(const Grid& grid, TNetwork& net, const TMotorwayOptions& o)
{
    TMotorway m;
    const TGridOptions& g = grid.Options();
    if (o.row + 1 >= g.rows)
        return m;
    for (uint32_t c = 0; c < g.columns; ++c) {
        const uint32_t east = grid.East(grid.Node(o.row, c));
        if (east != Grid::kNone) {
            Set(net.links[east], kDrawMotorway, o.motorwaySpeed);
            m.links.push_back(east);
        }
        const uint32_t beside = grid.East(grid.Node(o.row + 1, c));
        if (beside != Grid::kNone) {
            Set(net.links[beside], kDrawPlain, o.parallelSpeed);
            m.parallel.push_back(beside);
        }
        // With exitEvery 3 the exits stand at columns 0, 3 and 6; 0 gives none and is tested
        // before the modulo.
        const uint32_t north = grid.North(grid.Node(o.row, c));
        if (north != Grid::kNone && o.exitEvery && c % o.exitEvery == 0) {
            Set(net.links[north], kDrawMotorwayLink, o.exitSpeed);
            m.exits.push_back(north);
        }
    }
    return m;
}

} // namespace roadnet
