/*
 * Runs the symbol renderer on an 800 x 600 screen with ten-pixel characters, so that expected
 * rectangles can be worked out by hand. A test fills props and item, marks taken places on the
 * labeller's mask and calls Place, then reads the result from the queued commands, the mask and
 * the values written back. Since props and item are both input and output, a second placement in
 * one test has to restore or reset them first. Other tests go straight to the text rectangle
 * search, the group bubble or the text drawn at once, with the same fixture.
 */
#include <Sphere/Labels/CSymbolRenderer.h>

#include <Icon/IconImpl.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <support/LabelAtlasDoubles.h>
#include <support/TenPixelFonts.h>
#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reports the same 800 x 600 screen that the fixture hands to the labeller, so both agree on where
// the edges are.
class ScreenRenderer : public qortest::AtlasRenderer {
public:
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override { x = 0, y = 0, w = 800, h = 600; }
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = pz::Envelope<int32>(0, 0, 800, 600, false); }
};

// An icon that counts its live copies, so that a leaked or doubly freed clone shows.
class CountingIcon : public qor::IIcon {
public:
    explicit CountingIcon(int uid) : m_uid(uid) { ++live; }
    ~CountingIcon() override { --live; }
    int GetType() const override { return 0; }
    int GetUid() const override { return m_uid; }
    int Assign(const qor::IIcon&) override { return 0; }
    int Render(qor::IBitmap&) const override { return 0; }
    qor::SizeType<int> GetSize() const override { return qor::SizeType<int>(); }
    std::pair<float, float> GetAspectRatio() const override { return std::pair<float, float>(1.0f, 1.0f); }
    // Goes through the counting constructor, so a clone raises live like any other icon and must
    // be deleted by whoever holds it.
    qor::IIcon* Clone() const override { return new CountingIcon(m_uid); }
    int getPointerManagement() const override { return 1; }
    // Shared by the whole program and not reset by the fixture: a test that leaks an icon would
    // upset the counts of a later one.
    static int live;

private:
    int m_uid;
};
int CountingIcon::live = 0;

// Writes down each string drawn at once, with its top-left corner.
class DrawnFonts : public qortest::TenPixelFonts {
public:
    // Characters are narrowed to char, so only plain ASCII texts can be compared. Positions lose
    // their fraction, and colour keeps just the last string's value.
    void DrawString(const char16_t* text, const TPosition& at, const pz::Vec2<float>&, int, float) override
    {
        std::string s;
        for (; *text; ++text)
            s += char(*text);
        drawn.push_back(s + "@" + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
        colour = GetTextState().m_color.value;
    }
    std::vector<std::string> drawn;
    uint32 colour = 0;
};

// The least a label needs to be placed. The tests call the renderer directly, so its own
// PrepareForRender has nothing to do.
class Item : public ISelectableLabel {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    bool IsSelectable() const override { return true; }
    // Puts the item back to a label that was never shown: rank 0, no remembered text position and
    // fade times of -1. The case tables set the fixture up many times over the same item, so
    // anything left here would leak into the next case.
    void Clear()
    {
        m_text = pz::StringW();
        m_textSize = -1;
        m_placementRank = 0;
        m_flags = 0;
        m_lastTextPosition = 0;
        m_highlighted = 0;
        m_fadeInTime = m_fadeOutTime = -1;
        m_iconSize = 0;
        m_textRect = pz::Envelope<int>();
    }
};

// Holds one labeller with its mask and queues, and the symbol to be placed. A table test sets the
// fixture up and takes it down for each case, because a placement leaves marks on the mask and
// changes props and item.
class SymbolPlacement : public qortest::PlatformTest {
public: // the case tables set the fixture up

    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 800, 600, false);
        // 254 dpi: p = 10 pixels a millimetre.
        labeller->Init(&gl, &fonts, rect, 254, 1);
        // A new mask's bits are not cleared; a placement pass starts with a clear one.
        labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        // Has to come after the one-pixel TrolAdd, whose mark it wipes out as well.
        labeller->GetTrol()->Reset();
        // Belongs to the labeller, so it is fetched again with each new one.
        symbols = labeller->GetSymbolRenderer();
        ASSERT_NE(symbols, nullptr);
        props = TSymbolProperties();
        item.Clear();
        props.m_position = pz::Vec2<double>(400, 300);
        props.m_iconSize = 20;
        props.m_textSize = 14;
        // Off, so that placing "Abc" again is not refused for its text; the same-text test turns
        // it on.
        props.m_checkSameText = false;
        item.m_text = pz::StringW(u"Abc");
    }
    void TearDown() override
    {
        // Queued commands hold strings and icon clones, so they go before the labeller and well
        // before the platform.
        labeller->GetCommands().clear();
        labeller->GetTopCommands().clear();
        labeller.reset();
        // The strings come from the platform's allocator, which reports what outlives it.
        props = TSymbolProperties();
        item.Clear();
        PlatformTest::TearDown();
    }
    // Places props and item once and returns whether anything was accepted. The default box is
    // empty, which means the icon is not stretched around its text.
    bool Place(bool requireBoth = false, bool fade = false, pz::Envelope<float> box = pz::Envelope<float>())
    {
        return symbols->PrepareRenderSymbol(props, &item, labeller.get(), nullptr, nullptr, nullptr, requireBoth,
                                            fade, box);
    }
    // Marks a rectangle as taken, as an earlier label would have done. Right and bottom are
    // exclusive: 400, 300, 401, 301 is a single pixel.
    void Block(int l, int t, int r, int b) { labeller->TrolAdd(pz::Envelope<int>(l, t, r, b, false)); }
    // Adds the ordinary and the top list, as a highlighted label may land in the latter.
    size_t Queued() { return labeller->GetCommands().size() + labeller->GetTopCommands().size(); }
    static std::string Text(const RenderCommand& c)
    {
        std::string s;
        for (const char16_t* p = c.m_text.GetPtr(); *p; ++p)
            s += char(*p);
        return s;
    }

    ScreenRenderer gl;
    DrawnFonts fonts;
    std::unique_ptr<NCLabeller> labeller;
    // Borrowed from the labeller and valid only as long as that lives.
    CSymbolRenderer* symbols = nullptr;
    TSymbolProperties props;
    Item item;
    // An icon centred on its anchor: 20 pixels at (400, 300) give 390..410 by 290..310.
    icon::IconImpl pin{6000};
};

// ---- Refusals ----

TEST_F(SymbolPlacement, RefusesAndQueuesNothing)
{
    // Each case starts from a symbol that would be placed, with the pin and "Abc", and spoils one
    // thing. The setup functions capture nothing, since they are kept as plain function pointers,
    // and get the fixture as their argument.
    struct Case {
        const char* name;
        void (*setUp)(SymbolPlacement&);
        bool requireBoth;
        bool fade;
    } cases[] = {
        {"font size 0", [](SymbolPlacement& t) { t.props.m_textSize = 0; }, false, false},
        {"requireBoth without text", [](SymbolPlacement& t) { t.props.m_showText = false; }, true, false},
        {"requireBoth without icon", [](SymbolPlacement& t) { t.props.m_icon = nullptr; }, true, false},
        {"icon place taken", [](SymbolPlacement& t) { t.Block(400, 300, 401, 301); }, false, false},
        {"icon place taken, requireBoth", [](SymbolPlacement& t) { t.Block(400, 300, 401, 301); }, true, false},
        {"nothing shown",
         [](SymbolPlacement& t) {
             t.props.m_icon = nullptr;
             t.item.m_text = pz::StringW();
         },
         false, false},
        {"mandatory text blocked",
         [](SymbolPlacement& t) {
             t.props.m_textMandatory = true;
             t.props.m_textPosition = 1;
             // The pixel is 60 below the icon's bottom edge of 310, outside its margin of 30, but
             // only 47 below the text's edge of 323. So the text is what gets blocked, and being
             // mandatory it takes the icon with it.
             t.Block(400, 370, 401, 371);
         },
         false, false},
        {"mandatory icon missing",
         [](SymbolPlacement& t) {
             t.props.m_icon = nullptr;
             t.props.m_iconMandatory = true;
         },
         false, false},
        {"fade-out ended",
         [](SymbolPlacement& t) {
             t.item.m_flags |= ILabelItem::eFadingOut;
             // With the fading-out bit set, this time is the end of the fade. It lies 10 in the
             // past, so nothing is left to show.
             t.item.m_fadeInTime = t.labeller->GetElapsedTime() - 10;
         },
         false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        props.m_icon = &pin;
        c.setUp(*this);
        EXPECT_FALSE(Place(c.requireBoth, c.fade)) << c.name;
        EXPECT_EQ(Queued(), 0u) << c.name;
        TearDown();
    }
    // The framework calls TearDown once more after the body, and that needs a labeller to empty.
    SetUp();
}

TEST_F(SymbolPlacement, MandatoryTextBlockedButOptionalTextLeavesTheIcon)
{
    props.m_icon = &pin;
    props.m_textPosition = 1;
    // The same block as in the mandatory case, so the text's flag alone makes the difference.
    Block(400, 370, 401, 371); // inside the text's margin only
    EXPECT_TRUE(Place());
    ASSERT_EQ(Queued(), 1u);
    EXPECT_TRUE(labeller->GetCommands()[0].m_icon);
}

// ---- Margins ----

TEST_F(SymbolPlacement, MarginsFromDpiAndRank)
{
    // Icon 390..410; margin p + 2 = 12 ranked, (int)(12 x 2.5) = 30 new; text alone (position 9,
    // "Abc" 30 x 13 around the anchor) (p + 2) x 2 = 24 ranked, x 5 = 60 new.
    struct Case {
        bool icon;
        // 0 is a new label, anything else one that already had a place. A placed label gets the
        // smaller margin, so it is not pushed out as easily as a new one is kept out.
        uint16 rank;
        int blockX;
        // 0 leaves the margin to the dpi and rank. Any other value replaces it unscaled: with 4
        // the text's right edge 415 reaches to 419, so a block starting there is clear.
        double ownMargin;
        bool placed;
    } cases[] = {
        {true, 0, 439, 0, false},  {true, 0, 440, 0, true},   {true, 1, 421, 0, false}, {true, 1, 422, 0, true},
        {true, 0, 439, 5, true},   {true, 0, 414, 5, false},  {false, 0, 474, 0, false}, {false, 0, 475, 0, true},
        {false, 1, 438, 0, false}, {false, 1, 439, 0, true},  {false, 0, 419, 4, true},
    };
    for (const Case& c : cases) {
        SetUp();
        item.m_placementRank = c.rank;
        if (c.icon) {
            props.m_icon = &pin;
            props.m_showText = false;
            props.m_iconMargin = c.ownMargin;
        } else {
            props.m_textMargin = c.ownMargin;
        }
        Block(c.blockX, 299, c.blockX + 1, 301); // two rows: the mask tests every other row
        EXPECT_EQ(Place(), c.placed) << c.icon << " rank " << c.rank << " x " << c.blockX << " own " << c.ownMargin;
        TearDown();
    }
    SetUp();
}

TEST_F(SymbolPlacement, NearbySameTextShowsOnlyTheIcon)
{
    props.m_checkSameText = true;
    ASSERT_TRUE(Place());
    // The same name 200 px lower, clear of the first on the mask: its text is refused, and
    // without an icon nothing is left; beside an icon the icon alone stays.
    const TSymbolProperties second = [&] {
        TSymbolProperties p = props;
        p.m_position = pz::Vec2<double>(400, 500);
        // The first placement wrote 9 here. Left in place, it would count as a fixed position
        // instead of starting a search beside the icon.
        p.m_textPosition = 0;
        return p;
    }();
    // Only the queue is emptied; the labeller still remembers the first name and the mask still
    // holds it.
    labeller->GetCommands().clear();
    props = second;
    EXPECT_FALSE(Place());
    // Starts from the copy again, since a placement may write to props.
    props = second;
    props.m_icon = &pin;
    ASSERT_TRUE(Place());
    ASSERT_EQ(Queued(), 1u);
    EXPECT_TRUE(labeller->GetCommands()[0].m_icon);
    // Another name nearby is shown.
    labeller->GetCommands().clear();
    props = second;
    // Moved 250 pixels to the left, clear of the icon just placed at 400.
    props.m_position = pz::Vec2<double>(150, 500);
    item.m_text = pz::StringW(u"Xyz");
    EXPECT_TRUE(Place());
}

// ---- Positions ----

TEST_F(SymbolPlacement, NoIconCentresTheText)
{
    ASSERT_TRUE(Place());
    // The chosen position and its alignment are written back into props, where the caller can read
    // them.
    EXPECT_EQ(props.m_textPosition, 9);
    EXPECT_EQ(props.m_textAlignment, 4);
    ASSERT_EQ(labeller->GetCommands().size(), 1u);
    EXPECT_EQ(labeller->GetCommands()[0].m_textPosition.x, 400.0);
}

TEST_F(SymbolPlacement, StandingIconSitsOnTheAnchor)
{
    // This icon stands on its anchor instead of being centred on it: 20 pixels high, it ends at y
    // 300.
    icon::IconImpl standing(6035);
    props.m_icon = &standing;
    props.m_textPosition = 1;
    ASSERT_TRUE(Place());
    EXPECT_EQ(item.GetAnchorMode(), 1);
    ASSERT_GE(labeller->GetCommands().size(), 2u);
    const pz::Envelope<float> r = labeller->GetCommands()[0].m_screenRect;
    EXPECT_EQ(r, pz::Envelope<float>(390, 280, 410, 300, false));
    // The text stands below the icon's visual centre (y 290): its line 300..313, not 310..323.
    EXPECT_EQ(props.m_position.y, 300.0);
    EXPECT_EQ(labeller->GetCommands()[1].m_textPosition.y, 306.5);
}

class SymbolSplit : public SymbolPlacement {
protected:
    // Splits a text without looking for a free place: there is no mask, and the fixed position 9
    // centres the text on the anchor.
    TTextSplit Split(const char16_t* text, pz::Envelope<float>* rect = nullptr)
    {
        TTextSplit split;
        pz::Envelope<float> r;
        props.m_textPosition = 9;
        symbols->GetTextRectangleByPosition(r, text, props, nullptr, split, &item, 0, pz::Size<float>(1, 1));
        if (rect)
            *rect = r;
        return split;
    }
};

TEST_F(SymbolSplit, LinesBreakAtTheLastSpaceBeforeTheLimit)
{
    struct Case {
        const char16_t* text;
        // Each end is the index after the line's last character, and the space or break there
        // belongs to neither line. "Saint" ends at 5, "Petersburg" runs from 6 to 16 and "Central
        // Station" from 17 to 32. "Saint Petersburg" would be 16 characters and is broken, while
        // the 15 of "Central Station" stay together.
        std::vector<int> ends;
        // Set when something is left over after the third line. A final break leaves nothing, but
        // a single space after it already counts.
        bool truncated;
    } cases[] = {
        {u"Saint Petersburg Central Station", {5, 16, 32}, false},
        {u"Llanfairpwllgwyngyllgogerychwyrndrobwll", {39}, false},
        {u"Short name", {10}, false},
        {u"Ab\bCd", {2, 5}, false},
        {u"Aaaa\bBbbb\bCccc\bDddd", {4, 9, 14}, true},
        {u"Aaaa\bBbbb\bCccc\b", {4, 9, 14}, false},
        {u"Aaaa\bBbbb\bCccc\b ", {4, 9, 14}, true},
        {u"", {}, false},
    };
    for (const Case& c : cases) {
        const TTextSplit s = Split(c.text);
        // Only the first m_lineCount entries are filled in.
        EXPECT_EQ(std::vector<int>(s.m_lineEnds, s.m_lineEnds + s.m_lineCount), c.ends);
        EXPECT_EQ(s.m_truncated, c.truncated);
    }
}

TEST_F(SymbolSplit, RectangleFromLongestLine)
{
    pz::Envelope<float> r;
    Split(u"Saint Petersburg Central Station", &r);
    // 15 characters x 10, three lines of 12 + 1.
    EXPECT_EQ(r, pz::Envelope<float>(325, 280.5f, 475, 319.5f, false));
}

TEST_F(SymbolPlacement, FourLinesShowThreeWithFullStops)
{
    struct Case {
        const char16_t* text;
        std::vector<std::string> lines;
    } cases[] = {
        {u"Aaaa\bBbbb\bCccc\bDddd", {"Aaaa", "Bbbb", "C..."}},
        // A break after the third line leaves nothing out.
        {u"Aaaa\bBbbb\bCccc\b", {"Aaaa", "Bbbb", "Cccc"}},
    };
    for (const Case& c : cases) {
        SetUp();
        item.m_text = pz::StringW(c.text);
        ASSERT_TRUE(Place());
        std::vector<std::string> lines;
        // Without an icon or a background box, each command is one line of text.
        for (const RenderCommand& command : labeller->GetCommands())
            lines.push_back(Text(command));
        EXPECT_EQ(lines, c.lines);
        TearDown();
    }
    SetUp();
}

TEST_F(SymbolSplit, CandidatesInOrderAndTheAlignmentOfTheLastTried)
{
    props.m_icon = &pin;
    TTextSplit split;
    pz::Envelope<float> r;
    // Clears the rectangle and the split but not props or item. A position found by one search
    // would bind the next, so the test sets both back to 0 in between.
    auto pick = [&]() {
        r = pz::Envelope<float>();
        split = TTextSplit();
        symbols->GetTextRectangleByPosition(r, u"Abc", props, labeller->GetTrol(), split, &item, 0,
                                            pz::Size<float>(1, 1));
    };
    pick();
    EXPECT_EQ(props.m_textPosition, 1);
    EXPECT_EQ(item.m_lastTextPosition, 1);
    EXPECT_EQ(props.m_textAlignment, 5);
    // Below the icon: three characters are 30 wide about x 400, and the line of 13 hangs from the
    // icon's bottom at 310.
    EXPECT_EQ(r, pz::Envelope<float>(385, 310, 415, 323, false));

    // Below taken: above is next.
    props.m_textPosition = 0;
    item.m_lastTextPosition = 0;
    // Lies within 385..415 by 310..323, the place found just before.
    Block(399, 315, 401, 317);
    pick();
    EXPECT_EQ(props.m_textPosition, 2);
    EXPECT_EQ(props.m_textAlignment, 3);

    // Everything taken: nothing changes but the alignment of the last candidate, 8 (0): position
    // 9 is no candidate beside a valid icon.
    props.m_textPosition = 0;
    item.m_lastTextPosition = 0;
    Block(0, 0, 800, 600);
    pick();
    EXPECT_EQ(r, pz::Envelope<float>());
    EXPECT_EQ(props.m_textPosition, 0);
    EXPECT_EQ(item.m_lastTextPosition, 0);
    EXPECT_EQ(props.m_textAlignment, 0);

    // Without an icon 9 is tried last and sets 4.
    props.m_icon = nullptr;
    // The screen is still full, so again no place is found and only the alignment tells which
    // candidate came last.
    pick();
    EXPECT_EQ(props.m_textAlignment, 4);
}

TEST_F(SymbolSplit, FixedAndRememberedPositionsAreTheOnlyCandidates)
{
    props.m_icon = &pin;
    // Position 3 (right, 416..446) taken, all else free.
    Block(430, 299, 431, 301);
    // A value that no candidate here would set, to show that it is left alone.
    props.m_textAlignment = 11;
    props.m_textPosition = 3;
    pz::Envelope<float> r;
    TTextSplit split;
    symbols->GetTextRectangleByPosition(r, u"Abc", props, labeller->GetTrol(), split, &item, 0, pz::Size<float>(1, 1));
    // A fixed position that is taken has no fallback, even though other places are free.
    EXPECT_EQ(r, pz::Envelope<float>());
    EXPECT_EQ(props.m_textAlignment, 11); // a fixed position keeps the style's alignment

    props.m_textPosition = 0;
    // Position 0 asks for a search, but a remembered 3 narrows it to that one place. It fails and
    // is still remembered, while the alignment becomes that of candidate 3.
    item.m_lastTextPosition = 3;
    split = TTextSplit();
    symbols->GetTextRectangleByPosition(r, u"Abc", props, labeller->GetTrol(), split, &item, 0, pz::Size<float>(1, 1));
    EXPECT_EQ(r, pz::Envelope<float>());
    EXPECT_EQ(item.m_lastTextPosition, 3);
    EXPECT_EQ(props.m_textAlignment, 1);

    // A remembered 9 is not kept: the search starts again at 1.
    item.m_lastTextPosition = 9;
    split = TTextSplit();
    symbols->GetTextRectangleByPosition(r, u"Abc", props, labeller->GetTrol(), split, &item, 0, pz::Size<float>(1, 1));
    EXPECT_EQ(props.m_textPosition, 1);
}

TEST_F(SymbolSplit, ZeroSizeCandidatesAreNeverChosen)
{
    // A lone forced break makes one line of no characters: every candidate is 0 wide. Without
    // placement tests nothing else would refuse them.
    props.m_icon = &pin;
    props.m_skipPlacementTests = true;
    pz::Envelope<float> r;
    TTextSplit split;
    symbols->GetTextRectangleByPosition(r, u"\b", props, labeller->GetTrol(), split, &item, 0, pz::Size<float>(1, 1));
    // The text does have a line, so the refusal comes from its width and not from an empty split.
    EXPECT_EQ(split.m_lineCount, 1);
    EXPECT_EQ(r, pz::Envelope<float>());
    EXPECT_EQ(props.m_textPosition, 0);
    EXPECT_EQ(item.m_lastTextPosition, 0);
}

// ---- Fading ----

TEST_F(SymbolPlacement, FadeTimesStartAndFadeOutRunsFromTheReference)
{
    // The exact times below hold only if the labeller's clock stands still from here to the
    // placement, also across the second SetUp.
    const int64 now = labeller->GetElapsedTime();
    ASSERT_TRUE(Place(false, true));
    EXPECT_EQ(item.m_fadeOutTime, now + 250);
    EXPECT_EQ(item.m_fadeInTime, now + 300);
    // A new label is accepted at once, though it is still fully transparent in its first frame.
    EXPECT_EQ(labeller->GetCommands()[0].m_textState.m_color.Alpha(), 0);

    // Gives a clear mask and a fresh item; otherwise the first label would be in the way.
    SetUp();
    item.m_flags |= ILabelItem::eFadingOut;
    item.m_fadeInTime = now + 150;
    props.m_alpha = 200;
    ASSERT_TRUE(Place(false, true));
    // A fade-out lasts 250 and 150 of it remain: 200 x 150 / 250 = 120.
    EXPECT_EQ(labeller->GetCommands()[0].m_textState.m_color.Alpha(), 120);
    EXPECT_TRUE(props.m_fadingOut);
}

TEST_F(SymbolPlacement, LabelsWithoutTheFadingOutBitVanishAtOnce)
{
    // Only country labels set the bit; a label shown last frame whose place is now taken is gone.
    item.m_placementRank = 3;
    item.m_fadeInTime = labeller->GetElapsedTime() - 1000;
    Block(0, 0, 800, 600);
    EXPECT_FALSE(Place(false, true));
    EXPECT_EQ(Queued(), 0u);
}

// ---- Commands ----

TEST_F(SymbolPlacement, IconCommandHoldsAReleasedClone)
{
    {
        CountingIcon icon(6000);
        props.m_icon = &icon;
        props.m_fadeAlpha = 0x80;
        props.m_showText = false;
        ASSERT_TRUE(Place());
        ASSERT_EQ(labeller->GetCommands().size(), 1u);
        const RenderCommand& c = labeller->GetCommands()[0];
        // The fade alpha becomes the top byte, over plain white that leaves the picture's colours
        // alone.
        EXPECT_EQ(c.m_color, 0x80FFFFFFu);
        EXPECT_NE(c.m_icon.get(), &icon);
        // The local icon and the clone in the queue. Emptying the queue must delete the clone and
        // nothing else; a leak would leave the count too high, a second delete too low.
        EXPECT_EQ(CountingIcon::live, 2);
        EXPECT_EQ(c.m_screenRect, pz::Envelope<float>(390, 290, 410, 310, false));
        labeller->GetCommands().clear();
        EXPECT_EQ(CountingIcon::live, 1);
    }
    EXPECT_EQ(CountingIcon::live, 0);
}

TEST_F(SymbolPlacement, BehindTextIconIsTheSquareAroundTheText)
{
    props.m_icon = &pin;
    props.m_iconBehindText = true;
    props.m_textPosition = 1;
    // The text has to find its place first, since the icon is sized around it.
    ASSERT_TRUE(Place());
    // Text 385..415 x 310..323: half side 15 + 2 about (400, 316.5).
    EXPECT_EQ(labeller->GetCommands()[0].m_screenRect, pz::Envelope<float>(383, 299.5f, 417, 333.5f, false));
}

TEST_F(SymbolPlacement, LinesAnchorsAndBackgroundBox)
{
    item.m_text = pz::StringW(u"Saint\bPetersburg");
    props.m_textBackgroundColor = 0x7F123456;
    props.m_fadeAlpha = 0xC0;
    props.m_textColor = 0x00112233;
    props.m_alpha = 0xA0;
    ASSERT_TRUE(Place());
    const pz::vector<RenderCommand>& list = labeller->GetCommands();
    // The box and two lines, with the box first so that the text is drawn over it.
    ASSERT_EQ(list.size(), 3u);
    // Text 100 x 26 about (400, 300); the union (350, 287, 450, 312) grows by 2 x 3, then 3.
    EXPECT_EQ(icon::IIconBase::GetIconImpl(list[0].m_icon.get())->GetUid(), 4095);
    EXPECT_EQ(list[0].m_screenRect, pz::Envelope<float>(350, 287, 450, 321, false));
    // The fade alpha 0xC0 takes the place of the colour's own 0x7F.
    EXPECT_EQ(list[0].m_color, 0xC0123456u);
    EXPECT_EQ(Text(list[1]), "Saint");
    EXPECT_EQ(list[1].m_textPosition.y, 293.5);
    EXPECT_EQ(Text(list[2]), "Petersburg");
    // Only 12 below the first line, though each is 13 high. The second therefore covers 299..312,
    // which is why the union ends at 312 and not 313.
    EXPECT_EQ(list[2].m_textPosition.y, 305.5);
    EXPECT_EQ(list[1].m_textState.m_color.value, 0xA0112233u);
    EXPECT_EQ(item.m_textRect, pz::Envelope<int>(350, 287, 450, 321, false));
    // The union is taken on the mask.
    EXPECT_TRUE(labeller->TrolIntersects(pz::Envelope<int>(440, 315, 441, 316, false)));
}

TEST_F(SymbolPlacement, HighlightedColoursAndTheTopList)
{
    item.m_highlighted = 1;
    props.m_textIgnorePlacement = 1;
    ASSERT_TRUE(Place());
    EXPECT_TRUE(labeller->GetCommands().empty());
    ASSERT_EQ(labeller->GetTopCommands().size(), 1u);
    EXPECT_EQ(labeller->GetTopCommands()[0].m_textState.m_color.value, 0xFFFF8C2Eu);
    EXPECT_EQ(labeller->GetTopCommands()[0].m_textState.m_outlineColor.value, 0xFFFFFFFFu);
    // Ignoring placement, the text takes no place.
    EXPECT_FALSE(labeller->TrolIntersects(pz::Envelope<int>(399, 299, 401, 301, false)));
}

// ---- Group bubble ----

TEST_F(SymbolPlacement, GroupBubble)
{
    props.m_alpha = 0x90;
    const pz::Envelope<int> r = symbols->DisplayGroupIcon(pz::StringW(u"12"), pz::Vec2<float>(100, 100), props,
                                                          labeller.get());
    // r = max(20 / 2, 12 / 2) = 10, grown by round(3) = 13.
    EXPECT_EQ(r, pz::Envelope<int>(87, 87, 113, 113, false));
    const pz::vector<RenderCommand>& list = labeller->GetCommands();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(icon::IIconBase::GetIconImpl(list[0].m_icon.get())->GetUid(), 6070);
    EXPECT_EQ(list[0].m_color, 0x90FFFFFFu);
    EXPECT_EQ(Text(list[1]), "12");
    EXPECT_EQ(list[1].m_textState.m_color.value, 0x90000000u);
    EXPECT_EQ(list[1].m_textState.m_outlineColor.value, 0x90FFFFFFu);
    EXPECT_EQ(list[1].m_textState.m_outlineWidth, 1.0f);
    EXPECT_EQ(list[1].m_textState.GetAnchor(), 4u);
    // The bubble's box is returned but not marked on the mask.
    EXPECT_FALSE(labeller->TrolIntersects(r));

    labeller->GetCommands().clear();
    // About x 10 the bubble would begin at 10 - 13 = -3, off the screen. It is refused as a whole,
    // and the empty rectangle tells the caller so.
    EXPECT_EQ(symbols->DisplayGroupIcon(pz::StringW(u"12"), pz::Vec2<float>(10, 100), props, labeller.get()),
              pz::Envelope<int>());
    EXPECT_EQ(Queued(), 0u);
}

} // namespace

namespace {

// ---- Text drawn at once ----

TEST_F(SymbolPlacement, SymbolTextDrawnInBalancedLinesBelowTheIcon)
{
    const pz::Envelope<float> icon(390, 290, 410, 310, false);
    props.m_textPosition = 1;
    props.m_textColor = 0x11223344;
    props.m_alpha = 0x80;
    props.m_textOffset = pz::Vec2<int32>(1, 2);
    // Filled beforehand to show that the result replaces it; joined to the old value, the box
    // would begin at 1.
    pz::Envelope<float> out(1, 1, 1, 1, false);
    ASSERT_TRUE(symbols->DrawSymbolText(u"Rio de Janeiro", props, icon, out, labeller->GetTrol(),
                                        pz::Vec2<float>(1, 0)));
    // Width 140, target (int)(140 x 1.4 / 2) = 98: "Rio de" (50) + "Janeiro" (70) passes it. The
    // first line hangs from the icon's bottom + ascent, the next 9 + 6 lower.
    EXPECT_EQ(fonts.drawn, (std::vector<std::string>{"Rio de@371,321", "Janeiro@366,336"}));
    // The text offset (1, 2) is left out of this box. The longer line is drawn from 366 but the
    // box starts at 365, and the first line is drawn at 321 but the box starts at 319.
    EXPECT_EQ(out, pz::Envelope<float>(365, 319, 435, 346, false));
    // An opacity of 255 stands for the text alpha: 0x11 x 0x80 / 255.
    EXPECT_EQ(fonts.colour, 0x08223344u);
}

TEST_F(SymbolPlacement, SymbolTextRefusedWhenALineDoesNotFit)
{
    const pz::Envelope<float> icon(390, 290, 410, 310, false);
    props.m_textPosition = 1;
    pz::Envelope<float> out;
    Block(430, 340, 440, 344); // beside "Janeiro" only
    EXPECT_FALSE(symbols->DrawSymbolText(u"Rio de Janeiro", props, icon, out, labeller->GetTrol(),
                                         pz::Vec2<float>(1, 0)));
    // The line would reach from 599 to 611, past the screen's bottom at 600. There is no mask, so
    // nothing else can refuse it.
    const pz::Envelope<float> low(390, 570, 410, 590, false);
    EXPECT_FALSE(symbols->DrawSymbolText(u"Oslo", props, low, out, nullptr, pz::Vec2<float>(1, 0)));
    props.m_charsPerLine = 1; // every word of more than 3 characters its own line
    // Six lines would end near y 406, well on the screen, and there is no mask: their number is
    // what refuses them.
    EXPECT_FALSE(symbols->DrawSymbolText(u"Aaaa Bbbb Cccc Dddd Eeee Ffff", props, icon, out, nullptr,
                                         pz::Vec2<float>(1, 0)));
    // Also covers the first call, where "Rio de" had room: a text is drawn whole or not at all, so
    // its lines are tested before the first one is drawn.
    EXPECT_TRUE(fonts.drawn.empty());
}

} // namespace

namespace {

TEST_F(SymbolPlacement, ContentBoxStretchesTheIconAroundItsText)
{
    props.m_icon = &pin;
    // Fixed, because a search beside a valid icon never offers the centre.
    props.m_textPosition = 9;
    // Differs from the expected 1, so the last check shows that the style is overridden.
    props.m_textStyle = 6;
    // The text takes the middle of the shield: 10 % in from the sides, 20 % from top and bottom.
    ASSERT_TRUE(Place(true, false, pz::Envelope<float>(0.1f, 0.2f, 0.9f, 0.8f, false)));
    ASSERT_EQ(labeller->GetCommands().size(), 2u);
    // Text 30 x 13 about (400, 300): W 30, H 13.
    const pz::Envelope<float> r = labeller->GetCommands()[0].m_screenRect;
    // The shares are taken of the text's own size: 385 - 0.1 x 30 = 382 at the left and 293.5 -
    // 0.2 x 13 = 290.9 at the top. Such fractions are not exact as floats, hence the tolerance.
    EXPECT_NEAR(r.left, 382.0f, 1e-3);
    EXPECT_NEAR(r.right, 418.0f, 1e-3);
    EXPECT_NEAR(r.top, 290.9f, 1e-3);
    EXPECT_NEAR(r.bottom, 309.1f, 1e-3);
    // A shield's text is drawn in style 1 whatever the style says.
    EXPECT_EQ(labeller->GetCommands()[1].m_textState.GetStyle(), 1u);
}

} // namespace
