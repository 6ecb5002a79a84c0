// The main road end to end: the grid town written by the routing map writer, read by the map
// reader through the link provider, built by the road component and drawn into its tile texture
// under GL, matches cairo stroking the same links at the style's widths and colours.
#include <Sphere/Layers/LinksLayer.h>

#include "../../../Src/Sphere/Src/LinksComponent.h"

#include <DataProvider/DataProviderController.h>
#include <DataProvider/LinkDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <support/WhiteAtlasTexel.h>
#include <support/RoadLayerRig.h>
#include <support/RoutingMapTestSupport.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace GridTownLinksGL_test {

using R = renderer::IRenderer;
using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;

constexpr int kSide = 256;
// The test towns' tile and the link type of the grid town's streets.
constexpr uint32 kColumn = 4000, kRow = 2000, kLevel = 12;
constexpr int kStreetType = 6;

// cairo stroking every link in the casing colour at the outer width, then every link in the fill
// colour at the inner width (as the road layer paints all casings before all fills), square
// ends, no antialiasing, over opaque black. Widths in pixels; colours 0xAABBGGRR.
qortest::RgbaImage CairoRoads(const std::vector<std::vector<pz::Vec2<double>>>& lines, double outer,
                              unsigned casing, double inner, unsigned fill)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    for (const auto& pass : {std::make_pair(outer, casing), std::make_pair(inner, fill)}) {
        const unsigned c = pass.second;
        cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, 1.0);
        cairo_set_line_width(cr, pass.first);
        for (const auto& line : lines) {
            for (size_t i = 0; i < line.size(); ++i)
                (i ? cairo_line_to : cairo_move_to)(cr, line[i].x, line[i].y);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    qortest::RgbaImage out = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                             cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    cairo_surface_destroy(s);
    return out;
}

// Pixels beside a change of colour in either image are the rasterisers' to disagree on: there
// the expected image takes the actual pixel.
void AcceptEdgeBand(const qortest::RgbaImage& actual, qortest::RgbaImage& expected)
{
    const qortest::RgbaImage drawn = expected;
    const auto edgeIn = [](const qortest::RgbaImage& image, int x, int y) {
        const auto at = [&](int px, int py) { return &image.px[std::size_t(py * kSide + px) * 4]; };
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && std::memcmp(at(nx, ny), at(x, y), 3) != 0)
                    return true;
            }
        return false;
    };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (edgeIn(drawn, x, y) || edgeIn(actual, x, y))
                std::memcpy(&expected.px[std::size_t(y * kSide + x) * 4], &actual.px[std::size_t(y * kSide + x) * 4], 4);
}

long CountColour(const qortest::RgbaImage& image, unsigned colour)
{
    long n = 0;
    for (std::size_t i = 0; i + 3 < image.px.size(); i += 4)
        n += image.px[i] == (colour & 0xFF) && image.px[i + 1] == ((colour >> 8) & 0xFF) &&
             image.px[i + 2] == ((colour >> 16) & 0xFF);
    return n;
}

class GridTownLinksGL : public qortest::RendererGLTest {
protected:
    GridTownLinksGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_map.Open("grid_town")) << m_map.Error();
        DBReader::RegisterDBReaderSingleton(m_map.Reader());
        m_controller = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_controller);
        m_provider = m_controller->GetDataProvider(1, 1);
        ASSERT_TRUE(dynamic_cast<dp::CLinkDataProvider*>(m_provider.get()));
        m_primitives.reset(new PrimitivesRenderer);
        m_primitives->Init(&Renderer());
        m_rig.reset(new qortest::RoadLayerRig(&Renderer()));
        m_rig->m_pPrimitives = m_primitives.get();
        m_rig->m_margins->SetCosArcMedian(1.f);
        m_white = qortest::BindWhiteAtlasTexel(Renderer());
    }
    void TearDown() override
    {
        m_component.reset();
        m_rig.reset();
        m_primitives.reset();
        if (m_white != 0xFFFFFFFFu)
            Renderer().DeleteTexture(m_white);
        m_provider.reset();
        m_controller.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_map.Close();
        RendererGLTest::TearDown();
    }

    qortest::RoutingMapTree m_map;
    pz::shared_ptr<dp::CDataProviderController> m_controller;
    pz::shared_ptr<dp::CDataProvider> m_provider;
    std::unique_ptr<PrimitivesRenderer> m_primitives;
    std::unique_ptr<qortest::RoadLayerRig> m_rig;
    pz::shared_ptr<IGraphicComponent> m_component;
    uint32 m_white = 0xFFFFFFFFu;
};

TEST_F(GridTownLinksGL, TheTownsTileMatchesCairoAtTheStylesWidthsAndColours)
{
    constexpr unsigned kFill = 0xFF30C060u, kCasing = 0xFF8020A0u;
    qortest::TRoad street{kStreetType};
    street.color = kFill & 0xFFFFFF;
    street.border = kCasing & 0xFFFFFF;
    street.width = 6;
    street.border_ = 3;
    ASSERT_TRUE(m_rig->Load({street}, int(kLevel)));

    // The town's tile through the link provider, as the layer's stash would ask for it.
    const uint64 id = qttools::TTileIdOps64::BuildID64(kColumn, kRow, kLevel);
    dp::TTilePtr tile = m_provider->CreateTile(dp::TTileId(id));
    ASSERT_TRUE(tile);
    m_provider->SyncLoadTile(tile, nullptr);
    auto* links = dynamic_cast<CLinkTile*>(tile.get());
    ASSERT_TRUE(links);
    ASSERT_EQ(links->GetLinks().size(), 24u) << "the grid town's streets";

    m_rig->m_layer->CreateEmptyComponent(m_component, id);
    ASSERT_TRUE(m_component);
    m_component->m_tileId = id;
    m_component->m_tile = pz::shared_ptr<dp::ITile>(tile);
    auto& roads = static_cast<CVBOLinks&>(*m_component);
    roads.m_pMarginPointsCreator = m_rig->m_margins.get();
    roads.CreateBuffers();
    ASSERT_EQ(roads.m_vPolylineBuffers.size(), 1u);
    m_component->Upload();
    ClearOpaqueBlack();
    Renderer().ResetFlag(R::EFlg_Blend);
    m_rig->m_layer->RenderToTexture(kSide, m_component, nullptr, nullptr);
    const qortest::RgbaImage actual = Read();

    // The same links in the tile's pixels (rows from the top; the tile's y runs up), at the
    // widths the layer read from the style: a width w is 32 w map units to each side.
    TLineProperties p;
    ASSERT_TRUE(m_rig->m_layer->GetLineProperties(m_rig->m_styles[0], int(kLevel), p));
    const pz::Envelope<int>& e = m_component->m_envelope;
    const double units = double(e.right - e.left) / kSide;
    std::vector<std::vector<pz::Vec2<double>>> lines;
    for (const CLinkData& link : links->GetLinks()) {
        lines.emplace_back();
        for (uint32 i = 0; i < link.GetVerticesCount(); ++i) {
            const pz::Vec2<int>& v = link.GetVertices()[i];
            lines.back().push_back(pz::Vec2<double>((v.x - e.left) / units, kSide - (v.y - e.top) / units));
        }
    }
    const double outer = 64.0 * p.m_totalWidth / units, inner = 64.0 * p.m_width / units;
    ASSERT_GT(inner, 2.0);
    ASSERT_GT(outer, inner + 2.0);
    qortest::RgbaImage expected = CairoRoads(lines, outer, kCasing, inner, kFill);
    EXPECT_GT(CountColour(expected, kFill), 1000);
    EXPECT_GT(CountColour(expected, kCasing), 1000);
    AcceptEdgeBand(actual, expected);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "grid town"));
}

} // namespace GridTownLinksGL_test
} // namespace
