// The electric-vehicle pass: the stations along the state's last route.
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

namespace {

constexpr int32 kStationsCancelled = -3;
constexpr int32 kErrCancelled = 11;
constexpr int32 kErrMissingData = 15;

} // namespace

bool CRouteCalculationModule_RegularEV::DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*)
{
    m_stations.clear();
    CRouteCollectionData* collection = state ? state->GetRouteCollection() : nullptr;
    const bool routes = collection && !collection->GetRoutes().empty();
    pz::System::Assert(routes, "!m_routeState->m_pRouteCollection->GetRoutes().empty()", PZ_FUNC_NAME, __FILE__,
                       __LINE__);
    if (!routes)
        return false;
    CBaseRoute* route = dynamic_cast<CBaseRoute*>(collection->GetRoutes().back().get());
    CBaseRoute::CRCData* data = route ? route->GetRCData() : nullptr;
    const IRoutePreferencesData* prefs = state->m_pPreferences.get();
    if (!data || !prefs || !state->m_pEVHelper || !state->m_pProgress) {
        collection->SetError(1);
        state->SetError(1);
        return false;
    }

    // Forecasts at the stations are for the time they are reached after a later departure.
    pz::Time now;
    now.SetLocalTime();
    const int64 departure = prefs->GetTimeStampOffset();
    const uint32 offset = departure > now.GetTimestamp() ? uint32(departure - now.GetTimestamp()) : 0;
    const int32 result = state->m_pEVHelper->GetChargingStations(
        data->m_links, kStationDistance, offset,
        [this](const IEVHelper::TStation& station) { m_stations.push_back(station); }, *state->GetProgress());
    if (result == kStationsCancelled) {
        collection->SetError(kErrCancelled);
        state->SetError(kErrCancelled);
        return false;
    }
    if (result != 0 && prefs->GetOptimalRoute()) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Stations data grab failed: %d", "Routing", PZ_FUNC_NAME, int(result));
        collection->SetError(kErrMissingData);
        state->SetError(kErrMissingData);
        return false;
    }
    // The charge graph and its search are not here: no plan, as when the search finds none.
    return false;
}
