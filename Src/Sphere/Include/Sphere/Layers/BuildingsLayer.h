#pragma once
// The buildings layer: per tile one CVBOBuildings holding either extruded volumes standing on the
// terrain (or flat roof footprints with outlines) drawn on screen, or flat polygons drawn into the
// tile texture. Volumes are shaded by a 16 x 256 gradient texture the layer makes from the style.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/RenderLayer.h>

#include <atomic>

class CMapTexture;
class PrimitiveBufferPolygon;
namespace dp {
class CBuildingDataProvider;
}

class CLayerBuildings;

class CVBOBuildings : public IGraphicComponent, public renderer::IRenderingListener {
public:
    using TChunks = pz::vector<pz::pair<int, int>>;
    // Vertex slots one chunk addresses with 16-bit indices.
    static constexpr int kChunkSlots = 0xFFFF;
    // Growth steps of the CPU arrays, in floats and in indices.
    static constexpr int kFloatStep = 0x40000;
    static constexpr int kIndexStep = 0x20000;

    CVBOBuildings(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);
    ~CVBOBuildings() override;

    // Drawing mode 1: GPU buffers from the CPU arrays; mode 2: the polygon buffer. A component drawn
    // through its fallback uploads nothing.
    void Upload() override;
    bool UploadData();
    void Release(bool releaseGpu) override;
    // False when there is no tile or the buffers exist already (worker thread).
    void CreateBuffers() override { BuildBuffers(); }
    bool BuildBuffers();
    void Render(int pass) override;
    void ContextReset() override;
    void ReleaseBuffers(bool deleteGpu);

    // Lowest terrain height (1/32 m) under the box, spread the highest minus it; -1 and 0 when no
    // sample has a value, 0 and 0 in a 2D view.
    int GetAltitude(const pz::Envelope<int>& box, int& spread);

    void SetMapTexture(CMapTexture* atlas) { m_pMapTexture = atlas; }
    void SetSphere(CSphere* sphere) { m_pSphere = sphere; }
    int GetVBOID() const { return m_vertexBuffer; }
    int GetIndexID(bool outline) const { return outline ? m_outlineBuffer : m_indexBuffer; }
    int GetIndexSize(bool outline) const { return outline ? m_outlineUsed : m_indicesUsed; }
    const TChunks& GetVBOChunks() const { return m_volumeChunks; }
    const TChunks& GetFlatChunks() const { return m_flatChunks; }
    // Per chunk the first outline index (the outline pass draws exactly its chunk's pairs).
    const pz::vector<int>& GetOutlineChunks() const { return m_outlineChunks; }
    PrimitiveBufferPolygon* GetPrimitivePolygonBuffer() const { return m_pPolygonBuffer.get(); }
    bool IsFlat() const { return m_bFlat; }
    const pz::Vec3<double>& GetTileCentre() const { return m_tileCentre; }
    const pz::Envelope<float>& GetTextureRect() const { return m_textureRect; }
    // The CPU arrays until upload.
    const pz::vector<float>& GetVertexData() const { return m_vertices; }
    const pz::vector<unsigned short>& GetIndexData(bool outline) const { return outline ? m_outlines : m_indices; }
    int GetFloatsUsed() const { return m_floatsUsed; }

    // Strip to triangle list of flat footprints: windows of three roof indices, pairwise different,
    // odd windows reversed; appends to out.
    static void StripToTriangles(const uint16* strip, int count, pz::vector<unsigned short>& out);

private:
    CLayerBuildings* Layer() const;
    bool BuildPolygons();
    bool Is3D() const;
    void DrawChunks(int pass);

    int m_vertexBuffer = -1;
    int m_indexBuffer = -1;
    int m_outlineBuffer = -1;
    CSphere* m_pSphere = nullptr; // not owned
    pz::vector<float> m_vertices;
    int m_verticesCapacity = 0;
    pz::vector<unsigned short> m_indices;
    int m_indicesCapacity = 0;
    pz::vector<unsigned short> m_outlines;
    int m_outlinesCapacity = 0;
    int m_floatsUsed = 0;
    int m_indicesUsed = 0;
    int m_outlineUsed = 0;
    bool m_bFlat = false;
    pz::Vec3<double> m_tileCentre;
    TChunks m_volumeChunks;
    TChunks m_flatChunks;
    pz::vector<int> m_outlineChunks;
    pz::Envelope<float> m_textureRect;
    CMapTexture* m_pMapTexture = nullptr; // not owned
    pz::shared_ptr<PrimitiveBufferPolygon> m_pPolygonBuffer;
};

class CStashBuildings : public CGraphicStash<CVBOBuildings> {
public:
    using CGraphicStash<CVBOBuildings>::CGraphicStash;
    // Gives the component the globe and the line-pattern atlas.
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
};

class CLayerBuildings : public IRenderLayer, public renderer::IRenderingListener {
public:
    enum EDrawingMode : int32 { eModeUndecided = 0, eModeVolumes = 1, eModeTexture = 2 };

    CLayerBuildings(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    ~CLayerBuildings() override;

    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>& drawn, C3DCameraView* view,
                        Camera* camera) override;
    // 1 while the flat flag is set: the globe then rebuilds the tiles on a zoom change.
    int GetLayerType() const override { return m_bFlat.load() ? 1 : 0; }
    void ContextReset() override { m_buildingTexture = 0; }
    // Builds the gradient texture when the key changed and makes it active; false when the load failed.
    bool LoadBuildingTexture();

    // The style's colour and opacity at the view's zoom, and the key they make.
    uint32 ComputeTextureKey(uint32* colour = nullptr) const;
    // The 16 x 256 gradient pixels of a colour and key (row 0 the roof).
    static void FillGradient(uint32 colour, pz::vector<uint32>& pixels);
    // Alpha of gradient row r.
    static int GradientAlpha(int row);

    // Decided once, by the first build: both read and changed by concurrent first builds.
    // Returns whether this build is flat.
    bool ChooseMode(bool is3D, bool clipped);
    int GetDrawingMode() const { return m_drawingMode.load(); }
    bool IsFlat() const { return m_bFlat.load(); }
    // The view's switch between flat and 3D buildings; the components must be built again after it.
    void SetFlat(bool flat) { m_bFlat.store(flat); }
    uint32 GetBuildingTexture() const { return m_buildingTexture; }
    uint32 GetTextureKey() const { return m_textureKey; }
    pz::ThreadSync& GetFilterLock() { return m_filterLock; }

private:
    uint32 m_buildingTexture = 0;
    uint32 m_textureKey = 0;
    std::atomic<bool> m_bFlat{false};
    std::atomic<int32> m_drawingMode{eModeUndecided};
    renderer::IRenderer* m_pListenRenderer = nullptr; // not owned
    pz::ThreadSync m_filterLock;
};
