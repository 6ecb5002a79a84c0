/*
 * Stress tests that use one stored online cache from several threads at once, in a persistent and
 * a volatile variant. OnThreads starts the workers and keeps ticking on the test thread until they
 * finish, so queued work can move on meanwhile. One scenario mixes look-ups with downloads
 * answered by the loopback server and then checks the stamp of each tile; the other saves dataset
 * records repeatedly while loaders use the cache. The tests supply only a factory, so both
 * scenarios work through the COnlineCache base pointer.
 */
#include "../../../Src/DataProvider/Src/OnlineCache/OnlineCache.h"

#include <PayloadWriter/TilesBatchWriter.h>

#include "support/OnlineCacheTestSupport.h"
#include "support/StoredCacheFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace OnlineCacheStorageThreads_test {

using qttools::TTileIdOps64;
using TMake = std::function<pz::shared_ptr<dp::cache::COnlineCache>()>;

// Dataset time in seconds; the status record wants milliseconds, hence the factor of 1000 below.
constexpr uint32 kStamp = 1700000000;
constexpr int kThreads = 8;
constexpr uint32 kColumns = 16;

// Columns wrap, so callers may pass a shifted index: Tile(18, 3) is column 2 of row 3.
uint64 Tile(uint32 column, uint32 row) { return TTileIdOps64::BuildID64(column % kColumns, row, 4); }

class OnlineCacheStorageThreadsTest : public qortest::StoredCacheTest {
protected:
    // Runs body on kThreads threads while the API thread ticks; false when they did not end.
    bool OnThreads(const std::function<void(int)>& body)
    {
        // Starts at the full count, so it cannot reach 0 before the last thread has run its body.
        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                body(t);
                --running;
            });
        const bool ended = qortest::Eventually([&] {
            Tick();
            return running.load() == 0;
        }, 30000);
        // Joined after a timeout too, because the threads refer to body and running in this frame.
        for (std::thread& t : threads)
            t.join();
        return ended;
    }

    // Look-ups on 8 threads over overlapping tiles of a stored cache, downloads answered on the
    // transfer threads (the reply leaves every tile out: each is stored empty, current).
    void LookupsAndDownloads(uint32 source, const TMake& make)
    {
        Online(source);
        Serve(source);
        payloadwriter::TilesStatusFields status;
        // Widened before multiplying: 1700000000 * 1000 does not fit in 32 bits.
        status.datasetTimeMs = uint64_t(kStamp) * 1000;
        m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(payloadwriter::WriteTilesStatus(status)));
        m_Server.Reply("/svc/overlays/info", 200, qortest::StoredInfoRecord(kStamp, 3600), {},
                       "application/octet-stream");
        pz::shared_ptr<dp::cache::COnlineCache> cache = MakeWithDataset(make, kStamp);
        ASSERT_TRUE(cache);
        ASSERT_TRUE(OnThreads([&](int t) {
            for (int round = 0; round < 20; ++round)
                for (uint32 c = 0; c < kColumns; ++c) {
                    uint32 size = 0, stamp = 0;
                    // Thread t stays on row t and the shift only moves its starting column, so
                    // each round covers all 16 columns. For t = 3 and c = 15 the column is 18 % 16
                    // = 2.
                    const uint64 id = Tile(c + uint32(t), uint32(t));
                    cache->GetBestLoadableTileId(id, 0, size, 0);
                    cache->IsTileCached(id, stamp, &size);
                    pz::BinMem out;
                    // The last argument selects the stored hash instead of the tile data, so even
                    // rounds read hashes and odd rounds data.
                    cache->GetTile(id, 0, out, round % 2 == 0);
                    (void)cache->IsDataExpected();
                }
        }));
        // The workers can finish with downloads still in flight; the stamps are settled only once
        // nothing is expected.
        ASSERT_TRUE(qortest::Eventually([&] {
            Tick();
            return !cache->IsDataExpected();
        }, 30000));
        for (int t = 0; t < kThreads; ++t)
            for (uint32 c = 0; c < kColumns; ++c) {
                uint32 stamp = 0;
                EXPECT_TRUE(cache->IsTileCached(Tile(c, uint32(t)), stamp, nullptr));
                EXPECT_EQ(stamp, kStamp);
            }
        cache.reset();
    }

    // The first dataset's rebuild (delete the storage and open it again with the recommended
    // size) while 8 threads load, store and look up tiles of the same cache.
    void RebuildWhileLoading(const TMake& make, bool persistent)
    {
        // No service is set up here: the dataset records go straight in through SaveInfo.
        pz::shared_ptr<dp::cache::COnlineCache> cache = make();
        ASSERT_TRUE(cache);
        std::atomic<bool> stop{false};
        std::atomic<int> rebuilds{0};
        std::atomic<int> passes{0};
        std::thread rebuilder([&] {
            for (int i = 0; i < 30; ++i) {
                // Each rebuild meets loads under way: it waits for a few passes of the loaders.
                const int seen = passes.load();
                qortest::Eventually([&] { return passes.load() >= seen + kThreads; });
                // The requested size alternates between rebuilds. The last index, 29, is odd and
                // asks for 40000, which the size check at the end relies on; an odd number of
                // rebuilds would end on 3000.
                const std::string record = qortest::StoredInfoRecord(kStamp, 60, i % 2 ? 40000 : 3000);
                if (cache->SaveInfo(qortest::BytesStream(record)))
                    ++rebuilds;
            }
            // Set only after the last rebuild, as the loaders run until they see it.
            stop = true;
        });
        ASSERT_TRUE(OnThreads([&](int t) {
            const std::string record = payloadwriter::WriteTileRecord(Tile(uint32(t), 1), "", std::string(2000, 'x'));
            while (!stop.load())
                for (uint32 c = 0; c < kColumns; ++c) {
                    // Four rows for eight threads: threads 1 and 5 both work on row 1, starting at
                    // columns 1 and 5, so they store and read the same tiles.
                    const uint64 id = Tile(c + uint32(t), uint32(t % 4));
                    uint32 stamp = 0, size = 0;
                    uint64 zone = 0;
                    // Results of these calls are ignored, since they depend on where the rebuild
                    // stands at that moment.
                    cache->SaveTile(id, kStamp, qortest::BytesStream(record));
                    cache->IsTileCached(id, stamp, &size);
                    cache->IsTileZoneCached(id, zone, stamp);
                    cache->UpdateTileStamp(id, kStamp + 1);
                    pz::BinMem out;
                    cache->GetTile(id, 0, out, c % 2 == 0);
                    ++passes;
                }
        }));
        rebuilder.join();
        EXPECT_EQ(rebuilds.load(), 30);
        // The last record asked for 40,000-byte tiles.
        if (persistent)
            EXPECT_EQ(static_cast<dp::cache::CPersistentOnlineCache&>(*cache).GetStorage().GetParameters().m_pageSize,
                      40448u);
        else
            EXPECT_EQ(static_cast<dp::cache::CVolatileOnlineCache&>(*cache).GetChunkSize(), 40448u);
        uint32 timestamp = 0;
        pz::Time expiry;
        bool hash = false;
        cache->GetInfo(timestamp, expiry, hash);
        // Restamping tiles to kStamp + 1 must leave the dataset's own timestamp alone.
        EXPECT_EQ(timestamp, kStamp);
        cache.reset();
    }
};

TEST_F(OnlineCacheStorageThreadsTest, PersistentLookupsAndDownloadsTogether)
{
    LookupsAndDownloads(6, [&] { return pz::shared_ptr<dp::cache::COnlineCache>(MakePersistent(6, 3)); });
}

TEST_F(OnlineCacheStorageThreadsTest, VolatileLookupsAndDownloadsTogether)
{
    LookupsAndDownloads(4, [&] { return pz::shared_ptr<dp::cache::COnlineCache>(MakeVolatile(4, 3)); });
}

TEST_F(OnlineCacheStorageThreadsTest, PersistentRebuildWhileLoading)
{
    // The flag must match the type made here, because it selects an unchecked static_cast in the
    // helper.
    RebuildWhileLoading([&] { return pz::shared_ptr<dp::cache::COnlineCache>(MakePersistent(6, 3)); }, true);
}

TEST_F(OnlineCacheStorageThreadsTest, VolatileRebuildWhileLoading)
{
    RebuildWhileLoading([&] { return pz::shared_ptr<dp::cache::COnlineCache>(MakeVolatile(4, 3)); }, false);
}

} // namespace OnlineCacheStorageThreads_test
} // namespace
