#pragma once
// pz::Geometry3D<T>: stateless geometry in three dimensions over int, float and double: points,
// lines and segments, planes, rays against spheres and boxes, convex polygons, greedy
// simplification, box distances and Bezier points. Zero tests use 1e-9 (double), 1e-5 (float) and
// 1 (int, so |v| < 1 passes only 0 and |v| <= 1 passes -1, 0 and 1). The int instance computes in
// 32 bits without fixed point: ratios are integer divisions, roots and double parameters are
// truncated where they become coordinates. Nothing divides by zero: a degenerate segment (a = b)
// stands for the point a, and a zero direction misses.
#include <Platform/Math/Plane.h>
#include <Platform/Types.h>

namespace pz {

template <class T> class Geometry3D {
public:
    Geometry3D() = delete;

    // Codes of PointInSegmentEnv.
    enum {
        OutsideSegmentEnv = 0,
        InsideSegmentEnv = 1,
        AtSegmentStart = 2,
        AtSegmentEnd = 3,
    };
    // Codes of PointPositionToPlane.
    enum {
        OnPlane = 0,
        InFrontOfPlane = 1, // the side the normal points to
        BehindPlane = 2,
    };

    // ---- Points ----

    // |b - a| (int: the truncated root of the 32-bit sum).
    static T Distance(const Vec3<T>& a, const Vec3<T>& b);
    static T SquareDistance(const Vec3<T>& a, const Vec3<T>& b);
    // |dx| + |dy| + |dz|.
    static T ManDistance(const Vec3<T>& a, const Vec3<T>& b);
    // SquareDistance(a, b) <= tol * tol.
    static bool CloseTo(const Vec3<T>& a, const Vec3<T>& b, T tol);

    // ---- Lines and segments ----

    // a + (b - a) * t, not clamped; t in double (int: a + trunc((b - a) * t)).
    static Vec3<T> SegmentPoint(const Vec3<T>& a, const Vec3<T>& b, double t);
    // a + (b - a) * num / den, the product formed first; den = 0 gives a.
    static Vec3<T> SegmentPoint(const Vec3<T>& a, const Vec3<T>& b, T num, T den);
    // The point of segment a-b nearest to p (int: only a or b, the parameter being whole); a = b gives a.
    static Vec3<T> SegmentPoint(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p);
    // The projection of p on the line through a and b (int: a + k (b - a) for a whole k); a = b gives a.
    static Vec3<T> LinePoint(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p);
    // 0 when p lies outside the box spanned by a and b, else 2 when p = a, 3 when p = b, else 1.
    static int PointInSegmentEnv(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p);
    // Each component of (b - a) x (p - a) within tol: tol scales with |b - a|, it is no distance.
    static bool FastPointOnLine(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, T tol);
    static T DistanceToLine(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p);
    static bool PointOnLine(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, T tol);
    static T DistanceToSegment(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p);
    // Within tol of the line and inside the box spanned by a and b, ends included.
    static bool PointOnSegment(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, T tol);

    // ---- Planes ----

    // The sign of the plane's GetDistance, without tolerance.
    static int PointPositionToPlane(const Plane<T>& plane, const Vec3<T>& p);
    // The crossing of the line through a and b; parallel (|normal·(b - a)| < eps) gives false and
    // leaves out alone.
    static bool PlaneIntersectLine(const Plane<T>& plane, const Vec3<T>& a, const Vec3<T>& b, Vec3<T>& out);
    // As PlaneIntersectLine, true only when the crossing lies on the segment, ends included; a
    // segment that stops short still writes the line's crossing to out.
    static bool PlaneIntersectSegment(const Plane<T>& plane, const Vec3<T>& a, const Vec3<T>& b, Vec3<T>& out);

    // ---- Rays, spheres and boxes ----

    // The count (0, 1 or 2) of points ahead of the origin where the ray meets the sphere, written
    // to hits (room for two) in increasing order; from inside, only the exit. Computed in double;
    // a zero direction gives count 0 and false.
    static bool RaySphereIntersection(const Vec3<T>& origin, const Vec3<T>& dir, const Vec3<T>& center, T radius,
                                      int& count, Vec3<T>* hits);
    // The nearest point (the first found with bFirstHit) where the ray enters the box through a
    // face it starts outside of. An origin strictly inside is a hit at the origin itself; without
    // a hit, hit is (0, 0, 0).
    static bool RayAABoxIntersection(const Vec3<T>& origin, const Vec3<T>& dir, const Vec3<T>& boxMin,
                                     const Vec3<T>& boxMax, Vec3<T>& hit, bool bFirstHit);
    // (r1 + r2)^2 >= |c2 - c1|^2: touching or overlapping.
    static bool TestSphereIntersection(const Vec3<T>& c1, T r1, const Vec3<T>& c2, T r2);

    // ---- Polygons and polylines ----

    // The angles p sees the edges under add up to 2 pi (within 0.01), or p is a vertex; n = 0 is
    // false. The cosines are clamped into [-1, 1] (int: the length product formed in 64 bits).
    static bool PointInConvexPolygon(const Vec3<T>* pts, unsigned int n, const Vec3<T>& p);
    // No two turns of opposite sense in (x, y) (bXY) or (x, z); turns within eps count as none.
    // n = 0 is true and reads nothing.
    static bool IsPolygonConvex(Vec3<T>* pts, unsigned int n, bool bXY);
    // Greedy, in place: drops each middle point within tol of the chord of its neighbours, keeping
    // the ends; n below 3 changes nothing.
    static void Generalize(Vec3<T>* pts, unsigned int& n, T tol);

    // ---- Boxes and curves ----

    // The squared distance from p to the box, 0 inside; nearest (may be null) gets the box's
    // nearest point.
    static T SqrDistanceToBox(Vec3<T> p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ, Vec3<T>* nearest);
    static T DistanceToBox(Vec3<T> p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ, Vec3<T>* nearest);
    // de Casteljau over at most six points, each level rounded to T; more than six asserts
    // "nPoints <= 6" and repeats the sixth; no point gives (0, 0, 0).
    static Vec3<T> BezierPoint(const Vec3<T>* pts, byte nPoints, double t);
    // The cubic through pts[0] to pts[3], the weights in double.
    static Vec3<T> CubicBezierPoint(const Vec3<T>* pts, double t);
};

extern template class Geometry3D<int>;
extern template class Geometry3D<float>;
extern template class Geometry3D<double>;

} // namespace pz
