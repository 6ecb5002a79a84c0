// The layer base: tile operations through its stash, the order, level range and filters read
// from its styles, the label cache's entries, the filter questions, the group surface and the
// power-of-two rounding of textured layers.
#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/RenderLayer.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <vector>
#include <support/BareComponent.h>

namespace {
namespace RenderLayer_test {

using PlainComponent = qortest::BareComponent;

// Rendering does nothing here, so the tests see only what the base classes do by themselves.
class PlainLayer : public IRenderLayerWithTexture {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

// The map operations whose condition checker answers what the test says and keeps the filter
// it was asked with.
class AnsweringOperations : public MapOperations {
public:
    bool CheckFilter(const TFilterAttributes&, MasterFilter& filter) override
    {
        // The address is kept, not a copy, so a test can tell that the layer passed on the very
        // filter it stores. While it is null, the checker has not been asked.
        asked = &filter;
        return answer;
    }
    bool answer = false;
    const MasterFilter* asked = nullptr;
};

class ViewportRenderer : public qortest::FakeRenderer {
public:
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = viewport; }
    pz::Envelope<int32> viewport{0, 0, 0, 0, false};
};

class RenderLayerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Made on the running platform's heap.
        m_pOperations.reset(new AnsweringOperations());
        m_pOperations->Init(nullptr, nullptr, nullptr);
        m_layer.reset(new PlainLayer());
        // The layer gets plain pointers to the operations and to the style list, so both have to
        // outlive it; TearDown takes them down in that order.
        m_layer->m_pMapOperations = m_pOperations.get();
        m_layer->m_pStyles = &m_styles;
    }
    void TearDown() override
    {
        m_layer.reset();
        m_nodes.clear();
        // Swapping with a temporary frees the block at once. A clear() would keep the capacity
        // until the fixture is destroyed, after the platform has been torn down.
        pz::vector<IStyleContainer*>().swap(m_styles); // its block is the platform heap's
        m_pOperations.reset();
        qortest::PlatformTest::TearDown();
    }
    // The nodes are held by shared pointers, so the returned reference and the plain pointers in
    // m_styles stay good when m_nodes grows.
    qortest::StyleNode& AddStyle()
    {
        m_nodes.push_back(pz::make_shared<qortest::StyleNode>());
        m_styles.push_back(m_nodes.back().get());
        return *m_nodes.back();
    }
    // A filter of one "==" expression on key under the style.
    static void AddFilter(qortest::StyleNode& style, const char16_t* key)
    {
        // Two levels are built: the outer node carries the combining word, its child the operator
        // and the key. No value to compare with is set, since the tests look only at the condition
        // and the key.
        qortest::StyleNode& filter = style.Child(73).String(63, u"all");
        filter.Child(1).String(63, u"==").String(64, key);
    }

    std::unique_ptr<AnsweringOperations> m_pOperations;
    std::vector<pz::shared_ptr<qortest::StyleNode>> m_nodes;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<PlainLayer> m_layer;
};

TEST_F(RenderLayerTest, TileOperationsGoThroughTheStashAndNameTheLayer)
{
    uint64 cacheId = 0;
    pz::shared_ptr<IGraphicComponent> out;
    // With no stash set, each operation answers false and CreateEmptyComponent leaves its output
    // empty instead of failing.
    EXPECT_FALSE(m_layer->IsTileCached(5, cacheId));
    EXPECT_FALSE(m_layer->IsComponentLoaded(5, true));
    EXPECT_FALSE(m_layer->LoadTile(out, 5, false));
    m_layer->CreateEmptyComponent(out, 5);
    EXPECT_FALSE(out);

    pz::shared_ptr<qortest::StashProvider> provider = qortest::StashProvider::Make(7, 1);
    ASSERT_TRUE(provider);
    provider->m_bCached = true;
    auto stash = pz::make_shared<CGraphicStash<PlainComponent>>(nullptr, nullptr, m_pOperations.get());
    stash->SetDataProvider(provider);
    m_layer->m_pStash = stash;
    EXPECT_TRUE(m_layer->IsTileCached(5, cacheId));
    // The id started at 0, so the 6 was written by the call through the layer.
    EXPECT_EQ(6u, cacheId);

    m_layer->CreateEmptyComponent(out, 0x80000000u);
    ASSERT_TRUE(out);
    EXPECT_EQ(m_layer.get(), out->m_pLayer);
    // A new component knows its layer but has no tile, which is why it does not yet count as
    // loaded.
    EXPECT_FALSE(out->m_tile);
    EXPECT_FALSE(m_layer->IsComponentLoaded(0x80000000u, false)) << "no data yet";

    // Clearing the pointer proves that LoadTile names the layer again even on a component the
    // stash already holds; the same object comes back below.
    out->m_pLayer = nullptr;
    pz::shared_ptr<IGraphicComponent> loaded;
    EXPECT_TRUE(m_layer->LoadTile(loaded, 0x80000000u, false));
    EXPECT_EQ(out.get(), loaded.get());
    EXPECT_EQ(m_layer.get(), loaded->m_pLayer);
    // The load may still be running when LoadTile returns, so the next check has to wait for it.
    loaded->m_tile->WaitForLoad();
    EXPECT_TRUE(m_layer->IsComponentLoaded(0x80000000u, false));

    // A component's own filter lets every object through.
    pz::shared_ptr<dp::ITile> tile;
    EXPECT_TRUE(loaded->CheckFilter(tile, 0, nullptr, m_layer.get()));

    // The layer cancels its provider's requests as it goes.
    m_layer.reset();
    // The local shared pointer keeps the provider alive past the layer, so its count can still be
    // read.
    EXPECT_EQ(1, provider->m_nCancels);
}

TEST_F(RenderLayerTest, StyleDataGivesOrderLevelsAndFilters)
{
    struct Case {
        const char* name;
        // Outer entries are containers, inner ones key and value. In the first case container 0 is
        // empty and container 1 holds 5 under key 1, so the order is 5.
        std::vector<std::vector<std::pair<long, unsigned>>> styles; // uint32 values per container
        uint32 order;
        uint32 maxLevel;
    } cases[] = {
        {"order from the first non-zero value 1", {{}, {{1, 5}}}, 5, 17},
        {"a zero order is passed over", {{{1, 0}}, {{1, 9}}}, 9, 17},
        {"the first order wins", {{{1, 4}}, {{1, 9}}}, 4, 17},
        {"no order at all", {{}}, 0, 17},
        {"one container sets the top level", {{{53, 12}}}, 0, 12},
        {"a zero top level is 17", {{{53, 0}}}, 0, 17},
        {"two containers keep 17", {{{53, 12}}, {{53, 12}}}, 0, 17},
    };
    for (const Case& c : cases) {
        m_styles.clear();
        m_nodes.clear();
        for (const auto& values : c.styles) {
            qortest::StyleNode& style = AddStyle();
            for (const auto& v : values)
                style.UInt32(v.first, v.second);
        }
        // A new layer for each case keeps the order and top level of the previous one from leaking
        // in.
        m_layer.reset(new PlainLayer());
        m_layer->m_pMapOperations = m_pOperations.get();
        m_layer->m_pStyles = &m_styles;
        // Set to something other than 0, so that the 0 expected below has to come from
        // InitStyleData.
        m_layer->m_minLevel = 3;
        m_layer->InitStyleData();
        EXPECT_EQ(c.order, m_layer->m_order) << c.name;
        EXPECT_EQ(0, m_layer->m_minLevel) << c.name;
        // Key 53 counts only when there is a single container and its value is not zero: 12 gives
        // 12, but two containers that both say 12 still give 17.
        EXPECT_EQ(c.maxLevel, m_layer->m_maxLevel) << c.name;
        EXPECT_FALSE(m_layer->HasFilters()) << c.name << ": no child 73, no filter";
    }
}

TEST_F(RenderLayerTest, FiltersAreReadPerContainerAndAskedOfTheChecker)
{
    qortest::StyleNode& plain = AddStyle();
    qortest::StyleNode& filtered = AddStyle();
    AddFilter(filtered, u"Class");
    m_layer->InitStyleData();
    ASSERT_TRUE(m_layer->HasFilters());
    ASSERT_EQ(1u, m_layer->GetFilters().size());
    const MasterFilter& filter = m_layer->GetFilters().begin()->second;
    ASSERT_EQ(1u, filter.m_expressions.size());
    EXPECT_EQ(eFilterEqual, filter.m_expressions[0].m_condition);

    TFilterAttributes attributes;
    // With the checker set to refuse, a pass for the plain style can only mean that it was never
    // consulted.
    m_pOperations->answer = false;
    EXPECT_TRUE(m_layer->CheckFilter(attributes, &plain)) << "no filter: every object passes";
    EXPECT_EQ(nullptr, m_pOperations->asked);
    EXPECT_FALSE(m_layer->CheckFilter(attributes, &filtered));
    EXPECT_EQ(&filter, m_pOperations->asked);

    EXPECT_TRUE(m_layer->HasFilterInStyle(pz::StringW(u"Class"), &filtered));
    EXPECT_FALSE(m_layer->HasFilterInStyle(pz::StringW(u"class"), &filtered)) << "case-sensitive";
    EXPECT_FALSE(m_layer->HasFilterInStyle(pz::StringW(u"Class"), &plain));

    // Read again, the filters are replaced, not added to.
    m_layer->InitStyleData();
    // Fetched from the map again, because the second read may have replaced the object that the
    // earlier reference names.
    EXPECT_EQ(1u, m_layer->GetFilters().begin()->second.m_expressions.size());
}

TEST_F(RenderLayerTest, LabelCacheHoldsEighteenUncomputedLevelsPerContainer)
{
    for (int i = 0; i < 3; ++i)
        AddStyle();
    qortest::StyleNode stray;
    // An entry for a container outside the style list, which the clean-up has to drop.
    m_layer->GetLabelProperties()[&stray].resize(2);
    IRenderLayer::TLabelLevels& first = m_layer->GetLabelProperties()[m_styles[0]];
    // Wrong in both respects, 30 levels and one marked as computed, so the entry must be cut to 18
    // and its mark cleared.
    first.resize(30);
    first[0].first = true;
    m_layer->CleanCachedLabelsProperties();
    const auto& cache = m_layer->GetLabelProperties();
    ASSERT_EQ(3u, cache.size());
    for (IStyleContainer* style : m_styles) {
        const auto found = cache.find(style);
        ASSERT_NE(found, cache.end());
        ASSERT_EQ(18u, found->second.size());
        for (const auto& level : found->second)
            EXPECT_FALSE(level.first);
    }
}

TEST_F(RenderLayerTest, NearestPowerOfTwoRoundsTiesUp)
{
    // 3 lies midway between 2 and 4 and goes up, as 6 does to 8; 5 is nearer to 4, and 100 is 28
    // from 128 but 36 from 64. Zero stays zero, and the last pair needs more than 32 bits.
    const std::pair<uint64, uint64> cases[] = {{3, 4}, {5, 4}, {6, 8}, {7, 8}, {100, 128}, {1024, 1024},
                                               {1, 1}, {0, 0}, {(1ull << 40) + 1, 1ull << 40}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, IRenderLayerWithTexture::GetNearestPowerOfTwo(c.first)) << c.first;
}

TEST_F(RenderLayerTest, GroupSurfaceFollowsTheViewport)
{
    ViewportRenderer renderer;
    renderer.viewport = pz::Envelope<int32>(0, 0, 64, 32, false);
    m_layer->m_pRenderer = &renderer;
    m_layer->InitGroupTrol();
    pz::SoftDrawContext16* surface = m_layer->GetGroupTrol();
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(64, surface->GetWidth());
    EXPECT_EQ(32, surface->GetHeight());

    m_layer->InitGroupTrol();
    EXPECT_EQ(surface, m_layer->GetGroupTrol()) << "same viewport, same surface";

    // The size is the difference of the edges, 110 - 10 = 100 by 45 - 5 = 40; the offset of the
    // viewport does not enter into it.
    renderer.viewport = pz::Envelope<int32>(10, 5, 110, 45, false);
    m_layer->InitGroupTrol();
    EXPECT_EQ(surface, m_layer->GetGroupTrol()) << "resized in place";
    EXPECT_EQ(100, m_layer->GetGroupTrol()->GetWidth());
    EXPECT_EQ(40, m_layer->GetGroupTrol()->GetHeight());

    m_layer->DeleteGroupTrol();
    EXPECT_EQ(nullptr, m_layer->GetGroupTrol());
}

} // namespace RenderLayer_test
} // namespace
