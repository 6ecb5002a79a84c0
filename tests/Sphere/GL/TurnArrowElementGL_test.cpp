// The turn arrow element under real GL: three arrows (straight, a left turn, a U-turn) drawn by
// the renderer into a 256 x 256 framebuffer match cairo filling the same shaft and head
// polygons, outline first and fill on top, within 16 per channel on all but 1 % of the pixels.
#include <Sphere/Layers/TurnArrowElement.h>

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/TileWindow.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <support/TurnArrowMargins.h>
#include <support/WhiteAtlasTexel.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <vector>

namespace {
namespace TurnArrowElementGL_test {

using R = renderer::IRenderer;
using V = pz::Vec2<int>;

constexpr int kSide = 256;
constexpr int kUnits = 8; // engine units per pixel
constexpr int kNo = 0x7FFFFFFF;
constexpr uint32 kOutline = 0xFF20E0E0u; // red in the low byte
constexpr uint32 kFill = 0xFF0000FFu;

class TurnArrowElementGL : public qortest::RendererGLTest {
protected:
    TurnArrowElementGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_creator.SetCosArcMedian(1.0f);
        // A white texel on unit 0, where the arrow's pattern is read: the colours stay as set.
        m_white = qortest::BindWhiteAtlasTexel(Renderer(), 0);
        ASSERT_NE(m_white, 0xFFFFFFFFu);
    }
    void TearDown() override
    {
        if (m_white != 0xFFFFFFFFu)
            Renderer().DeleteTexture(m_white);
        RendererGLTest::TearDown();
    }
    // An arrow of pixel points, widths 1.5 and 2.5.
    CTurnArrowElement Arrow(std::initializer_list<V> pixels)
    {
        CTurnArrowElement e(&m_creator, &m_texture);
        pz::vector<V> points;
        points.push_back(V(kNo, kNo));
        for (const V& p : pixels)
            points.push_back(V(p.x * kUnits, p.y * kUnits));
        points.push_back(V(kNo, kNo));
        EXPECT_TRUE(e.Create(points));
        e.SetInnerWidth(1.5f);
        e.SetOutterWidth(2.5f);
        e.SetInnerColor(int(kFill));
        e.SetOutterColor(int(kOutline));
        return e;
    }
    std::vector<V> Margin(const CTurnArrowElement& e, float width)
    {
        return qortest::TurnArrowMargins(m_creator, e, width);
    }

    CMarginPointsCreator m_creator;
    CMapTexture m_texture;
    uint32 m_white = 0xFFFFFFFFu;
};

// Fills a triangle strip of engine points (tile-relative, y = 0 the framebuffer's bottom row).
void FillStrip(cairo_t* cr, const std::vector<V>& strip)
{
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        for (size_t k = 0; k < 3; ++k) {
            const V& v = strip[i + k];
            (k ? cairo_line_to : cairo_move_to)(cr, double(v.x) / kUnits, kSide - double(v.y) / kUnits);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void Source(cairo_t* cr, uint32 colour)
{
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0);
}

TEST_F(TurnArrowElementGL, StraightLeftAndUTurnArrowsMatchCairoFillingTheirPolygons)
{
    std::vector<CTurnArrowElement> arrows = {Arrow({{30, 20}, {30, 120}}),
                                             Arrow({{150, 20}, {150, 80}, {100, 80}}),
                                             Arrow({{190, 150}, {190, 215}, {230, 215}, {230, 170}})};
    const pz::Envelope<int> tile(0, 0, kSide * kUnits, kSide * kUnits, false);

    ClearOpaqueBlack();
    Renderer().ResetFlag(R::EFlg_Blend);
    Renderer().SetActiveTexture(m_white);
    CTileWindow::LoadMatrices(&Renderer(), double(kSide * kUnits), pz::Envelope<float>(0, 0, 1, 1, false));
    for (CTurnArrowElement& e : arrows) {
        e.ComputeArrowPoints(true);
        e.ComputeArrowPoints(false);
        e.Render(&Renderer(), nullptr, tile);
    }
    const qortest::RgbaImage actual = Read();

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (const CTurnArrowElement& e : arrows) {
        Source(cr, kOutline);
        FillStrip(cr, Margin(e, 2.5f));
        FillStrip(cr, std::vector<V>(e.GetOuterHead(), e.GetOuterHead() + 6));
        Source(cr, kFill);
        FillStrip(cr, Margin(e, 1.5f));
        FillStrip(cr, std::vector<V>(e.GetInnerHead(), e.GetInnerHead() + 6));
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const qortest::RgbaImage expected = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                                        cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    cairo_surface_destroy(s);

    long long outline = 0, fill = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned char* p = expected.At(x, y);
            outline += p[0] == 0xE0 && p[2] == 0x20;
            fill += p[0] == 0xFF && p[1] == 0;
        }
    EXPECT_GT(outline, 1000) << "the outlines show around the fills";
    EXPECT_GT(fill, 1000);
    const qortest::ImageDifference d = qortest::CompareImages(actual, expected, 16);
    const long long allowed = kSide * kSide / 100;
    EXPECT_LE(d.pixelsOff, allowed);
    if (d.pixelsOff > allowed) { // writes the PNGs
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 16, "turn_arrows"));
    }
}

// The real renderer holds flags 16 and 32 as two colour modes that exclude each other: a strip
// drawn in texture-alpha mode must hand a textured caller its own mode back, drawn or not.
TEST_F(TurnArrowElementGL, AStripGivesTheCallerItsTextureModeBack)
{
    struct Case {
        const char* name;
        int before;
        int count;
        bool withTex;
        bool textured, textureAlpha; // afterwards
    };
    const Case cases[] = {
        {"textured, drawn", R::EFlg_Textured, 4, true, true, false},
        {"textured, too few points", R::EFlg_Textured, 2, true, true, false},
        {"textured, drawn untextured", R::EFlg_Textured, 4, false, true, false},
        {"texture alpha, drawn", R::EFlg_TextureAlpha, 4, true, false, true},
        {"neither: the strip's mode stays", 0, 4, true, false, true},
        {"neither, drawn untextured: the strip's mode stays", 0, 4, false, false, true},
    };
    pz::Vec2<float> points[4] = {{10, 10}, {10, 50}, {50, 10}, {50, 50}};
    const pz::Vec2<float> tex[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    CTurnArrowElement e = Arrow({{30, 20}, {30, 120}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer().ResetFlag(R::EFlg_Textured | R::EFlg_TextureAlpha);
        if (c.before)
            Renderer().SetFlag(c.before);
        e.DrawMarginPointsPolygon(&Renderer(), points, c.count, c.withTex ? tex : nullptr);
        EXPECT_EQ(Renderer().IsFlagSet(R::EFlg_Textured), c.textured);
        EXPECT_EQ(Renderer().IsFlagSet(R::EFlg_TextureAlpha), c.textureAlpha);
    }
    // A whole arrow drawn into a textured tile leaves it textured.
    Renderer().ResetFlag(R::EFlg_Textured | R::EFlg_TextureAlpha);
    Renderer().SetFlag(R::EFlg_Textured);
    e.ComputeArrowPoints(true);
    e.ComputeArrowPoints(false);
    e.Render(&Renderer(), nullptr, pz::Envelope<int>(0, 0, kSide * kUnits, kSide * kUnits, false));
    EXPECT_TRUE(Renderer().IsFlagSet(R::EFlg_Textured));
}

} // namespace TurnArrowElementGL_test
} // namespace
