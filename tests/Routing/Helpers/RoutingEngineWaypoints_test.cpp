// Waypoints snapped onto the roads of a written map: the link, the point on it, the street and
// the administrative texts; the waypoint records and the engine's list of them.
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
#include <Routing/Helpers/RoutingHelpers.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutePipelineFakes.h"
#include "support/StringReaderTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>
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

// Attaching snaps the list's copy, never the caller's record; the GPS waypoint is attached the
// same way, its old street text dropped first.
TEST_F(WaypointsTest, AttachSnapsTheInsertedCopyAndTheGPSWaypoint)
{
    Put({{5, 0x2A0, u"Footpath", 0}, {-25, 0, u"Main Street", 0}});
    ToolsEngine engine(m_Toolbox.m_pTools);
    CWaypointsList& list = *engine.Waypoints();
    const TWayPoint source = WaypointAt(0, 10);
    ASSERT_TRUE(list.InsertWaypoint(source, 0, false));
    ASSERT_TRUE(list.InsertWaypoint(source, 1, true));
    EXPECT_TRUE(Text(list.GetWaypoint(0)->GetAddressField(TWayPoint::kStreetField)).empty());
    EXPECT_EQ(Text(list.GetWaypoint(1)->GetAddressField(TWayPoint::kStreetField)), u"Footpath");
    EXPECT_NE(list.GetWaypoint(1)->GetCoordinateOnLink(), pz::Vec2<int>(0, 0));
    EXPECT_TRUE(Text(source.GetAddressField(TWayPoint::kStreetField)).empty());
    EXPECT_EQ(source.GetCoordinateOnLink(), pz::Vec2<int>(0, 0));

    TWayPoint position = WaypointAt(0, 10);
    position.SetName(pz::StringW(u"Here"));
    const_cast<TWayPoint*>(list.GetGPSWaypoint())->SetAddressField(TWayPoint::kStreetField, pz::StringW(u"Old"));
    EXPECT_TRUE(list.InsertGPSWaypoint(position));
    const TWayPoint* gps = list.GetGPSWaypoint();
    EXPECT_EQ(Text(gps->GetName()), u"Here");
    EXPECT_EQ(gps->GetCoordinate(), position.GetCoordinate());
    EXPECT_EQ(Text(gps->GetAddressField(TWayPoint::kStreetField)), u"Footpath");
    EXPECT_EQ(list.GetCount(), 2);
}

// A trip file keeps no link data: loading into an engine's list attaches every waypoint again,
// while its coordinate, icon and name are the file's.
TEST_F(WaypointsTest, LoadedTripWaypointsAreAttachedAgain)
{
    Put({{5, 0x2A0, u"Footpath", 0}});
    CWaypointsList source;
    TWayPoint saved = WaypointAt(0, 10);
    saved.SetIcon(7);
    saved.SetName(pz::StringW(u"Here"));
    ASSERT_TRUE(source.InsertWaypoint(saved, 0, false));
    QTemporaryDir dir;
    const pz::StringW path((dir.path() + "/trip.wpt").toStdU16String().c_str());
    qortest::NeutralRoutePreferences prefs;
    ASSERT_EQ(source.Save(path, false, &prefs), CWaypointsList::eSaved);

    ToolsEngine engine(m_Toolbox.m_pTools);
    ASSERT_TRUE(engine.Waypoints()->Load(path, &prefs));
    ASSERT_EQ(engine.Waypoints()->GetCount(), 1);
    const TWayPoint& loaded = *engine.Waypoints()->GetWaypoint(0);
    EXPECT_EQ(loaded.GetCoordinate(), saved.GetCoordinate());
    EXPECT_EQ(loaded.GetIcon(), 7u);
    EXPECT_EQ(Text(loaded.GetName()), u"Here");
    EXPECT_EQ(Text(loaded.GetAddressField(TWayPoint::kStreetField)), u"Footpath");
    EXPECT_NE(loaded.GetCoordinateOnLink(), pz::Vec2<int>(0, 0));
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

// A waypoint's positions and icon live in its route waypoint, made on first need.
TEST_F(WaypointRecordTest, PositionsLiveInTheRouteWaypoint)
{
    TWayPoint fresh;
    EXPECT_FALSE(fresh.IsSet());
    {
        // IsSet made no route waypoint, so the next accessor must ask the heap for one.
        qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(fresh.GetRouteWpt());
    }
    TWayPoint w;
    w.SetCoordinate(pz::Vec2<int>(1234567, -7654321));
    w.SetCoordinateOnLink(pz::Vec2<int>(1234500, -7654300));
    w.SetIcon(42);
    EXPECT_TRUE(w.IsSet());
    CCoordinate expected;
    expected.AssignN(pz::Vec2<int>(1234567, -7654321));
    const pz::shared_ptr<IRouteWaypoint> r = w.GetRouteWpt();
    EXPECT_DOUBLE_EQ(r->GetCoordinate().GetLatitude(), expected.GetLatitude());
    EXPECT_DOUBLE_EQ(r->GetCoordinate().GetLongitude(), expected.GetLongitude());
    EXPECT_EQ(w.GetCoordinate(), pz::Vec2<int>(1234567, -7654321));
    EXPECT_EQ(w.GetCoordinateOnLink(), pz::Vec2<int>(1234500, -7654300));
    EXPECT_EQ(r->GetIcon(), 42u);
    EXPECT_EQ(r->GetRouteID(), 0u);
}

// A copy never shares the route waypoint: a source without one gets one on the way, and later
// changes on either side stay on that side.
TEST_F(WaypointRecordTest, CopiesOwnTheirRouteWaypoint)
{
    const TWayPoint bare;
    const TWayPoint fromBare(bare);
    ASSERT_TRUE(bare.GetRouteWpt());
    ASSERT_TRUE(fromBare.GetRouteWpt());
    EXPECT_NE(bare.GetRouteWpt().get(), fromBare.GetRouteWpt().get());

    TWayPoint source;
    source.SetCoordinate(pz::Vec2<int>(10, 20));
    source.GetRouteWpt()->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
    TWayPoint target(pz::Vec2<int>(1, 1));
    target = source;
    EXPECT_EQ(target.GetCoordinate(), pz::Vec2<int>(10, 20));
    EXPECT_TRUE(target.GetRouteWpt()->GetCustomFlagSet(IRouteWaypoint::EFTrackEnd));
    target.SetCoordinate(pz::Vec2<int>(30, 40));
    target.SetIcon(7);
    EXPECT_EQ(source.GetCoordinate(), pz::Vec2<int>(10, 20));
    EXPECT_NE(source.GetIcon(), 7u);

    const IRouteWaypoint* owned = target.GetRouteWpt().get();
    const TWayPoint moved(std::move(target));
    EXPECT_EQ(moved.GetRouteWpt().get(), owned);
    EXPECT_EQ(moved.GetCoordinate(), pz::Vec2<int>(30, 40));
}

class Listener : public CRoutingEngine::IListener {
public:
    void WaypointsUpdated() override { ++waypoints; }
    void RouteUpdated() override {}
    int waypoints = 0;
};

// An engine without map tools: attaching finds no road, and its path links are set in the open.
class BareEngine : public CRoutingEngine {
public:
    explicit BareEngine(IListener* listener = nullptr) : CRoutingEngine(listener) {}
    using CRoutingEngine::m_pathLinks;
};

class WaypointsListTest : public qortest::PlatformTest {
protected:
    static TWayPoint At(int x, const char16_t* name = u"")
    {
        TWayPoint w;
        w.SetCoordinate(pz::Vec2<int>(x, 2 * x));
        w.SetName(pz::StringW(name));
        return w;
    }
    static std::vector<int> Xs(const CWaypointsList& list)
    {
        std::vector<int> xs;
        for (int i = 0; i < list.GetCount(); ++i)
            xs.push_back(list.GetWaypoint(i)->GetCoordinate().x);
        return xs;
    }
};

TEST_F(WaypointsListTest, InsertionPlacesAndInvalidIndices)
{
    const struct {
        int index;
        std::vector<int> xs;
        bool logged;
    } cases[] = {
        {-3, {9, 1, 2}, true}, {0, {9, 1, 2}, false}, {1, {1, 9, 2}, false},
        {2, {1, 2, 9}, false}, {7, {1, 2, 9}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CWaypointsList list(nullptr);
        ASSERT_TRUE(list.InsertWaypoint(At(1), 0, false));
        ASSERT_TRUE(list.InsertWaypoint(At(2), 1, false));
        EXPECT_FALSE(list.GetWaypoint(-1));
        EXPECT_FALSE(list.GetWaypoint(list.GetCount()));
        EXPECT_FALSE(list.GetWaypointRef(unsigned(list.GetCount())));
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(list.InsertWaypoint(At(9), c.index, false));
        EXPECT_EQ(Xs(list), c.xs);
        const std::vector<qortest::LogLine> lines =
            log.Matching("InsertWaypoint> Invalid insertion index(" + std::to_string(c.index) + ")!");
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u);
        const std::vector<std::string> asserts = qortest::AssertionLines(log, true);
        ASSERT_EQ(asserts.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(lines[0].text.find("<Routing><"), std::string::npos) << lines[0].text;
            EXPECT_NE(asserts[0].find("InsertWaypoint|false|RoutingEngineWaypoints.cpp:"), std::string::npos)
                << asserts[0];
        }
    }
}

// The listener hears every insertion and deletion, but not the list emptied nor a refusal.
TEST_F(WaypointsListTest, ListenerAndRefusedMemory)
{
    Listener listener;
    BareEngine engine(&listener);
    CWaypointsList& list = *engine.Waypoints();
    ASSERT_TRUE(list.InsertWaypoint(At(1), 0, false));
    ASSERT_TRUE(list.InsertWaypoint(At(2), 1, true));
    EXPECT_EQ(listener.waypoints, 2);
    EXPECT_FALSE(list.DeleteWaypoint(2));
    EXPECT_FALSE(list.DeleteWaypoint(-1));
    EXPECT_EQ(listener.waypoints, 2);
    EXPECT_TRUE(list.DeleteWaypoint(0));
    EXPECT_EQ(Xs(list), std::vector<int>{2});
    EXPECT_EQ(listener.waypoints, 3);
    list.DeleteAllWaypoints();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(listener.waypoints, 3);

    // A node of the list is the largest block an insertion asks for: refuse it at the front
    // until the list needs a new one.
    bool refused = false;
    for (int k = 0; k < 12 && !refused; ++k) {
        const int before = list.GetCount();
        const int heard = listener.waypoints;
        bool inserted;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(5 * sizeof(TWayPoint)));
            inserted = list.InsertWaypoint(At(100 + k), 0, false);
        }
        if (!inserted) {
            refused = true;
            EXPECT_EQ(list.GetCount(), before);
            EXPECT_EQ(listener.waypoints, heard);
        } else {
            EXPECT_EQ(list.GetCount(), before + 1);
        }
    }
    EXPECT_TRUE(refused);
}

TEST_F(WaypointsListTest, GPSWaypointComparisonAndAssignment)
{
    CWaypointsList own(nullptr);
    EXPECT_TRUE(own.InsertGPSWaypoint(At(5, u"Here")));
    EXPECT_FALSE(own.GetGPSWaypoint());
    EXPECT_EQ(own.GetCount(), 0);

    BareEngine engine;
    CWaypointsList& list = *engine.Waypoints();
    const_cast<TWayPoint*>(list.GetGPSWaypoint())->SetAddressField(TWayPoint::kStreetField, pz::StringW(u"Old"));
    EXPECT_TRUE(list.InsertGPSWaypoint(At(5, u"Here")));
    EXPECT_EQ(std::u16string(list.GetGPSWaypoint()->GetName().GetString()), u"Here");
    EXPECT_TRUE(list.GetGPSWaypoint()->GetAddressField(TWayPoint::kStreetField).IsEmpty());
    EXPECT_EQ(list.GetGPSWaypoint()->GetCoordinate(), pz::Vec2<int>(5, 10));
    EXPECT_EQ(list.GetCount(), 0);

    ASSERT_TRUE(own.InsertWaypoint(At(1, u"A"), 0, false));
    ASSERT_TRUE(own.InsertWaypoint(At(2, u"B"), 1, false));
    own.GetTripName() = pz::StringW(u"Trip");
    ASSERT_TRUE(list.InsertWaypoint(At(7), 0, false));
    const TWayPoint* gps = list.GetGPSWaypoint();
    list = own;
    EXPECT_EQ(list.GetGPSWaypoint(), gps) << "the engine binding stays";
    EXPECT_EQ(Xs(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::u16string(list.GetTripName().GetString()), u"Trip");
    EXPECT_NE(list.GetWaypoint(0)->GetRouteWpt().get(), own.GetWaypoint(0)->GetRouteWpt().get());

    CWaypointsList renamed(nullptr);
    ASSERT_TRUE(renamed.InsertWaypoint(At(1, u"Other"), 0, false));
    ASSERT_TRUE(renamed.InsertWaypoint(At(2, u"Names"), 1, false));
    EXPECT_TRUE(renamed == own);
    ASSERT_TRUE(renamed.DeleteWaypoint(1));
    EXPECT_FALSE(renamed == own);
    ASSERT_TRUE(renamed.InsertWaypoint(At(3), 1, false));
    EXPECT_FALSE(renamed == own);
}

TEST_F(WaypointsListTest, NavigationWaypoints)
{
    Listener listener;
    BareEngine engine(&listener);
    CWaypointsList& list = *engine.Waypoints();
    EXPECT_FALSE(list.ConvertNavigationWaypoints(true));
    ASSERT_TRUE(list.InsertWaypoint(At(1), 0, false));
    ASSERT_TRUE(list.InsertWaypoint(At(2), 1, false));
    EXPECT_TRUE(list.ConvertNavigationWaypoints(true));
    EXPECT_EQ(Xs(list), std::vector<int>{2});

    // No route yet: there is no first link to take a departure from.
    const int heard = listener.waypoints;
    EXPECT_FALSE(list.ConvertNavigationWaypoints(false));
    EXPECT_EQ(Xs(list), std::vector<int>{2});
    EXPECT_EQ(listener.waypoints, heard);
    CWaypointsList own(nullptr);
    EXPECT_FALSE(own.ConvertNavigationWaypoints(false));

    // The path links run from the route's last link to its first.
    engine.m_pathLinks.resize(3);
    engine.m_pathLinks[0].m_firstPoint = pz::Vec2<int>(900, 900);
    engine.m_pathLinks[2].m_firstPoint = pz::Vec2<int>(40, 50);
    list.GetWaypointRef(0)->GetRouteWpt()->SetType(IRouteWaypoint::ETRouteDestination);
    EXPECT_TRUE(list.ConvertNavigationWaypoints(false));
    ASSERT_EQ(list.GetCount(), 2);
    const TWayPoint* departure = list.GetWaypoint(0);
    EXPECT_EQ(departure->GetCoordinate(), pz::Vec2<int>(40, 50));
    EXPECT_EQ(departure->GetCoordinateOnLink(), pz::Vec2<int>(40, 50));
    EXPECT_EQ(departure->GetRouteWpt()->GetType(), IRouteWaypoint::ETRouteDeparture);
    EXPECT_EQ(listener.waypoints, heard + 1);
}

} // namespace RoutingEngineWaypoints_test
} // namespace
