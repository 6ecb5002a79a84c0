// A map view's drawing controls under real GL after a frame of its scene view: a filled
// rectangle, an outline and a quarter of a texture, set beside the same drawn by the software
// drawing (the outline where its stored points on pixel edges are lit, as the screen renderer's
// own check pins them); and a text beside the software font drawing, by its ink.
#include "support/FakeAdjustableBitmap.h"
#include "support/ImageCompare.h"
#include "support/MapViewGLFixture.h"
#include "support/RendererFonts.h"
#include "support/TextInk.h"
#include <Engine/ApiImpl/CString.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Renderer/FontRenderer.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <Sphere/View.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {
namespace MapViewDrawingGL_test {

constexpr int kSize = qortest::kMapViewGLSize;

// An 8 x 8 RGBA bitmap whose top-left 5 x 5 texels are green and the rest magenta: the quarter
// u = v = 0.5 shows samples the green texels alone, filtering included.
class QuarterBitmap : public qortest::FakeAdjustableBitmap {
public:
    QuarterBitmap() : FakeAdjustableBitmap(8, 8, 3, 4)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool green = x < 5 && y < 5;
                unsigned char* p = m_texels + (y * 8 + x) * 4;
                p[0] = green ? 60 : 255;
                p[1] = green ? 200 : 0;
                p[2] = green ? 60 : 255;
                p[3] = 255;
            }
    }
    void* begin() override { return m_texels; }

private:
    unsigned char m_texels[8 * 8 * 4];
};

class MapViewDrawingGL : public qortest::MapViewGLTest {
protected:
    void SetUp() override
    {
        qortest::MapViewGLTest::SetUp();
        if (!HasFatalFailure())
            MakeScene(false);
    }
    // A white frame of the attached view without its cursor, then the view's screen space set for
    // drawing with the context current; false when any step failed.
    bool WhiteFrame()
    {
        qorImpl::CScreen* screen = Attached();
        View* scene = m_view ? dynamic_cast<View*>(m_view->View()) : nullptr;
        if (screen == nullptr || scene == nullptr)
            return false;
        scene->SetBackgroundColor(0xFFFFFFFFu);
        m_view->EnableCursorRender(false);
        m_view->RefreshView();
        if (screen->Render() != 0)
            return false;
        NCScreenRenderer* drawer = m_view->GetScreenRenderer();
        if (drawer == nullptr)
            return false;
        drawer->LoadMatrices();
        return true;
    }
};

TEST_F(MapViewDrawingGL, RectanglesAndATextureQuarterMatchTheSoftwareDrawing)
{
    // Drawn after the frame, in the view's screen space, with the context current.
    ASSERT_TRUE(WhiteFrame());
    m_view->SetTransparent(false);
    m_view->SetPenColor(qor::Rgba(200, 40, 200, 255));
    m_view->DrawRect({4, 6, 20, 10}, true);
    m_view->SetPenColor(qor::Rgba(0, 0, 0, 255));
    m_view->DrawRect({30, 4, 24, 18}, false);
    // The texture is modulated by the pen colour.
    m_view->SetPenColor(qor::Rgba(255, 255, 255, 255));
    QuarterBitmap bitmap;
    const unsigned texture = m_view->CreateTexture(&bitmap);
    ASSERT_NE(texture, 0xFFFFFFFFu);
    m_view->DrawTexture(texture, {8, 32, 16, 16}, 0.5, 0.5);
    const qortest::RgbaImage actual = Harness().ReadPixels();
    m_view->DeleteTexture(texture);

    pz::SoftDrawContext32 dc;
    ASSERT_TRUE(dc.Create(kSize, kSize, pz::Offscreen::otMemory));
    {
        pz::Offscreen::PLock lock(dc);
        std::memset(dc.GetImage(), 0xFF, size_t(dc.GetStride()) * size_t(dc.GetHeight()));
    }
    const pz::Envelope<int> fill(4, 6, 24, 16, false);
    dc.FillSolidRect(&fill, 0xC828C8);
    // The outline of (30, 4, 54, 22): its stored loop (30, 21), (53, 21), (53, 4), (30, 4) lies on
    // pixel edges, where llvmpipe lights the columns left of it (as the screen renderer's own
    // check pins them): top row 29..52, bottom row 30..52, left column 29, right column 52.
    const pz::Envelope<int> edges[4] = {
        {29, 4, 53, 5, false}, {30, 21, 53, 22, false}, {29, 4, 30, 21, false}, {52, 4, 53, 22, false}};
    for (const pz::Envelope<int>& edge : edges)
        dc.FillSolidRect(&edge, 0x000000);
    const pz::Envelope<int> quarter(8, 32, 24, 48, false);
    dc.FillSolidRect(&quarter, 0x3CC83C);
    const qortest::RgbaImage expected = qortest::ToRgba(dc);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "MapViewDrawingGL"));
    m_view->DetachRenderingArea();
}

// Dark ink on white as light ink on black, the ground the ink comparison reads.
qortest::RgbaImage Inverted(qortest::RgbaImage image)
{
    for (size_t i = 0; i < image.px.size(); ++i)
        if (i % 4 != 3)
            image.px[i] = static_cast<unsigned char>(255 - image.px[i]);
    return image;
}

TEST_F(MapViewDrawingGL, TextMatchesTheSoftwareFontDrawingAboutItsPoint)
{
    // Real faces for the screen's text renderer, made with the screen.
    qortest::RendererFontFolder faces;
    ASSERT_TRUE(faces.Install());
    renderer::CFontRenderer::RemoveInitCallback();
    ASSERT_TRUE(WhiteFrame());

    // Bold at 16 + 2 pixels (pixel ratio 1), centred on its point: the software drawing puts the
    // baseline's start half its width left and half its ascent below the point. A text of an even
    // width, so that its half falls on a whole pixel.
    pz::FontRenderer fonts;
    ASSERT_TRUE(renderer::CFontRenderer::InitFontRenderer(fonts));
    ASSERT_TRUE(fonts.SetFont(fonts.m_pCurFont, 18, pz::FontRenderer::PFontStyle(1)));
    ASSERT_NE(fonts.m_pCurFont, nullptr);
    const int ascent = fonts.m_pCurFont->nAscent;
    const char16_t* text = nullptr;
    int width = 0;
    for (const char16_t* candidate : {u"Hg", u"Hgi", u"Hgl", u"Hgj"}) {
        width = fonts.GetTextWidthFT_(candidate, -1, -1, nullptr, nullptr, nullptr, nullptr);
        if (width > 0 && width % 2 == 0) {
            text = candidate;
            break;
        }
    }
    ASSERT_NE(text, nullptr) << "no text of an even width";
    const int x = 32, y = 32;
    const std::u16string chars(text);
    m_view->DrawText(qorImpl::CString(chars.c_str(), int(chars.size())), x, y);
    const qortest::RgbaImage actual = Harness().ReadPixels();

    // The software text with its baseline on a row; an odd ascent puts the GPU's baseline half a
    // pixel between two rows, which its linear sampling shows as the mean of the text on either.
    auto drawn = [&](int baseline) {
        pz::Offscreen image;
        EXPECT_TRUE(image.Create(kSize, kSize, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
        for (int row = 0; row < kSize; ++row)
            std::fill_n(static_cast<unsigned char*>(image.GetImage()) + std::ptrdiff_t(row) * image.GetStride(),
                        kSize * 4, (unsigned char)0);
        EXPECT_TRUE(fonts.DrawTextFT_(text, x - width / 2, baseline, 0, 1, 0, image, 0xFFFFFF, 0, 0,
                                      pz::Envelope<int>(), false));
        return qortest::ToRgba(image);
    };
    qortest::RgbaImage expected = drawn(y + ascent / 2);
    if (ascent % 2 != 0) {
        const qortest::RgbaImage below = drawn(y + ascent / 2 + 1);
        for (size_t i = 0; i < expected.px.size(); ++i)
            expected.px[i] = static_cast<unsigned char>((expected.px[i] + below.px[i] + 1) / 2);
    }
    EXPECT_TRUE(qortest::SameInk(Inverted(actual), expected, "MapViewDrawingGL_text"))
        << "ascent " << ascent << ", width " << width;
    m_view->DetachRenderingArea();
}

} // namespace MapViewDrawingGL_test
} // namespace
