// Two views' layers read one route geometry tile at once on worker threads while navigation
// events, presentations and rebuilds arrive on the API thread: each pass keeps its own slot and
// its own copy of the navigation position, so every item it reads lies on the route's line.
#include "support/AnsweredRouteSys.h"
#include "support/RouteGeometryTestSupport.h"
#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/RouteGeometryDataProvider.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RouteGeometryDataProviderThreads_test {

using qortest::In;
using qortest::kA;
using qortest::LinkIn;
using TProvider = CRouteGeometryDataProvider;

// Fixture that lends a fake navigation service to the registry, so the provider takes its vehicle
// position from m_service, which the test changes between events.
class RouteGeometryThreadsTest : public qortest::RoutesViewTest {
protected:
    void SetUp() override
    {
        RoutesViewTest::SetUp();
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
    }
    void TearDown() override
    {
        // The provider goes first, then the route it was made from, and both before the base
        // fixture tears down what they were built on.
        m_provider.reset();
        m_route.reset();
        RoutesViewTest::TearDown();
    }
    qortest::RouteTestNavigationService m_service;
    pz::shared_ptr<qortest::AnsweredRouteSys> m_route;
    pz::shared_ptr<TProvider> m_provider;
};

TEST_F(RouteGeometryThreadsTest, TwoViewsReadOneTileWhileTheVehicleMoves)
{
    // Three links along y = 100 of tile A, from x = 0 to 9000.
    std::vector<qortest::AnsweredLink> links;
    for (uint32 n = 0; n < 3; ++n) {
        const int x = 3000 * int(n);
        links.push_back(LinkIn(kA, n, {In(kA, x, 100), In(kA, x + 1000, 100), In(kA, x + 3000, 100)}));
    }
    m_route = qortest::AnsweredRouteSys::Make(links);
    ASSERT_TRUE(m_route);
    // The lookup answers with a point 300 units off the line (y 400 against 100). A pass that used
    // the raw point instead of its projection on the segment would therefore be counted as bad.
    m_route->m_position = [](int, pz::Vec2<int>& at, pz::pair<uint32, uint32>* where) {
        at = In(kA, 4500, 400);
        *where = pz::pair<uint32, uint32>(1, 1);
        return 0;
    };
    m_provider = pz::make_shared<TProvider>(m_route);
    ASSERT_TRUE(m_provider->Init());
    const qortest::RouteLayerSide ahead(m_provider.get(), true), travelled(m_provider.get(), false);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, passes{0};
    std::vector<std::thread> views;
    for (int v = 0; v < 2; ++v)
        views.emplace_back([&, v]() {
            const pz::Vec2<int> origin = In(kA, 0, 100);
            while (!stop.load()) {
                const dp::TTilePtr made = m_provider->CreateTile(kA);
                if (!made)
                    continue;
                m_provider->Process(made, pz::BinMem());
                auto& tile = static_cast<TProvider::TTile&>(*made);
                // The returned access names this pass; the count, the items and the final
                // DoneItemsAccess must all use the same value. Thread 0 reads the ahead side,
                // thread 1 the travelled side.
                const uint32 access = tile.PrepareItemsAccess(nullptr, v ? &travelled : &ahead, nullptr);
                const uint32 count = tile.GetItemsCount(access);
                // The route never leaves tile A, so it forms one run there: one item while no
                // position is known, two once the run is split at the vehicle.
                if (count < 1 || count > 2)
                    ++bad;
                for (uint32 i = 0; i < count; ++i) {
                    const dp::CPolylineDataProvider::CPolylineTile::CPolyline* item = tile.GetItemAt(i, access);
                    // The side that has nothing to draw gives an item without vertices, so a null
                    // pointer here is skipped and not counted as bad.
                    const pz::Vec2<int>* p = item ? item->GetVertices() : nullptr;
                    for (uint32 k = 0; p && k < item->GetVerticesCount(); ++k)
                        if (p[k].y != origin.y || p[k].x < origin.x || p[k].x > origin.x + 9000)
                            ++bad;
                }
                tile.DoneItemsAccess(access);
                ++passes;
            }
        });

    for (int step = 0; passes.load() < 400 || step < 400; ++step) {
        // Path link, segment and point are kept consistent. At step 4 the path link is 1, which is
        // link 1 from the start, and the point is x 3500, inside that link's 3000 to 6000.
        m_service.m_navigation.m_pathLink = 2 - step % 3;
        m_service.m_navigation.m_segment = step % 2;
        m_service.m_navigation.m_position = In(kA, 3000 * (step % 3) + 500, 250);
        m_service.m_navigation.m_remaining = uint32(10000 - step);
        m_provider->NavigationEventsListener(step % 7 ? TProvider::kEventPosition : TProvider::kEventRouteUpdated,
                                             std::make_shared<qortest::RouteTestPosition>(), 0);
        // EXPECT and not ASSERT: an early return here would destroy joinable threads, which ends
        // the process.
        if (step % 50 == 0) {
            EXPECT_EQ(m_provider->SetNavigationPresentation(), 0);
        }
        if (step % 97 == 0)
            m_provider->BuildQtree();
        if (step % 131 == 0)
            m_provider->ResetGPSLinkInfo();
        // Bounds the loop when the workers make no progress; the check on passes below then
        // reports it.
        if (step > 100000)
            break;
    }
    // The workers capture locals by reference, so they are stopped and joined before any of those
    // go out of scope.
    stop = true;
    for (std::thread& view : views)
        view.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(passes.load(), 400);
}

} // namespace RouteGeometryDataProviderThreads_test
} // namespace
