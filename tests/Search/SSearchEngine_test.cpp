/*
 * Encodes one map node, reads it back through a search engine's detailed node read, and checks the
 * decoded fields together with the growth of the engine's arena.
 */
#include "support/NodeReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include <DBReader/DrawNode.h>
#include <DBReader/TileData.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Search/SSearchEngine.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {
namespace SSearchEngine_test {

class SearchEngine : public qortest::PlatformTest {};

TEST_F(SearchEngine, DetailedNodeReadTakesItsStorageFromTheArena)
{
    qortest::NodeTileReader map(qortest::eNodesPlain);
    ASSERT_TRUE(map.IsValid());
    const uint32 tileId = qttools::TTileIdOps::BuildID(100, 200, 12);
    mapwriter::TNodeRecordDesc place;
    place.type = 3;
    place.x = 10;
    place.y = 20;
    place.names = mapwriter::NameFields({5, 9});
    place.admin = 7;
    mapwriter::TNodesSectionDesc section;
    section.groups[0] = {place};
    const std::vector<uint8_t> nodes = mapwriter::EncodeNodesSection(section);
    map.SetNodes(tileId, nodes);
    const DBReader::TTileData tile = map.Tile(tileId);

    CSSearchEngine engine;
    // A new engine has allocated nothing, so the growth checked at the end can come from the read
    // alone.
    EXPECT_EQ(engine.GetArena().GetTotalAllocSize(), 0u);
    qortest::NodeVectorProvider read;
    ASSERT_TRUE(engine.ExecuteDetailedNodeRead(map.Reader(), tile, nodes.data(), read));
    ASSERT_EQ(read.m_nNext, 1u);
    const DBReader::TDrawNode& node = read.m_Nodes[0];
    // Node coordinates count from the envelope's left and bottom sides, with y going up, so y is
    // subtracted: 20 gives bottom - 20.
    EXPECT_EQ(node.m_Pos, pz::Vec2<int>(tile.m_Envelope.left + 10, tile.m_Envelope.bottom - 20));
    EXPECT_EQ(node.GetOffset(1), 9u);
    // Admin reference 7 is packed above a set lowest bit: (7 << 1) | 1 is 15.
    EXPECT_EQ(qortest::PackedAdminRef(node), (7u << 1) | 1u);
    // The packed block came from the engine's arena.
    EXPECT_GT(engine.GetArena().GetTotalAllocSize(), 0u);
}

} // namespace SSearchEngine_test
} // namespace
