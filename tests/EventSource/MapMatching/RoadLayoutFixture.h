#pragma once
// Road layouts in metres for the map data handler's questions about the road, written by the
// routing map writer into the handler fixture's tile.
#include <EventSource/MapMatching/MapDataHandler.h>

#include "MapDataHandlerFixture.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace qortest {
namespace road {

using esm::mm::TLatLon;
using esm::mm::TLink;

// Map units per metre near the fixture's tile (about 60.7 degrees south) and the origin of the
// layouts below inside the tile; the tile's y runs southwards.
constexpr double kUnitsPerMetreNorth = 28.78;
constexpr double kUnitsPerMetreEast = 58.77;
constexpr double kOriginX = 23000, kOriginY = 23000;

inline std::string P(double eastM, double northM)
{
    return "[" + std::to_string(long(std::lround(kOriginX + eastM * kUnitsPerMetreEast))) + ", " +
           std::to_string(long(std::lround(kOriginY - northM * kUnitsPerMetreNorth))) + "]";
}

struct L {
    std::string name;
    int drawType;
    std::vector<std::pair<double, double>> points;
    std::vector<std::string> start, end;
    int oneWay = 0;
    bool roundabout = false;
    std::string extra = "";
};

inline std::string Names(const std::vector<std::string>& names)
{
    std::string s = "[";
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? ", \"" : "\"") + names[i] + "\"";
    return s + "]";
}

inline std::string Links(const std::vector<L>& links)
{
    std::string s;
    for (const L& l : links) {
        std::string pts = "[";
        for (size_t i = 0; i < l.points.size(); ++i)
            pts += (i ? ", " : "") + P(l.points[i].first, l.points[i].second);
        pts += "]";
        s += std::string(s.empty() ? "" : ",\n") + R"({"name": ")" + l.name + R"(", "drawType": )" +
             std::to_string(l.drawType) + R"(, "points": )" + pts + R"(, "start": )" + Names(l.start) +
             R"(, "end": )" + Names(l.end) + (l.oneWay ? R"(, "oneWay": )" + std::to_string(l.oneWay) : "") +
             (l.roundabout ? R"(, "masterValue": 1)" : "") + l.extra + "}";
    }
    return s;
}

// A one-way motorway eastwards m0 | m1 | m2 | m3 | m4 with nodes every 200 m from -200 m; an
// entry ramp e (type 9) from the south joins at m1's start, an exit ramp (type 8, or the type
// given) leaves south at m3's end; `fork` adds a second motorway at m2's end.
inline std::vector<L> Motorway(int exitType, bool fork = false)
{
    std::vector<L> links = {
        {"m0", 0, {{-200, 0}, {0, 0}}, {}, {"m1", "e"}, 1},
        {"e", 9, {{-100, -100}, {0, 0}}, {}, {"m0", "m1"}, 1},
        {"m1", 0, {{0, 0}, {200, 0}}, {"m0", "e"}, {"m2"}, 1},
        {"m2", 0, {{200, 0}, {400, 0}}, {"m1"}, fork ? std::vector<std::string>{"m3", "y"} : std::vector<std::string>{"m3"}, 1},
        {"m3", 1, {{400, 0}, {600, 0}}, {"m2"}, {"m4", "q"}, 1},
        {"m4", 0, {{600, 0}, {800, 0}}, {"m3", "q"}, {}, 1},
        {"q", exitType, {{600, 0}, {700, -100}}, {"m3", "m4"}, {}, 1},
        {"k", 3, {{0, 200}, {200, 200}}, {}, {}},
    };
    if (fork)
        links.push_back({"y", 1, {{400, 0}, {600, 100}}, {"m2", "m3"}, {}, 1});
    return links;
}

class RoadTest : public MapDataHandlerTest {
protected:
    void SetUp() override { qortest::PlatformTest::SetUp(); }
    void Write(const std::vector<L>& links)
    {
        Open(Links(links), R"({"name": "x", "points": [[0, 0], [100, 0]]})", false);
    }
    pz::shared_ptr<TLink> Link(const char* name) { return m_handler->GetRawLink(Id(name)); }
    // The point at share t of the named link's first segment, in degrees.
    TLatLon On(const char* name, double t = 0.5)
    {
        const pz::shared_ptr<TLink> l = Link(name);
        const TLatLon& a = l->m_points[0];
        const TLatLon& b = l->m_points[1];
        return TLatLon(a.m_lat + (b.m_lat - a.m_lat) * t, a.m_lon + (b.m_lon - a.m_lon) * t);
    }
};

} // namespace road
} // namespace qortest
