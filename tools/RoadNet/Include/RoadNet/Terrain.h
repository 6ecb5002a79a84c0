#pragma once
// What walkers and cyclists see of a network: road types 14 to 29 (footways, cycleways, tracks,
// stairs and the rest the cycling rules know), surface classes and elevation profiles. Drawn from
// a random stream of their own, so a network without them stays as it was.
#include <RoadNet/Network.h>

#include <cstdint>

namespace roadnet {

// The first and last road type of the walking and cycling ways.
constexpr uint32_t kDrawFirstWalkCycle = 14, kDrawLastWalkCycle = 29;

struct TTerrainOptions {
    uint32_t seed = 1;
    // Links per thousand given a road type of 14..29 (ferries and motorways keep theirs).
    uint32_t walkCyclePerMille = 0;
    // Surface classes drawn from 0..maxSurface per link (0: all 0).
    uint32_t maxSurface = 0;
    // Elevation samples stepM apart along each link (0: none), the last at its end; node heights
    // are drawn from 0..maxHeightM metres and each link climbs evenly between its two nodes, its
    // inner samples moved by up to noiseM either way.
    uint32_t stepM = 0;
    uint32_t maxHeightM = 0;
    uint32_t noiseM = 0;
};

// Sets draw types, surfaces and elevations of the network's links as the options ask, and the
// network's sample distance.
void AddTerrain(TNetwork& network, const TTerrainOptions& options);

// The samples of a link of lengthM climbing from startM to endM: at 0, stepM, 2 stepM, ... and
// the last at lengthM; two samples for a link no longer than a step.
std::vector<float> EvenProfile(uint32_t lengthM, uint32_t stepM, float startM, float endM);

} // namespace roadnet
