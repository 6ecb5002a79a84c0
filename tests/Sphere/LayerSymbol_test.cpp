// The label-only layers' construction and frame slots: the stash over the customization's
// provider, the label records per style, nothing drawn, symbol layers selectable; and the six
// collector producers, each a new collector of its own class.
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/Layers/LayerSymbol.h>

#include <Sphere/Labels/BubbleLabelCollector.h>
#include <Sphere/Labels/CountryLabelsCollector.h>
#include <Sphere/Labels/NodesCollector.h>
#include <Sphere/Labels/SymbolGroupDSLabelCollector.h>
#include <Sphere/Labels/SymbolGroupLabelCollector.h>
#include <Sphere/Labels/SymbolLabelCollector.h>
#include <support/BareComponent.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/SymbolLayerSupport.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <typeinfo>

namespace {
namespace LayerSymbol_test {

// Label-only layers are put together here from a customization, a collector and a list of styles.
// The fixture owns the style nodes and the list of raw pointers that a layer reads. The provider
// comes in through the customization, and the layer's stash listens to it for as long as the layer
// lives. The symbol layer is examined in detail and the two group layers more briefly; a table
// then runs the collector producers.
class LayerSymbolTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The raw pointers are dropped before the nodes they point to, and both before the
        // platform fixture is torn down.
        m_styles = pz::vector<IStyleContainer*>();
        m_nodes.clear();
        qortest::PlatformTest::TearDown();
    }
    // Node i holds 40 + i under id 1, so two styles carry 40 and 41 and can be told apart.
    void AddStyles(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_nodes.push_back(pz::make_shared<qortest::StyleNode>());
            m_nodes.back()->UInt32(1, 40u + unsigned(i));
            // Only the raw pointer is stored; m_nodes keeps the node alive. When m_nodes grows it
            // moves its shared pointers, not the nodes, so addresses stored earlier stay valid.
            m_styles.push_back(m_nodes.back().get());
        }
    }

    qortest::FakeRenderer m_renderer;
    std::vector<pz::shared_ptr<qortest::StyleNode>> m_nodes;
    pz::vector<IStyleContainer*> m_styles;
};

TEST_F(LayerSymbolTest, SymbolLayersKeepTheirCollectorAndAStashOverTheProvider)
{
    AddStyles(2);
    pz::shared_ptr<qortest::StashProvider> provider = qortest::StashProvider::Make(6, 2);
    ASSERT_TRUE(provider);
    qortest::ProviderCustomization customization(provider);
    pz::shared_ptr<ILabelCollector> collector = CLayerSymbol::ProduceLabelsCollector();
    {
        // The layer gets its own scope so that its end can be observed: the provider's list has
        // one listener inside it and must be empty after it.
        CLayerSymbol layer(nullptr, &m_renderer, nullptr, nullptr, nullptr, customization, collector, &m_styles);
        EXPECT_EQ(collector.get(), layer.m_pLabelCollector.get());
        EXPECT_EQ(&customization, layer.GetCustomization());
        EXPECT_EQ(&m_renderer, layer.m_pRenderer);
        // The styles hold 40 and 41, so the layer takes neither the last value nor the larger one.
        EXPECT_EQ(40u, layer.m_order) << "style data read";
        ASSERT_EQ(2u, layer.GetLabelProperties().size());
        for (auto& entry : layer.GetLabelProperties()) {
            // The 18 entries of each style exist as soon as the layer is constructed, before any
            // of them has its first member set.
            ASSERT_EQ(18u, entry.second.size());
            for (auto& level : entry.second)
                EXPECT_FALSE(level.first);
        }
        ASSERT_NE(nullptr, dynamic_cast<CStashSymbol*>(layer.m_pStash.get()));
        EXPECT_EQ(provider.get(), layer.m_pStash->GetDataProvider());
        ASSERT_EQ(1u, provider->Listeners().size());
        // The provider stores listener pointers, so the stash is converted to that base before the
        // addresses are compared.
        EXPECT_EQ(static_cast<dp::CDataProvider::IListener*>(layer.m_pStash.get()), provider->Listeners()[0]);
        EXPECT_TRUE(layer.IsSelectable());
        EXPECT_EQ(0, layer.GetLayerType());

        // Labels only: the component is not asked to draw.
        pz::shared_ptr<qortest::PassRecordingComponent> component =
            pz::make_shared<qortest::PassRecordingComponent>(&m_renderer, pz::Envelope<int>());
        layer.RenderToTexture(256, component, nullptr, nullptr);
        EXPECT_TRUE(component->passes.empty());
    }
    EXPECT_TRUE(provider->Listeners().empty()) << "the stash left with the layer";

    // Without a provider the stash has none; without styles there are no records.
    qortest::ProviderCustomization bare;
    // Both the missing provider and the null style list must be accepted. The stash is made all
    // the same, so it is GetDataProvider that can be null here, not m_pStash.
    CLayerSymbol orphan(nullptr, &m_renderer, nullptr, nullptr, nullptr, bare, collector, nullptr);
    ASSERT_TRUE(orphan.m_pStash);
    EXPECT_EQ(nullptr, orphan.m_pStash->GetDataProvider());
    EXPECT_TRUE(orphan.GetLabelProperties().empty());
}

TEST_F(LayerSymbolTest, GroupLayersAreSymbolLayersAndHandOutTheirSelf)
{
    qortest::ProviderCustomization customization;
    pz::shared_ptr<ILabelCollector> collector = CLayerSymbolGroup::ProduceLabelsCollector();
    // Made with make_shared because shared_from_this needs a shared owner, which an object on the
    // stack does not have.
    pz::shared_ptr<CLayerSymbolGroup> group =
        pz::make_shared<CLayerSymbolGroup>(nullptr, &m_renderer, nullptr, nullptr, nullptr, customization, collector, nullptr);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->m_groupLabels.empty());
    EXPECT_TRUE(group->IsSelectable());
    EXPECT_EQ(group.get(), group->shared_from_this().get());
    EXPECT_NE(nullptr, dynamic_cast<CStashSymbol*>(group->m_pStash.get()));

    CLayerSymbolGroupDS ds(nullptr, &m_renderer, nullptr, nullptr, nullptr, customization, collector, nullptr);
    EXPECT_TRUE(ds.IsSelectable());
    EXPECT_NE(nullptr, dynamic_cast<CStashSymbol*>(ds.m_pStash.get()));
}

TEST_F(LayerSymbolTest, ProducersGiveANewCollectorOfTheirOwnClass)
{
    struct Producer {
        const char* name;
        std::function<pz::shared_ptr<ILabelCollector>()> produce;
        // A reference, because type_info cannot be copied; the object that typeid refers to lasts
        // until the program ends.
        const std::type_info& type;
    } producers[] = {
        {"symbol", &CLayerSymbol::ProduceLabelsCollector, typeid(CSymbolLabelCollector)},
        {"group", &CLayerSymbolGroup::ProduceLabelsCollector, typeid(CSymbolGroupLabelCollector)},
        {"group DS", &CLayerSymbolGroupDS::ProduceLabelsCollector, typeid(CSymbolGroupDSLabelCollector)},
        {"bubble", &CLayerBubble::ProduceLabelsCollector, typeid(CBubbleLabelCollector)},
        {"nodes", &CLayerNodes::ProduceNodesLabelsCollector, typeid(NodesCollector)},
        {"country", &CLayerNodes::ProduceCountryLabelsCollector, typeid(CountryLabelsCollector)},
    };
    std::set<std::string> classes;
    for (const Producer& p : producers) {
        SCOPED_TRACE(p.name);
        pz::shared_ptr<ILabelCollector> first = p.produce();
        // Both collectors are held at the same time. If the first were freed before the second was
        // made, its address could be used again and comparing the two would prove nothing.
        pz::shared_ptr<ILabelCollector> second = p.produce();
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        EXPECT_NE(first.get(), second.get()) << "a new one per call";
        // Compares the dynamic type exactly, where a dynamic_cast would also accept a class
        // derived from the expected one.
        EXPECT_TRUE(typeid(*first) == p.type);
        EXPECT_TRUE(first->m_filterValues.empty());
        classes.insert(typeid(*first).name());
    }
    // The set drops duplicates, so two producers sharing one class would leave 5 names instead of
    // 6.
    EXPECT_EQ(6u, classes.size());
}

} // namespace LayerSymbol_test
} // namespace
