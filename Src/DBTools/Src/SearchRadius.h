#pragma once
// The search radius in local pixels (half metres), held where the search rectangle's
// centre +- radius stays inside int.
#include <QTreeTools/QTreeDef.h>

#include <Platform/Types.h>

#include <algorithm>
#include <cmath>

namespace dbtools {

// The map domain's half width in map units: local pixels are smaller than map units, so a radius
// this long covers the whole map from any position, and any int position in local pixels plus or
// minus it is still an int.
constexpr double kMaxSearchRadius =
    double((int64(qttools::CQTDef::Qtree_Right) - int64(qttools::CQTDef::Qtree_Left)) / 2);

// trunc(2 x meters + 0.5) half metres.
inline int HalfMetresRadius(uint32 meters)
{
    return int(std::min(double(meters) * 2.0 + 0.5, kMaxSearchRadius));
}

// meters / metresPerPixel, rounded half away from zero.
inline int LocalPixelsRadius(uint32 meters, double metresPerPixel)
{
    return int(std::lround(std::min(double(meters) / metresPerPixel, kMaxSearchRadius)));
}

} // namespace dbtools
