// Stands for the route calculation modules, the route description and the online route exchange
// until they land: where the routing engine gets its pipeline's modules. Every maker but the
// preferences module's answers none, so a calculation fails cleanly; those subsystems replace
// these bodies.
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteDescriptionModule.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteSerializer.h>
#include <Routing/Module/RouteWaypointModule.h>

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
