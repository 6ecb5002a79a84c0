// The tile render target: flat mesh divisions, the pooled framebuffer, texture rendering and its
// filters, the screen pass by zoom range, release on redraw, tile levels and the trol record.
#include <Sphere/C3DCameraView.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/IView.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TileRender.h>

#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/GlobeViewFixture.h>
#include <support/TileRenderFakes.h>
#include <support/NeutralView.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace TileRender_test {

using CountingLayer = qortest::TileLayer;
using CountingComponent = qortest::TileComponent;
using BuildingStash = qortest::TileStash;

// The map's building data: source 1, parameter 4.
class BuildingProvider : public dp::CDataProvider {
public:
    // Both overrides do nothing: the tests use the provider for the source and parameter given to
    // Init, and CreateTile hands back a null tile, so no data comes from here.
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }
};
// Stands in as the parent of the camera view. GetCullerDetail reports a plain field, so a test can
// change the detail between two draws without building another view.
class ParentView : public qortest::NeutralView {
public:
    void SetCullerUpdate() override {}
    void SetForceUpdateFlag() override {}
    eViewDetail GetCullerDetail() override { return detail; }
    eViewDetail detail = eViewDetailLow;
};

// Bit 31 set and nothing else: the marker of level 12, with column and row zero.
constexpr uint64 kLevel12 = 0x80000000ull;
// Builds an id of the given level at column and row zero. Up to level 12 a single marker bit moves
// two places per level: level 11 is 1 << 29, level 10 is 1 << 27 and level 0 is 1 << 7, or 0x80.
// Deeper levels keep the level 12 marker and put the number of extra levels in the top four bits,
// so level 14 is (2 << 60) | 0x80000000. Four bits hold at most 15 extra levels, so 27 is the
// deepest level this can express.
uint64 Level(int level)
{
    if (level <= 12)
        return level == 12 ? kLevel12 : (1ull << (31 - 2 * (12 - level)));
    return (uint64(level - 12) << 60) | kLevel12;
}

// Base of the tile tests. It adds a framebuffer pool, one shared layer and a list that owns the
// tiles made by Tile(). Tiles hold plain pointers to the pool and their components a plain pointer
// to the layer, so the tiles have to go first.
class TileRenderTest : public qortest::GlobeViewTest {
protected:
    // The base runs first because the pool is handed m_renderer, which the base fixture provides.
    void SetUp() override
    {
        qortest::GlobeViewTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(m_renderer.get());
        m_pool->Create();
    }
    void TearDown() override
    {
        // The tiles go while the layer still has its stash and the pool is still alive: their
        // destructors give the components back through the layer. Dropping the stash or disposing
        // of the pool first would change what those destructors find.
        m_tiles.clear();
        m_layer.m_pStash = pz::shared_ptr<IGraphicStash>(); // from the platform's heap
        m_pool->Dispose();
        m_pool.reset();
        qortest::GlobeViewTest::TearDown();
    }
    // Makes a tile on a square envelope of 320000 units a side and returns a reference to it. The
    // tile belongs to m_tiles, which holds pointers, so the reference stays valid when later calls
    // grow the list. It dies at TearDown or when a test clears the list.
    CTileRender& Tile(uint64 id = kLevel12)
    {
        m_tiles.emplace_back(new CTileRender(m_globe.get(), m_renderer.get(), State(), m_pool.get()));
        CTileRender& tile = *m_tiles.back();
        tile.SetId(id);
        pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
        tile.Init(envelope);
        return tile;
    }
    // The component has neither data (m_tile) nor a parent. Tests that need one of these set it
    // afterwards. A null layer is accepted, which the orphan test uses.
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
    // The number of cells a side falls as the level rises, from 64 at levels 0 and 1 down to 1
    // from level 13. The rows sit on both sides of several steps, such as 8 and 9, or 12 and 13,
    // so a shifted boundary shows up.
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
        // The second call has the same arguments and must leave the mesh as it is.
        tile.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
        EXPECT_EQ(c.division, tile.GetMeshDivision());
        tile.UploadMeshToGPU();
        // A division of d gives (d + 1)^2 vertices of five floats and two triangles, or six
        // indices, per cell. At level 3, d is 16: 17 * 17 * 5 = 1445 floats and 6 * 256 = 1536
        // indices.
        EXPECT_EQ(size_t(5 * (c.division + 1) * (c.division + 1)), m_renderer->lastVertexBuffer.size());
        EXPECT_EQ(uint32(6 * c.division * c.division), tile.GetMeshIndexCount());
    }
}

// A second build, with heights and another division, neither before nor after the upload
// replaces the flat mesh.
TEST_F(TileRenderTest, SecondCreateMeshChangesNothing)
{
    // Heights for a division of 4 need (4 + 1)^2 = 25 values. The array form of delete is passed
    // because the memory comes from new[].
    pz::shared_ptr<int[]> heights(new int[25], [](int* p) { delete[] p; });
    for (int k = 0; k < 25; ++k)
        heights.get()[k] = 3200;
    CTileRender& tile = Tile(); // level 12: 2 cells a side
    tile.SetOriginalDivision(4);
    tile.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    // Differs from the first build in both heights and division, so a replacement could not go
    // unnoticed: the division would become 4 and the vertex buffer 5 * 25 = 125 floats instead of
    // 45.
    tile.CreateMesh(heights, 4, 12);
    EXPECT_EQ(2, tile.GetMeshDivision());
    EXPECT_EQ(CTileRender::kNoHeight, tile.GetHeightFromMesh(pz::Vec2<int>(1000, 1000)));
    // Cleared once, before the first upload, so the single CreateVertexBuffer expected below
    // covers both uploads.
    m_renderer->log.clear();
    tile.UploadMeshToGPU();
    EXPECT_EQ(size_t(5 * 3 * 3), m_renderer->lastVertexBuffer.size());
    const uint32 vertices = tile.GetMeshVertexVBO();
    ASSERT_NE(CTileRender::kNoObject, vertices);
    // The mesh now lives in GPU buffers. A rebuild here must not change the division, and the
    // upload after it must keep the same vertex buffer rather than make a second one.
    tile.CreateMesh(heights, 4, 12);
    tile.UploadMeshToGPU();
    EXPECT_EQ(2, tile.GetMeshDivision());
    EXPECT_EQ(vertices, tile.GetMeshVertexVBO());
    EXPECT_EQ(uint32(6 * 2 * 2), tile.GetMeshIndexCount());
    EXPECT_EQ(1u, m_renderer->Of("CreateVertexBuffer").size());
    EXPECT_EQ(CTileRender::kNoHeight, tile.GetHeightFromMesh(pz::Vec2<int>(1000, 1000)));
}

TEST_F(TileRenderTest, QTLevelOfIds)
{
    // 0x80 is bit 7, the marker of level 0.
    EXPECT_EQ(0, Tile(0x80).GetQTLevel());
    // Bits below the level 12 marker say where the tile lies, not how deep it is, so 0x1234 leaves
    // the level at 12.
    EXPECT_EQ(12, Tile(kLevel12 | 0x1234).GetQTLevel());
    // The top four bits add 2 to level 12. The 5 placed from bit 32 up lies between them and the
    // marker and must not count.
    EXPECT_EQ(14, Tile((2ull << 60) | (5ull << 32) | kLevel12).GetQTLevel());
}

TEST_F(TileRenderTest, UploadKeepsOrReplacesTheFramebuffer)
{
    CTileRender& tile = Tile();
    tile.UploadComponents(256);
    const uint32 texture = tile.GetTexture();
    ASSERT_NE(CTileRender::kNoObject, texture);
    // Drawing clears the redraw mark. Without this step the checks below could not tell whether
    // UploadComponents had set it again.
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_FALSE(tile.GetRedraw());
    // Same size as before: the texture is kept and the tile does not need drawing again.
    tile.UploadComponents(256);
    EXPECT_EQ(texture, tile.GetTexture());
    EXPECT_FALSE(tile.GetRedraw());
    m_renderer->log.clear();
    // Another size needs another texture. The new one has no picture in it yet, so the tile has to
    // be marked for redraw, and the old texture must be deleted rather than left behind.
    tile.UploadComponents(512);
    EXPECT_TRUE(tile.GetRedraw());
    EXPECT_EQ(512, tile.GetTextureSize());
    EXPECT_NE(texture, tile.GetTexture());
    ASSERT_FALSE(m_renderer->Of("DeleteTexture").empty());
    // Filter type 1 for both the minification and the magnification filter, the default no-mip-map flag.
    const std::string id = std::to_string(tile.GetTexture());
    // Comparing the whole list also proves that a single texture was loaded since the log was
    // cleared.
    EXPECT_EQ(std::vector<std::string>{"LoadTexture(512x512 0x3180 1/1 1) -> " + id}, m_renderer->Of("LoadTexture"));
}

TEST_F(TileRenderTest, RefusedFramebufferLogsGoesBackAndRetries)
{
    CTileRender& tile = Tile();
    // The recorder now refuses to make framebuffers, so the tile gets no usable target from the
    // pool.
    m_renderer->refuseFramebuffers = true;
    {
        // The capture ends with this block, so it holds the lines of the refused attempt and none
        // from the retry.
        qortest::ScopedCaptureLog log;
        tile.UploadComponents(256);
        const std::vector<qortest::LogLine> lines =
            log.Matching("<Sphere><CTileRender::UploadComponents> Could not create framebuffer / texture!");
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(pz::Log::eError, lines[0].level);
    }
    EXPECT_EQ(CTileRender::kNoObject, tile.GetFramebuffer());
    // The half-made entry went back: the pool does not grow with every retry.
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    CountingLayer& layer = m_layer;
    pz::shared_ptr<IGraphicComponent> component = Component(&layer, kLevel12);
    // Added after the refused upload, so the one upload expected at the end of the test can come
    // from the retry alone.
    tile.GetGraphicComponents().push_back(component);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_TRUE(layer.textured.empty()); // nothing drawn into whatever framebuffer is bound
    // The retry's framebuffer is new: its texture is uploaded and drawn without another mark.
    m_renderer->refuseFramebuffers = false;
    tile.UploadComponents(256);
    EXPECT_NE(CTileRender::kNoObject, tile.GetFramebuffer());
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_EQ(1u, layer.textured.size());
    EXPECT_EQ(1, static_cast<CountingComponent&>(*component).uploads);
}

// A context reset throws away the tile's framebuffer. The one taken afterwards is empty, so the
// component must be uploaded and drawn a second time although no test code marks the tile.
TEST_F(TileRenderTest, FramebufferTakenAfterAContextResetIsDrawn)
{
    CTileRender& tile = Tile();
    CountingLayer& layer = m_layer;
    pz::shared_ptr<IGraphicComponent> component = Component(&layer, kLevel12);
    tile.GetGraphicComponents().push_back(component);
    tile.UploadComponents(256);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    ASSERT_EQ(1u, layer.textured.size());
    // The mark is clear before the reset, so the second draw cannot be left over from the first
    // upload.
    ASSERT_FALSE(tile.GetRedraw());
    tile.ContextReset();
    EXPECT_EQ(CTileRender::kNoObject, tile.GetFramebuffer());
    tile.UploadComponents(256);
    EXPECT_NE(CTileRender::kNoObject, tile.GetFramebuffer());
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_EQ(2u, layer.textured.size());
    EXPECT_EQ(2, static_cast<CountingComponent&>(*component).uploads);
}

// The layer's only style sets the lowest map zoom at which its components upload.
class MinimumZoomStyle : public IStyleContainer {
public:
    explicit MinimumZoomStyle(unsigned int zoom) { *EntryOf(m_uint32Values, 52) = zoom; }
};
// Points m_pStyles at its own list. A copy of the layer would still point at the list of the
// original, so it is used in place and not copied.
class StyledLayer : public CountingLayer {
public:
    // The base pointer takes the address of styles before that member is constructed. That is fine
    // as long as nothing reads the list during construction.
    StyledLayer() { m_pStyles = &styles; }
    // The styles are not owned here. The test declares them outside the loop, so they outlive each
    // layer that refers to them.
    pz::vector<IStyleContainer*> styles;
};

TEST_F(TileRenderTest, UploadsOnRedrawOnlyAndTheParentBeforeAComponentWithoutData)
{
    std::vector<uint64> order;
    CTileRender& tile = Tile();
    // Makes a component that writes its id to order when it is uploaded. With data set it also
    // gets a tile of its own; otherwise it has to rely on a parent.
    auto counting = [&](uint64 id, bool data) {
        pz::shared_ptr<CountingComponent> c = pz::make_shared<CountingComponent>();
        c->m_pLayer = &m_layer;
        c->m_tileId = id;
        c->uploadOrder = &order;
        if (data)
            c->m_tile = pz::make_shared<dp::ITile>(dp::TTileId(id));
        return c;
    };
    pz::shared_ptr<CountingComponent> own = counting(Level(12) | 1, true);
    pz::shared_ptr<CountingComponent> parent = counting(Level(11), true);
    pz::shared_ptr<CountingComponent> missing = counting(Level(12) | 2, false);
    // The component without data borrows from the level 11 component. That parent is not in the
    // tile's list and is reached through this link alone.
    missing->m_parent = parent;
    tile.GetGraphicComponents().push_back(own);
    tile.GetGraphicComponents().push_back(missing);
    tile.UploadComponents(256);
    // The list order is kept, and the parent goes in just before the component that needs it: own,
    // then parent, then missing.
    const std::vector<uint64> once = {Level(12) | 1, Level(11), Level(12) | 2};
    EXPECT_EQ(once, order);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    // The framebuffer has the right size and the redraw mark is clear, so nothing may be uploaded
    // again.
    tile.UploadComponents(256); // redraw clear
    EXPECT_EQ(once, order);
    // The argument does not switch redrawing off. The tile is marked for redraw either way; false
    // keeps its texture and mesh, while true releases them.
    tile.SetRedraw(false);
    tile.UploadComponents(256);
    std::vector<uint64> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, order);
}

TEST_F(TileRenderTest, UploadFromTheMinimumZoomOfTheLayersOnlyStyle)
{
    MinimumZoomStyle twelve(12), other(15);
    const struct {
        int styles; // the first is the zoom-12 style
        int zoom;
        // With one style, its minimum of 12 is inclusive: nothing at zoom 11, an upload at 12.
        // With two styles the limit does not apply, so zoom 11 uploads although both ask for more.
        // A layer without styles uploads even at zoom 0.
        int uploads;
    } cases[] = {{1, 11, 0}, {1, 12, 1}, {1, 13, 1}, {2, 11, 1}, {0, 0, 1}};
    for (const auto& c : cases) {
        // Declared before the tile so that it outlives it: the tile's destructor gives the
        // component back to this layer.
        StyledLayer layer;
        if (c.styles > 0)
            layer.styles.push_back(&twelve);
        if (c.styles > 1)
            layer.styles.push_back(&other);
        // The zoom is read from the view state the tile is built with, so it is set there and not
        // on the tile.
        State()->SetMapZoomRange(c.zoom);
        std::unique_ptr<CTileRender> tile(new CTileRender(m_globe.get(), m_renderer.get(), State(), m_pool.get()));
        tile->SetId(kLevel12);
        pz::shared_ptr<IGraphicComponent> component = Component(&layer, kLevel12);
        tile->GetGraphicComponents().push_back(component);
        tile->UploadComponents(256);
        EXPECT_EQ(c.uploads, static_cast<CountingComponent&>(*component).uploads)
            << c.styles << " styles at zoom " << c.zoom;
    }
}

TEST_F(TileRenderTest, RetriesRefusedWholeLeaveNoPoolEntries)
{
    CTileRender& tile = Tile();
    // Neither half of the target can be made, unlike the test that refuses framebuffers alone,
    // where a texture may already exist.
    m_renderer->refuseTextures = true;
    m_renderer->refuseFramebuffers = true;
    qortest::ScopedCaptureLog log;
    // Each attempt asks the pool again and logs one error. If a failed attempt kept its entry, the
    // pool would hold three of them here.
    for (int retry = 0; retry < 3; ++retry)
        tile.UploadComponents(256);
    EXPECT_EQ(3u, log.Matching("Could not create framebuffer / texture!").size());
    EXPECT_EQ(CTileRender::kNoObject, tile.GetFramebuffer());
    EXPECT_TRUE(m_pool->Framebuffers().empty());
}

TEST_F(TileRenderTest, RenderToTextureOnlyOnRedraw)
{
    CTileRender& tile = Tile();
    tile.UploadComponents(256);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr); // no components: redraw cleared, nothing bound
    EXPECT_FALSE(tile.GetRedraw());
    CountingLayer& layer = m_layer;
    // A component added to a tile that is already drawn does not mark it. The next texture pass
    // skips it until SetRedraw is called.
    tile.GetGraphicComponents().push_back(Component(&layer, kLevel12));
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_TRUE(layer.textured.empty());
    tile.SetRedraw(false);
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    EXPECT_EQ(1u, layer.textured.size());
    // The id the layer was handed proves that the component just added is the one that was drawn.
    EXPECT_EQ(kLevel12, layer.lastData);
}

TEST_F(TileRenderTest, BuildingComponentsDrawnNearTheMapZoomOnly)
{
    ParentView parent;
    // The view gets a plain pointer to a local, so it is cleared again before the test ends and
    // the parent goes out of scope.
    m_view->SetParentView(&parent);
    State()->SetMapZoomRange(15);
    pz::shared_ptr<BuildingProvider> provider = pz::make_shared<BuildingProvider>();
    provider->Init(1, 4);
    CountingLayer& layer = m_layer;
    pz::shared_ptr<BuildingStash> stash = pz::make_shared<BuildingStash>();
    stash->provider = provider;
    layer.m_pStash = stash;
    CTileRender& tile = Tile();
    // Takes the framebuffer before the components are added. This leaves the tile marked for
    // redraw, which the texture pass needs to draw at all.
    tile.UploadComponents(256);
    for (int level : {12, 13, 14, 15, 16})
        tile.GetGraphicComponents().push_back(Component(&layer, Level(level)));
    tile.RenderToTexture(256, m_view.get(), 0, nullptr);
    // At map zoom 15 the components from level 13 to level 15 are drawn. Level 12 is too coarse,
    // and level 16 is deeper than the zoom.
    EXPECT_EQ((std::vector<uint64>{Level(13), Level(14), Level(15)}), layer.textured);
    m_view->SetParentView(nullptr);
    // Going, the tile gives every component back to its layer's stash.
    m_tiles.clear();
    // Being filtered out of the drawing does not exempt a component from release: levels 12 and 16
    // come back too, in list order.
    EXPECT_EQ((std::vector<uint64>{Level(12), Level(13), Level(14), Level(15), Level(16)}), stash->released);
}

// Only the building provider's components are filtered, and only at culler detail 0.
TEST_F(TileRenderTest, BuildingFilterNeedsTheBuildingProviderAndDetailZero)
{
    ParentView parent;
    m_view->SetParentView(&parent);
    State()->SetMapZoomRange(15);
    const std::vector<uint64> all = {Level(12), Level(13), Level(14), Level(15), Level(16)};
    const std::vector<uint64> near = {Level(13), Level(14), Level(15)};
    const struct {
        int detail;
        int source, param; // 0: the layer has no stash
        // A reference to one of the two lists above, so those lists have to be declared before the
        // table and outlive it.
        const std::vector<uint64>& drawn;
    } cases[] = {{0, 1, 4, near}, {1, 1, 4, all}, {2, 1, 4, all}, {0, 1, 5, all}, {0, 2, 4, all}, {0, 0, 0, all}};
    for (const auto& c : cases) {
        parent.detail = static_cast<IView::eViewDetail>(c.detail);
        // A fresh layer per case, so its list of drawn components starts out empty.
        CountingLayer layer;
        if (c.source) {
            pz::shared_ptr<BuildingProvider> provider = pz::make_shared<BuildingProvider>();
            provider->Init(dp::TSourceId(c.source), dp::TParamId(c.param));
            pz::shared_ptr<BuildingStash> stash = pz::make_shared<BuildingStash>();
            stash->provider = provider;
            layer.m_pStash = stash;
        }
        {
            // The tile lives in an inner block so that it gives its components back while the
            // layer still has its stash, which is dropped just after.
            std::unique_ptr<CTileRender> tile(new CTileRender(m_globe.get(), m_renderer.get(), State(), m_pool.get()));
            tile->SetId(kLevel12);
            tile->UploadComponents(256);
            for (uint64 id : all)
                tile->GetGraphicComponents().push_back(Component(&layer, id));
            tile->RenderToTexture(256, m_view.get(), 0, nullptr);
        }
        EXPECT_EQ(c.drawn, layer.textured) << "detail " << c.detail << ", provider " << c.source << "/" << c.param;
        layer.m_pStash = pz::shared_ptr<IGraphicStash>(); // from the platform's heap
    }
    m_view->SetParentView(nullptr);
}

TEST_F(TileRenderTest, ScreenPassWithinTheLayerZoomRange)
{
    CountingLayer& layer = m_layer;
    layer.m_minLevel = 10;
    layer.m_maxLevel = 15;
    CTileRender& tile = Tile();
    tile.GetGraphicComponents().push_back(Component(&layer, kLevel12));
    // Both ends of the range count as inside: 10 and 15 draw, 9 and 16 do not.
    const struct {
        int zoom;
        int drawn;
    } cases[] = {{9, 0}, {10, 1}, {15, 1}, {16, 0}};
    for (const auto& c : cases) {
        // The counter adds up over draws, so it is set back before each zoom.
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
    // A release with a mesh that has been built but not uploaded must keep its arrays. The upload
    // that follows makes its buffers from them without another CreateMesh.
    built.SetRedraw(true);
    EXPECT_TRUE(built.HasMeshCreated()); // not uploaded yet: the arrays stay
    built.UploadMeshToGPU();
    EXPECT_NE(CTileRender::kNoObject, built.GetMeshVertexVBO());

    built.UploadComponents(256);
    // Now the mesh is in GPU buffers, and the same call drops these, the framebuffer and the
    // texture. HasMeshCreated turns false as well, so a later CreateMesh builds again instead of
    // returning early.
    built.SetRedraw(true);
    EXPECT_EQ(CTileRender::kNoObject, built.GetFramebuffer());
    EXPECT_EQ(CTileRender::kNoObject, built.GetTexture());
    EXPECT_EQ(CTileRender::kNoObject, built.GetMeshVertexVBO());
    EXPECT_EQ(CTileRender::kNoObject, built.GetMeshIndexBuffer());
    EXPECT_FALSE(built.HasMeshCreated());
}

// The recorder with the bindings and state a tile's texture and mesh passes set and put back: a
// framebuffer and a viewport that were in use before.
class StepRecorder : public qortest::GlobeRenderRecorder {
public:
    void SetActiveFramebuffer(uint32 id) override { Note("SetActiveFramebuffer(%d)", int(id)); }
    // An id the tile does not own. Seeing 77 in the log after a pass proves that the earlier
    // binding was put back and not just reset to zero.
    uint32 GetActiveFramebuffer() const override { return 77; }
    // Four different values, none of them a likely default, so a mixed-up or skipped restore of
    // the viewport can be told apart in the log.
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override
    {
        x = 1;
        y = 2;
        w = 300;
        h = 400;
    }
    void SetViewport(int32 x, int32 y, int32 w, int32 h) override { Note("SetViewport(%d,%d,%d,%d)", x, y, w, h); }
    void SetColorMask(uint8 mask) override { Note("SetColorMask(0x%X)", unsigned(mask)); }
    void SetCullMode(TCullMode mode) override { Note("SetCullMode(%d)", int(mode)); }
    void ResetActiveTexture(TTextureType type) override { Note("ResetActiveTexture(%d)", int(type)); }
};
// Writes its texture pass into the recorder's log.
class LoggingLayer : public CountingLayer {
public:
    // Keeps a reference to the log, which has to outlive the layer. In these tests it belongs to
    // the fixture's recorder.
    explicit LoggingLayer(std::vector<std::string>& log) : m_log(log) {}
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& c, C3DCameraView* v, TRenderBufferData* d) override
    {
        // Written into the same list as the renderer calls, so a test can check which state is set
        // before the layer draws and which is put back after it.
        m_log.push_back("layer");
        CountingLayer::RenderToTexture(size, c, v, d);
    }

private:
    std::vector<std::string>& m_log;
};

class TileStepsTest : public TileRenderTest {
protected:
    // Like Tile(), but the tile draws through m_steps and the caller owns it. The pool still has
    // m_renderer from SetUp, so m_steps logs what the tile asks of its own renderer.
    std::unique_ptr<CTileRender> Stepped()
    {
        std::unique_ptr<CTileRender> tile(new CTileRender(m_globe.get(), &m_steps, State(), m_pool.get()));
        tile->SetId(kLevel12);
        pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
        tile->Init(envelope);
        return tile;
    }
    // A tile unregisters from its renderer when it dies, so tiles built on this recorder must go
    // before it. The tests hold them as locals for that reason.
    StepRecorder m_steps;
};

TEST_F(TileStepsTest, TexturePassBindsOnlyWithComponentsAndPutsTheStateBack)
{
    std::unique_ptr<CTileRender> tile = Stepped();
    tile->UploadComponents(256);
    const uint32 fb = tile->GetFramebuffer();
    ASSERT_NE(CTileRender::kNoObject, fb);
    m_steps.log.clear();
    // With nothing to draw, the pass clears the mark and leaves the binding and the viewport
    // alone.
    tile->RenderToTexture(256, m_view.get(), 0, nullptr); // redraw set, no components
    EXPECT_FALSE(tile->GetRedraw());
    EXPECT_TRUE(m_steps.Of("SetActiveFramebuffer").empty());
    EXPECT_TRUE(m_steps.Of("SetViewport").empty());

    LoggingLayer layer(m_steps.log);
    tile->GetGraphicComponents().push_back(Component(&layer, kLevel12));
    // Marks the tile without releasing it, so the framebuffer id taken above is still the right
    // one in the expected log.
    tile->SetRedraw(false);
    m_steps.log.clear();
    tile->RenderToTexture(256, m_view.get(), 0, nullptr);
    // The whole log is compared, so order counts: the tile's framebuffer is bound before the mask
    // and viewport are set, the layer draws after that, and the earlier framebuffer and viewport
    // come back last.
    EXPECT_EQ((std::vector<std::string>{"SetActiveFramebuffer(" + std::to_string(fb) + ")", "ResetFlag(2)",
                                        "SetColorMask(0xF)", "SetViewport(0,0,256,256)", "ResetFlag(4)", "layer",
                                        "SetActiveFramebuffer(77)", "SetViewport(1,2,300,400)"}),
              m_steps.log);
    // The layer was declared after the tile and so dies before it. Emptying the list keeps the
    // tile's destructor from handing a component back to a layer that is gone.
    tile->GetGraphicComponents().clear();
}

// A renderer that cannot copy its framebuffers: no texture is taken for a copy, and the mesh is
// drawn from the framebuffer's own texture.
TEST_F(TileStepsTest, WithoutFramebufferCopiesTheMeshSamplesTheFramebufferTexture)
{
    std::unique_ptr<CTileRender> tile = Stepped();
    tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    tile->UploadMeshToGPU();
    tile->UploadComponents(256);
    LoggingLayer layer(m_steps.log);
    tile->GetGraphicComponents().push_back(Component(&layer, kLevel12));
    tile->RenderToTexture(256, m_view.get(), 0, nullptr);
    // With no copy made, the texture to sample is the one the components were drawn into, and the
    // pool's texture list stays empty.
    EXPECT_EQ(tile->GetTexture(), tile->GetDrawnTexture());
    EXPECT_TRUE(m_pool->Textures().empty());
    // Cleared after the texture pass, so the one binding counted below is made by the mesh pass.
    m_steps.log.clear();
    tile->RenderMeshOnScreen(m_view.get(), m_camera.get(), nullptr);
    EXPECT_EQ(1u, m_steps.Of("SetActiveTexture(" + std::to_string(tile->GetTexture()) + ")").size());
    tile->GetGraphicComponents().clear();
    m_steps.shaders.Forget();
}

TEST_F(TileStepsTest, MeshPassStateWithAndWithoutTheAtmosphere)
{
    std::unique_ptr<CTileRender> tile = Stepped();
    tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    tile->UploadMeshToGPU();
    tile->UploadComponents(256);
    const std::string texture = "SetActiveTexture(" + std::to_string(tile->GetTexture()) + ")";
    const std::string triangles = "Draw(" + std::to_string(int(renderer::IRenderer::EPrim_Triangles)) + " 0)";
    m_steps.log.clear();
    tile->RenderMeshOnScreen(m_view.get(), m_camera.get(), nullptr);
    // Without an atmosphere the tile lets the renderer choose the shader, and it sets culling and
    // winding itself. The matrix pushed at the start is popped after the draw, and the texture is
    // unbound.
    EXPECT_EQ((std::vector<std::string>{"PushMatrix(1)", "LoadMatrix(1)", "ResetFlag(1)", "SetFlag(16)",
                                        "SetActiveTextureUnit(0)", texture, "EnableShaderAutoselect", "SetFlag(2)",
                                        "SetCullMode(1)", "SetFrontFaceOrientation(1)", triangles, "PopMatrix(1)",
                                        "ResetActiveTexture(0)", "ResetFlag(16)", "EnableShaderAutoselect"}),
              m_steps.log);
    ASSERT_EQ(1u, m_steps.drawn.size());
    // Without the atmosphere, positions go to slot 0 and texture coordinates to slot 1.
    EXPECT_EQ(renderer::EAttr_Position, m_steps.drawn[0].attributes[0].kind);
    EXPECT_EQ(renderer::EAttr_TexCoord, m_steps.drawn[0].attributes[1].kind);

    {
        // Built on the same recorder, in a block of its own, so it is gone before the recorder's
        // shaders are forgotten.
        GLESAtmosphereRenderer atmosphere(&m_steps);
        // The slots are asked of the atmosphere's shader and not assumed, since the mesh has to be
        // bound where that shader reads it.
        const uint8 position = atmosphere.GetAttributePositionGround(), coords = atmosphere.GetAttributeTextureGround();
        ASSERT_GT(position, 1); // apart from the slots used without it
        m_steps.log.clear();
        m_steps.drawn.clear();
        tile->RenderMeshOnScreen(m_view.get(), m_camera.get(), &atmosphere);
        const std::vector<std::string>& log = m_steps.log;
        // The atmosphere brings its own shader, so automatic choice is switched off for the draw
        // and back on at the very end. Leaving it off would affect whatever is drawn next.
        EXPECT_EQ(1u, m_steps.Of("DisableShaderAutoselect").size());
        EXPECT_EQ(1u, m_steps.Of("EnableShaderAutoselect").size()); // at the end only
        EXPECT_EQ("EnableShaderAutoselect", log.back());
        EXPECT_TRUE(m_steps.Of("SetCullMode").empty());
        EXPECT_TRUE(m_steps.Of("SetFlag(2)").empty());
        ASSERT_EQ(1u, m_steps.drawn.size());
        EXPECT_EQ(renderer::EAttr_Position, m_steps.drawn[0].attributes[position].kind);
        EXPECT_EQ(renderer::EAttr_TexCoord, m_steps.drawn[0].attributes[coords].kind);
        // The slot changes but the vertex layout does not: still five floats, or 20 bytes, from
        // one vertex to the next.
        EXPECT_EQ(20, m_steps.drawn[0].attributes[coords].upload.stride);
    }
    m_steps.shaders.Forget(); // their listener sets live on the platform heap
}

TEST_F(TileStepsTest, RegisteredWhileItLivesAndAContextResetReleases)
{
    std::unique_ptr<CTileRender> tile = Stepped();
    ASSERT_EQ(1u, m_steps.observers.size());
    // The cast matters: with several bases, the listener part of the tile may have another address
    // than the tile itself.
    EXPECT_EQ(static_cast<renderer::IRenderingListener*>(tile.get()), m_steps.observers[0]);
    tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    tile->UploadMeshToGPU();
    tile->UploadComponents(256);
    ASSERT_NE(CTileRender::kNoObject, tile->GetFramebuffer());
    ASSERT_EQ(1u, m_pool->Framebuffers().size());
    // The text is put together before the reset, because the tile forgets its buffer id once it
    // has released it.
    const std::string vertices = "DeleteBuffer(" + std::to_string(tile->GetMeshVertexVBO()) + ")";
    // Called through the registered pointer, the way a renderer reaches its listeners, and not
    // directly on the tile.
    m_steps.observers[0]->ContextReset();
    EXPECT_EQ(CTileRender::kNoObject, tile->GetFramebuffer());
    EXPECT_EQ(CTileRender::kNoObject, tile->GetTexture());
    EXPECT_EQ(CTileRender::kNoObject, tile->GetMeshVertexVBO());
    EXPECT_EQ(CTileRender::kNoObject, tile->GetMeshIndexBuffer());
    EXPECT_FALSE(tile->HasMeshCreated());
    // The framebuffer entry leaves the pool too; clearing just the ids in the tile would leave it
    // there.
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    EXPECT_EQ(1u, m_steps.Of(vertices).size());
    // Destroying the tile takes it off the observer list. A pointer left there would dangle at the
    // next reset.
    tile.reset();
    EXPECT_TRUE(m_steps.observers.empty());
    EXPECT_EQ(1u, m_steps.Of("UnregisterObserver").size());
}

TEST_F(TileRenderTest, ClearingGivesTheParentsBackAndEmptiesTheList)
{
    pz::shared_ptr<BuildingStash> stash = pz::make_shared<BuildingStash>();
    m_layer.m_pStash = stash;
    CTileRender& tile = Tile();
    pz::shared_ptr<IGraphicComponent> withParent = Component(&m_layer, Level(12) | 1);
    withParent->m_parent = Component(&m_layer, Level(11));
    pz::shared_ptr<IGraphicComponent> alone = Component(&m_layer, Level(12) | 2);
    pz::shared_ptr<IGraphicComponent> other = Component(&m_layer, Level(12) | 3);
    other->m_parent = Component(&m_layer, Level(10));
    for (const auto& c : {withParent, alone, other})
        tile.GetGraphicComponents().push_back(c);
    tile.ClearComponentsAndParents();
    // The stash receives the two parents in the order of their components, 11 and then 10. The
    // components themselves are not among the released ids, and the one without a parent adds
    // nothing.
    EXPECT_EQ((std::vector<uint64>{Level(11), Level(10)}), stash->released);
    EXPECT_TRUE(tile.GetGraphicComponents().empty());
}

TEST_F(TileRenderTest, RenderedInFrameResetOnTheComponentOrItsStandIn)
{
    CTileRender& tile = Tile();
    pz::shared_ptr<IGraphicComponent> own = Component(&m_layer, Level(12) | 1);
    own->m_tile = pz::make_shared<dp::ITile>(dp::TTileId(1));
    pz::shared_ptr<IGraphicComponent> missing = Component(&m_layer, Level(12) | 2);
    missing->m_parent = Component(&m_layer, Level(11));
    // All three start out marked, so the checks below show which marks the reset reaches.
    for (IGraphicComponent* c : {own.get(), missing.get(), missing->m_parent.get()})
        c->m_bRenderedInFrame = true;
    tile.GetGraphicComponents().push_back(own);
    tile.GetGraphicComponents().push_back(missing);
    tile.ResetRenderInFrame();
    // A component with data of its own has its own mark cleared. Without data, the mark of its
    // parent is cleared in its place.
    EXPECT_FALSE(own->m_bRenderedInFrame);
    EXPECT_FALSE(missing->m_parent->m_bRenderedInFrame);
    EXPECT_TRUE(missing->m_bRenderedInFrame); // drawn through its parent
}

TEST_F(TileRenderTest, LatePassWithinTheLayerZoomRange)
{
    m_layer.m_minLevel = 10;
    m_layer.m_maxLevel = 15;
    CTileRender& tile = Tile();
    tile.GetGraphicComponents().push_back(Component(&m_layer, kLevel12));
    for (int zoom : {9, 10, 15, 16}) {
        m_layer.late = m_layer.onScreen = 0;
        State()->SetMapZoomRange(zoom);
        tile.RenderLateOnScreen(m_view.get(), m_camera.get());
        // The late pass keeps to the same inclusive range as the screen pass: zooms 10 and 15
        // draw, 9 and 16 do not.
        EXPECT_EQ(zoom >= 10 && zoom <= 15 ? 1 : 0, m_layer.late) << "zoom " << zoom;
        // The late pass must not run the ordinary one as well, or the component would be drawn
        // twice in a frame.
        EXPECT_EQ(0, m_layer.onScreen);
    }
}

TEST_F(TileRenderTest, ComponentWithoutLayerIsReportedAndTheOthersGo)
{
    CTileRender& tile = Tile();
    // Put first in the list, so a pass that stopped at it would never reach the good component.
    pz::shared_ptr<IGraphicComponent> orphan = Component(nullptr, Level(12) | 1);
    pz::shared_ptr<IGraphicComponent> good = Component(&m_layer, Level(12) | 2);
    tile.GetGraphicComponents().push_back(orphan);
    tile.GetGraphicComponents().push_back(good);
    qortest::ScopedCaptureLog log;
    tile.UploadComponents(256);
    tile.RenderComponentsOnScreen(m_view.get(), m_camera.get());
    tile.RenderLateOnScreen(m_view.get(), m_camera.get());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    // Three passes ran, and each reports the orphan once.
    ASSERT_EQ(3u, lines.size());
    for (const std::string& line : lines)
        EXPECT_EQ("graphicComponentPtr->m_pLayer", line.substr(line.find('|') + 1));
    // The orphan is skipped and not uploaded, while the good component goes through the upload and
    // both screen passes.
    EXPECT_EQ(0, static_cast<CountingComponent&>(*orphan).uploads);
    EXPECT_EQ(1, static_cast<CountingComponent&>(*good).uploads);
    EXPECT_EQ(1, m_layer.onScreen);
    EXPECT_EQ(1, m_layer.late);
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
    // A vertex is three position floats and two texture floats, 5 * 4 = 20 bytes. Positions start
    // at offset 0, so the data pointer is null, and texture coordinates at offset 12, after the
    // three position floats.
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
    // The second call asks for 512 but gets the record made for 256. The size counts on the first
    // call, as the width and height below confirm.
    EXPECT_EQ(first, data.GetTrolData(512, m_view.get()));
    ASSERT_NE(nullptr, first->GetTrol());
    EXPECT_EQ(256, first->GetTrol()->GetWidth());
    EXPECT_EQ(256, first->GetTrol()->GetHeight());
    EXPECT_FALSE(first->GetTrol()->IsDirty()) << "made and cleared";
    // Tile 0x80000000 is column 0, row 0 of level 12: the grid's top-left corner, 46,880 units
    // (1,152,122,880 / (6 << 12)) a side.
    const int64* map = first->GetTextureMap();
    // Top-left corner, opposite corner, then width and height. The second pair is the first plus
    // one tile side: -576000000 + 46880 = -575953120 and -288000000 + 46880 = -287953120.
    const int64 expected[6] = {-576000000, -288000000, -575953120, -287953120, 46880, 46880};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(expected[k], map[k]) << k;
    EXPECT_EQ(256, first->GetTextureWidth());
    EXPECT_EQ(256, first->GetTextureHeight());
    EXPECT_EQ(-1, first->m_first);
    EXPECT_EQ(nullptr, first->m_pNext);
}

// The contour's drawing calls: colours, line strips from client memory, index buffers and the
// loaded model-view matrices, over the recorder.
class ContourRecorder : public qortest::GlobeRenderRecorder {
public:
    // One strip as drawn: the colour set at the time and three floats per point.
    struct TStrip {
        uint32 colour;
        std::vector<float> points;
    };
    std::vector<TStrip> strips;
    // Runs parallel to the base recorder's drawn list: entry k is the colour of drawn[k]. The two
    // have to be cleared together to stay in step.
    std::vector<uint32> drawColours; // the colour of every Draw
    std::vector<pz::Mat4<float>> loaded;

    void SetColor(renderer::TColor colour) override { m_colour = colour.value; }
    void DrawLineStrip(const TPolygonUnpacked& p) override
    {
        // The points are copied because they lie in the caller's memory, which need not outlive
        // the call.
        strips.push_back({m_colour, std::vector<float>(p.positions, p.positions + 3 * p.vertexCount)});
    }
    void Draw(const TMeshDesc& mesh) override
    {
        drawColours.push_back(m_colour);
        GlobeRenderRecorder::Draw(mesh);
    }
    // Notes the size in bytes so that tests can look a buffer up by it. The id comes from the
    // counter inherited from the base recorder.
    uint32 CreateIndexBuffer(const void*, uint32 bytes) override
    {
        Note("CreateIndexBuffer(%u) -> %d", unsigned(bytes), int(m_next));
        return m_next++;
    }
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override
    {
        // Keeps the matrix itself, since the log entries compared in these tests name the call and
        // the matrix type but not the values.
        loaded.push_back(m);
        GlobeRenderRecorder::LoadMatrix(type, m);
    }

private:
    uint32 m_colour = 0;
};

class TileContourTest : public TileRenderTest {
protected:
    // A terrain tile of division 4 (original division 4) drawn by the contour recorder.
    std::unique_ptr<CTileRender> Terrain()
    {
        // Built without a pool. This works for the contour tests because none of them calls
        // UploadComponents, which takes the framebuffer.
        std::unique_ptr<CTileRender> tile(new CTileRender(m_globe.get(), &m_contour, State(), nullptr));
        tile->SetId(kLevel12);
        pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
        tile->Init(envelope);
        pz::shared_ptr<int[]> heights(new int[25], [](int* p) { delete[] p; });
        for (int k = 0; k < 25; ++k)
            heights.get()[k] = 3200 * k;
        tile->SetOriginalDivision(4);
        tile->CreateMesh(heights, 4, 12);
        return tile;
    }
    ContourRecorder m_contour;
};

TEST_F(TileContourTest, FlatOutlineRunsRoundTheEnvelopeFromTheCentre)
{
    std::unique_ptr<CTileRender> flat(new CTileRender(m_globe.get(), &m_contour, State(), nullptr));
    flat->SetId(kLevel12);
    pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
    flat->Init(envelope);
    flat->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    std::unique_ptr<CTileRender> terrain = Terrain();
    // The middle of the envelope, 320000 / 2 on both axes. The outline's points are given relative
    // to it.
    const pz::Vec3<double> centre = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(160000, 160000));
    // The first corner is repeated at the end: a line strip does not close by itself.
    const int corners[5][2] = {{0, 0}, {320000, 0}, {320000, 320000}, {0, 320000}, {0, 0}};
    // Flat, on terrain or not, and a terrain tile asked for the flat outline.
    const struct {
        CTileRender* tile;
        bool onTerrain;
    } cases[] = {{flat.get(), true}, {flat.get(), false}, {terrain.get(), false}};
    for (const auto& c : cases) {
        m_contour.strips.clear();
        m_contour.log.clear();
        c.tile->RenderContour(c.onTerrain, m_view.get());
        ASSERT_EQ(1u, m_contour.strips.size());
        EXPECT_EQ(0xFF0000FFu, m_contour.strips[0].colour);
        const std::vector<float>& points = m_contour.strips[0].points;
        // Five points of three floats.
        ASSERT_EQ(15u, points.size());
        for (int k = 0; k < 5; ++k) {
            const pz::Vec3<double> p = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(corners[k][0], corners[k][1]));
            // The difference is taken in double and narrowed afterwards. Narrowing the two large
            // coordinates first would lose digits that the small difference needs.
            EXPECT_FLOAT_EQ(float(p.x - centre.x), points[size_t(3 * k)]) << k;
            EXPECT_FLOAT_EQ(float(p.y - centre.y), points[size_t(3 * k + 1)]) << k;
            EXPECT_FLOAT_EQ(float(p.z - centre.z), points[size_t(3 * k + 2)]) << k;
        }
        EXPECT_EQ((std::vector<std::string>{"PushMatrix(1)", "LoadMatrix(1)", "PopMatrix(1)"}), m_contour.log);
        // The flat outline is drawn from client memory, so no outline buffer may be made, not even
        // for the terrain tile.
        EXPECT_EQ(CTileRender::kNoObject, c.tile->GetOutlineBuffer());
    }
    // The outline is loaded with the mesh's centre-relative model-view matrix.
    terrain->RenderContour(false, m_view.get());
    // Taken by value: the mesh draw below adds to the list, which may move its elements.
    const pz::Mat4<float> contour = m_contour.loaded.back();
    terrain->UploadMeshToGPU();
    terrain->RenderMeshOnScreen(m_view.get(), m_camera.get(), nullptr);
    // Compared exactly. With two slightly different matrices the outline would not sit on the edge
    // of the mesh.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(contour.m[i], m_contour.loaded.back().m[i]) << i;
}

TEST_F(TileContourTest, TerrainOutlineAndWireframeMadeOnceAndDrawn)
{
    std::unique_ptr<CTileRender> tile = Terrain();
    const int d = 4;
    // The first pass makes the buffers and the second must draw from the same ones.
    for (int pass = 0; pass < 2; ++pass) {
        m_contour.log.clear();
        m_contour.drawn.clear();
        m_contour.drawColours.clear();
        tile->RenderContour(true, m_view.get());
        // Buffers on the first call only: (4d + 1) outline points, (d + 1)^2 wireframe points
        // of 12 bytes, 12 d^2 indices of 2.
        const size_t made = pass == 0 ? 1u : 0u;
        // With a division of 4 the sizes are 12 * 17 = 204 bytes for the outline, 12 * 25 = 300
        // for the wireframe points and 2 * 192 = 384 for the indices. They differ, so each buffer
        // can be found in the log by its size.
        EXPECT_EQ(made, m_contour.Of("CreateVertexBuffer(" + std::to_string(12 * (4 * d + 1)) + ")").size());
        EXPECT_EQ(made, m_contour.Of("CreateVertexBuffer(" + std::to_string(12 * (d + 1) * (d + 1)) + ")").size());
        EXPECT_EQ(made, m_contour.Of("CreateIndexBuffer(" + std::to_string(2 * 12 * d * d) + ")").size());
        EXPECT_TRUE(m_contour.strips.empty());
        ASSERT_EQ(2u, m_contour.drawn.size());
        // The wireframe is drawn first and the outline after it.
        const auto& wire = m_contour.drawn[0];
        EXPECT_EQ(renderer::IRenderer::EPrim_Lines, wire.primitive);
        EXPECT_EQ(tile->GetWireframeIndexBuffer(), wire.indexBuffer);
        // Twelve indices a cell are six line segments of two ends: 12 * 16 = 192 in all.
        EXPECT_EQ(12 * d * d, wire.indexCount);
        EXPECT_EQ(tile->GetWireframeVertexBuffer(), wire.attributes[0].buffer);
        EXPECT_EQ(0xFF000000u, m_contour.drawColours[0]);
        const auto& outline = m_contour.drawn[1];
        EXPECT_EQ(renderer::IRenderer::EPrim_LineStrip, outline.primitive);
        EXPECT_EQ(CTileRender::kNoObject, outline.indexBuffer);
        // Four sides of four cells give 16 points, and one more closes the strip: 17. There is no
        // index buffer, so the vertex count decides how much is drawn.
        EXPECT_EQ(4 * d + 1, outline.vertexCount);
        EXPECT_EQ(tile->GetOutlineBuffer(), outline.attributes[0].buffer);
        EXPECT_EQ(0xFF0000FFu, m_contour.drawColours[1]);
        for (const auto& mesh : m_contour.drawn) {
            EXPECT_EQ(12, mesh.attributes[0].upload.stride);
            EXPECT_EQ(3, mesh.attributes[0].upload.size);
            EXPECT_EQ(nullptr, mesh.attributes[0].upload.data);
        }
        EXPECT_EQ("PushMatrix(1)", m_contour.log.front());
        EXPECT_EQ("PopMatrix(1)", m_contour.log.back());
    }
    EXPECT_EQ(uint32(4 * d + 1), tile->GetOutlineCount());
    // Released with the rest, and made again on the next call.
    tile->Release();
    EXPECT_EQ(CTileRender::kNoObject, tile->GetOutlineBuffer());
    EXPECT_EQ(CTileRender::kNoObject, tile->GetWireframeVertexBuffer());
    EXPECT_EQ(CTileRender::kNoObject, tile->GetWireframeIndexBuffer());
    m_contour.log.clear();
    // No CreateMesh comes between the release and this call: what the tile keeps is enough to make
    // both vertex buffers again.
    tile->RenderContour(true, m_view.get());
    EXPECT_EQ(2u, m_contour.Of("CreateVertexBuffer(").size());
    EXPECT_NE(CTileRender::kNoObject, tile->GetOutlineBuffer());
}

TEST_F(TileContourTest, RefusedBuffersDrawNothingAndLeaveNothingBehind)
{
    std::unique_ptr<CTileRender> tile = Terrain();
    // Vertex buffers alone are refused. The index buffer is still made, which leaves the wireframe
    // half finished after the first call.
    m_contour.refuseVertexBuffers = true;
    m_contour.log.clear();
    tile->RenderContour(true, m_view.get());
    EXPECT_TRUE(m_contour.drawn.empty()); // a draw without its buffer would read address 0
    // Noted before the retry, which replaces the index buffer; afterwards the tile would give
    // another id.
    const uint32 indices = tile->GetWireframeIndexBuffer();
    ASSERT_NE(CTileRender::kNoObject, indices);
    m_contour.refuseVertexBuffers = false;
    tile->RenderContour(true, m_view.get());
    // The log was not cleared between the two calls, so this also rules out a second delete of the
    // same buffer. The retry then draws both the wireframe and the outline.
    EXPECT_EQ(1u, m_contour.Of("DeleteBuffer(" + std::to_string(indices) + ")").size());
    EXPECT_EQ(2u, m_contour.drawn.size());
}

} // namespace TileRender_test
} // namespace
