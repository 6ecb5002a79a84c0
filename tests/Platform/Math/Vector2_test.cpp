/*
 * Checks the arithmetic, comparison, length, clamp and division behaviour of pz::Vec2, first in
 * one typed suite run for seven component types, then in plain tests for what a single type does
 * at its limits. In the typed suite, inputs and expected results are written as doubles, turned
 * into components by C and V, and the results are turned back by D for an exact comparison in Is.
 * Where the number families disagree, a case holds one result for each and Pick takes the column
 * of the type under test. Tests that expect or forbid a runtime assertion put a ScopedCaptureLog
 * in place before the operation and count its lines afterwards.
 */
#include <Platform/Math/Vectors/Vector2.h>
#include "support/MathPrinters.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <type_traits>

namespace {
namespace Vector2_test {

namespace {

using pz::Vec2;
using Fix = pz::Fixed<int, 16>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// One raw step of Fix. It is a power of two, so a raw value times kUlp, such as 92682 * kUlp, is
// exact in double and can be compared with ==.
constexpr double kUlp = 1.0 / 65536;

// The four families whose results differ: the integer types truncate, float rounds to single,
// double keeps everything, Fixed works in 1/65536.
enum class Kind { Integer, Single, Double, FixedPoint };
// FixedPoint is the fallback, not a test for Fix: a type added to AllTypes that is neither
// integral, float nor double would be treated as Fix by C and D.
template <class T> constexpr Kind kKind = std::is_integral<T>::value         ? Kind::Integer
                                          : std::is_same<T, float>::value  ? Kind::Single
                                          : std::is_same<T, double>::value ? Kind::Double
                                                                           : Kind::FixedPoint;

// For the integer types the cast drops the fraction, and the value has to fit T, since an
// out-of-range conversion from double is undefined in C++.
template <class T> T C(double v)
{
    if constexpr (kKind<T> == Kind::FixedPoint)
        return Fix(v);
    else
        return static_cast<T>(v);
}
template <class T> Vec2<T> V(double x, double y) { return Vec2<T>(C<T>(x), C<T>(y)); }
template <class T> double D(T c)
{
    if constexpr (kKind<T> == Kind::FixedPoint)
        return c.ToDouble();
    else
        return static_cast<double>(c);
}

struct XY {
    double x, y;
};
// The expected result of each family; the float column holds float values written as doubles.
struct ByKind {
    // Filled by position, so the column order integer, float, double, Fixed matters in each case
    // table below.
    XY integer, single, dbl, fixed;
};
template <class T> XY Pick(const ByKind& e)
{
    switch (kKind<T>) {
    case Kind::Integer: return e.integer;
    case Kind::Single: return e.single;
    case Kind::Double: return e.dbl;
    case Kind::FixedPoint: return e.fixed;
    }
    // No enumerator gets here; the line gives the function a value on the path after the switch.
    return e.integer;
}
// For cases whose result is exact in each family, such as (3, 4) scaled to length 10.
ByKind Same(XY v) { return {v, v, v, v}; }

// NaN matches NaN; everything else compares exactly.
bool SameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
// The comparison is made in double without tolerance, so a float expectation must be written as
// double(0.6f), not 0.6. Zeros of either sign match. Returning an AssertionResult lets a failure
// print both vectors.
template <class T> ::testing::AssertionResult Is(const Vec2<T>& v, XY e)
{
    if (SameValue(D(v.x), e.x) && SameValue(D(v.y), e.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << D(v.x) << ", " << D(v.y) << ") instead of (" << e.x << ", "
                                         << e.y << ")";
}

// std::is_signed is false for a class type, so Fix counts as signed through the first condition.
// Among AllTypes this leaves unsigned short as the one unsigned type.
template <class T> constexpr bool kSigned = kKind<T> != Kind::Integer || std::is_signed<T>::value;

template <class T> class Vec2All : public qortest::PlatformTest {};
using AllTypes = ::testing::Types<int, short, unsigned short, float, double, long, Fix>;
class TypeNames {
public:
    // GoogleTest calls this with the index of the type, which is not needed here. The final return
    // serves Fix, so a newly listed type needs its own line above it to avoid sharing the name.
    template <class T> static std::string GetName(int)
    {
        if (std::is_same<T, int>::value) return "int";
        if (std::is_same<T, short>::value) return "short";
        if (std::is_same<T, unsigned short>::value) return "ushort";
        if (std::is_same<T, float>::value) return "float";
        if (std::is_same<T, double>::value) return "double";
        if (std::is_same<T, long>::value) return "long";
        return "fixed";
    }
};
TYPED_TEST_SUITE(Vec2All, AllTypes, TypeNames);

TYPED_TEST(Vec2All, PlainValueOfTwoComponents)
{
    using T = TypeParam;
    // The pointer access further down relies on this layout: p[1] reaches y only if y follows x
    // without padding.
    static_assert(sizeof(Vec2<T>) == 2 * sizeof(T), "two components, nothing else");
    static_assert(std::is_trivially_copyable<Vec2<T>>::value, "copied member-wise");

    EXPECT_TRUE(Is(Vec2<T>(), {0, 0}));
    EXPECT_TRUE(Is(Vec2<T>::Zero(), {0, 0}));
    EXPECT_TRUE(Is(Vec2<T>::Unit_X(), {1, 0}));
    EXPECT_TRUE(Is(Vec2<T>::Unit_Y(), {0, 1}));
    EXPECT_TRUE(Is(Vec2<T>::Unit_Scale(), {1, 1}));

    const T raw[2] = {C<T>(7), C<T>(9)};
    Vec2<T> v(raw);
    EXPECT_TRUE(Is(v, {7, 9}));
    // The conversion yields the address of x inside v, not of a copy, so the write through p[1]
    // must show up in v.
    T* p = v;
    EXPECT_EQ(p, &v.x);
    p[1] = C<T>(4);
    EXPECT_TRUE(Is(v, {7, 4}));
    const Vec2<T>& cv = v;
    EXPECT_EQ(static_cast<const T*>(cv)[0], C<T>(7));

    v.Set(C<T>(1), C<T>(2));
    EXPECT_TRUE(Is(v, {1, 2}));
    v(C<T>(3), C<T>(5));
    EXPECT_TRUE(Is(v, {3, 5}));
    v(V<T>(8, 6));
    EXPECT_TRUE(Is(v, {8, 6}));
}

// Both < and > need both components to agree. That is no ordering for sorted containers: (1,5) and
// (1,7) are unordered, as are (1,7) and (2,6), yet (1,5) < (2,6).
TYPED_TEST(Vec2All, EqualityAndTheBothComponentsOrder)
{
    using T = TypeParam;
    struct Case {
        XY a, b;
        bool equal, less, greater;
    };
    const Case cases[] = {
        {{1, 5}, {2, 6}, false, true, false},
        {{1, 7}, {2, 6}, false, false, false}, // neither smaller, greater nor equal
        {{2, 2}, {2, 3}, false, false, false},
        {{3, 3}, {2, 2}, false, false, true},
        {{4, 4}, {4, 4}, true, false, false},
    };
    for (const Case& c : cases) {
        const Vec2<T> a = V<T>(c.a.x, c.a.y), b = V<T>(c.b.x, c.b.y);
        EXPECT_EQ(a == b, c.equal) << c.a.x << "," << c.a.y;
        EXPECT_EQ(a != b, !c.equal) << c.a.x << "," << c.a.y;
        EXPECT_EQ(a < b, c.less) << c.a.x << "," << c.a.y;
        EXPECT_EQ(a > b, c.greater) << c.a.x << "," << c.a.y;
    }
}

TYPED_TEST(Vec2All, ArithmeticAndItsCompoundForms)
{
    using T = TypeParam;
    const Vec2<T> a = V<T>(7, 3), b = V<T>(2, 5);
    const T s = C<T>(2);
    EXPECT_TRUE(Is(a + b, {9, 8}));
    // 3 - 5 is -2, which unsigned short wraps to 65534, hence the added 65536.
    EXPECT_TRUE(Is(a - b, {5, -2 + (kSigned<T> ? 0 : 65536)}));
    EXPECT_TRUE(Is(a * b, {14, 15}));
    EXPECT_TRUE(Is(a + s, {9, 5}));
    EXPECT_TRUE(Is(a - s, {5, 1}));
    EXPECT_TRUE(Is(a * s, {14, 6}));
    // This holds for unsigned short too: -7 is 65529, and adding 7 wraps to 0.
    EXPECT_TRUE(Is(-a + a, {0, 0}));

    Vec2<T> v = a;
    // Each compound operator must return v itself. The steps run as a chain in which one undoes
    // the other, so v is back at a before the next pair; the operands are chosen so that (14, 15)
    // / (2, 5) is exact in each family.
    EXPECT_EQ(&(v += b), &v);
    EXPECT_EQ(v, a + b);
    EXPECT_EQ(&(v -= b), &v);
    EXPECT_EQ(v, a);
    EXPECT_EQ(&(v *= b), &v);
    EXPECT_EQ(v, a * b);
    EXPECT_EQ(&(v /= b), &v);
    EXPECT_EQ(v, a);
    v += s;
    EXPECT_EQ(v, a + s);
    // The subtraction has no check of its own; a wrong result would show in the product that
    // follows.
    v -= s;
    v *= s;
    EXPECT_EQ(v, a * s);
    v /= s;
    EXPECT_EQ(v, a);
    v.Scale(s);
    EXPECT_EQ(v, a * s);

    // The dot product is 14 + 15 and the cross product 35 - 6, both 29 for these operands. The
    // Vec2Int test uses operands for which the two differ.
    EXPECT_EQ(a.DotProduct(b), C<T>(29));
    EXPECT_EQ(a.CrossProduct(b), C<T>(29));
    EXPECT_EQ(b.DotProduct(a), C<T>(29));
}

TYPED_TEST(Vec2All, ExactMeasures)
{
    using T = TypeParam;
    const Vec2<T> v = V<T>(3, 4);
    EXPECT_EQ(v.Length(), C<T>(5));
    EXPECT_EQ(v.SquaredLength(), C<T>(25));
    EXPECT_EQ(V<T>(8, 9).Distance(V<T>(5, 5)), C<T>(5));
    EXPECT_EQ(V<T>(8, 9).SquaredDistance(V<T>(5, 5)), C<T>(25));

    // sqrt(2) and sqrt(13): truncated, rounded to float, kept, rounded to 1/65536.
    struct Case {
        XY a, b;
        ByKind expected; // distance in x, length of a in y
    };
    const Case cases[] = {
        {{1, 1}, {0, 0}, {{1, 1}, {double(1.4142135f), double(1.4142135f)}, {std::sqrt(2.0), std::sqrt(2.0)},
                          {92682 * kUlp, 92682 * kUlp}}},
        {{2, 3}, {0, 0}, {{3, 3}, {double(3.6055512f), double(3.6055512f)}, {std::sqrt(13.0), std::sqrt(13.0)},
                          {236293 * kUlp, 236293 * kUlp}}},
    };
    for (const Case& c : cases) {
        const XY e = Pick<T>(c.expected);
        EXPECT_EQ(D(V<T>(c.a.x, c.a.y).Distance(V<T>(c.b.x, c.b.y))), e.x) << c.a.x << "," << c.a.y;
        // Swapping the points gives negative differences; the distance must not change, even for
        // unsigned short.
        EXPECT_EQ(D(V<T>(c.b.x, c.b.y).Distance(V<T>(c.a.x, c.a.y))), e.x) << c.a.x << "," << c.a.y;
        EXPECT_EQ(D(V<T>(c.a.x, c.a.y).Length()), e.y) << c.a.x << "," << c.a.y;
    }
}

TYPED_TEST(Vec2All, FastMeasuresUseTheSinglePrecisionRoot)
{
    using T = TypeParam;
    // 25 * FastInvSqrt(25) is 4.99998..., so the integer types truncate it to 4.
    const double tolerance = kKind<T> == Kind::Integer ? 0.0 : 1e-4;
    const double length = kKind<T> == Kind::Integer ? 4.0 : 5.0;
    EXPECT_NEAR(D(V<T>(3, 4).FastLength()), length, tolerance);
    EXPECT_NEAR(D(V<T>(8, 9).FastDistance(V<T>(5, 5))), length, tolerance);
    // Zero gets no tolerance in any family: a zero vector must not pick up an error from the
    // approximation.
    EXPECT_EQ(D(Vec2<T>().FastLength()), 0.0);
    EXPECT_EQ(D(V<T>(6, 6).FastDistance(V<T>(6, 6))), 0.0);
}

TYPED_TEST(Vec2All, ScalarDivisionMultipliesByTheDoubleReciprocal)
{
    using T = TypeParam;
    // 1568 * (1.0 / 49) is 31.999999999999996: truncated to 31, rounded to 32.0f, kept; Fixed divides.
    const ByKind byScalar{{31, 0}, {32, 0}, {1568 * (1.0 / 49), 0}, {32, 0}};
    // 1568 is 32 * 49, so the true quotient is a whole number and a last-bit error of the
    // reciprocal becomes visible through truncation.
    const Vec2<T> v = V<T>(1568, 0);
    EXPECT_TRUE(Is(v / C<T>(49), Pick<T>(byScalar)));
    Vec2<T> w = v;
    w /= C<T>(49);
    EXPECT_TRUE(Is(w, Pick<T>(byScalar)));

    // The divisor vector divides exactly.
    EXPECT_TRUE(Is(v / V<T>(49, 1), {32, 0}));
    w = v;
    w /= V<T>(49, 1);
    EXPECT_TRUE(Is(w, {32, 0}));
}

TYPED_TEST(Vec2All, Normalize)
{
    using T = TypeParam;
    struct Case {
        XY in;
        ByKind out;
    };
    // Integer components other than the axis cases truncate to 0, as 3 * 0.2 does. Fixed truncates
    // the quotient toward zero: 0.6 * 65536 is 39321.6 and gives 39321, and -0.6 gives -39321. For
    // (49, 0) the double falls just short of 1, but rounding to float brings it back to 1.
    const Case cases[] = {
        {{5, 0}, Same({1, 0})},
        {{0, 5}, Same({0, 1})},
        {{3, 4}, {{0, 0}, {double(0.6f), double(0.8f)}, {3 * 0.2, 0.8}, {39321 * kUlp, 52428 * kUlp}}},
        // 49 times the double reciprocal of 49 is just below 1.
        {{49, 0}, {{0, 0}, {1, 0}, {49 * (1.0 / 49), 0}, {1, 0}}},
        {{0, 0}, Same({0, 0})},
        {{-7, 0}, Same({-1, 0})},
        {{-3, -4}, {{0, 0}, {double(-0.6f), double(-0.8f)}, {-3 * 0.2, -0.8}, {-39321 * kUlp, -52428 * kUlp}}},
    };
    qortest::ScopedCaptureLog log;
    for (const Case& c : cases) {
        // Negative inputs are left out for unsigned short, because converting a negative double to
        // an unsigned type is undefined.
        if (!kSigned<T> && (c.in.x < 0 || c.in.y < 0))
            continue;
        Vec2<T> v = V<T>(c.in.x, c.in.y);
        v.Normalize();
        EXPECT_TRUE(Is(v, Pick<T>(c.out))) << c.in.x << "," << c.in.y;
    }
    EXPECT_TRUE(log.lines().empty()) << "a zero length is no division";
}

TYPED_TEST(Vec2All, FastNormalizeMultipliesByTheConvertedFactor)
{
    using T = TypeParam;
    Vec2<T> v = V<T>(10, 0);
    v.FastNormalize();
    if (kKind<T> == Kind::Integer) {
        EXPECT_TRUE(Is(v, {0, 0})) << "the factor 0.0999... truncates to 0";
    } else {
        EXPECT_NEAR(D(v.x), 1.0, 1e-4);
        EXPECT_EQ(D(v.y), 0.0);
    }
    // A zero vector has no direction and must stay zero, not turn into NaN.
    Vec2<T> zero;
    zero.FastNormalize();
    EXPECT_TRUE(Is(zero, {0, 0}));
}

TYPED_TEST(Vec2All, LengthChangesScaleByAFactorInT)
{
    using T = TypeParam;
    // Set runs SetLength, AtLeast runs MinLength and AtMost runs MaxLength. The number is also
    // what a failure message prints as the member.
    enum Member { Set, AtLeast, AtMost };
    struct Case {
        Member member;
        XY in;
        double len;
        ByKind out;
    };
    // The factor len / length is formed in T first and then multiplied in, so its rounding error
    // grows with the component. In Fixed, 7 / 5 is raw 91750, and three times that is 275250.
    // AtLeast only lengthens and AtMost only shortens; a length equal to the limit stays as it is,
    // and a zero vector stays zero even below the minimum.
    const Case cases[] = {
        {Set, {3, 4}, 10, Same({6, 8})},
        // 7 / 5 is 1 in the integer types.
        {Set, {3, 4}, 7, {{3, 4}, {double(3 * 1.4f), double(4 * 1.4f)}, {3 * 1.4, 4 * 1.4}, {275250 * kUlp, 367000 * kUlp}}},
        // 10 / 50 is 0; Fixed: 10 / 50 is 13107 / 65536.
        {Set, {30, 40}, 10, {{0, 0}, {6, 8}, {6, 8}, {393210 * kUlp, 524280 * kUlp}}},
        {Set, {0, 0}, 5, Same({0, 0})},
        {AtLeast, {3, 4}, 10, Same({6, 8})},
        {AtLeast, {3, 4}, 4, Same({3, 4})},
        {AtLeast, {3, 4}, 5, Same({3, 4})},
        {AtLeast, {0, 0}, 5, Same({0, 0})},
        {AtMost, {3, 4}, 10, Same({3, 4})},
        {AtMost, {3, 4}, 5, Same({3, 4})},
        // 4 / 5 is 0: the integer vector becomes zero.
        {AtMost, {3, 4}, 4, {{0, 0}, {double(3 * 0.8f), double(4 * 0.8f)}, {3 * 0.8, 4 * 0.8}, {157284 * kUlp, 209712 * kUlp}}},
        {AtMost, {0, 0}, 0, Same({0, 0})},
    };
    for (const Case& c : cases) {
        Vec2<T> v = V<T>(c.in.x, c.in.y);
        if (c.member == Set)
            v.SetLength(C<T>(c.len));
        else if (c.member == AtLeast)
            v.MinLength(C<T>(c.len));
        else
            v.MaxLength(C<T>(c.len));
        EXPECT_TRUE(Is(v, Pick<T>(c.out))) << "member " << c.member << " of (" << c.in.x << "," << c.in.y << ") to "
                                           << c.len;
    }
}

TYPED_TEST(Vec2All, ClampMaxAndMin)
{
    using T = TypeParam;
    struct Case {
        XY in;
        double min, max;
        XY out;
    };
    // The lower bound is tested first and ends the choice. With 10 and 0, 3 is below 10 and
    // becomes 10, while 12 passes that test, exceeds 0 and becomes 0.
    const Case ranges[] = {
        {{3, 20}, 10, 0, {10, 0}}, // min > max: below min gives min, all else max
        {{12, 20}, 10, 0, {0, 0}},
        {{1, 9}, 2, 8, {2, 8}},
        {{5, 2}, 2, 8, {5, 2}},
    };
    for (const Case& c : ranges) {
        Vec2<T> v = V<T>(c.in.x, c.in.y);
        v.Clamp(C<T>(c.min), C<T>(c.max));
        EXPECT_TRUE(Is(v, c.out)) << c.in.x << "," << c.in.y << " into " << c.min << ".." << c.max;
    }

    Vec2<T> v = V<T>(3, 20);
    // With one argument the range runs from -10 to 10; the inputs here are positive, so the
    // expectation also holds for unsigned short.
    v.Clamp(C<T>(10));
    EXPECT_TRUE(Is(v, {3, 10}));
    v = V<T>(30, 20);
    v.Clamp(V<T>(10, 25));
    EXPECT_TRUE(Is(v, {10, 20}));

    v = V<T>(3, 20);
    // Max takes the larger of each pair and so acts as a lower bound; Min takes the smaller and
    // acts as an upper one.
    v.Max(V<T>(5, 5));
    EXPECT_TRUE(Is(v, {5, 20}));
    v.Min(V<T>(4, 6));
    EXPECT_TRUE(Is(v, {4, 6}));
}

TYPED_TEST(Vec2All, SymmetricClampTestsTheLowerBoundFirst)
{
    using T = TypeParam;
    // Unsigned short is left to its own clamp test below, as its lower bound cannot be negative.
    if constexpr (kSigned<T>) {
        struct Case {
            XY in;
            double bound;
            XY out;
        };
        // With bound -5 the lower limit is 5 and the upper -5: 0 and -9 lie below 5 and become 5,
        // while 9 is above -5 and becomes -5.
        const Case cases[] = {
            {{-9, 9}, 5, {-5, 5}},
            {{-2, 3}, 5, {-2, 3}},
            {{0, 0}, -5, {5, 5}}, // a negative bound: every component is -bound or bound
            {{-9, 9}, -5, {5, -5}},
        };
        for (const Case& c : cases) {
            Vec2<T> v = V<T>(c.in.x, c.in.y);
            v.Clamp(C<T>(c.bound));
            EXPECT_TRUE(Is(v, c.out)) << c.in.x << "," << c.in.y << " by " << c.bound;
            // Clamp changes the vector in place, so the input is restored before the vector form
            // is tried.
            v = V<T>(c.in.x, c.in.y);
            v.Clamp(V<T>(c.bound, c.bound));
            EXPECT_TRUE(Is(v, c.out)) << c.in.x << "," << c.in.y << " by the vector " << c.bound;
        }
    }
}

TYPED_TEST(Vec2All, AbsOfSmallValues)
{
    using T = TypeParam;
    Vec2<T> v = V<T>(2, 6);
    v.Abs();
    EXPECT_TRUE(Is(v, {2, 6}));
    if constexpr (kSigned<T>) {
        v = V<T>(-2, -6);
        v.Abs();
        EXPECT_TRUE(Is(v, {2, 6}));
    }
}

// A zero divisor component is reported; the floating types go on with IEEE division, the others
// give the zero vector from / and leave the vector alone with /=.
TYPED_TEST(Vec2All, ZeroDivisorComponentAsserts)
{
    using T = TypeParam;
    const bool ieee = kKind<T> == Kind::Single || kKind<T> == Kind::Double;
    struct Case {
        XY num, den;
        XY ieeeResult;
    };
    // One zero component is enough. The floating types still divide the other one, giving 2,
    // whereas the integer and Fixed types drop the whole result: (1, 2) / (0, 1) is (0, 0), not
    // (0, 2).
    const Case cases[] = {
        {{1, 2}, {0, 1}, {kInf, 2}},
        {{0, 2}, {0, 1}, {kNaN, 2}},
        {{4, 0}, {2, 0}, {2, kNaN}},
        {{4, 6}, {0, 0}, {kInf, kInf}},
    };
    for (const Case& c : cases) {
        const Vec2<T> num = V<T>(c.num.x, c.num.y), den = V<T>(c.den.x, c.den.y);
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(Is(num / den, ieee ? c.ieeeResult : XY{0, 0})) << c.num.x << "," << c.num.y;
        auto lines = log.Matching("> vec.x != 0 && vec.y != 0 (");
        // One report per division, even when both divisor components are zero. The fatal form is
        // needed because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("<RUNTIME ASSERTION><pz::Vec2<T>::operator/>"), std::string::npos)
            << lines[0].text;
        // Without this, the report of / would be counted again for /=.
        log.Clear();

        Vec2<T> v = num;
        v /= den;
        EXPECT_TRUE(Is(v, ieee ? c.ieeeResult : c.num)) << c.num.x << "," << c.num.y;
        lines = log.Matching("> vec.x != 0 && vec.y != 0 (");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("<RUNTIME ASSERTION><pz::Vec2<T>::operator/=>"), std::string::npos)
            << lines[0].text;
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TYPED_TEST(Vec2All, ZeroScalarAsserts)
{
    using T = TypeParam;
    const bool ieee = kKind<T> == Kind::Single || kKind<T> == Kind::Double;
    const Vec2<T> v = V<T>(3, 0);
    qortest::ScopedCaptureLog log;
    // 3 / 0 gives infinity and 0 / 0 gives NaN; multiplying by an infinite reciprocal leads to the
    // same pair.
    EXPECT_TRUE(Is(v / C<T>(0), ieee ? XY{kInf, kNaN} : XY{0, 0}));
    auto lines = log.Matching("<RUNTIME ASSERTION><pz::Vec2<T>::operator/> Scalar (");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
    log.Clear();

    Vec2<T> w = v;
    w /= C<T>(0);
    EXPECT_TRUE(Is(w, ieee ? XY{kInf, kNaN} : XY{3, 0}));
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION><pz::Vec2<T>::operator/=> Scalar (").size(), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

TYPED_TEST(Vec2All, NonZeroDivisorsLogNothing)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    Vec2<T> v = V<T>(8, 6);
    // The chain goes through both forms of vector and scalar division: (8, 6) to (4, 2), (4, 1),
    // then (1, 0.25), where the integer types drop 0.25 to 0, and dividing by 1 changes nothing.
    v = v / V<T>(2, 3);
    v /= V<T>(1, 2);
    v = v / C<T>(4);
    v /= C<T>(1);
    EXPECT_TRUE(Is(v, {1, 0.25 * (kKind<T> == Kind::Integer ? 0 : 1)}));
    EXPECT_TRUE(log.lines().empty());
}

// ---------------------------------------------------------------------------------------------
// The instances' own arithmetic

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
// The tests of long take it to be 64 bits wide; shifts such as 1L << 53 need that.
constexpr long kLongMin = std::numeric_limits<long>::min();
constexpr long kLongMax = std::numeric_limits<long>::max();

TEST(Vec2Int, LengthsGoThroughDoubleWhileSquaresWrap)
{
    using V2 = Vec2<int>;
    EXPECT_EQ(V2(1, 1).Length(), 1);
    // 100000 squared is 10^10, beyond int, so a length taken from a wrapped square would be wrong.
    EXPECT_EQ(V2(0, 100000).Length(), 100000);
    EXPECT_EQ(V2(300000, 400000).Length(), 500000);
    EXPECT_EQ(V2(300000, 400000).SquaredLength(), 891896832) << "250000000000 mod 2^32";
    EXPECT_EQ(V2(0, 0).SquaredDistance(V2(300000, 400000)), 891896832);
    EXPECT_EQ(V2(0, 0).Distance(V2(2, 3)), 3);
    // The sum is 2^32 + 65536, and the cross product below is 2^32 - 1; modulo 2^32 they leave
    // 65536 and -1.
    EXPECT_EQ(V2(65536, 65536).DotProduct(V2(65536, 1)), 65536);
    EXPECT_EQ(V2(65536, 1).CrossProduct(V2(1, 65536)), -1);
    // Differences are formed in 32 bits: INT_MAX - INT_MIN wraps to -1.
    EXPECT_EQ(V2(kIntMax, 0).Distance(V2(kIntMin, 0)), 1);
    // A length beyond the int range saturates.
    EXPECT_EQ(V2(kIntMax, kIntMax).Length(), kIntMax);
    EXPECT_EQ(V2(kIntMin, kIntMin).Length(), kIntMax);
}

// Signed overflow is undefined for plain int arithmetic in C++, so these results hold only while
// the operators form them in a way that defines the wrap.
TEST(Vec2Int, WrapsInsteadOfTrapping)
{
    using V2 = Vec2<int>;
    EXPECT_EQ(V2(kIntMax, 1) + V2(1, 1), V2(kIntMin, 2));
    EXPECT_EQ(V2(kIntMin, 0) - 1, V2(kIntMax, -1));
    EXPECT_EQ(-V2(kIntMin, 5), V2(kIntMin, -5));
    EXPECT_EQ(V2(65536, 3) * 65536, V2(0, 196608));
    V2 v(kIntMin, -1);
    v.Abs();
    EXPECT_EQ(v, V2(kIntMin, 1));
    // The most negative value divided by -1 wraps to itself.
    EXPECT_EQ(V2(kIntMin, 6) / V2(-1, -1), V2(kIntMin, -6));
    v = V2(kIntMin, 6);
    v /= V2(-1, 3);
    EXPECT_EQ(v, V2(kIntMin, 2));
    // Through the double reciprocal it saturates instead.
    EXPECT_EQ(V2(kIntMin, kIntMax) / -1, V2(kIntMax, -kIntMax));
    EXPECT_EQ(V2(7, -7) / V2(2, 2), V2(3, -3));
    EXPECT_EQ(V2(7, -7) / 2, V2(3, -3));
}

TEST(Vec2Long, SixtyFourBitWrapAndDoublePrecision)
{
    using V2 = Vec2<long>;
    EXPECT_EQ(V2(kLongMin, 8) / V2(-1, -2), V2(kLongMin, -4));
    EXPECT_EQ(V2(kLongMin, 0) / -1L, V2(kLongMax, 0)) << "beyond the range saturates";
    // Each component already rounds to 2^63 as a double, so the length is far out of range and
    // saturates.
    EXPECT_EQ(V2(kLongMax, kLongMax).Length(), kLongMax);
    EXPECT_EQ(-V2(kLongMin, 1), V2(kLongMin, -1));
    V2 v(kLongMin, 0);
    v.Abs();
    EXPECT_EQ(v.x, kLongMin);
    EXPECT_EQ(V2(4294967296L, 0).SquaredLength(), 0) << "2^64 wraps to 0";
    // 3037000500 is the smallest value whose square exceeds the largest long; subtracting 2^64
    // from 9223372037000250000 gives the negative result.
    EXPECT_EQ(V2(3037000500L, 0).SquaredLength(), -9223372036709301616L);
    EXPECT_EQ(V2(300000, 400000).SquaredLength(), 250000000000L);
    EXPECT_EQ(V2((1L << 53) + 1, 0).Length(), 1L << 53) << "the double loses the last unit";
    EXPECT_EQ(V2(30000000000L, 40000000000L).Length(), 50000000000L);
}

TEST(Vec2Long, FastLengthRoundsTheComponentToFloatOnce)
{
    using V2 = Vec2<long>;
    // Halfway plus one between two floats: rounded once it goes up, through double it would tie
    // down to 2^53.
    const long justAboveHalf = (1L << 53) + (1L << 29) + 1;
    EXPECT_EQ(V2(justAboveHalf, 0).FastLength(), V2((1L << 53) + (1L << 30), 0).FastLength());
    EXPECT_NE(V2(justAboveHalf, 0).FastLength(), V2(1L << 53, 0).FastLength());
}

TEST(Vec2Short, SixteenBitResults)
{
    using V2 = Vec2<short>;
    // 32768 and -32769 each leave the range by one and come back at the other end.
    EXPECT_EQ(V2(32767, -32768) + V2(1, -1), V2(-32768, 32767));
    EXPECT_EQ(V2(200, 3).SquaredLength(), short(-25527)) << "40009 cut to 16 bits";
    EXPECT_EQ(V2(200, 0) * V2(200, 1), V2(-25536, 0));
    // Unlike int, short does not saturate a length that is too large: 42426 - 65536 is -23110.
    EXPECT_EQ(V2(30000, 30000).Length(), short(-23110)) << "42426 cut to 16 bits";
    EXPECT_EQ(V2(20000, 0).Length(), 20000);
    // The differences of the distance are formed in int and do not wrap; the length does.
    EXPECT_EQ(V2(-30000, 0).Distance(V2(30000, 0)), short(-5536));
    EXPECT_EQ(V2(-16000, 0).Distance(V2(16000, 0)), 32000);
    EXPECT_EQ(V2(-30000, 0).SquaredDistance(V2(-29000, 0)), 16960) << "10^6 mod 2^16";
    EXPECT_EQ(V2(-32768, 6) / V2(-1, -1), V2(-32768, -6));
    EXPECT_EQ(V2(-32768, 6) / short(-1), V2(-32768, -6)) << "32768 cut to 16 bits";
    V2 v(-32768, -3);
    v.Abs();
    EXPECT_EQ(v, V2(-32768, 3));
    v = V2(30000, 0);
    // 30000 is stretched by the truncated factor, so a request for a slightly greater length has
    // no effect.
    v.SetLength(32000);
    EXPECT_EQ(v, V2(30000, 0)) << "the factor 32000 / 30000 is 1";
}

TEST(Vec2UnsignedShort, UnsignedSixteenBitResults)
{
    using V2 = Vec2<unsigned short>;
    EXPECT_EQ(-V2(1, 0), V2(65535, 0));
    EXPECT_EQ(V2(0, 5) - V2(1, 2), V2(65535, 3));
    EXPECT_EQ(V2(65535, 1) + V2(1, 1), V2(0, 2));
    EXPECT_TRUE(V2(65535, 65535) > V2(1, 1)) << "comparisons are unsigned";
    EXPECT_TRUE(V2(1, 1) < V2(40000, 40000));
    V2 v(65535, 1);
    v.Abs();
    EXPECT_EQ(v, V2(65535, 1));
    EXPECT_EQ(V2(300, 0).SquaredLength(), 24464) << "90000 mod 2^16";
    EXPECT_EQ(V2(60000, 60000).Length(), 19316) << "84852 mod 2^16";
    EXPECT_EQ(V2(60000, 0).Length(), 60000);
    EXPECT_EQ(V2(0, 0).Distance(V2(60000, 0)), 60000) << "the difference is formed in int";
    // The fast distance forms its differences in T: 0 - 1 is 65535.
    EXPECT_EQ(V2(0, 0).FastDistance(V2(1, 0)), V2(65535, 0).FastLength());
    EXPECT_EQ(V2(65535, 1) / 2, V2(32767, 0));
    EXPECT_EQ(V2(65535, 7) / V2(2, 7), V2(32767, 1));
    v = V2(5, 0);
    v.Normalize();
    EXPECT_EQ(v, V2(1, 0));
}

TEST(Vec2UnsignedShort, SymmetricClampKeepsZeroToTheBound)
{
    using V2 = Vec2<unsigned short>;
    struct Case {
        V2 in, bound, out;
    };
    // The range is 0 to the bound. If -100 were wrapped to 65436 and used as the lower limit, 50
    // would count as below it and be changed.
    const Case cases[] = {
        {{50, 65535}, {100, 100}, {50, 100}},
        {{0, 100}, {100, 100}, {0, 100}},
        {{7, 9}, {0, 0}, {0, 0}},
        {{15, 15}, {10, 20}, {10, 15}},
        {{65535, 40000}, {40000, 65535}, {40000, 40000}},
    };
    for (const Case& c : cases) {
        V2 v = c.in;
        v.Clamp(c.bound);
        EXPECT_EQ(v, c.out);
        // The scalar form has one bound for both components, so it can be compared only where the
        // two are equal.
        if (c.bound.x == c.bound.y) {
            v = c.in;
            v.Clamp(c.bound.x);
            EXPECT_EQ(v, c.out);
        }
    }
}

TEST(Vec2Float, ExactComparisonsAndSignBits)
{
    using V2 = Vec2<float>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(V2(0.1f, 0.2f) == V2(0.1f, 0.2f));
    // The spacing of floats near 0.2 is about 1.5e-8, so adding 1e-7 gives a different value;
    // equality has no tolerance.
    EXPECT_FALSE(V2(0.1f, 0.2f) == V2(0.1f, 0.2f + 1e-7f));
    const V2 n(nan, 1);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_FALSE(n < V2(5, 5));
    EXPECT_TRUE(V2(-0.0f, 1) == V2(0.0f, 1));

    V2 v(-0.0f, nan);
    v.Abs();
    // The sign bit is tested because -0.0 == 0.0 holds; an Abs that negates only values below zero
    // would leave -0.0 as it is.
    EXPECT_FALSE(std::signbit(v.x));
    EXPECT_TRUE(std::isnan(v.y));
    v = V2(-2.5f, 3);
    v.Abs();
    EXPECT_EQ(v, V2(2.5f, 3));
}

TEST(Vec2Float, LengthAndScalarDivisionRunInDouble)
{
    using V2 = Vec2<float>;
    EXPECT_EQ(V2(0, 0).Distance(V2(2, 3)), 3.6055512f);
    // The squares would overflow in float.
    EXPECT_EQ(V2(3e20f, 4e20f).Length(), 5e20f);
    EXPECT_EQ(V2(3e20f, 4e20f).Distance(V2(0, 0)), 5e20f);
    EXPECT_EQ(V2(1568, 3) / 49.0f, V2(32, float(3 * (1.0 / 49))));
}

TEST(Vec2Float, NaNLengthDividesAndNaNClampsStay)
{
    using V2 = Vec2<float>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    V2 v(nan, 1);
    // NaN is not equal to zero, so the zero-length exception does not apply, and the NaN factor
    // spreads to y as well.
    v.Normalize();
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_TRUE(std::isnan(v.y)) << "a NaN length takes the dividing branch";
    v = V2(nan, 20);
    // NaN is neither below the lower bound nor above the upper one, so it passes through while y
    // is still limited.
    v.Clamp(10.0f);
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_EQ(v.y, 10.0f);
    v = V2(nan, -20);
    v.Clamp(0.0f, 10.0f);
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_EQ(v.y, 0.0f);
}

TEST(Vec2Fixed, FixedPointProductsAndQuotients)
{
    using V2 = Vec2<Fix>;
    EXPECT_EQ(V2::Unit_X().x.Raw(), 65536);
    EXPECT_EQ(V2::Unit_Scale().y.Raw(), 65536);
    EXPECT_EQ(V2(Fix(1.5), Fix(-2.0)) / Fix(2.0), V2(Fix(0.75), Fix(-1.0)));
    EXPECT_EQ(V2(Fix(1.5), Fix(-2.0)) / V2(Fix(0.5), Fix(4.0)), V2(Fix(3.0), Fix(-0.5)));
    // The scalar division is the fixed-point quotient, not a reciprocal: 1 / 3 is raw 21845.
    EXPECT_EQ((V2(Fix(1), Fix(-1)) / Fix(3)).x.Raw(), 21845);
    EXPECT_EQ((V2(Fix(1), Fix(-1)) / Fix(3)).y.Raw(), -21845);
    // A tiny negative product rounds toward minus infinity, the quotient toward zero.
    EXPECT_EQ((V2(Fix::FromRaw(-1), Fix::FromRaw(1)) * Fix(0.5)).x.Raw(), -1);
    EXPECT_EQ((V2(Fix::FromRaw(-1), Fix::FromRaw(1)) * Fix(0.5)).y.Raw(), 0);
    EXPECT_EQ((V2(Fix::FromRaw(-1), Fix::FromRaw(1)) / Fix(2.0)).x.Raw(), 0);
    // 32768 is one past the largest whole number in this format, and the raw sum wraps to the most
    // negative value.
    EXPECT_EQ(V2(Fix(32767), Fix(0)) + V2(Fix(1), Fix(0)), V2(Fix(-32768), Fix(0)));
    EXPECT_EQ(V2(Fix(-1.5), Fix(0.5)).SquaredLength(), Fix(2.5));
    EXPECT_EQ(V2(Fix::FromRaw(1), Fix::FromRaw(1)).SquaredLength().Raw(), 0) << "each square is 0";
}

TEST(Vec2Fixed, LengthRoundsToTheNearestStep)
{
    using V2 = Vec2<Fix>;
    // sqrt(13) steps = 3.606 steps: nearest 4 (the int instance truncates to 3).
    EXPECT_EQ(V2(Fix::FromRaw(2), Fix::FromRaw(3)).Length().Raw(), 4);
    // The same vector has a squared length of 0 in the test above, so Length cannot be computed as
    // the root of SquaredLength.
    EXPECT_EQ(V2(Fix::FromRaw(1), Fix::FromRaw(1)).Length().Raw(), 1);
    EXPECT_EQ(V2(Fix(-3), Fix(4)).Length(), Fix(5));
    // The largest length saturates rather than wrapping.
    EXPECT_EQ(V2(Fix::FromRaw(kIntMin), Fix::FromRaw(kIntMin)).Length().Raw(), kIntMax);
    V2 v(Fix(3.0), Fix(4.0));
    v.Normalize();
    EXPECT_EQ(v.x.Raw(), 39321) << "0.6 to the step below";
    EXPECT_EQ(v.y.Raw(), 52428);
}

} // namespace

} // namespace Vector2_test
} // namespace

