#pragma once
// Area layer styles for the area layer's tests and benchmark: style set 1 with one layer
// container per area class, each with its paint properties (a single stop at zoom 0, so the same
// value at every zoom), written by the style writer and read back; the icons container for
// fill patterns. No test framework: the benchmark uses it too.
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/StyleFile.h>
#include <StyleWriter/StyleWriter.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// One area class's look; a negative or unset value leaves the property out.
struct TAreaStyle {
    int id;             // the container's id in the set
    uint32 classId;     // value 54
    long long fromZoom = -1;      // value 52
    long long fill = -1;          // 21, ARGB
    double fillOpacity = -1;      // 24, 0..1
    long long outline = -1;       // 27, ARGB; sets the outline flag
    double outlineOpacity = -1;   // 28
    long long lineColour = -1;    // 31
    long long borderColour = -1;  // 32
    double width = -1;            // 29
    double border = -1;           // 30
    double blur = -1;             // 52 of the paint properties
    int pattern = -1;             // 41: the pattern icon's id
};

inline std::string AreaStyleProp(int component, int stops, int value, const char* kind, const std::string& v)
{
    return "\"" + std::to_string(component) + ":nested\": [{\"" + std::to_string(stops) + ":nested\": [{\"" +
           std::to_string(stops + 1) + ":nested\": [{\"1:uint32\": 0, \"" + std::to_string(value) + ":" + kind +
           "\": " + v + "}]}]}]";
}

inline std::string AreaStyleNumber(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The style of the containers and the icons (JSON members of the icons container's list).
inline std::string AreaStyleJson(const std::vector<TAreaStyle>& layers, const std::string& icons = "")
{
    std::string out = "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": [";
    for (size_t i = 0; i < layers.size(); ++i) {
        const TAreaStyle& l = layers[i];
        out += std::string(i ? ", " : "") + "{\"1:uint32\": " + std::to_string(l.id) +
               ", \"54:uint32\": " + std::to_string(l.classId);
        if (l.fromZoom >= 0)
            out += ", \"52:uint32\": " + std::to_string(l.fromZoom);
        std::vector<std::string> paint;
        const auto colour = [&](int c, long long v) {
            if (v >= 0)
                paint.push_back(AreaStyleProp(c, 22, 10, "uint32", std::to_string(v)));
        };
        const auto number = [&](int c, int stops, int value, double v) {
            if (v >= 0)
                paint.push_back(AreaStyleProp(c, stops, value, "double", AreaStyleNumber(v)));
        };
        colour(21, l.fill);
        number(24, 25, 11, l.fillOpacity);
        colour(27, l.outline);
        number(28, 25, 11, l.outlineOpacity);
        colour(31, l.lineColour);
        colour(32, l.borderColour);
        number(29, 33, 8, l.width);
        number(30, 33, 8, l.border);
        number(52, 53, 59, l.blur);
        if (l.pattern >= 0)
            paint.push_back(AreaStyleProp(41, 42, 56, "uint32", std::to_string(l.pattern)));
        if (!paint.empty()) {
            out += ", \"20:nested\": [{";
            for (size_t p = 0; p < paint.size(); ++p)
                out += (p ? ", " : "") + paint[p];
            out += "}]";
        }
        out += "}";
    }
    return out + "]}]}]}], \"98:nested\": [{\"99:nested\": [" + icons + "]}]}}";
}

// The set's containers in the order of layers; empty when the style does not load.
inline std::vector<IStyleContainer*> LoadAreaStyles(const std::vector<TAreaStyle>& layers, const std::string& icons,
                                                    pz::shared_ptr<CStyleContainer>& holder)
{
    std::vector<IStyleContainer*> out;
    std::string bytes, error;
    if (!stylewriter::WriteStyle(AreaStyleJson(layers, icons), bytes, error))
        return out;
    pz::BinMem in(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), false);
    CStyleFile::SeekToStruct(in);
    if (CStyleFile::Decode(&in, holder, "areas") != pz::eDone || !holder)
        return out;
    IStyleContainer* set = holder->GetStyleAtId(0);
    for (long key : {5L, 1L, 8L})
        set = set ? set->GetStyleAtId(key) : nullptr;
    if (!set)
        return out;
    for (const TAreaStyle& l : layers)
        if (IStyleContainer* style = set->GetStyleAtId(l.id))
            out.push_back(style);
    return out;
}

} // namespace qortest
