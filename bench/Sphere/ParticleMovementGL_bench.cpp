// One wind-particle frame on a 1280 x 720 target (the lifetime and movement quads into their
// 2048-wide textures, then 21 draws of 16,384 points: this frame's and the 20 trail records)
// against raw GL drawing 16,384 points from client memory with a pass-through shader 21 times.
// Under xvfb-run -a. Most of the gap on llvmpipe is the drawing program's three texture reads
// per point in the vertex stage (the particle state lives in textures), which its draw module
// runs on one CPU thread; a baseline doing the same reads comes within about 1.4.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/ParticleMovement.h>
#include <support/WeatherPalettes.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kDraws = 21;

void Particles(benchmark::State& state)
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
    {
        // A steady north-east wind everywhere: every point is drawn.
        const NCFBOPoolMgr::TFBOItem wind =
            pool.GetFramebuffer(pz::Vec2<int>(kWidth, kHeight), R::EClr_RGB24_8_8_8, R::EFilter_Linear);
        r->SetActiveFramebuffer(wind.framebufferId);
        r->SetClearColor(renderer::TColor(0, 160, 170, 255));
        r->ClearColorBuffer();
        r->SetDefaultFramebuffer();
        ParticleMovement movement(r.get(), nullptr, &operations);
        std::srand(1);
        // Around (0, 0), in the identity camera's clip box.
        movement.UpdateParticlesBuffer(pz::Vec2<int>(-96000000, -96000000), pz::Vec2<int>(96000000, 96000000));
        r->SetViewport(0, 0, kWidth, kHeight);
        r->ResetFlag(R::EFlg_CullFace);
        for (auto _ : state) {
            movement.Render(wind.textureId, pz::Vec2<int>(), pz::Vec2<int>(), 5.0f, 0.0f, nullptr);
            r->FlushDrawCalls();
            qorbench::GLBenchTarget::TheGL()->functions()->glFinish();
        }
        state.SetItemsProcessed(state.iterations() * int64_t(kDraws) * ParticleMovement::kCount);
        pool.ReleaseFramebuffer(wind.textureId, wind.framebufferId);
    }
    pool.Dispose();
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
                                    "attribute highp vec4 pos;\n"
                                    "void main() { gl_Position = vec4(pos.xy, 0.0, 1.0); gl_PointSize = 2.0; }");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "void main() { gl_FragColor = vec4(0.2, 0.6, 1.0, 0.5); }");
    program.bindAttributeLocation("pos", 0);
    if (!program.link()) {
        state.SkipWithError("program");
        return;
    }
    // The same four floats per point as the particle mesh, spread over the target.
    std::vector<float> points(size_t(ParticleMovement::kCount) * 4);
    for (int i = 0; i < ParticleMovement::kCount; ++i) {
        points[size_t(i) * 4] = float(i % 128) / 64.0f - 1.0f;
        points[size_t(i) * 4 + 1] = float(i / 128) / 64.0f - 1.0f;
    }
    gl->glViewport(0, 0, kWidth, kHeight);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    program.bind();
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, points.data());
    for (auto _ : state) {
        for (int d = 0; d < kDraws; ++d)
            gl->glDrawArrays(GL_POINTS, 0, ParticleMovement::kCount);
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kDraws) * ParticleMovement::kCount);
    gl->glDisableVertexAttribArray(0);
    program.release();
    target.fbo->release();
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("ParticleFrame/raw-gl/1280x720", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ParticleFrame/particles/1280x720", Particles)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "raw-gl", "particles", RegisterAll); }
