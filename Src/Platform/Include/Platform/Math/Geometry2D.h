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

    // The crossing of the lines a-b and c-d; false, and out untouched, when they are parallel.
    static bool LinesIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d,
                                  Vec2<T>& out);
    // OnFirstSegment and OnSecondSegment for the segments the crossing lies on, ParallelSegments alone
    // when the lines do not cross (int: parameters from -1 to 2 count as on the segment).
    static int SegmentsIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d);
    // As above, and the crossing of the lines is written unless the result is ParallelSegments (int:
    // the flags tell whether the rounded crossing lies in each segment's bounding box).
    static int SegmentsIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d,
                                    Vec2<T>& out);
    // The crossing with the horizontal line at y: false when the segment is parallel to it or does not
    // reach it (out untouched), or with checkRange when it lies outside x1..x2 (out written).
    static bool SegmentIntersectionWithHorizontal(const Vec2<T>& a, const Vec2<T>& b, T y, T x1, T x2,
                                                  Vec2<T>& out, bool checkRange);
    // The same for the vertical line at x and the range y1..y2.
    static bool SegmentIntersectionWithVertical(const Vec2<T>& a, const Vec2<T>& b, T x, T y1, T y2,
                                                Vec2<T>& out, bool checkRange);

    // Turns point about centre, counter-clockwise for a positive angle (radians).
    static void Rotate(Vec2<T>& point, double angle, const Vec2<T>& centre);
    // The same with the angle's sine and cosine given.
    static void Rotate(Vec2<T>& point, double sine, double cosine, const Vec2<T>& centre);
    // Scales point's offset from centre by factors[0] in x and factors[1] in y; null changes nothing.
    static void Scale(Vec2<T>& point, const double* factors, const Vec2<T>& centre);
    static void ScaleX(Vec2<T>& point, double factor, const Vec2<T>& centre);
    static void ScaleY(Vec2<T>& point, double factor, const Vec2<T>& centre);
    // Moves point by offset[0], offset[1] (int: each rounded half away from zero); null changes nothing.
    static void Translate(Vec2<T>& point, const double* offset);

    // centre + radius * (cos angle, sin angle).
    static Vec2<T> CirclePoint(const Vec2<T>& centre, T radius, double angle);
    // Distance(centre, p) <= radius; a negative radius holds no point.
    static bool PointInCircle(const Vec2<T>& centre, T radius, const Vec2<T>& p);
    // |Distance(centre, p) - radius| <= tolerance.
    static bool PointOnCircle(const Vec2<T>& centre, T radius, const Vec2<T>& p, T tolerance);

    // ---- Polylines and point sets ----
};

// ---- int instance: points, segments and lines ----

template <> Geometry2D<int>::TDistance Geometry2D<int>::Distance(const Vec2<int>& a, const Vec2<int>& b);
template <>
Geometry2D<int>::TSquareDistance Geometry2D<int>::SquareDistance(const Vec2<int>& a, const Vec2<int>& b);
template <> Geometry2D<int>::TManDistance Geometry2D<int>::ManDistance(const Vec2<int>& a, const Vec2<int>& b);
template <> bool Geometry2D<int>::CloseTo(const Vec2<int>& a, const Vec2<int>& b, int tolerance);

// ---- int instance: intersections, transformations and circles ----

template <>
bool Geometry2D<int>::LinesIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                        const Vec2<int>& d, Vec2<int>& out);
template <>
int Geometry2D<int>::SegmentsIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                          const Vec2<int>& d);
template <>
int Geometry2D<int>::SegmentsIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                          const Vec2<int>& d, Vec2<int>& out);
template <>
bool Geometry2D<int>::SegmentIntersectionWithHorizontal(const Vec2<int>& a, const Vec2<int>& b, int y, int x1,
                                                        int x2, Vec2<int>& out, bool checkRange);
template <>
bool Geometry2D<int>::SegmentIntersectionWithVertical(const Vec2<int>& a, const Vec2<int>& b, int x, int y1,
                                                      int y2, Vec2<int>& out, bool checkRange);
template <> void Geometry2D<int>::Rotate(Vec2<int>& point, double sine, double cosine, const Vec2<int>& centre);
template <> void Geometry2D<int>::Scale(Vec2<int>& point, const double* factors, const Vec2<int>& centre);
template <> void Geometry2D<int>::ScaleX(Vec2<int>& point, double factor, const Vec2<int>& centre);
template <> void Geometry2D<int>::ScaleY(Vec2<int>& point, double factor, const Vec2<int>& centre);
template <> void Geometry2D<int>::Translate(Vec2<int>& point, const double* offset);
template <> Vec2<int> Geometry2D<int>::CirclePoint(const Vec2<int>& centre, int radius, double angle);
template <>
bool Geometry2D<int>::PointOnCircle(const Vec2<int>& centre, int radius, const Vec2<int>& p, int tolerance);

// ---- int instance: polylines and point sets ----

extern template class Geometry2D<int>;
extern template class Geometry2D<float>;
extern template class Geometry2D<double>;

} // namespace pz
