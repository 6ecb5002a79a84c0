#pragma once
// CRasterLayerTexture: the component of an image layer for one tile: one GL texture taken from
// the framebuffer pool, or, while the tile's image is missing, the matching part of an
// ancestor's texture. Base of the weather and wind-particle components.
#include <Platform/Math/Vectors/Vector3.h>
#include <Sphere/Layers/GraphicComponent.h>

class CSphere;
class NCFBOPoolMgr;

class CRasterLayerTexture : public IGraphicComponent {
public:
    static constexpr uint32 kINVALID_ID = 0xFFFFFFFF;
    static constexpr uint32 kNoTexture = kINVALID_ID;

    // No texture, an all-zero rectangle and no pool manager yet.
    CRasterLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);
    // Gives a still-held texture back to the pool.
    ~CRasterLayerTexture() override;

    void Upload() override { (void)UploadTexture(); }
    // Render thread. With a tile of its own: fills the texture (true when a new one was filled)
    // and takes the tile's rectangle. Otherwise takes the part of the parent's rectangle that
    // covers this tile and answers false.
    bool UploadTexture();
    // Gives the texture back to the pool when releaseGpu is set; always forgets it.
    void Release(bool releaseGpu) override;
    // Nothing is built on the workers.
    void CreateBuffers() override {}
    // Draws the texture (the parent's while one is attached) over the bound render target; pass
    // 0 is the render-to-texture pass.
    void Render(int pass) override;
    // Creates and fills the texture from the tile's image; false when one is already held or
    // the image depth has no texture format.
    virtual bool UploadData();
    // Creates nothing: a parent-backed component draws the parent's texture.
    virtual void UploadDataFromParent();

    // The pool the upload takes its texture from; not owned.
    void SetFBOPoolMgr(NCFBOPoolMgr* pool) { m_pFBOPoolMgr = pool; }
    pz::Envelope<float>* GetTextCoord() { return &m_texCoords; }

    // Gives a pool texture back when giveBack is set and one is held; always forgets it. Shared
    // by the components that take their textures from the pool.
    static void ReleasePoolTexture(NCFBOPoolMgr* pool, uint32& texture, bool giveBack);
    // The part (left, top, right, bottom) of the parent rectangle that a tile lvlDiff levels
    // below it covers, at (column, row) of its level. Columns count from the rectangle's left,
    // rows from its bottom; a negative lvlDiff answers the whole rectangle.
    static pz::Envelope<float> SubRectangle(const pz::Envelope<float>& parent, int lvlDiff, uint32 column, uint32 row);
    // The tile's mesh of grid x grid cells on the globe, height (1/32 m) up and relative to centre
    // when one is given, into a vertex and an index buffer (render thread); false, the ids
    // untouched, when no mesh resulted.
    bool MakeTileMesh(CSphere* sphere, int grid, int height, pz::Vec3<double>* centre, int& vertexBuffer,
                      int& indexBuffer, int& indexCount);
    // Draws such a mesh as a triangle list: positions on attribute 0, texture coordinates on 1.
    void DrawTileMesh(int vertexBuffer, int indexBuffer, int indexCount);

    uint32 m_nTextureId = kINVALID_ID;
    bool m_bRedraw = false; // the weather component's
    pz::Envelope<float> m_texCoords; // left, top, right, bottom
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr; // not owned
};
