/*
 * Runs the three- and four-component vectors through construction, comparison, arithmetic,
 * division, lengths and clamping. The shared tests are instantiated once each for int, float and
 * double, so their inputs are small whole numbers with results that all three types hold exactly.
 * Two further fixtures cover where the types part: truncation and 32-bit wrapping for int, NaN,
 * signed zero and rounding for the floating types. Tests of a refused division open a capture log
 * before the operation and compare the reported lines, in order, with the expected ones.
 */
#include <Platform/Math/Vectors/Vector4.h>
#include "support/MathPrinters.h"
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {
namespace Vector34_test {

namespace {

using pz::Vec3;
using pz::Vec4;

// NaN compares unequal even to itself, so results built from it are checked with std::isnan or
// std::signbit and not with EXPECT_EQ.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

using qortest::AssertionLines;
using Lines = std::vector<std::string>;

// Shared behaviour of the three instances.
template <class T> class VecShared : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
// A literal added to a shared test must suit int as well: 0.5 would truncate there and make the
// expectations differ between instances.
TYPED_TEST_SUITE(VecShared, Instances);

TYPED_TEST(VecShared, ConstantsAndConstruction)
{
    using T = TypeParam;
    EXPECT_EQ(Vec3<T>(), Vec3<T>(0, 0, 0));
    EXPECT_EQ(Vec3<T>::Zero(), Vec3<T>(0, 0, 0));
    EXPECT_EQ(Vec3<T>::Unit_X(), Vec3<T>(1, 0, 0));
    EXPECT_EQ(Vec3<T>::Unit_Y(), Vec3<T>(0, 1, 0));
    EXPECT_EQ(Vec3<T>::Unit_Z(), Vec3<T>(0, 0, 1));
    EXPECT_EQ(Vec3<T>::Unit_Scale(), Vec3<T>(1, 1, 1));
    EXPECT_EQ(Vec4<T>(), Vec4<T>(0, 0, 0, 0));
    EXPECT_EQ(Vec4<T>::Unit_X(), Vec4<T>(1, 0, 0, 0));
    EXPECT_EQ(Vec4<T>::Unit_Z(), Vec4<T>(0, 0, 1, 0));
    EXPECT_EQ(Vec4<T>::Unit_W(), Vec4<T>(0, 0, 0, 1));
    EXPECT_EQ(Vec4<T>::Unit_Scale(), Vec4<T>(1, 1, 1, 1));

    // Four different values, so a swapped or skipped component shows up. Vec3 takes the first
    // three and leaves the 8 alone.
    const T a[4] = {T(5), T(6), T(7), T(8)};
    EXPECT_EQ(Vec3<T>(a), Vec3<T>(5, 6, 7));
    EXPECT_EQ(Vec4<T>(a), Vec4<T>(5, 6, 7, 8));

    // The array view is the components in order and writes through.
    Vec4<T> v(1, 2, 3, 4);
    // The conversion yields a pointer to the live components, so p[3] is w itself. This holds only
    // while x, y, z and w lie next to each other in that order.
    T* p = v;
    p[3] = T(9);
    EXPECT_EQ(v.w, T(9));
    // Comparing addresses tells a view from a copy: a copy would hold equal values at another
    // place.
    EXPECT_EQ(static_cast<const T*>(v), &v.x);
    Vec3<T> u;
    // u already exists, so this is the call operator overwriting its components, not a
    // constructor.
    u(4, 5, 6);
    EXPECT_EQ(u, Vec3<T>(4, 5, 6));
    u.Set(1, 1, 2);
    EXPECT_EQ(u(Vec3<T>(7, 8, 9)), Vec3<T>(7, 8, 9));
}

// Assigning across sizes touches only the shared components: the 7 in w survives a Vec3, and going
// the other way it is dropped.
TYPED_TEST(VecShared, MixedAssignmentKeepsOrDropsW)
{
    using T = TypeParam;
    Vec4<T> v4(9, 9, 9, 7);
    v4 = Vec3<T>(1, 2, 3);
    EXPECT_EQ(v4, Vec4<T>(1, 2, 3, 7));
    Vec3<T> v3(9, 9, 9);
    v3 = Vec4<T>(4, 5, 6, 7);
    EXPECT_EQ(v3, Vec3<T>(4, 5, 6));
}

// The order is partial. For (1, 2, 5) and (2, 3, 4) neither < nor > holds, because z points the
// other way, so !(a < b) must not be read as a >= b.
TYPED_TEST(VecShared, OrderNeedsEveryComponent)
{
    using T = TypeParam;
    EXPECT_TRUE(Vec3<T>(1, 2, 3) < Vec3<T>(2, 3, 4));
    EXPECT_FALSE(Vec3<T>(1, 2, 5) < Vec3<T>(2, 3, 4));
    EXPECT_FALSE(Vec3<T>(1, 2, 5) > Vec3<T>(2, 3, 4));
    EXPECT_TRUE(Vec3<T>(2, 3, 4) > Vec3<T>(1, 2, 3));
    EXPECT_FALSE(Vec3<T>(1, 2, 3) < Vec3<T>(1, 3, 4)); // equal is not smaller
    EXPECT_TRUE(Vec4<T>(1, 2, 3, 4) < Vec4<T>(2, 3, 4, 5));
    EXPECT_FALSE(Vec4<T>(1, 2, 3, 6) < Vec4<T>(2, 3, 4, 5)); // w alone decides
    EXPECT_FALSE(Vec4<T>(2, 3, 4, 5) > Vec4<T>(1, 2, 3, 5));
    EXPECT_NE(Vec4<T>(1, 2, 3, 4), Vec4<T>(1, 2, 3, 5));
}

TYPED_TEST(VecShared, ArithmeticPerComponent)
{
    using T = TypeParam;
    const Vec3<T> a(1, -2, 3);
    const Vec3<T> b(4, 5, -6);
    EXPECT_EQ(a + b, Vec3<T>(5, 3, -3));
    EXPECT_EQ(a - b, Vec3<T>(-3, -7, 9));
    EXPECT_EQ(a * b, Vec3<T>(4, -10, -18));
    EXPECT_EQ(a + T(2), Vec3<T>(3, 0, 5));
    EXPECT_EQ(a - T(2), Vec3<T>(-1, -4, 1));
    EXPECT_EQ(a * T(3), Vec3<T>(3, -6, 9));
    EXPECT_EQ(-a, Vec3<T>(-1, 2, -3));
    Vec3<T> c = a;
    c += b;
    c -= Vec3<T>(1, 1, 1);
    // Traced: (1, -2, 3) + (4, 5, -6) = (5, 3, -3), less one is (4, 2, -4), doubled is (8, 4, -8).
    c *= T(2);
    EXPECT_EQ(c, Vec3<T>(8, 4, -8));
    c.Translate(1, 2, 3);
    c.Translate(Vec3<T>(1, 0, 0));
    // The two translations lead from (8, 4, -8) to (10, 6, -5) before the sign flips.
    c.Scale(T(-1));
    EXPECT_EQ(c, Vec3<T>(-10, -6, 5));
    EXPECT_EQ(a.DotProduct(b), T(4 - 10 - 18));

    const Vec4<T> p(1, 2, 3, 4);
    const Vec4<T> q(2, -1, 0, 3);
    EXPECT_EQ(p + q, Vec4<T>(3, 1, 3, 7));
    EXPECT_EQ(p - q, Vec4<T>(-1, 3, 3, 1));
    EXPECT_EQ(p * q, Vec4<T>(2, -2, 0, 12));
    EXPECT_EQ(p * T(2) - T(1), Vec4<T>(1, 3, 5, 7));
    EXPECT_EQ(-(p + T(1)), Vec4<T>(-2, -3, -4, -5));
    EXPECT_EQ(p.DotProduct(q), T(2 - 2 + 0 + 12)); // w counts
    Vec4<T> r = p;
    r.Translate(1, 1, 1, 1);
    // r is (2, 3, 4, 5) after the translation, so w gives 5 * 3 = 15.
    r *= q;
    EXPECT_EQ(r, Vec4<T>(4, -3, 0, 15));
}

TYPED_TEST(VecShared, CrossProducts)
{
    using T = TypeParam;
    // Fixes the sign convention: X cross Y is +Z, and swapped operands would give -Z.
    EXPECT_EQ(Vec3<T>(1, 0, 0).CrossProduct(Vec3<T>(0, 1, 0)), Vec3<T>(0, 0, 1));
    // By component: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(Vec3<T>(1, 2, 3).CrossProduct(Vec3<T>(4, 5, 6)), Vec3<T>(-3, 6, -3));

    // The returning form ignores both w values and yields w = 0, while the form with an output
    // argument below leaves the w already there, here 3.
    EXPECT_EQ(Vec4<T>(1, 0, 0, 5).CrossProduct(Vec4<T>(0, 1, 0, 7)), Vec4<T>(0, 0, 1, 0));
    Vec4<T> out(9, 9, 9, 3);
    Vec4<T>(1, 2, 3, 5).CrossProduct(Vec4<T>(4, 5, 6, 7), out);
    EXPECT_EQ(out, Vec4<T>(-3, 6, -3, 3));

    // The result may be one of the operands.
    Vec3<T> a(1, 2, 3);
    // All three results must be computed before the first is stored. With x already overwritten by
    // -3, y would come out as 3*4 - (-3)*6 = 30 instead of 6.
    a.CrossProduct(Vec3<T>(4, 5, 6), a);
    EXPECT_EQ(a, Vec3<T>(-3, 6, -3));
    Vec4<T> b(1, 2, 3, 8);
    b.CrossProduct(Vec4<T>(4, 5, 6, 0), b);
    EXPECT_EQ(b, Vec4<T>(-3, 6, -3, 8));
}

// The two forms fail differently: a binary / returns the zero vector, while /= leaves its operand
// as it was. Both report it, and callers may depend on either result.
TYPED_TEST(VecShared, DivisionByZeroScalar)
{
    using T = TypeParam;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Vec3<T>(1, 2, 3) / T(0), Vec3<T>(0, 0, 0));
        // Vec3 by a scalar reports two lines where Vec4 reports one. The extra parentheses keep
        // the macro from splitting the braced list at its comma.
        EXPECT_EQ(AssertionLines(log), (Lines{"pz::Vec3<T>::operator/|Scalar != (T)0", "pz::Vec3<T>::operator/|false"}));
    }
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Vec4<T>(1, 2, 3, 4) / T(0), Vec4<T>(0, 0, 0, 0));
        EXPECT_EQ(AssertionLines(log), Lines{"pz::Vec4<T>::operator/|false"});
    }
    {
        qortest::ScopedCaptureLog log;
        Vec3<T> v(1, 2, 3);
        v /= T(0);
        EXPECT_EQ(v, Vec3<T>(1, 2, 3));
        Vec4<T> w(1, 2, 3, 4);
        w /= T(0);
        EXPECT_EQ(w, Vec4<T>(1, 2, 3, 4));
        EXPECT_EQ(AssertionLines(log), (Lines{"pz::Vec3<T>::operator/=|false", "pz::Vec4<T>::operator/=|false"}));
    }
}

TYPED_TEST(VecShared, DivisionByVectorWithZeroComponent)
{
    using T = TypeParam;
    // Every position of the zero is tested: one missed component would divide by zero.
    for (int i = 0; i < 4; ++i) {
        Vec4<T> d4(1, 1, 1, 1);
        d4[i] = T(0);
        qortest::ScopedCaptureLog log;
        // One zero component voids the whole quotient: (2, 4, 6, 8) / (0, 1, 1, 1) is all zero,
        // not (0, 4, 6, 8).
        EXPECT_EQ(Vec4<T>(2, 4, 6, 8) / d4, Vec4<T>()) << i;
        Vec4<T> v4(2, 4, 6, 8);
        v4 /= d4;
        EXPECT_EQ(v4, Vec4<T>(2, 4, 6, 8)) << i;
        // The expected lines follow the order of the calls: Vec4 first, then Vec3 for the three
        // positions it has.
        Lines expected{"pz::Vec4<T>::operator/|false", "pz::Vec4<T>::operator/=|false"};
        if (i < 3) {
            Vec3<T> d3(1, 1, 1);
            d3[i] = T(0);
            EXPECT_EQ(Vec3<T>(2, 4, 6) / d3, Vec3<T>()) << i;
            Vec3<T> v3(2, 4, 6);
            v3 /= d3;
            EXPECT_EQ(v3, Vec3<T>(2, 4, 6)) << i;
            expected.push_back("pz::Vec3<T>::operator/|false");
            expected.push_back("pz::Vec3<T>::operator/=|false");
        }
        EXPECT_EQ(AssertionLines(log), expected) << i;
    }
}

TYPED_TEST(VecShared, DivisionDividesEachComponent)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    // Every quotient here is whole, so int truncation cannot blur the result, and the empty log at
    // the end shows that valid divisors report nothing.
    EXPECT_EQ(Vec3<T>(8, -6, 9) / Vec3<T>(2, 3, -3), Vec3<T>(4, -2, -3));
    EXPECT_EQ(Vec4<T>(8, -6, 9, 5) / Vec4<T>(2, 3, -3, 5), Vec4<T>(4, -2, -3, 1));
    EXPECT_EQ(Vec4<T>(8, -6, 10, 4) / T(2), Vec4<T>(4, -3, 5, 2));
    Vec3<T> v(8, -6, 10);
    v /= T(-2);
    EXPECT_EQ(v, Vec3<T>(-4, 3, -5));
    v /= Vec3<T>(4, 3, 5);
    EXPECT_EQ(v, Vec3<T>(-1, 1, -1));
    EXPECT_TRUE(log.lines().empty());
}

// hDiv divides all four components by w, so w itself ends as 1. With w = 0 the vector stays
// unchanged, and the report carries the name of operator/=, through which the division runs.
TYPED_TEST(VecShared, HomogeneousDivision)
{
    using T = TypeParam;
    Vec4<T> v(2, 4, 6, 2);
    v.hDiv();
    EXPECT_EQ(v, Vec4<T>(1, 2, 3, 1));
    qortest::ScopedCaptureLog log;
    Vec4<T> z(2, 4, 6, 0);
    z.hDiv();
    EXPECT_EQ(z, Vec4<T>(2, 4, 6, 0));
    EXPECT_EQ(AssertionLines(log), Lines{"pz::Vec4<T>::operator/=|false"});
}

TYPED_TEST(VecShared, Measures)
{
    using T = TypeParam;
    EXPECT_EQ(Vec3<T>(3, 4, 0).Length(), T(5));
    // 4 + 9 + 36 = 49, a perfect square, so the int root is exact too.
    EXPECT_EQ(Vec3<T>(2, -3, 6).Length(), T(7));
    EXPECT_EQ(Vec3<T>(2, -3, 6).SquaredLength(), T(49));
    EXPECT_EQ(Vec4<T>(1, 2, 2, 4).Length(), T(5));
    EXPECT_EQ(Vec4<T>(1, 2, 2, 4).SquaredLength(), T(25));
    EXPECT_EQ(Vec3<T>(1, 2, 3).Distance(Vec3<T>(4, 6, 3)), T(5));
    EXPECT_EQ(Vec3<T>(1, 2, 3).SquaredDistance(Vec3<T>(4, 6, 3)), T(25));
    EXPECT_EQ(Vec3<T>().FastLength(), T(0));
    // The fast length is an approximation, hence the tolerance; for int the fraction is cut off as
    // well.
    EXPECT_NEAR(double(Vec3<T>(0, 300, 400).FastLength()), 500.0, 1.0);
}

// A zero vector has no direction to scale, so these calls must leave it alone. The limits are
// picked to be passed: 0 is below the minimum 5 and above the maximum -5, and still nothing may
// change or be reported.
TYPED_TEST(VecShared, ZeroLengthChangesNothing)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    Vec3<T> v;
    v.Normalize();
    v.SetLength(T(10));
    v.MinLength(T(5));
    v.MaxLength(T(-5));
    v.FastNormalize();
    EXPECT_EQ(v, Vec3<T>());
    Vec4<T> w;
    w.Normalize();
    w.SetLength(T(2));
    w.MinLength(T(5));
    w.MaxLength(T(-5));
    EXPECT_EQ(w, Vec4<T>());
    EXPECT_TRUE(log.lines().empty());
}

TYPED_TEST(VecShared, LengthLimitsOnlyWhenPassed)
{
    using T = TypeParam;
    Vec3<T> v(0, 3, 4);
    v.MinLength(T(5)); // not above the length
    v.MaxLength(T(5)); // not below it
    v.MinLength(T(2));
    v.MaxLength(T(9));
    EXPECT_EQ(v, Vec3<T>(0, 3, 4));
    // Length 5 is raised to 10 by the factor 2. A whole factor keeps the int instance in step with
    // the others.
    v.MinLength(T(10));
    EXPECT_EQ(v, Vec3<T>(0, 6, 8));
    Vec4<T> w(0, 0, 3, 4);
    w.SetLength(T(15));
    EXPECT_EQ(w, Vec4<T>(0, 0, 9, 12));
}

// Bounds and components are ints, converted to T where used, so one table serves all instances.
// Vec3 is checked against the first three entries.
struct ClampCase {
    int in[4];
    int lo, hi; // Clamp(lo, hi); Clamp(hi) when lo is kSym
    int out[4];
};
// A marker for the one-argument form, so INT_MIN cannot be used as a real lower bound in the
// table.
constexpr int kSym = INT_MIN;

// The order of the tests matters once the bounds cross. With lo 10 and hi 0, 3 is below 10 and
// becomes 10, while 20 is not, but is above 0 and becomes 0. Testing the upper bound first would
// turn the 3 into 0.
TYPED_TEST(VecShared, ClampTestsTheLowerBoundFirst)
{
    using T = TypeParam;
    const ClampCase cases[] = {
        {{-9, 9, 0, 4}, kSym, 5, {-5, 5, 0, 4}},
        {{0, 0, 0, 0}, kSym, -5, {5, 5, 5, 5}}, // a negative bound: everything is below -Scalar
        {{3, 20, 12, -1}, 10, 0, {10, 0, 0, 10}}, // min > max: the upper bound once past the lower
        {{-7, 2, 7, 8}, -3, 7, {-3, 2, 7, 7}},
    };
    for (const ClampCase& c : cases) {
        Vec4<T> v4(T(c.in[0]), T(c.in[1]), T(c.in[2]), T(c.in[3]));
        Vec3<T> v3(T(c.in[0]), T(c.in[1]), T(c.in[2]));
        if (c.lo == kSym) {
            v4.Clamp(T(c.hi));
            v3.Clamp(T(c.hi));
        } else {
            v4.Clamp(T(c.lo), T(c.hi));
            v3.Clamp(T(c.lo), T(c.hi));
        }
        EXPECT_EQ(v4, Vec4<T>(T(c.out[0]), T(c.out[1]), T(c.out[2]), T(c.out[3]))) << c.in[0] << " " << c.hi;
        EXPECT_EQ(v3, Vec3<T>(T(c.out[0]), T(c.out[1]), T(c.out[2]))) << c.in[0] << " " << c.hi;
    }
    // Per-component bounds.
    Vec4<T> v(-9, 9, 3, -1);
    // Each bound b stands for the range -b to b of its own component: -9 rises to -1, 9 drops to
    // 2, and the last two already lie inside.
    v.Clamp(Vec4<T>(1, 2, 3, 4));
    EXPECT_EQ(v, Vec4<T>(-1, 2, 3, -1));
    Vec3<T> u(-9, 9, 3);
    u.Clamp(Vec3<T>(1, 20, -2));
    EXPECT_EQ(u, Vec3<T>(-1, 9, -2)); // a negative bound: above -bound gives the bound
}

TYPED_TEST(VecShared, AbsMaxMin)
{
    using T = TypeParam;
    Vec4<T> v(-1, 2, -3, -4);
    v.Abs();
    EXPECT_EQ(v, Vec4<T>(1, 2, 3, 4));
    // Max keeps the larger of each pair and Min the smaller, both in place, so the Min below works
    // on the result of this line.
    v.Max(Vec4<T>(0, 5, 3, 9));
    EXPECT_EQ(v, Vec4<T>(1, 5, 3, 9));
    v.Min(Vec4<T>(2, 0, -3, 9));
    EXPECT_EQ(v, Vec4<T>(1, 0, -3, 9));
    Vec3<T> u(-1, 2, -3);
    u.Abs();
    u.Max(Vec3<T>(0, 5, 3));
    u.Min(Vec3<T>(2, 0, 3));
    EXPECT_EQ(u, Vec3<T>(1, 0, 3));
}

// The int instance: truncating division, wrapping arithmetic, roots of the 32-bit sum.
class VecInt : public qortest::PlatformTest {};

TEST_F(VecInt, DivisionTruncatesTowardZero)
{
    // -7 / 2 is -3; rounding down, as a right shift does, would give -4.
    EXPECT_EQ(Vec3<int>(7, -7, 9) / 2, Vec3<int>(3, -3, 4));
    EXPECT_EQ(Vec4<int>(7, -7, 9, -9) / -2, Vec4<int>(-3, 3, -4, 4));
    EXPECT_EQ(Vec3<int>(7, -7, 9) / Vec3<int>(2, 2, -4), Vec3<int>(3, -3, -2));
    Vec4<int> v(2, 4, 7, 3);
    v.hDiv();
    EXPECT_EQ(v, Vec4<int>(0, 1, 2, 1));
}

// INT_MIN / -1 has no int result: it is undefined in C++ and traps on x86. The divisions need a
// path of their own for -1 that wraps back to INT_MIN, for scalar, vector and hDiv alike.
TEST_F(VecInt, MostNegativeByMinusOneWraps)
{
    const Vec3<int> m(INT_MIN, INT_MIN, 6);
    EXPECT_EQ(m / -1, Vec3<int>(INT_MIN, INT_MIN, -6));
    EXPECT_EQ(m / Vec3<int>(-1, 1, -1), Vec3<int>(INT_MIN, INT_MIN, -6));
    Vec4<int> v(INT_MIN, 1, INT_MIN, -1);
    v /= -1;
    EXPECT_EQ(v, Vec4<int>(INT_MIN, -1, INT_MIN, 1));
    v /= Vec4<int>(-1, -1, 1, -1);
    EXPECT_EQ(v, Vec4<int>(INT_MIN, 1, INT_MIN, -1));
    Vec4<int> h(INT_MIN, 4, 0, -1);
    h.hDiv();
    EXPECT_EQ(h, Vec4<int>(INT_MIN, -4, 0, 1));
}

// Signed overflow is undefined in C++, so plain int operators would not guarantee these results.
// They are the sums and products modulo 2^32, e.g. INT_MAX * 2 = 2^32 - 2, read as -2.
TEST_F(VecInt, ArithmeticWraps)
{
    EXPECT_EQ(Vec3<int>(INT_MAX, INT_MIN, 0) + 1, Vec3<int>(INT_MIN, INT_MIN + 1, 1));
    EXPECT_EQ(Vec4<int>(INT_MIN, 0, 0, INT_MAX) - Vec4<int>(1, 0, 0, -1), Vec4<int>(INT_MAX, 0, 0, INT_MIN));
    EXPECT_EQ(Vec3<int>(INT_MAX, 65536, 3) * 2, Vec3<int>(-2, 131072, 6));
    EXPECT_EQ(Vec3<int>(65536, 0, 0) * Vec3<int>(65536, 0, 0), Vec3<int>(0, 0, 0));
    EXPECT_EQ(-Vec4<int>(INT_MIN, 1, 0, INT_MAX), Vec4<int>(INT_MIN, -1, 0, -INT_MAX));
    // 65536^2 is 2^32 and wraps to 0, which leaves the 1 from y.
    EXPECT_EQ(Vec3<int>(65536, 1, 0).DotProduct(Vec3<int>(65536, 1, 0)), 1);
    EXPECT_EQ(Vec3<int>(65536, 0, 0).CrossProduct(Vec3<int>(0, 65536, 0)), Vec3<int>(0, 0, 0));
    Vec4<int> a(INT_MIN, -5, 5, INT_MIN + 1);
    a.Abs();
    EXPECT_EQ(a, Vec4<int>(INT_MIN, 5, 5, INT_MAX)); // the minimum has no positive twin
    Vec3<int> c(INT_MAX, INT_MIN, 0);
    c.Clamp(INT_MIN); // -INT_MIN wraps to INT_MIN: every component is at most that
    EXPECT_EQ(c, Vec3<int>(INT_MIN, INT_MIN, INT_MIN));
}

// The squares are summed in 32 bits before the root is taken, and a sum that wrapped below zero
// gives length 0. A zero length therefore does not prove a zero vector.
TEST_F(VecInt, LengthOfTheWrappedSum)
{
    struct {
        Vec3<int> v;
        int length;
    } const cases[] = {
        {{3, 4, 0}, 5},
        {{1, 1, 1}, 1}, // sqrt(3) truncated
        {{26754, 26754, 26754}, 46339}, // 2147329548 still fits
        {{26755, 26755, 26755}, 0}, // 2147490075 wraps below zero: no root
        {{65536, 3, 4}, 5}, // 65536^2 wraps to 0
        {{-46341, 0, 0}, 0},
        {{46340, 0, 0}, 46340},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.Length(), c.length) << c.v.x;
        EXPECT_EQ(Vec4<int>(c.v.x, c.v.y, c.v.z, 0).Length(), c.length) << c.v.x;
    }
    // The squared length hands out the wrapped sum as it is: 2147490075 - 2^32.
    EXPECT_EQ(Vec3<int>(26755, 26755, 26755).SquaredLength(), -2147477221);
    EXPECT_EQ(Vec3<int>(INT_MAX, 0, 0).Distance(Vec3<int>(-1, 0, 0)), 0); // the difference wraps to INT_MIN
    EXPECT_EQ(Vec3<int>(0, 0, 30000).Distance(Vec3<int>(0, 0, -30000)), 0); // 60000^2 wraps below zero
    EXPECT_EQ(Vec3<int>(10, 0, 0).SquaredDistance(Vec3<int>(0, 0, 65536)), 100);
    // The true length is near 3.7e9, beyond int, so the conversion from float has to stop at
    // INT_MAX.
    EXPECT_EQ(Vec3<int>(INT_MAX, INT_MAX, INT_MAX).FastLength(), INT_MAX); // the float result saturates
}

// The scaled components are cut to whole numbers, so (3, 4, 0) at length 5 collapses to zero, and
// only a vector along one axis normalizes to a unit vector.
TEST_F(VecInt, LengthChangesTruncate)
{
    Vec3<int> a(3, 4, 0);
    a.Normalize();
    EXPECT_EQ(a, Vec3<int>(0, 0, 0));
    Vec3<int> b(0, -5, 0);
    b.Normalize();
    EXPECT_EQ(b, Vec3<int>(0, -1, 0));
    Vec4<int> c(0, 0, 0, -7);
    c.Normalize();
    EXPECT_EQ(c, Vec4<int>(0, 0, 0, -1));
    Vec3<int> d(1, 2, 2);
    d.SetLength(7); // factor 7 / 3 = 2
    EXPECT_EQ(d, Vec3<int>(2, 4, 4));
    Vec3<int> e(1, 2, 2);
    e.MaxLength(2); // factor 2 / 3 = 0
    EXPECT_EQ(e, Vec3<int>(0, 0, 0));
    Vec3<int> f(30, 0, -40);
    f.FastNormalize();
    EXPECT_EQ(f, Vec3<int>(0, 0, 0));
}

// The floating instances: IEEE division, exact comparison, single precision for float.
class VecFloat : public qortest::PlatformTest {};

TEST_F(VecFloat, NormalizeAndLengthInSinglePrecision)
{
    Vec3<float> v(0, 3, 4);
    v.Normalize();
    EXPECT_EQ(v, Vec3<float>(0, 0.6f, 0.8f));
    // The sum and its root in float: the double route would give 3.52560472f.
    EXPECT_EQ(Vec3<float>(0.113f, 3.511f, 0.3f).Length(), 3.52560496f);
    // The double instance's fast length is the float approximation, widened.
    const double fast = Vec3<double>(0.113, 3.511, 0.3).FastLength();
    // Narrowing to float and back changes nothing only if the value was a float to begin with.
    EXPECT_EQ(double(float(fast)), fast);
    EXPECT_NEAR(fast, 3.5256048, 1e-4);
    Vec3<double> n(0, 3, 4);
    n.FastNormalize();
    EXPECT_NEAR(n.y, 0.6, 1e-5);
    EXPECT_NEAR(n.z, 0.8, 1e-5);
    // A true division: 5 * (1 / 3.0) would give 1.6666666666666665.
    Vec4<double> w(5, 7, 6, 10);
    w /= 3.0;
    EXPECT_EQ(w, Vec4<double>(1.6666666666666667, 2.3333333333333335, 2, 3.3333333333333335));
    EXPECT_EQ(Vec3<double>(5, 7, 10) / 3.0, Vec3<double>(1.6666666666666667, 2.3333333333333335, 3.3333333333333335));
}

TEST_F(VecFloat, NaNAndSignedZero)
{
    qortest::ScopedCaptureLog log;
    const Vec3<float> n(kNaNf, 1, 1);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_EQ(Vec4<float>(-0.0f, 0, 0, 0), Vec4<float>(0, -0.0f, 0, 0));
    // A NaN divisor component is not zero: the division goes ahead without a report.
    const Vec3<float> q = Vec3<float>(2, 4, 6) / n;
    EXPECT_TRUE(std::isnan(q.x));
    // Only the component divided by NaN is lost; y is still 4 / 1.
    EXPECT_EQ(q.y, 4.0f);
    Vec4<float> h(1, 2, 3, kNaNf);
    h.hDiv();
    EXPECT_TRUE(std::isnan(h.x) && std::isnan(h.w));
    // A NaN length divides too.
    Vec3<float> m(kNaNf, 0, 0);
    // NaN is not equal to zero, so the check for zero length lets it pass, and 0 / NaN spoils y
    // too.
    m.Normalize();
    EXPECT_TRUE(std::isnan(m.x) && std::isnan(m.y));
    EXPECT_TRUE(log.lines().empty());

    // A test such as x < 0 is false for -0 and for NaN, so Abs has to clear the sign bit itself.
    // The checks read that bit because -0 == 0 would hide a failure.
    Vec4<float> a(-0.0f, -kNaNf, -2, 3);
    a.Abs();
    EXPECT_FALSE(std::signbit(a.x));
    EXPECT_FALSE(std::signbit(a.y));
    EXPECT_EQ(a.z, 2.0f);
}

} // namespace

} // namespace Vector34_test
} // namespace

