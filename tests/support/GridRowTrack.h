#pragma once
// A track along one row of a tools/RoadNet street grid: every link's shape from node to node cut
// into ten pieces, with the links in travel order (id, travelled against its points) that a route
// following it takes.
#include <Routing/Module/RoutePreferencesData.h>
#include <RoadNet/Grid.h>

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

} // namespace qortest
