#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/GenericTilesCacheTestSupport.h"

#include <Platform/Strings/Crc.h>
#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace GenericTilesCacheAccess_test {

using dp::cache::CGenericTilesCache;
using dp::cache::CGenericTilesCacheImpl;
using dp::cache::TCacheParams;
using qortest::CacheAccess;
using qortest::HeldLookup;
using qttools::TTileIdOps64;
using Bytes = std::vector<unsigned char>;

pz::BinMem Payload(uint32 n, unsigned char seed)
{
    pz::BinMem mem;
    for (uint32 i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(seed + i * 13);
        mem.Write(&b, 1);
    }
    mem.SeekStart();
    return mem;
}

Bytes Content(const pz::BinMem& mem) { return Bytes(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize()); }

// Level 13 tiles: four columns share a zone (level 11).
uint64 Tile(uint32 x, uint32 y = 0, uint32 level = 13) { return TTileIdOps64::BuildID64(x, y, level); }

class GenericTilesCacheAccess : public qortest::GenericTilesCacheTest {
public:
    // For the scenarios of the tables.
    using qortest::GenericTilesCacheTest::File;
    using qortest::GenericTilesCacheTest::OneError;

    static TCacheParams Params(uint32 zones = 0, uint32 version = 7)
    {
        TCacheParams p = CGenericTilesCache::DefaultParams();
        p.m_version = version;
        p.m_pageSize = 1024;
        p.m_zonesCacheSize = zones ? zones : 256;
        return p;
    }
    // The commit timer is stopped unless kept: the tests commit by hand.
    bool Open(CGenericTilesCache& c, const TCacheParams& params = Params(), bool keepTimer = false)
    {
        const std::u16string folder(m_Folder.begin(), m_Folder.end());
        const bool ok = c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"cache"), params);
        if (ok && !keepTimer)
            Impl(c).Stop();
        return ok;
    }
    // One number from the ".toc" through a connection of the test's own; -1 when there is none.
    long long TocInt(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        long long v = -1;
        if (sqlite3_open(File("cache.toc").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                v = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return v;
    }
    bool TocExec(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(File("cache.toc").c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    long long ZoneRows() const { return TocInt("select count(*) from Zones"); }
    std::string ZoneRow(unsigned long zone, const char* column) const
    {
        return std::to_string(TocInt(std::string("select ") + column + " from Zones where zone_id=" + std::to_string(zone)));
    }
    static CGenericTilesCacheImpl& Impl(CGenericTilesCache& c) { return *c.GetImpl(); }
    // A closed cache whose one zone row (that of Tile(0, 0, 11)) lists Tile(1) and Tile(2).
    void WriteTwoTiles()
    {
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        ASSERT_TRUE(Add(c, Tile(1), 10, 1));
        ASSERT_TRUE(Add(c, Tile(2), 10, 1));
    }
    static std::vector<int64> FreeList(CGenericTilesCache& c)
    {
        const auto& list = CacheAccess::FreePages(Impl(c));
        return std::vector<int64>(list.begin(), list.end());
    }
    static bool Add(CGenericTilesCache& c, uint64 id, uint32 n, uint32 stamp, unsigned char seed = 1)
    {
        return c.AddCachedTile(id, Payload(n, seed), n, stamp);
    }
    // The tile's payload and stamp, or empty with stamp ~0 when it cannot be read.
    static std::pair<Bytes, uint32> Get(CGenericTilesCache& c, uint64 id)
    {
        pz::BinMem out;
        uint32 stamp = 0;
        if (!c.GetCachedTile(id, out, stamp))
            return {Bytes(), ~0u};
        return {Content(out), stamp};
    }
};

TEST_F(GenericTilesCacheAccess, DefaultsAndNewCache)
{
    const TCacheParams d = CGenericTilesCache::DefaultParams();
    EXPECT_EQ(d.m_version, 0u);
    EXPECT_EQ(d.m_pageSize, 4096u);
    EXPECT_EQ(d.m_zonesCacheSize, 256u);
    EXPECT_EQ(d.m_fullCoverageMinLevel, 17u);
    EXPECT_EQ(d.m_buildId(5, 3, 14), TTileIdOps64::BuildID64(5, 3, 14));
    EXPECT_EQ(d.m_getLevel(Tile(1, 1, 18)), 18u);
    uint32 x = 0, y = 0, l = 0;
    d.m_unbuildId(Tile(9, 4, 15), x, y, l);
    EXPECT_EQ(x, 9u);
    EXPECT_EQ(y, 4u);
    EXPECT_EQ(l, 15u);

    CGenericTilesCache c;
    EXPECT_FALSE(c.IsOpen());
    ASSERT_TRUE(Open(c, Params(), true));
    EXPECT_TRUE(c.IsOpen());
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.GetStorageDiskSize(), 512u);
    EXPECT_EQ(c.GetParameters().m_pageSize, 1024u);
    EXPECT_EQ(std::u16string(c.GetName().GetString()), u"cache");
    EXPECT_EQ(std::u16string(c.GetStorageFilePath().GetString()), WFile("cache.bin"));
    EXPECT_STREQ(CGenericTilesCache::GetStorageFileType(), "bin");
    EXPECT_TRUE(Impl(c).IsRunning());
    EXPECT_EQ(Impl(c).GetPeriod(), 500u);
    EXPECT_TRUE(Add(c, Tile(1), 10, 1));
    EXPECT_FALSE(c.IsEmpty());
    c.CloseCache();
    EXPECT_FALSE(c.IsOpen());
}

// Zones: levels 0-2 under level 0, 3-6 under 3, 7-10 under 7, 11 and deeper under 11; tile id 1
// alone. The root test looks at the ancestor at the zone level.
TEST_F(GenericTilesCacheAccess, ZonesAndZoneRoot)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    const struct {
        uint64 tile, zone;
    } cases[] = {
        {1, 1},
        {Tile(3, 1, 2), Tile(0, 0, 0)},
        {Tile(5, 2, 6), Tile(0, 0, 3)},
        {Tile(17, 9, 10), Tile(2, 1, 7)},
        {Tile(9, 7, 11), Tile(9, 7, 11)},
        {Tile(100, 200, 18), Tile(100 >> 7, 200 >> 7, 11)},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CacheAccess::ZoneOf(Impl(c), k.tile), k.zone) << k.tile;

    const uint64 root = Tile(2, 1, 11);
    uint64 zoneTile = 0;
    uint32 stamp = 0;
    EXPECT_FALSE(c.IsTileZoneCached(Tile(9, 5, 13), zoneTile, stamp));
    EXPECT_EQ(zoneTile, root);
    ASSERT_TRUE(Add(c, root, 0, 44));
    EXPECT_TRUE(c.IsTileZoneCached(Tile(9, 5, 13), zoneTile, stamp));
    EXPECT_EQ(stamp, 44u);
    EXPECT_FALSE(c.IsTileZoneCached(Tile(20, 5, 13), zoneTile, stamp)) << "another zone's root";
}

// An existing cache that cannot be used is dropped and made anew, empty.
TEST_F(GenericTilesCacheAccess, UnusableCacheIsDroppedAndRecreated)
{
    const struct {
        const char* name;
        std::function<void(GenericTilesCacheAccess&)> spoil;
        TCacheParams params;
        unsigned reason;
    } cases[] = {
        {"other version", [](GenericTilesCacheAccess&) {}, Params(0, 8), 1},
        {"empty toc", [](GenericTilesCacheAccess& t) { std::ofstream(t.File("cache.toc"), std::ios::trunc); },
         Params(), 1},
        {"no bin", [](GenericTilesCacheAccess& t) { std::filesystem::remove(t.File("cache.bin")); }, Params(), 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        {
            CGenericTilesCache c;
            ASSERT_TRUE(Open(c));
            ASSERT_TRUE(Add(c, Tile(1), 3000, 5));
        }
        k.spoil(*this);
        qortest::ScopedCaptureLog log;
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c, k.params));
        const std::vector<qortest::LogLine> drops = log.Matching("Drop cache");
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].level, pz::Log::eWarning);
        EXPECT_EQ(qortest::LoggedMessage(drops[0]),
                  "<DataProvider><dp::cache::CGenericTilesCacheImpl::OpenCache> Drop cache cache, reason " +
                      std::to_string(k.reason));
        EXPECT_TRUE(c.IsEmpty());
        EXPECT_EQ(Get(c, Tile(1)).second, ~0u);
        EXPECT_EQ(ZoneRows(), 0);
        c.CloseCache();
        std::filesystem::remove(File("cache.toc"));
        std::filesystem::remove(File("cache.bin"));
    }
}

// Deleting closes without commit and removes both files; the result is the AND of both.
TEST_F(GenericTilesCacheAccess, DeleteCacheDbRemovesBothFiles)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(1), 10, 1));
    EXPECT_TRUE(Impl(c).DeleteCacheDb());
    EXPECT_FALSE(Impl(c).IsOpen());
    EXPECT_FALSE(std::filesystem::exists(File("cache.toc")));
    EXPECT_FALSE(std::filesystem::exists(File("cache.bin")));
    ASSERT_TRUE(Open(c));
    std::filesystem::remove(File("cache.bin"));
    EXPECT_FALSE(Impl(c).DeleteCacheDb()) << "the page file was already gone";
    EXPECT_FALSE(std::filesystem::exists(File("cache.toc")));
}

// A new cache whose files cannot be made fails with the step in the last error.
TEST_F(GenericTilesCacheAccess, FailedOpenRecordsItsStep)
{
    ASSERT_TRUE(std::filesystem::create_directory(File("cache.bin")));
    qortest::ScopedCaptureLog log;
    CGenericTilesCache c;
    EXPECT_FALSE(Open(c));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(LastError(), std::make_pair(33, 2));
    EXPECT_TRUE(log.Matching("Drop cache").empty());

    std::filesystem::remove(File("cache.bin"));
    std::filesystem::remove(File("cache.toc"));
    ASSERT_TRUE(std::filesystem::create_directory(File("cache.toc")));
    EXPECT_FALSE(Open(c));
    EXPECT_EQ(LastError(), std::make_pair(33, 1));
}

// The timer commits only while changes are pending; zones only read are written at close.
TEST_F(GenericTilesCacheAccess, CommitWritesDirtyZonesAndReadZonesAtClose)
{
    const uint64 a = Tile(1), b = Tile(40);
    const unsigned long zoneA = static_cast<unsigned long>(Tile(0, 0, 11));
    {
        qortest::ScopedSqlTrace trace; // sees the connections opened after it
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        trace.Clear();
        Impl(c).TimerEvent();
        EXPECT_TRUE(trace.texts().empty()) << "nothing pending: no transaction";
        EXPECT_EQ(ZoneRows(), 0);
        ASSERT_TRUE(Add(c, a, 10, 1));
        ASSERT_TRUE(Add(c, b, 10, 1));
        EXPECT_EQ(CacheAccess::Pending(Impl(c)), 2u);
        trace.Clear();
        Impl(c).TimerEvent();
        // Both zones in one transaction.
        std::vector<std::string> kinds;
        for (const std::string& text : trace.texts())
            kinds.push_back(text.substr(0, 6));
        EXPECT_EQ(kinds, (std::vector<std::string>{"BEGIN ", "INSERT", "INSERT", "COMMIT"}));
        EXPECT_EQ(CacheAccess::Pending(Impl(c)), 0u);
        EXPECT_EQ(ZoneRows(), 2);
    }
    ASSERT_TRUE(TocExec("update Zones set accessed_timestamp=5"));
    CGenericTilesCache c;
    {
        qortest::ScopedSqlTrace trace;
        ASSERT_TRUE(Open(c));
        trace.Clear();
        EXPECT_EQ(Get(c, a).second, 1u);
        EXPECT_EQ(trace.texts(), (std::vector<std::string>{"SELECT tiles FROM Zones WHERE zone_id=?"}));
        trace.Clear();
        EXPECT_EQ(Get(c, a).second, 1u);
        EXPECT_TRUE(trace.texts().empty()) << "a cached zone is not read again";
    }
    EXPECT_EQ(CacheAccess::Pending(Impl(c)), 0u);
    Impl(c).TimerEvent();
    EXPECT_EQ(ZoneRow(zoneA, "accessed_timestamp"), "5") << "read only: not the timer's";
    c.CloseCache();
    EXPECT_GT(TocInt("select accessed_timestamp from Zones where zone_id=" + std::to_string(zoneA)), 5);
    EXPECT_EQ(TocInt("select accessed_timestamp from Zones where zone_id=" + std::to_string(Tile(40 >> 2, 0, 11))), 5)
        << "a zone not touched stays";
}

// A flush that fails leaves its zone dirty: a later commit writes it.
TEST_F(GenericTilesCacheAccess, FailedFlushKeepsZoneDirty)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(1), 10, 3));
    ASSERT_TRUE(TocExec("alter table Zones rename to Hidden"));
    {
        qortest::ScopedCaptureLog log;
        Impl(c).CommitCacheToStorage(true);
        EXPECT_EQ(log.Matching("Error updating zone").size(), 1u);
    }
    ASSERT_TRUE(TocExec("alter table Hidden rename to Zones"));
    EXPECT_EQ(ZoneRows(), 0);
    // Dirty, but nothing pending since that commit: the timer leaves it to the next commit.
    EXPECT_EQ(CacheAccess::Pending(Impl(c)), 0u);
    Impl(c).TimerEvent();
    EXPECT_EQ(ZoneRows(), 0);
    Impl(c).CommitCacheToStorage(true);
    EXPECT_EQ(ZoneRows(), 1);
}

// Closing commits the zones, then stores the free list after the last page.
TEST_F(GenericTilesCacheAccess, CloseWritesZonesThenFreeList)
{
    {
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        ASSERT_TRUE(Add(c, Tile(1), 3000, 1));
        ASSERT_TRUE(Add(c, Tile(1), 10, 2));
    }
    const Bytes bin = BinBytes();
    uint64 end = 0;
    uint32 count = 0;
    ASSERT_GE(bin.size(), 16u);
    std::memcpy(&end, bin.data() + 4, 8);
    std::memcpy(&count, bin.data() + 12, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bin.size(), end + 2 * 8);
    EXPECT_EQ(ZoneRows(), 1);
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(Get(c, Tile(1)), std::make_pair(Content(Payload(10, 1)), 2u));
    EXPECT_EQ(FreeList(c).size(), 2u);
}

// A close without commit loses the changes since the last commit and the free list; the cache
// opens again with what was committed.
TEST_F(GenericTilesCacheAccess, CloseWithoutCommitKeepsCommittedTiles)
{
    {
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        ASSERT_TRUE(Add(c, Tile(1), 10, 1));
        Impl(c).CommitCacheToStorage(true);
        ASSERT_TRUE(Add(c, Tile(2), 10, 2));
        ASSERT_TRUE(Add(c, Tile(1), 20, 3));
        Impl(c).CloseCache(false);
    }
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    uint32 size = 0, stamp = 0;
    EXPECT_FALSE(c.IsTileCached(Tile(2), size, stamp));
    EXPECT_TRUE(FreeList(c).empty());
    // Tile 1's committed entry names a page that its replacement took over: it is not served.
    EXPECT_EQ(Get(c, Tile(1)).second, ~0u);
    EXPECT_TRUE(Add(c, Tile(3), 10, 4));
    EXPECT_EQ(Get(c, Tile(3)).second, 4u);
}

// The tile operations, one scenario per row on a fresh cache.
TEST_F(GenericTilesCacheAccess, TileOperations)
{
    using Check = std::function<void(GenericTilesCacheAccess&, CGenericTilesCache&)>;
    const struct {
        const char* name;
        Check run;
    } cases[] = {
        {"add twice keeps the second, frees the first",
         [](GenericTilesCacheAccess&, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(1), 2500, 1, 1));
             EXPECT_TRUE(FreeList(c).empty());
             ASSERT_TRUE(Add(c, Tile(1), 700, 2, 9));
             EXPECT_EQ(Get(c, Tile(1)), std::make_pair(Content(Payload(700, 9)), 2u));
             EXPECT_EQ(FreeList(c), (std::vector<int64>{1536, 2560}));
             uint32 size = 0, stamp = 0;
             EXPECT_TRUE(c.IsTileCached(Tile(1), size, stamp));
             EXPECT_EQ(size, 700u);
         }},
        {"empty tile leaves the output",
         [](GenericTilesCacheAccess&, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(2), 0, 6));
             pz::BinMem out = Payload(4, 3);
             uint32 stamp = 0;
             EXPECT_TRUE(c.GetCachedTile(Tile(2), out, stamp));
             EXPECT_EQ(stamp, 6u);
             EXPECT_EQ(Content(out), Content(Payload(4, 3)));
             uint32 size = 99;
             EXPECT_TRUE(c.IsTileCached(Tile(2), size, stamp));
             EXPECT_EQ(size, 0u);
         }},
        {"failed write leaves the tile absent",
         [](GenericTilesCacheAccess&, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(3), 100, 1));
             ASSERT_TRUE(CacheAccess::Install(Impl(c), new qortest::FailingBinFile(qortest::FailingBinFile::eWrite, 2)));
             qortest::ScopedCaptureLog log;
             // The first write frees the old pages, the second writes the new payload.
             EXPECT_FALSE(Add(c, Tile(3), 100, 2));
             EXPECT_EQ(OneError(log, "Fail writing tile"),
                       "<DataProvider><dp::cache::CGenericTilesCacheImpl::AddCachedTile> Fail writing tile " +
                           std::to_string(Tile(3)) + " to storage data cache.");
             uint32 size = 0, stamp = 0;
             EXPECT_FALSE(c.IsTileCached(Tile(3), size, stamp));
         }},
        {"CRC mismatch removes the entry",
         [](GenericTilesCacheAccess& t, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(4), 100, 1));
             // A payload byte, not the CRC field: the entry passes the validity test.
             pz::BinFile& file = CacheAccess::Storage(Impl(c));
             const unsigned char junk = 0xEE;
             ASSERT_TRUE(file.Seek(512 + 5, pz::Stream::eSeekStart));
             ASSERT_EQ(file.Write(&junk, 1), 1u);
             ASSERT_TRUE(file.Flush());
             const uint32 expected = pz::crc::CRC32(Payload(100, 1).GetBuffer(), 100, 0);
             Bytes bad = Content(Payload(100, 1));
             bad[5] = junk;
             const uint32 computed = pz::crc::CRC32(bad.data(), bad.size(), 0);
             qortest::ScopedCaptureLog log;
             EXPECT_EQ(Get(c, Tile(4)).second, ~0u);
             EXPECT_EQ(t.OneError(log, "toc crc"),
                       "<DataProvider><dp::cache::CGenericTilesCacheImpl::GetCachedTile> error, toc crc " +
                           std::to_string(expected) + " != disk crc " + std::to_string(computed) + ", tile id " +
                           std::to_string(Tile(4)) + ", data name cache.");
             EXPECT_EQ(FreeList(c), (std::vector<int64>{512}));
             uint32 size = 0, stamp = 0;
             EXPECT_FALSE(c.IsTileCached(Tile(4), size, stamp));
         }},
        {"deleting the last tile deletes the zone row",
         [](GenericTilesCacheAccess& t, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(4), 100, 1));
             ASSERT_TRUE(Add(c, Tile(5), 100, 1));
             Impl(c).CommitCacheToStorage(true);
             EXPECT_EQ(t.ZoneRows(), 1);
             EXPECT_TRUE(c.DelCachedTile(Tile(4)));
             EXPECT_FALSE(c.DelCachedTile(Tile(4)));
             Impl(c).CommitCacheToStorage(true);
             EXPECT_EQ(t.ZoneRows(), 1);
             EXPECT_TRUE(c.DelCachedTile(Tile(5)));
             EXPECT_EQ(t.ZoneRows(), 0);
             EXPECT_EQ(FreeList(c), (std::vector<int64>{512, 1536}));
         }},
        {"missing tiles: delete and restamp are false",
         [](GenericTilesCacheAccess&, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(4), 10, 1));
             EXPECT_FALSE(c.DelCachedTile(Tile(5)));
             EXPECT_FALSE(c.UpdateCachedTileStamp(Tile(5), 9));
             EXPECT_EQ(CacheAccess::Pending(Impl(c)), 1u);
             EXPECT_TRUE(c.UpdateCachedTileStamp(Tile(4), 9));
             EXPECT_EQ(Get(c, Tile(4)).second, 9u);
             EXPECT_EQ(CacheAccess::Pending(Impl(c)), 2u);
         }},
        {"relocate rewrites into the lowest free pages",
         [](GenericTilesCacheAccess&, CGenericTilesCache& c) {
             ASSERT_TRUE(Add(c, Tile(8), 1500, 1, 1)); // pages 512, 1536
             ASSERT_TRUE(Add(c, Tile(9), 1500, 1, 2)); // 2560, 3584
             ASSERT_TRUE(c.DelCachedTile(Tile(8)));
             int64 watch = 3584;
             EXPECT_EQ(Impl(c).RelCachedTile(Tile(9), watch), 2u);
             EXPECT_EQ(watch, 0);
             // The committed row still names the old pages: they are freed by the commit of the
             // moved entry, not before.
             EXPECT_TRUE(FreeList(c).empty());
             EXPECT_TRUE(Impl(c).HasHeldPages());
             ASSERT_TRUE(Impl(c).CommitCacheToStorage(true));
             EXPECT_EQ(FreeList(c), (std::vector<int64>{2560, 3584}));
             EXPECT_FALSE(Impl(c).HasHeldPages());
             EXPECT_EQ(Get(c, Tile(9)), std::make_pair(Content(Payload(1500, 2)), 1u));
             ASSERT_TRUE(Add(c, Tile(10), 0, 1));
             EXPECT_EQ(Impl(c).RelCachedTile(Tile(10), watch), 0u);
             EXPECT_EQ(Impl(c).RelCachedTile(Tile(11), watch), 0u);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        {
            CGenericTilesCache c;
            ASSERT_TRUE(Open(c));
            k.run(*this, c);
            c.CloseCache();
        }
        std::filesystem::remove(File("cache.toc"));
        std::filesystem::remove(File("cache.bin"));
    }
}

// An add whose entry cannot be inserted (the zone's list cannot grow) fails alone: the tile after
// it in the list keeps its entry, its pages and its payload.
TEST_F(GenericTilesCacheAccess, FailedInsertLeavesTheNextTile)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    std::vector<uint64> ids; // the 4096 level-17 tiles of one zone
    for (uint32 y = 0; y < 64; ++y)
        for (uint32 x = 0; x < 64; ++x)
            ids.push_back(Tile(x, y, 17));
    std::sort(ids.begin(), ids.end());
    const unsigned long zoneId = CacheAccess::ZoneOf(Impl(c), ids[0]);
    dp::cache::TTZoneTilesInfo* zone = nullptr;
    // Every other tile, until the list is full and too large for any other request of the add.
    for (std::size_t i = 0; i < ids.size(); i += 2) {
        ASSERT_TRUE(Add(c, ids[i], 100, 1, static_cast<unsigned char>(i)));
        zone = CacheAccess::CachedZone(Impl(c), zoneId);
        ASSERT_NE(zone, nullptr);
        if (zone->m_entries.size() >= 128 && zone->m_entries.size() == zone->m_entries.capacity())
            break;
    }
    ASSERT_EQ(zone->m_entries.size(), zone->m_entries.capacity());
    const std::size_t count = zone->m_entries.size();
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(
            qortest::ScopedHeapFaults::AtLeast(static_cast<unsigned long>((count + 1) * sizeof(dp::cache::TTileAccess))));
        EXPECT_FALSE(Add(c, ids[1], 100, 9, 77));
    }
    EXPECT_NE(OneError(log, "Fail writing tile").find("tile " + std::to_string(ids[1]) + " to storage data cache."),
              std::string::npos);
    EXPECT_EQ(zone->m_entries.size(), count);
    uint32 size = 0, stamp = 0;
    EXPECT_FALSE(c.IsTileCached(ids[1], size, stamp));
    EXPECT_EQ(Get(c, ids[2]), std::make_pair(Content(Payload(100, 2)), 1u));
    EXPECT_TRUE(FreeList(c).empty());
}

// A tile with data is valid while its first page carries its CRC; an empty one below the full
// coverage level always, deeper only when not older than the last trim.
TEST_F(GenericTilesCacheAccess, EntryValidity)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(1), 100, 1));
    ASSERT_TRUE(Add(c, Tile(1, 0, 18), 0, 1));
    ASSERT_TRUE(Add(c, Tile(1, 0, 17), 0, 1));
    ASSERT_TRUE(Add(c, 1, 0, 1));
    uint32 size = 0, stamp = 0;
    CacheAccess::SetLastTrim(Impl(c), 0xF0000000u);
    const uint32 pending = CacheAccess::Pending(Impl(c));
    EXPECT_FALSE(c.IsTileCached(Tile(1, 0, 18), size, stamp));
    EXPECT_EQ(CacheAccess::Pending(Impl(c)), pending + 1) << "the stale entry is removed";
    CacheAccess::SetLastTrim(Impl(c), 0);
    EXPECT_FALSE(c.IsTileCached(Tile(1, 0, 18), size, stamp)) << "gone, not only hidden";
    CacheAccess::SetLastTrim(Impl(c), 0xFFFFFFF0u);
    EXPECT_TRUE(c.IsTileCached(Tile(1, 0, 17), size, stamp));
    EXPECT_TRUE(c.IsTileCached(1, size, stamp)) << "no level marker";

    // The CRC field of the first page, changed and restored: the entry is gone meanwhile.
    pz::BinFile& file = CacheAccess::Storage(Impl(c));
    uint32 crc = 0;
    ASSERT_TRUE(file.Seek(512 + 1024 - 20, pz::Stream::eSeekStart));
    ASSERT_EQ(file.Read(&crc, 4), 4u);
    const uint32 other = crc ^ 1u;
    ASSERT_TRUE(file.Seek(512 + 1024 - 20, pz::Stream::eSeekStart));
    ASSERT_EQ(file.Write(&other, 4), 4u);
    ASSERT_TRUE(file.Flush()); // the cache reads the file, as its own writes end with a flush
    EXPECT_FALSE(c.IsTileCached(Tile(1), size, stamp));
    ASSERT_TRUE(file.Seek(512 + 1024 - 20, pz::Stream::eSeekStart));
    ASSERT_EQ(file.Write(&crc, 4), 4u);
    ASSERT_TRUE(file.Flush());
    EXPECT_FALSE(c.IsTileCached(Tile(1), size, stamp));
}

// The validity check and the chain read take their bytes at their place in the file, not through
// the stream (whose seek and read would fill its whole buffer for a 4-byte CRC field).
TEST_F(GenericTilesCacheAccess, LookupsReadAtTheirPlace)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(1), 2500, 1, 3)); // three pages
    pz::BinFile& file = CacheAccess::Storage(Impl(c));
    ASSERT_TRUE(file.Seek(100, pz::Stream::eSeekStart));
    uint32 size = 0, stamp = 0;
    EXPECT_TRUE(c.IsTileCached(Tile(1), size, stamp));
    EXPECT_EQ(Get(c, Tile(1)), std::make_pair(Content(Payload(2500, 3)), 1u));
    EXPECT_EQ(file.Tell(), 100);
}

// The platform moves the page file while the cache is open (here: the copy is made first and the
// old file deleted, as across file systems): tiles written afterwards are in the moved file and
// read from it, not from the old one that a descriptor may still hold.
TEST_F(GenericTilesCacheAccess, ReadsFollowThePageFileThePlatformMoved)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(1), 1500, 1, 3));
    const pz::StringW from(CacheAccess::Storage(Impl(c)).GetPath());
    std::filesystem::copy_file(File("cache.bin"), File("moved.bin"));
    const std::string to = File("moved.bin");
    const std::u16string to16(to.begin(), to.end());
    ASSERT_TRUE(pz::Platform::MoveActiveFile(from.GetString(), to16.c_str(), false));
    ASSERT_FALSE(std::filesystem::exists(File("cache.bin")));
    ASSERT_TRUE(Add(c, Tile(2), 2500, 2, 5));
    ASSERT_TRUE(Add(c, Tile(1), 700, 3, 7)); // a replacement into pages the old file holds too
    EXPECT_EQ(Get(c, Tile(2)), std::make_pair(Content(Payload(2500, 5)), 2u));
    EXPECT_EQ(Get(c, Tile(1)), std::make_pair(Content(Payload(700, 7)), 3u));
}

// A zone row that cannot be read or decoded is logged, deleted, and its zone starts empty.
TEST_F(GenericTilesCacheAccess, BrokenZoneRowIsDeleted)
{
    const unsigned long zone = static_cast<unsigned long>(Tile(0, 0, 11));
    const std::string lookup = "<DataProvider><dp::cache::CGenericTilesCacheImpl::GetTileAccessData> ";
    const struct {
        const char* what;
        const char* tiles; // the row's new value
        const char* holds; // 1 when the row holds it
        std::string message;
    } cases[] = {
        // 40 bytes: one entry and a broken one.
        {"cut", "substr(tiles,1,40)", "select length(tiles)=40 and typeof(tiles)='blob' from Zones",
         lookup + "tiles access data was corrupted for zone id " + std::to_string(zone) + ", data cache."},
        // The same bytes, but as text: not a record the cache wrote.
        {"text", "cast(tiles as text)", "select typeof(tiles)='text' from Zones",
         lookup + "could not access tiles data from storage cache."},
        {"number", "42", "select typeof(tiles)='integer' from Zones",
         lookup + "could not access tiles data from storage cache."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(WriteTwoTiles());
        ASSERT_TRUE(TocExec(std::string("update Zones set tiles=") + k.tiles + " where zone_id=" + std::to_string(zone)));
        ASSERT_EQ(TocInt(k.holds), 1);
        qortest::ScopedCaptureLog log;
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        uint32 size = 0, stamp = 0;
        EXPECT_FALSE(c.IsTileCached(Tile(1), size, stamp));
        const std::string failing = k.message.substr(lookup.size(), 20);
        EXPECT_EQ(OneError(log, failing), k.message);
        const std::string accessing = OneError(log, "Error accessing zone");
        EXPECT_EQ(accessing.substr(0, accessing.find("sql err ")), lookup + "Error accessing zone : ");
        EXPECT_NE(accessing.find(",  from storage cache"), std::string::npos) << accessing;
        EXPECT_EQ(ZoneRows(), 0);
        const dp::cache::TTZoneTilesInfo* entry = CacheAccess::CachedZone(Impl(c), zone);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->m_entries.empty());
        EXPECT_EQ(entry->m_accessTime.load(), 0u);
        EXPECT_FALSE(entry->m_dirty);
        EXPECT_FALSE(c.IsTileCached(Tile(2), size, stamp));
        EXPECT_TRUE(Add(c, Tile(1), 10, 2));
        EXPECT_EQ(Get(c, Tile(1)).second, 2u);
        c.CloseCache();
        std::filesystem::remove(File("cache.toc"));
        std::filesystem::remove(File("cache.bin"));
    }
}

// Deleting a zone's last tile deletes its row; a delete that fails is logged with its text.
TEST_F(GenericTilesCacheAccess, FailedRowDeleteIsLogged)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(0, 0, 17), 10, 1));
    Impl(c).CommitCacheToStorage(true);
    ASSERT_EQ(ZoneRows(), 1);
    ASSERT_TRUE(TocExec("alter table Zones rename to Hidden"));
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(c.DelCachedTile(Tile(0, 0, 17)));
    const std::string deleting = OneError(log, "Error deleting zone");
    EXPECT_EQ(deleting.substr(0, deleting.find("sql err ")),
              "<DataProvider><dp::cache::CGenericTilesCacheImpl::DelCachedTile> Error deleting zone ( ");
    const std::string tail = " ) from storage cache";
    EXPECT_EQ(deleting.substr(deleting.size() - std::min(deleting.size(), tail.size())), tail) << deleting;
}

// A zone row whose entries are not in strictly ascending tile order is as damaged as a cut one.
TEST_F(GenericTilesCacheAccess, UnorderedZoneRowIsDeleted)
{
    const unsigned long zone = static_cast<unsigned long>(Tile(0, 0, 11));
    const struct {
        const char* what;
        const char* tiles; // over the row of two entries of n bytes each
    } cases[] = {
        // SQL's || makes text: cast back, a blob as the cache writes it.
        {"descending", "cast(substr(tiles,n+1,n)||substr(tiles,1,n) as blob)"},
        {"duplicate", "cast(substr(tiles,1,n)||substr(tiles,1,n) as blob)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(WriteTwoTiles());
        const long long n = TocInt("select length(tiles) from Zones") / 2;
        std::string set = k.tiles;
        for (std::size_t at; (at = set.find('n')) != std::string::npos;)
            set.replace(at, 1, std::to_string(n));
        ASSERT_TRUE(TocExec("update Zones set tiles=" + set + " where zone_id=" + std::to_string(zone)));
        qortest::ScopedCaptureLog log;
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        uint32 size = 0, stamp = 0;
        EXPECT_FALSE(c.IsTileCached(Tile(1), size, stamp));
        EXPECT_NE(OneError(log, "tiles access data was corrupted").find("for zone id " + std::to_string(zone) + ", data cache."),
                  std::string::npos);
        EXPECT_EQ(ZoneRows(), 0);
        EXPECT_FALSE(c.IsTileCached(Tile(2), size, stamp));
        c.CloseCache();
        std::filesystem::remove(File("cache.toc"));
        std::filesystem::remove(File("cache.bin"));
    }
}

// A hit becomes the most recent; a miss reuses the least recent entry, flushing it first.
TEST_F(GenericTilesCacheAccess, ZonesCacheEvictsLeastRecentAfterFlush)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c, Params(2)));
    CGenericTilesCacheImpl& impl = Impl(c);
    const uint64 a = Tile(0), b = Tile(4), d = Tile(8);
    const std::size_t empty = CacheAccess::ZonesMemSize(impl);
    EXPECT_GT(empty, 0u) << "the index and the entries";
    ASSERT_TRUE(Add(c, a, 10, 1));
    EXPECT_GE(CacheAccess::ZonesMemSize(impl), empty + sizeof(dp::cache::TTileAccess)) << "and the tile lists";
    ASSERT_TRUE(Add(c, b, 10, 1));
    uint32 size = 0, stamp = 0;
    EXPECT_TRUE(c.IsTileCached(a, size, stamp));
    EXPECT_EQ(ZoneRows(), 0);
    ASSERT_TRUE(Add(c, d, 10, 1));
    EXPECT_TRUE(CacheAccess::ZoneCached(impl, CacheAccess::ZoneOf(impl, a)));
    EXPECT_FALSE(CacheAccess::ZoneCached(impl, CacheAccess::ZoneOf(impl, b)));
    EXPECT_EQ(ZoneRows(), 1) << "the evicted zone was flushed";
    EXPECT_EQ(Get(c, b).second, 1u) << "and reloads";
}

// The zones cache holds exactly its configured number of zones, also where the container's own
// sizing (a prime number of index slots) would give it room for a few more.
TEST_F(GenericTilesCacheAccess, ZonesCacheHoldsItsSize)
{
    for (const uint32 zones : {4u, 256u}) {
        SCOPED_TRACE(zones);
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c, Params(zones)));
        CGenericTilesCacheImpl& impl = Impl(c);
        // Four level-13 columns share a zone: every fourth column is a zone of its own.
        for (uint32 k = 0; k < zones; ++k)
            ASSERT_TRUE(Add(c, Tile(4 * k), 10, 1)) << k;
        EXPECT_EQ(ZoneRows(), 0) << "all fit, none was evicted";
        EXPECT_TRUE(CacheAccess::ZoneCached(impl, CacheAccess::ZoneOf(impl, Tile(0))));
        ASSERT_TRUE(Add(c, Tile(4 * zones), 10, 1));
        EXPECT_FALSE(CacheAccess::ZoneCached(impl, CacheAccess::ZoneOf(impl, Tile(0)))) << "the least recent went";
        EXPECT_TRUE(CacheAccess::ZoneCached(impl, CacheAccess::ZoneOf(impl, Tile(4))));
        EXPECT_EQ(ZoneRows(), 1) << "flushed at its eviction";
        c.CloseCache();
        std::filesystem::remove(File("cache.toc"));
        std::filesystem::remove(File("cache.bin"));
    }
}

TEST_F(GenericTilesCacheAccess, PinnedZoneMakesFullCacheFail)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c, Params(1)));
    ASSERT_TRUE(Add(c, Tile(0), 10, 1));
    HeldLookup held(Impl(c), Tile(0));
    qortest::ScopedCaptureLog log;
    uint32 size = 0, stamp = 0;
    EXPECT_FALSE(c.IsTileCached(Tile(4), size, stamp));
    EXPECT_EQ(OneError(log, "cache full"),
              "<DataProvider><dp::cache::CGenericTilesCacheImpl::GetTileAccessData> cache full for data cache.");
    EXPECT_TRUE(c.IsTileCached(Tile(0), size, stamp)) << "readers of one zone share it";
    EXPECT_TRUE(held.Finish());
    EXPECT_FALSE(c.IsTileCached(Tile(4), size, stamp)) << "absent, but the zone is had now";
    EXPECT_TRUE(log.Matching("cache full").size() == 1u);
}

// Closing waits for the operations that run: the zones cache is never destroyed under them, and
// an operation that comes after finds the cache closed.
TEST_F(GenericTilesCacheAccess, CloseWaitsForRunningOperations)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(Add(c, Tile(0), 10, 1));
    pz::shared_ptr<CGenericTilesCacheImpl> impl = c.GetImpl();
    HeldLookup held(*impl, Tile(0));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        impl->CloseCache(true);
        closed = true;
    });
    pz::ReadWriteSync& gate = CacheAccess::Gate(*impl);
    // The closer waits at the gate (a waiting writer refuses new readers), or has returned.
    EXPECT_TRUE(qortest::Eventually([&] {
        if (closed)
            return true;
        if (gate.TryLockForRead()) {
            gate.Unlock();
            return false;
        }
        return true;
    }));
    EXPECT_FALSE(closed) << "closed while an operation ran";
    EXPECT_TRUE(held.Finish());
    closer.join();
    EXPECT_FALSE(impl->IsOpen());
    uint32 size = 0, stamp = 0;
    EXPECT_FALSE(impl->IsTileCached(Tile(0), size, stamp));
    EXPECT_EQ(ZoneRows(), 1) << "committed at close";
}

} // namespace GenericTilesCacheAccess_test
} // namespace
