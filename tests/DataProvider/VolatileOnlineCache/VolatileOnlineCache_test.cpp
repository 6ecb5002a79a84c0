#include "../../../Src/DataProvider/Src/VolatileOnlineCache/VolatileOnlineCache.h"

#include <PayloadWriter/TilesBatchWriter.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/StoredCacheFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {
namespace VolatileOnlineCache_test {

using dp::cache::CVolatileOnlineCache;
using qttools::TTileIdOps64;

constexpr uint32 kStamp = 1700000000;
// A grid id in the low word, a stamp in the high word.
uint64 Stamped(uint32 column, uint32 row, uint32 level, uint32 high = 0x1234)
{
    return uint64(high) << 32 | TTileIdOps64::BuildID64(column, row, level);
}
const uint64 kTile = Stamped(5, 3, 4);

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
uint32 U32At(const std::string& bytes, size_t at)
{
    uint32 v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class VolatileOnlineCacheTest : public qortest::StoredCacheTest {
protected:
    pz::shared_ptr<dp::cache::ICache> Produce(uint32 pageSize, uint32 version = 2)
    {
        return CVolatileOnlineCache::Produce(4, 2, pageSize, version, &dp::GetLevel_Id32Stamp32,
                                             &dp::GetParentId_Id32Stamp32);
    }
};

// "prv<provider>_prm<param>.vdb" in the online cache folder, in chunks of the page size: at most
// 0xFFFE of them, so 65,537 bytes still fit the streams cache's 4 GiB and 65,538 do not. The
// table of streams ends with the 4-byte header: the cache version.
TEST_F(VolatileOnlineCacheTest, FileOfPageSizedChunksWithTheVersionHeader)
{
    const std::string path = CachePath("prv4_prm2.vdb");
    {
        pz::shared_ptr<dp::cache::ICache> made = Produce(1024, 7);
        ASSERT_TRUE(made);
        auto* cache = dynamic_cast<CVolatileOnlineCache*>(made.get());
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(std::string(pz::StringA(cache->GetPath()).GetPtr()), path);
        EXPECT_EQ(cache->GetChunkSize(), 1024u);
        EXPECT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(cache->SaveTile(kTile, kStamp, qortest::BytesStream(payloadwriter::WriteTileRecord(kTile, "", "T"))));
    }
    const std::string bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 12u + 1024u);
    EXPECT_EQ(U32At(bytes, 0), 83u);
    EXPECT_EQ(U32At(bytes, 4), 0x20000u);
    const uint32 table = U32At(bytes, 8);
    EXPECT_EQ(table, 12u + 1024u) << "behind the one chunk in use";
    EXPECT_EQ(U32At(bytes, table), 0x53545249u);
    EXPECT_EQ(U32At(bytes, table + 4), 1024u);
    EXPECT_EQ(U32At(bytes, bytes.size() - 4), 7u) << "the user header closes the file";
    std::filesystem::remove(path);

    EXPECT_TRUE(Produce(65537));
    std::filesystem::remove(path);
    EXPECT_FALSE(Produce(65538));
}

// A file written under another cache version is not taken: the cache starts empty.
TEST_F(VolatileOnlineCacheTest, FileOfAnotherVersionOpensEmpty)
{
    const std::string record = payloadwriter::WriteTileRecord(kTile, "", "T");
    {
        pz::shared_ptr<CVolatileOnlineCache> cache = MakeVolatile(4, 2, 1024, 2);
        ASSERT_TRUE(cache);
        ASSERT_TRUE(cache->SaveTile(kTile, kStamp, qortest::BytesStream(record)));
    }
    uint32 stamp = 0;
    {
        pz::shared_ptr<CVolatileOnlineCache> again = MakeVolatile(4, 2, 1024, 2);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->IsTileCached(kTile, stamp, nullptr)) << "the same version keeps the file";
    }
    pz::shared_ptr<CVolatileOnlineCache> other = MakeVolatile(4, 2, 1024, 3);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->IsTileCached(kTile, stamp, nullptr));
}

// The first dataset reopens the file, empty, with the recommended chunk size; a size the streams
// cache cannot hold (0xFFFE chunks of more than 65,537 bytes) counts as none, like a record
// without storage settings or a dataset already known: file and chunks stay. The record is
// stream 1, stamped with the expiry, which GetInfo reads back; the reopened file's empty info
// leaves the live expiry as the answer set it.
TEST_F(VolatileOnlineCacheTest, FirstDatasetTakesTheRecommendedChunkSize)
{
    const struct {
        const char* what;
        bool knownDataset;
        int64_t mediumSize;
        uint32 chunkSize; // after
        bool tileKept;
    } cases[] = {
        {"40,000-byte tiles", false, 40000, 40448, false},
        {"65,536-byte chunks fit", false, 65100, 65536, false},
        {"66,048-byte chunks do not fit", false, 66000, 1024, true},
        {"no storage settings", false, 0, 1024, true},
        {"known dataset", true, 40000, 1024, true},
    };
    const std::string path = CachePath("prv4_prm2.vdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CVolatileOnlineCache> cache = MakeVolatile(4, 2);
        ASSERT_TRUE(cache);
        if (c.knownDataset) {
            ASSERT_TRUE(Answer(*cache, kStamp - 100, 60, qortest::StoredInfoRecord(kStamp - 100, 60)));
            cache.reset();
            cache = MakeVolatile(4, 2);
            ASSERT_TRUE(cache);
            ASSERT_EQ(cache->GetDatasetTimestamp(), kStamp - 100);
        }
        ASSERT_TRUE(cache->SaveTile(kTile, kStamp, qortest::BytesStream(payloadwriter::WriteTileRecord(kTile, "", "T"))));
        const std::string record = qortest::StoredInfoRecord(kStamp, 3600, c.mediumSize, true);
        ASSERT_TRUE(Answer(*cache, kStamp, 3600, record));
        EXPECT_EQ(cache->GetChunkSize(), c.chunkSize);
        uint32 stamp = 0;
        EXPECT_EQ(cache->IsTileCached(kTile, stamp, nullptr), c.tileKept);
        pz::BinMem stored;
        pz::Time time;
        ASSERT_TRUE(cache->LoadStream(1, stored, time));
        EXPECT_EQ(qortest::StreamText(stored), record);
        EXPECT_GE(time.GetTimestamp(), qortest::StoredCacheWallUs() / 1000000 + 3600);
        EXPECT_EQ(cache->GetExpiry().GetTime(), time.GetTime()) << "a reopen keeps the answer's expiry";
        uint32 timestamp = 0;
        pz::Time expiry;
        bool hash = false;
        cache->GetInfo(timestamp, expiry, hash);
        EXPECT_EQ(timestamp, kStamp);
        EXPECT_EQ(expiry.GetTime(), time.GetTime());
        EXPECT_TRUE(hash);
        cache.reset();
        std::filesystem::remove(path);
    }
}

// A tile's zone is its ancestor at the zone level of its band, through the parent function (the
// high word kept); the zone definition's own id functions are not to be called.
TEST_F(VolatileOnlineCacheTest, ZonesFromTheFourBands)
{
    pz::shared_ptr<CVolatileOnlineCache> cache = MakeVolatile(4, 2);
    ASSERT_TRUE(cache);
    const struct {
        uint32 level;
        uint32 zoneLevel;
    } cases[] = {{12, 11}, {11, 11}, {10, 7}, {7, 7}, {6, 3}, {3, 3}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const uint32 column = (1u << c.level) - 1, row = c.level ? (1u << (c.level - 1)) - 1 : 0;
        // A high word per case, so that no case finds the zone of another.
        const uint64 id = Stamped(column, row, c.level, 0x100 + c.level);
        const uint32 shift = c.level - c.zoneLevel;
        const uint64 zone = Stamped(column >> shift, row >> shift, c.zoneLevel, 0x100 + c.level);
        uint64 zoneId = 0;
        uint32 zoneStamp = 9;
        EXPECT_FALSE(cache->IsTileZoneCached(id, zoneId, zoneStamp));
        EXPECT_EQ(zoneId, zone);
        EXPECT_EQ(zoneStamp, 0u);
        ASSERT_TRUE(cache->SaveTile(zone, kStamp + c.level, qortest::BytesStream("z")));
        EXPECT_TRUE(cache->IsTileZoneCached(id, zoneId, zoneStamp));
        EXPECT_EQ(zoneStamp, kStamp + c.level);
    }
    CVolatileOnlineCache::CQTreeZones zones;
    EXPECT_EQ(zones.GetMaxTileCount(), 5461u);
    qortest::ScopedCaptureLog log;
    uint32 column = 7, row = 7, level = 7;
    EXPECT_EQ(zones.BuildID(1, 2, 3), 0u);
    zones.UnbuildID(0x80, column, row, level);
    EXPECT_EQ(zones.GetLevel(0x80), 0u);
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 3u);
    for (const std::string& line : asserted)
        EXPECT_EQ(line.substr(line.find('|') + 1), "false");
}

// Look-ups, stamps and the parts the storage clean-up sees: a missing tile is not cached and reads
// stamp 0; no trimming and no file claimed, even its own.
TEST_F(VolatileOnlineCacheTest, StorageOperationsOverTheStreams)
{
    pz::shared_ptr<CVolatileOnlineCache> cache = MakeVolatile(4, 2);
    ASSERT_TRUE(cache);
    uint32 stamp = 77, size = 99;
    EXPECT_FALSE(cache->IsTileCached(kTile, stamp, &size));
    EXPECT_EQ(stamp, 0u);
    EXPECT_EQ(size, 99u);
    EXPECT_FALSE(cache->IsTileExpected(kTile)) << "offline";
    Online(4);
    EXPECT_TRUE(cache->IsTileExpected(kTile));
    const std::string record = payloadwriter::WriteTileRecord(kTile, "", "TILE");
    ASSERT_TRUE(cache->SaveTile(kTile, kStamp, qortest::BytesStream(record)));
    EXPECT_FALSE(cache->IsTileExpected(kTile));
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, &size));
    EXPECT_EQ(stamp, kStamp);
    EXPECT_EQ(size, uint32(record.size()));
    ASSERT_TRUE(cache->UpdateTileStamp(kTile, kStamp + 9));
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, nullptr));
    EXPECT_EQ(stamp, kStamp + 9);
    EXPECT_FALSE(cache->UpdateTileStamp(kTile + 4, kStamp));

    const std::string path = CachePath("prv4_prm2.vdb");
    const std::u16string own(path.begin(), path.end());
    EXPECT_EQ(cache->GetCacheFileSize(own.c_str()), -1);
    EXPECT_EQ(cache->TrimCache(own.c_str(), 1.0, 0), (pz::pair<uint64, uint64>(0, 0)));
    EXPECT_TRUE(cache->GetCacheFileType().IsEmpty());
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, nullptr));
}

// A stream that cannot be written whole is not committed: chunks of one byte hold 65,534 bytes.
TEST_F(VolatileOnlineCacheTest, StreamIsCommittedOnlyWhenWhollyWritten)
{
    pz::shared_ptr<CVolatileOnlineCache> cache = MakeVolatile(4, 2, 1);
    ASSERT_TRUE(cache);
    const std::string fits(60000, 'f'), big(70000, 'b');
    const pz::Time time(int64(kStamp) * 1000000);
    EXPECT_TRUE(cache->SaveStream(kTile, qortest::BytesStream(fits), time));
    EXPECT_FALSE(cache->SaveStream(kTile + 4, qortest::BytesStream(big), time));
    uint32 stamp = 0;
    EXPECT_FALSE(cache->IsTileCached(kTile + 4, stamp, nullptr));
    pz::BinMem out;
    pz::Time read;
    EXPECT_FALSE(cache->LoadStream(kTile + 4, out, read));
    EXPECT_FALSE(cache->LoadStream(kTile + 8, out, read)) << "missing";
}

} // namespace VolatileOnlineCache_test
} // namespace
