// The bubble layer: its tracking record, its place among the renderer's listeners, and the
// textures of its bubbles, forgotten after a lost context and deleted with the layer.
#include <Sphere/Layers/LayerBubble.h>

#include <support/BareComponent.h>
#include <support/DataProviderTestSupport.h>
#include <support/ObserverRecordingRenderer.h>
#include <support/PlatformFixture.h>
#include <support/SymbolLayerSupport.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
namespace LayerBubble_test {

// Creates bubble layers on a recording renderer and checks what reaches it: the listener's
// registration and removal, and the texture ids that are deleted. The fixture supplies one
// renderer, customization and collector to all layers of a test, and a layer works with the
// renderer even in its destructor, so layers have to go before the fixture does. FillCache gives
// the destruction test and the context test the same three textures, so that their opposite
// outcomes can be compared.
class LayerBubbleTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // Lets go of the collector before the base class tears the platform down. Left to the
        // member's own destructor, that would happen only afterwards.
        m_collector = pz::shared_ptr<ILabelCollector>();
        qortest::PlatformTest::TearDown();
    }
    // Returns an owning pointer so that a test can pick the moment of destruction with reset() and
    // then look at what the renderer recorded.
    std::unique_ptr<CLayerBubble> Make(bool tracking)
    {
        return std::unique_ptr<CLayerBubble>(new CLayerBubble(nullptr, &m_renderer, nullptr, nullptr, nullptr,
                                                              m_customization, m_collector, nullptr, tracking));
    }
    // Textures under keys given out of order: 9 first, then 2.
    static void FillCache(CLayerBubble& layer)
    {
        // The two textures under key 9 differ in the first field of their texture key, so they are
        // separate entries and neither replaces the other.
        layer.AddBubbleTexture(9, {1, 10, 10}, 90);
        layer.AddBubbleTexture(9, {2, 10, 10}, 91);
        layer.AddBubbleTexture(2, {3, 10, 10}, 20);
    }

    qortest::ObserverRecordingRenderer m_renderer;
    qortest::ProviderCustomization m_customization;
    pz::shared_ptr<ILabelCollector> m_collector = CLayerBubble::ProduceLabelsCollector();
};

TEST_F(LayerBubbleTest, TrackingRecordExistsOnlyWhenAskedAndStartsEmpty)
{
    std::unique_ptr<CLayerBubble> plain = Make(false);
    EXPECT_EQ(nullptr, plain->GetTracking());
    std::unique_ptr<CLayerBubble> tracking = Make(true);
    ASSERT_NE(nullptr, tracking->GetTracking());
    const TBubbleTracking& record = *tracking->GetTracking();
    EXPECT_EQ(0u, record.m_word1);
    EXPECT_EQ(0u, record.m_word2);
    EXPECT_TRUE(record.m_components.empty());
    // A weak pointer that was never set counts as expired, so this means that nothing is tracked
    // yet.
    EXPECT_TRUE(record.m_trackedSymbol.expired());
    EXPECT_TRUE(record.m_trackedComponent.expired());
}

TEST_F(LayerBubbleTest, RegistersAsListenerDrawsNothingAndKeepsTheCollector)
{
    pz::shared_ptr<qortest::StashProvider> provider = qortest::StashProvider::Make(6, 3);
    // The provider has to be in place before Make, because the stash of the new layer is expected
    // to hold it already.
    m_customization.m_provider = provider;
    std::unique_ptr<CLayerBubble> layer = Make(false);
    ASSERT_EQ(1u, m_renderer.registered.size());
    // The cast selects the listener base, whose address inside the layer may differ from the
    // address of the layer object.
    EXPECT_EQ(static_cast<renderer::IRenderingListener*>(layer.get()), m_renderer.registered[0]);
    EXPECT_EQ(m_collector.get(), layer->m_pLabelCollector.get());
    EXPECT_NE(nullptr, dynamic_cast<CStashBubble*>(layer->m_pStash.get()));
    EXPECT_EQ(provider.get(), layer->m_pStash->GetDataProvider());
    EXPECT_FALSE(layer->IsSelectable());

    pz::shared_ptr<qortest::PassRecordingComponent> component =
        pz::make_shared<qortest::PassRecordingComponent>(&m_renderer, pz::Envelope<int>());
    layer->RenderToTexture(128, component, nullptr, nullptr);
    EXPECT_TRUE(component->passes.empty()) << "labels only: the component is not asked to draw";
    EXPECT_TRUE(m_renderer.deleted.empty());

    // The address is taken while the layer exists, because get() returns null after the reset. It
    // is only compared afterwards, never dereferenced.
    renderer::IRenderingListener* listener = layer.get();
    layer.reset();
    m_customization.m_provider = pz::shared_ptr<dp::CDataProvider>();
    ASSERT_EQ(1u, m_renderer.unregistered.size());
    EXPECT_EQ(listener, m_renderer.unregistered[0]);
}

TEST_F(LayerBubbleTest, DestructionDeletesEveryTextureKeysAscending)
{
    std::unique_ptr<CLayerBubble> layer = Make(true);
    FillCache(*layer);
    layer.reset();
    // Key 2 was added last but its texture 20 is deleted first, followed by 90 and 91 of key 9.
    EXPECT_EQ((std::vector<uint32>{20, 90, 91}), m_renderer.deleted);
}

TEST_F(LayerBubbleTest, ContextResetForgetsTexturesWithoutDeletingThem)
{
    std::unique_ptr<CLayerBubble> layer = Make(false);
    FillCache(*layer);
    // Texture ids have meaning only within their graphics context. Deleting them later could hit
    // new textures that were given the same numbers, so the cache must drop them without a call to
    // the renderer.
    layer->ContextReset();
    EXPECT_TRUE(layer->m_textureCache.empty());
    layer.reset();
    EXPECT_TRUE(m_renderer.deleted.empty()) << "they died with the context";
}

// Colour and exact size are baked into a bubble texture: one of the same power-of-two size but
// another colour or size must not be handed out.
TEST_F(LayerBubbleTest, TextureCacheHitsOnlyOnTheSameColourAndSize)
{
    std::unique_ptr<CLayerBubble> layer = Make(false);
    const uint32 red = 0xFF0000FFu, blue = 0xFFFF0000u;
    // Width 121 rounds up to 128 and height 61 to 64. A bubble of 100 by 50 rounds to the same 128
    // by 64, which is why the exact size has to be part of the key.
    layer->AddBubbleTexture(1, {red, 121, 61}, 5);
    EXPECT_EQ(5u, layer->FindBubbleTexture(1, {red, 121, 61}));
    struct Case {
        uint8 orientation;
        TBubbleTextureKey key;
    };
    const Case misses[] = {
        {1, {blue, 121, 61}}, // same texture size 128 x 64, other colour
        {1, {red, 100, 50}},  // same texture size, other bubble size
        {1, {blue, 100, 50}},
        {2, {red, 121, 61}}, // other orientation
    };
    for (const Case& c : misses)
        EXPECT_EQ(CLayerBubble::kNoTexture, layer->FindBubbleTexture(c.orientation, c.key))
            << int(c.orientation) << " " << c.key.m_fillColour << " " << c.key.m_width << "x" << c.key.m_height;
    // Adding the blue texture under the same orientation must leave the red one in place, so one
    // orientation can hold several textures.
    layer->AddBubbleTexture(1, {blue, 121, 61}, 6);
    EXPECT_EQ(5u, layer->FindBubbleTexture(1, {red, 121, 61}));
    EXPECT_EQ(6u, layer->FindBubbleTexture(1, {blue, 121, 61}));
}

} // namespace LayerBubble_test
} // namespace
