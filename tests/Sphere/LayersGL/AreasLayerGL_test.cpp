// The area layer under real GL: one tile of the area provider (map writer, real reader and
// provider) with a filled and outlined area and a patterned one, drawn into a 1024 x 1024 tile
// texture, matches cairo filling and stroking the same polygons (the stroke first, so the fill
// covers its inner half) and filling the pattern's columns, within 2 per channel away from edges.
#include <Sphere/Layers/AreasLayer.h>

#include "../../../Src/Sphere/Src/AreasComponent.h"

#include <Renderer/IRenderer.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <support/AreaProviderTestSupport.h>
#include <support/AreaStyleSupport.h>
#include <support/ImageCompare.h>
#include <support/PngIconHex.h>
#include <support/RendererGLTest.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace AreasLayerGL_test {

using R = renderer::IRenderer;
using qortest::AreaRecord;
using CAreaTile = dp::CAreaDataProvider::CAreaTile;

constexpr int kSide = 1024;
// Vertex colour words have red in the lowest byte.
constexpr uint32 kFill = 0xFF2060A0u, kOutline = 0xFF10E030u;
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
    ClearOpaqueBlack();
    Renderer().ResetFlag(R::EFlg_Blend);
    m_layer->RenderToTexture(kSide, m_component, nullptr, nullptr);
    const qortest::RgbaImage actual = Read();

    // The reference: tile y = 0 is the framebuffer's bottom row, which the read puts last.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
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
    cairo_destroy(cr);
    cairo_surface_flush(s);
    qortest::RgbaImage expected = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                                  cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    cairo_surface_destroy(s);

    // Within 3 pixels of an edge of the reference (the polygons', the band's corners) the
    // rasterisers may disagree: the actual pixel is taken there. The gradient's steps are not
    // edges.
    const qortest::RgbaImage reference = expected;
    const auto same = [&](int x, int y, int nx, int ny) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(reference.At(x, y)[k]) - int(reference.At(nx, ny)[k])) > 24)
                return false;
        return true;
    };
    long long compared = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            bool edge = false;
            for (int dy = -3; dy <= 3 && !edge; ++dy)
                for (int dx = -3; dx <= 3 && !edge; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    edge = nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && !same(x, y, nx, ny);
                }
            if (edge)
                std::memcpy(expected.At(x, y), actual.At(x, y), 4);
            else
                ++compared;
        }
    EXPECT_GT(compared, kSide * kSide / 2);
    // Each look has pixels of its own to compare.
    for (const auto& at : {std::make_pair(200, 800), std::make_pair(750, 250)})
        EXPECT_NE(reference.At(at.first, at.second)[0] + reference.At(at.first, at.second)[1], 0) << at.first << ", " << at.second;
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
}

} // namespace AreasLayerGL_test
} // namespace
