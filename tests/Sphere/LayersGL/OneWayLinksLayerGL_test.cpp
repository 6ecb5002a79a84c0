// The one-way arrows layer under real GL: the arrows of three links drawn into a 256 x 256 tile
// texture match cairo filling the same computed triangles, within 2 per channel away from the
// triangle edges.
#include <Sphere/Layers/OneWayLinksLayer.h>

#include <DataProvider/LinkDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/OneWayArrowPlacement.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/ImageCompare.h>
#include <support/LinkProviderTestSupport.h>
#include <support/RendererGLTest.h>
#include <support/RoadStyleJson.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace OneWayLinksLayerGL_test {

using R = renderer::IRenderer;
using qttools::TTileIdOps64;
using CLinkTile = dp::CLinkDataProvider::CLinkTile;

constexpr int kSide = 256;

class OneWayLinksLayerGL : public qortest::RendererGLTest {
protected:
    OneWayLinksLayerGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        m_state->SetMapZoomRange(15);
        m_margins.reset(new CMarginPointsCreator());
        m_margins->SetCosArcMedian(1.0f);
        m_ops.reset(new MapOperations());
        m_ops->Init(nullptr, m_margins.get(), nullptr);
        qortest::TRoad road(3);
        road.width = 1.0; // 6-pixel arrows at DPI 96
        IStyleContainer* set = qortest::LoadStyleAt(qortest::StyleJson({road}), m_holder, {5, 1, 8});
        ASSERT_NE(set, nullptr);
        m_styles.push_back(set->GetStyleAtId(3));
        m_layer.reset(new CLayerOWLinksLayer(nullptr, &Renderer(), m_state.get(), nullptr, m_ops.get(), &m_styles));
    }
    void TearDown() override
    {
        m_component.reset();
        m_layer.reset();
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        m_ops.reset();
        m_margins.reset();
        m_state.reset();
        RendererGLTest::TearDown();
    }

    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::unique_ptr<CMarginPointsCreator> m_margins;
    std::unique_ptr<MapOperations> m_ops;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerOWLinksLayer> m_layer;
    pz::shared_ptr<IGraphicComponent> m_component;
};

TEST_F(OneWayLinksLayerGL, ArrowsOfThreeLinksMatchCairoFillingTheSameTriangles)
{
    const uint64 id = TTileIdOps64::BuildID64(3, 2, 15);
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    const double units = double(e.right - e.left) / kSide;
    // Pixels of the tile: along x, diagonal, and up against the digitised direction.
    const std::vector<std::vector<pz::Vec2<double>>> pixelLinks = {
        {{20, 40}, {200, 40}}, {{30, 90}, {120, 170}, {230, 180}}, {{60, 240}, {60, 110}}};
    const uint32 flags[3] = {DBReader::eDrawLinkOneWayFromTo, DBReader::eDrawLinkOneWayFromTo,
                             DBReader::eDrawLinkOneWayToFrom};
    std::vector<qortest::HandLink> links;
    for (size_t i = 0; i < pixelLinks.size(); ++i) {
        std::vector<pz::Vec2<int>> v;
        for (const auto& p : pixelLinks[i])
            v.push_back(pz::Vec2<int>(e.left + int(std::lround(p.x * units)), e.top + int(std::lround(p.y * units))));
        links.emplace_back(v, 3, 0, 0xFFFFFFFFu, flags[i]);
    }
    auto tile = pz::make_shared<CLinkTile>(dp::TTileId(id));
    ASSERT_TRUE(qortest::FillByHand(*tile, links));
    m_layer->CreateEmptyComponent(m_component, id);
    ASSERT_TRUE(m_component);
    m_component->m_tileId = id;
    m_component->m_tile = pz::shared_ptr<dp::ITile>(tile);
    static_cast<CVBOOneWayLinksLayer&>(*m_component).SetMarginPointsCreator(m_margins.get());
    m_component->Upload();

    ClearOpaqueBlack();
    Renderer().ResetFlag(R::EFlg_Blend);
    TRenderBufferData data;
    data.m_tileId = id;
    m_layer->RenderToTexture(kSide, m_component, nullptr, &data);
    Renderer().FlushDrawCalls();
    const qortest::RgbaImage actual = Read();

    // The same arrows, computed and masked on their own, filled by cairo.
    const owarrows::TArrowMetrics metrics = owarrows::ArrowMetrics(6);
    CTileTrolData mask(e, kSide, nullptr);
    std::vector<owarrows::TArrowMesh> drawn;
    for (const auto& h : links) {
        pz::vector<owarrows::TArrowMesh> arrows;
        owarrows::PlaceArrows(h.vertices.data(), uint32(h.vertices.size()),
                              (h.flags & DBReader::eDrawLinkOneWayFromTo) != 0, 1.0f, 1.0f, metrics, arrows);
        for (const auto& a : arrows)
            if (owarrows::ReserveArrow(mask, e, a))
                drawn.push_back(a);
    }
    ASSERT_GE(drawn.size(), 3u);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0, 1);
    for (const auto& a : drawn)
        for (int t = 0; t < 9; t += 3) {
            for (int k = 0; k < 3; ++k) {
                const pz::Vec2<int>& v = a.v[owarrows::kArrowIndices[t + k]];
                // The tile's y = 0 is the framebuffer's bottom row.
                const double x = (v.x - e.left) / units, y = kSide - (v.y - e.top) / units;
                (k ? cairo_line_to : cairo_move_to)(cr, x, y);
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    qortest::RgbaImage expected = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                                  cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    cairo_surface_destroy(s);
    // Pixels beside a change of coverage are the rasterisers' to disagree on.
    long long covered = 0;
    qortest::RgbaImage reference = expected;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned char here = expected.px[size_t(y * kSide + x) * 4];
            covered += here != 0;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide &&
                        expected.px[size_t(ny * kSide + nx) * 4] != here)
                        edge = true;
                }
            if (edge)
                std::memcpy(&reference.px[size_t(y * kSide + x) * 4], &actual.px[size_t(y * kSide + x) * 4], 4);
        }
    EXPECT_GT(covered, 3 * 20) << "the arrows cover pixels";
    EXPECT_TRUE(qortest::ImagesMatch(actual, reference, 2, "one_way_arrows"));
}

} // namespace OneWayLinksLayerGL_test
} // namespace
