// The screen renderer under real GL, read back against images worked out by hand: a filled and an
// outlined rectangle, a texture drawn whole and one turned a quarter about its centre.
#include <Renderer/ScreenRenderer.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
namespace ScreenRendererGL_test {

using renderer::IRenderer;
using renderer::TColor;
using R = IRenderer;

constexpr int kSize = 64;
using Colour = uint8[3];

class ScreenRendererGL : public qortest::RendererGLTest {
protected:
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ClearOpaqueBlack();
        m_screen.reset(new NCScreenRenderer(&Renderer(), nullptr));
        m_screen->LoadMatrices();
    }
    // The screen renderer lives on the platform's heap, which stops with the fixture.
    void TearDown() override
    {
        m_screen.reset();
        RendererGLTest::TearDown();
    }
    // Red, green / blue, yellow: row 0 first.
    uint32 Quadrants()
    {
        R::TTextureParam param;
        param.width = 2;
        param.height = 2;
        param.minFilter = R::EFilter_Nearest;
        param.magFilter = R::EFilter_Nearest;
        static const uint8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
        const void* layers[1] = {texels};
        return Renderer().LoadTexture(param, layers);
    }
    static void Fill(qortest::RgbaImage& image, int x0, int y0, int x1, int y1, const Colour& c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 3; ++k)
                    image.At(x, y)[k] = c[k];
    }

    // Top left, top right, bottom left, bottom right.
    static void FillQuarters(qortest::RgbaImage& image, int x0, int y0, int x1, int y1, const Colour* const (&c)[4])
    {
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        Fill(image, x0, y0, mx, my, *c[0]);
        Fill(image, mx, y0, x1, my, *c[1]);
        Fill(image, x0, my, mx, y1, *c[2]);
        Fill(image, mx, my, x1, y1, *c[3]);
    }

    std::unique_ptr<NCScreenRenderer> m_screen; // holds no GL object
};

const uint8 kWhite[3] = {255, 255, 255};
const uint8 kRed[3] = {255, 0, 0}, kGreen[3] = {0, 255, 0}, kBlue[3] = {0, 0, 255}, kYellow[3] = {255, 255, 0};

TEST_F(ScreenRendererGL, FilledRectangleCoversItsPixels)
{
    Renderer().SetColor(TColor(255, 255, 255, 255));
    m_screen->DrawRect(pz::Envelope<int>(10, 20, 30, 40, false), true);
    qortest::RgbaImage expected(kSize, kSize, 0, 0, 0, 255);
    Fill(expected, 10, 20, 30, 40, kWhite);
    EXPECT_TRUE(qortest::ImagesMatch(Read(), expected, 0));
}

// Both forms pinned pixel for pixel as llvmpipe lights them, es and desktop alike. The integer
// form's loop (10, 39), (29, 39), (29, 20), (10, 20) lies on pixel edges, where GL leaves the
// column or row to the rasteriser: llvmpipe lights columns 9 and 28 for it. The float form's
// loop runs through pixel centres, so only its line ends are the rasteriser's: the corner
// (10, 20), where the loop closes, stays dark. The stored vertices are pinned apart from GL.
TEST_F(ScreenRendererGL, OutlineRunsOnTheFirstAndLastRowsAndColumnsInside)
{
    struct Edge {
        int x0, y0, x1, y1; // lit pixels x0..x1 - 1, y0..y1 - 1
    };
    const struct {
        const char* name;
        bool integer;
        Edge edges[4]; // top, bottom, left, right
    } cases[] = {
        {"ScreenRendererGL_OutlineInt", true, {{9, 20, 29, 21}, {10, 39, 29, 40}, {9, 20, 10, 39}, {28, 20, 29, 40}}},
        {"ScreenRendererGL_OutlineFloat",
         false,
         {{11, 20, 30, 21}, {10, 39, 30, 40}, {10, 21, 11, 40}, {29, 20, 30, 40}}},
    };
    Renderer().SetColor(TColor(255, 255, 255, 255));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer().ClearBuffers();
        if (c.integer)
            m_screen->DrawRect(pz::Envelope<int>(10, 20, 30, 40, false), false);
        else
            m_screen->DrawRect(pz::Envelope<float>(10, 20, 30, 40, false), false);
        qortest::RgbaImage expected(kSize, kSize, 0, 0, 0, 255);
        for (const Edge& e : c.edges)
            Fill(expected, e.x0, e.y0, e.x1, e.y1, kWhite);
        EXPECT_TRUE(qortest::ImagesMatch(Read(), expected, 0, c.name));
    }
}

TEST_F(ScreenRendererGL, TextureWholeAndTurnedAQuarter)
{
    const uint32 texture = Quadrants();
    ASSERT_NE(texture, 0xFFFFFFFFu);
    Renderer().SetColor(TColor(255, 255, 255, 255));
    m_screen->DrawTexture(pz::Envelope<int>(8, 8, 40, 40, false), texture);
    qortest::RgbaImage expected(kSize, kSize, 0, 0, 0, 255);
    FillQuarters(expected, 8, 8, 40, 40, {&kRed, &kGreen, &kBlue, &kYellow});
    EXPECT_TRUE(qortest::ImagesMatch(Read(), expected, 0, "ScreenRendererGL_Whole"));

    // 32 x 16 about (32, 32) turned to 16 x 32: the image's top-left corner comes to the bottom
    // left, its top-right to the top left.
    Renderer().ClearBuffers();
    m_screen->DrawTexturedRotatedRect(pz::Envelope<int>(16, 24, 48, 40, false), texture,
                                      pz::Vec2<float>(float(M_PI / 2), FLT_MAX), nullptr);
    qortest::RgbaImage turned(kSize, kSize, 0, 0, 0, 255);
    FillQuarters(turned, 24, 16, 40, 48, {&kGreen, &kYellow, &kRed, &kBlue});
    EXPECT_TRUE(qortest::ImagesMatch(Read(), turned, 0, "ScreenRendererGL_Turned"));
    EXPECT_TRUE(Renderer().DeleteTexture(texture));
}

} // namespace ScreenRendererGL_test
} // namespace
