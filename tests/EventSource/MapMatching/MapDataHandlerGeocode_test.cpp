// Reverse geocoding over a written city with a motorway: the nearest road's names and the six
// administrative fields read from the map's records, country table and languages.
#include <EventSource/MapMatching/MapAnswers.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBTools/MapReader.h>

#include "RoadLayoutFixture.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"
#include "support/SampleCountriesScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDataHandlerGeocode_test {

using esm::mm::MapDataHandler;
using esm::mm::TLatLon;
using esm::mm::TLink;
using qortest::ScopedCaptureLog;
using qortest::road::L;

// The handler fixture's map (one byte-coded tile) with a country table of AUT and DEU and the
// tile's administrative records. With coarseAdmin the map stores its administrative data (data
// type 11) at level 10, whose tile over the links' holds coarseAdmin's records.
std::string CityJson(const std::string& links, const std::string& admin, const std::string& coarseAdmin = "")
{
    std::string dataTypes = R"({"type": 0}, {"type": 1}, {"type": 2, "params": [[0, 10]]})";
    if (!coarseAdmin.empty()) {
        for (int type = 3; type < 11; ++type)
            dataTypes += R"(, {"type": )" + std::to_string(type) + "}";
        dataTypes += R"(, {"type": 11, "levelMask": 1024})";
    }
    const std::string coarse = coarseAdmin.empty() ? std::string()
                                                   : R"(, {"level": 10, "column": 1000, "row": 500, "admin": [)" +
                                                         coarseAdmin + "]}";
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7, "versionHigh": 0,
        "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555,
        "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [)" +
           dataTypes + R"(]}},
        {"id": 2, "countries": ["AUT", "DEU"]}, {"id": 4, "linksDecoder": [4, 29, 8, 16, 5]}, {"id": 10, "hex": "00"}],
      "routing": {"levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [{"column": 4000, "row": 2000, "admin": [)" +
           admin + R"(], "links": [)" + links + "]}" + coarse + "]}]}}";
}

// Levels 1..4 are state, county, city and district.
const char* const kAdmin = R"(
    {"name": "centre", "country": 1, "levels": ["Wien", "Wien-Stadt", "Wien", "Innere Stadt"]},
    {"name": "munich", "country": 2, "levels": ["Bayern", "Oberbayern", "Muenchen", "Altstadt"]},
    {"name": "sparse", "country": 1, "levels": ["D", null, "B", null]},
    {"name": "split", "country": 1, "levels": ["Wien", null, "Wien", "Alser;Grund"]})";

std::string Named(const char* label, const char* admin)
{
    return std::string(R"(, "label": ")") + label + R"(", "admin": ")" + admin + "\"";
}

// Around the point (0, 0): n10 10 m north (two main names and two road codes, which the reader
// lists as the last main name, the other, then the codes in their order), twin on n10's shape (a later id), s30 30 m
// south, r5 a type 7 road 5 m east, the motorway mw 150 m north; far 400 m east; odd 600 m north,
// whose district name holds the separator.
std::vector<L> City()
{
    return {{"n10", 3, {{-50, 10}, {50, 10}}, {}, {}, 0, false, Named("Opernring,Ringstrasse,1B1,3E59", "centre")},
            {"twin", 3, {{-50, 10}, {50, 10}}, {}, {}, 0, false, Named("Twin Lane", "munich")},
            {"s30", 3, {{-50, -30}, {50, -30}}, {}, {}, 0, false, Named("South Street", "sparse")},
            {"r5", 7, {{5, -50}, {5, 50}}, {}, {}, 0, false, Named("Footpath", "munich")},
            {"mw", 0, {{-300, 150}, {300, 150}}, {}, {}, 1, false, Named("A1", "munich")},
            {"far", 3, {{400, -50}, {400, 50}}, {}, {}, 0, false, Named("Far Road", "munich")},
            {"odd", 3, {{-50, 600}, {50, 600}}, {}, {}, 0, false, Named("Odd Lane", "split")}};
}

class GeocodeMapTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_countries.reset(new qortest::ScopedSampleCountries());
        ASSERT_TRUE(m_countries->Loaded());
        Open(CityJson(qortest::road::Links(City()), kAdmin));
    }
    void Open(const std::string& json)
    {
        m_handler.reset();
        m_toolbox.Close();
        m_map.Close();
        m_reader.reset();
        ASSERT_TRUE(m_map.WriteJson(json)) << m_map.Error();
        m_reader = pz::make_shared<DBReader::CMapReader>();
        const std::u16string world = m_map.WorldMapPath(), zones = m_map.ZoneFolder();
        ASSERT_TRUE(m_reader->Init(world.c_str(), zones.c_str(), nullptr));
        m_map.Adopt(m_reader);
        ASSERT_TRUE(m_toolbox.Open(m_reader));
        m_handler = MapDataHandler::BuildMapDataHandler(m_toolbox.m_pTools);
        ASSERT_TRUE(m_handler);
    }
    void TearDown() override
    {
        m_handler.reset();
        m_toolbox.Close();
        m_map.Close();
        m_reader.reset();
        m_countries.reset();
        qortest::PlatformTest::TearDown();
    }
    // The point (eastM, northM) of the layout in degrees, from n10's and far's shape points.
    TLatLon At(double eastM, double northM)
    {
        const pz::shared_ptr<TLink> n10 = m_handler->GetRawLink(m_map.Id("n10"));
        const pz::shared_ptr<TLink> s30 = m_handler->GetRawLink(m_map.Id("s30"));
        const double lat10 = n10->m_points[0].m_lat, lat30 = s30->m_points[0].m_lat;
        const double lonW = n10->m_points[0].m_lon, lonE = n10->m_points[1].m_lon;
        return TLatLon(lat10 + (lat30 - lat10) * (10 - northM) / 40, lonW + (lonE - lonW) * (eastM + 50) / 100);
    }
    std::u16string Country(uint32 id)
    {
        pz::StringW name;
        EXPECT_TRUE(m_reader->GetCountryName(name, id));
        return name.GetString();
    }

    std::unique_ptr<qortest::ScopedSampleCountries> m_countries;
    qortest::RoutingMapTree m_map;
    pz::shared_ptr<DBReader::CMapReader> m_reader;
    qortest::CustomizationToolbox m_toolbox;
    pz::shared_ptr<MapDataHandler> m_handler;
};

std::vector<std::u16string> Fields(const esm::datatypes::IReverseGeocode& g)
{
    return {g.GetDistrictName().GetString(), g.GetCityName().GetString(),    g.GetCountyName().GetString(),
            g.GetStateName().GetString(),    g.GetCountryName().GetString(), g.GetCountryISO3().GetString()};
}

std::vector<std::u16string> Streets(const esm::datatypes::IReverseGeocode& g)
{
    std::vector<std::u16string> names;
    for (const pz::StringW& n : g.GetStreetNames())
        names.push_back(n.GetString());
    return names;
}

TEST_F(GeocodeMapTest, NearestRoadNamesAndTheSixFieldsOfItsRecord)
{
    const std::u16string austria = Country(1);
    ASSERT_FALSE(austria.empty());
    struct Case {
        const char* name;
        double east, north;
        std::vector<std::u16string> streets, fields;
    } const cases[] = {
        // n10 at 10 m beats s30 at 30 m and keeps the tie with twin by its lower id; r5 (5 m) is
        // of type 7.
        {"between n10 and s30", 0, 0, {u"Ringstrasse", u"Opernring", u"B1", u"E59"},
         {u"Innere Stadt", u"Wien", u"Wien-Stadt", u"Wien", austria, u"AUT"}},
        // Absent levels keep their empty fields: [;B;;D;E;F].
        {"by s30", 0, -25, {u"South Street"}, {u"", u"B", u"", u"D", austria, u"AUT"}},
        // The motorway is a road of the ranks too.
        {"by the motorway", 250, 140, {u"A1"}, {u"Altstadt", u"Muenchen", u"Oberbayern", u"Bayern", Country(2), u"DEU"}},
    };
    for (const Case& c : cases) {
        const TLatLon at = At(c.east, c.north);
        ScopedCaptureLog log;
        const esm::datatypes::IReverseGeocode::Ptr g = m_handler->GetReverseGeocode(at.m_lat, at.m_lon);
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(Streets(*g), c.streets) << c.name;
        EXPECT_EQ(Fields(*g), c.fields) << c.name;
        EXPECT_TRUE(log.Matching("szElement.size() == 6").empty()) << c.name;
    }
}

TEST_F(GeocodeMapTest, AnAnswerStaysAsItWasReturned)
{
    const TLatLon first = At(0, 0), second = At(0, -25);
    const esm::datatypes::IReverseGeocode::Ptr a = m_handler->GetReverseGeocode(first.m_lat, first.m_lon);
    ASSERT_TRUE(a);
    const std::vector<std::u16string> streets = Streets(*a), fields = Fields(*a);
    const esm::datatypes::IReverseGeocode::Ptr b = m_handler->GetReverseGeocode(second.m_lat, second.m_lon);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(Streets(*a), streets);
    EXPECT_EQ(Fields(*a), fields);
}

TEST_F(GeocodeMapTest, AnotherCountOfFieldsIsReportedAndAnswersNothing)
{
    // "[Alser;Grund;Wien;;Wien;Austria;AUT]" splits into seven fields.
    const TLatLon at = At(0, 600);
    ScopedCaptureLog log;
    EXPECT_FALSE(m_handler->GetReverseGeocode(at.m_lat, at.m_lon));
    EXPECT_EQ(log.Matching("szElement.size() == 6").size(), 1u);
}

// The links' records name the administrative areas as their level-12 tile stores them; the geocode
// reads the text from the tile of the administrative data's storage level.
TEST_F(GeocodeMapTest, TheTextComesFromTheTileThatStoresTheAdministrativeData)
{
    const std::string near = R"({"name": "centre", "country": 1, "levels": ["Near", null, null, "Near"]})";
    const std::string coarse = R"({"name": "centre", "country": 2, "levels": ["Bayern", null, "Muenchen", "Altstadt"]})";
    L s30 = City()[2];
    s30.extra = Named("South Street", "centre");
    Open(CityJson(qortest::road::Links({City()[0], s30}), near, coarse));
    const TLatLon at = At(0, 0);
    const esm::datatypes::IReverseGeocode::Ptr g = m_handler->GetReverseGeocode(at.m_lat, at.m_lon);
    ASSERT_TRUE(g);
    EXPECT_EQ(Fields(*g), (std::vector<std::u16string>{u"Altstadt", u"Muenchen", u"", u"Bayern", Country(2), u"DEU"}));
}

} // namespace MapDataHandlerGeocode_test
} // namespace
