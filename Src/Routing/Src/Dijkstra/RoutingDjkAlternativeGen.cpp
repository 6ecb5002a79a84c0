/*
 * Picks the optimal route and then alternatives from the meeting edges of a two-sided search,
 * where predecessors lead from an edge to both route ends. After SetInfo, GenerateRoutes sorts the
 * tracker's meet list by cost and sets the limits; GetNextAltRoute then consumes that list from
 * the cheapest meet upwards. Examined paths are marked on the shared edges, and the marks decide
 * how much of a later path counts as new. Weaker paths above a lower limit wait as candidates for
 * a second phase, once no affordable meet remains.
 */
#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>

#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>
#include <Routing/Dijkstra/RutHashTable.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/RoutingParameters.h>

#include "RoutingDjkEdgeChain.h"

#include <utility>

// Named: the unity build puts this file beside others with helpers of the same names.
namespace altgen {

constexpr uint32 kPathMarks = kSetlOptimalPath | kSetlAltPath;
// Seconds of the limits to search costs.
constexpr uint32 kCostResolution = 16;

// The side's predecessor, with `held` false when the edge does not hold the side at all.
SSetlEdge* SidePrev(const SSetlEdge* edge, bool forward, bool& held)
{
    held = djkchain::HasSide(edge, forward);
    return held ? edge->GetPrev(forward) : nullptr;
}

uint64 LinkOf(const SSetlEdge* edge)
{
    return edge->m_id.GetLinkId();
}

} // namespace altgen

bool CRoutingDjkAlternativeGen::SetInfo(uint32 routeCount, const IRoutePreferencesData* prefs,
                                        CRutHashTable* hashTable, CRoutingDjkBidiMeetTraker* tracker)
{
    m_routeCount = routeCount ? routeCount : 1;
    m_pRoutingParams = prefs ? prefs->GetRoutingParameters() : nullptr;
    m_pHashTable = hashTable;
    m_pMeetTracker = tracker;
    m_pOptimalEdge = m_pCurrentEdge = nullptr;
    m_pOptimalStartFwd = m_pOptimalStartBwd = nullptr;
    m_optimalCost = m_currentCost = 0;
    m_bSecondPhase = false;
    m_plateauAcceptCost = m_plateauKeepCost = m_maxAltCost = 0;
    // Left from an earlier search they would point at settled edges that are gone.
    m_candidates.clear();

    // Modes without limits of their own get no alternatives' caps.
    const IRoutingParameters::TAlternativeLimits* limits = nullptr;
    if (m_pRoutingParams && prefs) {
        switch (prefs->GetTransportMode()) {
        case 0:
        case 1:
            limits = &m_pRoutingParams->GetCarParams().m_altLimits;
            break;
        case 2:
            limits = &m_pRoutingParams->GetPedestrianParams().m_altLimits;
            break;
        case 3:
            limits = &m_pRoutingParams->GetBikeParams().m_altLimits;
            break;
        default:
            break;
        }
    }
    // Limits come in seconds but are compared with search costs, so 300 s becomes 4800. A cap of 0
    // makes the accept cost 0 and allows no alternative dearer than the best meet.
    m_plateauCostCap = limits ? limits->m_maxPlateauCostSec * altgen::kCostResolution : 0;
    m_costIncreaseCap = limits ? limits->m_maxCostIncreaseSec * altgen::kCostResolution : 0;
    m_uniqueLengthCap = limits ? limits->m_maxUniqueLengthM : 0;
    return true;
}

void CRoutingDjkAlternativeGen::GetThresholds(uint32& plateauCost, uint32& uniqueLength, uint32& plateauKeep,
                                              uint32& costIncrease) const
{
    plateauCost = uniqueLength = plateauKeep = costIncrease = 0;
    if (!m_pRoutingParams)
        return;
    const IRoutingParameters::TAlternativeThresholds& t = m_pRoutingParams->GetAlternativeThresholds();
    plateauCost = t.m_plateauCostPercent;
    uniqueLength = t.m_uniqueLengthPercent;
    plateauKeep = t.m_plateauKeepPercent;
    costIncrease = t.m_costIncreasePercent;
}

// In-place heapsort, cheapest meet first; equal costs may change their order. Costs 5, 9, 3 become
// the heap 9, 5, 3 and then 3, 5, 9. Needs a tracker.
void CRoutingDjkAlternativeGen::SortMeetList()
{
    using TMeet = CRoutingDjkBidiMeetTraker::_BidiMeetInfo;
    pz::deque<TMeet>& list = m_pMeetTracker->m_meetList;
    const std::size_t n = list.size();
    // Sift down inside [0, end): the larger child is the left one unless the right is larger.
    const auto siftDown = [&list](std::size_t i, std::size_t end) {
        for (;;) {
            const std::size_t left = 2 * i + 1;
            if (left >= end)
                return;
            std::size_t child = left;
            if (left + 1 < end && list[left + 1].m_meetCost > list[left].m_meetCost)
                child = left + 1;
            if (!(list[i].m_meetCost < list[child].m_meetCost))
                return;
            std::swap(list[i], list[child]);
            i = child;
        }
    };
    for (std::size_t i = n / 2; i-- > 0;)
        siftDown(i, n);
    for (std::size_t end = n; end > 1; --end) {
        std::swap(list[0], list[end - 1]);
        siftDown(0, end - 1);
    }
}

void CRoutingDjkAlternativeGen::PopMeet()
{
    pz::deque<CRoutingDjkBidiMeetTraker::_BidiMeetInfo>& list = m_pMeetTracker->m_meetList;
    list.erase(list.begin());
}

bool CRoutingDjkAlternativeGen::GenerateRoutes()
{
    if (!m_pMeetTracker || !m_pHashTable || m_pMeetTracker->m_meetList.empty())
        return false;
    // The limits derive from the best meeting edge, even if a complex record rejects its path
    // below and a dearer meet becomes the optimal one.
    const SSetlEdge* best = m_pHashTable->Find(m_pMeetTracker->m_bestMeetEdgeId);
    const uint32 c = best ? CRoutingDjkBidiMeetTraker::MeetCost(best) : 0;

    SortMeetList();

    uint32 plateauPct, uniquePct, keepPct, increasePct;
    GetThresholds(plateauPct, uniquePct, keepPct, increasePct);
    // With c = 16000, 10 percent gives 1600, and a cap of 1200 lowers the accept cost to 1200; a
    // keep percentage of 50 then gives 600. An increase of 25 percent gives 4000, and a cap of
    // 3200 puts the dearest alternative at 19200.
    const uint32 accept = c * plateauPct / 100;
    m_plateauAcceptCost = accept < m_plateauCostCap ? accept : m_plateauCostCap;
    m_plateauKeepCost = m_plateauAcceptCost * keepPct / 100;
    const uint32 increase = c * increasePct / 100;
    m_maxAltCost = c + (increase < m_costIncreaseCap ? increase : m_costIncreaseCap);

    CRoutingDjkBidiMeetTraker::_BidiMeetInfo front = m_pMeetTracker->m_meetList.front();
    SSetlEdge* edge = m_pHashTable->Find(front.m_edgeId);
    // The list is sorted, so the first passing meet is the cheapest permitted path. An edge
    // missing from the hash table ends the loop and makes the result false.
    while (edge && !PathPassesComplexRecords(edge)) {
        PopMeet();
        if (m_pMeetTracker->m_meetList.empty())
            return false;
        front = m_pMeetTracker->m_meetList.front();
        edge = m_pHashTable->Find(front.m_edgeId);
    }
    m_pOptimalEdge = m_pCurrentEdge = edge;
    m_optimalCost = m_currentCost = front.m_meetCost;
    m_bSecondPhase = false;
    PopMeet();
    m_pOptimalStartFwd = m_pOptimalStartBwd = nullptr;
    return edge != nullptr;
}

SSetlEdge* CRoutingDjkAlternativeGen::GetOptimalRoute()
{
    if (!m_pOptimalEdge)
        return nullptr;
    // MarkLastPath works on the current edge, so the optimal one is swapped in for the call and
    // the search position restored afterwards.
    SSetlEdge* const current = m_pCurrentEdge;
    m_pCurrentEdge = m_pOptimalEdge;
    MarkLastPath(true);
    m_pCurrentEdge = current;
    return m_pOptimalEdge;
}

// Walks from the current edge towards both ends and stops at the first edge already marked. A null
// predecessor is the regular end; a missing side or an invalid predecessor is logged, and marks
// set until then stay.
void CRoutingDjkAlternativeGen::MarkLastPath(bool optimal)
{
    SSetlEdge* const current = m_pCurrentEdge;
    if (!current)
        return;
    const uint32 mark = optimal ? kSetlOptimalPath : kSetlAltPath;
    for (const bool forward : {true, false}) {
        bool held = true;
        // The backward part starts behind the current edge, which the forward part marked.
        SSetlEdge* e = forward ? current : altgen::SidePrev(current, false, held);
        while (held && e && !djkchain::IsInvalidPrev(e) && !(e->m_flags & altgen::kPathMarks)) {
            e->m_flags |= mark;
            e = altgen::SidePrev(e, forward, held);
        }
        if (held && !djkchain::IsInvalidPrev(e))
            continue;
        pz::LogHelper log(pz::Log::eDebug, __FILE__, __LINE__, "Routing");
        if (forward)
            log.LogA_("<%s><%s> Found edge which meets but has no forward parent", "Routing", PZ_FUNC_NAME);
        else
            log.LogA_("<%s><%s> Found edge which meets but has no back parent", "Routing", PZ_FUNC_NAME);
    }
}

// Cost of the stretch around the edge that no marked path covers. Each side is followed to its
// first marked edge, the join, whose cost is subtracted. Forward 900 with a join at 600 and
// backward 500 with a join at 350 leave 300 + 150 = 450; a link cost of 40 gives 410.
uint32 CRoutingDjkAlternativeGen::GetPathPlateauCost(const SSetlEdge* edge) const
{
    if (!edge)
        return 0;
    uint32 sideCost[2] = {0, 0};
    const SSetlEdge* joins[2] = {nullptr, nullptr};
    for (int s = 0; s < 2; ++s) {
        const bool forward = s == 0;
        const SSetlEdge* e = edge;
        const SSetlEdge* last = edge;
        const SSetlEdge* join = nullptr;
        while (e) {
            if (e->m_flags & altgen::kPathMarks) {
                join = e;
                break;
            }
            last = e;
            bool held = false;
            const SSetlEdge* prev = altgen::SidePrev(e, forward, held);
            if (djkchain::IsInvalidPrev(prev))
                prev = nullptr;
            e = prev;
        }
        const uint32 own = edge->GetCost(forward);
        sideCost[s] = join ? own - join->GetCost(forward) : own;
        joins[s] = join;
        // A path that starts on another link than the optimal one is no alternative of it.
        const SSetlEdge* start = forward ? m_pOptimalStartFwd : m_pOptimalStartBwd;
        // The start edges are null until GetOptimalStartEdge has been called for the side, and the
        // test is skipped until then.
        if (!join && start && altgen::LinkOf(last) != altgen::LinkOf(start))
            return 0;
    }
    // A stretch that joins alternatives at both ends is only a variation of them, so it counts as
    // nothing.
    if (joins[0] && joins[1] && (joins[0]->m_flags & kSetlAltPath) && (joins[1]->m_flags & kSetlAltPath))
        return 0;
    // On a two-sided edge both costs include the meeting link in full, so one copy is removed; the
    // comparison keeps the unsigned difference from wrapping.
    const uint32 sum = sideCost[0] + sideCost[1];
    const uint32 linkCost = (edge->m_flags & kSetlExt) ? edge->m_ext->m_linkCost : 0;
    return sum > linkCost ? sum - linkCost : 0;
}

// Lists both paths from route start to end and compares edge pointers. Path A, B, C gives the same
// list whether the meet is B (A, B from the forward side, then C) or C (A, B, C with nothing
// behind).
bool CRoutingDjkAlternativeGen::CheckIdenticalPaths(const SSetlEdge* a, const SSetlEdge* b)
{
    // Block-allocated lists, built only for consecutive meets of equal cost.
    const auto build = [](const SSetlEdge* edge, pz::deque<const SSetlEdge*>& path) {
        pz::deque<const SSetlEdge*> forward;
        for (const SSetlEdge* e = edge; e && !djkchain::IsInvalidPrev(e); e = e->GetPrev(true))
            forward.push_back(e);
        for (std::size_t i = forward.size(); i-- > 0;)
            path.push_back(forward[i]);
        for (const SSetlEdge* e = edge ? edge->GetPrev(false) : nullptr; e && !djkchain::IsInvalidPrev(e); e = e->GetPrev(false))
            path.push_back(e);
    };
    pz::deque<const SSetlEdge*> pa, pb;
    build(a, pa);
    build(b, pb);
    if (pa.size() != pb.size())
        return false;
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (pa[i] != pb[i])
            return false;
    return true;
}

// Tests each turn of the path against the complex records of the link before it; one active match
// rejects the path. Without the objects needed for the test, or with no complex records in the
// search, the path passes. The edge must not be null.
bool CRoutingDjkAlternativeGen::PathPassesComplexRecords(const SSetlEdge* edge) const
{
    CRoutingDijkstra* search = m_pMeetTracker ? m_pMeetTracker->m_pDijkstra : nullptr;
    CRoutingCDMEval* eval = m_pMeetTracker ? m_pMeetTracker->m_pCDMEval : nullptr;
    CDBTools* tools = m_pMeetTracker ? m_pMeetTracker->m_pDBTools : nullptr;
    if (!search || !eval || !tools || search->GetComplexCDM().Records().empty())
        return true;
    // The path start first; the array lets a record see the links before each turn.
    pz::deque<const SSetlEdge*> forward;
    for (const SSetlEdge* e = edge; e && !djkchain::IsInvalidPrev(e); e = e->GetPrev(true))
        forward.push_back(e);
    // The evaluator gets a pointer to the current element and its index, so the links go into a
    // vector for contiguous storage.
    pz::vector<const SSetlEdge*> path;
    for (std::size_t i = forward.size(); i-- > 0;)
        path.push_back(forward[i]);
    for (const SSetlEdge* e = edge->GetPrev(false); e && !djkchain::IsInvalidPrev(e); e = e->GetPrev(false))
        path.push_back(e);
    DBReader::TLinkRoutingData record;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        // An unreadable link is skipped, so its records cannot reject the path.
        if (!djkchain::ReadEdgeLink(*tools, *path[i], record))
            continue;
        const int count = record.nCdmCount < int(DBReader::kLinkMaxCdm) ? record.nCdmCount : int(DBReader::kLinkMaxCdm);
        for (int r = 0; r < count; ++r) {
            const DBReader::TLinkCdmRecord& cdm = record.arrCdm[r];
            if ((cdm.unFlags & kCdmComplex) &&
                eval->CDMBelongsToContext(cdm, path[i + 1]->m_id, true, path[i], &path[i], unsigned(i), false) &&
                eval->CDMRestrictionActive(cdm))
                return false;
        }
    }
    return true;
}

// Takes meets in rising cost up to m_maxAltCost and returns the first whose plateau cost reaches
// the accept limit; after that it hands out kept candidates, oldest first. Each call continues
// where the last one stopped, and null means nothing is left.
SSetlEdge* CRoutingDjkAlternativeGen::GetNextAltRoute()
{
    if (!m_pMeetTracker || !m_pHashTable)
        return nullptr;
    pz::deque<CRoutingDjkBidiMeetTraker::_BidiMeetInfo>& list = m_pMeetTracker->m_meetList;
    while (!list.empty() && list.front().m_meetCost <= m_maxAltCost) {
        const CRoutingDjkBidiMeetTraker::_BidiMeetInfo meet = list.front();
        SSetlEdge* edge = m_pHashTable->Find(meet.m_edgeId);
        if (!edge || !PathPassesComplexRecords(edge)) {
            PopMeet();
            continue;
        }
        // The same path reached through another meeting edge.
        if (m_pCurrentEdge && meet.m_meetCost == m_currentCost && CheckIdenticalPaths(m_pCurrentEdge, edge)) {
            PopMeet();
            continue;
        }
        m_currentCost = meet.m_meetCost;
        m_pCurrentEdge = edge;
        if (edge == m_pOptimalEdge && meet.m_meetCost == m_optimalCost) {
            // The demoted optimal path: no plateau test.
            MarkLastPath(true);
            m_candidates.push_back(edge);
            PopMeet();
            return edge;
        }
        // Measured before marking: afterwards the edge itself would be the join on both sides and
        // the result would be 0.
        const uint32 plateau = GetPathPlateauCost(edge);
        MarkLastPath(false);
        // With limits of 600 and 1200, a plateau cost of 800 is only kept for the second phase,
        // while 1300 is both kept and returned.
        if (plateau > m_plateauKeepCost)
            m_candidates.push_back(edge);
        PopMeet();
        if (plateau >= m_plateauAcceptCost)
            return edge;
    }
    if (m_candidates.empty())
        return nullptr;
    SSetlEdge* edge = m_candidates.front();
    m_candidates.erase(m_candidates.begin());
    m_pCurrentEdge = edge;
    m_bSecondPhase = true;
    return edge;
}

// Meant for a first-phase route that was also kept: it is the newest candidate then, and the
// second phase would otherwise offer it again.
void CRoutingDjkAlternativeGen::AcceptLastAlternative()
{
    if (!m_candidates.empty())
        m_candidates.pop_back();
}

// Puts the optimal path back at the front of the list. Call it before GetNextAltRoute, while
// m_currentCost still equals the optimal cost, because the demoted path is recognised by edge and
// cost.
void CRoutingDjkAlternativeGen::DemoteOptimalToAlternative()
{
    if (!m_pOptimalEdge || !m_pMeetTracker)
        return;
    pz::deque<CRoutingDjkBidiMeetTraker::_BidiMeetInfo>& list = m_pMeetTracker->m_meetList;
    list.insert(list.begin(), CRoutingDjkBidiMeetTraker::_BidiMeetInfo{m_pOptimalEdge->m_id, m_currentCost});
    // Without a current edge the duplicate check in GetNextAltRoute cannot drop the path just
    // inserted.
    m_pCurrentEdge = nullptr;
    m_currentCost = 0;
}

// For 20000 m at 10 percent the requirement is 2000, cut to 1500 by a cap of that size; in the
// second phase a keep percentage of 50 lowers it to 750.
uint32 CRoutingDjkAlternativeGen::GetMinUniqueLength(uint32 length) const
{
    uint32 plateauPct, uniquePct, keepPct, increasePct;
    GetThresholds(plateauPct, uniquePct, keepPct, increasePct);
    uint32 unique = length * uniquePct / 100;
    if (unique > m_uniqueLengthCap)
        unique = m_uniqueLengthCap;
    return m_bSecondPhase ? unique * keepPct / 100 : unique;
}

// Follows the predecessors to the route end on that side and remembers the edge for the start test
// in GetPathPlateauCost. An invalid predecessor gives null and leaves the remembered edge
// unchanged.
SSetlEdge* CRoutingDjkAlternativeGen::GetOptimalStartEdge(bool forward)
{
    SSetlEdge* edge = m_pOptimalEdge;
    if (!edge)
        return nullptr;
    while (SSetlEdge* prev = edge->GetPrev(forward)) {
        if (djkchain::IsInvalidPrev(prev))
            return nullptr;
        edge = prev;
    }
    (forward ? m_pOptimalStartFwd : m_pOptimalStartBwd) = edge;
    return edge;
}
