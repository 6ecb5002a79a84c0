#pragma once
// CLayerLinks: the road network drawn into the tile textures, in three steps (casings, fills,
// elevated links), each with the roads of the four neighbouring tiles from level 13 on so that
// wide roads continue across tile edges. It keeps the line style of every style container per
// zoom level and one repeating pattern texture per style icon.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Threads/ThreadSync.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Labels/LinksLabelsCollector.h>
#include <Sphere/Labels/RoadShieldsCollector.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerLinks : public IRenderLayerWithTexture, public renderer::IRenderingListener {
public:
    // 0 casings of ordinary buffers, 1 their fills, 2 elevated links (casing, then fill, each).
    enum TDrawStep : int { eStepOuter = 0, eStepInner = 1, eStepMixed = 2 };
    using TLevelProperties = pz::map<int, TLineProperties>;
    using TPropertiesCache = pz::map<IStyleContainer*, TLevelProperties>;

    CLayerLinks(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    // Deletes the pattern textures: call on the render thread.
    ~CLayerLinks() override;

    static pz::shared_ptr<LinksLabelsCollector> ProduceStreetsLabelsCollector();
    static pz::shared_ptr<RoadShieldsCollector> ProduceShieldsLabelsCollector();

    // The three steps in order; size and data are not used.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // Fills the cache for the view's zoom level: line style and pattern texture of every container.
    void UpdateLayerDataFromStyle() override;
    int GetLayerType() const override { return 2; }
    // Empties the line-properties cache; the pattern textures stay.
    void CleanCachedLayerProperties() override;
    // The GL context was lost: the texture ids are stale, so the textures and the cache entries
    // that name them are forgotten and made again at the next update.
    void ContextReset() override;

    // One step of the tile and of its neighbours.
    void RenderTextureStep(const pz::shared_ptr<IGraphicComponent>& component, TDrawStep step, C3DCameraView* view);
    // Matrices mapping geometry of the source tile onto the window of the target tile texture.
    void PrepareTileMatrix(const pz::Envelope<int>& sourceEnvelope, const pz::Envelope<float>& window);
    // The layer's own line renderer; the argument is ignored.
    PrimitivePolyLineRenderer* GetStyleRenderer(int) { return &m_lineRenderer; }

    // A copy of the line style of style at zoom, taken under the lock; false when there is none.
    bool GetLineProperties(IStyleContainer* style, int zoom, TLineProperties& out);
    // The cache as it stands; hold GetLock() while reading it.
    const TPropertiesCache& GetLinePropertiesCache() const { return m_lineProperties; }
    // Guards the line-properties cache and the filter attribute map (recursive).
    pz::ThreadSync& GetLock() { return m_lock; }

private:
    PrimitivePolyLineRenderer m_lineRenderer;
    TPropertiesCache m_lineProperties;
    pz::ThreadSync m_lock;
};
