/*
 * Checks the rectangle type over six coordinate types with one set of typed tests, then covers in
 * separate tests what differs between them: 16-bit cutting, fixed-point rounding, integer wrapping
 * and NaN. Expected values are written as doubles and converted by N, E and P, so a single table
 * serves each type, and Half supplies the midpoint where integers lose the fraction. The y axis
 * grows from top to bottom, and a rectangle may be flipped, with left beyond right or top beyond
 * bottom. The expectations fix which operations keep a flip, which remove it and which ignore it.
 */
#include <Platform/Math/Envelope.h>
#include "support/MathPrinters.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>

namespace {
namespace Envelope_test {

namespace {

using Fix = pz::Fixed<int, 16>;
template <class T> using Env = pz::Envelope<T>;
template <class T> using Pos = typename pz::Envelope<T>::PPosition;

// False for Fix, which is a class type, so the fixed-point instance shares the expectations of
// float and double wherever a half is kept.
template <class T> constexpr bool kIntegral = std::is_integral<T>::value;

// A number in T: Fixed rounds from double, the integer types take whole numbers.
template <class T> T N(double v)
{
    if constexpr (std::is_same<T, Fix>::value)
        return Fix(v);
    else
        return static_cast<T>(v);
}
// Passes false for ordering, so the corners are stored as written and a test can state a flipped
// rectangle directly.
template <class T> Env<T> E(double l, double t, double r, double b)
{
    return Env<T>(N<T>(l), N<T>(t), N<T>(r), N<T>(b), false);
}
template <class T> pz::Vec2<T> P(double x, double y)
{
    return pz::Vec2<T>(N<T>(x), N<T>(y));
}
// Integer instances truncate a half toward zero, the others keep it.
template <class T> T Half(double truncated, double exact)
{
    return N<T>(kIntegral<T> ? truncated : exact);
}

// GoogleTest calls GetName for each type of the list and puts the result in the test name. A type
// that is not tested for here is reported as Fixed, so a new type in AllTypes needs its own
// branch.
struct TypeNames {
    template <class T> static std::string GetName(int)
    {
        if (std::is_same<T, int>::value)
            return "int";
        if (std::is_same<T, short>::value)
            return "short";
        if (std::is_same<T, long>::value)
            return "long";
        if (std::is_same<T, float>::value)
            return "float";
        if (std::is_same<T, double>::value)
            return "double";
        return "Fixed";
    }
};

using AllTypes = ::testing::Types<int, short, long, float, double, Fix>;

template <class T> class EnvelopeAll : public ::testing::Test {};
TYPED_TEST_SUITE(EnvelopeAll, AllTypes, TypeNames);

// ---------------------------------------------------------------------------------------------
// State, construction, comparison

TYPED_TEST(EnvelopeAll, NullIsAllZero)
{
    using T = TypeParam;
    const Env<T> null;
    EXPECT_EQ(null, E<T>(0, 0, 0, 0));
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.IsValid());
    // With room for four coordinates only there is no flag for null. A null rectangle and a point
    // at the origin are therefore the same value, which explains several results further down.
    static_assert(sizeof(Env<T>) == 4 * sizeof(T), "four coordinates and nothing else");

    Env<T> e = E<T>(1, 2, 3, 4);
    e.SetEmpty();
    EXPECT_TRUE(e.IsNull());
    e = E<T>(1, 2, 3, 4);
    e.Invalidate();
    EXPECT_TRUE(e.IsNull());
    e = E<T>(1, 2, 3, 4);
    e.Reset();
    EXPECT_TRUE(e.IsNull());
    // A single coordinate other than zero is enough to be valid.
    EXPECT_TRUE(E<T>(0, 0, 0, 1).IsValid());

    const Env<T> seven(N<T>(7));
    EXPECT_EQ(seven, E<T>(7, 7, 7, 7));
    EXPECT_TRUE(seven.IsPoint());
}

TYPED_TEST(EnvelopeAll, ConstructionOrdersOnlyWhenAsked)
{
    using T = TypeParam;
    // Each axis is ordered by itself: 10 and 0 swap to become left and right, 20 and 5 to become
    // top and bottom.
    EXPECT_EQ(Env<T>(N<T>(10), N<T>(20), N<T>(0), N<T>(5), true), E<T>(0, 5, 10, 20));
    const Env<T> flipped(N<T>(10), N<T>(20), N<T>(0), N<T>(5), false);
    EXPECT_EQ(flipped, E<T>(10, 20, 0, 5));
    EXPECT_TRUE(flipped.IsFlipped());
    EXPECT_TRUE(flipped.IsHFlipped());
    EXPECT_TRUE(flipped.IsVFlipped());
    // Flipped in one axis only: IsFlipped is true as soon as either axis is.
    EXPECT_FALSE(E<T>(0, 20, 10, 5).IsHFlipped());
    EXPECT_TRUE(E<T>(0, 20, 10, 5).IsFlipped());

    Env<T> e;
    e.Set(N<T>(10), N<T>(20), N<T>(0), N<T>(5), true);
    EXPECT_EQ(e, E<T>(0, 5, 10, 20));
    e = flipped;
    e.Normalize();
    EXPECT_EQ(e, E<T>(0, 5, 10, 20));

    // Two corners: the constructor orders them, Set does not.
    EXPECT_EQ(Env<T>(P<T>(10, 20), P<T>(0, 5)), E<T>(0, 5, 10, 20));
    e.Set(P<T>(10, 20), P<T>(0, 5));
    EXPECT_EQ(e, E<T>(10, 20, 0, 5));

    // Centre and half extents; a negative extent flips.
    EXPECT_EQ(Env<T>(P<T>(5, 5), N<T>(2), N<T>(3)), E<T>(3, 2, 7, 8));
    // Left is 5 - (-2) = 7 and right is 5 + (-2) = 3. The extents are applied as they come and
    // nothing is reordered.
    e.Set(P<T>(5, 5), N<T>(-2), N<T>(3));
    EXPECT_EQ(e, E<T>(7, 2, 3, 8));
    e.FromPoint(P<T>(0, 0), N<T>(1), N<T>(4));
    EXPECT_EQ(e, E<T>(-1, -4, 1, 4));

    const pz::Vec2<T> pts[] = {P<T>(5, 5), P<T>(7, 1), P<T>(6, 9)};
    EXPECT_EQ(Env<T>(pts, 3), E<T>(5, 1, 7, 9));
    // A count of zero gives the null rectangle without regard to what the array holds.
    EXPECT_TRUE(Env<T>(pts, 0).IsNull());
    // The outer parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments.
    EXPECT_EQ((Env<T>{P<T>(5, 5), P<T>(7, 1), P<T>(6, 9)}), E<T>(5, 1, 7, 9));
}

TYPED_TEST(EnvelopeAll, ArithmeticIsPerCoordinateAndNeverNormalises)
{
    using T = TypeParam;
    const Env<T> a = E<T>(1, 2, 3, 4);
    EXPECT_TRUE(a == E<T>(1, 2, 3, 4));
    EXPECT_FALSE(a != E<T>(1, 2, 3, 4));
    EXPECT_TRUE(a != E<T>(1, 2, 3, 5));
    EXPECT_FALSE(a == E<T>(0, 2, 3, 4));

    // Right and bottom fall below left and top here, and the result stays flipped.
    EXPECT_EQ(a + E<T>(10, 20, -30, -40), E<T>(11, 22, -27, -36));
    EXPECT_EQ(a - E<T>(10, 20, -30, -40), E<T>(-9, -18, 33, 44));
    // A point or size shifts both ends of an axis alike: x goes to left and right, y to top and
    // bottom.
    EXPECT_EQ(a + P<T>(10, -20), E<T>(11, -18, 13, -16));
    EXPECT_EQ(a - P<T>(10, -20), E<T>(-9, 22, -7, 24));
    EXPECT_EQ(a + pz::Size<T>(N<T>(10), N<T>(-20)), E<T>(11, -18, 13, -16));
    EXPECT_EQ(a - pz::Size<T>(N<T>(10), N<T>(-20)), E<T>(-9, 22, -7, 24));

    // The steps cancel out: x changes by 1 - 2 + 3 - 2 = 0 and y by 2 - 4 + 3 - 1 = 0 after the
    // first pair, so the last comparison returns to the start. The address checks show that each
    // operator returns its receiver and not a copy.
    Env<T> b = a;
    EXPECT_EQ(&(b += E<T>(1, 1, 1, 1)), &b);
    EXPECT_EQ(b, E<T>(2, 3, 4, 5));
    EXPECT_EQ(&(b -= E<T>(1, 1, 1, 1)), &b);
    EXPECT_EQ(&(b += P<T>(1, 2)), &b);
    EXPECT_EQ(&(b -= P<T>(2, 4)), &b);
    EXPECT_EQ(&(b += pz::Size<T>(N<T>(3), N<T>(3))), &b);
    EXPECT_EQ(&(b -= pz::Size<T>(N<T>(2), N<T>(1))), &b);
    EXPECT_EQ(b, E<T>(1, 2, 3, 4));

    const pz::Size<T> zero;
    EXPECT_EQ(zero.width, N<T>(0));
    EXPECT_EQ(zero.height, N<T>(0));
}

// ---------------------------------------------------------------------------------------------
// Points and edges

TYPED_TEST(EnvelopeAll, CornersPositionsAndTheirAliases)
{
    using T = TypeParam;
    const Env<T> e = E<T>(1, 2, 3, 4);
    EXPECT_EQ(e.TopLeft(), P<T>(1, 2));
    EXPECT_EQ(e.MinYMinX(), P<T>(1, 2));
    EXPECT_EQ(e.BottomLeft(), P<T>(1, 4));
    EXPECT_EQ(e.MaxYMinX(), P<T>(1, 4));
    EXPECT_EQ(e.TopRight(), P<T>(3, 2));
    EXPECT_EQ(e.MinYMaxX(), P<T>(3, 2));
    EXPECT_EQ(e.BottomRight(), P<T>(3, 4));
    EXPECT_EQ(e.MaxYMaxX(), P<T>(3, 4));

    // Corners are numbered from the top left by way of the bottom left. An index outside 0 to 3
    // gives (0, 0), which a caller cannot tell from a real corner at the origin.
    const struct {
        int i;
        double x, y;
    } corners[] = {{0, 1, 2}, {1, 1, 4}, {2, 3, 4}, {3, 3, 2}, {4, 0, 0}, {-1, 0, 0}, {100, 0, 0}};
    for (const auto& c : corners)
        EXPECT_EQ(e.Corner(c.i), P<T>(c.x, c.y)) << "corner " << c.i;

    // (0, 2, 10, 20): the midpoints are whole for every instance.
    const Env<T> f = E<T>(0, 2, 10, 20);
    // Positions 0 to 3 match the corner numbers, 4 to 7 are the middles of the left, bottom, right
    // and top edges, and 8 is the centre. Values beyond that have no point and give (0, 0).
    const struct {
        int p;
        double x, y;
    } positions[] = {{0, 0, 2},   {1, 0, 20}, {2, 10, 20}, {3, 10, 2}, {4, 0, 11}, {5, 5, 20}, {6, 10, 11},
                     {7, 5, 2},   {8, 5, 11}, {9, 0, 0},   {10, 0, 0}, {11, 0, 0}, {-1, 0, 0}};
    for (const auto& c : positions)
        EXPECT_EQ(f.Position(Pos<T>(c.p)), P<T>(c.x, c.y)) << "position " << c.p;
}

TYPED_TEST(EnvelopeAll, MidpointsHalveThePerInstanceWay)
{
    using T = TypeParam;
    // The negative case matters: -3 / 2 must give -1 for integers, where a shift or a rounding
    // down would give -2.
    const T minusOne = Half<T>(-1, -1.5);
    const T one = Half<T>(1, 1.5);
    EXPECT_EQ(E<T>(-3, -3, 0, 0).Center(), pz::Vec2<T>(minusOne, minusOne));
    EXPECT_EQ(E<T>(0, 0, 3, 3).Center(), pz::Vec2<T>(one, one));

    const Env<T> e = E<T>(0, 0, 3, 7);
    const T mx = Half<T>(1, 1.5);
    const T my = Half<T>(3, 3.5);
    EXPECT_EQ(e.MinYBar(), pz::Vec2<T>(mx, N<T>(0)));
    EXPECT_EQ(e.MaxYBar(), pz::Vec2<T>(mx, N<T>(7)));
    EXPECT_EQ(e.MinXBar(), pz::Vec2<T>(N<T>(0), my));
    EXPECT_EQ(e.MaxXBar(), pz::Vec2<T>(N<T>(3), my));
    EXPECT_EQ(e.Center(), pz::Vec2<T>(mx, my));
}

TYPED_TEST(EnvelopeAll, EdgeSegmentsNameTheirOwnSides)
{
    using T = TypeParam;
    const Env<T> e = E<T>(0, 0, 10, 20);
    using Edge = void (Env<T>::*)(pz::Vec2<T>*) const;
    // Member pointers let one loop check all six segments, including the order of their two ends.
    // LeftDiagonal starts at left and bottom, RightDiagonal at left and top.
    const struct {
        const char* name;
        Edge edge;
        double x0, y0, x1, y1;
    } cases[] = {
        {"Left", &Env<T>::Left, 0, 0, 0, 20},
        {"Top", &Env<T>::Top, 0, 20, 10, 20}, // Top lies on `bottom` and Bottom on `top`
        {"Bottom", &Env<T>::Bottom, 0, 0, 10, 0},
        {"Right", &Env<T>::Right, 10, 0, 10, 20},
        {"LeftDiagonal", &Env<T>::LeftDiagonal, 0, 20, 10, 0},
        {"RightDiagonal", &Env<T>::RightDiagonal, 0, 0, 10, 20},
    };
    for (const auto& c : cases) {
        pz::Vec2<T> out[2];
        (e.*c.edge)(out);
        EXPECT_EQ(out[0], P<T>(c.x0, c.y0)) << c.name;
        EXPECT_EQ(out[1], P<T>(c.x1, c.y1)) << c.name;
    }
}

TYPED_TEST(EnvelopeAll, PolygonIsAClosedRingWithInnerEdgePoints)
{
    using T = TypeParam;
    using Count = typename Env<T>::TInnerEdgePoints;
    // With n inner points per edge, Polygon writes 4 * (n + 1) + 1 points: 5, 9 or 13 for the
    // counts used here. The caller has to provide that much room, as only a pointer is passed.
    pz::Vec2<T> out[16];

    E<T>(0, 0, 12, 12).Polygon(out, Env<T>::TwoInnerEdgePoints);
    // The ring runs along top, right, bottom and left, and the last point repeats the first.
    const double ring[13][2] = {{0, 0},   {4, 0},   {8, 0},  {12, 0}, {12, 4}, {12, 8}, {12, 12},
                                {8, 12},  {4, 12},  {0, 12}, {0, 8},  {0, 4},  {0, 0}};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(out[i], P<T>(ring[i][0], ring[i][1])) << "point " << i;

    E<T>(0, 0, 12, 12).Polygon(out, Env<T>::NoInnerEdgePoints);
    const double corners[5][2] = {{0, 0}, {12, 0}, {12, 12}, {0, 12}, {0, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], P<T>(corners[i][0], corners[i][1])) << "corner " << i;

    // The steps are absolute, so the inner points of a flipped envelope lie outside it.
    E<T>(12, 12, 0, 0).Polygon(out, Env<T>::OneInnerEdgePoint);
    // The step is |0 - 12| / 2 = 6 and is added along the top edge, so from x = 12 the inner point
    // lands at 18. The corners come from the coordinates themselves and stay right.
    const double flipped[9][2] = {{12, 12}, {18, 12}, {0, 12}, {0, 18}, {0, 0}, {-6, 0}, {12, 0}, {12, -6}, {12, 12}};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], P<T>(flipped[i][0], flipped[i][1])) << "point " << i;

    // A negative count writes nothing.
    for (auto& p : out)
        p = P<T>(99, 99);
    E<T>(0, 0, 12, 12).Polygon(out, Count(-1));
    for (const auto& p : out)
        EXPECT_EQ(p, P<T>(99, 99));
}

// ---------------------------------------------------------------------------------------------
// Measures

TYPED_TEST(EnvelopeAll, MeasuresAreAbsoluteExceptTheSignedArea)
{
    using T = TypeParam;
    // Height is |-5 - 0| = 5, but Area multiplies the signed differences: 10 * -5 = -50. With both
    // axes flipped the signs cancel, as in the case of 100 below.
    const Env<T> e = E<T>(0, 0, 10, -5);
    EXPECT_EQ(e.Width(), N<T>(10));
    EXPECT_EQ(e.Height(), N<T>(5));
    EXPECT_EQ(e.Area(), N<T>(-50));
    const pz::Size<T> s = e.GetSize();
    EXPECT_EQ(s.width, N<T>(10));
    EXPECT_EQ(s.height, N<T>(5));
    EXPECT_EQ(E<T>(10, 10, 0, 0).Area(), N<T>(100));
    EXPECT_EQ(E<T>(10, 0, 0, 10).Width(), N<T>(10));

    // Both sides must be at or below their limits; a side equal to the limit still counts as too
    // little, and one larger side is enough for false.
    EXPECT_TRUE(E<T>(0, 0, 5, 3).TooLittle(N<T>(5), N<T>(5)));
    EXPECT_FALSE(E<T>(0, 0, 6, 3).TooLittle(N<T>(5), N<T>(5)));
    EXPECT_FALSE(E<T>(0, 0, 5, 6).TooLittle(N<T>(5), N<T>(5)));
    // The horizontal difference is -100, which is below 5, so a wide flipped rectangle is reported
    // as too little. Normalize first where that matters.
    EXPECT_TRUE(E<T>(100, 0, 0, 3).TooLittle(N<T>(5), N<T>(5))) << "signed differences";

    // Empty means no extent on at least one axis, a point has none on both and a line has none on
    // exactly one. A flipped rectangle with extent on both axes is not empty.
    const struct {
        double l, t, r, b;
        bool empty, point, line;
    } shapes[] = {
        {0, 0, 10, 10, false, false, false}, {3, 3, 3, 3, true, true, false}, {0, 5, 10, 5, true, false, true},
        {5, 0, 5, 10, true, false, true},    {0, 0, 0, 0, true, true, false}, {10, 10, 0, 0, false, false, false},
    };
    for (const auto& c : shapes) {
        const Env<T> f = E<T>(c.l, c.t, c.r, c.b);
        EXPECT_EQ(f.IsEmpty(), c.empty) << ::testing::PrintToString(f);
        EXPECT_EQ(f.IsPoint(), c.point) << ::testing::PrintToString(f);
        EXPECT_EQ(f.IsLine(), c.line) << ::testing::PrintToString(f);
    }
}

TYPED_TEST(EnvelopeAll, DistanceFromIsChebyshevAlsoWhenFlipped)
{
    using T = TypeParam;
    // The distance is the larger of the two axis gaps: (13, 14) is 3 and 4 away and gives 4. A
    // point inside or on the border gives 0.
    const struct {
        double x, y, d;
    } cases[] = {{13, 14, 4}, {5, 5, 0}, {-2, 5, 2}, {10, 10, 0}, {0, -3, 3}, {-4, -1, 4}, {11, 30, 20}};
    // The same square in three orientations, one of them flipped in a single axis.
    for (const Env<T>& e : {E<T>(0, 0, 10, 10), E<T>(10, 10, 0, 0), E<T>(0, 10, 10, 0)})
        for (const auto& c : cases)
            EXPECT_EQ(e.DistanceFrom(P<T>(c.x, c.y)), N<T>(c.d))
                << ::testing::PrintToString(e) << " to (" << c.x << ", " << c.y << ")";
}

// ---------------------------------------------------------------------------------------------
// Tests of points and rectangles

TYPED_TEST(EnvelopeAll, PointTestIsHalfOpen)
{
    using T = TypeParam;
    const Env<T> e = E<T>(0, 0, 10, 10);
    // Left and top belong to the rectangle, right and bottom do not. A margin of 1 moves the
    // accepted range to -1 up to but not including 11, so 10 is in and 11 is out. A margin of 0
    // equals the test without one.
    const struct {
        double x, y;
        int margin; // -1: the test without margin
        bool inside;
    } cases[] = {
        {0, 0, -1, true},  {9, 9, -1, true},  {10, 5, -1, false}, {5, 10, -1, false}, {-1, 5, -1, false},
        {5, -1, -1, false}, {-1, -1, 1, true}, {10, 10, 1, true},  {11, 0, 1, false},  {0, 11, 1, false},
        {10, 5, 0, false},  {-5, 14, 5, true}, {15, 5, 5, false},
    };
    for (const auto& c : cases) {
        const pz::Vec2<T> p = P<T>(c.x, c.y);
        if (c.margin < 0) {
            EXPECT_EQ(e.PointInEnvelope(p), c.inside) << c.x << ", " << c.y;
            EXPECT_EQ(e.PointInEnvelope(p.x, p.y), c.inside) << c.x << ", " << c.y;
        } else {
            EXPECT_EQ(e.PointInEnvelope(p, N<T>(c.margin)), c.inside) << c.x << ", " << c.y << " by " << c.margin;
            EXPECT_EQ(e.PointInEnvelope(p, P<T>(c.margin, c.margin)), c.inside) << c.x << ", " << c.y;
        }
    }
    // Separate horizontal and vertical margins.
    EXPECT_TRUE(e.PointInEnvelope(P<T>(-1, 5), P<T>(1, 0)));
    // The vertical margin is 0, so the horizontal one must not help a point above the top edge.
    EXPECT_FALSE(e.PointInEnvelope(P<T>(5, -1), P<T>(1, 0)));
    EXPECT_TRUE(e.PointInEnvelope(P<T>(5, 12), P<T>(0, 3)));
}

TYPED_TEST(EnvelopeAll, RectangleTestsAreClosedAndOutsideTakesTouching)
{
    using T = TypeParam;
    const Env<T> e = E<T>(0, 0, 10, 10);
    const struct {
        double l, t, r, b;
        // Intersect and Outside are both true for rectangles that merely touch. Neither is the
        // negation of the other, so they cannot be swapped for one another in a condition.
        bool intersect, contain, outside;
    } cases[] = {
        {10, 0, 20, 10, true, false, true},    // touching edge
        {10, 10, 20, 20, true, false, true},   // touching corner
        {11, 0, 20, 10, false, false, true},   // apart
        {0, -5, 10, 0, true, false, true},     // touching the top edge
        {2, 2, 8, 8, true, true, false},       // inside
        {0, 0, 10, 10, true, true, false},     // equal
        {5, 5, 15, 15, true, false, false},    // overlap
        {-1, -1, 11, 11, true, false, false},  // around
        {-5, 3, -1, 4, false, false, true},    // left of it
    };
    for (const auto& c : cases) {
        const Env<T> f = E<T>(c.l, c.t, c.r, c.b);
        EXPECT_EQ(e.Intersect(f), c.intersect) << ::testing::PrintToString(f);
        // Intersect and Outside are checked in both directions because they must be symmetric.
        // Contain is not.
        EXPECT_EQ(f.Intersect(e), c.intersect) << ::testing::PrintToString(f);
        EXPECT_EQ(e.Contain(f), c.contain) << ::testing::PrintToString(f);
        EXPECT_EQ(e.Outside(f), c.outside) << ::testing::PrintToString(f);
        EXPECT_EQ(f.Outside(e), c.outside) << ::testing::PrintToString(f);
    }
    EXPECT_TRUE(E<T>(-1, -1, 11, 11).Contain(e));
}

TYPED_TEST(EnvelopeAll, PositionRefGrabsHandlesWithinTolerance)
{
    using T = TypeParam;
    using E_ = Env<T>;
    const Env<T> e = E<T>(0, 0, 100, 100);
    // A handle is grabbed when both axis distances are within the tolerance; failing that, the
    // point is inside if the rectangle grown by the tolerance holds it. So (104, 20) is inside:
    // the right handle sits at (100, 50), 30 away in y, while the grown rectangle reaches to 105.
    // PositionRefEx adds the centre, for distances strictly below the tolerance.
    const struct {
        double x, y;
        Pos<T> ref, refEx;
    } cases[] = {
        {3, 4, E_::PosTopLeft, E_::PosTopLeft},
        {5, 50, E_::PosLeft, E_::PosLeft},
        {50, 105, E_::PosBottom, E_::PosBottom},
        {50, 50, E_::PosInside, E_::PosCenter},
        {106, 50, E_::PosOutside, E_::PosOutside},
        {52, 51, E_::PosInside, E_::PosCenter}, // distance 2 from the centre
        {55, 50, E_::PosInside, E_::PosInside}, // distance 5 is not below 5
        {0, 100, E_::PosBottomLeft, E_::PosBottomLeft},
        {104, 104, E_::PosBottomRight, E_::PosBottomRight},
        {100, -5, E_::PosTopRight, E_::PosTopRight},
        {95, 50, E_::PosRight, E_::PosRight}, // a distance equal to the tolerance grabs
        {105, 50, E_::PosRight, E_::PosRight},
        {50, -5, E_::PosTop, E_::PosTop},
        {-5, 50, E_::PosLeft, E_::PosLeft},
        {-6, 50, E_::PosOutside, E_::PosOutside},
        {104, 20, E_::PosInside, E_::PosInside},
        {105, 20, E_::PosOutside, E_::PosOutside}, // the grown test is half-open too
        {20, -5, E_::PosInside, E_::PosInside},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e.PositionRef(P<T>(c.x, c.y), N<T>(5)), c.ref) << c.x << ", " << c.y;
        EXPECT_EQ(e.PositionRefEx(P<T>(c.x, c.y), N<T>(5)), c.refEx) << c.x << ", " << c.y;
    }
    // Within reach of several handles: corners first, then left before right.
    EXPECT_EQ(E<T>(0, 0, 8, 8).PositionRef(P<T>(4, 4), N<T>(5)), E_::PosTopLeft);
    EXPECT_EQ(E<T>(0, 0, 8, 40).PositionRef(P<T>(4, 20), N<T>(5)), E_::PosLeft);
    // The bottom and top handles are both 4 away, and bottom is taken.
    EXPECT_EQ(E<T>(0, 0, 40, 8).PositionRef(P<T>(20, 4), N<T>(5)), E_::PosBottom);
}

// ---------------------------------------------------------------------------------------------
// Union, intersection, subtraction

TYPED_TEST(EnvelopeAll, UnionStartsFromANullReceiverOnly)
{
    using T = TypeParam;
    Env<T> e;
    // A null receiver takes over the operand. Merging it as a point would have pulled left and top
    // to 0.
    e.SetUnion(E<T>(3, 4, 5, 6));
    EXPECT_EQ(e, E<T>(3, 4, 5, 6));
    e.SetUnion(Env<T>());
    EXPECT_EQ(e, E<T>(0, 0, 5, 6)) << "a null operand counts as the point (0, 0)";
    e.SetUnion(E<T>(8, -1, 9, 2));
    EXPECT_EQ(e, E<T>(0, -1, 9, 6));
}

TYPED_TEST(EnvelopeAll, IntersectionOfTouchingRectanglesIsALine)
{
    using T = TypeParam;
    Env<T> e = E<T>(0, 0, 10, 10);
    // Touching counts as success, so a true result does not promise any area. Check IsEmpty where
    // an area is needed.
    EXPECT_TRUE(e.SetIntersection(E<T>(10, 0, 20, 10)));
    EXPECT_EQ(e, E<T>(10, 0, 10, 10));
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_TRUE(e.IsLine());

    e = E<T>(0, 0, 10, 10);
    EXPECT_FALSE(e.SetIntersection(E<T>(11, 0, 20, 10)));
    // A failed intersection overwrites the receiver with null, so a caller who still needs the
    // rectangle must keep a copy.
    EXPECT_TRUE(e.IsNull());

    e = E<T>(0, 0, 10, 10);
    EXPECT_TRUE(e.SetIntersection(E<T>(5, -5, 15, 7)));
    EXPECT_EQ(e, E<T>(5, 0, 10, 7));
}

TYPED_TEST(EnvelopeAll, SubtractionKeepsTheLargerSingleAxisRemainder)
{
    using T = TypeParam;
    // The difference of two rectangles need not be a rectangle, so the larger of two candidates is
    // kept: the part beside the cut over the full height, or the part above or below it over the
    // full width. In the last row the side part has 2 * 10 = 20 and the part above has 10 * 7 =
    // 70, so (0, 0, 10, 7) stays.
    const struct {
        double l, t, r, b;
        double el, et, er, eb;
    } cases[] = {
        {4, -1, 11, 11, 0, 0, 4, 10},
        {-1, 4, 11, 11, 0, 0, 10, 4},
        {4, 4, 6, 6, 0, 0, 10, 4},     // both remainders 40: the vertical cut wins the tie
        {-1, -1, 11, 11, 0, 0, 0, 0},  // covered: null
        {0, 0, 10, 10, 0, 0, 0, 0},    // equal: null
        {20, 20, 30, 30, 0, 0, 10, 10}, // apart: unchanged
        {10, 0, 20, 10, 0, 0, 10, 10}, // touching: the vertical remainder is empty
        {-1, -1, 3, 11, 3, 0, 10, 10}, // the left end cut off
        {2, 7, 9, 20, 0, 0, 10, 7},
    };
    for (const auto& c : cases) {
        Env<T> e = E<T>(0, 0, 10, 10);
        e.SetSubtraction(E<T>(c.l, c.t, c.r, c.b));
        EXPECT_EQ(e, E<T>(c.el, c.et, c.er, c.eb)) << "minus " << ::testing::PrintToString(E<T>(c.l, c.t, c.r, c.b));
    }
}

TYPED_TEST(EnvelopeAll, SubtractionAlongOneAxis)
{
    using T = TypeParam;
    // Only the chosen axis counts, and the wider of the parts before and after the cut is kept:
    // for 3..5 these are 3 and 5, so the right part stays. A cut over the whole range leaves a
    // zero-width line at the far end, not null. A cut at 20..30 does not meet the rectangle and
    // even widens it to 20, so callers must make sure that the two overlap.
    const struct {
        bool horizontal;
        double lo, hi; // e's bounds on that axis; the other axis of e is far off and ignored
        double el, et, er, eb;
    } cases[] = {
        {true, 4, 6, 0, 0, 4, 10},    // a tie keeps the left part
        {true, 3, 5, 5, 0, 10, 10},   // the right part is wider
        {true, 6, 7, 0, 0, 6, 10},
        {true, -1, 3, 3, 0, 10, 10},  // covers the left end
        {true, -1, 20, 10, 0, 10, 10},
        {true, 0, 20, 10, 0, 10, 10}, // an equal left end counts as covered
        {true, 6, 20, 0, 0, 6, 10},   // covers the right end
        {true, 20, 30, 0, 0, 20, 10}, // no test whether they meet
        {false, 4, 6, 0, 0, 10, 4},
        {false, 3, 5, 0, 5, 10, 10},
        {false, -1, 3, 0, 3, 10, 10},
    };
    for (const auto& c : cases) {
        Env<T> e = E<T>(0, 0, 10, 10);
        const Env<T> cut = c.horizontal ? E<T>(c.lo, 100, c.hi, 200) : E<T>(100, c.lo, 200, c.hi);
        e.SetSubtraction(cut, c.horizontal);
        EXPECT_EQ(e, E<T>(c.el, c.et, c.er, c.eb)) << (c.horizontal ? "x " : "y ") << c.lo << ".." << c.hi;
    }
}

// A cut whose true remainders are H = (0, 0, cut, side) and V = (0, bar, side, side) with V the larger,
// sized per instance so that V's area passes the range of T.
template <class T> struct LargeCut {
    // In 32 bits 7e9 wraps to -1589934592 and 6e9 to 1705032704, so comparing wrapped products
    // would keep the smaller part. Floating-point types use these numbers too, without wrapping.
    static constexpr double side = 100000, cut = 60000, bar = 30000; // 6e9 and 7e9 units^2
};
template <> struct LargeCut<short> {
    // In 16 bits 30,000 still fits and 87,000 becomes 21,464, again turning the order round.
    static constexpr double side = 300, cut = 100, bar = 10; // 30,000 and 87,000
};
// Sixteen integer bits give Fix the same range as short, so the same sizes overflow it.
template <> struct LargeCut<Fix> : LargeCut<short> {};
template <> struct LargeCut<long> {
    // The smaller area still fits into a 64-bit long, while 1e19 passes its limit of about 9.2e18
    // and turns negative.
    static constexpr double side = 4e9, cut = 1e9, bar = 1.5e9; // 4e18 and 1e19
};

TYPED_TEST(EnvelopeAll, SubtractionComparesLargeAreasWithoutWrapping)
{
    using T = TypeParam;
    using C = LargeCut<T>;
    const Env<T> h = E<T>(0, 0, C::cut, C::side);
    const Env<T> v = E<T>(0, C::bar, C::side, C::side);
    // Guards the test itself: if the sizes stopped wrapping, the check below would pass without
    // proving anything. Floating-point areas do not wrap, so they skip it.
    if constexpr (!std::is_floating_point<T>::value) {
        ASSERT_LT(v.Area(), h.Area()) << "Area() wraps here, so it would pick the smaller remainder";
    }

    Env<T> e = E<T>(0, 0, C::side, C::side);
    // The cut reaches past the top and right edges, which leaves just the left part h and the
    // lower part v to choose from.
    e.SetSubtraction(E<T>(C::cut, -1, C::side + 1, C::bar));
    EXPECT_EQ(e, v);
}

TYPED_TEST(EnvelopeAll, BoundingBoxesOfPoints)
{
    using T = TypeParam;
    const pz::Vec2<T> pts[] = {P<T>(5, 5), P<T>(7, 1), P<T>(-2, 3), P<T>(4, 9)};
    Env<T> e = E<T>(50, 50, 60, 60);
    e.Compute(pts, 4);
    EXPECT_EQ(e, E<T>(-2, 1, 7, 9)) << "the previous content is ignored";
    // Zero points make Compute null, because it starts afresh, while Extend with zero points
    // leaves the rectangle as it was.
    e.Compute(pts, 0);
    EXPECT_TRUE(e.IsNull());

    e = E<T>(1, 2, 3, 4);
    e.Extend(pts, 0);
    EXPECT_EQ(e, E<T>(1, 2, 3, 4));
    e.Extend(pts, 1);
    EXPECT_EQ(e, E<T>(1, 2, 5, 5));
    e = Env<T>();
    // Starting from null, the first point becomes the rectangle; the origin is not drawn in.
    e.Extend(pts, 2);
    EXPECT_EQ(e, E<T>(5, 1, 7, 5));
    // Both ends are tested, so a flipped envelope takes the point in on each side.
    e = E<T>(10, 0, 0, 10);
    // 5 is below left = 10 and above right = 0, so both move to 5 and the width collapses to zero.
    e.Extend(pts, 1);
    EXPECT_EQ(e, E<T>(5, 0, 5, 10));

    e = Env<T>();
    // The single-point overloads accumulate, unlike the array form above, which discards what was
    // there. Starting from null, the point itself becomes the rectangle.
    e.Compute(P<T>(3, -4));
    EXPECT_EQ(e, E<T>(3, -4, 3, -4));
    e.Compute(N<T>(-1), N<T>(2));
    EXPECT_EQ(e, E<T>(-1, -4, 3, 2));
    // The origin is already covered, so it changes nothing.
    e.Compute(P<T>(0, 0));
    EXPECT_EQ(e, E<T>(-1, -4, 3, 2));
}

TYPED_TEST(EnvelopeAll, MovesMarginsAndFlips)
{
    using T = TypeParam;
    Env<T> e = E<T>(0, 0, 10, 10);
    e.Inflate(N<T>(1), N<T>(2));
    EXPECT_EQ(e, E<T>(-1, -2, 11, 12));
    e.Deflate(N<T>(1), N<T>(2));
    EXPECT_EQ(e, E<T>(0, 0, 10, 10));
    // The four values are margins, one per side: left and top move outward by 1 and 2, right and
    // bottom by 3 and 4.
    e.Inflate(E<T>(1, 2, 3, 4));
    EXPECT_EQ(e, E<T>(-1, -2, 13, 14));
    e.Deflate(E<T>(1, 2, 3, 4));
    EXPECT_EQ(e, E<T>(0, 0, 10, 10));
    e.Translate(N<T>(3), N<T>(-4));
    EXPECT_EQ(e, E<T>(3, -4, 13, 6));

    e = E<T>(10, 10, 0, 0);
    // The size is taken without sign, so moving a flipped rectangle also straightens it. The
    // one-axis moves below leave the other axis alone.
    e.MoveTo(N<T>(1), N<T>(1));
    EXPECT_EQ(e, E<T>(1, 1, 11, 11));
    e = E<T>(0, 0, 10, 20);
    e.HMoveTo(N<T>(5));
    EXPECT_EQ(e, E<T>(5, 0, 15, 20));
    e.VMoveTo(N<T>(-2));
    EXPECT_EQ(e, E<T>(5, -2, 15, 18));
    e.HFlip();
    EXPECT_EQ(e, E<T>(15, -2, 5, 18));
    e.VFlip();
    EXPECT_EQ(e, E<T>(15, 18, 5, -2));
}

TYPED_TEST(EnvelopeAll, ArrangeClampsIntoTheRectangle)
{
    using T = TypeParam;
    const Env<T> e = E<T>(0, 0, 10, 10);
    pz::Vec2<T> p = P<T>(15, -3);
    // The clamp is closed: 10 is allowed here, although PointInEnvelope counts the right edge as
    // outside. A clamped point can therefore still fail that test.
    e.ArrangePointInsideEnvelope(p);
    EXPECT_EQ(p, P<T>(10, 0));
    p = P<T>(5, 7);
    e.ArrangePointInsideEnvelope(p);
    EXPECT_EQ(p, P<T>(5, 7));
    p = P<T>(5, 5);
    E<T>(10, 10, 0, 0).ArrangePointInsideEnvelope(p);
    EXPECT_EQ(p, P<T>(10, 10)) << "on a flipped envelope left and top win";

    Env<T> f = E<T>(-5, 2, 15, 8);
    e.ArrangeEnvelopeInsideEnvelope(f);
    EXPECT_EQ(f, E<T>(0, 2, 10, 8));
    // Both x values are cut to 10 and both y values to 0, so a rectangle lying outside shrinks to
    // a corner point instead of keeping its size.
    f = E<T>(20, -9, 30, -1);
    e.ArrangeEnvelopeInsideEnvelope(f);
    EXPECT_EQ(f, E<T>(10, 0, 10, 0)) << "cut, not moved";
}

// ---------------------------------------------------------------------------------------------
// The opposite handle (the centre has none and asserts)

template <class T> class EnvelopeOpposite : public qortest::PlatformTest {};
TYPED_TEST_SUITE(EnvelopeOpposite, AllTypes, TypeNames);

TYPED_TEST(EnvelopeOpposite, SwapsHandlesAndAssertsOnTheCentre)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    // Corners pair diagonally and edges straight across. The remaining pair, 9 and 10, swaps as
    // well, and the centre, 8, is missing because it has no opposite.
    const int across[][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {9, 10}};
    for (const auto& c : across) {
        EXPECT_EQ(Env<T>::GetOppositePosition(Pos<T>(c[0])), c[1]);
        EXPECT_EQ(Env<T>::GetOppositePosition(Pos<T>(c[1])), c[0]);
    }
    EXPECT_EQ(Env<T>::GetOppositePosition(Pos<T>(11)), Env<T>::PosOutside);
    EXPECT_EQ(Env<T>::GetOppositePosition(Pos<T>(1000)), Env<T>::PosOutside);
    // Has to be checked before the centre is asked for, since that call logs an assertion. Numbers
    // beyond the known positions yield PosOutside silently.
    EXPECT_TRUE(log.Matching("<RUNTIME ASSERTION>").empty());

    EXPECT_EQ(Env<T>::GetOppositePosition(Env<T>::PosCenter), Env<T>::PosOutside);
    const auto lines = log.Matching("<RUNTIME ASSERTION><pz::Envelope<T>::GetOppositePosition> false ( ");
    ASSERT_EQ(lines.size(), 1u);
    // The expected text includes the source line of the assertion, so moving it within
    // Envelope.cpp means updating this string.
    EXPECT_NE(lines[0].text.find("Src/Math/Envelope/Envelope.cpp:237 )"), std::string::npos) << lines[0].text;
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// What differs between the instances

TEST(EnvelopeShort, SumsAndComparisonsAreFormedInInt)
{
    using S = pz::Envelope<short>;
    // The bound -32778 does not wrap to 32758.
    const S e(-32768, 0, 100, 100, false);
    EXPECT_TRUE(e.PointInEnvelope(pz::Vec2<short>(-32768, 50), short(10)));
    EXPECT_TRUE(e.PointInEnvelope(pz::Vec2<short>(-32768, 50), pz::Vec2<short>(10, 10)));
    // The right bound becomes 32770. Cut to 16 bits it would be -32766 and the point would fall
    // outside.
    EXPECT_TRUE(S(32700, 0, 32760, 10, false).PointInEnvelope(pz::Vec2<short>(32767, 5), short(10)));

    // The sum 62,000 is halved in int. Cut to 16 bits first it would be -3,536, and the centre
    // would come out at -1,768.
    EXPECT_EQ(S(30000, 30000, 32000, 32000, false).Center(), pz::Vec2<short>(31000, 31000));
    EXPECT_EQ(S(-30000, -32000, -32000, -30000, false).Center(), pz::Vec2<short>(-31000, -31000));
    // The difference 60,000 is compared in int, not cut to -5,536.
    EXPECT_FALSE(S(-30000, 0, 30000, 10, false).TooLittle(100, 100));
    // A one-axis cut compares the parts in int: 50,000 on the left (not -15,536) against 5,000.
    S cut(-30000, 0, 30000, 10, false);
    cut.SetSubtraction(S(20000, -5, 25000, 20, false), true);
    EXPECT_EQ(cut, S(-30000, 0, 20000, 10, false));
}

TEST(EnvelopeShort, ValuesHeldInShortAreCutTo16Bits)
{
    using S = pz::Envelope<short>;
    // The absolute value is formed before the cut to 16 bits: 60,000 - 65,536 = -5,536. A width of
    // short can therefore be negative.
    EXPECT_EQ(S(-30000, 0, 30000, 0, false).Width(), short(-5536)); // 60,000
    EXPECT_EQ(S(0, 0, 300, 300, false).Area(), short(24464));       // 90,000
    EXPECT_EQ(S(0, 0, 300, -300, false).Area(), short(-24464));
    pz::Vec2<short> out[9];
    // Half of the true width is 30,000 and -30,000 + 30,000 = 0. A step taken from Width() would
    // be -2,768.
    S(-30000, 0, 30000, 10, false).Polygon(out, S::OneInnerEdgePoint);
    EXPECT_EQ(out[1], pz::Vec2<short>(0, 0)) << "the step 30,000 is formed in int";
}

TEST(EnvelopeFixed, RawArithmetic)
{
    using F = pz::Envelope<Fix>;
    const Fix zero;
    // The raw sum -3 halves toward zero to -1, not down to -2.
    EXPECT_EQ(F(Fix::FromRaw(-3), zero, zero, zero, false).Center().x.Raw(), -1);
    EXPECT_EQ(F(zero, zero, Fix(1.5), Fix(2.25), false).Area(), Fix(3.375));
    // A product rounds toward minus infinity: raw 1 by -0.5 is raw -1, by +0.5 raw 0.
    EXPECT_EQ(F(zero, zero, Fix::FromRaw(1), Fix(-0.5), false).Area().Raw(), -1);
    EXPECT_EQ(F(zero, zero, Fix::FromRaw(1), Fix(0.5), false).Area().Raw(), 0);

    // Steps of 10 / 3 are raw 655360 / 3 = 218453, added point by point.
    pz::Vec2<Fix> out[13];
    F(zero, zero, Fix(10), Fix(10), false).Polygon(out, F::TwoInnerEdgePoints);
    EXPECT_EQ(out[1].x.Raw(), 218453);
    EXPECT_EQ(out[2].x.Raw(), 436906);
    // The corner is exactly 10. Three steps would add up to raw 655359, one short, so the corner
    // must come from the coordinate.
    EXPECT_EQ(out[3].x, Fix(10));
    // The bottom edge is walked back from the right, which gives raw 436907 against 436906 on the
    // top edge. Inner points on opposite edges may differ by one raw unit.
    EXPECT_EQ(out[7].x.Raw(), 655360 - 218453);
}

// Remainders whose fixed-point areas are equal (both round down to 0) keep the vertical cut, as
// Area() compares them, although the raw products differ (3 against 6).
TEST(EnvelopeFixed, SubtractionComparesTheFixedPointAreas)
{
    using F = pz::Envelope<Fix>;
    const auto r = [](int raw) { return Fix::FromRaw(raw); };
    F e(r(0), r(0), r(3), r(3), false);
    // The part left of the cut is 2 by 3 raw units and the part below it 1 by 3. Choosing by raw
    // product would keep the left part.
    e.SetSubtraction(F(r(2), r(-1), r(4), r(2), false));
    EXPECT_EQ(e, F(r(0), r(2), r(3), r(3), false));
}

TEST(EnvelopeIntegers, PolygonStepsTruncate)
{
    // The step is 10 / 3 = 3. Going out the points are 3 and 6, coming back 7 and 4, so the
    // leftover unit falls at the end of each edge and opposite points do not line up.
    const int ring[13][2] = {{0, 0},  {3, 0}, {6, 0},  {10, 0}, {10, 3}, {10, 6}, {10, 10},
                             {7, 10}, {4, 10}, {0, 10}, {0, 7},  {0, 4},  {0, 0}};
    pz::Vec2<int> out[13];
    pz::Envelope<int>(0, 0, 10, 10, false).Polygon(out, pz::Envelope<int>::TwoInnerEdgePoints);
    pz::Vec2<short> outS[13];
    pz::Envelope<short>(0, 0, 10, 10, false).Polygon(outS, pz::Envelope<short>::TwoInnerEdgePoints);
    pz::Vec2<long> outL[13];
    pz::Envelope<long>(0, 0, 10, 10, false).Polygon(outL, pz::Envelope<long>::TwoInnerEdgePoints);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(out[i], pz::Vec2<int>(ring[i][0], ring[i][1])) << i;
        EXPECT_EQ(outS[i], pz::Vec2<short>(short(ring[i][0]), short(ring[i][1]))) << i;
        EXPECT_EQ(outL[i], pz::Vec2<long>(ring[i][0], ring[i][1])) << i;
    }
}

TEST(EnvelopeIntegers, AreaKeepsTheProductInT)
{
    // 10^10 modulo 2^32.
    EXPECT_EQ(pz::Envelope<int>(0, 0, 100000, 100000, false).Area(), 1410065408);
    // This expectation relies on a 64-bit long; a 32-bit one would wrap like int.
    EXPECT_EQ(pz::Envelope<long>(0, 0, 100000, 100000, false).Area(), 10000000000L);
}

// Coordinates at the limits wrap (no meaningful result, but no undefined behaviour either).
TEST(EnvelopeIntegers, ExtremeCoordinatesWrap)
{
    using I = pz::Envelope<int>;
    const I wide(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false);
    EXPECT_EQ(wide.Width(), 1); // 2^32 - 1 wraps to -1
    // Both signed differences wrap to -1, and their product is 1.
    EXPECT_EQ(wide.Area(), 1);
    // INT_MAX + INT_MAX wraps to -2, half of which is -1.
    EXPECT_EQ(I(INT_MAX, INT_MAX, INT_MAX, INT_MAX, false).Center(), pz::Vec2<int>(-1, -1));
    // The absolute value of INT_MIN does not fit into int and stays INT_MIN, so even Width can be
    // negative.
    EXPECT_EQ(I(INT_MIN, 0, 0, 0, false).Width(), INT_MIN);
    I moved = wide;
    moved.Inflate(1, 1);
    // Each bound steps over its limit to the opposite one, which leaves the rectangle flipped.
    EXPECT_EQ(moved, I(INT_MAX, INT_MAX, INT_MIN, INT_MIN, false));
    pz::Vec2<int> ring[9];
    // The points are not compared; the call is made so that its arithmetic runs at the limits.
    wide.Polygon(ring, I::OneInnerEdgePoint);
    EXPECT_EQ(wide.DistanceFrom(pz::Vec2<int>(0, 0)), 0);
    // |INT_MIN - 0| stays INT_MIN, which every tolerance reaches.
    EXPECT_EQ(I(0, 0, 0, 0, false).PositionRef(pz::Vec2<int>(INT_MIN, INT_MIN), 0), I::PosTopLeft);
    // The left part's width 2^31 wraps negative, so the cut keeps the right part, of zero width; the
    // vertical remainder, of zero height, wins the tie.
    I cut = wide;
    cut.SetSubtraction(I(0, INT_MIN, INT_MAX, INT_MAX, false));
    EXPECT_EQ(cut, I(INT_MIN, INT_MAX, INT_MAX, INT_MAX, false));

    using L = pz::Envelope<long>;
    // The same cases in long, whose wider range needs its own wrapping: nothing larger is assumed
    // to hold the sums.
    const L lwide(LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX, false);
    EXPECT_EQ(lwide.Width(), 1);
    EXPECT_EQ(lwide.Area(), 1);
    EXPECT_EQ(L(LONG_MAX, 0, LONG_MAX, 0, false).Center().x, -1);
    L lcut = lwide;
    lcut.SetSubtraction(L(0, LONG_MIN, LONG_MAX, LONG_MAX, false));
    EXPECT_EQ(lcut, L(LONG_MIN, LONG_MAX, LONG_MAX, LONG_MAX, false));
    pz::Vec2<long> lring[9];
    lwide.Polygon(lring, L::OneInnerEdgePoint);
}

TEST(EnvelopeFloat, ExactComparisonsAndSignedZeros)
{
    using D = pz::Envelope<double>;
    // Null is decided by comparing with zero, and -0.0 equals 0.0, so the sign does not make a
    // rectangle valid.
    EXPECT_TRUE(D(-0.0, 0.0, -0.0, 0.0, false).IsNull());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const D n(nan, 0, 1, 1, false);
    // NaN is unequal to itself, so a rectangle holding one differs even from itself and cannot be
    // found by comparison. It is not null either.
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_FALSE(n.IsNull());
    // There is no tolerance: 1e-15 is a few steps of a double at 1 and already makes the
    // rectangles differ.
    EXPECT_FALSE(D(0, 0, 1, 1, false) == D(0, 0, 1 + 1e-15, 1, false));
    EXPECT_EQ(pz::Envelope<float>(1, 1, 2, 2, false).Center(), pz::Vec2<float>(1.5f, 1.5f));

    // A NaN point never lowers or raises a bound.
    D box(0, 0, 1, 1, false);
    // Each comparison with NaN is false, so neither left nor right moves, and 0.5 already lies
    // between top and bottom.
    box.Compute(nan, 0.5);
    EXPECT_EQ(box, D(0, 0, 1, 1, false));
}

} // namespace

} // namespace Envelope_test
} // namespace

