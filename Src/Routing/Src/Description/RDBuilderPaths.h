#pragma once
// Small steps shared by the builders of descriptions without guidance (raw tracks, paths and
// ranges): boxes that ignore the empty box, rounding and lengths on the map tools' local plane.
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <cmath>
#include <cstddef>

namespace RDBuilderPaths {

// An empty (all zero) box widens nothing, so that a link without shape cannot pull a box to (0, 0).
inline void Unite(pz::Envelope<int>& box, const pz::Envelope<int>& other)
{
    if (other.IsNull())
        return;
    if (box.IsNull()) {
        box = other;
        return;
    }
    box.SetUnion(other);
}

inline uint32 RoundMetres(double value) { return value <= 0.0 ? 0u : uint32(std::floor(value + 0.5)); }

// The local plane is in half-metres: the straight steps between transformed points, halved.
inline uint32 PlaneLengthM(const CWGS84Utils& utils, const pz::Vec2<int>* points, size_t count)
{
    if (count < 2)
        return 0;
    double sum = 0.0;
    pz::Vec2<int> previous = utils.TransformWGS84ToPixel(points[0]);
    for (size_t i = 1; i < count; ++i) {
        const pz::Vec2<int> next = utils.TransformWGS84ToPixel(points[i]);
        const double dx = double(next.x) - double(previous.x), dy = double(next.y) - double(previous.y);
        sum += std::sqrt(dx * dx + dy * dy);
        previous = next;
    }
    return RoundMetres(sum * 0.5);
}

// Whole seconds at speedMS; a mode without a default speed gives 0 rather than a division by zero.
inline uint32 TravelTimeS(uint32 distanceM, double speedMS)
{
    return speedMS > 0.0 ? RoundMetres(double(distanceM) / speedMS) : 0u;
}

} // namespace RDBuilderPaths
