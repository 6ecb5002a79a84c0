/*
 * Drives CBasicShapesRenderer over a recording renderer and checks the command bytes it builds,
 * the renderer calls it makes from them and what it frees. The fixture puts a canvas and a small
 * screen over m_gl; shape calls append commands to a write collector, and RenderShapes turns them
 * into calls that show up in m_gl.log, m_gl.calls and m_gl.matrices. A test therefore reads
 * Stream() before rendering, or the log after it. The canvas's screen pointer decides whether
 * Release still reaches the renderer, so the order of teardown matters.
 */
#include "support/DrawRecordingRenderer.h"
#include "support/PlatformFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/BasicShapesRendererImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Platform/Alloc/MemMgr.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace BasicShapesRenderer_test {

using qorImpl::CBasicShapesRenderer;
using XY = qor::XyType<float>;

// Borrows the renderer and never frees it; the fixture's m_gl is a plain member and outlives the
// screen built on it.
class ScreenOver : public qorImpl::CScreen {
public:
    explicit ScreenOver(renderer::IRenderer* r) : m_renderer(r) {}
    renderer::IRenderer* GetRenderer() const override { return m_renderer; }

private:
    renderer::IRenderer* m_renderer;
};
// A canvas on a screen (null once detached) with a viewport of its own; its handle frees it
// (there is no SDK here to do so).
class CanvasOn : public qorImpl::CCanvas {
public:
    explicit CanvasOn(qorImpl::CScreen* screen) : m_screen(screen) {}
    // Instances must come from new, since releasing one deletes it.
    void Release() override { delete this; }
    qorImpl::CScreen* GetScreen() const override { return m_screen; }
    qor::RectType<int> GetViewport() const override { return viewport; }
    // Public, as is the viewport, so that a test can detach the screen or give the canvas a zero
    // width halfway through.
    qorImpl::CScreen* m_screen;
    qor::RectType<int> viewport{0, 0, 200, 100};
};

class BasicShapesTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_screen = std::make_unique<ScreenOver>(&m_gl);
        m_canvasImpl = new CanvasOn(m_screen.get());
        // The handle takes over the canvas. m_canvasImpl stays only as a way to change it and is
        // valid no longer than the canvas itself.
        m_canvas = std::make_shared<qor::Canvas>(m_canvasImpl, qor::AdoptTag{});
        m_shapes = CBasicShapesRenderer::Produce(m_canvas, &m_gl).first;
        ASSERT_NE(m_shapes, nullptr);
    }
    void TearDown() override
    {
        // Tests that release the shapes themselves set the pointer to null, which keeps this from
        // releasing them a second time.
        if (m_shapes)
            m_shapes->Release();
        // The canvas goes before the screen, because it holds a plain pointer to it.
        m_canvas.reset();
        m_screen.reset();
        qortest::PlatformTest::TearDown();
    }
    // Returns a copy of the bytes recorded so far, so later shape calls do not change it.
    std::vector<unsigned char> Stream() const
    {
        const auto& c = m_shapes->GetStreamingRenderer().GetWriteCollector();
        return std::vector<unsigned char>(c.GetData(), c.GetData() + c.GetSize());
    }
    // Draws with no offset and a scale of 1. Only the log is emptied first; m_gl.calls keeps its
    // older entries, so a test that compares it must clear it itself.
    void Render()
    {
        m_gl.log.clear();
        m_shapes->RenderShapes(XY{0, 0}, XY{1, 1});
    }

    qortest::DrawRecordingRenderer m_gl;
    std::unique_ptr<ScreenOver> m_screen;
    CanvasOn* m_canvasImpl = nullptr;
    std::shared_ptr<qor::Canvas> m_canvas;
    CBasicShapesRenderer* m_shapes = nullptr;
};

TEST_F(BasicShapesTest, ProducedOnlyOverACanvasAndARenderer)
{
    EXPECT_EQ(CBasicShapesRenderer::Produce(nullptr, &m_gl), (std::pair<CBasicShapesRenderer*, int>(nullptr, -14)));
    EXPECT_EQ(CBasicShapesRenderer::Produce(m_canvas, nullptr), (std::pair<CBasicShapesRenderer*, int>(nullptr, -14)));
}

TEST_F(BasicShapesTest, TexturesAcceptTheThirteenFormatsOnly)
{
    const int formats[] = {0x1080, 0x1100, 0x1200, 0x2100, 0x2200, 0x2400, 0x3080,
                           0x3100, 0x3180, 0x4100, 0x4101, 0x4102, 0x4200};
    // 64 bytes give a 2x2 texture up to 16 bytes per pixel, so one buffer can be passed with each
    // format.
    std::vector<unsigned char> px(64, 7);
    int next = 0;
    // Ids are handed out from 0 in order of creation, so the thirteen formats get 0 to 12 and next
    // ends at 13.
    for (int f : formats)
        EXPECT_EQ(m_shapes->CreateTexture(px.data(), 2, 2, qor::EColorFormat(f)), next++) << std::hex << f;
    const uint32 size = uint32(Stream().size());
    for (int f : {0x1234, 0, 0x4201, 0x4300})
        EXPECT_EQ(m_shapes->CreateTexture(px.data(), 2, 2, qor::EColorFormat(f)), -15) << std::hex << f;
    EXPECT_EQ(Stream().size(), size) << "nothing recorded";
    EXPECT_EQ(m_shapes->CreateTexture(nullptr, 2, 2, qor::CF_RGBA8888), -1);
    EXPECT_EQ(m_shapes->CreateTexture(px.data(), 2, 2, qor::CF_RGBA8888), next) << "no id consumed by -15 or -1";
    qorImpl::CString path;
    // Creating from a path answers -15 even for a format that the pixel overload has just
    // accepted.
    EXPECT_EQ(m_shapes->CreateTexture(path, qor::IFF_PNG, qor::CF_RGBA8888), -15);
}

TEST_F(BasicShapesTest, WithoutARendererNothingIsRecorded)
{
    // Built directly, because Produce refuses a null renderer.
    CBasicShapesRenderer lone(m_canvas, nullptr);
    unsigned char px[4] = {};
    qorImpl::CString path;
    EXPECT_EQ(lone.CreateTexture(px, 1, 1, qor::CF_RGBA8888), -40);
    // The missing renderer is noticed before the format: an unknown format gives -40 here, not
    // -15.
    EXPECT_EQ(lone.CreateTexture(px, 1, 1, qor::EColorFormat(0x1234)), -40);
    EXPECT_EQ(lone.CreateTexture(path, qor::IFF_PNG, qor::CF_RGBA8888), -40);
    lone.DrawLine(XY{0, 0}, XY{1, 1}, 0xff, 1.0f);
    lone.DrawCircle(XY{0, 0}, 5.0f, 0xff, true);
    lone.DeleteTexture(0);
    EXPECT_EQ(lone.GetStreamingRenderer().GetWriteCollector().GetSize(), 0u);
    EXPECT_FALSE(lone.preRender(XY{0, 0}, XY{1, 1}));
}

TEST_F(BasicShapesTest, OutlinesIgnoreTheTextureAndCirclesAreOneThick)
{
    unsigned char px[4] = {1, 2, 3, 4};
    const int texture = m_shapes->CreateTexture(px, 1, 1, qor::CF_RGBA8888);
    m_shapes->DrawTexturedRectangle(unsigned(texture), XY{0, 0}, XY{10, 10}, 0xffffffff, false, 3.0f);
    // DrawCircle takes no thickness, hence the pen width of 1 after the rectangle's 3.
    m_shapes->DrawCircle(XY{5, 5}, 10.0f, 0xff00ff00, false);
    m_shapes->DrawTexturedRectangle(unsigned(texture), XY{0, 0}, XY{100, 50}, 0xffffffff, true, 1.0f);
    Render();
    EXPECT_EQ(m_gl.Lines("SetPenWidth"), (std::vector<std::string>{"SetPenWidth 3", "SetPenWidth 1"}));
    EXPECT_EQ(m_gl.Lines("SetActiveTexture "), (std::vector<std::string>{"SetActiveTexture 100"}))
        << "only the filled rectangle names the texture";
    const auto strips = m_gl.Lines("DrawTriangleStrip");
    ASSERT_EQ(strips.size(), 1u);
    // The id from CreateTexture is 0, while the renderer knows the texture as 100. The 100 by 50
    // rectangle becomes four corners, the two at y = 50 first.
    EXPECT_EQ(strips[0], "DrawTriangleStrip 4 tex (0,50) (100,50) (0,0) (100,0)");
    // One strip for the unfilled rectangle and one for the circle.
    EXPECT_EQ(m_gl.Lines("DrawLineStrip").size(), 2u);
}

TEST_F(BasicShapesTest, TextLinesStepByTheFullFontSize)
{
    qorImpl::CString text;
    // The five units are A, an empty line, B and a final line break. The empty line gives no
    // command and no step, so B lies at 50 + 20 = 70 and not at 90.
    text.Assign(u"A\n\nB\n", 5);
    qor::TextState style;
    style.fontSize = 20;
    m_shapes->DrawTextWithStyle(text, XY{10, 50}, style);
    const auto bytes = Stream();
    // Two text commands: A at (10, 50), B at (10, 70).
    std::vector<std::pair<char16_t, std::pair<float, float>>> lines;
    // Steps from command to command by the code in the first byte. Codes 0, 1 and 2 take 5 bytes
    // and other non-text codes are taken as 1, which suits only what DrawTextWithStyle records
    // here; a longer command would put the walk out of step.
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] != 11) {
            i += bytes[i] == 0 || bytes[i] == 1 || bytes[i] == 2 ? 5 : 1;
            continue;
        }
        // A text command has its unit count at byte 21, the units from byte 23 and then x and y as
        // floats: 33 bytes for one unit. The values are copied out because they need not be
        // aligned.
        uint16 count;
        std::memcpy(&count, &bytes[i + 21], 2);
        char16_t unit;
        std::memcpy(&unit, &bytes[i + 23], 2);
        float xy[2];
        std::memcpy(xy, &bytes[i + 23 + 2 * count], 8);
        lines.push_back({unit, {xy[0], xy[1]}});
        i += 23 + 2 * count + 8;
    }
    EXPECT_EQ(lines, (std::vector<std::pair<char16_t, std::pair<float, float>>>{{u'A', {10.0f, 50.0f}},
                                                                               {u'B', {10.0f, 70.0f}}}));

    style.fontSize = 300; // the step is 300, though only its low 8 bits (44) are drawn
    CBasicShapesRenderer big(m_canvas, &m_gl);
    big.DrawTextWithStyle(text, XY{0, 0}, style);
    const auto& c = big.GetStreamingRenderer().GetWriteCollector();
    float y;
    // The stream ends with the y of the last text command, here B's: 0 + 300.
    std::memcpy(&y, c.GetData() + c.GetSize() - 4, 4);
    EXPECT_EQ(y, 300.0f);
    // 15 bytes come before the first text command, then its code, and the font size lies 16 bytes
    // further on.
    EXPECT_EQ(c.GetData()[15 + 1 + 16], 44);
}

TEST_F(BasicShapesTest, StyleFieldsAreReadAsSignedBitFields)
{
    const struct {
        // Values from zero up are kept. Negative ones are not: modifiers -1 and -2 both become
        // style 2, anchors -1 and -8 both become 8.
        int modifiers, anchor;
        uint32 style, anchorOut;
    } cases[] = {{0, 0, 0, 0}, {1, 3, 1, 3}, {-1, 7, 2, 7}, {-2, -1, 2, 8}, {0, -8, 0, 8}, {1, 5, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modifiers << " " << c.anchor);
        qor::TextState style;
        style.color = 0x11223344;
        style.scale = 1.5f;
        style.fontSize = 0x1234;
        style.modifiers = int8_t(c.modifiers);
        style.anchor = int8_t(c.anchor);
        style.extra = 9;
        const auto out = CBasicShapesRenderer::getRenderTextState(style);
        EXPECT_EQ(out.m_color.value, 0x11223344u);
        EXPECT_EQ(out.m_scale, 1.5f);
        EXPECT_EQ(out.m_fontSize, 0x34) << "the low 8 bits";
        EXPECT_EQ(out.GetStyle(), c.style);
        EXPECT_EQ(out.GetAnchor(), c.anchorOut);
        EXPECT_EQ(out.m_styleBits & 0x80, 0);
        EXPECT_EQ(out.m_extra, 9);
    }
}

TEST_F(BasicShapesTest, ProjectionCoversTheViewportAndViewScalesThenTranslates)
{
    m_shapes->RenderShapes(XY{5, 7}, XY{2, 3});
    const pz::Mat4<float>& projection = m_gl.matrices[0];
    const pz::Mat4<float>& view = m_gl.matrices[1];
    // Row vectors: p' = p * view * projection.
    const auto apply = [](const pz::Mat4<float>& m, float x, float y) {
        return std::pair<float, float>(x * m(0, 0) + y * m(1, 0) + m(3, 0), x * m(0, 1) + y * m(1, 1) + m(3, 1));
    };
    // 10 * 2 + 5 = 25 and 10 * 3 + 7 = 37. Translating first would give (30, 51).
    EXPECT_EQ(apply(view, 10, 10), (std::pair<float, float>(25, 37)));
    // The canvas has y running down, so its top left corner goes to (-1, 1) and its bottom right
    // one to (1, -1).
    EXPECT_EQ(apply(projection, 0, 0), (std::pair<float, float>(-1, 1)));
    EXPECT_EQ(apply(projection, 200, 100), (std::pair<float, float>(1, -1)));
    EXPECT_EQ(m_gl.matrices[2], pz::Mat4<float>::Ident());

    // Scaling by the width would divide by zero here, so the identity is expected instead.
    m_canvasImpl->viewport = {0, 0, 0, 100};
    m_shapes->RenderShapes(XY{0, 0}, XY{1, 1});
    EXPECT_EQ(m_gl.matrices[0], pz::Mat4<float>::Ident()) << "a zero-width canvas";
}

TEST_F(BasicShapesTest, RenderShapesBatchesAndRestoresTheModes)
{
    m_shapes->DrawLine(XY{0, 0}, XY{1, 1}, 0xff, 1.0f);
    m_gl.calls.clear();
    Render();
    EXPECT_EQ(m_gl.calls, (std::vector<std::string>{"EnableDrawCallBatching", "EnableShaderAutoselect",
                                                    "DisableDrawCallBatching", "DisableShaderAutoselect"}));
    EXPECT_EQ(m_gl.Lines("DrawLines").size(), 1u);
    Render();
    // The first call has used up the recorded commands.
    EXPECT_TRUE(m_gl.Lines("Draw").empty()) << "a second RenderShapes draws nothing";
}

TEST_F(BasicShapesTest, ReleasedOnItsScreenItDeletesItsTexturesThroughTheRenderer)
{
    unsigned char px[4] = {};
    m_shapes->CreateTexture(px, 1, 1, qor::CF_RGBA8888);
    // The texture gets its renderer name, 100, when the commands are rendered; the log is then
    // emptied so that it shows Release's calls alone.
    Render();
    m_gl.log.clear();
    m_shapes->Release();
    m_shapes = nullptr;
    EXPECT_EQ(m_gl.Lines("DeleteTexture"), (std::vector<std::string>{"DeleteTexture 100"}));
    EXPECT_EQ(m_gl.Lines("UnregisterObserver").size(), 2u) << "the streaming and the font renderer";
    EXPECT_TRUE(m_gl.observers.empty());
}

TEST_F(BasicShapesTest, OutlivingItsScreenItTouchesNothingOfTheRendererAndFreesAllItsOwn)
{
    // The fixture's own shapes go first, so that the size taken next is a baseline without any.
    // The canvas exists before and after and cancels out.
    m_shapes->Release();
    const long held = pz::MemMgr::Instance()->GetCurrentAllocSize();
    m_shapes = CBasicShapesRenderer::Produce(m_canvas, &m_gl).first;
    ASSERT_NE(m_shapes, nullptr);
    unsigned char px[4] = {};
    m_shapes->CreateTexture(px, 1, 1, qor::CF_RGBA8888);
    Render();
    // The application released the screen: its canvases were detached, its renderer is gone.
    m_canvasImpl->m_screen = nullptr;
    m_gl.log.clear();
    m_shapes->Release();
    m_shapes = nullptr;
    EXPECT_EQ(m_gl.log, std::vector<std::string>{});
    EXPECT_EQ(pz::MemMgr::Instance()->GetCurrentAllocSize(), held) << "the font renderer is ours to free";
}

} // namespace BasicShapesRenderer_test
} // namespace
