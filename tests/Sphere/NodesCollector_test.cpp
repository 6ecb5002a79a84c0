// The nodes collector over real node tiles: which nodes get labels (zoom range of the group, kind
// and category filters, the layer's filter), the slots the labels keep from frame to frame, and a
// node label's icon and text choices when it is prepared.
#include <Sphere/Labels/NodesCollector.h>

#include <DataProvider/NodeDataProvider.h>
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/MapSchemeResource.h>
#include <Sphere/SphereViewState.h>
#include <support/BidiParserPool.h>
#include <support/FakeDataProviderSdk.h>
#include <support/LabelScreen.h>
#include <support/MapSchemeFixture.h>
#include <support/NodeProviderTestSupport.h>
#include <support/StyleTreeSupport.h>
#include <support/SymbolLayerSupport.h>
#include <support/TenPixelFonts.h>

#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace NodesCollector_test {

using CNodeTile = dp::CNodeDataProvider::CNodeTile;
using qortest::NodeRecordDesc;

// The names, the served section and the component must all use this one tile, otherwise the nodes
// would not find their texts.
const uint32 kTile = qttools::TTileIdOps::BuildID(101, 202, 12);

// A nodes layer whose style filters answer as the test says and write down what they were asked,
// and whether the collection lock was held meanwhile.
class FilterLayer : public CLayerNodes {
public:
    using CLayerNodes::CLayerNodes;
    // False by default, so a test that is about something else collects without the layer's
    // filter; those that need it set m_filtered.
    bool HasFilters() const override { return m_filtered; }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) override
    {
        (void)style;
        m_asked.push_back(attributes);
        // The lock is sampled inside the call, because after the pass nothing would show whether
        // the collector held it while asking.
        m_lockHeld.push_back(m_labeller && m_labeller->GetCollectSync().IsHeldByCaller());
        return m_answer(attributes);
    }
    bool m_filtered = false;
    std::function<bool(const TFilterAttributes&)> m_answer = [](const TFilterAttributes&) { return true; };
    std::vector<TFilterAttributes> m_asked;
    std::vector<bool> m_lockHeld;
    // Not owned. The fixture sets it once the labeller exists; while it is null, the lock is
    // recorded as not held.
    NCLabeller* m_labeller = nullptr;
};

std::u16string Text(const KeyContainer& v) { return std::u16string(v.GetText().GetString()); }
// The attribute's value; a text kind of no payload when it is missing.
KeyContainer Value(const TFilterAttributes& attributes, const char16_t* name)
{
    const auto found = attributes.find(pz::StringW(name));
    return found == attributes.end() ? KeyContainer::OfKind(99) : found->second;
}

class NodesCollectorTest : public qortest::NodeMapTest {
protected:
    // Builds the chain that a collection needs: globe, view state, collector, layer, labeller,
    // camera and view. The default zoom is 10, the screen is 1280 x 720 and the resolution 96 dpi;
    // the pixel sizes and free areas in the tests below depend on these numbers.
    void SetUp() override
    {
        NodeMapTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
            return;
        // Node() reads a name value of 0 as "no name", so this entry is added ahead of the names
        // that the tests use.
        m_pMap->AddName(kTile, u"unused");
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        m_state->SetMapZoomRange(10);
        m_collector = CLayerNodes::ProduceNodesLabelsCollector();
        m_layer.reset(new FilterLayer(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr, &m_styles, m_collector));
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
        m_layer->m_labeller = m_labeller.get();
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
    }
    // The layer holds raw pointers to the globe, the state and the style list, so it is destroyed
    // before them. The style list in turn points into m_groups and is not read in between.
    void TearDown() override
    {
        m_labeller.reset();
        m_component = pz::shared_ptr<IGraphicComponent>();
        m_layer.reset();
        m_collector = pz::shared_ptr<ILabelCollector>();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_state.reset();
        m_globe.reset();
        m_tile = pz::shared_ptr<dp::ITile>();
        m_groups.clear();
        m_styles = pz::vector<IStyleContainer*>();
        qortest::ClearMapSchemeStatics();
        NodeMapTest::TearDown();
    }
    // A style group of the node type, labelled from low to high (53 left out when high < 0).
    qortest::StyleNode& Group(unsigned type, unsigned low = 0, int high = -1)
    {
        m_groups.emplace_back();
        qortest::StyleNode& g = m_groups.back();
        g.UInt32(54, type).UInt32(52, low).UInt32(1, 40 + type);
        // An end of 0 is written like any other, since it has a meaning of its own to the
        // collector; a negative one leaves the attribute out.
        if (high >= 0)
            g.UInt32(53, unsigned(high));
        g.Child(20);
        // The layer was given the address of this vector, so a group added after a collection
        // takes part in the next one.
        m_styles.push_back(&g);
        return g;
    }
    uint32 Name(const std::u16string& text) { return m_pMap->AddName(kTile, text); }
    // A name of 0 makes a node without names and a modifier of 0 one without a modifier. Nodes
    // share the same position unless x is given, so tests that prepare several labels space them
    // out.
    static mapwriter::TNodeRecordDesc Node(uint8_t type, uint32 name, uint32 modifier = 0, uint32_t x = 1)
    {
        mapwriter::TNodeRecordDesc d = NodeRecordDesc(type, name ? std::vector<uint32_t>{name} : std::vector<uint32_t>{},
                                                      x, 1);
        if (modifier) {
            d.hasModifier = true;
            d.modifier = modifier;
        }
        return d;
    }
    // The records keep their order, so the node at index i is the i-th record. The section has to
    // be served before Load asks for the tile, and the component gets the tile afterwards, because
    // CullAndCollectLabels is handed both.
    void LoadNodes(const std::vector<mapwriter::TNodeRecordDesc>& records)
    {
        mapwriter::TNodesSectionDesc section;
        section.groups[0] = records;
        ASSERT_TRUE(m_pMap->Serve(m_Cache, kTile, mapwriter::EncodeNodesSection(section)));
        pz::shared_ptr<CNodeTile> tile = Load(kTile);
        ASSERT_EQ(tile->GetNodes().size(), records.size());
        m_tile = tile;
        m_layer->CreateEmptyComponent(m_component, qortest::ProviderTileId(kTile));
        ASSERT_TRUE(m_component);
        m_component->m_tile = m_tile;
    }
    CNodeTile& Tile() { return static_cast<CNodeTile&>(*m_tile); }
    // One collection pass; the labels handed over, in order.
    std::vector<ILabelItem*> Collect(bool skipVisibilityTest = true)
    {
        // Starts the pass. The visible labels read below belong to this pass alone, while the
        // labels in the entry's slots carry over from one call to the next.
        m_labeller->PrepareUpdate();
        m_collector->CullAndCollectLabels(m_component, m_view.get(), m_labeller.get(), m_tile, m_layer.get(),
                                          skipVisibilityTest);
        std::vector<ILabelItem*> handed;
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            handed.push_back(pair.first);
        return handed;
    }
    // The tests load one tile, so the first entry is theirs. It is null before the first
    // collection, and a slot in it may be null when its node has never been given a label.
    TComponentLabels* Entry()
    {
        return m_labeller->GetLabelsList().empty() ? nullptr : m_labeller->GetLabelsList()[0];
    }
    // The camera half a radius above the label's point, looking down on it.
    void LookAt(const ILabelItem& label)
    {
        ASSERT_TRUE(qortest::LookDownAt(*m_camera, *m_view, label.m_point3D));
    }
    // Prepares one label as if it were the first of a frame, with the rectangles in taken already
    // occupied. The result tells whether the label was placed.
    bool Prepare(ILabelItem* label, const std::vector<pz::Envelope<int>>& taken = {})
    {
        // Both command lists are emptied, so that IconCommands counts what this one label adds.
        m_labeller->GetCommands().clear();
        m_labeller->GetTopCommands().clear();
        // A new pass: a clear mask (a new mask's bits are not cleared either).
        m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        m_labeller->GetTrol()->Reset();
        for (const pz::Envelope<int>& r : taken)
            m_labeller->TrolAdd(r);
        return label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get());
    }
    // An icon may land in either list, so both are counted; text commands carry no icon and are
    // passed over.
    size_t IconCommands()
    {
        size_t n = 0;
        for (const RenderCommand& c : m_labeller->GetCommands())
            n += c.m_icon ? 1 : 0;
        for (const RenderCommand& c : m_labeller->GetTopCommands())
            n += c.m_icon ? 1 : 0;
        return n;
    }

    qortest::ViewportRenderer m_gl;
    qortest::TenPixelFonts m_fonts;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    // A deque, because adding at its end leaves the earlier elements where they are: m_styles and
    // the references returned by Group point to them.
    std::deque<qortest::StyleNode> m_groups;
    pz::vector<IStyleContainer*> m_styles;
    pz::shared_ptr<ILabelCollector> m_collector;
    std::unique_ptr<FilterLayer> m_layer;
    std::unique_ptr<NCLabeller> m_labeller;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    pz::shared_ptr<dp::ITile> m_tile;
    pz::shared_ptr<IGraphicComponent> m_component;
};

TEST(NodeLabelKinds, FollowTheNodeType)
{
    // Types 0 to 7 share kind 4, 9 and 10 are kind 5, 11 and 12 kind 3, and 14 is kind 2. Types 8,
    // 13 and 15 have none and give -1.
    const int kinds[16] = {4, 4, 4, 4, 4, 4, 4, 4, -1, 5, 5, 3, 3, -1, 2, -1};
    for (unsigned type = 0; type < 16; ++type)
        EXPECT_EQ(NodesCollector::GetLabelKind(type), kinds[type]) << type;
}

TEST_F(NodesCollectorTest, AKindFilterHidesEveryPointOfInterestAndLeavesSettlements)
{
    qortest::ScopedFakeRenderParams params;
    Group(3);
    Group(11);
    LoadNodes({Node(3, Name(u"Town")), Node(11, Name(u"Cafe"), 305), Node(11, Name(u"Bar"), 7)});
    ASSERT_EQ(Collect().size(), 3u);
    // A rank other than 0 on all three labels makes it visible which of them the next pass resets.
    for (ILabelItem* label : Entry()->m_labels)
        label->m_placementRank = 4;
    std::vector<uint32> asked;
    // Answering true hides the kind. Type 3 has kind 4 and type 11 has kind 3, so the two points
    // of interest go and the town stays.
    params.Params().AddKindCallback(this, [&asked](uint32 kind) {
        asked.push_back(kind);
        return kind == 3;
    });
    const std::vector<ILabelItem*> handed = Collect();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], Entry()->m_labels[0]);
    EXPECT_EQ(Entry()->m_labels[0]->m_placementRank, 4);
    EXPECT_EQ(Entry()->m_labels[1]->m_placementRank, 0);
    EXPECT_EQ(Entry()->m_labels[2]->m_placementRank, 0);
    // The question is put once per group and not per node: two points of interest lead to a single
    // 3.
    EXPECT_EQ(asked, (std::vector<uint32>{4, 3}));
    params.Params().RemoveCallbacks(this);
    // The hidden labels were kept in their slots, so without the callback all three are handed
    // over again.
    EXPECT_EQ(Collect().size(), 3u);
}

TEST_F(NodesCollectorTest, CategoryFiltersGetTheModifierAndTileKeyInKeyOrder)
{
    qortest::ScopedFakeRenderParams params;
    Group(11);
    Group(3);
    LoadNodes({Node(11, Name(u"Cafe"), 305), Node(11, Name(u"Bar"), 7), Node(3, Name(u"Town"), 305)});
    // Two owners at ascending addresses: the first that answers true ends the questions.
    const char owners[2] = {0, 0};
    std::vector<std::string> asked;
    // The owner with the higher address is registered first, so the order of the questions cannot
    // come from the order of registration.
    params.Params().AddCallbacks(
        &owners[1],
        [&asked](uint32 a, uint32 b) {
            asked.push_back("second " + std::to_string(a) + " " + std::to_string(b));
            return false;
        },
        nullptr, nullptr);
    params.Params().AddCallbacks(
        &owners[0],
        [&asked](uint32 a, uint32 b) {
            asked.push_back("first " + std::to_string(a) + " " + std::to_string(b));
            return a == 305;
        },
        nullptr, nullptr);
    const std::vector<ILabelItem*> handed = Collect();
    const std::string key = std::to_string(uint32(qortest::ProviderTileId(kTile) & 0xFFFFFFFFu));
    // For 305 the first owner answers true, which hides the Cafe and spares the second owner the
    // question. For 7 both are asked, and as neither says true the Bar is shown.
    EXPECT_EQ(asked, (std::vector<std::string>{"first 305 " + key, "first 7 " + key, "second 7 " + key}));
    // The Bar and the town (no category filter for settlements).
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], Entry()->m_labels[1]);
    EXPECT_EQ(handed[1], Entry()->m_labels[2]);
    // The Cafe was rejected before it had a label, so its slot is empty; the slot still counts,
    // which leaves the Bar at 1 and the town at 2.
    EXPECT_EQ(Entry()->m_labels[0], nullptr);
    // The callbacks refer to the local list asked, so they have to be removed before it goes out
    // of scope.
    params.Params().RemoveCallbacks(&owners[0]);
    params.Params().RemoveCallbacks(&owners[1]);
}

TEST_F(NodesCollectorTest, ZoomRangesAndTheSlotBase)
{
    Group(3, 5, 0); // high end 0: up to 17
    Group(4);       // no node of this type in the tile
    Group(11, 2, 4);
    Group(5);
    // Slots are numbered by group and then by node: A and E get 0 and 1, B and C get 2 and 3, D
    // gets 4. Type 4 has no nodes and takes up no slot.
    LoadNodes({Node(3, Name(u"A")), Node(11, Name(u"B"), 7), Node(11, Name(u"C"), 7), Node(5, Name(u"D")),
               Node(3, Name(u"E"))});
    struct Case {
        int zoom;
        std::vector<int> placed; // the slots handed over, in order
    };
    // Both ends of a range belong to it: zoom 4 still shows type 11 and zoom 5 already shows type
    // 3. At zoom 1 just type 5 is left, which has no limits of its own.
    const Case cases[] = {{4, {2, 3, 4}}, {5, {0, 1, 4}}, {17, {0, 1, 4}}, {1, {4}}};
    for (const Case& c : cases) {
        m_state->SetMapZoomRange(c.zoom);
        const std::vector<ILabelItem*> handed = Collect();
        ASSERT_NE(Entry(), nullptr);
        // All five slots exist from the first case on, although at zoom 4 the first group is out
        // of range. A group that is skipped must still move the base on, or the labels of later
        // groups would end up in the wrong slots.
        ASSERT_EQ(Entry()->m_labels.size(), 5u);
        std::vector<int> placed;
        for (ILabelItem* label : handed)
            for (size_t i = 0; i < Entry()->m_labels.size(); ++i)
                if (Entry()->m_labels[i] == label)
                    placed.push_back(int(i));
        EXPECT_EQ(placed, c.placed) << "zoom " << c.zoom;
    }
    // Out of range, the labels of a group stay as they were.
    m_state->SetMapZoomRange(10);
    // Zoom 10 is outside the 2 to 4 of this group. Unlike a kind filter, which sets the rank to 0,
    // the zoom range leaves the rank alone.
    Entry()->m_labels[2]->m_placementRank = 9;
    Collect();
    EXPECT_EQ(Entry()->m_labels[2]->m_placementRank, 9);
}

// The entry was made when the groups selected one node; a group added later selects two more:
// their slots exist before they are written.
TEST_F(NodesCollectorTest, AnEntryGrowsWhenTheGroupsSelectMoreNodes)
{
    Group(3);
    LoadNodes({Node(3, Name(u"A")), Node(11, Name(u"B"), 7), Node(11, Name(u"C"), 7)});
    ASSERT_EQ(Collect().size(), 1u);
    ASSERT_EQ(Entry()->m_labels.size(), 1u);
    ILabelItem* first = Entry()->m_labels[0];
    // The new group comes after the first, so slot 0 keeps its node and slots 1 and 2 are added
    // behind it.
    Group(11);
    EXPECT_EQ(Collect().size(), 3u);
    ASSERT_EQ(Entry()->m_labels.size(), 3u);
    EXPECT_EQ(Entry()->m_labels[0], first);
    EXPECT_NE(Entry()->m_labels[2], nullptr);
    // The existing entry was enlarged; no second one was made for the same tile.
    EXPECT_EQ(m_labeller->GetLabelsList().size(), 1u);
}

TEST_F(NodesCollectorTest, AnUnmovedLabelKeepsItsPointUntilItsPositionStateIsSet)
{
    Group(3);
    LoadNodes({Node(3, Name(u"A"))});
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Entry()->m_labels[0];
    // The expected point is worked out from the node's own position with the globe's transform, so
    // the test needs no fixed coordinates.
    const pz::Vec3<double> computed = m_globe->TransformShiftedToCartesian(Tile().GetNodeAt(0).GetPosition());
    EXPECT_EQ(label->m_point3D, computed);
    // A point no transform gives: kept as long as the node stays and no state bit is set.
    label->m_point3D = pz::Vec3<double>(0.25, 0.5, 0.75);
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(Entry()->m_labels[0], label);
    EXPECT_EQ(label->m_point3D, pz::Vec3<double>(0.25, 0.5, 0.75));
    // Resetting the label sets its position state, which makes the next pass compute the point
    // anew and then return the state to 0.
    label->ResetLabel();
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(label->m_point3D, computed);
    EXPECT_EQ(label->GetPositionState(), 0);
}

TEST_F(NodesCollectorTest, NodesOutOfViewAreHiddenWithRankZero)
{
    Group(3);
    LoadNodes({Node(3, Name(u"A"))});
    // The first pass skips the visibility test because the camera can be aimed only after the
    // label has its point.
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Entry()->m_labels[0];
    LookAt(*label);
    EXPECT_EQ(Collect(false).size(), 1u);
    label->m_placementRank = 3;
    // From the far side of the globe the node is out of the view's frustum.
    pz::Vec3<double> away = label->m_point3D * -1.0;
    away.SetLength(1.5);
    ASSERT_TRUE(m_camera->SetPosition(away, false));
    // The view takes over the moved camera here; until then it would cull with the previous
    // frustum.
    ASSERT_TRUE(m_view->ComputeCamera());
    EXPECT_TRUE(Collect(false).empty());
    EXPECT_EQ(label->m_placementRank, 0);
    // The camera is still on the far side: with the test skipped the node is handed over
    // regardless of the view.
    EXPECT_EQ(Collect(true).size(), 1u) << "the component lies inside the frustum";
}

TEST_F(NodesCollectorTest, FilterAttributesUnderTheCollectionLock)
{
    Group(11);
    Group(1);
    // The modifiers decide the yes and no answers checked below: 1 makes Rome a capital, 10 makes
    // Bavaria a federal state.
    LoadNodes({Node(11, Name(u"Cafe"), 305), Node(1, Name(u"Rome"), 1), Node(1, Name(u"Bavaria"), 10)});
    m_layer->m_filtered = true;
    m_layer->m_answer = [](const TFilterAttributes& a) {
        return Text(Value(a, u"Name")) != u"Bavaria";
    };
    const std::vector<ILabelItem*> handed = Collect();
    EXPECT_EQ(handed.size(), 2u);
    // One question per node, in the order of the groups, so the point of interest comes first.
    ASSERT_EQ(m_layer->m_asked.size(), 3u);
    EXPECT_EQ(m_layer->m_lockHeld, (std::vector<bool>{true, true, true}));
    const TFilterAttributes& poi = m_layer->m_asked[0];
    // A point of interest is described by its modifier, as an integer, and its name; a settlement
    // has three yes or no texts and its name.
    ASSERT_EQ(poi.size(), 2u);
    EXPECT_EQ(Value(poi, u"Categories").GetKind(), KeyContainer::eInteger);
    EXPECT_EQ(Value(poi, u"Categories").GetInteger(), 305);
    EXPECT_EQ(Text(Value(poi, u"Name")), u"Cafe");
    const TFilterAttributes& capital = m_layer->m_asked[1];
    ASSERT_EQ(capital.size(), 4u);
    EXPECT_EQ(Text(Value(capital, u"Is Capital")), u"Yes");
    EXPECT_EQ(Text(Value(capital, u"Is Federal State")), u"No");
    EXPECT_EQ(Text(Value(capital, u"Is Region Capital")), u"No");
    EXPECT_EQ(Text(Value(capital, u"Name")), u"Rome");
    EXPECT_EQ(Text(Value(m_layer->m_asked[2], u"Is Federal State")), u"Yes");
    EXPECT_EQ(Entry()->m_labels[2], nullptr) << "a node the filter rejects gets no label";
}

// The default scheme's city and point-of-interest label infos, with icons and sizes.
class NodeLabelPreparation : public NodesCollectorTest {
protected:
    // Writes a small scheme to a file and loads it, since the label code takes icons and sizes
    // from the loaded scheme. The tests that expect these icons use nodes of type 3 for the city
    // and modifier 7 for the point of interest.
    void SetUp() override
    {
        NodesCollectorTest::SetUp();
        if (HasFatalFailure())
            return;
        namespace msw = mapschemewriter;
        std::vector<std::string> blobs = {"CITY", "POI"};
        msw::TMapScheme m;
        m.schemes.emplace_back();
        msw::TScheme& s = m.schemes.back();
        s.id = std::string("d");
        msw::TLabel city;
        city.id = 3;
        city.icon = msw::BlobReference(blobs, 0);
        city.iconSize = 4.0f;
        city.textSize = 3.0f;
        s.cities.push_back(city);
        msw::TLabel poi;
        poi.id = 7;
        poi.icon = msw::BlobReference(blobs, 1);
        s.pois.push_back(poi);
        m.blobs = blobs;
        // The process id keeps test processes that run at the same time from overwriting each
        // other's file.
        m_schemePath = testing::TempDir() + "NodesCollectorScheme-" + std::to_string(::getpid()) + ".proto";
        const std::string bytes = msw::WriteMapScheme(m);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the scheme is read from the file.
        std::ofstream(m_schemePath, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        m_scheme = mapcustomization::CMapSchemeResource::Instance(
            std::u16string(m_schemePath.begin(), m_schemePath.end()).c_str());
        ASSERT_TRUE(m_scheme);
    }
    void TearDown() override
    {
        // The scheme is let go before its file is removed and before the base class clears the
        // static scheme data.
        m_scheme = pz::shared_ptr<mapcustomization::CMapSchemeResource>();
        std::remove(m_schemePath.c_str());
        NodesCollectorTest::TearDown();
    }
    // The layer's cached record of the group at the level, as the style would have given it.
    TSymbolProperties& CachedLevel(qortest::StyleNode& group, size_t level = 10)
    {
        IRenderLayer::TLabelLevels& levels = m_layer->GetLabelProperties()[&group];
        levels.resize(IRenderLayer::kLevelCount);
        levels[level].first = true;
        levels[level].second = TSymbolProperties();
        levels[level].second.m_iconSize = 20;
        levels[level].second.m_textSize = 14;
        return levels[level].second;
    }
    // The labels of the loaded nodes, each with the camera above it.
    ILabelItem* LabelOf(size_t slot)
    {
        ILabelItem* label = Entry()->m_labels[slot];
        LookAt(*label);
        return label;
    }

    std::string m_schemePath;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_scheme;
};

TEST_F(NodeLabelPreparation, ASettlementGetsItsCityIconOnlyUpToZoomSeven)
{
    Group(3);
    LoadNodes({Node(3, Name(u"Seven")), Node(3, Name(u"Eight"), 0, 1000), Node(3, Name(u"Land"), 10, 2000)});
    struct Case {
        int zoom;
        size_t slot;
        size_t icons;
    };
    // Distinct names: the same text is not shown twice near itself in one pass.
    const Case cases[] = {{7, 0, 1}, {8, 1, 0}, {5, 2, 0}};
    for (const Case& c : cases) {
        m_state->SetMapZoomRange(c.zoom);
        ASSERT_EQ(Collect().size(), 3u);
        ILabelItem* label = LabelOf(c.slot);
        label->m_placementRank = 1; // shown last pass: no fading in
        EXPECT_TRUE(Prepare(label)) << c.zoom;
        EXPECT_EQ(IconCommands(), c.icons) << "zoom " << c.zoom << " slot " << c.slot;
    }
    // Leaving out the icon does not touch the text: the label is still shown by its name.
    EXPECT_EQ(std::u16string(Entry()->m_labels[2]->m_text.GetString()), u"Land");
}

TEST_F(NodeLabelPreparation, SchemeSizesInMillimetresUnlessTheStyleSetsThem)
{
    qortest::StyleNode& group = Group(3);
    LoadNodes({Node(3, Name(u"Town")), Node(3, Name(u"Village"), 0, 2000)});
    // Zoom 7 is the highest at which a settlement has its city icon, so both the icon size and the
    // text size can be checked.
    m_state->SetMapZoomRange(7);
    ASSERT_EQ(Collect().size(), 2u);
    ILabelItem* label = LabelOf(0);
    label->m_placementRank = 1;
    ASSERT_TRUE(Prepare(label));
    // 4 mm at 96 dpi: 15.118 rounded, + 2.
    EXPECT_EQ(label->GetIconSize(), 17);
    EXPECT_EQ(m_fonts.GetTextState().m_fontSize, 13) << "3 mm: 11.34 rounded, + 2";
    // Sizes the style sets stay.
    CachedLevel(group, 7);
    ILabelItem* village = LabelOf(1);
    village->m_placementRank = 1;
    ASSERT_TRUE(Prepare(village));
    EXPECT_EQ(village->GetIconSize(), 20);
    EXPECT_EQ(m_fonts.GetTextState().m_fontSize, 14);
}

TEST_F(NodeLabelPreparation, APointOfInterestWithoutANameMayShowItsIconAlone)
{
    qortest::StyleNode& group = Group(11);
    // The first node has no name at all; both have modifier 7, so they get the same icon and
    // differ in the text alone.
    LoadNodes({Node(11, 0, 7), Node(11, Name(u"Cafe"), 7, 2000)});
    ASSERT_EQ(Collect().size(), 2u);
    // The icon alone would do, by the style.
    CachedLevel(group).m_iconMandatory = true;
    ILabelItem* bare = LabelOf(0);
    bare->m_placementRank = 1;
    EXPECT_TRUE(Prepare(bare));
    EXPECT_EQ(IconCommands(), 1u);
    EXPECT_TRUE(bare->m_text.IsEmpty());
    // With a name both parts are required: the icon's place is free, the text's is not.
    ILabelItem* named = LabelOf(1);
    named->m_placementRank = 1;
    // The four rectangles leave a hole of 30 x 30 pixels, from 625 to 655 and from 345 to 375,
    // around the centre of the screen where LookAt puts the label. The icon of 20 fits into it,
    // the name does not.
    const std::vector<pz::Envelope<int>> around = {
        pz::Envelope<int>(0, 0, 1280, 345, false), pz::Envelope<int>(0, 375, 1280, 720, false),
        pz::Envelope<int>(0, 0, 625, 720, false), pz::Envelope<int>(655, 0, 1280, 720, false)};
    EXPECT_FALSE(Prepare(named, around));
    // The label is placed as a whole or not at all: the icon that would have fitted is not drawn
    // either.
    EXPECT_EQ(IconCommands(), 0u);
    // The same label on a clear mask succeeds, so the occupied area was the reason for the
    // refusal.
    EXPECT_TRUE(Prepare(named));
    EXPECT_EQ(IconCommands(), 1u);
}

TEST_F(NodeLabelPreparation, FixedIconPointsShowTheDatabaseIconAndTextPointsNone)
{
    // No scheme sizes for these types: the style's. Type 10's group has an icon of its own.
    constexpr unsigned int kStyleIconId = 31;
    pz::shared_ptr<qortest::BlobStyleNode> icons = pz::make_shared<qortest::BlobStyleNode>();
    static_cast<qortest::BlobStyleNode&>(icons->Child(kStyleIconId))
        .Binary(59, qortest::PngIconBytes(3, 2, 0xFF00FF00u));
    // IconData is built from a raw pointer to the local icons, so the state has to give it up at
    // the end of the test.
    m_state->GetIconDataContainer() = pz::make_shared<IconData>(icons.get());
    CachedLevel(Group(9));
    CachedLevel(Group(14));
    qortest::StyleNode& own = Group(10);
    // The group names its icon by id at the end of this path of children; the id leads to the
    // picture stored above under the same number.
    own.Child(20).Child(41).Child(42).Child(0).UInt32(56, kStyleIconId);
    CachedLevel(own);
    LoadNodes({Node(9, Name(u"Summit")), Node(14, Name(u"Valley"), 0, 2000), Node(10, Name(u"Peak"), 0, 4000)});
    ASSERT_EQ(Collect().size(), 3u);
    auto uids = [this] {
        std::vector<int> found;
        for (const RenderCommand& c : m_labeller->GetCommands())
            if (c.m_icon)
                found.push_back(c.m_icon->GetUid());
        for (const RenderCommand& c : m_labeller->GetTopCommands())
            if (c.m_icon)
                found.push_back(c.m_icon->GetUid());
        return found;
    };
    ILabelItem* summit = LabelOf(0);
    summit->m_placementRank = 1;
    ASSERT_TRUE(Prepare(summit));
    EXPECT_EQ(uids(), std::vector<int>{6069});
    ILabelItem* valley = LabelOf(1);
    valley->m_placementRank = 1;
    ASSERT_TRUE(Prepare(valley));
    // The label was placed, so the missing icon means text alone and not a refusal.
    EXPECT_EQ(IconCommands(), 0u);
    ILabelItem* peak = LabelOf(2);
    peak->m_placementRank = 1;
    ASSERT_TRUE(Prepare(peak));
    ASSERT_EQ(uids().size(), 1u) << "the style's icon in place of the database's";
    // The icon made from the style's picture has an id of its own, which tells it from the
    // database icon checked for the summit.
    EXPECT_NE(uids()[0], 6069);
    m_state->GetIconDataContainer() = pz::shared_ptr<IconData>();
}

// A settlement of two names, Hebrew and English: its label shows the dual name with the Hebrew
// name in visual order and one U+0008 kept, the filter sees the plain name, and the text made at
// the first preparation stays when the native-language setting changes (which swaps the names).
TEST_F(NodeLabelPreparation, ADualNameShowsInVisualOrderOnceAndTheFilterSeesThePlainName)
{
    qortest::ScopedFakeRenderParams params;
    qortest::ScopedBidiParserPool pool;
    // The Hebrew name can be put in visual order only with a working parser, so there is no point
    // in going on without the pool.
    ASSERT_TRUE(pool.IsValid());
    const std::u16string hebrew = u"\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD";
    const std::u16string visual = u"\u05DD\u05D9\u05DC\u05E9\u05D5\u05E8\u05D9"; // reordered
    // The Hebrew name is filed under the German language code, which the next step makes the
    // interface language.
    const uint32 two =
        m_pMap->AddRecord(kTile, qortest::TestRecord({{qortest::eEng, 0}, {qortest::eDeu, 1}}, {u"Jerusalem", hebrew}));
    m_pMap->Utils().m_InterfaceLanguage = qortest::RawLanguageCode("deu", "DEU", "Latn");
    Group(3);
    m_state->SetMapZoomRange(8);
    LoadNodes({Node(3, two)});
    m_layer->m_filtered = true;
    m_layer->m_answer = [](const TFilterAttributes&) { return true; };
    ASSERT_EQ(Collect().size(), 1u);
    ASSERT_EQ(m_layer->m_asked.size(), 1u);
    // The name read directly from the node is the reference for what the filter was given: one
    // plain name without the U+0008 that joins the two in the label.
    const std::u16string plain(Tile().GetNodeAt(0).GetName(false, false).GetString());
    EXPECT_EQ(Text(Value(m_layer->m_asked[0], u"Name")), plain);
    EXPECT_EQ(plain.find(u'\b'), std::u16string::npos);
    ILabelItem* label = LabelOf(0);
    label->m_placementRank = 1;
    // Whether it is placed is the symbol renderer's matter: the text is made either way.
    Prepare(label);
    EXPECT_EQ(std::u16string(label->m_text.GetString()), visual + u"\b" + u"Jerusalem");
    // The switch would give the names in the other order if the text were made again; the second
    // preparation finds the text already in the label and keeps it.
    params.Params().m_NativeLanguage = true;
    Prepare(label);
    EXPECT_EQ(std::u16string(label->m_text.GetString()), visual + u"\b" + u"Jerusalem");
}

TEST_F(NodeLabelPreparation, OnlyTheFirstSettlementTypeHasPriority)
{
    for (unsigned type : {0u, 1u, 11u, 14u})
        Group(type);
    // There is one node for each group, in the same order, so slot i belongs to node i.
    LoadNodes({Node(0, Name(u"A")), Node(1, Name(u"B")), Node(11, Name(u"C"), 7), Node(14, Name(u"D"))});
    ASSERT_EQ(Collect().size(), 4u);
    std::vector<int> priorities;
    for (ILabelItem* label : Entry()->m_labels)
        priorities.push_back(label->GetPriority());
    EXPECT_EQ(priorities, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_TRUE(Entry()->m_labels[0]->IsSelectable());
    // The addresses are compared: the label refers to the node inside the tile and not to a copy,
    // so the tile has to live as long as the object is used.
    EXPECT_EQ(Entry()->m_labels[2]->GetTileObject(), &Tile().GetNodeAt(2));
}

} // namespace NodesCollector_test
} // namespace
