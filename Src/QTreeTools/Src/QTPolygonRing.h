#pragma once
// The tilers' check of their input ring, kept apart so that both read it from one place.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

namespace qttools {

namespace qtring {

// The tilers clip closed rings only: an open one would make the clip assert at every tile. An
// empty list is a ring without tiles.
inline bool IsClosedRing(const pz::vector<pz::Vec2<int>>& ring)
{
    return ring.empty() || ring.front() == ring.back();
}

} // namespace qtring

} // namespace qttools
