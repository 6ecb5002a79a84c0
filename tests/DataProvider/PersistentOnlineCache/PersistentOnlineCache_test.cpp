#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/IO/FileUtils.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/OnlineCacheTestSupport.h"
#include "support/StoredCacheFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace PersistentOnlineCache_test {

using dp::cache::CPersistentOnlineCache;
using qttools::TTileIdOps64;

constexpr uint32 kStamp = 1700000000;
const uint64 kTile = TTileIdOps64::BuildID64(5, 3, 4);

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

class PersistentOnlineCacheTest : public qortest::StoredCacheTest {};

// The cache is the generic cache "prv<provider>_prm<param>" of the online cache folder, made with
// its missing parents, and with the provider's version, page size and full-coverage level, the
// default zones cache and the cache's out-of-space report. The create callback, while set, makes
// the cache in its place.
TEST_F(PersistentOnlineCacheTest, ProduceOpensTheNamedGenericCache)
{
    const std::string folder = m_pLocator->Folder() + "/a/b";
    Locator().m_StoragePath = std::u16string(folder.begin(), folder.end()) + u"/";
    pz::shared_ptr<dp::cache::ICache> made = CPersistentOnlineCache::Produce(
        6, 3, 2048, 5, &TTileIdOps64::GetLevel64, &TTileIdOps64::BuildParentId64, &TTileIdOps64::BuildID64,
        &TTileIdOps64::UnbuildID64, 15);
    ASSERT_TRUE(made);
    auto* cache = dynamic_cast<CPersistentOnlineCache*>(made.get());
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(Exists(folder + "/prv6_prm3.toc"));
    EXPECT_TRUE(Exists(folder + "/prv6_prm3.bin"));
    const dp::cache::TCacheParams& params = cache->GetStorage().GetParameters();
    EXPECT_EQ(params.m_version, 5u);
    EXPECT_EQ(params.m_pageSize, 2048u);
    EXPECT_EQ(params.m_zonesCacheSize, 256u) << "0 asks for the default";
    EXPECT_EQ(params.m_fullCoverageMinLevel, 15u);
    EXPECT_EQ(params.m_getLevel, &TTileIdOps64::GetLevel64);
    EXPECT_EQ(params.m_buildId, &TTileIdOps64::BuildID64);
    pz::shared_ptr<qortest::RecordingCacheListener> listener = pz::make_shared<qortest::RecordingCacheListener>();
    made->AddListener(listener, 3);
    ASSERT_TRUE(bool(params.m_outOfSpace));
    params.m_outOfSpace();
    EXPECT_EQ(listener->Heard(), std::vector<std::string>{"full"});

    pz::shared_ptr<dp::cache::ICache> stand = pz::make_shared<qortest::MemoryOnlineCache>(6);
    CPersistentOnlineCache::SetCreateCallback([&](const dp::cache::TOnlineCacheRequest&) { return stand; });
    EXPECT_EQ(CPersistentOnlineCache::Produce(6, 4, 1024, 2, &TTileIdOps64::GetLevel64, &TTileIdOps64::BuildParentId64,
                                              &TTileIdOps64::BuildID64, &TTileIdOps64::UnbuildID64, 17)
                  .get(),
              stand.get());
    CPersistentOnlineCache::RemoveCreateCallback();
    EXPECT_FALSE(Exists(folder + "/prv6_prm4.toc"));
}

bool OtherUnbuild(uint64, uint32&, uint32&, uint32&) { return false; }

// The generic cache decomposes ids with the 64-bit unbuild: any other function handed in would go
// unused, and is reported.
TEST_F(PersistentOnlineCacheTest, OnlyTheSixtyFourBitUnbuildIsTaken)
{
    const struct {
        dp::cache::TUnbuildIdFn unbuild;
        size_t assertions;
    } cases[] = {{&TTileIdOps64::UnbuildID64, 0}, {&OtherUnbuild, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assertions);
        qortest::ScopedCaptureLog log;
        auto cache = pz::make_shared<CPersistentOnlineCache>(6, 3, &TTileIdOps64::GetLevel64,
                                                             &TTileIdOps64::BuildParentId64);
        ASSERT_TRUE(cache);
        EXPECT_TRUE(cache->Init(&TTileIdOps64::BuildID64, c.unbuild, 1024, 2, 17));
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), c.assertions);
        if (c.assertions) {
            EXPECT_EQ(asserted[0].substr(asserted[0].find('|') + 1), "unbuild == &qttools::TTileIdOps64::UnbuildID64");
        }
    }
}

// A folder that cannot be made leaves the provider without a cache, with one error line.
TEST_F(PersistentOnlineCacheTest, CacheThatCannotOpenIsNotHandedOut)
{
    const std::string blocker = m_pLocator->Folder() + "/file";
    std::ofstream(blocker) << "x";
    const std::string folder = blocker + "/sub/";
    Locator().m_StoragePath = std::u16string(folder.begin(), folder.end());
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(CPersistentOnlineCache::Produce(6, 3, 1024, 2, &TTileIdOps64::GetLevel64,
                                                 &TTileIdOps64::BuildParentId64, &TTileIdOps64::BuildID64,
                                                 &TTileIdOps64::UnbuildID64, 17));
    const auto lines = log.Matching("Init cache failed for provider id 6, param id 3.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, int(pz::Log::eError));
    EXPECT_NE(lines[0].text.find("<DataProvider><"), std::string::npos);
}

// The storage operations over the generic cache: the size of a look-up only for a cached tile,
// trimming and sizes only for the cache's own page file.
TEST_F(PersistentOnlineCacheTest, StorageOperationsMapOntoTheGenericCache)
{
    pz::shared_ptr<CPersistentOnlineCache> cache = MakePersistent(6, 3);
    ASSERT_TRUE(cache);
    uint32 stamp = 7, size = 99;
    EXPECT_FALSE(cache->IsTileCached(kTile, stamp, &size));
    EXPECT_EQ(size, 99u) << "written only for a cached tile";
    EXPECT_FALSE(cache->IsTileExpected(kTile)) << "offline";
    Online(6);
    EXPECT_TRUE(cache->IsTileExpected(kTile));

    const std::string record = payloadwriter::WriteTileRecord(kTile, "", std::string(3000, 'p'));
    ASSERT_TRUE(cache->SaveTile(kTile, kStamp, qortest::BytesStream(record)));
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, &size));
    EXPECT_EQ(stamp, kStamp);
    EXPECT_EQ(size, uint32(record.size()));
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, nullptr));
    EXPECT_FALSE(cache->IsTileExpected(kTile)) << "cached";
    ASSERT_TRUE(cache->UpdateTileStamp(kTile, kStamp + 5));
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, &size));
    EXPECT_EQ(stamp, kStamp + 5);
    uint64 zone = 0;
    uint32 zoneStamp = 0;
    uint64 expectedZone = 0;
    uint32 expectedStamp = 0;
    EXPECT_EQ(cache->IsTileZoneCached(kTile, zone, zoneStamp),
              cache->GetStorage().IsTileZoneCached(kTile, expectedZone, expectedStamp));
    EXPECT_EQ(zone, TTileIdOps64::BuildParentId64(kTile, 3));

    const std::string bin = CachePath("prv6_prm3.bin");
    const std::u16string own(bin.begin(), bin.end());
    EXPECT_EQ(std::string(pz::StringA(cache->GetCacheFileType()).GetPtr()), "bin");
    const int64 size0 = cache->GetCacheFileSize(own.c_str());
    EXPECT_EQ(size0, int64(cache->GetStorage().GetStorageDiskSize()));
    EXPECT_GT(size0, 512);
    const std::string tocPath = CachePath("prv6_prm3.toc");
    for (const std::u16string& other : {std::u16string(tocPath.begin(), tocPath.end()), std::u16string(u"/x.bin")}) {
        EXPECT_EQ(cache->GetCacheFileSize(other.c_str()), -1);
        EXPECT_EQ(cache->TrimCache(other.c_str(), 1.0, 0), (pz::pair<uint64, uint64>(0, 0)));
        EXPECT_TRUE(cache->IsTileCached(kTile, stamp, &size)) << "nothing trimmed";
        EXPECT_EQ(cache->GetCacheFileSize(own.c_str()), size0);
    }
    // A cache this small keeps its tiles: the first call plans, the second cuts the free end.
    const uint64 last = TTileIdOps64::BuildID64(6, 3, 4);
    const std::string big = payloadwriter::WriteTileRecord(last, "", std::string(5000, 'q'));
    ASSERT_TRUE(cache->SaveTile(last, kStamp, qortest::BytesStream(big)));
    ASSERT_TRUE(cache->GetStorage().DelCachedTile(last));
    const int64 size1 = cache->GetCacheFileSize(own.c_str());
    EXPECT_EQ(cache->TrimCache(own.c_str(), 0.5, 0), (pz::pair<uint64, uint64>(1, 0)));
    const pz::pair<uint64, uint64> trimmed = cache->TrimCache(own.c_str(), 0.5, 0);
    EXPECT_EQ(trimmed.first, 1u) << "finished without a time limit";
    EXPECT_EQ(int64(trimmed.second), size1 - size0);
    EXPECT_EQ(cache->GetCacheFileSize(own.c_str()), size0);
    EXPECT_TRUE(cache->IsTileCached(kTile, stamp, &size));
}

// A trim of a 1 ms budget over thousands of one-page tiles runs out of time (code 2, nothing freed
// yet) before it finishes (code 1) with the bytes it cut from the page file.
TEST_F(PersistentOnlineCacheTest, TrimOutOfTimeThenFinished)
{
    pz::shared_ptr<CPersistentOnlineCache> cache = MakePersistent(6, 3);
    ASSERT_TRUE(cache);
    const std::string payload(700, 'p');
    for (uint32 i = 0; i < 6000; ++i) {
        const uint64 id = TTileIdOps64::BuildID64(i % 64, i / 64, 13);
        ASSERT_TRUE(cache->SaveTile(id, kStamp, qortest::BytesStream(payloadwriter::WriteTileRecord(id, "", payload))))
            << i;
    }
    const std::string bin = CachePath("prv6_prm3.bin");
    const std::u16string own(bin.begin(), bin.end());
    const int64 before = cache->GetCacheFileSize(own.c_str());
    uint64 freed = 0;
    int outOfTime = 0;
    pz::pair<uint64, uint64> answer(0, 0);
    for (int calls = 0; calls < 1000000 && answer.first != 1; ++calls) {
        answer = cache->TrimCache(own.c_str(), 0.5, 1);
        ASSERT_TRUE(answer.first == 1 || answer.first == 2) << answer.first;
        outOfTime += answer.first == 2;
        freed += answer.second;
    }
    ASSERT_EQ(answer.first, 1u) << "the trim never ended";
    EXPECT_GE(outOfTime, 1);
    EXPECT_GT(freed, 0u);
    EXPECT_EQ(int64(freed), before - cache->GetCacheFileSize(own.c_str()));
}

// The first dataset (empty cache or stamp 0) takes the record's page size, deleting what was
// stored; a record without storage settings, or a known dataset over stored data, keeps the cache.
// The record is tile 1, stamped with the expiry in seconds, which GetInfo reads back.
TEST_F(PersistentOnlineCacheTest, SaveInfoRebuildsOnlyForTheFirstDataset)
{
    const struct {
        const char* what;
        bool withTile;       // a tile stored before
        bool knownDataset;   // the cache was made over a stored dataset
        int64_t mediumSize;  // the record's storage setting, 0 for none
        uint32 pageSize;     // after
        bool tileKept;
    } cases[] = {
        {"empty cache, 40,000-byte tiles", false, false, 40000, 40448, false},
        {"stamp 0 over data", true, false, 40000, 40448, false},
        {"no storage settings", true, false, 0, 1024, true},
        {"known dataset over data", true, true, 40000, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CPersistentOnlineCache> cache = MakePersistent(6, 3);
        ASSERT_TRUE(cache);
        if (c.knownDataset) {
            ASSERT_TRUE(Answer(*cache, kStamp - 100, 60, qortest::StoredInfoRecord(kStamp - 100, 60)));
            cache.reset();
            cache = MakePersistent(6, 3);
            ASSERT_TRUE(cache);
            ASSERT_EQ(cache->GetDatasetTimestamp(), kStamp - 100);
        }
        const std::string tile = payloadwriter::WriteTileRecord(kTile, "", "TILE");
        if (c.withTile) {
            ASSERT_TRUE(cache->SaveTile(kTile, kStamp, qortest::BytesStream(tile)));
        }
        const std::string record = qortest::StoredInfoRecord(kStamp, 3600, c.mediumSize, true);
        const int64 before = qortest::StoredCacheWallUs();
        ASSERT_TRUE(Answer(*cache, kStamp, 3600, record));
        EXPECT_EQ(cache->GetStorage().GetParameters().m_pageSize, c.pageSize);
        uint32 stamp = 0;
        EXPECT_EQ(cache->IsTileCached(kTile, stamp, nullptr), c.tileKept && c.withTile);

        pz::BinMem stored;
        ASSERT_TRUE(cache->GetStorage().GetCachedTile(1, stored, stamp));
        EXPECT_EQ(qortest::StreamText(stored), record);
        EXPECT_EQ(int64(stamp), cache->GetExpiry().GetTimestamp());
        EXPECT_GE(int64(stamp), before / 1000000 + 3602);
        uint32 timestamp = 0;
        pz::Time expiry;
        bool hash = false;
        cache->GetInfo(timestamp, expiry, hash);
        EXPECT_EQ(timestamp, kStamp);
        EXPECT_EQ(expiry.GetTimestamp(), int64(stamp));
        EXPECT_TRUE(hash);
        cache.reset();
        cache = MakePersistent(6, 3);
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->GetDatasetTimestamp(), kStamp) << "read back at the next start";
        cache->GetStorage().DeleteStoredCache();
    }
}

// A rebuild whose reopen fails fails the save (the info is asked for again) and leaves the cache
// without storage: every operation answers as for a closed cache, and each later save tries the
// reopen again, so that once the folder can be made the cache recovers with the record's pages.
TEST_F(PersistentOnlineCacheTest, RebuildThatCannotReopenFailsTheSave)
{
    pz::shared_ptr<CPersistentOnlineCache> cache = MakePersistent(6, 3);
    ASSERT_TRUE(cache);
    const std::string record = qortest::StoredInfoRecord(kStamp, 60, 40000);
    // The folder becomes a file: the files can be deleted but not made again.
    std::filesystem::remove_all(m_pLocator->Folder());
    std::ofstream(m_pLocator->Folder()) << "x";
    EXPECT_FALSE(cache->SaveInfo(qortest::BytesStream(record)));
    EXPECT_FALSE(cache->GetStorage().IsOpen());
    EXPECT_FALSE(cache->SaveInfo(qortest::BytesStream(record)));
    uint32 stamp = 0;
    EXPECT_FALSE(cache->IsTileCached(kTile, stamp, nullptr));
    pz::BinMem out;
    EXPECT_FALSE(cache->GetTile(kTile, 3, out, false));
    EXPECT_EQ(cache->GetCacheFileSize(u"/x.bin"), -1);

    std::filesystem::remove(m_pLocator->Folder());
    std::filesystem::create_directories(m_pLocator->Folder());
    ASSERT_TRUE(cache->SaveInfo(qortest::BytesStream(record)));
    ASSERT_TRUE(cache->GetStorage().IsOpen());
    EXPECT_EQ(cache->GetStorage().GetParameters().m_pageSize, 40448u);
    pz::BinMem stored;
    ASSERT_TRUE(cache->GetStorage().GetCachedTile(1, stored, stamp));
    EXPECT_EQ(qortest::StreamText(stored), record);
    EXPECT_TRUE(Exists(CachePath("prv6_prm3.bin")));
}

// A stored record that is no info record reads as no dataset; the expiry comes from the stamp.
TEST_F(PersistentOnlineCacheTest, GetInfoOfMissingOrBrokenRecord)
{
    pz::shared_ptr<CPersistentOnlineCache> cache = MakePersistent(6, 3);
    ASSERT_TRUE(cache);
    uint32 timestamp = 5;
    pz::Time expiry(77);
    bool hash = true;
    cache->GetInfo(timestamp, expiry, hash);
    EXPECT_EQ(timestamp, 0u);
    EXPECT_EQ(expiry.GetTime(), 77) << "kept when nothing is stored";
    EXPECT_TRUE(hash);
    const std::string broken = "\x03\x08";
    ASSERT_TRUE(cache->GetStorage().AddCachedTile(1, qortest::BytesStream(broken), 2, kStamp));
    timestamp = 5;
    cache->GetInfo(timestamp, expiry, hash);
    EXPECT_EQ(timestamp, 0u);
    EXPECT_EQ(expiry.GetTimestamp(), int64(kStamp));
}

} // namespace PersistentOnlineCache_test
} // namespace
