#pragma once
// CLayerPolyline: the polylines of one data provider, drawn into the tile textures in an outer
// pass (full width, outer colour) and an inner pass (inner width, inner colour), each with the
// lines of the four edge neighbours so that wide lines continue across tile edges. Always made
// for a layer customization, which gives the provider and adjusts the look per level and item.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Threads/ThreadSync.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerPolyline : public IRenderLayerWithTexture, public renderer::IRenderingListener {
public:
    // The customization is not owned and must outlive the layer.
    CLayerPolyline(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                   PrimitivesRenderer* primitives, MapOperations* operations, const ILayerCustomization& customization,
                   pz::vector<IStyleContainer*>* styles);
    // Deletes the pattern textures it still owns: call on the render thread.
    ~CLayerPolyline() override;

    // Both passes; size and data are not used.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // Fills the cache entry of the view's zoom level from the first style container, then lets
    // the customization prepare its rendering.
    void UpdateLayerDataFromStyle() override;
    int GetLayerType() const override { return 2; }
    bool IsSelectable() const override { return true; }
    // Empties the line-properties cache; the pattern textures stay.
    void CleanCachedLayerProperties() override;
    // The GL context was lost: the pattern texture ids may now name another owner's texture, so
    // they are forgotten (with the cache entries holding them) and made again at the next update.
    void ContextReset() override;

    // One pass (0 outer, 1 inner) of the tile and of its neighbours.
    void RenderOutersToTexture(const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view);
    void RenderInnersToTexture(const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view);
    // Matrices mapping geometry of the source tile onto the window of the target tile texture.
    void PrepareTileMatrix(const pz::Envelope<int>& source, const pz::Envelope<float>& window);
    // The layer's own line renderer; its drawing does not use it.
    PrimitivePolyLineRenderer* GetStyleRenderer() { return &m_lineRenderer; }

    const ILayerCustomization& GetCustomization() const { return *m_pCustomization; }
    // A copy of the line look at zoom, taken under the lock; false when there is none.
    bool GetLineProperties(int zoom, TLineProperties& out);
    // Entries in the cache, read under the lock.
    size_t GetCachedLevelCount();

private:
    void RenderPass(const pz::shared_ptr<IGraphicComponent>& component, int pass);

    PrimitivePolyLineRenderer m_lineRenderer;
    const ILayerCustomization* m_pCustomization;
    pz::map<int, TLineProperties> m_lineProperties;
    pz::ThreadSync m_lock;
};
