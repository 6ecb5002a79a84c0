#pragma once
// qorImpl::CStreamingRenderer: 2D drawing issued on any thread is recorded as commands in a byte
// stream; the render thread takes the whole stream in one swap and replays it through the GL
// renderer, the shape renderer and the GPU font renderer. Drawing is immediate-mode (replayed
// once); textures live on the render side under ids handed out at recording time.
//
// Command stream: opcode byte + operands, no header, no alignment, little-endian.
//   0 colour u32 | 1 texture id u32 | 2 thickness f32
//   3 path text, image format u32, colour format u32, id u32
//   4 width u32, height u32, colour format u32, height x stride bytes, id u32
//   5 id u32 | 6 start v, end v | 7, 8 n u32, n v | 9 corner v, corner v, filled u8
//   10 centre v, rx f32, ry f32, filled u8 | 11 text state 20 B, text, position v
//   12 text state 20 B, text, corner v, corner v | 13 n u32, n v, point size f32
// v: x, y as f32; text: u16 unit count (at most 65,535), the UTF-16 units, no terminator.
// stride: width x bytes per pixel rounded up to a multiple of 4.
#include <Engine/ApiImpl/ShapeRenderer.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RenderingListener.h>

#include <cstring>

namespace renderer {
class CFontRenderer;
}

namespace qorImpl {

// The drawing state every draw call carries.
struct TSState {
    uint32 color;
    uint32 texture; // 0xFFFFFFFF: none
    float thickness;
};

class CStreamingRenderer : public renderer::IRenderingListener, public pzAlloc {
public:
    using TVertex = renderer::vertexStructSelector<2, float, 0, float, 0, unsigned char, 0, float>;
    using TTextState = renderer::IFontRenderer::TTextState;
    using TColorFormat = renderer::IRenderer::TColorFormat;

    static constexpr uint32 kNoTexture = 0xFFFFFFFF;
    // Texts longer than this are cut: the count is 16 bits.
    static constexpr uint32 kMaxTextUnits = 65535;
    // Larger texts are drawn at this size with the scale making up the rest.
    static constexpr uint8 kMaxFontSize = 80;

    // A growable byte buffer with a write end, a read end and a one-level transaction.
    class CCollector {
    public:
        CCollector() = default;
        ~CCollector();
        CCollector(const CCollector&) = delete;
        CCollector& operator=(const CCollector&) = delete;

        void StartTransaction();
        // False when the open transaction has failed or the buffer cannot grow (which fails the
        // transaction); a write of zero bytes succeeds.
        bool Write(const unsigned char* src, unsigned len);
        // True when no write of the transaction failed; otherwise the size returns to where the
        // transaction began. Closes the transaction either way.
        bool CommitTransaction();
        // False when fewer than len bytes remain. Inline: the replay reads a few bytes at a time.
        bool Read(unsigned char* dst, unsigned len)
        {
            const unsigned char* src = GetPointerAndAdvanceRead(len);
            if (!src)
                return false;
            if (len)
                std::memcpy(dst, src, len);
            return true;
        }
        // The len bytes at the read position, or null when fewer remain.
        const unsigned char* GetPointerAndAdvanceRead(unsigned len)
        {
            if (uint64(m_read) + len > m_size)
                return nullptr;
            const unsigned char* p = m_data + m_read;
            m_read += len;
            return p;
        }
        // Exchanges buffers: other gets this one's content to read from 0, this one is emptied.
        void Swap(CCollector& other);

        const unsigned char* GetData() const { return m_data; }
        uint32 GetSize() const { return m_size; }
        uint32 GetCapacity() const { return m_capacity; }
        uint32 GetReadPosition() const { return m_read; }
        bool HasUnread() const { return m_read < m_size; }

    private:
        // Makes room for len more bytes; false leaves the buffer as it was.
        bool Grow(unsigned len);

        unsigned char* m_data = nullptr;
        uint32 m_capacity = 0;
        uint32 m_size = 0;
        uint32 m_read = 0;
        uint32 m_transactionStart = 0xFFFFFFFF;
        bool m_failed = true;
    };

    // renderer may be null: then nothing is ever executed.
    explicit CStreamingRenderer(renderer::IRenderer* renderer);
    ~CStreamingRenderer() override;
    CStreamingRenderer(const CStreamingRenderer&) = delete;
    CStreamingRenderer& operator=(const CStreamingRenderer&) = delete;

    // The renderer is gone (its screen was released): it and the objects registered with it are
    // not touched again, not even by the destructor.
    void ForgetRenderer();
    renderer::IRenderer* GetRenderer() const { return m_renderer; }
    // Deletes, through the renderer, every texture still in the map (its deletion lists take them
    // to the render thread).
    void DeleteTextures();

    // Each records its state command when the value differs from the recorded one or after a swap.
    void SetColor(const renderer::TColor& color);
    void SetTexture(unsigned id);
    void SetLineThickness(float thickness);
    void AddStateCommands(const TSState& state);

    void DrawPoints(const TSState& state, const TVertex* vertices, int count, float pointSize);
    void DrawLineStrip(const TSState& state, const TVertex* vertices, int count);
    void DrawTriangleStrip(const TSState& state, const TVertex* vertices, int count);
    void DrawLine(const TSState& state, const TVertex& start, const TVertex& end);
    void DrawRectangle(const TSState& state, const TVertex& corner1, const TVertex& corner2);
    void DrawFilledRectangle(const TSState& state, const TVertex& corner1, const TVertex& corner2);
    void DrawCircle(const TSState& state, const TVertex& centre, float radius);
    void DrawFilledCircle(const TSState& state, const TVertex& centre, float radius);
    void DrawEllipse(const TSState& state, const TVertex& centre, float rx, float ry);
    void DrawFilledEllipse(const TSState& state, const TVertex& centre, float rx, float ry);
    void DrawText(const TTextState& textState, const pz::StringW& text, const TVertex& position);
    void DrawText(const TTextState& textState, const pz::StringW& text, const TVertex& corner1,
                  const TVertex& corner2);
    // Sizes above 80 become 80 with the scale multiplied by size / 80.
    void GetAdjustedTextState(const TTextState& in, TTextState& out) const;

    // Each answers the texture's id (counting from 0, consumed also when recording fails), or
    // 0xFFFFFFFF when recording failed.
    unsigned CreateTexture(const pz::StringW& path, renderer::TImageFileFormat fileFormat, TColorFormat format);
    // pixels: height rows of width pixels, each row padded to a multiple of 4 bytes; copied at
    // once. Null pixels or a zero size answer 0xFFFFFFFF without consuming an id; rows whose
    // total does not fit the stream's 32-bit sizes answer 0xFFFFFFFF with nothing recorded.
    unsigned CreateTexture(const void* pixels, unsigned width, unsigned height, TColorFormat format);
    void DeleteTexture(unsigned id);

    // Measure at once in the given state (no size cap); -1 without a font renderer. Not
    // synchronised with a replay.
    int GetTextWidth(const TTextState& state, const pz::StringW& text);
    int GetTextAscent(const TTextState& state);
    int GetTextDescent(const TTextState& state);

    // Render thread: takes everything recorded so far and executes it.
    void ExecuteCommands();
    // The GL context was reset: the texture map is emptied without deleting anything.
    void ContextReset() override;

    // Row stride of pixel rows of that width and format, in 64 bits.
    static uint64 RowStride(unsigned width, TColorFormat format);
    // The recording buffer and the replay buffer, for inspection.
    const CCollector& GetWriteCollector() const { return m_write; }
    // The recording buffer itself, for code that writes a prepared stream (tools, tests); hold no
    // recording call at the same time.
    CCollector& GetWriteCollector() { return m_write; }
    const CCollector& GetReadCollector() const { return m_read; }

private:
    // The state step without taking the lock (the caller holds it).
    void RecordColor(uint32 color);
    void RecordTexture(uint32 id);
    void RecordThickness(float thickness);
    void RecordStateCommands(const TSState& state);
    // Records one state command as its own transaction; true when it made it into the stream.
    bool RecordState(unsigned char opcode, uint32 value);
    // Records command opcode with its operand bytes as one transaction.
    bool Record(unsigned char opcode, const unsigned char* operands, unsigned len);
    // Commands 7, 8 and 13 (with a point size); a negative count, or vertices missing, records nothing.
    void DrawStrip(unsigned char opcode, const TSState& state, const TVertex* vertices, int count,
                   const float* pointSize);
    void DrawRectangleCommand(const TSState& state, const TVertex& corner1, const TVertex& corner2, bool filled);
    void DrawEllipseCommand(const TSState& state, const TVertex& centre, float rx, float ry, bool filled);
    void DrawTextCommand(unsigned char opcode, const TTextState& textState, const pz::StringW& text,
                         const TVertex* points, int pointCount);
    // One command of the read collector; false when it is incomplete.
    bool ExecuteOne(unsigned char opcode);

    renderer::IRenderer* m_renderer;
    renderer::CShapeRenderer* m_shapeRenderer;
    renderer::CFontRenderer* m_fontRenderer;
    uint32 m_recordedColor = 0;
    uint32 m_recordedTexture = kNoTexture;
    float m_recordedThickness = 1.0f;
    uint32 m_replayedColor = 0;
    uint32 m_replayedTexture = kNoTexture;
    float m_replayedThickness = 1.0f;
    bool m_forceState = true;
    uint32 m_nextTextureId = 0;
    pz::map<unsigned, unsigned> m_textures;
    CCollector m_write;
    CCollector m_read;
    pz::ThreadSync m_lock;
    pz::StringW m_replayText; // reused by every replayed text
};

namespace serialize {
bool WriteCollector(const unsigned char* src, unsigned len, CStreamingRenderer::CCollector& collector);
template <class T> bool WriteCollector(const T& value, CStreamingRenderer::CCollector& collector);
template <class T> bool ReadCollector(T& value, CStreamingRenderer::CCollector& collector);
// A u16 count (the text up to its first zero unit, cut at 65,535) and the units.
template <> bool WriteCollector<pz::StringW>(const pz::StringW& text, CStreamingRenderer::CCollector& collector);
// When the units are not all there it advances past the count and fails.
template <> bool ReadCollector<pz::StringW>(pz::StringW& text, CStreamingRenderer::CCollector& collector);
} // namespace serialize

} // namespace qorImpl
