// Members of pz::Mat4<T> beyond the header's accessors (the rotation by a quaternion included), and
// the three instances.
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Quaternion.h>

#include "MatrixKernels.h"

#include <cmath>
#include <type_traits>

namespace pz {

namespace {

// |v| >= tolerance, a NaN element passing; int compares magnitudes without overflow.
template <class T> bool Mat4PivotUsable(T v, T tolerance)
{
    if constexpr (std::is_integral<T>::value) {
        const int64 a = v < 0 ? -int64(v) : int64(v);
        return a >= int64(tolerance);
    } else {
        return !(std::fabs(v) < tolerance);
    }
}

// The elimination factor -v: int goes through double and saturates (-INT_MIN has no int value),
// the floating types negate exactly as the double detour would.
template <class T> T Mat4EliminationFactor(T v)
{
    if constexpr (std::is_integral<T>::value)
        return vecn::FromDouble<T>(-double(v));
    else
        return -v;
}

} // namespace

template <class T> Vec3<T> Mat4<T>::operator*(const Vec3<T>& v) const
{
    const T w = Row(12, v.x, v.y, v.z, T(1));
    return Vec3<T>(matn::Divide(Row(0, v.x, v.y, v.z, T(1)), w),
                   matn::Divide(Row(4, v.x, v.y, v.z, T(1)), w),
                   matn::Divide(Row(8, v.x, v.y, v.z, T(1)), w));
}

template <class T> void Mat4<T>::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            const T t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
}

template <class T> void Mat4<T>::Transpose(Mat4& out) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[4 * c + r] = m[4 * r + c];
}

template <class T> void Mat4<T>::FastInverse()
{
    const T tx = m[3], ty = m[7], tz = m[11];
    // -R^T t: the columns of R dotted with t, from the values before the transposition.
    m[3] = O::Neg(O::Add(O::Add(O::Mul(m[0], tx), O::Mul(m[4], ty)), O::Mul(m[8], tz)));
    m[7] = O::Neg(O::Add(O::Add(O::Mul(m[1], tx), O::Mul(m[5], ty)), O::Mul(m[9], tz)));
    m[11] = O::Neg(O::Add(O::Add(O::Mul(m[2], tx), O::Mul(m[6], ty)), O::Mul(m[10], tz)));
    const T m1 = m[1], m2 = m[2], m6 = m[6];
    m[1] = m[4], m[4] = m1;
    m[2] = m[8], m[8] = m2;
    m[6] = m[9], m[9] = m6;
}

template <class T> bool Mat4<T>::Inverse(T tolerance)
{
    // Eliminates on a copy: a failure leaves the matrix as it was.
    Mat4 a(*this);
    Mat4 inv = Ident();
    for (uint32 g = 0; g < 4; ++g) {
        uint32 p = g;
        while (p < 4 && !Mat4PivotUsable(a.m[4 * p + g], tolerance))
            ++p;
        if (p == 4) {
            PZ_ASSERT(false);
            return false;
        }
        if (p != g) {
            a.SwapRow(g, p);
            inv.SwapRow(g, p);
        }
        // Row g times 1 + s, that is divided by the pivot.
        const T s = vecn::FromDouble<T>(1.0 / double(a.m[5 * g]) - 1.0);
        a.AddRow(g, g, s);
        inv.AddRow(g, g, s);
        for (uint32 i = g + 1; i < 4; ++i) {
            const T f = Mat4EliminationFactor(a.m[4 * i + g]);
            a.AddRow(i, g, f);
            inv.AddRow(i, g, f);
        }
    }
    for (uint32 c = 3; c >= 1; --c)
        for (uint32 j = c; j-- > 0;) {
            const T f = Mat4EliminationFactor(a.m[4 * j + c]);
            a.AddRow(j, c, f);
            inv.AddRow(j, c, f);
        }
    // Integer factors truncate, so a pivot other than +-1 leaves a row unscaled: only a result
    // that really inverts the matrix is kept.
    if constexpr (std::is_integral<T>::value)
        if (inv * *this != Ident())
            return false;
    *this = inv;
    return true;
}

template <class T> void Mat4<T>::SubMat(uint32 row, uint32 col, Mat3<T>& out) const
{
    const uint32 rows[3] = {row == 0 ? 1u : 0u, row <= 1 ? 2u : 1u, row <= 2 ? 3u : 2u};
    const uint32 cols[3] = {col == 0 ? 1u : 0u, col <= 1 ? 2u : 1u, col <= 2 ? 3u : 2u};
    T* d = out.GetData();
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            d[3 * a + b] = m[4 * rows[a] + cols[b]];
}

template <class T> T Mat4<T>::Determinant() const
{
    Mat3<T> minor;
    T det = T(0);
    for (uint32 c = 0; c < 4; ++c) {
        SubMat(0, c, minor);
        const T term = O::Mul(m[c], minor.Determinant());
        det = (c & 1) ? O::Sub(det, term) : O::Add(det, term);
    }
    return det;
}

template <class T> Mat4<T>& Mat4<T>::ApplyTranslation(const Vec4<T>& v, bool bTransposed)
{
    Mat4 x = Ident();
    const int at = bTransposed ? 12 : 3;
    const int step = bTransposed ? 1 : 4;
    x.m[at] = v.x;
    x.m[at + step] = v.y;
    x.m[at + 2 * step] = v.z;
    return Compose(x, bTransposed);
}

template <class T> Mat4<T>& Mat4<T>::ApplyScaling(const Vec4<T>& v, bool bTransposed)
{
    return Compose(Mat4(v.x, 0, 0, 0, 0, v.y, 0, 0, 0, 0, v.z, 0, 0, 0, 0, 1), bTransposed);
}

template <class T> Mat4<T>& Mat4<T>::ApplyRotation(const Quat<T>& q, bool bTransposed)
{
    Mat4 x;
    q.ToRotMatrix(x, bTransposed);
    return Compose(x, bTransposed);
}

template class Mat4<int>;
template class Mat4<float>;
template class Mat4<double>;

} // namespace pz
