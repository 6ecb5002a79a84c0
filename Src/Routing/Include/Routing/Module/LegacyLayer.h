#pragma once
// Conversions between the routing engine's legacy records (waypoint list, routing info, path
// arrays) and the pipeline's. The route calculation modules implement them.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>

class CDBTools;
class CWaypointsList;
class IBaseRoute;
class IRDRouteElement;
class IRDRouteLink;
class IRDSegment;
class IRoutePreferencesModule;
struct TRouteStateVector;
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
    // Fills a new pipeline waypoint from an engine waypoint; info null or isStart for a waypoint
    // that starts afresh, the engine's info for a reroute that keeps its links.
    static void AssignFromLegacy(IRouteWaypoint* waypoint, const TWayPoint* from, TRoutingInfo* info, bool isStart);
    // The request and route into the engine's info after a calculation.
    static void AssignFromRouting(const pz::shared_ptr<TRouteStateVector>& state, const IBaseRoute& route,
                                  TRoutingInfo* info);
    // Empty and refill the legacy arrays from a route's description: elements in driving order,
    // links from the route's last to its first. false for a null route.
    static bool CreateLegacyContainers(const IBaseRoute* route, pz::deque<TPathSegmentData>& elements,
                                       pz::deque<TLinkPathData>& links, CDBTools* tools);
    static bool CreateRangeLegacyContainers(const IBaseRoute* route, pz::deque<TPathSegmentData>& elements,
                                            pz::deque<TLinkPathData>& links);
    // One element entry and one link entry; always true.
    static bool FillPathElement(pz::shared_ptr<IRDSegment> segment, pz::shared_ptr<IRDRouteElement> element,
                                TPathSegmentData& entry, bool useWaypointName, CDBTools* tools);
    static bool FillPathLink(pz::shared_ptr<IRDRouteLink> link, TLinkPathData& entry, unsigned int routeLinkIndex);
    // Write the calculated waypoint data back into the engine's list.
    static void CopyResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* waypoints);
    static void CopyEVResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* waypoints,
                                         bool reroute);
    static void CopyTrackResultWaypointData(const pz::shared_ptr<TRouteStateVector>& state, CWaypointsList* waypoints);
};
