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
};
