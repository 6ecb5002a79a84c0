/*
 * Fills a CNodeTile by hand, standing in for the reader, and checks what the tile then stores,
 * indexes and refuses. Resize reserves room, GetNextNode hands out the next record to be written
 * in place, and Finished files that record's position by type and, for types 11 and 12, by
 * metacategory. The fields must therefore be set before Finished, and a position is the order in
 * which a record was handed out. Records live in the tile's arena, whose blocks come from the
 * platform, so the platform has to outlive the tile.
 */
#include <DBReader/DrawNode.h>
#include <DataProvider/NodeDataProvider.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeDataProviderSdk.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace NodeDataProvider_test {

using dp::CNodeDataProvider;
using CNodeTile = CNodeDataProvider::CNodeTile;
using CNodeData = CNodeTile::CNodeData;

// Type and modifier are the two fields that decide where Finished files a node; the others keep
// their initial values.
struct HandNode {
    uint16 type;
    uint16 modifier;
};

// Fills the tile as the reader does: Resize, then per node GetNextNode, its fields, Finished.
bool Fill(CNodeTile& tile, const std::vector<HandNode>& nodes)
{
    // A false result can leave the tile partly filled: nodes finished before the failure stay in
    // it.
    if (!tile.Resize(uint32(nodes.size())))
        return false;
    for (const HandNode& h : nodes) {
        DBReader::TDrawNode* node = tile.GetNextNode();
        if (!node)
            return false;
        // Written before Finished, which reads both to choose the lists.
        node->m_uiType = h.type;
        node->m_uiModifier = h.modifier;
        tile.Finished(node);
    }
    return true;
}

std::vector<uint32> Positions(const pz::vector<uint32>* positions)
{
    // The marker keeps a missing list apart from an empty one and lets a table of cases expect
    // "none" as {0xDEAD}. The positions compared through it go no higher than 6.
    return positions ? std::vector<uint32>(positions->begin(), positions->end()) : std::vector<uint32>{0xDEAD};
}

class NodeTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTile = pz::make_shared<CNodeTile>(dp::TTileId(0x80));
        ASSERT_TRUE(m_pTile);
    }
    void TearDown() override
    {
        // The tile returns its arena blocks to the platform, so it has to go before the base tears
        // the platform down.
        m_pTile.reset();
        PlatformTest::TearDown();
    }
    CNodeTile& Tile() { return *m_pTile; }

    pz::shared_ptr<CNodeTile> m_pTile;
};

TEST_F(NodeTileTest, NextNodeStartsEmptyAndStopsWhenFull)
{
    EXPECT_EQ(Tile().GetNextNode(), nullptr) << "no room before a Resize";
    ASSERT_TRUE(Tile().Resize(2));
    DBReader::TDrawNode* first = Tile().GetNextNode();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_uiModifier, 255);
    EXPECT_EQ(first->m_uiTileID, 0xFFFFFFFFu);
    // The OR of the fields is 0 exactly when each of them is 0.
    EXPECT_EQ(first->m_uiPackFlags | first->m_uiType | first->m_uiAttribute | first->m_uiPoiValue | first->m_uiChainID |
                  first->m_uiImportance | first->m_uiExtraInfoCount,
              0u);
    EXPECT_FALSE(first->m_bDetailed);
    EXPECT_TRUE(first->m_ExtraInfo.empty());
    EXPECT_EQ(first->m_pPacked, nullptr);
    EXPECT_EQ(first->m_Pos, pz::Vec2<int>());
    EXPECT_EQ(first->m_Pos2, pz::Vec2<int>());
    const CNodeData& node = Tile().GetNodeAt(0);
    // The pointer handed out is the stored record itself, so what the caller writes needs no
    // copying back.
    EXPECT_EQ(&node.m_drawNode, first);
    EXPECT_EQ(node.m_tile, m_pTile.get());
    ASSERT_EQ(node.m_names.size(), 6u);
    for (const CNodeData::TNameSlot& slot : node.m_names)
        EXPECT_TRUE(slot.m_text.IsEmpty());
    Tile().Finished(first);
    ASSERT_NE(Tile().GetNextNode(), nullptr);
    EXPECT_EQ(Tile().GetNextNode(), nullptr) << "full: it never grows here";
    EXPECT_EQ(Tile().GetNodes().size(), 2u);
}

TEST_F(NodeTileTest, ResizeGrowsByTheVectorRuleAndCopiesTheRecords)
{
    struct Case {
        uint32 reserved, asked, capacity;
    };
    // Growth adds the old capacity, but at most 1000, and takes the asked count if that is larger:
    // 5 gives 10, 2000 gives 3000, and 5000 exceeds 3000 and is used as it is.
    const Case cases[] = {
        {0, 5, 5},          // empty: the count
        {5, 3, 5},          // room enough: unchanged
        {5, 7, 10},         // old + old
        {2000, 2001, 3000}, // old + 1000
        {2000, 5000, 5000}, // the count beyond that
    };
    for (const Case& c : cases) {
        CNodeTile tile(0x80);
        if (c.reserved) {
            ASSERT_TRUE(tile.Resize(c.reserved));
        }
        EXPECT_TRUE(tile.Resize(c.asked));
        EXPECT_EQ(tile.GetNodes().capacity(), c.capacity) << c.reserved << " then " << c.asked;
    }
    // Nodes already there move with their extra-information pairs duplicated: ASan sees no leak
    // and no double free when the old copies go.
    ASSERT_TRUE(Tile().Resize(2));
    // Node i gets the pairs (i, 10 + i) and (i + 1, 20 + i), so a mix-up between nodes or between
    // pairs would show after the move.
    for (uint32 i = 0; i < 2; ++i) {
        DBReader::TDrawNode* node = Tile().GetNextNode();
        node->m_uiType = uint16(3 + i);
        node->m_ExtraInfo.push_back(pz::pair<uint32, uint32>(i, 10 + i));
        node->m_ExtraInfo.push_back(pz::pair<uint32, uint32>(i + 1, 20 + i));
        Tile().Finished(node);
    }
    // Kept for comparing the address only; after the Resize it no longer points to a live node.
    // Asking for 3 with a capacity of 2 forces the move.
    const CNodeData* before = &Tile().GetNodeAt(0);
    ASSERT_TRUE(Tile().Resize(3));
    EXPECT_NE(&Tile().GetNodeAt(0), before);
    for (uint32 i = 0; i < 2; ++i) {
        const DBReader::TDrawNode& node = Tile().GetNodeAt(int(i)).m_drawNode;
        EXPECT_EQ(node.m_uiType, 3 + i);
        ASSERT_EQ(node.m_ExtraInfo.size(), 2u);
        EXPECT_EQ(node.m_ExtraInfo[1].second, 20 + i);
        EXPECT_EQ(Tile().GetNodeAt(int(i)).m_names.size(), 6u);
    }
    // Beyond what one arena block can hold: refused, the nodes as they were.
    for (uint32 count : {0x3FFFFFFFu, 0xFFFFFFFFu}) {
        // Either count times the record size is beyond 32 bits, where a wrapped product could pass
        // for a small request.
        EXPECT_FALSE(Tile().Resize(count)) << count;
        ASSERT_EQ(Tile().GetNodes().size(), 2u);
        // Still the 2 + 2 from the Resize(3) above, so a refused request does not touch the array.
        EXPECT_EQ(Tile().GetNodes().capacity(), 4u);
        EXPECT_EQ(Tile().GetNodeAt(1).m_drawNode.m_ExtraInfo[0].second, 11u);
    }
}

TEST_F(NodeTileTest, IndexedReadsAreNotSupported)
{
    // With a node present, the null answers below cannot be due to an empty tile.
    ASSERT_TRUE(Fill(Tile(), {{1, 0}}));
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Tile().GetNode(0), nullptr);
    EXPECT_EQ(Tile().GetStartNode(), nullptr);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(line.find('|')), "|false");
}

TEST_F(NodeTileTest, FinishedFilesTypesAndPoiMetacategories)
{
    qortest::ScopedFakeRenderParams params;
    params.Params().m_Metacategories[7] = 70;
    // Positions 0..6.
    ASSERT_TRUE(Fill(Tile(), {{11, 7}, {12, 7}, {13, 7}, {11, 305}, {11, 7}, {3, 7}, {12, 299}}));
    EXPECT_EQ(Positions(Tile().GetPositionsVectorOfNodesWithId(11)), (std::vector<uint32>{0, 3, 4}));
    EXPECT_EQ(Positions(Tile().GetPositionsVectorOfNodesWithId(13)), (std::vector<uint32>{2}));
    EXPECT_EQ(Tile().GetPositionsVectorOfNodesWithId(14), nullptr);
    struct Case {
        int type, metacategory;
        std::vector<uint32> positions; // {0xDEAD}: none
    };
    // Types 11 and 12 have separate maps: 299 was given to a type 12 node, so metacategory 2 is
    // missing for 11. Hundreds are truncated, not rounded, hence 299 goes under 2. Types 13 and 3
    // stay out although their modifier 7 has a table entry.
    const Case cases[] = {
        {11, 70, {0, 4}}, {11, 3, {3}}, {12, 70, {1}}, {12, 2, {6}},
        {11, 2, {0xDEAD}}, {13, 70, {0xDEAD}}, {3, 70, {0xDEAD}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Positions(Tile().GetPositionsVectorOfNodesWithMetacategory(c.type, c.metacategory)), c.positions)
            << c.type << "/" << c.metacategory;
    for (int type : {0, 10, 13, 14, 255})
        EXPECT_EQ(Tile().GetMetacategoryMap(type), -1) << type;
    // The result is an index, 0 for type 11 and 1 for type 12, with -1 for the other types tried.
    EXPECT_EQ(Tile().GetMetacategoryMap(11), 0);
    EXPECT_EQ(Tile().GetMetacategoryMap(12), 1);
}

TEST_F(NodeTileTest, WithoutRenderParametersPoisStayOutOfTheMetacategoryMaps)
{
    // No ScopedFakeRenderParams is set up here, so modifier 7 cannot be translated. The nodes are
    // still filed by type, and neither 0 nor the raw 7 serves as a substitute metacategory.
    ASSERT_TRUE(Fill(Tile(), {{11, 7}, {12, 7}}));
    EXPECT_EQ(Positions(Tile().GetPositionsVectorOfNodesWithId(11)), (std::vector<uint32>{0}));
    EXPECT_EQ(Positions(Tile().GetPositionsVectorOfNodesWithId(12)), (std::vector<uint32>{1}));
    for (int type : {11, 12})
        for (int metacategory : {0, 7})
            EXPECT_EQ(Tile().GetPositionsVectorOfNodesWithMetacategory(type, metacategory), nullptr);
}

TEST_F(NodeTileTest, FlagsByTypeAndModifier)
{
    using Accessor = bool (CNodeData::*)() const;
    struct Flag {
        const char* name;
        uint16 modifier;
        bool placesOnly;
        Accessor accessor;
    };
    // With placesOnly the flag also needs a type of at most 7, so modifier 1 means capital for
    // type 7 but not for type 8; the other four flags look at the modifier alone.
    const Flag flags[] = {
        {"capital", 1, true, &CNodeData::IsCapital},
        {"federal state", 10, true, &CNodeData::IsFederalState},
        {"important annotation", 5, false, &CNodeData::IsImportantAnnotation},
        {"important island", 6, false, &CNodeData::IsImportantIsland},
        {"region capital", 7, false, &CNodeData::IsRegionCapital},
        {"sea annotation", 8, false, &CNodeData::IsSeaAnnotation},
    };
    ASSERT_TRUE(Tile().Resize(1));
    DBReader::TDrawNode* node = Tile().GetNextNode();
    const CNodeData& data = Tile().GetNodeAt(0);
    for (uint16 type : {0, 7, 8, 11}) {
        for (uint16 modifier : {0, 1, 5, 6, 7, 8, 10, 255}) {
            // Writes through the pointer show up in data at once, as both refer to the same
            // record; the flags are computed on request and need no Finished.
            node->m_uiType = type;
            node->m_uiModifier = modifier;
            for (const Flag& f : flags)
                EXPECT_EQ((data.*f.accessor)(), f.modifier == modifier && (!f.placesOnly || type <= 7))
                    << f.name << ", type " << type << ", modifier " << modifier;
        }
    }
    node->m_uiChainID = 9;
    node->m_uiAttribute = 4;
    node->m_Pos = pz::Vec2<int>(-3, 8);
    EXPECT_EQ(data.GetChainID(), 9);
    EXPECT_EQ(data.GetAttribute(), 4);
    EXPECT_EQ(data.GetPosition(), pz::Vec2<int>(-3, 8));
    // 11 is left over from the last round of the loop above.
    EXPECT_EQ(data.GetType(), 11);
}

// The nodes come from the arena: the C heap sees its blocks and the per-type lists, a count that
// does not follow the nodes.
TEST_F(NodeTileTest, FillingMakesNoHeapRequestPerNode)
{
    auto requests = [](uint32 count) {
        // Built before the counting starts, so the vector's own allocation is not charged to the
        // tile.
        std::vector<HandNode> nodes(count);
        // Three types mean three position lists, whose growth does reach the heap.
        for (uint32 i = 0; i < count; ++i)
            nodes[i] = {uint16(i % 3), 0};
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        const uint64 before = counting.Requests();
        {
            // The inner scope destroys the tile before the count is read, so requests made during
            // its destruction are included.
            CNodeTile tile(0x80);
            EXPECT_TRUE(Fill(tile, nodes));
        }
        return counting.Requests() - before;
    };
    const uint64 few = requests(10);
    const uint64 many = requests(10000);
    // One request per node would give at least 10000, so 200 leaves room for arena blocks and list
    // growth and still tells the two apart.
    EXPECT_LT(many, 200u) << "10 nodes: " << few;
}

} // namespace NodeDataProvider_test
} // namespace
