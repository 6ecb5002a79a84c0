// The matching geometry: degree validity, the matching cost of a position against a segment, the
// projection onto a link shape, the point at a distance along a shape and its length, and that
// none of the geodesy or geometry asks the heap for anything.
#include <EventSource/MapMatching/MatchGeometry.h>

#include <Platform/Math/Math.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
namespace MatchGeometry_test {

using namespace esm::mm;

// Sphere radius in metres behind the expected distances. A step of 0.01 degree north is 0.01 *
// kDeg * R, about 1112 m.
constexpr double R = 6371010.0;
// Radians per degree: multiplying turns degrees into radians, dividing by it goes back.
constexpr double kDeg = 0.017453292519943295;

// A point north and east of p by metres on the flat frame (radians).
TLatLon Offset(const TLatLon& p, double north, double east)
{
    // A metre east spans more longitude the further p is from the equator, hence the cosine of p's
    // latitude in the divisor. At 0.8 rad the cosine is about 0.697, so 1e-4 rad of longitude is
    // about 444 m. Exactly at a pole the frame breaks down.
    return TLatLon(p.m_lat + north / R, p.m_lon + east / (R * std::cos(p.m_lat)));
}

// The points are stored as given, in degrees. Positions and foot points in these tests are in
// radians, so the two must not be mixed.
pz::vector<TLatLon> Shape(std::initializer_list<TLatLon> degrees)
{
    pz::vector<TLatLon> shape;
    for (const TLatLon& p : degrees)
        shape.push_back(p);
    return shape;
}

TEST(MatchCoordinatesValid, StrictBoundsBeyondPolesAndAntimeridian)
{
    // Latitude must lie within 90.1 and longitude within 180.1, both limits excluded. Points close
    // to (0, 0) are refused as well, but one coordinate a little away from zero is enough: (0,
    // 2e-5) passes while (1e-6, 1e-6) does not.
    struct Row {
        double lat, lon;
        bool valid;
    } rows[] = {{90.05, 180.05, true}, {-90.05, -180.05, true}, {90.1, 0, false},  {0, -180.1, false},
                {0, 0, false},         {0, 2e-5, true},         {1e-6, 1e-6, false}, {89, 179, true}};
    for (const Row& r : rows)
        EXPECT_EQ(CoordinatesValid(r.lat, r.lon), r.valid) << r.lat << ", " << r.lon;
}

// Segment a-b heading due east (about 444 m) at latitude 0.8 rad; positions are taken at a (so the
// foot distance is exactly 0) or north of a's neighbourhood by the given metres.
class ProbCalcTest : public ::testing::Test {
protected:
    // The ends differ in link id and direction so that a test can tell which of them the foot
    // point took its values from.
    const TLatLonEx a{0.8, 0.1, 77, false};
    const TLatLonEx b{0.8, 0.1 + 1e-4, 88, true};
    const float east = 1.5707964f;
    const float opposite = 4.712389f;

    // Off the line the position sits north of the segment's middle, so its foot falls inside the
    // segment and the distance is northMetres alone.
    double Cost(double northMetres, float course, float accuracy, float courseAccuracy)
    {
        TLatLonEx foot;
        const TLatLon pos = northMetres == 0 ? TLatLon(a) : Offset(TLatLon(0.8, 0.1 + 5e-5), northMetres, 0);
        // ProbCalc takes the accuracy before the course, the reverse of Cost. All are floats, so a
        // mix-up would still compile.
        return ProbCalc(pos, a, b, foot, accuracy, course, courseAccuracy);
    }
};

// The cost is the root of two squares added: distance over accuracy, and a course term of 0.9025 *
// h / sigma, where h is the course difference and sigma the course accuracy. Larger h is stretched
// first, 1.0 to 1.3 and 2.0 to 12.56. At sigma 0.35 an h of 12.56 gives 32.387, whose square is
// 1048.9084; smaller sigmas do not exceed it. 30 m at accuracy 5 then adds 6 squared, the 36 of
// the last row.
TEST_F(ProbCalcTest, CostTable)
{
    struct Row {
        const char* what;
        double north;
        float course, accuracy, courseAccuracy;
        double cost;
    } rows[] = {
        {"5 m off at accuracy 5", 5, 0, 5, 0.1f, 1.0},
        {"course at epsilon is no course", 5, 1e-5f, 5, 0.1f, 1.0},
        {"a negative course is no course", 5, -2.0f, 5, 0.1f, 1.0},
        {"accuracy floored at 5", 5, 0, 1, 0.1f, 1.0},
        {"10 m off at accuracy 5", 10, 0, 5, 0.1f, 2.0},
        {"10 m off at accuracy 10", 10, 0, 10, 0.1f, 1.0},
        {"aligned course costs nothing", 0, 1.5707964f, 5, 0.1f, 0.0},
        {"h 0.5 used as it is", 0, 1.5707964f + 0.5f, 5, 0.5f, 0.9025},
        {"course accuracy floored at 0.09", 0, 1.5707964f - 0.045f, 5, 0.01f, 0.9025 * 0.5},
        {"h 1.0 grows to 1.3", 0, 1.5707964f + 1.0f, 5, 1.0f, 0.9025 * 1.3},
        {"h 2.0 grows beyond 2.6: 12.56 / sigma", 0, 1.5707964f + 2.0f, 5, 1.0f, 0.9025 * 12.56},
        {"opposite at sigma 0.5", 0, 4.712389f, 5, 0.5f, 0.9025 * 12.56 / 0.5},
        {"opposite at sigma 0.1: plateau", 0, 4.712389f, 5, 0.1f, std::sqrt(1048.9084)},
        {"opposite at sigma 0.35: plateau", 0, 4.712389f, 5, 0.35f, std::sqrt(1048.9084)},
        {"opposite, distance adds", 30, 4.712389f, 5, 0.1f, std::sqrt(1048.9084 + 36)},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(Cost(r.north, r.course, r.accuracy, r.courseAccuracy), r.cost, 2e-4 * (1 + r.cost)) << r.what;
}

TEST_F(ProbCalcTest, PlateauIsExactAndOutweighsDistancesBelow160m)
{
    const float plateau = 1048.9084f;
    // The comparison is exact, so the expected value is formed as x times its inverse square root
    // instead of with std::sqrt, which may differ in the last bits.
    for (float sigma : {0.01f, 0.1f, 0.2f, 0.35f})
        EXPECT_EQ(Cost(0, opposite, 5, sigma), double(plateau * pz::Math<float>::FastInvSqrt(plateau))) << sigma;
    // The plateau is worth about 32.39. With an aligned course the cost is distance over 5, so 160
    // m gives 32.0 and stays below it while 164 m gives 32.8 and passes it. A link driven the
    // wrong way therefore loses to an aligned one up to about 162 m away.
    const double against = Cost(0, opposite, 5, 0.1f);
    EXPECT_GT(against, Cost(160, east, 5, 0.1f));
    EXPECT_LT(against, Cost(164, east, 5, 0.1f));
}

TEST_F(ProbCalcTest, FootCarriesTheFirstEndsLinkAndDirection)
{
    TLatLonEx foot;
    // A quarter of the way from a to b and 20 m north, so the foot must keep the longitude and
    // fall back to latitude 0.8.
    const TLatLon pos = Offset(TLatLon(0.8, 0.1 + 2.5e-5), 20, 0);
    ProbCalc(pos, a, b, foot, 5, 0, 0.1f);
    EXPECT_EQ(foot.m_linkId, 77u);
    EXPECT_FALSE(foot.m_forward);
    EXPECT_NEAR(foot.m_lon, 0.1 + 2.5e-5, 1e-11);
    EXPECT_EQ(foot.m_lat, 0.8);
}

// Shapes live on the platform's heap.
class ComputeMatchOnLinkTest : public qortest::PlatformTest {};
class GetPointAtDistFromStartTest : public qortest::PlatformTest {};
class GetSplineLengthTest : public qortest::PlatformTest {};

// Shapes in degrees around (45, 7): 0.01 degree east is about 786 m, north about 1112 m.
struct MatchResult {
    // The starting values differ from what a normal match returns, so an output that is never
    // written shows up in the checks.
    float percent = -1, course = -1;
    TLatLon foot;
    int segment = -1;
    bool beyond = true;
};

MatchResult Match(const TLatLonEx& pos, float course, const pz::vector<TLatLon>& shape, float maxEndDist,
                  float percent = -1)
{
    MatchResult r;
    // The share is seeded by the caller because shapes without a segment leave it untouched.
    r.percent = percent;
    ComputeMatchOnLink(pos, course, shape, maxEndDist, r.percent, r.foot, r.course, r.segment, r.beyond);
    return r;
}

TLatLonEx OnShape(double latDeg, double lonDeg, bool forward = true, double northMetres = 0, double eastMetres = 0)
{
    // The degrees become radians before the shift in metres, since Offset works in radians.
    const TLatLon p = Offset(TLatLon(latDeg, lonDeg).toRad(), northMetres, eastMetres);
    return TLatLonEx(p, 5, forward);
}

TEST_F(ComputeMatchOnLinkTest, ShortShapesLeavePercentAndGiveTheCourse)
{
    // Fewer than two points make no segment. The position and course passed in come back as the
    // result, and the share keeps whatever the caller had put there, here 42.
    for (const pz::vector<TLatLon>& shape : {Shape({}), Shape({TLatLon(45, 7)})}) {
        const TLatLonEx pos = OnShape(45, 7.001);
        const MatchResult r = Match(pos, 1.25f, shape, 10, 42.0f);
        EXPECT_EQ(r.percent, 42.0f);
        EXPECT_EQ(r.course, 1.25f);
        EXPECT_TRUE(r.foot == pos);
        EXPECT_EQ(r.segment, 0);
        EXPECT_FALSE(r.beyond);
    }
}

TEST_F(ComputeMatchOnLinkTest, OneSegmentSharesFromTheRawEndDistances)
{
    const pz::vector<TLatLon> shape = Shape({TLatLon(45, 7.0), TLatLon(45, 7.01)});
    const MatchResult r = Match(OnShape(45, 7.0025), 0, shape, 10);
    EXPECT_NEAR(r.percent, 25.0f, 0.01);
    EXPECT_EQ(r.segment, 0);
    // The course passed in was 0; the result is the segment's own heading, due east.
    EXPECT_NEAR(r.course, 1.5707964f, 1e-6);
    EXPECT_TRUE(r.foot == OnShape(45, 7.0025));
    EXPECT_FALSE(r.beyond);

    // 100 m beside the quarter point: the share of the raw distances, not the foot point's 25.
    const double length = 0.01 * kDeg * R * std::cos(45 * kDeg);
    // The segment is about 786 m long, so the raw distances are about 220.5 m and 598.1 m and the
    // share is 26.9 percent.
    const double before = std::hypot(length / 4, 100), after = std::hypot(3 * length / 4, 100);
    const MatchResult off = Match(OnShape(45, 7.0025, true, 100), 0, shape, 10);
    EXPECT_NEAR(off.percent, 100 * before / (before + after), 0.05);
    EXPECT_NEAR(off.foot.m_lat, 45 * kDeg, 1e-12);
}

TEST_F(ComputeMatchOnLinkTest, NearestSegmentWithSharesAndIndex)
{
    // East 786 m, then north 1112 m.
    const pz::vector<TLatLon> shape = Shape({TLatLon(45, 7.0), TLatLon(45, 7.01), TLatLon(45.01, 7.01)});
    const double east = 0.01 * kDeg * R * std::cos(45 * kDeg), north = 0.01 * kDeg * R;
    const MatchResult r = Match(OnShape(45.005, 7.01, true, 0, 20), 0, shape, 10);
    EXPECT_EQ(r.segment, 1);
    // Due north comes back as a full turn, not as 0. The cost calculation takes a course of 0 as
    // no course at all.
    EXPECT_EQ(r.course, 6.2831855f);
    // The whole first segment and half of the second: (786 + 556) / 1898 is about 70.7 percent.
    EXPECT_NEAR(r.percent, 100 * (east + north / 2) / (east + north), 0.05);
    EXPECT_NEAR(r.foot.m_lon, 7.01 * kDeg, 1e-9);
    EXPECT_NEAR(r.foot.m_lat, 45.005 * kDeg, 1e-9);

    // Out and back along one line: equally near to both segments, the first wins.
    const pz::vector<TLatLon> back = Shape({TLatLon(45, 7.0), TLatLon(45, 7.01), TLatLon(45, 7.0)});
    const MatchResult tie = Match(OnShape(45, 7.0025, true, 10), 0, back, 10);
    // If the later segment won the tie, the index would be 1, the course west and the share 87.5
    // percent instead of 12.5.
    EXPECT_EQ(tie.segment, 0);
    EXPECT_NEAR(tie.course, 1.5707964f, 1e-6);
    EXPECT_NEAR(tie.percent, 12.5f, 0.01);
}

TEST_F(ComputeMatchOnLinkTest, BackwardTravelTurnsTheCourse)
{
    // With the forward flag off, half a turn is added to the segment's heading: east becomes west,
    // 3/2 pi.
    const MatchResult eastward = Match(OnShape(45, 7.005, false), 0, Shape({TLatLon(45, 7.0), TLatLon(45, 7.01)}), 10);
    EXPECT_NEAR(eastward.course, 4.712389f, 1e-6);
    // North is a full turn, so adding half a turn must wrap back to pi and not give 3 pi.
    const MatchResult northward =
        Match(OnShape(45.005, 7.0, false), 0, Shape({TLatLon(45, 7.0), TLatLon(45.01, 7.0)}), 10);
    EXPECT_NEAR(northward.course, 3.1415927f, 1e-6);
}

TEST_F(ComputeMatchOnLinkTest, EndsForceTheShareAndBeyondEndNeedsTheDistance)
{
    const pz::vector<TLatLon> two = Shape({TLatLon(45, 7.0), TLatLon(45, 7.01)});
    const pz::vector<TLatLon> three = Shape({TLatLon(45, 7.0), TLatLon(45, 7.005), TLatLon(45, 7.01)});
    // The same rows run on one segment and on two, and both shapes must agree.
    for (const pz::vector<TLatLon>* shape : {&two, &three}) {
        // The share is forced to 0 or 100 when the foot is an end point. The beyond flag also
        // needs the distance to that end to exceed maxEndDist: 50 m off is beyond at 30 but not at
        // 80. The direction does not matter, as 40 m sideways of the start counts too. A foot
        // inside the shape is not beyond, even at a limit of 1 m.
        struct Row {
            TLatLonEx pos;
            float maxEndDist;
            float percent;
            bool beyond;
        } rows[] = {
            {OnShape(45, 7.0, true, 0, -50), 30, 0, true},   {OnShape(45, 7.0, true, 0, -50), 80, 0, false},
            {OnShape(45, 7.01, true, 0, 50), 30, 100, true}, {OnShape(45, 7.01, true, 0, 50), 80, 100, false},
            {OnShape(45, 7.0, true, 40, 0), 30, 0, true},    {OnShape(45, 7.005), 1, 50, false},
        };
        for (const Row& r : rows) {
            const MatchResult m = Match(r.pos, 0, *shape, r.maxEndDist);
            EXPECT_NEAR(m.percent, r.percent, 0.01) << shape->size() << " points, " << r.maxEndDist;
            EXPECT_EQ(m.beyond, r.beyond) << shape->size() << " points, " << r.maxEndDist;
        }
    }
    // Exact values show that the share is set, not computed: the raw distances of 50 m and about
    // 836 m would give 5.6 percent.
    EXPECT_EQ(Match(OnShape(45, 7.0, true, 0, -50), 0, two, 30).percent, 0.0f);
    EXPECT_EQ(Match(OnShape(45, 7.01, true, 0, 50), 0, two, 30).percent, 100.0f);
}

TEST_F(GetPointAtDistFromStartTest, AlongFromEitherEnd)
{
    // About 100 m east, then 100 m north.
    const double dLon = 100 / (R * std::cos(45 * kDeg)) / kDeg, dLat = 100 / R / kDeg;
    const TLatLon p0(45, 7), p1(45, 7 + dLon), p2(45 + dLat, 7 + dLon);
    const pz::vector<TLatLon> shape = Shape({p0, p1, p2});
    // The measured length is used again below as a distance, so the case that ends exactly on the
    // last point has no rounding gap.
    const float length = GetSplineLength(shape);
    EXPECT_NEAR(length, 200, 0.05);

    // The flag selects the end to measure from: false is the first point, true the last. The shape
    // is in degrees but the result is in radians.
    EXPECT_TRUE(GetPointAtDistFromStart(shape, false, 0) == p0.toRad());
    EXPECT_TRUE(GetPointAtDistFromStart(shape, true, 0) == p2.toRad());
    // Distances past the shape stop at its far end.
    EXPECT_TRUE(GetPointAtDistFromStart(shape, false, 1000) == p2.toRad());
    EXPECT_TRUE(GetPointAtDistFromStart(shape, true, 1000) == p0.toRad());
    // The whole length is the end too.
    EXPECT_TRUE(GetPointAtDistFromStart(shape, false, length) == p2.toRad());
    EXPECT_TRUE(GetPointAtDistFromStart(shape, true, length) == p0.toRad());

    const TLatLon at25 = GetPointAtDistFromStart(shape, false, 25);
    EXPECT_NEAR(p0.toRad().DistanceTo(at25), 25, 0.01);
    EXPECT_NEAR(at25.m_lat, 45 * kDeg, 1e-12);
    // 100 m use up the first segment and the other 50 m run north from p1, so the longitude stays
    // that of p1.
    const TLatLon at150 = GetPointAtDistFromStart(shape, false, 150);
    EXPECT_NEAR(p1.toRad().DistanceTo(at150), 50, 0.02);
    EXPECT_NEAR(at150.m_lon, (7 + dLon) * kDeg, 1e-12);
    const TLatLon back25 = GetPointAtDistFromStart(shape, true, 25);
    EXPECT_NEAR(p2.toRad().DistanceTo(back25), 25, 0.01);

    // A segment of one point is skipped.
    const TLatLon skipped = GetPointAtDistFromStart(Shape({p0, p0, p1}), false, 25);
    EXPECT_NEAR(p0.toRad().DistanceTo(skipped), 25, 0.01);

    // Without a segment the result is (0, 0), which CoordinatesValid refuses, so a caller can
    // recognise it.
    EXPECT_TRUE(GetPointAtDistFromStart(Shape({p1}), false, 10) == TLatLon(0, 0));
    EXPECT_TRUE(GetPointAtDistFromStart(Shape({}), true, 0) == TLatLon(0, 0));
}

TEST_F(GetSplineLengthTest, DegenerateShapes)
{
    EXPECT_EQ(GetSplineLength(Shape({})), 0.0f);
    EXPECT_EQ(GetSplineLength(Shape({TLatLon(45, 7)})), 0.0f);
    EXPECT_EQ(GetSplineLength(Shape({TLatLon(45, 7), TLatLon(45, 7)})), 0.0f);
    // About 1112 m north plus 786 m east, 1898 m in all.
    EXPECT_NEAR(GetSplineLength(Shape({TLatLon(45, 7.0), TLatLon(45, 7.01), TLatLon(45.01, 7.01)})),
                0.01 * kDeg * R * (1 + std::cos(45 * kDeg)), 0.5);
}

class GeometryHeapTest : public qortest::PlatformTest {};

TEST_F(GeometryHeapTest, MeasuringAsksTheHeapForNothing)
{
    // The shape is built before the counting starts, so its own allocation is not included.
    const pz::vector<TLatLon> shape = Shape({TLatLon(45, 7.0), TLatLon(45, 7.01), TLatLon(45.01, 7.01)});
    const TLatLon a(0.8, 0.1), b(0.8001, 0.1002);
    const TLatLonEx ea(0.8, 0.1, 1, true), eb(0.8001, 0.1002, 1, true);
    // Every result flows into this sum, which is checked at the end, so the compiler cannot drop
    // the calls as unused.
    double sink = 0;
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        const uint64 before = counting.Requests();
        for (int i = 0; i < 100000; ++i) {
            // The position moves a little in each round, so the calls do not repeat one input.
            const TLatLon p(0.8 + i * 1e-9, 0.1 + (i % 97) * 1e-7);
            float t = 0, percent = 0, course = 0;
            int segment = 0;
            bool beyond = false;
            TLatLon foot;
            TLatLonEx footEx;
            sink += p.DistanceTo(b) + p.CourseTo(b) + TLatLon::AngleBetween(a, p, b) + p.DistanceToSegment(a, b) +
                    p.DistanceToSegmentExt(a, b, t) + p.GetFootPoint(a, b).m_lat + p.GetFootPointExt(a, b, t).m_lon +
                    TLatLon::CosLatitude(p.m_lat) + WrapCourseDiff(p.CourseTo(a) - 3.0f) +
                    NormalizeCourse(float(i)) + (p == a) + (p != b) + TLatLon::IsPointWithinRange(p, a) +
                    p.toDeg().m_lat + p.toRad().m_lon + p.DegCoordinatesValid() + CoordinatesValid(45, i % 200);
            sink += ProbCalc(p, ea, eb, footEx, 5, 1.0f, 0.2f) + GetSplineLength(shape);
            ComputeMatchOnLink(TLatLonEx(p, 1, i % 2 == 0), 1.0f, shape, 10, percent, foot, course, segment, beyond);
            sink += percent + course;
        }
        EXPECT_EQ(counting.Requests() - before, 0u);

        // GetPointAtDistFromStart: only the copy its caller makes.
        const uint64 copies = counting.Requests();
        for (int i = 0; i < 1000; ++i)
            sink += GetPointAtDistFromStart(shape, i % 2 == 0, float(i)).m_lat;
        // One request for each of the 1000 calls: a second copy inside the function would double
        // the number.
        EXPECT_EQ(counting.Requests() - copies, 1000u);
    }
    // A NaN or infinity from any of the calls would remain in the sum and fail here.
    EXPECT_TRUE(std::isfinite(sink));
}

} // namespace MatchGeometry_test
} // namespace
