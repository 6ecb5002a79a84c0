// Stands for the route calculation modules, the route description and the online route exchange
// until they land: where the routing engine gets its pipeline's modules and legacy conversions.
// Every maker but the preferences module's answers none and every conversion but the plain
// direction copy does nothing, so a calculation fails cleanly; those subsystems replace these
// bodies.
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteDescriptionModule.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteSerializer.h>
#include <Routing/Module/RouteWaypointModule.h>
#include <Routing/Module/RoutingInfo.h>

pz::shared_ptr<IRoutePreferencesModule> IRoutePreferencesModule::Produce(const IRoutingParameters* parameters)
{
    return pz::make_shared<CRoutePreferencesModule>(parameters);
}

pz::shared_ptr<IRouteWaypointModule> IRouteWaypointModule::Produce() { return pz::shared_ptr<IRouteWaypointModule>(); }

pz::shared_ptr<IRouteCalculationModule> IRouteCalculationModule::Produce(const pz::shared_ptr<TRouteStateVector>&)
{
    return pz::shared_ptr<IRouteCalculationModule>();
}

pz::shared_ptr<IRouteDescriptionModule> IRouteDescriptionModule::Produce()
{
    return pz::shared_ptr<IRouteDescriptionModule>();
}

pz::shared_ptr<IRouteSerializer> IRouteSerializer::Produce(EProtocolVersion) { return pz::shared_ptr<IRouteSerializer>(); }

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

void CLegacyLayer::AssignFromLegacy(IRouteWaypoint*, const TWayPoint*, TRoutingInfo*, bool) {}

void CLegacyLayer::AssignFromRouting(const pz::shared_ptr<TRouteStateVector>&, const pz::shared_ptr<IBaseRoute>&,
                                     TRoutingInfo*)
{
}

bool CLegacyLayer::CreateLegacyContainers(const pz::shared_ptr<IBaseRoute>&, pz::deque<TPathSegmentData>&,
                                          pz::deque<TLinkPathData>&, CDBTools*)
{
    return false;
}

bool CLegacyLayer::CreateRangeLegacyContainers(const pz::shared_ptr<IBaseRoute>&, pz::deque<TPathSegmentData>&,
                                               pz::deque<TLinkPathData>&)
{
    return false;
}

void CLegacyLayer::CopyResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*) {}

void CLegacyLayer::CopyEVResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*, bool) {}

void CLegacyLayer::CopyTrackResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*) {}
