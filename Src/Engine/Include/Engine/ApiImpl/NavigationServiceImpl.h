#pragma once
// The routing-and-navigation service: the one object behind the routing and the navigation
// interfaces. It owns the navigation system, the user roadblocks, the application's navigation
// listener, the routes it started to compute and the better-route candidate; it starts, cancels
// and orders route calculations, and runs the navigation and simulation sessions
// (NavigationSessions.cpp), the roadblocks during navigation (NavigationRoadblocks.cpp) and the
// better-route comparison (NavigationBetterRoute.cpp).
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/NavigationService.h>
#include <API/PersistentRoadblockListener.h>
#include <API/TimeDistance.h>
#include <DBReader/UpdateListener.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/NavigationListenerBase.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/ApiImpl/TripRouteInitializer.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Traffic/UserRoadblocks.h>

#include <Platform/DateTime/Time.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <functional>

class CRoutingParams;
class TWayPoint;

namespace qorImpl {

class CPositionService;

class CNavigationService : public qor::IRoutingService,
                           public qor::INavigationService,
                           public DBReader::IUpdateListener,
                           public TOffboardDataTransferStatistics {
public:
    typedef NavigationListenerBase<qor::Listener<qor::INavigationListener>> TNavigationListener;
    typedef pz::vector<pz::shared_ptr<CRouteSys>> TRouteList;

    // No navigation system until Initialize.
    CNavigationService();
    // Detaches the navigated route first and deletes the navigation system last.
    ~CNavigationService() override;
    // A new navigation system connected to positions replaces the previous one, which goes only
    // after the new one's Init: its result.
    virtual bool Initialize(CPositionService* positions);
    // Re-arms the periodical better-route search of every live route, then the roadblocks'
    // online part. Runs whenever an online service changes state.
    virtual void InitOnlineMode();
    // Enabling loads the user roadblocks (their result); disabling removes all of them and
    // answers 1.
    int EnableUserRoadblocks(bool enable);
    // Kind 3 invalidates computed routes and ends a running navigation with -13; the roadblocks
    // reload after every kind.
    void MapUpdated(TUpdType kind) override;

    // The routing interface. The public request (NavigationRouteRequests.cpp): the distance
    // limit between consecutive waypoints (-20), then the request split at the first waypoint
    // with a recorded track (over-track) or the plain waypoint request; 0 once started.
    int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                       const qor::IRoutePreferences& preferences, qor::Listener<qor::IProgressListener> listener) override;
    void CancelRoute(qor::Listener<qor::IProgressListener> listener) override;
    // A temporary roadblock over the instruction's stretch (NavigationRoadblocks.cpp): 0, -2
    // without traffic, -18 without a route or past its path segments, -1 when refused.
    int SetRouteRoadBlock(const qor::IRouteInstruction& instruction) override;
    // Removes the temporary roadblocks.
    void ResetRouteRoadBlocks() override;
    int GetRouteStatus(qor::Listener<qor::IProgressListener> listener) const override;
    // The track forwarders: the route bookmarks' operations of the same names.
    int SetWaypointTrackData(qor::ILandmark& waypoint, const qor::IPath& track) override;
    int GetWaypointTrackData(const qor::ILandmark& waypoint, qor::IPath*& track) override;
    bool WaypointHasTrackData(const qor::ILandmark& waypoint) override;
    int ReverseWaypointTrackData(qor::ILandmark& waypoint) override;
    int SetWaypointTrackDepartureAndDestination(qor::ILandmark& waypoint, const qor::ICoordinates& departure,
                                                const qor::ICoordinates& destination) override;
    void GetBaseUniqueName(const qor::IList<qor::ILandmark>& waypoints, qor::IString& out) override;
    // The navigation interface: the sessions (NavigationSessions.cpp). The listener arguments
    // of the queries other than the two Is...Active are not used: one session runs at a time.
    int StartNavigation(const qor::IList<qor::ILandmark>& waypoints, const qor::IRoutePreferences& preferences,
                        qor::Listener<qor::INavigationListener> navigationListener,
                        qor::Listener<qor::IProgressListener> progressListener,
                        std::shared_ptr<qor::sense::IDataSource> dataSource) override;
    int StartNavigation(const qor::IRoute& route, qor::Listener<qor::INavigationListener> navigationListener,
                        qor::Listener<qor::IProgressListener> progressListener,
                        std::shared_ptr<qor::sense::IDataSource> dataSource) override;
    int StartSimulation(const qor::IRoute& route, qor::Listener<qor::INavigationListener> navigationListener,
                        qor::Listener<qor::IProgressListener> progressListener, float speedMultiplier) override;
    int StartSimulation(const qor::IList<qor::ILandmark>& waypoints, const qor::IRoutePreferences& preferences,
                        qor::Listener<qor::INavigationListener> navigationListener,
                        qor::Listener<qor::IProgressListener> progressListener, float speedMultiplier) override;
    void CancelNavigation(qor::Listener<qor::INavigationListener> listener) override;
    bool IsNavigationActive(qor::Listener<qor::INavigationListener> listener) const override;
    bool IsSimulationActive(qor::Listener<qor::INavigationListener> listener) const override;
    int SkipNextIntermediateDestination(qor::Listener<qor::INavigationListener> listener) const override;
    void UpdateNavigationSound(qor::Listener<qor::INavigationListener> listener) override;
    const qor::INavigationInstruction* GetNavigationInstruction(
        qor::Listener<qor::INavigationListener> listener) const override;
    std::shared_ptr<qor::sense::IDataSource> GetDataSource(
        qor::Listener<qor::INavigationListener> listener) const override;
    float GetSimulationMinSpeedMultiplier() const override;
    float GetSimulationMaxSpeedMultiplier() const override;
    // Ends the session: the navigated route made static again, the temporary roadblocks, the
    // prompt's observer, the better-route search and candidate and the listener dropped; a
    // non-zero result reaches the listener as a navigation error. Also what a map update (-13),
    // a failed recalculation and the end of a trip (0) call.
    virtual void StopNavigation(int result);

    // This service's transfer counters (routing, class 7).
    qor::ITransferStatistics* GetTransferStatistics() const override
    {
        return const_cast<CNavigationService*>(this);
    }

    // Starts the calculation of a live route that CalculateRoute or a recalculation created: 0,
    // or 8 (nothing changed) for an empty route. The outcome comes through the route's progress
    // listener; the route stays held until EndRouteComputing.
    virtual int StartRouteComputing(pz::shared_ptr<CRouteSys> route);
    // Aborts the running better-route search, if any: at most one route. CancelRoute aborts
    // every live route reporting to listener; GetRouteStatus is the public status of the first.
    void CancelBetterRoute() const;
    // Orders the alternatives of a finished calculation in place, first the one to show first,
    // by the request's preferences: car and truck by time, distance and traffic (balanced with a
    // threshold when asked), pedestrian and bike by time, public transport as calculated.
    static void SortRoutes(TRouteList& routes, const qor::IRoutePreferences& preferences);

    // The published parameters, appended to list: the result of the failing append, which
    // stops the rest, or 0.
    int GetNavigationParameters(qor::IList<qor::IParameter>& list) const;
    int GetIntermediateWaypointDropParameters(qor::IList<qor::IParameter>& list) const;

    // The ready live route nearest to position; empty, with the outputs untouched, when none is
    // near. linkIndex := the nearest path link, nearestPoint := the nearest route point.
    pz::shared_ptr<CRouteSys> GetClosestRoute(const pz::Vec2<int>& position, unsigned* linkIndex,
                                              pz::Vec2<int>* nearestPoint) const;
    // The routes whose calculation this service started and that have not ended.
    const TRouteList& GetComputingRoutes() const { return m_computingRoutes; }

    // Kept for interface compatibility; they do nothing.
    pz::shared_ptr<CRouteSys> TestRerouting(pz::Vec2<int> position, unsigned link)
    {
        return (void)position, (void)link, pz::shared_ptr<CRouteSys>();
    }
    void ManyToManyPedestrianCalculation(const qor::ICoordinates& from, const qor::ICoordinates& to)
    {
        (void)from, (void)to;
    }
    void OneToOnePedestrianCalculation(const qor::ICoordinates& from, const qor::ICoordinates& to)
    {
        (void)from, (void)to;
    }
    void ReshapeTracks(qor::Listener<qor::IProgressListener> listener, const qor::IRoutePreferences& preferences,
                       const qor::IString& tracks)
    {
        (void)listener, (void)preferences, (void)tracks;
    }

    // What the service asks of live routes beyond their virtual operations: the live route's
    // members (RouteSys.cpp) from the table's first use on. A test may put its own entry in one's
    // place or empty one; an empty entry has no live route to ask.
    struct TLiveRouteOps {
        // Visits the live routes in creation order, gone ones skipped, until visit answers false.
        void (*m_iterate)(const std::function<bool(const pz::shared_ptr<CRouteSys>&)>& visit) = nullptr;
        // Aborts the first running route that tries to better a previous one.
        void (*m_cancelBetterRouteSearch)() = nullptr;
        int (*m_apiRouteStatus)(int state) = nullptr;
        int (*m_trafficDelay)(const CRouteSys& route, int startPathLink, unsigned int& delay) = nullptr;
        uint64 (*m_uniqueLinkUUID)(const CRouteSys& route) = nullptr;

        // What the better-route comparison and the roadblocks ask (CRouteSys members of the same
        // names).
        int (*m_betterRouteLinkId)(const CRouteSys& route, const CRouteSys& candidate, int pathLink) = nullptr;
        bool (*m_routeCRC)(const CRouteSys& route, unsigned long linkValue, bool inverse, unsigned int& linkCount,
                           unsigned int& distance, unsigned int& crc) = nullptr;
        qor::TimeDistance (*m_timeDistanceToFork)(const CRouteSys& candidate) = nullptr;
        int (*m_routeLink)(const CRouteSys& route, int distance) = nullptr;
        void (*m_checkTrafficOnAllRoutes)() = nullptr;

        // What the end of a calculation asks: the route's result list (its alternatives added on
        // first use; null without one), a new order id, whether two routes take the same links,
        // the data provider re-initialised when the route has one, and the next traffic check of
        // every route made due.
        qor::IList<qor::IRoute>* (*m_routesList)(CRouteSys& route) = nullptr;
        void (*m_assignOrderId)(CRouteSys& route) = nullptr;
        bool (*m_identicalRoutes)(const CRouteSys& a, const CRouteSys& b) = nullptr;
        void (*m_reinitDataProvider)(CRouteSys& route) = nullptr;
        void (*m_scheduleTrafficAlongAllRoutes)() = nullptr;

        // The route requests' part: a new route object (empty without memory), its set-up
        // and its result list (false on failure), and the link of the last matched position
        // near point (0 for none) with the direction it was travelled in.
        pz::shared_ptr<CRouteSys> (*m_create)(qor::Listener<qor::IProgressListener> listener,
                                              const qor::IRoutePreferences& preferences,
                                              pz::shared_ptr<CRouteSys> base, bool notifyStart) = nullptr;
        bool (*m_init)(CRouteSys& route, DBReader::CDBReader* reader, const qor::IPath* track) = nullptr;
        bool (*m_setRoutesList)(CRouteSys& route, qor::IList<qor::IRoute>* list) = nullptr;
        uint64 (*m_lastMatchLinkInfo)(const pz::Vec2<int>& point, bool& fromReferenceNode) = nullptr;
    };
    static TLiveRouteOps& LiveRouteOps();

    // The navigation system; null before Initialize.
    virtual CNavigationSys* GetNavigationSys() { return m_navigationSys; }
    // The user's roadblocks the service owns.
    virtual CUserRoadblocks* GetUserRoadblocks() { return &m_userRoadblocks; }
    // mode := the transport mode of the preferences of the route being navigated; false while no
    // route is navigated.
    virtual bool GetNavigationRouteTransportMode(int& mode) const { return (void)mode, false; }
    // The better-route comparison (NavigationBetterRoute.cpp).
    // Whether route is the current better-route candidate.
    virtual bool IsBetterRouteCandidate(const CRouteSys* route) const;
    // The link count, length (metres) and CRC of the better-route candidate from the link (its
    // CRouteSys::GetRouteCRC); false, the outputs untouched, while there is none.
    virtual bool GetBetterRouteCRC(uint64 linkId, bool inverse, uint32& count, uint32& distance, uint32& crc) const;
    // Time and distance from the vehicle to where the candidate leaves the navigated route; the
    // empty record (zeros, -1.0) without a candidate. The listener is not used.
    qor::TimeDistance GetBetterRouteTimeDistanceToFork(qor::Listener<qor::INavigationListener> listener) const;
    // What a comparison of the navigated route with a better one examines: the detection of a
    // finished search (logs every rejection), a re-check within 61 s of the last full check
    // (reachability only), and one after it (reachability and times, no time log).
    enum TBetterRouteCheckCase : int { eBetterRouteDetection = 0, eBetterRouteReachable = 1, eBetterRouteRecheck = 2 };
    // Whether better, from the vehicle's link on, is still reachable and (kinds 0 and 2) gains
    // enough time on current with the traffic delays; betterTime and betterDelay (s) and timeGain
    // (s, 0x7fffffff when current is closed) as far as computed.
    bool CompareRouteVsBetterRoute(pz::shared_ptr<CRouteSys> current, pz::shared_ptr<CRouteSys> better,
                                   unsigned& betterTime, unsigned& betterDelay, int& timeGain,
                                   TBetterRouteCheckCase kind);
    // The navigation's per-position re-check of the candidate: released, with the listener told
    // and the search re-armed, once it fails.
    void CheckBetterRouteValidity();
    // The transport mode of the SDK's default route preferences: a car.
    virtual int GetDefaultRouteTransportMode() const { return 0; }
    // A copy of the application's navigation listener; empty while no session set one.
    virtual qor::Listener<qor::INavigationListener> GetListener() const { return m_navigationListener.GetListener(); }
    // The end of a route's calculation with its API result (NavigationEndRouteComputing.cpp):
    // the route leaves the computing routes; a ready one is published in its list in the order
    // of alternatives, told to the navigation, or offered or rejected as a better route; a failed
    // recalculation of the navigated route ends the session. Always true.
    virtual bool EndRouteComputing(pz::shared_ptr<CRouteSys> route, int result);
    // The trip stages, called by the navigation when waypoint is reached: the listener told; at
    // the destination the listener dropped before the session stops, so that nothing follows.
    virtual void TripNavigationStageCompleted(const TWayPoint& waypoint, bool isDestination);
    // route := the navigated route: 0, or -11 while nothing is navigated. The listener is not used.
    int GetNavigationRoute(qor::IRoute& route, qor::Listener<qor::INavigationListener> listener) const;
    // Starts calculating routes into routes through waypoints (departure first), reporting to
    // listener, as a better route of better when that is set: 0 when started; -15 too few
    // waypoints, -14 when the route object cannot be made or filled, the preferences' refusal,
    // or the API form of the start's failure. A better-route search keeps the routes list.
    virtual int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                               const qor::IRoutePreferences& preferences,
                               qor::Listener<qor::IProgressListener> listener, pz::shared_ptr<CRouteSys> better);
    // Starts a route that follows track from its waypoint indices, after departures and before
    // destinations (either may be empty): 0 when started; -15 for a track of fewer than two
    // points or waypoints (or a waypoint index outside it), -4 for departures or destinations
    // without accurate track match, otherwise as above.
    int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& departures,
                       const qor::IPath& track, const qor::IList<qor::ILandmark>& destinations,
                       const qor::IRoutePreferences& preferences, qor::Listener<qor::IProgressListener> listener);
    // Refreshes the drawing of the waypoints of every route in the routes list.
    static void UpdateWaypointsDrawing()
    {
        if (CNavigationService* service = SDK::GetNavigationService())
            service->RedrawRouteWaypoints();
    }

    // The display name of a route waypoint: the name of the landmark it converts to with flag.
    static bool FormatWaypointName(const TWayPoint& waypoint, pz::StringW& name, bool flag);

    // The envelope (map units) of the links where routes a and b differ, between the stretch
    // they share before the destination and the one they share after the later departure: 0, or
    // -15 for missing or empty routes, routes neither of which departs on the other, and routes
    // of which one contains the other (out then unspecified). A comparer set on the seam (tests
    // of the map view) answers instead.
    using TRoutesDifference =
        std::function<int(const pz::shared_ptr<CRouteSys>&, const pz::shared_ptr<CRouteSys>&, pz::Envelope<int>&)>;
    static TRoutesDifference& RoutesDifferenceSeam()
    {
        static TRoutesDifference comparer;
        return comparer;
    }
    static int ComputeRoutesDifferenceArea(pz::shared_ptr<CRouteSys> a, pz::shared_ptr<CRouteSys> b,
                                           pz::Envelope<int>& out);

    // Roadblocks during navigation (NavigationRoadblocks.cpp). The placing operations answer -2
    // while traffic is not used.
    // Blocks length metres of the navigated route at startDistance metres from its start, or at
    // the vehicle for -1; retries every second while the route or the position is not there yet
    // (0). -18 without a navigated route, -12 (or another negative answer of the route) for a
    // distance off the route, -1 when refused.
    int SetNavigationRoadBlock(int length, int startDistance, qor::Listener<qor::INavigationListener> listener);
    // Removals; each tells the change when something was removed.
    void RemoveUserRoadblock(unsigned id);
    void RemovePersistentRoadblock(const pz::Vec2<int>& position);
    void RemoveAllPersistentRoadblocks();
    // A persistent roadblock along coordinates (map units) valid from start to end for the
    // transport mode, described in event: 0, or the roadblocks' error unchanged.
    int AddPersistentRoadblock(const pz::vector<pz::Vec2<int>>& coordinates, const pz::Time& start,
                               const pz::Time& end, CTrafficEvent& event, unsigned transportMode);
    // Turns persistent roadblocks on and off as their windows open and close (the traffic
    // manager's timer).
    void CheckPersistentRoadblocks();
    // The change notices: roadblocks activated, roadblocks removed.
    void UserRoadblockActivated(const unsigned* ids, unsigned count);
    void UserRoadblockRemoved();
    // The application's persistent-roadblock listener (the traffic service stores it).
    void SetPersistentRoadblockListener(qor::Listener<qor::IPersistentRoadblockListener> listener)
    {
        m_persistentRoadblockListener = std::move(listener);
    }
    // The name of a transport mode in the interface language.
    static pz::StringW GetTransportModeName(unsigned transportMode);

protected:
    // Refreshes the waypoint addresses of every live route.
    virtual void RedrawRouteWaypoints();
    // The traffic usage of the SDK's traffic service; 0 without one.
    virtual int GetUseTraffic() const;
    // Redraws every active map view.
    virtual void RefreshMapViews();
    // Posts the traffic check of every ready live route as a zero-delay single shot.
    void PostTrafficCheck();
    // What follows a placed temporary roadblock: the traffic check, the navigation, the views.
    void RoadblockPlaced();
    // A new, unconnected navigation system (tests put their own in its place).
    virtual CNavigationSys* NewNavigationSys();
    // The service's trip route initializer: the pending session started from waypoints.
    virtual CTripRouteInitializer* GetTripRouteInitializer() { return &m_tripRouteInitializer; }
    const CTripRouteInitializer* GetTripRouteInitializer() const
    {
        return const_cast<CNavigationService*>(this)->GetTripRouteInitializer();
    }

    // The common part of a start on a checked route: the route marked and handed to the navigation,
    // the listeners installed, the start reported, the search re-armed, the roadblocks told.
    void BeginSession(const pz::shared_ptr<CRouteSys>& route,
                      qor::Listener<qor::INavigationListener> navigationListener,
                      const qor::Listener<qor::IProgressListener>& progressListener);
    bool IsSessionActive(const qor::Listener<qor::INavigationListener>& listener, bool simulation) const;

    CNavigationSys* m_navigationSys = nullptr;
    CTripRouteInitializer m_tripRouteInitializer;
    TNavigationListener m_navigationListener;
    CUserRoadblocks m_userRoadblocks;
    TRouteList m_computingRoutes;
    pz::shared_ptr<CRouteSys> m_betterRouteCandidate;
    pz::Time m_betterRouteCheckTime;
    pz::shared_ptr<CRoutingParams> m_routingParams;
    qor::Listener<qor::IPersistentRoadblockListener> m_persistentRoadblockListener;
};

} // namespace qorImpl
