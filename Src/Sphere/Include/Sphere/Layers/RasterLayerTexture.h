#pragma once
// CRasterLayerTexture: the component of an image layer for one tile: one GL texture taken from
// the framebuffer pool, or, while the tile's image is missing, the matching part of an
// ancestor's texture. Base of the weather and wind-particle components. The raster layer
// completes the upload and the drawing.
#include <Sphere/Layers/GraphicComponent.h>

class NCFBOPoolMgr;

class CRasterLayerTexture : public IGraphicComponent {
public:
    static constexpr uint32 kNoTexture = 0xFFFFFFFF;

    // No texture and no pool manager yet.
    CRasterLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);

    void Upload() override {}
    // Gives the texture back to the pool when releaseGpu is set; always forgets it.
    void Release(bool releaseGpu) override;
    void CreateBuffers() override {}
    void Render(int pass) override { (void)pass; }

    // The pool the upload takes its texture from; not owned.
    void SetFBOPoolMgr(NCFBOPoolMgr* pool) { m_pFBOPoolMgr = pool; }

    // Gives a pool texture back when giveBack is set and one is held; always forgets it. Shared
    // by the components that take their textures from the pool.
    static void ReleasePoolTexture(NCFBOPoolMgr* pool, uint32& texture, bool giveBack);

    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
    uint32 m_textureId = kNoTexture;
};
