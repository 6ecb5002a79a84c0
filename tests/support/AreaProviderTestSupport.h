#pragma once
// Area tiles for the area provider's tests, fuzz target and benchmark: a map of the search
// developments (areas in format 2) with names at level 12, read by the real reader, registered as
// the process-wide one and served through the link provider's test map cache; the controller's
// area provider over it.
#include <DataProvider/AreaDataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/AreaWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AreaReaderTestSupport.h"
#include "support/LinkProviderTestSupport.h"
#include "support/NodeReaderTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

inline const uint32 kAreaTile = qttools::TTileIdOps::BuildID(101, 202, 12);

// A map of the search developments (areas in format 2) with names, read by the real reader and
// registered as the process-wide one.
class AreaProviderMap : public NodeTileReader {
public:
    AreaProviderMap() : NodeTileReader(AreaBaseValues(eAreasFormat2))
    {
        if (IsValid())
            DBReader::RegisterDBReaderSingleton(Reader().shared_from_this());
    }
    ~AreaProviderMap() { DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>()); }

    // Stores the names and the areas as the tile's record and serves its areas section.
    bool Serve(ScopedLinkMapCache& cache, const mapwriter::TAreasSectionDesc& areas)
    {
        bool ok = true;
        const std::vector<uint8_t> bytes = mapwriter::EncodeAreasSection2(areas, &ok);
        return ok && ServeBytes(cache, bytes);
    }
    // The same with the areas section's bytes as they are.
    bool ServeBytes(ScopedLinkMapCache& cache, const std::vector<uint8_t>& areas)
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = kAreaTile;
        tile.sectionFlags = 0x03;
        tile.sections[0] = m_Names;
        tile.sections[1] = areas;
        const std::vector<uint8_t> record = mapwriter::EncodeTileRecord(tile, false);
        Storage().Put(kAreaTile, record);
        const DBReader::TTileData header = Tile(kAreaTile);
        return header.m_uiID == kAreaTile && ServeSection(cache, kAreaTile, record, header, 2);
    }
    // A name in the tile's strings; its offset.
    uint32 Name(const std::u16string& text)
    {
        const uint32 at = uint32(m_Names.size());
        const std::vector<uint8_t> bytes = mapwriter::StringRecordBytes(
            mapwriter::TrivialOtmDictionary(), TestRecord({{eEng, 0}}, {text}));
        m_Names.insert(m_Names.end(), bytes.begin(), bytes.end());
        return at;
    }

private:
    std::vector<uint8_t> m_Names;
};

inline mapwriter::TAreaRecordDesc AreaRecord(uint32 type, std::vector<std::pair<int32_t, int32_t>> points, int32_t name = -1)
{
    mapwriter::TAreaRecordDesc d;
    d.hasType = true;
    d.type = type;
    d.points = std::move(points);
    d.hasName = name >= 0;
    d.nameId = name >= 0 ? uint32_t(name) : 0u;
    return d;
}

class AreaMapTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pMap.reset(new AreaProviderMap());
        ASSERT_TRUE(m_pMap->IsValid());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = m_pController->GetDataProvider(1, 2);
        ASSERT_TRUE(dynamic_cast<dp::CAreaDataProvider*>(m_pProvider.get()));
        m_pMap->Name(u"unused");
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_pController.reset();
        m_pMap.reset();
        ApiThreadTest::TearDown();
    }
    pz::shared_ptr<dp::CAreaDataProvider::CAreaTile> Load(uint32 gridId)
    {
        dp::TTilePtr tile = m_pProvider->CreateTile(ProviderTileId(gridId));
        m_pProvider->SyncLoadTile(tile, nullptr);
        using CAreaTile = dp::CAreaDataProvider::CAreaTile;
        return pz::shared_ptr<CAreaTile>(tile, static_cast<CAreaTile*>(tile.get()));
    }

    ScopedLinkMapCache m_Cache;
    std::unique_ptr<AreaProviderMap> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
};

} // namespace qortest
