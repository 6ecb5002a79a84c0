#pragma once
// The perturbed street grid of the routing map writer's tests and benchmark (tools/RoadNet's grid
// with its defaults): rows x columns nodes, links to the east and north neighbours, unified links
// along every row, the tiles split between two regions.
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

using TGridLink = roadnet::TLink;

class RoutingGrid {
public:
    RoutingGrid(uint32_t rows, uint32_t columns, uint32_t seed = 1) : m_Grid(Options(rows, columns, seed)) {}

    uint32_t Rows() const { return m_Grid.Options().rows; }
    uint32_t Columns() const { return m_Grid.Options().columns; }
    // Absolute map units (1/3,200,000 degree), x east, y north.
    const std::vector<std::pair<int64_t, int64_t>>& Nodes() const { return m_Grid.Network().nodes; }
    const std::vector<TGridLink>& Links() const { return m_Grid.Network().links; }
    // The description for the routing map writer.
    std::string Json() const
    {
        std::string error;
        return roadnet::RoutingDescription(m_Grid.Network(), error);
    }

private:
    static roadnet::TGridOptions Options(uint32_t rows, uint32_t columns, uint32_t seed)
    {
        roadnet::TGridOptions o;
        o.rows = rows;
        o.columns = columns;
        o.seed = seed;
        return o;
    }

    roadnet::Grid m_Grid;
};

} // namespace qortest
