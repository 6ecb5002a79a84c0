// Link settling: the entry node, the cost at the end of the link, restrictions and the
// connections followed from it.
#include <Routing/Dijkstra/RoutingDijkstra.h>

bool CRoutingDijkstra::DoDijkstra_SettleLink(bool, SQueuedEdge&, SSetlEdge*& settled, uint32)
{
    settled = nullptr;
    return false;
}

uint32 CRoutingDijkstra::DoDijkstra_SettleLink_GetCostAtEndOfLink(bool, SQueuedEdge& entry)
{
    m_lastLinkCost = entry.m_cost;
    return entry.m_cost;
}

uint32 CRoutingDijkstra::DoDijkstra_SettleLink_HandleRestrictions(bool, SQueuedEdge&, bool, uint32& restrictionWord)
{
    restrictionWord = 0;
    return 0;
}

bool CRoutingDijkstra::DoDijkstra_SettleLink_HandleConnections(bool, SQueuedEdge&, SSetlEdge*&, bool, uint32, uint32)
{
    return true;
}

bool CRoutingDijkstra::DoDijkstra_SettleLink_HandleConnections_Conn(bool, const SRutDjkConnInf&, bool, uint32&, uint32)
{
    return false;
}

void CRoutingDijkstra::RequestForceConnect(bool, const SRutDjkConnInf&)
{
}
