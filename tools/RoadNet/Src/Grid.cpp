#include <RoadNet/Grid.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace roadnet {

namespace {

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
    const int64_t jitter = kStep / 4;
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
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            for (bool toEast : {true, false}) {
                if (toEast ? c + 1 >= columns : r + 1 >= rows)
                    continue;
                const uint32_t roll = draw(14 * 3 * 11);
                // A whole major road keeps its links and both ways; the draws stay those of the
                // grid without it.
                const bool whole = options.wholeMajorRoads && LineLevel(toEast ? r : c) <= kMajorLevels;
                if (options.dropOneIn && roll % options.dropOneIn == 0 && !whole)
                    continue;
                TLink link;
                link.from = Node(r, c);
                link.to = toEast ? Node(r, c + 1) : Node(r + 1, c);
                link.name = (toEast ? "h" : "v") + std::to_string(r) + "_" + std::to_string(c);
                link.level = (roll / 14) % 3 == 0 ? 1 : 0;
                link.oneWay = options.oneWayOneIn && (roll / 42) % options.oneWayOneIn == 0 && !whole ? 1 + roll % 2 : 0;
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
                    link.length = GridLength(net.nodes[link.from], net.nodes[link.to]);
                }
                (toEast ? m_East : m_North)[link.from] = uint32_t(net.links.size());
                net.links.push_back(link);
                east.push_back(toEast);
            }

    // Connection entries in the order west, east, south, north.
    net.meeting.assign(net.nodes.size(), {});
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
    const auto drawExtra = [&extra](uint32_t n) { return n ? uint32_t(extra() % n) : 0u; };
    for (TLink& link : net.links) {
        const uint32_t kind = drawExtra(1000);
        if (kind < options.ferriesPerMille)
            link.drawType = kDrawFerry;
        else if (kind < options.ferriesPerMille + options.motorwaysPerMille)
            link.drawType = kind % 2 ? kDrawMotorwayLink : kDrawMotorway;
        if (options.maxSpeed) {
            const uint32_t span = options.maxSpeed - std::min(options.minSpeed, options.maxSpeed) + 1;
            link.speed = options.minSpeed + drawExtra(span);
            link.reverseSpeed = options.perDirection ? options.minSpeed + drawExtra(span) : link.speed;
        }
    }
    if (options.maxTurn)
        for (uint32_t i = 0; i < net.links.size(); ++i)
            for (bool atEnd : {false, true}) {
                if (!net.StoresTurns(i, atEnd))
                    continue;
                std::vector<uint8_t>& turns = atEnd ? net.links[i].endTurns : net.links[i].startTurns;
                for (size_t k = 0; k < net.Connections(i, atEnd).size(); ++k)
                    turns.push_back(uint8_t(drawExtra(std::min(options.maxTurn, 15u) + 1)));
            }

    AssignLevels();
    net.levelShift = kDetailedLevel - options.unifiedLevel;
    if (options.chainEvery)
        AddShortcutChains();
    else if (options.unified)
        AddUnifiedLinks();
}

void Grid::AddShortcutChains()
{
    TNetwork& net = m_Network;
    const uint32_t every = m_Options.chainEvery, speed = m_Options.chainSpeed ? m_Options.chainSpeed : 72;
    const uint32_t rows = m_Options.rows, columns = m_Options.columns;
    // A link's time is metres x 57.6 / speed in 1/16 s: whole for lengths in these steps.
    const uint32_t step = 10 * speed / std::gcd(576u, 10 * speed);
    const uint32_t shift = net.levelShift;
    const auto unifiedOf = [shift](int64_t first, uint32_t index) {
        return uint32_t((first + index / kNodesPerTile) >> shift);
    };

    // One line: its links in order (kNone where left out) and the nodes they leave from.
    struct TLine {
        bool east;
        uint32_t index;
        std::vector<uint32_t> links, nodes;
    };
    std::vector<TLine> lines;
    for (bool east : {true, false})
        for (uint32_t line = 0; line < (east ? rows : columns); line += every) {
            TLine l{east, line, {}, {}};
            for (uint32_t i = 0; i + 1 < (east ? columns : rows); ++i) {
                const uint32_t node = east ? Node(line, i) : Node(i, line);
                l.nodes.push_back(node);
                l.links.push_back(east ? m_East[node] : m_North[node]);
            }
            lines.push_back(l);
        }
    std::vector<bool> inChain(net.links.size(), false);
    const auto eligible = [&net](uint32_t l) { return l != kNone && net.links[l].oneWay == 0 && !net.links[l].IsFerry(); };
    for (const TLine& line : lines)
        for (uint32_t l : line.links)
            if (eligible(l))
                inChain[l] = true;
    for (uint32_t l = 0; l < net.links.size(); ++l) {
        if (!inChain[l])
            continue;
        TLink& link = net.links[l];
        link.speed = link.reverseSpeed = speed;
        link.length = std::max(step, (link.length + step / 2) / step * step);
        for (bool atEnd : {false, true}) {
            std::vector<uint8_t>& turns = atEnd ? link.endTurns : link.startTurns;
            const std::vector<uint32_t> next = net.Connections(l, atEnd);
            for (size_t k = 0; k < turns.size() && k < next.size(); ++k)
                if (inChain[next[k]])
                    turns[k] = 0;
        }
    }

    // The runs, each a shortcut; then who ends where.
    std::vector<std::pair<uint32_t, uint32_t>> ends;
    for (const TLine& line : lines) {
        TUnifiedLink run;
        const auto close = [&]() {
            if (run.components.empty())
                return;
            const TLink& first = net.links[run.components.front()];
            ends.emplace_back(first.from, net.links[run.components.back()].to);
            for (uint32_t c : run.components)
                net.links[c].shortcut = run.name;
            net.maxComponents = std::max(net.maxComponents, uint32_t(run.components.size()));
            net.unified.push_back(run);
            run = TUnifiedLink();
        };
        for (uint32_t i = 0; i < line.links.size(); ++i) {
            // The node's column and row.
            const uint32_t c = line.nodes[i] % columns, r = line.nodes[i] / columns;
            const uint32_t column = unifiedOf(kFirstColumn, c), row = unifiedOf(kFirstRow, r);
            // A crossing of lines or another unified tile starts a new shortcut.
            if (!run.components.empty() && ((line.east ? c : r) % every == 0 || column != run.column || row != run.row))
                close();
            if (!eligible(line.links[i])) {
                close();
                continue;
            }
            if (run.components.empty()) {
                run.name = std::string(line.east ? "ch" : "cv") + std::to_string(line.index) + "_" + std::to_string(i);
                run.column = column;
                run.row = row;
                run.speed = speed;
                run.level = m_Options.unifiedLinkLevel;
            }
            run.components.push_back(line.links[i]);
            run.length += net.links[line.links[i]].length;
        }
        close();
    }
    std::vector<std::vector<uint32_t>> at(net.nodes.size());
    for (uint32_t u = 0; u < ends.size(); ++u) {
        at[ends[u].first].push_back(u);
        at[ends[u].second].push_back(u);
    }
    for (uint32_t u = 0; u < ends.size(); ++u)
        for (bool last : {false, true})
            for (uint32_t other : at[last ? ends[u].second : ends[u].first])
                if (other != u)
                    (last ? net.unified[u].end : net.unified[u].start).push_back(net.unified[other].name);
}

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

void Grid::AssignLevels()
{
    if (!m_Options.levelEvery)
        return;
    static const uint32_t kSpeeds[5] = {110, 90, 70, 50, 30};
    ForEachLink([&](uint32_t r, uint32_t c, bool east, uint32_t l) {
        TLink& link = m_Network.links[l];
        link.level = LineLevel(east ? r : c);
        if (link.level == 0 && !link.IsFerry())
            link.drawType = kDrawMotorway;
        if (!m_Options.maxSpeed)
            link.speed = link.reverseSpeed = kSpeeds[link.level];
    });
}

void Grid::AddUnifiedLinks()
{
    // One unified link per row and unified tile, made of the row's east-going links there.
    const uint32_t columns = m_Options.columns;
    const uint32_t shift = m_Network.levelShift;
    const auto unifiedColumn = [shift](uint32_t c) { return uint32_t((kFirstColumn + c / kNodesPerTile) >> shift); };
    const uint32_t firstUnified = unifiedColumn(0);
    const uint32_t unifiedColumns = columns ? unifiedColumn(columns - 1) - firstUnified + 1 : 0;
    for (uint32_t r = 0; r < m_Options.rows; ++r) {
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
                u.length += uint32_t(kStep * 0.0347);
                m_Network.links[l].shortcut = u.name;
            }
            m_Network.unified.push_back(u);
        }
    }
}

} // namespace roadnet
