/*
 * Sets two threads to convert the same recorded track of one route at the same moment, and checks
 * that the conversion happens once. A path of 200 coordinates is shared by 20 rounds, each with a
 * fresh route. The path's reference count and the track left in the preferences module show the
 * outcome.
 */
#include "support/FakeSdkFixture.h"
#include "support/RouteStateSupport.h"
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace RouteSysTrackThreads_test {

class TrackRoute : public CRouteSys {
public:
    using CRoutingEngine::m_prefModule;
    pz::shared_ptr<CDBTools>& EngineTools() { return CRoutingEngine::m_dbTools; }
};

class RouteSysTrackThreads : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        // Releases the route's static data before the base fixture is taken down.
        CRouteSys::ReleaseStaticData();
        qortest::FakeSdkTest::TearDown();
    }
};

// The worker's first step and the API thread's online request may meet: the track is converted
// and released once.
TEST_F(RouteSysTrackThreads, TwoThreadsConvertTheTrackOnce)
{
    qorImpl::CPath::TCoordinateList list;
    for (int i = 0; i < 200; ++i)
        list.AppendItem(qorImpl::CCoordinates(48.0 + i * 0.0005, 11.0 + (i % 7) * 0.0003, 0.0));
    qorImpl::CListImpl<int, int> waypoints;
    waypoints.AppendItem(0);
    waypoints.AppendItem(100);
    waypoints.AppendItem(199);
    const pz::shared_ptr<qorImpl::CPath> path = qorImpl::CPath::Produce(list, &waypoints, false);
    ASSERT_TRUE(path);
    for (int round = 0; round < 20; ++round) {
        // Read before the route takes its own reference. After both calls the count must be back
        // here: a second release would leave it one lower, a missed one would leave it one higher.
        const int32 references = path->GetRefCount();
        pz::shared_ptr<CRouteSys> route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(),
                                                            qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>(), false);
        ASSERT_TRUE(route && route->Init(nullptr, path.get()));
        TrackRoute& open = static_cast<TrackRoute&>(*route);
        if (!open.EngineTools())
            open.EngineTools() = qortest::UnboundTools();
        route->GetDBReader(); // made before the threads meet, as the live route's set-up does
        std::atomic<bool> go{false};
        std::thread worker([&] {
            // The worker is already spinning when the flag turns, so the time a thread takes to
            // start does not let the main thread finish first.
            while (!go.load()) {
            }
            route->Preprocess();
        });
        go = true;
        route->Preprocess();
        worker.join();
        EXPECT_EQ(path->GetRefCount(), references) << "released once";
        ASSERT_NE(open.m_prefModule->data().GetTrack(), nullptr);
        EXPECT_EQ(route->GetTrack(), nullptr);
    }
}

} // namespace RouteSysTrackThreads_test
} // namespace
