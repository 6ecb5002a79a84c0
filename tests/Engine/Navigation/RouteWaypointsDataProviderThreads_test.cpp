// Layers make and fill the route waypoint tiles on worker threads while the route's waypoints are
// rebuilt on the API thread: each filled tile holds the route's waypoints whole, with their names
// and icons.
#include "support/RouteWaypointsFixture.h"
#include <Engine/Navigation/RouteWaypointsDataProvider.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Module/RouteWaypoint.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RouteWaypointsDataProviderThreads_test {

using TProvider = CRouteWaypointsDataProvider;

// Fills one root tile again and again while the provider's waypoints and tile map are rebuilt. The
// provider is built once over three waypoints before the threads start. Two workers loop through
// CreateTile, Process and GetItems, a third asks for other root tiles, and the test's thread
// alternates BuildQtree and FlushData. The threads share the provider, the stop flag and the
// counters, which are judged after the joins.
class RouteWaypointsThreadsTest : public qortest::RouteWaypointsViewTest {
protected:
    // Every id gets an icon, so a waypoint without one can only come from the provider.
    qor::IIcon* MakeIcon(unsigned id) override { return new icon::IconImpl(id); }
    void TearDown() override
    {
        m_provider.reset();
        RouteWaypointsViewTest::TearDown();
    }
    pz::shared_ptr<TProvider> m_provider;
};

TEST_F(RouteWaypointsThreadsTest, RebuildDuringLoads)
{
    const uint32 root = qttools::TTileIdOps::BuildID(0, 0, 0);
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(root, e);
    m_route = qortest::FakeRouteSys::New();
    // All three points lie in the one root tile that the workers fill, so a complete tile has
    // exactly three items.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(AddWaypoint(*m_route, pz::Vec2<int>(e.left + 1000 * (i + 1), e.top + 1000), i == 0 ? 0 : 3,
                                unsigned(500 + i), u"stop"));
    m_provider = pz::make_shared<TProvider>(m_route);
    m_provider->Init(8, 4);
    m_provider->BuildQtree();

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, passes{0};
    std::vector<std::thread> threads;
    for (int v = 0; v < 2; ++v)
        threads.emplace_back([&]() {
            while (!stop.load()) {
                const dp::TTilePtr made = m_provider->CreateTile(root);
                m_provider->Process(made, pz::BinMem());
                const auto items = static_cast<TProvider::TTile&>(*made).GetItems();
                // An empty tile is accepted during a rebuild; one or two items would be a
                // half-copied set.
                if (!items.empty() && items.size() != 3)
                    ++bad;
                for (const auto& item : items)
                    if (std::u16string(item->GetText()) != u"stop" || !item->ChosenIcon())
                        ++bad;
                ++passes;
            }
        });
    // Another view's layer asks for tiles far away: the map grows while it is rebuilt.
    threads.emplace_back([&]() {
        uint32 column = 1;
        while (!stop.load()) {
            dp::TTileId cache = 0;
            m_provider->IsTileCached(root, cache);
            // The remainder is taken first, so the columns run from 1 to 14 in row 5 and never
            // reach the workers' tile.
            m_provider->CreateTile(qttools::TTileIdOps::BuildID(1 + column++ % 14, 5, 0));
        }
    });
    for (int i = 0; i < 200; ++i) {
        m_provider->BuildQtree();
        m_provider->FlushData();
    }
    // Waits until the workers have filled at least 20 tiles, however quickly the rebuilds
    // finished.
    while (passes.load() < 20)
        std::this_thread::yield();
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace RouteWaypointsDataProviderThreads_test
} // namespace
