/*
 * Builds a seeded grid network: jittered nodes, then east and north links between neighbours, then
 * the order in which links meet at each node. A second random stream adds ferries, motorways,
 * speeds and turn costs over the finished geometry, so these options do not move nodes or change
 * which links exist. Levels by line spacing follow, and last the unified links over each row.
 * m_East and m_North hold the link leaving each node that way, or kNone, and the later steps find
 * links through them.
 */
#include <RoadNet/Grid.h>

#include <algorithm>
#include <random>

namespace roadnet {

namespace {

// The column counts from the grid's first unified column, not from the map's edge, so every row
// starts at 0.
std::string UnifiedName(uint32_t row, uint32_t unifiedColumn)
{
    return "u" + std::to_string(row) + "_" + std::to_string(unifiedColumn);
}

} // namespace

Grid::Grid(const TGridOptions& options) : m_Options(options)
{
    const uint32_t rows = options.rows, columns = options.columns;
    TNetwork& net = m_Network;
    std::mt19937 gen(options.seed);
    // Raw draws only: the distributions of the standard library differ between libraries.
    const auto draw = [&gen](uint32_t n) { return uint32_t(gen() % n); };
    // Nodes move at most a quarter step from the middle of their cell, so neighbours in a row or
    // column stay at least half a step apart along it.
    const int64_t jitter = kStep / 4;
    // The offsets are 180 and 90 degrees in map units of 1/3,200,000 degree, so tiles count from
    // the map's west and south edges.
    const int64_t left = -576000000 + kFirstColumn * kTileSide, south = -288000000 + kFirstRow * kTileSide;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const int64_t dx = int64_t(draw(uint32_t(2 * jitter + 1))) - jitter;
            const int64_t dy = int64_t(draw(uint32_t(2 * jitter + 1))) - jitter;
            net.nodes.emplace_back(left + int64_t(c) * kStep + kStep / 2 + dx, south + int64_t(r) * kStep + kStep / 2 + dy);
        }
    m_East.assign(net.nodes.size(), kNone);
    m_North.assign(net.nodes.size(), kNone);
    std::vector<bool> east;
    // The links of whole major roads, which no ferry interrupts either.
    std::vector<bool> whole;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            for (bool toEast : {true, false}) {
                // The last column has no east link and the last row no north link.
                if (toEast ? c + 1 >= columns : r + 1 >= rows)
                    continue;
                // One draw of 0..461 decides dropping, level and one-way by different divisions. A
                // roll of 100 gives level 0 (100 / 14 = 7, 7 % 3 = 1); with oneWayOneIn 2 it also
                // makes the link one-way forward (100 / 42 = 2, 2 % 2 = 0, then 1 + 100 % 2 = 1).
                const uint32_t roll = draw(14 * 3 * 11);
                // A whole major road keeps its links and both ways; the draws stay those of the
                // grid without it.
                const bool kept = options.wholeMajorRoads && MajorLine(toEast ? r : c);
                if (options.dropOneIn && roll % options.dropOneIn == 0 && !kept)
                    continue;
                TLink link;
                link.from = Node(r, c);
                link.to = toEast ? Node(r, c + 1) : Node(r + 1, c);
                link.name = (toEast ? "h" : "v") + std::to_string(r) + "_" + std::to_string(c);
                link.level = (roll / 14) % 3 == 0 ? 1 : 0;
                if (!options.levelEvery)
                    link.roadClass = LineClass(toEast ? r : c);
                link.oneWay = options.oneWayOneIn && (roll / 42) % options.oneWayOneIn == 0 && !kept ? 1 + roll % 2 : 0;
                // About one link in three bends through a single point near its middle, shifted
                // across its direction of travel.
                if (draw(3) == 0) {
                    const TPoint& a = net.nodes[link.from];
                    const TPoint& b = net.nodes[link.to];
                    const int64_t off = int64_t(draw(uint32_t(jitter + 1))) - jitter / 2;
                    link.via.emplace_back((a.first + b.first) / 2 + (toEast ? 0 : off),
                                          (a.second + b.second) / 2 + (toEast ? off : 0));
                }
                if (options.sphericalLengths) {
                    std::vector<TPoint> shape{net.nodes[link.from]};
                    shape.insert(shape.end(), link.via.begin(), link.via.end());
                    shape.push_back(net.nodes[link.to]);
                    link.length = PolylineLength(shape);
                } else {
                    // The straight distance between the nodes; a bend does not count here, unlike
                    // in the spherical length.
                    link.length = GridLength(net.nodes[link.from], net.nodes[link.to]);
                }
                (toEast ? m_East : m_North)[link.from] = uint32_t(net.links.size());
                net.links.push_back(link);
                east.push_back(toEast);
                // Grows in step with net.links, so the link index finds the entry when ferries are
                // drawn.
                whole.push_back(kept);
            }

    // Connection entries in the order west, east, south, north.
    net.meeting.assign(net.nodes.size(), {});
    // Edges of the grid and dropped links leave kNone, which is skipped. Turn costs are stored by
    // position in Connections(), so changing this order would assign them to other turns.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t node = Node(r, c);
            for (uint32_t l : {c ? m_East[Node(r, c - 1)] : kNone, m_East[node], r ? m_North[Node(r - 1, c)] : kNone,
                               m_North[node]})
                if (l != kNone)
                    net.meeting[node].push_back(l);
        }

    // The extras, from a stream of their own.
    std::mt19937 extra(options.seed * 2654435761u + 0x5EEDu);
    // A bound of 0 returns 0 without using a draw, which also avoids a division by zero.
    const auto drawExtra = [&extra](uint32_t n) { return n ? uint32_t(extra() % n) : 0u; };
    for (size_t i = 0; i < net.links.size(); ++i) {
        TLink& link = net.links[i];
        // With 20 ferries and 30 motorways per thousand, 0..19 make a ferry, 20..49 a motorway
        // (even) or an exit road (odd), and the rest stay plain. On a whole major road a ferry
        // draw leaves the link plain.
        const uint32_t kind = drawExtra(1000);
        // A ferry on a whole main road would cut it every few kilometres for a car, which pays
        // minutes to board one.
        if (kind < options.ferriesPerMille) {
            if (!whole[i])
                link.drawType = kDrawFerry;
        } else if (kind < options.ferriesPerMille + options.motorwaysPerMille)
            link.drawType = kind % 2 ? kDrawMotorwayLink : kDrawMotorway;
        if (options.maxSpeed) {
            // A range of 30 to 50 gives a span of 21, so speeds of 30..50. A minimum above the
            // maximum gives a span of 1, and the minimum is used.
            const uint32_t span = options.maxSpeed - std::min(options.minSpeed, options.maxSpeed) + 1;
            link.speed = options.minSpeed + drawExtra(span);
            link.reverseSpeed = options.perDirection ? options.minSpeed + drawExtra(span) : link.speed;
        }
        // Replaces the speeds drawn above. A local street folds its speed onto 30, 40 or 50, so 47
        // becomes 50 (47 % 3 = 2). Road classes are set only without levelEvery, hence that
        // condition.
        if (options.classSpeeds && !options.levelEvery && !link.IsFerry()) {
            if (link.roadClass == ERoadClass::Local) {
                link.speed = 30 + 10 * (link.speed % 3);
                link.reverseSpeed = 30 + 10 * (link.reverseSpeed % 3);
            } else {
                link.speed = link.reverseSpeed = link.roadClass == ERoadClass::Primary ? 80 : 60;
            }
        }
    }
    if (options.maxTurn)
        for (uint32_t i = 0; i < net.links.size(); ++i)
            for (bool atEnd : {false, true}) {
                if (!net.StoresTurns(i, atEnd))
                    continue;
                // Needs the meeting lists and one-way flags in place, as they decide which ends
                // store costs and how many. The cap of 15 keeps each cost within its 4 bits.
                std::vector<uint8_t>& turns = atEnd ? net.links[i].endTurns : net.links[i].startTurns;
                for (size_t k = 0; k < net.Connections(i, atEnd).size(); ++k)
                    turns.push_back(uint8_t(drawExtra(std::min(options.maxTurn, 15u) + 1)));
            }

    // Runs after the ferry draws, because a ferry on a level 0 line must keep its draw type.
    AssignLevels();
    // Must be set before AddUnifiedLinks(), which reads it to find the unified tiles.
    net.levelShift = kDetailedLevel - options.unifiedLevel;
    net.hierarchy = options.hierarchy;
    if (options.unified && !options.hierarchy)
        AddUnifiedLinks();
}

// The spacing halves with each level: with levelEvery 16, index 32 is level 0, 24 is level 1 (24 %
// 8 = 0), 4 is level 2 and 3 is level 4. Index 0 lies on every lattice and gets level 0; without
// levelEvery the result is 4.
uint32_t Grid::LineLevel(uint32_t index) const
{
    // The coarsest lattice the row or column lies on.
    const uint32_t every = m_Options.levelEvery;
    for (uint32_t level = 0; every && level < 4; ++level) {
        const uint32_t spacing = every >> level;
        if (spacing && index % spacing == 0)
            return level;
    }
    return 4u;
}

ERoadClass Grid::LineClass(uint32_t index)
{
    return index % 20 == 0 ? ERoadClass::Primary : index % 20 == 10 ? ERoadClass::Secondary : ERoadClass::Local;
}

bool Grid::MajorLine(uint32_t index) const
{
    return m_Options.levelEvery ? LineLevel(index) <= kMajorLevels : LineClass(index) != ERoadClass::Local;
}

// Replaces the randomly drawn levels with those of the line a link runs along: its row when it
// goes east, its column when it goes north.
void Grid::AssignLevels()
{
    if (!m_Options.levelEvery)
        return;
    // Indexed by level, so it needs an entry for each value of LineLevel(), 0 to 4.
    static const uint32_t kSpeeds[5] = {110, 90, 70, 50, 30};
    ForEachLink([&](uint32_t r, uint32_t c, bool east, uint32_t l) {
        TLink& link = m_Network.links[l];
        link.level = LineLevel(east ? r : c);
        if (link.level == 0 && !link.IsFerry())
            link.drawType = kDrawMotorway;
        // Speeds drawn from a given range stay; otherwise both ways take the level's speed,
        // ferries included.
        if (!m_Options.maxSpeed)
            link.speed = link.reverseSpeed = kSpeeds[link.level];
    });
}

void Grid::AddUnifiedLinks()
{
    // One unified link per row and unified tile, made of the row's east-going links there.
    const uint32_t columns = m_Options.columns;
    const uint32_t shift = m_Network.levelShift;
    // A shift of 2 puts four detailed columns in one unified column: 4 to 7 give 1, and 8 gives 2.
    // The first and last unified tiles may be only partly covered.
    const auto unifiedColumn = [shift](uint32_t c) { return uint32_t((kFirstColumn + c / kNodesPerTile) >> shift); };
    const uint32_t firstUnified = unifiedColumn(0);
    // The test for no columns keeps columns - 1 from wrapping round.
    const uint32_t unifiedColumns = columns ? unifiedColumn(columns - 1) - firstUnified + 1 : 0;
    for (uint32_t r = 0; r < m_Options.rows; ++r) {
        // Runs on across the unified tiles of the row and is not reset between them, so each east
        // link is taken once, in the tile of its west node.
        uint32_t c = 0;
        for (uint32_t uc = 0; uc < unifiedColumns; ++uc) {
            TUnifiedLink u;
            u.name = UnifiedName(r, uc);
            u.level = m_Options.unifiedLinkLevel;
            u.column = firstUnified + uc;
            u.row = uint32_t((kFirstRow + r / kNodesPerTile) >> shift);
            if (uc > 0)
                u.previous = UnifiedName(r, uc - 1);
            if (uc + 1 < unifiedColumns)
                u.next = UnifiedName(r, uc + 1);
            for (; c < columns && unifiedColumn(c) == u.column; ++c) {
                const uint32_t l = m_East[Node(r, c)];
                if (l == kNone)
                    continue;
                u.components.push_back(l);
                // Adds the nominal step length, not the link's own, so jitter and bends do not
                // change the sum.
                u.length += uint32_t(kStep * 0.0347);
                m_Network.links[l].shortcut = u.name;
            }
            // Added even without components, so the previous and next names of its neighbours
            // still refer to an existing unified link.
            m_Network.unified.push_back(u);
        }
    }
}

} // namespace roadnet
