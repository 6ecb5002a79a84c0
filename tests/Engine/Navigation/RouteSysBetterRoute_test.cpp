// The better-route search on the route object: arming and timing the periodic search, the start
// point ahead of the vehicle, the candidate's link for the vehicle's link, fork positions and the
// distance to the fork, identical candidates and the route CRC. Routes and candidates are decoded
// from online answers the payload writer makes, laid along 48 N; the clock is the routing traffic
// fixture's test clock.
#include "support/BetterRouteRig.h"

#include <Engine/Navigation/NavigationSys.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {
namespace RouteSysBetterRoute_test {

using qortest::RouteLinkSpec;
using Route = pz::shared_ptr<qortest::TrafficEventsRoute>;
using LegList = std::vector<std::vector<RouteLinkSpec>>;

// GetTimeToNextBetterRouteSec gives this value when no search is armed, including on a route that
// was never armed. It is distinct from 0, which means a search is due now.
constexpr unsigned kDisarmed = 0xFFFFFFFFu;

std::vector<RouteLinkSpec> Ids(const std::vector<uint64>& ids) { return qortest::LinksOfIds(ids); }

// The engine position metres along the route from its start (links laid from 11 E).
pz::Vec2<int> Along(double metres)
{
    // Engine coordinates are degrees times 3200000, so 11 E is x = 35200000. Metres become degrees
    // of longitude at the fixed latitude of 48 N, and only x changes along the route. Rounding to
    // the nearest unit keeps the expected points within a unit or so of the engine's.
    return pz::Vec2<int>(int(std::lround((11.0 + metres / qortest::kMetresPerDegreeAt48) * 3200000.0)), 48 * 3200000);
}

// Path links are numbered from the destination, against the driving order: driving index d of n
// links is path link n - 1 - d. On the ten-link route, link 4 has driving index 3 and path link 6.
// The tests below convert between the two all the time.
class BetterRoute : public qortest::BetterRouteTest {
public:
    // A navigated car route with traffic of ten 100 m links, ids 1 to 10.
    Route Navigated()
    {
        Route route = Legs({qortest::NumberedLinks(1, 10)});
        CarWithTraffic(*route);
        // The search can only be armed on the route that navigation holds, so a route left out
        // here would stay disarmed.
        Nav().m_route = route;
        return route;
    }
    void SetSearchInterval(unsigned seconds) { m_params->Settings().m_betterRouteSearchInterval = seconds; }
};

// Each row starts from a route that is armed, breaks exactly one condition and calls the check
// again. That shows the check also disarms a running search and does not merely refuse to start
// one.
TEST_F(BetterRoute, EnablingNeedsEveryConditionAndAnyMissingOneDisarms)
{
    struct Case {
        const char* what;
        std::function<void(BetterRoute&, CRouteSys&)> change;
    };
    // The changes take the fixture and the route as parameters because both are rebuilt for each
    // row, after this table has been made.
    const Case cases[] = {
        {"no traffic manager", [](BetterRoute& t, CRouteSys&) {
             t.DropTrafficManager();
         }},
        {"no navigation listener", [](BetterRoute& t, CRouteSys&) {
             // This empties the handle in the service. The next row leaves the handle in place and
             // drops the listener object instead, so both ways of having no listener are covered.
             t.m_service->m_listener = qor::Listener<qor::INavigationListener>();
         }},
        {"navigation listener gone", [](BetterRoute& t, CRouteSys&) { t.m_navListener.reset(); }},
        {"navigation off", [](BetterRoute& t, CRouteSys&) { t.Nav().m_enabled = false; }},
        {"another route navigated", [](BetterRoute& t, CRouteSys&) { t.Nav().m_route = t.Legs({qortest::NumberedLinks(1, 2)}); }},
        {"shortest route", [](BetterRoute&, CRouteSys& r) { r.GetPreferences().SetRouteType(qor::ERouteType(1)); }},
        {"bike", [](BetterRoute&, CRouteSys& r) { r.GetPreferences().SetTransportMode(qor::ERouteTransportMode_Bike); }},
        {"pedestrian", [](BetterRoute&, CRouteSys& r) { r.GetPreferences().SetTransportMode(qor::ERouteTransportMode_Pedestrian); }},
        {"no traffic", [](BetterRoute&, CRouteSys& r) { r.GetPreferences().SetAvoidTraffic(qor::ETrafficAvoidance_None); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A change such as dropping the traffic manager would leak into the next row, so the
        // fixture is rebuilt each time. The calls stay balanced: this TearDown ends the current
        // SetUp, and the framework's own TearDown ends the last one.
        TearDown();
        SetUp();
        Route route = Navigated();
        route->CheckAndEnablePeriodicalBetterRouteSearch(false, 30);
        ASSERT_EQ(route->GetTimeToNextBetterRouteSec(), 30u) << "armed while all hold";
        c.change(*this, *route);
        // Passing true would raise the avoid-area flag if the search were armed, as the
        // first-delay test shows. That gives the check on the flag below its meaning.
        route->CheckAndEnablePeriodicalBetterRouteSearch(true, 30);
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), kDisarmed);
        EXPECT_FALSE(route->GetAvoidAreaChanged()) << "a disarmed search leaves the flag";
    }
    Route truck = Navigated();
    truck->GetPreferences().SetTransportMode(qor::ERouteTransportMode_Truck);
    truck->CheckAndEnablePeriodicalBetterRouteSearch(false, 30);
    EXPECT_EQ(truck->GetTimeToNextBetterRouteSec(), 30u) << "trucks search too";
    EXPECT_EQ(Legs({qortest::NumberedLinks(1, 2)})->GetTimeToNextBetterRouteSec(), kDisarmed) << "a new route";
}

TEST_F(BetterRoute, TheFirstSearchComesAfterItsDelayWhateverTheInterval)
{
    // Both intervals are far longer than the 30 s delay, so a first search timed by the interval
    // would show up as 240 or 600.
    for (unsigned interval : {240u, 600u}) {
        SCOPED_TRACE(interval);
        SetSearchInterval(interval);
        Route route = Navigated();
        route->CheckAndEnablePeriodicalBetterRouteSearch(false, 30);
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), 30u);
        EXPECT_FALSE(route->GetAvoidAreaChanged());
        // The test clock counts microseconds, so this is 12 s, and 30 - 12 leaves 18.
        qortest::TrafficTestNow() += 12 * 1000000LL;
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), 18u) << "on the clock";
        // Now 52 s have passed since arming, 22 s more than the delay. The unsigned result has to
        // stop at 0, since a wrapped negative would be a huge number close to the disarmed value.
        qortest::TrafficTestNow() += 40 * 1000000LL;
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), 0u) << "overdue is due now";
        route->CheckAndEnablePeriodicalBetterRouteSearch(true, 0);
        EXPECT_EQ(route->GetTimeToNextBetterRouteSec(), 0u) << "due at once";
        EXPECT_TRUE(route->GetAvoidAreaChanged());
    }
}

// The distance ahead is speed times driving time, but at least 100 m. 90 km/h is 25 m/s, which
// gives 750 m in 30 s; 10 km/h gives only about 83 m, so the minimum applies.
TEST_F(BetterRoute, TheStartPointLiesTheDrivingTimeAheadAndStopsAtWaypoints)
{
    struct Case {
        const char* what;
        LegList legs;
        size_t vehicle;      // driving index of the vehicle's link; the vehicle at its start
        float speedKmh;
        double answerMetres; // from the route's start; < 0: the vehicle's position
        int drivingAfter;    // driving index of the link that begins at the answer; -1 none
    };
    const std::vector<RouteLinkSpec> tens = qortest::NumberedLinks(1, 120, 10);
    std::vector<RouteLinkSpec> longFirst = qortest::NumberedLinks(1, 5);
    // The vehicle stands at the start of this 1000 m link, so the 100 m minimum ends inside it.
    // The answer is then the vehicle's own position, with the following link, driving index 3, as
    // the next one.
    longFirst[2].metres = 1000;
    const Case cases[] = {
        {"90 km/h, 30 s: 750 m", {tens}, 2, 90.0f, 20.0 + 750.0, 77},
        {"10 km/h: the 100 m minimum over 83 m", {tens}, 2, 10.0f, 20.0 + 100.0, 12},
        {"standing still: 100 m", {tens}, 2, 0.0f, 20.0 + 100.0, 12},
        {"the vehicle's link covers the distance", {longFirst}, 2, 10.0f, -1.0, 3},
        {"a waypoint within the distance", {qortest::NumberedLinks(1, 30, 10), qortest::NumberedLinks(100, 90, 10)}, 2, 90.0f,
         -2.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route route = Legs(c.legs);
        double vehicleMetres = 0.0;
        for (size_t i = 0; i < c.vehicle; ++i)
            vehicleMetres += route->Link(i).GetTimeDistance().GetDistanceM(0);
        const int count = int(route->m_pathLinks.size());
        const pz::Vec2<int> vehicle = Along(vehicleMetres);
        // The argument goes in as the vehicle's path link and comes back as the link that begins
        // at the answer. In the first row it goes in as 119 - 2 = 117 and comes back as 119 - 77 =
        // 42.
        int pathLink = count - 1 - int(c.vehicle);
        const pz::Vec2<int> answer = route->GetBetterRouteStartPoint(vehicle, c.speedKmh, 30, pathLink);
        EXPECT_EQ(pathLink, c.drivingAfter < 0 ? -1 : count - 1 - c.drivingAfter);
        // The waypoint row uses -2 and takes neither branch, so there only the returned link of -1
        // is checked. Its first leg ends at 300 m, short of the 770 m that the speed asks for.
        if (c.answerMetres == -1.0) {
            EXPECT_EQ(answer, vehicle);
        } else if (c.answerMetres >= 0.0) {
            EXPECT_NEAR(answer.x, Along(c.answerMetres).x, 2);
        }
    }
}

TEST_F(BetterRoute, TheCandidatesLinkIsCountedDownFromItsLastPathIndex)
{
    Route route = Legs({qortest::NumberedLinks(1, 10)});
    std::vector<RouteLinkSpec> joined = Ids({100, 101, 5, 6, 7, 8, 9, 10});
    Route candidate = Legs({joined});
    // The candidate above was built from the list before this change, so only the second route has
    // link 5 turned round.
    joined[2].inverse = true;
    Route againstIt = Legs({joined});
    // Route's link 5 is driving index 4, path link 5; on the candidate it is driving index 2 of 8.
    EXPECT_EQ(CRouteSys::GetBetterRouteLinkId(route.get(), candidate.get(), 5), 5);
    // Path link 0 is the destination link on both routes. As the two share everything from link 5
    // on, their path indices agree over that stretch.
    EXPECT_EQ(CRouteSys::GetBetterRouteLinkId(route.get(), candidate.get(), 0), 0) << "the last link";
    EXPECT_EQ(CRouteSys::GetBetterRouteLinkId(route.get(), candidate.get(), 8), -1) << "link 2 is not on it";
    EXPECT_EQ(CRouteSys::GetBetterRouteLinkId(route.get(), againstIt.get(), 5), -1) << "driven the other way";
}

// The search walks both routes from the vehicle's link while they agree. Links 4, 5 and 6 are
// shared, so the fork is link 7 on the navigated route, given first, and link 20 on the candidate,
// given second.
TEST_F(BetterRoute, TheForkIsWhereTheCandidatePartsAndIsKeptOnceFound)
{
    Route navigated = Navigated();
    Route candidate = Legs({Ids({4, 5, 6, 20, 21, 9, 10})});
    Route tail = Legs({Ids({4, 5, 6, 7, 8, 9, 10})});

    pz::pair<IRDIterRLEx, IRDIterRLEx> fork = candidate->GetBetterRouteForkIters();
    EXPECT_FALSE(fork.first.isValid() || fork.second.isValid()) << "no link matched yet";

    Nav().m_lastValidLink = 6; // link 4
    EXPECT_FALSE(tail->GetBetterRouteForkIters().second.isValid()) << "a tail of the route has no fork";
    fork = candidate->GetBetterRouteForkIters();
    ASSERT_TRUE(fork.first.isValid() && fork.second.isValid());
    EXPECT_EQ(fork.first->GetUUID(), 7u);
    EXPECT_EQ(fork.second->GetUUID(), 20u);

    // Without a matched link a new search could find nothing, so a valid answer here must come
    // from the earlier call.
    Nav().m_lastValidLink = -1;
    fork = candidate->GetBetterRouteForkIters();
    ASSERT_TRUE(fork.first.isValid() && fork.second.isValid()) << "kept";
    EXPECT_EQ(fork.second->GetUUID(), 20u);
    // The first iterator belongs to the navigated route and cannot be given once navigation holds
    // none. The second belongs to the candidate itself and stays valid.
    Nav().m_route.reset();
    fork = candidate->GetBetterRouteForkIters();
    EXPECT_FALSE(fork.first.isValid()) << "without a navigated route";
    EXPECT_EQ(fork.second->GetUUID(), 20u);
}

// The result is what remains for the vehicle minus what remains from the fork: 40 - 16 = 24 s and
// 900 - 400 = 500 m. If either difference is not above zero the fork counts as passed and both
// values are 0, even where the other one alone would still be positive.
TEST_F(BetterRoute, TheDistanceToTheForkCountsFromTheVehicle)
{
    Route navigated = Navigated();
    Route candidate = Legs({Ids({4, 5, 6, 20, 21, 9, 10})});
    Nav().m_lastValidLink = 6;
    // The fork lies at link 7: 400 m and 16 s before the destination.
    struct Case {
        const char* what;
        bool candidate;
        uint32 seconds, metres;
        uint32 expectTime, expectDistance;
    };
    const Case cases[] = {
        {"ahead", true, 40, 900, 24, 500},
        {"not a candidate", false, 40, 900, 0, 0},
        {"passed in time", true, 16, 900, 0, 0},
        {"passed in distance", true, 40, 400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_service->m_candidate = c.candidate ? candidate.get() : nullptr;
        Nav().SetRemaining(c.seconds, c.metres);
        const qor::TimeDistance td = candidate->GetTimeDistanceToFork();
        EXPECT_EQ(td.unrestrictedTime, c.expectTime);
        EXPECT_EQ(td.unrestrictedDistance, c.expectDistance);
        EXPECT_EQ(td.restrictedTime, 0u);
        EXPECT_EQ(td.restrictedDistance, 0u);
        EXPECT_EQ(td.restrictedBeginEndRatio, -1.0);
    }
    // The service was given the bare pointer, and the candidate dies with this test body while the
    // fixture lives on until its TearDown.
    m_service->m_candidate = nullptr;
}

// The comparison runs back from the destination over the length of the shorter route, and each
// link must match in id and direction. Extra links at the start of the longer route do not count.
TEST_F(BetterRoute, CandidatesAreIdenticalWhenTheShorterIsTheOthersTail)
{
    struct Case {
        const char* what;
        std::vector<RouteLinkSpec> b;
        bool identical;
    };
    std::vector<RouteLinkSpec> turned = Ids({5, 6, 7, 8, 9, 10});
    turned[3].inverse = true;
    const Case cases[] = {
        {"the tail", Ids({5, 6, 7, 8, 9, 10}), true},
        {"the same", Ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), true},
        {"a longer route with the same tail", Ids({30, 31, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), true},
        {"one link other", Ids({5, 6, 70, 8, 9, 10}), false},
        {"one link the other way", turned, false},
        {"another end", Ids({5, 6, 7, 8, 9}), false},
        {"a different start only beyond the tail", Ids({99, 6, 7, 8, 9, 10}), false},
    };
    Route a = Legs({qortest::NumberedLinks(1, 10)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route b = Legs({c.b});
        EXPECT_EQ(CRouteSys::CheckIdenticalBetterRoutes(a.get(), b.get()), c.identical);
        // Swapping the arguments makes the shorter route come first in one call and second in the
        // other, so the result may not depend on which is which.
        EXPECT_EQ(CRouteSys::CheckIdenticalBetterRoutes(b.get(), a.get()), c.identical) << "either way round";
    }
}

TEST_F(BetterRoute, TheRouteCRCCoversTheLinkAndAllAfterIt)
{
    std::vector<RouteLinkSpec> links;
    for (uint64 i = 0; i < 10; ++i) {
        RouteLinkSpec l;
        // The cast comes first because shifting a plain int by 32 bits is undefined. The ids
        // differ in the low word and share the high word 5.
        l.id = uint64(5) << 32 | (0x1230 + i);
        l.inverse = i == 4;
        l.metres = 100 + uint32(i);
        links.push_back(l);
    }
    Route route = Legs({links});
    // Starting from 1 shows that the call overwrites its outputs: a count added to the old value
    // would be 8 rather than 7.
    unsigned count = 1, metres = 1, crc = 1;
    ASSERT_TRUE(route->GetRouteCRC(0x500001233ul, false, count, metres, crc));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(metres, 103u + 104 + 105 + 106 + 107 + 108 + 109);
    // Python: zlib.crc32(b"".join(struct.pack("<Q", v) for v in the link values from 0x500002466)).
    EXPECT_EQ(crc, 0xC7821DEFu);

    // These are the same seven links from index 3 on, now behind a different 50 m first link.
    // Equal results show that nothing before the given link enters the count, the length or the
    // CRC.
    std::vector<RouteLinkSpec> otherHead(links.begin() + 3, links.end());
    otherHead.insert(otherHead.begin(), RouteLinkSpec{77, false, 50});
    Route other = Legs({otherHead});
    unsigned count2 = 0, metres2 = 0, crc2 = 0;
    ASSERT_TRUE(other->GetRouteCRC(0x500001233ul, false, count2, metres2, crc2));
    EXPECT_EQ(std::make_tuple(count2, metres2, crc2), std::make_tuple(count, metres, crc)) << "the same links";

    // Longer than the blocks the CRC is fed in.
    Route longer = Legs({qortest::NumberedLinks(uint64(9) << 32, 150)});
    // Starting ten links later leaves 140 of the 150 and shifts where the block boundaries fall
    // among the links.
    for (const auto& from : {std::make_tuple(0ul, 150u, 0xA8F63D64u), std::make_tuple(10ul, 140u, 0x33A4C153u)}) {
        ASSERT_TRUE(longer->GetRouteCRC((9ul << 32) | std::get<0>(from), false, count, metres, crc));
        EXPECT_EQ(count, std::get<1>(from));
        EXPECT_EQ(metres, 100u * std::get<1>(from));
        EXPECT_EQ(crc, std::get<2>(from));
    }

    // The first pair has the right id but the wrong direction, as only the link at index 4 is
    // inverse. The second matches in the low word but has 9 instead of 5 in the high word, so the
    // whole 64-bit id must be compared.
    for (const std::pair<unsigned long, bool>& missing : {std::make_pair(0x500001233ul, true), std::make_pair(0x900001233ul, false)}) {
        // Set to 1 again so that the zeros below can only come from the failing call, which clears
        // all three outputs.
        count = metres = crc = 1;
        EXPECT_FALSE(route->GetRouteCRC(missing.first, missing.second, count, metres, crc));
        EXPECT_EQ(std::make_tuple(count, metres, crc), std::make_tuple(0u, 0u, 0u));
    }
}

} // namespace RouteSysBetterRoute_test
} // namespace
