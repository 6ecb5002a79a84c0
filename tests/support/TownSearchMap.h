#pragma once
// Test towns of the graph search, free of any test framework so that fuzz targets take them too:
// towns of named links in row 2000 of region b as routing map descriptions, the default ladder
// (see DijkstraTestSupport.h), car preferences over given routing parameters, waypoints placed on
// a town's links, and whole searches made in memory of given contents.
#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/LinkEvalTestSupport.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// The search's preferences: the link evaluators' settable ones plus what the search itself asks.
struct SearchPrefs : LinkEvalPrefs {
    bool optimalRoute = false;
    int calculationType = 0;
    bool costWithElevation = false;
    int departureDirection = 0, destinationDirection = 0;
    int pathAlgorithm = 0;
    unsigned defaultSpeed = 0;

    int GetCalculationType() const override { return calculationType; }
    int GetPathAlgorithm() const override { return pathAlgorithm; }
    unsigned GetTransportDefaultSpeed() const override { return defaultSpeed; }
    bool GetOptimalRoute() const override { return optimalRoute; }
    bool IsRoutingCostWithElevation() const override { return costWithElevation; }
    int GetDepartureDirection() const override { return departureDirection; }
    int GetDestinationDirection() const override { return destinationDirection; }
};

// One link of a test town: its name, length in metres, shape points (tile units from the tile's
// left and bottom edges), the links joined at its first and its second node, its speed in km/h
// and its permitted direction (0 both, 1 first to last point, 2 the other way).
struct TownLink {
    std::string name;
    unsigned length = 100;
    std::vector<std::pair<int, int>> points;
    std::vector<std::string> start, end;
    unsigned speed = 50;
    unsigned oneWay = 0;
    unsigned level = 0;
};

// One tile of a test town: its column (row 2000), whether it is left out of the map files (its
// links keep their ids, and reading them finds no data), and its links.
struct TownTile {
    int column = 4000;
    bool absent = false;
    std::vector<TownLink> links;
};

// A town of tiles in row 2000 of region b as a routing map description.
inline std::string TownJson(const std::vector<TownTile>& tiles)
{
    const auto names = [](const std::vector<std::string>& list) {
        std::string s = "[";
        for (size_t i = 0; i < list.size(); ++i)
            s += (i ? ", \"" : "\"") + list[i] + "\"";
        return s + "]";
    };
    std::string json = R"({
  "worldMap": "WM_7.map",
  "sections": [
    { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386, "provider": 12,
        "extIdentity": { "versionLow": 7, "versionHigh": 386, "provider": 12 },
        "wideAddrMatch": true, "addrMatchA": 65545, "addrMatchB": 65555,
        "elevation": { "scale": 10, "step": 100 }, "typeTables": {}, "searchDevelopments": {},
        "linkMaxPoints": 500, "linkMaxShapePoints": 100, "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3,
        "dataTypes": [ { "type": 2, "params": [[0, 10]] }, { "type": 1, "params": [[4, 2]] } ] } },
    { "id": 4, "linksDecoder": [4, 29, 8, 16, 5] },
    { "id": 10, "hex": "00" }
  ],
  "routing": {
    "levelShift": 2,
    "zoneLevel": 6,
    "speedGroups": 2,
    "regions": [
      { "file": "Data/Maps/b.cmap", "id": 1, "version": 7, "versionHigh": 386, "locationHead": 3,
        "tiles": [
)";
    for (size_t t = 0; t < tiles.size(); ++t) {
        json += "          { \"column\": " + std::to_string(tiles[t].column) + ", \"row\": 2000" +
                (tiles[t].absent ? ", \"absent\": true" : "") + ", \"links\": [\n";
        const std::vector<TownLink>& links = tiles[t].links;
        for (size_t i = 0; i < links.size(); ++i) {
            const TownLink& l = links[i];
            json += "            { \"name\": \"" + l.name + "\", \"level\": " + std::to_string(l.level) +
                    ", \"length\": " + std::to_string(l.length) + ", \"start\": " + names(l.start) +
                    ", \"end\": " + names(l.end) + ", \"speeds\": [" + std::to_string(l.speed) + ", " +
                    std::to_string(l.speed) + "]";
            if (l.oneWay)
                json += ", \"oneWay\": " + std::to_string(l.oneWay);
            if (!l.points.empty()) {
                json += ", \"points\": [";
                for (size_t p = 0; p < l.points.size(); ++p)
                    json += (p ? ", [" : "[") + std::to_string(l.points[p].first) + ", " +
                            std::to_string(l.points[p].second) + "]";
                json += "]";
            }
            json += i + 1 < links.size() ? " },\n" : " }\n";
        }
        json += t + 1 < tiles.size() ? "          ] },\n" : "          ] }\n";
    }
    json += "        ] } ] } }\n";
    return json;
}

// A one-tile town (tile 4000/2000).
inline std::string TownJson(const std::vector<TownLink>& links)
{
    TownTile tile;
    tile.links = links;
    return TownJson(std::vector<TownTile>{tile});
}

// The default town (see the top of this file).
inline std::vector<TownLink> LadderTown()
{
    return {
        {"a", 100, {{0, 1000}, {1000, 1000}}, {}, {"b", "c"}},
        {"b", 200, {{1000, 1000}, {2000, 2000}}, {"a", "c"}, {"d", "c"}},
        {"c", 300, {{1000, 1000}, {2000, 0}, {3000, 1000}, {2000, 2000}}, {"a", "b"}, {"d", "b"}},
        {"d", 100, {{2000, 2000}, {3000, 3000}}, {"b", "c"}, {}},
    };
}

// Tile units of tile 4000/2000 (from its left and bottom edges) as map units.
inline pz::Vec2<int> TownMapPoint(double x, double y)
{
    const double left = -576000000.0 + 4000.0 * 46880.0, bottom = -288000000.0 + 2001.0 * 46880.0;
    return pz::Vec2<int>(int(std::lround(left + x)), int(std::lround(bottom - y)));
}

// Puts the waypoint on the named link (id linkId) of the one-tile town at position (0 its first
// point, 1 its last), its coordinates on the straight line between the two.
inline void PlaceOnTown(CRouteWaypoint& wp, const std::vector<TownLink>& town, const std::string& name, double position,
                        uint64 linkId)
{
    wp.SetLinkUUID(linkId);
    wp.SetPositionOnLink(position);
    for (const TownLink& l : town)
        if (l.name == name && l.points.size() >= 2) {
            const std::pair<int, int>& a = l.points.front();
            const std::pair<int, int>& b = l.points.back();
            CCoordinate c;
            c.AssignN(TownMapPoint(a.first + (b.first - a.first) * position, a.second + (b.second - a.second) * position));
            wp.SetCoordinate(c);
            wp.SetCoordinateOnLink(c);
        }
}

// What one whole search answered: whether it ran, its error, what GetRoute gave, the path's
// directed links and its cost.
struct TownSearchAnswer {
    bool computed = false;
    int32 error = 0;
    uint32 composed = 0;
    std::vector<SEdgeDirID> links;
    uint32 cost = 0;
    bool operator==(const TownSearchAnswer& o) const
    {
        return computed == o.computed && error == o.error && composed == o.composed && links == o.links &&
               cost == o.cost;
    }
};

// A search object made in memory first filled with the byte fill: a search may answer only what
// the map and the request say, never what its memory held before.
class SearchInFilledMemory {
public:
    explicit SearchInFilledMemory(uint8 fill) : m_memory(sizeof(CRoutingDijkstra) / sizeof(std::max_align_t) + 1)
    {
        static_assert(alignof(CRoutingDijkstra) <= alignof(std::max_align_t), "made in a plain block");
        std::memset(static_cast<void*>(m_memory.data()), fill, m_memory.size() * sizeof(std::max_align_t));
        m_pSearch = ::new (static_cast<void*>(m_memory.data())) CRoutingDijkstra();
    }
    ~SearchInFilledMemory() { m_pSearch->~CRoutingDijkstra(); }
    SearchInFilledMemory(const SearchInFilledMemory&) = delete;
    SearchInFilledMemory& operator=(const SearchInFilledMemory&) = delete;
    CRoutingDijkstra& operator*() const { return *m_pSearch; }

private:
    std::vector<std::max_align_t> m_memory;
    CRoutingDijkstra* m_pSearch;
};

// One whole search between the waypoints (SetInfo for one route, ComputeRoute, and GetRoute of
// the optimal route into route, which is released again).
inline TownSearchAnswer SearchTown(CRoutingDijkstra& search, CRouteWaypoint& start, CRouteWaypoint& dest,
                                   const IRoutePreferencesData& prefs, CDBTools& tools, CRoutingDjkProgress::Info& info,
                                   CRouteCollectionData& collection, CBaseRoute& route)
{
    TownSearchAnswer out;
    collection.SetError(0);
    route.ReleaseRouteCalculationData();
    out.computed = search.SetInfo(&start, &dest, &prefs, &collection, &tools, info, nullptr, nullptr, 1, false,
                                  IRoutePreferencesModule::eAccessBoth, 0, false) &&
                   search.ComputeRoute(0);
    out.error = collection.GetError();
    if (out.computed) {
        out.composed = search.GetRoute(true, route);
        for (const SEdgeDirID& id : search.GetPathArrayGen().GetLastLinks())
            out.links.push_back(id);
        out.cost = search.GetPathArrayGen().GetLastCost();
    }
    route.ReleaseRouteCalculationData();
    return out;
}

} // namespace qortest
