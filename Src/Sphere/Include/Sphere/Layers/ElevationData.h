#pragma once
// CElevationData: the component of an elevation layer for one tile. From its own elevation tile,
// or the one of a coarser parent, it makes the height texture (16-bit samples packed into RGB),
// the normal map ("shadow") rendered from its height texture and its four edge neighbours', the
// terrain grid for the tile mesh and the tile boxes it reports to its layer. Its textures and
// framebuffer come from the pool; a lost GL context makes it forget them.
#include <DataProvider/ElevationDataProvider.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Renderer/RenderingListener.h>
#include <Sphere/IMesh3DCallback.h>
#include <Sphere/Layers/GraphicComponent.h>

class NCFBOPoolMgr;
class CProgram_NormalShader;
class CElevationData;

// What the normal-map pass of one tile reads: the program, and the components whose height
// textures feed its samplers 0 (the tile or the parent holding its data), 1 left (column - 1),
// 2 top (row + 1), 3 right (column + 1) and 4 bottom (row - 1). A neighbour that died is missing.
struct TElevationRenderData {
    static constexpr int kTiles = 5;
    CProgram_NormalShader* pNormalProgram = nullptr; // not owned
    pz::weak_ptr<CElevationData> tiles[kTiles];
};

class CElevationData : public IElevationComponent, public IMesh3DCallback, public renderer::IRenderingListener {
public:
    static constexpr uint32 kNoObject = 0xFFFFFFFF;

    // No textures, framebuffer or pool; registers with the renderer.
    CElevationData(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);
    // Unregisters and gives every pool object back.
    ~CElevationData() override;

    // The height texture and texture rectangle (UploadTile).
    void Upload() override { UploadTile(); }
    // With own data: the height texture and the rectangle of its texel centres; true when a texture
    // was made. Without: the part of the parent's rectangle this tile covers; false.
    bool UploadTile();
    // Makes and fills the height texture if there is none; true when it made one. A tile with
    // fewer than 2 samples a side gets none: its normals would divide by zero.
    bool UploadData();
    // Takes a size x size shadow framebuffer from the pool, handing back the one held.
    void CreateFramebuffer(const int& size);
    // Renders the normal map into the bound shadow framebuffer and viewport.
    void CreateShadow(TElevationRenderData* data);
    // True while there is no normal map to shade from.
    bool RecreateShadow(TElevationRenderData* data) const;
    void ReleaseShadow();
    // Reports the tile box of a tile with own data to the layer.
    void CreateBuffers() override;
    // Draws the texture rectangle over the whole viewport; program, texture and blending are the
    // caller's.
    void Render(int pass) override;
    // The own tile's grid, or one derived from the parent's (rebuilt on every call); empty with the
    // division untouched when there is no grid to give.
    pz::shared_ptr<int[]> GetElevationGrid(int& division) override;
    int GetOriginalDivision() override { return m_nReportedDivision; }
    // Reports the box of a grid derived for tileId, unless the parent lies at level 6 or coarser.
    void MeshCallbackParent(uint64 tileId, uint64 parentId, int32* heights, int division) override;
    // Gives the height texture back when releaseGpu is set (else forgets it) and the shadow
    // framebuffer in any case.
    void Release(bool releaseGpu) override;
    // The context died with every GL object: forget them all, hand nothing back.
    void ContextReset() override;

    // The height-texture rectangle (left s0, top t0, right s1, bottom t1) for the scalar layer.
    pz::Envelope<float> ComputeTextureCoordsForScalarTexture() const;
    // (N, N); the getters below answer 0 (after an assertion) for a component without own data.
    pz::Vec2<int> GetHeightTextureSize();
    int32 GetDataPrecision() const;
    int GetMinElevation() const;
    int GetMaxElevation() const;
    uint32 GetHeightTexture() const { return m_nHeightTexture; }
    uint32 GetShadowTexture() const { return m_nShadowTexture; }
    uint32 GetShadowFramebuffer() const { return m_nShadowFramebuffer; }
    // s0, t0, s1, t1 of the part of the height and shadow textures that covers this tile.
    const float* GetTextureCoords() const { return m_texCoords; }
    TElevationRenderData* GetRenderData() { return &m_renderData; }
    void SetFBOPoolMgr(NCFBOPoolMgr* pool) { m_pFBOPoolMgr = pool; }
    NCFBOPoolMgr* GetFBOPoolMgr() const { return m_pFBOPoolMgr; }

    // The elevation tile this component holds, null when it borrows its parent's.
    const dp::CElevationDataProvider::CElevationTile* GetDataTile() const;
    // 1.0 from level 10: finer tiles get their full relief.
    static float LevelEnhance(uint32 level);

    pz::Vec2<int> m_textureSize; // 0 until first asked
    uint32 m_nHeightTexture = kNoObject;
    uint32 m_nShadowFramebuffer = kNoObject;
    uint32 m_nShadowTexture = kNoObject;
    float m_texCoords[4] = {0, 0, 0, 0};
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr; // not owned
    pz::shared_ptr<int[]> m_derivedGrid;
    int32 m_nReportedDivision = 0;
    TElevationRenderData m_renderData;

private:
    CElevationData* Parent() const;
    void AddTileBox(uint64 tileId, int minimum, int maximum) const;
};
