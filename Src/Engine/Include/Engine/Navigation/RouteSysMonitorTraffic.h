#pragma once
// The monitoring session of one traffic download along the routes, for one route: it notes
// whether detailed tiles arrived (and whether they touch the area around the vehicle), has the
// route re-check its traffic when the download ends, and keeps the better-route search and the
// next download apart in time when the service tells how long its data stays valid.
//
// Threads: the callbacks come from download threads. They only set atomic flags and post single
// shots that run on the API thread; they never lock the route, so that a route the API thread
// drops meanwhile is never destroyed on a download thread.
#include <Engine/Navigation/RouteSys.h>
#include <Traffic/OpenLR_Downloader.h>

#include <atomic>

struct CRouteSys::TMonitorTrafficSession : public COpenLR_Downloader::IListener,
                                           public pz::enable_shared_from_this<CRouteSys::TMonitorTrafficSession>,
                                           public pzAlloc {
    // owner: the monitored route, held weakly; avoidArea: its avoid-area flag; rectangle: the
    // level-12 grid around the vehicle (right and bottom exclusive), or all 0.
    TMonitorTrafficSession(const pz::weak_ptr<CRouteSys>& owner, const pz::shared_ptr<TAvoidAreaCell>& avoidArea,
                           const pz::Envelope<int>& rectangle);
    ~TMonitorTrafficSession() override = default;

    void Started() override;
    void Finished(int result, pz::deque<TTrafficTileInfo>* tiles) override;
    void RoutingSpeedAdjustReceived(float) override {}
    void TileUpdated(unsigned int tileId, unsigned char* data, unsigned int size, bool f1, bool f2, bool f3, bool f4,
                     unsigned int validity, const pz::Time& stamp) override;
    void ValidityUpdated(unsigned int seconds) override;
    void NoTrafficDataAvailable() override {}
    void URLChanged() override {}

    const pz::Envelope<int>& GetRectangle() const { return m_rectangle; }
    bool IsUpdated() const { return m_updated.load(std::memory_order_acquire); }
    // Moves the owner's next better-route search and the next download along the routes at least
    // a quarter of the update interval apart, given the traffic data's expiry (on the API thread).
    static void AlignSearchAndDownload(CRouteSys& owner, const pz::Time& expiry);

private:
    pz::Envelope<int> m_rectangle;
    pz::weak_ptr<CRouteSys> m_owner;
    pz::shared_ptr<TAvoidAreaCell> m_avoidArea;
    std::atomic<bool> m_updated{false};
};
