// The background component: its placeholder tile is made with it.
#include <Sphere/Layers/BackgroundLayerTexture.h>

#include <Sphere/Layers/RasterLayerTexture.h>

CBackgroundLayerTexture::CBackgroundLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IGraphicComponent(renderer, envelope)
{
    m_tile = pz::shared_ptr<dp::ITile>(pz::make_shared<CBackgroundTile>());
}

void CBackgroundLayerTexture::Release(bool releaseGpu)
{
    CRasterLayerTexture::ReleasePoolTexture(m_pFBOPoolMgr, m_textureId, releaseGpu);
}
