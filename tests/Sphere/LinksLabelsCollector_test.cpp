// Street labels over hand-filled link tiles: which links are handed over or hidden, the slots they
// keep across passes and style changes, the attributes the filters see, and the repeat candidates
// a long road gets.
#include <Sphere/Labels/LinksLabelsCollector.h>

#include <DBReader/DrawLink.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/StreetLabel.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/SphereViewState.h>
#include <support/BareComponent.h>
#include <support/LabelScreen.h>
#include <support/LinkProviderTestSupport.h>
#include <support/MapSchemeFixture.h>
#include <support/StreetLabelsFixture.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {
namespace LinksLabelsCollector_test {

using qortest::HandLink;
using qortest::LinksLabelsTest;
// Passed as the third argument of Link; the two non-master cases pass 0 instead.
constexpr uint32 kMaster = qortest::kMasterLink;


// A link that qualified once and then fails a test keeps its label, hidden (rank 0); one whose
// names give no street name leaves its slot as it was.
TEST_F(LinksLabelsTest, HiddenOrUntouchedByTheLinksTests)
{
    enum Outcome { eHidden, eUntouched, eHanded };
    struct Case {
        const char* what;
        // The link is built inside the loop, after the first pass, and receives the name index of
        // "Main St,1A68"; cases that need other names ignore the argument.
        std::function<HandLink(uint32 name)> link;
        bool filterRejects;
        Outcome outcome; // hidden: rank 0; untouched: not handed, rank kept; handed: handed, rank kept
        bool farSide = false;  // collected with the visibility test, the camera over the far side
        int tileLevel = 12;    // of the component
    };
    // Both names are made before the table because the lambdas capture their indices by value.
    const uint32 numberOnly = Name(u"1A68"), empty = Name(u"");
    const Case cases[] = {
        {"non-master copy in a level-12 tile", [](uint32 n) { return Link(3, n, 0); }, false, eHidden},
        {"non-master copy in a level-11 tile", [](uint32 n) { return Link(3, n, 0); }, false, eHanded, false, 11},
        {"no names", [](uint32) { return Link(3, 0xFFFFFFFFu); }, false, eHidden},
        {"filtered out", [](uint32 n) { return Link(3, n); }, true, eHidden},
        {"outside the view", [](uint32 n) { return Link(3, n); }, false, eHidden, true},
        {"no vertices", [](uint32 n) { return Link(3, n, kMaster, {}); }, false, eHidden},
        {"10 units at s = 0.5 is 5, below 8", [](uint32 n) { return Link(3, n, kMaster, {{0, 0}, {10, 0}}); }, false,
         eHidden},
        {"road numbers only", [numberOnly](uint32) { return Link(3, numberOnly); }, false, eUntouched},
        {"an empty name list", [empty](uint32) { return Link(3, empty); }, false, eUntouched},
    };
    // The road number must not reach the label: the first pass expects the text "Main St" from
    // this pair.
    const uint32 main = Name(u"Main St,1A68");
    Group(3);
    // Saved because the far-side case moves the camera; each round puts it back so that the next
    // one starts from the same view.
    const pz::Vec3<double> home = m_camera->GetPosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First pass: a good link makes the label; the second sees the tile with the case's link.
        Load({Link(3, main)});
        ASSERT_EQ(Collect().size(), 1u);
        ILabelItem* label = Entry()->m_labels[0];
        ASSERT_TRUE(label);
        EXPECT_EQ(std::u16string(label->m_text.GetPtr()), u"Main St");
        // Any non-zero rank would do. It tells a label that was hidden (0) from one that was left
        // alone (still 7), which the count of handed labels cannot do.
        label->m_placementRank = 7;
        // Holds a reference to the first pass's tile while the fixture loads the next one.
        pz::shared_ptr<dp::ITile> keep = m_tile;
        pz::shared_ptr<IGraphicComponent> component = m_component;
        Load({c.link(main)});
        // Load sets up a component of its own, so the first one is put back afterwards. The second
        // pass then sees a new tile through the old component, and the same label pointer can be
        // expected in slot 0.
        m_component = component;
        // The component's tile id is the ancestor of the provider tile at the case's level. That
        // level alone separates the first two cases: the same non-master link is hidden at 12 and
        // handed over at 11.
        m_component->m_tileId = qttools::TTileIdOps64::BuildParentId64(qortest::ProviderTileId(qortest::kStreetGrid),
                                                                       c.tileLevel);
        m_layer->m_filtered = c.filterRejects;
        // Rejects everything, but counts only while m_filtered is set: the level-11 case is handed
        // over in spite of this answer.
        m_layer->m_answer = [](const TFilterAttributes&) { return false; };
        if (c.farSide) {
            // Over the far side of the globe, 3,000 m up.
            pz::Vec3<double> far = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(180.0, 0.0));
            // Positions are in units of the globe's radius, so 3,000 m up is a length of about
            // 1.00047.
            far.SetLength(1 + 3000.0 / 6371000.0);
            ASSERT_TRUE(m_camera->SetPosition(far, false));
            // The view has to be recomputed after the camera moves, otherwise the visibility check
            // below would still use the old view.
            ASSERT_TRUE(m_view->ComputeCamera());
            // The link lies outside this view.
            ASSERT_FALSE(m_state->IsEnvelopeVisible((unsigned long)(m_tile->m_id),
                                                   static_cast<dp::CLinkDataProvider::CLinkTile&>(*m_tile)
                                                       .GetLinks()[0]
                                                       .GetEnvelope(),
                                                   m_view.get()));
        }
        // False, for the far-side case, turns the visibility test on; the other cases pass true
        // and go without it.
        const std::size_t handed = Collect(!c.farSide).size();
        EXPECT_EQ(handed, c.outcome == eHanded ? 1u : 0u);
        EXPECT_EQ(Entry()->m_labels[0], label);
        EXPECT_EQ(label->m_placementRank, c.outcome == eHidden ? 0 : 7);
        ASSERT_TRUE(m_camera->SetPosition(home, false));
        ASSERT_TRUE(m_view->ComputeCamera());
        m_layer->m_filtered = false;
        // A fresh labeller for each case keeps labels placed in one round from affecting the next.
        // The layer holds the address of the old one until it is set again below, so nothing may
        // collect in between.
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
        m_layer->m_labeller = m_labeller.get();
        m_component = pz::shared_ptr<IGraphicComponent>();
    }
}

TEST_F(LinksLabelsTest, SlotsOfTheSecondGroupFollowTheFirstAndZoomLimits)
{
    const uint32 a = Name(u"Alpha"), b = Name(u"Beta");
    Group(3, 12); // outside its zoom range at 10
    Group(5);
    // Slots are counted group by group, not in tile order: the two links of the first group own
    // slots 0 and 1 even while it is out of zoom range, so the link in the middle of the tile
    // lands in slot 2.
    Load({Link(3, a), Link(5, b), Link(3, a)});
    const std::vector<ILabelItem*> handed = Collect();
    ASSERT_EQ(Entry()->m_labels.size(), 3u);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(Entry()->m_labels[0], nullptr);
    EXPECT_EQ(Entry()->m_labels[1], nullptr);
    EXPECT_EQ(Entry()->m_labels[2], handed[0]);
    EXPECT_EQ(handed[0]->m_layerId, 45u);

    // A maximum zoom of 0 reads as 17.
    m_styles.clear();
    // Styles and groups are cleared together so that the group added next is the only one left.
    m_groups.clear();
    Group(5, 0, 0);
    // The upper limit is inclusive: the label is still handed over at 17 and gone at 18.
    m_state->SetMapZoomRange(17);
    EXPECT_EQ(Collect().size(), 1u);
    m_state->SetMapZoomRange(18);
    EXPECT_TRUE(Collect().empty());
}

// A style change that selects more links than the entry was made for grows the entry, so the
// second group's slots are inside it.
TEST_F(LinksLabelsTest, StyleChangeThatAddsLinksGrowsTheSlots)
{
    const uint32 a = Name(u"Alpha"), b = Name(u"Beta");
    Group(3);
    Load({Link(3, a), Link(5, b)});
    ASSERT_EQ(Collect().size(), 1u);
    // The second link takes no slot yet, because no group selects it.
    ASSERT_EQ(Entry()->m_labels.size(), 1u);
    Group(5);
    EXPECT_EQ(Collect().size(), 2u);
    ASSERT_EQ(Entry()->m_labels.size(), 2u);
    EXPECT_NE(Entry()->m_labels[1], nullptr);
}

// The attribute's value; a kind of no payload when it is missing.
KeyContainer Value(const TFilterAttributes& attributes, const char16_t* name)
{
    // The map is const, and a lookup with find adds no entry for a missing name.
    const auto found = attributes.find(pz::StringW(name));
    return found == attributes.end() ? KeyContainer::OfKind(99) : found->second;
}

TEST_F(LinksLabelsTest, FilterAttributesOfALink)
{
    // The Name attribute is expected to be "Main St": the road number in front is skipped and the
    // later street name is not used.
    const uint32 main = Name(u"1A68,Main St,Side St");
    Group(3);
    HandLink link = Link(3, main, kMaster | DBReader::eDrawLinkTunnel | DBReader::eDrawLinkBridge |
                                      DBReader::eDrawLinkOneWayToFrom);
    // The second link has no names, so Collect drops it before the filter is asked; it serves the
    // direct CheckFilter call at the end.
    Load({link, Link(3, 0xFFFFFFFFu)});
    auto* links = static_cast<dp::CLinkDataProvider::CLinkTile*>(m_tile.get());
    // GetLinks gives read-only links, so lane count and country are patched in the loaded tile,
    // before the collector reads them.
    const_cast<DBReader::TDrawLink&>(links->GetLinks()[0].m_drawLink).m_ucLanesCount = 3;
    const_cast<DBReader::TDrawLink&>(links->GetLinks()[0].m_drawLink).m_ucCountryId = 1;
    m_layer->m_filtered = true;
    ASSERT_EQ(Collect().size(), 1u);
    ASSERT_EQ(m_layer->m_asked.size(), 1u);
    EXPECT_TRUE(m_layer->m_lockHeld[0]);
    const TFilterAttributes& got = m_layer->m_asked[0];
    // The comparison depends on order, and the master flag must add no class of its own.
    const std::vector<std::u16string> expected = {u"Bridge", u"Oneway", u"Tunnel"};
    std::vector<std::u16string> classes;
    // Kept in a named variable so that the texts outlive the loop header; a temporary could be
    // gone before the loop body runs.
    const KeyContainer classValue = Value(got, u"Class");
    for (const pz::StringW& s : classValue.GetTexts())
        classes.push_back(s.GetPtr());
    EXPECT_EQ(classes, expected);
    EXPECT_EQ(Value(got, u"Lanes count").GetInteger(), 3);
    EXPECT_EQ(std::u16string(Value(got, u"Country ISO Code").GetText().GetPtr()), u"DEU");
    EXPECT_EQ(std::u16string(Value(got, u"Name").GetText().GetPtr()), u"Main St");

    pz::shared_ptr<dp::ITile> tile = m_tile;
    // Asks about link 1 directly. The collector's m_filterValues still holds the values of link 0,
    // so this shows that its classes and name do not leak into the next link.
    EXPECT_TRUE(m_collector->CheckFilter(tile, 1, m_styles[0], m_layer.get()));
    EXPECT_TRUE(Value(m_collector->m_filterValues, u"Class").GetTexts().empty());
    EXPECT_EQ(m_collector->m_filterValues.count(pz::StringW(u"Name")), 0u);
}

TEST(StreetDistance, IntegerEstimate)
{
    struct Case {
        pz::Vec2<int> a, b;
        int d;
    };
    // The exact integers are pinned, not a tolerance. Offsets (24, 8) and (40, 40) are really
    // about 25.3 and 56.6 long, against estimates of 25 and 55.
    const Case cases[] = {
        {{0, 0}, {10, 0}, 10}, {{0, 0}, {0, -24}, 24}, {{5, 5}, {29, 13}, 25}, {{0, 0}, {40, 40}, 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinksLabelsCollector::ApproxDistance(c.a, c.b), c.d) << c.b.x << "," << c.b.y;
}

class StreetCandidates : public qortest::PlatformTest {};

// Candidates of one piece of length L after earlier pieces of total length o.
TEST_F(StreetCandidates, RepeatsByLengthOverSpacing)
{
    struct Case {
        float ratio;
        int repeat;
    };
    // The count is the largest power of two not above the ratio, less one, halved first: 3.9 gives
    // 2 / 2 = 1, while 4.0 gives 3.
    const Case cases[] = {{1.9f, 0}, {3.9f, 1}, {4.0f, 3}, {8.0f, 7}, {15.9f, 7}, {16.0f, 15}, {40000.0f, 16383}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(CStreetLabel::RepeatCount(c.ratio), c.repeat);
        // The first piece is 30 long at a spacing of 10, a ratio of 3, so it gets one candidate in
        // every case.
        const float spacing = 10.0f, first = 30.0f, length = c.ratio * spacing, width = 2.0f;
        CStreetLabel label(nullptr, u"Ab", nullptr);
        label.m_textWidth = width;
        label.m_screenPoints.push_back(pz::Vec2<float>(0, 0));
        label.m_screenPoints.push_back(pz::Vec2<float>(first, 0));
        label.m_screenPoints.push_back(pz::Vec2<float>(first, length));
        label.m_segments.resize(2);
        // The pieces share the corner point: the first ends at index 1 and the second runs from
        // there to index 2.
        label.m_segments[0].m_lastIndex = 1;
        label.m_segments[1].m_lastIndex = 2;
        ASSERT_TRUE(label.ComputeStreetCandidates(spacing));
        EXPECT_EQ(label.m_segments[1].m_repeat, c.repeat);
        EXPECT_EQ(label.m_segments[1].m_firstPosition, label.m_segments[0].m_repeat == 0 ? 1 : label.m_segments[0].m_repeat);
        const std::size_t before = label.m_segments[1].m_firstPosition;
        // A repeat count of 0 still yields one candidate, in the middle of the piece.
        ASSERT_EQ(label.m_positions.size() - before, std::size_t(std::max(c.repeat, 1)));
        const float L = float(label.m_segments[1].m_length);
        if (c.repeat <= 1) {
            EXPECT_FLOAT_EQ(label.m_positions[before], first + 0.5f * L);
        } else {
            // Works out to L / repeat. For ratio 4, L is 40 and repeat 3, so s is about 13.33: the
            // first candidate lies at 36.67 and the third at 63.33, measured from the start of the
            // road.
            const float s = (L - float(c.repeat) * width) / float(c.repeat) + width;
            EXPECT_FLOAT_EQ(label.m_positions[before], first + 0.5f * s);
            // Repeat is at least 3 in this branch, so the third position exists; the 16383 case is
            // left out of this check.
            if (c.repeat < 100) {
                EXPECT_NEAR(label.m_positions[before + 2], first + 2.5f * s, 1e-3f);
            }
        }
    }
}

} // namespace LinksLabelsCollector_test
} // namespace
