// The turn arrow layer over a recording turn arrow element: which provider arrows become elements
// and with what look, the drawing into a tile texture (own data and fallback), the trol polygons
// handed to the labeller, and what Reserve marks in an occupancy mask for the style's zoom window.
#include <Sphere/Layers/TurnArrowLayer.h>

#include <DataProvider/PolylineDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/TurnArrowLabelCollector.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/SphereViewState.h>
#include <support/FakeRenderer.h>
#include <support/FakeTurnArrowElement.h>
#include <support/LabelScreen.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/TurnArrowTiles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace TurnArrowLayer_test {

using CPolylineTile = dp::CPolylineDataProvider::CPolylineTile;
using qttools::TTileIdOps64;
using Points = std::vector<pz::Vec2<int>>;
using Arrow = qortest::TurnArrowItem;
using ArrowTile = qortest::TurnArrowTile;

// The route's look for the whole tile; the arrows whose first x is in hidden get widths 0, and
// every other arrow a width of its own that the layer must not use.
class ArrowsCustomization : public ILayerCustomization {
public:
    // Empty, because the tests attach tile data themselves through Component and the layer is
    // never given a provider's tiles.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("turn_arrow"); }
    int GetDataType() const override { return 5; }
    // These four values form the tile-wide look. They come back in the expected Render entries as
    // "in 3 out 5 0xff112233 0xff445566", which is how a test sees that the layer took its look
    // from this overload and not from the one for a single item.
    void UpdateProperties(unsigned, TProperties& properties) const override
    {
        auto& p = static_cast<TLineProperties&>(properties);
        p.m_width = 3;
        p.m_totalWidth = 5;
        p.m_color = 0xFF112233u;
        p.m_borderColor = 0xFF445566u;
    }
    void UpdateProperties(const dp::ITileObject& item, unsigned, TProperties& properties) const override
    {
        auto& p = static_cast<TLineProperties&>(properties);
        const auto& line = static_cast<const CPolylineTile::CPolyline&>(item);
        // The vertex pointer is tested first because one test feeds an arrow without points, and
        // reading the first x through a null pointer would crash.
        if (line.GetVertices() && hidden.count(line.GetVertices()[0].x)) {
            p.m_width = 0;
            p.m_totalWidth = 0;
        } else {
            // Only the inner width is changed here. If the layer drew with the item's own look,
            // the log would show "in 9" in place of "in 3".
            p.m_width = 9;
        }
    }
    // Holds absolute x values in the shifted coordinates of the vertices, not offsets in the tile,
    // so a test adds the tile's left edge first, as in Envelope(kTile).left + 300.
    std::set<int> hidden;
};

// Writes the switches and texture bindings beside the element's calls.
class TextureRenderer : public qortest::FakeRenderer {
public:
    // Written to the same list as the calls of the fake element, so one vector shows the order of
    // renderer and element calls together.
    void EnableDrawCallBatching() override { log->push_back("EnableDrawCallBatching"); }
    void DisableDrawCallBatching() override { log->push_back("DisableDrawCallBatching"); }
    // Choosing a unit is not logged by itself. The number is kept and shows up as the first
    // argument of the next texture entry, so "SetActiveTexture(1,500)" means that unit 1 was
    // chosen before texture 500 was bound.
    void SetActiveTextureUnit(uint32 unit) override { m_unit = unit; }
    void SetActiveTexture(uint32 texture) override
    {
        log->push_back("SetActiveTexture(" + std::to_string(m_unit) + "," + std::to_string(texture) + ")");
    }
    void ResetActiveTexture(TTextureType) override { log->push_back("ResetActiveTexture(" + std::to_string(m_unit) + ")"); }
    // Stands for the texture bound before the layer draws. The tests expect
    // "SetActiveTexture(0,77)" as the last entry, which shows that the layer asked for this
    // binding and put it back.
    uint32 GetActiveTexture(TTextureType) const override { return 77; }
    // The line-pattern atlas's texture.
    uint32 LoadTexture(const TTextureParam&, const void**) override { return 500; }
    // Matrices of other types are dropped, so the size of mapping counts only the type 1 loads
    // that the tile mapping test checks.
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override
    {
        if (type == 1)
            mapping.push_back(m);
    }
    // Not owned and not checked for null. The fixture's SetUp sets it before a layer is built, and
    // the overrides that log write through it directly.
    std::vector<std::string>* log = nullptr;
    std::vector<pz::Mat4<float>> mapping;

private:
    uint32 m_unit = 0;
};

// The child tile used in the fallback tests is (4401, 2600) at level 13. Halving its indices gives
// (2200, 1300), so this tile is its parent.
const uint64 kTile = TTileIdOps64::BuildID64(2200, 1300, 12);

class TurnArrowLayerTest : public qortest::MapSchemeFixture {
protected:
    // The order matters: the globe is needed by the view state, and the globe, the state and the
    // collector are all handed to the layer that Style builds at the end. The starting style has a
    // lowest level of 0 and no highest level.
    void SetUp() override
    {
        qortest::MapSchemeFixture::SetUp();
        m_renderer.log = &m_fake.calls;
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        m_state->SetMapZoomRange(12);
        m_collector = CLayerTurnArrow::ProduceLabelsCollector();
        Style(0, -1);
    }
    // Runs against the order of construction. Components go before the layer that created them,
    // and the layer goes before the style vector, state and globe it was given by raw pointer. The
    // atlas goes before the scheme, and the base fixture is torn down last.
    void TearDown() override
    {
        m_kept.clear();
        m_layer.reset();
        m_collector = pz::shared_ptr<ILabelCollector>();
        m_styles = pz::vector<IStyleContainer*>();
        m_nodes.clear();
        m_state.reset();
        m_globe.reset();
        m_atlas.reset();
        m_pScheme.reset();
        qortest::MapSchemeFixture::TearDown();
    }
    // A new layer over one style container with value 52 = low and 53 = high (left out when < 0).
    void Style(unsigned low, int high)
    {
        m_kept.clear();
        // A deque keeps its elements in place when one is added at the end, so the container
        // pointers given to an earlier layer stay valid while that layer is being replaced. A
        // vector could move the nodes and leave those pointers dangling.
        m_nodes.emplace_back();
        qortest::StyleNode& s = m_nodes.back();
        s.UInt32(1, 3).UInt32(52, low);
        // A negative high leaves value 53 out altogether, which is a different case from a high of
        // 0: Style(0, 0) stores an explicit 0, Style(0, -1) stores nothing.
        if (high >= 0)
            s.UInt32(53, unsigned(high));
        m_styles = pz::vector<IStyleContainer*>();
        m_styles.push_back(&s);
        // The layer receives the address of the member m_styles, so that vector has to outlive it.
        // The new layer is constructed before reset destroys the old one.
        m_layer.reset(new CLayerTurnArrow(m_globe.get(), &m_renderer, m_state.get(), nullptr, nullptr, m_custom,
                                          m_collector, &m_styles));
    }
    pz::Envelope<int> Envelope(uint64 id) const
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
        return e;
    }
    // The tile's component over these arrows (none: no data of its own).
    CVBOTurnArrow& Component(uint64 id, const std::vector<Arrow>* arrows)
    {
        pz::shared_ptr<IGraphicComponent> out;
        // A null arrows pointer and an empty vector give different components. Null leaves m_tile
        // unset, so the component has no data and may fall back on a parent, while an empty vector
        // gives it a tile that holds no arrows.
        m_layer->CreateEmptyComponent(out, id);
        EXPECT_TRUE(out);
        out->m_tileId = id;
        if (arrows)
            out->m_tile = pz::make_shared<ArrowTile>(*arrows);
        // The shared pointer kept here is what keeps the returned reference valid. It also makes
        // m_kept.back() the component created last, which the tests pass on to RenderToTexture and
        // to the label step.
        m_kept.push_back(out);
        return static_cast<CVBOTurnArrow&>(*out);
    }
    // Points from the tile's top left.
    Points At(std::initializer_list<pz::Vec2<int>> offsets) const
    {
        // The offsets become absolute shifted coordinates of kTile, whichever tile the component
        // has.
        const pz::Envelope<int> e = Envelope(kTile);
        Points out;
        for (const pz::Vec2<int>& o : offsets)
            out.emplace_back(e.left + o.x, e.top + o.y);
        return out;
    }
    // Built, uploaded and drawn once, as a frame does before its label step.
    CVBOTurnArrow& Drawn(const std::vector<Arrow>& arrows)
    {
        // The three steps build on each other: CreateTurnArrows makes the elements, Upload fills
        // in the texture rectangle, and the drawing computes the outlines that the label step
        // later takes over. Without the drawing there would be no computed outline to reserve.
        CVBOTurnArrow& c = Component(kTile, &arrows);
        EXPECT_TRUE(c.CreateTurnArrows());
        c.Upload();
        m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
        return c;
    }

    // Declared before the renderer, which logs into its calls vector, so it is destroyed after the
    // renderer.
    qortest::ScopedFakeTurnArrows m_fake;
    TextureRenderer m_renderer;
    ArrowsCustomization m_custom;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    pz::shared_ptr<ILabelCollector> m_collector;
    std::deque<qortest::StyleNode> m_nodes;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerTurnArrow> m_layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> m_kept;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pScheme;
    std::unique_ptr<CMapTexture> m_atlas;
};

TEST_F(TurnArrowLayerTest, TheLayerIsALineLayerWithTheCollectorAndTheCustomizationItWasGiven)
{
    EXPECT_EQ(m_layer->GetLayerType(), 2) << "released at every zoom change";
    EXPECT_EQ(m_layer->m_pLabelCollector.get(), m_collector.get());
    EXPECT_NE(dynamic_cast<TurnArrowLabelCollector*>(m_collector.get()), nullptr);
    EXPECT_EQ(m_layer->GetCustomization(), &m_custom);
    EXPECT_TRUE(m_layer->m_pStash);
}

// Of the five arrows only the first and the last survive, hence Create(4) and Create(3), the
// counts of their points. The first arrow also has a point at x offset 300, but only the first x
// of an arrow is looked up in hidden, so it stays. Each survivor is then drawn with two
// ComputeArrowPoints calls and one Render.
TEST_F(TurnArrowLayerTest, OnlyDrawnArrowsWithPointsBecomeElementsWithTheTileWideLook)
{
    m_custom.hidden = {Envelope(kTile).left + 300};
    const std::vector<Arrow> arrows{
        Arrow(At({{100, 100}, {200, 100}, {200, 200}, {300, 300}}), 0),
        Arrow(At({{110, 100}, {210, 100}}), -1),  // not drawn
        Arrow(At({{300, 100}, {400, 100}}), 0),   // not in the current view: both widths 0
        Arrow({}, 0),                             // no points
        Arrow(At({{500, 500}, {600, 600}, {700, 600}}), 7),
    };
    CVBOTurnArrow& c = Drawn(arrows);
    ASSERT_EQ(c.GetTurnArrows().size(), 2u);
    const std::vector<std::string> expected{
        "Create(4)", "Create(3)", "DisableDrawCallBatching",
        "ComputeArrowPoints(1)", "ComputeArrowPoints(0)",
        "Render(in 3 out 5 0xff112233 0xff445566 tile " + std::to_string(Envelope(kTile).left) + "," +
            std::to_string(Envelope(kTile).top) + ")",
        "ComputeArrowPoints(1)", "ComputeArrowPoints(0)",
        "Render(in 3 out 5 0xff112233 0xff445566 tile " + std::to_string(Envelope(kTile).left) + "," +
            std::to_string(Envelope(kTile).top) + ")",
        "EnableDrawCallBatching", "ResetActiveTexture(0)", "SetActiveTexture(0,77)"};
    EXPECT_EQ(m_fake.calls, expected) << "the item's own width 9 only decides whether it is shown";
}

TEST_F(TurnArrowLayerTest, ArrowsAreDrawnWithTheAtlasOnUnitZeroAndTheTextureBeforeComesBack)
{
    // The scheme is loaded before the atlas is created, and TearDown releases them the other way
    // round. The other drawing tests set no atlas, which is why their expected calls contain no
    // binding of texture 500.
    m_pScheme = LoadInstance(qortest::MapTextureScheme::File({}));
    m_atlas.reset(new CMapTexture);
    m_atlas->SetScreenToWorldFactor(1.0f);
    const std::vector<Arrow> arrows{Arrow(At({{100, 100}, {200, 100}, {300, 100}}), 0)};
    CVBOTurnArrow& c = Component(kTile, &arrows);
    c.SetMapTexture(m_atlas.get());
    ASSERT_TRUE(c.CreateTurnArrows());
    c.Upload();
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    ASSERT_EQ(m_atlas->GetTextureId(), 500) << "built on first use";
    // The atlas binds itself on unit 1 (building on the way); then it is unit 0's texture too.
    const std::vector<std::string>& calls = m_fake.calls;
    // Gives the index of the first matching call, or calls.size() when there is none. A missing
    // "SetActiveTexture(0,500)" therefore cannot pass unnoticed: the +1 equalities below would
    // compare different numbers.
    const auto at = [&calls](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(at("DisableDrawCallBatching"), at("SetActiveTexture(1,500)"));
    EXPECT_EQ(at("SetActiveTexture(1,500)") + 1, at("SetActiveTexture(0,500)"));
    EXPECT_EQ(at("SetActiveTexture(0,500)") + 1, at("ComputeArrowPoints(1)"));
    // Stops the test before end() - 3 could point in front of a list that is too short.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"EnableDrawCallBatching", "ResetActiveTexture(0)", "SetActiveTexture(0,77)"}));

    // No elements: the atlas is left alone.
    m_fake.calls.clear();
    const std::vector<Arrow> hidden{Arrow(At({{1, 1}, {2, 2}}), -1)};
    CVBOTurnArrow& empty = Component(TTileIdOps64::BuildID64(3, 3, 12), &hidden);
    empty.SetMapTexture(m_atlas.get());
    // True although no element results: the tile does hold an arrow, which is then left out
    // because of its -1. Data without arrows gives false, as the next test shows.
    ASSERT_TRUE(empty.CreateTurnArrows());
    empty.Upload();
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"DisableDrawCallBatching", "EnableDrawCallBatching",
                                                      "ResetActiveTexture(0)", "SetActiveTexture(0,77)"}));
}

TEST_F(TurnArrowLayerTest, NothingIsBuiltWithoutDataArrowsOrStyle)
{
    EXPECT_FALSE(Component(kTile, nullptr).CreateTurnArrows()) << "no tile";
    const std::vector<Arrow> none;
    EXPECT_FALSE(Component(TTileIdOps64::BuildID64(1, 1, 12), &none).CreateTurnArrows()) << "no arrows";
    // The last argument is a null style vector. The component has to be created after this reset
    // so that it comes from the new layer, and its tile does hold an arrow, so the missing style
    // is the only reason left for the false result.
    m_layer.reset(new CLayerTurnArrow(m_globe.get(), &m_renderer, m_state.get(), nullptr, nullptr, m_custom,
                                      m_collector, nullptr));
    const std::vector<Arrow> one{Arrow(At({{1, 1}, {2, 2}}), 0)};
    EXPECT_FALSE(Component(kTile, &one).CreateTurnArrows()) << "no style vector";
}

// The stash builds the same component again when its tile gets new data (a new route).
TEST_F(TurnArrowLayerTest, ATileWhoseNewDataHasNoArrowsNoLongerDrawsOrReservesTheOldOnes)
{
    const std::vector<Arrow> arrows{Arrow(At({{100, 100}, {200, 100}, {300, 100}}), 0)};
    CVBOTurnArrow& c = Drawn(arrows);
    ASSERT_EQ(c.GetTurnArrows().size(), 1u);
    c.m_tile = pz::make_shared<ArrowTile>();
    // The false result alone is not enough. The elements of the previous data must be gone as
    // well, or the drawing and the label step that follow would still use the old route.
    EXPECT_FALSE(c.CreateTurnArrows());
    EXPECT_TRUE(c.GetTurnArrows().empty());
    m_fake.calls.clear();
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    EXPECT_EQ(std::count(m_fake.calls.begin(), m_fake.calls.end(), std::string("ComputeArrowPoints(1)")), 0);
    NCLabeller labeller;
    c.PrepareLabelCollection();
    c.CullAndCollectLabels(m_kept.back(), nullptr, &labeller);
    EXPECT_TRUE(labeller.GetReservations().empty());
}

TEST_F(TurnArrowLayerTest, TheTileMappingComesFromTheSourcesRectangleAndTheComponentsOwnTile)
{
    const std::vector<Arrow> arrows{Arrow(At({{100, 100}, {200, 100}, {300, 100}}), 0)};
    CVBOTurnArrow& own = Component(kTile, &arrows);
    EXPECT_EQ(own.GetTexCoords(), pz::Envelope<float>()) << "empty until uploaded";
    ASSERT_TRUE(own.CreateTurnArrows());
    // Drawn before Upload on purpose, while the texture rectangle is still empty. No matrix is
    // loaded for it, so the single mapping counted further down belongs to the fallback drawing
    // alone.
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    EXPECT_TRUE(m_renderer.mapping.empty()) << "an empty rectangle is no mapping";
    own.Upload();
    EXPECT_EQ(own.GetTexCoords(), pz::Envelope<float>(0, 0, 1, 1, false));

    // A child tile without data draws its parent's arrows relative to its own tile.
    const uint64 child = TTileIdOps64::BuildID64(4401, 2600, 13);
    CVBOTurnArrow& fallback = Component(child, nullptr);
    // m_kept[0] is the component of kTile, already built and uploaded, so the child can use both
    // its arrows and its texture rectangle.
    fallback.m_parent = m_kept[0];
    fallback.Upload();
    EXPECT_EQ(fallback.GetTexCoords(), pz::Envelope<float>()) << "the fallback's rectangle serves";
    m_fake.calls.clear();
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    ASSERT_EQ(m_renderer.mapping.size(), 1u);
    const pz::Envelope<int> e = Envelope(child);
    const pz::Mat4<float>& m = m_renderer.mapping[0];
    // The scale is 2 divided by the tile's width and the shift is -1, so an offset of 0 lands on
    // -1 and an offset of the full width on 1. The width is the child's, not that of the parent
    // whose arrows are drawn.
    EXPECT_FLOAT_EQ(m.m[0], float(1.0 / (double(e.right - e.left) * 0.5)));
    EXPECT_FLOAT_EQ(m.m[5], m.m[0]);
    EXPECT_FLOAT_EQ(m.m[12], -1.0f);
    EXPECT_FLOAT_EQ(m.m[13], -1.0f);
    ASSERT_GE(m_fake.calls.size(), 4u);
    // Index 3 follows DisableDrawCallBatching and the two ComputeArrowPoints calls. The origin it
    // logs must be the corner of the child tile.
    EXPECT_EQ(m_fake.calls[3], "Render(in 3 out 5 0xff112233 0xff445566 tile " + std::to_string(e.left) + "," +
                                   std::to_string(e.top) + ")");

    // Neither a tile nor a fallback: nothing is drawn, the bindings still restored.
    Component(TTileIdOps64::BuildID64(9, 9, 12), nullptr);
    m_fake.calls.clear();
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"DisableDrawCallBatching", "EnableDrawCallBatching",
                                                      "ResetActiveTexture(0)", "SetActiveTexture(0,77)"}));
}

// The first arrow's body is its points between the first and the last, moved by the outline shift:
// (200,100) and (300,150) become (205,107) and (305,157). Its head is placed around the unshifted
// last point (400,400). The second arrow was drawn too but is hidden afterwards, so it adds no
// polygon.
TEST_F(TurnArrowLayerTest, TheLabelStepReservesTheLastDrawnOutlinesOfVisibleArrowsOfItsOwnTile)
{
    m_fake.outlineShift = pz::Vec2<int>(5, 7);
    const std::vector<Arrow> arrows{Arrow(At({{100, 100}, {200, 100}, {300, 150}, {400, 400}}), 0),
                                    Arrow(At({{500, 500}, {600, 600}, {700, 700}}), 0)};
    CVBOTurnArrow& c = Drawn(arrows);
    c.GetTurnArrows()[1].SetVisible(false);
    NCLabeller labeller;
    c.PrepareLabelCollection();
    c.CullAndCollectLabels(m_kept.back(), nullptr, &labeller);
    ASSERT_EQ(labeller.GetReservations().size(), 1u);
    // The labeller holds a weak reference, so it is locked before comparing. The cast turns the
    // component into its ITrolReserve base, the type the reservation refers to.
    EXPECT_EQ(labeller.GetReservations()[0].lock().get(), static_cast<ITrolReserve*>(&c));
    ASSERT_EQ(c.GetTrolPolygons().size(), 2u) << "the body, then the outer head, of the visible arrow";
    const Points body = At({{205, 107}, {305, 157}});
    EXPECT_EQ(Points(c.GetTrolPolygons()[0].begin(), c.GetTrolPolygons()[0].end()), body);
    const pz::Vec2<int> last = At({{400, 400}})[0];
    Points head;
    for (const pz::Vec2<int>& o : m_fake.headOffsets)
        head.emplace_back(last.x + o.x, last.y + o.y);
    EXPECT_EQ(Points(c.GetTrolPolygons()[1].begin(), c.GetTrolPolygons()[1].end()), head);

    // A drawing after the copy does not reach this frame's polygons.
    m_fake.outlineShift = pz::Vec2<int>(1000, 1000);
    m_layer->RenderToTexture(256, m_kept.back(), nullptr, nullptr);
    c.AddTrolPolygon(&labeller);
    EXPECT_EQ(Points(c.GetTrolPolygons()[0].begin(), c.GetTrolPolygons()[0].end()), body);
}

TEST_F(TurnArrowLayerTest, NothingIsReservedByAFallbackUserOrForArrowsAllHidden)
{
    const std::vector<Arrow> arrows{Arrow(At({{100, 100}, {200, 100}, {300, 100}}), 0)};
    CVBOTurnArrow& c = Drawn(arrows);
    CVBOTurnArrow& child = Component(TTileIdOps64::BuildID64(4401, 2600, 13), nullptr);
    child.m_parent = m_kept[0];
    NCLabeller labeller;
    child.PrepareLabelCollection();
    child.CullAndCollectLabels(m_kept.back(), nullptr, &labeller);
    EXPECT_TRUE(labeller.GetReservations().empty()) << "the fallback itself is visited in its place";

    // The labeller is the one already used for the child, so its list staying empty covers both
    // cases. m_kept[0] is passed here because the back of the list is now the child.
    c.GetTurnArrows()[0].SetVisible(false);
    c.PrepareLabelCollection();
    c.CullAndCollectLabels(m_kept[0], nullptr, &labeller);
    EXPECT_TRUE(labeller.GetReservations().empty());
    EXPECT_TRUE(c.GetTrolPolygons().empty());
}

// Reserve over a real view looking straight down on the tile's centre.
class TurnArrowReserveTest : public TurnArrowLayerTest {
protected:
    void SetUp() override
    {
        TurnArrowLayerTest::SetUp();
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
        const pz::Envelope<int> e = Envelope(kTile);
        // Each edge is halved before the addition, because the sum of two large int coordinates
        // could overflow. The price is at most one unit of rounding.
        m_centre = pz::Vec2<int>(e.left / 2 + e.right / 2, e.top / 2 + e.bottom / 2);
        ASSERT_TRUE(qortest::LookDownAt(*m_camera, *m_view, m_globe->TransformShiftedToCartesian(m_centre)));
        // The mask has the same 1280 by 720 size as the view, so screen positions can be used
        // directly as mask pixels.
        ASSERT_TRUE(m_mask.Create(pz::Envelope<int>(0, 0, 1280, 720, false)));
        m_mask.Reset();
    }
    void TearDown() override
    {
        // Its bits come from the platform's heap, which goes with the platform.
        m_mask.Destroy();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        TurnArrowLayerTest::TearDown();
    }
    pz::Vec2<int> Screen(const pz::Vec2<int>& p) const
    {
        const pz::Vec2<double> s = m_view->TransformToScreen(m_globe->TransformShiftedToCartesian(p), nullptr);
        // Coordinates are cut off towards zero, not rounded. The expected mask is built from these
        // points and compared byte for byte, so changing the conversion here can shift its edges.
        return pz::Vec2<int>(int(s.x), int(s.y));
    }
    // A component whose only trol polygon is strip (engine offsets from the centre).
    CVBOTurnArrow& Reserving(const Points& strip)
    {
        Points around;
        for (const pz::Vec2<int>& o : strip)
            around.emplace_back(m_centre.x + o.x, m_centre.y + o.y);
        // The fake's outline is the points between the first and the last, so pad both ends.
        around.insert(around.begin(), around.front());
        around.push_back(around.back());
        // With zero offsets all the points of the head fall on the arrow's last point, so the head
        // covers no area and the marks come from the strip alone.
        m_fake.headOffsets.fill(pz::Vec2<int>());
        CVBOTurnArrow& c = Drawn({Arrow(around, 0)});
        // Must come before AddTrolPolygon, which builds its polygons from the outlines taken over
        // earlier. No labeller is needed for that, hence the null.
        c.PrepareLabelCollection();
        c.AddTrolPolygon(nullptr);
        return c;
    }
    bool Marked() const
    {
        const uint8* bits = m_mask.GetImage();
        // Goes over whole rows by stride, so padding bytes count too, which is why the mask has to
        // be reset before each use.
        for (int i = 0; i < m_mask.GetStride() * m_mask.GetHeight(); ++i)
            if (bits[i])
                return true;
        return false;
    }

    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    pz::Vec2<int> m_centre;
    NCTROL m_mask;
};

// About 3 km a pixel from this height: 10^7 engine units are some 30 pixels.
const Points kZigzag{{-10000000, 0}, {-5000000, 8000000}, {0, 0}, {5000000, 8000000}, {10000000, 0}};

TEST_F(TurnArrowReserveTest, AFivePointPolygonMarksItsThreeStripTriangles)
{
    CVBOTurnArrow& c = Reserving(kZigzag);
    c.Reserve(&m_mask, m_view.get(), m_camera.get());
    NCTROL expected;
    ASSERT_TRUE(expected.Create(pz::Envelope<int>(0, 0, 1280, 720, false)));
    expected.Reset();
    pz::Vec2<int> s[5];
    for (int i = 0; i < 5; ++i)
        s[i] = Screen(pz::Vec2<int>(m_centre.x + kZigzag[size_t(i)].x, m_centre.y + kZigzag[size_t(i)].y));
    for (int i = 0; i < 3; ++i)
        expected.Add(&s[i], 3);
    // Without this check two empty masks would compare as equal and the test would prove nothing.
    ASSERT_TRUE(Marked());
    // The polygon of all five points would also cover the notches between the teeth.
    NCTROL filled;
    ASSERT_TRUE(filled.Create(pz::Envelope<int>(0, 0, 1280, 720, false)));
    filled.Reset();
    filled.Add(s, 5);
    const int bytes = m_mask.GetStride() * m_mask.GetHeight();
    EXPECT_EQ(std::vector<uint8>(m_mask.GetImage(), m_mask.GetImage() + bytes),
              std::vector<uint8>(expected.GetImage(), expected.GetImage() + bytes));
    // Shows that the chosen shape can tell the two ways of filling apart. With a convex strip both
    // masks could be the same.
    EXPECT_NE(std::vector<uint8>(filled.GetImage(), filled.GetImage() + bytes),
              std::vector<uint8>(expected.GetImage(), expected.GetImage() + bytes));
}

// Two points are one short of a first triangle, so the strip leaves the mask untouched even though
// the line between them would cross the view.
TEST_F(TurnArrowReserveTest, TwoPointsMarkNothing)
{
    CVBOTurnArrow& c = Reserving({{-10000000, 0}, {10000000, 0}});
    c.Reserve(&m_mask, m_view.get(), m_camera.get());
    EXPECT_FALSE(Marked());
}

// Both ends of the window belong to it: with 10 to 15, zooms 10 and 15 mark while 9 and 16 do not.
// A window of 0 to 0 sets no limit, since zoom 17 marks as well.
TEST_F(TurnArrowReserveTest, TheStyleZoomWindowDecidesWhetherAnythingIsMarked)
{
    struct TCase {
        unsigned low;
        int high; // < 0: no value 53
        int zoom;
        bool marks;
    };
    const TCase cases[] = {
        {10, 15, 12, true}, {10, 15, 9, false}, {10, 15, 16, false}, {10, 15, 10, true}, {10, 15, 15, true},
        {0, 0, 0, true},    {0, 0, 17, true},
    };
    for (const TCase& k : cases) {
        Style(k.low, k.high);
        // Only the zoom of the view state changes. The component stays on the level 12 tile, so
        // the result depends on the style window and not on the tile's own level.
        m_state->SetMapZoomRange(k.zoom);
        // The mask belongs to the fixture and keeps its bits between cases, so a case that marks
        // would otherwise make the next one look marked.
        m_mask.Reset();
        CVBOTurnArrow& c = Reserving(kZigzag);
        c.Reserve(&m_mask, m_view.get(), m_camera.get());
        EXPECT_EQ(Marked(), k.marks) << k.low << ".." << k.high << " at " << k.zoom;
    }
}

// Every zoom above 0 is above a highest level that was never given.
TEST_F(TurnArrowReserveTest, ALowestLevelWithoutAHighestMarksNothingAtAnyZoom)
{
    // The lowest level is not 0, so this is not the unlimited window of 0 to 0. Zoom 9 lies below
    // the lowest level as well, while 10, 12 and 17 are ruled out by the absent highest level
    // alone.
    Style(10, -1);
    for (int zoom : {9, 10, 12, 17}) {
        m_state->SetMapZoomRange(zoom);
        m_mask.Reset();
        CVBOTurnArrow& c = Reserving(kZigzag);
        c.Reserve(&m_mask, m_view.get(), m_camera.get());
        EXPECT_FALSE(Marked()) << "zoom " << zoom;
    }
}

} // namespace TurnArrowLayer_test
} // namespace
