#pragma once
// The traffic and roadblock view of one live route: the routing engine asks it, link by link, for
// the speed traffic imposes, the penalty of entering slower traffic and the user roadblocks; the
// traffic downloader reports to it the download of the routing tiles around the departure, which
// the routing worker awaits (WaitResponse). Tiles are read from the traffic manager's stream cache
// on first use during a search and stay loaded, or marked unavailable, until the next
// InitSearchArea.
//
// Threads: InitSearchArea on the thread that prepares a download (or evaluates events); queries,
// loads and WaitResponse on the routing worker; Started, Finished and TileUpdated on download
// threads. InitSearchArea publishes a new search area with new maps, so a search still running on
// the worker keeps reading the area it took; the download callbacks never lock the route.
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/RouteSys.h>
#include <Traffic/OpenLR_Downloader.h>
#include <Traffic/OpenLR_RoutingSession.h>

#include <atomic>

class CUserRoadblocks;
namespace qorImpl {
class CTraffic;
}

struct CRouteSys::TRoutingTrafficSession : public COpenLR_Downloader::IListener,
                                           public COpenLR_RoutingSession,
                                           public ITrafficHelper,
                                           public IUserRoadblocks,
                                           public pzAlloc {
    // The word of a user roadblock's event: code 401, class 100, a preview.
    static constexpr uint32 kUserRoadblockEvent = 0x01640191u;
    // WaitResponse's answer when the download did not end in time.
    static constexpr int kWaitTimedOut = -37;

    // The grids of one search: level-12 tiles of detailed traffic (right and bottom exclusive),
    // the same in the upper routing level's grid, level-6 tiles of roadblocks; the radius and the
    // centre around which traffic counts; the maps filled during the search.
    struct TSearchArea : public pzAlloc {
        pz::Envelope<int> m_detailed;
        pz::Envelope<int> m_detailedUpper;
        pz::Envelope<int> m_roadblocks;
        uint32 m_updateRadius = 0;
        pz::Vec2<int> m_centre;
        pz::shared_ptr<COpenLR_RoutingSession::TMaps> m_maps;
    };

    // owner: the route whose download and searches the session serves (held weakly).
    explicit TRoutingTrafficSession(pz::shared_ptr<CRouteSys> owner);
    ~TRoutingTrafficSession() override;

    // COpenLR_Downloader::IListener.
    void Started() override;
    void Finished(int result, pz::deque<TTrafficTileInfo>* tiles) override;
    void RoutingSpeedAdjustReceived(float factor) override;
    void TileUpdated(unsigned int tileId, unsigned char* data, unsigned int size, bool f1, bool f2, bool f3, bool f4,
                     unsigned int validity, const pz::Time& stamp) override;
    void ValidityUpdated(unsigned int) override {}
    void NoTrafficDataAvailable() override {}
    void URLChanged() override {}

    // ITrafficHelper.
    unsigned GetAffectedSpeed(unsigned link, unsigned tile, bool direction, unsigned profileIndex,
                              unsigned* freeFlowSpeed, const pz::Vec2<int>& position) override;
    unsigned GetEnterTrafficPenalty(unsigned percentBefore, unsigned percentAfter, unsigned profileIndex) override;
    int WaitResponse(int timeoutMs) override;
    bool PointInAvoidanceArea(const pz::Vec2<int>& position) const override;
    unsigned GetMinDetourLenM(unsigned index) const override;
    unsigned GetMinDetourTimeGainS(unsigned index) const override;
    float GetDetourMaxTravelTimeFactor(unsigned index) const override;
    bool CompareRouteVsBetterRoute(unsigned remaining, unsigned currentDelay, unsigned betterTime, unsigned betterDelay,
                                   int& timeGain) override;
    bool AvoidAreaChanged() const override { return m_avoidAreaChanged.load(std::memory_order_acquire); }

    // IUserRoadblocks.
    bool IsUserRoadblock(unsigned link, unsigned tile, bool direction, unsigned transportMode) override;
    unsigned GetRoadblockPenalty(bool shortest, bool entering) override;

    // Prepares the session for a search or an evaluation around centre: new grids and empty maps.
    void InitSearchArea(const pz::Vec2<int>& centre, bool remember);
    // The event form: every tile against the level-12 grid, no blending; eventId (and eventData
    // when given and known) of a hit are filled.
    unsigned GetAffectedSpeed(unsigned int link, unsigned int tile, bool direction, unsigned int& eventId,
                              COpenLR_RoutingSession::TEventData* eventData, const pz::Vec2<int>& position,
                              bool checkRadius);
    // The next roadblock query rebuilds the user-roadblock links.
    void SetUserRoadblocksPending() { m_userRoadblocksPending.store(true, std::memory_order_release); }
    // The owner's parent's avoid-area flag, read on the thread that prepares a download; Started
    // takes it over.
    void SetParentAvoidAreaChanged(bool changed) { m_parentAvoidAreaChanged.store(changed, std::memory_order_release); }
    // A level-12 grid in the upper routing level's grid of the open map, and in the level-6 grid
    // (right and bottom exclusive).
    static pz::Envelope<int> UpperLevelGrid(const pz::Envelope<int>& grid);
    static pz::Envelope<int> Level6Grid(const pz::Envelope<int>& grid);
    // The area of the current search; empty before the first InitSearchArea.
    pz::shared_ptr<TSearchArea> GetSearchArea() const;
    // The download status: 0 none, 1 running, else the result of Finished.
    int GetStatus() const;

private:
    // Loads an unknown tile key into the area's maps and answers its status.
    COpenLR_RoutingSession::TTileStatus TileStatus(TSearchArea& area, uint32 key, COpenLR_RoutingSession::ETileKind kind);
    // The affected link of the key in the area, loading its tile first; null when traffic does
    // not touch it. detailedOnly: the event form's level-12 reading.
    COpenLR_RoutingSession::TAffectedLink* FindAffectedLink(TSearchArea& area, uint32 link, uint32 tile, bool direction,
                                                          bool useDetailed, bool eventForm);

    pz::weak_ptr<CRouteSys> m_owner;
    pz::WaitCondition m_completion;
    int m_status = 0;
    mutable pz::ThreadSync m_lock;
    pz::shared_ptr<CDBTools> m_dbTools;
    qorImpl::CTraffic* m_traffic = nullptr;
    CUserRoadblocks* m_userRoadblocks = nullptr;
    std::atomic<bool> m_userRoadblocksPending{true};
    std::atomic<bool> m_avoidAreaChanged{false};
    std::atomic<bool> m_parentAvoidAreaChanged{false};
    int m_routeType = 0;
    uint32 m_maxValidity = 0;
    const CTrafficParams::TAvoidTrafficProfile* m_profile = nullptr;
    int m_roadblockPenaltyEntering = 0;
    int m_roadblockPenaltyInside = 0;
    // The user-roadblock record of a link direction in maps, the links filled first while they
    // are pending (for that transport mode); null when the link is none.
    const COpenLR_RoutingSession::TAffectedLink* UserRoadblockLink(const pz::shared_ptr<TMaps>& maps, unsigned link,
                                                                   unsigned tile, bool direction,
                                                                   unsigned transportMode);
    // The area of the routing worker's queries: taken again only when a new area was published,
    // so that a query costs no lock. Read and written on the routing worker only.
    TSearchArea* WorkerArea();

    // Guards m_area (the pointer, not the area).
    mutable pz::ThreadSync m_areaSync;
    pz::shared_ptr<TSearchArea> m_area;
    // Counts the published areas.
    std::atomic<uint32> m_areaGeneration{0};
    pz::shared_ptr<TSearchArea> m_workerArea;
    uint32 m_workerGeneration = 0;
    // Read into on the routing worker only.
    pz::BinMem m_tileBuffer;

    // The last avoid and request rectangles, engine units, and the sessions that stored them.
    static pz::Envelope<int> m_rcLastRequestTrafficRectHD;
    static pz::Envelope<int> m_rcLastRequestTrafficRectRB;
    static pz::Envelope<int> m_rcLastAvoidTrafficRectHD;
    static pz::Envelope<int> m_rcLastAvoidTrafficRectRB;
    static const TRoutingTrafficSession* m_pOwnLastAvoidRect;
    static const TRoutingTrafficSession* m_pOwnLastReqRect;

    friend class CRouteSys;
};
