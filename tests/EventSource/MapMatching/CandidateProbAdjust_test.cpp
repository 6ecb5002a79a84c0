// The adjustment terms of a match candidate: the route factor and penalty on and off the planned
// route, the geometry factor from the road ahead and the road-type penalty from road class, mode
// admission and speed; the probability itself is never touched.
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/MapMatching.h>

#include "CandidateScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
namespace CandidateProbAdjust_test {

using namespace esm::mm;
using esm::datatypes::ETransportMode;
using qortest::At;
using qortest::AtEx;
using qortest::EastLine;
using qortest::RouteObjectBuilder;
using qortest::SetSpline;
using qortest::TScenePoint;

constexpr ETransportMode kNone = esm::datatypes::ETransportMode_Unknown;
constexpr ETransportMode kWalk = esm::datatypes::ETransportMode_Pedestrian;
constexpr ETransportMode kBike = esm::datatypes::ETransportMode_Bike;
constexpr ETransportMode kCar = esm::datatypes::ETransportMode_Car;
constexpr ETransportMode kTruck = esm::datatypes::ETransportMode_Truck;
// Courses are radians clockwise from north, so east is pi / 2.
constexpr float kEast = 1.5707964f;
// North is written as 2 pi because a course of 0 means "unknown" to the geometry step, which then
// takes the foot course.
constexpr float kNorth = 6.2831855f;
// Neither 0 nor 1, so a term added to the probability or multiplied into it would show. 1.25 has
// an exact binary form, which suits the exact comparisons below.
constexpr double kProbability = 1.25;

// Points every 10 m from (0, 0) along the bearing (radians clockwise from north).
std::vector<TScenePoint> Bearing(double bearing, int points, uint64 link = 1)
{
    // x is east and y is north, hence sine for x and cosine for y: a bearing of pi / 2 gives (0,
    // 0), (10, 0), (20, 0). N points make a line of 10 * (N - 1) metres, so 8 points reach 70 m.
    std::vector<TScenePoint> out;
    for (int i = 0; i < points; ++i)
        out.push_back({10.0 * i * std::sin(bearing), 10.0 * i * std::cos(bearing), link});
    return out;
}

class CandidateProbAdjustTest : public qortest::CandidateSceneTest {
protected:
    // A candidate whose foot point lies footDist metres north of the position (0, 0) on link 1,
    // with a straight spline eastwards on link 1.
    Candidate Scored(bool partOfRoute, double footDist = 100.0)
    {
        Candidate c;
        c.m_partOfRoute = partOfRoute;
        c.m_probability = kProbability;
        // The default of 100 m lies well outside the near limit, which is at most 20 m, so a test
        // gets the full route factor unless it asks for a closer foot point.
        c.m_footpoint = AtEx(0, footDist, 1);
        c.m_footCourse = kEast;
        // The spline runs the same way as the foot course and the course the tests pass. The
        // deviation is therefore 0, and a car's geometry factor is 1 - 0.5 * cos(0) = 0.5.
        SetSpline(c, EastLine(0, 100, 10, 1));
        return c;
    }
};

// ---- Route terms ----

TEST_F(CandidateProbAdjustTest, RouteTermsFollowTheRouteTheFootAndTheMode)
{
    AddLink(1, 0);
    // The last argument makes link 2 the tunnel of the second case. Its foot point is 100 m away,
    // so only the tunnel can explain the reduced factor there.
    AddLink(2, 0, 0, 0, true);
    RouteObjectBuilder route;
    route.East({1, 2});
    struct Case {
        const char* name;
        ETransportMode mode;
        bool routed;      // a route object with links
        bool partOfRoute;
        double footDist;
        uint64 footLink;
        float accuracy;
        double routeFactor, routePenalty, geoFactor;
        // Off the route the road-type step runs: link 1 is preferred by no mode.
        double roadTypePenalty = 0.0;
    };
    // Near the route, or in a tunnel, the on-route factor drops to a tenth: 0.6 to 0.06 for a car,
    // 0.75 to 0.075 for a bicycle. Off the route the factor is 1 and the mode's penalty applies
    // instead. A set flag without a loaded route gives the neutral 1 and 0, yet still skips the
    // road-type step, so that pedestrian row expects no 0.5.
    const Case cases[] = {
        {"car on route, far", kCar, true, true, 100, 1, 3, 0.6, 0, 0.5},
        {"car on route in a tunnel", kCar, true, true, 100, 2, 3, 0.06, 0, 0.5},
        // min(accuracy, 5) + 15 m: 18 m with accuracy 3, 20 m with accuracy 10.
        {"car on route within 18 m", kCar, true, true, 17.5, 1, 3, 0.06, 0, 0.5},
        {"car on route beyond 18 m", kCar, true, true, 18.5, 1, 3, 0.6, 0, 0.5},
        {"accuracy capped at 5", kCar, true, true, 19.5, 1, 10, 0.06, 0, 0.5},
        {"truck on route", kTruck, true, true, 100, 1, 3, 0.6, 0, 0.5},
        {"bicycle on route near", kBike, true, true, 10, 1, 3, 0.075, 0, 0.5},
        {"pedestrian on route", kWalk, true, true, 100, 1, 3, 0.75, 0, 1.0},
        {"none on route takes the car's", kNone, true, true, 100, 1, 3, 0.6, 0, 1.0},
        {"car off route", kCar, true, false, 100, 1, 3, 1.0, 0.75, 0.5},
        {"bicycle off route", kBike, true, false, 100, 1, 3, 1.0, 0.5, 0.5, 0.5},
        {"pedestrian off route", kWalk, true, false, 100, 1, 3, 1.0, 0.25, 1.0, 0.5},
        {"no route, flag still set (car)", kCar, false, true, 100, 1, 3, 1.0, 0, 0.5},
        {"no route, flag still set (pedestrian)", kWalk, false, true, 100, 1, 3, 1.0, 0, 1.0},
        {"no route, no flag", kCar, false, false, 100, 1, 3, 1.0, 0, 0.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without a route the planned route candidate still exists and only its route pointer is
        // null. The null candidate itself is tried in the next test.
        m_route->m_route = k.routed ? route.Route() : pz::shared_ptr<esm::datatypes::RouteObjectImpl>();
        Candidate c = Scored(k.partOfRoute, k.footDist);
        c.m_footpoint.m_linkId = k.footLink;
        // A stale value no row expects: reading 0 or 0.5 afterwards proves that the step wrote its
        // result, also when the candidate is on the route.
        c.m_roadTypePenalty = 7.0;
        // The position is the origin, so footDist is exactly the distance to the foot point. Speed
        // 0 keeps the lateral term and the speed cap out of the expected values.
        c.ProbAdjust(m_handler.get(), m_route.get(), At(0, 0), k.accuracy, k.mode, 0.0f, kEast,
                     MapMatching::BuildProfileConstants(k.mode));
        EXPECT_NEAR(c.m_routeFactor, k.routeFactor, 1e-6);
        EXPECT_NEAR(c.m_routePenalty, k.routePenalty, 1e-6);
        EXPECT_NEAR(c.m_geoFactor, k.geoFactor, 1e-6);
        EXPECT_NEAR(c.m_roadTypePenalty, k.roadTypePenalty, 1e-6);
        EXPECT_EQ(c.m_probability, kProbability);
    }
}

TEST_F(CandidateProbAdjustTest, RouteWithoutLinksOrWithoutConstantsIsHandled)
{
    AddLink(1, 0);
    // An empty route object is no route: no off-route penalty.
    m_route->m_route = RouteObjectBuilder().Route();
    // The same candidate goes through all three calls, so each call has to replace the route terms
    // left by the one before.
    Candidate c = Scored(false);
    c.ProbAdjust(m_handler.get(), m_route.get(), At(0, 0), 3, kCar, 0.0f, kEast, MapMatching::BuildProfileConstants(kCar));
    EXPECT_EQ(c.m_routeFactor, 1.0);
    EXPECT_EQ(c.m_routePenalty, 0.0);

    // Without constants those of the mode serve: the pedestrian's off-route penalty.
    RouteObjectBuilder route;
    route.East({1});
    SetRoute(route);
    c.ProbAdjust(m_handler.get(), m_route.get(), At(0, 0), 3, kWalk, 0.0f, kEast, pz::shared_ptr<IMatchConstants>());
    EXPECT_NEAR(c.m_routePenalty, 0.25, 1e-6);
    // No planned route candidate at all.
    c.ProbAdjust(m_handler.get(), nullptr, At(0, 0), 3, kCar, 0.0f, kEast, MapMatching::BuildProfileConstants(kCar));
    // The penalty was 0.25 after the previous call, so 0 here shows that a missing route candidate
    // resets the term and does not keep it.
    EXPECT_EQ(c.m_routePenalty, 0.0);
    EXPECT_EQ(c.m_probability, kProbability);
}

TEST_F(CandidateProbAdjustTest, RouteStepOnItsOwnArguments)
{
    struct Case {
        bool partOfRoute, loaded, near;
        double factor, penalty;
    };
    // The step gets 0.6 as on-route factor and 0.75 as off-route penalty. Being near scales only
    // the factor: the third row is near but off the route and still gets the full 0.75.
    const Case cases[] = {
        {true, true, false, 0.6, 0},   {true, true, true, 0.06, 0}, {false, true, true, 1, 0.75},
        {true, false, true, 1, 0},     {false, false, false, 1, 0},
    };
    for (const Case& k : cases) {
        Candidate c;
        c.m_partOfRoute = k.partOfRoute;
        // Both outputs start at 5, which no row expects, so an output left unwritten fails the
        // check.
        double factor = 5, penalty = 5;
        EXPECT_TRUE(c.ProbAdjust_Route(k.loaded, k.near, 0.6f, 0.75f, factor, penalty));
        EXPECT_NEAR(factor, k.factor, 1e-6) << k.partOfRoute << k.loaded << k.near;
        EXPECT_NEAR(penalty, k.penalty, 1e-6) << k.partOfRoute << k.loaded << k.near;
    }
}

// ---- Geometry ----

TEST_F(CandidateProbAdjustTest, GeometryFactorFromTheRoadAhead)
{
    // One radian clockwise of east, so against the course kEast the road ahead deviates by exactly
    // 1.0.
    const double kAhead = 1.5707963 + 1.0;
    struct Case {
        const char* name;
        std::vector<TScenePoint> spline;
        float speed, course, footCourse;
        double factor;
    };
    // Only the first point is moved off the eastward line. The six segments after the first still
    // run east, and they alone give the aligned 0.5.
    std::vector<TScenePoint> turnFirst = Bearing(1.5707963, 8);
    turnFirst[0] = {0, -10, 1}; // the first segment runs north: skipped
    // Without the lateral term the factor is 1 - 0.5 * |cos(deviation)|. The perpendicular row
    // uses cos(1.57), giving 0.9996; a deviation of exactly pi / 2 would give 1.0, which the
    // tolerance of 2e-4 tells apart. In the clamped row 3 * (1 - 0.5 * cos(1.5)) is about 2.89 and
    // is cut to 2.5.
    const Case cases[] = {
        {"aligned", Bearing(1.5707963, 8), 10, kEast, 0, 0.5},
        {"perpendicular", Bearing(0.0, 8), 5, kEast, 0, 1 - 0.5 * std::fabs(std::cos(1.57))},
        {"first segment skipped", turnFirst, 10, kEast, 0, 0.5},
        {"unknown course takes the foot course", Bearing(0.0, 8), 5, 0, kNorth, 0.5},
        // dev20 = dev50 = 1.0 at 20 m/s: a = 20^2 / 2 / 20 = 10, multiplier min(3.64, 3).
        {"lateral term", Bearing(kAhead, 8), 20, kEast, 0, 3 * (1 - 0.5 * std::cos(1.0))},
        {"no lateral term at 5 m/s", Bearing(kAhead, 8), 5, kEast, 0, 1 - 0.5 * std::cos(1.0)},
        {"clamped to 2.5", Bearing(1.5707963 + 1.5, 8), 30, kEast, 0, 2.5},
        // 30 m of spline after the first segment: dev50 stays 0, so no lateral term however fast.
        {"short of 50 m", Bearing(kAhead, 5), 30, kEast, 0, 1 - 0.5 * std::cos(1.0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Candidate c;
        c.m_footCourse = k.footCourse;
        SetSpline(c, k.spline);
        double factor = -1;
        EXPECT_TRUE(c.ProbAdjust_Geo(kCar, k.speed, k.course, factor));
        EXPECT_NEAR(factor, k.factor, 2e-4);
    }
}

TEST_F(CandidateProbAdjustTest, GeometryNeutralCasesAndFailureKeepsTheOldFactor)
{
    Candidate c;
    // Two points make a single segment, which the geometry step skips, so no road ahead remains to
    // measure. Modes none and pedestrian succeed all the same because their factor is 1 without
    // it.
    SetSpline(c, Bearing(0.0, 2));
    double factor = -1;
    EXPECT_TRUE(c.ProbAdjust_Geo(kNone, 20, kEast, factor));
    EXPECT_EQ(factor, 1.0);
    EXPECT_TRUE(c.ProbAdjust_Geo(kWalk, 20, kEast, factor));
    EXPECT_EQ(factor, 1.0);
    // A failure still writes 0.5 to the output, so callers must go by the return value and not by
    // the factor.
    EXPECT_FALSE(c.ProbAdjust_Geo(kBike, 20, kEast, factor));
    EXPECT_EQ(factor, 0.5);
    // On the route the same short spline is no failure: the step returns the best factor, 0.5,
    // without needing a road ahead.
    c.m_partOfRoute = true;
    factor = -1;
    EXPECT_TRUE(c.ProbAdjust_Geo(kCar, 20, kEast, factor));
    EXPECT_EQ(factor, 0.5);

    // Through ProbAdjust a failed step leaves the factor it had.
    AddLink(1, 0);
    Candidate shortOne;
    SetSpline(shortOne, Bearing(0.0, 2));
    // The direct call above wrote 0.5 on failure. 1.7 surviving here shows that ProbAdjust takes
    // the result over only when the step succeeds.
    shortOne.m_geoFactor = 1.7;
    shortOne.ProbAdjust(m_handler.get(), nullptr, At(0, 0), 3, kCar, 20, kEast, MapMatching::BuildProfileConstants(kCar));
    EXPECT_EQ(shortOne.m_geoFactor, 1.7);
}

// ---- Road type ----

TEST_F(CandidateProbAdjustTest, RoadTypeTable)
{
    struct Row {
        std::vector<int> codes;
        float cap, penalty;
    };
    // Each code from 0 to 19 appears once; 27 and 255 share the last row, with the lowest cap and
    // the highest penalty. The caps are speeds in m/s.
    const Row rows[] = {{{0}, 60, 0},           {{1, 2}, 27, 0},           {{3, 4, 11, 12}, 21, 0.15f},
                        {{5, 6, 7, 18}, 16, 0.25f}, {{8, 9, 10}, 23.5f, 0}, {{13, 15}, 5.5f, 0.35f},
                        {{14, 16, 17, 19, 27, 255}, 3, 0.5f}};
    for (const Row& r : rows)
        for (int code : r.codes) {
            float cap = -1, penalty = -1;
            EXPECT_TRUE(Candidate::ProbAdjust_RoadType_GetParams(static_cast<unsigned char>(code), cap, penalty));
            EXPECT_EQ(cap, r.cap) << code;
            EXPECT_EQ(penalty, r.penalty) << code;
        }
}

TEST_F(CandidateProbAdjustTest, RoadTypePenaltyOverTheFirst50Metres)
{
    const uint8 kWalkOnly = 1, kBikeOnly = 2;
    AddLink(1, 0);
    // Links 3, 5, 13 and 14 carry their own id as road class code, so a spline on link 5 can be
    // looked up directly in the table above.
    AddLink(3, 3);
    AddLink(5, 5);
    AddLink(13, 13);
    AddLink(14, 14);
    AddLink(20, 0, kWalkOnly);           // no cars
    AddLink(21, 13, 0, kBikeOnly);       // preferred by bicycles
    RouteObjectBuilder route;
    // Only link 20 is on the route, so the route can lift the penalty for a link without cars in
    // just the one row that passes it.
    route.East({20});
    SetRoute(route);
    auto on = [](std::vector<std::pair<double, uint64>> pieces) {
        // Spline points every 10 m eastwards, each piece (end metre, link) in turn.
        std::vector<TScenePoint> out;
        // The distance runs on across the pieces, so a boundary point belongs to the earlier one:
        // {30, 1}, {100, 5} puts 0 to 30 m on link 1 and 40 to 100 m on link 5.
        double e = 0;
        for (const auto& p : pieces)
            for (; e <= p.first + 1e-9; e += 10)
                out.push_back({e, 0, p.second});
        return out;
    };
    struct Case {
        const char* name;
        ETransportMode mode;
        std::vector<TScenePoint> spline;
        float speed;
        bool withRoute;
        double penalty;
    };
    // Above the cap a motor vehicle adds (speed / cap)^3 - 1 to the class penalty. The truck at 20
    // m/s with cap 16 gets 0.25 + 1.953 - 1 = 1.203. On code 13 with cap 5.5, 30 m/s would give
    // about 162, hence the clamp to 10. The bicycle at 30 m/s on that code gets only 0.5, as speed
    // does not count for it.
    const Case cases[] = {
        {"car on a secondary road", kCar, on({{100, 3}}), 10, false, 0.15},
        {"car at 30 m/s on code 13: clamped", kCar, on({{100, 13}}), 30, false, 10},
        {"truck over its cap", kTruck, on({{30, 1}, {100, 5}}), 20, false, 0.25 + std::pow(20 / 16.0, 3) - 1},
        {"car under the cap", kCar, on({{30, 1}, {100, 5}}), 15, false, 0.25},
        {"the first point's link is not evaluated", kCar, on({{0, 14}, {100, 1}}), 10, false, 0},
        {"links beyond 50 m are not evaluated", kCar, on({{60, 1}, {100, 14}}), 10, false, 0},
        {"car on a link without cars", kCar, on({{100, 20}}), 10, false, 2},
        {"the same link on the route", kCar, on({{100, 20}}), 10, true, 0},
        {"bicycle on a link it does not prefer", kBike, on({{100, 13}}), 30, false, 0.5},
        {"bicycle on a preferred link", kBike, on({{100, 21}}), 30, false, 0},
        {"pedestrian on a link it does not prefer", kWalk, on({{100, 1}}), 1, false, 0.5},
        {"mode none", kNone, on({{100, 14}}), 30, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Candidate c;
        SetSpline(c, k.spline);
        double penalty = -1;
        EXPECT_TRUE(c.ProbAdjust_RoadType(m_handler.get(), k.withRoute ? m_route.get() : nullptr, k.mode, k.speed, penalty));
        EXPECT_NEAR(penalty, k.penalty, 1e-5);
    }

    // Code 14 at 30 m/s is ten times its cap and would reach the clamp. The flag alone brings the
    // penalty to 0, even with no route candidate passed.
    Candidate routed;
    routed.m_partOfRoute = true;
    SetSpline(routed, on({{100, 14}}));
    double penalty = -1;
    EXPECT_TRUE(routed.ProbAdjust_RoadType(m_handler.get(), nullptr, kCar, 30, penalty));
    EXPECT_EQ(penalty, 0.0);
}

TEST_F(CandidateProbAdjustTest, EmptySplineFailsAndKeepsThePenalty)
{
    Candidate c;
    // Unlike the geometry step, this one leaves its output untouched when it fails.
    double penalty = 4.5;
    EXPECT_FALSE(c.ProbAdjust_RoadType(m_handler.get(), nullptr, kCar, 30, penalty));
    EXPECT_EQ(penalty, 4.5);
    // Both steps fail on the empty spline within one call, and each keeps its own earlier value.
    c.m_roadTypePenalty = 4.5;
    c.m_geoFactor = 1.5;
    c.ProbAdjust(m_handler.get(), nullptr, At(0, 0), 3, kCar, 30, kEast, MapMatching::BuildProfileConstants(kCar));
    EXPECT_EQ(c.m_roadTypePenalty, 4.5);
    EXPECT_EQ(c.m_geoFactor, 1.5);
    // A pedestrian's geometry factor is 1 whatever the spline.
    c.ProbAdjust(m_handler.get(), nullptr, At(0, 0), 3, kWalk, 30, kEast, MapMatching::BuildProfileConstants(kWalk));
    EXPECT_EQ(c.m_geoFactor, 1.0);
}

} // namespace CandidateProbAdjust_test
} // namespace
