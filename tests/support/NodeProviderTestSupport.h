#pragma once
// Node tiles for the node provider's tests, fuzz target and benchmark: the node readers' test map
// (nodes at level 12, names there too unless asked otherwise) read by the real reader, registered as the process-wide one, and
// served through the link provider's test map cache: the nodes section of a tile record and its
// decoded header by 64-bit tile id.
#include <DBReader/MapDBReader.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/NodeDataProvider.h>
#include <MapWriter/NodeWriter.h>

#include "support/LinkProviderTestSupport.h"
#include "support/NodeReaderTestSupport.h"

#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class NodeProviderMap : public NodeTileReader {
public:
    // maxNameLength: the longest name the map stores, in units.
    explicit NodeProviderMap(uint32 stringLevels = (1u << 12) | (1u << 9), uint16 maxNameLength = 24)
        : NodeTileReader(NodeBaseValues(eNodesPlain, stringLevels),
                         TestLanguagesSection(maxNameLength, 2u * maxNameLength + 32u))
    {
        if (IsValid())
            DBReader::RegisterDBReaderSingleton(Reader().shared_from_this());
    }
    ~NodeProviderMap() { DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>()); }

    // Stores nodes as the tile's nodes section and serves it, with the header the reader decodes
    // from the record; false when it decodes none.
    bool Serve(ScopedLinkMapCache& cache, uint32 gridId, const std::vector<uint8_t>& nodes)
    {
        SetNodes(gridId, nodes);
        return ServeDecoded(cache, gridId, EncodedRecord(gridId));
    }
    // Stores a whole tile record as it is and serves its nodes section (nothing when it has
    // none) under the header the reader decodes from it; false when it decodes none.
    bool ServeRecord(ScopedLinkMapCache& cache, uint32 gridId, const std::vector<uint8_t>& record)
    {
        Storage().Put(gridId, record);
        return ServeDecoded(cache, gridId, record);
    }

private:
    bool ServeDecoded(ScopedLinkMapCache& cache, uint32 gridId, const std::vector<uint8_t>& record)
    {
        const DBReader::TTileData header = Tile(gridId);
        return header.m_uiID == gridId && ServeSection(cache, gridId, record, header, 3);
    }
};

// A node record of the type at (x, y) whose names are offsets (none when empty).
inline mapwriter::TNodeRecordDesc NodeRecordDesc(uint8_t type, const std::vector<uint32_t>& offsets, uint32_t x = 1,
                                                 uint32_t y = 1)
{
    mapwriter::TNodeRecordDesc d;
    d.type = type;
    d.x = x;
    d.y = y;
    d.names = offsets.empty() ? std::vector<uint32_t>{0} : mapwriter::NameFields(offsets);
    return d;
}

// The map, the test map cache and the controller over them; m_pProvider, the node provider, is
// let go first.
class NodeMapTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pMap.reset(new NodeProviderMap());
        ASSERT_TRUE(m_pMap->IsValid());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = m_pController->GetDataProvider(1, 3);
        ASSERT_TRUE(dynamic_cast<dp::CNodeDataProvider*>(m_pProvider.get()));
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_pController.reset();
        m_pMap.reset();
        ApiThreadTest::TearDown();
    }
    // The tile of the grid id, processed from what the cache serves.
    pz::shared_ptr<dp::CNodeDataProvider::CNodeTile> Load(uint32 gridId)
    {
        dp::TTilePtr tile = m_pProvider->CreateTile(ProviderTileId(gridId));
        m_pProvider->SyncLoadTile(tile, nullptr);
        using CNodeTile = dp::CNodeDataProvider::CNodeTile;
        return pz::shared_ptr<CNodeTile>(tile, static_cast<CNodeTile*>(tile.get()));
    }

    ScopedLinkMapCache m_Cache;
    std::unique_ptr<NodeProviderMap> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
};

} // namespace qortest
