// Members of pz::Vec3<T> that divide, measure, clamp, change the length, transform and rotate, and
// its three instances.
#include <Platform/Math/Matrices/Matrix3.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector4.h>

#include "VectorKernels.h"

namespace pz {

template <class T> Vec3<T>& Vec3<T>::operator=(const Vec4<T>& vec)
{
    x = vec.x;
    y = vec.y;
    z = vec.z;
    return *this;
}

template <class T> Vec3<T> Vec3<T>::operator/(const Vec3& vec) const
{
    return vecn::Divided(*this, vec, PZ_VEC_HERE);
}

template <class T> Vec3<T> Vec3<T>::operator/(T Scalar) const
{
    PZ_ASSERT(Scalar != (T)0);
    return vecn::Divided(*this, Scalar, PZ_VEC_HERE);
}

template <class T> Vec3<T>& Vec3<T>::operator/=(const Vec3& vec)
{
    return vecn::DivideInPlace(*this, vec, PZ_VEC_HERE);
}

template <class T> Vec3<T>& Vec3<T>::operator/=(T Scalar)
{
    return vecn::DivideInPlace(*this, Scalar, PZ_VEC_HERE);
}

template <class T> T Vec3<T>::Length() const
{
    return vecn::Root(SquaredLength());
}

template <class T> T Vec3<T>::FastLength() const
{
    const float fx = float(x);
    const float fy = float(y);
    const float fz = float(z);
    const float s = fx * fx + fy * fy + fz * fz;
    return vecn::FromDouble<T>(s * Math<float>::FastInvSqrt(s));
}

template <class T> T Vec3<T>::SquaredLength() const
{
    return vecn::SquaredSum(*this);
}

template <class T> T Vec3<T>::Distance(const Vec3& vec) const
{
    return (*this - vec).Length();
}

template <class T> T Vec3<T>::SquaredDistance(const Vec3& vec) const
{
    return (*this - vec).SquaredLength();
}

template <class T> Vec3<T> Vec3<T>::operator*(const Mat3<T>& mat) const
{
    const T* m = mat.GetData();
    return Vec3(vecn::Dot3(&x, 1, m, 3), vecn::Dot3(&x, 1, m + 1, 3), vecn::Dot3(&x, 1, m + 2, 3));
}

template <class T> void Vec3<T>::Transform(const Mat3<T>& mat)
{
    *this = *this * mat;
}

template <class T> void Vec3<T>::Transform(const Mat3<T>& mat, bool b)
{
    if (b)
        Transform(mat);
    else
        mat.Transform(*this);
}

template <class T> void Vec3<T>::Abs()
{
    vecn::AbsAll(*this);
}

template <class T> void Vec3<T>::Clamp(T Scalar)
{
    vecn::ClampSymmetric(*this, Vec3(Scalar, Scalar, Scalar));
}

template <class T> void Vec3<T>::Clamp(T min, T max)
{
    vecn::ClampAll(*this, min, max);
}

template <class T> void Vec3<T>::Clamp(const Vec3& vec)
{
    vecn::ClampSymmetric(*this, vec);
}

template <class T> void Vec3<T>::Max(const Vec3& vec)
{
    vecn::MaxAll(*this, vec);
}

template <class T> void Vec3<T>::Min(const Vec3& vec)
{
    vecn::MinAll(*this, vec);
}

template <class T> void Vec3<T>::SetLength(T len)
{
    vecn::SetLength(*this, len);
}

template <class T> void Vec3<T>::MinLength(T len)
{
    vecn::MinLength(*this, len);
}

template <class T> void Vec3<T>::MaxLength(T len)
{
    vecn::MaxLength(*this, len);
}

template <class T> void Vec3<T>::Normalize()
{
    vecn::Normalize(*this);
}

template <class T> void Vec3<T>::FastNormalize()
{
    const float fx = float(x);
    const float fy = float(y);
    const float fz = float(z);
    // No zero test: the inverse root of 0 is large but finite, and times zero components gives 0.
    *this *= vecn::FromDouble<T>(Math<float>::FastInvSqrt(fx * fx + fy * fy + fz * fz));
}

template <class T> void Vec3<T>::Rotate(const Quat<T>& q)
{
    q.Rotate(*this, *this, false);
}

template class Vec3<int>;
template class Vec3<float>;
template class Vec3<double>;

} // namespace pz
