// The polyline layer under real GL: a twin line crossing the edge between two level-14 tiles,
// each tile holding only its own piece, drawn into each tile's texture with its neighbour's
// piece, matches cairo stroking the two copies in their colours: outer bands first, then inner
// bands over them.
#include <Sphere/Layers/PolyLineLayer.h>

#include "../../../Src/Sphere/Src/PolyLineComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <support/GenericTilesTestSupport.h>
#include <support/ImageCompare.h>
#include <support/MapSchemeFixture.h>
#include <support/RendererGLTest.h>
#include <support/WhiteAtlasTexel.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <memory>
#include <vector>

namespace {
namespace PolyLineLayerGL_test {

using R = renderer::IRenderer;
using qttools::TTileIdOps64;

constexpr int kSide = 256;
constexpr unsigned kOuter = 0xFF3080F0u, kInner = 0xFF20C040u;

class TwinCustomization : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("twin"); }
    int GetDataType() const override { return 2; }
    void UpdateProperties(const dp::ITileObject&, unsigned, TProperties& properties) const override
    {
        static_cast<TLineProperties&>(properties) = look;
    }
    TLineProperties look;
};

// A horizontal band of the drawn tile: centre row and width in pixels.
struct Band {
    double y, width;
};

// The band of a two-point line's mesh on one side of the split row, in pixels from the top: the
// y extent of the four body vertices, the ones nearest the middle (the end caps lie beyond them).
Band Measure(const PrimitiveBufferPolyLine& buffer, bool outer, double units, double split, bool below)
{
    const float* v = buffer.GetVertices(outer);
    std::vector<std::pair<double, double>> points; // x, y
    for (unsigned i = 0; i + 7 <= buffer.GetFloatsUsed(outer); i += 7) {
        const double y = kSide - v[i + 1] / units;
        if ((y > split) == below)
            points.emplace_back(v[i] / units, y);
    }
    if (points.size() < 4)
        return {0, 0};
    double minX = 1e30, maxX = -1e30;
    for (const auto& p : points) {
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
    }
    const double mid = (minX + maxX) / 2;
    std::sort(points.begin(), points.end(), [mid](const std::pair<double, double>& a, const std::pair<double, double>& b) {
        return std::fabs(a.first - mid) < std::fabs(b.first - mid);
    });
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < 4; ++i) {
        lo = std::min(lo, points[size_t(i)].second);
        hi = std::max(hi, points[size_t(i)].second);
    }
    return {(lo + hi) / 2, hi - lo};
}

void Stroke(cairo_t* cr, const Band& band, unsigned colour)
{
    cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0,
                          1.0);
    cairo_set_line_width(cr, band.width);
    cairo_move_to(cr, -400, band.y);
    cairo_line_to(cr, kSide + 400, band.y);
    cairo_stroke(cr);
}

// Cairo's strokes of horizontal bands across the tile, in order, on black.
qortest::RgbaImage CairoBands(const std::vector<std::pair<Band, unsigned>>& bands)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    for (const auto& b : bands)
        Stroke(cr, b.first, b.second);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    qortest::RgbaImage image = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                               cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    cairo_surface_destroy(s);
    return image;
}

// Rows at a band's edge are the rasterisers' to disagree on: there the expected takes the actual.
qortest::RgbaImage AcceptEdges(qortest::RgbaImage expected, const qortest::RgbaImage& actual,
                               const std::vector<Band>& bands)
{
    for (const Band& b : bands)
        for (double edge : {b.y - b.width / 2, b.y + b.width / 2})
            for (int y = int(std::floor(edge)) - 1; y <= int(std::ceil(edge)) + 1; ++y)
                if (y >= 0 && y < kSide)
                    std::memcpy(&expected.px[std::size_t(y * kSide) * 4], &actual.px[std::size_t(y * kSide) * 4],
                                std::size_t(kSide) * 4);
    return expected;
}

class PolyLineLayerGL : public qortest::RendererGLTest {
protected:
    PolyLineLayerGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        m_creator.reset(new CMarginPointsCreator);
        m_creator->SetCosArcMedian(1.f);
        m_primitives.reset(new PrimitivesRenderer);
        m_primitives->Init(&Renderer());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        m_state->SetMapZoomRange(14);
        m_layer.reset(new CLayerPolyline(nullptr, &Renderer(), m_state.get(), m_primitives.get(), nullptr, m_custom,
                                         nullptr));
        m_white = qortest::BindWhiteAtlasTexel(Renderer());
    }
    void TearDown() override
    {
        m_tiles.clear();
        m_layer.reset();
        m_state.reset();
        m_primitives.reset();
        m_creator.reset();
        Renderer().DeleteTexture(m_white);
        RendererGLTest::TearDown();
    }
    // The tile's component built from one line from x0 to x1 at row y (pixels of the left tile).
    CVBOPolyLine& Tile(uint32 column, const pz::Envelope<int>& leftTile, double x0, double x1, double y)
    {
        return Tile(column, leftTile, x0, y, x1, y);
    }
    // The same from (x0, y0) to (x1, y1).
    CVBOPolyLine& Tile(uint32 column, const pz::Envelope<int>& leftTile, double x0, double y0, double x1, double y1)
    {
        pz::shared_ptr<IGraphicComponent> tile;
        const uint64 id = TTileIdOps64::BuildID64(column, 40, 14);
        m_layer->CreateEmptyComponent(tile, id);
        EXPECT_TRUE(tile);
        tile->m_tileId = id;
        const double units = double(leftTile.right - leftTile.left) / kSide;
        const auto at = [&](double px, double py) {
            return pz::Vec2<int>(leftTile.left + int(std::lround(px * units)),
                                 leftTile.top + int(std::lround((kSide - py) * units)));
        };
        tile->m_tile = pz::make_shared<qortest::ListPolylineTile>(
            std::vector<qortest::ListPolygon>{qortest::ListPolygon({at(x0, y0), at(x1, y1)})});
        auto& lines = static_cast<CVBOPolyLine&>(*tile);
        lines.m_pMarginPointsCreator = m_creator.get();
        EXPECT_TRUE(lines.Build());
        m_tiles.push_back(tile);
        return lines;
    }
    // Lines of outer width 60 and inner width 24 in the two colours; the envelope of the pictures'
    // left tile (column 100) and its map units per pixel.
    double TwoColourLook(pz::Envelope<int>& left)
    {
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TTileIdOps64::BuildID64(100, 40, 14), left);
        m_custom.look.m_color = kInner & 0xFFFFFF;
        m_custom.look.m_borderColor = kOuter & 0xFFFFFF;
        m_custom.look.m_totalWidth = 60;
        m_custom.look.m_width = 24;
        return double(left.right - left.left) / kSide;
    }
    qortest::RgbaImage Draw(const pz::shared_ptr<IGraphicComponent>& tile)
    {
        ClearOpaqueBlack();
        Renderer().ResetFlag(R::EFlg_Blend);
        m_layer->RenderToTexture(kSide, tile, nullptr, nullptr);
        return Read();
    }

    TwinCustomization m_custom;
    std::unique_ptr<CMarginPointsCreator> m_creator;
    std::unique_ptr<PrimitivesRenderer> m_primitives;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::unique_ptr<CLayerPolyline> m_layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> m_tiles;
    uint32 m_white = 0xFFFFFFFFu;
};

TEST_F(PolyLineLayerGL, TwinLineAcrossATileEdgeMatchesCairoStrokes)
{
    pz::Envelope<int> left;
    const double units = TwoColourLook(left);
    // The copies stand about 25 and 60 pixels off the line, diagonally.
    m_custom.look.m_twinSpacing = std::max(1, int(std::lround(units * 25 / 24)));
    // The left tile holds the line, reaching across the right tile; the right tile holds only a
    // line outside both textures. So the right tile's picture is all its neighbour's, drawn
    // through the neighbour's window, and both pictures are the same. No end cap is in view.
    CVBOPolyLine& own = Tile(100, left, -300, 700, 128);
    CVBOPolyLine& next = Tile(101, left, 300, 800, -300);
    ASSERT_TRUE(own.m_pLineBuffer->IsSetup());
    // The first copy lies 25 pixels below the line in the image, the second 60 above it.
    const double split = 128 - 30;
    const Band aOuter = Measure(*own.m_pLineBuffer, true, units, split, true);
    const Band aInner = Measure(*own.m_pLineBuffer, false, units, split, true);
    const Band bOuter = Measure(*own.m_pLineBuffer, true, units, split, false);
    ASSERT_GT(aOuter.width, aInner.width + 4) << "the first copy has a border";
    ASSERT_GT(aInner.width, 4.0);
    ASSERT_LT(aOuter.y + aOuter.width / 2, kSide);
    ASSERT_GT(bOuter.y - bOuter.width / 2, 0.0);
    ASSERT_LT(bOuter.y + bOuter.width / 2, aOuter.y - aOuter.width / 2) << "the copies apart";
    own.Upload();
    next.Upload();

    // The second copy is all inner width.
    const qortest::RgbaImage expected =
        CairoBands({{aOuter, kOuter}, {bOuter, kOuter}, {aInner, kInner}, {bOuter, kInner}});
    const auto acceptEdges = [&](const qortest::RgbaImage& actual) {
        return AcceptEdges(expected, actual, {aOuter, aInner, bOuter});
    };
    const qortest::RgbaImage leftImage = Draw(m_tiles[0]);
    EXPECT_TRUE(qortest::ImagesMatch(leftImage, acceptEdges(leftImage), 2, "twin line, left tile"));
    const qortest::RgbaImage rightImage = Draw(m_tiles[1]);
    EXPECT_TRUE(qortest::ImagesMatch(rightImage, acceptEdges(rightImage), 2, "twin line, right tile"));
}

// The outer pass of the tile and of its neighbours ends before the inner pass starts: where the
// neighbour's line crosses the tile's own, the border of one never covers the inner part of the
// other.
TEST_F(PolyLineLayerGL, NoBorderOverAnotherLinesInnerPart)
{
    pz::Envelope<int> left;
    const double units = TwoColourLook(left);
    // Own: a horizontal line through the tile; the right neighbour's: a vertical one at x = 200.
    CVBOPolyLine& own = Tile(100, left, -300, 128, 700, 128);
    CVBOPolyLine& next = Tile(101, left, 200, -300, 200, 600);
    const Band outer = Measure(*own.m_pLineBuffer, true, units, 0, true);
    const Band inner = Measure(*own.m_pLineBuffer, false, units, 0, true);
    ASSERT_GT(outer.width, inner.width + 8);
    own.Upload();
    next.Upload();
    const qortest::RgbaImage image = Draw(m_tiles[0]);
    const auto at = [&](int x, int y) {
        const unsigned char* p = &image.px[std::size_t(y * kSide + x) * 4];
        return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | 0xFF000000u;
    };
    // Inside the neighbour's border and the own line's inner part, and the other way round.
    const int border = int((inner.width + outer.width) / 4);
    EXPECT_EQ(at(200 + border, 128), kInner) << "the own inner part over the neighbour's border";
    EXPECT_EQ(at(100, 128 + border), kOuter) << "the own border";
    EXPECT_EQ(at(200, 128 + border), kInner) << "the neighbour's inner part over the own border";
    EXPECT_EQ(at(200 + border, 20), kOuter) << "the neighbour's border";
}

// Without a map scheme the layer's line-pattern atlas has no image: the lines sample the plain
// texture it binds in its place, not what texture unit 1 held (here red, which would take the
// green and blue out of both colours), and keep their colours as cairo strokes them.
TEST_F(PolyLineLayerGL, WithoutAMapSchemeLinesKeepTheirColours)
{
    qortest::ClearMapSchemeStatics();
    CMapTexture atlas;
    MapOperations operations;
    operations.Init(&atlas, m_creator.get(), nullptr);
    m_layer.reset(new CLayerPolyline(nullptr, &Renderer(), m_state.get(), m_primitives.get(), &operations, m_custom,
                                     nullptr));
    const unsigned char red[4] = {255, 0, 0, 255};
    R::TTextureParam param;
    param.width = param.height = 1;
    const void* layers[1] = {red};
    Renderer().SetActiveTextureUnit(1);
    const uint32 held = Renderer().LoadTexture(param, layers);
    Renderer().SetActiveTexture(held);
    Renderer().SetActiveTextureUnit(0);

    pz::Envelope<int> tile;
    const double units = TwoColourLook(tile);
    CVBOPolyLine& own = Tile(100, tile, -300, 128, 700, 128);
    const Band outer = Measure(*own.m_pLineBuffer, true, units, 0, true);
    const Band inner = Measure(*own.m_pLineBuffer, false, units, 0, true);
    ASSERT_GT(outer.width, inner.width + 8);
    own.Upload();
    const qortest::RgbaImage image = Draw(m_tiles[0]);
    EXPECT_EQ(atlas.GetTextureId(), -1) << "no atlas without a scheme";
    const qortest::RgbaImage expected = CairoBands({{outer, kOuter}, {inner, kInner}});
    EXPECT_TRUE(qortest::ImagesMatch(image, AcceptEdges(expected, image, {outer, inner}), 2, "lines without a scheme"));

    m_tiles.clear();
    m_layer.reset();
    atlas.DestroyMapTexture();
    Renderer().DeleteTexture(held);
}

} // namespace PolyLineLayerGL_test
} // namespace
