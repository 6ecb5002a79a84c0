// The wind tile without GL: its mesh 10 km above the globe on an 8 x 8 grid, made once and given
// back at destruction, and the passes that must draw nothing (the tile-texture pass, a tile
// without any source texture).
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/ParticlesLayer.h>
#include <Sphere/Layers/ParticlesLayerTexture.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
namespace ParticlesLayer_test {

// Checks what a wind tile asks of its renderer, by recording the calls instead of running GL. The
// recording renderer copies the vertex data out, hands out fixed buffer ids and counts draws,
// clears and texture binds. The fixture builds a globe and a framebuffer pool on that renderer
// before each test; a test then makes a tile, calls CreateMesh and, where drawing matters, Render.
// The counters run on through a test, so the expected numbers are running totals.
class MeshRenderer : public qortest::ElevationRenderer {
public:
    std::vector<float> vertices;
    size_t indexBytes = 0;
    int draws = 0;
    int binds = 0;
    std::vector<uint32> deletedBuffers;
    uint32 CreateVertexBuffer(const void* data, uint32 size) override
    {
        // The size is in bytes: the 405 floats of the tile's mesh arrive as 1620.
        vertices.assign(static_cast<const float*>(data), static_cast<const float*>(data) + size / sizeof(float));
        return 700;
    }
    uint32 CreateIndexBuffer(const void*, uint32 size) override
    {
        indexBytes = size;
        return 701;
    }
    bool DeleteBuffer(uint32 id) override
    {
        deletedBuffers.push_back(id);
        return true;
    }
    int clears = 0; // one per copy drawn
    void Draw(const TMeshDesc&) override { ++draws; }
    void ClearBuffers() override { ++clears; }
    void SetActiveTexture(uint32 id) override
    {
        ++binds;
        qortest::ElevationRenderer::SetActiveTexture(id);
    }
};

class ParticlesTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&m_gl);
        m_pool->Create();
    }
    void TearDown() override
    {
        m_pool.reset();
        m_globe.reset();
        qortest::PlatformTest::TearDown();
    }
    // Ten degrees square north-east of (0, 0).
    const pz::Envelope<int> m_envelope{0, 0, 32000000, 32000000, false};
    MeshRenderer m_gl;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
};

TEST_F(ParticlesTileTest, MeshLiesTenKilometresAboveTheGlobeOnAnEightByEightGrid)
{
    {
        ParticlesTLayerTexture tile(&m_gl, m_envelope);
        tile.CreateMesh(0, m_globe.get(), 320000);
        // Eight cells to a side need nine vertices to a side; each vertex is a position of three
        // floats and two texture coordinates.
        ASSERT_EQ(size_t(9 * 9 * 5), m_gl.vertices.size());
        EXPECT_EQ(8, tile.m_nMeshGridSize);
        // Two triangles per cell make 384 indices, at two bytes each 768 bytes of index buffer.
        EXPECT_EQ(8 * 8 * 6, tile.m_nIndexCount);
        EXPECT_EQ(size_t(tile.m_nIndexCount) * 2, m_gl.indexBytes);
        // The globe has radius 1, so 10 km of 6371 km adds about 0.00157; the tolerance of 1e-6 is
        // some six metres.
        const double radius = 1.0 + 10000.0 / 6371000.0;
        for (size_t v = 0; v < m_gl.vertices.size(); v += 5) {
            const double x = m_gl.vertices[v], y = m_gl.vertices[v + 1], z = m_gl.vertices[v + 2];
            EXPECT_NEAR(radius, std::sqrt(x * x + y * y + z * z), 1e-6) << v / 5;
            EXPECT_GE(m_gl.vertices[v + 3], -1e-6f);
            EXPECT_LE(m_gl.vertices[v + 3], 1.0f + 1e-6f);
        }
        // Made once.
        m_gl.vertices.clear();
        // The recorded vertices were just emptied, so an upload by this second call, even with
        // another last argument, would fill them again.
        tile.CreateMesh(0, m_globe.get(), 0);
        EXPECT_TRUE(m_gl.vertices.empty());
    }
    // Read after the block has closed, because the tile's destructor gives the buffers back: index
    // buffer 701 first, then vertex buffer 700.
    EXPECT_EQ((std::vector<uint32>{701, 700}), m_gl.deletedBuffers);
}

TEST_F(ParticlesTileTest, TileTexturePassAndMissingSourcesDrawNothing)
{
    ParticlesTLayerTexture tile(&m_gl, m_envelope);
    tile.SetFBOPoolMgr(m_pool.get());
    tile.CreateMesh(0, m_globe.get(), 320000);
    tile.m_nTextureId = 55;
    // Taken after CreateMesh, so that only binds made by Render itself can change the count.
    const int bindsBefore = m_gl.binds;
    tile.Render(2);
    EXPECT_EQ(0, m_gl.draws);
    EXPECT_EQ(bindsBefore, m_gl.binds) << "the tile texture's bindings stay as they are";
    EXPECT_EQ(-1, tile.m_nCopyFramebufferId);
    // No own texture and no parent: skipped.
    tile.m_nTextureId = CRasterLayerTexture::kINVALID_ID;
    tile.Render(0);
    EXPECT_EQ(0, m_gl.draws);
    EXPECT_EQ(-1, tile.m_nCopyFramebufferId);
    EXPECT_EQ(0, m_gl.clears);
    // With a source the copy is drawn, then the mesh.
    tile.m_nTextureId = 55;
    // The copy shows up as a clear and not as a draw, so one full pass leaves both counters at 1.
    tile.Render(0);
    EXPECT_NE(-1, tile.m_nCopyFramebufferId);
    EXPECT_EQ(1, m_gl.clears);
    EXPECT_EQ(1, m_gl.draws);
    tile.Render(0);
    EXPECT_EQ(2, m_gl.draws);
    EXPECT_EQ(1, m_gl.clears) << "an unchanged source is not copied again";
}

} // namespace ParticlesLayer_test
} // namespace
