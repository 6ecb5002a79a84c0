// Members of pz::Mat3<T>: the element-wise arithmetic, the products, the determinant and the
// inverse, those that take a 4x4 matrix or a quaternion, and the three instances.
#include <Platform/Math/Matrices/Matrix3.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Quaternion.h>

#include "../Vectors/VectorKernels.h"

#include <cstdlib>
#include <utility>

namespace pz {

namespace mat3_detail {

// The adjugate (the transposed cofactors) of m, each element in T.
template <class T> void Adjugate(const T* m, T* out)
{
    using O = vec_detail::Ops<T>;
    const auto minor = [&](int a, int b, int c, int d) { return O::Sub(O::Mul(m[a], m[b]), O::Mul(m[c], m[d])); };
    out[0] = minor(4, 8, 5, 7);
    out[1] = minor(2, 7, 1, 8);
    out[2] = minor(1, 5, 2, 4);
    out[3] = minor(5, 6, 3, 8);
    out[4] = minor(0, 8, 2, 6);
    out[5] = minor(2, 3, 0, 5);
    out[6] = minor(3, 7, 4, 6);
    out[7] = minor(1, 6, 0, 7);
    out[8] = minor(0, 4, 1, 3);
}

// Whether a determinant can be inverted: its magnitude must exceed the tolerance (a NaN passes).
// The int inverse keeps only integer parts, so it is exact, and allowed, only for |det| = 1.
template <class T> bool Invertible(T det, T tolerance)
{
    if constexpr (std::is_integral<T>::value) {
        const int64 magnitude = std::llabs(int64(det));
        return int64(tolerance) < magnitude && magnitude == 1;
    } else {
        return !(tolerance >= std::fabs(det));
    }
}

// A new matrix whose element i is f(element i, i).
template <class T, class F> Mat3<T> EachElement(const Mat3<T>& a, F f)
{
    Mat3<T> r;
    for (int i = 0; i < 9; ++i)
        r.m[i] = f(a.m[i], i);
    return r;
}

} // namespace mat3_detail

template <class T> bool Mat3<T>::operator==(const Mat3& mat) const
{
    for (int i = 0; i < 9; ++i)
        if (!(m[i] == mat.m[i]))
            return false;
    return true;
}

template <class T> Mat3<T> Mat3<T>::operator+(const Mat3& mat) const
{
    return mat3_detail::EachElement(*this, [&](T e, int i) { return vec_detail::Ops<T>::Add(e, mat.m[i]); });
}

template <class T> Mat3<T> Mat3<T>::operator-(const Mat3& mat) const
{
    return mat3_detail::EachElement(*this, [&](T e, int i) { return vec_detail::Ops<T>::Sub(e, mat.m[i]); });
}

template <class T> Mat3<T> Mat3<T>::operator+(T Scalar) const
{
    return mat3_detail::EachElement(*this, [&](T e, int) { return vec_detail::Ops<T>::Add(e, Scalar); });
}

template <class T> Mat3<T> Mat3<T>::operator-(T Scalar) const
{
    return mat3_detail::EachElement(*this, [&](T e, int) { return vec_detail::Ops<T>::Sub(e, Scalar); });
}

template <class T> Mat3<T> Mat3<T>::operator*(T Scalar) const
{
    return mat3_detail::EachElement(*this, [&](T e, int) { return vec_detail::Ops<T>::Mul(e, Scalar); });
}

template <class T> Mat3<T> Mat3<T>::operator-() const
{
    return mat3_detail::EachElement(*this, [&](T e, int) { return vec_detail::Ops<T>::Neg(e); });
}

template <class T> Mat3<T> Mat3<T>::operator*(const Mat3& mat) const
{
    // Element (r, c): row r of this against column c of mat.
    return mat3_detail::EachElement(*this, [&](T, int i) { return vecn::Dot3(m + i / 3 * 3, 1, mat.m + i % 3, 3); });
}

template <class T> Vec3<T> Mat3<T>::operator*(const Vec3<T>& vec) const
{
    const T* v = vec;
    return Vec3<T>(vecn::Dot3(m, 1, v, 1), vecn::Dot3(m + 3, 1, v, 1), vecn::Dot3(m + 6, 1, v, 1));
}

template <class T> void Mat3<T>::Transpose()
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

template <class T> void Mat3<T>::Transpose(Mat3& out) const
{
    out = *this;
    out.Transpose();
}

template <class T> T Mat3<T>::Determinant() const
{
    T adj[9];
    mat3_detail::Adjugate(m, adj);
    // Row 0 against the first column of the adjugate: the expansion along row 0.
    return vecn::Dot3(m, 1, adj, 3);
}

template <class T> bool Mat3<T>::Inverse(Mat3& out, T tolerance) const
{
    T adj[9];
    mat3_detail::Adjugate(m, adj);
    const T det = vecn::Dot3(m, 1, adj, 3);
    out = adj; // the result on failure too
    if (!mat3_detail::Invertible(det, tolerance))
        return false;
    const double inv = 1.0 / double(det);
    for (T& e : out.m)
        e = vecn::FromDouble<T>(double(e) * inv);
    return true;
}

template <class T> bool Mat3<T>::Inverse(T tolerance)
{
    Mat3 inverse;
    if (!Inverse(inverse, tolerance))
        return false;
    *this = inverse;
    return true;
}

template <class T> Mat3<T>& Mat3<T>::ApplyScaling(Vec3<T>& vec)
{
    // Times diag(x, y, z) on the right: column c scaled by component c.
    const T* s = vec;
    return *this = mat3_detail::EachElement(*this, [&](T e, int i) { return vec_detail::Ops<T>::Mul(e, s[i % 3]); });
}

template <class T> Mat3<T>::Mat3(const Mat4<T>& mat)
{
    *this = mat;
}

template <class T> Mat3<T>& Mat3<T>::operator=(const Mat4<T>& mat)
{
    const T* a = mat.GetData();
    return *this = Mat3(a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]);
}

template <class T> Mat3<T>& Mat3<T>::ApplyRotation(Quat<T>& q, bool bTransposed)
{
    Mat3 r;
    q.ToRotMatrix(r, bTransposed);
    return *this = *this * r;
}

template class Mat3<int>;
template class Mat3<float>;
template class Mat3<double>;

} // namespace pz
