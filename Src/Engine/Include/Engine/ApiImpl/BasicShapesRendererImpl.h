#pragma once
// qorImpl::CBasicShapesRenderer: the public basic shapes renderer of a canvas. Its drawing calls
// are recorded into its streaming renderer on the caller's thread; RenderShapes replays them on
// the render thread in canvas pixels.
#include <API/BasicShapesRenderer.h>
#include <Engine/ApiImpl/StreamingRenderer.h>
#include <Platform/Alloc/MemMgr.h>

#include <memory>
#include <utility>

namespace qor {
class Canvas;
}

namespace qorImpl {

class CBasicShapesRenderer : public qor::IBasicShapesRenderer, public pzAlloc {
public:
    // The new renderer over the canvas, drawing with renderer (the canvas screen's), and 0; null
    // and -14 when the canvas or the renderer is missing or memory runs out.
    static std::pair<CBasicShapesRenderer*, int> Produce(std::shared_ptr<qor::Canvas> canvas,
                                                         renderer::IRenderer* renderer);

    CBasicShapesRenderer(std::shared_ptr<qor::Canvas> canvas, renderer::IRenderer* renderer);
    // The renderer and its objects are touched only while the canvas is still on the screen that
    // owns the renderer: a released screen takes them with it.
    ~CBasicShapesRenderer() override;

    bool Init() const { return m_canvas && m_renderer; }
    renderer::IRenderer* GetRenderer() const { return m_renderer; }
    CStreamingRenderer& GetStreamingRenderer() { return m_streaming; }

    void RenderShapes(qor::XyType<float> translation, qor::XyType<float> scale) override;
    int CreateTexture(const void* pixels, unsigned width, unsigned height, qor::EColorFormat format) override;
    int CreateTexture(const qor::IString& path, qor::EImageFileFormat fileFormat, qor::EColorFormat format) override;
    void DeleteTexture(unsigned texture) override;
    void DrawCircle(const qor::XyType<float>& centre, float radius, unsigned colour, bool filled) override;
    void DrawLine(const qor::XyType<float>& start, const qor::XyType<float>& end, unsigned colour,
                  float thickness) override;
    void DrawTexturedRectangle(unsigned texture, const qor::XyType<float>& corner1, const qor::XyType<float>& corner2,
                               unsigned colour, bool filled, float thickness) override;
    void DrawRectangle(const qor::XyType<float>& corner1, const qor::XyType<float>& corner2, unsigned colour,
                       bool filled, float thickness) override;
    void DrawTextWithStyle(const qor::IString& text, qor::XyType<float> position, qor::TextState style) override;
    int GetTextWidth(const qor::IString& text, qor::TextState style) override;
    int GetTextAscent(qor::TextState style) override;
    int GetTextDescent(qor::TextState style) override;
    void Release() override;

    // Loads the projection (orthographic over the canvas viewport, identity when it is empty),
    // the view (scale, then translation) and an identity model; false without a renderer.
    bool preRender(qor::XyType<float> translation, qor::XyType<float> scale);
    // The renderer's text state of a public style.
    static renderer::IFontRenderer::TTextState getRenderTextState(qor::TextState style);
    // True for the thirteen colour formats a texture may have.
    static bool IsKnownColorFormat(int format);

private:
    // The canvas is still on the screen whose renderer this object draws with.
    bool RendererAlive() const;

    std::shared_ptr<qor::Canvas> m_canvas;
    renderer::IRenderer* m_renderer; // the screen's, not owned
    CStreamingRenderer m_streaming;
};

} // namespace qorImpl
