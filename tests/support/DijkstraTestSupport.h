#pragma once
// The graph search's fixture: a search over a small routing map description, with a toolbox of
// the shared slot, car preferences over the built-in routing parameters, a start and a
// destination waypoint placed on named links, a collection and a progress record.
//
// The default map is a ladder (tile 4000/2000, region b):
//
//     a --> (b | c) --> d        "a" 100 m, "b" 200 m, "c" 300 m, "d" 100 m, all at 50 km/h
//
// a's second node joins b's and c's first nodes; b's and c's second nodes join d's first.
// A test with another network overrides MapJson() (TownJson builds one from link lines).
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkEvalTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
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

class DijkstraTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        m_prefs.params = m_params.get();
        ASSERT_TRUE(m_Map.OpenJson(MapJson())) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        m_search.reset(new CRoutingDijkstra());
        m_progressInfo.m_segmentIndex = 0;
        m_progressInfo.m_progress = &m_progress;
    }
    void TearDown() override
    {
        // The route's links live on the platform heap: let them go before the platform stops.
        m_route.ReleaseRouteCalculationData();
        m_search.reset();
        m_pTools.reset();
        m_Map.Close();
        m_params.reset();
        ApiThreadTest::TearDown();
    }

    // The town the default description is made of; the waypoints are placed on its shapes.
    virtual std::vector<TownLink> Town() const { return LadderTown(); }
    virtual std::string MapJson() const { return TownJson(Town()); }
    // Tile units of the town's tile (from its left and bottom edges) as map units.
    static pz::Vec2<int> MapPoint(double x, double y)
    {
        const double left = -576000000.0 + 4000.0 * 46880.0, bottom = -288000000.0 + 2001.0 * 46880.0;
        return pz::Vec2<int>(int(std::lround(left + x)), int(std::lround(bottom - y)));
    }

    uint64 Id(const char* name) const { return m_Map.Id(name); }
    // The routing record of a named link.
    std::unique_ptr<DBReader::TLinkRoutingData> Route(const char* name)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r = FilledRouting();
        EXPECT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(Id(name)))) << name;
        return r;
    }
    // Puts the waypoint on the named link of Town() at position (0 its first point, 1 its
    // last), its coordinates on the straight line between the two.
    void Place(CRouteWaypoint& wp, const char* name, double position)
    {
        wp.SetLinkUUID(Id(name));
        wp.SetPositionOnLink(position);
        for (const TownLink& l : Town())
            if (l.name == name && l.points.size() >= 2) {
                const std::pair<int, int>& a = l.points.front();
                const std::pair<int, int>& b = l.points.back();
                CCoordinate c;
                c.AssignN(MapPoint(a.first + (b.first - a.first) * position, a.second + (b.second - a.second) * position));
                wp.SetCoordinate(c);
                wp.SetCoordinateOnLink(c);
            }
    }
    void PlaceStart(const char* name, double position) { Place(m_start, name, position); }
    void PlaceDest(const char* name, double position) { Place(m_dest, name, position); }

    // SetInfo for the waypoints with the fixture's preferences.
    bool Prepare(uint32 methods = 0, unsigned char routeCount = 1,
                 IRoutePreferencesModule::EAccessDirection access = IRoutePreferencesModule::eAccessBoth)
    {
        return m_search->SetInfo(&m_start, &m_dest, &m_prefs, &m_collection, m_pTools.get(), m_progressInfo,
                                 m_pTraffic, m_pRoadblocks, routeCount, false, access, methods, false);
    }
    // SetInfo and ComputeRoute with the same methods word.
    bool Compute(uint32 methods = 0, unsigned char routeCount = 1)
    {
        return Prepare(methods, routeCount) && m_search->ComputeRoute(methods);
    }
    int32 Error() const { return m_collection.GetError(); }

    RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
    pz::shared_ptr<CDefRoutingParams> m_params;
    SearchPrefs m_prefs;
    CRouteWaypoint m_start{0};
    CRouteWaypoint m_dest{0};
    CRouteCollectionData m_collection;
    CRouteProgressData m_progress;
    CRoutingDjkProgress::Info m_progressInfo;
    std::unique_ptr<CRoutingDijkstra> m_search;
    CBaseRoute m_route;
    // Handed to SetInfo; null by default.
    ITrafficHelper* m_pTraffic = nullptr;
    IUserRoadblocks* m_pRoadblocks = nullptr;
};

} // namespace qortest
