#pragma once
// Densification of a link's shape points in place, for the track and corridor searches.
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace dbtools {

// Inserts, into every segment longer than 1.5 x stepMetres on utils' plane, points every
// stepMetres from its start (the last one on its end when the length is a whole multiple),
// while the total stays within maxPoints (points has room for that many). The new point count;
// a step of 0 inserts nothing.
uint32 DensifyLinkPoints(const CWGS84Utils& utils, pz::Vec2<int>* points, uint32 count, uint32 maxPoints,
                         uint32 stepMetres);

} // namespace dbtools
