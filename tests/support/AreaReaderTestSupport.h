#pragma once
// Maps with area tiles for the area readers' tests, fuzz targets and benchmarks: a reader over
// in-memory tiles whose base values store areas at levels 12, 10 and 8 (the highest the areas
// level, unless said otherwise) and names at 12 and 9, in the two area formats: format 1 with an areas decoder section (k = 2,
// 20 classes unless said otherwise), format 2 with the search developments. A provider keeps
// the decoded areas of each kind and notes the calls.
#include <DBReader/AreasProvider.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AreaWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/NodeReaderTestSupport.h"
#include "support/TileStorageTestSupport.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// eAreasNoDecoder: a format-1 map without the areas decoder section.
enum TAreaMapKind { eAreasFormat1, eAreasFormat2, eAreasNoDecoder };

constexpr uint32 kAreaLevels = (1u << 12) | (1u << 10) | (1u << 8);

inline mapwriter::TBaseValuesDesc AreaBaseValues(TAreaMapKind kind, uint32 areaLevels = kAreaLevels)
{
    mapwriter::TBaseValuesDesc d = NodeBaseValues(kind == eAreasFormat2 ? eNodesSearch : eNodesPlain);
    d.dataTypes[4].type = 4;
    d.dataTypes[4].levelMask = areaLevels;
    return d;
}

class AreaTileReader {
public:
    explicit AreaTileReader(TAreaMapKind kind, mapwriter::TAreaCodeParams params = {2, 20}, uint32 areaLevels = kAreaLevels)
        : m_Kind(kind), m_Params(params)
    {
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections;
        if (kind != eAreasNoDecoder)
            sections.push_back({7, mapwriter::EncodeAreasDecoderParams(params.k, params.classCount)});
        m_pTiles.reset(new TileReader(AreaBaseValues(kind, areaLevels), sections));
    }
    bool IsValid() const { return m_pTiles->IsValid(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    const mapwriter::TAreaCodeParams& Params() const { return m_Params; }

    // The section in the map's format.
    std::vector<uint8_t> Encode(const mapwriter::TAreasSectionDesc& section, bool* ok = nullptr) const
    {
        return m_Kind == eAreasFormat2 ? mapwriter::EncodeAreasSection2(section, ok)
                                       : mapwriter::EncodeAreasSection1(section, m_Params, ok);
    }
    // A tile with that areas section; its decoded record header, as a loader gets it.
    DBReader::TTileData Put(uint32 tileId, const std::vector<uint8_t>& areas)
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = tileId;
        tile.sectionFlags = 0x02;
        tile.sections[1] = areas;
        Storage().Put(tileId, mapwriter::EncodeTileRecord(tile, false));
        DBReader::TTileData decoded = DBReader::TTileData();
        bool found = false;
        DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        Reader().GetTile(tileId, decoded, found, custom);
        return decoded;
    }

private:
    TAreaMapKind m_Kind;
    mapwriter::TAreaCodeParams m_Params;
    std::unique_ptr<TileReader> m_pTiles;
};

// The areas of each kind in the order they were handed out; at most the Resize count in all.
class AreaList : public DBReader::IAreasProvider {
public:
    bool Resize(uint32 count) override
    {
        m_Calls.push_back("Resize " + std::to_string(count));
        m_uiRoom = count;
        return m_bResize;
    }
    DBReader::TDrawArea* GetArea(uint32 index, bool polyline) override { return &Kind(polyline)[index]; }
    DBReader::TDrawArea* GetStartArea(bool polyline) override { return Kind(polyline).empty() ? nullptr : &Kind(polyline)[0]; }
    DBReader::TDrawArea* GetNextArea(bool polyline) override
    {
        if (m_Polygons.size() + m_Polylines.size() >= m_uiRoom)
            return nullptr;
        Kind(polyline).emplace_back();
        return &Kind(polyline).back();
    }
    void Finished(DBReader::TDrawArea* area) override
    {
        ++m_nFinished;
        if (m_bKeepCalls)
            m_Calls.push_back(std::string("Finished ") + (!m_Polylines.empty() && area == &m_Polylines.back() ? "polyline" : "polygon"));
    }
    std::deque<DBReader::TDrawArea>& Kind(bool polyline) { return polyline ? m_Polylines : m_Polygons; }

    std::deque<DBReader::TDrawArea> m_Polygons, m_Polylines;
    std::vector<std::string> m_Calls;
    size_t m_nFinished = 0;
    uint32 m_uiRoom = 0;
    bool m_bResize = true;
    bool m_bKeepCalls = true;
};

} // namespace qortest
