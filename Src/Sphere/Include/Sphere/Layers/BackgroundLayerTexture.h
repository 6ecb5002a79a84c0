#pragma once
// CBackgroundLayerTexture: the component of the background layer for one tile. The layer has
// no data, so the component carries a placeholder tile of its own from the start, never takes a
// texture and only clears the tile's render target with the style's background colour.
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
    ~CBackgroundLayerTexture() override;

    void Upload() override {}
    // As CRasterLayerTexture::Release; a background component never holds a texture.
    void Release(bool releaseGpu) override;
    void CreateBuffers() override {}
    void UploadData() {}
    // Clears the bound render target with style property 10 of node 20/21/22 of the layer's
    // first style at the view's zoom; skips the clear when the style or a node is missing.
    void Render(int pass) override;

    void SetFBOPoolMgr(NCFBOPoolMgr* pool) { m_pFBOPoolMgr = pool; }
    pz::Envelope<float>* GetTextCoord() { return &m_texCoords; }

    uint32 m_textureId = kNoTexture;
    pz::Envelope<float> m_texCoords;       // all 0
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr; // not owned
};
