#pragma once
// A perturbed street grid as a routing map description: rows x columns nodes, eight to a tile
// side (from column 4000, row 2000 of level 12), each moved off its lattice point at random;
// links join each node to its east and north neighbours, about one in fourteen left out, some with
// a shape point between their ends, some one way. Every row of nodes has one unified link per
// unified tile, made of the row's east-going links there, which take it as their shortcut. The
// tiles are split between two regions at a column that cuts a unified tile in two, so that the
// tile has a part in each region and its links continue from the first into the second.
//
// The same network is given as nodes and links for writers of other formats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

struct TGridLink {
    std::string name;
    // The nodes at its ends (first to last shape point) and the shape points between them.
    uint32_t from = 0, to = 0;
    std::vector<std::pair<int64_t, int64_t>> via;
    uint32_t level = 0, oneWay = 0;
    bool east = false;
};

class RoutingGrid {
public:
    static constexpr int64_t kTileSide = 46880;  // level 12, map units
    static constexpr int64_t kFirstColumn = 4000, kFirstRow = 2000;
    static constexpr uint32_t kNodesPerTile = 8;
    static constexpr int64_t kStep = kTileSide / kNodesPerTile;
    // Unified tiles are 4 x 4 detailed tiles (level shift 2).
    static constexpr uint32_t kShift = 2;

    RoutingGrid(uint32_t rows, uint32_t columns, uint32_t seed = 1) : m_Rows(rows), m_Columns(columns)
    {
        std::mt19937 gen(seed);
        // Raw draws only: the distributions of the standard library differ between libraries.
        const auto draw = [&gen](uint32_t n) { return uint32_t(gen() % n); };
        const int64_t jitter = kStep / 4;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                const int64_t dx = int64_t(draw(uint32_t(2 * jitter + 1))) - jitter;
                const int64_t dy = int64_t(draw(uint32_t(2 * jitter + 1))) - jitter;
                m_Nodes.emplace_back(Left(0) + int64_t(c) * kStep + kStep / 2 + dx,
                                     South(0) + int64_t(r) * kStep + kStep / 2 + dy);
            }
        m_East.assign(m_Nodes.size(), kNone);
        m_North.assign(m_Nodes.size(), kNone);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                for (bool east : {true, false}) {
                    if (east ? c + 1 >= columns : r + 1 >= rows)
                        continue;
                    const uint32_t roll = draw(14 * 3 * 11);
                    if (roll % 14 == 0)
                        continue;
                    TGridLink link;
                    link.east = east;
                    link.from = Node(r, c);
                    link.to = east ? Node(r, c + 1) : Node(r + 1, c);
                    link.name = (east ? "h" : "v") + std::to_string(r) + "_" + std::to_string(c);
                    link.level = (roll / 14) % 3 == 0 ? 1 : 0;
                    link.oneWay = (roll / 42) % 11 == 0 ? 1 + roll % 2 : 0;
                    if (draw(3) == 0) {
                        const auto& a = m_Nodes[link.from];
                        const auto& b = m_Nodes[link.to];
                        const int64_t off = int64_t(draw(uint32_t(jitter + 1))) - jitter / 2;
                        link.via.emplace_back((a.first + b.first) / 2 + (east ? 0 : off),
                                              (a.second + b.second) / 2 + (east ? off : 0));
                    }
                    (east ? m_East : m_North)[link.from] = uint32_t(m_Links.size());
                    m_Links.push_back(link);
                }
    }

    uint32_t Rows() const { return m_Rows; }
    uint32_t Columns() const { return m_Columns; }
    // Absolute map units (1/3,200,000 degree), x east, y north.
    const std::vector<std::pair<int64_t, int64_t>>& Nodes() const { return m_Nodes; }
    const std::vector<TGridLink>& Links() const { return m_Links; }

    // The description for the routing map writer.
    std::string Json() const
    {
        const uint32_t tileColumns = (m_Columns + kNodesPerTile - 1) / kNodesPerTile;
        const uint32_t tileRows = (m_Rows + kNodesPerTile - 1) / kNodesPerTile;
        // Not on a unified tile's edge, so that one unified tile lies in both regions.
        uint32_t split = tileColumns / 2;
        if (split % 4 == 0)
            ++split;
        // The links of each detailed tile, by the tile of their first node.
        std::vector<std::vector<uint32_t>> tiles(size_t(tileColumns) * tileRows);
        for (uint32_t i = 0; i < m_Links.size(); ++i)
            tiles[size_t(TileRow(m_Links[i].from)) * tileColumns + TileColumn(m_Links[i].from)].push_back(i);
        std::string out;
        out.reserve(m_Links.size() * 160);
        out += R"({ "worldMap": "WM_7.map", "sections": [ { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 0,
  "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 100, "addrMatchA": 65545, "addrMatchB": 65555,
  "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [ { "type": 2, "params": [[0, 10]] } ] } },
  { "id": 10, "hex": "00" } ],
  "routing": { "levelShift": 2, "zoneLevel": 6, "regions": [)";
        const uint32_t unifiedColumns = (tileColumns + 3) / 4;
        for (int region = 0; region < 2; ++region) {
            const uint32_t first = region == 0 ? 0 : split, end = region == 0 ? split : tileColumns;
            out += region == 0 ? "\n{ \"file\": \"Data/Maps/b.cmap\", \"id\": 1" : ",\n{ \"file\": \"Data/Maps/a.cmap\", \"id\": 2";
            out += ", \"version\": 7, \"tiles\": [";
            bool comma = false;
            for (uint32_t tr = 0; tr < tileRows; ++tr)
                for (uint32_t tc = first; tc < end; ++tc) {
                    out += comma ? ",\n" : "\n";
                    comma = true;
                    out += "{ \"column\": " + std::to_string(kFirstColumn + tc) + ", \"row\": " +
                           std::to_string(kFirstRow + tr) + ", \"links\": [";
                    const std::vector<uint32_t>& links = tiles[size_t(tr) * tileColumns + tc];
                    for (size_t k = 0; k < links.size(); ++k)
                        DetailedLink(links[k], tc, tr, k ? ",\n " : "\n ", out);
                    out += "] }";
                }
            out += "],\n \"unified\": [";
            comma = false;
            for (uint32_t ur = 0; ur < (tileRows + 3) / 4; ++ur)
                for (uint32_t uc = first / 4; uc < (end + 3) / 4; ++uc) {
                    out += comma ? ",\n" : "\n";
                    comma = true;
                    out += "{ \"selector\": 1, \"column\": " + std::to_string((kFirstColumn >> kShift) + uc) +
                           ", \"row\": " + std::to_string((kFirstRow >> kShift) + ur) + ", \"links\": [";
                    // The tile's first part (its west side) lists the components.
                    const bool components = uc * 4 >= first;
                    const uint32_t nodeRows = kNodesPerTile << kShift;
                    for (uint32_t r = ur * nodeRows; r < std::min(m_Rows, (ur + 1) * nodeRows); ++r) {
                        out += r == ur * nodeRows ? "\n " : ",\n ";
                        UnifiedLink(r, uc, unifiedColumns, components, out);
                    }
                    out += "] }";
                }
            out += "] }";
        }
        out += "] } }\n";
        return out;
    }

private:
    static constexpr uint32_t kNone = ~0u;

    static int64_t Left(int64_t tileColumn) { return -576000000 + (kFirstColumn + tileColumn) * kTileSide; }
    static int64_t South(int64_t tileRow) { return -288000000 + (kFirstRow + tileRow) * kTileSide; }
    static std::string UnifiedName(uint32_t row, uint32_t unifiedColumn)
    {
        return "u" + std::to_string(row) + "_" + std::to_string(unifiedColumn);
    }

    uint32_t Node(uint32_t r, uint32_t c) const { return r * m_Columns + c; }
    // Nodes stay inside the tile of their lattice point.
    uint32_t TileColumn(uint32_t node) const { return node % m_Columns / kNodesPerTile; }
    uint32_t TileRow(uint32_t node) const { return node / m_Columns / kNodesPerTile; }

    // The links that meet at a node, but one.
    void Meeting(uint32_t node, uint32_t except, std::string& out) const
    {
        const uint32_t r = node / m_Columns, c = node % m_Columns;
        const uint32_t links[] = {c ? m_East[Node(r, c - 1)] : kNone, m_East[node], r ? m_North[Node(r - 1, c)] : kNone,
                                  m_North[node]};
        bool comma = false;
        out += '[';
        for (uint32_t l : links)
            if (l != kNone && l != except) {
                out += comma ? ", \"" : "\"";
                out += m_Links[l].name;
                out += '"';
                comma = true;
            }
        out += ']';
    }

    void Point(const std::pair<int64_t, int64_t>& p, uint32_t tileColumn, uint32_t tileRow, std::string& out) const
    {
        // From the tile's left edge and, southwards, from its north edge.
        out += '[' + std::to_string(p.first - Left(tileColumn)) + ", " +
               std::to_string(South(tileRow + 1) - p.second) + ']';
    }

    void DetailedLink(uint32_t i, uint32_t tileColumn, uint32_t tileRow, const char* lead, std::string& out) const
    {
        const TGridLink& l = m_Links[i];
        const auto& a = m_Nodes[l.from];
        const auto& b = m_Nodes[l.to];
        const double dx = double(b.first - a.first), dy = double(b.second - a.second);
        // About 0.0347 m a map unit along a meridian; near enough for a length.
        const uint32_t length = uint32_t(std::sqrt(dx * dx + dy * dy) * 0.0347 + 0.5);
        out += lead;
        out += "{ \"name\": \"" + l.name + "\", \"length\": " + std::to_string(length);
        if (l.level)
            out += ", \"level\": " + std::to_string(l.level);
        if (l.oneWay)
            out += ", \"oneWay\": " + std::to_string(l.oneWay);
        out += ", \"start\": ";
        Meeting(l.from, i, out);
        out += ", \"end\": ";
        Meeting(l.to, i, out);
        if (l.east)
            out += ", \"shortcut\": \"" + UnifiedName(l.from / m_Columns, l.from % m_Columns / (kNodesPerTile << kShift)) +
                   '"';
        out += ", \"points\": [";
        Point(a, tileColumn, tileRow, out);
        for (const auto& p : l.via) {
            out += ", ";
            Point(p, tileColumn, tileRow, out);
        }
        out += ", ";
        Point(b, tileColumn, tileRow, out);
        out += "] }";
    }

    void UnifiedLink(uint32_t row, uint32_t unifiedColumn, uint32_t unifiedColumns, bool components, std::string& out) const
    {
        out += "{ \"name\": \"" + UnifiedName(row, unifiedColumn) + "\", \"start\": [";
        if (unifiedColumn > 0)
            out += '"' + UnifiedName(row, unifiedColumn - 1) + '"';
        out += "], \"end\": [";
        if (unifiedColumn + 1 < unifiedColumns)
            out += '"' + UnifiedName(row, unifiedColumn + 1) + '"';
        out += ']';
        // The row's east-going links within the unified tile.
        std::string names;
        uint32_t length = 0;
        const uint32_t nodeColumns = kNodesPerTile << kShift;
        for (uint32_t c = unifiedColumn * nodeColumns; c < std::min(m_Columns, (unifiedColumn + 1) * nodeColumns); ++c) {
            const uint32_t l = m_East[Node(row, c)];
            if (l == kNone)
                continue;
            names += names.empty() ? "\"" : ", \"";
            names += m_Links[l].name;
            names += '"';
            length += uint32_t(kStep * 0.0347);
        }
        out += ", \"length\": " + std::to_string(length);
        if (components)
            out += ", \"components\": [" + names + ']';
        out += " }";
    }

    uint32_t m_Rows, m_Columns;
    std::vector<std::pair<int64_t, int64_t>> m_Nodes;
    std::vector<TGridLink> m_Links;
    // Per node, the link to its east and north neighbour (kNone: left out or at the edge).
    std::vector<uint32_t> m_East, m_North;
};

} // namespace qortest
