#pragma once
// Following a route calculated on a tools/RoadNet town through the routing service, over
// scripted map-match results (the matcher is a later piece): a navigation whose clock steps one
// second a position and that records the states it passes, the service that makes it and counts
// the calculations it starts, and match results on the route's links and on a side street.
#include "support/NavigationSysRig.h"
#include "support/RoadNetWorldMap.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <RoadNet/Network.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qortest {

// A navigation one second further at each position, recording the states it passes (each once
// in a row) as the route status is checked, the status refreshed and the recalculation checked.
class SteppedNavigation : public CNavigationSys {
public:
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    pz::Time NowUtc() const override { return pz::Time(m_nowUs); }
    pz::Time NowLocal() const override { return pz::Time(m_nowUs); }
    bool CheckNavigationRouteStatus(int index) override
    {
        const bool checked = CNavigationSys::CheckNavigationRouteStatus(index);
        Passed();
        return checked;
    }
    bool FillNavInfo() override
    {
        const bool filled = CNavigationSys::FillNavInfo();
        Passed();
        return filled;
    }
    bool HandleRouteRecalculation() override
    {
        Passed();
        return CNavigationSys::HandleRouteRecalculation();
    }
    // One position from source, a second after the last; the state it left.
    int32 Feed(const std::shared_ptr<qor::sense::IDataSource>& source,
               const std::shared_ptr<qor::sense::IPosition>& p)
    {
        m_nowUs += 1000000;
        onNewPosition(std::weak_ptr<qor::sense::IDataSource>(source), p);
        return m_gpsInfo.nNavState;
    }
    int64 m_nowUs = 1700000000000000;
    std::vector<int32> m_states;

private:
    void Passed()
    {
        if (m_states.empty() || m_states.back() != m_gpsInfo.nNavState)
            m_states.push_back(m_gpsInfo.nNavState);
    }
};

// The routing service with that navigation, counting the routes it starts computing.
class SteppedNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* NewNavigationSys() override { return new SteppedNavigation(); }
    int StartRouteComputing(pz::shared_ptr<CRouteSys> route) override
    {
        ++m_started;
        return qorImpl::CNavigationService::StartRouteComputing(route);
    }
    SteppedNavigation& Navigation() { return *static_cast<SteppedNavigation*>(GetNavigationSys()); }
    int m_started = 0;
};

inline uint64 PathLinkId(const TLinkPathData& link)
{
    return (uint64(uint32(link.m_linkIdHigh)) << 32) | uint32(link.m_linkIdLow);
}

// A network link off the route at one of its junctions, and whether it is walked away from its
// first node (from the reference node).
struct TSideStreet {
    uint32_t link = ~0u;
    bool fromReference = false;
};

// Map-match results on the links of a written town.
class RoadNetMatches {
public:
    RoadNetMatches(const roadnet::TNetwork& net, const RoutingMapTree& map) : m_net(net), m_map(map)
    {
        for (uint32_t i = 0; i < net.links.size(); ++i)
            m_links[map.Id(net.links[i].name)] = i;
    }
    // The network link of a map link id; ~0u for none.
    uint32_t NetLink(uint64 id) const
    {
        const auto found = m_links.find(id);
        return found == m_links.end() ? ~0u : found->second;
    }
    uint64 Id(uint32_t link) const { return m_map.Id(m_net.links[link].name); }
    // The result the matcher would give: trusted, on the link at a point, and where that link
    // lies on the followed route (routeIndex from the departure, pathIndex from the destination;
    // negative off the route).
    std::shared_ptr<qor::sense::IPosition> On(uint64 linkId, bool fromReference, const pz::Vec2<int>& at,
                                                 int routeIndex, int pathIndex) const
    {
        std::shared_ptr<qor::sense::IPosition> p =
            ImprovedAt(qorImpl::UnitsToDegrees(at.x), qorImpl::UnitsToDegrees(at.y));
        esm::datatypes::MapMatchPosition& m = MatchOf(p);
        m.m_matchedLink->m_linkId = linkId;
        m.m_matchedLink->m_direction = fromReference;
        m.m_routeProgress.m_routeLinkIndex = routeIndex;
        m.m_routeProgress.m_revRouteLinkIndex = pathIndex;
        m.m_routeProgress.m_adjustedProgressOnLink = 50.0;
        return p;
    }
    // On path link i of the route, at the middle of its chord.
    std::shared_ptr<qor::sense::IPosition> OnRoute(const CRouteSys& route, size_t i) const
    {
        const TLinkPathData& link = (*route.GetPathLinkObj())[i];
        const uint64 id = PathLinkId(link);
        return On(id, !link.m_inverse, LinkMiddle(m_net, NetLink(id)).ToVec2i(), link.m_routeLinkIndex, int(i));
    }
    // In the middle of the side street, off the route (-3: the matcher's trusted result as it
    // comes).
    std::shared_ptr<qor::sense::IPosition> OffRoute(const TSideStreet& side) const
    {
        return On(Id(side.link), side.fromReference, LinkMiddle(m_net, side.link).ToVec2i(),
                  esm::datatypes::MatchedRoutePosition::kSpecial, -1);
    }
    // A side street at the end of path link i that the route does not use, open in the way it
    // leaves the junction and going on at its far end (walking into a dead end with the
    // direction kept, a search could not leave its start link forward); link ~0u without one.
    TSideStreet SideStreetAfter(const CRouteSys& route, size_t i) const
    {
        const pz::deque<TLinkPathData>& path = *route.GetPathLinkObj();
        const roadnet::TLink& on = m_net.links[NetLink(PathLinkId(path[i]))];
        const uint32_t junction = path[i].m_inverse ? on.from : on.to;
        std::vector<uint64> used;
        for (const TLinkPathData& link : path)
            used.push_back(PathLinkId(link));
        const auto degree = [this](uint32_t node) {
            return std::count_if(m_net.links.begin(), m_net.links.end(),
                                 [node](const roadnet::TLink& l) { return l.from == node || l.to == node; });
        };
        for (uint32_t k = 0; k < m_net.links.size(); ++k) {
            const roadnet::TLink& l = m_net.links[k];
            const bool away = l.from == junction;
            if (!(away ? l.Allows(true) : l.to == junction && l.Allows(false)))
                continue;
            if (std::find(used.begin(), used.end(), Id(k)) == used.end() && degree(away ? l.to : l.from) > 1)
                return {k, away};
        }
        return {};
    }

private:
    const roadnet::TNetwork& m_net;
    const RoutingMapTree& m_map;
    std::unordered_map<uint64, uint32_t> m_links;
};

} // namespace qortest
