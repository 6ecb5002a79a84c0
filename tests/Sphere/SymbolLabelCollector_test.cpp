// Symbol labels and their collectors: slots aligned with a tile's symbols in order, the zoom
// range, cutting and growing the slot list, the labels' answers once their symbol is gone, and
// the preparation's overlap policies, fading and provider exceptions.
#include <Sphere/Labels/SymbolGroupDSLabelCollector.h>
#include <Sphere/Labels/SymbolLabel.h>
#include <Sphere/Labels/SymbolLabelCollector.h>

#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/SphereViewState.h>
#include <support/ElevationLayerFakes.h>
#include <support/LayerFactoryFakes.h>
#include <support/SymbolLabelsFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SymbolLabelCollector_test {

using qortest::ExceptionProvider;
using qortest::SymbolLabelsTest;
using qortest::TestSymbol;

TEST_F(SymbolLabelsTest, AZoomRangeWithHighEndZeroReachesSeventeenAndLeavesLabelsAloneOutside)
{
    Add(u"A");
    struct Case {
        int zoom;
        size_t handed;
    };
    for (const Case& c : {Case{10, 1}, Case{17, 1}, Case{9, 0}, Case{18, 0}}) {
        m_state->SetMapZoomRange(c.zoom);
        EXPECT_EQ(Collect().size(), c.handed) << "zoom " << c.zoom;
    }
    ASSERT_EQ(Slots().size(), 1u);
    ILabelItem* label = Slots()[0];
    label->m_placementRank = 9;
    label->m_point3D = pz::Vec3<double>(0.25, 0.5, 0.75);
    m_tile->m_items.clear();
    m_state->SetMapZoomRange(9);
    Collect();
    ASSERT_EQ(Slots().size(), 1u) << "not cut outside the range";
    EXPECT_EQ(Slots()[0], label);
    EXPECT_EQ(label->m_placementRank, 9);
    EXPECT_EQ(label->m_point3D, pz::Vec3<double>(0.25, 0.5, 0.75));
}

// Terrain 64 m high, whose height is not known yet at one x.
class TerrainWithHole : public qortest::GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode, bool) override
    {
        return point.x == holeX ? INT_MIN : 64 * 32;
    }
    int holeX = 0;
};

// On a 3D map a symbol without a known height is skipped and its slot goes to the next symbol;
// the others are lifted by the terrain.
TEST_F(SymbolLabelsTest, OnA3DMapASymbolWithoutHeightIsSkippedWithoutTakingASlot)
{
    m_state->Init(nullptr, m_view.get());
    TerrainWithHole terrain;
    terrain.holeX = 1100;
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), &terrain, true);
    ASSERT_TRUE(m_state->Is3DMap());
    pz::shared_ptr<TestSymbol> a = Add(u"A"), b = Add(u"B", 1100), c = Add(u"C", 1200);
    EXPECT_EQ(Collect().size(), 2u);
    EXPECT_EQ(SlotTexts(), (std::vector<std::u16string>{u"A", u"C", u"-"}));
    const int e = m_state->GetElevationOnPoint(a->GetPos(), eElevationOnPointNearestVertexRaised, true);
    ASSERT_NE(e, INT_MIN);
    EXPECT_NEAR(Slots()[0]->m_point3D.Length(), 1.0 + e * 4.905038455501491e-9, 1e-12);
    EXPECT_GT(Slots()[0]->m_point3D.Length(), 1.0);

    terrain.holeX = 0; // B's height arrives: it takes the slot before C
    EXPECT_EQ(Collect().size(), 3u);
    EXPECT_EQ(SlotTexts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), nullptr, false);
}

TEST_F(SymbolLabelsTest, SlotsFollowTheSymbolsInOrder)
{
    pz::shared_ptr<TestSymbol> a = Add(u"A"), b = Add(u"B"), c = Add(u"C");
    ASSERT_EQ(Collect().size(), 3u);
    ILabelItem* labelA = Slots()[0];
    ILabelItem* labelC = Slots()[2];
    ASSERT_EQ(labelA->m_layerId, 44u);
    EXPECT_EQ(labelA->m_point3D, m_globe->TransformShiftedToCartesian(a->GetPos()));

    // B went: its label is deleted and C's moves up; D comes before C: a new slot before it.
    m_tile->m_items.erase(m_tile->m_items.begin() + 1);
    b.reset();
    pz::shared_ptr<TestSymbol> d = pz::make_shared<TestSymbol>(pz::Vec2<int>(1500, 2000), u"D");
    m_tile->m_items.insert(m_tile->m_items.begin() + 1, d);
    const std::vector<ILabelItem*> handed = Collect();
    EXPECT_EQ(SlotTexts(), (std::vector<std::u16string>{u"A", u"D", u"C"}));
    EXPECT_EQ(Slots()[0], labelA);
    EXPECT_EQ(Slots()[2], labelC);
    EXPECT_EQ(handed, (std::vector<ILabelItem*>{labelA, Slots()[1], labelC}));

    // Shorter: cut to the count; longer: grown.
    m_tile->m_items.resize(1);
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(SlotTexts(), (std::vector<std::u16string>{u"A"}));
    Add(u"E");
    Add(u"F");
    ASSERT_EQ(Collect().size(), 3u);
    EXPECT_EQ(SlotTexts(), (std::vector<std::u16string>{u"A", u"E", u"F"}));
    EXPECT_EQ(Slots()[0], labelA);
}

TEST_F(SymbolLabelsTest, AMovedSymbolGivesItsLabelANewPoint)
{
    pz::shared_ptr<TestSymbol> a = Add(u"A");
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Slots()[0];
    label->m_point3D = pz::Vec3<double>(0.25, 0.5, 0.75);
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(label->m_point3D, pz::Vec3<double>(0.25, 0.5, 0.75)) << "unchanged: kept";
    a->m_pos = pz::Vec2<int>(4000, 5000);
    label->ResetLabel();
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(Slots()[0], label);
    EXPECT_EQ(label->m_position, a->m_pos);
    EXPECT_EQ(label->m_point3D, m_globe->TransformShiftedToCartesian(a->m_pos));
    EXPECT_EQ(label->GetPositionState(), 0);
}

TEST_F(SymbolLabelsTest, ASymbolOutOfViewGetsNoLabel)
{
    Add(u"A", 0);
    // From the far side of the globe the symbol is out of the view's frustum.
    pz::Vec3<double> away = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(0, 2000)) * -1.0;
    away.SetLength(1.5);
    ASSERT_TRUE(m_camera->SetPosition(away, false));
    ASSERT_TRUE(m_view->ComputeCamera());
    EXPECT_TRUE(Collect(false).empty());
    ASSERT_EQ(Slots().size(), 1u);
    EXPECT_EQ(Slots()[0], nullptr);
    EXPECT_EQ(Collect(true).size(), 1u);
}

TEST_F(SymbolLabelsTest, LabelsAnswerGoneValuesOnceTheirSymbolWent)
{
    pz::shared_ptr<TestSymbol> symbol = Add(u"A", 1234);
    symbol->m_policy = 3;
    CSymbolLabel plain(symbol);
    CSymbolGroupDSLabel group(symbol, m_layer.get());
    EXPECT_EQ(plain.GetPriority(), 7);
    EXPECT_EQ(group.GetPriority(), 7);
    EXPECT_TRUE(plain.IsForceRenderLastFlag());
    EXPECT_EQ(plain.GetTileObject(), symbol.get());
    EXPECT_EQ(plain.GetPos2D(), pz::Vec2<int>(1234, 2000));
    m_tile->m_items.clear();
    symbol.reset();
    EXPECT_EQ(plain.GetPriority(), 0);
    EXPECT_EQ(group.GetPriority(), 255) << "a vanishing provider group";
    EXPECT_FALSE(plain.IsForceRenderLastFlag());
    EXPECT_EQ(plain.GetTileObject(), nullptr);
    EXPECT_EQ(plain.GetPos2D(), pz::Vec2<int>(0, 0));
    EXPECT_FALSE(plain.IsSelectable());
    EXPECT_EQ(plain.GetIconAspectRatio(), (pz::pair<float, float>(1.0f, 1.0f)));
    EXPECT_FALSE(plain.PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get()));
    EXPECT_FALSE(group.PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get()));
}

// Policy 3 ignores placement (draws on a full mask and marks nothing), policy 2 only skips the
// tests (draws on a full mask and still marks it), 0 is refused on a full mask.
TEST_F(SymbolLabelsTest, OverlapPolicies)
{
    pz::shared_ptr<TestSymbol> symbol = Add(u"Label");
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Slots()[0];
    struct Case {
        int policy;
        bool placedOnFullMask;
        bool marksMask;
        bool forceLast;
    };
    const Case cases[] = {{0, false, true, false}, {2, true, true, false}, {3, true, false, true}};
    for (const Case& c : cases) {
        symbol->m_policy = c.policy;
        EXPECT_EQ(label->IsForceRenderLastFlag(), c.forceLast) << "policy " << c.policy;
        EXPECT_EQ(Prepare(label, true), c.placedOnFullMask) << "policy " << c.policy;
        ASSERT_TRUE(Prepare(label)) << "policy " << c.policy;
        const pz::Envelope<int> box(500, 260, 780, 460, false);
        EXPECT_EQ(m_labeller->TrolIntersects(box), c.marksMask) << "policy " << c.policy;
    }
}

TEST_F(SymbolLabelsTest, ASymbolThatDoesNotFadeShowsAtFullAlphaAtOnce)
{
    pz::shared_ptr<TestSymbol> symbol = Add(u"Label");
    ASSERT_EQ(Collect().size(), 1u);
    for (bool fading : {true, false}) {
        symbol->m_fading = fading;
        ILabelItem* label = Slots()[0];
        label->m_fadeInTime = -1;
        label->m_fadeOutTime = -1;
        ASSERT_TRUE(Prepare(label));
        ASSERT_FALSE(m_labeller->GetCommands().empty());
        const uint32 alpha = m_labeller->GetCommands().back().m_textState.m_color.value >> 24;
        if (fading) {
            EXPECT_LT(alpha, 255u) << "a new fading label starts faint";
        } else {
            EXPECT_EQ(alpha, 255u);
            EXPECT_EQ(label->m_fadeInTime, 0);
            EXPECT_EQ(label->m_fadeOutTime, 0);
        }
    }
}

TEST_F(SymbolLabelsTest, AProviderThatHandlesTheSymbolGetsOnlyTheIconSize)
{
    pz::shared_ptr<ExceptionProvider> provider = pz::make_shared<ExceptionProvider>();
    provider->Init(6, 2);
    MakeLayer(CLayerSymbol::ProduceLabelsCollector(), provider);
    Add(u"Label");
    ASSERT_EQ(Collect().size(), 1u);
    CSymbolLabel* label = static_cast<CSymbolLabel*>(Slots()[0]);
    EXPECT_TRUE(Prepare(label));
    EXPECT_EQ(label->m_iconSize, 60) << "the larger size times the pixel ratio";
    EXPECT_TRUE(m_labeller->GetCommands().empty());
    EXPECT_TRUE(m_labeller->GetTopCommands().empty());
    EXPECT_EQ(provider->m_kinds, std::vector<uint32>{1u});
    provider->m_handle = false;
    EXPECT_TRUE(Prepare(label));
    EXPECT_FALSE(m_labeller->GetCommands().empty());
}

TEST_F(SymbolLabelsTest, AFailedPlacementForgetsTheTextPosition)
{
    Add(u"Label");
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Slots()[0];
    ASSERT_TRUE(Prepare(label));
    label->m_lastTextPosition = 4;
    EXPECT_FALSE(Prepare(label, true));
    EXPECT_EQ(label->m_lastTextPosition, 0);
}

TEST_F(SymbolLabelsTest, TheSymbolDecidesWhetherTheSameTextNearbyIsRefused)
{
    pz::shared_ptr<TestSymbol> symbol = Add(u"Label");
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Slots()[0];
    ASSERT_TRUE(Prepare(label));
    EXPECT_TRUE(Prepare(label)) << "the symbol allows it";
    symbol->m_sameTextTest = true;
    EXPECT_FALSE(Prepare(label)) << "shown at this place already";
}

// The provider-grouped collector makes the counting label of the same slots.
TEST_F(SymbolLabelsTest, TheProviderGroupCollectorMakesCountingLabels)
{
    MakeLayer(CLayerSymbolGroupDS::ProduceLabelsCollector());
    pz::shared_ptr<TestSymbol> symbol = Add(u"Label");
    ASSERT_EQ(Collect().size(), 1u);
    ASSERT_NE(dynamic_cast<CSymbolGroupDSLabel*>(Slots()[0]), nullptr);
    ILabelItem* label = Slots()[0];
    ASSERT_TRUE(Prepare(label));
    const size_t plain = m_labeller->GetCommands().size() + m_labeller->GetTopCommands().size() +
                         m_labeller->GetLateCommands().size();
    for (uint32 count : {0u, 1u, 3u}) {
        symbol->m_count = count;
        m_labeller->GetLateCommands().clear();
        ASSERT_TRUE(Prepare(label)) << count;
        const size_t all = m_labeller->GetCommands().size() + m_labeller->GetTopCommands().size() +
                           m_labeller->GetLateCommands().size();
        if (count > 1)
            EXPECT_GT(all, plain) << count;
        else
            EXPECT_EQ(all, plain) << count;
    }
}

// On a 3D map a counting label whose point lies beyond the ground seen at its pixel is hidden
// before any placement is tried, so it keeps its remembered text position; on the ground it shows.
TEST_F(SymbolLabelsTest, OnA3DMapACountingLabelBehindTheGroundIsHidden)
{
    m_state->Init(nullptr, m_view.get());
    TerrainWithHole terrain;
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), &terrain, true);
    MakeLayer(CLayerSymbolGroupDS::ProduceLabelsCollector());
    Add(u"Label")->m_count = 3;
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Slots()[0];
    const pz::Vec3<double> ground = label->m_point3D;
    EXPECT_TRUE(Prepare(label));
    // The same pixel, a fifth farther from the eye than the ground.
    const pz::Vec3<double> eye = m_camera->GetPosition();
    label->m_point3D = eye + (ground - eye) * 1.2;
    label->m_lastTextPosition = 4;
    EXPECT_FALSE(PrepareInPlace(label));
    EXPECT_EQ(label->m_lastTextPosition, 4);
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), nullptr, false);
    EXPECT_TRUE(PrepareInPlace(label)) << "no depth test on a flat map";
}

} // namespace SymbolLabelCollector_test
} // namespace
