#pragma once
// The input of fuzz_CoordPath, shared with its seed writer: the tables of an outside route's
// conversion to link ids, as the map's connection lists and the route's candidates may make them.
//
//   u8 links L (1 + b % 12) | u8 points n (b % 40) | u8 return budget |
//   per link: u8 length | u8 first node | u8 last node | u8 counts (low nibble start, high end, each % 4)
//             | that many u8 connected links (b % (L + 1); L is a link the tables do not hold)
//   per point: u8 node | u8 candidates (b % 4) | per candidate: u8 link (b % L) | u8 direction (b % 4)
//
// Nodes lie on a 3 x 3 grid 1000 units apart, and node 8 (and above) 400,000 units away, so that
// decisions can lie more than 0.1 degree apart. Missing bytes read as 0.
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

struct TCoordPathFuzzLink {
    uint8_t length, first, last;
    std::vector<uint8_t> start, end;
};

struct TCoordPathFuzzPoint {
    uint8_t node;
    std::vector<std::pair<uint8_t, uint8_t>> candidates; // (link, direction)
};

inline std::string EncodeCoordPathFuzzInput(const std::vector<TCoordPathFuzzLink>& links,
                                            const std::vector<TCoordPathFuzzPoint>& points, uint8_t budget)
{
    std::string out;
    out += char(links.size() - 1);
    out += char(points.size());
    out += char(budget);
    for (const TCoordPathFuzzLink& l : links) {
        out += char(l.length);
        out += char(l.first);
        out += char(l.last);
        out += char(l.start.size() | l.end.size() << 4);
        for (uint8_t c : l.start)
            out += char(c);
        for (uint8_t c : l.end)
            out += char(c);
    }
    for (const TCoordPathFuzzPoint& p : points) {
        out += char(p.node);
        out += char(p.candidates.size());
        for (const auto& c : p.candidates) {
            out += char(c.first);
            out += char(c.second);
        }
    }
    return out;
}

} // namespace qorfuzz
