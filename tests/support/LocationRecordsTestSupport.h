#pragma once
// A map whose one region holds location records (block 8 of its location index, with location
// strings behind it) and whose tiles hold node data and names, for the record readers' tests,
// fuzz target and benchmark. Three forms: plain records positioned by their node data, compact
// records (dx, dy, extra id), and compact records with their own area reference and name pairs.
// The map language is German, so that string variant 0 is German and variant 2 English; the
// map abbreviates "street" as "st". With the real storage the reader reads the region (its
// location data and, through its zone directory, the tiles) through the product's storage client
// and its chunk caches over the region file, as a search reads an installed map.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/QTreeZones.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBTools/DBTools.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/SearchIndexWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/AppMapsRoot.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/NodeReaderTestSupport.h"
#include "support/StringReaderTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// Links decoded from the node tile's link records: a master of three points, named by nameOffset
// when given, with two address points when addressed. The compact forms' maps carry elevation,
// which ends a link's routing block.
inline mapwriter::TDetailedLinkDesc StreetLink(uint32 nameOffset = 0xFFFFFFFFu, bool addressed = false,
                                              bool compact = false)
{
    mapwriter::TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.hasTerrain = compact;
    d.route.kind = 2;
    d.points = {{10, 10}, {20, 12}, {30, 15}};
    if (nameOffset != 0xFFFFFFFFu) {
        d.route.attrByte = 0x20;
        d.nameField = nameOffset << 1;
    }
    if (addressed) {
        d.route.attrByte |= 0x10;
        d.addressPoints.points = {{3, -2, 12u << 1}, {-1, 4, 14u << 1}};
    }
    return d;
}

// A plain road link through the given points; compact maps carry elevation, which ends its
// routing block.
inline mapwriter::TDetailedLinkDesc PointsLink(const std::vector<std::pair<int, int>>& points, bool compact = true)
{
    mapwriter::TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.route.hasTerrain = compact;
    for (const auto& p : points)
        d.points.push_back({p.first, p.second});
    return d;
}

enum class ELocRecordForm { ePlain, eCompact, eCompactArea };

// Tiles through the tile storage, the installed region's bytes through the region files.
class LocationTileStorage : public FakeTileStorage {
public:
    using FakeTileStorage::FakeTileStorage;
    uint32 ReadData(uint32 zone, uint32 index, uint32 offset, uint8* buffer, uint32 size, bool flag) override
    {
        if (zone == GetExtendedZoneId())
            return FakeDBStorage::ReadData(zone, index, offset, buffer, size, flag);
        return FakeTileStorage::ReadData(zone, index, offset, buffer, size, flag);
    }
};

class LocationRecordsMap {
public:
    // The node tile and the country (id 1, "DEU") of every record.
    static constexpr uint32 kCountryId = 1;
    static uint32 NodeTile() { return qttools::TTileIdOps::BuildID(100, 200, 12); }

    // withLinks: the node tile also holds bit-coded link records (SetLinks) for the street readers;
    // they decode through ReadLinkDraw and, for form 2 streets, ReadLinkDraw_ChunkRead.
    // realStorage: the storage client over the files in place of the fake storage, whose counts
    // and controls (Storage, RegionReads) are then not kept.
    explicit LocationRecordsMap(ELocRecordForm form, uint16_t maxExtraInfo = 0, bool withLinks = false,
                                bool realStorage = false)
        : m_Dictionary(mapwriter::TrivialOtmDictionary()), m_bRealStorage(realStorage)
    {
        m_Form = form;
        m_Utils.m_MapLanguage = RawLanguageCode("deu", "DEU", "Latn");
        m_Utils.m_Countries[kCountryId] = "DEU";
        m_Utils.m_CountryNames[kCountryId] = u"Deutschland";
        mapwriter::TBaseValuesDesc values = NodeBaseValues(form == ELocRecordForm::eCompactArea ? eNodesSearchExtra : eNodesSearch);
        if (form == ELocRecordForm::ePlain) {
            values.provider = 0;
            values.versionHigh = 0;
        }
        // The map's longest node extra information, the high half of the nodes' fourth parameter.
        values.dataTypes[3].params = {{4, uint32_t(maxExtraInfo) << 16}};
        // The longest location record (form 1 street records are read in one such piece) and the
        // most address points and ranges of one street.
        values.searchValueC = 4096;
        values.addrMatchA = values.wideAddrMatch ? 16 : 65535;
        values.addrMatchB = values.wideAddrMatch ? 4 : 65535;
        if (withLinks) {
            // The links' data type and the unified one after it, as a route map has them.
            values.dataTypes[1].params = {{4, 0}};
            values.dataTypes[2].params = {{0, 2u << 2}};
            values.linkMaxShapePoints = 100;
            values.linkMaxPoints = 500;
        }
        if (realStorage) // the storage client's tile zones, as the storage tests have them
            values.zoneLevel = 3;
        m_Values = values;
        if (!realStorage) {
            std::shared_ptr<FakeDBStorage::TCounts> counts = m_pCounts;
            std::shared_ptr<FakeDBStorage::TControls> controls = std::make_shared<FakeDBStorage::TControls>();
            controls->reloadMaps = true;
            LocationTileStorage** made = &m_pStorage;
            DBReader::IDBStorage::SetCreateCallback([counts, controls, made](DBReader::IDBStorageListener*) {
                *made = new LocationTileStorage(counts, controls);
                return static_cast<DBReader::IDBStorage*>(*made);
            });
        }
        m_bValid = m_Root.Install();
        m_pReader = pz::make_shared<DBReader::CDBReader>(&m_Utils);
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(values));
        map.Section(1, mapwriter::EncodeLanguagesSection(TestLanguagesSection()));
        map.Section(2, mapwriter::EncodeCountries({{"DEU", 1, uint16_t(kCountryId), {}}}));
        map.Section(3, mapwriter::EncodeOtmSection(m_Dictionary, m_Dictionary));
        if (withLinks)
            map.Section(4, mapwriter::EncodeLinksDecoderParams(m_Params.p, m_Params.c, m_Params.len0, m_Params.len1, 5));
        // "st" abbreviates "street".
        map.Section(13, mapwriter::EncodeAbbreviations({{1, "st", "street"}}, false, {}));
        if (realStorage) // the storage client's tile cache starts from the world map's zones
            map.Section(10, mapwriter::EncodeWorldMapZones({}));
        m_bValid = m_bValid && m_pReader->Create(m_Folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr);
        if (!realStorage)
            DBReader::IDBStorage::RemoveCreateCallback();
        m_bValid = m_bValid && (realStorage || m_pStorage);
    }
    ~LocationRecordsMap()
    {
        m_pTools.reset();
        m_pReader.reset();
    }
    bool IsValid() const { return m_bValid; }
    ELocRecordForm Form() const { return m_Form; }

    // A name of the string data of tile (the node tile by default) in German and English (one
    // text: every variant).
    uint32 AddName(const std::u16string& german, const std::u16string& english = {}, uint32 tile = NodeTile())
    {
        const mapwriter::TStringRecordDesc record = english.empty() ? TestRecord({{eDeu, 0}}, {german})
                                                                    : TestRecord({{eDeu, 0}, {eEng, 1}}, {german, english});
        return AddNameRecord(record, tile);
    }
    // A string record of tile's string data as given.
    uint32 AddNameRecord(const mapwriter::TStringRecordDesc& record, uint32 tile = NodeTile())
    {
        return Append(m_Tiles[tile].names, mapwriter::StringRecordBytes(m_Dictionary, record));
    }
    // A location string behind the records.
    uint32 AddLocationString(const std::u16string& text)
    {
        return Append(m_Strings, mapwriter::StringRecordBytes(m_Dictionary, TestRecord({{eDeu, 0}}, {text})));
    }
    // A node record of the node tile; its offset in the nodes section.
    uint32 AddNode(const mapwriter::TNodeRecordDesc& node)
    {
        TTile& t = m_Tiles[NodeTile()];
        if (t.nodes.empty())
            t.nodes = {0}; // a counts header no record read uses
        return Append(t.nodes, mapwriter::EncodeNodeRecord(node));
    }
    // Raw bytes of the node tile's nodes section (a record that breaks its bound).
    uint32 AddNodeBytes(const std::vector<uint8_t>& bytes)
    {
        TTile& t = m_Tiles[NodeTile()];
        if (t.nodes.empty())
            t.nodes = {0};
        return Append(t.nodes, bytes);
    }
    // The node tile's nodes section as given, in place of the nodes added.
    void SetNodeBytes(const std::vector<uint8_t>& bytes, uint32 tile = NodeTile()) { m_Tiles[tile].nodes = bytes; }
    // The node tile's link records (one z-level group); their offsets.
    std::vector<uint32> SetLinks(const std::vector<mapwriter::TDetailedLinkDesc>& links, uint32 tile = NodeTile())
    {
        std::vector<std::vector<uint8_t>> records;
        std::vector<uint32> offsets;
        uint32 at = 0;
        for (const mapwriter::TDetailedLinkDesc& d : links) {
            records.push_back(mapwriter::EncodeDetailedLink(d, &m_Params));
            offsets.push_back(at);
            at += uint32(records.back().size());
        }
        TTile& t = m_Tiles[tile];
        t.links = DetailedLinksSection({{uint32(records.size()), false}}, records);
        t.linksStart = uint8_t(t.links.size() - at);
        return offsets;
    }
    // An administrative record of the node tile; its offset in the tile's administrative data.
    uint32 AddAdmin(const std::vector<uint8_t>& bytes, uint32 tile = NodeTile()) { return Append(m_Tiles[tile].admin, bytes); }
    // A location record; its offset in block 8.
    uint32 AddRecord(const std::vector<uint8_t>& bytes) { return Append(m_Records, bytes); }
    // Block 8 as given, in place of the records added.
    void SetRecords(const std::vector<uint8_t>& bytes) { m_Records = bytes; }
    // The main-index sections, the hash table (8-byte entries when wide) and the kind bounds the
    // next Publish writes, with the main data's compression flag (version 3 heads only).
    void SetIndex(const std::vector<std::vector<uint8_t>>& sections, const std::vector<uint64_t>& hash,
                  const std::vector<uint32_t>& bounds, bool compressed = false, bool wide = false)
    {
        m_WideHash = wide;
        m_Sections = sections;
        m_Hash = hash;
        m_Bounds = bounds;
        m_MainCompressed = compressed;
    }
    // The keyword tables' base tables of the next Publish, one per section (a split table's
    // entry data is its section).
    void SetBaseTables(const std::vector<std::vector<uint8_t>>& tables) { m_BaseTables = tables; }
    // In place of SetIndex and SetBaseTables: a searchable split index of the search index
    // writer, its hash entries as wide as the form's search offsets (compact records with their
    // own area only).
    void SetSearchIndex(const mapwriter::TSearchIndex& index, bool compressed = false)
    {
        SetIndex(index.sections, index.hash,
                 std::vector<uint32_t>(std::begin(index.kindBounds), std::end(index.kindBounds)), compressed,
                 m_Form == ELocRecordForm::eCompactArea);
        SetBaseTables(index.baseTables);
    }

    // Writes the tiles and the region and opens the reader; false when it fails.
    bool Publish()
    {
        // Real storage: the tiles in the region's zone directory, each zone's in index order.
        DBReader::CQTreeZones zones;
        zones.Init(int(m_Values.detailedLevel), int(m_Values.zoneLevel));
        std::map<uint32, std::map<uint32, std::vector<uint8_t>>> zoneTiles;
        for (const auto& tile : m_Tiles) {
            mapwriter::TTileRecordDesc d;
            d.id = tile.first;
            d.sectionFlags = 0x01 | (tile.second.nodes.empty() ? 0 : 0x08) | (tile.second.admin.empty() ? 0 : 0x20) |
                             (tile.second.links.empty() ? 0 : 0x40);
            d.recordsOffset = tile.second.linksStart;
            d.sections[6] = tile.second.links;
            d.sections[0] = tile.second.names;
            d.sections[3] = tile.second.nodes;
            d.sections[5] = tile.second.admin;
            if (m_bRealStorage) {
                uint32 index = 0;
                const uint32 zone = zones.GetZoneId(tile.first, &index);
                zoneTiles[zone][index] = mapwriter::EncodeTileRecord(d, false);
            } else {
                m_pStorage->Put(tile.first, mapwriter::EncodeTileRecord(d, false));
            }
        }
        mapwriter::TLocIndexDesc index;
        index.version = m_Form == ELocRecordForm::ePlain ? 1 : m_Form == ELocRecordForm::eCompact ? 2 : 3;
        index.offsets64 = m_Form == ELocRecordForm::eCompactArea;
        index.records = m_Records;
        index.strings = m_Strings;
        index.sections = m_Sections;
        index.hash = m_Hash;
        index.wideHash = m_WideHash;
        for (size_t i = 0; i < m_Bounds.size() && i < 9; ++i)
            index.kindBounds[i] = m_Bounds[i];
        index.mainCompressed = m_MainCompressed ? 1 : 0;
        index.baseTables = m_BaseTables;
        mapwriter::TRegionMapDesc d;
        d.header.contentId = 1;
        d.header.versionHigh = m_Values.versionHigh;
        d.header.versionLow = m_Values.versionLow;
        d.sections = {{2, mapwriter::EncodeRegionCountries({0})}, {4, mapwriter::EncodeLocIndex(index)}};
        if (m_bRealStorage) {
            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> directory;
            for (const auto& zone : zoneTiles) {
                std::vector<mapwriter::TZoneTile> tiles;
                for (const auto& tile : zone.second)
                    tiles.push_back({tile.first, tile.second});
                directory.push_back({zone.first, mapwriter::EncodeZoneIndex(zones.GetZoneTileCount(12), tiles)});
            }
            d.sections.insert(d.sections.begin(), {1, mapwriter::EncodeZoneDirectory(directory)});
        }
        d.x1 = 10;
        d.y1 = 20;
        d.x2 = 30;
        d.y2 = 40;
        m_pTools.reset();
        const std::u16string zoneFolder = m_bRealStorage ? m_Root.ZoneFolder() : std::u16string(u"Zones");
        if (!AppMapsRoot::WriteFile(m_Root.MapPath("a.cmap"), mapwriter::EncodeRegionMap(d)) ||
            !m_pReader->Open(zoneFolder.c_str()) || m_pReader->LocHeaders() != 1)
            return false;
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pReader);
        return bool(m_pTools);
    }
    CDBTools& Tools() { return *m_pTools; }
    DBReader::CDBReader& Reader() { return *m_pReader; }
    FakeMapLanguageUtils& Utils() { return m_Utils; }
    // The world map file and the zone folder, for another reader over the published map (real
    // storage only: the fake storage serves this reader alone).
    std::u16string WorldMapPath() const { return QString::fromStdString(m_Folder.Path("WM_1.map")).toStdU16String(); }
    std::u16string ZoneFolder() const { return m_Root.ZoneFolder(); }
    // The fake storage (not with the real storage).
    LocationTileStorage& Storage() { return *m_pStorage; }
    // The storage client's main chunk cache (real storage only).
    const DBReader::TMultiFileCache& MainCache() const
    {
        return static_cast<DBReader::CDBStorage_Client*>(m_pReader->GetStorage())->m_MainCache;
    }
    // The reads of the region's bytes so far (location data among them; fake storage only).
    size_t RegionReads() const { return m_pCounts->regionReads.size(); }
    // Forgets them: a long run keeps no journal that grows with it.
    void ClearRegionReads() { m_pCounts->regionReads.clear(); }
    // The node tile's envelope and its string tile.
    pz::Envelope<int> NodeEnvelope(uint32 tile = NodeTile()) const
    {
        pz::Envelope<int> e;
        m_pReader->MapBaseValues()->GetTileEnvelope(tile, e);
        return e;
    }

private:
    struct TTile {
        std::vector<uint8_t> names, nodes, admin, links;
        uint8_t linksStart = 0;
    };
    static uint32 Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
    {
        const uint32 at = uint32(to.size());
        to.insert(to.end(), bytes.begin(), bytes.end());
        return at;
    }

    ELocRecordForm m_Form;
    mapwriter::TLinkCodeParams m_Params = RouteCodeParams();
    mapwriter::TBaseValuesDesc m_Values;
    bool m_bValid = false;
    mapwriter::TOtmDictionaryDesc m_Dictionary;
    bool m_bRealStorage = false;
    FakeMapLanguageUtils m_Utils;
    std::shared_ptr<FakeDBStorage::TCounts> m_pCounts = std::make_shared<FakeDBStorage::TCounts>();
    AppMapsRoot m_Root;
    WorldMapFolder m_Folder;
    LocationTileStorage* m_pStorage = nullptr;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    pz::shared_ptr<CDBTools> m_pTools;
    std::map<uint32, TTile> m_Tiles;
    std::vector<uint8_t> m_Records, m_Strings;
    std::vector<std::vector<uint8_t>> m_Sections, m_BaseTables;
    std::vector<uint64_t> m_Hash;
    std::vector<uint32_t> m_Bounds;
    bool m_MainCompressed = false;
    bool m_WideHash = false;
};

} // namespace qortest
