#pragma once
// pz::Geometry2D<T>: stateless plane geometry over int, float and double: points, segments, lines,
// intersections, point transformations, circles, polylines and point sets. The int instance works
// in engine coordinates and pixels with 64-bit products and 10-bit fixed point, rounded back with
// halves away from zero; float and double test zero against 1e-5 and 1e-9. Broken preconditions
// are reported through pz::System::Assert and the operation still yields its result.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace pz {

// Result types per instance: the int instance measures in 64 bits (rounded distances, exact squares).
template <class T> struct Geometry2DTypes {
    using TDistance = T;
    using TSquareDistance = T;
    using TManDistance = T;
};
template <> struct Geometry2DTypes<int> {
    using TDistance = uint64;
    using TSquareDistance = uint64;
    using TManDistance = int64;
};

template <class T> class Geometry2D {
public:
    Geometry2D() = delete;

    using TDistance = typename Geometry2DTypes<T>::TDistance;
    using TSquareDistance = typename Geometry2DTypes<T>::TSquareDistance;
    using TManDistance = typename Geometry2DTypes<T>::TManDistance;

    // Codes of PointPositionToLine, PointInSegmentEnv and the flags of SegmentsIntersection.
    enum {
        OnLine = 0,
        LeftOfLine = 1,
        RightOfLine = 2,
    };
    enum {
        OutsideSegmentEnv = 0,
        InsideSegmentEnv = 1,
        AtSegmentStart = 2,
        AtSegmentEnd = 3,
    };
    enum {
        OnFirstSegment = 2,
        OnSecondSegment = 4,
        ParallelSegments = 8,
    };

    // ---- Points, segments and lines ----

    // Euclidean distance (int: the exact 64-bit square, rooted in double, rounded to nearest).
    static TDistance Distance(const Vec2<T>& a, const Vec2<T>& b);
    // (b.x - a.x)^2 + (b.y - a.y)^2 (int: exact, unsigned 64-bit).
    static TSquareDistance SquareDistance(const Vec2<T>& a, const Vec2<T>& b);
    // |dx| + |dy| (int: formed in 32 bits, then widened with its sign).
    static TManDistance ManDistance(const Vec2<T>& a, const Vec2<T>& b);
    // SquareDistance(a, b) <= tolerance^2.
    static bool CloseTo(const Vec2<T>& a, const Vec2<T>& b, T tolerance);

    // ---- Intersections, transformations and circles ----

    // ---- Polylines and point sets ----
};

// ---- int instance: points, segments and lines ----

template <> Geometry2D<int>::TDistance Geometry2D<int>::Distance(const Vec2<int>& a, const Vec2<int>& b);
template <>
Geometry2D<int>::TSquareDistance Geometry2D<int>::SquareDistance(const Vec2<int>& a, const Vec2<int>& b);
template <> Geometry2D<int>::TManDistance Geometry2D<int>::ManDistance(const Vec2<int>& a, const Vec2<int>& b);
template <> bool Geometry2D<int>::CloseTo(const Vec2<int>& a, const Vec2<int>& b, int tolerance);

// ---- int instance: intersections, transformations and circles ----

// ---- int instance: polylines and point sets ----

extern template class Geometry2D<int>;
extern template class Geometry2D<float>;
extern template class Geometry2D<double>;

} // namespace pz
