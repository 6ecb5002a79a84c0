// Bezier curves and chains, the nearest-point search and its work polygon, natural splines,
// circles and ellipses, for the three instances; refused allocations and counts of zero.
#include <Platform/Math/Geometry2D.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/PointLists.h"
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace {
namespace Geometry2DCurves_test {

namespace {

using pz::Envelope;
using pz::Geometry2D;
using pz::Vec2;
using qortest::ScopedHeapFaults;

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned int kUnwritten = 77;

template <class T> constexpr bool kInt = std::is_same<T, int>::value;

template <class T> Vec2<T> P(double x, double y) { return Vec2<T>(T(x), T(y)); }
template <class T> std::vector<Vec2<T>> Pts(qortest::Points points) { return qortest::PointList<T>(points); }

// int is compared exactly, float to 1e-4 of the magnitude (at least 1e-4), double to 1e-9.
template <class T> double Slack(double magnitude)
{
    if (std::is_same<T, int>::value)
        return 0.0;
    const double rel = std::is_same<T, float>::value ? 1e-4 : 1e-9;
    return rel * std::max(1.0, std::fabs(magnitude));
}

#define EXPECT_POINT(T, ex, ey, actual)                                                                           \
    do {                                                                                                          \
        const auto got_ = (actual);                                                                               \
        EXPECT_NEAR(double(ex), double(got_.x), Slack<T>(ex)) << "x of (" << got_.x << ", " << got_.y << ")";    \
        EXPECT_NEAR(double(ey), double(got_.y), Slack<T>(ey)) << "y of (" << got_.x << ", " << got_.y << ")";    \
    } while (0)

template <class T> class CurvesTyped : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(CurvesTyped, Instances);

// ---- Points of a Bezier curve ----

TYPED_TEST(CurvesTyped, BezierPointTruncatesEveryIntLevel)
{
    using T = TypeParam;
    const auto V = Pts<T>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    const bool isInt = std::is_same<T, int>::value;
    // int: (2, 7) and (7, 7) one level up, then 4.5 truncated.
    EXPECT_POINT(T, isInt ? 4 : 5, isInt ? 7 : 7.5, Geometry2D<T>::BezierPoint(V.data(), 0.5));
    EXPECT_POINT(T, 0, 0, Geometry2D<T>::BezierPoint(V.data(), 0.0));
    EXPECT_POINT(T, 10, 0, Geometry2D<T>::BezierPoint(V.data(), 1.0));
    // Not clamped: t = 2 is 8 P3 - 12 P2 + 6 P1 - P0 in exact arithmetic.
    EXPECT_POINT(T, -40, -60, Geometry2D<T>::BZPoint(V.data(), 3, 2.0));
}

TYPED_TEST(CurvesTyped, BZPointHalvesAndDegreeBounds)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto V = Pts<T>({{0, 0}, {0, 8}, {8, 8}, {8, 0}});
    Vec2<T> left[6], right[6];
    EXPECT_POINT(T, 4, 6, G2::BZPoint(V.data(), 3, 0.5, left, right));
    const double L[4][2] = {{0, 0}, {0, 4}, {2, 6}, {4, 6}};
    const double R[4][2] = {{4, 6}, {6, 6}, {8, 4}, {8, 0}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_POINT(T, L[j][0], L[j][1], left[j]);
        EXPECT_POINT(T, R[j][0], R[j][1], right[j]);
    }
    // Degree 0 is its one point, also as both halves.
    EXPECT_POINT(T, 0, 8, G2::BZPoint(V.data() + 1, 0, 0.3, left, right));
    EXPECT_POINT(T, 0, 8, left[0]);
    EXPECT_POINT(T, 0, 8, right[0]);
    // Beyond the 6 x 6 table: (0, 0), neither half written.
    std::vector<Vec2<T>> seven(7, P<T>(3, 3));
    left[0] = right[0] = P<T>(kUnwritten, kUnwritten);
    EXPECT_POINT(T, 0, 0, G2::BZPoint(seven.data(), 6, 0.5, left, right));
    EXPECT_POINT(T, 0, 0, G2::BZPoint(seven.data(), -1, 0.5, left, right));
    EXPECT_POINT(T, kUnwritten, kUnwritten, left[0]);
    EXPECT_POINT(T, kUnwritten, kUnwritten, right[0]);
}

// ---- The nearest-point search ----

template <class W> std::vector<Vec2<W>> Work(std::initializer_list<double> ys, double x0 = 0.0, double step = 0.2)
{
    std::vector<Vec2<W>> w;
    for (double y : ys)
        w.emplace_back(W(x0 + step * double(w.size())), W(y));
    return w;
}

TYPED_TEST(CurvesTyped, CrossingCountCountsChangesToAndFromZero)
{
    using G2 = Geometry2D<TypeParam>;
    using W = typename G2::TCurveWork;
    struct Case {
        std::initializer_list<double> ys;
        int degree, count;
    };
    const Case cases[] = {
        {{1, 0, -1}, 2, 2}, {{1, 1, 1}, 2, 0},      {{1, -1, 1, -1}, 3, 3}, {{0, 0, 0}, 2, 0},
        {{0, 2, 3}, 2, 1},  {{-1, 5, 7, 9}, 0, 0},  {{-1, 5, 7, 9}, 1, 1},  {{1, -1, 1, -1, 1, -1}, 5, 5},
    };
    for (const Case& c : cases) {
        const auto w = Work<W>(c.ys);
        EXPECT_EQ(c.count, G2::BZCrossingCount(w.data(), c.degree)) << c.degree << " " << *c.ys.begin();
    }
}

TYPED_TEST(CurvesTyped, IntSearchWorksInDouble)
{
    // The work polygon's abscissae 0.2 .. 0.8 and its coefficients survive in every instance.
    using G2 = Geometry2D<TypeParam>;
    static_assert(std::is_same<typename G2::TCurveWork, std::conditional_t<std::is_same<TypeParam, int>::value,
                                                                            double, TypeParam>>::value,
                  "int searches in double, float and double in their own type");
    const auto V = Pts<TypeParam>({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    auto* w = G2::BZConvertToBezierForm(P<TypeParam>(12, 5), V.data());
    ASSERT_NE(nullptr, w);
    // (B(t) - P) . B'(t) = 900 t - 360, in Bernstein form of degree 5.
    const double ys[6] = {-360, -180, 0, 180, 360, 540};
    using W = typename G2::TCurveWork;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(W(k / 5.0), w[k].x) << k;
        EXPECT_NEAR(ys[k], double(w[k].y), 1e-3) << k;
    }
    pzDeleteArray(w);
}

TYPED_TEST(CurvesTyped, FlatnessAndChordCrossing)
{
    using G2 = Geometry2D<TypeParam>;
    using W = typename G2::TCurveWork;
    // Exact in float too: the inner points lie on the chord, which crosses y = 0 at 0.5.
    const auto straight = Work<W>({-1, -0.5, 0, 0.5, 1, 1.5}, 0.0, 0.25);
    EXPECT_TRUE(G2::BZControlPolygonFlatEnough(straight.data(), 5));
    EXPECT_NEAR(0.5, G2::BZComputeXIntercept(straight.data(), 5), 1e-7);
    const auto bent = Work<W>({-1, 0.6, -0.2, 0.2, -0.6, 1});
    EXPECT_FALSE(G2::BZControlPolygonFlatEnough(bent.data(), 5));
    // A horizontal chord neither counts as flat nor divides by 0.
    const auto level = Work<W>({1, 2, 3, 2, 1, 1});
    EXPECT_FALSE(G2::BZControlPolygonFlatEnough(level.data(), 5));
    EXPECT_NEAR(0.5, G2::BZComputeXIntercept(level.data(), 5), 1e-7);
    EXPECT_FALSE(G2::BZControlPolygonFlatEnough(straight.data(), 0));
    EXPECT_EQ(W(0), W(G2::BZComputeXIntercept(straight.data(), 0)));
}

TYPED_TEST(CurvesTyped, SubdivisionStopsAtDepth64WhateverItsSignChanges)
{
    using G2 = Geometry2D<TypeParam>;
    using W = typename G2::TCurveWork;
    // Two sign changes, roots near 0.42 and 0.58.
    const std::initializer_list<double> ys = {1, -1, -1, -1, -1, 1};
    double roots[G2::kBZMaxRoots + 2];
    auto w = Work<W>(ys, 0.4, 0.04);
    ASSERT_EQ(2, G2::BZRecursiveSubDivide(w.data(), 5, roots, 0));
    EXPECT_GT(roots[0], 0.4);
    EXPECT_LT(roots[0], 0.5);
    EXPECT_GT(roots[1], 0.5);
    EXPECT_LT(roots[1], 0.6);
    // At the bound the polygon is one root, the middle of its abscissae.
    w = Work<W>(ys, 0.4, 0.04);
    ASSERT_EQ(1, G2::BZRecursiveSubDivide(w.data(), 5, roots, 64));
    EXPECT_NEAR(0.5, roots[0], 1e-7);
    // A shorter polygon's middle comes from its own last point, not from a sixth one past it.
    auto quadratic = Work<W>({1, -1, 1}, 0.2, 0.1);
    ASSERT_EQ(1, G2::BZRecursiveSubDivide(quadratic.data(), 2, roots, 64));
    EXPECT_NEAR(0.3, roots[0], 1e-7);
    // No sign change: no root at any depth; degrees beyond the table: none either.
    const auto positive = Work<W>({1, 2, 3, 4, 5, 6});
    auto copy = positive;
    EXPECT_EQ(0, G2::BZRecursiveSubDivide(copy.data(), 5, roots, 64));
    w = Work<W>(ys, 0.4, 0.04);
    EXPECT_EQ(0, G2::BZRecursiveSubDivide(w.data(), 0, roots, 0));
    std::vector<Vec2<W>> seven(7, Vec2<W>(W(0.5), W(-1)));
    seven[6].y = W(1);
    EXPECT_EQ(0, G2::BZRecursiveSubDivide(seven.data(), 6, roots, 0));
}

TYPED_TEST(CurvesTyped, SubdivisionWritesAtMostSixRoots)
{
    // Halving makes coefficients exactly 0, which count in both halves: this quintic reports six.
    using G2 = Geometry2D<TypeParam>;
    using W = typename G2::TCurveWork;
    auto w = Work<W>({0, -0.5, 1, -1, 0.5, 0});
    double roots[G2::kBZMaxRoots + 2];
    roots[G2::kBZMaxRoots] = roots[G2::kBZMaxRoots + 1] = -7.0;
    const int n = G2::BZRecursiveSubDivide(w.data(), 5, roots, 0);
    EXPECT_EQ(G2::kBZMaxRoots, n);
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(roots[i], 0.0);
        EXPECT_LE(roots[i], 1.0);
    }
    EXPECT_EQ(-7.0, roots[G2::kBZMaxRoots]);
}

TYPED_TEST(CurvesTyped, NearestPointOfACubic)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const bool isInt = std::is_same<T, int>::value;
    const auto arch = Pts<T>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_POINT(T, 0, 0, G2::BZCubicBezierPoint(arch.data(), P<T>(0, 0)));
    EXPECT_POINT(T, 10, 0, G2::BZCubicBezierPoint(arch.data(), P<T>(10, 0)));
    // Above the top the nearest point is the apex at t = 0.5, for int the truncated (4, 7), which
    // a search in int coordinates (abscissae truncated to 0) would not find.
    EXPECT_POINT(T, isInt ? 4 : 5, isInt ? 7 : 7.5, G2::BZCubicBezierPoint(arch.data(), P<T>(5, 20)));
    // Beyond an end the end wins.
    EXPECT_POINT(T, 0, 0, G2::BZCubicBezierPoint(arch.data(), P<T>(-3, -4)));
    const auto straight = Pts<T>({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    const Vec2<T> q = G2::BZCubicBezierPoint(straight.data(), P<T>(12, 5));
    EXPECT_NEAR(12.0, double(q.x), isInt ? 1.0 : 1e-3);
    EXPECT_EQ(T(0), q.y);
}

// The search against a dense sampling of the curve: never farther from P than the best sample
// (float by its precision, int by the truncation of its point).
TYPED_TEST(CurvesTyped, NearestPointBeatsDenseSampling)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto V = Pts<T>({{0, 0}, {40, 120}, {120, -60}, {160, 40}});
    const auto Vd = Pts<double>({{0, 0}, {40, 120}, {120, -60}, {160, 40}});
    const double slack = std::is_same<T, int>::value ? 5.0 : std::is_same<T, float>::value ? 1e-2 : 1e-7;
    for (int px = -20; px <= 180; px += 20) {
        for (int py = -60; py <= 120; py += 30) {
            double sampled = 1e300;
            for (int k = 0; k <= 20000; ++k) {
                const Vec2<double> s = Geometry2D<double>::BezierPoint(Vd.data(), k / 20000.0);
                sampled = std::min(sampled, std::hypot(s.x - px, s.y - py));
            }
            const Vec2<T> q = G2::BZCubicBezierPoint(V.data(), P<T>(px, py));
            EXPECT_LE(std::hypot(double(q.x) - px, double(q.y) - py), sampled + slack) << px << ", " << py;
        }
    }
}

TYPED_TEST(CurvesTyped, ConvertedFormFromTheHeapAndRefused)
{
    using G2 = Geometry2D<TypeParam>;
    const auto V = Pts<TypeParam>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    qortest::ScopedCaptureLog log; // each refusal logs the manager's out-of-memory line
    const long before = this->Mem()->GetCurrentAllocSize();
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_EQ(nullptr, G2::BZConvertToBezierForm(P<TypeParam>(1, 1), V.data()));
        EXPECT_EQ(1u, faults.Refused());
    }
    EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize());
}

// Each flatness array refused in turn: that test answers not flat, the search halves further and
// still finds the point, and nothing stays allocated.
TYPED_TEST(CurvesTyped, RefusedFlatnessArrayMeansNotFlat)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    using W = typename G2::TCurveWork;
    qortest::ScopedCaptureLog log;
    const auto straight = Work<W>({-1, -0.5, 0, 0.5, 1, 1.5}, 0.0, 0.25);
    {
        const long before = this->Mem()->GetCurrentAllocSize();
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(G2::BZControlPolygonFlatEnough(straight.data(), 5));
        EXPECT_EQ(1u, faults.Refused());
        EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize());
    }
    const auto V = Pts<T>({{0, 0}, {40, 120}, {120, -60}, {160, 40}});
    const Vec2<T> expected = G2::BZCubicBezierPoint(V.data(), P<T>(60, 80));
    unsigned int refusals = 0;
    for (uint64 k = 1;; ++k) {
        const long before = this->Mem()->GetCurrentAllocSize();
        Vec2<T> q;
        uint64 refused;
        {
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(k));
            q = G2::BZCubicBezierPoint(V.data(), P<T>(60, 80));
            refused = faults.Refused();
        }
        EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize()) << "refusing request " << k;
        if (refused == 0)
            break;
        ++refusals;
        EXPECT_NEAR(double(expected.x), double(q.x), kInt<T> ? 1.0 : 1e-3) << k;
        EXPECT_NEAR(double(expected.y), double(q.y), kInt<T> ? 1.0 : 1e-3) << k;
    }
    EXPECT_GT(refusals, 0u);
}

// ---- Bezier chains ----

TYPED_TEST(CurvesTyped, ChainsExamineWholePiecesOnly)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    // Piece 0 along y = 0 from x = 0 to 30, piece 1 along x = 30 up to y = 30.
    const auto chain = Pts<T>({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {30, 20}, {30, 30}});
    struct Case {
        unsigned int count;
        double px, py;
        bool on;                 // within 2
        unsigned int pieceStart; // kUnwritten: left alone
        double qx, qy;
    };
    const Case cases[] = {
        {7, 31, 25, true, 3, 30, 25},   {7, 15, 1, true, 0, 15, 0},     {6, 31, 25, false, 0, 30, 0},
        {4, 15, -1, true, 0, 15, 0},    {3, 15, 0, false, kUnwritten, 0, 0}, {0, 0, 0, false, kUnwritten, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        unsigned int start = kUnwritten;
        EXPECT_EQ(c.on, G2::PointOnBezier(chain.data(), c.count, P<T>(c.px, c.py), T(2)));
        // A negative tolerance counts as its magnitude.
        EXPECT_EQ(c.on, G2::PointOnBezier(chain.data(), c.count, P<T>(c.px, c.py), T(-2)));
        const Vec2<T> q = G2::BezierPoint(chain.data(), c.count, P<T>(c.px, c.py), &start);
        EXPECT_NEAR(c.qx, double(q.x), kInt<T> ? 1.0 : 1e-3);
        EXPECT_NEAR(c.qy, double(q.y), kInt<T> ? 1.0 : 1e-3);
        EXPECT_EQ(c.pieceStart, start);
    }
    // The shared end is as near to both pieces: the earlier keeps it.
    unsigned int start = kUnwritten;
    EXPECT_POINT(T, 30, 0, G2::BezierPoint(chain.data(), 7, P<T>(40, -10), &start));
    EXPECT_EQ(0u, start);
}

class CurvesInt : public qortest::PlatformTest {};

TEST_F(CurvesInt, ChainToleranceOfIntMinDoesNotOverflow)
{
    const auto chain = Pts<int>({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    EXPECT_TRUE(Geometry2D<int>::PointOnBezier(chain.data(), 4, P<int>(1000, 1000), INT_MIN));
    EXPECT_FALSE(Geometry2D<int>::PointOnBezier(chain.data(), 4, P<int>(1000, 1000), 0));
}

TYPED_TEST(CurvesTyped, TangentControlPoints)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const bool isInt = std::is_same<T, int>::value;
    Vec2<T> before, after;
    // On the line: l0 = 3 and l1 = 6 of L = 9, a third of each.
    G2::ComputeBezierTangent(P<T>(0, 0), P<T>(9, 0), P<T>(3, 0), before, after, 3, false);
    EXPECT_POINT(T, 2, 0, before);
    EXPECT_POINT(T, 5, 0, after);
    // equal: both at the mean, (1 + 2) / 2.
    G2::ComputeBezierTangent(P<T>(0, 0), P<T>(9, 0), P<T>(3, 0), before, after, 3, true);
    EXPECT_POINT(T, isInt ? 1 : 1.5, 0, before);
    EXPECT_POINT(T, isInt ? 4 : 4.5, 0, after);
    // Off the line, parallel to p0->p1 through p2: l0 = 5, l1 = sqrt(65) (int: rounded to 8).
    G2::ComputeBezierTangent(P<T>(0, 0), P<T>(10, 0), P<T>(3, 4), before, after, 1, false);
    EXPECT_POINT(T, -2, 4, before);
    EXPECT_POINT(T, isInt ? 11 : 3 + std::sqrt(65.0), 4, after);
    // p0 == p1 and degree 0 put both on p2; p2 may be one of the outputs.
    Vec2<T> p2 = P<T>(7, 8);
    G2::ComputeBezierTangent(P<T>(1, 1), P<T>(1, 1), p2, p2, after, 3, false);
    EXPECT_POINT(T, 7, 8, p2);
    EXPECT_POINT(T, 7, 8, after);
    G2::ComputeBezierTangent(P<T>(0, 0), P<T>(9, 0), P<T>(3, 0), before, after, 0, false);
    EXPECT_POINT(T, 3, 0, before);
    EXPECT_POINT(T, 3, 0, after);
}

TYPED_TEST(CurvesTyped, PolylineToBezierMovesOnlyInnerControlPoints)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const bool isInt = std::is_same<T, int>::value;
    // On-curve (0, 0), (30, 40), (60, 0): the points next to (30, 40) go along x, 50 / 3 away.
    const auto original = Pts<T>({{0, 0}, {2, 2}, {3, 3}, {30, 40}, {5, 5}, {6, 6}, {60, 0}, {7, 7}, {8, 8}, {90, 0}});
    auto v = original;
    G2::PolylineToBezier(v.data(), 7);
    for (unsigned int i : {0u, 1u, 3u, 5u, 6u, 7u})
        EXPECT_POINT(T, double(original[i].x), double(original[i].y), v[i]);
    EXPECT_POINT(T, isInt ? 13 : 30 - 50 / 3.0, 40, v[2]);
    EXPECT_POINT(T, isInt ? 46 : 30 + 50 / 3.0, 40, v[4]);
    // Six points or fewer change nothing; ten points reach the control points around index 6 too.
    for (unsigned int count : {0u, 1u, 2u, 3u, 6u}) {
        v = original;
        G2::PolylineToBezier(v.data(), count);
        for (unsigned int i = 0; i < v.size(); ++i)
            EXPECT_POINT(T, double(original[i].x), double(original[i].y), v[i]);
    }
    v = original;
    G2::PolylineToBezier(v.data(), 10);
    EXPECT_NE(original[5].x, v[5].x);
    EXPECT_NE(original[7].x, v[7].x);
    EXPECT_POINT(T, double(original[8].x), double(original[8].y), v[8]);
}

TYPED_TEST(CurvesTyped, EllipseToBezierChain)
{
    using T = TypeParam;
    const bool isInt = std::is_same<T, int>::value;
    const auto R = Pts<T>({{0, 0}, {10, 0}, {10, 20}, {0, 20}});
    Vec2<T> out[13];
    Geometry2D<T>::EllipseToBezier(R.data(), out);
    struct Expected {
        int i;
        double x, y, ix, iy; // double and float, then int
    };
    const Expected table[] = {
        {0, 0, 10, 0, 10},   {1, 0, 15.522847498308, 0, 15},    {2, 2.238576250846, 20, 2, 20},
        {3, 5, 20, 5, 20},   {4, 7.761423749154, 20, 7, 20},    {5, 10, 15.522847498308, 10, 15},
        {6, 10, 10, 10, 10}, {7, 10, 4.477152501692, 10, 4},    {8, 7.761423749154, 0, 7, 0},
        {9, 5, 0, 5, 0},     {10, 2.238576250846, 0, 2, 0},     {11, 0, 4.477152501692, 0, 4},
        {12, 0, 10, 0, 10},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.i);
        EXPECT_POINT(T, isInt ? e.ix : e.x, isInt ? e.iy : e.y, out[e.i]);
    }
}

// ---- Splines ----

TYPED_TEST(CurvesTyped, SplineThroughThreePoints)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const bool isInt = std::is_same<T, int>::value;
    const auto a = Pts<T>({{0, 0}, {1, 1}, {2, 0}});
    Vec2<T> b[2], c[3], d[2];
    G2::GenerateSpline(a.data(), b, c, d, 3);
    // int goes on from the truncated c_1 = -1: b_1 = -1/3 and d_1 = 1/3 truncate to 0.
    EXPECT_POINT(T, 1, isInt ? 1 : 1.5, b[0]);
    EXPECT_POINT(T, 1, 0, b[1]);
    EXPECT_POINT(T, 0, 0, c[0]);
    EXPECT_POINT(T, 0, isInt ? -1 : -1.5, c[1]);
    EXPECT_POINT(T, 0, 0, c[2]);
    EXPECT_POINT(T, 0, isInt ? 0 : -0.5, d[0]);
    EXPECT_POINT(T, 0, isInt ? 0 : 0.5, d[1]);
    EXPECT_POINT(T, isInt ? 0 : 0.5, isInt ? 0 : 0.6875, G2::SplinePoint(a.data(), b, c, d, 0, 0.5));
    if (!isInt) {
        // Every segment ends exactly on the next data point.
        EXPECT_EQ(a[1], G2::SplinePoint(a.data(), b, c, d, 0, 1.0));
        EXPECT_EQ(a[2], G2::SplinePoint(a.data(), b, c, d, 1, 1.0));
    }
}

TYPED_TEST(CurvesTyped, SplineOfTwoPointsIsStraightAndOfOneUnwritten)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto a = Pts<T>({{2, 3}, {8, -1}});
    const Vec2<T> mark = P<T>(kUnwritten, kUnwritten);
    Vec2<T> b[1] = {mark}, c[2] = {mark, mark}, d[1] = {mark};
    G2::GenerateSpline(a.data(), b, c, d, 2);
    EXPECT_POINT(T, 6, -4, b[0]);
    EXPECT_POINT(T, 0, 0, c[0]);
    EXPECT_POINT(T, 0, 0, c[1]);
    EXPECT_POINT(T, 0, 0, d[0]);
    b[0] = c[0] = c[1] = d[0] = mark;
    G2::GenerateSpline(a.data(), b, c, d, 1);
    EXPECT_EQ(mark, b[0]);
    EXPECT_EQ(mark, c[0]);
    EXPECT_EQ(mark, d[0]);
}

// Each of the four work arrays refused in turn: nothing written, nothing left allocated.
TYPED_TEST(CurvesTyped, RefusedSplineWorkArrayWritesNothing)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto a = Pts<T>({{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}});
    const Vec2<T> mark = P<T>(kUnwritten, kUnwritten);
    qortest::ScopedCaptureLog log;
    unsigned int refusals = 0;
    for (uint64 k = 1;; ++k) {
        std::vector<Vec2<T>> b(4, mark), c(5, mark), d(4, mark);
        const long before = this->Mem()->GetCurrentAllocSize();
        uint64 refused;
        {
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(k));
            G2::GenerateSpline(a.data(), b.data(), c.data(), d.data(), 5);
            refused = faults.Refused();
        }
        EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize()) << "refusing request " << k;
        if (refused == 0) {
            EXPECT_NE(mark, b[3]);
            EXPECT_EQ(P<T>(0, 0), c[4]);
            EXPECT_NE(mark, d[3]);
            break;
        }
        ++refusals;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(mark, b[i]) << k;
            EXPECT_EQ(mark, d[i]) << k;
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mark, c[i]) << k;
    }
    EXPECT_EQ(4u, refusals);
}

// A count of 0 reads and writes nothing: null arrays would fault at the first access.
TYPED_TEST(CurvesTyped, CountOfZeroReadsAndWritesNothing)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const Vec2<T>* none = nullptr;
    G2::GenerateSpline(none, nullptr, nullptr, nullptr, 0);
    unsigned int segment = kUnwritten;
    EXPECT_POINT(T, 0, 0, G2::SplinePoint(none, none, none, none, 0u, P<T>(1, 1), &segment));
    EXPECT_EQ(kUnwritten, segment);
    EXPECT_FALSE(G2::PointOnSpline(none, none, none, none, 0, P<T>(0, 0), T(5)));
    G2::EllipseToPolygon(Envelope<T>(T(-10), T(-5), T(10), T(5), false), nullptr, 0);
    G2::CircleToPolygon(P<T>(0, 0), T(10), nullptr, 0);
    EXPECT_POINT(T, 0, 0, G2::BezierPoint(none, 0u, P<T>(1, 1), &segment));
    EXPECT_FALSE(G2::PointOnBezier(none, 0, P<T>(1, 1), T(5)));
    G2::PolylineToBezier(nullptr, 0);
    EXPECT_EQ(kUnwritten, segment);
}

TYPED_TEST(CurvesTyped, NearestSplinePointOnSampledChords)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto a = Pts<T>({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    Vec2<T> b[3], c[4], d[3];
    G2::GenerateSpline(a.data(), b, c, d, 4);
    for (unsigned int i = 0; i < 3; ++i) {
        unsigned int segment = kUnwritten;
        EXPECT_EQ(a[i], G2::SplinePoint(a.data(), b, c, d, 4u, a[i], &segment)) << i;
        EXPECT_EQ(i, segment);
    }
    // t = 1 is never sampled: the last data point is met on the chord ending at S_2(0.98).
    unsigned int segment = kUnwritten;
    const Vec2<T> last = G2::SplinePoint(a.data(), b, c, d, 4u, a[3], &segment);
    EXPECT_EQ(2u, segment);
    double t = 0.0;
    for (int k = 0; k < 49; ++k)
        t += 0.02;
    // int: its rounded distances tie with a point inside that chord, which is met first.
    if (!kInt<T>) {
        EXPECT_EQ(G2::SplinePoint(a.data(), b, c, d, 2, t), last);
    }
    EXPECT_LE(G2::Distance(G2::SplinePoint(a.data(), b, c, d, 2, t), last), typename G2::TDistance(1));
    EXPECT_NE(a[3], last);
    // One point: (0, 0), segment left alone.
    segment = kUnwritten;
    EXPECT_POINT(T, 0, 0, G2::SplinePoint(a.data(), b, c, d, 1u, a[0], &segment));
    EXPECT_EQ(kUnwritten, segment);
}

TYPED_TEST(CurvesTyped, PointOnSplineWithinTheMagnitudeOfTolerance)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto a = Pts<T>({{0, 0}, {100, 0}, {200, 0}});
    Vec2<T> b[2], c[3], d[2];
    G2::GenerateSpline(a.data(), b, c, d, 3);
    EXPECT_TRUE(G2::PointOnSpline(a.data(), b, c, d, 3, P<T>(150, 3), T(3)));
    EXPECT_TRUE(G2::PointOnSpline(a.data(), b, c, d, 3, P<T>(150, 3), T(-3)));
    EXPECT_FALSE(G2::PointOnSpline(a.data(), b, c, d, 3, P<T>(150, 4), T(3)));
    // The chord from S_1(0.98) to the last point is not examined.
    EXPECT_FALSE(G2::PointOnSpline(a.data(), b, c, d, 3, P<T>(199.5, 0), T(0)));
    EXPECT_FALSE(G2::PointOnSpline(a.data(), b, c, d, 1, a[0], T(3)));
}

// ---- Circles and ellipses ----

TYPED_TEST(CurvesTyped, EllipsePointTurnsClockwiseFromTheTop)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const Envelope<T> E(T(-10), T(-5), T(10), T(5), false);
    const Envelope<T> flipped(T(10), T(5), T(-10), T(-5), false);
    EXPECT_POINT(T, 0, 5, G2::EllipsePoint(E, 0.0));
    EXPECT_POINT(T, 10, 0, G2::EllipsePoint(E, kPi / 2));
    EXPECT_POINT(T, 0, -5, G2::EllipsePoint(E, kPi));
    EXPECT_POINT(T, 10, 0, G2::EllipsePoint(flipped, kPi / 2));
    const Vec2<T> q = G2::EllipsePoint(Envelope<T>(T(0), T(0), T(200), T(100), false), kPi / 4);
    EXPECT_NEAR(100 + 100 * std::sqrt(0.5), double(q.x), 1.0);
    EXPECT_NEAR(50 + 50 * std::sqrt(0.5), double(q.y), 1.0);
    Vec2<T> ring[5];
    G2::EllipseToPolygon(E, ring, 5);
    const double expected[5][2] = {{0, 5}, {10, 0}, {0, -5}, {-10, 0}, {0, 5}};
    for (int k = 0; k < 5; ++k)
        EXPECT_POINT(T, expected[k][0], expected[k][1], ring[k]);
    EXPECT_EQ(ring[0], ring[4]);
}

TYPED_TEST(CurvesTyped, PolygonsOfOneAndTwoPoints)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const Envelope<T> E(T(-10), T(-5), T(10), T(5), false);
    const Vec2<T> mark = P<T>(kUnwritten, kUnwritten);
    Vec2<T> out[3] = {mark, mark, mark};
    G2::EllipseToPolygon(E, out, 1);
    G2::CircleToPolygon(P<T>(0, 0), T(10), out, 1);
    EXPECT_EQ(mark, out[0]);
    G2::EllipseToPolygon(E, out, 2);
    EXPECT_POINT(T, 0, 5, out[0]);
    EXPECT_POINT(T, 0, 5, out[1]);
    EXPECT_EQ(mark, out[2]);
    G2::CircleToPolygon(P<T>(1, 2), T(10), out, 2);
    EXPECT_POINT(T, 11, 2, out[0]);
    EXPECT_POINT(T, 11, 2, out[1]);
}

TYPED_TEST(CurvesTyped, CircleToPolygonCounterClockwiseFromTheRight)
{
    using T = TypeParam;
    Vec2<T> ring[5];
    Geometry2D<T>::CircleToPolygon(P<T>(0, 0), T(10), ring, 5);
    const double expected[5][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}};
    for (int k = 0; k < 5; ++k)
        EXPECT_POINT(T, expected[k][0], expected[k][1], ring[k]);
}

TEST_F(CurvesInt, EllipsePointBeyondTwoToTheTwentyOne)
{
    // Engine coordinates: the scaled values are held in 64 bits, so the points stay exact.
    const Envelope<int> E(-500000000, -300000000, 500000000, 300000000, false);
    EXPECT_EQ(Vec2<int>(0, 300000000), Geometry2D<int>::EllipsePoint(E, 0.0));
    EXPECT_EQ(Vec2<int>(500000000, 0), Geometry2D<int>::EllipsePoint(E, kPi / 2));
    EXPECT_EQ(Vec2<int>(0, -300000000), Geometry2D<int>::EllipsePoint(E, kPi));
    // The whole int range: semi-axes near 2^31, saturated where the point passes the limits.
    const Envelope<int> all(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false);
    EXPECT_EQ(Vec2<int>(-1, INT_MAX), Geometry2D<int>::EllipsePoint(all, 0.0));
    EXPECT_EQ(Vec2<int>(INT_MAX, -1), Geometry2D<int>::EllipsePoint(all, kPi / 2));
}

TYPED_TEST(CurvesTyped, ExactEllipsePointAlongTheRay)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const bool isInt = std::is_same<T, int>::value;
    const auto R = Pts<T>({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    struct Case {
        double px, py, x, y;
    };
    // (16, 7): slope 1/3, X = 8.3205, Y = 2.7735 (int truncated to (18, 7)).
    const Case cases[] = {
        {20, 5, 20, 5},   {10, 100, 10, 10},   {10, 5, 10, 10},    {10, -3, 10, 0},
        {0, 5, 0, 5},     {30, 5, 20, 5},      {16, 7, isInt ? 18 : 10 + 300 / std::sqrt(1300.0),
                                                  isInt ? 7 : 5 + 100 / std::sqrt(1300.0)},
        {4, 3, isInt ? 1 : 10 - 300 / std::sqrt(1300.0), isInt ? 2 : 5 - 100 / std::sqrt(1300.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << ", " << c.py);
        EXPECT_POINT(T, c.x, c.y, G2::ExactEllipsePoint(R.data(), P<T>(c.px, c.py)));
    }
    // No width and no height: the centre; no height: the ends of the flat ellipse.
    const auto dot = Pts<T>({{4, 4}, {4, 4}, {4, 4}, {4, 4}});
    EXPECT_POINT(T, 4, 4, G2::ExactEllipsePoint(dot.data(), P<T>(9, 4)));
    EXPECT_POINT(T, 4, 4, G2::ExactEllipsePoint(dot.data(), P<T>(9, 9)));
    const auto flat = Pts<T>({{0, 4}, {0, 4}, {20, 4}, {0, 4}});
    EXPECT_POINT(T, 20, 4, G2::ExactEllipsePoint(flat.data(), P<T>(30, 4)));
    EXPECT_POINT(T, 10, 4, G2::ExactEllipsePoint(flat.data(), P<T>(30, 9)));
}

TEST(CurvesDouble, ExactEllipsePointOfASlopeBeyondDouble)
{
    // The slope's square, or the slope itself, overflows: the vertex above or below, not NaN.
    const auto R = Pts<double>({{-10, -5}, {0, 0}, {10, 5}, {0, 0}});
    const Vec2<double> q = Geometry2D<double>::ExactEllipsePoint(R.data(), Vec2<double>(1e-300, 100));
    EXPECT_EQ(0.0, q.x);
    EXPECT_EQ(5.0, q.y);
    const Vec2<double> r = Geometry2D<double>::ExactEllipsePoint(R.data(), Vec2<double>(-1e-300, -1e200));
    EXPECT_EQ(0.0, r.x);
    EXPECT_EQ(-5.0, r.y);
}

TYPED_TEST(CurvesTyped, InsideAndOnTheEllipse)
{
    using T = TypeParam;
    using G2 = Geometry2D<T>;
    const auto R = Pts<T>({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    for (const auto& p : Pts<T>({{10, 5}, {0, 5}, {20, 5}, {10, 0}, {10, 10}, {15, 6}}))
        EXPECT_TRUE(G2::PointInEllipse(R.data(), p)) << p.x << ", " << p.y;
    for (const auto& p : Pts<T>({{20, 10}, {0, 0}, {21, 5}, {10, 11}, {19, 8}}))
        EXPECT_FALSE(G2::PointInEllipse(R.data(), p)) << p.x << ", " << p.y;
    // Along the ray: (18, 8) is its own radial point, (16, 7) is 2.45 from (18.3, 7.8) (int: 2
    // from (18, 7)).
    EXPECT_TRUE(G2::PointOnEllipse(R.data(), P<T>(18, 8), T(0)));
    EXPECT_TRUE(G2::PointInEllipse(R.data(), P<T>(18, 8)));
    EXPECT_FALSE(G2::PointOnEllipse(R.data(), P<T>(16, 7), T(1)));
    EXPECT_TRUE(G2::PointOnEllipse(R.data(), P<T>(16, 7), T(3)));
    EXPECT_TRUE(G2::PointOnEllipse(R.data(), P<T>(20, 5), T(0)));
}

} // namespace

} // namespace Geometry2DCurves_test
} // namespace
