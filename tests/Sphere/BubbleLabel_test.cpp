// Bubble labels: the text's lines and icon references as laid out and queued, the bubble's
// geometry and texture for a known block, the pin orientation at the clip's corner, candidate
// positions, the masks of each overlap policy, the shared textures and a symbol that went.
#include <Sphere/Labels/BubbleLabel.h>

#include <Icon/IconImpl.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Layers/LayerBubble.h>
#include <support/SymbolLabelsFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace BubbleLabel_test {

using qortest::TestSymbol;

const pz::Vec2<int> kCentre(1000, 2000);

// Fixture for labels over one symbol at kCentre in a plain bubble layer. The symbol carries
// exactly one icon, so index 0 is the only reference that resolves. A label does not keep its
// symbol alive: the tile and m_symbol do, and m_symbol is just the newest one, so a test making
// several labels reaches only the last symbol through it.
class BubbleLabelTest : public qortest::SymbolLabelsTest {
protected:
    void SetUp() override
    {
        SymbolLabelsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check a layer would be made over a fixture that is not ready.
        if (HasFatalFailure())
            return;
        MakeLayer(CLayerBubble::ProduceLabelsCollector(), {}, ELayer::Bubble);
    }
    void TearDown() override
    {
        m_symbol = pz::shared_ptr<TestSymbol>(); // before the platform stops
        // The copied commands carry strings and icons. As a member the vector would outlive the
        // base TearDown, so it is emptied by hand first.
        m_top.clear();
        SymbolLabelsTest::TearDown();
    }
    // Makes a symbol with the text and policy, and a label over it that has already passed
    // Preprocess, so that a test can go straight to Prepare. The caller owns the label; the symbol
    // replaces the one in m_symbol.
    std::unique_ptr<CBubbleLabel> Label(const std::u16string& text, int policy = 0,
                                        pz::vector<pz::Vec3<double>> candidates = {})
    {
        m_symbol = Add(text);
        m_symbol->m_pos = kCentre;
        m_symbol->m_policy = policy;
        m_symbol->m_icons.push_back(pz::shared_ptr<qor::IIcon>(pz::make_shared<icon::IconImpl>(44001)));
        std::unique_ptr<CBubbleLabel> label(new CBubbleLabel(m_symbol, std::move(candidates), 44));
        EXPECT_TRUE(label->Preprocess(m_layer.get(), m_camera.get(), m_view.get(), 12));
        return label;
    }
    // The screen point the pin refers to; expected boxes are computed from it instead of from
    // fixed pixels.
    pz::Vec2<double> Anchor(const ILabelItem& label) { return m_view->TransformToScreen(label.m_point3D, nullptr); }
    // Copies the queued commands into m_top and returns that copy. Later reads of m_top see the
    // state at the last call, so call this again after each Prepare. Entry 0 is the bubble's body;
    // icons and text runs follow in line order.
    std::vector<RenderCommand>& Top()
    {
        m_top.assign(m_labeller->GetTopCommands().begin(), m_labeller->GetTopCommands().end());
        return m_top;
    }
    CLayerBubble& Bubbles() { return static_cast<CLayerBubble&>(*m_layer); }
    // Covers the whole 1280 x 720 view, so a bubble that respects the custom mask finds no free
    // place.
    void FillCustomMask() { m_labeller->GetCustomTrol()->Add(pz::Envelope<int>(0, 0, 1280, 720, false)); }

    pz::shared_ptr<TestSymbol> m_symbol;
    std::vector<RenderCommand> m_top;
};

// The icon side s is 20 and the font 10 x 12: line 1 is icon 0 and 8 letters (100 x 20), line 2
// a gap and one letter (30 x 20): a block of 100 x 40.
TEST_F(BubbleLabelTest, AHundredByFortyBlockAtNinetySixDpi)
{
    std::unique_ptr<CBubbleLabel> label = Label(u"%%0%%ABCDEFGH\n%%-1%%X");
    ASSERT_TRUE(Prepare(label.get()));
    // The lines' block grows by 3 on each side: 100 + 6 = 106 and 40 + 6 = 46.
    EXPECT_EQ(label->GetContentSize(), pz::Vec2<int>(106, 46));
    // Both sizes gain 15. Across, 13 lie before the content and 2 after it: 13 + 106 + 2 = 121.
    // Down, 1 lies above and 14 below, the pin's 12 among them: 1 + 46 + 14 = 61.
    EXPECT_EQ(label->GetBubbleSize(), pz::Vec2<int>(121, 61));
    ASSERT_EQ(m_gl.m_loaded.size(), 1u);
    // Each side is rounded up to a power of two: 121 to 128, 61 to 64.
    EXPECT_EQ(m_gl.m_loaded[0], pz::Vec2<int>(128, 64));
    // The share of the texture that the bubble fills: 121 / 128 and 61 / 64. The body's texture
    // rectangle below ends at the same fractions, which keeps the padding off the screen.
    EXPECT_EQ(label->GetTextureScale(), pz::Vec2<float>(0.9453125f, 0.953125f));
    EXPECT_EQ(label->GetOrientation(), 1);

    const pz::Vec2<double> a = Anchor(*label);
    const float x = float(a.x), y = float(a.y);
    const std::vector<RenderCommand>& top = Top();
    ASSERT_EQ(top.size(), 4u); // body, icon, two runs
    EXPECT_EQ(top[0].m_textureId, 1u);
    EXPECT_EQ(top[0].m_textureRect, pz::Envelope<float>(0.0f, 0.0f, 0.9453125f, 0.953125f, false));
    // Orientation 1 puts the box above and to the right of the anchor, one pixel away on both
    // axes: 121 wide from x + 1, 61 high ending at y - 1.
    EXPECT_EQ(top[0].m_screenRect, pz::Envelope<float>(x + 1, y - 62, x + 122, y - 1, false));
    EXPECT_EQ(top[0].m_color, TSymbolProperties().m_iconColor);
    // Orientation 1: the content starts at (F + m, m) = (13, 1), the lines h = 3 inside it.
    const int left = int(x + 1) + 13 + 3, lineTop = int(y - 62) + 1 + 3;
    ASSERT_TRUE(top[1].m_icon);
    EXPECT_EQ(top[1].m_screenRect, pz::Envelope<float>(float(left), float(lineTop), float(left + 20),
                                                       float(lineTop + 20), false));
    EXPECT_EQ(std::u16string(top[2].m_text.GetString()), u"ABCDEFGH");
    // A run is positioned by its left edge and the middle of its line: 10 is half of the 20 high
    // first line, and 20 + 10 = 30 gives the second.
    EXPECT_EQ(top[2].m_textPosition, pz::Vec2<double>(left + 20, lineTop + 10));
    EXPECT_EQ(std::u16string(top[3].m_text.GetString()), u"X");
    EXPECT_EQ(top[3].m_textPosition, pz::Vec2<double>(left + 20, lineTop + 30)) << "after a gap of one icon";
    EXPECT_EQ(label->GetIconSize(), 60);
    // The label's rectangle is the whole bubble in integer pixels, not just its text. The overlap
    // and selection tests below work with this box.
    EXPECT_EQ(label->GetTextRectangle(), pz::Envelope<int>(int(x + 1), int(y - 62), int(x + 122), int(y - 1), false));
}

TEST_F(BubbleLabelTest, LinesAndIconReferencesAsQueued)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> runs; // texts, "#" for an icon, in order
    };
    // Empty lines vanish without leaving a run. "x" reads as number 0 and so finds the symbol's
    // one icon, while index 3 is past the end of the list and leaves the two texts with nothing
    // between them.
    const Case cases[] = {{u"\n\nA\n\nB\n", {u"A", u"B"}},
                          {u"a%%x%%b", {u"a", u"#", u"b"}},
                          {u"a%%3%%b", {u"a", u"b"}}};
    for (const Case& c : cases) {
        std::unique_ptr<CBubbleLabel> label = Label(c.text);
        ASSERT_TRUE(Prepare(label.get())) << std::string(c.text.begin(), c.text.end());
        std::vector<std::u16string> runs;
        // Starts at 1 to skip the body.
        for (size_t i = 1; i < Top().size(); ++i)
            runs.push_back(m_top[i].m_icon ? u"#" : std::u16string(m_top[i].m_text.GetString()));
        EXPECT_EQ(runs, c.runs) << std::string(c.text.begin(), c.text.end());
    }
}

// The item's icon list may change under an unchanged text: references are read again against
// the icons it has now, so one past its end is dropped, not drawn from beyond the list.
TEST_F(BubbleLabelTest, ReferencesFollowTheIconsTheItemHasNow)
{
    std::unique_ptr<CBubbleLabel> label = Label(u"a%%0%%b");
    ASSERT_TRUE(Prepare(label.get()));
    ASSERT_EQ(Top().size(), 4u);
    EXPECT_TRUE(m_top[2].m_icon);
    // Kept before the second Prepare, which measures the content anew.
    const int withIcon = label->GetContentSize().x;
    // Just the icon list changes; neither the text nor the label is made again, so a layout cached
    // by text alone would still show index 0.
    m_symbol->m_icons.clear();
    ASSERT_TRUE(Prepare(label.get()));
    ASSERT_EQ(Top().size(), 3u) << "the body and two runs";
    EXPECT_FALSE(m_top[1].m_icon);
    EXPECT_FALSE(m_top[2].m_icon);
    EXPECT_EQ(label->GetContentSize().x, withIcon - 20) << "no room kept for the dropped icon";
}

// A text of nothing but breaks still counts as a text: it is placed with no lines, and its content
// is the margin alone, 3 + 3 on each axis. A text of length zero is refused instead.
TEST_F(BubbleLabelTest, OnlyLineBreaksGiveAnEmptyBubbleOfTheMargin)
{
    std::unique_ptr<CBubbleLabel> label = Label(u"\n\n");
    ASSERT_TRUE(Prepare(label.get()));
    EXPECT_TRUE(label->GetParsedLines().empty());
    EXPECT_EQ(label->GetContentSize(), pz::Vec2<int>(6, 6));
    EXPECT_EQ(Top().size(), 1u) << "the body alone";
    std::unique_ptr<CBubbleLabel> empty = Label(u"");
    EXPECT_FALSE(Prepare(empty.get()));
}

// With the anchor on the corner (100, 50), a box above would cross the clip's top and one to the
// left would cross its left edge. The call's result and the orientation are separate numberings,
// here 3 and 4; a result of 0 means that no position fits.
TEST_F(BubbleLabelTest, AnAnchorAtTheClipsTopLeftFitsOnlyBelowRight)
{
    std::unique_ptr<CBubbleLabel> label = Label(u"Text");
    ASSERT_TRUE(Prepare(label.get()));
    const pz::Envelope<int> clip(100, 50, 900, 600, false);
    pz::Envelope<float> box(0.0f, 0.0f, 0.0f, 0.0f, false);
    pz::Envelope<int> content;
    pz::Vec2<float> size;
    EXPECT_EQ(label->GetBestPinOrientationandSRectangle(pz::Vec2<float>(100, 50), box, content, size, nullptr,
                                                        m_labeller.get(), clip),
              3);
    EXPECT_EQ(label->GetOrientation(), 4);
    const pz::Vec2<int> bubble = label->GetBubbleSize();
    EXPECT_EQ(box, pz::Envelope<float>(101, 51, 101 + float(bubble.x), 51 + float(bubble.y), false));
    EXPECT_EQ(size, pz::Vec2<float>(float(bubble.x), float(bubble.y)));
    // Nothing fits outside the clip: 0, the box stays empty.
    pz::Envelope<float> none(0.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(label->GetBestPinOrientationandSRectangle(pz::Vec2<float>(-500, -500), none, content, size, nullptr,
                                                        m_labeller.get(), clip),
              0);
}

TEST_F(BubbleLabelTest, TheFirstCandidateThatFitsIsUsed)
{
    // Two points far off the view, then the centre's neighbour.
    const pz::Vec3<double> off = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(kCentre.x + (1 << 27), kCentre.y));
    const pz::Vec3<double> near = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(kCentre.x + (1 << 22), kCentre.y));
    std::unique_ptr<CBubbleLabel> label = Label(u"Text", 0, {off, near});
    // Set after Label(), so that neither the constructor nor Preprocess can overwrite it. The
    // label's own point and its first candidate are now both off the view, which leaves the second
    // candidate.
    label->m_point3D = off;
    ASSERT_TRUE(qortest::LookDownAt(*m_camera, *m_view, m_globe->TransformShiftedToCartesian(kCentre)));
    ASSERT_GT(m_view->TransformToScreen(off, nullptr).x, 1280.0) << "off the view";
    // PrepareForRender is called directly here, so the command list and the main mask are put in
    // order by hand first.
    m_labeller->GetTopCommands().clear();
    // A new mask's bits are not cleared.
    m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
    m_labeller->GetTrol()->Reset();
    ASSERT_TRUE(label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get()));
    const pz::Vec2<double> at = m_view->TransformToScreen(near, nullptr);
    ASSERT_FALSE(Top().empty());
    // The box is again one pixel right of and above its point, now measured from the second
    // candidate.
    EXPECT_EQ(m_top[0].m_screenRect.left, float(at.x) + 1);
    EXPECT_EQ(m_top[0].m_screenRect.bottom, float(at.y) - 1);
    std::unique_ptr<CBubbleLabel> lost = Label(u"Text", 0, {off});
    lost->m_point3D = off;
    EXPECT_FALSE(lost->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get()));
}

// Policy 0 keeps off the main mask, 1 off the custom one, 2 and 3 off none; every placed bubble
// reserves its box in both.
TEST_F(BubbleLabelTest, OverlapPoliciesChooseTheMask)
{
    struct Case {
        int policy;
        bool placedOverMain;
        bool placedOverCustom;
    };
    const Case cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {3, true, true}};
    for (const Case& c : cases) {
        std::unique_ptr<CBubbleLabel> label = Label(u"Text", c.policy);
        // A bubble placed in the previous round has reserved its box in the custom mask; left
        // there, it would refuse policy 1 at the same anchor.
        m_labeller->GetCustomTrol()->Reset();
        // Passing true has the main mask occupied before the label is tried. The custom mask is
        // empty at this point, so the main mask alone decides.
        EXPECT_EQ(Prepare(label.get(), true), c.placedOverMain) << "policy " << c.policy;
        FillCustomMask();
        EXPECT_EQ(Prepare(label.get()), c.placedOverCustom) << "policy " << c.policy;
        // Without this reset the marks covering the whole view would make the custom mask's check
        // below pass for a bubble that reserved nothing.
        m_labeller->GetCustomTrol()->Reset();
        ASSERT_TRUE(Prepare(label.get())) << "policy " << c.policy;
        const pz::Envelope<int> box = label->GetTextRectangle();
        EXPECT_TRUE(m_labeller->TrolIntersects(box)) << "policy " << c.policy;
        EXPECT_TRUE(m_labeller->GetCustomTrol()->Intersects(box)) << "policy " << c.policy;
    }
}

TEST_F(BubbleLabelTest, BubblesShareATextureOnlyOfTheSameColourAndSize)
{
    std::unique_ptr<CBubbleLabel> first = Label(u"Text");
    std::unique_ptr<CBubbleLabel> same = Label(u"Text");
    std::unique_ptr<CBubbleLabel> wider = Label(u"Texts");
    ASSERT_TRUE(Prepare(first.get()));
    ASSERT_TRUE(Prepare(same.get()));
    EXPECT_EQ(same->GetTexture(), first->GetTexture());
    ASSERT_TRUE(Prepare(wider.get()));
    EXPECT_NE(wider->GetTexture(), first->GetTexture()) << "another size, the same power of two";
    // The second upload is the wider label's, as the label of equal size made none. Both uploads
    // have the same dimensions, so a cache looking at the uploaded size alone would hand out the
    // wrong image.
    EXPECT_EQ(m_gl.m_loaded[0], m_gl.m_loaded[1]);
    // Changes the colour at every level stored for the style, whichever level the next label uses.
    for (auto& level : m_layer->GetLabelProperties()[&m_style])
        level.second.m_iconColor = 0xFF0000FFu;
    std::unique_ptr<CBubbleLabel> red = Label(u"Text");
    ASSERT_TRUE(Prepare(red.get()));
    EXPECT_NE(red->GetTexture(), first->GetTexture()) << "another colour";
    // One upload each for the first, the wider and the red label.
    EXPECT_EQ(m_gl.m_loaded.size(), 3u);
}

// A refused upload is asked again next frame and leaves no dead entry behind.
TEST_F(BubbleLabelTest, ARefusedUploadIsNotCached)
{
    m_gl.m_refuse = true;
    std::unique_ptr<CBubbleLabel> label = Label(u"Text");
    // The bubble still counts as placed when its texture is refused; the missing image does not
    // fail the label.
    ASSERT_TRUE(Prepare(label.get()));
    ASSERT_TRUE(Prepare(label.get()));
    EXPECT_EQ(m_gl.m_loaded.size(), 2u);
    size_t entries = 0;
    // Counts the entries inside the lists and not the lists, since an empty list may stay behind
    // under its key.
    for (const auto& list : Bubbles().m_textureCache)
        entries += list.second.size();
    EXPECT_EQ(entries, 0u);
    m_gl.m_refuse = false;
    ASSERT_TRUE(Prepare(label.get()));
    ASSERT_TRUE(Prepare(label.get()));
    // Two refused uploads and one accepted make three; the last Prepare finds the cached texture
    // and adds none.
    EXPECT_EQ(m_gl.m_loaded.size(), 3u) << "cached once accepted";
}

TEST_F(BubbleLabelTest, ASymbolThatWentAnswersWithTheStoredPosition)
{
    std::unique_ptr<CBubbleLabel> label = Label(u"Text");
    m_symbol->m_priority = 5;
    EXPECT_EQ(label->GetPriority(), 5);
    EXPECT_EQ(label->GetTileObject(), m_symbol.get());
    m_tile->m_items.clear();
    // The tile's list and m_symbol are the two owners, so the symbol is destroyed only once both
    // have let go. From then on the label answers with neutral values, keeps the position it
    // stored, and refuses both Preprocess and rendering.
    m_symbol = pz::shared_ptr<TestSymbol>();
    EXPECT_FALSE(label->Preprocess(m_layer.get(), m_camera.get(), m_view.get(), 12));
    EXPECT_EQ(label->GetPos2D(), kCentre);
    EXPECT_EQ(label->GetPriority(), 0);
    EXPECT_EQ(label->GetTileObject(), nullptr);
    EXPECT_FALSE(label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get()));
}

TEST_F(BubbleLabelTest, SelectionMeetsTheBoxEdgesIncluded)
{
    std::unique_ptr<CBubbleLabel> label = Label(u"Text");
    // Written directly, so no layout or camera takes part. A selection starting at the corner (30,
    // 40) or ending at (10, 20) shares one point with the box and selects it; starting at x = 31
    // or ending at x = 9 misses by one.
    label->m_textRect = pz::Envelope<int>(10, 20, 30, 40, false);
    struct Case {
        pz::Envelope<int> selection;
        bool selected;
    };
    const Case cases[] = {{{0, 0, 0, 0, false}, false},
                          {{30, 40, 35, 45, false}, true},
                          {{31, 20, 35, 40, false}, false},
                          {{0, 0, 10, 20, false}, true},
                          {{0, 0, 9, 20, false}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(label->IsSelected(c.selection, pz::Envelope<int>(), 1.0f), c.selected)
            << c.selection.left << "," << c.selection.top << "," << c.selection.right << "," << c.selection.bottom;
}

} // namespace BubbleLabel_test
} // namespace
