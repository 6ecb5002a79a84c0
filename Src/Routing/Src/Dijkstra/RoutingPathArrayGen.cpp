#include <Routing/Dijkstra/RoutingPathArrayGen.h>

bool CRoutingPathArrayGen::SetInfo(CRouteWaypoint*, CRouteWaypoint*, const IRoutePreferencesData*, CDBTools*,
                                   bool alternatives, CRoutingLinkEval*, CRoutingCDMEval*, bool verifyShortcuts)
{
    m_alternatives = alternatives;
    m_verifyShortcuts = verifyShortcuts;
    return true;
}

uint32 CRoutingPathArrayGen::GenPathLinkArray(const pz::deque<SEdgeDirID>& links, CBaseRoute&, uint32 cost,
                                              bool optimal)
{
    m_lastLinks = links;
    m_lastCost = cost;
    m_lastOptimal = optimal;
    ++m_calls;
    return 0;
}
