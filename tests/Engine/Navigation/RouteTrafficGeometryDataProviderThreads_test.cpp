// Layers build the route traffic tiles on worker threads and the overlay searches the traffic
// link keys while the route is rebuilt on the API thread: every item read lies on the route's
// traffic stretch and every key search of a link the route always has answers true.
#include "support/AnsweredRouteSys.h"
#include "support/RouteGeometryTestSupport.h"
#include "support/RouteTrafficOverlay.h"
#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/RouteTrafficGeometryDataProvider.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace RouteTrafficGeometryDataProviderThreads_test {

using qortest::In;
using qortest::kA;
using qortest::LinkIn;
using TProvider = CRouteTrafficGeometryDataProvider;

// Pits tile building and key queries against repeated rebuilds of one provider. The route has
// three links, all with impact 1, and is built once before a thread starts. Two builder threads
// then loop through CreateTile, Process and the items access calls, while a third thread repeats
// the two key queries. The test's own thread sends route-updated events and calls BuildQtree. The
// threads share only the provider, the stop flag and the atomic counters, which are judged after
// the joins.
class RouteTrafficThreadsTest : public qortest::RouteTrafficViewTest {
protected:
    void TearDown() override
    {
        m_provider.reset();
        m_route.reset();
        RouteTrafficViewTest::TearDown();
    }
    pz::shared_ptr<qortest::AnsweredRouteSys> m_route;
    pz::shared_ptr<TProvider> m_provider;
};

TEST_F(RouteTrafficThreadsTest, RebuildWhileTilesBuildAndTheOverlayAsks)
{
    std::vector<qortest::AnsweredLink> links;
    // The links join end to end at y 100: 0 to 1000, 1000 to 2000 and 2000 to 3000, so together
    // they form one unbroken stretch.
    for (uint32 n = 0; n < 3; ++n)
        links.push_back(LinkIn(kA, n, {In(kA, 1000 * int(n), 100), In(kA, 1000 * int(n) + 1000, 100)}));
    m_route = qortest::AnsweredRouteSys::Make(links);
    ASSERT_TRUE(m_route);
    const IRouteDescription* description = m_route->GetBaseRoute()->GetDescription();
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
         it != end; ++it)
        it->SetTrafficImpact(1);
    m_provider = pz::make_shared<TProvider>(m_route);
    m_provider->Init(8, 8);
    // Key of link 0 in its forward direction: the tile in the high word, and a low word of 0.
    const uint64 key = uint64(kA) << 32;
    std::atomic<int> bad{0}, passes{0}, asks{0};
    // The overlay asks back while it is told, as its rebuild does.
    m_traffic->Overlay().m_asking = [&](const std::vector<unsigned>&) { asks += m_provider->IsTrafficTile(kA) ? 1 : 0; };
    // This build has to come before the threads, because the asking thread counts a single false
    // answer as bad.
    m_provider->BuildQtree();

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int v = 0; v < 2; ++v)
        threads.emplace_back([&]() {
            const int y = In(kA, 0, 100).y;
            while (!stop.load()) {
                const dp::TTilePtr made = m_provider->CreateTile(kA);
                if (!made)
                    continue;
                m_provider->Process(made, pz::BinMem());
                auto& tile = static_cast<TProvider::TTile&>(*made);
                const uint32 access = tile.PrepareItemsAccess(nullptr, m_provider.get(), nullptr);
                const uint32 count = tile.GetItemsCount(access);
                // Three touching links with traffic make one run, so two items would mean a torn
                // stretch; none at all is accepted.
                if (count > 1)
                    ++bad;
                for (uint32 i = 0; i < count; ++i) {
                    const auto* item = tile.GetItemAt(i, access);
                    const pz::Vec2<int>* p = item ? item->GetVertices() : nullptr;
                    for (uint32 k = 0; p && k < item->GetVerticesCount(); ++k)
                        if (p[k].y != y)
                            ++bad;
                    // Impact 1 gives class 3 - 1 = 2.
                    if (item && tile.GetTrafficClass() != 2)
                        ++bad;
                }
                tile.DoneItemsAccess(access);
                ++passes;
            }
        });
    threads.emplace_back([&]() {
        while (!stop.load())
            if (!m_provider->IsTrafficLink(key) || !m_provider->IsTrafficTile(kA))
                ++bad;
    });
    for (int i = 0; i < 200; ++i) {
        // The event rebuilds by itself, so each turn builds twice.
        m_provider->NavigationEventsListener(TProvider::kEventRouteUpdated, nullptr, 0);
        m_provider->BuildQtree();
    }
    // Passes count only tiles that were really made and read, so the workers get their turns even
    // if the rebuilds end early.
    while (passes.load() < 20)
        std::this_thread::yield();
    stop = true;
    for (std::thread& t : threads)
        t.join();
    // The callback refers to locals of this test and must be gone before they are.
    m_traffic->Overlay().m_asking = nullptr;
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(asks.load(), 0);
}

} // namespace RouteTrafficGeometryDataProviderThreads_test
} // namespace
