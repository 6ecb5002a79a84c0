// Road shields over hand-filled link tiles and a countries resource: which name a link's shield
// shows, which links are handed over, hidden or left alone, where the shield is anchored, how the
// road code is rewritten by the country's shield, and which icon, colour and text box it gets.
#include <Sphere/Labels/RoadShieldsCollector.h>

#include <DBTools/CountryData.h>
#include <Icon/IconImpl.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Labels/RoadShieldLabel.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <support/CountriesResource.h>
#include <support/ElevationLayerFakes.h>
#include <support/LayerFactoryFakes.h>
#include <support/SymbolLayerSupport.h>
#include <support/StreetLabelsFixture.h>

#include <Platform/IO/FileTestUtil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace RoadShieldsCollector_test {

using qortest::HandLink;
constexpr uint32 kMaster = qortest::kMasterLink;
constexpr uint32 kShieldColour = 0xFF102030u;

// Country ids of the map, from 1: DEU, ITA, CHN, GBR, a two-letter "IT" and FRA, which the
// countries resource does not hold.
enum : uint8 { eDEU = 1, eITA, eCHN, eGBR, eTwoLetters, eFRA };

// DEU: type 1 plain, type 2 with the suffix; ITA: type 1 with the prefix; CHN: type 2 only; GBR:
// type 1 with the suffix, type 2 with the prefix. Image 0 is 32 x 24.
resourcewriter::TCountries ShieldCountries()
{
    using resourcewriter::TCountry;
    using resourcewriter::TCountryShield;
    resourcewriter::TCountries r;
    r.images = {qortest::TinyCountryImage(32, 24, 0x2060C0)};
    auto shield = [](uint32_t type, int32_t prefix, int32_t suffix) {
        TCountryShield s;
        s.type = type;
        s.image = 0;
        s.textRect = std::array<float, 4>{0.25f, 0.125f, 0.75f, 0.875f};
        s.textColor = kShieldColour;
        s.usePrefix = prefix;
        s.useSuffix = suffix;
        return s;
    };
    auto country = [&](const char* iso, std::vector<TCountryShield> shields) {
        TCountry c;
        c.iso3 = iso;
        c.flag = 0;
        c.shields = std::move(shields);
        return c;
    };
    // In ascending order of their codes, as the resource keeps them.
    r.countries = {country("CHN", {shield(2, 0, 0)}), country("DEU", {shield(1, 0, 0), shield(2, 0, 1)}),
                   country("GBR", {shield(1, 0, 1), shield(2, 1, 0)}), country("ITA", {shield(1, 1, 0)}),
                   country("ZZZ", {})};
    r.languages = {{"eng", {{"China", {}}, {"Germany", {}}, {"United Kingdom", {}}, {"Italy", {}}, {"", {}}}, {}}};
    return r;
}

class RoadShieldsTest : public qortest::LinksLabelsTest {
protected:
    void SetUp() override
    {
        for (const char* iso : {"DEU", "ITA", "CHN", "GBR", "IT", "FRA"}) {
            mapwriter::TCountryDesc c;
            c.iso = iso;
            m_Countries.push_back(c);
        }
        LinksLabelsTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string path = m_scratch / "Countries.proto";
        qortest::WriteCountriesFile(path, ShieldCountries());
        m_countries = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_countries);
        m_shields = CLayerLinks::ProduceShieldsLabelsCollector();
    }
    void TearDown() override
    {
        m_labeller.reset(); // the labels go before their tiles
        m_shields = pz::shared_ptr<RoadShieldsCollector>();
        m_countries.reset();
        LinksLabelsTest::TearDown();
    }
    std::vector<ILabelItem*> Shields(bool skipVisibilityTest = true)
    {
        m_labeller->PrepareUpdate();
        m_shields->CullAndCollectLabels(m_component, m_view.get(), m_labeller.get(), m_tile, m_layer.get(),
                                        skipVisibilityTest);
        std::vector<ILabelItem*> handed;
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            handed.push_back(pair.first);
        return handed;
    }
    dp::CLinkDataProvider::CLinkTile::CLinkData& LinkAt(size_t i)
    {
        return const_cast<dp::CLinkDataProvider::CLinkTile::CLinkData&>(
            static_cast<dp::CLinkDataProvider::CLinkTile*>(m_tile.get())->GetLinks()[i]);
    }
    // A fresh labeller: no component label sets.
    void NewLabeller()
    {
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
        m_layer->m_labeller = m_labeller.get();
        m_component = pz::shared_ptr<IGraphicComponent>();
    }
    static std::u16string Attribute(const TFilterAttributes& attributes, const char16_t* name)
    {
        const auto found = attributes.find(pz::StringW(name));
        return found == attributes.end() ? u"(none)" : std::u16string(found->second.GetText().GetString());
    }
    void SetCountry(size_t i, uint8 id) { LinkAt(i).m_drawLink.m_ucCountryId = id; }
    CRoadShieldLabel* Shield(size_t slot) { return static_cast<CRoadShieldLabel*>(Entry()->m_labels[slot]); }
    // The layer's cached record of the group at the map's zoom, as the style would have given it.
    TSymbolProperties& CachedLevel(IStyleContainer* group, size_t level = 10)
    {
        IRenderLayer::TLabelLevels& levels = m_layer->GetLabelProperties()[group];
        levels.resize(IRenderLayer::kLevelCount);
        levels[level].first = true;
        levels[level].second = TSymbolProperties();
        levels[level].second.m_iconSize = 20;
        levels[level].second.m_textSize = 10;
        return levels[level].second;
    }
    // A placement pass of one shield on a clear mask, the camera above it.
    bool Prepare(ILabelItem* label)
    {
        EXPECT_TRUE(qortest::LookDownAt(*m_camera, *m_view, label->m_point3D));
        // A new placement pass of no other label: a clear mask and no texts placed.
        m_labeller->PrepareUpdate();
        m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        m_labeller->PrepareRenderBatch(m_view.get(), m_camera.get());
        m_labeller->GetCommands().clear();
        m_labeller->GetTopCommands().clear();
        return label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get());
    }
    std::vector<const RenderCommand*> Commands(bool icons)
    {
        std::vector<const RenderCommand*> found;
        for (const auto* list : {&m_labeller->GetCommands(), &m_labeller->GetTopCommands()})
            for (const RenderCommand& c : *list)
                if (bool(c.m_icon) == icons)
                    found.push_back(&c);
        return found;
    }
    static std::u16string Text(const ILabelItem* label) { return std::u16string(label->m_text.GetString()); }

    qortest::FileScratch m_scratch;
    pz::shared_ptr<CCountryDataResource> m_countries;
    pz::shared_ptr<RoadShieldsCollector> m_shields;
};

// The first numbered name wins, whatever its kind; names of kind 0 are the street label's.
TEST_F(RoadShieldsTest, TheFirstNumberedNameGivesTheShield)
{
    struct Case {
        std::u16string names;
        bool shield;
        uint8 type;
        std::u16string text;
    };
    const Case cases[] = {
        {u"Main St,1A68", true, 1, u"A68"},
        {u"2B7,1A5", true, 2, u"B7"},
        {u",,3E45", true, 3, u"E45"},
        {u"Main St,Side St", false, 0, u""},
    };
    Group(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names.begin(), c.names.end()));
        NewLabeller();
        Load({Link(3, Name(c.names))});
        const std::vector<ILabelItem*> handed = Shields();
        ASSERT_EQ(handed.size(), c.shield ? 1u : 0u);
        if (!c.shield) {
            EXPECT_EQ(Entry()->m_labels[0], nullptr);
            continue;
        }
        EXPECT_EQ(Shield(0)->m_shieldType, c.type);
        EXPECT_EQ(Text(handed[0]), c.text);
        EXPECT_EQ(Shield(0)->m_link, &LinkAt(0));
    }
    // The same link gives the street collector its street name.
    NewLabeller();
    Load({Link(3, Name(u"Main St,1A68"))});
    const std::vector<ILabelItem*> streets = Collect();
    ASSERT_EQ(streets.size(), 1u);
    EXPECT_EQ(Text(streets[0]), u"Main St");
}

// A link that qualified once and then fails a test keeps its shield, hidden (rank 0); one that
// cannot carry a shield at all leaves its slot as it was.
TEST_F(RoadShieldsTest, HiddenOrUntouchedByTheLinksTests)
{
    struct Case {
        const char* what;
        std::function<HandLink(uint32 name)> link;
        bool filterRejects;
        bool hidden; // else the slot is left untouched (its rank stays)
    };
    const uint32 plain = Name(u"Main St,Side St");
    const Case cases[] = {
        {"non-master copy in a level-12 tile", [](uint32 n) { return Link(3, n, 0); }, false, true},
        {"neither name nor code", [](uint32) { return Link(3, 0xFFFFFFFFu); }, false, false},
        {"a code without a name string", [](uint32) { return Link(3, 0xFFFFFFFFu, kMaster | DBReader::eDrawLinkRoadCode); },
         false, false},
        {"no vertices", [](uint32 n) { return Link(3, n, kMaster, {}); }, false, false},
        {"names of kind 0 only", [plain](uint32) { return Link(3, plain); }, false, false},
        {"filtered out", [](uint32 n) { return Link(3, n); }, true, true},
        {"15 units at s = 0.5 is 7.5, below 8", [](uint32 n) { return Link(3, n, kMaster, {{0, 0}, {15, 0}}); },
         false, true},
        {"coinciding ends, however long between", [](uint32 n) {
             return Link(3, n, kMaster, {{0, 0}, {4000, 0}, {4000, 4000}, {0, 0}});
         }, false, true},
    };
    const uint32 code = Name(u"Main St,1A68");
    Group(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({Link(3, code, kMaster, {{0, 0}, {16, 0}})}); // 16 x 0.5 = 8: long enough
        ASSERT_EQ(Shields().size(), 1u);
        ILabelItem* label = Entry()->m_labels[0];
        ASSERT_TRUE(label);
        label->m_placementRank = 7;
        pz::shared_ptr<dp::ITile> keep = m_tile;
        pz::shared_ptr<IGraphicComponent> component = m_component;
        Load({c.link(code)});
        m_component = component;
        m_layer->m_filtered = c.filterRejects;
        m_layer->m_answer = [](const TFilterAttributes&) { return false; };
        EXPECT_TRUE(Shields().empty());
        EXPECT_EQ(Entry()->m_labels[0], label);
        EXPECT_EQ(label->m_placementRank, c.hidden ? 0 : 7);
        m_layer->m_filtered = false;
        NewLabeller();
    }
}

TEST_F(RoadShieldsTest, ZoomLimitsLeaveTheSlotsAlone)
{
    const uint32 code = Name(u"1A68");
    Group(3, 0, 0); // a maximum of 0 reads as 17
    Load({Link(3, code)});
    m_state->SetMapZoomRange(17);
    ASSERT_EQ(Shields().size(), 1u);
    Entry()->m_labels[0]->m_placementRank = 5;
    m_state->SetMapZoomRange(18);
    EXPECT_TRUE(Shields().empty());
    EXPECT_EQ(Entry()->m_labels[0]->m_placementRank, 5);
}

// Anchored at vertex n / 2, read from the link on every call; the stored positions change only
// for a new label or one whose position bits are set.
TEST_F(RoadShieldsTest, AnchoredAtTheMiddleVertex)
{
    const uint32 code = Name(u"1A68");
    Group(3);
    const std::vector<pz::Vec2<int>> four = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
    const std::vector<pz::Vec2<int>> five = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}};
    Load({Link(3, code, kMaster, four), Link(3, code, kMaster, five)});
    ASSERT_EQ(Shields().size(), 2u);
    EXPECT_EQ(Shield(0)->GetPos2D(), pz::Vec2<int>(200, 0));
    EXPECT_EQ(Shield(1)->GetPos2D(), pz::Vec2<int>(200, 0));
    EXPECT_EQ(Shield(0)->m_position, pz::Vec2<int>(200, 0));
    EXPECT_EQ(Shield(0)->m_point3D, m_globe->TransformShiftedToCartesian(pz::Vec2<int>(200, 0)));

    // The link moves: GetPos2D follows at once, the stored anchor only after a reset.
    const_cast<pz::Vec2<int>*>(LinkAt(0).GetVertices())[2] = pz::Vec2<int>(250, 10);
    EXPECT_EQ(Shield(0)->GetPos2D(), pz::Vec2<int>(250, 10));
    ASSERT_EQ(Shields().size(), 2u);
    EXPECT_EQ(Shield(0)->m_position, pz::Vec2<int>(200, 0));
    Shield(0)->ResetLabel();
    ASSERT_EQ(Shields().size(), 2u);
    EXPECT_EQ(Shield(0)->m_position, pz::Vec2<int>(250, 10));
    EXPECT_EQ(Shield(0)->m_point3D, m_globe->TransformShiftedToCartesian(pz::Vec2<int>(250, 10)));
    EXPECT_EQ(Shield(0)->GetPositionState(), 0);
}

// Terrain of one height east of a longitude and none known west of it.
class HalfKnownTerrain : public qortest::GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode, bool) override
    {
        return point.x < knownFrom ? INT_MIN : height;
    }
    int knownFrom = INT_MIN;
    int height = 0;
};

// On a 3D map the anchor is lifted by the terrain under it; where no elevation is known yet the
// shield is hidden (an existing one) or not made.
TEST_F(RoadShieldsTest, OnA3DMapTheTerrainLiftsTheAnchorOrHidesIt)
{
    pz::shared_ptr<HalfKnownTerrain> terrain = pz::make_shared<HalfKnownTerrain>();
    terrain->height = 32 * 100; // 100 m
    terrain->knownFrom = 150;
    m_state->GetLayerFactory() = pz::make_shared<CLayerFactory>();
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), terrain.get(), true);
    const uint32 code = Name(u"1A68");
    Group(3);
    Load({Link(3, code, kMaster, {{0, 0}, {200, 0}, {400, 0}}), Link(3, code, kMaster, {{0, 0}, {100, 0}, {120, 0}})});
    ASSERT_EQ(Shields().size(), 1u); // the second link's middle (100, 0) has no elevation yet
    EXPECT_EQ(Entry()->m_labels[1], nullptr);
    ILabelItem* label = Entry()->m_labels[0];
    ASSERT_TRUE(label);
    const pz::Vec3<double> p = label->m_point3D;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0 + 3200 * 4.905038455501491e-09, 1e-12);

    // Its position reset, the terrain under it no longer known: hidden, its point untouched.
    label->m_placementRank = 4;
    label->ResetLabel();
    terrain->knownFrom = 300;
    EXPECT_TRUE(Shields().empty());
    EXPECT_EQ(label->m_placementRank, 0);
    EXPECT_EQ(Entry()->m_labels[0], label);
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), nullptr, false);
}

// The filter sees the link's country and its numbered name; the links of every group are tested
// with the first group's filter, while each shield takes its own group's layer id.
TEST_F(RoadShieldsTest, EveryGroupIsFilteredWithTheFirstGroupsFilter)
{
    IStyleContainer* first = &Group(3);
    Group(5);
    Load({Link(3, Name(u"Main St,1A68")), Link(5, Name(u"2B7"))});
    SetCountry(0, eDEU);
    m_layer->m_filtered = true;
    ASSERT_EQ(Shields().size(), 2u);
    ASSERT_EQ(m_layer->m_askedStyles.size(), 2u);
    EXPECT_EQ(m_layer->m_askedStyles[0], first);
    EXPECT_EQ(m_layer->m_askedStyles[1], first);
    EXPECT_TRUE(m_layer->m_lockHeld[0]);
    const TFilterAttributes& got = m_layer->m_asked[0];
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Attribute(got, u"Country ISO Code"), u"DEU");
    EXPECT_EQ(Attribute(got, u"Name"), u"A68");
    EXPECT_EQ(Shield(0)->m_layerId, 43u);
    EXPECT_EQ(Shield(1)->m_layerId, 45u);
}

// A style change that selects more links than the entry was made for grows the entry, so the
// second group's slots are inside it.
TEST_F(RoadShieldsTest, StyleChangeThatAddsLinksGrowsTheSlots)
{
    Group(3);
    Load({Link(3, Name(u"1A68")), Link(5, Name(u"2B7"))});
    ASSERT_EQ(Shields().size(), 1u);
    ASSERT_EQ(Entry()->m_labels.size(), 1u);
    Group(5);
    EXPECT_EQ(Shields().size(), 2u);
    ASSERT_EQ(Entry()->m_labels.size(), 2u);
    EXPECT_NE(Entry()->m_labels[1], nullptr);
}

TEST(RoadShieldText, EachRuleOfTheShield)
{
    struct Case {
        std::u16string code;
        bool prefix, suffix;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"E45a", false, false, u"45"},  {u"E45a", false, true, u"45a"}, {u"E45a", true, false, u"E45a"},
        {u"E45a", true, true, u"E45a"},  {u"68 A", false, false, u"68"}, {u"68 A", false, true, u"68 A"},
        {u"A", false, false, u""},       {u"A-B", false, true, u""},     {u"  B 12", false, false, u"12"},
        {u"7", false, false, u"7"},      {u"", false, false, u""},       {u"M1 2", false, false, u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code.begin(), c.code.end()) + (c.prefix ? " prefix" : "") +
                     (c.suffix ? " suffix" : ""));
        std::u16string buffer = c.code;
        const char16_t* const at = buffer.c_str();
        CRoadShieldLabel::RewriteCode(&buffer[0], uint32(buffer.size() + 1), c.prefix, c.suffix);
        EXPECT_EQ(std::u16string(at), c.shown); // trimmed where it is, through the view
        std::u16string again = c.shown;
        CRoadShieldLabel::RewriteCode(&again[0], uint32(again.size() + 1), c.prefix, c.suffix);
        EXPECT_EQ(std::u16string(again.c_str()), c.shown);
    }
}

// The country's shield of the label's type: its image (type 31), its text box and its colour,
// the code rewritten by its rules and kept rewritten.
TEST_F(RoadShieldsTest, ACountryShieldShowsTheRewrittenCode)
{
    struct Case {
        uint8 country;
        std::u16string names;
        std::u16string shown;
    };
    const Case cases[] = {
        {eDEU, u"Main St,1A68", u"68"},  {eDEU, u"2B7,1A5", u"7"},    {eDEU, u"2E45a", u"45a"},
        {eITA, u"1E45a", u"E45a"},       {eGBR, u"1M6 Toll", u"6 Toll"}, {eGBR, u"2A1(M)", u"A1(M)"},
    };
    IStyleContainer* group = &Group(3);
    CachedLevel(group);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names.begin(), c.names.end()));
        Load({Link(3, Name(c.names), kMaster, {{0, 0}, {400, 0}, {800, 0}})});
        SetCountry(0, c.country);
        ASSERT_EQ(Shields().size(), 1u);
        CRoadShieldLabel* label = Shield(0);
        ASSERT_TRUE(Prepare(label));
        EXPECT_EQ(Text(label), c.shown);
        EXPECT_EQ(label->m_lastTextPosition, 9);
        EXPECT_NE(label->m_fadeInTime, -1); // placed with fading: its fade times are the label's own
        const std::vector<const RenderCommand*> icons = Commands(true), texts = Commands(false);
        ASSERT_EQ(icons.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(uint32(icons[0]->m_icon->GetUid()) >> 27, 31u);
        EXPECT_EQ(std::u16string(texts[0]->m_text.GetString()), c.shown);
        EXPECT_EQ(texts[0]->m_textState.m_color.value | 0xFF000000u, kShieldColour);
        // The image stands around the text as the text box of the shield (0.25, 0.125, 0.75,
        // 0.875) asks: half as wide again as the text (10 pixels a character, at least two), a
        // quarter higher than its 12-pixel line, centred on the anchor.
        const pz::Envelope<float>& image = icons[0]->m_screenRect;
        const float textWidth = float(10 * std::max<size_t>(2, c.shown.size()));
        EXPECT_FLOAT_EQ(image.right - image.left, 1.5f * textWidth);
        EXPECT_FLOAT_EQ(image.bottom - image.top, 1.25f * 13.0f);
        EXPECT_NEAR((image.left + image.right) / 2, 640.0f, 1.0f);
        ASSERT_TRUE(Prepare(label)); // kept rewritten
        EXPECT_EQ(Text(label), c.shown);
        NewLabeller();
    }
}

// Without a country, its data, a shield of the label's type or the symbol sub-style nothing is
// drawn; the label keeps its text and slot, and is tried again in the next frame.
TEST_F(RoadShieldsTest, NotDrawnWithoutItsCountryShieldAndTriedAgain)
{
    struct Case {
        const char* what;
        uint8 country;
        bool symbolStyle;
    };
    const Case cases[] = {
        {"no ISO text (country id 0)", 0, true},
        {"a country missing from the country data", eFRA, true},
        {"no shield of type 1", eCHN, true},
        {"an ISO text of two letters", eTwoLetters, true},
        {"a group without the symbol sub-style", eDEU, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_styles.clear();
        m_groups.clear();
        m_layer->GetLabelProperties().clear();
        qortest::StyleNode* group = &Group(3);
        if (!c.symbolStyle) {
            m_groups.emplace_back();
            group = &m_groups.back();
            group->UInt32(54, 3);
            m_styles[0] = group;
        }
        CachedLevel(group);
        Load({Link(3, Name(u"1E45a"), kMaster, {{0, 0}, {400, 0}, {800, 0}})});
        SetCountry(0, c.country);
        ASSERT_EQ(Shields().size(), 1u);
        CRoadShieldLabel* label = Shield(0);
        EXPECT_FALSE(Prepare(label));
        EXPECT_FALSE(Prepare(label));
        EXPECT_EQ(Text(label), u"E45a");
        EXPECT_TRUE(Commands(true).empty());
        EXPECT_EQ(Entry()->m_labels[0], label);
        // Mended, the same label is drawn in the next frame.
        SetCountry(0, eDEU);
        if (!c.symbolStyle) {
            group->Child(20);
            CachedLevel(group);
        }
        EXPECT_TRUE(Prepare(label));
        EXPECT_EQ(Text(label), u"45");
        NewLabeller();
    }
}

// The style's own image replaces the country's (type 12), but only where the country has a
// shield; the style's colour and its offsets, scaled to the screen, win over the shield's.
TEST_F(RoadShieldsTest, TheStylesImageColourAndOffsets)
{
    constexpr unsigned int kStyleIconId = 31;
    pz::shared_ptr<qortest::BlobStyleNode> icons = pz::make_shared<qortest::BlobStyleNode>();
    static_cast<qortest::BlobStyleNode&>(icons->Child(kStyleIconId))
        .Binary(59, qortest::PngIconBytes(6, 4, 0xFF00FF00u));
    m_state->GetIconDataContainer() = pz::make_shared<IconData>(icons.get());
    qortest::StyleNode& own = Group(3);
    own.Child(20).Child(41).Child(42).Child(0).UInt32(56, kStyleIconId);
    Load({Link(3, Name(u"1A68"), kMaster, {{0, 0}, {400, 0}, {800, 0}})});
    ASSERT_EQ(Shields().size(), 1u);
    CRoadShieldLabel* label = Shield(0);

    SetCountry(0, eCHN); // no shield of type 1: the style's image alone is not enough
    CachedLevel(&own);
    EXPECT_FALSE(Prepare(label));

    SetCountry(0, eDEU);
    ASSERT_TRUE(Prepare(label));
    std::vector<const RenderCommand*> icons1 = Commands(true);
    ASSERT_EQ(icons1.size(), 1u);
    EXPECT_EQ(uint32(icons1[0]->m_icon->GetUid()) >> 27, 12u);
    const pz::Envelope<float> unshifted = icons1[0]->m_screenRect;
    ASSERT_EQ(Commands(false).size(), 1u);
    EXPECT_EQ(Commands(false)[0]->m_textState.m_color.value | 0xFF000000u, kShieldColour);

    m_state->SetWorldToScreenFactor(1.5f);
    TSymbolProperties& styled = CachedLevel(&own);
    styled.m_textColor = 0xFF00AA00u;
    styled.m_offset1 = pz::Vec2<int32>(5, 0); // 7.5 on the screen, truncated to 7
    label->m_placementRank = 1;
    ASSERT_TRUE(Prepare(label));
    ASSERT_EQ(Commands(true).size(), 1u);
    EXPECT_FLOAT_EQ(Commands(true)[0]->m_screenRect.left - unshifted.left, 7.0f);
    ASSERT_EQ(Commands(false).size(), 1u);
    EXPECT_EQ(Commands(false)[0]->m_textState.m_color.value & 0x00FFFFFFu, 0x00AA00u);
}

} // namespace RoadShieldsCollector_test
} // namespace
