// Area labels over area tiles read by the real reader: which areas get a label (name, zoom range,
// filter on the geometry type), the anchor of polygons and outlines, and the label kept in its slot.
#include <Sphere/Labels/AreasLabelCollector.h>

#include <Platform/Math/Geometry2D.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/AreasLayer.h>
#include <Sphere/SphereViewState.h>
#include <support/AreaProviderTestSupport.h>
#include <support/BareComponent.h>
#include <support/ElevationLayerFakes.h>
#include <support/LayerFactoryFakes.h>
#include <support/LabelScreen.h>
#include <support/MapSchemeFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {
namespace AreasLabelCollector_test {

using qortest::AreaRecord;

// Replaces the layer's own filter decision by one a test sets: with m_filtered on, an area whose
// "Geometry Type" equals m_reject fails and the others pass. Both members can change between two
// passes, since nothing here is cached.
class FilterAreas : public CLayerAreas {
public:
    using CLayerAreas::CLayerAreas;
    bool HasFilters() const override { return m_filtered; }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) override
    {
        (void)style;
        // An area without the attribute passes, so a missing entry does not look like a rejection.
        // With m_reject "Line" an outline fails; a polygon, whose text differs, passes.
        const auto found = attributes.find(pz::StringW(u"Geometry Type"));
        return found == attributes.end() || std::u16string(found->second.GetText().GetPtr()) != m_reject;
    }
    bool m_filtered = false;
    std::u16string m_reject;
};

// A test adds style groups with Group, serves a tile with LoadAreas and runs Collect once per
// frame. Labels stay in the labeller between passes, so a test can change one and see what the
// next pass makes of it.
class AreasLabelsTest : public qortest::AreaMapTest {
protected:
    void SetUp() override
    {
        AreaMapTest::SetUp();
        // A fatal assertion in the base set-up leaves that function alone, so this one has to stop
        // by itself before it uses the map.
        if (HasFatalFailure())
            return;
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        // Zoom 10 lies inside the range of a group made with the default limits, so a test that
        // does not set the zoom gets its labels.
        m_state->SetMapZoomRange(10);
        m_collector = CLayerAreas::ProduceLabelsCollector();
        // The layer receives the address of m_styles, which is still empty here; the groups a test
        // adds later reach it through that pointer.
        m_layer.reset(new FilterAreas(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr, &m_styles));
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
    }
    // Users go before what they use: the labeller and the component before the layer, the layer
    // before the state and the globe, and the style nodes after the layer that points at them. The
    // pz containers are emptied before the base class takes the platform down.
    void TearDown() override
    {
        m_labeller.reset();
        m_component = pz::shared_ptr<IGraphicComponent>();
        m_layer.reset();
        m_collector = pz::shared_ptr<AreasLabelCollector>();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_state.reset();
        m_globe.reset();
        m_tile = pz::shared_ptr<dp::ITile>();
        m_groups.clear();
        m_styles = pz::vector<IStyleContainer*>();
        qortest::ClearMapSchemeStatics();
        AreaMapTest::TearDown();
    }
    // Adds one style group for a draw type. The nodes live in a deque because m_styles and the
    // layer keep their addresses, and a deque does not move its elements when it grows at the end.
    void Group(unsigned type, unsigned low = 0, int high = -1)
    {
        m_groups.emplace_back();
        qortest::StyleNode& g = m_groups.back();
        // The id is 60 plus the draw type, so type 4 gives 64, the m_layerId that its labels must
        // carry.
        g.UInt32(54, type).UInt32(52, low).UInt32(1, 60 + type);
        // With the default of -1 value 53 is left out altogether, which is what makes the
        // collector fall back to its own upper zoom.
        if (high >= 0)
            g.UInt32(53, unsigned(high));
        g.Child(20);
        m_styles.push_back(&g);
    }
    // The component gets the same tile id as the loaded tile, as the collector is handed both. An
    // assertion that fails here returns to the caller, which must ask HasFatalFailure before it
    // goes on.
    void LoadAreas(const mapwriter::TAreasSectionDesc& section)
    {
        ASSERT_TRUE(m_pMap->Serve(m_Cache, section));
        m_tile = Load(qortest::kAreaTile);
        ASSERT_TRUE(m_tile);
        m_component = pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>());
        m_component->m_tileId = qortest::ProviderTileId(qortest::kAreaTile);
    }
    dp::CAreaDataProvider::CAreaTile& Tile() { return static_cast<dp::CAreaDataProvider::CAreaTile&>(*m_tile); }
    // Runs one label pass as a frame would. PrepareUpdate opens the pass, and the visible list
    // read afterwards holds this pass's labels alone: a second run over two areas returns 2 again,
    // not 4. With force false the view may cull.
    std::vector<ILabelItem*> Collect(bool force = true)
    {
        m_labeller->PrepareUpdate();
        m_collector->CullAndCollectLabels(m_component, m_view.get(), m_labeller.get(), m_tile, m_layer.get(), force);
        std::vector<ILabelItem*> handed;
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            handed.push_back(pair.first);
        return handed;
    }
    // The slots of the first collected component, or null before any pass has made an entry. Slots
    // include the areas without a label, so their number can exceed what Collect returns.
    TComponentLabels* Entry() { return m_labeller->GetLabelsList().empty() ? nullptr : m_labeller->GetLabelsList()[0]; }
    // One named rectangle of draw type 4, collected once: its label, or null.
    ILabelItem* CollectOnePark()
    {
        const uint32 park = m_pMap->Name(u"Park");
        Group(4);
        mapwriter::TAreasSectionDesc section;
        section.polygons = {AreaRecord(4, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, int32_t(park))};
        LoadAreas(section);
        // Null covers both a failed load and a wrong label count, so callers need to assert the
        // pointer before they use it.
        if (HasFatalFailure() || Collect().size() != 1u)
            return nullptr;
        return Entry()->m_labels[0];
    }

    qortest::ViewportRenderer m_gl;
    qortest::TenPixelFonts m_fonts;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::deque<qortest::StyleNode> m_groups;
    pz::vector<IStyleContainer*> m_styles;
    pz::shared_ptr<AreasLabelCollector> m_collector;
    std::unique_ptr<FilterAreas> m_layer;
    std::unique_ptr<NCLabeller> m_labeller;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    pz::shared_ptr<dp::ITile> m_tile;
    pz::shared_ptr<IGraphicComponent> m_component;
};

TEST_F(AreasLabelsTest, PolygonsAtTheCentroidOutlinesAtTheMiddleVertex)
{
    // Two different ways of having no label are prepared: a name index of -1, and a valid index
    // whose string is empty. Together with "Park" and "River" that makes four slots and two
    // labels.
    const uint32 park = m_pMap->Name(u"Park"), river = m_pMap->Name(u"River"), empty = m_pMap->Name(u"");
    Group(4);
    mapwriter::TAreasSectionDesc section;
    section.polygons = {AreaRecord(4, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, int32_t(park)),
                        AreaRecord(4, {{0, 0}, {8, 0}, {8, 8}}, -1),
                        AreaRecord(4, {{0, 0}, {9, 0}, {9, 9}}, int32_t(empty))};
    section.polylines = {AreaRecord(4, {{0, 0}, {10, 0}, {20, 5}, {30, 5}, {40, 9}}, int32_t(river))};
    LoadAreas(section);
    const std::vector<ILabelItem*> handed = Collect();
    ASSERT_EQ(handed.size(), 2u);
    ASSERT_EQ(Entry()->m_labels.size(), 4u);
    int withoutName = 0;
    for (std::size_t q = 0; q < 4; ++q) {
        // Slot q belongs to the q-th area in the tile's list for draw type 4. Looking the area up
        // from the slot keeps the checks independent of the order in which the reader stores
        // polygons and outlines.
        const int index = int((*Tile().GetPositionsVectorOfAreasWithId(4))[q]);
        dp::CAreaDataProvider::CAreaTile::CAreaData& area = Tile().GetAreaAt(index);
        ILabelItem* label = Entry()->m_labels[q];
        if (!area.HasName() || !area.GetName().GetString() || !area.GetName().GetString()[0]) {
            EXPECT_EQ(label, nullptr);
            ++withoutName;
            continue;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->m_layerId, 64u);
        pz::Vec2<int> expected;
        if (area.IsPolyline()) {
            // The outline has 5 vertices, so 5 / 2 = 2 picks the third one, written as (20, 5).
            expected = area.GetVertices()[area.GetVerticesCount() / 2];
            EXPECT_EQ(std::u16string(label->m_text.GetPtr()), u"River");
        } else {
            ASSERT_TRUE(pz::Geometry2D<int>::PolygonCentroid(area.GetVertices(), area.GetVerticesCount(), expected));
            EXPECT_EQ(std::u16string(label->m_text.GetPtr()), u"Park");
        }
        EXPECT_EQ(label->m_position, expected);
    }
    EXPECT_EQ(withoutName, 2);

    // A second pass reuses the labels; a filter rejecting "Line" leaves the polygon's.
    ILabelItem* first = Entry()->m_labels[0];
    EXPECT_EQ(Collect().size(), 2u);
    EXPECT_EQ(Entry()->m_labels[0], first);
    // The labels already exist at this point, so the filter has to hold back a label that was made
    // earlier, not just prevent a new one.
    m_layer->m_filtered = true;
    m_layer->m_reject = u"Line";
    const std::vector<ILabelItem*> polygons = Collect();
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(std::u16string(polygons[0]->m_text.GetPtr()), u"Park");
}

// The group has no upper zoom, so 17 is the last zoom with a label and 18 the first without one.
TEST_F(AreasLabelsTest, ZoomRangeDefaultsTo17AndLeavesSlotsEmpty)
{
    const uint32 park = m_pMap->Name(u"Park");
    Group(4);
    mapwriter::TAreasSectionDesc section;
    section.polygons = {AreaRecord(4, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, int32_t(park))};
    LoadAreas(section);
    m_state->SetMapZoomRange(17);
    EXPECT_EQ(Collect().size(), 1u);
    // A new labeller starts without the label made at zoom 17. The null slot checked below
    // therefore comes from the pass at zoom 18 and shows that the slot is laid out even when it
    // stays empty.
    m_labeller.reset(new NCLabeller);
    pz::Envelope<int> rect(0, 0, 1280, 720, false);
    m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
    m_state->SetMapZoomRange(18);
    EXPECT_TRUE(Collect().empty());
    ASSERT_EQ(Entry()->m_labels.size(), 1u);
    EXPECT_EQ(Entry()->m_labels[0], nullptr);
}

// An anchor that has not moved keeps the label's world point; a moved one replaces both.
TEST_F(AreasLabelsTest, UnchangedAnchorReusesThePointAMovedOneUpdatesBoth)
{
    ILabelItem* label = CollectOnePark();
    ASSERT_TRUE(label);
    const pz::Vec2<int> anchor = label->m_position;
    const pz::Vec3<double> world = label->m_point3D;
    const pz::Vec3<double> marked(2.0, 3.0, 4.0);
    // No anchor of this tile computes to (2, 3, 4), as it lies off the unit globe. If it survives
    // the next pass, the point was reused and not computed again.
    label->m_point3D = marked;
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(Entry()->m_labels[0], label);
    EXPECT_EQ(label->m_point3D, marked);

    // Shifting the stored position by 7 makes it differ from the area's anchor, so the pass must
    // restore the position and also replace the marked point by the computed one.
    label->m_position = pz::Vec2<int>(anchor.x + 7, anchor.y);
    ASSERT_EQ(Collect().size(), 1u);
    EXPECT_EQ(Entry()->m_labels[0], label);
    EXPECT_EQ(label->m_position, anchor);
    EXPECT_EQ(label->m_point3D, world);
}

// Not forced, a polygon whose anchor the view does not see is hidden; an outline is never culled
// here (its line may cross the view away from its middle vertex).
TEST_F(AreasLabelsTest, UnseenPolygonIsSkippedUnlessForcedOutlinesNever)
{
    const uint32 park = m_pMap->Name(u"Park"), river = m_pMap->Name(u"River");
    Group(4);
    mapwriter::TAreasSectionDesc section;
    section.polygons = {AreaRecord(4, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, int32_t(park))};
    section.polylines = {AreaRecord(4, {{0, 0}, {10, 0}, {20, 5}}, int32_t(river))};
    LoadAreas(section);
    // Above the far side of the globe, 3,000 m up.
    pz::Vec3<double> far = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(180.0, 0.0));
    // Lengths are in globe radii: 1 + 3000 / 6371000 is about 1.00047, just above the surface.
    far.SetLength(1 + 3000.0 / 6371000.0);
    ASSERT_TRUE(m_camera->SetPosition(far, false));
    ASSERT_TRUE(m_camera->SetYawPitchRoll(0, 0, 0, false));
    ASSERT_TRUE(m_view->ComputeCamera());
    // The forced pass makes both labels although neither is in view, so that the unforced pass
    // below has existing labels to hide or keep.
    ASSERT_EQ(Collect(true).size(), 2u);
    // The outline's anchor must be out of view as well; otherwise its survival would not show that
    // outlines are exempt from culling.
    for (ILabelItem* label : Entry()->m_labels)
        ASSERT_FALSE(m_view->IsPointVisible(label->m_point3D));
    // The rank serves as a marker: hiding a label sets it to 0, while a label that is left alone
    // keeps the 5.
    for (ILabelItem* label : Entry()->m_labels)
        label->m_placementRank = 5;
    const std::vector<ILabelItem*> unforced = Collect(false);
    ASSERT_EQ(unforced.size(), 1u);
    EXPECT_EQ(std::u16string(unforced[0]->m_text.GetPtr()), u"River");
    for (ILabelItem* label : Entry()->m_labels)
        EXPECT_EQ(label->m_placementRank, label == unforced[0] ? 5 : 0);
}

// Terrain whose height is not known yet wherever hole is set.
class HoleTerrain : public qortest::GridElevationLayer {
public:
    // INT_MIN stands for a height that is not known. The switch applies to every point, so one
    // flag turns the whole terrain from level ground at 0 into a hole.
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool) override { return hole ? INT_MIN : 0; }
    bool hole = false;
};

// On a 3D map an anchor without a height yet is skipped: a new area gets no label, and a label
// whose anchor moved is hidden.
TEST_F(AreasLabelsTest, AnchorWithoutElevationOn3DMapIsSkipped)
{
    m_state->Init(nullptr, m_view.get());
    HoleTerrain terrain;
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), &terrain, true);
    ASSERT_TRUE(m_state->Is3DMap());
    // The terrain still answers 0 here, so the label is made normally before the hole opens.
    ILabelItem* label = CollectOnePark();
    ASSERT_TRUE(label);
    label->m_placementRank = 5;
    terrain.hole = true;
    label->m_position.x += 7; // the anchor no longer matches: its point is made again
    EXPECT_TRUE(Collect().empty());
    EXPECT_EQ(label->m_placementRank, 0);

    // With an empty labeller the area has no label to hide, so this pass takes the other path,
    // that of an area seen for the first time.
    m_labeller.reset(new NCLabeller);
    pz::Envelope<int> rect(0, 0, 1280, 720, false);
    m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
    EXPECT_TRUE(Collect().empty());
    ASSERT_EQ(Entry()->m_labels.size(), 1u);
    EXPECT_EQ(Entry()->m_labels[0], nullptr);
    // The terrain is a local object, so the factory has to let go of it before the function
    // returns and the fixture takes down the state.
    CLayerFactoryProbe::SetElevationLayer(*m_state->GetLayerFactory(), nullptr, false);
}

// An outline label draws with the style group of its own draw type, not the layer's first, and
// caches its label style under that group.
TEST_F(AreasLabelsTest, OutlineLabelTakesTheStyleOfItsDrawType)
{
    const uint32 river = m_pMap->Name(u"River");
    // The group of type 3 comes first on purpose: a label that took the layer's first group would
    // cache its style under m_groups[0].
    Group(3);
    Group(4);
    mapwriter::TAreasSectionDesc section;
    section.polylines = {AreaRecord(4, {{0, 0}, {10, 0}, {20, 5}}, int32_t(river))};
    LoadAreas(section);
    ASSERT_EQ(Collect().size(), 1u);
    ILabelItem* label = Entry()->m_labels[0];
    ASSERT_TRUE(label);
    label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get());
    // The check uses count because operator[] on the map would insert the very entry whose absence
    // is tested.
    EXPECT_EQ(m_layer->GetLabelProperties().count(&m_groups[0]), 0u);
    ASSERT_EQ(m_layer->GetLabelProperties().count(&m_groups[1]), 1u);
    const IRenderLayer::TLabelLevels& levels = m_layer->GetLabelProperties()[&m_groups[1]];
    // The levels are indexed by zoom, and the fixture's zoom is 10, so the list must reach at
    // least index 10.
    ASSERT_GT(levels.size(), 10u);
    EXPECT_TRUE(levels[10].first);
    m_labeller->GetCommands().clear();
}

// A polygon label that cannot be placed reports no text position for the frame.
TEST_F(AreasLabelsTest, FailedPolygonPlacementClearsTheTextPosition)
{
    ILabelItem* label = CollectOnePark();
    ASSERT_TRUE(label);
    m_labeller->GetTrol()->Reset();
    // The box covers pixels 0 to 1279 by 0 to 719, the whole 1280 x 720 view, so wherever the
    // label tries to go it collides. Reset first leaves this box as the sole occupant.
    m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1279, 719, false));
    // A value other than 0 is needed beforehand, or the check could not tell a cleared position
    // from one that was never set.
    label->m_lastTextPosition = 5;
    EXPECT_FALSE(label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get()));
    EXPECT_EQ(label->m_lastTextPosition, 0);
}

} // namespace AreasLabelCollector_test
} // namespace
