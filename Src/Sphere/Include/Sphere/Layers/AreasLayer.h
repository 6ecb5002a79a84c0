#pragma once
// CLayerAreas: the map's areas drawn into the tile textures: fills (plain or patterned), the
// outlines of opaque areas and the line-shaped areas, from the area provider's tiles and one
// style container per area class. It keeps the line and polygon style of every container per
// zoom level and one repeating pattern texture per style icon.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Threads/ThreadSync.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Labels/AreasLabelCollector.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerAreas : public IRenderLayerWithTexture, public renderer::IRenderingListener {
public:
    template <class R> using TLevels = pz::map<int32, R>;
    template <class R> using TCache = pz::map<IStyleContainer*, TLevels<R>>;

    CLayerAreas(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    // Deletes the pattern textures: call on the render thread.
    ~CLayerAreas() override;

    // A new collector with an empty attribute map, once per view.
    static pz::shared_ptr<AreasLabelCollector> ProduceLabelsCollector();

    // The component's Render(0); the other arguments are not used.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // Fills both caches for the view's zoom level and resolves the fill patterns' textures.
    void UpdateLayerDataFromStyle() override;
    int GetLayerType() const override { return 1; }
    // Empties both caches; the pattern textures stay.
    void CleanCachedLayerProperties() override;
    // The GL context was lost: the texture ids are stale, so the textures and the cache entries
    // that name them are forgotten and made again at the next update.
    void ContextReset() override;

    // Copies of the style's two records at zoom, taken under the lock; false (records as the
    // caller gave them) when the zoom has no entries yet.
    bool GetCachedProperties(IStyleContainer* style, int zoom, TLineProperties& line, TPolygonProperties& polygon);
    // Serialises the filter checks of the layer's tiles and guards the caches (recursive).
    pz::ThreadSync& GetLock() { return m_syncFilter; }

private:
    TCache<TLineProperties> m_mapLineProperties;
    TCache<TPolygonProperties> m_mapPolygonProperties;
    pz::ThreadSync m_syncFilter;
};
