#include <DBReader/MapDBReader.h>
#include <DBReader/UnifiedTiles.h>
#include <MapWriter/UnifiedWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "support/StartGate.h"
#include "support/UnifiedTilesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace UnifiedTilesThreads_test {

using DBReader::TUFHeaderRec;
using qortest::UnifiedGroup;
using qttools::TTileIdOps;

const uint32 kA = TTileIdOps::BuildID(5, 3, 10), kB = TTileIdOps::BuildID(6, 3, 10), kC = TTileIdOps::BuildID(7, 9, 10);

using qortest::StartGate;

std::vector<uint8_t> Section(const std::vector<uint32_t>& tiles, uint32_t seed)
{
    mapwriter::TUFSectionDesc d;
    d.groups = {UnifiedGroup(tiles, seed)};
    return mapwriter::EncodeUnifiedHeaders(d);
}

class UnifiedTilesThreads : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::UnifiedRegionsMap());
        m_pMap->Storage().Controls().realLock = true;
        ASSERT_TRUE(m_pMap->Install());
        // kB and kC each in both regions.
        ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({kA, kB, kC}, 1)), 0u);
        ASSERT_NE(m_pMap->WriteRegion("b.cmap", 2, Section({kB, kC}, 2)), 0u);
        ASSERT_TRUE(m_pMap->Open());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::UnifiedRegionsMap> m_pMap;
};

// Racing first queries build one manager: every thread sees the same entries, loaded once.
TEST_F(UnifiedTilesThreads, FirstQueriesBuildOneManager)
{
    constexpr int kThreads = 8;
    StartGate gate(kThreads);
    std::vector<const TUFHeaderRec*> seen(kThreads, nullptr);
    std::vector<uint32> counts(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            gate.Arrive();
            seen[size_t(t)] = m_pMap->Reader().GetUnifiedTile(0, 0);
            counts[size_t(t)] = m_pMap->Reader().GetUnifiedTileCount(0);
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[size_t(t)], m_pMap->Reader().GetUnifiedTile(0, 0)) << t;
        EXPECT_EQ(counts[size_t(t)], 5u) << t;
    }
}

// Threads walking the runs of different tiles at once each see their own run.
TEST_F(UnifiedTilesThreads, CursorWalksDoNotMoveEachOther)
{
    TUFHeaderRec rec = {};
    ASSERT_TRUE(m_pMap->Reader().GetUnifiedTileOffset(0, kA, rec));
    // Runs keep region order: the first entry is region 0's, whose seed is its word 3.
    const uint32 first = 0, firstSeed = m_pMap->IndexOf(1) == 0 ? 1 : 2;
    StartGate gate(2);
    std::atomic<int> faults{0};
    auto walk = [&](uint32 tile) {
        gate.Arrive();
        DBReader::CDBReader& reader = m_pMap->Reader();
        for (int i = 0; i < 20000 && faults.load() < 10; ++i) {
            TUFHeaderRec r = {};
            const bool ok = reader.GetUnifiedTileOffset(0, tile, r) && r.m_TileId == tile &&
                            reader.HasManyUnifiedTiles(0, tile) && reader.GetNextUnifiedTileOffset(0, tile, r) &&
                            r.m_TileId == tile && !reader.GetNextUnifiedTileOffset(0, tile, r) &&
                            reader.GetFirstUnifiedTileOffset(0) == first && reader.GetUnifiedTileOffset(0, tile, r) &&
                            r.m_TileId == tile && r.m_Word3 == firstSeed;
            if (!ok)
                ++faults;
        }
    };
    std::thread one(walk, kB), other(walk, kC);
    one.join();
    other.join();
    EXPECT_EQ(faults.load(), 0);
}

// A map added or reopened takes the storage lock and opens while another thread's first query
// builds the manager: both finish, neither holding a lock the other waits for.
TEST_F(UnifiedTilesThreads, FirstQueryBesideAnOpenUnderTheStorageLock)
{
    DBReader::CDBReader& reader = m_pMap->Reader();
    const qortest::FakeDBStorage::TCounts& counts = m_pMap->Storage().Counts();
    uint32 count = 0;
    bool opened = false, waited = false;
    std::thread query;
    {
        DBReader::CStorageSync sync(&reader);
        query = std::thread([&] { count = reader.GetUnifiedTileCount(0); });
        waited = qortest::Eventually([&] { return counts.lockWaits.load() > 0; });
        opened = m_pMap->Open();
    }
    query.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(opened);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(counts.lockTimeouts.load(), 0);
}

// Queries go on while the maps are reopened again and again (under the storage lock, as the world
// map database does), each open dropping the manager that they are using: it stays alive until
// they end (ASan, TSan), and they keep finding the tiles.
TEST_F(UnifiedTilesThreads, QueriesBesideRepeatedOpens)
{
    DBReader::CDBReader& reader = m_pMap->Reader();
    std::atomic<bool> done{false};
    std::atomic<int> faults{0}, rounds{0};
    std::thread lookups([&] {
        while (!done.load()) {
            bool ok = true;
            for (int i = 0; i < 20; ++i) {
                TUFHeaderRec r = {};
                uint32 region = 0xFFFFFFFFu;
                ok = ok && reader.GetUnifiedTileOffset(0, kB, r) && r.m_TileId == kB;
                // The cursor queries answer not found once an open dropped the manager they walk.
                reader.HasManyUnifiedTiles(0, kB);
                r = {};
                ok = ok && (!reader.GetNextUnifiedTileOffset(0, kB, r) || r.m_TileId == kB);
                const uint32 first = reader.GetFirstUnifiedTileOffset(0);
                ok = ok && (first <= 1 || first == 0xFFFFFFFFu);
                ok = ok && reader.GetUnifiedCmapInx(0, kC, region) && region <= 1 && reader.GetUnifiedTileCompSize(0, 4) == 0;
            }
            if (!ok)
                ++faults;
            ++rounds;
        }
    });
    // The reads wait for the storage lock, which each open holds.
    std::thread reads([&] {
        while (!done.load()) {
            uint8 buffer[8];
            if (reader.ReadMapData(kA, 0, buffer, sizeof(buffer) << 2, DBReader::eMapDataUnified,
                                   {DBReader::eDBAccessShared, nullptr, nullptr}, nullptr) != int32(sizeof(buffer)))
                ++faults;
        }
    });
    int opens = 0;
    bool alternated = true;
    // Many, as a free meets a lookup in its few instructions only now and then.
    constexpr int kOpens = 1000;
    for (int i = 0; i < kOpens; ++i) {
        // Each open comes while the lookups run on the manager built after the last one.
        const int seen = rounds.load();
        alternated = alternated && qortest::Eventually([&] { return rounds.load() >= seen + 2; });
        DBReader::CStorageSync sync(&reader);
        opens += m_pMap->Open() ? 1 : 0;
    }
    done = true;
    lookups.join();
    reads.join();
    EXPECT_TRUE(alternated);
    EXPECT_EQ(opens, kOpens);
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(m_pMap->Storage().Counts().lockTimeouts.load(), 0);
}

} // namespace UnifiedTilesThreads_test
} // namespace
