#pragma once
// The edge-based graph of a network, the form in which a link-to-link search is checked:
// vertex 2k is link k travelled from its first node to its last, 2k + 1 the other way; an edge
// is an allowed connection (the first link left at the node where the second is entered, both
// directions permitted by their one-way rules) with the turn cost the first link's record gives
// it. Vertices hold what a weight needs: length, the speed of that direction, ferry and motorway.
#include <RoadNet/Network.h>

#include <cstdint>
#include <string>
#include <vector>

namespace roadnet {

struct TEdgeVertex {
    uint32_t link = 0;
    bool forward = true;
    bool allowed = true;
    uint32_t length = 0, speed = 0;
    bool ferry = false, motorway = false;
    // What walkers and cyclists are priced by (Terrain.h); the samples are the link's.
    uint32_t drawType = 0, surface = 0;
};

struct TEdge {
    uint32_t from = 0, to = 0;
    // The turn cost in seconds as the reader gives it (twice the stored value).
    uint32_t turn = 0;
};

struct TEdgeGraph {
    std::vector<TEdgeVertex> vertices;
    std::vector<TEdge> edges;
    // Edges by their first vertex: edges[firstEdge[v] .. firstEdge[v + 1]).
    std::vector<uint32_t> firstEdge;

    static uint32_t Vertex(uint32_t link, bool forward) { return 2 * link + (forward ? 0 : 1); }
};

TEdgeGraph BuildEdgeGraph(const TNetwork& network);
// One line a vertex ("v <vertex> <f|b> <length> <speed> <allowed> <ferry> <motorway> <link name>",
// the name last since a town's names hold spaces) then one an edge ("e <from> <to> <turn>").
std::string EdgeGraphText(const TNetwork& network, const TEdgeGraph& graph);

} // namespace roadnet
