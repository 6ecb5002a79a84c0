#pragma once
// pz::Vec3<T>: the spatial value of the system (points and directions on the unit sphere, camera
// positions, normals), compiled for int, float and double. Every measure is computed in T: the int
// instance wraps, divides truncating toward zero and takes its roots in double; float stays in
// single precision. Nothing traps: a zero divisor is reported and gives the zero vector (from /)
// or leaves the vector unchanged (from /=). INT_MIN / -1 wraps to INT_MIN.
#include <Platform/Math/Vectors/Vector2.h>

namespace pz {

template <class T> class Vec4;
template <class T> class Mat3;
template <class T> class Quat;

template <class T> class Vec3 {
    using O = vec_detail::Ops<T>;

public:
    T x;
    T y;
    T z;

    Vec3() : x(), y(), z() {}
    Vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    explicit Vec3(const T* p) : x(p[0]), y(p[1]), z(p[2]) {}
    Vec3(const Vec3<T>& vec) = default;

    void Set(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    Vec3& operator()(T x_, T y_, T z_)
    {
        Set(x_, y_, z_);
        return *this;
    }
    Vec3& operator()(const Vec3& vec) { return *this = vec; }
    Vec3& operator=(const Vec3<T>& vec) = default;
    // Takes x, y, z and drops w.
    Vec3& operator=(const Vec4<T>& vec);

    // The three components as an array T[3].
    operator T*() { return &x; }
    operator const T*() const { return &x; }

    bool operator==(const Vec3& vec) const { return x == vec.x && y == vec.y && z == vec.z; }
    bool operator!=(const Vec3& vec) const { return !(*this == vec); }
    // Every component strictly smaller (greater): not an ordering, two vectors can be neither.
    bool operator<(const Vec3& vec) const { return x < vec.x && y < vec.y && z < vec.z; }
    bool operator>(const Vec3& vec) const { return x > vec.x && y > vec.y && z > vec.z; }

    Vec3 operator+(const Vec3& vec) const { return Vec3(O::Add(x, vec.x), O::Add(y, vec.y), O::Add(z, vec.z)); }
    Vec3 operator-(const Vec3& vec) const { return Vec3(O::Sub(x, vec.x), O::Sub(y, vec.y), O::Sub(z, vec.z)); }
    Vec3 operator*(const Vec3& vec) const { return Vec3(O::Mul(x, vec.x), O::Mul(y, vec.y), O::Mul(z, vec.z)); }
    Vec3 operator+(T Scalar) const { return Vec3(O::Add(x, Scalar), O::Add(y, Scalar), O::Add(z, Scalar)); }
    Vec3 operator-(T Scalar) const { return Vec3(O::Sub(x, Scalar), O::Sub(y, Scalar), O::Sub(z, Scalar)); }
    Vec3 operator*(T Scalar) const { return Vec3(O::Mul(x, Scalar), O::Mul(y, Scalar), O::Mul(z, Scalar)); }
    Vec3 operator-() const { return Vec3(O::Neg(x), O::Neg(y), O::Neg(z)); }
    // Component-wise quotient; a zero component of vec asserts "false" and gives the zero vector.
    Vec3 operator/(const Vec3& vec) const;
    // Each component divided by Scalar; zero asserts "Scalar != (T)0", then "false", and gives zero.
    Vec3 operator/(T Scalar) const;

    Vec3& operator+=(const Vec3& vec) { return *this = *this + vec; }
    Vec3& operator-=(const Vec3& vec) { return *this = *this - vec; }
    Vec3& operator*=(const Vec3& vec) { return *this = *this * vec; }
    // A zero component of vec asserts "false" and leaves this unchanged.
    Vec3& operator/=(const Vec3& vec);
    Vec3& operator+=(T Scalar) { return *this = *this + Scalar; }
    Vec3& operator-=(T Scalar) { return *this = *this - Scalar; }
    Vec3& operator*=(T Scalar) { return *this = *this * Scalar; }
    // A zero Scalar asserts "false" and leaves this unchanged.
    Vec3& operator/=(T Scalar);

    // Root of SquaredLength(): int takes the wrapped 32-bit sum's root in double, truncated
    // (a sum wrapped below zero gives 0).
    T Length() const;
    // In float with the approximate inverse square root, converted to T (int truncates, saturating).
    T FastLength() const;
    // x * x + y * y + z * z in T (wraps for int).
    T SquaredLength() const;
    T Distance(const Vec3& vec) const;
    T SquaredDistance(const Vec3& vec) const;
    T DotProduct(const Vec3& vec) const
    {
        return O::Add(O::Add(O::Mul(x, vec.x), O::Mul(y, vec.y)), O::Mul(z, vec.z));
    }
    void CrossProduct(const Vec3& vec, Vec3& result) const { result = CrossProduct(vec); }
    Vec3 CrossProduct(const Vec3& vec) const
    {
        return Vec3(O::Sub(O::Mul(y, vec.z), O::Mul(z, vec.y)), O::Sub(O::Mul(z, vec.x), O::Mul(x, vec.z)),
                    O::Sub(O::Mul(x, vec.y), O::Mul(y, vec.x)));
    }

    // The row vector times the matrix: x' = x * M(0, 0) + y * M(1, 0) + z * M(2, 0), and so on.
    Vec3 operator*(const Mat3<T>& mat) const;
    // Replaced by this * mat.
    void Transform(const Mat3<T>& mat);
    // b true: as Transform(mat); b false: replaced by mat * this, the vector as a column.
    void Transform(const Mat3<T>& mat, bool b);

    // The int minimum stays itself; floating types clear the sign bit.
    void Abs();
    // Each component into [-Scalar, Scalar], the lower bound tested first.
    void Clamp(T Scalar);
    // Each component: below min gives min, otherwise at most max.
    void Clamp(T min, T max);
    void Clamp(const Vec3& vec);
    void Max(const Vec3& vec);
    void Min(const Vec3& vec);
    void Scale(T Scalar) { *this *= Scalar; }
    // Multiplies by len / Length() formed in T (a whole number for int); a zero length changes nothing.
    void SetLength(T len);
    // SetLength(len) when len is above the non-zero length.
    void MinLength(T len);
    // SetLength(len) when len is below the non-zero length.
    void MaxLength(T len);
    // Divides by Length() (int components come out truncated); a zero length changes nothing.
    void Normalize();
    // Multiplies by the approximate inverse length converted to T (int vectors longer than 1 become zero).
    void FastNormalize();
    // Replaced by R(q) * this, the rotation of the quaternion.
    void Rotate(const Quat<T>& q);

    void Translate(const Vec3& vec) { *this += vec; }
    void Translate(T x_, T y_, T z_) { *this += Vec3(x_, y_, z_); }

    static Vec3 Zero() { return Vec3(); }
    static Vec3 Unit_X() { return Vec3(T(1), T(0), T(0)); }
    static Vec3 Unit_Y() { return Vec3(T(0), T(1), T(0)); }
    static Vec3 Unit_Z() { return Vec3(T(0), T(0), T(1)); }
    static Vec3 Unit_Scale() { return Vec3(T(1), T(1), T(1)); }
};

extern template class Vec3<int>;
extern template class Vec3<float>;
extern template class Vec3<double>;

} // namespace pz
