/*
 * Gives a host callback a cleared, clipped rectangle of the renderer to draw in, and hands touches
 * to a touch controller with y turned over.
 */
#include <Sphere/SimpleView.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/TouchHandler.h>

#include <Renderer/IRenderer.h>

#include <cmath>

SimpleView::SimpleView(unsigned int id, float x, float y, float width, float height, renderer::IRenderer* renderer,
                       renderer::IFontRenderer* fontRenderer, int dpi, double pixelRatio, ISceneCore* scene)
    : View(x, y, width, height, scene), m_nId(id), m_pRenderer(renderer), m_pFontRenderer(fontRenderer),
      m_TouchController(pz::make_shared<CTouchController>(this, nullptr)), m_dTouchPixelRatio(pixelRatio)
{
    m_nDPI = dpi;
    m_dPixelRatio = pixelRatio;
    if (m_TouchController)
        m_TouchController->SetPixelFactor(m_dTouchPixelRatio);
}

SimpleView::~SimpleView()
{
    // The controller was given a raw pointer to this view, so it is released while the view's
    // members still exist.
    m_TouchController.reset();
    m_RenderCallback = {};
}

void SimpleView::RegisterTouchEventListener(ITouchControllerObserver* observer)
{
    if (m_TouchController)
        m_TouchController->RegisterTouchEventListener(observer);
}

void SimpleView::UnregisterTouchEventListener(ITouchControllerObserver* observer)
{
    if (m_TouchController)
        m_TouchController->UnregisterTouchEventListener(observer);
}

void SimpleView::Render()
{
    // Sizes below one pixel would be cut to 0 by the conversions that follow.
    if (m_fWidth < 1.0f || m_fHeight < 1.0f || !m_pRenderer)
        return;
    const int x = int(m_fX);
    const int y = int(m_fY);
    const int width = int(m_fWidth);
    const int height = int(m_fHeight);
    // Must come before ClearBuffers: a viewport does not limit a clear, so without scissors the
    // neighbouring views would be wiped.
    m_pRenderer->EnableScissors(x, y, width, height);
    m_pRenderer->SetViewport(x, y, width, height);
    m_pRenderer->SetClearColor(renderer::TColor(m_nBackgroundColor));
    m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    m_pRenderer->SetFlag(64);
    m_pRenderer->ClearBuffers();
    if (m_RenderCallback)
        m_RenderCallback(m_pRenderer, m_pFontRenderer);
    m_pRenderer->DisableScissors();
}

void SimpleView::ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y)
{
    if (m_TouchController)
        m_TouchController->OnNewInputEvent(event, pointerId, x, int(m_fHeight) - y);
}

int SimpleView::mm2pix(double millimetres) const { return MillimetresToPixels(millimetres); }

double SimpleView::pix2mm(int pixels) const { return PixelsToMillimetres(pixels); }
