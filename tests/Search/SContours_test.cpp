// The contour operations of the search maps over node contours and links of a written tile, and
// the outline boxes and the point beside a street on hand-made geometry.
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/WGS84Utils.h>

#include "support/CaptureLog.h"
#include "support/LocationRecordsFixture.h"

#include <climits>
#include <gtest/gtest.h>

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

namespace {

using Box = pz::Envelope<int>;

// left, top (max y), right, bottom (min y)
Box B(int l, int t, int r, int b) { return Box(l, t, r, b, false); }

void ExpectBox(const Box& got, const Box& want)
{
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

class Contours : public qortest::LocationRecordsTest {
protected:
    CDBTools* Tools() { return &m_pMap->Tools(); }
    static const uint32 kTile;
};
const uint32 Contours::kTile = LocationRecordsMap::NodeTile();

// Two rings of one node: the contour box spans both, the largest-ring box is the larger ring's,
// both surfaces the first stored value; a second contour accumulates and keeps the larger ring.
TEST_F(Contours, SurfaceAndBoxes)
{
    Map(ELocRecordForm::eCompact);
    const uint32 lake = AddArea({{{0, 0}, {100, 0}, {100, 50}, {0, 0}}, {{-20, -30}, {-10, -30}, {-10, -20}}}, 700, 9);
    const uint32 pond = AddArea({{{500, 500}, {900, 500}, {900, 520}}});
    const uint32 plain = m_pMap->AddNode(Place(3, 10, 10, {m_pMap->AddName(u"Ort")}));
    Open();
    const pz::Vec2<int> o = AreaOrigin();
    Box contour(o.x, o.y, o.x, o.y, false), largest;
    int64 s1 = 0, s2 = 0;
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(lake, kTile, Tools(), contour, largest, s1, s2));
    EXPECT_EQ(s1, 700);
    EXPECT_EQ(s2, 700) << "both surfaces take the first stored value";
    ExpectBox(contour, B(o.x - 20, o.y + 50, o.x + 100, o.y - 30));
    ExpectBox(largest, B(o.x, o.y + 50, o.x + 100, o.y));
    // The pond's ring is 400 x 20 = 8000 against the lake's 100 x 50 = 5000.
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(pond, kTile, Tools(), contour, largest, s1, s2));
    ExpectBox(contour, B(o.x - 20, o.y + 520, o.x + 900, o.y - 30));
    ExpectBox(largest, B(o.x + 500, o.y + 520, o.x + 900, o.y + 500));
    // Measured against the incoming box: the lake again leaves the pond's ring.
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(lake, kTile, Tools(), contour, largest, s1, s2));
    ExpectBox(largest, B(o.x + 500, o.y + 520, o.x + 900, o.y + 500));
    // The empty box (as a result record starts from) is smaller than any ring, whose area is
    // taken without overflowing on its sentinel sides.
    Box emptyLargest(INT_MAX, INT_MIN, INT_MIN, INT_MAX, false), emptyContour = emptyLargest;
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(lake, kTile, Tools(), emptyContour, emptyLargest, s1, s2));
    ExpectBox(emptyLargest, B(o.x, o.y + 50, o.x + 100, o.y));
    ExpectBox(emptyContour, B(o.x - 20, o.y + 50, o.x + 100, o.y - 30));

    int64 g1 = 0, g2 = 0;
    ASSERT_TRUE(CSSearchMaps::GetContourSurface(lake, kTile, Tools(), g1, g2));
    EXPECT_EQ(g1, 700);
    EXPECT_EQ(g2, 9);

    // No contour: true, surfaces set, boxes untouched.
    const Box before = contour, beforeLargest = largest;
    s1 = s2 = -1;
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(plain, kTile, Tools(), contour, largest, s1, s2));
    EXPECT_EQ(s1, 0);
    ExpectBox(contour, before);
    ExpectBox(largest, beforeLargest);
}

// Failures are logged with the node and fail; counts that the tile cannot hold are refused
// before anything is sized from them.
TEST_F(Contours, ReadFailures)
{
    Map(ELocRecordForm::eCompact);
    AddArea({{{0, 0}, {10, 0}, {10, 10}}});
    // A record claiming 2^31 points and 2^31 rings behind a few bytes.
    mapwriter::TNodeRecordDesc huge = Place(3, 40, 60, {m_pMap->AddName(u"Gross")});
    huge.contour.partCounts = {0, 3};
    huge.contour.deltas = {{0, 0}, {1, 0}, {1, 1}};
    huge.contour.pointCount = 0x80000000ll;
    const uint32 bad = m_pMap->AddNode(huge);
    // Bytes that are no node record.
    const uint32 junk = m_pMap->AddNodeBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Open();
    Box c, l;
    int64 s1 = 0, s2 = 0;
    pz::vector<Box> boxes;
    int64 length = 0, area = 0;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(CSSearchMaps::CalculateContourSurface(bad, kTile, Tools(), c, l, s1, s2));
        EXPECT_FALSE(CSSearchMaps::CalculateContourSurface(bad, kTile, Tools(), boxes, length, area, 0, 100));
        EXPECT_EQ(log.Matching("Failed to read node contour (" + std::to_string(bad) + ") tile (" +
                               std::to_string(kTile) + ")")
                      .size(),
                  2u);
    }
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(CSSearchMaps::GetContourSurface(0xFFFFF, kTile, Tools(), s1, s2));
        EXPECT_FALSE(CSSearchMaps::CalculateContourSurface(0, kTile, nullptr, c, l, s1, s2));
        EXPECT_EQ(log.Matching("Failed to read node contour (1048575)").size(), 1u);
        EXPECT_EQ(log.Matching("NULL reader for reading contour info!").size(), 1u);
    }
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(CSSearchMaps::GetContourSurface(junk, kTile, Tools(), s1, s2));
    EXPECT_EQ(log.Matching("Failed to read node at offset (" + std::to_string(junk) + ")").size(), 1u);
}

// The point at a fraction, moved 288 units to the left (side 1) or right (side 2) of the street.
TEST_F(Contours, PointBesideStreet)
{
    Map(ELocRecordForm::eCompact);
    CSSearchMaps& maps = Open();
    const pz::Vec2<int> o = AreaOrigin();
    pz::vector<pz::Vec2<int>> east;
    east.push_back(o);
    east.push_back(pz::Vec2<int>(o.x + 10000, o.y));
    east.push_back(pz::Vec2<int>(o.x + 20000, o.y));
    int segment = -1;
    EXPECT_EQ(maps.GetCoordinateFromPolyline(east, 1.0, segment, DBReader::ePRLocStreetSide0), east[2]);
    const pz::Vec2<int> mid = maps.GetCoordinateFromPolyline(east, 0.25, segment, DBReader::ePRLocStreetSide0);
    EXPECT_EQ(segment, 0);
    EXPECT_NEAR(mid.x, o.x + 5000, 10);
    EXPECT_EQ(maps.GetCoordinateFromPolyline(east, 0.25, segment, DBReader::ePRLocStreetSide1),
              pz::Vec2<int>(mid.x, mid.y + 288));
    EXPECT_EQ(maps.GetCoordinateFromPolyline(east, 0.25, segment, DBReader::ePRLocStreetSide2),
              pz::Vec2<int>(mid.x, mid.y - 288));
    // A diagonal: 288 / sqrt(2) = 203.6 each way, truncated toward zero.
    pz::vector<pz::Vec2<int>> diagonal;
    diagonal.push_back(o);
    diagonal.push_back(pz::Vec2<int>(o.x + 10000, o.y + 10000));
    const pz::Vec2<int> d0 = maps.GetCoordinateFromPolyline(diagonal, 0.5, segment, DBReader::ePRLocStreetSide0);
    EXPECT_EQ(maps.GetCoordinateFromPolyline(diagonal, 0.5, segment, DBReader::ePRLocStreetSide2),
              pz::Vec2<int>(d0.x + 203, d0.y - 203));
    EXPECT_EQ(maps.GetCoordinateFromPolyline(diagonal, 0.5, segment, DBReader::ePRLocStreetSide1),
              pz::Vec2<int>(d0.x - 203, d0.y + 203));
    // One point: no segment after it, the point itself.
    pz::vector<pz::Vec2<int>> single;
    single.push_back(o);
    EXPECT_EQ(maps.GetCoordinateFromPolyline(single, 0.5, segment, DBReader::ePRLocStreetSide2), o);
}

// Ring areas and line lengths of a contour and its outline boxes per step.
TEST_F(Contours, OutlineOfNode)
{
    Map(ELocRecordForm::eCompact);
    // A closed square and an open line (no area).
    const uint32 node = AddArea({{{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {0, 0}}, {{10000, 0}, {14000, 0}}});
    Open();
    const pz::Vec2<int> o = AreaOrigin();
    pz::vector<Box> boxes;
    int64 length = 0, area = 0;
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(node, kTile, Tools(), boxes, length, area, 5, 0));
    const pz::Vec2<int> square[5] = {o, {o.x + 4000, o.y}, {o.x + 4000, o.y + 4000}, {o.x, o.y + 4000}, o};
    EXPECT_EQ(area, CWGS84Utils::GetAreaMWGS84(square, 5));
    EXPECT_GT(area, 0);
    EXPECT_EQ(length, int64(CWGS84Utils::GetGlobalDistMWGS84({o.x + 10000, o.y}, {o.x + 14000, o.y})));
    // Step 0: one piece per segment, 4 of the square and 1 of the line.
    ASSERT_EQ(boxes.size(), 5u);
    ExpectBox(boxes[0], B(o.x - 5, o.y + 5, o.x + 4005, o.y - 5));
    ExpectBox(boxes[4], B(o.x + 9995, o.y + 5, o.x + 14005, o.y - 5));
}

// Pieces of step metres along a segment, grown by the margin; a step of 0 or less ends.
class ContourBoxes : public qortest::PlatformTest {};

TEST_F(ContourBoxes, PiecesPerStep)
{
    const pz::Vec2<int> a(100000, 500000), b(110000, 500000);
    const int length = int(CWGS84Utils::GetGlobalDistMWGS84(a, b));
    pz::Vec2<int> pts[2] = {a, b};
    uint32 starts[2] = {0, 2};
    const int step = length / 3 + 1; // three pieces, the last shorter
    pz::vector<Box> boxes;
    ASSERT_TRUE(CSSearchMaps::GenerateContourBoundingBoxes(nullptr, starts, 2, pts, 2, boxes, 7, step));
    ASSERT_EQ(boxes.size(), 3u);
    const pz::Vec2<int> p1 = pz::Geometry2D<int>::SegmentPoint(a, b, step, length);
    const pz::Vec2<int> p2 = pz::Geometry2D<int>::SegmentPoint(a, b, 2 * step, length);
    ExpectBox(boxes[0], B(a.x - 7, a.y + 7, p1.x + 7, a.y - 7));
    ExpectBox(boxes[1], B(p1.x - 7, a.y + 7, p2.x + 7, a.y - 7));
    ExpectBox(boxes[2], B(p2.x - 7, a.y + 7, b.x + 7, a.y - 7));
    for (int bad : {0, -5}) {
        pz::vector<Box> one;
        ASSERT_TRUE(CSSearchMaps::GenerateContourBoundingBoxes(nullptr, starts, 2, pts, 2, one, 0, bad));
        ASSERT_EQ(one.size(), 1u) << bad;
        ExpectBox(one[0], B(a.x, a.y, b.x, b.y));
    }
    uint32 oneStart[1] = {0};
    EXPECT_FALSE(CSSearchMaps::GenerateContourBoundingBoxes(nullptr, oneStart, 1, pts, 2, boxes, 0, 10));
    EXPECT_FALSE(CSSearchMaps::GenerateContourBoundingBoxes(nullptr, starts, 2, nullptr, 2, boxes, 0, 10));
    EXPECT_FALSE(CSSearchMaps::GenerateContourBoundingBoxes(nullptr, nullptr, 2, pts, 2, boxes, 0, 10));
}

// The 4 x 4 grid over the union: hit cells in cell order, the union when all are hit.
TEST_F(ContourBoxes, Trim)
{
    // Union 0..160 both ways, cells of 40: the lower-left quarter is cells 0, 1, 4, 5; the point
    // box that spans the union hits the top-right cell 15.
    pz::vector<Box> boxes = {B(0, 30, 30, 0), B(10, 79, 79, 10), B(160, 160, 160, 160)};
    ASSERT_TRUE(CSSearchMaps::TrimBBoxes(boxes));
    ASSERT_EQ(boxes.size(), 5u);
    ExpectBox(boxes[0], B(0, 40, 40, 0));
    ExpectBox(boxes[1], B(40, 40, 80, 0));
    ExpectBox(boxes[2], B(0, 80, 40, 40));
    ExpectBox(boxes[3], B(40, 80, 80, 40));
    ExpectBox(boxes[4], B(120, 160, 160, 120));
    // Touching an edge counts: a box on x = 40 hits both columns beside it.
    pz::vector<Box> edge = {B(40, 10, 40, 10), B(160, 160, 160, 160), B(0, 0, 0, 0)};
    ASSERT_TRUE(CSSearchMaps::TrimBBoxes(edge));
    ASSERT_EQ(edge.size(), 3u);
    ExpectBox(edge[0], B(0, 40, 40, 0));
    ExpectBox(edge[1], B(40, 40, 80, 0));
    // Every cell hit: the union alone; the last column and row end at the union's edges.
    pz::vector<Box> full = {B(-3, 161, 163, -2), B(0, 1, 1, 0)};
    ASSERT_TRUE(CSSearchMaps::TrimBBoxes(full));
    ASSERT_EQ(full.size(), 1u);
    ExpectBox(full[0], B(-3, 161, 163, -2));
    pz::vector<Box> single = {B(1, 2, 3, 0)};
    ASSERT_TRUE(CSSearchMaps::TrimBBoxes(single));
    ASSERT_EQ(single.size(), 1u);
}

// Contour points and ring ends appended across calls; links as one ring each.
TEST_F(Contours, FillContourInfo)
{
    Map(ELocRecordForm::eCompact, 0, true);
    const uint32 area = AddArea({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}}});
    mapwriter::TDetailedLinkDesc link;
    link.route = qortest::PlainRoute();
    link.route.kind = 2;
    link.route.hasTerrain = true; // the compact forms' maps carry elevation
    link.points = {{10, 10}, {20, 12}, {30, 15}};
    const std::vector<uint32> links = m_pMap->SetLinks({link});
    Open();
    const pz::Vec2<int> o = AreaOrigin();
    pz::vector<uint32> ends;
    pz::vector<pz::Vec2<int>> points;
    ASSERT_TRUE(CSSearchMaps::FillContourInfo(Tools(), 1, area, kTile, ends, points));
    EXPECT_EQ(std::vector<uint32>(ends.begin(), ends.end()), std::vector<uint32>({0, 3, 5}));
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0], o);
    EXPECT_EQ(points[4], pz::Vec2<int>(o.x + 30, o.y + 20));
    ASSERT_TRUE(CSSearchMaps::FillContourInfo(Tools(), 1, area, kTile, ends, points));
    EXPECT_EQ(std::vector<uint32>(ends.begin(), ends.end()), std::vector<uint32>({0, 3, 5, 8, 10}));
    EXPECT_EQ(points.size(), 10u);

    DBReader::TLinkAllDataEx decoded(&m_pMap->Reader());
    ASSERT_GE(m_pMap->Reader().ReadLinkDraw(kTile, links[0], nullptr, &decoded, 0, nullptr, Tools()->GetCustomization(), 0), 1);
    pz::vector<uint32> linkEnds;
    pz::vector<pz::Vec2<int>> linkPoints;
    ASSERT_TRUE(CSSearchMaps::FillContourInfo(Tools(), 0, links[0], kTile, linkEnds, linkPoints));
    ASSERT_TRUE(CSSearchMaps::FillContourInfo(Tools(), 0, links[0], kTile, linkEnds, linkPoints));
    EXPECT_EQ(std::vector<uint32>(linkEnds.begin(), linkEnds.end()), std::vector<uint32>({0, 3, 6}));
    ASSERT_EQ(linkPoints.size(), 6u);
    EXPECT_EQ(linkPoints[5], decoded.m_pPoints[2]);

    EXPECT_FALSE(CSSearchMaps::FillContourInfo(Tools(), 2, area, kTile, ends, points));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(CSSearchMaps::FillContourInfo(Tools(), 0, 0xFFFFF, 12345, ends, points));
    EXPECT_FALSE(CSSearchMaps::FillContourInfo(nullptr, 1, area, kTile, ends, points));
    EXPECT_EQ(log.Matching("Route record at index 1048575 and tile 12345 could not be read !").size(), 1u);
    EXPECT_EQ(log.Matching("No reader defined for reading contour info!").size(), 1u);
    EXPECT_EQ(points.size(), 10u) << "outputs stay as they were";
}

} // namespace
