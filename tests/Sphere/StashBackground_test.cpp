// The background stash: every tile cached, no provider ever asked, components on demand, and
// the answer of IsComponentLoaded through the entry's life.
#include <Sphere/Layers/StashBackground.h>

#include <support/DataProviderTestSupport.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace StashBackground_test {

// Each test starts with a stash built on the fake renderer and no provider; only the tests that
// call AttachProvider get one.
class StashBackgroundTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_stash = pz::make_shared<CStashBackground>(nullptr, &m_renderer, nullptr);
        ASSERT_TRUE(m_stash);
    }
    void TearDown() override
    {
        // The stash goes first, while the provider, the platform and the renderer whose address it
        // was given still exist.
        m_stash = pz::shared_ptr<CStashBackground>();
        m_provider = pz::shared_ptr<qortest::StashProvider>();
        qortest::PlatformTest::TearDown();
    }
    // A provider that would answer otherwise, so that any question to it shows.
    void AttachProvider()
    {
        m_provider = qortest::StashProvider::Make(9, 1);
        ASSERT_TRUE(m_provider);
        // Both flags are the opposite of what the tests expect from the stash, so an answer taken
        // from the provider would fail them.
        m_provider->m_bCached = false;
        m_provider->m_bExpected = true;
        m_stash->SetDataProvider(m_provider);
    }

    qortest::FakeRenderer m_renderer;
    pz::shared_ptr<CStashBackground> m_stash;
    pz::shared_ptr<qortest::StashProvider> m_provider;
};

TEST_F(StashBackgroundTest, EveryTileIsCachedAndNoneExpected)
{
    AttachProvider();
    // The lowest id, an ordinary one and the one with all bits set, so the answer cannot depend on
    // the tile.
    for (uint64 tile : {uint64(0), uint64(0x40000003u), ~uint64(0)}) {
        uint64 cacheId = 0x77;
        EXPECT_TRUE(m_stash->IsTileCached(tile, cacheId)) << tile;
        EXPECT_EQ(0x77u, cacheId) << "left as given";
        EXPECT_FALSE(m_stash->IsTileExpected(tile));
    }
    // These two queries leave no entry behind, unlike IsComponentLoaded.
    EXPECT_TRUE(m_stash->GetComponents().empty());
}

TEST_F(StashBackgroundTest, FetchMakesTheComponentWhateverNoLoadAndLoadsNothing)
{
    AttachProvider();
    for (bool noLoad : {true, false}) {
        // Each round takes its own tile, so the second also starts without a component and really
        // tests noLoad false.
        const uint64 tile = noLoad ? 0x40000001u : 0x40000002u;
        pz::shared_ptr<IGraphicComponent> out;
        // The return value is false even though out is filled, here and on the repeated fetch, so
        // callers must look at out to see whether they got a component.
        EXPECT_FALSE(m_stash->GetComponentS(out, tile, noLoad)) << noLoad;
        ASSERT_TRUE(out);
        EXPECT_NE(nullptr, dynamic_cast<CBackgroundLayerTexture*>(out.get()));
        EXPECT_NE(nullptr, dynamic_cast<CBackgroundTile*>(out->m_tile.get())) << "its own tile";
        pz::shared_ptr<IGraphicComponent> again;
        EXPECT_FALSE(m_stash->GetComponentS(again, tile, noLoad));
        EXPECT_EQ(out.get(), again.get());
    }
    EXPECT_EQ(0, m_provider->m_nLoads);
    EXPECT_EQ(2u, m_stash->GetComponents().size());
}

TEST_F(StashBackgroundTest, CreateEmptyComponentKeepsTheExistingOne)
{
    pz::shared_ptr<IGraphicComponent> first, second;
    m_stash->CreateEmptyComponent(first, 5);
    ASSERT_TRUE(first);
    m_stash->CreateEmptyComponent(second, 5);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(1u, m_stash->GetComponents().size());
}

TEST_F(StashBackgroundTest, LoadedAnswerFollowsTheEntry)
{
    const uint64 tile = 0x80000004u;
    // The question itself changes the stash: the first call answers true and inserts an empty
    // entry, so the same call below answers false. The order of these checks matters.
    EXPECT_TRUE(m_stash->IsComponentLoaded(tile, true)) << "never asked: loaded";
    ASSERT_EQ(1u, m_stash->GetComponents().size());
    EXPECT_EQ(tile, m_stash->GetComponents().begin()->first);
    EXPECT_FALSE(m_stash->GetComponents().begin()->second) << "an empty entry left behind";
    EXPECT_FALSE(m_stash->IsComponentLoaded(tile, true)) << "the empty entry, before a fetch";
    // A neighbour's answer is its own.
    EXPECT_TRUE(m_stash->IsComponentLoaded(tile + 1, false));
    {
        // The inner scope drops the test's own reference to the component before
        // CleanUnusedComponents runs.
        pz::shared_ptr<IGraphicComponent> out;
        m_stash->GetComponentS(out, tile, false);
        EXPECT_TRUE(m_stash->IsComponentLoaded(tile, false)) << "after the fetch";
    }
    m_stash->CleanUnusedComponents();
    // Empty means that nothing stays for tile + 1 either, which was asked about but never fetched.
    EXPECT_TRUE(m_stash->GetComponents().empty());
    EXPECT_TRUE(m_stash->IsComponentLoaded(tile, false)) << "removed: loaded again";
}

} // namespace StashBackground_test
} // namespace
