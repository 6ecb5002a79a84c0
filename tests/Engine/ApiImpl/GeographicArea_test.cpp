/*
 * Tests the four kinds of area, circle, rectangle, polygon and tile collection: which points they
 * hold, their boxes and centres, conversion from each kind to each other, their saved form and the
 * SDK handles around them. Three number systems meet here: degrees in CCoordinates, integer map
 * units from ToVec2i, and steps of 1e-7 degree in the saved bytes. Polygon, Bytes and TileOf build
 * the inputs, and distances are checked in metres with a small tolerance because of rounding.
 */
#include "support/FakeSdkFixture.h"

#include <API/GeographicArea.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace GeographicArea_test {

namespace {

using namespace qorImpl;
using CoordinatesList = CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates>;

class GeographicAreaTest : public qortest::FakeSdkTest {
protected:

    // Points are given as longitude, latitude, since x is the longitude and y the latitude. This
    // is the reverse of CCoordinates, which takes the latitude first: {11, 47} here is
    // CCoordinates(47, 11, 0).
    static CPolygonGeographicArea Polygon(std::initializer_list<pz::Vec2<double>> lonLat)
    {
        CPolygonGeographicArea::TVertices vertices;
        for (const pz::Vec2<double>& v : lonLat)
            vertices.push_back(v);
        CPolygonGeographicArea p;
        p.SetVertices(vertices);
        return p;
    }
    // The saved form as a string, used to check its layout and to show that a refused conversion
    // has not changed its target.
    static std::string Bytes(const pz::IStreamSerializable& area)
    {
        pz::BinMem mem;
        EXPECT_TRUE(area.SaveTo(mem));
        return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), size_t(mem.GetSize()));
    }
    // Level 12 is the one a tile collection searches; ids of other levels are never matched, as
    // TileCollectionIgnoresOtherLevels shows.
    static uint32 TileOf(double lat, double lon)
    {
        return qttools::CQTOps::m_QTDefs.GetTileId(CCoordinates(lat, lon, 0).ToVec2i(), 12);
    }

};

TEST_F(GeographicAreaTest, ContainmentPerKindHoldsTheBorders)
{
    const CRectangleGeographicArea rect(CCoordinates(48, 11, 0), CCoordinates(47, 12, 0));
    const CCircleGeographicArea circle(CCoordinates(48, 11, 0), 1000);
    const CPolygonGeographicArea square = Polygon({{11, 47}, {12, 47}, {12, 48}, {11, 48}});
    CTileCollectionGeographicArea tiles;
    tiles.SetTilesList(CTileCollectionGeographicArea::TTiles{TileOf(10, 20), TileOf(48.5, 11.5)});

    // 1000 m north of the centre on the local plane, one metre inside and outside.
    auto north = [](double metres) { return CCoordinates(48 + metres / 111229.0, 11, 0); };
    // All four sides of the rectangle and its corner belong to it, while 1e-7 degree beyond the
    // top or the right side is already outside.
    const struct {
        const qor::IGeographicArea* area;
        CCoordinates point;
        bool inside;
    } cases[] = {
        {&rect, CCoordinates(48, 11.5, 0), true},     {&rect, CCoordinates(47, 11.5, 0), true},
        {&rect, CCoordinates(47.5, 11, 0), true},     {&rect, CCoordinates(47.5, 12, 0), true},
        {&rect, CCoordinates(48, 12, 0), true},       {&rect, CCoordinates(48.0000001, 11.5, 0), false},
        {&rect, CCoordinates(47.5, 12.0000001, 0), false},
        {&circle, CCoordinates(48, 11, 0), true},     {&circle, north(999), true},
        {&circle, north(1001), false},
        {&square, CCoordinates(47.5, 11.5, 0), true}, {&square, CCoordinates(48.5, 11.5, 0), false},
        {&tiles, CCoordinates(48.5, 11.5, 0), true},  {&tiles, CCoordinates(10, 20, 0), true},
        {&tiles, CCoordinates(30, 30, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, c.area->ContainsCoordinates(c.point))
            << c.area->Type() << " " << c.point.GetLatitude() << "," << c.point.GetLongitude();
    // The collection sorts its ids whatever order they were given in, so the smaller of the two
    // must come first.
    EXPECT_EQ(TileOf(10, 20) < TileOf(48.5, 11.5) ? TileOf(10, 20) : TileOf(48.5, 11.5), tiles.GetTilesList()[0]);
    EXPECT_LE(tiles.GetTilesList()[0], tiles.GetTilesList()[1]);
}

TEST_F(GeographicAreaTest, CircleRadiusZeroAndNegative)
{
    // A zero radius counts as empty, yet the circle still holds its own centre. A point 0.001
    // degree to the north, roughly 111 m away, is outside.
    CCircleGeographicArea zero(CCoordinates(45, 7, 0), 0);
    EXPECT_TRUE(zero.IsEmpty());
    EXPECT_TRUE(zero.ContainsCoordinates(CCoordinates(45, 7, 0)));
    EXPECT_FALSE(zero.ContainsCoordinates(CCoordinates(45.001, 7, 0)));
    // A negative radius counts as 0: compared unsigned it would hold the whole earth.
    CCircleGeographicArea negative(CCoordinates(45, 7, 0), -5);
    EXPECT_EQ(0, negative.GetRadius());
    EXPECT_FALSE(negative.ContainsCoordinates(CCoordinates(-45, -170, 0)));
    zero.SetRadius(-1);
    EXPECT_EQ(0, zero.GetRadius());
}

TEST_F(GeographicAreaTest, CircleBoxesStayOnTheGlobe)
{
    // Each circle reaches past the edge of the globe, where its box has to stop. At latitude 89.99
    // the pole is only about 1.1 km away, so a 5000 m radius would pass it and the top is held at
    // 90. At 179.99 east the right side is held at 180 and does not wrap round to negative
    // longitudes.
    const struct {
        const char* name;
        double lat, lon;
        int radius;
        double edgeLat, edgeLon; // the clamped corner's latitude or longitude (0: none)
    } cases[] = {
        {"over the north pole", 89.99, 10, 5000, 90, 0},
        {"at the south pole", -90, 10, 1000, -90, 0},
        {"across 180 east", 10, 179.99, 5000, 0, 180},
        {"across 180 west", -10, -179.99, 5000, 0, -180},
        {"over a pole and across 180", 89.99, 179.99, 50000, 90, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CCircleGeographicArea circle(CCoordinates(c.lat, c.lon, 0), c.radius);
        CRectangleGeographicArea box;
        circle.GetBoundingBox(box);
        EXPECT_TRUE(box.TopLeft().HasCoordinates());
        EXPECT_TRUE(box.BottomRight().HasCoordinates());
        if (c.edgeLat != 0) {
            // A positive edge belongs to the top-left corner, which holds the largest latitude, a
            // negative one to the bottom-right. For longitude it is the other way round: 180 is on
            // the right and -180 on the left.
            EXPECT_EQ((c.edgeLat > 0 ? box.TopLeft() : box.BottomRight()).GetLatitude(), c.edgeLat);
        }
        if (c.edgeLon != 0) {
            EXPECT_EQ((c.edgeLon > 0 ? box.BottomRight() : box.TopLeft()).GetLongitude(), c.edgeLon);
        }
        // The other sides still reach the radius.
        EXPECT_LT(box.BottomRight().GetLatitude(), box.TopLeft().GetLatitude());
        EXPECT_LT(box.TopLeft().GetLongitude(), box.BottomRight().GetLongitude());
        // A circle whose box was cut off must still equal itself and its copy.
        EXPECT_TRUE(circle.Equals(circle));
        EXPECT_TRUE(CCircleGeographicArea(circle).Equals(circle));
        CRectangleGeographicArea converted;
        ASSERT_EQ(0, circle.Convert(converted));
        // Conversion to a rectangle gives the same clamped box as GetBoundingBox.
        EXPECT_TRUE(converted.Equals(box));
    }
    // A circle without a centre has no box on the globe, and equals nothing.
    const CCircleGeographicArea none;
    EXPECT_FALSE(none.Equals(CCircleGeographicArea()));
}

TEST_F(GeographicAreaTest, TileCollectionIgnoresOtherLevels)
{
    const CCoordinates p(48.5, 11.5, 0);
    // Both tiles cover the point, but at levels 11 and 10, so the point is not found. The
    // collection is still not empty, because that depends only on whether it has ids.
    const uint32 level11 = qttools::CQTOps::m_QTDefs.GetTileId(p.ToVec2i(), 11);
    const uint32 level10 = qttools::CQTOps::m_QTDefs.GetTileId(p.ToVec2i(), 10);
    CTileCollectionGeographicArea tiles;
    tiles.SetTilesList(CTileCollectionGeographicArea::TTiles{level11, level10});
    EXPECT_FALSE(tiles.ContainsCoordinates(p));
    EXPECT_FALSE(tiles.IsEmpty());
    EXPECT_TRUE(CTileCollectionGeographicArea().IsEmpty());
    // The previous list comes back to the caller.
    CTileCollectionGeographicArea::TTiles next{TileOf(1, 1)};
    tiles.SetTilesList(next);
    // One id went in and the two older ones came back: the lists are exchanged, so a caller must
    // not expect its own list to be unchanged.
    EXPECT_EQ(2u, next.size());
}

TEST_F(GeographicAreaTest, RectangleOperations)
{
    // The two share only the meridian 11, and touching counts as intersecting, in both directions.
    const CRectangleGeographicArea west(CCoordinates(48, 10, 0), CCoordinates(47, 11, 0));
    const CRectangleGeographicArea east(CCoordinates(48.5, 11, 0), CCoordinates(46.5, 12, 0));
    const CRectangleGeographicArea far(CCoordinates(10, 50, 0), CCoordinates(9, 51, 0));
    EXPECT_TRUE(west.Intersects(east));
    EXPECT_TRUE(east.Intersects(west));
    EXPECT_FALSE(west.Intersects(far));
    EXPECT_TRUE(west.Contains(west));
    EXPECT_FALSE(west.Contains(east));

    CRectangleGeographicArea strip(west);
    // The inner sides win: top min(48, 48.5) = 48, bottom max(47, 46.5) = 47, left max(10, 11) =
    // 11, right min(11, 12) = 11.
    strip.SetIntersection(east);
    EXPECT_TRUE(strip.TopLeft().Equals(CCoordinates(48, 11, 0)));
    EXPECT_TRUE(strip.BottomRight().Equals(CCoordinates(47, 11, 0)));
    EXPECT_FALSE(strip.IsEmpty()); // zero width, but the corners differ in latitude

    CRectangleGeographicArea none(west);
    // Rectangles that do not meet leave 2147483647 in the corners. That is no position on the
    // globe, so test IsEmpty before using the result of an intersection.
    none.SetIntersection(far);
    EXPECT_EQ(2147483647.0, none.TopLeft().GetLatitude());
    EXPECT_EQ(2147483647.0, none.BottomRight().GetLongitude());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(CRectangleGeographicArea().IsEmpty());

    CRectangleGeographicArea both(west);
    // The outer sides win: top 48.5, left 10, bottom 46.5, right 12. The result also covers ground
    // that neither rectangle held, such as 48.5 north, 10 east.
    both.SetUnion(east);
    EXPECT_TRUE(both.TopLeft().Equals(CCoordinates(48.5, 10, 0)));
    EXPECT_TRUE(both.BottomRight().Equals(CCoordinates(46.5, 12, 0)));

    CCoordinates centre;
    west.GetCenterPoint(centre);
    EXPECT_TRUE(centre.Equals(CCoordinates(47.5, 10.5, 0)));
    // Set takes bottom-right latitude, top-left latitude, top-left longitude, bottom-right longitude.
    CRectangleGeographicArea set;
    set.Set(47, 48, 10, 11);
    EXPECT_TRUE(set.Equals(west));
    // An envelope is normalised first.
    const CRectangleGeographicArea fromEnvelope(pz::Envelope<int>(35200000, 153600000, 32000000, 150400000, false));
    EXPECT_TRUE(fromEnvelope.Equals(west));
    // A degree is 3200000 map units, so 11 degrees is 35200000 and 48 is 153600000. The normalised
    // envelope has the smaller latitude as its top, 150400000 for 47, unlike the rectangle, whose
    // top-left corner holds the larger one. The envelope above had both pairs the wrong way round.
    EXPECT_EQ(pz::Envelope<int>(32000000, 150400000, 35200000, 153600000, false), west.ToMapEnvelope(true));

    CRectangleGeographicArea around;
    // The two lengths run from the centre to the sides, 1000 m east and 500 m north, and are not
    // the full width and height.
    around.Set(CCoordinates(48, 11, 0), 1000, 500);
    const pz::Vec2<int> c = CCoordinates(48, 11, 0).ToVec2i();
    EXPECT_NEAR(1000.0, CWGS84Utils::GetDistMFromWGS84(c, CCoordinates(48, around.BottomRight().GetLongitude(), 0).ToVec2i()), 1.0);
    EXPECT_NEAR(500.0, CWGS84Utils::GetDistMFromWGS84(c, CCoordinates(around.TopLeft().GetLatitude(), 11, 0).ToVec2i()), 1.0);
}

TEST_F(GeographicAreaTest, ConvertEveryPair)
{
    const CCircleGeographicArea circle(CCoordinates(48, 11, 0), 2000);
    const CRectangleGeographicArea rect(CCoordinates(48, 11, 0), CCoordinates(47.9, 11.1, 0));
    const CPolygonGeographicArea polygon = Polygon({{11, 47.9}, {11.1, 47.9}, {11.05, 48}});
    CTileCollectionGeographicArea tiles;
    // The polygon above has this rectangle as its bounding box, which is why its tiles can be
    // compared with these at the end of the test.
    tiles.SetFromRectangleGeograficArea(rect);
    const qor::IGeographicArea* sources[] = {&circle, &rect, &polygon, &tiles};
    // Rows are the source and columns the target, both in the order circle, rectangle, polygon,
    // tiles. Circles and rectangles convert to everything. A polygon cannot become a circle, and
    // tiles can become neither a circle nor a polygon; those give -4.
    const int expected[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {-4, 0, 0, 0}, {-4, 0, -4, 0}};

    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            // Every target starts with content of its own, fresh for each pair, so that a refused
            // conversion which cleared or half filled it would show in the bytes.
            CCircleGeographicArea c(CCoordinates(1, 2, 0), 5);
            CRectangleGeographicArea r(CCoordinates(3, 4, 0), CCoordinates(2, 5, 0));
            CPolygonGeographicArea p = Polygon({{1, 1}, {2, 2}, {3, 1}});
            CTileCollectionGeographicArea t;
            t.SetTilesList(CTileCollectionGeographicArea::TTiles{TileOf(1, 1)});
            pz::IStreamSerializable* streams[] = {&c, &r, &p, &t};
            qor::IGeographicArea* targets[] = {&c, &r, &p, &t};
            const std::string before = Bytes(*streams[to]);
            EXPECT_EQ(expected[from][to], sources[from]->Convert(*targets[to])) << from << " -> " << to;
            if (expected[from][to] != 0) {
                EXPECT_EQ(before, Bytes(*streams[to])) << from << " -> " << to;
            } else if (from == to) {
                // Conversion to the same kind is a plain copy, so here full equality is required;
                // between different kinds shape is lost and only the return code is checked in
                // this loop.
                EXPECT_TRUE(targets[to]->Equals(*sources[from])) << from;
            }
        }
    }

    // Circle to rectangle: the bounding box reaches the radius in all four directions.
    CRectangleGeographicArea box;
    ASSERT_EQ(0, circle.Convert(box));
    const pz::Vec2<int> c = CCoordinates(48, 11, 0).ToVec2i();
    EXPECT_NEAR(2000.0, CWGS84Utils::GetDistMFromWGS84(c, CCoordinates(box.TopLeft().GetLatitude(), 11, 0).ToVec2i()), 1.0);
    EXPECT_NEAR(2000.0, CWGS84Utils::GetDistMFromWGS84(c, CCoordinates(48, box.BottomRight().GetLongitude(), 0).ToVec2i()), 1.0);
    // Rectangle to circle: its centre and half the diagonal.
    CCircleGeographicArea round;
    ASSERT_EQ(0, rect.Convert(round));
    EXPECT_TRUE(round.GetCentre().Equals(CCoordinates(47.95, 11.05, 0)));
    // Adding 0.5 before the cast rounds the radius to the nearest metre, where the cast alone
    // would cut it off.
    EXPECT_EQ(static_cast<int>(rect.TopLeft().GetDistance(rect.BottomRight()) / 2 + 0.5), round.GetRadius());
    // Polygon to tiles covers its bounding box, the same as the rectangle's.
    CTileCollectionGeographicArea fromPolygon;
    ASSERT_EQ(0, polygon.Convert(fromPolygon));
    EXPECT_TRUE(fromPolygon.Equals(tiles));
}

TEST_F(GeographicAreaTest, CircleBecomesAFixedPointRing)
{
    const CCoordinates centre(48, 11, 0);
    const CCircleGeographicArea circle(centre, 1000);
    // Starts with one vertex, which must be gone afterwards; otherwise the count would be 122.
    CPolygonGeographicArea ring = Polygon({{0, 0}});
    ASSERT_EQ(0, circle.Convert(ring));
    const auto& v = ring.GetVertices();
    // 120 corners, 3 degrees apart, plus the first one repeated to close the ring. Index 30 is
    // therefore 90 degrees, due east, 60 is due south and 90 due west.
    ASSERT_EQ(121u, v.size());
    EXPECT_EQ(v.front().x, v.back().x);
    EXPECT_EQ(v.front().y, v.back().y);
    const pz::Vec2<int> c = centre.ToVec2i();
    // Turns a vertex back into map units, swapping x and y because CCoordinates takes the latitude
    // first.
    auto units = [](const pz::Vec2<double>& p) { return CCoordinates(p.y, p.x, 0).ToVec2i(); };
    EXPECT_NEAR(c.x, units(v[0]).x, 1);  // due north
    EXPECT_GT(units(v[0]).y, c.y);
    EXPECT_NEAR(c.y, units(v[30]).y, 1); // the 31st due east
    EXPECT_GT(units(v[30]).x, c.x);
    EXPECT_GT(units(v[1]).x, c.x); // clockwise: east of north next
    EXPECT_LT(units(v[60]).y, c.y);
    EXPECT_LT(units(v[90]).x, c.x);
    for (const auto& p : v)
        EXPECT_NEAR(1000.0, CWGS84Utils::GetDistMFromWGS84(c, units(p)), 3.0);

    CPolygonGeographicArea box;
    ASSERT_EQ(0, CRectangleGeographicArea(CCoordinates(48, 11, 0), CCoordinates(47, 12, 0)).Convert(box));
    // Four corners and the closing repeat of the first; index 2 is the corner opposite the start,
    // the north-east one.
    ASSERT_EQ(5u, box.GetVertices().size());
    EXPECT_EQ(11.0, box.GetVertices()[0].x); // south-west first and last
    EXPECT_EQ(47.0, box.GetVertices()[0].y);
    EXPECT_EQ(12.0, box.GetVertices()[2].x);
    EXPECT_EQ(48.0, box.GetVertices()[2].y);
    EXPECT_EQ(box.GetVertices()[0].x, box.GetVertices()[4].x);
    EXPECT_EQ(box.GetVertices()[0].y, box.GetVertices()[4].y);
}

TEST_F(GeographicAreaTest, TilesOfARectangle)
{
    const uint32 id = TileOf(48.5, 11.5);
    pz::Envelope<int> tile;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(id, tile);
    CTileCollectionGeographicArea one;
    // A rectangle made from a tile's own envelope must give that one tile back. Its neighbours
    // start one unit further on, so sides that merely reach the edge do not pull them in.
    one.SetFromRectangleGeograficArea(CRectangleGeographicArea(tile));
    ASSERT_EQ(1u, one.GetTilesList().size());
    EXPECT_EQ(id, one.GetTilesList()[0]);
    // The bounding box of the collection is that tile.
    CRectangleGeographicArea box;
    one.GetBoundingBox(box);
    EXPECT_EQ(tile, box.ToMapEnvelope(true));

    // One unit wider pulls in the eastern neighbour, in ascending order.
    CTileCollectionGeographicArea two;
    two.SetFromRectangleGeograficArea(
        CRectangleGeographicArea(pz::Envelope<int>(tile.left, tile.top, tile.right + 1, tile.bottom, false)));
    ASSERT_EQ(2u, two.GetTilesList().size());
    // The eastern neighbour has the next id, here and in this pair of tiles; the id is compared by
    // its place in the ascending list.
    EXPECT_EQ(id + 1, two.GetTilesList()[1]);
    // A rectangle beyond the grid gives no tiles.
    CTileCollectionGeographicArea outside;
    // Latitude 100 and longitude 200 lie off the globe; the result is an empty list, not the
    // nearest tiles.
    outside.SetFromRectangleGeograficArea(CRectangleGeographicArea(CCoordinates(100, 200, 0), CCoordinates(99, 201, 0)));
    EXPECT_TRUE(outside.GetTilesList().empty());
}

TEST_F(GeographicAreaTest, EachKindSavesAndLoads)
{
    const CCircleGeographicArea circle(CCoordinates(48, 11, 0), 300);
    const std::string circleBytes = Bytes(circle);
    // Twelve bytes for the centre, then the radius in groups of seven bits, lowest first, with the
    // top bit set while more follow. 300 is 2 * 128 + 44, so the first byte is 44 + 128 = 0xAC and
    // the second is 0x02.
    ASSERT_EQ(14u, circleBytes.size());
    EXPECT_EQ(std::string("\xAC\x02", 2), circleBytes.substr(12));

    const CRectangleGeographicArea rect(CCoordinates(48, 11, 0), CCoordinates(47, 12, 0));
    // No value has more than seven decimals, so all of them fit the saved 1e-7 steps and come back
    // exactly; southern and western values check the sign.
    const CPolygonGeographicArea polygon = Polygon({{11.1234567, 47.1}, {-12.5, 48}, {11.5, -48.25}});
    CTileCollectionGeographicArea tiles;
    tiles.SetTilesList(CTileCollectionGeographicArea::TTiles{TileOf(48.5, 11.5), TileOf(-10, -20)});
    const std::string polygonBytes = Bytes(polygon);
    // One byte for the count of 3, then 8 bytes for each vertex, 25 in all. A count of 128 or more
    // would take a second byte.
    EXPECT_EQ(1u + 3 * 8, polygonBytes.size());
    EXPECT_EQ('\x03', polygonBytes[0]);

    CCircleGeographicArea c;
    CRectangleGeographicArea r;
    CPolygonGeographicArea p;
    CTileCollectionGeographicArea t;
    const struct {
        const qor::IGeographicArea* saved;
        qor::IGeographicArea* loaded;
    } cases[] = {{&circle, &c}, {&rect, &r}, {&polygon, &p}, {&tiles, &t}};
    for (const auto& k : cases) {
        pz::BinMem mem;
        // The table holds the areas by their geographic interface, which does not offer saving, so
        // the cast crosses over to the stream interface of the same object.
        ASSERT_TRUE(dynamic_cast<const pz::IStreamSerializable*>(k.saved)->SaveTo(mem));
        // Writing leaves the position at the end; without going back to the start there would be
        // nothing to load.
        mem.SeekStart();
        EXPECT_TRUE(dynamic_cast<pz::IStreamSerializable*>(k.loaded)->LoadFrom(mem)) << k.saved->Type();
        EXPECT_TRUE(k.loaded->Equals(*k.saved)) << k.saved->Type();
        // Checked both ways round, as Equals runs on a different object each time.
        EXPECT_TRUE(k.saved->Equals(*k.loaded)) << k.saved->Type();
    }
    // Off the 1e-7 grid a vertex comes back within one step.
    pz::BinMem mem;
    ASSERT_TRUE(Polygon({{11.12345674, -47.12345676}}).SaveTo(mem));
    mem.SeekStart();
    ASSERT_TRUE(p.LoadFrom(mem));
    EXPECT_NEAR(11.12345674, p.GetVertices()[0].x, 1e-7);
    EXPECT_NEAR(-47.12345676, p.GetVertices()[0].y, 1e-7);
}

TEST_F(GeographicAreaTest, DamagedRecordsFailWithoutAskingForMemory)
{
    // A count of 2^32 - 1 followed by a few bytes: refused before anything is reserved.
    const std::string huge("\xFF\xFF\xFF\xFF\x0F\x01\x02\x03\x04\x05\x06\x07\x08", 13);
    // Refuses any request of 4096 bytes or more until the end of the test, and counts the
    // refusals.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
    CPolygonGeographicArea p;
    pz::BinMem polygonMem(const_cast<char*>(huge.data()), huge.size(), false);
    EXPECT_FALSE(p.LoadFrom(polygonMem));
    CTileCollectionGeographicArea t;
    pz::BinMem tilesMem(const_cast<char*>(huge.data()), huge.size(), false);
    EXPECT_FALSE(t.LoadFrom(tilesMem));
    // Zero refusals shows that the loaders turned the count down themselves. Had they tried to
    // reserve and failed, LoadFrom might still have returned false, but this count would not be 0.
    EXPECT_EQ(0u, faults.Refused());

    // A varint running past five bytes, and a record cut inside a vertex.
    const std::string endless("\x80\x80\x80\x80\x80\x80\x01", 7);
    pz::BinMem endlessMem(const_cast<char*>(endless.data()), endless.size(), false);
    EXPECT_FALSE(t.LoadFrom(endlessMem));
    // The count says 2 vertices, which needs 1 + 2 * 8 = 17 bytes, but there are 10: the first
    // vertex is whole and the second stops after one byte.
    const std::string cut("\x02\x01\x00\x00\x00\x02\x00\x00\x00\x05", 10);
    pz::BinMem cutMem(const_cast<char*>(cut.data()), cut.size(), false);
    EXPECT_FALSE(p.LoadFrom(cutMem));
    // The centre is complete, but the radius ends at 0xAC, whose top bit promises another byte.
    const std::string cutCircle("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\xAC", 13);
    pz::BinMem circleMem(const_cast<char*>(cutCircle.data()), cutCircle.size(), false);
    CCircleGeographicArea c;
    EXPECT_FALSE(c.LoadFrom(circleMem));
    // The first four bytes hold 1, which is one step of 1e-7 degree. A failed load can thus leave
    // a circle partly filled, so its content must not be used after a false return.
    EXPECT_DOUBLE_EQ(0.0000001, c.GetCentre().GetLatitude()); // what was read stays
}

TEST_F(GeographicAreaTest, CentresAndBoxes)
{
    // Starts at 5, 5 so that the zeros below must have been written by the call; two points
    // enclose no area.
    CCoordinates centre(5, 5, 5);
    Polygon({{0, 0}, {1, 1}}).GetCenterPoint(centre);
    EXPECT_EQ(0.0, centre.GetLatitude());
    EXPECT_EQ(0.0, centre.GetLongitude());
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).GetCenterPoint(centre);
    EXPECT_TRUE(centre.Equals(CCoordinates(1, 1, 0)));
    CRectangleGeographicArea box;
    // A polygon without vertices gives a box at 0, 0, which looks like a real place, so ask
    // IsEmpty first.
    CPolygonGeographicArea().GetBoundingBox(box);
    EXPECT_EQ(0.0, box.TopLeft().GetLatitude());
    EXPECT_EQ(0.0, box.BottomRight().GetLongitude());
    EXPECT_TRUE(CPolygonGeographicArea().IsEmpty());
    Polygon({{11, 47}, {12, 47.5}, {11.5, 48}}).GetBoundingBox(box);
    // No vertex lies at this corner: the latitude comes from the third point and the longitude
    // from the first.
    EXPECT_TRUE(box.TopLeft().Equals(CCoordinates(48, 11, 0)));
    EXPECT_TRUE(box.BottomRight().Equals(CCoordinates(47, 12, 0)));
    // Polygons are equal only vertex by vertex, in order.
    EXPECT_FALSE(Polygon({{0, 0}, {1, 1}, {2, 0}}).Equals(Polygon({{1, 1}, {2, 0}, {0, 0}})));
    EXPECT_FALSE(Polygon({{0, 0}}).Equals(CRectangleGeographicArea()));
}

TEST_F(GeographicAreaTest, KindHandles)
{
    // A new handle stands on the default object of its kind. Asking for write access through get()
    // and changing the radius gives it an object of its own, and isDefault turns false.
    qor::CircleGeographicArea circle;
    EXPECT_TRUE(circle.isDefault());
    ASSERT_NE(nullptr, circle.get());
    circle.get()->SetRadius(50);
    EXPECT_FALSE(circle.isDefault());
    EXPECT_EQ(50, circle->GetRadius());

    // A copy shares; writing through it copies first, keeping the kind.
    qor::GeographicArea any(circle);
    EXPECT_FALSE(any.isDefault());
    ASSERT_NE(nullptr, any.get());
    EXPECT_EQ(qor::EGAT_Circle, any->Type());
    // The call to get() above has separated the two handles, so changes made through one no longer
    // reach the other.
    EXPECT_NE(static_cast<const qor::IGeographicArea*>(circle.getConst()), any.getConst());

    qor::CircleGeographicArea moved(std::move(circle));
    EXPECT_EQ(50, moved->GetRadius());
    // A handle that was moved from falls back to the default and stays usable: it reads radius 0
    // and not null.
    EXPECT_TRUE(circle.isDefault());
    EXPECT_EQ(0, circle->GetRadius());

    qor::RectangleGeographicArea rect;
    qor::GeographicArea onDefault(rect);
    // The generic handle keeps the default state of the handle it was made from, whereas one made
    // from nothing, as in the last check, does not count as default.
    EXPECT_TRUE(onDefault.isDefault());
    EXPECT_TRUE(qor::PolygonGeographicArea().isDefault());
    EXPECT_TRUE(qor::TilesCollectionGeographicArea().isDefault());
    EXPECT_FALSE(qor::GeographicArea().isDefault());
}

} // namespace

} // namespace GeographicArea_test
} // namespace
