#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/NodeReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_Node_test {

using DBReader::CDBReader;
using DBReader::TDrawNode;
using DBReader::TNode;
using DBReader::TNodeExtraInfo;
using DBReader::TReaderCustomization;
using DBReader::TTileData;
using mapwriter::TNodeRecordDesc;
using mapwriter::TNodesSectionDesc;
using qortest::NodeArena;
using qortest::NodeTileReader;
using Bytes = std::vector<uint8_t>;

const uint32 kDetailedTile = qttools::TTileIdOps::BuildID(100, 200, 12); // a node-level tile
const uint32 kUpperTile = qttools::TTileIdOps::BuildID(25, 50, 10);      // names at level 9
const uint32 kUpperStrings = qttools::TTileIdOps::BuildID(12, 25, 9);

// A provider over a vector of nodes that notes every call.
class RecordingProvider : public DBReader::INodesProvider {
public:
    bool Resize(uint32 count) override
    {
        m_Calls.push_back("Resize " + std::to_string(count));
        if (!m_bResize)
            return false;
        m_Nodes.resize(count);
        return true;
    }
    TDrawNode* GetNode(uint32 index) override { return &m_Nodes[index]; }
    TDrawNode* GetStartNode() override { return m_Nodes.data(); }
    TDrawNode* GetNextNode() override
    {
        m_Calls.push_back("Next");
        return &m_Nodes[m_nNext++];
    }
    void Finished(TDrawNode* node) override
    {
        m_Calls.push_back("Finished " + std::to_string(node - m_Nodes.data()));
    }
    std::vector<TDrawNode> m_Nodes;
    std::vector<std::string> m_Calls;
    size_t m_nNext = 0;
    bool m_bResize = true;
};

class NodesTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void Make(qortest::TNodeMapKind kind, uint32 stringLevels = (1u << 12) | (1u << 9))
    {
        m_pMap.reset(new NodeTileReader(kind, stringLevels));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    CDBReader& Reader() { return m_pMap->Reader(); }
    TReaderCustomization Custom() { return {DBReader::eDBAccessShared, &m_Arena, nullptr}; }
    // The tile with that nodes section, as the loaders get it.
    TTileData Put(uint32 tileId, const Bytes& nodes)
    {
        m_pMap->SetNodes(tileId, nodes);
        m_Section = nodes;
        return m_pMap->Tile(tileId);
    }
    std::vector<TDrawNode> LoadAll(const TTileData& tile, bool* result = nullptr)
    {
        RecordingProvider provider;
        const bool ok = Reader().LoadTileNodes(tile, m_Section.data(), Custom(), provider);
        if (result)
            *result = ok;
        provider.m_Nodes.resize(provider.m_nNext);
        return provider.m_Nodes;
    }

    std::unique_ptr<NodeTileReader> m_pMap;
    NodeArena m_Arena;
    Bytes m_Section;
};

TNodeRecordDesc Place(uint32 x, uint32 y, std::vector<uint32> names = {0}, uint32 admin = 0)
{
    TNodeRecordDesc r;
    r.type = 3;
    r.x = x;
    r.y = y;
    r.names = mapwriter::NameFields(names);
    r.admin = admin;
    return r;
}

// Typed from the record layout: H = 1 << 3 (one node of group 0); head type 3 with a modifier;
// x 10, y 20, modifier 1; names 5 (another follows) and 9; admin value 7.
TEST_F(NodesTest, PlainRecordGoldenBytesBothWays)
{
    Make(qortest::eNodesPlain);
    const Bytes golden = {0x08, 0x19, 0x0A, 0x14, 0x01, 0x0B, 0x12, 0x07};
    TNodesSectionDesc s;
    TNodeRecordDesc r = Place(10, 20, {5, 9}, 7);
    r.hasModifier = true;
    r.modifier = 1;
    s.groups[0] = {r};
    ASSERT_EQ(mapwriter::EncodeNodesSection(s), golden);

    const TTileData tile = Put(kDetailedTile, golden);
    const std::vector<TDrawNode> nodes = LoadAll(tile);
    ASSERT_EQ(nodes.size(), 1u);
    const TDrawNode& n = nodes[0];
    EXPECT_EQ(n.m_uiType, 3);
    EXPECT_EQ(n.m_uiModifier, 1);
    EXPECT_TRUE(n.m_bDetailed);
    EXPECT_EQ(n.m_Pos, pz::Vec2<int>(tile.m_Envelope.left + 10, tile.m_Envelope.bottom - 20));
    EXPECT_EQ(n.m_Pos2, n.m_Pos);
    EXPECT_EQ(n.GetOffsetCount(), 2u);
    EXPECT_EQ(n.GetOffset(0), 5u);
    EXPECT_EQ(n.GetOffset(1), 9u);
    EXPECT_EQ(qortest::PackedAdminRef(n), (7u << 1) | 1u);
    EXPECT_EQ(n.GetWikiOffset(), 0xFFFFFFFFu);
    EXPECT_EQ(n.m_uiTileID, kDetailedTile);
    // The packed block: admin 15 in 2 bytes, 5, zigzag(4), no wiki, no contour, no pairs.
    const Bytes packed = {0x0F, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00};
    EXPECT_EQ(m_Arena.LastSize(), packed.size());
    EXPECT_EQ(Bytes(n.m_pPacked, n.m_pPacked + packed.size()), packed);
}

// A point of interest of a map with search developments and pairs, every step present: group 1
// alone (H = 1, count 1, fifth count 0); head type 11 with attribute and poi value; x 3, y 4,
// attribute 2, poi value 100 with chain 300; names 4, 6, 7 (the third whole); admin 0x21 with a
// second position (+5, +3); wiki 8; one pair (2, 40); importance 300; a contour of one part of
// two points, surfaces 5 and 6, deltas (1, -1), (-2, 3).
const Bytes kFullPoi = {0x01, 0x01, 0x00, 0x5E, 0x03, 0x04, 0x02, 0xC9, 0x81, 0xB0, 0x09, 0x09, 0x0D, 0x07,
                        0x21, 0x0B, 0x06, 0x08, 0x01, 0x02, 0x28, 0xAC, 0x02, 0x01, 0x02, 0x05, 0x06,
                        0x02, 0x02, 0x01, 0x03, 0x06};

TNodeRecordDesc FullPoi()
{
    TNodeRecordDesc r;
    r.type = 11;
    r.x = 3;
    r.y = 4;
    r.hasAttribute = true;
    r.attribute = 2;
    r.hasPoiValue = true;
    r.poiValue = (100u << 1 | 1u) | (300u << 16);
    r.names = mapwriter::NameFields({4, 6, 7});
    r.admin = 0x21;
    r.hasSecond = true;
    r.dx = 5u << 1 | 1u;
    r.dy = 3u << 1;
    r.hasWiki = true;
    r.wiki = 8;
    r.hasExtra = true;
    r.extra = {{2, 40}};
    r.hasImportance = true;
    r.importance = 300;
    r.hasContour = true;
    r.contour.surface1 = 5;
    r.contour.surface2 = 6;
    r.contour.partCounts = {2};
    r.contour.deltas = {{1, -1}, {-2, 3}};
    return r;
}

TEST_F(NodesTest, FullPointOfInterestGoldenBytesBothWays)
{
    Make(qortest::eNodesSearchExtra);
    TNodesSectionDesc s;
    s.hasFifth = true;
    s.groups[1] = {FullPoi()};
    ASSERT_EQ(mapwriter::EncodeNodesSection(s), kFullPoi);

    const TTileData tile = Put(kDetailedTile, kFullPoi);
    const std::vector<TDrawNode> nodes = LoadAll(tile);
    ASSERT_EQ(nodes.size(), 1u);
    const TDrawNode& n = nodes[0];
    const pz::Vec2<int> pos(tile.m_Envelope.left + 3, tile.m_Envelope.bottom - 4);
    EXPECT_EQ(n.m_uiType, 11);
    EXPECT_EQ(n.m_uiModifier, 0); // no modifier step: 0 in the decoded form
    EXPECT_EQ(n.m_uiAttribute, 2);
    EXPECT_EQ(n.m_uiPoiValue, 100);
    EXPECT_EQ(n.m_uiChainID, 300);
    EXPECT_EQ(n.m_Pos, pos);
    EXPECT_EQ(n.m_Pos2, pz::Vec2<int>(pos.x + 5, pos.y + 3));
    EXPECT_EQ(n.GetOffset(0), 4u);
    EXPECT_EQ(n.GetOffset(1), 6u);
    EXPECT_EQ(n.GetOffset(2), 7u);
    EXPECT_EQ(n.GetOffset(3), 0u);
    EXPECT_EQ(qortest::PackedAdminRef(n), 0x21u);
    EXPECT_EQ(n.GetWikiOffset(), 7u);
    EXPECT_EQ(n.m_uiImportance, 300u);
    ASSERT_EQ(n.m_ExtraInfo.size(), 1u);
    EXPECT_EQ(n.m_ExtraInfo[0].first, 2u);
    EXPECT_EQ(n.m_ExtraInfo[0].second, 40u);
    uint32 contour = 0, contourTile = 0;
    n.GetContourInfo(contour, contourTile);
    EXPECT_EQ(contour, 3u); // the record's offset in the section
    EXPECT_EQ(contourTile, kDetailedTile);
    // admin 0x21 in 2 bytes, 4, zigzag(2), zigzag(3), wiki 7 + 1, contour 3 + 1, its tile, one pair.
    const Bytes packed = {0x21, 0x00, 0x04, 0x04, 0x06, 0x08, 0x04, 0xE4, 0x80, 0xA0, 0x86, 0x08, 0x01, 0x02, 0x28};
    EXPECT_EQ(m_Arena.LastSize(), packed.size());
    EXPECT_EQ(Bytes(n.m_pPacked, n.m_pPacked + packed.size()), packed);

    // The flat form of the same record, stopped at the contour's geometry.
    TNode flat;
    const uint8* cursor = kFullPoi.data() + 3;
    const uint8* end = kFullPoi.data() + kFullPoi.size();
    ASSERT_TRUE(Reader().ReadNode(cursor, tile.m_Envelope, false, flat, end));
    EXPECT_EQ(cursor, end - 5);
    EXPECT_EQ(flat.m_uiType, 11);
    EXPECT_EQ(flat.m_uiModifier, 0xFFFF); // kept where the record has none
    EXPECT_EQ(flat.m_uiOffsetCount, 3);
    EXPECT_EQ(flat.m_Offsets[2], 7);
    EXPECT_EQ(flat.m_nAdminRef, 0x21);
    EXPECT_EQ(flat.m_Pos2, n.m_Pos2);
    EXPECT_EQ(flat.m_nWikiOffset, 7);
    EXPECT_EQ(flat.m_uiExtraInfoCount, 1);
    EXPECT_EQ(flat.m_uiImportance, 300u);
    EXPECT_EQ(flat.m_uiContourParts, 1u);
    EXPECT_EQ(flat.m_uiContourPoints, 2u);
    EXPECT_EQ(flat.m_uiContourSurface1, 5u);
    EXPECT_EQ(flat.m_uiContourSurface2, 6u);
    uint32 ends[1] = {};
    pz::Vec2<int> points[2];
    ASSERT_TRUE(Reader().ReadNode_Contour(flat.m_Pos, 1, 2, ends, points, cursor, end));
    EXPECT_EQ(cursor, end);
    EXPECT_EQ(ends[0], 2u);
    EXPECT_EQ(points[0], pz::Vec2<int>(pos.x + 1, pos.y - 1));
    EXPECT_EQ(points[1], pz::Vec2<int>(pos.x - 1, pos.y + 2));

    // Skipping the geometry ends after the whole record.
    TNode skipped;
    cursor = kFullPoi.data() + 3;
    ASSERT_TRUE(Reader().ReadNode(cursor, tile.m_Envelope, true, skipped, end));
    EXPECT_EQ(cursor, end);
}

// An upper-level section, H = 6: three nodes of group 0 and no further group (bits 1 and 2 do
// not announce groups there); each record head type 3, x = y = k, name k, admin value k. And a
// contour record alone: part counts 2, 1, then deltas (1, -1), (-2, 3), (0, 0).
TEST_F(NodesTest, UpperSectionAndContourGoldenBytesBothWays)
{
    Make(qortest::eNodesSearchExtra);
    const Bytes golden = {0x06, 0x18, 0x01, 0x01, 0x02, 0x01, 0x18, 0x02, 0x02, 0x04, 0x02, 0x18, 0x03, 0x03, 0x06, 0x03};
    TNodesSectionDesc s;
    s.nodeLevel = false;
    s.groups[0] = {Place(1, 1, {1}, 1), Place(2, 2, {2}, 2), Place(3, 3, {3}, 3)};
    ASSERT_EQ(mapwriter::EncodeNodesSection(s), golden);
    // Groups 2 and 3 have no count at an upper tile, so their records are not written either.
    TNodesSectionDesc extra = s;
    extra.groups[2] = {Place(4, 4, {4})};
    extra.groups[3] = {Place(5, 5, {5})};
    EXPECT_EQ(mapwriter::EncodeNodesSection(extra), golden);
    EXPECT_EQ(mapwriter::NodeRecordOffsets(extra), mapwriter::NodeRecordOffsets(s));
    const TTileData tile = Put(kUpperTile, golden);
    bool ok = false;
    const std::vector<TDrawNode> nodes = LoadAll(tile, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(nodes.size(), 3u);
    for (uint32 k = 1; k <= 3; ++k) {
        const TDrawNode& n = nodes[k - 1];
        EXPECT_FALSE(n.m_bDetailed);
        EXPECT_EQ(n.m_Pos, pz::Vec2<int>(tile.m_Envelope.left + int(4 * k), tile.m_Envelope.bottom - int(4 * k)));
        EXPECT_EQ(n.GetOffset(0), k);
        EXPECT_EQ(qortest::PackedAdminRef(n), 2 * k);
        EXPECT_EQ(n.m_uiImportance, 0u);
        EXPECT_EQ(n.GetWikiOffset(), 0xFFFFFFFFu);
    }

    const Bytes contour = {0x02, 0x01, 0x02, 0x01, 0x03, 0x06, 0x00, 0x00};
    mapwriter::TNodeContourDesc c;
    c.partCounts = {2, 1};
    c.deltas = {{1, -1}, {-2, 3}, {0, 0}};
    ASSERT_EQ(mapwriter::EncodeContourGeometry(c), contour);
    const uint8* cursor = contour.data();
    uint32 ends[2] = {};
    pz::Vec2<int> points[3];
    ASSERT_TRUE(Reader().ReadNode_Contour(pz::Vec2<int>(100, 200), 2, 3, ends, points, cursor,
                                          contour.data() + contour.size()));
    EXPECT_EQ(ends[0], 2u);
    EXPECT_EQ(ends[1], 3u);
    EXPECT_EQ(points[0], pz::Vec2<int>(101, 199));
    EXPECT_EQ(points[1], pz::Vec2<int>(99, 202));
    EXPECT_EQ(points[2], pz::Vec2<int>(99, 202));
}

// Nodes whose contour step is written without rings, typed from the record layout (map with the
// search developments, H = 3 << 3, fifth count 0; head type 8, x 1, y 1, name 3, admin value 2,
// importance 9): the part count 0 alone; one part of no points (the search's single ring start,
// no ring) with its point count 0 and surfaces 5 and 6; then a node without contour parts again.
// Each reads back as written and the next record starts where it ends.
TEST_F(NodesTest, ContourStepWithoutRingsGoldenBytesBothWays)
{
    Make(qortest::eNodesSearch);
    const Bytes golden = {0x18, 0x00, 0x40, 0x01, 0x01, 0x06, 0x02, 0x09, 0x00, 0x40, 0x01, 0x01, 0x06, 0x02, 0x09,
                          0x01, 0x00, 0x05, 0x06, 0x00, 0x40, 0x02, 0x02, 0x08, 0x01, 0x09, 0x00};
    TNodesSectionDesc s;
    s.hasFifth = true;
    TNodeRecordDesc none = Place(1, 1, {3}, 2);
    none.type = 8;
    none.hasImportance = none.hasContour = true;
    none.importance = 9;
    TNodeRecordDesc start = none;
    start.contour.partCounts = {0};
    start.contour.surface1 = 5;
    start.contour.surface2 = 6;
    TNodeRecordDesc after = none;
    after.x = after.y = 2;
    after.names = mapwriter::NameFields({4});
    after.admin = 1;
    s.groups[0] = {none, start, after};
    ASSERT_EQ(mapwriter::EncodeNodesSection(s), golden);
    EXPECT_EQ(mapwriter::NodeRecordOffsets(s), (std::vector<uint32>{2, 9, 20}));

    bool ok = false;
    const std::vector<TDrawNode> nodes = LoadAll(Put(kDetailedTile, golden), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(nodes.size(), 3u);
    const uint32 contours[3] = {0xFFFFFFFF, 9, 0xFFFFFFFF};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].m_uiImportance, 9u);
        uint32 contour = 0, tile = 0;
        nodes[i].GetContourInfo(contour, tile);
        EXPECT_EQ(contour, contours[i]);
        EXPECT_EQ(tile, contours[i] == 0xFFFFFFFF ? 0u : kDetailedTile);
    }
    EXPECT_EQ(nodes[2].GetOffset(0), 4u);

    // The flat form: the header as stored, the cursor at the part counts or past the record.
    const uint8* end = golden.data() + golden.size();
    struct TFlat {
        size_t at, partsAt, next;
        uint32 parts, points, surface1, surface2;
    } flats[] = {{2, 9, 9, 0, 0, 0, 0}, {9, 19, 20, 1, 0, 5, 6}};
    for (const TFlat& f : flats) {
        SCOPED_TRACE(f.at);
        for (bool skip : {false, true}) {
            TNode flat;
            const uint8* cursor = golden.data() + f.at;
            ASSERT_TRUE(Reader().ReadNode(cursor, Put(kDetailedTile, golden).m_Envelope, skip, flat, end));
            EXPECT_EQ(cursor, golden.data() + (skip ? f.next : f.partsAt));
            EXPECT_EQ(flat.m_uiImportance, 9u);
            EXPECT_EQ(flat.m_uiContourParts, f.parts);
            EXPECT_EQ(flat.m_uiContourPoints, f.points);
            EXPECT_EQ(flat.m_uiContourSurface1, f.surface1);
            EXPECT_EQ(flat.m_uiContourSurface2, f.surface2);
            if (!skip && f.parts) {
                uint32 ends[1] = {7};
                ASSERT_TRUE(Reader().ReadNode_Contour(flat.m_Pos, f.parts, 0, ends, nullptr, cursor, end));
                EXPECT_EQ(ends[0], 0u);
                EXPECT_EQ(cursor, golden.data() + f.next);
            }
        }
    }
}

// Which capability steps a record has: a map without search developments has none, one with
// them but no pairs has no pairs, and upper tiles have none of them.
TEST_F(NodesTest, CapabilityStepsByMapAndLevel)
{
    struct TCase {
        qortest::TNodeMapKind kind;
        bool detailed;
        bool wiki, extra, rest, fifth;
    } cases[] = {
        {qortest::eNodesPlain, true, false, false, false, false},
        {qortest::eNodesSearch, true, true, false, true, true},
        {qortest::eNodesSearchExtra, true, true, true, true, true},
        {qortest::eNodesSearchExtra, false, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.kind) * 2 + c.detailed);
        Make(c.kind);
        TNodesSectionDesc s;
        s.nodeLevel = c.detailed;
        s.hasFifth = c.fifth;
        s.fifth = 77;
        TNodeRecordDesc r = Place(1, 1, {3}, 2);
        r.type = 1; // a wiki type
        r.hasWiki = c.wiki;
        r.wiki = 5;
        r.hasExtra = c.extra;
        r.extra = {{1, 2}, {3, 4}};
        r.hasImportance = r.hasContour = c.rest;
        r.importance = 9;
        TNodeRecordDesc other = Place(2, 2, {8}, 1);
        other.type = 8; // no wiki type: importance and contour only
        other.hasImportance = other.hasContour = c.rest;
        s.groups[0] = {r, other};
        const TTileData tile = Put(c.detailed ? kDetailedTile : kUpperTile, mapwriter::EncodeNodesSection(s));
        bool ok = false;
        const std::vector<TDrawNode> nodes = LoadAll(tile, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].GetWikiOffset(), c.wiki ? 4u : 0xFFFFFFFFu);
        EXPECT_EQ(nodes[0].m_ExtraInfo.size(), c.extra ? 2u : 0u);
        EXPECT_EQ(nodes[0].m_uiImportance, c.rest ? 9u : 0u);
        EXPECT_EQ(nodes[1].GetOffset(0), 8u); // the second record starts where the first ends
    }
}

// The counts header: at a node-level tile bits 0-2 announce groups 1-3 and H >> 3 counts group
// 0; at an upper tile only bit 0 announces (group 1) and H >> 1 counts group 0.
TEST_F(NodesTest, CountsHeader)
{
    Make(qortest::eNodesSearch);
    struct TCase {
        Bytes header;
        bool detailed;
        uint32 counts[5];
        size_t length;
    } cases[] = {
        {{0x06}, false, {3, 0, 0, 0, 0}, 1},                    // H = 6: three nodes, nothing else
        {{0x07, 0x02}, false, {3, 2, 0, 0, 0}, 2},
        {{0x11, 0x04, 0x09}, true, {2, 4, 0, 0, 9}, 3},          // group 1 and the fifth count
        {{0x0F, 0x01, 0x02, 0x03, 0x04}, true, {1, 1, 2, 3, 4}, 5},
        {{0x80, 0x01}, false, {64, 0, 0, 0, 0}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.length);
        const uint8* cursor = c.header.data();
        uint32 n[5] = {};
        ASSERT_TRUE(Reader().ReadNodesCount(cursor, n[0], n[1], n[2], n[3], n[4], c.detailed,
                                            c.header.data() + c.header.size()));
        EXPECT_EQ(size_t(cursor - c.header.data()), c.length);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(n[i], c.counts[i]) << i;
    }
    // A plain map's node-level header has no fifth count.
    Make(qortest::eNodesPlain);
    const Bytes header = {0x09, 0x01};
    const uint8* cursor = header.data();
    uint32 n[5] = {};
    ASSERT_TRUE(Reader().ReadNodesCount(cursor, n[0], n[1], n[2], n[3], n[4], true, header.data() + 2));
    EXPECT_EQ(cursor, header.data() + 2);
    EXPECT_EQ(n[1], 1u);
    EXPECT_EQ(n[4], 0u);
}

TEST_F(NodesTest, UpperTileWithoutNodesStillResizesByTwo)
{
    Make(qortest::eNodesPlain);
    const TTileData tile = Put(kUpperTile, {0x00});
    RecordingProvider provider;
    EXPECT_TRUE(Reader().LoadTileNodes(tile, m_Section.data(), Custom(), provider));
    EXPECT_EQ(provider.m_Calls, std::vector<std::string>({"Resize 2"}));
}

// Edges of the tile: an x offset whose shifted value is the tile width gives right - 1, a y offset
// 0 gives bottom - 1; at an upper tile the offsets are shifted by the level difference.
TEST_F(NodesTest, PositionsAtTheTileEdges)
{
    Make(qortest::eNodesPlain);
    const TTileData upper = m_pMap->Tile(kUpperTile);
    const uint32 width = uint32(upper.m_Envelope.right - upper.m_Envelope.left);
    struct TCase {
        uint32 tileId;
        uint32 x, y;
        int dx, dy; // expected, from (left, bottom)
    } cases[] = {
        {kUpperTile, width >> 2, 0, int(width) - 1, -1},
        {kUpperTile, 3, 5, 12, -20},
        {kDetailedTile, 0, 1, 0, -1},
        {kDetailedTile, 46880, 46880, 46879, -46880},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.x);
        TNodesSectionDesc s;
        s.nodeLevel = c.tileId == kDetailedTile;
        s.groups[0] = {Place(c.x, c.y)};
        const TTileData tile = Put(c.tileId, mapwriter::EncodeNodesSection(s));
        const std::vector<TDrawNode> nodes = LoadAll(tile);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].m_Pos, pz::Vec2<int>(tile.m_Envelope.left + c.dx, tile.m_Envelope.bottom + c.dy));
    }
}

// Admin references: C << 1 at upper tiles, C | 1 for points of interest at node level, (C << 1)
// | 1 for the others; a second position only for node-level points of interest whose C has bit 0.
TEST_F(NodesTest, AdminReferencesAndSecondPositions)
{
    Make(qortest::eNodesPlain);
    struct TCase {
        uint32 tileId;
        uint8 type;
        uint32 c;
        bool second;
        uint32 ref;
        int dx, dy;
    } cases[] = {
        {kUpperTile, 11, 5, false, 10, 0, 0},
        {kUpperTile, 3, 5, false, 10, 0, 0},
        {kDetailedTile, 12, 5, true, 5, -4, 7}, // dx 8: 4 to the left; dy 15: 7 up
        {kDetailedTile, 11, 4, false, 5, 0, 0},
        {kDetailedTile, 3, 5, false, 11, 0, 0},
        {kDetailedTile, 14, 0x8000, false, 0x10001, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ref);
        TNodesSectionDesc s;
        s.nodeLevel = c.tileId == kDetailedTile;
        TNodeRecordDesc r = Place(100, 100, {1}, c.c);
        r.type = c.type;
        r.hasSecond = c.second;
        r.dx = 8;
        r.dy = 15;
        s.groups[0] = {r, Place(1, 2, {6})};
        const TTileData tile = Put(c.tileId, mapwriter::EncodeNodesSection(s));
        const std::vector<TDrawNode> nodes = LoadAll(tile);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(qortest::PackedAdminRef(nodes[0]), c.ref);
        EXPECT_EQ((nodes[0].m_uiPackFlags & 1) != 0, c.ref <= 0xFFFF);
        EXPECT_EQ(nodes[0].m_Pos2, pz::Vec2<int>(nodes[0].m_Pos.x + c.dx, nodes[0].m_Pos.y - c.dy));
        EXPECT_EQ(nodes[1].GetOffset(0), 6u);
    }
}

// Chain ids come with bit 0 of the value; other types read the value and drop it.
TEST_F(NodesTest, PointOfInterestValues)
{
    Make(qortest::eNodesPlain);
    struct TCase {
        uint8 type;
        uint32 stored;
        uint16 value, chain;
    } cases[] = {
        {11, (7u << 1) | (9u << 16), 7, 0}, // bit 0 clear: no chain id
        {12, (7u << 1 | 1u) | (9u << 16), 7, 9},
        {3, (7u << 1 | 1u) | (9u << 16), 0, 0},
        {11, 0xFFFFu | (0xFFFFu << 16), 0x7FFF, 0xFFFF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored);
        TNodesSectionDesc s;
        TNodeRecordDesc r = Place(1, 1);
        r.type = c.type;
        r.hasPoiValue = true;
        r.poiValue = c.stored;
        s.groups[0] = {r};
        const std::vector<TDrawNode> nodes = LoadAll(Put(kDetailedTile, mapwriter::EncodeNodesSection(s)));
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].m_uiPoiValue, c.value);
        EXPECT_EQ(nodes[0].m_uiChainID, c.chain);
    }
}

// The packed block: a reference of 0xFFFF in 2 bytes, 0x10000 or one with bit 31 in 4; offsets
// of any order through zigzag differences; Init's failures leave no block behind.
TEST_F(NodesTest, PackedBlockOfInit)
{
    struct TCase {
        int32 ref;
        uint32 head;
    } cases[] = {{0xFFFF, 2}, {0x10000, 4}, {int32(0x80000001u), 4}, {0, 2}};
    const int32 offsets[3] = {1000, 3, 70000};
    TNodeExtraInfo none;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ref);
        TDrawNode n;
        ASSERT_TRUE(n.Init(pz::Vec2<int>(1, 2), 0, 0, 3, offsets, c.ref, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0,
                           pz::Vec2<int>(1, 2), Custom(), 0, none));
        EXPECT_EQ(qortest::PackedAdminRef(n), uint32(c.ref));
        EXPECT_EQ(m_Arena.LastSize(), c.head + 2 + 2 + 3 + 1 + 1 + 1);
        EXPECT_EQ(n.GetOffset(0), 1000u);
        EXPECT_EQ(n.GetOffset(1), 3u);
        EXPECT_EQ(n.GetOffset(2), 70000u);
        EXPECT_EQ(n.GetWikiOffset(), 0xFFFFFFFFu);
        uint32 contour = 0, tile = 1;
        n.GetContourInfo(contour, tile);
        EXPECT_EQ(contour, 0xFFFFFFFFu);
        EXPECT_EQ(tile, 0u);
    }
    // More than three offsets count as three; none gives 0 for every index.
    TDrawNode n;
    ASSERT_TRUE(n.Init(pz::Vec2<int>(), 0, 0, 7, offsets, 0, 0, 0, 5, 6, 7, 0, pz::Vec2<int>(), Custom(), 0, none));
    EXPECT_EQ(n.GetOffsetCount(), 3u);
    EXPECT_EQ(n.GetWikiOffset(), 5u);
    ASSERT_TRUE(n.Init(pz::Vec2<int>(), 0, 0, 0, offsets, 0, 0, 0, 5, 6, 7, 0, pz::Vec2<int>(), Custom(), 0, none));
    EXPECT_EQ(n.GetOffset(0), 0u);
    uint32 contour = 0, tile = 0;
    n.GetContourInfo(contour, tile);
    EXPECT_EQ(contour, 6u);
    EXPECT_EQ(tile, 7u);

    // A count beyond the pairs given: the block counts the pairs that follow it.
    const TNodeExtraInfo one = {{9, 300}};
    ASSERT_TRUE(n.Init(pz::Vec2<int>(), 0, 0, 1, offsets, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, pz::Vec2<int>(),
                       Custom(), 3, one));
    EXPECT_EQ(n.m_uiExtraInfoCount, 1u);
    // admin 0 in 2 bytes, 1000, no wiki, no contour, count 1, (9, 300).
    const Bytes packed = {0x00, 0x00, 0xE8, 0x07, 0x00, 0x00, 0x01, 0x09, 0xAC, 0x02};
    EXPECT_EQ(m_Arena.LastSize(), packed.size());
    EXPECT_EQ(Bytes(n.m_pPacked, n.m_pPacked + packed.size()), packed);

    // No allocator, or one without memory: false and no block.
    const TReaderCustomization bare = {DBReader::eDBAccessShared, nullptr, nullptr};
    EXPECT_FALSE(n.Init(pz::Vec2<int>(), 0, 0, 1, offsets, 0, 0, 0, 0, 0, 0, 0, pz::Vec2<int>(), bare, 0, none));
    EXPECT_EQ(n.m_pPacked, nullptr);
    m_Arena.m_nFailFrom = 0;
    EXPECT_FALSE(n.Init(pz::Vec2<int>(), 0, 0, 1, offsets, 0, 0, 0, 0, 0, 0, 0, pz::Vec2<int>(), Custom(), 0, none));
    EXPECT_EQ(n.m_pPacked, nullptr);
    EXPECT_EQ(n.GetOffset(0), 0u);
    EXPECT_EQ(n.GetWikiOffset(), 0xFFFFFFFFu);
}

TEST_F(NodesTest, DefaultRecords)
{
    const TDrawNode draw;
    EXPECT_EQ(draw.m_uiModifier, 255);
    EXPECT_EQ(draw.m_uiTileID, 0xFFFFFFFFu);
    EXPECT_EQ(draw.m_pPacked, nullptr);
    const TNode flat;
    EXPECT_EQ(flat.m_uiModifier, 0xFFFF);
    EXPECT_EQ(flat.m_nAdminRef, -1);
    EXPECT_EQ(flat.m_nWikiOffset, -1);
}

// Part ends are cumulative; points that leave the map are wrapped by the envelope built from the
// map's left and top (W = 2 x 576000000 + 1, H = 2 x 288000000 + 1).
TEST_F(NodesTest, ContourGeometry)
{
    Make(qortest::eNodesSearch);
    mapwriter::TNodeContourDesc c;
    c.partCounts = {2, 1, 3};
    c.deltas = {{20, -10}, {-5, 0}, {0, 0}, {-1152000000, 1}, {0, 576000000}, {1, 1}};
    const Bytes bytes = mapwriter::EncodeContourGeometry(c);
    const uint8* cursor = bytes.data();
    uint32 ends[3] = {};
    pz::Vec2<int> points[6];
    ASSERT_TRUE(Reader().ReadNode_Contour(pz::Vec2<int>(575999990, -287999995), 3, 6, ends, points, cursor,
                                          bytes.data() + bytes.size()));
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(std::vector<uint32>(ends, ends + 3), std::vector<uint32>({2, 3, 6}));
    const pz::Vec2<int> expected[6] = {
        {576000010 - 1152000001, -288000005 + 576000001}, {-575999996, 287999996}, {-575999996, 287999996},
        {-1727999996 + 1152000001, 287999997},            {-575999995, 863999997 - 576000001},
        {-575999994, 287999997}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(points[i], expected[i]) << i;

    // Without outputs the same bytes are walked.
    cursor = bytes.data();
    ASSERT_TRUE(Reader().ReadNode_Contour(pz::Vec2<int>(), 3, 6, nullptr, nullptr, cursor, bytes.data() + bytes.size()));
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
}

// A map whose left and top are positive: E's right and bottom lie below its left and top, and a
// point below left that also exceeds right goes back by W (H), not forward.
TEST_F(NodesTest, ContourWrapWithAnUnorderedEnvelope)
{
    mapwriter::TBaseValuesDesc d = qortest::NodeBaseValues(qortest::eNodesSearch);
    d.envelope[0] = 100000000;
    d.envelope[1] = 50000000;
    m_pMap.reset(new NodeTileReader(d));
    ASSERT_TRUE(m_pMap->IsValid());
    // E = (100000000, 50000000, -100000000, -50000000): W = 200000001, H = 100000001.
    struct TCase {
        pz::Vec2<int> origin, expected;
    } cases[] = {
        {{0, 0}, {-200000001, -100000001}},                 // below left and top, beyond right and bottom
        {{-150000000, -70000000}, {50000001, 30000001}},    // below left and top only
        {{150000000, 70000000}, {-50000001, -30000001}},    // beyond right and bottom only
    };
    const Bytes bytes = {0x01, 0x00, 0x00}; // one part of one point at the origin
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.origin.x);
        const uint8* cursor = bytes.data();
        uint32 ends[1] = {};
        pz::Vec2<int> points[1];
        ASSERT_TRUE(Reader().ReadNode_Contour(c.origin, 1, 1, ends, points, cursor, bytes.data() + bytes.size()));
        EXPECT_EQ(points[0], c.expected);
    }
}

// Contour geometry is decoded only within the bytes read for it: a geometry cut short, or counts
// larger than it, fail without reading past them (the copy is exact, so a read beyond shows).
TEST_F(NodesTest, ContourGeometryStaysInsideItsBytes)
{
    Make(qortest::eNodesSearch);
    mapwriter::TNodeContourDesc c;
    c.partCounts = {3};
    c.deltas = {{1, 1}, {200, 200}, {3, 3}};
    const Bytes whole = mapwriter::EncodeContourGeometry(c);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::unique_ptr<uint8[]> bytes(new uint8[cut ? cut : 1]);
        std::copy(whole.begin(), whole.begin() + long(cut), bytes.get());
        const uint8* cursor = bytes.get();
        pz::Vec2<int> points[3];
        uint32 ends[1];
        EXPECT_FALSE(Reader().ReadNode_Contour(pz::Vec2<int>(), 1, 3, ends, points, cursor, bytes.get() + cut));
        EXPECT_LE(cursor, bytes.get() + cut);
    }
    const uint8* cursor = whole.data();
    EXPECT_FALSE(Reader().ReadNode_Contour(pz::Vec2<int>(), 1, 0x40000000, nullptr, nullptr, cursor,
                                           whole.data() + whole.size()));
}

// Calling order of the provider form, over all four groups.
TEST_F(NodesTest, ProviderCallingOrder)
{
    Make(qortest::eNodesPlain);
    TNodesSectionDesc s;
    s.groups[0] = {Place(1, 1, {1})};
    s.groups[1] = {Place(2, 2, {2})};
    s.groups[1][0].type = 11;
    s.groups[3] = {Place(3, 3, {3}), Place(4, 4, {4})};
    s.groups[3][0].type = s.groups[3][1].type = 14;
    const TTileData tile = Put(kDetailedTile, mapwriter::EncodeNodesSection(s));
    RecordingProvider provider;
    ASSERT_TRUE(Reader().LoadTileNodes(tile, m_Section.data(), Custom(), provider));
    EXPECT_EQ(provider.m_Calls,
              std::vector<std::string>({"Resize 6", "Next", "Finished 0", "Next", "Finished 1", "Next", "Finished 2",
                                        "Next", "Finished 3"}));
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(provider.m_Nodes[i].GetOffset(0), i + 1);
}

// Every record is bounded by the end of the section: a section cut anywhere inside its records
// (or whose counts claim more records than it holds) fails, the provider form logging the
// tile, and nothing is read past the end (the section is an exact copy).
TEST_F(NodesTest, RecordsEndWithTheSection)
{
    Make(qortest::eNodesSearchExtra);
    TNodesSectionDesc s;
    s.hasFifth = true;
    s.groups[0] = {Place(5, 5, {1, 2, 3})};
    s.groups[0][0].type = 8;
    s.groups[0][0].hasImportance = s.groups[0][0].hasContour = true;
    s.groups[1] = {FullPoi()};
    const Bytes whole = mapwriter::EncodeNodesSection(s);
    for (size_t cut = 4; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        m_pMap->SetNodes(kDetailedTile, Bytes(whole.begin(), whole.begin() + long(cut)));
        const TTileData tile = m_pMap->Tile(kDetailedTile);
        ASSERT_EQ(tile.m_SectionSize[DBReader::eTileSectionNodes], cut);
        std::unique_ptr<uint8[]> bytes(new uint8[cut]);
        std::copy(whole.begin(), whole.begin() + long(cut), bytes.get());

        qortest::ScopedCaptureLog log;
        RecordingProvider provider;
        EXPECT_FALSE(Reader().LoadTileNodes(tile, bytes.get(), Custom(), provider));
        EXPECT_EQ(log.Matching("<DBReader><LoadTileNodes> Error parsing nodes for tile : " +
                               std::to_string(int(kDetailedTile)))
                      .size(),
                  1u);
        uint32 calls = 0;
        EXPECT_FALSE(Reader().LoadTileNodes(tile, bytes.get(), Custom(),
                                            pz::function<bool, TDrawNode&, uint32>([&](TDrawNode&, uint32) {
                                                ++calls;
                                                return true;
                                            }),
                                            0xF));
        EXPECT_LE(calls, 1u);
        pz::vector<TDrawNode> cities;
        const bool cityOk = Reader().LoadTileCities(const_cast<TTileData&>(tile), bytes.get(), Custom(), cities);
        EXPECT_EQ(cityOk, cut >= whole.size() - kFullPoi.size() + 3);
    }
    // Counts claiming more records than the section holds.
    const TTileData tile = Put(kDetailedTile, {0xF8, 0x07, 0x19, 0x0A});
    qortest::ScopedCaptureLog log;
    RecordingProvider provider;
    EXPECT_FALSE(Reader().LoadTileNodes(tile, m_Section.data(), Custom(), provider));
    EXPECT_TRUE(provider.m_Calls.empty());
    EXPECT_EQ(log.Matching("Error parsing nodes for tile").size(), 1u);
}

// Failures of the consumer end the load without the parse error: Resize refusing, no allocator,
// an allocator out of memory (the packed block cannot be had).
TEST_F(NodesTest, ConsumerFailuresEndTheLoad)
{
    Make(qortest::eNodesPlain);
    TNodesSectionDesc s;
    s.groups[0] = {Place(1, 1), Place(2, 2), Place(3, 3)};
    const TTileData tile = Put(kDetailedTile, mapwriter::EncodeNodesSection(s));
    qortest::ScopedCaptureLog log;
    {
        RecordingProvider provider;
        provider.m_bResize = false;
        EXPECT_FALSE(Reader().LoadTileNodes(tile, m_Section.data(), Custom(), provider));
        EXPECT_EQ(provider.m_Calls, std::vector<std::string>({"Resize 5"}));
    }
    {
        RecordingProvider provider;
        const TReaderCustomization bare = {DBReader::eDBAccessShared, nullptr, nullptr};
        EXPECT_FALSE(Reader().LoadTileNodes(tile, m_Section.data(), bare, provider));
        EXPECT_EQ(provider.m_Calls, std::vector<std::string>({"Resize 5", "Next"}));
    }
    {
        RecordingProvider provider;
        m_Arena.m_nFailFrom = int64_t(m_Arena.Count()) + 1;
        EXPECT_FALSE(Reader().LoadTileNodes(tile, m_Section.data(), Custom(), provider));
        EXPECT_EQ(provider.m_Calls, std::vector<std::string>({"Resize 5", "Next", "Finished 0", "Next"}));
    }
    EXPECT_TRUE(log.Matching("Error parsing nodes").empty());
}

// The callback form hands out the selected groups only, decodes the others all the same, and
// stops right after a callback that answers false.
TEST_F(NodesTest, CallbackFormSelectsAndStops)
{
    Make(qortest::eNodesPlain);
    TNodesSectionDesc s;
    s.groups[0] = {Place(1, 1, {10}), Place(2, 2, {11})};
    s.groups[1] = {Place(3, 3, {12}), Place(4, 4, {13})};
    s.groups[2] = {Place(5, 5, {14})};
    s.groups[3] = {Place(6, 6, {15})};
    const TTileData tile = Put(kDetailedTile, mapwriter::EncodeNodesSection(s));
    struct TCase {
        uint32 mask;
        int stopAt; // the call that answers false; -1 none
        bool result;
        std::vector<std::pair<uint32, uint32>> seen; // (first offset, group bit)
    } cases[] = {
        {0xF, -1, true, {{10, 1}, {11, 1}, {12, 2}, {13, 2}, {14, 4}, {15, 8}}},
        {0x2 | 0x8, -1, true, {{12, 2}, {13, 2}, {15, 8}}},
        {0xF, 2, false, {{10, 1}, {11, 1}, {12, 2}}}, // false on the first node of group 1
        {0x0, -1, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mask * 10 + c.stopAt);
        std::vector<std::pair<uint32, uint32>> seen;
        const bool ok = Reader().LoadTileNodes(tile, m_Section.data(), Custom(),
                                               pz::function<bool, TDrawNode&, uint32>([&](TDrawNode& n, uint32 bit) {
                                                   seen.emplace_back(n.GetOffset(0), bit);
                                                   EXPECT_EQ(n.m_uiTileID, kDetailedTile);
                                                   return int(seen.size()) - 1 != c.stopAt;
                                               }),
                                               c.mask);
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(seen, c.seen);
    }
    // A damaged record of an unselected group still fails the walk.
    Bytes broken = m_Section;
    broken.resize(4);
    TTileData cut = tile;
    cut.m_SectionSize[DBReader::eTileSectionNodes] = 4;
    uint32 calls = 0;
    EXPECT_FALSE(Reader().LoadTileNodes(cut, broken.data(), Custom(),
                                        pz::function<bool, TDrawNode&, uint32>([&](TDrawNode&, uint32) {
                                            ++calls;
                                            return true;
                                        }),
                                        0x2));
    EXPECT_EQ(calls, 0u);
}

// The string tile: tiles of levels 10 and 11 keep their names at level 9, node-level tiles at
// their own; the contour reference names the tile read.
TEST_F(NodesTest, StringTileOfTheNodes)
{
    Make(qortest::eNodesSearch);
    const TTileData upper = m_pMap->Tile(kUpperTile);
    EXPECT_EQ(Reader().GetStringTileId(upper), kUpperStrings);
    EXPECT_EQ(Reader().GetStringTileId(m_pMap->Tile(qttools::TTileIdOps::BuildID(50, 100, 11))), kUpperStrings);
    EXPECT_EQ(Reader().GetStringTileId(m_pMap->Tile(kDetailedTile)), kDetailedTile);
    const uint32 level8 = qttools::TTileIdOps::BuildID(6, 12, 8);
    EXPECT_EQ(Reader().GetStringTileId(m_pMap->Tile(level8)), qttools::TTileIdOps::BuildParentId(level8, 0));

    TNodesSectionDesc s;
    s.nodeLevel = false;
    s.groups[0] = {Place(1, 1)};
    const std::vector<TDrawNode> nodes = LoadAll(Put(kUpperTile, mapwriter::EncodeNodesSection(s)));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].m_uiTileID, kUpperStrings);
    EXPECT_FALSE(nodes[0].m_bDetailed);
}

// A node-level tile whose names live at level 9: every form gives the string tile as the node's
// tile and the tile read as its contour's.
TEST_F(NodesTest, StringTileAndContourTileDiffer)
{
    Make(qortest::eNodesSearchExtra, 1u << 9);
    const uint32 strings = kUpperStrings; // the level-9 ancestor of kDetailedTile too
    ASSERT_NE(strings, kDetailedTile);
    TNodesSectionDesc s;
    s.hasFifth = true;
    TNodeRecordDesc place = FullPoi();
    place.type = 1;
    place.hasSecond = false;
    s.groups[0] = {place};
    s.groups[1] = {FullPoi()};
    TTileData tile = Put(kDetailedTile, mapwriter::EncodeNodesSection(s));
    ASSERT_EQ(Reader().GetStringTileId(tile), strings);
    const auto check = [&](const TDrawNode& n) {
        EXPECT_EQ(n.m_uiTileID, strings);
        uint32 contour = 0, contourTile = 0;
        n.GetContourInfo(contour, contourTile);
        EXPECT_EQ(contourTile, kDetailedTile);
    };
    const std::vector<TDrawNode> nodes = LoadAll(tile);
    ASSERT_EQ(nodes.size(), 2u);
    for (const TDrawNode& n : nodes)
        check(n);
    uint32 calls = 0;
    EXPECT_TRUE(Reader().LoadTileNodes(tile, m_Section.data(), Custom(),
                                       pz::function<bool, TDrawNode&, uint32>([&](TDrawNode& n, uint32) {
                                           ++calls;
                                           check(n);
                                           return true;
                                       }),
                                       0xF));
    EXPECT_EQ(calls, 2u);
    pz::vector<TDrawNode> cities;
    ASSERT_TRUE(Reader().LoadTileCities(tile, m_Section.data(), Custom(), cities));
    ASSERT_EQ(cities.size(), 1u);
    check(cities[0]);
}

// The cities of a tile: group 0 alone, in section order, each with the string tile; a second
// call replaces the first, also with nothing.
TEST_F(NodesTest, CitiesOfATile)
{
    Make(qortest::eNodesSearchExtra);
    TNodesSectionDesc s;
    s.nodeLevel = false;
    s.groups[0] = {Place(1, 1, {21}), Place(2, 2, {22}), Place(3, 3, {23})};
    s.groups[1] = {Place(4, 4, {24})};
    TTileData upper = Put(kUpperTile, mapwriter::EncodeNodesSection(s));
    pz::vector<TDrawNode> cities;
    ASSERT_TRUE(Reader().LoadTileCities(upper, m_Section.data(), Custom(), cities));
    ASSERT_EQ(cities.size(), 3u);
    for (uint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(cities[i].GetOffset(0), 21 + i);
        EXPECT_EQ(cities[i].m_uiTileID, kUpperStrings);
        EXPECT_EQ(cities[i].m_Pos, pz::Vec2<int>(upper.m_Envelope.left + int(i + 1) * 4,
                                                 upper.m_Envelope.bottom - int(i + 1) * 4));
    }

    // A node-level tile with pairs on its places replaces them.
    TNodesSectionDesc d;
    d.hasFifth = true;
    TNodeRecordDesc place = Place(9, 9, {30});
    place.type = 1;
    place.hasWiki = place.hasExtra = place.hasImportance = place.hasContour = true;
    place.extra = {{1, 2}, {3, 4}};
    d.groups[0] = {place};
    d.groups[1] = {FullPoi()};
    d.groups[3] = {Place(5, 5, {31})};
    d.groups[3][0].type = 14;
    d.groups[3][0].hasImportance = d.groups[3][0].hasContour = true;
    TTileData detailed = Put(kDetailedTile, mapwriter::EncodeNodesSection(d));
    ASSERT_TRUE(Reader().LoadTileCities(detailed, m_Section.data(), Custom(), cities));
    ASSERT_EQ(cities.size(), 1u);
    EXPECT_EQ(cities[0].GetOffset(0), 30u);
    EXPECT_EQ(cities[0].m_ExtraInfo.size(), 2u);
    EXPECT_EQ(cities[0].m_uiTileID, kDetailedTile);

    // An empty group 0 empties the vector, whatever else the section holds.
    TNodesSectionDesc e;
    e.hasFifth = true;
    e.groups[1] = {FullPoi()};
    TTileData empty = Put(kDetailedTile, mapwriter::EncodeNodesSection(e));
    EXPECT_TRUE(Reader().LoadTileCities(empty, m_Section.data(), Custom(), cities));
    EXPECT_TRUE(cities.empty());

    // Without an allocator the first node fails; the rest stay in their default state.
    const TReaderCustomization bare = {DBReader::eDBAccessShared, nullptr, nullptr};
    upper = Put(kUpperTile, mapwriter::EncodeNodesSection(s));
    EXPECT_FALSE(Reader().LoadTileCities(upper, m_Section.data(), bare, cities));
    ASSERT_EQ(cities.size(), 3u);
    EXPECT_EQ(cities[2].m_uiModifier, 255);
    EXPECT_EQ(cities[2].m_uiTileID, 0xFFFFFFFFu);
}

} // namespace MapDBReader_Node_test
} // namespace
