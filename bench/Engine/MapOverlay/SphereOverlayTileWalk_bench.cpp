// The sphere overlays manager's tile walk: the cells of a 1024 x 768 pixel view (256-pixel tiles,
// so 5 x 4 cells when the view straddles tile borders) at each level 2..12, each asked of the
// provider for its best loadable tile; beside libosmium's osmium::geom::Tile enumerating the same
// cells of a Web Mercator view of the same shape (tile of each corner, then every tile between).
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

#include <DataProvider/DataProviderController.h>
#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <QTreeTools/QTreeDef.h>

#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "support/BenchMain.h"
#include "support/DataProviderTestSupport.h"
#include "support/InfoStreamTestSupport.h"
#include "support/OverlayTestSupport.h"

#include <benchmark/benchmark.h>
#include <osmium/geom/tile.hpp>

#include <memory>
#include <string>

namespace {

constexpr int kViewWidth = 1024, kViewHeight = 768, kTilePixels = 256;

std::string InfoOfLevel(uint32_t level)
{
    using payloadwriter::OverlayInfoPath;
    payloadwriter::OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 2.0f;
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Layer, 1, 1));
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Tile, 3, level));
    return payloadwriter::WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(body)}});
}

// One overlay per level, its cache answering no best tile: the walk without tile loads.
struct World {
    qortest::ScopedFakeMapCache mapCache; // no world map: the controller's map cache is a fake
    pz::shared_ptr<qortest::FakeOverlayCache> cache = pz::make_shared<qortest::FakeOverlayCache>();
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<CSphereOverlaysMgr> managers[13];

    World()
    {
        pz::shared_ptr<qortest::FakeOverlayCache> shared = cache;
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [shared](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(shared); });
        controller = dp::CDataProviderController::Produce();
        for (uint32 level = 2; level <= 12; ++level) {
            cache->customInfo = InfoOfLevel(level);
            const pz::shared_ptr<dp::CDataProvider> made = controller->GetDataProvider(6, level);
            managers[level] = CSphereOverlaysMgr::Produce(
                pz::shared_ptr<dp::COverlayDataProvider>(made, dynamic_cast<dp::COverlayDataProvider*>(made.get())));
        }
    }
    ~World()
    {
        for (auto& manager : managers)
            manager.reset();
        controller.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
    }
};

std::unique_ptr<World>& TheWorld()
{
    static std::unique_ptr<World> world;
    return world;
}
void DropTheWorld() { TheWorld().reset(); }

// A view of 4 x 3 tiles of the level, half a tile off the grid so that it touches 5 x 4 cells.
pz::Envelope<int> ViewAt(uint32 level)
{
    const qttools::CQTDef& defs = qttools::CQTOps::m_QTDefs;
    const int side = int(defs.GetTileSide(level));
    const int left = defs.GetMapRect().left + side / 2, top = defs.GetMapRect().top + side / 2;
    return pz::Envelope<int>(left, top, left + side * kViewWidth / kTilePixels, top + side * kViewHeight / kTilePixels, false);
}

void OursWalk(benchmark::State& state)
{
    if (!TheWorld())
        TheWorld().reset(new World());
    pz::vector<pz::shared_ptr<COverlayQuadtreeTile>> tiles;
    tiles.reserve(1);
    uint64 walks = 0;
    for (auto _ : state)
        for (uint32 level = 2; level <= 12; ++level) {
            benchmark::DoNotOptimize(TheWorld()->managers[level]->LoadTilesInRectangle(tiles, ViewAt(level)));
            ++walks;
        }
    state.counters["walks/s"] = benchmark::Counter(double(walks), benchmark::Counter::kIsRate);
}

void OsmiumWalk(benchmark::State& state)
{
    // The Web Mercator square's half side, in metres.
    const double half = osmium::geom::detail::max_coordinate_epsg3857;
    uint64 walks = 0;
    for (auto _ : state)
        for (uint32 level = 2; level <= 12; ++level) {
            const double side = 2 * half / double(1u << level);
            const osmium::geom::Coordinates topLeft(-half + side / 2, half - side / 2);
            const osmium::geom::Coordinates bottomRight(topLeft.x + side * kViewWidth / kTilePixels,
                                                        topLeft.y - side * kViewHeight / kTilePixels);
            const osmium::geom::Tile first(level, topLeft), last(level, bottomRight);
            uint32_t cells = 0;
            for (uint32_t y = first.y; y <= last.y; ++y)
                for (uint32_t x = first.x; x <= last.x; ++x) {
                    const osmium::geom::Tile tile(level, x, y);
                    cells += tile.valid() ? 1u : 0u;
                }
            benchmark::DoNotOptimize(cells);
            ++walks;
        }
    state.counters["walks/s"] = benchmark::Counter(double(walks), benchmark::Counter::kIsRate);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OverlayTileWalk/osmium/levels2-12", OsmiumWalk);
    benchmark::RegisterBenchmark("OverlayTileWalk/engine/levels2-12", OursWalk);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "osmium", "engine", RegisterAll, true, DropTheWorld); }
