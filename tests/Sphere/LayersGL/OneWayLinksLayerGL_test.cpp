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
#include <support/OneWayLinksRig.h>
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

// The render target, the tile texture and the cairo surface all use this side, so their pixels
// compare one to one.
constexpr int kSide = 256;

class OneWayLinksLayerGL : public qortest::RendererGLTest {
protected:
    OneWayLinksLayerGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        // The base set-up comes first because the rig is built on the renderer it provides.
        RendererGLTest::SetUp();
        m_rig.reset(new qortest::OneWayLinksRig(&Renderer(), 15));
        qortest::TRoad road(3);
        // The 6 given to ArrowMetrics in the test stands for the size this width yields, so the
        // two must change together.
        road.width = 1.0; // 6-pixel arrows at DPI 96
        m_rig->Load({road});
    }
    void TearDown() override
    {
        // The rig holds a pointer to the renderer, so it goes before the base tears down; left to
        // the member's destructor, it would outlive that step.
        m_rig.reset();
        RendererGLTest::TearDown();
    }

    std::unique_ptr<qortest::OneWayLinksRig> m_rig;
};

TEST_F(OneWayLinksLayerGL, ArrowsOfThreeLinksMatchCairoFillingTheSameTriangles)
{
    const uint64 id = TTileIdOps64::BuildID64(3, 2, 15);
    const pz::Envelope<int> e = qortest::OneWayLinksRig::Envelope(id);
    // Map units per pixel: multiplying takes the pixel links to map units, and dividing brings the
    // arrow vertices back for cairo.
    const double units = double(e.right - e.left) / kSide;
    // Pixels of the tile: along x, diagonal, and up against the digitised direction.
    const std::vector<std::vector<pz::Vec2<double>>> pixelLinks = {
        {{20, 40}, {200, 40}}, {{30, 90}, {120, 170}, {230, 180}}, {{60, 240}, {60, 110}}};
    // Indexed like pixelLinks. The third link runs from y = 240 to y = 110, and its flag turns the
    // arrows back towards 240.
    const uint32 flags[3] = {DBReader::eDrawLinkOneWayFromTo, DBReader::eDrawLinkOneWayFromTo,
                             DBReader::eDrawLinkOneWayToFrom};
    // The same links in two frames: offsets count from the tile's corner and feed the component,
    // links are absolute and feed the separate computation.
    std::vector<qortest::HandLink> links, offsets;
    for (size_t i = 0; i < pixelLinks.size(); ++i) {
        std::vector<pz::Vec2<int>> v;
        for (const auto& p : pixelLinks[i])
            v.push_back(pz::Vec2<int>(int(std::lround(p.x * units)), int(std::lround(p.y * units))));
        offsets.emplace_back(v, 3, 0, 0xFFFFFFFFu, flags[i]);
        // The shift works in place, so offsets must take its vertices before this loop.
        for (auto& p : v)
            p = pz::Vec2<int>(p.x + e.left, p.y + e.top);
        links.emplace_back(v, 3, 0, 0xFFFFFFFFu, flags[i]);
    }
    const pz::shared_ptr<IGraphicComponent> component = m_rig->Component(id, &offsets);
    ASSERT_TRUE(component);
    component->Upload();

    ClearOpaqueBlack();
    // With blending off, a covered pixel takes the arrow's colour whole, as in cairo's opaque
    // fill.
    Renderer().ResetFlag(R::EFlg_Blend);
    TRenderBufferData data;
    data.m_tileId = id;
    m_rig->m_layer->RenderToTexture(kSide, component, nullptr, &data);
    Renderer().FlushDrawCalls();
    const qortest::RgbaImage actual = Read();

    // The same arrows, computed and masked on their own, filled by cairo.
    const owarrows::TArrowMetrics metrics = owarrows::ArrowMetrics(6);
    // One mask serves all three links, so an arrow's acceptance may depend on those before it; the
    // links keep the order they have in the component.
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
    // Without antialiasing a pixel is either black or the 0xC0 grey, which lets the edge search
    // below compare a single channel exactly.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0, 1);
    // Nine indices make three triangles, starting at t = 0, 3 and 6, each filled as its own path.
    for (const auto& a : drawn)
        for (int t = 0; t < 9; t += 3) {
            for (int k = 0; k < 3; ++k) {
                // A vertex 40 pixels above the tile's y = 0 lands at y = 256 - 40 = 216 in the
                // image.
                const pz::Vec2<int>& v = a.v[owarrows::kArrowIndices[t + k]];
                // The tile's y = 0 is the framebuffer's bottom row.
                const double x = (v.x - e.left) / units, y = kSide - (v.y - e.top) / units;
                (k ? cairo_line_to : cairo_move_to)(cr, x, y);
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    // Cairo requires a flush before its pixels are read directly, and the surface must live until
    // ToRgba has finished with them.
    cairo_surface_flush(s);
    qortest::RgbaImage expected = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                                  cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    cairo_surface_destroy(s);
    // Pixels beside a change of coverage are the rasterisers' to disagree on.
    long long covered = 0;
    // Edge pixels are replaced in this copy only: the search keeps reading expected, where
    // replaced values would pass for new edges.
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
            // Taking the actual pixel makes it match itself, which leaves out one pixel on either
            // side of each boundary.
            if (edge)
                std::memcpy(&reference.px[size_t(y * kSide + x) * 4], &actual.px[size_t(y * kSide + x) * 4], 4);
        }
    // Counted in cairo's picture, edge pixels included, so that two black images cannot pass as a
    // match.
    EXPECT_GT(covered, 3 * 20) << "the arrows cover pixels";
    EXPECT_TRUE(qortest::ImagesMatch(actual, reference, 2, "one_way_arrows"));
}

} // namespace OneWayLinksLayerGL_test
} // namespace
