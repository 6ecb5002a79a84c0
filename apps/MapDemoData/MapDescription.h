#pragma once
// The example's one map description for the routing map writer: the town's (its world map's base
// values, its region and streets) with the world's land and country outlines added to the world
// map's tiles, and the town's coast and border to the town's region at street level.
#include "WorldAreas.h"

#include <string>
#include <vector>

namespace mapdemodata {

// False, and why, when the town's description cannot be read or an area cannot be cut.
bool DemoMapDescription(const std::string& townJson, const std::vector<TCountryShape>& countries,
                        std::string& description, std::string& error);

} // namespace mapdemodata
