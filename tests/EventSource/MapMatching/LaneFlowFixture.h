#pragma once
// The lane flow tracker over a map written by the routing map writer, with a planned route over
// the map's links.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/LaneFlow.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "RoadLayoutFixture.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace qortest {
namespace road {

class LaneFlowFixture : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        m_route.reset(new esm::mm::RouteCandidate());
        m_flow.reset(new esm::mm::LaneFlow());
    }
    void TearDown() override
    {
        m_flow.reset();
        m_route.reset();
        RoadTest::TearDown();
    }
    // Writes the map and hands the tracker the route and the new map's handler.
    void Write(const std::vector<L>& links)
    {
        RoadTest::Write(links);
        m_flow->SetPlannedRoute(m_route.get());
        m_flow->SetMapDataHandler(m_handler.get());
    }
    // A route over the named links, true marking one travelled against its geometry; the route
    // ends where its last readable link is left.
    void Route(const std::vector<std::pair<const char*, bool>>& entries,
               esm::datatypes::ETransportMode mode = esm::datatypes::ETransportMode_Car)
    {
        auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(mode, 1);
        for (const auto& e : entries) {
            esm::datatypes::AbstractRouteLink* l = route->AddEmptyRouteLink();
            const pz::shared_ptr<TLink> link = Link(e.first);
            l->SetLinkUUID(Id(e.first));
            l->SetIsGeometryInverse(e.second);
            for (size_t i = 0; i < link->m_points.size(); ++i) {
                const TLatLon& p = link->m_points[e.second ? link->m_points.size() - 1 - i : i];
                l->AddPointToGeometry(p.m_lat, p.m_lon);
            }
            if (!link->m_points.empty())
                m_route->m_endRad = (e.second ? link->m_points.front() : link->m_points.back()).toRad();
        }
        m_route->m_route = route;
    }
    std::vector<uint64> Ids(std::initializer_list<const char*> names)
    {
        std::vector<uint64> ids;
        for (const char* n : names)
            ids.push_back(Id(n));
        return ids;
    }

    // Made and dropped while the platform's heap is up.
    std::unique_ptr<esm::mm::RouteCandidate> m_route;
    std::unique_ptr<esm::mm::LaneFlow> m_flow;
};

} // namespace road
} // namespace qortest
