#include <Platform/Math/Matrices/Matrix4.h>
#include "support/CaptureLog.h"
#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>

namespace {
namespace Matrix4_test {

namespace {

using pz::Mat3;
using pz::Mat4;
using pz::Vec3;
using pz::Vec4;

// Flat elements 0, 1, ... 15 in storage order.
template <class T> Mat4<T> Counting()
{
    Mat4<T> m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = T(i);
    return m;
}

template <class T> Mat4<T> Diag(T a, T b, T c, T d)
{
    return Mat4<T>(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}

template <class T> void ExpectNear(const Mat4<T>& a, const Mat4<T>& b, double tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(double(a.m[i]), double(b.m[i]), tol) << "element " << i;
}

// Assertion lines holding both the report (function and text) and the position.
std::size_t Reports(const qortest::ScopedCaptureLog& log, const std::string& report, const std::string& at)
{
    std::size_t n = 0;
    for (const auto& line : log.Matching("<RUNTIME ASSERTION>" + report))
        n += line.text.find(at) != std::string::npos;
    return n;
}

template <class T> class Mat4Shared : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(Mat4Shared, Instances);

TYPED_TEST(Mat4Shared, RowsColumnsAndBlocks)
{
    using T = TypeParam;
    const Mat4<T> m = Counting<T>();
    Vec4<T> v;
    m.GetRow(1, v);
    EXPECT_EQ(v, Vec4<T>(4, 5, 6, 7));
    m.GetColumn(1, v);
    EXPECT_EQ(v, Vec4<T>(1, 5, 9, 13));
    EXPECT_EQ(m(2, 3), T(11));
    EXPECT_EQ(m[3][1], T(13));

    Mat4<T> w = m;
    w.SetColumn(2, Vec4<T>(-1, -2, -3, -4));
    EXPECT_EQ(w, Mat4<T>(0, 1, -1, 3, 4, 5, -2, 7, 8, 9, -3, 11, 12, 13, -4, 15));
    w.GetColumn(2, v);
    EXPECT_EQ(v, Vec4<T>(-1, -2, -3, -4));
    w.SetRow(3, Vec4<T>(7, 7, 7, 7));
    EXPECT_EQ(w, Mat4<T>(0, 1, -1, 3, 4, 5, -2, 7, 8, 9, -3, 11, 7, 7, 7, 7));

    // The 3x3 matrix 1..9 as the upper-left block; the 4x4 0..15 back to 3x3.
    const T nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Mat3<T> small(nine);
    EXPECT_EQ(Mat4<T>(small), Mat4<T>(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
    Mat4<T> assigned = m;
    assigned = small;
    EXPECT_EQ(assigned, Mat4<T>(small));
    const T block[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    EXPECT_EQ(Mat3<T>(m), Mat3<T>(block));

    const T* data = m.m;
    EXPECT_EQ(Mat4<T>(data), m);
    Mat4<T> filled;
    filled = T(3);
    EXPECT_EQ(filled, Mat4<T>(3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3));
    EXPECT_EQ(Mat4<T>::Zero(), Mat4<T>());
    filled.Identity();
    EXPECT_EQ(filled, Diag<T>(1, 1, 1, 1));
    EXPECT_EQ(Mat4<T>::Ident(), filled);
}

TYPED_TEST(Mat4Shared, IndexOutOfRangeIsReportedAndTouchesNothing)
{
    using T = TypeParam;
    qortest::ScopedCaptureLog log;
    Mat4<T> m = Counting<T>();
    Vec4<T> v(9, 9, 9, 9);
    m.GetRow(4, v);
    m.GetColumn(7, v);
    m.SetRow(4, Vec4<T>(1, 1, 1, 1));
    m.SetColumn(UINT_MAX, Vec4<T>(1, 1, 1, 1));
    EXPECT_EQ(v, Vec4<T>(9, 9, 9, 9));
    EXPECT_EQ(m, Counting<T>());
    const std::string header = "Src/Platform/Include/Platform/Math/Matrices/Matrix4.h:";
    EXPECT_EQ(Reports(log, "<pz::Mat4<T>::GetRow> iRow < 4", header + "91 )"), 1u);
    EXPECT_EQ(Reports(log, "<pz::Mat4<T>::SetRow> iRow < 4", header + "100 )"), 1u);
    EXPECT_EQ(Reports(log, "<pz::Mat4<T>::GetColumn> iCol < 4", header + "112 )"), 1u);
    EXPECT_EQ(Reports(log, "<pz::Mat4<T>::SetColumn> iCol < 4", header + "121 )"), 1u);
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 4u);
}

TYPED_TEST(Mat4Shared, ArithmeticAndProducts)
{
    using T = TypeParam;
    const Mat4<T> a = Counting<T>();
    EXPECT_EQ(a - a, Mat4<T>());
    EXPECT_EQ(a + (-a), Mat4<T>());
    EXPECT_EQ(a * T(2), a + a);
    EXPECT_EQ((a + T(1)) - T(1), a);
    EXPECT_EQ((a + T(1)).m[15], T(16)); // the bottom row too

    // a * a worked by hand: (a*a)(r, c) = sum over k of (4r + k)(4k + c).
    const Mat4<T> sq(56, 62, 68, 74, 152, 174, 196, 218, 248, 286, 324, 362, 344, 398, 452, 506);
    EXPECT_EQ(a * a, sq);
    Mat4<T> m = a;
    m *= m;
    EXPECT_EQ(m, sq);
    m = a;
    m *= Diag<T>(1, 2, 3, 4); // scales the columns
    EXPECT_EQ(m, Mat4<T>(0, 2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 26, 42, 60));

    // Column and row vectors.
    EXPECT_EQ(a * Vec4<T>(1, 0, 0, 0), Vec4<T>(0, 4, 8, 12));
    EXPECT_EQ(Vec4<T>(1, 0, 0, 0) * a, Vec4<T>(0, 1, 2, 3));
    EXPECT_EQ(Vec4<T>(1, 1, 1, 1) * a, Vec4<T>(24, 28, 32, 36));
    Vec4<T> v(1, 0, 0, 0);
    v.Transform(a, false);
    EXPECT_EQ(v, Vec4<T>(0, 4, 8, 12));
    v.Set(1, 0, 0, 0);
    v.Transform(a, true);
    EXPECT_EQ(v, Vec4<T>(0, 1, 2, 3));
    v.Set(0, 1, 0, 0);
    v.Transform(a);
    EXPECT_EQ(v, Vec4<T>(4, 5, 6, 7));
    v.Set(0, 0, 1, 1);
    a.Transform(v);
    EXPECT_EQ(v, Vec4<T>(5, 13, 21, 29));

    Mat4<T> t;
    a.Transpose(t);
    EXPECT_EQ(t, Mat4<T>(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    t.Transpose();
    EXPECT_EQ(t, a);
}

TYPED_TEST(Mat4Shared, PointsAreDividedByTheirFourthCoordinate)
{
    using T = TypeParam;
    // An affine matrix: the point (x, y, z, 1) transformed.
    const Mat4<T> affine(2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1);
    EXPECT_EQ(affine * Vec3<T>(1, 2, 3), Vec3<T>(3, 8, 15));
    // Bottom row (0, 0, 1, 0): divided by z.
    const Mat4<T> byZ(6, 0, 0, 0, 0, 12, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0);
    EXPECT_EQ(byZ * Vec3<T>(1, 2, 3), Vec3<T>(2, 8, 9));
}

TYPED_TEST(Mat4Shared, TranslationAndScalingCompose)
{
    using T = TypeParam;
    Mat4<T> plain = Mat4<T>::Ident();
    plain.ApplyTranslation(Vec4<T>(1, 2, 3, 9), false);
    EXPECT_EQ(plain, Mat4<T>(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1)); // the 9 ignored
    Mat4<T> gl = Mat4<T>::Ident();
    gl.ApplyTranslation(Vec4<T>(1, 2, 3, 9), true);
    EXPECT_EQ(gl, Mat4<T>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
    Mat4<T> t;
    plain.Transpose(t);
    EXPECT_EQ(t, gl);

    // Flag false composes M * X, flag true X * M: X acts first in either layout.
    const Mat4<T> m(1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 0, 0, 0, 1);
    const Mat4<T> x(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    Mat4<T> xt;
    x.Transpose(xt);
    Mat4<T> got = m;
    EXPECT_EQ(&got.ApplyTranslation(Vec4<T>(5, 6, 7, 0), false), &got);
    EXPECT_EQ(got, m * x);
    got = m;
    got.ApplyTranslation(Vec4<T>(5, 6, 7, 0), true);
    EXPECT_EQ(got, xt * m);
    got = m;
    got.ApplyScaling(Vec4<T>(2, 3, 4, 0), false);
    EXPECT_EQ(got, m * Diag<T>(2, 3, 4, 1));
    got = m;
    got.ApplyScaling(Vec4<T>(2, 3, 4, 0), true);
    EXPECT_EQ(got, Diag<T>(2, 3, 4, 1) * m);

    // Translate, then scale: the scaling acts on the point first.
    Mat4<T> ts = Mat4<T>::Ident();
    ts.ApplyTranslation(Vec4<T>(1, 0, 0, 0), false).ApplyScaling(Vec4<T>(2, 2, 2, 1), false);
    EXPECT_EQ(ts * Vec4<T>(1, 0, 0, 1), Vec4<T>(3, 0, 0, 1));
    // The same in the transposed layout, the point as a row.
    Mat4<T> tsGl = Mat4<T>::Ident();
    tsGl.ApplyTranslation(Vec4<T>(1, 0, 0, 0), true).ApplyScaling(Vec4<T>(2, 2, 2, 1), true);
    EXPECT_EQ(Vec4<T>(1, 0, 0, 1) * tsGl, Vec4<T>(3, 0, 0, 1));
}

TYPED_TEST(Mat4Shared, MinorsAndDeterminant)
{
    using T = TypeParam;
    const Mat4<T> a = Counting<T>();
    Mat3<T> out;
    struct Case {
        uint32 row, col;
        T e[9];
    };
    const Case cases[] = {
        {0, 0, {5, 6, 7, 9, 10, 11, 13, 14, 15}},
        {1, 2, {0, 1, 3, 8, 9, 11, 12, 13, 15}},
        {3, 3, {0, 1, 2, 4, 5, 6, 8, 9, 10}},
        {7, 7, {0, 1, 2, 4, 5, 6, 8, 9, 10}}, // above 3 acts as 3: the upper-left block
        {2, 0, {1, 2, 3, 5, 6, 7, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        a.SubMat(c.row, c.col, out);
        EXPECT_EQ(out, Mat3<T>(c.e)) << "SubMat(" << c.row << ", " << c.col << ")";
    }

    EXPECT_EQ(Mat4<T>::Ident().Determinant(), T(1));
    EXPECT_EQ(Diag<T>(1, 2, 3, 4).Determinant(), T(24));
    EXPECT_EQ(a.Determinant(), T(0));
    const Mat4<T> g(2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 3, 0, 0, 1);
    EXPECT_EQ(g.Determinant(), T(-24));
    Mat4<T> swapped = g;
    swapped.SwapRow(0, 2);
    EXPECT_EQ(swapped.Determinant(), T(24));
    swapped.AddRow(1, 3, T(2)); // row 1 += 2 * row 3 keeps the determinant
    EXPECT_EQ(swapped, Mat4<T>(0, 4, 1, 1, 7, 1, 0, 4, 2, 0, 1, 3, 3, 0, 0, 1));
    EXPECT_EQ(swapped.Determinant(), T(24));
}

TYPED_TEST(Mat4Shared, RigidInverse)
{
    using T = TypeParam;
    // A quarter turn about Z, then the translation (1, 2, 3).
    const Mat4<T> m(0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
    Mat4<T> inv;
    m.FastInverse(inv);
    EXPECT_EQ(inv, Mat4<T>(0, 1, 0, -2, -1, 0, 0, 1, 0, 0, 1, -3, 0, 0, 0, 1));
    EXPECT_EQ(inv * m, Mat4<T>::Ident());
    Mat4<T> inPlace = m;
    inPlace.FastInverse();
    EXPECT_EQ(inPlace, inv);
}

TYPED_TEST(Mat4Shared, InverseOfPermutationsAndSingularMatrices)
{
    using T = TypeParam;
    Mat4<T> id = Mat4<T>::Ident();
    EXPECT_TRUE(id.Inverse(T(1)));
    EXPECT_EQ(id, Mat4<T>::Ident());

    const Mat4<T> swap01(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Mat4<T> p = swap01;
    EXPECT_TRUE(p.Inverse(T(1)));
    EXPECT_EQ(p, swap01);
    // A cyclic permutation inverts to its transpose.
    const Mat4<T> cycle(0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
    Mat4<T> ct;
    cycle.Transpose(ct);
    Mat4<T> out;
    EXPECT_TRUE(cycle.Inverse(out, T(1)));
    EXPECT_EQ(out, ct);

    qortest::ScopedCaptureLog log;
    // No pivot in column 0; then one that fails only at column 2, after rows were swapped.
    const Mat4<T> zeroColumn(0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15);
    const Mat4<T> lateFailure(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    for (const Mat4<T>& singular : {zeroColumn, lateFailure}) {
        Mat4<T> m = singular;
        EXPECT_FALSE(m.Inverse(T(1)));
        EXPECT_EQ(m, singular); // not left half eliminated
        EXPECT_FALSE(singular.Inverse(out, T(1)));
        EXPECT_EQ(out, singular);
    }
    EXPECT_EQ(Reports(log, "<pz::Mat4<T>::Inverse> false", "Src/Platform/Src/Math/Matrices/Matrix4.cpp:"), 4u);
}

class Mat4Inverse : public qortest::PlatformTest {};

TEST_F(Mat4Inverse, FloatingPointPivotsOnTheFirstUsableRow)
{
    // With a tolerance of 1e-3 the tiny leading element is passed over, with 1e-9 it is the pivot
    // although a larger one follows: its rounding shows in the product.
    const Mat4<double> m(1e-6, 1, 0, 0, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4);
    Mat4<double> skip, take;
    EXPECT_TRUE(m.Inverse(skip, 1e-3));
    EXPECT_TRUE(m.Inverse(take, 1e-9));
    ExpectNear(skip * m, Mat4<double>::Ident(), 1e-12);
    ExpectNear(take * m, Mat4<double>::Ident(), 1e-4);
    EXPECT_GT(std::fabs((take * m).m[1]), 1e-8);
    EXPECT_DOUBLE_EQ(skip.m[10], 0.5);
    EXPECT_DOUBLE_EQ(skip.m[15], 0.25);

    // A magnitude equal to the tolerance is usable; NaN passes the test too.
    Mat4<float> edge = Diag<float>(2, 2, 2, 2);
    EXPECT_TRUE(edge.Inverse(2.0f));
    EXPECT_EQ(edge, Diag<float>(0.5f, 0.5f, 0.5f, 0.5f));
    Mat4<float> nan = Diag<float>(NAN, 1, 1, 1);
    EXPECT_TRUE(nan.Inverse(1e-6f));
    EXPECT_TRUE(std::isnan(nan.m[0]));
}

TEST_F(Mat4Inverse, DoubleAgreesWithGlm)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int n = 0; n < 200; ++n) {
        Mat4<double> m;
        for (double& e : m.m)
            e = u(rng);
        // Our rows are GLM's columns: the same bytes are the transpose, and so are their inverses.
        const glm::dmat4 g = glm::inverse(glm::make_mat4(m.m));
        Mat4<double> inv;
        ASSERT_TRUE(m.Inverse(inv, 1e-12));
        const double* gp = glm::value_ptr(g);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(inv.m[i], gp[i], 1e-7 * (1 + std::fabs(gp[i]))) << "matrix " << n << " element " << i;
        // Products likewise: A * B here is B * A there.
        const glm::dmat4 p = glm::make_mat4(inv.m) * glm::make_mat4(m.m);
        const double* pp = glm::value_ptr(p);
        const Mat4<double> ours = m * inv;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(ours.m[i], pp[i], 1e-12) << "matrix " << n << " element " << i;
    }
}

TEST_F(Mat4Inverse, IntKeepsOnlyExactInverses)
{
    struct Case {
        const char* name;
        Mat4<int> m;
        bool ok;
        Mat4<int> inverse;
    };
    const Case cases[] = {
        // 1/2 - 1 truncates to 0: the row is never scaled and the result is no inverse.
        {"diag(2, 1, 1, 1)", Diag<int>(2, 1, 1, 1), false, Diag<int>(2, 1, 1, 1)},
        {"diag(-1, 1, -1, 1)", Diag<int>(-1, 1, -1, 1), true, Diag<int>(-1, 1, -1, 1)},
        // The first usable row is the pivot, not the largest: 3 would not scale and fail.
        {"lower shear", Mat4<int>(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), true,
         Mat4<int>(1, 0, 0, 0, -3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"shear", Mat4<int>(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, -3, 0, 0, 0, 1), true,
         Mat4<int>(1, -2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1)},
        {"swap and negate", Mat4<int>(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0), true,
         Mat4<int>(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0)},
        {"determinant 2", Mat4<int>(1, 1, 0, 0, -1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), false,
         Mat4<int>(1, 1, 0, 0, -1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        Mat4<int> m = c.m;
        EXPECT_EQ(m.Inverse(1), c.ok) << c.name;
        EXPECT_EQ(m, c.inverse) << c.name;
    }

    // A tolerance of 0 lets a zero pivot through; its infinite factor saturates and the result
    // is rejected rather than trapping.
    qortest::ScopedCaptureLog log;
    const Mat4<int> singular(0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Mat4<int> m = singular;
    EXPECT_FALSE(m.Inverse(0));
    EXPECT_EQ(m, singular);
    EXPECT_TRUE(log.Matching("<RUNTIME ASSERTION>").empty());
    // Huge elements wrap instead of overflowing.
    Mat4<int> big = Diag<int>(INT_MIN, INT_MAX, 1, 1);
    EXPECT_FALSE(big.Inverse(1));
    EXPECT_EQ(big * big, Diag<int>(0, 1, 1, 1));
}

TEST(Mat4Int, PointWithZeroFourthCoordinateGivesZero)
{
    const Mat4<int> flat(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0);
    EXPECT_EQ(flat * Vec3<int>(1, 1, 1), Vec3<int>(0, 0, 0));
    // The most negative value over -1 wraps to itself.
    const Mat4<int> neg(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1);
    EXPECT_EQ(neg * Vec3<int>(INT_MIN, 6, -4), Vec3<int>(INT_MIN, -6, 4));
}

} // namespace

} // namespace Matrix4_test
} // namespace
