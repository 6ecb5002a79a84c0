// The regular calculation: one graph search (or one answer of the external service) per segment
// between consecutive waypoints, alternatives on a two-waypoint route, the better-route filters of
// a navigation recalculation and the route header.
#include <Routing/Module/RouteCalculationModule_Regular.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Navigation/TrafficHelper.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/DateTime/Profiler.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/ExternalRoutingEngine.h>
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

#include <cstdlib>
#include <utility>

namespace {
namespace regular_calc {

// Errors of a segment whose path did not become links.
constexpr TAlgErrors kErrNotFound = 1;
// Set by ApplyBetterRouteFilters when a recalculation brought back the route that is already
// known.
constexpr TAlgErrors kErrRejectedIdentical = 9;
constexpr TAlgErrors kErrLinksFailed = 5;
// DoTransition watches for this value: it is the one error after which a segment is calculated a
// second time, with the shortcut check switched on.
constexpr TAlgErrors kErrLinkExpansion = 38;
// The result of GetRoute that RouteError turns into kErrLinkExpansion; other failures become
// kErrLinksFailed.
constexpr uint32 kRouteLinksFailed = 2;

// On segments after the first, DoTransition replaces this setting with kTrafficAll for the length
// of the calculation.
constexpr uint32 kTrafficDetour = 3;
constexpr uint32 kTrafficAll = 1;
// A requested alternative link is looked for among this many candidates.
constexpr uint32 kRequestedLinkCandidates = 3;
// A recalculated route within this many metres of the old length counts as the same length.
constexpr int64 kIdentityLengthM = 10;
// Shape points in digitised order.
constexpr uint16 kHeaderShapeMask = 1026;
constexpr double kKmhPerMs = 3.6;

const char* const kSegmentScope =
    "bool CRouteCalculationModule_Regular::CalculateRouteSegment(int32, CRouteWaypoint*, CRouteWaypoint*, "
    "CRouteWaypoint*)";

// The links of the rejected candidates of a requested alternative, deleted with the list.
struct _TRCLinkList : pz::deque<IRCLink*> {
    _TRCLinkList() = default;
    // The list owns raw pointers, so a copy would delete the same links a second time. Links leave
    // it by swap or, once another container has taken them, by clear.
    _TRCLinkList(const _TRCLinkList&) = delete;
    _TRCLinkList& operator=(const _TRCLinkList&) = delete;
    ~_TRCLinkList()
    {
        for (IRCLink* link : *this)
            delete link;
        pz::deque<IRCLink*>().swap(*this);
    }
};

// Hands each call to its own CRoutingDijkstra. The search keeps state between calls: GetRoute and
// AcceptLastAlternativeRoute work on what ComputeRoute found, so one object has to stay alive for
// the whole segment.
class CDijkstraSegmentSearch : public CRouteCalculationModule_Regular::ISegmentSearch {
public:
    bool SetInfo(CRouteWaypoint* from, CRouteWaypoint* to, const IRoutePreferencesData* preferences,
                 CRouteCollectionData* collection, CDBTools* tools, const CRoutingDjkProgress::Info& progress,
                 ITrafficHelper* traffic, IUserRoadblocks* roadblocks, unsigned char routesToGenerate,
                 bool shortcutCheck, IRoutePreferencesModule::EAccessDirection direction, uint32 fallback,
                 bool overTrack) override
    {
        return m_search.SetInfo(from, to, preferences, collection, tools, progress, traffic, roadblocks,
                                routesToGenerate, shortcutCheck, direction, fallback, overTrack);
    }
    bool ComputeRoute(uint32 fallback) override { return m_search.ComputeRoute(fallback); }
    bool ComputeRouteOverTrack(const pz::vector<TRouteFavLink>& favourites, uint32 fallback) override
    {
        return m_search.ComputeRouteOverTrack(favourites, fallback);
    }
    uint32 GetNextFallbackMethods(uint32 fallback) override { return m_search.GetNextFallbackMethods(fallback); }
    uint32 GetRoute(bool optimal, CBaseRoute& route) override { return m_search.GetRoute(optimal, route); }
    void AcceptLastAlternativeRoute() override { m_search.AcceptLastAlternativeRoute(); }
    uint32 GetMinUniqueLength(uint32 length) const override
    {
        return m_search.GetAlternativeGen().GetMinUniqueLength(length);
    }

private:
    // Mutable, so that the const GetMinUniqueLength can go through GetAlternativeGen whether or
    // not that accessor is const.
    mutable CRoutingDijkstra m_search;
};

CBaseRoute* AsBaseRoute(const pz::shared_ptr<IBaseRoute>& route) { return dynamic_cast<CBaseRoute*>(route.get()); }

// Keeps the one failure that is worth a retry apart from the others, because DoTransition decides
// by the error code.
TAlgErrors RouteError(uint32 result) { return result == kRouteLinksFailed ? kErrLinkExpansion : kErrLinksFailed; }

// The routing record of a link id; false when it cannot be read or holds no routing data.
bool ReadRouting(CDBTools& tools, uint64 id, DBReader::TLinkRoutingData& record)
{
    // Callers use one record for several links, so the sample pointer and count are reset before
    // each read and nothing of the previous link remains in them.
    record.pElvSamples = nullptr;
    record.unElvSampleCount = 0;
    return tools.ReadLinkRouteData(&record, int64(id)) && DBReader::HasRoutingData(record);
}

// The cost the route type compares: seconds for the fastest route, metres for the shortest.
uint32 OptimalCost(int routeType, const CBaseRoute::CRCData& data)
{
    if (routeType == 0)
        return uint32(data.m_nTravelTime);
    if (routeType == 1)
        return uint32(data.m_nLength);
    // Other route types have no comparable cost. Zero tells CalculateSegment to skip the limit on
    // the cost difference.
    return 0;
}

} // namespace regular_calc
} // namespace

using namespace regular_calc;

std::unique_ptr<CRouteCalculationModule_Regular::ISegmentSearch> CRouteCalculationModule_Regular::ProduceSearch() const
{
    return std::unique_ptr<ISegmentSearch>(new (std::nothrow) CDijkstraSegmentSearch());
}

// Works without a state or preferences too, with a time offset of 0. Callers check the result for
// null before they use it.
pz::shared_ptr<CBaseRoute> CRouteCalculationModule_Regular::MakeRoute() const
{
    const IRoutePreferencesData* prefs = m_routeState ? m_routeState->m_pPreferences.get() : nullptr;
    return pz::make_shared<CBaseRoute>(m_nVerbose, prefs ? prefs->GetTimeStampOffset() : 0u);
}

// Calculates the segments in order, then applies the better-route filters and finally puts the
// header in front of the first route. The order matters: the filters compare the route as it was
// calculated, without header links. With an original route given, the loop ends after the first
// segment that the graph search has calculated.
bool CRouteCalculationModule_Regular::DoTransition(const pz::shared_ptr<TRouteStateVector>& state,
                                                   TOrigRouteData* origRoute)
{
    if (!state || !state->GetRouteCollection())
        return false;
    if (m_routeState.get() != state.get() && !Init(state))
        return false;
    CRouteCollectionData* collection = state->GetRouteCollection();
    CRouteProgressData* progress = state->GetProgress();
    IRoutePreferencesData* prefs = state->m_pPreferences.get();
    if (!prefs || !progress || !state->m_pWaypoints) {
        state->SetError(kErrNotFound);
        return false;
    }
    // The pointers are borrowed from the shared pointers in the state. All waypoints are converted
    // before the first search, so one of the wrong type fails the request before a route exists.
    pz::vector<CRouteWaypoint*> waypoints;
    for (const pz::shared_ptr<IRouteWaypoint>& wp : state->m_pWaypoints->GetWaypoints()) {
        CRouteWaypoint* waypoint = dynamic_cast<CRouteWaypoint*>(wp.get());
        if (!waypoint) {
            state->SetError(kErrNotFound);
            return false;
        }
        waypoints.push_back(waypoint);
    }

    const int algorithm = prefs->GetPathAlgorithm();
    // Every algorithm other than these two goes to the external service first. If the service
    // gives no answer, the segment falls through to the graph search below.
    const bool external = algorithm != qor::ERoutePathAlgorithm_Regular && algorithm != qor::ERoutePathAlgorithm_Simplified;
    // Null when the preferences are another implementation of the interface. The traffic setting
    // is then left as it is.
    CRoutePreferencesData* writable = dynamic_cast<CRoutePreferencesData*>(prefs);
    for (size_t i = 1; i < waypoints.size(); ++i) {
        const int index = int(i - 1);
        CRouteWaypoint* from = waypoints[i - 1];
        CRouteWaypoint* to = waypoints[i];
        CRouteWaypoint* previous = i >= 2 ? waypoints[i - 2] : nullptr;
        // An external segment is never cut at a merge, and a reroute goes on past it.
        if (external && CalculateExternalSegment(index, from, to, waypoints.size() == 2))
            continue;

        bool computed = false;
        {
            // Covers the first attempt and the retry together. The enclosing block ends the
            // measurement before the result is looked at.
            pz::MethodBenchmarker scope(kSegmentScope, __LINE__);
            // Beyond the first segment the highway detour would weigh traffic that lies behind.
            const uint32 avoidance = prefs->GetTrafficAvoidance();
            if (writable && index > 0 && avoidance == kTrafficDetour)
                writable->m_trafficAvoidance = kTrafficAll;
            computed = CalculateSegment(index, from, to, previous, false);
            // The second attempt is made just when the links could not be expanded and the
            // preferences do not ask for the optimal route. It repeats the whole segment, search
            // included, with the shortcut check on.
            if (!computed && !prefs->GetOptimalRoute() && collection->GetError() == kErrLinkExpansion) {
                pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "Routing")
                    .LogA_("<%s><%s> Retry with UF check", "Routing", PZ_FUNC_NAME);
                computed = CalculateSegment(index, from, to, previous, true);
            }
            // Put back after success and failure alike, so the temporary value does not reach the
            // next segment or later readers of the preferences.
            if (writable)
                writable->m_trafficAvoidance = avoidance;
        }
        if (!computed) {
            progress->m_dNumericProgress = 100.0;
            // An abort shows up as a failed segment, so the flag is tested before any error is
            // chosen. An error that is already set is otherwise kept.
            if (progress->IsAbortOperation()) {
                state->SetError(TRouteStateVector::kErrAborted);
                return false;
            }
            if (state->GetError() == TRouteStateVector::kErrNone)
                state->SetError(kErrNotFound);
            return false;
        }
        if (origRoute) {
            CBaseRoute* route = collection->GetRoutes().empty() ? nullptr : AsBaseRoute(collection->GetRoutes().back());
            if (route) {
                // The original is given either as a route or as a bare list of links, and each
                // form has its own overload. The new route is the last one in the collection at
                // this point.
                if (origRoute->m_pRoute)
                    SearchAndTruncateToMergePosition(*origRoute->m_pRoute, *route, *to, false);
                else
                    SearchAndTruncateToMergePosition(origRoute->m_links, *route, *to);
            }
            break;
        }
    }

    if (!ApplyBetterRouteFilters())
        return false;

    // The header goes to the first route, while the filters above look at the last. A header that
    // cannot be added is logged and the request still succeeds, because AppendHeaderToRoute
    // changes nothing when it fails.
    const TRouteHeaderLinks* header = prefs->GetHeaderLinks();
    CBaseRoute* first = collection->GetRoutes().empty() ? nullptr : AsBaseRoute(collection->GetRoutes().front());
    if (header && !header->empty() && first && !AppendHeaderToRoute(*first))
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> AppendHeaderToRoute fails !", "Routing", PZ_FUNC_NAME);

    progress->m_dNumericProgress = 100.0;
    collection->m_timestamp.SetUniversalTime();
    state->SetError(TRouteStateVector::kErrNone);
    return true;
}

// Fetches one segment from the external service. With two waypoints every route it returns becomes
// a route of the collection; with more, the first answer goes into the route that all segments
// share. False lets DoTransition use the graph search for this segment.
bool CRouteCalculationModule_Regular::CalculateExternalSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to,
                                                               bool singleSegment)
{
    CRouteCollectionData* collection = m_routeState->GetRouteCollection();
    const pz::shared_ptr<IRoutePreferencesData>& prefs = m_routeState->m_pPreferences;
    CExternalRoutingEngine engine(m_pDBTools);
    // The abort flag ends the wait for a stalled service.
    engine.SetProgressData(m_routeState->GetProgress());
    // Alternatives make sense for a single segment only, since several segments are written into
    // one route.
    const unsigned alternatives = singleSegment ? prefs->GetNumberOfRequestedAlternativeRoutes() : 0u;
    if (engine.Compute(prefs->GetPathAlgorithm(), from, to, prefs, alternatives) != 0)
        return false;
    pz::vector<pz::shared_ptr<IBaseRoute>>& routes = collection->GetRoutes();
    if (singleSegment) {
        for (int j = 0; j < engine.GetRoutesCount(); ++j) {
            pz::shared_ptr<CBaseRoute> route = MakeRoute();
            if (!route)
                return false;
            engine.GetRoute(j, route);
            routes.push_back(route);
        }
        return true;
    }
    pz::shared_ptr<CBaseRoute> route;
    // Shares ownership with the stored route but points at it as a CBaseRoute. If the cast gives
    // null, the pointer is null as well and the test below starts a new route.
    if (index > 0 && !routes.empty())
        route = pz::shared_ptr<CBaseRoute>(routes.back(), AsBaseRoute(routes.back()));
    if (!route) {
        // A later segment with no route before it starts one, as the first would.
        route = MakeRoute();
        if (!route)
            return false;
        routes.push_back(route);
    }
    engine.GetRoute(0, route);
    return true;
}

// Chooses how a later segment may leave its waypoint. If the turn-around setting is declared to
// apply to waypoints, it decides alone; otherwise cars, trucks and bikes go on in their direction
// of travel and other modes are free to turn.
IRoutePreferencesModule::EAccessDirection
CRouteCalculationModule_Regular::ContinuationDirection(const CBaseRoute& route) const
{
    const IRoutePreferencesData& prefs = *m_routeState->m_pPreferences;
    bool byLastLink = false;
    if (prefs.GetApplyAvoidTurnAroundForWaypoints()) {
        byLastLink = prefs.GetAvoidTurnAround();
    } else {
        const int mode = prefs.GetTransportMode();
        byLastLink = mode == qor::ERouteTransportMode_Car || mode == qor::ERouteTransportMode_Truck ||
                     mode == qor::ERouteTransportMode_Bike;
    }
    if (!byLastLink)
        return IRoutePreferencesModule::eAccessBoth;
    // Going on the way the previous segment arrived: no turn on the spot.
    const CBaseRoute::CRCData* data = route.HasRCData() ? route.GetRCData() : nullptr;
    // The inverse flag of the last link tells which way it was travelled. Without data or links
    // the result is false, which means leaving in the digitised direction.
    const bool inverse = data && !data->m_links.empty() && data->m_links.back() && data->m_links.back()->GetInverse();
    return inverse ? IRoutePreferencesModule::eAccessAgainstFlag : IRoutePreferencesModule::eAccessWithFlag;
}

// Searches one segment and writes it into a route: a new one for the first segment, the last one
// of the collection for later ones. On the first segment it may also look for a route over a
// requested link and add alternatives. The new route is stored only after its links have been
// read, so the retry in DoTransition starts with a fresh one.
bool CRouteCalculationModule_Regular::CalculateSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to,
                                                       CRouteWaypoint*, bool retryWithShortcutCheck)
{
    CRouteCollectionData* collection = m_routeState ? m_routeState->GetRouteCollection() : nullptr;
    IRoutePreferencesData* prefs = m_routeState ? m_routeState->m_pPreferences.get() : nullptr;
    if (!collection || !prefs || !from || !to)
        return false;
    CRoutePreferencesData* writable = dynamic_cast<CRoutePreferencesData*>(prefs);
    pz::vector<pz::shared_ptr<IBaseRoute>>& routes = collection->GetRoutes();

    pz::shared_ptr<CBaseRoute> route;
    IRoutePreferencesModule::EAccessDirection direction = IRoutePreferencesModule::eAccessBoth;
    if (index < 1) {
        route = MakeRoute();
        if (!route)
            return false;
        direction = IRoutePreferencesModule::EAccessDirection(prefs->GetDepartureDirection());
    } else {
        // Alternatives are whole routes in the collection, while later segments extend only the
        // last route, so the two cannot be combined.
        pz::System::Assert(prefs->GetNumberOfRequestedAlternativeRoutes() == 0,
                           "pPreferences->GetNumberOfRequestedAlternativeRoutes() == 0", PZ_FUNC_NAME, __FILE__,
                           __LINE__);
        if (!routes.empty())
            route = pz::shared_ptr<CBaseRoute>(routes.back(), AsBaseRoute(routes.back()));
        if (!route)
            return false;
        direction = ContinuationDirection(*route);
    }

    std::unique_ptr<ISegmentSearch> search = ProduceSearch();
    if (!search)
        return false;
    // Zero means that no particular link is asked for.
    const uint64 requestedLink = prefs->GetRequestedLinkUUIDForAlternativeRoute();
    CRoutingDjkProgress::Info progressInfo;
    progressInfo.m_segmentIndex = index;
    progressInfo.m_progress = m_routeState->GetProgress();
    uint32 fallback = 0;
    for (;;) {
        // Without a requested link this is the optimal route plus the alternatives: two
        // alternatives make three routes to generate.
        const unsigned char routesToGenerate =
            requestedLink != 0 ? kRequestedLinkCandidates : (unsigned char)(prefs->GetNumberOfRequestedAlternativeRoutes() + 1);
        const bool prepared = search->SetInfo(from, to, prefs, collection, m_pDBTools, progressInfo,
                                              m_routeState->m_pTrafficHelper, m_routeState->m_pUserRoadblocks,
                                              routesToGenerate, retryWithShortcutCheck, direction, fallback, false);
        if (fallback != 0)
            pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Fallback solution for isolated graphs %u", "Routing", PZ_FUNC_NAME, fallback);
        // A search that could not be prepared is never run.
        if (prepared && search->ComputeRoute(fallback))
            break;
        // Starts from 0, the plain search, and goes on with whatever the search proposes next.
        // Zero as an answer, or a failed preparation, ends the attempts.
        fallback = prepared ? search->GetNextFallbackMethods(fallback) : 0;
        if (fallback == 0) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Path finding failed", "Routing", PZ_FUNC_NAME);
            return false;
        }
    }

    // Started after the path search, so the logged time covers the generation of routes and
    // alternatives alone.
    pz::Chronometer chrono;
    chrono.Start();
    int tries = 0;
    const auto elapsedMs = [&chrono]() {
        chrono.Stop();
        return chrono.GetEllapsedTime(0, pz::Chronometer::eMilliseconds);
    };

    // Looks for a route that uses the requested link in the requested direction. The optimal route
    // is examined first, then alternatives that differ enough from those already kept. If none
    // contains the link, the code goes on below as if no link had been requested.
    if (index == 0 && requestedLink != 0) {
        const bool requestedInverse = prefs->GetRequestedLinkInverseForAlternativeRoute();
        const uint32 maxCostDiff = prefs->GetMaxCostDiffFromOptimal();
        _TRCLinkList kept[2];
        uint32 optimalCost = 0;
        // k counts accepted candidates, not attempts. A rejected one leaves k as it is, and the
        // loop asks for another until three are accepted or the search has no more.
        for (uint32 k = 0; k < kRequestedLinkCandidates;) {
            const uint32 result = search->GetRoute(k == 0, *route);
            if (result != 0) {
                // Running out of alternatives is no error once the optimal route has been read;
                // without the optimal route the segment fails.
                if (k > 0)
                    break;
                route->ReleaseRouteCalculationData();
                collection->SetError(RouteError(result));
                return false;
            }
            ++tries;
            CBaseRoute::CRCData* data = route->GetRCData();
            if (!data)
                return false;
            if (k == 0) {
                optimalCost = OptimalCost(prefs->GetRouteType(), *data);
            } else {
                const uint32 length = uint32(data->m_nLength);
                // The second candidate is compared with the optimal route, the third with the
                // optimal route and the second. Both comparisons use link lists kept from earlier
                // rounds.
                bool passes = CheckRouteUnicity(data->m_links, length, &kept[0], k == 2 ? &kept[1] : nullptr,
                                                search->GetMinUniqueLength(length));
                const uint32 cost = OptimalCost(prefs->GetRouteType(), *data);
                // The test cost > optimalCost comes before the unsigned subtraction, which would
                // wrap round otherwise. With an optimal cost of 600 and a limit of 120, a cost of
                // 720 passes and 721 is rejected. A limit of 0 switches the check off.
                if (passes && optimalCost != 0 && maxCostDiff != 0 && cost > optimalCost && cost - optimalCost > maxCostDiff)
                    passes = false;
                if (!passes) {
                    route->ReleaseRouteCalculationData();
                    continue;
                }
            }
            for (size_t i = data->m_links.size(); i-- > 0;) {
                const IRCLink* link = data->m_links[i];
                // Identity and direction both have to match, as the same link travelled the other
                // way does not fulfil the request.
                if (link && link->GetUUID() == requestedLink && link->GetInverse() == requestedInverse) {
                    route->m_linkUniqueUUID = requestedLink;
                    route->m_linkUniqueUUIDIsInverse = requestedInverse;
                    route->SetMaxCostDiffFromOptimal(maxCostDiff);
                    // The route found becomes the only one this segment adds. The return skips the
                    // alternatives below, and the unique link has been set here directly.
                    routes.push_back(route);
                    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
                        .LogA_("<%s><%s> Spec path gen %.2f ms, UF hit ratio %d%%, tries: %d", "Routing", PZ_FUNC_NAME,
                               elapsedMs(), int(data->m_nOptimizeRatio), tries);
                    return true;
                }
            }
            search->AcceptLastAlternativeRoute();
            // The swap has to come before the release: it moves the links into the list, where
            // they stay for later comparisons. A third candidate is not kept because nothing is
            // compared after it.
            if (k < 2)
                kept[k].swap(data->m_links);
            route->ReleaseRouteCalculationData();
            ++k;
        }
    }

    // Also reached when the requested link was not found. The route was emptied in the loop above,
    // so the optimal route is read into it once more.
    const uint32 result = search->GetRoute(true, *route);
    if (result != 0) {
        collection->SetError(RouteError(result));
        return false;
    }
    CBaseRoute::CRCData* data = route->GetRCData();
    if (!data)
        return false;

    // Long routes get at most one alternative with the simplified algorithm. The lower number is
    // written into the preferences, where the loop below reads it.
    if (prefs->GetPathAlgorithm() == qor::ERoutePathAlgorithm_Simplified && writable &&
        prefs->GetNumberOfRequestedAlternativeRoutes() > 1) {
        const IRoutingParameters* params = prefs->GetRoutingParameters();
        const IRoutingParameters::TAlternativeLimits* limits = nullptr;
        switch (prefs->GetTransportMode()) {
        case qor::ERouteTransportMode_Car:
        case qor::ERouteTransportMode_Truck: limits = params ? &params->GetCarParams().m_altLimits : nullptr; break;
        case qor::ERouteTransportMode_Pedestrian:
            limits = params ? &params->GetPedestrianParams().m_altLimits : nullptr;
            break;
        case qor::ERouteTransportMode_Bike: limits = params ? &params->GetBikeParams().m_altLimits : nullptr; break;
        default: break;
        }
        // The division drops the remainder, so with a limit of 100 km a route of 100999 m keeps
        // its alternatives and one of 101000 m is cut to one.
        if (limits && uint32(data->m_nLength) / 1000 > limits->m_maxRouteLengthKm)
            writable->m_numberOfRequestedAlternativeRoutes = 1;
    }

    // For later segments the route is already in the collection, and a second entry would make it
    // look like an alternative.
    if (index == 0)
        routes.push_back(route);

    // Runs until the optimal route and the requested alternatives are there: with two requested,
    // until the collection holds three. It does not run for later segments, where none may be
    // requested and one route exists.
    while (routes.size() <= prefs->GetNumberOfRequestedAlternativeRoutes()) {
        ++tries;
        pz::shared_ptr<CBaseRoute> candidate = MakeRoute();
        if (!candidate)
            return false;
        // No further candidate means fewer alternatives than requested, which is still a success.
        if (search->GetRoute(false, *candidate) != 0)
            break;
        CBaseRoute::CRCData* candidateData = candidate->GetRCData();
        CBaseRoute* main = AsBaseRoute(routes.front());
        CBaseRoute* second = routes.size() > 1 ? AsBaseRoute(routes[1]) : nullptr;
        if (!candidateData || !main)
            break;
        const uint32 length = uint32(candidateData->m_nLength);
        // A candidate is measured against the main route and, if there is one, the first
        // alternative. The unique length it needs depends on its own length. A rejected candidate
        // is freed with its shared pointer and the search is asked for the next.
        if (CheckRouteUnicity(candidateData->m_links, length, &main->GetRCData()->m_links,
                              second ? &second->GetRCData()->m_links : nullptr, search->GetMinUniqueLength(length))) {
            search->AcceptLastAlternativeRoute();
            routes.push_back(candidate);
        }
    }

    ComputeAlternativeRoutesUniqueIds();
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Alt path gen %.2f ms, UF hit ratio %d%%, tries: %d", "Routing", PZ_FUNC_NAME, elapsedMs(),
               int(data->m_nOptimizeRatio), tries);
    return true;
}

// Decides whether a recalculated route is worth replacing the old one, whose figures come from the
// preferences. True means the calculation goes on, also when there is nothing to compare or no
// traffic helper. False comes with the error already set in the state.
bool CRouteCalculationModule_Regular::ApplyBetterRouteFilters()
{
    ITrafficHelper* traffic = m_routeState->m_pTrafficHelper;
    CRouteCollectionData* collection = m_routeState->GetRouteCollection();
    const IRoutePreferencesData& prefs = *m_routeState->m_pPreferences;
    // No route, nothing to compare: the empty collection goes on as it is.
    if (!traffic || collection->GetRoutes().empty())
        return true;
    const CBaseRoute* route = AsBaseRoute(collection->GetRoutes().back());
    if (!route)
        return true;
    const CBaseRoute::CRCData* data = route->GetRCData();
    if (!data)
        return true;

    // A filter value of 0 switches the comparison of travel times off. The traffic helper makes
    // the decision and reports the difference for the log.
    if (prefs.GetRouteTravelTimeFilter() != 0) {
        pz::System::Assert(collection->GetRoutes().size() == 1, "pRouteCollection->GetRoutes().size() == 1",
                           PZ_FUNC_NAME, __FILE__, __LINE__);
        int diff = 0;
        if (!traffic->CompareRouteVsBetterRoute(prefs.GetRouteTravelTimeFilter(), prefs.GetRouteDelayFilter(),
                                                unsigned(data->m_nTravelTime), unsigned(data->m_nTrafficDelay), diff)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Better route rejected: time diff %d", "Routing", PZ_FUNC_NAME, diff);
            m_routeState->SetError(kErrNotFound);
            return false;
        }
    }
    const uint32 crc = prefs.GetCRCFilter();
    // All conditions have to hold before the route counts as identical. The checksum of the new
    // route is computed last, after the cheap tests on link count and length. Signed 64-bit values
    // keep the difference from wrapping: lengths of 5000 and 5009 m count as equal, 5000 and 5010
    // m do not.
    if (crc != 0 && prefs.GetLinkCountFilter() == data->m_links.size() &&
        std::llabs(int64(prefs.GetDistanceFilter()) - int64(data->m_nLength)) < kIdentityLengthM &&
        crc == uint32(route->GetCRCFilter())) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Better route rejected: identical with previous", "Routing", PZ_FUNC_NAME);
        m_routeState->SetError(kErrRejectedIdentical);
        return false;
    }
    return true;
}

// Puts the header links in front of the route and moves the departure waypoint to the start of the
// first one. False means that neither the route nor the waypoint was changed, and the links made
// so far are freed with the local list.
bool CRouteCalculationModule_Regular::AppendHeaderToRoute(CBaseRoute& route) const
{
    const IRoutePreferencesData* prefs = m_routeState ? m_routeState->m_pPreferences.get() : nullptr;
    const TRouteHeaderLinks* header = prefs ? prefs->GetHeaderLinks() : nullptr;
    CBaseRoute::CRCData* data = route.GetRCData();
    CRouteWaypoint* departure = nullptr;
    if (m_routeState && m_routeState->m_pWaypoints && !m_routeState->m_pWaypoints->GetWaypoints().empty())
        departure = dynamic_cast<CRouteWaypoint*>(m_routeState->m_pWaypoints->GetWaypoints().front().get());
    if (!header || !data || !m_pDBTools || !departure || data->m_links.empty() || !data->m_links.front())
        return false;

    // Every record is read before anything changes: a link that cannot be read leaves the route
    // and its first waypoint as they were (links before the departure would make a segment).
    _TRCLinkList prepended;
    DBReader::TLinkRoutingData record;
    // In travel order; the header's last entry is read first.
    prepended.resize(header->size());
    for (size_t i = header->size(); i-- > 0;) {
        const uint64 key = (*header)[i].first;
        CRCLink* link = new CRCLink();
        // Stored in the list at once, so that an early return further down frees the link.
        prepended[i] = link;
        link->m_bInverse = (key & 1) != 0;
        // The lowest bit of the key is the direction, the rest of the low half is the link number,
        // and the high half stays as it is. The key 0x0000000500000007 gives an inverse link with
        // the id 0x0000000500000003.
        link->m_uuid = (key & 0xFFFFFFFF00000000ull) | (uint32(key) >> 1);
        link->m_nTurnCost = int32((*header)[i].second);
        if (!ReadRouting(*m_pDBTools, link->m_uuid, record))
            return false;
        link->m_nLengthM = record.unLength;
        // The record has one speed per direction in km/h, and the link wants metres per second: 50
        // becomes about 13.9.
        link->m_dSpeedMS = double(link->m_bInverse ? record.nbSpeedReverse : record.nbSpeed) / kKmhPerMs;
    }
    if (prepended.empty())
        return false;

    // The cast needs no check, as the loop above created every element as a CRCLink.
    CRCLink* first = static_cast<CRCLink*>(prepended.front());
    DBReader::TLinkAllDataEx shape(m_pDBTools->GetReaderPtr());
    // At least two points are needed, because the heading is taken from the first step along the
    // link.
    if (!shape.m_pPoints ||
        !m_pDBTools->GetLinkDrawData(uint32(first->m_uuid), &shape, uint32(first->m_uuid >> 32), kHeaderShapeMask) ||
        shape.m_nNumPoints < 2)
        return false;
    IRCLink* oldFirst = data->m_links.front();
    // Reads the record of the link that has been first so far. Its length is used at the end, so
    // the record must not be read into again before then.
    if (!ReadRouting(*m_pDBTools, oldFirst->GetUUID(), record))
        return false;

    // The last step that can fail. Up to here the local list still owns the header links.
    if (!data->m_links.insert(data->m_links.begin(), prepended.begin(), prepended.end()))
        return false;
    // The route owns the links now. Without this the list would delete them at the end of the
    // function while the route still points at them.
    prepended.clear();

    const int n = shape.m_nNumPoints;
    // An inverse link is travelled from its last shape point to its first. With four points, the
    // start is point 3 and the next one point 2.
    const pz::Vec2<int>& start = first->m_bInverse ? shape.m_pPoints[n - 1] : shape.m_pPoints[0];
    const pz::Vec2<int>& next = first->m_bInverse ? shape.m_pPoints[n - 2] : shape.m_pPoints[1];
    CCoordinate coordinate;
    coordinate.AssignN(start);
    departure->SetLinkUUID(first->m_uuid);
    // Positions follow the digitised direction, so an inverse link is entered at its end, 1.0.
    departure->SetPositionOnLink(first->m_bInverse ? 1.0 : 0.0);
    departure->SetCoordinate(coordinate);
    departure->SetCoordinateOnLink(coordinate);
    departure->SetHeadingOnLink(CWGS84Utils::GetAngleFromWGS84(start, next));
    departure->m_headingAdjusted = true;

    // The departure mark moves from the former first link to the new one, so that a single link
    // stands for waypoint 0.
    first->m_nWaypointIndex = 0;
    if (CRCLink* old = dynamic_cast<CRCLink*>(oldFirst)) {
        old->m_nWaypointIndex = IRCLink::kNoWaypoint;
        // The former first link is now entered from the header links and no longer at the
        // departure position, so it gets the full length from its record.
        old->m_nLengthM = record.unLength;
    }
    return true;
}
