// Members of pz::Quat<T> and its three instances. Library calls (roots, sines, arc functions) run
// in double on the components and are stored into T, except in the returning Slerp, which stays in
// single precision throughout.
#include <Platform/Math/Quaternion.h>

#include "Matrices/MatrixKernels.h"

#include <cmath>
#include <type_traits>

namespace pz {

namespace {

constexpr double kQuatHalfPi = 1.5707963267948966;
constexpr double kQuatDegPerRad = 57.29577951308232;

// QuatOf and Vec4Of copy x, y, z, w in order, which lets the quaternion members borrow the
// arithmetic of Vec4.
template <class T> Quat<T> QuatOf(const Vec4<T>& v)
{
    return Quat<T>(v.x, v.y, v.z, v.w);
}

template <class T> Vec4<T> Vec4Of(const Quat<T>& q)
{
    return Vec4<T>(q.x, q.y, q.z, q.w);
}

// a * wa + b * wb with the weights stored into T first.
template <class T> Quat<T> QuatBlend(const Quat<T>& a, double wa, const Quat<T>& b, double wb)
{
    return QuatOf(Vec4Of(a) * vecn::FromDouble<T>(wa) + Vec4Of(b) * vecn::FromDouble<T>(wb));
}

template <class T> Quat<T> QuatNormalized(const Quat<T>& q)
{
    Vec4<T> v = Vec4Of(q);
    v.Normalize();
    return QuatOf(v);
}

} // namespace

template <class T> T Quat<T>::Dot(const Quat& q) const
{
    return Vec4Of(*this).DotProduct(Vec4Of(q));
}

// Fills r row by row with the matrix that turns column vectors. The form 1 - 2(...) is a rotation
// only for a unit quaternion. A quarter turn about z has z = w = 0.7071, so zz = wz = 0.5, r[0] =
// 0, r[1] = -1 and r[3] = 1: x goes to y.
template <class T> void Quat<T>::RotElements(T* r) const
{
    const T two(2), one(1);
    const T xx = O::Mul(x, x), yy = O::Mul(y, y), zz = O::Mul(z, z);
    const T xy = O::Mul(x, y), xz = O::Mul(x, z), yz = O::Mul(y, z);
    const T wx = O::Mul(w, x), wy = O::Mul(w, y), wz = O::Mul(w, z);
    r[0] = O::Sub(one, O::Mul(two, O::Add(yy, zz)));
    r[1] = O::Mul(two, O::Sub(xy, wz));
    r[2] = O::Mul(two, O::Add(xz, wy));
    r[3] = O::Mul(two, O::Add(xy, wz));
    r[4] = O::Sub(one, O::Mul(two, O::Add(xx, zz)));
    r[5] = O::Mul(two, O::Sub(yz, wx));
    r[6] = O::Mul(two, O::Sub(xz, wy));
    r[7] = O::Mul(two, O::Add(yz, wx));
    r[8] = O::Sub(one, O::Mul(two, O::Add(xx, yy)));
}

template <class T> void Quat<T>::FromRotMatrix(const Mat3<T>& m, bool bTransposed)
{
    const T* a = m.GetData();
    auto R = [a, bTransposed](int r, int c) { return bTransposed ? a[3 * c + r] : a[3 * r + c]; };
    // The diagonal is the same in both layouts, so it is read without R.
    const T d[3] = {a[0], a[4], a[8]};
    const T trace = O::Add(O::Add(d[0], d[1]), d[2]);
    // For a rotation, trace + 1 is 4w^2, so s is 2w and f is 1 / (4w); the differences of mirrored
    // elements are 4wx, 4wy and 4wz. A positive trace keeps s above 1 and the division well
    // conditioned. The identity has trace 3, s = 2 and w = 1.
    if (trace > T(0)) {
        const T s = vecn::FromDouble<T>(std::sqrt(double(O::Add(trace, T(1)))));
        const T f = vecn::FromDouble<T>(0.5 / double(s));
        w = vecn::FromDouble<T>(double(s) * 0.5);
        x = O::Mul(O::Sub(R(2, 1), R(1, 2)), f);
        y = O::Mul(O::Sub(R(0, 2), R(2, 0)), f);
        z = O::Mul(O::Sub(R(1, 0), R(0, 1)), f);
        return;
    }
    // The largest diagonal element, the lower index on ties, and its cyclic successors.
    int i = d[1] > d[0] ? 1 : 0;
    if (d[2] > d[i])
        i = 2;
    // Here w may be near zero, so the largest of x, y, z becomes the divisor instead: the root is
    // twice that component. A half turn about x has the diagonal 1, -1, -1, so i = 0, s = 2, x = 1
    // and w = 0.
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const T s = vecn::FromDouble<T>(std::sqrt(double(O::Add(O::Sub(O::Sub(d[i], d[j]), d[k]), T(1)))));
    const T f = vecn::FromDouble<T>(0.5 / double(s));
    T* v[3] = {&x, &y, &z};
    *v[i] = vecn::FromDouble<T>(double(s) * 0.5);
    // The cyclic order of i, j, k gives this difference its sign; with j and k swapped, w would be
    // negated and the turn reversed.
    w = O::Mul(O::Sub(R(k, j), R(j, k)), f);
    *v[j] = O::Mul(O::Add(R(j, i), R(i, j)), f);
    *v[k] = O::Mul(O::Add(R(k, i), R(i, k)), f);
}

template <class T> void Quat<T>::FromRotMatrix(const Mat4<T>& m, bool bTransposed)
{
    FromRotMatrix(Mat3<T>(m), bTransposed);
}

template <class T> void Quat<T>::ToRotMatrix(Mat3<T>& m, bool bTransposed) const
{
    RotElements(m.GetData());
    if (bTransposed)
        m.Transpose();
}

template <class T> void Quat<T>::ToRotMatrix(Mat4<T>& m, bool bTransposed) const
{
    Mat3<T> r;
    ToRotMatrix(r, bTransposed);
    m = r;
}

// The angle is in radians. The axis is used as given, so it must have length 1 for the result to
// be a unit quaternion.
template <class T> void Quat<T>::FromAxisAngle(const double& angle, const Vec3<T>& axis)
{
    double s, c;
    ::sincos(angle * 0.5, &s, &c);
    const T st = vecn::FromDouble<T>(s);
    *this = Quat(O::Mul(axis.x, st), O::Mul(axis.y, st), O::Mul(axis.z, st), vecn::FromDouble<T>(c));
}

template <class T> void Quat<T>::FromAxisAngle(const double& angle, const Vec4<T>& axis)
{
    FromAxisAngle(angle, Vec3<T>(axis.x, axis.y, axis.z));
}

// Returns radians from 0 to 2 pi; w must lie within -1..1 for acos to have a value.
template <class T> void Quat<T>::ToAxisAngle(double& angle, Vec3<T>& axis) const
{
    const double dx = double(x), dy = double(y), dz = double(z);
    const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Without a vector part there is no turn and no axis to divide out, so angle 0 about z stands
    // for it, for w = -1 as well as w = 1.
    if (n >= -1e-6 && n <= 1e-6) {
        angle = 0;
        axis = Vec3<T>::Unit_Z();
        return;
    }
    angle = 2 * std::acos(double(w));
    axis.Set(vecn::FromDouble<T>(dx / n), vecn::FromDouble<T>(dy / n), vecn::FromDouble<T>(dz / n));
    axis.Normalize();
}

// The axes must be perpendicular, of unit length and right-handed, because FromRotMatrix takes its
// input to be a rotation.
template <class T> void Quat<T>::FromAxes(const Vec3<T>& xAxis, const Vec3<T>& yAxis, const Vec3<T>& zAxis, bool)
{
    // The axes as rows read with the transposed flag are the same elements as the axes as columns
    // read plainly: either layout gives this one matrix.
    Mat3<T> m;
    m.SetColumn(0, xAxis);
    m.SetColumn(1, yAxis);
    m.SetColumn(2, zAxis);
    FromRotMatrix(m, false);
}

template <class T> void Quat<T>::FromAxes(const Vec3<T>* axes, bool)
{
    FromAxes(axes[0], axes[1], axes[2], false);
}

template <class T> void Quat<T>::ToAxes(Vec3<T>& xAxis, Vec3<T>& yAxis, Vec3<T>& zAxis, bool bTransposed) const
{
    // The rows of R are the columns of its transpose.
    Mat3<T> m;
    ToRotMatrix(m, bTransposed);
    m.GetColumn(0, xAxis);
    m.GetColumn(1, yAxis);
    m.GetColumn(2, zAxis);
}

// Writes the columns of R to axes[0] to axes[2] whatever the flag, the arrangement that FromAxes
// reads.
template <class T> void Quat<T>::ToAxes(Vec3<T>* axes, bool) const
{
    ToAxes(axes[0], axes[1], axes[2], false);
}

// Builds the shortest turn without trigonometry. With the angle h between the unit vectors, s =
// sqrt(2 + 2 cos h) = 2 cos(h/2) and the cross product has length sin h, so c / s is the axis
// times sin(h/2) and s / 2 is w. From x to y, c = (0, 0, 1), d = 0 and s = 1.4142, which gives z =
// w = 0.7071.
template <class T> void Quat<T>::FromVectors(const Vec3<T>& from, const Vec3<T>& to)
{
    Vec3<T> f(from), g(to);
    f.Normalize();
    g.Normalize();
    const Vec3<T> c = f.CrossProduct(g);
    const T d = f.DotProduct(g);
    // Rounding can lift the dot product of equal directions above 1, hence no test for equality.
    if (d >= T(1)) {
        *this = Quat();
        return;
    }
    const T twice = O::Mul(T(2), O::Add(d, T(1)));
    const T s = vecn::FromDouble<T>(std::sqrt(double(twice)));
    if (!(twice > T(0)) || s == T(0) || (d < T(0) && c == Vec3<T>::Zero())) {
        // Opposite directions (also when the rounded dot product stays above -1): there is no
        // shortest turn, and the formula would divide by zero or give no rotation at all. Every
        // axis perpendicular to from turns it onto to; take the one across from's smallest component.
        auto mag = [](T v) { return v < T(0) ? -double(v) : double(v); };
        // For f = (1, 0, 0), y beats x and z only ties with y, so e = 1 and the axis is x cross y
        // = z. With w = 0 the result is a half turn about it.
        int e = mag(f.y) < mag(f.x) ? 1 : 0;
        if (mag(f.z) < mag(e ? f.y : f.x))
            e = 2;
        Vec3<T> axis = f.CrossProduct(e == 0 ? Vec3<T>::Unit_X() : e == 1 ? Vec3<T>::Unit_Y() : Vec3<T>::Unit_Z());
        axis.Normalize();
        *this = Quat(axis.x, axis.y, axis.z, T(0));
        return;
    }
    using matn::Divide;
    *this = Quat(Divide(c.x, s), Divide(c.y, s), Divide(c.z, s), vecn::FromDouble<T>(double(s) * 0.5));
}

// Angles are in radians. The product is z turn * y turn * x turn, so the x turn acts first on a
// column vector; GetRoll, GetPitch and GetYaw read the same three angles back.
template <class T> Quat<T> Quat<T>::FromEulerAngles(const Vec3<T>& angles)
{
    // Half angles of an integer vector have no integer sine and cosine but those of 0.
    if constexpr (std::is_integral<T>::value) {
        return Quat();
    } else {
        double s1, c1, s2, c2, s3, c3;
        ::sincos(double(angles.x) * 0.5, &s1, &c1);
        ::sincos(double(angles.y) * 0.5, &s2, &c2);
        ::sincos(double(angles.z) * 0.5, &s3, &c3);
        const T S1 = T(s1), C1 = T(c1), S2 = T(s2), C2 = T(c2), S3 = T(s3), C3 = T(c3);
        return Quat(S1 * C2 * C3 - C1 * S2 * S3, C1 * S2 * C3 + S1 * C2 * S3, C1 * C2 * S3 - S1 * S2 * C3,
                    C1 * C2 * C3 + S1 * S2 * S3);
    }
}

// Gives degrees in 0..360 for another order than FromEulerAngles takes: x turn first, then z, then
// y. The two are therefore not inverses of each other.
template <class T> void Quat<T>::ToAngles(Vec3<T>& angles, bool) const
{
    const T two(2), one(1);
    // For a unit quaternion this is half the sine of the z angle, so the poles begin at a sine of
    // 0.998, about 86.4 degrees. Beyond it the x and y turns share nearly one axis and only their
    // combination can be told: x is set to 0 and y takes it all.
    const T test = O::Add(O::Mul(x, y), O::Mul(z, w));
    // float compares with the single-precision constant; int takes the poles for any non-zero test.
    const T pole = vecn::FromDouble<T>(0.499);
    double a[3];
    if (test > pole) {
        a[0] = 0;
        a[1] = double(vecn::FromDouble<T>(2 * std::atan2(double(x), double(w))));
        a[2] = double(vecn::FromDouble<T>(kQuatHalfPi));
    } else if (test < O::Neg(pole)) {
        a[0] = 0;
        a[1] = double(vecn::FromDouble<T>(-2 * std::atan2(double(x), double(w))));
        a[2] = double(vecn::FromDouble<T>(-kQuatHalfPi));
    } else {
        const T xx = O::Mul(two, O::Mul(x, x)), yy = O::Mul(two, O::Mul(y, y)), zz = O::Mul(two, O::Mul(z, z));
        const T ax = O::Mul(two, O::Sub(O::Mul(x, w), O::Mul(y, z)));
        const T ay = O::Mul(two, O::Sub(O::Mul(y, w), O::Mul(x, z)));
        a[0] = double(vecn::FromDouble<T>(std::atan2(double(ax), double(O::Sub(O::Sub(one, xx), zz)))));
        a[1] = double(vecn::FromDouble<T>(std::atan2(double(ay), double(O::Sub(O::Sub(one, yy), zz)))));
        a[2] = double(vecn::FromDouble<T>(std::asin(double(O::Mul(two, test)))));
    }
    // Compared in degrees. Without the snap, a rounding error such as -0.000001 would come out as
    // about 360 instead of 0.
    const T snap = std::is_same<T, float>::value ? T(1e-5f) : vecn::FromDouble<T>(1e-9);
    T deg[3];
    for (int i = 0; i < 3; ++i) {
        T v = vecn::FromDouble<T>(a[i] * kQuatDegPerRad);
        if (!std::is_integral<T>::value && v < snap && O::Neg(v) < snap)
            v = T(0);
        // Moves negative angles up one turn, -90 to 270.
        if (v < T(0)) {
            v = O::Add(v, T(360));
            // A float just below zero rounds up to 360 itself.
            if (!(v < T(360)))
                v = T(0);
        }
        deg[i] = v;
    }
    angles.Set(deg[0], deg[1], deg[2]);
}

// Radians. Both arguments of atan2 scale with the squared length of the quaternion, so its length
// cancels; GetYaw works the same way.
template <class T> T Quat<T>::GetRoll() const
{
    const T ww = O::Mul(w, w), xx = O::Mul(x, x), yy = O::Mul(y, y), zz = O::Mul(z, z);
    const T num = O::Mul(T(2), O::Add(O::Mul(w, x), O::Mul(y, z)));
    return vecn::FromDouble<T>(std::atan2(double(num), double(O::Add(O::Sub(O::Sub(ww, xx), yy), zz))));
}

// Unlike roll and yaw, this needs a unit quaternion, as the length does not cancel inside asin.
template <class T> T Quat<T>::GetPitch() const
{
    return vecn::FromDouble<T>(std::asin(double(O::Mul(T(-2), O::Sub(O::Mul(x, z), O::Mul(w, y))))));
}

template <class T> T Quat<T>::GetYaw() const
{
    const T ww = O::Mul(w, w), xx = O::Mul(x, x), yy = O::Mul(y, y), zz = O::Mul(z, z);
    const T num = O::Mul(T(2), O::Add(O::Mul(w, z), O::Mul(x, y)));
    return vecn::FromDouble<T>(std::atan2(double(num), double(O::Sub(O::Sub(O::Add(ww, xx), yy), zz))));
}

// xAxis, yAxis and zAxis return the columns of R, which are the images of the unit axes under the
// rotation.
template <class T> Vec3<T> Quat<T>::xAxis() const
{
    T r[9];
    RotElements(r);
    return Vec3<T>(r[0], r[3], r[6]);
}

template <class T> Vec3<T> Quat<T>::yAxis() const
{
    T r[9];
    RotElements(r);
    return Vec3<T>(r[1], r[4], r[7]);
}

template <class T> Vec3<T> Quat<T>::zAxis() const
{
    T r[9];
    RotElements(r);
    return Vec3<T>(r[2], r[5], r[8]);
}

// Dividing by the squared length makes this the inverse for other lengths than 1 too: w = 2 alone
// gives 2 / 4 = 0.5. q must not be zero.
template <class T> Quat<T> Quat<T>::Inverse(const Quat& q)
{
    return QuatOf(Vec4Of(q.Conjugate()) / q.Dot(q));
}

// The order matters: (a * b) turns a column vector by b first and then by a.
template <class T> Quat<T> Quat<T>::operator*(const Quat& q) const
{
    auto sum = [](T a, T b, T c, T d) { return O::Sub(O::Add(O::Add(a, b), c), d); };
    return Quat(sum(O::Mul(w, q.x), O::Mul(x, q.w), O::Mul(y, q.z), O::Mul(z, q.y)),
                sum(O::Mul(w, q.y), O::Mul(y, q.w), O::Mul(z, q.x), O::Mul(x, q.z)),
                sum(O::Mul(w, q.z), O::Mul(z, q.w), O::Mul(x, q.y), O::Mul(y, q.x)),
                O::Sub(O::Sub(O::Sub(O::Mul(w, q.w), O::Mul(x, q.x)), O::Mul(y, q.y)), O::Mul(z, q.z)));
}

template <class T> Vec3<T> Quat<T>::operator*(const Vec3<T>& v) const
{
    Mat3<T> r;
    ToRotMatrix(r, false);
    return r * v;
}

template <class T> void Quat<T>::Rotate(const Vec3<T>& in, Vec3<T>& out, bool bTransposed) const
{
    Mat3<T> m;
    ToRotMatrix(m, bTransposed);
    // A row vector times the transposed matrix equals the matrix times the column vector, so both
    // flags give the same turn. The local result lets in and out be the same object.
    const Vec3<T> r = bTransposed ? in * m : m * in;
    out = r;
}

template <class T> void Quat<T>::Rotate(const Vec4<T>& in, Vec4<T>& out, bool bTransposed) const
{
    Mat4<T> m;
    ToRotMatrix(m, bTransposed);
    const Vec4<T> r = bTransposed ? in * m : m * in;
    out = r;
}

template <class T> void Quat<T>::AddRotation(const double& angle, const Vec4<T>& axis)
{
    Quat q;
    q.FromAxisAngle(angle, axis);
    *this *= q;
}

template <class T> void Quat<T>::Nlerp(float t, const Quat& a, const Quat& b, Quat& out, bool bShortestPath)
{
    // q and -q are the same rotation. Negating a when the dot product is negative keeps the blend
    // off zero: with a = -b and t = 0.5 the sum would vanish and have no direction.
    const Quat from = bShortestPath && a.Dot(b) < T(0) ? QuatOf(-Vec4Of(a)) : a;
    out = QuatNormalized(QuatBlend(from, 1.0f - t, b, t));
}

// Does not normalise its result, so the ends should be unit quaternions; the flag has no effect.
template <class T> void Quat<T>::Slerp(float t, const Quat& a, const Quat& b, Quat& out, bool)
{
    const T d = a.Dot(b);
    double theta;
    if (d < T(0)) {
        // No end is negated: the weights become cos(t pi/2) and sin(t pi/2).
        theta = kQuatHalfPi;
    } else if (d > T(1)) {
        out = a;
        return;
    } else {
        theta = std::acos(double(d));
        // sin(theta) is about to become a divisor, so ends this close give a itself, whatever t
        // is.
        if (theta < 0.001) {
            out = a;
            return;
        }
    }
    const double r = 1 / std::sin(theta);
    out = QuatBlend(a, std::sin((1 - double(t)) * theta) * r, b, std::sin(double(t) * theta) * r);
}

template <class T>
void Quat<T>::SlerpPsychedelicElongationTear(float t, const Quat& a, const Quat& b, Quat& out, bool bFlag)
{
    Slerp(t, a, b, out, bFlag);
}

// Takes the short way round, so for a negative dot product t = 0 yields -a, the same rotation as
// a. d is negated along with a to remain the dot product of c and b.
template <class T> Quat<T> Quat<T>::Slerp(const Quat& a, const Quat& b, float t)
{
    float d = float(a.Dot(b));
    Quat c = a;
    if (d < 0) {
        c = QuatOf(-Vec4Of(a));
        d = -d;
    }
    // Below about 2.6 degrees the perpendicular part used further down is too short to normalise
    // well, and a straight blend is close to the arc.
    if (d > 0.999f)
        return QuatNormalized(QuatBlend(c, 1.0f - t, b, t));
    const float theta = std::acos(d);
    float s, co;
    ::sincosf(theta * t, &s, &co);
    // The part of b perpendicular to c, at unit length: c cos + v sin then walks the arc from c,
    // reaching b at the full theta.
    const Quat v = QuatNormalized(QuatOf(Vec4Of(b) - Vec4Of(c) * vecn::FromDouble<T>(d)));
    return QuatBlend(c, co, v, s);
}

template <class T>
void Quat<T>::Squad(float t, const Quat& p, const Quat& a, const Quat& b, const Quat& q, Quat& out, bool bFlag)
{
    Quat ends, inner;
    Slerp(t, p, q, ends, bFlag);
    Slerp(t, a, b, inner, false);
    // The weight 2t(1 - t) is 0 at both ends and 0.5 in the middle, so the curve starts at p,
    // stops at q and is only pulled towards a and b between them. out is written last, after all
    // four inputs are read.
    Slerp((t + t) * (1.0f - t), ends, inner, out, false);
}

// These must stay below the member definitions: an explicit instantiation covers only the members
// defined before it.
template class Quat<int>;
template class Quat<float>;
template class Quat<double>;

} // namespace pz
