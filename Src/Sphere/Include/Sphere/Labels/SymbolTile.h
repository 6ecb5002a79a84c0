#pragma once
// CSymbolTile: the per-tile component of a symbol layer. It only carries its tile's items to the
// label collector; nothing is built, uploaded or drawn. The label placement fills it in.
#include <Sphere/Layers/GraphicComponent.h>

class CSymbolTile : public IGraphicComponent {
public:
    CSymbolTile(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope) : IGraphicComponent(renderer, envelope) {}
    void Upload() override {}
    void CreateBuffers() override {}
    void Render(int pass) override { (void)pass; }
};
