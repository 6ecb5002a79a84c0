// The nodes layer and its tile: pass 0 rendered, nothing built, and the tile handed with the
// component to the layer's collector only when there is one.
#include <Sphere/Layers/LayerNodes.h>

#include <support/BareComponent.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
namespace LayerNodes_test {

// A recording collector stands in for the label collector, so the tests can see which arguments a
// component passes on. Each test builds a CLayerNodes over a fake renderer, with null for the
// constructor arguments it does not exercise. The first test covers drawing and the component the
// layer's stash makes; the second covers label forwarding, where the component must hold a tile
// before anything reaches the collector.
struct Call {
    IGraphicComponent* component;
    C3DCameraView* view;
    NCLabeller* labeller;
    dp::ITile* tile;
    IRenderLayer* layer;
    bool flag;
};

// Entries hold raw pointers and extend no lifetime, so they must be compared while the component
// and its tile are still alive.
class RecordingCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool flag) override
    {
        calls.push_back({component.get(), view, labeller, tile.get(), layer, flag});
    }
    std::vector<Call> calls;
};

using LayerNodesTest = qortest::PlatformTest;

TEST_F(LayerNodesTest, RendersPassZeroOfTheComponent)
{
    qortest::FakeRenderer renderer;
    pz::shared_ptr<ILabelCollector> collector = CLayerNodes::ProduceNodesLabelsCollector();
    CLayerNodes layer(nullptr, &renderer, nullptr, nullptr, nullptr, nullptr, collector);
    EXPECT_EQ(collector.get(), layer.m_pLabelCollector.get());
    ASSERT_NE(nullptr, dynamic_cast<CStashNodes*>(layer.m_pStash.get()));
    EXPECT_EQ(nullptr, layer.m_pStash->GetDataProvider()) << "the factory attaches the map's";

    pz::shared_ptr<qortest::PassRecordingComponent> component =
        pz::make_shared<qortest::PassRecordingComponent>(&renderer, pz::Envelope<int>());
    layer.RenderToTexture(256, component, nullptr, nullptr);
    EXPECT_EQ(std::vector<int>{0}, component->passes);
    // An empty component must be accepted too; getting past this call is the whole check.
    layer.RenderToTexture(256, pz::shared_ptr<IGraphicComponent>(), nullptr, nullptr);

    // The stash makes nodes tiles that have nothing to build.
    pz::shared_ptr<IGraphicComponent> made;
    layer.CreateEmptyComponent(made, 0x40000002u);
    ASSERT_NE(nullptr, dynamic_cast<CNodesTile*>(made.get()));
    EXPECT_EQ(&layer, made->m_pLayer);
    // The component has no tile at this point, so each of these three calls must cope with a null
    // m_tile. The expectation after them shows that none of them made one.
    made->CreateBuffersS();
    made->Upload();
    made->Release(true);
    EXPECT_FALSE(made->m_tile);
}

TEST_F(LayerNodesTest, TileGoesToTheLayersCollectorOnlyWithData)
{
    qortest::FakeRenderer renderer;
    pz::shared_ptr<RecordingCollector> recorder = pz::make_shared<RecordingCollector>();
    // The layer takes the base pointer type; recorder keeps the derived pointer to the same object
    // so that its calls can be read later.
    pz::shared_ptr<ILabelCollector> collector = recorder;
    CLayerNodes layer(nullptr, &renderer, nullptr, nullptr, nullptr, nullptr, collector);
    pz::shared_ptr<IGraphicComponent> component;
    layer.CreateEmptyComponent(component, 0x40000001u);
    ASSERT_TRUE(component);
    // Made-up addresses, only passed along and compared, so no real view or labeller has to be
    // constructed.
    C3DCameraView* view = reinterpret_cast<C3DCameraView*>(0x100);
    NCLabeller* labeller = reinterpret_cast<NCLabeller*>(0x200);

    component->CullAndCollectLabels(component, view, labeller);
    EXPECT_TRUE(recorder->calls.empty()) << "no tile, no labels";

    // Both values are tried so that a flag fixed at either one would fail. A component outside the
    // frustum is still forwarded, and the collector learns of it only through the flag.
    for (bool inside : {true, false}) {
        recorder->calls.clear();
        component->m_tile = pz::make_shared<dp::ITile>(dp::TTileId(0x40000001u));
        component->m_bInsideFrustum = inside;
        component->CullAndCollectLabels(component, view, labeller);
        ASSERT_EQ(1u, recorder->calls.size());
        const Call& call = recorder->calls[0];
        EXPECT_EQ(component.get(), call.component);
        EXPECT_EQ(view, call.view);
        EXPECT_EQ(labeller, call.labeller);
        EXPECT_EQ(component->m_tile.get(), call.tile);
        EXPECT_EQ(&layer, call.layer);
        EXPECT_EQ(inside, call.flag);
    }
}

} // namespace LayerNodes_test
} // namespace
