// The range calculation: one range search of the graph search from the first waypoint, each
// resulting outline turned into a route with a single custom-geometry link.
#include <Routing/Module/RouteCalculationModule_Ranges.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RoutingParameters.h>

#include <new>
#include <utility>

namespace {
namespace ranges_calc {

// Works out how far one can get from the first waypoint within each limit of the preferences.
// DoTransition binds the state and turns the outcome into progress, timestamp and error, while
// CalculateRangeRoute does the work. That method places an artificial target at the distance given
// by SearchRadius, runs the search with fallback methods until one attempt succeeds, and pairs the
// outlines with the limits by index. Each pair ends up as one route in the collection, in the
// order of the limits.
constexpr TAlgErrors kErrFailed = 1;
// A shift of r / sqrt(2) along both axes ends r away from the start, so the radius is divided by
// this before it is used for both offsets.
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kKmhPerMs = 3.6;

// Passes each call on unchanged to the CRoutingDijkstra it holds, so the calculation sees nothing
// but the IRangeSearch interface.
class CDijkstraRangeSearch : public CRouteCalculationModule_Ranges::IRangeSearch {
public:
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* target, const IRoutePreferencesData* preferences,
                 CRouteCollectionData* collection, CDBTools* tools, const CRoutingDjkProgress::Info& progress,
                 ITrafficHelper* traffic, IUserRoadblocks* roadblocks, unsigned char routeCount, bool verifyShortcuts,
                 IRoutePreferencesModule::EAccessDirection direction, uint32 fallback, bool overTrack) override
    {
        return m_search.SetInfo(start, target, preferences, collection, tools, progress, traffic, roadblocks,
                                routeCount, verifyShortcuts, direction, fallback, overTrack);
    }
    bool ComputeRangeRoute(const pz::vector<uint32>& ranges, uint32 fallback) override
    {
        return m_search.ComputeRangeRoute(ranges, fallback);
    }
    uint32 GetNextFallbackMethods(uint32 fallback) override { return m_search.GetNextFallbackMethods(fallback); }
    bool GetRangeRoutes(pz::vector<pz::vector<pz::Vec2<int>>>& outlines) override
    {
        return m_search.GetRangeRoutes(outlines);
    }

private:
    CRoutingDijkstra m_search;
};

} // namespace ranges_calc
} // namespace

std::unique_ptr<CRouteCalculationModule_Ranges::IRangeSearch> CRouteCalculationModule_Ranges::ProduceSearch() const
{
    // Gives null instead of throwing when memory runs out; CalculateRangeRoute checks for it.
    return std::unique_ptr<IRangeSearch>(new (std::nothrow) ranges_calc::CDijkstraRangeSearch());
}

// Gives the offset in metres, per axis, from the start to the artificial target. Just the last
// limit is used, so it has to be the largest if the target is to lie as far out as the widest
// range. Zero means that no distance can be derived, and the target then stays on the start.
uint32 CRouteCalculationModule_Ranges::SearchRadius(const IRoutePreferencesData& preferences)
{
    const TRouteIndexList* ranges = preferences.GetRanges();
    if (!ranges || ranges->empty())
        return 0;
    const uint32 last = ranges->back();
    switch (preferences.GetRouteType()) {
    // The limit is a time in seconds. With 1800 s at 50 km/h the product is 90000, divided by 3.6
    // gives 25000 m, and divided by sqrt(2) and rounded gives 17678.
    case 0: {
        const uint32 speedProduct = uint32(uint64(last) * preferences.GetTransportDefaultSpeed());
        const uint32 metres = uint32(speedProduct / ranges_calc::kKmhPerMs);
        return uint32(metres / ranges_calc::kSqrt2 + 0.5);
    }
    // The limit is already a distance: 10000 m gives 7071. Adding 0.5 before the cast rounds to
    // the nearest metre.
    case 1: return uint32(last / ranges_calc::kSqrt2 + 0.5);
    // Here the limit says nothing about distance, so the radius comes from the bike profile, in
    // kilometres: 30 gives 21213 m. Other transport modes have no such value and get 0.
    case 2: {
        const IRoutingParameters* params = preferences.GetRoutingParameters();
        if (preferences.GetTransportMode() != qor::ERouteTransportMode_Bike || !params)
            return 0;
        const uint32 km = params->GetBikeProfileParams(preferences.GetBikeProfileId()).m_onlineTuningValue;
        return uint32(double(km) * 1000.0 / ranges_calc::kSqrt2 + 0.5);
    }
    default: return 0;
    }
}

// Fills the collection with one route per outline. It returns false without setting an error in
// most failure cases and leaves that to DoTransition.
bool CRouteCalculationModule_Ranges::CalculateRangeRoute()
{
    if (!m_routeState || !m_routeState->m_pWaypoints || m_routeState->m_pWaypoints->GetWaypoints().empty())
        return false;
    IRoutePreferencesData* prefs = m_routeState->m_pPreferences.get();
    CRouteCollectionData* collection = m_routeState->GetRouteCollection();
    CRouteWaypoint* start = dynamic_cast<CRouteWaypoint*>(m_routeState->m_pWaypoints->GetWaypoints().front().get());
    if (!prefs || !collection || !start)
        return false;
    // Without limits there is nothing to pair the outlines with.
    const TRouteIndexList* ranges = prefs->GetRanges();
    if (!ranges || ranges->empty()) {
        m_routeState->SetError(ranges_calc::kErrFailed);
        return false;
    }

    // The search receives a pointer to this local waypoint. It is declared before the search and
    // so outlives it.
    CRouteWaypoint target(0);
    const uint32 radius = SearchRadius(*prefs);
    CCoordinate placed;
    placed.Assign(start->GetCoordinate());
    // Without map tools or a radius the target keeps the coordinate of the start.
    if (m_pDBTools && radius != 0)
        placed.AssignN(m_pDBTools->GetWGS84Utils().Translate(start->GetCoordinate().Vec2iN(), int(radius), int(radius)));
    target.SetCoordinate(placed);
    target.SetCoordinateOnLink(placed);

    std::unique_ptr<IRangeSearch> search = ProduceSearch();
    if (!search)
        return false;
    CRoutingDjkProgress::Info progressInfo;
    progressInfo.m_progress = m_routeState->GetProgress();
    uint32 fallback = 0;
    for (;;) {
        const bool prepared = search->SetInfo(start, &target, prefs, collection, m_pDBTools, progressInfo,
                                              m_routeState->m_pTrafficHelper, m_routeState->m_pUserRoadblocks, 1,
                                              false, IRoutePreferencesModule::EAccessDirection(0), 0, false);
        if (fallback != 0)
            pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Fallback solution for isolated graphs %u", "Routing", PZ_FUNC_NAME, fallback);
        if (prepared && search->ComputeRangeRoute(*ranges, fallback))
            break;
        // Zero stands for no further methods, and an unprepared search counts the same, so the
        // loop cannot run on with a search that was not set up.
        fallback = prepared ? search->GetNextFallbackMethods(fallback) : 0;
        if (fallback == 0)
            return false;
    }

    pz::vector<pz::vector<pz::Vec2<int>>> outlines;
    // More outlines than limits would leave routes without a length.
    if (!search->GetRangeRoutes(outlines) || outlines.empty() || outlines.size() > ranges->size())
        return false;

    pz::vector<pz::shared_ptr<IBaseRoute>>& routes = collection->GetRoutes();
    for (size_t i = 0; i < outlines.size(); ++i) {
        pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>(m_nVerbose, prefs->GetTimeStampOffset());
        CBaseRoute::CRCData* data = route ? route->GetRCData() : nullptr;
        if (!data)
            return false;
        CRCLink_CustomGeometry* link = new CRCLink_CustomGeometry();
        if (!link)
            return false;
        link->m_customCoords = std::move(outlines[i]);
        // The outline at index i belongs to the limit at index i. With limits 600 and 1200, the
        // link of the second route carries 1200.
        link->m_nLengthM = (*ranges)[i];
        // From here on the route data holds the link, so nothing in this function deletes it.
        data->m_links.push_back(link);
        routes.push_back(route);
    }
    return true;
}

bool CRouteCalculationModule_Ranges::DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*)
{
    if (!state || !state->GetRouteCollection() || !state->GetProgress())
        return false;
    if (m_routeState.get() != state.get() && !Init(state))
        return false;
    const bool calculated = CalculateRangeRoute();
    CRouteProgressData* progress = state->GetProgress();
    // Progress is completed on failure as well, so whoever watches it does not wait for a
    // calculation that has ended.
    progress->m_dNumericProgress = 100.0;
    if (calculated) {
        state->GetRouteCollection()->m_timestamp.SetUniversalTime();
        state->SetError(TRouteStateVector::kErrNone);
        return true;
    }
    // An abort takes precedence over any other error. Otherwise an error set during the
    // calculation is kept, and the general one fills in where none was set.
    if (progress->IsAbortOperation())
        state->SetError(TRouteStateVector::kErrAborted);
    else if (state->GetError() == TRouteStateVector::kErrNone)
        state->SetError(ranges_calc::kErrFailed);
    return false;
}
