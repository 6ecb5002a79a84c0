// Frame time of 9 polyline tiles (a 3 x 3 block at level 14, each 2,000 polylines of 50 points
// built by the polyline layer into its one buffer) drawn by the layer into a 256 x 256
// framebuffer, outer pass then inner pass, each with the four neighbouring tiles' lines, against
// raw GL drawing the same vertex and index arrays once per tile (outer, then inner) with one
// minimal program. The build of the tiles is timed as its own line. Each frame ends with
// glFinish. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"
#include "support/RawLineMeshes.h"
#include "support/RendererBench.h"

#include "../../Src/Sphere/Src/PolyLineComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PolyLineLayer.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <support/GenericTilesTestSupport.h>

#include <benchmark/benchmark.h>
#include <support/WhiteAtlasTexel.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using R = renderer::IRenderer;
using qttools::TTileIdOps64;

constexpr int kSide = 256, kGrid = 3, kLines = 2000, kPoints = 50;
// Column and row of the block's first tile; the nine tiles span columns 100 to 102 and rows 40 to
// 42.
constexpr uint32 kColumn = 100, kRow = 40;

// Gives every polyline the same look, whatever its index, so the cost per tile depends on geometry
// alone.
class BenchCustomization : public ILayerCustomization {
public:
    // An empty provider is enough here, since Scene::Make puts the tile data into the components
    // itself.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("bench"); }
    int GetDataType() const override { return 2; }
    void UpdateProperties(unsigned, TProperties& properties) const override
    {
        // The cast is unchecked: it holds only while the properties passed in are line properties.
        // A total width of 12 around a width of 6 leaves a border of 3 on each side, so both the
        // outer and the inner pass have something to draw.
        auto& p = static_cast<TLineProperties&>(properties);
        p.m_totalWidth = 12;
        p.m_width = 6;
        p.m_color = 0x30C0F0;
        p.m_borderColor = 0x404040;
    }
};

using MeshData = qorbench::LineMesh;

// Shared by all three benchmarks. The layer works with the renderer, view, primitives and
// customization held here, so they are declared before it and outlive it. Make creates the tiles
// without buffers; Build has to follow before anything can be drawn.
struct Scene {
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r;
    std::unique_ptr<CMarginPointsCreator> creator;
    std::unique_ptr<PrimitivesRenderer> primitives;
    std::unique_ptr<CSphereDataCameraSpecific> view;
    BenchCustomization customization;
    std::unique_ptr<CLayerPolyline> layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> tiles;
    // Filled only by Build(true), one entry per tile in the order of tiles. A second Build(true)
    // on the same Scene would append duplicates.
    std::vector<MeshData> outer, inner; // per tile
    uint32 white = 0xFFFFFFFFu;

    bool Make(benchmark::State& state)
    {
        r = qorbench::MakeTargetRenderer(target, kSide, kSide);
        if (!r) {
            state.SkipWithError("no GL");
            return false;
        }
        creator.reset(new CMarginPointsCreator);
        creator->SetCosArcMedian(1.f);
        primitives.reset(new PrimitivesRenderer);
        primitives->Init(r.get());
        view.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        view->SetMapZoomRange(14);
        layer.reset(new CLayerPolyline(nullptr, r.get(), view.get(), primitives.get(), nullptr, customization, nullptr));
        // The texture id is kept because the raw-GL peer samples the same texture and the
        // destructor has to delete it.
        white = qortest::BindWhiteAtlasTexel(*r);

        // A fixed seed, so the layer, its peer and the build benchmark all work on identical
        // lines.
        std::mt19937 rng(11);
        // Tiles are stored row by row: the one at column offset i and row offset j has index 3 j +
        // i, so index 5 is column 102, row 41.
        for (uint32 j = 0; j < kGrid; ++j)
            for (uint32 i = 0; i < kGrid; ++i) {
                const uint64 id = TTileIdOps64::BuildID64(kColumn + i, kRow + j, 14);
                pz::shared_ptr<IGraphicComponent> tile;
                layer->CreateEmptyComponent(tile, id);
                if (!tile) {
                    state.SkipWithError("no component");
                    return false;
                }
                tile->m_tileId = id;
                const pz::Envelope<int>& e = tile->m_envelope;
                const int w = e.right - e.left;
                // Steps reach w / 64 on each axis, about 4 pixels if the tile fills the 256-pixel
                // target. Nothing clamps the walk: 49 steps can drift up to about 0.77 w, so some
                // lines leave their tile.
                std::uniform_int_distribution<int> at(0, w), step(-w / 64, w / 64);
                std::vector<qortest::ListPolygon> items;
                items.reserve(kLines);
                for (int k = 0; k < kLines; ++k) {
                    std::vector<pz::Vec2<int>> pts;
                    pz::Vec2<int> p(e.left + at(rng), e.top + at(rng));
                    for (int n = 0; n < kPoints; ++n) {
                        pts.push_back(p);
                        p = pz::Vec2<int>(p.x + step(rng), p.y + step(rng));
                    }
                    items.emplace_back(std::move(pts));
                }
                tile->m_tile = pz::make_shared<qortest::ListPolylineTile>(std::move(items));
                // Build needs the margin creator, so it is set here. The component holds a plain
                // pointer and the Scene stays the owner.
                static_cast<CVBOPolyLine&>(*tile).m_pMarginPointsCreator = creator.get();
                tiles.push_back(tile);
            }
        return true;
    }
    // Builds every tile's buffer; with keep, copies the meshes for the raw-GL peer and uploads.
    bool Build(bool keep)
    {
        for (const auto& tile : tiles) {
            auto& lines = static_cast<CVBOPolyLine&>(*tile);
            // Drops the buffer of the previous round, so every pass builds from nothing. In the
            // build benchmark this release is part of the measured time.
            lines.Release(true);
            if (!lines.Build() || !lines.m_pLineBuffer)
                return false;
            // The timed build stops here: neither the copying nor the upload counts towards it.
            if (!keep)
                continue;
            const PrimitiveBufferPolyLine& buffer = *lines.m_pLineBuffer;
            for (bool isOuter : {true, false}) {
                // Each pointer pair is a begin and an end, so the vectors take their own copies
                // and do not depend on the buffer's later life. This happens before Upload.
                MeshData d{{buffer.GetVertices(isOuter), buffer.GetVertices(isOuter) + buffer.GetFloatsUsed(isOuter)},
                           {buffer.GetIndices(isOuter), buffer.GetIndices(isOuter) + buffer.GetIndexSize(isOuter)},
                           {}};
                // A vertex is 7 floats, so the division turns a float offset into a vertex number:
                // a chunk starting at float 14,000 starts at vertex 2,000. The index offset is
                // passed on as it is.
                for (const auto& c : buffer.GetVBOChunks(isOuter))
                    d.chunks.emplace_back(c.firstFloat / 7, c.firstIndex);
                (isOuter ? outer : inner).push_back(d);
            }
            tile->Upload();
        }
        return true;
    }
    ~Scene()
    {
        if (!r)
            return;
        // Users go before what they use: components, then the layer, then the primitives renderer
        // it was given. The texture is deleted through the renderer, so that comes before the
        // frame ends.
        tiles.clear();
        layer.reset();
        primitives.reset();
        r->DeleteTexture(white);
        r->EndFrame();
    }
};

// Times the CPU side alone, with no drawing and no glFinish.
void BuildTiles(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make(state))
        return;
    for (auto _ : state)
        if (!scene.Build(false))
            state.SkipWithError("build");
    // Items are tiles, nine per iteration, so the rate reads as tiles built per second.
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void Layer(benchmark::State& state)
{
    Scene scene;
    // Building and uploading finish before the timed loop, so the frame time covers drawing only.
    if (!scene.Make(state) || !scene.Build(true))
        return;
    qorbench::DrawLayerTiles(state, *scene.r, *scene.layer, scene.tiles, kSide);
}

void RawGL(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make(state) || !scene.Build(true))
        return;
    // Sends off what the renderer still has queued from the uploads before raw GL calls take over.
    scene.r->FlushDrawCalls();
    // One width, taken from the first tile, serves for all nine because they are on the same
    // level.
    qorbench::DrawLineMeshesRaw(state, scene.target, scene.white,
                                float(scene.tiles[0]->m_envelope.right - scene.tiles[0]->m_envelope.left), scene.outer,
                                scene.inner, kSide);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("PolylineTiles/raw-gl/9 tiles", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PolylineTiles/polyline-layer/9 tiles", Layer)->Unit(benchmark::kMillisecond);
    // This line has no raw-GL counterpart; it is there to be read by itself.
    benchmark::RegisterBenchmark("PolylineTiles/polyline-layer-build/9 tiles", BuildTiles)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // These labels match the middle parts of the first two registered names and should be changed
    // with them.
    return qorbench::RunWithGLES(argc, argv, "raw-gl", "polyline-layer", RegisterAll);
}
