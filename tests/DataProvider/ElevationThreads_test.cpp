/*
 * Checks that cached elevation lookups answer correctly when several threads ask at once, first
 * over a settled table and then while tiles are still being loaded. Both tests store tiles whose
 * heights encode their column, so a worker can tell from the answer alone whether it got the right
 * tile. Workers count mismatches in an atomic, and the main thread judges that count after joining
 * them.
 */
#include <DataProvider/ElevationDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/ElevationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace ElevationThreads_test {

// Layers of several views ask at once: the level-0 tiles and the height boxes are shared.
class ElevationThreadsTest : public qortest::ApiThreadTest {};

// A level-6 column divides by 8 to reach level 3 and by 64 to reach level 0, and stored heights
// come back times 32. For column 13 the deep tile is column 104: its level-3 box must have the
// maximum 416, and its level-0 tile is column 1 with the minimum 32.
TEST_F(ElevationThreadsTest, QueriesOnFourThreads)
{
    qortest::ScopedElevationProvider provider;
    ASSERT_TRUE(provider.Get());
    for (uint32 column = 0; column < 6; ++column)
        provider.Store(qttools::TTileIdOps64::BuildID64(column, 0, 0), int32(column), 100);
    for (uint32 column = 0; column < 32; ++column)
        provider.Store(qttools::TTileIdOps64::BuildID64(column, 0, 3), 5, int32(column));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The offset t makes the threads ask for neighbouring columns at about the same
                // step; eight such columns share one level-0 tile.
                const uint32 column = uint32(i + t) % 32;
                const dp::TTileId deep = qttools::TTileIdOps64::BuildID64(column * 8, 0, 6);
                const auto box = provider->GetBestCachedParentAABox(deep);
                if (!box || box->GetMaxElevation() != int32(column) * 32)
                    ++wrong;
                const auto root = provider->GetBestCachedParent(deep, -1);
                if (!root || root->GetMinElevation() != int32(column / 8) * 32)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The render thread puts new tiles in the table while the workers' height queries walk it; a
// query answers a tile only once its load has filled it.
TEST_F(ElevationThreadsTest, QueriesBesideRenderThreadLoads)
{
    qortest::ScopedElevationProvider provider;
    ASSERT_TRUE(provider.Get());
    constexpr uint32 kColumns = 64;
    auto idOf = [](uint32 column) { return qttools::TTileIdOps64::BuildID64(column, 0, 6); };
    for (uint32 column = 0; column < kColumns; ++column)
        provider.Store(idOf(column), int32(column), 100);
    std::atomic<bool> loading{true};
    std::atomic<int> wrong{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> queries;
    for (int t = 0; t < 2; ++t)
        queries.emplace_back([&] {
            while (loading.load()) {
                for (uint32 column = 0; column < kColumns; ++column) {
                    const auto tile = provider->GetBestCachedParent(idOf(column), 6);
                    // No answer is fine here, since the load of that tile may not have finished.
                    if (!tile)
                        continue;
                    ++answered;
                    const pz::shared_ptr<int[]> grid = tile->GetElevationGrid();
                    if (!grid || tile->GetMinElevation() != int32(column) * 32 || tile->GetGridDivision() != 64)
                        ++wrong;
                }
            }
        });
    std::vector<dp::TTilePtr> tiles;
    for (uint32 column = 0; column < kColumns; ++column)
        tiles.push_back(provider->LoadTile(idOf(column), nullptr, nullptr).first);
    for (const dp::TTilePtr& tile : tiles)
        if (tile)
            tile->WaitForLoad();
    // The workers loop until this flag falls, so it must be cleared before the joins. No ASSERT
    // stands between their start and the joins, because an early return would destroy joinable
    // threads and end the process.
    loading = false;
    for (std::thread& thread : queries)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (uint32 column = 0; column < kColumns; ++column) {
        const auto tile = provider->GetBestCachedParent(idOf(column), 6);
        ASSERT_TRUE(tile) << column;
        EXPECT_EQ(tile.get(), tiles[column].get()) << column;
    }
}

} // namespace ElevationThreads_test
} // namespace
