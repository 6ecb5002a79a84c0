// Members of pz::Plane<T> that normalise, and its three instances.
#include <Platform/Math/Plane.h>

#include "Vectors/VectorKernels.h"

namespace pz {

// The normal points to the side from which p0, p1, p2 run counterclockwise. d must follow the
// normalisation, so that normal . p + d = 0 holds for the unit normal.
template <class T> void Plane<T>::Set(const Vec3<T>& p0, const Vec3<T>& p1, const Vec3<T>& p2)
{
    normal = (p1 - p0).CrossProduct(p2 - p0);
    normal.Normalize();
    d = O::Neg(normal.DotProduct(p0));
}

// Dividing d by the same length keeps the same set of points; a zero normal leaves the plane
// unchanged.
template <class T> void Plane<T>::Normalize()
{
    const T len = normal.Length();
    if (len == T(0))
        return;
    normal /= len;
    d = vecn::Quotient(d, len);
}

template class Plane<int>;
template class Plane<float>;
template class Plane<double>;

} // namespace pz
