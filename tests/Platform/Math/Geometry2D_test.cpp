// Plane geometry of points, segments and lines: the three instances side by side, the int
// instance's fixed point and its behaviour past the 64-bit limits, and the failure paths.
#include <Platform/Math/Geometry2D.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace {
namespace Geometry2D_test {

namespace {

using pz::Geometry2D;
using pz::Vec2;
using V = Vec2<int>;
using G = Geometry2D<int>;

// Integral coordinates must match exactly, so an int result that is off by one unit fails. The
// float and double instances are allowed 1e-4 per coordinate, an absolute tolerance that suits the
// small coordinates passed here. It would be too tight for float at world-sized values.
template <class T> void ExpectPoint(const Vec2<T>& expected, const Vec2<T>& actual, const char* what = "")
{
    if constexpr (std::is_integral<T>::value) {
        EXPECT_EQ(expected.x, actual.x) << what;
        EXPECT_EQ(expected.y, actual.y) << what;
    } else {
        EXPECT_NEAR(expected.x, actual.x, 1e-4) << what;
        EXPECT_NEAR(expected.y, actual.y, 1e-4) << what;
    }
}

// The cast truncates toward zero for int: P<int>(-1.6, 1.2) is (-1, 1). Expected values with a
// fraction therefore can't go through here for the int instance, and the tests that have them
// branch before the comparison.
template <class T> Vec2<T> P(double x, double y) { return Vec2<T>(T(x), T(y)); }

// ---------------------------------------------------------------------------------------------
// Behaviour the three instances share

template <class T> class Geometry2DShared : public ::testing::Test {};
using Instances = ::testing::Types<int, float, double>;
// The bodies below run once per instance. Inputs shared by all three must give the int instance a
// whole result despite its 1/1024 steps, or the test needs a separate int branch.
TYPED_TEST_SUITE(Geometry2DShared, Instances);

TYPED_TEST(Geometry2DShared, PointDistances)
{
    using G2 = Geometry2D<TypeParam>;
    using D = typename G2::TDistance;
    using S = typename G2::TSquareDistance;
    // 3-4-5 triangles keep the root whole, so the rounding of the int distance plays no part and
    // all three types can be compared exactly.
    EXPECT_EQ(D(5), G2::Distance(P<TypeParam>(0, 0), P<TypeParam>(3, 4)));
    EXPECT_EQ(S(25), G2::SquareDistance(P<TypeParam>(1, 1), P<TypeParam>(4, 5)));
    EXPECT_EQ(typename G2::TManDistance(7), G2::ManDistance(P<TypeParam>(0, 0), P<TypeParam>(-3, 4)));
    // A tolerance equal to the distance is accepted.
    EXPECT_TRUE(G2::CloseTo(P<TypeParam>(0, 0), P<TypeParam>(3, 4), TypeParam(5)));
    // The true distance is 5, one more than the tolerance; together with the case before it this
    // pins the comparison as inclusive.
    EXPECT_FALSE(G2::CloseTo(P<TypeParam>(0, 0), P<TypeParam>(3, 4), TypeParam(4)));
}

TYPED_TEST(Geometry2DShared, NearestPointOfSegment)
{
    using G2 = Geometry2D<TypeParam>;
    // With a = (0,0) and b = (3,0) the dot product h is 3 * px and the squared length is 9. px = 1
    // gives h = 3, a third of the way. px = 5 gives 15, clamped to 9, and px = -1 gives -3,
    // clamped to 0. px = 3 gives exactly 9, which needs no clamping and so still counts as inside.
    struct Case {
        double px, py, x, y;
        bool inside;
    } cases[] = {
        {1, 5, 1, 0, true},   // projection inside
        {5, 5, 3, 0, false},  // beyond b
        {-1, 5, 0, 0, false}, // before a
        {3, -2, 3, 0, true},  // on the end, which counts as inside
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so a call that forgets to write
        // it fails.
        bool inside = !c.inside;
        const auto q = G2::SegmentPoint(P<TypeParam>(0, 0), P<TypeParam>(3, 0), P<TypeParam>(c.px, c.py), &inside);
        ExpectPoint(P<TypeParam>(c.x, c.y), q);
        EXPECT_EQ(c.inside, inside) << c.px << "," << c.py;
    }
    // a == b: a, and the flag keeps whatever it held.
    for (bool before : {false, true}) {
        // Both starting values are tried, since one alone could not tell an untouched flag from
        // one that was written with the same value.
        bool inside = before;
        ExpectPoint(P<TypeParam>(2, 2), G2::SegmentPoint(P<TypeParam>(2, 2), P<TypeParam>(2, 2), P<TypeParam>(9, 9),
                                                         &inside));
        EXPECT_EQ(before, inside);
    }
    ExpectPoint(P<TypeParam>(2, 2), G2::LinePoint(P<TypeParam>(2, 2), P<TypeParam>(2, 2), P<TypeParam>(9, 9)));
    // The line is not clamped.
    ExpectPoint(P<TypeParam>(5, 0), G2::LinePoint(P<TypeParam>(0, 0), P<TypeParam>(3, 0), P<TypeParam>(5, 5)));
    // Here the projection falls before a, so both open ends of the line are covered.
    ExpectPoint(P<TypeParam>(-1, 0), G2::LinePoint(P<TypeParam>(0, 0), P<TypeParam>(3, 0), P<TypeParam>(-1, 5)));
}

TYPED_TEST(Geometry2DShared, SegmentPointRatio)
{
    using G2 = Geometry2D<TypeParam>;
    // The squared length is 16. x = -3 gives a dot product of -12, clamped to 0; x = 7 gives 28,
    // clamped to 16; x = 1 gives 4 / 16 = 0.25. These ratios are exact in binary, so plain
    // equality works.
    const auto a = P<TypeParam>(0, 0), b = P<TypeParam>(4, 0);
    EXPECT_EQ(0.0, G2::SegmentPointRatio(a, b, P<TypeParam>(-3, 1)));
    EXPECT_EQ(1.0, G2::SegmentPointRatio(a, b, P<TypeParam>(7, 1)));
    EXPECT_EQ(0.25, G2::SegmentPointRatio(a, b, P<TypeParam>(1, -9)));
    // Equal ends give 0 instead of the NaN that 0 / 0 would produce.
    EXPECT_EQ(0.0, G2::SegmentPointRatio(a, a, P<TypeParam>(1, 1)));
}

TYPED_TEST(Geometry2DShared, PointsAlongSegment)
{
    using G2 = Geometry2D<TypeParam>;
    // The last two arguments act as a fraction: the result is a + (b - a) * 3 / 10. The length is
    // taken as passed and need not be the segment's own.
    ExpectPoint(P<TypeParam>(3, 0), G2::SegmentPoint(P<TypeParam>(0, 0), P<TypeParam>(10, 0), TypeParam(3),
                                                     TypeParam(10)));
    // Not clamped either way.
    ExpectPoint(P<TypeParam>(15, 15), G2::SegmentPoint(P<TypeParam>(0, 0), P<TypeParam>(10, 10), 1.5f));
    // A negative distance walks backwards from a, past the start of the segment.
    ExpectPoint(P<TypeParam>(-5, 0), G2::SegmentPoint(P<TypeParam>(0, 0), P<TypeParam>(10, 0), TypeParam(-5),
                                                      TypeParam(10)));
}

TYPED_TEST(Geometry2DShared, DistancesToSegmentsAndLines)
{
    using G2 = Geometry2D<TypeParam>;
    using D = typename G2::TDistance;
    // For the point (13,4) the line projection is (13,0), at distance 4. The segment clamps to b =
    // (10,0), leaving the difference (3,4) and so distance 5. The one point therefore tells the
    // two functions apart.
    const auto a = P<TypeParam>(0, 0), b = P<TypeParam>(10, 0);
    EXPECT_EQ(D(4), G2::DistanceToLine(a, b, P<TypeParam>(13, 4)));
    EXPECT_EQ(D(5), G2::DistanceToSegment(a, b, P<TypeParam>(13, 4)));
    EXPECT_EQ(typename G2::TSquareDistance(25), G2::SquareDistanceToSegment(a, b, P<TypeParam>(13, 4)));
    // A degenerate segment or line measures from a.
    EXPECT_EQ(D(5), G2::DistanceToLine(a, a, P<TypeParam>(3, 4)));
    EXPECT_EQ(D(5), G2::DistanceToSegment(a, a, P<TypeParam>(3, 4)));
    // x = 30 lies far past b, which does not matter for a line, and a tolerance equal to the
    // distance of 2 is accepted.
    EXPECT_TRUE(G2::PointOnLine(a, b, P<TypeParam>(30, 2), TypeParam(2)));
    EXPECT_FALSE(G2::PointOnLine(a, b, P<TypeParam>(30, 2), TypeParam(1)));
    // The query point, not its projection, must lie in the segment's box.
    EXPECT_TRUE(G2::PointOnSegment(a, b, P<TypeParam>(10, 0), TypeParam(0)));
    // The point is just 1 away from b and the tolerance is 5, yet x = 11 is outside the box 0..10.
    // The tolerance does not widen the box.
    EXPECT_FALSE(G2::PointOnSegment(a, b, P<TypeParam>(11, 0), TypeParam(5)));
    // A horizontal segment has a box of zero height, so y = 1 is rejected whatever the tolerance.
    EXPECT_FALSE(G2::PointOnSegment(a, b, P<TypeParam>(5, 1), TypeParam(5)));
    // (5,2) is inside the box, and its projection is about (5.19, 1.04), a little under 1 away.
    // The int instance rounds that projection to (5,1) and gets 1. Tolerance 1 accepts both, and
    // tolerance 0 in the next check rejects both.
    EXPECT_TRUE(G2::PointOnSegment(P<TypeParam>(0, 0), P<TypeParam>(10, 2), P<TypeParam>(5, 2), TypeParam(1)));
    EXPECT_FALSE(G2::PointOnSegment(P<TypeParam>(0, 0), P<TypeParam>(10, 2), P<TypeParam>(5, 2), TypeParam(0)));
}

TYPED_TEST(Geometry2DShared, PointInSegmentEnv)
{
    using G2 = Geometry2D<TypeParam>;
    // The codes are 2 for the first end, 3 for the second, 1 for anywhere else in the closed box
    // and 0 outside. (4,0) is a corner of the box but not an end of the segment, so it gets 1.
    struct Case {
        double x, y;
        int code;
    } cases[] = {{0, 0, 2}, {4, 2, 3}, {2, 1, 1}, {4, 0, 1}, {5, 1, 0}, {2, 3, 0}, {-1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.code, G2::PointInSegmentEnv(P<TypeParam>(0, 0), P<TypeParam>(4, 2), P<TypeParam>(c.x, c.y)))
            << c.x << "," << c.y;
}

TYPED_TEST(Geometry2DShared, SideOfLine)
{
    using G2 = Geometry2D<TypeParam>;
    // The side is the sign of the cross product (b - a) x (p - a): 1 for positive, 2 for negative,
    // 0 on the line. Swapping a and b reverses the sign, so the same point changes from 1 to 2.
    const auto a = P<TypeParam>(0, 0), b = P<TypeParam>(1, 0);
    EXPECT_EQ(1, G2::PointPositionToLine(a, b, P<TypeParam>(0, 1)));
    EXPECT_EQ(2, G2::PointPositionToLine(a, b, P<TypeParam>(0, -1)));
    EXPECT_EQ(0, G2::PointPositionToLine(a, b, P<TypeParam>(7, 0)));
    EXPECT_EQ(2, G2::PointPositionToLine(b, a, P<TypeParam>(0, 1)));
}

TYPED_TEST(Geometry2DShared, PerpendicularDirection)
{
    using G2 = Geometry2D<TypeParam>;
    // True gives (dy, -dx) over the length and false the opposite: (10,0) becomes (0,-1) or (0,1).
    // The directions run along the axes because the int instance can't hold the fractions of an
    // oblique unit vector.
    ExpectPoint(P<TypeParam>(0, -1), G2::PerpendicularDirection(P<TypeParam>(0, 0), P<TypeParam>(10, 0), true));
    ExpectPoint(P<TypeParam>(0, 1), G2::PerpendicularDirection(P<TypeParam>(0, 0), P<TypeParam>(10, 0), false));
    ExpectPoint(P<TypeParam>(1, 0), G2::PerpendicularDirection(P<TypeParam>(0, 0), P<TypeParam>(0, 7), true));
    // Equal points yield the zero vector in all three instances, not NaN, so a caller can test for
    // it.
    ExpectPoint(P<TypeParam>(0, 0), G2::PerpendicularDirection(P<TypeParam>(3, 3), P<TypeParam>(3, 3), true));
}

TYPED_TEST(Geometry2DShared, SegmentOffsets)
{
    using G2 = Geometry2D<TypeParam>;
    // A length of 0 asks the function to compute it from a and b. For (0,0)-(3,4) at distance 5
    // the offset is (-4 * 5 / 5, 3 * 5 / 5) = (-4,3). With a length of 10 passed instead, it is
    // half that, (-2,1.5). The y offset is upward whichever way the segment runs, and x takes the
    // matching side.
    struct Case {
        double ax, ay, bx, by, distance, length;
        double ux, uy, vx, vy; // above; below is its mirror about (a, b)
    } cases[] = {
        {0, 0, 10, 0, 2, 0, 0, 2, 10, 2},
        {10, 0, 0, 0, 2, 0, 10, 2, 0, 2},
        {0, 0, 0, 10, 2, 0, -2, 0, -2, 10}, // vertical: always to -x
        {0, 10, 0, 0, 2, 0, -2, 10, -2, 0},
        {0, 0, 3, 4, 5, 0, -4, 3, -1, 7},
        {0, 0, 3, -4, 5, 0, 4, 3, 7, -1},
        {0, 0, 3, 4, 5, 10, -2, 1.5, 1, 5.5}, // the length passed is used as given
    };
    for (const Case& c : cases) {
        const auto a = P<TypeParam>(c.ax, c.ay), b = P<TypeParam>(c.bx, c.by);
        Vec2<TypeParam> a2, b2;
        G2::TranslateSegmentAbove(a, b, a2, b2, TypeParam(c.distance), TypeParam(c.length));
        // P would truncate the expected 1.5 to 1, so the int value is written out here. The int
        // instance skips the remaining checks of this case for the same reason.
        if (std::is_integral<TypeParam>::value && c.length == 10) {
            ExpectPoint(P<TypeParam>(-2, 2), a2); // 1.5 rounds away from zero
            continue;
        }
        ExpectPoint(P<TypeParam>(c.ux, c.uy), a2, "above a2");
        ExpectPoint(P<TypeParam>(c.vx, c.vy), b2, "above b2");
        G2::TranslateSegmentBelow(a, b, a2, b2, TypeParam(c.distance), TypeParam(c.length));
        // Mirroring about a turns a + offset into a - offset, that is 2 * a - above. For a = (0,0)
        // and above = (-4,3) this gives (4,-3).
        ExpectPoint(P<TypeParam>(2 * c.ax - c.ux, 2 * c.ay - c.uy), a2, "below a2");
        ExpectPoint(P<TypeParam>(2 * c.bx - c.vx, 2 * c.by - c.vy), b2, "below b2");
    }
}

TYPED_TEST(Geometry2DShared, PointOffsets)
{
    using G2 = Geometry2D<TypeParam>;
    // For a vertical segment the side depends on its direction, unlike TranslateSegmentAbove,
    // which goes to -x both ways. For horizontal ones above is +y in either direction.
    struct Case {
        double ax, ay, bx, by, px, py;
        double above_x, above_y, below_x, below_y;
    } cases[] = {
        {0, 0, 0, 10, 5, 5, 7, 5, 3, 5}, // vertical up: above is +x
        {0, 10, 0, 0, 5, 5, 3, 5, 7, 5}, // vertical down: above is -x
        {0, 0, 10, 0, 5, 5, 5, 7, 5, 3},
        {10, 0, 0, 0, 5, 5, 5, 7, 5, 3},
        {0, 0, 3, 4, 0, 0, -1.6, 1.2, 1.6, -1.2},
    };
    for (const Case& c : cases) {
        const auto a = P<TypeParam>(c.ax, c.ay), b = P<TypeParam>(c.bx, c.by), p = P<TypeParam>(c.px, c.py);
        const auto above = G2::TranslatePointAboveSegment(a, b, p, TypeParam(2), TypeParam(0));
        const auto below = G2::TranslatePointBelowSegment(a, b, p, TypeParam(2), TypeParam(0));
        if (std::is_integral<TypeParam>::value && c.bx == 3) {
            // ux = 614/1024, uy = 819/1024: (R(-1638), R(1228)) = (-2, 1).
            ExpectPoint(P<TypeParam>(-2, 1), above);
            // Rounding is symmetric about zero, so below is the exact negation of above here.
            ExpectPoint(P<TypeParam>(2, -1), below);
            continue;
        }
        ExpectPoint(P<TypeParam>(c.above_x, c.above_y), above, "above");
        ExpectPoint(P<TypeParam>(c.below_x, c.below_y), below, "below");
    }
}

TYPED_TEST(Geometry2DShared, Angles)
{
    using G2 = Geometry2D<TypeParam>;
    // SegmentAngle is the atan2 of b - a: (0,4) gives pi / 2, (-2,0) gives pi and (3,-3) gives -pi
    // / 4, so the result is signed.
    const double pi = std::acos(-1.0);
    EXPECT_DOUBLE_EQ(pi / 2, G2::SegmentAngle(P<TypeParam>(1, 1), P<TypeParam>(1, 5)));
    EXPECT_DOUBLE_EQ(pi, G2::SegmentAngle(P<TypeParam>(1, 1), P<TypeParam>(-1, 1)));
    EXPECT_DOUBLE_EQ(-pi / 4, G2::SegmentAngle(P<TypeParam>(0, 0), P<TypeParam>(3, -3)));
    const auto p0 = P<TypeParam>(2, 0), p1 = P<TypeParam>(0, 0), p2 = P<TypeParam>(0, 3);
    EXPECT_DOUBLE_EQ(1.0, G2::PolyPointAngle_Sin(p0, p1, p2));
    // The sine comes from the cross product of the arms p1-p0 and p1-p2, so exchanging the arms
    // flips its sign.
    EXPECT_DOUBLE_EQ(-1.0, G2::PolyPointAngle_Sin(p2, p1, p0));
    // EXPECT_DOUBLE_EQ counts units in the last place, which are vanishingly small around zero,
    // hence an absolute tolerance.
    EXPECT_NEAR(0.0, G2::PolyPointAngle_Cos(p0, p1, p2), 1e-15);
    // The dot product is -3 * 5 + 4 * 0 = -15 over arm lengths 5 * 5, giving -0.6. The sine in the
    // next check is the cross product 5 * 4 = 20 over the same 25.
    EXPECT_DOUBLE_EQ(-0.6, G2::PolyPointAngle_Cos(P<TypeParam>(-3, 4), p1, P<TypeParam>(5, 0)));
    EXPECT_DOUBLE_EQ(0.8, G2::PolyPointAngle_Sin(P<TypeParam>(5, 0), p1, P<TypeParam>(-3, 4)));
    // An arm of zero length has no angle.
    EXPECT_TRUE(std::isnan(G2::PolyPointAngle_Sin(p1, p1, p2)));
    EXPECT_TRUE(std::isnan(G2::PolyPointAngle_Cos(p0, p1, p1)));
}

// ---------------------------------------------------------------------------------------------
// The floating-point instances

TEST(Geometry2DFloat, SideOfLineTolerance)
{
    // With this unit segment the cross product equals p.y, so the offsets below read directly as
    // values on either side of the tolerance.
    const Vec2<float> a(0, 0), b(1, 0);
    EXPECT_EQ(0, Geometry2D<float>::PointPositionToLine(a, b, Vec2<float>(0, 9e-6f)));
    EXPECT_EQ(1, Geometry2D<float>::PointPositionToLine(a, b, Vec2<float>(0, 2e-5f)));
    EXPECT_EQ(0, Geometry2D<double>::PointPositionToLine(Vec2<double>(0, 0), Vec2<double>(1, 0),
                                                         Vec2<double>(0, -9e-10)));
    EXPECT_EQ(2, Geometry2D<double>::PointPositionToLine(Vec2<double>(0, 0), Vec2<double>(1, 0),
                                                         Vec2<double>(0, -2e-9)));
    // The int instance takes only an exact zero.
    EXPECT_EQ(1, G::PointPositionToLine(V(0, 0), V(1000000, 0), V(0, 1)));
}

TEST(Geometry2DFloat, RatioIsNotQuantised)
{
    // Half of 3 stays 1.5 here, whereas the int instance rounds the same input to 2.
    const auto q = Geometry2D<float>::SegmentPoint(Vec2<float>(0, 0), Vec2<float>(3, 0), 0.5f);
    EXPECT_FLOAT_EQ(1.5f, q.x);
    const auto d = Geometry2D<double>::SegmentPoint(Vec2<double>(0, 0), Vec2<double>(1, 0), 0.1f);
    EXPECT_EQ(double(0.1f), d.x); // the float ratio widened, not 0.1
}

TEST(Geometry2DFloat, ZeroLengthDividesAsFloatingPoint)
{
    // x is 1 * 1 / 0 and y is 0 * 1 / 0, hence infinity and NaN. The int instance returns a for a
    // zero length instead.
    const auto q = Geometry2D<float>::SegmentPoint(Vec2<float>(0, 0), Vec2<float>(1, 0), 1.0f, 0.0f);
    EXPECT_TRUE(std::isinf(q.x));
    EXPECT_TRUE(std::isnan(q.y));
}

// ---------------------------------------------------------------------------------------------
// The int instance: fixed point and rounding

// R through the ratio form on a = (0,0), b = (1,0): the x coordinate is R(ratio * 1024).
TEST(Geometry2DInt, RoundsHalvesAwayFromZero)
{
    // The numerators are the fixed-point values themselves, and dividing by 1024 is exact in
    // float. 512 gives (512 + 512) >> 10 = 1, while 511 gives 1023 >> 10 = 0. Negative inputs are
    // negated, rounded and negated back, so -512 gives -1.
    struct Case {
        float ratio;
        int x;
    } cases[] = {
        {512 / 1024.0f, 1},  {-512 / 1024.0f, -1}, {511 / 1024.0f, 0}, {-511 / 1024.0f, 0},
        {1536 / 1024.0f, 2}, {-1536 / 1024.0f, -2}, {1535 / 1024.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.x, G::SegmentPoint(V(0, 0), V(1, 0), c.ratio).x) << c.ratio * 1024;
}

TEST(Geometry2DInt, NearestPointInFixedPoint)
{
    // h = 2, g = 5: (R(819), R(409)) = (1, 0), and the mirrored input.
    EXPECT_EQ(V(1, 0), G::SegmentPoint(V(0, 0), V(2, 1), V(1, 0)));
    // The true point is (-0.8, -0.4). Magnitudes must round as in the positive case, or a road and
    // its mirror image would get different points.
    EXPECT_EQ(V(-1, 0), G::SegmentPoint(V(0, 0), V(-2, -1), V(-1, 0)));
    EXPECT_EQ(V(1, 0), G::LinePoint(V(0, 0), V(2, 1), V(1, 0)));
}

TEST(Geometry2DInt, RatioQuantisedTowardZero)
{
    // The ratio becomes 512 / 1024, and 3 * 512 = 1536 is exactly one and a half units, which
    // rounds up to 2.
    EXPECT_EQ(V(2, 0), G::SegmentPoint(V(0, 0), V(3, 0), 0.5f));
    EXPECT_EQ(V(-2, 0), G::SegmentPoint(V(0, 0), V(-3, 0), 0.5f));
    // 0.0009 * 1024 is about 0.92, which truncates to 0. The point stays at a although the true
    // one is 90 units along.
    EXPECT_EQ(V(7, 7), G::SegmentPoint(V(7, 7), V(100007, 7), 0.0009f)); // below 1/1024
    // A NaN ratio counts as 0 and also yields a.
    EXPECT_EQ(V(7, 7), G::SegmentPoint(V(7, 7), V(100007, 7), std::nanf("")));
    EXPECT_EQ(V(1, 0), G::SegmentPoint(V(3, 0), V(0, 0), 2, 3));
}

TEST(Geometry2DInt, DistancesRoundToNearest)
{
    EXPECT_EQ(1u, G::Distance(V(0, 0), V(1, 1)));
    EXPECT_EQ(2u, G::Distance(V(0, 0), V(1, 2)));
    EXPECT_EQ(5u, G::Distance(V(0, 0), V(3, 4)));
    // Differences wrap in 32 bits; the squares are exact in 64.
    EXPECT_EQ(9223372036854775808u, G::SquareDistance(V(0, 0), V(INT_MIN, INT_MIN)));
    // INT_MIN - INT_MAX wraps to 1 in 32 bits, so points at opposite edges of the range measure as
    // neighbours.
    EXPECT_EQ(1u, G::SquareDistance(V(INT_MAX, 0), V(INT_MIN, 0)));
    EXPECT_EQ(-2, G::ManDistance(V(0, 0), V(INT_MAX, INT_MAX))); // 32-bit sum, widened with its sign
    // 46341 squared is 2147488281, just above INT_MAX, so this passes only if both squares are
    // formed in 64 bits.
    EXPECT_TRUE(G::CloseTo(V(0, 0), V(46341, 0), 46341));
    // Measured from the rounded projection (5, 1).
    EXPECT_EQ(2u, G::DistanceToLine(V(0, 0), V(10, 1), V(5, 3)));
}

TEST(Geometry2DInt, SideOfLineIsExactIn64Bits)
{
    // The cross product -2e9 does not fit 32 bits.
    EXPECT_EQ(1, G::PointPositionToLine(V(0, 0), V(2000000000, 1), V(2000000000, 2)));
    EXPECT_EQ(2, G::PointPositionToLine(V(0, 0), V(2000000000, 1), V(2000000000, 0)));
    // Both products are 5 * 2^31, beyond 32 bits, and must cancel to an exact zero.
    EXPECT_EQ(0, G::PointPositionToLine(V(0, 0), V(INT_MIN, INT_MIN), V(-5, -5)));
}

TEST(Geometry2DInt, NearlyVerticalPointOffsetTakesVerticalRule)
{
    // |dx| * 1024 < length: ux truncates to 0, so p moves along x.
    EXPECT_EQ(V(2, 0), G::TranslatePointAboveSegment(V(0, 0), V(1, 2000), V(0, 0), 2, 0));
    // uy is -1024 for the downward segment, and its sign alone picks the direction along x.
    EXPECT_EQ(V(-2, 0), G::TranslatePointAboveSegment(V(0, 0), V(1, -2000), V(0, 0), 2, 0));
}

// ---------------------------------------------------------------------------------------------
// The int instance within its 64-bit limits: the plain formulas, bit for bit

int64_t R(int64_t v) { return v >= 0 ? (v + 512) >> 10 : -((512 - v) >> 10); }

// Reference for SegmentPoint and, with line set, LinePoint, which skips the clamp. It is valid
// only while dx * h * 1024 fits in 64 bits. For (0,0)-(2,1) and p = (1,0), h = 2 and g = 5, so x
// is R(2 * 2048 / 5) = R(819) = 1.
V PlainNearest(V a, V b, V p, bool line)
{
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t g = dx * dx + dy * dy;
    if (g == 0)
        return a;
    int64_t h = dx * (int64_t(p.x) - a.x) + dy * (int64_t(p.y) - a.y);
    if (!line)
        h = h < 0 ? 0 : h > g ? g : h;
    // Scaling before the division keeps ten fractional bits; h / g on its own would truncate to 0
    // for points between the ends.
    h *= 1024;
    return V(int(R(a.x * int64_t(1024) + dx * h / g)), int(R(a.y * int64_t(1024) + dy * h / g)));
}

V PlainAlong(V a, V b, int distance, int length)
{
    // The 32-bit product holds because callers keep |distance| at 2000000 or less: times 1024 that
    // is 2048000000, below 2^31. A larger distance would overflow here.
    const int32_t d = distance * 1024;
    return V(int(R(a.x * int64_t(1024) + (int64_t(b.x) - a.x) * d / length)),
             int(R(a.y * int64_t(1024) + (int64_t(b.y) - a.y) * d / length)));
}

V PlainPointAbove(V a, V b, V p, int distance)
{
    // The length is rounded to a whole unit and divides below, so a and b must differ.
    const int length = int(G::Distance(a, b));
    const int64_t ux = (int64_t(b.x) - a.x) * 1024 / length, uy = (int64_t(b.y) - a.y) * 1024 / length;
    // ux truncates to 0 for nearly vertical segments as well as truly vertical ones; both move p
    // along x by the whole distance.
    if (ux == 0)
        return V(uy >= 0 ? p.x + distance : p.x - distance, p.y);
    const int32_t sx = int32_t(uy) * distance, sy = int32_t(ux) * distance;
    // ux has the sign of dx, so swapping the signs here keeps a positive distance pointing to +y
    // whichever way the segment runs.
    if (b.x > a.x)
        return V(int(R(p.x * int64_t(1024) - sx)), int(R(p.y * int64_t(1024) + sy)));
    return V(int(R(p.x * int64_t(1024) + sx)), int(R(p.y * int64_t(1024) - sy)));
}

void PlainSegmentAbove(V a, V b, V& a2, V& b2, int distance)
{
    const int length = int(G::Distance(a, b));
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int32_t d = distance * 1024;
    const int64_t qx = std::abs(dy) * d / length, qy = std::abs(dx) * d / length;
    // Rising segments shift to -x and falling ones to +x, so that the offset stays perpendicular
    // while y goes up. Vertical segments fall under -1 as well; for horizontal ones qx is 0 and
    // the sign has no effect.
    const int64_t s = (dx > 0 && dy < 0) || (dx < 0 && dy > 0) ? 1 : -1;
    a2 = V(int(R(a.x * int64_t(1024) + s * qx)), int(R(a.y * int64_t(1024) + qy)));
    b2 = V(int(R(b.x * int64_t(1024) + s * qx)), int(R(b.y * int64_t(1024) + qy)));
}

TEST(Geometry2DIntLimits, MatchesPlainFormulasWithinLimits)
{
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> base(-500000000, 500000000), dist(-2000000, 2000000), len(1, 2000000);
    // Segments as on roads (up to 2^14 units, where the products come near 2^53), and segments up
    // to the 64-bit limit.
    std::uniform_int_distribution<int> shortOff(-16383, 16383), longOff(-150000, 150000);
    for (int i = 0; i < 40000; ++i) {
        // At the long limit dx is at most 150000 and h at most 4.5e10, so dx * h * 1024 stays near
        // 6.9e18, under 2^63. Widening longOff would overflow the reference functions, not just
        // the code under test.
        auto& off = i % 2 ? shortOff : longOff;
        const V a(base(rng), base(rng));
        const V b(a.x + off(rng), a.y + off(rng));
        const V p(a.x + off(rng), a.y + off(rng));
        ASSERT_EQ(PlainNearest(a, b, p, false), G::SegmentPoint(a, b, p)) << i;
        ASSERT_EQ(PlainNearest(a, b, p, true), G::LinePoint(a, b, p)) << i;
        const int distance = dist(rng), length = len(rng);
        ASSERT_EQ(PlainAlong(a, b, distance, length), G::SegmentPoint(a, b, distance, length)) << i;
        // The two offset references divide by the length, which is 0 here; degenerate segments
        // have their own tests below.
        if (a == b)
            continue;
        ASSERT_EQ(PlainPointAbove(a, b, p, distance), G::TranslatePointAboveSegment(a, b, p, distance, 0)) << i;
        V a2, b2, e2, f2;
        G::TranslateSegmentAbove(a, b, a2, b2, distance, 0);
        PlainSegmentAbove(a, b, e2, f2, distance);
        ASSERT_EQ(e2, a2) << i;
        ASSERT_EQ(f2, b2) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// The int instance past those limits: engine coordinates span the world

TEST(Geometry2DIntLimits, NearestPointOfLongSegmentsIsExact)
{
    // dx * h * 1024 reaches 2^104 here; the result must stay within rounding of the true point.
    std::mt19937 rng(7);
    // Differences of up to 2000000000 still fit in an int, so 32-bit wrapping of the coordinates
    // does not enter into this test.
    std::uniform_int_distribution<int> coord(-1000000000, 1000000000);
    for (int i = 0; i < 20000; ++i) {
        const V a(coord(rng), coord(rng)), b(coord(rng), coord(rng)), p(coord(rng), coord(rng));
        const long double dx = (long double)b.x - a.x, dy = (long double)b.y - a.y;
        const long double g = dx * dx + dy * dy;
        const long double h = dx * ((long double)p.x - a.x) + dy * ((long double)p.y - a.y);
        const long double t = h < 0 ? 0 : h > g ? 1 : h / g;
        const V q = G::SegmentPoint(a, b, p);
        // Half a unit is for rounding to an integer; the 2 / 1024 leaves room for truncation in
        // the fixed-point steps before it.
        ASSERT_NEAR(double(a.x + dx * t), q.x, 0.5 + 2.0 / 1024) << i;
        ASSERT_NEAR(double(a.y + dy * t), q.y, 0.5 + 2.0 / 1024) << i;
        const V l = G::LinePoint(a, b, p);
        // Far beyond the ends the projection can leave the int range; compare where it does not.
        const long double lx = a.x + dx * (h / g), ly = a.y + dy * (h / g);
        if (std::fabs(double(lx)) < 2e9 && std::fabs(double(ly)) < 2e9) {
            ASSERT_NEAR(double(lx), l.x, 0.5 + 2.0 / 1024) << i;
            ASSERT_NEAR(double(ly), l.y, 0.5 + 2.0 / 1024) << i;
        }
        const double ratio = G::SegmentPointRatio(a, b, p);
        ASSERT_NEAR(double(t), ratio, 1e-15) << i;
    }
}

TEST(Geometry2DIntLimits, LargeDistancesAreNotCutTo32Bits)
{
    // distance * 1024 above 2^31, and dx * distance * 1024 above 2^63.
    EXPECT_EQ(V(3000000, 0), G::SegmentPoint(V(0, 0), V(4000000, 0), 3000000, 4000000));
    // 1e9 * 5e8 * 1024 is about 5.1e20, past the 64-bit range, although the result itself is an
    // ordinary coordinate.
    EXPECT_EQ(V(500000000, 0), G::SegmentPoint(V(0, 0), V(1000000000, 0), 500000000, 1000000000));
    V a2, b2;
    G::TranslateSegmentAbove(V(0, 0), V(10, 0), a2, b2, 3000000, 0);
    EXPECT_EQ(V(0, 3000000), a2);
    EXPECT_EQ(V(10, 3000000), b2);
    G::TranslateSegmentBelow(V(0, 0), V(0, 10), a2, b2, 3000000, 0);
    EXPECT_EQ(V(3000000, 0), a2);
    // uy * distance = 819 * 3e6 is above 2^31.
    EXPECT_EQ(V(-2399414, 1798828), G::TranslatePointAboveSegment(V(0, 0), V(3000, 4000), V(0, 0), 3000000, 0));
    // The direction is cut to 614/1024 and 819/1024, and that error grows with the distance: 614 *
    // 3000000 / 1024 gives 1798828, where exact arithmetic would give 1800000.
    EXPECT_EQ(V(2399414, -1798828), G::TranslatePointBelowSegment(V(0, 0), V(3000, 4000), V(0, 0), 3000000, 0));
    // The whole world: a segment from -180 to 180 degrees of longitude.
    EXPECT_EQ(V(0, 0), G::SegmentPoint(V(-576000000, 0), V(576000000, 0), V(0, 288000000)));
    EXPECT_EQ(V(576000000, 0), G::SegmentPoint(V(-576000000, 0), V(576000000, 0), 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Zero divisors and the degenerate offsets

class Geometry2DDegenerate : public qortest::PlatformTest {};

TEST_F(Geometry2DDegenerate, IntZeroDivisorsGiveDefinedValues)
{
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(V(4, 5), G::SegmentPoint(V(4, 5), V(9, 9), 3, 0));
    // The outputs start at a value that is not expected, so leaving them unwritten would fail.
    V a2(1, 1), b2(1, 1);
    G::TranslateSegmentAbove(V(4, 5), V(4, 5), a2, b2, 3, 0);
    EXPECT_EQ(V(4, 5), a2);
    EXPECT_EQ(V(4, 5), b2);
    G::TranslateSegmentBelow(V(4, 5), V(4, 5), a2, b2, 3, 0);
    EXPECT_EQ(V(4, 5), a2);
    // A degenerate segment with a length given moves nowhere either: dx = dy = 0.
    G::TranslateSegmentAbove(V(4, 5), V(4, 5), a2, b2, 3, 7);
    EXPECT_EQ(V(4, 5), a2);
    // These zero divisors are handled quietly, in contrast to the point offsets in the next test.
    EXPECT_TRUE(log.Matching("RUNTIME ASSERTION").empty());
    // dx * distance * 1024 = -2^63 over a length of -1: no trap (the x lies far off the plane).
    EXPECT_EQ(0, G::SegmentPoint(V(0, 0), V(INT_MIN, 0), 4194304, -1).y);
}

TEST_F(Geometry2DDegenerate, PointOffsetOfDegenerateSegmentAsserts)
{
    // 0 makes the function compute the length itself, and 7 supplies one. The assertion concerns
    // the direction, so both must report it.
    struct Case {
        int length;
    } cases[] = {{0}, {7}};
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        // After the report the call still returns a value: the zero direction is treated as a
        // vertical segment pointing up, so above is +x and below is -x.
        EXPECT_EQ(V(12, 5), G::TranslatePointAboveSegment(V(4, 4), V(4, 4), V(10, 5), 2, c.length));
        EXPECT_EQ(V(8, 5), G::TranslatePointBelowSegment(V(4, 4), V(4, 4), V(10, 5), 2, c.length));
        // The match is on the text of the asserted expression, so renaming those variables in the
        // implementation breaks this test.
        const auto lines = log.Matching("vx != 0 || vy != 0");
        ASSERT_EQ(2u, lines.size()) << c.length;
        EXPECT_NE(std::string::npos, lines[0].text.find("TranslatePointAboveSegment"));
        EXPECT_NE(std::string::npos, lines[0].text.find("Geometry2Di.cpp"));
        EXPECT_NE(std::string::npos, lines[1].text.find("TranslatePointBelowSegment"));
    }
}

template <class T> class Geometry2DDegenerateFloat : public qortest::PlatformTest {};
using FloatInstances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Geometry2DDegenerateFloat, FloatInstances);

TYPED_TEST(Geometry2DDegenerateFloat, PointOffsetOfDegenerateSegmentAsserts)
{
    using G2 = Geometry2D<TypeParam>;
    qortest::ScopedCaptureLog log;
    const Vec2<TypeParam> a(4, 4), p(10, 5);
    // Passing a length of 7 makes the direction 0 / 7 = 0 and not 0 / 0, so the vertical rule
    // still gives a finite point.
    ExpectPoint(P<TypeParam>(12, 5), G2::TranslatePointAboveSegment(a, a, p, TypeParam(2), TypeParam(7)));
    ExpectPoint(P<TypeParam>(8, 5), G2::TranslatePointBelowSegment(a, a, p, TypeParam(2), TypeParam(7)));
    const auto lines = log.Matching("v.x != 0 || v.y != 0");
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].text.find("pz::Geometry2D<T>::TranslatePointAboveSegment"));
    EXPECT_NE(std::string::npos, lines[1].text.find("pz::Geometry2D<T>::TranslatePointBelowSegment"));
    // Without a length the division by zero shows as NaN, still after one report.
    log.Clear();
    const auto q = G2::TranslatePointAboveSegment(a, a, p, TypeParam(2), TypeParam(0));
    EXPECT_TRUE(std::isnan(q.x) || std::isnan(q.y));
    EXPECT_EQ(1u, log.Matching("v.x != 0 || v.y != 0").size());
    // A proper segment reports nothing.
    log.Clear();
    // The result is ignored on purpose; the check is that the log stays completely empty, not
    // merely free of this assertion.
    G2::TranslatePointAboveSegment(a, P<TypeParam>(5, 4), p, TypeParam(2), TypeParam(0));
    EXPECT_TRUE(log.lines().empty());
}

} // namespace

} // namespace Geometry2D_test
} // namespace
