#pragma once
// A motorway laid along one row of a grid, with exits onto the row beside it: the row's east links
// become a two-way motorway (draw type 0), the north links of every exitEvery-th column between
// the two rows become exit roads (draw type 8; the other crossings stay as they are), and the
// next row is the parallel road. Best on a grid without shortcuts (`unified` off), whose row
// links would no longer match their shortcut.
#include <RoadNet/Grid.h>
#include <RoadNet/Network.h>

#include <cstdint>
#include <vector>

namespace roadnet {

struct TMotorwayOptions {
    // The motorway's row; the parallel road runs along row + 1.
    uint32_t row = 0;
    uint32_t exitEvery = 8;
    // km/h both ways.
    uint32_t motorwaySpeed = 110, exitSpeed = 60, parallelSpeed = 70;
};

struct TMotorway {
    // The motorway's links west to east (a missing link of the grid leaves a gap), the exits'
    // links west to east, and the parallel road's links.
    std::vector<uint32_t> links, exits, parallel;
};

// Lays the motorway into net, which is grid's network or a copy of it.
TMotorway AddMotorway(const Grid& grid, TNetwork& net, const TMotorwayOptions& options);

} // namespace roadnet
