#pragma once
// What the hit tests of providers and tiles derive from a touch envelope, in one place.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace dp {
namespace hit {

// No item within reach: the largest finite double.
constexpr double kNoDistance = 1.7976931348623157e308;

// Touching edges count.
inline bool Meets(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Right and bottom edges outside.
inline bool HoldsHalfOpen(const pz::Envelope<int>& e, const pz::Vec2<int>& p)
{
    return e.left <= p.x && p.x < e.right && e.top <= p.y && p.y < e.bottom;
}

// Int sums halved with truncation toward zero.
inline pz::Vec2<int> Centre(const pz::Envelope<int>& e)
{
    return pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2);
}

inline int Width(const pz::Envelope<int>& e) { return e.right >= e.left ? e.right - e.left : e.left - e.right; }

} // namespace hit
} // namespace dp
