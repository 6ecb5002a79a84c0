#pragma once
// The two sides of the label benchmarks. Ours: frames of labels through the GPU text renderer's
// anchored DrawString over the OpenGL back end into a framebuffer object of the bench context,
// each label's width measured beforehand as the label placement does. The peer: Qt Quick Text
// items with NativeRendering on the same DejaVu Sans file, drawn by QQuickRenderControl.
// Programs that include this link renderer, Qt5::Quick and Qt5::Qml and see tests/ (the fonts).
#include "support/QuickBench.h"

#include <Renderer/FontRenderer.h>
#include <Renderer/OpenGLRenderer.h>
#include <support/RendererFonts.h>

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace qorbench {

class LabelFrames {
public:
    LabelFrames() = default;
    LabelFrames(const LabelFrames&) = delete;
    LabelFrames& operator=(const LabelFrames&) = delete;
    // The text renderer goes before the renderer it draws with.
    ~LabelFrames()
    {
        m_text.reset();
        m_renderer.reset();
    }

    // The fonts installed, a width x height target bound, our renderer over it and a text renderer
    // drawing white at fontSize, anchored left-baseline; false, the benchmark skipped, without one.
    bool Make(benchmark::State& state, int width, int height, int fontSize)
    {
        m_width = width;
        m_height = height;
        if (m_fonts.Install() && m_target.Make(width, height)) {
            m_target.fbo->bind();
            m_renderer.reset(renderer::IRenderer::ProduceModule(pz::function<bool>()));
        }
        if (!m_renderer) {
            state.SkipWithError("no GL or no fonts");
            return false;
        }
        m_renderer->SetScreenFramebuffer(m_renderer->GetSystemActiveFrameBuffer());
        m_text.reset(static_cast<renderer::CFontRenderer*>(renderer::CFontRenderer::Produce()));
        if (!m_text || !m_text->Construct(m_renderer.get())) {
            state.SkipWithError("no text renderer");
            return false;
        }
        renderer::IFontRenderer::TTextState style;
        style.m_color = renderer::TColor(255, 255, 255, 255);
        style.m_fontSize = uint8(fontSize);
        style.SetAnchor(2); // left-baseline
        m_text->SetTextState(style);
        return true;
    }
    // A label with its baseline origin at (x, y).
    void Add(const std::u16string& text, float x, float y)
    {
        m_labels.push_back(text);
        m_x.push_back(x);
        m_y.push_back(y);
        m_widths.push_back(float(m_text->GetTextWidth(m_labels.back().c_str(), -1)));
    }
    // One frame of every label in pixel coordinates, y downwards, ended by glFinish.
    void DrawFrame()
    {
        renderer::COpenGLRenderer& r = static_cast<renderer::COpenGLRenderer&>(*m_renderer);
        const float w = float(m_width), h = float(m_height);
        const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
        const pz::Vec2<float> along(1.0f, 0.0f);
        r.LoadDefaultState();
        r.BeginFrame(false);
        r.SetViewport(0, 0, m_width, m_height);
        r.LoadMatrix(renderer::IRenderer::EMatrix_Projection, pz::Mat4<float>(projection));
        r.EnableDrawCallBatching();
        r.ClearColorBuffer();
        for (std::size_t i = 0; i < m_labels.size(); ++i)
            m_text->DrawString(m_labels[i].c_str(), renderer::IFontRenderer::TPosition{m_x[i], m_y[i]}, along, 0,
                               m_widths[i]);
        r.EndFrame();
        r.DisableDrawCallBatching();
        GLBenchTarget::TheGL()->functions()->glFinish();
    }
    renderer::CFontRenderer::CFontRendererInternal& Internal()
    {
        return *static_cast<renderer::CFontRenderer::CFontRendererInternal*>(m_text->GetInternalFontRenderer());
    }

private:
    qortest::RendererFontFolder m_fonts;
    GLBenchTarget m_target;
    std::unique_ptr<renderer::IRenderer> m_renderer;
    std::unique_ptr<renderer::CFontRenderer> m_text;
    std::vector<std::u16string> m_labels;
    std::vector<float> m_x, m_y, m_widths;
    int m_width = 0, m_height = 0;
};

// Frames of count Text items of a Repeater, white, NativeRendering, in the first fixture face at
// fontSize: position binds the item's x and y, text its text, both over index. False, the
// benchmark skipped, without the face or when the scene does not build.
inline bool RunQuickLabels(benchmark::State& state, int width, int height, int count, int fontSize,
                           const QString& position, const QString& text)
{
    const int id = QFontDatabase::addApplicationFont(qortest::kFontFixtureFiles[0][1]);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        state.SkipWithError("no font");
        return false;
    }
    QQmlEngine engine;
    QQmlComponent component(&engine);
    const QString head = QString("import QtQuick 2.15\nItem { Repeater { model: %1; Text {\n  ").arg(count);
    const QString style = QString("\n  renderType: Text.NativeRendering; color: \"white\"\n"
                                  "  font.family: \"%1\"; font.pixelSize: %2\n  text: ")
                              .arg(families.first())
                              .arg(fontSize);
    component.setData((head + position + style + text + " } } }").toUtf8(), QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return false;
    }
    RunQuickFrames(state, width, height, item, [] {});
    return true;
}

} // namespace qorbench
