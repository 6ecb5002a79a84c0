// The better-route comparison of the routing-and-navigation service: the three kinds of check, the
// candidate's re-check at every position with its 61 s rhythm, the queries about the candidate and
// the area in which two routes differ. Navigated routes and candidates are decoded from online
// answers the payload writer makes; the traffic delays come from the service's route table, set
// per route by the test; the clock is the routing traffic fixture's test clock.
#include "support/BetterRouteRig.h"
#include "support/CaptureLog.h"
#include "support/EngineStatics.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavigationBetterRoute_test {

using qortest::RouteLinkSpec;
using Route = pz::shared_ptr<qortest::TrafficEventsRoute>;
using Service = qorImpl::CNavigationService;

constexpr int kNoLink = 0x7FFFFFFF;
constexpr unsigned kClosed = 0xFFFFFFFFu;
constexpr int64 kSecond = 1000000;

std::vector<RouteLinkSpec> Ids(const std::vector<uint64>& ids) { return qortest::LinksOfIds(ids); }

// What the delay queries answer for one route: the result and the delay (s); and the path links
// they were asked from, in order.
struct DelayAnswer {
    int result = 0;
    unsigned delay = 0;
};
std::map<const CRouteSys*, DelayAnswer>& Delays()
{
    static std::map<const CRouteSys*, DelayAnswer> delays;
    return delays;
}
std::vector<std::pair<const CRouteSys*, int>>& DelayQueries()
{
    static std::vector<std::pair<const CRouteSys*, int>> queries;
    return queries;
}

class RecordingListener : public qortest::QuietNavigationListener {
public:
    void onBetterRouteInvalidated() override { ++m_invalidated; }
    int m_invalidated = 0;
};

class BetterService : public qortest::TestNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_steered; }
    using Service::m_betterRouteCandidate;
    using Service::m_betterRouteCheckTime;
    using Service::m_navigationListener;
    qortest::SteeredNavigation m_steered;
};

class NavigationBetterRoute : public qortest::RoutingTrafficTest {
public:
    void SetUp() override
    {
        RoutingTrafficTest::SetUp();
        m_service = new BetterService();
        m_service->m_roadblocks = m_roadblocks.get();
        m_registry->m_pNavigationService.reset(m_service);
        m_navigation = m_service;
        m_listener = std::make_shared<RecordingListener>();
        m_service->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>(m_listener));
        m_savedDelay = Service::LiveRouteOps().m_trafficDelay;
        Service::LiveRouteOps().m_trafficDelay = [](const CRouteSys& route, int from, unsigned int& delay) {
            DelayQueries().push_back({&route, from});
            const DelayAnswer answer = Delays()[&route];
            delay = answer.delay;
            return answer.result;
        };
        Delays().clear();
        DelayQueries().clear();
    }
    void TearDown() override
    {
        Service::LiveRouteOps().m_trafficDelay = m_savedDelay;
        Delays().clear();
        DelayQueries().clear();
        m_service->m_betterRouteCandidate.reset();
        m_service->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
        m_service->m_steered.m_route.reset();
        m_service->m_steered.m_toFinal.reset();
        m_listener.reset();
        m_navigated.reset();
        m_candidate.reset();
        RoutingTrafficTest::TearDown();
    }

    Route Legs(const std::vector<RouteLinkSpec>& links)
    {
        std::string error;
        Route route = qortest::MakeLegsRoute({links}, error);
        EXPECT_EQ(error, "");
        return route;
    }
    // The navigated car route with traffic of ten 100 m links, ids 1 to 10 (path link 10 - id),
    // and a candidate that leaves it after link 5 and joins it again at 9: ids 3, 4, 5, 20, 21,
    // 9, 10 (path links 6 to 0). From path link 7 (id 3) on the candidate is reachable, at its
    // path link 6; from 8 (id 2) it is not.
    void Navigate(int vehicleLink, unsigned remaining)
    {
        m_navigated = Legs(qortest::NumberedLinks(1, 10));
        qortest::BetterRouteTest::CarWithTraffic(*m_navigated);
        m_candidate = Legs(Ids({3, 4, 5, 20, 21, 9, 10}));
        m_service->m_steered.m_route = m_navigated;
        m_service->m_steered.m_link = vehicleLink;
        m_service->m_steered.SetRemaining(remaining, 1000);
    }
    // The candidate's remaining time: unrestricted and restricted parts add up.
    void CandidateTime(uint32 seconds)
    {
        m_candidate->m_timeDistance.unrestrictedTime = seconds - 10;
        m_candidate->m_timeDistance.restrictedTime = 10;
    }
    void Propose(int64 atUs)
    {
        m_service->m_betterRouteCandidate = m_candidate;
        m_service->m_betterRouteCheckTime = pz::Time(long(atUs));
        // The search of the navigated route disarmed, so that a re-arm shows.
        m_navigated->CheckAndEnablePeriodicalBetterRouteSearch(false, 1000);
    }
    bool Compare(Service::TBetterRouteCheckCase kind, int& gain)
    {
        unsigned betterTime = 0, betterDelay = 0;
        return m_service->CompareRouteVsBetterRoute(m_navigated, m_candidate, betterTime, betterDelay, gain, kind);
    }
    static size_t Logged(const qortest::ScopedCaptureLog& log, const std::string& text)
    {
        size_t n = 0;
        for (const qortest::LogLine& line : log.lines())
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    using RoutingTrafficTest::m_registry;
    BetterService* m_service = nullptr; // owned by the registry
    std::shared_ptr<RecordingListener> m_listener;
    decltype(Service::TLiveRouteOps::m_trafficDelay) m_savedDelay = nullptr;
    Route m_navigated, m_candidate;
};

// Detection refuses an invalid vehicle link before anything else; every kind refuses an
// unreachable candidate with its log; the re-check kinds skip the link test (the navigation's
// re-check tests the range itself), and reachability alone answers kind 1.
TEST_F(NavigationBetterRoute, LinkAndReachabilityComeFirst)
{
    struct Case {
        const char* name;
        Service::TBetterRouteCheckCase kind;
        int link;
        bool accepted;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown link", Service::eBetterRouteDetection, kNoLink, false, "Invalid GPS link"},
        {"link past the route", Service::eBetterRouteDetection, 10, false, "Invalid GPS link"},
        {"negative link", Service::eBetterRouteDetection, -1, false, "Invalid GPS link"},
        {"not on the candidate", Service::eBetterRouteDetection, 8, false, "BT is unreachable"},
        {"re-check, not on the candidate", Service::eBetterRouteReachable, 8, false, "BT is unreachable"},
        {"full re-check, not on the candidate", Service::eBetterRouteRecheck, 8, false, "BT is unreachable"},
        // Past the route the link counts as the route's first (id 1), which the candidate lacks.
        {"re-check past the route", Service::eBetterRouteReachable, 10, false, "BT is unreachable"},
        {"re-check, reachable", Service::eBetterRouteReachable, 7, true, nullptr},
    };
    for (const Case& c : cases) {
        Navigate(c.link, 1000);
        // Delays that would accept: a refusal comes from the links alone.
        Delays()[m_navigated.get()].delay = 1000;
        CandidateTime(500);
        qortest::ScopedCaptureLog log;
        DelayQueries().clear();
        int gain = -1;
        EXPECT_EQ(Compare(c.kind, gain), c.accepted) << c.name;
        EXPECT_EQ(gain, 0) << c.name;
        EXPECT_TRUE(DelayQueries().empty()) << c.name;
        if (c.logged) {
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_EQ(Logged(log, c.logged), 1u) << c.name;
            EXPECT_EQ(log.lines()[0].text.rfind("E/SDK", 0), 0u) << qortest::LoggedMessage(log.lines()[0]);
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        }
    }
}

// With a gain parameter of 300 s and a minimum of 60 s: the times and delays of both routes from
// the vehicle on (the candidate's from where it answers the vehicle's link), the gain, and which
// acceptance detection logs; a full re-check decides alike and logs nothing.
TEST_F(NavigationBetterRoute, TimeGainsAgainstTheParameters)
{
    struct Case {
        const char* name;
        unsigned remaining, currentDelay, betterTime, betterDelay;
        bool accepted;
        int gain;
        const char* logged;
    };
    const Case cases[] = {
        {"the full gain", 1000, 300, 1000, 0, true, 300, "( time gain condition met )"},
        {"faster and undelayed", 1000, 0, 910, 0, true, 90, "( better route has travel time gain 90 and no delays )"},
        {"faster, delayed, half the gain", 1000, 200, 990, 50, true, 160, "( better route travel time gain 10 )"},
        {"faster, delayed, below half", 1000, 200, 990, 70, false, 140, nullptr},
        {"no gain", 1000, 0, 1000, 0, false, 0, nullptr},
        {"candidate crosses a roadblock", 1000, 5000, 100, kClosed, false, 0,
         "Better route rejected because it contains roadblocks"},
        {"navigated route blocked", 1000, kClosed, 2000, 0, true, 0x7FFFFFFF, "( time gain condition met )"},
    };
    for (const Case& c : cases) {
        for (Service::TBetterRouteCheckCase kind : {Service::eBetterRouteDetection, Service::eBetterRouteRecheck}) {
            Navigate(7, c.remaining);
            Delays()[m_navigated.get()].delay = c.currentDelay;
            Delays()[m_candidate.get()].delay = c.betterDelay;
            CandidateTime(c.betterTime);
            DelayQueries().clear();
            qortest::ScopedCaptureLog log;
            unsigned betterTime = 0, betterDelay = 0;
            int gain = -1;
            EXPECT_EQ(m_service->CompareRouteVsBetterRoute(m_navigated, m_candidate, betterTime, betterDelay, gain, kind),
                      c.accepted)
                << c.name << " kind " << kind;
            EXPECT_EQ(gain, c.gain) << c.name;
            EXPECT_EQ(betterTime, c.betterTime) << c.name;
            EXPECT_EQ(betterDelay, c.betterDelay) << c.name;
            const std::vector<std::pair<const CRouteSys*, int>> asked = {{m_navigated.get(), 7},
                                                                         {m_candidate.get(), 6}};
            EXPECT_EQ(DelayQueries(), asked) << c.name;
            const size_t lines = kind == Service::eBetterRouteDetection && c.logged ? 1u : 0u;
            EXPECT_EQ(log.lines().size(), lines) << c.name << " kind " << kind;
            if (lines) {
                EXPECT_EQ(Logged(log, c.logged), 1u) << qortest::LoggedMessage(log.lines()[0]);
            }
        }
    }
}

// A delay that cannot be computed, of either route, refuses without a word.
TEST_F(NavigationBetterRoute, AFailedDelayQueryRefusesQuietly)
{
    for (bool candidateFails : {false, true}) {
        Navigate(7, 1000);
        CandidateTime(100);
        Delays()[(candidateFails ? m_candidate : m_navigated).get()].result = -1;
        qortest::ScopedCaptureLog log;
        int gain = -1;
        EXPECT_FALSE(Compare(Service::eBetterRouteDetection, gain)) << candidateFails;
        EXPECT_TRUE(log.lines().empty()) << candidateFails;
    }
}

// The re-check does nothing (and so never releases) without each of its conditions, even where the
// comparison itself would fail.
TEST_F(NavigationBetterRoute, TheReCheckNeedsACandidateARouteALinkAndTraffic)
{
    struct Case {
        const char* name;
        std::function<void(NavigationBetterRoute&)> take;
    };
    const Case cases[] = {
        {"no candidate", [](NavigationBetterRoute& t) { t.m_service->m_betterRouteCandidate.reset(); }},
        {"no followed route", [](NavigationBetterRoute& t) { t.m_service->m_steered.m_route.reset(); }},
        {"negative link", [](NavigationBetterRoute& t) { t.m_service->m_steered.m_link = -1; }},
        {"link past the route", [](NavigationBetterRoute& t) { t.m_service->m_steered.m_link = 10; }},
        {"no traffic overlay",
         [](NavigationBetterRoute& t) {
             static_cast<qortest::TestTrafficService*>(t.m_registry->m_pTraffic.get())->m_cache.reset();
         }},
    };
    for (const Case& c : cases) {
        // Unreachable from link 8: the check would release the candidate.
        Navigate(8, 1000);
        Propose(qortest::TrafficTestNow() - 100 * kSecond);
        const pz::shared_ptr<CRouteSys> proposed = m_service->m_betterRouteCandidate;
        c.take(*this);
        qortest::ScopedCaptureLog log;
        m_service->CheckBetterRouteValidity();
        EXPECT_EQ(m_listener->m_invalidated, 0) << c.name;
        EXPECT_TRUE(log.lines().empty()) << c.name;
        if (c.name != std::string("no candidate")) {
            EXPECT_EQ(m_service->m_betterRouteCandidate, proposed) << c.name;
        }
        static_cast<qortest::TestTrafficService*>(m_registry->m_pTraffic.get())->m_cache = m_cache;
    }
}

// Within 61 s of the detection only reachability is asked; the first position after that runs the
// full comparison, and a pass starts the 61 s again. A failed full comparison logs its gain, tells
// the listener once, releases the candidate and arms the search at once.
TEST_F(NavigationBetterRoute, TheReCheckComparesTimesOnlyEverySixtyOneSeconds)
{
    Navigate(7, 1000);
    CandidateTime(400);
    Delays()[m_navigated.get()].delay = 0;
    const int64 detected = qortest::TrafficTestNow();
    Propose(detected);
    auto checkAt = [this, detected](int64 afterUs) {
        qortest::TrafficTestNow() = detected + afterUs;
        DelayQueries().clear();
        m_service->CheckBetterRouteValidity();
        return DelayQueries().size();
    };
    EXPECT_EQ(checkAt(30 * kSecond), 0u) << "reachability only";
    EXPECT_EQ(checkAt(61 * kSecond - 1), 0u) << "still within 61 s";
    EXPECT_EQ(checkAt(61 * kSecond), 2u) << "the full comparison, passed";
    EXPECT_EQ(m_service->m_betterRouteCandidate, m_candidate);
    EXPECT_EQ(m_service->m_betterRouteCheckTime.GetTime(), detected + 61 * kSecond);

    // From now on the candidate loses; the re-checks within 61 s of the pass do not see it.
    CandidateTime(1100);
    EXPECT_EQ(checkAt(100 * kSecond), 0u);
    EXPECT_EQ(m_service->m_betterRouteCandidate, m_candidate);
    EXPECT_EQ(m_listener->m_invalidated, 0);
    EXPECT_NE(m_navigated->GetTimeToNextBetterRouteSec(), 0u);

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(checkAt(122 * kSecond), 2u);
    EXPECT_FALSE(m_service->m_betterRouteCandidate);
    EXPECT_EQ(m_listener->m_invalidated, 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(Logged(log, "Previous better route not a solution anymore, time diff: -100"), 1u)
        << qortest::LoggedMessage(log.lines()[0]);
    EXPECT_EQ(m_navigated->GetTimeToNextBetterRouteSec(), 0u) << "the search due at once";
    EXPECT_TRUE(m_navigated->GetAvoidAreaChanged());

    // Nothing left to re-check.
    checkAt(200 * kSecond);
    EXPECT_EQ(m_listener->m_invalidated, 1);
}

// An unreachable candidate is released at the first position, however fresh.
TEST_F(NavigationBetterRoute, AnUnreachableCandidateGoesAtOnce)
{
    Navigate(8, 1000);
    Propose(qortest::TrafficTestNow());
    m_service->CheckBetterRouteValidity();
    EXPECT_FALSE(m_service->m_betterRouteCandidate);
    EXPECT_EQ(m_listener->m_invalidated, 1);
}

TEST_F(NavigationBetterRoute, QueriesAboutTheCandidate)
{
    Navigate(7, 1000);
    const Route twin = Legs(Ids({3, 4, 5, 20, 21, 9, 10}));

    // Without a candidate.
    EXPECT_FALSE(m_service->IsBetterRouteCandidate(m_candidate.get()));
    EXPECT_FALSE(m_service->IsBetterRouteCandidate(nullptr));
    uint32 count = 7, distance = 8, crc = 9;
    EXPECT_FALSE(m_service->GetBetterRouteCRC(3, false, count, distance, crc));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(distance, 8u);
    EXPECT_EQ(crc, 9u);
    const qor::TimeDistance none = m_service->GetBetterRouteTimeDistanceToFork(qor::Listener<qor::INavigationListener>());
    EXPECT_EQ(none.unrestrictedTime + none.restrictedTime + none.unrestrictedDistance + none.restrictedDistance, 0u);
    EXPECT_EQ(none.restrictedBeginEndRatio, -1.0);

    // With one: by pointer, not by its links; the candidate's own CRC and distance to the fork.
    Propose(qortest::TrafficTestNow());
    EXPECT_TRUE(m_service->IsBetterRouteCandidate(m_candidate.get()));
    EXPECT_FALSE(m_service->IsBetterRouteCandidate(twin.get()));
    uint32 ownCount = 0, ownDistance = 0, ownCrc = 0;
    ASSERT_TRUE(m_candidate->GetRouteCRC(4, false, ownCount, ownDistance, ownCrc));
    EXPECT_TRUE(m_service->GetBetterRouteCRC(4, false, count, distance, crc));
    EXPECT_EQ(count, 6u) << "link 4 and the five after it";
    EXPECT_EQ(distance, ownDistance);
    EXPECT_EQ(crc, ownCrc);
    EXPECT_FALSE(m_service->GetBetterRouteCRC(7, false, count, distance, crc)) << "not on the candidate";
    m_service->m_steered.m_lastValidLink = 7;
    const qor::TimeDistance toFork = m_service->GetBetterRouteTimeDistanceToFork(qor::Listener<qor::INavigationListener>());
    const qor::TimeDistance own = m_candidate->GetTimeDistanceToFork();
    EXPECT_EQ(toFork.unrestrictedDistance, own.unrestrictedDistance);
    EXPECT_EQ(toFork.unrestrictedTime, own.unrestrictedTime);
    EXPECT_GT(toFork.unrestrictedDistance, 0u);
}

// --- the area in which two routes differ ---

// The box of the links (driving order positions) of a route.
pz::Envelope<int> BoxOf(const qortest::TrafficEventsRoute& route, std::vector<size_t> driving)
{
    pz::Envelope<int> box;
    const pz::deque<TLinkPathData>& links = *route.GetPathLinkObj();
    for (size_t d : driving)
        box.SetUnion(links[links.size() - 1 - d].m_envelope);
    return box;
}

TEST_F(NavigationBetterRoute, TheDifferenceAreaCoversBothDifferingStretches)
{
    struct Case {
        const char* name;
        std::vector<RouteLinkSpec> a, b;
        int result;
        // Driving positions of the differing links of each.
        std::vector<size_t> inA, inB;
    };
    std::vector<RouteLinkSpec> detour = Ids({1, 2, 30, 5, 6});
    detour[2].metres = 300; // further east than a's links 3 and 4
    const Case cases[] = {
        {"alternatives between the same ends", Ids({1, 2, 3, 4, 5, 6}), detour, 0, {2, 3}, {2}},
        {"a candidate starting on the route", qortest::NumberedLinks(1, 10), Ids({3, 4, 20, 21, 9, 10}), 0,
         {4, 5, 6, 7}, {2, 3}},
        {"the same route", qortest::NumberedLinks(1, 6), qortest::NumberedLinks(1, 6), -15, {}, {}},
        {"the route's start", qortest::NumberedLinks(1, 3), qortest::NumberedLinks(1, 5), -15, {}, {}},
        {"the route's tail", Ids({3, 4, 5}), qortest::NumberedLinks(1, 5), -15, {}, {}},
        {"other departures", Ids({1, 2, 3}), Ids({9, 2, 3}), -15, {}, {}},
    };
    for (const Case& c : cases) {
        const Route a = Legs(c.a), b = Legs(c.b);
        pz::Envelope<int> area;
        ASSERT_EQ(Service::ComputeRoutesDifferenceArea(a, b, area), c.result) << c.name;
        if (c.result != 0)
            continue;
        pz::Envelope<int> expected = BoxOf(*a, c.inA);
        expected.SetUnion(BoxOf(*b, c.inB));
        EXPECT_EQ(area.left, expected.left) << c.name;
        EXPECT_EQ(area.right, expected.right) << c.name;
        EXPECT_EQ(area.top, expected.top) << c.name;
        EXPECT_EQ(area.bottom, expected.bottom) << c.name;
        EXPECT_FALSE(area.IsNull()) << c.name;
    }
}

TEST_F(NavigationBetterRoute, TheDifferenceAreaNeedsTwoRoutesWithLinks)
{
    const Route a = Legs(qortest::NumberedLinks(1, 4));
    const Route empty = pz::make_shared<qortest::TrafficEventsRoute>();
    pz::Envelope<int> area;
    EXPECT_EQ(Service::ComputeRoutesDifferenceArea(a, Route(), area), -15);
    EXPECT_EQ(Service::ComputeRoutesDifferenceArea(Route(), a, area), -15);
    EXPECT_EQ(Service::ComputeRoutesDifferenceArea(a, empty, area), -15);
    EXPECT_EQ(Service::ComputeRoutesDifferenceArea(empty, a, area), -15);
}

// A link without a tile (0xffffffff) is known by its link word under tile 0: the same route with its
// tiles so marked is still the same route; with another tile it differs throughout.
TEST_F(NavigationBetterRoute, ALinkWithoutTileTakesTileZero)
{
    struct Case {
        uint32 tile;
        int result;
    };
    for (const Case& c : {Case{0xFFFFFFFFu, -15}, Case{5u, 0}}) {
        const Route a = Legs(Ids({1, 2, 3, 4})), b = Legs(Ids({1, 2, 3, 4}));
        // Only the middle links change: the ends still meet.
        for (size_t i = 1; i + 1 < b->m_pathLinks.size(); ++i)
            b->m_pathLinks[i].m_linkIdHigh = int32(c.tile);
        pz::Envelope<int> area;
        EXPECT_EQ(Service::ComputeRoutesDifferenceArea(a, b, area), c.result) << c.tile;
    }
}

} // namespace NavigationBetterRoute_test
} // namespace
