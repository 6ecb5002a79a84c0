// The raster component's construction and the return of its pool texture.
#include <Sphere/Layers/RasterLayerTexture.h>

#include <Sphere/FBOPoolMgr.h>

CRasterLayerTexture::CRasterLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IGraphicComponent(renderer, envelope)
{
}

void CRasterLayerTexture::Release(bool releaseGpu) { ReleasePoolTexture(m_pFBOPoolMgr, m_textureId, releaseGpu); }

void CRasterLayerTexture::ReleasePoolTexture(NCFBOPoolMgr* pool, uint32& texture, bool giveBack)
{
    if (giveBack && texture != kNoTexture && pool)
        pool->ReleaseTexture(texture);
    texture = kNoTexture;
}
