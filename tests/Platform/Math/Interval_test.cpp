/*
 * Pins down how pz::Interval behaves across five arithmetic types, above all where it orders its
 * bounds and where it stores them as given. Expected values come from Raw, which can hold an
 * unordered pair. The typed suites run the same small whole numbers through each listed type, and
 * cases that need negative results run for the signed types alone. The plain tests at the end
 * cover what depends on width or signedness: 16-bit storage, unsigned comparison and 32-bit
 * wrapping.
 */
#include <Platform/Math/Interval.h>
#include "support/MathPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

namespace {
namespace Interval_test {

namespace {

template <class T> using Iv = pz::Interval<T>;

// An interval holding exactly (a, b), ordered or not.
template <class T> Iv<T> Raw(double a, double b)
{
    // Set keeps the order it is given, while the two-value constructor would turn (5, 2) into (2,
    // 5), so an expected value such as (7, 6) could not be built with it.
    Iv<T> i;
    i.Set(T(a), T(b));
    return i;
}

// Gives gtest the type part of each test name. double is the fall-through, so a type added to a
// list needs its own branch or its tests are reported as double.
struct TypeNames {
    template <class T> static std::string GetName(int)
    {
        if (std::is_same<T, int>::value)
            return "int";
        if (std::is_same<T, unsigned int>::value)
            return "uint";
        if (std::is_same<T, unsigned short>::value)
            return "ushort";
        if (std::is_same<T, float>::value)
            return "float";
        return "double";
    }
};

template <class T> class IntervalAll : public ::testing::Test {};
using AllTypes = ::testing::Types<int, unsigned int, unsigned short, float, double>;
TYPED_TEST_SUITE(IntervalAll, AllTypes, TypeNames);

// Separate from IntervalAll because its tests use negative bounds and amounts, which unsigned
// types would turn into large positive values.
template <class T> class IntervalSigned : public ::testing::Test {};
using SignedTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(IntervalSigned, SignedTypes, TypeNames);

TYPED_TEST(IntervalAll, ConstructorsOrderSettersStore)
{
    using T = TypeParam;
    static_assert(sizeof(Iv<T>) == 2 * sizeof(T), "two bounds and nothing else");
    EXPECT_EQ(Iv<T>(), Raw<T>(0, 0));
    EXPECT_EQ(Iv<T>(T(5), T(2)), Raw<T>(2, 5));
    EXPECT_EQ(Iv<T>(T(10), T(2), T(3)), Raw<T>(8, 13));

    Iv<T> i;
    i.Set(T(5), T(2));
    EXPECT_EQ(i, Raw<T>(5, 2));
    // Empty means equal bounds, not reversed ones: (5, 2) is not empty, while (7, 7) below is.
    EXPECT_FALSE(i.IsEmpty());
    i.FromValue(T(10), T(3));
    EXPECT_EQ(i, Raw<T>(7, 13));
    i.Set(T(10), T(2), T(3));
    EXPECT_EQ(i, Raw<T>(8, 13));
    i.SetEmpty();
    EXPECT_EQ(i, Raw<T>(0, 0));
    EXPECT_TRUE(i.IsEmpty());
    EXPECT_TRUE(Raw<T>(7, 7).IsEmpty());
    i.Set(Raw<T>(9, 4));
    EXPECT_EQ(i, Raw<T>(9, 4));
    i.Normalize();
    EXPECT_EQ(i, Raw<T>(4, 9));
    i.Normalize();
    EXPECT_EQ(i, Raw<T>(4, 9));
}

TYPED_TEST(IntervalAll, CopyConstructionOrdersAssignmentDoesNot)
{
    using T = TypeParam;
    const Iv<T> unordered = Raw<T>(5, 2);
    // Copy construction orders the bounds and assignment does not. To duplicate an unordered
    // interval, assign it to an existing one; initialising a new one from it gives (2, 5).
    const Iv<T> copy(unordered);
    EXPECT_EQ(copy, Raw<T>(2, 5));
    EXPECT_EQ(copy.low, T(2));
    EXPECT_EQ(copy.high, T(5));

    Iv<T> assigned(T(0), T(1));
    EXPECT_EQ(&(assigned = unordered), &assigned);
    EXPECT_EQ(assigned.low, T(5));
    EXPECT_EQ(assigned.high, T(2));
}

TYPED_TEST(IntervalAll, SumsAndDifferences)
{
    using T = TypeParam;
    const Iv<T> a(T(10), T(20));
    EXPECT_EQ(a + Raw<T>(5, 7), Raw<T>(15, 27));
    // (10 - 8, 20 - 19) = (2, 1): the operator orders it, the compound form keeps it.
    EXPECT_EQ(a - Raw<T>(8, 19), Raw<T>(1, 2));
    Iv<T> b = a;
    EXPECT_EQ(&(b -= Raw<T>(8, 19)), &b);
    EXPECT_EQ(b, Raw<T>(2, 1));
    // Adding the interval back restores a only because -= left (2, 1) unordered: (2 + 8, 1 + 19) =
    // (10, 20). Had it been ordered to (1, 2), the sum would be (9, 21).
    EXPECT_EQ(&(b += Raw<T>(8, 19)), &b);
    EXPECT_EQ(b, a);
    EXPECT_TRUE(a == Raw<T>(10, 20));
    EXPECT_FALSE(a != Raw<T>(10, 20));
    EXPECT_TRUE(a != Raw<T>(10, 21));
    EXPECT_TRUE(a != Raw<T>(9, 20));
    EXPECT_EQ(a.Range(), T(10));
}

TYPED_TEST(IntervalAll, InflateDeflateTranslateStore)
{
    using T = TypeParam;
    Iv<T> i(T(5), T(8));
    i.Inflate(T(2));
    EXPECT_EQ(i, Raw<T>(3, 10));
    // Deflating by more than half the width crosses the bounds: (3 + 4, 10 - 4) = (7, 6).
    // Translate does not reorder them either, so the result stays inverted.
    i.Deflate(T(4));
    EXPECT_EQ(i, Raw<T>(7, 6));
    i.Translate(T(3));
    EXPECT_EQ(i, Raw<T>(10, 9));
}

TYPED_TEST(IntervalAll, ValueInIntervalIsHalfOpen)
{
    using T = TypeParam;
    // A value is inside when low - tol <= v < high + tol. For (1, 11) with tolerance 1 that is 0
    // <= v < 12, so 11 passes and 12 fails. Equal bounds hold nothing without a tolerance, but a
    // tolerance of 1 opens (5, 5) to 4 <= v < 6.
    const struct {
        double low, high, v, tol;
        bool in;
    } cases[] = {
        // The tolerance stays within low, as unsigned int needs.
        {0, 10, 0, 0, true},  {0, 10, 9, 0, true},  {0, 10, 10, 0, false}, {1, 11, 11, 1, true},
        {1, 11, 12, 1, false}, {3, 10, 2, 1, true},  {3, 10, 1, 1, false},  {3, 10, 2, 0, false},
        {5, 5, 5, 0, false},   {5, 5, 5, 1, true},   {5, 10, 0, 5, true},   {3, 10, 12, 3, true},
        {3, 10, 13, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raw<T>(c.low, c.high).ValueInInterval(T(c.v), T(c.tol)), c.in)
            << c.low << " " << c.high << " " << c.v << " " << c.tol;
}

TYPED_TEST(IntervalAll, IntersectContainOutsideAndSetIntersection)
{
    using T = TypeParam;
    // Intersect, Contain and Outside count the bounds themselves, unlike ValueInInterval, so (4,
    // 4) against itself satisfies all three. Contain asks whether the first interval holds the
    // second, hence the different results for (0, 10) with (3, 5) and the reverse.
    const struct {
        double a0, a1, b0, b1;
        bool intersect, contain, outside, common;
        double r0, r1; // the first interval after SetIntersection
    } cases[] = {
        {0, 10, 10, 20, true, false, true, true, 10, 10},   // touching: both intersect and outside
        {10, 20, 0, 10, true, false, true, true, 10, 10},
        {0, 10, 11, 20, false, false, true, false, 0, 10},  // apart: kept as it was
        {11, 20, 0, 10, false, false, true, false, 11, 20},
        {0, 10, 3, 5, true, true, false, true, 3, 5},
        {3, 5, 0, 10, true, false, false, true, 3, 5},
        {0, 10, 5, 15, true, false, false, true, 5, 10},
        {5, 15, 0, 10, true, false, false, true, 5, 10},
        {0, 10, 0, 10, true, true, false, true, 0, 10},
        {4, 4, 4, 4, true, true, true, true, 4, 4},
    };
    for (const auto& c : cases) {
        const Iv<T> a = Raw<T>(c.a0, c.a1);
        const Iv<T> b = Raw<T>(c.b0, c.b1);
        EXPECT_EQ(a.Intersect(b), c.intersect) << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
        EXPECT_EQ(a.Contain(b), c.contain) << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
        EXPECT_EQ(a.Outside(b), c.outside) << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
        Iv<T> r = a;
        EXPECT_EQ(r.SetIntersection(b), c.common) << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
        EXPECT_EQ(r, Raw<T>(c.r0, c.r1)) << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
    }
    Iv<T> touching(T(0), T(10));
    // A true result does not promise a non-empty interval: sharing just the value 10 leaves (10,
    // 10).
    touching.SetIntersection(Raw<T>(10, 20));
    EXPECT_TRUE(touching.IsEmpty());
}

TYPED_TEST(IntervalAll, UnionAndComputeExtendFromWhereTheyStand)
{
    using T = TypeParam;
    Iv<T> u;
    u.SetUnion(Raw<T>(5, 8));
    EXPECT_EQ(u, Raw<T>(0, 8)); // (0, 0) is an interval like any other
    u.SetUnion(Raw<T>(2, 3));
    EXPECT_EQ(u, Raw<T>(0, 8));
    Iv<T> v(T(5), T(8));
    v.SetUnion(Raw<T>(1, 6));
    EXPECT_EQ(v, Raw<T>(1, 8));
    v.SetUnion(Raw<T>(7, 12));
    EXPECT_EQ(v, Raw<T>(1, 12));

    const T values[] = {T(7), T(3), T(9)};
    Iv<T> c(T(4), T(6));
    // A count of 0 leaves the interval alone, while a larger count discards the old bounds: the
    // last call turns (3, 9) into (7, 7).
    c.Compute(values, 0);
    EXPECT_EQ(c, Raw<T>(4, 6));
    c.Compute(values, 3);
    EXPECT_EQ(c, Raw<T>(3, 9));
    c.Compute(values, 1);
    EXPECT_EQ(c, Raw<T>(7, 7));

    Iv<T> one(T(5), T(8));
    // The single-value form extends instead of replacing, so 6, already inside (4, 9), changes
    // nothing.
    one.Compute(T(4));
    EXPECT_EQ(one, Raw<T>(4, 8));
    one.Compute(T(9));
    EXPECT_EQ(one, Raw<T>(4, 9));
    one.Compute(T(6));
    EXPECT_EQ(one, Raw<T>(4, 9));
    Iv<T> fromZero;
    fromZero.Compute(T(5));
    EXPECT_EQ(fromZero, Raw<T>(0, 5));
}

TYPED_TEST(IntervalAll, TooLittle)
{
    using T = TypeParam;
    // The width is compared with <=, so a width of exactly 5 is too little for 5.
    EXPECT_TRUE(Raw<T>(0, 5).TooLittle(T(5)));
    EXPECT_FALSE(Raw<T>(0, 6).TooLittle(T(5)));
    EXPECT_TRUE(Raw<T>(3, 3).TooLittle(T(0)));
}

TYPED_TEST(IntervalSigned, NegativeAmountsAndUnorderedRanges)
{
    using T = TypeParam;
    const Iv<T> unordered = Raw<T>(5, 2);
    EXPECT_EQ(unordered.Range(), T(-3));
    EXPECT_TRUE(unordered.TooLittle(T(0)));
    // Negative amounts swap the ends: (10 + 5, 10 - 5) = (15, 5). The constructor orders that, and
    // Set below keeps it.
    EXPECT_EQ(Iv<T>(T(10), T(-5), T(-5)), Raw<T>(5, 15));
    Iv<T> s;
    s.Set(T(10), T(-5), T(-5));
    EXPECT_EQ(s, Raw<T>(15, 5));
    // The sum (0 + 5, 10 - 20) = (5, -10) shows that operator+ orders its result too.
    EXPECT_EQ(Raw<T>(0, 10) + Raw<T>(5, -20), Raw<T>(-10, 5));
    EXPECT_TRUE(Raw<T>(0, 10).ValueInInterval(T(-1), T(1)));
    EXPECT_TRUE(Raw<T>(0, 10).ValueInInterval(T(10), T(1)));
    EXPECT_FALSE(Raw<T>(0, 10).ValueInInterval(T(11), T(1)));
    EXPECT_FALSE(Raw<T>(0, 10).ValueInInterval(T(-2), T(1)));
    EXPECT_TRUE(Raw<T>(3, 10).ValueInInterval(T(0), T(5)));
    EXPECT_EQ(Raw<T>(-4, 6).Range(), T(10));
}

TEST(IntervalUnsignedShort, BoundsAndDifferencesInInt)
{
    using I = Iv<unsigned short>;
    // 3 - 5 is -2 in int, not 65534.
    EXPECT_TRUE(Raw<unsigned short>(3, 10).ValueInInterval(0, 5));
    EXPECT_TRUE(Raw<unsigned short>(3, 10).ValueInInterval(14, 5));
    // The upper bound 65535 + 1 does not wrap to 0.
    EXPECT_TRUE(Raw<unsigned short>(0, 65535).ValueInInterval(65535, 1));
    EXPECT_FALSE(Raw<unsigned short>(0, 65535).ValueInInterval(65535, 0));
    // The difference of an unordered interval is -3 in int, below any width...
    EXPECT_TRUE(Raw<unsigned short>(5, 2).TooLittle(0));
    // ...while the Range held in 16 bits wraps.
    EXPECT_EQ(Raw<unsigned short>(5, 2).Range(), 65533);
    // Stored sums are cut to 16 bits: (65540, 65545) is (4, 9).
    EXPECT_EQ(Raw<unsigned short>(65530, 65535) + Raw<unsigned short>(10, 10), Raw<unsigned short>(4, 9));
    // 10 - 20 is cut to 65526 before the bounds are ordered.
    EXPECT_EQ(I(10, 20, 30), Raw<unsigned short>(40, 65526));
}

TEST(IntervalUnsignedInt, ComparesAndWrapsUnsigned)
{
    using I = Iv<unsigned int>;
    const unsigned int kMax = UINT_MAX;
    I a(3, 10);
    // Read as signed, kMax would be -1 and 2147483648 would be INT_MIN, both below the lower
    // bounds they are paired with. The expectations here need unsigned comparison.
    EXPECT_TRUE(a.SetIntersection(Raw<unsigned int>(10, kMax)));
    EXPECT_EQ(a, Raw<unsigned int>(10, 10));
    EXPECT_TRUE(Raw<unsigned int>(0, kMax).Contain(Raw<unsigned int>(5, 2147483648u)));
    EXPECT_FALSE(Raw<unsigned int>(0, 2147483647u).Contain(Raw<unsigned int>(5, 2147483648u)));
    EXPECT_TRUE(Raw<unsigned int>(0, kMax).ValueInInterval(kMax - 1, 0));
    // Sums modulo 2^32.
    EXPECT_EQ(Raw<unsigned int>(kMax, kMax) + Raw<unsigned int>(1, 2), Raw<unsigned int>(0, 1));
    EXPECT_EQ(Raw<unsigned int>(0, kMax).Range(), kMax);
}

TEST(IntervalInt, OverflowWrapsWithoutTrapping)
{
    using I = Iv<int>;
    // Outside the contract, but defined: 32-bit sums wrap (and the sanitizers stay quiet).
    EXPECT_EQ(Raw<int>(INT_MAX, INT_MAX) + Raw<int>(1, 1), Raw<int>(INT_MIN, INT_MIN));
    // The true width is 2^32 - 1, whose 32 bits read as -1.
    EXPECT_EQ(Raw<int>(INT_MIN, INT_MAX).Range(), -1);
    I i(INT_MAX - 1, INT_MAX);
    // Only the high bound leaves the range: INT_MAX + 2 wraps to INT_MIN + 1.
    i.Inflate(2);
    EXPECT_EQ(i, Raw<int>(INT_MAX - 3, INT_MIN + 1));
    EXPECT_FALSE(Raw<int>(0, INT_MAX).ValueInInterval(5, 1)); // high + 1 wraps below 5
}

} // namespace

} // namespace Interval_test
} // namespace

