// Symbol groups: symbols whose squares meet within the margin form one group headed by the
// earlier; groups persist while clear of earlier groups and while their head exists; head ids,
// the count bubble, the assertion for a head without text and the layer's provider ids.
#include <Sphere/Labels/SymbolGroupLabel.h>
#include <Sphere/Labels/SymbolGroupLabelCollector.h>

#include <Sphere/IconData.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/SymbolLabelsFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace SymbolGroupLabelCollector_test {

using qortest::TestSymbol;

// Icon side 5.2917 mm: 20 pixels at 96 DPI.
constexpr double kIconMillimetres = 20 * 25.4 / 96;
const pz::Vec2<int> kCentre(1000, 2000);
constexpr unsigned int kStyleIconId = 31;

// Fixture that runs the collector over one tile of symbols. Tests place symbols by screen pixel,
// call Group() once per simulated frame and read the resulting groups from the labeller.
class SymbolGroupsTest : public qortest::SymbolLabelsTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only returns from that function, so it is checked
        // before the style, state and camera are used.
        SymbolLabelsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_style.Child(20).Child(59).Child(37).Child(0).Double(55, kIconMillimetres);
        // The style's own icon, so that a group hiding its text still shows something.
        static_cast<qortest::BlobStyleNode&>(m_icons.Child(kStyleIconId))
            .Binary(59, qortest::PngIconBytes(3, 2, 0xFF00FF00u));
        // IconData gets the raw address of the icon tree, so the state must let go of it before
        // m_pIcons is destroyed; TearDown keeps that order.
        m_state->GetIconDataContainer() = pz::make_shared<IconData>(&m_icons);
        m_style.Child(20).Child(41).Child(42).Child(0).UInt32(56, kStyleIconId);
        m_provider = qortest::StashProvider::Make(6, 2);
        MakeLayer(CLayerSymbolGroup::ProduceLabelsCollector(), m_provider, ELayer::Group);
        // Looking straight down at kCentre puts the head symbol in view and lets RightBy turn map
        // offsets into pixel distances from it.
        ASSERT_TRUE(qortest::LookDownAt(*m_camera, *m_view, m_globe->TransformShiftedToCartesian(kCentre)));
    }
    // The state may be null here when SetUp stopped early, hence the test before its icon
    // container is cleared.
    void TearDown() override
    {
        m_provider = pz::shared_ptr<qortest::StashProvider>();
        if (m_state)
            m_state->GetIconDataContainer() = pz::shared_ptr<IconData>();
        m_pIcons.reset(); // before the platform stops
        SymbolLabelsTest::TearDown();
    }
    // Replaces the labeller, which also drops the groups of the earlier one, so each resolution
    // starts without persisted groups.
    void UseDpi(int dpi)
    {
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, dpi, 1);
    }
    int ScreenX(pz::Vec2<int> position)
    {
        return int(m_view->TransformToScreen(m_globe->TransformShiftedToCartesian(position), nullptr).x);
    }
    // A position whose truncated screen x lies dx pixels right of the centre's.
    pz::Vec2<int> RightBy(int dx)
    {
        // Binary search for the smallest map offset that reaches dx pixels. It relies on screen x
        // not decreasing as map x grows. The final check fails if the search ends on another
        // pixel, for example when dx is beyond the search range.
        const int base = ScreenX(kCentre);
        int low = 0, high = 1 << 28;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (ScreenX(pz::Vec2<int>(kCentre.x + mid, kCentre.y)) - base >= dx)
                high = mid;
            else
                low = mid + 1;
        }
        const pz::Vec2<int> p(kCentre.x + low, kCentre.y);
        EXPECT_EQ(ScreenX(p) - base, dx);
        return p;
    }
    pz::shared_ptr<TestSymbol> AddAt(const char16_t* text, pz::Vec2<int> p)
    {
        pz::shared_ptr<TestSymbol> s = Add(text);
        s->m_pos = p;
        return s;
    }
    // One frame of grouping: prepare, collect the tile's symbols, then finish. The result refers
    // to the labeller's live list, so a test that compares frames copies the shared pointers
    // before calling this again.
    pz::deque<pz::shared_ptr<IGroupLabel>>& Group()
    {
        m_labeller->PrepareUpdate();
        pz::shared_ptr<dp::ITile> tile = m_tile;
        m_collector->CullAndCollectLabels(m_component, m_view.get(), m_labeller.get(), tile, m_layer.get(), false);
        m_collector->FinishCollecting(m_layer.get(), m_labeller.get(), m_view.get(), m_camera.get());
        return m_labeller->GetGroups();
    }
    // Writes each group as head text, plus sign and child count, in list order: A with one child
    // gives "A+1". The count is a single character, so this suits at most nine children.
    std::vector<std::u16string> Heads()
    {
        std::vector<std::u16string> texts;
        for (const pz::shared_ptr<IGroupLabel>& g : m_labeller->GetGroups())
            texts.push_back(std::u16string(g->m_text.GetString()) + u"+" + std::u16string(1, char16_t('0' + g->GetChildsCount())));
        return texts;
    }

    pz::shared_ptr<qortest::StashProvider> m_provider;
    // Held by pointer so that TearDown can destroy it while the platform still runs; a plain
    // member would live until the fixture's destructor. It must be declared before m_icons, whose
    // initialiser dereferences it.
    std::unique_ptr<qortest::BlobStyleNode> m_pIcons{new qortest::BlobStyleNode()};
    qortest::BlobStyleNode& m_icons = *m_pIcons;
};

// The margin is (int)(dpi / 25.4 + 0.5) + 2: a square grown by it meets the other's or not.
TEST_F(SymbolGroupsTest, SquaresMeetWithinTheMargin)
{
    struct Case {
        int dpi;
        int extra; // pixels beyond side + margin
        std::vector<std::u16string> heads;
    };
    // At 96 DPI the side is 20 and the margin 4 + 2 = 6, so the limit is 26: B joins at 24 pixels
    // and stands alone at 28. At 200 DPI the icon rounds to 42 and the margin is 8 + 2 = 10, so
    // the limit is 52 and B is tried at 50 and 54.
    const Case cases[] = {{96, -2, {u"A+1"}}, {96, 2, {u"A+0", u"B+0"}},
                          {200, -2, {u"A+1"}}, {200, 2, {u"A+0", u"B+0"}}};
    for (const Case& c : cases) {
        UseDpi(c.dpi);
        const int icon = int(std::round(kIconMillimetres * c.dpi / 25.4));
        // Integer halving before doubling makes the side even, so an icon of 25 pixels would give
        // a square of 24.
        const int side = 2 * (icon / 2);
        const int margin = int(float(c.dpi) / 25.4f + 0.5f) + 2;
        // The tile is shared by all cases, so the symbols of the previous one must go first.
        m_tile->m_items.clear();
        AddAt(u"A", kCentre);
        AddAt(u"B", RightBy(side + margin + c.extra));
        Group();
        EXPECT_EQ(Heads(), c.heads) << "dpi " << c.dpi << " extra " << c.extra;
    }
}

TEST_F(SymbolGroupsTest, AGroupPersistsWithItsChildrenRebuiltAndShowsItsCount)
{
    AddAt(u"A", kCentre);
    AddAt(u"B", RightBy(10));
    ASSERT_EQ(Group().size(), 1u);
    const pz::shared_ptr<IGroupLabel> group = m_labeller->GetGroups()[0];
    EXPECT_EQ(group->GetHeadId(), 1);
    EXPECT_EQ(group->m_layerId, 44u);
    EXPECT_EQ(group->GetIconSize(), 20);
    EXPECT_EQ(group->GetPos2D(), kCentre);
    ASSERT_EQ(Group().size(), 1u);
    EXPECT_EQ(m_labeller->GetGroups()[0], group) << "the same object";
    EXPECT_EQ(Heads(), (std::vector<std::u16string>{u"A+1"})) << "children found again, not added twice";

    // The bubble counts the head as well as its children, so A with one child shows "2". Both
    // command lists are searched, and a null text is stored as an empty string because a string
    // can't be built from null.
    ASSERT_TRUE(group->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), nullptr));
    std::vector<std::u16string> texts;
    for (const RenderCommand& c : m_labeller->GetTopCommands())
        texts.push_back(c.m_text.GetString() ? c.m_text.GetString() : u"");
    for (const RenderCommand& c : m_labeller->GetCommands())
        texts.push_back(c.m_text.GetString() ? c.m_text.GetString() : u"");
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"2"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), u"A"), texts.end()) << "a group hides its text";
}

TEST_F(SymbolGroupsTest, AGroupWhoseHeadWentIsDeleted)
{
    AddAt(u"A", kCentre);
    AddAt(u"B", RightBy(10));
    ASSERT_EQ(Group().size(), 1u);
    // Holding the old group keeps its address in use, so the later inequality can't be upset by a
    // new group allocated in the same place.
    const pz::shared_ptr<IGroupLabel> group = m_labeller->GetGroups()[0];
    // The pointer returned by AddAt was dropped, so the test keeps no hold on A. The group expires
    // at once, before the next frame, and B then heads a new group without children.
    m_tile->m_items.erase(m_tile->m_items.begin());
    EXPECT_TRUE(group->IsExpired());
    EXPECT_EQ(group->GetTileObject(), nullptr);
    EXPECT_FALSE(group->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), nullptr));
    ASSERT_EQ(Group().size(), 1u);
    EXPECT_NE(m_labeller->GetGroups()[0], group);
    EXPECT_EQ(Heads(), (std::vector<std::u16string>{u"B+0"}));
}

TEST_F(SymbolGroupsTest, AGroupOverlappingAnEarlierOneIsDeletedAndItsSymbolRegrouped)
{
    AddAt(u"A", kCentre);
    AddAt(u"C", RightBy(200));
    ASSERT_EQ(Group().size(), 2u);
    const pz::shared_ptr<IGroupLabel> first = m_labeller->GetGroups()[0];
    const pz::shared_ptr<IGroupLabel> second = m_labeller->GetGroups()[1];
    EXPECT_EQ(second->GetHeadId(), 2);
    // Only the group's stored point moves; C itself stays 200 pixels away. The old group is
    // therefore dropped for overlapping A's, and C heads a new one in the same frame.
    second->m_point3D = first->m_point3D; // last frame's point, over the earlier group
    ASSERT_EQ(Group().size(), 2u);
    EXPECT_EQ(m_labeller->GetGroups()[0], first);
    EXPECT_NE(m_labeller->GetGroups()[1], second);
    EXPECT_EQ(Heads(), (std::vector<std::u16string>{u"A+0", u"C+0"}));
}

// With a group deleted between two others, a symbol next to the last one still joins it.
TEST_F(SymbolGroupsTest, ASymbolJoinsItsGroupPastADeletedOne)
{
    AddAt(u"A", kCentre);
    AddAt(u"B", RightBy(200));
    AddAt(u"C", RightBy(400));
    ASSERT_EQ(Group().size(), 3u);
    const pz::shared_ptr<IGroupLabel> c = m_labeller->GetGroups()[2];
    // Moving B's group onto A's removes it, and C's group shifts from index 2 to 1. D, 10 pixels
    // from C, must still be counted there, while B heads a new group at the end of the list.
    m_labeller->GetGroups()[1]->m_point3D = m_labeller->GetGroups()[0]->m_point3D;
    AddAt(u"D", RightBy(410));
    ASSERT_EQ(Group().size(), 3u);
    EXPECT_EQ(m_labeller->GetGroups()[1], c);
    EXPECT_EQ(Heads(), (std::vector<std::u16string>{u"A+0", u"C+1", u"B+0"}));
}

TEST_F(SymbolGroupsTest, HeadIdsFollowTheListAndRestartWithNoGroups)
{
    AddAt(u"A", kCentre);
    AddAt(u"C", RightBy(200));
    Group();
    // Ids 1 and 2 were in use before the removal; continuing from them would give 3, 4, 5 instead
    // of 1, 2, 3.
    m_labeller->RemoveGroups();
    AddAt(u"D", RightBy(400));
    ASSERT_EQ(Group().size(), 3u);
    std::vector<int> ids;
    for (const pz::shared_ptr<IGroupLabel>& g : m_labeller->GetGroups())
        ids.push_back(g->GetHeadId());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

TEST_F(SymbolGroupsTest, AHeadWithoutTextLogsTheAssertion)
{
    AddAt(u"A", kCentre)->m_noText = true;
    // The capture must be in place before grouping, since the assertion is logged while the group
    // is made. The group is still created, with an empty text.
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(Group().size(), 1u);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pszStr != nullptr"), std::string::npos) << lines[0];
    EXPECT_TRUE(m_labeller->GetGroups()[0]->m_text.IsEmpty());
}

TEST_F(SymbolGroupsTest, OutsideTheZoomRangeNothingIsGrouped)
{
    AddAt(u"A", kCentre);
    m_state->SetMapZoomRange(9);
    EXPECT_TRUE(Group().empty());
    // The same symbol is grouped once the zoom changes, which shows that the empty result at 9
    // came from the zoom and not from the tile.
    m_state->SetMapZoomRange(17);
    EXPECT_EQ(Group().size(), 1u);
}

TEST_F(SymbolGroupsTest, ProviderIdsComeFromTheLayersStash)
{
    AddAt(u"A", kCentre);
    ASSERT_EQ(Group().size(), 1u);
    const pz::shared_ptr<IGroupLabel> group = m_labeller->GetGroups()[0];
    EXPECT_EQ(group->GetDataProviderID(), 6);
    EXPECT_EQ(group->GetDataParamId(), 2);
    EXPECT_FALSE(group->IsExpired());
    // Dropping the layer expires the group although its symbol is still in the tile: both ids fall
    // back to -1 and rendering is refused.
    m_layer = pz::shared_ptr<IRenderLayer>();
    EXPECT_EQ(group->GetDataProviderID(), -1);
    EXPECT_EQ(group->GetDataParamId(), -1);
    EXPECT_TRUE(group->IsExpired());
    EXPECT_FALSE(group->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), nullptr));
}

} // namespace SymbolGroupLabelCollector_test
} // namespace
