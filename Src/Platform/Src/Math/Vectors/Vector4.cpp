// Members of pz::Vec4<T> that divide, measure, clamp, change the length, transform and rotate, and
// its three instances.
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector4.h>

#include "VectorKernels.h"

namespace pz {

template <class T> Vec4<T> Vec4<T>::operator/(const Vec4& vec) const
{
    return vecn::Divided(*this, vec, PZ_VEC_HERE);
}

template <class T> Vec4<T> Vec4<T>::operator/(T Scalar) const
{
    return vecn::Divided(*this, Scalar, PZ_VEC_HERE);
}

template <class T> Vec4<T>& Vec4<T>::operator/=(const Vec4& vec)
{
    return vecn::DivideInPlace(*this, vec, PZ_VEC_HERE);
}

template <class T> Vec4<T>& Vec4<T>::operator/=(T Scalar)
{
    return vecn::DivideInPlace(*this, Scalar, PZ_VEC_HERE);
}

template <class T> T Vec4<T>::Length() const
{
    return vecn::Root(SquaredLength());
}

template <class T> T Vec4<T>::SquaredLength() const
{
    return vecn::SquaredSum(*this);
}

template <class T> void Vec4<T>::Abs()
{
    vecn::AbsAll(*this);
}

template <class T> void Vec4<T>::Clamp(T Scalar)
{
    vecn::ClampSymmetric(*this, Vec4(Scalar, Scalar, Scalar, Scalar));
}

template <class T> void Vec4<T>::Clamp(T min, T max)
{
    vecn::ClampAll(*this, min, max);
}

template <class T> void Vec4<T>::Clamp(const Vec4& vec)
{
    vecn::ClampSymmetric(*this, vec);
}

template <class T> void Vec4<T>::Max(const Vec4& vec)
{
    vecn::MaxAll(*this, vec);
}

template <class T> void Vec4<T>::Min(const Vec4& vec)
{
    vecn::MinAll(*this, vec);
}

template <class T> void Vec4<T>::SetLength(T len)
{
    vecn::SetLength(*this, len);
}

template <class T> void Vec4<T>::MinLength(T len)
{
    vecn::MinLength(*this, len);
}

template <class T> void Vec4<T>::MaxLength(T len)
{
    vecn::MaxLength(*this, len);
}

template <class T> void Vec4<T>::Normalize()
{
    vecn::Normalize(*this);
}

template <class T> void Vec4<T>::hDiv()
{
    // All four components, w included, so a non-zero w becomes 1; a zero w is reported by /=.
    *this /= w;
}

// The row vector times the matrix.
template <class T> Vec4<T> Vec4<T>::operator*(const Mat4<T>& mat) const
{
    using O = vec_detail::Ops<T>;
    const T* a = mat.GetData();
    auto column = [&](int c) {
        return O::Add(O::Add(O::Add(O::Mul(x, a[c]), O::Mul(y, a[4 + c])), O::Mul(z, a[8 + c])), O::Mul(w, a[12 + c]));
    };
    return Vec4<T>(column(0), column(1), column(2), column(3));
}

template <class T> void Vec4<T>::Transform(const Mat4<T>& mat)
{
    *this = *this * mat;
}

template <class T> void Vec4<T>::Transform(const Mat4<T>& mat, bool b)
{
    if (b)
        Transform(mat);
    else
        mat.Transform(*this);
}

template <class T> void Vec4<T>::Rotate(const Quat<T>& q, bool bTransposed)
{
    q.Rotate(*this, *this, bTransposed);
}

template class Vec4<int>;
template class Vec4<float>;
template class Vec4<double>;

} // namespace pz
