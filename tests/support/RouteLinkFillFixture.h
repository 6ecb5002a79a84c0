#pragma once
// Route links filled from a small map of one tile with elevation samples (every 100 m) written by
// the routing map writer: the map tools over it, a draw-data loader whose cached records a test
// may change to reach any draw field, and a route of calculation links with its waypoints.
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteDescriptionImpl.h>

#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/AGMapLinks.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A speed-group map (elevation scale 10, step 100 m) of one tile holding links.
inline std::string ElevationTileJson(const std::vector<TAGMapLink>& links)
{
    return R"({"worldMap": "WM_7.map", "sections": [
    { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386, "provider": 12,
        "extIdentity": { "versionLow": 7, "versionHigh": 386, "provider": 12 },
        "wideAddrMatch": true, "addrMatchA": 65545, "addrMatchB": 65555,
        "elevation": { "scale": 10, "step": 100 }, "typeTables": {}, "searchDevelopments": {},
        "linkMaxPoints": 500, "linkMaxShapePoints": 100, "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3,
        "dataTypes": [ { "type": 2, "params": [[0, 10]] }, { "type": 1, "params": [[4, 2]] } ] } },
    { "id": 4, "linksDecoder": [4, 29, 8, 16, 5] },
    { "id": 10, "hex": "00" } ],
  "routing": { "levelShift": 2, "zoneLevel": 6, "speedGroups": 2, "regions": [
      { "file": "Data/Maps/b.cmap", "id": 1, "version": 7, "versionHigh": 386, "locationHead": 3,
        "tiles": [ { "column": 4000, "row": 2000, "links": [)" +
           AGLinksJson(links) + "] } ] } ] } }";
}

class RouteLinkFillTest : public PlatformTest {
protected:
    void TearDown() override
    {
        m_route.reset();
        m_linkDD.reset();
        m_tools.reset();
        m_map.reset();
        m_waypoints.reset();
        PlatformTest::TearDown();
    }
    void Open(const std::vector<TAGMapLink>& links)
    {
        m_map = std::make_unique<RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(ElevationTileJson(links))) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        ASSERT_TRUE(m_tools);
        m_linkDD = std::make_unique<CLinkDD>(*m_tools, 50);
        m_route = pz::make_shared<CBaseRoute>(uint8(0), 0u);
        m_waypoints = pz::make_shared<CRouteWaypointData>();
    }
    uint64 Id(const std::string& name) const { return m_map->Id(name); }
    // The loader's cached record of the link, loaded first: changes to it are what the next
    // load with the loader hands out.
    DBReader::TLinkAllData& Draw(const std::string& name)
    {
        const uint64 id = Id(name);
        EXPECT_TRUE(m_linkDD->LoadDD(uint32(id), uint32(id >> 32), false)) << name;
        CLinkDD::TCache::iterator entry = nullptr;
        EXPECT_TRUE(m_linkDD->m_cache.cache((unsigned long)id, entry, true)) << name;
        return entry->m_Value;
    }
    uint32 Length(const std::string& name) const
    {
        DBReader::TLinkRoutingDataEx record(m_tools->GetReaderPtr());
        EXPECT_TRUE(m_tools->ReadLinkRouteData(&record, int64(Id(name)))) << name;
        return record.unLength;
    }
    CRCLink* AddLink(const std::string& name, bool inverse = false, uint16 waypoint = IRCLink::kNoWaypoint)
    {
        CRCLink* link = new CRCLink;
        link->m_uuid = name.empty() ? ~uint64(0) : Id(name);
        link->m_bInverse = inverse;
        link->m_nWaypointIndex = waypoint;
        link->m_dSpeedMS = 12.5;
        link->m_nLengthM = name.empty() ? 0 : Length(name);
        m_route->GetRCData()->m_links.push_back(link);
        return link;
    }
    pz::deque<IRCLink*>& Links() { return m_route->GetRCData()->m_links; }
    // A waypoint on the named link at position (0..1) with its coordinate on the link.
    CRouteWaypoint* AddWaypoint(const std::string& name, double position, double latitude, double longitude)
    {
        pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
        CRouteWaypoint* w = static_cast<CRouteWaypoint*>(waypoint.get());
        w->SetLinkUUID(name.empty() ? ~uint64(0) : Id(name));
        w->SetPositionOnLink(position);
        CCoordinate at;
        at.SetLatitude(latitude);
        at.SetLongitude(longitude);
        w->SetCoordinateOnLink(at);
        m_waypoints->GetWaypoints().push_back(waypoint);
        return w;
    }

    std::unique_ptr<RoutingMapTree> m_map;
    pz::shared_ptr<CDBTools> m_tools;
    std::unique_ptr<CLinkDD> m_linkDD;
    pz::shared_ptr<CBaseRoute> m_route;
    pz::shared_ptr<CRouteWaypointData> m_waypoints;
    CRoutePreferencesData m_preferences{nullptr};
};

// The test map: "e" 250 m east with samples 10, 20, 40, 70 and surface 3, "p" the same without
// samples, "z" a link of length 0, "n" named "Main" and numbered A3 (type 3) and B1 (type 1).
inline std::vector<TAGMapLink> FillLinks()
{
    const std::string speeds = "\"speeds\": [50, 50], ";
    TAGMapLink e{"e", {{0, 0}, {125, 0}, {250, 0}}, {}, {}, speeds + "\"elevation\": [10, 20, 40, 70], \"surface\": 3, "};
    TAGMapLink p{"p", {{0, 100}, {125, 100}, {250, 100}}, {}, {}, speeds};
    TAGMapLink z{"z", {{0, 200}, {0, 200}}, {}, {}, speeds};
    TAGMapLink n{"n", {{0, 300}, {100, 300}}, {}, {}, speeds + "\"label\": \"Main,3A3,1B1\", "};
    return {e, p, z, n};
}

} // namespace qortest
