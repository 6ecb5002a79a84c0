// Area tiles from outside bytes: the input is the areas section of a level-12 tile of a map of the
// search developments (format 2), whose names section holds "unused", "Park" and "River". The
// area provider processes it through the real reader; then every area delivered reads its name
// twice and the hit test runs for its draw type around its first vertex.
#include <DataProvider/AreaDataProvider.h>

#include "support/AreaProviderTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

using CAreaTile = dp::CAreaDataProvider::CAreaTile;

struct AreaFuzzWorld {
    AreaFuzzWorld()
    {
        map.Storage().m_bKeepReads = false;
        map.Storage().m_bKeepReports = false;
        for (const char16_t* text : {u"unused", u"Park", u"River"})
            map.Name(text);
        controller = dp::CDataProviderController::Produce();
        provider = controller ? controller->GetDataProvider(1, 2) : pz::shared_ptr<dp::CDataProvider>();
    }
    qortest::ScopedLinkMapCache cache;
    qortest::AreaProviderMap map;
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::CDataProvider> provider;
};

AreaFuzzWorld& World()
{
    static AreaFuzzWorld world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    AreaFuzzWorld& world = World();
    if (!world.map.IsValid() || !world.provider)
        return 0;
    if (!world.map.ServeBytes(world.cache, std::vector<uint8_t>(data, data + size)))
        return 0;
    dp::TTilePtr tile = world.provider->CreateTile(qortest::ProviderTileId(qortest::kAreaTile));
    if (!tile)
        return 0;
    world.provider->SyncLoadTile(tile, nullptr);
    auto* areas = static_cast<CAreaTile*>(tile.get());
    const uint32 count = areas->GetItemsCount(0);
    for (uint32 i = 0; i < count; ++i) {
        CAreaTile::CAreaData& area = areas->GetAreaAt(int(i));
        if (area.m_area.m_uiNameID != 0xFFFFFFFFu) {
            const pz::StringWS& first = area.GetName();
            const uint32 length = first.GetLength();
            Check(area.GetName().GetLength() == length);
        }
        if (area.GetVerticesCount() && area.GetBorVertices()) {
            const pz::Vec2<int> at = area.GetBorVertices()[0];
            pz::Envelope<int> query;
            query.left = at.x - 5;
            query.right = at.x + 5;
            query.top = at.y - 5;
            query.bottom = at.y + 5;
            areas->IsLayerSelected(query, area.GetDrawType());
        }
        const pz::vector<uint32>* positions = areas->GetPositionsVectorOfAreasWithId(area.GetDrawType());
        Check(positions == nullptr || positions->size() <= count);
    }
    return 0;
}
