#pragma once
// Polyline buffers: roads, outlines and style polylines as two triangle-list meshes in one buffer,
// the outer mesh (casing, drawn first) and the inner mesh (fill, drawn on top), each with its own
// 16-bit chunks of at most 65,534 vertices. PrealocatedBuffers is client storage a layer keeps
// from tile to tile so that its buffers need not allocate per tile.
//
// A vertex is seven 32-bit little-endian words (28 bytes):
//
//   0      4      8        12     16     20           24           28
//   +------+------+--------+------+------+------------+------------+
//   |  x   |  y   | RGBA   |  u   |  v   | blur value | blur coord |
//   +------+------+--------+------+------+------------+------------+
//    floats, tile-local; the colour word has red in its lowest byte
//
// The blur coordinate is 0 and 1 on the two sides of the band and 10 on end-cap vertices; the
// blur value is the line's blur, or in the dash path over the pedestrian pattern the bottom of
// the pattern's rectangle in the atlas.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/PrimitiveBuffer.h>

#include <cstdint>

class PrimitiveDataPolyLine;

// Client arrays of one polyline buffer at a time; the record owns them and frees them when it
// goes. A buffer that outgrows them writes the grown arrays and capacities back here.
struct PrealocatedBuffers : public pzAlloc {
    PrealocatedBuffers() = default;
    ~PrealocatedBuffers();
    PrealocatedBuffers(const PrealocatedBuffers&) = delete;
    PrealocatedBuffers& operator=(const PrealocatedBuffers&) = delete;

    float* m_pOuterVertices = nullptr;
    unsigned m_nOuterVertexCapacity = 0; // floats
    unsigned short* m_pOuterIndices = nullptr;
    unsigned m_nOuterIndexCapacity = 0;
    float* m_pInnerVertices = nullptr;
    unsigned m_nInnerVertexCapacity = 0; // floats
    unsigned short* m_pInnerIndices = nullptr;
    unsigned m_nInnerIndexCapacity = 0;
};

class PrimitiveBufferPolyLine : public PrimitiveBuffer {
public:
    static constexpr unsigned kFloatsPerVertex = 7;
    // A chunk's vertices, so that its indices fit 16 bits.
    static constexpr unsigned kMaxChunkVertices = 65534;
    static constexpr unsigned kNoTexture = 0xFFFFFFFFu;
    // The texture type the layers pass for a line without an atlas pattern.
    static constexpr int kNoPatternType = 3;

    // First float (vertex number x 7) and first index of a chunk.
    struct TChunk {
        uint32_t firstFloat;
        uint32_t firstIndex;
    };

    PrimitiveBufferPolyLine();
    ~PrimitiveBufferPolyLine() override;
    PrimitiveBufferPolyLine(const PrimitiveBufferPolyLine&) = delete;
    PrimitiveBufferPolyLine& operator=(const PrimitiveBufferPolyLine&) = delete;

    // Drawing settings the owning layer keeps here; only the texture id changes how lines build.
    void SetMarginPointsCreator(CMarginPointsCreator* creator) { m_pMarginPoints = creator; }
    void SetTextureId(unsigned id) { m_nTextureId = id; }
    void SetBlur(bool blur) { m_bBlur = blur; }
    void SetGapAndDash(bool gapAndDash) { m_bGapAndDash = gapAndDash; }
    void SetCapValue(int cap) { m_nCapValue = cap; }
    void SetTextureAspectRation(int ratio) { m_nTextureAspectRatio = ratio; }
    void SetMixedRendering(bool mixed) { m_bMixedRendering = mixed; }
    void SetTranslateValue(pz::Vec2<float> translate) { m_Translate = translate; }
    unsigned GetTextureId() const { return m_nTextureId; }
    bool GetBlur() const { return m_bBlur; }
    bool GetGapAndDash() const { return m_bGapAndDash; }
    int GetCapValue() const { return m_nCapValue; }
    int GetTextureAspectRatio() const { return m_nTextureAspectRatio; }
    bool IsMixedRendering() const { return m_bMixedRendering; }
    pz::Vec2<float> GetTranslateValue() const { return m_Translate; }

    // A hint of 0 leaves the buffer inert; -1 grows in steps of 65,536 vertices, any other hint
    // in steps of four vertices per hinted point. indexHint is not used. With a record, the data
    // lives in the record's arrays until the upload. The secondary GPU ids are left alone.
    void Setup(int vertexHint, int indexHint, PrealocatedBuffers* preallocated) override;
    // Appends the line as a plain strip, per-segment pattern quads or dash-path quads, chosen by
    // the buffer's texture id and textureType. A line whose mesh would not fit one chunk of
    // 16-bit indices is refused with nothing added. rect may be null (origin (0, 0)).
    void AddPolyLineToBuffer(PrimitiveDataPolyLine* line, int level, bool noCaps, const pz::Envelope<int>* rect,
                             CMapTexture::TTextureType textureType, CMapTexture* atlas);
    // Empties the scratch lists, keeping their capacity for the next tile.
    void EndSetup() override;

    // Creates each mesh's GPU buffers and forgets its client storage (freed unless it belongs to
    // the record). A mesh whose buffers the renderer refuses keeps its storage. True when at least
    // one mesh was uploaded.
    bool LoadBufferToGPU(renderer::IRenderer* renderer);
    // After a lost context (deleteGpuBuffers false) the ids are only forgotten. The record's
    // arrays are never freed here.
    void Release(renderer::IRenderer* renderer, bool deleteGpuBuffers);

    unsigned GetIndexSize(bool outer) const { return Of(outer).indexCount; }
    const pz::vector<TChunk>& GetVBOChunks(bool outer) const { return Of(outer).chunks; }
    unsigned GetStartIndex(bool) const { return 0; }
    unsigned GetStartVertex(bool) const { return 0; }

    unsigned GetFloatsUsed(bool outer) const { return Of(outer).floatsUsed; }
    const float* GetVertices(bool outer) const { return Of(outer).vertices; }
    const unsigned short* GetIndices(bool outer) const { return Of(outer).indices; }
    unsigned GetVertexCapacity(bool outer) const { return Of(outer).vertexCapacity; }
    unsigned GetIndexCapacity(bool outer) const { return Of(outer).indexCapacity; }
    unsigned GetVertexStep() const { return m_nVertexStep; }
    unsigned GetIndexStep() const { return m_nIndexStep; }
    const pz::vector<pz::Vec2<int>>& GetOuterScratch() const { return m_OuterMarginPoints; }
    const pz::vector<pz::Vec2<int>>& GetInnerScratch() const { return tempMarginPointsI; }

private:
    // One mesh's client storage and chunk state. Base and vertex count of the open chunk always
    // move together.
    struct TMeshStorage {
        float* vertices = nullptr;
        unsigned short* indices = nullptr;
        unsigned vertexCapacity = 0; // floats
        unsigned indexCapacity = 0;
        unsigned floatsUsed = 0;
        unsigned indexCount = 0;
        pz::vector<TChunk> chunks;
        unsigned chunkBase = 0;
        unsigned chunkVertices = 0;
    };
    struct TMesh;
    TMesh Mesh(bool outer);
    // No vertices, indices or open chunk; storage and chunk list as they are.
    static void Empty(TMeshStorage& m);
    const TMeshStorage& Of(bool outer) const { return outer ? m_Outer : m_Inner; }
    bool AppendPass(TMesh& mesh, const pz::Vec2<int>* points, const pz::Vec2<float>* tex, unsigned n, bool quads,
                    bool noCaps, unsigned colour, const float* pairs, float blurValue, pz::Vec2<int> origin);

    pz::vector<pz::Vec2<int>> m_OuterMarginPoints;
    // Inner margin points of the plain strip; texture coordinates (as Vec2<float>) otherwise.
    pz::vector<pz::Vec2<int>> tempMarginPointsI;
    CMarginPointsCreator* m_pMarginPoints = nullptr;
    TMeshStorage m_Outer;
    TMeshStorage m_Inner;
    TChunk m_Pending{0, 0};
    pz::Vec2<float> m_Translate{0.0f, 0.0f};
    unsigned m_nTextureId = kNoTexture;
    int m_nTextureAspectRatio = 1;
    bool m_bBlur = false;
    bool m_bGapAndDash = false;
    int m_nCapValue = 0;
    unsigned m_nVertexStep = 0;
    unsigned m_nIndexStep = 0;
    bool m_bMixedRendering = false;
};
