// Where the routing engine gets its pipeline's modules. The preferences, waypoint, calculation and
// description makers are the real ones; the serializer stands for the online route exchange until
// it lands: it answers none, so a calculation fails cleanly.
#include <Routing/Description/RDBuilder.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteCalculationModule_ManyToMany.h>
#include <Routing/Module/RouteCalculationModule_OverTrack.h>
#include <Routing/Module/RouteCalculationModule_Progressive.h>
#include <Routing/Module/RouteCalculationModule_Ranges.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>
#include <Routing/Module/RouteCalculationModule_RegularEV.h>
#include <Routing/Module/RouteDescriptionModule.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteSerializer.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>

pz::shared_ptr<IRoutePreferencesModule> IRoutePreferencesModule::Produce(const IRoutingParameters* parameters)
{
    return pz::make_shared<CRoutePreferencesModule>(parameters);
}

pz::shared_ptr<IRouteWaypointModule> IRouteWaypointModule::Produce() { return pz::make_shared<CRouteWaypointModule>(); }

pz::shared_ptr<IRouteCalculationModule> IRouteCalculationModule::Produce(const pz::shared_ptr<TRouteStateVector>& state)
{
    pz::shared_ptr<IRouteCalculationModule> module;
    if (!state || !state->m_pPreferences)
        return module;
    // The calculation type alone chooses: transport mode, path algorithm and alternatives only
    // steer what the chosen module does.
    switch (state->m_pPreferences->GetCalculationType()) {
    case eRegular: module = pz::make_shared<CRouteCalculationModule_Regular>(); break;
    case eManyToMany: module = pz::make_shared<CRouteCalculationModule_ManyToMany>(); break;
    case eProgressive: module = pz::make_shared<CRouteCalculationModule_Progressive>(); break;
    case eOverTrack: module = pz::make_shared<CRouteCalculationModule_OverTrack>(); break;
    case eRanges: module = pz::make_shared<CRouteCalculationModule_Ranges>(); break;
    case eRegularEV: module = pz::make_shared<CRouteCalculationModule_RegularEV>(); break;
    default: return module;
    }
    if (!module || !module->Init(state))
        return pz::shared_ptr<IRouteCalculationModule>();
    return module;
}

pz::shared_ptr<IRouteDescriptionModule> IRouteDescriptionModule::Produce()
{
    return pz::make_shared<CRouteDescriptionModule>();
}

bool IRouteDescriptionModule::DoMergeTransition(const pz::shared_ptr<TRouteStateVector>& state, IBaseRoute* route,
                                                IRouteDescription* description, const IRTIndex& index)
{
    if (!state)
        return false;
    const pz::shared_ptr<CDBTools> tools = state->GetDBReader();
    return CRDBuilder::Merge(dynamic_cast<CBaseRoute*>(route), state->m_pWaypoints.get(), description, index,
                             tools.get());
}

// The routing engine writes no online format: the answers of the online service are decoded by
// the route object's own serializer (CRouteSerializer, above this library).
pz::shared_ptr<IRouteSerializer> IRouteSerializer::Produce(EProtocolVersion) { return pz::shared_ptr<IRouteSerializer>(); }
