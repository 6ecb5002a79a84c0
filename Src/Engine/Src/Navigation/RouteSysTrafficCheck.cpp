// Stand-in for the route's traffic check and better-route start until the traffic sessions and
// the better-route search land here: nothing is checked and no start point is found. Their owner
// replaces the bodies in this file.
#include <Engine/Navigation/RouteSys.h>

void CRouteSys::CheckTraffic()
{
    // No check is scheduled without one to run.
    m_nextTrafficCheckTime = pz::Time();
}

pz::Vec2<int> CRouteSys::GetBetterRouteStartPoint(const pz::Vec2<int>& gps, float speedKmh, uint32 ahead, int& linkIndex)
{
    (void)speedKmh, (void)ahead;
    linkIndex = 0;
    return gps;
}
