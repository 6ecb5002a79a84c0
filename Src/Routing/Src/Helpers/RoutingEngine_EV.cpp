// The routing engine's electric-vehicle road: a plain route, the electric-vehicle pass that
// leaves its charging stops on the route's first link, and a plain route again through the
// request's waypoints with the stops among them.
#include <Routing/RoutingEngine.h>

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>

#include "RoutingEngineRoads.h"

namespace {

// The calculation types of the three passes.
constexpr int kRegularCalculation = 0;
constexpr int kElectricVehiclePass = 5;
// Marks a waypoint as a charging stop.

CBaseRoute* FirstRoute(const pz::shared_ptr<TRouteStateVector>& state)
{
    if (!state->m_pRouteCollection || state->m_pRouteCollection->GetRoutes().empty())
        return nullptr;
    return dynamic_cast<CBaseRoute*>(state->m_pRouteCollection->GetRoutes().front().get());
}

} // namespace

bool CRoutingEngine::Execute_EVSearchPath()
{
    const pz::shared_ptr<TRouteStateVector> state = m_stateVector;
    if (!state || !m_prefModule)
        return false;
    const auto fail = [this, &state]() { return engine_roads::TakePipelineError(*this, *state); };
    const auto calculate = [&state]() {
        const pz::shared_ptr<IRouteCalculationModule> module = IRouteCalculationModule::Produce(state);
        return module && module->DoTransition(state, nullptr);
    };
    const auto preferences = [this, &state](int calculationType) {
        m_prefModule->SetCalculationType(calculationType);
        // Electric-vehicle requests have no alternatives.
        if (calculationType == kRegularCalculation)
            m_prefModule->SetNumberOfRequestedAlternativeRoutes(0);
        return m_prefModule->DoTransition(state);
    };

    state->m_pTrafficHelper = m_pTrafficHelper;
    state->m_pUserRoadblocks = m_pUserRoadblocks;
    state->m_pEVHelper = m_pEVHelper;

    const IRoutePreferencesData* data = &m_prefModule->data();
    if (!data)
        return fail();
    m_routingInfo.m_departureDirection = uint8(data->GetStartDirFilter());
    CLegacyLayer::AssignFromLegacy(m_prefModule.get(), &m_routingInfo);
    if (!preferences(kRegularCalculation))
        return fail();

    // The request's waypoints, as the regular calculation hands them over.
    if (!engine_roads::HandRequestWaypoints(m_waypoints, *data, m_pPreferences, state) || !state->m_pWaypoints)
        return fail();
    const pz::vector<pz::shared_ptr<IRouteWaypoint>> request = state->m_pWaypoints->GetWaypoints();

    if (!calculate())
        return fail();
    CBaseRoute* plain = FirstRoute(state);
    CBaseRoute::CRCData* links = plain ? plain->GetRCData() : nullptr;
    if (!links) {
        state->SetError(state->GetError() ? state->GetError() : 1);
        return fail();
    }
    // The electric-vehicle pass leaves its stops on the first link.
    if (!links->m_links.empty()) {
        CRCLink* first = dynamic_cast<CRCLink*>(links->m_links.front());
        if (first && !dynamic_cast<CRCLink_EVChargingStations*>(first)) {
            CRCLink_EVChargingStations* carrier = new CRCLink_EVChargingStations(*first);
            links->m_links.front() = carrier;
            delete first;
        }
    }
    const pz::shared_ptr<IBaseRoute> plainRoute = state->m_pRouteCollection->GetRoutes().front();

    if (!preferences(kElectricVehiclePass))
        return fail();
    const pz::shared_ptr<IRouteCalculationModule> evModule = IRouteCalculationModule::Produce(state);
    if (!evModule)
        return fail();
    // The pass plans along the plain route; a collection that still holds it gets no second copy,
    // which would read as an alternative.
    if (!state->m_pRouteCollection)
        state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
    if (!state->m_pRouteCollection) {
        state->SetError(7);
        return fail();
    }
    pz::vector<pz::shared_ptr<IBaseRoute>>& routes = state->GetRouteCollection()->GetRoutes();
    bool listed = false;
    for (const pz::shared_ptr<IBaseRoute>& route : routes)
        listed = listed || route.get() == plainRoute.get();
    if (!listed)
        routes.push_back(plainRoute);
    if (!evModule->DoTransition(state, nullptr))
        return fail();

    CBaseRoute* planned = FirstRoute(state);
    const CBaseRoute::CRCData* plan = planned && planned->HasRCData() ? planned->GetRCData() : nullptr;
    const pz::vector<IEVChargingStation*>* stations =
        plan && !plan->m_links.empty() && plan->m_links.front() ? plan->m_links.front()->GetEVChargingStations()
                                                                 : nullptr;
    if (stations) {
        if (!preferences(kRegularCalculation))
            return fail();
        const pz::shared_ptr<IRouteWaypointModule> stopModule = IRouteWaypointModule::Produce();
        if (!stopModule)
            return fail();
        for (const IEVChargingStation* station : *stations) {
            const pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
            if (!waypoint)
                return fail();
            CCoordinate position;
            position.AssignN(station->GetCoordinates());
            waypoint->SetCoordinate(position);
            waypoint->SetCustomFlag(IRouteWaypoint::EFChargingStation);
            stopModule->AddWaypoint(waypoint);
        }
        if (!stopModule->DoTransition(state, false, false) || !state->m_pWaypoints)
            return fail();

        // Each stop follows the request waypoint its leg starts at, in plan order. A stop on no
        // leg of the request is dropped, also one "after" the destination, which starts no leg:
        // the route would go on past the destination to it.
        const pz::vector<pz::shared_ptr<IRouteWaypoint>>& stops = state->m_pWaypoints->GetWaypoints();
        pz::vector<pz::shared_ptr<IRouteWaypoint>> merged;
        const auto put = [&merged](const pz::shared_ptr<IRouteWaypoint>& waypoint) {
            if (!waypoint)
                return;
            static_cast<CRouteWaypoint&>(*waypoint).m_enumeration = int32(merged.size());
            merged.push_back(waypoint);
        };
        for (size_t k = 0; k < request.size(); ++k) {
            put(request[k]);
            if (k + 1 == request.size())
                break;
            for (size_t m = 0; m < stops.size() && m < stations->size(); ++m)
                if ((*stations)[m] && (*stations)[m]->GetSegment() == int32(k))
                    put(stops[m]);
        }
        state->m_pWaypoints->GetWaypoints() = merged;

        if (!calculate())
            return fail();
    }

    return engine_roads::Describe(*this, state);
}
