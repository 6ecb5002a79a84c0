// Areas sections from outside bytes. Byte 0: bit 0 the format (clear 1, set 2), bit 1 an upper
// tile (level 10, else the areas level 12); the rest is the section, an exact copy. LoadTileAreas
// must stay inside it, size nothing beyond what it can hold, and hand over only areas whose points
// lie in the tile and whose indices name their points.
#include <DBReader/AreasProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AreaReaderTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

class FuzzProvider : public DBReader::IAreasProvider {
public:
    bool Resize(uint32 count) override
    {
        // Every record takes half a byte at least.
        Check(count <= 2 * uint64(m_uiLimit));
        m_uiRoom = count;
        return true;
    }
    DBReader::TDrawArea* GetArea(uint32 index, bool) override { return &m_Areas[index]; }
    DBReader::TDrawArea* GetStartArea(bool) override { return m_Areas.empty() ? nullptr : &m_Areas[0]; }
    DBReader::TDrawArea* GetNextArea(bool) override
    {
        Check(m_Areas.size() < m_uiRoom);
        m_Areas.emplace_back();
        return &m_Areas.back();
    }
    void Finished(DBReader::TDrawArea* area) override
    {
        Check(area->m_pPoints != nullptr);
        for (uint32 i = 0; i < area->m_uiNumPoints; ++i) {
            const pz::Vec2<int>& p = area->m_pPoints[i];
            Check(p.x >= m_Envelope.left && p.x <= m_Envelope.right && p.y >= m_Envelope.top && p.y <= m_Envelope.bottom);
        }
        for (uint32 i = 0; i < area->m_uiNumIndices; ++i)
            Check(area->m_pIndices[i] < area->m_uiNumPoints);
    }
    std::deque<DBReader::TDrawArea> m_Areas;
    uint32 m_uiRoom = 0, m_uiLimit = 0;
    pz::Envelope<int> m_Envelope;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::AreaTileReader> maps[2] = {
        std::unique_ptr<qortest::AreaTileReader>(new qortest::AreaTileReader(qortest::eAreasFormat1)),
        std::unique_ptr<qortest::AreaTileReader>(new qortest::AreaTileReader(qortest::eAreasFormat2))};
    if (size < 1)
        return 0;
    qortest::AreaTileReader& map = *maps[data[0] & 1];
    if (!map.IsValid())
        return 0;
    map.Storage().m_bKeepReports = false;
    DBReader::CDBReader& reader = map.Reader();
    const std::vector<uint8_t> section(data + 1, data + size);
    const uint8* areas = section.empty() ? nullptr : section.data();

    DBReader::TTileData tile = DBReader::TTileData();
    tile.m_uiID = (data[0] & 2) ? qttools::TTileIdOps::BuildID(25, 50, 10) : qttools::TTileIdOps::BuildID(100, 200, 12);
    tile.m_Level = uint8(qttools::TTileIdOps::GetLevel(tile.m_uiID));
    reader.MapBaseValues()->GetTileEnvelope(tile.m_uiID, tile.m_Envelope);
    tile.m_SectionSize[DBReader::eTileSectionAreas] = uint32(section.size());
    tile.m_Flags = 1u << DBReader::eTileSectionAreas;

    qortest::NodeArena arena;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    FuzzProvider provider;
    provider.m_uiLimit = uint32(section.size());
    provider.m_Envelope = tile.m_Envelope;
    reader.LoadTileAreas(tile, areas, custom, provider);
    return 0;
}
