// Views rendered on several threads prepare traffic tiles at once while icons are placed.
#include <Engine/MapOverlay/Traffic/OverlayTrafficTile.h>
#include <Engine/MapOverlay/Traffic/TrafficIcon.h>
#include <Engine/MapOverlay/TrafficItem.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>

#include "support/DataProviderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace OverlayTrafficTileThreads_test {

// Runs traffic tile passes on plain threads to check what they share. One test lets two tile
// threads write the static horizontal scale while a third reads it through an icon's position; the
// other has two views pass over the same tile. Each pass pairs PrepareItemsAccess with
// DoneItemsAccess. Workers only count mismatches, and the main thread checks the counts once all
// are joined.
class TrafficTileThreadsTest : public qortest::PlatformTest {};

// The shared horizontal scale is written by every preparation and read by every icon: each
// thread sees one whole value, that of some view.
TEST_F(TrafficTileThreadsTest, ScaleIsSharedAcrossRenderThreads)
{
    CSphere globe(0);
    // Both views below use this one globe, so each preparation stores this same value and exact
    // comparison works.
    const float expected = 1.0f / globe.GetCosArcMedian();
    pz::shared_ptr<CTrafficIcon> icon = pz::make_shared<CTrafficIcon>(pz::shared_ptr<IOverlayManagerBase>());
    icon->SetIcon(1, 1, 0, 0, 0, pz::Vec2<int>(1000, 1000), pz::Vec2<float>(0.5f, 0.0f), 0, 0);
    // Set before any thread starts, so the icon thread finds the expected scale even if it runs
    // before the first preparation.
    CTrafficItem_DetLevel::m_fInvArcCosMedian.store(expected);

    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&globe] {
            CSphereDataCameraSpecific view(nullptr, &globe, nullptr);
            // Each thread has its own tile, which leaves the static scale as the state under
            // contention.
            COverlayTrafficTile tile(uint64(qttools::TTileIdOps::BuildID(1, 1, 12)));
            for (int i = 0; i < 2000; ++i) {
                tile.m_polylineTile.PrepareItemsAccess(&view, nullptr, nullptr);
                tile.m_polylineTile.DoneItemsAccess(0);
            }
        });
    // A plain int is enough: one thread writes it, and it is read only after the join.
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

// One level-12 tile drawn by two views on two render threads: each pass reads the lines with the
// points array it borrowed itself, from preparation to done, and no line keeps one after.
TEST_F(TrafficTileThreadsTest, TwoViewsDrawOneTileEachWithItsOwnPass)
{
    qortest::ScopedFakeMapCache cache;
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    CSphere globe(0);
    COverlayTrafficTile tile(uint64(qttools::TTileIdOps::BuildID(100, 200, 12)));
    // Three parallel lines, (0,i) to (10,i) for i = 0 to 2, hence the count of 3 each pass
    // expects.
    for (int i = 0; i < 3; ++i) {
        pz::shared_ptr<CTrafficItem_DetLevel> line = pz::make_shared<CTrafficItem_DetLevel>();
        const pz::Vec2<int> points[] = {{0, i}, {10, i}};
        line->SetPoints(points, 2);
        tile.m_geometries.push_back(line);
    }
    // Atomic because both view threads may increment it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> views;
    for (int t = 0; t < 2; ++t)
        views.emplace_back([&] {
            CSphereDataCameraSpecific view(nullptr, &globe, nullptr);
            for (int pass = 0; pass < 500; ++pass) {
                // The returned value identifies this pass; the item calls and DoneItemsAccess must
                // get the same one.
                const uint32 access = tile.m_polylineTile.PrepareItemsAccess(&view, nullptr, nullptr);
                const uint32 count = tile.m_polylineTile.GetItemsCount(access);
                // An empty tile or failed cast gives null here, counted below as an error instead
                // of crashing the thread.
                const CTrafficItem* first = count ? dynamic_cast<const CTrafficItem*>(tile.m_polylineTile.GetItemAt(0, access)) : nullptr;
                const CTrafficItem::TPoints* lent = first ? first->GetPointsArray() : nullptr;
                if (count != 3 || !lent)
                    ++wrong;
                for (uint32 i = 0; i < count; ++i) {
                    const auto* line = dynamic_cast<const CTrafficItem*>(tile.m_polylineTile.GetItemAt(i, access));
                    // Every line must show this thread the same array as the first line did, even
                    // while the other view is in its own pass.
                    if (!line || line->GetPointsArray() != lent)
                        ++wrong;
                }
                tile.m_polylineTile.DoneItemsAccess(access);
            }
        });
    for (std::thread& thread : views)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const pz::shared_ptr<IOverlayGeometry>& entry : tile.m_geometries)
        EXPECT_EQ(dynamic_cast<const CTrafficItem*>(entry.get())->GetPointsArray(), nullptr);
}

} // namespace OverlayTrafficTileThreads_test
} // namespace
