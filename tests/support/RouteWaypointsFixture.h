#pragma once
// The current map view's fixture for the route waypoint tiles: an icon database whose icons come
// from the fixture's factory, lent to the SDK, and a fake route to put waypoints on.
#include "support/RoutesViewFixture.h"
#include <Icon/IconService.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/WaypointsList.h>

#include <memory>

namespace qortest {

class RouteWaypointsViewTest : public RoutesViewTest {
protected:
    // The database's icon of id; null for an id it does not know.
    virtual qor::IIcon* MakeIcon(unsigned id) = 0;

    void SetUp() override
    {
        RoutesViewTest::SetUp();
        m_icons.reset(new icon::Service(icon::Service::TFactory([this](unsigned id, bool checkOnly) {
            return checkOnly ? static_cast<qor::IIcon*>(nullptr) : MakeIcon(id);
        })));
        m_registry->Lend(m_registry->m_pIconService, m_icons.get());
    }
    // A derived fixture lets its providers go first.
    void TearDown() override
    {
        m_route.reset();
        m_registry->Lend(m_registry->m_pIconService, static_cast<icon::Service*>(nullptr));
        m_icons.reset();
        RoutesViewTest::TearDown();
    }
    // Appends a waypoint of type and own icon at position to the route.
    static bool AddWaypoint(CRouteSys& route, const pz::Vec2<int>& position, int type, unsigned icon,
                            const char16_t* name)
    {
        TWayPoint waypoint;
        waypoint.SetCoordinate(position);
        waypoint.m_name = pz::StringW(name);
        waypoint.GetRouteWpt()->SetType(IRouteWaypoint::EType(type));
        waypoint.GetRouteWpt()->SetIcon(icon);
        CWaypointsList& list = *route.Waypoints();
        return list.InsertWaypoint(waypoint, list.GetCount(), false);
    }

    std::unique_ptr<icon::Service> m_icons;
    pz::shared_ptr<FakeRouteSys> m_route;
};

} // namespace qortest
