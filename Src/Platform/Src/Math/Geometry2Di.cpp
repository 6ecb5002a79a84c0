// The int instance of pz::Geometry2D in fixed point: projections, offsets, intersections and
// transformations with 64-bit products (wider where engine coordinates would overflow them).
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Geometry2DScan.h"

namespace pz {

namespace {

// Coordinate differences wrap in 32 bits, as engine arithmetic does, and are then widened.
inline int64 Diff(int b, int a)
{
    return int64(int32(uint32(b) - uint32(a)));
}

// v / 2^bits rounded to the nearest integer, halves away from zero (arithmetic shifts).
template <int bits, class W> inline W RoundFixed(W v)
{
    constexpr W half = W(1) << (bits - 1);
    return v >= 0 ? (v + half) >> bits : -((half - v) >> bits);
}

// Back from 10 fractional bits (R) and from 17 (R17, the precise segment crossing).
inline int64 R(int64 v) { return RoundFixed<10>(v); }
inline int64 R17(int64 v) { return RoundFixed<17>(v); }

} // namespace

// ---- Points, segments and lines ----

template <> Geometry2D<int>::TDistance Geometry2D<int>::Distance(const Vec2<int>& a, const Vec2<int>& b)
{
    return TDistance(std::floor(std::sqrt(double(SquareDistance(a, b))) + 0.5));
}

template <>
Geometry2D<int>::TSquareDistance Geometry2D<int>::SquareDistance(const Vec2<int>& a, const Vec2<int>& b)
{
    const int64 dx = Diff(b.x, a.x);
    const int64 dy = Diff(b.y, a.y);
    // Each square is below 2^62, so the sum fits the unsigned type.
    return uint64(dx * dx) + uint64(dy * dy);
}

template <> Geometry2D<int>::TManDistance Geometry2D<int>::ManDistance(const Vec2<int>& a, const Vec2<int>& b)
{
    const int32 dx = int32(Diff(b.x, a.x));
    const int32 dy = int32(Diff(b.y, a.y));
    // |dx| + |dy| in 32 bits, wrapping like the coordinates themselves.
    const uint32 ax = dx < 0 ? 0u - uint32(dx) : uint32(dx);
    const uint32 ay = dy < 0 ? 0u - uint32(dy) : uint32(dy);
    return int64(int32(ax + ay));
}

template <> bool Geometry2D<int>::CloseTo(const Vec2<int>& a, const Vec2<int>& b, int tolerance)
{
    const int64 t = tolerance;
    return uint64(t * t) >= SquareDistance(a, b);
}

// Helpers of the points, segments and polylines, named apart from the other sections' helpers:
// the build may compile this file in one unit with others.
namespace g2i {
namespace {

using int128 = __int128;

// n / d truncated toward zero for 0 < d and |n| below 2^53, exactly. A 64-bit idiv costs 40 to
// 90 cycles on the server cores we run on, the division of two doubles about 15. Both operands
// convert exactly; the rounded quotient lies within half an ulp, at most |n / d| * 2^-53 < 1 / d,
// of the true one, while a quotient that is not whole lies at least 1 / d from every integer:
// the truncation cannot differ.
inline int64 QuotSmall(int64 n, int64 d) { return int64(double(n) / double(d)); }

// n / d truncated toward zero, d != 0, by the cheapest exact division the operands allow.
inline int128 Quot(int128 n, int128 d)
{
    constexpr int128 small = int128(1) << 53;
    if (d > 0 && d < small && n > -small && n < small)
        return QuotSmall(int64(n), int64(d));
    if (d > 0 && n == int128(int64(n)) && d == int128(int64(d)))
        return int64(n) / int64(d);
    return n / d;
}

// A coordinate back from 10 fractional bits. Offsets far beyond the plane saturate first, so the
// rounding cannot overflow; the coordinate then keeps its low 32 bits like all engine arithmetic.
inline int ToCoord(int128 v)
{
    constexpr int128 limit = int128(1) << 62;
    v = v > limit ? limit : v < -limit ? -limit : v;
    return int(R(int64(v)));
}

inline int128 Fixed10(int c) { return int128(c) * 1024; }

// p projected on a-b: g = |b - a|^2 and h = (p - a).(b - a). Both reach 2^63 and the products
// with them far more, so they are kept in 128 bits; within coordinate differences of about
// 165,000 units every value equals its plain 64-bit form.
struct PProjection {
    int64 dx, dy;
    int128 g, h;
};

inline PProjection Project(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p)
{
    PProjection r;
    r.dx = Diff(b.x, a.x);
    r.dy = Diff(b.y, a.y);
    r.g = int128(r.dx) * r.dx + int128(r.dy) * r.dy;
    r.h = int128(r.dx) * Diff(p.x, a.x) + int128(r.dy) * Diff(p.y, a.y);
    return r;
}

// The nearest point in 128 bits: h clamped to [0, g], then (R(a * 1024 + d * h * 1024 / g)).
__attribute__((noinline)) Vec2<int> NearestWide(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                bool* inside)
{
    const PProjection j = Project(a, b, p);
    if (j.g == 0)
        return a;
    if (inside)
        *inside = j.h >= 0 && j.h <= j.g;
    // A clamped projection divides exactly: R(a * 1024) is a, R((a + d) * 1024) is a + d.
    if (j.h <= 0)
        return a;
    if (j.h >= j.g)
        return Vec2<int>(int(a.x + j.dx), int(a.y + j.dy));
    // |d| * h / g <= |d| * 1024: the sums stay well inside 64 bits.
    const int128 h = j.h * 1024;
    return Vec2<int>(int(R(int64(Fixed10(a.x) + Quot(j.dx * h, j.g)))),
                     int(R(int64(Fixed10(a.y) + Quot(j.dy * h, j.g)))));
}

// The same steps for segments below 2^14 units with p within 2^20 of a, the common case: there
// g < 2^29 and d * h * 1024 < 2^53, so 64 bits and the exact double division serve.
inline Vec2<int> Nearest(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p, bool* inside)
{
    constexpr uint64 seg = uint64(1) << 14, reach = uint64(1) << 20;
    const int64 dx = Diff(b.x, a.x), dy = Diff(b.y, a.y);
    const int64 ex = Diff(p.x, a.x), ey = Diff(p.y, a.y);
    if (uint64(dx) + seg >= 2 * seg || uint64(dy) + seg >= 2 * seg || uint64(ex) + reach >= 2 * reach ||
        uint64(ey) + reach >= 2 * reach)
        return NearestWide(a, b, p, inside);
    const int64 g = dx * dx + dy * dy;
    if (g == 0)
        return a;
    const int64 h = dx * ex + dy * ey;
    if (inside)
        *inside = h >= 0 && h <= g;
    if (h <= 0)
        return a;
    if (h >= g)
        return Vec2<int>(int(a.x + dx), int(a.y + dy));
    return Vec2<int>(int(R(int64(a.x) * 1024 + QuotSmall(dx * h * 1024, g))),
                     int(R(int64(a.y) * 1024 + QuotSmall(dy * h * 1024, g))));
}

// The step of the polyline scans, inlined: the nearest point and its squared distance (the call
// to SquareDistance alone would cost a fifth of the time).
inline auto NearestStep(const Vec2<int>& position)
{
    return [&position](const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& q) {
        q = Nearest(a, b, position, nullptr);
        const int64 dx = Diff(q.x, position.x), dy = Diff(q.y, position.y);
        return uint64(dx * dx) + uint64(dy * dy);
    };
}

// float -> int64 truncated toward zero, saturated; NaN gives 0.
inline int64 TruncToInt64(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 9.2233720368547758e18f)
        return std::numeric_limits<int64>::max();
    if (f <= -9.2233720368547758e18f)
        return std::numeric_limits<int64>::min();
    return int64(f);
}

inline int64 Abs64(int64 v) { return v < 0 ? -v : v; }


// The segment offset in 1/1024: `side` is +1 above, -1 below.
void OffsetSegment(const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& a2, Vec2<int>& b2, int distance, int length,
                   int side)
{
    if (length == 0)
        length = int(Geometry2D<int>::Distance(a, b));
    if (length == 0) {
        // a == b: no direction to move along.
        a2 = a;
        b2 = b;
        return;
    }
    const int64 dx = Diff(b.x, a.x);
    const int64 dy = Diff(b.y, a.y);
    const int128 d = int128(distance) * 1024;
    const int128 qx = Quot(Abs64(dy) * d, length);
    const int128 qy = Quot(Abs64(dx) * d, length);
    const int s = (dx > 0 && dy < 0) || (dx < 0 && dy > 0) ? side : -side;
    a2 = Vec2<int>(ToCoord(Fixed10(a.x) + s * qx), ToCoord(Fixed10(a.y) + side * qy));
    b2 = Vec2<int>(ToCoord(Fixed10(b.x) + s * qx), ToCoord(Fixed10(b.y) + side * qy));
}

// The point offset in 1/1024: `side` is +1 above, -1 below. a == b is reported in the name of
// the caller (its compiler texts and line); with length 0 it takes the vertical rule with uy = 0,
// as a degenerate segment with a length given does.
Vec2<int> OffsetPoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p, int distance, int length, int side,
                      const char* pretty, const char* function, int line)
{
    if (a == b)
        System::Assert(false, "vx != 0 || vy != 0", ConvertFuncName(pretty, function), __FILE__, line);
    if (length == 0)
        length = int(Geometry2D<int>::Distance(a, b));
    int64 ux = 0, uy = 0;
    if (length != 0) {
        ux = Diff(b.x, a.x) * 1024 / length;
        uy = Diff(b.y, a.y) * 1024 / length;
    }
    if (ux != 0) {
        const int n = b.x > a.x ? side : -side;
        return Vec2<int>(ToCoord(Fixed10(p.x) - int128(n * uy) * distance),
                         ToCoord(Fixed10(p.y) + int128(n * ux) * distance));
    }
    using O = vec_detail::Ops<int>;
    return Vec2<int>(uy >= 0 ? O::Add(p.x, side * distance) : O::Sub(p.x, side * distance), p.y);
}

} // namespace
} // namespace g2i

template <> Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, float ratio)
{
    const int64 r = g2i::TruncToInt64(ratio * 1024.0f);
    return Vec2<int>(g2i::ToCoord(g2i::Fixed10(a.x) + g2i::int128(Diff(b.x, a.x)) * r),
                     g2i::ToCoord(g2i::Fixed10(a.y) + g2i::int128(Diff(b.y, a.y)) * r));
}

template <> Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, int distance, int length)
{
    if (length == 0)
        return a;
    const g2i::int128 d = g2i::int128(distance) * 1024;
    return Vec2<int>(g2i::ToCoord(g2i::Fixed10(a.x) + g2i::Quot(Diff(b.x, a.x) * d, length)),
                     g2i::ToCoord(g2i::Fixed10(a.y) + g2i::Quot(Diff(b.y, a.y) * d, length)));
}

template <>
Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p, bool* inside)
{
    return g2i::Nearest(a, b, p, inside);
}

template <> double Geometry2D<int>::SegmentPointRatio(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p)
{
    const g2i::PProjection j = g2i::Project(a, b, p);
    if (j.g == 0 || j.h < 0)
        return 0.0;
    if (j.h >= j.g)
        return 1.0;
    return double(uint64(j.h)) / double(uint64(j.g));
}

template <> Vec2<int> Geometry2D<int>::LinePoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p)
{
    const g2i::PProjection j = g2i::Project(a, b, p);
    if (j.g == 0)
        return a;
    const g2i::int128 h = j.h * 1024;
    // The offset from a is at most |p - a| * 1024 in each component: inside 64 bits.
    return Vec2<int>(int(R(int64(g2i::Fixed10(a.x) + g2i::Quot(j.dx * h, j.g)))),
                     int(R(int64(g2i::Fixed10(a.y) + g2i::Quot(j.dy * h, j.g)))));
}

template <> int Geometry2D<int>::PointPositionToLine(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p)
{
    // Each product lies in (-2^62, 2^62], so the difference fits 64 bits exactly.
    const int64 v = Diff(b.y, a.y) * Diff(p.x, a.x) - Diff(b.x, a.x) * Diff(p.y, a.y);
    if (v == 0)
        return OnLine;
    return v < 0 ? LeftOfLine : RightOfLine;
}

template <>
void Geometry2D<int>::TranslateSegmentAbove(const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& a2, Vec2<int>& b2,
                                            int distance, int length)
{
    g2i::OffsetSegment(a, b, a2, b2, distance, length, 1);
}

template <>
void Geometry2D<int>::TranslateSegmentBelow(const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& a2, Vec2<int>& b2,
                                            int distance, int length)
{
    g2i::OffsetSegment(a, b, a2, b2, distance, length, -1);
}

template <>
Vec2<int> Geometry2D<int>::TranslatePointAboveSegment(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                      int distance, int length)
{
    return g2i::OffsetPoint(a, b, p, distance, length, 1, __PRETTY_FUNCTION__, __FUNCTION__, __LINE__);
}

template <>
Vec2<int> Geometry2D<int>::TranslatePointBelowSegment(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                      int distance, int length)
{
    return g2i::OffsetPoint(a, b, p, distance, length, -1, __PRETTY_FUNCTION__, __FUNCTION__, __LINE__);
}

// ---- Intersections, transformations and circles ----

namespace {

using int128 = __int128;

// A wide value stored into T, saturated at T's limits.
template <class T, class W> inline T Saturate(W v)
{
    constexpr W lo = W(std::numeric_limits<T>::min()), hi = W(std::numeric_limits<T>::max());
    return T(v < lo ? lo : v > hi ? hi : v);
}

// A double truncated toward zero into 64 bits (NaN as 0), saturated at +-2^62: far enough that
// every value beyond it gives a result outside the int range anyway, near enough that sums of it
// and an int, and its products with a coordinate difference in 128 bits, cannot overflow.
inline int64 TruncClamped(double d)
{
    constexpr double lim = double(int64(1) << 62);
    if (!(d == d))
        return 0;
    return d >= lim ? int64(1) << 62 : d <= -lim ? -(int64(1) << 62) : int64(d);
}

// A fraction handed in as a double, in 10-bit fixed point.
inline int64 Fix10(double f) { return TruncClamped(f * 1024.0); }

// c + R(v), saturated at the int limits.
inline int AddRounded(int c, int128 v) { return Saturate<int>(int128(c) + RoundFixed<10>(v)); }

// The denominator and the numerators of the crossing of a-b and c-d from 32-bit differences. Each
// product of two such differences lies within +-2^62 and the difference of two products within
// +-(2^63 - 2^31), so neither overflows 64 bits.
struct FixedCrossing {
    int64 den, numA, numC;
};

FixedCrossing FixedCross(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c, const Vec2<int>& d)
{
    const int64 dx = Diff(b.x, a.x), dy = Diff(b.y, a.y);
    const int64 ex = Diff(d.x, c.x), ey = Diff(d.y, c.y);
    const int64 acx = Diff(a.x, c.x), acy = Diff(a.y, c.y);
    return {dx * ey - dy * ex, acy * ex - ey * acx, dx * acy - dy * acx};
}

// The crossing point, t = numA 2^bits / den along a-b and per axis R(b t + a (2^bits - t)) in `bits`
// fractional bits, rounded but not yet cut to int. 64 bits hold it for short segments crossing
// within a few thousand lengths of a-b; engine-wide segments and far crossings take 128 bits.
template <int bits>
void FixedCrossingPoint(const Vec2<int>& a, const Vec2<int>& b, const FixedCrossing& k, int64& x, int64& y)
{
    constexpr int64 one = int64(1) << bits;
    constexpr int64 numLimit = int64(1) << (62 - bits), tLimit = int64(1) << 30;
    if (k.numA > -numLimit && k.numA < numLimit) {
        const int64 t = k.numA * one / k.den;
        if (t > -tLimit && t < tLimit) {
            // |b t| < 2^61 and |a (one - t)| < 2^62.
            x = RoundFixed<bits>(b.x * t + a.x * (one - t));
            y = RoundFixed<bits>(a.y * (one - t) + b.y * t);
            return;
        }
    }
    // |t| < 2^80, so the products stay below 2^112 and the rounded point below 2^95.
    const int128 t = int128(k.numA) * one / k.den;
    x = Saturate<int64>(RoundFixed<bits>(b.x * t + a.x * (one - t)));
    y = Saturate<int64>(RoundFixed<bits>(a.y * (one - t) + b.y * t));
}

inline bool InBox(int64 x, int64 y, const Vec2<int>& a, const Vec2<int>& b)
{
    return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
}

// The crossing of a-b with the line on which coordinate `fixed` (0 = x, 1 = y) is v; the other
// coordinate is interpolated and rounded half away from zero. The differences are exact (below 2^32)
// and the weighted sum is taken in 128 bits, so the quotient lies between the ends' coordinates.
bool FixedAxisCrossing(const Vec2<int>& a, const Vec2<int>& b, int fixed, int v, int lo, int hi, Vec2<int>& out,
                       bool checkRange)
{
    const int other = 1 - fixed;
    const int af = a[fixed], bf = b[fixed];
    if (af == bf || v < std::min(af, bf) || v > std::max(af, bf))
        return false;
    const int64 e = int64(bf) - int64(af);
    const int128 m = int128(a[other]) * (int64(bf) - v) + int128(b[other]) * (int64(v) - af);
    const int64 half = e / 2;
    const int128 n = (m < 0) == (e < 0) ? m + half : m - half;
    const int64 q = Saturate<int64>(n) == n ? int64(n) / e : int64(n / e);
    out[fixed] = v;
    out[other] = int(q);
    return !checkRange || (out[other] >= std::min(lo, hi) && out[other] <= std::max(lo, hi));
}

inline int FixedScaleCoord(int v, int c, double f)
{
    return AddRounded(c, int128(Fix10(f)) * Diff(v, c));
}

// An offset rounded half away from zero, added and saturated.
inline int FixedTranslateCoord(int v, double offset)
{
    const int64 o = TruncClamped(offset >= 0 ? offset + 0.5 : offset - 0.5);
    return Saturate<int>(int64(v) + o);
}

} // namespace

template <>
bool Geometry2D<int>::LinesIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                        const Vec2<int>& d, Vec2<int>& out)
{
    const FixedCrossing k = FixedCross(a, b, c, d);
    if (k.den == 0)
        return false;
    int64 x, y;
    FixedCrossingPoint<10>(a, b, k, x, y);
    out.Set(Saturate<int>(x), Saturate<int>(y));
    return true;
}

template <>
int Geometry2D<int>::SegmentsIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                          const Vec2<int>& d)
{
    const FixedCrossing k = FixedCross(a, b, c, d);
    if (k.den == 0)
        return ParallelSegments;
    // Decided in double with the tolerance 1: parameters from -1 to 2 count as on the segment.
    const double ta = double(k.numA) / double(k.den);
    const double tc = double(k.numC) / double(k.den);
    return (ta >= -1.0 && ta <= 2.0 ? OnFirstSegment : 0) | (tc >= -1.0 && tc <= 2.0 ? OnSecondSegment : 0);
}

template <>
int Geometry2D<int>::SegmentsIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                          const Vec2<int>& d, Vec2<int>& out)
{
    const FixedCrossing k = FixedCross(a, b, c, d);
    if (k.den == 0)
        return ParallelSegments;
    int64 x, y;
    FixedCrossingPoint<17>(a, b, k, x, y);
    out.Set(Saturate<int>(x), Saturate<int>(y));
    return (InBox(x, y, a, b) ? OnFirstSegment : 0) | (InBox(x, y, c, d) ? OnSecondSegment : 0);
}

template <>
bool Geometry2D<int>::SegmentIntersectionWithHorizontal(const Vec2<int>& a, const Vec2<int>& b, int y, int x1,
                                                        int x2, Vec2<int>& out, bool checkRange)
{
    return FixedAxisCrossing(a, b, 1, y, x1, x2, out, checkRange);
}

template <>
bool Geometry2D<int>::SegmentIntersectionWithVertical(const Vec2<int>& a, const Vec2<int>& b, int x, int y1,
                                                      int y2, Vec2<int>& out, bool checkRange)
{
    return FixedAxisCrossing(a, b, 0, x, y1, y2, out, checkRange);
}

template <> void Geometry2D<int>::Rotate(Vec2<int>& point, double sine, double cosine, const Vec2<int>& centre)
{
    const int128 s = Fix10(sine), c = Fix10(cosine);
    const int64 dx = Diff(point.x, centre.x), dy = Diff(point.y, centre.y);
    point.Set(AddRounded(centre.x, c * dx - s * dy), AddRounded(centre.y, s * dx + c * dy));
}

template <> void Geometry2D<int>::Scale(Vec2<int>& point, const double* factors, const Vec2<int>& centre)
{
    if (!factors)
        return;
    point.Set(FixedScaleCoord(point.x, centre.x, factors[0]), FixedScaleCoord(point.y, centre.y, factors[1]));
}

template <> void Geometry2D<int>::ScaleX(Vec2<int>& point, double factor, const Vec2<int>& centre)
{
    point.x = FixedScaleCoord(point.x, centre.x, factor);
}

template <> void Geometry2D<int>::ScaleY(Vec2<int>& point, double factor, const Vec2<int>& centre)
{
    point.y = FixedScaleCoord(point.y, centre.y, factor);
}

template <> void Geometry2D<int>::Translate(Vec2<int>& point, const double* offset)
{
    if (!offset)
        return;
    point.Set(FixedTranslateCoord(point.x, offset[0]), FixedTranslateCoord(point.y, offset[1]));
}

template <> Vec2<int> Geometry2D<int>::CirclePoint(const Vec2<int>& centre, int radius, double angle)
{
    const int64 c = int32(Fix10(std::cos(angle))), s = int32(Fix10(std::sin(angle)));
    // The centre is scaled in 64 bits: engine coordinates pass 2^21.
    return Vec2<int>(Saturate<int>(R(c * radius + int64(centre.x) * 1024)),
                     Saturate<int>(R(s * radius + int64(centre.y) * 1024)));
}

template <>
bool Geometry2D<int>::PointOnCircle(const Vec2<int>& centre, int radius, const Vec2<int>& p, int tolerance)
{
    // The distance is below 2^32 (32-bit differences), so distance - radius is exact in 64 bits.
    const int64 off = int64(Distance(centre, p)) - radius;
    return (off < 0 ? -off : off) <= tolerance;
}


// ---- Polylines and point sets ----

template <>
Vec2<int> Geometry2D<int>::PolylinePoint(const Vec2<int>* vertices, unsigned int count, const Vec2<int>& position,
                                         unsigned int* segment, bool closed)
{
    // 2^63 - 1: a candidate 2^31 away on both axes (squared 2^63) is never taken.
    return g2d_scan::PolylinePoint(vertices, count, segment, closed, uint64(std::numeric_limits<int64>::max()),
                                   g2i::NearestStep(position));
}

template <>
Geometry2D<int>::PNearestPoint Geometry2D<int>::PolylinePoint(const Vec2<int>* vertices, unsigned int count,
                                                              const Vec2<int>& position, TPolylineFilter filter,
                                                              unsigned int* segment, bool closed)
{
    return g2d_scan::FilteredPolylinePoint(vertices, count, filter, segment, closed, g2i::NearestStep(position));
}

// ---- Polygon measures and point in polygon ----

// ---- Polygon triangulation ----

// ---- Rectangle intersection and clipping of segments and polylines ----

// ---- Polygon clipping and trimming ----

// ---- Polyline generalization ----

// ---- Curves: Bezier, splines, circles and ellipses ----

namespace g2i_curves {

// One coordinate of the ellipse point between lo and hi for the fixed-point factor f (sine or
// cosine in 1/1024): scaled coordinates in 64 bits, so engine coordinates beyond 2^21 keep their
// point; centre and product carry 20 fractional bits, hence R twice.
inline int EllipseCoord(int lo, int hi, int64 f)
{
    const int64 slo = int64(lo) * 1024, shi = int64(hi) * 1024;
    const int64 centre = ((slo + shi) >> 1) * 1024;
    const int64 span = shi - slo;
    const int64 semi = (span < 0 ? -span : span) >> 1;
    return Saturate<int>(R(R(centre + semi * f)));
}

} // namespace g2i_curves

template <> Vec2<int> Geometry2D<int>::EllipsePoint(const Envelope<int>& E, double angle)
{
    const int64 s = int32(Fix10(std::sin(angle))), c = int32(Fix10(std::cos(angle)));
    return Vec2<int>(g2i_curves::EllipseCoord(E.left, E.right, s), g2i_curves::EllipseCoord(E.top, E.bottom, c));
}

} // namespace pz
