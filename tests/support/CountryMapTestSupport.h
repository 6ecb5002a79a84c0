#pragma once
// A map reader registered as the process-wide reader for a scope, over a world map with a country
// table and tile countries made by the map writer, on a storage whose tile locations the test
// sets per level-12 tile and whose location questions are counted.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/MapReader.h>
#include <MapWriter/CountryWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/DBReaderTestSupport.h"

#include <map>
#include <memory>
#include <vector>

namespace qortest {

class LocatedTileStorage : public FakeDBStorage {
public:
    struct TLocations {
        std::map<uint32, DBReader::TDataLocation> byTile; // missing tiles: eLocationNone
        int asked = 0;
    };
    LocatedTileStorage(std::shared_ptr<TCounts> counts, std::shared_ptr<TLocations> locations)
        : FakeDBStorage(std::move(counts), false), m_pLocations(std::move(locations))
    {
    }
    DBReader::TDataLocation GetTileLocation(uint32 tile) override
    {
        ++m_pLocations->asked;
        const auto found = m_pLocations->byTile.find(tile);
        return found == m_pLocations->byTile.end() ? DBReader::eLocationNone : found->second;
    }

private:
    std::shared_ptr<TLocations> m_pLocations;
};

// The level-12 unit key (row << 16 | column) of a tile grid id of that level.
inline uint32 TileUnitKey(uint32 tileId)
{
    const uint32 level = qttools::TTileIdOps::GetLevel(tileId);
    const uint32 bits = tileId & ~qttools::TTileIdOps::Marker(level);
    const uint32 column = bits & ((1u << (level + 4)) - 1);
    return (bits >> (level + 4)) << 16 | column;
}

class ScopedCountryMap {
public:
    // countries: the table (ids 1..n in order); patterns and units: the tile countries of level 12
    // (levels 11..4 empty), no section when patterns is empty.
    ScopedCountryMap(const std::vector<mapwriter::TCountryDesc>& countries,
                     const std::vector<std::vector<uint32_t>>& patterns = {},
                     const std::vector<mapwriter::TIsoUnitDesc>& units = {})
    {
        const std::shared_ptr<FakeDBStorage::TCounts> counts = m_pCounts;
        const std::shared_ptr<LocatedTileStorage::TLocations> locations = m_pLocations;
        DBReader::IDBStorage::SetCreateCallback([counts, locations](DBReader::IDBStorageListener*) {
            return static_cast<DBReader::IDBStorage*>(new LocatedTileStorage(counts, locations));
        });
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(PlainBaseValues()));
        map.Section(2, mapwriter::EncodeCountries(countries));
        if (!patterns.empty()) {
            std::vector<std::vector<mapwriter::TIsoUnitDesc>> levels(9);
            levels[0] = units;
            map.Section(9, mapwriter::EncodeTileCountries(patterns, levels));
        }
        const std::u16string path = m_Folder.Write("WM_1.map", map.Bytes());
        m_pReader = pz::make_shared<DBReader::CMapReader>();
        if (m_pReader && !m_pReader->Init(path.c_str(), u"zones", nullptr))
            m_pReader.reset();
        DBReader::IDBStorage::RemoveCreateCallback();
        DBReader::RegisterDBReaderSingleton(m_pReader);
    }
    ~ScopedCountryMap()
    {
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pReader.reset();
    }
    ScopedCountryMap(const ScopedCountryMap&) = delete;
    ScopedCountryMap& operator=(const ScopedCountryMap&) = delete;

    bool IsValid() const { return m_pReader.get() != nullptr; }
    DBReader::CMapReader& Reader() { return *m_pReader; }
    // The level-12 tile grid id of a point in map units, on the open map's grid.
    uint32 TileAt(const pz::Vec2<int>& point) { return m_pReader->MapBaseValues()->GetTileId(point, -1); }
    void SetLocation(uint32 tile, DBReader::TDataLocation location) { m_pLocations->byTile[tile] = location; }
    int LocationQuestions() const { return m_pLocations->asked; }

private:
    std::shared_ptr<FakeDBStorage::TCounts> m_pCounts = std::make_shared<FakeDBStorage::TCounts>();
    std::shared_ptr<LocatedTileStorage::TLocations> m_pLocations = std::make_shared<LocatedTileStorage::TLocations>();
    WorldMapFolder m_Folder;
    pz::shared_ptr<DBReader::CMapReader> m_pReader;
};

} // namespace qortest
