/*
 * Two layers that set themselves up through InitLayer and differ in the stash they create for
 * their data, CStashRaster or CStashBackground. Both draw into a tile's texture by handing the
 * work to the component and ignore the view and buffer arguments.
 */
#include <Sphere/Layers/RasterLayer.h>

#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/StashBackground.h>

CLayerRaster::CLayerRaster(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                           PrimitivesRenderer* primitives, MapOperations* operations,
                           pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashRaster>(globe, renderer, operations);
}

void CLayerRaster::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                   TRenderBufferData*)
{
    // A null component draws nothing. Pass 0 matters to CRasterLayerTexture::Render, which then
    // clears flag 0x01 before it draws.
    if (component)
        component->Render(0);
}

CBackgroundLayer::CBackgroundLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                   PrimitivesRenderer* primitives, MapOperations* operations,
                                   pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashBackground>(globe, renderer, operations);
}

void CBackgroundLayer::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                       TRenderBufferData*)
{
    if (component)
        component->Render(0);
}
