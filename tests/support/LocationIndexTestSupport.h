#pragma once
// One installed region whose location index holds the given tables (base table and entry data
// of each, as tools/MapWriter writes them), opened through the fake storage (or the storage
// client over the same files) with a world map of the map kind: version 1 heads without key
// lengths, version 2 with them, version 3 with split index data (and key lengths). The world map
// carries the location prefix-code table.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBTools/DBTools.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/LocationIndexWriter.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/AppMapsRoot.h"
#include "support/DBReaderTestSupport.h"
#include "support/FakeLanguageUtils.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qortest {

enum class ELocMapKind { ePlainKeys, eKeyLengths, eSplit };

// Sizes that the head claims for one table in place of its bytes' own (a head at odds with the
// bytes that follow it).
struct TLocSizeClaim {
    size_t table = 0;
    uint32_t baseSize = 0;
    uint64_t entrySize = 0;
};

// A table's gram index (tools/MapWriter's GramIndexWriter) in the head's blocks 1 to 4 (map data
// kinds 17 to 20) and its record count among the part values; versions 2 and 3 only, and blocks 3
// and 4 version 3 only.
struct TLocFuzzyBlocks {
    std::vector<uint8_t> directory, postings, recordOffsets, wordLengths;
    uint32_t records = 0;
};

class LocationIndexMap {
public:
    // With realStorage the reader makes the product's storage client, which reads the region
    // through its chunk caches; the fake storage's counts are then not kept.
    explicit LocationIndexMap(bool realStorage = false)
    {
        if (!realStorage)
            m_Storage.emplace().Controls().reloadMaps = true;
    }
    bool RealStorage() const { return !m_Storage; }
    ~LocationIndexMap()
    {
        m_pTools.reset();
        m_pReader.reset();
    }

    // Writes the world map and the region, opens the reader and makes a toolbox on slot 3.
    bool Install(ELocMapKind kind, const std::vector<uint8_t>& codeTable, const std::vector<mapwriter::TLocationTable>& tables,
                 uint16_t maxKeyLength)
    {
        return Create(kind, codeTable, maxKeyLength) && Put(tables);
    }
    // tables tables (index type = table) each holding keys with a one-byte payload, split or
    // classic by the kind (the prefix-code table made for the keys), keys of at most 24
    // characters.
    bool InstallKeys(ELocMapKind kind, const std::vector<std::string>& keys, size_t tables = 1,
                     const std::vector<TLocSizeClaim>& claims = {})
    {
        std::vector<mapwriter::TLocationTable> written;
        if (kind == ELocMapKind::eSplit) {
            std::vector<mapwriter::TSplitEntry> entries;
            for (const std::string& k : keys)
                entries.push_back({pz::StringW(k.c_str()).GetPtr(), {1}});
            written.assign(tables, mapwriter::EncodeSplitLocationTable(entries));
            return Create(kind, {}, 24) && Put(written, claims);
        }
        const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(keys);
        std::vector<mapwriter::TClassicEntry> entries;
        for (const std::string& k : keys)
            entries.push_back({k, {1}});
        written.assign(tables, mapwriter::EncodeClassicLocationTable(codes, entries, true));
        return Create(kind, codes.table, 24) && Put(written, claims);
    }
    // The reader over a world map of the kind.
    bool Create(ELocMapKind kind, const std::vector<uint8_t>& codeTable, uint16_t maxKeyLength)
    {
        m_Kind = kind;
        m_Values = PlainBaseValues();
        if (kind != ELocMapKind::ePlainKeys) {
            m_Values.provider = 12;
            m_Values.versionHigh = kind == ELocMapKind::eSplit ? 381 : 334;
            m_Values.hasElevation = true;
            m_Values.hasTypeTables = true;
            m_Values.hasSearchDevelopments = true;
        }
        m_Values.searchWord = maxKeyLength;
        for (uint16_t category : m_PoiCategories) // stored doubled, as the format has them
            m_Values.poiEntries.push_back(uint32_t(category) << 1);
        if (RealStorage()) { // the storage client's tile zones need a detailed level
            m_Values.detailedLevel = 12;
            m_Values.zoneLevel = 3;
        }
        if (!m_Root.Install())
            return false;
        m_pReader = pz::make_shared<DBReader::CDBReader>(&m_Language);
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(m_Values));
        if (!m_Countries.empty())
            map.Section(2, mapwriter::EncodeCountries(m_Countries));
        if (!codeTable.empty())
            map.Section(8, codeTable);
        if (RealStorage()) // the storage client's tile cache starts from the world map's zones
            map.Section(10, mapwriter::EncodeWorldMapZones({}));
        return m_pReader->Create(m_Folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr);
    }
    // (Re)writes the region with the tables and opens the reader over it; the head states each
    // table's own sizes unless a claim says otherwise.
    bool Put(const std::vector<mapwriter::TLocationTable>& tables, const std::vector<TLocSizeClaim>& claims = {})
    {
        std::vector<uint32_t> baseSizes;
        std::vector<uint64_t> entrySizes;
        for (const mapwriter::TLocationTable& t : tables) {
            baseSizes.push_back(uint32_t(t.baseTable.size()));
            entrySizes.push_back(t.entryData.size());
        }
        for (const TLocSizeClaim& c : claims) {
            if (c.table >= tables.size())
                return false;
            baseSizes[c.table] = c.baseSize;
            entrySizes[c.table] = c.entrySize;
        }
        std::vector<uint8_t> location;
        std::vector<uint8_t> base, entries;
        for (const mapwriter::TLocationTable& t : tables) {
            base.insert(base.end(), t.baseTable.begin(), t.baseTable.end());
            entries.insert(entries.end(), t.entryData.begin(), t.entryData.end());
        }
        if (m_Kind == ELocMapKind::ePlainKeys) {
            mapwriter::TLocHeadV1Desc head;
            for (size_t i = 0; i < tables.size(); ++i) {
                head.block6Size += baseSizes[i];
                head.block7Size += entrySizes[i];
            }
            location = mapwriter::EncodeLocHeadV1(head);
        } else {
            mapwriter::TLocHeadDesc head;
            head.block5Value = m_PlaceCount;
            const bool v3 = m_Kind == ELocMapKind::eSplit;
            std::vector<uint8_t> fuzzy[4];
            for (size_t i = 0; i < tables.size(); ++i) {
                const TLocFuzzyBlocks none;
                const TLocFuzzyBlocks& f = i < m_Fuzzy.size() ? m_Fuzzy[i] : none;
                const std::vector<uint8_t>* parts[4] = {&f.directory, &f.postings, &f.recordOffsets, &f.wordLengths};
                std::vector<uint32_t>* sizes[4] = {&head.block1, &head.block2, &head.block3, &head.block4};
                for (int b = 0; b < 4; ++b) {
                    const bool stored = b < 2 || v3;
                    sizes[b]->push_back(stored ? uint32_t(parts[b]->size()) : 0);
                    if (stored)
                        fuzzy[b].insert(fuzzy[b].end(), parts[b]->begin(), parts[b]->end());
                }
                head.values.push_back(f.records);
                head.block6.push_back(baseSizes[i]);
                head.block7.push_back(entrySizes[i]);
            }
            location = v3 ? mapwriter::EncodeLocHeadV3(head, true) : mapwriter::EncodeLocHeadV2(head, false);
            for (const std::vector<uint8_t>& block : fuzzy) // blocks 1 to 4 come first
                location.insert(location.end(), block.begin(), block.end());
        }
        location.insert(location.end(), base.begin(), base.end());
        location.insert(location.end(), entries.begin(), entries.end());

        mapwriter::TRegionMapDesc d;
        d.header.contentId = 1;
        d.header.versionHigh = m_Values.versionHigh;
        d.header.versionLow = m_Values.versionLow;
        d.sections = {{2, mapwriter::EncodeRegionCountries(m_Onboard)}, {4, location}};
        if (RealStorage()) // and from the regions' zone directories
            d.sections.insert(d.sections.begin(), {1, mapwriter::EncodeZoneDirectory({})});
        d.x1 = 10;
        d.y1 = 20;
        d.x2 = 30;
        d.y2 = 40;
        m_pTools.reset();
        const std::u16string zones = RealStorage() ? m_Root.ZoneFolder() : std::u16string(u"Zones");
        if (!AppMapsRoot::WriteFile(m_Root.MapPath("a.cmap"), mapwriter::EncodeRegionMap(d)) ||
            !m_pReader->Open(zones.c_str()) || m_pReader->LocHeaders() != 1)
            return false;
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pReader);
        return bool(m_pTools);
    }
    // In place of Put: one region per entry, named in list order, each with its envelope and
    // its section 4 bytes (tools/MapWriter's EncodeLocIndex), and the reader opened over them.
    struct TRegion {
        int x1 = 10, y1 = 20, x2 = 30, y2 = 40;
        std::vector<uint8_t> location;
    };
    bool PutRegions(const std::vector<TRegion>& regions)
    {
        m_pTools.reset();
        for (size_t i = 0; i < regions.size(); ++i) {
            mapwriter::TRegionMapDesc d;
            d.header.contentId = uint32_t(i + 1);
            d.header.versionHigh = m_Values.versionHigh;
            d.header.versionLow = m_Values.versionLow;
            d.sections = {{2, mapwriter::EncodeRegionCountries(m_Onboard)}, {4, regions[i].location}};
            if (RealStorage())
                d.sections.insert(d.sections.begin(), {1, mapwriter::EncodeZoneDirectory({})});
            d.x1 = regions[i].x1;
            d.y1 = regions[i].y1;
            d.x2 = regions[i].x2;
            d.y2 = regions[i].y2;
            char name[16];
            std::snprintf(name, sizeof(name), "r%03u.cmap", unsigned(i));
            if (!AppMapsRoot::WriteFile(m_Root.MapPath(name), mapwriter::EncodeRegionMap(d)))
                return false;
        }
        const std::u16string zones = RealStorage() ? m_Root.ZoneFolder() : std::u16string(u"Zones");
        // Without regions the open fails and leaves the reader without heads.
        const bool opened = m_pReader->Open(zones.c_str());
        if ((!opened && !regions.empty()) || m_pReader->LocHeaders() != regions.size())
            return false;
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pReader);
        return bool(m_pTools);
    }
    // The world map's country records that the next Create writes, and the positions of those
    // the region lists (onboard) that the next Put writes.
    void SetCountries(const std::vector<mapwriter::TCountryDesc>& countries, const std::vector<uint16_t>& onboard)
    {
        m_Countries = countries;
        m_Onboard = onboard;
    }
    // The POI category ids the next Create writes into the base values (type tables of the
    // kinds other than plain keys).
    void SetPoiCategories(const std::vector<uint16_t>& categories) { m_PoiCategories = categories; }
    // The reader's language utilities.
    FakeIsoLanguageUtils& Language() { return m_Language; }
    // The place count the next Put's head states (versions 2 and 3).
    void SetPlaceCount(uint32_t count) { m_PlaceCount = count; }
    // The gram indexes the next Put writes, one per table (missing ones empty).
    void SetFuzzy(const std::vector<TLocFuzzyBlocks>& fuzzy) { m_Fuzzy = fuzzy; }
    CDBTools& Tools() { return *m_pTools; }
    DBReader::CDBReader& Reader() { return *m_pReader; }
    // What the fake storage counted, its region reads among them (fake storage only).
    const FakeDBStorage::TCounts& Counts() const { return m_Storage->Counts(); }
    // What the fake storage does (fake storage only).
    FakeDBStorage::TControls& StorageControls() { return m_Storage->Controls(); }
    // The storage client's main chunk cache (real storage only).
    const DBReader::TMultiFileCache& MainCache()
    {
        return static_cast<DBReader::CDBStorage_Client*>(m_pReader->GetStorage())->m_MainCache;
    }

private:
    ELocMapKind m_Kind = ELocMapKind::ePlainKeys;
    uint32_t m_PlaceCount = 0;
    std::vector<TLocFuzzyBlocks> m_Fuzzy;
    std::vector<mapwriter::TCountryDesc> m_Countries;
    std::vector<uint16_t> m_Onboard{0};
    std::vector<uint16_t> m_PoiCategories;
    mapwriter::TBaseValuesDesc m_Values;
    AppMapsRoot m_Root;
    WorldMapFolder m_Folder;
    std::optional<ScopedFakeStorage> m_Storage;
    FakeIsoLanguageUtils m_Language;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    pz::shared_ptr<CDBTools> m_pTools;
};

} // namespace qortest
