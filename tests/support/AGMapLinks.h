#pragma once
// Links of a small junction map for the routing map writer, in metres east and north of a point
// of the one tile of OneTileRoutingJson. Free of gtest, so benchmarks share it with the tests.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// One map link: shape points in metres east and north of the tile's point (23000, 20000), the
// links joined at its first and last point, and further JSON members ending in a comma.
struct TAGMapLink {
    std::string name;
    std::vector<std::pair<double, double>> metres;
    std::vector<std::string> start, end;
    std::string extra;
    int drawType = 6;
};

// The link objects of a tile, separated by commas.
inline std::string AGLinksJson(const std::vector<TAGMapLink>& links)
{
    // Units per metre at the tile's latitude; the writer's y runs southwards.
    constexpr double kEast = 58.8, kNorth = 28.78;
    auto list = [](const std::vector<std::string>& names) {
        std::string out;
        for (size_t i = 0; i < names.size(); ++i)
            out += (i ? ", \"" : "\"") + names[i] + "\"";
        return "[" + out + "]";
    };
    std::string out;
    for (const TAGMapLink& l : links) {
        double length = 0.0;
        std::string points;
        for (size_t i = 0; i < l.metres.size(); ++i) {
            if (i)
                length += std::hypot(l.metres[i].first - l.metres[i - 1].first,
                                     l.metres[i].second - l.metres[i - 1].second);
            points += (i ? ", [" : "[") + std::to_string(std::lround(23000 + l.metres[i].first * kEast)) + ", " +
                      std::to_string(std::lround(20000 - l.metres[i].second * kNorth)) + "]";
        }
        out += (out.empty() ? "" : ",") + std::string("{\"name\": \"") + l.name + "\", \"level\": 0, " + l.extra +
               "\"drawType\": " + std::to_string(l.drawType) + ", \"length\": " + std::to_string(std::lround(length)) +
               ", \"points\": [" + points + "], \"start\": " + list(l.start) + ", \"end\": " + list(l.end) + "}";
    }
    return out;
}

} // namespace qortest
