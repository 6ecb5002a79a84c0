// The description of a range's raw polygon, and the public-transport legs that build nothing.
#include <Routing/Description/RDBuilder.h>

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace RDBuilderRange_test {

// Runs a CRDBuilder over a hand-filled route and checks what it writes into that route's
// description. The builder gets null for its first and last constructor arguments, so no map is
// opened here. Tests put links on the route through AddRange, call the builder, then read the
// result back through Description(). The links are raw pointers, so whoever empties the list must
// also delete them.
class RDBuilderRange : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_route = pz::make_shared<CBaseRoute>(uint8(0), 0u);
        m_waypoints = pz::make_shared<CRouteWaypointData>();
        m_waypoints->GetWaypoints().push_back(IRouteWaypoint::Produce(0));
        m_waypoints->GetWaypoints().push_back(IRouteWaypoint::Produce(0));
        m_builder = std::make_unique<CRDBuilder>(nullptr, m_route.get(), &m_preferences, m_waypoints.get(), nullptr);
    }
    void TearDown() override
    {
        // The builder was handed raw pointers to the route and the waypoints, so it goes before
        // either of them.
        m_builder.reset();
        // AddRange allocates these links with new. They are deleted here and the list is cleared,
        // so the route is not released while still holding dangling pointers.
        for (IRCLink* l : m_route->GetRouteCalculationLinks())
            delete l;
        m_route->GetRouteCalculationLinks().clear();
        m_route.reset();
        m_waypoints.reset();
        PlatformTest::TearDown();
    }
    // The cast is unchecked and relies on the route's description being a CRouteDescription.
    CRouteDescription& Description() { return *static_cast<CRouteDescription*>(m_route->GetDescription()); }
    // The range's first link: its length is the range's value, its geometry the polygon.
    void AddRange(const std::vector<pz::Vec2<int>>& polygon, uint32 value)
    {
        CRCLink_CustomGeometry* link = new CRCLink_CustomGeometry;
        link->m_customCoords.assign(polygon.begin(), polygon.end());
        link->m_nLengthM = value;
        m_route->GetRouteCalculationLinks().push_back(link);
    }

    pz::shared_ptr<CBaseRoute> m_route;
    pz::shared_ptr<CRouteWaypointData> m_waypoints;
    CRoutePreferencesData m_preferences{nullptr};
    std::unique_ptr<CRDBuilder> m_builder;
};

// A closed ring: the last point repeats the first, so four entries describe three corners.
const std::vector<pz::Vec2<int>> kPolygon = {{1000, 2000}, {5000, 2500}, {4000, 9000}, {1000, 2000}};

TEST_F(RDBuilderRange, ARangeIsOneSegmentWithThePolygonAsOneLink)
{
    m_preferences.m_routeRangesRawPolygonReturn = true;
    AddRange(kPolygon, 900);
    ASSERT_TRUE(m_builder->BuildRangeRouteDesc());

    const CRouteDescription& d = Description();
    // A range's value stands in both: a time range and a distance range read it alike.
    EXPECT_EQ(d.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), 900u);
    EXPECT_EQ(d.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), 900u);
    // An assertion rather than an expectation, because the next line indexes the list; TearDown
    // still frees the links if the test stops here.
    ASSERT_EQ(d.m_segments.size(), 1u);
    const CRDSegment& segment = static_cast<const CRDSegment&>(*d.m_segments[0]);
    EXPECT_EQ(segment.GetSegmentType(), 4u);
    EXPECT_TRUE(segment.GetIsSignificant());
    EXPECT_EQ(segment.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), 900u);
    EXPECT_EQ(segment.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), 900u);
    // Both ends are waypoint 0, although the fixture holds two waypoints.
    EXPECT_EQ(segment.GetDeparture(), m_waypoints->GetWaypoints()[0]);
    EXPECT_EQ(segment.GetDestination(), m_waypoints->GetWaypoints()[0]);
    ASSERT_EQ(segment.m_routeElements.size(), 2u);
    for (const pz::shared_ptr<IRDRouteElement>& e : segment.m_routeElements)
        EXPECT_EQ(e->GetElementType(), uint32(IRDRouteElement::EETRange));
    // The first of the two elements carries no link; the polygon hangs on the second.
    EXPECT_TRUE(segment.m_routeElements[0]->GetRouteLinks().empty());

    const IRDRouteElement& second = *segment.m_routeElements[1];
    ASSERT_EQ(second.GetRouteLinks().size(), 1u);
    const IRDRouteLink& link = *second.GetRouteLinks()[0];
    EXPECT_EQ(link.GetUUID(), ~uint64(0));
    EXPECT_EQ(link.GetLinkType(), 5u);
    EXPECT_EQ(uint32(link.GetAttributes().GetClass()), 30u);
    EXPECT_FALSE(link.GetInverse());
    // The range's value of 900 stays on the description and the segment; the polygon's link has a
    // distance of 1.
    EXPECT_EQ(link.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), 1u);
    ASSERT_EQ(link.GetGeometryRaw().size(), kPolygon.size());
    for (size_t i = 0; i < kPolygon.size(); ++i) {
        const ICoordinate& p = *link.GetGeometryRaw()[i];
        EXPECT_TRUE(p.IsValid()) << i;
        EXPECT_EQ(p.Vec2iN(), kPolygon[i]) << i;
        EXPECT_DOUBLE_EQ(p.GetAltitude(), -32640.0) << i;
    }
    // The smallest and largest x and y of kPolygon: x runs from 1000 to 5000 (second point), y
    // from 2000 to 9000 (third point). With no other geometry in the range, link, element and
    // description share this box.
    const pz::Envelope<int> box(1000, 2000, 5000, 9000, false);
    EXPECT_EQ(link.GetEnvelopeIN(), box);
    EXPECT_EQ(second.GetEnvelopeIN(), box);
    EXPECT_EQ(d.GetEnvelopeIN(), box);
}

TEST_F(RDBuilderRange, WithoutTheRawPolygonNothingIsBuilt)
{
    // Each case breaks just one condition, so a refusal can be put down to that one.
    struct Case {
        const char* what;
        bool asked;
        bool geometry;
    } cases[] = {
        {"the raw polygon not asked for", false, true},
        {"the first link without geometry", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preferences outlive a pass of the loop, so the flag is set anew for each case.
        m_preferences.m_routeRangesRawPolygonReturn = c.asked;
        AddRange(c.geometry ? kPolygon : std::vector<pz::Vec2<int>>{}, 900);
        // The polygon behind a link without geometry is not taken.
        AddRange(kPolygon, 900);
        EXPECT_FALSE(m_builder->BuildRangeRouteDesc());
        // A refused build must leave the description empty. Both cases share one route, so
        // anything left by the first would also show in the second.
        EXPECT_TRUE(Description().m_segments.empty());
        EXPECT_FALSE(Description().GetTimeDistance().IsValid());
        EXPECT_TRUE(Description().GetEnvelopeIN().IsNull());
        // The next case's link has to be first in the list, so this case's links are removed now;
        // TearDown then finds an empty list.
        for (IRCLink* l : m_route->GetRouteCalculationLinks())
            delete l;
        m_route->GetRouteCalculationLinks().clear();
    }
}

TEST_F(RDBuilderRange, PublicTransportLegsBuildNothing)
{
    const pz::shared_ptr<IRouteWaypoint>& from = m_waypoints->GetWaypoints()[0];
    const pz::shared_ptr<IRouteWaypoint>& to = m_waypoints->GetWaypoints()[1];
    // Both lists start empty and must still be so after the two refused calls.
    pz::vector<pz::Vec2<int>> points, stops;
    EXPECT_FALSE(m_builder->AddStationWalk(from, to, &Description()));
    EXPECT_FALSE(m_builder->AddPTSegment(from, to, &Description(), points, stops));
    EXPECT_TRUE(Description().m_segments.empty());
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(stops.empty());
}

} // namespace RDBuilderRange_test
} // namespace
