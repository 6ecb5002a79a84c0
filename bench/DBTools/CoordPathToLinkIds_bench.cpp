// An outside route's coordinates to link ids over the grid town of the tests' maps (24 streets,
// 4000 units apart), on routes of 1,000 and 10,000 points a point every 100 units around the
// town's outer ring (12 links, 480 points each lap):
// - Convert/dbtools/<points>: ConvertCoordPathToLinkIds; points per second (no peer).
// - Candidates/<peer>/<points>: the candidate phase (route tiles, link collection and the link
//   visitor's place and heading tests) beside a GEOS STRtree of the same links in memory queried
//   with the 100-unit box at every route point, each hit closer than 100 units counted.
//
// Ratios are ours / GEOS in real time: about 1.2 (1,000 points) and 1.6 (10,000) on one loaded
// machine; the whole conversion runs at about a million points a second. Ours reads and decodes
// every link of the route's tiles through the map reader and tests each against the points of its
// tile, where the tree walks segments already in memory; the point tile map keeps that test to the
// points near the link, so the cost grows with the route.
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>

#include <Platform/DateTime/Chronometer.h>

#include "../../Src/DBTools/Src/CoordPathTables.h"
#include "support/CustomizationToolbox.h"
#include "support/GeosLinkTree.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef pz::Vec2<int> V;

constexpr int kStep = 100;

struct TTown {
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    std::map<int, CDBTools::ExternalRoute> routes;
    std::vector<std::vector<V>> links; // the town's links in map units, for the peer
    bool valid = false;

    TTown()
    {
        if (!map.Open("grid_town") || !toolbox.Open(map.Reader()))
            return;
        std::vector<V> shape(map.Reader()->MapBaseValues()->LINK_MAX_POINTS + 1);
        std::map<std::string, std::vector<V>> byName;
        for (const auto& l : map.Tree().linkIds) {
            const unsigned int n = toolbox.Tools().GetLinkPoints(uint32(l.second), shape.data(), uint32(l.second >> 32));
            if (n < 2)
                return;
            byName[l.first].assign(shape.begin(), shape.begin() + n);
            links.push_back(byName[l.first]);
        }
        // The outer ring: south side east, east side north, north side west, west side south.
        const std::vector<std::pair<std::string, bool>> ring = {
            {"h00", true},  {"h10", true},  {"h20", true},  {"v30", true},  {"v31", true},  {"v32", true},
            {"h23", false}, {"h13", false}, {"h03", false}, {"v02", false}, {"v01", false}, {"v00", false}};
        for (int points : {1000, 10000}) {
            pz::vector<V>& route = routes[points].m_points;
            for (size_t i = 0; int(route.size()) < points; ++i) {
                const auto& leg = ring[i % ring.size()];
                const std::vector<V>& s = byName[leg.first];
                const V a = leg.second ? s.front() : s.back();
                const V b = leg.second ? s.back() : s.front();
                const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / kStep;
                for (int k = route.empty() ? 0 : 1; k <= steps && int(route.size()) < points; ++k)
                    route.push_back(V(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps));
            }
        }
        valid = true;
    }
};

std::unique_ptr<TTown>& Town()
{
    static std::unique_ptr<TTown> town;
    return town;
}

void ConvertOurs(benchmark::State& state)
{
    TTown& town = *Town();
    const CDBTools::ExternalRoute& route = town.routes[int(state.range(0))];
    size_t found = 0;
    for (auto _ : state) {
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        if (!town.toolbox.Tools().ConvertCoordPathToLinkIds(route, links))
            state.SkipWithError("the conversion failed");
        found = links.size();
    }
    state.counters["links"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void CandidatesOurs(benchmark::State& state)
{
    TTown& town = *Town();
    const CDBTools::ExternalRoute& route = town.routes[int(state.range(0))];
    size_t found = 0;
    for (auto _ : state) {
        dbtools::TRouteMatch match;
        match.m_points = route.m_points;
        dbtools::ComputeRouteHeadings(match);
        pz::vector<unsigned int> tiles;
        dbtools::CollectRouteTiles(town.toolbox.Tools(), match, tiles);
        pz::Chronometer watch;
        if (!dbtools::CollectRouteCandidates(town.toolbox.Tools(), match, tiles, watch))
            state.SkipWithError("the link collection failed");
        found = 0;
        for (const auto& c : match.m_candidates)
            found += c.second.size();
    }
    state.counters["candidates"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The same links in a GEOS STRtree, queried with the 100-unit box at every route point.
void CandidatesPeer(benchmark::State& state)
{
    TTown& town = *Town();
    const CDBTools::ExternalRoute& route = town.routes[int(state.range(0))];
    const qorbench::GeosLinkTree tree(town.links);
    size_t found = 0;
    for (auto _ : state) {
        found = tree.CountNear(route.m_points, 100);
        benchmark::DoNotOptimize(found);
    }
    state.counters["candidates"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void RegisterAll()
{
    Town().reset(new TTown);
    if (!Town()->valid) {
        std::fprintf(stderr, "the town could not be opened: %s\n", Town()->map.Error().c_str());
        return;
    }
    benchmark::RegisterBenchmark("Convert/dbtools", ConvertOurs)->Arg(1000)->Arg(10000);
    benchmark::RegisterBenchmark("Candidates/geos", CandidatesPeer)->Arg(1000)->Arg(10000);
    benchmark::RegisterBenchmark("Candidates/dbtools", CandidatesOurs)->Arg(1000)->Arg(10000);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "dbtools", RegisterAll, true, [] { Town().reset(); });
}
