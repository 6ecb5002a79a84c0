#pragma once
// pz::Vec2<T>: the two-component value of the whole system (points, offsets, sizes, directions),
// compiled for int, short, unsigned short, float, double, long and Fixed<int,16>. Arithmetic runs in
// T: the integer instances wrap (short and unsigned short compute in int and cut to 16 bits),
// lengths and distances go through double and are truncated toward zero for the integer types.
// Nothing traps: a zero divisor of the integer and fixed-point instances is reported and gives the
// zero vector (from /) or leaves the vector unchanged (from /=); the most negative int or long
// divided by -1 wraps to itself; a double result beyond the range of int or long saturates (short
// and unsigned short take it through int and cut it to 16 bits, so their long lengths wrap).
#include <Platform/Math/Vectors/Fixed.h>
#include <Platform/Types.h>

namespace pz {

namespace vec_detail {

// Sums, differences, products and negation in T. The integer types compute in an unsigned type of
// at least 32 bits and cut the result back, so overflow wraps instead of being undefined.
template <class T, class U> struct WrapOps {
    static T Add(T a, T b) { return T(U(a) + U(b)); }
    static T Sub(T a, T b) { return T(U(a) - U(b)); }
    static T Mul(T a, T b) { return T(U(a) * U(b)); }
    static T Neg(T a) { return T(U(0) - U(a)); }
};

template <class T> struct NativeOps {
    static T Add(T a, T b) { return a + b; }
    static T Sub(T a, T b) { return a - b; }
    static T Mul(T a, T b) { return a * b; }
    static T Neg(T a) { return -a; }
};

template <class T> struct Ops : NativeOps<T> {};
template <> struct Ops<int> : WrapOps<int, uint32> {};
template <> struct Ops<short> : WrapOps<short, uint32> {};
template <> struct Ops<unsigned short> : WrapOps<unsigned short, uint32> {};
template <> struct Ops<long> : WrapOps<long, uint64> {};

} // namespace vec_detail

template <class T> class Vec2 {
    using O = vec_detail::Ops<T>;

public:
    T x;
    T y;

    Vec2() : x(), y() {}
    Vec2(T x_, T y_) : x(x_), y(y_) {}
    explicit Vec2(const T* p) : x(p[0]), y(p[1]) {}

    void Set(T x_, T y_)
    {
        x = x_;
        y = y_;
    }
    Vec2& operator()(T x_, T y_)
    {
        x = x_;
        y = y_;
        return *this;
    }
    Vec2& operator()(const Vec2& vec) { return *this = vec; }

    // The two components as an array T[2].
    operator T*() { return &x; }
    operator const T*() const { return &x; }

    bool operator==(const Vec2& vec) const { return x == vec.x && y == vec.y; }
    bool operator!=(const Vec2& vec) const { return !(*this == vec); }
    // Both components strictly smaller (greater): not an ordering, two vectors can be neither.
    bool operator<(const Vec2& vec) const { return x < vec.x && y < vec.y; }
    bool operator>(const Vec2& vec) const { return x > vec.x && y > vec.y; }

    Vec2 operator+(const Vec2& vec) const { return Vec2(O::Add(x, vec.x), O::Add(y, vec.y)); }
    Vec2 operator-(const Vec2& vec) const { return Vec2(O::Sub(x, vec.x), O::Sub(y, vec.y)); }
    Vec2 operator*(const Vec2& vec) const { return Vec2(O::Mul(x, vec.x), O::Mul(y, vec.y)); }
    // Component-wise quotient; asserts "vec.x != 0 && vec.y != 0" on a zero divisor component.
    Vec2 operator/(const Vec2& vec) const;
    Vec2 operator+(T Scalar) const { return Vec2(O::Add(x, Scalar), O::Add(y, Scalar)); }
    Vec2 operator-(T Scalar) const { return Vec2(O::Sub(x, Scalar), O::Sub(y, Scalar)); }
    Vec2 operator*(T Scalar) const { return Vec2(O::Mul(x, Scalar), O::Mul(y, Scalar)); }
    // Multiplies by the double reciprocal of Scalar (Fixed: divides); asserts "Scalar" on zero.
    Vec2 operator/(T Scalar) const;
    Vec2 operator-() const { return Vec2(O::Neg(x), O::Neg(y)); }

    Vec2& operator+=(const Vec2& vec) { return *this = *this + vec; }
    Vec2& operator-=(const Vec2& vec) { return *this = *this - vec; }
    Vec2& operator*=(const Vec2& vec) { return *this = *this * vec; }
    Vec2& operator/=(const Vec2& vec);
    Vec2& operator+=(T Scalar) { return *this = *this + Scalar; }
    Vec2& operator-=(T Scalar) { return *this = *this - Scalar; }
    Vec2& operator*=(T Scalar) { return *this = *this * Scalar; }
    Vec2& operator/=(T Scalar);

    // sqrt in double of the double squares, converted to T.
    T Length() const;
    // In float with the approximate inverse square root.
    T FastLength() const;
    // x * x + y * y in T (wraps for the integer types).
    T SquaredLength() const;
    T Distance(const Vec2& vec) const;
    T FastDistance(const Vec2& vec) const;
    T SquaredDistance(const Vec2& vec) const;
    T DotProduct(const Vec2& vec) const { return O::Add(O::Mul(x, vec.x), O::Mul(y, vec.y)); }
    // The z component of the spatial cross product.
    T CrossProduct(const Vec2& vec) const { return O::Sub(O::Mul(x, vec.y), O::Mul(y, vec.x)); }

    void Abs();
    // Each component into [-Scalar, Scalar], the lower bound tested first (unsigned short: [0, Scalar]).
    void Clamp(T Scalar);
    // Each component: below min gives min, otherwise at most max.
    void Clamp(T min, T max);
    // As Clamp(T) with vec.x for x and vec.y for y.
    void Clamp(const Vec2& vec);
    void Max(const Vec2& vec);
    void Min(const Vec2& vec);
    void Scale(T Scalar) { *this *= Scalar; }
    // Scales by len / Length() computed in T; a zero length leaves the vector alone.
    void SetLength(T len);
    void MinLength(T len);
    void MaxLength(T len);
    // Divides by Length() (integer components come out truncated); a zero length changes nothing.
    void Normalize();
    void FastNormalize();

    static Vec2 Zero() { return Vec2(); }
    static Vec2 Unit_X() { return Vec2(T(1), T(0)); }
    static Vec2 Unit_Y() { return Vec2(T(0), T(1)); }
    static Vec2 Unit_Scale() { return Vec2(T(1), T(1)); }
};

extern template class Vec2<int>;
extern template class Vec2<short>;
extern template class Vec2<unsigned short>;
extern template class Vec2<float>;
extern template class Vec2<double>;
extern template class Vec2<long>;
extern template class Vec2<Fixed<int, 16>>;

} // namespace pz
