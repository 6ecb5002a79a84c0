// Tollways in the description builder's segments of a route with several legs (the town's
// end-to-end test drives a toll road in a single segment). This program fills route links itself:
// its IRDRouteLink::Assign takes the library's place at link time and marks the links the test
// names as tollways.
#include <Routing/Description/RDBuilder.h>

#include "support/RouteBuildFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace RDBuilderTollway_test {

std::set<uint64> g_tollways;

} // namespace RDBuilderTollway_test
} // namespace

bool IRDRouteLink::Assign(IRDRouteLink& link, CDBTools*, CLinkDD*, uint64 linkId, double, double, const IRCLink*,
                          IRoutePreferencesData*)
{
    CRDRouteLink& out = static_cast<CRDRouteLink&>(link);
    out.m_uuid = linkId;
    out.m_attributes.m_bTollway = RDBuilderTollway_test::g_tollways.count(linkId) ? 1 : 0;
    out.m_geometryRaw.push_back(new CCoordinate);
    return true;
}

namespace {
namespace RDBuilderTollway_test {

using qortest::RouteBuildTest;

TEST_F(RouteBuildTest, TheFirstTollwayMakesTheDescriptionAndItsSegmentIncurCosts)
{
    struct Case {
        std::vector<std::string> tolls;
        bool first, second;
    };
    const Case cases[] = {{{}, false, false}, {{"d"}, false, true}, {{"b"}, true, false}, {{"b", "d"}, true, true}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        m_builder->m_pLinkDD = m_linkDD.get();
        g_tollways.clear();
        for (const std::string& name : c.tolls)
            g_tollways.insert(Id(name));
        Waypoint("a", 0.3);
        Waypoint("c", 0.5);
        Waypoint("d", 0.6);
        Link("a", {2}, 0);
        Link("b", {0});
        Link("c", {2}, 1);
        Link("c", {2}, 1);
        Link("d", {2}, 2);
        ASSERT_TRUE(m_builder->AddRouteDescription());
        ASSERT_EQ(Description().m_segments.size(), 2u);
        EXPECT_EQ(SegmentAt(Description(), 0).m_incursCosts, c.first) << c.tolls.size();
        EXPECT_EQ(SegmentAt(Description(), 1).m_incursCosts, c.second) << c.tolls.size();
        EXPECT_EQ(Description().m_incursCosts, c.first || c.second) << c.tolls.size();
    }
}

} // namespace RDBuilderTollway_test
} // namespace
