// The street label's placement over screen points set by the test: offset 0 before the repeat
// candidates, leftward roads read from their other end, the winner kept in later frames, and no
// refusal for the same name shown nearby.
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/NTSOL.h>
#include <Sphere/Labels/StreetLabel.h>

#include <support/ElevationLayerFakes.h>
#include <support/GlobeLabelFixture.h>
#include <support/LayerFactoryFakes.h>
#include <support/PlatformFixture.h>
#include <support/StreetLabelsFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {
namespace StreetLabel_test {

// Every character 10 pixels wide; ascent 8, descent 2.
using FixedAdvanceFonts = qortest::FixedMetricFonts<10, 10, 2, 8>;

class ScreenStreetLabel : public CStreetLabel {
public:
    explicit ScreenStreetLabel(const char16_t* text, const CLinkData* link = nullptr) : CStreetLabel(nullptr, text, link)
    {
    }
    // One piece over the whole line, its candidates for this spacing.
    void SetLine(const std::vector<pz::Vec2<float>>& pts, float spacing)
    {
        m_screenPoints.clear();
        for (const auto& p : pts)
            m_screenPoints.push_back(p);
        m_segments.clear();
        CLineSegment piece;
        piece.m_lastIndex = int16(int(m_screenPoints.size()) - 1);
        m_segments.push_back(piece);
        ComputeStreetCandidates(spacing);
    }
    using CStreetLabel::PlaceStreet;
    using CStreetLabel::Spacing;
    using CStreetLabel::BeginCandidates;
    using CStreetLabel::EndCandidates;
};

class StreetPlacementTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 800, 600, false);
        labeller->Init(nullptr, &fonts, rect, 96, 1);
        NewFrame();
    }
    void TearDown() override
    {
        labeller->GetCommands().clear();
        labeller.reset();
        items = pz::vector<CRenderItem>();
        PlatformTest::TearDown();
    }
    // A placement pass starts with a clear mask and no placed texts.
    void NewFrame()
    {
        labeller->GetTrol()->Reset();
        labeller->GetPlacedScreenItems()->Clear();
    }
    void Measure(CGenericPolylineLabel& label)
    {
        const int n = int(label.m_text.GetLength());
        label.m_charWidths.resize(std::size_t(n));
        label.m_textWidth = labeller->GetTextWidth(label.m_text.GetPtr(), n, label.m_charWidths.data());
    }
    // Marks the mask under the text's first glyph at x on the line y = 100.
    void BlockAt(int x) { labeller->TrolAdd(pz::Envelope<int>(x + 8, 98, x + 16, 103, false)); }
    bool Place(ScreenStreetLabel& label, bool first, uint32 group = 1)
    {
        return label.PlaceStreet(labeller.get(), items, group, first);
    }

    FixedAdvanceFonts fonts;
    std::unique_ptr<NCLabeller> labeller;
    pz::vector<CRenderItem> items;
};

// A 400-pixel road and a 50-pixel name at spacing 100: ratio 4 gives three candidates at
// 66.7, 200 and 333.3 (step (400 - 150) / 3 + 50), tried after offset 0.
TEST_F(StreetPlacementTest, OffsetZeroFirstThenTheRepeatCandidatesInOrder)
{
    struct Case {
        const char* what;
        std::vector<int> blocked; // x of the blocked glyphs
        int index;
        float x;
    };
    const Case cases[] = {
        {"nothing blocked: offset 0", {}, -1, 100.0f},
        {"offset 0 blocked: the first candidate", {100}, 0, 100.0f + 400.0f / 6.0f},
        {"two blocked: the second", {100, 166}, 1, 300.0f},
        {"all blocked: none", {100, 166, 300, 433}, -2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFrame();
        for (int x : c.blocked)
            BlockAt(x);
        ScreenStreetLabel label(u"Abcde");
        Measure(label);
        label.SetLine({{100, 100}, {500, 100}}, 100.0f);
        ASSERT_EQ(label.m_positions.size(), 3u);
        const bool placed = Place(label, true);
        ASSERT_EQ(placed, c.index != -2);
        if (!placed) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        EXPECT_EQ(label.m_positionIndex, c.index);
        ASSERT_FALSE(items.empty());
        EXPECT_NEAR(items[0].m_pos.x, c.x, 0.01f);
        EXPECT_FLOAT_EQ(items[0].m_dir.x, 1.0f);
    }
}

TEST_F(StreetPlacementTest, LeftwardRoadIsReadFromItsOtherEnd)
{
    ScreenStreetLabel label(u"Abcde");
    Measure(label);
    label.SetLine({{500, 100}, {100, 100}}, 100.0f);
    ASSERT_TRUE(Place(label, true));
    EXPECT_EQ(label.m_positionIndex, -1);
    // Offset 0 is the road's own start (x 500): the text ends there and reads left to right.
    EXPECT_NEAR(items[0].m_pos.x, 450.0f, 0.01f);
    EXPECT_FLOAT_EQ(items[0].m_dir.x, 1.0f);
    NewFrame();
    ASSERT_TRUE(Place(label, false));
    EXPECT_NEAR(items[0].m_pos.x, 450.0f, 0.01f);
}

// Later frames place once, at the candidate that won; the last one when the road got shorter on
// screen and has fewer candidates; offset 0 when that won.
TEST_F(StreetPlacementTest, LaterFramesReplaceTheWinner)
{
    ScreenStreetLabel label(u"Abcde");
    Measure(label);
    label.SetLine({{100, 100}, {500, 100}}, 100.0f);
    BlockAt(100);
    BlockAt(166);
    ASSERT_TRUE(Place(label, true));
    ASSERT_EQ(label.m_positionIndex, 1);

    NewFrame();
    BlockAt(100); // not tried again
    ASSERT_TRUE(Place(label, false));
    EXPECT_NEAR(items[0].m_pos.x, 300.0f, 0.01f);
    // A blocked winner is not replaced by another candidate.
    NewFrame();
    BlockAt(300);
    EXPECT_FALSE(Place(label, false));
    EXPECT_TRUE(items.empty());

    // 200 pixels: ratio 2 gives one candidate, at 100.
    NewFrame();
    label.SetLine({{100, 100}, {300, 100}}, 100.0f);
    ASSERT_EQ(label.m_positions.size(), 1u);
    ASSERT_TRUE(Place(label, false));
    EXPECT_NEAR(items[0].m_pos.x, 200.0f, 0.01f);
    EXPECT_EQ(label.m_positionIndex, 1);

    ScreenStreetLabel atStart(u"Abcde");
    Measure(atStart);
    atStart.SetLine({{100, 100}, {500, 100}}, 100.0f);
    ASSERT_TRUE(Place(atStart, true));
    ASSERT_EQ(atStart.m_positionIndex, -1);
    NewFrame();
    BlockAt(166); // the first candidate, never tried
    ASSERT_TRUE(Place(atStart, false));
    EXPECT_NEAR(items[0].m_pos.x, 100.0f, 0.01f);
}

TEST_F(StreetPlacementTest, TextWiderThanTheRoadNeverPlaces)
{
    ScreenStreetLabel label(u"Abcde");
    Measure(label);
    label.SetLine({{100, 100}, {149, 100}}, 100.0f);
    EXPECT_FALSE(Place(label, true));
    EXPECT_FALSE(Place(label, false));
    EXPECT_TRUE(items.empty());
    label.SetLine({{100, 100}, {150, 100}}, 100.0f);
    EXPECT_TRUE(Place(label, true));
}

// The same name nearby never refuses a street label: repeats are thinned by spacing and the mask
// alone. Its ends reach the placed-text list only when it is re-placed.
TEST_F(StreetPlacementTest, SameNameNearbyDoesNotRefuse)
{
    labeller->GetPlacedScreenItems()->SetDistLimits(2, 200, 200);
    NTSOL* placed = labeller->GetPlacedScreenItems();
    ScreenStreetLabel a(u"Abcde"), b(u"Abcde");
    Measure(a);
    Measure(b);
    a.SetLine({{100, 100}, {200, 100}}, 100.0f);
    b.SetLine({{100, 200}, {200, 200}}, 100.0f);
    ASSERT_TRUE(Place(a, true));
    EXPECT_EQ(placed->GetCount(), 0u);
    ASSERT_TRUE(Place(b, true));
    EXPECT_EQ(placed->GetCount(), 0u);

    labeller->GetTrol()->Reset();
    ASSERT_TRUE(Place(a, false));
    EXPECT_EQ(placed->GetCount(), 2u);
    ASSERT_TRUE(placed->IsAlreadyPresent(u"Abcde", pz::Vec2<int>(int(a.m_startPoint.x), int(a.m_startPoint.y)), true,
                                         1));
    // 100 pixels from a's ends, inside the near limit of 150: still placed.
    EXPECT_TRUE(Place(b, false));
    EXPECT_EQ(placed->GetCount(), 4u);
}

// Candidates tried in turn resume the walk along the path where the previous one left it; each
// must lay out exactly as it would alone, also after a candidate further along.
TEST_F(StreetPlacementTest, CandidatesInTurnLayOutAsEachAlone)
{
    ScreenStreetLabel label(u"Abcdefg");
    Measure(label);
    // A zigzag with lengths that are not whole pixels, so that sums round.
    std::vector<pz::Vec2<float>> line;
    for (int k = 0; k < 40; ++k)
        line.emplace_back(20.0f + 17.3f * float(k), k % 2 ? 108.9f : 100.1f);
    label.SetLine(line, 100.0f);
    label.m_path.Set(label.m_screenPoints, 0.0f, label.m_firstIndex, label.m_lastIndex, labeller.get(), false);
    const float offsets[] = {0.0f, 3.3f, 3.3f, 35.0f, 35.01f, 250.7f, 120.0f, 400.2f, 401.0f, 999.0f, 10.0f, 700.5f};
    pz::vector<CRenderItem> alone;
    label.BeginCandidates(label.m_path);
    for (float offset : offsets) {
        SCOPED_TRACE(offset);
        const int inTurn = label.CreateRenderItemList(label.m_path, offset, items, labeller.get());
        ScreenStreetLabel fresh(u"Abcdefg");
        Measure(fresh);
        EXPECT_EQ(fresh.CreateRenderItemList(label.m_path, offset, alone, labeller.get()), inTurn);
        ASSERT_EQ(items.size(), alone.size());
        for (std::size_t r = 0; r < items.size(); ++r) {
            EXPECT_EQ(items[r].m_count, alone[r].m_count);
            EXPECT_EQ(items[r].m_pos.x, alone[r].m_pos.x);
            EXPECT_EQ(items[r].m_pos.y, alone[r].m_pos.y);
            EXPECT_EQ(items[r].m_dir.x, alone[r].m_dir.x);
            EXPECT_EQ(items[r].m_width, alone[r].m_width);
        }
    }
    label.EndCandidates();
}

// ---- The frame, over a link of a real tile ----

// Later frames see the screen line the test sets; the label's own projection is not under test.
class FrameStreetLabel : public ScreenStreetLabel {
public:
    using ScreenStreetLabel::ScreenStreetLabel;
    bool GetSplitedLabel(NCLabeller* labeller, C3DCameraView*, pz::vector<CRenderItem>& items, uint32 group,
                         CSphereDataCameraSpecific*) override
    {
        SetLine(m_line, 100.0f);
        return PlaceStreet(labeller, items, group, m_frames++ == 0);
    }
    std::vector<pz::Vec2<float>> m_line;
    int m_frames = 0;
};

class StreetFrameTest : public qortest::LinksLabelsTest {
protected:
    void SetUp() override
    {
        LinksLabelsTest::SetUp();
        if (HasFatalFailure())
            return;
        Group(3);
        Load({Link(3, Name(u"Main St"))});
        const std::vector<ILabelItem*> handed = Collect();
        ASSERT_EQ(handed.size(), 1u);
        m_link = static_cast<CStreetLabel*>(handed[0])->m_link;
        ASSERT_TRUE(m_link);
        m_layer->m_labelGroup = 1;
    }
    // The next frame's pass: no commands queued, a clear mask.
    bool Frame(FrameStreetLabel& label)
    {
        m_labeller->GetCommands().clear();
        m_labeller->GetTrol()->Reset();
        return label.PrepareForRender(nullptr, nullptr, m_labeller.get(), m_layer.get());
    }
    void TearDown() override
    {
        if (m_labeller)
            m_labeller->GetCommands().clear();
        LinksLabelsTest::TearDown();
    }
    const CStreetLabel::CLinkData* m_link = nullptr;
};

// A name in one run passes its width to the text renderer, one bent into several runs -1.
TEST_F(StreetFrameTest, OneRunPassesTheTextWidthSeveralPassMinusOne)
{
    struct Case {
        const char* what;
        std::vector<pz::Vec2<float>> line;
        std::size_t runs;
        float width;
    };
    const Case cases[] = {
        {"straight", {{100, 100}, {500, 100}}, 1, 50.0f},
        {"bent after 30 pixels", {{100, 100}, {130, 100}, {170, 130}}, 3, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameStreetLabel label(u"Abcde", m_link);
        label.m_line = c.line;
        ASSERT_TRUE(Frame(label));
        ASSERT_EQ(m_labeller->GetCommands().size(), c.runs);
        for (const RenderCommand& command : m_labeller->GetCommands())
            EXPECT_EQ(command.m_textWidth, c.width);
    }
}

// The text is measured again only when the style's font size changes, not every frame.
TEST_F(StreetFrameTest, MeasuredAgainOnlyWhenTheFontSizeChanges)
{
    FrameStreetLabel label(u"Abcde", m_link);
    label.m_line = {{100, 100}, {500, 100}};
    ASSERT_TRUE(Frame(label));
    EXPECT_EQ(label.m_textWidth, 50.0f);
    label.m_textWidth = 42.0f; // what a stale measurement would keep
    ASSERT_TRUE(Frame(label));
    EXPECT_EQ(label.m_textWidth, 42.0f);
    ASSERT_EQ(m_labeller->GetCommands().size(), 1u);
    EXPECT_EQ(m_labeller->GetCommands()[0].m_textWidth, 42.0f);

    // The layer's evaluated label style at this zoom now asks for a larger font.
    IRenderLayer::TLabelLevels& levels = m_layer->GetLabelProperties()[&m_groups.back()];
    ASSERT_GT(levels.size(), 10u);
    ASSERT_TRUE(levels[10].first);
    levels[10].second.m_textSize += 4.0;
    ASSERT_TRUE(Frame(label));
    EXPECT_EQ(label.m_textWidth, 50.0f);
}

// Fonts whose display text scale the test sets.
class ScaledFonts : public FixedAdvanceFonts {
public:
    pz::pair<double, bool> GetCustomModifiers() const override { return pz::pair<double, bool>(m_scale, false); }
    double m_scale = 1.0;
};

// The spacing between copies is unit x (text width / text scale) + far, a scale of 0 read as 1.
TEST_F(StreetFrameTest, SpacingFromTheLabelFactorsAndTheTextScale)
{
    ScaledFonts scaled;
    NCLabeller own;
    pz::Envelope<int> rect(0, 0, 800, 600, false);
    own.Init(nullptr, &scaled, rect, 96, 1);
    own.ComputeLevelFactor(m_state.get());
    const TLabelsFactor& f = own.GetLabelsFactor();
    ASSERT_GT(f.m_unit, 0.0f);
    ASSERT_GT(f.m_far, 0.0f);
    ScreenStreetLabel label(u"Abcde");
    label.m_textWidth = 50.0f;
    const struct {
        double scale;
        float widthOverScale;
    } cases[] = {{1.0, 50.0f}, {2.0, 25.0f}, {0.0, 50.0f}};
    for (const auto& c : cases) {
        scaled.m_scale = c.scale;
        EXPECT_FLOAT_EQ(label.Spacing(&own), f.m_unit * c.widthOverScale + f.m_far) << c.scale;
    }
}

// ---- On the 3D globe ----

// Flat ground, with the vertices at the listed x a kilometre below it.
class BuriedVertices : public qortest::GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode, bool) override
    {
        return std::find(buriedX.begin(), buriedX.end(), point.x) != buriedX.end() ? -32 * 1000 : 0;
    }
    std::vector<int> buriedX;
};

class RoadLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

// A road of its own vertices, projected through the globe's view.
class GlobeStreetLabel : public CStreetLabel {
public:
    GlobeStreetLabel(const char16_t* text, const CLinkData* link) : CStreetLabel(nullptr, text, link) {}
    const pz::Vec2<int>* GetVertices() override { return m_vertices.data(); }
    int GetVerticesCount() override { return int(m_vertices.size()); }
    std::vector<pz::Vec2<int>> m_vertices;
};

class StreetGlobeTest : public qortest::GlobeLabelTest {
protected:
    void SetUp() override
    {
        qortest::GlobeLabelTest::SetUp();
        terrain = pz::make_shared<BuriedVertices>();
        CLayerFactoryProbe::SetElevationLayer(*State()->GetLayerFactory(), terrain.get(), true);
        // Made and freed inside the platform's life: their storage comes from the platform heap.
        tile.reset(new dp::CLinkDataProvider::CLinkTile(0));
        link.reset(new CStreetLabel::CLinkData(tile.get()));
        link->m_drawLink.m_ucType = 3;
        group.reset(new qortest::StyleNode);
        group->UInt32(54, 3).Child(20);
        styles.reset(new pz::vector<IStyleContainer*>);
        styles->push_back(group.get());
        layer = pz::make_shared<RoadLayer>();
        layer->m_pStyles = styles.get();
        layer->m_pCameraSpecific = State();
        layer->m_labelGroup = 1;
    }
    void TearDown() override
    {
        CLayerFactoryProbe::SetElevationLayer(*State()->GetLayerFactory(), nullptr, false);
        labeller->GetCommands().clear();
        layer = pz::shared_ptr<RoadLayer>();
        styles.reset();
        group.reset();
        link.reset();
        tile.reset();
        terrain = pz::shared_ptr<BuriedVertices>();
        qortest::GlobeLabelTest::TearDown();
    }

    pz::shared_ptr<BuriedVertices> terrain;
    std::unique_ptr<dp::CLinkDataProvider::CLinkTile> tile;
    std::unique_ptr<CStreetLabel::CLinkData> link;
    std::unique_ptr<qortest::StyleNode> group;
    std::unique_ptr<pz::vector<IStyleContainer*>> styles;
    pz::shared_ptr<RoadLayer> layer;
};

// Seen from 3 km, a line end a kilometre under the ground fails the depth test and hides the name;
// a buried middle vertex is not tested.
TEST_F(StreetGlobeTest, EndFailingTheDepthTestHidesTheLabel)
{
    ASSERT_TRUE(State()->Is3DMap());
    const std::vector<pz::Vec2<int>> road = {Shifted(13.395, 52.5), Shifted(13.4, 52.5), Shifted(13.405, 52.5)};
    const struct {
        const char* what;
        int buried; // vertex index, -1 for none
        bool drawn;
    } cases[] = {{"none buried", -1, true}, {"first buried", 0, false}, {"last buried", 2, false},
                 {"middle buried", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        labeller->GetCommands().clear();
        labeller->GetTrol()->Reset();
        labeller->GetPlacedScreenItems()->Clear();
        terrain->buriedX.clear();
        if (c.buried >= 0)
            terrain->buriedX.push_back(road[std::size_t(c.buried)].x);
        GlobeStreetLabel label(u"Abc", link.get());
        label.m_vertices = road;
        EXPECT_EQ(label.PrepareForRender(m_view.get(), m_camera.get(), labeller.get(), layer.get()), c.drawn);
        EXPECT_EQ(labeller->GetCommands().empty(), !c.drawn);
        // Placed along the line in both cases: the depth test alone decides.
        EXPECT_EQ(label.m_worldPoints.size(), 3u);
    }
}

} // namespace StreetLabel_test
} // namespace
