// The framebuffer pool under llvmpipe in an OpenGL ES context: get/release pairs of a 256 x 256
// RGB framebuffer with its colour texture through NCFBOPoolMgr over the renderer, against the
// same objects made and deleted directly (glGenTextures, glTexImage2D, glGenFramebuffers,
// glFramebufferTexture2D, then glDeleteFramebuffers and glDeleteTextures). Each iteration ends
// with a frame start (where the renderer deletes released objects) and glFinish on both sides.
// Runs under Xvfb (xvfb-run -a).
#include "support/GLBench.h"

#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using R = renderer::IRenderer;
constexpr int kSide = 256;

void PairsOurs(benchmark::State& state)
{
    std::unique_ptr<R> renderer(R::ProduceModule(pz::function<bool>()));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->BeginFrame(false);
    {
        NCFBOPoolMgr pool;
        pool.SetRenderer(renderer.get());
        pool.Create();
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        for (auto _ : state) {
            const NCFBOPoolMgr::TFBOItem item =
                pool.GetFramebuffer(pz::Vec2<int>(kSide, kSide), R::EClr_RGB24_8_8_8, R::EFilter_Linear);
            pool.ReleaseFramebuffer(item.textureId, item.framebufferId);
            renderer->BeginFrame(false);
            f->glFinish();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void PairsGL(benchmark::State& state)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    for (auto _ : state) {
        GLuint texture = 0, framebuffer = 0;
        f->glGenTextures(1, &texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        f->glGenFramebuffers(1, &framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glDeleteFramebuffers(1, &framebuffer);
        f->glDeleteTextures(1, &texture);
        f->glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("FBOPool/llvmpipe/gl/get-release 256^2 RGB", PairsGL);
    benchmark::RegisterBenchmark("FBOPool/llvmpipe/pool/get-release 256^2 RGB", PairsOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "gl", "pool", RegisterAll);
}
