#pragma once
// The property of a building's triangle strip, for the building provider's tests and fuzz target:
// over the wall numbering (outline vertex k is 2k and 2k + 1) the strip draws each roof triangle
// once in its own winding (a strip triangle at an odd position counts reversed), every wall but
// those of skipped edges, nothing else but degenerate triangles, and has an even length.
#include <Platform/Types.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace qortest {

using TStripTriangle = std::array<uint16, 3>;

inline TStripTriangle RotatedToSmallest(TStripTriangle t)
{
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

inline bool IsDegenerateTriangle(const TStripTriangle& t) { return t[0] == t[1] || t[1] == t[2] || t[0] == t[2]; }

// The first fault of strip as a text; empty when it has the property. count: the vertex count
// field (its top bit not counted); roof: the reader's triangles (without them the roof is a
// zigzag over the tops, not checked); skips: the edge skip list.
inline std::string StripFault(uint16 count, const std::vector<uint16>& roof, const std::vector<uint16>& skips,
                              const std::vector<uint16>& strip)
{
    const uint32 n = count & 0x7FFFu;
    if (strip.size() % 2 != 0)
        return "odd length " + std::to_string(strip.size());
    std::map<TStripTriangle, int> wanted, drawn;
    for (size_t t = 0; t + 2 < roof.size(); t += 3) {
        const TStripTriangle tri = RotatedToSmallest({roof[t], roof[t + 1], roof[t + 2]});
        if (!IsDegenerateTriangle(tri))
            ++wanted[tri];
    }
    auto skipped = [&skips](uint32 s) { return std::count(skips.begin(), skips.end(), s) != 0; };
    std::vector<bool> wallDrawn(n, false);
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        const TStripTriangle t = RotatedToSmallest(
            (i & 1u) ? TStripTriangle{strip[i + 1], strip[i], strip[i + 2]} : TStripTriangle{strip[i], strip[i + 1], strip[i + 2]});
        if (IsDegenerateTriangle(t))
            continue;
        if ((t[0] & t[1] & t[2] & 1u) != 0) {
            ++drawn[t];
            continue;
        }
        // A wall triangle: the feet and tops of two neighbouring outline vertices. With two
        // outline vertices both walls join the same pair: either may be the one drawn.
        const uint32 foot = std::min({t[0] & ~1u, t[1] & ~1u, t[2] & ~1u}) / 2;
        bool wall = false, skippedWall = false;
        for (uint32 s : {foot, n ? (foot + n - 1) % n : 0u}) {
            if (s >= n)
                continue;
            const uint32 f0 = 2 * s, f1 = 2 * ((s + 1) % n);
            int within = 0;
            for (uint16 v : t)
                within += v == f0 || v == f0 + 1 || v == f1 || v == f1 + 1;
            if (within != 3)
                continue;
            // The closing wall has no pair the skip scan can find.
            if (s + 1 < n && skipped(s)) {
                skippedWall = true;
                continue;
            }
            wall = true;
            wallDrawn[s] = true;
        }
        if (!wall && skippedWall)
            return "the wall of a skipped edge is drawn at " + std::to_string(i);
        if (!wall)
            return "stray triangle at " + std::to_string(i);
    }
    if (!roof.empty() && drawn != wanted)
        return "the roof triangles drawn differ from the reader's";
    for (uint32 s = 0; s + 1 < n; ++s)
        if (!skipped(s) && !wallDrawn[s])
            return "wall " + std::to_string(s) + " is missing";
    return std::string();
}

} // namespace qortest
