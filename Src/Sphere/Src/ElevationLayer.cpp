#include <Sphere/Layers/ElevationLayer.h>

#include <Sphere/Layers/LayerStashes.h>

CLayerElevation::CLayerElevation(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashElevation>(globe, renderer, operations);
}

void CLayerElevation::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*,
                                      TRenderBufferData*)
{
}

bool CLayerElevation::GetAABox(uint64, int& minimum, int& maximum, uint64&)
{
    minimum = 0;
    maximum = 0;
    return false;
}

int CLayerElevation::GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool) { return 0; }

int CLayerElevation::GetElevationOnPointLocalCache(const pz::Vec2<int>&, eElevationOnPointMode) { return 0; }

int CLayerElevation::GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*,
                                        double)
{
    return 0;
}

CHillshadeLayer::CHillshadeLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashElevation>(globe, renderer, operations);
}

void CHillshadeLayer::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*,
                                      TRenderBufferData*)
{
}

CLayerElevationTex::CLayerElevationTex(CSphere* globe, renderer::IRenderer* renderer,
                                       CSphereDataCameraSpecific* viewState, PrimitivesRenderer* primitives,
                                       MapOperations* operations, pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashElevation>(globe, renderer, operations);
}

void CLayerElevationTex::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*,
                                         TRenderBufferData*)
{
}
