#pragma once
// What the route search's benchmarks on road networks share beside RouteSearchBench.h: waypoints
// on the chord of a link and pairs of links a distance apart.
#include <RoadNet/Network.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/RoadNetWaypoints.h"
#include "support/RoutingMapTestSupport.h"

#include <cmath>
#include <random>
#include <vector>

namespace qorbench {

// Two links and the waypoints' positions on them (fractions from the first node).
struct TLinkPair {
    uint32_t start = 0, dest = 0;
    double ps = 0.5, pd = 0.5;
};

// Waypoints on the chord of a link.
inline roadnet::TPoint ChordPoint(const roadnet::TNetwork& net, uint32_t link, double position)
{
    return qortest::NetworkLinkPoint(net, link, position);
}
inline void PlaceOn(const roadnet::TNetwork& net, const qortest::RoutingMapTree& map, CRouteWaypoint& wp,
                    uint32_t link, double position)
{
    qortest::PlaceOnNetworkLink(wp, map, net, link, position);
}

// Pairs of links whose middles lie km apart (within a tenth), fixed by the seed.
inline std::vector<TLinkPair> LinkPairs(const roadnet::TNetwork& net, double km, uint32_t count, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<TLinkPair> out;
    const uint32_t n = uint32_t(net.links.size());
    for (uint32_t tries = 0; out.size() < count && tries < 20000000; ++tries) {
        TLinkPair p;
        p.start = uint32_t(gen() % n);
        p.dest = uint32_t(gen() % n);
        p.ps = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
        p.pd = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
        const double d =
            roadnet::PolylineLength({ChordPoint(net, p.start, 0.5), ChordPoint(net, p.dest, 0.5)}) / 1000.0;
        if (p.start != p.dest && std::fabs(d - km) <= km / 10)
            out.push_back(p);
    }
    return out;
}

} // namespace qorbench
