#pragma once
// CBackgroundLayerTexture: the component of the background layer for one tile. The layer has
// no data, so the component carries a placeholder tile of its own from the start and never
// takes a texture. The background layer completes the drawing.
#include <Sphere/Layers/GraphicComponent.h>

class NCFBOPoolMgr;

// The placeholder tile of background components: a data tile with nothing in it.
class CBackgroundTile : public dp::ITile {
public:
    // The component does not know its tile id when it is made; the placeholder needs none.
    CBackgroundTile() : dp::ITile(0) {}
    ~CBackgroundTile() override = default;
};

class CBackgroundLayerTexture : public IGraphicComponent {
public:
    static constexpr uint32 kNoTexture = 0xFFFFFFFF;

    // No texture, no pool manager, and a new CBackgroundTile as its tile.
    CBackgroundLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);

    void Upload() override {}
    // As CRasterLayerTexture::Release; a background component never holds a texture.
    void Release(bool releaseGpu) override;
    void CreateBuffers() override {}
    void UploadData() {}
    void Render(int pass) override { (void)pass; }

    void SetFBOPoolMgr(NCFBOPoolMgr* pool) { m_pFBOPoolMgr = pool; }

    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
    uint32 m_textureId = kNoTexture;
};
