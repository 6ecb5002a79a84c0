#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>

#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RoutingDjkAStar.h>
#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>

#include "RoutingDjkEdgeChain.h"

#include <climits>
#include <cmath>
#include <cstdint>

using djkchain::HasSide;
using djkchain::IsInvalidPrev;

namespace {

// The side's cost of a predecessor; a marker that is not valid holds none.
uint32 MeetPrevCost(const SSetlEdge* prev, bool forward)
{
    return IsInvalidPrev(prev) ? kNoSearchCost : prev->GetCost(forward);
}

// Single-precision product rounded half away from zero, held in a signed 32-bit integer.
int32 ScaledPercent(uint32 percent, float factor)
{
    const float x = std::round(float(percent) * factor);
    if (!(x > float(INT32_MIN)))
        return INT32_MIN;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    return int32(x);
}

} // namespace

CRoutingDjkBidiMeetTraker::CRoutingDjkBidiMeetTraker()
{
    m_bestMeetEdgeId.m_tileId = SEdgeDirID::kEmpty;
    m_bestMeetEdgeId.m_linkDir = SEdgeDirID::kEmpty;
}

bool CRoutingDjkBidiMeetTraker::SetInfo(CDBTools* tools, CRoutingDijkstra* dijkstra, CRoutingDjkAlternativeGen* altGen,
                                        CRoutingCDMEval* cdmEval, CRoutingDjkAStar* aStar, CRutPriorityQueue* queueFwd,
                                        CRutPriorityQueue* queueBwd, float heuristicErrorFactor)
{
    m_pDBTools = tools;
    m_pDijkstra = dijkstra;
    m_pAltGen = altGen;
    m_pCDMEval = cdmEval;
    m_pAStar = aStar;
    m_pQueueFwd = queueFwd;
    m_pQueueBwd = queueBwd;
    m_heuristicErrorFactor = heuristicErrorFactor;
    m_stopCostFwd = kNoSearchCost;
    m_stopCostBwd = kNoSearchCost;
    m_bestMeetCost = kNoSearchCost;
    m_startBoundFwd = 0;
    m_startBoundBwd = 0;
    m_bAllowDirectMeet = true;
    m_directMeetEdgeId = SEdgeDirID();
    // The alternatives generator has its route count by now.
    m_bCollectAllMeets = altGen && altGen->GetRouteCount() > 1;
    m_cdmCheckedEdge = nullptr;
    m_bCdmCheckResult = false;
    m_meetList.clear();
    return true;
}

void CRoutingDjkBidiMeetTraker::OnNewStartSegment(bool forward, uint32 cost)
{
    uint32& bound = forward ? m_startBoundFwd : m_startBoundBwd;
    if (cost + 1 > bound)
        bound = cost + 1;
}

void CRoutingDjkBidiMeetTraker::SetDirectMeetEdge(const SEdgeDirID& id)
{
    m_directMeetEdgeId = id;
}

uint32 CRoutingDjkBidiMeetTraker::MeetCost(const SSetlEdge* edge)
{
    if (edge->m_flags & kSetlExt)
        return edge->m_ext->m_costFwd + edge->m_ext->m_costBwd - edge->m_ext->m_linkCost;
    return edge->GetCost(true) + edge->GetCost(false);
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet(SSetlEdge* edge)
{
    bool better = false;
    if (!edge || !OnBidiMeet_CheckCostAndDirectMeet(edge, better))
        return false;
    if (!OnBidiMeet_CheckCDMs(edge))
        return false;
    if (!OnBidiMeet_AddOptimalMeetPoint(edge))
        return false;
    if (better)
        OnBidiMeet_UpdateStopCosts(edge);
    return true;
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_CheckCostAndDirectMeet(SSetlEdge* edge, bool& better)
{
    better = false;
    // Only the two-sided record holds both costs: a one-sided edge would read the missing side's
    // all-ones cost as a wrapped, tiny meet cost.
    if (!(edge->m_flags & kSetlExt))
        return false;
    if (!edge->GetPrev(true) && !edge->GetPrev(false)) {
        // The first edge of both sides: start and destination share its link. On a shared link
        // only the direction running from start to destination is a trip.
        if (!m_bAllowDirectMeet || (!m_directMeetEdgeId.IsEmpty() && edge->m_id != m_directMeetEdgeId))
            return false;
    }
    better = MeetCost(edge) <= m_bestMeetCost;
    return better || m_bCollectAllMeets;
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_AddOptimalMeetPoint(SSetlEdge* edge)
{
    const std::size_t before = m_meetList.size();
    m_meetList.push_back(_BidiMeetInfo{edge->m_id, MeetCost(edge)});
    // A meet that could not be stored must not stop the search either: it would end with none.
    return m_meetList.size() != before;
}

// Both stop costs come from the best meet together. Lowering each side to its own minimum over
// different meets pairs a cheap forward half of one meet with a cheap backward half of another:
// the sides then stop below any path the two could still join into, and a cheaper path that
// neither has reached yet is lost.
void CRoutingDjkBidiMeetTraker::OnBidiMeet_UpdateStopCosts(SSetlEdge* edge)
{
    const uint32 cost = MeetCost(edge);
    if (cost < m_bestMeetCost)
        m_bestMeetCost = cost;
    m_bestMeetEdgeId = edge->m_id;
    if (!m_pAStar || m_pAStar->m_disabled)
        OnBidiMeet_UpdateStopCosts_PQDijkstra(edge);
    else
        OnBidiMeet_UpdateStopCosts_PQAStar(edge);
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_UpdateStopCosts_PQDijkstra(SSetlEdge* edge)
{
    for (const bool forward : {true, false}) {
        const uint32 c = edge->GetCost(forward);
        uint32 v = c;
        if (const SSetlEdge* prev = edge->GetPrev(forward)) {
            // The end of the meeting link plus that link's own share again, plus one.
            const int32 share = int32(c - MeetPrevCost(prev, forward));
            v = c + (share > 0 ? uint32(share) : 0u) + 1;
        }
        const uint32 bound = forward ? m_startBoundFwd : m_startBoundBwd;
        if (v < bound)
            v = bound;
        (forward ? m_stopCostFwd : m_stopCostBwd) = v;
    }
    return true;
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_UpdateStopCosts_PQAStar(SSetlEdge* edge)
{
    uint32 keyFwd = 0, keyBwd = 0;
    if (!m_pAStar || !m_pAStar->GetEdgeInfo(edge, keyFwd, keyBwd))
        return false;
    for (const bool forward : {true, false}) {
        uint32 v = OnBidiMeet_UpdatePQStopCosts_AStarStopCostFromMeetCost(forward ? keyFwd : keyBwd);
        const uint32 bound = forward ? m_startBoundFwd : m_startBoundBwd;
        if (v < bound)
            v = bound;
        (forward ? m_stopCostFwd : m_stopCostBwd) = v;
    }
    return true;
}

uint32 CRoutingDjkBidiMeetTraker::OnBidiMeet_UpdatePQStopCosts_AStarStopCostFromMeetCost(uint32 key)
{
    if (!m_pAStar)
        return key;
    DBReader::TLinkRoutingData* last = m_pDijkstra ? m_pDijkstra->GetLastSettledLinkAttrs() : nullptr;
    const uint32 percent = m_pAStar->GetHeuristicErrorPercent(m_bestMeetCost, last);
    const uint32 x = uint32(ScaledPercent(percent, m_heuristicErrorFactor));
    return key + (x * key) / 100u;
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_CheckCDMs(SSetlEdge* edge)
{
    if (!edge)
        return false;
    if (edge == m_cdmCheckedEdge)
        return m_bCdmCheckResult;
    m_cdmCheckedEdge = edge;
    m_bCdmCheckResult = false;
    const uint32 depth = m_pCDMEval ? m_pCDMEval->GetMaxComplexDepth() : 0;
    const uint32 window = depth + 1 < kCdmWindowSide ? depth + 1 : kCdmWindowSide;
    SSetlEdge* edges[kCdmWindowSlots] = {};
    OnBidiMeet_CheckCDMs_BuildEdgeArrays(edge, kCdmWindowSide, &edges[kCdmWindowCentre]);
    // Pairs from the meet towards the destination; the records of each pair's first link see
    // the links before it through the window.
    for (uint32 k = 0; k < window; ++k) {
        SSetlEdge** slot = &edges[kCdmWindowCentre + k];
        if (!slot[0])
            break;
        if (!slot[1])
            continue;
        if (!OnBidiMeet_CheckCDMs_CheckEdge(slot[0], slot[1], slot, window))
            return false;
    }
    m_bCdmCheckResult = true;
    return true;
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_CheckCDMs_CheckEdge(SSetlEdge* e1, SSetlEdge* e2, SSetlEdge** slot,
                                                               uint32 window)
{
    if (!e1 || !e2 || !m_pCDMEval)
        return true;
    if (!m_pDBTools)
        return false;
    DBReader::TLinkRoutingData record;
    if (!djkchain::ReadEdgeLink(*m_pDBTools, *e1, record))
        return false;
    const int count = record.nCdmCount < int(DBReader::kLinkMaxCdm) ? record.nCdmCount : int(DBReader::kLinkMaxCdm);
    for (int i = 0; i < count; ++i) {
        if (m_pCDMEval->CDMBelongsToContext(record.arrCdm[i], e2->m_id, true, e1, slot, window, false))
            return false;
    }
    return true;
}

bool CRoutingDjkBidiMeetTraker::OnBidiMeet_CheckCDMs_BuildEdgeArrays(SSetlEdge* edge, uint32 count, SSetlEdge** centre)
{
    if (!edge || !centre)
        return false;
    const int side = int(kCdmWindowSide);
    for (int i = -side - 1; i <= side + 1; ++i)
        centre[i] = nullptr;
    centre[0] = edge;
    // The window has room for ten ancestors a side, whatever the caller asks.
    const int wanted = count < kCdmWindowSide ? int(count) : side;
    for (const bool forward : {true, false}) {
        const int step = forward ? -1 : 1;
        const SSetlEdge* cur = edge;
        for (int i = 1; i <= wanted; ++i) {
            if (!HasSide(cur, forward))
                break;
            SSetlEdge* prev = cur->GetPrev(forward);
            if (!prev || IsInvalidPrev(prev))
                break;
            centre[step * i] = prev;
            cur = prev;
        }
    }
    return true;
}
