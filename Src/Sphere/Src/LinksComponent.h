#pragma once
// CVBOLinks: the road component of one tile, its polyline buffers in drawing order (ordinary
// buffers in style order, then the mixed-rendering buffers of elevated links), and CStashLinks,
// its stash. Private to the road layer and its buffer builder.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>

#include "RoadFilterAttributes.h"

class CMapTexture;
class CMarginPointsCreator;
class FilterConditionCheck;

class CVBOLinks : public IGraphicComponent, public renderer::IRenderingListener {
public:
    using TBuffers = pz::vector<pz::shared_ptr<PrimitiveBufferPolyLine>>;

    // Registers with the renderer's listeners.
    CVBOLinks(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope);
    ~CVBOLinks() override;

    void Upload() override { (void)UploadBuffers(); }
    // With tile data: loads every buffer, window (0, 0, 1, 1), true when one loaded. Through a
    // fallback: only the window of this tile in the fallback's tile, false.
    bool UploadBuffers();
    void Release(bool releaseGpu) override;
    // Describes the link at index to the layer's filter attribute map and checks it against the
    // style's filter. The caller holds the layer's lock.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer) override;
    // Fills the empty buffer list from the tile's links (worker thread).
    void CreateBuffers() override;
    // One draw step of the buffers: the fallback's when there is one, else the own.
    void Render(int step) override;
    // Street labels are collected by the streets collector, not per component.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*) override {}
    // The buffers' GL objects died with the context: forget them and build again.
    void ContextReset() override { Release(false); }

    // The part of the data component's tile this tile covers; all 0 until the first upload.
    pz::Envelope<float> m_textureWindow;
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr; // not owned; set by the stash
    CMapTexture* m_pMapTexture = nullptr;                   // not owned; set by the stash
    TBuffers m_vPolylineBuffers;

private:
    CRoadFilterKeys m_filterKeys;
};

// Hands the component the map operations' margin points creator and line-pattern atlas.
class CStashLinks : public CLineStash<CVBOLinks> {
public:
    using CLineStash<CVBOLinks>::CLineStash;
};
