// The road layer under real GL: a road crossing the edge between two level-14 tiles, each drawn
// into its own 256 x 256 texture with its neighbour's piece, matches cairo filling both pieces'
// triangles, so the pieces meet without a gap; and the three steps put casings below fills.
#include <Sphere/Layers/LinksLayer.h>

#include "../../../Src/Sphere/Src/LinksComponent.h"

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <support/DataProviderTestSupport.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <support/WhiteAtlasTexel.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace LinksLayerGL_test {

using R = renderer::IRenderer;
using qttools::TTileIdOps64;

constexpr int kSide = 256;

// One piece's mesh in the pixels of the tile it belongs to, kept before the upload frees it.
struct Mesh {
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    double unitsPerPixel;
    double shiftX; // pixels from its tile to the drawn one
    double shiftY = 0.0;
    double X(unsigned i) const { return vertices[i * 7] / unitsPerPixel + shiftX; }
    // The tile's y = 0 is the framebuffer's bottom row.
    double Y(unsigned i) const { return kSide - vertices[i * 7 + 1] / unitsPerPixel - shiftY; }
};

// cairo filling the meshes' triangles (no antialiasing) in one colour over opaque black; covered
// marks the pixels drawn.
qortest::RgbaImage CairoFill(const std::vector<Mesh>& meshes, unsigned colour, std::vector<bool>& covered)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0,
                          1.0);
    for (const Mesh& m : meshes)
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            for (int k = 0; k < 3; ++k)
                (k ? cairo_line_to : cairo_move_to)(cr, m.X(m.indices[t + k]), m.Y(m.indices[t + k]));
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    qortest::RgbaImage out = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                             cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    covered.assign(std::size_t(kSide) * kSide, false);
    for (int i = 0; i < kSide * kSide; ++i)
        covered[std::size_t(i)] = out.px[std::size_t(i) * 4] != 0 || out.px[std::size_t(i) * 4 + 1] != 0 ||
                                  out.px[std::size_t(i) * 4 + 2] != 0;
    cairo_surface_destroy(s);
    return out;
}

// Pixels next to a change of coverage are the rasterisers' to disagree on: there the expected
// image takes the actual pixel.
void AcceptEdgeBand(const qortest::RgbaImage& actual, qortest::RgbaImage& expected, const std::vector<bool>& covered)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide &&
                        covered[std::size_t(ny * kSide + nx)] != covered[std::size_t(y * kSide + x)])
                        edge = true;
                }
            if (edge)
                std::memcpy(&expected.px[std::size_t(y * kSide + x) * 4], &actual.px[std::size_t(y * kSide + x) * 4], 4);
        }
}

class LinksLayerGL : public qortest::RendererGLTest {
protected:
    LinksLayerGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        // Made on the running platform: their maps allocate through it.
        m_creator.reset(new CMarginPointsCreator);
        m_creator->SetCosArcMedian(1.f);
        m_primitives.reset(new PrimitivesRenderer);
        m_primitives->Init(&Renderer());
        m_layer.reset(new CLayerLinks(nullptr, &Renderer(), nullptr, m_primitives.get(), nullptr, nullptr));
        m_white = qortest::BindWhiteAtlasTexel(Renderer());
    }
    void TearDown() override
    {
        m_tiles.clear();
        m_layer.reset();
        m_primitives.reset();
        m_creator.reset();
        Renderer().DeleteTexture(m_white);
        RendererGLTest::TearDown();
    }
    // The tile's component with one buffer: the line through pts (pixels of the tile), outer
    // width and colour, inner width and colour; mixed marks an elevated link.
    pz::shared_ptr<IGraphicComponent> Tile(uint32 column, uint32 row, uint32 level,
                                           const std::vector<std::vector<pz::Vec2<double>>>& lines, float outer,
                                           unsigned outerColour, float inner, unsigned innerColour, bool mixed,
                                           std::vector<Mesh>* meshes, double shiftX)
    {
        pz::shared_ptr<IGraphicComponent> tile;
        const uint64 id = TTileIdOps64::BuildID64(column, row, level);
        m_layer->CreateEmptyComponent(tile, id);
        EXPECT_TRUE(tile);
        tile->m_tileId = id;
        tile->m_tile = pz::make_shared<qortest::RecordingTile>(dp::TTileId(id));
        const double units = double(tile->m_envelope.right - tile->m_envelope.left) / kSide;
        auto buffer = pz::make_shared<PrimitiveBufferPolyLine>();
        buffer->SetMarginPointsCreator(m_creator.get());
        buffer->SetMixedRendering(mixed);
        buffer->Setup(-1, -1, nullptr);
        for (const auto& pts : lines) {
            std::vector<pz::Vec2<int>> points;
            for (const auto& p : pts)
                points.push_back(pz::Vec2<int>(int(std::lround(p.x * units)), int(std::lround(p.y * units))));
            PrimitiveDataPolyLine line(1.0f);
            line.SetPoints(points.data(), unsigned(points.size()));
            line.SetOuterWidth(outer);
            line.SetInnerWidth(inner);
            line.SetColors(innerColour, outerColour);
            buffer->AddPolyLineToBuffer(&line, int(level), false, nullptr,
                                        CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType), nullptr);
        }
        if (meshes) {
            Mesh mesh;
            mesh.vertices.assign(buffer->GetVertices(true), buffer->GetVertices(true) + buffer->GetFloatsUsed(true));
            mesh.indices.assign(buffer->GetIndices(true), buffer->GetIndices(true) + buffer->GetIndexSize(true));
            mesh.unitsPerPixel = units;
            mesh.shiftX = shiftX;
            meshes->push_back(mesh);
        }
        static_cast<CVBOLinks&>(*tile).m_vPolylineBuffers.push_back(buffer);
        tile->Upload();
        m_tiles.push_back(tile);
        return tile;
    }
    qortest::RgbaImage Draw(const pz::shared_ptr<IGraphicComponent>& tile)
    {
        ClearOpaqueBlack();
        Renderer().ResetFlag(R::EFlg_Blend);
        m_layer->RenderToTexture(kSide, tile, nullptr, nullptr);
        return Read();
    }

    std::unique_ptr<CMarginPointsCreator> m_creator;
    std::unique_ptr<PrimitivesRenderer> m_primitives;
    std::unique_ptr<CLayerLinks> m_layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> m_tiles;
    uint32 m_white = 0xFFFFFFFFu;
};

TEST_F(LinksLayerGL, RoadAcrossATileEdgeMeetsWithoutAGap)
{
    constexpr unsigned kCasing = 0xFF3080F0u;
    // A diagonal road from (150, 60) in the left tile to (360, 200), crossing x = 256 at y = 130.67:
    // the left tile's piece ends square across the road, so the corner beyond it is the right
    // tile's piece to draw.
    const double edgeY = 60.0 + 140.0 * (106.0 / 210.0);
    std::vector<Mesh> leftOwn, leftNeighbour, rightOwn, rightNeighbour;
    const auto left = Tile(100, 40, 14, {{{150, 60}, {256, edgeY}}}, 90.0f, kCasing, 0.0f, kCasing, false, &leftOwn, 0);
    const auto right = Tile(101, 40, 14, {{{0, edgeY}, {104, 200}}}, 90.0f, kCasing, 0.0f, kCasing, false, &rightOwn, 0);
    ASSERT_FALSE(leftOwn[0].indices.empty());
    ASSERT_FALSE(rightOwn[0].indices.empty());
    leftNeighbour = {leftOwn[0], rightOwn[0]};
    leftNeighbour[1].shiftX = kSide;
    rightNeighbour = {rightOwn[0], leftOwn[0]};
    rightNeighbour[1].shiftX = -kSide;

    struct Case {
        const char* name;
        pz::shared_ptr<IGraphicComponent> tile;
        std::vector<Mesh>* both;
        std::vector<Mesh>* own;
    };
    for (const Case& c : {Case{"left tile", left, &leftNeighbour, &leftOwn}, Case{"right tile", right, &rightNeighbour, &rightOwn}}) {
        SCOPED_TRACE(c.name);
        const qortest::RgbaImage actual = Draw(c.tile);
        std::vector<bool> covered, ownCovered;
        qortest::RgbaImage expected = CairoFill(*c.both, kCasing, covered);
        const qortest::RgbaImage ownOnly = CairoFill(*c.own, kCasing, ownCovered);
        // The neighbour's piece adds pixels here, else the test shows nothing.
        long added = 0;
        for (std::size_t i = 0; i < covered.size(); ++i)
            added += covered[i] && !ownCovered[i];
        EXPECT_GT(added, 100);
        AcceptEdgeBand(actual, expected, covered);
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, c.name));
    }
}

// A level-14 tile whose left neighbour has no component draws that neighbour's level-13 parent
// through its window: the parent's piece, at half the parent's pixel scale and shifted by the
// envelopes' offsets, lands where cairo puts it.
TEST_F(LinksLayerGL, LeftNeighboursParentLinesUpInTheTile)
{
    constexpr unsigned kCasing = 0xFF3080F0u;
    // The tile (100, 41) is in an even column, so its left neighbour (99, 41) has the parent (49, 20),
    // which is not the tile's own; the odd row puts the tile in the parent's second half of rows.
    const pz::Envelope<int> parentEnvelope = [] {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TTileIdOps64::BuildID64(49, 20, 13), e);
        return e;
    }();
    const pz::Envelope<int> tileEnvelope = [] {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TTileIdOps64::BuildID64(100, 41, 14), e);
        return e;
    }();
    const double tileUnits = double(tileEnvelope.right - tileEnvelope.left) / kSide;
    const double parentUnits = double(parentEnvelope.right - parentEnvelope.left) / kSide;
    // The tile's rows in the parent's pixels, and a diagonal road through their middle ending at the
    // parent's right edge: the square end's far corner reaches into the tile.
    const double rowsFrom = double(tileEnvelope.top - parentEnvelope.top) / parentUnits;
    std::vector<Mesh> parentPiece, ownPiece;
    Tile(49, 20, 13, {{{170, rowsFrom + 20}, {256, rowsFrom + 100}}}, 90.0f, kCasing, 0.0f, kCasing, false,
         &parentPiece, 0);
    const auto tile =
        Tile(100, 41, 14, {{{180, 200}, {230, 200}}}, 30.0f, kCasing, 0.0f, kCasing, false, &ownPiece, 0);
    ASSERT_FALSE(parentPiece[0].indices.empty());
    parentPiece[0].unitsPerPixel = tileUnits;
    parentPiece[0].shiftX = double(parentEnvelope.left - tileEnvelope.left) / tileUnits;
    parentPiece[0].shiftY = double(parentEnvelope.top - tileEnvelope.top) / tileUnits;
    const std::vector<Mesh> both = {ownPiece[0], parentPiece[0]};

    const qortest::RgbaImage actual = Draw(tile);
    std::vector<bool> covered, ownCovered;
    qortest::RgbaImage expected = CairoFill(both, kCasing, covered);
    CairoFill(ownPiece, kCasing, ownCovered);
    long added = 0;
    for (std::size_t i = 0; i < covered.size(); ++i)
        added += covered[i] && !ownCovered[i];
    EXPECT_GT(added, 100) << "the parent's piece reaches into the tile";
    AcceptEdgeBand(actual, expected, covered);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "left neighbour's parent"));
}

// Step 0 draws every ordinary casing, step 1 the fills over them, step 2 the elevated link's
// casing and fill over both: where the bridge crosses the road its casing and fill show, and where two
// roads cross the road fills lie over both casings.
TEST_F(LinksLayerGL, CasingsLieBelowFillsAndElevatedLinksAboveBoth)
{
    constexpr unsigned kCasing = 0xFF0000C0u, kFill = 0xFF00C000u, kBridgeCasing = 0xFFC00000u,
                       kBridgeFill = 0xFF00C0C0u;
    // The widths are of the style (about three to the pixel here): casings 30 pixels, fills 12.
    const auto tile = Tile(8, 8, 12, {{{20, 128}, {236, 128}}}, 90.0f, kCasing, 42.0f, kFill, false, nullptr, 0);
    // The crossing road in a buffer of its own, then the bridge as a mixed-rendering buffer.
    const auto join = [&](const pz::shared_ptr<IGraphicComponent>& other) {
        auto& links = static_cast<CVBOLinks&>(*other);
        static_cast<CVBOLinks&>(*tile).m_vPolylineBuffers.push_back(links.m_vPolylineBuffers[0]);
        links.m_vPolylineBuffers.clear();
    };
    join(Tile(9, 8, 12, {{{128, 20}, {128, 236}}}, 90.0f, kCasing, 42.0f, kFill, false, nullptr, 0));
    join(Tile(10, 8, 12, {{{200, 20}, {200, 236}}}, 90.0f, kBridgeCasing, 42.0f, kBridgeFill, true, nullptr, 0));
    {
        // Step 2 of a tile without elevated links draws nothing.
        const auto plain = Tile(11, 8, 12, {{{20, 128}, {236, 128}}}, 90.0f, kCasing, 42.0f, kFill, false, nullptr, 0);
        ClearOpaqueBlack();
        m_layer->RenderTextureStep(plain, CLayerLinks::eStepMixed, nullptr);
        const qortest::RgbaImage empty = Read();
        long drawn = 0;
        for (std::size_t i = 0; i < empty.px.size(); i += 4)
            drawn += empty.px[i] != 0 || empty.px[i + 1] != 0 || empty.px[i + 2] != 0;
        EXPECT_EQ(drawn, 0);
    }
    const qortest::RgbaImage image = Draw(tile);
    const auto at = [&](int x, int y) {
        const unsigned char* p = &image.px[std::size_t(y * kSide + x) * 4];
        return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | 0xFF000000u;
    };
    // Rows of the image run from the top; the tile's y from the bottom.
    EXPECT_EQ(at(60, kSide - 1 - 128), kFill) << "a road's fill";
    EXPECT_EQ(at(60, kSide - 1 - 128 - 11), kCasing) << "its casing";
    EXPECT_EQ(at(128 + 11, kSide - 1 - 60), kCasing) << "the crossing road's casing, beside its fill";
    EXPECT_EQ(at(128 + 11, kSide - 1 - 128), kFill) << "the first road's fill over the second's casing";
    EXPECT_EQ(at(128, kSide - 1 - 128 + 11), kFill) << "the second road's fill over the first's casing";
    EXPECT_EQ(at(200, kSide - 1 - 128), kBridgeFill) << "the bridge over both";
    EXPECT_EQ(at(200 + 11, kSide - 1 - 128), kBridgeCasing) << "the bridge's casing over the road's fill";
    EXPECT_EQ(at(200, kSide - 1 - 60), kBridgeFill);
}

// Each buffer is drawn with its own translation: a buffer shifted by 40 pixels, then one without
// a shift, which must not inherit the first one's.
TEST_F(LinksLayerGL, EveryBufferDrawsWithItsOwnTranslation)
{
    constexpr unsigned kShifted = 0xFF0000C0u, kPlain = 0xFF00C000u;
    const auto tile = Tile(8, 8, 12, {{{20, 60}, {236, 60}}}, 30.0f, kShifted, 0.0f, kShifted, false, nullptr, 0);
    const auto other = Tile(9, 8, 12, {{{20, 180}, {236, 180}}}, 30.0f, kPlain, 0.0f, kPlain, false, nullptr, 0);
    auto& links = static_cast<CVBOLinks&>(*tile);
    const double units = double(tile->m_envelope.right - tile->m_envelope.left) / kSide;
    links.m_vPolylineBuffers[0]->SetTranslateValue(pz::Vec2<float>(0.0f, float(40 * units)));
    links.m_vPolylineBuffers.push_back(static_cast<CVBOLinks&>(*other).m_vPolylineBuffers[0]);
    static_cast<CVBOLinks&>(*other).m_vPolylineBuffers.clear();
    const qortest::RgbaImage image = Draw(tile);
    const auto at = [&](int x, int y) {
        const unsigned char* p = &image.px[std::size_t(y * kSide + x) * 4];
        return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | 0xFF000000u;
    };
    // Rows of the image run from the top; the tile's y from the bottom.
    EXPECT_EQ(at(128, kSide - 1 - 100), kShifted) << "shifted by 40";
    EXPECT_EQ(at(128, kSide - 1 - 60), 0xFF000000u) << "not at its own place";
    EXPECT_EQ(at(128, kSide - 1 - 180), kPlain) << "the next buffer unshifted";
    EXPECT_EQ(at(128, kSide - 1 - 220), 0xFF000000u);
}

} // namespace LinksLayerGL_test
} // namespace
