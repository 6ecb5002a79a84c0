// The route traffic tiles on routes decoded from online answers whose every link carries traffic:
// the overlay's link test over the 10^5 traffic link keys of a 100,000-link route (ours, a binary
// search under the provider's lock) beside a std::unordered_set<uint64_t> of the same keys, half
// the queries hitting; and the rebuild of the tile set and keys of a 50,000-link route beside one
// pass bucketing its links by tile in a std::unordered_map (the floor).
#include "support/AnsweredRouteSys.h"
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include <Engine/Navigation/RouteTrafficGeometryDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/BaseRoute.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kKeyLinks = 100000;
constexpr int kBuildLinks = 50000;
constexpr int kQueries = 1 << 16;
// 50 m a link at about 29 engine units a metre.
constexpr int kLinkUnits = 50 * 29;

struct TRoute {
    pz::shared_ptr<qortest::AnsweredRouteSys> route;
    pz::shared_ptr<CRouteTrafficGeometryDataProvider> provider;
};

struct TWorld {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    TRoute keyed, built;
    std::unordered_set<uint64_t> set;
    std::vector<uint64_t> queries;
};
std::unique_ptr<TWorld> g_world;

// Northwards from 45 N 10 E with a slight eastward drift; every link slowed (impact 1).
TRoute MakeRoute(int count)
{
    std::vector<qortest::AnsweredLink> links;
    pz::Vec2<int> at(32000000, 144000000);
    for (int i = 0; i < count; ++i) {
        const pz::Vec2<int> to(at.x + kLinkUnits / 4, at.y + kLinkUnits);
        qortest::AnsweredLink link;
        link.id = uint64(qttools::CQTOps::m_QTDefs.GetTileId(at, 12)) << 32 | uint32(i);
        link.points = {at, to};
        link.metres = 50;
        links.push_back(link);
        at = to;
    }
    TRoute r;
    r.route = qortest::AnsweredRouteSys::Make(links);
    if (!r.route) {
        std::fprintf(stderr, "the route's answer does not decode\n");
        std::exit(1);
    }
    const IRouteDescription& d = *r.route->m_baseRoute->GetDescription();
    for (IRDIterRLEx it = d.beginRLEx(0, 1, 0), end = d.endRLEx(IRouteDescription::kRLExWholeRoute); it != end; ++it)
        it->SetTrafficImpact(1);
    r.provider = pz::make_shared<CRouteTrafficGeometryDataProvider>(r.route);
    r.provider->Init(8, 8);
    r.provider->BuildQtree();
    return r;
}

void MakeWorld()
{
    g_world.reset(new TWorld());
    TWorld& w = *g_world;
    w.registry.reset(new qortest::ScopedRegistry());
    w.keyed = MakeRoute(kKeyLinks);
    w.built = MakeRoute(kBuildLinks);
    const pz::vector<uint64> keys = w.keyed.provider->GetTrafficLinkKeys();
    for (uint64 key : keys)
        w.set.insert(key);
    // Half of them keys of the route, half the other direction of its links.
    std::mt19937_64 random(7);
    for (int i = 0; i < kQueries; ++i)
        w.queries.push_back(keys[random() % keys.size()] ^ (i & 1));
}

void DropWorld() { g_world.reset(); }

void LinksOurs(benchmark::State& state)
{
    const CRouteTrafficGeometryDataProvider& provider = *g_world->keyed.provider;
    size_t hits = 0;
    for (auto _ : state)
        for (uint64_t key : g_world->queries)
            hits += provider.IsTrafficLink(key) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

void LinksSet(benchmark::State& state)
{
    const std::unordered_set<uint64_t>& set = g_world->set;
    size_t hits = 0;
    for (auto _ : state)
        for (uint64_t key : g_world->queries)
            hits += set.count(key);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

void BuildOurs(benchmark::State& state)
{
    for (auto _ : state)
        g_world->built.provider->BuildQtree();
    state.counters["tiles"] = double(g_world->built.provider->GetTileSet().size());
}

void BuildFloor(benchmark::State& state)
{
    const IRouteDescription& description = *g_world->built.route->m_baseRoute->GetDescription();
    for (auto _ : state) {
        std::unordered_map<uint32, std::vector<uint64>> byTile;
        const IRDIterRLEx end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0); it != end; ++it)
            if (it->GetTrafficImpact() != 0)
                byTile[uint32(it->GetUUID() >> 32)].push_back(CRouteTrafficGeometryDataProvider::LinkKey(*it));
        benchmark::DoNotOptimize(byTile.size());
    }
}

void RegisterAll()
{
    MakeWorld();
    benchmark::RegisterBenchmark("TrafficLinks/unordered_set/1e5keys", LinksSet);
    benchmark::RegisterBenchmark("TrafficLinks/ours/1e5keys", LinksOurs);
    benchmark::RegisterBenchmark("TrafficTiles/bucketed/50000links", BuildFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TrafficTiles/ours/50000links", BuildOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "unordered_set,floor:bucketed", "ours", RegisterAll, true, DropWorld);
}
