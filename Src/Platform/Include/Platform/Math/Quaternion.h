#pragma once
// pz::Quat<T>: the rotation of the scene (camera orientation and its animations), compiled for int,
// float and double. It stores x, y, z, then the scalar w; (a sin(t/2), cos(t/2)) turns by t about
// the unit axis a. Products are Hamilton products, so in a * b the rotation b acts first. Angles in
// and out are radians, except the degrees of ToAngles; nothing keeps a quaternion at unit length.
// The int instance truncates every fraction (roots, sines, weights) toward zero where it is stored.
#include <Platform/Math/Matrices/Matrix3.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Math/Vectors/Vector4.h>

namespace pz {

template <class T> class Quat {
    using O = vec_detail::Ops<T>;

public:
    T x;
    T y;
    T z;
    T w;

    Quat() : x(), y(), z(), w(T(1)) {}
    Quat(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Quat(const T* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
    Quat(const Quat& q) = default;
    Quat& operator=(const Quat& q) = default;
    static Quat Ident() { return Quat(); }

    void Set(T x_, T y_, T z_, T w_) { *this = Quat(x_, y_, z_, w_); }
    Quat& operator()(T x_, T y_, T z_, T w_) { return *this = Quat(x_, y_, z_, w_); }
    Quat& operator=(const Vec4<T>& v) { return *this = Quat(v.x, v.y, v.z, v.w); }
    // Takes x, y, z and keeps w.
    Quat& operator=(const Vec3<T>& v) { return *this = Quat(v.x, v.y, v.z, w); }

    // The quaternion of the rotation matrix R (m, or m's transpose with bTransposed), not
    // normalised; the upper-left block of a 4x4 matrix.
    void FromRotMatrix(const Mat3<T>& m, bool bTransposed);
    void FromRotMatrix(const Mat4<T>& m, bool bTransposed);
    // m = R, or its transpose with bTransposed; the 4x4 form has 0 in the rest of row and column 3
    // and 1 at (3, 3).
    void ToRotMatrix(Mat3<T>& m, bool bTransposed) const;
    void ToRotMatrix(Mat4<T>& m, bool bTransposed) const;

    // (axis * sin(angle / 2), cos(angle / 2)); the axis is not normalised.
    void FromAxisAngle(const double& angle, const Vec3<T>& axis);
    void FromAxisAngle(const double& angle, const Vec4<T>& axis);
    // A vector part of length at most 1e-6 gives angle 0 and axis (0, 0, 1).
    void ToAxisAngle(double& angle, Vec3<T>& axis) const;

    // The rotation taking the unit X, Y and Z axes to these, given as the matrix's columns
    // (bTransposed false) or rows (true).
    void FromAxes(const Vec3<T>& xAxis, const Vec3<T>& yAxis, const Vec3<T>& zAxis, bool bTransposed);
    // axes[0..2] as columns; the flag has no effect.
    void FromAxes(const Vec3<T>* axes, bool bTransposed);
    // The columns of R (the images of the unit axes), or its rows with bTransposed.
    void ToAxes(Vec3<T>& xAxis, Vec3<T>& yAxis, Vec3<T>& zAxis, bool bTransposed) const;
    // The columns into axes[0..2]; the flag has no effect.
    void ToAxes(Vec3<T>* axes, bool bTransposed) const;
    // The shortest rotation turning the direction of from into that of to. Opposite directions (no
    // shortest one) give the half turn (a, 0), a = from x e normalised, e the unit axis of from's
    // smallest component in magnitude (the lower index on ties).
    void FromVectors(const Vec3<T>& from, const Vec3<T>& to);

    // Rz(angles.z) * Ry(angles.y) * Rx(angles.x). The int instance gives the identity for any angles.
    static Quat FromEulerAngles(const Vec3<T>& angles);
    // The angles in degrees, each in [0, 360), of Ry(angles.y) * Rz(angles.z) * Rx(angles.x) (not the
    // order of FromEulerAngles); the flag has no effect.
    void ToAngles(Vec3<T>& angles, bool bTransposed) const;
    // The angles of FromEulerAngles back, in radians.
    T GetRoll() const;
    T GetPitch() const;
    T GetYaw() const;

    // Columns 0, 1 and 2 of R.
    Vec3<T> xAxis() const;
    Vec3<T> yAxis() const;
    Vec3<T> zAxis() const;

    Quat Conjugate() const { return Quat(O::Neg(x), O::Neg(y), O::Neg(z), w); }
    static Quat Conjugate(const Quat& q) { return q.Conjugate(); }
    // The conjugate divided by q . q; the zero quaternion gives (0, 0, 0, 0) and an assertion.
    static Quat Inverse(const Quat& q);

    // The Hamilton product this * q.
    Quat operator*(const Quat& q) const;
    Quat& operator*=(const Quat& q) { return *this = *this * q; }
    // R * v.
    Vec3<T> operator*(const Vec3<T>& v) const;
    Quat operator*(T s) const { return Quat(O::Mul(x, s), O::Mul(y, s), O::Mul(z, s), O::Mul(w, s)); }
    Quat& operator*=(T s) { return *this = *this * s; }

    // out = R * in, through the matrix of the given layout (in * R^T with bTransposed); in and out
    // may be the same vector. The 4-component form passes w through.
    void Rotate(const Vec3<T>& in, Vec3<T>& out, bool bTransposed) const;
    void Rotate(const Vec4<T>& in, Vec4<T>& out, bool bTransposed) const;
    // this = this * FromAxisAngle(angle, axis): the added turn acts first, in the quaternion's frame.
    void AddRotation(const double& angle, const Vec4<T>& axis);

    // Normalised linear blend; with bShortestPath it starts from -a when a . b < 0.
    static void Nlerp(float t, const Quat& a, const Quat& b, Quat& out, bool bShortestPath);
    // Spherical blend without end correction: a . b < 0 takes the angle pi/2 between the un-negated
    // ends, a . b > 1 or an angle below 0.001 gives a. Not normalised; the flag has no effect.
    static void Slerp(float t, const Quat& a, const Quat& b, Quat& out, bool bFlag);
    // Exactly the Slerp above.
    static void SlerpPsychedelicElongationTear(float t, const Quat& a, const Quat& b, Quat& out, bool bFlag);
    // Spherical blend along the shorter arc in single precision (from -a when a . b < 0); above
    // a . b = 0.999 the normalised linear blend.
    static Quat Slerp(const Quat& a, const Quat& b, float t);
    // Quadrangle blend from p to q with the inner control points a and b.
    static void Squad(float t, const Quat& p, const Quat& a, const Quat& b, const Quat& q, Quat& out, bool bFlag);

private:
    // The four-component dot product.
    T Dot(const Quat& q) const;
    // The nine elements of R in storage order.
    void RotElements(T* r) const;
};

extern template class Quat<int>;
extern template class Quat<float>;
extern template class Quat<double>;

} // namespace pz
