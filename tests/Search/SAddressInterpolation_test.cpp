// House-number interpolation over hand-made address data, positioned in metres around the node
// tile of a written map; the street snap over a link of that tile.
#include <Search/SAddressInterpolation.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/WGS84Utils.h>

#include "support/LocationRecordsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

namespace {

using DBReader::TLinkAddressPoints;
using Vec = pz::Vec2<int>;

// Address data held by the test: points (number, or 0 and a text) and ranges.
struct TAddressData {
    std::vector<TLinkAddressPoints::TPoint> points;
    std::vector<TLinkAddressPoints::TRange> ranges;
    TLinkAddressPoints data;

    void Point(const Vec& at, uint32 number, const char16_t* text = u"", uint32 link = 1)
    {
        TLinkAddressPoints::TPoint p;
        p.m_pt = at;
        p.m_uiNumber = number;
        p.m_strNumber.SetString(text);
        p.m_uiLinkOffset = link;
        p.m_uiLinkTile = 77;
        points.push_back(p);
    }
    void Range(const std::vector<Vec>& line, uint32 first, uint32 last, uint32 link = 2)
    {
        TLinkAddressPoints::TRange r;
        for (const Vec& v : line)
            r.m_vecPoints.push_back(v);
        r.m_uiNumPoints = uint32(line.size());
        r.m_Numbers[1] = {first, last};
        r.m_uiLinkOffset = link;
        r.m_uiLinkTile = 77;
        ranges.push_back(r);
    }
    const TLinkAddressPoints* Get()
    {
        data.m_pPoints = points.data();
        data.m_uiPointsCount = uint32(points.size());
        data.m_pRanges = ranges.empty() ? nullptr : ranges.data();
        data.m_uiRangesCount = uint32(ranges.size());
        return &data;
    }
};

class Interpolation : public qortest::LocationRecordsTest {
protected:
    void SetUp() override
    {
        qortest::LocationRecordsTest::SetUp();
        Map(ELocRecordForm::eCompact, 0, true);
    }
    void OpenMap()
    {
        Open();
        const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
        m_origin = Vec(tile.left + 1000, tile.bottom - 1000);
        // Units of one metre on each axis here, from a long stretch.
        m_ux = 100000.0 / CWGS84Utils::GetGlobalDistMWGS84(m_origin, Vec(m_origin.x + 100000, m_origin.y));
        m_uy = 100000.0 / CWGS84Utils::GetGlobalDistMWGS84(m_origin, Vec(m_origin.x, m_origin.y + 100000));
    }
    // The point east and north of the origin by metres.
    Vec M(double east, double north) const
    {
        return Vec(m_origin.x + int(east * m_ux), m_origin.y + int(north * m_uy));
    }
    Vec m_origin;
    double m_ux = 1, m_uy = 1;
};

// The searches of one street without geometry (the location has no links): the result point,
// its level and link, or false.
TEST_F(Interpolation, Cases)
{
    OpenMap();
    struct Case {
        const char* name;
        std::function<void(TAddressData&)> data;
        uint32 number;
        bool exactOnly;
        bool ok;
        std::function<Vec()> point;
        uint8 level;
        uint64 link;
    };
    const Case cases[] = {
        {"complex 5a 5b 5c: nearest to their box centre",
         [&](TAddressData& d) {
             d.Point(M(0, 0), 0, u"5a", 11);
             d.Point(M(30, 10), 0, u"5b", 12);
             d.Point(M(100, 0), 0, u"5c", 13);
             d.Point(M(50, 5), 0, u"50", 14); // leading digits 50, not 5
             d.Point(M(50, 5), 5, u"", 15);   // a numbered point is no complex number
         },
         5, false, true, [&] { return M(30, 10); }, 0, uint64(12) << 32 | 77},
        {"exactOnly: complex numbers still count",
         [&](TAddressData& d) { d.Point(M(7, 7), 0, u"5-1", 11); }, 5, true, true, [&] { return M(7, 7); }, 0,
         uint64(11) << 32 | 77},
        {"exactOnly: no estimate", [&](TAddressData& d) { d.Point(M(0, 0), 10), d.Point(M(40, 0), 14); }, 12, true,
         false, nullptr, 0, 0},
        {"10 and 14 known, 12 half way, level 1",
         [&](TAddressData& d) { d.Point(M(0, 0), 10), d.Point(M(40, 0), 14); }, 12, false, true,
         [&] { return pz::Geometry2D<int>::SegmentPoint(M(0, 0), M(40, 0), 0.5f); }, 1, uint64(1) << 32 | 77},
        {"2 and 6 known, 12 beyond 6 on the line from 2",
         [&](TAddressData& d) { d.Point(M(0, 0), 2), d.Point(M(40, 0), 6); }, 12, false, true,
         [&] { return pz::Geometry2D<int>::SegmentPoint(M(0, 0), M(40, 0), 2.5f); }, 1, uint64(1) << 32 | 77},
        {"2 below 6 and 10: before 6, not a wrap away",
         [&](TAddressData& d) { d.Point(M(0, 0), 6), d.Point(M(40, 0), 10); }, 2, false, true,
         [&] { return pz::Geometry2D<int>::SegmentPoint(M(0, 0), M(40, 0), -1.0f); }, 1, uint64(1) << 32 | 77},
        {"only the other parity known: level 2",
         [&](TAddressData& d) { d.Point(M(0, 0), 9), d.Point(M(40, 0), 13); }, 12, false, true,
         [&] { return pz::Geometry2D<int>::SegmentPoint(M(0, 0), M(40, 0), 0.75f); }, 2, uint64(1) << 32 | 77},
        {"a single numbered point, no range: false", [&](TAddressData& d) { d.Point(M(0, 0), 10); }, 12, false, false,
         nullptr, 0, 0},
        {"neighbours 600 m from the estimate: false",
         [&](TAddressData& d) { d.Point(M(0, 0), 10), d.Point(M(1200, 0), 14); }, 12, false, false, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAddressData d;
        c.data(d);
        TLocationData location;
        CSAddressInterpolation interpolation(m_pEngine.get());
        ASSERT_EQ(interpolation.InterpolateHouseNumber(d.Get(), location, c.number, c.exactOnly), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(interpolation.m_point, c.point());
        EXPECT_EQ(interpolation.m_level, c.level);
        EXPECT_EQ(interpolation.m_linkId, c.link);
    }
}

// A range 1..99 offers 1, 3, 97 and 99 and places 51 between 3 and 97; a range of one number
// offers it at its ends only.
TEST_F(Interpolation, RangeNeighbours)
{
    OpenMap();
    CSAddressInterpolation in(m_pEngine.get());
    TAddressData d;
    d.Range({M(0, 0), M(300, 0)}, 1, 99, 5);
    ASSERT_TRUE(in.FindNeighboringHouseNumbers(d.Get(), 51, CSAddressInterpolation::eSameParity, 1));
    EXPECT_EQ(in.m_lowerNumber1, 3u);
    EXPECT_EQ(in.m_lowerNumber2, 1u);
    EXPECT_EQ(in.m_upperNumber1, 97u);
    EXPECT_EQ(in.m_upperNumber2, 99u);
    EXPECT_EQ(in.m_lowerPos2, M(0, 0));
    EXPECT_EQ(in.m_upperPos2, M(300, 0));
    pz::vector<Vec> line;
    line.push_back(M(0, 0));
    line.push_back(M(300, 0));
    int segment = 0;
    EXPECT_EQ(in.m_lowerPos1, m_pMaps->GetCoordinateFromPolyline(line, 2.0 / 98, segment, DBReader::ePRLocStreetSide0));
    EXPECT_EQ(in.m_upperPos1, m_pMaps->GetCoordinateFromPolyline(line, 1 - 2.0 / 98, segment, DBReader::ePRLocStreetSide0));
    EXPECT_EQ(in.m_point, pz::Geometry2D<int>::SegmentPoint(in.m_lowerPos1, in.m_upperPos1, 48.0f / 94));
    EXPECT_EQ(in.m_linkId, uint64(5) << 32 | 77);
    TLocationData location;
    EXPECT_TRUE(in.InterpolateHouseNumber(d.Get(), location, 51, false)) << "3 lies within 200 m";

    // Descending: lo at the last point.
    TAddressData down;
    down.Range({M(0, 0), M(300, 0)}, 99, 1);
    ASSERT_TRUE(in.FindNeighboringHouseNumbers(down.Get(), 51, CSAddressInterpolation::eSameParity, 1));
    EXPECT_EQ(in.m_lowerPos2, M(300, 0));
    EXPECT_EQ(in.m_upperPos2, M(0, 0));

    TAddressData one;
    one.Range({M(0, 0), M(150, 0), M(300, 0)}, 7, 7);
    one.Point(M(500, 0), 3);
    ASSERT_TRUE(in.FindNeighboringHouseNumbers(one.Get(), 9, CSAddressInterpolation::eAnyParity, 3));
    EXPECT_EQ(in.m_lowerNumber1, 7u);
    EXPECT_EQ(in.m_lowerPos1, M(300, 0)) << "from >= to: lo at the last point";
    EXPECT_EQ(in.m_lowerNumber2, 3u);
}

// The neighbours kept on one side: distinct numbers at distinct positions, the parity asked.
TEST_F(Interpolation, NeighbourOffers)
{
    OpenMap();
    CSAddressInterpolation in(m_pEngine.get());
    const auto same = CSAddressInterpolation::eSameParity, other = CSAddressInterpolation::eOtherParity;
    EXPECT_TRUE(in.FillHouseNumberInterval(12, 10, M(0, 0), same));
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 8, M(0, 0), same)) << "same position as the first";
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 10, M(5, 0), same)) << "same number";
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 12, M(6, 0), same));
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 0, M(7, 0), same));
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 9, M(8, 0), same));
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 10, M(8, 0), other));
    EXPECT_TRUE(in.FillHouseNumberInterval(12, 6, M(9, 0), same));
    EXPECT_TRUE(in.FillHouseNumberInterval(12, 8, M(10, 0), same)) << "between: becomes the second";
    EXPECT_EQ(in.m_lowerNumber1, 10u);
    EXPECT_EQ(in.m_lowerNumber2, 8u);
    EXPECT_TRUE(in.FillHouseNumberInterval(12, 20, M(20, 0), same));
    EXPECT_TRUE(in.FillHouseNumberInterval(12, 16, M(21, 0), same)) << "nearer: the old first moves to second";
    EXPECT_FALSE(in.FillHouseNumberInterval(12, 14, M(20, 0), same)) << "at the second's position";
    EXPECT_EQ(in.m_upperNumber1, 16u);
    EXPECT_EQ(in.m_upperNumber2, 20u);

    // Two points at one position are never both neighbours of a side.
    TAddressData d;
    d.Point(M(0, 0), 8);
    d.Point(M(0, 0), 10);
    d.Point(M(40, 0), 14);
    ASSERT_TRUE(in.FindNeighboringHouseNumbers(d.Get(), 12, same, 1));
    EXPECT_EQ(in.m_lowerNumber1, 8u) << "10 at 8's position is refused";
    EXPECT_EQ(in.m_lowerNumber2, 0u);
}

// Against the street's link: an estimate 199 m off is moved onto the street, one 200 m off is
// not and stands only with a neighbour within 200 m.
TEST_F(Interpolation, StreetSnap)
{
    mapwriter::TDetailedLinkDesc link;
    link.route = qortest::PlainRoute();
    link.route.kind = 2;
    link.route.hasTerrain = true;
    link.points = {{10, 10}, {3010, 10}};
    const std::vector<uint32> at = m_pMap->SetLinks({link});
    OpenMap();
    const uint32 tile = LocationRecordsMap::NodeTile();
    DBReader::TLinkAllDataEx street(&m_pMap->Reader());
    ASSERT_GE(m_pMap->Reader().ReadLinkDraw(tile, at[0], nullptr, &street, 0, nullptr, m_pMap->Tools().GetCustomization(), 0), 1);
    ASSERT_EQ(street.m_nNumPoints, 2);
    const Vec a = street.m_pPoints[0], b = street.m_pPoints[1];
    ASSERT_EQ(a.y, b.y);
    ASSERT_GT(b.x - a.x, 2);
    const int midX = (a.x + b.x) / 2;
    // The smallest northward offsets measuring 199 and 200 m.
    auto offsetFor = [&](uint32 metres) {
        int dy = 0;
        while (CWGS84Utils::GetGlobalDistMWGS84(Vec(midX, a.y), Vec(midX, a.y + dy)) < metres)
            ++dy;
        return dy;
    };
    const int at199 = offsetFor(199), at200 = offsetFor(200);
    TLocationData location;
    location.m_contourIds.push_back(uint64(at[0]) << 32 | tile);
    struct Case {
        const char* name;
        int dy;
        int spread; // units between the neighbours and the estimate
        bool ok;
        bool snapped;
    } cases[] = {
        {"199 m: onto the street", at199, 10, true, true},
        {"200 m with a near neighbour: stands", at200, 10, true, false},
        {"200 m, neighbours far: false", at200, int(400 * m_ux), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAddressData d;
        d.Point(Vec(midX - c.spread, a.y + c.dy), 10);
        d.Point(Vec(midX + c.spread, a.y + c.dy), 14);
        CSAddressInterpolation in(m_pEngine.get());
        ASSERT_EQ(in.InterpolateHouseNumber(d.Get(), location, 12, false), c.ok);
        if (c.ok) {
            EXPECT_EQ(in.m_point, c.snapped ? Vec(midX, a.y) : Vec(midX, a.y + c.dy));
        }
    }

    // The street centre from the link: its points and midpoints, refined by projection.
    CSAddressInterpolation in(m_pEngine.get());
    TAddressData none;
    ASSERT_TRUE(in.GenerateCenterInterpolation(location, none.Get()));
    EXPECT_EQ(in.m_level, CSAddressInterpolation::kLevelCentre);
    const Vec want(int((int64(a.x) + b.x) / 2), a.y);
    EXPECT_EQ(in.m_point, want) << in.m_point.x << "," << in.m_point.y << " want " << want.x << "," << want.y;
}

// The street centre from links: the point of the set nearest the box centre is a link's end, and
// the foot of the centre on that end's segment is nearer still, so the projection moves it there.
TEST_F(Interpolation, CentreProjectedOntoTheLinkNearestIt)
{
    auto linkOf = [](std::vector<std::pair<int32_t, int32_t>> points) {
        mapwriter::TDetailedLinkDesc link;
        link.route = qortest::PlainRoute();
        link.route.kind = 2;
        link.route.hasTerrain = true;
        link.points = std::move(points);
        return link;
    };
    // In writer units (a link's first point within 1024 by 256 of the tile's corner, the next one
    // a step of at most 32767 from it): a street along y 100 from x 200 to 30200 and one along
    // y 200 from 0 to -20000. The box centre (5100, 150) is nearest to the first street's start of all points and
    // their midpoints, and nearer still to its foot (5100, 100) on that street.
    const std::vector<uint32> at =
        m_pMap->SetLinks({linkOf({{200, 100}, {30200, 100}}), linkOf({{0, 200}, {-20000, 200}})});
    OpenMap();
    const uint32 tile = LocationRecordsMap::NodeTile();
    TLocationData location;
    std::vector<Vec> ends;
    for (uint32 offset : at) {
        location.m_contourIds.push_back(uint64(offset) << 32 | tile);
        DBReader::TLinkAllDataEx link(&m_pMap->Reader());
        ASSERT_GE(m_pMap->Reader().ReadLinkDraw(tile, offset, nullptr, &link, 0, nullptr,
                                                m_pMap->Tools().GetCustomization(), 0),
                  1);
        ASSERT_EQ(link.m_nNumPoints, 2);
        ends.push_back(link.m_pPoints[0]);
        ends.push_back(link.m_pPoints[1]);
    }
    ASSERT_EQ(ends[0].y, ends[1].y);
    const pz::Envelope<int> box(ends.data(), unsigned(ends.size()));
    const Vec centre(int((int64(box.left) + box.right) / 2), int((int64(box.top) + box.bottom) / 2));
    CSAddressInterpolation in(m_pEngine.get());
    TAddressData none;
    ASSERT_TRUE(in.GenerateCenterInterpolation(location, none.Get()));
    EXPECT_EQ(in.m_level, CSAddressInterpolation::kLevelCentre);
    EXPECT_NE(in.m_point, ends[0]) << "the nearest point of the set, before the projection";
    EXPECT_EQ(in.m_point, Vec(centre.x, ends[0].y)) << in.m_point.x << "," << in.m_point.y;
}

// The street centre without links: range points with their half-length points, projected; else
// the address points; none: false.
TEST_F(Interpolation, CentreWithoutLinks)
{
    OpenMap();
    CSAddressInterpolation in(m_pEngine.get());
    TLocationData location;
    TAddressData ranges;
    ranges.Range({M(0, 0), M(300, 0), M(300, 300)}, 1, 9);
    ranges.Point(M(5000, 5000), 3); // not used while ranges give points
    ASSERT_TRUE(in.GenerateCenterInterpolation(location, ranges.Get()));
    // The set's points all stand about 212 m from the box centre (150, 150) but the half-length
    // point, which is nearest; the projection onto the stretch (in units, where x counts more at
    // this latitude) is no nearer in whole metres.
    pz::vector<Vec> line;
    line.push_back(M(0, 0));
    line.push_back(M(300, 0));
    line.push_back(M(300, 300));
    int segment = 0;
    EXPECT_EQ(in.m_point, m_pMaps->GetCoordinateFromPolyline(line, 0.5, segment, DBReader::ePRLocStreetSide0));
    EXPECT_EQ(in.m_level, 4);

    TAddressData points;
    points.Point(M(0, 0), 3);
    points.Point(M(20, 20), 5);
    points.Point(M(100, 100), 7);
    ASSERT_TRUE(in.GenerateCenterInterpolation(location, points.Get()));
    EXPECT_EQ(in.m_point, M(20, 20)) << "the address point nearest the centre, not refined";

    TAddressData empty;
    EXPECT_FALSE(in.GenerateCenterInterpolation(location, empty.Get()));
}

} // namespace
