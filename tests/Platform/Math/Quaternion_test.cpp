/*
 * Checks the quaternion type against values worked by hand, against its own matrix forms and
 * against GLM. The typed tests run for float and double with tolerances scaled from Tol, while the
 * int tests compare exactly because fractions are cut off there. Most cases build a quaternion
 * with AxisAngle, send it through a conversion, product or interpolation, and compare with Same or
 * ExpectNear. In the matrix conversions the bool flag picks the layout: false puts the images of
 * the axes in columns, true gives the transpose. The tests share no state, and each random test
 * seeds its own generator with a constant.
 */
#include <Platform/Math/Quaternion.h>
#include "support/CaptureLog.h"
#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
namespace Quaternion_test {

namespace {

using pz::Mat3;
using pz::Mat4;
using pz::Quat;
using pz::Vec3;
using pz::Vec4;

constexpr double kPi = 3.141592653589793;
// The two constants differ in the last digit because sine and cosine of the double nearest pi / 4
// round differently. The exact comparison in IdentityAndAxisAngle depends on that digit for
// double.
constexpr double kS45 = 0.7071067811865475; // sin 45 degrees
constexpr double kC45 = 0.7071067811865476; // cos 45 degrees

// Exact comparison of the components, with no allowance for sign: q and -q are the same rotation
// but are not Same. A NaN in either argument makes the result false.
template <class T> bool Same(const Quat<T>& a, const Quat<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The tolerance is absolute and applies to each component. Comparing q with -q fails, so a test
// that may get either sign has to settle the sign first.
template <class T> void ExpectNear(const Quat<T>& a, const Quat<T>& b, double tol)
{
    EXPECT_NEAR(double(a.x), double(b.x), tol);
    EXPECT_NEAR(double(a.y), double(b.y), tol);
    EXPECT_NEAR(double(a.z), double(b.z), tol);
    EXPECT_NEAR(double(a.w), double(b.w), tol);
}

// Takes Vec3 as well as Vec4, but w is not looked at. Callers that care about the fourth component
// check it on their own.
template <class V> void ExpectNear3(const V& a, const V& b, double tol)
{
    EXPECT_NEAR(double(a.x), double(b.x), tol);
    EXPECT_NEAR(double(a.y), double(b.y), tol);
    EXPECT_NEAR(double(a.z), double(b.z), tol);
}

// The angle is in radians and the axis goes in as given. Only an axis of length 1 yields a unit
// quaternion, which is why the callers use axes such as (0.6, 0, 0.8).
template <class T> Quat<T> AxisAngle(double angle, T ax, T ay, T az)
{
    Quat<T> q;
    q.FromAxisAngle(angle, Vec3<T>(ax, ay, az));
    return q;
}

template <class T> class QuatReal : public ::testing::Test {};
using Reals = ::testing::Types<float, double>;
TYPED_TEST_SUITE(QuatReal, Reals);

// The base tolerance for one short computation. Tests multiply it by 4, 10 or 100 as more rounding
// steps pile up, so changing it here loosens or tightens nearly all of them.
template <class T> constexpr double Tol()
{
    return std::is_same<T, float>::value ? 2e-6 : 1e-14;
}

TYPED_TEST(QuatReal, IdentityAndAxisAngle)
{
    using T = TypeParam;
    const double tol = Tol<T>();
    EXPECT_TRUE(Same(Quat<T>(), Quat<T>(0, 0, 0, 1)));
    EXPECT_TRUE(Same(Quat<T>::Ident(), Quat<T>(0, 0, 0, 1)));
    Mat3<T> r;
    Quat<T>().ToRotMatrix(r, false);
    EXPECT_EQ(r, Mat3<T>::Ident());
    Quat<T>().ToRotMatrix(r, true);
    EXPECT_EQ(r, Mat3<T>::Ident());
    // The starting values 7 and (5, 5, 5) are wrong on purpose: they show that both outputs are
    // written. The identity has no axis of its own, so the Z axis is the agreed answer with angle
    // 0.
    double angle = 7;
    Vec3<T> axis(5, 5, 5);
    Quat<T>().ToAxisAngle(angle, axis);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis, Vec3<T>(0, 0, 1));

    const Quat<T> q = AxisAngle<T>(kPi / 2, 0, 0, 1);
    EXPECT_TRUE(Same(q, Quat<T>(0, 0, T(kS45), T(kC45))));
    // The layout flag must not change the rotated vector, so both values expect X to turn into Y.
    // The 9 in w shows that the fourth component passes through untouched.
    for (bool flag : {false, true}) {
        Vec3<T> v;
        q.Rotate(Vec3<T>(1, 0, 0), v, flag);
        ExpectNear3(v, Vec3<T>(0, 1, 0), tol);
        Vec4<T> v4(1, 0, 0, 9);
        v4.Rotate(q, flag);
        ExpectNear3(v4, Vec4<T>(0, 1, 0, 0), tol);
        EXPECT_EQ(v4.w, T(9));
    }
    Vec3<T> deg;
    q.ToAngles(deg, false);
    ExpectNear3(deg, Vec3<T>(0, 0, 90), 1e-4);
    q.ToAxisAngle(angle, axis);
    EXPECT_NEAR(angle, kPi / 2, tol);
    ExpectNear3(axis, Vec3<T>(0, 0, 1), tol);

    // The axis is not normalised.
    const Quat<T> twice = AxisAngle<T>(kPi / 2, 0, 0, 2);
    // The length of the axis scales x, y and z but not w: length 2 gives z = 2 * 0.7071 = 1.4142
    // while w stays 0.7071, so the result is no longer a unit quaternion. The Vec4 form below
    // gives the same, its w of 5 ignored.
    EXPECT_EQ(twice.z, T(2) * T(kS45));
    Quat<T> from4;
    from4.FromAxisAngle(kPi / 2, Vec4<T>(0, 0, 2, 5));
    EXPECT_TRUE(Same(from4, twice));
}

TYPED_TEST(QuatReal, MatricesBothWays)
{
    using T = TypeParam;
    const double tol = Tol<T>() * 4;
    Quat<T> q;
    q.FromRotMatrix(Mat3<T>::Ident(), false);
    EXPECT_TRUE(Same(q, Quat<T>(0, 0, 0, 1)));
    q.FromRotMatrix(Mat3<T>(1, 0, 0, 0, -1, 0, 0, 0, -1), false); // half turn about X
    EXPECT_TRUE(Same(q, Quat<T>(1, 0, 0, 0)));
    q.FromRotMatrix(Mat3<T>(), false); // equal diagonal: the first index is kept
    EXPECT_TRUE(Same(q, Quat<T>(0.5, 0, 0, 0)));

    // A rotation through the matrix and back, with either flag, w > 0.5 and in every branch.
    const Quat<T> cases[] = {
        AxisAngle<T>(0.7, T(0.6), T(0), T(0.8)), AxisAngle<T>(2.9, 1, 0, 0), AxisAngle<T>(3.0, 0, 1, 0),
        AxisAngle<T>(3.1, 0, 0, 1), AxisAngle<T>(-2.5, T(0.48), T(0.6), T(0.64))};
    for (const Quat<T>& c : cases)
        for (bool flag : {false, true}) {
            // The trace of a rotation matrix is 4w^2 - 1, positive only when |w| is above 0.5.
            // Angle 0.7 has w = cos 0.35 = 0.94 and a positive trace; the other four have a
            // negative one, for example w = cos 1.25 = 0.32 with trace -0.6, and so depend on the
            // largest diagonal element.
            Mat3<T> m;
            c.ToRotMatrix(m, flag);
            Quat<T> back;
            back.FromRotMatrix(m, flag);
            // A matrix cannot tell c from -c, so the round trip may come back negated. A negative
            // dot product reveals that, and the factor -1 undoes it before the comparison.
            const T sign = back.x * c.x + back.y * c.y + back.z * c.z + back.w * c.w < 0 ? T(-1) : T(1);
            ExpectNear(back * sign, c, tol);
            if (c.w > T(0.5))
                ExpectNear(back, c, tol);
            // The 4x4 forms: the same block, the rest of row and column 3 from the identity.
            Mat4<T> m4;
            // Filling with 9 first exposes any element outside the 3x3 block that the conversion
            // fails to write.
            m4 = T(9);
            c.ToRotMatrix(m4, flag);
            EXPECT_EQ(Mat3<T>(m4), m);
            EXPECT_EQ(m4.m[3], T(0));
            EXPECT_EQ(m4.m[12], T(0));
            EXPECT_EQ(m4.m[15], T(1));
            Quat<T> back4;
            back4.FromRotMatrix(m4, flag);
            EXPECT_TRUE(Same(back4, back));
            // ToAxes hands out the columns of R (the images of the unit axes) or its rows; FromAxes
            // takes the images, as columns or as rows of its matrix.
            Mat3<T> r;
            // The reference matrix uses false whatever the loop's flag is, since the checks below
            // name columns and rows of R itself.
            c.ToRotMatrix(r, false);
            Vec3<T> ax[3], rows[3];
            c.ToAxes(ax, false);
            c.ToAxes(rows[0], rows[1], rows[2], true);
            for (uint32 i = 0; i < 3; ++i) {
                Vec3<T> col, row;
                r.GetColumn(i, col);
                r.GetRow(i, row);
                EXPECT_EQ(ax[i], col);
                EXPECT_EQ(rows[i], row);
            }
            EXPECT_EQ(c.xAxis(), ax[0]);
            EXPECT_EQ(c.yAxis(), ax[1]);
            EXPECT_EQ(c.zAxis(), ax[2]);
            // All four must agree exactly, not just within a tolerance: the axes are copied
            // straight from R, so each form ends up extracting from the same nine numbers.
            Quat<T> byColumns, byRows, fromR, pointerForm;
            fromR.FromRotMatrix(r, false);
            byColumns.FromAxes(ax[0], ax[1], ax[2], false);
            byRows.FromAxes(ax[0], ax[1], ax[2], true); // the same axes laid out as rows
            pointerForm.FromAxes(ax, true); // the flag of the pointer form has no effect
            EXPECT_TRUE(Same(byColumns, fromR));
            EXPECT_TRUE(Same(byRows, fromR));
            EXPECT_TRUE(Same(pointerForm, fromR));
        }
}

TYPED_TEST(QuatReal, MatrixRotations)
{
    using T = TypeParam;
    Quat<T> q = AxisAngle<T>(0.9, T(0.6), T(0.8), T(0));
    Mat3<T> r, rt;
    q.ToRotMatrix(r, false);
    q.ToRotMatrix(rt, true);
    Mat3<T> m = Mat3<T>::Ident();
    // Multiplying by the identity adds no rounding, so the result can be compared exactly with the
    // plain conversion.
    EXPECT_EQ(m.ApplyRotation(q, false), r);
    m = Mat3<T>::Ident();
    EXPECT_EQ(m.ApplyRotation(q, true), rt);
    // This base does not commute with the rotation, so a product taken in the wrong order would
    // show.
    const Mat3<T> base(1, 2, 0, 0, 1, 3, 4, 0, 1);
    m = base;
    EXPECT_EQ(m.ApplyRotation(q, false), base * r);

    // The 4x4 form composes like the translation and the scaling: the rotation acts first.
    Mat4<T> x;
    q.ToRotMatrix(x, false);
    Mat4<T> m4 = Mat4<T>::Ident();
    m4.ApplyTranslation(Vec4<T>(1, 2, 3, 0), false);
    const Mat4<T> t = m4;
    EXPECT_EQ(m4.ApplyRotation(q, false), t * x);
    Mat4<T> xt, tt;
    q.ToRotMatrix(xt, true);
    t.Transpose(tt);
    m4 = tt;
    // Transposing a product reverses its factors: (t * x) transposed is xt * tt. With flag true
    // the rotation is therefore multiplied from the left.
    EXPECT_EQ(m4.ApplyRotation(q, true), xt * tt);

    // q * v is R v; AddRotation appends a turn acting first.
    EXPECT_EQ(q * Vec3<T>(1, 2, 3), r * Vec3<T>(1, 2, 3));
    Vec3<T> v(1, 2, 3);
    v.Rotate(q);
    EXPECT_EQ(v, r * Vec3<T>(1, 2, 3));
    Quat<T> added = q;
    // The angle is in radians and the new turn becomes the right-hand factor, so a vector meets it
    // before it meets q.
    added.AddRotation(0.4, Vec4<T>(0, 0, 1, 0));
    const Quat<T> expected = q * AxisAngle<T>(0.4, 0, 0, 1);
    EXPECT_TRUE(Same(added, expected));
}

TYPED_TEST(QuatReal, HamiltonProductsAgreeWithGlm)
{
    using T = TypeParam;
    using G = glm::qua<T, glm::defaultp>;
    std::mt19937 rng(3);
    std::uniform_real_distribution<T> u(-1, 1);
    for (int n = 0; n < 200; ++n) {
        const G ga = glm::normalize(G(u(rng), u(rng), u(rng), u(rng)));
        const G gb = glm::normalize(G(u(rng), u(rng), u(rng), u(rng)));
        // Components are copied by name, so the order in which GLM's constructor takes its
        // arguments does not matter here.
        const Quat<T> a(ga.x, ga.y, ga.z, ga.w), b(gb.x, gb.y, gb.z, gb.w);
        const Quat<T> p = a * b;
        const G g = ga * gb;
        // No sign correction is needed: the Hamilton product fixes the sign of the result, unlike
        // the way back from a matrix.
        ExpectNear(p, Quat<T>(g.x, g.y, g.z, g.w), Tol<T>() * 4);
        // R(a b) = R(a) R(b) for unit quaternions: b acts first.
        Mat3<T> ra, rb, rab;
        a.ToRotMatrix(ra, false);
        b.ToRotMatrix(rb, false);
        p.ToRotMatrix(rab, false);
        const Mat3<T> prod = ra * rb;
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(double(rab.m[i]), double(prod.m[i]), Tol<T>() * 100);
    }
    Quat<T> p = AxisAngle<T>(0.3, 0, 1, 0);
    const Quat<T> before = p;
    // Turns about different axes do not commute, so this pins p *= r to p * r and not r * p.
    p *= AxisAngle<T>(0.5, 1, 0, 0);
    EXPECT_TRUE(Same(p, before * AxisAngle<T>(0.5, 1, 0, 0)));
    EXPECT_TRUE(Same(Quat<T>(1, 2, 3, 4) * T(2), Quat<T>(2, 4, 6, 8)));
    EXPECT_TRUE(Same(Quat<T>(1, -2, 3, 4).Conjugate(), Quat<T>(-1, 2, -3, 4)));
    EXPECT_TRUE(Same(Quat<T>::Conjugate(Quat<T>(1, -2, 3, 4)), Quat<T>(-1, 2, -3, 4)));
    // The conjugate is divided by the squared length: 2 / 4 = 0.5. Dividing by the plain length
    // would give 1.
    EXPECT_TRUE(Same(Quat<T>::Inverse(Quat<T>(0, 0, 0, 2)), Quat<T>(0, 0, 0, 0.5)));
}

TYPED_TEST(QuatReal, EulerAnglesAndDegrees)
{
    using T = TypeParam;
    // The vector holds radians about X, Y and Z in that order, and the getters read them back as
    // roll, pitch and yaw. ToAngles further down uses another order of turns and degrees, so the
    // two are not inverses of each other.
    const Quat<T> e = Quat<T>::FromEulerAngles(Vec3<T>(T(0.1), T(0.2), T(0.3)));
    EXPECT_NEAR(double(e.GetRoll()), 0.1, Tol<T>() * 10);
    EXPECT_NEAR(double(e.GetPitch()), 0.2, Tol<T>() * 10);
    EXPECT_NEAR(double(e.GetYaw()), 0.3, Tol<T>() * 10);
    // Rz(0.3) Ry(0.2) Rx(0.1).
    const Quat<T> composed = AxisAngle<T>(0.3, 0, 0, 1) * AxisAngle<T>(0.2, 0, 1, 0) * AxisAngle<T>(0.1, 1, 0, 0);
    ExpectNear(e, composed, Tol<T>() * 4);

    // ToAngles reads Ry(y) Rz(z) Rx(x), in degrees within [0, 360).
    struct Case {
        Quat<T> q;
        Vec3<T> degrees;
    };
    // Negative angles are lifted by 360: -90 becomes 270, and -0.5 radians, about -28.65 degrees,
    // becomes 331.35. At the south pole -270 and -90 become 90 and 270. At both poles the turn
    // about X is reported as 0.
    const Case cases[] = {
        {AxisAngle<T>(-kPi / 2, 1, 0, 0), {270, 0, 0}},
        {AxisAngle<T>(kPi / 2, 1, 0, 0), {90, 0, 0}},
        {AxisAngle<T>(-0.5, 0, 1, 0), {0, T(360 - 0.5 * 180 / kPi), 0}},
        {AxisAngle<T>(0.2, 0, 1, 0) * AxisAngle<T>(0.6, 0, 0, 1), {0, T(0.2 * 180 / kPi), T(0.6 * 180 / kPi)}},
        {AxisAngle<T>(0.2, 0, 1, 0) * AxisAngle<T>(-0.6, 0, 0, 1) * AxisAngle<T>(0.4, 1, 0, 0),
         {T(0.4 * 180 / kPi), T(0.2 * 180 / kPi), T(360 - 0.6 * 180 / kPi)}},
        {Quat<T>(T(0.5), T(0.5), T(0.5), T(0.5)), {0, 90, 90}},    // the north pole: 2 atan2(x, w), 90
        {Quat<T>(T(0.5), T(-0.5), T(0.5), T(-0.5)), {0, 90, 270}}, // the south pole: -270 and -90
    };
    for (const Case& c : cases) {
        // A result is never negative, so a component left at -1 would fail the comparison.
        Vec3<T> deg(-1, -1, -1);
        c.q.ToAngles(deg, true);
        ExpectNear3(deg, c.degrees, 1e-3);
    }
    // A tiny negative angle never comes out as 360.
    for (double a : {-1e-12, -1e-7, -2.1e-7, -3e-7, -1e-6}) {
        Vec3<T> deg;
        // Just below 360 a float moves in steps of about 3.05e-5 degrees. An angle of -2.1e-7
        // radians is -1.2e-5 degrees, under half a step, so adding 360 rounds to 360 itself; -3e-7
        // is over half a step and stays below. The list covers both sides of that border.
        AxisAngle<T>(a, 0, 1, 0).ToAngles(deg, false);
        EXPECT_GE(deg.y, T(0)) << a;
        EXPECT_LT(deg.y, T(360)) << a;
    }
}

TYPED_TEST(QuatReal, ShortestRotationBetweenVectors)
{
    using T = TypeParam;
    const double tol = Tol<T>() * 4;
    Quat<T> q;
    q.FromVectors(Vec3<T>(2, 0, 0), Vec3<T>(0, 5, 0));
    ExpectNear(q, Quat<T>(0, 0, T(kS45), T(kC45)), tol);
    q.FromVectors(Vec3<T>(1, 2, 3), Vec3<T>(2, 4, 6));
    ExpectNear(q, Quat<T>(0, 0, 0, 1), tol);
    q.FromVectors(Vec3<T>(1, 2, 2), Vec3<T>(-2, 1, 0));
    Vec3<T> turned;
    q.Rotate(Vec3<T>(1, 2, 2), turned, false);
    // The rotation keeps the length of the input, here 3, and takes only the direction of the
    // target (-2, 1, 0), whose length is sqrt(5).
    ExpectNear3(turned, Vec3<T>(T(-2 * 3 / std::sqrt(5.0)), T(3 / std::sqrt(5.0)), 0), tol * 10);

    // Opposite directions: a half turn about an axis across from's smallest component.
    struct Case {
        Vec3<T> from, to;
        Quat<T> q;
    };
    // The axis is the unit vector of from crossed with the coordinate axis of its smallest
    // component, the first one on a tie. For (3, 0, 4) that is (0.6, 0, 0.8) x (0, 1, 0) = (-0.8,
    // 0, 0.6). For (1, 0, 0) y and z tie, y is taken, and the result is (0, 0, 1).
    const Case cases[] = {
        {{1, 0, 0}, {-2, 0, 0}, {0, 0, 1, 0}},
        {{0, 0, 3}, {0, 0, -1}, {0, 1, 0, 0}},
        {{0, -4, 0}, {0, 1, 0}, {0, 0, 1, 0}},
        {{3, 0, 4}, {-3, 0, -4}, {T(-0.8), 0, T(0.6), 0}},
        {{1, 0, 1}, {-1, 0, -1}, {T(-kS45), 0, T(kS45), 0}}, // in float f . g rounds to just above -1
    };
    for (const Case& c : cases) {
        q.FromVectors(c.from, c.to);
        ExpectNear(q, c.q, tol);
        EXPECT_TRUE(std::isfinite(double(q.x)) && std::isfinite(double(q.w)));
        Vec3<T> back;
        q.Rotate(c.from, back, false);
        ExpectNear3(back, -c.from, tol * 10);
    }
}

TYPED_TEST(QuatReal, Interpolation)
{
    using T = TypeParam;
    const double tol = Tol<T>() * 10;
    // Both ends turn about Z, so the expected angle is simply 0.2 + 1.2t, which is 0.5 at t =
    // 0.25.
    const Quat<T> a = AxisAngle<T>(0.2, 0, 0, 1), b = AxisAngle<T>(1.4, 0, 0, 1);
    Quat<T> out;
    Quat<T>::Slerp(0.0f, a, b, out, false);
    ExpectNear(out, a, tol);
    Quat<T>::Slerp(1.0f, a, b, out, true);
    ExpectNear(out, b, tol);
    Quat<T>::Slerp(0.25f, a, b, out, false);
    ExpectNear(out, AxisAngle<T>(0.5, 0, 0, 1), tol);
    Quat<T> same;
    Quat<T>::SlerpPsychedelicElongationTear(0.25f, a, b, same, true);
    EXPECT_TRUE(Same(same, out));

    // a . b < 0: no end is negated, the weights are cos(t pi/2) and sin(t pi/2).
    const Quat<T> c(0, 0, T(-0.6), T(-0.8)), d(0, 0, T(0.8), T(0.6));
    Quat<T>::Slerp(0.0f, c, d, out, false);
    ExpectNear(out, c, tol);
    Quat<T>::Slerp(1.0f, c, d, out, false);
    ExpectNear(out, d, tol);
    Quat<T>::Slerp(0.5f, c, d, out, false);
    // Both weights are 0.7071 here, giving z = 0.7071 * (-0.6 + 0.8) and w = 0.7071 * (-0.8 +
    // 0.6). The result has length 0.2: with a negative dot product this form does not return a
    // unit quaternion.
    ExpectNear(out, Quat<T>(0, 0, T(0.2 * kS45), T(-0.2 * kS45)), tol);
    // Ends closer than 0.001 give a for every t; a . b above 1 gives a too.
    const Quat<T> near = AxisAngle<T>(0.2015, 0, 0, 1);
    // The turns differ by 0.0015 radians, but quaternions hold half angles, so the ends lie only
    // 0.00075 apart and fall under the limit.
    Quat<T>::Slerp(0.9f, a, near, out, false);
    EXPECT_TRUE(Same(out, a));
    Quat<T>::Slerp(0.5f, Quat<T>(0, 0, 0, 2), Quat<T>(0, 0, 1, 1), out, false);
    EXPECT_TRUE(Same(out, Quat<T>(0, 0, 0, 2)));

    // The returning Slerp, in single precision, takes the shorter arc: from -c when c . d < 0.
    ExpectNear(Quat<T>::Slerp(c, d, 0.0f), Quat<T>(0, 0, T(0.6), T(0.8)), 1e-6);
    ExpectNear(Quat<T>::Slerp(c, d, 1.0f), d, 1e-6);
    ExpectNear(Quat<T>::Slerp(a, b, 0.25f), AxisAngle<T>(0.5, 0, 0, 1), 1e-6);
    // Above a . b = 0.999 the normalised linear blend.
    const Quat<T> close = AxisAngle<T>(0.25, 0, 0, 1);
    // The turns differ by 0.05, so the dot product is cos 0.025 = 0.9997, above the limit. The
    // expected value is the average of both ends divided by its length.
    const Quat<T> lin = Quat<T>::Slerp(a, close, 0.5f);
    const double z = (a.z + close.z) / 2, w = (a.w + close.w) / 2, n = std::sqrt(z * z + w * w);
    ExpectNear(lin, Quat<T>(0, 0, T(z / n), T(w / n)), tol);

    // With true the first end is negated when the dot product is negative: (0.6, 0.8) and (0.8,
    // 0.6) average to (0.7, 0.7), of length sqrt(0.98). With false the plain average (0.1, -0.1)
    // is normalised, which lands on a quite different rotation.
    Quat<T>::Nlerp(0.5f, c, d, out, true);
    ExpectNear(out, Quat<T>(0, 0, T(0.7 / std::sqrt(0.98)), T(0.7 / std::sqrt(0.98))), tol);
    Quat<T>::Nlerp(0.5f, c, d, out, false);
    ExpectNear(out, Quat<T>(0, 0, T(kS45), T(-kC45)), tol);

    // Squad runs from p to q.
    const Quat<T> p = AxisAngle<T>(0.1, 1, 0, 0), qa = AxisAngle<T>(0.5, 0, 1, 0), qb = AxisAngle<T>(0.9, 0, 1, 0),
                  q = AxisAngle<T>(1.3, 0, 0, 1);
    // Only the ends are pinned: there the two inner control quaternions must have no influence.
    Quat<T>::Squad(0.0f, p, qa, qb, q, out, false);
    ExpectNear(out, p, tol);
    Quat<T>::Squad(1.0f, p, qa, qb, q, out, false);
    ExpectNear(out, q, tol);
}

TEST(QuatSlerp, ReturningFormAgreesWithGlm)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n = 0; n < 300; ++n) {
        glm::dquat ga(u(rng), u(rng), u(rng), u(rng)), gb(u(rng), u(rng), u(rng), u(rng));
        ga = glm::normalize(ga);
        gb = glm::normalize(gb);
        // Runs through 0, 0.1, ... 1, so both ends are covered as well as the inside.
        const float t = float(n % 11) / 10;
        const glm::dquat g = glm::slerp(ga, gb, double(t));
        const Quat<double> ours = Quat<double>::Slerp(Quat<double>(ga.x, ga.y, ga.z, ga.w),
                                                      Quat<double>(gb.x, gb.y, gb.z, gb.w), t);
        // GLM negates b where we negate a: the same rotations with the opposite sign. Single-
        // precision angles here, double there.
        const double sign = glm::dot(ga, gb) < 0 ? -1 : 1;
        ExpectNear(ours, Quat<double>(g.x * sign, g.y * sign, g.z * sign, g.w * sign), 1e-5);
    }
}

class QuatInt : public qortest::PlatformTest {};

TEST_F(QuatInt, TruncatedFractions)
{
    // No Euler angles but zero have an integer quaternion: always the identity.
    for (const Vec3<int>& angles : {Vec3<int>(0, 0, 0), Vec3<int>(1, 2, 3), Vec3<int>(-7, 100, 4)})
        EXPECT_TRUE(Same(Quat<int>::FromEulerAngles(angles), Quat<int>(0, 0, 0, 1)));

    // Half turns are integral and rotate integer vectors exactly.
    Vec3<int> v(3, 4, 5);
    // A half turn about Z negates x and y and keeps z. With components of 0 and 1 nothing is lost
    // to truncation.
    v.Rotate(Quat<int>(0, 0, 1, 0));
    EXPECT_EQ(v, Vec3<int>(-3, -4, 5));
    Vec4<int> v4(3, 4, 5, 6);
    v4.Rotate(Quat<int>(1, 0, 0, 0), true);
    EXPECT_EQ(v4, Vec4<int>(3, -4, -5, 6));

    struct AnglesCase {
        Quat<int> q;
        Vec3<int> degrees;
    };
    // Angles pass through whole radians: pi becomes 3 and pi / 2 becomes 1, which give 171 and 57
    // degrees once the fraction is dropped. The negative pair is lifted as usual: -171 + 360 = 189
    // and -57 + 360 = 303.
    const AnglesCase angles[] = {
        {{0, 0, 0, 1}, {0, 0, 0}},
        {{1, 1, 0, 0}, {0, 171, 57}},  // test 1 > 0: the pole, 2 atan2(1, 0) truncated to 3 radians
        {{1, -1, 0, 0}, {0, 189, 303}}, // -171 and -57, then + 360
        {{1, 0, 0, 0}, {171, 0, 0}},    // atan2(0, -1) is pi, truncated to 3 radians
    };
    for (const AnglesCase& c : angles) {
        Vec3<int> deg;
        c.q.ToAngles(deg, false);
        EXPECT_EQ(deg, c.degrees) << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w;
    }

    Quat<int> q;
    q.FromVectors(Vec3<int>(1, 0, 0), Vec3<int>(0, 1, 0));
    EXPECT_TRUE(Same(q, Quat<int>(0, 0, 1, 0))); // s = 1, w = 1 / 2 truncated
    q.FromVectors(Vec3<int>(5, 0, 0), Vec3<int>(7, 0, 0));
    EXPECT_TRUE(Same(q, Quat<int>(0, 0, 0, 1)));
    q.FromVectors(Vec3<int>(5, 0, 0), Vec3<int>(-7, 0, 0));
    EXPECT_TRUE(Same(q, Quat<int>(0, 0, 1, 0)));
    // Two zero vectors count as neither parallel nor opposite. The cross product is 0 and w is
    // again 1 / 2 truncated, so the result is all zeros and not the identity.
    q.FromVectors(Vec3<int>(0, 0, 0), Vec3<int>(0, 0, 0));
    EXPECT_TRUE(Same(q, Quat<int>(0, 0, 0, 0))); // s = 1, nothing to turn

    q.FromRotMatrix(Mat3<int>(1, 0, 0, 0, -1, 0, 0, 0, -1), false);
    EXPECT_TRUE(Same(q, Quat<int>(1, 0, 0, 0)));
    q.FromRotMatrix(Mat3<int>(), false);
    EXPECT_TRUE(Same(q, Quat<int>(0, 0, 0, 0))); // 0.5 truncated

    Quat<int> out;
    Quat<int>::Slerp(0.5f, Quat<int>(0, 0, 0, 2), Quat<int>(0, 0, 0, 3), out, false);
    EXPECT_TRUE(Same(out, Quat<int>(0, 0, 0, 2))); // a . b = 6 > 1
    Quat<int>::Slerp(0.0f, Quat<int>(0, 0, 0, 1), Quat<int>(0, 0, 1, 0), out, false);
    EXPECT_TRUE(Same(out, Quat<int>(0, 0, 0, 1)));

    double angle;
    Vec3<int> axis;
    // With w = 0 the angle is 2 acos 0 = pi, kept whole because it is a double. The axis (3, 4) /
    // 5 has only fractional components, so an int axis loses it completely.
    Quat<int>(0, 3, 4, 0).ToAxisAngle(angle, axis);
    EXPECT_DOUBLE_EQ(angle, kPi);
    EXPECT_EQ(axis, Vec3<int>(0, 0, 0)); // 0.6 and 0.8 truncated

    qortest::ScopedCaptureLog log;
    // A zero quaternion has no inverse: the call reports once and returns zeros. The count is
    // taken before the next Inverse, so it belongs to this call alone.
    EXPECT_TRUE(Same(Quat<int>::Inverse(Quat<int>(0, 0, 0, 0)), Quat<int>(0, 0, 0, 0)));
    EXPECT_EQ(log.Matching("> false").size(), 1u);
    EXPECT_TRUE(Same(Quat<int>::Inverse(Quat<int>(0, 0, 0, -1)), Quat<int>(0, 0, 0, -1)));
}

} // namespace

} // namespace Quaternion_test
} // namespace
