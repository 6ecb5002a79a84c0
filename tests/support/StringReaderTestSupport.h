#pragma once
// A map with names for the string reader's tests, fuzz seeds and benchmarks: seven languages
// (stored in an order other than by name), the trivial OTM dictionaries, language utilities
// with a settable map language and country ids, and the string data of one tile.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/StringReader.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/DString.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"
#include "support/TileStorageTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A code as stored, not normalised.
inline pz::TLanguageCode RawLanguageCode(const char* language, const char* region, const char* script, int32 variant = 0)
{
    pz::TLanguageCode code;
    code.m_Language = int32(mapwriter::PackLetters(language));
    code.m_Region = int32(mapwriter::PackLetters(region));
    code.m_Script = int32(mapwriter::PackLetters(script));
    code.m_Variant = variant;
    return code;
}

class FakeMapLanguageUtils : public FakeIsoLanguageUtils {
public:
    pz::TLanguageCode GetMapLanguage() const override { return m_MapLanguage; }
    pz::TLanguageCode GetInterfaceLanguage() const override { return m_InterfaceLanguage; }
    // The ISO text of a country id; "ZZZ" for an unknown one.
    bool GetCountryISOStr(char* out, uint32 id) const override
    {
        const auto found = m_Countries.find(id);
        const std::string iso = found == m_Countries.end() ? "ZZZ" : found->second;
        for (int i = 0; i < 3; ++i)
            out[i] = iso[size_t(i)];
        out[3] = 0;
        return true;
    }
    // The name of a country id listed in m_CountryNames; false for any other.
    bool GetCountryName(pz::StringW& out, uint32 id) const override
    {
        const auto found = m_CountryNames.find(id);
        if (found == m_CountryNames.end())
            return false;
        out = found->second.c_str();
        return true;
    }
    pz::TLanguageCode m_MapLanguage = RawLanguageCode("eng", "GBR", "Latn");
    pz::TLanguageCode m_InterfaceLanguage; // none
    std::map<uint32, std::string> m_Countries;
    std::map<uint32, std::u16string> m_CountryNames;
};

// Languages 1 .. 7 of the test map (record l - 1), language bits 3, numbers 8 (the empty
// record) and 9 (out of range, beyond the 3 bits) known to the tests.
enum TTestLanguage : uint32 { eEng = 1, eDeu, eFra, eRus, eJpn, eCmn, eEngZZZ, eEmptyRecord };

inline std::vector<mapwriter::TMapLanguageDesc> TestMapLanguages()
{
    return {
        {"eng", "GBR", "Latn", 0, false, u"English", u"Englisch"},
        {"deu", "DEU", "Latn", 0, false, u"Deutsch", u"German"},
        {"fra", "FRA", "Latn", 0, false, u"Francais", u"French"},
        {"rus", "RUS", "Cyrl", 0, false, u"Russkij", u"Russian"},
        {"jpn", "JPN", "Jpan", 0, false, u"Nihongo", u"Japanese"},
        {"cmn", "CHN", "Hans", 0, false, u"Zhongwen", u"Chinese"},
        {"eng", "ZZZ", "Latn", 0, false, u"World English", u"English (world)"},
    };
}

// The languages section of the test map: names of at most maxLength units, records of at
// most 2 x packedLow + 2 bytes.
inline mapwriter::TLanguagesSectionDesc TestLanguagesSection(uint16 maxLength = 24, uint32 packedLow = 80)
{
    mapwriter::TLanguagesSectionDesc d;
    d.largestEntryCount = 7;
    d.maxStringLength = maxLength;
    d.packedSize = packedLow;
    d.languages = TestMapLanguages();
    return d;
}

// A record of the test map's widths: entries as (language, string index), texts by index.
inline mapwriter::TStringRecordDesc TestRecord(const std::vector<std::pair<uint32, uint32>>& entries,
                                               const std::vector<std::u16string>& texts, bool withCount = true,
                                               uint32 languageBits = 3, uint32 countBits = 3)
{
    mapwriter::TStringRecordDesc r;
    r.multilingual = entries.size() > 1;
    r.withCount = r.multilingual && withCount;
    r.countBits = countBits; // the test map's largest entry count 7: bit length of 5
    r.languageBits = languageBits;
    for (const auto& e : entries) {
        mapwriter::TStringEntryDesc d;
        d.language = e.first;
        d.stringIndex = e.second;
        r.entries.push_back(d);
    }
    r.texts = texts;
    return r;
}

// A string reader of its own, filled from one section by one of its loaders.
class StringSectionTest : public PlatformTest {
protected:
    void TearDown() override
    {
        m_pStrings.reset();
        PlatformTest::TearDown();
    }
    bool LoadSection(const std::vector<uint8_t>& section, bool (DBReader::CStringReader::*load)(pz::Stream&))
    {
        m_Section = section;
        m_pStrings.reset(new DBReader::CStringReader(&m_Utils));
        pz::BinMem stream(m_Section.empty() ? nullptr : m_Section.data(), (unsigned long)m_Section.size(), false);
        return (m_pStrings.get()->*load)(stream);
    }

    FakeMapLanguageUtils m_Utils;
    std::unique_ptr<DBReader::CStringReader> m_pStrings;
    std::vector<uint8_t> m_Section;
};

// A reader over the test map with the string data of one tile, whose records are added one
// by one (each at the offset Add answers).
class StringTileReader {
public:
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(77, 88, 12); }

    // The texts are coded with dictionary (the trivial one when null), as dictionary 0 and 1.
    explicit StringTileReader(const mapwriter::TLanguagesSectionDesc& languages = TestLanguagesSection(),
                              const std::vector<uint8_t>* abbreviations = nullptr,
                              const mapwriter::TOtmDictionaryDesc* dictionary = nullptr,
                              const mapwriter::TBaseValuesDesc& values = PlainBaseValues())
        : m_Dictionary(dictionary ? *dictionary : mapwriter::TrivialOtmDictionary())
    {
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections = {
            {1, mapwriter::EncodeLanguagesSection(languages)}, {3, mapwriter::EncodeOtmSection(m_Dictionary, m_Dictionary)}};
        if (abbreviations)
            sections.push_back({13, *abbreviations});
        m_pTiles.reset(new TileReader(values, sections, &m_Utils));
    }
    bool IsValid() const { return m_pTiles->IsValid() && m_pTiles->Reader().GetStringReader(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    const FakeDBStorage::TCounts& Counts() const { return m_pTiles->Counts(); }
    FakeMapLanguageUtils& Utils() { return m_Utils; }

    // Appends a record's bytes to the tile's string data; its offset.
    uint32 Add(const std::vector<uint8_t>& bytes)
    {
        const uint32 at = uint32(m_Names.size());
        m_Names.insert(m_Names.end(), bytes.begin(), bytes.end());
        Publish();
        return at;
    }
    uint32 Add(const mapwriter::TStringRecordDesc& record)
    {
        return Add(mapwriter::StringRecordBytes(m_Dictionary, record));
    }
    // Appends a record's bytes to the tile's administrative data; its offset.
    uint32 AddAdmin(const std::vector<uint8_t>& bytes)
    {
        const uint32 at = uint32(m_Admin.size());
        m_Admin.insert(m_Admin.end(), bytes.begin(), bytes.end());
        Publish();
        return at;
    }

private:
    void Publish()
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = Tile();
        tile.sectionFlags = m_Admin.empty() ? 0x01 : 0x21;
        tile.sections[0] = m_Names;
        tile.sections[5] = m_Admin;
        m_pTiles->Storage().Put(Tile(), mapwriter::EncodeTileRecord(tile, false));
    }

    mapwriter::TOtmDictionaryDesc m_Dictionary;
    FakeMapLanguageUtils m_Utils;
    std::unique_ptr<TileReader> m_pTiles;
    std::vector<uint8_t> m_Names;
    std::vector<uint8_t> m_Admin;
};

} // namespace qortest
