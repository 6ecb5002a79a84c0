#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/CaptureLog.h"
#include "support/GenericTilesCacheTestSupport.h"

#include <Platform/SQL/SQLStatement.h>
#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace GenericTilesCacheTrim_test {

using dp::cache::CGenericTilesCache;
using dp::cache::CGenericTilesCacheImpl;
using dp::cache::TCacheParams;
using qortest::CacheAccess;
using qttools::TTileIdOps64;
using Bytes = std::vector<unsigned char>;
using TResult = pz::pair<bool, unsigned long>;

constexpr uint32 kPage = 1024;
// One page of payload per tile.
constexpr uint32 kOnePage = kPage - 20;

pz::BinMem Payload(uint32 n, uint32 seed)
{
    pz::BinMem mem;
    for (uint32 i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(seed * 7 + i * 13);
        mem.Write(&b, 1);
    }
    mem.SeekStart();
    return mem;
}

// Level 13 tiles, 64 to a row: sixteen share a zone.
uint64 Tile(uint32 i) { return TTileIdOps64::BuildID64(i % 64, i / 64, 13); }

class GenericTilesCacheTrim : public qortest::GenericTilesCacheTest {
protected:
    static TCacheParams Params()
    {
        TCacheParams p = CGenericTilesCache::DefaultParams();
        p.m_pageSize = kPage;
        return p;
    }
    bool Open(CGenericTilesCache& c, const TCacheParams& params = Params())
    {
        const std::u16string folder(m_Folder.begin(), m_Folder.end());
        const bool ok = c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"cache"), params);
        if (ok)
            c.GetImpl()->Stop();
        return ok;
    }
    // n one-page tiles 0 .. n - 1, stamped with their number, plus the info tile and a level-0 tile.
    void Fill(CGenericTilesCache& c, uint32 n, uint32 size = kOnePage)
    {
        ASSERT_TRUE(c.AddCachedTile(1, Payload(100, 1), 100, 11));
        ASSERT_TRUE(c.AddCachedTile(0x93, Payload(300, 2), 300, 22));
        for (uint32 i = 0; i < n; ++i)
            ASSERT_TRUE(c.AddCachedTile(Tile(i), Payload(size, i), size, i)) << i;
        c.GetImpl()->CommitCacheToStorage(false);
    }
    // Deletes tiles from .. to - 1, which leaves their pages free.
    static void Delete(CGenericTilesCache& c, uint32 from, uint32 to)
    {
        for (uint32 i = from; i < to; ++i)
            ASSERT_TRUE(c.DelCachedTile(Tile(i))) << i;
    }
    static bool Intact(CGenericTilesCache& c, uint64 id, uint32 size, uint32 seed, uint32 stamp)
    {
        pz::BinMem out;
        uint32 s = 0;
        if (!c.GetCachedTile(id, out, s) || s != stamp)
            return false;
        const pz::BinMem want = Payload(size, seed);
        return out.GetSize() == want.GetSize() && std::memcmp(out.GetBuffer(), want.GetBuffer(), size) == 0;
    }
    // Runs a trim to its end; the calls it took.
    static int TrimToEnd(CGenericTilesCache& c, double fraction, uint32 budget, bool drop, bool limit, unsigned long& bytes)
    {
        for (int calls = 1; calls < 1000000; ++calls) {
            const TResult r = c.TrimStorage(fraction, budget, drop, limit);
            if (r.first) {
                bytes = r.second;
                return calls;
            }
            EXPECT_EQ(r.second, 0u);
        }
        ADD_FAILURE() << "the trim never ended";
        return 0;
    }
    long long LastTrimColumn(CGenericTilesCache& c)
    {
        uint32 lastTrim = 0;
        pz::shared_ptr<pz::SQLStatement> q = CacheAccess::Database(*c.GetImpl())->CreateStatement("select last_trim from Version");
        pz::SQLStatement::TRow<uint32&> row(lastTrim);
        return q && q->QueryRow(row) ? lastTrim : -1;
    }
    long long FileLength() const { return static_cast<long long>(std::filesystem::file_size(File("cache.bin"))); }
    static unsigned Steps(const qortest::ScopedCaptureLog& log, unsigned phase)
    {
        unsigned steps = 0;
        for (const qortest::LogLine& line : log.Matching("Cache trim storage phase " + std::to_string(phase) + " took")) {
            const std::string m = qortest::LoggedMessage(line);
            unsigned s = 0;
            if (std::sscanf(m.c_str() + m.find("( ") + 2, "%u", &s) == 1)
                steps += s;
        }
        return steps;
    }
};

// A 1 ms budget: many calls, (false, 0) until the last, every phase logged with its calls; the
// least recently used tiles go, the info tile and the first levels stay, and the file ends at
// the new storage end with the trim time stored.
TEST_F(GenericTilesCacheTrim, OneMillisecondBudgetSpansManyCalls)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1600);
    // The zones of the first 256 tiles are the recently used ones.
    ASSERT_TRUE(CacheAccess::Database(*c.GetImpl())->Execute("UPDATE Zones SET accessed_timestamp=1"));
    for (uint32 i = 0; i < 256; i += 4)
        ASSERT_TRUE(CacheAccess::Database(*c.GetImpl())
                        ->ExecuteV("UPDATE Zones SET accessed_timestamp=2000000000 WHERE zone_id=%lu",
                                   CacheAccess::ZoneOf(*c.GetImpl(), Tile(i))));
    const uint64 before = c.GetStorageDiskSize();
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    const int calls = TrimToEnd(c, 0.25, 1, true, true, bytes);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(bytes, before - c.GetStorageDiskSize());
    EXPECT_GE(bytes, 390u * kPage);
    EXPECT_EQ(FileLength(), static_cast<long long>(c.GetStorageDiskSize()));
    EXPECT_EQ(c.GetImpl()->GetTrimData().m_phase, 0u);
    EXPECT_NE(c.GetImpl()->GetLastTrim(), 0u);
    EXPECT_EQ(LastTrimColumn(c), c.GetImpl()->GetLastTrim());
    for (unsigned phase = 1; phase <= 3; ++phase)
        EXPECT_GE(Steps(log, phase), 1u) << phase;
    EXPECT_GE(Steps(log, 1) + Steps(log, 2) + Steps(log, 3), static_cast<unsigned>(calls));
    const std::regex phaseLine("<DataProvider><dp::cache::CGenericTilesCacheImpl::TTrimData::StopChron> Cache trim "
                               "storage phase [123] took [0-9]+\\.[0-9]{2} ms \\( [1-9][0-9]* steps \\) on cache");
    for (const qortest::LogLine& line : log.Matching("Cache trim storage phase"))
        EXPECT_TRUE(std::regex_match(qortest::LoggedMessage(line), phaseLine)) << qortest::LoggedMessage(line);
    EXPECT_EQ(log.Matching("Requested: 0.39 MB Trimmed:").size(), 1u);
    EXPECT_TRUE(Intact(c, 1, 100, 1, 11));
    EXPECT_TRUE(Intact(c, 0x93, 300, 2, 22));
    uint32 kept = 0;
    for (uint32 i = 0; i < 1600; ++i)
        kept += Intact(c, Tile(i), kOnePage, i, i);
    EXPECT_EQ(kept, 1600u - bytes / kPage);
    // Zones go in access order: the recent ones stay.
    for (uint32 i = 0; i < 256; ++i)
        EXPECT_TRUE(Intact(c, Tile(i), kOnePage, i, i)) << i;
    c.CloseCache();
    ASSERT_TRUE(Open(c));
    EXPECT_TRUE(c.IntegrityCheck());
}

// A trim cut short by its budget after it moved tiles, then a close without commit (as after a
// crash): every tile that was not deleted is there after the reopen, with its payload and stamp,
// and the moved ones are found at their new places.
TEST_F(GenericTilesCacheTrim, CutShortRelocationLosesNoTileOnSuddenDeath)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1280);
    Delete(c, 0, 20);
    c.GetImpl()->CommitCacheToStorage(true);
    const uint64 end = c.GetStorageDiskSize();
    // Slow reads end each call after its first page: the trim cannot finish in a few calls.
    ASSERT_TRUE(CacheAccess::Install(*c.GetImpl(), new qortest::SlowReadBinFile()));
    // Sixteen pages, which the twenty free ones cover: nothing is deleted, the end moves down.
    const double fraction = 16.0 * kPage / static_cast<double>(end);
    for (int calls = 0; c.GetImpl()->GetTrimData().m_relocatedPages < 3; ++calls) {
        ASSERT_LT(calls, 20);
        const TResult r = c.TrimStorage(fraction, 1, false, true);
        ASSERT_FALSE(r.first) << "the trim ended";
        ASSERT_EQ(c.GetImpl()->GetTrimData().m_phase, 3u);
    }
    c.SuddenDeath();
    c.CloseCache();
    ASSERT_TRUE(Open(c));
    EXPECT_EQ(c.GetStorageDiskSize(), end);
    uint32 lost = 0;
    for (uint32 i = 20; i < 1280; ++i)
        lost += !Intact(c, Tile(i), kOnePage, i, i);
    EXPECT_EQ(lost, 0u);
    EXPECT_TRUE(Intact(c, 1, 100, 1, 11));
    EXPECT_TRUE(Intact(c, 0x93, 300, 2, 22));
    // The crash forgot the free list: the trim begins again, deletes sixteen tiles and cuts the
    // file, leaving a cache that passes the check.
    unsigned long bytes = 0;
    TrimToEnd(c, fraction, 0, false, true, bytes);
    EXPECT_GE(bytes, 16u * kPage);
    for (uint32 i = 20; i < 1280; ++i)
        lost += !Intact(c, Tile(i), kOnePage, i, i);
    EXPECT_EQ(lost, 16u);
    EXPECT_TRUE(c.IntegrityCheck());
}

// A commit whose transaction fails at its end (a deferred constraint here; a full disk or an I/O
// error alike) frees no old pages of a moved tile, for the rows still name them. When the
// transaction was then rolled back, the next commit writes the moved tile's zone again before it
// frees them. Either way a close without commit finds every tile.
TEST_F(GenericTilesCacheTrim, FailedTransactionKeepsMovedTilesOldPages)
{
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "rolled back, then committed" : "closed without commit");
        std::filesystem::remove(File("cache.toc"));
        std::filesystem::remove(File("cache.bin"));
        CGenericTilesCache c;
        ASSERT_TRUE(Open(c));
        Fill(c, 4);
        CGenericTilesCacheImpl& impl = *c.GetImpl();
        // The cache's own connection, not a share of it: the close must end it.
        pz::SQLDatabase* db = CacheAccess::Database(impl).get();
        ASSERT_TRUE(db->Execute("PRAGMA foreign_keys = ON"));
        ASSERT_TRUE(db->Execute("CREATE TABLE Parent(id INTEGER PRIMARY KEY)"));
        ASSERT_TRUE(db->Execute("CREATE TABLE Child(p INTEGER REFERENCES Parent(id) DEFERRABLE INITIALLY DEFERRED)"));
        ASSERT_TRUE(db->Execute("CREATE TRIGGER BadInsert AFTER INSERT ON Zones BEGIN INSERT INTO Child VALUES(1); END"));
        ASSERT_TRUE(db->Execute("CREATE TRIGGER BadUpdate AFTER UPDATE ON Zones BEGIN INSERT INTO Child VALUES(1); END"));
        int64 watch = 0;
        ASSERT_EQ(impl.RelCachedTile(Tile(2), watch), 1u);
        EXPECT_FALSE(impl.CommitCacheToStorage(true));
        EXPECT_TRUE(impl.HasHeldPages());
        if (retry) {
            ASSERT_TRUE(db->Execute("ROLLBACK"));
            ASSERT_TRUE(db->Execute("DROP TRIGGER BadInsert"));
            ASSERT_TRUE(db->Execute("DROP TRIGGER BadUpdate"));
            EXPECT_TRUE(impl.CommitCacheToStorage(true));
            EXPECT_FALSE(impl.HasHeldPages());
        }
        c.SuddenDeath();
        c.CloseCache();
        ASSERT_TRUE(Open(c));
        for (uint32 i = 0; i < 4; ++i)
            EXPECT_TRUE(Intact(c, Tile(i), kOnePage, i, i)) << i;
        c.CloseCache();
    }
}

struct TSmallCase {
    const char* name;
    double fraction;
};

class GenericTilesCacheTrimSmall : public GenericTilesCacheTrim, public ::testing::WithParamInterface<TSmallCase> {};

// Fewer than 1,024 pages left after the cut (a fraction above 1 included: no wrap): done with
// nothing removed, and the next call only cuts the free pages at the end.
TEST_P(GenericTilesCacheTrimSmall, LeavesTheCacheAndThenCutsOnlyTheFreeEnd)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 60);
    for (uint32 i = 55; i < 60; ++i)
        ASSERT_TRUE(c.DelCachedTile(Tile(i)));
    ASSERT_TRUE(c.DelCachedTile(Tile(10)));
    const uint64 end = c.GetStorageDiskSize();
    const TResult first = c.TrimStorage(GetParam().fraction, 0, true, true);
    EXPECT_TRUE(first.first);
    EXPECT_EQ(first.second, 0u);
    EXPECT_EQ(c.GetImpl()->GetTrimData().m_phase, 1u);
    EXPECT_EQ(c.GetImpl()->GetTrimData().m_trimSize, 0);
    EXPECT_EQ(c.GetStorageDiskSize(), end);

    qortest::ScopedCaptureLog log;
    const TResult second = c.TrimStorage(GetParam().fraction, 0, true, true);
    EXPECT_TRUE(second.first);
    EXPECT_EQ(second.second, 5u * kPage);
    EXPECT_EQ(log.Matching("Already enough free pages for data cache, switch to relocate phase").size(), 1u);
    EXPECT_EQ(c.GetStorageDiskSize(), end - 5 * kPage);
    EXPECT_EQ(FileLength(), static_cast<long long>(c.GetStorageDiskSize()));
    // The hole in the middle stays free; nothing moved.
    EXPECT_EQ(CacheAccess::FreePages(*c.GetImpl()).size(), 1u);
    for (uint32 i = 0; i < 55; ++i)
        EXPECT_EQ(Intact(c, Tile(i), kOnePage, i, i), i != 10) << i;
}

INSTANTIATE_TEST_SUITE_P(All, GenericTilesCacheTrimSmall,
                         ::testing::Values(TSmallCase{"Half", 0.5}, TSmallCase{"MoreThanAll", 1.5}),
                         [](const ::testing::TestParamInfo<TSmallCase>& i) { return std::string(i.param.name); });

// Free pages that already cover the request: no selection, no deletion, only relocation of the
// last pages into the free ones and the cut.
TEST_F(GenericTilesCacheTrim, FreePagesThatCoverTheRequestOnlyRelocate)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    for (uint32 i = 100; i < 250; ++i)
        ASSERT_TRUE(c.DelCachedTile(Tile(i)));
    const uint64 end = c.GetStorageDiskSize();
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    TrimToEnd(c, 0.1, 0, false, false, bytes);
    EXPECT_EQ(log.Matching("switch to relocate phase").size(), 1u);
    EXPECT_TRUE(log.Matching("phase 2 took").empty());
    // 10 % of the file in whole pages, cut once the free run at the end reaches it.
    const unsigned long wanted = (static_cast<unsigned long>(static_cast<double>(end) * 0.1) - 1) / kPage * kPage + kPage;
    EXPECT_GE(bytes, wanted);
    EXPECT_LT(bytes, 150u * kPage);
    EXPECT_EQ(c.GetStorageDiskSize(), end - bytes);
    for (uint32 i = 0; i < 1200; ++i)
        EXPECT_EQ(Intact(c, Tile(i), kOnePage, i, i), i < 100 || i >= 250) << i;
    EXPECT_TRUE(c.IntegrityCheck());
}

// A tile whose zone cannot be had (every slot of the zones cache pinned by a reader) is not known
// to be gone: its pages stay its own. The reader lets go once the trim has met the full cache, so
// that the trim's commit, which waits for it, can end.
TEST_F(GenericTilesCacheTrim, TileOfAnUnreachableZoneKeepsItsPages)
{
    CGenericTilesCache c;
    TCacheParams params = Params();
    params.m_zonesCacheSize = 1;
    ASSERT_TRUE(Open(c, params));
    Fill(c, 1200);
    Delete(c, 100, 250);
    c.GetImpl()->CommitCacheToStorage(false);
    {
        qortest::ScopedCaptureLog log;
        qortest::HeldLookup held(*c.GetImpl(), Tile(0));
        unsigned long bytes = 0;
        std::thread trim([&] { TrimToEnd(c, 0.1, 0, false, false, bytes); });
        for (int i = 0; i < 3000 && log.Matching("cache full").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(log.Matching("cache full").empty());
        EXPECT_TRUE(held.Finish());
        trim.join();
    }
    for (uint32 i = 0; i < 1200; ++i)
        EXPECT_EQ(Intact(c, Tile(i), kOnePage, i, i), i < 100 || i >= 250) << i;
    EXPECT_TRUE(c.IntegrityCheck());
}

struct TOrphanCase {
    const char* name;
    uint64 trailerId; // 0: keep the id, the tile has no row
};

class GenericTilesCacheTrimOrphans : public GenericTilesCacheTrim, public ::testing::WithParamInterface<TOrphanCase> {};

// Pages nobody owns at the end of the file (an id without a marker, a level too deep, or a
// tile whose row never got committed) go back to the free list as orphans and are cut off.
TEST_P(GenericTilesCacheTrimOrphans, GoBackToTheFreeList)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    const uint64 end = c.GetStorageDiskSize();
    // Three tiles at the end whose rows are lost in a crash.
    for (uint32 i = 5000; i < 5003; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Payload(kOnePage, i), kOnePage, i));
    c.SuddenDeath();
    c.CloseCache();
    if (GetParam().trailerId) {
        std::vector<unsigned char> bin = BinBytes();
        for (uint64 page = end; page < end + 3 * kPage; page += kPage)
            std::memcpy(bin.data() + page + kPage - 16, &GetParam().trailerId, 8);
        WriteBin(bin);
    }
    ASSERT_TRUE(Open(c));
    ASSERT_EQ(c.GetStorageDiskSize(), end + 3 * kPage);
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    // A request of four pages: four tiles go; each orphan halves the pages still needed, so 4, 2,
    // 1 find all three, and then the last tile moves down into a freed page.
    TrimToEnd(c, 3.5 * kPage / static_cast<double>(c.GetStorageDiskSize()), 0, false, false, bytes);
    EXPECT_NE(OneError(log, "orphan pages").find("TrimStorage> 3 orphan pages & 0 orphan tile found in storage cache"),
              std::string::npos);
    EXPECT_EQ(bytes, 4u * kPage);
    EXPECT_EQ(c.GetStorageDiskSize(), end - kPage);
    uint32 kept = 0;
    for (uint32 i = 0; i < 1200; ++i)
        kept += Intact(c, Tile(i), kOnePage, i, i);
    EXPECT_EQ(kept, 1196u);
    EXPECT_EQ(FileLength(), static_cast<long long>(c.GetStorageDiskSize()));
}

INSTANTIATE_TEST_SUITE_P(All, GenericTilesCacheTrimOrphans,
                         ::testing::Values(TOrphanCase{"NoRow", 0}, TOrphanCase{"NoMarker", 0x2},
                                           TOrphanCase{"Level18", (6ull << 60) | 0x80000000ull}),
                         [](const ::testing::TestParamInfo<TOrphanCase>& i) { return std::string(i.param.name); });

// A request of 10,000 pages or more: with both flags the cache is dropped and only the info tile
// and the level-0 tiles come back, with their stamps; with the limit alone it is cut to 10,000.
TEST_F(GenericTilesCacheTrim, HugeRequestDropsOrIsLimited)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 120, 100 * kOnePage);
    {
        // 0.9 of 12,002 pages and the header: 10,803 pages.
        qortest::ScopedCaptureLog log;
        unsigned long bytes = 0;
        TrimToEnd(c, 0.9, 0, false, true, bytes);
        EXPECT_EQ(log.Matching("Trim operation requested 10803 pages - limit to max allowed 10000").size(), 1u);
        EXPECT_EQ(log.Matching("Requested: 9.77 MB Trimmed:").size(), 1u);
        EXPECT_GE(bytes, 10000u * kPage);
        EXPECT_TRUE(log.Matching("drop cache").empty());
    }
    for (uint32 i = 0; i < 120; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Payload(100 * kOnePage, i), 100 * kOnePage, i)) << i;
    qortest::ScopedCaptureLog log;
    const uint64 before = c.GetStorageDiskSize();
    ASSERT_GE(before, 12000u * kPage);
    const TResult r = c.TrimStorage(0.9, 0, true, true);
    EXPECT_TRUE(r.first);
    const uint64 requested = ((static_cast<uint64>(static_cast<double>(before) * 0.9) - 1) / kPage + 1);
    EXPECT_EQ(log.Matching("> Trim operation requested " + std::to_string(requested) +
                           " pages VS max allowed 10000 : drop cache")
                  .size(),
              1u);
    EXPECT_EQ(r.second, before - c.GetStorageDiskSize());
    EXPECT_TRUE(Intact(c, 1, 100, 1, 11));
    EXPECT_TRUE(Intact(c, 0x93, 300, 2, 22));
    uint32 size = 0, stamp = 0;
    EXPECT_FALSE(c.IsTileCached(Tile(0), size, stamp));
    EXPECT_EQ(c.GetStorageDiskSize(), CGenericTilesCacheImpl::kHeaderSize + 2u * kPage);
}

// The last page cannot be read (the file ends short of it): the relocation gives up on it
// instead of trying it again for ever, and the trim ends.
TEST_F(GenericTilesCacheTrim, UnreadableLastPageEndsTheRelocation)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    ASSERT_TRUE(c.DelCachedTile(Tile(10)));
    const uint64 end = c.GetStorageDiskSize();
    std::filesystem::resize_file(File("cache.bin"), end - kPage);
    unsigned long bytes = 0;
    // One page wanted, one free: straight to the relocation, which meets the short page first.
    const double fraction = 0.5 * kPage / static_cast<double>(end);
    EXPECT_EQ(TrimToEnd(c, fraction, 0, false, false, bytes), 1);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(c.GetStorageDiskSize(), end);
}

// The selection query failing: logged, done with nothing, and the trim stays in phase 1.
TEST_F(GenericTilesCacheTrim, FailedSelectionStaysInPhaseOne)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    ASSERT_TRUE(CacheAccess::Database(*c.GetImpl())->Execute("ALTER TABLE Zones RENAME TO Gone"));
    qortest::ScopedCaptureLog log;
    const TResult r = c.TrimStorage(0.1, 0, true, true);
    EXPECT_TRUE(r.first);
    EXPECT_EQ(r.second, 0u);
    EXPECT_EQ(c.GetImpl()->GetTrimData().m_phase, 1u);
    const std::string line = OneError(log, "select for delete");
    EXPECT_NE(line.find("TrimStorage> could not run \"select for delete\" query ( sql no such table: Zones ) for data cache."),
              std::string::npos)
        << line;
}

// A page file that cannot be cut.
class UncuttableBinFile : public pz::BinFile {
public:
    bool SetSize(long) override { return false; }
};

// A cut that the file refuses leaves the storage end and the free pages as they were, so the
// pages stay owned by the free list; a later trim cuts them.
TEST_F(GenericTilesCacheTrim, FailedCutKeepsTheEndAndTheFreePages)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    Delete(c, 1050, 1200);
    CGenericTilesCacheImpl& impl = *c.GetImpl();
    const uint64 end = c.GetStorageDiskSize();
    const std::size_t free = CacheAccess::FreePages(impl).size();
    ASSERT_TRUE(CacheAccess::Install(impl, new UncuttableBinFile()));
    unsigned long bytes = 0;
    {
        qortest::ScopedCaptureLog log;
        TrimToEnd(c, 0.1, 0, false, false, bytes);
        EXPECT_EQ(log.Matching("Could not cut the storage of cache").size(), 1u);
    }
    EXPECT_EQ(c.GetStorageDiskSize(), end);
    EXPECT_EQ(FileLength(), static_cast<long long>(end));
    EXPECT_EQ(CacheAccess::FreePages(impl).size(), free);
    EXPECT_EQ(CacheAccess::FreePages(impl).back(), static_cast<int64>(end - kPage));
    ASSERT_TRUE(CacheAccess::Install(impl, new pz::BinFile()));
    TrimToEnd(c, 0.1, 0, false, false, bytes);
    EXPECT_EQ(bytes, 150u * kPage);
    EXPECT_EQ(c.GetStorageDiskSize(), end - bytes);
    EXPECT_EQ(FileLength(), static_cast<long long>(end - bytes));
    EXPECT_TRUE(c.IntegrityCheck());
}

// The info tile's id has no marker bit, yet its page is no orphan: lying last, it is moved down
// like any tile and keeps its data and stamp.
TEST_F(GenericTilesCacheTrim, InfoTileOnTheLastPageIsMovedNotFreed)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    for (uint32 i = 0; i < 1250; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Payload(kOnePage, i), kOnePage, i)) << i;
    ASSERT_TRUE(c.AddCachedTile(1, Payload(100, 1), 100, 11));
    Delete(c, 0, 200);
    c.GetImpl()->CommitCacheToStorage(false);
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    TrimToEnd(c, 0.1, 0, false, false, bytes);
    EXPECT_GT(bytes, 0u);
    EXPECT_TRUE(log.Matching("orphan").empty());
    EXPECT_TRUE(Intact(c, 1, 100, 1, 11));
    EXPECT_TRUE(c.IntegrityCheck());
}

// Within a zone the least recently used tiles go first, the access times compared as signed
// values: 0x80000001 is before 3, and 3 before 5.
TEST_F(GenericTilesCacheTrim, EntriesGoInSignedAccessTimeOrder)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    CGenericTilesCacheImpl& impl = *c.GetImpl();
    const std::string zone = std::to_string(CacheAccess::ZoneOf(impl, Tile(0)));
    pz::BinMem blob;
    {
        pz::shared_ptr<pz::SQLStatement> q =
            CacheAccess::Database(impl)->CreateStatement(("select tiles from Zones where zone_id=" + zone).c_str());
        pz::SQLStatement::TRow<pz::BinMem&> row(blob);
        ASSERT_TRUE(q && q->QueryRow(row));
    }
    ASSERT_GE(blob.GetSize(), 96);
    uint64 ids[3] = {};
    for (int i = 0; i < 3; ++i)
        std::memcpy(&ids[i], blob.GetBuffer() + 32 * i, 8);
    // Entry i's access time lies at byte 32 * i + 24; the zone is the least recently used one.
    ASSERT_TRUE(CacheAccess::Database(impl)->Execute(
        ("UPDATE Zones SET accessed_timestamp=0, tiles=substr(tiles,1,24)||x'05000000'||substr(tiles,29,28)||"
         "x'01000080'||substr(tiles,61,28)||x'03000000'||substr(tiles,93) WHERE zone_id=" + zone).c_str()));
    unsigned long bytes = 0;
    TrimToEnd(c, 0.001, 0, false, false, bytes);
    uint32 size = 0, stamp = 0;
    EXPECT_FALSE(c.IsTileCached(ids[1], size, stamp));
    EXPECT_FALSE(c.IsTileCached(ids[2], size, stamp));
    EXPECT_TRUE(c.IsTileCached(ids[0], size, stamp));
}

// With every tile gone the relocation walks down to the header, also with 512-byte pages, and
// the file keeps only its header.
TEST_F(GenericTilesCacheTrim, EmptiedCacheIsCutToItsHeader)
{
    CGenericTilesCache c;
    TCacheParams p = Params();
    p.m_pageSize = 512;
    const std::u16string folder(m_Folder.begin(), m_Folder.end());
    ASSERT_TRUE(c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"cache"), p));
    c.GetImpl()->Stop();
    for (uint32 i = 0; i < 1100; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Payload(492, i), 492, i)) << i;
    Delete(c, 0, 1100);
    c.GetImpl()->CommitCacheToStorage(false);
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    TrimToEnd(c, 0.01, 0, false, false, bytes);
    EXPECT_EQ(log.Matching("> Relocate step processed all pages in storage cache").size(), 1u);
    EXPECT_EQ(bytes, 1100u * 512);
    EXPECT_EQ(c.GetStorageDiskSize(), CGenericTilesCacheImpl::kHeaderSize);
    EXPECT_EQ(FileLength(), static_cast<long long>(CGenericTilesCacheImpl::kHeaderSize));
}

// A failed update of the trim stamp is logged with the database's text; the trim still ends.
TEST_F(GenericTilesCacheTrim, FailedTrimStampIsLogged)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    Delete(c, 1100, 1200);
    ASSERT_TRUE(CacheAccess::Database(*c.GetImpl())->Execute("ALTER TABLE Version RENAME TO V2"));
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    TrimToEnd(c, 0.05, 0, false, false, bytes);
    EXPECT_EQ(bytes, 100u * kPage);
    EXPECT_EQ(OneError(log, "Error updating last trim stamp"),
              "<DataProvider><dp::cache::CGenericTilesCacheImpl::TrimStorage> Error updating last trim stamp: no such "
              "table: Version");
}

// A queued tile deleted by someone else while phase 2 waits between calls is an orphan tile.
TEST_F(GenericTilesCacheTrim, TileGoneBeforeItsDeletionIsAnOrphanTile)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 4000);
    const CGenericTilesCacheImpl::TTrimData& trim = c.GetImpl()->GetTrimData();
    qortest::ScopedCaptureLog log;
    bool deleted = false;
    for (int calls = 0; calls < 1000000; ++calls) {
        if (c.TrimStorage(0.5, 1, false, false).first)
            break;
        if (!deleted && trim.m_phase == 2 && trim.m_tilesToDelete.size() > 1) {
            ASSERT_TRUE(c.DelCachedTile(trim.m_tilesToDelete.back()));
            deleted = true;
        }
    }
    ASSERT_TRUE(deleted);
    EXPECT_EQ(OneError(log, "orphan"), "<DataProvider><dp::cache::CGenericTilesCacheImpl::TrimStorage> 0 orphan pages "
                                       "& 1 orphan tile found in storage cache");
}

// A request beyond what the selection may delete (the first levels stay) shrinks to the pages
// freed, logged in MB; the closing line gives the request, the cut and the free pages left.
TEST_F(GenericTilesCacheTrim, RequestBeyondTheDeletableTilesShrinks)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(c.AddCachedTile(0x93, Payload(1100 * kOnePage, 2), 1100 * kOnePage, 22));
    for (uint32 i = 0; i < 200; ++i)
        ASSERT_TRUE(c.AddCachedTile(Tile(i), Payload(kOnePage, i), kOnePage, i)) << i;
    c.GetImpl()->CommitCacheToStorage(false);
    const uint64 end = c.GetStorageDiskSize();
    const uint64 pages = (static_cast<uint64>(static_cast<double>(end) * 0.2) - 1) / kPage + 1;
    ASSERT_GT(pages, 200u);
    qortest::ScopedCaptureLog log;
    unsigned long bytes = 0;
    TrimToEnd(c, 0.2, 0, false, false, bytes);
    char line[160];
    std::snprintf(line, sizeof(line), "> Adjust trim size from %.2f to %.2f", pages * kPage / 1048576.0,
                  200.0 * kPage / 1048576.0);
    EXPECT_EQ(log.Matching(line).size(), 1u) << line;
    EXPECT_EQ(bytes, 200u * kPage);
    std::snprintf(line, sizeof(line), "> Requested: %.2f MB Trimmed: %.2f MB, 0 free pages: 0.00 MB for data cache",
                  200.0 * kPage / 1048576.0, 200.0 * kPage / 1048576.0);
    EXPECT_EQ(log.Matching(line).size(), 1u) << line;
    EXPECT_TRUE(Intact(c, 0x93, 1100 * kOnePage, 2, 22));
}

// Stands for another thread that takes the lowest page of the free run at the end and gives it
// back, by turns, each time the trim reads the page below the run; no page from there on can be
// read. After a given number of turns it leaves the run as it is.
class RunThatShrinksAndGrowsBack : public pz::BinFile {
public:
    RunThatShrinksAndGrowsBack(pz::deque<int64>& freePages, int64 lowest, unsigned turns)
        : m_FreePages(freePages), m_Lowest(lowest), m_Turns(turns)
    {
    }
    bool Seek(long offset, PSeekPos origin) override
    {
        m_At = origin == pz::Stream::eSeekStart ? offset : -1;
        return pz::BinFile::Seek(offset, origin);
    }
    unsigned long Read(void* dst, unsigned long n) override
    {
        if (m_At < m_Lowest - static_cast<int64>(kPage))
            return pz::BinFile::Read(dst, n);
        if (m_At == m_Lowest - static_cast<int64>(kPage) && m_Reads++ < m_Turns) {
            auto at = std::lower_bound(m_FreePages.begin(), m_FreePages.end(), m_Lowest);
            if (at != m_FreePages.end() && *at == m_Lowest)
                m_FreePages.erase(at);
            else
                m_FreePages.insert(at, m_Lowest);
        }
        return 0;
    }
    unsigned m_Reads = 0;

private:
    pz::deque<int64>& m_FreePages;
    int64 m_Lowest;
    unsigned m_Turns;
    long m_At = -1;
};

// Mend: the relocation ended only when a pass left the free run at the end exactly as long as
// the pass before; a run that shrinks and grows back between passes never did. A pass that does
// not lengthen the run now ends the trim: what the other thread took is not cut, nothing is lost,
// and a later trim, once the page is free again, cuts the rest.
TEST_F(GenericTilesCacheTrim, RunThatShrinksAndGrowsBackEndsTheRelocation)
{
    CGenericTilesCache c;
    ASSERT_TRUE(Open(c));
    Fill(c, 1200);
    Delete(c, 100, 250);
    Delete(c, 1195, 1200);
    c.GetImpl()->CommitCacheToStorage(false);
    const int64 end = static_cast<int64>(c.GetStorageDiskSize());
    const int64 lowest = end - 5 * static_cast<int64>(kPage);
    pz::deque<int64>& freePages = CacheAccess::FreePages(*c.GetImpl());
    ASSERT_EQ(freePages.size(), 155u);
    ASSERT_EQ(freePages[150], lowest);
    ASSERT_EQ(freePages.back(), end - static_cast<int64>(kPage));
    auto* stream = new RunThatShrinksAndGrowsBack(freePages, lowest, 40);
    ASSERT_TRUE(CacheAccess::Install(*c.GetImpl(), stream));
    // Six pages wanted: five lie free at the end, the sixth cannot be read.
    const double fraction = 5.5 * kPage / static_cast<double>(end);
    unsigned long bytes = 0;
    EXPECT_EQ(TrimToEnd(c, fraction, 0, false, false, bytes), 1);
    // One pass that shrank the run, then the end; the old loop went on for every turn.
    EXPECT_EQ(stream->m_Reads, 1u);
    EXPECT_EQ(bytes, 4u * kPage);
    EXPECT_EQ(static_cast<int64>(c.GetStorageDiskSize()), lowest + static_cast<int64>(kPage));

    // The other thread gives its page back and the file reads again.
    freePages.push_back(lowest);
    ASSERT_TRUE(CacheAccess::Install(*c.GetImpl(), new pz::BinFile));
    EXPECT_EQ(TrimToEnd(c, fraction, 0, false, false, bytes), 1);
    EXPECT_GE(bytes, 6u * kPage);
    EXPECT_LE(static_cast<int64>(c.GetStorageDiskSize()), lowest - 5 * static_cast<int64>(kPage));
    for (uint32 i = 0; i < 1200; ++i)
        EXPECT_EQ(Intact(c, Tile(i), kOnePage, i, i), i < 100 || (i >= 250 && i < 1195)) << i;
    EXPECT_TRUE(c.IntegrityCheck());
}

} // namespace GenericTilesCacheTrim_test
} // namespace
