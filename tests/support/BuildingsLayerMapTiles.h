#pragma once
// Building tiles for the buildings layer's tests made the way a map makes them: the buildings
// section written by the map writer, decoded by the map database reader and turned into strips
// by the building provider, which serves the tile of grid id BuildingsMap::Tile's (2000, 1000, 12).
#include <DataProvider/BuildingDataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/BuildingsWriter.h>

#include "support/BuildingsTestSupport.h"
#include "support/LinkProviderTestSupport.h"

#include <memory>
#include <utility>
#include <vector>

namespace qortest {

class BuildingsMapTiles {
public:
    // High-precision maps cut their buildings at the tile border.
    explicit BuildingsMapTiles(bool highPrecision = false)
    {
        TBuildingsMapOptions options;
        options.highPrecision = highPrecision;
        m_pMap.reset(new BuildingsMap(options));
        if (!m_pMap->IsValid())
            return;
        DBReader::RegisterDBReaderSingleton(m_pMap->Reader().shared_from_this());
        m_pController = dp::CDataProviderController::Produce();
        if (m_pController)
            m_pProvider = m_pController->GetDataProvider(1, 4);
    }
    ~BuildingsMapTiles()
    {
        m_pProvider.reset();
        m_pController.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    }
    bool IsValid() const { return dynamic_cast<dp::CBuildingDataProvider*>(m_pProvider.get()) != nullptr; }

    // The loaded tile of the buildings; null when the writer refused them.
    pz::shared_ptr<dp::ITile> Load(const std::vector<mapwriter::TBuildingDesc>& buildings)
    {
        mapwriter::TBuildingsSectionDesc section;
        section.count = uint32(buildings.size());
        section.buildings = buildings;
        bool ok = true;
        const std::vector<uint8_t> bytes = m_pMap->Encode(section, &ok);
        if (!ok || !m_pProvider)
            return pz::shared_ptr<dp::ITile>();
        DBReader::TTileData header = BuildingsMap::Tile(uint32(bytes.size()));
        header.m_Flags |= 1u << DBReader::eTileSectionBuildings;
        ServeSection(m_Cache, header.m_uiID, bytes, header, 4);
        dp::TTilePtr tile = m_pProvider->CreateTile(ProviderTileId(header.m_uiID));
        m_pProvider->SyncLoadTile(tile, nullptr);
        return tile;
    }

private:
    ScopedLinkMapCache m_Cache;
    std::unique_ptr<BuildingsMap> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
};

} // namespace qortest
