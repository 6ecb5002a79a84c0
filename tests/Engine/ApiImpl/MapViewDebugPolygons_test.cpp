// The map view's debug drawings of polygons and links: the coordinate text readers alone, then
// the paths they put into the view's path collection, the centring and the removal, and links
// read from a map of the map writer.
#include "support/FakeSdk.h"
#include "support/LinkProviderTestSupport.h"
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/DebugCoordinateText.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapViewDebugPolygons_test {

namespace {

using Point = std::pair<double, double>; // latitude, longitude
using Polygons = std::vector<std::vector<Point>>;

// Records what a reading hands out; an empty polygon closed is recorded too.
class RecordingSink : public qorImpl::debug_text::IPolygonSink {
public:
    // Latitude comes first here whatever order the text used. The returned false is what tells the
    // reader to stop.
    bool AddPoint(double latitude, double longitude) override
    {
        // Zero stays zero, so after one refused point the later ones are refused too. The default
        // -1 only counts further down, which for these short texts means no limit; 2 takes two
        // points and refuses the third.
        if (refuseAfter == 0)
            return false;
        --refuseAfter;
        open.emplace_back(latitude, longitude);
        return true;
    }
    // An empty ring is pushed as well, so polygons gains one entry per call, whether or not points
    // came before it.
    void ClosePolygon() override
    {
        polygons.push_back(open);
        open.clear();
    }
    // A text may end without a closing line, so the ring still open is closed first. Empty rings
    // are then left out of the copy, which makes it irrelevant how often the reader closes. This
    // changes the sink: open is empty afterwards, so a test that wants to look at open must not
    // call it first.
    Polygons All()
    {
        ClosePolygon();
        Polygons kept;
        for (const auto& p : polygons)
            if (!p.empty())
                kept.push_back(p);
        return kept;
    }
    Polygons polygons;
    std::vector<Point> open;
    int refuseAfter = -1;
};

using qorImpl::debug_text::EPairUnits;

// As the cases use them, kinds 0 and 1 read points, latitude or longitude first, and kinds 2 and 3
// read one rectangle from two opposite corners, longitude or latitude first. The reader's own
// answer goes out through result when a pointer is given.
Polygons Read(const std::string& text, int kind, bool* result = nullptr, EPairUnits units = EPairUnits::eDegreesBelow180)
{
    RecordingSink sink;
    const bool read = qorImpl::debug_text::ReadPolygons(text.data(), text.size(), kind, sink, units);
    if (result)
        *result = read;
    return sink.All();
}

// Engine units per degree: 52.5 degrees are 168000000 units, and 180 degrees are 576000000, which
// still fits a 32-bit int.
constexpr double kUnits = 3200000.0;

// The expected points are written latitude first for each kind, also where the text has the
// longitude first. The unit rule is the last member so that rows can leave it out.
struct PolygonCase {
    const char* name;
    std::string text;
    int kind;
    Polygons expected;
    EPairUnits units = EPairUnits::eDegreesBelow180;
};

// A pair takes its unit from its first number alone, while the rectangle row in engine units mixes
// both notations, so there each of the four numbers is judged by itself.
TEST(DebugCoordinateText, PolygonTextsGiveTheirRings)
{
    // The ring runs south-west, south-east, north-east, north-west and back to its first point,
    // five points in all. The rows name different corners, north-east and south-west in "13.4,
    // 52.6, 13.3, 52.5" but south-east and north-west in the latitude first row, so the same ring
    // comes out only if the lowest and highest values are sorted out.
    const Polygons berlinRing = {{{52.5, 13.3}, {52.5, 13.4}, {52.6, 13.4}, {52.6, 13.3}, {52.5, 13.3}}};
    const PolygonCase cases[] = {
        {"a one-word line closes the polygon",
         "52.5,13.4\n52.6,13.5\n52.7 13.6\nend\n48.1;11.5\n48.2;11.6\n",
         0,
         {{{52.5, 13.4}, {52.6, 13.5}, {52.7, 13.6}}, {{48.1, 11.5}, {48.2, 11.6}}}},
        {"longitude first", "13.4,52.5\n", 1, {{{52.5, 13.4}}}},
        {"engine units when the first is not below 180",
         std::to_string(int64_t(52.5 * kUnits)) + " " + std::to_string(int64_t(13.4 * kUnits)), 0, {{{52.5, 13.4}}}},
        // 179.9 is degrees: the second is read as a real number too.
        {"degrees just below 180", "179.9 -12.25", 0, {{{179.9, -12.25}}}},
        {"all separators, runs of them", "<52.5>;;\\13.4//\t 52.6 , 13.5\r\n", 0, {{{52.5, 13.4}, {52.6, 13.5}}}},
        {"tokens are cleaned, empty ones dropped, an odd last ignored",
         "lat=52.5 xx lon=13.4 7", 0, {{{52.5, 13.4}}}},
        {"lines without tokens are skipped", "\n , ;\n52.5 13.4\n\n52.6 13.5", 0, {{{52.5, 13.4}, {52.6, 13.5}}}},
        {"rectangle longitude first, a second line adds nothing",
         "13.4, 52.6, 13.3, 52.5\n10.0 40.0 11.0 41.0\n", 2, berlinRing},
        {"rectangle latitude first over lines", "52.5 13.4\n52.6\n13.3", 3, berlinRing},
        {"rectangle in engine units without a dot",
         std::to_string(int64_t(13.3 * kUnits)) + " 52.5 13.4 " + std::to_string(int64_t(52.6 * kUnits)), 2,
         berlinRing},
        {"three numbers make no rectangle", "13.4 52.6 13.3", 2, {}},
        {"an unknown kind reads nothing", "52.5 13.4\n52.6 13.5", 4, {}},
        // The unit rules side by side: the value of the first token, or a "." in it.
        {"small integers are degrees by value", "13,52", 1, {{{52, 13}}}},
        {"200 is engine units by value", "200,100", 0, {{{200 / kUnits, 100 / kUnits}}}},
        {"small integers are engine units without a dot", "13,52", 1, {{{52 / kUnits, 13 / kUnits}}},
         EPairUnits::eDegreesWithDot},
        {"a dot makes degrees", "13.0,52", 1, {{{52, 13}}}, EPairUnits::eDegreesWithDot},
        {"a dot makes degrees at 180 and beyond", "200.5 100", 0, {{{200.5, 100}}}, EPairUnits::eDegreesWithDot},
        // The second of a pair in units keeps its integer part only.
        {"the first decides the pair", "52 13.9\n52.5 13", 0, {{{52 / kUnits, 13 / kUnits}, {52.5, 13}}},
         EPairUnits::eDegreesWithDot},
        {"a one-word line closes a polygon whatever the rule", "1.5 2.5\nend\n3 4", 0,
         {{{1.5, 2.5}}, {{3 / kUnits, 4 / kUnits}}}, EPairUnits::eDegreesWithDot},
        {"rectangles keep their own dot rule", "13.4, 52.6, 13.3, 52.5\n", 2, berlinRing, EPairUnits::eDegreesWithDot},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool result = false;
        const Polygons got = Read(c.text, c.kind, &result, c.units);
        // True is expected for the unknown kind and the rectangle of three numbers as well:
        // finding nothing to read does not count as a failure.
        EXPECT_TRUE(result);
        // Asserted because the loops below use the positions in got to index expected.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), c.expected[i].size()) << "polygon " << i;
            for (size_t j = 0; j < got[i].size(); ++j) {
                // One engine unit is about 3.1e-7 degrees, so this tolerance forgives floating
                // point noise but not a value that is one unit off.
                EXPECT_NEAR(got[i][j].first, c.expected[i][j].first, 1e-9) << i << "/" << j;
                EXPECT_NEAR(got[i][j].second, c.expected[i][j].second, 1e-9) << i << "/" << j;
            }
        }
    }
}

TEST(DebugCoordinateText, AFailedAppendStopsTheReadingAtOnce)
{
    // Kind 0 is refused at the third pair of its first line, kind 2 at the third corner of the
    // ring it builds, so both ways of producing points are covered.
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        RecordingSink sink;
        sink.refuseAfter = 2;
        const std::string text = "52.5 13.4 52.6 13.5 52.7 13.6\n52.8 13.7\n";
        EXPECT_FALSE(qorImpl::debug_text::ReadPolygons(text.data(), text.size(), kind, sink));
        // Two points still open also shows that the polygon was not closed after the refusal,
        // since closing would have emptied the list.
        EXPECT_EQ(sink.open.size(), 2u);
    }
}

TEST(DebugCoordinateText, EachLinkLineGivesItsLargestNumberWhenItHasATile)
{
    // A link id carries its tile in the upper 32 bits and an offset in the lower 32. A number
    // below 4294967296 therefore has no tile; this one is tile 17 with offset 0.
    const uint64_t tile17 = uint64_t(17) << 32;
    const std::string text = "0\n"
                             "4294967295 12\n"
                             "12 " + std::to_string(tile17) + "\n"
                             "[" + std::to_string(tile17 + 5) + "];3\n"
                             "99999999999999999999999 " + std::to_string(tile17 + 9) + "\r\n"
                             "word\n\n";
    // The first two lines stay below 2^32 and are dropped, 4294967295 by just one. The bracketed
    // id is found once the brackets are stripped, and the number too long for 64 bits does not win
    // over the valid id beside it.
    EXPECT_EQ(qorImpl::debug_text::ReadLinkIds(text.data(), text.size()),
              (std::vector<uint64_t>{tile17, tile17 + 5, tile17 + 9}));
}

// The centrings asked of the view, instead of camera flights.
class CenteringView : public qortest::StyledMapView {
public:
    using qortest::StyledMapView::StyledMapView;
    // Corners in degrees, then the remaining arguments as plain ints, so a test can compare each
    // of them directly.
    struct Centring {
        double north, west, south, east;
        int zoom, x, y, animation, duration;
    };
    // The area is reduced to its bounding box and the camera stays where it is, so a test sees
    // just the request. The listener is ignored.
    int CenterOnArea(const qor::IGeographicArea& area, int zoomLevel, const qor::XyType<int>& xy,
                     qor::EAnimation animation, qor::Listener<qor::IProgressListener>, int durationMs) override
    {
        qorImpl::CRectangleGeographicArea box;
        area.GetBoundingBox(box);
        qorImpl::CCoordinates nw, se;
        box.GetTopLeft(nw);
        box.GetBottomRight(se);
        centrings.push_back({nw.GetLatitude(), nw.GetLongitude(), se.GetLatitude(), se.GetLongitude(), zoomLevel,
                             xy.x, xy.y, int(animation), durationMs});
        return 0;
    }
    std::vector<Centring> centrings;
};

// The size leaves out the terminating zero, so a reader has to go by the length it is given.
qorImpl::CDataBuffer Text(const std::string& text)
{
    qorImpl::CDataBuffer buffer;
    buffer.SetData(text.data(), int(text.size()));
    return buffer;
}

class MapViewDebugPolygons : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this check
        // the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The coordinate lists make their items through the SDK.
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        auto view = std::make_unique<CenteringView>(qor::Listener<qor::IMapViewListener>(&m_listener));
        ASSERT_TRUE(view->Init());
        // The raw pointer is taken before the move, after which the local view is null. It gives
        // access to the recorded centrings, which m_view's own type does not offer.
        m_centering = view.get();
        m_view = std::move(view);
    }
    void TearDown() override
    {
        // The test's path and the view go first, because their coordinate lists may still need the
        // SDK, and the base class finishes last.
        m_own.reset();
        m_view.reset();
        m_sdk.reset();
        qortest::MapViewTest::TearDown();
    }
    qorImpl::CPathCollection& Paths() { return *m_view->PathCollection(); }
    // The index has to be below the collection's count, as the path is used without a null test. A
    // path without a coordinate list gives an empty result.
    std::vector<Point> PathPoints(int index)
    {
        std::vector<Point> points;
        const qor::IList<qor::ICoordinates>* list = Paths().GetPath(index)->GetCoordinates();
        for (int i = 0; list && i < list->GetCount(); ++i)
            points.emplace_back(list->GetItem(i)->GetLatitude(), list->GetItem(i)->GetLongitude());
        return points;
    }
    std::vector<uint32_t> Colors()
    {
        std::vector<uint32_t> colors;
        for (int i = 0; i < Paths().GetCount(); ++i) {
            // Fill and border must agree for a single colour per path to describe both. A
            // difference is reported but the loop goes on, so the caller still gets one entry per
            // path.
            EXPECT_EQ(Paths().GetFillColor(i), Paths().GetBorderColor(i)) << i;
            colors.push_back(Paths().GetBorderColor(i).Value());
        }
        return colors;
    }
    // A path of the application's own, held by the test.
    qorImpl::CPath* OwnPath()
    {
        // The result is kept in m_own, so the pointer stays valid until the next call or the
        // tear-down. A second call would replace the path; tests that need the same one again use
        // m_own.
        qorImpl::CPath::TCoordinateList list;
        list.AppendItem(qorImpl::CCoordinates(1, 2, 0));
        list.AppendItem(qorImpl::CCoordinates(3, 4, 0));
        m_own = qorImpl::CPath::Produce(list, nullptr, false);
        return m_own.get();
    }

    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    // Not owned: it points at the object m_view holds and is of no use once that is reset.
    CenteringView* m_centering = nullptr;
    pz::shared_ptr<qorImpl::CPath> m_own;
};

// The one-word line splits the text into a polygon of three points and one of two. Together they
// span latitudes 48.1 to 52.7 and longitudes 11.5 to 13.6.
const char kTwoPolygons[] = "52.5 13.4\n52.6 13.5\n52.7 13.6\nnext\n48.1 11.5\n48.2 11.6\n";

TEST_F(MapViewDebugPolygons, TwoPolygonsAreShownInTheirColoursAndTheViewCentredOnBoth)
{
    // The cursor position is what the view is expected to hand on as the screen point of the
    // centring, so it gets values that no default would give.
    m_view->GetRenderState()->m_cursorPos[0] = 120;
    m_view->GetRenderState()->m_cursorPos[1] = 80;
    EXPECT_TRUE(m_view->LoadAndDisplayPolygons(Text(kTwoPolygons), true, qor::IMapDebugDetails::ePolyLatLon));
    ASSERT_EQ(Paths().GetCount(), 2);
    EXPECT_EQ(PathPoints(0).size(), 3u);
    EXPECT_EQ(PathPoints(1).size(), 2u);
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0xFF0000C8u, 0xFF00C800u}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(Paths().GetBorderSize(i), 1.5);
        EXPECT_DOUBLE_EQ(Paths().GetInnerSize(i), 0.0);
    }
    // One centring for the whole call, not one per polygon: the north and east edges come from the
    // first polygon, the south and west edges from the second.
    ASSERT_EQ(m_centering->centrings.size(), 1u);
    const CenteringView::Centring& c = m_centering->centrings[0];
    EXPECT_NEAR(c.north, 52.7, 1e-6);
    EXPECT_NEAR(c.south, 48.1, 1e-6);
    EXPECT_NEAR(c.west, 11.5, 1e-6);
    EXPECT_NEAR(c.east, 13.6, 1e-6);
    EXPECT_EQ(c.zoom, -1);
    EXPECT_EQ(c.x, 120);
    EXPECT_EQ(c.y, 80);
    EXPECT_EQ(c.animation, 0);
    EXPECT_EQ(c.duration, -1);
}

TEST_F(MapViewDebugPolygons, LaterCallsContinueTheColoursUnlessTheyClear)
{
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text(kTwoPolygons), false, qor::IMapDebugDetails::ePolyLatLon));
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text("13.3 52.5 13.4 52.6"), false, qor::IMapDebugDetails::eRectLonLat));
    qorImpl::CPath::TCoordinateList list;
    for (int i = 0; i < 4; ++i)
        list.AppendItem(qorImpl::CCoordinates(40 + i, 10 - i, 0));
    // Coordinates given as a list make a single path of all their points, which takes the fourth
    // colour after two polygons and one rectangle.
    ASSERT_TRUE(m_view->LoadAndDisplayPolygonsCoord(list, false));
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0xFF0000C8u, 0xFF00C800u, 0xFFC80000u, 0xFF009696u}));
    EXPECT_EQ(PathPoints(3).size(), 4u);
    // Four polygons join the four paths already there. The first two take the fifth and sixth
    // colours, and the seventh and eighth paths have none left.
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text(kTwoPolygons + std::string("x\n1 2\n3 4\nx\n5 6\n7 8\n")), false,
                                               qor::IMapDebugDetails::ePolyLatLon));
    // Beyond the sixth position the paths are black.
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0xFF0000C8u, 0xFF00C800u, 0xFFC80000u, 0xFF009696u, 0xFF960096u,
                                               0xFF969600u, 0xFF000000u, 0xFF000000u}));

    // Clearing takes every earlier debug path away and starts again at the first colour.
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text("52.5 13.4\n52.6 13.5"), true, qor::IMapDebugDetails::ePolyLatLon));
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0xFF0000C8u}));
    // Compared exactly, so the degrees must come back from the path without any rounding to engine
    // units.
    EXPECT_EQ(PathPoints(0), (std::vector<Point>{{52.5, 13.4}, {52.6, 13.5}}));
}

TEST_F(MapViewDebugPolygons, NothingOfAreaIsNotCentredOn)
{
    // A single point has neither width nor height and the line along a parallel has no height, yet
    // both are still drawn as a path. The other rows add no path at all.
    const struct {
        const char* name;
        std::string text;
        qor::IMapDebugDetails::TPolyType kind;
        int paths;
    } cases[] = {
        {"one point", "52.5 13.4", qor::IMapDebugDetails::ePolyLatLon, 1},
        {"a line along a parallel", "52.5 13.4 52.5 13.6", qor::IMapDebugDetails::ePolyLatLon, 1},
        {"an empty text", "", qor::IMapDebugDetails::ePolyLatLon, 0},
        {"too few rectangle numbers", "1.0 2.0 3.0", qor::IMapDebugDetails::eRectLatLon, 0},
        {"an unknown kind", "52.5 13.4 52.6 13.5", static_cast<qor::IMapDebugDetails::TPolyType>(7), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row clears first, so the count after it belongs to that row alone.
        EXPECT_TRUE(m_view->LoadAndDisplayPolygons(Text(c.text), true, c.kind));
        EXPECT_EQ(Paths().GetCount(), c.paths);
        EXPECT_TRUE(m_centering->centrings.empty());
    }
    qorImpl::CPath::TCoordinateList none;
    EXPECT_TRUE(m_view->LoadAndDisplayPolygonsCoord(none, true));
    EXPECT_EQ(Paths().GetCount(), 0);
}

TEST_F(MapViewDebugPolygons, TilingDrawsNothing)
{
    // The same text gives two paths when it is loaded for display, so the empty collection here is
    // not down to the input.
    EXPECT_FALSE(m_view->TileAndDisplayPolygon(Text(kTwoPolygons), true, qor::IMapDebugDetails::ePolyLatLon));
    EXPECT_EQ(Paths().GetCount(), 0);
    EXPECT_TRUE(m_centering->centrings.empty());
}

TEST_F(MapViewDebugPolygons, RemovalTakesTheDebugPathsAndLeavesTheApplicationsOwn)
{
    // Counts that differ: one by one.
    ASSERT_EQ(Paths().AddPath(*OwnPath(), qor::Rgba(1, 2, 3, 255), qor::Rgba(1, 2, 3, 255), 1, 1), 0);
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text(kTwoPolygons), false, qor::IMapDebugDetails::ePolyLatLon));
    ASSERT_EQ(Paths().GetCount(), 3);
    m_view->RemoveDisplayPolygons();
    ASSERT_EQ(Paths().GetCount(), 1);
    // Compared by address: the application's very path must survive, not an equal copy.
    EXPECT_EQ(Paths().GetPath(0), m_own.get());

    // Equal counts while a debug path is gone and the application's is shown: its path stays.
    Paths().RemoveAllPaths();
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text("52.5 13.4 52.6 13.5"), true, qor::IMapDebugDetails::ePolyLatLon));
    // The debug path is taken out behind the view's back, and the next line puts the application's
    // in its place. The view remembers one path and the collection holds one, so a removal that
    // trusted equal counts and emptied the collection would take the wrong path.
    ASSERT_EQ(Paths().RemovePath(0), 0);
    ASSERT_EQ(Paths().AddPath(*m_own, qor::Rgba(1, 2, 3, 255), qor::Rgba(1, 2, 3, 255), 1, 1), 0);
    m_view->RemoveDisplayPolygons();
    ASSERT_EQ(Paths().GetCount(), 1);
    EXPECT_EQ(Paths().GetPath(0), m_own.get());

    // Only debug paths shown: all go, and the list is empty after (a second removal keeps the own).
    Paths().RemoveAllPaths();
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text(kTwoPolygons), true, qor::IMapDebugDetails::ePolyLatLon));
    m_view->RemoveDisplayPolygons();
    EXPECT_EQ(Paths().GetCount(), 0);
    ASSERT_EQ(Paths().AddPath(*m_own, qor::Rgba(1, 2, 3, 255), qor::Rgba(1, 2, 3, 255), 1, 1), 0);
    // The view must have forgotten its paths in the removal before. If it still remembered two,
    // this call could act on a collection that now holds only the application's path.
    m_view->RemoveDisplayPolygons();
    EXPECT_EQ(Paths().GetCount(), 1);
}

// Links of one detailed tile of a map of the map writer, read as the view does.
class MapViewDebugLinks : public MapViewDebugPolygons {
protected:
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(300, 400, 12); }
    void SetUp() override
    {
        MapViewDebugPolygons::SetUp();
        if (HasFatalFailure())
            return;
        m_map.reset(new qortest::LinkProviderMap());
        ASSERT_TRUE(m_map->IsValid());
        m_map->Reader().MapBaseValues()->GetTileEnvelope(Tile(), m_tile);
        std::vector<std::vector<uint8_t>> records;
        uint32 offset = 0;
        // The id's lower half is the byte offset of the record within the tile's link data. The
        // first link is at 0 and the second at the size of the first encoded record, so the
        // records must be stored in this same order.
        for (const auto& shape : m_shapes) {
            m_ids.push_back(uint64_t(Tile()) << 32 | offset);
            records.push_back(mapwriter::EncodeDetailedLink(qortest::LinkRecordDesc(shape), m_map->Params()));
            offset += uint32(records.back().size());
        }
        std::vector<uint8_t> bytes;
        DBReader::TTileData header;
        ASSERT_TRUE(m_map->Put(qortest::LinkProviderMap::DetailedRecord(Tile(), {{uint32(records.size()), false}}, records),
                               bytes, header));
    }
    void TearDown() override
    {
        m_map.reset();
        MapViewDebugPolygons::TearDown();
    }
    // The stored offsets run east and south from the tile's north-west corner.
    Point Expected(std::pair<int32_t, int32_t> stored) const
    {
        // Latitude grows to the north and bottom is the larger y, so the northern edge is bottom
        // and the stored offset is subtracted. For {100, 1100} the point lies 0.00034375 degrees
        // south of that edge and 0.00003125 degrees east of the left one.
        return {(m_tile.bottom - stored.second) / kUnits, (m_tile.left + stored.first) / kUnits};
    }

    // East and south offsets in engine units. The two links differ in their number of points, so
    // mixed-up records would show in the sizes already.
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> m_shapes = {{{100, 100}, {100, 1100}, {900, 3100}},
                                                                            {{2000, 500}, {2600, 500}}};
    std::unique_ptr<qortest::LinkProviderMap> m_map;
    pz::Envelope<int> m_tile;
    std::vector<uint64_t> m_ids;
};

TEST_F(MapViewDebugLinks, ResolvedLinksAreShownNamedInOneColourWithoutMovingTheView)
{
    ASSERT_TRUE(m_view->LoadAndDisplayPolygons(Text("52.5 13.4 52.6 13.5"), true, qor::IMapDebugDetails::ePolyLatLon));
    // The polygon just loaded has an area and was centred on; forgetting that leaves only what the
    // link call asks for.
    m_centering->centrings.clear();
    const uint64_t otherTile = uint64_t(qttools::TTileIdOps::BuildID(301, 400, 12)) << 32;
    // The first two lines have no tile part and the neighbouring tile has no record in this map,
    // so none of the three resolves. The two real ids are wrapped in brackets, one with a smaller
    // number beside it.
    const std::string text = "0\n" + std::to_string(uint32(m_ids[0])) + "\n[" + std::to_string(m_ids[0]) +
                             "], 12\n" + std::to_string(otherTile) + "\n<" + std::to_string(m_ids[1]) + ">\n";
    EXPECT_TRUE(m_view->LoadAndDisplayLinksList(Text(text), false));
    ASSERT_EQ(Paths().GetCount(), 3);
    // The colour follows the position at which the call starts, here the second, and is shared by
    // all links of that call.
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0xFF0000C8u, 0xFF00C800u, 0xFF00C800u}));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Paths().GetPath(i)->GetName()->ConvertToString(0, -1), std::to_string(m_ids[size_t(i - 1)]));
        EXPECT_DOUBLE_EQ(Paths().GetBorderSize(i), 0.8);
        EXPECT_DOUBLE_EQ(Paths().GetInnerSize(i), 0.0);
        const std::vector<Point> points = PathPoints(i);
        const auto& shape = m_shapes[size_t(i - 1)];
        ASSERT_EQ(points.size(), shape.size());
        for (size_t j = 0; j < shape.size(); ++j) {
            EXPECT_NEAR(points[j].first, Expected(shape[j]).first, 1e-9) << j;
            EXPECT_NEAR(points[j].second, Expected(shape[j]).second, 1e-9) << j;
        }
    }
    EXPECT_TRUE(m_centering->centrings.empty());

    // Clearing takes the polygon and the links away alike.
    EXPECT_TRUE(m_view->LoadAndDisplayLinksList(Text(std::to_string(m_ids[1])), true));
    // With the earlier paths gone the call starts at the first position again, so the link now
    // gets the first colour.
    EXPECT_EQ(Colors(), (std::vector<uint32_t>{0xFF0000C8u}));
    EXPECT_EQ(Paths().GetPath(0)->GetName()->ConvertToString(0, -1), std::to_string(m_ids[1]));
}

TEST_F(MapViewDebugLinks, WithoutAMapNothingResolves)
{
    // The ids were worked out during set-up and remain valid numbers, so the lines are still read
    // as links; there is just no map to look them up in. The call answers true all the same.
    m_map.reset();
    EXPECT_TRUE(m_view->LoadAndDisplayLinksList(Text(std::to_string(m_ids[0])), true));
    EXPECT_EQ(Paths().GetCount(), 0);
}

} // namespace

} // namespace MapViewDebugPolygons_test
} // namespace
