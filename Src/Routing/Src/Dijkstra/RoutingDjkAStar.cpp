/*
 * Computes the forward and backward queue keys of an edge for a search that runs from both ends of
 * a route: search cost plus an A* estimate to the opposite waypoint. Produce picks the class and
 * calls SetInfo, which has to run before any estimate because it fixes both targets and empties
 * the distance memo. GetEdgeInfo then reads the edge's link and builds the two keys. The heuristic
 * error percentage is either a constant or derived from average speed, distance and ferry use.
 */
#include <Routing/Dijkstra/RoutingDjkAStar.h>

#include <DBTools/WGS84Utils.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Dijkstra/RutSearchRecords.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include "RoutingDjkEdgeChain.h"

#include <cstdint>

namespace {

// Rounded half away from zero into unsigned metres (distances are never negative; NaN gives 0).
uint32 RoundDistance(double metres)
{
    if (!(metres > 0))
        return 0;
    return metres >= 4294967295.0 ? 0xFFFFFFFFu : uint32(metres + 0.5);
}

// The largest key a queue orders by signed differences; beyond it, and for a side that has no
// cost, a key reads 0.
constexpr int64_t kMaxKey = 0x7FFFFFFE;

// Calculated in 64 bits because the sum can exceed 32 bits and the subtraction can go below zero.
// Cost 100, estimate 50 and half 20 give 130; cost 10, estimate 0 and half 30 give -20, which
// reads 0.
uint32 Key(uint32 cost, uint32 estimate, uint32 half)
{
    const int64_t k = int64_t(cost) + int64_t(estimate) - int64_t(half);
    return (k < 0 || k > kMaxKey) ? 0u : uint32(k);
}

uint32 SideCost(const SSetlEdge& edge, bool forward)
{
    return djkchain::HasSide(&edge, forward) ? edge.GetCost(forward) : kNoSearchCost;
}

} // namespace

// A nonzero errorPercent selects the constant heuristic, zero the one based on speed and distance;
// path algorithm 1 wraps either in the simplified variant. The result is empty when SetInfo
// refuses.
pz::shared_ptr<CRoutingDjkAStar> CRoutingDjkAStar::Produce(const IRoutePreferencesData* prefs, CDBTools* tools,
                                                           const CRouteWaypoint* start, const CRouteWaypoint* dest,
                                                           const CRoutingLinkEval* eval, uint32 errorPercent)
{
    const bool simplified = prefs && prefs->GetPathAlgorithm() == 1;
    pz::shared_ptr<CRoutingDjkAStar> aStar;
    if (errorPercent != 0 && simplified)
        aStar = pz::make_shared<CSimplifiedRoutingDjkAStar<CFixedRoutingDjkAStar>>(errorPercent);
    else if (errorPercent != 0)
        aStar = pz::make_shared<CFixedRoutingDjkAStar>(errorPercent);
    else if (simplified)
        aStar = pz::make_shared<CSimplifiedRoutingDjkAStar<CVariableRoutingDjkAStar>>();
    else
        aStar = pz::make_shared<CVariableRoutingDjkAStar>();
    if (aStar && !aStar->SetInfo(tools, start, dest, eval))
        aStar.reset();
    return aStar;
}

uint32 CRoutingDjkAStar::EarthDistanceM(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return RoundDistance(CWGS84Utils::EarthDistFromWGS(a, b));
}

uint32 CRoutingDjkAStar::FlatDistanceM(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return CWGS84Utils::GetDistMFromWGS84(a, b);
}

uint32 CRoutingDjkAStar::GetAstarCost(bool forward, const DBReader::TLinkRoutingData& record, bool firstNode) const
{
    if (m_disabled || !m_pLinkEval)
        return 0;
    return m_pLinkEval->GetAstarCost(EarthDistanceToTarget(firstNode ? record.ptStart : record.ptEnd, forward));
}

// Though const, this fills the memo: a miss overwrites whatever the slot held. Coordinates and
// side are compared in full, so another node in the same slot cannot supply its distance.
uint32 CRoutingDjkAStar::EarthDistanceToTarget(const pz::Vec2<int>& node, bool forward) const
{
    TDistanceMemo& m = m_distanceMemo[MemoSlot(node, forward)];
    const uint32 side = forward ? 1u : 2u;
    if (m.side == side && m.x == node.x && m.y == node.y)
        return m.metres;
    const uint32 metres = RoundDistance(CWGS84Utils::EarthDistFromWGS(node, forward ? m_destEarth : m_startEarth));
    m = TDistanceMemo{node.x, node.y, metres, side};
    return metres;
}

uint32 CRoutingDjkAStar::AstarCostBy(TDistance distance, bool forward, const DBReader::TLinkRoutingData& record,
                                     bool firstNode) const
{
    if (m_disabled || !m_pLinkEval)
        return 0;
    const pz::Vec2<int>& node = firstNode ? record.ptStart : record.ptEnd;
    return m_pLinkEval->GetAstarCost(distance(node, forward ? m_destPos : m_startPos));
}

// A missing waypoint counts as coordinate (0, 0). The pointers are kept, so their objects must
// stay valid while estimates or edge keys are requested.
bool CRoutingDjkAStar::SetInfo(CDBTools* tools, const CRouteWaypoint* start, const CRouteWaypoint* dest,
                               const CRoutingLinkEval* eval)
{
    m_pDBTools = tools;
    m_pLinkEval = eval;
    // Vec2iN: degrees x 3,200,000, rounded half away from zero.
    m_startPos = start ? start->GetCoordinateOnLink().Vec2iN() : pz::Vec2<int>(0, 0);
    m_destPos = dest ? dest->GetCoordinateOnLink().Vec2iN() : pz::Vec2<int>(0, 0);
    m_startEarth = CWGS84Utils::EarthPointFromWGS(m_startPos);
    m_destEarth = CWGS84Utils::EarthPointFromWGS(m_destPos);
    // Remembered distances refer to the previous targets. Side 0 matches neither 1 (forward) nor 2
    // (backward), so it empties the slot.
    for (TDistanceMemo& m : m_distanceMemo)
        m.side = 0;
    const double metres = CWGS84Utils::EarthDistFromWGS(m_startPos, m_destPos);
    m_distanceKm = RoundDistance(metres / 1000.0);
    return true;
}

// Returns false with both keys untouched when the edge, the database tools or the link record is
// unavailable.
bool CRoutingDjkAStar::GetEdgeInfo(SSetlEdge* edge, uint32& keyFwd, uint32& keyBwd)
{
    if (!edge || !m_pDBTools)
        return false;
    DBReader::TLinkRoutingData record;
    if (!djkchain::ReadEdgeLink(*m_pDBTools, *edge, record))
        return false;
    // A two-sided edge's costs both hold the whole link: half of it is taken off each key.
    const uint32 half = (edge->m_flags & kSetlExt) ? edge->m_ext->m_linkCost / 2 : 0;
    // The two sides measure from opposite ends of the link, so the flag is inverted for the
    // backward key.
    const bool flag = edge->m_id.IsFirstToSecond();
    keyFwd = Key(SideCost(*edge, true), GetAstarCost(true, record, flag), half);
    keyBwd = Key(SideCost(*edge, false), GetAstarCost(false, record, !flag), half);
    return true;
}

uint32 CFixedRoutingDjkAStar::GetHeuristicErrorPercent(uint32, DBReader::TLinkRoutingData*) const
{
    return m_errorPercent;
}

uint32 CVariableRoutingDjkAStar::GetHeuristicErrorPercent(uint32 cost, DBReader::TLinkRoutingData* record) const
{
    // The cost in external units: seconds for the time-based evaluators.
    const uint32 t = m_pLinkEval ? m_pLinkEval->UpdateCostWithResolution(cost, false) : cost;
    // Average speed in km/h, plus 0.5 for rounding: 60 km in 5400 s gives 40.5, cut to 40, hence
    // 60 percent. Above 54 the distance decides: 120 km in 3600 s is too fast for the speed rows,
    // and 120 km gives 35 percent.
    const double v = double(m_distanceKm) / (double(t) / 3600.0) + 0.5;
    uint32 percent;
    // A cost of 0 s (an infinite or undefined speed) falls to the distance rows.
    if (v >= 0 && v < 4294967296.0 && uint32(v) <= 54) {
        const uint32 speed = uint32(v);
        percent = speed <= 4 ? 200 : speed <= 34 ? 80 : speed <= 44 ? 60 : 50;
    } else {
        const uint32 d = m_distanceKm;
        percent = d <= 2 ? 200 : d <= 9 ? 80 : d <= 49 ? 60 : d <= 99 ? 50 : d < 150 ? 35 : 20;
    }
    if (record && (record->unAttributes & kLinkFerry))
        percent *= 2;
    return percent;
}
