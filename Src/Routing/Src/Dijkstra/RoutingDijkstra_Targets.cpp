// The one-to-many form of the search: start sets per side, each with its own targets, until
// every target is finished or the cost bound is passed; then a travel measure per hit, and the
// route to any one hit. The many-to-many module's one-to-one leg is measured here too.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <algorithm>
#include <cmath>

namespace {

// One value with three uses: an absent index among the waypoint bounds, a target not reached yet,
// and a measure that failed. A real result therefore has to stay below it.
constexpr uint32 kTargetNone = 0xFFFFFFFFu;
constexpr int kTargetShortest = 1;
// Equal to kTargetShortest in value only: this one is compared with the transport mode, the other
// with the route type.
constexpr int kTargetTruck = 1;
constexpr int kTargetPedestrian = 2;
constexpr int kTargetBike = 3;

// x >= 0 rounded half away from zero, kept below the failure value.
uint32 RoundMeasure(double x)
{
    // Written as a negated comparison so that a NaN also ends as 0; converting one to uint32 would
    // be undefined.
    if (!(x > 0))
        return 0;
    const double r = std::floor(x + 0.5);
    return r >= 4294967294.0 ? 0xFFFFFFFEu : uint32(r);
}

// The sums run in 64 bits so that a long chain cannot wrap. A sum that is too large ends one below
// kTargetNone and still reads as a measure.
uint32 ClampMeasure(uint64 sum)
{
    return sum >= kTargetNone ? kTargetNone - 1 : uint32(sum);
}

// The fraction of a link from the point where the side enters it (by the direction flag) to
// position (from the first node).
double PartToPosition(bool forward, bool dirFlag, double position)
{
    // At position 0.25, the forward side on a link taken with the flag enters at the first node
    // and covers 0.25. Against the flag it enters at the second node and covers 0.75. The backward
    // side enters at the end of travel, so its two cases are swapped.
    return forward == dirFlag ? position : 1.0 - position;
}

// When several waypoints lie on one link, the first in the list is returned, so the order of the
// starts decides which is reported as the source.
CRouteWaypoint* FindByLink(const pz::deque<CRouteWaypoint*>& waypoints, uint64 linkId)
{
    for (CRouteWaypoint* wp : waypoints)
        if (wp && wp->GetLinkUUID() == linkId)
            return wp;
    return nullptr;
}

} // namespace

// Picks what a distance is summed from: the link costs for a shortest route in mode 0 or 1, costs
// scaled by the default speed for pedestrian and bike, and the stored link lengths otherwise.
// Without preferences it is the lengths.
CRoutingDijkstra::EMeasure CRoutingDijkstra::GetMeasureMode() const
{
    const int mode = m_pPrefs ? m_pPrefs->GetTransportMode() : 0;
    if (m_pPrefs && m_pPrefs->GetRouteType() == kTargetShortest && mode <= kTargetTruck)
        return eMeasureCost;
    if (mode == kTargetPedestrian || mode == kTargetBike)
        return eMeasureConverted;
    return eMeasureLength;
}

// Turns a search cost into a distance at the default speed: at speed 5 the factor is about 0.087,
// so a cost of 1000 gives 87. Without preferences the factor is 0.
float CRoutingDijkstra::GetMeasureFactor() const
{
    return float(m_pPrefs ? m_pPrefs->GetTransportDefaultSpeed() : 0u) / 57.6f;
}

// Fails only in length mode, when the link's record cannot be read. That mode also overwrites
// m_linkData, so a caller must not expect the record it held before.
bool CRoutingDijkstra::MeasureEdge(bool forward, const SSetlEdge& edge, EMeasure mode, uint32& value)
{
    switch (mode) {
    case eMeasureCost:
        value = edge.GetLinkOnlyCost(forward);
        return true;
    case eMeasureConverted:
        value = uint32(float(edge.GetLinkOnlyCost(forward)) * GetMeasureFactor() + 0.5f);
        return true;
    default:
        if (!ReadLinkRouteData(&m_linkData, edge.m_id.GetLinkId()))
            return false;
        value = m_linkData.unLength;
        return true;
    }
}

// Walks the predecessors back to the start entry and sums only the links strictly between. For S,
// A, B, E with edge E, the sum is B plus A and first is S. Both ends are left out because callers
// count them in part.
bool CRoutingDijkstra::MeasureChain(bool forward, const SSetlEdge& edge, EMeasure mode, uint64& sum,
                                    const SSetlEdge*& first)
{
    sum = 0;
    first = &edge;
    // Without a predecessor the edge is itself the start entry: first stays the edge and the sum
    // 0.
    const SSetlEdge* at = edge.GetPrev(forward);
    if (!at)
        return true;
    while (const SSetlEdge* prev = at->GetPrev(forward)) {
        uint32 value = 0;
        if (!MeasureEdge(forward, *at, mode, value))
            return false;
        sum += value;
        at = prev;
    }
    first = at;
    return true;
}

// The waypoints form one list cut by the four bounds. With 10 waypoints, fwdStartFirst 0,
// fwdTargetFirst 1, bwdTargetFirst 5 and bwdStartFirst 7, the forward side runs from 0 to targets
// 1 to 4, and the backward side from 7 to 9 to targets 5 and 6. New hits are appended to whatever
// the vector already holds.
bool CRoutingDijkstra::ComputeRouteToTargetLinks(const pz::vector<pz::shared_ptr<CRouteWaypoint>>& waypoints,
                                                 uint32 fwdStartFirst, uint32 bwdStartFirst, uint32 fwdTargetFirst,
                                                 uint32 bwdTargetFirst, bool directedTargets, uint32 maxWeight,
                                                 pz::vector<SRutDjkHitLink>& hits)
{
    const TSearchEnd end{m_linkRecords};
    if (!m_pLinkEval || !m_pAStar || !m_pPrefs)
        return false;
    if (!InitMembers())
        return false;
    // With a whole set of targets there is no single destination for an A* estimate to aim at.
    m_pAStar->m_disabled = true;
    m_targetsFwd.clear();
    m_targetsBwd.clear();

    const uint32 n = uint32(waypoints.size());
    // Bounds past the list, kTargetNone among them, become its end, so the loops below cannot
    // index beyond it.
    const auto clampIndex = [n](uint32 i) { return std::min(i, n); };
    const auto addTargets = [&](pz::vector<SRutDjkTargetLink>& targets, uint32 begin, uint32 end) {
        begin = clampIndex(begin);
        end = clampIndex(end);
        if (end <= begin)
            return;
        targets.reserve(end - begin);
        for (uint32 i = begin; i < end; ++i) {
            SRutDjkTargetLink t;
            // A null waypoint still becomes a target and counts in the total, but
            // DoDijkstra_GetTargetLinkCost never gives it a cost.
            t.m_waypoint = waypoints[i].get();
            if (t.m_waypoint) {
                const uint64 id = t.m_waypoint->GetLinkUUID();
                const uint32 low = uint32(id);
                t.m_id.m_tileId = uint32(id >> 32);
                // Directed: bit 0 of the id is the direction, carried to bit 31.
                t.m_id.m_linkDir = directedTargets ? (low >> 1) | (low << 31) : low;
            }
            targets.push_back(t);
        }
    };
    const auto addStarts = [&](pz::deque<CRouteWaypoint*>& starts, uint32 begin, uint32 end) {
        for (uint32 i = clampIndex(begin); i < clampIndex(end); ++i)
            if (waypoints[i])
                starts.push_back(waypoints[i].get());
    };

    pz::deque<CRouteWaypoint*> fwdStarts, bwdStarts;
    // A side takes part only if both its starts and its targets are given; otherwise its lists
    // stay empty.
    if (fwdStartFirst != kTargetNone && fwdTargetFirst != kTargetNone) {
        // kTargetNone is the largest uint32, so the minimum picks whichever backward bound is
        // present. If both are absent, the forward targets run to the end of the list.
        const uint32 e = std::min(bwdStartFirst, bwdTargetFirst);
        addTargets(m_targetsFwd, fwdTargetFirst, e == kTargetNone ? n : e);
        addStarts(fwdStarts, fwdStartFirst, fwdTargetFirst);
    }
    if (bwdStartFirst != kTargetNone && bwdTargetFirst != kTargetNone) {
        addTargets(m_targetsBwd, bwdTargetFirst, bwdStartFirst);
        addStarts(bwdStarts, bwdStartFirst, n);
    }

    // DoDijkstraToLinks finds targets by binary search, which needs this order. From here on a
    // target's index is its place in the sorted list, not its place among the waypoints.
    const auto byId = [](const SRutDjkTargetLink& a, const SRutDjkTargetLink& b) { return a.Key() < b.Key(); };
    pz::hsort(m_targetsFwd.begin(), m_targetsFwd.end(), byId);
    pz::hsort(m_targetsBwd.begin(), m_targetsBwd.end(), byId);
    m_targetCountFwd = uint32(m_targetsFwd.size());
    m_targetCountBwd = uint32(m_targetsBwd.size());
    // The done counts also mark a boundary: the finished targets fill the first places of each
    // list, and the search looks only behind them.
    m_targetsDoneFwd = 0;
    m_targetsDoneBwd = 0;
    m_targetHit = false;

    // For pedestrian and bike the limit is a distance and is turned into a time at the default
    // speed: 1000 at speed 5 gives 720. A speed of 0 skips this and so avoids the division.
    uint32 w = maxWeight;
    const int mode = m_pPrefs->GetTransportMode();
    const unsigned speed = m_pPrefs->GetTransportDefaultSpeed();
    if ((mode == kTargetPedestrian || mode == kTargetBike) && speed > 0) {
        const double s = double(maxWeight) * 3.6 / double(speed) + 0.5;
        w = s >= 4294967295.0 ? kTargetNone : uint32(s);
    }
    // Passed on by reference: the insertion raises it to the highest value returned for a start
    // entry, so a start dearer than the limit is still within the bound.
    uint32 maxCost = m_pLinkEval->UpdateCostWithResolution(w, true);

    if (!InsertStartDestEdges(fwdStarts, bwdStarts, maxCost)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Inserting initial edges failed, aborting routing", "Routing", PZ_FUNC_NAME);
        return false;
    }
    if (!DoDijkstraToLinks(maxCost, directedTargets))
        return false;
    return GetHitLinks(fwdStarts, bwdStarts, hits);
}

// Settles one entry per round on the side chosen by DoDijkstra_GetQueueProceed, then checks the
// settled link against that side's open targets. It ends when no side may proceed, when the chosen
// side has no entries or open targets left, or on an error.
bool CRoutingDijkstra::DoDijkstraToLinks(uint32 maxCost, bool directedTargets)
{
    bool forward = true;
    for (;;) {
        if (!DoDijkstra_GetQueueProceed(forward, maxCost))
            break;
        // A bound at the top of the cost range lets a side without entries or targets through.
        if (GetPQ(forward)->Empty() ||
            (forward ? m_targetsDoneFwd >= m_targetCountFwd : m_targetsDoneBwd >= m_targetCountBwd))
            break;
        if (m_stopOnMissingData && m_missingDataCount > 0) {
            SetError(kRouteErrMissingData);
            return false;
        }
        if (m_targetsDoneFwd >= m_targetCountFwd && m_targetsDoneBwd >= m_targetCountBwd)
            return GetError() == 0;

        SQueuedEdge entry;
        GetPQ(forward)->Pop(entry);
        // The next entry's record and slot load while this one settles.
        PrefetchTop(forward);
        SSetlEdge* settled = nullptr;
        if (DoDijkstra_SettleLink(forward, entry, settled, 0) && settled) {
            pz::vector<SRutDjkTargetLink>& targets = forward ? m_targetsFwd : m_targetsBwd;
            uint32& done = forward ? m_targetsDoneFwd : m_targetsDoneBwd;
            // Undirected targets are stored without the direction bit, so it is masked off here
            // too and both directions of a link find the same target.
            const uint32 linkWord = directedTargets ? settled->m_id.m_linkDir : settled->m_id.m_linkDir & ~SEdgeDirID::kDirBit;
            const uint64 key = (uint64(settled->m_id.m_tileId) << 32) | linkWord;
            auto at = std::lower_bound(targets.begin() + done, targets.end(), key,
                                       [](const SRutDjkTargetLink& t, uint64 k) { return t.Key() < k; });
            // Several targets can share a link, so the loop covers the whole run of equal keys.
            for (; at != targets.end() && at->Key() == key; ++at) {
                SRutDjkTargetLink& target = *at;
                // Has to follow the settling directly, as it reads the m_lastLinkCost and
                // m_linkData of this very link.
                const uint32 c = DoDijkstra_GetTargetLinkCost(forward, target, *settled);
                // A directed target is finished by its first settling, even if no cost came out of
                // it. An undirected one is finished only when a further settling finds it with a
                // cost already stored.
                if (directedTargets || target.m_cost != kTargetNone) {
                    if (c != kTargetNone && c < target.m_cost) {
                        target.m_cost = c;
                        target.m_hitEdge = settled;
                        m_targetHit = true;
                    }
                    // Finished: to the front, the unfinished rest staying sorted behind it.
                    std::rotate(targets.begin(), at, at + 1);
                    // With A finished and B, C, D open, finishing C gives C, A, B, D: B and D stay
                    // sorted behind the new boundary. B now stands where C stood, so the loop's
                    // next step reaches D and skips nothing. Finished targets shift as well, so
                    // indices are final only after the search.
                    ++done;
                } else if (c != kTargetNone) {
                    // Reached in one direction: the other may still be cheaper.
                    target.m_cost = c;
                    target.m_hitEdge = settled;
                    m_targetHit = true;
                }
            }
        }
        if (m_pProgress && m_pProgress->IsAbortOperation())
            SetError(kRouteErrCancelled);
        if (GetError() != 0)
            return false;
    }
    DoDijkstra_NoQueueToProceedToTargetLinks();
    return GetError() == 0;
}

// The cost from the side's start to the target's point on the settled link, or kTargetNone if the
// point cannot be reached in this direction. m_linkData and m_lastLinkCost must still describe
// that link.
uint32 CRoutingDijkstra::DoDijkstra_GetTargetLinkCost(bool forward, const SRutDjkTargetLink& target,
                                                      const SSetlEdge& edge)
{
    if (!target.m_waypoint)
        return kTargetNone;
    const uint32 L = m_lastLinkCost;
    const bool d = edge.m_id.IsFirstToSecond();
    const double p = target.m_waypoint->GetPositionOnLink();
    if (edge.GetPrev(forward)) {
        // Taking off the link's own cost leaves the cost at its entry. With a total of 500, a link
        // cost of 200 and a target 0.25 along the way, this gives 300 + 50 = 350.
        const uint32 entryCost = edge.GetCost(forward) - L;
        return entryCost + uint32(std::trunc(double(L) * PartToPosition(forward, d, p)));
    }

    // The search started on the target's link: the target counts only ahead of the start point.
    ICostListener listener;
    // For a start entry, L covers only the start's part of the link plus the approach, so the cost
    // of the full link is asked for again. The plain listener ignores roadblocks, which were noted
    // when the entry was queued.
    const uint32 g = m_pLinkEval->GetLinkCost(m_linkData, d, forward, listener);
    const uint32 t = uint32(std::trunc(double(g) * p));
    const auto& approaches = forward ? m_approachFwd : m_approachBwd;
    const auto a = approaches.find(edge.m_id.GetLinkId());
    const uint32 m = a != approaches.end() ? a->second : 0u;
    // Start and target are both expressed as cost from the first node. With g 200, a start at
    // 0.25, no approach and forward travel with the flag, L is 150 and s is 200 - 150 = 50. A
    // target at 0.75 has t = 150.
    const uint32 s = (forward != d) ? L - m : g - L + m;
    // True when travel between the two points runs from the first node to the second. For the
    // backward side the target comes first in travel, hence the reversed comparison. Equal points
    // give false and so match only the direction against the flag.
    const bool behind = forward ? s < t : s > t;
    if (behind != d)
        return kTargetNone;
    // One-way rule for everyone but pedestrians: direction 2 rules out travel with the flag,
    // direction 1 travel against it, as in InsertStartDestEdges_SetAllowDirectMeet.
    if (m_pPrefs->GetTransportMode() != kTargetPedestrian && m_pCDMEval) {
        const int direction = m_pCDMEval->CDMGetDirection(m_linkData);
        if ((direction == 2 && behind) || (direction == 1 && !behind))
            return kTargetNone;
    }
    // The approach was taken out to compare positions and is added back here: 150 - 50 + m in the
    // example above.
    return (s > t ? s - t : t - s) + m;
}

// Measures the targets that were reached, forward side first. A single failed measure returns
// false, with the hits found so far left in the vector.
bool CRoutingDijkstra::GetHitLinks(const pz::deque<CRouteWaypoint*>& fwdStarts,
                                   const pz::deque<CRouteWaypoint*>& bwdStarts, pz::vector<SRutDjkHitLink>& hits)
{
    hits.reserve(hits.size() + m_targetsFwd.size() + m_targetsBwd.size());
    for (bool forward : {true, false}) {
        const pz::vector<SRutDjkTargetLink>& targets = forward ? m_targetsFwd : m_targetsBwd;
        for (uint32 i = 0; i < targets.size(); ++i) {
            if (targets[i].m_cost == kTargetNone)
                continue;
            CRouteWaypoint* source = nullptr;
            const uint32 d = DoDijkstra_GetDistanceToTargetLink(forward, forward ? fwdStarts : bwdStarts, targets[i],
                                                                source);
            if (d == kTargetNone)
                return false;
            SRutDjkHitLink hit;
            hit.m_distance = d;
            // Counts within its own side's list, so a forward and a backward hit can carry the
            // same index; GetRouteToTargetLink needs the side along with it.
            hit.m_targetIndex = i;
            hit.m_targetWaypoint = targets[i].m_waypoint;
            hit.m_sourceWaypoint = source;
            hits.push_back(hit);
        }
    }
    return true;
}

// Adds three pieces: the last link up to the target, the links between, and the first link from
// the source on. The source is recognised by the link on which the chain begins.
uint32 CRoutingDijkstra::DoDijkstra_GetDistanceToTargetLink(bool forward, const pz::deque<CRouteWaypoint*>& starts,
                                                            const SRutDjkTargetLink& target, CRouteWaypoint*& source)
{
    source = nullptr;
    const SSetlEdge* e = target.m_hitEdge;
    if (!e || !target.m_waypoint)
        return kTargetNone;
    const EMeasure mode = GetMeasureMode();
    // Start and target share the link, so the stored cost already spans just the stretch between
    // them and no chain has to be walked.
    if (!e->GetPrev(forward)) {
        source = FindByLink(starts, e->m_id.GetLinkId());
        if (!source)
            return kTargetNone;
        // A shortest car's cost is metres already; every other mode takes the default speed.
        if (mode == eMeasureCost)
            return target.m_cost;
        return uint32(float(target.m_cost) * GetMeasureFactor() + 0.5f);
    }

    uint32 value = 0;
    if (!MeasureEdge(forward, *e, mode, value))
        return kTargetNone;
    uint64 sum = RoundMeasure(double(value) * PartToPosition(forward, e->m_id.IsFirstToSecond(),
                                                             target.m_waypoint->GetPositionOnLink()));
    uint64 between = 0;
    const SSetlEdge* first = nullptr;
    if (!MeasureChain(forward, *e, mode, between, first))
        return kTargetNone;
    sum += between;
    source = FindByLink(starts, first->m_id.GetLinkId());
    if (!source)
        return kTargetNone;
    if (!MeasureEdge(forward, *first, mode, value))
        return kTargetNone;
    // Only a stored length needs cutting: 400 entered at the first node with the source at 0.25
    // leaves 300. A start entry was queued with the cost of its part alone, so cutting a cost
    // again would count too little.
    if (mode == eMeasureLength)
        value = RoundMeasure(double(value) * (1.0 - PartToPosition(forward, first->m_id.IsFirstToSecond(),
                                                                   source->GetPositionOnLink())));
    return ClampMeasure(sum + value);
}

// Measures a complete route from the link where both sides met, out along each chain. Note the
// order of the outputs: dest comes before start.
uint32 CRoutingDijkstra::DoDijkstra_GetRouteDistance(const SSetlEdge& meetEdge, const pz::deque<CRouteWaypoint*>& starts,
                                                     const pz::deque<CRouteWaypoint*>& dests, CRouteWaypoint*& dest,
                                                     CRouteWaypoint*& start)
{
    dest = nullptr;
    start = nullptr;
    const EMeasure mode = GetMeasureMode();
    uint64 sum = 0;
    if (mode == eMeasureLength) {
        // The meet link is counted once, here and in full; MeasureChain leaves it out on both
        // sides.
        if (!ReadLinkRouteData(&m_linkData, meetEdge.m_id.GetLinkId()))
            return kTargetNone;
        sum = m_linkData.unLength;
    } else {
        const uint32 c = (meetEdge.m_flags & kSetlExt) ? meetEdge.m_ext->m_linkCost : 0u;
        sum = mode == eMeasureConverted ? uint32(float(c) * GetMeasureFactor() + 0.5f) : c;
    }
    for (bool forward : {true, false}) {
        uint64 between = 0;
        const SSetlEdge* first = nullptr;
        if (!MeasureChain(forward, meetEdge, mode, between, first))
            return kTargetNone;
        sum += between;
        CRouteWaypoint* wp = FindByLink(forward ? starts : dests, first->m_id.GetLinkId());
        if (!wp)
            return kTargetNone;
        (forward ? start : dest) = wp;
        // A waypoint on the meet link has no further first link to add, since that link is already
        // in the sum.
        if (wp->GetLinkUUID() != meetEdge.m_id.GetLinkId()) {
            uint32 value = 0;
            if (!MeasureEdge(forward, *first, mode, value))
                return kTargetNone;
            if (mode == eMeasureLength)
                value = RoundMeasure(double(value) * (1.0 - PartToPosition(forward, first->m_id.IsFirstToSecond(),
                                                                           wp->GetPositionOnLink())));
            sum += value;
        }
        // The straight line between the waypoint's own position and its point on the link belongs
        // to the distance too.
        sum += RoundMeasure(CWGS84Utils::EarthDistFromWGS(wp->GetCoordinate().Vec2iN(),
                                                          wp->GetCoordinateOnLink().Vec2iN()));
    }
    return ClampMeasure(sum);
}

// Waypoints from first up to split are starts and the rest destinations; the search yields the one
// best route between the two sets. It returns false if that route cannot be measured, even though
// it was found.
bool CRoutingDijkstra::ComputeRoute(const pz::vector<pz::shared_ptr<CRouteWaypoint>>& waypoints, uint32 first,
                                    uint32 split, SRutDjkHitLink& hit)
{
    const TSearchEnd end{m_linkRecords};
    if (!m_pCollection || !m_pLinkEval)
        return false;
    if (!InitMembers())
        return false;
    pz::deque<CRouteWaypoint*> starts, dests;
    for (uint32 i = first; i < waypoints.size(); ++i)
        if (waypoints[i])
            (i < split ? starts : dests).push_back(waypoints[i].get());
    // Only receives the highest start cost; this search runs without that bound.
    uint32 maxCost = 0;
    if (!InsertStartDestEdges(starts, dests, maxCost)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Inserting initial edges failed, aborting routing", "Routing", PZ_FUNC_NAME);
        return false;
    }
    if (!DoDijkstra(0))
        return false;
    if (!m_altGen.GenerateRoutes() || !m_altGen.GetOptimalRoute()) {
        // An error set earlier is kept, as it says more than a missing path.
        if (GetError() == 0)
            SetError(kRouteErrNoPath);
        return false;
    }
    CRouteWaypoint* dest = nullptr;
    CRouteWaypoint* start = nullptr;
    hit.m_distance = DoDijkstra_GetRouteDistance(*m_altGen.GetOptimalRoute(), starts, dests, dest, start);
    hit.m_targetIndex = 0;
    hit.m_targetWaypoint = dest;
    hit.m_sourceWaypoint = start;
    return hit.m_distance != kTargetNone;
}

void CRoutingDijkstra::ReleaseQueues()
{
    m_queueFwd.Release();
    m_queueBwd.Release();
}

// Returns 0 on success, 1 if the index has no hit or no link list can be composed, and 2 if the
// route cannot be built from the links. The index must come from the latest
// ComputeRouteToTargetLinks, which refills the target lists.
uint32 CRoutingDijkstra::GetRouteToTargetLink(bool forward, uint32 index, CBaseRoute& route, CRouteWaypoint* from,
                                              CRouteWaypoint* to)
{
    const pz::vector<SRutDjkTargetLink>& targets = forward ? m_targetsFwd : m_targetsBwd;
    if (index >= targets.size() || !targets[index].m_hitEdge)
        return 1;
    const SSetlEdge* e = targets[index].m_hitEdge;
    pz::deque<SEdgeDirID>* links = m_pathComposer.ComposeLinkIDList(e, forward);
    if (!links)
        return 1;
    // The backward side's path runs against travel: turned into the direction of travel.
    if (!forward)
        std::reverse(links->begin(), links->end());
    // Bound already: only the waypoints and the preferences change, the evaluators stay.
    m_pathArrayGen.SetInfo(from, to, m_pPrefs, nullptr, false, nullptr, nullptr, m_verifyShortcuts);
    const uint32 linkCost = (e->m_flags & kSetlExt) ? e->m_ext->m_linkCost : 0u;
    // Both side totals include the link itself, so its cost comes off once: 700 + 500 - 200 =
    // 1000.
    const uint32 cost = e->GetCost(true) + e->GetCost(false) - linkCost;
    return m_pathArrayGen.GenPathLinkArray(*links, route, cost, false) == CRoutingPathArrayGen::PathOk ? 0u : 2u;
}
