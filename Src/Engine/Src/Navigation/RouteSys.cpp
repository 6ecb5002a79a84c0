// The live route object: creation, set-up, the list of live routes, alternatives and the result
// list, map updates, per-thread map tools and destruction.
#include <Engine/Navigation/RouteSys.h>

#include <API/DataBuffer.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Platform/DateTime/EmulTimer.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/RoutingParams.h>

#include <pthread.h>

#include <climits>
#include <cmath>
#include <limits>

// Ties one route calculation to what surrounds it: the list of live routes, the shared worker, the
// map data and the routing service. Create makes a route and enters it weakly in a list that the
// routes themselves keep alive; Init then connects it to the engine's helpers and the worker's
// timer. SetRoutesList sets up alternatives as further routes, and GetRoutesList later turns them
// into entries of the caller's list. The service reaches these operations through a table of
// functions filled here. Destruction stops the work first and takes the links down in a fixed
// order.
pz::weak_ptr<CRouteSys::TRoutesListSingleton> CRouteSys::TRoutesListSingleton::m_Ptr;

namespace {

// The live route's members behind the routing service's table.
qorImpl::CNavigationService::TLiveRouteOps LiveRouteOpsOfRouteSys()
{
    // Static members go in directly, while lambdas turn members of a route into plain functions
    // that take the route as their first argument.
    qorImpl::CNavigationService::TLiveRouteOps ops;
    ops.m_iterate = &CRouteSys::IterateRouteList;
    ops.m_cancelBetterRouteSearch = &CRouteSys::CancelBetterRouteSearch;
    ops.m_apiRouteStatus = &CRouteSys::GetApiRouteStatus;
    ops.m_trafficDelay = [](const CRouteSys& route, int startPathLink, unsigned int& delay) {
        return route.GetTrafficDelay(startPathLink, delay);
    };
    ops.m_uniqueLinkUUID = [](const CRouteSys& route) { return route.GetRouteUniqueLinkUUID(); };
    ops.m_betterRouteLinkId = [](const CRouteSys& route, const CRouteSys& candidate, int pathLink) {
        return CRouteSys::GetBetterRouteLinkId(&route, &candidate, pathLink);
    };
    ops.m_routeCRC = [](const CRouteSys& route, unsigned long linkValue, bool inverse, unsigned int& linkCount,
                        unsigned int& distance, unsigned int& crc) {
        return route.GetRouteCRC(linkValue, inverse, linkCount, distance, crc);
    };
    ops.m_timeDistanceToFork = [](const CRouteSys& candidate) { return candidate.GetTimeDistanceToFork(); };
    ops.m_routeLink = [](const CRouteSys& route, int distance) { return route.GetRouteLink(distance); };
    ops.m_checkTrafficOnAllRoutes = &CRouteSys::CheckTrafficOnAllRoutes;
    ops.m_create = &CRouteSys::Create;
    ops.m_init = [](CRouteSys& route, DBReader::CDBReader* reader, const qor::IPath* track) {
        return route.Init(reader, track);
    };
    ops.m_setRoutesList = [](CRouteSys& route, qor::IList<qor::IRoute>* list) { return route.SetRoutesList(list); };
    ops.m_routesList = [](CRouteSys& route) { return route.GetRoutesList(); };
    ops.m_assignOrderId = [](CRouteSys& route) { route.AssignOrderId(); };
    ops.m_identicalRoutes = [](const CRouteSys& a, const CRouteSys& b) {
        return CRouteSys::CheckIdenticalBetterRoutes(&a, &b);
    };
    ops.m_reinitDataProvider = [](CRouteSys& route) {
        // GetDataProvider builds the provider on first use and gives null while there is no base
        // route, in which case nothing happens. The downcast holds because a CRouteDataProvider is
        // what it builds.
        if (IRouteDataProvider* provider = route.GetDataProvider())
            static_cast<CRouteDataProvider*>(provider)->Init();
    };
    ops.m_scheduleTrafficAlongAllRoutes = &CRouteSys::ScheduleDownloadAndCheckTrafficAlongAllRoutes;
    ops.m_lastMatchLinkInfo = [](const pz::Vec2<int>& point, bool& fromReferenceNode) {
        const uint64 link = CNavigationSys::GetLastMatchLinkInfo(point);
        const pz::shared_ptr<CNavigationSys::CLastMatchedPositionInfo> record = CNavigationSys::SharedLastMatchedInfo();
        // Without a record of the last match the flag is false, so the caller's variable is set in
        // either case.
        fromReferenceNode = record && record->fromReferenceNode;
        return link;
    };
    return ops;
}

} // namespace

// The table is filled on the first call and returned by reference, so an entry changed through it
// stays changed for later callers.
qorImpl::CNavigationService::TLiveRouteOps& qorImpl::CNavigationService::LiveRouteOps()
{
    static TLiveRouteOps ops = LiveRouteOpsOfRouteSys();
    return ops;
}

// Both counters are static and not part of the list object, so numbering continues when the list
// dies with its last route and is made anew.
int32 CRouteSys::TRoutesListSingleton::m_nCurrentSolutionId = 1;
// AssignOrderId hands out the current value and then steps it: starting from 1, the first route
// numbered gets 1 and the next gets 2.
int32 CRouteSys::TRoutesListSingleton::m_nCurrentOrderId = 1;
// A strong pointer, unlike the list's weak one: the worker can outlive the last route, until
// ReleaseStaticData lets it go.
pz::shared_ptr<CRouteSys::CExecutionController> CRouteSys::CExecutionController::m_Ptr;
pz::Time CRouteSys::m_LastTrafficAlongRoutesStamp;

namespace {

// Latitudes beyond about 70 degrees keep this longitude factor.
constexpr double kMinLongitudeFactor = 0.34;
// What Dump writes: the full export of every segment.
constexpr int kDumpFormat = 3;
constexpr unsigned kDumpAllSegments = unsigned(-2);

// The map service of the online services controller.
constexpr uint32 kMapService = 1;
// The waypoints' refresh waits this long while the route still calculates.
constexpr uint32 kWaypointsRefreshRetryMs = 500;
// A tiles download that reports this was not started for lack of work: not worth a log line.
constexpr int32 kTilesNothingToDo = -35;

void WaypointsTilesDownload_Success(pz::weak_ptr<CRouteSys> weak);

// The result is the cell made in CheckAndDownloadWaypointsTiles and shared with the download, so
// the code is read here when the failure is reported and not when the callback was built.
void WaypointsTilesDownload_Error(pz::weak_ptr<CRouteSys> weak, pz::shared_ptr<int32> result)
{
    const pz::shared_ptr<CRouteSys> route = weak.lock();
    if (!route || !result || *result == kTilesNothingToDo)
        return;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
        .LogA_("<%s><%s> waypoints tiles download failed ( %d )", "SDK", PZ_FUNC_NAME, int(*result));
}

// Redraws the waypoints once their tiles are there, but not in the middle of a calculation. A
// calculation that goes on for 1.2 s after the download is looked at after 0, 500, 1000 and 1500
// ms, and the redraw comes at the last of these.
void WaypointsTilesDownload_Success(pz::weak_ptr<CRouteSys> weak)
{
    const pz::shared_ptr<CRouteSys> route = weak.lock();
    if (!route)
        return;
    if (route->IsRunning()) {
        // The timer captures the weak pointer, so waiting does not keep the route alive; if the
        // route goes in the meantime, the next round ends at the failed lock.
        pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(
            kWaypointsRefreshRetryMs, pz::procedure<void>([weak]() { WaypointsTilesDownload_Success(weak); }));
        return;
    }
    const CRouteSys::TWaypointsTilesHook& hook = CRouteSys::WaypointsTilesHook();
    if (hook.m_updateDrawing)
        hook.m_updateDrawing();
    else
        qorImpl::CNavigationService::UpdateWaypointsDrawing();
}

// Asks for the tiles under the waypoints and under their positions on the road. Two waypoints in
// one tile add its id twice, as nothing here removes duplicates.
void CheckAndDownloadWaypointsTiles(pz::weak_ptr<CRouteSys> weak)
{
    const pz::shared_ptr<CRouteSys> route = weak.lock();
    if (!route)
        return;
    if (!CRouteSys::MapServiceOnline())
        return;
    pz::vector<uint64> tiles;
    const CWaypointsList& waypoints = *route->Waypoints();
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        const TWayPoint* waypoint = waypoints.GetWaypoint(i);
        if (!waypoint)
            continue;
        tiles.push_back(qttools::CQTOps::m_QTDefs.GetTileId(waypoint->GetCoordinate(), -1));
        const pz::Vec2<int> onLink = waypoint->GetCoordinateOnLink();
        // A position of (0, 0) on the link counts as not set. Otherwise it gets its own tile id,
        // since it may lie across a tile border from the waypoint itself.
        if (onLink.x != 0 || onLink.y != 0)
            tiles.push_back(qttools::CQTOps::m_QTDefs.GetTileId(onLink, -1));
    }
    // Shared by the request and the failure callback, because both outlive this function.
    const pz::shared_ptr<int32> result = pz::make_shared<int32>(0);
    // Both callbacks capture the route weakly: a download still under way neither prolongs the
    // route's life nor touches it once it is gone.
    const pz::procedure<void> success([weak]() { WaypointsTilesDownload_Success(weak); });
    const pz::procedure<void> failure([weak, result]() { WaypointsTilesDownload_Error(weak, result); });
    CRouteSys::DownloadMissingTiles(tiles, success, failure, result);
}

} // namespace

// A hook that is set decides alone, and the controller is not asked. Having no controller counts
// as offline, so no download is started.
bool CRouteSys::MapServiceOnline()
{
    const TWaypointsTilesHook& hook = WaypointsTilesHook();
    if (hook.m_mapServiceOnline)
        return hook.m_mapServiceOnline();
    const COnlineServicesController* services = qorImpl::SDK::GetOnlineServices();
    return services && services->IsOnline(pz::TServicesIDs(kMapService), nullptr);
}

void CRouteSys::DownloadMissingTiles(const pz::vector<uint64>& tiles, const pz::procedure<void>& success,
                                     const pz::procedure<void>& failure, const pz::shared_ptr<int32>& result)
{
    const TWaypointsTilesHook& hook = WaypointsTilesHook();
    if (hook.m_download)
        hook.m_download(tiles, success, failure, result);
    else
        CWorldMapDB::DownloadMissingTiles(tiles, CSDKHttpEngine::TOperationObserver(success, failure, result));
}

// One instance for the process, returned by reference. A function set in it replaces the real call
// in MapServiceOnline, DownloadMissingTiles or the redraw after a download; one left empty keeps
// the real call.
CRouteSys::TWaypointsTilesHook& CRouteSys::WaypointsTilesHook()
{
    static TWaypointsTilesHook hook;
    return hook;
}

void CRouteSys::CheckAndDownloadWaypointsTilesForTest(pz::weak_ptr<CRouteSys> route)
{
    CheckAndDownloadWaypointsTiles(route);
}

// Live list.

pz::shared_ptr<CRouteSys::TRoutesListSingleton> CRouteSys::TRoutesListSingleton::Get(bool create)
{
    // lock() raises the strong count only while it is above zero: a list being destroyed is not
    // revived.
    pz::shared_ptr<TRoutesListSingleton> list = m_Ptr.lock();
    // With create false, null means that no list is alive, which callers treat as no routes.
    if (list || !create)
        return list;
    list = pz::make_shared<TRoutesListSingleton>();
    // Only a weak reference is kept here, so the list lives as long as somebody holds the returned
    // pointer. Create stores it in the route for that reason.
    if (list)
        m_Ptr = list;
    return list;
}

CRouteSys::TRoutesListSingleton::~TRoutesListSingleton() { m_Ptr.reset(); }

void CRouteSys::IterateRouteList(const std::function<bool(const pz::shared_ptr<CRouteSys>&)>& visit)
{
    // Held for the whole walk: if a visit drops the last route, the list would otherwise be
    // destroyed while its entries are still being read.
    const pz::shared_ptr<TRoutesListSingleton> list = TRoutesListSingleton::Get(false);
    if (!list)
        return;
    // By index: a visit may create or destroy routes, which moves the entries.
    for (size_t i = 0; i < list->m_routes.size(); ++i) {
        // The lock keeps the route alive during its visit and skips entries whose route is already
        // being destroyed. A visit that returns false ends the walk.
        const pz::shared_ptr<CRouteSys> route = list->m_routes[i].lock();
        if (route && !visit(route))
            return;
    }
}

void CRouteSys::CancelBetterRouteSearch()
{
    IterateRouteList([](const pz::shared_ptr<CRouteSys>& route) {
        // A route with a previous route is taken for a better route search. Returning true goes on
        // to the next route; after the first abort the walk ends, so one call stops at most one
        // search.
        if (!route->m_previousRoute || !route->IsRunning())
            return true;
        route->Abort();
        return false;
    });
}

void CRouteSys::ReleaseStaticData() { CExecutionController::Release(); }

// Creation.

// No request: the engine gets no preferences, and the routing parameters stay unloaded.
CRouteSys::CRouteSys()
    : CRoutingEngine(static_cast<CRoutingEngine::IListener*>(this)), DBReader::IUpdateListener(true, false),
      m_progressListener(qor::Listener<qor::IProgressListener>()), m_avoidAreaCell(pz::make_shared<TAvoidAreaCell>()),
      m_betterRouteFork(), m_lastBetterRouteSearchTime(std::numeric_limits<int64>::max())
{
}

CRouteSys::CRouteSys(qor::Listener<qor::IProgressListener> listener, const qor::IRoutePreferences& preferences,
                     pz::shared_ptr<CRouteSys> previous)
    : CRoutingEngine(static_cast<CRoutingEngine::IListener*>(this)), DBReader::IUpdateListener(true, false),
      m_progressListener(listener), m_previousRoute(previous), m_avoidAreaCell(pz::make_shared<TAvoidAreaCell>()),
      m_betterRouteFork(), m_lastBetterRouteSearchTime(std::numeric_limits<int64>::max())
{
    // Filled before anything else, because the departure time is read from this member and the
    // engine is given a pointer to it, not to the caller's object.
    m_preferences.Assign(preferences);
    // The raw time: unset (-1 us) and automatic (0) both make offset 0, the calculation's now.
    const pz::Time departure = m_preferences.GetRawTimestamp().GetTime();
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    // Missing settings give unit system 0.
    const int unitSystem = settings ? int(settings->GetUnitSystem()) : 0;
    // Held by the route: the preferences module keeps only a pointer to the parameters, and the
    // store lives no longer than its last holder.
    m_routingParams = CRoutingParams::Instance();
    SetPreferences(&m_preferences, m_routingParams.get(), unitSystem, departure);
}

// Routes that are to appear in the live list are made here, since the list needs a shared owner to
// refer to. Null comes back if the route, the list or the list entry cannot be had. With
// notifyStart false the listener hears no start, which is how alternatives are made.
pz::shared_ptr<CRouteSys> CRouteSys::Create(qor::Listener<qor::IProgressListener> listener,
                                            const qor::IRoutePreferences& preferences,
                                            pz::shared_ptr<CRouteSys> previous, bool notifyStart)
{
    pz::shared_ptr<CRouteSys> route = pz::make_shared<CRouteSys>(listener, preferences, previous);
    if (!route)
        return route;
    // The route holds the list strongly and the list holds the route weakly, so the two do not
    // keep each other alive.
    route->m_routesListHolder = TRoutesListSingleton::Get(true);
    if (!route->m_routesListHolder)
        return pz::shared_ptr<CRouteSys>();
    pz::vector<pz::weak_ptr<CRouteSys>>& entries = route->m_routesListHolder->m_routes;
    const size_t before = entries.size();
    entries.push_back(pz::weak_ptr<CRouteSys>(route));
    // An entry that was not added shows as an unchanged size. The route is then given up, because
    // IterateRouteList would never reach it.
    if (entries.size() == before)
        return pz::shared_ptr<CRouteSys>();
    // From now on the SDK's shut-down has the worker to release.
    IRouteObject::ReleaseStaticDataHook() = &CRouteSys::ReleaseStaticData;
    // Comes after the entry is in the list, so a listener that walks the live routes from this
    // call finds the new one.
    if (notifyStart)
        route->m_progressListener.NotifyStart(false, false);
    return route;
}

// Traffic and roadblocks are required, while the EV helper may be null. It can be called again:
// the worker and the parameters are taken once, and a null track leaves the present one in place.
bool CRouteSys::Init(DBReader::CDBReader* reader, const qor::IPath* track)
{
    ITrafficHelper* traffic = GetRoutingTraffic();
    IUserRoadblocks* roadblocks = GetRoutingUserRoadblocks();
    IEVHelper* ev = GetRoutingEV();
    if (!traffic || !roadblocks)
        return false;
    if (!CRoutingEngine::Init(reader, traffic, roadblocks, nullptr, ev))
        return false;
    if (!m_executionController) {
        m_executionController = CExecutionController::Get();
        if (!m_executionController)
            return false;
        if (!m_executionController->GetTimer().RegisterObserver(this)) {
            // Dropping the worker keeps the rule that a held worker means a registered observer: a
            // later Init tries again, and the destructor does not unregister what was never
            // registered.
            m_executionController.reset();
            return false;
        }
    }
    // The store the preferences module points to stays the one held.
    if (!m_routingParams)
        m_routingParams = CRoutingParams::Instance();
    if (track) {
        // Passing the same track again leaves its reference count alone. A new one gains its
        // reference before the old one is released.
        if (m_track != track) {
            const_cast<qor::IPath*>(track)->AddRef();
            if (m_track)
                const_cast<qor::IPath*>(m_track)->Release();
            m_track = track;
        }
        // Changed only while the preference reports its default, so an explicit choice stands. The
        // preferences module was set up in the constructor, so it has to be told separately.
        if (m_preferences.IsDefAvoidTurnAroundInstruction()) {
            m_preferences.SetAvoidTurnAroundInstruction(false);
            if (m_prefModule)
                m_prefModule->SetAvoidTurnAround(false);
        }
    }
    return true;
}

// Alternatives and the result list.

bool CRouteSys::SetRoutesList(qor::IList<qor::IRoute>* list)
{
    // The new reference is taken before the old one is dropped: if the caller passes the list
    // already held, releasing first could destroy it.
    if (list)
        list->AddRef();
    if (m_routesList)
        m_routesList->Release();
    m_routesList = list;
    if (!list) {
        // Swapping with an empty vector also frees the storage, not just the elements.
        pz::vector<pz::shared_ptr<CRoutingEngine>>().swap(m_AltRoutes);
        return true;
    }

    const int schema = m_preferences.GetAlternativesSchema();
    const int resultType = m_preferences.GetRouteResultType();
    const int routeType = m_preferences.GetRouteType();
    const int mode = int(m_preferences.GetTransportMode());
    // Schema 2 or result type 1 skips these checks. Otherwise any condition that rules out
    // alternatives ends with true: the list is kept and the call has succeeded, just without
    // alternatives. For example, schema 0 with three waypoints stops here because the count is not
    // 2, while schema 2 with the same waypoints goes on.
    if (schema != 2 && resultType != 1) {
        const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
        if (schema != 0 || m_routingInfo.m_updateMode != 0 || m_previousRoute || m_waypoints.GetCount() != 2 ||
            (data && data->GetTrack()) || m_preferences.GetResultDetails() == 1 || routeType == 2)
            return true;
        // Beyond the fastest route, alternatives only on foot, by bike and by public transport.
        if (routeType != 0 && mode != 2 && mode != 3 && mode != 4)
            return true;
    }

    // Result type 1 makes one alternative for each range, so three ranges give three; type 0 takes
    // the limit for the transport mode. For other types the count stays 0 and the loop does not
    // run.
    size_t count = 0;
    if (resultType == 0)
        count = size_t(GetMaxAlternativesCount(unsigned(mode)));
    else if (resultType == 1)
        count = size_t(m_preferences.GetRouteRanges().GetCount());
    for (size_t i = 0; i < count; ++i) {
        // Each alternative is a full route with its own entry in the live list, so
        // IterateRouteList visits it too. It starts without a previous route and so is not taken
        // for a better route search.
        pz::shared_ptr<CRouteSys> alternative = Create(
            qor::Listener<qor::IProgressListener>(), m_preferences, pz::shared_ptr<CRouteSys>(), false);
        if (!alternative)
            return false;
        // Set after creation, so the alternatives report to the same listener as the main route.
        alternative->m_progressListener = m_progressListener;
        if (!alternative->Init(nullptr, nullptr) || !AddAlternativeRoute(alternative))
            return false;
    }
    return true;
}

// Turns the alternatives into API routes the first time it finds the list empty. The list is
// returned without an added reference and stays owned by this route.
qor::IList<qor::IRoute>* CRouteSys::GetRoutesList()
{
    if (m_routesList && m_routesList->GetCount() == 0 && !m_AltRoutes.empty()) {
        if (m_routingParams)
            PrepareAlternativeRoutes(*m_routingParams);
        for (const pz::shared_ptr<CRoutingEngine>& engine : m_AltRoutes) {
            // SetRoutesList adds CRouteSys objects to m_AltRoutes, which is what makes this cast
            // valid.
            CRouteSys* alternative = static_cast<CRouteSys*>(engine.get());
            if (!alternative)
                continue;
            alternative->UpdateWaypointsAddress();
            alternative->SetUserRoadblockHashCode(m_userRoadblocksHash);
            m_routesList->AppendItem(qorImpl::CRoute(alternative->shared_from_this()));
        }
    }
    // Done even if nothing was moved: with no list, or one already filled, the alternatives are
    // let go. A second call therefore finds none left and just returns the list.
    pz::vector<pz::shared_ptr<CRoutingEngine>>().swap(m_AltRoutes);
    return m_routesList;
}

// Destruction.

CRouteSys::~CRouteSys()
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK").LogA_("<%s><%s> Route %p destroyed", "SDK", PZ_FUNC_NAME,
                                                                  static_cast<void*>(this));
    // No report from here: a job still running is stopped and waited for before the state goes.
    StopRunningWork();
    // The engine's teardown would drop the waypoints and the path and tell its listener, this
    // object, once its own part is gone: they go now, heard while the route is whole, and the
    // engine has nothing left to tell.
    m_waypoints.DeleteAllWaypoints();
    // Clearing the waypoints and the path can come back through WaypointsUpdated and RouteUpdated,
    // which use the data provider, so the provider is deleted further down and not before.
    ResetPath(true);
    m_pListener = nullptr;
    if (m_routesListHolder) {
        pz::vector<pz::weak_ptr<CRouteSys>>& entries = m_routesListHolder->m_routes;
        // This route's strong count is already zero, so its own entry is expired and can no longer
        // be matched by pointer. Removing one expired entry per destroyed route keeps the count
        // right even when several are going at once.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].expired()) {
                entries.erase(entries.begin() + long(i));
                break;
            }
    }
    // The timer was given a plain pointer to this object, so it must forget it before the worker
    // is released.
    if (m_executionController)
        m_executionController->GetTimer().UnregisterObserver(this);
    // Members in reverse order, down to the API list (the rest hold values).
    m_extraInfo.RemoveAll();
    m_routingParams.reset();
    m_calculationJob.reset();
    m_executionController.reset();
    m_dominantRoads.RemoveAll();
    // May destroy the list when this is the last route, so it has to follow the removal of the
    // entry above.
    m_routesListHolder.reset();
    m_routingEVSession.reset();
    m_routingTrafficSession.reset();
    m_trafficEvents.RemoveAll();
    m_linkDelays.clear();
    // If this was the last holder, the previous route is destroyed here in turn, and a whole chain
    // of routes can unwind.
    m_previousRoute.reset();
    if (m_track)
        const_cast<qor::IPath*>(m_track)->Release();
    m_track = nullptr;
    m_dbTools.reset();
    delete m_alarms;
    m_alarms = nullptr;
    delete m_dataProvider;
    m_dataProvider = nullptr;
    if (m_routesList)
        m_routesList->Release();
    m_routesList = nullptr;
}

// Overrides of the engine; the calculation itself is the state machine's.

void CRouteSys::Execute()
{
    Preprocess();
    CRoutingEngine::Execute();
}

pz::shared_ptr<CDBTools> CRouteSys::GetRoutingDBreader() const
{
    const pz::shared_ptr<CExecutionController>& worker = m_executionController;
    // The worker's thread gets the engine's own tools, and any other thread a second instance, so
    // that a query during a calculation does not share tools with it. Without a worker the second
    // instance is used as well.
    if (worker && worker->GetWorkerThreadId() == static_cast<unsigned long>(pthread_self()))
        return CRoutingEngine::m_dbTools;
    return GetDBReader();
}

void CRouteSys::WGSToolsUpdated(const CWGS84Utils& utils)
{
    // Nothing is lost if the second instance does not exist yet: GetDBReader gives it the engine's
    // current conversion when it makes it.
    if (m_dbTools)
        m_dbTools->SetWGS84Utils(utils);
}

// Notifications.

void CRouteSys::WaypointsUpdated()
{
    // Reads the member and not GetDataProvider, so a notification does not build a provider that
    // nobody has asked for.
    if (m_dataProvider)
        m_dataProvider->UpdateWaypoints();
}

void CRouteSys::RouteUpdated()
{
    if (m_dataProvider)
        m_dataProvider->UpdateGeometry();
    // Destruction tells the engine's listener too: only a route still owned is announced, and a
    // route being destroyed does not reach out to the service.
    const pz::shared_ptr<CRouteSys> self = const_cast<CRouteSys*>(this)->shared_from_this();
    qorImpl::CNavigationService* service = self ? qorImpl::SDK::GetNavigationService() : nullptr;
    if (!service)
        return;
    // Keeps the listener alive until the callback returns, even if the service drops it meanwhile.
    std::shared_ptr<qor::INavigationListener> hold;
    qor::INavigationListener* listener = service->GetListener().getLockedPointer(hold);
    if (listener)
        listener->onRouteUpdated(qor::Route(new qorImpl::CRoute(self), qor::AdoptTag()));
}

void CRouteSys::MapUpdated(TUpdType type)
{
    // Aborting may lead a holder to let go of the route; this reference keeps the object valid to
    // the end of the function.
    const pz::shared_ptr<CRouteSys> hold = const_cast<CRouteSys*>(this)->shared_from_this();
    Abort();
    // Any map update stops the calculation, but only a replaced world map also discards the
    // result.
    if (type != eUpdWorldMapReplacing)
        return;
    CleanUp(false);
    if (m_dataProvider) {
        // Taken off the map views before the delete, so that they are not left showing a destroyed
        // object.
        m_dataProvider->RemoveFromAllMapViews();
        delete m_dataProvider;
        m_dataProvider = nullptr;
    }
    m_state = Failed;
}

void CRouteSys::RegisterToNavigationEvents()
{
    if (m_dataProvider)
        m_dataProvider->RegisterToNavigationEvents();
}

void CRouteSys::UnregisterFromNavigationEvents()
{
    if (m_dataProvider)
        m_dataProvider->UnregisterFromNavigationEvents();
}

// Built on first request and owned by the route, so callers must not delete it. A failed Init
// leaves the member null, and the next call tries again.
CRouteAlarms* CRouteSys::GetAlarms() const
{
    if (!m_alarms) {
        CRouteAlarms* alarms = IRouteAlarms::Produce(this);
        if (alarms && !alarms->Init()) {
            delete alarms;
            alarms = nullptr;
        }
        m_alarms = alarms;
    }
    return m_alarms;
}

// Needs a base route, so it gives null before there is a result. The pointer is not for keeping:
// MapUpdated deletes the provider when the world map is replaced, and a later call may build
// another.
IRouteDataProvider* CRouteSys::GetDataProvider() const
{
    if (!m_dataProvider && GetBaseRoute()) {
        CRouteDataProvider* provider = IRouteDataProvider::Produce(this);
        if (provider && !provider->Init()) {
            delete provider;
            provider = nullptr;
        }
        m_dataProvider = provider;
    }
    return m_dataProvider;
}

void CRouteSys::UpdateWaypointsAddress()
{
    const pz::shared_ptr<CRoutingParams> parameters = m_routingParams ? m_routingParams : CRoutingParams::Instance();
    // A count equal to the limit still passes: with a limit of 10, ten waypoints are refreshed and
    // eleven are left as they are.
    if (!parameters || uint32(m_waypoints.GetCount()) > parameters->GetGroupWaypointsMinCount())
        return;
    for (int i = 0; i < m_waypoints.GetCount(); ++i)
        SetWaypointData(m_waypoints.GetWaypoint(i), 0);
    WaypointsUpdated();
}

// Map tools.

pz::shared_ptr<CDBTools> CRouteSys::GetDBReader() const
{
    // Any thread but the worker may ask first (through GetRoutingDBreader): the tools are made
    // once.
    static pz::ThreadSync s_making;
    pz::ThreadSyncLock hold(s_making);
    if (!m_dbTools && CRoutingEngine::m_dbTools) {
        // A separate set of tools over the same reader. While the engine has none, null is
        // returned and nothing is remembered, so a later call can still succeed.
        m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, CRoutingEngine::m_dbTools->GetReaderPtr());
        // Takes over the engine's conversion, so both instances turn coordinates into distances
        // alike.
        if (m_dbTools)
            m_dbTools->SetWGS84Utils(CRoutingEngine::m_dbTools->GetWGS84Utils());
    }
    return m_dbTools;
}

void CRouteSys::RefreshWGSTools(int latitude)
{
    // Latitude is in units of 1/3200000 degree. 160000000 is 50 degrees and gives a factor of
    // about 0.643; 240000000 is 75 degrees, whose cosine of about 0.259 is raised to 0.34.
    double factor = std::cos(latitude / 3200000.0 * M_PI / 180.0);
    if (factor < kMinLongitudeFactor)
        factor = kMinLongitudeFactor;
    // The tools' own rounding of the scaled unit: half away from zero.
    CWGS84Utils utils;
    utils.Init(INT_MAX, factor);
    // Called for its effect: it makes m_dbTools if it can, and a non-null result means the member
    // can be used.
    if (GetDBReader())
        m_dbTools->SetWGS84Utils(utils);
    // The engine's tools belong to the worker during a calculation, so they are changed only once
    // the route is ready.
    if (IsReady() && CRoutingEngine::m_dbTools)
        CRoutingEngine::m_dbTools->SetWGS84Utils(utils);
}

// Small queries.

void CRouteSys::GetSummary(pz::StringW& text) const
{
    // While the route is not ready the caller's text is left unchanged.
    if (IsReady())
        GetFormattedRouteItem(text, eRouteSummary, -1);
}

bool CRouteSys::IsOverTrack() const { return m_prefModule && m_prefModule->data().GetTrack(); }

int CRouteSys::GetExtraInfo(qor::IList<qor::IParameter>& list) const
{
    list.Assign(m_extraInfo);
    return 0;
}

int CRouteSys::SetExtraInfo(const qor::IList<qor::IParameter>& list)
{
    m_extraInfo.Assign(list);
    return 0;
}

void CRouteSys::AssignOrderId() { m_orderId = TRoutesListSingleton::m_nCurrentOrderId++; }

// One segment with a restricted distance above zero is enough. False can also mean that there is
// no result yet or no description of the expected type.
bool CRouteSys::HasTransportModeRestrictions() const
{
    if (!IsReady() || !GetBaseRoute())
        return false;
    const CRouteDescription* description = dynamic_cast<const CRouteDescription*>(GetBaseRoute()->GetDescription());
    if (!description)
        return false;
    for (const pz::shared_ptr<IRDSegment>& segment : description->m_segments) {
        const CRDSegment* held = dynamic_cast<const CRDSegment*>(segment.get());
        if (held && held->m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTRestricted) != 0)
            return true;
    }
    return false;
}

// Two routes are compared only if result type, transport mode, route type and ranges all agree.
// Otherwise the answer is false in both directions, so false does not mean that the other route is
// lower.
bool CRouteSys::IsRangeLower(const CRouteSys& other) const
{
    const qorImpl::CRoutePreferences& a = m_preferences;
    const qorImpl::CRoutePreferences& b = other.m_preferences;
    if (a.GetRouteResultType() != b.GetRouteResultType() || a.GetTransportMode() != b.GetTransportMode() ||
        a.GetRouteType() != b.GetRouteType() || a.GetRouteRanges().ToStd() != b.GetRouteRanges().ToStd())
        return false;
    const TTimeDistance mine = GetTimeDistance(true);
    const TTimeDistance theirs = other.GetTimeDistance(true);
    // Type 0 compares times, the others distances, each with the restricted part added. A time of
    // 600 + 0 is not lower than 500 + 90, as 600 is above 590; equal sums give false.
    if (a.GetRouteType() == 0)
        return uint32(mine.unrestrictedTime + mine.restrictedTime) <
               uint32(theirs.unrestrictedTime + theirs.restrictedTime);
    return uint32(mine.unrestrictedDistance + mine.restrictedDistance) <
           uint32(theirs.unrestrictedDistance + theirs.restrictedDistance);
}

// Modes 2 and 4 both become pedestrian, and a number outside 0 to 4 becomes unknown instead of
// failing.
esm::datatypes::ETransportMode CRouteSys::EventSourceMode(int transportMode)
{
    switch (transportMode) {
    case 0:
        return esm::datatypes::ETransportMode_Car;
    case 1:
        return esm::datatypes::ETransportMode_Truck;
    case 2:
    case 4:
        return esm::datatypes::ETransportMode_Pedestrian;
    case 3:
        return esm::datatypes::ETransportMode_Bike;
    default:
        return esm::datatypes::ETransportMode_Unknown;
    }
}

pz::shared_ptr<esm::datatypes::IRouteObject> CRouteSys::GetEventSourceRoute() const
{
    return esm::newdp::RouteBuilder::BuildRouteObject(GetBaseRoute(), EventSourceMode(int(m_preferences.GetTransportMode())),
                                                      0);
}

// Returns 0 on success, -15 while there is no finished route, and -14 if the export or the
// hand-over to the buffer fails.
int CRouteSys::Dump(qor::IDataBuffer& buffer) const
{
    if (!IsReady() || !GetBaseRoute())
        return -15;
    // The export goes to memory first, so a failed one leaves the caller's buffer untouched.
    pz::BinMem stream;
    if (!const_cast<CRouteSys*>(this)->ExportV2(stream, kDumpFormat, kDumpAllSegments))
        return -14;
    return buffer.SetData(stream.GetBuffer(), int(stream.GetSize())) == 0 ? 0 : -14;
}

// The live route is its own calculation: the presentation, turn arrows and centring read its path
// links and segments from here.
const CRoutingEngine* CRouteSys::GetRoutingEngine() const { return this; }

const CRouteDescription* CRouteSys::GetDescription() const
{
    // The computed route holds it; route following reads its legs from here.
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    // The description belongs to the computed route, so the pointer must not outlive it. Null
    // means no computed route, or a description of another type.
    return computed ? dynamic_cast<const CRouteDescription*>(computed->GetDescription()) : nullptr;
}
