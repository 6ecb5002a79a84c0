#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/CaptureLog.h"
#include "support/GenericTilesCacheTestSupport.h"

#include <Platform/IO/BinFileWriteFail.h>
#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace GenericTilesCacheMaintenance_test {

using dp::cache::CGenericTilesCache;
using dp::cache::TCacheParams;
using qortest::CacheAccess;
using qttools::TTileIdOps64;

constexpr uint32 kPage = 1024;

pz::BinMem Bytes(uint32 n, uint32 seed)
{
    pz::BinMem mem;
    for (uint32 i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(seed + i * 3);
        mem.Write(&b, 1);
    }
    mem.SeekStart();
    return mem;
}

// Level 13: sixteen tiles to a zone.
uint64 Tile(uint32 i) { return TTileIdOps64::BuildID64(i % 16, i / 16, 13); }

class GenericTilesCacheMaintenance : public qortest::GenericTilesCacheTest {
protected:
    bool Open(CGenericTilesCache& c)
    {
        TCacheParams p = CGenericTilesCache::DefaultParams();
        p.m_pageSize = kPage;
        const std::u16string folder(m_Folder.begin(), m_Folder.end());
        const bool ok = c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"cache"), p);
        if (ok)
            c.GetImpl()->Stop();
        return ok;
    }
    // n tiles of 1 to 3 pages, committed.
    void Fill(CGenericTilesCache& c, uint32 n)
    {
        for (uint32 i = 0; i < n; ++i)
            ASSERT_TRUE(c.AddCachedTile(Tile(i), Bytes(500 + i * 37 % 2500, i), 500 + i * 37 % 2500, i)) << i;
        c.GetImpl()->CommitCacheToStorage(false);
    }
    static bool Sql(CGenericTilesCache& c, const std::string& sql)
    {
        return CacheAccess::Database(*c.GetImpl())->Execute(sql.c_str());
    }
    static bool Has(CGenericTilesCache& c, uint64 id)
    {
        uint32 size = 0, stamp = 0;
        return c.IsTileCached(id, size, stamp);
    }
};

TEST_F(GenericTilesCacheMaintenance, IntegrityCheckOfAHealthyCacheLogsTheFillFactor)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 40);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(c.IntegrityCheck());
        const auto fill = log.Matching("Cache fill factor = ");
        ASSERT_EQ(fill.size(), 1u);
        EXPECT_EQ(fill[0].level, pz::Log::eInfo);
        EXPECT_TRUE(log.Matching("Low fill factor").empty());
        EXPECT_TRUE(log.Matching("Consistency check failed").empty());
    }
    // Half the tiles gone and one rewritten at another size, not yet committed: the check
    // judges the zones as they are. The free pages leave the file mostly empty.
    for (uint32 i = 0; i < 40; i += 2)
        ASSERT_TRUE(c.DelCachedTile(Tile(i)));
    ASSERT_TRUE(c.AddCachedTile(Tile(1), Bytes(2100, 9), 2100, 9));
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(c.IntegrityCheck());
    const auto low = log.Matching("Low fill factor: data: ");
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].level, pz::Log::eInfo);
}

struct TDamageCase {
    const char* name;
    const char* sql; // %z: the zone of tile 0, %o: a zone without tiles
    int stage;
};

class GenericTilesCacheIntegrity : public GenericTilesCacheMaintenance, public ::testing::WithParamInterface<TDamageCase> {};

// A damaged row fails the check at its stage, reported in the last error and the log.
TEST_P(GenericTilesCacheIntegrity, ReportsTheStage)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 40);
    std::string sql = GetParam().sql;
    const std::string zone = std::to_string(CacheAccess::ZoneOf(*c.GetImpl(), Tile(0)));
    sql.replace(sql.find("%z"), 2, zone);
    if (sql.find("%o") != std::string::npos)
        sql.replace(sql.find("%o"), 2, std::to_string(CacheAccess::ZoneOf(*c.GetImpl(), Tile(1000))));
    ASSERT_TRUE(Sql(c, sql));
    ClearLastError();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(c.IntegrityCheck());
    EXPECT_EQ(LastError(), std::make_pair(33, GetParam().stage));
    EXPECT_NE(OneError(log, "Consistency check failed").find("Consistency check failed at: " + std::to_string(GetParam().stage)),
              std::string::npos);
    EXPECT_EQ(log.Matching("could not run \"select all zones\" query").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    All, GenericTilesCacheIntegrity,
    ::testing::Values(TDamageCase{"NoZonesTable", "ALTER TABLE Zones RENAME TO Z2 /* %z */", 0},
                      // The zone lives in memory with the true size.
                      TDamageCase{"SizeDiffersFromTheLiveZone",
                                  "UPDATE Zones SET tiles=substr(tiles,1,12)||x'01000000'||substr(tiles,17) WHERE zone_id=%z", 5},
                      TDamageCase{"BrokenBlob", "UPDATE Zones SET tiles=x'010203040506070809' WHERE zone_id=%z", 2},
                      TDamageCase{"TileOfAnotherZone", "UPDATE Zones SET zone_id=%o WHERE zone_id=%z", 3},
                      TDamageCase{"OnePageTooMany", "UPDATE Zones SET storage_pages=storage_pages+1 WHERE zone_id=%z", 6}),
    [](const ::testing::TestParamInfo<TDamageCase>& i) { return std::string(i.param.name); });

// A tile whose bytes were damaged fails at stage 4; a page file that ends short of the storage
// end, past pages no row needs, fails at stage 7.
TEST_F(GenericTilesCacheMaintenance, IntegrityCheckUnreadableTileAndShortFile)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 40);
    ASSERT_TRUE(c.DelCachedTile(Tile(39)));
    c.CloseCache();
    std::vector<unsigned char> bin = BinBytes();
    bin[dp::cache::CGenericTilesCacheImpl::kHeaderSize] ^= 0xFF;
    WriteBin(bin);
    ASSERT_TRUE(Open(c));
    EXPECT_FALSE(c.IntegrityCheck());
    EXPECT_EQ(LastError(), std::make_pair(33, 4));
    c.CloseCache();

    ASSERT_TRUE(Open(c));
    // The damaged tile is gone by now; the free pages at the end are cut from the file.
    c.GetImpl()->CommitCacheToStorage(false);
    ASSERT_TRUE(c.IntegrityCheck());
    std::filesystem::resize_file(File("cache.bin"), c.GetStorageDiskSize() - kPage);
    EXPECT_FALSE(c.IntegrityCheck());
    EXPECT_EQ(LastError(), std::make_pair(33, 7));
}

// A page file whose read at one offset lets something happen once that read is done.
class AfterReadBinFile : public pz::BinFile {
public:
    AfterReadBinFile(long at, std::function<void()> after) : m_At(at), m_After(std::move(after)) {}
    unsigned long Read(void* dst, unsigned long n) override
    {
        const long at = Tell();
        const unsigned long got = pz::BinFile::Read(dst, n);
        if (m_After && at == m_At) {
            const std::function<void()> after = std::move(m_After);
            m_After = nullptr;
            after();
        }
        return got;
    }

private:
    long m_At;
    std::function<void()> m_After;
};

// A trim that cuts the free end of the file while the check reads the pages does not make the
// check fail on the pages cut.
TEST_F(GenericTilesCacheMaintenance, IntegrityCheckSkipsPagesATrimCutMeanwhile)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 40);
    for (uint32 i = 36; i < 40; ++i)
        ASSERT_TRUE(c.DelCachedTile(Tile(i)));
    c.GetImpl()->CommitCacheToStorage(false);
    dp::cache::CGenericTilesCacheImpl& impl = *c.GetImpl();
    const uint64 end = c.GetStorageDiskSize();
    // The cache is too small to trim: the first call plans nothing, the second cuts the free end.
    ASSERT_TRUE(CacheAccess::Install(impl, new AfterReadBinFile(static_cast<long>(end - kPage), [&] {
        EXPECT_TRUE(impl.TrimStorage(0.5, 0, false, false).first);
        EXPECT_TRUE(impl.TrimStorage(0.5, 0, false, false).first);
    })));
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(c.IntegrityCheck());
    EXPECT_LT(c.GetStorageDiskSize(), end - kPage);
}

// A page file whose first write of n bytes lets something happen first, at its own position.
class BeforeWriteBinFile : public pz::BinFile {
public:
    BeforeWriteBinFile(unsigned long n, std::function<void()> before) : m_N(n), m_Before(std::move(before)) {}
    unsigned long Write(const void* src, unsigned long n) override
    {
        if (m_Before && n == m_N) {
            const std::function<void()> before = std::move(m_Before);
            m_Before = nullptr;
            const long at = Tell();
            before();
            Seek(at, pz::Stream::eSeekStart);
        }
        return pz::BinFile::Write(src, n);
    }

private:
    unsigned long m_N;
    std::function<void()> m_Before;
};

// A tile written between the reopening and the write-back of the kept copies is newer than its
// kept copy, which must not overwrite it. The write-back starts with the info tile; the newer
// level-0 tile is written just before it.
TEST_F(GenericTilesCacheMaintenance, DropKeepsATileWrittenSinceTheReopening)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(c.AddCachedTile(1, Bytes(100, 1), 100, 11));
    ASSERT_TRUE(c.AddCachedTile(0x80, Bytes(300, 2), 300, 22));
    dp::cache::CGenericTilesCacheImpl& impl = *c.GetImpl();
    bool written = false;
    ASSERT_TRUE(CacheAccess::Install(impl, new BeforeWriteBinFile(100, [&] {
        written = c.AddCachedTile(0x80, Bytes(400, 3), 400, 33);
    })));
    EXPECT_TRUE(impl.DropCache());
    EXPECT_TRUE(written);
    pz::BinMem got;
    uint32 stamp = 0;
    ASSERT_TRUE(c.GetCachedTile(0x80, got, stamp));
    EXPECT_EQ(stamp, 33u);
    EXPECT_EQ(got.GetSize(), 400);
    ASSERT_TRUE(c.GetCachedTile(1, got, stamp));
    EXPECT_EQ(stamp, 11u);
}

// What was not committed is lost; what was stays, and the cache opens again.
TEST_F(GenericTilesCacheMaintenance, SuddenDeathLosesWhatWasNotCommitted)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 20);
    for (uint32 i = 100; i < 110; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Bytes(700, i), 700, i));
    {
        qortest::ScopedCaptureLog log;
        c.SuddenDeath();
        const auto lines = log.Matching("Sudden death close");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    }
    EXPECT_FALSE(c.IsOpen());
    c.CloseCache();
    ASSERT_TRUE(Open(c));
    for (uint32 i = 0; i < 20; ++i)
        EXPECT_TRUE(Has(c, Tile(i))) << i;
    for (uint32 i = 100; i < 110; ++i)
        EXPECT_FALSE(Has(c, Tile(i))) << i;
}

TEST_F(GenericTilesCacheMaintenance, DeleteStoredCacheRemovesBothFiles)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 5);
    EXPECT_TRUE(c.GetImpl()->DeleteCacheDb());
    EXPECT_FALSE(std::filesystem::exists(File("cache.toc")));
    EXPECT_FALSE(std::filesystem::exists(File("cache.bin")));
    EXPECT_FALSE(c.IsOpen());
    // Nothing left to delete: both deletions fail.
    EXPECT_FALSE(c.GetImpl()->DeleteCacheDb());
    c.CloseCache();
    ASSERT_TRUE(Open(c));
    // The page file alone is missing: the AND fails.
    ASSERT_TRUE(c.AddCachedTile(Tile(1), Bytes(10, 1), 10, 1));
    c.GetImpl()->CloseCache(false);
    std::filesystem::remove(File("cache.bin"));
    EXPECT_FALSE(c.GetImpl()->DeleteCacheDb());
    EXPECT_FALSE(std::filesystem::exists(File("cache.toc")));
    c.DeleteStoredCache();
}

// A cache without its working object (never opened, closed, or its reopen failed) has nothing
// to trim or delete: a trim finishes freeing nothing, a delete does nothing.
TEST_F(GenericTilesCacheMaintenance, TrimAndDeleteOfAClosedCacheDoNothing)
{
    CGenericTilesCache never;
    EXPECT_EQ(never.TrimStorage(0.5, 0, true, true), (pz::pair<bool, unsigned long>(true, 0)));
    never.DeleteStoredCache();
    CGenericTilesCache closed;
    ASSERT_TRUE(Open(closed));
    Fill(closed, 5);
    closed.CloseCache();
    EXPECT_EQ(closed.TrimStorage(0.5, 0, true, true), (pz::pair<bool, unsigned long>(true, 0)));
    closed.DeleteStoredCache();
    EXPECT_TRUE(std::filesystem::exists(File("cache.bin"))) << "nothing deleted";
    EXPECT_FALSE(closed.IsOpen());
}

// The zones cache as it counts itself, plus the free list: (64 slots a node + map slots) x 8.
TEST_F(GenericTilesCacheMaintenance, MemAllocCountsZonesAndFreeListNodes)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(c.GetMemAlloc(), CacheAccess::ZonesMemSize(*c.GetImpl()) + (64 + 1) * 8);
    for (uint32 i = 0; i < 100; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Bytes(900, i), 900, i));
    for (uint32 i = 0; i < 100; ++i)
        ASSERT_TRUE(c.DelCachedTile(Tile(i)));
    ASSERT_EQ(CacheAccess::FreePages(*c.GetImpl()).size(), 100u);
    const pz::deque<int64>& list = CacheAccess::FreePages(*c.GetImpl());
    const std::size_t nodes = static_cast<std::size_t>(list._finish.node - list._start.node) + 1;
    const std::size_t mapSlots = static_cast<std::size_t>(list._map_end - list._map);
    EXPECT_GE(nodes, 2u);
    EXPECT_EQ(c.GetMemAlloc(), CacheAccess::ZonesMemSize(*c.GetImpl()) + (nodes * 64 + mapSlots) * 8);
}

// A read that drops a zone's only tile as damaged empties the zone: its row goes with it, or the
// next open would bring the tile back (and the check would fail on it).
TEST_F(GenericTilesCacheMaintenance, DamagedLastTileTakesItsRowAlong)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(c.AddCachedTile(Tile(0), Bytes(500, 1), 500, 1));
    c.CloseCache();
    std::vector<unsigned char> bin = BinBytes();
    bin[dp::cache::CGenericTilesCacheImpl::kHeaderSize] ^= 0xFF;
    WriteBin(bin);
    ASSERT_TRUE(Open(c));
    pz::BinMem out;
    uint32 stamp = 0;
    EXPECT_FALSE(c.GetCachedTile(Tile(0), out, stamp));
    c.CloseCache();
    ASSERT_TRUE(Open(c));
    EXPECT_FALSE(Has(c, Tile(0)));
    EXPECT_TRUE(c.IntegrityCheck());
}

// Every write cut short with N = 1: adds fail; N = 0 restores plain writes.
TEST_F(GenericTilesCacheMaintenance, RandomOutOfSpaceCutsWritesUntilReset)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 3);
    c.RandomOutOfSpace(1);
    EXPECT_NE(dynamic_cast<pz_test::BinFile_WriteFail*>(&CacheAccess::Storage(*c.GetImpl())), nullptr);
    for (uint32 i = 10; i < 20; ++i)
        EXPECT_FALSE(c.AddCachedTile(Tile(i), Bytes(2000, i), 2000, i)) << i;
    c.RandomOutOfSpace(0);
    EXPECT_EQ(dynamic_cast<pz_test::BinFile_WriteFail*>(&CacheAccess::Storage(*c.GetImpl())), nullptr);
    for (uint32 i = 10; i < 20; ++i)
        EXPECT_TRUE(c.AddCachedTile(Tile(i), Bytes(2000, i), 2000, i)) << i;
    for (uint32 i = 0; i < 3; ++i)
        EXPECT_TRUE(Has(c, Tile(i))) << i;
    c.GetImpl()->CommitCacheToStorage(false);
    EXPECT_TRUE(c.IntegrityCheck());
}

} // namespace GenericTilesCacheMaintenance_test
} // namespace
