#pragma once
// The example's map style and the classes its map data uses: a sea background, land polygons,
// country borders, streets, street names, country names and the map view's main car route. Colours are 0xAABBGGRR (red in the
// lowest byte), as the style format keeps them.
#include <cstdint>
#include <string>

namespace mapdemodata {

// Area classes of the map data (the style's value 54 for area layers).
constexpr uint32_t kLandClass = 1;
constexpr uint32_t kBorderClass = 2;
// The town's streets' link draw type (the style's value 54 for road and street name layers).
constexpr uint32_t kStreetDrawType = 6;

struct TDemoColours {
    uint32_t sea = 0xFFD8B070u;     // a mid blue
    uint32_t land = 0xFF9CD6BEu;    // a pale green
    uint32_t border = 0xFF6A3AB8u;  // a dark magenta
    uint32_t road = 0xFF40C8F8u;    // a warm yellow
    uint32_t casing = 0xFF2A5A80u;  // a brown
    uint32_t text = 0xFF202020u;    // near black
    uint32_t halo = 0xFFFFFFFFu;
    uint32_t route = 0xFFE05030u;       // a deep blue, for a route whose settings keep the style's
    uint32_t routeCasing = 0xFF602010u; // a darker blue
};
const TDemoColours& DemoColours();

// The style writer's description of the style (JSON text).
std::string DemoStyleDescription();

} // namespace mapdemodata
