#pragma once
// Link tiles for the link provider's tests, fuzz target and benchmark: a map written by the map
// writer (route base values, names in the test languages, strings and administrative data at
// level 10) read by the real reader, registered as the process-wide one; a map cache that serves
// the links sections of the map's tile records and their decoded headers by 64-bit tile id; and a
// tile filled by hand
// through its reader side.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/LinkDataProvider.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/UpperLinkWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/DataProviderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/StringReaderTestSupport.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// The decoded headers a LinkMapCache answers, by 64-bit tile id.
struct LinkHeaders {
    std::mutex mutex;
    std::map<uint64, DBReader::TTileData> headers;
};

// A fake map cache that also answers the decoded headers of its tiles.
class LinkMapCache : public FakeMapCache {
public:
    LinkMapCache(std::shared_ptr<FakeCacheState> state, std::shared_ptr<LinkHeaders> headers)
        : FakeMapCache(std::move(state)), m_pHeaders(std::move(headers))
    {
    }
    const DBReader::TTileData* GetDBTileHeader(uint64 tileId) const override
    {
        std::lock_guard<std::mutex> lock(m_pHeaders->mutex);
        auto found = m_pHeaders->headers.find(tileId);
        return found == m_pHeaders->headers.end() ? nullptr : &found->second;
    }

private:
    std::shared_ptr<LinkHeaders> m_pHeaders;
};

// Every map cache made in the scope is a LinkMapCache over State() and Headers().
class ScopedLinkMapCache {
public:
    ScopedLinkMapCache()
    {
        auto state = m_pState;
        auto headers = m_pHeaders;
        dp::cache::CMapCache::SetCreateCallback(
            [state, headers]() -> dp::cache::CMapCache* { return new LinkMapCache(state, headers); });
    }
    ~ScopedLinkMapCache() { dp::cache::CMapCache::RemoveCreateCallback(); }
    FakeCacheState& State() { return *m_pState; }
    LinkHeaders& Headers() { return *m_pHeaders; }

private:
    std::shared_ptr<FakeCacheState> m_pState = std::make_shared<FakeCacheState>();
    std::shared_ptr<LinkHeaders> m_pHeaders = std::make_shared<LinkHeaders>();
};

// The 64-bit provider tile id of a 32-bit grid id.
inline uint64 ProviderTileId(uint32 gridId)
{
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps::UnbuildID(gridId, column, row, level);
    return qttools::TTileIdOps64::BuildID64(column, row, level);
}

// Serves the section of a tile record's bytes that the map cache gives the provider parameter
// (nothing when the record has none) and the record's header, under the provider tile id.
inline bool ServeSection(ScopedLinkMapCache& cache, uint32 gridId, const std::vector<uint8_t>& bytes,
                         const DBReader::TTileData& header, uint32 param)
{
    const uint64 id = ProviderTileId(gridId);
    uint32 offset = 0, size = 0;
    dp::cache::CMapCache::GetOffsetAndSize(header, param, offset, size);
    {
        std::lock_guard<std::mutex> lock(cache.State().mutex);
        if (size != 0 && uint64(offset) + size <= bytes.size())
            cache.State().tiles[id] = std::string(bytes.begin() + offset, bytes.begin() + offset + size);
        else
            cache.State().tiles.erase(id);
    }
    std::lock_guard<std::mutex> lock(cache.Headers().mutex);
    cache.Headers().headers[id] = header;
    return true;
}

// The map of the link tiles: byte-coded link records, strings at level 10.
class LinkProviderMap {
public:
    static constexpr uint16 kStringLevels = 1u << 10;

    // With countries, the map's country table (ids from 1 in order).
    explicit LinkProviderMap(bool bitForm = false, const std::vector<mapwriter::TCountryDesc>& countries = {})
    {
        m_Options.bitForm = bitForm;
        m_Options.stringLevels = kStringLevels;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections = {
            {1, mapwriter::EncodeLanguagesSection(TestLanguagesSection())},
            {3, mapwriter::EncodeOtmSection(m_Dictionary, m_Dictionary)}};
        if (!countries.empty())
            sections.push_back({2, mapwriter::EncodeCountries(countries)});
        if (bitForm)
            sections.push_back({4, mapwriter::EncodeLinksDecoderParams(m_Options.params.p, m_Options.params.c,
                                                                       m_Options.params.len0, m_Options.params.len1, 5)});
        m_pTiles.reset(new TileReader(RouteBaseValues(m_Options), sections, &m_Utils));
        if (IsValid())
            DBReader::RegisterDBReaderSingleton(m_pTiles->Reader().shared_from_this());
    }
    ~LinkProviderMap() { DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>()); }
    bool IsValid() const { return m_pTiles->IsValid() && m_pTiles->Reader().GetStringReader(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    const mapwriter::TLinkCodeParams* Params() const { return m_Options.bitForm ? &m_Options.params : nullptr; }
    static uint32 StringTile(uint32 gridId) { return qttools::TTileIdOps::BuildParentId(gridId, 10); }

    // Appends a name text to the string tile of gridId (English, one entry); its offset.
    uint32 AddName(uint32 gridId, const std::u16string& text)
    {
        const std::vector<uint8_t> bytes = mapwriter::StringRecordBytes(m_Dictionary, TestRecord({{eEng, 0}}, {text}));
        std::vector<uint8_t>& names = m_Names[StringTile(gridId)];
        const uint32 at = uint32(names.size());
        names.insert(names.end(), bytes.begin(), bytes.end());
        PublishStrings(StringTile(gridId));
        return at;
    }
    // The string tile's names and country 11, stored even without names.
    void PublishStrings(uint32 stringTile)
    {
        mapwriter::TTileRecordDesc record;
        record.id = stringTile;
        record.sectionFlags = 0x21;
        record.sections[0] = m_Names[stringTile];
        record.sections[5] = mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{11});
        Storage().Put(stringTile, mapwriter::EncodeTileRecord(record, false));
    }

    // Stores a record and answers its bytes and decoded header (false when the reader does not
    // take it).
    bool Put(const mapwriter::TTileRecordDesc& record, std::vector<uint8_t>& bytes, DBReader::TTileData& header)
    {
        if (!m_Names.count(StringTile(record.id)))
            PublishStrings(StringTile(record.id));
        bytes = mapwriter::EncodeTileRecord(record, false);
        Storage().Put(record.id, bytes);
        header = DBReader::TTileData();
        bool found = false;
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        return Reader().GetTile(record.id, header, found, custom) && found;
    }
    // The record of a detailed tile: its z-level runs, then the records.
    static mapwriter::TTileRecordDesc DetailedRecord(uint32 gridId, const std::vector<mapwriter::TZLevelGroupDesc>& runs,
                                                     const std::vector<std::vector<uint8_t>>& records)
    {
        mapwriter::TTileRecordDesc record;
        record.id = gridId;
        record.sectionFlags = 0x40;
        record.sections[6] = mapwriter::EncodeZLevels(runs);
        record.recordsOffset = uint8(record.sections[6].size());
        for (const std::vector<uint8_t>& r : records)
            record.sections[6].insert(record.sections[6].end(), r.begin(), r.end());
        return record;
    }
    static mapwriter::TTileRecordDesc UpperRecord(uint32 gridId, const std::vector<uint8_t>& section)
    {
        mapwriter::TTileRecordDesc record;
        record.id = gridId;
        record.sectionFlags = 0x04;
        record.sections[2] = section;
        return record;
    }

    // Serves the record through the cache under its provider tile id.
    bool Serve(ScopedLinkMapCache& cache, const mapwriter::TTileRecordDesc& record)
    {
        std::vector<uint8_t> bytes;
        DBReader::TTileData header;
        if (!Put(record, bytes, header))
            return false;
        return Serve(cache, record.id, bytes, header);
    }
    // The same for a record's bytes as they are, under the header the reader decodes from them;
    // false when it decodes none.
    bool ServeBytes(ScopedLinkMapCache& cache, uint32 gridId, const std::vector<uint8_t>& bytes)
    {
        if (!m_Names.count(StringTile(gridId)))
            PublishStrings(StringTile(gridId));
        Storage().Put(gridId, bytes);
        DBReader::TTileData header = DBReader::TTileData();
        bool found = false;
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        return Reader().GetTile(gridId, header, found, custom) && found && Serve(cache, gridId, bytes, header);
    }

private:
    // The cache serves the links section alone, as the map cache does; a record without one
    // serves nothing.
    bool Serve(ScopedLinkMapCache& cache, uint32 gridId, const std::vector<uint8_t>& bytes, const DBReader::TTileData& header)
    {
        return ServeSection(cache, gridId, bytes, header, 1);
    }

    TRouteMapOptions m_Options;
    mapwriter::TOtmDictionaryDesc m_Dictionary = mapwriter::TrivialOtmDictionary();
    FakeMapLanguageUtils m_Utils;
    std::unique_ptr<TileReader> m_pTiles;
    std::map<uint32, std::vector<uint8_t>> m_Names;
};

// A master link of the given stored points, named by nameOffset when it is not 0xFFFFFFFF.
inline mapwriter::TDetailedLinkDesc LinkRecordDesc(const std::vector<std::pair<int32_t, int32_t>>& points,
                                                   uint32 nameOffset = 0xFFFFFFFFu, uint8 classByte = 0)
{
    mapwriter::TDetailedLinkDesc d;
    d.route = PlainRoute();
    d.route.kind = 2;
    d.route.classByte = classByte;
    d.points = points;
    if (nameOffset != 0xFFFFFFFFu) {
        d.route.attrByte = 0x20;
        d.nameField = nameOffset << 1;
    }
    return d;
}

// Fills a link tile by hand as the reader does: Resize, then per link GetNextLink, the fields,
// vertices from the tile's Alloc, Finished.
struct HandLink {
    HandLink() = default;
    HandLink(std::vector<pz::Vec2<int>> v, uint8 t, uint32 o, uint32 name = 0xFFFFFFFFu, uint32 f = 0,
             const pz::Envelope<int>& e = pz::Envelope<int>())
        : vertices(std::move(v)), type(t), offset(o), nameOffset(name), flags(f), envelope(e)
    {
    }
    std::vector<pz::Vec2<int>> vertices;
    uint8 type = 0;
    uint32 offset = 0;
    uint32 nameOffset = 0xFFFFFFFFu;
    uint32 flags = 0;
    // The envelope of a link without vertices.
    pz::Envelope<int> envelope;
};
inline bool FillByHand(dp::CLinkDataProvider::CLinkTile& tile, const std::vector<HandLink>& links)
{
    if (!tile.Resize(uint32(links.size())))
        return false;
    for (const HandLink& h : links) {
        DBReader::TDrawLink* link = tile.GetNextLink();
        if (!link)
            return false;
        link->m_uiFlags = h.flags;
        link->m_uiOffset = h.offset;
        link->m_uiNameOffset = h.nameOffset;
        link->m_ucType = h.type;
        link->m_uiNumPoints = uint16(h.vertices.size());
        link->m_uiNumAllPoints = uint16(h.vertices.size());
        if (!h.vertices.empty()) {
            auto* points = static_cast<pz::Vec2<int>*>(tile.Alloc(uint32(h.vertices.size() * sizeof(pz::Vec2<int>))));
            if (!points)
                return false;
            for (size_t i = 0; i < h.vertices.size(); ++i)
                points[i] = h.vertices[i];
            link->m_pPoints = points;
            link->m_rcEnvelope = pz::Envelope<int>(points, uint32(h.vertices.size()));
        } else {
            link->m_rcEnvelope = h.envelope;
        }
        tile.Finished(link);
    }
    return true;
}

// A link provider whose tiles are filled by hand, as the reader would, from m_Tiles.
class HandLinkProvider : public dp::CLinkDataProvider {
public:
    void Process(dp::TTilePtr tile, const pz::BinMem&) const override
    {
        auto found = m_Tiles.find(tile->m_id);
        if (found == m_Tiles.end())
            return;
        auto* links = static_cast<dp::CLinkDataProvider::CLinkTile*>(tile.get());
        links->SetStringTileId(m_StringTile);
        FillByHand(*links, found->second);
    }
    std::map<dp::TTileId, std::vector<HandLink>> m_Tiles;
    uint32 m_StringTile = 0;
};

// The map read by the real reader as the process-wide one, the test map cache and the controller
// over it; m_pProvider is let go first.
class LinkMapTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pMap.reset(new LinkProviderMap(false, m_Countries));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_pController.reset();
        m_pMap.reset();
        ApiThreadTest::TearDown();
    }

    // The map's country table; set before SetUp.
    std::vector<mapwriter::TCountryDesc> m_Countries;
    ScopedLinkMapCache m_Cache;
    std::unique_ptr<LinkProviderMap> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
};

} // namespace qortest
