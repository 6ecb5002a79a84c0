#pragma once
// The charging graph's edge rules written out plainly over every pair of places of a flat route,
// without the module's grouping map, packed targets or resolving pass: the tests' reference list
// of edges and the benchmark's peer build.
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace qortest {

struct TEVEdge {
    uint32_t from, to;
    uint16_t arrival;
    uint32_t time;
    bool operator<(const TEVEdge& o) const
    {
        return from != o.from ? from < o.from : to != o.to ? to < o.to : arrival != o.arrival ? arrival < o.arrival : time < o.time;
    }
    bool operator==(const TEVEdge& o) const { return !(*this < o) && !(o < *this); }
};

inline int64_t EVRound(float v) { return v >= 0.0f ? int64_t(v + 0.5f) : int64_t(v - 0.5f); }

// Calls edge(TEVEdge) for every edge of the graph of module's parameters over route (all links
// flat) and stations, all of which lie on the route's links. Nodes are numbered place by place
// (places by link, stations on one link in list order), level by level. stopPastReach: a place
// whose base distance passes the reach ends the scan of later places, as the distance only grows.
template <class Sink>
void EVGraphEdges(const CRouteCalculationModule_RegularEV& m, const CBaseRoute& route,
                  const std::vector<IEVHelper::TStation>& stations, bool stopPastReach, Sink edge)
{
    const pz::deque<IRCLink*>& links = route.GetRCData()->m_links;
    const int32_t n = int32_t(links.size());
    std::vector<int64_t> dist(size_t(n) + 1, 0), time(size_t(n) + 1, 0);
    float t = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        time[size_t(i)] = EVRound(t);
        dist[size_t(i) + 1] = dist[size_t(i)] + links[size_t(i)]->GetLengthM();
        t += float(double(links[size_t(i)]->GetLengthM()) / links[size_t(i)]->GetSpeedMS());
    }
    time[size_t(n)] = EVRound(t);
    struct TPlace {
        int32_t key, distance;
        double temperature;
    };
    std::vector<size_t> order(stations.size());
    for (size_t s = 0; s < order.size(); ++s)
        order[s] = s;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return stations[a].linkIndex < stations[b].linkIndex; });
    std::vector<TPlace> places{{-1, 0, 20.0}};
    for (size_t s : order)
        places.push_back({stations[s].linkIndex, stations[s].distance, stations[s].temperature});
    places.push_back({n, 0, 20.0});
    std::vector<int32_t> keys;
    for (const TPlace& p : places)
        if (keys.empty() || keys.back() != p.key)
            keys.push_back(p.key);
    // Flat links: each metre -0.01, summed per pair of neighbouring keys.
    std::map<int32_t, float> pairTerm;
    for (size_t j = 0; j + 1 < keys.size(); ++j) {
        float term = 0.0f;
        for (int32_t l = std::max(keys[j], 0); l < keys[j + 1]; ++l)
            term += float(links[size_t(l)]->GetLengthM()) * -0.01f;
        pairTerm[keys[j]] = term;
    }
    const int levels = m.m_nMaxChargingPercents;
    for (size_t p1 = 0; p1 < places.size(); ++p1)
        for (int k = 0; k < levels; ++k) {
            const float level = p1 == 0 ? m.m_fStartSoC : m.m_chargingPercents[size_t(k)];
            const int64_t reach = EVRound(float(m.m_nRange) * (level - m.m_fMinStopSoC) / 100.0f);
            const TPlace& a = places[p1];
            const int32_t a1 = std::max(a.key, 0);
            const int64_t d1 = int64_t(a.distance * 1.4142135623730951);
            for (size_t p2 = p1 + 1; p2 < places.size(); ++p2) {
                const TPlace& b = places[p2];
                if (b.key == a.key)
                    continue;
                const int64_t base = dist[size_t(b.key)] + d1 - dist[size_t(a1)];
                if (stopPastReach && base > reach)
                    break;
                const int64_t leg = int64_t(b.distance * 1.4142135623730951) + base;
                if (leg < m.m_nMinLegDistance || leg > reach)
                    continue;
                float slope = 0.0f;
                for (auto it = pairTerm.find(a.key); it != pairTerm.end() && it->first < b.key; ++it)
                    slope += it->second;
                int64_t range = m.m_nRange - EVRound(slope / m.m_fSlopeDivisor);
                const double tsumD = a.temperature + b.temperature;
                if (std::fabs(tsumD) < 2e9) {
                    const int32_t tsum = int32_t(tsumD);
                    if (tsum <= 39 && tsum / 2 > -100) {
                        const int64_t r = EVRound(float(20 - tsum / 2) * 30.0f / 40.0f);
                        if (r >= 1 && r <= 99)
                            range = (100 - r) * range / 100;
                    }
                }
                const int64_t legTime = EVRound(float(leg) / 13.9f) + EVRound(float(d1) / 13.9f) +
                                        time[size_t(b.key)] - time[size_t(a1)];
                const float arrival = level - float(leg) * 100.0f / float(range);
                const float limit = p2 + 1 == places.size() ? m.m_fMinDestinationSoC : m.m_fMinStopSoC;
                for (int k2 = 0; k2 < levels; ++k2)
                    if (arrival <= m.m_chargingPercents[size_t(k2)] && arrival >= limit)
                        edge(TEVEdge{uint32_t(p1 * size_t(levels) + size_t(k)), uint32_t(p2 * size_t(levels) + size_t(k2)),
                                     uint16_t(EVRound(arrival * 600.0f)), uint32_t(legTime)});
            }
        }
}

} // namespace qortest
