// The graphic stash: its entries from empty to erased, the fresh flag of a loading fetch, stale
// components, the clean-up by use count, and what the provider's notices release, forget and ask
// of the view (tile textures through the fake layer factory, scene updates through the notifier).
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Layers/CGraphicStash.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/SceneNotifierRecorder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <support/BareComponent.h>

namespace {
namespace GraphicStash_test {

// Stands in for a drawable component: the stash creates it through the inherited constructors, and
// the tests read the counter to see how often GPU data was given back.
class CountingComponent : public qortest::BareComponent {
public:
    using qortest::BareComponent::BareComponent;
    // Counts only calls that ask for the GPU data to go; a call with false leaves the counter
    // alone. It holds no resources, so these tests run with a null renderer.
    void Release(bool releaseGpu) override { releases += releaseGpu ? 1 : 0; }
    int releases = 0;
};
using Stash = CGraphicStash<CountingComponent>;

// Tiles of level 5, 6 and 12 near (10, 20) degrees, in map units.
uint64 TileAt(uint32 level, int dx = 0)
{
    // One degree is 3200000 map units, so the base point is (32000000, 64000000). dx moves x only:
    // 20 * 3200000 puts the point at 30 degrees.
    return qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(10 * 3200000 + dx, 20 * 3200000), level);
}
pz::Envelope<int> EnvelopeOf(uint64 tile)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, e);
    return e;
}
// Must match, character for character, the text the fake layer factory logs, since the tests
// compare whole strings.
std::string Regenerated(uint64 tile) { return "TriggerTextureRegeneration(" + std::to_string(tile) + ")"; }
const std::string kSceneUpdate = "SetUpdateDataProvider";

class GraphicStashTest : public qortest::PlatformTest {
protected:
    // The view has to exist before MakeStash, which hands its state to the stash as a raw pointer.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_view.Make();
        MakeStash(7, 1);
    }
    // The stash goes first: it holds a raw pointer to the view state and takes itself off its
    // provider's listener list as it is destroyed.
    void TearDown() override
    {
        m_stash = pz::shared_ptr<Stash>();
        m_provider = pz::shared_ptr<qortest::StashProvider>();
        m_view.Drop();
        qortest::PlatformTest::TearDown();
    }
    // A test may call this again to swap in a stash with another source and parameter. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void MakeStash(dp::TSourceId source, dp::TParamId param)
    {
        m_provider = qortest::StashProvider::Make(source, param);
        ASSERT_TRUE(m_provider);
        m_stash = pz::make_shared<Stash>(nullptr, nullptr, nullptr);
        m_stash->SetDataProvider(m_provider);
        m_stash->SetCameraSphere(m_view.state.get());
    }
    // A loaded component for the tile, held by the stash alone.
    CountingComponent* Loaded(uint64 tile)
    {
        // The local pointer dies on return, which leaves the stash as sole owner. The raw result
        // is therefore valid only until the entry is erased, unless the test takes its own
        // reference.
        pz::shared_ptr<IGraphicComponent> out;
        m_stash->GetComponentS(out, tile, false);
        EXPECT_TRUE(out && out->m_tile);
        if (!out)
            return nullptr;
        out->m_tile->WaitForLoad();
        out->m_tileId = tile;
        // Set by hand because nothing is uploaded here. A stale component is released only with
        // this flag on, and the tests later read it to see that a release cleared it.
        out->m_bBuffersRequested = true;
        return static_cast<CountingComponent*>(out.get());
    }
    // What the view was asked since the last call: texture rebuilds, then scene requests.
    std::vector<std::string> Asked()
    {
        // Texture calls come first whatever their real order against the scene requests, so a
        // comparison proves order only within each of the two groups. Both logs are emptied, so
        // calling this and ignoring the result discards what the setup caused.
        std::vector<std::string> asked;
        // rfind with position 0 can match only at the start, so this is a prefix test; other calls
        // to the fake factory are dropped.
        for (const std::string& call : m_fake.calls)
            if (call.rfind("TriggerTextureRegeneration", 0) == 0)
                asked.push_back(call);
        asked.insert(asked.end(), m_view.notifier.calls.begin(), m_view.notifier.calls.end());
        m_fake.calls.clear();
        m_view.notifier.calls.clear();
        return asked;
    }

    qortest::ScopedFakeLayerFactory m_fake;
    qortest::RecordedViewState m_view;
    // The same provider the stash listens to, kept so that tests can set its answers and send
    // notices through it.
    pz::shared_ptr<qortest::StashProvider> m_provider;
    pz::shared_ptr<Stash> m_stash;
};

TEST_F(GraphicStashTest, EntriesFromEmptyToLoadedAndCleanedByUseCount)
{
    const uint64 tile = TileAt(5);
    pz::shared_ptr<IGraphicComponent> out;
    // With true as the last argument nothing is loaded: the call returns false and gives no
    // component, yet it leaves an entry for the tile that holds a null pointer.
    EXPECT_FALSE(m_stash->GetComponentS(out, tile, true));
    EXPECT_FALSE(out);
    ASSERT_EQ(1u, m_stash->GetComponents().size());
    EXPECT_FALSE(m_stash->GetComponents().begin()->second);
    EXPECT_FALSE(m_stash->IsComponentLoaded(tile, true));
    // A null entry has no user, so the clean-up erases it as well.
    m_stash->CleanUnusedComponents();
    EXPECT_TRUE(m_stash->GetComponents().empty());

    // Made empty first, with a fallback the loading fetch clears.
    pz::shared_ptr<IGraphicComponent> empty;
    m_stash->CreateEmptyComponent(empty, tile);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->m_tile);
    EXPECT_EQ(EnvelopeOf(tile), empty->m_envelope);
    // Writes straight into the fallback pointer and also adds a level-4 entry to the stash, so
    // that component has two owners until the fallback is cleared.
    m_stash->CreateEmptyComponent(empty->m_parent, TileAt(4));

    // The fetch fills the component that already exists instead of replacing it, so pointers
    // handed out earlier stay good. True means a load was started.
    EXPECT_TRUE(m_stash->GetComponentS(out, tile, false)) << "a new tile";
    ASSERT_EQ(empty.get(), out.get());
    ASSERT_TRUE(out->m_tile);
    EXPECT_EQ(tile, out->m_tile->m_id);
    EXPECT_FALSE(out->m_parent);
    out->m_tile->WaitForLoad();
    pz::shared_ptr<IGraphicComponent> again;
    // False does not mean failure: the component is still handed out, but its tile is current and
    // needs no load.
    EXPECT_FALSE(m_stash->GetComponentS(again, tile, false)) << "current: no new load";
    EXPECT_EQ(out.get(), again.get());
    EXPECT_TRUE(m_stash->IsComponentLoaded(tile, false));

    // Held elsewhere, the component stays; the other entry goes.
    again = empty = pz::shared_ptr<IGraphicComponent>();
    // Only out still shares the level-5 component. The level-4 one lost its second owner when the
    // fetch cleared the fallback, so the stash alone holds it and it goes.
    m_stash->CleanUnusedComponents();
    ASSERT_EQ(1u, m_stash->GetComponents().size());
    EXPECT_EQ(out.get(), m_stash->GetComponents().begin()->second.get());
    out = pz::shared_ptr<IGraphicComponent>();
    m_stash->CleanUnusedComponents();
    EXPECT_TRUE(m_stash->GetComponents().empty());

    m_provider->m_bExpected = true;
    EXPECT_TRUE(m_stash->IsTileExpected(tile));
    m_provider->m_bExpected = false;
    EXPECT_FALSE(m_stash->IsTileExpected(tile));
}

TEST_F(GraphicStashTest, StaleComponentIsReleasedOnlyWhenItsBuffersWereAskedFor)
{
    const uint64 tile = TileAt(5);
    CountingComponent* c = Loaded(tile);
    ASSERT_TRUE(c);
    // From here the tile counts as not loaded. The three checks below show that a release needs
    // both the flag on the component and true as the last argument; either one alone leaves the
    // counter at 0.
    c->m_tile->MarkUpdateNeeded(true);
    c->m_bBuffersRequested = false;
    EXPECT_FALSE(m_stash->IsComponentLoaded(tile, true));
    EXPECT_EQ(0, c->releases);
    c->m_bBuffersRequested = true;
    EXPECT_FALSE(m_stash->IsComponentLoaded(tile, false));
    EXPECT_EQ(0, c->releases) << "not asked to release";
    EXPECT_FALSE(m_stash->IsComponentLoaded(tile, true));
    EXPECT_EQ(1, c->releases);
    // The release resets the flag, so a further check finds nothing left to release.
    EXPECT_FALSE(c->m_bBuffersRequested);

    // The next loading fetch loads the same tile object again.
    const dp::ITile* before = c->m_tile.get();
    pz::shared_ptr<IGraphicComponent> out;
    // A stale tile counts as a fresh load, just like a new one, although the component and its
    // tile object are kept.
    EXPECT_TRUE(m_stash->GetComponentS(out, tile, false));
    EXPECT_EQ(before, out->m_tile.get());
}

TEST_F(GraphicStashTest, TileNoticesReleaseForgetAndAskTheView)
{
    const uint64 own = TileAt(6);
    const uint64 parent = TileAt(5);
    const uint64 child = TileAt(6, 20 * 3200000); // drawn through the parent's component
    // One notice with its two flags, then the tiles expected to be released, the entries expected
    // to remain, and the requests to the view. The rows show that quiet suppresses the scene
    // update only when nothing matched, and that a component drawn through the noticed tile is
    // dropped even without discard.
    struct Case {
        const char* name;
        uint64 notice;
        bool discard;
        bool quiet;
        std::vector<uint64> released;
        std::vector<uint64> kept;
        std::vector<std::string> asked;
    } cases[] = {
        {"own tile, kept", own, false, true, {own}, {own, child, parent}, {kSceneUpdate}},
        {"own tile, discarded", own, true, true, {own}, {child, parent}, {Regenerated(own), kSceneUpdate}},
        {"through the fallback", parent, false, true, {child, parent}, {own, parent}, {Regenerated(child), kSceneUpdate}},
        {"no match, loud", TileAt(9), false, false, {}, {own, child, parent}, {kSceneUpdate}},
        {"no match, quiet", TileAt(9), true, true, {}, {own, child, parent}, {}},
    };
    for (const Case& c : cases) {
        // Empties the stash left by the previous case. This itself sends requests to the view, so
        // they are drained before the notice under test.
        m_stash->CleanAllDataset();
        Asked();
        CountingComponent* a = Loaded(own);
        CountingComponent* p = Loaded(parent);
        pz::shared_ptr<IGraphicComponent> b;
        m_stash->CreateEmptyComponent(b, child);
        // Links the fallback by hand; the child has no tile of its own, so a notice for the parent
        // can reach it only through this pointer.
        b->m_parent = m_stash->GetComponents().find(parent)->second;
        b = pz::shared_ptr<IGraphicComponent>();
        std::map<uint64, CountingComponent*> all = {
            {own, a}, {parent, p}, {child, static_cast<CountingComponent*>(m_stash->GetComponents().find(child)->second.get())}};
        // Extra references keep the components alive after the notice erases their entries, so the
        // raw pointers in the map above can still be read.
        std::map<uint64, pz::shared_ptr<IGraphicComponent>> held;
        for (const auto& e : m_stash->GetComponents())
            held[e.first] = e.second;

        m_stash->OnNewTileData(c.notice, c.discard, c.quiet);
        for (const auto& e : all) {
            const bool released = std::find(c.released.begin(), c.released.end(), e.first) != c.released.end();
            EXPECT_EQ(released ? 1 : 0, e.second->releases) << c.name << " " << e.first;
            // The child was made empty and its flag was never set, so false is expected for it in
            // every case; for the other two the flag goes off exactly when they are released.
            EXPECT_EQ(!released && e.first != child, e.second->m_bBuffersRequested) << c.name << " " << e.first;
            const bool kept = std::find(c.kept.begin(), c.kept.end(), e.first) != c.kept.end();
            EXPECT_EQ(kept, m_stash->GetComponents().count(e.first) == 1) << c.name << " " << e.first;
        }
        EXPECT_EQ(c.asked, Asked()) << c.name;
    }
}

TEST_F(GraphicStashTest, ElevationStashTellsTheDataSetBeforeTheSceneUpdate)
{
    // Replaces the fixture's stash: with source 7 and parameter 1 a tile notice asks for the scene
    // update alone.
    MakeStash(2, 3);
    const uint64 tile = TileAt(5);
    ASSERT_TRUE(Loaded(tile));
    Asked();
    m_stash->OnNewTileData(tile, false, false);
    // The second number packs the parameter into the high 32 bits and the source into the low
    // ones: 3 * 4294967296 + 2 = 12884901890. Both calls land in the notifier's log, so their
    // order here is the real one.
    const std::vector<std::string> asked = {"SetUpdateDataSet(" + std::to_string(tile) + ",12884901890)", kSceneUpdate};
    EXPECT_EQ(asked, Asked());
    // Zones never tell the data set.
    m_stash->OnNewZoneData(EnvelopeOf(tile), false, false);
    EXPECT_EQ(std::vector<std::string>{kSceneUpdate}, Asked());
}

TEST_F(GraphicStashTest, ZoneNoticeReachesTilesThatTouchItsBorder)
{
    const uint64 tile = TileAt(6);
    const pz::Envelope<int> e = EnvelopeOf(tile);
    // Borders are inclusive: a zone starting at e.right still hits the tile, one starting at
    // e.right + 1 does not. Values of y grow downwards, so the zone above ends at e.top and the
    // one below starts past e.bottom.
    struct Case {
        const char* name;
        pz::Envelope<int> zone;
        bool released;
    } cases[] = {
        {"inside", pz::Envelope<int>(e.left + 1, e.top + 1, e.left + 2, e.top + 2, false), true},
        {"touching the right edge", pz::Envelope<int>(e.right, e.top, e.right + 10, e.bottom, false), true},
        {"touching the top edge", pz::Envelope<int>(e.left, e.top - 10, e.right, e.top, false), true},
        {"right of it", pz::Envelope<int>(e.right + 1, e.top, e.right + 10, e.bottom, false), false},
        {"below it", pz::Envelope<int>(e.left, e.bottom + 1, e.right, e.bottom + 10, false), false},
    };
    for (const Case& c : cases) {
        m_stash->CleanAllDataset();
        CountingComponent* comp = Loaded(tile);
        ASSERT_TRUE(comp);
        Asked();
        // Sent quiet, so a zone that misses asks nothing of the view, while a hit still brings the
        // scene update.
        m_stash->OnNewZoneData(c.zone, false, true);
        EXPECT_EQ(c.released ? 1 : 0, comp->releases) << c.name;
        EXPECT_EQ(c.released ? std::vector<std::string>{kSceneUpdate} : std::vector<std::string>{}, Asked()) << c.name;
        EXPECT_EQ(1u, m_stash->GetComponents().count(tile)) << c.name << ": not discarded, kept";
    }
}

TEST_F(GraphicStashTest, DatasetNoticesRebuildEveryTexture)
{
    ASSERT_TRUE(Loaded(TileAt(5)));
    pz::shared_ptr<IGraphicComponent> empty;
    m_stash->CreateEmptyComponent(empty, TileAt(6));
    pz::shared_ptr<IGraphicComponent> none;
    // Adds the third kind of entry, one with a null component, which the dataset notices must pass
    // over without following the pointer.
    m_stash->GetComponentS(none, TileAt(7), true);
    Asked();
    m_stash->OnDatasetReady(true);
    // A single call with all bits set in the tile id stands in for one call per tile, and the
    // entries themselves stay.
    EXPECT_EQ((std::vector<std::string>{Regenerated(~0ull), kSceneUpdate}), Asked());
    EXPECT_EQ(3u, m_stash->GetComponents().size());

    m_stash->CleanAllDataset();
    EXPECT_TRUE(m_stash->GetComponents().empty());
    // The test's own reference keeps the component readable after the stash is emptied. The count
    // spans both notices, so the first one did not release it.
    EXPECT_EQ(1, static_cast<CountingComponent*>(empty.get())->releases) << "without data, released too";
    EXPECT_EQ((std::vector<std::string>{Regenerated(~0ull), kSceneUpdate}), Asked());
}

TEST_F(GraphicStashTest, ValidityCheckGathersTilesUpToTheReduceLevelFirst)
{
    const std::vector<uint64> tiles = {TileAt(5), TileAt(6), TileAt(12), TileAt(13)};
    for (uint64 t : tiles)
        ASSERT_TRUE(Loaded(t));
    pz::shared_ptr<IGraphicComponent> empty;
    m_stash->CreateEmptyComponent(empty, TileAt(4));
    // The provider drops the entries as it checks them.
    m_provider->m_reduceLevel = 12;
    // Erases the entry while the check is still running. The stash must have collected its tiles
    // beforehand, or it would be walking a map that changes under it.
    m_provider->m_onCheck = [this](dp::ITile& tile) { m_stash->OnNewTileData(tile.m_id, true, true); };
    m_stash->CheckDataValidity();
    std::vector<dp::TTileId> expected;
    // The map sorts by tile id, the order in which the check is expected to visit them. Level 12
    // equals the reduce level and is included; level 13 is left out.
    for (const auto& e : std::map<uint64, int>{{tiles[0], 0}, {tiles[1], 0}, {tiles[2], 0}})
        expected.push_back(e.first);
    EXPECT_EQ(expected, m_provider->m_checked);
    EXPECT_EQ(2u, m_stash->GetComponents().size()) << "the level-13 tile and the empty component";
}

TEST_F(GraphicStashTest, ProviderChangesAndNoticesWithoutAView)
{
    // Held here so that the old provider outlives the change and can still send a notice
    // afterwards.
    pz::shared_ptr<qortest::StashProvider> old = m_provider;
    pz::shared_ptr<qortest::StashProvider> next = qortest::StashProvider::Make(7, 2);
    m_stash->SetDataProvider(next);
    EXPECT_TRUE(old->Listeners().empty());
    ASSERT_EQ(1u, next->Listeners().size());
    // The cast matters because the listener base may sit at another address than the stash object
    // itself.
    EXPECT_EQ(static_cast<dp::CDataProvider::IListener*>(m_stash.get()), next->Listeners()[0]);
    EXPECT_EQ(next.get(), m_stash->GetDataProvider());

    m_provider = next;
    CountingComponent* c = Loaded(TileAt(5));
    ASSERT_TRUE(c);
    // Sent with discard on, so a stash still listening would have released the component and
    // erased its entry.
    old->TellTile(TileAt(5), true, false);
    EXPECT_EQ(0, c->releases) << "the old provider no longer reaches the stash";
    EXPECT_TRUE(Asked().empty());
    next->TellTile(TileAt(5), false, false);
    EXPECT_EQ(1, c->releases);
    EXPECT_EQ(std::vector<std::string>{kSceneUpdate}, Asked());
    // Without a view the stash still does its own work: the notices below empty it, but no request
    // goes out.
    m_stash->SetCameraSphere(nullptr);
    Asked();
    m_stash->OnNewTileData(TileAt(5), true, false);
    m_stash->OnDatasetReady(true);
    m_stash->CleanAllDataset();
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(m_stash->GetComponents().empty());

    m_stash = pz::shared_ptr<Stash>();
    EXPECT_TRUE(next->Listeners().empty()) << "a stash leaves its provider as it goes";
}

// A component's GPU objects live with the renderer the stash made it with: a provider notice
// gives them back through that renderer (which queues the deletion for the render thread).
class BufferComponent : public qortest::BareComponent {
public:
    using qortest::BareComponent::BareComponent;
    // Needs a renderer, so this type cannot be used with the fixture's stash, which is made with
    // null. The buffer takes four floats, 16 bytes.
    void Upload() override { m_buffer = m_pRenderer->CreateVertexBuffer(kVertices, sizeof kVertices); }
    void Release(bool releaseGpu) override
    {
        // The id is zeroed either way, so a second release cannot delete the same buffer twice.
        // With false the id is only forgotten and the renderer is not called.
        if (releaseGpu && m_buffer != 0)
            m_pRenderer->DeleteBuffer(m_buffer);
        m_buffer = 0;
    }
    static constexpr float kVertices[4] = {0, 0, 1, 1};
    uint32 m_buffer = 0;
};

TEST_F(GraphicStashTest, NoticeGivesGpuObjectsBackThroughTheRenderer)
{
    // Declared before the stash so that it outlives the stash and its components, which keep a raw
    // pointer to it.
    qortest::GlobeRenderRecorder renderer;
    auto stash = pz::make_shared<CGraphicStash<BufferComponent>>(nullptr, &renderer, nullptr);
    // The fixture's stash listens to the same provider, but it has no entries, so the notice acts
    // on this stash's component alone.
    stash->SetDataProvider(m_provider);
    const uint64 tile = TileAt(5);
    pz::shared_ptr<IGraphicComponent> out;
    ASSERT_TRUE(stash->GetComponentS(out, tile, false));
    out->m_tile->WaitForLoad();
    out->Upload();
    out->m_bBuffersRequested = true;
    const uint32 buffer = static_cast<BufferComponent*>(out.get())->m_buffer;
    ASSERT_NE(0u, buffer);
    // Drops the record of the buffer's creation, so the log compared below holds only what the
    // notice caused.
    renderer.log.clear();
    m_provider->TellTile(tile, true, false);
    EXPECT_EQ(std::vector<std::string>{"DeleteBuffer(" + std::to_string(buffer) + ")"}, renderer.log);
    // The test's reference keeps the component alive although its entry has been discarded.
    EXPECT_FALSE(out->m_bBuffersRequested);
    EXPECT_TRUE(stash->GetComponents().empty()) << "discarded";
}

} // namespace GraphicStash_test
} // namespace
