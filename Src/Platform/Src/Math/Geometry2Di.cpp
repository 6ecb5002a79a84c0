// The int instance of pz::Geometry2D in fixed point: projections, offsets, intersections and
// transformations with 64-bit products (wider where engine coordinates would overflow them).
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <cmath>
#include <limits>

namespace pz {

namespace {

// Coordinate differences wrap in 32 bits, as engine arithmetic does, and are then widened.
inline int64 Diff(int b, int a)
{
    return int64(int32(uint32(b) - uint32(a)));
}

// v / 2^bits rounded to the nearest integer, halves away from zero (arithmetic shifts).
template <int bits> inline int64 RoundFixed(int64 v)
{
    constexpr int64 half = int64(1) << (bits - 1);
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

namespace {

using int128 = __int128;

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

// n / d truncated toward zero, d != 0; in 64 bits when both fit, as the 128-bit division is a
// slow library call.
inline int128 Quot(int128 n, int128 d)
{
    if (n == int128(int64(n)) && d == int128(int64(d)) && d > 0)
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

// The point offset in 1/1024: `side` is +1 above, -1 below. a == b with length 0 takes the
// vertical rule with uy = 0, as a degenerate segment with a length given does.
Vec2<int> OffsetPoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p, int distance, int length, int side)
{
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

template <> Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, float ratio)
{
    const int64 r = TruncToInt64(ratio * 1024.0f);
    return Vec2<int>(ToCoord(Fixed10(a.x) + int128(Diff(b.x, a.x)) * r),
                     ToCoord(Fixed10(a.y) + int128(Diff(b.y, a.y)) * r));
}

template <> Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, int distance, int length)
{
    if (length == 0)
        return a;
    const int128 d = int128(distance) * 1024;
    return Vec2<int>(ToCoord(Fixed10(a.x) + Quot(Diff(b.x, a.x) * d, length)),
                     ToCoord(Fixed10(a.y) + Quot(Diff(b.y, a.y) * d, length)));
}

template <>
Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p, bool* inside)
{
    const PProjection j = Project(a, b, p);
    if (j.g == 0)
        return a;
    if (inside)
        *inside = j.h >= 0 && j.h <= j.g;
    const int128 h = (j.h < 0 ? 0 : j.h > j.g ? j.g : j.h) * 1024;
    // |dx| * h / g <= |dx| * 1024: the sums stay well inside 64 bits.
    return Vec2<int>(int(R(int64(Fixed10(a.x) + Quot(j.dx * h, j.g)))),
                     int(R(int64(Fixed10(a.y) + Quot(j.dy * h, j.g)))));
}

template <> double Geometry2D<int>::SegmentPointRatio(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p)
{
    const PProjection j = Project(a, b, p);
    if (j.g == 0 || j.h < 0)
        return 0.0;
    if (j.h >= j.g)
        return 1.0;
    return double(uint64(j.h)) / double(uint64(j.g));
}

template <> Vec2<int> Geometry2D<int>::LinePoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p)
{
    const PProjection j = Project(a, b, p);
    if (j.g == 0)
        return a;
    const int128 h = j.h * 1024;
    // The offset from a is at most |p - a| * 1024 in each component: inside 64 bits.
    return Vec2<int>(int(R(int64(Fixed10(a.x) + Quot(j.dx * h, j.g)))),
                     int(R(int64(Fixed10(a.y) + Quot(j.dy * h, j.g)))));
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
    OffsetSegment(a, b, a2, b2, distance, length, 1);
}

template <>
void Geometry2D<int>::TranslateSegmentBelow(const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& a2, Vec2<int>& b2,
                                            int distance, int length)
{
    OffsetSegment(a, b, a2, b2, distance, length, -1);
}

template <>
Vec2<int> Geometry2D<int>::TranslatePointAboveSegment(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                      int distance, int length)
{
    if (a == b)
        System::Assert(false, "vx != 0 || vy != 0", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__,
                       __LINE__);
    return OffsetPoint(a, b, p, distance, length, 1);
}

template <>
Vec2<int> Geometry2D<int>::TranslatePointBelowSegment(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                      int distance, int length)
{
    if (a == b)
        System::Assert(false, "vx != 0 || vy != 0", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__,
                       __LINE__);
    return OffsetPoint(a, b, p, distance, length, -1);
}

// ---- Intersections, transformations and circles ----

// ---- Polylines and point sets ----

} // namespace pz
