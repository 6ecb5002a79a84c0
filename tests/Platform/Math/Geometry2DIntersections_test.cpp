#include <Platform/Math/Geometry2D.h>
#include "support/MathPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <iomanip>
#include <ostream>
#include <random>

namespace {
namespace Geometry2DIntersections_test {

namespace {

using pz::Vec2;

using int128 = __int128;
using G = pz::Geometry2D<int>;
using Vi = Vec2<int>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// How far a result may lie from the exact value: the int instance is checked exactly.
template <class T> double Slack() { return 0.0; }
template <> double Slack<float>() { return 1e-5; }
template <> double Slack<double>() { return 1e-12; }

template <class T> Vec2<T> P(double x, double y) { return Vec2<T>(T(x), T(y)); }

template <class T> void ExpectPoint(const Vec2<T>& v, double x, double y, const char* what)
{
    EXPECT_NEAR(double(v.x), x, Slack<T>()) << what;
    EXPECT_NEAR(double(v.y), y, Slack<T>()) << what;
}

// A point no operation computes, to see that an out-parameter was left alone.
template <class T> Vec2<T> Untouched() { return P<T>(-77, 99); }

// ---- Behaviour the three instances share ----

template <class T> class Geometry2DCrossings : public ::testing::Test {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(Geometry2DCrossings, Instances);

struct CrossCase {
    const char* what;
    double ax, ay, bx, by, cx, cy, dx, dy;
    int flags;      // of both SegmentsIntersection forms
    double ox, oy;  // the crossing, when flags != 8
};

// Parameters well inside [0, 1] or beyond [-1, 2], so that the int tolerance and the int box test
// decide as the floating tolerance does.
const CrossCase kCrossCases[] = {
    {"X", 0, 0, 4, 4, 0, 4, 4, 0, 6, 2, 2},
    {"T junction", 0, 0, 4, 0, 2, 0, 2, 3, 6, 2, 0},
    {"shared end point", 0, 0, 2, 2, 2, 2, 4, 0, 6, 2, 2},
    {"on the first only", 0, 0, 4, 4, -4, 8, -3, 7, 2, 2, 2},
    {"on the second only", -4, 8, -3, 7, 0, 0, 4, 4, 4, 2, 2},
    {"beyond both", 0, 0, 1, 1, 10, 0, 11, -1, 0, 5, 5},
    {"parallel", 0, 0, 2, 2, 0, 1, 2, 3, 8, 0, 0},
    {"collinear", 0, 0, 2, 2, 3, 3, 5, 5, 8, 0, 0},
    {"a point against a segment", 1, 1, 1, 1, 0, 0, 2, 2, 8, 0, 0},
};

TYPED_TEST(Geometry2DCrossings, SegmentsAndLinesCross)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    for (const CrossCase& k : kCrossCases) {
        const Vec2<T> a = P<T>(k.ax, k.ay), b = P<T>(k.bx, k.by), c = P<T>(k.cx, k.cy), d = P<T>(k.dx, k.dy);
        EXPECT_EQ(Geo::SegmentsIntersection(a, b, c, d), k.flags) << k.what;

        Vec2<T> out = Untouched<T>();
        EXPECT_EQ(Geo::SegmentsIntersection(a, b, c, d, out), k.flags) << k.what;
        Vec2<T> line = Untouched<T>();
        EXPECT_EQ(Geo::LinesIntersection(a, b, c, d, line), k.flags != 8) << k.what;
        if (k.flags == 8) {
            EXPECT_EQ(out, Untouched<T>()) << k.what;
            EXPECT_EQ(line, Untouched<T>()) << k.what;
        } else {
            ExpectPoint(out, k.ox, k.oy, k.what);
            ExpectPoint(line, k.ox, k.oy, k.what);
        }
    }
}

TYPED_TEST(Geometry2DCrossings, LinesCrossingAtOneOneIsExact)
{
    using T = TypeParam;
    Vec2<T> out;
    ASSERT_TRUE(pz::Geometry2D<T>::LinesIntersection(P<T>(0, 0), P<T>(2, 2), P<T>(0, 2), P<T>(2, 0), out));
    EXPECT_EQ(out, P<T>(1, 1));
    ASSERT_EQ(pz::Geometry2D<T>::SegmentsIntersection(P<T>(0, 0), P<T>(2, 2), P<T>(0, 2), P<T>(2, 0), out), 6);
    EXPECT_EQ(out, P<T>(1, 1));
}

struct AxisCase {
    const char* what;
    double ax, ay, bx, by, level, lo, hi;
    bool check, result, written;
    double cross; // the interpolated coordinate when written
};

// Written for the horizontal line at `level`; the vertical form runs the same case with x and y exchanged.
const AxisCase kAxisCases[] = {
    {"through the middle", 0, 0, 4, 4, 2, 0, 0, false, true, true, 2},
    {"at an end", 0, 0, 4, 4, 4, 0, 0, false, true, true, 4},
    {"downwards", 4, 4, 0, 0, 1, 0, 0, false, true, true, 1},
    {"above both ends", 0, 0, 4, 4, 5, 0, 0, false, false, false, 0},
    {"below both ends", 0, 0, 4, 4, -1, 0, 0, false, false, false, 0},
    {"parallel", 0, 1, 4, 1, 1, 0, 0, false, false, false, 0},
    {"in range, bounds reversed", 0, 0, 4, 4, 2, 3, 1, true, true, true, 2},
    {"on the range's bound", 0, 0, 4, 4, 2, 2, 5, true, true, true, 2},
    {"out of range, still written", 0, 0, 4, 4, 2, 5, 3, true, false, true, 2},
};

TYPED_TEST(Geometry2DCrossings, SegmentCrossesHorizontalAndVertical)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    for (const AxisCase& k : kAxisCases) {
        Vec2<T> h = Untouched<T>();
        EXPECT_EQ(Geo::SegmentIntersectionWithHorizontal(P<T>(k.ax, k.ay), P<T>(k.bx, k.by), T(k.level), T(k.lo),
                                                         T(k.hi), h, k.check),
                  k.result)
            << k.what;
        Vec2<T> v = Untouched<T>();
        EXPECT_EQ(Geo::SegmentIntersectionWithVertical(P<T>(k.ay, k.ax), P<T>(k.by, k.bx), T(k.level), T(k.lo),
                                                       T(k.hi), v, k.check),
                  k.result)
            << k.what;
        if (k.written) {
            ExpectPoint(h, k.cross, k.level, k.what);
            ExpectPoint(v, k.level, k.cross, k.what);
        } else {
            EXPECT_EQ(h, Untouched<T>()) << k.what;
            EXPECT_EQ(v, Untouched<T>()) << k.what;
        }
    }
}

TYPED_TEST(Geometry2DCrossings, RotateTurnsCounterClockwise)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    struct Case {
        const char* what;
        double px, py, angle, cx, cy, x, y;
    };
    const Case cases[] = {
        {"quarter turn", 10, 0, kPi / 2, 0, 0, 0, 10},
        {"quarter turn back", 0, 10, -kPi / 2, 0, 0, 10, 0},
        {"half turn about a centre", 12, 5, kPi, 2, 5, -8, 5},
        {"no turn", 7, -3, 0, 100, 100, 7, -3},
    };
    for (const Case& k : cases) {
        Vec2<T> p = P<T>(k.px, k.py);
        Geo::Rotate(p, k.angle, P<T>(k.cx, k.cy));
        ExpectPoint(p, k.x, k.y, k.what);
        Vec2<T> q = P<T>(k.px, k.py);
        Geo::Rotate(q, std::sin(k.angle), std::cos(k.angle), P<T>(k.cx, k.cy));
        EXPECT_EQ(q, p) << k.what;
    }
}

TYPED_TEST(Geometry2DCrossings, ScaleAndTranslate)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    const double factors[2] = {2.0, 0.5};
    Vec2<T> p = P<T>(4, 6);
    Geo::Scale(p, factors, P<T>(2, 2));
    EXPECT_EQ(p, P<T>(6, 4));

    p = P<T>(4, 6);
    Geo::ScaleX(p, 3.0, P<T>(1, 1));
    EXPECT_EQ(p, P<T>(10, 6));
    p = P<T>(4, 6);
    Geo::ScaleY(p, 3.0, P<T>(1, 1));
    EXPECT_EQ(p, P<T>(4, 16));

    const double offset[2] = {3.0, -4.0};
    p = P<T>(1, 2);
    Geo::Translate(p, offset);
    EXPECT_EQ(p, P<T>(4, -2));

    // Without factors or offsets the point stays as it is.
    p = P<T>(1, 2);
    Geo::Scale(p, nullptr, P<T>(0, 0));
    Geo::Translate(p, nullptr);
    EXPECT_EQ(p, P<T>(1, 2));
}

TYPED_TEST(Geometry2DCrossings, CirclePointAndTests)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    ExpectPoint(Geo::CirclePoint(P<T>(1, 2), T(10), 0.0), 11, 2, "angle 0");
    ExpectPoint(Geo::CirclePoint(P<T>(1, 2), T(10), kPi / 2), 1, 12, "angle pi/2");
    ExpectPoint(Geo::CirclePoint(P<T>(1, 2), T(10), kPi), -9, 2, "angle pi");

    struct Case {
        double radius, px, py, tolerance;
        bool in, on;
    };
    const Case cases[] = {
        {5, 3, 4, 0, true, true},     // exactly at the radius
        {4, 3, 4, 1, false, true},    // one beyond, within the tolerance
        {3, 3, 4, 1, false, false},
        {6, 3, 4, 1, true, true},
        {6, 3, 4, 0, true, false},
        {0, 0, 0, 0, true, true},     // the centre of an empty circle
        {-5, 3, 4, 0, false, false},  // a negative radius holds no point
        {-5, 0, 0, 5, false, true},   // |0 - (-5)| <= 5
        {5, 3, 4, -1, true, false},   // a negative tolerance accepts nothing
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Geo::PointInCircle(P<T>(0, 0), T(k.radius), P<T>(k.px, k.py)), k.in)
            << "radius " << k.radius << " point " << k.px << "," << k.py;
        EXPECT_EQ(Geo::PointOnCircle(P<T>(0, 0), T(k.radius), P<T>(k.px, k.py), T(k.tolerance)), k.on)
            << "radius " << k.radius << " point " << k.px << "," << k.py << " tolerance " << k.tolerance;
    }
}

// ---- Floating instances: the tolerance at the segment ends ----

template <class T> class Geometry2DFloating : public ::testing::Test {};
using FloatingInstances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Geometry2DFloating, FloatingInstances);

template <class T> double Eps();
template <> double Eps<float>() { return 1e-5; }
template <> double Eps<double>() { return 1e-9; }

TYPED_TEST(Geometry2DFloating, EndPointCrossingsCountWithinEps)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    const double eps = Eps<T>();
    // a-b along the x axis from 0 to 1, c-d upright through x = at: the parameter on a-b is at itself.
    struct Case {
        double at;
        int flags;
    };
    const Case cases[] = {
        {0.0, 6}, {1.0, 6}, {-eps / 2, 6}, {1.0 + eps / 2, 6}, {-eps * 2, 4}, {1.0 + eps * 2, 4},
    };
    for (const Case& k : cases) {
        const Vec2<T> a = P<T>(0, 0), b = P<T>(1, 0), c = P<T>(k.at, -1), d = P<T>(k.at, 1);
        EXPECT_EQ(Geo::SegmentsIntersection(a, b, c, d), k.flags) << "at " << k.at;
        Vec2<T> out;
        EXPECT_EQ(Geo::SegmentsIntersection(a, b, c, d, out), k.flags) << "at " << k.at;
        EXPECT_EQ(out, P<T>(k.at, 0)) << "at " << k.at;
    }
    // The end points of both segments meet.
    Vec2<T> out;
    EXPECT_EQ(Geo::SegmentsIntersection(P<T>(0, 0), P<T>(1, 1), P<T>(1, 1), P<T>(2, 0), out), 6);
    EXPECT_EQ(out, P<T>(1, 1));
}

TYPED_TEST(Geometry2DFloating, AlmostParallelWithinEps)
{
    using T = TypeParam;
    using Geo = pz::Geometry2D<T>;
    const double eps = Eps<T>();
    // The denominator is 2 x slope: below eps it counts as parallel.
    Vec2<T> out = Untouched<T>();
    EXPECT_EQ(Geo::SegmentsIntersection(P<T>(0, 0), P<T>(1, 0), P<T>(0, 1), P<T>(1, 1 + eps / 4), out), 8);
    EXPECT_FALSE(Geo::LinesIntersection(P<T>(0, 0), P<T>(1, 0), P<T>(0, 1), P<T>(1, 1 + eps / 4), out));
    EXPECT_EQ(out, Untouched<T>());
    EXPECT_TRUE(Geo::LinesIntersection(P<T>(0, 0), P<T>(1, 0), P<T>(0, 1), P<T>(1, 1 + eps * 4), out));

    out = Untouched<T>();
    // A segment rising less than eps does not cross a horizontal line.
    EXPECT_FALSE(Geo::SegmentIntersectionWithHorizontal(P<T>(0, 0), P<T>(1, eps / 2), T(0), T(0), T(0), out, false));
    EXPECT_FALSE(Geo::SegmentIntersectionWithVertical(P<T>(0, 0), P<T>(eps / 2, 1), T(0), T(0), T(0), out, false));
    EXPECT_EQ(out, Untouched<T>());
    EXPECT_TRUE(Geo::SegmentIntersectionWithHorizontal(P<T>(0, 0), P<T>(1, eps * 2), T(0), T(0), T(0), out, false));
    EXPECT_EQ(out, P<T>(0, 0));
}

// The float instance converts the offsets to float and adds in float: 2^-24 + 2^-50 becomes 2^-24,
// half a unit of 1.0f, so the sum ties to 1.0f, where a sum in double would round up.
TEST(Geometry2DFloat, TranslateAddsInFloat)
{
    const double offset[2] = {std::ldexp(1.0, -24) + std::ldexp(1.0, -50), 0.25};
    Vec2<float> p(1.0f, 3.0f);
    pz::Geometry2D<float>::Translate(p, offset);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 3.25f);
    ASSERT_NE(float(1.0 + offset[0]), 1.0f);
}

// ---- int instance: fixed point ----

TEST(Geometry2DInt, HorizontalAndVerticalRoundHalfAwayFromZero)
{
    struct Case {
        int ax, ay, bx, by, level;
        int cross;
    };
    const Case cases[] = {
        {0, 0, 3, 2, 1, 2},    // 1.5
        {0, 0, -3, 2, 1, -2},  // -1.5
        {0, 0, 1, 2, 1, 1},    // 0.5
        {0, 0, -1, 2, 1, -1},  // -0.5
        {0, 0, 1, -2, -1, 1},  // 0.5 from a negative denominator
        {0, 0, 1, 3, 1, 0},    // 0.33
        {0, 0, 2, 3, 1, 1},    // 0.67
        {0, 0, -2, 3, 1, -1},  // -0.67
        {10, 0, 13, 2, 1, 12}, // 11.5
    };
    for (const Case& k : cases) {
        Vi h(-77, 99), v(-77, 99);
        EXPECT_TRUE(G::SegmentIntersectionWithHorizontal(Vi(k.ax, k.ay), Vi(k.bx, k.by), k.level, 0, 0, h, false));
        EXPECT_EQ(h, Vi(k.cross, k.level)) << k.ax << "," << k.ay << " " << k.bx << "," << k.by;
        EXPECT_TRUE(G::SegmentIntersectionWithVertical(Vi(k.ay, k.ax), Vi(k.by, k.bx), k.level, 0, 0, v, false));
        EXPECT_EQ(v, Vi(k.level, k.cross)) << k.ax << "," << k.ay << " " << k.bx << "," << k.by;
    }

    // checkRange 5..3 rejects the crossing at x = 2 but writes it.
    Vi out;
    EXPECT_FALSE(G::SegmentIntersectionWithHorizontal(Vi(0, 0), Vi(3, 2), 1, 5, 3, out, true));
    EXPECT_EQ(out, Vi(2, 1));
}

// The 4-point form counts parameters from -1 to 2 as on the segment.
TEST(Geometry2DInt, FourPointToleranceIsOne)
{
    // a-b from (0,0) to (10,0), c-d upright through x = at from y0 to y0 + 10: ta = at / 10, tc = -y0 / 10.
    struct Case {
        int at, y0, flags;
    };
    const Case cases[] = {
        {5, -5, 6},   {-10, -5, 6}, {-11, -5, 4}, {20, -5, 6},  {21, -5, 4}, {5, 10, 6},
        {5, 11, 2},   {5, -20, 6},  {5, -21, 2},  {-11, 11, 0}, {15, -15, 6},
    };
    for (const Case& k : cases)
        EXPECT_EQ(G::SegmentsIntersection(Vi(0, 0), Vi(10, 0), Vi(k.at, k.y0), Vi(k.at, k.y0 + 10)), k.flags)
            << "at " << k.at << " from " << k.y0;
}

// The 5-point form rounds the crossing with 17 fractional bits and tests it against the boxes.
TEST(Geometry2DInt, FivePointDecidesOnTheRoundedPoint)
{
    struct Case {
        const char* what;
        int ax, ay, bx, by, cx, cy, dx, dy;
        int flags, ox, oy;
    };
    const Case cases[] = {
        // The crossing (3.2, 0) rounds onto b, so it counts as on a-b (parameter 1.07).
        {"rounded onto the end", 0, 0, 3, 0, 3, -1, 4, 4, 6, 3, 0},
        {"on the box border", 0, 0, 10, 0, 10, -5, 10, 5, 6, 10, 0},
        {"just past the box", 0, 0, 10, 0, 11, -5, 11, 5, 4, 11, 0},
        {"half rounds up", 0, 0, 1, 0, 0, -1, 1, 1, 6, 1, 0},
        {"half rounds down", 0, 0, -1, 0, 0, 1, -1, -1, 6, -1, 0},
        // A third of 3000 in 17 bits: 43690 / 131072 x 3000 = 999.98.
        {"a third", 0, 0, 3000, 0, 1000, -1, 1000, 1, 6, 1000, 0},
    };
    for (const Case& k : cases) {
        Vi out;
        EXPECT_EQ(G::SegmentsIntersection(Vi(k.ax, k.ay), Vi(k.bx, k.by), Vi(k.cx, k.cy), Vi(k.dx, k.dy), out), k.flags)
            << k.what;
        EXPECT_EQ(out, Vi(k.ox, k.oy)) << k.what;
    }
    // The floating instance decides on the parameter and leaves the first case to c-d only.
    Vec2<double> out;
    EXPECT_EQ(pz::Geometry2D<double>::SegmentsIntersection(Vec2<double>(0, 0), Vec2<double>(3, 0),
                                                           Vec2<double>(3, -1), Vec2<double>(4, 4), out),
              4);
}

// LinesIntersection rounds with 10 fractional bits.
TEST(Geometry2DInt, LinesIntersectionInTenBits)
{
    struct Case {
        int ax, ay, bx, by, cx, cy, dx, dy, ox, oy;
    };
    const Case cases[] = {
        {0, 0, 3000, 0, 1000, -1, 1000, 1, 999, 0}, // t = 341 / 1024: 999.02
        {0, 0, 1, 0, 0, -1, 1, 1, 1, 0},            // 0.5
        {0, 0, -1, 0, 0, 1, -1, -1, -1, 0},         // -0.5
        {0, 0, 3, 0, 3, -1, 4, 4, 3, 0},            // 3.2 (t = 1092 / 1024)
        {2, 2, 0, 0, 0, 2, 2, 0, 1, 1},
    };
    for (const Case& k : cases) {
        Vi out;
        EXPECT_TRUE(G::LinesIntersection(Vi(k.ax, k.ay), Vi(k.bx, k.by), Vi(k.cx, k.cy), Vi(k.dx, k.dy), out));
        EXPECT_EQ(out, Vi(k.ox, k.oy)) << k.ax << "," << k.ay << " " << k.bx << "," << k.by;
    }
}

TEST(Geometry2DInt, TransformationsInFixedPoint)
{
    Vi p(10, 0);
    G::Rotate(p, kPi / 2, Vi(0, 0)); // sine 1024, cosine truncated to 0
    EXPECT_EQ(p, Vi(0, 10));
    p = Vi(10000, 0);
    G::Rotate(p, kPi / 4, Vi(0, 0)); // 724 / 1024 x 10000 = 7070.3, not 7071.07
    EXPECT_EQ(p, Vi(7070, 7070));
    p = Vi(10000, 0);
    G::Rotate(p, 0.5, 0.5, Vi(0, 0));
    EXPECT_EQ(p, Vi(5000, 5000));

    struct Case {
        int v;
        double f;
        int scaled;
    };
    const Case scales[] = {
        {3, 0.5, 2},           // 1.5
        {-3, 0.5, -2},         // -1.5
        {3, 1.0 / 3, 1},       // 341 / 1024 x 3 = 0.999
        {1000, 1.0 / 3, 333},  // 333.01
        {1000, -0.001, -1},    // F = -1: -0.98
        {1000, 0.0009, 0},     // F = 0
    };
    for (const Case& k : scales) {
        Vi q(k.v + 100, 7);
        G::ScaleX(q, k.f, Vi(100, 0));
        EXPECT_EQ(q, Vi(100 + k.scaled, 7)) << k.v << " x " << k.f;
        q = Vi(7, k.v + 100);
        G::ScaleY(q, k.f, Vi(0, 100));
        EXPECT_EQ(q, Vi(7, 100 + k.scaled)) << k.v << " x " << k.f;
        const double factors[2] = {k.f, k.f};
        q = Vi(k.v, k.v);
        G::Scale(q, factors, Vi(0, 0));
        EXPECT_EQ(q, Vi(k.scaled, k.scaled)) << k.v << " x " << k.f;
    }

    struct Move {
        double offset;
        int moved;
    };
    const Move moves[] = {{0.5, 1}, {-0.5, -1}, {0.49, 0}, {-0.49, 0}, {1.5, 2}, {-2.5, -3}, {2.4, 2}};
    for (const Move& k : moves) {
        const double offset[2] = {k.offset, -k.offset};
        Vi q(10, 20);
        G::Translate(q, offset);
        EXPECT_EQ(q, Vi(10 + k.moved, 20 - k.moved)) << k.offset;
    }
}

TEST(Geometry2DInt, CirclesInFixedPoint)
{
    // cos 60 = 512 / 1024, sin 60 = 886 / 1024 (0.866 truncated).
    EXPECT_EQ(G::CirclePoint(Vi(0, 0), 1000, kPi / 3), Vi(500, 865));
    EXPECT_EQ(G::CirclePoint(Vi(-5, 5), 100, kPi / 3), Vi(45, 92));   // 50 and 86.52 rounded
    EXPECT_EQ(G::CirclePoint(Vi(0, 0), 1000, -kPi / 3), Vi(500, -865));

    // The rounded distance decides: sqrt(2) rounds to 1.
    EXPECT_TRUE(G::PointInCircle(Vi(0, 0), 1, Vi(1, 1)));
    EXPECT_FALSE(pz::Geometry2D<double>::PointInCircle(Vec2<double>(0, 0), 1, Vec2<double>(1, 1)));
    EXPECT_TRUE(G::PointOnCircle(Vi(0, 0), 4, Vi(3, 3), 0)); // 4.24 rounds to 4
}

// ---- int instance: engine coordinates ----

// The plain formulas, as references.

// 1024 or 131072 fixed point rounded back, halves away from zero.
template <int bits> int128 RoundBack(int128 v)
{
    const int128 half = int128(1) << (bits - 1);
    return v >= 0 ? (v + half) >> bits : -((half - v) >> bits);
}

int Saturated(int128 v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }

struct RefPoint {
    int128 x, y;
};

// The crossing along a-b with t = num 2^bits / den, evaluated exactly in 128 bits.
template <int bits> bool WideCrossing(const Vi& a, const Vi& b, const Vi& c, const Vi& d, RefPoint& r)
{
    const int128 one = int128(1) << bits;
    const int128 den = (int128(b.x) - a.x) * (int128(d.y) - c.y) - (int128(b.y) - a.y) * (int128(d.x) - c.x);
    const int128 num = (int128(a.y) - c.y) * (int128(d.x) - c.x) - (int128(d.y) - c.y) * (int128(a.x) - c.x);
    if (den == 0)
        return false;
    const int128 t = num * one / den;
    r = {RoundBack<bits>(b.x * t + a.x * (one - t)), RoundBack<bits>(a.y * (one - t) + b.y * t)};
    return true;
}

// The same in 64 bits; false where a product or sum overflows them (or the lines are parallel).
template <int bits> bool NarrowCrossing(const Vi& a, const Vi& b, const Vi& c, const Vi& d, RefPoint& r)
{
    const int64 one = int64(1) << bits;
    const int64 dx = int64(b.x) - a.x, dy = int64(b.y) - a.y, ex = int64(d.x) - c.x, ey = int64(d.y) - c.y;
    const int64 acx = int64(a.x) - c.x, acy = int64(a.y) - c.y;
    int64 p1, p2, den, num, scaled, bt, at, x, y, y1, y2;
    if (__builtin_mul_overflow(dx, ey, &p1) || __builtin_mul_overflow(dy, ex, &p2) ||
        __builtin_sub_overflow(p1, p2, &den) || den == 0)
        return false;
    if (__builtin_mul_overflow(acy, ex, &p1) || __builtin_mul_overflow(ey, acx, &p2) ||
        __builtin_sub_overflow(p1, p2, &num) || __builtin_mul_overflow(num, one, &scaled))
        return false;
    const int64 t = scaled / den;
    if (__builtin_mul_overflow(int64(b.x), t, &bt) || __builtin_mul_overflow(int64(a.x), one - t, &at) ||
        __builtin_add_overflow(bt, at, &x) || __builtin_mul_overflow(int64(a.y), one - t, &y1) ||
        __builtin_mul_overflow(int64(b.y), t, &y2) || __builtin_add_overflow(y1, y2, &y))
        return false;
    r = {RoundBack<bits>(x), RoundBack<bits>(y)};
    return true;
}

int BoxFlags(const RefPoint& r, const Vi& a, const Vi& b, const Vi& c, const Vi& d)
{
    auto in = [&](const Vi& p, const Vi& q) {
        return r.x >= std::min(p.x, q.x) && r.x <= std::max(p.x, q.x) && r.y >= std::min(p.y, q.y) &&
               r.y <= std::max(p.y, q.y);
    };
    return (in(a, b) ? 2 : 0) | (in(c, d) ? 4 : 0);
}

// The 4-point flags with every product and difference wrapped in 32 bits.
int FourPoint32(const Vi& a, const Vi& b, const Vi& c, const Vi& d)
{
    const uint32 dx = uint32(b.x) - uint32(a.x), dy = uint32(b.y) - uint32(a.y);
    const uint32 ex = uint32(d.x) - uint32(c.x), ey = uint32(d.y) - uint32(c.y);
    const uint32 acx = uint32(a.x) - uint32(c.x), acy = uint32(a.y) - uint32(c.y);
    const int32 den = int32(dx * ey - dy * ex);
    if (den == 0)
        return 8;
    const double ta = double(int32(acy * ex - ey * acx)) / den, tc = double(int32(dx * acy - dy * acx)) / den;
    return (ta >= -1 && ta <= 2 ? 2 : 0) | (tc >= -1 && tc <= 2 ? 4 : 0);
}

// The 4-point flags decided exactly: -1 <= num / den <= 2.
int FourPointExact(const Vi& a, const Vi& b, const Vi& c, const Vi& d)
{
    const int128 dx = int128(b.x) - a.x, dy = int128(b.y) - a.y, ex = int128(d.x) - c.x, ey = int128(d.y) - c.y;
    const int128 acx = int128(a.x) - c.x, acy = int128(a.y) - c.y;
    int128 den = dx * ey - dy * ex, numA = acy * ex - ey * acx, numC = dx * acy - dy * acx;
    if (den == 0)
        return 8;
    if (den < 0) {
        den = -den;
        numA = -numA;
        numC = -numC;
    }
    return (numA >= -den && numA <= 2 * den ? 2 : 0) | (numC >= -den && numC <= 2 * den ? 4 : 0);
}

class Geometry2DIntRange : public ::testing::Test {
public:
    std::mt19937 rng{20261219};
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // A point anywhere on the engine's world: x within +-576,000,000, y within +-288,000,000.
    Vi World() { return Vi(Uniform(-576000000, 576000000), Uniform(-288000000, 288000000)); }
    Vi Near(const Vi& p, int r) { return Vi(p.x + Uniform(-r, r), p.y + Uniform(-r, r)); }
};

TEST_F(Geometry2DIntRange, FourPointMatchesThe32BitFormWithinItsLimits)
{
    // Differences below 32,768: every end within 16,000 of one base point anywhere in the int range.
    for (int i = 0; i < 20000; ++i) {
        const Vi base(Uniform(-2000000000, 2000000000), Uniform(-2000000000, 2000000000));
        const int r = i % 2 ? 16000 : 20;
        const Vi a = Near(base, r), b = Near(base, r), c = Near(base, r), d = Near(base, r);
        ASSERT_EQ(G::SegmentsIntersection(a, b, c, d), FourPoint32(a, b, c, d)) << i;
    }
}

TEST_F(Geometry2DIntRange, FourPointBeyondThe32BitLimits)
{
    // ta = 2.5, tc = 0.5: in 32 bits den wraps to 1,410,065,408 and numA to -769,803,776, which flags a-b.
    const Vi a(0, 0), b(100000, 0), c(250000, -50000), d(250000, 50000);
    ASSERT_EQ(FourPoint32(a, b, c, d), 6);
    EXPECT_EQ(FourPointExact(a, b, c, d), 4);
    EXPECT_EQ(G::SegmentsIntersection(a, b, c, d), 4);

    for (int i = 0; i < 20000; ++i) {
        const Vi a = World(), b = i % 2 ? World() : Near(a, 100000), c = World(), d = World();
        ASSERT_EQ(G::SegmentsIntersection(a, b, c, d), FourPointExact(a, b, c, d))
            << a.x << "," << a.y << " " << b.x << "," << b.y << " " << c.x << "," << c.y << " " << d.x << "," << d.y;
    }
}

// Where the 64-bit products of the crossing fit, the result is theirs; where they overflow, the result
// is the formula's exact value.
template <int bits> void CheckCrossing(const Vi& a, const Vi& b, const Vi& c, const Vi& d, const RefPoint& r)
{
    Vi out;
    if (bits == 17) {
        ASSERT_EQ(G::SegmentsIntersection(a, b, c, d, out), BoxFlags(r, a, b, c, d));
    } else {
        ASSERT_TRUE(G::LinesIntersection(a, b, c, d, out));
    }
    ASSERT_EQ(out, Vi(Saturated(r.x), Saturated(r.y)))
        << a.x << "," << a.y << " " << b.x << "," << b.y << " " << c.x << "," << c.y << " " << d.x << "," << d.y;
}

template <int bits> void CrossingsWithinAndBeyond64Bits(Geometry2DIntRange& t)
{
    int narrow = 0;
    for (int i = 0; i < 20000; ++i) {
        // Small segments near one another, some almost parallel so that the crossing lies far away.
        const Vi a = t.Near(Vi(0, 0), 5000), b = t.Near(a, 3000), c = t.Near(a, 3000);
        const Vi d = i % 3 ? t.Near(c, 3000) : t.Near(c + (b - a), 2);
        RefPoint r;
        if (NarrowCrossing<bits>(a, b, c, d, r)) {
            ++narrow;
            CheckCrossing<bits>(a, b, c, d, r);
        }
    }
    EXPECT_GT(narrow, 15000);

    int wide = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vi a = t.World(), b = i % 2 ? t.World() : t.Near(a, 1000000), c = t.World(), d = t.World();
        RefPoint r, n;
        if (!WideCrossing<bits>(a, b, c, d, r))
            continue;
        wide += !NarrowCrossing<bits>(a, b, c, d, n);
        CheckCrossing<bits>(a, b, c, d, r);
    }
    // Across the world the 64-bit products overflow nearly always.
    EXPECT_GT(wide, 15000);
}

TEST_F(Geometry2DIntRange, SegmentsCrossingWithinAndBeyond64Bits) { CrossingsWithinAndBeyond64Bits<17>(*this); }

TEST_F(Geometry2DIntRange, LinesCrossingWithinAndBeyond64Bits) { CrossingsWithinAndBeyond64Bits<10>(*this); }

TEST(Geometry2DInt, WorldWideCrossingsAreExact)
{
    // Segments across the world meeting at p, half way along a-b and a quarter along c-d.
    const Vi p(123456789, -98765432), u(200000000, 50000000), w(-100000000, 300000000);
    const Vi a = p - u - u, b = p + u + u, c = p - w, d = p + w + w + w;
    RefPoint n;
    ASSERT_FALSE(NarrowCrossing<17>(a, b, c, d, n));
    ASSERT_FALSE(NarrowCrossing<10>(a, b, c, d, n));
    Vi out;
    EXPECT_EQ(G::SegmentsIntersection(a, b, c, d, out), 6);
    EXPECT_EQ(out, p);
    EXPECT_TRUE(G::LinesIntersection(a, b, c, d, out));
    EXPECT_EQ(out, p);
    EXPECT_EQ(G::SegmentsIntersection(a, b, c, d), 6);

    // Almost parallel lines crossing at (10,000,100,000, 100,001), beyond the int range: x saturates.
    EXPECT_EQ(G::SegmentsIntersection(Vi(0, 0), Vi(100000, 1), Vi(0, 1), Vi(100001, 2), out), 0);
    EXPECT_EQ(out, Vi(INT_MAX, 100001));
    EXPECT_TRUE(G::LinesIntersection(Vi(0, 0), Vi(100000, 1), Vi(0, 1), Vi(100001, 2), out));
    EXPECT_EQ(out, Vi(INT_MAX, 100001));
}

TEST_F(Geometry2DIntRange, CirclePointCentreBeyond32Bits)
{
    // Within the limits (centre below 2,097,152) the 32-bit centre x 1024 is exact.
    for (int i = 0; i < 20000; ++i) {
        const Vi c(Uniform(-2097151, 2097151), Uniform(-2097151, 2097151));
        const int r = Uniform(-(1 << 30), 1 << 30);
        const double angle = std::uniform_real_distribution<double>(-10, 10)(rng);
        const int64 cs = int64(std::cos(angle) * 1024), sn = int64(std::sin(angle) * 1024);
        const Vi expected(int(RoundBack<10>(cs * r + int32(c.x * 1024))),
                          int(RoundBack<10>(sn * r + int32(c.y * 1024))));
        ASSERT_EQ(G::CirclePoint(c, r, angle), expected) << c.x << "," << c.y << " r " << r << " angle " << angle;
    }

    // Engine coordinates: 576,000,000 x 1024 wraps in 32 bits.
    const Vi c(576000000, -288000000);
    ASSERT_NE(int32(uint32(c.x) * 1024u), int64(c.x) * 1024);
    EXPECT_EQ(G::CirclePoint(c, 1000, 0.0), Vi(576001000, -288000000));
    EXPECT_EQ(G::CirclePoint(c, 1000, kPi), Vi(575999000, -288000000));
    EXPECT_EQ(G::CirclePoint(c, 1000, kPi / 2), Vi(576000000, -287999000));
    EXPECT_EQ(G::CirclePoint(c, 1000, -kPi / 3), Vi(576000500, -288000865));
}

TEST(Geometry2DInt, PointOnCircleDoesNotWrapIn32Bits)
{
    // Distance 2,828,427,125; with the radius 2^32 below it the 32-bit difference wraps to 0.
    const int radius = -1466540171;
    ASSERT_EQ(int32(uint32(2828427125u) - uint32(radius)), 0);
    EXPECT_FALSE(G::PointOnCircle(Vi(0, 0), radius, Vi(2000000000, 2000000000), 0));
    EXPECT_FALSE(G::PointInCircle(Vi(0, 0), radius, Vi(2000000000, 2000000000)));
    // 2,828,427,125 - 2,147,483,647 = 680,943,478.
    EXPECT_TRUE(G::PointOnCircle(Vi(0, 0), INT_MAX, Vi(2000000000, 2000000000), 680943478));
    EXPECT_FALSE(G::PointOnCircle(Vi(0, 0), INT_MAX, Vi(2000000000, 2000000000), 680943477));
    EXPECT_TRUE(G::PointInCircle(Vi(-2000000000, -2000000000), INT_MAX, Vi(-500000000, -500000000)));
}

TEST(Geometry2DInt, HorizontalAndVerticalWithEndsFarApart)
{
    // b.y - a.y = 4,000,000,000 does not fit 32 bits.
    Vi out;
    EXPECT_TRUE(G::SegmentIntersectionWithHorizontal(Vi(-2000000000, -2000000000), Vi(2000000000, 2000000000),
                                                     1000000000, 0, 0, out, false));
    EXPECT_EQ(out, Vi(1000000000, 1000000000));
    // From corner to corner: (2^31 - 1) - (2^32 - 1) 2^31 / (2^32 - 1) = -1 at x = 0.
    EXPECT_TRUE(G::SegmentIntersectionWithVertical(Vi(INT_MIN, INT_MAX), Vi(INT_MAX, INT_MIN), 0, 0, 0, out, false));
    EXPECT_EQ(out, Vi(0, -1));
    EXPECT_TRUE(G::SegmentIntersectionWithHorizontal(Vi(INT_MAX, INT_MIN), Vi(INT_MIN, INT_MAX), INT_MAX, INT_MIN,
                                                     INT_MAX, out, true));
    EXPECT_EQ(out, Vi(INT_MIN, INT_MAX));
}

// Results beyond the int range saturate; doubles that are no numbers count as 0.
TEST(Geometry2DInt, TransformationsSaturate)
{
    struct Case {
        const char* what;
        double f0, f1;
        int px, py, cx, cy;
        int tx, ty; // after Translate by (f0, f1)
        int sx, sy; // after Scale by (f0, f1) about (cx, cy)
    };
    const Case cases[] = {
        {"to the limits", 10, -10, INT_MAX - 1, INT_MIN + 1, 0, 0, INT_MAX, INT_MIN, INT_MAX, INT_MAX},
        {"huge", 1e300, -1e300, 5, 5, 0, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN},
        {"infinite", kInf, -kInf, -5, 5, 0, 0, INT_MAX, INT_MIN, INT_MIN, INT_MIN},
        {"not a number", kNaN, kNaN, 5, 6, 1, 2, 5, 6, 1, 2},
        {"far from the centre", 4, 4, 1000000000, -1000000000, 0, 0, 1000000004, -999999996, INT_MAX, INT_MIN},
    };
    for (const Case& k : cases) {
        const double f[2] = {k.f0, k.f1};
        Vi p(k.px, k.py);
        G::Translate(p, f);
        EXPECT_EQ(p, Vi(k.tx, k.ty)) << k.what;
        p = Vi(k.px, k.py);
        G::Scale(p, f, Vi(k.cx, k.cy));
        EXPECT_EQ(p, Vi(k.sx, k.sy)) << k.what;
    }

    Vi p(1, 0);
    G::Rotate(p, 1e300, 0.0, Vi(0, 0));
    EXPECT_EQ(p, Vi(0, INT_MAX));
    p = Vi(3, 4);
    G::Rotate(p, kNaN, Vi(1, 1));
    EXPECT_EQ(p, Vi(1, 1));
    p = Vi(INT_MAX, INT_MAX);
    G::Rotate(p, kPi, Vi(INT_MIN + 1, INT_MIN + 1)); // 2^32 - 2 away, wrapped to -2: turned to +2
    EXPECT_EQ(p, Vi(INT_MIN + 3, INT_MIN + 3));

    // 724 / 1024 x (2^31 - 1) = 1,518,338,047.3 above INT_MIN.
    EXPECT_EQ(G::CirclePoint(Vi(INT_MAX, INT_MIN), INT_MAX, kPi / 4), Vi(INT_MAX, INT_MIN + 1518338047));
    EXPECT_EQ(G::CirclePoint(Vi(INT_MAX - 5, INT_MIN + 5), 10, 0.0), Vi(INT_MAX, INT_MIN + 5));
    EXPECT_EQ(G::CirclePoint(Vi(7, -7), 1000, kNaN), Vi(7, -7));
}

// Extreme coordinates, all combinations: no trap (checked under the sanitizers), sound flags.
TEST(Geometry2DInt, ExtremeCoordinatesNeverTrap)
{
    const int v[] = {INT_MIN, -1, 0, 1, INT_MAX};
    const int n = 5;
    int counts[9] = {};
    for (int i = 0; i < n * n * n * n * n * n * n * n; ++i) {
        int k = i;
        int c8[8];
        for (int& e : c8) {
            e = v[k % n];
            k /= n;
        }
        const Vi a(c8[0], c8[1]), b(c8[2], c8[3]), c(c8[4], c8[5]), d(c8[6], c8[7]);
        const int f4 = G::SegmentsIntersection(a, b, c, d);
        Vi out = Untouched<int>(), line = Untouched<int>();
        const int f5 = G::SegmentsIntersection(a, b, c, d, out);
        const bool crossed = G::LinesIntersection(a, b, c, d, line);
        ASSERT_TRUE(f4 >= 0 && f4 <= 8 && f4 % 2 == 0);
        ASSERT_TRUE(f5 == 8 || (f5 >= 0 && f5 <= 6 && f5 % 2 == 0));
        ASSERT_EQ(f4 == 8, f5 == 8);
        ASSERT_EQ(crossed, f5 != 8);
        if (!crossed) {
            ASSERT_EQ(out, Untouched<int>());
            ASSERT_EQ(line, Untouched<int>());
        }
        ++counts[f5];
        Vi h = out;
        if (G::SegmentIntersectionWithHorizontal(a, b, c.x, d.x, d.y, h, true)) {
            ASSERT_TRUE(h.x >= std::min(a.x, b.x) && h.x <= std::max(a.x, b.x));
        }
        G::SegmentIntersectionWithVertical(a, b, c.x, d.x, d.y, h, false);
        G::Rotate(a == b ? h : out, kPi / 3, c);
        G::Rotate(h, 1e18, -1e18, d);
        const double f[2] = {double(c.x) * 1024, -double(d.y)};
        G::Scale(h, f, a);
        G::Translate(h, f);
        G::CirclePoint(a, c.y, double(d.x));
        G::PointInCircle(a, c.x, b);
        G::PointOnCircle(a, c.x, b, d.x);
    }
    EXPECT_GT(counts[8], 0);
    EXPECT_GT(counts[6], 0);
}

} // namespace

} // namespace Geometry2DIntersections_test
} // namespace

