// The waypoint step of many-to-many requests on the town's links: multi-match waypoints expand into
// candidate waypoints around the fixed ones, and the fixed ones attach in one search.
#include <Routing/Module/RouteWaypointModule.h>

#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {
namespace RouteWaypointModuleManyToMany_test {

constexpr uint64 kOrigin = 0xFFFFFFFFull;
constexpr uint64 kDestination = 0x1FFFFFFFFull;

// Ten parallel links 200 m long running north, 20 m apart from the town centre eastwards.
class ManyToManyStepTest : public qortest::TownLinksTest {
protected:
    void SetUp() override
    {
        qortest::TownLinksTest::SetUp();
        std::vector<qortest::TTownLink> links;
        for (int i = 0; i < 10; ++i)
            links.push_back(qortest::StraightTownLink(std::string(1, char('a' + i)), 20.0 * i, 0));
        Put(links);
        m_state = TRouteStateVector::Produce(m_pTools, nullptr);
        ASSERT_TRUE(m_state);
        Prefs().m_calculationType = 1;
        Prefs().m_multimatchObjectCount = 4;
    }
    void TearDown() override
    {
        m_state.reset();
        qortest::TownLinksTest::TearDown();
    }
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& Out() const { return m_state->m_pWaypoints->GetWaypoints(); }
    // A waypoint east and north of the town centre, in metres.
    pz::shared_ptr<IRouteWaypoint> At(uint64 customId, double east, double north)
    {
        const CWGS84Utils plane = ToolboxPlane();
        const pz::Vec2<int> p = Towards(plane, Towards(plane, qortest::TownCentre(), 90, east), 0, north);
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
        CCoordinate c;
        c.AssignN(p);
        wp->SetCoordinate(c);
        wp->SetCustomID(customId);
        return wp;
    }
    uint32 LinkIndex(const IRouteWaypoint& wp) const { return uint32(NameAt(uint32(wp.GetLinkUUID()))[0] - 'a'); }
    // Origin marker by link a, fixed waypoints 3 m east of the given links, destination marker by
    // link j.
    std::vector<pz::shared_ptr<IRouteWaypoint>> Request(const std::vector<uint32>& fixedLinks)
    {
        std::vector<pz::shared_ptr<IRouteWaypoint>> list{At(kOrigin, 4, 0)};
        for (size_t k = 0; k < fixedLinks.size(); ++k)
            list.push_back(At(100 + k, 20.0 * fixedLinks[k] + 3, 10.0 * double(k)));
        list.push_back(At(kDestination, 176, 0));
        return list;
    }
    bool Transition(const std::vector<pz::shared_ptr<IRouteWaypoint>>& list)
    {
        CRouteWaypointModule module;
        for (const auto& wp : list)
            EXPECT_TRUE(module.AddWaypoint(wp));
        return module.DoTransition(m_state, false, false);
    }

    pz::shared_ptr<TRouteStateVector> m_state;
};

TEST_F(ManyToManyStepTest, MarkersExpandAroundTheFixedWaypointsInOrder)
{
    const std::vector<uint32> fixedLinks{2, 5, 3, 8, 6};
    for (uint32 count : {2u, 4u, 8u, 12u}) {
        SCOPED_TRACE("multimatch count " + std::to_string(count));
        // 12 arrives unclamped (as from an online answer): the step expands into at most 8.
        Prefs().m_multimatchObjectCount = count;
        const auto list = Request(fixedLinks);
        ASSERT_TRUE(Transition(list));
        EXPECT_EQ(m_state->GetError(), 0);
        size_t origins = 0;
        while (origins < Out().size() && Out()[origins]->GetCustomID() == kOrigin)
            ++origins;
        const size_t destinations = Out().size() - origins - fixedLinks.size();
        ASSERT_GE(Out().size(), origins + fixedLinks.size());
        for (size_t group : {origins, destinations}) {
            EXPECT_GE(group, 2u);
            EXPECT_LE(group, std::min<size_t>(count, 8));
        }
        std::set<uint64> originLinks, destinationLinks;
        for (size_t i = 0; i < Out().size(); ++i) {
            const CRouteWaypoint& wp = static_cast<const CRouteWaypoint&>(*Out()[i]);
            SCOPED_TRACE("waypoint " + std::to_string(i));
            EXPECT_EQ(wp.GetEnumeration(), int32(i));
            EXPECT_NE(wp.GetLinkUUID(), ~uint64(0));
            if (i < origins) {
                EXPECT_EQ(wp.GetCoordinate().GetLatitude(), list.front()->GetCoordinate().GetLatitude());
                // The nearest points lie on the links, west and east of the request.
                EXPECT_NE(wp.GetCoordinateOnLink().GetLongitude(), wp.GetCoordinate().GetLongitude());
                originLinks.insert(wp.GetLinkUUID());
            } else if (i < origins + fixedLinks.size()) {
                const size_t k = i - origins;
                EXPECT_EQ(Out()[i].get(), list[1 + k].get());
                EXPECT_EQ(LinkIndex(wp), fixedLinks[k]);
                EXPECT_NEAR(wp.GetCoordinateOnLink().GetLongitude(), wp.GetCoordinate().GetLongitude(), 6e-5);
                EXPECT_NE(wp.GetCoordinateOnLink().GetLongitude(), wp.GetCoordinate().GetLongitude());
            } else {
                EXPECT_EQ(wp.GetCustomID(), kDestination);
                destinationLinks.insert(wp.GetLinkUUID());
            }
        }
        // The markers themselves lead their groups; every candidate is a link of its own.
        EXPECT_EQ(Out().front().get(), list.front().get());
        EXPECT_EQ(Out()[origins + fixedLinks.size()].get(), list.back().get());
        EXPECT_EQ(originLinks.size(), origins);
        EXPECT_EQ(destinationLinks.size(), destinations);
    }
}

TEST_F(ManyToManyStepTest, AFixedWaypointWithoutALinkIsLeftOutAndTheOthersCountOn)
{
    auto list = Request({2, 4, 7});
    // Far beyond the grid: the batched search finds nothing for it.
    CCoordinate far;
    far.SetLatitude(-60.0);
    far.SetLongitude(-150.0);
    list[2]->SetCoordinate(far);
    ASSERT_TRUE(Transition(list));
    size_t origins = 0;
    while (origins < Out().size() && Out()[origins]->GetCustomID() == kOrigin)
        ++origins;
    ASSERT_GE(Out().size(), origins + 3);
    EXPECT_EQ(Out()[origins].get(), list[1].get());
    EXPECT_EQ(Out()[origins + 1].get(), list[3].get());
    EXPECT_EQ(Out()[origins + 2].get(), list.back().get());
    for (size_t i = 0; i < Out().size(); ++i)
        EXPECT_EQ(static_cast<const CRouteWaypoint&>(*Out()[i]).GetEnumeration(), int32(i));
    EXPECT_EQ(std::find(Out().begin(), Out().end(), list[2]), Out().end());
}

// Link b runs east from a junction, footway c (no cars) south from it; the markers lie north-west
// of the junction, so b's nearest point is the junction itself, where a walkable re-match finds
// c first. Only a round trip thins the candidates, moving b's point off the junction along b.
TEST_F(ManyToManyStepTest, ARoundTripThinsTheCandidatesOffTheJunction)
{
    const CWGS84Utils plane = ToolboxPlane();
    const pz::Vec2<int> junction = qortest::TownCentre();
    qortest::TTownLink b, c;
    c.name = "c";
    c.points = {junction, Towards(plane, junction, 180, 200)};
    c.attributes = 0x200;
    b.name = "b";
    b.points = {junction, Towards(plane, junction, 90, 200)};
    Put({c, b});
    m_state = TRouteStateVector::Produce(m_pTools, nullptr);
    ASSERT_TRUE(m_state);
    Prefs().m_calculationType = 1;
    Prefs().m_multimatchObjectCount = 4;
    for (bool roundTrip : {false, true}) {
        SCOPED_TRACE(roundTrip ? "round trip" : "open");
        std::vector<pz::shared_ptr<IRouteWaypoint>> list{At(kOrigin, -10, 10), At(100, 100, 3),
                                                         At(kDestination, roundTrip ? -10 : -12, 10)};
        ASSERT_TRUE(Transition(list));
        ASSERT_GE(Out().size(), 2u);
        const CRouteWaypoint& origin = static_cast<const CRouteWaypoint&>(*Out()[0]);
        EXPECT_EQ(origin.GetCustomID(), kOrigin);
        EXPECT_EQ(NameAt(uint32(origin.GetLinkUUID())), "b");
        const pz::Vec2<int> point = origin.GetCoordinateOnLink().Vec2iN();
        if (roundTrip) {
            // About a metre east along b.
            EXPECT_NE(point, junction);
            EXPECT_NEAR(CWGS84Utils::GetDistMFromWGS84(point, junction), 1.0, 1.0);
        } else {
            EXPECT_EQ(point, junction);
        }
    }
}

TEST_F(ManyToManyStepTest, FewerThanTwoWaypointsFailWithFifteen)
{
    ASSERT_FALSE(Transition({At(kOrigin, 5, 0)}));
    EXPECT_EQ(m_state->GetError(), 15);
}

} // namespace RouteWaypointModuleManyToMany_test
} // namespace
