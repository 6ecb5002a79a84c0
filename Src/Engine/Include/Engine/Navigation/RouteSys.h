#pragma once
// The live route object: one per route request (and per alternative of it). It holds the
// request, drives it through its calculation, keeps the computed route and answers the queries
// on it. Always held by pz::shared_ptr; the process-wide list of live routes holds it weakly.
#include <API/Listener.h>
#include <API/List.h>
#include <API/NavigationListener.h>
#include <API/Parameter.h>
#include <API/Path.h>
#include <API/Rgba.h>
#include <API/ProgressListener.h>
#include <API/Landmark.h>
#include <API/RoadInfo.h>
#include <API/Route.h>
#include <API/RouteInstruction.h>
#include <API/RouteSegment.h>
#include <API/RouteTerrainProfile.h>
#include <API/TimeDistance.h>
#include <API/TimeDistanceCoordinate.h>
#include <API/TrafficEvent.h>
#include <DBReader/UpdateListener.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/PTDetailsImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/Navigation/AlgErrors.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/Navigation/RouteAlarms.h>
#include <Engine/Navigation/TrafficHelper.h>
#include <Engine/Navigation/UserRoadblocks.h>
#include <EventSource/RouteBuilder.h>
#include <Routing/Dijkstra/RutHashTable.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/DateTime/Timer.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Interval.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Threads/WaitCondition.h>
#include <Platform/Types.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Traffic/OpenLR_Downloader.h>

#include <atomic>
#include <functional>
#include <thread>

class CDBTools;
class CRouteDataProvider;
class CRouteDescription;
class CRoutingParams;
class IEVHelper;
class IRouteDataProvider;
namespace pz {
class BinMem;
class Stream;
}


namespace qor {
class ICoordinates;
class IDataBuffer;
}
namespace qorImpl {
class CAbstractGeometry;
class CCoordinates;
class CSignpostDetails;
class CTime;
class TRoadInfo;
}

class CRouteSys : public CRoutingEngine,
                  public CRoutingEngine::IListener,
                  public DBReader::IUpdateListener,
                  public qor::IRouteTerrainProfile,
                  public pz::Timer::PTimerObserver,
                  public pz::enable_shared_from_this<CRouteSys>,
                  public IRouteObject {
public:
    // Traffic delay of one delayed link, as the traffic events gather it.
    struct TLinkDelay {
        uint32 m_distanceToDestination = 0; // m, of the link's start
        int32 m_delay = 0;                  // 1/32 s; -1 closed
    };
    typedef qorImpl::CObjListImpl<qor::IRouteTrafficEvent, qorImpl::CTrafficEvent, qor::RouteTrafficEvent>
        TTrafficEventList;

    // The traffic and roadblock session of one calculation: the sources the link evaluators ask
    // (Engine/Navigation/RouteSysTraffic.h).
    struct TRoutingTrafficSession;
    // One traffic download along the routes, for one route (Engine/Navigation/RouteSysMonitorTraffic.h).
    struct TMonitorTrafficSession;
    // The avoid-area-changed flag, shared by the route and its monitoring sessions so that a
    // download thread sets it without holding the route (whose last release would then run there).
    struct TAvoidAreaCell : public pzAlloc {
        std::atomic<bool> m_changed{false};
    };
    // The charging-station source of electric-vehicle calculations (Engine/Navigation/RouteSysEV.h).
    struct TRoutingEVSession;

    // The one process-wide list of live routes, in creation order: weak entries only, so that it
    // never keeps a route alive. Every route holds the list; it goes with the last route.
    struct TRoutesListSingleton : public pzAlloc {
        // The live list, or a new empty one when there is none and create is set; empty when none
        // exists (or none can be made).
        static pz::shared_ptr<TRoutesListSingleton> Get(bool create);
        // Clears the static before the entries go.
        ~TRoutesListSingleton();

        pz::vector<pz::weak_ptr<CRouteSys>> m_routes;

        static pz::weak_ptr<TRoutesListSingleton> m_Ptr;
        // The next ids handed out; 0 in a route means none given yet.
        static int32 m_nCurrentSolutionId;
        static int32 m_nCurrentOrderId;
    };

    // The routing worker, one per process: the 50 ms timer every initialised route observes (run
    // by the main multi-timer on the API thread) and the pool of the one thread that runs every
    // on-board calculation in turn.
    class CExecutionController : public pz::EmulTimer, public pz::ThreadsPool {
    public:
        CExecutionController() : pz::EmulTimer(nullptr) {}
        // The worker thread ends before the timer leaves its multi-timer.
        ~CExecutionController() override;
        // The worker, made and started on first call; empty when it cannot be made or started.
        static pz::shared_ptr<CExecutionController> Get();
        // Drops the worker when no route holds it.
        static void Release();

        pz::Timer& GetTimer() { return *this; }
        // The worker thread's POSIX handle; 0 until published.
        unsigned long GetWorkerThreadId() const
        {
            pz::ThreadSyncLock hold(m_sync);
            return m_threadId;
        }
        void PublishWorkerThreadId(unsigned long id)
        {
            pz::ThreadSyncLock hold(m_sync);
            m_threadId = id;
            m_published.SignalAll();
        }

        static pz::shared_ptr<CExecutionController> m_Ptr;

        // What each search on the worker leaves for the next one (every calculation makes new
        // search objects); freed with the worker, after its thread has ended.
        CRutKeptTables m_keptTables{CRutKeptTables::TIdle()};

    private:
        mutable pz::ThreadSync m_sync;
        pz::WaitCondition m_published;
        unsigned long m_threadId = 0;
    };

    // A new route. previous: the route this request recalculates or tries to better (may be
    // empty). Empty when the live-routes list cannot be had.
    static pz::shared_ptr<CRouteSys> Create(qor::Listener<qor::IProgressListener> listener,
                                            const qor::IRoutePreferences& preferences,
                                            pz::shared_ptr<CRouteSys> previous, bool notifyStart);
    // Visits the live routes in creation order, skipping those already gone; the visit returns
    // false to stop. The list is not made when there is none.
    static void IterateRouteList(const std::function<bool(const pz::shared_ptr<CRouteSys>&)>& visit);
    // Aborts the first running route (states 1 to 4) that tries to better a previous route.
    static void CancelBetterRouteSearch();
    // At SDK shut-down: drops the routing worker when no route holds it.
    static void ReleaseStaticData();

    // The last traffic download along all routes.
    static pz::Time m_LastTrafficAlongRoutesStamp;

    // The state machine (RouteSysStates.cpp), on the API thread. One step: start, restart, cancel
    // or the tick; any other action does nothing.
    void DoTransition(CRoutingEngine::TActions action);
    // A navigated route in state 2 or 5 with a start link restarts.
    void RetryCalculation();
    // Whether RetryCalculation would restart for a route that now starts at linkId.
    bool CanRetryCalculation(uint64 linkId) const;
    // Reports a changed public status, and the completion once the status left 1 or 2 for 3 or
    // 4; false when the route was released during the report (the caller then stops touching it).
    bool StatusChanged();
    // Tells the progress listener the request's end: the API result and its message.
    void NotifyFinish();
    // The public status of a state: 4, 0, 1, 2, 1, 1, 1, 3 for -1 to 6; 0 outside.
    static int GetApiRouteStatus(int state);
    // Sends of one online request, the first included, before a network failure stands.
    static constexpr uint32 kMaxOnlineSends = 4;
    // When the last better-route search started; the search waits its interval from there.
    void SetLastBetterRouteSearchTime(const pz::Time& time) { m_lastBetterRouteSearchTime = time; }

    // Traffic monitoring along the routes (RouteSysTrafficCheck.cpp, RouteSysMonitorTraffic.cpp),
    // on the API thread. Re-evaluates the route's traffic events, stores them when they changed,
    // tells the route listener the change of delay and, on the navigated route, starts a
    // better-route search when the delay grew enough; false when the check cannot run (no traffic
    // manager, a range or draft, a mode without roadblocks, the navigated route without a match).
    virtual bool CheckTraffic();
    // When the stored traffic picture expires and the tick checks again; 0 when none is set.
    const pz::Time& GetTrafficExpiry() const { return m_nextTrafficCheckTime; }
    // CheckTraffic on every ready live route, when a traffic manager exists.
    static void CheckTrafficOnAllRoutes();
    // The next download along the routes is due at once.
    static void ScheduleDownloadAndCheckTrafficAlongAllRoutes();
    // Seconds to the next download along the routes; 0xffffffff when it is due at once.
    static unsigned int GetTimeToNextMonitorTrafficAlongRouteSec();
    // A new monitoring session for one download along the routes; the traffic manager owns it.
    pz::shared_ptr<COpenLR_Downloader::IListener> GetMonitorTrafficSession();
    // The sessions of every ready car or truck route.
    static COpenLR_Downloader::TListenerList GetMonitorTrafficSessions();
    // The tile grid ids within the traffic impact range of every ready car or truck route; tells
    // each route listener that overrides it that the traffic along its route was checked.
    static pz::set<unsigned int> GetRoutesTileListInTrafficImpactRange();
    // Adds the tiles of this route from the vehicle's link (or the first) up to the update radius.
    void GetTilesInTrafficImpactRange(pz::set<unsigned int>& tiles) const;

    // The better-route search (RouteSysBetterRoute.cpp), on the API thread. Arms the periodic
    // search of the navigated car or truck route with traffic: the next search after
    // firstSearchInSec seconds, or at once for 0; any condition missing disarms it.
    virtual void CheckAndEnablePeriodicalBetterRouteSearch(bool avoidAreaChanged, unsigned int firstSearchInSec);
    // Seconds to the next search; 0xffffffff while disarmed.
    unsigned int GetTimeToNextBetterRouteSec() const;
    // The point about aheadSec seconds at speedKmh (at least 100 m) ahead of position, from the
    // vehicle's path link pathLink; pathLink becomes the index of the link that begins there, -1
    // when a waypoint lies within the distance (then no search starts).
    virtual pz::Vec2<int> GetBetterRouteStartPoint(const pz::Vec2<int>& position, float speedKmh, unsigned int aheadSec,
                                                   int& pathLink) const;
    // On a candidate: where the navigated route and this one part (the navigated route's
    // position, the candidate's); found once from the vehicle's link and kept.
    virtual pz::pair<IRDIterRLEx, IRDIterRLEx> GetBetterRouteForkIters() const;
    // On a candidate: time and distance from the vehicle to the fork; all 0 (and -1.0) unknown.
    qor::TimeDistance GetTimeDistanceToFork() const;
    // The candidate's path-link index of route's link at pathLink; -1 when it lacks that link.
    static int GetBetterRouteLinkId(const CRoutingEngine* route, const CRoutingEngine* candidate, int pathLink);
    // Whether the shorter route is the other's tail, link for link in the same directions.
    static bool CheckIdenticalBetterRoutes(const CRoutingEngine* a, const CRoutingEngine* b);
    // From the link linkValue (map link id) driven in direction inverse to the end: the links,
    // metres and the CRC-32 of the link values; false and zeros when the link is not on the route.
    bool GetRouteCRC(unsigned long linkValue, bool inverse, unsigned int& linkCount, unsigned int& distance,
                     unsigned int& crc) const;

    // Virtual slots, in order.
    ~CRouteSys() override;
    void Calculate() override;
    void Abort() override;
    bool GetTurnInstruction(pz::StringW& out, unsigned int index) const override;
    void Execute() override;
    pz::shared_ptr<CDBTools> GetRoutingDBreader() const override;
    void WGSToolsUpdated(const CWGS84Utils& utils) override;
    void WaypointsUpdated() override;
    void RouteUpdated() override;
    void MapUpdated(TUpdType type) override;
    // The terrain profile of the route (RouteSysTerrain.cpp); reached through GetTerrainProfile,
    // which hands it out only while the route has a profile with samples.
    float GetMinElevation() const override;
    float GetMaxElevation() const override;
    int GetMinElevationDistance() const override;
    int GetMaxElevationDistance() const override;
    float GetTotalUp() const override;
    float GetTotalDown() const override;
    int GetTotalUp(int from, int to, float& up) const override;
    int GetTotalDown(int from, int to, float& down) const override;
    int GetElevationSamples(int count, qor::IList<float>& samples, float& step) const override;
    int GetElevationSamples(int count, int from, int to, qor::IList<float>& samples, float& step) const override;
    int GetElevation(int distance, float& elevation) const override;
    int GetClimbSections(qor::IList<qor::ClimbSection>*& sections) const override;
    int GetSurfaceSections(qor::IList<qor::SurfaceSection>*& sections) const override;
    int GetRoadTypeSections(qor::IList<qor::RoadTypeSection>*& sections) const override;
    int GetSteepSections(const qor::IList<float>& categories, qor::IList<qor::SteepSection>*& sections) const override;
    void TimerEvent() override;

    // The alarms along the route, made on first call; null when they cannot be read.
    virtual CRouteAlarms* GetAlarms() const;
    // The route's map presentation, made on first call once the route has a result; null
    // before, or when it cannot be initialised.
    virtual IRouteDataProvider* GetDataProvider() const;
    // The online route exchange, called on the HTTP transfer thread. The next chunk of the
    // route reply; false when the chunk cannot be taken.
    virtual bool OnlineRouteResponseUpdated(const unsigned char* data, unsigned int size);
    // Ends the online phase of the calculation with error (0 success).
    virtual void OnlineRouteResponseFinish(TAlgErrors error);

    // Converts the track to follow into the preferences module's track data and releases it;
    // nothing without a track (RouteSysTrack.cpp).
    void Preprocess();
    // The online request (RouteSysRequest.cpp): 0 queued, 5 not built or not queued, 17 without a
    // routing service address.
    int SendRouteRequest();
    bool EncodeRoutingInfo(pz::Stream& stream) const;
    bool EncodeRouteLinks(pz::BinMem& stream) const;
    // The header links of the path links from start (included) to end (excluded); empty when
    // start is not before end or either lies beyond the path.
    pz::BinMem EncodeRouteHeaderLinks(unsigned int end, unsigned int start) const;
    bool EncodeRouteTrack(pz::BinMem& stream) const;
    void CancelRouteRequest();
    // Where a built request goes instead of the HTTP engine when set (tests): the body, and its
    // answer as RouteRequest's.
    static std::function<int(const pz::shared_ptr<pz::BinMem>&)>& RequestSeam();

    // What the map tile downloads of a route reach (the waypoint tiles check after an online result,
    // the look-ahead along a followed route); each member left empty takes
    // the engine's own (the map service state, the world map's download, the waypoints' redraw).
    struct TWaypointsTilesHook {
        std::function<bool()> m_mapServiceOnline;
        // Gets the tile ids and the observer's parts: on success, on failure, the result cell.
        std::function<void(const pz::vector<uint64>&, const pz::procedure<void>&, const pz::procedure<void>&,
                           const pz::shared_ptr<int32>&)>
            m_download;
        std::function<void()> m_updateDrawing;
    };
    static TWaypointsTilesHook& WaypointsTilesHook();
    // The map service (id 1) state and the world map's download of missing tiles, or the hook's
    // stand-ins; the waypoint tiles and the look-ahead download both go through them.
    static bool MapServiceOnline();
    static void DownloadMissingTiles(const pz::vector<uint64>& tiles, const pz::procedure<void>& success,
                                     const pz::procedure<void>& failure, const pz::shared_ptr<int32>& result);
    static void CheckAndDownloadWaypointsTilesForTest(pz::weak_ptr<CRouteSys> route);

    // Time and length of a route: unrestricted and restricted parts, and the restricted share at
    // the route's end.
    typedef qor::TimeDistance TTimeDistance;
    // With remaining: the part still ahead while the route is navigated (up to the fork for a
    // better-route candidate); otherwise the whole route.
    TTimeDistance GetTimeDistance(bool remaining) const override;
    int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                           pz::pair<uint32, uint32>* linkInfo) const override;
    // The first and last distance (metres from the start) of the stretch of the route inside area
    // whose points (map units) satisfy visible, sampled every 5 m; (0, 0) when there is none.
    // Every link geometry is left as it was (RouteSysGeometry.cpp).
    virtual pz::Interval<int> GetRouteIntervalInsideArea(pz::function<bool, const pz::Vec2<int>&> visible,
                                                         const pz::Envelope<int>& area) const;
    // Route geometry (RouteSysGeometry.cpp). The path from from to to metres, sharing its new
    // coordinate list: 0, -18 without a computed route, -12 out of range, -1 when a point cannot
    // be placed on its link, -14 short of memory (path left as it was unless 0).
    int GetPath(int from, int to, qor::IPath*& path) const override;
    // The request's track as a path: 0, -15 without a track, -14.
    int GetTrack(qor::IPath*& path) const override;
    // Appends every link's points, (longitude, latitude) in degrees; shared link ends twice.
    void GetPolygon(pz::vector<pz::Vec2<double>>& points) const override;
    // The box of the whole route, or of from to to metres; empty without a computed route.
    pz::Envelope<int> GetRectEnclosePath() const override;
    pz::Envelope<int> GetRectEnclosePath(unsigned int from, unsigned int to) const override;
    // Of the whole route (-1) or of one instruction's path element.
    bool HasFerryConnections(int instruction) const override;
    bool HasTollRoads(int instruction) const override;
    // Samples every step metres (byDistance) or seconds from from to to, the last at to: 0 and a
    // new list; -18, -12, -1, -14 (and -15 for a step below 1) with the list null.
    int GetTimeDistanceCoordinates(int from, int to, int step, bool byDistance,
                                   qor::IList<qor::TimeDistanceCoordinate>*& list) const override;
    // The point distance metres before the destination: 0, -18, -12, -1.
    int GetReversePositionOnRoute(int distance, pz::Vec2<int>& point) const;
    const qor::IRouteTerrainProfile* GetTerrainProfile() const override;
    // The route's calculation; null when it has none.
    virtual const CRoutingEngine* GetRoutingEngine() const;
    // The computed route's description; null without a computed route.
    virtual const CRouteDescription* GetDescription() const;
    // Progress along the route (RouteSysProgress.cpp). Instruction indexes count the path
    // segments, path-link indexes the path links from the destination backwards; an index out of
    // range gives the empty record (all 0, ratio -1.0).
    // From the start of path link pathLink (beyond the last: the route's first) to the destination.
    TTimeDistance GetTimeDistanceToDestination(unsigned pathLink) const;
    // From the end of the instruction's route element to the destination, to the end of its leg,
    // and from the departure to that end.
    TTimeDistance GetRemainingTravelTimeDistance(unsigned instruction) const override;
    TTimeDistance GetRemainingTravelTimeDistanceToNextWaypoint(unsigned instruction) const override;
    TTimeDistance GetTraveledTimeDistance(unsigned instruction) const override;
    // The route element of the instruction after this one.
    TTimeDistance GetTimeDistanceToNextTurn(unsigned instruction) const override;
    // The navigation's time and distance to the next waypoint while it navigates leg of this route.
    TTimeDistance GetDistanceToNextWaypoint(unsigned leg) const override;
    // The distance (map units) from position to the route, or -1 when no link lies near it;
    // instruction := the closest link's instruction, *pathLink its path-link index and *closest
    // the closest route point (preset to INT_MAX, INT_MAX when asked).
    virtual int GetDistanceFromRoute(const pz::Vec2<int>& position, int& instruction, int* pathLink = nullptr,
                                     pz::Vec2<int>* closest = nullptr) const;
    // Metres and seconds from coordinate, placed on its closest link, to the destination: 0, -11
    // off the route, -18 without a computed route (the output then left as it was).
    int GetDistanceToDest(const qor::ICoordinates& coordinate, unsigned& metres) const override;
    virtual int GetTimeToDest(const qor::ICoordinates& coordinate, unsigned& seconds) const;
    // The leg nearest to coordinate; 0 when the route has a single leg, -1 when not ready.
    int GetClosestSegment(const qor::ICoordinates& coordinate) const override;
    // The driving-order index of the route link that reaches distance metres from the start; -12
    // outside the route, -18 without a computed route.
    int GetRouteLink(int distance) const;

    // Segments, instructions and waypoints for the route API (RouteSysInstructions.cpp). An
    // instruction index counts the path segments; a leg's first instruction index is the sum of
    // the route elements of the legs before it. Out-of-range indexes give false, 0 or -1 and leave
    // the outputs as they were unless said otherwise.
    static constexpr uint32 kDepartureTextId = 0xC6D9E12E;
    static constexpr uint32 kDestinationTextId = 0x066A21B6;
    // One segment per leg, one instruction per path segment of leg.
    bool PopulateSegmentsList(qor::IList<qor::IRouteSegment>& list) const override;
    bool PopulateSegmentInstructions(qor::IList<qor::IRouteInstruction>& list, unsigned leg) const override;
    // Bit 0 always, 1 unless the instruction arrives at a waypoint, 3 with signposts; 0 out of range.
    uint8 GetValidInstructions(unsigned instruction) const override;
    int GetInstructionIconIndex(unsigned instruction, int& roundaboutExit) const override;
    // With skip, the nearest instruction at or before instruction that is no waypoint one; -1
    // (logged) when the result lies outside the path segments.
    int ComputeTurnIndex(int instruction, bool skip) const;
    bool GetEntryInfo(unsigned instruction, pz::Vec3<int>& point, bool& isWaypoint, int& pathLink) const override;
    // These clear their output first.
    void GetInstructionCoordinates(qorImpl::CCoordinates& out, unsigned instruction) const;
    void GetSignpostDetails(qorImpl::CSignpostDetails& out, unsigned instruction) const override;
    void GetAbstractGeometry(qorImpl::CAbstractGeometry& out, unsigned instruction) const override;
    void GetCountryCodeISO(pz::StringW& out, unsigned instruction) const override;
    void GetFollowRoadInstruction(pz::StringW& out, unsigned index) const override
    {
        CRoutingEngine::GetFollowRoadInstruction(out, index);
    }
    void GetSignpostInstruction(pz::StringW& out, unsigned index) const override
    {
        CRoutingEngine::GetSignpostInstruction(out, index);
    }
    // Appends the road names of the instruction: 0, -15 out of range, -14 when an item cannot be made.
    int GetRoadInfo(qor::IList<qor::IRoadInfo>& list, unsigned instruction) const override;
    bool IsCommonInstruction(unsigned instruction) const override;
    // Asked with a leg's first instruction index.
    bool IsCommonSegment(unsigned first) const override;
    bool IsStationWalk(unsigned first) const override;
    bool GetIsSignificant(unsigned first, bool& significant) const override;
    // Every waypoint (leg -1) or a leg's two; with via, all of them with via inserted next to its
    // leg: 0, -11 off the route, -12 past the list.
    void GetWaypoints(qor::IList<qor::ILandmark>& list, int leg) const override;
    int GetWaypoints(qor::IList<qor::ILandmark>& list, const qor::ILandmark& via) const override;
    // Facts of the computed route; false or 0 without one.
    bool GetIncursCosts() const;
    uint64 GetRouteUniqueLinkUUID() const;
    bool GetRouteUniqueLinkInverse() const;
    uint32 GetMaxDiffCostFromOptimal() const;
    bool IsLinkOnRoute(uint32 linkOffset, uint32 tileId, bool forward) const;

    // Public-transport details (RouteSysPT.cpp). Of the ride leg starting at instruction first,
    // alerts appended first; false, the outputs as they were, for a leg without a ride.
    bool GetPTInformation(int first, qorImpl::CString& name, qorImpl::CString& shortName, qorImpl::CString& routeUrl,
                          qorImpl::CString& agencyName, qorImpl::CString& agencyPhone, qorImpl::CString& agencyUrl,
                          qorImpl::CString& agencyFareUrl, qorImpl::CString& lineFrom, qorImpl::CString& lineTowards,
                          qorImpl::CTime& arrival, int& arrivalDelay, qorImpl::CTime& departure, int& departureDelay,
                          bool& wheelchair, bool& bicycle, bool& staySameTransit, int& lineBlockId,
                          qor::Rgba& lineColor, qor::Rgba& lineTextColor, qor::ETransitType& transitType,
                          qor::ERealtimeStatus& realtimeStatus, qorImpl::CPTAlertList& alerts) const override;
    // Of the stop ending a public-transport instruction.
    bool GetPTInformationBase(int instruction, qorImpl::CString& name, qorImpl::CString& platformCode,
                              qorImpl::CTime& arrival, qorImpl::CTime& departure, bool& wheelchair) const override;

    // The navigated route (RouteSysNavigated.cpp). To navigation: the departure moves into the
    // saved departure and the waypoint markers down by one; back to static undoes both (false
    // when the waypoint list refuses, the markers then unchanged).
    virtual void ConvertToNavigationRoute();
    virtual bool ConvertToStaticRoute();
    // 1 while the route is navigated, 0 otherwise; the navigation sessions set and clear it.
    int GetNavigationMark() const { return m_navigationMark; }
    void SetNavigationMark(int mark) { m_navigationMark = mark; }
    // Drops the first legs legs with their departures; false, with nothing changed, when fewer
    // legs than that would remain or the list lacks the waypoints.
    bool DeleteRouteUntilWaypoint(unsigned legs);
    // The departure of the next recalculation from the current position, as the navigation
    // writes it: Reset clears the departure and the last error; Set fills the matched link, its
    // route link index, position (ratio) and heading (degrees), the start direction (0 either,
    // 1 from the reference node, 2 towards it) and marks the calculation a reroute.
    void ResetDepartureRecord();
    void SetDepartureRecord(uint64 linkId, int32 routeLinkIndex, float position, float heading, uint8 direction);
    // The next calculation starts from the current position (the GPS waypoint), so one waypoint
    // left is enough for it.
    void MarkRerouteFromPosition();
    // Cuts the track behind position and the control points passed; true when the track was cut.
    bool TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed, bool trimControlPoints);
    // The link of the old route where an online recalculation stops reusing it.
    void SetRerouteStopLinkInfo();
    // Recalculates from position (direction 0 derived from the map link, 1, 2, 3).
    void TestRerouting(const pz::Vec2<int>& position, unsigned direction);

    // Set-up.
    // Ready to calculate: the traffic sources, the engine and the routing worker are there.
    bool Init(DBReader::CDBReader* reader, const qor::IPath* track);
    // The API list that receives the results (null clears it and drops the alternatives); false
    // when an alternative could not be made.
    bool SetRoutesList(qor::IList<qor::IRoute>* list);
    // The API list, after moving the alternatives into it.
    qor::IList<qor::IRoute>* GetRoutesList();

    // Small operations.
    void RegisterToNavigationEvents();
    void UnregisterFromNavigationEvents();
    void UpdateWaypointsAddress() override;
    // Map tools of threads other than the routing worker.
    pz::shared_ptr<CDBTools> GetDBReader() const;
    // latitude in map units: the longitude factor of the route's map tools at that latitude.
    void RefreshWGSTools(int latitude);
    // The summary of a ready route; text is left as it was otherwise.
    void GetSummary(pz::StringW& text) const override;
    bool IsOnboardSolution() const { return m_calculationSource == 3; }
    bool HasValidResult() const { return bool(GetBaseRoute()); }
    virtual bool IsOverTrack() const;
    // 0 a route, 1 a range.
    int GetResultType() const override { return m_preferences.GetResultType(); }
    int GetExtraInfo(qor::IList<qor::IParameter>& list) const override;
    int SetExtraInfo(const qor::IList<qor::IParameter>& list) override;
    void SetUserRoadblockHashCode(uint64 hash) override { m_userRoadblocksHash = hash; }
    uint64 GetUserRoadblockHashCode() const override { return m_userRoadblocksHash; }
    void AssignOrderId();
    int32 GetOrderId() const { return m_orderId; }
    int32 GetSolutionId() const { return m_solutionId; }
    // Routes of one calculation share the id; 0 means none given yet.
    void SetSolutionId(int32 id) { m_solutionId = id; }
    bool HasTransportModeRestrictions() const;
    // Whether this range result ranks below other: same request, and less time (fastest) or
    // length (other route types).
    virtual bool IsRangeLower(const CRouteSys& other) const;
    pz::shared_ptr<esm::datatypes::IRouteObject> GetEventSourceRoute() const;
    // The route exported into buffer: 0, -14 when the export fails, -15 when not ready or
    // without a computed route.
    int Dump(qor::IDataBuffer& buffer) const override;
    // The simulated position source's travel mode of an API transport mode.
    static esm::datatypes::ETransportMode EventSourceMode(int transportMode);

    // The engine's traffic, roadblock and electric-vehicle sources; the first two are made with
    // the route's traffic session (null when it cannot be made).
    ITrafficHelper* GetRoutingTraffic();
    IUserRoadblocks* GetRoutingUserRoadblocks();
    IEVHelper* GetRoutingEV();
    // The routing traffic around the departure. The next roadblock query of the session rebuilds
    // the user-roadblock links.
    void InitUserRoadblocks();
    // Called by the traffic manager when a routing download starts: the download rectangles
    // (level-12 grid, its upper-level copy, level-6 and level-12 roadblock grids) and the sessions
    // to report to (this route's, then its alternatives'); an empty list, the rectangles left as
    // they were, when the reference position lies outside the map.
    COpenLR_Downloader::TListenerList GetTrafficForRoutingSession(pz::Envelope<int>& detailed,
                                                                  pz::Envelope<int>& detailedUpper,
                                                                  pz::Envelope<int>& roadblocks6,
                                                                  pz::Envelope<int>& roadblocks12);
    // Level-12 grid rectangles: the one to download, moved towards the next destination, and the
    // one whose traffic a search uses; remember stores them for the traffic layer.
    pz::Envelope<int> GetRequestTrafficGridRect(const pz::Vec2<int>& position, bool roadblocks, bool remember) const;
    pz::Envelope<int> GetAvoidTrafficGridRect(const pz::Vec2<int>& position, bool roadblocks, bool remember) const;
    // The last stored avoid (true) or request rectangle, engine units.
    static pz::Envelope<int> GetLastTrafficRectHD(bool avoid);
    static pz::Envelope<int> GetLastTrafficRectRB(bool avoid);

    // Traffic events and delays (RouteSysTrafficEvents.cpp), on the API thread while the route
    // does not calculate. From path link startPathLink (beyond the last: the whole route) to the
    // destination: the events appended to events (null: none built and no link impact written),
    // totalDelay in seconds (0xffffffff closed), the delayed links appended to linkDelays and
    // whether a user roadblock lies there. 0; -1 without a traffic manager or a ready route (no
    // output written); -14 when an event cannot be appended.
    int ComputeTrafficEvents(int startPathLink, qor::IList<qor::IRouteTrafficEvent>* events, unsigned int& totalDelay,
                             pz::deque<TLinkDelay>* linkDelays, bool* userRoadblockOnRoute) const;
    // The delay alone (delay set to 0 first).
    int GetTrafficDelay(int startPathLink, unsigned int& delay) const;
    // A new list (the caller's) of the stored events; while this route is navigated, only those
    // not yet passed. 0, or -14 when no list can be made.
    int GetTrafficEvents(qor::IList<qor::IRouteTrafficEvent>*& out) const override;
    // Seconds of delay inside the roadblock rectangle around the vehicle (or path link
    // startPathLink); -1 when a closed link or a user roadblock lies there; 0 when not ready.
    int GetTrafficDelayInAvoidArea(unsigned int startPathLink) const;
    // The stored events of the last evaluation, the traffic check's to fill.
    TTrafficEventList& GetStoredTrafficEvents() { return m_trafficEvents; }

    const qorImpl::CRoutePreferences& GetPreferences() const override { return m_preferences; }
    qorImpl::CRoutePreferences& GetPreferences() { return m_preferences; }
    const qor::IPath* GetTrack() const { return m_track; }
    const pz::shared_ptr<CRouteSys>& GetPreviousRoute() const { return m_previousRoute; }
    pz::deque<TLinkDelay>& GetLinkDelays() { return m_linkDelays; }
    // Whether the traffic of the area a search avoided changed since this route's search started.
    bool GetAvoidAreaChanged() const { return m_avoidAreaCell && m_avoidAreaCell->m_changed.load(); }
    void SetAvoidAreaChanged(bool changed)
    {
        if (m_avoidAreaCell)
            m_avoidAreaCell->m_changed.store(changed);
    }
    // The path-link index ahead of the vehicle where a better-route search from this (navigated)
    // route starts; negative while there is none.
    int32 GetBetterRouteStartLink() const { return m_betterRouteStartLink; }
    void SetBetterRouteStartLink(int32 index) { m_betterRouteStartLink = index; }
    const pz::shared_ptr<CExecutionController>& GetExecutionController() const { return m_executionController; }
    // The engine's state, -1 to 6.
    TStatus GetState() const { return m_state; }
    void SetState(TStatus state) { m_state = state; }

    // What the public route object asks (RouteSysApi.cpp).
    bool IsReady() const override { return CRoutingEngine::IsReady(); }
    int GetEngineState() const override { return int(m_state); }
    bool ExportRoute(pz::BinMem& stream, int format) const override;
    void SetRouteListener(const qor::Listener<qor::IRouteListener>& listener) override;
    qor::Listener<qor::IRouteListener> GetRouteListener() const override;
    bool GetPTInformationRoute(qorImpl::CString& fare, uint16& frequency, bool& respectsAllConditions, bool& isPT,
                               qorImpl::CPTBuyTicketInformationList& offers) const override;
    // Of a route, each path link's tile, the route's last link first, a tile repeated only after
    // another; of a range, the level-12 tiles its outline covers by more than a corner
    // (RouteSysTiles.cpp). The vector is not cleared first.
    void GetTilesList(pz::vector<uint32>& tiles) const override;
    // Asks the map storage for the missing tiles of the road ahead of path link index (past the
    // end: the route's first link), as far as the larger of the alarm look-ahead and the
    // download-ahead distance; false when the map service is offline or the route has no links.
    bool DownloadAheadRouteTiles(unsigned int index) const;

    // Dominant roads (RouteSysDominantRoads.cpp). The names that earlier routes of a calculation
    // put into their labels, in code-unit order.
    struct TNameLess {
        bool operator()(const pz::StringW& a, const pz::StringW& b) const { return a.Compare(b.GetPtr()) < 0; }
    };
    typedef pz::set<pz::StringW, TNameLess> TUsedNames;
    // The labels of the roads that carry most of the route, computed for every route of its
    // calculation while empty; a range result has one label with its range value.
    const qor::IList<qor::IString>& GetDominantRoads() const override;
    // Fills this route's labels, preferring roads whose names are not in used (may be null), and
    // adds the names it used there.
    void PrepareDominantRoads(TUsedNames* used) const;

    // The identity of the progress listener (the live weak target, else the raw pointer; null
    // without one): two requests reporting to one listener answer the same.
    const void* GetProgressListenerUid() const { return m_progressListener.GetListener().getUid(); }
    // The progress listener from now on, idle and with no progress reported yet; fromNow counts
    // its progress interval from now.
    void SetProgressListener(const qor::Listener<qor::IProgressListener>& listener, bool fromNow = false)
    {
        m_progressListener = qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>(listener);
        if (fromNow)
            m_progressListener.StartIntervalNow();
    }
    const qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>& GetProgressListener() const
    {
        return m_progressListener;
    }


protected:
    // The publication of a finished calculation (the engine's own).
    virtual bool PublishResults() { return PublishCalculationResults(); }
    // Whether the map tile (level 12) is cached by the map reader or lies in a country installed
    // on board.
    virtual bool IsTileOnBoard(uint32 tile) const;

    // A route of a test: not in the live list, no listener, default preferences that the engine
    // has not taken (no request).
    CRouteSys();
    CRouteSys(qor::Listener<qor::IProgressListener> listener, const qor::IRoutePreferences& preferences,
              pz::shared_ptr<CRouteSys> previous);

    // Seams of the rerouting. Tells the route listener that the track was trimmed.
    virtual void NotifyRouteTrackTrimmed();
    // What a recalculation reads of the map link nearest to its position.
    struct TRerouteLink {
        uint64 m_id = 0;          // tile id in the high word, link offset in the low word
        uint32 m_flags = 0;       // the composed attribute word (0x800, 0x1000 one-way)
        pz::Vec2<int> m_first;    // first and last shape point
        pz::Vec2<int> m_last;
        pz::Vec2<int> m_match;    // the point matched to the position
        double m_position = 0.0;  // 0 to 1 along the link
        double m_heading = 0.0;   // degrees
    };
    // The map link nearest to position for the route's transport mode; false when none is found.
    virtual bool FindRerouteLink(const pz::Vec2<int>& position, TRerouteLink& link) const;

private:
    template <class T> friend class pz::ref_count_obj;

    // The level-12 grid covering rectangle (whole level-6 tiles for roadblocks); with kept, its
    // engine rectangle and this route's session are stored there for the traffic layer.
    pz::Envelope<int> TrafficGrid(const pz::Envelope<int>& rectangle, bool roadblocks,
                                  const pz::pair<pz::Envelope<int>*, const TRoutingTrafficSession**>* kept) const;

    qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> m_progressListener;
    qor::IList<qor::IRoute>* m_routesList = nullptr;
    qorImpl::CRoutePreferences m_preferences;
    qor::Listener<qor::IRouteListener> m_routeListener;
    mutable CRouteDataProvider* m_dataProvider = nullptr;
    mutable CRouteAlarms* m_alarms = nullptr;
    mutable pz::shared_ptr<CDBTools> m_dbTools;
    const qor::IPath* m_track = nullptr;
    pz::shared_ptr<CRouteSys> m_previousRoute;
    pz::deque<TLinkDelay> m_linkDelays;
    TTrafficEventList m_trafficEvents;
    // The traffic check along the route: its pending step, the links it covered, the delay it
    // found, and whether a check runs.
    uint32 m_trafficCheckStep = 0;
    uint32 m_trafficCheckLinks = 0;
    uint32 m_trafficCheckDelay = 0;
    bool m_trafficCheckRunning = false;
    pz::shared_ptr<TAvoidAreaCell> m_avoidAreaCell;
    int32 m_betterRouteStartLink = -1;
    mutable IRDIterRLEx m_betterRouteFork;
    pz::Time m_nextTrafficCheckTime;
    pz::Time m_lastBetterRouteSearchTime;
    uint64 m_userRoadblocksHash = 0;
    int32 m_navigationMark = 0;
    int32 m_orderId = 0;
    int32 m_solutionId = 0;
    pz::shared_ptr<TRoutingTrafficSession> m_routingTrafficSession;
    pz::shared_ptr<TRoutingEVSession> m_routingEVSession;
    int32 m_lastApiStatus = 0;
    pz::shared_ptr<TRoutesListSingleton> m_routesListHolder;
    mutable qorImpl::CObjListImpl<qor::IString, qorImpl::CString, qor::String> m_dominantRoads;
    // Whether m_dominantRoads holds the names of the current result.
    bool m_dominantRoadsValid = false;
    pz::shared_ptr<CExecutionController> m_executionController;
    pz::shared_ptr<pz::ThreadsPool::TSession> m_calculationJob;
    pz::WaitCondition m_onlineRequestCondition;
    bool m_onlineRequestPending = false;
    mutable pz::ThreadSync m_onlineRequestSync;
    int32 m_calculationSource = 0;
    pz::Time m_startTime;
    pz::shared_ptr<CRoutingParams> m_routingParams;
    qorImpl::CObjListImpl<qor::IParameter, qorImpl::CParameter, qor::Parameter> m_extraInfo;
    // The path links' search structure of the distance queries, made at first use and again
    // after the path links changed (RouteSysProgress.cpp).
    struct TProgressIndex;
    pz::shared_ptr<const TProgressIndex> ProgressIndex() const;
    mutable pz::shared_ptr<const TProgressIndex> m_progressIndex;
    mutable pz::ThreadSync m_progressIndexSync;

    // The state machine's steps (RouteSysStates.cpp).
    bool OnlineRoutingAvailable(bool& notExpired) const;
    bool StopRunningWork();
    void ClearRequestFilters();
    // The reroute start record of a route that is not navigated: no links, no directions.
    void ResetRerouteStart();
    // A better-route search's start link, route filters and header links from its parent.
    void SetBetterRouteFilters(const CRouteSys& parent);
    void Fail(int error);
    // These return false when the route was released while they reported.
    bool GoOnline();
    bool StartCalculation();
    bool ReportStartFailure();
    void TickCalculating();
    void TickOnline();
    void TickOnlineRequested();
    // Marks the published route and its alternatives ready.
    void SetReady(bool onBoard);
    // The traffic download and the better-route search of a ready route, after every tick.
    void CommonTail();
    bool WaypointTilesOnBoard() const;
    void AbortCalculationJob();
    bool SetOnlineRequestPending(bool pending);
    bool IsOnlineRequestPending() const;
    // Sends of the current online request, and when the next one may go (pz::MultiTimer::Now, us).
    uint32 m_onlineSends = 0;
    int64 m_nextOnlineSendUs = 0;
};
