#include <DBReader/Countries.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace Countries_test {

using DBReader::CMapBaseValues;
using DBReader::TCountryAdmMgr;
using DBReader::TDataProviderExc;
using DBReader::TTileISOMgr;
using mapwriter::TIsoUnitDesc;
using qortest::FakeIsoLanguageUtils;
using Bytes = std::vector<uint8_t>;
using Levels = std::vector<std::vector<TIsoUnitDesc>>;

// Three countries: AUT without capabilities; DEU with capabilities 5, zone 0x0102 and one
// sub-record (bytes 1..9, 129, 0xAA, 0, 127); FRA with capabilities 3, no sub-record, zone 7.
const Bytes kCountries = {0x03, 0x00,                                                 //
                          'A', 'U', 'T', 0x00,                                        //
                          'D', 'E', 'U', 0x05, 0x01, 0x02, 0x01,                      //
                          1, 2, 3, 4, 5, 6, 7, 8, 9, 0x81, 0x01, 0xAA, 0x00, 0x7F, //
                          'F', 'R', 'A', 0x03, 0x00, 0x07, 0x00};

std::vector<mapwriter::TCountryDesc> CountriesDesc()
{
    mapwriter::TCountrySubRecord sub;
    sub.head = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    sub.a = 129;
    sub.b = 0xAA;
    sub.d = 127;
    return {{"AUT", 0, 0, {}}, {"DEU", 5, 0x0102, {sub}}, {"FRA", 3, 7, {}}};
}

// Two patterns, the first read as ids 3, 0, 5 and the second as id 1; the detailed level has units
// at (row 1, column 2) with pattern 0 and (row 1, column 16) with pattern 1; level 9 has one unit
// at (row 2, column 5) with pattern 1; the other coarser levels down to the zone level are empty.
const Bytes kTileCountries = {0x02, 0x04, 0x07, 0x01, 0x0A, 0x02,       // patterns
                              0x02, 0x82, 0x80, 0x04, 0x00, 0x0E, 0x01, // level 12
                              0,    0,                                  // levels 11, 10
                              0x01, 0x85, 0x80, 0x08, 0x01,             // level 9
                              0,    0,    0,    0,    0};               // levels 8..4

Levels TileCountriesLevels()
{
    Levels levels(9);
    levels[0] = {{0x00010002, 0}, {0x00010010, 1}};
    levels[3] = {{0x00020005, 1}};
    return levels;
}

// DEU with provider 5 and again with 7, AUT with 15 (no exception), and a first letter 0xC4
// that counts as a negative signed char.
const Bytes kProviderExceptions = {0x04, 'D', 'E', 'U', 0x05, 'D', 'E', 'U', 0x07,
                                   'A',  'U', 'T', 0x0F, 0xC4, 'B', 'C', 0x04};

uint32 Pack(const char* text)
{
    return FakeIsoLanguageUtils::Pack(text);
}

uint32 Tile(uint32 column, uint32 row, uint32 level)
{
    return qttools::TTileIdOps::BuildID(column, row, level);
}

// A list's first n entries (a 0 inside a pattern does not end it); empty for no list.
template <class T> std::vector<uint32> List(const T* list, size_t n)
{
    return list ? std::vector<uint32>(list, list + n) : std::vector<uint32>();
}

mapwriter::TCountryDesc Country(const char* iso, uint8_t capabilities = 0, uint16_t zone = 0)
{
    return {iso, capabilities, zone, {}};
}

// Base values of a map with detailed level 12 and zone level 4; trimmed ones store one level.
CMapBaseValues Values(bool trimmed)
{
    CMapBaseValues values;
    values.MAP_DETAILED_LEVEL = 12;
    values.MAP_ZONE_LEVEL = 4;
    values.MAP_PROVIDER = trimmed ? 12 : 2;
    values.MAP_VERSION = (trimmed ? 409u : 187u) << 16 | 7u;
    return values;
}

class CountriesTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_Countries.reset();
        m_Tiles.reset();
        qortest::PlatformTest::TearDown();
    }
    bool LoadCountries(const Bytes& bytes)
    {
        m_Countries.reset(new TCountryAdmMgr());
        Bytes copy = bytes;
        pz::BinMem stream(copy.data(), (unsigned long)copy.size(), false);
        return m_Countries->Load(stream, &m_Language);
    }
    // Five countries AUT, BEL, CHE, DEU, ESP.
    void LoadFiveCountries()
    {
        ASSERT_TRUE(LoadCountries(mapwriter::EncodeCountries({Country("AUT"), Country("BEL"), Country("CHE"), Country("DEU"), Country("ESP")})));
    }
    bool LoadTiles(const Bytes& bytes, bool trimmed = false)
    {
        m_Tiles.reset(new TTileISOMgr());
        m_Bytes = bytes;
        pz::BinMem stream(m_Bytes.data(), (unsigned long)m_Bytes.size(), false);
        const CMapBaseValues values = Values(trimmed);
        return m_Tiles->Load(stream, &values, m_Countries.get());
    }

    FakeIsoLanguageUtils m_Language;
    std::unique_ptr<TCountryAdmMgr> m_Countries;
    std::unique_ptr<TTileISOMgr> m_Tiles;
    Bytes m_Bytes;
};

TEST_F(CountriesTest, CountryRecordsGoldenBothWays)
{
    EXPECT_EQ(mapwriter::EncodeCountries(CountriesDesc()), kCountries);
    ASSERT_TRUE(LoadCountries(kCountries));
    const TCountryAdmMgr& c = *m_Countries;
    ASSERT_EQ(c.GetCount(), 3u);
    EXPECT_EQ(c.GetCountryISO(2), Pack("DEU"));
    EXPECT_STREQ(c.GetCountryISOText(3), "FRA");
    EXPECT_EQ(c.GetCapabilities(2), 5);
    EXPECT_EQ(c.GetCapabilities(1), 0);
    EXPECT_STREQ(c.GetCountryISOTextByZone(0x0102), "DEU");
    EXPECT_STREQ(c.GetCountryISOTextByZone(7), "FRA");
    // AUT has zone 0, which names no country.
    EXPECT_EQ(c.GetCountryISOTextByZone(0), nullptr);
    EXPECT_EQ(c.GetCountryISOTextByZone(8), nullptr);
    uint8 capabilities = 99;
    uint32 zone = 0, subRecords = 0;
    char* text = nullptr;
    ASSERT_TRUE(m_Countries->GetCountry(1, capabilities, zone, text, subRecords, &m_Language));
    EXPECT_EQ(zone, 0x0102u);
    EXPECT_EQ(subRecords, 1u);
    EXPECT_STREQ(text, "DEU");
    EXPECT_FALSE(m_Countries->GetCountry(3, capabilities, zone, text, subRecords, &m_Language));
}

TEST_F(CountriesTest, LookupsByIdCodeAndText)
{
    ASSERT_TRUE(LoadCountries(kCountries));
    const TCountryAdmMgr& c = *m_Countries;
    struct Case {
        const char* name;
        uint32 id;
        uint32 iso;
        const char* text;
    } cases[] = {{"id 0", 0, 0xFFFFFFFFu, nullptr}, {"first", 1, Pack("AUT"), "AUT"}, {"past the count", 4, 0xFFFFFFFFu, nullptr}};
    for (const Case& k : cases) {
        EXPECT_EQ(c.GetCountryISO(k.id), k.iso) << k.name;
        if (k.text) {
            EXPECT_STREQ(c.GetCountryISOText(k.id), k.text) << k.name;
        } else {
            EXPECT_EQ(c.GetCountryISOText(k.id), nullptr) << k.name;
        }
        EXPECT_EQ(c.GetCapabilities(k.id), 0) << k.name;
    }
    EXPECT_EQ(c.GetCountryId(Pack("FRA")), 3u);
    EXPECT_EQ(c.GetCountryId(Pack("ITA")), 0u);
    // Only the first three letters count.
    EXPECT_EQ(c.GetCountryId("DEUTSCHLAND"), 2u);
    EXPECT_EQ(c.GetCountryId("ITA"), 0u);
}

TEST_F(CountriesTest, CountryRecordsCutAnywhereAreRefused)
{
    for (size_t n = 0; n < kCountries.size(); ++n)
        EXPECT_FALSE(LoadCountries(Bytes(kCountries.begin(), kCountries.begin() + long(n)))) << n << " bytes";
    // A count the section cannot hold.
    EXPECT_FALSE(LoadCountries({0xFF, 0xFF, 'A', 'U', 'T', 0}));
}

// Countries become onboard through the region files that list them, and stop being onboard when
// no region lists them any more.
TEST_F(CountriesTest, RegionsMakeTheirCountriesOnboard)
{
    ASSERT_TRUE(LoadCountries(kCountries));
    // Four bytes before the list; positions 2 and 0, then 3 (past the records) ends the list.
    Bytes file = {0xEE, 0xEE, 0xEE, 0xEE};
    const Bytes list = mapwriter::EncodeRegionCountries({2, 0, 3, 1});
    EXPECT_EQ(list, (Bytes{2, 0, 0, 0, 3, 0, 1, 0}));
    file.insert(file.end(), list.begin(), list.end());
    pz::BinMem stream(file.data(), (unsigned long)file.size(), false);
    struct Case {
        const char* name;
        uint32 offset;
        uint32 size;
        std::vector<uint16> countries;
    } cases[] = {
        {"stops at a position past the records", 4, 8, {2, 0}},
        {"an odd size reads its whole positions", 4, 3, {2}},
        {"a short read ends the list", 10, 100, {1}},
        {"offset at the end of the file", 12, 8, {}},
        {"offset past the file", 1000, 8, {}},
    };
    for (const Case& c : cases) {
        m_Countries->ClearOnboard();
        pz::list<uint16> countries;
        countries.push_back(9);
        ASSERT_TRUE(m_Countries->RefreshRegion(stream, c.offset, c.size, countries)) << c.name;
        EXPECT_EQ(std::vector<uint16>(countries.begin(), countries.end()), c.countries) << c.name;
        for (uint32 id = 1; id <= 3; ++id) {
            const bool listed = std::find(c.countries.begin(), c.countries.end(), id - 1) != c.countries.end();
            EXPECT_EQ(m_Countries->IsOnboard(id), listed) << c.name << " id " << id;
        }
    }
    pz::list<uint16> countries;
    ASSERT_TRUE(m_Countries->RefreshRegion(stream, 4, 4, countries));
    pz::deque<uint32> onboard;
    m_Countries->GetOnboardCountries(onboard, &m_Language);
    EXPECT_EQ(std::vector<uint32>(onboard.begin(), onboard.end()), (std::vector<uint32>{Pack("AUT"), Pack("FRA")}));
    // No region left: none is onboard.
    DBReader::CInstalledMapsList noRegions;
    ASSERT_TRUE(m_Countries->Refresh(noRegions));
    onboard.clear();
    m_Countries->GetOnboardCountries(onboard, &m_Language);
    EXPECT_TRUE(onboard.empty());
}

TEST_F(CountriesTest, TileCountriesGoldenBothWays)
{
    EXPECT_EQ(mapwriter::EncodeTileCountries({{3, 0, 5}, {1}}, TileCountriesLevels()), kTileCountries);
    LoadFiveCountries();
    ASSERT_TRUE(LoadTiles(kTileCountries));
    const std::vector<uint32> first = {5, 0, 3, 0};
    const std::vector<uint32> firstIsos = {Pack("CHE"), 0xFFFFFFFFu, Pack("ESP"), 0};
    const std::vector<uint32> second = {1, 0};
    struct Case {
        const char* name;
        uint32 tile;
        std::vector<uint32> ids;
        std::vector<uint32> isos;
    } cases[] = {
        {"first unit's own tile", Tile(2, 1, 12), first, firstIsos},
        {"between two units", Tile(15, 1, 12), first, firstIsos},
        {"second unit", Tile(16, 1, 12), second, {Pack("AUT"), 0}},
        {"past the last unit", Tile(0, 2, 12), second, {Pack("AUT"), 0}},
        {"below the first unit", Tile(1, 1, 12), {}, {}},
        {"an empty level", Tile(2, 1, 11), {}, {}},
        // Level 9 is index 3, and its tiles split into row and column by their own level.
        {"a coarser level's unit", Tile(5, 2, 9), second, {Pack("AUT"), 0}},
        {"after it on its level", Tile(9, 2, 9), second, {Pack("AUT"), 0}},
        {"before it on its level", Tile(4, 2, 9), {}, {}},
        {"the same row and column a level coarser", Tile(5, 2, 8), {}, {}},
        {"a level that is not stored", Tile(0, 0, 3), {}, {}},
        {"no tile id", 5, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List(m_Tiles->GetTileCountryIds(c.tile), c.ids.size()), c.ids) << c.name;
        EXPECT_EQ(List(m_Tiles->GetTileCountryISOs(c.tile), c.isos.size()), c.isos) << c.name;
        EXPECT_EQ(m_Tiles->GetTileCountryIds(c.tile) == nullptr, c.ids.empty()) << c.name;
    }
}

TEST_F(CountriesTest, TrimmedHeaderStoresTheDetailedLevelOnly)
{
    ASSERT_TRUE(Values(true).CheckExtendedMapCapability(DBReader::EMC_TrimmedHeader));
    LoadFiveCountries();
    const Bytes oneLevel = mapwriter::EncodeTileCountries({{4}}, {{{0, 0}}});
    ASSERT_TRUE(LoadTiles(oneLevel, true));
    EXPECT_EQ(m_Tiles->GetLevelCount(), 1u);
    EXPECT_EQ(List(m_Tiles->GetTileCountryIds(Tile(7, 7, 12)), 2), (std::vector<uint32>{4, 0}));
    EXPECT_EQ(m_Tiles->GetTileCountryIds(Tile(0, 0, 11)), nullptr);
    // Without the capability the map must store nine levels.
    EXPECT_FALSE(LoadTiles(oneLevel, false));
}

TEST_F(CountriesTest, DamagedTileCountriesAreRefused)
{
    LoadFiveCountries();
    Bytes cut = kTileCountries;
    cut.pop_back();
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"an id above the country count", mapwriter::EncodeTileCountries({{6}}, Levels(9))},
        {"a pattern index past the patterns", mapwriter::EncodeTileCountries({{1}}, {{{0, 1}}, {}, {}, {}, {}, {}, {}, {}, {}})},
        {"a level missing", cut},
        // Counts no section can hold: refused before any buffer is sized by them.
        {"huge pattern count", {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x02, 0x00}},
        {"huge unit count", {0x01, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
    };
    for (const Case& c : cases) {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
        EXPECT_FALSE(LoadTiles(c.bytes)) << c.name;
        EXPECT_EQ(faults.Refused(), 0u) << c.name;
        EXPECT_FALSE(m_Tiles->IsAllocFailed()) << c.name;
    }
    // Ids are kept as bytes: with 300 countries, id 300 is refused rather than read as 44.
    {
        std::vector<mapwriter::TCountryDesc> many;
        for (int i = 0; i < 300; ++i)
            many.push_back(Country(std::string{char('A' + i / 26 / 26), char('A' + i / 26 % 26), char('A' + i % 26)}.c_str()));
        ASSERT_TRUE(LoadCountries(mapwriter::EncodeCountries(many)));
        EXPECT_FALSE(LoadTiles(mapwriter::EncodeTileCountries({{300}}, {{{0, 0}}, {}, {}, {}, {}, {}, {}, {}, {}})));
        EXPECT_FALSE(m_Tiles->IsAllocFailed());
        ASSERT_TRUE(LoadTiles(mapwriter::EncodeTileCountries({{255}}, {{{0, 0}}, {}, {}, {}, {}, {}, {}, {}, {}})));
        EXPECT_EQ(List(m_Tiles->GetTileCountryIds(Tile(0, 0, 12)), 2), (std::vector<uint32>{255, 0}));
        LoadFiveCountries();
    }
    // The id total only sizes the buffers: a sound pattern behind a huge one loads, and the
    // buffers are sized by what the section holds.
    {
        // One pattern (id 1) used by a unit at the detailed level's first tile; eight empty levels.
        const Bytes hugeIdTotal = {0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x02, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
        EXPECT_TRUE(LoadTiles(hugeIdTotal));
        EXPECT_EQ(faults.Refused(), 0u);
        EXPECT_EQ(List(m_Tiles->GetTileCountryIds(Tile(0, 0, 12)), 2), (std::vector<uint32>{1, 0}));
    }
    // Ids need the country records: without them only id 0 is known.
    m_Countries.reset();
    EXPECT_FALSE(LoadTiles(kTileCountries));
    EXPECT_TRUE(LoadTiles(mapwriter::EncodeTileCountries({{0}}, Levels(9))));
}

TEST_F(CountriesTest, ProviderExceptionsGoldenBothWays)
{
    EXPECT_EQ(mapwriter::EncodeProviderExceptions({{"DEU", 5}, {"DEU", 7}, {"AUT", 15}, {"\xC4" "BC", 4}}),
              kProviderExceptions);
    TDataProviderExc exceptions;
    Bytes copy = kProviderExceptions;
    pz::BinMem stream(copy.data(), (unsigned long)copy.size(), false);
    ASSERT_TRUE(exceptions.Load(stream, nullptr));
    uint32 provider = 0;
    ASSERT_TRUE(exceptions.GetProvider(Pack("DEU"), provider));
    EXPECT_EQ(provider, 5u);
    ASSERT_TRUE(exceptions.GetProvider(Pack("AUT"), provider));
    EXPECT_EQ(provider, 15u);
    ASSERT_TRUE(exceptions.GetProvider(uint32(-0x3C + 'B' * 256 + 'C' * 65536), provider));
    EXPECT_EQ(provider, 4u);
    EXPECT_FALSE(exceptions.GetProvider(Pack("\xC4" "BC"), provider));
    for (size_t n = 0; n < kProviderExceptions.size(); ++n) {
        Bytes cut(kProviderExceptions.begin(), kProviderExceptions.begin() + long(n));
        pz::BinMem shortStream(cut.empty() ? nullptr : cut.data(), (unsigned long)cut.size(), false);
        EXPECT_FALSE(TDataProviderExc().Load(shortStream, nullptr)) << n << " bytes";
    }
}

// The reader over a world map with the three sections: its answers, onboard countries included.
class ReaderCountriesTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pReader = pz::make_shared<DBReader::CDBReader>(&m_Language);
    }
    void TearDown() override
    {
        m_pReader.reset();
        qortest::PlatformTest::TearDown();
    }
    bool Create(const mapwriter::CWorldMapWriter& map)
    {
        return m_pReader->Create(m_Folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr);
    }
    // Makes the countries at the positions onboard, as one region file listing them would.
    void Onboard(const std::vector<uint16>& positions)
    {
        m_pReader->GetCountryManager()->ClearOnboard();
        Bytes list = mapwriter::EncodeRegionCountries(positions);
        pz::BinMem file(list.empty() ? nullptr : list.data(), (unsigned long)list.size(), false);
        pz::list<uint16> countries;
        ASSERT_TRUE(m_pReader->GetCountryManager()->RefreshRegion(file, 0, uint32(list.size()), countries));
    }

    qortest::ScopedFakeStorage m_Storage;
    qortest::WorldMapFolder m_Folder;
    FakeIsoLanguageUtils m_Language;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
};

TEST_F(ReaderCountriesTest, AnswersFromTheThreeSections)
{
    const DBReader::CDBReader& reader = *m_pReader;
    // Before a map: the answers of an unknown country.
    EXPECT_EQ(reader.GetCountryCount(), 0u);
    EXPECT_EQ(reader.GetCountryISOById(1), 0xFFFFFFFFu);
    EXPECT_EQ(reader.GetTileCountryIds(Tile(2, 1, 12)), nullptr);
    EXPECT_FALSE(reader.IsTileInOnboardCountries(Tile(2, 1, 12)));

    mapwriter::CWorldMapWriter map;
    map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()))
        .Section(2, mapwriter::EncodeCountries({Country("AUT"), Country("BEL"), Country("CHE", 6, 3), Country("DEU"), Country("ESP")}))
        .Section(9, kTileCountries)
        .Section(12, kProviderExceptions);
    ASSERT_TRUE(Create(map));
    EXPECT_EQ(reader.GetCountryCount(), 5u);
    EXPECT_EQ(reader.GetCountryIdByISO(Pack("DEU")), 4u);
    EXPECT_EQ(reader.GetCountryIdByISOText("ESP"), 5u);
    EXPECT_EQ(reader.GetCountryISOById(0), 0xFFFFFFFFu);
    EXPECT_EQ(reader.GetCountryISOTextById(0), nullptr);
    EXPECT_STREQ(reader.GetCountryISOTextById(2), "BEL");
    EXPECT_STREQ(reader.GetCountryISOTextByZoneId(3), "CHE");
    EXPECT_EQ(List(reader.GetTileCountryIds(Tile(2, 1, 12)), 4), (std::vector<uint32>{5, 0, 3, 0}));
    EXPECT_EQ(List(reader.GetTileCountryISOs(Tile(16, 1, 12)), 2), (std::vector<uint32>{Pack("AUT"), 0}));
    // Provider 15 is no exception: the map's own provider answers, as for a country not listed.
    EXPECT_EQ(reader.GetCountryDataProvider(Pack("DEU")), 5u);
    EXPECT_EQ(reader.GetCountryDataProvider(Pack("AUT")), 2u);
    EXPECT_EQ(reader.GetCountryDataProvider(Pack("ITA")), 2u);

    // CHE is listed by no region: not onboard, so GetCountry hides its capabilities.
    uint8 capabilities = 99;
    uint32 zone = 0, subRecords = 0;
    char* text = nullptr;
    ASSERT_TRUE(m_pReader->GetCountry(2, capabilities, zone, text, subRecords));
    EXPECT_EQ(capabilities, 0);
    EXPECT_EQ(reader.GetCountryCapabilities(3), 6);
    Onboard({2});
    ASSERT_TRUE(m_pReader->GetCountry(2, capabilities, zone, text, subRecords));
    EXPECT_EQ(capabilities, 6);
    EXPECT_EQ(zone, 3u);
    EXPECT_FALSE(m_pReader->GetCountry(5, capabilities, zone, text, subRecords));

    // The walk over a tile's ids 5, 0, 3 ends at the first 0: CHE (3) alone does not count.
    struct Case {
        const char* name;
        std::vector<uint16> onboard;
        bool inOnboard;
    } cases[] = {{"none onboard", {}, false}, {"the first id onboard", {4}, true}, {"only an id after the 0", {2}, false}};
    for (const Case& c : cases) {
        Onboard(c.onboard);
        EXPECT_EQ(reader.IsTileInOnboardCountries(Tile(2, 1, 12)), c.inOnboard) << c.name;
    }
    Onboard({0});
    EXPECT_TRUE(reader.IsTileInOnboardCountries(Tile(16, 1, 12)));
    EXPECT_FALSE(reader.IsTileInOnboardCountries(Tile(1, 1, 12)));
    pz::deque<uint32> onboard;
    reader.GetOnboardCountries(onboard);
    EXPECT_EQ(std::vector<uint32>(onboard.begin(), onboard.end()), std::vector<uint32>{Pack("AUT")});
}

} // namespace Countries_test
} // namespace
