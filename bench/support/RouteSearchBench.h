#pragma once
// What the route search benchmarks over road networks (tools/RoadNet) share: the car preferences
// a search asks, pairs of links a given distance apart, waypoints on them, and per-query timing
// counters (a run times a list of queries once, in milliseconds).
#include <RoadNet/Network.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/LinkEvalTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace qorbench {

// Car preferences with what the search asks beyond the evaluators.
struct TRoutePrefs : qortest::LinkEvalPrefs {
    int GetCalculationType() const override { return 0; }
    bool GetOptimalRoute() const override { return false; }
    bool IsRoutingCostWithElevation() const override { return false; }
    int GetDepartureDirection() const override { return 0; }
    int GetDestinationDirection() const override { return 0; }
};

struct TRoutePair {
    uint32_t start = 0, dest = 0;
    double ps = 0.5, pd = 0.5;
};

// The point at position (0 its first node, 1 its last) on the chord of a link.
inline roadnet::TPoint PointOn(const roadnet::TNetwork& net, uint32_t link, double position)
{
    const roadnet::TLink& l = net.links[link];
    const roadnet::TPoint& a = net.nodes[l.from];
    const roadnet::TPoint& b = net.nodes[l.to];
    return {int64_t(double(a.first) + double(b.first - a.first) * position),
            int64_t(double(a.second) + double(b.second - a.second) * position)};
}

// A waypoint on the link of the opened map at position, its coordinates on the chord.
inline void PlaceOn(const qortest::RoutingMapTree& map, const roadnet::TNetwork& net, CRouteWaypoint& wp,
                    uint32_t link, double position)
{
    wp.SetLinkUUID(map.Id(net.links[link].name));
    wp.SetPositionOnLink(position);
    const roadnet::TPoint p = PointOn(net, link, position);
    CCoordinate c;
    c.SetVec2iN(pz::Vec2<int>(int(p.first), int(p.second)));
    wp.SetCoordinate(c);
    wp.SetCoordinateOnLink(c);
}

// Up to count pairs of links whose middles lie km apart (within a tenth), fixed by the seed.
inline std::vector<TRoutePair> PairsApart(const roadnet::TNetwork& net, double km, uint32_t count, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<TRoutePair> out;
    const uint32_t n = uint32_t(net.links.size());
    for (uint32_t tries = 0; n && out.size() < count && tries < 20000000; ++tries) {
        TRoutePair p;
        p.start = uint32_t(gen() % n);
        p.dest = uint32_t(gen() % n);
        p.ps = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
        p.pd = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
        const double d = roadnet::PolylineLength({PointOn(net, p.start, 0.5), PointOn(net, p.dest, 0.5)}) / 1000.0;
        if (p.start != p.dest && std::fabs(d - km) <= km / 10)
            out.push_back(p);
    }
    return out;
}

// One search between two waypoints of an opened map, with the records it reports into.
struct TRouteSearch {
    CRouteWaypoint start{0}, dest{0};
    CRouteCollectionData collection;
    CRouteProgressData progress;
    CRoutingDjkProgress::Info info;
    CRoutingDijkstra search;

    // SetInfo for car preferences, one route; false when the search cannot be set up.
    bool Prepare(const qortest::RoutingMapTree& map, const roadnet::TNetwork& net, CDBTools* tools,
                 const IRoutePreferencesData& prefs, const TRoutePair& pair)
    {
        PlaceOn(map, net, start, pair.start, pair.ps);
        PlaceOn(map, net, dest, pair.dest, pair.pd);
        info.m_segmentIndex = 0;
        info.m_progress = &progress;
        return tools && search.SetInfo(&start, &dest, &prefs, &collection, tools, info, nullptr, nullptr, 1, false,
                                       IRoutePreferencesModule::eAccessBoth, 0, false);
    }
};

inline double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// The run's time is the mean query; p50, p95 and the number of queries beside it.
inline void QueryTimeCounters(benchmark::State& state, const std::vector<double>& ms)
{
    double sum = 0;
    for (double t : ms)
        sum += t;
    state.SetIterationTime(ms.empty() ? 0 : sum / double(ms.size()) / 1000.0);
    state.counters["p50_ms"] = Percentile(ms, 0.5);
    state.counters["p95_ms"] = Percentile(ms, 0.95);
    state.counters["queries"] = double(ms.size());
}

} // namespace qorbench
