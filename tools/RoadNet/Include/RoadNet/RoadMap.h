#pragma once
// A road map of about 10^6 links for long routes: a perturbed lattice of streets (three nodes to a
// level-12 tile side, about 543 x 282 km with the defaults, near the equator) whose every
// secondaryEvery-th row and column is a secondary road, every primaryEvery-th a primary and every
// trunkEvery-th a trunk road, the rest local streets, some of them curved, a few left out (gaps)
// and some one way; over it a few straight motorways east-west and north-south on their own nodes,
// crossing the streets without meeting them, joined to each other where they cross and to the
// streets by ramps every junctionEvery-th lattice line (both sides of the motorway). Every link
// has its road class and the level the class gives (motorway 0, trunk and ramp 1, primary 2,
// secondary 3, local 4) and its class's speed both ways. The links that do not lie in the largest
// part of the network in which every node reaches every other one (one-ways respected) are left
// out, so that a route exists between any two links.
//
// Seeded and deterministic: raw draws of std::mt19937 only.
#include <RoadNet/Network.h>

#include <cstdint>
#include <string>

namespace roadnet {

struct TRoadMapOptions {
    // Lattice nodes, rows south to north and columns west to east.
    uint32_t rows = 520, columns = 1000;
    uint32_t seed = 1;
    // Which lattice lines are arterials (an index divisible by the spacing; the widest wins).
    uint32_t secondaryEvery = 6, primaryEvery = 18, trunkEvery = 90;
    // Motorways spread evenly across the map, and the lattice lines between their junctions.
    uint32_t eastWestMotorways = 3, northSouthMotorways = 4;
    uint32_t junctionEvery = 12;
    // Local links left out, and local, secondary and primary links made one way, per thousand.
    uint32_t gapsPerMille = 70, oneWaysPerMille = 50;
    // Handed to the network: the writer builds the road hierarchy from the classes.
    bool hierarchy = false;
};

// km/h by class; local streets draw 30, 40 or 50.
constexpr uint32_t kRoadMapMotorwaySpeed = 120, kRoadMapTrunkSpeed = 100, kRoadMapPrimarySpeed = 80,
                   kRoadMapSecondarySpeed = 60, kRoadMapRampSpeed = 60;

struct TRoadMapStats {
    // Links by road class (indexed by ERoadClass).
    uint32_t links[7] = {};
    // Local links left out; one-way links; links left out as not in the largest connected part.
    uint32_t gaps = 0, oneWays = 0, cut = 0;
};

// The network; stats (when given) says what it holds.
TNetwork RoadMap(const TRoadMapOptions& options, TRoadMapStats* stats = nullptr);

// The options as a file-name-safe key, for caches of what is made from the network.
std::string RoadMapKey(const TRoadMapOptions& options);

} // namespace roadnet
