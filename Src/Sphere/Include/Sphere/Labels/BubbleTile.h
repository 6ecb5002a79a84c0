#pragma once
// CBubbleTile: the per-tile component of a bubble layer. It only carries its tile's items to the
// label collector; nothing is built, uploaded or drawn.
#include <Sphere/Layers/GraphicComponent.h>

class CBubbleTile : public IGraphicComponent {
public:
    CBubbleTile(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope) : IGraphicComponent(renderer, envelope) {}
    void Upload() override {}
    void CreateBuffers() override {}
    void Render(int pass) override { (void)pass; }
    // With a data tile: its layer's collector, told whether the tile lies wholly in the frustum.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                              NCLabeller* labeller) override;
};
