#include <Platform/Math/Geometry3D.h>
#include "support/MathPrinters.h"
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {
namespace Geometry3D_test {

namespace {

using pz::Plane;
using pz::Vec3;
template <class T> using G = pz::Geometry3D<T>;
using Lines = std::vector<std::string>;

template <class T> constexpr bool kInt = std::is_integral<T>::value;

template <class T> Vec3<T> V(double x, double y, double z)
{
    return Vec3<T>(T(x), T(y), T(z));
}
// The int instance's value where it differs from the floating-point one.
template <class T> T Pick(double intValue, double floatValue)
{
    return T(kInt<T> ? intValue : floatValue);
}
template <class T> Vec3<T> PickV(const Vec3<double>& i, const Vec3<double>& f)
{
    return kInt<T> ? V<T>(i.x, i.y, i.z) : V<T>(f.x, f.y, f.z);
}
using D3 = Vec3<double>;

struct TypeNames {
    template <class T> static std::string GetName(int)
    {
        return std::is_same<T, int>::value ? "int" : (std::is_same<T, float>::value ? "float" : "double");
    }
};
using Instances = ::testing::Types<int, float, double>;

template <class T> class Geometry3DPlane : public ::testing::Test {};
TYPED_TEST_SUITE(Geometry3DPlane, Instances, TypeNames);
template <class T> class Geometry3DLines : public ::testing::Test {};
TYPED_TEST_SUITE(Geometry3DLines, Instances, TypeNames);
template <class T> class Geometry3DRays : public ::testing::Test {};
TYPED_TEST_SUITE(Geometry3DRays, Instances, TypeNames);
template <class T> class Geometry3DPolygons : public ::testing::Test {};
TYPED_TEST_SUITE(Geometry3DPolygons, Instances, TypeNames);
template <class T> class Geometry3DCurves : public qortest::PlatformTest {};
TYPED_TEST_SUITE(Geometry3DCurves, Instances, TypeNames);

// ---------------------------------------------------------------------------------------------
// Planes

TYPED_TEST(Geometry3DPlane, ThreePointsGiveAUnitNormal)
{
    using T = TypeParam;
    const struct {
        D3 p0, p1, p2;
        D3 intNormal, normal;
        double intD, d;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, 0, 0},
        // The cross product (0, 0, 10) is cut to unit length, d follows it.
        {{0, 0, 3}, {2, 0, 3}, {0, 5, 3}, {0, 0, 1}, {0, 0, 1}, -3, -3},
        // Clockwise seen from +y: the normal points down y.
        {{0, 7, 0}, {3, 7, 0}, {0, 7, 4}, {0, -1, 0}, {0, -1, 0}, 7, 7},
        // (3, 4, 0) * 5 normalised; the int division truncates every component to 0.
        {{0, 0, 0}, {0, 0, 5}, {4, -3, 0}, {0, 0, 0}, {0.6, 0.8, 0}, 0, 0},
        // Collinear points: the zero plane.
        {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {0, 0, 0}, {0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        const Vec3<T> p0 = V<T>(c.p0.x, c.p0.y, c.p0.z);
        const Vec3<T> p1 = V<T>(c.p1.x, c.p1.y, c.p1.z);
        const Vec3<T> p2 = V<T>(c.p2.x, c.p2.y, c.p2.z);
        const Plane<T> plane(p0, p1, p2);
        const Vec3<T> n = PickV<T>(c.intNormal, c.normal);
        if (kInt<T>) {
            EXPECT_EQ(plane.normal, n);
        } else {
            EXPECT_NEAR(double(plane.normal.x), double(n.x), 1e-6);
            EXPECT_NEAR(double(plane.normal.y), double(n.y), 1e-6);
            EXPECT_NEAR(double(plane.normal.z), double(n.z), 1e-6);
        }
        EXPECT_EQ(plane.d, Pick<T>(c.intD, c.d));
        Plane<T> set(V<T>(9, 9, 9), T(9));
        set.Set(p0, p1, p2);
        EXPECT_EQ(set.normal, plane.normal);
        EXPECT_EQ(set.d, plane.d);
    }
}

TYPED_TEST(Geometry3DPlane, SidesOfThePlane)
{
    using T = TypeParam;
    const Plane<T> plane(V<T>(0, 0, 0), V<T>(1, 0, 0), V<T>(0, 1, 0));
    EXPECT_EQ(G<T>::PointPositionToPlane(plane, V<T>(0, 0, 5)), G<T>::InFrontOfPlane);
    EXPECT_EQ(G<T>::PointPositionToPlane(plane, V<T>(0, 0, -5)), G<T>::BehindPlane);
    EXPECT_EQ(G<T>::PointPositionToPlane(plane, V<T>(3, 4, 0)), G<T>::OnPlane);
    EXPECT_EQ(G<T>::InFrontOfPlane, 1);
    EXPECT_EQ(G<T>::BehindPlane, 2);
    if (!kInt<T>) { // no tolerance
        EXPECT_EQ(G<T>::PointPositionToPlane(plane, V<T>(3, 4, 1e-20)), G<T>::InFrontOfPlane);
    }
}

TYPED_TEST(Geometry3DPlane, NormalAndPointKeepTheLength)
{
    using T = TypeParam;
    Plane<T> plane(V<T>(0, 0, 2), V<T>(0, 0, 1));
    EXPECT_EQ(plane.normal, V<T>(0, 0, 2));
    EXPECT_EQ(plane.d, T(-2));
    EXPECT_EQ(plane.GetDistance(V<T>(0, 0, 3)), T(4));
    plane.Normalize();
    EXPECT_EQ(plane.normal, V<T>(0, 0, 1));
    EXPECT_EQ(plane.d, T(-1));

    // (6, 0, 8) has length 10; int divides d truncating.
    Plane<T> tilted(V<T>(6, 0, 8), T(-25));
    tilted.Normalize();
    EXPECT_EQ(tilted.normal, V<T>(0.6, 0, 0.8));
    EXPECT_EQ(tilted.d, Pick<T>(-2, -2.5));

    Plane<T> zero(V<T>(0, 0, 0), T(5));
    zero.Normalize();
    EXPECT_EQ(zero.normal, V<T>(0, 0, 0));
    EXPECT_EQ(zero.d, T(5));
}

TYPED_TEST(Geometry3DPlane, OtherConstructions)
{
    using T = TypeParam;
    const Plane<T> none;
    EXPECT_EQ(none.normal, V<T>(0, 0, 0));
    EXPECT_EQ(none.d, T(0));
    const Plane<T> fromVec4(pz::Vec4<T>(T(1), T(2), T(3), T(4)));
    EXPECT_EQ(fromVec4.normal, V<T>(1, 2, 3));
    EXPECT_EQ(fromVec4.d, T(4));
    const Plane<T> copy(fromVec4);
    EXPECT_EQ(copy.normal, V<T>(1, 2, 3));
    EXPECT_EQ(copy.d, T(4));
    Plane<T> set;
    set.Set(T(5), T(6), T(7), T(8));
    EXPECT_EQ(set.normal, V<T>(5, 6, 7));
    EXPECT_EQ(set.d, T(8));
    EXPECT_EQ(set.GetDistance(V<T>(1, 1, 1)), T(26));
    static_assert(sizeof(Plane<T>) == 4 * sizeof(T), "normal and d, nothing else");
}

TYPED_TEST(Geometry3DPlane, LineAndSegmentCrossings)
{
    using T = TypeParam;
    const Plane<T> ground(V<T>(0, 0, 1), T(0));
    const Vec3<T> untouched = V<T>(7, 7, 7);
    const struct {
        D3 a, b;
        bool line, segment;
        D3 intOut, out; // out as written (untouched when parallel)
    } cases[] = {
        // Ends exactly on the plane: t = 1.
        {{1, 2, -3}, {1, 2, 0}, true, true, {1, 2, 0}, {1, 2, 0}},
        // Starts on it: t = 0.
        {{1, 2, 0}, {4, 2, 3}, true, true, {1, 2, 0}, {1, 2, 0}},
        // Stops short: the line's crossing is written all the same.
        {{0, 0, -6}, {1, 2, -3}, true, false, {2, 4, 0}, {2, 4, 0}},
        // Behind the start.
        {{0, 0, 3}, {0, 1, 6}, true, false, {0, -1, 0}, {0, -1, 0}},
        // Parallel: nothing written.
        {{0, 0, 1}, {5, 0, 1}, false, false, {7, 7, 7}, {7, 7, 7}},
        // Through the middle: the int parameter 2 / 4 is 0, so the crossing is taken at a.
        {{0, 0, -2}, {4, 0, 2}, true, true, {0, 0, -2}, {2, 0, 0}},
        // A denominator of 1 is no parallel, not even for int.
        {{0, 0, -5}, {0, 3, -4}, true, false, {0, 15, 0}, {0, 15, 0}},
    };
    for (const auto& c : cases) {
        const Vec3<T> a = V<T>(c.a.x, c.a.y, c.a.z);
        const Vec3<T> b = V<T>(c.b.x, c.b.y, c.b.z);
        Vec3<T> line = untouched;
        Vec3<T> segment = untouched;
        EXPECT_EQ(G<T>::PlaneIntersectLine(ground, a, b, line), c.line) << c.a.z << " " << c.b.z;
        EXPECT_EQ(G<T>::PlaneIntersectSegment(ground, a, b, segment), c.segment) << c.a.z << " " << c.b.z;
        EXPECT_EQ(line, PickV<T>(c.intOut, c.out)) << c.a.z << " " << c.b.z;
        EXPECT_EQ(segment, line);
    }
}

TYPED_TEST(Geometry3DPlane, NearlyParallelAgainstEachTolerance)
{
    using T = TypeParam;
    if (kInt<T>)
        return; // int: only 0 is parallel, covered by the crossings above
    // normal·dir = 1e-6: below the float tolerance, above the double one.
    const Plane<T> ground(V<T>(0, 0, 1), T(0));
    Vec3<T> out = V<T>(7, 7, 7);
    const bool crossed = G<T>::PlaneIntersectLine(ground, V<T>(0, 0, -1), V<T>(1, 0, -1 + 1e-6), out);
    EXPECT_EQ(crossed, (std::is_same<T, double>::value));
    if (crossed) {
        EXPECT_NEAR(double(out.x), 1e6, 1e-3);
    } else {
        EXPECT_EQ(out, V<T>(7, 7, 7));
    }
}

// ---------------------------------------------------------------------------------------------
// Points, lines and segments

TYPED_TEST(Geometry3DLines, PointMeasures)
{
    using T = TypeParam;
    const Vec3<T> a = V<T>(1, -2, 3);
    const Vec3<T> b = V<T>(3, 1, -3);
    EXPECT_EQ(G<T>::Distance(a, b), T(7));
    EXPECT_EQ(G<T>::SquareDistance(a, b), T(49));
    EXPECT_EQ(G<T>::ManDistance(a, b), T(11));
    EXPECT_TRUE(G<T>::CloseTo(a, b, T(7)));
    EXPECT_FALSE(G<T>::CloseTo(a, b, T(6)));
    // sqrt(3): the int distance is truncated.
    EXPECT_EQ(G<T>::Distance(V<T>(0, 0, 0), V<T>(1, 1, 1)), Pick<T>(1, double(T(std::sqrt(T(3))))));
}

TYPED_TEST(Geometry3DLines, PointsByParameter)
{
    using T = TypeParam;
    const Vec3<T> a = V<T>(0, 0, 0);
    const Vec3<T> b = V<T>(10, 20, -30);
    EXPECT_EQ(G<T>::SegmentPoint(a, b, 0.25), PickV<T>({2, 5, -7}, {2.5, 5, -7.5}));
    EXPECT_EQ(G<T>::SegmentPoint(a, b, 1.5), V<T>(15, 30, -45)); // not clamped
    EXPECT_EQ(G<T>::SegmentPoint(a, b, -1.0), V<T>(-10, -20, 30));
    // int: a + trunc((b - a) t), so -1 + trunc(0.5) stays -1.
    EXPECT_EQ(G<T>::SegmentPoint(V<T>(-1, -1, -1), V<T>(1, 1, 1), 0.25), PickV<T>({-1, -1, -1}, {-0.5, -0.5, -0.5}));

    // The product before the division: int 20 / 3, not 10 * (2 / 3).
    const Vec3<T> c = V<T>(10, 20, 30);
    EXPECT_EQ(G<T>::SegmentPoint(a, c, T(2), T(3)), PickV<T>({6, 13, 20}, {20.0 / 3, 40.0 / 3, 20}));
    EXPECT_EQ(G<T>::SegmentPoint(V<T>(1, 1, 1), c, T(4), T(2)), V<T>(19, 39, 59));
    // A zero denominator stands for the start.
    EXPECT_EQ(G<T>::SegmentPoint(V<T>(1, 2, 3), c, T(1), T(0)), V<T>(1, 2, 3));
}

TYPED_TEST(Geometry3DLines, NearestPointsOnSegmentAndLine)
{
    using T = TypeParam;
    const Vec3<T> a = V<T>(0, 0, 0);
    const Vec3<T> b = V<T>(10, 0, 0);
    // The int parameter is whole: the segment sees only a and b, the line only a + k (b - a).
    const struct {
        D3 p;
        D3 intSegment, segment, intLine, line;
    } cases[] = {
        {{4, 3, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {4, 0, 0}},
        {{9, 0, 5}, {0, 0, 0}, {9, 0, 0}, {0, 0, 0}, {9, 0, 0}},
        {{15, 3, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}, {15, 0, 0}},
        {{25, 0, 1}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}, {25, 0, 0}},
        {{-5, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-5, 0, 0}},
        {{-15, 1, 0}, {0, 0, 0}, {0, 0, 0}, {-10, 0, 0}, {-15, 0, 0}},
        {{10, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vec3<T> p = V<T>(c.p.x, c.p.y, c.p.z);
        EXPECT_EQ(G<T>::SegmentPoint(a, b, p), PickV<T>(c.intSegment, c.segment)) << c.p.x;
        EXPECT_EQ(G<T>::LinePoint(a, b, p), PickV<T>(c.intLine, c.line)) << c.p.x;
    }
    // Beside the middle the int distance is the one to an end (sqrt(34) truncated), never 3.
    EXPECT_EQ(G<T>::DistanceToSegment(a, b, V<T>(5, 3, 0)), Pick<T>(5, 3));
    EXPECT_EQ(G<T>::DistanceToSegment(a, b, V<T>(13, 4, 0)), T(5));
    EXPECT_EQ(G<T>::DistanceToLine(a, b, V<T>(13, 4, 0)), Pick<T>(5, 4));
}

TYPED_TEST(Geometry3DLines, DegenerateSegmentStandsForItsStart)
{
    using T = TypeParam;
    // |b - a|^2 = 0 would divide by zero (int) or give NaN (float): the point a answers instead.
    const Vec3<T> a = V<T>(2, 3, 4);
    const Vec3<T> p = V<T>(5, 7, 4);
    EXPECT_EQ(G<T>::LinePoint(a, a, p), a);
    EXPECT_EQ(G<T>::SegmentPoint(a, a, p), a);
    EXPECT_EQ(G<T>::DistanceToLine(a, a, p), T(5));
    EXPECT_EQ(G<T>::DistanceToSegment(a, a, p), T(5));
    EXPECT_TRUE(G<T>::PointOnLine(a, a, p, T(5)));
    EXPECT_FALSE(G<T>::PointOnLine(a, a, p, T(4)));
    EXPECT_FALSE(G<T>::PointOnSegment(a, a, p, T(5))); // outside the box of a single point
    EXPECT_TRUE(G<T>::PointOnSegment(a, a, a, T(0)));

    // A chord that returns to its start: the middle point is measured from that start.
    Vec3<T> pts[] = {V<T>(0, 0, 0), V<T>(1, 0, 0), V<T>(0, 0, 0)};
    unsigned int n = 3;
    G<T>::Generalize(pts, n, T(1));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(pts[1], V<T>(0, 0, 0));
}

TYPED_TEST(Geometry3DLines, PointInSegmentEnvCodes)
{
    using T = TypeParam;
    const struct {
        D3 a, b, p;
        int code;
    } cases[] = {
        {{0, 0, 0}, {4, 4, 4}, {2, 1, 3}, 1}, {{0, 0, 0}, {4, 4, 4}, {0, 0, 0}, 2},
        {{0, 0, 0}, {4, 4, 4}, {4, 4, 4}, 3}, {{0, 0, 0}, {4, 4, 4}, {2, 2, 5}, 0},
        {{0, 0, 0}, {4, 4, 4}, {-1, 2, 2}, 0}, {{0, 0, 0}, {4, 4, 4}, {4, 0, 4}, 1},
        {{4, 0, 4}, {0, 4, 0}, {2, 2, 2}, 1},  {{4, 0, 4}, {0, 4, 0}, {2, 5, 2}, 0},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 2},  {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G<T>::PointInSegmentEnv(V<T>(c.a.x, c.a.y, c.a.z), V<T>(c.b.x, c.b.y, c.b.z),
                                          V<T>(c.p.x, c.p.y, c.p.z)),
                  c.code)
            << c.p.x << " " << c.p.y << " " << c.p.z;
}

TYPED_TEST(Geometry3DLines, OnLineAndOnSegment)
{
    using T = TypeParam;
    const Vec3<T> a = V<T>(0, 0, 0);
    const Vec3<T> b = V<T>(2, 0, 0);
    // (b - a) x (p - a) = (0, 0, 2) for a point 1 away: the tolerance is scaled by |b - a|.
    EXPECT_TRUE(G<T>::FastPointOnLine(a, b, V<T>(1, 1, 0), T(2)));
    EXPECT_FALSE(G<T>::FastPointOnLine(a, b, V<T>(1, 1, 0), T(1)));
    EXPECT_TRUE(G<T>::FastPointOnLine(a, b, V<T>(7, 0, 0), T(0)));
    EXPECT_FALSE(G<T>::FastPointOnLine(a, b, V<T>(1, 0, -1), T(1)));

    const Vec3<T> c = V<T>(10, 10, 10);
    EXPECT_TRUE(G<T>::PointOnLine(a, c, V<T>(20, 20, 20), T(0)));
    EXPECT_FALSE(G<T>::PointOnSegment(a, c, V<T>(20, 20, 20), T(0)));
    EXPECT_TRUE(G<T>::PointOnSegment(a, c, V<T>(10, 10, 10), T(0)));
    EXPECT_TRUE(G<T>::PointOnSegment(a, c, V<T>(0, 0, 0), T(0)));
    // Inside the box, 0.7 from the line (int: measured from a, so 6 away).
    const Vec3<T> e = V<T>(10, 10, 0);
    EXPECT_EQ(G<T>::PointOnSegment(a, e, V<T>(5, 4, 0), T(1)), !kInt<T>);
    EXPECT_EQ(G<T>::PointOnSegment(a, e, V<T>(5, 4, 0), T(6)), true);
}

// ---------------------------------------------------------------------------------------------
// Rays, spheres and boxes

TYPED_TEST(Geometry3DRays, RayAndUnitSphere)
{
    using T = TypeParam;
    const struct {
        D3 origin, dir;
        bool result;
        int count;
        D3 intHit0, hit0, hit1;
    } cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true, 2, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},  // both ahead
        {{0, 0, 0}, {0, 0, 1}, true, 1, {0, 0, 1}, {0, 0, 1}, {}},            // from the centre: the exit
        {{0, 0, 5}, {0, 0, 1}, false, 0, {}, {}, {}},                         // behind
        {{1, 0, -5}, {0, 0, 1}, true, 1, {1, 0, 0}, {1, 0, 0}, {}},           // tangent
        {{5, 0, -5}, {0, 0, 1}, false, 0, {}, {}, {}},                        // misses
        {{1, 0, 5}, {0, 0, 1}, false, 0, {}, {}, {}},                         // tangent point behind
        {{0, 0, -5}, {0, 0, 2}, true, 2, {0, 0, -1}, {0, 0, -1}, {0, 0, 1}},  // t in units of dir
        {{0, 0, -5}, {0, 0, 3}, true, 2, {0, 0, -2}, {0, 0, -1}, {0, 0, 1}},  // int: t = 4/3 truncated
        {{0, 0, 0.5}, {0, 0, -1}, true, 1, {0, 0, -1}, {0, 0, -1}, {}},
    };
    for (const auto& c : cases) {
        if (kInt<T> && c.origin.z != double(int(c.origin.z)))
            continue;
        int count = 9;
        Vec3<T> hits[2] = {V<T>(7, 7, 7), V<T>(7, 7, 7)};
        EXPECT_EQ(G<T>::RaySphereIntersection(V<T>(c.origin.x, c.origin.y, c.origin.z), V<T>(c.dir.x, c.dir.y, c.dir.z),
                                              V<T>(0, 0, 0), T(1), count, hits),
                  c.result)
            << c.origin.x << " " << c.origin.z;
        EXPECT_EQ(count, c.count) << c.origin.x << " " << c.origin.z;
        // Only the points counted are written.
        const Vec3<T> none = V<T>(7, 7, 7);
        EXPECT_EQ(hits[0], c.count >= 1 ? PickV<T>(c.intHit0, c.hit0) : none) << c.origin.z;
        EXPECT_EQ(hits[1], c.count == 2 ? V<T>(c.hit1.x, c.hit1.y, c.hit1.z) : none) << c.origin.z;
    }
}

TYPED_TEST(Geometry3DRays, ZeroDirectionMissesTheSphere)
{
    using T = TypeParam;
    // A = dir·dir = 0 would divide by zero; the ray points nowhere, even from inside.
    for (const Vec3<T>& origin : {V<T>(0, 0, 0), V<T>(0, 0, -5), V<T>(1, 0, 0)}) {
        int count = 9;
        Vec3<T> hits[2] = {V<T>(7, 7, 7), V<T>(7, 7, 7)};
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_FALSE(G<T>::RaySphereIntersection(origin, V<T>(0, 0, 0), V<T>(0, 0, 0), T(1), count, hits));
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID)) << "0 / 0 on the way";
        EXPECT_EQ(count, 0);
        EXPECT_EQ(hits[0], V<T>(7, 7, 7));
        EXPECT_EQ(hits[1], V<T>(7, 7, 7));
    }
}

TYPED_TEST(Geometry3DRays, RayAndBox)
{
    using T = TypeParam;
    const Vec3<T> lo = V<T>(0, 0, 0);
    const Vec3<T> hi = V<T>(10, 10, 10);
    const struct {
        D3 origin, dir;
        bool result;
        D3 hit;
    } cases[] = {
        // Strictly inside: the origin is the hit.
        {{5, 5, 5}, {1, 0, 0}, true, {5, 5, 5}},
        {{1, 9, 2}, {0, 0, 0}, true, {1, 9, 2}},
        // Through the x = min face, and the far faces of each axis.
        {{-5, 5, 5}, {1, 0, 0}, true, {0, 5, 5}},
        {{15, 4, 6}, {-1, 0, 0}, true, {10, 4, 6}},
        {{3, -5, 4}, {0, 1, 0}, true, {3, 0, 4}},
        {{3, 4, 20}, {0, 0, -2}, true, {3, 4, 10}},
        // Through an edge and a corner: the earlier face keeps the tie.
        {{-5, -5, 5}, {1, 1, 0}, true, {0, 0, 5}},
        {{-2, -2, -2}, {1, 1, 1}, true, {0, 0, 0}},
        // Grazing a face, ends included.
        {{-5, 10, 5}, {1, 0, 0}, true, {0, 10, 5}},
        // Misses, away from the box, and starting on the surface heading in.
        {{-5, 20, 5}, {1, 0, 0}, false, {0, 0, 0}},
        {{-5, 5, 5}, {-1, 0, 0}, false, {0, 0, 0}},
        {{-5, 5, 5}, {0, 0, 0}, false, {0, 0, 0}},
        {{0, 5, 5}, {1, 0, 0}, false, {0, 0, 0}},
        {{-5, 5, 5}, {1, 3, 0}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (bool first : {false, true}) {
            Vec3<T> hit = V<T>(7, 7, 7);
            EXPECT_EQ(G<T>::RayAABoxIntersection(V<T>(c.origin.x, c.origin.y, c.origin.z),
                                                 V<T>(c.dir.x, c.dir.y, c.dir.z), lo, hi, hit, first),
                      c.result)
                << c.origin.x << " " << c.origin.y << " " << c.origin.z << " first " << first;
            EXPECT_EQ(hit, V<T>(c.hit.x, c.hit.y, c.hit.z))
                << c.origin.x << " " << c.origin.y << " " << c.origin.z << " first " << first;
        }
    }
}

TYPED_TEST(Geometry3DRays, SpheresTouchOrOverlap)
{
    using T = TypeParam;
    EXPECT_TRUE(G<T>::TestSphereIntersection(V<T>(0, 0, 0), T(1), V<T>(3, 0, 0), T(2)));  // touching
    EXPECT_TRUE(G<T>::TestSphereIntersection(V<T>(0, 0, 0), T(5), V<T>(1, 1, 1), T(1)));  // nested
    EXPECT_FALSE(G<T>::TestSphereIntersection(V<T>(0, 0, 0), T(1), V<T>(2, 2, 2), T(2))); // 12 > 9
    EXPECT_TRUE(G<T>::TestSphereIntersection(V<T>(0, 0, 0), T(2), V<T>(2, 2, 2), T(2)));  // 12 <= 16
}

TYPED_TEST(Geometry3DRays, DistanceToBox)
{
    using T = TypeParam;
    Vec3<T> nearest = V<T>(7, 7, 7);
    EXPECT_EQ(G<T>::SqrDistanceToBox(V<T>(3, 4, 5), T(0), T(10), T(0), T(10), T(0), T(10), &nearest), T(0));
    EXPECT_EQ(nearest, V<T>(3, 4, 5));
    EXPECT_EQ(G<T>::SqrDistanceToBox(V<T>(-1, 12, 5), T(0), T(10), T(0), T(10), T(0), T(10), &nearest), T(5));
    EXPECT_EQ(nearest, V<T>(0, 10, 5));
    EXPECT_EQ(G<T>::DistanceToBox(V<T>(-3, 14, 5), T(0), T(10), T(0), T(10), T(0), T(10), nullptr), T(5));
    // Each axis has its own range.
    EXPECT_EQ(G<T>::DistanceToBox(V<T>(1, 1, 30), T(2), T(3), T(-5), T(5), T(0), T(20), &nearest),
              Pick<T>(10, std::sqrt(T(101))));
    EXPECT_EQ(nearest, V<T>(2, 1, 20));
}

// ---------------------------------------------------------------------------------------------
// Polygons and polylines

TYPED_TEST(Geometry3DPolygons, PointInConvexPolygon)
{
    using T = TypeParam;
    const Vec3<T> square[] = {V<T>(0, 0, 0), V<T>(4, 0, 0), V<T>(4, 4, 0), V<T>(0, 4, 0)};
    EXPECT_TRUE(G<T>::PointInConvexPolygon(square, 4, V<T>(0, 0, 0)));
    EXPECT_TRUE(G<T>::PointInConvexPolygon(square, 4, V<T>(4, 4, 0)));
    EXPECT_TRUE(G<T>::PointInConvexPolygon(square, 4, V<T>(2, 2, 0)));
    EXPECT_FALSE(G<T>::PointInConvexPolygon(square, 4, V<T>(6, 2, 0)));
    EXPECT_FALSE(G<T>::PointInConvexPolygon(square, 4, V<T>(-3, -3, 0)));
    EXPECT_FALSE(G<T>::PointInConvexPolygon(nullptr, 0, V<T>(0, 0, 0)));
    if (!kInt<T>) {
        EXPECT_TRUE(G<T>::PointInConvexPolygon(square, 4, V<T>(1, 3, 0)));
        EXPECT_FALSE(G<T>::PointInConvexPolygon(square, 4, V<T>(2, 2, 3))); // off the plane
    }

    // The vertex test takes |u| |v| <= 1 for int: (1, 1) is 1 from two corners (lengths truncated).
    const Vec3<T> corner[] = {V<T>(0, 0, 0), V<T>(1, 0, 0), V<T>(0, 1, 0)};
    EXPECT_EQ(G<T>::PointInConvexPolygon(corner, 3, V<T>(1, 1, 0)), kInt<T>);
}

TYPED_TEST(Geometry3DPolygons, PointOnAnEdgeDespiteRounding)
{
    using T = TypeParam;
    // On the edge the two vectors are opposite; rounding (int: truncated lengths, cosine -6 / 3)
    // puts their cosine below -1, where acos has no value and the sum would be NaN.
    if (kInt<T>) {
        const Vec3<T> tri[] = {V<T>(1, 1, 1), V<T>(-2, -2, -2), V<T>(1, -2, 0)};
        EXPECT_TRUE(G<T>::PointInConvexPolygon(tri, 3, V<T>(0, 0, 0)));
    } else {
        const Vec3<T> tri[] = {V<T>(0.1, 1.1, 0), V<T>(0, 0, 0), V<T>(1, 0, 0)};
        EXPECT_TRUE(G<T>::PointInConvexPolygon(tri, 3, V<T>(0.05, 0.55, 0)));
    }
}

TYPED_TEST(Geometry3DPolygons, Convexity)
{
    using T = TypeParam;
    Vec3<T> square[] = {V<T>(0, 0, 0), V<T>(4, 0, 0), V<T>(4, 4, 0), V<T>(0, 4, 0)};
    Vec3<T> clockwise[] = {V<T>(0, 0, 0), V<T>(0, 4, 0), V<T>(4, 4, 0), V<T>(4, 0, 0)};
    // The only reflex corner is the first point, examined last.
    Vec3<T> dart[] = {V<T>(2, 1, 0), V<T>(4, 0, 0), V<T>(2, 4, 0), V<T>(0, 0, 0)};
    Vec3<T> line[] = {V<T>(0, 0, 0), V<T>(1, 1, 0), V<T>(2, 2, 0), V<T>(3, 3, 0), V<T>(5, 5, 0)};
    // The dart in (x, z), flat in (x, y).
    Vec3<T> dartXZ[] = {V<T>(2, 0, 1), V<T>(4, 0, 0), V<T>(2, 0, 4), V<T>(0, 0, 0)};
    // A right turn of cross product -1 among left turns: collinear for int only.
    Vec3<T> dent[] = {V<T>(0, 1, 0), V<T>(1, 1, 0), V<T>(2, 0, 0), V<T>(2, 5, 0), V<T>(0, 5, 0)};
    Vec3<T> triangle[] = {V<T>(0, 0, 0), V<T>(4, 0, 0), V<T>(2, 3, 0)};
    const struct {
        Vec3<T>* pts;
        unsigned int n;
        bool xy;
        bool convex;
    } cases[] = {
        {square, 4, true, true},
        {clockwise, 4, true, true},
        {dart, 4, true, false},
        {line, 5, true, true},
        {dartXZ, 4, false, false},
        {dartXZ, 4, true, true},
        {dart, 4, false, true},
        {dent, 5, true, kInt<T>},
        {triangle, 3, true, true},
        {dart, 3, true, true}, // three points are convex at once
        {dart, 2, true, true},
        {dart, 1, true, true},
        {nullptr, 0, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G<T>::IsPolygonConvex(c.pts, c.n, c.xy), c.convex) << (&c - cases);
}

TYPED_TEST(Geometry3DPolygons, GeneralizeKeepsTheEnds)
{
    using T = TypeParam;
    Vec3<T> zigzag[] = {V<T>(0, 0, 0), V<T>(3, 5, 0), V<T>(6, 0, 0), V<T>(9, 5, 1), V<T>(12, 0, 0)};
    unsigned int n = 5;
    G<T>::Generalize(zigzag, n, T(100));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(zigzag[0], V<T>(0, 0, 0));
    EXPECT_EQ(zigzag[1], V<T>(12, 0, 0));

    // Repeated points lie on any chord, for every instance.
    Vec3<T> repeated[] = {V<T>(0, 0, 0), V<T>(0, 0, 0), V<T>(5, 0, 0), V<T>(5, 0, 0), V<T>(5, 5, 5)};
    n = 5;
    G<T>::Generalize(repeated, n, T(0));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(repeated[1], V<T>(5, 0, 0));
    EXPECT_EQ(repeated[2], V<T>(5, 5, 5));

    // Two points, and fewer, are left alone (nothing is read).
    Vec3<T> two[] = {V<T>(0, 0, 0), V<T>(1, 1, 1)};
    n = 2;
    G<T>::Generalize(two, n, T(100));
    EXPECT_EQ(n, 2u);
    n = 0;
    G<T>::Generalize(nullptr, n, T(100));
    EXPECT_EQ(n, 0u);
}

TYPED_TEST(Geometry3DPolygons, GeneralizeWithoutToleranceDropsPointsOnTheChord)
{
    using T = TypeParam;
    Vec3<T> pts[] = {V<T>(0, 0, 0), V<T>(1, 0, 0), V<T>(2, 0, 0), V<T>(2, 1, 0), V<T>(2, 2, 0), V<T>(3, 3, 0)};
    unsigned int n = 6;
    G<T>::Generalize(pts, n, T(0));
    if (kInt<T>) {
        // The int distance to a segment is the one to its nearer end, so no inner point is on a chord.
        EXPECT_EQ(n, 6u);
    } else {
        EXPECT_EQ(n, 4u);
        EXPECT_EQ(pts[1], V<T>(2, 0, 0));
        EXPECT_EQ(pts[2], V<T>(2, 2, 0));
        EXPECT_EQ(pts[3], V<T>(3, 3, 0));
    }
    // Greedy: once a middle point goes, the next triple starts from the same point.
    Vec3<T> bend[] = {V<T>(0, 0, 0), V<T>(4, 1, 0), V<T>(8, 0, 0), V<T>(12, 0, 0)};
    n = 4;
    G<T>::Generalize(bend, n, T(1));
    EXPECT_EQ(n, kInt<T> ? 4u : 2u);
}

// ---------------------------------------------------------------------------------------------
// Curves

TYPED_TEST(Geometry3DCurves, BezierPoints)
{
    using T = TypeParam;
    const Vec3<T> one[] = {V<T>(3, -4, 5)};
    EXPECT_EQ(G<T>::BezierPoint(one, 1, 0.7), V<T>(3, -4, 5));
    EXPECT_EQ(G<T>::BezierPoint(nullptr, 0, 0.5), V<T>(0, 0, 0));
    const Vec3<T> two[] = {V<T>(0, 0, 0), V<T>(4, -6, 8)};
    EXPECT_EQ(G<T>::BezierPoint(two, 2, 0.5), V<T>(2, -3, 4));
    EXPECT_EQ(G<T>::BezierPoint(two, 2, 0.0), V<T>(0, 0, 0));
    EXPECT_EQ(G<T>::BezierPoint(two, 2, 1.0), V<T>(4, -6, 8));
    const Vec3<T> arch[] = {V<T>(0, 0, 0), V<T>(2, 4, 0), V<T>(4, 0, 0)};
    EXPECT_EQ(G<T>::BezierPoint(arch, 3, 0.5), V<T>(2, 2, 0));
    // int truncates every level: (0, 0, 0), (1, 0, 2), then (0, 0, 1); exactly (1, 0.5, 1.25).
    const Vec3<T> odd[] = {V<T>(0, 0, 0), V<T>(1, 1, 1), V<T>(2, 0, 3)};
    EXPECT_EQ(G<T>::BezierPoint(odd, 3, 0.5), PickV<T>({0, 0, 1}, {1, 0.5, 1.25}));

    const Vec3<T> cubic[] = {V<T>(0, 0, 0), V<T>(0, 4, 0), V<T>(4, 4, 0), V<T>(4, 0, 0)};
    EXPECT_EQ(G<T>::CubicBezierPoint(cubic, 0.5), V<T>(2, 3, 0));
    EXPECT_EQ(G<T>::CubicBezierPoint(cubic, 0.25), PickV<T>({0, 2, 0}, {0.625, 2.25, 0}));
    EXPECT_EQ(G<T>::BezierPoint(cubic, 4, 0.25), PickV<T>({0, 1, 0}, {0.625, 2.25, 0}));
}

TYPED_TEST(Geometry3DCurves, BezierOfMoreThanSixPointsRepeatsTheSixth)
{
    using T = TypeParam;
    // Exactly six points in memory: a read past them shows under AddressSanitizer.
    const Vec3<T> six[6] = {V<T>(0, 0, 0), V<T>(64, 0, 0), V<T>(64, 64, 0),
                            V<T>(0, 64, 0), V<T>(0, 0, 64), V<T>(64, 64, 64)};
    qortest::ScopedCaptureLog log;
    // Degree 6 with the seventh point equal to the sixth: weights 1, 6, 15, 20, 15, 6, 1 over 64.
    EXPECT_EQ(G<T>::BezierPoint(six, 7, 0.5), V<T>(28, 42, 22));
    EXPECT_EQ(qortest::AssertionLines(log), Lines{"pz::Geometry3D<T>::BezierPoint|nPoints <= 6"});
    log.Clear();
    EXPECT_EQ(G<T>::BezierPoint(six, 6, 1.0), V<T>(64, 64, 64));
    EXPECT_EQ(G<T>::BezierPoint(six, 255, 1.0), V<T>(64, 64, 64));
    EXPECT_EQ(G<T>::BezierPoint(six, 255, 0.0), V<T>(0, 0, 0));
    EXPECT_EQ(qortest::AssertionLines(log).size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The int instance at the ends of its range

TEST(Geometry3DInt, ExtremeCoordinatesWrapWithoutTrapping)
{
    using GI = pz::Geometry3D<int>;
    using VI = Vec3<int>;
    const VI lo(INT_MIN, INT_MIN, INT_MIN);
    const VI hi(INT_MAX, INT_MAX, INT_MAX);
    const VI mixed(INT_MIN, -1, INT_MAX);
    const VI one(1, 1, 1);
    // INT_MIN / -1 wraps to INT_MIN instead of trapping.
    EXPECT_EQ(GI::SegmentPoint(VI(), one, INT_MIN, -1), lo);
    // Everything else is outside the contract: the values are not relied on, but nothing may trap
    // (the sanitizer build checks the arithmetic on the way).
    const VI triples[][3] = {{lo, hi, mixed}, {hi, lo, lo}, {lo, mixed, hi}, {mixed, hi, one}, {hi, hi, lo}};
    for (const auto& t : triples) {
        const VI& a = t[0];
        const VI& b = t[1];
        const VI& p = t[2];
        VI out;
        int count = 0;
        VI hits[2];
        VI pts[] = {a, b, p, a, b};
        unsigned int n = 5;
        (void)GI::Distance(a, b);
        (void)GI::SquareDistance(a, b);
        (void)GI::ManDistance(a, b);
        (void)GI::CloseTo(a, b, INT_MAX);
        (void)GI::SegmentPoint(a, b, 0.5);
        (void)GI::SegmentPoint(a, b, 1e300);
        (void)GI::SegmentPoint(a, b, INT_MAX, -1);
        (void)GI::SegmentPoint(a, b, p);
        (void)GI::LinePoint(a, b, p);
        (void)GI::FastPointOnLine(a, b, p, INT_MAX);
        (void)GI::PointOnSegment(a, b, p, INT_MAX);
        (void)GI::DistanceToSegment(a, b, p);
        Plane<int> plane(a, b, p);
        plane.Normalize();
        (void)GI::PointPositionToPlane(Plane<int>(a, INT_MIN), p);
        (void)GI::PlaneIntersectLine(Plane<int>(p, INT_MIN), a, b, out);
        (void)GI::PlaneIntersectSegment(Plane<int>(p, INT_MAX), a, b, out);
        (void)GI::RaySphereIntersection(a, b, p, INT_MAX, count, hits);
        (void)GI::RayAABoxIntersection(a, b, p, hi, out, false);
        (void)GI::RayAABoxIntersection(p, mixed, lo, a, out, false);
        (void)GI::TestSphereIntersection(a, INT_MAX, b, INT_MAX);
        (void)GI::PointInConvexPolygon(pts, 5, p);
        (void)GI::IsPolygonConvex(pts, 5, false);
        (void)GI::SqrDistanceToBox(p, INT_MIN, INT_MAX, 0, 0, INT_MAX, INT_MIN, &out);
        (void)GI::DistanceToBox(a, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, &out);
        (void)GI::BezierPoint(pts, 5, 3.0);
        (void)GI::CubicBezierPoint(pts, -2.0);
        GI::Generalize(pts, n, INT_MAX);
        EXPECT_EQ(n, 2u);
    }
}

} // namespace

} // namespace Geometry3D_test
} // namespace

