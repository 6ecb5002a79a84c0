// The terrain layer's queries over 64 level-10 tiles loaded into the elevation provider (grids of
// 64 x 64 cells): heights at 10^5 points in each mode on 1 and 8 threads (the best cached tile
// found and its grid read under the provider's table hold), and tile boxes of level-14 tiles from
// the cache (hit) and from the ancestor's grid (miss, the cache cycled past its size). Beside them GDAL
// holds the same grids in in-memory datasets: a 2 x 2 GDALRasterIO window around each point
// blended bilinearly, and for a box the window of the tile's cells, scanned. The peer is told each
// point's tile; each of its threads reads datasets of its own, since a GDAL dataset is not shared.
#include "support/BenchMain.h"

#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <benchmark/benchmark.h>
#include <support/ElevationTestSupport.h>

#include <gdal.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Tile = dp::CElevationDataProvider::CElevationTile;

// Asks the same point and box questions of the terrain layer and of GDAL, over grids that come
// from the same loaded tiles. Scene does the preparation once: it stores and loads the tiles,
// copies their grids for the peer and draws up the query lists. The benchmarks and their threads
// then share it through g_scene and do not change its lists. Its ready flag must be checked first,
// because construction can stop early and leave the lists empty. main creates the scene before
// registering anything and drops it in the closing callback.
constexpr int kTiles = 64;
constexpr int kSamples = 16;
constexpr int kPoints = 100000;
constexpr int kBoxes = 20000; // more than the cache holds: every look-up of the cycle misses
constexpr uint32 kLevel = 10;
constexpr uint32 kBoxLevel = 14;

// The tiles form an 8 x 8 block: k = 10 is column 702, row 301.
uint64 TileId(int k) { return qttools::TTileIdOps64::BuildID64(700 + k % 8, 300 + k / 8, kLevel); }

pz::Envelope<int> EnvelopeOf(uint64 id)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    return e;
}

// Values lie within 1100 to 2900, well inside int16_t. k shifts both waves, so the tiles differ in
// content.
std::vector<int16_t> Samples(int k)
{
    std::vector<int16_t> s;
    for (int r = 0; r < kSamples; ++r)
        for (int c = 0; c < kSamples; ++c)
            s.push_back(int16_t(2000 + 900 * std::sin(0.4 * (c + k)) * std::cos(0.3 * (r - k))));
    return s;
}

// The point is in shifted map units. tile is the index k of the tile that contains it; the peer
// reads it, while the layer is given the point alone and has to find the tile itself.
struct Query {
    pz::Vec2<int> point;
    int tile;
};

// The layer is asked by id; the other fields serve the peer, which reads the window straight from
// the ancestor's grid.
struct BoxQuery {
    uint64 id;
    int tile;
    int column, row, cells; // the tile's window in its ancestor's grid
};

struct Scene {
    // Members are destroyed in reverse order, so the provider outlives the layer and the held
    // tiles, and the globe outlives the layer that points to it.
    std::unique_ptr<qortest::ScopedElevationProvider> provider;
    pz::Vec3<double> origin{0, 0, 0};
    CSphere globe{0, nullptr, origin, 1.0};
    std::unique_ptr<CLayerElevation> layer;
    // A reference to every loaded tile is kept for the life of the scene, so none is freed while
    // queries run.
    std::vector<dp::TTilePtr> held;
    std::vector<std::vector<int>> grids;
    int division = 0;
    std::vector<Query> queries;
    std::vector<BoxQuery> boxes;
    bool ready = false;

    Scene()
    {
        pz::Platform::GetMainTimer(true);
        provider.reset(new qortest::ScopedElevationProvider);
        if (!provider->Get())
            return;
        layer.reset(new CLayerElevation(&globe, nullptr, nullptr, nullptr, nullptr, nullptr));
        layer->m_pStash->SetDataProvider(provider->Get());
        for (int k = 0; k < kTiles; ++k) {
            // The bytes have to be in the store before LoadTile asks for them, and the load has to
            // finish before the grid is read.
            provider->StoreBytes(TileId(k), payloadwriter::WriteStoredElevation(kSamples, 0, 200, Samples(k)));
            dp::TTilePtr tile = provider->Get()->LoadTile(TileId(k), nullptr, nullptr).first;
            if (!tile)
                return;
            tile->WaitForLoad();
            const Tile* elevation = dynamic_cast<const Tile*>(tile.get());
            if (!elevation || !elevation->GetElevationGrid())
                return;
            division = elevation->GetGridDivision();
            // A grid of division cells has division + 1 nodes a side, both edges included: 64
            // cells need 65 x 65 = 4225 values. The copy lets GDAL work on the very numbers the
            // layer reads.
            const int side = division + 1;
            grids.emplace_back(elevation->GetElevationGrid().get(), elevation->GetElevationGrid().get() + side * side);
            held.push_back(tile);
        }
        // A fixed seed gives the same sequence on every run. The generator wraps modulo 2^32, and
        // each query takes three draws: the tile, then the two offsets within it.
        uint32 seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int n = 0; n < kPoints; ++n) {
            const int k = int(next() % kTiles);
            const pz::Envelope<int> e = EnvelopeOf(TileId(k));
            // The remainder leaves out the right and bottom edges, so a point always belongs to
            // the tile it was drawn for.
            queries.push_back({pz::Vec2<int>(e.left + int(next() % uint32(e.right - e.left)),
                                             e.top + int(next() % uint32(e.bottom - e.top))),
                               k});
        }
        // One level-10 tile covers 16 x 16 tiles of level 14, so with 64 cells a side each small
        // tile gets a window of 4 cells.
        const uint32 span = 1u << (kBoxLevel - kLevel);
        const int cells = division / int(span);
        for (int n = 0; n < kBoxes; ++n) {
            const int k = n % kTiles;
            // The ancestor changes fastest, then dx, then dy. For n = 1100, k is 12 and n / 64 is
            // 17, so dx = 1 and dy = 1: the id has column 704 * 16 + 1 = 11265 and row 301 * 16 +
            // 1 = 4817, and its window starts at cell (4, 4). There are 64 * 256 = 16384 different
            // ids, so an id comes round again 16384 entries later.
            const uint32 dx = uint32(n / kTiles) % span, dy = uint32(n / kTiles / int(span)) % span;
            uint32 column = 0, row = 0, level = 0;
            qttools::TTileIdOps64::UnbuildID64(TileId(k), column, row, level);
            boxes.push_back({qttools::TTileIdOps64::BuildID64(column * span + dx, row * span + dy, kBoxLevel), k,
                             int(dx) * cells, int(dy) * cells, cells});
        }
        // Reached only when every tile loaded with a grid; any early return above leaves the flag
        // false.
        ready = division >= 2;
    }
};

std::unique_ptr<Scene> g_scene;

// The peer's datasets, one set per thread.
struct GdalGrids {
    std::vector<GDALDatasetH> datasets;
    // Bands belong to their datasets, so the destructor closes the datasets alone.
    std::vector<GDALRasterBandH> bands;
    // Copies every grid of the scene into datasets owned by the calling thread. On failure it has
    // already marked the run as skipped, so the caller just returns. Needs g_scene with its grids
    // loaded.
    bool Make(benchmark::State& state)
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MEM");
        if (!driver) {
            state.SkipWithError("no GDAL memory driver");
            return false;
        }
        const int side = g_scene->division + 1;
        for (std::vector<int>& g : g_scene->grids) {
            GDALDataset* d = driver->Create("", side, side, 1, GDT_Int32, nullptr);
            if (!d || d->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, side, side, g.data(), side, side, GDT_Int32, 0, 0,
                                                    nullptr) != CE_None) {
                state.SkipWithError("GDAL could not hold the grid");
                return false;
            }
            datasets.push_back(GDALDataset::ToHandle(d));
            bands.push_back(GDALGetRasterBand(datasets.back(), 1));
        }
        return true;
    }
    ~GdalGrids()
    {
        for (GDALDatasetH d : datasets)
            GDALClose(d);
    }
};

// Each thread takes its share of the points.
template <class F> int64 Share(benchmark::State& state, size_t count, F f)
{
    int64 sum = 0;
    // Threads interleave: with 8 of them, thread 3 takes points 3, 11, 19 and so on, 12500 in all.
    // The shares are disjoint and together cover every index once, so one iteration across all
    // threads is still the full set.
    for (size_t i = size_t(state.thread_index()); i < count; i += size_t(state.threads()))
        sum += f(i);
    return sum;
}

// All threads query the one shared layer, so contention inside it is part of the measured time.
void PointOurs(benchmark::State& state, eElevationOnPointMode mode)
{
    if (!g_scene->ready) {
        state.SkipWithError("no terrain");
        return;
    }
    const std::vector<Query>& queries = g_scene->queries;
    for (auto _ : state) {
        const int64 sum = Share(state, queries.size(), [&](size_t i) {
            return int64(g_scene->layer->GetElevationOnPoint(queries[i].point, mode, false));
        });
        benchmark::DoNotOptimize(sum);
    }
}

// Always blends bilinearly, whichever mode it is listed beside. Building the datasets happens
// before the timed loop.
void PointPeer(benchmark::State& state)
{
    GdalGrids gdal;
    if (!g_scene->ready || !gdal.Make(state))
        return;
    const std::vector<Query>& queries = g_scene->queries;
    const int division = g_scene->division;
    for (auto _ : state) {
        const int64 sum = Share(state, queries.size(), [&](size_t i) {
            const Query& q = queries[i];
            const pz::Envelope<int> e = EnvelopeOf(TileId(q.tile));
            const double cell = double(e.right - e.left) / division;
            const double fx = (q.point.x - e.left) / cell, fy = (q.point.y - e.top) / cell;
            // The clamp keeps the 2 x 2 window inside the grid: with 64 cells the last window
            // starts at node 63 and ends at node 64, even if rounding brings fx up to 64.
            const int c = std::min(int(fx), division - 1), r = std::min(int(fy), division - 1);
            int v[4] = {0, 0, 0, 0};
            if (GDALRasterIO(gdal.bands[size_t(q.tile)], GF_Read, c, r, 2, 2, v, 2, 2, GDT_Int32, 0, 0) != CE_None)
                return int64(0);
            // u and w are the fractions within the cell. With fx = 10.25, fy = 3.5 and nodes 100,
            // 200 above 300, 400, the upper row blends to 125, the lower to 325, and the result is
            // 225.
            const double u = fx - c, w = fy - r;
            return int64(std::lround((v[0] * (1 - u) + v[1] * u) * (1 - w) + (v[2] * (1 - u) + v[3] * u) * w));
        });
        benchmark::DoNotOptimize(sum);
    }
}

void BoxOurs(benchmark::State& state, bool hit)
{
    if (!g_scene->ready) {
        state.SkipWithError("no terrain");
        return;
    }
    const std::vector<BoxQuery>& boxes = g_scene->boxes;
    // Hits ask the first 1000 boxes again and again; misses cycle through all 20000.
    const size_t count = hit ? 1000 : boxes.size();
    // For the hit case the boxes are put in the cache before timing starts. For the miss case the
    // loop condition is false at once and nothing is added.
    for (size_t i = 0; hit && i < count; ++i)
        g_scene->layer->AddTileBox(boxes[i].id, 0, 100);
    for (auto _ : state) {
        int64 sum = 0;
        for (size_t i = 0; i < count; ++i) {
            int minimum = 0, maximum = 0;
            uint64 source = 0;
            g_scene->layer->GetAABox(boxes[i].id, minimum, maximum, source);
            // Summing the extents gives every call a result that is used, so the compiler cannot
            // drop the loop.
            sum += maximum - minimum;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64(state.iterations()) * int64(count));
}

// The peer has no box cache: hit changes only how many boxes it scans, so that its item count
// matches the layer's.
void BoxPeer(benchmark::State& state, bool hit)
{
    GdalGrids gdal;
    if (!g_scene->ready || !gdal.Make(state))
        return;
    const std::vector<BoxQuery>& boxes = g_scene->boxes;
    const size_t count = hit ? 1000 : boxes.size();
    std::vector<int> window;
    for (auto _ : state) {
        int64 sum = 0;
        for (size_t i = 0; i < count; ++i) {
            const BoxQuery& b = boxes[i];
            // Nodes on both edges count, so 4 cells mean a 5 x 5 window. The last one starts at
            // node 60 and ends at node 64, the edge of the grid.
            const int n = b.cells + 1;
            window.resize(size_t(n * n));
            if (GDALRasterIO(gdal.bands[size_t(b.tile)], GF_Read, b.column, b.row, n, n, window.data(), n, n,
                             GDT_Int32, 0, 0) != CE_None)
                continue;
            const auto extent = std::minmax_element(window.begin(), window.end());
            // The box is widened by a fifth of its extent at each end: heights from 1100 to 1200
            // give m = 20, so 1080 to 1220, and 140 is added to the sum.
            const int m = int((*extent.second - *extent.first) * 0.2);
            sum += (*extent.second + m) - (*extent.first - m);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64(state.iterations()) * int64(count));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "gdal", "layer",
        [] {
            // Drivers must be registered before any benchmark looks up the in-memory one.
            GDALAllRegister();
            g_scene.reset(new Scene());
            // The index is cast to eElevationOnPointMode below, so the labels have to follow the
            // order of that enum.
            static const char* const kModes[3] = {"bilinear", "planar", "nearest raised"};
            for (int mode = 0; mode < 3; ++mode)
                for (int threads : {1, 8}) {
                    // Both sides share this suffix, so the names in a pair differ only in the gdal
                    // or layer part.
                    const std::string suffix = std::string(kModes[mode]) + "/1e5 points/threads:" + std::to_string(threads);
                    benchmark::RegisterBenchmark(("ElevationOnPoint/gdal/" + suffix).c_str(), PointPeer)
                        ->Threads(threads)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                    // mode is captured by value because the benchmark runs after this loop has
                    // ended. Wall time is used, so that 8 threads sharing the points show their
                    // gain over one.
                    benchmark::RegisterBenchmark(("ElevationOnPoint/layer/" + suffix).c_str(),
                                                 [mode](benchmark::State& s) { PointOurs(s, eElevationOnPointMode(mode)); })
                        ->Threads(threads)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
            for (bool hit : {true, false}) {
                const std::string suffix = hit ? "hit/1000 boxes" : "miss/20000 boxes";
                benchmark::RegisterBenchmark(("AABox/gdal/" + suffix).c_str(),
                                             [hit](benchmark::State& s) { BoxPeer(s, hit); })
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("AABox/layer/" + suffix).c_str(),
                                             [hit](benchmark::State& s) { BoxOurs(s, hit); })
                    ->Unit(benchmark::kMillisecond);
            }
        },
        true, [] { g_scene.reset(); });
}
