#pragma once
// A route leg computed by an outside routing service: the leg's two waypoints go to the service as
// one GET through the process-wide HTTP pool, the answer's paths (encoded polylines) are matched
// to map links, and each matched path becomes the calculation links of a route through the path
// link array generation. Used on the routing worker thread, which blocks while the transfer runs
// on the pool's thread.
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RoutingPathArrayGen.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CRouteProgressData;
class CRouteWaypoint;
class IRoutePreferencesData;

// One request to the outside service and its answer; lives on the heap for one leg.
class ExternalRouteDownloader : public pz::HttpEngineObserver {
public:
    static constexpr uint32 kRequestTypeBase = 0x25000000u;
    // Answers with node lists are a few MB; a larger body is no answer of ours.
    static constexpr unsigned long kMaxBodyBytes = 16ul << 20;
    // The pool's option 15 is an idle time-out, which a trickling server never trips.
    static constexpr uint32 kDefaultWaitLimitMs = 60000;

    ExternalRouteDownloader() = default;
    ~ExternalRouteDownloader() override;
    // One on the heap that the pool reaches by weak reference, so that the end of a completion
    // callback may outlive the owner's last reference; empty when the heap is exhausted.
    static pz::shared_ptr<ExternalRouteDownloader> Produce();

    using pz::HttpEngineObserver::HttpRequestCompleted;
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    int32 HttpDataReceived(const signed char* data, uint32 length) override;
    void HttpRequestCompleted(int32 code) override;

    // Sends the request and waits until it completes, progress (may be null) raises its abort
    // flag, or waitLimitMs pass after queueing; a wait that ends early cancels the request by its
    // tag and waits for the pool to let go of this listener. False only when the pool refused to
    // queue it (an empty URL sends nothing and sets the error -11).
    bool ExecuteRequest(CRouteWaypoint* start, CRouteWaypoint* destination,
                        const pz::shared_ptr<IRoutePreferencesData>& preferences,
                        const CRouteProgressData* progress = nullptr, uint32 waitLimitMs = kDefaultWaitLimitMs);
    // The request URL, not yet URL-encoded; empty for public transport, an empty base, or a base
    // that is no http or https address.
    static pz::StringA CreateCHUrl(const CRouteWaypoint* start, const CRouteWaypoint* destination,
                                   const IRoutePreferencesData& preferences);
    static uint32 RequestType(const IRoutePreferencesData& preferences);

    int GetStatus() const { return m_status; }
    int GetError() const { return m_error; }
    // Whether the wait ended by the abort flag or the time limit rather than by the completion.
    bool WasInterrupted() const { return m_interrupted; }
    const pz::deque<CDBTools::ExternalRoute>& GetRoutes() const { return m_routes; }

    // The answer's double as a 32-bit integer: truncated, clamped to 0 .. 2^31 - 1, NaN 0.
    static int32 ClampToInt32(double value);

private:
    // Parses the body with a lent answer reader and keeps the decoded paths; false when the
    // answer cannot be used.
    bool ReadAnswer();
    void SetCompleted();

    pz::deque<CDBTools::ExternalRoute> m_routes;
    pz::BinMem m_body;
    int32 m_contentLength = 0;
    int32 m_status = 0;
    int32 m_error = 0;
    pz::Chronometer m_chrono;
    pz::WaitCondition m_completedCond;
    bool m_completed = false;
    pz::ThreadSync m_sync;
    bool m_interrupted = false;
    pz::weak_ptr<ExternalRouteDownloader> m_self;
};

class CExternalRoutingEngine {
public:
    explicit CExternalRoutingEngine(CDBTools* tools) : m_pTools(tools) {}
    ~CExternalRoutingEngine() = default;
    CExternalRoutingEngine(const CExternalRoutingEngine&) = delete;
    CExternalRoutingEngine& operator=(const CExternalRoutingEngine&) = delete;

    // The calculation's progress, whose abort flag ends the wait for the service; null none.
    void SetProgressData(const CRouteProgressData* progress) { m_pProgress = progress; }
    // 60 s unless set (tests shorten it).
    void SetWaitLimitMs(uint32 ms) { m_waitLimitMs = ms; }

    // Algorithm 2 asks the service (ComputeCH); any other gives -11 without a request.
    // alternatives is not used.
    int Compute(int algorithm, CRouteWaypoint* start, CRouteWaypoint* destination,
                pz::shared_ptr<IRoutePreferencesData> preferences, unsigned alternatives);
    // 0 at least one route matched; 1 the request failed, its answer was unusable or nothing
    // matched; 16 the request could not be queued; 17 the network failed.
    int ComputeCH(CRouteWaypoint* start, CRouteWaypoint* destination, pz::shared_ptr<IRoutePreferencesData> preferences,
                  unsigned alternatives);
    // Matches each decoded path to map links for the transport mode (0 to 3; others match
    // nothing), appends the matched ones and re-seats the waypoints (either may be null) on their
    // ends; 0 when a path is held afterwards, else 1.
    int MatchRoutes(const pz::deque<CDBTools::ExternalRoute>& routes, int mode, CRouteWaypoint* start,
                    CRouteWaypoint* destination);
    int GetRoutesCount() const { return static_cast<int>(m_routes.size()); }
    // Appends the links of matched path index to route: 0 when generated whole, else 2 (also for
    // an index outside the paths, nothing read then).
    int GetRoute(int index, pz::shared_ptr<CBaseRoute> route);
    const pz::deque<pz::deque<SEdgeDirID>>& GetPaths() const { return m_routes; }

private:
    // Moves the waypoint onto the entry's link unless it already is there.
    void ReseatWaypoint(CRouteWaypoint* waypoint, const SEdgeDirID& entry);

    CDBTools* m_pTools;
    CRoutingPathArrayGen m_pathArrayGen;
    pz::deque<pz::deque<SEdgeDirID>> m_routes;
    const CRouteProgressData* m_pProgress = nullptr;
    uint32 m_waitLimitMs = ExternalRouteDownloader::kDefaultWaitLimitMs;
};
