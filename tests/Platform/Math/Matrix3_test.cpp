/*
 * Pins down the conventions of Mat3: elements are stored row by row, M * v takes v as a column and
 * v * M takes it as a row. The shared tests run the same small integer matrices through int, float
 * and double, where the results are exact, so one set of expected values serves all three.
 * Separate tests cover what differs: int wraps and inverts only when the result is integral, while
 * the floating instances scale the inverse in double. The last test compares random double
 * matrices with GLM, converting between the two storage orders first.
 */
#include <Platform/Math/Matrices/Matrix3.h>
#include "support/MathPrinters.h"
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace {
namespace Matrix3_test {

namespace {

using pz::Mat3;
using pz::Vec3;
using Lines = std::vector<std::string>;

// The matrix whose flat elements are 0 to 8.
template <class T> Mat3<T> Counting()
{
    return Mat3<T>(0, 1, 2, 3, 4, 5, 6, 7, 8);
}
// The determinant is a * b * c and the adjugate is Diag(b * c, a * c, a * b), which is where the
// expected values of the inverse tests come from: Diag(2, 4, 8) has the adjugate Diag(32, 16, 8).
template <class T> Mat3<T> Diag(T a, T b, T c)
{
    return Mat3<T>(a, 0, 0, 0, b, 0, 0, 0, c);
}
// The rotation by 90 degrees about Z, for column vectors.
template <class T> Mat3<T> RotZ90()
{
    return Mat3<T>(0, -1, 0, 1, 0, 0, 0, 0, 1);
}
// Determinant 1, so its inverse is integral: every instance inverts it exactly.
template <class T> Mat3<T> Unimodular()
{
    // Expanding along the first row gives 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = -24 + 40 -
    // 15 = 1.
    return Mat3<T>(1, 2, 3, 0, 1, 4, 5, 6, 0);
}
// With a determinant of 1 the inverse equals the adjugate, so this also serves as the expected
// adjugate where Inverse fails on its tolerance.
template <class T> Mat3<T> UnimodularInverse()
{
    return Mat3<T>(-24, 18, 5, 20, -15, -4, -5, 4, 1);
}

template <class T> class Mat3Shared : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
// Every TYPED_TEST below runs once per type, so its expected values must be exact in int as well
// as in float.
TYPED_TEST_SUITE(Mat3Shared, Instances);

TYPED_TEST(Mat3Shared, StorageIsRowByRow)
{
    using T = TypeParam;
    const Mat3<T> m = Counting<T>();
    Vec3<T> v;
    m.GetRow(1, v);
    EXPECT_EQ(v, Vec3<T>(3, 4, 5));
    m.GetColumn(1, v);
    EXPECT_EQ(v, Vec3<T>(1, 4, 7));
    EXPECT_EQ(m(2, 0), T(6));
    EXPECT_EQ(m[2][0], T(6));
    EXPECT_EQ(m[1][2], T(5));

    // The zeros expected below come from the default constructor, since only row 0 and column 2
    // are set.
    Mat3<T> s;
    s.SetRow(0, Vec3<T>(1, 2, 3));
    // The column is written after the row and shares element (0, 2) with it, so the 3 stored there
    // becomes 7.
    s.SetColumn(2, Vec3<T>(7, 8, 9));
    EXPECT_EQ(s, Mat3<T>(1, 2, 7, 0, 0, 8, 0, 0, 9));

    const T flat[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Mat3<T>(flat), m);
    Mat3<T> c;
    c = flat;
    EXPECT_EQ(c, m);
    EXPECT_EQ(c.GetData(), &c.m[0]);
    // Assigning a scalar fills all nine elements; it does not make a multiple of the identity.
    c = T(4);
    EXPECT_EQ(c, Mat3<T>(4, 4, 4, 4, 4, 4, 4, 4, 4));
    c.Identity();
    EXPECT_EQ(c, Mat3<T>::Ident());
    EXPECT_EQ(Mat3<T>::Ident(), Diag<T>(1, 1, 1));
    EXPECT_EQ(Mat3<T>::Zero(), Mat3<T>());
    EXPECT_NE(Mat3<T>::Zero(), Diag<T>(0, 0, 1));
}

TYPED_TEST(Mat3Shared, IndexOutOfRangeIsReportedAndTouchesNothing)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    Mat3<T> m = Counting<T>();
    // The nines would show any write by the two failing getters.
    Vec3<T> v(9, 9, 9);
    m.GetRow(3, v);
    m.SetRow(3, Vec3<T>(1, 1, 1));
    m.GetColumn(7, v);
    // The largest unsigned value, which a caller gets by converting -1, must fail the bound check
    // as well.
    m.SetColumn(0xFFFFFFFFu, Vec3<T>(1, 1, 1));
    EXPECT_EQ(v, Vec3<T>(9, 9, 9));
    EXPECT_EQ(m, Counting<T>());
    // The expected entries contain the line numbers of the checks in Matrix3.h, so moving those
    // functions within the header means updating them here.
    EXPECT_EQ(AssertionLines(log, true), (Lines{"pz::Mat3<T>::GetRow|iRow < 3|Matrix3.h:77",
                                                "pz::Mat3<T>::SetRow|iRow < 3|Matrix3.h:86",
                                                "pz::Mat3<T>::GetColumn|iCol < 3|Matrix3.h:97",
                                                "pz::Mat3<T>::SetColumn|iCol < 3|Matrix3.h:106"}));
    // Index 2 is the last valid one and must log nothing, which fixes the bound from the other
    // side.
    log.Clear();
    m.GetRow(2, v);
    m.SetColumn(2, v);
    EXPECT_TRUE(log.lines().empty());
}

TYPED_TEST(Mat3Shared, ElementWiseArithmetic)
{
    using T = TypeParam;
    const Mat3<T> a = Unimodular<T>();
    EXPECT_EQ(a - a, Mat3<T>::Zero());
    EXPECT_EQ(a + (-a), Mat3<T>::Zero());
    EXPECT_EQ(a + Counting<T>(), Mat3<T>(1, 3, 5, 3, 5, 9, 11, 13, 8));
    EXPECT_EQ(a - Counting<T>(), Mat3<T>(1, 1, 1, -3, -3, -1, -1, -1, -8)); // this minus the argument
    // A scalar is added to every element, not just to the diagonal.
    EXPECT_EQ(Counting<T>() + T(1), Mat3<T>(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(Counting<T>() - T(1), Mat3<T>(-1, 0, 1, 2, 3, 4, 5, 6, 7));
    EXPECT_EQ(Counting<T>() * T(2), Mat3<T>(0, 2, 4, 6, 8, 10, 12, 14, 16));
    // The compound operators run in sequence on one matrix, so an error in any of them carries
    // into the final value. The last element goes 8 + 0 = 8, 8 - 1 = 7, 7 * 2 = 14, 14 + 2 = 16,
    // 16 - 8 = 8.
    Mat3<T> b = Counting<T>();
    b += a;
    b -= T(1);
    b *= T(2);
    b += T(2);
    b -= Counting<T>();
    EXPECT_EQ(b, Mat3<T>(2, 5, 8, 3, 6, 13, 16, 19, 8));
}

TYPED_TEST(Mat3Shared, ProductsTreatVectorsAsColumns)
{
    using T = TypeParam;
    const Mat3<T> m = Counting<T>();
    const Mat3<T> a = Unimodular<T>();
    // The two orders give different results, which catches swapped operands: the first element is
    // 0 * 1 + 1 * 0 + 2 * 5 = 10 here and 1 * 0 + 2 * 3 + 3 * 6 = 24 in the next line.
    EXPECT_EQ(m * a, Mat3<T>(10, 13, 4, 28, 40, 25, 46, 67, 46));
    EXPECT_EQ(a * m, Mat3<T>(24, 30, 36, 27, 32, 37, 18, 29, 40));
    EXPECT_EQ(a * UnimodularInverse<T>(), Mat3<T>::Ident());
    EXPECT_EQ(UnimodularInverse<T>() * a, Mat3<T>::Ident());

    const Vec3<T> v(1, -2, 3);
    EXPECT_EQ(m * v, Vec3<T>(4, 10, 16));
    // (A * B) * v applies B first.
    EXPECT_EQ((m * a) * v, m * (a * v));
    Vec3<T> t(1, 0, 0);
    m.Transform(t);
    EXPECT_EQ(t, Vec3<T>(0, 3, 6)); // column 0
    Vec3<T> u = v;
    // Transform overwrites its argument, so it has to compute all three components from the old
    // values; a vector with no zeros shows a component read after it was written.
    m.Transform(u);
    EXPECT_EQ(u, m * v);

    Mat3<T> r = RotZ90<T>();
    r *= r; // from the values before the call
    EXPECT_EQ(r, Diag<T>(-1, -1, 1));
    Mat3<T> sq = m;
    // Squaring in place is where aliasing would show: element (1, 0) is 3 * 0 + 4 * 3 + 5 * 6 =
    // 42, but reading an already written 15 at (0, 0) would make it 87.
    sq *= sq;
    EXPECT_EQ(sq, Mat3<T>(15, 18, 21, 42, 54, 66, 69, 90, 111));
    EXPECT_EQ(RotZ90<T>() * Vec3<T>(1, 0, 0), Vec3<T>(0, 1, 0));
}

TYPED_TEST(Mat3Shared, VectorSideProductIsTheRow)
{
    using T = TypeParam;
    const Mat3<T> m = Counting<T>();
    EXPECT_EQ(Vec3<T>(1, 0, 0) * m, Vec3<T>(0, 1, 2)); // row 0
    // The first component is v times column 0: 1 * 0 - 2 * 3 + 3 * 6 = 12.
    EXPECT_EQ(Vec3<T>(1, -2, 3) * m, Vec3<T>(12, 14, 16));
    Vec3<T> a(1, 0, 0);
    // The flag chooses the side: false gives M * v and true gives v * M. Without the flag the call
    // below also gives v * M, the opposite of the matrix's own Transform.
    a.Transform(m, false); // the matrix's own column product
    EXPECT_EQ(a, Vec3<T>(0, 3, 6));
    Vec3<T> b(1, 0, 0);
    b.Transform(m, true);
    EXPECT_EQ(b, Vec3<T>(0, 1, 2));
    Vec3<T> c(1, -2, 3);
    c.Transform(m);
    EXPECT_EQ(c, Vec3<T>(12, 14, 16));
    // v * M is M transposed times v.
    Mat3<T> mt;
    m.Transpose(mt);
    EXPECT_EQ(Vec3<T>(1, -2, 3) * m, mt * Vec3<T>(1, -2, 3));
}

TYPED_TEST(Mat3Shared, Transpose)
{
    using T = TypeParam;
    Mat3<T> m = Counting<T>();
    Mat3<T> out(9, 9, 9, 9, 9, 9, 9, 9, 9);
    m.Transpose(out);
    EXPECT_EQ(out, Mat3<T>(0, 3, 6, 1, 4, 7, 2, 5, 8));
    EXPECT_EQ(m, Counting<T>());
    // The in-place form has to exchange the mirrored pairs; copying one element over the other
    // first would lose half of the values.
    m.Transpose();
    EXPECT_EQ(m, out);
}

TYPED_TEST(Mat3Shared, Determinant)
{
    using T = TypeParam;
    EXPECT_EQ(Mat3<T>::Ident().Determinant(), T(1));
    EXPECT_EQ(Unimodular<T>().Determinant(), T(1));
    // The outer rows add up to twice the middle one, (6, 8, 10) = 2 * (3, 4, 5), so the matrix is
    // singular.
    EXPECT_EQ(Counting<T>().Determinant(), T(0));
    EXPECT_EQ(Diag<T>(2, 3, 4).Determinant(), T(24));
    // Swapping two rows changes the sign.
    const Mat3<T> swapped(0, 1, 4, 1, 2, 3, 5, 6, 0);
    EXPECT_EQ(swapped.Determinant(), T(-1));
    EXPECT_EQ(Mat3<T>(2, 0, 1, 1, 3, 2, 1, 1, 4).Determinant(), T(18));
}

TYPED_TEST(Mat3Shared, InverseOfUnitDeterminants)
{
    using T = TypeParam;
    Mat3<T> i = Mat3<T>::Ident();
    EXPECT_TRUE(i.Inverse(T(0)));
    EXPECT_EQ(i, Mat3<T>::Ident());

    Mat3<T> out;
    EXPECT_TRUE(Unimodular<T>().Inverse(out, T(0)));
    EXPECT_EQ(out, UnimodularInverse<T>());
    const Mat3<T> swapped(0, 1, 4, 1, 2, 3, 5, 6, 0); // determinant -1
    EXPECT_TRUE(swapped.Inverse(out, T(0)));
    // Multiplying back checks the inverse without a second table of expected values.
    EXPECT_EQ(swapped * out, Mat3<T>::Ident());
    Mat3<T> r = RotZ90<T>();
    EXPECT_TRUE(r.Inverse(T(0)));
    // The inverse of a rotation is its transpose.
    EXPECT_EQ(r, Mat3<T>(0, 1, 0, -1, 0, 0, 0, 0, 1));
}

// Inverse fails when the determinant's magnitude is at most the tolerance. The two forms then
// differ: the one with an output argument leaves the unscaled adjugate there, while the in-place
// one keeps the matrix. Callers of the first form must check the result before using the output.
TYPED_TEST(Mat3Shared, InverseFailsWithinTheTolerance)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    struct {
        Mat3<T> m;
        T tolerance;
        Mat3<T> adjugate;
    } const cases[] = {
        {Mat3<T>::Zero(), T(0), Mat3<T>::Zero()},
        {Counting<T>(), T(0), Mat3<T>(-3, 6, -3, 6, -12, 6, -3, 6, -3)},
        {Diag<T>(1, 1, 2), T(2), Diag<T>(2, 2, 1)}, // |det| equal to the tolerance fails
        {Diag<T>(1, 1, 2), T(5), Diag<T>(2, 2, 1)},
        {Unimodular<T>(), T(1), UnimodularInverse<T>()},
        {Diag<T>(1, 1, -1), T(1), Diag<T>(-1, -1, 1)},
    };
    for (const auto& c : cases) {
        // The sevens show that the output is written even on failure.
        Mat3<T> out(7, 7, 7, 7, 7, 7, 7, 7, 7);
        EXPECT_FALSE(c.m.Inverse(out, c.tolerance)) << ::testing::PrintToString(c.m);
        EXPECT_EQ(out, c.adjugate) << ::testing::PrintToString(c.m); // not scaled
        Mat3<T> inPlace = c.m;
        EXPECT_FALSE(inPlace.Inverse(c.tolerance));
        EXPECT_EQ(inPlace, c.m); // kept, not the adjugate
    }
    // A singular matrix is an ordinary outcome reported by the return value, so unlike a bad index
    // it logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

TYPED_TEST(Mat3Shared, ApplyScalingScalesColumns)
{
    using T = TypeParam;
    Vec3<T> s(2, 3, 4);
    Mat3<T> i = Mat3<T>::Ident();
    EXPECT_EQ(&i.ApplyScaling(s), &i);
    EXPECT_EQ(i, Diag<T>(2, 3, 4));
    Mat3<T> m = Counting<T>();
    m.ApplyScaling(s);
    // Column 1 is (1, 4, 7) and becomes (3, 12, 21). This equals M * Diag(s), so a column vector
    // multiplied by the result is scaled first and then transformed by the old matrix.
    EXPECT_EQ(m, Mat3<T>(0, 3, 8, 6, 12, 20, 12, 21, 32));
    EXPECT_EQ(m, Counting<T>() * Diag<T>(2, 3, 4));
    EXPECT_EQ(s, Vec3<T>(2, 3, 4));
}

// The int instance: wrapping sums and products, and an inverse only where it is integral.
class Mat3Int : public qortest::PlatformTest {};

TEST_F(Mat3Int, InverseOnlyWhenIntegral)
{
    Mat3<int> out;
    // The inverse diag(0.5, 0.25, 0.125) has no integer elements: false, the adjugate left.
    EXPECT_FALSE(Diag(2, 4, 8).Inverse(out, 0));
    EXPECT_EQ(out, Diag(32, 16, 8));
    // The determinant is 8 and the adjugate elements are 4, so the quotient 4 / 8 is no integer.
    EXPECT_FALSE(Diag(2, 2, 2).Inverse(out, 0));
    EXPECT_EQ(out, Diag(4, 4, 4));
    Mat3<int> m = Diag(2, 2, 2);
    EXPECT_FALSE(m.Inverse(0));
    EXPECT_EQ(m, Diag(2, 2, 2));
    // A negative tolerance lets a zero determinant through the magnitude test; it still fails.
    EXPECT_FALSE(Mat3<int>().Inverse(out, -1));
    EXPECT_EQ(out, Mat3<int>());
    // Even the lowest possible tolerance does not let a zero determinant through.
    EXPECT_FALSE(Counting<int>().Inverse(out, INT_MIN));
    // Unit determinants with a negative tolerance invert exactly.
    EXPECT_TRUE(Diag(1, -1, -1).Inverse(out, -5));
    EXPECT_EQ(out, Diag(1, -1, -1));
    const Mat3<int> shear(2, 1, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_TRUE(shear.Inverse(out, 0));
    EXPECT_EQ(out, Mat3<int>(1, -1, 0, -1, 2, 0, 0, 0, 1));
}

// Plain signed overflow is undefined in C++, so these results hold only while Mat3 and Vec3 do
// their int arithmetic in a way that wraps modulo 2^32.
TEST_F(Mat3Int, ArithmeticWraps)
{
    const Mat3<int> big = Diag(65536, 65536, 1);
    EXPECT_EQ(big * big, Diag(0, 0, 1));
    EXPECT_EQ(big.Determinant(), 0); // 2^32 wraps to 0
    Mat3<int> out;
    EXPECT_FALSE(big.Inverse(out, 0));
    // The last adjugate element is 65536 * 65536, which wraps to 0 like the determinant.
    EXPECT_EQ(out, Diag(65536, 65536, 0));
    EXPECT_EQ(Diag(INT_MAX, 0, INT_MIN) + 1, Mat3<int>(INT_MIN, 1, 1, 1, 1, 1, 1, 1, INT_MIN + 1));
    // Negating INT_MIN wraps back to INT_MIN, as its positive counterpart does not fit in an int.
    EXPECT_EQ(-Diag(INT_MIN, 1, 0), Diag(INT_MIN, -1, 0));
    EXPECT_EQ(Diag(INT_MAX, 1, 1) * 2, Diag(-2, 2, 2));
    EXPECT_EQ(Diag(65536, 1, 1) * Vec3<int>(65536, 3, 0), Vec3<int>(0, 3, 0));
    EXPECT_EQ(Vec3<int>(65536, 3, 0) * Diag(65536, 1, 1), Vec3<int>(0, 3, 0));
    Vec3<int> s(65536, 1, 1);
    // ApplyScaling returns a reference to the temporary matrix, which lives until the end of this
    // statement, so the comparison has to happen here.
    EXPECT_EQ(Diag(65536, 1, 1).ApplyScaling(s), Diag(0, 1, 1));
}

// The floating instances: the reciprocal and the scaling of the inverse are done in double.
class Mat3Float : public qortest::PlatformTest {};

TEST_F(Mat3Float, InverseScalesInDouble)
{
    Mat3<double> d;
    EXPECT_TRUE(Diag(2.0, 4.0, 8.0).Inverse(d, 0.0));
    EXPECT_EQ(d, Diag(0.5, 0.25, 0.125));
    Mat3<float> f;
    EXPECT_TRUE(Diag(2.0f, 4.0f, 8.0f).Inverse(f, 0.0f));
    EXPECT_EQ(f, Diag(0.5f, 0.25f, 0.125f));

    // Determinant 3, adjugate element 5: 5 * (1 / 3.0), rounded once to float, is 1.66666663f
    // (a reciprocal in float would give 1.66666675f); in double it is 1.6666666666666665, the
    // product with the reciprocal, not the quotient 5 / 3.
    EXPECT_TRUE(Mat3<float>(1, 2, 0, 1, 5, 0, 0, 0, 1).Inverse(f, 0.0f));
    EXPECT_EQ(f.m[0], 1.66666663f);
    EXPECT_EQ(f.m[1], -0.666666687f);
    EXPECT_EQ(f.m[8], 1.0f);
    EXPECT_TRUE(Mat3<double>(1, 2, 0, 1, 5, 0, 0, 0, 1).Inverse(d, 0.0));
    EXPECT_EQ(d.m[0], 1.6666666666666665);

    // A tolerance below the determinant's magnitude passes, however close.
    EXPECT_TRUE(Diag(1.0, 1.0, 2.0).Inverse(d, 1.999));
    EXPECT_EQ(d, Diag(1.0, 1.0, 0.5));
}

TEST_F(Mat3Float, ExactComparisonAndNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The elements are compared as numbers, not as bytes: the two zeros differ in their sign bit
    // but are equal.
    EXPECT_EQ(Diag(-0.0f, 1.0f, 1.0f), Diag(0.0f, 1.0f, 1.0f));
    const Mat3<float> n = Diag(nan, 1.0f, 1.0f);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    // Adding 1e-7f to 1 rounds to the next float above 1, so equality allows not even one step of
    // difference.
    EXPECT_NE(Diag(1.0f, 1.0f, 1.0f), Diag(1.0f, 1.0f, 1.0f + 1e-7f));
    // A NaN determinant is not within any tolerance.
    Mat3<float> out;
    // Comparisons with NaN are false, so the tolerance test does not reject it and Inverse returns
    // true; a true result therefore does not promise finite elements.
    EXPECT_TRUE(n.Inverse(out, 1.0f));
    EXPECT_TRUE(std::isnan(out.m[0]));
}

// Beside GLM on random double matrices: GLM stores columns, so its g[c][r] is our M(r, c).
TEST(Mat3Peer, ProductsAndInverseMatchGlm)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> pick(-10.0, 10.0);
    const auto random = [&] {
        Mat3<double> m;
        for (double& e : m.m)
            e = pick(gen);
        return m;
    };
    const auto toGlm = [](const Mat3<double>& m) {
        glm::dmat3 g;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                g[c][r] = m(r, c);
        return g;
    };
    // The bound is absolute near zero and relative for large elements. Negating the <= comparison,
    // rather than writing >, makes a NaN count as a mismatch.
    const auto near = [](const Mat3<double>& m, const glm::dmat3& g, double tol) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (!(std::fabs(m(r, c) - g[c][r]) <= tol * (1 + std::fabs(g[c][r]))))
                    return false;
        return true;
    };
    for (int i = 0; i < 500; ++i) {
        const Mat3<double> a = random();
        const Mat3<double> b = random();
        const glm::dmat3 ga = toGlm(a);
        const glm::dmat3 gb = toGlm(b);
        ASSERT_TRUE(near(a * b, ga * gb, 1e-12)) << i;
        const Vec3<double> v(pick(gen), pick(gen), pick(gen));
        const glm::dvec3 gv(v.x, v.y, v.z);
        const Vec3<double> col = a * v;
        const Vec3<double> row = v * a;
        const glm::dvec3 gcol = ga * gv;
        // GLM takes a vector on the left as a row too, so no transpose is needed to compare it
        // with v * a.
        const glm::dvec3 grow = gv * ga;
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(col[k], gcol[k], 1e-11) << i;
            ASSERT_NEAR(row[k], grow[k], 1e-11) << i;
        }
        ASSERT_NEAR(a.Determinant(), glm::determinant(ga), 1e-9 * (1 + std::fabs(glm::determinant(ga)))) << i;
        // Dividing by a tiny determinant magnifies rounding errors beyond the 1e-7 bound below, so
        // nearly singular matrices are skipped, but only after their products and determinants
        // have been compared.
        if (std::fabs(a.Determinant()) < 1e-3)
            continue;
        Mat3<double> inv;
        ASSERT_TRUE(a.Inverse(inv, 0.0)) << i;
        ASSERT_TRUE(near(inv, glm::inverse(ga), 1e-7)) << i;
    }
}

} // namespace

} // namespace Matrix3_test
} // namespace

