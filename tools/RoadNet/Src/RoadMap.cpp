/*
 * Generates a road network from a set of options and a seed: a jittered lattice of streets,
 * motorways between its lines, and ramps joining the two. CBuilder does the work in a fixed order
 * on one network. Streets lays the lattice nodes first, so that the node at row r and column c has
 * index r * columns + c, which Junction depends on. Connect comes last, as it drops links and
 * renumbers the rest. All chance comes from one seeded generator, so the order of the draws is
 * part of the result.
 */
#include <RoadNet/RoadMap.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace roadnet {

// Its own namespace: the library's sources are compiled together in one unit.
namespace roadmap {
namespace {

constexpr int64_t kTileSide = 46880; // level 12, map units
// Three nodes to a tile side: two links and their jitter stay within one tile, so that every
// connection lies in a link's tile or a neighbour (the routing description's rule).
constexpr int64_t kStep = kTileSide / 3;
// The south-west corner: tile column 12400, row 6200 of level 12, just north of the equator.
constexpr int64_t kWest = -576000000 + 12400 * kTileSide, kSouth = -288000000 + 6200 * kTileSide;

// Zero is the highest rank here, while ReadOsmTown gives residential streets 0 and main roads 2.
uint32_t LevelOf(ERoadClass c)
{
    switch (c) {
    case ERoadClass::Motorway: return 0;
    case ERoadClass::Trunk:
    case ERoadClass::Ramp: return 1;
    case ERoadClass::Primary: return 2;
    case ERoadClass::Secondary: return 3;
    default: return 4;
    }
}

// Builds one map. Build moves the network out, so a builder serves for a single call.
class CBuilder {
public:
    explicit CBuilder(const TRoadMapOptions& o) : m_O(o), m_Gen(o.seed) {}

    TNetwork Build(TRoadMapStats& stats)
    {
        Streets(stats);
        Motorways();
        Connect(stats);
        // Counted after Connect, so the links it cut are left out. These counters are added to,
        // not reset, so stats should come in zeroed.
        for (const TLink& l : m_Net.links) {
            ++stats.links[size_t(l.roadClass)];
            stats.oneWays += l.oneWay != 0;
        }
        m_Net.hierarchy = m_O.hierarchy;
        return std::move(m_Net);
    }

private:
    // For n = 0 it returns 0 and takes nothing from the generator.
    uint32_t Draw(uint32_t n) { return n ? uint32_t(m_Gen() % n) : 0u; }
    // Both limits are included: a half of 3125 draws from 6251 values and gives -3125 to 3125.
    int64_t Jitter(int64_t half) { return int64_t(Draw(uint32_t(2 * half + 1))) - half; }

    ERoadClass LineClass(uint32_t index) const
    {
        const auto on = [index](uint32_t every) { return every && index % every == 0; };
        if (on(m_O.trunkEvery))
            return ERoadClass::Trunk;
        if (on(m_O.primaryEvery))
            return ERoadClass::Primary;
        if (on(m_O.secondaryEvery))
            return ERoadClass::Secondary;
        return ERoadClass::Local;
    }

    uint32_t Node(const TPoint& p)
    {
        m_Net.nodes.push_back(p);
        return uint32_t(m_Net.nodes.size() - 1);
    }

    // Both nodes must exist already, as the length is measured between them. The link is open both
    // ways until the caller sets oneWay.
    void Link(const std::string& name, uint32_t from, uint32_t to, ERoadClass c, uint32_t speed)
    {
        TLink l;
        l.name = name;
        l.from = from;
        l.to = to;
        l.roadClass = c;
        l.level = LevelOf(c);
        l.drawType = c == ERoadClass::Motorway ? kDrawMotorway : c == ERoadClass::Ramp ? kDrawMotorwayLink : kDrawPlain;
        l.speed = l.reverseSpeed = speed;
        l.length = PolylineLength({m_Net.nodes[from], m_Net.nodes[to]});
        m_Net.links.push_back(std::move(l));
    }

    // The lattice: arterial lines keep straight (a node on one barely moves across it), local
    // streets wander, bend at a shape point now and then, and have gaps.
    void Streets(TRoadMapStats& stats)
    {
        const uint32_t rows = m_O.rows, columns = m_O.columns;
        // With a step of 15626 units this is 3125 and 488. Even the loose jitter is less than half
        // a step, so neighbouring nodes can't change places.
        const int64_t loose = kStep / 5, tight = kStep / 32;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                // A column's class limits the movement in x and a row's class that in y, so each
                // line is kept straight across its own course.
                const int64_t dx = Jitter(LineClass(c) == ERoadClass::Local ? loose : tight);
                const int64_t dy = Jitter(LineClass(r) == ERoadClass::Local ? loose : tight);
                Node({kWest + int64_t(c) * kStep + kStep / 2 + dx, kSouth + int64_t(r) * kStep + kStep / 2 + dy});
            }
        // Indexed by the class's number, so the entries must follow the order of ERoadClass. Local
        // isn't looked up here, as its speed is drawn.
        static const uint32_t kSpeeds[] = {0, kRoadMapMotorwaySpeed, kRoadMapTrunkSpeed, kRoadMapRampSpeed,
                                           kRoadMapPrimarySpeed, kRoadMapSecondarySpeed};
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                for (bool east : {true, false}) {
                    // Each node makes the links to its east and north neighbours, so every pair is
                    // visited once; the last column and the last row lack one.
                    if (east ? c + 1 >= columns : r + 1 >= rows)
                        continue;
                    const ERoadClass cls = LineClass(east ? r : c);
                    const bool local = cls == ERoadClass::Local;
                    // Every draw is taken whatever the options, so that one option leaves the
                    // others' choices as they were.
                    const uint32_t gap = Draw(1000), oneWay = Draw(2000), bend = Draw(4), speed = Draw(3);
                    const int64_t off = Jitter(kStep / 6);
                    if (local && gap < m_O.gapsPerMille) {
                        ++stats.gaps;
                        continue;
                    }
                    const uint32_t from = r * columns + c, to = east ? from + 1 : from + columns;
                    // Local streets get 30, 40 or 50.
                    Link((east ? "h" : "v") + std::to_string(r) + "_" + std::to_string(c), from, to, cls,
                         local ? 30 + 10 * speed : kSpeeds[size_t(cls)]);
                    TLink& l = m_Net.links.back();
                    // One draw decides both things: half of it, 0 to 999, is held against the
                    // share, and its lowest bit picks the direction. With a share of 100, a draw
                    // of 151 gives 75, so the link is one-way, with value 2. Trunk roads stay open
                    // both ways.
                    if (cls != ERoadClass::Trunk && oneWay / 2 < m_O.oneWaysPerMille)
                        l.oneWay = 1 + oneWay % 2;
                    if (local && bend == 0) {
                        const TPoint& a = m_Net.nodes[from];
                        const TPoint& b = m_Net.nodes[to];
                        // The bend is pushed across the link's course: north or south for an
                        // eastward link, east or west for a northward one. The length set by Link
                        // is then out of date and is measured again.
                        l.via.emplace_back((a.first + b.first) / 2 + (east ? 0 : off),
                                           (a.second + b.second) / 2 + (east ? off : 0));
                        l.length = PolylineLength({a, l.via.back(), b});
                    }
                }
    }

    // Motorways run midway between two lattice lines, a node level with every lattice node of
    // their course and one where two of them cross (shared by both).
    void Motorways()
    {
        const uint32_t rows = m_O.rows, columns = m_O.columns;
        std::vector<uint32_t> eastWest, northSouth; // the lattice line each runs beside
        // Spreads the motorways evenly: 2 of them over 12 rows run beside rows 3 and 9. The limit
        // of rows - 2 leaves a lattice line on the far side for the ramps, and 64 bits keep the
        // product from overflowing.
        for (uint32_t i = 0; i < m_O.eastWestMotorways && rows > 1; ++i)
            eastWest.push_back(std::min(rows - 2, uint32_t(uint64_t(rows) * (2 * i + 1) / (2 * m_O.eastWestMotorways))));
        for (uint32_t j = 0; j < m_O.northSouthMotorways && columns > 1; ++j)
            northSouth.push_back(
                std::min(columns - 2, uint32_t(uint64_t(columns) * (2 * j + 1) / (2 * m_O.northSouthMotorways))));
        // A small map may put two motorways beside one line: they are one.
        for (std::vector<uint32_t>* lines : {&eastWest, &northSouth})
            lines->erase(std::unique(lines->begin(), lines->end()), lines->end());
        const auto lineX = [](uint32_t c) { return kWest + int64_t(c) * kStep + kStep / 2; };
        const auto lineY = [](uint32_t r) { return kSouth + int64_t(r) * kStep + kStep / 2; };
        // Keyed by the east-west motorway first, then the north-south one, whichever of them is
        // being laid. Both then find the same node and are joined there.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> crossings;
        for (uint32_t i = 0; i < eastWest.size(); ++i)
            for (uint32_t j = 0; j < northSouth.size(); ++j)
                crossings[{i, j}] = Node({lineX(northSouth[j]) + kStep / 2, lineY(eastWest[i]) + kStep / 2});
        for (bool east : {true, false}) {
            const std::vector<uint32_t>& lines = east ? eastWest : northSouth;
            const std::vector<uint32_t>& across = east ? northSouth : eastWest;
            const uint32_t count = east ? columns : rows;
            for (uint32_t i = 0; i < lines.size(); ++i) {
                const std::string name = (east ? "me" : "mn") + std::to_string(i) + "_";
                // ~0u marks that no node has been laid yet, so the first one starts no link. next
                // walks through across, which rises just as at does.
                uint32_t previous = ~0u, next = 0, k = 0;
                for (uint32_t at = 0; at < count; ++at) {
                    // The lattice node's level, then (past the line beside a crossing motorway)
                    // the crossing.
                    for (int part = 0; part < 2; ++part) {
                        uint32_t node;
                        if (part == 0) {
                            const int64_t along = east ? lineX(at) : lineY(at);
                            const int64_t side = (east ? lineY(lines[i]) : lineX(lines[i])) + kStep / 2;
                            node = Node(east ? TPoint{along, side} : TPoint{side, along});
                            // The two ends of a motorway get no junction. With junctionEvery 4 and
                            // 12 columns, junctions stand at 4 and 8.
                            if (m_O.junctionEvery && at % m_O.junctionEvery == 0 && at > 0 && at + 1 < count)
                                Junction(node, east, lines[i], at, name + "r" + std::to_string(at));
                        } else {
                            if (next >= across.size() || across[next] != at)
                                continue;
                            node = crossings[east ? std::make_pair(i, next) : std::make_pair(next, i)];
                            ++next;
                        }
                        if (previous != ~0u)
                            Link(name + std::to_string(k++), previous, node, ERoadClass::Motorway,
                                 kRoadMapMotorwaySpeed);
                        previous = node;
                    }
                }
            }
        }
    }

    // Ramps from a motorway node to the lattice nodes on both sides of it.
    void Junction(uint32_t node, bool eastWest, uint32_t line, uint32_t at, const std::string& name)
    {
        for (uint32_t side : {line, line + 1}) {
            const uint32_t street = eastWest ? side * m_O.columns + at : at * m_O.columns + side;
            Link(name + (side == line ? "a" : "b"), node, street, ERoadClass::Ramp, kRoadMapRampSpeed);
        }
    }

    // Keeps the links within the largest strongly connected set of nodes (Kosaraju, iterative).
    void Connect(TRoadMapStats& stats)
    {
        const uint32_t n = uint32_t(m_Net.nodes.size());
        std::vector<std::vector<uint32_t>> out(n), in(n);
        for (const TLink& l : m_Net.links) {
            if (l.Allows(true)) {
                out[l.from].push_back(l.to);
                in[l.to].push_back(l.from);
            }
            if (l.Allows(false)) {
                out[l.to].push_back(l.from);
                in[l.from].push_back(l.to);
            }
        }
        // Nodes by finishing time over the outgoing arcs.
        std::vector<uint32_t> order;
        order.reserve(n);
        std::vector<bool> seen(n, false);
        // Each entry is a node and the position of its next arc to try.
        std::vector<std::pair<uint32_t, uint32_t>> stack;
        for (uint32_t s = 0; s < n; ++s) {
            if (seen[s])
                continue;
            seen[s] = true;
            stack.emplace_back(s, 0);
            while (!stack.empty()) {
                auto& top = stack.back();
                if (top.second < out[top.first].size()) {
                    // The position moves on before the push below, which may reallocate the stack
                    // and leave top dangling.
                    const uint32_t v = out[top.first][top.second++];
                    if (!seen[v]) {
                        seen[v] = true;
                        stack.emplace_back(v, 0);
                    }
                } else {
                    order.push_back(top.first);
                    stack.pop_back();
                }
            }
        }
        // Components over the incoming arcs, latest finish first.
        constexpr uint32_t kNone = ~0u;
        std::vector<uint32_t> component(n, kNone), sizes;
        std::vector<uint32_t> todo;
        // Going from the latest finish over reversed arcs, each search gathers exactly one
        // component, because the ones it could spill into already have their number.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (component[*it] != kNone)
                continue;
            const uint32_t id = uint32_t(sizes.size());
            sizes.push_back(0);
            component[*it] = id;
            todo.push_back(*it);
            while (!todo.empty()) {
                const uint32_t u = todo.back();
                todo.pop_back();
                ++sizes[id];
                for (uint32_t v : in[u])
                    if (component[v] == kNone) {
                        component[v] = id;
                        todo.push_back(v);
                    }
            }
        }
        // On a tie the component found first wins.
        const uint32_t largest = uint32_t(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
        const size_t before = m_Net.links.size();
        m_Net.links.erase(std::remove_if(m_Net.links.begin(), m_Net.links.end(),
                                         [&](const TLink& l) {
                                             return component[l.from] != largest || component[l.to] != largest;
                                         }),
                          m_Net.links.end());
        stats.cut = uint32_t(before - m_Net.links.size());
        // Erasing has shifted the link indices, so the table is built only now.
        m_Net.IndexMeetings();
    }

    const TRoadMapOptions m_O;
    std::mt19937 m_Gen;
    TNetwork m_Net;
};

} // namespace
} // namespace roadmap

TNetwork RoadMap(const TRoadMapOptions& options, TRoadMapStats* stats)
{
    // Takes the counts when the caller passes no stats.
    TRoadMapStats own;
    return roadmap::CBuilder(options).Build(stats ? *stats : own);
}

// Joins the options in a fixed order, so equal options give equal keys. The key doesn't reflect
// the generator's code: if that changes the map, the prefix has to change too, or old and new maps
// share a key.
std::string RoadMapKey(const TRoadMapOptions& o)
{
    std::string key = "roadmap1";
    for (uint32_t v : {o.rows, o.columns, o.seed, o.secondaryEvery, o.primaryEvery, o.trunkEvery, o.eastWestMotorways,
                       o.northSouthMotorways, o.junctionEvery, o.gapsPerMille, o.oneWaysPerMille, uint32_t(o.hierarchy)})
        key += "_" + std::to_string(v);
    return key;
}

} // namespace roadnet
