#pragma once
// CustomTLayerTexture: the component of a weather (custom scalar data) layer for one tile: a
// data texture drawn through a palette shader into the tile texture, or, for the pressure
// contours, into a 512 x 512 image of its own that a mesh of the tile then puts on the globe. A
// lost GL context makes it forget every GL object it holds.
#include <Platform/Math/Vectors/Vector3.h>
#include <Renderer/RenderingListener.h>
#include <Sphere/Layers/RasterLayerTexture.h>

class C3DCameraView;
class CSphere;
class GenericShaderWithPalletAndAlpha;

class CustomTLayerTexture : public CRasterLayerTexture, public renderer::IRenderingListener {
public:
    static constexpr int kTileImageSize = 512;
    static constexpr int kMeshGridSize = 8;

    // As CRasterLayerTexture; no buffers, framebuffer or globe yet; registers with the renderer.
    CustomTLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);
    // Unregisters, gives back the tile framebuffer and deletes the mesh buffers (render thread).
    ~CustomTLayerTexture() override;
    // The context died with every GL object: forget the data texture, tile image and mesh, hand
    // nothing back; the next upload and pass make them anew.
    void ContextReset() override;

    // The data texture (the parent's while one is attached) through the active palette shader over
    // the whole viewport, with the terrain height texture of the tile on unit 4 when the layer has
    // an elevation companion. Pass 0 blends over the tile texture; nothing without a texture.
    void Render(int pass) override;
    // The contour path: redraws the tile image when needed and draws it on the mesh.
    void Render(GenericShaderWithPalletAndAlpha* shader, C3DCameraView* view, int paletteTexture);
    // Builds the 9 x 9 mesh around the tile centre once; altitude in 1/32 m.
    void CreateMesh(int unused, CSphere* unusedSphere, int altitude);
    // Blending on: add, source alpha over one minus source alpha, for colour and alpha alike.
    static void BlendOver(renderer::IRenderer* renderer);
    // A triangle strip of four client vertices (x, y, then four texture floats) into the two
    // attribute slots.
    static void DrawQuad(renderer::IRenderer* renderer, const float (&quad)[4][6], uint8 positionSlot,
                         uint8 texCoordSlot);
    // Not owned.
    void SetSphere(CSphere* sphere) { m_pSphere = sphere; }

    int m_nVertexBufferId = -1;
    int m_nIndexBufferId = -1;
    int m_nIndexCount = 0;
    int m_nMeshGridSize = 0;
    int m_nTileFramebufferId = -1;
    int m_nTileTextureId = -1;
    pz::Vec3<double> m_meshOrigin;
    CSphere* m_pSphere = nullptr;
};
