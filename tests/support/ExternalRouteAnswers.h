#pragma once
// Answers of an outside routing service as the client reads them ("info"."took", and per path
// "distance", "weight", "points" and "last_edge_pts" as Encoded Polylines, "osm_nodes"), and the
// small map they are matched on: two roads going east in tile 4000/2000 of region b, w1 -> w2 -> w3
// along y = 10000 and n1 alone along y = 30000 (tile units from the tile's left and bottom edges).
// Shared by the client's tests, its fuzz seeds and its benchmark. Any file of a program that
// includes this lets the client's idle answer readers go before each test's platform stops, as
// the SDK's release does.
#include "support/LinkPathTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/PolylineEncoder.h"

#include <Platform/Math/Vectors/Vector2.h>
#include <Routing/Dijkstra/ExternalRouteAnswerReader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

inline const bool kExternalRouteReadersReleasedBeforePlatformStops =
    (ReleaseBeforeEachPlatformStop(&ExternalRouteAnswerReader::ReleaseIdle), true);

// One road of the map: its name, length in metres, first and last point and the roads joined
// at its first and its second point.
struct ExternalRouteRoad {
    std::string name;
    unsigned length;
    std::pair<int, int> from, to;
    std::vector<std::string> start, end;
};

inline std::vector<ExternalRouteRoad> ExternalRouteRoads()
{
    return {
        {"w1", 350, {0, 10000}, {10000, 10000}, {}, {"w2"}},
        {"w2", 350, {10000, 10000}, {20000, 10000}, {"w1"}, {"w3"}},
        {"w3", 350, {20000, 10000}, {30000, 10000}, {"w2"}, {}},
        {"n1", 1050, {0, 30000}, {30000, 30000}, {}, {}},
    };
}

// The map's description for RoutingMapTree::OpenJson.
inline std::string ExternalRouteMapJson()
{
    const auto names = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& n : v)
            s += (s.empty() ? "\"" : ", \"") + n + "\"";
        return "[" + s + "]";
    };
    const auto point = [](const std::pair<int, int>& p) {
        return "[" + std::to_string(p.first) + ", " + std::to_string(p.second) + "]";
    };
    std::string links;
    for (const ExternalRouteRoad& r : ExternalRouteRoads())
        links += std::string(links.empty() ? "" : ",\n") + "{ \"name\": \"" + r.name + "\", \"level\": 0, \"length\": " +
                 std::to_string(r.length) + ", \"points\": [" + point(r.from) + ", " + point(r.to) +
                 "], \"start\": " + names(r.start) + ", \"end\": " + names(r.end) + " }";
    return OneRegionRoutingJson("{ \"column\": 4000, \"row\": 2000, \"links\": [" + links + "] }");
}

// Tile units as engine units, as the map writer places shape points.
inline pz::Vec2<int> ExternalRoutePoint(double x, double y)
{
    return pz::Vec2<int>(int(std::lround(-388480000.0 + x)), int(std::lround(-194240000.0 + 46880.0 - y)));
}

// Polyline points (1e-5 degree, latitude first) every step tile units from a to b, both included.
inline std::vector<std::pair<int64_t, int64_t>> ExternalRouteAlong(std::pair<int, int> a, std::pair<int, int> b,
                                                                   int step = 1000)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    const int dx = b.first - a.first, dy = b.second - a.second;
    const int n = std::max(1, std::max(std::abs(dx), std::abs(dy)) / step);
    for (int i = 0; i <= n; ++i) {
        const pz::Vec2<int> p = ExternalRoutePoint(a.first + double(dx) * i / n, a.second + double(dy) * i / n);
        out.push_back({std::llround(p.y / 32.0), std::llround(p.x / 32.0)});
    }
    return out;
}

// One element of "paths", with fields the client ignores around the ones it reads.
inline std::string ExternalRoutePath(const std::vector<std::pair<int64_t, int64_t>>& points,
                                     const std::string& distance = "120.5", const std::string& weight = "33.9",
                                     const std::string& nodes = "[11,12,13]")
{
    return "{\"distance\":" + distance + ",\"weight\":" + weight + ",\"points\":\"" + EncodePolyline(points) +
           "\",\"last_edge_pts\":\"" + EncodePolyline({points.back()}) + "\",\"osm_nodes\":" + nodes +
           ",\"details\":{\"x\":[1,{\"y\":2}]}}";
}

// A whole answer.
inline std::string ExternalRouteAnswer(const std::vector<std::string>& paths, unsigned took = 7)
{
    std::string s = "{\"hints\":{\"a\":[1,2]},\"info\":{\"copyrights\":[\"x\"],\"took\":" + std::to_string(took) +
                    "},\"paths\":[";
    for (size_t i = 0; i < paths.size(); ++i)
        s += (i ? "," : "") + paths[i];
    return s + "]}";
}

} // namespace qortest
