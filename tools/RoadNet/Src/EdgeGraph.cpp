/*
 * Turns a road network into a graph whose vertices are links travelled in one direction and whose
 * edges are the allowed turns between them, and writes that graph as text. Edges go into one array
 * in vertex order, so those leaving vertex v run from firstEdge[v] up to firstEdge[v + 1]. The
 * text takes link names from the network, which must therefore be the one the graph was built
 * from.
 */
#include <RoadNet/EdgeGraph.h>

namespace roadnet {

TEdgeGraph BuildEdgeGraph(const TNetwork& network)
{
    TEdgeGraph g;
    const uint32_t n = uint32_t(network.links.size());
    // Both directions get a vertex even on a one-way link, so vertex numbers depend on the link
    // index alone.
    g.vertices.resize(size_t(2) * n);
    for (uint32_t k = 0; k < n; ++k)
        for (bool forward : {true, false}) {
            const TLink& l = network.links[k];
            TEdgeVertex& v = g.vertices[TEdgeGraph::Vertex(k, forward)];
            v.link = k;
            v.forward = forward;
            v.allowed = l.Allows(forward);
            v.length = l.length;
            v.speed = forward ? l.speed : l.reverseSpeed;
            v.ferry = l.IsFerry();
            v.motorway = l.IsMotorway();
            v.drawType = l.drawType;
            v.surface = l.surface;
        }
    g.firstEdge.assign(g.vertices.size() + 1, 0);
    for (uint32_t v = 0; v < g.vertices.size(); ++v) {
        // Set before the test below, so a direction that may not be travelled gets an empty range.
        g.firstEdge[v] = uint32_t(g.edges.size());
        if (!g.vertices[v].allowed)
            continue;
        const uint32_t k = g.vertices[v].link;
        const bool forward = g.vertices[v].forward;
        const TLink& l = network.links[k];
        // Left at its last node when travelled forward.
        const uint32_t node = forward ? l.to : l.from;
        const std::vector<uint32_t> conns = network.Connections(k, forward);
        const std::vector<uint8_t>& turns = forward ? l.endTurns : l.startTurns;
        const bool stored = network.StoresTurns(k, forward);
        for (size_t j = 0; j < conns.size(); ++j) {
            const TLink& next = network.links[conns[j]];
            // Costs pair with connections by position; a stored 3 becomes 6 seconds, and a missing
            // one 0.
            const uint32_t turn = stored && j < turns.size() ? 2u * turns[j] : 0u;
            // The next link is entered at the shared node: forward from its first node, backward
            // from its last. One that starts and ends there can give two edges.
            for (bool nextForward : {true, false})
                if ((nextForward ? next.from : next.to) == node && next.Allows(nextForward))
                    g.edges.push_back({v, TEdgeGraph::Vertex(conns[j], nextForward), turn});
        }
    }
    g.firstEdge.back() = uint32_t(g.edges.size());
    return g;
}

std::string EdgeGraphText(const TNetwork& network, const TEdgeGraph& graph)
{
    std::string out;
    out.reserve(graph.vertices.size() * 40 + graph.edges.size() * 20);
    for (uint32_t v = 0; v < graph.vertices.size(); ++v) {
        const TEdgeVertex& x = graph.vertices[v];
        out += "v " + std::to_string(v) + (x.forward ? " f " : " b ") + std::to_string(x.length) + ' ' +
               std::to_string(x.speed) + ' ' + (x.allowed ? '1' : '0') + ' ' + (x.ferry ? '1' : '0') + ' ' +
               (x.motorway ? '1' : '0') + ' ' + network.links[x.link].name + '\n';
    }
    for (const TEdge& e : graph.edges)
        out += "e " + std::to_string(e.from) + ' ' + std::to_string(e.to) + ' ' + std::to_string(e.turn) + '\n';
    return out;
}

} // namespace roadnet
