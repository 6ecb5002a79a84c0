/*
 * Runs an NCLabeller through placement passes, batch drawing, erasing and the end of collecting,
 * and checks the results against logs. Labels, groups and reservers append their names to one log
 * when they are called; the renderer and font doubles keep logs of their own. The labeller owns
 * the label records while the fixture holds the components, so a test expires a label by dropping
 * its component. A typical test adds labels, calls Pass, then reads the order from the log and the
 * ranks from the labels. Order of calls matters: a filled placed list is repeated by later passes
 * until PrepareUpdate empties it.
 */
#include <Sphere/Labels/NCLabeller.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/ILabelCollector.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <support/BareComponent.h>
#include <support/GlobeViewFixture.h>
#include <support/LabelAtlasDoubles.h>
#include <support/NullFontRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A camera view whose motion the test sets.
class MotionView : public C3DCameraView {
public:
    using C3DCameraView::C3DCameraView;
    // Answers with the flag whatever period is asked for, and keeps the period so that a test can
    // check which one the labeller used. askedMs is mutable because this override is const.
    bool IsMotionActive(int ms) const override
    {
        askedMs = ms;
        return moving;
    }
    bool IsContinuousMotion() const override { return continuous; }
    bool moving = false;
    bool continuous = false;
    mutable int askedMs = 0;
};

// A renderer with a viewport that records the labeller's calls.
class LabelRenderer : public qortest::AtlasRenderer {
public:
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override
    {
        x = 0, y = 0, w = width, h = height;
    }
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = pz::Envelope<int32>(0, 0, width, height, false); }
    // The comma expression logs first and then yields true, so the caller sees a push that
    // succeeded.
    bool PushMatrix(TMatrixType t) override { return log.push_back("push " + std::to_string(t)), true; }
    void PopMatrix(TMatrixType t) override { log.push_back("pop " + std::to_string(t)); }
    // Keeps the last matrix loaded for each type, for comparison after a batch. The array has four
    // entries, so t must stay between 0 and 3; the batch test sees 0, 1 and 2.
    void LoadMatrix(TMatrixType t, const pz::Mat4<float>& m) override
    {
        log.push_back("load " + std::to_string(t));
        loaded[t] = m;
    }
    // The flag calls are logged and also passed on, so the flag state held by the base class stays
    // in step with what the log shows.
    void SetFlag(int mask) override
    {
        log.push_back("set " + std::to_string(mask));
        AtlasRenderer::SetFlag(mask);
    }
    void ResetFlag(int mask) override
    {
        log.push_back("clear " + std::to_string(mask));
        AtlasRenderer::ResetFlag(mask);
    }
    void ResetFlags() override
    {
        log.push_back("resetflags");
        AtlasRenderer::ResetFlags();
    }
    // The cast to a signed type makes an id of 0xFFFFFFFF appear in the log as "texture -1".
    void SetActiveTexture(uint32 t) override { log.push_back("texture " + std::to_string(int32(t))); }
    void BeginDrawCallBatch(int32 id, uint32 attr) override
    {
        log.push_back("begin " + std::to_string(id) + " " + std::to_string(attr));
    }
    void EndDrawCallBatch(int32 id) override { log.push_back("end " + std::to_string(id)); }
    void FlushDrawCalls() override { log.push_back("flush"); }
    // Screen quads: the colour word of the first vertex (after 2 x int16 and 2 x uint16), 0 for
    // an uncoloured quad.
    void DrawTriangles(const renderer::IPackedPolygon& polygon) override
    {
        log.push_back("quad");
        // Stays 0 unless the vertices are 12 bytes long, which is 8 bytes of coordinates plus 4 of
        // colour. The bytes are copied out rather than read through a cast pointer, so the vertex
        // data needs no particular alignment.
        uint32 word = 0;
        if (polygon.GetVertexSize() == 12 && polygon.vertexCount > 0)
            std::memcpy(&word, static_cast<const unsigned char*>(polygon.vertices) + 8, 4);
        quadColours.push_back(word);
    }
    using AtlasRenderer::DrawTriangles;

    int32 width = 800, height = 600;
    Log log;
    pz::Mat4<float> loaded[4];
    std::vector<uint32> quadColours;
};

// Every character 7 pixels wide; draws are logged.
class FixedAdvanceFonts : public qortest::NullFontRenderer {
public:
    // The widths array is optional and is left alone when null; the total does not depend on it.
    // Three characters give 21, with 7 in each entry.
    int GetTextWidth(const char16_t*, int count, int* widths, bool) override
    {
        for (int i = 0; widths && i < count; ++i)
            widths[i] = 7;
        return 7 * count;
    }
    // Logs the text and the width cut to a whole number, as in "Oslo 40". Each UTF-16 unit is
    // narrowed to one char, so the test texts must be ASCII to be readable in the log.
    void DrawString(const char16_t* text, const TPosition&, const pz::Vec2<float>&, int, float width) override
    {
        std::string s;
        for (; *text; ++text)
            s += char(*text);
        drawn.push_back(s + " " + std::to_string(int(width)));
    }
    Log drawn;
};

// A label whose answers are set through public fields. Its name is logged in PrepareForRender and
// not in Preprocess, so the log lists the labels that got past the visibility question, in the
// order of placement, including those that then refuse a place. The log is held by reference and
// must outlive the label.
class TestLabel : public ILabelItem {
public:
    TestLabel(Log& log, std::string name, int priority = 0) : m_log(log), m_name(std::move(name)), m_priority(priority) {}
    bool Preprocess(IRenderLayer*, Camera*, C3DCameraView*, unsigned int level) override
    {
        lastLevel = level;
        return visible;
    }
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller* labeller, IRenderLayer*) override
    {
        m_log.push_back(m_name);
        if (fonts) {
            // A label may change the text state: the labeller restores it.
            renderer::IFontRenderer::TTextState s = fonts->GetTextState();
            s.m_fontSize = 77;
            fonts->SetTextState(s);
        }
        // Queues the same command twice under different texts, both 40 wide. The two lists can
        // then be told apart when drawn: the ordinary one is logged with its width of 40, the top
        // one with -1.
        if (queue) {
            RenderCommand ordinary;
            ordinary.m_text = pz::StringW(u"ordinary");
            ordinary.m_textWidth = 40.0f;
            labeller->GetCommands().push_back(ordinary);
            RenderCommand top = ordinary;
            top.m_text = pz::StringW(u"top");
            labeller->GetTopCommands().push_back(top);
        }
        return places;
    }
    int GetPriority() const override { return m_priority; }
    bool IsForceRenderLastFlag() const override { return forceLast; }
    // Counts the call and still runs the base reset, so the label ends in the state a real reset
    // leaves.
    void ResetLabel() override
    {
        ++resets;
        ILabelItem::ResetLabel();
    }

    bool visible = true;
    bool places = true;
    bool forceLast = false;
    bool queue = false; // queues an ordinary and a top text command when placed
    // Starts at a level no test expects, so a label that was never asked is not mistaken for one
    // asked at level 0.
    unsigned int lastLevel = 99;
    int resets = 0;
    renderer::IFontRenderer* fonts = nullptr;

private:
    Log& m_log;
    std::string m_name;
    int m_priority;
};

// A group label that logs its name when asked for a place. Refusing a place is what gets it
// removed from the labeller's groups; the name is logged in that pass all the same.
class TestGroup : public IGroupLabel {
public:
    TestGroup(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override
    {
        m_log.push_back(m_name);
        return places;
    }
    bool IsExpired() const override { return expired; }
    int GetDataProviderID() override { return 0; }
    int GetDataParamId() override { return 0; }
    bool places = true;
    bool expired = false;

private:
    Log& m_log;
    std::string m_name;
};

// Logs its name when asked to reserve space, which shows when reservers run in relation to the
// labels and whether a released one is still called.
class TestReserver : public ITrolReserve {
public:
    TestReserver(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~TestReserver() = default;
    void Reserve(NCTROL*, C3DCameraView*, Camera*) override { m_log.push_back(m_name); }

private:
    Log& m_log;
    std::string m_name;
};

// Sets up a labeller with a logging renderer and fonts on an 800 by 600 view. records and
// components are filled in step by AddLabel, so index i in both belongs to the same label as long
// as a test adds nothing else to either.
class LabellerTest : public qortest::GlobeViewTestOf<Camera, MotionView> {
protected:
    void SetUp() override
    {
        GlobeViewTestOf::SetUp();
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 800, 600, false);
        labeller->Init(&gl, &fonts, rect, 160, 1);
    }
    // The labeller goes first because it deletes the records, and with them labels that refer to
    // the log and records that refer to components. The pointers in records dangle from then on
    // and are only cleared. The base fixture, which supplies the view and camera, is torn down
    // last.
    void TearDown() override
    {
        labeller.reset();
        records.clear();
        components.clear();
        GlobeViewTestOf::TearDown();
    }
    // A label of a new component (tile id of level 12 by default), owned by its record.
    TestLabel* AddLabel(const std::string& name, int priority = 0, bool visible = true)
    {
        components.push_back(pz::make_shared<qortest::BareComponent>(&gl, pz::Envelope<int>(0, 0, 10, 10, false)));
        components.back()->m_tileId = 0x80000000u;
        // The tests rely on the record not keeping its component alive: emptying the entry in
        // components is enough to make the record expire.
        auto* record = new TComponentLabels(pz::shared_ptr<IGraphicComponent>(components.back()));
        auto* label = new TestLabel(log, name, priority);
        record->m_labels.push_back(label);
        {
            // The shared list is changed under its collecting lock. The inner scope releases the
            // lock before AddVisibleItem is called, so that call does not run with it held.
            pz::ThreadSyncLock lock(labeller->GetCollectSync());
            labeller->GetLabelsList().push_back(record);
        }
        // Without this step the label is in the record list but is not offered for placement,
        // which suits tests that only need a pair to compare.
        if (visible)
            labeller->AddVisibleItem(label, record);
        records.push_back(record);
        return label;
    }
    void Pass() { labeller->PrepareRenderBatch(m_view.get(), m_camera.get()); }

    LabelRenderer gl;
    FixedAdvanceFonts fonts;
    std::unique_ptr<NCLabeller> labeller;
    Log log;
    std::vector<TComponentLabels*> records; // owned by the labeller
    std::vector<pz::shared_ptr<qortest::BareComponent>> components;
};

// ---- Order ----

TEST_F(LabellerTest, LabelOrderRules)
{
    struct Side {
        int priority;
        uint16 rank;
        bool forceLast;
        bool alive;
        uint32 layer;
    };
    struct Case {
        const char* name;
        Side a, b;
        // Expected answers for (a, b) and for (b, a). Both false means the two are equivalent,
        // which a sort needs to be reported the same way from either side.
        bool aFirst, bFirst;
    } cases[] = {
        {"force-last after all", {9, 1, true, true, 0}, {0, 0, false, true, 5}, false, true},
        {"higher priority first", {1, 0, false, true, 9}, {5, 0, false, true, 0}, false, true},
        {"ranked before unranked", {0, 0, false, true, 0}, {0, 7, false, true, 9}, false, true},
        {"smaller rank first", {0, 3, false, true, 0}, {0, 2, false, true, 0}, false, true},
        {"equal ranks equivalent", {0, 4, false, true, 0}, {0, 4, false, false, 9}, false, false},
        {"dead after live", {0, 0, false, false, 0}, {0, 0, false, true, 9}, false, true},
        {"two dead equivalent", {0, 0, false, false, 0}, {0, 0, false, false, 9}, false, false},
        {"smaller unsigned layer id", {0, 0, false, true, 0x80000000u}, {0, 0, false, true, 1}, false, true},
    };
    // The rules apply in turn, and the first that separates the two decides. Force-last beats even
    // priority 9 with rank 1; then the higher priority wins; then a non-zero rank beats 0 and 2
    // beats 3. Equal non-zero ranks end the comparison, so a dead component and another layer
    // change nothing there. Unranked pairs go on to live before dead, and two live ones to the
    // layer id. Layer 0x80000000 comes after 1 because ids compare unsigned; as a signed number it
    // would be negative and come first.
    for (const Case& c : cases) {
        auto make = [&](const Side& s, const char* name) {
            TestLabel* label = AddLabel(name, s.priority, false);
            label->m_placementRank = s.rank;
            label->forceLast = s.forceLast;
            label->m_layerId = s.layer;
            // Dropping the last reference makes the record's component dead before the pair is
            // compared.
            if (!s.alive)
                components.back() = pz::shared_ptr<qortest::BareComponent>();
            return NCLabeller::TLabelPair(label, records.back());
        };
        const NCLabeller::TLabelPair a = make(c.a, "a"), b = make(c.b, "b");
        EXPECT_EQ(NCLabeller::LabelPrecedes(a, b), c.aFirst) << c.name;
        EXPECT_EQ(NCLabeller::LabelPrecedes(b, a), c.bFirst) << c.name;
    }
}

// ---- Placement pass ----

TEST_F(LabellerTest, PassOrderReserversCountriesGroupsThenLabels)
{
    auto r1 = pz::make_shared<TestReserver>(log, "reserve1");
    auto r2 = pz::make_shared<TestReserver>(log, "reserve2");
    {
        // Registered first but destroyed at the end of this scope. The expected log has no entry
        // for it, so the labeller must not keep a reserver alive and has to pass over one that is
        // gone.
        auto gone = pz::make_shared<TestReserver>(log, "gone");
        labeller->ReserveTrol(pz::shared_ptr<ITrolReserve>(gone));
    }
    labeller->ReserveTrol(pz::shared_ptr<ITrolReserve>(r1));
    labeller->ReserveTrol(pz::shared_ptr<ITrolReserve>(r2));

    auto country1 = pz::make_shared<TestLabel>(log, "countryB");
    auto country2 = pz::make_shared<TestLabel>(log, "countryA");
    auto country3 = pz::make_shared<TestLabel>(log, "countryFails");
    // The ranks run against the order of insertion below (3, 2, 1), so the expected order
    // countryA, countryB, countryFails can come only from sorting by rank.
    country1->m_placementRank = 2;
    country2->m_placementRank = 1;
    country3->places = false;
    country3->m_placementRank = 3;
    // A value other than -1, so the check after the pass shows that a refused label has its fade
    // time reset.
    country3->m_fadeInTime = 55;
    country1->fonts = &fonts;
    labeller->GetCountryLabels().push_back(pz::shared_ptr<ILabelItem>(country3));
    labeller->GetCountryLabels().push_back(pz::shared_ptr<ILabelItem>(country1));
    labeller->GetCountryLabels().push_back(pz::shared_ptr<ILabelItem>(country2));

    auto keep = pz::make_shared<TestGroup>(log, "groupKeep");
    auto drop = pz::make_shared<TestGroup>(log, "groupDrop");
    drop->places = false;
    // Groups are asked in the order they were added, so the refusing one comes first and its
    // removal must not make the pass skip the next.
    labeller->AddGroupLabel(pz::shared_ptr<IGroupLabel>(drop));
    labeller->AddGroupLabel(pz::shared_ptr<IGroupLabel>(keep));

    // Added before the label of higher priority, so the expected log shows sorting and not
    // insertion order.
    AddLabel("low", 1);
    AddLabel("high", 5);

    Pass();
    EXPECT_EQ(log, (Log{"reserve1", "reserve2", "countryA", "countryB", "countryFails", "groupDrop", "groupKeep",
                        "high", "low"}));
    EXPECT_EQ(country2->m_placementRank, 1);
    EXPECT_EQ(country1->m_placementRank, 2);
    EXPECT_EQ(country3->m_placementRank, 0);
    EXPECT_EQ(country3->m_fadeInTime, -1);
    EXPECT_EQ(fonts.GetTextState().m_fontSize, 10); // restored after the label changed it
    ASSERT_EQ(labeller->GetGroups().size(), 1u);
    EXPECT_EQ(labeller->GetGroups()[0].get(), keep.get());
    // Near limit 1 (75 px), far limit the larger side.
    EXPECT_EQ(m_view->askedMs, 150);
}

// Ranks are handed out only to labels that get a place: a takes 1, hidden fails the visibility
// question and refused declines, so b takes 2 and not 4. The hidden label is not logged because
// PrepareForRender is never reached.
TEST_F(LabellerTest, RanksCountPlacedLabelsAndFailuresFadeOut)
{
    TestLabel* a = AddLabel("a", 3);
    TestLabel* hidden = AddLabel("hidden", 2);
    TestLabel* refused = AddLabel("refused", 1);
    TestLabel* b = AddLabel("b", 0);
    hidden->visible = false;
    refused->places = false;
    refused->m_fadeInTime = 9;
    Pass();
    EXPECT_EQ(log, (Log{"a", "refused", "b"}));
    EXPECT_EQ(a->m_placementRank, 1);
    EXPECT_EQ(b->m_placementRank, 2);
    EXPECT_EQ(hidden->m_placementRank, 0);
    EXPECT_EQ(refused->m_placementRank, 0);
    EXPECT_EQ(refused->m_fadeInTime, -1);
    EXPECT_EQ(labeller->GetPlacedItems().size(), 2u);
}

TEST_F(LabellerTest, MovingConsidersRankedLabelsOnly)
{
    // The label starts with rank 0, which is what marks it as a newcomer. The first pass leaves
    // the placed list empty, and an empty list does not block later admissions: the second pass
    // takes the label without a PrepareUpdate in between.
    TestLabel* newcomer = AddLabel("newcomer");
    m_view->moving = true;
    Pass();
    EXPECT_TRUE(log.empty()); // an empty screen, yet no newcomer while the gesture goes on
    m_view->continuous = true; // following a position counts as at rest
    Pass();
    EXPECT_EQ(log, Log{"newcomer"});
    EXPECT_EQ(newcomer->m_placementRank, 1);
}

TEST_F(LabellerTest, PlacedListIsReplacedUnchangedUntilPrepareUpdate)
{
    TestLabel* first = AddLabel("first", 1);
    TestLabel* second = AddLabel("second", 0);
    Pass();
    log.clear();
    // A newcomer of the highest priority is not admitted, and the order stays.
    AddLabel("late", 9);
    // Refuses from the second pass on. The label loses its rank but stays in the placed list, so
    // second moves up to rank 1. In the moving pass that follows, first is passed over because it
    // has no rank.
    first->places = false;
    Pass();
    EXPECT_EQ(log, (Log{"first", "second"}));
    EXPECT_EQ(second->m_placementRank, 1);
    EXPECT_EQ(labeller->GetPlacedItems().size(), 2u); // the failed label stays
    log.clear();
    m_view->moving = true;
    Pass();
    EXPECT_EQ(log, Log{"second"}); // and is skipped while moving
    log.clear();
    m_view->moving = false;
    // Ends the repetition: both pair lists are emptied and labels have to be collected again
    // before anything can be placed.
    labeller->PrepareUpdate();
    EXPECT_TRUE(labeller->IsCollectingLabelsNeeded());
    EXPECT_TRUE(labeller->GetVisibleLabels().empty());
    EXPECT_TRUE(labeller->GetPlacedItems().empty());
}

// The level follows from how far the id must be shifted, two bits at a time, until its marker
// reaches bit 31, counting down from 12. For 0x80 the marker is in bit 7, 24 bits short, so twelve
// shifts give level 0. The last case has its marker in place already and carries 3 in the bits
// from 60 up, which adds to 12 and gives 15.
TEST_F(LabellerTest, LabelsAreTestedAtTheirComponentsTileLevel)
{
    struct Case {
        uint64 tileId;
        unsigned int level;
    } cases[] = {
        {0x80000000u, 12},                           // marker already in bit 31
        {0x20000000u, 11},                           // one 2-bit shift
        {0x00000080u, 0},                            // twelve shifts
        {uint64(3) << 60 | 0x80000000u, 15},         // three levels beyond 12
    };
    std::vector<TestLabel*> labels;
    for (const Case& c : cases) {
        labels.push_back(AddLabel("l"));
        // Replaces the default id that AddLabel set. This has to happen before the pass, which is
        // when the level is worked out and handed to Preprocess.
        components.back()->m_tileId = c.tileId;
    }
    Pass();
    for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels[i]->lastLevel, cases[i].level) << std::hex << cases[i].tileId;
}

TEST_F(LabellerTest, LabelOfAGoneComponentIsNotPlaced)
{
    TestLabel* orphan = AddLabel("orphan");
    // A non-zero rank would normally carry over from an earlier pass. With the component gone the
    // label is not even asked: its rank drops to 0 and its fade time to -1.
    orphan->m_placementRank = 4;
    components.back() = pz::shared_ptr<qortest::BareComponent>();
    Pass();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(orphan->m_placementRank, 0);
    EXPECT_EQ(orphan->m_fadeInTime, -1);
}

// ---- Services ----

TEST_F(LabellerTest, InflateTextKeyAndTextWidth)
{
    // In these cases only zero or non-zero matters in the second argument: 0 gives 32, while 1 and
    // 65535 both give 16. No object is needed for the first.
    EXPECT_EQ(NCLabeller::GetLabelInflateValue(nullptr, 0), 32);
    EXPECT_EQ(NCLabeller::GetLabelInflateValue(nullptr, 1), 16);
    EXPECT_EQ(NCLabeller::GetLabelInflateValue(nullptr, 65535), 16);
    EXPECT_EQ(NCLabeller::TextKey(u""), 0u);
    // The key is built unit by unit as key * 31 + unit, starting from 0: 'a' gives 97, then 97 *
    // 31 + 98 = 3105.
    EXPECT_EQ(NCLabeller::TextKey(u"ab"), 97u * 31u + 98u);
    // Per UTF-16 unit, not per byte: a non-ASCII unit counts once.
    EXPECT_EQ(NCLabeller::TextKey(u"\u00e9"), 0xE9u);
    float widths[3] = {};
    EXPECT_EQ(labeller->GetTextWidth(u"abc", 3, widths), 21.0f);
    EXPECT_EQ(widths[2], 7.0f);
}

// A text is refused when the same text was shown less than 500 pixels away on both axes and the
// groups match or the asked group is 0. The axes are compared separately: at (1500, 1000) the x
// distance alone reaches 500 and allows the text, although y does not differ at all.
TEST_F(LabellerTest, SameTextAllowance)
{
    pz::Vec2<double> shown(1000.0, 1000.0);
    labeller->AddLabelText(shown, u"Main", 2);
    struct Case {
        const char* name;
        double x, y;
        const char16_t* text;
        int group;
        bool allowed;
    } cases[] = {
        {"same group 499 px away", 1499.0, 1000.0, u"Main", 2, false},
        {"exactly 500 px on one axis", 1500.0, 1000.0, u"Main", 2, true},
        {"500 px on y", 1000.0, 500.0, u"Main", 2, true},
        {"another group", 1100.0, 1100.0, u"Main", 3, true},
        {"group 0 is refused by any group", 1100.0, 1100.0, u"Main", 0, false},
        {"another text", 1000.0, 1000.0, u"Mainz", 2, true},
    };
    for (const Case& c : cases) {
        pz::Vec2<double> p(c.x, c.y);
        EXPECT_EQ(labeller->GetLabelTextAllowance(p, c.text, c.group), c.allowed) << c.name;
    }
    // Each pass starts with no shown texts.
    Pass();
    // The strictest question possible, at the very position shown before and with group 0. It is
    // allowed only if the pass has forgotten the earlier text.
    pz::Vec2<double> p(1000.0, 1000.0);
    EXPECT_TRUE(labeller->GetLabelTextAllowance(p, u"Main", 0));
}

TEST_F(LabellerTest, LevelFactorOfAnEightHundredBySixHundredView)
{
    CSphereDataCameraSpecific* state = State();
    ASSERT_NE(state, nullptr);
    const float s = 0.25f;
    // The factors are pixel sizes times this scale, so 0.25 gives 40 for near, 2400 for far and 8
    // for the unit.
    state->SetScreenToWorldFactor(s);
    labeller->ComputeLevelFactor(state);
    EXPECT_FLOAT_EQ(labeller->GetLabelsFactor().m_near, 160.0f * s);
    EXPECT_FLOAT_EQ(labeller->GetLabelsFactor().m_far, 9600.0f * s);
    EXPECT_FLOAT_EQ(labeller->GetLabelsFactor().m_unit, 32.0f * s);
}

// ---- Batches ----

TEST_F(LabellerTest, OrdinaryBatchDrawsTheCommandsOnce)
{
    RenderCommand text;
    text.m_text = pz::StringW(u"Oslo");
    text.m_textWidth = 40.0f;
    labeller->GetCommands().push_back(text);
    RenderCommand top;
    top.m_text = pz::StringW(u"Top");
    top.m_textWidth = 40.0f;
    labeller->GetTopCommands().push_back(top);
    // Drops whatever was logged during setup, so the comparison below starts with the first push
    // of the batch.
    gl.log.clear();

    labeller->ExecuteBatchLabelsRendering(true);
    EXPECT_EQ(fonts.drawn, Log{"Oslo 40"});
    EXPECT_EQ(fonts.GetSubPixelFactor(), 8.0f);
    EXPECT_EQ(fonts.GetTextCoordinateRequirements().m_minCoordinate, -4000.0f);
    EXPECT_EQ(fonts.GetTextCoordinateRequirements().m_maxCoordinate, 4000.0f);
    EXPECT_EQ(fonts.GetTextCoordinateRequirements().m_precision, 0.0625f);
    // The whole state sequence, in order: three matrices are pushed before they are replaced, text
    // is drawn between begin and end, and the flags are reset before the three pops. A missing pop
    // or reset would leak batch state into whatever is drawn next.
    const Log expected = {"push 0", "push 1", "push 2", "load 0",  "load 1", "load 2",    "set 33",
                          "clear 4", "texture -1", "begin 0 7", "end 0", "resetflags", "pop 0", "pop 1", "pop 2"};
    EXPECT_EQ(gl.log, expected);
    pz::Mat4<float> ortho;
    ortho.SetOrtographic(0.0f, 800.0f, 600.0f, 0.0f, -1.0f, 1.0f, true);
    EXPECT_TRUE(gl.loaded[0] == ortho);
    // The scale undoes the fonts' sub-pixel factor: text laid out at 8 times its size and
    // multiplied by 0.125 comes back to screen pixels.
    EXPECT_FLOAT_EQ(gl.loaded[1].m[0], 0.125f);
    EXPECT_FLOAT_EQ(gl.loaded[1].m[10], 0.125f);
    EXPECT_TRUE(gl.loaded[2] == pz::Mat4<float>::Ident());

    // The first call consumed the ordinary commands, so repeating it draws nothing. The top list
    // is left untouched by both calls and is still there for the call with false.
    fonts.drawn.clear();
    labeller->ExecuteBatchLabelsRendering(true);
    EXPECT_TRUE(fonts.drawn.empty());

    // The other call draws the top list, one by one, with width -1.
    labeller->ExecuteBatchLabelsRendering(false);
    EXPECT_EQ(fonts.drawn, Log{"Top -1"});
    fonts.drawn.clear();
    labeller->ExecuteBatchLabelsRendering(false);
    EXPECT_TRUE(fonts.drawn.empty());
}

TEST_F(LabellerTest, IconCommandsAreTintedOnlyWhenWhite)
{
    // White in every pixel, so this icon qualifies for tinting; the second one has colour of its
    // own and must keep it.
    auto white = pz::make_shared<qortest::PaintedIcon>(501, [](int, int) { return 0xFFFFFFFFu; });
    auto coloured = pz::make_shared<qortest::PaintedIcon>(502, qortest::SolidPaint);
    for (auto* icon : {white.get(), coloured.get()}) {
        RenderCommand c;
        // Both branches are converted to the base pointer type because the conditional operator
        // needs one common type. The raw pointers in the loop only tell the two icons apart.
        c.m_icon = icon == white.get() ? pz::shared_ptr<qor::IIcon>(white) : pz::shared_ptr<qor::IIcon>(coloured);
        c.m_color = 0x80112233u; // a style colour word: red 0x33 in the low byte
        c.m_screenRect = pz::Envelope<float>(10.0f, 10.0f, 26.4f, 25.6f, false);
        labeller->GetCommands().push_back(c);
    }
    labeller->ExecuteBatchLabelsRendering(true);
    ASSERT_EQ(gl.atlases.added.size(), 2u);
    EXPECT_EQ(gl.atlases.added[0].width, 18u); // 16.4 x 15.6 rounds to 16 x 16
    // The atlas entry is 2 pixels larger in each direction than the rounded size of 16.
    EXPECT_EQ(gl.atlases.added[0].height, 18u);
    ASSERT_EQ(gl.quadColours.size(), 2u);
    EXPECT_EQ(gl.quadColours[0], 0x80112233u); // the command colour unchanged, as an area fill takes it
    // For an icon with its own colours only the top byte of the command colour, 0x80, is used; the
    // other three become 0xFF so that the icon's colours are not changed.
    EXPECT_EQ(gl.quadColours[1], 0x80FFFFFFu); // white with the command alpha
}

TEST_F(LabellerTest, FrameDrawsTheOrdinaryBatchBeforeTheLateObjectsAndTheTopListAfter)
{
    // Placing this label during the pass fills both command lists, so the test covers the way from
    // placement to drawing.
    AddLabel("queues")->queue = true;
    labeller->EndCollecting(m_view.get(), m_camera.get());
    labeller->EraseLabelsFromPreviousFrame(m_view.get());
    labeller->UpdateElapsedTime();
    Pass();
    labeller->ExecuteBatchLabelsRendering(true);
    // A marker put into the font log between the two batch calls, standing for what is drawn
    // between them in a frame.
    fonts.drawn.push_back("late objects");
    labeller->ExecuteBatchLabelsRendering(false);
    EXPECT_EQ(fonts.drawn, (Log{"ordinary 40", "late objects", "top -1"}));
    // The fade clock is the wall clock in milliseconds.
    EXPECT_GT(labeller->GetElapsedTime(), int64(1700000000000));
}

// ---- Erasing ----

TEST_F(LabellerTest, ExpiredRecordsLeaveBothListsInOrder)
{
    AddLabel("a", 3);
    AddLabel("gone", 2);
    AddLabel("c", 1);
    Pass();
    // Expires the middle record, so the checks below also show that the remaining pairs close up
    // without changing places. After the erase records[1] points to a deleted object and must not
    // be used.
    components[1] = pz::shared_ptr<qortest::BareComponent>();
    labeller->EraseExpiredLabels();
    ASSERT_EQ(labeller->GetPlacedItems().size(), 2u);
    EXPECT_EQ(labeller->GetPlacedItems()[0].second, records[0]);
    EXPECT_EQ(labeller->GetPlacedItems()[1].second, records[2]);
    ASSERT_EQ(labeller->GetVisibleLabels().size(), 2u);
    EXPECT_EQ(labeller->GetVisibleLabels()[1].second, records[2]);
    EXPECT_EQ(labeller->GetLabelsList().size(), 2u);
}

// A data tile whose update request arrives after a number of questions, as one set by a loader
// thread in the middle of the erase would.
class LateUpdateTile : public dp::ITile {
public:
    explicit LateUpdateTile(int answersBefore) : ITile(dp::TTileId(1)), m_left(answersBefore) {}
    // Counts down on each question and stays true once it has turned true. With 2 the answers are
    // false (2), false (1), then true (0) and true from there on.
    bool IsUpdateNeeded() const override { return m_left-- <= 0; }

private:
    mutable int m_left;
};

TEST_F(LabellerTest, ARecordThatExpiresDuringTheEraseLeavesNoPairBehind)
{
    AddLabel("a", 2);
    AddLabel("late", 1);
    // Placement runs before the tile is attached, so no question asked during the pass can use up
    // the two negative answers.
    Pass();
    // Asked once for each list's pair, then expired.
    components[1]->m_tile = pz::shared_ptr<dp::ITile>(pz::make_shared<LateUpdateTile>(2));
    labeller->EraseExpiredLabels();
    const pz::vector<TComponentLabels*>& list = labeller->GetLabelsList();
    // Both pair lists were checked while the record still looked current, and the record list may
    // then find it expired. A pair left behind would point to a deleted record, which is why the
    // loop compares pointers and never follows them.
    const NCLabeller::TLabelPairs* lists[] = {&labeller->GetPlacedItems(), &labeller->GetVisibleLabels()};
    for (const NCLabeller::TLabelPairs* pairs : lists)
        for (const NCLabeller::TLabelPair& pair : *pairs)
            EXPECT_NE(std::find(list.begin(), list.end(), pair.second), list.end()) << "a pair of a deleted record";
}

TEST_F(LabellerTest, EraseComponentLabelsKeepsPairsItCannotLock)
{
    AddLabel("target", 3);
    AddLabel("other", 2);
    AddLabel("unlockable", 1);
    Pass();
    IGraphicComponent* target = components[0].get();
    // With its component gone, this pair cannot be matched against the target, so it is kept even
    // though it has expired. Removing it is left to EraseExpiredLabels.
    components[2] = pz::shared_ptr<qortest::BareComponent>();
    labeller->EraseComponentLabels(target);
    ASSERT_EQ(labeller->GetPlacedItems().size(), 2u);
    EXPECT_EQ(labeller->GetPlacedItems()[0].second, records[1]);
    EXPECT_EQ(labeller->GetPlacedItems()[1].second, records[2]);
    EXPECT_EQ(labeller->GetLabelsList().size(), 2u);
}

TEST_F(LabellerTest, ResetLabelsHeightResetsOnlyLabelsInTheTile)
{
    TestLabel* inside = AddLabel("inside");
    TestLabel* outside = AddLabel("outside");
    // Level 0 tile 0 covers the domain's top-left sixth; the second component lies far east.
    components[1]->m_envelope = pz::Envelope<int>(500000000, 0, 500000010, 10, false);
    Pass();
    const uint64 tile = 0x00000000u; // column 0, row 0 at level 0
    pz::Envelope<int> e;
    // Asks the tile grid for the envelope instead of writing coordinates down, then moves the
    // first component into the tile's corner. The move comes after the pass and counts because
    // ResetLabelsHeight reads the envelope when it is called.
    qttools::CQTDef().GetTileEnvelope64_Shifted(tile, e);
    components[0]->m_envelope = pz::Envelope<int>(e.left, e.top, e.left + 10, e.top + 10, false);
    labeller->ResetLabelsHeight(tile);
    EXPECT_EQ(inside->resets, 1);
    EXPECT_EQ(outside->resets, 0);
    // The placed list is emptied completely, including the outside label that was not reset, so
    // the next pass places from the visible labels again.
    EXPECT_TRUE(labeller->GetPlacedItems().empty());
}

// ---- Collection ----

class FinishingCollector : public ILabelCollector {
public:
    explicit FinishingCollector(Log& log) : m_log(log) {}
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*,
                              pz::shared_ptr<dp::ITile>&, IRenderLayer*, bool) override
    {
    }
    // The only call this collector records, so the log counts how often a layer's collecting was
    // finished.
    void FinishCollecting(IRenderLayer*, NCLabeller*, C3DCameraView*, Camera*) override { m_log.push_back("finish"); }

private:
    Log& m_log;
};

// Overrides the drawing call with nothing, to have a layer that can be created and can carry a
// collector.
class PlainLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

TEST_F(LabellerTest, EndCollectingFinishesEachCollectingLayerOnce)
{
    PlainLayer layer;
    layer.m_pLabelCollector = pz::shared_ptr<ILabelCollector>(pz::make_shared<FinishingCollector>(log));
    components.push_back(pz::make_shared<qortest::BareComponent>(&gl, pz::Envelope<int>(0, 0, 1, 1, false)));
    // The labeller holds only a weak reference here; the entry in components keeps the component
    // alive through both calls.
    labeller->GetCollectedComponents().push_back(pz::weak_ptr<IGraphicComponent>(components.back()));
    pz::set<IRenderLayer*> layers;
    layers.insert(&layer);
    labeller->SetLabelledLayers(layers);
    labeller->EndCollecting(m_view.get(), m_camera.get());
    // The second call has nothing left to finish, so the log must still hold a single entry.
    labeller->EndCollecting(m_view.get(), m_camera.get());
    EXPECT_EQ(log, Log{"finish"});
    layer.m_pLabelCollector = pz::shared_ptr<ILabelCollector>();
}

} // namespace
