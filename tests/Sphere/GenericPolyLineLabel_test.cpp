/*
 * Tests how a line label is split into glyph runs along a bent path, checked against the
 * labeller's occupancy mask and the texts already placed, and queued for drawing. One small label
 * class is handed its screen points directly; another starts from map vertices and goes through
 * the globe's projection and terrain. Layout needs measured character widths: tests that call it
 * directly fill them in first, while PrepareForRender does so itself. The mask, the list of placed
 * texts and the fixture's run list persist within a test, so a second placement sees what the
 * first left unless it is cleared.
 */
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Utils/System.h>
#include <Sphere/Labels/GenericPolyLineLabel.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/NTSOL.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/NCFrustumClip.h>

#include <support/TenPixelFonts.h>
#include <support/ElevationLayerFakes.h>
#include <support/GlobeLabelFixture.h>
#include <support/GlobeViewFixture.h>
#include <support/LayerFactoryFakes.h>
#include <support/NeutralView.h>
#include <support/LabelPathBuilders.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every character 10 pixels wide; ascent 8, descent 2.
using FixedAdvanceFonts = qortest::FixedMetricFonts<10, 10, 2, 8>;

// The screen stage of a line label: the test sets the projected points itself.
class ScreenLineLabel : public CGenericPolylineLabel {
public:
    explicit ScreenLineLabel(const char16_t* text) : CGenericPolylineLabel(nullptr, text, 0) {}
    // An empty vector's data() may be non-null, so the no-vertices case returns null explicitly.
    const pz::Vec2<int>* GetVertices() override { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    int GetVerticesCount() override { return int(m_vertices.size()); }
    // Later frames reuse the screen points set by the test.
    bool GetSplitedLabel(NCLabeller* labeller, C3DCameraView*, pz::vector<CRenderItem>& items, uint32 group,
                         CSphereDataCameraSpecific*) override
    {
        // Just the first call is a first placement, which searches for a position; later calls
        // pass false and go back to the remembered one.
        const bool first = m_placements++ == 0;
        return PlaceAlongScreenPoints(labeller, items, group, first);
    }
    // Replaces the projected line by one unbroken segment over all the points. m_lastIndex is
    // inclusive, so three points give 2 and an empty list gives -1.
    void SetLine(std::initializer_list<pz::Vec2<float>> pts)
    {
        m_screenPoints.clear();
        for (const auto& p : pts)
            m_screenPoints.push_back(p);
        m_segments.clear();
        CLineSegment piece;
        piece.m_lastIndex = int16(int(m_screenPoints.size()) - 1);
        m_segments.push_back(piece);
    }
    // Calls the placement directly with an explicit first flag and leaves m_placements alone, so a
    // test can choose between a first and a later frame.
    bool Place(NCLabeller* labeller, pz::vector<CRenderItem>& items, uint32 group = 1, bool first = true)
    {
        return PlaceAlongScreenPoints(labeller, items, group, first);
    }
    using CGenericPolylineLabel::PlaceAlongScreenPoints;

    std::vector<pz::Vec2<int>> m_vertices;
    int m_placements = 0;
};

// A concrete layer that draws nothing: the tests look at the queued commands and the reserved
// mask, not at pixels.
class LineLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

class PolylineLabelTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller.reset(new NCLabeller);
        // The mask covers 400 by 300 pixels. Cases that run off the screen or probe the whole mask
        // depend on this size.
        pz::Envelope<int> rect(0, 0, 400, 300, false);
        labeller->Init(nullptr, &fonts, rect, 96, 1);
        // A new mask's bits are not cleared; a placement pass starts with a clear one.
        labeller->GetTrol()->Reset();
    }
    void TearDown() override
    {
        // Queued commands are dropped while their labeller still exists, and the labeller goes
        // before the platform shuts down.
        labeller->GetCommands().clear();
        labeller.reset();
        // The fixture's members are destroyed only after TearDown, so the run list gives up its
        // storage here, while the platform is still up.
        items = pz::vector<CRenderItem>();
        PlatformTest::TearDown();
    }
    // Fills in the per-character widths and the total width that layout reads. With the fake fonts
    // a text of n characters is 10 * n pixels wide. Call it before CreateRenderItemList or Place;
    // without it no runs come out.
    void Measure(CGenericPolylineLabel& label)
    {
        const int n = int(label.m_text.GetLength());
        label.m_charWidths.resize(std::size_t(n));
        label.m_textWidth = labeller->GetTextWidth(label.m_text.GetPtr(), n, label.m_charWidths.data());
    }
    static NTLabelPath Path(pz::Vec2<float> start, std::initializer_list<TUnitVectorF> steps)
    {
        return qortest::MakeLabelPath(start, steps);
    }
    // Builds a unit direction and a length. Screen y grows downwards, so positive degrees turn
    // clockwise as seen: 90 points down the screen.
    static TUnitVectorF Step(float degrees, float length)
    {
        const double r = degrees * M_PI / 180.0;
        return TUnitVectorF(float(std::cos(r)), float(std::sin(r)), length);
    }
    // Direction of a run in degrees, from -180 to 180. Differences between two runs can therefore
    // jump by 360 and need wrapping.
    static float Angle(const CRenderItem& r) { return float(std::atan2(r.m_dir.y, r.m_dir.x) * 180.0 / M_PI); }
    void Block(int l, int t, int r, int b) { labeller->TrolAdd(pz::Envelope<int>(l, t, r, b, false)); }

    FixedAdvanceFonts fonts;
    std::unique_ptr<NCLabeller> labeller;
    pz::vector<CRenderItem> items;
};

// ---- Glyph runs ----

TEST_F(PolylineLabelTest, RunsOnStraightAndBentPaths)
{
    // With 10-pixel characters the counts can be worked out by hand. In the 30-degree case offset
    // 55 leaves 45 pixels before the corner: four characters fit, the fifth bends across the
    // corner and five follow it. In the 120-degree case offset 50 leaves room for exactly five,
    // and the turn then stops the layout. A path of 35 pixels holds three characters, and the
    // other two still come out as a run of their own.
    struct Case {
        const char* name;
        NTLabelPath path;
        const char16_t* text;
        float offset;
        int code;
        std::vector<int> counts;
    } cases[] = {
        {"one step as long as the text", Path({100, 100}, {Step(0, 50)}), u"Abcde", 0, 0, {5}},
        {"120 degrees in the middle", Path({50, 150}, {Step(0, 100), Step(120, 100)}), u"Abcdefghij", 50, 1, {5}},
        {"30 degrees", Path({50, 150}, {Step(0, 100), Step(30, 100)}), u"Abcdefghij", 55, 0, {4, 1, 5}},
        {"offset beyond the end", Path({100, 100}, {Step(0, 50)}), u"Abc", 60, 2, {}},
        {"text longer than the path", Path({100, 100}, {Step(0, 35)}), u"Abcde", 0, 0, {3, 2}},
        {"partly outside the mask", Path({380, 100}, {Step(0, 60)}), u"Abcde", 0, 2, {5}},
        {"vertical step", Path({100, 100}, {Step(90, 60)}), u"Abc", 0, 0, {3}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenLineLabel label(c.text);
        Measure(label);
        // The result is 0 when the text was laid out, 1 when a bend or an occupied spot stopped
        // it, and 2 when there was nothing to lay out or the text left the mask. Runs may remain
        // in the list on a non-zero result, so callers must go by the code, not by whether the
        // list is empty.
        EXPECT_EQ(label.CreateRenderItemList(c.path, c.offset, items, labeller.get()), c.code);
        // The list is shared by all cases, and the empty result after a three-run case shows that
        // each call starts it afresh. The assertion also keeps the loop below from reading past
        // the expected counts.
        ASSERT_EQ(items.size(), c.counts.size());
        for (size_t k = 0; k < items.size(); ++k)
            EXPECT_EQ(items[k].m_count, c.counts[k]) << k;
    }
}

TEST_F(PolylineLabelTest, RunsLieAQuarterAscentOffTheLineAndTurnCorners)
{
    ScreenLineLabel label(u"Abcdefghij");
    Measure(label);
    ASSERT_EQ(label.CreateRenderItemList(Path({50, 150}, {Step(0, 100), Step(30, 100)}), 55, items, labeller.get()),
              0);
    ASSERT_EQ(items.size(), 3u);
    // (1, 0) has the normal (0, 1): 8 x 0.25 = 2 pixels down.
    EXPECT_FLOAT_EQ(items[0].m_pos.x, 105.0f);
    EXPECT_FLOAT_EQ(items[0].m_pos.y, 152.0f);
    // The run starts at 50 + 55 = 105 and its four characters end at 145, five pixels short of the
    // corner at 150.
    EXPECT_FLOAT_EQ(items[0].m_width, 40.0f);
    // The corner character spans a chord of its own width between the two directions.
    EXPECT_GT(Angle(items[1]), 0.0f);
    EXPECT_LT(Angle(items[1]), 30.0f);
    EXPECT_NEAR(items[1].m_width, 10.0f, 1e-3f);
    EXPECT_NEAR(Angle(items[2]), 30.0f, 1e-3f);
    // Runs point into the label's own text instead of holding copies: four characters before the
    // corner and one on it put the third run at index 5. The label must outlive its runs.
    EXPECT_EQ(items[2].m_pText, label.m_text.GetPtr() + 5);
    // A vertical step gives a run at +90 degrees, its shift along (-1, 0).
    ASSERT_EQ(label.CreateRenderItemList(Path({100, 100}, {Step(90, 200)}), 0, items, labeller.get()), 0);
    EXPECT_NEAR(items[0].m_pos.x, 98.0f, 1e-4f);
    EXPECT_NEAR(Angle(items[0]), 90.0f, 1e-3f);
}

TEST_F(PolylineLabelTest, UnmeasuredTextLaysNothingOut)
{
    // Measure is left out on purpose. With no character widths the layout reports 2 and leaves no
    // run, although the path has two steps.
    ScreenLineLabel label(u"Abc");
    EXPECT_EQ(label.CreateRenderItemList(Path({100, 100}, {Step(0, 5), Step(90, 5)}), 0, items, labeller.get()), 2);
    EXPECT_TRUE(items.empty());
}

TEST_F(PolylineLabelTest, ZigzagBendingTooFarInAllIsRefused)
{
    // Each step turns 40 degrees the same way: every run's bend is allowed, their sum is not.
    NTLabelPath circle = Path({200, 150}, {});
    for (int k = 0; k < 12; ++k) {
        circle.m_items.push_back(Step(40.0f * k, 25));
        circle.m_length += 25;
    }
    // The 26 letters take 260 pixels of a 300-pixel path, so the refusal cannot come from a lack
    // of room.
    ScreenLineLabel label(u"Abcdefghijklmnopqrstuvwxyz");
    Measure(label);
    EXPECT_EQ(label.CreateRenderItemList(circle, 0, items, labeller.get()), 1);
    float total = 0;
    for (size_t k = 1; k < items.size(); ++k) {
        float d = Angle(items[k]) - Angle(items[k - 1]);
        // Wraps the difference to the range above -180 up to 180. Going from 160 to 200 degrees,
        // which reads as -160, gives -320 and becomes 40.
        d += d <= -180 ? 360 : d > 180 ? -360 : 0;
        EXPECT_LE(std::fabs(d), 50.0f);
        total += d;
    }
    EXPECT_LE(total, 270.0f);
    // The lower bound shows that the layout went through several bends before it stopped, so the
    // sum refused it and not a single turn. Six turns of 40 degrees make 240, a seventh would make
    // 280.
    EXPECT_GT(total, 200.0f);
}

TEST_F(PolylineLabelTest, MaskHitKeepsTheEarlierRuns)
{
    // The block lies on the stretch after the corner, where the third run passes. The straight run
    // and the corner character are clear of it, so two runs stay in the list and the refused one
    // is not added.
    Block(190, 150, 200, 200);
    ScreenLineLabel label(u"Abcdefghij");
    Measure(label);
    EXPECT_EQ(label.CreateRenderItemList(Path({50, 150}, {Step(0, 100), Step(30, 100)}), 55, items, labeller.get()),
              1);
    EXPECT_EQ(items.size(), 2u);
}

TEST_F(PolylineLabelTest, CircleIntersectionLeavesTheCircle)
{
    pz::Vec2<float> out(7, 7);
    // The arguments are centre, radius, the two ends of the segment and the result. A segment
    // starting inside the circle has one crossing, here at x 5.
    CGenericPolylineLabel::FindLineCircleIntersection({0, 0}, 5, {0, 0}, {10, 0}, out);
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    out.Set(7, 7);
    // This segment crosses the circle at -5 and at 5. The second crossing, where the line leaves
    // the circle, is the one returned.
    CGenericPolylineLabel::FindLineCircleIntersection({0, 0}, 5, {-10, 0}, {10, 0}, out);
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    out.Set(7, 7);
    // A line that misses the circle, 9 away with radius 5, leaves the output untouched, and so
    // does the zero-length segment below. The preset (7, 7) makes that visible; callers must set
    // the output beforehand.
    CGenericPolylineLabel::FindLineCircleIntersection({0, 0}, 5, {0, 9}, {10, 9}, out);
    EXPECT_EQ(out, pz::Vec2<float>(7, 7));
    CGenericPolylineLabel::FindLineCircleIntersection({0, 0}, 5, {3, 3}, {3, 3}, out);
    EXPECT_EQ(out, pz::Vec2<float>(7, 7));
}

TEST_F(PolylineLabelTest, CharacterCountsAndBends)
{
    ScreenLineLabel label(u"Abcd");
    Measure(label);
    struct Case {
        int index;
        float distance;
        int count;
        int expected;
    } cases[] = {{0, 40, 4, 4}, {0, 39.9f, 4, 3}, {1, 100, 4, 3}, {4, 100, 4, 0}, {-1, 100, 4, 0}, {0, 100, 0, 0},
                 {0, 25, 2, 2}};
    // Counts the whole characters from index that fit into distance, limited by the text. A width
    // of 39.9 holds three, not four, as nothing is rounded up. From index 1 of four characters at
    // most three remain, and an index outside the text or a count of zero gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(label.GetCharsInsideDistance(c.index, c.distance, c.count), c.expected) << c.index << " " << c.distance;
    EXPECT_EQ(label.GetCharsWidth(1, 2), 20.0f);
    EXPECT_EQ(label.GetCharsWidth(1, 0), 0.0f);
    float acc = 0;
    EXPECT_FALSE(CGenericPolylineLabel::IsAngleAboveLimit(0.5f, 0.0f, acc));
    EXPECT_TRUE(CGenericPolylineLabel::IsAngleAboveLimit(-3.0f, 3.0f, acc) == false);
    // The raw difference of -3 and 3 is -6, which wraps to about 0.283. That small turn passes and
    // is added to the 0.5 already in acc, giving about 0.783.
    EXPECT_NEAR(acc, 0.5f + (-6.0f + 2.0f * 3.1415927f), 1e-5f);
    // One radian, about 57 degrees, is too sharp for a single bend, although the sum so far is
    // still far below the total allowed on a whole line.
    EXPECT_TRUE(CGenericPolylineLabel::IsAngleAboveLimit(1.0f, 0.0f, acc));
    EXPECT_FALSE(CGenericPolylineLabel::IsReversed({-0.1f, 0.99f}, false));
    // The flag makes the test stricter: the same steep direction is kept with false and counts as
    // reversed with true. With false, x must be below -0.1, which keeps nearly vertical text from
    // flipping on tiny changes.
    EXPECT_TRUE(CGenericPolylineLabel::IsReversed({-0.1f, 0.99f}, true));
    EXPECT_TRUE(CGenericPolylineLabel::IsReversed({-0.1001f, 0.99f}, false));
}

// ---- Mask tests ----

TEST_F(PolylineLabelTest, RunBoxCornersRoundHalfAway)
{
    ScreenLineLabel label(u"Abc");
    struct Case {
        pz::Vec2<float> pos;
        pz::Vec2<int> corners[4];
    } cases[] = {
        {{10, 20}, {{10, 23}, {41, 23}, {41, 11}, {10, 11}}},
        {{-10, -20}, {{-11, -18}, {21, -18}, {21, -30}, {-11, -30}}},
    };
    // The expected numbers fit edges half a pixel outside the run. For x 10 and width 30 the edges
    // 9.5 and 40.5 become 10 and 41; for x -10 the edges -10.5 and 20.5 become -11 and 21.
    // Rounding halves upwards instead would give -10 for the negative left edge.
    for (const Case& c : cases) {
        const CRenderItem run = qortest::MakeRun(c.pos.x, c.pos.y, 30);
        pz::Vec2<int> corners[4];
        pz::Envelope<int> rect;
        label.GetRunBox(run, labeller.get(), corners, rect);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(corners[k], c.corners[k]) << k;
        // The corners go bottom left, bottom right, top right, top left with y growing downwards,
        // so the rectangle's top comes from corner 2 and its bottom from corner 0.
        EXPECT_EQ(rect, pz::Envelope<int>(c.corners[0].x, c.corners[2].y, c.corners[1].x, c.corners[0].y, false));
    }
}

TEST_F(PolylineLabelTest, ReserveAndTestRuns)
{
    ScreenLineLabel label(u"Abc");
    const CRenderItem run = qortest::MakeRun(100, 100, 30);
    EXPECT_FALSE(label.TROLIntersect(run, labeller.get()));
    pz::Envelope<int> bounds(0, 0, 0, 0, false);
    label.AddToTROL(run, labeller.get(), bounds);
    // The all-zero rectangle counts as empty: it is replaced by the run's box and not stretched to
    // include the origin.
    EXPECT_EQ(bounds, pz::Envelope<int>(100, 91, 131, 103, false));
    EXPECT_TRUE(label.TROLIntersect(run, labeller.get()));
    // The filled polygon stays inside its box.
    EXPECT_FALSE(labeller->TrolIntersects(pz::Envelope<int>(100, 105, 131, 110, false)));
    EXPECT_FALSE(labeller->TrolIntersects(pz::Envelope<int>(135, 91, 140, 103, false)));
}

TEST_F(PolylineLabelTest, SurroundingsGrowByRank)
{
    ScreenLineLabel label(u"Abc");
    const CRenderItem run = qortest::MakeRun(100, 100, 30);
    pz::vector<CRenderItem> runs;
    runs.push_back(run);
    Block(100, 124, 101, 125); // 24 pixels below the run
    struct Case {
        uint16 rank;
        bool taken;
    } cases[] = {{0, true}, {3, false}};
    for (const Case& c : cases) {
        // A higher rank number means a smaller margin around the run: rank 0 reaches the block 24
        // pixels below, rank 3 does not.
        label.m_placementRank = c.rank;
        EXPECT_EQ(label.SegmentIntersect(runs, labeller.get(), nullptr, nullptr), c.taken) << c.rank;
    }
}

TEST_F(PolylineLabelTest, ResetForgetsTheLine)
{
    ScreenLineLabel label(u"Abc");
    label.m_vertices = {{1, 1}, {5, 5}};
    ASSERT_TRUE(label.BuildFromPoints(label.m_coords, label.m_segments, true));
    label.m_worldPoints.push_back(pz::Vec3<double>(1, 0, 0));
    label.SetLine({{0, 0}, {10, 0}});
    label.m_positions.push_back(3);
    label.m_flags = 0xFF;
    label.ResetLabel();
    // Going from 0xFF to 0xCF, the reset clears bits 0x30 and leaves the other flags as they were.
    EXPECT_EQ(label.m_flags, 0xCF);
    EXPECT_TRUE(label.m_coords.empty() && label.m_segments.empty() && label.m_screenPoints.empty() &&
                label.m_positions.empty() && label.m_worldPoints.empty());
}

TEST_F(PolylineLabelTest, BuildFromPointsMergesTwoEqualVertices)
{
    struct Case {
        std::vector<pz::Vec2<int>> vertices;
        size_t coords;
    } cases[] = {{{{3, 4}, {3, 4}}, 1}, {{{3, 4}, {5, 4}}, 2}, {{{3, 4}, {3, 4}, {3, 4}}, 3}};
    for (const Case& c : cases) {
        ScreenLineLabel label(u"Abc");
        label.m_vertices = c.vertices;
        ASSERT_TRUE(label.BuildFromPoints(label.m_coords, label.m_segments, true));
        // Equal points are merged only when the line has exactly two vertices; three equal
        // vertices stay three. The segment's last index follows the number of points kept, so a
        // merged pair ends at index 0.
        EXPECT_EQ(label.m_coords.size(), c.coords);
        ASSERT_EQ(label.m_segments.size(), 1u);
        EXPECT_EQ(label.m_segments[0].m_lastIndex, int(c.coords) - 1);
    }
    ScreenLineLabel none(u"Abc");
    // With no vertices there is nothing to build and the call reports failure.
    EXPECT_FALSE(none.BuildFromPoints(none.m_coords, none.m_segments, true));
    // One vertex: no path step, never placed.
    ScreenLineLabel dot(u"Abc");
    Measure(dot);
    dot.SetLine({{100, 100}});
    EXPECT_FALSE(dot.Place(labeller.get(), items));
}

// ---- Placement along the screen line ----

TEST_F(PolylineLabelTest, PlacementAlongTheLine)
{
    struct Case {
        const char* name;
        std::initializer_list<pz::Vec2<float>> line;
        bool placed;
        float firstX;
        pz::Vec2<float> dir;
    } cases[] = {
        {"exactly as long as the text", {{100, 100}, {150, 100}}, true, 100, {1, 0}},
        {"a pixel shorter", {{100, 100}, {149, 100}}, false, 0, {}},
        {"right to left: reversed, same stretch", {{300, 100}, {100, 100}}, true, 250, {1, 0}},
        {"steep but x above -0.1: kept", {{100, 100}, {99.5f, 200}}, true, 100, {-0.005f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask and the list of placed texts outlive each label, so every case starts from
        // cleared ones; otherwise the same text at the same spot could be refused because of the
        // case before.
        labeller->GetTrol()->Reset();
        labeller->GetPlacedScreenItems()->Clear();
        ScreenLineLabel label(u"Abcde");
        Measure(label);
        label.SetLine(c.line);
        ASSERT_EQ(label.Place(labeller.get(), items), c.placed);
        if (!c.placed)
            continue;
        // -1 stands for the start of the line, tried before the other candidates. A candidate from
        // the list gives its index instead, from 0 up.
        EXPECT_EQ(label.m_positionIndex, -1);
        ASSERT_FALSE(items.empty());
        // Takes the quarter-ascent shift back out to get the point on the line. The shift is 2
        // pixels along (-dir.y, dir.x), so the vertical case has its run near x 98, and adding 2 *
        // dir.y gives 100 again. For horizontal text the term is zero.
        EXPECT_NEAR(items[0].m_pos.x - 2.0f * items[0].m_dir.y * -1.0f, c.firstX, 0.01f);
        EXPECT_NEAR(items[0].m_dir.x, c.dir.x, 1e-3f);
        EXPECT_NEAR(items[0].m_dir.y, c.dir.y, 1e-3f);
    }
}

TEST_F(PolylineLabelTest, MidLineCandidateWinsAndIsKept)
{
    ScreenLineLabel label(u"Abcde");
    Measure(label);
    label.SetLine({{100, 100}, {300, 100}});
    Block(108, 98, 116, 103); // on the line at offset 0, clear of mid-line (200..250)
    ASSERT_TRUE(label.Place(labeller.get(), items));
    EXPECT_EQ(label.m_positionIndex, 0);
    // The line is 200 pixels long, and the candidate at half its length puts the start of the
    // text, not its centre, at x 200.
    EXPECT_FLOAT_EQ(items[0].m_pos.x, 200.0f);
    // A later frame lays out once, at the remembered candidate.
    labeller->GetPlacedScreenItems()->Clear();
    labeller->GetTrol()->Reset();
    // The mask is clear now, so the start of the line would be free. The text still appears at x
    // 200, which shows that a later frame keeps the chosen spot and does not search again.
    ASSERT_TRUE(label.Place(labeller.get(), items, 1, false));
    EXPECT_FLOAT_EQ(items[0].m_pos.x, 200.0f);

    Block(108, 98, 116, 103);
    Block(208, 98, 216, 103);
    labeller->GetPlacedScreenItems()->Clear();
    ScreenLineLabel blocked(u"Abcde");
    Measure(blocked);
    blocked.SetLine({{100, 100}, {300, 100}});
    EXPECT_FALSE(blocked.Place(labeller.get(), items));
    // With both the start and the middle taken, no run of a failed attempt is left behind.
    EXPECT_TRUE(items.empty());
}

TEST_F(PolylineLabelTest, ReversedLineKeepsTheTextOnTheLine)
{
    // Read from its other end a candidate is passed as length - (c + text width); past the
    // middle of a line shorter than twice the text that start lies before the line.
    ScreenLineLabel label(u"Abcdef");
    Measure(label);
    label.SetLine({{400, 100}, {200, 100}});
    Block(378, 98, 390, 103); // on the text at offset 0 (340..400), clear of mid-line (240..300)
    ASSERT_TRUE(label.Place(labeller.get(), items));
    EXPECT_EQ(label.m_positionIndex, 0);
    // The candidate is 100 pixels along the line. Read from the left end that is 200 - (100 + 60)
    // = 40, so the text starts at x 240 and covers the same stretch.
    EXPECT_FLOAT_EQ(items[0].m_pos.x, 240.0f);
    EXPECT_FLOAT_EQ(items[0].m_dir.x, 1.0f);

    // The line shrinks to 100 pixels: the remembered middle (50) no longer holds the text.
    labeller->GetPlacedScreenItems()->Clear();
    labeller->GetTrol()->Reset();
    label.SetLine({{300, 100}, {200, 100}});
    // The text would fit at the start of the shorter line and the mask is clear, but a later frame
    // does not fall back to another position. The label is refused instead.
    EXPECT_FALSE(label.Place(labeller.get(), items, 1, false));

    // A first placement on that line: offset 0 is blocked, and mid-line would start at x 190.
    labeller->GetPlacedScreenItems()->Clear();
    Block(278, 98, 290, 103);
    ScreenLineLabel shorter(u"Abcdef");
    Measure(shorter);
    shorter.SetLine({{300, 100}, {200, 100}});
    EXPECT_FALSE(shorter.Place(labeller.get(), items));
}

TEST_F(PolylineLabelTest, SameTextNearbyOfTheSameGroup)
{
    struct Case {
        int group;
        bool placed;
    } cases[] = {{3, false}, {4, true}};
    for (const Case& c : cases) {
        labeller->GetPlacedScreenItems()->Clear();
        labeller->GetPlacedScreenItems()->SetDistLimits(1, 100, 100);
        // The copy lies a few pixels from where the new text would start, well within the limit of
        // 100, so only the group number decides between the two cases.
        labeller->GetPlacedScreenItems()->Add(u"Abcde", pz::Vec2<int>(105, 102), 3);
        ScreenLineLabel label(u"Abcde");
        Measure(label);
        label.SetLine({{100, 100}, {200, 100}});
        EXPECT_EQ(label.Place(labeller.get(), items, uint32(c.group)), c.placed) << c.group;
    }
}

TEST_F(PolylineLabelTest, RightToLeftTextIsKeptInVisualOrder)
{
    // A renderer's first font load sets up the shared parser pool, even when the file is bad.
    pz::FontRenderer renderer;
    pz::BinFile unopened;
    renderer.LoadFont(unopened, u"none", 0, 1.0f);
    ASSERT_TRUE(pz::FontRenderer::GetBidiParserSingleton());
    const char16_t logical[] = {0x05D0, 0x05D1, 0x05D2, 0};
    ScreenLineLabel label(logical);
    ASSERT_EQ(label.m_text.GetLength(), 3u);
    // The text is stored with its last logical character first. Layout can then walk it from left
    // to right like any other text.
    EXPECT_EQ(label.m_text.GetPtr()[0], char16_t(0x05D2));
    EXPECT_EQ(label.m_text.GetPtr()[2], char16_t(0x05D0));
    Measure(label);
    EXPECT_EQ(label.m_textWidth, 30.0f);
    label.SetLine({{100, 100}, {200, 100}});
    ASSERT_TRUE(label.Place(labeller.get(), items));
    EXPECT_EQ(items[0].m_pText[0], char16_t(0x05D2));
}

// ---- The frame ----

class PolylineFrameTest : public PolylineLabelTest {
protected:
    void SetUp() override
    {
        PolylineLabelTest::SetUp();
        root = new qortest::StyleNode;
        root->Child(20);
        // The layer keeps bare pointers to the style list and its root, so both must stay alive as
        // long as the layer. TearDown therefore frees the layer first, then the list, then the
        // root.
        styles.reset(new pz::vector<IStyleContainer*>);
        styles->push_back(root);
        // Made inside the platform's life: its maps come from the platform heap.
        layerOwner.reset(new LineLayer);
        layer = layerOwner.get();
        layer->m_pStyles = styles.get();
        layer->m_labelGroup = 1;
    }
    void TearDown() override
    {
        layerOwner.reset();
        styles.reset();
        delete root;
        PolylineLabelTest::TearDown();
    }
    qortest::StyleNode* root = nullptr;
    std::unique_ptr<pz::vector<IStyleContainer*>> styles;
    std::unique_ptr<LineLayer> layerOwner;
    LineLayer* layer = nullptr;
};

TEST_F(PolylineFrameTest, PlacedLabelQueuesReservesAndFades)
{
    ScreenLineLabel label(u"Abcde");
    label.SetLine({{100, 100}, {150, 100}, {200, 130}});
    // Reading the clock on both sides of the call bounds the time the label used, so the 250 can
    // be checked without a fixed clock.
    const long before = pz::System::GetTimeEllapsedFrom(0);
    // The label was not measured by the test: PrepareForRender measures it, and the projected
    // points are those given to SetLine.
    ASSERT_TRUE(label.PrepareForRender(nullptr, nullptr, labeller.get(), layer));
    const long after = pz::System::GetTimeEllapsedFrom(0);
    ASSERT_FALSE(labeller->GetCommands().empty());
    EXPECT_GE(label.m_fadeOutTime, before + 250);
    EXPECT_LE(label.m_fadeOutTime, after + 250);
    const RenderCommand& c = labeller->GetCommands()[0];
    EXPECT_EQ(c.m_charCount, 5);
    EXPECT_EQ(c.m_textWidth, -1.0f);
    EXPECT_NE(label.m_fadeOutTime, -1);
    EXPECT_NE(label.m_fadeInTime, -1);
    EXPECT_EQ(label.m_fadeInTime - label.m_fadeOutTime, 50);
    // The run starts at (100, 102) after its 2-pixel shift and is 50 wide. Its edges 99.5 and
    // 150.5 round to 100 and 151, and 92.5 and 104.5 to 93 and 105.
    EXPECT_EQ(label.m_textRect, pz::Envelope<int>(100, 93, 151, 105, false));
    EXPECT_TRUE(labeller->TrolIntersects(pz::Envelope<int>(120, 96, 121, 97, false)));
}

// The text settings are those of the group's label sub-style, read once, not of a sub-style of it.
TEST_F(PolylineFrameTest, TextTakesTheLabelStylesColour)
{
    constexpr uint32 kColour = 0xFF3366CCu;
    root->Child(20).Child(35).Child(22).Child(0).UInt32(10, kColour);
    ScreenLineLabel label(u"Abcde");
    label.SetLine({{100, 100}, {150, 100}, {200, 130}});
    ASSERT_TRUE(label.PrepareForRender(nullptr, nullptr, labeller.get(), layer));
    EXPECT_EQ(layer->GetLabelProperties()[root][0].second.m_textColor, kColour);
    ASSERT_FALSE(labeller->GetCommands().empty());
    // Only the low 24 bits are compared, so the top byte of the queued colour may differ from the
    // style's.
    EXPECT_EQ(labeller->GetCommands()[0].m_textState.m_color.value & 0xFFFFFFu, kColour & 0xFFFFFFu);
}

TEST_F(PolylineFrameTest, RefusalsLeaveNothingBehind)
{
    {
        ScreenLineLabel empty(u"");
        empty.SetLine({{100, 100}, {200, 100}});
        EXPECT_FALSE(empty.PrepareForRender(nullptr, nullptr, labeller.get(), layer));
    }
    // The second run of this name (after the corner) meets a copy shown nearby; its first run
    // is allowed, yet nothing may be queued or reserved for half a name.
    ScreenLineLabel label(u"Abcdefghij");
    // The first stretch is exactly 50 pixels, so the name splits into Abcde and fghij with no
    // character on the corner. The second stretch turns by 30 degrees, which is allowed, so the
    // bend is not what refuses the label.
    label.SetLine({{100, 100}, {150, 100}, {236.6f, 150}});
    pz::Vec2<double> copy(151, 103);
    labeller->AddLabelText(copy, u"fghij", 1);
    EXPECT_FALSE(label.PrepareForRender(nullptr, nullptr, labeller.get(), layer));
    EXPECT_TRUE(labeller->GetCommands().empty());
    // The probe covers the area of both runs, so even the first, acceptable run must not have been
    // reserved. All runs have to pass before any of them is written to the mask.
    EXPECT_FALSE(labeller->TrolIntersects(pz::Envelope<int>(100, 90, 399, 299, false)));
}

// ---- Through the globe's view ----

class MapLineLabel : public CGenericPolylineLabel {
public:
    // GetSplitedLabel is not overridden here, so the label's own projection from map vertices to
    // world and screen points runs.
    explicit MapLineLabel(const char16_t* text) : CGenericPolylineLabel(nullptr, text, 0) {}
    const pz::Vec2<int>* GetVertices() override { return m_vertices.data(); }
    int GetVerticesCount() override { return int(m_vertices.size()); }
    std::vector<pz::Vec2<int>> m_vertices;
};

using PolylineGlobeTest = qortest::GlobeLabelTest;

TEST_F(PolylineGlobeTest, FirstPlacementProjectsOnceAndLaterFramesReuseThePoints)
{
    MapLineLabel label(u"Abcde");
    label.m_vertices = {Shifted(13.395, 52.5), Shifted(13.4, 52.5), Shifted(13.405, 52.5)};
    label.m_charWidths.resize(5);
    label.m_textWidth = labeller->GetTextWidth(label.m_text.GetPtr(), 5, label.m_charWidths.data());
    ASSERT_TRUE(label.GetSplitedLabel(labeller.get(), m_view.get(), items, 1, State()));
    ASSERT_EQ(label.m_worldPoints.size(), 3u);
    ASSERT_EQ(label.m_screenPoints.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        // Flat terrain: elevation 0 keeps the unit sphere.
        EXPECT_NEAR(label.m_worldPoints[k].Length(), 1.0, 1e-9);
        const pz::Vec2<double> s = m_view->TransformToScreen(label.m_worldPoints[k], nullptr);
        EXPECT_FLOAT_EQ(label.m_screenPoints[k].x, float(s.x));
    }
    EXPECT_EQ(label.m_segments.size(), 1u);
    EXPECT_EQ(label.m_positions.size(), 1u);
    // Holds both coordinates of the first run's position, x and then y, for comparison with the
    // next frame.
    const std::vector<float> firstX = {items[0].m_pos.x, items[0].m_pos.y};

    // The next frame: the stored points, not the vertices, give the screen line.
    label.m_vertices.clear();
    labeller->GetPlacedScreenItems()->Clear();
    ASSERT_TRUE(label.GetSplitedLabel(labeller.get(), m_view.get(), items, 1, State()));
    EXPECT_FLOAT_EQ(items[0].m_pos.x, firstX[0]);
    EXPECT_FLOAT_EQ(items[0].m_pos.y, firstX[1]);
    // Placed texts of the same group are found at the same spot.
    labeller->GetPlacedScreenItems()->SetDistLimits(1, 100, 100);
    EXPECT_FALSE(label.GetSplitedLabel(labeller.get(), m_view.get(), items, 1, State()));
}

// Terrain of one height, with no height known west of a longitude.
class HoledTerrain : public qortest::GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode, bool) override
    {
        // INT_MIN is the answer for an unknown height. With holeWestOf at its default of INT_MIN
        // no x is smaller, so the terrain has no hole unless a test sets one.
        return point.x < holeWestOf ? INT_MIN : height;
    }
    int holeWestOf = INT_MIN;
    // In 32nds of a metre: 32 * 100 is 100 metres.
    int height = 0;
};

class RedrawCounter : public qortest::NeutralView {
public:
    void SetForceRedrawFlag() override { ++redraws; }
    int redraws = 0;
};

// The label on the 3D map, drawn through its layer.
class PolylineTerrainTest : public PolylineGlobeTest {
protected:
    void SetUp() override
    {
        PolylineGlobeTest::SetUp();
        terrain = pz::make_shared<HoledTerrain>();
        // The layer factory is given a bare pointer, so TearDown takes the terrain out of the
        // factory before releasing it.
        CLayerFactoryProbe::SetElevationLayer(*State()->GetLayerFactory(), terrain.get(), true);
        // Made and freed inside the platform's life: their storage comes from the platform heap.
        root.reset(new qortest::StyleNode);
        root->Child(20);
        styles.reset(new pz::vector<IStyleContainer*>);
        styles->push_back(root.get());
        layer = pz::make_shared<LineLayer>();
        layer->m_pStyles = styles.get();
        layer->m_pCameraSpecific = State();
        layer->m_labelGroup = 1;
        m_view->SetParentView(&parent);
    }
    void TearDown() override
    {
        // The parent belongs to this fixture and is destroyed before the base fixture's members,
        // so the view must let go of it first.
        m_view->SetParentView(nullptr);
        CLayerFactoryProbe::SetElevationLayer(*State()->GetLayerFactory(), nullptr, false);
        labeller->GetCommands().clear();
        layer = pz::shared_ptr<LineLayer>();
        styles.reset();
        root.reset();
        terrain = pz::shared_ptr<HoledTerrain>();
        PolylineGlobeTest::TearDown();
    }
    static void EastWest(MapLineLabel& label)
    {
        label.m_vertices = {Shifted(13.395, 52.5), Shifted(13.4, 52.5), Shifted(13.405, 52.5)};
    }
    pz::shared_ptr<HoledTerrain> terrain;
    std::unique_ptr<qortest::StyleNode> root;
    std::unique_ptr<pz::vector<IStyleContainer*>> styles;
    pz::shared_ptr<LineLayer> layer;
    RedrawCounter parent;
};

TEST_F(PolylineTerrainTest, VertexWithoutElevationIsDropped)
{
    MapLineLabel label(u"Abc");
    EastWest(label);
    // The limit lies between the first vertex at 13.395 and the second at 13.4, so exactly one of
    // the three vertices has no height.
    terrain->holeWestOf = Shifted(13.399, 52.5).x; // the first vertex has no height yet
    terrain->height = 32 * 100;
    label.m_charWidths.resize(3);
    label.m_textWidth = labeller->GetTextWidth(label.m_text.GetPtr(), 3, label.m_charWidths.data());
    ASSERT_TRUE(label.GetSplitedLabel(labeller.get(), m_view.get(), items, 1, State()));
    ASSERT_EQ(label.m_worldPoints.size(), 2u);
    ASSERT_EQ(label.m_screenPoints.size(), 2u);
    // The kept vertices are lifted by 100 m, and the line starts at the second vertex.
    EXPECT_NEAR(label.m_worldPoints[0].Length(), 1.0 + 100.0 / 6371000.0, 1e-12);
    const pz::Vec2<double> second = m_view->TransformToScreen(label.m_worldPoints[0], nullptr);
    EXPECT_FLOAT_EQ(label.m_screenPoints[0].x, float(second.x));
}

TEST_F(PolylineTerrainTest, FadingInAsksForRedrawAndTerrainHidesTheText)
{
    {
        MapLineLabel label(u"Abc");
        EastWest(label);
        ASSERT_TRUE(label.PrepareForRender(m_view.get(), m_camera.get(), labeller.get(), layer.get()));
        EXPECT_FALSE(labeller->GetCommands().empty());
        // The first frame of a fade-in is below the style's opacity: another frame is wanted.
        EXPECT_GE(parent.redraws, 1);
    }
    labeller->GetCommands().clear();
    labeller->GetTrol()->Reset();
    labeller->GetPlacedScreenItems()->Clear();
    // The line lies 1 km under the ground seen from 3 km: its ends fail the depth test.
    terrain->height = -32 * 1000;
    MapLineLabel buried(u"Xyz"); // another name: the first one is recorded at this spot
    EastWest(buried);
    EXPECT_FALSE(buried.PrepareForRender(m_view.get(), m_camera.get(), labeller.get(), layer.get()));
    EXPECT_TRUE(labeller->GetCommands().empty());
    // A label hidden by the terrain leaves the mask untouched, so it takes no room from visible
    // ones.
    EXPECT_FALSE(labeller->TrolIntersects(pz::Envelope<int>(0, 0, 600, 800, false)));
}

TEST_F(PolylineGlobeTest, RunStartingOffTheGlobeEndsTheTestAtOnce)
{
    MapLineLabel label(u"Abc");
    // With the whole mask taken, a normal test of any run on the screen reports a hit. The second
    // check can then return false only by stopping before the mask is looked at.
    labeller->TrolAdd(pz::Envelope<int>(0, 0, 600, 800, false));
    pz::vector<CRenderItem> runs;
    runs.push_back(qortest::MakeRun(300, 400, 30));
    EXPECT_TRUE(label.SegmentIntersect(runs, labeller.get(), m_camera.get(), m_view.get()));
    // Above the horizon of a camera looking at the horizon: the un-projected point leaves the frustum.
    PlaceCamera(13.4, 52.5, 3000, 89.0);
    runs[0].m_pos.Set(300, 5);
    double radius = 1;
    const pz::Vec3<double> p =
        m_view->TransformScreenToCartesian(pz::Vec2<int>(300, 5), m_camera->GetFocusedObj(radius), 1.0);
    // The case depends on the pixel really missing the globe. If the camera still sees ground
    // there, the precondition fails and the test is skipped instead of reporting a wrong result.
    if (m_view->GetFrustum()->CheckPointIsInside(p))
        GTEST_SKIP() << "the pixel still sees the globe";
    EXPECT_FALSE(label.SegmentIntersect(runs, labeller.get(), m_camera.get(), m_view.get()));
}

} // namespace
