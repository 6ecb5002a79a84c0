/*
 * Batches polygons, and polylines widened into polygons, into one client-side vertex array and one
 * index array that are later uploaded together. Setup must come first, since it allocates both
 * arrays and records the opening chunk. Adding a shape checks the chunk limit, reserves room,
 * writes indices and vertices, and only then advances the counters, so a refused shape leaves no
 * partial geometry. Chunks exist because indices are 16-bit: they count from the start of their
 * chunk, whose record holds the vertex offset. A successful LoadBufferToGPU frees the client
 * arrays but keeps the counts and chunk records.
 */
#include <Sphere/Layers/PrimitiveBuffer.h>

#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveData.h>

#include <cstring>

#include "PrimitiveStorage.h"

using primitive_storage::Grow;

namespace {
constexpr unsigned kIndexStep = 0x30000;
// In step with kIndexStep: 0x50000 floats hold 65536 vertices of the five values PutVertex writes,
// and 0x30000 indices are three for each of those vertices.
constexpr unsigned kFloatStep = 0x50000;
constexpr unsigned kDefaultVertices = 65536;

void PutVertex(float* v, float x, float y, unsigned colour, float u, float t)
{
    v[0] = x;
    v[1] = y;
    // The colour's four bytes are copied bit for bit into a float slot; a numeric conversion to
    // float would change them.
    std::memcpy(&v[2], &colour, 4);
    v[3] = u;
    v[4] = t;
}
} // namespace

PrimitiveBufferPolygon::PrimitiveBufferPolygon() : PrimitiveBuffer(EKindPolygon) {}

PrimitiveBufferPolygon::~PrimitiveBufferPolygon() { FreeStorage(); }

void PrimitiveBufferPolygon::FreeStorage()
{
    pz::MemMgr* mem = pz::MemMgr::Instance();
    if (m_pVertices)
        mem->Free(m_pVertices);
    if (m_pIndices)
        mem->Free(m_pIndices);
    // Pointers and capacities are cleared together, so a second call frees nothing and Reserve
    // sees that no room is left.
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    m_nFloatCapacity = 0;
    m_nIndexCapacity = 0;
}

void PrimitiveBufferPolygon::Setup(int vertexHint, int indexHint, PrealocatedBuffers*)
{
    FreeStorage();
    m_nFloatsUsed = 0;
    m_nIndexCount = 0;
    m_Pending = TChunk{0, 0};
    m_Chunks.clear();
    m_Chunks.push_back(m_Pending);
    m_nChunkBase = 0;
    m_nChunkVertices = 0;
    // A negative hint asks for the default, while 0 is taken literally. Setup(-1, -1, ...) gives
    // 65536 vertices and 3 * 65536 = 196608 indices.
    const unsigned vertices = vertexHint < 0 ? kDefaultVertices : unsigned(vertexHint);
    const unsigned indices = indexHint < 0 ? 3 * vertices : unsigned(indexHint);
    pz::MemMgr* mem = pz::MemMgr::Instance();
    m_pVertices = static_cast<float*>(mem->Malloc((unsigned long)vertices * kFloatsPerVertex * sizeof(float)));
    m_pIndices = static_cast<unsigned short*>(mem->Malloc((unsigned long)indices * sizeof(unsigned short)));
    // A failed allocation is recorded as capacity 0, so the first add that needs room makes
    // Reserve ask for storage again.
    m_nFloatCapacity = m_pVertices ? vertices * kFloatsPerVertex : 0;
    m_nIndexCapacity = m_pIndices ? indices : 0;
    m_bSetup = true;
    m_nTextureId = 0;
}

// Takes the number of additional elements, not totals. The sums are made in 64 bits so they cannot
// wrap before Grow compares them. If the vertex array is refused after the index array has grown,
// the extra index room simply stays unused, as the counters have not moved.
bool PrimitiveBufferPolygon::Reserve(unsigned indices, unsigned floats)
{
    return Grow(m_pIndices, m_nIndexCapacity, uint64_t(m_nIndexCount) + indices, kIndexStep) &&
           Grow(m_pVertices, m_nFloatCapacity, uint64_t(m_nFloatsUsed) + floats, kFloatStep);
}

bool PrimitiveBufferPolygon::CloseChunk()
{
    // The record holds the new chunk's first vertex, counted in vertices and not floats, and its
    // first index.
    const TChunk next{m_nFloatsUsed / kFloatsPerVertex, m_nIndexCount};
    const size_t before = m_Chunks.size();
    m_Chunks.push_back(next);
    // Without its record the new chunk would be drawn with the previous chunk's vertex offset,
    // so the caller adds nothing; the list's allocation-failed flag tells of the refusal.
    if (m_Chunks.size() == before)
        return false;
    m_Pending = next;
    // Indices written from here on count from 0 again, relative to the vertex offset just
    // recorded.
    m_nChunkBase = 0;
    m_nChunkVertices = 0;
    return true;
}

void PrimitiveBufferPolygon::AddPolygonToBuffer(PrimitiveDataPolygon* polygon, CMapTexture* atlas,
                                                pz::Envelope<int>* rect, pz::Vec2<int> offset, bool absolute)
{
    // rect is read even when absolute is set, so it must not be null.
    m_TileRect = *rect;
    m_pMapTexture = atlas;
    float u = 0.0f, v = 1.0f;
    if (atlas)
        atlas->GetPolygonTextureCoordinate(u, v);
    const bool zeroOffset = offset.x == 0 && offset.y == 0;
    const unsigned count = polygon->GetNumPoints();
    // With a zero offset the last point is left out, so 5 points give n = 4, and an own index of 4
    // is then rejected below.
    const unsigned n = zeroOffset && count > 0 ? count - 1 : count;
    // 16-bit indices cannot reach past one chunk.
    if (!(n <= 65535)) {
        PZ_ASSERT(n <= 65535);
        return;
    }
    const unsigned short* own = polygon->GetIndices();
    const unsigned ownCount = own ? polygon->GetNumIndices() : 0;
    // The polygon's own indices are all checked before a chunk is closed or anything is written,
    // so a rejected polygon leaves the arrays and chunk list as they were.
    for (unsigned i = 0; i < ownCount; ++i) {
        const unsigned index = own[i];
        if (!(index < n)) {
            // The GPU would read another polygon's vertices or past the buffer.
            PZ_ASSERT(index < n);
            return;
        }
    }
    // A polygon is never split between chunks; if it does not fit in the current one, it goes
    // whole into the next.
    if (m_nChunkVertices + n > kMaxChunkVertices && !CloseChunk())
        return;
    const unsigned addIndices = ownCount ? ownCount : (n >= 3 ? 3 * (n - 2) : 0);
    if (!Reserve(addIndices, kFloatsPerVertex * n))
        return;

    const unsigned b = m_nChunkBase;
    // Taken only after Reserve, which may move the arrays.
    unsigned short* out = m_pIndices + m_nIndexCount;
    if (ownCount) {
        for (unsigned i = 0; i < ownCount; ++i)
            out[i] = static_cast<unsigned short>(own[i] + b);
    } else if (n >= 3) {
        // Without own indices the outline becomes a fan around its first point, written from the
        // last triangle to the first. For n = 5 and b = 0 this gives 0,3,4, then 0,2,3, then
        // 0,1,2: the 9 indices reserved above.
        for (int k = int(n) - 3; k >= 0; --k) {
            *out++ = static_cast<unsigned short>(b);
            *out++ = static_cast<unsigned short>(b + k + 1);
            *out++ = static_cast<unsigned short>(b + k + 2);
        }
    }
    m_nIndexCount += addIndices;

    const pz::Vec2<int>* pts = polygon->GetPoints();
    const unsigned colour = polygon->GetInnerColor();
    float* vert = m_pVertices + m_nFloatsUsed;
    for (unsigned i = 0; i < n; ++i, vert += kFloatsPerVertex) {
        float x, y;
        if (absolute) {
            x = float(pts[i].x) + float(offset.x);
            y = float(pts[i].y) + float(offset.y);
        } else {
            // The subtraction is done in integers, before the conversion to float. Floats cannot
            // tell 100000001 from 100000000, but their integer difference of 1 survives.
            x = float(pts[i].x - rect->left + offset.x);
            y = float(pts[i].y - rect->top + offset.y);
        }
        PutVertex(vert, x, y, colour, u, v);
    }
    m_nChunkBase += n;
    m_nChunkVertices += n;
    m_nFloatsUsed += kFloatsPerVertex * n;
}

void PrimitiveBufferPolygon::AddAndConvertPolyLineToPolygonBuffer(PrimitiveDataPolygon* polygon, CMapTexture* atlas,
                                                                  pz::Envelope<int>* rect)
{
    const unsigned count = polygon->GetNumPoints();
    if (!m_pMarginPoints || count == 0)
        return;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    // Room for four output points per input point. From here every exit has to free scratch.
    pz::Vec2<int>* scratch =
        static_cast<pz::Vec2<int>*>(mem->Malloc((unsigned long)count * 4 * sizeof(pz::Vec2<int>)));
    if (!scratch)
        return;
    int produced = 0;
    const bool ok = m_pMarginPoints->ComputeMarginPoints(polygon->GetPoints(), int(count), produced,
                                                         polygon->GetWidthOut(), scratch, 0.0f, nullptr, true,
                                                         nullptr, nullptr);
    if (!ok || produced <= 0) {
        mem->Free(scratch);
        return;
    }
    float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f, t4 = 0.0f;
    if (atlas)
        atlas->GetLinksTextureCoordinates(2.0f * polygon->GetWidthOut(), t1, t2, t3, t4, false, 0.5f);
    const unsigned m = unsigned(produced);
    if (!(m <= 65535)) {
        PZ_ASSERT(m <= 65535);
        mem->Free(scratch);
        return;
    }
    if (m_nChunkVertices + m > kMaxChunkVertices && !CloseChunk()) {
        mem->Free(scratch);
        return;
    }
    // The margin points form a triangle strip, unrolled below into separate triangles; m = 4 needs
    // 3 * 4 - 6 = 6 indices.
    const unsigned addIndices = m >= 3 ? 3 * m - 6 : 0;
    if (!Reserve(addIndices, kFloatsPerVertex * m)) {
        mem->Free(scratch);
        return;
    }
    const unsigned b = m_nChunkBase;
    unsigned short* out = m_pIndices + m_nIndexCount;
    for (unsigned i = 0; i + 2 < m; ++i) {
        *out++ = static_cast<unsigned short>(b + i);
        // Every second triangle swaps its last two indices, because winding alternates along a
        // strip. Four points give 0,1,2 and then 1,3,2, both turning the same way.
        if (i % 2 == 0) {
            *out++ = static_cast<unsigned short>(b + i + 1);
            *out++ = static_cast<unsigned short>(b + i + 2);
        } else {
            *out++ = static_cast<unsigned short>(b + i + 2);
            *out++ = static_cast<unsigned short>(b + i + 1);
        }
    }
    m_nIndexCount += addIndices;
    const unsigned colour = polygon->GetInnerColor();
    float* vert = m_pVertices + m_nFloatsUsed;
    // The first texture coordinate alternates between t3 and t4, counted from the end so that the
    // last point gets t4; the second is t2 throughout.
    for (unsigned j = 0; j < m; ++j, vert += kFloatsPerVertex)
        PutVertex(vert, float(scratch[j].x - rect->left), float(scratch[j].y - rect->top), colour,
                  (m - 1 - j) % 2 ? t3 : t4, t2);
    m_nChunkBase += m;
    m_nChunkVertices += m;
    m_nFloatsUsed += kFloatsPerVertex * m;
    mem->Free(scratch);
}

bool PrimitiveBufferPolygon::LoadBufferToGPU(renderer::IRenderer* renderer)
{
    if (!m_pVertices || !m_pIndices)
        return false;
    // Sizes are passed in bytes: 4 per float and 2 per index.
    m_nVertexBuffer = renderer->CreateVertexBuffer(m_pVertices, m_nFloatsUsed * 4);
    m_nIndexBuffer = renderer->CreateIndexBuffer(m_pIndices, m_nIndexCount * 2);
    if (m_nVertexBuffer == kNoBuffer || m_nIndexBuffer == kNoBuffer) {
        // A refused buffer keeps the client storage, so that a later upload can still draw it.
        for (uint32_t* id : {&m_nVertexBuffer, &m_nIndexBuffer}) {
            if (*id != kNoBuffer)
                renderer->DeleteBuffer(*id);
            *id = kNoBuffer;
        }
        return false;
    }
    FreeStorage();
    return true;
}

void PrimitiveBufferPolygon::Release(renderer::IRenderer* renderer, bool deleteGpuBuffers)
{
    // Without deleteGpuBuffers or a renderer the ids are only forgotten, and the GPU buffers are
    // not deleted here.
    for (uint32_t* id : {&m_nVertexBuffer, &m_nIndexBuffer}) {
        if (*id != kNoBuffer && deleteGpuBuffers && renderer)
            renderer->DeleteBuffer(*id);
        *id = kNoBuffer;
    }
    FreeStorage();
    m_nFloatsUsed = 0;
    m_nIndexCount = 0;
    m_nChunkVertices = 0;
    m_nChunkBase = 0;
    // This also drops the opening chunk record, which Setup puts back before the buffer is filled
    // again.
    m_Chunks.clear();
}

// There is no single start index, as each chunk record carries its own, so calling this is an
// error.
unsigned PrimitiveBufferPolygon::GetStartIndex() const
{
    PZ_ASSERT(false);
    return 0;
}

unsigned PrimitiveBufferPolygon::GetStartVertex() const
{
    PZ_ASSERT(false);
    return 0;
}
