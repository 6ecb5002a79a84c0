#pragma once
// The polyline scans of pz::Geometry2D, shared by the common template and the int instance, which
// compiles them beside its fixed-point nearest point so that the step inlines into the loop.
#include <Platform/Math/Geometry2D.h>

#include <limits>

namespace pz {
namespace g2d_scan {

// nearest(a, b, q) puts the point of segment a-b nearest to the position into q and returns its
// squared distance to it; start is the best squared distance to beat.
template <class T, class Nearest>
Vec2<T> PolylinePoint(const Vec2<T>* vertices, unsigned int count, unsigned int* segment, bool closed,
                      typename Geometry2D<T>::TSquareDistance start, Nearest nearest)
{
    Vec2<T> best;
    auto bestSquare = start;
    if (count == 0)
        return best;
    const auto visit = [&](const Vec2<T>& a, const Vec2<T>& b, unsigned int k) {
        Vec2<T> q;
        const auto d = nearest(a, b, q);
        if (d < bestSquare) {
            best = q;
            bestSquare = d;
            if (segment)
                *segment = k;
        }
    };
    for (unsigned int k = 0; k + 1 < count; ++k)
        visit(vertices[k], vertices[k + 1], k);
    if (closed)
        visit(vertices[count - 1], vertices[0], count - 1);
    return best;
}

template <class T, class Nearest>
typename Geometry2D<T>::PNearestPoint FilteredPolylinePoint(const Vec2<T>* vertices, unsigned int count,
                                                            const typename Geometry2D<T>::TPolylineFilter& filter,
                                                            unsigned int* segment, bool closed, Nearest nearest)
{
    using TSquareDistance = typename Geometry2D<T>::TSquareDistance;
    typename Geometry2D<T>::PNearestPoint best{Vec2<T>(), std::numeric_limits<TSquareDistance>::max()};
    if (count == 0)
        return best;
    bool more = true;
    const auto visit = [&](const Vec2<T>& a, const Vec2<T>& b, unsigned int k) {
        Vec2<T> q;
        const TSquareDistance d = nearest(a, b, q);
        // Only a candidate that would improve the result is shown to the filter.
        if (d < best.squareDistance && filter(a, b, q, more)) {
            best.point = q;
            best.squareDistance = d;
            if (segment)
                *segment = k;
        }
    };
    for (unsigned int k = 0; k + 1 < count && more; ++k)
        visit(vertices[k], vertices[k + 1], k);
    if (closed && more)
        visit(vertices[count - 1], vertices[0], count - 1);
    return best;
}

} // namespace g2d_scan
} // namespace pz
