#pragma once
// The wind layer: its tiles are drawn into one screen-sized wind image, over which its particle
// simulation moves and draws the particles once per frame; the image itself is never shown.
#include <Platform/Math/Vectors/Vector2.h>
#include <Sphere/Layers/RenderLayer.h>

class ParticleMovement;

class ParticlesLayer : public IRenderLayer {
public:
    ParticlesLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                   PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    // Deletes the simulation and gives the wind framebuffer back (render thread).
    ~ParticlesLayer() override;
    // Wind tiles add nothing to the tile textures.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // One visible wind tile into the wind image, which follows the viewport's size.
    void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>& drawn,
                        C3DCameraView* view, Camera* camera) override;
    // After every tile: the particles over the wind image into the active framebuffer, then the
    // image cleared and another frame asked for. Nothing before the first tile.
    void PostRenderOnScreen(C3DCameraView* view, Camera* camera) override;

    // The geographic box the screen shows, from the engine coordinates of the corners
    // A = (W, H), B = (0, 0), D = (W, 0), C = (0, H) and the centre E. Raw longitudes: the
    // 180-degree meridian gets no special handling.
    static void GeoBox(const pz::Vec2<int>& a, const pz::Vec2<int>& b, const pz::Vec2<int>& c,
                       const pz::Vec2<int>& d, const pz::Vec2<int>& e, double altitudeMeters, pz::Vec2<int>& min,
                       pz::Vec2<int>& max);

    ParticleMovement* m_pParticleMovement = nullptr;
    pz::Vec2<int> m_viewportSize{-1, -1};         // of the wind framebuffer; none at first
    int m_nWindFramebufferId = -1;
    int m_nWindTextureId = -1;
};
