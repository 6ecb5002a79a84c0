#include <Platform/Math/Matrices/Matrix4.h>
#include "support/MathPrinters.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
namespace Projection_test {

namespace {

using pz::Mat4;
using pz::Vec3;
using pz::Vec4;

// A matrix holding something in every element, to show that a builder overwrites all of it.
template <class T> Mat4<T> Dirty()
{
    Mat4<T> m;
    m = T(7);
    return m;
}

// Element by element within tol relative to the magnitude of b's element (at least 1).
template <class T> void ExpectNear(const Mat4<T>& a, const Mat4<T>& b, double tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(double(a.m[i]), double(b.m[i]), tol * std::fmax(1.0, std::fabs(double(b.m[i])))) << "element " << i;
}

// The bytes of a GLM matrix: GLM stores columns, which is our transposed layout.
template <class T, class G> Mat4<T> FromGlm(const G& g)
{
    return Mat4<T>(glm::value_ptr(g));
}

TEST(Projection, OrthographicBoxes)
{
    Mat4<float> m = Dirty<float>();
    EXPECT_EQ(&m.SetOrtographic(-1, 1, -1, 1, -1, 1, false), &m);
    EXPECT_EQ(m, Mat4<float>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));

    // A screen of 800 x 600 with y pointing down, in the transposed layout: the point is a row.
    m = Dirty<float>();
    m.SetOrtographic(0, 800, 600, 0, -1, 1, true);
    EXPECT_EQ(Vec4<float>(0, 0, 0, 1) * m, Vec4<float>(-1, 1, 0, 1));
    EXPECT_EQ(Vec4<float>(800, 600, 0, 1) * m, Vec4<float>(1, -1, 0, 1));
    EXPECT_EQ(m.m[12], -1.0f);
    EXPECT_EQ(m.m[13], 1.0f);
    EXPECT_EQ(m.m[14], 0.0f);
    Mat4<float> plain;
    plain.SetOrtographic(0, 800, 600, 0, -1, 1, false);
    plain.Transpose();
    EXPECT_EQ(plain, m);

    // int divides with truncation: a box 2 wide and high maps exactly.
    Mat4<int> mi = Dirty<int>();
    mi.SetOrtographic(0, 2, 2, 0, -1, 1, true);
    EXPECT_EQ(mi, Mat4<int>(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1));
    EXPECT_EQ(Vec4<int>(2, 2, 0, 1) * mi, Vec4<int>(1, -1, 0, 1));
}

TEST(Projection, SymmetricPerspective)
{
    Mat4<float> m = Dirty<float>();
    m.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f, false);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[5], 1.0f);
    EXPECT_EQ(m.m[10], -101.0f / 99.0f);
    EXPECT_EQ(m.m[11], -200.0f / 99.0f);
    EXPECT_EQ(m.m[14], -1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(m.m[i], 0.0f) << "element " << i;
    // Depth -1 at the near plane and +1 at the far plane after the division by w.
    EXPECT_NEAR((m * Vec3<float>(0, 0, -1)).z, -1.0f, 1e-6f);
    EXPECT_NEAR((m * Vec3<float>(0, 0, -100)).z, 1.0f, 1e-6f);

    Mat4<float> gl = Dirty<float>();
    gl.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f, true);
    EXPECT_EQ(gl.m[11], -1.0f);
    EXPECT_EQ(gl.m[14], -200.0f / 99.0f);
    EXPECT_EQ(gl.m[15], 0.0f);
}

TEST(Projection, FrustumsByTheirWindow)
{
    // The window (-1, 1, -1, 1) at near 1, far 3, worked by hand.
    Mat4<double> m = Dirty<double>();
    m.SetPerspective(-1.0, 1.0, -1.0, 1.0, 1.0, 3.0, false);
    EXPECT_EQ(m, Mat4<double>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0));
    // A shifted window puts its centre into P(0, 2) and P(1, 2).
    m.SetPerspective(0.0, 2.0, 1.0, 3.0, 2.0, 6.0, false);
    EXPECT_EQ(m, Mat4<double>(2, 0, 1, 0, 0, 2, 2, 0, 0, 0, -2, -6, 0, 0, -1, 0));

    // Infinite far plane: (0, 0, -near) at depth -1, depth below 1 however far.
    Mat4<double> inf = Dirty<double>();
    inf.SetInfinitePerspective(-2.0, 2.0, -1.0, 1.0, 0.5, false);
    EXPECT_EQ(inf, Mat4<double>(0.25, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0));
    EXPECT_DOUBLE_EQ((inf * Vec3<double>(0, 0, -0.5)).z, -1.0);
    double last = -1;
    for (double z : {-1.0, -10.0, -1e3, -1e6}) {
        const double depth = (inf * Vec3<double>(0, 0, z)).z;
        EXPECT_GT(depth, last);
        EXPECT_LT(depth, 1.0);
        last = depth;
    }

    // int: 2 near / width in double, truncated; the other quotients divide in int.
    Mat4<int> mi = Dirty<int>();
    mi.SetInfinitePerspective(-3, 3, -1, 1, 4, false);
    EXPECT_EQ(mi, Mat4<int>(1, 0, 0, 0, 0, 4, 0, 0, 0, 0, -1, -8, 0, 0, -1, 0));
    mi.SetPerspective(-2, 2, -1, 1, 1, 3, true);
    EXPECT_EQ(mi, Mat4<int>(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0));
}

TEST(Projection, AsymmetricAnglesMatchTheSymmetricForm)
{
    Mat4<double> a, s;
    a.SetAsymmetricPerspective(30, 30, 40, 40, 0.5, 500, true);
    const double t = std::tan(40 * M_PI / 180) / std::tan(30 * M_PI / 180);
    s.SetPerspective(60.0, t, 0.5, 500.0, true);
    ExpectNear(a, s, 1e-12);
    EXPECT_EQ(a.m[9], 0.0);

    // up != down shifts the window: P(1, 2), in m9 of the transposed layout.
    a.SetAsymmetricPerspective(40, 20, 30, 30, 1, 100, true);
    const double up = std::tan(40 * M_PI / 180), down = std::tan(20 * M_PI / 180);
    EXPECT_NEAR(a.m[9], (up - down) / (up + down), 1e-15);
    EXPECT_NEAR(a.m[5], 2 / (up + down), 1e-15);
    EXPECT_EQ(a.m[8], 0.0);

    // int: the bounds are truncated before they are negated.
    Mat4<int> mi;
    mi.SetAsymmetricPerspective(45, 60, 45, 60, 10, 20, false);
    // near * tan: up 9.99.. -> 9, down 17.3 -> 17, left 9, right 17.
    EXPECT_EQ(mi, Mat4<int>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3, -40, 0, 0, -1, 0));
}

TEST(Projection, IntZeroSpansDoNotTrap)
{
    Mat4<int> m = Dirty<int>();
    m.SetOrtographic(5, 5, 2, 2, 1, 1, false);
    EXPECT_EQ(m, Mat4<int>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    m.SetPerspective(5, 5, 2, 2, 1, 1, false);
    EXPECT_EQ(m, Mat4<int>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0));
    m.SetInfinitePerspective(5, 5, 2, 2, 1, false);
    EXPECT_EQ(m, Mat4<int>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -2, 0, 0, -1, 0));
    m.SetPerspective(0, 1, 1, 1, false); // a zero field of view
    EXPECT_EQ(m, Mat4<int>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0));
}

TEST(Projection, AgreesWithGlm)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> side(0.1, 10), depth(0.1, 5), angle(10, 150), aspect(0.3, 3);
    for (int n = 0; n < 100; ++n) {
        const double l = -side(rng), r = side(rng), b = -side(rng), t = side(rng);
        const double zn = depth(rng), zf = zn + depth(rng);
        Mat4<double> m;
        ExpectNear(m.SetOrtographic(l, r, b, t, zn, zf, true), FromGlm<double>(glm::ortho(l, r, b, t, zn, zf)), 1e-12);
        ExpectNear(m.SetPerspective(l, r, b, t, zn, zf, true), FromGlm<double>(glm::frustum(l, r, b, t, zn, zf)),
                   1e-12);
        const double fovy = angle(rng), asp = aspect(rng);
        ExpectNear(m.SetPerspective(fovy, asp, zn, zf, true),
                   FromGlm<double>(glm::perspective(glm::radians(fovy), asp, zn, zf)), 1e-9);
        const float ff = float(fovy), fa = float(asp), fn = float(zn), fz = float(zf);
        Mat4<float> mf;
        ExpectNear(mf.SetPerspective(ff, fa, fn, fz, true),
                   FromGlm<float>(glm::perspective(glm::radians(ff), fa, fn, fz)), 1e-5);
    }
}

} // namespace

} // namespace Projection_test
} // namespace
