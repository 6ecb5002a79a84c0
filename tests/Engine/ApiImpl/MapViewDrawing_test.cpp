// The map view's immediate drawing controls on its screen's renderer: textures from bitmaps of
// each encoding, text with a fixed state, rectangles that leave the pipeline flags as they were,
// the pen colour and the transparent background.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeAdjustableBitmap.h"
#include "support/MapViewFixture.h"
#include "support/RendererFonts.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Renderer/FontRenderer.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/PackedPolygon.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace MapViewDrawing_test {

namespace {

// Notes, for each triangle or line draw, whether pipeline flag 0x10 was set at the time.
class ControlsRecorder : public qortest::MapViewRecorder {
public:
    using qortest::MapViewRecorder::DrawLines;
    using qortest::MapViewRecorder::DrawTriangles;
    // The flag is read before the call is passed on, so the entry holds the state the caller had
    // set up for this very draw. The base class then records the draw as usual.
    void DrawTriangles(const renderer::IPackedPolygon& p) override
    {
        draws.push_back(std::string("triangles 0x10=") + (IsFlagSet(0x10) ? "1" : "0"));
        qortest::MapViewRecorder::DrawTriangles(p);
    }
    void DrawLines(const renderer::IPackedPolygon& p) override
    {
        draws.push_back(std::string("lines 0x10=") + (IsFlagSet(0x10) ? "1" : "0"));
        qortest::MapViewRecorder::DrawLines(p);
    }
    std::vector<std::string> draws;
};

// Attached() depends on SetUp: screens made after it get a ControlsRecorder as their renderer,
// which is what lets the dynamic_cast there succeed. A test that makes its screen in another way
// has to keep that order.
class MapViewDrawing : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        // The maker is set after the base set-up, so it is the last one set when a test makes its
        // screen. The caller gets a plain new object from it.
        qorImpl::CScreen::SetRendererMaker([](pz::function<bool>) -> renderer::IRenderer* { return new ControlsRecorder; });
    }
    // The view attached over the whole of a new screen, and that screen's renderer.
    ControlsRecorder& Attached()
    {
        qorImpl::CScreen* screen = MakeScreen(m_host);
        EXPECT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
        auto* recorder = dynamic_cast<ControlsRecorder*>(screen->GetRenderer());
        EXPECT_NE(recorder, nullptr);
        // Making the screen and attaching the view may log calls of their own. They are dropped
        // here so that a test can compare the whole log with what its own calls caused.
        recorder->log.clear();
        return *recorder;
    }
};

TEST_F(MapViewDrawing, EachEncodingMakesATextureOfItsFormatFromTheBitmapsBytes)
{
    ControlsRecorder& recorder = Attached();
    // Three encodings with their bytes per pixel and the format the renderer must be given:
    // encoding 5, for instance, has 2 bytes a pixel and must arrive as 0x3100.
    const struct {
        int encoding;
        int bytesPerPixel;
        unsigned format;
    } cases[] = {{1, 3, 0x3180}, {3, 4, 0x4200}, {5, 2, 0x3100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        qortest::FakeAdjustableBitmap bitmap(3, 2, c.encoding, c.bytesPerPixel);
        recorder.log.clear();
        const unsigned id = m_view->CreateTexture(&bitmap);
        ASSERT_NE(id, renderer::kNoGLObject);
        char expected[64];
        std::snprintf(expected, sizeof expected, "LoadTexture(3x2 0x%x", c.format);
        ASSERT_EQ(recorder.Of("LoadTexture").size(), 1u);
        // A search from the back that may match at position 0 alone is a test for "starts with".
        // The expected text stops after the format, so what follows it in the entry is left open
        // here.
        EXPECT_EQ(recorder.Of("LoadTexture")[0].rfind(expected, 0), 0u) << recorder.Of("LoadTexture")[0];
        EXPECT_NE(recorder.Of("LoadTexture")[0].find("-> " + std::to_string(id)), std::string::npos);
        const std::vector<unsigned char>& pixels = bitmap.Pixels();
        // The comparison covers width times height times bytes per pixel, which is 18, 24 and 12
        // bytes for the three cases. Bytes the bitmap may hold beyond that are not looked at.
        EXPECT_EQ(recorder.textureBytes[id],
                  std::vector<uint8_t>(pixels.begin(), pixels.begin() + 3 * 2 * c.bytesPerPixel));
        m_view->DeleteTexture(id);
        EXPECT_EQ(recorder.Of("DeleteTexture"), qortest::Heard{"DeleteTexture(" + std::to_string(id) + ")"});
    }
    // From here the recorder makes no textures, so the view has to hand on the renderer's answer
    // instead of an id of its own.
    recorder.refuseTextures = true;
    qortest::FakeAdjustableBitmap bitmap(3, 2, 3, 4);
    EXPECT_EQ(m_view->CreateTexture(&bitmap), renderer::kNoGLObject) << "the renderer's answer for none";
}

// An unknown encoding was read as RGB 565 whatever its size per pixel, past the end of a bitmap
// of one byte a pixel.
TEST_F(MapViewDrawing, AnUnknownEncodingIsReportedAndMakesNoTexture)
{
    ControlsRecorder& recorder = Attached();
    // Encoding 7 is none of the three known ones. The bitmap has 4 x 4 x 1 = 16 bytes, while
    // reading it at two bytes a pixel would take 32.
    qortest::FakeAdjustableBitmap bitmap(4, 4, 7, 1);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_view->CreateTexture(&bitmap), renderer::kNoGLObject);
    EXPECT_EQ(recorder.Of("LoadTexture"), qortest::Heard{});
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("|false"), std::string::npos) << asserted[0];
}

TEST_F(MapViewDrawing, WithoutAScreenOrASceneViewNothingIsDrawnAndNoTextureMade)
{
    qortest::FakeAdjustableBitmap bitmap(2, 2, 3, 4);
    const qorImpl::CString text(u"x", 1);
    // The same calls run twice, first on a view without a screen and then on an attached view
    // whose scene view was taken out. Both states must be survived without a draw.
    auto everything = [&](qorImpl::CMapView& view) {
        EXPECT_EQ(view.CreateTexture(&bitmap), renderer::kNoGLObject);
        view.DeleteTexture(3);
        view.DrawTexture(3, {0, 0, 4, 4}, 1.0, 1.0);
        view.DrawText(text, 1, 1);
        view.DrawRect({0, 0, 4, 4}, true);
        view.SetPenColor(qor::Rgba(1, 2, 3, 4));
        view.SetTransparent(true);
    };
    everything(*m_view); // not attached: no screen

    ControlsRecorder& recorder = Attached();
    // Swap hands back the scene view it replaces. It is held here and put back before the checks,
    // so the fixture ends with the view it began with.
    const pz::shared_ptr<IView> kept = m_view->Swap(nullptr);
    // Taken before the calls, because a pen colour of (1, 2, 3, 4) that got through would show as
    // a difference from this value.
    const renderer::TColor colour = recorder.GetColor();
    everything(*m_view);
    m_view->Swap(kept);
    EXPECT_EQ(recorder.log, qortest::Heard{});
    EXPECT_EQ(recorder.draws, qortest::Heard{});
    EXPECT_EQ(recorder.GetColor(), colour);
    EXPECT_FALSE(recorder.IsFlagSet(1));
}

TEST_F(MapViewDrawing, TextIsDrawnInAFixedStateAndLeavesColourAndPenWidth)
{
    // Real faces, so that the text has a width and an ascent to be placed by.
    qortest::RendererFontFolder faces;
    ASSERT_TRUE(faces.Install());
    renderer::CFontRenderer::RemoveInitCallback();
    // The expected sizes follow ratio x 16 + 2: 1.5 gives 26 and 15.75 gives 254. A ratio of 16
    // would give 258, which no byte holds, so 255 is expected.
    const struct {
        float ratio;
        int size;
    } cases[] = {{1.0f, 18}, {1.5f, 26}, {2.25f, 38},
                 // The size is a byte: from a ratio near 16 it stays at 255 instead of wrapping to 2.
                 {15.75f, 254}, {16.0f, 255}, {40.0f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        // The ratio is set before the screen is made, and each case makes a new screen, so no case
        // sees the ratio of the one before.
        m_host.pixelRatio = c.ratio;
        ControlsRecorder& recorder = Attached();
        recorder.SetColor(renderer::TColor(0x11223344));
        recorder.SetPenWidth(3.5f);
        renderer::IFontRenderer* fonts = m_screens.back()->GetFontRenderer();
        ASSERT_NE(fonts, nullptr);
        // The placement DrawString made: along (1, 0), centred on (x, y) by the text's own width.
        std::vector<float> placed;
        auto* internal = static_cast<renderer::CFontRenderer::CFontRendererInternal*>(fonts->GetInternalFontRenderer());
        ASSERT_NE(internal, nullptr);
        internal->SetDisplayStandIn([&](const char16_t* drawn, const pz::Mat3<float>& m, int length) {
            EXPECT_EQ(std::u16string(drawn), u"Ab");
            EXPECT_EQ(length, 0);
            placed.assign(m.m, m.m + 6);
            return true;
        });
        const qorImpl::CString text(u"Ab", 2);
        m_view->DrawText(text, 10, 20);
        internal->SetDisplayStandIn({});
        const float width = float(fonts->GetTextWidth(u"Ab", -1));
        const float ascent = float(fonts->GetTextAscent());
        ASSERT_GT(width, 0.0f) << "the faces are loaded";
        // The six numbers are two rows of three, with the position last in each. With a width of
        // 24 and an ascent of 16, the point (10, 20) would give x = 10 - 12 = -2 and y = 20 + 8 =
        // 28. The sign of -0.0f does not matter, since it compares equal to 0.0f.
        EXPECT_EQ(placed, (std::vector<float>{1.0f, -0.0f, 10.0f - width / 2.0f, 0.0f, 1.0f, 20.0f + ascent / 2.0f}));
        const renderer::IFontRenderer::TTextState& state = fonts->GetTextState();
        EXPECT_EQ(state.m_color.value, 0xFF000000u);
        EXPECT_EQ(state.m_outlineColor.value, 0u);
        EXPECT_EQ(state.m_outlineWidth, 0.0f);
        EXPECT_EQ(state.m_scale, 1.0f);
        EXPECT_EQ(int(state.m_fontSize), c.size);
        EXPECT_EQ(int(state.m_styleBits), 0x21);
        EXPECT_EQ(int(state.m_extra), 0);
        EXPECT_EQ(recorder.GetColor().value, 0x11223344u);
        EXPECT_EQ(recorder.GetPenWidth(), 3.5f);
        // The one view is used for all cases, so it leaves this screen before the next pass
        // attaches it to another.
        m_view->DetachRenderingArea();
    }
}

TEST_F(MapViewDrawing, RectanglesClearFlag10WhileDrawnAndRestoreBothFlags)
{
    ControlsRecorder& recorder = Attached();
    // The starting states cover neither flag, each alone and both together. In all four the draw
    // itself must see 0x10 clear, for filled and outlined rectangles alike.
    const struct {
        int before;
        bool fill;
        const char* draw;
    } cases[] = {{0, true, "triangles 0x10=0"},    {0x10, true, "triangles 0x10=0"}, {0x20, false, "lines 0x10=0"},
                 {0x30, false, "lines 0x10=0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Both bits are cleared first, so the state before the draw is exactly the case's own and
        // nothing is left from the last pass.
        recorder.ResetFlag(0x30);
        recorder.SetFlag(c.before);
        recorder.draws.clear();
        m_view->DrawRect({2, 3, 10, 5}, c.fill);
        EXPECT_EQ(recorder.draws, qortest::Heard{c.draw});
        EXPECT_EQ(recorder.IsFlagSet(0x10), (c.before & 0x10) != 0);
        EXPECT_EQ(recorder.IsFlagSet(0x20), (c.before & 0x20) != 0);
    }
}

TEST_F(MapViewDrawing, PenColourAndTransparencyGoToTheRenderer)
{
    ControlsRecorder& recorder = Attached();
    m_view->SetPenColor(qor::Rgba(0x10, 0x20, 0x30, 0x40));
    // Red lands in the lowest byte and alpha in the highest: 0x10, 0x20, 0x30, 0x40 become
    // 0x40302010.
    EXPECT_EQ(recorder.GetColor().value, 0x40302010u);
    m_view->SetTransparent(true);
    EXPECT_TRUE(recorder.IsFlagSet(1));
    m_view->SetTransparent(false);
    EXPECT_FALSE(recorder.IsFlagSet(1));
}

} // namespace

} // namespace MapViewDrawing_test
} // namespace
