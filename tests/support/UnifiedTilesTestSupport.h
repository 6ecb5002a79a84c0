#pragma once
// A reader over region files whose section 3 holds unified headers: a world map whose unified
// routing level is 10 (detailed level 12, shift 2; other base values may be given), region files written into the platform's maps
// folder, and the reader opened over them through the fake storage. Bytes after a region's
// sections (its tail) stand for its unified data, read at absolute offsets.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/UnifiedWriter.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/AppMapsRoot.h"
#include "support/DBReaderTestSupport.h"
#include "support/FakeLanguageUtils.h"
#include "support/TileStorageTestSupport.h"

#include <string>
#include <vector>

namespace qortest {

class UnifiedRegionsMap {
public:
    explicit UnifiedRegionsMap(const mapwriter::TBaseValuesDesc& values = UnifiedAtTenBaseValues()) : m_Values(values)
    {
        m_Storage.Controls().reloadMaps = true;
    }
    ~UnifiedRegionsMap() { m_pReader.reset(); }
    bool Install() { return m_Root.Install() && Create(); }

    // A region file with section 3 (when not empty) and a location head; its tail follows the
    // sections. Returns the absolute offset of the tail, 0 when the file could not be written.
    uint32_t WriteRegion(const std::string& name, uint32_t id, const std::vector<uint8_t>& unified,
                         const std::vector<uint8_t>& tail = {})
    {
        mapwriter::TRegionMapDesc d;
        d.header.contentId = id;
        d.header.versionHigh = m_Values.versionHigh;
        d.header.versionLow = m_Values.versionLow;
        if (!unified.empty())
            d.sections.push_back({3, unified});
        mapwriter::TLocHeadV1Desc head;
        d.sections.push_back({4, mapwriter::EncodeLocHeadV1(head)});
        d.x1 = 0;
        d.y1 = 0;
        d.x2 = 10;
        d.y2 = 10;
        // The content size covers the tail: the unified data is part of the file.
        d.header.contentSize = int64_t(mapwriter::EncodeRegionMap(d).size() + tail.size());
        d.tail = tail;
        const std::vector<uint8_t> bytes = mapwriter::EncodeRegionMap(d);
        return AppMapsRoot::WriteFile(m_Root.MapPath(name), bytes) ? uint32_t(bytes.size() - tail.size()) : 0;
    }
    void Remove(const std::string& name) { QFile::remove(QString::fromStdString(m_Root.MapPath(name))); }
    bool Open() { return m_pReader->Open(u"Zones"); }
    DBReader::CDBReader& Reader() { return *m_pReader; }
    // The list position of the region of that id (the folder's listing decides the order);
    // 0xFFFFFFFF for none.
    uint32_t IndexOf(uint32_t regionId)
    {
        DBReader::CInstalledMapsList& maps = *m_pReader->GetStorage()->GetMapList();
        for (uint32_t i = 0; i < maps.GetRegionCount(); ++i)
            if (maps.GetRegion(i)->m_RegionId == regionId)
                return i;
        return 0xFFFFFFFFu;
    }
    ScopedFakeStorage& Storage() { return m_Storage; }

private:
    bool Create()
    {
        m_pReader = pz::make_shared<DBReader::CDBReader>(&m_Language);
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(m_Values));
        return m_pReader->Create(m_Folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr);
    }

    mapwriter::TBaseValuesDesc m_Values;
    AppMapsRoot m_Root;
    WorldMapFolder m_Folder;
    ScopedFakeStorage m_Storage;
    FakeIsoLanguageUtils m_Language;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
};

// One group of headers for the tiles given, record offsets and base numbers told apart by seed.
inline mapwriter::TUFGroupDesc UnifiedGroup(const std::vector<uint32_t>& tiles, uint32_t seed)
{
    mapwriter::TUFGroupDesc g;
    for (size_t i = 0; i < tiles.size(); ++i)
        g.records.push_back({tiles[i], seed * 1000 + uint32_t(i) * 10, seed * 100 + uint32_t(i), seed});
    return g;
}

} // namespace qortest
