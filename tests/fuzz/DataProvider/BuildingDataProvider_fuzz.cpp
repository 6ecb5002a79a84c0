// Building tiles and strips from outside bytes. Byte 0 picks the mode:
//   0: a strip: count (2 bytes, little-endian; up to 600 outline vertices, the top bit kept), skip
//      count S (1 byte), S skips (2 bytes each), then roof triangles of three 2-byte vertex
//      numbers taken modulo the count, as the reader delivers them (2v + 1); the strip property
//      is checked.
//   1, 2: the rest is the buildings section of a plain (1) or high-precision (2) map's detailed
//      tile, processed by the building provider through the real reader; then the hit test.
#include <DataProvider/BuildingDataProvider.h>
#include <DataProvider/DataProviderController.h>

#include "support/BuildingStripCheck.h"
#include "support/BuildingsTestSupport.h"
#include "support/FuzzPlatform.h"
#include "support/LinkProviderTestSupport.h"

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

using CBuildingTile = dp::CBuildingDataProvider::CBuildingTile;

class HeapAllocator : public DBReader::IAllocator {
public:
    void* Alloc(uint32 size) override
    {
        m_blocks.emplace_back(size / 2 + 1);
        return m_blocks.back().data();
    }

private:
    std::vector<std::vector<uint16>> m_blocks;
};

uint16 Word(const uint8_t*& p, const uint8_t* end)
{
    if (end - p < 2)
        return 0;
    const uint16 w = uint16(p[0] | p[1] << 8);
    p += 2;
    return w;
}

void FuzzStrip(const uint8_t* p, const uint8_t* end)
{
    const uint16 raw = Word(p, end);
    const uint16 count = uint16((raw & 0x8000u) | ((raw & 0x7FFFu) % 601u));
    const uint32 n = count & 0x7FFFu;
    const uint32 skipCount = p < end ? *p++ : 0u;
    std::vector<uint16> skips, roof;
    for (uint32 i = 0; i < skipCount && end - p >= 2; ++i)
        skips.push_back(Word(p, end));
    while (n && end - p >= 6 && roof.size() < 3000)
        for (int corner = 0; corner < 3; ++corner)
            roof.push_back(uint16(2 * (Word(p, end) % n) + 1));
    dp::CBuildingDataProvider::CBuildingTile::CBuildingData building;
    building.m_unVerticesCount = count;
    building.m_pIndices = roof.empty() ? nullptr : roof.data();
    building.m_unIndicesCount = uint16(roof.size());
    building.m_pEdgeSkips = skips.empty() ? nullptr : skips.data();
    building.m_unEdgeSkipsCount = uint16(skips.size());
    HeapAllocator alloc;
    // 600 vertices and 1000 triangles stay far below the 16-bit count.
    Check(building.ComputeIndices(alloc));
    const std::vector<uint16> strip(building.GetIndices(), building.GetIndices() + building.GetIndicesCount());
    Check(qortest::StripFault(count, roof, skips, strip).empty());
}

qortest::TBuildingsMapOptions MapOptions(bool highPrecision)
{
    qortest::TBuildingsMapOptions o;
    o.highPrecision = highPrecision;
    return o;
}

// One map cache for both maps: the input's map becomes the process-wide reader.
struct BuildingFuzzWorld {
    BuildingFuzzWorld()
    {
        controller = dp::CDataProviderController::Produce();
        provider = controller ? controller->GetDataProvider(1, 4) : pz::shared_ptr<dp::CDataProvider>();
    }
    qortest::ScopedLinkMapCache cache;
    qortest::BuildingsMap maps[2] = {qortest::BuildingsMap(MapOptions(false)), qortest::BuildingsMap(MapOptions(true))};
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::CDataProvider> provider;
};

void FuzzProcess(bool highPrecision, const uint8_t* p, const uint8_t* end)
{
    static BuildingFuzzWorld world;
    qortest::BuildingsMap& map = world.maps[highPrecision ? 1 : 0];
    if (!map.IsValid() || !world.provider)
        return;
    DBReader::RegisterDBReaderSingleton(map.Reader().shared_from_this());
    const std::vector<uint8_t> bytes(p, end);
    DBReader::TTileData header = qortest::BuildingsMap::Tile(uint32(bytes.size()));
    header.m_Flags |= 1u << DBReader::eTileSectionBuildings;
    qortest::ServeSection(world.cache, header.m_uiID, bytes, header, 4);
    dp::TTilePtr tile = world.provider->CreateTile(qortest::ProviderTileId(header.m_uiID));
    if (!tile)
        return;
    world.provider->SyncLoadTile(tile, nullptr);
    auto* buildings = static_cast<CBuildingTile*>(tile.get());
    for (const CBuildingTile::CBuildingData& b : buildings->GetBuildings()) {
        const pz::Envelope<int>& box = b.GetBoundingBox();
        pz::Envelope<int> query;
        query.left = query.right = box.left / 2 + box.right / 2;
        query.top = query.bottom = box.top / 2 + box.bottom / 2;
        buildings->IsLayerSelected(query, 0);
        Check(b.GetIndicesCount() == 0 || b.GetIndices() != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    qorfuzz::StartPlatform();
    const uint8_t* end = data + size;
    if (data[0] % 3 == 0)
        FuzzStrip(data + 1, end);
    else
        FuzzProcess(data[0] % 3 == 2, data + 1, end);
    return 0;
}
