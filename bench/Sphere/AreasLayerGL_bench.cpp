// One tile of 2,000 areas (random convex outlines of 8 to 16 vertices, one area class, a plain
// fill) built by the area layer (the buffer plan and the fans), uploaded and drawn into a
// 512 x 512 tile texture on llvmpipe, each frame ending with glFinish, against mapnik's polygon
// symbolizer drawing the same polygons from a memory datasource into a 512 x 512 image with its
// AGG renderer. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include "../../Src/Sphere/Src/AreasComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/AreasLayer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <support/AreaStyleSupport.h>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/color.hpp>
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

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using R = renderer::IRenderer;
using CAreaTile = dp::CAreaDataProvider::CAreaTile;
using qttools::TTileIdOps64;

// Both benchmarks take their picture size and polygon count from here. kAreas also sizes the tile
// in LayerScene and turns iterations into areas per second.
constexpr int kSide = 512, kAreas = 2000;
// The layer and mapnik both start from this column, row and level, so a change here moves both
// scenes together.
constexpr uint32 kColumn = 650, kRow = 1500, kLevel = 12;
constexpr uint32 kFill = 0xFF3070B0u; // red in the lowest byte, as the vertex words hold it

// The polygons in map units, closed with their first point as the map reader stores them.
std::vector<std::vector<pz::Vec2<int>>> MakeOutlines(const pz::Envelope<int>& tile)
{
    // The fixed seed and the fixed order of draws (corners, radius, centre x, centre y) give both
    // benchmarks the same outlines for the same envelope. An extra draw would change the polygons
    // after it.
    std::mt19937 rng(12);
    const int w = tile.right - tile.left;
    std::vector<std::vector<pz::Vec2<int>>> out;
    for (int i = 0; i < kAreas; ++i) {
        const int n = std::uniform_int_distribution<int>(8, 16)(rng);
        // Scaled to a picture 512 pixels wide, the radius runs from 2.56 to 12.8 pixels.
        const double r = std::uniform_real_distribution<double>(w / 200.0, w / 40.0)(rng);
        // The centre stays int(r) away from the edges and a corner lies at most int(r) from it on
        // either axis, so no ring leaves the tile. The width bounds y as well, which takes the
        // tile as square with top as its smaller y.
        const int cx = tile.left + std::uniform_int_distribution<int>(int(r), w - int(r))(rng);
        const int cy = tile.top + std::uniform_int_distribution<int>(int(r), w - int(r))(rng);
        std::vector<pz::Vec2<int>> ring;
        // k runs up to n and wraps there: with n = 8 the ninth point uses angle 0 again and equals
        // the first exactly, so rounding cannot leave a gap.
        for (int k = 0; k <= n; ++k) {
            const double a = 2 * M_PI * double(k % n) / n;
            ring.push_back(pz::Vec2<int>(cx + int(r * std::cos(a)), cy + int(r * std::sin(a))));
        }
        out.push_back(ring);
    }
    return out;
}

// The parts are handed to each other as raw pointers, so each is declared after those it is given,
// and the scene has to stay where it was built.
struct LayerScene {
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r;
    std::unique_ptr<CMapTexture> atlas;
    std::unique_ptr<CMarginPointsCreator> creator;
    std::unique_ptr<MapOperations> operations;
    std::unique_ptr<PrimitivesRenderer> primitives;
    std::unique_ptr<CSphereDataCameraSpecific> view;
    pz::shared_ptr<CStyleContainer> holder;
    pz::vector<IStyleContainer*> styles;
    std::unique_ptr<CLayerAreas> layer;
    pz::shared_ptr<IGraphicComponent> component;

    // On false the error is already set on the state, so the caller just returns. The destructor
    // copes with a scene that stopped halfway.
    bool Make(benchmark::State& state)
    {
        r = qorbench::MakeTargetRenderer(target, kSide, kSide);
        if (!r) {
            state.SkipWithError("no GL");
            return false;
        }
        atlas.reset(new CMapTexture);
        creator.reset(new CMarginPointsCreator);
        creator->SetCosArcMedian(1.f);
        operations.reset(new MapOperations);
        operations->Init(atlas.get(), creator.get(), nullptr);
        primitives.reset(new PrimitivesRenderer);
        primitives->Init(r.get());
        view.reset(new CSphereDataCameraSpecific(nullptr, nullptr, operations.get()));
        view->Init(r.get(), nullptr);
        view->SetMapZoomRange(int(kLevel));
        qortest::TAreaStyle style{1, 1};
        style.fill = kFill;
        for (IStyleContainer* s : qortest::LoadAreaStyles({style}, "", holder))
            styles.push_back(s);
        if (styles.size() != 1) {
            state.SkipWithError("style");
            return false;
        }
        // The layer is given the address of the styles member, so the vector is filled first and
        // has to outlive the layer.
        layer.reset(new CLayerAreas(nullptr, r.get(), view.get(), primitives.get(), operations.get(), &styles));
        layer->UpdateLayerDataFromStyle();
        const uint64 id = TTileIdOps64::BuildID64(kColumn, kRow, kLevel);
        layer->CreateEmptyComponent(component, id);
        if (!component) {
            state.SkipWithError("no component");
            return false;
        }
        component->m_tileId = id;
        layer->m_pStash->Preprocess(component);
        // Filled as the map reader fills it, through the tile's reader side.
        auto tile = pz::make_shared<CAreaTile>(dp::TTileId(id));
        tile->Resize(kAreas);
        for (const auto& ring : MakeOutlines(component->m_envelope)) {
            DBReader::TDrawArea* area = tile->GetNextArea(false);
            // The points go into memory of the tile because the ring ends with this loop, while
            // the buffers are built from the tile later, in every timed pass.
            auto* points = static_cast<pz::Vec2<int>*>(tile->Alloc(uint32(ring.size() * sizeof(pz::Vec2<int>))));
            if (!area || !points) {
                state.SkipWithError("tile");
                return false;
            }
            std::copy(ring.begin(), ring.end(), points);
            area->m_pPoints = points;
            // The count includes the closing point: 8 corners give 9, 16 give 17.
            area->m_uiNumPoints = uint16(ring.size());
            area->m_uiType = 1;
            tile->Finished(area);
        }
        component->m_tile = tile;
        return true;
    }
    // A null renderer means Make stopped at its first step and there is nothing to release.
    // Otherwise the users of the renderer go first, and EndFrame follows while the renderer and
    // its target still exist, so what they released is given back.
    ~LayerScene()
    {
        if (!r)
            return;
        component.reset();
        layer.reset();
        view.reset();
        primitives.reset();
        r->EndFrame();
    }
};

void AreasLayer(benchmark::State& state)
{
    LayerScene scene;
    if (!scene.Make(state))
        return;
    R* r = scene.r.get();
    // The cast is unchecked: it relies on CLayerAreas creating its components as CVBOAreas.
    CVBOAreas& areas = static_cast<CVBOAreas&>(*scene.component);
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    r->SetViewport(0, 0, kSide, kSide);
    for (auto _ : state) {
        // Dropping the previous pass's buffers makes each iteration pay for a full build and
        // upload, not just for a draw.
        areas.Release(true);
        if (!areas.BuildBuffers() || !areas.UploadBuffers()) {
            state.SkipWithError("build");
            return;
        }
        r->SetClearColor(renderer::TColor(0, 0, 0, 255));
        r->ClearBuffers();
        scene.layer->RenderToTexture(kSide, scene.component, nullptr, nullptr);
        // Pending draw calls have to reach GL before glFinish waits for them, or their cost would
        // fall outside this frame.
        r->FlushDrawCalls();
        gl->glFinish();
        // A frame of the globe: the buffers released above are given back at its end.
        r->EndFrame();
        r->BeginFrame(false);
    }
    state.SetItemsProcessed(state.iterations() * kAreas);
}

void Mapnik(benchmark::State& state)
{
    // The same outlines in the tile's pixels.
    pz::Envelope<int> tile;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TTileIdOps64::BuildID64(kColumn, kRow, kLevel), tile);
    // One scale serves both axes. If a tile were 5120 units wide, a pixel would be 10 units and a
    // point 250 units from the left edge would land at x = 25.
    const double unitsPerPixel = double(tile.right - tile.left) / kSide;
    mapnik::parameters params;
    params["type"] = "memory";
    auto source = std::make_shared<mapnik::memory_datasource>(params);
    mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
    mapnik::value_integer id = 0;
    for (const auto& ring : MakeOutlines(tile)) {
        mapnik::feature_ptr feature(mapnik::feature_factory::create(context, ++id));
        mapnik::geometry::polygon<double> polygon;
        for (const pz::Vec2<int>& p : ring)
            polygon.exterior_ring.add_coord((p.x - tile.left) / unitsPerPixel, (p.y - tile.top) / unitsPerPixel);
        feature->set_geometry(std::move(polygon));
        source->push(feature);
    }
    mapnik::Map map(kSide, kSide);
    map.set_background(mapnik::color(0, 0, 0));
    mapnik::feature_type_style style;
    mapnik::rule rule;
    mapnik::polygon_symbolizer fill;
    // The bytes are taken from the lowest up: 0xB0, 0x70, 0x30 give red 176, green 112, blue 48.
    // The top byte is left out, as mapnik's colour is opaque by default.
    mapnik::put(fill, mapnik::keys::fill, mapnik::color(kFill & 0xFF, (kFill >> 8) & 0xFF, (kFill >> 16) & 0xFF));
    rule.append(std::move(fill));
    style.add_rule(std::move(rule));
    map.insert_style("areas", std::move(style));
    mapnik::layer layer("areas");
    layer.set_datasource(source);
    // The layer finds its style by this name, so it has to match the one given to insert_style.
    // The layer is completed before add_layer, because the map keeps its own copy.
    layer.add_style("areas");
    map.add_layer(layer);
    // A box of 512 by 512 units on a map of that size makes one unit one pixel, matching the
    // coordinates computed above.
    map.zoom_to_box(mapnik::box2d<double>(0, 0, kSide, kSide));
    for (auto _ : state) {
        // A new image and renderer per pass put the background fill into the timing, as the clear
        // is for the layer.
        mapnik::image_rgba8 image(kSide, kSide);
        mapnik::agg_renderer<mapnik::image_rgba8> renderer(map, image);
        renderer.apply();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(state.iterations() * kAreas);
}

void RegisterAll()
{
    // Mapnik needs no GL context, so it is registered before the check and still runs when none
    // can be made.
    benchmark::RegisterBenchmark("AreaTile/mapnik/2000 areas", Mapnik)->Unit(benchmark::kMillisecond);
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("AreaTile/areas-layer/2000 areas", AreasLayer)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "mapnik", "areas-layer", RegisterAll);
}
