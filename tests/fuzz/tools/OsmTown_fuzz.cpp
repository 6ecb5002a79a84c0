// Hand-written .osm towns through the town reader: it answers false with a reason, or a network
// whose links join two distinct nodes it knows, with a turn cost per connection where it gives
// any; the edge graph and (for a town of few tiles) the map description are made from it.
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/OsmXml.h>
#include <RoadNet/RoutingDescription.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    roadnet::TNetwork net;
    std::string error;
    if (!roadnet::ReadOsmTown(std::string(reinterpret_cast<const char*>(data), size), net, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (net.links.empty() || net.meeting.size() != net.nodes.size())
        std::abort();
    int64_t minColumn = INT64_MAX, maxColumn = INT64_MIN, minRow = INT64_MAX, maxRow = INT64_MIN;
    for (const roadnet::TPoint& p : net.nodes) {
        minColumn = std::min(minColumn, roadnet::TileColumn(p));
        maxColumn = std::max(maxColumn, roadnet::TileColumn(p));
        minRow = std::min(minRow, roadnet::TileRow(p));
        maxRow = std::max(maxRow, roadnet::TileRow(p));
    }
    for (uint32_t i = 0; i < net.links.size(); ++i) {
        const roadnet::TLink& l = net.links[i];
        if (l.from >= net.nodes.size() || l.to >= net.nodes.size() || l.from == l.to)
            std::abort();
        for (bool atEnd : {false, true}) {
            const std::vector<uint8_t>& turns = atEnd ? l.endTurns : l.startTurns;
            if (!turns.empty() && turns.size() != net.Connections(i, atEnd).size())
                std::abort();
        }
    }
    if (roadnet::BuildEdgeGraph(net).vertices.size() != 2 * net.links.size())
        std::abort();
    // Every tile of the box is written: a town spread over the world is slow, not wrong.
    if ((maxColumn - minColumn + 1) * (maxRow - minRow + 1) <= 4096 &&
        roadnet::RoutingDescription(net, error).empty() && error.empty())
        std::abort();
    return 0;
}
