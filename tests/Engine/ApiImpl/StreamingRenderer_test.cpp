/*
 * Pins down the byte stream that the streaming renderer records and the GL calls it makes of it.
 * Draw calls append opcodes and little-endian values to a write buffer, preceded by commands for
 * the state that changed; ExecuteCommands swaps the buffers and replays the recorded one into the
 * fake renderer. The tests compare the write buffer before the swap or the renderer's log after
 * it. Others cover texture ids, size limits, refused memory and the growth of the buffers.
 */
#include "support/DrawRecordingRenderer.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/StreamingRenderer.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace StreamingRenderer_test {

using qorImpl::CStreamingRenderer;
using qorImpl::TSState;
using Bytes = std::vector<unsigned char>;
using V = CStreamingRenderer::TVertex;
// Serves two purposes: as a texture in a state it means none, and as the result of CreateTexture
// it means refused.
constexpr uint32 kNone = 0xFFFFFFFF;

class StreamingRendererTest : public qortest::PlatformTest {
protected:
    // Returns a copy, so a snapshot stays comparable after later commands have changed or moved
    // the write buffer.
    static Bytes Stream(const CStreamingRenderer& s)
    {
        const auto& c = s.GetWriteCollector();
        return Bytes(c.GetData(), c.GetData() + c.GetSize());
    }
    // The bytes recorded by what ran after the state commands of a fresh renderer.
    static Bytes After(const Bytes& all, std::size_t n) { return Bytes(all.begin() + long(n), all.end()); }

    qortest::DrawRecordingRenderer m_gl;
};

// Colour 0xff0000ff, no texture, thickness 2: the full state a first draw writes.
const Bytes kState = {0x00, 0xff, 0x00, 0x00, 0xff, 0x01, 0xff, 0xff, 0xff, 0xff, 0x02, 0x00, 0x00, 0x00, 0x40};
// Recorded as kState: opcode 00 with the colour, 01 with the texture and 02 with the thickness,
// four value bytes each, lowest byte first. 2.0f is 0x40000000 and so appears as 00 00 00 40.
const TSState kRed{0xff0000ff, kNone, 2.0f};

TEST_F(StreamingRendererTest, EveryDrawCommandHasItsGoldenBytes)
{
    const V a{1.0f, 2.0f}, b{10.0f, 20.0f};
    const V strip[2] = {a, b};
    // Floats appear as their IEEE bits, lowest byte first: 1.0f is 0x3f800000, hence 00 00 80 3f.
    // Strips and points put a 32-bit vertex count before the vertices. Outlined and filled shapes
    // share an opcode and differ in the last byte, and a circle is an ellipse with its radius
    // written twice.
    const struct {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer; they get
        // the vertices as arguments for the same reason.
        void (*record)(CStreamingRenderer&, const V&, const V&, const V*);
        Bytes bytes;
    } cases[] = {
        {"line", [](CStreamingRenderer& s, const V& p, const V& q, const V*) { s.DrawLine(kRed, p, q); },
         {0x06, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41, 0, 0, 0xa0, 0x41}},
        {"line strip", [](CStreamingRenderer& s, const V&, const V&, const V* v) { s.DrawLineStrip(kRed, v, 2); },
         {0x07, 2, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41, 0, 0, 0xa0, 0x41}},
        {"triangle strip",
         [](CStreamingRenderer& s, const V&, const V&, const V* v) { s.DrawTriangleStrip(kRed, v, 1); },
         {0x08, 1, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40}},
        {"points", [](CStreamingRenderer& s, const V&, const V&, const V* v) { s.DrawPoints(kRed, v, 1, 1.0f); },
         {0x0d, 1, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x80, 0x3f}},
        {"rectangle", [](CStreamingRenderer& s, const V& p, const V& q, const V*) { s.DrawRectangle(kRed, p, q); },
         {0x09, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41, 0, 0, 0xa0, 0x41, 0}},
        {"filled rectangle",
         [](CStreamingRenderer& s, const V& p, const V& q, const V*) { s.DrawFilledRectangle(kRed, p, q); },
         {0x09, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41, 0, 0, 0xa0, 0x41, 1}},
        {"circle", [](CStreamingRenderer& s, const V& p, const V&, const V*) { s.DrawCircle(kRed, p, 10.0f); },
         {0x0a, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41, 0, 0, 0x20, 0x41, 0}},
        {"filled ellipse",
         [](CStreamingRenderer& s, const V& p, const V&, const V*) { s.DrawFilledEllipse(kRed, p, 10.0f, 20.0f); },
         {0x0a, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41, 0, 0, 0xa0, 0x41, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh renderer for each case makes the draw command follow a full state of known
        // length.
        CStreamingRenderer s(&m_gl);
        c.record(s, a, b, strip);
        const Bytes all = Stream(s);
        // Guards the iterators below, which would run past the end of a shorter stream.
        ASSERT_GE(all.size(), kState.size());
        EXPECT_EQ(Bytes(all.begin(), all.begin() + long(kState.size())), kState);
        EXPECT_EQ(After(all, kState.size()), c.bytes);
    }
}

TEST_F(StreamingRendererTest, TextureAndTextCommandsHaveTheirGoldenBytes)
{
    CStreamingRenderer s(&m_gl);
    const unsigned char pixels[2 * 12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // Three pixels of four bytes make a row of 12, so two rows take the 24 bytes given. Texture
    // commands record no drawing state, which is why the expected stream starts directly with
    // opcode 04.
    EXPECT_EQ(s.CreateTexture(pixels, 3, 2, CStreamingRenderer::TColorFormat(0x4200)), 0u);
    s.DeleteTexture(0);
    EXPECT_EQ(s.CreateTexture(pz::StringW(u"a.png"), renderer::EImg_PNG, CStreamingRenderer::TColorFormat(0x3180)), 1u);
    Bytes expected = {0x04, 3, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x42, 0, 0};
    expected.insert(expected.end(), pixels, pixels + 24);
    // The id follows the pixels or the path, so it is the last value of a create command. The path
    // is stored as a 16-bit count of 5 and its UTF-16 units, without a terminator.
    const Bytes tail = {0, 0, 0, 0,                                                    // id 0
                        0x05, 0, 0, 0, 0,                                              // delete 0
                        0x03, 5, 0, 'a', 0, '.', 0, 'p', 0, 'n', 0, 'g', 0,            // path
                        3, 0, 0, 0, 0x80, 0x31, 0, 0, 1, 0, 0, 0};                     // png, 888, id 1
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Stream(s), expected);

    // A new renderer is used so that the text, too, is preceded by a full state. The text colour
    // is written twice, once as state and once within the text command.
    CStreamingRenderer t(&m_gl);
    renderer::IFontRenderer::TTextState state;
    state.m_color = renderer::TColor(0x11223344);
    // Above the cap of 80, so the command holds the size 80 and the scale 100 / 80 = 1.25.
    state.m_fontSize = 100;
    t.DrawText(state, pz::StringW(u"Hi"), V{1.0f, 2.0f});
    const Bytes text = {0x00, 0x44, 0x33, 0x22, 0x11, 0x01, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0x80, 0x3f, // state
                        0x0b, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xa0, 0x3f, // 1.25
                        80, 0, 0, 0,                                                           // size 80
                        2, 0, 'H', 0, 'i', 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40};
    EXPECT_EQ(Stream(t), text);
}

TEST_F(StreamingRendererTest, TextStateIsCappedAtEighty)
{
    CStreamingRenderer s(nullptr);
    // The product of size and scale must survive the cap: 255 * 2 is 510, and so is 80 * 6.375.
    // Sizes up to 80 pass unchanged.
    const struct {
        uint8 size;
        float scale;
        uint8 size80;
        float scale80;
    } cases[] = {{100, 1.0f, 80, 1.25f}, {80, 1.0f, 80, 1.0f}, {255, 2.0f, 80, 6.375f}, {10, 0.5f, 10, 0.5f}};
    for (const auto& c : cases) {
        renderer::IFontRenderer::TTextState in, out;
        in.m_fontSize = c.size;
        in.m_scale = c.scale;
        s.GetAdjustedTextState(in, out);
        EXPECT_EQ(out.m_fontSize, c.size80);
        EXPECT_FLOAT_EQ(out.m_scale, c.scale80);
    }
}

TEST_F(StreamingRendererTest, LongTextIsCutAtTheSixteenBitCount)
{
    CStreamingRenderer s(&m_gl);
    // More units than the 16-bit count can express, so 65535 of them are kept. Storing the low 16
    // bits of 70000 instead would announce only 4464.
    std::u16string units(70000, u'x');
    const pz::StringW text(units.c_str(), uint32(units.size()));
    s.DrawText(renderer::IFontRenderer::TTextState(), text, V{5.0f, 6.0f});
    const Bytes all = Stream(s);
    const std::size_t head = 15 + 1 + 20; // state, opcode, text state
    // After the 36 bytes of the head come the count, 65535 units of two bytes and the position of
    // two floats.
    ASSERT_EQ(all.size(), head + 2 + 65535 * 2 + 8);
    EXPECT_EQ(all[head], 0xff);
    EXPECT_EQ(all[head + 1], 0xff);
    // If the count and the units written disagreed, the replay would go on reading inside the
    // text. Its units are the bytes 78 00, and 00 is the colour opcode, so further SetColor lines
    // would appear.
    s.ExecuteCommands();
    // Nothing of the text is read as commands: only the state of the one text reaches GL.
    EXPECT_EQ(m_gl.Lines("SetColor").size(), 1u);
    EXPECT_EQ(m_gl.Lines("SetPenWidth").size(), 1u);
    EXPECT_TRUE(m_gl.Lines("Draw").empty());
}

TEST_F(StreamingRendererTest, PixelRowsArePaddedToFourBytes)
{
    const struct {
        unsigned width;
        int format;
        uint64 stride;
    } cases[] = {{3, 0x4200, 12}, {3, 0x3180, 12}, {5, 0x1080, 8}, {1, 0x3100, 4}, {2, 0x2400, 16}};
    // For example, three pixels of format 0x3180 take 9 bytes and are padded to 12, while 0x4200
    // needs 12 anyway.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto format = CStreamingRenderer::TColorFormat(c.format);
        EXPECT_EQ(CStreamingRenderer::RowStride(c.width, format), c.stride);
        // Two rows including their padding. The bytes are nonzero and differ from one another, so
        // the comparison at the end also notices padding that was dropped or shifted.
        std::vector<unsigned char> pixels(c.stride * 2);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8(i + 1);
        qortest::DrawRecordingRenderer gl;
        CStreamingRenderer s(&gl);
        ASSERT_EQ(s.CreateTexture(pixels.data(), c.width, 2, format), 0u);
        // One opcode byte, 12 bytes for width, height and format, the two rows and the 4 bytes of
        // the id.
        EXPECT_EQ(s.GetWriteCollector().GetSize(), 1 + 12 + 2 * c.stride + 4);
        s.ExecuteCommands();
        ASSERT_EQ(gl.texturePixels.size(), 1u);
        EXPECT_EQ(gl.texturePixels[0], pixels);
    }
}

TEST_F(StreamingRendererTest, PixelsBeyondThirtyTwoBitSizesAreRefused)
{
    CStreamingRenderer s(&m_gl);
    unsigned char few[16] = {};
    const auto rgba = CStreamingRenderer::TColorFormat(0x4200);
    // 65536 x 4 bytes x 16385 rows is 2^32 + 262144: in 32 bits it would read 262144 bytes of 16.
    EXPECT_EQ(s.CreateTexture(few, 65536, 16385, rgba), kNone);
    // This product is 2^34, which is 0 in 32 bits and would look like a texture without any
    // pixels.
    EXPECT_EQ(s.CreateTexture(few, 65536, 65536, rgba), kNone);
    EXPECT_EQ(s.GetWriteCollector().GetSize(), 0u) << "nothing recorded";
    EXPECT_EQ(s.CreateTexture(few, 1, 1, rgba), 2u) << "the refused ones consumed their ids";
}

TEST_F(StreamingRendererTest, TextureIdsCountFromZeroAndInvalidPixelsConsumeNone)
{
    CStreamingRenderer s(&m_gl);
    const unsigned char px[4] = {1, 2, 3, 4};
    const auto rgba = CStreamingRenderer::TColorFormat(0x4200);
    EXPECT_EQ(s.CreateTexture(px, 1, 1, rgba), 0u);
    // Null pixels or a zero width or height are turned down before an id is taken, so the next
    // valid texture gets 1.
    EXPECT_EQ(s.CreateTexture(nullptr, 1, 1, rgba), kNone);
    EXPECT_EQ(s.CreateTexture(px, 0, 1, rgba), kNone);
    EXPECT_EQ(s.CreateTexture(px, 1, 0, rgba), kNone);
    EXPECT_EQ(s.CreateTexture(px, 1, 1, rgba), 1u);
    {
        // The 280000 bytes of pixels do not fit the first 64 KiB, so recording them needs the
        // memory refused here. The id 2 is spent on the attempt.
        qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::AtLeast(1));
        std::vector<unsigned char> big(70000 * 4);
        EXPECT_EQ(s.CreateTexture(big.data(), 70000, 1, rgba), kNone) << "the buffer cannot grow";
    }
    EXPECT_EQ(s.CreateTexture(px, 1, 1, rgba), 3u) << "a failed recording consumes its id";
}

TEST_F(StreamingRendererTest, StateIsWrittenOnChangeAndInFullAfterEachSwap)
{
    CStreamingRenderer s(&m_gl);
    const V p{0, 0};
    s.DrawLine(kRed, p, p);
    const uint32 first = s.GetWriteCollector().GetSize();
    s.DrawLine(kRed, p, p);
    // 17 bytes are the opcode and four floats of the line alone. A changed thickness adds an
    // opcode and one float, 5 bytes.
    EXPECT_EQ(s.GetWriteCollector().GetSize() - first, 17u) << "no state command for the same state";
    s.DrawLine(TSState{0xff0000ff, kNone, 3.0f}, p, p);
    EXPECT_EQ(s.GetWriteCollector().GetSize() - first, 17u + 5 + 17) << "only the thickness changed";
    // The swap makes the next draw write colour, texture and thickness again although none has
    // changed, so a buffer never relies on state recorded in an earlier one.
    s.ExecuteCommands();
    s.DrawLine(TSState{0xff0000ff, kNone, 3.0f}, p, p);
    const Bytes again = Stream(s);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 15),
              (Bytes{0x00, 0xff, 0, 0, 0xff, 0x01, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0x40, 0x40}));
    // NaN compares unequal even to itself, so the second call is also taken as a change: two
    // commands of 5 bytes.
    const float nan = std::nanf("");
    const uint32 before = s.GetWriteCollector().GetSize();
    s.SetLineThickness(nan);
    s.SetLineThickness(nan);
    EXPECT_EQ(s.GetWriteCollector().GetSize() - before, 10u) << "NaN differs from everything";
}

TEST_F(StreamingRendererTest, ReplayDrawsTheRecordedFrameOnce)
{
    CStreamingRenderer s(&m_gl);
    const unsigned char px[4] = {1, 2, 3, 4};
    // The stream's own id is 0 while the renderer hands out 100 on loading. The replay translates
    // between them, which is why the expected log shows 100 for activation and deletion.
    const unsigned id = s.CreateTexture(px, 1, 1, CStreamingRenderer::TColorFormat(0x4200));
    s.DrawFilledRectangle(TSState{0xffffffff, id, 1.0f}, V{0, 0}, V{100, 50});
    // Only the texture differs from the rectangle before, so no second SetColor or SetPenWidth is
    // expected for it.
    s.DrawFilledRectangle(TSState{0xffffffff, kNone, 1.0f}, V{0, 0}, V{1, 1});
    const V strip[3] = {{0, 0}, {1, 1}, {2, 0}};
    s.DrawLineStrip(kRed, strip, 3);
    s.DrawPoints(kRed, strip, 1, 4.0f);
    s.DrawText(renderer::IFontRenderer::TTextState(), pz::StringW(u"A"), V{0, 0});
    // Recorded after the draws and replayed in that order, so the texture still exists when the
    // first rectangle uses it.
    s.DeleteTexture(id);
    s.ExecuteCommands();
    const std::vector<std::string> expected = {
        "SetActiveTextureUnit 0", "SetFlag 1", "LoadTexture 1x1 4200 -> 100", "SetColor ffffffff",
        "SetActiveTexture 100", "SetPenWidth 1", "SetFlag 16",
        "DrawTriangleStrip 4 tex (0,50) (100,50) (0,0) (100,0)", "ResetFlag 16",
        "DrawTriangleStrip 4 (0,1) (1,1) (0,0) (1,0)", "SetColor ff0000ff", "SetPenWidth 2", "ResetFlag 16",
        "DrawLineStrip 3 (0,0) (1,1) (2,0)", "ResetFlag 16", "DisableDrawCallBatching", "DrawPoints 1 (0,0)",
        "EnableDrawCallBatching", "SetColor 0", "SetPenWidth 1", "SetFlag 1", "DeleteTexture 100", "ResetFlag 1"};
    std::vector<std::string> got;
    // The font renderer's own switches while it draws are its business.
    for (const auto& line : m_gl.log)
        if (line != "SetFlag 33" && line != "ResetFlag 33")
            got.push_back(line);
    EXPECT_EQ(got, expected);
    m_gl.log.clear();
    // The second replay finds an empty buffer, so only the calls that frame a replay remain.
    s.ExecuteCommands();
    EXPECT_EQ(m_gl.log, (std::vector<std::string>{"SetActiveTextureUnit 0", "SetFlag 1", "ResetFlag 1"}));
}

TEST_F(StreamingRendererTest, UnknownOpcodesAreSkippedAndOldIdsDieWithTheContext)
{
    CStreamingRenderer s(&m_gl);
    const unsigned char px[4] = {};
    const unsigned id = s.CreateTexture(px, 1, 1, CStreamingRenderer::TColorFormat(0x4200));
    s.ExecuteCommands();
    s.ContextReset();
    // In order: two unknown opcodes, a switch to texture 0, the deletion of texture 0 and a
    // colour. Unknown opcodes are passed over one byte at a time; skipping more would put the
    // reader out of step and spoil the colour, which must arrive as 0x04030201.
    const unsigned char stray[] = {0xee, 14, 0x01, 0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0x00, 1, 2, 3, 4};
    // The bytes above name texture 0 literally, so they are meaningful only if the created texture
    // has that id.
    ASSERT_EQ(id, 0u);
    ASSERT_TRUE(qorImpl::serialize::WriteCollector(stray, sizeof stray, s.GetWriteCollector()));
    m_gl.log.clear();
    s.ExecuteCommands();
    // After the reset, id 0 no longer leads to a GL texture, so neither an activation nor a
    // deletion shows up.
    EXPECT_EQ(m_gl.log, (std::vector<std::string>{"SetActiveTextureUnit 0", "SetFlag 1", "SetColor 4030201",
                                                  "ResetFlag 1"}));
}

TEST_F(StreamingRendererTest, FailedCommandsLeaveTheStreamAsBefore)
{
    CStreamingRenderer s(&m_gl);
    const V p{0, 0};
    s.DrawLine(kRed, p, p);
    // Fill the first 64 KiB to its last bytes so that the next command needs a larger buffer.
    std::vector<V> many((65536 - 32 - 15 - 5) / 8);
    // The first line took 15 + 17 bytes. This strip adds 5 bytes and 8185 vertices of 8, with no
    // state because it is unchanged, so 65517 bytes are used and 19 remain.
    s.DrawLineStrip(kRed, many.data(), int(many.size()));
    const Bytes before = Stream(s);
    EXPECT_EQ(s.GetWriteCollector().GetCapacity(), 65536u);
    {
        qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::AtLeast(1));
        // The new colour takes 5 of the remaining 19 bytes, but the strip needs 5 + 64 * 8 = 517
        // and cannot be recorded without growth.
        s.DrawLineStrip(TSState{0x12345678, kNone, 2.0f}, many.data(), 64);
    }
    const Bytes after = Stream(s);
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(Bytes(after.begin(), after.begin() + long(before.size())), before);
    EXPECT_LE(after.size() - before.size(), 5u) << "at most the colour command, which fitted";
    // The same call with memory available again must succeed, which shows that the failure left
    // the stream usable.
    s.DrawLineStrip(TSState{0x12345678, kNone, 2.0f}, many.data(), 64);
    EXPECT_EQ(s.GetWriteCollector().GetCapacity(), 131072u) << "growth in 64 KiB steps";
}

TEST_F(StreamingRendererTest, LargeBuffersRecordAndReplayWithoutAllocating)
{
    qortest::FakeRenderer gl;
    CStreamingRenderer s(&gl);
    const V strip[4] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    // A frame records about 210000 bytes, far beyond the first 64 KiB. Colour and thickness change
    // along the way, so state commands are part of the measurement.
    const auto frame = [&] {
        for (int i = 0; i < 2000; ++i) {
            s.DrawLine(TSState{uint32(i), kNone, 1.0f}, strip[0], strip[1]);
            s.DrawLineStrip(TSState{uint32(i), kNone, 2.0f}, strip, 4);
            s.DrawFilledEllipse(TSState{uint32(i), kNone, 1.0f}, strip[1], 30.0f, 20.0f);
            s.DrawRectangle(TSState{uint32(i), kNone, 1.0f}, strip[0], strip[2]);
        }
        s.ExecuteCommands();
    };
    // Two frames run first because the write and replay buffers change places at each replay, and
    // both must have grown to full size before the requests are counted.
    frame();
    frame();
    qortest::ScopedHeapFaults count(qortest::ScopedHeapFaults::CountOnly());
    frame();
    EXPECT_EQ(count.Requests(), 0u);
}

} // namespace StreamingRenderer_test
} // namespace
