#pragma once
// CLayerPolygon: the filled polygons of a custom layer (foreign databases, map overlays, marker
// collections), drawn into the tile textures from the data provider of its customization, which
// adjusts the polygon style per layer and per item. One polygon buffer per tile.
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerPolygon : public IRenderLayer {
public:
    // The customization is not owned and must outlive the layer.
    CLayerPolygon(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                  PrimitivesRenderer* primitives, MapOperations* operations, const ILayerCustomization& customization,
                  pz::vector<IStyleContainer*>* styles);

    // The component's Render(0); the other arguments are not used.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // The customization's PrepareRendering with the layer's renderer.
    void UpdateLayerDataFromStyle() override;
    int GetLayerType() const override { return 1; }
    bool IsSelectable() const override { return true; }

    const ILayerCustomization* GetCustomization() const { return m_pCustomization; }

private:
    const ILayerCustomization* m_pCustomization;
};
