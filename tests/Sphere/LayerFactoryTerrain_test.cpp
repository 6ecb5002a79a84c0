// The layer factory's terrain: which layer feeds the tile meshes at a zoom level, and the heights,
// boxes and collision offsets answered from the built meshes or that layer.
#include <Sphere/Layers/CLayerFactory.h>
#include <support/AssertionLines.h>
#include <support/BareComponent.h>
#include <support/CaptureLog.h>
#include <support/ElevationLayerFakes.h>
#include <support/FlatTerrainTile.h>
#include <support/LayerFactoryFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace LayerFactoryTerrain_test {

using qortest::GridElevationLayer;

// Sets up elevation layers and tiles, lets the factory choose a layer by zoom, and checks the
// heights, boxes and collision offsets it answers. AtZoom runs the factory's own choice, whereas
// Adopt bypasses it and installs a layer directly for tests that are only about queries. The fake
// layer records each question in its calls list. That list shows whether an answer came from a
// tile mesh or from the layer, so it has to be cleared between queries that are checked
// separately.
class LayerFactoryTerrainTest : public qortest::LayerFactoryTest {
protected:
    // Style value 52 carries the minimum zoom and 53 the maximum, where a maximum of 0 means no
    // upper limit. With no style containers there is nowhere to write a window, so both values are
    // skipped.
    GridElevationLayer& AddElevation(unsigned minimum, unsigned maximum, int source = 2, int styles = 1)
    {
        GridElevationLayer& layer = AddLayerOf<GridElevationLayer>(source, 3, styles);
        if (styles > 0) {
            StyleOf(layer).UInt32(52, minimum);
            StyleOf(layer).UInt32(53, maximum);
        }
        return layer;
    }
    void AtZoom(int z)
    {
        // The zoom must be set first, because HandleElevationLayer decides by the zoom range found
        // in the state.
        State()->SetMapZoomRange(z);
        m_factory->HandleElevationLayer();
    }
    // A tile at its own envelope with terrain of one height, or a flat mesh without heights.
    pz::shared_ptr<CTileRender> AddMeshTile(uint64 id, int height, bool withHeights = true)
    {
        pz::shared_ptr<CTileRender> tile = AddTile(id);
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, envelope);
        if (withHeights) {
            qortest::LayFlatTerrain(*tile, envelope, 4, height);
        } else {
            tile->Init(envelope);
            // The null array yields a mesh that exists but has no heights, a different case from a
            // tile without any mesh.
            tile->CreateMesh(pz::shared_ptr<int[]>(), 4, 12);
        }
        return tile;
    }
    // Uses the same shifted envelope as AddMeshTile, so points derived from it lie in the
    // coordinates of the tiles.
    static pz::Envelope<int> EnvelopeOf(uint64 id)
    {
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, envelope);
        return envelope;
    }
    GridElevationLayer& Adopt()
    {
        // The window 0 to 0 is open at every zoom. The probe sets the layer and the 3D flag
        // together, as a real adoption would leave them.
        GridElevationLayer& layer = AddElevation(0, 0);
        CLayerFactoryProbe::SetElevationLayer(*m_factory, &layer, true);
        return layer;
    }
};

TEST_F(LayerFactoryTerrainTest, AdoptsTheElevationLayerByZoomWindow)
{
    // Layers in drawing order: provider source, window, styles, hidden.
    struct L {
        int source;
        unsigned minimum, maximum;
        int styles;
        bool hidden;
    };
    struct Case {
        const char* name;
        std::vector<L> layers;
        int zoom;
        int adopted; // index into layers, -1 for a flat map
    };
    // Layers are taken in drawing order. One inside its window replaces an earlier choice, and the
    // first one outside ends the search but keeps what was found. At zoom 12, minimums 5 then 13
    // adopt layer 0, while 13 then 5 adopt nothing. Hidden layers and those of another source
    // neither count nor end the search.
    const Case cases[] = {
        {"below the window", {{2, 10, 0, 1, false}}, 9, -1},
        {"at its minimum", {{2, 10, 0, 1, false}}, 10, 0},
        {"no maximum", {{2, 10, 0, 1, false}}, 17, 0},
        {"above the maximum", {{2, 3, 8, 1, false}}, 9, -1},
        {"later in window wins", {{2, 0, 0, 1, false}, {2, 5, 0, 1, false}}, 12, 1},
        {"first out of window stops", {{2, 13, 0, 1, false}, {2, 5, 0, 1, false}}, 12, -1},
        {"later out of window stops", {{2, 5, 0, 1, false}, {2, 13, 0, 1, false}}, 12, 0},
        {"hidden is passed over", {{2, 0, 0, 1, true}, {2, 0, 0, 1, false}}, 12, 1},
        {"other provider is passed over", {{1, 0, 0, 1, false}}, 12, -1},
        {"without style containers", {{2, 0, 0, 0, false}}, 12, -1},
        {"two containers: no window", {{2, 0, 0, 2, false}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layers and adopted pointer are both reset, otherwise a case could inherit the layer
        // chosen in the one before it.
        m_factory->GetVisibleLayers()->clear();
        CLayerFactoryProbe::SetElevationLayer(*m_factory, nullptr, false);
        std::vector<IRenderLayer*> made;
        for (const L& l : c.layers) {
            GridElevationLayer& layer = AddElevation(l.minimum, l.maximum, l.source, l.styles);
            // Container 0 now asks for zoom 5 or more, yet the case expects adoption at zoom 0.
            // This shows that the window is not applied to a layer with two containers.
            if (l.styles == 2)
                StyleOf(layer, 0).UInt32(52, 5);
            layer.m_bHidden = l.hidden;
            made.push_back(&layer);
        }
        AtZoom(c.zoom);
        EXPECT_EQ(CLayerFactoryProbe::ElevationLayer(*m_factory), c.adopted < 0 ? nullptr : made[size_t(c.adopted)]);
        EXPECT_EQ(m_factory->Is3DMap(), c.adopted >= 0);
    }
}

TEST_F(LayerFactoryTerrainTest, CrossingTheMinimumRebuildsEveryTileOnce)
{
    AddElevation(10, 0);
    auto a = AddTile(Id(1, 1, 9));
    auto b = AddTile(Id(2, 1, 9));
    auto fill = [&] {
        for (auto& tile : Tiles()) {
            // Every tile gets one component and its frame state is reset before each step, so an
            // empty list afterwards must come from that step.
            tile->GetGraphicComponents().assign(1, pz::shared_ptr<IGraphicComponent>(pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>())));
            tile->ResetRenderInFrame();
        }
    };
    auto filled = [&] { return !a->GetGraphicComponents().empty() && !b->GetGraphicComponents().empty(); };
    struct Step {
        int zoom;
        bool threeD, emptied;
    };
    // Only a change between flat and 3D empties the tiles. The first step at 9 starts flat and
    // changes nothing, 10 switches to 3D, a second 10 and then 11 stay in 3D, 9 switches back, and
    // the last 10 switches again.
    const Step steps[] = {{9, false, false}, {10, true, true},  {10, true, false}, {11, true, false},
                          {9, false, true},  {9, false, false}, {10, true, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.zoom);
        fill();
        AtZoom(s.zoom);
        EXPECT_EQ(m_factory->Is3DMap(), s.threeD);
        EXPECT_EQ(CLayerFactoryProbe::ElevationLayer(*m_factory) != nullptr, s.threeD);
        EXPECT_EQ(filled(), !s.emptied);
        if (s.emptied) {
            // Emptied tiles must also ask to be redrawn, otherwise their content would not be
            // built again. Both are checked, since filled() turns false as soon as one of them is
            // empty.
            EXPECT_TRUE(a->GetRedraw() && b->GetRedraw());
        }
    }
}

// The adoption table shows that such a layer is not picked up by the search. Once it is installed,
// however, no zoom level makes the factory let go of it.
TEST_F(LayerFactoryTerrainTest, ALayerWithoutStyleContainersIsNeverDropped)
{
    GridElevationLayer& layer = AddElevation(0, 0, 2, 0);
    CLayerFactoryProbe::SetElevationLayer(*m_factory, &layer, true);
    for (int z : {0, 9, 17}) {
        AtZoom(z);
        EXPECT_EQ(CLayerFactoryProbe::ElevationLayer(*m_factory), &layer);
        EXPECT_TRUE(m_factory->Is3DMap());
    }
}

TEST_F(LayerFactoryTerrainTest, The3DFlagIsClearedWithoutAnElevationLayer)
{
    AddElevation(10, 0);
    // Creates a mismatch on purpose: the flag says 3D but there is no layer. At zoom 9 the layer
    // with minimum 10 is not adopted either, so the flag has to be cleared although no layer is
    // being dropped.
    CLayerFactoryProbe::SetElevationLayer(*m_factory, nullptr, true);
    AtZoom(9);
    EXPECT_FALSE(m_factory->Is3DMap());
}

TEST_F(LayerFactoryTerrainTest, FlagsFollowTheFactory)
{
    EXPECT_FALSE(m_factory->Is3DMap());
    EXPECT_FALSE(m_factory->IsSatelliteMap());
    CLayerFactoryProbe::SetSatellite(*m_factory, true);
    EXPECT_TRUE(m_factory->IsSatelliteMap());
    Adopt();
    EXPECT_TRUE(m_factory->Is3DMap());
}

TEST_F(LayerFactoryTerrainTest, HeightsComeFromTheDeepestBuiltMeshBeforeTheLayer)
{
    // The tile lies at column 1, row 1 of level 3. Its centre is also inside its ancestors, so
    // tiles of several levels can compete for the same point.
    const uint64 deep = Id(1, 1, 3);
    const pz::Envelope<int> e = EnvelopeOf(deep);
    const pz::Vec2<int> inside((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    struct Case {
        const char* name;
        std::vector<std::pair<uint64, int>> tiles; // id and mesh height; INT_MIN: flat mesh without heights
        pz::Vec2<int> point;
        eElevationOnPointMode mode;
        int expected;
        const char* layerCall; // nullptr: the layer is not asked
    };
    GridElevationLayer& layer = Adopt();
    // The grid's heights are 0, 3200, 6400 or 9600 and the meshes use 100 to 800, so the number
    // alone tells which source answered.
    const int fromLayer = layer.HeightAt(inside);
    // The deepest tile containing the point is chosen first and only then asked for a height. If
    // its mesh has none, the question goes to the layer and not to the parent, although the parent
    // could answer 200. A level 0 tile is not used, and on equal levels the tile added first wins.
    const Case cases[] = {
        {"deepest wins", {{Parent(deep, 2), 100}, {deep, 300}, {Parent(deep), 200}}, inside,
         eElevationOnPointBilinear, 300, nullptr},
        {"first on equal levels", {{deep, 400}, {deep, 500}}, inside, eElevationOnPointPlanarTriangle, 400, nullptr},
        {"mode 2 skips meshes", {{deep, 300}}, inside, eElevationOnPointNearestVertexRaised, fromLayer, "point 2"},
        {"level 0 alone", {{Id(0, 0, 0), 300}}, inside, eElevationOnPointBilinear, fromLayer, "point 0"},
        {"missing mesh height", {{deep, INT_MIN}, {Parent(deep), 200}}, inside, eElevationOnPointBilinear, fromLayer,
         "point 0"},
        {"outside every tile", {{Id(3, 3, 3), 300}}, inside, eElevationOnPointBilinear, fromLayer, "point 0"},
        // A shared edge belongs to the tile it starts: the right neighbour, then the lower one.
        {"shared x edge", {{deep, 300}, {Id(2, 1, 3), 700}}, pz::Vec2<int>(e.right, inside.y),
         eElevationOnPointBilinear, 700, nullptr},
        {"shared y edge", {{deep, 300}, {Id(1, 2, 3), 800}}, pz::Vec2<int>(inside.x, e.bottom),
         eElevationOnPointBilinear, 800, nullptr},
        {"minimum edges inside", {{deep, 300}}, pz::Vec2<int>(e.left, e.top), eElevationOnPointBilinear, 300, nullptr},
    };
    // The edge cases rely on a non-empty envelope with top smaller than bottom. The left and top
    // edges belong to the tile, the right and bottom edges to its neighbours.
    ASSERT_LT(e.left, e.right);
    ASSERT_LT(e.top, e.bottom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tiles().clear();
        layer.calls.clear();
        for (auto& t : c.tiles)
            AddMeshTile(t.first, t.second, t.second != INT_MIN);
        EXPECT_EQ(m_factory->GetElevationOnPoint(c.point, c.mode, false, false), c.expected);
        // An empty list is as important as a call: it proves that a mesh answered without the
        // layer being asked.
        EXPECT_EQ(layer.calls, c.layerCall ? std::vector<std::string>{c.layerCall} : std::vector<std::string>{});
    }
}

TEST_F(LayerFactoryTerrainTest, ATileWithoutMeshIsNotRead)
{
    GridElevationLayer& layer = Adopt();
    const uint64 id = Id(1, 1, 3);
    const pz::Envelope<int> e = EnvelopeOf(id);
    // The tile gets an envelope that contains the point but no mesh, so it matches by position and
    // must still be passed over.
    auto tile = AddTile(id);
    tile->Init(const_cast<pz::Envelope<int>&>(e));
    const pz::Vec2<int> p(e.left + 1, e.top + 1);
    EXPECT_EQ(m_factory->GetElevationOnPoint(p, eElevationOnPointBilinear, false, false), layer.HeightAt(p));
    EXPECT_EQ(layer.calls, std::vector<std::string>{"point 0"});
}

TEST_F(LayerFactoryTerrainTest, TheLayerIsAskedWithModeAndFlagsUnchanged)
{
    GridElevationLayer& layer = Adopt();
    struct Case {
        eElevationOnPointMode mode;
        bool flag, local;
        const char* call;
    };
    // The recorded text holds the kind of query, the mode number and the word flag if it was set.
    // A local query is recorded without the flag, so the third row expects plain "local 2"
    // although its flag is true.
    const Case cases[] = {
        {eElevationOnPointBilinear, true, false, "point 0 flag"},
        {eElevationOnPointPlanarTriangle, false, false, "point 1"},
        {eElevationOnPointNearestVertexRaised, true, true, "local 2"},
        {eElevationOnPointPlanarTriangle, false, true, "local 1"},
    };
    // The four grid cells, one a hole.
    const std::pair<pz::Vec2<int>, int> points[] = {
        {pz::Vec2<int>(-5, -5), 3200}, {pz::Vec2<int>(5, -5), 0}, {pz::Vec2<int>(-5, 5), 6400}, {pz::Vec2<int>(5, 5), 9600}};
    for (const Case& c : cases) {
        for (auto& p : points) {
            layer.calls.clear();
            EXPECT_EQ(m_factory->GetElevationOnPoint(p.first, c.mode, c.flag, c.local), p.second) << c.call;
            EXPECT_EQ(layer.calls, std::vector<std::string>{c.call});
        }
    }
}

TEST_F(LayerFactoryTerrainTest, AFlatMapAnswersZeroWithoutAskingAnything)
{
    GridElevationLayer& layer = AddElevation(0, 0);
    // A layer and a mesh of height 300 both exist, but HandleElevationLayer has not run and
    // nothing is adopted. The result must be 0 because the map is flat, not because data is
    // lacking.
    AddMeshTile(Id(1, 1, 3), 300);
    const pz::Envelope<int> e = EnvelopeOf(Id(1, 1, 3));
    const pz::Vec2<int> p(e.left + 1, e.top + 1);
    for (bool local : {false, true})
        EXPECT_EQ(m_factory->GetElevationOnPoint(p, eElevationOnPointBilinear, false, local), 0);
    EXPECT_TRUE(layer.calls.empty());
}

TEST_F(LayerFactoryTerrainTest, BoxComesFromTheLayer)
{
    GridElevationLayer& layer = Adopt();
    // The outputs start with values that differ from the expected ones, so a value that was not
    // written would fail the checks.
    int lo = 1, hi = 2;
    unsigned long source = ~0ul;
    const uint64 id = Id(5, 6, 7);
    EXPECT_TRUE(m_factory->GetAABox(id, lo, hi, source));
    EXPECT_EQ(lo, -64);
    EXPECT_EQ(hi, 288000);
    // The reported source is the parent tile: for a level 7 tile the fake layer names the level 6
    // tile above it, and the factory hands that id on unchanged.
    EXPECT_EQ(source, Parent(id));
    EXPECT_EQ(layer.calls, std::vector<std::string>{"box"});
}

TEST_F(LayerFactoryTerrainTest, BoxWithoutElevationLayerIsEmptyAndAsserts)
{
    // The layer is added but never adopted, and that alone makes the query fail.
    AddElevation(0, 0);
    qortest::ScopedCaptureLog log;
    int lo = 1, hi = 2;
    unsigned long source = ~0ul;
    EXPECT_FALSE(m_factory->GetAABox(Id(5, 6, 7), lo, hi, source));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    // On failure the two heights are set to 0 but source keeps the caller's value, so callers must
    // look at the return value before using it.
    EXPECT_EQ(source, ~0ul);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|m_b3DMap && m_pElevationLayer"), std::string::npos) << lines[0];
}

TEST_F(LayerFactoryTerrainTest, CollisionOffsetOnAFlatMapIsAgainstTheSphere)
{
    // Positions are in sphere radii and results in units of 1/32 m, with 203872000 units to the
    // radius. The offset is one minus the distance from the centre, times that number, so it is
    // negative above the surface. A distance of 1.0001 gives about -20387 and 0.5 gives 101936000.
    // At 1e9 the product no longer fits an int and stops at INT_MIN.
    const std::pair<pz::Vec3<double>, int> cases[] = {
        {pz::Vec3<double>(0, 0, 1.0001), -20387},     // about 637 m above
        {pz::Vec3<double>(0, 0, 2), -203872000},      // one radius above
        {pz::Vec3<double>(0.6, 0, 0.8), 0},           // on the surface
        {pz::Vec3<double>(0, 0.5, 0), 101936000},     // below
        {pz::Vec3<double>(0, 0, 1e9), INT_MIN},       // beyond the integer range: clamped
    };
    for (auto& c : cases)
        EXPECT_EQ(m_factory->GetCollisionOffset(c.first, nullptr, nullptr, 1e-5), c.second) << c.first.z;
}

TEST_F(LayerFactoryTerrainTest, CollisionOffsetIn3DGoesToTheLayer)
{
    GridElevationLayer& layer = Adopt(); // its surface lies 100 m up
    // The 100 m are 3200 units, divided by the radius in units to get a position in sphere radii.
    // The point 6400 units higher must then give -6400, and the one at radius 1.0 gives 3200.
    const double up = 1.0 + 3200.0 / 203872000.0;
    const std::pair<double, int> cases[] = {
        {up + 6400.0 / 203872000.0, -6400}, // 200 m above
        {up, 0},                            // on it
        {1.0, 3200},                        // at sea level, below it
    };
    for (auto& c : cases) {
        layer.calls.clear();
        const int got = m_factory->GetCollisionOffset(pz::Vec3<double>(0, 0, c.first), nullptr, nullptr, 1e-5);
        // Heights pass through small fractions of the radius and back to an integer, so a
        // difference of one unit is allowed.
        EXPECT_NEAR(got, c.second, 1) << c.first;
        EXPECT_EQ(layer.calls, std::vector<std::string>{"collision"});
    }
}

} // namespace LayerFactoryTerrain_test
} // namespace
