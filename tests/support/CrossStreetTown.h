#pragma once
// A town of bit-coded links in the location records map's node tile for the cross-street walk:
// each link's name (string offset, or none) and its two connections at each end (link indexes,
// start node first), written as record offsets.
#include "support/LinkRouteTestSupport.h"
#include "support/LocationRecordsTestSupport.h"

#include <algorithm>
#include <vector>

namespace qortest {

struct TStreetTownLink {
    uint32 name = 0xFFFFFFFFu;
    uint32 start[2] = {0, 0};
    uint32 end[2] = {0, 0};
};

// The links' record offsets. Link i runs from (10i, 10) to (10i + 5, 20) in the tile. The compact
// forms' maps carry elevation, which ends a link's routing block.
inline std::vector<uint32> WriteTown(LocationRecordsMap& map, const std::vector<TStreetTownLink>& town)
{
    const bool compact = map.Form() != ELocRecordForm::ePlain;
    // Connections store record offsets, whose widths move the offsets: encode until they hold.
    std::vector<uint32> at(town.size(), 0);
    for (int round = 0; round < 16; ++round) {
        std::vector<mapwriter::TDetailedLinkDesc> links;
        for (size_t i = 0; i < town.size(); ++i) {
            mapwriter::TDetailedLinkDesc d;
            d.route = PlainRoute();
            d.route.kind = 2;
            d.route.hasTerrain = compact;
            d.route.connections.clear();
            for (const uint32* group : {town[i].start, town[i].end}) {
                const uint32 lo = std::min(at[group[0]], at[group[1]]), hi = std::max(at[group[0]], at[group[1]]);
                d.route.connections.push_back(lo); // the first absolute, the next as a step
                d.route.connections.push_back(hi - lo);
            }
            d.points = {{int32_t(10 * i), 10}, {int32_t(10 * i + 5), 20}};
            if (town[i].name != 0xFFFFFFFFu) {
                d.route.attrByte = 0x20;
                d.nameField = town[i].name << 1;
            }
            links.push_back(d);
        }
        const std::vector<uint32> next = map.SetLinks(links);
        if (next == at)
            break;
        at = next;
    }
    return at;
}

} // namespace qortest
