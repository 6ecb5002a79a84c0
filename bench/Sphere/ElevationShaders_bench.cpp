// The hillshade of 64 tiles of 256 x 256 heights under llvmpipe in an OpenGL ES context: per tile
// the normal pass (its height texture and four neighbours' into a 256 x 256 normal map) and the
// shading pass drawn from it, against GDAL's hillshade (GDALDEMProcessing) of the same grids from
// in-memory datasets. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"

#include <DataProvider/ElevationDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationShaders.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;
using Tile = dp::CElevationDataProvider::CElevationTile;

// Shades one synthetic landscape, cut into a square block of tiles, on two sides that both get
// their heights from Grid. PeerGdal keeps each tile as a dataset of its own and shades it without
// its neighbours, while OurPasses encodes the heights as 16-bit values, links each component to
// its neighbours and draws two passes per tile. Building tiles, programs and datasets stays
// outside the timed loops. An item is one tile on both sides.
constexpr int kSide = 8; // 8 x 8 tiles
constexpr int kN = 256;
constexpr uint32 kLevel = 12;
constexpr int kPrecision = 2;
constexpr int kWidth = 65536; // map units of one tile

// Metres at global sample (x, y): rolling hills.
double Height(int x, int y) { return 1200.0 + 300.0 * std::sin(x * 0.021) * std::cos(y * 0.017) + 0.5 * x; }

// Tiles step by kN - 1 samples, so neighbours share their edge: column 255 of tile 0 and column 0
// of tile 1 are both global sample 255. A step of kN would leave a gap between them.
std::vector<float> Grid(int tx, int ty)
{
    std::vector<float> g(size_t(kN) * kN);
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c)
            g[size_t(r) * kN + c] = float(Height(c + (kN - 1) * tx, r + (kN - 1) * ty));
    return g;
}

void PeerGdal(benchmark::State& state)
{
    GDALAllRegister();
    GDALDriverH mem = GDALGetDriverByName("MEM");
    std::vector<GDALDatasetH> sources;
    for (int ty = 0; ty < kSide; ++ty)
        for (int tx = 0; tx < kSide; ++tx) {
            GDALDatasetH ds = GDALCreate(mem, "", kN, kN, 1, GDT_Float32, nullptr);
            // Cells are 10 units square, with y falling as rows go down. Each dataset has the same
            // origin, since each is shaded alone.
            double transform[6] = {0, 10, 0, 0, 0, -10};
            GDALSetGeoTransform(ds, transform);
            std::vector<float> g = Grid(tx, ty);
            if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, kN, kN, g.data(), kN, kN, GDT_Float32, 0, 0) !=
                CE_None) {
                state.SkipWithError("GDAL write");
                return;
            }
            sources.push_back(ds);
        }
    // The list ends in a null pointer, as GDAL expects. The options are parsed once and reused by
    // every call, so parsing is not timed.
    char* argv[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
    GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(argv, nullptr);
    for (auto _ : state)
        for (GDALDatasetH source : sources) {
            int error = 0;
            GDALDatasetH out = GDALDEMProcessing("", source, "hillshade", nullptr, options, &error);
            benchmark::DoNotOptimize(out);
            // Closing the result is part of the timed work, and it keeps 64 outputs per iteration
            // from piling up in memory.
            GDALClose(out);
        }
    GDALDEMProcessingOptionsFree(options);
    for (GDALDatasetH ds : sources)
        GDALClose(ds);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Builds one tile ready to draw. The tile data and the pool are set on the component before
// UploadTile and CreateFramebuffer, which are passed neither.
pz::shared_ptr<CElevationData> Component(R* r, NCFBOPoolMgr* pool, int tx, int ty)
{
    auto tile = pz::make_shared<Tile>(qttools::TTileIdOps64::BuildID64(uint32(1000 + tx), uint32(1000 + ty), kLevel));
    tile->m_dataResolution = kN;
    tile->m_dataPrecision = kPrecision;
    tile->m_elevationData = pz::make_shared<short[]>(size_t(kN) * kN);
    const std::vector<float> g = Grid(tx, ty);
    // Heights are stored in quarter metres above -432, since 1 << kPrecision is 4. The first
    // sample of tile (0, 0) is 1200 m, so it becomes (1200 + 432) * 4 = 6528. The field stays
    // below about 2520 m, or 11808 when encoded, which fits in a short.
    for (size_t i = 0; i < g.size(); ++i)
        tile->m_elevationData[i] = short(uint16(std::lround((g[i] + 432.0) * (1 << kPrecision))));
    // Map y falls as ty grows: ty = 0 spans 0 to 65536 and ty = 1 spans -65536 to 0, so adjacent
    // tiles meet without a gap.
    auto c = pz::make_shared<CElevationData>(r, pz::Envelope<int>(tx * kWidth, -ty * kWidth, (tx + 1) * kWidth,
                                                                  (1 - ty) * kWidth, false));
    c->m_tile = tile;
    c->m_tileId = tile->m_id;
    c->SetFBOPoolMgr(pool);
    c->UploadTile();
    c->CreateFramebuffer(kN);
    return c;
}

void OurPasses(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r = qorbench::MakeTargetRenderer(target, kN, kN);
    if (!r) {
        state.SkipWithError("no GL");
        return;
    }
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    {
        NCFBOPoolMgr pool;
        pool.SetRenderer(r.get());
        pool.Create();
        CProgram_NormalShader normals(r.get(), "ElevationNormalsBench");
        normals.Init();
        CProgram_ShadowShader shadow(r.get(), "ElevationShadowBench");
        shadow.Init();
        std::vector<pz::shared_ptr<CElevationData>> tiles;
        for (int ty = 0; ty < kSide; ++ty)
            for (int tx = 0; tx < kSide; ++tx)
                tiles.push_back(Component(r.get(), &pool, tx, ty));
        // Outside the block this gives an empty pointer, so border tiles have empty neighbour
        // slots: tile (0, 0) lacks slots 1 and 4.
        auto at = [&](int tx, int ty) {
            return tx < 0 || ty < 0 || tx >= kSide || ty >= kSide ? pz::shared_ptr<CElevationData>()
                                                                  : tiles[size_t(ty * kSide + tx)];
        };
        // Links are made in a second sweep because a tile's right and lower neighbours do not
        // exist yet while the first one runs.
        for (int ty = 0; ty < kSide; ++ty)
            for (int tx = 0; tx < kSide; ++tx) {
                TElevationRenderData* data = at(tx, ty)->GetRenderData();
                data->pNormalProgram = &normals;
                // Slot 0 is the tile itself; then come the neighbours at tx - 1, ty + 1, tx + 1
                // and ty - 1, in that order.
                data->tiles[0] = at(tx, ty);
                data->tiles[1] = at(tx - 1, ty);
                data->tiles[2] = at(tx, ty + 1);
                data->tiles[3] = at(tx + 1, ty);
                data->tiles[4] = at(tx, ty - 1);
            }
        r->ResetFlag(R::EFlg_Blend);
        r->ResetFlag(R::EFlg_DepthTest);
        r->ResetFlag(R::EFlg_CullFace);
        // Kept so that the shading pass can return to the target after each tile's normal pass.
        const uint32 screen = r->GetActiveFramebuffer();
        for (auto _ : state) {
            for (const pz::shared_ptr<CElevationData>& c : tiles) {
                r->SetActiveFramebuffer(c->GetShadowFramebuffer());
                // This viewport serves both passes, because the target was made kN x kN as well.
                r->SetViewport(0, 0, kN, kN);
                c->CreateShadow(c->GetRenderData());
                r->SetActiveFramebuffer(screen);
                // The shading program is set again for each tile, since CreateShadow draws with
                // the normal program and autoselection is turned back on after Render.
                shadow.Set(r.get());
                r->SetActiveTextureUnit(0);
                r->SetActiveTexture(c->GetShadowTexture());
                c->Render(0);
                r->EnableShaderAutoselect();
            }
            r->FlushDrawCalls();
            gl->glFinish();
        }
        // Programs, tiles and pool are released while the renderer still exists, and the tiles
        // before the pool that their framebuffers were set up with.
        normals.Delete(r.get());
        shadow.Delete(r.get());
        tiles.clear();
        pool.Dispose();
    }
    r->EndFrame();
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void RegisterAll()
{
    // The GDAL benchmark needs no GL, but it is held back too, so that the pair is registered
    // together or not at all.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("Hillshade/64 tiles/gdal/256x256", PeerGdal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Hillshade/64 tiles/elevation/256x256", OurPasses)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "gdal", "elevation", RegisterAll);
}
