#include <DBTools/DBTools.h>

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/MovedSectionAccess.h"
#include "support/NodeReaderTestSupport.h"
#include "support/NodeToolboxTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace DBToolsCollectNodes_test {

using Bytes = std::vector<uint8_t>;

// A 3 x 3 block of detailed node tiles.
class CollectNodesTest : public qortest::NodeToolboxTest {
protected:
    pz::Vec2<int> Centre(uint32 tileId) const
    {
        const pz::Envelope<int> e = Envelope(tileId);
        return pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    }
    // A place of group 0 with one name.
    static mapwriter::TNodeRecordDesc Node(uint32 x, uint32 y)
    {
        mapwriter::TNodeRecordDesc r;
        r.type = 3;
        r.x = x;
        r.y = y;
        r.names = mapwriter::NameFields({5});
        return r;
    }
    void PutNodes(uint32 tileId, const std::vector<mapwriter::TNodeRecordDesc>& nodes)
    {
        mapwriter::TNodesSectionDesc s;
        s.groups[0] = nodes;
        m_pMap->SetNodes(tileId, mapwriter::EncodeNodesSection(s));
    }
    // Every tile of the block with one node; the side of a tile in metres.
    void PutBlock()
    {
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                PutNodes(Tile(dc, dr), {Node(100, 100)});
    }
    // The tiles visited, in order; limit (when not all ones) is set by the first callback.
    bool Visit(std::vector<uint32>& tiles, uint32 limit = 0xFFFFFFFFu, uint32 level = 12, size_t stopAt = 0)
    {
        return m_pTools->CollectNodes(
            Centre(Tile(0, 0)),
            [&](DBReader::TDrawNode&, unsigned int kind, CDBTools::TSearchInfo& info) {
                EXPECT_EQ(kind, 1u);
                EXPECT_NE(m_pTools->GetCustomization().allocator, nullptr);
                tiles.push_back(info.m_TileId);
                m_Missing.push_back(info.m_bTileMissing);
                info.m_DistanceLimit = limit;
                return tiles.size() != stopAt;
            },
            SideMeters() * 3 / 2, level, 0xF);
    }

    std::vector<bool> m_Missing;
};

// Nearest tile first; a limit set after the first tile ends the visit before the first tile whose
// centre distance less half its diagonal exceeds it.
TEST_F(CollectNodesTest, TilesInCoilOrderUpToTheDistanceLimit)
{
    PutBlock();
    const double side = double(Envelope(Tile(0, 0)).right - Envelope(Tile(0, 0)).left);
    std::vector<uint32> all;
    ASSERT_TRUE(Visit(all));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], Tile(0, 0));
    for (size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(all[i] == Tile(-1, 0) || all[i] == Tile(1, 0) || all[i] == Tile(0, -1) || all[i] == Tile(0, 1)) << i;
    EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);

    const struct {
        double limit; // in tile sides
        size_t visited;
    } cases[] = {{0.0, 1}, {0.3, 5}, {0.8, 9}};
    for (const auto& c : cases) {
        std::vector<uint32> tiles;
        EXPECT_TRUE(Visit(tiles, uint32(c.limit * side))) << c.limit;
        EXPECT_EQ(tiles.size(), c.visited) << c.limit;
    }
}

TEST_F(CollectNodesTest, PassesOverTilesWithoutNodesAndMarksMissingOnes)
{
    // The centre tile is not stored at all; one neighbour has names but no nodes section.
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (dc != 0 || dr != 0)
                PutNodes(Tile(dc, dr), {Node(100, 100)});
    m_pMap->AddName(Tile(1, 0), u"x");
    mapwriter::TTileRecordDesc bare;
    bare.id = Tile(1, 0);
    bare.sectionFlags = 0x01;
    bare.sections[0] = {0};
    m_pMap->Storage().Put(bare.id, mapwriter::EncodeTileRecord(bare, false));
    std::vector<uint32> tiles;
    ASSERT_TRUE(Visit(tiles));
    EXPECT_EQ(tiles.size(), 7u);
    for (uint32 t : tiles)
        EXPECT_TRUE(t != Tile(0, 0) && t != Tile(1, 0));
    // The centre, the nearest, was the missing one.
    ASSERT_FALSE(m_Missing.empty());
    EXPECT_TRUE(m_Missing.front());
    // While a map update suspends the input, the missing tile ends the visit.
    m_pReader->SuspendStorageIO(true);
    tiles.clear();
    EXPECT_FALSE(Visit(tiles));
    EXPECT_TRUE(tiles.empty());
    m_pReader->SuspendStorageIO(false);
}

// A level whose nodes another level stores answers at once.
TEST_F(CollectNodesTest, LevelStoredElsewhereVisitsNothing)
{
    PutBlock();
    const pz::map<uint32, uint32>* levels = m_pReader->MapBaseValues()->GetLevelMap(DBReader::eMapDataNodes);
    ASSERT_NE(levels, nullptr);
    const auto found = levels->find(11);
    ASSERT_TRUE(found != levels->end() && found->second != 11);
    std::vector<uint32> tiles;
    EXPECT_TRUE(Visit(tiles, 0xFFFFFFFFu, 11));
    EXPECT_TRUE(tiles.empty());
}

// A decode failure and a callback's false end the call with the nodes message; the record's
// allocator is back on every way out, a heap fault included.
TEST_F(CollectNodesTest, FailuresLogTheTileAndRestoreTheAllocator)
{
    PutBlock();
    const std::string message = "Tile " + std::to_string(Tile(0, 0)) + " nodes cannot be read!";
    {
        qortest::ScopedCaptureLog log;
        std::vector<uint32> tiles;
        EXPECT_FALSE(Visit(tiles, 0xFFFFFFFFu, 12, 1));
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({message}));
        EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);
    }
    {
        mapwriter::TNodesSectionDesc s;
        s.groups[0] = {Node(100, 100), Node(200, 200)};
        const Bytes whole = mapwriter::EncodeNodesSection(s);
        m_pMap->SetNodes(Tile(0, 0), Bytes(whole.begin(), whole.end() - 2));
        // A fresh tile access: the cut section's header is not cached yet.
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
        qortest::ScopedCaptureLog log;
        std::vector<uint32> tiles;
        EXPECT_FALSE(Visit(tiles));
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), message);
        EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);
    }
    {
        // A tile cut off inside its nodes section reads short: no read, not a decode of what the
        // buffer held before.
        PutBlock();
        CutTile(Tile(0, 0), 2);
        qortest::ScopedCaptureLog log;
        std::vector<uint32> tiles;
        EXPECT_FALSE(Visit(tiles));
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>({"Tile " + std::to_string(Tile(0, 0)) + " could not be read!"}));
        PutBlock();
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
    }
    {
        // The nodes section read fails while the record is found.
        const pz::shared_ptr<qortest::MovedSectionAccess> moved =
            pz::make_shared<qortest::MovedSectionAccess>(m_pReader, DBReader::eTileSectionNodes);
        ASSERT_TRUE(moved->Init(0));
        const pz::shared_ptr<CDBTools> kept = m_pTools;
        m_pTools = CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(moved));
        ASSERT_TRUE(m_pTools);
        qortest::ScopedCaptureLog log;
        std::vector<uint32> tiles;
        EXPECT_FALSE(Visit(tiles));
        EXPECT_TRUE(tiles.empty());
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>({"Tile " + std::to_string(Tile(0, 0)) + " could not be read!"}));
        EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);
        m_pTools = kept;
    }
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        std::vector<uint32> tiles;
        Visit(tiles);
        EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);
        EXPECT_EQ(m_pTools->GetCustomization().tileAccess, static_cast<DBReader::ITileAccess*>(m_Toolbox.m_pCustom.get()));
    }
}

// Within the radius in metres, or on the plane of half metres comparing like units. (The node
// decoder gives every node at least one name offset, so no map node is passed over as unnamed.)
TEST_F(CollectNodesTest, NearbyNodesWithinTheRadius)
{
    // One above the other: the plane's reference cosine scales only east-west distances.
    PutNodes(Tile(0, 0), {Node(100, 100), Node(100, 5000)});
    std::vector<pz::Vec2<int>> all;
    ASSERT_TRUE(m_pTools->CollectNodes(
        Centre(Tile(0, 0)),
        [&](DBReader::TDrawNode& n, unsigned int, CDBTools::TSearchInfo&) {
            all.push_back(n.m_Pos);
            return true;
        },
        SideMeters(), 12, 0xF));
    ASSERT_EQ(all.size(), 2u);
    // A third of the way from the first node to the second; the radius half their distance, so
    // the first lies inside it and also its distance in half metres exceeds the radius.
    const pz::Vec2<int> at(all[0].x + (all[1].x - all[0].x) * 35 / 100, all[0].y + (all[1].y - all[0].y) * 35 / 100);
    const uint32 apart = CWGS84Utils::GetGlobalDistMWGS84(all[0], all[1]);
    ASSERT_GT(apart, 20u);
    const uint32 radius = apart / 2;
    for (bool localPlane : {false, true}) {
        std::vector<pz::Vec2<int>> seen;
        EXPECT_TRUE(m_pTools->CollectNearbyNodes(
            at, radius,
            [&](DBReader::TDrawNode& n) {
                seen.push_back(n.m_Pos);
                return true;
            },
            0xF, localPlane));
        EXPECT_EQ(seen, std::vector<pz::Vec2<int>>({all[0]})) << localPlane;
    }
    // A callback's false stops the collection.
    EXPECT_FALSE(m_pTools->CollectNearbyNodes(at, apart * 2, [](DBReader::TDrawNode&) { return false; }, 0xF, false));
}

} // namespace DBToolsCollectNodes_test
} // namespace
