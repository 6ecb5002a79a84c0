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

} // namespace ElevationThreads_test
} // namespace
