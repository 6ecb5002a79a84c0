// The routing engine's exports (route files, coordinate lines, the JSON route) and its route texts,
// on engines whose described routes, path segments and waypoints the tests set in the open. The
// geographic encoders are the recording fakes, which keep the items they are given.
#include <Routing/RoutingEngine.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>
#include <Routing/TerrainProfile.h>

#include "support/CaptureLog.h"
#include "support/CommaLocale.h"
#include "support/DescribedRouteFakes.h"
#include "support/FakeLanguageUtils.h"
#include "support/GeoCodecFakes.h"
#include "support/PlatformFixture.h"
#include "support/RoutePipelineFakes.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RoutingEngineExport_test {

using qortest::ModeRoutePreferences;

// Engine units in one degree. 11.25 degrees become 36000000 and 180 degrees 576000000, so every
// longitude and latitude fits a 32-bit int.
constexpr double kUnits = 3200000.0;

using qortest::described::Description;
using qortest::described::DescribedRoute;
using qortest::described::Element;
using qortest::described::Link;
using qortest::described::Segment;
using qortest::described::Totals;
using qortest::described::Unowned;

// Degrees, latitude first.
using TShape = std::vector<std::pair<double, double>>;

// The route: one link per shape (length 100 m each unless given), every link in one route element
// of one leg, after the leg's departure element.
DescribedRoute& Describe(DescribedRoute& route, const std::vector<TShape>& shapes, uint32 time, uint32 length,
                         uint64 firstId = 1)
{
    // Everything is appended, so the route should be fresh. Afterwards elements[0] is the
    // departure and elements[1] holds the links; the tests below address the elements by these
    // positions. The totals are taken as given and not summed from the links.
    Description& d = route.description;
    d.totals.time = time;
    d.totals.length = length;
    d.AddSegment();
    d.AddElement();
    d.AddElement();
    for (size_t i = 0; i < shapes.size(); ++i) {
        Link& link = d.AddLink();
        link.id = firstId + i;
        // The length is independent of the shape and of the route's total. Two links add up to 200
        // m here even when a test gives the route 150 m, which shows which of the figures an
        // export goes by.
        link.totals.length = 100;
        for (const auto& p : shapes[i]) {
            // The pair is latitude first, the vector x (longitude) first, so the two swap places
            // here. Rounding rather than truncating keeps a product that lands just below a whole
            // number; -179.000001 gives -572800003, which still prints as -179.000001 with six
            // decimals.
            link.shape.push_back(pz::Vec2<int>(int(std::lround(p.second * kUnits)), int(std::lround(p.first * kUnits))));
        }
    }
    return route;
}

// Preferences data with the result details, unit system and routing parameters of the case.
class ExportPreferencesData : public qortest::ExecutePreferencesData {
public:
    // Hands out the address of the member, so a change a test makes to parameters is seen at the
    // next request.
    const IRoutingParameters* GetRoutingParameters() const override { return &parameters; }
    int GetUnitSystem() const override { return unitSystem; }
    CDefRoutingParams parameters;
    int unitSystem = 0;
};

// Answers data() with its own public prefs, so a test can change result details or unit system
// between two exports of the same engine.
class ExportPreferencesModule : public qortest::ExecutePreferencesModule {
public:
    ExportPreferencesModule() : qortest::ExecutePreferencesModule(nullptr) {}
    const IRoutePreferencesData& data() const override { return prefs; }
    ExportPreferencesData prefs;
};

// An engine whose route, waypoints, path segments and alternatives are put in place directly, so
// no route has to be calculated before an export. The using declarations make the inherited
// members reachable from the tests.
class Engine : public CRoutingEngine {
public:
    explicit Engine(qor::ERouteTransportMode mode = qor::ERouteTransportMode_Car) : CRoutingEngine(nullptr)
    {
        // Members with default initialisers are built before this body runs, so both preferences
        // and module exist when the base's pointers are set to them.
        preferences.transportMode = mode;
        // The base points into this very object. An engine is therefore held through a pointer and
        // not copied, as a copy would go on reading the preferences of its source.
        m_pPreferences = &preferences;
        m_prefModule = module;
    }
    // Replaces the route the engine had. The reference stays good while m_baseRoute holds this
    // route, so one from an earlier call should not be used after the next.
    DescribedRoute& NewRoute()
    {
        const pz::shared_ptr<DescribedRoute> route = pz::make_shared<DescribedRoute>();
        m_baseRoute = route;
        return *route;
    }
    // The cast is unchecked: it needs an earlier NewRoute() on this engine, which is what puts a
    // DescribedRoute in m_baseRoute.
    DescribedRoute& Route() { return static_cast<DescribedRoute&>(*m_baseRoute); }
    void AddWaypoint(const char* name, int x, int y) { qortest::described::AddWaypoint(m_waypoints, name, x, y); }
    void ClearWaypoints()
    {
        CWaypointsList empty;
        m_waypoints = empty;
    }
    // An alternative is a whole engine of its own with a route of one link and two points, in the
    // transport mode this engine has at the time of the call. The list shares ownership, so the
    // returned reference outlives this function.
    Engine& AddAlternative(uint32 time, uint32 length)
    {
        const pz::shared_ptr<Engine> alternative = pz::make_shared<Engine>(preferences.transportMode);
        Describe(alternative->NewRoute(), {{{1.0, 2.0}, {1.5, 2.5}}}, time, length);
        m_AltRoutes.push_back(alternative);
        return *alternative;
    }
    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_pathSegments;

    // The engine reads these through a pointer, so a test may change transport mode or route type
    // between calls without making a new engine.
    ModeRoutePreferences preferences;
    const pz::shared_ptr<ExportPreferencesModule> module = pz::make_shared<ExportPreferencesModule>();
};

// The whole content of a stream from its start, whatever position it was left at. Seeking and
// reading move the position, so they are done on a copy and the caller's stream can be const. An
// empty stream gives an empty string.
std::string Text(const pz::BinMem& stream)
{
    pz::BinMem copy(stream);
    copy.SeekStart();
    std::string text(size_t(copy.GetSize()), '\0');
    copy.Read(&text[0], (unsigned long)(text.size()));
    return text;
}


// Holds the engine and the recording codecs for each test. Both are made after the platform is up
// and released before it goes down, so a derived fixture calls this SetUp first and this TearDown
// last.
class RoutingEngineExportTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pEngine.reset(new Engine);
        m_pCodecs.reset(new qortest::GeoCodecFakes);
    }
    // Everything made on the platform's heap goes before the platform does.
    void TearDown() override
    {
        m_pEngine.reset();
        m_pCodecs.reset();
        m_pPipeline.reset();
        qortest::PlatformTest::TearDown();
    }
    Engine& E() { return *m_pEngine; }
    // Two waypoints and a route of two links whose shapes share their joint point.
    void TwoLinkRoute()
    {
        // The second waypoint lies at one degree east and north, which is 3200000 units on both
        // axes.
        E().AddWaypoint("A", 0, 0);
        E().AddWaypoint("B", 3200000, 3200000);
        // The joint point 48.2, 11.25 stands in both shapes and is expected twice in the exports.
        // The last point brings negative values and a sixth decimal that must survive the
        // conversion.
        Describe(E().NewRoute(), {{{48.1, 11.5}, {48.2, 11.25}}, {{48.2, 11.25}, {-0.5, -179.000001}}}, 600, 150);
    }
    // The k-th track of the latest export. Item 0 is the route item with the waypoints, so the
    // tracks begin at item 1. The cast does not check the type, and an export must have been
    // recorded before.
    const geoparser::TTrack& Track(size_t k)
    {
        return static_cast<const geoparser::TTrack&>(*m_pCodecs->m_Items.back()[k + 1]);
    }

    // Built together with the fixture object and thus before SetUp, whereas the engine and the
    // codecs wait until the platform has been set up.
    std::unique_ptr<qortest::ScopedRoutePipeline> m_pPipeline{new qortest::ScopedRoutePipeline};
    std::unique_ptr<Engine> m_pEngine;
    std::unique_ptr<qortest::GeoCodecFakes> m_pCodecs;
};

// ---- Route files ----

TEST_F(RoutingEngineExportTest, FormatCodesChooseTheEncoderAndEveryOtherCodeGivesGpx)
{
    TwoLinkRoute();
    // Codes 7 and -1 stand for the unknown ones on either side of the range. Code 4 is left out
    // because it writes coordinate lines and uses no encoder.
    const struct {
        int code;
        geoparser::EFileType type;
    } cases[] = {{0, geoparser::GPX},     {1, geoparser::KML}, {2, geoparser::NMEA},
                 {3, geoparser::GeoJSON}, {7, geoparser::GPX}, {-1, geoparser::GPX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The recorder collects over all exports of the test; without clearing, the check for
        // exactly one written file would hold in the first round only.
        m_pCodecs->m_Written.clear();
        pz::BinMem stream;
        EXPECT_TRUE(E().Export(stream, c.code));
        ASSERT_EQ(m_pCodecs->m_Written.size(), 1u);
        EXPECT_EQ(m_pCodecs->m_Written[0].type, c.type);
        // What the encoder writes must reach the caller's stream unchanged, with nothing before or
        // after it.
        EXPECT_EQ(Text(stream), m_pCodecs->m_WriteBytes);
    }
}

TEST_F(RoutingEngineExportTest, RouteItemHoldsDepartureViasAndDestination)
{
    Describe(E().NewRoute(), {{{1.0, 2.0}, {1.1, 2.1}}}, 60, 100);
    const struct {
        std::vector<const char*> names;
        std::vector<std::string> texts;
    } cases[] = {
        {{"A", "B", "C"}, {"departure: A", "via: B", "destination: C"}},
        {{"A", "B", "C", "D"}, {"departure: A", "via: B", "via: C", "destination: D"}},
        {{"A", "B"}, {"departure: A", "destination: B"}},
        {{"Ä"}, {"departure: Ä", "destination: Ä"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.back());
        E().ClearWaypoints();
        int k = 0;
        for (const char* name : c.names) {
            // Each waypoint gets its own position, (0, 0), (1000, -2000), (2000, -4000) and so on,
            // so that a point taken from the wrong waypoint is noticed.
            E().AddWaypoint(name, 1000 * k, -2000 * k);
            ++k;
        }
        pz::BinMem stream;
        ASSERT_TRUE(E().Export(stream, 0));
        const auto& items = m_pCodecs->m_Items.back();
        ASSERT_EQ(items.size(), 2u);
        ASSERT_EQ(items[0]->m_type, geoparser::Route);
        const auto& points = static_cast<const geoparser::TRoute&>(*items[0]).m_coordinates;
        ASSERT_EQ(points.size(), c.texts.size());
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_TRUE(points[i].m_pointDescription);
            EXPECT_EQ(std::string(points[i].m_pointDescription->m_description.GetPtr()), c.texts[i]);
            EXPECT_TRUE(points[i].m_pointDescription->m_name.IsEmpty());
            EXPECT_FALSE(points[i].m_extraData);
            EXPECT_FALSE(points[i].m_dilution);
            // The last point belongs to the last waypoint, the others to the waypoint of the same
            // index. With one waypoint, point 1 maps to waypoint 0; with three, point 2 maps to
            // waypoint 2.
            const int w = i + 1 == points.size() ? int(c.names.size()) - 1 : int(i);
            EXPECT_EQ(points[i].m_position.x, 1000 * w);
            EXPECT_EQ(points[i].m_position.y, -2000 * w);
        }
    }
}

TEST_F(RoutingEngineExportTest, TracksFollowTheRouteOrderExceptForPublicTransport)
{
    // The engine's own route takes 300 s, the alternatives 100 s and 200 s. Car and pedestrian
    // tracks are sorted by time; public transport keeps the own route first and then the
    // alternatives in list order.
    const struct {
        qor::ERouteTransportMode mode;
        std::vector<uint32> times; // in the order of the tracks
    } cases[] = {
        {qor::ERouteTransportMode_Car, {100, 200, 300}},
        {qor::ERouteTransportMode_Pedestrian, {100, 200, 300}},
        {qor::ERouteTransportMode_PublicTransport, {300, 100, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        m_pEngine.reset(new Engine(c.mode));
        E().AddWaypoint("A", 0, 0);
        // The lengths rank differently from the times: sorting by length would give 200, 300, 100.
        // The expected order can therefore come from the times alone.
        Describe(E().NewRoute(), {{{1.0, 2.0}, {1.5, 2.5}}}, 300, 3000);
        E().AddAlternative(100, 5000);
        // An empty entry among the alternatives is passed over and takes no number: one route item
        // and three tracks make the four items expected.
        E().m_AltRoutes.push_back(nullptr);
        E().AddAlternative(200, 1000);
        pz::BinMem stream;
        ASSERT_TRUE(E().Export(stream, 0));
        ASSERT_EQ(m_pCodecs->m_Items.back().size(), 4u);
        // Names go by place in the file and not by origin. For a car the "optimal" track is the
        // 100 s alternative, and the engine's own route comes last as alternative 2.
        const char* names[] = {"Pellucor optimal track", "Pellucor alternative track 1", "Pellucor alternative track 2"};
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(std::string(Track(k).m_name.GetPtr()), names[k]);
            EXPECT_EQ(Track(k).m_travelTime, c.times[k]);
            EXPECT_EQ(Track(k).m_coordinates.size(), 2u);
        }
    }
}

TEST_F(RoutingEngineExportTest, TrackWithoutLegOrRouteElementHasNoPoints)
{
    E().AddWaypoint("A", 0, 0);
    DescribedRoute& route = Describe(E().NewRoute(), {{{1.0, 2.0}, {1.5, 2.5}}}, 70, 80);
    pz::BinMem stream;
    // The leg remains but has no elements. The track is still written, with time and distance from
    // the route's totals, and merely has no points.
    route.description.segments[0].elements.clear();
    ASSERT_TRUE(E().Export(stream, 0));
    EXPECT_TRUE(Track(0).m_coordinates.empty());
    EXPECT_EQ(Track(0).m_travelTime, 70u);
    EXPECT_EQ(Track(0).m_travelDistance, 80u);
    // Now the route has no leg at all, which must give the same empty track.
    route.description.segmentList.clear();
    ASSERT_TRUE(E().Export(stream, 0));
    EXPECT_TRUE(Track(0).m_coordinates.empty());
}

TEST_F(RoutingEngineExportTest, TrackPointsCarryTheElevationAtTheirDistanceOnlyWithAProfile)
{
    qortest::TileReader tiles;
    ASSERT_TRUE(tiles.IsValid());
    // The step of the elevation samples in metres, equal to the one given to the profile below.
    tiles.Reader().MapBaseValues()->ELEVATION_STEP = 10;
    E().m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &tiles.Reader());
    E().AddWaypoint("A", 0, 0);
    // Two links of 100 m each on the equator, 0.0005 degrees (about 56 m) a step; the route is
    // 150 m long, so the second link's points lie at 100 and 150 (not 156).
    DescribedRoute& route =
        Describe(E().NewRoute(), {{{0.0, 0.0}, {0.0, 0.0005}}, {{0.0, 0.0005}, {0.0, 0.001}}}, 60, 150);
    pz::BinMem stream;
    ASSERT_TRUE(E().Export(stream, 0));
    // The database tools alone are not enough: as long as the route has no profile, no point gets
    // extra data.
    for (const geoparser::TCoordinate& p : Track(0).m_coordinates)
        EXPECT_FALSE(p.m_extraData);

    // Seventeen samples at 10 m a step reach 160 m, past the route's end at 150 m. They climb
    // evenly from 200 to 232, so a point looked up at a wrong distance shows a different altitude.
    route.description.profile.reset(new CTerrainProfile(10, 0.0f));
    for (int k = 0; k <= 16; ++k)
        route.description.profile->m_elevations.push_back(float(200 + 2 * k));
    // 1600 units are 0.0005 degrees, the distance from a link's first point to its second.
    const uint32 step = CWGS84Utils::GetDistMFromWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(1600, 0));
    // Needed for the last distance to prove anything: 100 plus a step above 50 exceeds 150, so the
    // last point is at 150 only if the distance is capped at the route's length.
    ASSERT_GT(step, 50u);
    // Inside a link the distance grows by the geometry, but the next link starts at the sum of the
    // link lengths: its first point is at 100 and not at the step of the first link's end, though
    // both have the same position.
    const int distances[] = {0, int(step), 100, 150};
    ASSERT_TRUE(E().Export(stream, 0));
    ASSERT_EQ(Track(0).m_coordinates.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        float expected = 0.0f;
        // The expected altitude comes from the engine's own lookup, where 0 means success. The
        // test thus checks which distance each point uses, not how samples are interpolated.
        ASSERT_EQ(E().GetElevation(distances[i], expected), 0);
        ASSERT_TRUE(Track(0).m_coordinates[i].m_extraData);
        EXPECT_EQ(Track(0).m_coordinates[i].m_extraData->m_altitude, double(expected));
    }
    // Without a sample step no elevation is had: every point holds the marker.
    tiles.Reader().MapBaseValues()->ELEVATION_STEP = 0;
    ASSERT_TRUE(E().Export(stream, 0));
    for (const geoparser::TCoordinate& p : Track(0).m_coordinates) {
        ASSERT_TRUE(p.m_extraData);
        // This is the float 1e-5 widened to double, written out so that the exact comparison
        // holds.
        EXPECT_EQ(p.m_extraData->m_altitude, 9.999999747378752e-6);
    }
    // The tools were made on the reader of the local tiles, which ends with this test, while the
    // engine lives until TearDown. They have to go first.
    E().m_dbTools.reset();
}

TEST_F(RoutingEngineExportTest, FailingOrMissingEncoderFailsTheExport)
{
    TwoLinkRoute();
    pz::BinMem stream;
    m_pCodecs->m_WriteResult = false;
    EXPECT_FALSE(E().Export(stream, 0));
    // Each failure is switched back before the next one, so every refused export has a single
    // cause.
    m_pCodecs->m_WriteResult = true;
    // A stream that cannot take the file.
    char buffer[2];
    // The stream lies over the two bytes of the local array and cannot grow beyond them.
    pz::BinMem full(buffer, sizeof buffer, true);
    EXPECT_FALSE(E().Export(full, 0));
    // Here the factory has no encoder to give, so the export fails before anything could be
    // encoded.
    m_pCodecs->m_HaveEncoder = false;
    EXPECT_FALSE(E().Export(stream, 1));
    // Without a route or a waypoint there is nothing to export.
    m_pCodecs->m_HaveEncoder = true;
    E().ClearWaypoints();
    EXPECT_FALSE(E().Export(stream, 0));
    // An engine with neither route nor waypoints. Code 4 shows that the coordinate lines refuse
    // this as well, not only the encoded files.
    Engine bare;
    EXPECT_FALSE(bare.Export(stream, 4));
}

// The real GPX writer's file of a route, read back by gpxpy: the route's waypoints with their
// texts, then one track per route holding its points and its travel extensions.
TEST_F(RoutingEngineExportTest, GpxExportReadsBackWithGpxpy)
{
    // Only a Python with the module can read the file back, so elsewhere the test is skipped and
    // not failed.
    if (std::system("/usr/bin/python3 -c 'import gpxpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-gpxpy is not installed";
    TwoLinkRoute();
    pz::BinMem recorded;
    // The first export goes to the recording fakes and yields the items to compare with; the
    // second, after the fakes are gone, is written by the real encoder from the same route.
    ASSERT_TRUE(E().Export(recorded, 0));
    // Taken by value: the recorder's own list goes with the codecs a few lines below, while the
    // items are needed until the end of the test.
    const auto items = m_pCodecs->m_Items.back();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0]->m_type, geoparser::Route);
    ASSERT_EQ(items[1]->m_type, geoparser::Track);
    // The factories answer with the codecs from here on.
    m_pCodecs.reset();
    pz::BinMem file;
    ASSERT_TRUE(E().Export(file, 0));

    const std::string dir = ::testing::TempDir();
    const std::string gpx = dir + "/route_export.gpx", script = dir + "/route_export_read.py";
    {
        // Both streams are temporaries, closed at the end of their statement, so the files are
        // complete on disk before the script is started.
        std::ofstream(gpx, std::ios::binary) << Text(file);
        std::ofstream(script) << "import sys, gpxpy\n"
                                 "g = gpxpy.parse(open(sys.argv[1]))\n"
                                 "for r in g.routes:\n"
                                 "    for p in r.points:\n"
                                 "        print('R %.8f %.8f %s' % (p.latitude, p.longitude, p.description))\n"
                                 "for t in g.tracks:\n"
                                 "    ext = {e.tag: e.text for e in t.extensions}\n"
                                 "    print('T %s %s' % (ext.get('travel_time_sec'), ext.get('travel_distance_m')))\n"
                                 "    for s in t.segments:\n"
                                 "        for p in s.points:\n"
                                 "            print('P %.8f %.8f' % (p.latitude, p.longitude))\n";
    }
    // Error output is merged in, so a Python traceback appears in the failure message instead of
    // being lost.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + gpx + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // Read to the end before pclose, so the script can finish writing and its exit code is its
        // own. Should popen fail, output stays empty and the comparison below fails.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    std::string expected;
    char line[256];
    for (const geoparser::TCoordinate& c : static_cast<const geoparser::TRoute&>(*items[0]).m_coordinates) {
        // Has to match the script's print format character by character: latitude (y) first, eight
        // decimals, then the description.
        std::snprintf(line, sizeof line, "R %.8f %.8f %s\n", c.m_position.y / kUnits, c.m_position.x / kUnits,
                      c.m_pointDescription->m_description.GetString());
        expected += line;
    }
    const geoparser::TTrack& track = static_cast<const geoparser::TTrack&>(*items[1]);
    expected += "T " + std::to_string(track.m_travelTime) + " " + std::to_string(track.m_travelDistance) + "\n";
    for (const geoparser::TCoordinate& c : track.m_coordinates) {
        std::snprintf(line, sizeof line, "P %.8f %.8f\n", c.m_position.y / kUnits, c.m_position.x / kUnits);
        expected += line;
    }
    EXPECT_EQ(output, expected);
    // The expected text is itself built from recorded items. This fixed line makes sure they held
    // the route's real totals, so that two equally wrong texts do not pass.
    EXPECT_NE(expected.find("T 600 150\n"), std::string::npos) << expected;
    std::remove(gpx.c_str());
    std::remove(script.c_str());
}

// ---- Coordinate lines ----

const char kTwoLinkLines[] = "48.100000,11.500000\n48.200000,11.250000\n48.200000,11.250000\n-0.500000,-179.000001\n";

TEST_F(RoutingEngineExportTest, LinesWriteEveryPointLatitudeFirstWithSixDecimalsInAnyLocale)
{
    TwoLinkRoute();
    // Must leave no trace in the output: the coordinate lines hold the engine's own route only.
    E().AddAlternative(10, 10);
    pz::BinMem stream;
    ASSERT_TRUE(E().Export(stream, 4));
    EXPECT_EQ(Text(stream), kTwoLinkLines);
    // No item reached the recording codecs, so this format is written without them.
    EXPECT_TRUE(m_pCodecs->m_Items.empty());

    const locale_t comma = qortest::CommaLocale();
    if (!comma)
        GTEST_SKIP() << "no comma locale (localedef missing)";
    std::string text;
    bool result = false;
    // A thread of its own confines the comma locale, so the rest of the test program keeps its
    // number format.
    std::thread([&] {
        qortest::ScopedThreadLocale scope(comma);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        // Proves that the locale is in force, as the test would show nothing otherwise. A failure
        // here leaves only the lambda; result is then still false and the checks after the join
        // fail too.
        ASSERT_STREQ(probe, "0,5");
        pz::BinMem commaStream;
        result = E().Export(commaStream, 4);
        text = Text(commaStream);
    }).join();
    EXPECT_TRUE(result);
    EXPECT_EQ(text, kTwoLinkLines);
}

TEST_F(RoutingEngineExportTest, LinesStopAtAFailedWriteKeepingWhatWasWritten)
{
    TwoLinkRoute();
    // The first line has 20 characters with its line break. 19 cuts inside it, 20 holds exactly
    // that line and fails on the second, and 45 holds two lines and five characters of the third.
    const size_t sizes[] = {19, 20, 45};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<char> buffer(size);
        pz::BinMem stream(buffer.data(), (unsigned long)size, true);
        EXPECT_FALSE(E().Export(stream, 4));
        // A write that does not fit still fills the space left, so the buffer holds the first
        // characters of the full text up to its very end.
        EXPECT_EQ(std::string(buffer.data(), size_t(stream.GetSize())), std::string(kTwoLinkLines).substr(0, size));
    }
}

// ---- JSON ----

std::string Json(Engine& engine, unsigned flags, bool* result = nullptr)
{
    pz::BinMem stream;
    // Format 3 is JSON, the one format of ExportV2 that these tests expect to succeed. The text is
    // returned on failure as well; result tells the two apart for callers that pass it.
    const bool ok = engine.ExportV2(stream, 3, flags);
    if (result)
        *result = ok;
    return Text(stream);
}

// The double as the JSON writer writes it.
std::string Number(double value)
{
    char text[40];
    // Twenty significant digits show the exact double: 12.346 is followed by zeros and then the
    // digits of its binary remainder.
    std::snprintf(text, sizeof text, "%.20g", value);
    std::string s = text;
    // A text of digits and minus signs alone would read as an integer, so it gets a fraction: 2
    // becomes "2.0" and negative zero "-0.0". A text with a point or an exponent is left as it is.
    if (s.find_first_not_of("-0123456789") == std::string::npos)
        s += ".0";
    return s;
}

// A route of two legs with a roundabout instruction, a named street and a terrain profile.
class JsonTest : public RoutingEngineExportTest {
protected:
    void SetUp() override
    {
        RoutingEngineExportTest::SetUp();
        TwoLinkRoute();
        Description& d = E().Route().description;
        // In degrees the corners are (-0.5, 1.0) and (2.0, 3.0), longitude first, which is the
        // order "bbox" is expected in.
        d.envelope = pz::Envelope<int>(pz::Vec2<int>(-1600000, 3200000), pz::Vec2<int>(6400000, 9600000));
        d.links[1].inverse = true;
        // The largest 64-bit id. A JSON reader that holds numbers as doubles would alter it, and
        // the expected text has ids in quotes.
        d.links[1].id = 18446744073709551615ull;
        d.segments[0].totals = Totals();
        d.segments[0].totals.time = 11, d.segments[0].totals.length = 12;
        d.segments.emplace_back();
        d.segments.back().totals.time = 21, d.segments.back().totals.length = 22;
        // The legs are reached through this list, which does not own them; segments keeps the
        // objects. Taking a leg out of the list is enough to remove it from the export.
        d.segmentList.push_back(qortest::described::Unowned<IRDSegment>(&d.segments.back()));
        Element& e = d.elements[1];
        e.totals.time = 31, e.totals.length = 32;
        // Headings are written with three decimals, so this one is expected as 12.346.
        e.guidance.direction = 7, e.guidance.exit = 2, e.guidance.heading = 12.34567;
        e.guidance.names.push_back(pz::StringW("Main Street"));
        e.guidance.names.push_back(pz::StringW("B 12"));
        d.elements.emplace_back();
        // Rounds to zero but keeps its sign, hence the "-0.0" in the expected text.
        d.elements.back().guidance.direction = 24, d.elements.back().guidance.heading = -0.0004;
        // One instruction is written per path segment. They refer to elements 1 and 2, so the
        // departure element gives none.
        E().m_pathSegments.resize(2);
        E().m_pathSegments[0].m_routeElement = Unowned(&d.elements[1]);
        E().m_pathSegments[1].m_routeElement = Unowned(&d.elements[2]);
        // The kind of an arrival, declared further down as kArrival; the second instruction has no
        // "follow" text because of it.
        E().m_pathSegments[1].m_kind = 0x066A21B6;
        d.profile.reset(new CTerrainProfile(10, 0.0f));
        d.profile->m_elevations.push_back(1.5f);
        d.profile->m_elevations.push_back(2.0f);
        d.profile->m_totalUp = 0.5f, d.profile->m_totalDown = 0.25f;
        // Climbs are kept from the first request on: these stand for that first build.
        d.profile->m_climbSections.reset(new pz::deque<CTerrainProfile::TClimbSection>());
        CTerrainProfile::TClimbSection climb;
        // The range becomes "start" and "end". The names cross over in the JSON: m_category is
        // written as "grade" and m_grade as "slope".
        climb.m_range = pz::Interval<int>(10, 90);
        climb.m_category = 3;
        climb.m_grade = 4.5f;
        d.profile->m_climbSections->push_back(climb);
    }
};

TEST_F(JsonTest, FlagsZeroWriteTotalsBoxAndLegsOnly)
{
    bool ok = false;
    EXPECT_EQ(Json(E(), 0, &ok), "{\"info\":{\"copyrights\":[\"Tarnwick\"]},\"routes\":[{\"distance\":150,\"time\":600,"
                                 "\"bbox\":[-0.5,1.0,2.0,3.0],\"segments\":[{\"distance\":12,\"time\":11},"
                                 "{\"distance\":22,\"time\":21}]}]}");
    EXPECT_TRUE(ok);
    // One leg: no "segments".
    E().Route().description.segmentList.pop_back();
    EXPECT_EQ(Json(E(), 0), "{\"info\":{\"copyrights\":[\"Tarnwick\"]},\"routes\":[{\"distance\":150,\"time\":600,"
                            "\"bbox\":[-0.5,1.0,2.0,3.0]}]}");
}

TEST_F(JsonTest, AllFlagsWriteEveryPartInOrder)
{
    // Every bit but the highest, which would switch on indentation and spoil the comparison with
    // compact text.
    const std::string json = Json(E(), 0x7FFFFFFF);
    // Without a string table the texts are their bare punctuation. Degrees as the engine units hold them.
    const auto point = [](double lat, double lon) {
        // Longitude first, the reverse of the coordinate lines. The value is rounded to whole
        // engine units and divided again, because that is the double the writer gets to see.
        return "[" + Number(std::lround(lon * kUnits) / kUnits) + "," + Number(std::lround(lat * kUnits) / kUnits) + "]";
    };
    const std::string expected =
        "\"points\":{\"type\":\"LineString\",\"coordinates\":[" + point(48.1, 11.5) + "," + point(48.2, 11.25) +
        "," + point(48.2, 11.25) + "," + point(-0.5, -179.000001) + "]},"
        "\"links\":[{\"id\":\"1\",\"dir\":\"fwd\"},{\"id\":\"18446744073709551615\",\"dir\":\"rev\"}],"
        "\"instructions\":[{\"id\":7,\"roundabout_exit\":2,\"distance\":32,\"time\":31,\"heading\":" +
        Number(12.346) +
        ",\"turn\":\".\",\"follow\":\".\",\"street\":[\"Main Street\",\"B 12\"]},"
        "{\"id\":24,\"distance\":0,\"time\":0,\"heading\":" +
        Number(-0.0) +
        ",\"turn\":\": \"}],"
        "\"terrain\":{\"elevations\":[1.5,2.0],\"total_up\":0.5,\"total_down\":0.25,"
        "\"climb_sections\":[{\"start\":10,\"end\":90,\"slope\":4.5,\"grade\":3}]}}]}";
    // The legs come before the points and are checked by their beginning only. From "points" on,
    // the text is compared to its very end, so order and closing brackets count as well.
    ASSERT_NE(json.find("\"segments\":[{\"distance\":12"), std::string::npos) << json;
    EXPECT_EQ(json.substr(json.find("\"points\"")), expected);
}

TEST_F(JsonTest, ResultDetailsAndFlagsChooseTheParts)
{
    // Details 0 leaves the choice to the flags. Details 1 keeps only the terrain and 2 drops legs
    // and instructions, even with all flags set. In the last row bits 3 to 29 are on and ask for
    // none of the optional parts.
    const struct {
        int details;
        unsigned flags;
        std::vector<const char*> present, absent;
    } cases[] = {
        {0, 0xFFFFFFFE, {"segments", "links", "instructions", "terrain"}, {"points"}},
        {0, 0x1, {"segments", "points"}, {"links", "instructions", "terrain"}},
        {1, 0xFFFFFFFF, {"terrain"}, {"segments", "points", "links", "instructions"}},
        {2, 0xFFFFFFFF, {"points", "links", "terrain"}, {"segments", "instructions"}},
        {0, 0x3FFFFFF8, {"segments"}, {"points", "links", "instructions", "terrain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        E().module->prefs.m_resultDetails = c.details;
        const std::string json = Json(E(), c.flags);
        // Only the quoted key is looked for, so the check works for indented output too, which the
        // flags with the highest bit set produce.
        for (const char* key : c.present)
            EXPECT_NE(json.find(std::string("\"") + key + "\""), std::string::npos) << key;
        for (const char* key : c.absent)
            EXPECT_EQ(json.find(std::string("\"") + key + "\""), std::string::npos) << key;
    }
    // Without a profile there is no terrain, whatever the flags.
    E().Route().description.profile.reset();
    // The details are back at 0 from the last case, so the missing profile is the only reason left
    // for the part to be absent.
    EXPECT_EQ(Json(E(), 0xFFFFFFFF).find("\"terrain\""), std::string::npos);
}

TEST_F(JsonTest, PrettyPrintingIndentsTwoSpaces)
{
    const std::string json = Json(E(), 0x80000000);
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(json.rfind("{\n  \"info\": {\n    \"copyrights\": [\n      \"Tarnwick\"\n", 0), 0u) << json;
    EXPECT_NE(json.find("\n  \"routes\": [\n    {\n      \"distance\": 150,\n"), std::string::npos) << json;
}

TEST_F(JsonTest, EachAlternativeCarriesItsOwnLinksInstructionsAndClimbs)
{
    Engine& alternative = E().AddAlternative(40, 50);
    Description& d = alternative.Route().description;
    d.links[0].id = 99;
    d.links[0].inverse = true;
    d.elements[1].guidance.direction = 5;
    // Links come from the alternative's own description and instructions from its own path
    // segments, so both need filling to show that nothing is borrowed from the main route.
    alternative.m_pathSegments.resize(1);
    alternative.m_pathSegments[0].m_routeElement = Unowned(&d.elements[1]);
    const std::string json = Json(E(), 0x7FFFFFFE);
    const size_t second = json.find("{\"distance\":50,\"time\":40");
    ASSERT_NE(second, std::string::npos) << json;
    // The engine's own route stays first in the JSON although the alternative is faster, 40 s
    // against 600 s. The tracks of a route file would be sorted here.
    EXPECT_LT(json.find("{\"distance\":150,\"time\":600"), second);
    const std::string tail = json.substr(second);
    EXPECT_NE(tail.find("\"links\":[{\"id\":\"99\",\"dir\":\"rev\"}]"), std::string::npos) << tail;
    EXPECT_NE(tail.find("\"instructions\":[{\"id\":5,\"distance\":0"), std::string::npos) << tail;
    // The alternative has no profile, and the main route's must not show up in its place; the same
    // goes for the instruction with id 7 below.
    EXPECT_EQ(tail.find("\"terrain\""), std::string::npos) << tail;
    EXPECT_EQ(tail.find("\"id\":7"), std::string::npos) << tail;
}

TEST_F(JsonTest, OtherFormatsAndShortStreamsFail)
{
    for (int format : {0, 2, 4, -1}) {
        pz::BinMem stream;
        EXPECT_FALSE(E().ExportV2(stream, format, 0xFFFFFFFF));
        // A refused format must leave the stream untouched, not just return false.
        EXPECT_EQ(stream.GetSize(), 0);
    }
    char buffer[40];
    // Forty bytes are fewer than even the shortest JSON needs, so the failure comes in the middle
    // of writing.
    pz::BinMem small(buffer, sizeof buffer, true);
    EXPECT_FALSE(E().ExportV2(small, 3, 0));
    // A writer that cannot be made fails the export, with nothing written.
    pz::BinMem stream(1 << 16);
    {
        // The stream was made before this scope, so the first heap request counted is one made by
        // the export itself.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(E().ExportV2(stream, 3, 0));
        // Confirms that a request was really refused, and just once; without it the export could
        // have failed for some other reason.
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(stream.GetSize(), 0);
}

// ---- Route texts ----

// The route texts' strings in English, as the string table holds them.
class EnglishStrings : public qortest::FakeIsoLanguageUtils {
public:
    // An unknown id gives null. Otherwise the pointer leads into the table, so it is good only
    // until that entry is changed.
    const char16_t* GetString(uint32 id) const override
    {
        const auto it = table.find(id);
        return it == table.end() ? nullptr : it->second.c_str();
    }
    // No entry holds the words for bicycle, public transport or stops. The tests expect those in
    // English all the same, so the engine has to supply them without the table.
    std::map<uint32, std::u16string> table = {
        {0xD746E690, u"%s onto %s"},
        {0x0DA63E10, u"You have reached your destination."},
        {0x870D2CE9, u"You have reached your intermediate destination."},
        {0x31D5DB5F, u"Follow the road for %s"},
        {0xC04EF322, u"Follow %s for %s"},
        {0xB6D27DA1, u"Fastest (Car)"},
        {0xF5BC638B, u"Shortest (Car)"},
        {0x298F87AF, u"Fastest (Truck)"},
        {0x57541785, u"Shortest (Truck)"},
        {0x0B6CBCF6, u"Pedestrian"},
        {0xEC49635D, u"m"},
        {0xB121860E, u"km"},
        {0x7839DF19, u"min"},
        {0xECADBEEF, u"h"},
        {0xECADBEFA, u"s"},
    };
};

// The two kinds that mark a leg's bounds among the path segments; 0 is used for the points in
// between. A summary for a point goes by the leg start at or before it.
constexpr uint32 kLegStart = 0xC6D9E12E, kArrival = 0x066A21B6;

// Two legs of three guidance points each: the start, a turn, the arrival.
class TextsTest : public RoutingEngineExportTest {
protected:
    void SetUp() override
    {
        RoutingEngineExportTest::SetUp();
        // The reader gets its strings from m_Strings, which is declared before it and so outlives
        // it.
        m_pTiles.reset(new qortest::TileReader(qortest::PlainBaseValues(), {}, &m_Strings));
        ASSERT_TRUE(m_pTiles->IsValid());
        E().m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &m_pTiles->Reader());
        // The route's totals are the sums of its legs, 1200 + 2800 s and 2500 + 3100 m, yet all
        // six figures differ, so a summary shows which totals it took.
        Description& d = Describe(E().NewRoute(), {{{1.0, 2.0}, {1.5, 2.5}}}, 4000, 5600).description;
        d.segments[0].totals.time = 1200, d.segments[0].totals.length = 2500;
        d.segments.emplace_back();
        d.segments[1].totals.time = 2800, d.segments[1].totals.length = 3100;
        d.segmentList.push_back(qortest::described::Unowned<IRDSegment>(&d.segments[1]));
        // The instructions end in one dot, two or none, and one name has a trailing comma and
        // space, to show how the sentences are tidied.
        const struct {
            uint32 kind;
            size_t leg;
            const char* instruction;
            std::vector<const char*> names;
            uint32 length;
        } points[] = {
            {kLegStart, 0, "head north.", {}, 300},     {0, 0, "turn left..", {"Main Street", "B 12"}, 1200},
            {kArrival, 0, "arrive.", {}, 0},            {kLegStart, 1, "head east", {}, 450},
            {0, 1, "keep right", {"Ring, "}, 2600},     {kArrival, 1, "arrive", {}, 0},
        };
        for (const auto& p : points) {
            d.elements.emplace_back();
            Element& e = d.elements.back();
            e.totals.length = p.length;
            for (const char* name : p.names)
                e.guidance.names.push_back(pz::StringW(name));
            TPathSegmentData segment;
            segment.m_kind = p.kind;
            segment.m_segment = Unowned(&d.segments[p.leg]);
            segment.m_instruction = p.instruction;
            // The pointer is kept while the loop goes on appending, so elements must be a
            // container that leaves its entries in place when it grows.
            segment.m_routeElement = Unowned(&e);
            E().m_pathSegments.push_back(segment);
        }
    }
    void TearDown() override
    {
        // The engine holds tools made on the tile reader, so it goes first. The base class then
        // resets an engine pointer that is already empty, which does nothing.
        m_pEngine.reset();
        m_pTiles.reset();
        RoutingEngineExportTest::TearDown();
    }
    // The element of path segment i. Describe has already made two elements, so those of the six
    // points start at index 2.
    Element& ElementAt(size_t i) { return E().Route().description.elements[i + 2]; }
    // The item's text, or "<false>" when it failed (the text must then be empty).
    std::string Item(CRoutingEngine::TFormattedRouteItem item, int index)
    {
        // Starts with a leftover text, so a call that fails without emptying its output is caught.
        pz::StringW out("stale");
        const bool ok = E().GetFormattedRouteItem(out, item, index);
        if (!ok) {
            EXPECT_TRUE(out.IsEmpty());
            return "<false>";
        }
        return pz::StringA(out).GetPtr();
    }
    // Expected distances come from the same helper the program uses. The tests then check the
    // sentence around the number and which number is chosen, not how it is formatted.
    std::string Distance(uint32 metres, CHelperFunctions::q47UnitSystem system = CHelperFunctions::eMetric)
    {
        pz::StringW text;
        CHelperFunctions::_GetDistText(text, metres, system, E().m_dbTools.get(), false, pz::TLanguageCode());
        return pz::StringA(text).GetPtr();
    }
    std::string Time(uint32 seconds)
    {
        pz::StringW text;
        CHelperFunctions::_GetTimeText(text, seconds, E().m_dbTools.get(), pz::TLanguageCode());
        return pz::StringA(text).GetPtr();
    }

    EnglishStrings m_Strings;
    std::unique_ptr<qortest::TileReader> m_pTiles;
};

TEST_F(TextsTest, TurnTextsOfACarRoute)
{
    // A leg start succeeds with an empty text. A turn gets a capital, loses its own dots, lists
    // its street names and ends with one dot. An arrival is final only at the last point, and the
    // car route adds nothing after the colon.
    const char* expected[] = {"",
                              "Turn left onto Main Street, B 12.",
                              "You have reached your intermediate destination: ",
                              "",
                              "Keep right onto Ring.",
                              "You have reached your destination: ",
                              "<false>"};
    for (int i = -1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        // The index is tested first so that -1 never reads in front of the array.
        EXPECT_EQ(Item(CRoutingEngine::eTurnInstruction, i), i < 0 ? "<false>" : expected[i]);
        pz::StringW out("stale");
        // As unsigned, -1 becomes the largest value and is refused like any index past the end.
        // The output must be emptied then as well.
        EXPECT_EQ(E().GetTurnInstruction(out, unsigned(i)), i >= 0 && i < 6);
        EXPECT_EQ(std::string(pz::StringA(out).GetPtr()), i >= 0 && i < 6 ? expected[i] : "");
    }
}

TEST_F(TextsTest, TurnTextsOfAPublicTransportRoute)
{
    E().Route().publicTransport = true;
    // Type 1 makes the point before the arrival and the arrival itself part of a ride; type 0, set
    // at the end of the test, makes the arrival a walk.
    ElementAt(1).type = 1;
    ElementAt(2).type = 1;
    // The arrival's direction picks the words: 24 and 25 give the final stop, even with a leg
    // still to come, and 3 an intermediate one. The start of the second leg now has a text, unlike
    // on a car route.
    const struct {
        int32 direction;
        std::vector<std::string> texts;
    } cases[] = {
        {24, {"", "Turn left onto Main Street, B 12.", "Final stop: Arrive", "Head east.", "Keep right onto Ring.",
              "You have reached your destination: "}},
        {25, {"", "Turn left onto Main Street, B 12.", "Final stop: Arrive", "Head east.", "Keep right onto Ring.",
              "You have reached your destination: "}},
        {3, {"", "Turn left onto Main Street, B 12.", "Intermediate stop: Arrive", "Head east.",
             "Keep right onto Ring.", "You have reached your destination: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        ElementAt(2).guidance.direction = c.direction;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Item(CRoutingEngine::eTurnInstruction, i), c.texts[size_t(i)]) << i;
    }
    // A walk in the middle of the route keeps the turn text after its arrival.
    ElementAt(2).type = 0;
    EXPECT_EQ(Item(CRoutingEngine::eTurnInstruction, 2), "You have reached your intermediate destination: Arrive");
}

TEST_F(TextsTest, FollowTextsTakeTheNextElementsLength)
{
    // The text for point 0 takes the 1200 m of point 1, not its own 300 m. Point 1 likewise gets
    // the 0 m of the arrival after it, and only the first of its two street names.
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 0), "Follow the road for " + Distance(1200) + ".");
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 1), "Follow Main Street for " + Distance(0) + ".");
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 2), "");
    // The name goes in as it is here: "Ring, " keeps its comma and space, which the turn text
    // removes.
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 4), "Follow Ring,  for " + Distance(0) + ".");
    // An arrival would give an empty text. As a plain point, the last one has no successor to take
    // a length from, and 0 is used.
    E().m_pathSegments[5].m_kind = 0;
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 5), "Follow the road for " + Distance(0) + ".");
    // If both distances read the same, the checks above could not tell whose length was taken.
    EXPECT_NE(Distance(1200), Distance(0));
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 6), "<false>");
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, -1), "<false>");
    // The imperial systems; any other counts as metric.
    E().module->prefs.unitSystem = 1;
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 0),
              "Follow the road for " + Distance(1200, CHelperFunctions::eImperialUK) + ".");
    E().module->prefs.unitSystem = 9;
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 0), "Follow the road for " + Distance(1200) + ".");
    // A translation is filled, not formatted: a stray conversion stays text, "%%" is one "%".
    m_Strings.table[0xC04EF322] = u"%d%% %s: %s";
    // The unknown "%d" uses up no argument, so the street name still goes to the first "%s" and
    // the distance to the second.
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 1), "%d% Main Street: " + Distance(0) + ".");
}

TEST_F(TextsTest, SignpostTextsComeFromTheSigns)
{
    ElementAt(1).guidance.signs = "A 9 München";
    EXPECT_EQ(Item(CRoutingEngine::eSignpost, 1), "A 9 München");
    // A point without signs counts as a failure, not as an empty success.
    EXPECT_EQ(Item(CRoutingEngine::eSignpost, 0), "<false>");
    pz::StringW out("stale");
    // The result of this call is not looked at; a missing signpost shows by the emptied text, for
    // a point without signs as for an index past the end.
    E().GetSignpostInstruction(out, 1);
    EXPECT_EQ(std::string(pz::StringA(out).GetPtr()), "A 9 München");
    E().GetSignpostInstruction(out, 0);
    EXPECT_TRUE(out.IsEmpty());
    E().GetSignpostInstruction(out, 17);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(TextsTest, MissingRouteElementIsReportedAndFailsTheTurnAndSignpost)
{
    qortest::ScopedCaptureLog log;
    E().m_pathSegments[1].m_routeElement = nullptr;
    EXPECT_EQ(Item(CRoutingEngine::eTurnInstruction, 1), "<false>");
    EXPECT_EQ(Item(CRoutingEngine::eSignpost, 1), "<false>");
    // The follow text does without the element: it falls back to the wording without a street name
    // and still takes the next point's length.
    EXPECT_EQ(Item(CRoutingEngine::eFollowRoad, 1), "Follow the road for " + Distance(0) + ".");
    // One report for each of the three calls, including the follow text that succeeded.
    EXPECT_EQ(log.Matching("m_ArrPathSegments[nIndex].m_pRouteElement").size(), 3u);
}

TEST_F(TextsTest, SummariesByModeAndLeg)
{
    const std::string whole = " " + Distance(5600) + " (" + Time(4000) + ")";
    const std::string first = " " + Distance(2500) + " (" + Time(1200) + ")";
    const std::string second = " " + Distance(3100) + " (" + Time(2800) + ")";
    const struct {
        qor::ERouteTransportMode mode;
        int routeType;
        int index;
        std::string text;
    } cases[] = {
        {qor::ERouteTransportMode_Car, 0, -1, "Fastest (Car)" + whole},
        {qor::ERouteTransportMode_Car, 1, 0, "Shortest (Car)" + first},
        {qor::ERouteTransportMode_Truck, 0, 2, "Fastest (Truck)" + first},
        {qor::ERouteTransportMode_Truck, 5, 3, "Shortest (Truck)" + second},
        {qor::ERouteTransportMode_Pedestrian, 0, 5, "Pedestrian" + second},
        {qor::ERouteTransportMode_Bike, 0, -1, "Bicycle" + whole},
        {qor::ERouteTransportMode_PublicTransport, 0, -1, "Public Transport" + whole},
        {qor::ERouteTransportMode_PublicTransport, 0, 1, "Public Transport (Walking)" + first},
        {qor::ERouteTransportMode(5), 0, -1, "<false>"},
        {qor::ERouteTransportMode_Car, 0, 6, "<false>"},
        {qor::ERouteTransportMode_Car, 0, -2, "<false>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        E().preferences.transportMode = c.mode;
        E().preferences.routeType = c.routeType;
        EXPECT_EQ(Item(CRoutingEngine::eRouteSummary, c.index), c.text);
    }
    E().preferences.transportMode = qor::ERouteTransportMode_PublicTransport;
    // On public transport the leg's own type decides the words in brackets; point 4 lies in the
    // second leg, whose type is changed here.
    E().Route().description.segments[1].type = 2;
    EXPECT_EQ(Item(CRoutingEngine::eRouteSummary, 4), "Public Transport (Walking between stations)" + second);
    E().Route().description.segments[1].type = 5;
    EXPECT_EQ(Item(CRoutingEngine::eRouteSummary, 4), "Public Transport (Line)" + second);
    // There are texts for four kinds of item, 0 to 3 among the enum's values; a number beyond them
    // is refused.
    EXPECT_EQ(Item(CRoutingEngine::TFormattedRouteItem(4), 0), "<false>");
}

TEST_F(TextsTest, SummaryWithoutLegStartOrLegFails)
{
    qortest::ScopedCaptureLog log;
    // Point 3 starts the second leg. Asking for point 4 leads back to it and finds no leg there,
    // which is reported and fails.
    E().m_pathSegments[3].m_segment = nullptr;
    EXPECT_EQ(Item(CRoutingEngine::eRouteSummary, 4), "<false>");
    EXPECT_EQ(log.Matching("pRS != nullptr").size(), 1u);
    // Without its mark no leg start is left at or before point 1, so there is no leg to sum up.
    E().m_pathSegments[0].m_kind = 0;
    EXPECT_EQ(Item(CRoutingEngine::eRouteSummary, 1), "<false>");
    // The whole route needs neither.
    EXPECT_NE(Item(CRoutingEngine::eRouteSummary, -1), "<false>");
    // Even the summary of the whole route needs path segments to be there, although it takes its
    // figures from the route's totals.
    E().m_pathSegments.clear();
    EXPECT_EQ(Item(CRoutingEngine::eRouteSummary, -1), "<false>");
}

TEST_F(TextsTest, JsonInstructionsCarryTheTurnAndFollowTexts)
{
    // Bit 1 asks for the instructions. Unlike in the earlier JSON tests there is a string table
    // here, so whole sentences are expected.
    const std::string json = Json(E(), 0x2);
    EXPECT_NE(json.find("\"turn\":\"Turn left onto Main Street, B 12.\",\"follow\":\"Follow Main Street for " +
                        Distance(0) + ".\",\"street\":[\"Main Street\",\"B 12\"]"),
              std::string::npos)
        << json;
    // An arrival has no follow text.
    EXPECT_NE(json.find("\"turn\":\"You have reached your destination: \"}"), std::string::npos) << json;
}

} // namespace RoutingEngineExport_test
} // namespace
