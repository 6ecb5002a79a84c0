// Geometry to link path and the gap search, over the grid town of the tests' maps:
// - Path/<points>: GenerateLinkPathFromGeometry on tracks of 1,000 and 10,000 points (a random
//   walk over the town's junctions without turning back, a point every 200 units with a noise of
//   25), with the external routing client's tolerances; points per second (no peer).
// - Gap/<pair>: FillSegmentsGap between two links of the town with a budget of 1,000 m and a depth
//   of 50, beside the Boost Graph Library's astar_search over the same directed links (an edge per
//   permitted turn, weighted by the length of the link turned into, the straight distance to the
//   target scaled to the shortest metres per unit as the heuristic), stopped at the target or once
//   the best estimate exceeds the same budget.
//
// Ratios are ours / BGL in real time: about 20 to 50 on one machine, 15 to 52 while it was loaded
// (the path: some 4 to 7 million points a second). The gap search does not stop at the first path
// it meets: it drains its heap down to the budget and the depth, so it visits 42 to 46 of the
// town's 48 directed links and reads 106 to 242 routing records per search, each through the map
// reader, where A* walks an adjacency list in memory and stops at the target after a handful of
// links. In a profile the reads take some three quarters of the time (record and cost decoding,
// the tile cache lookup under its lock, the tile id adjustment); the search's own work, its node
// allocations and heap included, about a tenth. A node is made only for a child that is queued
// and the popped node is moved off the heap, which took a few per cent off. Draining the heap is
// what lets a shorter path found later win, and reading records is how the search sees the map.
#include "support/BenchMain.h"

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "support/CustomizationToolbox.h"
#include "support/LinkPathTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

typedef pz::Vec2<int> V;
typedef pz::pair<unsigned int, unsigned int> TDirLink;
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, double>>
    TGraph;
typedef boost::graph_traits<TGraph>::vertex_descriptor TVertex;

constexpr int kBudget = 1000, kDepth = 50;

struct TTown {
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    std::map<int, pz::vector<V>> tracks;
    // Directed links: vertex 2 l + 1 is link l travelled forward.
    std::vector<std::string> names;
    std::vector<TDirLink> links;
    std::vector<V> exits;
    TGraph graph;
    double metresPerUnit = 1e9;
    bool valid = false;

    TTown()
    {
        if (!map.Open("grid_town") || !toolbox.Open(map.Reader()))
            return;
        // Shape points count from the tile's left edge and its envelope's larger y.
        const int left = -576000000 + 4000 * 46880, bottom = -288000000 + 2001 * 46880;
        const auto node = [&](int i, int j) { return V(left + 1000 + 4000 * i, bottom - 1000 - 4000 * j); };
        for (int points : {1000, 10000}) {
            std::mt19937 gen(82);
            std::uniform_int_distribution<int> noise(-25, 25);
            pz::vector<V>& track = tracks[points];
            int i = 0, j = 0, pi = -1, pj = -1;
            while (int(track.size()) < points) {
                int ni, nj;
                do {
                    const int d = int(gen() % 4);
                    ni = i + (d == 0) - (d == 1);
                    nj = j + (d == 2) - (d == 3);
                } while (ni < 0 || ni > 3 || nj < 0 || nj > 3 || (ni == pi && nj == pj));
                const V a = node(i, j), b = node(ni, nj);
                for (int k = track.empty() ? 0 : 1; k <= 20 && int(track.size()) < points; ++k)
                    track.push_back(V(a.x + (b.x - a.x) * k / 20 + noise(gen), a.y + (b.y - a.y) * k / 20 + noise(gen)));
                pi = i;
                pj = j;
                i = ni;
                j = nj;
            }
        }
        valid = BuildGraph();
    }

    // The directed links of the town and their permitted turns, by the gap search's rules.
    bool BuildGraph()
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                if (i < 3)
                    names.push_back("h" + std::to_string(i) + std::to_string(j));
                if (j < 3)
                    names.push_back("v" + std::to_string(i) + std::to_string(j));
            }
        DBReader::CDBReader& reader = *map.Reader();
        DBReader::TLinkRoutingDataEx r(map.Reader());
        std::vector<DBReader::TLinkRoutingData> records;
        for (const std::string& name : names) {
            for (bool forward : {false, true})
                links.push_back(qortest::DirectedLinkPair(map, name, forward));
            const TDirLink& l = links.back();
            if (!reader.ReadLinkRoute(l.second, l.first & 0x7FFFFFFFu, nullptr, &r, 0x700,
                                      toolbox.Tools().GetCustomization(), 0) ||
                !reader.IsTileFound())
                return false;
            records.push_back(r);
            exits.push_back(r.ptStart);
            exits.push_back(r.ptEnd);
            const double chord = std::hypot(double(r.ptEnd.x - r.ptStart.x), double(r.ptEnd.y - r.ptStart.y));
            metresPerUnit = std::min(metresPerUnit, r.unLength / chord);
        }
        const auto vertexOf = [&](const DBReader::TLinkConnectedLinks& e, bool forward) {
            for (size_t l = 0; l < names.size(); ++l)
                if ((links[2 * l].first) == e.unOffset && links[2 * l].second == e.unTileId)
                    return int(2 * l + (forward ? 1 : 0));
            return -1;
        };
        for (size_t v = 0; v < links.size(); ++v)
            boost::add_vertex(graph);
        for (size_t l = 0; l < names.size(); ++l)
            for (bool forward : {false, true}) {
                const DBReader::TLinkRoutingData& from = records[l];
                const uint32 a = forward ? from.nbConnStartCount : 0;
                const uint32 b = forward ? from.nbConnStartCount + from.nbConnEndCount : from.nbConnStartCount;
                for (uint32 k = a; k < b; ++k) {
                    const int to = vertexOf(from.arrConnections[k], false);
                    if (to < 0)
                        return false;
                    const DBReader::TLinkRoutingData& reached = records[size_t(to / 2)];
                    // The first listing of the link left decides the direction of the one entered.
                    uint32 index = 0;
                    while (index < uint32(reached.nbConnStartCount + reached.nbConnEndCount) &&
                           !(reached.arrConnections[index].unOffset == links[2 * l].first &&
                             reached.arrConnections[index].unTileId == links[2 * l].second))
                        ++index;
                    const bool reachedForward = index < reached.nbConnStartCount;
                    if (!CDBTools::LinkTravelDirectionIsValid(CDBTools::EMatchTransportType_Car, reached.unAttributes,
                                                              !reachedForward) ||
                        (reached.unAttributes & 0x200))
                        continue;
                    boost::add_edge(TVertex(2 * l + (forward ? 1 : 0)), TVertex(to + (reachedForward ? 1 : 0)),
                                    double(reached.unLength), graph);
                }
            }
        return names.size() == 24;
    }

    int Vertex(const std::string& name, bool forward) const
    {
        for (size_t l = 0; l < names.size(); ++l)
            if (names[l] == name)
                return int(2 * l + (forward ? 1 : 0));
        return -1;
    }
};

std::unique_ptr<TTown>& Town()
{
    static std::unique_ptr<TTown> town;
    return town;
}

void PathOurs(benchmark::State& state)
{
    TTown& town = *Town();
    const pz::vector<V>& track = town.tracks[int(state.range(0))];
    pz::deque<TDirLink> path;
    for (auto _ : state) {
        path.resize(0);
        if (!town.toolbox.Tools().GenerateLinkPathFromGeometry(track, CDBTools::EMatchTransportType_Car, path, 18.0,
                                                               2.5, 0.5))
            state.SkipWithError("the track did not match");
    }
    state.counters["links"] = double(path.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(track.size()));
}

// The pairs of the gap workloads: a neighbour's neighbour, across the town, and back the other way.
struct TPair {
    const char* last;
    bool lastForward;
    const char* next;
    bool nextForward;
};
const TPair kPairs[] = {{"h00", true, "h21", true}, {"h00", true, "v32", true}, {"h00", true, "h10", false}};

void GapOurs(benchmark::State& state)
{
    TTown& town = *Town();
    const TPair& p = kPairs[state.range(0)];
    TDirLink last = qortest::DirectedLinkPair(town.map, p.last, p.lastForward);
    TDirLink next = qortest::DirectedLinkPair(town.map, p.next, p.nextForward);
    DBReader::TLinkRoutingDataEx a(town.map.Reader()), b(town.map.Reader());
    pz::deque<TDirLink> gap;
    for (auto _ : state) {
        if (!town.toolbox.Tools().FillSegmentsGap(last, next, &a, &b, CDBTools::EMatchTransportType_Car, kBudget, kDepth,
                                                  gap))
            state.SkipWithError("no gap found");
    }
    state.counters["links"] = double(gap.size());
}

struct TFound {};
struct TOverBudget {};

// Stops the search at the target, or once the best estimate left lies beyond the budget (which,
// as in the gap search, does not count the target's own length).
class TGoalVisitor : public boost::default_astar_visitor {
public:
    TGoalVisitor(TVertex goal, const std::vector<double>& cost, double budget)
        : m_Goal(goal), m_Cost(cost), m_Budget(budget)
    {
    }
    void examine_vertex(TVertex u, const TGraph&) const
    {
        if (u == m_Goal)
            throw TFound();
        if (m_Cost[u] > m_Budget)
            throw TOverBudget();
    }

private:
    TVertex m_Goal;
    const std::vector<double>& m_Cost;
    double m_Budget;
};

void GapPeer(benchmark::State& state)
{
    TTown& town = *Town();
    const TPair& p = kPairs[state.range(0)];
    const TVertex start = TVertex(town.Vertex(p.last, p.lastForward)), goal = TVertex(town.Vertex(p.next, p.nextForward));
    // The target's entry point: the exit of the link before it.
    const V target = p.nextForward ? town.exits[goal - 1] : town.exits[goal + 1];
    const auto heuristic = [&](TVertex v) {
        const V& at = town.exits[v];
        return town.metresPerUnit * std::hypot(double(at.x - target.x), double(at.y - target.y));
    };
    const size_t n = boost::num_vertices(town.graph);
    size_t links = 0;
    for (auto _ : state) {
        std::vector<TVertex> parent(n);
        std::vector<double> distance(n), cost(n);
        bool found = false;
        try {
            boost::astar_search(town.graph, start, heuristic,
                                boost::predecessor_map(&parent[0])
                                    .distance_map(&distance[0])
                                    .rank_map(&cost[0])
                                    .visitor(TGoalVisitor(goal, cost, kBudget)));
        } catch (const TFound&) {
            found = true;
        } catch (const TOverBudget&) {
        }
        if (!found) {
            state.SkipWithError("no gap found");
            continue;
        }
        links = 0;
        for (TVertex v = parent[goal]; v != start; v = parent[v])
            ++links;
    }
    state.counters["links"] = double(links);
}

void RegisterAll()
{
    Town().reset(new TTown);
    if (!Town()->valid) {
        std::fprintf(stderr, "the grid town could not be opened: %s\n", Town()->map.Error().c_str());
        return;
    }
    for (int points : {1000, 10000})
        benchmark::RegisterBenchmark("Path/dbtools/points", PathOurs)->Arg(points)->Unit(benchmark::kMillisecond);
    for (int pair = 0; pair < 3; ++pair) {
        benchmark::RegisterBenchmark("Gap/bgl/pair", GapPeer)->Arg(pair);
        benchmark::RegisterBenchmark("Gap/dbtools/pair", GapOurs)->Arg(pair);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "bgl", "dbtools", RegisterAll, true, [] { Town().reset(); });
}
