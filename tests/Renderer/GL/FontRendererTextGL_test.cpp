// Text drawn by the GPU text renderer under real GL against the software font renderer drawing
// the same text into a memory image: the bounding box of the ink within 1 pixel, the sum of its
// coverage within 2 % and its centroid within 0.2 pixel, in the float and the 16-bit screen
// formats, regular and bold; an outline rings the fill; glyphs drawn before the atlas overflows
// within a string stay right.
// Every picture is written as a PNG; a mismatch writes actual, expected and difference.
#include <Renderer/FontRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <Renderer/ScreenRenderer.h>
#include <support/FontRendererGLTest.h>
#include <support/TextInk.h>
#include <gtest/gtest.h>

#include <Platform/Graphics/Offscreen.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FontRendererTextGL_test {

using renderer::CFontRenderer;
using renderer::IFontRenderer;
using renderer::TColor;
using R = renderer::IRenderer;

constexpr int kSide = 96;

using qortest::InkOf;
using qortest::SameInk;
using qortest::TInk;

class FontRendererTextGL : public qortest::FontRendererGLTest {
protected:
    FontRendererTextGL() : FontRendererGLTest(kSide) {}
    void SetUp() override
    {
        FontRendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_text->Construct(&Renderer()));
        ClearOpaqueBlack();
    }
    void TearDown() override
    {
        m_screen.reset();
        FontRendererGLTest::TearDown();
    }
    // Pixel coordinates, y downwards: as floats (factor 1), or as the screen renderer's 16-bit
    // eighths of a pixel.
    void LoadPixelMatrices(bool shorts)
    {
        m_screen.reset(new NCScreenRenderer(&Renderer(), shorts ? m_text.get() : nullptr));
        m_screen->LoadMatrices();
        if (!shorts) {
            pz::Mat4<float> identity;
            identity.Identity();
            Renderer().LoadMatrix(R::EMatrix_View, identity);
        }
    }
    void SetState(uint8 size, uint32 style, float outline = 0.0f)
    {
        IFontRenderer::TTextState s;
        s.m_fontSize = size;
        s.SetStyle(style);
        s.SetAnchor(2); // left, baseline
        s.m_color = TColor(255, 255, 255, 255);
        s.m_outlineColor = TColor(255, 0, 0, 255);
        s.m_outlineWidth = outline;
        m_text->SetTextState(s);
    }
    void Draw(const char16_t* text, float x, float y)
    {
        m_text->DrawString(text, IFontRenderer::TPosition{x, y}, pz::Vec2<float>(1.0f, 0.0f), 0, -1.0f);
    }
    // The software renderer's white text on black, baseline at (x, y).
    qortest::RgbaImage Expected(const char16_t* text, uint32 size, uint32 style, int x, int y)
    {
        pz::FontRenderer fonts;
        EXPECT_TRUE(CFontRenderer::InitFontRenderer(fonts));
        EXPECT_TRUE(fonts.SetFont(fonts.m_pCurFont, size, pz::FontRenderer::PFontStyle(style)));
        pz::Offscreen image;
        EXPECT_TRUE(image.Create(kSide, kSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
        for (int row = 0; row < kSide; ++row)
            std::fill_n(static_cast<unsigned char*>(image.GetImage()) + std::ptrdiff_t(row) * image.GetStride(),
                        kSide * 4, (unsigned char)0);
        EXPECT_TRUE(fonts.DrawTextFT_(text, x, y, 0, 1, 0, image, 0xFFFFFF, 0, 0, pz::Envelope<int>(), false));
        return qortest::ToRgba(image);
    }

    std::unique_ptr<NCScreenRenderer> m_screen;
};

TEST_F(FontRendererTextGL, TextMatchesTheSoftwareRendererInBothFormatsAndStyles)
{
    const qortest::RgbaImage expected[2] = {Expected(u"Hg", 14, 0, 20, 50), Expected(u"Hg", 14, 1, 20, 50)};
    for (const bool shorts : {false, true})
        for (uint32 style : {0u, 1u}) {
            const std::string name = std::string("Hg-") + (style ? "bold" : "regular") + (shorts ? "-short" : "-float");
            SCOPED_TRACE(name);
            ClearOpaqueBlack();
            LoadPixelMatrices(shorts);
            SetState(14, style);
            Draw(u"Hg", 20.0f, 50.0f);
            EXPECT_TRUE(SameInk(Read(), expected[style], name));
        }
}

TEST_F(FontRendererTextGL, OutlineRingsTheFill)
{
    LoadPixelMatrices(true);
    SetState(24, 0, 1.0f);
    Draw(u"H", 30.0f, 60.0f);
    const qortest::RgbaImage actual = Read();
    qortest::WritePng(actual, qortest::ImageOutputFolder() + "/H-outlined.png");
    // Fill white; the ring red, reaching beyond the fill on every side.
    const TInk fill = InkOf(actual, 1), all = InkOf(actual, 0);
    ASSERT_GE(fill.right, fill.left);
    EXPECT_LT(all.left, fill.left);
    EXPECT_GT(all.right, fill.right);
    EXPECT_LT(all.top, fill.top);
    EXPECT_GT(all.bottom, fill.bottom);
    int ring = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            ring += actual.At(x, y)[0] > 200 && actual.At(x, y)[1] < 60;
    EXPECT_GT(ring, 40);
    // The fill is drawn over the ring: the stems stay white.
    const TInk plain = InkOf(Expected(u"H", 24, 0, 30, 60), 0);
    const unsigned char* stem = actual.At(plain.left + 1, (plain.top + plain.bottom) / 2);
    EXPECT_GT(stem[1], 200);
}

TEST_F(FontRendererTextGL, GlyphsBeforeAnOverflowInOneStringStayRight)
{
    LoadPixelMatrices(true);
    SetState(14, 0);
    Renderer().EnableDrawCallBatching();
    // "H" takes the atlas's corner; a filler leaves too little room for "g", whose upload then
    // resets the atlas and lands on the texels the batched "H" samples.
    Draw(u"H", -200.0f, -200.0f);
    static std::vector<unsigned char> filler(std::size_t(1024) * 1000, 0);
    renderer::ITextureAtlas::TTextureData data{1024, 1000, filler.data(), 0, 0, 0, 0};
    pz::Envelope<float> where;
    bool reset = false;
    ASSERT_TRUE(Atlas()->AddTexture(data, where, reset, false));
    ASSERT_FALSE(reset);
    ClearOpaqueBlack();
    Draw(u"Hg", 20.0f, 50.0f);
    // The reset rebuilt the cache after "H" was drawn: only "g" is known.
    CFontRenderer::CFontRendererInternal* internal =
        static_cast<CFontRenderer::CFontRendererInternal*>(m_text->GetInternalFontRenderer());
    EXPECT_EQ(internal->m_GlyphCache.get(CFontRenderer::CFontRendererInternal::GlyphKey('H', 14, 0, false, false), false),
              nullptr);
    EXPECT_NE(internal->m_GlyphCache.get(CFontRenderer::CFontRendererInternal::GlyphKey('g', 14, 0, false, false), false),
              nullptr);
    Renderer().DisableDrawCallBatching();
    EXPECT_TRUE(SameInk(Read(), Expected(u"Hg", 14, 0, 20, 50), "Hg-overflow"));
    // A later string renders its glyphs again into the new atlas.
    ClearOpaqueBlack();
    Draw(u"gH", 20.0f, 50.0f);
    EXPECT_TRUE(SameInk(Read(), Expected(u"gH", 14, 0, 20, 50), "gH-after-overflow"));
}

} // namespace FontRendererTextGL_test
} // namespace
