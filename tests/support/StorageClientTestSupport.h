#pragma once
// The map storage client over real files: a map tree in a temporary root (the world map with its
// zone section, region maps in the maps folder, zone files in the zone folder), a reader created
// over it with the storage client and a listener that records what the storage tells it.
//
// The map is of version 7 (zone files "WM_7_<zone>.dat1"), detailed level 12, zone level 3,
// unified routing level 10:
// band A zones have 5461 tiles (levels 6..12), band B 21 (levels 3..5), band D 21 (levels 0..2).
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/QTreeZones.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/AppMapsRoot.h"
#include "support/DBReaderTestSupport.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

constexpr uint32 kStorageMapVersion = 7;

inline mapwriter::TBaseValuesDesc StorageBaseValues()
{
    mapwriter::TBaseValuesDesc d = PlainBaseValues();
    d.versionLow = uint16_t(kStorageMapVersion);
    d.versionHigh = 0;
    d.detailedLevel = 12;
    d.zoneLevel = 3;
    // The unified routing level at 10, so that the detailed links of level 12 are readable.
    mapwriter::TDataTypeRecord unified;
    unified.type = 2;
    unified.params = {{0, 2u << 2}};
    d.dataTypes = {unified};
    return d;
}

// The zones of StorageBaseValues.
inline DBReader::CQTreeZones StorageZones()
{
    DBReader::CQTreeZones zones;
    zones.Init(12, 3);
    return zones;
}

// What the storage told its listener, one line per call.
class RecordingStorageListener : public DBReader::IDBStorageListener {
public:
    void NewTileFinished(uint32 tile, bool update, uint32 size) override
    {
        Add("finished " + std::to_string(tile) + (update ? " update " : " new ") + std::to_string(size));
    }
    void NewTileCancelled(uint32 tile, bool update) override
    {
        Add("cancelled " + std::to_string(tile) + (update ? " update" : " new"));
    }
    void OutOfSpace() override { Add("out of space"); }
    bool CanDeleteZone(uint32 zone) override
    {
        Add("can delete " + std::to_string(zone));
        return m_bCanDelete;
    }
    void ZoneDeleted(uint32 zone) override { Add("deleted " + std::to_string(zone)); }
    void TileDiscarded(uint32 tile) override { Add("discarded " + std::to_string(tile)); }

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> out;
        out.swap(m_Events);
        return out;
    }
    bool m_bCanDelete = true;

private:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Writes the tree and opens a reader over it. Needs the running platform (Install).
class StorageMapTree {
public:
    using Bytes = std::vector<uint8_t>;

    bool Install() { return m_Root.Install(); }
    // A zone of the world map's zone section: its zone index.
    void AddWorldZone(uint32 zone, const Bytes& index) { m_WorldZones.push_back({zone, index}); }
    // A region map file with its zone directory; regions are listed by the folder in name order.
    bool AddRegion(const std::string& name, uint32 regionId, const std::vector<std::pair<uint32, Bytes>>& zones)
    {
        mapwriter::TRegionMapDesc region;
        region.header.contentId = regionId;
        region.header.versionHigh = 0;
        region.header.versionLow = uint16_t(kStorageMapVersion);
        region.sections = {{1, mapwriter::EncodeZoneDirectory(zones)}};
        return AppMapsRoot::WriteFile(m_Root.MapPath(name), mapwriter::EncodeRegionMap(region));
    }
    std::string ZonePath(uint32 zone) const { return m_Root.ZonePath(mapwriter::ZoneFileName(kStorageMapVersion, zone)); }
    bool WriteZoneFile(uint32 zone, const Bytes& bytes) const { return AppMapsRoot::WriteFile(ZonePath(zone), bytes); }
    Bytes ReadZoneFile(uint32 zone) const { return AppMapsRoot::ReadFile(ZonePath(zone)); }
    std::u16string ZoneFolder() const { return m_Root.ZoneFolder(); }
    const AppMapsRoot& Root() const { return m_Root; }

    // The world map (base values and zone section) and a reader created over it with the storage
    // client, then opened over the zone folder; false when any step fails.
    bool Open(DBReader::IDBStorageListener* listener) { return Create(listener) && OpenReader(); }
    bool Create(DBReader::IDBStorageListener* listener, const mapwriter::TBaseValuesDesc& values = StorageBaseValues())
    {
        if (!WriteWorldMap(values))
            return false;
        m_pReader = pz::make_shared<DBReader::CDBReader>(nullptr);
        return m_pReader && m_pReader->Create(WorldMapPath().c_str(), listener);
    }
    // Only the world map file (base values, the zone section and further sections given), for
    // a reader of the caller's own.
    bool WriteWorldMap(const mapwriter::TBaseValuesDesc& values = StorageBaseValues(),
                       const std::vector<std::pair<uint8_t, Bytes>>& sections = {})
    {
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(values));
        map.Section(10, mapwriter::EncodeWorldMapZones(m_WorldZones));
        for (const auto& section : sections)
            map.Section(section.first, section.second);
        m_WorldPath = m_Root.ZonePath("../WM_7.map");
        return map.WriteFile(m_WorldPath);
    }
    std::u16string WorldMapPath() const { return QString::fromStdString(m_WorldPath).toStdU16String(); }
    bool OpenReader() { return m_pReader->Open(ZoneFolder().c_str()); }
    void Close() { m_pReader.reset(); }

    DBReader::CDBReader& Reader() { return *m_pReader; }
    // For the process-wide reader (held weakly).
    const pz::shared_ptr<DBReader::CDBReader>& SharedReader() const { return m_pReader; }
    DBReader::CDBStorage_Client& Client() { return *static_cast<DBReader::CDBStorage_Client*>(m_pReader->GetStorage()); }
    DBReader::TTilesDiskCache& Disk() { return Client().m_DiskCache; }

private:
    AppMapsRoot m_Root;
    std::vector<std::pair<uint32, Bytes>> m_WorldZones;
    std::string m_WorldPath;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
};

// A record of the tile whose section s (flag 1 << s) holds 8 + s bytes of letter + s, so that a
// read shows which file and which section it came from.
inline mapwriter::TTileRecordDesc LetterRecordDesc(uint32 tile, char letter, uint32 sectionFlags = 0x09)
{
    mapwriter::TTileRecordDesc record;
    record.id = tile;
    record.sectionFlags = sectionFlags;
    record.recordsOffset = 2;
    for (int s = 0; s < 7; ++s)
        if (sectionFlags & (1u << s))
            record.sections[s] = std::vector<uint8_t>(size_t(8 + s), uint8_t(letter + s));
    return record;
}
inline std::vector<uint8_t> LetterRecord(uint32 tile, char letter, bool cacheForm = false, uint32 sectionFlags = 0x09)
{
    return mapwriter::EncodeTileRecord(LetterRecordDesc(tile, letter, sectionFlags), cacheForm);
}

// n bytes counting up by 37 from seed: any run of them shows where it was read.
inline std::vector<uint8_t> CountingBytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 37 + seed);
    return b;
}
// A record of the tile whose names (CountingBytes from seed) and nodes (from seed + 1) are 9,000
// bytes each, so that its sections span three chunks of the storage's caches.
inline std::vector<uint8_t> SpanningRecord(uint32 tile, uint8_t seed, bool cacheForm)
{
    mapwriter::TTileRecordDesc record;
    record.id = tile;
    record.sectionFlags = 0x09;
    record.sections[0] = CountingBytes(9000, seed);
    record.sections[3] = CountingBytes(9000, uint8_t(seed + 1));
    return mapwriter::EncodeTileRecord(record, cacheForm);
}

} // namespace qortest
