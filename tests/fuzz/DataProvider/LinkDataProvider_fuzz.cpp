// Link tiles from outside bytes, over a map of byte-coded link records. Byte 0: bit 0 a level-11
// tile (else level 12); the rest is the tile's record, whose first four
// bytes are set to the tile's grid id so that the reader takes the header the input gives. The
// link provider processes the record through the real reader under that header, then every link
// delivered reads its names; the links' vertices lie in the tile's arena and the names are whole
// texts of the kinds a digit gives.
#include <DataProvider/DataProviderController.h>
#include <DataProvider/LinkDataProvider.h>

#include "support/FuzzPlatform.h"
#include "support/LinkProviderTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

const uint32 kGrids[2] = {qttools::TTileIdOps::BuildID(101, 202, 12), qttools::TTileIdOps::BuildID(50, 101, 11)};

struct LinkFuzzWorld {
    LinkFuzzWorld()
    {
        map.Storage().m_bKeepReads = false;
        map.Storage().m_bKeepReports = false;
        controller = dp::CDataProviderController::Produce();
        provider = controller ? controller->GetDataProvider(1, 1) : pz::shared_ptr<dp::CDataProvider>();
        // Names at offsets a record may name: two tokens, a lone digit, an empty text.
        for (uint32 grid : kGrids)
            for (const char16_t* text : {u"1abc,,Def", u"5", u""})
                map.AddName(grid, text);
    }
    qortest::ScopedLinkMapCache cache;
    qortest::LinkProviderMap map;
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::CDataProvider> provider;
};

LinkFuzzWorld& World()
{
    static LinkFuzzWorld world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    qorfuzz::StartPlatform();
    LinkFuzzWorld& world = World();
    if (!world.map.IsValid() || !world.provider)
        return 0;
    const uint32 grid = kGrids[data[0] & 1];
    std::vector<uint8_t> record(data + 1, data + size);
    std::memcpy(record.data(), &grid, 4);
    if (!world.map.ServeBytes(world.cache, grid, record))
        return 0;
    dp::TTilePtr tile = world.provider->CreateTile(qortest::ProviderTileId(grid));
    if (!tile)
        return 0;
    world.provider->SyncLoadTile(tile, nullptr);
    auto* links = static_cast<dp::CLinkDataProvider::CLinkTile*>(tile.get());
    const uint32 count = links->GetItemsCount(0);
    Check(count <= links->GetLinks().capacity());
    for (uint32 i = 0; i < count; ++i) {
        const auto& link = static_cast<const dp::CLinkDataProvider::CLinkTile::CLinkData&>(*links->GetItemAt(i, 0));
        const pz::Vec2<int>* vertices = link.GetVertices();
        const uint32 vertexCount = vertices ? link.GetVerticesCount() : 0;
        int64 sum = 0;
        for (uint32 v = 0; v < vertexCount; ++v)
            sum += vertices[v].x ^ vertices[v].y;
        Check(sum != 0x7FFFFFFFFFFFFFFF);
        for (const auto& name : link.GetNames()) {
            Check(name.m_type >= 0 && name.m_type <= 9);
            Check(name.m_text.GetLength() + 1 == name.m_text.GetCapacity());
        }
    }
    const pz::vector<uint32>* positions = links->GetPositionsVectorOfLinksWithId(0);
    if (positions)
        for (uint32 p : *positions)
            Check(p < count);
    return 0;
}
