// Labels under real GL: three icons and two texts queued as draw commands go through the label
// atlas and the labeller's ordinary batch into a 256 x 128 framebuffer, against the same pictures
// composed on the CPU at the same rectangles over the same texts drawn straight by the text
// renderer in screen pixels.
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Renderer/FontRenderer.h>
#include <support/LabelAtlasDoubles.h>
#include <Renderer/ScreenRenderer.h>
#include <support/FontRendererGLTest.h>

#include <gtest/gtest.h>

namespace {
namespace LabellerGL_test {

constexpr int kWidth = 256, kHeight = 128;

class LabellerGL : public qortest::FontRendererGLTest {
protected:
    LabellerGL() : FontRendererGLTest(kWidth, kHeight) {}
};

struct PlacedText {
    const char16_t* text;
    double x, y;
    uint8 size;
};

renderer::IFontRenderer::TTextState TextState(uint8 size)
{
    renderer::IFontRenderer::TTextState state = RenderCommand::MakeDefaultTextState();
    state.m_color = renderer::TColor(255, 255, 255, 255);
    state.m_fontSize = size;
    return state;
}

struct PlacedIcon {
    uint32 uid;
    qortest::PaintedIcon::TPaint paint;
    int x, y, w, h;
    uint32 colour; // the command colour
};

// Source-over of a straight-alpha RGBA pixel (red in the low byte) onto the reference.
void Blend(qortest::RgbaImage& image, int x, int y, uint32 rgba)
{
    unsigned char* d = image.At(x, y);
    const unsigned a = rgba >> 24;
    for (int c = 0; c < 3; ++c) {
        const unsigned s = (rgba >> (8 * c)) & 0xFFu;
        d[c] = (unsigned char)((s * a + d[c] * (255 - a) + 127) / 255);
    }
}

TEST_F(LabellerGL, IconsAndTextsMatchTheirReferences)
{
    const PlacedIcon icons[] = {
        // A gradient with a transparent left column: drawn in its own colours.
        {601, [](int x, int y) { return x == 0 ? 0x00FFFFFFu : 0xFF000000u | uint32(y * 16) << 8 | uint32(x * 16); },
         8, 8, 16, 16, 0xFF000000u},
        // Checks, 24 x 24.
        {602, [](int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFF2060E0u : 0xFFE0A020u; }, 60, 40, 24, 24,
         0xFF000000u},
        // A white rounded box tinted by its command with a style colour word of red (red in the
        // low byte, as the area fills read it).
        {603, [](int x, int y) { return (x > 2 && x < 29 && y > 2 && y < 13) ? 0xFFFFFFFFu : 0x00FFFFFFu; }, 150, 90,
         32, 16, 0xFF2010E0u},
    };
    const PlacedText texts[] = {{u"Oslo", 120.0, 30.0, 16}, {u"Bergen", 20.0, 100.0, 12}};
    ASSERT_TRUE(m_text->Construct(&Renderer()));

    // The texts drawn straight in pixels: the reference under the icons.
    {
        NCScreenRenderer screen(&Renderer(), m_text.get());
        ClearOpaqueBlack();
        screen.LoadMatrices();
        m_text->SetSubPixelFactor(8.0f);
        m_text->SetTextCoordinateRequirements({-4000.0f, 4000.0f, 0.0625f});
        Renderer().SetFlag(renderer::IRenderer::EFlg_TextureAlpha | renderer::IRenderer::EFlg_Blend);
        for (const PlacedText& t : texts) {
            m_text->SetTextState(TextState(t.size));
            const renderer::IFontRenderer::TPosition at{float(t.x), float(t.y)};
            m_text->DrawString(t.text, at, pz::Vec2<float>(1.0f, 0.0f), 0, -1.0f);
        }
        Renderer().ResetFlags();
    }
    qortest::RgbaImage expected = Read();

    NCLabeller labeller;
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller.Init(&Renderer(), m_text.get(), rect, 96, 1);
    for (const PlacedText& t : texts) {
        RenderCommand command;
        command.m_text = pz::StringW(t.text);
        command.m_textPosition = pz::Vec2<double>(t.x, t.y);
        command.m_textState = TextState(t.size);
        labeller.GetCommands().push_back(command);
    }
    std::vector<pz::shared_ptr<qortest::PaintedIcon>> held;
    for (const PlacedIcon& p : icons) {
        held.push_back(pz::make_shared<qortest::PaintedIcon>(p.uid, p.paint));
        RenderCommand command;
        command.m_icon = pz::shared_ptr<qor::IIcon>(held.back());
        command.m_color = p.colour;
        command.m_screenRect = pz::Envelope<float>(float(p.x), float(p.y), float(p.x + p.w), float(p.y + p.h), false);
        labeller.GetCommands().push_back(command);

        bool white = true;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                white = white && (p.paint(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                uint32 px = p.paint(x, y);
                // Tinted: the command's colour times the white texel, channels as they stand.
                if (white)
                    px = (px & 0xFF000000u) | (p.colour & 0x00FFFFFFu);
                Blend(expected, p.x + x, p.y + y, px);
            }
    }
    ClearOpaqueBlack();
    labeller.ExecuteBatchLabelsRendering(true);
    qortest::RgbaImage actual = Read();
    // Only colour is compared: the framebuffer's alpha follows the blend function.
    for (qortest::RgbaImage* image : {&actual, &expected})
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image->At(x, y)[3] = 255;
    // The tinted box is red, as an area filled with the same word is: red 0xE0, blue 0x20.
    const unsigned char* tinted = actual.At(166, 98);
    EXPECT_NEAR(tinted[0], 0xE0, 2);
    EXPECT_NEAR(tinted[1], 0x10, 2);
    EXPECT_NEAR(tinted[2], 0x20, 2);
    // The texts are there at all.
    long lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 110; x < 200; ++x)
            lit += expected.At(x, y)[0] > 128;
    EXPECT_GT(lit, 20);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
}

} // namespace LabellerGL_test
} // namespace
