#pragma once
// Maps with buildings for the buildings reader's tests, fuzz target and benchmark: a reader over a
// world map whose buildings tables are the given symbol tables and whose coordinate step is set,
// of a plain map or a high-precision one (provider 12 at 7.409), a provider that keeps the
// buildings in a vector and records the calls, and a tile header with a buildings section.
#include <DBReader/BuildingsProvider.h>
#include <DBReader/DrawBuilding.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <MapWriter/BuildingsWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/TileStorageTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

inline std::vector<uint16_t> SymbolRange(uint16_t first, uint16_t last)
{
    std::vector<uint16_t> out;
    for (uint32_t s = first; s <= last; ++s)
        out.push_back(uint16_t(s));
    return out;
}

// A building of type 1 whose outline goes through the deltas (in steps) from (x, y); the reader
// closes it with one more point at the origin.
inline mapwriter::TBuildingDesc BuildingOutline(uint16_t x, uint16_t y, std::vector<std::pair<int32_t, int32_t>> deltas)
{
    mapwriter::TBuildingDesc b;
    b.x = x;
    b.y = y;
    b.deltas = std::move(deltas);
    b.vertexSymbol = uint16_t(b.deltas.size() + 1);
    return b;
}

struct TBuildingsMapOptions {
    bool highPrecision = false;
    uint8_t coordStep = 1;
    std::vector<uint16_t> points = SymbolRange(0, 511);
    std::vector<uint16_t> indexes = SymbolRange(0, 1023);
};

class BuildingsMap {
public:
    explicit BuildingsMap(const TBuildingsMapOptions& o = TBuildingsMapOptions())
        : m_Options(o), m_Points(o.points), m_Indexes(o.indexes)
    {
        TRouteMapOptions route;
        route.speedsAndExtraInfo = o.highPrecision;
        mapwriter::TBaseValuesDesc values = RouteBaseValues(route);
        if (o.highPrecision)
            values.versionHigh = values.extVersionHigh = 409;
        m_pTiles.reset(new TileReader(values, {{11, mapwriter::EncodeBuildings(m_Points.Table(), m_Indexes.Table())},
                                               {14, mapwriter::EncodeExtendedValues({{11, o.coordStep}})}}));
    }
    bool IsValid() const { return m_pTiles->IsValid() && m_pTiles->Reader().HasBuildingsDecoders(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    const mapwriter::CSymbolTable& Points() const { return m_Points; }
    const mapwriter::CSymbolTable& Indexes() const { return m_Indexes; }
    std::vector<uint8_t> Encode(mapwriter::TBuildingsSectionDesc d, bool* ok = nullptr) const
    {
        d.highPrecision = m_Options.highPrecision;
        return mapwriter::EncodeBuildingsSection(d, m_Points, m_Indexes, ok);
    }
    // A detailed tile's header with a buildings section of size bytes.
    static DBReader::TTileData Tile(uint32 size)
    {
        DBReader::TTileData tile = DBReader::TTileData();
        tile.m_uiID = qttools::TTileIdOps::BuildID(2000, 1000, 12);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(tile.m_uiID, tile.m_Envelope);
        tile.m_SectionSize[DBReader::eTileSectionBuildings] = size;
        return tile;
    }

private:
    TBuildingsMapOptions m_Options;
    mapwriter::CSymbolTable m_Points, m_Indexes;
    std::unique_ptr<TileReader> m_pTiles;
};

// Buildings in a vector that Resize sizes, the calls recorded in order ("resize N", "clip 0/1").
class VectorBuildingsProvider : public DBReader::IBuildingsProvider {
public:
    bool Resize(uint32 count) override
    {
        m_Calls.push_back("resize " + std::to_string(count));
        m_Buildings.assign(count, DBReader::TOutlineDrawBuilding());
        m_uiNext = 0;
        return !m_bFailResize;
    }
    DBReader::TOutlineDrawBuilding* NewOutlineBuilding() override
    {
        return m_uiNext < m_Buildings.size() ? &m_Buildings[m_uiNext++] : nullptr;
    }
    void SetTileClipFlag(const bool& clipped) override
    {
        m_bClipped = clipped;
        m_Calls.push_back(clipped ? "clip 1" : "clip 0");
    }
    bool AreBuildingsTileClipped() const override { return m_bClipped; }

    std::vector<DBReader::TOutlineDrawBuilding> m_Buildings;
    std::vector<std::string> m_Calls;
    size_t m_uiNext = 0;
    bool m_bFailResize = false;
    bool m_bClipped = false;
};

} // namespace qortest
