// The electric-vehicle pass: the stations along the state's last route, the charging graph over
// them, its cheapest path and the stops it leaves on the route's first link.
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <API/RoutePreferences.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Profiler.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <queue>
#include <utility>

namespace {

// GetChargingStations returns this when it was cancelled; DoTransition turns it into
// kErrCancelled, whatever the route preferences say.
constexpr int32 kStationsCancelled = -3;
constexpr int32 kErrCancelled = 11;
constexpr int32 kErrMissingData = 15;
constexpr double kSqrt2 = 1.4142135623730951;
// Metres per second at which the detours and legs are driven.
constexpr float kLegSpeed = 13.9f;

// Half away from zero.
inline int64 RoundF(float v) { return v >= 0.0f ? int64(v + 0.5f) : int64(v - 0.5f); }

// A straight offset from the route is stretched by the root of two, so 1000 becomes 1414. The cast
// drops the fraction, and the int64 result leaves room for distances near the int32 limit.
inline int64 Detour(int32 distance) { return int64(double(distance) * kSqrt2); }

// The elevation at one end of link, in travel order; fallback when its record holds none.
float LinkElevation(CDBTools* tools, DBReader::TLinkRoutingDataEx& record, const IRCLink& link, bool atEnd,
                    float fallback)
{
    // The null test must stay first, as the later terms use tools. The caller passes one record
    // for a whole walk, so each call overwrites what the previous one read.
    if (!tools || !tools->ReadLinkRouteData(&record, int64(link.GetUUID())) || !DBReader::HasRoutingData(record) ||
        !record.pElvSamples || record.unElvSampleCount == 0)
        return fallback;
    // Samples are stored in the link's own direction. On an inverse link the travel end is
    // therefore sample 0 and the travel start is the last sample.
    const bool last = atEnd != link.GetInverse();
    return record.pElvSamples[last ? record.unElvSampleCount - 1 : 0];
}

} // namespace

CRouteCalculationModule_RegularEV::CRouteCalculationModule_RegularEV()
{
    // A curve of N segments has N + 1 breakpoints and N factors. The factors of each curve average
    // 1, so a charge from 0 to 100 percent takes exactly the full time computed in
    // CalculateRechargeTime; the upper percents cost more of it than the lower ones.
    static const float dcBreakpoints[6] = {0.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f};
    static const float dcFactors[5] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    static const float acBreakpoints[4] = {0.0f, 10.0f, 90.0f, 100.0f};
    static const float acFactors[3] = {0.8f, 1.0f, 1.2f};
    std::copy(dcBreakpoints, dcBreakpoints + 6, m_dcBreakpoints);
    std::copy(dcFactors, dcFactors + 5, m_dcFactors);
    std::copy(acBreakpoints, acBreakpoints + 4, m_acBreakpoints);
    std::copy(acFactors, acFactors + 3, m_acFactors);
    // Both limits are in radians, about 15 and 30 degrees, because CreateEVGraph compares them
    // with an atan2 result.
    m_fGentleSlope = 0.2617994f;
    m_fSteepSlope = 0.5235988f;
}

// Returns the share of a link's length that is added to the range used when climbing (positive) or
// given back (negative). A climb costs ten times what a descent of the same steepness returns.
float CRouteCalculationModule_RegularEV::SlopeFactor(float angle, float gentle, float steep)
{
    if (angle > 0.0f)
        return angle < gentle ? 0.1f : angle < steep ? 0.15f : 0.2f;
    // An angle of 0 also lands here and yields -0.01.
    return angle > -gentle ? -0.01f : angle > -steep ? -0.015f : -0.02f;
}

void CRouteCalculationModule_RegularEV::SetCarData(const qor::EVProfile& profile)
{
    m_connectors.clear();
    // Splits the mask into single bits, because CalculateRechargeTime matches a plug by equality.
    // A mask of 5 gives the entries 1 and 4; bits above 4096 are ignored.
    for (uint32 bit = 1; bit <= 4096; bit <<= 1)
        if (profile.connectors & bit)
            m_connectors.push_back(bit);
    m_nBatteryCapacity = profile.value11;
    m_nMaxChargingPower = profile.value12;
    m_nRange = profile.value13;
    // The profile holds shares from 0 to 1, while every level in this class is in percent: 0.8
    // becomes 80.
    m_fStartSoC = profile.share5 * 100.0f;
    m_fMinDestinationSoC = profile.share6 * 100.0f;
    m_fMinStopSoC = profile.share7 * 100.0f;
    m_nMinLegDistance = 90000;
    m_nMinChargingTime = 600;
    m_fSlopeDivisor = 0.85f;
    m_plan.clear();
    // The target levels are 20, 30 and so on up to 100. They must be whole numbers in ascending
    // order: CreateEVGraph packs them as integers, compares them back for equality, and relies on
    // the last one being 100 for the destination.
    m_nMaxChargingPercents = 9;
    m_chargingPercents.clear();
    for (int k = 0; k < m_nMaxChargingPercents; ++k)
        m_chargingPercents.push_back(k + 1 == m_nMaxChargingPercents ? 100.0f : 20.0f + 10.0f * float(k));
}

// Builds one node per place and charge level, then the drivable legs between them as edges.
// SetCarData must have run before, since the levels, the range and the limits come from it.
void CRouteCalculationModule_RegularEV::CreateEVGraph(const CBaseRoute* route,
                                                      const pz::deque<IEVHelper::TStation>& given)
{
    pz::MethodBenchmarker bench(PZ_FUNC_NAME, __LINE__);
    m_nodes.clear();
    m_graphStations.clear();
    m_nNodeCount = 0;
    m_nRouteLength = 0;
    // No route is a route without links.
    const pz::deque<IRCLink*>* routeLinks = route ? &route->GetRCData()->m_links : nullptr;
    const int32 n = routeLinks ? int32(routeLinks->size()) : 0;
    const auto links = [routeLinks](size_t i) -> const IRCLink& { return *(*routeLinks)[i]; };
    // Takes the smaller of the count and the table size, so that no index below can run past
    // m_chargingPercents.
    const int levels = std::max<int32>(0, std::min<int32>(m_nMaxChargingPercents, int32(m_chargingPercents.size())));

    // The route profile at every link boundary.
    pz::vector<uint32> distance, time;
    // Entry i belongs to the start of link i and entry n to the end of the route, hence n + 1
    // entries. The distance or time between two links is then a plain difference.
    pz::vector<float> elevation;
    distance.assign(size_t(n) + 1, 0u);
    time.assign(size_t(n) + 1, 0u);
    elevation.assign(size_t(n) + 1, 0.0f);
    {
        DBReader::TLinkRoutingDataEx record(m_pDBTools ? m_pDBTools->GetReaderPtr()
                                                       : pz::shared_ptr<DBReader::CDBReader>());
        uint32 distanceSum = 0;
        float timeSum = 0.0f;
        float last = 0.0f;
        for (int32 i = 0; i < n; ++i) {
            const IRCLink& link = links(size_t(i));
            distance[size_t(i)] = distanceSum;
            // The running sum is rounded, not each link's time, so rounding errors do not pile up
            // along the route.
            time[size_t(i)] = uint32(RoundF(timeSum));
            // A link without elevation data repeats the last known value, so the gap counts as
            // flat and the whole step falls on the next link that has data.
            last = LinkElevation(m_pDBTools, record, link, false, last);
            elevation[size_t(i)] = last;
            distanceSum += link.GetLengthM();
            // A link without a speed has no time to add (and no division by zero).
            if (link.GetSpeedMS() > 0.0)
                timeSum += float(double(link.GetLengthM()) / link.GetSpeedMS());
        }
        distance[size_t(n)] = distanceSum;
        time[size_t(n)] = uint32(RoundF(timeSum));
        elevation[size_t(n)] = n > 0 ? LinkElevation(m_pDBTools, record, links(size_t(n) - 1), true, last) : 0.0f;
        m_nRouteLength = int32(distanceSum);
    }

    // The places by link; a station off the route's links, or past what a packed target holds,
    // cannot be placed and is left out.
    for (const IEVHelper::TStation& station : given)
        if (station.linkIndex >= 0 && station.linkIndex < n && m_graphStations.size() < kMaxStations)
            m_graphStations.push_back(station);
    const int32 stationCount = int32(m_graphStations.size());
    m_nodes.reserve(size_t(levels) * (size_t(stationCount) + 2));

    // The map sorts places by link. Key -1 puts the origin before stations on link 0, and key n
    // puts the destination after the last link. Stations on the same link share an entry and so
    // never get an edge between them.
    std::map<int32, pz::vector<EVRStation>> grouped;
    EVRStation origin;
    origin.station.linkIndex = 0;
    origin.station.temperature = 20.0;
    origin.station.segment = -1;
    origin.index = -1;
    grouped[-1].push_back(origin);
    for (int32 s = 0; s < stationCount; ++s) {
        EVRStation place;
        place.station = m_graphStations[size_t(s)];
        place.index = s;
        grouped[place.station.linkIndex].push_back(place);
    }
    EVRStation destination = origin;
    // One past the last station. Neither end has an entry in m_graphStations, so indexing it with
    // the station of an end node is not allowed.
    destination.index = stationCount;
    grouped[n].push_back(destination);

    // These pointers refer into grouped, which must not change from here on.
    pz::vector<std::pair<int32, const pz::vector<EVRStation>*>> entries;
    for (const auto& entry : grouped)
        entries.emplace_back(entry.first, &entry.second);
    const size_t m = entries.size();

    // Slope term between consecutive entries.
    pz::vector<float> slope;
    slope.assign(m, 0.0f);
    for (size_t j = 0; j + 1 < m; ++j) {
        float term = 0.0f;
        // The origin's key -1 is no link index, so its stretch starts at link 0.
        for (int32 l = std::max(entries[j].first, 0); l < entries[j + 1].first; ++l) {
            const uint32 length = links(size_t(l)).GetLengthM();
            const float angle = float(std::atan2(double(elevation[size_t(l) + 1]) - double(elevation[size_t(l)]),
                                                 double(length)));
            // A 1000 m link that rises 100 m has an angle of about 0.1, below the gentle limit,
            // and adds 1000 * 0.1 = 100.
            term += float(length) * SlopeFactor(angle, m_fGentleSlope, m_fSteepSlope);
        }
        slope[j] = term;
    }

    // The nesting order of entry, place and level fixes the node indices. Node 0 is the origin and
    // the last node is the destination at 100 percent; CalculateRoute and the forward pass below
    // both depend on that.
    for (size_t j = 0; j < m; ++j) {
        const int32 a1 = std::max(entries[j].first, 0);
        for (const EVRStation& p1 : *entries[j].second) {
            const int64 d1 = Detour(p1.station.distance);
            const int64 detourTime = RoundF(float(d1) / kLegSpeed);
            for (int k = 0; k < levels; ++k) {
                EVRNode node;
                node.index = int32(m_nodes.size());
                node.station = p1.index;
                node.plugs = p1.station.plugs;
                // Every origin node has the start level, so the search needs only the first of
                // them.
                node.level = p1.index == -1 ? m_fStartSoC : m_chargingPercents[size_t(k)];
                // Metres that can be driven before the level falls to the stop minimum. With a
                // range of 400000, level 80 and minimum 20 this is 240000.
                const int64 reach = RoundF(float(m_nRange) * (node.level - m_fMinStopSoC) / 100.0f);
                float slopeSum = 0.0f;
                for (size_t j2 = j + 1; j2 < m; ++j2) {
                    // Must be added before any skip or break, since the climb of each stretch
                    // passed counts for the later places too.
                    slopeSum += slope[j2 - 1];
                    const int32 a2 = entries[j2].first;
                    const int64 base = int64(distance[size_t(a2)]) + d1 - int64(distance[size_t(a1)]);
                    // Entries are in route order, so base only grows and no later entry can be
                    // within reach either.
                    if (base > reach)
                        break;
                    const int64 baseTime = detourTime + int64(time[size_t(a2)]) - int64(time[size_t(a1)]);
                    const bool last = j2 + 1 == m;
                    const float limit = last ? m_fMinDestinationSoC : m_fMinStopSoC;
                    for (const EVRStation& p2 : *entries[j2].second) {
                        const int64 leg = Detour(p2.station.distance) + base;
                        // The minimum leg also holds for the leg to the destination.
                        if (leg < m_nMinLegDistance || leg > reach)
                            continue;
                        // Starts again from the nominal range for each pair, because the
                        // temperature cut below belongs to this pair alone. A slope sum of 100
                        // takes 100 / 0.85, rounded to 118 m.
                        int64 range = int64(m_nRange) - RoundF(slopeSum / m_fSlopeDivisor);
                        // A sum past int32 (a missing forecast is the largest double) is warm.
                        const double tsumD = p1.station.temperature + p2.station.temperature;
                        // Converting a double outside int32 is undefined, so the bounds are tested
                        // before the cast.
                        if (tsumD > -2147483649.0 && tsumD < 2147483648.0) {
                            const int32 tsum = int32(tsumD);
                            const int32 t = tsum / 2;
                            if (float(t) > -100.0f && tsum <= 39) {
                                // The mean of the two temperatures lowers the range by 0.75
                                // percent per degree below 20. Stations at 4 and 6 degrees give t
                                // = 5 and r = 11, so 400000 m becomes 356000 m.
                                const int64 r = RoundF(float(20 - t) * 30.0f / 40.0f);
                                if (r >= 1 && r <= 99)
                                    range = (100 - r) * range / 100;
                            }
                        }
                        const int64 legTime = RoundF(float(leg) / kLegSpeed) + baseTime;
                        // From level 80, a leg of 100000 m with a range of 356000 m arrives at
                        // about 51.9.
                        const float arrival = node.level - float(leg) * 100.0f / float(range);
                        for (int k2 = 0; k2 < levels; ++k2) {
                            const float target = m_chargingPercents[size_t(k2)];
                            // Charging cannot lower the level, so targets below the arrival are
                            // dropped. An arrival of 51.9 gets edges to 60, 70, 80, 90 and 100.
                            if (arrival > target || arrival < limit)
                                continue;
                            EVREdge edge;
                            // The target's node may not exist yet, so level and station are packed
                            // for now: level 80 at station 7 is 80 << 16 | 7. The forward pass
                            // replaces this with the node index.
                            edge.target = uint32(int32(target)) << 16 | (uint32(p2.index) & 0xFFFFu);
                            // Stored in steps of 1/600 percent; 100 percent is 60000 and still
                            // fits 16 bits. EVRDijkstra divides by the same 600.
                            edge.arrival = uint16(RoundF(arrival * 600.0f));
                            edge.time = uint32(legTime);
                            node.edges.push_back(edge);
                        }
                    }
                }
                m_nodes.push_back(std::move(node));
            }
        }
    }

    // Targets to node indices, in one forward pass: edges are made in node order.
    for (size_t u = 0; u < m_nodes.size(); ++u) {
        pz::vector<EVREdge>& edges = m_nodes[u].edges;
        // Targets lie behind their source and rise from edge to edge, so the cursor never goes
        // back. Reordering the loops that make nodes or edges would make this search miss targets.
        size_t cursor = u + 1, kept = 0;
        for (size_t e = 0; e < edges.size(); ++e) {
            const uint32 packed = edges[e].target;
            const uint32 station = packed & 0xFFFFu;
            const float level = float(packed >> 16);
            size_t v = cursor;
            while (v < m_nodes.size() &&
                   !((uint32(m_nodes[v].station) & 0xFFFFu) == station && m_nodes[v].level == level))
                ++v;
            const bool found = v < m_nodes.size();
            PZ_ASSERT(found);
            // A packed value is no node index: the edge goes.
            if (!found)
                continue;
            cursor = v;
            // Kept edges move down over dropped ones in place; kept never passes e, so no unread
            // edge is overwritten.
            edges[kept] = edges[e];
            edges[kept].target = uint32(v);
            ++kept;
        }
        edges.resize(kept);
    }

    m_nNodeCount = int32(m_nodes.size());
    // Nodes were made with levels, but the check uses the configured count, so it also fails when
    // the percent table is shorter than that count.
    pz::System::Assert(m_nodes.size() == (size_t(stationCount) + 2) * size_t(std::max(m_nMaxChargingPercents, 0)),
                       "m_nodes.size() == (stations.size() + 2) * m_nMaxChargingPercents", PZ_FUNC_NAME, __FILE__,
                       __LINE__);
}

// Seconds needed to charge from arrival to target at the strongest matching plug, or
// kImpossibleCharge when the stop cannot be used.
int32 CRouteCalculationModule_RegularEV::CalculateRechargeTime(const pz::vector<IEVHelper::TStation::TPlug>& plugs,
                                                               pz::vector<uint32> connectors, int32 maximumPower,
                                                               int32 capacity, float minimum, float arrival,
                                                               float target, int32 minimumTime) const
{
    if (arrival >= target || arrival < minimum || plugs.empty())
        return kImpossibleCharge;
    int32 best = 0;
    uint32 kind = 16;
    for (const IEVHelper::TStation::TPlug& plug : plugs)
        for (uint32 connector : connectors)
            if (plug.connector == connector && plug.power > float(best)) {
                best = int32(RoundF(plug.power));
                kind = plug.connector;
            }
    // Plug power is in kilowatts and the car's limit in watts; the weaker of the two decides.
    const int64 watts = std::min<int64>(maximumPower, int64(best) * 1000);
    // No power, from the station or the car: no charge (and no division by zero).
    if (best == 0 || watts <= 0)
        return kImpossibleCharge;
    // Seconds for a charge from empty to full at constant power: 60000 Wh at 50000 W gives 4320.
    // The product is taken in int64 as it can exceed int32.
    const int64 full = int64(capacity) * 3600 / watts;
    const bool dc = kind > 16;
    const TCurve curve = dc ? TCurve{m_dcBreakpoints, m_dcFactors, 5} : TCurve{m_acBreakpoints, m_acFactors, 3};
    float share = 0.0f;
    for (int i = 0; i < curve.segments; ++i) {
        const float b0 = curve.breakpoints[i], b1 = curve.breakpoints[i + 1];
        // Each segment adds its factor times the part of it that is charged. On the dc curve, 50
        // to 80 gives 1.0 * 0.5 + 1.1 * 1 = 1.6; divided by 5 segments and times 4320 s that is
        // 1382 s.
        if (b0 < target && arrival < b1)
            share += curve.factors[i] * (std::min(target, b1) - std::max(arrival, b0)) / (b1 - b0);
    }
    const int64 seconds = RoundF(float(full) * share / float(curve.segments));
    // A charge shorter than the minimum is refused, not lengthened, so the search has to pick a
    // higher level or another station. The upper test keeps a real time from being mistaken for
    // the marker and makes the cast fit.
    return seconds < minimumTime || seconds >= kImpossibleCharge ? kImpossibleCharge : int32(seconds);
}

// Finds the path with the least driving plus charging time and writes it to m_plan, ends included.
// False means that to cannot be reached, and m_plan is then empty.
bool CRouteCalculationModule_RegularEV::EVRDijkstra(int from, int to)
{
    m_plan.clear();
    // Without a range there is nothing to plan; this counts as success with an empty plan.
    if (m_nRange <= 0)
        return true;
    const int count = int(m_nodes.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    pz::vector<uint8> visited;
    pz::vector<int64> best;
    pz::vector<RouteNode> record;
    visited.assign(size_t(count), uint8(0));
    best.assign(size_t(count), int64(2147483647));
    record.assign(size_t(count), RouteNode());
    typedef std::pair<int64, int> TEntry;
    // std::greater turns the queue into a min-heap on cost, with the lower node index first among
    // equals.
    std::priority_queue<TEntry, pz::vector<TEntry>, std::greater<TEntry>> heap;
    best[size_t(from)] = 0;
    heap.emplace(0, from);
    while (!heap.empty()) {
        const int u = heap.top().second;
        heap.pop();
        // A node is pushed again whenever its cost improves. The first pop has its lowest cost,
        // and the later, outdated entries are skipped here.
        if (visited[size_t(u)])
            continue;
        visited[size_t(u)] = 1;
        if (u == to) {
            for (int v = to; v != -1; v = record[size_t(v)].node) {
                // In record, node is the predecessor; in the plan it is the step's own node. The
                // copy is changed and the record left alone, because the loop still needs it to
                // step back.
                RouteNode step = record[size_t(v)];
                step.node = v;
                step.departureSoC = m_nodes[size_t(v)].level;
                m_plan.push_back(step);
                if (v == from)
                    break;
            }
            std::reverse(m_plan.begin(), m_plan.end());
            return true;
        }
        for (const EVREdge& edge : m_nodes[size_t(u)].edges) {
            const int v = int(edge.target);
            if (v >= count)
                continue;
            const float arrival = float(edge.arrival) / 600.0f;
            int64 added = edge.time;
            // Charging time is charged to the edge that enters a station. The destination needs no
            // charge, so its edge costs the driving time alone.
            if (v != to) {
                const EVRNode& node = m_nodes[size_t(v)];
                const int32 charge = CalculateRechargeTime(node.plugs, m_connectors, m_nMaxChargingPower,
                                                           m_nBatteryCapacity, m_fMinStopSoC, arrival, node.level,
                                                           m_nMinChargingTime);
                if (charge == kImpossibleCharge)
                    continue;
                added += charge;
            }
            const int64 cost = best[size_t(u)] + added;
            if (cost < best[size_t(v)]) {
                best[size_t(v)] = cost;
                heap.emplace(cost, v);
                record[size_t(v)].node = u;
                record[size_t(v)].edgeCost = int32(std::min<int64>(added, 2147483647));
                record[size_t(v)].arrivalSoC = arrival;
            }
        }
    }
    return false;
}

bool CRouteCalculationModule_RegularEV::CalculateRoute()
{
    pz::MethodBenchmarker bench(PZ_FUNC_NAME, __LINE__);
    // When the start level covers the route at nominal range, no stop is needed and m_plan stays
    // empty. With start 80, minimum 20 and range 400000 this holds up to 240000 m.
    if ((m_fStartSoC - m_fMinDestinationSoC) * float(m_nRange) / 100.0f >= float(m_nRouteLength))
        return true;
    // If the graph has no nodes the target is -1, which the bounds test in EVRDijkstra rejects.
    return EVRDijkstra(0, m_nNodeCount - 1);
}

bool CRouteCalculationModule_RegularEV::DoTransition(const pz::shared_ptr<TRouteStateVector>& given, TOrigRouteData*)
{
    const pz::shared_ptr<TRouteStateVector>& state = m_routeState ? m_routeState : given;
    // Cleared before the first return, so a failed run leaves no stations or plan of an earlier
    // one.
    m_stations.clear();
    m_plan.clear();
    CRouteCollectionData* collection = state ? state->GetRouteCollection() : nullptr;
    const bool routes = collection && !collection->GetRoutes().empty();
    pz::System::Assert(routes, "!m_routeState->m_pRouteCollection->GetRoutes().empty()", PZ_FUNC_NAME, __FILE__,
                       __LINE__);
    // Nothing to plan on: the calculation stays unfinished.
    if (!routes)
        return false;
    CBaseRoute* route = dynamic_cast<CBaseRoute*>(collection->GetRoutes().back().get());
    CBaseRoute::CRCData* data = route ? route->GetRCData() : nullptr;
    const IRoutePreferencesData* prefs = state->m_pPreferences.get();
    if (!data || !prefs || !state->m_pEVHelper || !state->m_pProgress) {
        collection->SetError(1);
        state->SetError(1);
        return false;
    }

    // Forecasts at the stations are for the time they are reached after a later departure.
    pz::Time now;
    now.SetLocalTime();
    const int64 departure = prefs->GetTimeStampOffset();
    // The difference is taken only for a departure in the future; otherwise the unsigned offset
    // would wrap. A past or unset departure means now.
    const uint32 offset = departure > now.GetTimestamp() ? uint32(departure - now.GetTimestamp()) : 0;
    const int32 result = state->m_pEVHelper->GetChargingStations(
        data->m_links, kStationDistance, offset,
        [this](const IEVHelper::TStation& station) { m_stations.push_back(station); }, *state->GetProgress());
    if (result == kStationsCancelled) {
        collection->SetError(kErrCancelled);
        state->SetError(kErrCancelled);
        return false;
    }
    // Other failures end the run only when the optimal route is wanted. Otherwise planning goes on
    // with the stations the callback has delivered, possibly none.
    if (result != 0 && prefs->GetOptimalRoute()) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Stations data grab failed: %d", "Routing", PZ_FUNC_NAME, int(result));
        collection->SetError(kErrMissingData);
        state->SetError(kErrMissingData);
        return false;
    }

    // Must come before CreateEVGraph, which reads the levels and limits set here.
    SetCarData(prefs->GetEVProfile());
    {
        pz::MethodBenchmarker bench("EVRouting", __LINE__);
        CreateEVGraph(route, m_stations);
        if (!CalculateRoute())
            return false;
    }

    // Only a charging link carries stops.
    CRCLink_EVChargingStations* first =
        data->m_links.empty() ? nullptr : dynamic_cast<CRCLink_EVChargingStations*>(data->m_links.front());
    if (!first)
        return false;
    pz::vector<IEVChargingStation*> stops;
    // Skips the origin and destination, which have no station to look up. Writing s + 1 < size
    // instead of s < size - 1 keeps an empty plan from wrapping, so a direct drive yields no
    // stops.
    for (size_t s = 1; s + 1 < m_plan.size(); ++s) {
        const RouteNode& step = m_plan[s];
        const EVRNode& node = m_nodes[size_t(step.node)];
        const IEVHelper::TStation& station = m_graphStations[size_t(node.station)];
        // Repeats the search's computation with the same inputs; 600 equals m_nMinChargingTime, so
        // a charge accepted there is not refused here.
        const int32 charge = CalculateRechargeTime(node.plugs, m_connectors, m_nMaxChargingPower, m_nBatteryCapacity,
                                                   m_fMinStopSoC, step.arrivalSoC, step.departureSoC, 600);
        IEVChargingStation* stop = new CEVChargingStation(
            station.coordinates, double(step.arrivalSoC), double(step.departureSoC), uint32(charge), station.segment);
        if (!stop) {
            for (IEVChargingStation* made : stops)
                delete made;
            return false;
        }
        stops.push_back(stop);
    }
    // The link owns its stops. The old ones are deleted only now that the new list is complete, so
    // the earlier returns leave the link as it was.
    for (IEVChargingStation* old : first->m_stations)
        delete old;
    // The link takes over the new stops. The vector left in stops holds pointers already deleted
    // and must not be used again.
    first->m_stations.swap(stops);
    state->SetError(0);
    return true;
}
