// Views rendered on several threads prepare traffic tiles at once while icons are placed.
#include <Engine/MapOverlay/Traffic/OverlayTrafficTile.h>
#include <Engine/MapOverlay/Traffic/TrafficIcon.h>
#include <Engine/MapOverlay/TrafficItem.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
namespace OverlayTrafficTileThreads_test {

class TrafficTileThreadsTest : public qortest::PlatformTest {};

// The shared horizontal scale is written by every preparation and read by every icon: each
// thread sees one whole value, that of some view.
TEST_F(TrafficTileThreadsTest, ScaleIsSharedAcrossRenderThreads)
{
    CSphere globe(0);
    const float expected = 1.0f / globe.GetCosArcMedian();
    pz::shared_ptr<CTrafficIcon> icon = pz::make_shared<CTrafficIcon>(pz::shared_ptr<IOverlayManagerBase>());
    icon->SetIcon(1, 1, 0, 0, 0, pz::Vec2<int>(1000, 1000), pz::Vec2<float>(0.5f, 0.0f), 0, 0);
    CTrafficItem_DetLevel::m_fInvArcCosMedian.store(expected);

    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&globe] {
            CSphereDataCameraSpecific view(nullptr, &globe, nullptr);
            COverlayTrafficTile tile(uint64(qttools::TTileIdOps::BuildID(1, 1, 12)));
            for (int i = 0; i < 2000; ++i) {
                tile.m_polylineTile.PrepareItemsAccess(&view, nullptr, nullptr);
                tile.m_polylineTile.DoneItemsAccess(0);
            }
        });
    int wrong = 0;
    threads.emplace_back([&icon, &wrong] {
        for (int i = 0; i < 2000; ++i)
            if (icon->GetPos() != pz::Vec2<int>(1000 + 24, 1000))
                ++wrong;
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(CTrafficItem_DetLevel::m_fInvArcCosMedian.load(), expected);
}

} // namespace OverlayTrafficTileThreads_test
} // namespace
