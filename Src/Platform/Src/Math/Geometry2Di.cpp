// The int instance of pz::Geometry2D in fixed point: projections, offsets, intersections and
// transformations with 64-bit products (wider where engine coordinates would overflow them).
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <cmath>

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

// ---- Intersections, transformations and circles ----

// ---- Polylines and point sets ----

} // namespace pz
