// The layer factory's terrain height at 10^5 points over 200 built level-12 tile meshes of
// 16 x 16 cells (a scan of the visible tiles for the deepest mesh holding the point, then the
// mesh's triangle), beside GDAL reading the same height grids from in-memory datasets: a 2 x 2
// GDALRasterIO window around each point, blended bilinearly. The peer is told each point's tile.
#include "support/BenchMain.h"

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Culler.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TileRender.h>
#include <benchmark/benchmark.h>
#include <support/ElevationLayerFakes.h>
#include <support/GlobeRenderRecorder.h>
#include <support/LayerFactoryFakes.h>
#include <support/RecordingGL.h>

#include <gdal.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kTiles = 200;
constexpr int kDivision = 16;
// Sixteen cells need seventeen nodes along a side, so a grid holds 289 heights.
constexpr int kSide = kDivision + 1;
constexpr int kPoints = 100000;
constexpr uint32 kLevel = 12;

// A block 20 tiles wide and 10 high: k = 45 is column 2005, row 1502.
uint64 TileId(int k) { return qttools::TTileIdOps64::BuildID64(2000 + k % 20, 1500 + k / 20, kLevel); }

pz::Envelope<int> EnvelopeOf(uint64 id)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    return e;
}

// Rolling terrain in 1/32 m, different per tile.
std::vector<int> Grid(int k)
{
    // Stored row by row, node (c, r) at c + 17 * r, the order in which the mesh and the GDAL band
    // both get it. The values lie between 32 * 100 = 3200 and 32 * 700 = 22400, cut to whole
    // numbers.
    std::vector<int> g(size_t(kSide * kSide));
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            g[size_t(c + kSide * r)] = int(32 * (400 + 300 * std::sin(0.3 * (c + k)) * std::cos(0.2 * (r - k))));
    return g;
}

// The tile index is for the peer; the factory gets the point alone and has to find the tile
// itself.
struct Query {
    pz::Vec2<int> point;
    int tile;
};

std::vector<Query> MakeQueries()
{
    std::vector<Query> out;
    // A fixed seed gives both benchmarks the same points. Each query takes three numbers in the
    // order tile, x, y, so changing that order changes all points. The unsigned arithmetic wraps
    // by definition.
    uint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < kPoints; ++n) {
        const int k = int(next() % kTiles);
        const pz::Envelope<int> e = EnvelopeOf(TileId(k));
        // The remainder keeps x between left and right - 1, so a point never lies on the right
        // edge, which the next tile shares. The same holds for y and the bottom edge.
        const int x = e.left + int(next() % uint32(e.right - e.left));
        const int y = e.top + int(next() % uint32(e.bottom - e.top));
        out.push_back({pz::Vec2<int>(x, y), k});
    }
    return out;
}

struct Scene {
    qortest::RecordingGL gl;
    qortest::GlobeRenderRecorder renderer;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;
    pz::shared_ptr<qortest::GridElevationLayer> layer = pz::make_shared<qortest::GridElevationLayer>();

    Scene()
    {
        globe.Init();
        view.reset(new C3DCameraView(camera));
        view->Init(1280, 720);
        globe.InitGraphics(&renderer, nullptr, view.get());
        // The layer is put into the list, the count is set to match, and the same layer is then
        // named as the elevation layer by a bare pointer. The scene's own member keeps it alive
        // meanwhile.
        CLayerFactory& factory = *State()->GetLayerFactory();
        factory.GetVisibleLayers()->push_back(layer);
        CLayerFactoryProbe::SetLayerCount(factory, 1);
        CLayerFactoryProbe::SetElevationLayer(factory, layer.get(), true);
        for (int k = 0; k < kTiles; ++k) {
            pz::shared_ptr<CTileRender> tile = pz::make_shared<CTileRender>(&globe, &renderer, State(), nullptr);
            // Id, envelope and division are set before the mesh is made, and the tile joins the
            // visible list once it is complete.
            tile->SetId(TileId(k));
            pz::Envelope<int> e = EnvelopeOf(TileId(k));
            tile->Init(e);
            const std::vector<int> g = Grid(k);
            // The array form of new needs delete[], which the deleter spells out.
            pz::shared_ptr<int[]> heights(new int[g.size()], [](int* p) { delete[] p; });
            std::copy(g.begin(), g.end(), heights.get());
            tile->SetOriginalDivision(kDivision);
            tile->CreateMesh(heights, kDivision, int(kLevel));
            State()->GetCuller()->GetVisTiles().push_back(tile);
        }
    }
    // Tiles hold pointers to the globe and the renderer, and the factory holds a bare pointer to
    // the layer. All are taken out here, before the members they point to are destroyed.
    ~Scene()
    {
        State()->GetCuller()->GetVisTiles().clear();
        CLayerFactoryProbe::SetElevationLayer(*State()->GetLayerFactory(), nullptr, false);
        State()->GetLayerFactory()->GetVisibleLayers()->clear();
    }
    CSphereDataCameraSpecific* State() { return globe.GetSphereDataCameraSpecific(view.get()); }
};

std::unique_ptr<Scene> g_scene;

void Ours(benchmark::State& state)
{
    const std::vector<Query> queries = MakeQueries();
    CLayerFactory& factory = *g_scene->State()->GetLayerFactory();
    for (auto _ : state) {
        int64 sum = 0;
        // Adding up the heights uses each result, so the calls can't be dropped as having no
        // effect.
        for (const Query& q : queries)
            sum += factory.GetElevationOnPoint(q.point, eElevationOnPointBilinear, false, false);
        benchmark::DoNotOptimize(sum);
    }
    // Looked at after the loop so that it costs no measured time. A recorded call means that some
    // point was not answered from a mesh, and the figure would then describe different work.
    if (!g_scene->layer->calls.empty())
        state.SkipWithError("a point fell through to the elevation layer");
}

void Peer(benchmark::State& state)
{
    // The drivers have to be registered before one can be looked up by name.
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MEM");
    if (!driver) {
        state.SkipWithError("no GDAL memory driver");
        return;
    }
    std::vector<GDALDatasetH> datasets;
    for (int k = 0; k < kTiles; ++k) {
        GDALDataset* d = driver->Create("", kSide, kSide, 1, GDT_Int32, nullptr);
        std::vector<int> g = Grid(k);
        // The null test comes first, so a dataset that could not be created is never asked for its
        // band. The zero spacings mean tightly packed values, as Grid lays them out.
        if (!d || d->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, kSide, kSide, g.data(), kSide, kSide, GDT_Int32, 0,
                                                0, nullptr) != CE_None) {
            state.SkipWithError("GDAL could not hold the grid");
            return;
        }
        datasets.push_back(GDALDataset::ToHandle(d));
    }
    // Handles are fetched once, outside the timed loop. Bands belong to their datasets and are not
    // closed on their own.
    std::vector<GDALRasterBandH> bands;
    for (GDALDatasetH d : datasets)
        bands.push_back(GDALGetRasterBand(d, 1));
    const std::vector<Query> queries = MakeQueries();
    // Computed ahead too, so the timed loop has just an index to follow from a query to its
    // envelope.
    std::vector<pz::Envelope<int>> envelopes;
    for (int k = 0; k < kTiles; ++k)
        envelopes.push_back(EnvelopeOf(TileId(k)));
    for (auto _ : state) {
        int64 sum = 0;
        for (const Query& q : queries) {
            const pz::Envelope<int>& e = envelopes[size_t(q.tile)];
            // One cell size serves both axes, which relies on tiles being square.
            const double cell = double(e.right - e.left) / kDivision;
            // Position counted in cells. In a tile 1600 units wide a cell is 100, and a point 250
            // from the left edge gives fx = 2.5, so c = 2 and u = 0.5.
            const double fx = (q.point.x - e.left) / cell, fy = (q.point.y - e.top) / cell;
            // Capped at 15 so that the window of two nodes ends at node 16, the last one, and
            // never reads beyond the band.
            const int c = std::min(int(fx), kDivision - 1), r = std::min(int(fy), kDivision - 1);
            int v[4];
            if (GDALRasterIO(bands[size_t(q.tile)], GF_Read, c, r, 2, 2, v, 2, 2, GDT_Int32, 0, 0) != CE_None) {
                state.SkipWithError("GDAL could not read the grid");
                break;
            }
            const double u = fx - c, w = fy - r;
            // v holds the upper pair of nodes and then the lower pair. With 100, 200, 300, 400 and
            // u = 0.5, w = 0.25, the rows give 150 and 350, and the blend is 112.5 + 87.5 = 200.
            sum += int64((v[0] * (1 - u) + v[1] * u) * (1 - w) + (v[2] * (1 - u) + v[3] * u) * w);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Closing waits until the loop is over, as the band handles are in use until then.
    for (GDALDatasetH d : datasets)
        GDALClose(d);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "gdal", "factory",
        [] {
            // The meshes for all 200 tiles are built here, before any timing starts.
            g_scene.reset(new Scene());
            benchmark::RegisterBenchmark("ElevationOnPoint/gdal/1e5 over 200 tiles", Peer)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("ElevationOnPoint/factory/1e5 over 200 tiles", Ours)
                ->Unit(benchmark::kMillisecond);
        },
        true, [] { g_scene.reset(); });
}
