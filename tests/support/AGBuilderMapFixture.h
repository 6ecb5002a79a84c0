/*
 * Gives each test a working builder whose inputs it can fill step by step. Open comes first: it
 * writes the links out as JSON, loads them and stacks the database tools, link reader, route and
 * waypoint list beneath the builder. AddLink and AddWaypoint then append to the route and the list
 * that the builder already points to, turning link names into map ids. Close takes the stack down
 * again, so one test can call Open for several maps in turn.
 */
#pragma once
// A junction model builder over a small map of one tile written by the routing map writer, with
// a route of calculation links and its waypoints built in the test.
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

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

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

inline std::string AGMapJson(const std::vector<TAGMapLink>& links) { return OneTileRoutingJson(AGLinksJson(links)); }

// A builder subclass used here must accept the same six constructor arguments that Open passes.
template <class TBuilder = CAGBuilder>
class TAGBuilderMapTest : public PlatformTest {
protected:
    void TearDown() override
    {
        Close();
        PlatformTest::TearDown();
    }
    // Drops the builder and the map, also between the cases of one test.
    void Close()
    {
        // The builder goes first because it was given raw pointers to the objects below. The link
        // reader refers to the tools, and the tools to the map's reader, so each user is dropped
        // before what it uses. The preferences are a plain member and keep their settings into the
        // next case.
        m_builder.reset();
        m_linkDD.reset();
        m_route.reset();
        m_tools.reset();
        m_map.reset();
        m_waypoints.reset();
    }
    // Opens the map and makes the builder over an empty route.
    void Open(const std::vector<TAGMapLink>& links, uint32 timeStamp = 0)
    {
        m_map = std::make_unique<RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(AGMapJson(links))) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        ASSERT_TRUE(m_tools);
        m_linkDD = std::make_unique<CLinkDD>(*m_tools, 50);
        m_route = pz::make_shared<CBaseRoute>(uint8(0), timeStamp);
        m_waypoints = pz::make_shared<CRouteWaypointData>();
        m_builder = std::make_unique<TBuilder>(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(),
                                               nullptr, m_linkDD.get());
    }
    uint64 Id(const std::string& name) const { return m_map->Id(name); }
    CRCLink* AddLink(const std::string& name, bool inverse = false, uint16 waypoint = IRCLink::kNoWaypoint,
                     int length = -1)
    {
        CRCLink* link = new CRCLink;
        link->m_uuid = name.empty() ? ~uint64(0) : Id(name);
        link->m_bInverse = inverse;
        link->m_nLengthM = uint32(length);
        link->m_nWaypointIndex = waypoint;
        // A negative length means "take it from the map", replacing the 4294967295 that -1 became
        // above. A link without a name has no record to read, so it needs an explicit length.
        if (length < 0 && !name.empty()) {
            DBReader::TLinkRoutingDataEx record(m_tools->GetReaderPtr());
            EXPECT_TRUE(m_tools->ReadLinkRouteData(&record, int64(link->m_uuid))) << name;
            link->m_nLengthM = record.unLength;
        }
        m_route->GetRCData()->m_links.push_back(link);
        return link;
    }
    CRCLink* Link(size_t i) const { return static_cast<CRCLink*>(m_route->GetRCData()->m_links[i]); }
    // A waypoint on the named link with the given orientation.
    CRouteWaypoint* AddWaypoint(const std::string& name, int32 orientation = 0)
    {
        pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
        CRouteWaypoint* w = static_cast<CRouteWaypoint*>(waypoint.get());
        w->SetLinkUUID(Id(name));
        w->m_orientationOnLink = orientation;
        // The list's shared pointer keeps the waypoint alive for the returned raw pointer. Route
        // links refer to it only through the index given to AddLink.
        m_waypoints->GetWaypoints().push_back(waypoint);
        return w;
    }

    std::unique_ptr<RoutingMapTree> m_map;
    pz::shared_ptr<CDBTools> m_tools;
    std::unique_ptr<CLinkDD> m_linkDD;
    pz::shared_ptr<CBaseRoute> m_route;
    pz::shared_ptr<CRouteWaypointData> m_waypoints;
    CRoutePreferencesData m_preferences{nullptr};
    std::unique_ptr<TBuilder> m_builder;
};

} // namespace qortest
