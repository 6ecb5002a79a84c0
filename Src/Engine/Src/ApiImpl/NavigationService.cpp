/*
 * Owns the service's navigation object and applies operations to the live routes, which it reaches
 * through a table of optional hooks, LiveRouteOps. StartRouteComputing stamps a route with the
 * current roadblock hash, starts its calculation and keeps a reference in m_computingRoutes. Later
 * calls find the route again by the uid of its progress listener, to abort it or read its status.
 * A map replacement ends the running session through StopNavigation. The waypoint track calls are
 * handed on to CRoutesBookmarks, and the parameter lists are filled from the shared routing
 * parameters.
 */
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/RouteBookmarksImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/InsertionSort.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>

#include <climits>

namespace qorImpl {

namespace {

// The routing service's transfer class.
constexpr unsigned int kRoutingTransferClass = 7;
// The engine result of an empty route.
constexpr int kInvalidRoute = 8;
// The map update that invalidates computed routes, and the navigation result it ends with.
constexpr DBReader::IUpdateListener::TUpdType kRoutesInvalidated = DBReader::IUpdateListener::eUpdWorldMapReplacing;
// Non-zero, so StopNavigation passes it to the session's listener as an error; a 0 would end the
// session silently.
constexpr int kNavigationMapUpdated = -13;

// A visitor returns true to go on and false once it has what it wants. Without an iterate hook
// nothing is visited, so callers must start from a valid default, such as status 0 or an empty
// route.
void IterateLiveRoutes(const std::function<bool(const pz::shared_ptr<CRouteSys>&)>& visit)
{
    if (auto iterate = CNavigationService::LiveRouteOps().m_iterate)
        iterate(visit);
}

// The int64_t and double overloads make callers cast integer values: a plain int converts equally
// well to both, and the call would be ambiguous.
int Append(qor::IList<qor::IParameter>& list, const char* key, int64_t value)
{
    // A named local, because its address is passed on and must stay valid until AppendItem
    // returns.
    const CString noName;
    return list.AppendItem(CParameter(CString(key, -1), value, &noName));
}

int Append(qor::IList<qor::IParameter>& list, const char* key, double value)
{
    const CString noName;
    return list.AppendItem(CParameter(CString(key, -1), value, &noName));
}

} // namespace

CNavigationService::CNavigationService()
    : IUpdateListener(true, false), TOffboardDataTransferStatistics(kRoutingTransferClass),
      m_routingParams(CRoutingParams::Instance())
{
}

CNavigationService::~CNavigationService()
{
    // The navigation system must not follow a route while the routes below go.
    if (m_navigationSys)
        m_navigationSys->SetRoutingObj(pz::shared_ptr<CRouteSys>());
    // The route references go while the navigation object still exists; it is deleted last.
    m_computingRoutes.clear();
    m_betterRouteCandidate.reset();
    // A single shot still pending for this object must not fire once it is destroyed.
    pz::EmulTimer::CancelSingleShot(this);
    m_routingParams.reset();
    delete m_navigationSys;
    m_navigationSys = nullptr;
}

CNavigationSys* CNavigationService::NewNavigationSys() { return new CNavigationSys(); }

// May be called again: the new object is stored and initialised before the previous one is
// deleted, so m_navigationSys does not point at a deleted object in between. If none can be made,
// Init is skipped and the result is false.
bool CNavigationService::Initialize(CPositionService* positions)
{
    CNavigationSys* previous = m_navigationSys;
    m_navigationSys = NewNavigationSys();
    // A navigation that cannot be made or initialised fails the start.
    const bool result = m_navigationSys && m_navigationSys->Init(positions);
    delete previous;
    return result;
}

void CNavigationService::InitOnlineMode()
{
    // Delay 0 here, where BeginSession passes 1 to wait for the first interval.
    IterateLiveRoutes([](const pz::shared_ptr<CRouteSys>& route) {
        route->CheckAndEnablePeriodicalBetterRouteSearch(false, 0);
        return true;
    });
    m_userRoadblocks.InitOnlineMode();
}

// Enabling returns the result of Initialize, while disabling removes every roadblock and returns
// 1.
int CNavigationService::EnableUserRoadblocks(bool enable)
{
    if (enable)
        return m_userRoadblocks.Initialize();
    m_userRoadblocks.RemoveAll(CUserRoadblocks::eRemoveAll);
    return 1;
}

void CNavigationService::MapUpdated(TUpdType kind)
{
    // Only a replaced world map ends the session, but the roadblocks hear of every kind of update,
    // after the stop.
    if (kind == kRoutesInvalidated)
        StopNavigation(kNavigationMapUpdated);
    if (CUserRoadblocks* roadblocks = GetUserRoadblocks())
        roadblocks->MapUpdate(uint32(kind));
}

// Returns 0 once the calculation has been started, which says nothing about its outcome; that is
// read through GetRouteStatus or the progress listener.
int CNavigationService::StartRouteComputing(pz::shared_ptr<CRouteSys> route)
{
    if (!route)
        return kInvalidRoute;
    const CRoutePreferences& preferences = route->GetPreferences();
    const auto uuid = LiveRouteOps().m_uniqueLinkUUID;
    // The id serves the log line only, so 0 will do when the hook is absent.
    const uint64 id = uuid ? uuid(*route) : 0;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
        .LogA("<%s><%s> Start \"%s : %s\" route %p ( unique id: 0x%x%x, %s traffic )", "SDK", __FUNCTION__,
              preferences.GetTransportName(), preferences.GetResultDetailsName(), static_cast<void*>(route.get()),
              unsigned(id >> 32), unsigned(id & 0xffffffffu), preferences.GetUseTraffic() ? "with" : "without");

    // Recalculating the followed route cancels the search and withdraws a candidate already found.
    // A route with a previous route cancels the search only, and an unrelated route leaves both
    // alone.
    CNavigationSys* navigation = GetNavigationSys();
    if (navigation && navigation->GetRoutePtr() == route) {
        // A recalculation of the followed route makes any better route found for it stale.
        CancelBetterRoute();
        if (m_betterRouteCandidate) {
            m_navigationListener.BetterRouteInvalidated();
            m_betterRouteCandidate.reset();
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Better route invalidated due to recalculation", "SDK", __FUNCTION__);
        }
    } else if (route->GetPreviousRoute()) {
        CancelBetterRoute();
    }
    // BeginSession compares this stamp with the hash at that time; a difference means the
    // roadblocks changed after the calculation began, and the navigation is told.
    route->SetUserRoadblockHashCode(GetUserRoadblocks() ? GetUserRoadblocks()->GetEventsHashCode() : 0);
    route->Calculate();
    // Held until its end, so that it outlives the application's handles.
    m_computingRoutes.push_back(route);
    return 0;
}

void CNavigationService::CancelBetterRoute() const
{
    if (auto cancel = LiveRouteOps().m_cancelBetterRouteSearch)
        cancel();
}

// Goes on after a match, so every live route sharing the listener is aborted.
void CNavigationService::CancelRoute(qor::Listener<qor::IProgressListener> listener)
{
    const void* uid = listener.getUid();
    IterateLiveRoutes([uid](const pz::shared_ptr<CRouteSys>& route) {
        if (route->GetProgressListenerUid() == uid)
            route->Abort();
        return true;
    });
}

int CNavigationService::GetRouteStatus(qor::Listener<qor::IProgressListener> listener) const
{
    const void* uid = listener.getUid();
    // Stays 0 when no route has this listener, so 0 does not prove that a route was found.
    int status = 0;
    IterateLiveRoutes([uid, &status](const pz::shared_ptr<CRouteSys>& route) {
        if (route->GetProgressListenerUid() != uid)
            return true;
        const auto toApi = LiveRouteOps().m_apiRouteStatus;
        status = toApi ? toApi(int(route->GetState())) : 0;
        return false;
    });
    return status;
}

void CNavigationService::SortRoutes(TRouteList& routes, const qor::IRoutePreferences& preferences)
{
    const qor::ERouteTransportMode mode = preferences.GetTransportMode();
    if (mode == qor::ERouteTransportMode_PublicTransport || routes.size() < 2)
        return;
    const bool carLike = mode == qor::ERouteTransportMode_Car || mode == qor::ERouteTransportMode_Truck;
    // Zero unless the mode is car or truck and balanced sorting is on.
    const unsigned int threshold = carLike && preferences.GetAlternativeRoutesBalancedSorting()
                                       ? CTrafficParamsEx::Instance().GetRoutesSortThreshold()
                                       : 0;
    const bool traffic = carLike && preferences.GetUseTraffic();
    const auto trafficDelay = LiveRouteOps().m_trafficDelay;
    // Each route's whole delay, read once: the comparisons ask for it again and again.
    struct TRanked {
        pz::shared_ptr<CRouteSys> route;
        unsigned int delay = 0;
    };
    pz::vector<TRanked> ranked;
    ranked.reserve(routes.size());
    if (ranked.capacity() < routes.size())
        return; // Out of memory: left as calculated.
    for (const pz::shared_ptr<CRouteSys>& route : routes) {
        TRanked item;
        item.route = route;
        // A failed read may have left a partial value, so the delay is put back to 0. With traffic
        // off all delays stay 0 and cannot tell routes apart.
        if (traffic && trafficDelay && route && trafficDelay(*route, -1, item.delay) != 0)
            item.delay = 0;
        ranked.push_back(item);
    }
    // Not a strict weak ordering with a threshold: only a sort that never leaves the list.
    pz::InsertionSort(ranked.begin(), ranked.end(), [threshold](const TRanked& a, const TRanked& b) {
        return CRoutingEngine::RoutesSort(a.route.get(), b.route.get(), a.delay, b.delay, threshold);
    });
    // The caller's list is changed only here, after sorting, and holds the same routes in a new
    // order.
    for (size_t i = 0; i < routes.size(); ++i)
        routes[i] = ranked[i].route;
}

int CNavigationService::SetWaypointTrackData(qor::ILandmark& waypoint, const qor::IPath& track)
{
    return CRoutesBookmarks::SetWaypointTrackData(waypoint, track);
}

int CNavigationService::GetWaypointTrackData(const qor::ILandmark& waypoint, qor::IPath*& track)
{
    return CRoutesBookmarks::GetWaypointTrackData(waypoint, track);
}

bool CNavigationService::WaypointHasTrackData(const qor::ILandmark& waypoint)
{
    return CRoutesBookmarks::WaypointHasTrackData(waypoint);
}

int CNavigationService::ReverseWaypointTrackData(qor::ILandmark& waypoint)
{
    return CRoutesBookmarks::ReverseWaypointTrackData(waypoint);
}

int CNavigationService::SetWaypointTrackDepartureAndDestination(qor::ILandmark& waypoint,
                                                                const qor::ICoordinates& departure,
                                                                const qor::ICoordinates& destination)
{
    return CRoutesBookmarks::SetWaypointTrackDepartureAndDestination(waypoint, departure, destination);
}

void CNavigationService::GetBaseUniqueName(const qor::IList<qor::ILandmark>& waypoints, qor::IString& out)
{
    CRoutesBookmarks::GetBaseUniqueName(waypoints, out);
}

int CNavigationService::GetNavigationParameters(qor::IList<qor::IParameter>& list) const
{
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    return Append(list, "tts_announce_min_traffic_delay", int64_t(params->GetTTSAnnounceMinTrafficDelay()));
}

int CNavigationService::GetIntermediateWaypointDropParameters(qor::IList<qor::IParameter>& list) const
{
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    // Stops at the first non-zero result and returns it; parameters appended before that stay in
    // the list.
    int result = Append(list, "waypoint_drop_radius", int64_t(params->GetWaypointDropRadius()));
    if (result == 0)
        result = Append(list, "waypoint_drop_distance_threshold", double(params->GetWaypointDropDistanceThreshold()));
    if (result == 0)
        result = Append(list, "waypoint_drop_min_distance_m", int64_t(params->GetWaypointDropMinDistance()));
    return result;
}

// Without a ready route at a valid distance the result is empty and both outputs keep the caller's
// values. For distances 40, 25 and 25 the second route is returned, with its link and point.
pz::shared_ptr<CRouteSys> CNavigationService::GetClosestRoute(const pz::Vec2<int>& position, unsigned* linkIndex,
                                                              pz::Vec2<int>* nearestPoint) const
{
    pz::shared_ptr<CRouteSys> closest;
    unsigned best = UINT_MAX;
    IterateLiveRoutes([&](const pz::shared_ptr<CRouteSys>& route) {
        if (!route->IsReady())
            return true;
        int instruction = 0, pathLink = 0;
        pz::Vec2<int> point;
        // The sign is tested before the cast: -2 would become 4294967294, which is below the
        // initial UINT_MAX, and would be taken as a match.
        const int d = route->GetDistanceFromRoute(position, instruction, &pathLink, &point);
        // Strictly nearer only: of two routes at one distance the earlier stays.
        if (d >= 0 && unsigned(d) < best) {
            closest = route;
            best = unsigned(d);
            if (linkIndex)
                *linkIndex = unsigned(pathLink);
            if (nearestPoint)
                *nearestPoint = point;
        }
        return true;
    });
    return closest;
}

void CNavigationService::RedrawRouteWaypoints()
{
    IterateLiveRoutes([](const pz::shared_ptr<CRouteSys>& route) {
        route->UpdateWaypointsAddress();
        return true;
    });
}

} // namespace qorImpl
