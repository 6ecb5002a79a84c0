// Frame time of 100 road tiles (a 10 x 10 block at level 14, each 2,000 two-point links in one
// buffer, casing and fill) drawn by the road layer into a 256 x 256 framebuffer through its three
// steps with the neighbouring tiles' roads, against raw GL drawing the same vertex and index
// arrays once per tile (casings, then fills) with one minimal program and no neighbours. The
// layer also runs over the same tiles spread out every other column and row, so that none has a
// neighbour: the ratio of the two layer runs, printed as the second table, is the neighbours' cost.
// Each frame ends with glFinish. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"
#include "support/RawLineMeshes.h"
#include "support/RendererBench.h"

#include "../../Src/Sphere/Src/LinksComponent.h"

#include <DataProvider/Tile.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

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

constexpr int kSide = 256, kGrid = 10, kLinks = 2000;
constexpr uint32 kColumn = 100, kRow = 40;

class BenchTile : public dp::ITile {
public:
    using ITile::ITile;
};

using MeshData = qorbench::LineMesh;

struct Scene {
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r;
    std::unique_ptr<CMarginPointsCreator> creator;
    std::unique_ptr<PrimitivesRenderer> primitives;
    std::unique_ptr<CLayerLinks> layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> tiles;
    std::vector<MeshData> outer, inner; // per tile
    uint32 white = 0xFFFFFFFFu;

    bool Make(benchmark::State& state, uint32 spacing)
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
        layer.reset(new CLayerLinks(nullptr, r.get(), nullptr, primitives.get(), nullptr, nullptr));
        white = qortest::BindWhiteAtlasTexel(*r);

        std::mt19937 rng(11);
        const uint32 level = 14;
        for (uint32 j = 0; j < kGrid; ++j)
            for (uint32 i = 0; i < kGrid; ++i) {
                const uint32 column = kColumn + i * spacing, row = kRow + j * spacing;
                pz::shared_ptr<IGraphicComponent> tile;
                const uint64 id = TTileIdOps64::BuildID64(column, row, level);
                layer->CreateEmptyComponent(tile, id);
                if (!tile) {
                    state.SkipWithError("no component");
                    return false;
                }
                tile->m_tileId = id;
                tile->m_tile = pz::make_shared<BenchTile>(dp::TTileId(id));
                const int w = tile->m_envelope.right - tile->m_envelope.left;
                std::uniform_int_distribution<int> at(0, w), step(-w / 16, w / 16);
                auto buffer = pz::make_shared<PrimitiveBufferPolyLine>();
                buffer->SetMarginPointsCreator(creator.get());
                buffer->Setup(-1, -1, nullptr);
                for (int i = 0; i < kLinks; ++i) {
                    const int x = at(rng), y = at(rng);
                    const pz::Vec2<int> pts[2] = {{x, y}, {x + step(rng), y + step(rng)}};
                    PrimitiveDataPolyLine line(1.0f);
                    line.SetPoints(pts, 2);
                    line.SetOuterWidth(12.0f);
                    line.SetInnerWidth(6.0f);
                    line.SetColors(0xFF30C0F0u, 0xFF404040u);
                    buffer->AddPolyLineToBuffer(&line, int(level), false, nullptr,
                                                CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType),
                                                nullptr);
                }
                for (bool isOuter : {true, false}) {
                    MeshData d{{buffer->GetVertices(isOuter), buffer->GetVertices(isOuter) + buffer->GetFloatsUsed(isOuter)},
                               {buffer->GetIndices(isOuter), buffer->GetIndices(isOuter) + buffer->GetIndexSize(isOuter)},
                               {}};
                    for (const auto& c : buffer->GetVBOChunks(isOuter))
                        d.chunks.emplace_back(c.firstFloat / 7, c.firstIndex);
                    (isOuter ? outer : inner).push_back(d);
                }
                static_cast<CVBOLinks&>(*tile).m_vPolylineBuffers.push_back(buffer);
                tile->Upload();
                tiles.push_back(tile);
            }
        return true;
    }
    ~Scene()
    {
        if (!r)
            return;
        tiles.clear();
        layer.reset();
        primitives.reset();
        r->DeleteTexture(white);
        r->EndFrame();
    }
};

void Layer(benchmark::State& state, uint32 spacing)
{
    Scene scene;
    if (!scene.Make(state, spacing))
        return;
    qorbench::DrawLayerTiles(state, *scene.r, *scene.layer, scene.tiles, kSide);
}

void RawGL(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make(state, 1))
        return;
    scene.r->FlushDrawCalls();
    qorbench::DrawLineMeshesRaw(state, scene.target, scene.white,
                                float(scene.tiles[0]->m_envelope.right - scene.tiles[0]->m_envelope.left), scene.outer,
                                scene.inner, kSide);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("RoadTiles/raw-gl/100 tiles", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RoadTiles/links-layer/100 tiles", [](benchmark::State& s) { Layer(s, 1); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RoadTiles/links-layer-no-neighbours/100 tiles",
                                 [](benchmark::State& s) { Layer(s, 2); })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "raw-gl,floor:links-layer-no-neighbours", "links-layer", RegisterAll);
}
