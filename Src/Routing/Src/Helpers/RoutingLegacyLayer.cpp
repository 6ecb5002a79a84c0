// Conversions between the routing engine's legacy records and the pipeline's. Every conversion but
// the plain direction copy does nothing yet, so a calculation fails cleanly. A test program's fakes
// may take this object's place at link time.
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>

void CLegacyLayer::AssignFromLegacy(IRoutePreferencesModule* module, const TRoutingInfo* info)
{
    if (!module || !info)
        return;
    const auto direction = [](uint8 value) {
        return value == 1 ? IRoutePreferencesModule::eAccessWithFlag
                          : value == 2 ? IRoutePreferencesModule::eAccessAgainstFlag : IRoutePreferencesModule::eAccessBoth;
    };
    module->SetDepartureDirection(direction(info->m_departureDirection));
    module->SetDestinationDirection(direction(info->m_destinationDirection));
}

// To be filled with the waypoint exchange.
void CLegacyLayer::AssignFromLegacy(IRouteWaypoint*, const TWayPoint*, TRoutingInfo*, bool) {}

// To be filled with the routing info of a new route.
void CLegacyLayer::AssignFromRouting(const pz::shared_ptr<TRouteStateVector>&, const IBaseRoute&, TRoutingInfo*) {}

// To be filled with the path arrays.
bool CLegacyLayer::CreateLegacyContainers(const IBaseRoute*, pz::deque<TPathSegmentData>&, pz::deque<TLinkPathData>&,
                                          CDBTools*)
{
    return false;
}

bool CLegacyLayer::CreateRangeLegacyContainers(const IBaseRoute*, pz::deque<TPathSegmentData>&,
                                               pz::deque<TLinkPathData>&)
{
    return false;
}

bool CLegacyLayer::FillPathElement(pz::shared_ptr<IRDSegment>, pz::shared_ptr<IRDRouteElement>, TPathSegmentData&, bool,
                                   CDBTools*)
{
    return true;
}

bool CLegacyLayer::FillPathLink(pz::shared_ptr<IRDRouteLink>, TLinkPathData&, unsigned int) { return true; }

// To be filled with the result waypoints.
void CLegacyLayer::CopyResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*) {}

void CLegacyLayer::CopyEVResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*, bool) {}

void CLegacyLayer::CopyTrackResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*) {}
