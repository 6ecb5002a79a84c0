// Waypoints snapped onto the roads of a written map: the link, the point on it, the street and
// the administrative texts.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <Platform/DateTime/Time.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutePipelineFakes.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingEngineWaypoints_test {

using Bytes = std::vector<uint8_t>;

constexpr uint16 kCountry = 21;
const char16_t kUnnamed[] = u"Unnamed street";

// The map's language utilities with the one localized text the engine asks for.
class LanguageUtils : public qortest::FakeMapLanguageUtils {
public:
    const char16_t* GetString(uint32 id) const override { return id == 1967168301u ? kUnnamed : nullptr; }
};

// Only the transport mode matters to the snapping.
class ModePreferences : public qortest::NeutralRoutePreferences {
public:
    explicit ModePreferences(qor::ERouteTransportMode mode) { transportMode = mode; }
};

// A north-south link of 120 m, x metres east of the tile's centre.
struct TLink {
    double x = 0;
    // The routing block's first attribute word: 0x200 no cars, 0x80 no trucks, 0x20 no bikes,
    // 0x8 no pedestrians.
    uint16_t access = 0;
    const char16_t* name = nullptr; // none
    int area = 0;                // 0 the admin record, -1 none, else a record offset past the data
};

// An engine whose routing tools are the test's.
class ToolsEngine : public CRoutingEngine {
public:
    explicit ToolsEngine(pz::shared_ptr<CDBTools> tools) : CRoutingEngine(nullptr), m_tools(tools) {}
    pz::shared_ptr<CDBTools> GetRoutingDBreader() const override { return m_tools; }

private:
    pz::shared_ptr<CDBTools> m_tools;
};

// One detailed tile of a byte-coded route map holding its links, their names and one
// administrative record (country Austria with levels L1..L4), read by a toolbox with a tile
// access.
class WaypointsTest : public qortest::PlatformTest {
protected:
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(101, 202, 12); }
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Utils.m_CountryNames[kCountry] = u"Austria";
        const mapwriter::TOtmDictionaryDesc dictionary = mapwriter::TrivialOtmDictionary();
        m_pTiles.reset(new qortest::TileReader(
            qortest::RouteBaseValues(qortest::TRouteMapOptions{false}),
            {{1, mapwriter::EncodeLanguagesSection(qortest::TestLanguagesSection())},
             {3, mapwriter::EncodeOtmSection(dictionary, dictionary)}},
            &m_Utils));
        ASSERT_TRUE(m_pTiles->IsValid());
        static_cast<const qttools::CQTDef&>(*Reader().MapBaseValues()).GetTileEnvelope(Tile(), m_Box);
        ASSERT_TRUE(m_Toolbox.Open(Reader().weak_from_this().lock()));
    }
    void TearDown() override
    {
        m_Toolbox.Close();
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    CDBTools* Tools() { return m_Toolbox.m_pTools.get(); }
    // Metres east and north of the centre, in map units, on the toolbox's plane of half metres.
    pz::Vec2<int> At(double east, double north)
    {
        const CWGS84Utils& u = Tools()->GetWGS84Utils();
        const pz::Vec2<int> p = u.TransformWGS84ToPixel(
            pz::Vec2<int>((m_Box.left + m_Box.right) / 2, (m_Box.top + m_Box.bottom) / 2));
        return u.TransformPixelToWGS84(pz::Vec2<int>(p.x + int(2 * east), p.y + int(2 * north)));
    }
    // The links' ids.
    std::vector<uint64> Put(const std::vector<TLink>& links)
    {
        const mapwriter::TOtmDictionaryDesc dictionary = mapwriter::TrivialOtmDictionary();
        Bytes names;
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = kCountry;
        for (int level = 1; level <= 4; ++level) {
            admin.present[level - 1] = true;
            admin.offsets[level - 1] = uint32(names.size());
            const Bytes r = mapwriter::StringRecordBytes(
                dictionary, qortest::TestRecord({{qortest::eEng, 0}}, {u"L" + std::u16string(1, char16_t('0' + level))}));
            names.insert(names.end(), r.begin(), r.end());
        }
        // A link meets itself at its first point, so that it is part of an allowed network. A
        // record's size depends on the offset it names: laid out until none moves.
        std::vector<Bytes> records;
        std::vector<uint32> offsets(links.size(), 0);
        const Bytes areaNames = names;
        for (int round = 0; round < 8; ++round) {
            records.clear();
            Bytes withNames = areaNames;
            for (size_t i = 0; i < links.size(); ++i) {
                const TLink& l = links[i];
                mapwriter::TDetailedLinkDesc d;
                d.route.longHeader = true;
                d.route.kind = 3;
                d.route.countA = 1;
                d.route.crossFlags = 1;
                // Same tile, level 0: offset << 4 (no tile steps), then << 3.
                d.route.connections = {offsets[i] << 7};
                d.route.classByte = 3;
                d.route.w1 = l.access;
                d.route.length = 120;
                d.route.cost.speed = 50;
                if (l.name) {
                    d.route.attrByte = 0x20;
                    d.nameField = uint32(withNames.size()) << 1;
                    const Bytes r =
                        mapwriter::StringRecordBytes(dictionary, qortest::TestRecord({{qortest::eEng, 0}}, {l.name}));
                    withNames.insert(withNames.end(), r.begin(), r.end());
                }
                // The reader sets bit 0 of the reference it reads: 0 is the record at offset 0.
                d.countryField = l.area < 0 ? 0xFFFFFFFEu : uint32(l.area) << 1;
                for (double north : {-60.0, 60.0}) {
                    const pz::Vec2<int> p = At(l.x, north);
                    d.points.emplace_back(p.x - m_Box.left, m_Box.bottom - p.y);
                }
                records.push_back(mapwriter::EncodeDetailedLink(d, nullptr));
            }
            std::vector<uint32> next;
            uint32 at = 0;
            for (const Bytes& r : records) {
                next.push_back(at);
                at += uint32(r.size());
            }
            names = withNames;
            if (next == offsets)
                break;
            offsets = next;
        }
        mapwriter::TTileRecordDesc tile;
        tile.id = Tile();
        tile.sectionFlags = 0x61;
        tile.sections[0] = names;
        tile.sections[5] = mapwriter::EncodeAdminRecord(admin);
        tile.sections[6] = qortest::DetailedLinksSection({{uint32(records.size()), false}}, records);
        tile.recordsOffset = uint8(mapwriter::EncodeZLevels({{uint32(records.size()), false}}).size());
        std::vector<uint64> ids;
        for (uint32 offset : offsets)
            ids.push_back(uint64(Tile()) << 32 | offset);
        m_pTiles->Storage().Put(Tile(), mapwriter::EncodeTileRecord(tile, false));
        // A fresh toolbox: its tile cache has not seen the tile before.
        EXPECT_TRUE(m_Toolbox.Open(Reader().weak_from_this().lock()));
        return ids;
    }
    TWayPoint WaypointAt(double east, double north)
    {
        TWayPoint waypoint;
        waypoint.SetCoordinate(At(east, north));
        return waypoint;
    }
    static std::u16string Text(const pz::StringW& text) { return text.GetString(); }

    LanguageUtils m_Utils;
    std::unique_ptr<qortest::TileReader> m_pTiles;
    pz::Envelope<int> m_Box;
    qortest::CustomizationToolbox m_Toolbox;
};

// The traveller's access word picks the link: the nearest one it may use, or the nearest of all
// for a traveller without a word of its own.
TEST_F(WaypointsTest, TransportModeChoosesTheLinksItMayUse)
{
    const std::vector<uint64> ids = Put({{5, 0x2A0, u"Footpath", 0},
                                         {-12, 0x220, u"Truck Lane", 0},
                                         {20, 0x200, u"Cycle Lane", 0},
                                         {-25, 0, u"Main Street", 0}});
    const struct {
        int mode; // -1 no preferences
        size_t link;
    } cases[] = {
        {qor::ERouteTransportMode_Car, 3},        {qor::ERouteTransportMode_Truck, 1},
        {qor::ERouteTransportMode_Pedestrian, 0}, {qor::ERouteTransportMode_Bike, 2},
        {qor::ERouteTransportMode_PublicTransport, 0}, {-1, 0},
    };
    const char16_t* streets[] = {u"Footpath", u"Truck Lane", u"Cycle Lane", u"Main Street"};
    for (const auto& c : cases) {
        ModePreferences preferences{qor::ERouteTransportMode(c.mode)};
        TWayPoint waypoint = WaypointAt(0, 10);
        EXPECT_EQ(CRoutingEngine::SetWaypointData(&waypoint, Tools(), c.mode < 0 ? nullptr : &preferences, 100),
                  ids[c.link])
            << c.mode;
        EXPECT_EQ(Text(waypoint.GetAddressField(TWayPoint::kStreetField)), streets[c.link]) << c.mode;
        // A named street leaves the waypoint's own name alone.
        EXPECT_TRUE(waypoint.GetName().IsEmpty());
    }
}

// The point on the road, its place along the link and the area's components by kind.
TEST_F(WaypointsTest, SnappedPointAndAddressTexts)
{
    const std::vector<uint64> ids = Put({{5, 0, u"Main Street", 0}});
    TWayPoint waypoint = WaypointAt(0, 30);
    ASSERT_EQ(CRoutingEngine::SetWaypointData(&waypoint, Tools(), nullptr, 100), ids[0]);
    const pz::Vec2<int> expected = At(5, 30);
    EXPECT_NEAR(waypoint.GetCoordinateOnLink().x, expected.x, 2);
    EXPECT_NEAR(waypoint.GetCoordinateOnLink().y, expected.y, 2);
    ASSERT_TRUE(waypoint.GetRouteWpt());
    EXPECT_NEAR(waypoint.GetRouteWpt()->GetPositionOnLink(), 90.0 / 120.0, 0.02);
    const struct {
        int field;
        const char16_t* text;
    } fields[] = {{13, u"Austria"}, {11, u"L1"}, {10, u"L2"}, {9, u"L3"}, {8, u"L4"}, {5, u"Main Street"},
                  {12, u""},        {7, u""},   {6, u""}};
    for (const auto& f : fields)
        EXPECT_EQ(Text(waypoint.GetAddressField(f.field)), f.text) << f.field;
}

// A waypoint without a name is named after the road's area, or after its position outside any.
TEST_F(WaypointsTest, UnnamedRoadNamesTheWaypoint)
{
    const struct {
        int area;
        bool named;
        std::u16string expected; // empty: the position as text
    } cases[] = {{0, false, kUnnamed}, {-1, false, u""}, {0, true, u"Home"}, {-1, true, u"Home"}};
    for (const auto& c : cases) {
        const std::vector<uint64> ids = Put({{5, 0, nullptr, c.area}});
        TWayPoint waypoint = WaypointAt(0, 0);
        if (c.named)
            waypoint.SetName(u"Home");
        ASSERT_EQ(CRoutingEngine::SetWaypointData(&waypoint, Tools(), nullptr, 100), ids[0]) << c.area;
        pz::StringW expected(c.expected.c_str());
        if (c.expected.empty())
            CHelperFunctions::WgsToText(waypoint.GetCoordinate(), expected);
        EXPECT_EQ(Text(waypoint.GetName()), Text(expected)) << c.area << " " << c.named;
        EXPECT_TRUE(waypoint.GetAddressField(TWayPoint::kStreetField).IsEmpty());
    }
}

TEST_F(WaypointsTest, RefusedWaypoints)
{
    Put({{5, 0, u"Main Street", 0}, {-25, 0, u"Side Street", 4000}});
    {
        // Nothing within the growing search's reach.
        qortest::ScopedCaptureLog log;
        TWayPoint far = WaypointAt(0, 6000);
        EXPECT_EQ(CRoutingEngine::SetWaypointData(&far, Tools(), nullptr, 0), 0u);
        EXPECT_TRUE(log.Matching("<Routing>").empty());
    }
    {
        // The road's area cannot be read: the road's own decode already fails on it.
        qortest::ScopedCaptureLog log;
        TWayPoint waypoint = WaypointAt(-30, 0);
        EXPECT_EQ(CRoutingEngine::SetWaypointData(&waypoint, Tools(), nullptr, 100), 0u);
        EXPECT_EQ(log.Matching("<Routing><CRoutingEngine::SetWaypointData> FindNearestMapObjects failed!").size(), 1u);
        EXPECT_TRUE(waypoint.GetAddressField(TWayPoint::kStreetField).IsEmpty());
    }
    {
        // Tools without a reader find nothing.
        qortest::ScopedCaptureLog log;
        const pz::shared_ptr<CDBTools> bare =
            CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), pz::shared_ptr<DBReader::CDBReader>());
        TWayPoint waypoint = WaypointAt(0, 0);
        EXPECT_EQ(CRoutingEngine::SetWaypointData(&waypoint, bare.get(), nullptr, 100), 0u);
        EXPECT_EQ(log.Matching("<Routing><CRoutingEngine::SetWaypointData> FindNearestMapObjects failed!").size(), 1u);
    }
    // An engine without tools snaps nothing.
    CRoutingEngine unbound(nullptr);
    TWayPoint waypoint = WaypointAt(0, 0);
    EXPECT_EQ(unbound.SetWaypointData(&waypoint, 100), 0u);
}

// A road 10,001 m away or farther is refused, one nearer taken: each position half a metre apart
// is set beside the distance the nearest-road search itself reports.
TEST_F(WaypointsTest, RoadsFromTenThousandAndOneMetresAreRefused)
{
    const std::vector<uint64> ids = Put({{5, 0, u"Main Street", 0}});
    std::vector<int> seen;
    for (int halfMetres = 2 * 9998; halfMetres <= 2 * 10003; ++halfMetres) {
        TWayPoint waypoint = WaypointAt(5 - halfMetres / 2.0, 0);
        DBReader::TLinkAllDataEx link(Tools()->GetReaderPtr());
        int distance = INT_MAX, segment = INT_MAX;
        ASSERT_TRUE(Tools()->FindNearestMapObjects(waypoint.GetCoordinate(), &link, distance, segment, 2, 0xFFFFFFFFu,
                                                   10100, CDBTools::TExternalFilter()));
        seen.push_back(distance);
        EXPECT_EQ(CRoutingEngine::SetWaypointData(&waypoint, Tools(), nullptr, 10100), distance >= 10001 ? 0u : ids[0])
            << distance;
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), 10000), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 10001), seen.end());
}

// The engine's list snaps what it is given with the engine's routing tools and preferences.
TEST_F(WaypointsTest, ListSnapsInsertedWaypoints)
{
    const std::vector<uint64> ids = Put({{5, 0x2A0, u"Footpath", 0}, {-25, 0, u"Main Street", 0}});
    ToolsEngine engine(m_Toolbox.m_pTools);
    EXPECT_EQ(engine.Waypoints()->Add(WaypointAt(0, 10)), ids[0]);
    qortest::ScopedRoutePipeline pipeline;
    ModePreferences car(qor::ERouteTransportMode_Car);
    ASSERT_TRUE(engine.SetPreferences(&car, nullptr, 0, pz::Time()));
    EXPECT_EQ(engine.Waypoints()->Add(WaypointAt(0, 10)), ids[1]);
    ASSERT_EQ(engine.Waypoints()->GetCount(), 2);
    EXPECT_EQ(Text(engine.Waypoints()->GetWaypoint(1)->GetAddressField(TWayPoint::kStreetField)), u"Main Street");
}

// The address fields that a waypoint keeps, each in its own text, carried whole by a copy; the
// fields it does not keep read empty whatever was set.
class WaypointRecordTest : public qortest::PlatformTest {};

TEST_F(WaypointRecordTest, AddressFieldsAndCopies)
{
    const struct {
        int field;
        pz::StringW TWayPoint::*text;
    } kept[] = {{5, &TWayPoint::m_street},      {6, &TWayPoint::m_streetNumber}, {7, &TWayPoint::m_postalCode},
                {8, &TWayPoint::m_settlement},  {9, &TWayPoint::m_city},         {10, &TWayPoint::m_county},
                {11, &TWayPoint::m_state},      {13, &TWayPoint::m_country},     {15, &TWayPoint::m_district}};
    TWayPoint source;
    source.SetName(pz::StringW(u"Home"));
    source.m_description = pz::StringW(u"Blue door");
    for (const auto& k : kept)
        source.SetAddressField(k.field, pz::StringW(std::u16string(u"field ").append(1, char16_t(u'a' + k.field)).c_str()));
    for (int field : {-1, 0, 1, 2, 3, 4, 12, 14, 16}) {
        source.SetAddressField(field, pz::StringW(u"lost"));
        EXPECT_TRUE(source.GetAddressField(field).IsEmpty()) << field;
    }
    TWayPoint assigned;
    assigned = source;
    const TWayPoint copied(source);
    for (const TWayPoint* w : {static_cast<const TWayPoint*>(&assigned), &copied}) {
        EXPECT_EQ(std::u16string(w->GetName().GetString()), u"Home");
        EXPECT_EQ(std::u16string(w->m_description.GetString()), u"Blue door");
        for (const auto& k : kept) {
            const std::u16string expected = std::u16string(u"field ").append(1, char16_t(u'a' + k.field));
            EXPECT_EQ(std::u16string(w->GetAddressField(k.field).GetString()), expected) << k.field;
            EXPECT_EQ(std::u16string((w->*k.text).GetString()), expected) << k.field;
        }
        ASSERT_TRUE(w->GetRouteWpt());
        EXPECT_NE(w->GetRouteWpt().get(), source.GetRouteWpt().get());
    }
}

} // namespace RoutingEngineWaypoints_test
} // namespace
