// The routing traffic session across its threads: a search on the routing worker while the next
// download is prepared, download callbacks while the route goes, and the download handshake.
#include "support/RoutingTrafficFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace RouteSysTrafficThreads_test {

using qortest::RoutingTrafficTest;
using qortest::TrafficRoute;
using TSession = CRouteSys::TRoutingTrafficSession;


// Records the thread that destroyed it.
class WatchedRoute : public TrafficRoute {
public:
    // The atomic belongs to the test and must outlive the route, since the destructor writes to
    // it.
    explicit WatchedRoute(std::atomic<std::thread::id>* destroyedOn) : m_destroyedOn(destroyedOn) {}
    ~WatchedRoute() override { m_destroyedOn->store(std::this_thread::get_id()); }

private:
    std::atomic<std::thread::id>* m_destroyedOn;
};

TEST_F(RoutingTrafficTest, PreparingTheNextDownloadLeavesARunningSearchItsMaps)
{
    const uint32 tile = Tile12(Centre());
    std::vector<qortest::TrafficTileLink> links;
    for (uint32 i = 0; i < 64; ++i)
        links.push_back({tile, i, true, uint16(i == 7 ? 0 : 30), i + 1, 0});
    m_cache->Put(tile, links, kNow);
    ASSERT_TRUE(m_roadblocks->Add(9, 0, {COpenLR_RoutingSession::LinkKey(tile, 3, true)}));
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    TSession& session = Session(*route);
    pz::Envelope<int> a, b, c, d;
    // The first call runs before the worker starts, so the search has complete maps to read from
    // its first pass.
    ASSERT_EQ(route->GetTrafficForRoutingSession(a, b, c, d).size(), 1u);

    // The routing worker: a search reading speeds and roadblocks link by link.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, reads{0};
    std::thread worker([&] {
        while (!stop) {
            for (uint32 i = 0; i < 64; ++i) {
                const unsigned speed = session.GetAffectedSpeed(i, tile, true, 0, nullptr, Centre());
                if (speed != (i == 7 ? 0u : 30u))
                    ++wrong;
                // Only a hit on another link counts as wrong. Link 3 carries the roadblock, yet
                // its speed above must still be the 30 from the tile.
                if (session.IsUserRoadblock(i, tile, true, 0) && i != 3)
                    ++wrong;
            }
            ++reads;
        }
    });
    // The API thread restarts the calculation: a new download around the departure.
    for (int i = 0; i < 200; ++i)
        route->GetTrafficForRoutingSession(a, b, c, d);
    // The restarts may be over before the worker was scheduled. Waiting for 50 full passes makes
    // sure that it really read.
    while (reads < 50)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(RoutingTrafficTest, DownloadCallbacksNeverDestroyTheRouteOffTheApiThread)
{
    // The outcome depends on how the threads interleave, so the race is run several times.
    for (int round = 0; round < 20; ++round) {
        std::atomic<std::thread::id> destroyedOn{std::thread::id()};
        pz::shared_ptr<WatchedRoute> route = pz::make_shared<WatchedRoute>(&destroyedOn);
        TWayPoint departure;
        departure.SetCoordinate(Centre());
        route->m_waypoints.InsertWaypoint(departure, 0, false);
        pz::Envelope<int> a, b, c, d;
        // This list keeps the listeners alive after the route is gone, so the download thread can
        // go on calling them.
        const COpenLR_Downloader::TListenerList listeners = route->GetTrafficForRoutingSession(a, b, c, d);
        ASSERT_EQ(listeners.size(), 1u);
        std::atomic<bool> go{false}, stop{false};
        std::thread download([&] {
            const pz::Time stamp;
            while (!go)
                std::this_thread::yield();
            while (!stop) {
                listeners[0]->Started();
                listeners[0]->TileUpdated(Tile12(Centre()), nullptr, 0, true, false, false, false, 0, stamp);
                listeners[0]->Finished(0, nullptr);
            }
        });
        go = true;
        std::this_thread::yield();
        // Drops the test's reference while callbacks are running. If a callback held the route
        // even briefly, the last reference could be released on the download thread and the
        // destructor would run there.
        route.reset();
        EXPECT_EQ(destroyedOn.load(), std::this_thread::get_id());
        // Set only after the check, so callbacks also arrive when the route no longer exists.
        stop = true;
        download.join();
    }
}

TEST_F(RoutingTrafficTest, WorkerWaitsForTheDownloadThreadsResult)
{
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    TSession& session = Session(*route);
    for (int round = 0; round < 50; ++round) {
        // Started comes before the thread exists. The wait below therefore belongs to this
        // download, even if Finished is called before it begins.
        session.Started();
        // Every third round fails with -24 and the others succeed, so a result left over from the
        // round before would be noticed.
        std::thread download([&session, round] { session.Finished(round % 3 == 0 ? -24 : 0, nullptr); });
        const int result = session.WaitResponse(5000);
        download.join();
        EXPECT_EQ(result, round % 3 == 0 ? -24 : 0);
    }
}

} // namespace RouteSysTrafficThreads_test
} // namespace
