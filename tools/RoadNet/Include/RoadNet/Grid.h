#pragma once
// A perturbed street grid: rows x columns nodes, eight to a tile side (from column 4000, row 2000
// of level 12), each moved off its lattice point at random; links join each node to its east and
// north neighbours, about one in fourteen left out, some with a shape point between their ends,
// some one way, about one in three of level 1. Every row of nodes has one unified link per unified
// tile (4 x 4 detailed tiles, or as the unified level says), made of the row's east-going links
// there, which take it as their shortcut.
//
// A levelled grid is a coarse motorway net over finer roads: the links along every levelEvery-th
// row and column are level-0 motorways, and each halving of that spacing gives the next level down
// to 3, the rest being level 4.
//
// Every link of the plain grid also has a road class, which only a map written with the road
// hierarchy reads (its level there) and the .osm tags: the links along every 20th row and column
// are primary, those along the rows and columns halfway between them secondary, the rest local
// streets. Written flat, a plain grid keeps the levels above (0 and 1), so its network and costs
// stay those of the grid without classes. A levelled grid's classes are its levels'.
//
// The options beyond the defaults (ferries, motorways, speeds, turn costs) draw from a random
// stream of their own, so that a grid without them stays the network it always was.
#include <RoadNet/Network.h>

#include <cstdint>

namespace roadnet {

struct TGridOptions {
    uint32_t rows = 0, columns = 0;
    uint32_t seed = 1;
    // One link in dropOneIn is left out (0: none); one in oneWayOneIn of the others is one way
    // (0: none).
    uint32_t dropOneIn = 14, oneWayOneIn = 11;
    // Links per thousand that are ferries (draw type 25) and motorways (draw types 0 and 8).
    uint32_t ferriesPerMille = 0, motorwaysPerMille = 0;
    // Speeds drawn from minSpeed..maxSpeed km/h per link (0: 50 everywhere), each direction its
    // own when perDirection.
    uint32_t minSpeed = 0, maxSpeed = 0;
    bool perDirection = false;
    // A plain grid's speeds by road class, as a road map's: primaries 80 and secondaries 60 km/h
    // both ways, local streets 30, 40 or 50 (from the drawn speed, each direction its own when
    // perDirection); ferries keep the drawn speed. The draws stay those of the grid without it.
    bool classSpeeds = false;
    // Turn costs 0..maxTurn (stored units, 2 s each) where the format stores them.
    uint32_t maxTurn = 0;
    bool unified = true;
    // Levels 0..4 by row and column (0: the plain grid's levels 0 and 1). Without drawn speeds
    // the levels take 110, 90, 70, 50 and 30 km/h.
    uint32_t levelEvery = 0;
    // The major roads are never left out, one way nor ferries, as a road map's main roads; the
    // local roads keep all three: a levelled grid's roads of levels 0..2 (the network the road
    // hierarchy's shortcuts are built over), a plain grid's primary and secondary lines.
    bool wholeMajorRoads = false;
    // Written with the road hierarchy (TNetwork::hierarchy): the writer gives the links their
    // levels by road class and builds the shortcuts over the chains of levels 0..2, in place of
    // the unified links of `unified`.
    bool hierarchy = false;
    // The map's unified level, 12 minus the level shift (kMinUnifiedLevel..kMaxUnifiedLevel).
    uint32_t unifiedLevel = 10;
    // The level of the unified links below level 0: 254 (selector 1) or 255 (selector 0).
    uint32_t unifiedLinkLevel = 254;
    // Lengths measured along the shape on the sphere (as .osm readers measure them) instead of
    // 0.0347 m a map unit both ways.
    bool sphericalLengths = false;
};

class Grid {
public:
    static constexpr int64_t kTileSide = 46880; // level 12, map units
    static constexpr int64_t kFirstColumn = 4000, kFirstRow = 2000;
    static constexpr uint32_t kNodesPerTile = 8;
    static constexpr int64_t kStep = kTileSide / kNodesPerTile;
    // Unified tiles are 4 x 4 detailed tiles by default (level shift 2).
    static constexpr uint32_t kShift = 2;
    static constexpr uint32_t kDetailedLevel = 12;
    // A unified tile spans at most 256 detailed tiles a side (the records' offsets are bytes).
    static constexpr uint32_t kMinUnifiedLevel = 4, kMaxUnifiedLevel = 11;
    static constexpr uint32_t kNone = ~0u;

    explicit Grid(const TGridOptions& options);

    const TGridOptions& Options() const { return m_Options; }
    const TNetwork& Network() const { return m_Network; }
    uint32_t Node(uint32_t row, uint32_t column) const { return row * m_Options.columns + column; }
    // The link from a node to its east or north neighbour; kNone when left out or at the edge.
    uint32_t East(uint32_t node) const { return m_East[node]; }
    uint32_t North(uint32_t node) const { return m_North[node]; }
    // f(row, column, east, link) for every link, by node in row order, the east link first.
    template <class F> void ForEachLink(F f) const
    {
        for (uint32_t r = 0; r < m_Options.rows; ++r)
            for (uint32_t c = 0; c < m_Options.columns; ++c)
                for (bool east : {true, false}) {
                    const uint32_t l = (east ? m_East : m_North)[Node(r, c)];
                    if (l != kNone)
                        f(r, c, east, l);
                }
    }

private:
    // The levels 0..kMajorLevels of a levelled grid make its major network.
    static constexpr uint32_t kMajorLevels = 2;
    // The level of a levelled grid's row or column of that index (4 on a plain grid).
    uint32_t LineLevel(uint32_t index) const;
    // A plain grid's road class of the links along a row or column of that index.
    static ERoadClass LineClass(uint32_t index);
    // Whether the links along that row or column are major roads, kept whole by `wholeMajorRoads`.
    bool MajorLine(uint32_t index) const;
    void AssignLevels();
    void AddUnifiedLinks();

    TGridOptions m_Options;
    TNetwork m_Network;
    std::vector<uint32_t> m_East, m_North;
};

} // namespace roadnet
