// The area layer over area tiles from the map writer, read by the real reader and provider: the
// buffer plan per style, the build of fills, outlines and line-shaped areas, the filter's
// attributes, the fallback window and the style cache with its pattern textures, over a renderer
// that records what it is asked.
#include <Sphere/Layers/AreasLayer.h>

#include "../../Src/Sphere/Src/AreasComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/SphereViewState.h>
#include <support/AreaProviderTestSupport.h>
#include <support/AreaStyleSupport.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/FakeRenderer.h>
#include <support/FilterExpressions.h>
#include <support/PlatformFixture.h>
#include <support/PngIconHex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AreasLayer_test {

using qortest::AreaRecord;
using qortest::TAreaStyle;
using qttools::TTileIdOps64;
using CAreaTile = dp::CAreaDataProvider::CAreaTile;

// Records textures made and deleted; hands out buffer ids so that uploads succeed.
class RecordingRenderer : public qortest::FakeRenderer {
public:
    // The counter rises before it is used, so the first texture is 101 and the next 102. Ids are
    // not reused after a deletion, which lets a test tell a texture made again from the one it
    // replaces.
    uint32 LoadTexture(const TTextureParam&, const pz::Offscreen*) override { return uint32(100 + ++made); }
    bool DeleteTexture(uint32 texture) override
    {
        deleted.push_back(texture);
        return true;
    }
    // Vertex and index buffers draw on one counter that starts at 1, so no upload receives the id
    // 0.
    uint32 CreateVertexBuffer(const void*, uint32) override { return ++buffers; }
    uint32 CreateIndexBuffer(const void*, uint32) override { return ++buffers; }
    bool DeleteBuffer(uint32) override { return true; }
    int made = 0;
    uint32 buffers = 0;
    std::vector<uint32> deleted;
};

// A square of side s at (x, y) in the tile's offset units, and a ring that reads as n points (the
// reader closes every polygon with its first point).
std::vector<std::pair<int32_t, int32_t>> Square(int32_t x, int32_t y, int32_t s)
{
    // Four corners are written; with the closing point added by the reader the square counts 5
    // points.
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}
std::vector<std::pair<int32_t, int32_t>> Ring(int n)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    // Writes n - 1 points, as the closing one brings the count to n. Ring(10) writes nine, with x
    // from 10 to 34 in steps of 3 and y alternating between 10 and 17.
    for (int i = 0; i < n - 1; ++i)
        out.push_back({10 + 3 * i, 10 + (i % 2) * 7});
    return out;
}
// A line that reads as n points: lines are not closed, so all n are written. The y value
// alternates between 30 and 33, so no three points in a row lie on one straight line.
std::vector<std::pair<int32_t, int32_t>> Path(int n)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = 0; i < n; ++i)
        out.push_back({5 + 4 * i, 30 + (i % 2) * 3});
    return out;
}

// The usual order is Serve, Make, Component, then planning or building. Make may run several times
// over one served tile; each run replaces the styles, the layer and the component but keeps the
// state, the renderer's counters and the tile.
class AreasLayerTest : public qortest::AreaMapTest {
protected:
    void SetUp() override
    {
        qortest::AreaMapTest::SetUp();
        // pz containers need the platform: made after its set-up.
        m_globe.reset(new CSphere(1));
        m_margins.reset(new CMarginPointsCreator());
        m_operations.reset(new MapOperations());
        m_operations->Init(nullptr, m_margins.get(), nullptr);
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), m_operations.get()));
    }
    // The component and the layer go before the state, map operations and globe they were made
    // over, and the style holder goes after the layer, which works with plain pointers to the
    // styles.
    void TearDown() override
    {
        m_component.reset();
        m_layer.reset();
        m_state.reset();
        m_tile.reset();
        m_operations.reset();
        m_margins.reset();
        m_globe.reset();
        // Swapping with a temporary gives the storage back at once. A clear could keep the
        // capacity until the fixture's destructor, which runs after the platform has stopped.
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        qortest::AreaMapTest::TearDown();
    }
    // The layer over the styles at zoom, its caches filled.
    void Make(const std::vector<TAreaStyle>& styles, int zoom = 14, const std::string& icons = "")
    {
        // The previous layer points at m_styles and at the styles of the previous holder, so it
        // and its component must be gone before either is replaced.
        m_component.reset();
        m_layer.reset();
        m_styles.clear();
        for (IStyleContainer* s : qortest::LoadAreaStyles(styles, icons, m_holder))
            m_styles.push_back(s);
        ASSERT_EQ(m_styles.size(), styles.size());
        // Icon data and zoom have to be in place before UpdateLayerDataFromStyle: the update
        // caches properties for the state's current zoom and makes the pattern textures from these
        // icons.
        m_state->GetIconDataContainer() = pz::make_shared<IconData>(m_holder->GetStyleAtId(0)->GetStyleAtId(98));
        m_state->SetMapZoomRange(zoom);
        m_layer.reset(new CLayerAreas(m_globe.get(), &m_renderer, m_state.get(), nullptr, m_operations.get(), &m_styles));
        m_layer->UpdateLayerDataFromStyle();
    }
    // The component of the served tile, with its data.
    CVBOAreas& Component()
    {
        // The tile is loaded at the first call and kept for the rest of the test, so Serve has to
        // come before it; a section served later would not be read.
        if (!m_tile)
            m_tile = Load(qortest::kAreaTile);
        pz::shared_ptr<IGraphicComponent> out;
        const uint64 id = qortest::ProviderTileId(qortest::kAreaTile);
        m_layer->CreateEmptyComponent(out, id);
        out->m_tileId = id;
        out->m_tile = m_tile;
        // The fixture holds the component, so the returned reference is good until the next call
        // of Component, Plan or Make, each of which replaces or drops it.
        m_component = out;
        m_layer->m_pStash->Preprocess(out);
        return static_cast<CVBOAreas&>(*out);
    }
    void Serve(const mapwriter::TAreasSectionDesc& section) { ASSERT_TRUE(m_pMap->Serve(m_Cache, section)); }
    // Plans for a component made anew, without building it, so that the sizes can be checked apart
    // from the geometry. The styles' properties must already be cached for the current zoom, which
    // Make sees to.
    TAreaPlan Plan()
    {
        TAreaPlan plan;
        CVBOAreas& c = Component();
        c.PlanBuffers(*m_layer, static_cast<CAreaTile&>(*m_tile), m_state->GetMapZoomRange(), plan);
        return plan;
    }

    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CMarginPointsCreator> m_margins;
    std::unique_ptr<MapOperations> m_operations;
    RecordingRenderer m_renderer;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerAreas> m_layer;
    pz::shared_ptr<CAreaTile> m_tile;
    pz::shared_ptr<IGraphicComponent> m_component;
};

// A flat copy of one planned buffer size, with the comparison and the printing that the test
// macros need to compare whole lists and show where they differ.
struct TSize {
    bool dedicated;
    int32 vertices, indices;
};
// The plan keeps pairs of the dedicated flag and the sizes; their order is kept, since the
// position is the buffer's index.
std::vector<TSize> Sizes(const TBufferSizes& sizes)
{
    std::vector<TSize> out;
    for (const auto& s : sizes)
        out.push_back({s.first, s.second.vertices, s.second.indices});
    return out;
}
bool operator==(const TSize& a, const TSize& b)
{
    return a.dedicated == b.dedicated && a.vertices == b.vertices && a.indices == b.indices;
}
std::ostream& operator<<(std::ostream& os, const TSize& s)
{
    return os << "(" << (s.dedicated ? "dedicated" : "shared") << ", " << s.vertices << ", " << s.indices << ")";
}

// Icon 7 is a valid 8 x 8 image. A style whose last field is 7 takes it as its pattern.
const std::string& PatternIcons()
{
    static const std::string icons = "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(8, 8) + "\"}";
    return icons;
}

// Class 1: polygons of 10 and 6 points without indices. Class 2: a line-shaped area of 10
// points. Class 3: a triangulated square (5 points with the closing one, 6 indices). Class 4:
// two squares and a line of 5 points.
mapwriter::TAreasSectionDesc PlanSection()
{
    // In the tile the polygons are numbered first, in this order, and the lines after them: areas
    // 0 to 4 are polygons, 5 is the line of class 2 and 6 the line of class 4.
    mapwriter::TAreasSectionDesc section;
    mapwriter::TAreaRecordDesc indexed = AreaRecord(3, Square(0, 0, 20));
    indexed.triangulated = true;
    // The indices cut the square along one diagonal into triangles 0-1-2 and 0-2-3, using the four
    // written corners; the closing point is in the vertex count but no index names it.
    indexed.indices = {0, 1, 2, 0, 2, 3};
    section.polygons = {AreaRecord(1, Ring(10)), AreaRecord(1, Ring(6)), indexed, AreaRecord(4, Square(0, 0, 8)),
                        AreaRecord(4, Square(20, 20, 8))};
    section.polylines = {AreaRecord(2, Path(10)), AreaRecord(4, Path(5))};
    return section;
}

TEST_F(AreasLayerTest, PlanSizesEachBufferFromItsStylesAreas)
{
    Serve(PlanSection());
    // Without styles nothing is planned; the component is made just to load the tile, so that the
    // point counts behind the expected sizes are confirmed first.
    Make({});
    Component();
    ASSERT_EQ(m_tile->GetAreaAt(0).GetVerticesCount(), 10u);
    ASSERT_EQ(m_tile->GetAreaAt(1).GetVerticesCount(), 6u);
    ASSERT_EQ(m_tile->GetAreaAt(5).GetVerticesCount(), 10u) << "the line";
    struct Case {
        const char* name;
        TAreaStyle style;
        std::vector<TSize> polygons, lines;
    };
    // Fans of 10 and 6 points need 3 x 10 - 6 = 24 and 3 x 6 - 6 = 12 indices, 36 in all. The line
    // of 10 needs 8, or 10 / 4 = 2 with a pattern. Class 4 has two squares of 5 points, so 10
    // vertices and 2 x 9 = 18 indices, and a line of 5 with 3. The kind a style has no areas for
    // still gets an entry of zeros.
    const Case cases[] = {
        {"fans: 3 x vertices - 6 indices each", {1, 1}, {{false, 16, 36}}, {{false, 0, 0}}},
        {"line: vertices - 2", {1, 2}, {{false, 0, 0}}, {{false, 10, 8}}},
        {"patterned line: vertices / 4", {1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7}, {{true, 0, 0}}, {{true, 10, 2}}},
        {"blurred line: its own buffer", {1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0.5}, {{false, 0, 0}}, {{true, 10, 8}}},
        {"the map's own indices", {1, 3}, {{false, 5, 6}}, {{false, 0, 0}}},
        {"both kinds: each into its own entry", {1, 4}, {{false, 10, 18}}, {{false, 5, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make({c.style}, 14, PatternIcons());
        const TAreaPlan plan = Plan();
        EXPECT_EQ(Sizes(plan.vPolygonsSizes), c.polygons);
        EXPECT_EQ(Sizes(plan.vPolyLinesSizes), c.lines);
        // Primitives and sizes are parallel lists: a buffer index from a record must be valid in
        // both.
        EXPECT_EQ(plan.polygons.size(), plan.vPolygonsSizes.size());
        EXPECT_EQ(plan.lines.size(), plan.vPolyLinesSizes.size());
    }
}

TEST_F(AreasLayerTest, UntexturedStylesInARowShareTheirFillBuffer)
{
    Serve(PlanSection());
    const TAreaStyle plain1{1, 1}, plain3{3, 3}, textured{2, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7};
    struct Case {
        const char* name;
        std::vector<TAreaStyle> styles;
        std::vector<bool> dedicated;
    };
    // Sharing needs neighbours. The textured style between the two plain ones ends the run, so the
    // third style opens a new shared buffer and does not return to the first.
    const Case cases[] = {
        {"two plain", {plain1, plain3}, {false}},
        {"plain, textured, plain", {plain1, textured, plain3}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.styles, 14, PatternIcons());
        const TAreaPlan plan = Plan();
        std::vector<bool> dedicated;
        for (const auto& s : plan.vPolygonsSizes)
            dedicated.push_back(s.first);
        EXPECT_EQ(dedicated, c.dedicated);
        // Each area's record names its style's buffer.
        for (const TAreaPlan::TRecord& r : plan.records)
            if (!r.area->IsPolyline()) {
                // The textured look sits in buffer 1 and the first look in buffer 0. The remaining
                // one is in the last buffer: 1 - 1 = 0 when the two plain styles share, 3 - 1 = 2
                // when the textured one separates them.
                EXPECT_EQ(r.buffer, plan.looks[r.look].polygon.m_textureId != -1 ? 1u : r.look == 0 ? 0u : c.dedicated.size() - 1)
                    << "look " << r.look;
            }
    }
    // This component belongs to the last case of the loop, plain, textured, plain, hence three
    // buffers.
    CVBOAreas& c = Component();
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_EQ(c.m_vPrimitivePolygons.size(), 3u);
    EXPECT_EQ(c.m_vPrimitivePolygons[1]->GetTextureID(), 101u) << "the pattern's texture";
    // 0xFFFFFFFF is -1 read as unsigned, the value of a buffer without a texture.
    EXPECT_EQ(c.m_vPrimitivePolygons[0]->GetTextureID(), 0xFFFFFFFFu);
}

TEST_F(AreasLayerTest, BuildsOnceAndAgainOnlyWhenNothingWasKept)
{
    Serve(PlanSection());
    // No area has class 9. What decides whether a later call builds again is whether buffers were
    // kept, not whether a build has run.
    Make({{1, 9}});
    {
        // The block ends the reference's scope before the next Make destroys the component behind
        // it.
        CVBOAreas& c = Component();
        EXPECT_TRUE(c.BuildBuffers()) << "no areas of the class: built, nothing kept";
        EXPECT_TRUE(c.m_vPrimitivePolygons.empty());
        EXPECT_TRUE(c.m_vPrimitivePolyLines.empty());
        EXPECT_TRUE(c.BuildBuffers()) << "so a later call builds again";
    }
    Make({{1, 1}});
    CVBOAreas& c = Component();
    EXPECT_TRUE(c.BuildBuffers());
    EXPECT_FALSE(c.BuildBuffers()) << "built";
    ASSERT_EQ(c.m_vPrimitivePolygons.size(), 1u);
    EXPECT_TRUE(c.m_vPrimitivePolygons[0]->IsSetup());
    EXPECT_GT(c.m_vPrimitivePolygons[0]->GetIndexSize(), 0u);

    // The release makes the component ready for another build. The id set next breaks the build's
    // precondition that no buffer is uploaded yet, which is reported once in the log and does not
    // stop the build.
    c.Release(true);
    c.m_nVBOId = 3;
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(c.BuildBuffers()) << "the assertion logs and the build goes on";
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("m_nVBOId == -1 && m_nIndexId == -1"), std::string::npos) << lines[0];

    // This component never gets a tile, so there is nothing to read and the build answers false,
    // unlike a tile without matching areas.
    pz::shared_ptr<IGraphicComponent> empty;
    m_layer->CreateEmptyComponent(empty, TTileIdOps64::BuildID64(1, 1, 12));
    EXPECT_FALSE(static_cast<CVBOAreas&>(*empty).BuildBuffers()) << "no tile";
}

// A style with both kinds of areas draws all of them: each kind is sized on its own.
TEST_F(AreasLayerTest, OneStyleWithPolygonsAndALineBuildsAllThree)
{
    Serve(PlanSection());
    // The line has a width of 2.0 because a line of width 0 would not be drawn and would leave its
    // buffer empty.
    Make({{1, 4, -1, 0xFF00FF00, -1, -1, -1, 0xFF0000FF, -1, 2.0}});
    CVBOAreas& c = Component();
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_EQ(c.m_vPrimitivePolygons.size(), 1u);
    ASSERT_EQ(c.m_vPrimitivePolyLines.size(), 1u);
    // The plan reserves 9 indices for each square's 5 points, 18 together, but the closing point
    // adds no triangle. Each square therefore uses 2 x 3 = 6, and the buffer's used size is below
    // the planned one.
    EXPECT_EQ(c.m_vPrimitivePolygons[0]->GetIndexSize(), 12u) << "two squares of two triangles";
    EXPECT_TRUE(c.m_vPrimitivePolyLines[0]->IsSetup());
    EXPECT_GT(c.m_vPrimitivePolyLines[0]->GetFloatsUsed(true), 0u) << "the line is in the buffer";
    EXPECT_TRUE(c.UploadBuffers());
}

// The filter sees the component's own attribute map: "Geometry Type" and, for a named area,
// "Name". A style whose areas all fail keeps its planned buffers unset.
TEST_F(AreasLayerTest, FilterSeesGeometryTypeAndName)
{
    const uint32 park = m_pMap->Name(u"Park");
    mapwriter::TAreasSectionDesc section;
    // Area 0 is the named polygon, 1 a polygon without a name and 2 the line, the order in which
    // the expected answers are listed.
    section.polygons = {AreaRecord(1, Square(0, 0, 10), int32_t(park)), AreaRecord(1, Square(20, 0, 10))};
    section.polylines = {AreaRecord(1, Path(4))};
    Serve(section);
    Make({{1, 1}});
    // Assigns the style's filter anew each time, so one call's expression does not add to the
    // previous one.
    const auto setFilter = [&](const char16_t* key, std::initializer_list<const char16_t*> values) {
        MasterFilter filter;
        filter.m_expressions.push_back(qortest::MakeExpression(key, eFilterEqual, values));
        m_layer->m_filters[m_styles[0]] = filter;
    };
    CVBOAreas& c = Component();
    pz::shared_ptr<dp::ITile> tile = m_tile;
    setFilter(u"Name", {u"Park"});
    // An area without a name has no "Name" attribute, and an equality filter on a missing
    // attribute fails.
    const bool byName[3] = {true, false, false};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.CheckFilter(tile, i, m_styles[0], m_layer.get()), byName[i]) << i;
    setFilter(u"Geometry Type", {u"Line"});
    const bool byType[3] = {false, false, true};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.CheckFilter(tile, i, m_styles[0], m_layer.get()), byType[i]) << i;
    // The last area checked was the unnamed line, so the map holds its geometry type and nothing
    // left over from the named polygon.
    ASSERT_EQ(c.m_attributes.size(), 1u) << "emptied before each area";
    EXPECT_EQ(std::u16string(c.m_attributes.begin()->second.GetText().GetString()), u"Line");
    // The answer does not matter here; the call refills the map for area 0, which must yield both
    // attributes.
    c.CheckFilter(tile, 0, m_styles[0], m_layer.get());
    EXPECT_EQ(std::u16string(c.m_attributes[pz::StringW(u"Name")].GetText().GetString()), u"Park");
    EXPECT_EQ(std::u16string(c.m_attributes[pz::StringW(u"Geometry Type")].GetText().GetString()), u"Polygon");

    // The buffers are sized before the filter is asked, so both exist although no area passes. As
    // they are kept, the component counts as built and the second build answers false, in contrast
    // to a style with no areas at all.
    setFilter(u"Name", {u"Lake"});
    EXPECT_TRUE(c.BuildBuffers());
    ASSERT_EQ(c.m_vPrimitivePolygons.size(), 1u) << "planned";
    ASSERT_EQ(c.m_vPrimitivePolyLines.size(), 1u);
    EXPECT_FALSE(c.m_vPrimitivePolygons[0]->IsSetup());
    EXPECT_FALSE(c.m_vPrimitivePolyLines[0]->IsSetup());
    EXPECT_FALSE(c.UploadBuffers()) << "nothing to upload";
    EXPECT_FALSE(c.BuildBuffers()) << "and built";
}

// Notes, for each filter check, whether the building thread holds the layer's lock and which
// attribute map it was handed.
class LockNotingLayer : public CLayerAreas {
public:
    using CLayerAreas::CLayerAreas;
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) override
    {
        // The lock is asked from the thread that runs the check, and before the base class is
        // called, so the note describes the caller's state and not a lock taken further down.
        held.push_back(GetLock().IsHeldByCaller());
        // The address alone is kept. It shows which map was passed, while the contents change with
        // each area.
        maps.push_back(&attributes);
        return CLayerAreas::CheckFilter(attributes, style);
    }
    std::vector<bool> held;
    std::vector<const TFilterAttributes*> maps;
};

TEST_F(AreasLayerTest, BuildChecksEachFilterUnderTheLayersLockInTheComponentsMap)
{
    mapwriter::TAreasSectionDesc section;
    section.polygons = {AreaRecord(1, Square(0, 0, 10)), AreaRecord(1, Square(20, 0, 10))};
    Serve(section);
    Make({{1, 1}});
    // Make has built a plain layer, which this one replaces over the same styles. It has caches of
    // its own, so they are filled again, and the component is made afterwards so that it belongs
    // to this layer.
    auto* layer = new LockNotingLayer(m_globe.get(), &m_renderer, m_state.get(), nullptr, m_operations.get(), &m_styles);
    m_layer.reset(layer);
    m_layer->UpdateLayerDataFromStyle();
    MasterFilter filter;
    filter.m_expressions.push_back(qortest::MakeExpression(u"Geometry Type", eFilterEqual, {u"Polygon"}));
    m_layer->m_filters[m_styles[0]] = filter;
    CVBOAreas& c = Component();
    // Building on a second thread matches the lock check, which asks about the calling thread. The
    // join comes before the notes are read, so they are complete and no longer being written.
    std::thread worker([&] { EXPECT_TRUE(c.BuildBuffers()); });
    worker.join();
    // Two polygons give two checks, and both must have been made with the lock held and with the
    // same map.
    EXPECT_EQ(layer->held, std::vector<bool>(2, true));
    EXPECT_EQ(layer->maps, std::vector<const TFilterAttributes*>(2, &c.m_attributes));
    EXPECT_FALSE(m_layer->GetLock().IsSyncStart()) << "released after the build";
}

// The x extent of a polygon buffer's vertices.
std::pair<float, float> Extent(const PrimitiveBufferPolygon& b)
{
    // The bounds start inverted, so the first vertex sets both. A buffer without vertices would
    // return them as they are, which is why callers make sure that it is set up. The x value is
    // the first float of each vertex.
    float lo = 1e30f, hi = -1e30f;
    for (unsigned i = 0; i < b.GetFloatsUsed(); i += PrimitiveBufferPolygon::kFloatsPerVertex) {
        lo = std::min(lo, b.GetVertices()[i]);
        hi = std::max(hi, b.GetVertices()[i]);
    }
    return {lo, hi};
}

// Outlines only under opaque fills, as wide as the default 2 pixels at the pixel size of the
// view's zoom above 10 and of the tile's level (12) up to 10.
TEST_F(AreasLayerTest, OutlinesOnlyUnderOpaqueFillsAtThePixelSizeOfTheirZoom)
{
    mapwriter::TAreasSectionDesc section;
    section.polygons = {AreaRecord(1, Square(0, 0, 100))};
    Serve(section);
    m_state->Init(&m_renderer, nullptr);
    // The pixel size is a divisor below, and it is available once the state has been initialised
    // with the renderer.
    ASSERT_GT(m_state->GetPixelSize(12), 0.0f);
    struct Case {
        int zoom;
        double opacity;
        int pixelLevel; // -1: no outline
    };
    // Zooms 14 and 11 use their own pixel size. Zooms 10 and 9 use that of level 12, the level of
    // the tile, so the band has the same width in both.
    const Case cases[] = {{14, 1.0, 14}, {11, 1.0, 11}, {10, 1.0, 12}, {9, 1.0, 12}, {14, 0.5, -1}};
    double perPixel = 0.0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << ", opacity " << k.opacity);
        Make({{1, 1, -1, 0xFF336699, k.opacity, 0xFF000000}}, k.zoom);
        CVBOAreas& c = Component();
        ASSERT_TRUE(c.BuildBuffers());
        ASSERT_TRUE(c.m_pPrimitiveOutlines) << "the style asks for outlines";
        if (k.pixelLevel < 0) {
            // The outline buffer exists because the style names an outline colour; the opacity of
            // 0.5 then leaves it without content.
            EXPECT_FALSE(c.m_pPrimitiveOutlines->IsSetup()) << "a translucent fill gets none";
            continue;
        }
        ASSERT_TRUE(c.m_pPrimitiveOutlines->IsSetup());
        const auto fill = Extent(*c.m_vPrimitivePolygons[0]);
        const auto band = Extent(*c.m_pPrimitiveOutlines);
        // The band reaches beyond the fill in proportion to its width, 2 pixels of the pixel size.
        const double p = m_state->GetPixelSize(k.pixelLevel);
        // The difference of the two extents counts the overhang on the left and on the right
        // together.
        const double beyond = (band.second - band.first) - (fill.second - fill.first);
        // The first case fixes the overhang per unit of pixel size and the later ones must match
        // it within 2 percent. This checks that the width follows the chosen level without relying
        // on the shape of the corners.
        if (perPixel == 0.0)
            perPixel = beyond / p;
        EXPECT_NEAR(beyond / p, perPixel, 0.02 * perPixel);
        // Colour word: opacity 255 in the high byte over the outline colour's RGB.
        uint32 word;
        // The colour sits in the third float as a bit pattern. Copying the bytes reads it
        // unchanged, where a conversion from float would give another number.
        std::memcpy(&word, c.m_pPrimitiveOutlines->GetVertices() + 2, 4);
        EXPECT_EQ(word, 0xFF000000u);
    }
}

// Colour words of a polyline buffer's mesh.
std::vector<uint32> MeshColours(const PrimitiveBufferPolyLine& b, bool outer)
{
    // Lists each colour once, in the order of first use, so a mesh of one colour gives one entry
    // whatever its number of vertices, and an empty mesh gives none.
    std::vector<uint32> out;
    for (unsigned i = 0; i < b.GetFloatsUsed(outer); i += PrimitiveBufferPolyLine::kFloatsPerVertex) {
        uint32 word;
        std::memcpy(&word, b.GetVertices(outer) + i + 2, 4);
        if (std::find(out.begin(), out.end(), word) == out.end())
            out.push_back(word);
    }
    return out;
}

TEST_F(AreasLayerTest, ALineWithoutBorderDrawsItsFillAsTheOuterMesh)
{
    mapwriter::TAreasSectionDesc section;
    section.polylines = {AreaRecord(1, Path(4))};
    Serve(section);
    struct Case {
        const char* name;
        double width, border;
        std::vector<uint32> outer, inner;
        double opacity = -1; // 24, 0..1
    };
    // Without a border the outer mesh takes over the fill colour and the inner one stays empty.
    // With both widths 0 the buffer is still planned, so one polyline buffer exists with two empty
    // meshes. The opacity of 1e10 must end as 0xFF in the high byte and not wrap round.
    const Case cases[] = {
        {"inner 3, outer 0: swapped", 3.0, -1, {0xFF112233u}, {}},
        {"both 0: not drawn", 0.0, -1, {}, {}},
        {"inner 3, border 1: both", 3.0, 1.0, {0xFF445566u}, {0xFF112233u}},
        {"opacity far out of range: saturated", 3.0, 1.0, {0xFF445566u}, {0xFF112233u}, 1e10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Make({{1, 1, -1, -1, k.opacity, -1, -1, 0xFF112233, 0xFF445566, k.width, k.border}});
        CVBOAreas& c = Component();
        ASSERT_TRUE(c.BuildBuffers());
        ASSERT_EQ(c.m_vPrimitivePolyLines.size(), 1u);
        EXPECT_EQ(MeshColours(*c.m_vPrimitivePolyLines[0], true), k.outer);
        EXPECT_EQ(MeshColours(*c.m_vPrimitivePolyLines[0], false), k.inner);
    }
}

// A zoom's line widths are the style's, times the level altitudes of the view's factor only above
// zoom 10, whatever factor another line record published last: read as they stood, one zoom's
// borders grew hundreds of times wider once its entry was filled again.
TEST_F(AreasLayerTest, LineWidthsOfAZoomDoNotDependOnTheLastPublishedAltitudes)
{
    // The factor of the view's globe is the one the widths must follow; the factors published in
    // the loop are chosen to differ from it.
    const float f = m_globe->GetReferenceAltitudeFactor();
    const struct {
        int zoom;
        float scale;
    } cases[] = {{3, 1.0f},
                 {10, 1.0f},
                 {14, PrimitiveDataPolyLine::GetLevelAltitude(f, 3) / 2500.0f + 1.0f},
                 {17, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        // Init publishes this record's factor for all line records. Doing it before Make puts a
        // foreign factor in place for the very first fill of the cache.
        PrimitiveDataPolyLine(4.0f * f).Init();
        Make({{1, 1, -1, -1, -1, -1, -1, 0xFF112233, 0xFF445566, 3.0, 1.0}}, c.zoom);
        TLineProperties first, again;
        TPolygonProperties polygon;
        ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[0], c.zoom, first, polygon));
        // At scale 1 the fill is 3 x 1.11229 = 3.33687 wide and the total is (3 + 2 x 1) x 1.11229
        // = 5.56145. The product is formed in float and then widened, because the comparison is
        // exact.
        EXPECT_EQ(first.m_width, double(3.0f * c.scale * 1.11229f));
        EXPECT_EQ(first.m_totalWidth, double(5.0f * c.scale * 1.11229f)) << "twice the border and the fill";

        for (float other : {1.0f, 2.0f, 8.0f * f})
            PrimitiveDataPolyLine(other).Init();
        // The entry has to be dropped first, or the second reading would return the cached widths
        // and show nothing about the newly published factors.
        m_layer->CleanCachedLayerProperties();
        m_layer->UpdateLayerDataFromStyle();
        ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[0], c.zoom, again, polygon));
        EXPECT_EQ(again.m_width, first.m_width);
        EXPECT_EQ(again.m_totalWidth, first.m_totalWidth);
    }
}

TEST_F(AreasLayerTest, FallbackWindowIsTheTilesSquareInTheParentAndUploadsOnce)
{
    Make({});
    pz::shared_ptr<IGraphicComponent> child, parent;
    // Two levels lie between 14 and 12, so the parent is divided into 4 x 4 squares. Tile (5, 2)
    // lies in parent (1, 0) at column 5 - 4 = 1 and row 2 - 0 = 2, which gives 0.25 to 0.5 across
    // and 0.5 to 0.75 up the window.
    const uint64 childId = TTileIdOps64::BuildID64(5, 2, 14);
    m_layer->CreateEmptyComponent(child, childId);
    m_layer->CreateEmptyComponent(parent, TTileIdOps64::BuildID64(1, 0, 12));
    child->m_tileId = childId;
    parent->m_tileId = TTileIdOps64::BuildID64(1, 0, 12);
    // The child has no tile data of its own, so its upload goes by the parent's tile id, and that
    // is why both ids are set before the call.
    child->m_parent = parent;
    CVBOAreas& c = static_cast<CVBOAreas&>(*child);
    EXPECT_TRUE(c.UploadBuffers()) << "the first fallback upload";
    EXPECT_EQ(c.m_texCoordinate, pz::Envelope<float>(0.25f, 0.5f, 0.5f, 0.75f, false));
    // Once the window is in place further uploads report no work, until a release clears that
    // state.
    EXPECT_FALSE(c.UploadBuffers());
    EXPECT_FALSE(c.UploadBuffers());
    c.Release(false);
    EXPECT_TRUE(c.UploadBuffers()) << "again after a release";

    // A fallback deeper than the tile: reported, no window.
    qortest::ScopedCaptureLog log;
    // The level difference is now 14 - 16 = -2, for which no square can be computed. The window of
    // the earlier upload must not survive, so it is expected to be empty.
    parent->m_tileId = TTileIdOps64::BuildID64(40, 16, 16);
    c.UploadBuffers();
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("lvlDiff >= 0"), std::string::npos);
    EXPECT_TRUE(c.m_texCoordinate.IsEmpty());
}

TEST_F(AreasLayerTest, CachesHoldBothRecordsPerZoomAndOneTexturePerIcon)
{
    const std::string icons = PatternIcons() + ", {\"1:uint32\": 8, \"59:binary\": \"02414243\"}";
    // Styles 1 and 2 share icon 7, style 3 names icon 8, which gives no texture, and style 4
    // starts at zoom 15, above the 14 used here. One texture is made for the four.
    Make({{1, 1, -1, 0xFF102030, 0.5, -1, -1, -1, -1, -1, -1, -1, 7},
          {2, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7},
          {3, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8},
          {4, 4, 15}},
         14, icons);
    EXPECT_EQ(m_renderer.made, 1) << "one texture per icon";
    TLineProperties line;
    TPolygonProperties polygon;
    ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[0], 14, line, polygon));
    EXPECT_EQ(polygon.m_fillColor, 0xFF102030u);
    EXPECT_EQ(polygon.m_fillOpacity, 128.0) << "0.5 x 255 rounded up";
    EXPECT_EQ(polygon.m_textureId, 101);
    EXPECT_EQ(line.m_textureId, 101) << "both records name the pattern";
    ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[1], 14, line, polygon));
    EXPECT_EQ(polygon.m_textureId, 101);
    ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[2], 14, line, polygon));
    EXPECT_EQ(polygon.m_textureId, -1) << "no valid icon";
    EXPECT_FALSE(m_layer->GetCachedProperties(m_styles[3], 14, line, polygon)) << "value 52 above the zoom";
    // The update fills the entry of the state's zoom, 14; asking for 13 finds nothing and does not
    // compute it on demand.
    EXPECT_FALSE(m_layer->GetCachedProperties(m_styles[0], 13, line, polygon));

    // Cleaning drops the property records but keeps the textures, so refilling the cache finds 101
    // again and makes no second one.
    m_layer->CleanCachedLayerProperties();
    EXPECT_FALSE(m_layer->GetCachedProperties(m_styles[0], 14, line, polygon));
    m_layer->UpdateLayerDataFromStyle();
    EXPECT_EQ(m_renderer.made, 1) << "the texture is kept";

    // After a context reset the texture ids no longer mean anything, so the records that hold them
    // go too and the next update makes texture 102.
    m_layer->ContextReset();
    EXPECT_FALSE(m_layer->GetCachedProperties(m_styles[0], 14, line, polygon)) << "the entry named a dead texture";
    m_layer->UpdateLayerDataFromStyle();
    ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[0], 14, line, polygon));
    EXPECT_EQ(polygon.m_textureId, 102) << "made again";
    // Destroying the layer hands back the textures it still owns. 101 was forgotten at the context
    // reset without a call to the renderer, so 102 is the single deletion.
    m_layer.reset();
    EXPECT_EQ(m_renderer.deleted, std::vector<uint32>{102}) << "the live texture is deleted, the dead one not";
}

// A pattern whose icon has no bytes at the first update of a zoom is resolved at a later update
// of the same zoom, once the view's icon data holds it.
TEST_F(AreasLayerTest, PatternOfACachedZoomIsResolvedOnceItsIconArrives)
{
    Make({{1, 1, -1, 0xFF102030, -1, -1, -1, -1, -1, -1, -1, -1, 7}}, 14, PatternIcons());
    const pz::shared_ptr<IconData> icons = m_state->GetIconDataContainer();
    // Make has already made texture 101. The reset forgets it, so the next update has to look for
    // the icon again, this time without icon data.
    m_layer->ContextReset();
    m_state->GetIconDataContainer() = pz::shared_ptr<IconData>();
    m_layer->UpdateLayerDataFromStyle();
    TLineProperties line;
    TPolygonProperties polygon;
    ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[0], 14, line, polygon));
    EXPECT_EQ(polygon.m_textureId, -1) << "no icon bytes yet";

    m_state->GetIconDataContainer() = icons;
    // The zoom already has its record, with texture -1. The update must still retry the missing
    // pattern and not pass over the entry because it exists.
    m_layer->UpdateLayerDataFromStyle();
    ASSERT_TRUE(m_layer->GetCachedProperties(m_styles[0], 14, line, polygon));
    EXPECT_EQ(polygon.m_textureId, 102);
    EXPECT_EQ(line.m_textureId, 102);
    // The two textures are 101 from Make and 102 from the retry; the update without icon data made
    // none, and the line and polygon records share 102.
    EXPECT_EQ(m_renderer.made, 2);
}

using AreasLayer = qortest::PlatformTest;

TEST_F(AreasLayer, TypeAndLabelCollector)
{
    // The layer's type and selectability are fixed answers that need none of the objects, so null
    // will do for every argument.
    CLayerAreas layer(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(layer.GetLayerType(), 1);
    EXPECT_FALSE(layer.IsSelectable());
    pz::shared_ptr<AreasLabelCollector> collector = CLayerAreas::ProduceLabelsCollector();
    ASSERT_TRUE(collector);
    // The first collector is still held while the second is made, so the two cannot share an
    // address and unequal pointers prove separate objects.
    EXPECT_NE(collector, CLayerAreas::ProduceLabelsCollector()) << "one per view";
}

} // namespace AreasLayer_test
