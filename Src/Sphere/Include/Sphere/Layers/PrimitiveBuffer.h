#pragma once
// Primitive buffers: client-side vertex and index stores that a layer component fills on its
// building thread and the render thread uploads in one step.
//
// PrimitiveBufferPolygon holds 20-byte vertices (x, y tile-local floats, RGBA word with red
// lowest, u, v) and 16-bit indices in chunks of at most 65,535 vertices; each chunk is drawn with
// its own vertex offset, its indices counting from its first vertex.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

#include <cstdint>

namespace renderer {
class IRenderer;
}
class CMapTexture;
class CMarginPointsCreator;
class PrimitiveDataPolygon;
struct PrealocatedBuffers;

class PrimitiveBuffer : public pzAlloc {
public:
    enum TKind : int { EKindPolyLine = 1, EKindPolygon = 2 };
    static constexpr uint32_t kNoBuffer = 0xFFFFFFFFu;

    virtual ~PrimitiveBuffer() = default;
    virtual void Setup(int vertexHint, int indexHint, PrealocatedBuffers* preallocated) = 0;
    virtual void EndSetup() = 0;

    int GetBufferKind() const { return m_nKind; }
    bool IsSetup() const { return m_bSetup; }

    uint32_t m_nVertexBuffer = kNoBuffer;
    uint32_t m_nIndexBuffer = kNoBuffer;
    uint32_t m_nSecondaryVertexBuffer = kNoBuffer;
    uint32_t m_nSecondaryIndexBuffer = kNoBuffer;

protected:
    explicit PrimitiveBuffer(int kind) : m_nKind(kind) {}
    bool m_bSetup = false;
    PrealocatedBuffers* m_pPreallocated = nullptr;
    int m_nKind;
};

class PrimitiveBufferPolygon : public PrimitiveBuffer {
public:
    static constexpr unsigned kFloatsPerVertex = 5;
    static constexpr unsigned kMaxChunkVertices = 65535;

    // First vertex (a vertex number) and first index of a chunk.
    struct TChunk {
        uint32_t firstVertex;
        uint32_t firstIndex;
    };

    PrimitiveBufferPolygon();
    ~PrimitiveBufferPolygon() override;
    PrimitiveBufferPolygon(const PrimitiveBufferPolygon&) = delete;
    PrimitiveBufferPolygon& operator=(const PrimitiveBufferPolygon&) = delete;

    void SetMapTexture(CMapTexture* atlas) { m_pMapTexture = atlas; }
    void SetMarginPointsCreator(CMarginPointsCreator* creator) { m_pMarginPoints = creator; }
    void SetRect(const pz::Envelope<int>& rect) { m_TileRect = rect; }
    void SetTextureID(unsigned id) { m_nTextureId = id; }
    void SetTexCoordinate(const pz::Envelope<float>& coords) { m_TexCoords = coords; }

    // A hint of -1 means 65,536 vertices and three indices per hinted vertex.
    void Setup(int vertexHint, int indexHint, PrealocatedBuffers* preallocated) override;
    void EndSetup() override {}

    // Appends the polygon's own triangles, or a fan when it has none. With a zero offset the
    // record's last point (the closing one) is not used. An index past the points written, or
    // more points than a chunk holds, rejects the polygon with nothing added; so does a refused
    // chunk record or storage growth.
    void AddPolygonToBuffer(PrimitiveDataPolygon* polygon, CMapTexture* atlas, pz::Envelope<int>* rect,
                            pz::Vec2<int> offset, bool absolute);
    // Appends the closed outline as a band of half-width width out.
    void AddAndConvertPolyLineToPolygonBuffer(PrimitiveDataPolygon* polygon, CMapTexture* atlas,
                                              pz::Envelope<int>* rect);

    // Creates the GPU buffers and frees the client storage; false without storage.
    bool LoadBufferToGPU(renderer::IRenderer* renderer);
    // After a lost context (deleteGpuBuffers false) the ids are only forgotten.
    void Release(renderer::IRenderer* renderer, bool deleteGpuBuffers);

    const pz::vector<TChunk>& GetVBOChunks() const { return m_Chunks; }
    unsigned GetIndexSize() const { return m_nIndexCount; }
    unsigned GetFloatsUsed() const { return m_nFloatsUsed; }
    const float* GetVertices() const { return m_pVertices; }
    const unsigned short* GetIndices() const { return m_pIndices; }
    unsigned GetVertexCapacity() const { return m_nFloatCapacity; }
    unsigned GetIndexCapacity() const { return m_nIndexCapacity; }
    const pz::Envelope<int>& GetTileRectangle() const { return m_TileRect; }
    const pz::Envelope<float>& GetTextureCoords() const { return m_TexCoords; }
    CMapTexture* GetMapTexture() const { return m_pMapTexture; }
    unsigned GetTextureID() const { return m_nTextureId; }
    // Not meaningful for polygons: logged, 0.
    unsigned GetStartIndex() const;
    unsigned GetStartVertex() const;

private:
    // False, with nothing changed, when the chunk list cannot take the new record.
    bool CloseChunk();
    bool Reserve(unsigned indices, unsigned floats);
    void FreeStorage();

    float* m_pVertices = nullptr;
    unsigned m_nFloatCapacity = 0;
    unsigned short* m_pIndices = nullptr;
    unsigned m_nIndexCapacity = 0;
    unsigned m_nFloatsUsed = 0;
    unsigned m_nIndexCount = 0;
    unsigned m_nChunkBase = 0;
    unsigned m_nChunkVertices = 0;
    CMarginPointsCreator* m_pMarginPoints = nullptr;
    TChunk m_Pending{0, 0};
    pz::Envelope<int> m_TileRect;
    pz::Envelope<float> m_TexCoords;
    pz::vector<TChunk> m_Chunks;
    CMapTexture* m_pMapTexture = nullptr;
    unsigned m_nTextureId = 0;
};
