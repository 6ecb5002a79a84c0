#include <DataProvider/DataProviderController.h>
#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/ElevationTileWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/ElevationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
namespace ElevationQueries_test {

using Provider = dp::CElevationDataProvider;
using Tile = Provider::CElevationTile;

// Column 5, row 3 at level 8, and its ancestors.
dp::TTileId At(uint32_t level) { return qttools::TTileIdOps64::BuildParentId64(qttools::TTileIdOps64::BuildID64(5 * 64, 3 * 64, 8), level); }

class ElevationQueriesTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pScope.reset(new qortest::ScopedElevationProvider);
        m_pProvider = m_pScope->Get();
        ASSERT_TRUE(m_pProvider);
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_pScope.reset();
        ApiThreadTest::TearDown();
    }
    void Store(dp::TTileId id, int32_t minimum, int32_t maximum) { m_pScope->Store(id, minimum, maximum); }
    int Gets() { return m_pScope->Gets(); }
    dp::TTilePtr Loaded(dp::TTileId id)
    {
        dp::TTilePtr tile = m_pProvider->LoadTile(id, nullptr, nullptr).first;
        if (tile)
            tile->WaitForLoad();
        return tile;
    }

    // Stores and asks for count + 1 distinct tiles, then again for the last, the second and the
    // first: a cache of exactly count entries answers the first two without a read and has to read
    // the first again.
    void ExpectHolds(size_t count, const std::function<dp::TTileId(uint32_t)>& idOf, const std::function<bool(dp::TTileId)>& ask)
    {
        for (uint32_t i = 0; i <= count; ++i) {
            Store(idOf(i), 1, 2);
            ASSERT_TRUE(ask(idOf(i))) << i;
        }
        const int reads = Gets();
        EXPECT_TRUE(ask(idOf(uint32_t(count))));
        EXPECT_TRUE(ask(idOf(1)));
        EXPECT_EQ(Gets(), reads) << "the last " << count << " are kept";
        EXPECT_TRUE(ask(idOf(0)));
        EXPECT_EQ(Gets(), reads + 1) << "the first has left";
    }

    std::unique_ptr<qortest::ScopedElevationProvider> m_pScope;
    pz::shared_ptr<Provider> m_pProvider;
};

TEST_F(ElevationQueriesTest, ControllerMakesItWithGrabbingAtLevelNine)
{
    EXPECT_TRUE(m_pProvider->IsOfflineDataGrabberEnabled());
    EXPECT_EQ(m_pProvider->GetSourceId(), 2u);
}

// minLevel 0 reaches the level-0 table tile; -1 stops at level 1 and loads level 0 afresh.
TEST_F(ElevationQueriesTest, BestCachedParentWalksToItsLowestLevel)
{
    EXPECT_FALSE(m_pProvider->GetBestCachedParent(At(8), 0));
    EXPECT_EQ(Gets(), 0);
    Store(At(0), 1, 2);
    const dp::TTilePtr root = Loaded(At(0));
    ASSERT_TRUE(root);
    const int afterLoad = Gets();
    EXPECT_EQ(m_pProvider->GetBestCachedParent(At(8), 0).get(), root.get());
    EXPECT_EQ(Gets(), afterLoad);
    const pz::shared_ptr<Tile> fallback = m_pProvider->GetBestCachedParent(At(8), -1);
    ASSERT_TRUE(fallback);
    EXPECT_NE(fallback.get(), root.get());
    EXPECT_EQ(fallback->GetMinElevation(), 32);
    EXPECT_EQ(Gets(), afterLoad + 1);
}

TEST_F(ElevationQueriesTest, BestCachedParentAboveItsLevelVisitsOnlyTheTile)
{
    Store(At(4), 1, 2);
    Store(At(5), 1, 2);
    ASSERT_TRUE(Loaded(At(4)));
    EXPECT_FALSE(m_pProvider->GetBestCachedParent(At(5), 8));
    const dp::TTilePtr own = Loaded(At(5));
    EXPECT_EQ(m_pProvider->GetBestCachedParent(At(5), 8).get(), own.get());
}

// The walk answers the deepest published tile with heights as the table changes under it: tiles
// dropped, the table emptied, tiles of levels never held before. The in-place read hands over the
// same tile, and nothing when none answers.
TEST_F(ElevationQueriesTest, BestCachedParentFollowsTheTableThroughDropsAndFlushes)
{
    for (uint32_t level : {3u, 6u, 7u, 8u})
        Store(At(level), int32_t(level), 100);
    auto expectBest = [this](int expectedLevel, const char* step) {
        const pz::shared_ptr<Tile> best = m_pProvider->GetBestCachedParent(At(8), 0);
        const Tile* read = nullptr;
        const bool found = m_pProvider->ReadBestCachedParent(At(8), 0, [&read](const dp::TTilePtr& held, const Tile& tile) {
            EXPECT_EQ(held.get(), &tile);
            read = &tile;
        });
        if (expectedLevel < 0) {
            EXPECT_FALSE(best) << step;
            EXPECT_FALSE(found) << step;
            EXPECT_EQ(read, nullptr) << step;
            return;
        }
        ASSERT_TRUE(best) << step;
        EXPECT_EQ(best->m_id, At(uint32_t(expectedLevel))) << step;
        EXPECT_EQ(best->GetMinElevation(), expectedLevel * 32) << step;
        EXPECT_TRUE(found) << step;
        EXPECT_EQ(read, best.get()) << step;
    };
    expectBest(-1, "empty table");
    ASSERT_TRUE(Loaded(At(3)));
    ASSERT_TRUE(Loaded(At(6)));
    expectBest(6, "levels 3 and 6 held");
    m_pProvider->RefreshTile(At(6), false);
    expectBest(3, "level 6 dropped");
    m_pProvider->FlushData();
    expectBest(-1, "table emptied");
    ASSERT_TRUE(Loaded(At(7)));
    expectBest(7, "a level first held after the flush");
    ASSERT_TRUE(Loaded(At(8)));
    expectBest(8, "the point's own level");
}

TEST_F(ElevationQueriesTest, OnlyLevelZeroTilesAreKept)
{
    Store(At(0), 1, 2);
    Store(At(1), 1, 2);
    const pz::shared_ptr<Tile> first = m_pProvider->CreateAndSyncLoadTile(At(0));
    ASSERT_TRUE(first);
    const int loads = Gets();
    EXPECT_EQ(m_pProvider->CreateAndSyncLoadTile(At(0)).get(), first.get());
    EXPECT_EQ(Gets(), loads);
    const pz::shared_ptr<Tile> one = m_pProvider->CreateAndSyncLoadTile(At(1));
    ASSERT_TRUE(one);
    EXPECT_NE(m_pProvider->CreateAndSyncLoadTile(At(1)).get(), one.get());
    EXPECT_EQ(Gets(), loads + 2);
    EXPECT_FALSE(m_pProvider->CreateAndSyncLoadTile(At(2))) << "nothing stored";
}

// Capacity 10 at load factor 0.5 holds 11 level-0 tiles (23 buckets); 5000 at 0.5 holds 5003
// height ranges (10007 buckets).
TEST_F(ElevationQueriesTest, CachesHoldTheirCapacities)
{
    ExpectHolds(11, [](uint32_t i) { return qttools::TTileIdOps64::BuildID64(i, 0, 0); },
                [this](dp::TTileId id) { return bool(m_pProvider->CreateAndSyncLoadTile(id)); });
    ExpectHolds(5003, [](uint32_t i) { return qttools::TTileIdOps64::BuildID64(i % 128, i / 128, 7); },
                [this](dp::TTileId id) { return bool(m_pProvider->GetBestCachedParentAABox(id)); });
}

// A damaged level-0 entry leaves its tile as created: the last resort of both queries answers
// empty and reads the cache again next time rather than keeping a tile without a grid.
TEST_F(ElevationQueriesTest, DamagedLevelZeroEntryIsNeitherAnsweredNorKept)
{
    struct Case {
        const char* what;
        std::string stored;
    };
    const Case cases[] = {
        {"N above the cap", payloadwriter::WriteStoredElevation(5000, 1, 2, {})},
        {"header cut short", std::string("\x04\x02", 2)},
    };
    for (const Case& c : cases) {
        m_pScope->StoreBytes(At(0), c.stored);
        EXPECT_FALSE(m_pProvider->CreateAndSyncLoadTile(At(0))) << c.what;
        int reads = Gets();
        EXPECT_FALSE(m_pProvider->GetBestCachedParent(At(8), -1)) << c.what;
        EXPECT_EQ(Gets(), reads + 1) << c.what << ": read again, not kept";
        reads = Gets();
        EXPECT_FALSE(m_pProvider->CreateAndSyncLoadTile(At(0))) << c.what;
        EXPECT_EQ(Gets(), reads + 1) << c.what;
    }
}

// An asynchronous load of a damaged entry leaves its tile in the table without a grid: the walk
// passes over it to the nearest ancestor with heights, or answers none; it has no height range
// either, so an ancestor's stored header gives that, not the created tile's heights.
TEST_F(ElevationQueriesTest, BestCachedParentPassesOverADamagedTile)
{
    m_pScope->StoreBytes(At(7), std::string("\x04\x02", 2));
    Store(At(6), 5, 20);
    const dp::TTilePtr damaged = Loaded(At(7));
    ASSERT_TRUE(damaged);
    ASSERT_EQ(m_pProvider->GetCachedTile(At(7)).get(), damaged.get());
    EXPECT_FALSE(m_pProvider->GetBestCachedParent(At(8), 0)) << "no tile with heights yet";
    const pz::shared_ptr<Tile> range = m_pProvider->GetBestCachedParentAABox(At(8));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->m_id, At(6));
    EXPECT_EQ(range->GetMinElevation(), 160);
    EXPECT_EQ(range->GetMaxElevation(), 640);

    const dp::TTilePtr grandparent = Loaded(At(6));
    ASSERT_TRUE(grandparent);
    const pz::shared_ptr<Tile> best = m_pProvider->GetBestCachedParent(At(8), 0);
    ASSERT_TRUE(best);
    EXPECT_EQ(best.get(), grandparent.get());
    EXPECT_TRUE(best->GetElevationGrid());
}

TEST_F(ElevationQueriesTest, HeightRangePrefersTableThenBoxThenLevelZero)
{
    EXPECT_FALSE(m_pProvider->GetBestCachedParentAABox(At(0)));

    // Only level 0 is stored: its synchronous load.
    Store(At(0), 7, 9);
    pz::shared_ptr<Tile> tile = m_pProvider->GetBestCachedParentAABox(At(8));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->m_id, At(0));
    EXPECT_EQ(tile->GetDataResolution(), 2);

    // A stored header at level 4: a light tile with its range, kept as a box, not in the table.
    Store(At(4), -10, 300);
    tile = m_pProvider->GetBestCachedParentAABox(At(8));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->m_id, At(4));
    EXPECT_EQ(tile->GetMinElevation(), -320);
    EXPECT_EQ(tile->GetMaxElevation(), 9600);
    EXPECT_EQ(tile->GetDataResolution(), 0);
    EXPECT_FALSE(m_pProvider->GetCachedTile(At(4)));
    const int reads = Gets();
    EXPECT_EQ(m_pProvider->GetBestCachedParentAABox(At(4))->GetMaxElevation(), 9600);
    EXPECT_EQ(Gets(), reads) << "answered from the box";

    // A table tile at level 2 wins over the deeper box.
    Store(At(2), 1, 2);
    const dp::TTilePtr table = Loaded(At(2));
    EXPECT_EQ(m_pProvider->GetBestCachedParentAABox(At(8)).get(), table.get());
}

} // namespace ElevationQueries_test
} // namespace
