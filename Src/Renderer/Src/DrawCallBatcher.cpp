// The draw-call batcher: the compatibility test, the list and strip appends with their index
// rebasing and degenerate stitching, the vertex interleaving of the unpacked polygons and the
// flush into one mesh.
#include <Renderer/DrawCallBatcher.h>

#include <algorithm>
#include <cstring>

namespace renderer {

namespace {

// An attribute word packs four bytes: the component count lowest, then the storage type, the
// normalized flag and, in the top byte, the offset.
constexpr uint32 kCountMask = 0xFF;
// Count, type and normalized flag: what two batches must share; offsets follow from them.
constexpr uint32 kFormatMask = 0x00FFFFFF;

uint32 Count(uint32 word) { return word & kCountMask; }

uint32 TypeSize(uint32 word)
{
    static const uint8 sizes[5] = {1, 1, 2, 2, 4};
    const uint32 type = (word >> 8) & 0xFF;
    return type <= 4 ? sizes[type] : 0;
}

uint32 Word(uint32 count, TStorageType type, bool normalized, uint32 offset)
{
    return count | uint32(type) << 8 | uint32(normalized) << 16 | offset << 24;
}

// An absent attribute matches any other absent one, whatever type or flag its word still carries.
// The primitive must agree too, as a batch is drawn as one mesh.
bool Compatible(const CDrawCallBatcher::TState& current, const CDrawCallBatcher::TState& next)
{
    if (current.m_primitive != next.m_primitive)
        return false;
    for (int i = 0; i < 4; ++i) {
        const uint32 have = current.m_attributes[i];
        const uint32 want = next.m_attributes[i];
        if (Count(want) == 0 ? Count(have) != 0 : (want & kFormatMask) != (have & kFormatMask))
            return false;
    }
    return true;
}

// A negative count with a pointer counts as indexed here, so that AddPolygon refuses it instead of
// drawing the polygon unindexed.
bool HasIndices(int32 count, const uint16* indices) { return count != 0 && indices != nullptr; }

// The unpacked forms differ only in the position's component count.
template <class T> constexpr uint32 PositionComponents();
template <> constexpr uint32 PositionComponents<IRenderer::TPolygonUnpacked>() { return 3; }
template <> constexpr uint32 PositionComponents<IRenderer::TPolygonUnpacked_2D>() { return 2; }

// Builds the words of the interleaved layout that WriteVertices produces; the two must agree on
// order and sizes. A 3D polygon with colours and normals but no texture coordinates gets its
// position at 0, colour at 12 and normal at 16, for a stride of 28.
template <class T> CDrawCallBatcher::TState UnpackedState(const T& polygon, IRenderer::TPrimitive primitive)
{
    const uint32 position = PositionComponents<T>();
    const uint32 texOffset = position * 4;
    const uint32 colorOffset = texOffset + (polygon.texCoords ? 8 : 0);
    const uint32 normalOffset = colorOffset + (polygon.colors ? 4 : 0);
    CDrawCallBatcher::TState state;
    state.m_primitive = primitive;
    state.m_attributes[0] = Word(position, ESto_Float, false, 0);
    state.m_attributes[1] = Word(polygon.texCoords ? 2 : 0, ESto_Float, false, texOffset);
    state.m_attributes[2] = Word(polygon.colors ? 4 : 0, ESto_UnsignedByte, true, colorOffset);
    state.m_attributes[3] = Word(polygon.normals ? 3 : 0, ESto_Float, false, normalOffset);
    return state;
}

void WriteVertices(const IPackedPolygon& polygon, float* to, uint32 stride)
{
    std::memcpy(to, polygon.vertices, std::size_t(polygon.vertexCount) * stride);
}

// Each vertex: its position, then the texture coordinate, colour and normal that it has.
template <class T> void WriteVertices(const T& polygon, float* to, uint32 stride)
{
    const uint32 position = PositionComponents<T>();
    const uint32 floats = stride / 4;
    for (int32 v = 0; v < polygon.vertexCount; ++v) {
        float* out = to + std::size_t(v) * floats;
        std::memcpy(out, polygon.positions + std::size_t(v) * position, position * sizeof(float));
        out += position;
        if (polygon.texCoords) {
            std::memcpy(out, polygon.texCoords + std::size_t(v) * 2, 2 * sizeof(float));
            out += 2;
        }
        if (polygon.colors) {
            // Four colour bytes fill one float slot; memcpy moves the bits without any float
            // conversion.
            std::memcpy(out, polygon.colors + std::size_t(v) * 4, 4);
            out += 1;
        }
        if (polygon.normals)
            std::memcpy(out, polygon.normals + std::size_t(v) * 3, 3 * sizeof(float));
    }
}

const void* VertexData(const IPackedPolygon& polygon) { return polygon.vertices; }
template <class T> const void* VertexData(const T& polygon) { return polygon.positions; }

} // namespace

CDrawCallBatcher::CDrawCallBatcher(IRenderer* renderer, IFlushListener* listener)
    : m_renderer(renderer), m_flushListener(listener)
{
}

// Allocates just the buffers that are still empty, so a call after a failure retries what is
// missing. The index buffer is tried even when the vertex buffer failed.
bool CDrawCallBatcher::LateInit()
{
    if (m_renderer == nullptr)
        return false;
    bool ok = true;
    if (m_vertices.empty())
        ok = m_vertices.set(kVertexFloats);
    if (m_indices.empty())
        ok = m_indices.set(std::size_t(kMaxIndices)) && ok;
    return ok;
}

bool CDrawCallBatcher::Prepare() { return m_renderer != nullptr && LateInit(); }

bool CDrawCallBatcher::AddPolygon(const IPackedPolygon& polygon, IRenderer::TPrimitive primitive)
{
    if (!Prepare())
        return false;
    TState state;
    state.m_primitive = primitive;
    state.m_attributes[0] = polygon.GetPositionAttribute();
    state.m_attributes[1] = polygon.GetTexCoordAttribute();
    state.m_attributes[2] = polygon.GetColorAttribute();
    state.m_attributes[3] = polygon.GetNormalAttribute();
    // The vertices are copied as blocks of the layout's stride; a polygon claiming another size
    // would be read or written out of step.
    if (polygon.GetVertexSize() != GetOffset(state, 4))
        return false;
    return AddPolygon<IPackedPolygon>(polygon, state);
}

bool CDrawCallBatcher::AddPolygon(const IRenderer::TPolygonUnpacked_2D& polygon, IRenderer::TPrimitive primitive)
{
    if (!Prepare())
        return false;
    return AddPolygon<IRenderer::TPolygonUnpacked_2D>(polygon, UnpackedState(polygon, primitive));
}

bool CDrawCallBatcher::AddPolygon(const IRenderer::TPolygonUnpacked& polygon, IRenderer::TPrimitive primitive)
{
    if (!Prepare())
        return false;
    return AddPolygon<IRenderer::TPolygonUnpacked>(polygon, UnpackedState(polygon, primitive));
}

// Recomputes the offset from counts and types, ignoring the offset byte in the words; slot 4 gives
// the whole stride. Each attribute is rounded up to 4 bytes: three one-byte components take 4.
uint32 CDrawCallBatcher::GetOffset(const TState& state, uint8 slot)
{
    uint32 offset = 0;
    for (uint8 i = 0; i < slot && i < 4; ++i) {
        const uint32 word = state.m_attributes[i];
        offset = (offset + Count(word) * TypeSize(word) + 3) & ~3u;
    }
    return offset;
}

// 8,192 vertices of up to 64 bytes fill the vertex buffer exactly; wider vertices get fewer, so
// that the buffer is never written past.
int32 CDrawCallBatcher::VertexLimit(uint32 stride) const
{
    // Avoids a division by zero for a layout without attributes. The other branch turns a stride
    // of 128 into 4,096 vertices and one of 80 into 6,553.
    if (stride == 0)
        return kMaxVertices;
    return int32(std::min<uint32>(kMaxVertices, kVertexFloats * 4 / stride));
}

// Gives every collected vertex its own index, before indexed geometry joins plain geometry.
void CDrawCallBatcher::IndexCollected()
{
    // Writes from index 0, so it may run only while no indices are held. The values fit 16 bits
    // because a batch has at most 8,192 vertices.
    for (int32 i = 0; i < m_vertexCount; ++i)
        m_indices[std::size_t(i)] = uint16(i);
    m_indexCount = m_vertexCount;
}

// Joins a strip's indices (null: base, base + 1, ...) onto the strip held in the index buffer.
void CDrawCallBatcher::StitchIndices(const uint16* indices, int32 count, uint16 base)
{
    // Needs at least one index already held, as it repeats the last one. Joining 3, 4, 5 to 0, 1,
    // 2 gives 0 1 2 2 2 3 3 4 5: the extra 2 is there because three is odd, and it makes the new
    // strip start at an even position, which keeps its winding. The triangles formed by the
    // repeats have no area.
    uint16* out = m_indices.data();
    const int32 c = m_indexCount;
    out[c] = out[c - 1];
    int32 s = c + 1;
    if ((c & 1) != 0)
        out[s++] = out[c - 1];
    for (int32 i = 0; i < count; ++i)
        out[s + 1 + i] = uint16((indices ? indices[i] : uint16(i)) + base);
    out[s] = out[s + 1];
    m_indexCount = s + 1 + count;
}

// Shared tail of the three public overloads: it decides whether the polygon fits the current
// batch, flushes if not, and then appends by a route that depends on the primitive and on whether
// the batch or the polygon has indices.
template <class T> bool CDrawCallBatcher::AddPolygon(const T& polygon, const TState& state)
{
    // While the batch is being drawn a polygon accepted now would be emptied with it, unseen.
    if (m_flushing || polygon.vertexCount <= 0 || VertexData(polygon) == nullptr)
        return false;
    const bool indexed = HasIndices(polygon.indexCount, polygon.indices);
    const uint32 stride = GetOffset(state, 4);
    const int32 vertexLimit = VertexLimit(stride);

    // Wide, so that an index count near the int32 limit plus the collected vertices cannot wrap.
    int64 addedIndices = indexed ? polygon.indexCount : (m_indexCount > 0 ? polygon.vertexCount : 0);
    // IndexCollected will first write one index for each vertex already held: 36 indices joining
    // 100 plain vertices need 136.
    if (indexed && m_indexCount == 0)
        addedIndices += m_vertexCount;
    const bool fits = Compatible(m_state, state) &&
                      int64(polygon.vertexCount) + m_vertexCount + kStitchRoom <= vertexLimit &&
                      int64(m_indexCount) + addedIndices + kStitchRoom <= kMaxIndices;
    if (!fits) {
        if (m_flushListener != nullptr && m_vertexCount > 0)
            m_flushListener->PreFlush(this);
        Flush();
        // Must follow Flush, which reads the stride, the primitive and the attributes of the old
        // batch from m_state.
        m_state = state;
    }

    const IRenderer::TPrimitive primitive = state.m_primitive;
    if (primitive != IRenderer::EPrim_Points && primitive != IRenderer::EPrim_Lines &&
        primitive != IRenderer::EPrim_Triangles && primitive != IRenderer::EPrim_TriangleStrip)
        return false;
    // Tested apart from the fit, because a polygon can be too large even for an empty batch. At
    // strides up to 64 bytes at most 8,191 vertices are taken.
    if (polygon.vertexCount > vertexLimit - 1 || (indexed && polygon.indexCount > kMaxIndices - 1) ||
        (indexed && polygon.indexCount < 0))
        return false;

    const int32 base = m_vertexCount;
    const uint32 floats = stride / 4;
    float* vertices = m_vertices.data();
    if (primitive == IRenderer::EPrim_TriangleStrip && base > 0) {
        // Two plain strips are joined by repeating vertices. With 3 held, the last goes to
        // positions 3 and 4, the new strip starts at 6 and its first vertex is repeated at 5. With
        // 4 held, only position 4 takes the old vertex and the start is 6 again, so the winding is
        // kept.
        if (!indexed && m_indexCount == 0) {
            float* last = vertices + std::size_t(base - 1) * floats;
            int32 s = base + 1;
            std::memcpy(vertices + std::size_t(base) * floats, last, stride);
            if ((base & 1) != 0) {
                std::memcpy(vertices + std::size_t(s) * floats, last, stride);
                ++s;
            }
            WriteVertices(polygon, vertices + std::size_t(s + 1) * floats, stride);
            std::memcpy(vertices + std::size_t(s) * floats, vertices + std::size_t(s + 1) * floats, stride);
            m_vertexCount = s + 1 + polygon.vertexCount;
            return true;
        }
        // Once either side has indices only those are stitched, and the vertices are appended
        // without repeats.
        if (m_indexCount == 0)
            IndexCollected();
        WriteVertices(polygon, vertices + std::size_t(base) * floats, stride);
        StitchIndices(indexed ? polygon.indices : nullptr, indexed ? polygon.indexCount : polygon.vertexCount,
                      uint16(base));
        m_vertexCount = base + polygon.vertexCount;
        return true;
    }

    // A list, or the first strip of a batch.
    if (indexed) {
        if (m_indexCount == 0 && base > 0)
            IndexCollected();
        uint16* out = m_indices.data() + m_indexCount;
        // Indices count from the polygon's own first vertex: index 2 of a polygon added after 100
        // vertices becomes 102.
        for (int32 i = 0; i < polygon.indexCount; ++i)
            out[i] = uint16(polygon.indices[i] + base);
        m_indexCount += polygon.indexCount;
    } else if (m_indexCount > 0) {
        // An indexed batch draws only what its indices name, so plain vertices need consecutive
        // ones: 3 vertices after 100 get 100, 101, 102.
        uint16* out = m_indices.data() + m_indexCount;
        for (int32 i = 0; i < polygon.vertexCount; ++i)
            out[i] = uint16(base + i);
        m_indexCount += polygon.vertexCount;
    }
    WriteVertices(polygon, vertices + std::size_t(base) * floats, stride);
    m_vertexCount = base + polygon.vertexCount;
    return true;
}

void CDrawCallBatcher::Flush()
{
    if (m_renderer == nullptr || m_flushing || m_vertexCount == 0)
        return;
    // Set during Draw, so that a nested Flush returns at once and a nested AddPolygon refuses,
    // leaving the buffers alone while the mesh points into them.
    m_flushing = true;
    const uint32 stride = GetOffset(m_state, 4);
    IRenderer::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = m_state.m_primitive;
    mesh.vertexCount = m_vertexCount;
    if (m_indexCount > 0) {
        mesh.indexCount = m_indexCount;
        mesh.indices = m_indices.data();
    }
    // Present attributes take consecutive slots, while kind keeps the bit of the attribute's own
    // position: without texture coordinates the colour is in slot 1 with kind 4.
    uint8 slot = 0;
    for (uint8 i = 0; i < 4; ++i) {
        const uint32 word = m_state.m_attributes[i];
        if (Count(word) == 0)
            continue;
        IRenderer::TAttributeDesc desc{};
        desc.kind = uint8(1u << i);
        desc.upload.size = int32(Count(word));
        desc.upload.type = uint8((word >> 8) & 0xFF);
        desc.upload.normalized = ((word >> 16) & 0xFF) != 0;
        desc.upload.stride = int32(stride);
        desc.upload.data = reinterpret_cast<const uint8*>(m_vertices.data()) + GetOffset(m_state, i);
        desc.buffer = kNoGLObject;
        mesh.SetAttribute(slot++, desc);
    }
    m_renderer->Draw(mesh);
    m_vertexCount = 0;
    m_indexCount = 0;
    m_flushing = false;
}

} // namespace renderer
