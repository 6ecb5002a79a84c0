/*
 * Records drawing commands as a byte stream on one side and replays them through the real renderer
 * on the other. Each command is an opcode byte followed by its operands, written as a transaction
 * so that a command that finds no memory leaves no fragment behind. Recording goes to m_write
 * under the lock; ExecuteCommands swaps it with m_read and then replays without the lock, so
 * drawing calls can go on meanwhile. State commands are left out when the value is already
 * recorded, and are forced again after each swap. Texture ids are given out while recording and
 * mapped to the renderer's own textures during replay.
 */
#include <Engine/ApiImpl/StreamingRenderer.h>

#include <Renderer/FontRenderer.h>
#include <Renderer/PackedPolygon.h>

#include <cmath>
#include <cstring>
#include <new>

namespace qorImpl {

namespace {

constexpr uint32 kGrowthStep = 65536;
// The numbers form the stream format shared by the recording methods and ExecuteOne. The replay
// loop treats kOpPoints as the highest, so an opcode above it would be skipped as unknown until
// that test is changed too.
constexpr unsigned char kOpSetColor = 0, kOpSetTexture = 1, kOpSetThickness = 2, kOpTextureFile = 3,
                        kOpTexturePixels = 4, kOpDeleteTexture = 5, kOpLine = 6, kOpLineStrip = 7,
                        kOpTriangleStrip = 8, kOpRectangle = 9, kOpEllipse = 10, kOpTextAt = 11, kOpTextInBox = 12,
                        kOpPoints = 13;
constexpr unsigned kTextStateBytes = 20;
static_assert(sizeof(renderer::IFontRenderer::TTextState) == kTextStateBytes, "the text state travels as 20 bytes");

using TPositions = renderer::PackedPolygon<2, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;

// Operand bytes assembled on the stack before one write.
class COperands {
public:
    // Nothing checks the room here, so the operands of one command must stay within the 64 bytes.
    // The largest sets in use, rectangle and ellipse, take 17.
    template <class T> COperands& Put(const T& value)
    {
        std::memcpy(m_bytes + m_size, &value, sizeof(T));
        m_size += unsigned(sizeof(T));
        return *this;
    }
    COperands& Put(const CStreamingRenderer::TVertex& v) { return Put(v.x).Put(v.y); }
    const unsigned char* Data() const { return m_bytes; }
    unsigned Size() const { return m_size; }

private:
    unsigned char m_bytes[64];
    unsigned m_size = 0;
};

// Copies the raw bytes, which need not be aligned in the stream. T must be a plain type, written
// earlier with the same size and layout.
template <class T> bool ReadValue(CStreamingRenderer::CCollector& c, T& value)
{
    return c.Read(reinterpret_cast<unsigned char*>(&value), unsigned(sizeof(T)));
}
bool ReadVertex(CStreamingRenderer::CCollector& c, pz::Vec2<float>& v) { return ReadValue(c, v.x) && ReadValue(c, v.y); }

// Longer text is cut at kMaxTextUnits, as its count travels in 16 bits.
uint32 TextUnits(const pz::StringW& text)
{
    const uint32 length = text.GetLength();
    return length > CStreamingRenderer::kMaxTextUnits ? CStreamingRenderer::kMaxTextUnits : length;
}

} // namespace

// ---- Collector ----

CStreamingRenderer::CCollector::~CCollector()
{
    if (m_data)
        pz::HeapFree(m_data);
}

// Remembers where the command begins, so that CommitTransaction can cut the stream back to this
// point.
void CStreamingRenderer::CCollector::StartTransaction()
{
    m_transactionStart = m_size;
    m_failed = false;
}

bool CStreamingRenderer::CCollector::Grow(unsigned len)
{
    // Summed in 64 bits, so that a size near 4 GiB cannot wrap and pass for one that fits.
    const uint64 needed = uint64(m_size) + len;
    if (needed <= m_capacity)
        return true;
    // Rounds up to whole steps of 65536: a need of 70000 bytes gives 131072, and the commands that
    // follow mostly find room without another allocation.
    const uint64 rounded = (needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    if (rounded > 0xFFFFFFFFull || !mem)
        return false;
    // The members are changed only after success, so a refused allocation leaves buffer pointer
    // and capacity matching each other.
    void* grown = mem->Realloc(m_data, (unsigned long)rounded);
    if (!grown)
        return false;
    m_data = static_cast<unsigned char*>(grown);
    m_capacity = uint32(rounded);
    return true;
}

bool CStreamingRenderer::CCollector::Write(const unsigned char* src, unsigned len)
{
    // A start of 0xFFFFFFFF means that no transaction is open.
    const bool inTransaction = m_transactionStart != 0xFFFFFFFF;
    // After one failed write the rest of the transaction is refused. Otherwise a small operand
    // could still fit behind the gap and the replay would read it in the wrong place.
    if (inTransaction && m_failed)
        return false;
    if (len == 0)
        return true;
    if (!Grow(len)) {
        if (inTransaction)
            m_failed = true;
        return false;
    }
    std::memcpy(m_data + m_size, src, len);
    m_size += len;
    return true;
}

// Closes the transaction and tells whether the whole command was stored. If the opcode took the
// size from 100 to 101 and the operands then failed, the size returns to 100.
bool CStreamingRenderer::CCollector::CommitTransaction()
{
    const bool ok = !m_failed;
    if (!ok && m_transactionStart != 0xFFFFFFFF)
        m_size = m_transactionStart;
    m_transactionStart = 0xFFFFFFFF;
    // Left set between transactions, so a commit without a start reports failure.
    m_failed = true;
    return ok;
}

// Gives the other side the recorded bytes, ready to be read from the beginning, and takes its
// buffer in exchange, emptied but with its capacity. The two buffers thus take turns instead of
// being allocated for each batch.
void CStreamingRenderer::CCollector::Swap(CCollector& other)
{
    unsigned char* data = other.m_data;
    const uint32 capacity = other.m_capacity;
    other.m_data = m_data;
    other.m_capacity = m_capacity;
    other.m_size = m_size;
    other.m_read = 0;
    m_data = data;
    m_capacity = capacity;
    m_size = 0;
    m_read = 0;
    m_transactionStart = 0xFFFFFFFF;
    m_failed = true;
}

namespace serialize {

bool WriteCollector(const unsigned char* src, unsigned len, CStreamingRenderer::CCollector& collector)
{
    return collector.Write(src, len);
}

// Layout: a 16-bit unit count and then the units without a terminator, so three units take 2 + 6 =
// 8 bytes.
template <> bool WriteCollector<pz::StringW>(const pz::StringW& text, CStreamingRenderer::CCollector& collector)
{
    const uint16 count = uint16(TextUnits(text));
    return collector.Write(reinterpret_cast<const unsigned char*>(&count), 2) &&
           collector.Write(reinterpret_cast<const unsigned char*>(text.GetPtr()), count * 2u);
}

template <> bool ReadCollector<pz::StringW>(pz::StringW& text, CStreamingRenderer::CCollector& collector)
{
    uint16 count = 0;
    if (!ReadValue(collector, count))
        return false;
    // Points into the collector's own buffer and moves past the text; null means that the stream
    // ends before the announced units.
    const unsigned char* units = collector.GetPointerAndAdvanceRead(count * 2u);
    if (!units)
        return false;
    // The units in the stream need not be aligned for char16_t.
    wchar buffer[256];
    // Short text takes the stack buffer and so needs no allocation for the copy; 256 units or more
    // go through the heap.
    if (count < 256) {
        std::memcpy(buffer, units, count * 2u);
        // The result of SetString is not held against an empty text, which is valid.
        return text.SetString(buffer, count) || count == 0;
    }
    wchar* copy = static_cast<wchar*>(pz::MemMgr::Instance() ? pz::MemMgr::Instance()->Malloc(count * 2u) : nullptr);
    if (!copy)
        return false;
    std::memcpy(copy, units, count * 2u);
    const bool ok = text.SetString(copy, count);
    pz::HeapFree(copy);
    return ok;
}

} // namespace serialize

// ---- Recording ----

CStreamingRenderer::CStreamingRenderer(renderer::IRenderer* renderer)
    : m_renderer(renderer), m_shapeRenderer(new renderer::CShapeRenderer(renderer)),
      m_fontRenderer(new renderer::CFontRenderer())
{
    if (m_fontRenderer)
        m_fontRenderer->Construct(renderer);
    if (m_renderer)
        m_renderer->RegisterObserver(this);
}

CStreamingRenderer::~CStreamingRenderer()
{
    // Unregistered before anything is torn down, so the renderer keeps no pointer to a destroyed
    // observer.
    if (m_renderer)
        m_renderer->UnregisterObserver(this);
    delete m_shapeRenderer;
    delete m_fontRenderer;
}

// For a renderer that goes away first. With the pointer cleared, the destructor no longer
// unregisters, ExecuteCommands replays nothing and DeleteTextures only clears its table.
void CStreamingRenderer::ForgetRenderer()
{
    m_renderer = nullptr;
    // Its destructor would otherwise unregister from the dead renderer and flush through it.
    if (m_fontRenderer)
        m_fontRenderer->Detach();
}

bool CStreamingRenderer::RecordState(unsigned char opcode, uint32 value)
{
    return Record(opcode, reinterpret_cast<const unsigned char*>(&value), 4);
}

// The results of the single writes can be ignored, because a failure sticks to the transaction and
// comes out of the commit. The caller must hold the lock.
bool CStreamingRenderer::Record(unsigned char opcode, const unsigned char* operands, unsigned len)
{
    m_write.StartTransaction();
    m_write.Write(&opcode, 1);
    m_write.Write(operands, len);
    return m_write.CommitTransaction();
}

// The recording lock is recursive, but taking it once per call halves the cost of a command.
void CStreamingRenderer::RecordColor(uint32 color)
{
    // The value counts as recorded only if the command was stored, so after a failed write the
    // next call tries again.
    if ((color != m_recordedColor || m_forceState) && RecordState(kOpSetColor, color))
        m_recordedColor = color;
}

void CStreamingRenderer::RecordTexture(uint32 id)
{
    if ((id != m_recordedTexture || m_forceState) && RecordState(kOpSetTexture, id))
        m_recordedTexture = id;
}

void CStreamingRenderer::RecordThickness(float thickness)
{
    // As a float compare: NaN is always different.
    if (!(thickness == m_recordedThickness) || m_forceState) {
        // The float travels as its bit pattern, which lets it share the four-byte state command
        // with colour and texture.
        uint32 bits;
        std::memcpy(&bits, &thickness, 4);
        if (RecordState(kOpSetThickness, bits))
            m_recordedThickness = thickness;
    }
}

// Must come before the drawing command and under the same lock, or another thread's state could
// slip in between. The force flag is cleared only after all three values, so the first drawing
// after a swap records its full state.
void CStreamingRenderer::RecordStateCommands(const TSState& state)
{
    RecordColor(state.color);
    RecordTexture(state.texture);
    RecordThickness(state.thickness);
    m_forceState = false;
}

void CStreamingRenderer::SetColor(const renderer::TColor& color)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordColor(color.value);
}

void CStreamingRenderer::SetTexture(unsigned id)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordTexture(id);
}

void CStreamingRenderer::SetLineThickness(float thickness)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordThickness(thickness);
}

void CStreamingRenderer::AddStateCommands(const TSState& state)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordStateCommands(state);
}

// Layout: opcode, 32-bit count, the vertices and, for points only, the size. A count of zero is
// recorded as an empty strip; a negative count, or a null pointer with a positive count, records
// nothing.
void CStreamingRenderer::DrawStrip(unsigned char opcode, const TSState& state, const TVertex* vertices, int count,
                                   const float* pointSize)
{
    if (count < 0 || (count > 0 && !vertices))
        return;
    const uint64 bytes = uint64(count) * sizeof(TVertex);
    // The limit leaves room below 4 GiB for the opcode, the count and the point size, 9 bytes in
    // all.
    if (bytes > 0xFFFFFF00ull)
        return;
    pz::ThreadSyncLock lock(m_lock);
    RecordStateCommands(state);
    const uint32 n = uint32(count);
    m_write.StartTransaction();
    m_write.Write(&opcode, 1);
    m_write.Write(reinterpret_cast<const unsigned char*>(&n), 4);
    m_write.Write(reinterpret_cast<const unsigned char*>(vertices), unsigned(bytes));
    if (pointSize)
        m_write.Write(reinterpret_cast<const unsigned char*>(pointSize), 4);
    m_write.CommitTransaction();
}

void CStreamingRenderer::DrawPoints(const TSState& state, const TVertex* vertices, int count, float pointSize)
{
    DrawStrip(kOpPoints, state, vertices, count, &pointSize);
}
void CStreamingRenderer::DrawLineStrip(const TSState& state, const TVertex* vertices, int count)
{
    DrawStrip(kOpLineStrip, state, vertices, count, nullptr);
}
void CStreamingRenderer::DrawTriangleStrip(const TSState& state, const TVertex* vertices, int count)
{
    DrawStrip(kOpTriangleStrip, state, vertices, count, nullptr);
}

void CStreamingRenderer::DrawLine(const TSState& state, const TVertex& start, const TVertex& end)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordStateCommands(state);
    COperands o;
    o.Put(start).Put(end);
    Record(kOpLine, o.Data(), o.Size());
}

void CStreamingRenderer::DrawRectangleCommand(const TSState& state, const TVertex& corner1, const TVertex& corner2,
                                              bool filled)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordStateCommands(state);
    COperands o;
    // The fill flag travels as one byte, so both kinds of rectangle share an opcode: 8 + 8 + 1 =
    // 17 operand bytes.
    o.Put(corner1).Put(corner2).Put(uint8(filled ? 1 : 0));
    Record(kOpRectangle, o.Data(), o.Size());
}
void CStreamingRenderer::DrawRectangle(const TSState& state, const TVertex& corner1, const TVertex& corner2)
{
    DrawRectangleCommand(state, corner1, corner2, false);
}
void CStreamingRenderer::DrawFilledRectangle(const TSState& state, const TVertex& corner1, const TVertex& corner2)
{
    DrawRectangleCommand(state, corner1, corner2, true);
}

// Circles come here too, with both radii equal, so the replay knows only ellipses.
void CStreamingRenderer::DrawEllipseCommand(const TSState& state, const TVertex& centre, float rx, float ry,
                                            bool filled)
{
    pz::ThreadSyncLock lock(m_lock);
    RecordStateCommands(state);
    COperands o;
    o.Put(centre).Put(rx).Put(ry).Put(uint8(filled ? 1 : 0));
    Record(kOpEllipse, o.Data(), o.Size());
}
void CStreamingRenderer::DrawCircle(const TSState& state, const TVertex& centre, float radius)
{
    DrawEllipseCommand(state, centre, radius, radius, false);
}
void CStreamingRenderer::DrawFilledCircle(const TSState& state, const TVertex& centre, float radius)
{
    DrawEllipseCommand(state, centre, radius, radius, true);
}
void CStreamingRenderer::DrawEllipse(const TSState& state, const TVertex& centre, float rx, float ry)
{
    DrawEllipseCommand(state, centre, rx, ry, false);
}
void CStreamingRenderer::DrawFilledEllipse(const TSState& state, const TVertex& centre, float rx, float ry)
{
    DrawEllipseCommand(state, centre, rx, ry, true);
}

// Caps the font size and moves the excess into the scale, so that size times scale stays the same.
// Twice the maximum size at scale 1 becomes the maximum size at scale 2.
void CStreamingRenderer::GetAdjustedTextState(const TTextState& in, TTextState& out) const
{
    out = in;
    if (in.m_fontSize > kMaxFontSize) {
        out.m_fontSize = kMaxFontSize;
        out.m_scale = in.m_scale * (float(in.m_fontSize) / float(kMaxFontSize));
    }
}

// Layout: opcode, the 20 state bytes, the counted text and one or two points. The points come
// last, and their number follows from the opcode, so it is not stored.
void CStreamingRenderer::DrawTextCommand(unsigned char opcode, const TTextState& textState, const pz::StringW& text,
                                         const TVertex* points, int pointCount)
{
    TTextState adjusted;
    GetAdjustedTextState(textState, adjusted);
    unsigned char stateBytes[kTextStateBytes];
    std::memcpy(stateBytes, &adjusted, kTextStateBytes);
    stateBytes[19] = 0; // padding: keeps the stream free of stray bytes
    COperands o;
    for (int i = 0; i < pointCount; ++i)
        o.Put(points[i]);
    pz::ThreadSyncLock lock(m_lock);
    // Text is recorded with no texture and thickness 1, whatever was set before. The next shape's
    // own state then records what differs from that.
    RecordStateCommands(TSState{textState.m_color.value, kNoTexture, 1.0f});
    m_write.StartTransaction();
    m_write.Write(&opcode, 1);
    m_write.Write(stateBytes, kTextStateBytes);
    serialize::WriteCollector(text, m_write);
    m_write.Write(o.Data(), o.Size());
    m_write.CommitTransaction();
}

void CStreamingRenderer::DrawText(const TTextState& textState, const pz::StringW& text, const TVertex& position)
{
    DrawTextCommand(kOpTextAt, textState, text, &position, 1);
}

void CStreamingRenderer::DrawText(const TTextState& textState, const pz::StringW& text, const TVertex& corner1,
                                  const TVertex& corner2)
{
    const TVertex corners[2] = {corner1, corner2};
    DrawTextCommand(kOpTextInBox, textState, text, corners, 2);
}

// Bytes per row, rounded up to a multiple of four: five pixels of 24 bits take 15 bytes and so a
// stride of 16. Recording and replay both size the pixel block with this, so they must keep using
// the same rule.
uint64 CStreamingRenderer::RowStride(unsigned width, TColorFormat format)
{
    const uint64 bytes = uint64(width) * (renderer::IRenderer::GetColorBits(format) / 8u);
    return (bytes + 3u) & ~uint64(3);
}

unsigned CStreamingRenderer::CreateTexture(const pz::StringW& path, renderer::TImageFileFormat fileFormat,
                                           TColorFormat format)
{
    pz::ThreadSyncLock lock(m_lock);
    // The id is valid for later commands at once, though the texture is only loaded during replay.
    // A failed recording uses up its number and returns kNoTexture.
    const uint32 id = m_nextTextureId++;
    const uint32 numbers[3] = {uint32(fileFormat), uint32(format), id};
    const unsigned char opcode = kOpTextureFile;
    m_write.StartTransaction();
    m_write.Write(&opcode, 1);
    serialize::WriteCollector(path, m_write);
    m_write.Write(reinterpret_cast<const unsigned char*>(numbers), sizeof numbers);
    return m_write.CommitTransaction() ? id : kNoTexture;
}

// Copies the pixels into the stream, so the caller may release them on return. The rows must
// already be padded to RowStride, since height times stride bytes are read.
unsigned CStreamingRenderer::CreateTexture(const void* pixels, unsigned width, unsigned height, TColorFormat format)
{
    if (!pixels || width == 0 || height == 0)
        return kNoTexture;
    pz::ThreadSyncLock lock(m_lock);
    const uint32 id = m_nextTextureId++;
    // In 64 bits: height x stride can pass 4 GiB, which the stream's 32-bit sizes cannot hold.
    const uint64 bytes = uint64(height) * RowStride(width, format);
    // The 17 bytes are the rest of the command: 1 for the opcode, 12 for the header and 4 for the
    // id.
    if (bytes > 0xFFFFFFFFull - 17u)
        return kNoTexture;
    const uint32 header[3] = {width, height, uint32(format)};
    const unsigned char opcode = kOpTexturePixels;
    m_write.StartTransaction();
    m_write.Write(&opcode, 1);
    m_write.Write(reinterpret_cast<const unsigned char*>(header), sizeof header);
    m_write.Write(static_cast<const unsigned char*>(pixels), unsigned(bytes));
    m_write.Write(reinterpret_cast<const unsigned char*>(&id), 4);
    return m_write.CommitTransaction() ? id : kNoTexture;
}

// Recorded like a drawing, so commands earlier in the stream still find the texture when they are
// replayed.
void CStreamingRenderer::DeleteTexture(unsigned id)
{
    pz::ThreadSyncLock lock(m_lock);
    Record(kOpDeleteTexture, reinterpret_cast<const unsigned char*>(&id), 4);
}

// Measures at once instead of recording, with the same font renderer that the replay draws with.
// The state is set on each call, as the last user may have left another. Returns -1 without a font
// renderer.
int CStreamingRenderer::GetTextWidth(const TTextState& state, const pz::StringW& text)
{
    if (!m_fontRenderer)
        return -1;
    m_fontRenderer->SetTextState(state);
    return m_fontRenderer->GetTextWidth(text.GetPtr(), -1, nullptr, false);
}

int CStreamingRenderer::GetTextAscent(const TTextState& state)
{
    if (!m_fontRenderer)
        return -1;
    m_fontRenderer->SetTextState(state);
    return m_fontRenderer->GetTextAscent();
}

int CStreamingRenderer::GetTextDescent(const TTextState& state)
{
    if (!m_fontRenderer)
        return -1;
    m_fontRenderer->SetTextState(state);
    return m_fontRenderer->GetTextDescent();
}

// ---- Replay ----

void CStreamingRenderer::DeleteTextures()
{
    if (m_renderer)
        for (const auto& texture : m_textures)
            m_renderer->DeleteTexture(texture.second);
    m_textures.clear();
}

// Only forgets the textures, unlike DeleteTextures: after a context reset the old handles no
// longer name anything that could be deleted.
void CStreamingRenderer::ContextReset()
{
    m_textures.clear();
}

void CStreamingRenderer::ExecuteCommands()
{
    {
        // The lock covers the swap alone, so a long replay does not hold up recording.
        pz::ThreadSyncLock lock(m_lock);
        m_write.Swap(m_read);
        // The new batch must not lean on state recorded in the one before, so its first drawing
        // sends colour, texture and thickness again.
        m_forceState = true;
    }
    // Tested after the swap, so without a renderer the batch is dropped at the next swap instead
    // of piling up.
    if (!m_renderer)
        return;
    m_renderer->SetActiveTextureUnit(0);
    m_renderer->SetFlag(renderer::IRenderer::EFlg_Blend);
    unsigned char opcode = 0;
    while (m_read.Read(&opcode, 1)) {
        // Unknown bytes are skipped one at a time; a command cut short ends the replay.
        if (opcode <= kOpPoints && !ExecuteOne(opcode))
            break;
    }
    m_renderer->ResetFlag(renderer::IRenderer::EFlg_Blend);
}

// Reads the operands in exactly the order in which they were recorded. False means that they could
// not be read in full, and ends the replay because the position of the next opcode is then
// unknown.
bool CStreamingRenderer::ExecuteOne(unsigned char opcode)
{
    renderer::IRenderer& r = *m_renderer;
    CCollector& c = m_read;
    switch (opcode) {
    case kOpSetColor: {
        uint32 color;
        if (!ReadValue(c, color))
            return false;
        r.SetColor(renderer::TColor(color));
        m_replayedColor = color;
        return true;
    }
    case kOpSetTexture: {
        uint32 id;
        if (!ReadValue(c, id))
            return false;
        // An id without an entry leaves the renderer's active texture as it is. It is still
        // remembered below, because filled rectangles use it to decide on texture coordinates.
        const auto it = m_textures.find(id);
        if (it != m_textures.end())
            r.SetActiveTexture(it->second);
        m_replayedTexture = id;
        return true;
    }
    case kOpSetThickness: {
        float thickness;
        if (!ReadValue(c, thickness))
            return false;
        r.SetPenWidth(thickness);
        m_replayedThickness = thickness;
        return true;
    }
    case kOpTextureFile: {
        uint32 numbers[3];
        // The three numbers are the file format, the colour format and the id, as CreateTexture
        // wrote them after the path.
        if (!serialize::ReadCollector(m_replayText, c) || !ReadValue(c, numbers))
            return false;
        renderer::IRenderer::TTextureParam param;
        param.format = TColorFormat(numbers[1]);
        const uint32 texture =
            r.LoadTexture(param, &m_replayText, renderer::TImageFileFormat(numbers[0]),
                          pz::Offscreen::PColorDepth(renderer::IRenderer::GetColorBits(param.format)));
        m_textures[numbers[2]] = texture;
        return true;
    }
    case kOpTexturePixels: {
        uint32 header[3];
        if (!ReadValue(c, header))
            return false;
        // The size is not stored but worked out again from the header, in 64 bits, since the
        // product can exceed what the stream's 32-bit lengths express.
        const uint64 bytes = uint64(header[1]) * RowStride(header[0], TColorFormat(header[2]));
        const unsigned char* pixels = bytes <= 0xFFFFFFFFull ? c.GetPointerAndAdvanceRead(unsigned(bytes)) : nullptr;
        uint32 id;
        if (!pixels || !ReadValue(c, id))
            return false;
        renderer::IRenderer::TTextureParam param;
        param.width = int32(header[0]);
        param.height = int32(header[1]);
        param.format = TColorFormat(header[2]);
        // The pixels are handed over from within the stream without a copy. They stay in place
        // during the replay, as recording writes to the other collector.
        const void* layers[1] = {pixels};
        m_textures[id] = r.LoadTexture(param, layers);
        return true;
    }
    case kOpDeleteTexture: {
        uint32 id;
        if (!ReadValue(c, id))
            return false;
        // An id that is not in the table, for instance after a context reset, is read and ignored,
        // and the replay goes on.
        const auto it = m_textures.find(id);
        if (it != m_textures.end()) {
            r.DeleteTexture(it->second);
            m_textures.erase(it);
        }
        return true;
    }
    case kOpLine: {
        pz::Vec2<float> start, end;
        if (!ReadVertex(c, start) || !ReadVertex(c, end))
            return false;
        renderer::CLineParameters line;
        line.SetCoords(start, end);
        m_shapeRenderer->Draw(line);
        return true;
    }
    case kOpLineStrip:
    case kOpTriangleStrip:
    case kOpPoints: {
        uint32 n;
        if (!ReadValue(c, n))
            return false;
        const uint64 bytes = uint64(n) * sizeof(TVertex);
        const unsigned char* vertices = bytes <= 0xFFFFFFFFull ? c.GetPointerAndAdvanceRead(unsigned(bytes)) : nullptr;
        float pointSize;
        // The size follows the vertices for points only. It has to be read even though it is not
        // used, or its bytes would be taken for the next opcode.
        if (!vertices || (opcode == kOpPoints && !ReadValue(c, pointSize)))
            return false;
        // Describes the vertices where they lie in the stream, as pairs of floats, so the strip is
        // drawn without copying it.
        const TPositions polygon(int32(n), vertices);
        r.ResetFlag(renderer::IRenderer::EFlg_Textured);
        if (opcode == kOpLineStrip) {
            r.DrawLineStrip(polygon);
        } else if (opcode == kOpTriangleStrip) {
            r.DrawTriangleStrip(polygon);
        } else {
            // The point size is carried but not applied.
            r.DisableDrawCallBatching();
            r.DrawPoints(polygon);
            r.EnableDrawCallBatching();
        }
        return true;
    }
    case kOpRectangle: {
        pz::Vec2<float> corner1, corner2;
        uint8 filled;
        if (!ReadVertex(c, corner1) || !ReadVertex(c, corner2) || !ReadValue(c, filled))
            return false;
        if (filled) {
            renderer::CFilledRectangleParameters rect;
            rect.SetCoords(corner1, corner2);
            // The whole texture covers the rectangle.
            if (m_replayedTexture != kNoTexture)
                rect.SetTexCoords(pz::Vec2<float>(0, 0), pz::Vec2<float>(1, 1));
            m_shapeRenderer->Draw(rect);
        } else {
            renderer::CRectangleParameters rect;
            rect.SetCoords(corner1, corner2);
            m_shapeRenderer->Draw(rect);
        }
        return true;
    }
    case kOpEllipse: {
        pz::Vec2<float> centre;
        float rx, ry;
        uint8 filled;
        if (!ReadVertex(c, centre) || !ReadValue(c, rx) || !ReadValue(c, ry) || !ReadValue(c, filled))
            return false;
        if (filled) {
            renderer::CFilledEllipseParameters ellipse;
            ellipse.SetCoords(centre, rx, ry);
            m_shapeRenderer->Draw(ellipse);
        } else {
            renderer::CEllipseParameters ellipse;
            ellipse.SetCoords(centre, rx, ry);
            m_shapeRenderer->Draw(ellipse);
        }
        return true;
    }
    case kOpTextAt:
    case kOpTextInBox: {
        TTextState state;
        // The state is read back as the same 20 bytes that were recorded; the assertion at the top
        // keeps the structure at that size.
        if (!ReadValue(c, state) || !serialize::ReadCollector(m_replayText, c))
            return false;
        TVertex points[2];
        // One point is a position and two are the corners of a box, which selects the overload of
        // DrawString below.
        const int count = opcode == kOpTextAt ? 1 : 2;
        for (int i = 0; i < count; ++i)
            if (!ReadValue(c, points[i].x) || !ReadValue(c, points[i].y))
                return false;
        if (m_fontRenderer) {
            m_fontRenderer->SetTextState(state);
            if (count == 1)
                m_fontRenderer->DrawString(m_replayText.GetPtr(), points[0], pz::Vec2<float>(1, 0), 0, -1.0f);
            else
                m_fontRenderer->DrawString(m_replayText.GetPtr(), points[0], points[1]);
        }
        // Set again after the text, so that the commands that follow are blended whatever flags
        // the font renderer left.
        r.SetFlag(renderer::IRenderer::EFlg_Blend);
        return true;
    }
    default:
        return true;
    }
}

} // namespace qorImpl
