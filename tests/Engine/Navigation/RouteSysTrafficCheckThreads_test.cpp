// Traffic monitoring sessions across their threads: tiles arriving on a download thread while
// the API thread drops the monitored route.
#include "support/BetterRouteRig.h"

#include <Engine/Navigation/RouteSysMonitorTraffic.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace RouteSysTrafficCheckThreads_test {

// Records the thread that destroyed it.
class WatchedRoute : public qortest::TrafficRoute {
public:
    explicit WatchedRoute(std::atomic<std::thread::id>* destroyedOn) : m_destroyedOn(destroyedOn) {}
    ~WatchedRoute() override { m_destroyedOn->store(std::this_thread::get_id()); }

private:
    // Not owned. The atomic has to outlive the route, because the destructor writes through it.
    std::atomic<std::thread::id>* m_destroyedOn;
};

class MonitorThreads : public qortest::BetterRouteTest {
};

TEST_F(MonitorThreads, TilesArrivingWhileTheRouteGoesNeverDestroyItOffTheApiThread)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<std::thread::id> destroyedOn{std::thread::id()};
        pz::shared_ptr<WatchedRoute> route = pz::make_shared<WatchedRoute>(&destroyedOn);
        Nav().m_route = route;
        Nav().m_gps = Centre();
        const pz::shared_ptr<COpenLR_Downloader::IListener> session = route->GetMonitorTrafficSession();
        // The local variable now holds the reference whose release ends the route, so the test
        // chooses the moment and the thread.
        Nav().m_route.reset();
        ASSERT_GT(dynamic_cast<const CRouteSys::TMonitorTrafficSession&>(*session).GetRectangle().right, 0);
        std::atomic<bool> go{false}, stop{false};
        std::atomic<int> rounds{0};
        std::thread download([&] {
            const pz::Time stamp;
            while (!go)
                std::this_thread::yield();
            // At least three rounds run even if stop is set early.
            while (!stop || rounds < 3) {
                session->Started();
                session->TileUpdated(Tile12(Centre()), nullptr, 0, true, false, false, false, 0, stamp);
                session->Finished(0, nullptr);
                session->ValidityUpdated(60);
                ++rounds;
            }
        });
        go = true;
        // Two full rounds guarantee that a tile has reached the session before the flag is read,
        // and that the calls are in full flow when the route goes.
        while (rounds < 2)
            std::this_thread::yield();
        EXPECT_TRUE(route->GetAvoidAreaChanged());
        route.reset();
        // The id starts out as no thread, so this fails both when the download thread ran the
        // destructor and when the route is still alive after the reset.
        EXPECT_EQ(destroyedOn.load(), std::this_thread::get_id());
        stop = true;
        // The thread uses this round's locals by reference, so it must end before they do.
        download.join();
        // The posted checks and alignments find the route gone.
        RunTimers(0);
    }
}

} // namespace RouteSysTrafficCheckThreads_test
} // namespace
