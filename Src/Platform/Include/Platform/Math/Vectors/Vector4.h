#pragma once
// pz::Vec4<T>: homogeneous coordinates and colours, compiled for int, float and double, with the
// arithmetic rules of pz::Vec3<T>: measures in T, int wrapping and dividing truncating toward zero,
// a zero divisor reported and answered with the zero vector (/) or an unchanged vector (/=, hDiv),
// INT_MIN / -1 wrapping to INT_MIN.
#include <Platform/Math/Vectors/Vector3.h>

namespace pz {

template <class T> class Mat4;
template <class T> class Quat;

template <class T> class Vec4 {
    using O = vec_detail::Ops<T>;

public:
    T x;
    T y;
    T z;
    T w;

    Vec4() : x(), y(), z(), w() {}
    Vec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Vec4(const T* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
    Vec4(const Vec4<T>& vec) = default;

    void Set(T x_, T y_, T z_, T w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    Vec4& operator()(T x_, T y_, T z_, T w_)
    {
        Set(x_, y_, z_, w_);
        return *this;
    }
    Vec4& operator()(const Vec4& vec) { return *this = vec; }
    Vec4& operator=(const Vec4<T>& vec) = default;
    // Takes x, y, z and keeps this w.
    Vec4& operator=(const Vec3<T>& vec)
    {
        x = vec.x;
        y = vec.y;
        z = vec.z;
        return *this;
    }

    // The four components as an array T[4].
    operator T*() { return &x; }
    operator const T*() const { return &x; }

    bool operator==(const Vec4& vec) const { return x == vec.x && y == vec.y && z == vec.z && w == vec.w; }
    bool operator!=(const Vec4& vec) const { return !(*this == vec); }
    // Every component strictly smaller (greater): not an ordering, two vectors can be neither.
    bool operator<(const Vec4& vec) const { return x < vec.x && y < vec.y && z < vec.z && w < vec.w; }
    bool operator>(const Vec4& vec) const { return x > vec.x && y > vec.y && z > vec.z && w > vec.w; }

    Vec4 operator+(const Vec4& vec) const
    {
        return Vec4(O::Add(x, vec.x), O::Add(y, vec.y), O::Add(z, vec.z), O::Add(w, vec.w));
    }
    Vec4 operator-(const Vec4& vec) const
    {
        return Vec4(O::Sub(x, vec.x), O::Sub(y, vec.y), O::Sub(z, vec.z), O::Sub(w, vec.w));
    }
    Vec4 operator*(const Vec4& vec) const
    {
        return Vec4(O::Mul(x, vec.x), O::Mul(y, vec.y), O::Mul(z, vec.z), O::Mul(w, vec.w));
    }
    Vec4 operator+(T Scalar) const
    {
        return Vec4(O::Add(x, Scalar), O::Add(y, Scalar), O::Add(z, Scalar), O::Add(w, Scalar));
    }
    Vec4 operator-(T Scalar) const
    {
        return Vec4(O::Sub(x, Scalar), O::Sub(y, Scalar), O::Sub(z, Scalar), O::Sub(w, Scalar));
    }
    Vec4 operator*(T Scalar) const
    {
        return Vec4(O::Mul(x, Scalar), O::Mul(y, Scalar), O::Mul(z, Scalar), O::Mul(w, Scalar));
    }
    Vec4 operator-() const { return Vec4(O::Neg(x), O::Neg(y), O::Neg(z), O::Neg(w)); }
    // Component-wise quotient; a zero component of vec asserts "false" and gives the zero vector.
    Vec4 operator/(const Vec4& vec) const;
    // Each component divided by Scalar; zero asserts "false" and gives the zero vector.
    Vec4 operator/(T Scalar) const;

    Vec4& operator+=(const Vec4& vec) { return *this = *this + vec; }
    Vec4& operator-=(const Vec4& vec) { return *this = *this - vec; }
    Vec4& operator*=(const Vec4& vec) { return *this = *this * vec; }
    // A zero component of vec asserts "false" and leaves this unchanged.
    Vec4& operator/=(const Vec4& vec);
    Vec4& operator+=(T Scalar) { return *this = *this + Scalar; }
    Vec4& operator-=(T Scalar) { return *this = *this - Scalar; }
    Vec4& operator*=(T Scalar) { return *this = *this * Scalar; }
    // A zero Scalar asserts "false" and leaves this unchanged.
    Vec4& operator/=(T Scalar);

    // Root of SquaredLength(), w included: int takes the wrapped 32-bit sum's root in double,
    // truncated (a sum wrapped below zero gives 0).
    T Length() const;
    // The sum of the four squares in T (wraps for int).
    T SquaredLength() const;
    T DotProduct(const Vec4& vec) const
    {
        return O::Add(O::Add(O::Mul(x, vec.x), O::Mul(y, vec.y)), O::Add(O::Mul(z, vec.z), O::Mul(w, vec.w)));
    }
    // The spatial cross product of x, y, z into result's x, y, z; result's w is left as it was.
    void CrossProduct(const Vec4& vec, Vec4& result) const
    {
        result = Vec3<T>(x, y, z).CrossProduct(Vec3<T>(vec.x, vec.y, vec.z));
    }
    // The spatial cross product of x, y, z, with w = 0.
    Vec4 CrossProduct(const Vec4& vec) const
    {
        Vec4 result;
        CrossProduct(vec, result);
        return result;
    }

    // The int minimum stays itself; floating types clear the sign bit.
    void Abs();
    // Each component into [-Scalar, Scalar], the lower bound tested first.
    void Clamp(T Scalar);
    // Each component: below min gives min, otherwise at most max.
    void Clamp(T min, T max);
    void Clamp(const Vec4& vec);
    void Max(const Vec4& vec);
    void Min(const Vec4& vec);
    void Scale(T Scalar) { *this *= Scalar; }
    // Multiplies by len / Length() formed in T (a whole number for int); a zero length changes nothing.
    void SetLength(T len);
    // SetLength(len) when len is above the non-zero length.
    void MinLength(T len);
    // SetLength(len) when len is below the non-zero length.
    void MaxLength(T len);
    // Divides by Length() (int components come out truncated); a zero length changes nothing.
    void Normalize();
    // Divides all four components by w, so w becomes 1; w = 0 asserts "false" and changes nothing.
    void hDiv();
    // The row vector times the matrix: x' = x * m0 + y * m4 + z * m8 + w * m12, and so on.
    Vec4 operator*(const Mat4<T>& mat) const;
    // Replaced by this * mat.
    void Transform(const Mat4<T>& mat);
    // b true: as Transform(mat); b false: replaced by mat * this, the vector as a column.
    void Transform(const Mat4<T>& mat, bool b);
    // x, y, z rotated by q, w unchanged; the flag only picks the layout of the matrix used.
    void Rotate(const Quat<T>& q, bool bTransposed);

    void Translate(const Vec4& vec) { *this += vec; }
    void Translate(T x_, T y_, T z_, T w_) { *this += Vec4(x_, y_, z_, w_); }

    static Vec4 Zero() { return Vec4(); }
    static Vec4 Unit_X() { return Vec4(T(1), T(0), T(0), T(0)); }
    static Vec4 Unit_Y() { return Vec4(T(0), T(1), T(0), T(0)); }
    static Vec4 Unit_Z() { return Vec4(T(0), T(0), T(1), T(0)); }
    static Vec4 Unit_W() { return Vec4(T(0), T(0), T(0), T(1)); }
    static Vec4 Unit_Scale() { return Vec4(T(1), T(1), T(1), T(1)); }
};

extern template class Vec4<int>;
extern template class Vec4<float>;
extern template class Vec4<double>;

} // namespace pz
