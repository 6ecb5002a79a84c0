// Node tiles from outside bytes, over the node readers' test map with names at level 9 only. The
// input is a level-12 tile's record, whose first four bytes are set to the tile's grid id so that
// the reader takes the header the input gives (its names live in the level-9 ancestor, which the
// input cannot replace). The node provider processes the nodes section through the real reader under that
// header, then every node delivered reads all six of its name forms, twice.
#include <DataProvider/DataProviderController.h>
#include <DataProvider/NodeDataProvider.h>

#include "support/FuzzPlatform.h"
#include "support/NodeProviderTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

const uint32 kGrid = qttools::TTileIdOps::BuildID(101, 202, 12);

struct NodeFuzzWorld {
    NodeFuzzWorld()
    {
        map.Storage().m_bKeepReads = false;
        map.Storage().m_bKeepReports = false;
        controller = dp::CDataProviderController::Produce();
        provider = controller ? controller->GetDataProvider(1, 3) : pz::shared_ptr<dp::CDataProvider>();
        // The names the seeds point at (offset 0 is none), then one of two languages.
        const uint32 strings = qttools::TTileIdOps::BuildParentId(kGrid, 9);
        for (const char16_t* text : {u"unused", u"Alpha", u"Beta Gamma", u""})
            map.AddName(strings, text);
        map.AddRecord(strings, qortest::TestRecord({{qortest::eEng, 0}, {qortest::eDeu, 1}}, {u"Munich", u"Muenchen"}));
    }
    qortest::ScopedLinkMapCache cache;
    qortest::NodeProviderMap map{1u << 9};
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::CDataProvider> provider;
};

NodeFuzzWorld& World()
{
    static NodeFuzzWorld world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    qorfuzz::StartPlatform();
    NodeFuzzWorld& world = World();
    if (!world.map.IsValid() || !world.provider)
        return 0;
    std::vector<uint8_t> record(data, data + size);
    std::memcpy(record.data(), &kGrid, 4);
    if (!world.map.ServeRecord(world.cache, kGrid, record))
        return 0;
    dp::TTilePtr tile = world.provider->CreateTile(qortest::ProviderTileId(kGrid));
    if (!tile)
        return 0;
    world.provider->SyncLoadTile(tile, nullptr);
    auto* nodes = static_cast<dp::CNodeDataProvider::CNodeTile*>(tile.get());
    const uint32 count = uint32(nodes->GetNodes().size());
    for (uint32 i = 0; i < count; ++i) {
        dp::CNodeDataProvider::CNodeTile::CNodeData& node = nodes->GetNodeAt(int(i));
        for (int round = 0; round < 2; ++round) {
            for (uint32 form = 0; form < 6; ++form) {
                const pz::StringWS& name = form < 4 ? node.GetName((form & 1) == 0, form >= 2) : node.GetDualName(form == 4);
                const uint32 length = name.GetLength();
                // Full names are cut; dual names are kept as the reader gives them.
                Check(form >= 4 || length <= 1152);
                Check(length == 0 || length + 1 == name.GetCapacity());
            }
        }
        // A node the reader stopped on halfway is kept but filed under no type.
        const pz::vector<uint32>* positions = nodes->GetPositionsVectorOfNodesWithId(node.GetType());
        if (positions)
            for (uint32 p : *positions)
                Check(p < count && nodes->GetNodeAt(int(p)).GetType() == node.GetType());
    }
    return 0;
}
