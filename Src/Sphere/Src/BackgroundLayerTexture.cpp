// The background component: its placeholder tile is made with it; drawing is one clear.
#include <Sphere/Layers/BackgroundLayerTexture.h>

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/RasterLayerTexture.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

CBackgroundLayerTexture::CBackgroundLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IGraphicComponent(renderer, envelope)
{
    m_tile = pz::shared_ptr<dp::ITile>(pz::make_shared<CBackgroundTile>());
}

CBackgroundLayerTexture::~CBackgroundLayerTexture()
{
    CRasterLayerTexture::ReleasePoolTexture(m_pFBOPoolMgr, m_textureId, true);
}

void CBackgroundLayerTexture::Release(bool releaseGpu)
{
    CRasterLayerTexture::ReleasePoolTexture(m_pFBOPoolMgr, m_textureId, releaseGpu);
}

void CBackgroundLayerTexture::Render(int)
{
    if (!m_pLayer)
        return;
    // Each lookup below can give null, and the chain stops at the first miss; without the
    // innermost node the colour buffer is left as it was.
    const pz::vector<IStyleContainer*>* styles = m_pLayer->GetStyles();
    if (!styles || styles->empty() || !styles->front())
        return;
    IStyleContainer* node = styles->front()->GetStyleAtId(20);
    node = node ? node->GetStyleAtId(21) : nullptr;
    node = node ? node->GetStyleAtId(22) : nullptr;
    if (!node)
        return;
    // Without per-camera state the colour stops are evaluated at zoom 0.
    const int zoom = m_pLayer->m_pCameraSpecific ? m_pLayer->m_pCameraSpecific->GetZoomLevel() : 0;
    // Set beforehand, so that the clear has a defined colour even if the stops write none.
    unsigned int colour = 0;
    IStyleContainer::ComputeColorUINT32ValueFromStops(colour, node, 10, zoom, 0);
    // The clear colour has to be in place before the clear, which overwrites what was drawn into
    // the colour buffer before it.
    m_pRenderer->SetClearColor(renderer::TColor(colour));
    m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    m_pRenderer->ClearColorBuffer();
}
