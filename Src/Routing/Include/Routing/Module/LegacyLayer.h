#pragma once
// Conversions between the routing engine's legacy records (waypoint list, routing info, path
// arrays) and the pipeline's. The route calculation modules implement them.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>

class CDBTools;
class CWaypointsList;
class IBaseRoute;
class IRoutePreferencesModule;
class TRouteStateVector;
class TWayPoint;
struct TLinkPathData;
struct TPathSegmentData;
struct TRoutingInfo;
class IRouteWaypoint;

class CLegacyLayer {
public:
    // The module's departure and destination directions from info: 1 gives 1, 2 gives 2, any
    // other value 0.
    static void AssignFromLegacy(IRoutePreferencesModule* module, const TRoutingInfo* info);
    // Fills a module-layer waypoint from an engine waypoint.
    static void AssignFromLegacy(IRouteWaypoint* waypoint, const TWayPoint* from, TRoutingInfo* info, bool full);
    static void AssignFromRouting(const pz::shared_ptr<TRouteStateVector>& state, const pz::shared_ptr<IBaseRoute>& route,
                                  TRoutingInfo* info);
    // Fill the legacy arrays from a route; false when they cannot be made.
    static bool CreateLegacyContainers(const pz::shared_ptr<IBaseRoute>& route, pz::deque<TPathSegmentData>& segments,
                                       pz::deque<TLinkPathData>& links, CDBTools* tools);
    static bool CreateRangeLegacyContainers(const pz::shared_ptr<IBaseRoute>& route,
                                            pz::deque<TPathSegmentData>& segments, pz::deque<TLinkPathData>& links);
    // Write the calculated waypoint data back into the engine's list.
    static void CopyResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* waypoints);
    static void CopyEVResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* waypoints,
                                         bool reroute);
    static void CopyTrackResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* waypoints);
};
