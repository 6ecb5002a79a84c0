#pragma once
// Tunnel layouts in metres for the tunnel handler, written by the routing map writer.
#include "RoadLayoutFixture.h"

#include <string>
#include <vector>

namespace qortest {
namespace road {

// The extra of a tunnel link.
constexpr const char* kTunnel = R"(, "attributes": 8192)";

// Fourteen tunnel links c0..c13 of about 2030 m folded north and south across the tile: more than
// 25 km of tunnel.
inline std::vector<L> TunnelChain()
{
    std::vector<L> links;
    for (int i = 0; i < 14; ++i) {
        const double x = -380 + 40.0 * i, from = i % 2 ? -1200 : 790, to = i % 2 ? 790 : -1200;
        links.push_back({"c" + std::to_string(i), 3, {{x, from}, {x, to}, {x + 40, to}},
                         i ? std::vector<std::string>{"c" + std::to_string(i - 1)} : std::vector<std::string>{},
                         i < 13 ? std::vector<std::string>{"c" + std::to_string(i + 1)} : std::vector<std::string>{},
                         0, false, kTunnel});
    }
    return links;
}

} // namespace road
} // namespace qortest
