// The first queue entries: the start waypoint's link forward, the destination's backward, or the
// links nearest to them; and the waypoints moved onto the candidates the optimal route used.
#include <Routing/Dijkstra/RoutingDijkstra.h>

bool CRoutingDijkstra::InsertStartDestEdges(uint32)
{
    return false;
}

bool CRoutingDijkstra::InsertStartDestEdges(const pz::deque<CRouteWaypoint*>&, const pz::deque<CRouteWaypoint*>&,
                                            uint32&)
{
    return false;
}

uint32 CRoutingDijkstra::InsertStartDestEdges_InsertSegment(bool, bool, uint32, int)
{
    return kNoSearchCost;
}

bool CRoutingDijkstra::InsertStartDestEdges_GetQueueFlags(CRouteWaypoint*, uint32& flags)
{
    flags = 0;
    return false;
}

bool CRoutingDijkstra::InsertStartDestEdges_SetInfoForWP(bool, uint32)
{
    return true;
}

bool CRoutingDijkstra::InsertStartDestEdges_SetAllowDirectMeet()
{
    return true;
}

bool CRoutingDijkstra::InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::EAccessDirection, bool)
{
    return false;
}

bool CRoutingDijkstra::DoDijkstra_SetWaypointsFromBestMapObjectCandidates(uint32)
{
    return true;
}
