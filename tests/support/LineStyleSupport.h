#pragma once
// Style trees of line layers for the layer tests: a style set of road-like layers with a width,
// an optional value 52 and pattern icons by zoom stops (their PNG blobs from PngIconHex).
#include <support/PngIconHex.h>

#include <string>
#include <vector>

namespace qortest {

// A road layer of style set 1: (layer id, value 52 or -1, pattern icon id or -1 from zoom 10 on,
// the icon id from zoom 16 on or -1). Its width is 4 at every zoom.
struct TLayerStyle {
    int id;
    long long fromZoom;
    int icon;
    int laterIcon = -1;
};
inline std::string StyleJson(const std::vector<TLayerStyle>& layers, const std::string& icons)
{
    std::string out = "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": [";
    for (size_t i = 0; i < layers.size(); ++i) {
        const TLayerStyle& l = layers[i];
        out += std::string(i ? ", " : "") + "{\"1:uint32\": " + std::to_string(l.id);
        if (l.fromZoom >= 0)
            out += ", \"52:uint32\": " + std::to_string(l.fromZoom);
        out += ", \"20:nested\": [{\"29:nested\": [{\"33:nested\": [{\"34:nested\": [{\"1:uint32\": 0, \"8:double\": 4}]}]}]";
        if (l.icon >= 0)
            out += ", \"41:nested\": [{\"42:nested\": [{\"43:nested\": [{\"1:uint32\": 10, \"56:uint32\": " +
                   std::to_string(l.icon) + "}" +
                   (l.laterIcon >= 0 ? ", {\"1:uint32\": 16, \"56:uint32\": " + std::to_string(l.laterIcon) + "}" : "") +
                   "]}]}]";
        out += "}]}";
    }
    return out + "]}]}]}], \"98:nested\": [{\"99:nested\": [" + icons + "]}]}}";
}

} // namespace qortest
