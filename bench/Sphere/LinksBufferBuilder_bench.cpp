// The road component's build of a 5,000-link tile (four road styles, one with a filter, so that
// every link's check takes the layer's lock) on 1 and 5 threads, each thread building tiles of its
// own through the same layer, beside mapnik drawing the same links (casing and fill line
// symbolizers from a memory datasource) into a 512 x 512 image. The 5-thread speed-up of ours
// against mapnik's shows what the layer lock costs.
#include "support/BenchMain.h"
#include "support/RoadLayerRig.h"

#include "../../Src/Sphere/Src/LinksComponent.h"

#include <DataProvider/LinkDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
#include <mapnik/feature_type_style.hpp>
#include <mapnik/geometry.hpp>
#include <mapnik/image.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/map.hpp>
#include <mapnik/memory_datasource.hpp>
#include <mapnik/rule.hpp>
#include <mapnik/symbolizer.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLinks = 5000, kPoints = 6, kTypes = 4, kSide = 512;
constexpr uint32 kLevel = 13;

// Links of random walks inside a tile of side units, as offsets from its corner.
struct TLinks {
    // The three vectors run in parallel: index i in each describes the same link.
    std::vector<std::vector<pz::Vec2<int>>> points;
    std::vector<uint8> types;
    std::vector<uint32> flags;
    explicit TLinks(int side)
    {
        // The fixed seed repeats the same links on every run of a build, so timings stay
        // comparable.
        std::mt19937 rng(5);
        // Starts keep an eighth of the side away from the edges and each step is at most a
        // fortieth. With a side of 4000, starts lie in 500 to 3500 and the five steps between six
        // points move at most 500, so a walk just fits inside the tile.
        std::uniform_int_distribution<int> start(side / 8, side - side / 8), step(-side / 40, side / 40);
        std::uniform_int_distribution<int> type(1, kTypes), flag(0, 7);
        for (int i = 0; i < kLinks; ++i) {
            std::vector<pz::Vec2<int>> p;
            int x = start(rng), y = start(rng);
            for (int k = 0; k < kPoints; ++k) {
                p.push_back(pz::Vec2<int>(x, y));
                // The clamp changes no stored point at the present sizes; it matters once kPoints
                // or the step range grows. The step taken after the last point is never stored.
                x = std::min(std::max(x + step(rng), 0), side);
                y = std::min(std::max(y + step(rng), 0), side);
            }
            points.push_back(p);
            types.push_back(uint8(type(rng)));
            // Some tunnels, bridges and one-way links; all masters.
            const int f = flag(rng);
            // The draw is 0 to 7, so about one link in eight is a tunnel, one a bridge and one
            // one-way, never two of these together; the other five values leave only the master
            // flag.
            flags.push_back(DBReader::eDrawLinkMaster | (f == 0 ? uint32(DBReader::eDrawLinkTunnel) : 0u) |
                            (f == 1 ? uint32(DBReader::eDrawLinkBridge) : 0u) | (f == 2 ? uint32(DBReader::eDrawLinkOneWayFromTo) : 0u));
        }
    }
};

// Measured on tile (0, 0). MakeTile adds offsets within this side to the corners of other tiles,
// so it relies on tiles of kLevel sharing one width.
int TileSide()
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(qttools::TTileIdOps64::BuildID64(0, 0, kLevel), e);
    return std::abs(e.right - e.left);
}

const TLinks& Links()
{
    static const TLinks links(TileSide());
    return links;
}

// The tile of (column, 1) filled as the reader fills one.
pz::shared_ptr<dp::CLinkDataProvider::CLinkTile> MakeTile(uint32 column)
{
    // The row is fixed, so the column alone tells the threads' tiles apart.
    const uint64 id = qttools::TTileIdOps64::BuildID64(column, 1, kLevel);
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    auto tile = pz::make_shared<dp::CLinkDataProvider::CLinkTile>(dp::TTileId(id));
    const TLinks& links = Links();
    tile->Resize(kLinks);
    for (int i = 0; i < kLinks; ++i) {
        DBReader::TDrawLink* link = tile->GetNextLink();
        // The points come from the tile's own allocator, so nothing here frees them. If either
        // allocation fails the loop stops and the tile keeps the links finished so far.
        auto* points = static_cast<pz::Vec2<int>*>(tile->Alloc(kPoints * sizeof(pz::Vec2<int>)));
        if (!link || !points)
            break;
        for (int k = 0; k < kPoints; ++k)
            points[k] = pz::Vec2<int>(links.points[size_t(i)][size_t(k)].x + e.left, links.points[size_t(i)][size_t(k)].y + e.top);
        link->m_uiFlags = links.flags[size_t(i)];
        link->m_uiNameOffset = 0xFFFFFFFFu;
        link->m_ucType = links.types[size_t(i)];
        link->m_uiNumPoints = link->m_uiNumAllPoints = kPoints;
        link->m_pPoints = points;
        // Computed from the shifted points, so it has to follow the copy loop.
        link->m_rcEnvelope = pz::Envelope<int>(points, kPoints);
        tile->Finished(link);
    }
    return tile;
}

// The road layer every thread builds through.
std::unique_ptr<qortest::RoadLayerRig> g_rig;

// The library runs this once before the threads of a run start, and the teardown after they have
// ended, so the threads share one layer without guarding the pointer.
void SetupOurs(const benchmark::State&)
{
    std::vector<qortest::TRoad> roads;
    // Covers the same range, 1 to kTypes, from which TLinks draws its link types.
    for (int t = 1; t <= kTypes; ++t)
        roads.emplace_back(t);
    roads[0].filter = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "notin", "64:string": "Class", "65:strings": ["Tunnel"]}])";
    g_rig.reset(new qortest::RoadLayerRig(nullptr));
    if (!g_rig->Load(roads, 14))
        std::fprintf(stderr, "the road style did not load\n");
}
void TeardownOurs(const benchmark::State&) { g_rig.reset(); }

void BuildOurs(benchmark::State& state)
{
    // A tile and component of this thread's own, built again each iteration.
    pz::shared_ptr<dp::CLinkDataProvider::CLinkTile> tile = MakeTile(uint32(state.thread_index() + 1));
    pz::shared_ptr<IGraphicComponent> component;
    g_rig->m_layer->CreateEmptyComponent(component, tile->m_id);
    // An unchecked downcast: it holds only while the road layer creates CVBOLinks components.
    auto& links = static_cast<CVBOLinks&>(*component);
    links.m_tileId = tile->m_id;
    links.m_tile = pz::shared_ptr<dp::ITile>(tile);
    links.m_pMarginPointsCreator = g_rig->m_margins.get();
    size_t floats = 0;
    for (auto _ : state) {
        // Drops the buffers of the previous pass, so that each iteration measures a full build.
        links.Release(false);
        links.CreateBuffers();
        for (const auto& b : links.m_vPolylineBuffers)
            floats += b->GetFloatsUsed(true) + b->GetFloatsUsed(false);
    }
    benchmark::DoNotOptimize(floats);
    // The library adds up the items of all threads, so the rate reported for 5 threads is their
    // combined throughput.
    state.SetItemsProcessed(state.iterations() * kLinks);
}

// mapnik: the same links, casing below fill, drawn into an image of the tile.
void DrawMapnik(benchmark::State& state)
{
    // Every thread makes its own datasource and map from the shared, read-only links, so the
    // mapnik threads share no map state set up here.
    const TLinks& links = Links();
    const int side = TileSide();
    mapnik::parameters params;
    params["type"] = "memory";
    auto ds = std::make_shared<mapnik::memory_datasource>(params);
    auto ctx = std::make_shared<mapnik::context_type>();
    for (int i = 0; i < kLinks; ++i) {
        mapnik::feature_ptr f(mapnik::feature_factory::create(ctx, i + 1));
        mapnik::geometry::line_string<double> line;
        for (const pz::Vec2<int>& p : links.points[size_t(i)])
            line.emplace_back(double(p.x), double(p.y));
        f->set_geometry(mapnik::geometry::geometry<double>(std::move(line)));
        ds->push(f);
    }
    mapnik::Map map(kSide, kSide);
    const auto style = [&](const char* name, unsigned colour, double width) {
        mapnik::feature_type_style s;
        mapnik::rule r;
        mapnik::line_symbolizer line;
        // Splits the packed colour into its bytes: 0x405060 becomes red 0x40, green 0x50 and blue
        // 0x60.
        mapnik::put(line, mapnik::keys::stroke, mapnik::color(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF));
        mapnik::put(line, mapnik::keys::stroke_width, width);
        r.append(std::move(line));
        s.add_rule(std::move(r));
        map.insert_style(name, std::move(s));
    };
    style("casing", 0x405060, 4.0);
    style("fill", 0x102030, 2.0);
    mapnik::layer layer("roads");
    layer.set_datasource(ds);
    // Styles are drawn in the order they are added. The 4-pixel casing has to come first, or it
    // would cover the 2-pixel fill.
    layer.add_style("casing");
    layer.add_style("fill");
    map.add_layer(layer);
    // The links are offsets from the tile's corner, so the box starts at 0. Box and image are both
    // square, so the tile fills the image exactly.
    map.zoom_to_box(mapnik::box2d<double>(0, 0, side, side));
    for (auto _ : state) {
        // A new image per iteration gives each drawing a blank target; its allocation is timed
        // too.
        mapnik::image_rgba8 image(kSide, kSide);
        mapnik::agg_renderer<mapnik::image_rgba8> renderer(map, image);
        renderer.apply();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        // Builds the shared links before any benchmark runs, so that no run pays for generating
        // them.
        Links();
        for (int threads : {1, 5}) {
            benchmark::RegisterBenchmark("RoadTile5000/mapnik", DrawMapnik)
                ->Threads(threads)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            // Wall-clock time is needed here, as CPU time would leave out the time threads spend
            // blocked on the layer's lock.
            benchmark::RegisterBenchmark("RoadTile5000/ours", BuildOurs)
                ->Threads(threads)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Setup(SetupOurs)
                ->Teardown(TeardownOurs);
        }
    }, true);
}
