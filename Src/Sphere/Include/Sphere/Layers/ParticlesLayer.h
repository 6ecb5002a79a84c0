#pragma once
// The wind layer: particles moved over the wind provider's tiles. It makes its stash on
// construction; its drawing is the weather subsystem's and still neutral.
#include <Sphere/Layers/RenderLayer.h>

class ParticlesLayer : public IRenderLayer {
public:
    ParticlesLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                   PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;

    // The geographic box the screen shows, from the engine coordinates of the corners
    // A = (W, H), B = (0, 0), D = (W, 0), C = (0, H) and the centre E. Raw longitudes: the
    // 180-degree meridian gets no special handling.
    static void GeoBox(const pz::Vec2<int>& a, const pz::Vec2<int>& b, const pz::Vec2<int>& c,
                       const pz::Vec2<int>& d, const pz::Vec2<int>& e, double altitudeMeters, pz::Vec2<int>& min,
                       pz::Vec2<int>& max);
};
