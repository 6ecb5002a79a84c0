#pragma once
// CBubbleTile: the per-tile component of a bubble layer. It only carries its tile's items to the
// label collector; nothing is built, uploaded or drawn. The label placement fills it in.
#include <Sphere/Layers/GraphicComponent.h>

class CBubbleTile : public IGraphicComponent {
public:
    CBubbleTile(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope) : IGraphicComponent(renderer, envelope) {}
    void Upload() override {}
    void CreateBuffers() override {}
    void Render(int pass) override { (void)pass; }
};
