// The layer factory's buffer builds on the worker pool across frames: a component is never built
// twice at once, and borrowed buildings are given back only once their build has finished (run
// under ThreadSanitizer too).
#include <support/LayerFactoryFixture.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace LayerFactoryThreads_test {

using qortest::CountingBuildComponent;
using qortest::ScriptLayer;

class LayerFactoryThreads : public qortest::LayerFactoryTest {};

TEST_F(LayerFactoryThreads, AComponentStillBuildingIsNotPostedAgain)
{
    qortest::BuildGate gate;
    ScriptLayer& layer = AddLayer(2, 3);
    qortest::ScriptStash& stash = layer.Stash();
    const uint64 tile = Id(1200, 1300, 12);
    stash.best[tile] = tile;
    stash.fresh.insert(tile); // the provider restarts the tile's load every frame
    stash.gate = &gate;
    AddTile(tile);
    Load(); // the build starts and waits at the gate
    CountingBuildComponent& c = *stash.components[tile];
    Load();
    Load();
    EXPECT_FALSE(c.m_bBuffersRequested) << "left queued for a later frame";
    gate.Open();
    c.WaitSessionGPU();
    EXPECT_EQ(1, c.maxBuilding.load()) << "two builds ran on the same buffers at once";
    EXPECT_EQ(1, c.builds.load());
    Load(); // finished: posted again
    c.WaitSessionGPU();
    EXPECT_EQ(2, c.builds.load());
    EXPECT_EQ(1, c.maxBuilding.load());
}

TEST_F(LayerFactoryThreads, AComponentQueuedTwiceInOneFrameIsPostedOnceAndStaysRequested)
{
    qortest::BuildGate gate;
    ScriptLayer& layer = AddLayer(2, 3);
    qortest::ScriptStash& stash = layer.Stash();
    const uint64 first = Id(1200, 1300, 12), second = Id(1201, 1300, 12), parent = Parent(first);
    stash.best[parent] = parent;
    stash.fresh.insert(parent); // both borrowers find the parent's load just started
    stash.gate = &gate;
    m_view->moving = true;
    AddTile(first);
    AddTile(second);
    Load();
    CountingBuildComponent& lent = *stash.components[parent];
    EXPECT_TRUE(lent.m_bBuffersRequested) << "its one build is running";
    gate.Open();
    lent.WaitSessionGPU();
    EXPECT_EQ(1, lent.builds.load());
    stash.fresh.clear();
    Load(); // built and current: not queued again
    lent.WaitSessionGPU();
    EXPECT_EQ(1, lent.builds.load()) << "rebuilt for nothing";
}

TEST_F(LayerFactoryThreads, BorrowedBuildingsAreReleasedAfterTheirBuildAndRebuilt)
{
    ScriptLayer& buildings = AddLayer(1, 4);
    ScriptLayer& elevation = AddLayer(2, 5);
    CLayerFactoryProbe::SetElevationLayer(*m_factory, &elevation, true);
    qortest::ScriptStash& stash = buildings.Stash();
    const uint64 first = Id(1200, 1300, 12), second = Id(1201, 1300, 12), parent = Parent(first);
    stash.best[parent] = parent;
    stash.sleepMs = 100; // still building when the next tile borrows it
    m_view->moving = true;
    AddTile(first);
    Load();
    CountingBuildComponent& lent = *stash.components[parent];
    while (lent.building.load() == 0 && lent.builds.load() == 0)
        std::this_thread::yield();
    // A second tile borrows the same component while its build runs.
    stash.empties.clear();
    AddTile(second);
    Tiles()[0]->GetGraphicComponents().clear();
    Load();
    lent.WaitSessionGPU();
    EXPECT_EQ(0, lent.releasesWhileBuilding.load()) << "given back while a worker filled its buffers";
    EXPECT_GE(lent.releases, 2);
    EXPECT_EQ(2, lent.builds.load()) << "rebuilt after each release";
    EXPECT_EQ(lent.m_pLayer, &buildings);
}

TEST_F(LayerFactoryThreads, ATileThatNowBorrowsGivesBackItsOwnBuffersOnlyAfterTheirBuild)
{
    ScriptLayer& layer = AddLayer(2, 3);
    qortest::ScriptStash& stash = layer.Stash();
    const uint64 tile = Id(1200, 1300, 12), parent = Parent(tile);
    stash.best[tile] = tile;
    stash.best[parent] = parent;
    stash.sleepMs = 100;
    AddTile(tile);
    Load(); // at rest: the tile's own component is built
    pz::shared_ptr<CountingBuildComponent> own = stash.components[tile];
    while (own->building.load() == 0 && own->builds.load() == 0)
        std::this_thread::yield();
    // In a flight the tile keys on its parent; the stash's empty component for it is the one
    // still being built.
    stash.empties[tile] = own;
    m_view->moving = true;
    m_view->continuous = true;
    Load();
    EXPECT_EQ(own.get(), Entry(0).get());
    EXPECT_EQ(stash.components[parent].get(), own->m_parent.get());
    EXPECT_FALSE(own->m_tile);
    EXPECT_GE(own->releases, 1);
    EXPECT_EQ(0, own->releasesWhileBuilding.load()) << "given back while a worker filled its buffers";
    WaitAll();
}

TEST_F(LayerFactoryThreads, LabelsAreCollectedOnlyOnceTheBuildHasFinished)
{
    ScriptLayer& layer = AddLayer(2, 3);
    qortest::ScriptStash& stash = layer.Stash();
    const uint64 tile = Id(1200, 1300, 12);
    stash.best[tile] = tile;
    stash.sleepMs = 50;
    AddTile(tile);
    Load();
    CountingBuildComponent& c = *stash.components[tile];
    m_factory->CollectLabels(m_view.get(), m_camera.get(), &Labeller());
    c.WaitSessionCollectLabels();
    EXPECT_EQ(1, c.builds.load());
    EXPECT_EQ(1, c.collects.load());
    EXPECT_EQ(0, c.collectsWhileBuilding.load()) << "labels read buffers a worker was filling";
}

TEST_F(LayerFactoryThreads, ProviderFlagsChangeBitByBitWhileCacheThreadsRead)
{
    ScriptLayer& layer = AddLayer(2, 3);
    qortest::ScriptStash& stash = layer.Stash();
    stash.record = false;
    const uint64 tile = Id(1200, 1300, 12);
    stash.best[Parent(tile)] = Parent(tile);
    stash.best[tile] = tile;
    stash.provider->SetBestTileFlagBits(16, true); // a bit the factory does not own
    AddTile(tile);
    std::atomic<bool> done{false};
    std::atomic<int> lost{0};
    std::thread reader([&] {
        while (!done.load()) {
            const int32 flags = stash.provider->GetBestTileFlags();
            if ((flags & 17) != 17)
                ++lost;
        }
    });
    for (int frame = 0; frame < 200; ++frame) {
        m_view->moving = frame % 2 == 0; // dragging, then at rest
        Tiles()[0]->GetGraphicComponents().clear();
        Load();
    }
    done = true;
    reader.join();
    WaitAll();
    EXPECT_EQ(0, lost.load()) << "other bits of the word were lost";
    EXPECT_EQ(17, stash.provider->GetBestTileFlags()) << "at rest the interaction bit is clear";
}

} // namespace LayerFactoryThreads_test
} // namespace
