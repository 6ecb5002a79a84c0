// Every tile of levels 8 to 12 of a 1,000 km route of 20,000 links of 50 m, each made, built and
// read by a layer pass as the route geometry provider serves it (ours), beside one pass over the
// route's links that buckets them by level-12 tile in a std::unordered_map (the floor: the least
// work that cuts the route by tile). The route is decoded from an online answer the payload
// writer made; without a current view no vertex is thinned away.
#include "support/AnsweredRouteSys.h"
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include <Engine/Navigation/RouteGeometryDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Module/BaseRoute.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLinks = 20000;
// 50 m a link at about 29 engine units a metre (3,200,000 a degree of latitude).
constexpr int kLinkUnits = 50 * 29;

class Ahead : public CRouteGeometryDataProvider::CRouteLayerCustomization {
public:
    using CRouteLayerCustomization::CRouteLayerCustomization;
    pz::StringA GetType() const override { return pz::StringA("ahead"); }
    bool IsFwd() const override { return true; }
};

struct TWorld {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    pz::shared_ptr<qortest::AnsweredRouteSys> route;
    pz::shared_ptr<CRouteGeometryDataProvider> provider;
    std::unique_ptr<Ahead> ahead;
    std::vector<uint32> tiles;
};
std::unique_ptr<TWorld> g_world;

void MakeWorld()
{
    g_world.reset(new TWorld());
    TWorld& w = *g_world;
    w.registry.reset(new qortest::ScopedRegistry());
    // Northwards from 45 N 10 E with a slight eastward drift, so that the route crosses tile columns too.
    std::vector<qortest::AnsweredLink> links;
    pz::Vec2<int> at(32000000, 144000000);
    for (int i = 0; i < kLinks; ++i) {
        const pz::Vec2<int> mid(at.x + kLinkUnits / 8, at.y + kLinkUnits / 2), to(at.x + kLinkUnits / 4, at.y + kLinkUnits);
        const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(at, 12);
        qortest::AnsweredLink link = qortest::LinkIn(tile, uint32(i) & 0x7FFF, {at, mid, to});
        link.metres = 50;
        links.push_back(link);
        at = to;
    }
    w.route = qortest::AnsweredRouteSys::Make(links);
    if (!w.route) {
        std::fprintf(stderr, "the route's answer does not decode\n");
        std::exit(1);
    }
    w.provider = pz::make_shared<CRouteGeometryDataProvider>(w.route);
    w.provider->Init();
    w.ahead.reset(new Ahead(w.provider.get()));
    for (uint32 tile : w.provider->GetTileSet()) {
        const uint32 level = qttools::TTileIdOps::GetLevel(tile);
        if (level >= 8 && level <= 12)
            w.tiles.push_back(tile);
    }
}

void DropWorld() { g_world.reset(); }

void TilesOurs(benchmark::State& state)
{
    TWorld& w = *g_world;
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (uint32 id : w.tiles) {
            // A fresh tile each time, as after a reload: made, built and read by one pass.
            const dp::TTilePtr made = pz::make_shared<CRouteGeometryDataProvider::TTile>(id, w.provider->weak_from_this());
            w.provider->Process(made, pz::BinMem());
            auto& tile = static_cast<CRouteGeometryDataProvider::TTile&>(*made);
            const uint32 access = tile.PrepareItemsAccess(nullptr, w.ahead.get(), nullptr);
            for (uint32 i = 0, n = tile.GetItemsCount(access); i < n; ++i)
                vertices += tile.GetItemAt(i, access)->GetVerticesCount();
            tile.DoneItemsAccess(access);
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["tiles"] = double(w.tiles.size());
    state.counters["vertices"] = double(vertices);
}

void TilesFloor(benchmark::State& state)
{
    const IRouteDescription& description = *g_world->route->m_baseRoute->GetDescription();
    for (auto _ : state) {
        std::unordered_map<uint32, std::vector<const IRDRouteLink*>> byTile;
        const IRDIterRLEx end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0); it != end; ++it)
            byTile[uint32(it->GetUUID() >> 32)].push_back(&*it);
        benchmark::DoNotOptimize(byTile.size());
    }
}

void RegisterAll()
{
    MakeWorld();
    benchmark::RegisterBenchmark("RouteTiles/bucketed/1000km_levels8to12", TilesFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RouteTiles/ours/1000km_levels8to12", TilesOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:bucketed", "ours", RegisterAll, true, DropWorld);
}
