#pragma once
// Road styles for the road layer's tests and benchmark: style set 1 of road containers with ids 3,
// 4, ... in the style writer's JSON, each with its link type, first zoom, line paint and filter.
#include <Platform/Types.h>

#include <string>
#include <vector>

namespace qortest {

// One road container: its link type (54, -1 none), first zoom (52, -1 none) and line paint.
struct TRoad {
    TRoad(int linkType) : type(linkType) {}
    int type;
    int fromZoom = -1;
    uint32 color = 0x102030;
    uint32 border = 0x405060;
    double width = 2, border_ = 1; // style 29 and 30 (the border; the reader makes the full width)
    double blur = 0;
    double pixelX = 0, pixelY = 0;
    int icon = -1;      // the pattern icon's id
    std::string filter; // the members of child 73
};

inline std::string Stop(int component, int stops, const std::string& value)
{
    return "\"" + std::to_string(component) + ":nested\": [{\"" + std::to_string(stops) +
           ":nested\": [{\"" + std::to_string(stops + 1) + ":nested\": [{\"1:uint32\": 0, " + value + "}]}]}]";
}
inline std::string Dbl(int component, int stops, int id, double v)
{
    return Stop(component, stops, "\"" + std::to_string(id) + ":double\": " + std::to_string(v));
}

// icons: the members of the icon list (98, 99), as "{\"1:uint32\": id, \"59:binary\": hex}".
inline std::string StyleJson(const std::vector<TRoad>& roads, const std::string& icons = "")
{
    std::string out = "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": [";
    for (size_t i = 0; i < roads.size(); ++i) {
        const TRoad& r = roads[i];
        out += std::string(i ? ", " : "") + "{\"1:uint32\": " + std::to_string(i + 3);
        if (r.type >= 0)
            out += ", \"54:uint32\": " + std::to_string(r.type);
        if (r.fromZoom >= 0)
            out += ", \"52:uint32\": " + std::to_string(r.fromZoom);
        if (!r.filter.empty())
            out += ", \"73:nested\": [{" + r.filter + "}]";
        out += ", \"20:nested\": [{" + Stop(31, 22, "\"10:uint32\": " + std::to_string(r.color)) + ", " +
               Stop(32, 22, "\"10:uint32\": " + std::to_string(r.border)) + ", " + Dbl(29, 33, 8, r.width) + ", " +
               Dbl(30, 33, 8, r.border_);
        if (r.blur != 0)
            out += ", " + Dbl(52, 53, 59, r.blur);
        if (r.pixelX != 0)
            out += ", " + Dbl(55, 53, 59, r.pixelX);
        if (r.pixelY != 0)
            out += ", " + Dbl(56, 53, 59, r.pixelY);
        if (r.icon >= 0)
            out += ", " + Stop(41, 42, "\"56:uint32\": " + std::to_string(r.icon));
        out += "}]}";
    }
    out += "]}]}]}]";
    if (!icons.empty())
        out += ", \"98:nested\": [{\"99:nested\": [" + icons + "]}]";
    return out + "}}";
}

} // namespace qortest
