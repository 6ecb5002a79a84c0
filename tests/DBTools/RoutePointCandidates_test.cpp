/*
 * Exercises the matching of route points to map links: link ids as keys, headings between route
 * points, and the visitor that offers one link at a time to the points. The visitor tests fill a
 * `TRouteMatch` by hand with points, headings and the point indices of each tile, and only then
 * call `VisitLink`, which reads all three. Results come back through `Candidates`, `Properties`
 * and `Connected`. Coordinates are raw integer units and headings are degrees clockwise from
 * north.
 */
#include "../../Src/DBTools/Src/CoordPathTables.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace RoutePointCandidates_test {

using V = pz::Vec2<int>;
using dbtools::LinkId;

constexpr unsigned int kTile = 0x1234;
// Flags for the composed attribute word. With `kAlong` a link is travelled only in the order of
// its points, with `kAgainst` only in the reverse order; a word of 0 leaves it two-way.
constexpr uint32 kAlong = 0x800;
constexpr uint32 kAgainst = 0x1000;

using CoordPathTypes = qortest::PlatformTest;

TEST_F(CoordPathTypes, LinkIdEqualByOffsetAndTileOrderedAsSignedKey)
{
    const LinkId none;
    EXPECT_EQ(none.m_linkOffset, 0xFFFFFFFFu);
    EXPECT_EQ(none.m_tileId, 0xFFFFFFFFu);
    EXPECT_EQ(none.m_direction, 0);
    // The direction takes no part in equality or order, so ids that differ only in it find the
    // same entry in a lookup.
    EXPECT_TRUE(LinkId(5, 9, 1) == LinkId(5, 9, 3));
    EXPECT_FALSE(LinkId(5, 9) == LinkId(5, 8));
    EXPECT_FALSE(LinkId(5, 9) == LinkId(6, 9));
    EXPECT_FALSE(LinkId(5, 9, 1) < LinkId(5, 9, 2));
    // Offset 0xFFFFFFF0 in tile 1 gives key 0x1FFFFFFF0, still below 0x200000000 for offset 0 in
    // tile 2.
    EXPECT_TRUE(LinkId(0xFFFFFFF0u, 1) < LinkId(0, 2)); // the tile is the high word
    // A tile with the top bit set makes the key negative: it sorts first.
    EXPECT_TRUE(LinkId(0, 0x80000000u) < LinkId(0, 1));
    // All 64 bits set read as -1 in the signed key, so the default id sorts just before key 0.
    EXPECT_TRUE(none < LinkId(0, 0));

    const dbtools::LinkProperties p;
    // A heading of -1 lies outside 0 to 360 and a length of -1 is no length, so defaults can be
    // told from values that were read.
    EXPECT_EQ(p.m_startHeading, -1.0);
    EXPECT_EQ(p.m_endHeading, -1.0);
    EXPECT_EQ(p.m_length, -1);
    EXPECT_EQ(p.m_firstPoint, V(0, 0));
    EXPECT_TRUE(p.m_startConnections.empty() && p.m_endConnections.empty());
}

TEST_F(CoordPathTypes, HeadingsNorthIsPlusYOnRawUnitsAndShortStepsLookAhead)
{
    // The angle grows clockwise from +y and stays non-negative: a step of (-10, 10) gives 315, not
    // -45.
    EXPECT_DOUBLE_EQ(dbtools::RouteHeading(V(0, 0), V(0, 10)), 0.0);
    EXPECT_DOUBLE_EQ(dbtools::RouteHeading(V(0, 0), V(10, 0)), 90.0);
    EXPECT_DOUBLE_EQ(dbtools::RouteHeading(V(0, 0), V(0, -10)), 180.0);
    EXPECT_DOUBLE_EQ(dbtools::RouteHeading(V(0, 0), V(-10, 0)), 270.0);
    EXPECT_NEAR(dbtools::RouteHeading(V(0, 0), V(-10, 10)), 315.0, 1e-9);

    // p0 -> p1 is 10 units (well under 3 m): its heading is taken towards p2; p2 -> p3 is short as
    // well, but p3 is the last point, so p2 looks at p3.
    dbtools::TRouteMatch m;
    for (const V& p : {V(0, 0), V(0, 10), V(10000, 10), V(10000, 20)})
        m.m_points.push_back(p);
    // Needs the points only; it fills one heading and one distance for each of them.
    dbtools::ComputeRouteHeadings(m);
    ASSERT_EQ(m.m_headings.size(), 4u);
    // The direct step p0 to p1 would give 0 degrees. Looking on to p2 gives about 89.94, so a tiny
    // first step does not turn the route north.
    EXPECT_NEAR(m.m_headings[0], dbtools::RouteHeading(V(0, 0), V(10000, 10)), 1e-9);
    EXPECT_NEAR(m.m_headings[1], 90.0, 1e-9);
    EXPECT_NEAR(m.m_headings[2], 0.0, 1e-9);
    // The last point has no next one, so both its heading and its distance are -1. The visitor
    // finds no link for such a heading.
    EXPECT_EQ(m.m_headings[3], -1.0);
    EXPECT_EQ(m.m_distances[3], -1.0);
    // The distance is still the one to the very next point, even where the heading was taken from
    // a later one.
    EXPECT_LT(m.m_distances[0], 3.0);
    EXPECT_GT(m.m_distances[1], 3.0);
}

// ---- The link visitor ----

class RouteLinkVisitor : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pData.reset(new DBReader::TLinkAllData());
        m_pRoute.reset(new DBReader::TLinkRoutingData());
    }
    // The records go before the base fixture is torn down, in the reverse order of `SetUp`.
    void TearDown() override
    {
        m_pData.reset();
        m_pRoute.reset();
        qortest::PlatformTest::TearDown();
    }
    // The directions that one route point (q leaving in heading h) gets from one link.
    std::vector<int> Directions(std::vector<V> shape, uint32 flags, uint32 length, V q, double h)
    {
        dbtools::TRouteMatch m;
        m.m_points.push_back(q);
        m.m_headings.push_back(h);
        // Point 0 is listed under the tile of the visited link; without this entry the visitor
        // would not consider it.
        m.m_pointTiles[kTile].push_back(0);
        m_pData->m_uiOffset = 77;
        m_pData->m_nNumPoints = int32(shape.size());
        // Borrowed from the by-value vector, which dies on return. The pointer is cleared after
        // the visit because the record lives on until `TearDown`.
        m_pData->m_pPoints = shape.data();
        m_pData->m_uiComposedAttr = flags;
        m_pRoute->unLength = length;
        m.VisitLink(*m_pData, kTile, *m_pRoute);
        m_pData->m_pPoints = nullptr;
        std::vector<int> directions;
        // Null when no link qualified for the point; the loop condition then leaves the list
        // empty.
        const dbtools::TLinkChain* c = m.Candidates(0);
        for (size_t i = 0; c && i < c->size(); ++i) {
            // This compares offset and tile only, which is why the directions are collected
            // separately.
            EXPECT_EQ((*c)[i], LinkId(77, kTile));
            directions.push_back((*c)[i].m_direction);
        }
        return directions;
    }

    std::unique_ptr<DBReader::TLinkAllData> m_pData;
    std::unique_ptr<DBReader::TLinkRoutingData> m_pRoute;
};

TEST_F(RouteLinkVisitor, DirectionsByPlaceHeadingAndOneWay)
{
    using D = std::vector<int>;
    const std::vector<V> east = {V(0, 0), V(10000, 0)};
    // Points are set off at right angles to this line, so their offset is their distance: (70,
    // -70) gives 9,800 and passes, (71, -71) gives 10,082 and fails.
    const std::vector<V> diagonal = {V(0, 0), V(10000, 10000)};
    // Headings 5 and 10 degrees east of north.
    const std::vector<V> north5 = {V(0, 0), V(872, 9962)};
    // The backward heading of this link is 190. A point leaving at 200 is 10 degrees off that, so
    // it matches when the link is two-way and fails when it is one-way along.
    const std::vector<V> north10 = {V(0, 0), V(1736, 9848)};
    const struct {
        const char* what;
        // Each segment is tried on its own and hits are not merged: a point on the joint of two
        // segments yields {3, 3}.
        std::vector<V> shape;
        // A one-way flag removes the forbidden heading, and a point at an end also needs to leave
        // into the link: at the first point of a `kAgainst` link neither 90 nor 270 qualifies.
        uint32 flags;
        // Length 1 is a case of its own: a point in the middle gets 1 or 2 by its heading instead
        // of 3.
        uint32 length;
        // The link's box is grown by 100 units, closed on the low side and open on the high side:
        // y = -100 is in, y = 100 is out; x = 10099 is in, x = 10100 is out.
        V q;
        // Up to 20 degrees off still matches, 21 does not. The difference is taken round the
        // circle, so 355 against 5 counts as 10.
        double h;
        // 1 leaves from the first point along the link, 2 from the last point against it, 3 starts
        // somewhere inside. When both ends are close the nearer one decides, and a tie gives 3.
        D expected;
    } cases[] = {
        {"mid two-way along", east, 0, 100, V(5000, 50), 90, {3}},
        {"mid two-way against", east, 0, 100, V(5000, -50), 270, {3}},
        {"mid two-way 20 degrees off", east, 0, 100, V(5000, 0), 110, {3}},
        {"mid two-way 21 degrees off", east, 0, 100, V(5000, 0), 111, {}},
        {"mid two-way across", east, 0, 100, V(5000, 0), 200, {}},
        {"last point never qualifies", east, 0, 100, V(5000, 0), -1, {}},
        {"100 units below, on the grown box's closed edge", east, 0, 100, V(5000, -100), 90, {3}},
        {"100 units above, on its open edge", east, 0, 100, V(5000, 100), 90, {}},
        {"squared distance 9,800", diagonal, 0, 100, V(5070, 4930), 45, {3}},
        {"squared distance 10,082", diagonal, 0, 100, V(5071, 4929), 45, {}},
        {"first point", east, 0, 100, V(30, 0), 90, {1}},
        {"first point leaving backwards", east, 0, 100, V(30, 0), 270, {}},
        {"last point", east, 0, 100, V(9970, 0), 270, {2}},
        {"last point inside the grown box", east, 0, 100, V(10099, 0), 270, {2}},
        {"past the grown box", east, 0, 100, V(10100, 0), 270, {}},
        {"one-way along at its last point", east, kAlong, 100, V(9970, 0), 270, {}},
        {"one-way along at its first point", east, kAlong, 100, V(30, 0), 90, {1}},
        {"one-way against at its first point", east, kAgainst, 100, V(30, 0), 90, {}},
        {"one-way against at its first point, backwards", east, kAgainst, 100, V(30, 0), 270, {}},
        {"one-way against mid", east, kAgainst, 100, V(5000, 0), 270, {3}},
        {"one-way against mid, along", east, kAgainst, 100, V(5000, 0), 90, {}},
        {"one-way 355 against 5", north5, kAlong, 100, V(436, 4981), 355, {3}},
        {"one-way 200 against 10", north10, kAlong, 100, V(868, 4924), 200, {}},
        {"two-way 355 against 5", north5, 0, 100, V(436, 4981), 355, {3}},
        {"two-way 200 through 190", north10, 0, 100, V(868, 4924), 200, {3}},
        {"length 1 along", east, 0, 1, V(5000, 0), 90, {1}},
        {"length 1 against", east, 0, 1, V(5000, 0), 270, {2}},
        {"length 1 at its first point takes the general rule", east, 0, 1, V(30, 0), 270, {2}},
        {"length 1 one-way along", east, kAlong, 1, V(5000, 0), 90, {1}},
        {"length 1 one-way against", east, kAgainst, 1, V(5000, 0), 270, {2}},
        {"exactly between the ends of a short link", {V(0, 0), V(100, 0)}, 0, 100, V(50, 0), 90, {3}},
        {"nearer the last end of a short link", {V(0, 0), V(100, 0)}, 0, 100, V(60, 0), 270, {2}},
        {"once per qualifying segment", {V(0, 0), V(5000, 0), V(10000, 0)}, 0, 100, V(5000, 0), 90, {3, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Directions(c.shape, c.flags, c.length, c.q, c.h), c.expected) << c.what;
}

TEST_F(RouteLinkVisitor, PropertiesConnectionsAndOtherTiles)
{
    std::vector<V> shape = {V(0, 0), V(0, 500), V(1000, 500)};
    dbtools::TRouteMatch m;
    m.m_points.push_back(V(0, 250));
    m.m_headings.push_back(0);
    // The point's square touches another tile only.
    m.m_pointTiles[kTile + 1].push_back(0);
    m_pData->m_uiOffset = 40;
    m_pData->m_nNumPoints = 3;
    m_pData->m_pPoints = shape.data();
    m_pRoute->unLength = 55;
    // One array holds both ends, start entries first: index 0 belongs to the start, 1 and 2 to the
    // end.
    m_pRoute->nbConnStartCount = 1;
    m_pRoute->nbConnEndCount = 2;
    const auto connect = [&](int i, uint32 offset, uint32 tile) {
        m_pRoute->arrConnections[i].unOffset = offset;
        m_pRoute->arrConnections[i].unTileId = tile;
    };
    connect(0, 41, kTile);
    connect(1, 42, kTile + 1);
    // Link 41 is entered at both ends on purpose, for the check of which end is reported.
    connect(2, 41, kTile);
    m.VisitLink(*m_pData, kTile, *m_pRoute);
    m_pData->m_pPoints = nullptr;

    EXPECT_EQ(m.Candidates(0), nullptr);
    // The link's properties are kept although no point matched it. The direction 2 in the key has
    // no effect on the lookup.
    const dbtools::LinkProperties& p = m.Properties(LinkId(40, kTile, 2));
    EXPECT_EQ(p.m_firstPoint, V(0, 0));
    EXPECT_EQ(p.m_lastPoint, V(1000, 500));
    EXPECT_DOUBLE_EQ(p.m_startHeading, 0.0);
    // Both headings point into the link: from the last point back along the eastward segment is
    // west, 270.
    EXPECT_DOUBLE_EQ(p.m_endHeading, 270.0);
    EXPECT_EQ(p.m_length, 55);
    ASSERT_EQ(p.m_startConnections.size(), 1u);
    ASSERT_EQ(p.m_endConnections.size(), 2u);
    EXPECT_EQ(p.m_endConnections[0], LinkId(42, kTile + 1));
    EXPECT_EQ(p.m_endConnections[0].m_direction, 0);

    // Found at both ends: reported at the start. Not found: atStart untouched.
    bool atStart = false;
    EXPECT_TRUE(m.Connected(LinkId(40, kTile), LinkId(41, kTile, 3), atStart));
    EXPECT_TRUE(atStart);
    EXPECT_TRUE(m.Connected(LinkId(40, kTile), LinkId(42, kTile + 1), atStart));
    EXPECT_FALSE(atStart);
    // Preset to true so that a write of false by the failing call would show.
    atStart = true;
    // Offset 42 is connected, but in the neighbouring tile; the same offset in this tile is
    // another link.
    EXPECT_FALSE(m.Connected(LinkId(40, kTile), LinkId(42, kTile), atStart));
    EXPECT_TRUE(atStart);
    // An unknown link has default properties and no connections.
    EXPECT_FALSE(m.Connected(LinkId(99, kTile), LinkId(40, kTile), atStart));
    EXPECT_EQ(m.Properties(LinkId(99, kTile)).m_length, -1);
}

} // namespace RoutePointCandidates_test
} // namespace
