// Labels per second: a frame of 1,000 labels of 20 characters through the GPU text renderer's
// anchored DrawString (warm: fonts loaded and selected, widths known, as the label placement
// draws them) over the OpenGL back end, against Qt Quick Text items with NativeRendering on the
// same DejaVu Sans file in Qt Quick's scene graph. Under llvmpipe in an OpenGL ES context; each
// frame ends with glFinish. Runs under Xvfb (xvfb-run -a).
//
// The Text items are hosted by QQuickRenderControl rather than a shown QQuickView: both drive
// the same scene graph renderer (polish, sync, the batch renderer drawing the glyph nodes from
// Qt's native glyph cache), and render control lets that frame go into a framebuffer object of
// the bench context, as ours does. A view would add to the peer alone what is no text drawing:
// the swap, which under Xvfb copies the whole window through the X server, and the render
// loop's pacing. So both sides time the drawing of one frame and nothing else.
//
// Our side draws no glyph quads yet: the glyph cache behind DrawString is still a stand-in, so
// it times the text state, the font selection and the placement of each label alone. The runs
// say so in their name, and their ratio must be taken again once the glyph cache lands.
#include "support/QuickBench.h"

#include <Renderer/FontRenderer.h>
#include <Renderer/OpenGLRenderer.h>
#include <support/RendererFonts.h>

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace renderer;
using R = IRenderer;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kLabels = 1000;
constexpr int kFontSize = 14;

// "Label 0042 abcdefghi": 20 characters each.
std::u16string LabelText(int i)
{
    char text[32];
    std::snprintf(text, sizeof(text), "Label %04d abcdefghi", i);
    return std::u16string(text, text + 20);
}

// Baseline origins: 5 columns of 200 pixels, 200 rows 4 pixels apart.
float LabelX(int i) { return float((i % 5) * 200); }
float LabelY(int i) { return float(14 + (i / 5) * 4); }

void SetPerLabel(benchmark::State& state)
{
    state.counters["labels"] = benchmark::Counter(kLabels, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state)
{
    qortest::RendererFontFolder fonts;
    qorbench::GLBenchTarget target;
    std::unique_ptr<IRenderer> renderer;
    if (fonts.Install() && target.Make(kWidth, kHeight)) {
        target.fbo->bind();
        renderer.reset(IRenderer::ProduceModule(pz::function<bool>()));
    }
    if (!renderer) {
        state.SkipWithError("no GL or no fonts");
        return;
    }
    COpenGLRenderer& r = static_cast<COpenGLRenderer&>(*renderer);
    r.SetScreenFramebuffer(r.GetSystemActiveFrameBuffer());
    std::unique_ptr<CFontRenderer> text(static_cast<CFontRenderer*>(CFontRenderer::Produce()));
    if (!text || !text->Construct(&r)) {
        state.SkipWithError("no text renderer");
        return;
    }
    IFontRenderer::TTextState style;
    style.m_color = TColor(255, 255, 255, 255);
    style.m_fontSize = kFontSize;
    style.SetAnchor(2); // left-baseline
    text->SetTextState(style);
    std::vector<std::u16string> labels;
    std::vector<float> widths;
    for (int i = 0; i < kLabels; ++i) {
        labels.push_back(LabelText(i));
        widths.push_back(float(text->GetTextWidth(labels.back().c_str(), -1)));
    }
    const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    const pz::Vec2<float> along(1.0f, 0.0f);
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    for (auto _ : state) {
        r.LoadDefaultState();
        r.BeginFrame(false);
        r.SetViewport(0, 0, kWidth, kHeight);
        r.LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>(projection));
        r.EnableDrawCallBatching();
        r.ClearColorBuffer();
        for (int i = 0; i < kLabels; ++i)
            text->DrawString(labels[std::size_t(i)].c_str(), IFontRenderer::TPosition{LabelX(i), LabelY(i)}, along, 0,
                             widths[std::size_t(i)]);
        r.EndFrame();
        r.DisableDrawCallBatching();
        gl->glFinish();
    }
    SetPerLabel(state);
    text.reset();
    renderer.reset();
}

void QtQuick(benchmark::State& state)
{
    const int id = QFontDatabase::addApplicationFont(qortest::kFontFixtureFiles[0][1]);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        state.SkipWithError("no font");
        return;
    }
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QString("import QtQuick 2.15\n"
                              "Item { Repeater { model: %1; Text {\n"
                              "  x: (index %% 5) * 200; y: 14 + Math.floor(index / 5) * 4 - baselineOffset\n"
                              "  renderType: Text.NativeRendering; color: \"white\"\n"
                              "  font.family: \"%2\"; font.pixelSize: %3\n"
                              "  text: \"Label \" + (\"000\" + index).slice(-4) + \" abcdefghi\" } } }")
                          .arg(kLabels)
                          .arg(families.first())
                          .arg(kFontSize)
                          .replace("%%", "%")
                          .toUtf8(),
                      QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    qorbench::RunQuickFrames(state, kWidth, kHeight, item, [] {});
    SetPerLabel(state);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // One workload name for the pair, so that the ratio line carries the caveat too.
    const std::string workload = "/1000 labels (renderer: placement only, no glyph quads yet)";
    benchmark::RegisterBenchmark(("FontRenderer/llvmpipe/qtquick" + workload).c_str(), QtQuick)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FontRenderer/llvmpipe/renderer" + workload).c_str(), Ours)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qtquick", "renderer", RegisterAll);
}
