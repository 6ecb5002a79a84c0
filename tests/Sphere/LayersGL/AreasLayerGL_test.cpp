// The area layer under real GL: one tile of the area provider (map writer, real reader and
// provider) with a filled and outlined area and a patterned one, drawn into a 1024 x 1024 tile
// texture, matches cairo filling and stroking the same polygons (the stroke first, so the fill
// covers its inner half) and filling the pattern's columns, within 2 per channel away from edges;
// a wide line of the next tile is drawn into the tile's texture with its joins.
#include <Sphere/Layers/AreasLayer.h>

#include "../../../Src/Sphere/Src/AreasComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <support/AreaProviderTestSupport.h>
#include <support/AreaStyleSupport.h>
#include <support/ImageCompare.h>
#include <support/PngIconHex.h>
#include <support/RendererGLTest.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace AreasLayerGL_test {

using R = renderer::IRenderer;
using qortest::AreaRecord;
using CAreaTile = dp::CAreaDataProvider::CAreaTile;
using qttools::TTileIdOps64;

constexpr int kSide = 1024;
// Vertex colour words have red in the lowest byte.
constexpr uint32 kFill = 0xFF2060A0u, kOutline = 0xFF10E030u, kLine = 0xFF3020D0u;
const QColor kPatternLeft(250, 200, 0), kPatternRight(40, 0, 160);

void SetSource(cairo_t* cr, uint32 word)
{
    cairo_set_source_rgb(cr, (word & 0xFF) / 255.0, ((word >> 8) & 0xFF) / 255.0, ((word >> 16) & 0xFF) / 255.0);
}

class AreasLayerGL : public qortest::RendererGLTest {
protected:
    AreasLayerGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        m_pMap.reset(new qortest::AreaProviderMap());
        ASSERT_TRUE(m_pMap->IsValid());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = m_pController->GetDataProvider(1, 2);
        m_atlas.reset(new CMapTexture);
        m_creator.reset(new CMarginPointsCreator);
        m_creator->SetCosArcMedian(1.f);
        m_operations.reset(new MapOperations);
        m_operations->Init(m_atlas.get(), m_creator.get(), nullptr);
        m_primitives.reset(new PrimitivesRenderer);
        m_primitives->Init(&Renderer());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, m_operations.get()));
        m_state->Init(&Renderer(), nullptr);
        m_state->SetMapZoomRange(12);
    }
    void TearDown() override
    {
        m_component.reset();
        m_layer.reset();
        m_state.reset();
        m_primitives.reset();
        m_operations.reset();
        m_creator.reset();
        m_atlas.reset();
        // Its storage goes back before the platform is shut down.
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        m_pProvider.reset();
        m_pController.reset();
        m_pMap.reset();
        RendererGLTest::TearDown();
    }

    // The layer's drawing of m_component into a cleared opaque black tile texture.
    qortest::RgbaImage DrawTile()
    {
        ClearOpaqueBlack();
        Renderer().ResetFlag(R::EFlg_Blend);
        m_layer->RenderToTexture(kSide, m_component, nullptr, nullptr);
        return Read();
    }
    // What draw paints with cairo, without antialiasing, on opaque black.
    template <class TDraw> static qortest::RgbaImage Reference(TDraw&& draw)
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        qortest::RgbaImage image = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                                   cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
        cairo_surface_destroy(s);
        return image;
    }

    // Where the rasterisers may disagree the actual pixel is taken into expected: within radius of
    // a pixel whose reference colour differs (an edge of the reference) and where leftOut says
    // so. The mask of the pixels left to compare, row by row.
    template <class TDiffers, class TLeftOut>
    static std::vector<char> TakeActualNearEdges(qortest::RgbaImage& expected, const qortest::RgbaImage& actual,
                                                 int radius, TDiffers&& differs, TLeftOut&& leftOut)
    {
        const qortest::RgbaImage reference = expected;
        std::vector<char> compare(size_t(kSide) * kSide, 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                bool edge = leftOut(x, y);
                for (int dy = -radius; dy <= radius && !edge; ++dy)
                    for (int dx = -radius; dx <= radius && !edge; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        edge = nx >= 0 && ny >= 0 && nx < kSide && ny < kSide &&
                               differs(reference.At(x, y), reference.At(nx, ny));
                    }
                if (edge)
                    std::memcpy(expected.At(x, y), actual.At(x, y), 4);
                else
                    compare[size_t(y) * kSide + size_t(x)] = 1;
            }
        return compare;
    }

    qortest::ScopedLinkMapCache m_Cache;
    std::unique_ptr<qortest::AreaProviderMap> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
    std::unique_ptr<CMapTexture> m_atlas;
    std::unique_ptr<CMarginPointsCreator> m_creator;
    std::unique_ptr<MapOperations> m_operations;
    std::unique_ptr<PrimitivesRenderer> m_primitives;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerAreas> m_layer;
    pz::shared_ptr<IGraphicComponent> m_component;
};

TEST_F(AreasLayerGL, FilledOutlinedAndPatternedAreasMatchCairo)
{
    mapwriter::TAreasSectionDesc section;
    // Offsets of about 11 per pixel of the 1024 texture.
    section.polygons = {AreaRecord(1, {{400, 400}, {4400, 700}, {4000, 4600}, {700, 4200}}),
                        AreaRecord(2, {{5600, 5600}, {10400, 6000}, {9800, 10400}, {6000, 9800}})};
    ASSERT_TRUE(m_pMap->Serve(m_Cache, section));
    dp::TTilePtr tile = m_pProvider->CreateTile(qortest::ProviderTileId(qortest::kAreaTile));
    m_pProvider->SyncLoadTile(tile, nullptr);
    auto* areas = static_cast<CAreaTile*>(tile.get());
    ASSERT_EQ(areas->GetAreas().size(), 2u);

    QImage pattern(2, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y) {
        pattern.setPixelColor(0, y, kPatternLeft);
        pattern.setPixelColor(1, y, kPatternRight);
    }
    const std::string icons = "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(pattern) + "\"}";
    qortest::TAreaStyle filled{1, 1};
    filled.fill = kFill;
    filled.fillOpacity = 1.0;
    filled.outline = kOutline;
    qortest::TAreaStyle patterned{2, 2};
    patterned.pattern = 7;
    for (IStyleContainer* s : qortest::LoadAreaStyles({filled, patterned}, icons, m_holder))
        m_styles.push_back(s);
    ASSERT_EQ(m_styles.size(), 2u);
    m_state->GetIconDataContainer() = pz::make_shared<IconData>(m_holder->GetStyleAtId(0)->GetStyleAtId(98));
    m_layer.reset(new CLayerAreas(nullptr, &Renderer(), m_state.get(), m_primitives.get(), m_operations.get(), &m_styles));
    m_layer->UpdateLayerDataFromStyle();

    const uint64 id = qortest::ProviderTileId(qortest::kAreaTile);
    m_layer->CreateEmptyComponent(m_component, id);
    m_component->m_tileId = id;
    m_component->m_tile = tile;
    m_layer->m_pStash->Preprocess(m_component);
    CVBOAreas& c = static_cast<CVBOAreas&>(*m_component);
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_TRUE(c.m_pPrimitiveOutlines && c.m_pPrimitiveOutlines->IsSetup());
    ASSERT_EQ(c.m_vPrimitivePolygons.size(), 2u);

    // The band's half-width in pixels, as the outline buffer holds it.
    const pz::Envelope<int>& rect = c.m_envelope;
    const double unitsPerPixel = double(rect.right - rect.left) / kSide;
    float lo = 1e30f, hi = -1e30f;
    const PrimitiveBufferPolygon& band = *c.m_pPrimitiveOutlines;
    for (unsigned i = 0; i < band.GetFloatsUsed(); i += PrimitiveBufferPolygon::kFloatsPerVertex) {
        lo = std::min(lo, band.GetVertices()[i]);
        hi = std::max(hi, band.GetVertices()[i]);
    }
    const pz::Envelope<int>& first = areas->GetAreaAt(0).GetEnvelope();
    const double halfWidth = ((hi - lo) - double(first.right - first.left)) / 2.0 / unitsPerPixel;
    ASSERT_GT(halfWidth, 2.0) << "an outline wide enough to be seen beside the fill";

    ASSERT_TRUE(c.UploadBuffers());
    const qortest::RgbaImage actual = DrawTile();

    // The reference: tile y = 0 is the framebuffer's bottom row, which the read puts last.
    qortest::RgbaImage expected = Reference([&](cairo_t* cr) {
        const auto path = [&](int area) {
            const CAreaTile::CAreaData& a = areas->GetAreaAt(area);
            for (uint32 i = 0; i < a.GetVerticesCount(); ++i) {
                const double x = (a.GetVertices()[i].x - rect.left) / unitsPerPixel;
                const double y = kSide - (a.GetVertices()[i].y - rect.top) / unitsPerPixel;
                (i ? cairo_line_to : cairo_move_to)(cr, x, y);
            }
            cairo_close_path(cr);
        };
        path(0);
        SetSource(cr, kOutline);
        cairo_set_line_width(cr, 2.0 * halfWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke_preserve(cr);
        SetSource(cr, kFill);
        cairo_fill(cr);
        // The pattern repeats 16 times across the tile, sampled linearly between its two texel
        // centres (a quarter and three quarters of a repeat) and wrapped: a gradient reflected at them.
        path(1);
        const double repeat = kSide / 16.0;
        cairo_pattern_t* columns = cairo_pattern_create_linear(repeat / 4, 0, repeat * 3 / 4, 0);
        cairo_pattern_add_color_stop_rgb(columns, 0, kPatternLeft.redF(), kPatternLeft.greenF(), kPatternLeft.blueF());
        cairo_pattern_add_color_stop_rgb(columns, 1, kPatternRight.redF(), kPatternRight.greenF(), kPatternRight.blueF());
        cairo_pattern_set_extend(columns, CAIRO_EXTEND_REFLECT);
        cairo_set_source(cr, columns);
        cairo_fill(cr);
        cairo_pattern_destroy(columns);
    });

    // Within 3 pixels of an edge of the reference (the polygons', the band's corners) the
    // rasterisers may disagree: the actual pixel is taken there. The gradient's steps are not
    // edges.
    const qortest::RgbaImage reference = expected;
    const auto differs = [](const uint8_t* a, const uint8_t* b) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a[k]) - int(b[k])) > 24)
                return true;
        return false;
    };
    const std::vector<char> compare =
        TakeActualNearEdges(expected, actual, 3, differs, [](int, int) { return false; });
    const long long compared = std::count(compare.begin(), compare.end(), 1);
    EXPECT_GT(compared, kSide * kSide / 2);
    // Each look has pixels of its own to compare.
    for (const auto& at : {std::make_pair(200, 800), std::make_pair(750, 250)})
        EXPECT_NE(reference.At(at.first, at.second)[0] + reference.At(at.first, at.second)[1], 0) << at.first << ", " << at.second;
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
}

// A line-shaped area of the tile right of the drawn one: the drawn tile's texture holds the
// neighbour's band too (a wide line cut at a tile border is drawn by both tiles), and that band,
// with a 15-degree and a 120-degree bend, matches cairo stroking the same line with a mitred and
// a bevelled join.
TEST_F(AreasLayerGL, NeighboursLineIsDrawnWithItsJoins)
{
    // Tile units are about 11 per pixel of the texture. Headings of 5.625, 20.625 and 140.625
    // degrees (y up): the first and last lie on sector centres of the margin points, so their
    // bands have exactly their width; the middle one is 3.75 degrees off its sector's centre.
    const double kDeg = 3.14159265358979323846 / 180.0;
    std::vector<std::pair<int32_t, int32_t>> points = {{1500, 3000}};
    for (const auto& leg : {std::make_pair(5.625, 3500.0), std::make_pair(20.625, 3500.0),
                            std::make_pair(140.625, 4500.0)}) {
        const auto& last = points.back();
        points.push_back({int32_t(std::lround(last.first + leg.second * std::cos(leg.first * kDeg))),
                          int32_t(std::lround(last.second + leg.second * std::sin(leg.first * kDeg)))});
    }
    mapwriter::TAreasSectionDesc section;
    section.polylines = {AreaRecord(1, points)};
    ASSERT_TRUE(m_pMap->Serve(m_Cache, section));
    dp::TTilePtr tile = m_pProvider->CreateTile(qortest::ProviderTileId(qortest::kAreaTile));
    m_pProvider->SyncLoadTile(tile, nullptr);
    auto* areas = static_cast<CAreaTile*>(tile.get());
    ASSERT_EQ(areas->GetAreas().size(), 1u);

    qortest::TAreaStyle line{1, 1};
    line.lineColour = kLine;
    line.width = 20.0;
    for (IStyleContainer* s : qortest::LoadAreaStyles({line}, "", m_holder))
        m_styles.push_back(s);
    ASSERT_EQ(m_styles.size(), 1u);
    m_layer.reset(new CLayerAreas(nullptr, &Renderer(), m_state.get(), m_primitives.get(), m_operations.get(), &m_styles));
    m_layer->UpdateLayerDataFromStyle();

    // The drawn tile has data but no line of its own; its right neighbour holds the line, whose
    // map units lie in the drawn tile.
    const uint64 id = qortest::ProviderTileId(qortest::kAreaTile);
    uint32 x, y, level;
    ASSERT_TRUE(TTileIdOps64::UnbuildID64(id, x, y, level));
    const uint64 rightId = TTileIdOps64::BuildID64(x + 1, y, level);
    m_layer->CreateEmptyComponent(m_component, id);
    pz::shared_ptr<IGraphicComponent> neighbour;
    m_layer->CreateEmptyComponent(neighbour, rightId);
    ASSERT_TRUE(m_component && neighbour);
    m_component->m_tileId = id;
    m_component->m_tile = tile;
    neighbour->m_tileId = rightId;
    neighbour->m_tile = tile;
    m_layer->m_pStash->Preprocess(neighbour);
    CVBOAreas& n = static_cast<CVBOAreas&>(*neighbour);
    ASSERT_TRUE(n.BuildBuffers());
    ASSERT_EQ(n.m_vPrimitivePolyLines.size(), 1u);

    // The band's half-width in pixels: the first cross-section after the start cap.
    const pz::Envelope<int>& rect = m_component->m_envelope;
    const double unitsPerPixel = double(rect.right - rect.left) / kSide;
    const PrimitiveBufferPolyLine& band = *n.m_vPrimitivePolyLines[0];
    ASSERT_GE(band.GetFloatsUsed(true), 4u * PrimitiveBufferPolyLine::kFloatsPerVertex);
    const float* v = band.GetVertices(true);
    const float* l0 = v + 2 * PrimitiveBufferPolyLine::kFloatsPerVertex;
    const float* r0 = v + 3 * PrimitiveBufferPolyLine::kFloatsPerVertex;
    const double halfWidth = std::hypot(l0[0] - r0[0], l0[1] - r0[1]) / 2.0 / unitsPerPixel;
    // The area scaling of the widths follows the altitude table that the process last took, so
    // the band is 30 to 50 pixels wide.
    ASSERT_GT(halfWidth, 10.0) << "a wide band";
    ASSERT_LT(halfWidth, 40.0);
    ASSERT_TRUE(n.UploadBuffers());

    const qortest::RgbaImage actual = DrawTile();

    const CAreaTile::CAreaData& a = areas->GetAreaAt(0);
    ASSERT_EQ(a.GetVerticesCount(), 4u);
    const auto at = [&](uint32 i, double& px, double& py) {
        px = (a.GetVertices()[i].x - rect.left) / unitsPerPixel;
        py = kSide - (a.GetVertices()[i].y - rect.top) / unitsPerPixel;
    };
    // The reference: tile y = 0 is the framebuffer's bottom row, which the read puts last. The
    // 15-degree bend mitred, the 120-degree one bevelled: two strokes sharing the middle leg.
    qortest::RgbaImage expected = Reference([&](cairo_t* cr) {
        SetSource(cr, kLine);
        cairo_set_line_width(cr, 2.0 * halfWidth);
        for (const auto& stroke : {std::make_pair(0u, CAIRO_LINE_JOIN_MITER), std::make_pair(1u, CAIRO_LINE_JOIN_BEVEL)}) {
            for (uint32 i = stroke.first; i < stroke.first + 3; ++i) {
                double px, py;
                at(i, px, py);
                (i == stroke.first ? cairo_move_to : cairo_line_to)(cr, px, py);
            }
            cairo_set_line_join(cr, stroke.second);
            cairo_stroke(cr);
        }
    });

    // Left out of the comparison: the two ends, whose caps come from the line atlas, and pixels
    // within 2 of an edge of the reference, where the rasterisers and the margin points' sector off
    // the middle leg's heading (0.2 % of the width across it, the mitre point moved by half a
    // pixel) may disagree. At 15 degrees a mitre and a bevel differ by a quarter of a pixel; at
    // 120 degrees a mitre would reach a whole width beyond the bevel.
    constexpr int kEdge = 2;
    const qortest::RgbaImage reference = expected;
    double ends[2][2];
    at(0, ends[0][0], ends[0][1]);
    at(3, ends[1][0], ends[1][1]);
    const std::vector<char> compare = TakeActualNearEdges(
        expected, actual, kEdge, [](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 3) != 0; },
        [&](int px, int py) {
            for (const auto& e : ends)
                if (std::hypot(px - e[0], py - e[1]) < 2.0 * halfWidth)
                    return true;
            return false;
        });
    long long compared = 0, inBand = 0;
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px)
            if (compare[size_t(py) * kSide + size_t(px)]) {
                ++compared;
                inBand += reference.At(px, py)[2] != 0;
            }
    EXPECT_GT(inBand, 10000) << "the band has pixels to compare";
    EXPECT_GT(compared, kSide * kSide / 2);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "area_line_across_tiles"));
}

} // namespace AreasLayerGL_test
} // namespace
