// pz::Geometry2D<T>: the common template (float and double, and the int members that follow the
// floating-point formulas) and its three instances.
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <cmath>

namespace pz {

// ---- Points, segments and lines ----

template <class T> typename Geometry2D<T>::TDistance Geometry2D<T>::Distance(const Vec2<T>& a, const Vec2<T>& b)
{
    const T dx = b.x - a.x;
    const T dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

template <class T>
typename Geometry2D<T>::TSquareDistance Geometry2D<T>::SquareDistance(const Vec2<T>& a, const Vec2<T>& b)
{
    const T dx = b.x - a.x;
    const T dy = b.y - a.y;
    return dx * dx + dy * dy;
}

template <class T> typename Geometry2D<T>::TManDistance Geometry2D<T>::ManDistance(const Vec2<T>& a, const Vec2<T>& b)
{
    return std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
}

template <class T> bool Geometry2D<T>::CloseTo(const Vec2<T>& a, const Vec2<T>& b, T tolerance)
{
    return tolerance * tolerance >= SquareDistance(a, b);
}

// ---- Intersections, transformations and circles ----

// ---- Polylines and point sets ----

template class Geometry2D<int>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace pz
