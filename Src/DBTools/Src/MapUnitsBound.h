#pragma once
// Metres as a bound in map units for pruning tiles by their distance in map units.
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <algorithm>

namespace dbtools {

// metres at position in map units along the axis with more units per metre: no tile that could
// hold something nearer is pruned.
inline uint32 MetresAsMapUnits(const CWGS84Utils& utils, const pz::Vec2<int>& position, uint32 metres)
{
    return std::max(utils.TransformMeterToWGS84(position, metres, true),
                    utils.TransformMeterToWGS84(position, metres, false));
}

} // namespace dbtools
