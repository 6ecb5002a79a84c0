#pragma once
// CLayerNodes: a label-only layer of the map database (point symbols, street names, road
// shields, area and country names, by the collector the layer factory gives it). Its per-tile
// component CNodesTile builds and draws nothing: it hands its tile to the layer's collector.
#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/RenderLayer.h>

class CNodesTile : public IGraphicComponent {
public:
    using IGraphicComponent::IGraphicComponent;

    void Upload() override {}
    void Release(bool releaseGpu) override { (void)releaseGpu; }
    void CreateBuffers() override {}
    void Render(int pass) override { (void)pass; }
    // Worker pool: the tile's labels through the layer's collector; nothing without a tile.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                              NCLabeller* labeller) override;
    void UploadData() {}
};

class CStashNodes : public CGraphicStash<CNodesTile> {
public:
    using CGraphicStash<CNodesTile>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override { (void)component; }
};

class CLayerNodes : public IRenderLayer {
public:
    // The stash has no provider: the layer factory attaches the map database's.
    CLayerNodes(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles,
                pz::shared_ptr<ILabelCollector>& collector);

    // Renders the component's pass 0, which draws nothing for a nodes tile.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;

    // A new collector of point-symbol labels on every call.
    static pz::shared_ptr<ILabelCollector> ProduceNodesLabelsCollector();
    // A new collector of country names on every call.
    static pz::shared_ptr<ILabelCollector> ProduceCountryLabelsCollector();
};
