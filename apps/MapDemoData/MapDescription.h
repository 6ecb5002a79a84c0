#pragma once
// The example's one map description for the routing map writer: the town's (its world map's base
// values, its region and streets) with the world's land and country outlines added as areas of the
// world map's tiles at kWorldAreaLevel, and the town's coast and border as areas of the region's
// street-level tiles around its streets. The area layer shows a tile's nearest ancestor with areas:
// the world's tiles cover every zoom down to the town, whose own tiles replace them there.
#include "WorldAreas.h"

#include <string>
#include <vector>

namespace mapdemodata {

// The coarsest level: 18 tiles of 60 degrees, stored in units of 2^14 map units (some 570 m),
// finer than the outlines' own detail.
constexpr uint32_t kWorldAreaLevel = 0;
constexpr uint32_t kTownAreaLevel = 12;
// The town's areas reach this many tiles around each of its street tiles.
constexpr uint32_t kTownAreaMargin = 1;

// False, and why, when the town's description cannot be read, its base values do not store areas
// at both levels, or an area cannot be cut.
bool DemoMapDescription(const std::string& townJson, const std::vector<TCountryShape>& countries,
                        std::string& description, std::string& error);

} // namespace mapdemodata
