#pragma once
// The routing-and-navigation service: the one object behind the routing and the navigation
// interfaces. It owns the navigation system, the user roadblocks, the application's navigation
// listener, the routes it started to compute and the better-route candidate; it starts, cancels
// and orders route calculations, and runs the navigation and simulation sessions
// (NavigationSessions.cpp). Roadblocks and the better-route comparison join it; until they do,
// their operations here are neutral stand-ins.
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/NavigationService.h>
#include <DBReader/UpdateListener.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/NavigationListenerBase.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/Navigation/TripRouteInitializer.h>
#include <Traffic/UserRoadblocks.h>

#include <Platform/DateTime/Time.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <functional>

class CRoutingParams;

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
    // The roadblock operations come with the roadblocks during navigation; until then no
    // roadblock is placed (-4) and none is there to remove.
    int SetRouteRoadBlock(const qor::IRouteInstruction& instruction) override { return (void)instruction, -4; }
    void ResetRouteRoadBlocks() override {}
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

    // What the service asks of live routes beyond their virtual operations. The navigation
    // library, which implements them, fills the table when it is linked (RouteSys.cpp), so that
    // this layer links nothing above it; before any route exists the table may be empty, and
    // then there is no live route to ask.
    struct TLiveRouteOps {
        // Visits the live routes in creation order, gone ones skipped, until visit answers false.
        void (*m_iterate)(const std::function<bool(const pz::shared_ptr<CRouteSys>&)>& visit) = nullptr;
        // Aborts the first running route that tries to better a previous one.
        void (*m_cancelBetterRouteSearch)() = nullptr;
        int (*m_apiRouteStatus)(int state) = nullptr;
        int (*m_trafficDelay)(const CRouteSys& route, int startPathLink, unsigned int& delay) = nullptr;
        uint64 (*m_uniqueLinkUUID)(const CRouteSys& route) = nullptr;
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
    static TLiveRouteOps& LiveRouteOps()
    {
        static TLiveRouteOps ops;
        return ops;
    }

    // The navigation system; null before Initialize.
    virtual CNavigationSys* GetNavigationSys() { return m_navigationSys; }
    // The user's roadblocks the service owns.
    virtual CUserRoadblocks* GetUserRoadblocks() { return &m_userRoadblocks; }
    // mode := the transport mode of the preferences of the route being navigated; false while no
    // route is navigated.
    virtual bool GetNavigationRouteTransportMode(int& mode) const { return (void)mode, false; }
    // Whether route is a better-route candidate of the current navigation; none until navigation
    // lands here.
    virtual bool IsBetterRouteCandidate(const CRouteSys* route) const { return (void)route, false; }
    // The link count, length (metres) and CRC of the existing better-route candidate from the
    // link; false while there is none, and until the better-route comparison lands here.
    virtual bool GetBetterRouteCRC(uint64 linkId, bool inverse, uint32& count, uint32& distance, uint32& crc) const
    {
        return (void)linkId, (void)inverse, (void)count, (void)distance, (void)crc, false;
    }
    // The transport mode of the SDK's default route preferences: a car.
    virtual int GetDefaultRouteTransportMode() const { return 0; }
    // A copy of the application's navigation listener; empty while no session set one.
    virtual qor::Listener<qor::INavigationListener> GetListener() const { return m_navigationListener.GetListener(); }
    // Takes a route whose computing ended with the API result; false when it refuses it. Until
    // navigation lands here every route is taken as it is.
    virtual bool EndRouteComputing(pz::shared_ptr<CRouteSys> route, int result)
    {
        return (void)route, (void)result, true;
    }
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

    // The envelope (map units) of the part where route b leaves route a: 0, or -15 when they
    // cannot be compared. Until route comparison lands here, only a comparer set on the seam
    // compares; without one no pair can be compared.
    using TRoutesDifference =
        std::function<int(const pz::shared_ptr<CRouteSys>&, const pz::shared_ptr<CRouteSys>&, pz::Envelope<int>&)>;
    static TRoutesDifference& RoutesDifferenceSeam()
    {
        static TRoutesDifference comparer;
        return comparer;
    }
    static int ComputeRoutesDifferenceArea(pz::shared_ptr<CRouteSys> a, pz::shared_ptr<CRouteSys> b,
                                           pz::Envelope<int>& out)
    {
        const TRoutesDifference& compare = RoutesDifferenceSeam();
        return compare && a && b ? compare(a, b, out) : -15;
    }

protected:
    // Refreshes the waypoint addresses of every live route.
    virtual void RedrawRouteWaypoints();
    // A new, unconnected navigation system; null when it cannot be made.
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
};

} // namespace qorImpl
