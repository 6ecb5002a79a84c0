#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/NodeWriter.h>
#include <Platform/Strings/DString.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/NodeReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_NodeLookup_test {

using DBReader::TDrawNode;
using DBReader::TNodeExtraInfo;
using DBReader::TReaderCustomization;
using DBReader::TTileData;
using mapwriter::TNodeRecordDesc;
using mapwriter::TNodesSectionDesc;

const uint32 kDetailedTile = qttools::TTileIdOps::BuildID(100, 200, 12);
const uint32 kUpperStrings = qttools::TTileIdOps::BuildID(12, 25, 9); // M - 3, holding kDetailedTile

// A candidate of the detailed tile, placed (dx, dy) from the upper node's position.
struct TCandidate {
    uint8 type;
    int dx, dy;
    int name; // index into the detailed tile's names
    uint16 attribute;
    bool poiGroup;
};

class NodeLookupTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::NodeTileReader(qortest::eNodesSearchExtra));
        ASSERT_TRUE(m_pMap->IsValid());
        m_Tile = m_pMap->Tile(kDetailedTile);
        m_Pos = pz::Vec2<int>(m_Tile.m_Envelope.left + 4000, m_Tile.m_Envelope.top + 1000);
        m_Names = {m_pMap->AddName(kDetailedTile, u"Berlin"), m_pMap->AddName(kDetailedTile, u"berlin"),
                   m_pMap->AddName(kDetailedTile, u"Bonn")};
        m_UpperName = m_pMap->AddName(kUpperStrings, u"Berlin");
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    TReaderCustomization Custom() { return {DBReader::eDBAccessShared, &m_Arena, nullptr}; }
    void PutCandidates(const std::vector<TCandidate>& candidates)
    {
        TNodesSectionDesc s;
        s.hasFifth = true;
        for (const TCandidate& c : candidates) {
            TNodeRecordDesc r;
            r.type = c.type;
            r.x = uint32(4000 + c.dx);
            r.y = uint32(int(m_Tile.m_Envelope.bottom - m_Pos.y) - c.dy);
            r.hasModifier = true;
            r.modifier = 7;
            r.hasAttribute = c.attribute != 0;
            r.attribute = c.attribute;
            r.names = mapwriter::NameFields({m_Names[size_t(c.name)]});
            r.admin = 4;
            r.hasWiki = c.type < 7 || c.type == 11 || c.type == 12;
            r.wiki = 3;
            r.hasExtra = r.hasWiki;
            r.extra = {{5, 6}};
            r.hasImportance = r.hasContour = true;
            r.importance = 42;
            r.contour.partCounts = {1};
            r.contour.deltas = {{1, 1}};
            s.groups[c.poiGroup ? 1 : 0].push_back(r);
        }
        m_pMap->SetNodes(kDetailedTile, mapwriter::EncodeNodesSection(s));
    }
    // An upper node as drawn from an upper tile, its name in stringTile.
    TDrawNode Upper(uint8 type, bool named, uint32 stringTile = kUpperStrings, uint16 attribute = 0)
    {
        TDrawNode n;
        n.m_uiType = type;
        n.m_uiTileID = stringTile;
        const int32 offsets[1] = {int32(m_UpperName)};
        TNodeExtraInfo none;
        EXPECT_TRUE(n.Init(m_Pos, attribute, 7, named ? 1 : 0, offsets, 8, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, m_Pos,
                           Custom(), 0, none));
        return n;
    }

    std::unique_ptr<qortest::NodeTileReader> m_pMap;
    qortest::NodeArena m_Arena;
    TTileData m_Tile;
    pz::Vec2<int> m_Pos;
    std::vector<uint32> m_Names;
    uint32 m_UpperName = 0;
};

// The tolerance of an upper node whose names lie at level 9 (M - 3) is 8 units on each axis.
TEST_F(NodeLookupTest, ToleranceOfTheUpperNodesStringTile)
{
    struct TCase {
        int dx, dy;
        bool found;
    } cases[] = {{8, 8, true}, {-8, -8, true}, {0, 0, true}, {9, 0, false}, {0, -9, false}, {9, 9, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dx * 100 + c.dy);
        PutCandidates({{3, c.dx, c.dy, 0, 0, false}});
        TDrawNode detailed;
        bool missing = true;
        EXPECT_EQ(m_pMap->Reader().LoadDetailedNodeFromUpperNode(Upper(3, true), detailed, Custom(), missing), c.found);
        EXPECT_FALSE(missing);
        if (c.found) {
            EXPECT_EQ(detailed.m_Pos, pz::Vec2<int>(m_Pos.x + c.dx, m_Pos.y + c.dy));
            EXPECT_EQ(detailed.m_uiImportance, 42u);
            EXPECT_EQ(detailed.GetWikiOffset(), 2u);
            EXPECT_EQ(detailed.m_uiTileID, kDetailedTile);
            EXPECT_TRUE(detailed.m_bDetailed);
            ASSERT_EQ(detailed.m_ExtraInfo.size(), 1u);
            uint32 contour = 0, tile = 0;
            detailed.GetContourInfo(contour, tile);
            EXPECT_EQ(tile, kDetailedTile);
        }
    }
    // Names at the detailed level: only the same position.
    m_UpperName = m_Names[0];
    PutCandidates({{3, 1, 0, 0, 1, false}, {3, 0, 0, 0, 0, false}});
    TDrawNode detailed;
    bool missing = true;
    ASSERT_TRUE(m_pMap->Reader().LoadDetailedNodeFromUpperNode(Upper(3, true, kDetailedTile), detailed, Custom(), missing));
    EXPECT_EQ(detailed.m_Pos, m_Pos);
    PutCandidates({{3, 1, 0, 0, 0, false}, {3, 0, 1, 0, 0, false}});
    EXPECT_FALSE(m_pMap->Reader().LoadDetailedNodeFromUpperNode(Upper(3, true, kDetailedTile), detailed, Custom(), missing));
}

// Kind, modifier, attribute and name must agree: names exactly; a nameless upper node matches
// only nameless candidates, and every record has a name; points of interest are looked for in
// their own group.
TEST_F(NodeLookupTest, CandidatesMustAgree)
{
    struct TCase {
        const char* what;
        TCandidate candidate;
        bool named;
        uint8 type;
        bool found;
    } cases[] = {
        {"same", {3, 1, 1, 0, 0, false}, true, 3, true},
        {"case differs", {3, 1, 1, 1, 0, false}, true, 3, false},
        {"other name", {3, 1, 1, 2, 0, false}, true, 3, false},
        {"upper nameless", {3, 1, 1, 0, 0, false}, false, 3, false},
        {"other type", {4, 1, 1, 0, 0, false}, true, 3, false},
        {"other attribute", {3, 1, 1, 0, 9, false}, true, 3, false},
        {"poi in its group", {11, 1, 1, 0, 0, true}, true, 11, true},
        {"poi in group 0", {11, 1, 1, 0, 0, false}, true, 11, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PutCandidates({c.candidate});
        TDrawNode detailed;
        bool missing = true;
        EXPECT_EQ(m_pMap->Reader().LoadDetailedNodeFromUpperNode(Upper(c.type, c.named), detailed, Custom(), missing),
                  c.found);
    }
}

// Unavailable tiles are not errors: true with tileMissing; a tile without nodes is false.
TEST_F(NodeLookupTest, MissingTilesAndTilesWithoutNodes)
{
    TDrawNode detailed;
    bool missing = false;
    // The detailed tile holds names but no nodes section.
    EXPECT_FALSE(m_pMap->Reader().LoadDetailedNodeFromUpperNode(Upper(3, true), detailed, Custom(), missing));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(m_pMap->Reader().FindDetailedNode(pz::StringW(u"Berlin"), m_Pos, true, 7, detailed, Custom(), missing));
    EXPECT_FALSE(missing);

    PutCandidates({{3, 0, 0, 0, 0, false}});
    // The upper node's name tile is not there.
    TDrawNode upper = Upper(3, true, qttools::TTileIdOps::BuildID(13, 25, 9));
    EXPECT_TRUE(m_pMap->Reader().LoadDetailedNodeFromUpperNode(upper, detailed, Custom(), missing));
    EXPECT_TRUE(missing);
    // Nor is the detailed tile of a position elsewhere.
    upper = Upper(3, true);
    upper.m_Pos.x += 50000;
    EXPECT_TRUE(m_pMap->Reader().LoadDetailedNodeFromUpperNode(upper, detailed, Custom(), missing));
    EXPECT_TRUE(missing);
    EXPECT_TRUE(m_pMap->Reader().FindDetailedNode(pz::StringW(u"Berlin"), upper.m_Pos, true, 7, detailed, Custom(),
                                                  missing));
    EXPECT_TRUE(missing);

    // A reader without map base values finds nothing, and no tile is missing.
    DBReader::CDBReader bare(nullptr);
    EXPECT_FALSE(bare.LoadDetailedNodeFromUpperNode(Upper(3, true), detailed, Custom(), missing));
    EXPECT_FALSE(missing);
    missing = true;
    EXPECT_FALSE(bare.FindDetailedNode(pz::StringW(u"Berlin"), m_Pos, true, 7, detailed, Custom(), missing));
    EXPECT_FALSE(missing);
}

// FindDetailedNode keeps the nearest match and, on a tie, the later one.
TEST_F(NodeLookupTest, FindKeepsTheNearestAndTheLaterOnATie)
{
    // Distances 5, 3, 3 (later), 4; nearer ones of another name or kind.
    PutCandidates({{3, 5, 0, 0, 1, false}, {3, 3, 0, 0, 2, false}, {3, 0, 3, 0, 3, false}, {3, 4, 0, 0, 4, false},
                   {3, 1, 0, 1, 5, false}, {11, 1, 0, 0, 6, true}});
    TDrawNode detailed;
    bool missing = true;
    ASSERT_TRUE(m_pMap->Reader().FindDetailedNode(pz::StringW(u"Berlin"), m_Pos, true, 7, detailed, Custom(), missing));
    EXPECT_EQ(detailed.m_uiAttribute, 3);
    // Points of interest: only group 1's.
    ASSERT_TRUE(m_pMap->Reader().FindDetailedNode(pz::StringW(u"Berlin"), m_Pos, false, 7, detailed, Custom(), missing));
    EXPECT_EQ(detailed.m_uiAttribute, 6);
    // Another modifier, another name: nothing.
    EXPECT_FALSE(m_pMap->Reader().FindDetailedNode(pz::StringW(u"Berlin"), m_Pos, true, 8, detailed, Custom(), missing));
    EXPECT_FALSE(m_pMap->Reader().FindDetailedNode(pz::StringW(u"Paris"), m_Pos, true, 7, detailed, Custom(), missing));
    EXPECT_FALSE(missing);
}

} // namespace MapDBReader_NodeLookup_test
} // namespace
