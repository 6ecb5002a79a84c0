#pragma once
// The image layers over a tile provider's pictures: the raster imagery layer, the background
// layer (its fill, no data) and the weather layer (CLayerCustom, drawn over an optional elevation
// texture companion). Each makes its stash on construction; the factory then gives the stash its
// provider and view. The raster and background layers draw each component into its tile's
// render target; the weather layer's drawing is still neutral.
#include <DataProvider/DataProviderTypes.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerElevationTex;

class CLayerRaster : public IRenderLayer {
public:
    CLayerRaster(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                 PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
};

class CBackgroundLayer : public IRenderLayer {
public:
    CBackgroundLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                     PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
};

class CLayerCustom : public IRenderLayer {
public:
    // companion: the elevation texture layer the weather is drawn over; may be null, not owned.
    CLayerCustom(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                 dp::TSourceId source, dp::TParamId param, PrimitivesRenderer* primitives, MapOperations* operations,
                 pz::vector<IStyleContainer*>* styles, CLayerElevationTex* companion);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;

    dp::TSourceId m_sourceId;
    dp::TParamId m_paramId;
    CLayerElevationTex* m_pElevationTexLayer; // not owned
};
