// The stashes of the raster-like layers: what Preprocess hands each kind of component, what
// every component carries from its stash, and how the pool-backed components give back their
// GL objects to the pool.
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/StashBackground.h>

#include <QTreeTools/QTreeDef.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <support/ObserverRecordingRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
namespace LayerStashes_test {

using R = renderer::IRenderer;

// Five kinds of stash run through one table, and the components that use the pool are then tested
// on their own. The pool reaches a component indirectly: the fixture gives it to MapOperations,
// the stash is made over those operations, and Preprocess hands it on. The later tests take
// textures and a framebuffer from the same pool and compare its lists, and the ids the recording
// renderer saw deleted, before and after Release. The globe is a made-up address that these tests
// only compare.
CSphere* const kGlobe = reinterpret_cast<CSphere*>(0x5A0);

class LayerStashesTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_operations.reset(new MapOperations());
        // Init gets the raw pool pointer, so the pool has to exist first. The tests expect this
        // same address in each component after Preprocess.
        m_operations->Init(nullptr, nullptr, m_pool.get());
    }
    void TearDown() override
    {
        // The operations were given a raw pointer to the pool, so they go first. Both are reset
        // here because the members' own destructors would run only after the platform fixture has
        // been torn down.
        m_operations.reset();
        m_pool.reset();
        qortest::PlatformTest::TearDown();
    }

    // What a kind's stash hands and what its component then holds.
    struct Kind {
        const char* name;
        std::function<pz::shared_ptr<IGraphicStash>(renderer::IRenderer*, MapOperations*)> make;
        // Reads the pool pointer through the concrete component type. The cast is unchecked, so
        // this function must match the component that the row's make function leads to.
        std::function<NCFBOPoolMgr*(IGraphicComponent&)> pool;
        // Selects the rows whose component is cast to CustomTLayerTexture for the globe check.
        // Setting it on a kind with another component type would make that cast undefined
        // behaviour.
        bool takesGlobe;
    };
    static std::vector<Kind> Kinds()
    {
        // Shared by the raster, custom and particles rows. A new row may use it only if its stash
        // makes components derived from CRasterLayerTexture, since static_cast does not check this
        // at run time.
        auto rasterPool = [](IGraphicComponent& c) { return static_cast<CRasterLayerTexture&>(c).m_pFBOPoolMgr; };
        return {
            {"raster", [](renderer::IRenderer* r, MapOperations* o) { return pz::shared_ptr<IGraphicStash>(pz::make_shared<CStashRaster>(kGlobe, r, o)); },
             rasterPool, false},
            {"custom", [](renderer::IRenderer* r, MapOperations* o) { return pz::shared_ptr<IGraphicStash>(pz::make_shared<CStashCustomLayer>(kGlobe, r, o)); },
             rasterPool, true},
            {"particles", [](renderer::IRenderer* r, MapOperations* o) { return pz::shared_ptr<IGraphicStash>(pz::make_shared<ParticlesTextureLayerStash>(kGlobe, r, o)); },
             rasterPool, false},
            {"elevation", [](renderer::IRenderer* r, MapOperations* o) { return pz::shared_ptr<IGraphicStash>(pz::make_shared<CStashElevation>(kGlobe, r, o)); },
             [](IGraphicComponent& c) { return static_cast<CElevationData&>(c).m_pFBOPoolMgr; }, false},
            {"background", [](renderer::IRenderer* r, MapOperations* o) { return pz::shared_ptr<IGraphicStash>(pz::make_shared<CStashBackground>(kGlobe, r, o)); },
             [](IGraphicComponent& c) { return static_cast<CBackgroundLayerTexture&>(c).m_pFBOPoolMgr; }, false},
        };
    }

    // Declared before the pool, so it is destroyed after it; the pool is given this renderer's
    // address in some tests.
    qortest::ObserverRecordingRenderer m_renderer;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<MapOperations> m_operations;
};

TEST_F(LayerStashesTest, PreprocessHandsThePoolAndTheGlobeOnlyToCustomComponents)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        pz::shared_ptr<IGraphicStash> stash = kind.make(&m_renderer, m_operations.get());
        ASSERT_TRUE(stash);
        pz::shared_ptr<IGraphicComponent> empty;
        stash->Preprocess(empty);
        EXPECT_FALSE(empty);
        EXPECT_TRUE(stash->GetComponents().empty()) << "an empty pointer changes nothing";

        pz::shared_ptr<IGraphicComponent> component;
        stash->CreateEmptyComponent(component, 0x40000001u);
        ASSERT_TRUE(component);
        EXPECT_EQ(nullptr, kind.pool(*component)) << "no pool before Preprocess";
        stash->Preprocess(component);
        EXPECT_EQ(m_pool.get(), kind.pool(*component));
        // Preprocess may meet a component that already has its pool, so repeating it must leave
        // the pointer unchanged.
        stash->Preprocess(component);
        EXPECT_EQ(m_pool.get(), kind.pool(*component)) << "again: the same";
        if (kind.takesGlobe) {
            EXPECT_EQ(kGlobe, static_cast<CustomTLayerTexture&>(*component).m_pSphere);
        }
    }
    // The weather component has no globe of its own before Preprocess.
    CustomTLayerTexture fresh(&m_renderer, pz::Envelope<int>());
    // This component is built directly, without a stash, so the null is the constructor's own
    // value and the globe seen in the loop must have come from elsewhere.
    EXPECT_EQ(nullptr, fresh.m_pSphere);
}

TEST_F(LayerStashesTest, EveryComponentCarriesTheRendererAndItsOwnTileEnvelope)
{
    // Zero, then three ids whose bits 31 and 30 read 01, 10 and 11, with 1, 7 and 0x123 in the low
    // bits.
    const uint64 tiles[] = {0, 0x40000001u, 0x80000000u | 7u, 0xC0000000u | 0x123u};
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        pz::shared_ptr<IGraphicStash> stash = kind.make(&m_renderer, m_operations.get());
        for (uint64 tile : tiles) {
            pz::shared_ptr<IGraphicComponent> component;
            stash->CreateEmptyComponent(component, tile);
            ASSERT_TRUE(component);
            pz::Envelope<int> expected;
            // The expected envelope comes from the tile helper itself, so this checks that the
            // component carries its tile's envelope, not that the helper's arithmetic is right.
            qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, expected);
            EXPECT_EQ(&m_renderer, component->m_pRenderer);
            EXPECT_TRUE(expected == component->m_envelope) << tile;
        }
        // Distinct tiles, distinct envelopes: the envelope is the tile's, not a constant.
        pz::shared_ptr<IGraphicComponent> a, b;
        stash->CreateEmptyComponent(a, tiles[1]);
        stash->CreateEmptyComponent(b, tiles[2]);
        EXPECT_FALSE(a->m_envelope == b->m_envelope);
    }
}

TEST_F(LayerStashesTest, PoolComponentsGiveBackTheirTextureOnlyWhenAsked)
{
    // The pool deletes through the renderer set here, which is how a returned texture's id ends up
    // in m_renderer.deleted.
    m_pool->SetRenderer(&m_renderer);
    const pz::Vec2<int> size(256, 256);
    for (bool giveBack : {false, true}) {
        SCOPED_TRACE(giveBack);
        m_renderer.deleted.clear();
        CRasterLayerTexture raster(&m_renderer, pz::Envelope<int>());
        EXPECT_EQ(CRasterLayerTexture::kNoTexture, raster.m_nTextureId);
        raster.SetFBOPoolMgr(m_pool.get());
        const uint32 texture = m_pool->GetTexture(size, R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest).textureId;
        ASSERT_TRUE(NCFBOPoolMgr::IsValidId(texture));
        // Counted afresh in each pass, because the pass without giving back leaves its texture in
        // the pool. If held is 2, the list must still have 2 entries after Release(false) and 1
        // after Release(true).
        const size_t held = m_pool->Textures().size();
        // The id is planted by hand, so Release has a texture to deal with although nothing was
        // built.
        raster.m_nTextureId = texture;
        raster.Release(giveBack);
        EXPECT_EQ(CRasterLayerTexture::kNoTexture, raster.m_nTextureId) << "always forgotten";
        EXPECT_EQ(held - (giveBack ? 1 : 0), m_pool->Textures().size());
        EXPECT_EQ(giveBack ? std::vector<uint32>{texture} : std::vector<uint32>{}, m_renderer.deleted);
        // The first Release cleared the id, so this one has nothing to return even though it asks
        // to. After the false pass the texture is still in the pool, and a component that
        // remembered its id would remove it now.
        raster.Release(true);
        EXPECT_EQ(held - (giveBack ? 1 : 0), m_pool->Textures().size()) << "nothing held, nothing given";
    }
    // A background component never takes a texture and starts with a placeholder tile that
    // needs no update.
    CBackgroundLayerTexture background(&m_renderer, pz::Envelope<int>());
    ASSERT_TRUE(background.m_tile);
    EXPECT_NE(nullptr, dynamic_cast<CBackgroundTile*>(background.m_tile.get()));
    EXPECT_FALSE(background.m_tile->IsUpdateNeeded());
    EXPECT_EQ(CBackgroundLayerTexture::kNoTexture, background.m_textureId);
    background.SetFBOPoolMgr(m_pool.get());
    // The pool is attached before the count is taken, so an unchanged count after Release(true)
    // means that nothing was returned, not that there was no pool to return it to.
    const size_t held = m_pool->Textures().size();
    background.Release(true);
    EXPECT_EQ(CBackgroundLayerTexture::kNoTexture, background.m_textureId);
    EXPECT_EQ(held, m_pool->Textures().size());
}

TEST_F(LayerStashesTest, ElevationComponentListensToTheRendererAndForgetsItsObjects)
{
    m_pool->SetRenderer(&m_renderer);
    {
        // The inner scope ends the component's life before the last two expectations, because it
        // unregisters from the renderer only when destroyed.
        CElevationData data(&m_renderer, pz::Envelope<int>());
        ASSERT_EQ(1u, m_renderer.registered.size());
        // The cast yields the address of the listener base inside the object, which can differ
        // from the address of the object itself.
        EXPECT_EQ(static_cast<renderer::IRenderingListener*>(&data), m_renderer.registered[0]);
        EXPECT_EQ(CElevationData::kNoObject, data.m_nHeightTexture);
        EXPECT_EQ(CElevationData::kNoObject, data.m_nShadowFramebuffer);
        int division = -1;
        EXPECT_FALSE(data.GetElevationGrid(division));
        EXPECT_EQ(-1, division) << "no grid to give leaves the division as it was";

        // Arbitrary ids that did not come from the pool. GL names mean nothing once the context is
        // lost, so ContextReset has to drop them.
        data.m_nHeightTexture = 11;
        data.m_nShadowFramebuffer = 12;
        data.m_nShadowTexture = 13;
        data.ContextReset();
        EXPECT_EQ(CElevationData::kNoObject, data.m_nHeightTexture);
        EXPECT_EQ(CElevationData::kNoObject, data.m_nShadowFramebuffer);

        // Without the flag the height texture stays in the pool; the framebuffer goes back.
        const pz::Vec2<int> size(64, 64);
        const uint32 height = m_pool->GetTexture(size, R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest).textureId;
        const NCFBOPoolMgr::TFBOItem fbo = m_pool->GetFramebuffer(size, R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest);
        ASSERT_TRUE(NCFBOPoolMgr::IsValidId(fbo.framebufferId));
        // Only the height texture is counted here: the texture that came with the framebuffer is
        // not listed in Textures().
        ASSERT_EQ(1u, m_pool->Textures().size());
        ASSERT_EQ(1u, m_pool->Framebuffers().size());
        data.m_nHeightTexture = height;
        data.m_nShadowFramebuffer = fbo.framebufferId;
        data.m_nShadowTexture = fbo.textureId;
        // Set by hand so that the check after Release(false) can show the request being cleared
        // even when the height texture stays in the pool.
        data.m_bBuffersRequested = true;
        data.SetFBOPoolMgr(m_pool.get());
        data.Release(false);
        EXPECT_EQ(CElevationData::kNoObject, data.m_nHeightTexture);
        EXPECT_EQ(CElevationData::kNoObject, data.m_nShadowFramebuffer) << "the framebuffer goes whatever the flag";
        EXPECT_EQ(1u, m_pool->Textures().size());
        EXPECT_TRUE(m_pool->Framebuffers().empty());
        // The exact list also shows that the earlier ContextReset deleted no framebuffer: 12 would
        // otherwise stand here as well.
        EXPECT_EQ(std::vector<uint32>{fbo.framebufferId}, m_renderer.deletedFramebuffers);
        EXPECT_FALSE(data.m_bBuffersRequested);

        // Release(false) made the component forget this id while the pool kept the texture, so the
        // id is put back to try the other value of the flag.
        data.m_nHeightTexture = height;
        data.Release(true);
        EXPECT_TRUE(m_pool->Textures().empty()) << "with the flag the height texture goes back too";
        // A ContextReset and two Releases have not ended the registration; the component goes on
        // listening until it is destroyed.
        EXPECT_TRUE(m_renderer.unregistered.empty());
    }
    // The listener that leaves must be the one that registered, or the renderer would keep a
    // pointer to a destroyed component.
    ASSERT_EQ(1u, m_renderer.unregistered.size());
    EXPECT_EQ(m_renderer.registered[0], m_renderer.unregistered[0]);
}

} // namespace LayerStashes_test
} // namespace
