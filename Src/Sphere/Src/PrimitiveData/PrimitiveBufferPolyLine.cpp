/*
 * Widens polylines into triangle meshes, collects them in client memory and uploads them. A buffer
 * has an outer mesh for casings and textured lines and an inner mesh for fills. Setup must come
 * first; AddPolyLineToBuffer then computes margin points and appends them through AppendPass,
 * LoadBufferToGPU uploads both meshes, and Release returns the buffer to its state before set-up.
 * The arrays belong either to the buffer or to a preallocated record that successive buffers can
 * reuse, and TMesh keeps the two cases apart.
 */
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>

#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveData.h>

#include <algorithm>
#include <cstring>

#include "PrimitiveStorage.h"

namespace {
constexpr unsigned kDefaultVertexStep = 65536;
constexpr unsigned kDefaultIndexStep = 196608;
// The per-segment pattern's repeat length and inset.
constexpr float kPatternRepeat = 4.0f;
constexpr float kPatternInset = 0.015625f;
constexpr float kCapBlurCoordinate = 10.0f;

// Clamps instead of wrapping: 4 times 0x50000000 is 0x140000000 and becomes 0xFFFFFFFF, not
// 0x40000000.
unsigned Saturate(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(v); }

void Free(void* p)
{
    if (p)
        pz::MemMgr::Instance()->Free(p);
}
} // namespace

// The record owns its four arrays. Buffers set up with it only borrow them, so it must outlive
// those buffers.
PrealocatedBuffers::~PrealocatedBuffers()
{
    Free(m_pOuterVertices);
    Free(m_pOuterIndices);
    Free(m_pInnerVertices);
    Free(m_pInnerIndices);
}

// One mesh's storage, and the record's slots for its arrays when the buffer works in a record.
struct PrimitiveBufferPolyLine::TMesh {
    TMeshStorage& m;
    float** recordVertices;
    unsigned* recordVertexCapacity;
    unsigned short** recordIndices;
    unsigned* recordIndexCapacity;

    // True only for a non-null array that is not the record's, which is the one case where the
    // buffer has to free it.
    bool Owns(const void* p, const void* record) const { return p && p != record; }
    // Frees what is not the record's and forgets both storages.
    void Forget()
    {
        if (Owns(m.vertices, recordVertices ? *recordVertices : nullptr))
            Free(m.vertices);
        if (Owns(m.indices, recordIndices ? *recordIndices : nullptr))
            Free(m.indices);
        // The used counts are left alone, so the index count and chunks still describe a mesh
        // after its upload; Empty resets the counts.
        m.vertices = nullptr;
        m.indices = nullptr;
        m.vertexCapacity = 0;
        m.indexCapacity = 0;
    }
    // Grows the record's arrays in place of the buffer's when there is a record, so the next
    // buffer set up with it starts with the larger ones.
    template <class T>
    static bool Grow(T*& storage, unsigned& capacity, T** recordStorage, unsigned* recordCapacity, uint64_t need,
                     unsigned step)
    {
        if (!recordStorage)
            return primitive_storage::Grow(storage, capacity, need, step);
        if (*recordStorage != storage) {
            // The buffer forgot the arrays at its upload: start again from the record's.
            storage = *recordStorage;
            capacity = *recordCapacity;
        }
        if (!primitive_storage::Grow(*recordStorage, *recordCapacity, need, step))
            return false;
        // Growing can move the array, so the buffer's pointer and capacity are taken again from
        // the record.
        storage = *recordStorage;
        capacity = *recordCapacity;
        return true;
    }
};

PrimitiveBufferPolyLine::TMesh PrimitiveBufferPolyLine::Mesh(bool outer)
{
    // Builds a short-lived view of one mesh. Without a record the slots are null, which Forget and
    // Grow read as the buffer owning its arrays. With one, Forget reads the record even from the
    // destructor, so the record must still exist then.
    PrealocatedBuffers* r = m_pPreallocated;
    if (!r)
        return TMesh{outer ? m_Outer : m_Inner, nullptr, nullptr, nullptr, nullptr};
    if (outer)
        return TMesh{m_Outer, &r->m_pOuterVertices, &r->m_nOuterVertexCapacity, &r->m_pOuterIndices,
                     &r->m_nOuterIndexCapacity};
    return TMesh{m_Inner, &r->m_pInnerVertices, &r->m_nInnerVertexCapacity, &r->m_pInnerIndices,
                 &r->m_nInnerIndexCapacity};
}

void PrimitiveBufferPolyLine::Empty(TMeshStorage& m)
{
    // Keeps arrays, capacities and the chunk list; only the fill level goes back to the start.
    m.floatsUsed = 0;
    m.indexCount = 0;
    m.chunkBase = 0;
    m.chunkVertices = 0;
}

PrimitiveBufferPolyLine::PrimitiveBufferPolyLine() : PrimitiveBuffer(EKindPolyLine) {}

PrimitiveBufferPolyLine::~PrimitiveBufferPolyLine()
{
    // No renderer is at hand here, so only client memory is freed. GPU buffers are deleted by an
    // earlier Release with deleteGpuBuffers set.
    Mesh(true).Forget();
    Mesh(false).Forget();
}

void PrimitiveBufferPolyLine::Setup(int vertexHint, int, PrealocatedBuffers* preallocated)
{
    m_nVertexBuffer = kNoBuffer;
    m_nIndexBuffer = kNoBuffer;
    // Storage of an earlier set-up that was never uploaded or released.
    Mesh(true).Forget();
    Mesh(false).Forget();
    m_Pending = TChunk{0, 0};
    for (TMeshStorage* m : {&m_Outer, &m_Inner}) {
        Empty(*m);
        m->chunks.push_back(m_Pending);
    }
    // Changed only after the Forget calls above, which need the earlier record to tell borrowed
    // arrays from owned ones.
    m_pPreallocated = preallocated;
    m_nTextureId = kNoTexture;
    // A hint of 0 leaves the buffer not set up, so adding lines and uploading both do nothing.
    if (vertexHint == 0) {
        m_bSetup = false;
        return;
    }
    m_bBlur = false;
    if (vertexHint < 0) {
        m_nVertexStep = kDefaultVertexStep;
        m_nIndexStep = kDefaultIndexStep;
    } else {
        // Four vertices and twelve indices per hinted vertex: a hint of 100 gives steps of 400
        // vertices and 1200 indices.
        m_nVertexStep = Saturate(4ull * unsigned(vertexHint));
        m_nIndexStep = Saturate(12ull * unsigned(vertexHint));
    }
    if (preallocated) {
        // Borrows the record's arrays with their capacities. The used counts are 0 by now, so new
        // lines overwrite what an earlier buffer left in them.
        for (bool outer : {true, false}) {
            TMesh mesh = Mesh(outer);
            mesh.m.vertices = *mesh.recordVertices;
            mesh.m.vertexCapacity = *mesh.recordVertexCapacity;
            mesh.m.indices = *mesh.recordIndices;
            mesh.m.indexCapacity = *mesh.recordIndexCapacity;
        }
    }
    m_bSetup = true;
}

void PrimitiveBufferPolyLine::EndSetup()
{
    // Only scratch lists are cleared. The meshes stay, and AddPolyLineToBuffer sizes the lists
    // again for each line.
    m_OuterMarginPoints.clear();
    tempMarginPointsI.clear();
}

bool PrimitiveBufferPolyLine::AppendPass(TMesh& mesh, const pz::Vec2<int>* points, const pz::Vec2<float>* tex,
                                         unsigned n, bool quads, bool noCaps, unsigned colour, const float* pairs,
                                         float blurValue, pz::Vec2<int> origin)
{
    // Appends n points to a mesh as separate quads or as one strip, and returns false if they
    // cannot form a quad or triangle or if memory is refused. Ten points as quads give two quads
    // and 12 indices; six as a strip give four triangles, also 12 indices.
    if (n < (quads ? 4u : 3u))
        return false;
    // Whole quads only, so that no index is counted that was never written.
    const unsigned newIndices = quads ? 6 * (n / 4) : 3 * n - 6;
    // Indices have 16 bits and count from their chunk's first vertex. When the points do not fit,
    // a new chunk records where its floats and indices begin, and the base restarts at 0.
    if (mesh.m.chunkVertices + n > kMaxChunkVertices) {
        m_Pending = TChunk{mesh.m.floatsUsed, mesh.m.indexCount};
        mesh.m.chunks.push_back(m_Pending);
        mesh.m.chunkBase = 0;
        mesh.m.chunkVertices = 0;
    }
    // Both storages first, so that a refused allocation adds nothing.
    if (!TMesh::Grow(mesh.m.indices, mesh.m.indexCapacity, mesh.recordIndices, mesh.recordIndexCapacity,
                     uint64_t(mesh.m.indexCount) + newIndices, m_nIndexStep) ||
        !TMesh::Grow(mesh.m.vertices, mesh.m.vertexCapacity, mesh.recordVertices, mesh.recordVertexCapacity,
                     uint64_t(mesh.m.floatsUsed) + uint64_t(kFloatsPerVertex) * n,
                     Saturate(uint64_t(kFloatsPerVertex) * m_nVertexStep)))
        return false;

    const unsigned b = mesh.m.chunkBase;
    unsigned short* out = mesh.m.indices + mesh.m.indexCount;
    if (quads) {
        // Each group of four vertices makes two triangles that share an edge: with base 0, the
        // second group gives 4, 5, 6 and 6, 5, 7.
        for (unsigned k = 0; k < 4 * (n / 4); k += 4) {
            const unsigned short q = static_cast<unsigned short>(b + k);
            const unsigned short tri[6] = {q, static_cast<unsigned short>(q + 1), static_cast<unsigned short>(q + 2),
                                           static_cast<unsigned short>(q + 2), static_cast<unsigned short>(q + 1),
                                           static_cast<unsigned short>(q + 3)};
            std::memcpy(out, tri, sizeof tri);
            out += 6;
        }
    } else {
        // With base 0 the first triangles are 0, 1, 2 and then 1, 3, 2.
        for (unsigned i = 0; i + 2 < n; ++i) {
            const unsigned short s = static_cast<unsigned short>(b + i);
            // Every other triangle flips its last two vertices so that the strip keeps one winding.
            *out++ = s;
            *out++ = static_cast<unsigned short>(s + (i % 2 ? 2 : 1));
            *out++ = static_cast<unsigned short>(s + (i % 2 ? 1 : 2));
        }
    }
    mesh.m.indexCount += newIndices;

    float* v = mesh.m.vertices + mesh.m.floatsUsed;
    for (unsigned j = 0; j < n; ++j, v += kFloatsPerVertex) {
        // Differences in 64 bits: tile-local values are small, far-off points must not overflow.
        v[0] = float(int64_t(points[j].x) - origin.x);
        v[1] = float(int64_t(points[j].y) - origin.y);
        // Copies the colour's bits unchanged into a float slot; a numeric conversion would alter
        // them.
        std::memcpy(&v[2], &colour, 4);
        // The last two vertices close the line, and the first two open it. They count as caps
        // unless noCaps is set.
        const bool last = j + 2 >= n;
        const bool cap = !noCaps && (last || j < 2);
        float u, t, blurCoordinate;
        if (quads) {
            u = tex[j].x;
            t = tex[j].y;
            blurCoordinate = last ? (noCaps ? float(j == n - 1) : kCapBlurCoordinate) : 0.0f;
        } else {
            // Pairs 1 and 2 are the band's two sides, 3 and 4 the two vertices of an end cap.
            unsigned pair;
            if (cap) {
                pair = (last ? j == n - 2 : j == 0) ? 2 : 3;
                blurCoordinate = kCapBlurCoordinate;
            } else {
                // Sides alternate, counted from the end. With n = 8 and caps, vertex 2 is 5 from
                // the end and takes pair 0, and vertex 3 is 4 from the end and takes pair 1.
                const bool odd = last ? j == n - 2 : (n - 1 - j) % 2 == 1;
                pair = odd ? 0 : 1;
                blurCoordinate = odd ? 0.0f : 1.0f;
            }
            u = pairs[2 * pair];
            t = pairs[2 * pair + 1];
        }
        v[3] = u;
        v[4] = t;
        v[5] = blurValue;
        v[6] = blurCoordinate;
    }
    // The counters move only after all data is written, so the next call continues right behind
    // this line.
    mesh.m.chunkBase += n;
    mesh.m.chunkVertices += n;
    mesh.m.floatsUsed += kFloatsPerVertex * n;
    return true;
}

void PrimitiveBufferPolyLine::AddPolyLineToBuffer(PrimitiveDataPolyLine* line, int, bool noCaps,
                                                  const pz::Envelope<int>* rect, CMapTexture::TTextureType textureType,
                                                  CMapTexture* atlas)
{
    if (!m_bSetup || !line)
        return;
    // The margin point creator must be assigned before lines are added; without it the line is
    // dropped.
    if (!m_pMarginPoints) {
        PZ_ASSERT(m_pMarginPoints);
        return;
    }
    // Positions are stored relative to the rectangle's corner. A float holds whole numbers exactly
    // only up to 2^24, so large absolute coordinates would lose detail.
    const pz::Vec2<int> origin = rect ? pz::Vec2<int>(rect->left, rect->top) : pz::Vec2<int>(0, 0);
    const unsigned count = line->GetNumPoints();
    const int n = int(std::min<unsigned>(count, 0x7FFFFFFFu));
    const std::size_t scratch = 4 * std::size_t(count);
    m_OuterMarginPoints.resize(scratch);
    tempMarginPointsI.resize(scratch);
    // A resize that missed its size ends the line here, before the creator writes through the
    // pointers.
    if (m_OuterMarginPoints.size() != scratch || tempMarginPointsI.size() != scratch)
        return;
    pz::Envelope<float> texRect(0.0f, 0.0f, 1.0f, 1.0f, false);
    const TLineTextureCoords coords = line->GetLineTexCoords();

    enum { EStrip, EPattern, EDash } layout;
    const int type = int(textureType);
    // The pedestrian type takes the dash layout. A line without a pattern type is a plain strip,
    // unless the buffer has a texture, which also makes it a dash. Other types use the pattern
    // layout.
    if (type == CMapTexture::ETexturePedestrian)
        layout = EDash;
    else if (type == kNoPatternType)
        layout = m_nTextureId == kNoTexture ? EStrip : EDash;
    else
        layout = EPattern;
    // Textured layouts draw only the outer pass, so the outer colour is replaced by the inner one
    // and a width such as 0.4 is raised to 1. This changes the caller's line object.
    if (layout != EStrip) {
        line->SetOuterWidth(std::max(line->GetOutterWidth(), 1.0f));
        line->SetColors(line->GetInnerColor(), line->GetInnerColor());
    }
    // Without an atlas the rectangle stays at the full 0 to 1 range.
    if (type != kNoPatternType && atlas)
        atlas->GetTextureCoordinatesByType(textureType, texRect);
    // For the pedestrian type the blur slot of each vertex carries the texture rectangle's bottom
    // edge instead of a blur.
    const float blurValue = type == CMapTexture::ETexturePedestrian ? texRect.bottom : line->GetBlur();

    const pz::Vec2<int>* points = line->GetPoints();
    // Textured layouts need no inner points, so that list's memory holds their texture coordinates
    // instead, one float pair in place of each integer pair.
    pz::Vec2<float>* tex = reinterpret_cast<pz::Vec2<float>*>(tempMarginPointsI.data());
    int produced = 0;
    bool outerPass = true, innerPass = false;
    if (layout == EStrip) {
        const float outerWidth = line->GetOutterWidth(), innerWidth = line->GetInnerWidth();
        if (!m_pMarginPoints->ComputeMarginPoints(points, n, produced, outerWidth, m_OuterMarginPoints.data(),
                                                  innerWidth, tempMarginPointsI.data(), noCaps, nullptr, nullptr))
            return;
        // The margin points fill only the lists of widths above 0; another list holds a stale
        // line's points.
        outerPass = outerWidth > 0;
        innerPass = innerWidth > 0;
    } else if (layout == EPattern) {
        m_pMarginPoints->ComputeMarginPointsWithTexture(const_cast<pz::Vec2<int>*>(points), n,
                                                        line->GetOutterWidth(), produced, m_OuterMarginPoints.data(),
                                                        tex, kPatternRepeat, kPatternInset, false);
        // Replaces the creator's horizontal coordinate with the atlas edges, left for even points
        // and right for odd ones. The coordinate along the other axis stays as computed.
        for (int i = 0; i < produced / 2; ++i) {
            tex[2 * i].x = texRect.left;
            tex[2 * i + 1].x = texRect.right;
        }
    } else {
        // This layout reserves eight points per input point, twice the scratch size above.
        // Resizing can move the memory, so the texture pointer is taken again afterwards.
        const std::size_t path = 8 * std::size_t(count);
        m_OuterMarginPoints.resize(path);
        tempMarginPointsI.resize(path);
        if (m_OuterMarginPoints.size() != path || tempMarginPointsI.size() != path)
            return;
        tex = reinterpret_cast<pz::Vec2<float>*>(tempMarginPointsI.data());
        // Half-width in engine units: a width w stands for 32 w to each side.
        m_pMarginPoints->ComputeTexturedPath(const_cast<pz::Vec2<int>*>(points), n, 32.0f * line->GetOutterWidth(),
                                             produced, m_OuterMarginPoints.data(), tex, texRect);
        const std::size_t nSurfPts = std::size_t(std::max(produced, 0));
        PZ_ASSERT(nSurfPts < tempMarginPointsI.size());
    }
    if (produced <= 0)
        return;
    const unsigned N = unsigned(produced);
    // A mesh longer than one chunk would wrap its 16-bit indices onto earlier vertices.
    if (!(N <= 65534)) {
        PZ_ASSERT(N <= 65534);
        return;
    }
    // Raises the growth steps so that a single step holds the whole path. Quads need 1.5 indices
    // per vertex, so 3 N indices are enough.
    if (layout == EDash && m_nVertexStep < N) {
        m_nVertexStep = N;
        m_nIndexStep = Saturate(3ull * N);
    }
    if (layout != EStrip) {
        TMesh outer = Mesh(true);
        AppendPass(outer, m_OuterMarginPoints.data(), tex, N, true, noCaps, line->GetOuterColor(), nullptr,
                   blurValue, origin);
        return;
    }
    // Pass 0 is the casing with pairs 5 to 8, pass 1 the fill with pairs 1 to 4.
    if (outerPass) {
        // The offset of 8 floats skips the four coordinate pairs that belong to the fill.
        TMesh outer = Mesh(true);
        AppendPass(outer, m_OuterMarginPoints.data(), nullptr, N, false, noCaps, line->GetOuterColor(),
                   coords.m_Coords + 8, blurValue, origin);
    }
    if (innerPass) {
        // Independent of the casing: the fill is still tried when the casing's append was refused.
        TMesh inner = Mesh(false);
        AppendPass(inner, tempMarginPointsI.data(), nullptr, N, false, noCaps, line->GetInnerColor(), coords.m_Coords,
                   blurValue, origin);
    }
}

bool PrimitiveBufferPolyLine::LoadBufferToGPU(renderer::IRenderer* renderer)
{
    // Uploads the two meshes separately and returns true if at least one made it to the GPU.
    if (!m_bSetup || !renderer)
        return false;
    bool uploaded = false;
    for (bool outer : {true, false}) {
        TMesh mesh = Mesh(outer);
        // A mesh without client arrays, for instance one that was uploaded before, is skipped and
        // keeps its GPU ids.
        if (!mesh.m.vertices || !mesh.m.indices)
            continue;
        uint32_t& vertexId = outer ? m_nVertexBuffer : m_nSecondaryVertexBuffer;
        uint32_t& indexId = outer ? m_nIndexBuffer : m_nSecondaryIndexBuffer;
        // Sizes are in bytes, 4 for each float and 2 for each index: 28 floats take 112 bytes and
        // 6 indices take 12.
        vertexId = renderer->CreateVertexBuffer(mesh.m.vertices, mesh.m.floatsUsed * 4);
        indexId = renderer->CreateIndexBuffer(mesh.m.indices, mesh.m.indexCount * 2);
        // A mesh needs both buffers to be drawn, so if one is refused the other is deleted and
        // both ids are reset.
        if (vertexId == kNoBuffer || indexId == kNoBuffer) {
            // A refused buffer keeps the client storage, so that a later upload can still draw it.
            for (uint32_t* id : {&vertexId, &indexId}) {
                if (*id != kNoBuffer)
                    renderer->DeleteBuffer(*id);
                *id = kNoBuffer;
            }
            continue;
        }
        // Frees owned arrays; borrowed ones stay with the record for the next buffer.
        mesh.Forget();
        uploaded = true;
    }
    return uploaded;
}

void PrimitiveBufferPolyLine::Release(renderer::IRenderer* renderer, bool deleteGpuBuffers)
{
    // With deleteGpuBuffers false, as after a lost context, the ids are forgotten without any call
    // to the renderer.
    for (uint32_t* id : {&m_nVertexBuffer, &m_nIndexBuffer, &m_nSecondaryIndexBuffer, &m_nSecondaryVertexBuffer}) {
        if (*id != kNoBuffer && deleteGpuBuffers && renderer)
            renderer->DeleteBuffer(*id);
        *id = kNoBuffer;
    }
    Mesh(true).Forget();
    Mesh(false).Forget();
    // Chunks have to go together with the counts, since their offsets point into the arrays just
    // given up. Setup adds the first chunk again.
    for (TMeshStorage* m : {&m_Outer, &m_Inner}) {
        Empty(*m);
        m->chunks.clear();
    }
    // Filled again only after a new set-up.
    m_bSetup = false;
}
