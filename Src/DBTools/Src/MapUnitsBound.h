#pragma once
// Metres as bounds in map units, so that tiles, nodes and links can be passed over by their offset
// in map units before a distance in metres is taken.
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <algorithm>
#include <cstdlib>

namespace dbtools {

// metres at position in map units along the axis with more units per metre: no tile that could
// hold something nearer is pruned.
inline uint32 MetresAsMapUnits(const CWGS84Utils& utils, const pz::Vec2<int>& position, uint32 metres)
{
    return std::max(utils.TransformMeterToWGS84(position, metres, true),
                    utils.TransformMeterToWGS84(position, metres, false));
}

// The half side in map units of a square around position outside which every point lies at
// least metres away by GetDistMFromWGS84, so that no distance need be taken there. Each axis is
// sized from the metric itself over a long probe (its rounding then costs below 0.01 %):
// longitude at the latitude one reach further from the equator, where its units are shortest,
// since the metric takes the cosine at the mean latitude of its two points. Radii of 2000 km and
// more give no bound.
inline uint32 MetresReach(const pz::Vec2<int>& position, uint32 metres)
{
    constexpr int kProbe = 1 << 22;
    constexpr uint32 kLargest = 2000000;
    if (metres >= kLargest)
        return 0xFFFFFFFFu;
    const auto along = [metres](const pz::Vec2<int>& a, const pz::Vec2<int>& b) {
        const uint32 probed = CWGS84Utils::GetDistMFromWGS84(a, b);
        return probed > 1 ? uint32((uint64(metres) * kProbe + probed - 2) / (probed - 1) + 1) : 0xFFFFFFFFu;
    };
    const uint32 y = along(pz::Vec2<int>(position.x, 0), pz::Vec2<int>(position.x, kProbe));
    const int64 pole = 90 * 3200000;
    const int64 poleward = position.y >= 0 ? std::min<int64>(int64(position.y) + y, pole)
                                           : std::max<int64>(int64(position.y) - y, -pole);
    const pz::Vec2<int> from(0, int(poleward));
    return std::max(y, along(from, pz::Vec2<int>(kProbe, int(poleward))));
}

// Whether p lies off the square of half side reach around position.
inline bool BeyondReach(const pz::Vec2<int>& position, const pz::Vec2<int>& p, uint32 reach)
{
    return std::abs(int64(p.x) - position.x) > int64(reach) || std::abs(int64(p.y) - position.y) > int64(reach);
}

// Whether all of box lies off the square of half side reach around position.
inline bool BeyondReach(const pz::Vec2<int>& position, const pz::Envelope<int>& box, uint32 reach)
{
    const int64 dx = std::max<int64>({int64(box.left) - position.x, int64(position.x) - box.right, 0});
    const int64 dy = std::max<int64>({int64(box.top) - position.y, int64(position.y) - box.bottom, 0});
    return dx > int64(reach) || dy > int64(reach);
}

} // namespace dbtools
