// One frame of a 1280 x 720 API screen with 0, 1 and 4 clearing canvases, against a raw QOpenGLContext loop clearing the same scissored rectangles. Under
// llvmpipe in an OpenGL ES context; each frame ends with glFinish. Run under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/MainController.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A rectangle in fractions of the screen, with its origin at the top left.
struct Area {
    float x, y, w, h;
};

// The four quadrants cover the same pixels as the single full area, so 1 and 4 differ in the
// number of clears, not in the area cleared. Any other count, 0 included, gives no areas.
std::vector<Area> Areas(int count)
{
    if (count == 1)
        return {{0.f, 0.f, 1.f, 1.f}};
    if (count == 4)
        return {{0.f, 0.f, .5f, .5f}, {.5f, 0.f, .5f, .5f}, {0.f, .5f, .5f, .5f}, {.5f, .5f, .5f, .5f}};
    return {};
}

void Ours(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    qorbench::SdkRegistry registry;
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    qortest::RecordingGLHost host(false);
    host.viewportRect = {0, 0, kWidth, kHeight};
    // The unique_ptr takes over the raw pointer from the returned pair. It is declared after host
    // and before canvases, so an early return destroys the canvases first, then the screen, then
    // the host.
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    if (!screen) {
        state.SkipWithError("no screen");
        return;
    }
    std::vector<std::unique_ptr<qorImpl::CCanvas>> canvases;
    for (const Area& a : Areas(count)) {
        canvases.emplace_back(qorImpl::CCanvas::Produce({}).first);
        if (canvases.back()->AttachRenderingArea(*screen, {a.x, a.y, a.w, a.h}) != 0) {
            state.SkipWithError("no canvas");
            return;
        }
    }
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    for (auto _ : state) {
        if (screen->Render() != 0)
            state.SkipWithError("render failed");
        // GL may only have queued the commands; waiting here puts their execution into the frame's
        // time.
        gl->glFinish();
    }
    // The canvases go before the screen they are attached to, and both while host, registry and
    // framebuffer still exist.
    canvases.clear();
    screen.reset();
    renderer::CFontRenderer::RemoveInitCallback();
}

void RawQt(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // Depth and stencil are attached because the clear below covers them as well as colour.
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    const std::vector<Area> areas = Areas(count);
    for (auto _ : state) {
        gl->glEnable(GL_SCISSOR_TEST);
        // For the top left quadrant, y = 0 and h = .5 give (1 - 0 - .5) * 720 = 360, so the call
        // is glScissor(0, 360, 640, 360).
        for (const Area& a : areas) {
            // GL's origin is the bottom left.
            gl->glScissor(int(a.x * kWidth), int((1.f - a.y - a.h) * kHeight), int(a.w * kWidth), int(a.h * kHeight));
            gl->glClearColor(0.f, 0.f, 0.f, 1.f);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        // Ours runs in the same context, where a scissor test left on could limit drawing to the
        // last rectangle.
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glFinish();
    }
}

void RegisterAll()
{
    // Without a context nothing is registered, since both sides create a framebuffer object before
    // anything else.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    for (int count : {0, 1, 4}) {
        benchmark::RegisterBenchmark(("Screen/llvmpipe/qopenglcontext/" + std::to_string(count) + " canvases").c_str(), RawQt)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Screen/llvmpipe/screen/" + std::to_string(count) + " canvases").c_str(), Ours)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qopenglcontext", "screen", RegisterAll);
}
