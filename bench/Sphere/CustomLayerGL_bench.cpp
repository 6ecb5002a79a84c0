// One 1280 x 720 frame of 24 pressure tiles (256 x 256 codes each, a 6 x 4 block at level 5
// under a camera 500 km up, which covers most of the target) through the weather layer: per tile its 512 x 512 banded image
// redrawn and its mesh drawn into the screen-size image, then the contour pass onto the target;
// against raw GL drawing the same 24 textured quads onto the target with a one-line palette
// lookup shader. Under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include <DataProvider/OffscreenDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/SphereViewState.h>
#include <support/LayerFactoryFakes.h>
#include <support/WeatherPalettes.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;
using Tile = dp::COffscreenDataProvider::COffscreenTile;
using qttools::TTileIdOps64;

// Draws the same generated tile pixels in two ways: WeatherLayer sends them through the layer's
// components, RawGL through plain textured quads. Both fill and upload their tiles before the
// timed loop, so an iteration holds just the draws and a closing glFinish, which makes the time
// cover the rendering and not merely the queueing of commands. Each benchmark makes its own target
// and leaves nothing for the other; they have the constants and Fill in common. RegisterAll needs
// a current context before it registers either one.
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSide = 256;
constexpr int kColumns = 6, kRows = 4;
constexpr uint32 kLevel = 5;
constexpr double kAltitude = 500000.0; // metres: the block about fills the target

// A smooth pressure field: codes across most of the 27,000 range.
void Fill(pz::Offscreen& image, int tile)
{
    for (int y = 0; y < kSide; ++y) {
        unsigned char* row = image.GetImage() + y * image.GetStride();
        for (int x = 0; x < kSide; ++x) {
            // The modulo keeps codes within 4000 to 23999, so two bytes hold them. For x = 1, y =
            // 0, tile = 0 the code is 4037, stored as 197 in byte 1 (low) and 15 in byte 2 (high),
            // since 15 * 256 + 197 = 4037. The tile term shifts the pattern from one tile to the
            // next.
            const int code = 4000 + ((x * 37 + y * 53 + tile * 991) % 20000);
            row[x * 4 + 0] = 0;
            row[x * 4 + 1] = static_cast<unsigned char>(code & 255);
            row[x * 4 + 2] = static_cast<unsigned char>(code >> 8);
            row[x * 4 + 3] = 255;
        }
    }
}

// Indices run along the block row by row: i = 8 gives column 17 + 2 = 19 and row 9 + 1 = 10. Index
// 0 and index 23 are therefore opposite corners, which WeatherLayer relies on to find the middle.
uint64 TileId(int i) { return TTileIdOps64::BuildID64(uint32(17 + i % kColumns), uint32(9 + i / kColumns), kLevel); }

// Locals are destroyed in reverse order, so the declaration order matters: the target outlives the
// renderer, and the renderer outlives the pool and the layer, which are given raw pointers to it.
void WeatherLayer(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r = qorbench::MakeTargetRenderer(target, kWidth, kHeight);
    qortest::WeatherPaletteRoot palettes;
    if (!r || !palettes.Install()) {
        state.SkipWithError("no GL or no palettes");
        return;
    }
    NCFBOPoolMgr pool;
    pool.SetRenderer(r.get());
    pool.Create();
    MapOperations operations;
    operations.Init(nullptr, nullptr, &pool);
    CSphere globe(0);
    globe.Init();
    CSphereDataCameraSpecific viewState(nullptr, &globe, &operations);
    viewState.SetMapZoomRange(int(kLevel));
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    camera->SetFocusObject(&globe);
    C3DCameraView view(camera);
    view.Init(kWidth, kHeight);
    {
        CLayerCustom layer(&globe, r.get(), &viewState, 4, 5, nullptr, &operations, nullptr, nullptr);
        // The provider is made with the same 4 and 5 that the layer was constructed with; change
        // them together.
        layer.m_pStash->SetDataProvider(qortest::IdProvider::Make(4, 5));
        std::vector<pz::shared_ptr<IGraphicComponent>> tiles;
        for (int i = 0; i < kColumns * kRows; ++i) {
            pz::shared_ptr<IGraphicComponent> c;
            layer.CreateEmptyComponent(c, TileId(i));
            layer.m_pStash->Preprocess(c);
            c->m_tileId = TileId(i);
            pz::shared_ptr<Tile> tile = pz::make_shared<Tile>(c->m_tileId);
            tile->m_offscreen.Create(kSide, kSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1);
            Fill(tile->m_offscreen, i);
            c->m_tile = tile;
            // Upload is given no pixels, so the tile must be filled and attached to the component
            // before this call.
            c->Upload();
            tiles.push_back(c);
        }
        // Straight down onto the middle of the block.
        const pz::Envelope<int>& first = tiles.front()->m_envelope;
        const pz::Envelope<int>& last = tiles.back()->m_envelope;
        // The left and top of tile 0 and the right and bottom of tile 23 bound the whole block, so
        // their averages are its centre.
        pz::Vec3<double> p = globe.TransformShiftedToCartesian(
            pz::Vec2<int>((first.left + last.right) / 2, (first.top + last.bottom) / 2));
        // Lengths are in globe radii: 500000 / 6371000 is about 0.078, so the camera sits about
        // 1.078 radii from the centre of the globe.
        p.SetLength(1 + kAltitude / 6371000.0);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        // The view is computed after the position and angles are set and before GetPerspective is
        // read. The camera stays still from here on, so the matrices are loaded once, outside the
        // timed loop.
        view.ComputeCamera();
        r->SetViewport(0, 0, kWidth, kHeight);
        r->LoadMatrix(R::EMatrix_Projection, view.GetPerspective());
        r->LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        r->ResetFlag(R::EFlg_CullFace);
        pz::set<uint64> drawn;
        for (auto _ : state) {
            for (pz::shared_ptr<IGraphicComponent>& tile : tiles)
                layer.RenderOnScreen(tile, drawn, &view, camera.get());
            layer.PostRenderOnScreen(&view, camera.get());
            // The renderer is flushed before glFinish so that draws it still holds back are
            // counted in this frame, not in the next.
            r->FlushDrawCalls();
            qorbench::GLBenchTarget::TheGL()->functions()->glFinish();
        }
        // An item is one tile, 24 per iteration, the same unit as in RawGL, so the two rates
        // compare directly.
        state.SetItemsProcessed(state.iterations() * int64_t(tiles.size()));
        // Components and their tiles go first, then the provider, while the layer, the pool and
        // the renderer are all still alive.
        tiles.clear();
        layer.m_pStash->SetDataProvider(pz::shared_ptr<dp::CDataProvider>());
    }
}

void RawGL(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    if (!target.Make(kWidth, kHeight)) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                    "attribute highp vec2 pos; attribute highp vec2 uv; varying highp vec2 t;\n"
                                    "void main() { t = uv; gl_Position = vec4(pos, 0.0, 1.0); }");
    // The upload puts byte 2 of a pixel in the b channel, so the lookup goes by the high byte of
    // the code alone: code 4037 samples the palette at 15 / 255.
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "uniform sampler2D s; uniform sampler2D pal; varying highp vec2 t;\n"
                                    "void main() { gl_FragColor = texture2D(pal, vec2(texture2D(s, t).b, 0.0)); }");
    // Attribute locations take effect at link time, so they are bound before link(). The vertex
    // pointers below use these same numbers 0 and 1.
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("uv", 1);
    if (!program.link()) {
        state.SkipWithError("program");
        return;
    }
    const int n = kColumns * kRows;
    // One name per tile plus a last one, at index n, for the palette.
    std::vector<GLuint> textures(size_t(n) + 1);
    gl->glGenTextures(n + 1, textures.data());
    // Acts on the texture bound to the active unit, so bind first and call this after.
    auto parameters = [gl] {
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    pz::Offscreen image;
    image.Create(kSide, kSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1);
    for (int i = 0; i < n; ++i) {
        Fill(image, i);
        gl->glBindTexture(GL_TEXTURE_2D, textures[size_t(i)]);
        parameters();
        // glTexImage2D copies the pixels before it returns, which lets one image be refilled for
        // every tile.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.GetImage());
    }
    std::vector<unsigned char> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.insert(ramp.end(), {(unsigned char)i, (unsigned char)i, (unsigned char)i});
    // The palette stays bound on unit 3 while the loop rebinds unit 0 for each tile, so neither
    // disturbs the other.
    gl->glActiveTexture(GL_TEXTURE3);
    gl->glBindTexture(GL_TEXTURE_2D, textures[size_t(n)]);
    parameters();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, ramp.data());
    gl->glViewport(0, 0, kWidth, kHeight);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    // Uniforms are set on the bound program, so bind comes before the sampler units are assigned.
    program.bind();
    program.setUniformValue("s", 0);
    program.setUniformValue("pal", 3);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            gl->glBindTexture(GL_TEXTURE_2D, textures[size_t(i)]);
            // The 6 x 4 quads fill clip space, each 1/3 wide and 1/2 high. For i = 8 (column 2,
            // row 1) the lower left corner is at (-1/3, -1/2).
            const float w = 2.0f / kColumns, h = 2.0f / kRows;
            const float l = -1 + w * float(i % kColumns), b = -1 + h * float(i / kColumns);
            // Four vertices of x, y, u, v, 16 bytes each, in strip order. v is 0 on the upper
            // edge, so the first image row is drawn at the top of the quad.
            const float v[16] = {l + w, b, 1, 1, l, b, 0, 1, l + w, b + h, 1, 0, l, b + h, 0, 0};
            gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, v);
            gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, v + 2);
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The attribute pointers still refer to an array local to the loop body, so they are disabled
    // before any later draw could read through them.
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    program.release();
    gl->glDeleteTextures(n + 1, textures.data());
    target.fbo->release();
}

void RegisterAll()
{
    // Without a context nothing is registered, so neither benchmark runs without GL.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("PressureFrame/raw-gl/24 tiles 1280x720", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PressureFrame/weather-layer/24 tiles 1280x720", WeatherLayer)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "raw-gl", "weather-layer", RegisterAll); }
