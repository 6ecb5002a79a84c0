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

struct TGridLink : roadnet::TLink {
    // Joins a node to its east neighbour (else to its north one).
    bool east = false;
};

class RoutingGrid {
public:
    static constexpr int64_t kTileSide = roadnet::Grid::kTileSide;
    static constexpr int64_t kFirstColumn = roadnet::Grid::kFirstColumn, kFirstRow = roadnet::Grid::kFirstRow;
    static constexpr uint32_t kNodesPerTile = roadnet::Grid::kNodesPerTile;
    static constexpr int64_t kStep = roadnet::Grid::kStep;
    static constexpr uint32_t kShift = roadnet::Grid::kShift;

    RoutingGrid(uint32_t rows, uint32_t columns, uint32_t seed = 1) : m_Grid(Options(rows, columns, seed))
    {
        const std::vector<roadnet::TLink>& links = m_Grid.Network().links;
        m_Links.reserve(links.size());
        for (uint32_t i = 0; i < links.size(); ++i) {
            m_Links.emplace_back();
            static_cast<roadnet::TLink&>(m_Links.back()) = links[i];
            m_Links.back().east = m_Grid.East(links[i].from) == i;
        }
    }

    uint32_t Rows() const { return m_Grid.Options().rows; }
    uint32_t Columns() const { return m_Grid.Options().columns; }
    // Absolute map units (1/3,200,000 degree), x east, y north.
    const std::vector<std::pair<int64_t, int64_t>>& Nodes() const { return m_Grid.Network().nodes; }
    const std::vector<TGridLink>& Links() const { return m_Links; }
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
    std::vector<TGridLink> m_Links;
};

} // namespace qortest
