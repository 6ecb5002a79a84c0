// The tile render target: flat mesh divisions, the pooled framebuffer, texture rendering and its
// filters, the screen pass by zoom range, release on redraw, tile levels and the trol record.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphereDataCameraSpecific.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/IView.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/TileRender.h>

#include <support/CaptureLog.h>
#include <support/GlobeViewFixture.h>
#include <support/TileRenderFakes.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace TileRender_test {

using CountingLayer = qortest::TileLayer;
using CountingComponent = qortest::TileComponent;
using BuildingStash = qortest::TileStash;

// The map's building data: source 1, parameter 4.
class BuildingProvider : public dp::CDataProvider {
public:
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }
};
class ParentView : public IView {
public:
    void SetCullerUpdate() override {}
    void SetForceUpdateFlag() override {}
};

constexpr uint64 kLevel12 = 0x80000000ull;
uint64 Level(int level)
{
    if (level <= 12)
        return level == 12 ? kLevel12 : (1ull << (31 - 2 * (12 - level)));
    return (uint64(level - 12) << 60) | kLevel12;
}

class TileRenderTest : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        qortest::GlobeViewTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(m_renderer.get());
        m_pool->Create();
    }
    void TearDown() override
    {
        m_tiles.clear();
        m_layer.m_pStash = pz::shared_ptr<IGraphicStash>(); // from the platform's heap
        m_pool->Dispose();
        m_pool.reset();
        qortest::GlobeViewTest::TearDown();
    }
    CTileRender& Tile(uint64 id = kLevel12)
    {
        m_tiles.emplace_back(new CTileRender(m_globe.get(), m_renderer.get(), State(), m_pool.get()));
        CTileRender& tile = *m_tiles.back();
        tile.SetId(id);
        pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
        tile.Init(envelope);
        return tile;
    }
    pz::shared_ptr<IGraphicComponent> Component(IRenderLayer* layer, uint64 id)
    {
        pz::shared_ptr<CountingComponent> c = pz::make_shared<CountingComponent>();
        c->m_pLayer = layer;
        c->m_tileId = id;
        return c;
    }
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    CountingLayer m_layer; // outlives the tiles, whose destructor gives components back to it
    std::vector<std::unique_ptr<CTileRender>> m_tiles;
};

TEST_F(TileRenderTest, FlatMeshDivisionByLevelAndBuiltOnce)
{
    const struct {
        int level;
        int division;
    } cases[] = {{0, 64}, {1, 64}, {2, 32}, {3, 16}, {4, 8}, {5, 4}, {8, 4}, {9, 2}, {12, 2}, {13, 1}, {15, 1}};
    for (const auto& c : cases) {
        CTileRender& tile = Tile(Level(c.level));
        ASSERT_EQ(c.level, tile.GetQTLevel());
        EXPECT_FALSE(tile.HasMeshCreated());
        tile.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
        EXPECT_EQ(c.division, tile.GetMeshDivision()) << "level " << c.level;
        EXPECT_TRUE(tile.HasMeshCreated());
        tile.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
        EXPECT_EQ(c.division, tile.GetMeshDivision());
        tile.UploadMeshToGPU();
        EXPECT_EQ(size_t(5 * (c.division + 1) * (c.division + 1)), m_renderer->lastVertexBuffer.size());
        EXPECT_EQ(uint32(6 * c.division * c.division), tile.GetMeshIndexCount());
    }
}

TEST_F(TileRenderTest, QTLevelOfIds)
{
    EXPECT_EQ(0, Tile(0x80).GetQTLevel());
    EXPECT_EQ(12, Tile(kLevel12 | 0x1234).GetQTLevel());
    EXPECT_EQ(14, Tile((2ull << 60) | (5ull << 32) | kLevel12).GetQTLevel());
}

TEST_F(TileRenderTest, UploadKeepsOrReplacesTheFramebuffer)
{
    CTileRender& tile = Tile();
    tile.UploadComponents(256);
    const uint32 texture = tile.GetTexture();
    ASSERT_NE(CTileRender::kNoObject, texture);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_FALSE(tile.GetRedraw());
    tile.UploadComponents(256);
    EXPECT_EQ(texture, tile.GetTexture());
    EXPECT_FALSE(tile.GetRedraw());
    m_renderer->log.clear();
    tile.UploadComponents(512);
    EXPECT_TRUE(tile.GetRedraw());
    EXPECT_EQ(512, tile.GetTextureSize());
    EXPECT_NE(texture, tile.GetTexture());
    ASSERT_FALSE(m_renderer->Of("DeleteTexture").empty());
    ASSERT_FALSE(m_renderer->Of("LoadTexture(512x512 0x3180").empty());
}

TEST_F(TileRenderTest, RefusedFramebufferLogsGoesBackAndRetries)
{
    CTileRender& tile = Tile();
    m_renderer->refuseFramebuffers = true;
    {
        qortest::ScopedCaptureLog log;
        tile.UploadComponents(256);
        EXPECT_EQ(1u, log.Matching("<Sphere><CTileRender::UploadComponents> Could not create framebuffer / texture!").size());
    }
    EXPECT_EQ(CTileRender::kNoObject, tile.GetFramebuffer());
    // The half-made entry went back: the pool does not grow with every retry.
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    CountingLayer& layer = m_layer;
    tile.GetGraphicComponents().push_back(Component(&layer, kLevel12));
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_TRUE(layer.textured.empty()); // nothing drawn into whatever framebuffer is bound
    m_renderer->refuseFramebuffers = false;
    tile.SetRedraw(false);
    tile.UploadComponents(256);
    EXPECT_NE(CTileRender::kNoObject, tile.GetFramebuffer());
}

TEST_F(TileRenderTest, RenderToTextureOnlyOnRedraw)
{
    CTileRender& tile = Tile();
    tile.UploadComponents(256);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr); // no components: redraw cleared, nothing bound
    EXPECT_FALSE(tile.GetRedraw());
    CountingLayer& layer = m_layer;
    tile.GetGraphicComponents().push_back(Component(&layer, kLevel12));
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_TRUE(layer.textured.empty());
    tile.SetRedraw(false);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_EQ(1u, layer.textured.size());
    EXPECT_EQ(kLevel12, layer.lastData);
}

TEST_F(TileRenderTest, BuildingComponentsDrawnNearTheMapZoomOnly)
{
    ParentView parent;
    m_view->SetParentView(&parent);
    State()->SetMapZoomRange(15);
    pz::shared_ptr<BuildingProvider> provider = pz::make_shared<BuildingProvider>();
    provider->Init(1, 4);
    CountingLayer& layer = m_layer;
    pz::shared_ptr<BuildingStash> stash = pz::make_shared<BuildingStash>();
    stash->provider = provider;
    layer.m_pStash = stash;
    CTileRender& tile = Tile();
    tile.UploadComponents(256);
    for (int level : {12, 13, 14, 15, 16})
        tile.GetGraphicComponents().push_back(Component(&layer, Level(level)));
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_EQ((std::vector<uint64>{Level(13), Level(14), Level(15)}), layer.textured);
    m_view->SetParentView(nullptr);
    // Going, the tile gives every component back to its layer's stash.
    m_tiles.clear();
    EXPECT_EQ((std::vector<uint64>{Level(12), Level(13), Level(14), Level(15), Level(16)}), stash->released);
}

TEST_F(TileRenderTest, ScreenPassWithinTheLayerZoomRange)
{
    CountingLayer& layer = m_layer;
    layer.m_minLevel = 10;
    layer.m_maxLevel = 15;
    CTileRender& tile = Tile();
    tile.GetGraphicComponents().push_back(Component(&layer, kLevel12));
    const struct {
        int zoom;
        int drawn;
    } cases[] = {{9, 0}, {10, 1}, {15, 1}, {16, 0}};
    for (const auto& c : cases) {
        layer.onScreen = 0;
        State()->SetMapZoomRange(c.zoom);
        tile.RenderComponentsOnScreen(m_view.get(), m_camera.get());
        EXPECT_EQ(c.drawn, layer.onScreen) << "zoom " << c.zoom;
    }
}

TEST_F(TileRenderTest, RedrawWithReleaseDropsTextureAndMesh)
{
    CTileRender& built = Tile();
    built.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    built.SetRedraw(true);
    EXPECT_TRUE(built.HasMeshCreated()); // not uploaded yet: the arrays stay
    built.UploadMeshToGPU();
    EXPECT_NE(CTileRender::kNoObject, built.GetMeshVertexVBO());

    built.UploadComponents(256);
    built.SetRedraw(true);
    EXPECT_EQ(CTileRender::kNoObject, built.GetFramebuffer());
    EXPECT_EQ(CTileRender::kNoObject, built.GetTexture());
    EXPECT_EQ(CTileRender::kNoObject, built.GetMeshVertexVBO());
    EXPECT_EQ(CTileRender::kNoObject, built.GetMeshIndexBuffer());
    EXPECT_FALSE(built.HasMeshCreated());
}

TEST_F(TileRenderTest, MeshDrawnWithItsLayout)
{
    CTileRender& tile = Tile();
    tile.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    tile.UploadMeshToGPU();
    tile.UploadComponents(256);
    m_renderer->drawn.clear();
    tile.RenderMeshOnScreen(m_view.get(), m_camera.get(), nullptr);
    ASSERT_EQ(1u, m_renderer->drawn.size());
    const auto& mesh = m_renderer->drawn[0];
    EXPECT_EQ(tile.GetMeshIndexBuffer(), mesh.indexBuffer);
    EXPECT_EQ(20, mesh.attributes[0].upload.stride);
    EXPECT_EQ(nullptr, mesh.attributes[0].upload.data);
    EXPECT_EQ(3, mesh.attributes[0].upload.size);
    EXPECT_EQ(20, mesh.attributes[1].upload.stride);
    EXPECT_EQ(reinterpret_cast<const void*>(uintptr_t(12)), mesh.attributes[1].upload.data);
    EXPECT_EQ(2, mesh.attributes[1].upload.size);
}

TEST_F(TileRenderTest, TrolDataMadeOncePerRecord)
{
    TRenderBufferData data;
    data.m_tileId = kLevel12;
    CTileTrolData* first = data.GetTrolData(256, m_view.get());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, data.GetTrolData(512, m_view.get()));
    ASSERT_NE(nullptr, first->GetTrol());
    EXPECT_EQ(256, first->GetTrol()->GetWidth());
    EXPECT_EQ(256, first->GetTrol()->GetHeight());
    EXPECT_EQ(1, first->GetTrol()->GetDPI());
    const int64* map = first->GetTextureMap();
    EXPECT_EQ(map[2] - map[0], map[4]);
    EXPECT_EQ(map[3] - map[1], map[5]);
    EXPECT_EQ(256, first->GetTextureWidth());
}

} // namespace TileRender_test
} // namespace
