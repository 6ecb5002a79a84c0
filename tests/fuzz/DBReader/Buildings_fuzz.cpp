// Buildings sections from outside bytes. Byte 0: bit 0 a high-precision map (else the plain
// encoding), bit 1 a coordinate step of 32 (else 1); the rest is the section, decoded with tables
// of 64 points symbols and 64 indexes symbols plus 0xFFFF. Whatever the load answers, every
// building handed out holds what the renderer relies on: vertices inside its box, triangle indices
// odd and naming a vertex, edge-list values below the vertex count.
#include <DBReader/BuildingsProvider.h>
#include <DBReader/MapDBReader.h>

#include "support/BuildingsTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

qortest::TBuildingsMapOptions FuzzTables(bool highPrecision, uint8_t step)
{
    qortest::TBuildingsMapOptions o;
    o.highPrecision = highPrecision;
    o.coordStep = step;
    o.points = qortest::SymbolRange(0, 63);
    o.indexes = qortest::SymbolRange(0, 63);
    o.indexes.push_back(0xFFFF);
    return o;
}

void CheckBuilding(const DBReader::TOutlineDrawBuilding& b)
{
    const pz::Envelope<int>& box = b.m_rcBoundingBox;
    Check(b.m_unVerticesCount == 0 || b.m_pVertices);
    for (uint32 i = 0; i < b.m_unVerticesCount; ++i) {
        const pz::Vec2<int>& v = b.m_pVertices[i];
        Check(v.x >= 0 && v.y >= 0 && int64_t(v.x) <= int64_t(box.right) - box.left &&
              int64_t(v.y) <= int64_t(box.bottom) - box.top);
    }
    for (uint32 i = 0; i < b.m_unIndicesCount; ++i)
        Check((b.m_pIndices[i] & 1) && b.m_pIndices[i] / 2u < b.m_unVerticesCount);
    for (uint32 i = 0; i < b.m_unEdgeSkipsCount; ++i)
        Check(b.m_pEdgeSkips[i] < b.m_unVerticesCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::BuildingsMap> maps[4] = {
        std::unique_ptr<qortest::BuildingsMap>(new qortest::BuildingsMap(FuzzTables(false, 1))),
        std::unique_ptr<qortest::BuildingsMap>(new qortest::BuildingsMap(FuzzTables(true, 1))),
        std::unique_ptr<qortest::BuildingsMap>(new qortest::BuildingsMap(FuzzTables(false, 32))),
        std::unique_ptr<qortest::BuildingsMap>(new qortest::BuildingsMap(FuzzTables(true, 32)))};
    if (size < 2)
        return 0;
    qortest::BuildingsMap& map = *maps[data[0] & 3];
    if (!map.IsValid())
        return 0;
    // An exact copy, so that the sanitizer sees any read past the section.
    std::vector<uint8_t> section(data + 1, data + size);
    qortest::ArenaAllocator arena;
    DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    qortest::VectorBuildingsProvider provider;
    const bool loaded =
        map.Reader().LoadTileBuildings(qortest::BuildingsMap::Tile(uint32(section.size())), section.data(), custom, provider);
    Check(!loaded || provider.m_uiNext == provider.m_Buildings.size());
    // The building that failed stays with the provider as well.
    for (size_t i = 0; i < provider.m_uiNext; ++i)
        CheckBuilding(provider.m_Buildings[i]);
    return 0;
}
