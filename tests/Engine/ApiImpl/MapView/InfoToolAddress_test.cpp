// The info tool's closest address (over detailed link records with names and areas) and closest
// city (over city nodes) of maps written by the map writer and read by the real reader.
#include "support/EngineLandmark.h"
#include "support/LandmarkMapSupport.h"
#include "support/LinkProviderTestSupport.h"
#include "support/StreetPickSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/StringReaderTestSupport.h"
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <DBTools/DBTools.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/NodeWriter.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace InfoToolAddress_test {

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

std::u16string Text(const qor::IString& s) { return std::u16string(s.GetData()); }

// The country of the maps' administrative records.
constexpr uint32 kCountry = 11;

struct TLandmarkState {
    std::u16string street, number, country, city;
    double latitude = 0, longitude = 0;
};

TLandmarkState StateOf(const qortest::EngineLandmark& landmark)
{
    TLandmarkState s;
    const qorImpl::CAddressInfo& a = landmark.GetAddress();
    s.street = Text(a.GetFieldName(qor::AF_StreetName));
    s.number = Text(a.GetFieldName(qor::AF_StreetNumber));
    s.country = Text(a.GetFieldName(qor::AF_Country));
    s.city = Text(a.GetFieldName(qor::AF_City));
    s.latitude = landmark.GetCoordinates().GetLatitude();
    s.longitude = landmark.GetCoordinates().GetLongitude();
    return s;
}

// Links of one detailed tile with their names and areas (country 11, "Austria"), the map's
// reader the process-wide one.
class ClosestAddressTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::StringTileReader(qortest::TestLanguagesSection(), nullptr, nullptr,
                                                   qortest::RouteBaseValues(qortest::TRouteMapOptions{false})));
        ASSERT_TRUE(m_pMap->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pMap->Reader().shared_from_this());
        m_pMap->Utils().m_Countries[kCountry] = "AUT";
        m_pMap->Utils().m_CountryNames[kCountry] = u"Austria";
        m_pMap->Reader().MapBaseValues()->GetTileEnvelope(kTile, m_Tile);
    }
    void TearDown() override
    {
        m_Tool.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    // A link along y (offset from the tile's bottom) from x 1000 to 9000 with its name (none when
    // empty) and, when withAreas, the tile's administrative record.
    mapwriter::TDetailedLinkDesc Link(int32_t y, const std::u16string& name, bool withAreas)
    {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.points = {{1000, y}, {9000, y}};
        if (!name.empty()) {
            d.route.attrByte = 0x20;
            d.nameField = Name(name) << 1;
        }
        d.countryField = withAreas ? 0 : 0xFFFFFFFE;
        return d;
    }
    uint32 Name(const std::u16string& text)
    {
        const std::vector<uint8_t> bytes =
            mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), qortest::TestRecord({{qortest::eEng, 0}}, {text}));
        const uint32 at = uint32(m_Names.size());
        m_Names.insert(m_Names.end(), bytes.begin(), bytes.end());
        return at;
    }
    void Put(const std::vector<mapwriter::TDetailedLinkDesc>& links)
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = kTile;
        tile.sectionFlags = 0x61;
        tile.sections[0] = m_Names;
        tile.sections[5] = mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{kCountry});
        tile.sections[6] = mapwriter::EncodeZLevels({{uint32(links.size()), false}});
        tile.recordsOffset = uint8(tile.sections[6].size());
        for (const auto& d : links) {
            const std::vector<uint8_t> record = mapwriter::EncodeDetailedLink(d, nullptr);
            tile.sections[6].insert(tile.sections[6].end(), record.begin(), record.end());
        }
        m_pMap->Storage().Put(kTile, mapwriter::EncodeTileRecord(tile, false));
        m_Names.clear();
    }
    // Degrees of the tile point at offsets from its left and bottom edges.
    double Latitude(int32_t y) const { return (m_Tile.bottom - y) / 3200000.0; }
    double Longitude(int32_t x) const { return (m_Tile.left + x) / 3200000.0; }
    bool Find(qortest::EngineLandmark& landmark, int32_t x, int32_t y, unsigned int radius = 100)
    {
        m_Tool.reset(new qorImpl::CInfoTool(nullptr));
        return m_Tool->GetClosestAddressLandmark(landmark, Latitude(y), Longitude(x), radius);
    }

    const uint32 kTile = qortest::StringTileReader::Tile();
    std::unique_ptr<qortest::StringTileReader> m_pMap;
    std::vector<uint8_t> m_Names;
    pz::Envelope<int> m_Tile;
    std::unique_ptr<qorImpl::CInfoTool> m_Tool;
};

} // namespace

TEST_F(ClosestAddressTest, NumberAndNameSplitAtTheFirstLineBreak)
{
    const struct {
        std::u16string text, number, street;
    } cases[] = {
        {u"12\nHigh Street", u"12", u"High Street"},
        {u"High Street", u"", u"High Street"},
        {u"12a\nHigh Street\nEast", u"12a", u"High Street\nEast"},
        {u"\nHigh Street", u"", u"High Street"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Put({Link(500, c.text, true)});
        qortest::EngineLandmark landmark;
        ASSERT_TRUE(Find(landmark, 5000, 520));
        const TLandmarkState s = StateOf(landmark);
        EXPECT_EQ(s.number, c.number);
        EXPECT_EQ(s.street, c.street);
        EXPECT_EQ(s.country, u"Austria");
        // The queried position, not the link's.
        EXPECT_DOUBLE_EQ(s.latitude, Latitude(520));
        EXPECT_DOUBLE_EQ(s.longitude, Longitude(5000));
    }
}

// Results come nearest first; areas and street may come from different results, each the first
// that has them. Links without areas are no address results at all.
TEST_F(ClosestAddressTest, TheFirstResultWithAreasAndTheFirstWithAName)
{
    Put({Link(480, u"", true), Link(530, u"Far Street", true), Link(510, u"No Areas Street", false)});
    qortest::EngineLandmark landmark;
    ASSERT_TRUE(Find(landmark, 5000, 500));
    const TLandmarkState s = StateOf(landmark);
    EXPECT_EQ(s.street, u"Far Street");
    EXPECT_EQ(s.country, u"Austria");
}

// Only the 20 nearest results are looked at: a name on the 21st is never read.
TEST_F(ClosestAddressTest, TwentyResultsAtMost)
{
    for (int unnamed : {19, 20}) {
        SCOPED_TRACE(unnamed);
        std::vector<mapwriter::TDetailedLinkDesc> links;
        for (int i = 0; i < unnamed; ++i)
            links.push_back(Link(500 + 2 * i, u"", true));
        links.push_back(Link(600, u"Far Street", true));
        Put(links);
        qortest::EngineLandmark landmark;
        ASSERT_TRUE(Find(landmark, 5000, 500));
        const TLandmarkState s = StateOf(landmark);
        EXPECT_EQ(s.street, unnamed == 19 ? u"Far Street" : u"");
        EXPECT_EQ(s.country, u"Austria");
    }
}

// Nothing within the radius, and positions off the map, leave the landmark as it was.
TEST_F(ClosestAddressTest, NothingFoundLeavesTheLandmarkUnchanged)
{
    Put({Link(500, u"High Street", true)});
    qortest::EngineLandmark landmark;
    landmark.SetCoordinates(qorImpl::CCoordinates(1.0, 2.0, 0.0));
    // 2000 map units are about 70 m.
    EXPECT_FALSE(Find(landmark, 5000, 2500, 50));
    m_Tool.reset(new qorImpl::CInfoTool(nullptr));
    EXPECT_FALSE(m_Tool->GetClosestAddressLandmark(landmark, 10.0, 180.5, 100));
    EXPECT_FALSE(m_Tool->GetClosestAddressLandmark(landmark, 95.0, 10.0, 100));
    // A position that is no number is nowhere, not the map's origin.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& position : {std::make_pair(nan, Longitude(5000)), std::make_pair(Latitude(500), nan)})
        EXPECT_FALSE(m_Tool->GetClosestAddressLandmark(landmark, position.first, position.second, 100));
    const TLandmarkState s = StateOf(landmark);
    EXPECT_EQ(s.street, u"");
    EXPECT_EQ(s.latitude, 1.0);
    EXPECT_EQ(s.longitude, 2.0);
}


namespace {

// Cities of one detailed tile with their names and areas.
class ClosestCityTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        qortest::ApiThreadTest::SetUp();
        m_pMap.reset(new qortest::LandmarkTileReader(qortest::eNodesPlain));
        ASSERT_TRUE(m_pMap->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pMap->Shared());
        m_pMap->Utils().m_Countries[3] = "AUT";
        m_pMap->Utils().m_CountryNames[3] = u"Austria";
        m_pMap->Reader().MapBaseValues()->GetTileEnvelope(qortest::LandmarkTileReader::Tile(), m_Tile);
    }
    void TearDown() override
    {
        m_Tool.reset();
        m_Links.Reset();
        m_pController.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pMap.reset();
        qortest::ApiThreadTest::TearDown();
    }
    // A map tile loaded for the view, as drawing would: the city search starts at its level.
    void LoadForView(uint32 gridId)
    {
        if (!m_pController)
            m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        const uint64 id = qortest::ProviderTileId(gridId);
        ASSERT_TRUE(m_Links.Load(m_Cache, {{id, {}}}, {id}));
    }
    // Areas of country 3, with a city level when city is not empty; the value a node stores for
    // them (the record's offset).
    uint32 Areas(const std::u16string& city)
    {
        mapwriter::TAdminRecordDesc d;
        d.countryId = 3;
        if (!city.empty()) {
            d.present[2] = true;
            d.offsets[2] = m_pMap->AddName(city);
        }
        return m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(d));
    }
    // A city at offsets from the tile's left and bottom edges.
    static mapwriter::TNodeRecordDesc City(uint32 x, uint32 y, uint32 name, uint32 areas)
    {
        mapwriter::TNodeRecordDesc r;
        r.type = 3;
        r.x = x;
        r.y = y;
        r.names = mapwriter::NameFields({name});
        r.admin = areas;
        return r;
    }
    void PutCities(const std::vector<mapwriter::TNodeRecordDesc>& cities)
    {
        mapwriter::TNodesSectionDesc s;
        s.nodeLevel = true;
        s.groups[0] = cities;
        m_pMap->SetNodes(mapwriter::EncodeNodesSection(s));
    }
    double Latitude(int32_t y) const { return (m_Tile.bottom - y) / 3200000.0; }
    double Longitude(int32_t x) const { return (m_Tile.left + x) / 3200000.0; }
    bool Find(qortest::EngineLandmark& landmark, double latitude, double longitude, unsigned int radius)
    {
        m_Tool.reset(new qorImpl::CInfoTool(nullptr));
        return m_Tool->GetClosestCityLandmark(landmark, latitude, longitude, radius);
    }

    qortest::ScopedLinkMapCache m_Cache;
    std::unique_ptr<qortest::LandmarkTileReader> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    qortest::LoadedHandLinks m_Links;
    pz::Envelope<int> m_Tile;
    std::unique_ptr<qorImpl::CInfoTool> m_Tool;
};

} // namespace

// The landmark moves to the city; the city's name fills the city field unless its areas name a
// city; areas that cannot be read leave the name alone.
TEST_F(ClosestCityTest, TheCityAndItsAreas)
{
    const uint32 name = m_pMap->AddName(u"Igls");
    const uint32 country = Areas(u"");
    const uint32 withCity = Areas(u"Innsbruck");
    const struct {
        const char* what;
        uint32 areas;
        std::u16string city, country;
    } cases[] = {
        {"country only", country, u"Igls", u"Austria"},
        {"with a city", withCity, u"Innsbruck", u"Austria"},
        {"unreadable", 4000, u"Igls", u""},
    };
    LoadForView(qortest::LandmarkTileReader::Tile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutCities({City(4000, 4000, name, c.areas)});
        qortest::EngineLandmark landmark;
        ASSERT_TRUE(Find(landmark, Latitude(4100), Longitude(4100), 1000));
        const TLandmarkState s = StateOf(landmark);
        EXPECT_EQ(s.city, c.city);
        EXPECT_EQ(s.country, c.country);
        EXPECT_NEAR(s.latitude, Latitude(4000), 1e-6);
        EXPECT_NEAR(s.longitude, Longitude(4000), 1e-6);
    }
}

// Radius 0 searches 20 km: a city some 5 km off is found with it, not with 1 km.
TEST_F(ClosestCityTest, RadiusZeroMeansTwentyKilometres)
{
    const uint32 name = m_pMap->AddName(u"Igls");
    PutCities({City(100, 100, name, Areas(u""))});
    const pz::Vec2<int> city(m_Tile.left + 100, m_Tile.bottom - 100);
    const pz::Vec2<int> query = city + pz::Vec2<int>(0, 150000);
    LoadForView(qortest::LandmarkTileReader::Tile());
    ASSERT_GT(CWGS84Utils::GetDistMFromWGS84(city, query), 4000u);
    ASSERT_LT(CWGS84Utils::GetDistMFromWGS84(city, query), 19000u);
    qortest::EngineLandmark landmark;
    EXPECT_FALSE(Find(landmark, query.y / 3200000.0, query.x / 3200000.0, 1000));
    ASSERT_TRUE(Find(landmark, query.y / 3200000.0, query.x / 3200000.0, 0));
    EXPECT_EQ(StateOf(landmark).city, u"Igls");
}

TEST_F(ClosestCityTest, OutsideTheGlobeOrWithoutNameNothing)
{
    PutCities({City(4000, 4000, m_pMap->AddName(u"Igls"), Areas(u""))});
    qortest::EngineLandmark landmark;
    landmark.SetCoordinates(qorImpl::CCoordinates(1.0, 2.0, 0.0));
    for (const auto& position : {std::pair<double, double>{10.0, 180.5}, {10.0, -180.5}, {90.5, 10.0}, {-90.5, 10.0}})
        EXPECT_FALSE(Find(landmark, position.first, position.second, 0));
    EXPECT_EQ(landmark.GetCoordinates().GetLatitude(), 1.0);
}

} // namespace InfoToolAddress_test
} // namespace
