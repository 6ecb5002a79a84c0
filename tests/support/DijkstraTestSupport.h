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
#include "support/TownSearchMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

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
    static pz::Vec2<int> MapPoint(double x, double y) { return TownMapPoint(x, y); }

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
    void Place(CRouteWaypoint& wp, const char* name, double position) { PlaceOnTown(wp, Town(), name, position, Id(name)); }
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
