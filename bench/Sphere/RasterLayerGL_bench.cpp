// 256 raster tiles of 256 x 256 drawn with fallback: 16 loaded level-2 tiles, each the parent of
// 16 level-4 components that compute their sub-rectangle and draw the parent's texture into the
// tile target, through the raster layer over the engine's renderer; against raw GL drawing the
// same 256 textured quads from the same 16 textures with one program. Under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include <DataProvider/OffscreenDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/Layers/RasterLayerTexture.h>
#include <support/LayerFactoryFakes.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;
using Tile = dp::COffscreenDataProvider::COffscreenTile;
using qttools::TTileIdOps64;

constexpr int kSide = 256;
constexpr int kParents = 16; // 4 x 4 level-2 tiles
// Level 2 is a grid of 4 x 4 tiles and level 4 one of 16 x 16, so each parent covers 4 x 4
// children and a frame draws 16 * 16 = 256 quads.
constexpr int kChildrenPerParent = 16;

// Texel colours that differ per parent, so that no draw is an empty texture.
void Fill(pz::Offscreen& image, int seed)
{
    for (int y = 0; y < kSide; ++y) {
        // Rows are reached through the stride, which may exceed the row's pixel bytes. The sums
        // below wrap in a byte: x = 100 with seed 15 gives 295, stored as 39.
        unsigned char* row = image.GetImage() + y * image.GetStride();
        for (int x = 0; x < kSide; ++x) {
            row[x * 4 + 0] = static_cast<unsigned char>(x + seed * 13);
            row[x * 4 + 1] = static_cast<unsigned char>(y + seed * 29);
            row[x * 4 + 2] = static_cast<unsigned char>(x ^ y);
            row[x * 4 + 3] = 255;
        }
    }
}

// Builds the parents with images and the children without, then times each child's Upload and
// draw. Locals are ordered so that the layer and pool go before the renderer, and the renderer
// before its target.
void RasterLayer(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r = qorbench::MakeTargetRenderer(target, kSide, kSide);
    if (!r) {
        state.SkipWithError("no GL");
        return;
    }
    NCFBOPoolMgr pool;
    pool.SetRenderer(r.get());
    pool.Create();
    MapOperations operations;
    operations.Init(nullptr, nullptr, &pool);
    {
        CLayerRaster layer(nullptr, r.get(), nullptr, nullptr, &operations, nullptr);
        layer.m_pStash->SetDataProvider(qortest::IdProvider::Make(3, 1));
        std::vector<pz::shared_ptr<IGraphicComponent>> children;
        for (int p = 0; p < kParents; ++p) {
            const uint32 px = uint32(p % 4), py = uint32(p / 4);
            pz::shared_ptr<IGraphicComponent> parent;
            layer.CreateEmptyComponent(parent, TTileIdOps64::BuildID64(px, py, 2));
            layer.m_pStash->Preprocess(parent);
            parent->m_tileId = TTileIdOps64::BuildID64(px, py, 2);
            pz::shared_ptr<Tile> tile = pz::make_shared<Tile>(parent->m_tileId);
            tile->m_offscreen.Create(kSide, kSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1);
            Fill(tile->m_offscreen, p);
            parent->m_tile = tile;
            parent->Upload();
            for (int c = 0; c < kChildrenPerParent; ++c) {
                // Two levels down means four children per axis: parent (2, 1) with c = 7 gives
                // child (2 * 4 + 3, 1 * 4 + 1) = (11, 5).
                const uint64 id = TTileIdOps64::BuildID64(px * 4 + uint32(c % 4), py * 4 + uint32(c / 4), 4);
                pz::shared_ptr<IGraphicComponent> child;
                layer.CreateEmptyComponent(child, id);
                layer.m_pStash->Preprocess(child);
                child->m_tileId = id;
                // This reference keeps the parent alive once the loop variable is gone. The child
                // is given no m_tile of its own, so its pixels have to come from the parent.
                child->m_parent = parent;
                children.push_back(child);
            }
        }
        r->ResetFlag(R::EFlg_CullFace);
        r->ResetFlag(R::EFlg_DepthTest);
        r->SetViewport(0, 0, kSide, kSide);
        for (auto _ : state) {
            for (pz::shared_ptr<IGraphicComponent>& child : children) {
                // Repeated in each pass so that working out the child's part of the parent counts
                // in the time, as RawGL's corner arithmetic does.
                child->Upload();
                layer.RenderToTexture(kSide, child, nullptr, nullptr);
            }
            r->FlushDrawCalls();
            qorbench::GLBenchTarget::TheGL()->functions()->glFinish();
        }
        state.SetItemsProcessed(state.iterations() * int64_t(children.size()));
        // References to the components are dropped before the provider is detached and before the
        // layer and renderer go.
        children.clear();
        layer.m_pStash->SetDataProvider(pz::shared_ptr<dp::CDataProvider>());
    }
    // The pool gives its textures back (its destructor) while the renderer still stands.
}

void RawGL(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    if (!target.Make(kSide, kSide)) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                    "attribute highp vec2 pos; attribute highp vec2 uv; varying highp vec2 t;\n"
                                    "void main() { t = uv; gl_Position = vec4(pos, 0.0, 1.0); }");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "uniform sampler2D s; varying highp vec2 t;\n"
                                    "void main() { gl_FragColor = texture2D(s, t); }");
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("uv", 1);
    if (!program.link()) {
        state.SkipWithError("program");
        return;
    }
    std::vector<GLuint> textures(kParents);
    gl->glGenTextures(kParents, textures.data());
    pz::Offscreen image;
    image.Create(kSide, kSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1);
    for (int p = 0; p < kParents; ++p) {
        Fill(image, p);
        gl->glBindTexture(GL_TEXTURE_2D, textures[p]);
        // The default minifying filter expects mipmaps; with one level loaded the texture would be
        // incomplete and sample as black. Clamping keeps edge texels from blending with the
        // opposite side.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // GL copies the pixels before returning, so the one image can be refilled for the next
        // parent. It reads rows of 256 * 4 = 1,024 bytes back to back, which the image's stride
        // has to match.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.GetImage());
    }
    gl->glViewport(0, 0, kSide, kSide);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    program.bind();
    program.setUniformValue("s", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    for (auto _ : state) {
        for (int p = 0; p < kParents; ++p) {
            gl->glBindTexture(GL_TEXTURE_2D, textures[p]);
            for (int c = 0; c < kChildrenPerParent; ++c) {
                // Picks a quarter-wide cell, counting rows down from v = 1: c = 5 gives u from
                // 0.25 to 0.5 and v from 0.75 down to 0.5.
                const float w = 0.25f, l = w * float(c % 4), b = 1.0f - w * float(c / 4), t = b - w;
                const float v[16] = {1, -1, l + w, b, -1, -1, l, b, 1, 1, l + w, t, -1, 1, l, t};
                // The pointers are plain memory addresses, which needs no buffer bound to
                // GL_ARRAY_BUFFER; v must stay in scope until glDrawArrays has read it. Each
                // vertex is x, y, u, v, hence 16 bytes.
                gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, v);
                gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, v + 2);
                gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
        // Without the wait the loop would time the submission of calls and not the drawing.
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kParents * kChildrenPerParent);
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    program.release();
    gl->glDeleteTextures(kParents, textures.data());
    target.fbo->release();
}

void RegisterAll()
{
    // Without a context nothing is registered, so both benchmarks can count on one having been
    // made.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("RasterTiles/raw-gl/256 tiles with fallback", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RasterTiles/raster-layer/256 tiles with fallback", RasterLayer)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "raw-gl", "raster-layer", RegisterAll); }
