#pragma once
// ParticlesTLayerTexture: the component of the wind-particle layer for one tile. Its wind image
// (the parent's part of one while its own is missing) is resampled once into a 256 x 256 copy,
// which an 8 x 8 mesh over the tile draws into the layer's screen-sized wind image.
#include <Platform/Math/Vectors/Vector2.h>
#include <Sphere/Layers/RasterLayerTexture.h>

class CSphere;

class ParticlesTLayerTexture : public CRasterLayerTexture {
public:
    static constexpr int kCopySize = 256;
    static constexpr int kMeshGridSize = 8;

    ParticlesTLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
        : CRasterLayerTexture(renderer, envelope)
    {
    }
    // Deletes the mesh buffers and gives the copy back to the pool (render thread).
    ~ParticlesTLayerTexture() override;

    // Builds the tile mesh once, height (1/32 m) above the globe; the first argument is unused.
    void CreateMesh(int unused, CSphere* sphere, int height);
    // Draws the tile's wind into the current target through the copy; mode 2 draws nothing.
    void Render(int mode) override;
    // The source texture as a flat quad over the tile envelope; the points are unused.
    void Render(pz::Vec2<float> unusedA, pz::Vec2<float> unusedB);

    // The texture the tile's wind comes from now: the parent's while one is attached.
    uint32 SourceTexture() const;

    int m_nVertexBufferId = -1;
    int m_nIndexBufferId = -1;
    int m_nIndexCount = 0;
    int m_nMeshGridSize = 0;
    int m_nCopyFramebufferId = -1;
    int m_nCopyTextureId = -1;
    // The source the copy was drawn from: once the tile's own data or a newer field replaces it,
    // the copy is drawn again.
    uint32 m_nCopySourceId = kINVALID_ID;

private:
    void DrawCopy(uint32 source);
};
