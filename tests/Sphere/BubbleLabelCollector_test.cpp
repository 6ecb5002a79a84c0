// Bubble label collection: a plain layer's bubble per visible item in its zoom range, and a
// tracking layer's one bubble over all gathered components, kept while its item stays visible,
// replaced when it goes behind the globe, gathered once per component.
#include <Sphere/Labels/BubbleLabel.h>
#include <Sphere/Labels/BubbleLabelCollector.h>

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/LayerBubble.h>
#include <support/SymbolLabelsFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
namespace BubbleLabelCollector_test {

using qortest::TestSymbol;
using qortest::TestSymbolTile;

const pz::Vec2<int> kCentre(1000, 2000);

class BubbleCollectorTest : public qortest::SymbolLabelsTest {
protected:
    void SetUp() override
    {
        SymbolLabelsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(qortest::LookDownAt(*m_camera, *m_view, m_globe->TransformShiftedToCartesian(kCentre)));
    }
    void TearDown() override
    {
        m_components.clear();
        SymbolLabelsTest::TearDown();
    }
    // A component over a tile of its own at the level, with symbols dx engine units right of the centre.
    pz::shared_ptr<IGraphicComponent> Component(uint32 level, std::vector<int> offsets)
    {
        pz::shared_ptr<TestSymbolTile> tile =
            pz::make_shared<TestSymbolTile>(qttools::TTileIdOps::BuildID(uint32(m_components.size()), 0, level));
        for (int dx : offsets)
            tile->m_items.push_back(pz::make_shared<TestSymbol>(pz::Vec2<int>(kCentre.x + dx, kCentre.y), u"Text"));
        pz::shared_ptr<IGraphicComponent> component;
        m_layer->CreateEmptyComponent(component, tile->m_id);
        component->m_tile = tile;
        component->m_tileId = tile->m_id; // as the layer factory sets it
        m_components.push_back(component);
        return component;
    }
    TestSymbolTile& TileOf(const pz::shared_ptr<IGraphicComponent>& component)
    {
        return static_cast<TestSymbolTile&>(*component->m_tile);
    }
    std::vector<ILabelItem*> Pass(const std::vector<pz::shared_ptr<IGraphicComponent>>& collected)
    {
        m_labeller->PrepareUpdate();
        for (pz::shared_ptr<IGraphicComponent> component : collected)
            m_collector->CullAndCollectLabels(component, m_view.get(), m_labeller.get(), component->m_tile,
                                              m_layer.get(), false);
        m_collector->FinishCollecting(m_layer.get(), m_labeller.get(), m_view.get(), m_camera.get());
        std::vector<ILabelItem*> handed;
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            handed.push_back(pair.first);
        return handed;
    }
    // An engine x on the far side of the globe from the centre (the camera's side).
    int FarSide()
    {
        const pz::Vec3<double> c = m_globe->TransformShiftedToCartesian(kCentre);
        int best = 0;
        double lowest = 2.0;
        for (int k = 20; k < 31; ++k) {
            const pz::Vec3<double> p = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(kCentre.x + (1 << k), kCentre.y));
            const double dot = (p.x * c.x + p.y * c.y + p.z * c.z) / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (dot < lowest) {
                lowest = dot;
                best = kCentre.x + (1 << k);
            }
        }
        EXPECT_LT(lowest, -0.5);
        return best;
    }
    TBubbleTracking& Tracking() { return *static_cast<CLayerBubble&>(*m_layer).GetTracking(); }

    std::vector<pz::shared_ptr<IGraphicComponent>> m_components;
};

TEST_F(BubbleCollectorTest, APlainLayerGivesEveryVisibleItemInRangeItsBubble)
{
    MakeLayer(CLayerBubble::ProduceLabelsCollector(), {}, ELayer::Bubble);
    m_style.UInt32(52, 0); // range 0..0: up to 17
    pz::shared_ptr<IGraphicComponent> c = Component(12, {0, 1 << 22});
    struct Case {
        int zoom;
        size_t handed;
    };
    for (const Case& k : {Case{18, 0}, Case{17, 2}, Case{0, 2}}) {
        m_state->SetMapZoomRange(k.zoom);
        EXPECT_EQ(Pass({c}).size(), k.handed) << "zoom " << k.zoom;
    }
    ASSERT_EQ(m_labeller->GetLabelsList().size(), 1u);
    const pz::vector<ILabelItem*>& labels = m_labeller->GetLabelsList()[0]->m_labels;
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_NE(dynamic_cast<CBubbleLabel*>(labels[0]), nullptr);
    EXPECT_EQ(labels[0]->m_layerId, 44u);
    EXPECT_EQ(labels[0]->GetTileObject(), TileOf(c).m_items[0].get());
    EXPECT_EQ(labels[1]->GetTileObject(), TileOf(c).m_items[1].get());

    // From the far side of the globe, looking away, no item is in the view.
    pz::shared_ptr<IGraphicComponent> d = Component(12, {0});
    pz::Vec3<double> away = m_globe->TransformShiftedToCartesian(kCentre) * -1.0;
    away.SetLength(1.5);
    ASSERT_TRUE(m_camera->SetPosition(away, false));
    ASSERT_TRUE(m_view->ComputeCamera());
    EXPECT_TRUE(Pass({d}).empty());
}

// An index whose item was replaced gets a bubble of the new item: the old one's bubble would show
// nothing once its item went, or the old item while it lives on elsewhere.
TEST_F(BubbleCollectorTest, AReplacedItemGetsItsOwnBubble)
{
    MakeLayer(CLayerBubble::ProduceLabelsCollector(), {}, ELayer::Bubble);
    pz::shared_ptr<IGraphicComponent> c = Component(12, {0, 1 << 22});
    ASSERT_EQ(Pass({c}).size(), 2u);
    pz::shared_ptr<TestSymbol> kept = TileOf(c).m_items[0];
    for (int k = 0; k < 2; ++k) // 1: gone, 0: still alive here
        TileOf(c).m_items[k] = pz::make_shared<TestSymbol>(TileOf(c).m_items[k]->GetPos(), u"New");
    const std::vector<ILabelItem*> handed = Pass({c});
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0]->GetTileObject(), TileOf(c).m_items[0].get());
    EXPECT_EQ(handed[1]->GetTileObject(), TileOf(c).m_items[1].get());
    EXPECT_EQ(m_labeller->GetLabelsList()[0]->m_labels.size(), 2u);
}

TEST_F(BubbleCollectorTest, ATrackingLayerShowsOneBubbleWithEveryVisibleItemAsCandidate)
{
    MakeLayer(CLayerBubble::ProduceLabelsCollector(), {}, ELayer::TrackingBubble);
    pz::shared_ptr<IGraphicComponent> a = Component(12, {0, 1 << 21});
    pz::shared_ptr<IGraphicComponent> b = Component(12, {1 << 22, 1 << 23});
    const std::vector<ILabelItem*> handed = Pass({a, b, a});
    ASSERT_EQ(handed.size(), 1u);
    CBubbleLabel* bubble = dynamic_cast<CBubbleLabel*>(handed[0]);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->GetCandidates().size(), 4u) << "a component collected twice is gathered once";
    TestSymbol& chosen = static_cast<TestSymbol&>(*bubble->GetTileObject());
    EXPECT_EQ(bubble->GetCandidates()[0], m_globe->TransformShiftedToCartesian(chosen.GetPos()));
    EXPECT_TRUE(Tracking().m_components.empty());
    ASSERT_EQ(m_labeller->GetLabelsList().size(), 1u);

    // Still visible: the same bubble, whatever was collected.
    EXPECT_EQ(Pass({b}), std::vector<ILabelItem*>{bubble});
    EXPECT_EQ(m_labeller->GetLabelsList().size(), 1u);
}

TEST_F(BubbleCollectorTest, ABubbleBehindTheGlobeIsReplacedOrForgotten)
{
    MakeLayer(CLayerBubble::ProduceLabelsCollector(), {}, ELayer::TrackingBubble);
    pz::shared_ptr<IGraphicComponent> near = Component(8, {0});
    const std::vector<ILabelItem*> first = Pass({near});
    ASSERT_EQ(first.size(), 1u);

    // The item moves to the far side; another of the frame's items is visible.
    TileOf(near).m_items[0]->m_pos = pz::Vec2<int>(FarSide(), kCentre.y);
    pz::shared_ptr<IGraphicComponent> other = Component(8, {1 << 21});
    const std::vector<ILabelItem*> second = Pass({near, other});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->GetTileObject(), TileOf(other).m_items[0].get());
    EXPECT_EQ(m_labeller->GetLabelsList().size(), 1u) << "the old entry is removed";

    TileOf(other).m_items[0]->m_pos = pz::Vec2<int>(FarSide(), kCentre.y);
    EXPECT_TRUE(Pass({near, other}).empty());
    EXPECT_TRUE(m_labeller->GetLabelsList().empty());
    EXPECT_TRUE(Tracking().m_trackedSymbol.expired());
}

// A frame's placement starts on clear masks: marks left by the last frame in the main mask and in
// the custom one refuse no bubble of either policy, nor do the new bits of a resized view.
TEST_F(BubbleCollectorTest, AFrameIsPlacedOnMasksClearedOfTheLastFrame)
{
    MakeLayer(CLayerBubble::ProduceLabelsCollector(), {}, ELayer::Bubble);
    pz::shared_ptr<IGraphicComponent> c = Component(12, {0, 1 << 22});
    TileOf(c).m_items[0]->m_policy = 1; // kept off the custom mask only
    const pz::Envelope<int> whole(0, 0, 1280, 720, false);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(Pass({c}).size(), 2u) << "frame " << frame;
        m_labeller->TrolAdd(whole);
        m_labeller->GetCustomTrol()->Add(whole);
        // Shown last frame, so that they are placed while the camera still counts as moving.
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            pair.first->m_placementRank = 1;
        m_labeller->PrepareRenderBatch(m_view.get(), m_camera.get());
        EXPECT_EQ(m_labeller->GetPlacedItems().size(), 2u) << "frame " << frame;
        pz::Envelope<int> resized(0, 0, 1280, 721, false);
        m_labeller->SetViewSize(resized);
    }
}

} // namespace BubbleLabelCollector_test
} // namespace
