// pz::Geometry2D<T>: the common template (float and double, and the int members that follow the
// floating-point formulas) and its three instances.
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include "Geometry2DScan.h"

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
    if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x))
        return OutsideSegmentEnv;
    if (p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y))
        return OutsideSegmentEnv;
    if (p == a)
        return AtSegmentStart;
    if (p == b)
        return AtSegmentEnd;
    return InsideSegmentEnv;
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

// ---- Polygon triangulation ----

// ---- Rectangle intersection and clipping of segments and polylines ----

// ---- Polygon clipping and trimming ----

// ---- Polyline generalization ----

template class Geometry2D<int>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace pz
