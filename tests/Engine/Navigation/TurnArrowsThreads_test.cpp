#include "support/LegacyRouteBuilder.h"
#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/TurnArrowsDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Layers/LayerProperties.h>

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace TurnArrowsThreads_test {

using qortest::FakeRouteSys;
using qortest::LegacyRouteBuilder;

using TurnArrowsThreadsTest = qortest::RoutesViewTest;

// The framework's workers ask for, make, fill and read tiles while two views show and hide two
// arrows: every arrow read is whole (its five points), also one erased while a tile holds it.
TEST_F(TurnArrowsThreadsTest, ArrowsAreShownAndHiddenWhileTilesAreProcessed)
{
    auto route = FakeRouteSys::New();
    LegacyRouteBuilder builder(*route);
    builder.Links(LegacyRouteBuilder::Straight({100, 100, 100, 100, 100}, 100));
    const uint32 first = builder.Instruction(2);
    const uint32 second = builder.Instruction(3);
    auto provider = pz::make_shared<CTurnArrowsDataProvider>(route);
    View other(&m_screen);
    const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(20000, 0), -1);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> read{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&]() {
            while (!stop.load()) {
                dp::TTileId cached = 0;
                provider->IsTileCached(tile, cached);
                dp::TTilePtr made = provider->CreateTile(tile);
                provider->Process(made, pz::BinMem());
                auto& arrows = static_cast<CTurnArrowsDataProvider::TTile&>(*made);
                const uint32 n = arrows.GetItemsCount(0);
                for (uint32 i = 0; i < n; ++i) {
                    const auto* item = arrows.GetItemAt(i, 0);
                    TLineProperties style;
                    style.m_width = 1;
                    provider->UpdateProperties(*item, 12, style);
                    const uint32 count = item->GetVerticesCount();
                    const pz::Vec2<int>* v = item->GetVertices();
                    if (count == 0)
                        continue;
                    ++read;
                    if (count != 5 || !v || v[0].x > v[4].x || item->GetLinkType() != 5)
                        ++bad;
                }
            }
        });
    pz::Vec2<int> position;
    double heading = 0;
    for (int round = 0; round < 2000; ++round) {
        provider->ShowArrow(first, m_view.get(), position, heading);
        provider->ShowArrow(second, &other, position, heading);
        if (round % 2)
            provider->ShowArrow(first, &other, position, heading);
        provider->HideArrow(second, &other);
        provider->HideArrow(first, m_view.get());
        if (round % 2)
            provider->HideArrow(first, &other);
        if (round % 50 == 0)
            provider->ResetArrows();
    }
    // On a loaded machine the rounds can all pass before a worker first sees a shown arrow:
    // one stays shown until a worker has read it.
    provider->ShowArrow(first, m_view.get(), position, heading);
    for (int waited = 0; read.load() == 0 && waited < 10000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(read.load(), 0);
}

} // namespace TurnArrowsThreads_test
} // namespace
