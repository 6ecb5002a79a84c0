#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>

#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace LinkQueries_test {

using V = pz::Vec2<int>;
using qortest::TTownLink;

// The middle of the town tile.
const V kCentre = qortest::TownCentre();

class LinkQueriesTest : public qortest::TownLinksTest {
protected:
    static TTownLink Straight(const std::string& name, double east, double heading, int oneWay = 0, int drawType = 3)
    {
        return qortest::StraightTownLink(name, east, heading, oneWay, drawType);
    }
    bool Directed(DBReader::TLinkAllDataEx& link, int from, int to, unsigned int required = 0, V at = kCentre)
    {
        link.m_uiTileID = 77;
        return m_pTools->FindNearestLinkWithDirection(at, link, 0x200, required, 50, from, to);
    }
    std::vector<std::string> Names(const pz::vector<CDBTools::TMapObject>& links) const
    {
        std::vector<std::string> out;
        for (const auto& l : links)
            out.push_back(NameAt(l.uiLinkOffset));
        return out;
    }
};

// The window's bounds come in their given order: (355, 5) wraps through north. A link travelled
// only along its points must head into the window, one only against them must head out of it the
// other way, a two-way link either. A heading that rounds to 360 is north.
TEST_F(LinkQueriesTest, HeadingWindowAndTravelDirection)
{
    const struct {
        double heading;
        int oneWay;
        int from, to;
        bool fits;
    } cases[] = {
        {358, 1, 355, 5, true},  {2, 1, 355, 5, true},   {10, 1, 355, 5, false}, {178, 0, 355, 5, true},
        {178, 1, 355, 5, false}, {0, 2, 170, 190, true}, {0, 2, 355, 5, false},  {0, 1, 170, 190, false},
        {5, 1, 355, 5, false},   {355, 1, 355, 5, true}, {359.7, 1, 355, 5, true}, {359.7, 1, 0, 10, true}, {90, 0, 85, 95, true},  {90, 1, 95, 85, false},
    };
    for (const auto& c : cases) {
        Put({Straight("l", 10, c.heading, c.oneWay)});
        DBReader::TLinkAllDataEx link(m_Map.Reader());
        ASSERT_TRUE(Directed(link, c.from, c.to)) << c.heading;
        if (!c.fits) {
            EXPECT_EQ(link.m_uiTileID, 0u) << c.heading << " in " << c.from << ".." << c.to;
            continue;
        }
        ASSERT_EQ(link.m_uiTileID, Tile()) << c.heading << " in " << c.from << ".." << c.to;
        EXPECT_EQ(link.m_uiOffset, Offset("l"));
        ASSERT_EQ(link.m_nNumPoints, 2);
        // The whole record with its points, the heading of the matched segment.
        EXPECT_DOUBLE_EQ(link.m_dHeadingOnLink, CWGS84Utils::GetAngleFromWGS84(link.m_pPoints[0], link.m_pPoints[1]));
        // The foot of the position on the link.
        const V at = Towards(ToolboxPlane(), kCentre, 90, 10);
        const V foot = Towards(ToolboxPlane(), at, c.heading, -10 * std::sin(c.heading * 0.017453292519943295));
        EXPECT_LE(CWGS84Utils::GetDistMFromWGS84(link.m_ptMatch, foot), 1u) << c.heading;
    }
}

// On a link of several segments the fitting nearest one gives the heading and the match; a
// position beyond either end matches that end point exactly.
TEST_F(LinkQueriesTest, SegmentOfSeveralThatFits)
{
    const CWGS84Utils plane = ToolboxPlane();
    TTownLink bent;
    bent.name = "bent";
    bent.points = {Towards(plane, kCentre, 270, 40), kCentre, Towards(plane, kCentre, 0, 40)};
    bent.oneWay = 1;
    Put({bent});
    DBReader::TLinkAllDataEx link(m_Map.Reader());
    // Beside the second segment, which alone heads into the window.
    ASSERT_TRUE(Directed(link, 355, 5, 0, Towards(plane, Towards(plane, kCentre, 0, 20), 90, 3)));
    ASSERT_EQ(link.m_uiTileID, Tile());
    ASSERT_EQ(link.m_nNumPoints, 3);
    EXPECT_DOUBLE_EQ(link.m_dHeadingOnLink, CWGS84Utils::GetAngleFromWGS84(link.m_pPoints[1], link.m_pPoints[2]));

    TTownLink straight;
    straight.name = "straight";
    straight.points = {Towards(plane, kCentre, 180, 30), kCentre, Towards(plane, kCentre, 0, 30)};
    straight.oneWay = 1;
    Put({straight});
    ASSERT_TRUE(Directed(link, 355, 5, 0, Towards(plane, straight.points[2], 0, 10)));
    ASSERT_EQ(link.m_uiTileID, Tile());
    EXPECT_EQ(link.m_ptMatch, straight.points[2]);
    EXPECT_DOUBLE_EQ(link.m_dHeadingOnLink, CWGS84Utils::GetAngleFromWGS84(straight.points[1], straight.points[2]));
    ASSERT_TRUE(Directed(link, 355, 5, 0, Towards(plane, straight.points[0], 180, 10)));
    ASSERT_EQ(link.m_uiTileID, Tile());
    EXPECT_EQ(link.m_ptMatch, straight.points[0]);
    EXPECT_DOUBLE_EQ(link.m_dHeadingOnLink, CWGS84Utils::GetAngleFromWGS84(straight.points[0], straight.points[1]));
}

// Of the links that fit, the nearest with every required attribute bit wins; links closed to the
// traveller are passed over.
TEST_F(LinkQueriesTest, NearestFittingLinkWithTheRequiredAttributes)
{
    TTownLink plain = Straight("plain", 5, 0), marked = Straight("marked", 15, 0), closed = Straight("closed", 2, 0),
              far = Straight("far", -20, 0);
    marked.masterValue = 0x20;
    far.masterValue = 0x21;
    closed.attributes = 0x200;
    closed.masterValue = 0x20;
    Put({plain, marked, closed, far});
    DBReader::TLinkAllDataEx link(m_Map.Reader());
    ASSERT_TRUE(Directed(link, 355, 5));
    EXPECT_EQ(NameAt(link.m_uiOffset), "plain");
    ASSERT_TRUE(Directed(link, 355, 5, 0x20));
    EXPECT_EQ(NameAt(link.m_uiOffset), "marked");
    ASSERT_TRUE(Directed(link, 355, 5, 0x21));
    EXPECT_EQ(NameAt(link.m_uiOffset), "far");

    // A segment whose points are one local pixel has no heading: it fits no window.
    TTownLink stub;
    stub.name = "stub";
    const V start = Towards(ToolboxPlane(), kCentre, 90, 3);
    stub.points = {start, V(start.x + 1, start.y), Towards(ToolboxPlane(), start, 90, 50)};
    Put({stub});
    ASSERT_TRUE(Directed(link, 355, 5));
    EXPECT_EQ(link.m_uiTileID, 0u);
    ASSERT_TRUE(Directed(link, 85, 95));
    EXPECT_EQ(NameAt(link.m_uiOffset), "stub");

    CDBTools unbound;
    link.m_uiTileID = 5;
    EXPECT_FALSE(unbound.FindNearestLinkWithDirection(kCentre, link, 0x200, 0, 50, 0, 10));
    EXPECT_EQ(link.m_uiTileID, 5u);
}

// The most important road is the nearest link of the smallest draw type up to 7 other than 5, as
// the visit finds it: a type-3 link visited before a type-1 one was major when met and is in no
// result; visited after it, it is an ordinary link of the bounded set.
TEST_F(LinkQueriesTest, MostImportantRoadFollowsTheVisitOrder)
{
    const TTownLink secondary = Straight("secondary", 10, 0, 0, 3), primary = Straight("primary", 30, 0, 0, 1),
                    street = Straight("street", 20, 0, 0, 9);
    const struct {
        std::vector<TTownLink> links;
        std::vector<std::string> found; // the bounded set by name, then the major road
    } cases[] = {
        {{secondary, primary, street}, {"street", "primary"}},
        {{primary, secondary, street}, {"secondary", "street", "primary"}},
        {{Straight("five", 10, 0, 0, 5), Straight("five2", 20, 0, 0, 5)}, {"five", "five2"}},
    };
    for (const auto& c : cases) {
        Put(c.links);
        pz::vector<CDBTools::TMapObject> links;
        ASSERT_TRUE(m_pTools->CollectNearestLinks(kCentre, 100, 5, links));
        std::vector<std::string> names = Names(links);
        if (c.found.back() == "primary") {
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names.back(), "primary");
            names.pop_back();
        }
        std::vector<std::string> expected(c.found.begin(), c.found.end() - (c.found.back() == "primary" ? 1 : 0));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }
}

// The bounded set holds the maxCount nearest links as a heap (the farthest on top), positions in
// local pixels and distances in metres; a major road counts from anywhere in a visited tile, an
// ordinary link only near the search rectangle.
TEST_F(LinkQueriesTest, BoundedNearestLinksAndTheirRecords)
{
    Put({Straight("a", 40, 0, 0, 9), Straight("b", 10, 0, 0, 9), Straight("c", 25, 0, 0, 9),
         Straight("d", 4, 0, 0, 9), Straight("far", 400, 0, 0, 9), Straight("major", 400, 0, 0, 2)});
    pz::vector<CDBTools::TMapObject> links;
    ASSERT_TRUE(m_pTools->CollectNearestLinks(kCentre, 50, 3, links));
    ASSERT_EQ(Names(links), std::vector<std::string>({"c", "b", "d", "major"}));
    const CWGS84Utils& plane = m_pTools->GetWGS84Utils();
    const V pixel = plane.TransformWGS84ToPixel(kCentre);
    for (size_t i = 0; i + 1 < links.size(); ++i) {
        const CDBTools::TMapObject& r = links[i];
        EXPECT_EQ(r.uiTileId, Tile());
        EXPECT_EQ(r.uiSegment, 0u);
        EXPECT_EQ(r.nbDrawType, 9);
        EXPECT_NEAR(r.dPositionOnLink, 0.5, 0.01);
        // The foot point east of the position on the plane, in half metres.
        EXPECT_NEAR(r.vPosition.y, pixel.y, 2);
        EXPECT_NEAR(double(r.vPosition.x - pixel.x) / 2, double(r.uiDistance), 1.0) << NameAt(r.uiLinkOffset);
    }
    EXPECT_EQ(links[0].uiDistance, 25u);
    EXPECT_EQ(links[2].uiDistance, 4u);
    EXPECT_EQ(links.back().nbDrawType, 2);

    pz::vector<CDBTools::TMapObject> none;
    ASSERT_TRUE(m_pTools->CollectNearestLinks(kCentre, 50, 0, none));
    EXPECT_EQ(Names(none), std::vector<std::string>({"major"}));
    CDBTools unbound;
    EXPECT_FALSE(unbound.CollectNearestLinks(kCentre, 50, 3, none));
}

// Named links only, each with its name offset; every one must lie near the search rectangle, and
// none is a major road.
TEST_F(LinkQueriesTest, NearestNamedLinks)
{
    TTownLink named = Straight("named", 10, 0, 0, 1), unnamed = Straight("unnamed", 5, 0, 0, 1),
              other = Straight("other", 30, 0, 0, 9), far = Straight("far", 400, 0, 0, 1),
              third = Straight("third", 20, 0, 0, 9);
    named.nameOffset = 12;
    other.nameOffset = 40;
    far.nameOffset = 7;
    third.nameOffset = 99;
    Put({named, unnamed, other, far, third});
    pz::vector<CDBTools::TMapObject> links;
    ASSERT_TRUE(m_pTools->CollectNearestLinksWithNames(kCentre, 50, 2, links));
    ASSERT_EQ(Names(links), std::vector<std::string>({"third", "named"}));
    EXPECT_EQ(links[0].nNameOffset, 99);
    EXPECT_EQ(links[1].nNameOffset, 12);
    EXPECT_EQ(links[1].uiDistance, 10u);

    links.clear();
    ASSERT_TRUE(m_pTools->CollectNearestLinksWithNames(kCentre, 50, 5, links));
    std::vector<std::string> names = Names(links);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"named", "other", "third"}));
}

} // namespace LinkQueries_test
} // namespace
