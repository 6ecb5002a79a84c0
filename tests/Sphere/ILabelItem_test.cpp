// Label item defaults, the flag-keeping reset, the icon-box hit test in both anchor modes, group
// children, and when a component's labels count as expired.
#include <Sphere/Labels/ILabelItem.h>
#include <support/BareComponent.h>
#include <support/DataProviderTestSupport.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <thread>

namespace {
namespace ILabelItem_test {

using ILabelItemTest = qortest::PlatformTest;

// The least a group label needs to be instantiated. It also counts how often the text rectangle is
// read, so a test can tell a skipped check from one that found nothing.
class Label : public IGroupLabel {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    bool IsExpired() const override { return false; }
    int GetDataProviderID() override { return 0; }
    int GetDataParamId() override { return 0; }
    pz::Envelope<int> GetTextRectangle() const override
    {
        ++textReads;
        return ISelectableLabel::GetTextRectangle();
    }
    // Mutable because the counting happens inside a const getter.
    mutable int textReads = 0;
};

pz::Envelope<int> Rect(int l, int t, int r, int b) { return pz::Envelope<int>(l, t, r, b, false); }

// The reset sets bits 3 to 5 of the flags to the value 1 and leaves the other five bits alone.
TEST_F(ILabelItemTest, DefaultsAndResetKeepingTheOtherFlags)
{
    Label label;
    EXPECT_EQ(-1, label.m_fadeOutTime);
    EXPECT_EQ(-1, label.m_fadeInTime);
    EXPECT_EQ(-1, label.m_textSize);
    // All bits set marks a label without a layer, so 0 remains usable as a layer id.
    EXPECT_EQ(0xFFFFFFFFu, label.m_layerId);
    EXPECT_EQ(0, label.m_placementRank);
    EXPECT_FALSE(label.IsSelectable());
    EXPECT_EQ(1.0f, label.GetIconAspectRatio().first);
    EXPECT_EQ(Rect(0, 0, 0, 0), label.GetTextRectangle());

    // Each result is (before & 0xC7) | 0x08. For 0xFF that is 0xC7 | 0x08 = 0xCF; for 0x28 the old
    // bits are cleared first, leaving 0x08. Merely or-ing in 0x08 would leave 0x28 and fail.
    struct Case {
        uint8 before, after;
    } cases[] = {{0x00, 0x08}, {0x08, 0x08}, {0x38, 0x08}, {0xC7, 0xCF}, {0xFF, 0xCF}, {0x28, 0x08}};
    for (const Case& c : cases) {
        label.m_flags = c.before;
        label.m_point3D = pz::Vec3<double>(0.1, 0.2, 0.3);
        label.ResetLabel();
        // Cast to int so that the failure message shows a number and not a character.
        EXPECT_EQ(c.after, label.m_flags) << int(c.before);
        // The position state is read from those bits: 0x08 >> 3 = 1.
        EXPECT_EQ(1, label.GetPositionState());
        EXPECT_EQ(0.0, label.m_point3D.x + label.m_point3D.y + label.m_point3D.z);
    }
}

// The cases come mostly in pairs one unit apart, the last rectangle that hits and the first that
// misses. An error of one in the rounding or in the closed comparison therefore shows.
TEST_F(ILabelItemTest, IconBoxHitTestInBothAnchorModes)
{
    // Icon 10 px at factor 1.25: h = round(12.5) x 32 = 13 x 32 = 416 units.
    const int lat80 = 80 * 3200000;
    // 12.5 is an exact half and has to go up to 13. Rounded to 12 it would give a half width of 12
    // x 32 / 2 = 192, and the box round x = 1000 would end at 1192, missing the case at 1208.
    // Flags 2 and 4 both select the mode above the anchor.
    struct Case {
        const char* name;
        int px, py;
        uint8 flags;
        pz::Envelope<int> map;
        bool hit;
    } cases[] = {
        // centred: k = 208, at the equator v = 208
        {"centred, right edge touching", 1000, 0, 0, Rect(1208, -5, 1300, 5), true},
        {"centred, one past", 1000, 0, 0, Rect(1209, -5, 1300, 5), false},
        {"centred, top edge", 1000, 0, 0, Rect(990, -300, 1010, -208), true},
        {"centred, above it", 1000, 0, 0, Rect(990, -300, 1010, -209), false},
        // at 80 degrees the factor is 0.34: v = round(208 x 0.34) = 71
        {"centred at 80 degrees reaches 71", 0, lat80, 0, Rect(-5, lat80 + 71, 5, lat80 + 90), true},
        {"centred at 80 degrees not 72", 0, lat80, 0, Rect(-5, lat80 + 72, 5, lat80 + 90), false},
        // above the anchor: x within +-208, y from py to py + round(416 x 1) = 416
        {"above, top", 1000, 0, 2, Rect(990, 416, 1010, 500), true},
        {"above, past the top", 1000, 0, 2, Rect(990, 417, 1010, 500), false},
        {"above, nothing below the anchor", 1000, 0, 2, Rect(990, -50, 1010, -1), false},
        {"above at 80 degrees: round(416 x 0.34) = 141", 0, lat80, 4, Rect(-5, lat80 + 141, 5, lat80 + 150), true},
        {"above at 80 degrees, 142", 0, lat80, 4, Rect(-5, lat80 + 142, 5, lat80 + 150), false},
    };
    for (const Case& c : cases) {
        Label label;
        label.m_iconSize = 10;
        label.m_position = pz::Vec2<int>(c.px, c.py);
        label.m_flags = c.flags;
        // The all-zero screen rectangle leaves the text rectangle out, so the icon box alone
        // decides.
        EXPECT_EQ(c.hit, label.IsSelected(Rect(0, 0, 0, 0), c.map, 1.25f)) << c.name;
    }
}

TEST_F(ILabelItemTest, TextRectangleOnlyWithAScreenRect)
{
    Label label;
    label.m_iconSize = 10;
    label.m_textRect = Rect(100, 100, 150, 120);
    // The icon box does not reach this map rectangle, so a hit below can come only from the text
    // rectangle.
    const pz::Envelope<int> farMap = Rect(1 << 20, 1 << 20, (1 << 20) + 5, (1 << 20) + 5);
    EXPECT_FALSE(label.IsSelected(Rect(0, 0, 0, 0), farMap, 1.0f));
    EXPECT_EQ(0, label.textReads) << "an all-zero screen rect never reads the text rectangle";
    // The two rectangles share just the corner (150, 120), which counts as a hit. Moving the left
    // side to 151 separates them.
    EXPECT_TRUE(label.IsSelected(Rect(150, 120, 160, 130), farMap, 1.0f)) << "closed intervals";
    EXPECT_FALSE(label.IsSelected(Rect(151, 120, 160, 130), farMap, 1.0f));
}

TEST_F(ILabelItemTest, GroupChildren)
{
    Label head;
    head.SetHeadId(-3);
    EXPECT_EQ(-3, head.GetHeadId());
    EXPECT_FALSE(head.HasDeleteFlag());
    // Marking only sets a flag; removing the label is left to whoever reads it.
    head.MarkDeleted();
    EXPECT_TRUE(head.HasDeleteFlag());
    pz::shared_ptr<IGroupLabel> a = pz::make_shared<Label>(), b = pz::make_shared<Label>(), c = pz::make_shared<Label>();
    head.AddChildren(a);
    head.AddChildren(b);
    head.AddChildren(c);
    // With three children the valid indices are 0 to 2, so 3 is the first one past the end.
    head.RemoveChildren(3);
    head.RemoveChildren(-1);
    EXPECT_EQ(3, head.GetChildsCount()) << "an index outside does nothing";
    // Removing by index closes the gap and keeps the order, so b and c move down to 0 and 1.
    // Indices held from before the call are no longer valid.
    head.RemoveChildren(0);
    ASSERT_EQ(2, head.GetChildsCount());
    EXPECT_EQ(b.get(), head.GetChilds()[0].get());
    EXPECT_EQ(c.get(), head.GetChilds()[1].get());
    head.RemoveChildrens();
    EXPECT_EQ(0, head.GetChildsCount());
}

pz::shared_ptr<IGraphicComponent> Component()
{
    return pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>());
}

// Labels expire when either tile needs an update, the component's own or the one of its source
// component. A current own tile does not hide a stale source.
TEST_F(ILabelItemTest, ComponentLabelsFollowTheDataTileElseTheSourceComponentsTile)
{
    pz::shared_ptr<IGraphicComponent> component = Component();
    // The record must not keep the component alive: the last check drops the only other reference
    // and expects the labels to notice.
    TComponentLabels labels(component);
    labels.m_labels.push_back(new Label()); // deleted with the record (a leak would show)
    EXPECT_FALSE(labels.IsExpired()) << "no tiles at all";

    pz::shared_ptr<IGraphicComponent> source = Component();
    pz::shared_ptr<qortest::RecordingTile> sourceTile = pz::make_shared<qortest::RecordingTile>(dp::TTileId(2));
    source->m_tile = sourceTile;
    component->m_parent = source;
    sourceTile->MarkUpdateNeeded(true);
    EXPECT_TRUE(labels.IsExpired()) << "no own tile: the source component's decides";
    // A new tile starts out current, so the stale source is the only reason for the next answer.
    pz::shared_ptr<qortest::RecordingTile> own = pz::make_shared<qortest::RecordingTile>(dp::TTileId(1));
    component->m_tile = own;
    EXPECT_TRUE(labels.IsExpired()) << "own tile current, source stale";
    sourceTile->MarkUpdateNeeded(false);
    EXPECT_FALSE(labels.IsExpired());
    own->MarkUpdateNeeded(true);
    EXPECT_TRUE(labels.IsExpired());
    // Both tiles are current again, so the expiry after the reset can come only from the missing
    // component.
    own->MarkUpdateNeeded(false);

    component.reset();
    EXPECT_TRUE(labels.IsExpired()) << "the component is gone";
}

} // namespace ILabelItem_test
} // namespace
