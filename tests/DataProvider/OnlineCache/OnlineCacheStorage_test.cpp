#include "../../../Src/DataProvider/Src/OnlineCache/OnlineCache.h"

#include <PayloadWriter/TilesBatchWriter.h>

#include "support/OnlineCacheTestSupport.h"
#include "support/StoredCacheFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace OnlineCacheStorage_test {

using qttools::TTileIdOps64;
using TMake = std::function<pz::shared_ptr<dp::cache::COnlineCache>()>;

constexpr uint32 kStamp = 1700000000;

std::string Payload(uint64 id) { return "payload of " + std::to_string(id) + std::string(600, '.'); }

// Both stored caches behind the online cache against the loopback server: the dataset from the
// info service, tiles from the tiles service, stored, restamped by a later dataset, and read back
// by the cache made again over the same files.
class OnlineCacheStorageTest : public qortest::StoredCacheTest {
protected:
    void Cycle(uint32 source, const TMake& make)
    {
        Online(source);
        Serve(source);
        const std::vector<uint64> ids = {TTileIdOps64::BuildID64(1, 2, 4), TTileIdOps64::BuildID64(9, 5, 4),
                                         TTileIdOps64::BuildID64(3, 1, 3)};
        m_Server.Reply("/svc/overlays/info", 200, qortest::StoredInfoRecord(kStamp, 3600), {},
                       "application/octet-stream");
        payloadwriter::TilesStatusFields status;
        status.datasetTimeMs = uint64_t(kStamp) * 1000;
        std::string reply = qortest::MirtaChunk(payloadwriter::WriteTilesStatus(status));
        for (uint64 id : ids)
            reply += qortest::MirtaChunk(payloadwriter::WriteTileRecord(id, std::string(32, char('A' + id % 7)), Payload(id)));
        m_Server.Mirta("/svc/overlays/data", reply);

        pz::shared_ptr<dp::cache::COnlineCache> cache = MakeWithDataset(make, kStamp);
        ASSERT_TRUE(cache);
        for (uint64 id : ids) {
            uint32 size = 0;
            cache->GetBestLoadableTileId(id, 0, size, 0);
        }
        ASSERT_TRUE(qortest::Eventually([&] {
            Tick();
            uint32 stamp = 0;
            return !cache->IsDataExpected() && cache->IsTileCached(ids.back(), stamp, nullptr);
        }));
        for (uint64 id : ids) {
            pz::BinMem out;
            ASSERT_TRUE(cache->GetTile(id, 0, out, false)) << std::hex << id;
            EXPECT_EQ(qortest::StreamText(out), Payload(id));
            ASSERT_TRUE(cache->GetTile(id, 0, out, true));
            EXPECT_EQ(qortest::StreamText(out), std::string(32, char('A' + id % 7)));
        }

        // A later dataset in which every tile is unchanged: restamped, not downloaded again.
        status.datasetTimeMs = uint64_t(kStamp + 100) * 1000;
        for (uint64 id : ids)
            status.unchanged.push_back(id);
        m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(payloadwriter::WriteTilesStatus(status)));
        ASSERT_TRUE(Answer(*cache, kStamp + 100, 3600, qortest::StoredInfoRecord(kStamp + 100, 3600)));
        for (uint64 id : ids)
            EXPECT_FALSE(cache->CheckTileDataValidity(id)) << "stale until restamped";
        ASSERT_TRUE(qortest::Eventually([&] {
            Tick();
            uint32 stamp = 0;
            return !cache->IsDataExpected() && cache->IsTileCached(ids.back(), stamp, nullptr) && stamp == kStamp + 100;
        }));
        // The last tile is out of flight before the pool lets its downloader go, and with it
        // the downloader's hold on the cache: the old cache must be gone, its files closed,
        // before a new one opens them.
        const pz::weak_ptr<dp::cache::COnlineCache> gone(cache);
        cache.reset();
        ASSERT_TRUE(qortest::Eventually([&] { return gone.expired(); }));

        cache = make();
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->GetDatasetTimestamp(), kStamp + 100);
        for (uint64 id : ids) {
            uint32 stamp = 0, size = 0;
            EXPECT_TRUE(cache->IsTileCached(id, stamp, &size));
            EXPECT_EQ(stamp, kStamp + 100);
            pz::BinMem out;
            ASSERT_TRUE(cache->GetTile(id, 0, out, false));
            EXPECT_EQ(qortest::StreamText(out), Payload(id));
        }
        EXPECT_TRUE(cache->CheckTileDataValidity(ids[0]));
    }
};

TEST_F(OnlineCacheStorageTest, PersistentCacheDownloadsStoresAndKeeps)
{
    Cycle(6, [&] { return pz::shared_ptr<dp::cache::COnlineCache>(MakePersistent(6, 3)); });
}

TEST_F(OnlineCacheStorageTest, VolatileCacheDownloadsStoresAndKeeps)
{
    Cycle(4, [&] { return pz::shared_ptr<dp::cache::COnlineCache>(MakeVolatile(4, 3)); });
}

} // namespace OnlineCacheStorage_test
} // namespace
