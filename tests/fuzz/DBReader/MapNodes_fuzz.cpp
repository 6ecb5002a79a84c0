// Nodes sections from outside bytes. Byte 0: bits 0-1 the map (plain, search developments, with
// pairs), bit 2 an upper-level tile (else node level), bits 4-7 the callback form's group mask;
// the rest is the section, an exact copy. Both LoadTileNodes forms and the cities must stay
// inside it; then the records are read one by one into TNode with their contours decoded, and
// the bytes read as contour geometry alone.
#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/NodeReaderTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

class FuzzProvider : public DBReader::INodesProvider {
public:
    bool Resize(uint32 count) override
    {
        // Counts are checked against the section before they size anything.
        Check(count <= 2 + m_uiLimit);
        m_Nodes.resize(count);
        return true;
    }
    DBReader::TDrawNode* GetNode(uint32 index) override { return &m_Nodes[index]; }
    DBReader::TDrawNode* GetStartNode() override { return m_Nodes.data(); }
    DBReader::TDrawNode* GetNextNode() override
    {
        Check(m_nNext < m_Nodes.size());
        return &m_Nodes[m_nNext++];
    }
    std::vector<DBReader::TDrawNode> m_Nodes;
    size_t m_nNext = 0;
    uint32 m_uiLimit = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::NodeTileReader> maps[3] = {
        std::unique_ptr<qortest::NodeTileReader>(new qortest::NodeTileReader(qortest::eNodesPlain)),
        std::unique_ptr<qortest::NodeTileReader>(new qortest::NodeTileReader(qortest::eNodesSearch)),
        std::unique_ptr<qortest::NodeTileReader>(new qortest::NodeTileReader(qortest::eNodesSearchExtra))};
    if (size < 1 || (data[0] & 3) == 3)
        return 0;
    qortest::NodeTileReader& map = *maps[data[0] & 3];
    if (!map.IsValid())
        return 0;
    DBReader::CDBReader& reader = map.Reader();
    const bool upper = data[0] & 4;
    const uint32 mask = data[0] >> 4;
    std::vector<uint8_t> section(data + 1, data + size);
    const uint8* nodes = section.empty() ? nullptr : section.data();
    const uint8* end = nodes + section.size();

    DBReader::TTileData tile = DBReader::TTileData();
    tile.m_uiID = upper ? qttools::TTileIdOps::BuildID(25, 50, 10) : qttools::TTileIdOps::BuildID(100, 200, 12);
    tile.m_Level = uint8(qttools::TTileIdOps::GetLevel(tile.m_uiID));
    reader.MapBaseValues()->GetTileEnvelope(tile.m_uiID, tile.m_Envelope);
    tile.m_SectionSize[DBReader::eTileSectionNodes] = uint32(section.size());
    tile.m_Flags = 1u << DBReader::eTileSectionNodes;

    qortest::NodeArena arena;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    FuzzProvider provider;
    provider.m_uiLimit = uint32(section.size());
    reader.LoadTileNodes(tile, nodes, custom, provider);

    uint32 handed = 0;
    reader.LoadTileNodes(tile, nodes, custom,
                         pz::function<bool, DBReader::TDrawNode&, uint32>([&](DBReader::TDrawNode& node, uint32 bit) {
                             Check((mask & bit) != 0);
                             node.GetOffset(0);
                             node.GetWikiOffset();
                             ++handed;
                             return handed < 64;
                         }),
                         mask);
    pz::vector<DBReader::TDrawNode> cities;
    reader.LoadTileCities(tile, nodes, custom, cities);

    // Records one by one in the flat form, their contours decoded where they are small.
    const uint8* cursor = nodes;
    for (int i = 0; i < 64 && cursor < end; ++i) {
        DBReader::TNode node;
        if (!reader.ReadNode(cursor, tile.m_Envelope, (i & 1) != 0, node, end))
            break;
        Check(cursor <= end);
        if ((i & 1) || node.m_uiContourParts == 0)
            continue;
        if (node.m_uiContourParts > 256 || node.m_uiContourPoints > 4096)
            break;
        std::vector<uint32> ends(node.m_uiContourParts);
        std::vector<pz::Vec2<int>> points(node.m_uiContourPoints);
        if (!reader.ReadNode_Contour(node.m_Pos, node.m_uiContourParts, node.m_uiContourPoints, ends.data(),
                                     points.data(), cursor, end))
            break;
        Check(cursor <= end);
    }
    // The whole input as contour geometry of as many points as it could hold.
    cursor = nodes;
    const uint32 points = uint32(section.size() / 4);
    std::vector<pz::Vec2<int>> geometry(points);
    uint32 partEnds[2];
    reader.ReadNode_Contour(pz::Vec2<int>(1, -1), 2, points, partEnds, geometry.data(), cursor, end);
    Check(cursor <= end);
    return 0;
}
