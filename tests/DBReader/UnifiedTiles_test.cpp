#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/UnifiedTiles.h>
#include <MapWriter/UnifiedWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/UnifiedTilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace UnifiedTiles_test {

using DBReader::TUFHeaderMgr;
using DBReader::TUFHeaderRec;
using mapwriter::TUFGroupDesc;
using mapwriter::TUFSectionDesc;
using qortest::UnifiedGroup;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
const uint32 kA = TTileIdOps::BuildID(5, 3, 10), kB = TTileIdOps::BuildID(6, 3, 10), kC = TTileIdOps::BuildID(7, 9, 10);

Bytes Section(const std::vector<TUFGroupDesc>& groups, int32_t count = -1)
{
    TUFSectionDesc d;
    d.groups = groups;
    d.groupCount = count;
    return mapwriter::EncodeUnifiedHeaders(d);
}

// One group of one header, as stored: K, the size triple, N and the record.
const Bytes kOneHeader = {0x01, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x10, 0x00, 0x00, 0x00,
                          0x20, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00};

class UnifiedHeaders : public qortest::PlatformTest {};

TEST_F(UnifiedHeaders, GoldenSectionBothWays)
{
    TUFGroupDesc g;
    g.records = {{0x01020304, 0x10, 0x20, 0x30}};
    EXPECT_EQ(Section({g}), kOneHeader);

    Bytes bytes = kOneHeader;
    pz::BinMem stream(bytes.data(), bytes.size(), false);
    TUFHeaderMgr::TGroups groups;
    ASSERT_TRUE(TUFHeaderMgr::LoadRegion(stream, 7, groups));
    ASSERT_EQ(groups[0].size(), 1u);
    EXPECT_TRUE(groups[1].empty());
    const TUFHeaderMgr::THeaderElem& e = groups[0][0];
    EXPECT_EQ(e.m_Rec.m_TileId, 0x01020304u);
    EXPECT_EQ(e.m_Rec.m_RecordOffset, 0x10u);
    EXPECT_EQ(e.m_Rec.m_BaseNumber, 0x20u);
    EXPECT_EQ(e.m_Rec.m_Word3, 0x30u);
    EXPECT_EQ(e.m_RegionIndex, 7u);
    EXPECT_EQ(e.m_CompSize, 0u);
}

// The group sizes locate the groups: a group placed after a gap is found at its start, and a
// count the section cannot hold fails before anything is copied.
TEST_F(UnifiedHeaders, GroupsFoundBySizesAndCountsChecked)
{
    TUFGroupDesc first = UnifiedGroup({kA}, 1), second = UnifiedGroup({kB, kC}, 2);
    first.b = 3; // three bytes of something else follow the first group
    Bytes bytes = Section({first, second});
    bytes.insert(bytes.begin() + 1 + 24 + 20, {0xEE, 0xEE, 0xEE});
    pz::BinMem stream(bytes.data(), bytes.size(), false);
    TUFHeaderMgr::TGroups groups;
    ASSERT_TRUE(TUFHeaderMgr::LoadRegion(stream, 0, groups));
    ASSERT_EQ(groups[1].size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][1].m_Rec.m_TileId, kC);

    TUFGroupDesc big = UnifiedGroup({kA}, 1);
    big.count = 0x10000000;
    Bytes huge = Section({big});
    pz::BinMem hugeStream(huge.data(), huge.size(), false);
    TUFHeaderMgr::TGroups none;
    EXPECT_FALSE(TUFHeaderMgr::LoadRegion(hugeStream, 0, none));
    EXPECT_TRUE(none[0].empty());
}

class UnifiedTilesTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::UnifiedRegionsMap());
        ASSERT_TRUE(m_pMap->Install());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    DBReader::CDBReader& Reader() { return m_pMap->Reader(); }
    std::unique_ptr<qortest::UnifiedRegionsMap> m_pMap;
};

// One group fills table 0; of two, the first fills table 1 and the second table 0. The tables are
// sorted by tile id and name the region of each entry.
TEST_F(UnifiedTilesTest, GroupsFillTablesBySelector)
{
    ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({UnifiedGroup({kC, kA}, 1)})), 0u);
    ASSERT_NE(m_pMap->WriteRegion("b.cmap", 2, Section({UnifiedGroup({kB}, 2), UnifiedGroup({kB}, 3)})), 0u);
    ASSERT_TRUE(m_pMap->Open());
    const uint32 a = m_pMap->IndexOf(1), b = m_pMap->IndexOf(2);

    ASSERT_EQ(Reader().GetUnifiedTileCount(0), 3u);
    ASSERT_EQ(Reader().GetUnifiedTileCount(1), 1u);
    EXPECT_EQ(Reader().GetUnifiedTileCount(2), 0u);
    const uint32 order[] = {kA, kB, kC};
    for (uint32 i = 0; i < 3; ++i)
        EXPECT_EQ(Reader().GetUnifiedTile(0, i)->m_TileId, order[i]) << i;
    EXPECT_EQ(Reader().GetUnifiedTile(1, 0)->m_BaseNumber, 200u); // the first group of b.cmap

    TUFHeaderRec rec = {};
    // No id stands for an empty cache: the first query of any id searches.
    EXPECT_FALSE(Reader().GetUnifiedTileOffset(0, 0xFFFFFFFFu, rec));
    ASSERT_TRUE(Reader().GetUnifiedTileOffset(0, kB, rec));
    EXPECT_EQ(rec.m_RecordOffset, 3000u); // the second group of b.cmap
    EXPECT_EQ(rec.m_Word3, 3u);
    uint32 region = 99;
    ASSERT_TRUE(Reader().GetUnifiedCmapInx(0, kC, region));
    EXPECT_EQ(region, a);
    ASSERT_TRUE(Reader().GetUnifiedCmapInx(1, kB, region));
    EXPECT_EQ(region, b);
    EXPECT_FALSE(Reader().GetUnifiedCmapInx(1, kA, region));
    EXPECT_FALSE(Reader().GetUnifiedTileOffset(0, TTileIdOps::BuildID(1, 1, 10), rec));
    EXPECT_FALSE(Reader().GetUnifiedTileOffset(2, kA, rec));

    // Positions at or past the count have no entry.
    EXPECT_EQ(Reader().GetUnifiedTileCompSize(0, 2), 0u);
    EXPECT_EQ(Reader().GetUnifiedTile(0, 3), nullptr);
    EXPECT_EQ(Reader().GetUnifiedTileCompSize(0, 3), 0u);
    EXPECT_EQ(Reader().GetUnifiedTile(1, 1), nullptr);
    EXPECT_EQ(Reader().GetUnifiedTile(5, 0), nullptr);
}

// A tile held by two regions forms a run that the cursor queries walk.
TEST_F(UnifiedTilesTest, TileInTwoRegionsIsWalkedByTheCursor)
{
    ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({UnifiedGroup({kA, kB}, 1)})), 0u);
    ASSERT_NE(m_pMap->WriteRegion("b.cmap", 2, Section({UnifiedGroup({kB, kC}, 2)})), 0u);
    ASSERT_TRUE(m_pMap->Open());
    TUFHeaderRec rec = {};
    // Nothing built yet: the cursor queries answer nothing.
    EXPECT_FALSE(Reader().HasManyUnifiedTiles(0, kB));
    EXPECT_FALSE(Reader().GetNextUnifiedTileOffset(0, kB, rec));
    EXPECT_EQ(Reader().GetFirstUnifiedTileOffset(0), 0xFFFFFFFFu);

    ASSERT_TRUE(Reader().GetUnifiedTileOffset(0, kB, rec));
    const uint32 first = rec.m_Word3;
    EXPECT_TRUE(Reader().HasManyUnifiedTiles(0, kB));
    EXPECT_FALSE(Reader().HasManyUnifiedTiles(0, kA));
    ASSERT_TRUE(Reader().GetUnifiedTileOffset(0, kB, rec));
    ASSERT_TRUE(Reader().GetNextUnifiedTileOffset(0, kB, rec));
    EXPECT_NE(rec.m_Word3, first);
    EXPECT_EQ(rec.m_Word3 + first, 3u);
    EXPECT_FALSE(Reader().GetNextUnifiedTileOffset(0, kB, rec));
    EXPECT_EQ(Reader().GetFirstUnifiedTileOffset(0), m_pMap->IndexOf(first));
    ASSERT_TRUE(Reader().GetUnifiedTileOffset(0, kB, rec));
    EXPECT_EQ(rec.m_Word3, first);
    // A search for another tile in between does not make the walk skip or repeat.
    EXPECT_FALSE(Reader().GetUnifiedTileOffset(0, TTileIdOps::BuildID(1, 1, 10), rec));
    ASSERT_TRUE(Reader().GetNextUnifiedTileOffset(0, kB, rec));
    EXPECT_EQ(rec.m_Word3 + first, 3u);
    EXPECT_FALSE(Reader().GetNextUnifiedTileOffset(0, kA, rec));
}

// A region whose section cannot be read as a whole fails the load: logged once, every query
// answers not found, the good region's entries included. A region with more than two groups
// only loses its own entries.
TEST_F(UnifiedTilesTest, BrokenSectionsFailTheLoadOrTheirRegion)
{
    TUFGroupDesc longer = UnifiedGroup({kB}, 2);
    longer.count = 2;
    TUFGroupDesc wide = UnifiedGroup({kB}, 2);
    wide.a = 0xFF; // puts the second group past the end
    const Bytes nextBytes = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes section, tail;
        bool loads;
        std::vector<std::string> errors;
    } cases[] = {
        {"a group count past the section", Section({longer}), {}, false, {"Error reading UF manager"}},
        // The missing record's bytes follow in the file, but not in the section.
        {"a group count past the section, the file going on", Section({longer}), nextBytes, false,
         {"Error reading UF manager"}},
        {"a short size triple", Bytes{0x02, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14}, {}, false,
         {"Error reading UF manager"}},
        {"a group start past the section", Section({wide, UnifiedGroup({kC}, 3)}), {}, false,
         {"Error reading UF manager"}},
        {"three groups", Section({UnifiedGroup({kB}, 2), UnifiedGroup({kB}, 3), UnifiedGroup({kB}, 4)}), {}, true,
         {"Region %u has 3 unified header groups, at most 2 are read: ignored"}},
        {"no groups", Bytes{0x00}, {}, true, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({UnifiedGroup({kA}, 1)})), 0u);
        ASSERT_NE(m_pMap->WriteRegion("b.cmap", 2, c.section, c.tail), 0u);
        ASSERT_TRUE(m_pMap->Open());
        for (std::string& e : c.errors) {
            const size_t at = e.find("%u");
            if (at != std::string::npos)
                e.replace(at, 2, std::to_string(m_pMap->IndexOf(2)));
        }
        qortest::ScopedCaptureLog log;
        TUFHeaderRec rec = {};
        EXPECT_EQ(Reader().GetUnifiedTileOffset(0, kA, rec), c.loads);
        EXPECT_EQ(qortest::ReaderErrors(log), c.errors);
        EXPECT_EQ(Reader().GetUnifiedTileCount(0), c.loads ? 1u : 0u);
        EXPECT_FALSE(Reader().GetUnifiedTileOffset(0, kB, rec));
        EXPECT_FALSE(Reader().GetUnifiedTileOffset(1, kB, rec));
        uint32 region = 0;
        EXPECT_FALSE(Reader().GetUnifiedCmapInx(0, kC, region));
        // Built once: the failed load is not tried again until the next open.
        EXPECT_EQ(qortest::ReaderErrors(log).size(), c.errors.size());
    }
}

// Every open drops the manager, also one that fails later; the first query builds it over the
// regions installed then.
TEST_F(UnifiedTilesTest, OpenDropsTheManager)
{
    ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({UnifiedGroup({kA}, 1)})), 0u);
    ASSERT_TRUE(m_pMap->Open());
    EXPECT_EQ(Reader().GetUnifiedTileCount(0), 1u);
    ASSERT_NE(m_pMap->WriteRegion("b.cmap", 2, Section({UnifiedGroup({kB}, 2)})), 0u);
    EXPECT_EQ(Reader().GetUnifiedTileCount(0), 1u);
    ASSERT_TRUE(m_pMap->Open());
    EXPECT_EQ(Reader().GetUnifiedTileCount(0), 2u);

    m_pMap->Remove("b.cmap");
    m_pMap->Storage().Controls().failResize = true;
    EXPECT_FALSE(m_pMap->Open());
    TUFHeaderRec rec = {};
    EXPECT_FALSE(Reader().GetUnifiedTileOffset(0, kB, rec));
    EXPECT_EQ(Reader().GetUnifiedTileCount(0), 1u);
}

// A query inside an Open, before the storage reloads the list, builds a manager over the old
// list: the Open drops it again, so that the queries after it see the regions installed now.
TEST_F(UnifiedTilesTest, ManagerOfTheListBeforeTheReloadDoesNotOutliveTheOpen)
{
    ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({UnifiedGroup({kA, kB}, 1)})), 0u);
    ASSERT_NE(m_pMap->WriteRegion("b.cmap", 2, Section({UnifiedGroup({kC}, 2)})), 0u);
    ASSERT_TRUE(m_pMap->Open());
    m_pMap->Remove("a.cmap");
    uint32 during = 0;
    m_pMap->Storage().Controls().beforeReload = [&] { during = Reader().GetUnifiedTileCount(0); };
    ASSERT_TRUE(m_pMap->Open());
    m_pMap->Storage().Controls().beforeReload = nullptr;
    EXPECT_EQ(during, 3u);
    EXPECT_EQ(Reader().GetUnifiedTileCount(0), 1u);
    uint32 region = 0xFFFFFFFFu;
    EXPECT_TRUE(Reader().GetUnifiedCmapInx(0, kC, region));
    EXPECT_EQ(region, 0u);
}

TEST_F(UnifiedTilesTest, DetailedIdFromUnifiedTile)
{
    ASSERT_EQ(Reader().MapBaseValues()->UF_LEVEL_SHIFT, 2);
    ASSERT_EQ(Reader().MapBaseValues()->MAP_DETAILED_LEVEL, 12);
    int64 id = int64(0xABCD1234u);
    EXPECT_TRUE(DBReader::ComputeDetIdFromUnifId(Reader().MapBaseValues(), id, TTileIdOps::BuildID(5, 3, 10), 1, 2));
    EXPECT_EQ(uint64(id), (uint64(TTileIdOps::BuildID(21, 14, 12)) << 32) | 0xABCD1234u);
}

// Unified data is read from the region that the selector's table names, at an absolute offset of
// its file, the low two bits of the size choosing the table; type 1 at the unified level alike.
// The lookup and the read share one hold of the storage lock, so that no reopen comes between.
TEST_F(UnifiedTilesTest, ReadMapDataReadsUnifiedDataOfTheNamedRegion)
{
    const Bytes tail = {10, 11, 12, 13, 14, 15, 16, 17};
    ASSERT_NE(m_pMap->WriteRegion("a.cmap", 1, Section({UnifiedGroup({kB}, 1)}), {1, 2, 3, 4}), 0u);
    const uint32 at = m_pMap->WriteRegion("b.cmap", 2, Section({UnifiedGroup({kC}, 1), UnifiedGroup({kA}, 2)}), tail);
    ASSERT_TRUE(m_pMap->Open());
    const uint32 b = m_pMap->IndexOf(2);
    ASSERT_EQ(Reader().GetUnifiedTileCount(0), 2u);
    const qortest::FakeDBStorage::TCounts& counts = m_pMap->Storage().Counts();
    struct Case {
        const char* name;
        DBReader::TMapDataTypes type;
        uint32 tile, offset, size;
        int32 result;
        Bytes bytes;
    } cases[] = {
        {"composed data, table 0", DBReader::eMapDataUnified, kA, at + 2, (3u << 2) | 0, 3, {12, 13, 14}},
        {"routing data, table 1", DBReader::eMapDataLinks, kC, at + 5, (8u << 2) | 1, 3, {15, 16, 17}},
        {"a tile of the other table", DBReader::eMapDataUnified, kC, at, 4u << 2, 0, {}},
        {"an unknown tile", DBReader::eMapDataLinks, kB, at, (4u << 2) | 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t reads = counts.regionReads.size();
        const int locks = counts.locks, unlocks = counts.unlocks;
        uint8 buffer[16] = {};
        DBReader::TDataLocation location = DBReader::TDataLocation(77);
        EXPECT_EQ(Reader().ReadMapData(c.tile, c.offset, buffer, c.size, c.type, kPlain, &location), c.result);
        EXPECT_EQ(counts.locks, locks + 1);
        EXPECT_EQ(counts.unlocks, unlocks + 1);
        EXPECT_EQ(Bytes(buffer, buffer + (c.result > 0 ? c.result : 0)), c.bytes);
        if (c.result > 0) {
            EXPECT_EQ(location, DBReader::eLocationRegionMap);
            ASSERT_EQ(m_pMap->Storage().Counts().regionReads.size(), reads + 1);
            const auto& read = m_pMap->Storage().Counts().regionReads.back();
            EXPECT_EQ(read.index, b);
            EXPECT_EQ(read.size, c.size >> 2);
        } else {
            EXPECT_EQ(location, DBReader::TDataLocation(77));
        }
    }
}

} // namespace UnifiedTiles_test
} // namespace
