#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>

#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>
#include <Routing/Dijkstra/RutHashTable.h>
#include <Routing/Module/RoutePreferencesData.h>

namespace {

// The all-ones marker of a predecessor that is not valid.
SSetlEdge* const kBrokenPrev = reinterpret_cast<SSetlEdge*>(~uintptr_t(0));

} // namespace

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
    return true;
}

bool CRoutingDjkAlternativeGen::GenerateRoutes()
{
    if (!m_pMeetTracker || !m_pHashTable || m_pMeetTracker->m_meetList.empty())
        return false;
    SSetlEdge* edge = m_pHashTable->Find(m_pMeetTracker->m_bestMeetEdgeId);
    m_pOptimalEdge = m_pCurrentEdge = edge;
    m_optimalCost = m_currentCost = edge ? CRoutingDjkBidiMeetTraker::MeetCost(edge) : 0;
    m_pOptimalStartFwd = m_pOptimalStartBwd = nullptr;
    return edge != nullptr;
}

SSetlEdge* CRoutingDjkAlternativeGen::GetOptimalStartEdge(bool forward)
{
    SSetlEdge* edge = m_pOptimalEdge;
    if (!edge)
        return nullptr;
    while (SSetlEdge* prev = edge->GetPrev(forward)) {
        if (prev == kBrokenPrev)
            return nullptr;
        edge = prev;
    }
    (forward ? m_pOptimalStartFwd : m_pOptimalStartBwd) = edge;
    return edge;
}
