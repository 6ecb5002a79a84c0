// The terrain layer's queries from eight threads at once: box inserts and look-ups over the shared
// cache and point queries through the provider, whose tiles load on the API thread of the test.
#include <Sphere/Layers/ElevationLayer.h>

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <support/ApiThreadFixture.h>
#include <support/ElevationTestSupport.h>
#include <support/Eventually.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace ElevationTerrainThreads_test {

using Tile = dp::CElevationDataProvider::CElevationTile;

class TerrainThreadsTest : public qortest::ApiThreadTest {};

TEST_F(TerrainThreadsTest, QueriesAndBoxInsertsOnEightThreads)
{
    qortest::ScopedElevationProvider provider;
    ASSERT_TRUE(provider.Get());
    pz::Vec3<double> origin(0, 0, 0);
    CSphere globe(0, nullptr, origin, 1.0);
    std::unique_ptr<CLayerElevation> layer(new CLayerElevation(&globe, nullptr, nullptr, nullptr, nullptr, nullptr));
    layer->m_pStash->SetDataProvider(provider.Get());

    // Eight level-5 tiles in the provider's table, each of one height.
    std::vector<dp::TTilePtr> held;
    std::vector<pz::Vec2<int>> points;
    std::vector<int> heights;
    for (uint32 k = 0; k < 8; ++k) {
        const uint64 id = qttools::TTileIdOps64::BuildID64(40 + k, 30, 5);
        const int16_t sample = int16_t(600 + 100 * k);
        provider.StoreBytes(id, payloadwriter::WriteStoredElevation(2, 0, 100, {sample, sample, sample, sample}));
        dp::TTilePtr tile = provider->LoadTile(id, nullptr, nullptr).first;
        ASSERT_TRUE(tile);
        tile->WaitForLoad();
        held.push_back(tile);
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
        points.emplace_back(e.left + 1234, e.top + 4321);
        heights.push_back(CLayerElevation::GetElevationOnPoint(
            pz::shared_ptr<Tile>(tile, dynamic_cast<Tile*>(tile.get())), points.back(), eElevationOnPointBilinear));
        ASSERT_NE(INT32_MIN, heights.back());
    }

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const uint64 own = qttools::TTileIdOps64::BuildID64(uint32(i), uint32(t), 14);
                layer->AddTileBox(own, 100 * t, 100 * t + 100);
                int minimum = 0, maximum = 0;
                uint64 source = 0;
                if (!layer->GetAABox(own, minimum, maximum, source) || minimum != 100 * t - 20 ||
                    maximum != 100 * t + 120 || source != own)
                    ++wrong;
                // A box from the ancestor's grid, cached by whichever thread comes first; a hit
                // names the tile itself as the source.
                const uint64 below = qttools::TTileIdOps64::BuildID64((40 + uint32(t)) * 4 + uint32(i % 4), 30 * 4, 7);
                if (!layer->GetAABox(below, minimum, maximum, source) || (source != held[size_t(t)]->m_id && source != below) ||
                    minimum != heights[size_t(t)] || maximum != heights[size_t(t)])
                    ++wrong;
                const size_t k = size_t(i + t) % points.size();
                const eElevationOnPointMode mode = eElevationOnPointMode(i % 3);
                const int h = i % 2 ? layer->GetElevationOnPoint(points[k], mode, false)
                                    : layer->GetElevationOnPointLocalCache(points[k], mode);
                if (h != heights[k])
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

// Point reads on eight threads while the API thread reloads the tiles in place (withdrawn, then
// filled again by a worker) and drops and loads them anew: every answer is the tile's height or,
// while the tile is away, the level-0 tile's, and no read meets a grid being rewritten.
TEST_F(TerrainThreadsTest, PointReadsBesideReloadsAndDrops)
{
    qortest::ScopedElevationProvider provider;
    ASSERT_TRUE(provider.Get());
    pz::Vec3<double> origin(0, 0, 0);
    CSphere globe(0, nullptr, origin, 1.0);
    std::unique_ptr<CLayerElevation> layer(new CLayerElevation(&globe, nullptr, nullptr, nullptr, nullptr, nullptr));
    layer->m_pStash->SetDataProvider(provider.Get());

    constexpr uint32 kTiles = 8;
    std::vector<uint64> ids;
    std::vector<dp::TTilePtr> held;
    std::vector<pz::Vec2<int>> points;
    std::vector<int> heights;
    for (uint32 k = 0; k < kTiles; ++k) {
        ids.push_back(qttools::TTileIdOps64::BuildID64(40 + k, 30, 5));
        const int16_t sample = int16_t(600 + 100 * k);
        provider.StoreBytes(ids.back(), payloadwriter::WriteStoredElevation(2, 0, 100, {sample, sample, sample, sample}));
        dp::TTilePtr tile = provider->LoadTile(ids.back(), nullptr, nullptr).first;
        ASSERT_TRUE(tile);
        tile->WaitForLoad();
        held.push_back(tile);
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(ids.back(), e);
        points.emplace_back(e.left + 777 * int(k + 1), e.top + 555 * int(k + 1));
        heights.push_back(CLayerElevation::GetElevationOnPoint(
            pz::shared_ptr<Tile>(tile, dynamic_cast<Tile*>(tile.get())), points.back(), eElevationOnPointBilinear));
        ASSERT_NE(INT32_MIN, heights.back());
    }
    // The last resort of a point whose tile is away: one level-0 tile under all eight.
    const uint64 root = qttools::TTileIdOps64::BuildParentId64(ids[0], 0);
    ASSERT_EQ(root, qttools::TTileIdOps64::BuildParentId64(ids[kTiles - 1], 0));
    provider.StoreBytes(root, payloadwriter::WriteStoredElevation(2, 0, 100, {100, 100, 100, 100}));
    const auto zero = provider->CreateAndSyncLoadTile(root);
    ASSERT_TRUE(zero);
    const int zeroHeight = CLayerElevation::GetElevationOnPoint(zero, points[0], eElevationOnPointBilinear);
    ASSERT_NE(INT32_MIN, zeroHeight);
    for (int h : heights)
        ASSERT_NE(zeroHeight, h);

    std::atomic<bool> changing{true};
    std::atomic<int> wrong{0};
    std::atomic<int> fromTiles{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; changing.load(); ++i) {
                const size_t k = size_t(i + t) % kTiles;
                const int h = layer->GetElevationOnPoint(points[k], eElevationOnPointMode(i % 3), false);
                if (h == heights[k])
                    ++fromTiles;
                else if (h != zeroHeight)
                    ++wrong;
            }
        });
    for (int round = 0; round < 40; ++round)
        for (uint32 k = 0; k < kTiles; ++k) {
            if (round % 2 == 0) {
                held[k]->MarkUpdateNeeded(true);
                held[k] = provider->LoadTile(ids[k], nullptr, nullptr).first;
            } else {
                provider->RefreshTile(ids[k], false);
                held[k] = provider->LoadTile(ids[k], nullptr, nullptr).first;
            }
            ASSERT_TRUE(held[k]);
            held[k]->WaitForLoad();
        }
    // Let the readers see the last loads before they stop.
    EXPECT_TRUE(qortest::Eventually([&] { return fromTiles.load() > 0; }));
    changing = false;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
    for (uint32 k = 0; k < kTiles; ++k)
        EXPECT_EQ(heights[k], layer->GetElevationOnPoint(points[k], eElevationOnPointBilinear, false)) << k;
}

} // namespace ElevationTerrainThreads_test
} // namespace
