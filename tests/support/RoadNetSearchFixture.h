#pragma once
// The graph search over a random street grid written with the routing map writer, beside its
// reference (RoadNetOracle): the grid's links placed as waypoints, Boost.Graph's Dijkstra costs
// of every directed link from a set of sources, and directed link ids mapped back to the grid.
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/DijkstraTestSupport.h"
#include "support/RoadNetOracle.h"
#include "support/RoadNetWaypoints.h"

#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

class RoadNetSearchTest : public DijkstraTest {
protected:
    // A grid without turn costs or ferries: every connection costs its link alone, so entry
    // costs are the reference's path costs.
    static roadnet::TGridOptions PlainGrid(uint32_t rows, uint32_t columns, uint32_t seed)
    {
        roadnet::TGridOptions o;
        o.rows = rows;
        o.columns = columns;
        o.seed = seed;
        o.dropOneIn = 9;
        o.oneWayOneIn = 7;
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        o.unified = false;
        return o;
    }
    void Open(const roadnet::TGridOptions& options)
    {
        m_oracle.reset();
        m_pTools.reset();
        m_Map.Close();
        m_grid.reset(new roadnet::Grid(options));
        m_graph = roadnet::BuildEdgeGraph(Net());
        std::string error;
        const std::string json = roadnet::RoutingDescription(Net(), error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        m_byId.clear();
        for (uint32_t i = 0; i < Net().links.size(); ++i)
            m_byId[m_Map.Id(Net().links[i].name)] = i;
        PlaceOn(m_start, 0, 0.5);
        PlaceOn(m_dest, 1, 0.5);
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(Prepare());
        m_oracle.reset(new RoadNetOracle(Net(), m_graph, *m_search->GetLinkEval()));
    }
    const roadnet::TNetwork& Net() const { return m_grid->Network(); }

    // The waypoint at position on the grid's link, its coordinates on the chord.
    void PlaceOn(IRouteWaypoint& wp, uint32_t link, double position)
    {
        PlaceOnNetworkLink(wp, m_Map, Net(), link, position);
    }

    // The edge graph's vertex of a directed link id; false for a link the grid lacks.
    bool Vertex(const SEdgeDirID& id, uint32_t& vertex) const
    {
        const auto found = m_byId.find(id.GetLinkId());
        if (found == m_byId.end())
            return false;
        vertex = roadnet::TEdgeGraph::Vertex(found->second, id.IsFirstToSecond());
        return true;
    }

    // The reference's cost at the end of every directed link from the sources (kUnreachable
    // where none), and the predecessor of each (the sources' own is the super source, the
    // vertex count).
    void Distances(const RoadNetOracle::TEnds& sources, std::vector<uint64_t>& dist, std::vector<uint32_t>& pred)
    {
        RoadNetOracle::TGraph& g = m_oracle->Graph();
        const uint32_t super = uint32_t(m_graph.vertices.size());
        for (const auto& s : sources)
            if (m_graph.vertices[s.first].allowed)
                boost::add_edge(super, s.first, s.second, g);
        dist.assign(boost::num_vertices(g), 0);
        pred.assign(boost::num_vertices(g), 0);
        boost::dijkstra_shortest_paths(g, super,
                                       boost::distance_map(dist.data())
                                           .predecessor_map(pred.data())
                                           .distance_inf(RoadNetOracle::kUnreachable)
                                           .distance_zero(uint64_t(0)));
        boost::clear_out_edges(super, g);
        for (uint32_t v = 0; v < m_graph.vertices.size(); ++v)
            if (!m_graph.vertices[v].allowed)
                dist[v] = RoadNetOracle::kUnreachable;
    }
    // The start link's two directions at position as sources.
    RoadNetOracle::TEnds StartEnds(uint32_t link, double position) const
    {
        RoadNetOracle::TEnds ends;
        for (bool forward : {true, false}) {
            const uint32_t v = roadnet::TEdgeGraph::Vertex(link, forward);
            ends.emplace_back(v, m_oracle->StartCost(v, position));
        }
        return ends;
    }

    std::unique_ptr<roadnet::Grid> m_grid;
    roadnet::TEdgeGraph m_graph;
    std::unique_ptr<RoadNetOracle> m_oracle;
    std::map<uint64_t, uint32_t> m_byId;
};

} // namespace qortest
