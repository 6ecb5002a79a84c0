/*
 * Drives the tile header cache through its lookups, its request queue and the storage's
 * notifications, over a test storage, a local HTTP server and a timer that the tests advance by
 * hand. Lookup tests put an encoded record into the storage, ask for its header and count the
 * storage reads to see whether a cache answered. Request tests queue tiles, let 5 ms pass with
 * Elapse so that the batch goes out, then compare the posted body. Storage, locator and cache keep
 * their state within a test, so a stored record or a cleared address still counts in the steps
 * after it, and the order of the steps matters.
 */
#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/TileRecordWriter.h>
#include <PayloadWriter/MapTileWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/Eventually.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/MapCacheTestSupport.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MapCache_test {

using dp::cache::CMapCache;
using dp::cache::CMapDownloader;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

// The three ids form one branch: kZone at level 8 lies above kTile10 at level 10, which lies above
// kTile at level 12. The parent searches and the zone deletion rely on this.
const uint32 kTile = TTileIdOps::BuildID(1234, 2345, 12);
const uint32 kZone = TTileIdOps::BuildParentId(kTile, 8); // its storage zone in the test zones
const uint32 kTile10 = TTileIdOps::BuildParentId(kTile, 10);

// Collects what the cache tells a listener. The expectations read the fields right after the
// notifying call on the same thread, so a notification has to arrive before that call returns; no
// lock guards them.
class CountingListener : public dp::cache::ICache::IListener {
public:
    void OnDatasetReady(bool) override {}
    void OnTileUpdated(dp::TTileId id) override { updated.push_back(uint32(id)); }
    void OutOfStorageSpace() override { ++outOfSpace; }
    std::vector<uint32> updated;
    int outOfSpace = 0;
};

class MapCacheTest : public qortest::MapCacheFixture {
};

// ---- sections by param id ----

class MapCacheSections : public qortest::PlatformTest {
};

// Feeds GetOffsetAndSize a header built by hand, so neither a storage nor a sized cache is needed.
TEST_F(MapCacheSections, OneTableByParamId)
{
    DBReader::TTileData h{};
    // Section s gets offset 100 + s and size 10 + s, so the answer tells which section was chosen:
    // 106 and 16 can only come from section 6.
    for (uint32 s = 0; s < 7; ++s) {
        h.m_SectionOffset[s] = 100 + s;
        h.m_SectionSize[s] = 10 + s;
    }
    struct TCase {
        uint32 flags, param, offset, size;
    };
    // In these cases bit s of the flags announces section s, and several params may share one
    // section: 2 and 7 both read section 1, announced by 0x02. Param 1 with 0x44 takes section 2
    // although bit 6 is set too. Where the bit is not set, as for param 4 with 0x08, the answer is
    // offset 0xFFFFFFFF and size 0.
    const TCase cases[] = {
        {0x44, 1, 102, 12}, {0x44, 5, 102, 12}, {0x40, 6, 106, 16}, {0x40, 9, 106, 16}, {0x00, 1, 0xFFFFFFFFu, 0},
        {0x02, 2, 101, 11}, {0x02, 7, 101, 11}, {0x40, 2, 0xFFFFFFFFu, 0}, {0x08, 3, 103, 13}, {0x08, 8, 103, 13},
        {0x10, 4, 104, 14}, {0x08, 4, 0xFFFFFFFFu, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.param));
        h.m_Flags = c.flags;
        // Both start at 1, which no case expects, so a miss has to write its answer rather than
        // leave the arguments alone.
        uint32 offset = 1, size = 1;
        CMapCache::GetOffsetAndSize(h, c.param, offset, size);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(size, c.size);
    }
    // Params 0 and 10 lie just outside the range 1 to 9. With 0x7F the seven sections are all
    // announced, so the miss is due to the param and not to an absent section.
    for (uint32 param : {0u, 10u}) {
        qortest::ScopedCaptureLog log;
        h.m_Flags = 0x7F;
        uint32 offset = 1, size = 1;
        CMapCache::GetOffsetAndSize(h, param, offset, size);
        EXPECT_EQ(offset, 0xFFFFFFFFu);
        EXPECT_EQ(size, 0u);
        // The log is captured anew for each param, so exactly one assertion belongs to this one
        // call.
        const std::vector<std::string> asserted = qortest::AssertionLines(log, true);
        ASSERT_EQ(asserted.size(), 1u) << param;
        EXPECT_NE(asserted[0].find("|false|MapCacheHeaders.cpp"), std::string::npos) << asserted[0];
    }
}

TEST_F(MapCacheSections, LevelsAndBatches)
{
    for (uint32 level = 0; level <= 12; ++level)
        EXPECT_EQ(CMapCache::GetLevel(TTileIdOps::BuildID(0, 0, level)), level);
    // At most the maximum plus one, in ascending order.
    for (const std::pair<int, size_t>& c : std::vector<std::pair<int, size_t>>{{7, 8}, {40, 41}, {0x7FFFFFFF, 100}}) {
        pz::set<uint32> queue, batch;
        // Inserted from 300 down to 3, so the ascending order of the batch comes from the set and
        // not from the order of insertion.
        for (uint32 id = 100; id > 0; --id)
            queue.insert(id * 3);
        // With a maximum of 7 the batch takes 8 ids, 3 to 24, and leaves 92 that start at 27. With
        // 0x7FFFFFFF the maximum plus one does not fit an int, yet the batch must still take the
        // 100 ids there are.
        CMapCache::TakeBatch(queue, c.first, batch);
        EXPECT_EQ(batch.size(), c.second) << c.first;
        EXPECT_EQ(queue.size(), 100 - c.second);
        EXPECT_EQ(*batch.begin(), 3u);
        EXPECT_EQ(*--batch.end(), 3u * c.second);
        // The largest maximum empties the queue, and an empty set has no first element to look at.
        if (!queue.empty()) {
            EXPECT_EQ(*queue.begin(), 3u * (c.second + 1));
        }
    }
}

// ---- header lookups ----

TEST_F(MapCacheTest, MissReadsOnceThenShortcutThenLru)
{
    const uint32 other = TTileIdOps::BuildID(1235, 2345, 12);
    // The buildings sizes differ, 7 here and 6 in the other record, so a header parsed from the
    // wrong record would show.
    Put(kTile, qortest::MapCacheRecord(kTile, false, 7));
    Put(other, qortest::MapCacheRecord(other, true, 6), DBReader::eLocationOnlineCache);
    bool valid = false;
    DBReader::TTileData h = Header(kTile, valid);
    EXPECT_TRUE(valid);
    ASSERT_EQ(Reads(), 1u);
    // A miss reads the header alone, 128 bytes from the start of the record; the sections stay in
    // the storage until they are asked for.
    EXPECT_EQ(Storage().Reads()[0].size, 128u);
    EXPECT_EQ(Storage().Reads()[0].offset, 0u);
    EXPECT_EQ(h.m_uiID, kTile);
    EXPECT_EQ(h.m_Level, 12);
    EXPECT_EQ(h.m_SectionSize[DBReader::eTileSectionBuildings], 7u);
    // The region layout keeps the buildings inline, between nodes and links.
    EXPECT_EQ(h.m_SectionOffset[DBReader::eTileSectionLinks], h.m_SectionOffset[DBReader::eTileSectionBuildings] + 7);

    // Bytes from the online cache are parsed in the cache layout.
    h = Header(other, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(h.m_SectionSize[DBReader::eTileSectionBuildings], 6u);
    // In this layout the buildings start where the links end, while the region layout above puts
    // them before the links.
    EXPECT_EQ(h.m_SectionOffset[DBReader::eTileSectionBuildings],
              h.m_SectionOffset[DBReader::eTileSectionLinks] + h.m_SectionSize[DBReader::eTileSectionLinks]);
    EXPECT_EQ(Reads(), 2u);
    // The last and the previous header, both ways, then the LRU: no further read.
    for (uint32 id : {other, kTile, other, kTile, kTile})
        EXPECT_EQ(Header(id, valid).m_uiID, id);
    const uint32 third = TTileIdOps::BuildID(1236, 2345, 12);
    // No record was put for this tile. The attempt still costs one read, the third, and its
    // failure is remembered like a header.
    Header(third, valid);
    EXPECT_FALSE(valid) << "no record";
    EXPECT_EQ(Reads(), 3u);
    for (uint32 id : {kTile, other, third})
        Header(id, valid);
    EXPECT_EQ(Reads(), 3u) << "the invalid header is cached too";

    // A record that names another tile is no header of this one.
    const uint32 fourth = TTileIdOps::BuildID(1237, 2345, 12);
    // The record is filed under one id but encoded with another. The id inside the header has to
    // match the id asked for, or the caller gets an invalid header with its flags cleared.
    Put(fourth, qortest::MapCacheRecord(kTile, false));
    qortest::ScopedCaptureLog log;
    h = Header(fourth, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(h.m_Flags, 0u);
}

// Reads are counted per slot: a header one slot has loaded must not answer another slot, except
// for the slots that share cache 0.
TEST_F(MapCacheTest, EachSlotHasItsOwnCache)
{
    Put(kTile, qortest::MapCacheRecord(kTile, false));
    bool valid = false;
    for (DBReader::TDBAccessSlot slot : {DBReader::eDBAccessRouting, DBReader::eDBAccessSearch})
        EXPECT_FALSE(m_pCache->GetTile(kTile, valid, slot)) << "not sized before InitTileAccess";
    // The first argument picks the size: false gives the small cache, true the large one. The last
    // loop of this test depends on the routing slot being small and the search slot large.
    ASSERT_TRUE(m_pCache->InitTileAccess(false, DBReader::eDBAccessRouting));
    ASSERT_TRUE(m_pCache->InitTileAccess(true, DBReader::eDBAccessSearch));
    const size_t before = Reads();
    Header(kTile, valid, DBReader::eDBAccessRouting);
    Header(kTile, valid, DBReader::eDBAccessSearch);
    Header(kTile, valid, DBReader::eDBAccessShared);
    EXPECT_TRUE(valid);
    // One record, three slots, three reads: each cache had to load the header for itself.
    EXPECT_EQ(Reads(), before + 3);
    Header(kTile, valid, DBReader::eDBAccessOther);
    Header(kTile, valid, DBReader::eDBAccessDefault);
    EXPECT_EQ(Reads(), before + 3) << "slots 2 and 4 share cache 0 with slot 3";

    // A small cache holds 20 headers: the first of 21 others is read again, not in a large one.
    for (DBReader::TDBAccessSlot slot : {DBReader::eDBAccessRouting, DBReader::eDBAccessSearch}) {
        for (uint32 i = 0; i <= 20; ++i)
            Header(TTileIdOps::BuildID(i, 7, 12), valid, slot);
        const size_t now = Reads();
        // Header 1 has to be asked for before header 0. The 21 headers pushed only header 0 out of
        // the small cache, so 1 is a hit and 0 costs the one read. The other way round, loading 0
        // would push 1 out and make it two reads.
        Header(TTileIdOps::BuildID(1, 7, 12), valid, slot);
        Header(TTileIdOps::BuildID(0, 7, 12), valid, slot);
        EXPECT_EQ(Reads() - now, slot == DBReader::eDBAccessRouting ? 1u : 0u) << slot;
    }
}

TEST_F(MapCacheTest, CacheWithoutRoomAssertsAndAnswersNoHeader)
{
    // InitTileAccess is not called on this cache before the lookups, so it has no room for even
    // one header.
    CMapCache unsized;
    {
        qortest::ScopedCaptureLog log;
        // Starts as true, so the false below must have been written by the failed lookup.
        bool valid = true;
        EXPECT_EQ(unsized.GetTile(kTile, valid, DBReader::eDBAccessShared), nullptr);
        EXPECT_FALSE(valid);
        uint32 stamp = 9;
        EXPECT_FALSE(unsized.IsTileCached(kTile, stamp, nullptr));
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        // GetTile and IsTileCached both fail on the cache without room, which makes two
        // assertions.
        ASSERT_EQ(asserted.size(), 2u);
        EXPECT_NE(asserted[0].find("|itCache != nullptr"), std::string::npos) << asserted[0];
    }

    // A sizing the heap refuses: logged at level I, false.
    qortest::ScopedCaptureLog failed;
    {
        // The faults end with this block, before the captured lines are searched, so that the
        // search may allocate again.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(unsized.InitTileAccess(true, DBReader::eDBAccessRouting));
    }
    bool logged = false;
    // Other lines may be logged as well; one line that has both the level and the text is enough.
    for (const qortest::LogLine& line : failed.lines())
        logged = logged || (line.level == pz::Log::eInfo &&
                            line.text.find("<DataProvider><dp::cache::CMapCache::InitTileAccess> Failed") != std::string::npos);
    EXPECT_TRUE(logged);
}

// The header of a shared slot is the caller's copy: another thread that evicts and refills the
// entry leaves it as it was.
TEST_F(MapCacheTest, SharedSlotHeaderIsTheCallersCopy)
{
    Put(kTile, qortest::MapCacheRecord(kTile, false, 7));
    // The small size matters: the other thread looks up 60 tiles in a cache of 20 headers, which
    // is sure to push the entry of kTile out.
    ASSERT_TRUE(m_pCache->InitTileAccess(false, DBReader::eDBAccessShared));
    bool valid = false;
    for (const bool viaDb : {false, true}) {
        SCOPED_TRACE(viaDb);
        const DBReader::TTileData* mine =
            viaDb ? m_pCache->GetDBTileHeader(kTile) : m_pCache->GetTile(kTile, valid, DBReader::eDBAccessShared);
        ASSERT_TRUE(mine);
        // If the header handed out were the cache's own entry, these lookups would overwrite it
        // with another tile while the test's thread still points at it.
        std::thread other([this] {
        bool v = false;
        for (uint32 i = 0; i < 60; ++i) {
            Put(TTileIdOps::BuildID(i, 9, 12), qortest::MapCacheRecord(TTileIdOps::BuildID(i, 9, 12), false));
            m_pCache->GetTile(TTileIdOps::BuildID(i, 9, 12), v, DBReader::eDBAccessShared);
        }
        });
        // Joined before the header is checked, so the evictions are over and the two threads do
        // not touch the test's data at the same time.
        other.join();
        EXPECT_EQ(mine->m_uiID, kTile);
        EXPECT_EQ(mine->m_SectionSize[DBReader::eTileSectionBuildings], 7u);
    }
    // Without a record GetDBTileHeader answers null, whereas GetTile on the shared slot hands out
    // a header and clears the valid flag.
    EXPECT_EQ(m_pCache->GetDBTileHeader(TTileIdOps::BuildID(0, 0, 3)), nullptr) << "no record";
}

// A reader holds one tile's header while it looks up others (its string tile, a sign's target):
// the held header keeps its tile on the calling thread too, on both shared-slot calls.
TEST_F(MapCacheTest, SharedSlotHeaderOutlivesLookupsOfOtherTiles)
{
    Put(kTile, qortest::MapCacheRecord(kTile, false, 7));
    bool valid = false;
    // The second round finds the held tile from the first one and then looks up 7 new tiles.
    for (const bool viaDb : {false, true}) {
        SCOPED_TRACE(viaDb);
        std::vector<uint32> others;
        for (uint32 i = 0; i < 7; ++i) {
            // Row 11 in the first round and row 12 in the second, so the second round's tiles are
            // new to the thread as well.
            others.push_back(TTileIdOps::BuildID(i, viaDb ? 12 : 11, 12));
            Put(others.back(), qortest::MapCacheRecord(others.back(), false, 3));
        }
        // Eight headers are in use on this thread, the held one and seven more. Suppose eight
        // places were refilled in the order they were first filled: round one puts the held tile
        // in place 0 and the others in 1 to 7, round two finds it in place 0, and the next new
        // tile would overwrite it. A lookup that finds a tile therefore has to count as a use.
        const DBReader::TTileData* held =
            viaDb ? m_pCache->GetDBTileHeader(kTile) : m_pCache->GetTile(kTile, valid, DBReader::eDBAccessShared);
        ASSERT_TRUE(held);
        for (uint32 id : others) {
            const DBReader::TTileData* h =
                viaDb ? m_pCache->GetDBTileHeader(id) : m_pCache->GetTile(id, valid, DBReader::eDBAccessOther);
            ASSERT_TRUE(h);
            EXPECT_EQ(h->m_uiID, id);
            // A shared address would mean that the lookup reused the record the caller still
            // holds.
            EXPECT_NE(h, held);
        }
        EXPECT_EQ(held->m_uiID, kTile);
        EXPECT_EQ(held->m_SectionSize[DBReader::eTileSectionBuildings], 7u);
        // The held tile looked up again is the same record.
        EXPECT_EQ(m_pCache->GetTile(kTile, valid, DBReader::eDBAccessShared), held);
    }
}

// Every header cache is read afresh after a flush, and the queued tiles are not sent.
TEST_F(MapCacheTest, FlushEmptiesEveryCacheAndThePendingSet)
{
    ASSERT_TRUE(Serve());
    Put(kTile, qortest::MapCacheRecord(kTile, false));
    ASSERT_TRUE(m_pCache->InitTileAccess(false, DBReader::eDBAccessRouting));
    ASSERT_TRUE(m_pCache->InitTileAccess(false, DBReader::eDBAccessSearch));
    const DBReader::TDBAccessSlot accessSlots[] = {DBReader::eDBAccessRouting, DBReader::eDBAccessSearch,
                                             DBReader::eDBAccessShared};
    bool valid = false;
    for (DBReader::TDBAccessSlot slot : accessSlots)
        Header(kTile, valid, slot);
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile10}, DBReader::eDBAccessShared));
    // Checked before the flush, so the false after it shows that the flush emptied the pending
    // set.
    ASSERT_TRUE(m_pCache->IsDataExpected());
    const size_t before = Reads();
    // The flush runs on another thread, since it may be called from outside the API thread. The
    // join makes its effects visible to the checks below.
    std::thread([this] { m_pCache->FlushCaches(); }).join();
    EXPECT_FALSE(m_pCache->IsDataExpected());
    for (DBReader::TDBAccessSlot slot : accessSlots) {
        const size_t now = Reads();
        Header(kTile, valid, slot);
        EXPECT_EQ(Reads(), now + 1) << "slot " << slot << " kept its header";
    }
    EXPECT_EQ(Reads(), before + 3);
    // The first 5 ms reach the shot that RequestTiles armed, the second would reach one that this
    // shot armed again.
    Elapse(5);
    Elapse(5);
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    // The pool is checked besides the server, because a request still waiting or under way would
    // not show in the server's count yet.
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Waiting(pool) + pz::HTTPConnectionPoolProbe::Running(pool), 0u);
    EXPECT_EQ(m_Server.RequestCount(), 0u) << "the flushed queue was sent";
}

// ---- the cache's queries ----

TEST_F(MapCacheTest, BestLoadableAndBestParent)
{
    Locator().m_Available.clear(); // nothing is requested while offline
    const uint32 root = TTileIdOps::BuildParentId(kTile, 0);
    uint32 level = 7, size = 7;
    // Nothing lies above level 0, so there is no parent: the id is 0 and the level is set to
    // 0xFFFFFFFF.
    EXPECT_EQ(m_pCache->GetBestParentId(root, 1, level, size), 0u);
    EXPECT_EQ(level, 0xFFFFFFFFu);

    // Level 8 has links, level 10 only nodes, level 12 nothing yet.
    Put(kZone, qortest::MapCacheRecord(kZone, false));
    // Flags 0x08 announce section 3 alone, which param 3 reads. So param 3 finds its data in this
    // tile, while param 1 has to climb on to the zone tile.
    Put(kTile10, qortest::MapCacheRecord(kTile10, false, 0, 0x08));
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kTile10, 3, size, 0), kTile10);
    // The size is that of the section found in the chosen tile: 5 bytes of nodes here, 20 bytes of
    // links when the zone tile is chosen below.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kTile10, 1, size, 0), kZone) << "known without links: a parent";
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kTile10, 1, size, 2), 0u) << "flag 2 stops at the known tile";
    // Flag 2 concerns the tile asked about, not those met on the way: the climb from kTile passes
    // kTile10, which is known but has no links, and still ends at the zone.
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kTile, 1, size, 2), kZone) << "an unknown tile goes on";
    EXPECT_EQ(m_pCache->GetBestParentId(kTile, 3, level, size), kTile10);
    EXPECT_EQ(level, 10u);
    // The searches above met the missing kTile but queued nothing, because no address was
    // available.
    EXPECT_FALSE(m_pCache->IsDataExpected());

    Locator().m_Available.insert(1);
    // The call with flag 4 has to come first: once the call without it has queued the missing
    // tile, the pending set stays filled and could no longer show the difference.
    m_pCache->GetBestLoadableTileId(kTile, 1, size, 4);
    EXPECT_FALSE(m_pCache->IsDataExpected()) << "flag 4: no request";
    m_pCache->GetBestLoadableTileId(kTile, 1, size, 0);
    EXPECT_TRUE(m_pCache->IsDataExpected());

    uint32 info = 3;
    // The answer is false even though the zone tile is stored, and the next call answers true for
    // a tile that has no record.
    EXPECT_FALSE(m_pCache->IsTileLoadable(kZone, false, true, info));
    EXPECT_TRUE(m_pCache->CheckTileDataValidity(kTile));
    // The start values show what the call writes: the stamp is overwritten with 0, the size keeps
    // its 77.
    uint32 stamp = 5, tileSize = 77;
    EXPECT_TRUE(m_pCache->IsTileCached(kZone, stamp, &tileSize));
    EXPECT_EQ(stamp, 0u);
    EXPECT_EQ(tileSize, 77u);
    EXPECT_FALSE(m_pCache->IsTileCached(kTile, stamp, &tileSize));
    dp::TTileId zone = 0;
    // Asked about a tile without a record of its own, the call looks for its zone tile and reports
    // which one it found.
    EXPECT_TRUE(m_pCache->IsTileZoneCached(kTile, zone, stamp));
    EXPECT_EQ(zone, kZone);
    EXPECT_FALSE(m_pCache->IsTileExpected(kZone));
    // Expected means that the tile is missing and can still be fetched. The stored zone tile is
    // not expected, and kTile stops being so below once no address is available, although it was
    // queued.
    EXPECT_TRUE(m_pCache->IsTileExpected(kTile));
    Locator().m_Available.clear();
    EXPECT_FALSE(m_pCache->IsTileExpected(kTile));
}

TEST_F(MapCacheTest, SectionReadThroughTheReader)
{
    Put(kTile, qortest::MapCacheRecord(kTile, true, 4), DBReader::eLocationOnlineCache);
    pz::BinMem out;
    ASSERT_TRUE(m_pCache->GetTile(kTile, 4, out, false));
    EXPECT_EQ(out.GetSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), 4), "bbbb");
    // Param 9 reads the links, here 20 bytes of the letter l; param 4 above read the 4 bytes of
    // buildings.
    ASSERT_TRUE(m_pCache->GetTile(kTile, 9, out, false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize())), std::string(20, 'l'));
    EXPECT_FALSE(m_pCache->GetTile(kTile, 2, out, false)) << "no areas";
    // A section longer than one read step arrives whole.
    mapwriter::TTileRecordDesc big;
    big.id = kZone;
    big.sectionFlags = 0x02;
    // 150000 bytes are more than two pieces of 64 KiB, which make 131072, so reading in such steps
    // would take three.
    for (uint32 i = 0; i < 150000; ++i)
        big.sections[1].push_back(uint8_t(i * 7));
    Put(kZone, mapwriter::EncodeTileRecord(big, false));
    ASSERT_TRUE(m_pCache->GetTile(kZone, 7, out, false));
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize()), big.sections[1]);
    // The stream is handed over at its start, so the caller can read it without seeking first.
    EXPECT_EQ(out.Tell(), 0);
    // In one read under one storage lock: a rewrite of the record after the first 64 KiB of the
    // section were copied cannot mix two versions.
    {
        bool valid = false;
        const DBReader::TTileData h = Header(kZone, valid);
        const uint32 at = h.m_SectionOffset[DBReader::eTileSectionAreas];
        // Each byte is raised by one, so the versions differ at every position and a section put
        // together from both would equal neither.
        mapwriter::TTileRecordDesc rewritten = big;
        for (uint8_t& b : rewritten.sections[1])
            b = uint8_t(b + 1);
        Storage().ClearReads();
        // A read that starts beyond the section's first byte would be a second piece, and the
        // record is swapped at that moment. When the section comes in one read, no read starts
        // there and the old version arrives whole.
        Storage().m_OnRead = [&] {
            if (Storage().Reads().back().offset > at)
                Put(kZone, mapwriter::EncodeTileRecord(rewritten, false));
        };
        const bool whole = m_pCache->GetTile(kZone, 7, out, false);
        // The hook refers to locals of this block and must not outlive them. It is cleared before
        // the ASSERT, which may leave the test early.
        Storage().m_OnRead = nullptr;
        ASSERT_TRUE(whole);
        const Bytes got(out.GetBuffer(), out.GetBuffer() + out.GetSize());
        EXPECT_TRUE(got == big.sections[1] || got == rewritten.sections[1]) << "two versions in one section";
        for (const qortest::FakeTileStorage::TRead& r : Storage().Reads())
            EXPECT_TRUE(r.locked);
        Put(kZone, mapwriter::EncodeTileRecord(big, false));
    }
    // A record cut short of its section.
    Bytes cut = qortest::MapCacheRecord(kTile10, false);
    // Three bytes are missing at the end while the header still announces the full size, so the
    // read has to fail instead of returning a short section.
    cut.resize(cut.size() - 3);
    Put(kTile10, cut);
    EXPECT_FALSE(m_pCache->GetTile(kTile10, 1, out, false));

    // A header announcing 100 MB of links in a record of a few bytes: nothing near that size is
    // allocated before the bytes are there.
    const uint32 other = TTileIdOps::BuildID(1, 2, 12);
    mapwriter::TTileHeaderDesc huge;
    huge.id = other;
    huge.flags = 0x40;
    huge.sizes[6] = 100u << 20;
    huge.recordsOffset = 2;
    Bytes record = mapwriter::EncodeTileHeader(huge, false);
    // Only 30 bytes follow the header, against the 100 MB it announces.
    record.resize(record.size() + 30, 'l');
    Put(other, record);
    bool valid = false;
    // The header itself counts as valid, since its sizes are not compared with the record's length
    // here; only reading the section finds the bytes missing.
    ASSERT_EQ(Header(other, valid).m_SectionSize[DBReader::eTileSectionLinks], 100u << 20);
    ASSERT_TRUE(valid);
    qortest::ScopedCaptureLog log;
    {
        // Allocations of 1 MiB and more are refused, so a buffer reserved from the announced size
        // would run into the fault. The short record must end in a plain false, without an
        // assertion.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        pz::BinMem section;
        EXPECT_FALSE(m_pCache->GetTile(other, 1, section, false));
    }
    EXPECT_TRUE(qortest::AssertionLines(log).empty()) << qortest::AssertionLines(log)[0];
}

TEST_F(MapCacheTest, TrimAndFileSizeFollowTheStorage)
{
    struct TCase {
        bool handled, cleaned;
        uint64 status, bytes;
    };
    // The first number tells whether the storage handled the file, the second whether it cleaned
    // it: 0xFFFFFFFF for yes and 0 for no, since the storage reports only a bool and no amount.
    for (const TCase& c : {TCase{true, true, 1, 0xFFFFFFFFu}, TCase{true, false, 1, 0}, TCase{false, false, 0, 0}}) {
        Storage().m_CleanUp = [c](const char16_t*, bool& handled) {
            handled = c.handled;
            return c.cleaned;
        };
        const pz::pair<uint64, uint64> r = m_pCache->TrimCache(u"/t/zone.dat1", 0.5, 10);
        EXPECT_EQ(r.first, c.status);
        EXPECT_EQ(r.second, c.bytes);
    }
    EXPECT_EQ(std::u16string(m_pCache->GetCacheFileType().GetString()), u"dat1");
    EXPECT_EQ(m_pCache->GetCacheFileSize(u"/t/zone_3.dat1"), 0);
    // A name that does not end in the cache's file type gets -1, while the dat1 file above counts
    // as one of the cache's with size 0.
    EXPECT_EQ(m_pCache->GetCacheFileSize(u"/t/zone_3.toc"), -1);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_pCache->GetCacheFileSize(nullptr), -1);
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("|pszStr != nullptr"), std::string::npos);
}

// ---- requests ----

TEST_F(MapCacheTest, RequestsBatchTheZoneAndTheTileOnce)
{
    ASSERT_TRUE(Serve());
    Locator().m_Available.clear();
    EXPECT_FALSE(m_pCache->RequestTiles(pz::vector<uint32>{kTile}, DBReader::eDBAccessShared));
    EXPECT_FALSE(m_pCache->IsDataExpected()) << "offline: nothing queued";
    Locator().m_Available.insert(1);
    Put(kTile10, qortest::MapCacheRecord(kTile10, false));
    // kTile10 is stored and drops out. The zone tile of kTile is not, so it joins the batch
    // without being asked for.
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile, kTile10}, DBReader::eDBAccessShared));
    // Asked for again before the batch goes out, the tile must not appear twice in the body.
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile}, DBReader::eDBAccessShared));
    Elapse(4);
    EXPECT_EQ(m_Server.RequestCount(), 0u) << "not before 5 ms";
    Elapse(1);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    EXPECT_EQ(m_Server.Last().body, Posted({kZone, kTile})) << "the zone tile, the tile, each once";
    // Pending (in flight) tiles are not asked for again.
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile}, DBReader::eDBAccessShared));
    Elapse(10);
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    // Tiles leave the pending set through notifications such as NewTileFinished. None is sent
    // here, so they stay pending.
    EXPECT_TRUE(m_pCache->IsDataExpected());
}

// A shot whose queue was flushed sends nothing: no empty request with a service address, and no
// shot armed again without one.
TEST_F(MapCacheTest, AFlushedQueueSendsNothing)
{
    // The round without an address comes first, because the address that Serve sets up stays for
    // the rest of the test.
    for (const bool address : {false, true}) {
        SCOPED_TRACE(address);
        if (address) {
            ASSERT_TRUE(Serve());
        }
        ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile10}, DBReader::eDBAccessShared));
        m_pCache->FlushCaches();
        // Two shots' worth of time: the first 5 ms fire the shot armed by the request, the second
        // would fire one that it armed again.
        Elapse(5);
        Elapse(5);
        pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::Waiting(pool) + pz::HTTPConnectionPoolProbe::Running(pool), 0u);
        EXPECT_EQ(m_Server.RequestCount(), 0u);
        EXPECT_TRUE(m_pTimer->IsIdle()) << "a send armed again";
    }
}

// The whole-tile data of levels 6..12 is stored at level 5: a tile brings its level-5 tile too.
TEST_F(MapCacheTest, ResourceTilesComeWithTheTile)
{
    // A fatal failure inside a helper ends only the helper, so the test has to ask for it and
    // return by itself.
    UseLevelFiveResources();
    if (HasFatalFailure())
        return;
    const uint32 resource = TTileIdOps::BuildParentId(kTile10, 5);
    // Confirms that the reader sees the level-5 layout; without it the bodies expected below would
    // mean nothing.
    ASSERT_EQ(m_pReader->Reader().GetResourceTileId(kTile10, DBReader::eMapDataWholeTile), resource);
    ASSERT_TRUE(Serve());
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile10}, DBReader::eDBAccessShared));
    Elapse(5);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    EXPECT_EQ(m_Server.Last().body, Posted({kZone, kTile10, resource}));
    // Held already: only the tile itself.
    Put(resource, qortest::MapCacheRecord(resource, false));
    const uint32 next = TTileIdOps::BuildID(1, 2, 10);
    // This tile lies under another level-5 tile than kTile10: 1 >> 5 is 0, while 308 >> 5 is 9.
    // Its zone tile is stored here and stays out of the request; its own resource tile is not
    // stored and comes along.
    Put(TTileIdOps::BuildParentId(next, 8), qortest::MapCacheRecord(TTileIdOps::BuildParentId(next, 8), false));
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{next}, DBReader::eDBAccessShared));
    Elapse(5);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 2; }));
    EXPECT_EQ(m_Server.Last().body, Posted({TTileIdOps::BuildParentId(next, 5), next}));
}

// A source-1 provider keeps a zone while it holds one of the zone's tiles.
TEST_F(MapCacheTest, ZoneMayGoWhenEveryTileIsExpired)
{
    EXPECT_TRUE(m_pCache->CanDeleteZone(kZone)) << "no provider of source 1";
    pz::shared_ptr<qortest::RecordingProvider> provider = qortest::RecordingProvider::Make(1, 1);
    ASSERT_TRUE(provider);
    // The pointer keeps the tile alive in the provider, and that alone is what keeps the zone from
    // being deleted.
    dp::TTilePtr held = provider->LoadTile(kTile, nullptr, nullptr).first;
    ASSERT_TRUE(held);
    held->WaitForLoad();
    EXPECT_FALSE(m_pCache->CanDeleteZone(kZone));
    EXPECT_TRUE(m_pCache->CanDeleteZone(TTileIdOps::BuildID(0, 0, 8))) << "another zone";
    held.reset();
    // Polled, because the tile need not be gone the moment its last pointer here is dropped.
    EXPECT_TRUE(qortest::Eventually([&] { return m_pCache->CanDeleteZone(kZone); }));
}

TEST_F(MapCacheTest, BuildingsNotFetchedAreRequestedForParamFour)
{
    ASSERT_TRUE(Serve());
    Put(kZone, qortest::MapCacheRecord(kZone, false));
    // A cached main part whose buildings are announced with size 0.
    Put(kTile, qortest::MapCacheRecord(kTile, true, 0, 0x59), DBReader::eLocationOnlineCache);
    uint32 size = 0;
    // Flag 4 keeps this search from queueing the tile, so it only shows that buildings of size 0
    // do not count as data.
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kTile, 4, size, 4), 0u) << "no buildings data";
    // Opens the protected AddTileToRequest to the test. The probe is a cache of its own, with its
    // own pending set, and needs its own InitTileAccess.
    struct Probe : CMapCache {
        using CMapCache::AddTileToRequest;
    } probe;
    ASSERT_TRUE(probe.InitTileAccess(true, DBReader::eDBAccessShared));
    bool valid = false;
    const DBReader::TTileData h = Header(kTile, valid);
    ASSERT_TRUE(valid);
    CMapCache::TTileHeader header{};
    // Copies only the part that the two header types share; the header flags are set by hand
    // afterwards.
    static_cast<DBReader::TTileData&>(header) = h;
    header.m_HeaderFlags = 1;
    // The same header gives two answers. For param 1 the main part is there and nothing is asked
    // for; for param 4 the buildings are missing, so the stored tile is requested again.
    EXPECT_FALSE(probe.AddTileToRequest(header, DBReader::eDBAccessShared, 1));
    EXPECT_FALSE(probe.IsDataExpected());
    EXPECT_TRUE(probe.AddTileToRequest(header, DBReader::eDBAccessShared, 4));
    Elapse(5);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    // The zone tile was stored at the start, so the tile goes out alone.
    EXPECT_EQ(m_Server.Last().body, Posted({kTile}));
}

TEST_F(MapCacheTest, RefusedBatchGoesBackToTheQueue)
{
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile10}, DBReader::eDBAccessShared));
    // The batch is refused after 5 ms and again after 10 ms. Each time its tiles return to the
    // queue and a new shot is armed, so the one at 15 ms, after Serve, sends them.
    Elapse(5); // no map service address: refused
    Elapse(5);
    EXPECT_TRUE(m_pCache->IsDataExpected());
    ASSERT_TRUE(Serve());
    Elapse(5);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    EXPECT_EQ(m_Server.Last().body, Posted({kZone, kTile10}));
    Elapse(10);
    EXPECT_EQ(m_Server.RequestCount(), 1u) << "nothing left to send";
}

TEST_F(MapCacheTest, CancelKeepsThePendingSetAndStopsRetries)
{
    // A request the server never answers, cancelled in the pool.
    ASSERT_TRUE(m_Server.Start());
    // The request stays running until it is cancelled, so the cancellation meets one that is
    // really under way.
    m_Server.Silent("/tilemap_maps7");
    Locator().m_Urls[1] = m_Server.Url("");
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile10}, DBReader::eDBAccessShared));
    Elapse(5);
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    ASSERT_EQ(pz::HTTPConnectionPoolProbe::Running(pool), 1u);
    // Removed only after the first request has left, so that one keeps running while the next
    // downloader finds no address.
    Locator().m_Urls.clear();
    // The downloader sits in a shared holder so that the use count shows who else keeps it: above
    // 1 while an armed retry has a copy, back to 1 when the retry is dropped.
    auto holder = pz::make_shared<pz::unique_ptr<CMapDownloader>>(
        new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), pz::shared_ptr<CMapDownloader::IListener>()));
    CMapDownloader::RetryTilesRequest(holder); // refused: no address, a retry is armed
    ASSERT_GT(holder.use_count(), 1);
    m_pCache->CancelAllRequests();
    EXPECT_EQ(holder.use_count(), 1) << "the pending retry is gone";
    EXPECT_TRUE(qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(pool) == 0; }));
    // Cancelling stops the traffic but keeps the tiles pending; it takes the flush below to forget
    // them.
    EXPECT_TRUE(m_pCache->IsDataExpected());
    m_pCache->FlushCaches();
    EXPECT_FALSE(m_pCache->IsDataExpected());
}

// ---- storage notifications ----

TEST_F(MapCacheTest, FinishedTileRereadsItsHeaderAndTellsListenersWithData)
{
    auto links = pz::make_shared<CountingListener>();
    auto buildings = pz::make_shared<CountingListener>();
    auto gone = pz::make_shared<CountingListener>();
    m_pCache->AddListener(links, 1);
    m_pCache->AddListener(buildings, 4);
    // The cache holds its listeners weakly: dropping the last pointer on the next line leaves an
    // expired entry that later notifications have to pass over.
    m_pCache->AddListener(gone, 3);
    gone.reset();
    {
        qortest::ScopedCaptureLog log;
        // A weak pointer that is empty from the start is refused with an assertion, unlike one
        // that expires after it was added.
        m_pCache->AddListener(pz::weak_ptr<dp::cache::ICache::IListener>(), 3);
        EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    }
    bool valid = true;
    // Puts the invalid header into the cache first. Without this the later lookup would read the
    // storage anyway and prove nothing about the notification.
    Header(kTile10, valid);
    ASSERT_FALSE(valid);
    Put(kTile10, qortest::MapCacheRecord(kTile10, false));
    m_pCache->NewTileFinished(kTile10, false, 0);
    Header(kTile10, valid);
    EXPECT_TRUE(valid) << "reread";
    EXPECT_TRUE(links->updated.empty()) << "size 0 tells nobody";
    // The stored record has links but no buildings, so of the two live listeners only the one for
    // param 1 hears of the tile.
    m_pCache->NewTileFinished(kTile10, false, 40);
    EXPECT_EQ(links->updated, std::vector<uint32>{kTile10});
    EXPECT_TRUE(buildings->updated.empty());
    m_pCache->OutOfSpace();
    // Running out of space does not depend on a param: both live listeners hear of it once, 1 + 1
    // = 2.
    EXPECT_EQ(links->outOfSpace + buildings->outOfSpace, 2);
    m_pCache->RemoveListener(1);
    m_pCache->NewTileFinished(kTile10, false, 40);
    EXPECT_EQ(links->updated.size(), 1u);
}

TEST_F(MapCacheTest, LevelTwelveTileStaysPendingUntilItsBuildings)
{
    // With the zone tile stored, the pending set holds only the tile itself. Otherwise the zone
    // tile would be queued too and IsDataExpected would stay true after both parts were done.
    Put(kZone, qortest::MapCacheRecord(kZone, false));
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile}, DBReader::eDBAccessShared));
        // The second argument tells the parts apart: false for the main part, true for the
        // buildings. A level 12 tile needs both to end, and a cancelled buildings part counts as
        // an end too.
        m_pCache->NewTileFinished(kTile, false, 10);
        EXPECT_TRUE(m_pCache->IsDataExpected()) << "the buildings part is still expected";
        if (cancelled)
            m_pCache->NewTileCancelled(kTile, true);
        else
            m_pCache->NewTileFinished(kTile, true, 10);
        EXPECT_FALSE(m_pCache->IsDataExpected());
    }
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{kTile10}, DBReader::eDBAccessShared));
    m_pCache->NewTileFinished(kTile10, false, 10);
    EXPECT_FALSE(m_pCache->IsDataExpected()) << "below level 12 the main part is all";
}

TEST_F(MapCacheTest, ZoneDeletionAndDiscardDropHeaders)
{
    Put(kTile, qortest::MapCacheRecord(kTile, false));
    bool valid = false;
    Header(kTile, valid);
    // This tile has no record, so what the cache keeps is an invalid header; the zone deletion has
    // to drop that one as well.
    Header(kTile10, valid);
    const size_t before = Reads();
    m_pCache->ZoneDeleted(kZone);
    Header(kTile, valid);
    Header(kTile10, valid);
    EXPECT_EQ(Reads(), before + 2) << "both belong to the zone";

    qortest::ScopedCaptureLog log;
    // Called from another thread, the discard is only passed on. The header still answers from the
    // cache until Tick lets the API thread do the work, and the next lookup then reads again.
    std::thread([this] { m_pCache->TileDiscarded(kTile); }).join();
    Header(kTile, valid);
    EXPECT_EQ(Reads(), before + 2) << "dropped on the API thread only";
    Tick();
    Header(kTile, valid);
    EXPECT_EQ(Reads(), before + 3);
    // The discard is reported as an error, once, although the tile was looked up several times
    // around it.
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DataProvider", true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "<DataProvider><dp::cache::CMapCache::DiscardTileHeader> Tile " + std::to_string(kTile) +
                             " discarded from online cache ( data corrupted )");
}

} // namespace MapCache_test
} // namespace
