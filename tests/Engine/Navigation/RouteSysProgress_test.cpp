// Progress along the live route: whole and remaining times and distances (navigated, better-route
// candidate), per instruction, to the destination from a path link and from a coordinate, the
// distance from the route against a brute-force scan, the closest leg and the link at a distance.
// Routes are described from text and their legacy containers filled as the calculation fills
// them; the navigation and the fork come through their seams.
#include "support/FakeSdkServices.h"
#include "support/LegacyRouteBuilder.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RouteSysProgress_test {

using TTimeDistance = CRouteSys::TTimeDistance;

constexpr double kLatitude = 45.0;

// A live route over a described computed route, with map tools at kLatitude and a scripted fork.
class ProgressRoute : public CRouteSys {
public:
    ProgressRoute() { m_state = CRoutingEngine::Ready; }
    explicit ProgressRoute(pz::shared_ptr<CRouteSys> previous)
        : CRouteSys(qor::Listener<qor::IProgressListener>(), qorImpl::CRoutePreferences(), previous)
    {
        m_state = CRoutingEngine::Ready;
    }

    // False when the text could not be made into a route.
    bool Describe(const std::string& text)
    {
        std::string error;
        m_baseRoute = qortest::DescribedRoute(text, m_pathSegments, m_pathLinks, &error);
        EXPECT_EQ(error, "");
        CRoutingEngine::m_dbTools = qortest::PlaneToolsAt(kLatitude);
        return bool(m_baseRoute);
    }
    const IRouteDescription& Description() const { return *m_baseRoute->GetDescription(); }
    void AddWaypoints(int count)
    {
        for (int i = 0; i < count; ++i)
            m_waypoints.InsertWaypoint(TWayPoint(pz::Vec2<int>(i * 1000, 144000000)), i, false);
    }

    pz::pair<IRDIterRLEx, IRDIterRLEx> GetBetterRouteForkIters() const override { return m_fork; }

    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_waypoints;
    pz::pair<IRDIterRLEx, IRDIterRLEx> m_fork;
};

class Instruction : public qorImpl::CNavigationInstruction {
public:
    Instruction() : qorImpl::CNavigationInstruction(nullptr) {}
    bool HasNextTurnInfo() const override { return m_nextTurn; }
    qor::TimeDistance GetRemainingTravelTimeDistance() const override { return m_remaining; }
    int GetSegmentIndex() const override { return m_leg; }
    bool m_nextTurn = true;
    qor::TimeDistance m_remaining;
    int m_leg = 0;
};

class Navigation : public CNavigationSys {
public:
    bool IsNavigationEnabled() const override { return m_enabled; }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    const qorImpl::CNavigationInstruction* GetCurrentInstruction() const override
    {
        return m_hasInstruction ? &m_instruction : nullptr;
    }
    pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToFinalDestination() const override { return m_toFinal; }
    pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToNextDestination() const override { return m_toNext; }

    bool m_enabled = true;
    bool m_hasInstruction = true;
    pz::shared_ptr<CRouteSys> m_route;
    Instruction m_instruction;
    // Made once the platform's heap runs.
    pz::shared_ptr<IRDTimeDistance> m_toFinal, m_toNext;
};

class Service : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    bool IsBetterRouteCandidate(const CRouteSys* route) const override { return route && route == m_candidate; }
    Navigation m_navigation;
    const CRouteSys* m_candidate = nullptr;
};

TTimeDistance Record(uint32 t0, uint32 t1, uint32 d0, uint32 d1, double ratio)
{
    TTimeDistance td;
    td.unrestrictedTime = t0;
    td.restrictedTime = t1;
    td.unrestrictedDistance = d0;
    td.restrictedDistance = d1;
    td.restrictedBeginEndRatio = ratio;
    return td;
}

void ExpectRecord(const TTimeDistance& actual, const TTimeDistance& expected, const std::string& what)
{
    EXPECT_EQ(actual.unrestrictedTime, expected.unrestrictedTime) << what;
    EXPECT_EQ(actual.restrictedTime, expected.restrictedTime) << what;
    EXPECT_EQ(actual.unrestrictedDistance, expected.unrestrictedDistance) << what;
    EXPECT_EQ(actual.restrictedDistance, expected.restrictedDistance) << what;
    EXPECT_EQ(actual.restrictedBeginEndRatio, expected.restrictedBeginEndRatio) << what;
}

const TTimeDistance kEmpty = Record(0, 0, 0, 0, -1.0);

int Units(double degrees) { return int(std::lround(degrees * 3200000.0)); }

// One link: id with its tile's grid id as the high word, as map links carry it.
std::string Link(int number, const std::vector<std::pair<double, double>>& points, const std::string& values)
{
    const pz::Vec2<int> first(Units(points.front().second), Units(points.front().first));
    const uint64 id = (uint64(qttools::CQTOps::m_QTDefs.GetTileId(first, -1)) << 32) | uint64(number);
    std::ostringstream out;
    out.precision(10);
    // A road class the legacy containers can map to a draw type.
    out << "L " << id << " class=5 " << values;
    for (const auto& p : points)
        out << " p=" << p.first << "," << p.second;
    return out.str() + "\n";
}

// Two legs along the parallel 45 N eastwards from 10 E, 0.001 degree (78.7 m) a step:
//   leg 0: departure; a turn after links 1 and 2; arrival over link 3 at waypoint 1
//   leg 1: departure; arrival over links 4 and 5 (5 with restricted parts) at waypoint 2
// Driving links 0..4 have 100, 200, 300, 400 and 500 + 50 metres.
std::string TwoLegs()
{
    auto at = [](int step) { return std::make_pair(kLatitude, 10.0 + 0.001 * step); };
    std::string text = "W 45 10\nW 45 10.004\nW 45 10.009\nS 0 1\nE 22\nE 10\n";
    text += Link(1, {at(0), at(1)}, "t=10,0,0 d=100,0,0");
    text += Link(2, {at(1), at(2), at(3)}, "t=20,0,0 d=200,0,0 cost=3");
    text += "E 24\n" + Link(3, {at(3), at(4)}, "t=30,0,0 d=300,0,0");
    text += "S 1 2\nE 23\nE 25\n" + Link(4, {at(4), at(6)}, "t=40,0,0 d=400,0,0 cost=2");
    text += Link(5, {at(6), at(9)}, "t=50,5,0 d=500,50,0");
    return text;
}

class RouteProgress : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_registry.reset(new qortest::ScopedRegistry());
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_service.m_navigation.m_enabled = false;
        m_service.m_navigation.m_toFinal = IRDTimeDistance::Produce(true);
        m_service.m_navigation.m_toNext = IRDTimeDistance::Produce(true);
    }
    void TearDown() override
    {
        m_service.m_navigation.m_route.reset();
        m_service.m_navigation.m_toFinal.reset();
        m_service.m_navigation.m_toNext.reset();
        m_registry.reset();
        CRouteSys::ReleaseStaticData();
        PlatformTest::TearDown();
    }
    pz::shared_ptr<ProgressRoute> Make(const std::string& text = TwoLegs())
    {
        pz::shared_ptr<ProgressRoute> route = pz::make_shared<ProgressRoute>();
        EXPECT_TRUE(route->Describe(text));
        return route;
    }
    void Navigate(const pz::shared_ptr<CRouteSys>& route)
    {
        m_service.m_navigation.m_enabled = true;
        m_service.m_navigation.m_route = route;
    }

    Service m_service;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
};

TEST_F(RouteProgress, WholeRouteOrNothing)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    // 1500 + 50 metres, 150 + 5 seconds plus the turn costs the aggregation adds.
    const TTimeDistance total = route->GetTimeDistance(false);
    EXPECT_EQ(total.unrestrictedDistance, 1500u);
    EXPECT_EQ(total.restrictedDistance, 50u);
    EXPECT_EQ(total.restrictedTime, 5u);
    ExpectRecord(route->GetTimeDistance(true), total, "neither navigated nor a candidate");

    route->m_baseRoute.reset();
    ExpectRecord(route->GetTimeDistance(false), kEmpty, "no computed route");
    const pz::shared_ptr<ProgressRoute> hollow = Make("");
    ExpectRecord(hollow->GetTimeDistance(false), kEmpty, "a description without a segment");
    ExpectRecord(hollow->GetTimeDistance(true), kEmpty, "a description without a segment");
}

TEST_F(RouteProgress, RemainingWhileNavigated)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    const TTimeDistance total = route->GetTimeDistance(false);
    Navigation& navigation = m_service.m_navigation;
    navigation.m_instruction.m_remaining = Record(70, 1, 700, 2, 0.5);
    const struct {
        const char* what;
        bool enabled, thisRoute, instruction, nextTurn;
        bool fromInstruction;
    } cases[] = {
        {"with the next turn", true, true, true, true, true},
        {"without next-turn information", true, true, true, false, false},
        {"without an instruction", true, true, false, true, false},
        {"another route navigated", true, false, true, true, false},
        {"navigation off", false, true, true, true, false},
    };
    const pz::shared_ptr<CRouteSys> other = Make();
    for (const auto& c : cases) {
        navigation.m_enabled = c.enabled;
        navigation.m_route = c.thisRoute ? pz::shared_ptr<CRouteSys>(route) : other;
        navigation.m_hasInstruction = c.instruction;
        navigation.m_instruction.m_nextTurn = c.nextTurn;
        ExpectRecord(route->GetTimeDistance(true), c.fromInstruction ? navigation.m_instruction.m_remaining : total,
                     c.what);
    }
}

// The candidate's remainder: its own part after the fork plus what the navigation has left, less
// the navigated route's part after the fork; never below 0.
TEST_F(RouteProgress, BetterRouteCandidateCountsFromTheFork)
{
    const pz::shared_ptr<ProgressRoute> navigated = Make();
    Navigate(navigated);
    m_service.m_navigation.m_toFinal->Assign(120, 1200);
    const IRDIterRLEx navigatedStart = navigated->Description().beginRLEx(0, 1, 0);

    const pz::shared_ptr<ProgressRoute> candidate = Make();
    m_service.m_candidate = candidate.get();
    const IRDIterRLEx candidateStart = candidate->Description().beginRLEx(0, 1, 0);
    const TTimeDistance total = candidate->GetTimeDistance(false);

    // Forks (navigated link, candidate link) in driving order.
    const struct {
        const char* what;
        size_t onNavigated, onCandidate;
        uint32 metres;
    } cases[] = {
        // 1200 + (1550 - 1450) - (1550 - 1450): the same link on both.
        {"the same position", 1, 1, 1200},
        // 1200 + 950 (from driving link 3 on) - 1450 (from driving link 1 on).
        {"the candidate's part shorter", 1, 3, 700},
        // 1200 + 550 - 1550.
        {"the navigated part the longest", 0, 4, 200},
    };
    for (const auto& c : cases) {
        const IRDIterRLEx a = navigatedStart + c.onNavigated, b = candidateStart + c.onCandidate;
        candidate->m_fork = pz::make_pair(a, b);
        const TTimeDistance td = candidate->GetTimeDistance(true);
        EXPECT_EQ(td.unrestrictedDistance, c.metres) << c.what;
        EXPECT_EQ(td.unrestrictedTime, 120 + b.getTimeToDest() - a.getTimeToDest()) << c.what;
        EXPECT_EQ(td.restrictedDistance, 0u) << c.what;
        EXPECT_EQ(td.restrictedTime, 0u) << c.what;
        EXPECT_EQ(td.restrictedBeginEndRatio, -1.0) << c.what;
    }

    // The navigation has less left than the navigated route's part after the fork: the sum would
    // be negative and is held at 0 instead of wrapping to about 4 x 10^9.
    m_service.m_navigation.m_toFinal->Assign(10, 100);
    candidate->m_fork = pz::make_pair(navigatedStart, candidateStart + 4);
    const TTimeDistance held = candidate->GetTimeDistance(true);
    EXPECT_EQ(held.unrestrictedDistance, 0u);
    EXPECT_EQ(held.unrestrictedTime, 0u);

    // Either iterator missing: the whole route.
    candidate->m_fork = pz::make_pair(IRDIterRLEx(), candidateStart);
    ExpectRecord(candidate->GetTimeDistance(true), total, "no fork on the navigated route");
    candidate->m_fork = pz::make_pair(navigatedStart, IRDIterRLEx());
    ExpectRecord(candidate->GetTimeDistance(true), total, "no fork on the candidate");

    // A route made to replace another counts as a candidate too.
    m_service.m_candidate = nullptr;
    const pz::shared_ptr<ProgressRoute> replacing = pz::make_shared<ProgressRoute>(navigated);
    ASSERT_TRUE(replacing->Describe(TwoLegs()));
    replacing->m_fork = pz::make_pair(navigatedStart + 1, replacing->Description().beginRLEx(0, 1, 0) + 3);
    m_service.m_navigation.m_toFinal->Assign(120, 1200);
    EXPECT_EQ(replacing->GetTimeDistance(true).unrestrictedDistance, 700u);
    candidate->m_fork = pz::make_pair(navigatedStart + 1, candidateStart + 3);
    ExpectRecord(candidate->GetTimeDistance(true), total, "no longer a candidate");
}

TEST_F(RouteProgress, PerInstructionValuesAddUpToTheWhole)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    const TTimeDistance total = route->GetTimeDistance(false);
    const unsigned count = unsigned(route->m_pathSegments.size());
    // Departure, turn, arrival at waypoint 1, departure, arrival at the destination.
    ASSERT_EQ(count, 5u);
    for (unsigned i = 0; i < count; ++i) {
        const TTimeDistance travelled = route->GetTraveledTimeDistance(i);
        const TTimeDistance remaining = route->GetRemainingTravelTimeDistance(i);
        const std::string what = "instruction " + std::to_string(i);
        EXPECT_EQ(travelled.unrestrictedTime + remaining.unrestrictedTime, total.unrestrictedTime) << what;
        EXPECT_EQ(travelled.restrictedTime + remaining.restrictedTime, total.restrictedTime) << what;
        EXPECT_EQ(travelled.unrestrictedDistance + remaining.unrestrictedDistance, total.unrestrictedDistance) << what;
        EXPECT_EQ(travelled.restrictedDistance + remaining.restrictedDistance, total.restrictedDistance) << what;
    }
    // Remaining distances in metres after each instruction's element, and to the end of its leg.
    const uint32 remaining[] = {1550, 1250, 950, 950, 0};
    const uint32 toWaypoint[] = {600, 300, 0, 950, 0};
    for (unsigned i = 0; i < count; ++i) {
        const TTimeDistance all = route->GetRemainingTravelTimeDistance(i);
        const TTimeDistance leg = route->GetRemainingTravelTimeDistanceToNextWaypoint(i);
        EXPECT_EQ(all.unrestrictedDistance + all.restrictedDistance, remaining[i]) << i;
        EXPECT_EQ(leg.unrestrictedDistance + leg.restrictedDistance, toWaypoint[i]) << i;
    }
    // The next turn's element: the turn over links 1 and 2 after the departure.
    EXPECT_EQ(route->GetTimeDistanceToNextTurn(0).unrestrictedDistance, 300u);
    EXPECT_EQ(route->GetTimeDistanceToNextTurn(3).unrestrictedDistance, 900u);
    EXPECT_EQ(route->GetTimeDistanceToNextTurn(3).restrictedDistance, 50u);

    ExpectRecord(route->GetTimeDistanceToNextTurn(count - 1), kEmpty, "next turn of the last instruction");
    for (unsigned beyond : {count, count + 1, 0xFFFFFFFFu}) {
        const std::string what = "index " + std::to_string(beyond);
        ExpectRecord(route->GetTraveledTimeDistance(beyond), kEmpty, what);
        ExpectRecord(route->GetRemainingTravelTimeDistance(beyond), kEmpty, what);
        ExpectRecord(route->GetRemainingTravelTimeDistanceToNextWaypoint(beyond), kEmpty, what);
        ExpectRecord(route->GetTimeDistanceToNextTurn(beyond), kEmpty, what);
    }
    route->m_baseRoute.reset();
    ExpectRecord(route->GetTraveledTimeDistance(1), kEmpty, "travelled without a computed route");
}

// From the start of each path link to the destination: the suffix sums of the link distances in
// driving order (path link 0 is the last link); an index beyond the array is the first link.
TEST_F(RouteProgress, FromAPathLinkToTheDestination)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    const uint32 fromDrivingLink[] = {1550, 1450, 1250, 950, 550};
    const unsigned n = unsigned(route->m_pathLinks.size());
    ASSERT_EQ(n, 5u);
    for (unsigned k = 0; k < n + 2; ++k) {
        const TTimeDistance td = route->GetTimeDistanceToDestination(k);
        const unsigned driving = n - 1 - std::min(k, n - 1);
        EXPECT_EQ(td.unrestrictedDistance, fromDrivingLink[driving]) << k;
        EXPECT_EQ(td.restrictedDistance, 0u) << k;
    }
    // Time from the last link: its own time with its turn cost.
    EXPECT_EQ(route->GetTimeDistanceToDestination(0).unrestrictedTime, 55u);
    route->m_pathLinks.clear();
    ExpectRecord(route->GetTimeDistanceToDestination(0), kEmpty, "no path links");
}

TEST_F(RouteProgress, ToTheNextWaypointOnlyWhileNavigatingThatLeg)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    Navigation& navigation = m_service.m_navigation;
    navigation.m_toNext->Assign(33, 333);
    navigation.m_instruction.m_leg = 1;
    const struct {
        const char* what;
        bool ready, navigated, instruction;
        unsigned leg;
        bool answers;
    } cases[] = {
        {"the navigated leg", true, true, true, 1, true},
        {"another leg", true, true, true, 0, false},
        {"no instruction", true, true, false, 1, false},
        {"not navigated", true, false, true, 1, false},
        {"not ready", false, true, true, 1, false},
    };
    for (const auto& c : cases) {
        route->m_state = c.ready ? CRoutingEngine::Ready : CRoutingEngine::Idle;
        navigation.m_enabled = c.navigated;
        navigation.m_route = route;
        navigation.m_hasInstruction = c.instruction;
        ExpectRecord(route->GetDistanceToNextWaypoint(c.leg), c.answers ? Record(33, 0, 333, 0, -1.0) : kEmpty,
                     c.what);
    }
}

// The nearest link by a scan of every segment of every link in the local plane of the route:
// x x 0.03125 x cos(45), (y + 16) >> 5.
struct TNearest {
    int distance = -1;
    int pathLink = -1;
    pz::Vec2<int> point;
};

TNearest BruteForce(const ProgressRoute& route, const pz::Vec2<int>& position)
{
    const double scale = 0.03125 * std::cos(kLatitude * M_PI / 180.0);
    auto plane = [scale](const pz::Vec2<int>& p) {
        return pz::Vec2<int>(int(std::lround(p.x * scale)), int((int64_t(p.y) + 16) >> 5));
    };
    const pz::Vec2<int> p = plane(position);
    TNearest nearest;
    uint64 best = UINT64_MAX;
    for (size_t i = 0; i < route.m_pathLinks.size(); ++i) {
        const pz::vector<ICoordinate*>& shape = route.m_pathLinks[i].m_routeLink->GetGeometryRaw();
        for (size_t k = 0; k + 1 < shape.size(); ++k) {
            const pz::Vec2<int> q =
                pz::Geometry2D<int>::SegmentPoint(plane(shape[k]->Vec2iN()), plane(shape[k + 1]->Vec2iN()), p);
            const uint64 squared = pz::Geometry2D<int>::SquareDistance(q, p);
            if (squared < best) {
                best = squared;
                nearest.pathLink = int(i);
                nearest.point = pz::Vec2<int>(int(std::lround(q.x / scale)), q.y * 32);
            }
        }
    }
    nearest.distance = int(std::lround(std::sqrt(double(best)) * 32.0));
    return nearest;
}

// A winding route of 60 links over about 10 map tiles, each link of 2 to 4 points.
std::string Winding(std::mt19937& random)
{
    std::uniform_real_distribution<double> step(0.0005, 0.004), turn(-0.8, 0.8);
    std::uniform_int_distribution<int> points(2, 4);
    std::string text = "W 45 10\nW 45.1 10.1\nS 0 1\nE 22\nE 25\n";
    double lat = kLatitude, lon = 10.0, heading = 0.7;
    for (int i = 0; i < 60; ++i) {
        std::vector<std::pair<double, double>> shape = {{lat, lon}};
        for (int k = points(random); k > 1; --k) {
            heading += turn(random);
            const double s = step(random);
            lat += s * std::cos(heading);
            lon += s * std::sin(heading);
            shape.emplace_back(lat, lon);
        }
        text += Link(i + 1, shape, "t=10,0,0 d=100,0,0");
    }
    return text;
}

TEST_F(RouteProgress, DistanceFromTheRouteAgreesWithAScanOfEverySegment)
{
    std::mt19937 random(20270101);
    const pz::shared_ptr<ProgressRoute> route = Make(Winding(random));
    // The second round asks the same route object after its path links were rebuilt for another
    // route: nothing of the first may be left in its search.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ASSERT_TRUE(route->Describe(Winding(random)));
        }
        const pz::Envelope<int>& box = route->Description().GetEnvelopeIN();
        // Positions over the route's box and 2 km around it (46,880 units are about 1.6 km).
        std::uniform_int_distribution<int> x(box.left - 60000, box.right + 60000),
            y(box.top - 60000, box.bottom + 60000);
        for (int i = 0; i < 1000; ++i) {
            const pz::Vec2<int> p(x(random), y(random));
            const TNearest expected = BruteForce(*route, p);
            int instruction = -7, pathLink = -7;
            pz::Vec2<int> point;
            // The search reaches one tile beyond the nearest centre of the route's tiles, which
            // is never nearer than a link of that tile: every position is measured.
            ASSERT_EQ(route->GetDistanceFromRoute(p, instruction, &pathLink, &point), expected.distance)
                << round << ": " << p.x << "," << p.y;
            ASSERT_EQ(pathLink, expected.pathLink) << round << ": " << p.x << "," << p.y;
            EXPECT_EQ(point, expected.point) << round << ": " << p.x << "," << p.y;
            EXPECT_EQ(instruction, route->m_pathLinks[size_t(pathLink)].m_elementIndex);
        }
    }

    // A position on a link: distance 0 at that link, its instruction given even without the
    // optional outputs.
    const pz::Vec2<int> on = route->m_pathLinks[7].m_firstPoint;
    int instruction = -7;
    EXPECT_LE(route->GetDistanceFromRoute(on, instruction), 32);
    EXPECT_EQ(instruction, 1);
}

// Links whose ids name no tile count the origin as their tile centre: near it the search reaches a
// tile's width only, and the route, 45 degrees away, is not measured.
TEST_F(RouteProgress, FarFromEveryLinkNothingIsMeasured)
{
    const pz::shared_ptr<ProgressRoute> route = Make("W 45 10\nW 45 10.002\nS 0 1\nE 22\nE 25\n"
                                                     "L 1 class=5 t=10,0,0 d=100,0,0 p=45,10 p=45,10.001\n"
                                                     "L 2 class=5 t=10,0,0 d=100,0,0 p=45,10.001 p=45,10.002\n");
    int instruction = -7, pathLink = -7;
    pz::Vec2<int> point(1, 1);
    const pz::Vec2<int> nearOrigin(Units(0.001), Units(0.001));
    EXPECT_EQ(route->GetDistanceFromRoute(nearOrigin, instruction, &pathLink, &point), -1);
    EXPECT_EQ(point, pz::Vec2<int>(INT_MAX, INT_MAX));
    EXPECT_EQ(instruction, -7);
    EXPECT_EQ(pathLink, -7);
    // Further from the origin the reach grows with the distance to it and takes the route in.
    EXPECT_GT(route->GetDistanceFromRoute(pz::Vec2<int>(Units(10.0), Units(44.0)), instruction, &pathLink, &point),
              0);
    EXPECT_EQ(pathLink, 1);
    route->m_pathLinks.clear();
    EXPECT_EQ(route->GetDistanceFromRoute(pz::Vec2<int>(Units(10.0), Units(45.0)), instruction), -1);
}

qorImpl::CCoordinates At(double lat, double lon) { return qorImpl::CCoordinates(lat, lon, 0.0); }

TEST_F(RouteProgress, DistanceAndTimeFromACoordinateToTheDestination)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    unsigned metres = 7, seconds = 7;
    // On the start of the last link (500 + 50 m, 50 + 5 s): all of it is left.
    ASSERT_EQ(route->GetDistanceToDest(At(kLatitude, 10.006), metres), 0);
    ASSERT_EQ(route->GetTimeToDest(At(kLatitude, 10.006), seconds), 0);
    EXPECT_EQ(metres, 550u);
    EXPECT_EQ(seconds, 55u);
    // Two of its three steps travelled: 157 m of geometry off the stored 550 m, and the time in
    // the share of the stored distance that is left.
    ASSERT_EQ(route->GetDistanceToDest(At(kLatitude, 10.008), metres), 0);
    ASSERT_EQ(route->GetTimeToDest(At(kLatitude, 10.008), seconds), 0);
    EXPECT_NEAR(double(metres), 550.0 - 2 * 78.7, 1.0);
    EXPECT_NEAR(double(seconds), 55.0 * (550.0 - 2 * 78.7) / 550.0, 1.0);
    // Half-way along driving link 1 (two steps, 200 m stored, cost 3): the links after it, and
    // what its ratio leaves of its time with the cost on top.
    ASSERT_EQ(route->GetDistanceToDest(At(kLatitude + 0.00001, 10.002), metres), 0);
    ASSERT_EQ(route->GetTimeToDest(At(kLatitude + 0.00001, 10.002), seconds), 0);
    EXPECT_NEAR(double(metres), 1250.0 + 200.0 - 78.7, 1.0);
    const unsigned after = route->GetTimeDistanceToDestination(route->m_pathLinks.size() - 3).unrestrictedTime;
    EXPECT_EQ(seconds, after + unsigned(std::lround(20 * (1.0 - 78.7 / 200.0))) + 3u);

    // No path link near: off the route, the outputs untouched.
    metres = seconds = 7;
    const pz::deque<TLinkPathData> links = route->m_pathLinks;
    route->m_pathLinks.clear();
    EXPECT_EQ(route->GetDistanceToDest(At(kLatitude, 10.006), metres), -11);
    EXPECT_EQ(route->GetTimeToDest(At(kLatitude, 10.006), seconds), -11);
    route->m_pathLinks = links;
    route->m_baseRoute.reset();
    EXPECT_EQ(route->GetDistanceToDest(At(kLatitude, 10.006), metres), -18);
    EXPECT_EQ(route->GetTimeToDest(At(kLatitude, 10.006), seconds), -18);
    EXPECT_EQ(metres + seconds, 14u);
}

// A last link whose geometry (about 236 m) is longer than its stored 100 m: near its end the match
// lies beyond the stored distance, and none of the link is left rather than about 4 x 10^9 m.
TEST_F(RouteProgress, GeometryLongerThanTheStoredDistanceLeavesNothing)
{
    std::string text = "W 45 10\nW 45 10.003\nS 0 1\nE 22\nE 25\n";
    text += Link(1, {{kLatitude, 10.0}, {kLatitude, 10.003}}, "t=10,0,0 d=100,0,0");
    const pz::shared_ptr<ProgressRoute> route = Make(text);
    unsigned metres = 7, seconds = 7;
    ASSERT_EQ(route->GetDistanceToDest(At(kLatitude, 10.0029), metres), 0);
    EXPECT_EQ(metres, 0u);
    ASSERT_EQ(route->GetTimeToDest(At(kLatitude, 10.0029), seconds), 0);
    EXPECT_EQ(seconds, 0u);
}

TEST_F(RouteProgress, ClosestLeg)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    route->AddWaypoints(3);
    // The first points of the links of leg 0 (10.000 to 10.003) and leg 1 (10.004 to 10.006).
    EXPECT_EQ(route->GetClosestSegment(At(kLatitude + 0.0002, 10.001)), 0);
    EXPECT_EQ(route->GetClosestSegment(At(kLatitude + 0.0002, 10.0045)), 1);
    EXPECT_EQ(route->GetClosestSegment(At(kLatitude - 0.0002, 10.009)), 1);

    route->m_state = CRoutingEngine::Idle;
    EXPECT_EQ(route->GetClosestSegment(At(kLatitude, 10.0045)), -1);

    const pz::shared_ptr<ProgressRoute> single = Make();
    single->AddWaypoints(1);
    EXPECT_EQ(single->GetClosestSegment(At(kLatitude, 10.0045)), 0);
    // Two waypoints while another route is navigated: the one leg.
    const pz::shared_ptr<ProgressRoute> pair = Make();
    pair->AddWaypoints(2);
    Navigate(route);
    EXPECT_EQ(pair->GetClosestSegment(At(kLatitude, 10.0045)), 0);

    // Navigated, the departure is the vehicle's position and marks no link: the legs start at
    // the route's start all the same.
    const pz::shared_ptr<ProgressRoute> navigated = Make();
    navigated->AddWaypoints(3);
    navigated->m_pathLinks.back().m_waypointIndex = 0x7FFF;
    Navigate(navigated);
    EXPECT_EQ(navigated->GetClosestSegment(At(kLatitude + 0.0002, 10.001)), 0);
    EXPECT_EQ(navigated->GetClosestSegment(At(kLatitude + 0.0002, 10.0045)), 1);
}

TEST_F(RouteProgress, RouteLinkAtADistance)
{
    const pz::shared_ptr<ProgressRoute> route = Make();
    // Links of 100, 200, 300, 400 and 550 m: 1550 in all.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0},  {100, 0},   {101, 1},  {300, 1},
                                         {301, 2}, {1000, 3}, {1001, 4}, {1550, 4}, {1551, -12}, {-1, -12}};
    for (const auto& c : cases)
        EXPECT_EQ(route->GetRouteLink(c.first), c.second) << c.first;
    route->m_baseRoute.reset();
    EXPECT_EQ(route->GetRouteLink(0), -18);
}

} // namespace RouteSysProgress_test
} // namespace
