#pragma once
// A track along one row of a tools/RoadNet street grid: every link's shape from node to node cut
// into ten pieces, with the links in travel order (id, travelled against its points) that a route
// following it takes.
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_OverTrack.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <RoadNet/Grid.h>

#include "support/CustomizationToolbox.h"
#include "support/RoadNetSearchFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qortest {

struct TGridRowTrack {
    TRouteTrackPoints points;
    std::vector<std::pair<uint64, bool>> links;
};

// Row row from column first to column last (last > first); false when two neighbours share no link.
inline bool GridRowTrack(const roadnet::Grid& grid, const RoutingMapTree& map, uint32_t row, uint32_t first,
                         uint32_t last, TGridRowTrack& out)
{
    const roadnet::TNetwork& net = grid.Network();
    out = TGridRowTrack();
    for (uint32_t c = first; c < last; ++c) {
        const uint32_t from = grid.Node(row, c), to = grid.Node(row, c + 1);
        const roadnet::TLink* found = nullptr;
        for (const roadnet::TLink& l : net.links)
            if ((l.from == from && l.to == to) || (l.from == to && l.to == from))
                found = &l;
        if (!found)
            return false;
        std::vector<roadnet::TPoint> shape{net.nodes[found->from]};
        shape.insert(shape.end(), found->via.begin(), found->via.end());
        shape.push_back(net.nodes[found->to]);
        const bool inverse = found->from != from;
        if (inverse)
            std::reverse(shape.begin(), shape.end());
        for (size_t i = 0; i + 1 < shape.size(); ++i)
            for (int k = 0; k < 10; ++k)
                out.points.push_back(
                    pz::Vec2<int>(int(shape[i].first + (shape[i + 1].first - shape[i].first) * k / 10),
                                  int(shape[i].second + (shape[i + 1].second - shape[i].second) * k / 10)));
        out.links.push_back({map.Id(found->name), inverse});
    }
    const roadnet::TPoint& end = net.nodes[grid.Node(row, last)];
    out.points.push_back(pz::Vec2<int>(int(end.first), int(end.second)));
    // The route enters its first link and leaves its last a little inside.
    out.points.front() = out.points[1];
    out.points.back() = out.points[out.points.size() - 2];
    return true;
}

// A state for an over-track request along points, nothing matched yet.
inline pz::shared_ptr<TRouteStateVector> GridTrackState(const pz::shared_ptr<CDBTools>& tools,
                                                        const IRoutingParameters* params,
                                                        const TRouteTrackPoints& points,
                                                        const TRouteIndexList& controls, bool accurate)
{
    pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(tools, params);
    if (!state)
        return state;
    CRoutePreferencesData& prefs = static_cast<CRoutePreferencesData&>(*state->m_pPreferences);
    prefs.m_calculationType = 3;
    prefs.m_accurateTrackMatch = accurate;
    prefs.m_track = pz::make_shared<TRouteTrackPoints>(points);
    prefs.m_trackCtrlPts = pz::make_shared<TRouteIndexList>(controls);
    prefs.m_trackFavLinks = pz::make_shared<TRouteFavLinkParts>();
    prefs.m_trackCtrlPtFlags = pz::make_shared<TRouteFlagList>();
    return state;
}

// The over-track module run on the state's waypoints: the route's links as (id, travelled
// against its points); empty when the module fails or makes no single route.
inline std::vector<std::pair<uint64, bool>> OverTrackRouteLinks(const pz::shared_ptr<TRouteStateVector>& state)
{
    std::vector<std::pair<uint64, bool>> links;
    CRouteCalculationModule_OverTrack module;
    if (!module.Init(state) || !module.DoTransition(state, nullptr) ||
        state->GetRouteCollection()->GetRoutes().size() != 1)
        return links;
    for (const IRCLink* l :
         static_cast<CBaseRoute&>(*state->GetRouteCollection()->GetRoutes().front()).GetRCData()->m_links)
        links.push_back({l->GetUUID(), l->GetInverse()});
    return links;
}

// A 5 x 8 street grid with every link two-way and the track along row 2 from column 2 to 6, inside
// the grid's tile (a corridor needs every tile it reaches); the nearest-link searches get their
// tiles through a map reader customization.
class GridTrackTest : public RoadNetSearchTest {
protected:
    void OpenRowTrack()
    {
        roadnet::TGridOptions options = PlainGrid(5, 8, 5);
        options.dropOneIn = 0;
        options.oneWayOneIn = 0;
        Open(options);
        ASSERT_TRUE(GridRowTrack(*m_grid, m_Map, 2, 2, 6, m_row));
        ASSERT_TRUE(m_toolbox.Open(m_Map.Reader()));
    }
    void TearDown() override
    {
        // The track's points go back to the platform's heap while it is up.
        {
            TGridRowTrack empty;
            std::swap(m_row, empty);
        }
        m_toolbox.Close();
        RoadNetSearchTest::TearDown();
    }
    TGridRowTrack m_row;
    CustomizationToolbox m_toolbox;
};

// The waypoint index of the route's last link; -1 for none.
inline int LastLinkWaypoint(const TRouteStateVector& state)
{
    const auto& routes = state.GetRouteCollection()->GetRoutes();
    if (routes.empty())
        return -1;
    const pz::deque<IRCLink*>& links = static_cast<CBaseRoute&>(*routes.front()).GetRCData()->m_links;
    return links.empty() || !links.back()->HasWaypoint() ? -1 : int(links.back()->GetWaypointIndex());
}

} // namespace qortest
