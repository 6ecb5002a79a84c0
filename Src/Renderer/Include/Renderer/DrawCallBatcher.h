#pragma once
// renderer::CDrawCallBatcher merges small polygons of one vertex format and one primitive into a
// client-side vertex and index buffer and draws them with one IRenderer::Draw. It knows nothing of
// GL state: its owner keeps the state constant while a batch collects and flushes at each change.
//
// Triangle strips are joined into one strip by degenerate triangles; each strip starts at an even
// position of the joined strip, so its winding stays:
//   ..., last, last, [last again when the count was odd], first, first, second, ...
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Types.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RenderingListener.h>

namespace renderer {

// From the platform heap, so that a batcher that cannot be had is a null pointer.
class CDrawCallBatcher : public pzAlloc {
public:
    // The vertex format and primitive of a batch. The words are packed attribute words, in the
    // order position, texture coordinate, colour, normal.
    struct TState {
        IRenderer::TPrimitive m_primitive = IRenderer::EPrim_Points;
        uint32 m_attributes[4] = {0, 0, 0, 0};

        bool operator==(const TState& other) const
        {
            return m_primitive == other.m_primitive && m_attributes[0] == other.m_attributes[0] &&
                   m_attributes[1] == other.m_attributes[1] && m_attributes[2] == other.m_attributes[2] &&
                   m_attributes[3] == other.m_attributes[3];
        }
        bool operator!=(const TState& other) const { return !(*this == other); }
    };

    static constexpr int32 kMaxVertices = 8192;
    static constexpr int32 kMaxIndices = 32768;
    static constexpr uint32 kVertexFloats = 131072; // 512 KiB
    // Room kept free for the degenerate vertices or indices that stitch a strip on.
    static constexpr int32 kStitchRoom = 3;

    // Neither pointer is owned; a null renderer makes the batcher inert, the listener may be null.
    CDrawCallBatcher(IRenderer* renderer, IFlushListener* listener);
    // Does not flush.
    ~CDrawCallBatcher() = default;
    CDrawCallBatcher(const CDrawCallBatcher&) = delete;
    CDrawCallBatcher& operator=(const CDrawCallBatcher&) = delete;

    // Allocates whichever buffer is still absent; false without a renderer or when one cannot be
    // had. Optional: every AddPolygon does the same.
    bool LateInit();
    // True: the polygon now belongs to the batch and the caller must not draw it. False: the
    // caller draws it itself (line strips, fans, oversized polygons, no memory).
    bool AddPolygon(const IPackedPolygon& polygon, IRenderer::TPrimitive primitive);
    bool AddPolygon(const IRenderer::TPolygonUnpacked_2D& polygon, IRenderer::TPrimitive primitive);
    bool AddPolygon(const IRenderer::TPolygonUnpacked& polygon, IRenderer::TPrimitive primitive);
    // Draws and empties the batch; the format stays for the next polygon.
    void Flush();
    // True only inside Flush, while the batch's own draw runs.
    bool IsFlushing() const { return m_flushing; }

    // The byte offset of attribute slot 0..3 under the layout rule (each present attribute starts
    // where the previous one ends, rounded up to 4 bytes); slot 4 answers the vertex size.
    static uint32 GetOffset(const TState& state, uint8 slot);

protected:
    // The common append step behind the three entries.
    template <class T> bool AddPolygon(const T& polygon, const TState& state);

    IRenderer* m_renderer;
    IFlushListener* m_flushListener;
    TState m_state;
    pz::mbuffer<float> m_vertices;
    pz::mbuffer<unsigned short> m_indices;
    int32 m_vertexCount = 0;
    int32 m_indexCount = 0; // 0: the batch is drawn without indices
    bool m_flushing = false;

private:
    bool Prepare();
    int32 VertexLimit(uint32 stride) const;
    void IndexCollected();
    void StitchIndices(const uint16* indices, int32 count, uint16 base);
};

} // namespace renderer
