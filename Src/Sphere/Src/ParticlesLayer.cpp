#include <Sphere/Layers/ParticlesLayer.h>

#include <Sphere/Layers/LayerStashes.h>

ParticlesLayer::ParticlesLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                               PrimitivesRenderer* primitives, MapOperations* operations,
                               pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<ParticlesTextureLayerStash>(globe, renderer, operations);
}

void ParticlesLayer::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*,
                                     TRenderBufferData*)
{
}
