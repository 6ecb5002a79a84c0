// Polygon areas, orientation, centroids, the even-odd point test and the band outline, for the
// three instances; the double instance also beside Boost.Geometry on random star polygons.
#include <Platform/Math/Geometry2D.h>

#include "support/PointLists.h"
#include <gtest/gtest.h>

#include <boost/geometry.hpp>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
namespace Geometry2DPolygon_test {

namespace {

using pz::Geometry2D;
using pz::Vec2;

// The cast to int truncates toward zero, so the tables give whole numbers wherever the int
// instance has to see the same point as the other two.
template <class T> Vec2<T> P(double x, double y) { return Vec2<T>(T(x), T(y)); }

using qortest::Points;
// One table of points serves all three instances; the conversion to the tested type happens here.
template <class T> std::vector<Vec2<T>> Ring(Points points) { return qortest::PointList<T>(points); }

// Takes its ring by value, so the caller's ring keeps its order. The result is often a temporary
// whose data() goes straight into a call; that pointer is valid only until the end of the full
// expression.
template <class T> std::vector<Vec2<T>> Reversed(std::vector<Vec2<T>> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

template <class T> constexpr bool kInt = std::is_integral<T>::value;

// int results must match exactly, because truncation and rounding are part of what is tested.
// float and double share a tolerance of 1e-4, wide enough for table values written with seven
// decimals. A NaN coordinate fails the comparison.
template <class T> void ExpectPoint(double x, double y, const Vec2<T>& actual, const char* what = "")
{
    if constexpr (kInt<T>) {
        EXPECT_EQ(int(x), actual.x) << what;
        EXPECT_EQ(int(y), actual.y) << what;
    } else {
        EXPECT_NEAR(x, actual.x, 1e-4) << what;
        EXPECT_NEAR(y, actual.y, 1e-4) << what;
    }
}

template <class T> class PolygonMeasures : public ::testing::Test {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(PolygonMeasures, Instances);

// Counter-clockwise, so its signed area is +16.
const Points kSquare4 = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// The same square with an extra vertex in the middle of the left side. The area and its centroid
// (2, 2) do not change, but the mean of the vertices moves to (8/5, 10/5), which tells the two
// kinds of center apart.
const Points kPentagon = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}};

TYPED_TEST(PolygonMeasures, AreasAndOrientation)
{
    using G2 = Geometry2D<TypeParam>;
    struct Case {
        // Vertices in order, with the closing edge from last to first implied.
        Points ring;
        // They differ where the twice-area is odd: (0,0), (3,0), (0,1) has twice-area 3, so the
        // area is 1.5, or 1 in int.
        double intArea, floatArea; // signed
    };
    // int halves the 64-bit sum toward zero: twice-areas 1 and -1 both give 0.
    const Case cases[] = {
        {kSquare4, 16.0, 16.0},
        {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, -16.0, -16.0},
        {{{0, 0}, {1, 0}, {0, 1}}, 0.0, 0.5},
        {{{0, 0}, {0, 1}, {1, 0}}, 0.0, -0.5},
        {{{0, 0}, {3, 0}, {0, 1}}, 1.0, 1.5},
        {{{0, 1}, {3, 0}, {0, 0}}, -1.0, -1.5},
        {{{0, 0}, {1, 1}, {2, 2}}, 0.0, 0.0},
        {{{0, 0}, {4, 0}}, 0.0, 0.0},
        // A repeated first vertex adds an edge of length 0.
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 16.0, 16.0},
    };
    for (const Case& c : cases) {
        const auto v = Ring<TypeParam>(c.ring);
        const double expected = kInt<TypeParam> ? c.intArea : c.floatArea;
        // Exact comparison is fine here: each expected value is a multiple of one half and has an
        // exact binary form.
        EXPECT_EQ(expected, G2::SignedPolygonArea(v.data(), unsigned(v.size()))) << v.size();
        EXPECT_EQ(std::fabs(expected), G2::PolygonArea(v.data(), unsigned(v.size())));
        // Orientation follows the sign of the reported area, and zero counts as positive. For int
        // that includes the clockwise triangle (0,0), (0,1), (1,0): its area -0.5 becomes 0, so
        // the expected orientation is true, while float and double expect false.
        EXPECT_EQ(expected >= 0.0, G2::PolygonOrientation(v.data(), unsigned(v.size())));
    }
    // A null pointer gives area 0 even with a nonzero count, and the orientation below agrees with
    // that zero.
    EXPECT_EQ(0.0, G2::SignedPolygonArea(nullptr, 4));
    EXPECT_TRUE(G2::PolygonOrientation(nullptr, 0));
}

TYPED_TEST(PolygonMeasures, CentroidOfTheArea)
{
    using G2 = Geometry2D<TypeParam>;
    const auto square = Ring<TypeParam>(kSquare4);
    const auto pentagon = Ring<TypeParam>(kPentagon);
    Vec2<TypeParam> c;
    // ASSERT stops the test on false, since the output holds no result to compare in that case.
    ASSERT_TRUE(G2::PolygonCentroid(square.data(), 4, c));
    ExpectPoint(2, 2, c, "square");
    // Reversal negates both the weighted sums and the area, so the quotient stays at (2, 2).
    ASSERT_TRUE(G2::PolygonCentroid(Reversed(square).data(), 4, c));
    ExpectPoint(2, 2, c, "reversed");
    ASSERT_TRUE(G2::PolygonCentroid(pentagon.data(), 5, c));
    ExpectPoint(2, 2, c, "pentagon");
    // The repeated vertex adds an edge whose cross product is 0, so it has no weight in the
    // centroid, unlike in the vertex mean tested further down.
    const auto closed = Ring<TypeParam>({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    ASSERT_TRUE(G2::PolygonCentroid(closed.data(), 5, c));
    ExpectPoint(2, 2, c, "closed");
    // int truncates toward zero: 4/3 and -4/3 give 1 and -1.
    ASSERT_TRUE(G2::PolygonCentroid(Ring<TypeParam>({{0, 0}, {4, 0}, {0, 4}}).data(), 3, c));
    ExpectPoint(kInt<TypeParam> ? 1 : 4.0 / 3, kInt<TypeParam> ? 1 : 4.0 / 3, c, "positive");
    // This triangle is counter-clockwise too (twice-area +16), so the minus sign comes from the
    // coordinates alone.
    ASSERT_TRUE(G2::PolygonCentroid(Ring<TypeParam>({{0, 0}, {-4, 0}, {0, -4}}).data(), 3, c));
    ExpectPoint(kInt<TypeParam> ? -1 : -4.0 / 3, kInt<TypeParam> ? -1 : -4.0 / 3, c, "negative");
}

TYPED_TEST(PolygonMeasures, CentroidWithoutAreaLeavesItsOutputAlone)
{
    using G2 = Geometry2D<TypeParam>;
    // A value that none of these rings could produce, so a stray write to the output shows up.
    const Vec2<TypeParam> mark = P<TypeParam>(-7, 9);
    // Each ring has twice-area 0, which would be the divisor. In the second one the edges
    // (4,0)-(4,4) and (4,4)-(4,0) contribute +16 and -16.
    const std::vector<std::vector<Vec2<TypeParam>>> rings = {
        Ring<TypeParam>({{0, 0}, {1, 1}, {2, 2}}),         // collinear
        Ring<TypeParam>({{0, 0}, {4, 0}, {4, 4}, {4, 0}}), // an area and its reversal cancel
        Ring<TypeParam>({{0, 0}, {4, 0}}),
        Ring<TypeParam>({{5, 5}}),
    };
    for (const auto& v : rings) {
        // Set again for each ring, so that one ring's write cannot carry over into the next check.
        Vec2<TypeParam> c = mark;
        EXPECT_FALSE(G2::PolygonCentroid(v.data(), unsigned(v.size()), c)) << v.size();
        EXPECT_EQ(mark, c);
    }
    Vec2<TypeParam> c = mark;
    EXPECT_FALSE(G2::PolygonCentroid(nullptr, 3, c));
    EXPECT_EQ(mark, c);
}

TYPED_TEST(PolygonMeasures, MeanOfTheVertices)
{
    using G2 = Geometry2D<TypeParam>;
    const auto pentagon = Ring<TypeParam>(kPentagon);
    Vec2<TypeParam> c;
    // The vertex sums are 8 and 10, divided by 5 vertices.
    ASSERT_TRUE(G2::PolygonWeightCenter(pentagon.data(), 5, c));
    // int: 8 / 5 truncated.
    ExpectPoint(kInt<TypeParam> ? 1 : 1.6, 2.0, c, "pentagon");
    // The repeated first vertex counts twice: (8/5, 8/5) in place of (2, 2).
    const auto closed = Ring<TypeParam>({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    ASSERT_TRUE(G2::PolygonWeightCenter(closed.data(), 5, c));
    ExpectPoint(kInt<TypeParam> ? 1 : 1.6, kInt<TypeParam> ? 1 : 1.6, c, "closed");
    // Toward zero, not down: -2/3 gives 0 in int.
    ASSERT_TRUE(G2::PolygonWeightCenter(Ring<TypeParam>({{-1, 3}, {-1, 3}, {0, 3}}).data(), 3, c));
    ExpectPoint(kInt<TypeParam> ? 0 : -2.0 / 3, 3, c, "negative");

    const Vec2<TypeParam> mark = P<TypeParam>(-7, 9);
    c = mark;
    // Two vertices are refused although their mean exists, and the output keeps its old value.
    EXPECT_FALSE(G2::PolygonWeightCenter(pentagon.data(), 2, c));
    EXPECT_EQ(mark, c);
}

TEST(PolygonMeasuresInt, SumsBeyondTheEngineRange)
{
    using G = Geometry2D<int>;
    // The whole engine plane: the shoelace sum is exact in 64 bits.
    const auto world = Ring<int>({{-576000000, -288000000}, {576000000, -288000000}, {576000000, 288000000},
                                  {-576000000, 288000000}});
    // The sides are 1152000000 and 576000000. Twice their product is about 1.3e18, well below
    // 2^63, and the halved result has an exact double form, so EXPECT_EQ can be used.
    EXPECT_EQ(663552000000000000.0, G::SignedPolygonArea(world.data(), 4));
    // A square of side 2^31 has the twice-area 2^63, which wraps to -2^63.
    const int h = 1 << 30;
    const auto beyond = Ring<int>({{-h, -h}, {h, -h}, {h, h}, {-h, h}});
    // Half of the wrapped sum is -2^62. The ring is counter-clockwise, but the wrap makes it read
    // as clockwise, hence the false orientation below.
    EXPECT_EQ(-4611686018427387904.0, G::SignedPolygonArea(beyond.data(), 4));
    EXPECT_FALSE(G::PolygonOrientation(beyond.data(), 4));
    // Vertex sums reach n * 2^31 and stay exact.
    const std::vector<Vec2<int>> corner(5, Vec2<int>(INT_MIN, INT_MAX));
    Vec2<int> c;
    ASSERT_TRUE(G::PolygonWeightCenter(corner.data(), 5, c));
    EXPECT_EQ(Vec2<int>(INT_MIN, INT_MAX), c);
    // The centroid's sums of two coordinates wrap in 32 bits (so x is not INT_MAX - 5), and a
    // quotient beyond the int range saturates.
    const auto edge = Ring<int>({{INT_MAX - 10, 0}, {INT_MAX, 0}, {INT_MAX, 10}, {INT_MAX - 10, 10}});
    ASSERT_TRUE(G::PolygonCentroid(edge.data(), 4, c));
    // The edges have cross products 0, 10 * INT_MAX, 100 and 100 - 10 * INT_MAX, with sum 200. The
    // x sums of the last three wrap to -2, -12 and -22. The weighted sum is then 200 * INT_MAX -
    // 3400, and dividing it by 3 * 200 gives 715827876.67, truncated. The y sums are small, so y
    // is the true 5.
    EXPECT_EQ(Vec2<int>(715827876, 5), c);
    const auto skew = Ring<int>({{INT_MIN, 2}, {-1, 1073741823}, {1, 1073741823}});
    ASSERT_TRUE(G::PolygonCentroid(skew.data(), 3, c));
    // On the first edge INT_MIN - 1 wraps to INT_MAX. The two long edges, whose cross products are
    // near -2^61 and +2^61, then add up in x in place of nearly cancelling. The quotient is about
    // 2^62 / 3, which saturates at INT_MAX. No y sum wraps, so y is the ordinary centroid.
    EXPECT_EQ(Vec2<int>(INT_MAX, 715827882), c);
}

// Rings at the int limits: every measure runs without overflow traps (checked under UBSan).
TEST(PolygonMeasuresInt, ExtremeCoordinatesStayDefined)
{
    using G = Geometry2D<int>;
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 gen(5);
    // The limits, their neighbours and the small values around zero: sums, differences and
    // products of these reach the overflow cases. The index range of pick must match the length of
    // this array.
    const int values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    std::uniform_int_distribution<int> pick(0, 6), count(1, 9);
    for (int round = 0; round < 2000; ++round) {
        // One to nine vertices, so rings too short to have an area are covered too.
        std::vector<Vec2<int>> v(unsigned(count(gen)));
        for (auto& p : v)
            p = Vec2<int>(values[pick(gen)], values[pick(gen)]);
        const unsigned n = unsigned(v.size());
        // Holds even where the 64-bit sum wraps, because the absolute value is taken after the
        // halving. The calls below have no expected values; running them without a trap is the
        // check.
        EXPECT_GE(G::PolygonArea(v.data(), n), 0.0);
        Vec2<int> c;
        G::PolygonCentroid(v.data(), n, c);
        G::PolygonWeightCenter(v.data(), n, c);
        G::PointInPolygon(v.data(), n, Vec2<int>(values[pick(gen)], values[pick(gen)]));
        // The outline needs two points for each vertex of the line; a smaller buffer would be
        // overrun.
        std::vector<Vec2<int>> out(2 * n);
        // The half-widths come from the same extreme values, so they can be zero or negative.
        G::ComputePolygon(v.data(), n, values[pick(gen)], values[pick(gen)], out.data());
    }
}

TYPED_TEST(PolygonMeasures, PointInPolygonOnTheSquaresBoundary)
{
    using G2 = Geometry2D<TypeParam>;
    const auto square = Ring<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto closed = Ring<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    struct Case {
        double x, y;
        bool inside;
    };
    // Half-open: the left and lower sides are inside, the right and upper ones outside.
    const Case cases[] = {
        {5, 5, true},   {0, 5, true},    {5, 0, true},   {0, 0, true},   {10, 5, false}, {5, 10, false},
        {10, 0, false}, {0, 10, false}, {10, 10, false}, {-1, 5, false}, {5, -1, false}, {11, 5, false},
    };
    // The open, closed and reversed rings must agree on each point: the half-open rule depends on
    // the geometry, not on where the ring starts or which way it turns.
    for (const Case& c : cases) {
        const Vec2<TypeParam> p = P<TypeParam>(c.x, c.y);
        EXPECT_EQ(c.inside, G2::PointInPolygon(square.data(), 4, p)) << c.x << "," << c.y;
        EXPECT_EQ(c.inside, G2::PointInPolygon(closed.data(), 5, p)) << c.x << "," << c.y;
        EXPECT_EQ(c.inside, G2::PointInPolygon(Reversed(square).data(), 4, p)) << c.x << "," << c.y;
    }
    EXPECT_FALSE(G2::PointInPolygon(square.data(), 0, P<TypeParam>(5, 5)));
    // A single vertex encloses nothing, not even the point equal to it.
    EXPECT_FALSE(G2::PointInPolygon(square.data(), 1, P<TypeParam>(0, 0)));
    EXPECT_FALSE(G2::PointInPolygon(nullptr, 4, P<TypeParam>(5, 5)));
}

TYPED_TEST(PolygonMeasures, IntCrossingIsTruncated)
{
    using G2 = Geometry2D<TypeParam>;
    // The closing edge (3,9)-(0,0) meets y = 1 at x = 1/3, which int truncates to 0: not right of p.
    const auto triangle = Ring<TypeParam>({{0, 0}, {-9, 9}, {3, 9}});
    // At y = 1 the edge (0,0)-(-9,9) is crossed at x = -1, left of p. Only the crossing at 1/3
    // lies to the right, so float and double count one and report inside, while int counts none.
    EXPECT_EQ(!kInt<TypeParam>, G2::PointInPolygon(triangle.data(), 3, P<TypeParam>(0, 1)));
    // At y = 2 the closing edge is crossed at 2/3, which int truncates to 0. That is still right
    // of x = -1, so the instances agree.
    EXPECT_TRUE(G2::PointInPolygon(triangle.data(), 3, P<TypeParam>(-1, 2)));
}

TEST(PolygonMeasuresFloat, NaNCoordinates)
{
    using G = Geometry2D<double>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto square = Ring<double>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Comparisons with NaN are false, so no edge counts as a crossing, whichever coordinate is
    // NaN.
    EXPECT_FALSE(G::PointInPolygon(square.data(), 4, Vec2<double>(nan, 5)));
    EXPECT_FALSE(G::PointInPolygon(square.data(), 4, Vec2<double>(5, nan)));
    // The edges at the NaN vertex drop out; the left side still counts.
    auto broken = square;
    broken[1].y = nan;
    // Only the left side x = 0 still crosses y = 5; the upper side is horizontal. It lies right of
    // (-5, 5), giving one crossing, and left of (5, 5), giving none, so the two answers are the
    // reverse of those for the intact square.
    EXPECT_TRUE(G::PointInPolygon(broken.data(), 4, Vec2<double>(-5, 5)));
    EXPECT_FALSE(G::PointInPolygon(broken.data(), 4, Vec2<double>(5, 5)));
    EXPECT_TRUE(std::isnan(G::SignedPolygonArea(broken.data(), 4)));
    Vec2<double> c;
    // A NaN area does not count as a missing area: the call reports success and the NaN reaches
    // the output, so a caller cannot rely on the return value to filter out NaN input.
    EXPECT_TRUE(G::PolygonCentroid(broken.data(), 4, c));
    EXPECT_TRUE(std::isnan(c.x));
}

// ---------------------------------------------------------------------------------------------
// The band outline

TYPED_TEST(PolygonMeasures, BandOutline)
{
    using G2 = Geometry2D<TypeParam>;
    // For a line of n points the outline has 2n. Point k gets line[k] plus its offset, and point
    // 2n - 1 - k gets line[k] minus it, so the second half runs back along the other side.
    struct Case {
        const char* name;
        Points line;
        double wx, wy;
        Points expected, intExpected; // intExpected when int differs
    };
    const Case cases[] = {
        {"segment", {{0, 0}, {10, 0}}, 1, 1, {{0, -1}, {10, -1}, {10, 1}, {0, 1}}, {}},
        {"corner", {{0, 0}, {10, 0}, {10, 10}}, 1, 1, {{0, -1}, {11, -1}, {11, 10}, {9, 10}, {9, 1}, {0, 1}}, {}},
        // A full reversal takes the incoming normal.
        {"reversal", {{0, 0}, {10, 0}, {0, 0}}, 1, 1, {{0, -1}, {10, -1}, {0, 1}, {0, -1}, {10, 1}, {0, 1}}, {}},
        // The miter (20.05, -1) of the sharp turn is limited to (2, -0.0998).
        {"miter limit",
         {{0, 0}, {10, 0}, {0, 1}},
         1,
         1,
         {{0, -1}, {12, -0.0997512}, {0.0995037, 1.9950372}, {-0.0995037, 0.0049628}, {8, 0.0997512}, {0, 1}},
         {{0, -1}, {12, 0}, {0, 2}, {0, 0}, {8, 0}, {0, 1}}},
        // wx scales the x parts and wy the y parts.
        {"half-widths", {{0, 0}, {10, 0}}, 2, 3, {{0, -3}, {10, -3}, {10, 3}, {0, 3}}, {}},
        {"vertical", {{0, 0}, {0, 10}}, 2, 3, {{2, 0}, {2, 10}, {-2, 10}, {-2, 0}}, {}},
        // int rounds 0.7071 half away from zero, mirrored on the way back.
        {"diagonal",
         {{0, 0}, {10, 10}},
         1,
         1,
         {{0.7071068, -0.7071068}, {10.7071068, 9.2928932}, {9.2928932, 10.7071068}, {-0.7071068, 0.7071068}},
         {{1, -1}, {11, 9}, {9, 11}, {-1, 1}}},
        // Zero-length segments: no offset at an end, the incoming normal inside.
        {"repeated", {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, 1, 1,
         {{0, -1}, {10, -1}, {10, 0}, {11, 10}, {9, 10}, {10, 0}, {10, 1}, {0, 1}}, {}},
        {"zero length", {{3, 4}, {3, 4}}, 1, 1, {{3, 4}, {3, 4}, {3, 4}, {3, 4}}, {}},
    };
    for (const Case& c : cases) {
        const auto line = Ring<TypeParam>(c.line);
        // An empty intExpected means that the common table holds for int too. Where expected has
        // fractions, the conversion to int would truncate them, while the outline rounds; such
        // cases need their own int list.
        const auto expected = Ring<TypeParam>(kInt<TypeParam> && c.intExpected.size() ? c.intExpected : c.expected);
        // One element more than the outline needs, filled with a marker. The check after the loop
        // finds a write past the 2n points.
        std::vector<Vec2<TypeParam>> out(expected.size() + 1, P<TypeParam>(77, 77));
        G2::ComputePolygon(line.data(), unsigned(line.size()), TypeParam(c.wx), TypeParam(c.wy), out.data());
        for (std::size_t k = 0; k < expected.size(); ++k)
            ExpectPoint(double(expected[k].x), double(expected[k].y), out[k], c.name);
        EXPECT_EQ(P<TypeParam>(77, 77), out.back()) << c.name;
    }
}

TYPED_TEST(PolygonMeasures, BandOutlineNeedsTwoPoints)
{
    using G2 = Geometry2D<TypeParam>;
    const auto line = Ring<TypeParam>({{1, 2}, {5, 2}});
    // Room for the full outline of two points, so any write by the four calls below would land in
    // the buffer and be seen.
    std::vector<Vec2<TypeParam>> out(4, P<TypeParam>(77, 77));
    G2::ComputePolygon(line.data(), 1, TypeParam(1), TypeParam(1), out.data());
    G2::ComputePolygon(line.data(), 0, TypeParam(1), TypeParam(1), out.data());
    G2::ComputePolygon(nullptr, 2, TypeParam(1), TypeParam(1), out.data());
    G2::ComputePolygon(line.data(), 2, TypeParam(1), TypeParam(1), nullptr);
    for (const auto& p : out)
        EXPECT_EQ(P<TypeParam>(77, 77), p);
}

TEST(PolygonMeasuresInt, BandOffsetsSaturate)
{
    using G = Geometry2D<int>;
    const auto line = Ring<int>({{0, 0}, {0, 10}});
    std::vector<Vec2<int>> out(4);
    G::ComputePolygon(line.data(), 2, INT_MAX, 1, out.data());
    // The offset on this line is (INT_MAX, 0). Both sides end at the int limits although the
    // mirrored value -INT_MAX would be one above INT_MIN; that fits an offset of 2^31, which is
    // clamped when added and fits exactly when subtracted.
    EXPECT_EQ(Vec2<int>(INT_MAX, 0), out[0]);
    EXPECT_EQ(Vec2<int>(INT_MAX, 10), out[1]);
    EXPECT_EQ(Vec2<int>(INT_MIN, 10), out[2]);
    EXPECT_EQ(Vec2<int>(INT_MIN, 0), out[3]);
}

// ---------------------------------------------------------------------------------------------
// Beside Boost.Geometry

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BRing = bg::model::ring<BPoint, false, false>; // counter-clockwise, open

// A random star polygon around the origin: counter-clockwise, simple, often with reflex corners.
std::vector<Vec2<double>> Star(std::mt19937& gen, unsigned n)
{
    std::uniform_real_distribution<double> radius(1.0, 100.0), jitter(0.0, 0.9);
    std::vector<Vec2<double>> v;
    for (unsigned k = 0; k < n; ++k) {
        // Vertex k stays in its own sector of 1/n turn, and jitter below 0.9 keeps the angles
        // strictly increasing. With n = 4, vertex 1 lies between 90 and 171 degrees.
        const double a = 2 * std::acos(-1.0) * (k + jitter(gen)) / n, r = radius(gen);
        v.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return v;
}

TEST(PolygonMeasuresPeer, AreaAndContainmentMatchBoostGeometry)
{
    using G = Geometry2D<double>;
    std::mt19937 gen(20261219);
    // Wider than the largest radius of 100, so some of the points fall outside whatever the ring's
    // shape.
    std::uniform_real_distribution<double> coord(-110.0, 110.0);
    // Counts the points found inside, to show at the end that the comparison was not made almost
    // entirely on outside points.
    int inside = 0;
    for (int round = 0; round < 200; ++round) {
        // 3 to 42 vertices, each size five times in the 200 rounds.
        const auto v = Star(gen, 3 + round % 40);
        BRing ring;
        for (const auto& p : v)
            ring.push_back(BPoint(p.x, p.y));
        const double area = bg::area(ring);
        EXPECT_NEAR(area, G::SignedPolygonArea(v.data(), unsigned(v.size())), 1e-9 * area);
        EXPECT_NEAR(-area, G::SignedPolygonArea(Reversed(v).data(), unsigned(v.size())), 1e-9 * area);
        for (int k = 0; k < 50; ++k) {
            const BPoint q(coord(gen), coord(gen));
            // within leaves out the boundary and covered_by includes it, so a difference between
            // them marks a boundary point.
            const bool within = bg::within(q, ring);
            // Points on the boundary (within and covered_by differ) follow the half-open rule.
            if (within != bg::covered_by(q, ring))
                continue;
            inside += within;
            EXPECT_EQ(within, G::PointInPolygon(v.data(), unsigned(v.size()), Vec2<double>(q.x(), q.y())));
        }
    }
    EXPECT_GT(inside, 1000);
}

} // namespace

} // namespace Geometry2DPolygon_test
} // namespace
