// pz::Geometry2D<T>: the common template (float and double, and the int members that follow the
// floating-point formulas) and its three instances.
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <algorithm>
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

template class Geometry2D<int>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace pz
