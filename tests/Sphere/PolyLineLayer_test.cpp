// The polyline layer: its one buffer per tile, the texture coordinates per line width, the
// neighbours each pass visits, the fallback windows, the style cache and the context loss, over a
// renderer that records what it is asked.
#include <Sphere/Layers/PolyLineLayer.h>

#include "../../Src/Sphere/Src/PolyLineComponent.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/IconData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/CaptureLog.h>
#include <support/FakeRenderer.h>
#include <support/GenericTilesTestSupport.h>
#include <support/GlobeRenderRecorder.h>
#include <support/MapSchemeFixture.h>
#include <support/LineStyleSupport.h>
#include <support/MapTextureScheme.h>
#include <support/StyleTreeSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace PolyLineLayer_test {

using qttools::TTileIdOps64;
using qortest::ListPolygon;
using qortest::ListPolylineTile;

class CountingRenderer : public qortest::FakeRenderer {
public:
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& matrix) override
    {
        if (type == 1)
            windows.push_back(matrix);
    }
    bool PushMatrix(TMatrixType) override { return true; }
    void PopMatrix(TMatrixType) override {}
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen*) override
    {
        made.push_back({param.width, param.height});
        return uint32(100 + made.size());
    }
    // The line-pattern atlas's texture.
    uint32 LoadTexture(const TTextureParam&, const void**) override { return 500; }
    bool DeleteTexture(uint32 texture) override
    {
        deleted.push_back(texture);
        return true;
    }
    void RegisterObserver(renderer::IRenderingListener* l) override { observers.push_back(l); }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        observers.erase(std::remove(observers.begin(), observers.end(), l), observers.end());
    }
    // What the renderer does when its context is lost.
    void LoseContext()
    {
        for (renderer::IRenderingListener* l : std::vector<renderer::IRenderingListener*>(observers))
            l->ContextReset();
    }
    std::vector<renderer::IRenderingListener*> observers;
    std::vector<pz::Mat4<float>> windows; // one per tile drawn
    std::vector<uint32> deleted;
    std::vector<std::pair<int, int>> made;
};

// Per item (keyed by its first vertex's x): widths, opacity and the other settings.
class LinesCustomization : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA("lines"); }
    int GetDataType() const override { return 2; }
    void PrepareRendering(renderer::IRenderer*) const override { ++prepared; }
    void UpdateProperties(const dp::ITileObject& item, unsigned, TProperties& properties) const override
    {
        auto& line = static_cast<const dp::CPolylineDataProvider::CPolylineTile::CPolyline&>(item);
        const auto found = looks.find(line.GetVertices()[0].x);
        if (found != looks.end())
            static_cast<TLineProperties&>(properties) = found->second;
    }
    std::map<int, TLineProperties> looks;
    mutable int prepared = 0;
};

TLineProperties Look(double outer, double inner)
{
    TLineProperties p;
    p.m_totalWidth = outer;
    p.m_width = inner;
    p.m_color = 0x112233;
    p.m_borderColor = 0x445566;
    return p;
}

ListPolygon Line(int x0, int count = 3)
{
    std::vector<pz::Vec2<int>> v;
    for (int i = 0; i < count; ++i)
        v.emplace_back(x0 + 100 * i, 500 + 30 * i);
    return ListPolygon(v);
}

class PolyLineLayerTest : public qortest::MapSchemeFixture {
protected:
    void SetUp() override
    {
        qortest::MapSchemeFixture::SetUp();
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        m_state->SetMapZoomRange(14);
        m_layer.reset(new CLayerPolyline(nullptr, &m_renderer, m_state.get(), nullptr, nullptr, m_custom, nullptr));
    }
    void TearDown() override
    {
        m_kept.clear();
        m_layer.reset();
        m_state.reset();
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        m_atlas.reset();
        m_pScheme.reset();
        qortest::MapSchemeFixture::TearDown();
    }
    CVBOPolyLine& Component(uint32 column, uint32 row, uint32 level, std::vector<ListPolygon>* items)
    {
        pz::shared_ptr<IGraphicComponent> out;
        const uint64 id = TTileIdOps64::BuildID64(column, row, level);
        m_layer->CreateEmptyComponent(out, id);
        EXPECT_TRUE(out);
        out->m_tileId = id;
        if (items)
            out->m_tile = pz::make_shared<ListPolylineTile>(*items);
        static_cast<CVBOPolyLine&>(*out).m_pMarginPointsCreator = &m_margins;
        m_kept.push_back(out);
        return static_cast<CVBOPolyLine&>(*out);
    }
    // A layer of these style containers (the first is the one read) and icons.
    void LoadStyle(const std::vector<qortest::TLayerStyle>& layers, const std::string& icons)
    {
        IStyleContainer* set = qortest::LoadStyleAt(qortest::StyleJson(layers, icons), m_holder, {5, 1, 8});
        ASSERT_NE(set, nullptr);
        m_styles.clear();
        for (const qortest::TLayerStyle& l : layers)
            m_styles.push_back(set->GetStyleAtId(l.id));
        m_state->GetIconDataContainer() = pz::make_shared<IconData>(m_holder->GetStyleAtId(0)->GetStyleAtId(98));
        m_layer.reset(new CLayerPolyline(nullptr, &m_renderer, m_state.get(), nullptr, nullptr, m_custom, &m_styles));
    }
    // The outer mesh's floats of a tile of these lines, built with the atlas.
    std::vector<float> OuterFloats(std::vector<ListPolygon> items, uint32 column)
    {
        CVBOPolyLine& c = Component(column, 7, 14, &items);
        if (!m_atlas) {
            m_pScheme = LoadInstance(qortest::MapTextureScheme::File({}));
            m_atlas.reset(new CMapTexture);
            m_atlas->PrepareMapTexture(&m_recorder, 0, 0, 0);
            m_atlas->SetScreenToWorldFactor(1.0f);
        }
        c.m_pMapTexture = m_atlas.get();
        EXPECT_TRUE(c.Build());
        const float* f = c.m_pLineBuffer->GetVertices(true);
        return std::vector<float>(f, f + c.m_pLineBuffer->GetFloatsUsed(true));
    }

    CountingRenderer m_renderer;
    LinesCustomization m_custom;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pScheme;
    qortest::GlobeRenderRecorder m_recorder;
    std::unique_ptr<CMapTexture> m_atlas;
    CMarginPointsCreator m_margins;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerPolyline> m_layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> m_kept;
};

TEST_F(PolyLineLayerTest, OneBufferPerTileSetUpByTheFirstDrawableItem)
{
    m_custom.looks[1000] = Look(4, 2);
    m_custom.looks[1000].m_gap = 3;
    m_custom.looks[2000] = Look(4, 2);
    std::vector<ListPolygon> items{Line(10, 1), Line(1000, 3), Line(20, 1), Line(2000, 4)};
    CVBOPolyLine& c = Component(3, 3, 14, &items);
    ASSERT_TRUE(c.Build());
    ASSERT_TRUE(c.m_pLineBuffer);
    EXPECT_TRUE(c.m_pLineBuffer->IsSetup());
    EXPECT_TRUE(c.m_pLineBuffer->GetGapAndDash()) << "the first item's gap";
    EXPECT_GT(c.m_pLineBuffer->GetFloatsUsed(true), 0u);
    EXPECT_FALSE(c.Build()) << "built once until a release";
    c.Release(false);
    EXPECT_FALSE(c.m_pLineBuffer);
    EXPECT_TRUE(c.Build());

    // No item of two vertices: a buffer never set up, that draws nothing and is not built again.
    std::vector<ListPolygon> shortOnes{Line(10, 1), ListPolygon({})};
    CVBOPolyLine& e = Component(4, 3, 14, &shortOnes);
    ASSERT_TRUE(e.Build());
    ASSERT_TRUE(e.m_pLineBuffer);
    EXPECT_FALSE(e.m_pLineBuffer->IsSetup());
    EXPECT_FALSE(e.Build());
    CVBOPolyLine& none = Component(5, 3, 14, nullptr);
    EXPECT_FALSE(none.Build()) << "no tile";
}

TEST_F(PolyLineLayerTest, WidthsAndOpacityDecideWhatIsDrawn)
{
    struct TCase {
        double outer, inner, opacity;
        bool drawn;
        unsigned outerColour; // of the outer mesh's first vertex
    } cases[] = {
        {0, 3, 255.0, true, 0xFF112233u}, // one band in the inner colour
        {0, 0, 255.0, false, 0},
        {6, 2, 127.9, true, 0x7F445566u}, // alpha truncated
        {6, 2, 1e12, true, 0xFF445566u},  // far out of range: saturated
    };
    uint32 column = 1;
    for (const TCase& t : cases) {
        m_custom.looks[1000] = Look(t.outer, t.inner);
        m_custom.looks[1000].m_opacity = t.opacity;
        std::vector<ListPolygon> items{Line(1000)};
        CVBOPolyLine& c = Component(column++, 9, 14, &items);
        ASSERT_TRUE(c.Build());
        const unsigned used = c.m_pLineBuffer->GetFloatsUsed(true);
        EXPECT_EQ(used > 0, t.drawn) << t.outer << " " << t.inner;
        if (used > 0) {
            uint32 colour;
            std::memcpy(&colour, &c.m_pLineBuffer->GetVertices(true)[2], 4);
            EXPECT_EQ(colour, t.outerColour) << t.outer << " " << t.inner;
        }
    }
}

// Texture and blur are settings of the whole buffer: the last item that sets them wins, an item
// that sets neither changes nothing; a dash alone marks gap-and-dash as a gap does.
TEST_F(PolyLineLayerTest, LastItemSettingTextureOrBlurWins)
{
    m_custom.looks[1000] = Look(4, 2);
    m_custom.looks[1000].m_textureId = 55;
    m_custom.looks[1000].m_dash = 2;
    m_custom.looks[2000] = Look(4, 2);
    m_custom.looks[2000].m_textureId = 66;
    m_custom.looks[3000] = Look(4, 2);
    m_custom.looks[3000].m_value52 = 0.5;
    std::vector<ListPolygon> items{Line(1000), Line(2000), Line(3000), Line(4000)};
    CVBOPolyLine& c = Component(3, 3, 14, &items);
    ASSERT_TRUE(c.Build());
    EXPECT_EQ(c.m_pLineBuffer->GetTextureId(), 66u);
    EXPECT_TRUE(c.m_pLineBuffer->GetBlur());
    EXPECT_TRUE(c.m_pLineBuffer->GetGapAndDash()) << "the first item's dash";
}

// The twin copies stand diagonally off the line: the first by inner width x spacing toward the
// origin, the second by outer width x spacing away from it. A straight line's band is symmetric
// about its middle, so the mean of a copy's vertices is the shifted middle, within half the grid
// of 64 map units on which the band's points lie; a spacing of 64 keeps the shifts far apart.
TEST_F(PolyLineLayerTest, TwinCopiesShiftByTheirWidthsTimesTheSpacing)
{
    // The mean of the vertices of [from, to) of a tile's outer mesh, in map units.
    const auto meanOf = [](const CVBOPolyLine& c, size_t from, size_t to) {
        const float* f = c.m_pLineBuffer->GetVertices(true);
        double x = 0, y = 0;
        const size_t n = (to - from) / PrimitiveBufferPolyLine::kFloatsPerVertex;
        for (size_t i = from; i < to; i += PrimitiveBufferPolyLine::kFloatsPerVertex) {
            x += f[i];
            y += f[i + 1];
        }
        return std::make_pair(x / double(n) + c.m_envelope.left, y / double(n) + c.m_envelope.top);
    };
    std::vector<ListPolygon> items{Line(1000)};
    m_custom.looks[1000] = Look(6, 2);
    CVBOPolyLine& single = Component(1, 7, 14, &items);
    ASSERT_TRUE(single.Build());
    const size_t n = single.m_pLineBuffer->GetFloatsUsed(true);
    ASSERT_GT(n, 0u);
    const auto middle = meanOf(single, 0, n);

    m_custom.looks[1000].m_twinSpacing = 64;
    CVBOPolyLine& twin = Component(2, 7, 14, &items);
    ASSERT_TRUE(twin.Build());
    ASSERT_EQ(twin.m_pLineBuffer->GetFloatsUsed(true), 2 * n) << "two copies of the same band layout";
    const auto a = meanOf(twin, 0, n);
    const auto b = meanOf(twin, n, 2 * n);
    EXPECT_NEAR(a.first - middle.first, -2 * 64, 32.0);
    EXPECT_NEAR(a.second - middle.second, -2 * 64, 32.0);
    EXPECT_NEAR(b.first - middle.first, 6 * 64, 32.0);
    EXPECT_NEAR(b.second - middle.second, 6 * 64, 32.0);

    m_custom.looks[1000].m_width = 0;
    CVBOPolyLine& none = Component(3, 7, 14, &items);
    ASSERT_TRUE(none.Build());
    EXPECT_EQ(none.m_pLineBuffer->GetFloatsUsed(true), 0u) << "no inner width: the twin item adds nothing";
}

// Each width pair has its own atlas column: a line after one of another width is built exactly as
// it is alone.
TEST_F(PolyLineLayerTest, TextureCoordinatesFollowEachLinesWidths)
{
    m_custom.looks[1000] = Look(2, 1);
    m_custom.looks[3000] = Look(12, 6);
    const std::vector<float> narrow = OuterFloats({Line(1000)}, 1);
    const std::vector<float> wide = OuterFloats({Line(3000)}, 2);
    ASSERT_FALSE(narrow.empty());
    ASSERT_EQ(narrow.size(), wide.size());
    bool differ = false;
    for (size_t i = 0; i < wide.size(); i += PrimitiveBufferPolyLine::kFloatsPerVertex)
        differ = differ || narrow[i + 3] != wide[i + 3] || narrow[i + 4] != wide[i + 4];
    ASSERT_TRUE(differ) << "the two widths take two atlas columns";
    const std::vector<float> both = OuterFloats({Line(1000), Line(3000)}, 3);
    ASSERT_EQ(both.size(), narrow.size() + wide.size());
    const std::vector<float> tail(both.begin() + long(narrow.size()), both.end());
    // u and v are words 3 and 4 of each vertex.
    for (size_t i = 0; i < wide.size(); i += PrimitiveBufferPolyLine::kFloatsPerVertex) {
        EXPECT_FLOAT_EQ(tail[i + 3], wide[i + 3]) << i;
        EXPECT_FLOAT_EQ(tail[i + 4], wide[i + 4]) << i;
    }
}

TEST_F(PolyLineLayerTest, NeighboursDrawnByColumnRowAndDataLevel)
{
    std::vector<ListPolygon> items{Line(1000)};
    struct TCase {
        uint32 x, y;
        size_t draws; // per pass: the tile and its neighbours that have data of its level
    } cases[] = {
        {0, 5, 1},          // column 0: only its own lines
        {3, 0, 1 + 3},      // row 0: left, right, bottom
        {3, 5, 1 + 4},
        {(1u << 14) - 1, 5, 1 + 3}, // the last column has no right neighbour
    };
    for (const TCase& t : cases) {
        m_kept.clear();
        m_layer->m_pStash->CleanUnusedComponents();
        CVBOPolyLine& own = Component(t.x, t.y, 14, &items);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if ((dx == 0) != (dy == 0) && int64(t.x) + dx >= 0 && int64(t.y) + dy >= 0 &&
                    int64(t.x) + dx < (1 << 14))
                    Component(uint32(int64(t.x) + dx), uint32(int64(t.y) + dy), 14, &items);
        m_renderer.windows.clear();
        m_layer->RenderToTexture(256, m_kept[0], nullptr, nullptr);
        EXPECT_EQ(m_renderer.windows.size(), 2 * t.draws) << t.x << "," << t.y;
        (void)own;
    }

    // A neighbour drawing through a coarser fallback shows data of another level: not drawn.
    m_kept.clear();
    m_layer->m_pStash->CleanUnusedComponents();
    Component(3, 5, 14, &items);
    CVBOPolyLine& parent = Component(1, 2, 13, &items);
    CVBOPolyLine& left = Component(2, 5, 14, nullptr);
    left.m_parent = m_kept[1];
    (void)parent;
    m_renderer.windows.clear();
    m_layer->RenderOutersToTexture(m_kept[0], nullptr);
    EXPECT_EQ(m_renderer.windows.size(), 1u);
}

TEST_F(PolyLineLayerTest, FetchingAnAbsentNeighbourLeavesAnEntryTheCleanupErases)
{
    std::vector<ListPolygon> items{Line(1000)};
    Component(3, 5, 14, &items);
    const auto& entries = m_layer->m_pStash->GetComponents();
    const uint64 right = TTileIdOps64::BuildID64(4, 5, 14);
    EXPECT_EQ(entries.count(right), 0u);
    m_layer->RenderOutersToTexture(m_kept[0], nullptr);
    ASSERT_EQ(entries.count(right), 1u) << "the fetch leaves an entry";
    EXPECT_FALSE(entries.find(right)->second);
    m_layer->m_pStash->CleanUnusedComponents();
    EXPECT_EQ(entries.count(right), 0u);
    EXPECT_EQ(entries.size(), 1u) << "the held tile stays";
}

// New data in a zone also reaches the tiles across an edge as far as the bands drawn reach over
// it: a line 50 map units above a tile's bottom edge, of outer width 4 (its band 128 units to
// each side), reaches the tile below when it changes; not the tiles two rows down, two columns
// away or above.
TEST_F(PolyLineLayerTest, ZoneDataReachesTheTilesTheLinesWidthCovers)
{
    pz::Envelope<int> own;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TTileIdOps64::BuildID64(3, 5, 14), own);
    const int y = own.bottom - 50;
    const pz::Envelope<int> zone(own.left + 100, y, own.left + 300, y, false);
    struct TTile {
        uint32 x, y;
        bool reached;
    };
    const TTile tiles[] = {{3, 5, true}, {3, 6, true}, {3, 7, false}, {5, 5, false}, {3, 4, false}};
    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "after the line is drawn" : "before any line is drawn");
        m_kept.clear();
        m_layer.reset(new CLayerPolyline(nullptr, &m_renderer, m_state.get(), nullptr, nullptr, m_custom, nullptr));
        m_custom.looks[own.left + 100] = Look(4, 2);
        std::vector<ListPolygon> items{ListPolygon({{own.left + 100, y}, {own.left + 300, y}})};
        if (drawn) {
            ASSERT_TRUE(Component(3, 5, 14, &items).Build());
        }
        for (const TTile& t : tiles)
            Component(t.x, t.y, 14, nullptr).m_bBuffersRequested = true;
        m_layer->m_pStash->OnNewZoneData(zone, false, true);
        for (size_t i = 0; i < std::size(tiles); ++i) {
            const bool released = !m_kept[m_kept.size() - std::size(tiles) + i]->m_bBuffersRequested;
            // Before any line is drawn, no width is known: only the tile the zone touches.
            const bool expected = drawn ? tiles[i].reached : tiles[i].x == 3 && tiles[i].y == 5;
            EXPECT_EQ(released, expected) << tiles[i].x << "," << tiles[i].y;
        }
    }
}

// Every buffer sets its own translation, (0, 0) included, in both passes.
TEST_F(PolyLineLayerTest, AnUntranslatedBufferAfterAnOffsetOneDrawsUntranslated)
{
    PrimitivesRenderer primitives;
    m_layer->m_pPrimitivesRenderer = &primitives;
    auto* lines = static_cast<PrimitivePolyLineRenderer*>(primitives.GetSpecificPrimitiveRenderer(1));
    m_custom.looks[1000] = Look(4, 2);
    m_custom.looks[1000].m_value55 = 5;
    m_custom.looks[1000].m_value56 = -7;
    m_custom.looks[2000] = Look(4, 2);
    std::vector<ListPolygon> shifted{Line(1000)}, plain{Line(2000)};
    CVBOPolyLine& a = Component(3, 3, 14, &shifted);
    CVBOPolyLine& b = Component(4, 3, 14, &plain);
    ASSERT_TRUE(a.Build());
    ASSERT_TRUE(b.Build());
    for (int pass : {0, 1}) {
        a.Render(pass);
        EXPECT_FLOAT_EQ(lines->GetTranslateValue().x, 5.0f) << pass;
        EXPECT_FLOAT_EQ(lines->GetTranslateValue().y, -7.0f) << pass;
        EXPECT_EQ(lines->GetPolyLineType(), pass == 0 ? ePolyLineOuter : ePolyLineInner);
        b.Render(pass);
        EXPECT_FLOAT_EQ(lines->GetTranslateValue().x, 0.0f) << pass;
        EXPECT_FLOAT_EQ(lines->GetTranslateValue().y, 0.0f) << pass;
    }
    m_layer->m_pPrimitivesRenderer = nullptr;
}

// Each buffer's draw prepares the atlas for that buffer's cap value: with only the square-cap
// image in the scheme, a buffer of cap 1 makes the atlas, one of cap 0 finds no image for it.
TEST_F(PolyLineLayerTest, TheAtlasIsPreparedForTheBuffersCap)
{
    m_pScheme = LoadInstance(qortest::MapTextureScheme::File({"links_round_caps", "links_no_caps"}));
    PrimitivesRenderer primitives;
    m_layer->m_pPrimitivesRenderer = &primitives;
    std::vector<ListPolygon> items{Line(1000)};
    for (int cap : {0, 1}) {
        CMapTexture atlas;
        atlas.SetScreenToWorldFactor(1.0f);
        MapOperations operations;
        operations.Init(&atlas, &m_margins, nullptr);
        m_layer->m_pMapOperations = &operations;
        m_custom.looks[1000] = Look(4, 2);
        m_custom.looks[1000].m_cap = cap;
        CVBOPolyLine& c = Component(uint32(3 + cap), 3, 14, &items);
        ASSERT_TRUE(c.Build());
        EXPECT_EQ(c.m_pLineBuffer->GetCapValue(), cap);
        c.Render(1);
        float vStart = 0, vEnd = 0, uStart = 0, uEnd = 0;
        atlas.GetLinksTextureCoordinates(12, vStart, vEnd, uStart, uEnd, false, 0.0f);
        EXPECT_EQ(uEnd != 0.0f, cap == 1) << cap;
        m_layer->m_pMapOperations = nullptr;
        c.Release(false);
    }
    m_layer->m_pPrimitivesRenderer = nullptr;
}

TEST_F(PolyLineLayerTest, FallbackWindowOfATileTwoLevelsBelow)
{
    std::vector<ListPolygon> items{Line(1000)};
    Component(1, 0, 12, &items);
    CVBOPolyLine& c = Component(5, 2, 14, nullptr);
    c.m_parent = m_kept[0];
    EXPECT_FALSE(c.UploadBuffer());
    EXPECT_FLOAT_EQ(c.m_textureWindow.left, 0.25f);
    EXPECT_FLOAT_EQ(c.m_textureWindow.top, 0.5f);
    EXPECT_FLOAT_EQ(c.m_textureWindow.right, 0.5f);
    EXPECT_FLOAT_EQ(c.m_textureWindow.bottom, 0.75f);

    // A fallback deeper than the tile is reported, and its tile drawn whole.
    CVBOPolyLine& shallow = Component(3, 3, 12, nullptr);
    shallow.m_parent = m_kept[0];
    m_kept[0]->m_tileId = TTileIdOps64::BuildID64(6, 6, 13);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(shallow.UploadBuffer());
    EXPECT_FALSE(log.Matching("lvlDiff >= 0").empty());
    EXPECT_EQ(shallow.m_textureWindow, pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));
}

TEST_F(PolyLineLayerTest, StyleOfTheFirstContainerFromValue52OnWithOneTexturePerIcon)
{
    const std::string icons = "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(100, 64) +
                              "\"}, {\"1:uint32\": 8, \"59:binary\": \"02414243\"}";
    LoadStyle({{3, 15, 7}, {4, -1, 8}}, icons);
    m_state->SetMapZoomRange(14);
    m_layer->UpdateLayerDataFromStyle();
    EXPECT_EQ(m_layer->GetCachedLevelCount(), 0u) << "below value 52";
    EXPECT_EQ(m_custom.prepared, 0);

    for (int zoom : {15, 16}) {
        m_state->SetMapZoomRange(zoom);
        m_layer->UpdateLayerDataFromStyle();
        TLineProperties p;
        ASSERT_TRUE(m_layer->GetLineProperties(zoom, p)) << zoom;
        EXPECT_EQ(p.m_textureId, 101) << zoom;
        EXPECT_GT(p.m_width, 0.0);
    }
    EXPECT_EQ(m_custom.prepared, 2);
    ASSERT_EQ(m_renderer.made.size(), 1u) << "two zooms, one icon, one texture";
    EXPECT_EQ(m_renderer.made[0], std::make_pair(128, 64));
    EXPECT_EQ(m_layer->GetCachedLevelCount(), 2u) << "one entry per zoom; the second container is not read";
}

TEST_F(PolyLineLayerTest, IconIdZeroKeepsTheTextureAndAnInvalidIconEndsTheUpdate)
{
    const std::string icons = "{\"1:uint32\": 8, \"59:binary\": \"02414243\"}";
    LoadStyle({{3, -1, 0}}, icons);
    m_layer->UpdateLayerDataFromStyle();
    TLineProperties p;
    ASSERT_TRUE(m_layer->GetLineProperties(14, p));
    EXPECT_EQ(p.m_textureId, -1);
    EXPECT_EQ(m_custom.prepared, 1);

    LoadStyle({{3, -1, 8}}, icons);
    m_custom.prepared = 0;
    m_layer->UpdateLayerDataFromStyle();
    EXPECT_EQ(m_custom.prepared, 0) << "an icon that is no image ends the update";
    EXPECT_TRUE(m_renderer.made.empty());
}

TEST_F(PolyLineLayerTest, WithoutStyleOnlyTheCustomizationIsPrepared)
{
    m_layer->UpdateLayerDataFromStyle();
    EXPECT_EQ(m_custom.prepared, 1);
    EXPECT_EQ(m_layer->GetCachedLevelCount(), 0u);
}

// After a lost context the pattern ids may name another owner's texture: the layer, told by the
// renderer, forgets them, makes its pattern again at the next update and deletes only that one.
TEST_F(PolyLineLayerTest, ContextLossForgetsThePatternTextures)
{
    LoadStyle({{3, -1, 7}}, "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(32, 32) + "\"}");
    m_layer->UpdateLayerDataFromStyle();
    ASSERT_EQ(m_renderer.made.size(), 1u);
    m_renderer.LoseContext();
    m_layer->UpdateLayerDataFromStyle();
    ASSERT_EQ(m_renderer.made.size(), 2u) << "made again after the loss";
    TLineProperties p;
    ASSERT_TRUE(m_layer->GetLineProperties(14, p));
    EXPECT_EQ(p.m_textureId, 102);
    m_layer.reset();
    EXPECT_EQ(m_renderer.deleted, std::vector<uint32>{102}) << "the id from before the loss is not deleted";
}

} // namespace PolyLineLayer_test
