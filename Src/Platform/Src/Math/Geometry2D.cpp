// pz::Geometry2D<T>: the common template (float and double, and the int members that follow the
// floating-point formulas) and its three instances.
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/System.h>

#include "Geometry2DScan.h"
#include "MathKinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace g2d_points {

// The zero test of a cross product (int: exact).
template <class T> inline bool NearZero(T v);
template <> inline bool NearZero(int v) { return v == 0; }
template <> inline bool NearZero(float v) { return std::fabs(v) < 1e-5f; }
template <> inline bool NearZero(double v) { return std::fabs(v) < 1e-9; }

// tolerance^2 in the squared-distance type (int: formed in 64 bits, compared unsigned).
template <class T> inline typename Geometry2D<T>::TSquareDistance SquareTolerance(T t) { return t * t; }
template <> inline uint64 SquareTolerance(int t) { return uint64(int64(t) * t); }

// b - a in T (wrapping for int), then in double.
template <class T> inline double Delta(T b, T a) { return double(vec_detail::Ops<T>::Sub(b, a)); }

} // namespace g2d_points

template <class T> Vec2<T> Geometry2D<T>::SegmentPoint(const Vec2<T>& a, const Vec2<T>& b, float ratio)
{
    const T r = T(ratio);
    return Vec2<T>(a.x + (b.x - a.x) * r, a.y + (b.y - a.y) * r);
}

template <class T> Vec2<T> Geometry2D<T>::SegmentPoint(const Vec2<T>& a, const Vec2<T>& b, T distance, T length)
{
    return Vec2<T>(a.x + (b.x - a.x) * distance / length, a.y + (b.y - a.y) * distance / length);
}

template <class T>
Vec2<T> Geometry2D<T>::SegmentPoint(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, bool* inside)
{
    const Vec2<T> d = b - a;
    const T g = d.x * d.x + d.y * d.y;
    if (g == 0)
        return a;
    const T h = d.x * (p.x - a.x) + d.y * (p.y - a.y);
    if (inside)
        *inside = h >= 0 && h <= g;
    const T t = h / g;
    if (t < 0)
        return a;
    if (t > 1)
        return a + d;
    return a + d * t;
}

template <class T> double Geometry2D<T>::SegmentPointRatio(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p)
{
    const T dx = b.x - a.x;
    const T dy = b.y - a.y;
    const T g = dx * dx + dy * dy;
    if (g == 0)
        return 0.0;
    const T h = dx * (p.x - a.x) + dy * (p.y - a.y);
    const double t = double(h) / double(g);
    return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
}

template <class T> Vec2<T> Geometry2D<T>::LinePoint(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p)
{
    const Vec2<T> d = b - a;
    const T g = d.x * d.x + d.y * d.y;
    if (g == 0)
        return a;
    const T h = d.x * (p.x - a.x) + d.y * (p.y - a.y);
    return a + d * (h / g);
}

template <class T>
typename Geometry2D<T>::TDistance Geometry2D<T>::DistanceToLine(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p)
{
    return Distance(p, LinePoint(a, b, p));
}

template <class T>
typename Geometry2D<T>::TDistance Geometry2D<T>::DistanceToSegment(const Vec2<T>& a, const Vec2<T>& b,
                                                                   const Vec2<T>& p)
{
    return Distance(p, SegmentPoint(a, b, p));
}

template <class T>
typename Geometry2D<T>::TSquareDistance Geometry2D<T>::SquareDistanceToSegment(const Vec2<T>& a, const Vec2<T>& b,
                                                                               const Vec2<T>& p)
{
    return SquareDistance(p, SegmentPoint(a, b, p));
}

template <class T> bool Geometry2D<T>::PointOnLine(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T tolerance)
{
    // int: a negative tolerance becomes a huge unsigned one, as every int tolerance does.
    return DistanceToLine(a, b, p) <= TDistance(tolerance);
}

template <class T>
bool Geometry2D<T>::PointOnSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T tolerance)
{
    const Vec2<T> q = LinePoint(a, b, p);
    // The query point itself, not its projection, must lie in the segment's box.
    if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x))
        return false;
    if (p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y))
        return false;
    return SquareDistance(q, p) <= g2d_points::SquareTolerance(tolerance);
}

template <class T> int Geometry2D<T>::PointInSegmentEnv(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p)
{
    return math_detail::PointInSegmentBox<2>(a, b, p);
}

template <class T> int Geometry2D<T>::PointPositionToLine(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p)
{
    const T v = (b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y);
    if (g2d_points::NearZero(v))
        return OnLine;
    return v < 0 ? LeftOfLine : RightOfLine;
}

template <class T> Vec2<T> Geometry2D<T>::PerpendicularDirection(const Vec2<T>& a, const Vec2<T>& b, bool clockwise)
{
    Vec2<T> u = b - a;
    u.Normalize();
    return clockwise ? Vec2<T>(u.y, -u.x) : Vec2<T>(-u.y, u.x);
}

namespace g2d_points {

// The segment offset: s * |dy| * distance / length across x, |dx| * distance / length up y, with
// s = +1 only when dx and dy have strictly opposite signs; `side` is +1 above, -1 below.
template <class T>
inline void OffsetSegment(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& a2, Vec2<T>& b2, T distance, T length, T side)
{
    if (length == 0)
        length = Geometry2D<T>::Distance(a, b);
    const T dx = b.x - a.x;
    const T dy = b.y - a.y;
    const T qx = std::fabs(dy) * distance / length;
    const T qy = std::fabs(dx) * distance / length;
    const T s = (dx > 0 && dy < 0) || (dx < 0 && dy > 0) ? T(1) : T(-1);
    a2 = Vec2<T>(a.x + side * s * qx, a.y + side * qy);
    b2 = Vec2<T>(b.x + side * s * qx, b.y + side * qy);
}

// p moved perpendicular to a-b; side +1 above, -1 below. a == b is reported in the name of the
// caller (its compiler texts and line).
template <class T>
inline Vec2<T> OffsetPoint(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T distance, T length, T side,
                           const char* pretty, const char* function, int line)
{
    if (a == b)
        System::Assert(false, "v.x != 0 || v.y != 0", ConvertFuncName(pretty, function), __FILE__, line);
    if (length == 0)
        length = Geometry2D<T>::Distance(a, b);
    const T ux = (b.x - a.x) / length;
    const T uy = (b.y - a.y) / length;
    if (ux != 0) {
        // (-uy, ux) is the normal with a positive y part when b lies to the right of a.
        const T n = b.x > a.x ? side : -side;
        return Vec2<T>(p.x - n * uy * distance, p.y + n * ux * distance);
    }
    return Vec2<T>(uy >= 0 ? p.x + side * distance : p.x - side * distance, p.y);
}

} // namespace g2d_points

template <class T>
void Geometry2D<T>::TranslateSegmentAbove(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& a2, Vec2<T>& b2, T distance,
                                          T length)
{
    g2d_points::OffsetSegment(a, b, a2, b2, distance, length, T(1));
}

template <class T>
void Geometry2D<T>::TranslateSegmentBelow(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& a2, Vec2<T>& b2, T distance,
                                          T length)
{
    g2d_points::OffsetSegment(a, b, a2, b2, distance, length, T(-1));
}

template <class T>
Vec2<T> Geometry2D<T>::TranslatePointAboveSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T distance,
                                                  T length)
{
    return g2d_points::OffsetPoint(a, b, p, distance, length, T(1), __PRETTY_FUNCTION__, __FUNCTION__, __LINE__);
}

template <class T>
Vec2<T> Geometry2D<T>::TranslatePointBelowSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T distance,
                                                  T length)
{
    return g2d_points::OffsetPoint(a, b, p, distance, length, T(-1), __PRETTY_FUNCTION__, __FUNCTION__, __LINE__);
}

template <class T> double Geometry2D<T>::SegmentAngle(const Vec2<T>& a, const Vec2<T>& b)
{
    return std::atan2(g2d_points::Delta(b.y, a.y), g2d_points::Delta(b.x, a.x));
}

namespace g2d_points {

// The arms p1->p0 and p1->p2 in double, their cross and dot products and the product of their lengths.
template <class T> struct Arms {
    Arms(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2)
        : ux(Delta(p0.x, p1.x)), uy(Delta(p0.y, p1.y)), vx(Delta(p2.x, p1.x)), vy(Delta(p2.y, p1.y)),
          norm(std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy)))
    {
    }
    double ux, uy, vx, vy, norm;
};

} // namespace g2d_points

template <class T> double Geometry2D<T>::PolyPointAngle_Sin(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2)
{
    const g2d_points::Arms<T> m(p0, p1, p2);
    return (m.ux * m.vy - m.vx * m.uy) / m.norm;
}

template <class T> double Geometry2D<T>::PolyPointAngle_Cos(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2)
{
    const g2d_points::Arms<T> m(p0, p1, p2);
    return (m.ux * m.vx + m.uy * m.vy) / m.norm;
}

// ---- Intersections, transformations and circles ----

namespace {

// Zero tests of denominators, and the slack of segment parameters, for the floating instances.
template <class T> constexpr T kZeroEps = T(1e-9);
template <> constexpr float kZeroEps<float> = 1e-5f;

// The denominator and the two numerators of the crossing of a-b and c-d, formed in T: the crossing
// is a + (b - a) numA / den = c + (d - c) numC / den.
template <class T> struct SegmentCrossing {
    T den, numA, numC;
    bool Parallel() const { return std::fabs(den) < kZeroEps<T>; }
};

template <class T>
SegmentCrossing<T> CrossSegments(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d)
{
    const T dx = b.x - a.x, dy = b.y - a.y;
    const T ex = d.x - c.x, ey = d.y - c.y;
    const T acx = a.x - c.x, acy = a.y - c.y;
    return {dx * ey - dy * ex, acy * ex - ey * acx, dx * acy - dy * acx};
}

// The flags of SegmentsIntersection from the parameters on a-b and c-d (float: compared in double).
template <class T> int CrossingFlags(const SegmentCrossing<T>& k)
{
    const double eps = kZeroEps<T>;
    const double ta = double(k.numA) / double(k.den);
    const double tc = double(k.numC) / double(k.den);
    return (ta >= -eps && ta <= 1.0 + eps ? Geometry2D<T>::OnFirstSegment : 0) |
           (tc >= -eps && tc <= 1.0 + eps ? Geometry2D<T>::OnSecondSegment : 0);
}

template <class T>
void CrossingPoint(const Vec2<T>& a, const Vec2<T>& b, const SegmentCrossing<T>& k, Vec2<T>& out)
{
    const double t = double(k.numA) / double(k.den);
    out.x = T(double(a.x) * (1.0 - t) + double(b.x) * t);
    out.y = T(double(a.y) * (1.0 - t) + double(b.y) * t);
}

// The crossing of a-b with the line on which coordinate `fixed` (0 = x, 1 = y) is v; the other
// coordinate is interpolated in T and, with checkRange, tested against lo..hi in either order.
template <class T>
bool AxisCrossing(const Vec2<T>& a, const Vec2<T>& b, int fixed, T v, T lo, T hi, Vec2<T>& out, bool checkRange)
{
    const int other = 1 - fixed;
    const T af = a[fixed], bf = b[fixed];
    if ((v > af && v > bf) || (v < af && v < bf) || std::fabs(bf - af) < kZeroEps<T>)
        return false;
    const T w = ((v - af) * b[other] + (bf - v) * a[other]) / (bf - af);
    out[fixed] = v;
    out[other] = w;
    return !checkRange || (w >= std::min(lo, hi) && w <= std::max(lo, hi));
}

// c + (v - c) f in double, stored as T.
template <class T> T ScaleCoord(T v, T c, double f)
{
    return T(double(c) + (double(v) - double(c)) * f);
}

} // namespace

template <class T>
bool Geometry2D<T>::LinesIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d,
                                      Vec2<T>& out)
{
    const SegmentCrossing<T> k = CrossSegments(a, b, c, d);
    if (k.Parallel())
        return false;
    CrossingPoint(a, b, k, out);
    return true;
}

template <class T>
int Geometry2D<T>::SegmentsIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d)
{
    const SegmentCrossing<T> k = CrossSegments(a, b, c, d);
    return k.Parallel() ? int(ParallelSegments) : CrossingFlags(k);
}

template <class T>
int Geometry2D<T>::SegmentsIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d,
                                        Vec2<T>& out)
{
    const SegmentCrossing<T> k = CrossSegments(a, b, c, d);
    if (k.Parallel())
        return ParallelSegments;
    CrossingPoint(a, b, k, out);
    return CrossingFlags(k);
}

template <class T>
bool Geometry2D<T>::SegmentIntersectionWithHorizontal(const Vec2<T>& a, const Vec2<T>& b, T y, T x1, T x2,
                                                      Vec2<T>& out, bool checkRange)
{
    return AxisCrossing(a, b, 1, y, x1, x2, out, checkRange);
}

template <class T>
bool Geometry2D<T>::SegmentIntersectionWithVertical(const Vec2<T>& a, const Vec2<T>& b, T x, T y1, T y2,
                                                    Vec2<T>& out, bool checkRange)
{
    return AxisCrossing(a, b, 0, x, y1, y2, out, checkRange);
}

template <class T> void Geometry2D<T>::Rotate(Vec2<T>& point, double angle, const Vec2<T>& centre)
{
    Rotate(point, std::sin(angle), std::cos(angle), centre);
}

template <class T> void Geometry2D<T>::Rotate(Vec2<T>& point, double sine, double cosine, const Vec2<T>& centre)
{
    const double dx = double(point.x) - double(centre.x);
    const double dy = double(point.y) - double(centre.y);
    point.x = T(double(centre.x) + cosine * dx - sine * dy);
    point.y = T(double(centre.y) + sine * dx + cosine * dy);
}

template <class T> void Geometry2D<T>::Scale(Vec2<T>& point, const double* factors, const Vec2<T>& centre)
{
    if (!factors)
        return;
    point.x = ScaleCoord(point.x, centre.x, factors[0]);
    point.y = ScaleCoord(point.y, centre.y, factors[1]);
}

template <class T> void Geometry2D<T>::ScaleX(Vec2<T>& point, double factor, const Vec2<T>& centre)
{
    point.x = ScaleCoord(point.x, centre.x, factor);
}

template <class T> void Geometry2D<T>::ScaleY(Vec2<T>& point, double factor, const Vec2<T>& centre)
{
    point.y = ScaleCoord(point.y, centre.y, factor);
}

template <class T> void Geometry2D<T>::Translate(Vec2<T>& point, const double* offset)
{
    if (!offset)
        return;
    // float adds the offsets rounded to float, in float.
    point.x += T(offset[0]);
    point.y += T(offset[1]);
}

template <class T> Vec2<T> Geometry2D<T>::CirclePoint(const Vec2<T>& centre, T radius, double angle)
{
    const double r = radius;
    return Vec2<T>(T(double(centre.x) + r * std::cos(angle)), T(double(centre.y) + r * std::sin(angle)));
}

template <class T> bool Geometry2D<T>::PointInCircle(const Vec2<T>& centre, T radius, const Vec2<T>& p)
{
    // The int distance is unsigned: a negative radius must not wrap to a huge one.
    return radius >= 0 && Distance(centre, p) <= TDistance(radius);
}

template <class T>
bool Geometry2D<T>::PointOnCircle(const Vec2<T>& centre, T radius, const Vec2<T>& p, T tolerance)
{
    return std::fabs(Distance(centre, p) - radius) <= tolerance;
}


// ---- Polylines and point sets ----

namespace g2d_points {

// lo - tol <= v < hi + tol, with lo <= hi (int: in 64 bits, so a wide tolerance cannot wrap).
inline bool InSpan(float v, float lo, float hi, float tol) { return lo - tol <= v && v < hi + tol; }
inline bool InSpan(double v, double lo, double hi, double tol) { return lo - tol <= v && v < hi + tol; }
inline bool InSpan(int v, int lo, int hi, int tol) { return int64(lo) - tol <= v && v < int64(hi) + tol; }

// The envelope of a and b with its two-corner ordering, and the half-open point test widened by tol.
template <class T> inline bool InSegmentEnvelope(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T tol)
{
    return InSpan(p.x, std::min(a.x, b.x), std::max(a.x, b.x), tol) &&
           InSpan(p.y, std::min(a.y, b.y), std::max(a.y, b.y), tol);
}

// The step of the polyline scans: the nearest point of a segment and its squared distance.
template <class T> inline auto NearestStep(const Vec2<T>& position)
{
    return [&position](const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& q) {
        q = Geometry2D<T>::SegmentPoint(a, b, position);
        return Geometry2D<T>::SquareDistance(position, q);
    };
}

// Walked lengths of MiddlePoint; int sums them in 64 bits, so a long polyline cannot wrap.
template <class T> struct Walk {
    using Length = T;
    static T Half(T sum) { return sum * T(0.5); }
};
template <> struct Walk<int> {
    using Length = int64;
    static int64 Half(int64 sum) { return sum / 2; }
};

} // namespace g2d_points

template <class T>
Vec2<T> Geometry2D<T>::PolylinePoint(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& position,
                                     unsigned int* segment, bool closed)
{
    return g2d_scan::PolylinePoint(vertices, count, segment, closed, std::numeric_limits<TSquareDistance>::max(),
                                   g2d_points::NearestStep(position));
}

template <class T>
typename Geometry2D<T>::PNearestPoint Geometry2D<T>::PolylinePoint(const Vec2<T>* vertices, unsigned int count,
                                                                   const Vec2<T>& position, TPolylineFilter filter,
                                                                   unsigned int* segment, bool closed)
{
    return g2d_scan::FilteredPolylinePoint(vertices, count, filter, segment, closed, g2d_points::NearestStep(position));
}

template <class T>
bool Geometry2D<T>::PointOnPolyline(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& position, T tolerance)
{
    const TSquareDistance limit = g2d_points::SquareTolerance(tolerance);
    for (unsigned int k = 0; k + 1 < count; ++k) {
        if (!g2d_points::InSegmentEnvelope(vertices[k], vertices[k + 1], position, tolerance))
            continue;
        if (SquareDistance(position, SegmentPoint(vertices[k], vertices[k + 1], position)) <= limit)
            return true;
    }
    return false;
}

template <class T>
Vec2<T> Geometry2D<T>::MiddlePoint(const Vec2<T>* vertices, unsigned int count, unsigned int* segment)
{
    using Walk = g2d_points::Walk<T>;
    using Length = typename Walk::Length;
    if (count < 2)
        return Vec2<T>();
    // The walker with the shorter walked length steps next, ties to the front one.
    Length front = 0, back = 0, lastFront = 0, lastBack = 0;
    unsigned int f = 0, m = count - 1;
    while (f != m) {
        if (front <= back) {
            lastFront = Length(Distance(vertices[f], vertices[f + 1]));
            front += lastFront;
            ++f;
        } else {
            lastBack = Length(Distance(vertices[m], vertices[m - 1]));
            back += lastBack;
            --m;
        }
    }
    const Length half = Walk::Half(front + back);
    if (front > back) {
        if (segment)
            *segment = m - 1;
        return SegmentPoint(vertices[m], vertices[m - 1], T(front - half), T(lastFront));
    }
    // The back walker never moved: the polyline has length 0 (or NaN coordinates), and there is no
    // segment beyond the last vertex to measure along.
    if (m == count - 1) {
        if (segment)
            *segment = 0;
        return vertices[0];
    }
    if (segment)
        *segment = m;
    return SegmentPoint(vertices[m], vertices[m + 1], T(half - front), T(lastBack));
}

template <class T> unsigned int Geometry2D<T>::FindPoint(const Vec2<T>* points, unsigned int count, Vec2<T> point)
{
    for (unsigned int i = 0; i < count; ++i)
        if (points[i] == point)
            return i;
    return 0xFFFFFFFFu;
}

template <class T>
Vec2<T> Geometry2D<T>::PointsPoint(const Vec2<T>* points, unsigned int count, const Vec2<T>& position,
                                   unsigned int* index)
{
    if (count == 0)
        return Vec2<T>();
    unsigned int found = 0;
    TDistance bestDistance = Distance(points[0], position);
    for (unsigned int i = 1; i < count; ++i) {
        const TDistance d = Distance(points[i], position);
        if (d < bestDistance) {
            bestDistance = d;
            found = i;
        }
    }
    if (index)
        *index = found;
    return points[found];
}

template <class T>
bool Geometry2D<T>::PointInPoints(const Vec2<T>* points, unsigned int count, const Vec2<T>& position, T tolerance)
{
    for (unsigned int i = 0; i < count; ++i)
        if (CloseTo(points[i], position, tolerance))
            return true;
    return false;
}

// ---- Polygon measures and point in polygon ----

namespace g2d_poly {

// The arithmetic of ring sums. float and double form each cross term in T; int forms it from two
// 64-bit products (each within 2^62, so their difference fits) and adds terms in unsigned 64
// bits, so that a sum beyond the engine's range wraps instead of overflowing.
template <class T> struct Ring {
    using Term = T;          // a cross term, and the triangulation's sums
    using Wide = double;     // the measures' sums: the terms widened to double
    static double Half(double s) { return s * 0.5; }
    static T Abs(T s) { return std::fabs(s); }
};
template <> struct Ring<int> {
    using Term = uint64;
    using Wide = uint64;
    static double Half(uint64 s) { return double(int64(s) / 2); }
    static uint64 Abs(uint64 s) { return int64(s) < 0 ? 0 - s : s; }
};

// x_a y_b - x_b y_a.
template <class T> inline T Cross(const Vec2<T>& a, const Vec2<T>& b) { return a.x * b.y - b.x * a.y; }
inline uint64 Cross(const Vec2<int>& a, const Vec2<int>& b)
{
    return uint64(int64(a.x) * b.y - int64(b.x) * a.y);
}

template <class S, class T> inline void AddPath(S& s, const Vec2<T>* p, unsigned int from, unsigned int to)
{
    for (unsigned int i = from; i + 1 < to; ++i)
        s += S(Cross(p[i], p[i + 1]));
}

// The shoelace sum of p[0 .. n - 1] without p[skip] (none when skip >= n), added in ring order with
// the closing edge last; n - (skip < n) must be at least 2.
template <class S, class T> S RingSum(const Vec2<T>* p, unsigned int n, unsigned int skip)
{
    S s = S(0);
    if (skip == 0) {
        AddPath(s, p, 1, n);
        s += S(Cross(p[n - 1], p[1]));
    } else if (skip >= n - 1) {
        const unsigned int m = skip == n - 1 ? n - 1 : n;
        AddPath(s, p, 0, m);
        s += S(Cross(p[m - 1], p[0]));
    } else {
        AddPath(s, p, 0, skip);
        s += S(Cross(p[skip - 1], p[skip + 1]));
        AddPath(s, p, skip + 1, n);
        s += S(Cross(p[n - 1], p[0]));
    }
    return s;
}

// The centroid's arithmetic: float and double in T, int in double with the quotients truncated.
template <class T> struct Centroid {
    using K = T;
    static T Store(T v) { return v; }
};
template <> struct Centroid<int> {
    using K = double;
    static int Store(double v) { return math_detail::TruncSaturated<int>(v); }
};

// The vertex mean's sums: in T, int in 64 bits (nPts * 2^31 stays below 2^63).
template <class T> struct Mean {
    using Sum = T;
};
template <> struct Mean<int> {
    using Sum = int64;
};

// Whether the edge i-j, which meets the horizontal through p, crosses it strictly right of p.x.
template <class T> inline bool CrossesRight(const Vec2<T>& i, const Vec2<T>& j, const Vec2<T>& p)
{
    return ((j.x - i.x) * (p.y - i.y)) / (j.y - i.y) + i.x > p.x;
}
// int: 32-bit differences (y_j != y_i, so the wrapped divisor is not 0), a 64-bit product within
// 2^62 and a quotient truncated toward zero.
inline bool CrossesRight(const Vec2<int>& i, const Vec2<int>& j, const Vec2<int>& p)
{
    using O = vec_detail::Ops<int>;
    const int64 q = int64(O::Sub(j.x, i.x)) * O::Sub(p.y, i.y) / O::Sub(j.y, i.y);
    return q + i.x > p.x;
}

// The band's offsets: in T, int in float.
template <class T> struct Band {
    using F = T;
    static Vec2<T> Offset(const Vec2<T>& p, T ox, T oy) { return Vec2<T>(p.x + ox, p.y + oy); }
};
template <> struct Band<int> {
    using F = float;
    // Half away from zero in float, saturated, then added as engine coordinates add.
    static int Round(float v)
    {
        const float r = v >= 0.0f ? v + 0.5f : v - 0.5f;
        if (!(r == r))
            return 0;
        return r >= 2147483648.0f ? std::numeric_limits<int>::max()
                                  : r <= -2147483648.0f ? std::numeric_limits<int>::min() : int(r);
    }
    static Vec2<int> Offset(const Vec2<int>& p, float ox, float oy)
    {
        using O = vec_detail::Ops<int>;
        return Vec2<int>(O::Add(p.x, Round(ox)), O::Add(p.y, Round(oy)));
    }
};

} // namespace g2d_poly

template <class T> double Geometry2D<T>::SignedPolygonArea(const Vec2<T>* pPolygon, unsigned int nPts)
{
    using R = g2d_poly::Ring<T>;
    if (nPts < 3 || !pPolygon)
        return 0.0;
    return R::Half(g2d_poly::RingSum<typename R::Wide>(pPolygon, nPts, nPts));
}

template <class T> double Geometry2D<T>::PolygonArea(const Vec2<T>* pPolygon, unsigned int nPts)
{
    return std::fabs(SignedPolygonArea(pPolygon, nPts));
}

template <class T> bool Geometry2D<T>::PolygonOrientation(const Vec2<T>* pPolygon, unsigned int nPts)
{
    return SignedPolygonArea(pPolygon, nPts) >= 0.0;
}

template <class T> bool Geometry2D<T>::PolygonCentroid(const Vec2<T>* pPolygon, unsigned int nPts, Vec2<T>& centroid)
{
    using C = g2d_poly::Centroid<T>;
    using K = typename C::K;
    using O = vec_detail::Ops<T>;
    if (nPts < 3 || !pPolygon)
        return false;
    K a = K(0), sx = K(0), sy = K(0);
    // The closing edge comes first: j trails i by one around the ring.
    for (unsigned int i = 0, j = nPts - 1; i < nPts; j = i++) {
        const Vec2<T>& pj = pPolygon[j];
        const Vec2<T>& pi = pPolygon[i];
        const K c = K(pj.x) * K(pi.y) - K(pi.x) * K(pj.y);
        a += c;
        sx += K(O::Add(pj.x, pi.x)) * c;
        sy += K(O::Add(pj.y, pi.y)) * c;
    }
    if (a == K(0))
        return false;
    const K a3 = K(3) * a;
    centroid.Set(C::Store(sx / a3), C::Store(sy / a3));
    return true;
}

template <class T>
bool Geometry2D<T>::PolygonWeightCenter(const Vec2<T>* pPolygon, unsigned int nPts, Vec2<T>& center)
{
    using Sum = typename g2d_poly::Mean<T>::Sum;
    if (nPts < 3 || !pPolygon)
        return false;
    Sum sx = Sum(0), sy = Sum(0);
    for (unsigned int i = 0; i < nPts; ++i) {
        sx += Sum(pPolygon[i].x);
        sy += Sum(pPolygon[i].y);
    }
    const Sum n = Sum(nPts);
    center.Set(T(sx / n), T(sy / n));
    return true;
}

template <class T> bool Geometry2D<T>::PointInPolygon(const Vec2<T>* pPolygon, unsigned int nPts, const Vec2<T>& p)
{
    bool inside = false;
    if (!pPolygon)
        return inside;
    for (unsigned int i = 0, j = nPts - 1; i < nPts; j = i++) {
        const Vec2<T>& pi = pPolygon[i];
        const Vec2<T>& pj = pPolygon[j];
        // A vertex at the height of p counts as below; horizontal edges never take part.
        if (((pi.y <= p.y && p.y < pj.y) || (pj.y <= p.y && p.y < pi.y)) && g2d_poly::CrossesRight(pi, pj, p))
            inside = !inside;
    }
    return inside;
}

template <class T>
void Geometry2D<T>::ComputePolygon(const Vec2<T>* polyline, unsigned int nPts, T wx, T wy, Vec2<T>* out)
{
    using B = g2d_poly::Band<T>;
    using F = typename B::F;
    using O = vec_detail::Ops<T>;
    if (nPts < 2 || !polyline || !out)
        return;
    const F fx = F(wx), fy = F(wy);
    // The single-precision threshold in every instance, the double one included.
    const F straight = F(1e-5f);
    const auto direction = [&](unsigned int k) {
        Vec2<F> d(F(O::Sub(polyline[k + 1].x, polyline[k].x)), F(O::Sub(polyline[k + 1].y, polyline[k].y)));
        d.Normalize();
        return d;
    };
    const auto emit = [&](unsigned int k, F ox, F oy) {
        out[k] = B::Offset(polyline[k], ox, oy);
        out[2 * nPts - 1 - k] = B::Offset(polyline[k], -ox, -oy);
    };
    Vec2<F> a = direction(0);
    emit(0, fx * a.y, -fy * a.x);
    for (unsigned int k = 1; k + 1 < nPts; ++k) {
        const Vec2<F> b = direction(k);
        const F s = a.x * b.y - a.y * b.x;
        if (std::fabs(s) > straight) {
            F mx = (a.x - b.x) / s, my = (a.y - b.y) / s;
            if (std::fabs(mx) > F(2) || std::fabs(my) > F(2)) {
                if (std::fabs(mx) > std::fabs(my)) {
                    const F lim = mx > F(0) ? F(2) : F(-2);
                    my = my / mx * lim;
                    mx = lim;
                } else {
                    const F lim = my > F(0) ? F(2) : F(-2);
                    mx = mx / my * lim;
                    my = lim;
                }
            }
            emit(k, fx * mx, fy * my);
        } else {
            emit(k, fx * a.y, -fy * a.x);
        }
        a = b;
    }
    emit(nPts - 1, fx * a.y, -fy * a.x);
}

// ---- Polygon triangulation ----

namespace g2d_tri {

// The tests of the ear search: float and double against their zero tolerance, int exactly.
template <class T> struct Exact {
    static bool SameArea(T a1, T a2, T a) { return std::fabs(a1 + a2 - a) <= kZeroEps<T>; }
    static bool SamePoint(const Vec2<T>& u, const Vec2<T>& v)
    {
        return std::fabs(u.x - v.x) <= kZeroEps<T> && std::fabs(u.y - v.y) <= kZeroEps<T>;
    }
    // The side of q to the line u-v, in T.
    static int Side(const Vec2<T>& q, const Vec2<T>& u, const Vec2<T>& v)
    {
        const T s = (q.x - u.x) * (v.y - u.y) - (v.x - u.x) * (q.y - u.y);
        return (s > T(0)) - (s < T(0));
    }
};
template <> struct Exact<int> {
    // The sums wrap alike, so equal areas stay equal beyond the engine's range.
    static bool SameArea(uint64 a1, uint64 a2, uint64 a) { return a1 + a2 == a; }
    static bool SamePoint(const Vec2<int>& u, const Vec2<int>& v) { return u == v; }
    // 32-bit differences and 64-bit products, each within 2^62: the difference fits.
    static int Side(const Vec2<int>& q, const Vec2<int>& u, const Vec2<int>& v)
    {
        using O = vec_detail::Ops<int>;
        const int64 s = int64(O::Sub(q.x, u.x)) * O::Sub(v.y, u.y) - int64(O::Sub(v.x, u.x)) * O::Sub(q.y, u.y);
        return (s > 0) - (s < 0);
    }
};

// q in the bounding box of u and v, borders included.
template <class T> inline bool InEdgeBox(const Vec2<T>& q, const Vec2<T>& u, const Vec2<T>& v)
{
    return ((u.x <= q.x && q.x <= v.x) || (v.x <= q.x && q.x <= u.x)) &&
           ((u.y <= q.y && q.y <= v.y) || (v.y <= q.y && q.y <= u.y));
}

// q strictly inside the triangle in either turning sense, or on its closed boundary.
template <class T> bool InTriangle(const Vec2<T>& q, const Vec2<T>* t)
{
    using E = Exact<T>;
    const int s1 = E::Side(q, t[0], t[1]);
    if (s1 == 0 && InEdgeBox(q, t[0], t[1]))
        return true;
    const int s2 = E::Side(q, t[1], t[2]);
    if (s2 == 0 && InEdgeBox(q, t[1], t[2]))
        return true;
    if (s1 != s2)
        return false;
    const int s3 = E::Side(q, t[2], t[0]);
    if (s3 == 0 && InEdgeBox(q, t[2], t[0]))
        return true;
    return s3 == s1 && s1 != 0;
}

// The triangle cut at corner c of the current polygon of n >= 3 vertices, split along lo-hi into
// chain 1 (lo .. hi) and chain 2 (.. lo, hi ..): the chain of three vertices, chain 1 first, in
// index order, and the vertex that the other chain lacks.
struct PCandidate {
    unsigned int lo, hi, corner[3], removed;
};

inline bool Split(unsigned int n, unsigned int c, PCandidate& k)
{
    k.lo = c == 0 ? 1 : c == n - 1 ? 0 : c - 1;
    k.hi = c == 0 ? n - 1 : c == n - 1 ? n - 2 : c + 1;
    if (k.hi - k.lo == 2) {
        k.corner[0] = k.lo;
        k.corner[1] = k.lo + 1;
        k.corner[2] = k.hi;
        k.removed = k.lo + 1;
        return true;
    }
    if (k.lo + 1 + (n - k.hi) != 3)
        return false;
    // Chain 2 holds 0 .. lo and hi .. n - 1: either lo = 0 or hi = n - 1 adds the third vertex.
    if (k.lo == 0) {
        k.corner[0] = 0;
        k.corner[1] = k.hi;
        k.corner[2] = k.hi + 1;
        k.removed = k.hi + 1;
    } else {
        k.corner[0] = 0;
        k.corner[1] = 1;
        k.corner[2] = k.hi;
        k.removed = 0;
    }
    return true;
}

} // namespace g2d_tri

template <class T>
int Geometry2D<T>::Triangulate(const Vec2<T>* pPolygon, unsigned int nPts, vector<PTriangleIndex>* indices,
                               vector<Vec2<T>>* points)
{
    using R = g2d_poly::Ring<T>;
    using Area = typename R::Term;
    using E = g2d_tri::Exact<T>;
    if (nPts <= 2 || !pPolygon)
        return TriangulateTooFew;

    // One block: the current polygon, then three corners for each of the nPts - 2 triangles.
    const std::size_t maxTriangles = nPts - 2;
    vector<Vec2<T>> work;
    work.resize(nPts + 3 * maxTriangles);
    if (work.is_alloc_failed())
        return TriangulateNoMemory;
    Vec2<T>* poly = work.data();
    Vec2<T>* corners = poly + nPts;
    std::copy(pPolygon, pPolygon + nPts, poly);

    unsigned int n = nPts;
    std::size_t found = 0;
    bool stuck = false;
    while (n >= 3 && !stuck) {
        const Area whole = R::Abs(g2d_poly::RingSum<Area>(poly, n, n));
        stuck = true;
        for (unsigned int c = 0; c < n; ++c) {
            g2d_tri::PCandidate k;
            if (!g2d_tri::Split(n, c, k))
                continue;
            const Vec2<T> t[3] = {poly[k.corner[0]], poly[k.corner[1]], poly[k.corner[2]]};
            bool clear = true;
            for (unsigned int j = 0; j < n && clear; ++j)
                if (j != k.lo && j != k.hi && j != c)
                    clear = !g2d_tri::InTriangle(poly[j], t);
            if (!clear)
                continue;
            // A reflex corner's triangle lies outside the polygon and adds to the rest's area.
            const Area ear = R::Abs(g2d_poly::RingSum<Area>(t, 3, 3));
            const Area rest = R::Abs(g2d_poly::RingSum<Area>(poly, n, k.removed));
            if (!E::SameArea(ear, rest, whole))
                continue;
            std::copy(t, t + 3, corners + 3 * found);
            ++found;
            std::copy(poly + k.removed + 1, poly + n, poly + k.removed);
            --n;
            stuck = false;
            break;
        }
    }

    if (indices) {
        indices->set_alloc_failed(false);
        indices->resize(maxTriangles);
        if (indices->is_alloc_failed())
            return TriangulateNoMemory;
        // Each corner takes the index of the last input vertex equal to it.
        for (std::size_t k = 0; k < found; ++k) {
            PTriangleIndex& tri = (*indices)[k];
            unsigned int* const slot[3] = {&tri.index0, &tri.index1, &tri.index2};
            for (int m = 0; m < 3; ++m) {
                unsigned int j = nPts;
                while (j > 0 && !E::SamePoint(corners[3 * k + m], pPolygon[j - 1]))
                    --j;
                if (j > 0)
                    *slot[m] = j - 1;
            }
        }
    }
    if (points) {
        // Room for the old contents and every corner, so no append below can fail unseen.
        points->set_alloc_failed(false);
        points->reserve(points->size() + 3 * maxTriangles);
        if (points->is_alloc_failed())
            return TriangulateNoMemory;
        for (std::size_t m = 0; m < 3 * found; ++m)
            points->push_back(corners[m]);
    }
    return stuck ? TriangulateStuck : TriangulateDone;
}

template <class T>
int Geometry2D<T>::Triangulate(const Vec2<T>* pPolygon, unsigned int nPts, vector<PTriangleIndex>& indices)
{
    return Triangulate(pPolygon, nPts, &indices, nullptr);
}

template <class T>
int Geometry2D<T>::Triangulate(const Vec2<T>* pPolygon, unsigned int nPts, vector<Vec2<T>>& points)
{
    return Triangulate(pPolygon, nPts, nullptr, &points);
}

// ---- Rectangle intersection and clipping of segments and polylines ----

namespace rect_clip {

// Two crossings are one point when equal (int) or CloseTo within the instance's zero tolerance.
template <class T> inline bool Differ(const Vec2<T>& p, const Vec2<T>& q)
{
    return !Geometry2D<T>::CloseTo(p, q, kZeroEps<T>);
}
template <> inline bool Differ(const Vec2<int>& p, const Vec2<int>& q) { return p != q; }

template <class T> inline bool StrictlyInside(const Envelope<T>& e, const Vec2<T>& p)
{
    return e.left < p.x && p.x < e.right && e.top < p.y && p.y < e.bottom;
}

// v clamped into lo..hi; a NaN goes to lo, so the result is always a coordinate of the rectangle.
template <class T> inline T ClampCoord(T v, T lo, T hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }

// Where a run enters or leaves the rectangle on its way to `outside`: the first crossing, or the
// outside end clamped into the rectangle when rounding or infinities left no crossing to take.
template <class T>
inline Vec2<T> RunEnd(const Envelope<T>& e, const Vec2<T>* crossings, int n, const Vec2<T>& outside)
{
    if (n > 0)
        return crossings[0];
    return Vec2<T>(ClampCoord(outside.x, e.left, e.right), ClampCoord(outside.y, e.top, e.bottom));
}

// The segment with direction d meets the edge q -> q + edge, with r = q - a: both parameters in
// [-1e-9, 1 + 1e-9]; an edge parallel to the segment is not met.
inline bool CrossesEdge(double dx, double dy, double rx, double ry, double ex, double ey)
{
    const double den = dy * ex - dx * ey;
    if (std::fabs(den) < 1e-9)
        return false;
    const double s = (ex * ry - ey * rx) / den;
    const double t = (ry * dx - rx * dy) / den;
    constexpr double lo = -1e-9, hi = 1.0 + 1e-9;
    return s >= lo && s <= hi && t >= lo && t <= hi;
}

// Two crossings in their order from a to b: along x unless the segment is vertical; equal keys
// keep their order.
template <class T> inline void OrderAlong(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>* c)
{
    const int axis = a.x != b.x ? 0 : 1;
    const bool swap = a[axis] < b[axis] ? c[1][axis] < c[0][axis] : c[0][axis] < c[1][axis];
    if (swap)
        std::swap(c[0], c[1]);
}

} // namespace rect_clip

template <class T>
bool Geometry2D<T>::EnvelopeIntersectSegment(const Envelope<T>& envelope, const Vec2<T>& a, const Vec2<T>& b)
{
    if (envelope.PointInEnvelope(a) && envelope.PointInEnvelope(b))
        return false;
    // Top, right, bottom and left, each from its first corner to its second.
    const Vec2<T> corners[5] = {envelope.TopLeft(), envelope.TopRight(), envelope.BottomRight(),
                                envelope.BottomLeft(), envelope.TopLeft()};
    const double dx = g2d_points::Delta(b.x, a.x), dy = g2d_points::Delta(b.y, a.y);
    for (int k = 0; k < 4; ++k) {
        const Vec2<T>& q = corners[k];
        const Vec2<T>& q2 = corners[k + 1];
        if (rect_clip::CrossesEdge(dx, dy, g2d_points::Delta(q.x, a.x), g2d_points::Delta(q.y, a.y),
                                     g2d_points::Delta(q2.x, q.x), g2d_points::Delta(q2.y, q.y)))
            return true;
    }
    return false;
}

template <class T>
bool Geometry2D<T>::EnvelopeIntersectLine(const Envelope<T>& envelope, const Vec2<T>& a, const Vec2<T>& b)
{
    const Vec2<T> corners[4] = {envelope.TopLeft(), envelope.BottomLeft(), envelope.BottomRight(),
                                envelope.TopRight()};
    const int first = PointPositionToLine(a, b, corners[0]);
    for (int k = 1; k < 4; ++k)
        if (PointPositionToLine(a, b, corners[k]) != first)
            return true;
    return false;
}

template <class T>
int Geometry2D<T>::EnvelopeIntersectionWithSegment(const Envelope<T>& envelope, const Vec2<T>& a, const Vec2<T>& b,
                                                   Vec2<T>* crossings, bool& aInside, bool& bInside)
{
    const Envelope<T>& e = envelope;
    aInside = rect_clip::StrictlyInside(e, a);
    bInside = rect_clip::StrictlyInside(e, b);
    if (aInside && bInside)
        return 0;
    if ((a.x < e.left && b.x < e.left) || (a.x > e.right && b.x > e.right) || (a.y < e.top && b.y < e.top) ||
        (a.y > e.bottom && b.y > e.bottom))
        return 0;
    Vec2<T> scratch[2];
    Vec2<T>* c = crossings ? crossings : scratch;
    // Lying on the left or top edge: the part of the edge it covers, in ascending order.
    if (a.x == e.left && b.x == e.left) {
        c[0] = Vec2<T>(e.left, std::max(std::min(a.y, b.y), e.top));
        c[1] = Vec2<T>(e.left, std::min(std::max(a.y, b.y), e.bottom));
        return rect_clip::Differ(c[0], c[1]) ? 2 : 0;
    }
    if (a.y == e.top && b.y == e.top) {
        c[0] = Vec2<T>(std::max(std::min(a.x, b.x), e.left), e.top);
        c[1] = Vec2<T>(std::min(std::max(a.x, b.x), e.right), e.top);
        return rect_clip::Differ(c[0], c[1]) ? 2 : 0;
    }
    int n = 0;
    // A corner is met by two edges; it counts once.
    const auto found = [&](bool crossed) {
        if (crossed && (n == 0 || rect_clip::Differ(c[n], c[0])))
            ++n;
    };
    if (e.left >= a.x || e.left >= b.x)
        found(SegmentIntersectionWithVertical(a, b, e.left, e.top, e.bottom, c[0], true));
    if (e.top >= a.y || e.top >= b.y)
        found(SegmentIntersectionWithHorizontal(a, b, e.top, e.left, e.right, c[n], true));
    if (n < 2 && (a.x >= e.right || b.x >= e.right))
        found(SegmentIntersectionWithVertical(a, b, e.right, e.top, e.bottom, c[n], true));
    if (n < 2 && (a.y >= e.bottom || b.y >= e.bottom))
        found(SegmentIntersectionWithHorizontal(a, b, e.bottom, e.left, e.right, c[n], true));
    if (n == 2)
        rect_clip::OrderAlong(a, b, c);
    return n;
}

template <class T>
typename Geometry2D<T>::PSegEnvelopeClip Geometry2D<T>::ClipSegment(const Envelope<T>& envelope, Vec2<T>& a,
                                                                    Vec2<T>& b)
{
    Vec2<T> crossings[2];
    bool aInside, bInside;
    const int n = EnvelopeIntersectionWithSegment(envelope, a, b, crossings, aInside, bInside);
    if (aInside && bInside)
        return SegInside;
    if (aInside || bInside) {
        if (n == 0)
            System::Assert(false, "nIVecs", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        Vec2<T>& outside = aInside ? b : a;
        outside = rect_clip::RunEnd(envelope, crossings, n, outside);
        return SegClipped;
    }
    if (n < 2)
        return SegOutside;
    a = crossings[0];
    b = crossings[1];
    return SegClipped;
}

template <class T>
int Geometry2D<T>::ClipPolyline(const Vec2<T>* vertices, int count, int& cursor, Vec2<T>* output,
                                const Envelope<T>& envelope)
{
    if (count < 2 || cursor < 0 || cursor > count - 2) {
        cursor = -1;
        return 0;
    }
    // Each segment adds at most one point, the one that ends the run two: a run from cursor on
    // never has more than count - cursor points.
    const int last = count - 2;
    int i = 0;
    bool endInside = false;
    for (int k = cursor; k <= last; ++k) {
        const Vec2<T>& a = vertices[k];
        const Vec2<T>& b = vertices[k + 1];
        Vec2<T> crossings[2];
        bool aInside;
        const int n = EnvelopeIntersectionWithSegment(envelope, a, b, crossings, aInside, endInside);
        const bool leaves = aInside && !endInside;
        if (leaves || (!aInside && !endInside && n == 2)) {
            output[i] = leaves ? a : crossings[0];
            output[i + 1] = leaves ? rect_clip::RunEnd(envelope, crossings, n, b) : crossings[1];
            cursor = k < last ? k + 1 : -1;
            return i + 2;
        }
        if (aInside)
            output[i++] = a;
        else if (endInside)
            output[i++] = rect_clip::RunEnd(envelope, crossings, n, a);
    }
    if (endInside)
        output[i++] = vertices[count - 1];
    cursor = -1;
    return i;
}

template <class T>
void Geometry2D<T>::PolylineIntersectionWithSegment(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& a,
                                                    const Vec2<T>& b,
                                                    vector<Vec2<T>, allocator<_ptr_provider_heap>>& result)
{
    const Envelope<T> probe(a, b);
    // A later growth that succeeds clears the vector's flag; a lost crossing must stay visible.
    bool lost = false;
    for (unsigned int i = 1; i < count; ++i) {
        if (!probe.Intersect(Envelope<T>(vertices[i], vertices[i - 1])))
            continue;
        Vec2<T> p;
        if (SegmentsIntersection(vertices[i], vertices[i - 1], a, b, p) != (OnFirstSegment | OnSecondSegment))
            continue;
        const std::size_t before = result.size();
        result.push_back(p);
        lost = lost || result.size() == before;
    }
    if (lost)
        result.set_alloc_failed(true);
}

// ---- Polygon clipping and trimming ----

namespace g2d_clip {

// The four rectangle passes, in the order they run.
enum EPass { kPassLeft, kPassRight, kPassTop, kPassBottom };

template <int pass, class T> inline bool Kept(const Vec2<T>& p, T v)
{
    return pass == kPassLeft ? p.x >= v : pass == kPassRight ? p.x <= v : pass == kPassTop ? p.y >= v : p.y <= v;
}

template <int pass, class T> inline void Step(Vec2<T>* dst, int& n, const Vec2<T>& s, const Vec2<T>& e, T v)
{
    const bool keepS = Kept<pass>(s, v);
    if (keepS && Kept<pass>(e, v)) {
        dst[n++] = e;
        return;
    }
    Vec2<T> c;
    const bool crossed = pass == kPassLeft || pass == kPassRight
                             ? Geometry2D<T>::SegmentIntersectionWithVertical(s, e, v, v, v, c, false)
                             : Geometry2D<T>::SegmentIntersectionWithHorizontal(s, e, v, v, v, c, false);
    if (!crossed)
        return;
    dst[n++] = c;
    if (!keepS)
        dst[n++] = e;
}

// Marks a result that would not fit the caller's buffer.
constexpr int kOverflow = -1;

// Counts of the caller's buffers, kept below INT_MAX - 2 so that a count plus a step cannot wrap.
inline int Capacity(unsigned int points)
{
    return int(std::min<unsigned int>(points, unsigned(std::numeric_limits<int>::max() - 2)));
}

// One rectangle pass from src into dst of cap points: its point count, 0 when too little remains
// to go on with, kOverflow when the result would not fit.
template <int pass, class T> int Pass(const Vec2<T>* src, int n, Vec2<T>* dst, int cap, T v, bool closed)
{
    int count = 0;
    if (Kept<pass>(src[0], v))
        dst[count++] = src[0];
    for (int i = 0; i + 1 < n; ++i) {
        if (count + 2 <= cap) {
            Step<pass>(dst, count, src[i], src[i + 1], v);
            continue;
        }
        // Near the end of the buffer the step writes aside, so that nothing lands past it.
        Vec2<T> spill[2];
        int k = 0;
        Step<pass>(spill, k, src[i], src[i + 1], v);
        if (count + k > cap)
            return kOverflow;
        for (int j = 0; j < k; ++j)
            dst[count++] = spill[j];
    }
    if (closed) {
        if (count > 0 && dst[count - 1] != dst[0]) {
            if (count >= cap)
                return kOverflow;
            dst[count] = dst[0];
            ++count;
        }
        return count < 4 ? 0 : count;
    }
    return count < 2 ? 0 : count;
}

template <class T> bool OnAxisRun(const Vec2<T>& prev, const Vec2<T>& q, const Vec2<T>& next)
{
    return (q.x == prev.x && q.x == next.x) || (q.y == prev.y && q.y == next.y);
}

// Drops every point whose x or y equals both neighbours' (the ring wraps at both ends), first
// such point first, the scan starting over after each removal; then re-closes a closed ring.
// The order matters where points repeat, so the removals must be those of that rescan, done in
// one pass: after removing a point only its two neighbours have new neighbours, so the scan
// steps back one point, and after the last point goes only the first and the new last can
// change, the points between having been kept beside the same neighbours already.
// The ring is kept in place as p[f, w) followed by p[r, n): the scanned points, then the unread.
template <class T> int RemoveRedundant(Vec2<T>* p, int n, int cap, bool closed)
{
    int f = 0, w = 0, r = 0;
    bool wrapped = false;
    while (r < n) {
        const Vec2<T>& prev = w > f ? p[w - 1] : p[n - 1];
        const Vec2<T>& next = r + 1 < n ? p[r + 1] : p[w > f ? f : r];
        if (!OnAxisRun(prev, p[r], next)) {
            p[w++] = p[r++];
            continue;
        }
        const bool last = r == n - 1, first = w == f;
        ++r;
        if (w == f && r == n)
            return 0;
        if (last) {
            wrapped = true;
            break;
        }
        if (!first)
            p[--r] = p[--w];
    }
    // The whole ring is now p[f, w); after the last point went: its first point, then its last.
    while (wrapped) {
        if (OnAxisRun(p[w - 1], p[f], p[w - f > 1 ? f + 1 : f])) {
            if (++f == w)
                return 0;
            continue;
        }
        wrapped = w - f > 1 && OnAxisRun(p[w - 2], p[w - 1], p[f]);
        if (wrapped)
            --w;
    }
    std::copy(p + f, p + w, p);
    n = w - f;
    if (n < 3)
        return 0;
    if (closed && p[0] != p[n - 1]) {
        if (n >= cap)
            return kOverflow;
        p[n] = p[0];
        ++n;
    }
    return n;
}

// TrimPolygon into dst of cap points: the points written, or kOverflow.
template <class T>
int Trim(const Vec2<T>* src, int n, Vec2<T>* dst, int cap, const Vec2<T>& a, const Vec2<T>& b, bool closed,
         int side)
{
    using G2 = Geometry2D<T>;
    if (a == b || n <= 0)
        return 0;
    int count = 0;
    bool full = false;
    const auto put = [&](const Vec2<T>& p) {
        if (count < cap)
            dst[count++] = p;
        else
            full = true;
    };
    // A point on the line is itself the crossing, so no crossing is added beside it.
    const auto cross = [&](const Vec2<T>& s, const Vec2<T>& e) {
        Vec2<T> c;
        if (G2::SegmentsIntersection(a, b, s, e, c) != G2::ParallelSegments)
            put(c);
    };
    int prevCode = G2::PointPositionToLine(a, b, src[0]);
    if (prevCode != side)
        put(src[0]);
    else if (n < 2)
        return 0;
    for (int i = 1; i < n; ++i) {
        const int code = G2::PointPositionToLine(a, b, src[i]);
        const bool prevKept = prevCode != side, kept = code != side;
        if (prevKept && kept) {
            put(src[i]);
        } else if (prevKept) {
            if (prevCode != G2::OnLine)
                cross(src[i - 1], src[i]);
        } else if (kept) {
            if (code != G2::OnLine)
                cross(src[i - 1], src[i]);
            put(src[i]);
        }
        prevCode = code;
    }
    if (closed && count > 0 && dst[count - 1] != dst[0])
        put(dst[0]);
    return full ? kOverflow : count;
}

inline void ReportOverflow(const char* text, const char* function)
{
    System::Assert(false, text, function, __FILE__, __LINE__);
}

} // namespace g2d_clip

template <class T>
void Geometry2D<T>::CPLeft(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T left)
{
    g2d_clip::Step<g2d_clip::kPassLeft>(pDest, nCount, s, e, left);
}

template <class T>
void Geometry2D<T>::CPRight(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T right)
{
    g2d_clip::Step<g2d_clip::kPassRight>(pDest, nCount, s, e, right);
}

template <class T>
void Geometry2D<T>::CPTop(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T top)
{
    g2d_clip::Step<g2d_clip::kPassTop>(pDest, nCount, s, e, top);
}

template <class T>
void Geometry2D<T>::CPBottom(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T bottom)
{
    g2d_clip::Step<g2d_clip::kPassBottom>(pDest, nCount, s, e, bottom);
}

template <class T> unsigned int Geometry2D<T>::GetClipPolygonBuffSize(unsigned int n)
{
    return 2 * n;
}

template <class T> unsigned int Geometry2D<T>::GetTrimPolygonBuffSize(unsigned int n)
{
    return n + n / 2;
}

template <class T>
int Geometry2D<T>::ClipPolygon(const Vec2<T>* pPolygon, int nPts, const Envelope<T>& polygonEnvelope,
                               Vec2<T>* pBuffer1, Vec2<T>* pBuffer2, const Envelope<T>& clip, Vec2<T>*& pOut,
                               bool bClosed, bool bRemoveRedundant)
{
    using namespace g2d_clip;
    if (nPts <= 0 || !polygonEnvelope.Intersect(clip))
        return 0;
    if (clip.Contain(polygonEnvelope)) {
        pOut = const_cast<Vec2<T>*>(pPolygon);
        return nPts;
    }
    if (bClosed && pPolygon[0] != pPolygon[nPts - 1])
        System::Assert(false, "!bClosed || pPolygon[ 0 ] == pPolygon[ nPts - 1 ]",
                       ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
    const Envelope<T>& env = polygonEnvelope;
    const int cap = Capacity(GetClipPolygonBuffSize(unsigned(nPts)));
    const Vec2<T>* src = pPolygon;
    Vec2<T>* dst = pBuffer1;
    int n = nPts;
    // Each pass reads the previous one's output and writes the other buffer; 0 or an overflow ends.
    const auto run = [&](int count) {
        src = dst;
        dst = dst == pBuffer1 ? pBuffer2 : pBuffer1;
        n = count;
        return count > 0;
    };
    bool more = true;
    if (more && env.left < clip.left && clip.left < env.right)
        more = run(Pass<kPassLeft>(src, n, dst, cap, clip.left, bClosed));
    if (more && env.left < clip.right && clip.right < env.right)
        more = run(Pass<kPassRight>(src, n, dst, cap, clip.right, bClosed));
    if (more && env.top < clip.top && clip.top < env.bottom)
        more = run(Pass<kPassTop>(src, n, dst, cap, clip.top, bClosed));
    if (more && env.top < clip.bottom && clip.bottom < env.bottom)
        more = run(Pass<kPassBottom>(src, n, dst, cap, clip.bottom, bClosed));
    if (n == kOverflow) {
        ReportOverflow("nOut <= GetClipPolygonBuffSize( nPts )", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
        return 0;
    }
    if (n == 0)
        return 0;
    Vec2<T>* result = const_cast<Vec2<T>*>(src);
    if (!bRemoveRedundant) {
        pOut = result;
        return n;
    }
    if (src == pPolygon) {
        // The caller's ring is read-only: the removal works on a copy.
        std::copy(pPolygon, pPolygon + n, pBuffer1);
        result = pBuffer1;
    }
    pOut = result;
    n = RemoveRedundant(result, n, cap, bClosed);
    if (n == kOverflow) {
        ReportOverflow("nOut <= GetClipPolygonBuffSize( nPts )", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
        return 0;
    }
    return n;
}

template <class T>
int Geometry2D<T>::ClipPolygon(const Vec2<T>* pPolygon, int nPts, const Envelope<T>& polygonEnvelope,
                               Vec2<T>* pBuffer1, Vec2<T>* pBuffer2, const Vec2<T>* pClip, int nClipPts,
                               const Envelope<T>& clipEnvelope, Vec2<T>*& pOut, bool bClosed,
                               PPointPosToLine removeSide)
{
    if (nPts <= 0 || !polygonEnvelope.Intersect(clipEnvelope))
        return 0;
    if (nClipPts < 2) {
        pOut = const_cast<Vec2<T>*>(pPolygon);
        return nPts;
    }
    const int cap = g2d_clip::Capacity(GetTrimPolygonBuffSize(unsigned(nPts)));
    const Envelope<T>& env = polygonEnvelope;
    const Vec2<T> corners[4] = {Vec2<T>(env.left, env.top), Vec2<T>(env.right, env.top),
                                Vec2<T>(env.right, env.bottom), Vec2<T>(env.left, env.bottom)};
    const Vec2<T>* src = pPolygon;
    Vec2<T>* dst = pBuffer1;
    int n = nPts;
    for (int k = 0; k + 1 < nClipPts; ++k) {
        const Vec2<T>& a = pClip[k];
        const Vec2<T>& b = pClip[k + 1];
        // A repeated clip point bounds nothing; trimming by it would drop the whole polygon.
        if (a == b)
            continue;
        int outside = 0;
        for (const Vec2<T>& c : corners)
            outside += PointPositionToLine(a, b, c) == int(removeSide);
        if (outside == 4)
            return 0;
        n = g2d_clip::Trim(src, n, dst, cap, a, b, bClosed, removeSide);
        if (n == g2d_clip::kOverflow) {
            g2d_clip::ReportOverflow("nOut <= GetTrimPolygonBuffSize( nPts )",
                                     ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
            return 0;
        }
        if (bClosed ? n <= 3 : n < 2)
            return 0;
        src = dst;
        dst = dst == pBuffer1 ? pBuffer2 : pBuffer1;
    }
    pOut = const_cast<Vec2<T>*>(src);
    return n;
}

template <class T>
int Geometry2D<T>::TrimPolygon(const Vec2<T>* pSource, int nPts, Vec2<T>* pDest, const Vec2<T>& a, const Vec2<T>& b,
                               bool bClosed, PPointPosToLine removeSide)
{
    if (nPts <= 0)
        return 0;
    const int n = g2d_clip::Trim(pSource, nPts, pDest, g2d_clip::Capacity(GetTrimPolygonBuffSize(unsigned(nPts))),
                                 a, b, bClosed, removeSide);
    if (n != g2d_clip::kOverflow)
        return n;
    g2d_clip::ReportOverflow("nOut <= GetTrimPolygonBuffSize( nPts )",
                             ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
    return 0;
}

// ---- Polyline generalization ----

namespace g2d_generalize {

// The chord's direction before normalising, in float: int wraps the difference in 32 bits first,
// double rounds it to float.
inline float ChordDelta(int b, int a) { return float(int32(uint32(b) - uint32(a))); }
inline float ChordDelta(float b, float a) { return b - a; }
inline float ChordDelta(double b, double a) { return float(b - a); }

// c(q) = q.y u.x - q.x u.y, and |c(q) - c(f)| widened to double. int forms c in float and truncates
// it; |c| stays below 2^32, so 64 bits hold it and the difference without the wrap of 32.
inline int64 Cross(const Vec2<int>& q, const Vec2<float>& u) { return int64(float(q.y) * u.x - float(q.x) * u.y); }
inline float Cross(const Vec2<float>& q, const Vec2<float>& u) { return q.y * u.x - q.x * u.y; }
inline double Cross(const Vec2<double>& q, const Vec2<float>& u) { return q.y * double(u.x) - q.x * double(u.y); }
inline double Apart(int64 a, int64 b)
{
    const int64 d = a - b;
    return double(d < 0 ? -d : d);
}
inline double Apart(float a, float b) { return double(std::fabs(a - b)); }
inline double Apart(double a, double b) { return std::fabs(a - b); }

// The record of (from, to) farthest from the chord's line, the first of equals; null when there is
// none between, or every distance is NaN. A chord of length 0 has no line: its records are measured
// from its end, so that a closed ring keeps its shape.
template <class R, class T> R* Farthest(R* from, R* to, double& maximum)
{
    R* winner = nullptr;
    maximum = -1.0;
    if (to - from < 2)
        return nullptr;
    const Vec2<T>& f = from->point;
    Vec2<float> u(ChordDelta(to->point.x, f.x), ChordDelta(to->point.y, f.y));
    u.Normalize();
    if (u.x == 0 && u.y == 0) {
        for (R* r = from + 1; r != to; ++r) {
            const double d = double(Geometry2D<T>::Distance(f, r->point));
            if (d > maximum) {
                maximum = d;
                winner = r;
            }
        }
        return winner;
    }
    const auto cf = Cross(f, u);
    for (R* r = from + 1; r != to; ++r) {
        const double d = Apart(Cross(r->point, u), cf);
        if (d > maximum) {
            maximum = d;
            winner = r;
        }
    }
    return winner;
}

// The ends of the ranges still to do, nearest on top. Splits rarely nest deeply, so the first
// levels live here and only deeper ones take the heap.
template <class R> class PendingEnds {
public:
    bool Push(R* end)
    {
        if (m_Local < kLocal) {
            m_Slots[m_Local++] = end;
            return true;
        }
        const std::size_t n = m_Spill.size();
        m_Spill.push_back(end);
        return m_Spill.size() != n;
    }
    // Null when none is left.
    R* Pop()
    {
        if (!m_Spill.empty()) {
            R* end = m_Spill.back();
            m_Spill.pop_back();
            return end;
        }
        return m_Local ? m_Slots[--m_Local] : nullptr;
    }

private:
    static constexpr unsigned int kLocal = 64;
    R* m_Slots[kLocal];
    unsigned int m_Local = 0;
    vector<R*> m_Spill;
};

// DistanceToLine within the tolerance. An int tolerance below 0 holds no distance (its unsigned
// form would hold all); the floating ones keep a point whose distance is NaN.
inline bool Within(uint64 d, int t) { return t >= 0 && d <= uint64(t); }
inline bool Within(float d, float t) { return t >= d; }
inline bool Within(double d, double t) { return t >= d; }

} // namespace g2d_generalize

template <class T>
bool Geometry2D<T>::Generalize(const Vec2<T>* points, unsigned int nPts, T tolerance, vector<unsigned int>& indices)
{
    // Only this call's own requests may fail it, not a flag left from before.
    indices.set_alloc_failed(false);
    set<unsigned int> keep;
    if (!keep.has_header())
        return false;
    for (unsigned int i : indices) {
        keep.insert(i);
        if (keep.is_alloc_failed())
            return false;
    }
    const auto keepEnd = [&](unsigned int i) {
        if (keep.find(i) != keep.end())
            return true;
        indices.push_back(i);
        const bool appended = !indices.is_alloc_failed();
        indices.set_alloc_failed(false);
        keep.insert(i);
        return appended && !keep.is_alloc_failed();
    };
    if (nPts > 0 && !keepEnd(0))
        return false;
    if (nPts > 1 && !keepEnd(nPts - 1))
        return false;
    // With two points or fewer nothing lies between the ends.
    if (nPts > 2) {
        if (tolerance < 0)
            tolerance = 0;
        vector<GNPoint> candidates;
        candidates.reserve(nPts);
        if (candidates.capacity() < nPts)
            return false;
        // Vertices within the tolerance of the last one taken cannot shape the line at this scale.
        const TSquareDistance limit = g2d_points::SquareTolerance(tolerance);
        candidates.push_back(GNPoint{0, points[0]});
        unsigned int last = 0;
        for (unsigned int i = 1; i < nPts; ++i) {
            if (SquareDistance(points[i], points[last]) > limit) {
                candidates.push_back(GNPoint{i, points[i]});
                last = i;
            }
        }
        if (last < nPts - 1)
            candidates.push_back(GNPoint{nPts - 1, points[nPts - 1]});
        DPGeneralize(candidates.begin(), candidates.end() - 1, double(tolerance), indices, keep);
        const bool failed = indices.is_alloc_failed();
        indices.set_alloc_failed(false);
        if (failed)
            return false;
    }
    hsort(indices.begin(), indices.end(), less<unsigned int>());
    return true;
}

template <class T>
void Geometry2D<T>::DPGeneralize(GNPoint* first, GNPoint* last, double tolerance, vector<unsigned int>& indices,
                                 const set<unsigned int>& keep)
{
    if (!first || !last || last <= first)
        return;
    // Depth-first on a stack of its own: a split range's left part is done first, its right part
    // waits on the stack, so the splits come in the order of the plain recursion at any depth.
    g2d_generalize::PendingEnds<GNPoint> pending;
    GNPoint* from = first;
    GNPoint* to = last;
    for (;;) {
        double maximum;
        GNPoint* winner = g2d_generalize::Farthest<GNPoint, T>(from, to, maximum);
        if (winner && tolerance <= maximum) {
            if (keep.find(winner->index) == keep.end()) {
                const std::size_t n = indices.size();
                indices.push_back(winner->index);
                if (indices.size() == n)
                    return; // a later append could clear the flag
            }
            if (winner - from < 2) {
                // Nothing between from and the winner: straight on to the right part.
                from = winner;
                continue;
            }
            if (!pending.Push(to)) {
                indices.set_alloc_failed(true);
                return;
            }
            to = winner;
            continue;
        }
        GNPoint* next = pending.Pop();
        if (!next)
            return;
        from = to;
        to = next;
    }
}

template <class T> unsigned int Geometry2D<T>::SimpleGeneralize(Vec2<T>* points, unsigned int nPts, T tolerance)
{
    if (nPts < 3)
        return nPts;
    // One pass with a write position makes the same tests as removing each point by moving the
    // rest down, without the quadratic moves; w is the anchor, r the point under test.
    unsigned int w = 0;
    for (unsigned int r = 1; r + 1 < nPts; ++r)
        if (!g2d_generalize::Within(DistanceToLine(points[w], points[r + 1], points[r]), tolerance))
            points[++w] = points[r];
    // Those moves would have left copies of the last point behind the new end.
    const Vec2<T> end = points[nPts - 1];
    for (unsigned int k = w + 1; k < nPts; ++k)
        points[k] = end;
    return w + 2;
}

// ---- Curves: Bezier, splines, circles and ellipses ----

namespace g2d_curves {

// A double stored into T: int truncated toward zero and saturated.
template <class T> inline T Store(double v) { return T(v); }
template <> inline int Store<int>(double v) { return math_detail::TruncSaturated<int>(v); }

// (a + b) / 2 in T; int divides the 64-bit sum toward zero, so no sum wraps.
template <class T> inline T Mid(T a, T b) { return (a + b) / 2; }
template <> inline int Mid<int>(int a, int b) { return int((int64(a) + b) / 2); }

// |b - a| / 2 in T; int halves the exact 64-bit difference by a shift.
template <class T> inline T HalfSpan(T a, T b) { return std::fabs(b - a) / 2; }
template <> inline int HalfSpan<int>(int a, int b)
{
    const int64 d = int64(b) - a;
    return int((d < 0 ? -d : d) >> 1);
}

// dy / dx as the instance divides: float in float, int with the exact differences in double.
template <class T> inline double Slope(T dy, T dx) { return double(dy / dx); }
inline double Slope(int64 dy, int64 dx) { return double(dy) / double(dx); }

// |tolerance| in the distance type (int: unsigned, so INT_MIN does not overflow).
template <class T> inline T AbsTolerance(T t) { return std::fabs(t); }
inline uint64 AbsTolerance(int t) { return uint64(t < 0 ? -int64(t) : int64(t)); }

template <class W> inline int Sign(W v) { return (v > W(0)) - (v < W(0)); }

// Deeper than this the halves of a work polygon are narrower than 2^-64: its roots are one.
constexpr int kMaxDepth = 64;
// 2^-65: half the spread of the chord's crossings below which a polygon counts as flat.
constexpr double kFlatEpsilon = 2.710505431213761e-20;
// 4 (sqrt 2 - 1) / 3 / 2: the control arm of a quarter ellipse per unit of full width.
constexpr double kEllipseArm = 0.2761423749154;
constexpr double kThird = 0.3333333333333333;
constexpr double kTwoPi = 6.283185307179586;

// The six Bernstein coefficients of (B(t) - P) . B'(t) for the cubic V, at the abscissae k / 5.
template <class T, class W> void FillBezierForm(const Vec2<T>& P, const Vec2<T>* V, Vec2<W>* w)
{
    static const double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    double cx[4], cy[4], dx[3], dy[3];
    for (int j = 0; j < 4; ++j) {
        cx[j] = double(W(V[j].x) - W(P.x));
        cy[j] = double(W(V[j].y) - W(P.y));
    }
    for (int i = 0; i < 3; ++i) {
        dx[i] = 3.0 * double(W(V[i + 1].x) - W(V[i].x));
        dy[i] = 3.0 * double(W(V[i + 1].y) - W(V[i].y));
    }
    for (int k = 0; k <= 5; ++k) {
        double sum = 0.0;
        for (int j = std::max(0, k - 2); j <= std::min(k, 3); ++j) {
            const int i = k - j;
            sum += (dx[i] * cx[j] + dy[i] * cy[j]) * z[i][j];
        }
        w[k].Set(W(k / 5.0), W(sum));
    }
}

// Calls piece(start) for the first index of every whole cubic of a chain of count points, until
// it answers true; returns whether one did.
template <class F> bool AnyPiece(unsigned int count, F piece)
{
    for (unsigned int s = 0; count >= 4 && s <= count - 4; s += 3)
        if (piece(s))
            return true;
    return false;
}

// A closed ring of n points at the angles 0, step, 2 step ... (accumulated), the last a copy of
// the first.
template <class T, class F> void ClosedRing(Vec2<T>* out, unsigned int n, F pointAt)
{
    if (n < 2)
        return;
    const double step = kTwoPi / double(n - 1);
    double angle = 0.0;
    for (unsigned int k = 0; k + 1 < n; ++k, angle += step)
        out[k] = pointAt(angle);
    out[n - 1] = out[0];
}

// a_(i+1) - 2 a_i + a_(i-1) in T (int: wrapping), then in double.
template <class T> inline double SecondDifference(T next, T at, T prev)
{
    using O = vec_detail::Ops<T>;
    return double(O::Add(O::Sub(next, O::Add(at, at)), prev));
}

} // namespace g2d_curves

template <class T>
Vec2<T> Geometry2D<T>::BZPoint(const Vec2<T>* V, int degree, double t, Vec2<T>* left, Vec2<T>* right)
{
    if (degree < 0 || degree > 5)
        return Vec2<T>();
    Vec2<T> q[6][6];
    for (int j = 0; j <= degree; ++j)
        q[0][j] = V[j];
    const double s = 1.0 - t;
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            q[i][j].Set(g2d_curves::Store<T>(s * double(q[i - 1][j].x) + t * double(q[i - 1][j + 1].x)),
                        g2d_curves::Store<T>(s * double(q[i - 1][j].y) + t * double(q[i - 1][j + 1].y)));
    for (int j = 0; j <= degree; ++j) {
        if (left)
            left[j] = q[j][0];
        if (right)
            right[j] = q[degree - j][j];
    }
    return q[degree][0];
}

template <class T> Vec2<T> Geometry2D<T>::BezierPoint(const Vec2<T>* V, double t)
{
    return BZPoint(V, 3, t);
}

template <class T>
typename Geometry2D<T>::TWorkPoint* Geometry2D<T>::BZConvertToBezierForm(const Vec2<T>& P, const Vec2<T>* V)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    auto* w = static_cast<TWorkPoint*>(data ? data->m_pMemMgr->Malloc(6 * sizeof(TWorkPoint)) : nullptr);
    if (w)
        g2d_curves::FillBezierForm(P, V, w);
    return w;
}

template <class T> int Geometry2D<T>::BZCrossingCount(const TWorkPoint* w, int degree)
{
    int changes = 0;
    int sign = degree >= 1 ? g2d_curves::Sign(w[0].y) : 0;
    for (int i = 1; i <= degree; ++i) {
        const int s = g2d_curves::Sign(w[i].y);
        if (s != sign)
            ++changes;
        sign = s;
    }
    return changes;
}

template <class T> bool Geometry2D<T>::BZControlPolygonFlatEnough(const TWorkPoint* w, int degree)
{
    if (degree < 1)
        return false;
    vector<double> distance;
    distance.resize(unsigned(degree) + 1);
    if (distance.size() != unsigned(degree) + 1)
        return false;
    const double x0 = w[0].x, y0 = w[0].y, xn = w[degree].x, yn = w[degree].y;
    const double A = y0 - yn, B = xn - x0, C = x0 * yn - xn * y0;
    const double ab = A * A + B * B;
    double above = 0.0, below = 0.0;
    for (int i = 1; i < degree; ++i) {
        const double v = A * double(w[i].x) + B * double(w[i].y) + C;
        const double s = ab == 0.0 ? 0.0 : v * v / ab;
        distance[i] = v > 0.0 ? s : v < 0.0 ? -s : 0.0;
        above = std::max(above, distance[i]);
        below = std::min(below, distance[i]);
    }
    if (A == 0.0)
        return false;
    const double x1 = (C + above) / -A, x2 = (C + below) / -A;
    return (std::max(x1, x2) - std::min(x1, x2)) / 2.0 < g2d_curves::kFlatEpsilon;
}

template <class T> double Geometry2D<T>::BZComputeXIntercept(const TWorkPoint* w, int degree)
{
    const int n = degree > 0 ? degree : 0;
    const double x0 = w[0].x, y0 = w[0].y;
    const double dx = double(w[n].x) - x0, dy = double(w[n].y) - y0;
    if (dy == 0.0)
        return (x0 + double(w[n].x)) / 2.0;
    return (y0 * dx - x0 * dy) / -dy;
}

template <class T> int Geometry2D<T>::BZRecursiveSubDivide(TWorkPoint* w, int degree, double* roots, int depth)
{
    if (degree < 1 || degree > 5)
        return 0;
    const int n = BZCrossingCount(w, degree);
    if (n == 0)
        return 0;
    // Two roots closer than double can tell keep their sign changes in every half: without the
    // bound on them too the halving would run on for a thousand levels.
    if (depth >= g2d_curves::kMaxDepth) {
        roots[0] = (double(w[0].x) + double(w[degree].x)) / 2.0;
        return 1;
    }
    if (n == 1 && BZControlPolygonFlatEnough(w, degree)) {
        roots[0] = BZComputeXIntercept(w, degree);
        return 1;
    }
    TWorkPoint left[6], right[6];
    Geometry2D<TCurveWork>::BZPoint(w, degree, 0.5, left, right);
    double leftRoots[kBZMaxRoots], rightRoots[kBZMaxRoots];
    const int nLeft = BZRecursiveSubDivide(left, degree, leftRoots, depth + 1);
    const int nRight = BZRecursiveSubDivide(right, degree, rightRoots, depth + 1);
    // A coefficient that halving makes exactly 0 counts as a sign of its own in both halves, so
    // the halves can report more roots than the whole has room for.
    int k = 0;
    for (int i = 0; i < nLeft && k < kBZMaxRoots; ++i)
        roots[k++] = leftRoots[i];
    for (int i = 0; i < nRight && k < kBZMaxRoots; ++i)
        roots[k++] = rightRoots[i];
    return k;
}

template <class T> Vec2<T> Geometry2D<T>::BZCubicBezierPoint(const Vec2<T>* V, const Vec2<T>& P)
{
    // The work polygon lives here, so the search cannot fail for want of it.
    TWorkPoint w[6];
    g2d_curves::FillBezierForm(P, V, w);
    double roots[kBZMaxRoots];
    const int n = BZRecursiveSubDivide(w, 5, roots, 0);
    TDistance best = Distance(P, V[0]);
    double t = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!(roots[i] == roots[i]))
            continue; // int would take a NaN parameter's point for (0, 0)
        const TDistance e = Distance(P, BZPoint(V, 3, roots[i]));
        if (e < best) {
            best = e;
            t = roots[i];
        }
    }
    if (Distance(P, V[3]) < best)
        t = 1.0;
    return BZPoint(V, 3, t);
}

template <class T>
bool Geometry2D<T>::PointOnBezier(const Vec2<T>* V, unsigned int count, const Vec2<T>& P, T tolerance)
{
    const TDistance limit = g2d_curves::AbsTolerance(tolerance);
    return g2d_curves::AnyPiece(count,
                                [&](unsigned int s) { return Distance(P, BZCubicBezierPoint(V + s, P)) <= limit; });
}

template <class T>
Vec2<T> Geometry2D<T>::BezierPoint(const Vec2<T>* V, unsigned int count, const Vec2<T>& P, unsigned int* pieceStart)
{
    Vec2<T> result;
    TDistance best = TDistance();
    bool found = false;
    g2d_curves::AnyPiece(count, [&](unsigned int s) {
        const Vec2<T> q = BZCubicBezierPoint(V + s, P);
        const TDistance e = Distance(q, P);
        if (!found || e < best) {
            found = true;
            best = e;
            result = q;
            if (pieceStart)
                *pieceStart = s;
        }
        return false;
    });
    return result;
}

template <class T>
void Geometry2D<T>::ComputeBezierTangent(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2, Vec2<T>& before,
                                         Vec2<T>& after, unsigned int degree, bool equal)
{
    const Vec2<T> c = p2; // before or after may be p2 itself
    const double L = double(Distance(p0, p1));
    if (L == 0.0 || degree == 0) {
        before = after = c;
        return;
    }
    const double ex = g2d_points::Delta(p1.x, p0.x), ey = g2d_points::Delta(p1.y, p0.y);
    const double l0 = double(Distance(c, p0)) / L, l1 = double(Distance(c, p1)) / L;
    const double g = equal ? (l0 + l1) / (2.0 * degree) : l0 / degree;
    const double h = equal ? g : l1 / degree;
    before.Set(g2d_curves::Store<T>(double(c.x) - g * ex), g2d_curves::Store<T>(double(c.y) - g * ey));
    after.Set(g2d_curves::Store<T>(double(c.x) + h * ex), g2d_curves::Store<T>(double(c.y) + h * ey));
}

template <class T> void Geometry2D<T>::PolylineToBezier(Vec2<T>* V, unsigned int count)
{
    for (uint64 i = 3; i + 3 < count; i += 3)
        ComputeBezierTangent(V[i - 3], V[i + 3], V[i], V[i - 1], V[i + 1], 3, false);
}

template <class T> void Geometry2D<T>::EllipseToBezier(const Vec2<T>* R, Vec2<T>* out)
{
    using g2d_curves::Store;
    const T x0 = R[0].x, y0 = R[0].y, x2 = R[2].x, y2 = R[2].y;
    const T cx = g2d_curves::Mid(x0, x2), cy = g2d_curves::Mid(y0, y2);
    const double kx = (double(x2) - double(x0)) * g2d_curves::kEllipseArm;
    const double ky = (double(y2) - double(y0)) * g2d_curves::kEllipseArm;
    const T left = Store<T>(double(cx) - kx), right = Store<T>(double(cx) + kx);
    const T up = Store<T>(double(cy) + ky), down = Store<T>(double(cy) - ky);
    const Vec2<T> chain[13] = {{x0, cy},    {x0, up},   {left, y2}, {cx, y2},   {right, y2}, {x2, up},  {x2, cy},
                               {x2, down}, {right, y0}, {cx, y0},   {left, y0}, {x0, down},  {x0, cy}};
    for (int k = 0; k < 13; ++k)
        out[k] = chain[k];
}

template <class T>
void Geometry2D<T>::GenerateSpline(const Vec2<T>* a, Vec2<T>* b, Vec2<T>* c, Vec2<T>* d, unsigned int n)
{
    using g2d_curves::Store;
    if (n < 2)
        return;
    vector<Vec2<double>> alpha, z;
    vector<double> l, mu;
    alpha.resize(n - 1);
    if (alpha.size() != n - 1)
        return;
    l.resize(n);
    if (l.size() != n)
        return;
    mu.resize(n - 1);
    if (mu.size() != n - 1)
        return;
    z.resize(n);
    if (z.size() != n)
        return;
    for (unsigned int i = 1; i + 1 < n; ++i) {
        alpha[i].Set(3.0 * g2d_curves::SecondDifference(a[i + 1].x, a[i].x, a[i - 1].x),
                     3.0 * g2d_curves::SecondDifference(a[i + 1].y, a[i].y, a[i - 1].y));
    }
    l[0] = 1.0;
    for (unsigned int i = 1; i + 1 < n; ++i) {
        l[i] = 4.0 - mu[i - 1];
        mu[i] = 1.0 / l[i];
        z[i].Set((alpha[i].x - z[i - 1].x) * mu[i], (alpha[i].y - z[i - 1].y) * mu[i]);
    }
    l[n - 1] = 1.0;
    c[n - 1] = Vec2<T>();
    // Each coefficient is stored before the next uses it: int and float go on from the stored c.
    for (unsigned int j = n - 1; j-- > 0;) {
        c[j].Set(Store<T>(z[j].x - mu[j] * double(c[j + 1].x)), Store<T>(z[j].y - mu[j] * double(c[j + 1].y)));
        b[j].Set(Store<T>(g2d_points::Delta(a[j + 1].x, a[j].x) - (2.0 * double(c[j].x) + double(c[j + 1].x)) *
                                                                     g2d_curves::kThird),
                 Store<T>(g2d_points::Delta(a[j + 1].y, a[j].y) - (2.0 * double(c[j].y) + double(c[j + 1].y)) *
                                                                     g2d_curves::kThird));
        d[j].Set(Store<T>((double(c[j + 1].x) - double(c[j].x)) * g2d_curves::kThird),
                 Store<T>((double(c[j + 1].y) - double(c[j].y)) * g2d_curves::kThird));
    }
}

template <class T>
Vec2<T> Geometry2D<T>::SplinePoint(const Vec2<T>* a, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                                   unsigned int i, double t)
{
    return Vec2<T>(
        g2d_curves::Store<T>(((double(d[i].x) * t + double(c[i].x)) * t + double(b[i].x)) * t + double(a[i].x)),
        g2d_curves::Store<T>(((double(d[i].y) * t + double(c[i].y)) * t + double(b[i].y)) * t + double(a[i].y)));
}

template <class T>
Vec2<T> Geometry2D<T>::SplinePoint(const Vec2<T>* a, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                                   unsigned int n, const Vec2<T>& P, unsigned int* segment)
{
    Vec2<T> result;
    if (n < 2)
        return result;
    TDistance best = TDistance();
    bool found = false;
    Vec2<T> previous = SplinePoint(a, b, c, d, 0, 0.0);
    for (unsigned int i = 0; i + 1 < n; ++i) {
        double t = 0.0;
        for (int k = 0; k < 50; ++k, t += 0.02) {
            const Vec2<T> q = SplinePoint(a, b, c, d, i, t);
            const Vec2<T> m = SegmentPoint(q, previous, P, nullptr);
            const TDistance e = Distance(m, P);
            if (!found || e < best) {
                found = true;
                best = e;
                result = m;
                if (segment)
                    *segment = i;
            }
            previous = q;
        }
    }
    return result;
}

template <class T>
bool Geometry2D<T>::PointOnSpline(const Vec2<T>* a, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                                  unsigned int n, const Vec2<T>& P, T tolerance)
{
    const TDistance limit = g2d_curves::AbsTolerance(tolerance);
    for (unsigned int i = 0; i + 1 < n; ++i) {
        Vec2<T> previous = SplinePoint(a, b, c, d, i, 0.0);
        double t = 0.0;
        for (int k = 1; k < 50; ++k) {
            t += 0.02;
            const Vec2<T> q = SplinePoint(a, b, c, d, i, t);
            if (DistanceToSegment(q, previous, P) <= limit)
                return true;
            previous = q;
        }
    }
    return false;
}

template <class T> Vec2<T> Geometry2D<T>::EllipsePoint(const Envelope<T>& E, double angle)
{
    const T cx = (E.left + E.right) * T(0.5), cy = (E.top + E.bottom) * T(0.5);
    const T rx = std::fabs(E.right - E.left) * T(0.5), ry = std::fabs(E.bottom - E.top) * T(0.5);
    return Vec2<T>(T(double(cx) + double(rx) * std::sin(angle)), T(double(cy) + double(ry) * std::cos(angle)));
}

template <class T> void Geometry2D<T>::EllipseToPolygon(const Envelope<T>& E, Vec2<T>* out, unsigned int n)
{
    g2d_curves::ClosedRing(out, n, [&](double angle) { return EllipsePoint(E, angle); });
}

template <class T> void Geometry2D<T>::CircleToPolygon(const Vec2<T>& centre, T radius, Vec2<T>* out, unsigned int n)
{
    g2d_curves::ClosedRing(out, n, [&](double angle) { return CirclePoint(centre, radius, angle); });
}

template <class T> Vec2<T> Geometry2D<T>::ExactEllipsePoint(const Vec2<T>* R, const Vec2<T>& P)
{
    using g2d_curves::Store;
    const T x0 = R[0].x, y0 = R[0].y, x2 = R[2].x, y2 = R[2].y;
    const T cx = g2d_curves::Mid(x0, x2), cy = g2d_curves::Mid(y0, y2);
    if (P.x == cx)
        return Vec2<T>(cx, P.y >= cy ? std::max(y0, y2) : std::min(y0, y2));
    using D = typename std::conditional<std::is_same<T, int>::value, int64, T>::type;
    const double rx = double(g2d_curves::HalfSpan(x0, x2)), ry = double(g2d_curves::HalfSpan(y0, y2));
    const double m = g2d_curves::Slope(D(P.y) - D(cy), D(P.x) - D(cx));
    const double den = ry * ry + rx * rx * m * m;
    double X, Y;
    if (den == 0.0) {
        // No height and a horizontal ray: the end of the flat ellipse (the centre when no width either).
        X = rx;
        Y = 0.0;
    } else if (!std::isfinite(m * m)) {
        // So steep that X is below double's reach of ry: the vertex above or below.
        X = 0.0;
        Y = ry;
    } else {
        X = rx * ry / std::sqrt(den);
        Y = std::fabs(m * X);
    }
    return Vec2<T>(Store<T>(double(cx) + (P.x > cx ? X : -X)), Store<T>(double(cy) + (P.y >= cy ? Y : -Y)));
}

template <class T> bool Geometry2D<T>::PointInEllipse(const Vec2<T>* R, const Vec2<T>& P)
{
    const Vec2<T> centre(g2d_curves::Mid(R[0].x, R[2].x), g2d_curves::Mid(R[0].y, R[2].y));
    return SquareDistance(P, centre) <= SquareDistance(ExactEllipsePoint(R, P), centre);
}

template <class T> bool Geometry2D<T>::PointOnEllipse(const Vec2<T>* R, const Vec2<T>& P, T tolerance)
{
    return CloseTo(ExactEllipsePoint(R, P), P, tolerance);
}

template class Geometry2D<int>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace pz
