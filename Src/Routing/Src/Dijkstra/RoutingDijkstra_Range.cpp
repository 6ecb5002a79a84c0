// The reachable-range form of the search: forward only, no estimate, no limits, until the entry
// cost of the next link passes the largest range; each settled link goes to the smallest range
// (from the current one on) that holds its entry cost.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>

#include <utility>

namespace {

constexpr int kRangeShortest = 1;
constexpr int kRangePedestrian = 2;
constexpr int kRangeBike = 3;

} // namespace

bool CRoutingDijkstra::ComputeRangeRoute(const pz::vector<uint32>& ranges, uint32 methods)
{
    const TSearchEnd end{m_linkRecords};
    // The bound is the last range's: without one there is nothing to search to.
    if (ranges.empty() || !m_pLinkEval || !m_pAStar || !m_pPrefs)
        return false;
    if (!InitMembers())
        return false;
    m_pAStar->m_disabled = true;
    m_limits.SwitchOff();
    m_pLinkEval->DisableNoThroughTrafficPenalty(true);
    if (!InsertStartDestEdges(methods))
        return false;

    m_rangeRoutes.clear();
    const int mode = m_pPrefs->GetTransportMode();
    const bool metresToSeconds = m_pPrefs->GetRouteType() == kRangeShortest &&
                                 (mode == kRangePedestrian || mode == kRangeBike);
    const unsigned speed = m_pPrefs->GetTransportDefaultSpeed();
    m_rangeRoutes.reserve(ranges.size());
    for (uint32 r : ranges) {
        // A distance at the default speed (km/h) becomes seconds; no speed, no conversion.
        if (metresToSeconds && speed > 0) {
            const double s = double(r) * 3.6 / double(speed);
            r = s >= 4294967295.0 ? 0xFFFFFFFFu : uint32(s);
        }
        CRoutingPathArrayGen::TRangeRouteInfo info;
        info.m_maxCost = m_pLinkEval->UpdateCostWithResolution(r, true);
        m_rangeRoutes.push_back(info);
    }
    return DoRangeDijkstra(methods);
}

bool CRoutingDijkstra::DoRangeDijkstra(uint32 methods)
{
    if (m_rangeRoutes.empty())
        return false;
    const uint32 bound = m_rangeRoutes.back().m_maxCost;
    size_t current = 0;
    while (!m_queueFwd.Empty()) {
        if (bound < m_queueFwd.Top()->m_cost)
            return GetError() == 0;
        if (m_stopOnMissingData && m_missingDataCount > 0) {
            SetError(kRouteErrMissingData);
            return false;
        }
        SQueuedEdge entry;
        m_queueFwd.Pop(entry);
        // The next entry's record and slot load while this one settles.
        PrefetchTop(true);
        SSetlEdge* settled = nullptr;
        if (DoDijkstra_SettleLink(true, entry, settled, methods) && settled) {
            // Entry costs never exceed the bound, so the walk stops at the last range.
            while (current + 1 < m_rangeRoutes.size() && entry.m_cost > m_rangeRoutes[current].m_maxCost)
                ++current;
            CRoutingPathArrayGen::TRangeRouteInfo& range = m_rangeRoutes[current];
            range.m_edges.push_back(settled);
            range.m_envelope.Compute(m_linkData.ptStart);
            range.m_envelope.Compute(m_linkData.ptEnd);
        }
        if (m_pProgress && m_pProgress->IsAbortOperation())
            SetError(kRouteErrCancelled);
        if (GetError() != 0)
            return false;
    }
    // The reachable network ended before the bound: without a meet, error 15, 1 or 2.
    DoDijkstra_NoQueueToProceed();
    return !m_meetTracker.m_meetList.empty() && GetError() == 0;
}

bool CRoutingDijkstra::GetRangeRoutes(pz::vector<pz::vector<pz::Vec2<int>>>& outlines)
{
    // A range whose nodes lie on one line (or that holds none) has no area to outline.
    size_t kept = 0;
    for (size_t i = 0; i < m_rangeRoutes.size(); ++i) {
        const pz::Envelope<int>& box = m_rangeRoutes[i].m_envelope;
        if (box.right == box.left || box.bottom == box.top)
            continue;
        if (kept != i)
            m_rangeRoutes[kept] = std::move(m_rangeRoutes[i]);
        ++kept;
    }
    m_rangeRoutes.resize(kept);
    if (m_rangeRoutes.empty())
        return false;
    return CRoutingPathArrayGen::GenPathRangeArray(m_rangeRoutes, outlines, nullptr);
}
