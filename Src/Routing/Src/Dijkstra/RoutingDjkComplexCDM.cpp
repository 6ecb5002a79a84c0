#include <Routing/Dijkstra/RoutingDjkComplexCDM.h>

bool CRoutingDjkComplexCDM::SetInfo(CDBTools* tools, CRoutingDijkstra* dijkstra, const IRoutePreferencesData*,
                                    CRutHashTable*, CRutPriorityQueue*, CRutPriorityQueue*, SSetlEdge::TExtStore*)
{
    m_pTools = tools;
    m_pDijkstra = dijkstra;
    return true;
}

void CRoutingDjkComplexCDM::OnConnBlockedByComplexCDM(bool, const DBReader::TLinkCdmRecord&, const SRutDjkConnInf&)
{
}

void CRoutingDjkComplexCDM::OnResettleBlockedCDMPathLink(bool, SQueuedEdge&, SSetlEdge*, uint16)
{
}
