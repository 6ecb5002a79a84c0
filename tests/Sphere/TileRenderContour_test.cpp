// The tile render target's border for the globe's diagnostics: the flat outline from the
// envelope's corners, and on terrain the mesh's wireframe and outline, built once and drawn
// from their buffers.
#include <QTreeTools/QTreeDef.h>
#include <Sphere/TileRender.h>
#include <support/FlatTerrainTile.h>
#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace TileRenderContour_test {

using R = renderer::IRenderer;

// Each test starts with a tile that has an id and an envelope but no mesh, and lays flat or
// terrain geometry itself before drawing the border. The tile is handed raw pointers to the base
// fixture's globe and renderer, so it is made after the base SetUp and dropped before the base
// TearDown.
class TileContour : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        qortest::GlobeViewTest::SetUp();
        PlaceCamera(10, 20, 12800);
        // The lookup point is the camera's 10 and 20 scaled by 3200000. The envelope is then
        // derived from the id, which keeps the two in step.
        m_id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(10 * 3200000, 20 * 3200000), 10);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_id, m_envelope);
        m_tile.reset(new CTileRender(m_globe.get(), m_renderer.get(), State(), nullptr));
        m_tile->SetId(m_id);
        m_tile->Init(m_envelope);
    }
    void TearDown() override
    {
        m_tile.reset();
        qortest::GlobeViewTest::TearDown();
    }
    uint64 m_id = 0;
    pz::Envelope<int> m_envelope;
    std::unique_ptr<CTileRender> m_tile;
};

TEST_F(TileContour, FlatOutlineRunsRoundTheEnvelope)
{
    // An empty height array with division 0 makes a flat tile, so both values of onTerrain must
    // give the same strip.
    m_tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    // Points are expected relative to the envelope's centre on the globe. The subtraction is done
    // in double and only the small difference is narrowed to float, keeping digits that full globe
    // coordinates would lose.
    const pz::Vec3<double> centre = m_globe->TransformShiftedToCartesian(
        pz::Vec2<int>((m_envelope.left + m_envelope.right) / 2, (m_envelope.top + m_envelope.bottom) / 2));
    for (bool onTerrain : {false, true}) {
        // The recorder accumulates, so both lists are emptied to let each pass see only its own
        // calls.
        m_renderer->lines.clear();
        m_renderer->log.clear();
        m_tile->RenderContour(onTerrain, m_view.get());
        ASSERT_EQ(1u, m_renderer->lines.size()) << "no heights: flat on terrain too";
        const auto& strip = m_renderer->lines[0];
        EXPECT_TRUE(strip.strip);
        EXPECT_EQ(0xFF0000FFu, strip.colour);
        const pz::Vec2<int> corners[5] = {{m_envelope.left, m_envelope.top}, {m_envelope.right, m_envelope.top},
                                          {m_envelope.right, m_envelope.bottom}, {m_envelope.left, m_envelope.bottom},
                                          {m_envelope.left, m_envelope.top}};
        // Three floats for each of five points, the first corner repeated to close the strip.
        ASSERT_EQ(15u, strip.points.size());
        for (int i = 0; i < 5; ++i) {
            const pz::Vec3<double> want = m_globe->TransformShiftedToCartesian(corners[i]) - centre;
            EXPECT_FLOAT_EQ(float(want.x), strip.points[3 * i]) << i;
            EXPECT_FLOAT_EQ(float(want.y), strip.points[3 * i + 1]) << i;
            EXPECT_FLOAT_EQ(float(want.z), strip.points[3 * i + 2]) << i;
        }
        // The whole log has to equal this, so an unbalanced push or any further logged call fails.
        const std::vector<std::string> frame = {"PushMatrix(1)", "LoadMatrix(1)", "PopMatrix(1)"};
        EXPECT_EQ(frame, m_renderer->log);
    }
}

TEST_F(TileContour, TerrainWireframeAndOutlineBuiltOnceFromTheMesh)
{
    const int d = 4;
    qortest::LayFlatTerrain(*m_tile, m_envelope, d, 3200);
    m_renderer->log.clear();
    m_tile->RenderContour(true, m_view.get());
    // (d + 1)^2 points of 12 bytes, then the outline's 4d + 1.
    EXPECT_EQ(2u, m_renderer->Of("CreateVertexBuffer").size());
    ASSERT_EQ(2u, m_renderer->drawn.size());
    EXPECT_EQ(R::EPrim_Lines, m_renderer->drawn[0].primitive);
    // With d = 4, sixteen cells of two triangles, each with three edges of two indices, make 192.
    EXPECT_EQ(12 * d * d, m_renderer->drawn[0].indexCount);
    EXPECT_NE(CTileRender::kNoObject, m_renderer->drawn[0].indexBuffer);
    EXPECT_EQ(R::EPrim_LineStrip, m_renderer->drawn[1].primitive);
    // The rim of a 4 x 4 grid has 16 vertices; coming back to the first makes 17.
    EXPECT_EQ(4 * d + 1, m_renderer->drawn[1].vertexCount);
    EXPECT_EQ(0xFF0000FFu, m_renderer->colour.value) << "the outline last";
    EXPECT_TRUE(m_renderer->lines.empty());

    m_renderer->log.clear();
    m_tile->RenderContour(true, m_view.get());
    EXPECT_TRUE(m_renderer->Of("CreateVertexBuffer").empty());
    // Only the log was cleared, so drawn still holds the first call's two draws beside the
    // second's two.
    EXPECT_EQ(4u, m_renderer->drawn.size());
    // Released with the tile's other buffers.
    m_renderer->log.clear();
    // Only the border has been drawn, so the three buffers counted are all its own; a mesh that
    // uploaded buffers before being drawn would raise the count.
    m_tile->Release();
    EXPECT_EQ(3u, m_renderer->Of("DeleteBuffer").size()) << "the outline and the wireframe's two";
}

} // namespace TileRenderContour_test
} // namespace
