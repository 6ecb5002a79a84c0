#pragma once
// The pipeline's waypoint module: turns the waypoints added to it into the state's waypoint data.
// The route calculation modules implement it; the routing engine fills it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

class TRouteStateVector;

class IRouteWaypointModule : public pzAlloc {
public:
    // Empty on failure.
    static pz::shared_ptr<IRouteWaypointModule> Produce();

    virtual ~IRouteWaypointModule() = default;
    virtual void AddWaypoint(const pz::shared_ptr<IRouteWaypoint>& waypoint) = 0;
    // The routing engine passes (false, false), and (false, true) for a reroute; false on failure
    // with the state's error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool first, bool reroute) = 0;
};
