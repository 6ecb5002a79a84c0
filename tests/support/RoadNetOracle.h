#pragma once
// The reference of the route search's tests: Boost.Graph's dijkstra_shortest_paths over a road
// network's edge-based graph (vertex = directed link, edge = allowed connection), every weight
// asked of the same link evaluator the search uses, as settling adds it on the forward side:
// entering link B from link A costs A's turn cost into B (GetConnectionPenalty_ConnectToLink),
// B's connection penalty back to A with the ferry boarding (GetConnectionPenalty_ConnectFromLink)
// and B's own cost in its direction (GetLinkCost). A mismatch with the search therefore shows a
// search fault, not a pricing one. Records are made from the network, not read from a map.
#include <DBReader/LinkRoutingData.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Network.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace qortest {

class RoadNetOracle {
public:
    using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;
    static constexpr uint64_t kUnreachable = std::numeric_limits<uint64_t>::max();
    // (vertex, cost): a source's cost at the end of its link, a target's cost of its own part.
    using TEnds = std::vector<std::pair<uint32_t, uint64_t>>;

    RoadNetOracle(const roadnet::TNetwork& net, const roadnet::TEdgeGraph& graph, const CRoutingLinkEval& eval)
        : m_Net(net), m_EdgeGraph(graph), m_Graph(graph.vertices.size() + 1)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> from = Blank(), to = Blank();
        m_LinkCost.resize(graph.vertices.size());
        for (uint32_t v = 0; v < graph.vertices.size(); ++v) {
            Record(graph.vertices[v].link, *to);
            m_LinkCost[v] = eval.GetLinkCost(*to, graph.vertices[v].forward, true, m_Listener);
        }
        for (const roadnet::TEdge& e : graph.edges) {
            const roadnet::TEdgeVertex& a = graph.vertices[e.from];
            const roadnet::TEdgeVertex& b = graph.vertices[e.to];
            Record(a.link, *from);
            Record(b.link, *to);
            // A is left at the end it runs to; B entered at the end it runs from.
            const DBReader::TLinkConnectedLinks* out = Entry(*from, a.forward, b.link);
            const DBReader::TLinkConnectedLinks* in = Entry(*to, !b.forward, a.link);
            const uint64_t w = uint64_t(eval.GetConnectionPenalty_ConnectToLink(true, *out)) +
                               eval.GetConnectionPenalty_ConnectFromLink(true, *in, a.ferry, b.ferry) + m_LinkCost[e.to];
            boost::add_edge(e.from, e.to, w, m_Graph);
        }
    }

    // GetLinkCost of a directed link (vertex), forward side.
    uint64_t LinkCost(uint32_t vertex) const { return m_LinkCost[vertex]; }
    // The part of a waypoint's link that a start (from the position to the link's end in its
    // direction) or a destination (from the link's start to the position) takes, rounded half
    // away from zero; position is a fraction from the link's first node.
    uint64_t StartCost(uint32_t vertex, double position) const
    {
        return Part(vertex, m_EdgeGraph.vertices[vertex].forward ? 1.0 - position : position);
    }
    uint64_t DestinationCost(uint32_t vertex, double position) const
    {
        return Part(vertex, m_EdgeGraph.vertices[vertex].forward ? position : 1.0 - position);
    }
    // The weight of an allowed connection, kUnreachable when there is none.
    uint64_t EdgeCost(uint32_t from, uint32_t to) const
    {
        uint64_t best = kUnreachable;
        for (auto range = boost::out_edges(from, m_Graph); range.first != range.second; ++range.first)
            if (boost::target(*range.first, m_Graph) == to)
                best = std::min(best, boost::get(boost::edge_weight, m_Graph, *range.first));
        return best;
    }

    // The cheapest path from any source to any target (on other links than the sources): a
    // target's own link cost replaced by its part. kUnreachable when none; path gets the vertices from source to target.
    uint64_t Cheapest(const TEnds& sources, const TEnds& targets, std::vector<uint32_t>* path = nullptr)
    {
        const uint32_t super = uint32_t(m_EdgeGraph.vertices.size());
        for (const auto& s : sources)
            if (m_EdgeGraph.vertices[s.first].allowed)
                boost::add_edge(super, s.first, s.second, m_Graph);
        std::vector<uint64_t> dist(boost::num_vertices(m_Graph));
        std::vector<uint32_t> pred(boost::num_vertices(m_Graph));
        boost::dijkstra_shortest_paths(m_Graph, super,
                                       boost::distance_map(dist.data())
                                           .predecessor_map(pred.data())
                                           .distance_inf(kUnreachable)
                                           .distance_zero(uint64_t(0)));
        boost::clear_out_edges(super, m_Graph);
        uint64_t best = kUnreachable;
        uint32_t at = super;
        for (const auto& t : targets) {
            if (dist[t.first] == kUnreachable || !m_EdgeGraph.vertices[t.first].allowed)
                continue;
            // A source reached only as itself holds its own part, not its link's cost.
            const bool isSource = pred[t.first] == super;
            const uint64_t own = isSource ? dist[t.first] : dist[t.first] - m_LinkCost[t.first];
            if (isSource)
                continue;
            if (own + t.second < best) {
                best = own + t.second;
                at = t.first;
            }
        }
        if (path && best != kUnreachable) {
            path->clear();
            for (uint32_t v = at; v != super; v = pred[v])
                path->insert(path->begin(), v);
        }
        return best;
    }

    // A route's cost as Cheapest prices it, over its directed links (vertices) with the waypoints
    // at positions (fractions from their links' first nodes), the first the start: the start's
    // part, each connection (which prices the whole link entered), and where a leg ends (the last
    // vertex, and a vertex repeated where the next leg starts on it) the part up to the waypoint
    // in place of the whole link.
    uint64_t PathCost(const std::vector<uint32_t>& path, const std::vector<double>& positions) const
    {
        if (path.empty() || positions.size() < 2)
            return kUnreachable;
        uint64_t total = StartCost(path.front(), positions.front());
        size_t stop = 1;
        for (size_t i = 1; i < path.size(); ++i) {
            const uint32_t a = path[i - 1], b = path[i];
            if (a == b && stop + 1 < positions.size()) {
                total += DestinationCost(a, positions[stop]) - m_LinkCost[a] + StartCost(b, positions[stop]);
                ++stop;
            } else {
                const uint64_t edge = EdgeCost(a, b);
                if (edge == kUnreachable)
                    return kUnreachable;
                total += edge;
            }
        }
        return total - m_LinkCost[path.back()] + DestinationCost(path.back(), positions.back());
    }

    // A lower bound of the cost from the end of a directed link (vertex) to the targets.
    using THeuristic = std::function<uint64_t(uint32_t vertex)>;
    // Haversine metres on the sphere of the search's own distance (radius 6,370,693.49 m) from
    // the node a directed link (vertex) ends at to a target.
    struct TStraightMetres {
        const RoadNetOracle* oracle;
        roadnet::TPoint target;
        double lb, cb; // the target's latitude (radians) and its cosine
        double operator()(uint32_t vertex) const
        {
            const roadnet::TEdgeVertex& ev = oracle->m_EdgeGraph.vertices[vertex];
            const roadnet::TLink& l = oracle->m_Net.links[ev.link];
            const roadnet::TPoint& q = oracle->m_Net.nodes[ev.forward ? l.to : l.from];
            const double la = double(q.second) * kRadiansPerUnit, dl = double(target.first - q.first) * kRadiansPerUnit;
            const double s1 = std::sin((lb - la) / 2), s2 = std::sin(dl / 2);
            const double h = std::min(1.0, s1 * s1 + std::cos(la) * cb * s2 * s2);
            return 2 * 6370693.485653059 * std::asin(std::sqrt(h));
        }
    };
    TStraightMetres StraightMetres(const roadnet::TPoint& target) const
    {
        const double lb = double(target.second) * kRadiansPerUnit;
        return {this, target, lb, std::cos(lb)};
    }
    // The straight-line estimate: StraightMetres priced by eval.
    THeuristic StraightLine(const roadnet::TPoint& target, const CRoutingLinkEval& eval) const
    {
        return [metres = StraightMetres(target), &eval](uint32_t v) {
            return uint64_t(eval.GetAstarCost(unsigned(metres(v))));
        };
    }
    // Cheapest by Boost.Graph's astar_search, stopped once the vertex it takes next cannot
    // improve on a target it reached (exact while h never overestimates); examined counts the
    // vertices it took.
    uint64_t CheapestAStar(const TEnds& sources, const TEnds& targets, const THeuristic& h, uint64_t* examined = nullptr)
    {
        const uint32_t super = uint32_t(m_EdgeGraph.vertices.size());
        for (const auto& s : sources)
            if (m_EdgeGraph.vertices[s.first].allowed)
                boost::add_edge(super, s.first, s.second, m_Graph);
        const size_t n = boost::num_vertices(m_Graph);
        m_Dist.resize(n);
        m_Rank.resize(n);
        m_Part.assign(n, kUnreachable);
        for (const auto& t : targets)
            if (m_EdgeGraph.vertices[t.first].allowed)
                m_Part[t.first] = std::min(m_Part[t.first], t.second);
        uint64_t best = kUnreachable, count = 0;
        const THeuristic bounded = [&h, super](uint32_t v) { return v == super ? uint64_t(0) : h(v); };
        try {
            boost::astar_search(m_Graph, super, TAStarHeuristic(bounded),
                                boost::visitor(TAStarStop(*this, bounded, super, best, count))
                                    .distance_map(m_Dist.data())
                                    .rank_map(m_Rank.data())
                                    .distance_inf(kUnreachable)
                                    .distance_zero(uint64_t(0)));
        } catch (const TAStarDone&) {
        }
        boost::clear_out_edges(super, m_Graph);
        if (examined)
            *examined = count;
        return best;
    }

    // The cheapest way round from a directed link back into it (leaving it at its end, entering
    // it again at its start): start is the cost at its end, dest the part taken on re-entry.
    uint64_t Round(uint32_t vertex, uint64_t start, uint64_t dest, std::vector<uint32_t>* path = nullptr)
    {
        if (!m_EdgeGraph.vertices[vertex].allowed)
            return kUnreachable;
        TEnds next;
        for (auto range = boost::out_edges(vertex, m_Graph); range.first != range.second; ++range.first)
            next.emplace_back(uint32_t(boost::target(*range.first, m_Graph)),
                              start + boost::get(boost::edge_weight, m_Graph, *range.first));
        const uint64_t best = Cheapest(next, {{vertex, dest}}, path);
        if (path && best != kUnreachable)
            path->insert(path->begin(), vertex);
        return best;
    }

    TGraph& Graph() { return m_Graph; }

private:
    static constexpr double kRadiansPerUnit = 3.14159265358979323846 / 180.0 / 3200000.0;
    struct TAStarDone {};
    struct TAStarHeuristic : boost::astar_heuristic<TGraph, uint64_t> {
        explicit TAStarHeuristic(const THeuristic& h) : m_h(h) {}
        uint64_t operator()(TGraph::vertex_descriptor v) const { return m_h(uint32_t(v)); }
        THeuristic m_h;
    };
    // Notes the targets' costs as their links are relaxed and ends the search once the vertex
    // taken next, with its bound, costs at least the best of them.
    struct TAStarStop : boost::default_astar_visitor {
        TAStarStop(const RoadNetOracle& o, const THeuristic& h, uint32_t super, uint64_t& best, uint64_t& count)
            : m_o(o), m_h(h), m_super(super), m_best(best), m_count(count)
        {
        }
        void edge_relaxed(TGraph::edge_descriptor e, const TGraph& g)
        {
            const uint32_t v = uint32_t(boost::target(e, g));
            // A source reached only as itself holds its own part: no trip.
            if (boost::source(e, g) != m_super && m_o.m_Part[v] != kUnreachable)
                m_best = std::min(m_best, m_o.m_Dist[v] - m_o.m_LinkCost[v] + m_o.m_Part[v]);
        }
        void examine_vertex(TGraph::vertex_descriptor u, const TGraph&)
        {
            ++m_count;
            if (m_o.m_Dist[u] + m_h(uint32_t(u)) >= m_best)
                throw TAStarDone();
        }
        const RoadNetOracle& m_o;
        THeuristic m_h;
        uint32_t m_super;
        uint64_t& m_best;
        uint64_t& m_count;
    };

    static std::unique_ptr<DBReader::TLinkRoutingData> Blank()
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r(new DBReader::TLinkRoutingData);
        std::memset(static_cast<void*>(r.get()), 0, sizeof(DBReader::TLinkRoutingData));
        return r;
    }

    uint64_t Part(uint32_t vertex, double fraction) const
    {
        return uint64_t(std::floor(double(m_LinkCost[vertex]) * fraction + 0.5));
    }

    // The record the map would give the link, as far as the evaluators read it.
    void Record(uint32_t link, DBReader::TLinkRoutingData& r) const
    {
        const roadnet::TLink& l = m_Net.links[link];
        r.ullLinkId = (uint64_t(0x80000001u) << 32) | link;
        r.unRecordOffset = link;
        r.unUFLinkRef = 0xFFFFFFFFu;
        r.unLength = l.length;
        r.nbSpeed = uint8(l.speed);
        r.nbSpeedReverse = uint8(l.reverseSpeed);
        r.nbDirection = uint8(l.oneWay);
        r.nbLinkDrawType = uint8(l.drawType);
        r.nbRoadClass = uint8(l.level);
        r.unAttributes = (l.IsFerry() ? kLinkFerry : 0u) | (l.IsMotorway() ? kLinkMotorway : 0u);
        r.unTerrainValue1 = r.unSurfaceType = r.unTerrainValue4 = 255;
        uint32_t at = 0;
        for (bool atEnd : {false, true}) {
            const std::vector<uint32_t> conns = m_Net.Connections(link, atEnd);
            const std::vector<uint8_t>& turns = atEnd ? l.endTurns : l.startTurns;
            (atEnd ? r.nbConnEndCount : r.nbConnStartCount) = uint8(conns.size());
            for (size_t k = 0; k < conns.size() && at < DBReader::kLinkMaxConnections; ++k, ++at) {
                DBReader::TLinkConnectedLinks& c = r.arrConnections[at];
                c.unOffset = conns[k];
                c.unTileId = 0x80000001u;
                c.nbRoadClass = uint8(m_Net.links[conns[k]].level);
                c.nbTurnCost = uint8(turns.empty() ? 0 : 2 * turns[k]);
            }
        }
    }

    // The entry of a record at one end (atEnd) that names other.
    static const DBReader::TLinkConnectedLinks* Entry(const DBReader::TLinkRoutingData& r, bool atEnd, uint32_t other)
    {
        const uint32_t begin = atEnd ? r.nbConnStartCount : 0;
        const uint32_t end = atEnd ? r.nbConnStartCount + r.nbConnEndCount : r.nbConnStartCount;
        for (uint32_t k = begin; k < end; ++k)
            if (r.arrConnections[k].unOffset == other)
                return &r.arrConnections[k];
        return &r.arrConnections[begin];
    }

    const roadnet::TNetwork& m_Net;
    const roadnet::TEdgeGraph& m_EdgeGraph;
    ICostListener m_Listener;
    std::vector<uint64_t> m_LinkCost;
    TGraph m_Graph;
    // The A* form's scratch: distances, ranks and the targets' parts by vertex.
    std::vector<uint64_t> m_Dist, m_Rank, m_Part;
};

} // namespace qortest
