#pragma once
// A bit-coded route map with names for the address-point tests, fuzz targets and benchmarks: the
// links decoder of the route maps (see LinkRouteTestSupport.h), the string reader's test
// languages and dictionaries (see StringReaderTestSupport.h), and one detailed tile whose string
// data and detailed-links section are given.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/LinkAddressPoints.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AddressPointWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/StringReaderTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

class AddressPointsMap {
public:
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(101, 202, 12); }

    // linkMaxPoints: the map's point limit, which sizes the drawn-link read (12 bytes a point).
    explicit AddressPointsMap(bool bitForm = true, uint16 linkMaxPoints = 64)
    {
        TRouteMapOptions options{bitForm};
        mapwriter::TBaseValuesDesc values = RouteBaseValues(options);
        values.linkMaxPoints = linkMaxPoints;
        const mapwriter::TOtmDictionaryDesc dictionary = mapwriter::TrivialOtmDictionary();
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections = {
            {1, mapwriter::EncodeLanguagesSection(TestLanguagesSection())},
            {3, mapwriter::EncodeOtmSection(dictionary, dictionary)}};
        if (bitForm)
            sections.push_back({4, mapwriter::EncodeLinksDecoderParams(m_Params.p, m_Params.c, m_Params.len0, m_Params.len1, 5)});
        m_pTiles.reset(new TileReader(values, sections, &m_Utils));
    }
    bool IsValid() const { return m_pTiles->IsValid(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    const mapwriter::TLinkCodeParams& Params() const { return m_Params; }
    DBReader::TReaderCustomization Custom() { return {DBReader::eDBAccessShared, &m_Arena, nullptr}; }
    ArenaAllocator& Arena() { return m_Arena; }

    // Appends an English name to the tile's string data; its offset.
    uint32 AddName(const std::u16string& text)
    {
        const uint32 at = uint32(m_Names.size());
        const std::vector<uint8_t> bytes =
            mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), TestRecord({{eEng, 0}}, {text}));
        m_Names.insert(m_Names.end(), bytes.begin(), bytes.end());
        Publish();
        return at;
    }
    // The tile's detailed-links section (z-level block of recordsOffset bytes, then the records).
    void SetLinks(const std::vector<uint8_t>& section, uint8_t recordsOffset)
    {
        m_Links = section;
        m_uiRecordsOffset = recordsOffset;
        Publish();
    }
    DBReader::TTileData Data()
    {
        DBReader::TTileData data = DBReader::TTileData();
        bool found = false;
        const DBReader::TReaderCustomization custom = Custom();
        Reader().GetTile(Tile(), data, found, custom);
        return data;
    }

private:
    void Publish()
    {
        mapwriter::TTileRecordDesc record;
        record.id = Tile();
        record.sectionFlags = 0x01 | (m_Links.empty() ? 0 : 0x40);
        record.recordsOffset = m_uiRecordsOffset;
        record.sections[0] = m_Names;
        record.sections[6] = m_Links;
        Storage().Put(Tile(), mapwriter::EncodeTileRecord(record, false));
    }

    mapwriter::TLinkCodeParams m_Params = RouteCodeParams();
    FakeMapLanguageUtils m_Utils;
    std::unique_ptr<TileReader> m_pTiles;
    ArenaAllocator m_Arena;
    std::vector<uint8_t> m_Names, m_Links;
    uint8_t m_uiRecordsOffset = 0;
};

} // namespace qortest
