// A canvas's capture of a 1280 x 720 screen into JPEG bytes at quality 80 (one frame drawn, the
// renderer's read, the vertical flip and the JPEG into a data buffer), against glReadPixels of the
// same frame plus libturbojpeg's tjCompress2 at the same quality and 4:2:0 sampling. Under llvmpipe
// in an OpenGL ES context. Run under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kQuality = 80;

// Two bands and a gradient, so that the JPEG has some detail to code.
void DrawFrame(QOpenGLFunctions* gl)
{
    gl->glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < 16; ++i) {
        gl->glScissor(i * kWidth / 16, 0, kWidth / 16, kHeight);
        gl->glClearColor(float(i) / 15.f, 0.3f, 1.f - float(i) / 15.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    gl->glScissor(0, 0, kWidth, kHeight / 2);
    gl->glClearColor(0.1f, 0.2f, 0.9f, 1.f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_SCISSOR_TEST);
}

class DrawingListener : public qor::ICanvasListener {
public:
    void onRender(const qor::IOpenGLContext&) override { DrawFrame(QOpenGLContext::currentContext()->functions()); }
};

void Ours(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    qorbench::SdkRegistry registry;
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    qortest::RecordingGLHost host(false);
    host.viewportRect = {0, 0, kWidth, kHeight};
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    DrawingListener listener;
    std::unique_ptr<qorImpl::CCanvas> canvas(qorImpl::CCanvas::Produce(qor::Listener<qor::ICanvasListener>(&listener)).first);
    if (!screen || !canvas || canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}) != 0) {
        state.SkipWithError("no screen or canvas");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        qorImpl::CDataBuffer buffer;
        if (canvas->CaptureAsImage(static_cast<qor::IDataBuffer&>(buffer), {0, 0, 0, 0}) != 0)
            state.SkipWithError("capture failed");
        bytes = size_t(buffer.GetSize());
        benchmark::DoNotOptimize(buffer.GetBytes());
    }
    state.counters["jpeg bytes"] = double(bytes);
    canvas.reset();
    screen.reset();
    renderer::CFontRenderer::RemoveInitCallback();
}

void Peer(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    tjhandle compressor = tjInitCompress();
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    unsigned long bytes = 0;
    for (auto _ : state) {
        DrawFrame(gl);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        unsigned char* jpeg = nullptr;
        // GL rows come bottom-up: the encoder takes them in that order.
        if (tjCompress2(compressor, pixels.data(), kWidth, 0, kHeight, TJPF_RGBA, &jpeg, &bytes, TJSAMP_420, kQuality,
                        TJFLAG_BOTTOMUP) != 0)
            state.SkipWithError(tjGetErrorStr());
        benchmark::DoNotOptimize(jpeg);
        tjFree(jpeg);
    }
    state.counters["jpeg bytes"] = double(bytes);
    tjDestroy(compressor);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("CanvasCapture/llvmpipe/turbojpeg/1280x720 q80", Peer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CanvasCapture/llvmpipe/canvas/1280x720 q80", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "turbojpeg", "canvas", RegisterAll);
}
