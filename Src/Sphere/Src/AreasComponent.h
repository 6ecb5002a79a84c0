#pragma once
// CVBOAreas: the area component of one tile: its fill buffers in style order, one buffer of
// outlines turned into polygons and its line buffers; and CStashAreas, its stash. Private to the
// area layer.
#include <DataProvider/AreaDataProvider.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/PrimitiveBuffer.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>

class CLayerAreas;
class CMapTexture;
class CMarginPointsCreator;

// The planned size of one buffer.
struct TBufferInfo {
    int32 vertices = 0;
    int32 indices = 0;
};
// (dedicated to one style, size) per buffer, in buffer order.
using TBufferSizes = pz::vector<pz::pair<bool, TBufferInfo>>;

// Which buffer each area of a tile goes to and how big each buffer is, before any is filled.
struct TAreaPlan {
    // The two records of one style as the plan read them.
    struct TLook {
        TLineProperties line;
        TPolygonProperties polygon;
    };
    struct TRecord {
        dp::CAreaDataProvider::CAreaTile::CAreaData* area;
        size_t look;   // into looks
        size_t buffer; // into the polygon or the line buffers, by the area's kind
    };
    pz::vector<pz::shared_ptr<PrimitiveBufferPolygon>> polygons;
    pz::vector<pz::shared_ptr<PrimitiveBufferPolyLine>> lines;
    pz::shared_ptr<PrimitiveBufferPolygon> outlines; // null when no style asks for outlines
    TBufferSizes vPolygonsSizes, vPolyLinesSizes;
    pz::vector<TLook> looks;
    pz::vector<TRecord> records;
};

class CVBOAreas : public IGraphicComponent, public renderer::IRenderingListener {
public:
    using TPolygonBuffers = pz::vector<pz::shared_ptr<PrimitiveBufferPolygon>>;
    using TPolyLineBuffers = pz::vector<pz::shared_ptr<PrimitiveBufferPolyLine>>;

    // Registers with the renderer's listeners.
    CVBOAreas(renderer::IRenderer* renderer, const pz::Envelope<int>& tileRect);
    // Unregisters and deletes the GPU objects of every set-up buffer.
    ~CVBOAreas() override;

    void Upload() override { (void)UploadBuffers(); }
    // With a tile: loads every set-up buffer, window (0, 0, 1, 1), true when one loaded. Through
    // a fallback: the window of this tile in the fallback's tile, true on the first such upload
    // after construction or release only.
    bool UploadBuffers();
    void Release(bool releaseGpu) override;
    // Fills the component's attribute map with the area's "Geometry Type" and "Name" and asks the
    // layer's filter of the style.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int position, IStyleContainer* style, IRenderLayer* layer) override;
    void CreateBuffers() override { (void)BuildBuffers(); }
    // False without a tile or when already built; true otherwise, also for a tile without areas
    // of the layer's classes (then nothing is kept and a later call builds again). Worker thread.
    bool BuildBuffers();
    // The plan of the tile's areas at zoom z: every style that applies and has areas of its class
    // plans one fill buffer and one line buffer; the areas that fail their filter are left out.
    void PlanBuffers(CLayerAreas& layer, dp::CAreaDataProvider::CAreaTile& areas, int z, TAreaPlan& plan);
    // Outlines, then fills, then lines, of the fallback when one is attached; the pass is ignored.
    void Render(int pass) override;
    // This tile's own lines drawn into the texture of target, an edge neighbour of the same size.
    void RenderLinesInto(const pz::Envelope<int>& target);
    // Area names are collected by the area-name layer, not per component.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*) override {}
    // The buffers' GL objects died with the context: forget them and build again.
    void ContextReset() override { Release(false); }

    // Never changed: a component holds no GL buffers of its own.
    int32 m_nVBOId = -1;
    int32 m_nIndexId = -1;
    // The part of the drawn buffers' tile that fills this tile; all 0 until the first upload.
    pz::Envelope<float> m_texCoordinate;
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr; // not owned; set by the stash
    CMapTexture* m_pMapTexture = nullptr;                   // not owned; set by the stash
    TPolygonBuffers m_vPrimitivePolygons;
    pz::shared_ptr<PrimitiveBufferPolygon> m_pPrimitiveOutlines; // null when no style asks for outlines
    TPolyLineBuffers m_vPrimitivePolyLines;
    bool m_bFallbackWindowSet = false;

private:
    void RenderLines(const TPolyLineBuffers& lines, CMapTexture* atlas);
};

// Hands the component the map operations' margin points creator and line-pattern atlas.
class CStashAreas : public CLineStash<CVBOAreas> {
public:
    using CLineStash<CVBOAreas>::CLineStash;
};
