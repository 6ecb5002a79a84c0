// One screen frame of 1, 4 and 8 overlapping simple views (each clears its rectangle in its
// colour; none hides another whole, so all are drawn) through the GL renderer under llvmpipe,
// against a Qt Quick scene of as many overlapping opaque Rectangle items rendered offscreen by
// QQuickRenderControl into a framebuffer object of the same size. Both end with glFinish. Runs
// under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/QuickBench.h"

#include <Renderer/IRenderer.h>
#include <Sphere/ScreenController.h>
#include <Sphere/SimpleView.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kSize = 512;
constexpr int kSide = 256;
constexpr int kStep = 32;

const unsigned int kColours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu,
                                 0xFFFF00FFu, 0xFFFFFF00u, 0xFF808080u, 0xFFFFFFFFu};

void OurFrame(benchmark::State& state)
{
    const int views = int(state.range(0));
    qorbench::GLBenchTarget target;
    if (!target.Make(kSize, kSize)) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    std::unique_ptr<renderer::IRenderer> gl(renderer::IRenderer::ProduceModule(pz::function<bool>()));
    if (!gl) {
        state.SkipWithError("no renderer");
        return;
    }
    gl->SetScreenFramebuffer(gl->GetSystemActiveFrameBuffer());
    gl->LoadDefaultState();
    {
        ScreenController screen(kSize, kSize, 96, 1.0f);
        screen.SetGLWrappers(gl.get(), nullptr);
        for (int i = 0; i < views; ++i) {
            const float at = float(i * kStep) / kSize;
            IScreen::TViewRecord made = screen.CreateView(at, at, float(kSide) / kSize, float(kSide) / kSize, 1);
            static_cast<SimpleView*>(made.first.get())->SetBackgroundColor(kColours[i]);
        }
        QOpenGLFunctions* f = qorbench::GLBenchTarget::TheGL()->functions();
        for (auto _ : state) {
            gl->BeginFrame(false);
            screen.Render();
            gl->FlushDrawCalls();
            gl->EndFrame();
            f->glFinish();
        }
    }
    gl.reset();
    target.fbo->release();
}

void QtQuickFrame(benchmark::State& state)
{
    const int views = int(state.range(0));
    std::string qml = "import QtQuick 2.15\nItem {\n";
    for (int i = 0; i < views; ++i) {
        char colour[16];
        const unsigned int c = kColours[i];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        qml += "Rectangle { x: " + std::to_string(i * kStep) + "; y: " + std::to_string(i * kStep) +
               "; width: " + std::to_string(kSide) + "; height: " + std::to_string(kSide) + "; color: \"" + colour +
               "\" }\n";
    }
    qml += "}\n";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArray::fromStdString(qml), QUrl());
    QQuickItem* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    qorbench::RunQuickFrames(state, kSize, kSize, item, [] {});
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    for (int views : {1, 4, 8}) {
        const std::string suffix = "/" + std::to_string(views) + " views";
        benchmark::RegisterBenchmark(("Frame/qtquick" + suffix).c_str(), QtQuickFrame)
            ->Arg(views)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Frame/screen" + suffix).c_str(), OurFrame)->Arg(views)->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "qtquick", "screen", RegisterAll); }
