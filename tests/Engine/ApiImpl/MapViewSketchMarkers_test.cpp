// The map view's custom sketch markers: an overlay item's sectors and circle, the arrow, markers
// read from point-pair text, and their removal by name. Shapes are checked in metres and bearings
// on the ellipsoid, an independent path from the local plane the view builds them on.
#include "support/MarkerTestSupport.h"
#include "support/OverlayManagerFakes.h"
#include <API/DataBuffer.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewSketchMarkers_test {

namespace {

using Strings = std::vector<std::string>;
using qorImpl::CCoordinates;

// A map view the test can own outright. Release does nothing, so the fixture's unique_ptr alone
// decides when the view is destroyed.
class PlainView : public qorImpl::CMapView {
public:
    PlainView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

const qorImpl::CMarkerCore& Core(const qor::IMarker& marker)
{
    // The cast is to a reference, so a marker of another implementation throws std::bad_cast
    // instead of giving null. The result refers into the marker and must not be kept beyond it.
    return *dynamic_cast<const qorImpl::CMarker&>(marker).GetCore();
}
std::string Name(const qor::IMarker& marker) { return Core(marker).m_name.GetPtr(); }
// The points of a part as the marker counts them (no closing copy).
std::vector<CCoordinates> Points(const qor::IMarker& marker, int part)
{
    // The part is not checked for existence, so callers first make sure that the marker is there
    // and has a part.
    const qorImpl::CMarkerCore::TPart& p = Core(marker).m_parts[static_cast<size_t>(part)];
    std::vector<CCoordinates> out;
    // Size() leaves out the closing copy a ring may carry, so the loop runs by it and not over the
    // whole coordinate vector.
    for (unsigned i = 0; i < p.Size(); ++i)
        out.emplace_back(p.coordinates[i], 0.0);
    return out;
}
std::string Degrees(const CCoordinates& c)
{
    char text[64];
    // Four decimals are about 11 m of latitude. That hides the rounding to engine units but is too
    // coarse for shapes, which the tests measure by distance and bearing instead.
    std::snprintf(text, sizeof text, "%.4f,%.4f", c.GetLatitude(), c.GetLongitude());
    return text;
}
// "lat,lon;lat,lon|next part" of a marker.
std::string Geometry(const qor::IMarker& marker)
{
    std::string out;
    for (size_t p = 0; p < Core(marker).m_parts.size(); ++p) {
        // The separator goes in front of every part but the first, so a marker of one part has no
        // "|" at all.
        out += p ? "|" : "";
        const std::vector<CCoordinates> points = Points(marker, static_cast<int>(p));
        for (size_t i = 0; i < points.size(); ++i)
            out += (i ? ";" : "") + Degrees(points[i]);
    }
    return out;
}

// The bearing of b from a brought next to the expected one (0 and 360 meet).
double BearingNear(const CCoordinates& a, const CCoordinates& b, double expected)
{
    // With 0 expected, a measured 359.9 becomes -0.1, so a plain tolerance check works across
    // north. The result can therefore lie outside 0 to 360.
    double bearing = a.GetAzimuth(b);
    if (bearing - expected > 180.0)
        bearing -= 360.0;
    if (expected - bearing > 180.0)
        bearing += 360.0;
    return bearing;
}

// Gives each test a fresh view and reads its sketch markers back by type and name. The along-route
// radius belongs to a process-wide instance, so it is saved before and put back after every test.
class SketchMarkers : public qortest::MarkerSdkTest {
protected:
    void SetUp() override
    {
        MarkerSdkTest::SetUp();
        m_view = std::make_unique<PlainView>();
        m_radiusBefore = CRoutingParams::Instance()->GetAlongRouteRadius();
    }
    void TearDown() override
    {
        // Restored here and not at the end of a test, so that it also happens when an ASSERT
        // leaves the test early.
        CRoutingParams::Instance()->SetAlongRouteRadius(m_radiusBefore);
        // The view is destroyed before the base class takes down what it set up.
        m_view.reset();
        MarkerSdkTest::TearDown();
    }

    qorImpl::CMarkerSketches* Sketches(int type) { return m_view->MarkerCollections().FindSketches(type); }
    int Count(int type)
    {
        // A type without sketches gives null and counts as no markers, which lets the tests ask
        // for any type at any time.
        qorImpl::CMarkerSketches* sketches = Sketches(type);
        return sketches ? sketches->GetCount() : 0;
    }
    // The names of the sketch markers of a type, in order.
    Strings Names(int type)
    {
        Strings out;
        for (int i = 0; i < Count(type); ++i)
            out.push_back(Name(*Sketches(type)->GetMarker(i)));
        return out;
    }
    // Unlike Count, this does not check for null: assert the number of markers before asking for
    // one.
    qor::IMarker& Marker(int type, int index) { return *Sketches(type)->GetMarker(index); }

    pz::shared_ptr<qortest::FakeOverlayIcon> Icon()
    {
        // The icon has no overlay manager and stands at m_at, converted to the markers' integer
        // units.
        return pz::make_shared<qortest::FakeOverlayIcon>(pz::shared_ptr<IOverlayManagerBase>(),
                                                         qorImpl::MarkerUnitsOf(m_at));
    }
    static qor::OverlayItem Item(pz::shared_ptr<IOverlayIcon> icon)
    {
        // The handle adopts the new item. A null icon is allowed, and the test of items that draw
        // nothing uses it.
        return qor::OverlayItem(new qorImpl::COverlayItem(std::move(icon)), qor::AdoptTag{});
    }
    static qor::DataBuffer Buffer(const std::string& text)
    {
        qor::DataBuffer buffer;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. Empty text has to be accepted too; it is one of the refused polygon
        // cases.
        EXPECT_EQ(buffer.get()->SetData(text.data(), static_cast<int>(text.size())), 0);
        return buffer;
    }
    bool Polygon(const std::string& text, int kind, const char* name, int type)
    {
        return m_view->DisplayCustomMarkers_Polygon(m_settings, *Buffer(text).getConst(),
                                                    static_cast<qor::IMapDebugDetails::TPolyType>(kind),
                                                    qor::String(name), type);
    }

    std::unique_ptr<PlainView> m_view;
    qor::MarkerRenderSettings m_settings;
    CCoordinates m_at{52.5, 13.4, 0.0};
    uint32 m_radiusBefore = 0;
};

// Sectors from the icon's directions: radius R = round(2 x 1.414 x r) plane units (R / 2 metres)
// with r the impact radius or else the along-route radius; corners at direction -/+ the half
// opening, pointing the other way when the alarm is not opposite to the GPS course.
TEST_F(SketchMarkers, OverlayItemSectorsFollowRadiusAndDirections)
{
    struct Case {
        const char* what;
        uint32 impact, alongRoute, opening;
        bool opposite;
        // The radius is rounded in plane units before it is halved: 2 x 1.414 x 50 = 141.4 gives
        // 141, or 70.5 m; with 100 it is 282.8, then 283, or 141.5 m.
        double metres;
        // For the directions 0 and 180 with 45 either side the corners are at 315 and 45, then at
        // 135 and 225. Turning the sectors round adds 180 to each, which swaps the two rows.
        double bearings[2][2];
    } cases[] = {
        {"along-route radius 50", 0, 50, 45, true, 70.5, {{315, 45}, {135, 225}}},
        {"not opposite to the GPS", 0, 50, 45, false, 70.5, {{135, 225}, {315, 45}}},
        {"impact radius wins", 100, 50, 45, true, 141.5, {{315, 45}, {135, 225}}},
        {"own opening of 30", 0, 50, 30, true, 70.5, {{330, 30}, {150, 210}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's sectors, as markers of one name add up; on the first pass
        // there is nothing to remove.
        m_view->HideCustomMarkers(qor::String("fov"));
        CRoutingParams::Instance()->SetAlongRouteRadius(c.alongRoute);
        pz::shared_ptr<qortest::FakeOverlayIcon> icon = Icon();
        // An impact radius of 0 leaves the choice to the along-route radius set above.
        icon->m_Impact = c.impact;
        icon->m_HasDirections = true;
        icon->m_Directions.angle[0] = 0.0f;
        icon->m_Directions.angle[1] = 180.0f;
        icon->m_Directions.count = 2;
        icon->m_FovNavigating = c.opening;
        icon->m_FovFree = 5; // the navigating opening is the one asked for
        icon->m_Opposite = c.opposite;
        m_view->DisplayCustomMarkers_OverlayItemFOV(m_settings, Item(icon), qor::String("fov"));

        // Each direction makes a marker of its own under the same name, so hiding that name takes
        // both away.
        ASSERT_EQ(Names(qor::MT_Polygon), (Strings{"fov", "fov"}));
        for (int s = 0; s < 2; ++s) {
            const std::vector<CCoordinates> points = Points(Marker(qor::MT_Polygon, s), 0);
            // A sector is corner, position, corner: the apex is the middle point, and the loop
            // below measures points 0 and 2.
            ASSERT_EQ(points.size(), 3u);
            EXPECT_EQ(Degrees(points[1]), Degrees(m_at));
            for (int k = 0; k < 2; ++k) {
                const CCoordinates& corner = points[k ? 2 : 0];
                EXPECT_NEAR(m_at.GetDistance(corner), c.metres, 0.5) << "sector " << s << " corner " << k;
                EXPECT_NEAR(BearingNear(m_at, corner, c.bearings[s][k]), c.bearings[s][k], 0.5)
                    << "sector " << s << " corner " << k;
            }
        }
    }
}

TEST_F(SketchMarkers, OverlayItemWithoutDirectionsIsOneCircle)
{
    CRoutingParams::Instance()->SetAlongRouteRadius(50);
    // The two ways of having no directions, no record at all and a record with an empty list, must
    // give the same circle.
    for (bool emptyList : {false, true}) {
        SCOPED_TRACE(emptyList ? "an empty direction list" : "no direction record");
        m_view->HideCustomMarkers(qor::String("zone"));
        pz::shared_ptr<qortest::FakeOverlayIcon> icon = Icon();
        icon->m_HasDirections = emptyList;
        m_view->DisplayCustomMarkers_OverlayItemFOV(m_settings, Item(icon), qor::String("zone"));
        ASSERT_EQ(Names(qor::MT_Polygon), Strings{"zone"});
        const std::vector<CCoordinates> ring = Points(Marker(qor::MT_Polygon, 0), 0);
        // The exact number of points is left open. Each one is measured, so a centre point among
        // them would fail with a distance of 0.
        ASSERT_GE(ring.size(), 8u);
        // floor(141 / 2 + 0.5) = 71 m.
        for (const CCoordinates& p : ring)
            EXPECT_NEAR(m_at.GetDistance(p), 71.0, 1.0);
    }
}

TEST_F(SketchMarkers, OverlayItemWithoutIconOrPositionDrawsNothing)
{
    pz::shared_ptr<qortest::FakeOverlayIcon> nowhere = Icon();
    nowhere->m_Position = qorImpl::MarkerUnitsOf(CCoordinates());
    // In turn: a default item handle, an item without an icon, and an icon whose position comes
    // from default coordinates.
    const qor::OverlayItem items[] = {qor::OverlayItem(), Item(nullptr), Item(nowhere)};
    for (const qor::OverlayItem& item : items)
        m_view->DisplayCustomMarkers_OverlayItemFOV(m_settings, item, qor::String("none"));
    EXPECT_EQ(Count(qor::MT_Polygon), 0);
}

// An arrow of 100 m toward 90 (north): tip, barb, the position itself, barb; the barbs 25 m back
// from the tip and 25 m aside.
TEST_F(SketchMarkers, ArrowPointsFromPositionTowardAngle)
{
    // The angle counts from east, so 90 is north, which as a compass bearing is 0.
    m_view->DisplayCustomMarkers_Arrow(m_settings, qor::Coordinates(52.5, 13.4), 100, 90.0, qor::String("arrow"),
                                       qor::String("here"));
    ASSERT_EQ(Names(qor::MT_Polygon), Strings{"arrow"});
    const std::vector<CCoordinates> arrow = Points(Marker(qor::MT_Polygon, 0), 0);
    ASSERT_EQ(arrow.size(), 4u);
    const CCoordinates& tip = arrow[0];
    EXPECT_NEAR(m_at.GetDistance(tip), 100.0, 0.5);
    EXPECT_NEAR(BearingNear(m_at, tip, 0.0), 0.0, 0.1);
    EXPECT_EQ(Degrees(arrow[2]), Degrees(m_at));
    for (int k : {1, 3}) {
        const CCoordinates& barb = arrow[k];
        // 25 m of latitude is 25 / 111229, about 0.000225 degree; the tolerance of 2e-6 degree is
        // about 0.2 m.
        EXPECT_NEAR(barb.GetLatitude(), CCoordinates(tip).GetLatitude() - 25.0 / 111229.0, 2e-6) << k;
        // Takes the barb's longitude at the tip's latitude, so the distance is the sideways offset
        // alone, without the 25 m back.
        EXPECT_NEAR(CCoordinates(tip.GetLatitude(), barb.GetLongitude(), 0).GetDistance(tip), 25.0, 0.5) << k;
    }
    // One barb either side.
    EXPECT_LT((arrow[1].GetLongitude() - tip.GetLongitude()) * (arrow[3].GetLongitude() - tip.GetLongitude()), 0.0);
    ASSERT_EQ(Names(qor::MT_Point), Strings{"here"});
    // The second name gives a separate point marker, placed at the arrow's foot and not at its
    // tip.
    EXPECT_EQ(Geometry(Marker(qor::MT_Point, 0)), Degrees(m_at));
}

TEST_F(SketchMarkers, ArrowWithoutPointNameLengthOrPosition)
{
    // The last argument names the point marker; without a name no point is drawn, while the arrow
    // itself still is.
    m_view->DisplayCustomMarkers_Arrow(m_settings, qor::Coordinates(52.5, 13.4), 0, 45.0, qor::String("dot"),
                                       qor::String());
    EXPECT_EQ(Count(qor::MT_Point), 0);
    ASSERT_EQ(Names(qor::MT_Polygon), Strings{"dot"});
    // No length, no direction: every point is the position, none lost to a division by zero.
    const std::vector<CCoordinates> points = Points(Marker(qor::MT_Polygon, 0), 0);
    // The shape keeps its four points even when they all coincide.
    ASSERT_EQ(points.size(), 4u);
    for (const CCoordinates& p : points)
        EXPECT_EQ(Degrees(p), Degrees(m_at));

    // No position, nothing drawn (not a shape at the limits of the units).
    m_view->DisplayCustomMarkers_Arrow(m_settings, qor::Coordinates(), 100, 0.0, qor::String("lost"),
                                       qor::String("lost"));
    // "dot" is still there from the first call, so finding it alone shows that the second call
    // added no polygon.
    EXPECT_EQ(Names(qor::MT_Polygon), Strings{"dot"});
    EXPECT_EQ(Count(qor::MT_Point), 0);
}

TEST_F(SketchMarkers, PolygonTextGivesOneMarkerOfParts)
{
    struct Case {
        const char* what;
        // Kind 0 reads latitude first and kind 1 longitude first, so "52.5 13.4" and "13.4,52.5"
        // name the same place.
        int kind;
        // A pair whose first number has a dot is in degrees, otherwise in units of 1 / 3,200,000
        // degree: 168000000 / 3200000 = 52.5 and 42880000 / 3200000 = 13.4. So "52 13" lands
        // within a few metres of 0, 0. In the cleaned tokens, 99 has no partner and is dropped.
        std::string text;
        // The type picks the collection: 0 for points, 1 for polylines, 2 for polygons.
        int type;
        const char* geometry;
    } cases[] = {
        {"one-word lines split parts", 0, "52.5 13.4\n52.6 13.5\r\n52.7 13.4\nnext\n52.5,13.3;52.6,13.3\n", 2,
         "52.5000,13.4000;52.6000,13.5000;52.7000,13.4000|52.5000,13.3000;52.6000,13.3000"},
        {"longitude first", 1, "13.4,52.5", 1, "52.5000,13.4000"},
        {"integers are engine units", 0, "168000000 42880000", 0, "52.5000,13.4000"},
        {"small integers too", 0, "52 13\n3200000 6400000", 0, "0.0000,0.0000;1.0000,2.0000"},
        // The debug drawings would take both as degrees, being below 180.
        {"no dot in the first, engine units", 1, "13,52\n6400000,3200000", 1, "0.0000,0.0000;1.0000,2.0000"},
        {"a dot in the first, degrees", 1, "13.0,52", 1, "52.0000,13.0000"},
        {"units chosen per pair", 0, "52.5 13.4 168320000 42880000", 1, "52.5000,13.4000;52.6000,13.4000"},
        {"tokens cleaned, odd last ignored", 0, "<lat=52.5/lon=13.4> 99", 0, "52.5000,13.4000"},
        {"no empty part before the points", 0, "x\n\n   \ny\n52.5 13.4\nz\n", 0, "52.5000,13.4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->HideCustomMarkers(qor::String("text"));
        ASSERT_TRUE(Polygon(c.text, c.kind, "text", c.type));
        // The marker must turn up in the collection asked for and in neither of the others.
        for (int type = 0; type < 3; ++type)
            ASSERT_EQ(Count(type), type == c.type ? 1 : 0) << type;
        EXPECT_EQ(Name(Marker(c.type, 0)), "text");
        EXPECT_EQ(Geometry(Marker(c.type, 0)), c.geometry);
    }
}

TEST_F(SketchMarkers, PolygonTextRefusedAddsNothing)
{
    struct Case {
        const char* what;
        int kind;
        std::string text;
        int type;
    } cases[] = {
        {"rectangle kind", 2, "13.4, 52.6, 13.3, 52.5", 2},
        {"other rectangle kind", 3, "52.5 13.3 52.6 13.4", 2},
        {"unknown kind", 7, "52.5 13.4", 2},
        {"empty buffer", 0, "", 2},
        {"one-word lines only", 0, "a\nb\n", 2},
        {"no such marker type", 0, "52.5 13.4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Polygon(c.text, c.kind, "text", c.type));
    }
    // Nothing is hidden between the cases, so a marker left behind by any of them would still be
    // counted here.
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(Count(type), 0) << type;
}

// Hiding walks every sketch collection: adjacent markers of the name all go, other names and
// the view's paths (in their own sketches) stay, and the name is matched with its case.
TEST_F(SketchMarkers, HideRemovesEveryMarkerOfTheName)
{
    const std::string point = "52.5 13.4";
    ASSERT_TRUE(Polygon(point, 0, "a", 2));
    ASSERT_TRUE(Polygon(point, 0, "a", 2));
    ASSERT_TRUE(Polygon(point, 0, "b", 2));
    // Makes the polygons a, a, b, a: a removal loop that steps on after deleting would skip the
    // second of the adjacent pair.
    ASSERT_TRUE(Polygon(point, 0, "a", 2));
    ASSERT_TRUE(Polygon(point, 0, "a", 0));
    ASSERT_TRUE(Polygon(point, 0, "b", 1));

    qorImpl::CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates> line;
    line.ToStd().push_back(qor::Coordinates(52.5, 13.4));
    line.ToStd().push_back(qor::Coordinates(52.6, 13.4));
    const pz::shared_ptr<qorImpl::CPath> path = qorImpl::CPath::Produce(line, nullptr, false);
    ASSERT_TRUE(path);
    // The path gets the very name that is hidden later, so that it survives because of where it is
    // kept and not because of its name.
    ASSERT_EQ(path->SetName(*qor::String("a").getConst()), 0);
    ASSERT_EQ(m_view->PathCollection()->AddPath(*path, qor::Rgba(1, 2, 3, 255), qor::Rgba(1, 2, 3, 255), 1.5, 0.0), 0);

    // None of these names is carried by a marker, and "A" differs from "a" in case alone; each
    // call must leave all four polygons in their order.
    for (const char* unused : {"c", "A", ""}) {
        m_view->HideCustomMarkers(qor::String(unused));
        EXPECT_EQ(Names(qor::MT_Polygon), (Strings{"a", "a", "b", "a"})) << unused;
    }
    m_view->HideCustomMarkers(qor::String("a"));
    // One call clears the name from every type: three polygons and the point go, while the polygon
    // and the polyline named "b" stay.
    EXPECT_EQ(Names(qor::MT_Polygon), Strings{"b"});
    EXPECT_EQ(Names(qor::MT_Point), Strings{});
    EXPECT_EQ(Names(qor::MT_Polyline), Strings{"b"});

    ASSERT_EQ(m_view->PathCollection()->GetCount(), 1);
    // The path's line is kept in PathMarkerCollections, apart from the MarkerCollections that
    // hiding goes through.
    qorImpl::CMarkerSketches* pathLines = m_view->PathMarkerCollections().FindSketches(qor::MT_Polyline);
    ASSERT_NE(pathLines, nullptr);
    EXPECT_EQ(pathLines->GetCount(), 1);
    EXPECT_EQ(m_view->PathCollection()->RemovePath(0), 0);
    // Removing the path takes its line along, which shows that the one marker counted above was
    // the path's own. The emptied sketches object is still there to be asked.
    EXPECT_EQ(pathLines->GetCount(), 0);
}

} // namespace

} // namespace MapViewSketchMarkers_test
} // namespace
