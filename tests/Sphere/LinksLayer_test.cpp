// The road layer: its line-properties cache and pattern textures, the tile matrices and windows,
// and which neighbours each draw step visits, over a renderer that records what it is asked.
#include <Sphere/Layers/LinksLayer.h>

#include "../../Src/Sphere/Src/LinksComponent.h"

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/CCamera.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/CaptureLog.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeRenderer.h>
#include <support/NeutralView.h>
#include <support/PlatformFixture.h>
#include <support/LineStyleSupport.h>
#include <support/StyleTreeSupport.h>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace LinksLayer_test {

using qttools::TTileIdOps64;

// Records matrix loads, colours, textures made and deleted.
class RecordingRenderer : public qortest::FakeRenderer {
public:
    // What is kept of a texture request: its size and its two wrap modes as plain ints. The pixels
    // are not recorded.
    struct Texture {
        int width, height, wrapS, wrapT;
    };
    // Type 0 goes to matrix0, any other type to matrix1. PrepareTileMatrix loads one matrix of
    // each sort, so the length of matrix1 is the number of sources drawn, which is how the tests
    // below count draws.
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& matrix) override
    {
        (type == 0 ? matrix0 : matrix1).push_back(matrix);
    }
    bool PushMatrix(TMatrixType type) override
    {
        // The mask keeps the index inside the two counters. They are not reset between the cases
        // of a test, so pushes and pops are compared as running totals.
        ++pushes[type & 1];
        return true;
    }
    void PopMatrix(TMatrixType type) override { ++pops[type & 1]; }
    void SetColor(renderer::TColor colour) override { colours.push_back(colour.value); }
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen*) override
    {
        // The entry is added before the id is worked out, so the first texture is 101 and the
        // second 102. Clearing made restarts the ids at 101.
        made.push_back({param.width, param.height, int(param.wrapS), int(param.wrapT)});
        return uint32(100 + made.size());
    }
    bool DeleteTexture(uint32 texture) override
    {
        // Ids are written down in the order of the calls, so a test can tell a texture that was
        // deleted from one that was merely forgotten.
        deleted.push_back(texture);
        return true;
    }
    bool DeleteBuffer(uint32 buffer) override
    {
        deletedBuffers.push_back(buffer);
        return true;
    }
    std::vector<pz::Mat4<float>> matrix0, matrix1;
    std::vector<uint32> colours, deleted, deletedBuffers;
    std::vector<Texture> made;
    int pushes[2] = {0, 0}, pops[2] = {0, 0};
};

using qortest::PngIconHex;
using qortest::StyleJson;
using qortest::TLayerStyle;

// Holds what a road layer points at: the renderer, the view state, the style tree and the list of
// styles. The layer gets raw pointers to the first two and to the list, so they have to outlive
// it.
class LinksLayerTest : public qortest::PlatformTest {
protected:
    // Builds the style tree from JSON and a new layer over it. An empty layer list with no icons
    // is enough for the tests that look only at matrices and components.
    void Load(const std::vector<TLayerStyle>& layers, const std::string& icons, CSphere* globe = nullptr)
    {
        IStyleContainer* set = qortest::LoadStyleAt(StyleJson(layers, icons), m_holder, {5, 1, 8});
        ASSERT_NE(set, nullptr);
        m_styles.clear();
        // The styles stand in the order of the given layers, so the index taken by Props is the
        // position in that list, not the style's id. The pointers lead into the tree that m_holder
        // keeps alive.
        for (const TLayerStyle& l : layers)
            m_styles.push_back(set->GetStyleAtId(l.id));
        // The icons are put into the state before the layer is made and updated, because the layer
        // finds its pattern images through the state.
        m_state->GetIconDataContainer() = pz::make_shared<IconData>(m_holder->GetStyleAtId(0)->GetStyleAtId(98));
        m_layer.reset(new CLayerLinks(globe, &m_renderer, m_state.get(), nullptr, nullptr, &m_styles));
    }
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
    }
    // Teardown runs from user to used: the layer first, since its destructor still deletes
    // textures through the renderer, then the state, the style pointers and the tree they point
    // into. The platform goes last.
    void TearDown() override
    {
        m_layer.reset();
        m_state.reset();
        // Swapping with an empty vector gives the storage back as well; clear() would keep it
        // until the fixture is destroyed, after the platform has been torn down.
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        qortest::PlatformTest::TearDown();
    }
    TLineProperties Props(int index, int zoom)
    {
        TLineProperties out;
        // ASSERT cannot be used in a function that returns a value, so a missing entry is reported
        // here with its index and zoom, and the caller goes on with default properties.
        EXPECT_TRUE(m_layer->GetLineProperties(m_styles[size_t(index)], zoom, out)) << index << " at " << zoom;
        return out;
    }
    // Makes a component through the layer, so that the layer can find it again as a neighbour.
    // Without data m_tile stays empty, and the component can draw only through the m_parent a test
    // gives it.
    pz::shared_ptr<IGraphicComponent> Component(uint32 column, uint32 row, uint32 level, bool withData)
    {
        pz::shared_ptr<IGraphicComponent> out;
        const uint64 id = TTileIdOps64::BuildID64(column, row, level);
        m_layer->CreateEmptyComponent(out, id);
        EXPECT_TRUE(out);
        out->m_tileId = id;
        if (withData)
            out->m_tile = pz::make_shared<qortest::RecordingTile>(dp::TTileId(id));
        return out;
    }

    RecordingRenderer m_renderer;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerLinks> m_layer;
};

TEST_F(LinksLayerTest, CacheHoldsOneEntryPerContainerAndZoomAndOneTexturePerIcon)
{
    const std::string icons = "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(100, 64) +
                              "\"}, {\"1:uint32\": 8, \"59:binary\": \"02414243\"}";
    // Two containers share icon 7; 8 is no image; 9 has no bytes; the fifth starts at zoom 15; the
    // last one's 52 is above every zoom as an unsigned value (-1 as a signed one).
    Load({{3, -1, 7}, {4, -1, 7}, {5, -1, 8}, {6, -1, 9}, {10, 15, 7}, {11, -1, -1}, {12, 0xFFFFFFFFll, -1}}, icons);
    // The cache is filled for the zoom the state holds at the time of the update, so the zoom has
    // to be set first.
    m_state->SetMapZoomRange(14);
    m_layer->UpdateLayerDataFromStyle();

    // Styles 3 and 4 both name icon 7 and are visible at zoom 14, yet the renderer is asked once.
    ASSERT_EQ(m_renderer.made.size(), 1u) << "one texture per icon";
    EXPECT_EQ(m_renderer.made[0].width, 128) << "100 is not a power of two";
    EXPECT_EQ(m_renderer.made[0].height, 64);
    EXPECT_EQ(m_renderer.made[0].wrapS, 0);
    EXPECT_EQ(m_renderer.made[0].wrapT, 0);
    const int32 texture = Props(0, 14).m_textureId;
    // The first id the recording renderer hands out: 100 + 1.
    EXPECT_EQ(texture, 101);
    EXPECT_EQ(Props(1, 14).m_textureId, texture);
    EXPECT_EQ(Props(2, 14).m_textureId, -1) << "an invalid icon draws untextured";
    EXPECT_EQ(Props(3, 14).m_textureId, -1) << "an icon without bytes draws untextured";
    EXPECT_EQ(Props(5, 14).m_textureId, -1) << "no pattern";
    TLineProperties none;
    EXPECT_FALSE(m_layer->GetLineProperties(m_styles[4], 14, none)) << "value 52 above the zoom";
    EXPECT_FALSE(m_layer->GetLineProperties(m_styles[6], 14, none)) << "compared unsigned";
    EXPECT_GT(Props(0, 14).m_width, 0.0) << "the width was read and adjusted";
    {
        // The cache is returned by reference, so it is read under the layer's lock. The block ends
        // the lock before the next update.
        pz::ThreadSyncLock lock(m_layer->GetLock());
        const auto& cache = m_layer->GetLinePropertiesCache();
        // Seven styles were loaded; the one starting at 15 and the one starting at 0xFFFFFFFF are
        // left out at zoom 14, which leaves five.
        EXPECT_EQ(cache.size(), 5u);
        for (const auto& entry : cache)
            EXPECT_EQ(entry.second.size(), 1u);
    }

    // At 15 the fifth style becomes visible. It names icon 7 too, so it has to get the texture
    // made at zoom 14.
    m_state->SetMapZoomRange(15);
    m_layer->UpdateLayerDataFromStyle();
    EXPECT_EQ(Props(4, 15).m_textureId, texture) << "from 52 on, the known texture";
    EXPECT_EQ(m_renderer.made.size(), 1u);

    // Cleaned: every visible style is read again, no texture is made again.
    m_layer->CleanCachedLayerProperties();
    EXPECT_FALSE(m_layer->GetLineProperties(m_styles[0], 15, none));
    m_layer->UpdateLayerDataFromStyle();
    EXPECT_EQ(Props(0, 15).m_textureId, texture);
    EXPECT_EQ(Props(4, 15).m_textureId, texture);
    EXPECT_EQ(m_renderer.made.size(), 1u);
    // Cleaning drops the properties but keeps the icon's texture alive: had it been deleted, the
    // entries read again would name a dead id.
    EXPECT_TRUE(m_renderer.deleted.empty());
}

// The pattern icon is the one of the stops at the view's zoom; the widths are those of the style
// adjusted for the zoom with the globe's reference altitude factor.
TEST_F(LinksLayerTest, IconFollowsTheZoomStopsAndWidthsTheGlobesFactor)
{
    const std::string icons = "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(32, 16) +
                              "\"}, {\"1:uint32\": 8, \"59:binary\": \"" + qortest::PngIconHex(64, 64) + "\"}";
    // The layer keeps a pointer to this local globe, so the layer has to be destroyed before the
    // test body ends.
    CSphere globe(1);
    globe.SetReferenceAltitudeFactor(2.0f);
    Load({{3, -1, 7, 8}}, icons, &globe);
    TLineProperties raw;
    // The width as the style gives it, before any adjustment. It is read once at zoom 14 and used
    // for both cases, which needs a style whose width is the same at 14 and 16.
    ASSERT_TRUE(CLayerUtils::GetLineProperties(m_styles[0], raw, 14));
    ASSERT_GT(raw.m_width, 0.0);
    const struct {
        int zoom, width, height;
    } cases[] = {{14, 32, 16}, {16, 64, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        // Cleared so that the case can expect exactly one new texture. This also restarts the
        // recorder's ids at 101, so the ids of the two cases cannot be told apart and the test
        // asks only for one that is not -1.
        m_renderer.made.clear();
        m_state->SetMapZoomRange(c.zoom);
        m_layer->UpdateLayerDataFromStyle();
        ASSERT_EQ(m_renderer.made.size(), 1u);
        EXPECT_EQ(m_renderer.made[0].width, c.width);
        EXPECT_EQ(m_renderer.made[0].height, c.height);
        const TLineProperties p = Props(0, c.zoom);
        EXPECT_NE(p.m_textureId, -1);
        EXPECT_FLOAT_EQ(float(p.m_width),
                        PrimitiveDataPolyLine::GetAdjustedWidthExternal(c.zoom, float(raw.m_width), 2.0f));
        // Without this check a layer that ignored the globe and used a factor of 1 could pass
        // wherever both factors gave the same width.
        EXPECT_NE(float(p.m_width), PrimitiveDataPolyLine::GetAdjustedWidthExternal(c.zoom, float(raw.m_width), 1.0f))
            << "the factor counts";
    }
    m_layer.reset();
}

TEST_F(LinksLayerTest, ContextResetForgetsTexturesAndDestructionDeletesTheLiveOnes)
{
    Load({{3, -1, 7}}, "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(32, 32) + "\"}");
    m_state->SetMapZoomRange(14);
    m_layer->UpdateLayerDataFromStyle();
    ASSERT_EQ(Props(0, 14).m_textureId, 101);

    // A lost context takes its textures with it, so the layer must forget both the ids and the
    // cached entries that carry them.
    m_layer->ContextReset();
    TLineProperties none;
    EXPECT_FALSE(m_layer->GetLineProperties(m_styles[0], 14, none)) << "the entry named a dead texture";
    m_layer->UpdateLayerDataFromStyle();
    // The list of made textures was not cleared, so the second one gets 100 + 2.
    EXPECT_EQ(Props(0, 14).m_textureId, 102) << "made again";
    ASSERT_EQ(m_renderer.made.size(), 2u);

    m_layer.reset();
    // Id 101 died with the old context. Deleting it in the new one could hit another object that
    // had been given the same number.
    EXPECT_EQ(m_renderer.deleted, std::vector<uint32>{102}) << "the id from before the reset is not deleted";
}

TEST_F(LinksLayerTest, TileMatrixMapsTheWindowOntoTheTexture)
{
    Load({}, "");
    struct Case {
        const char* name;
        // The envelope of the component that is drawn. Its size sets the scale, while its position
        // does not enter the matrix, as the second case with its origin at (1000, 2000) shows.
        pz::Envelope<int> source;
        // The part of the source that fills the target, in fractions of the source's size. It may
        // lie outside 0..1: for a left neighbour the target starts one full width further right.
        pz::Envelope<float> window;
    };
    // Second case traced: the source is 8192 wide and the window 0.25 of that, 2048 units. The
    // scale is 2 / 2048 and the shift -1 - 2 * 0.5 / 0.25 = -5, so 4096 maps to 4 - 5 = -1 and
    // 6144 to 6 - 5 = 1.
    const Case cases[] = {
        {"own", {0, 0, 4096, 4096, false}, {0.0f, 0.0f, 1.0f, 1.0f, false}},
        {"fallback quarter", {1000, 2000, 9192, 10192, false}, {0.5f, 0.25f, 0.75f, 0.5f, false}},
        {"left neighbour", {-4096, 0, 0, 4096, false}, {1.0f, 0.0f, 2.0f, 1.0f, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_renderer.matrix0.clear();
        m_renderer.matrix1.clear();
        m_renderer.colours.clear();
        m_layer->PrepareTileMatrix(c.source, c.window);
        EXPECT_EQ(m_renderer.colours, std::vector<uint32>{0xFFFFFFFFu});
        ASSERT_EQ(m_renderer.matrix0.size(), 1u);
        ASSERT_EQ(m_renderer.matrix1.size(), 1u);
        pz::Mat4<float> identity;
        identity.Identity();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m_renderer.matrix0[0].m[i], identity.m[i]) << i;
        const pz::Mat4<float>& m = m_renderer.matrix1[0];
        const float w = float(c.source.right - c.source.left);
        const float dx = c.window.right - c.window.left;
        // The window's corners land on the clip square's.
        for (float corner : {0.0f, 1.0f}) {
            // The coordinate is measured from the source's own left edge, in map units, because
            // the vertices are relative to their component.
            const float u = (c.window.left + corner * dx) * w;
            EXPECT_NEAR(m.m[0] * u + m.m[12], corner * 2.0f - 1.0f, 1e-5f);
        }
        const float dy = c.window.bottom - c.window.top;
        EXPECT_NEAR(m.m[13], -1.0f - 2.0f * c.window.top / dy, 1e-6f);
        // Envelopes and windows are square in these cases, so one scale serves both axes.
        EXPECT_EQ(m.m[5], m.m[0]);
        EXPECT_EQ(m.m[15], 1.0f);
        EXPECT_EQ(m.m[10], 1.0f);
    }
}

TEST_F(LinksLayerTest, UploadWindowsAFallbackByTheLevelDifference)
{
    Load({}, "");
    pz::shared_ptr<IGraphicComponent> own = Component(5, 6, 14, true);
    own->Upload();
    // A component with its own data is drawn whole, whatever its place in the grid.
    EXPECT_EQ(static_cast<CVBOLinks&>(*own).m_textureWindow, pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));

    struct Case {
        // How many levels the ancestor lies above the tile. The window is 1 / 2^d wide and starts
        // at the low d bits of the column and row. For d = 3, 13 & 7 = 5 gives 5 / 8 = 0.625 and 6
        // & 7 = 6 gives 0.75.
        uint32 d;
        pz::Envelope<float> window;
    };
    // Column 13, row 6 at level 14.
    const Case cases[] = {
        {1, {0.5f, 0.0f, 1.0f, 0.5f, false}},
        {2, {0.25f, 0.5f, 0.5f, 0.75f, false}},
        {3, {0.625f, 0.75f, 0.75f, 0.875f, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        pz::shared_ptr<IGraphicComponent> tile = Component(13, 6, 14, false);
        tile->m_parent = Component(13 >> c.d, 6 >> c.d, 14 - c.d, true);
        auto& links = static_cast<CVBOLinks&>(*tile);
        // The answer is false for a fallback, but the window is set all the same, and drawing
        // depends on it.
        EXPECT_FALSE(links.UploadBuffers());
        EXPECT_EQ(links.m_textureWindow, c.window);
    }

    // The component is at level 12 and its fallback at 13, a difference of -1, for which no window
    // exists.
    pz::shared_ptr<IGraphicComponent> shallow = Component(3, 3, 12, false);
    shallow->m_parent = Component(6, 6, 13, true);
    // The capture has to start before the upload, which is what writes the line looked for below.
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(static_cast<CVBOLinks&>(*shallow).UploadBuffers());
    bool reported = false;
    for (const qortest::LogLine& line : log.lines())
        reported = reported || line.text.find("lvlDiff >= 0") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(static_cast<CVBOLinks&>(*shallow).m_textureWindow, pz::Envelope<float>()) << "nothing to draw";
    m_renderer.matrix1.clear();
    m_layer->RenderTextureStep(shallow, CLayerLinks::eStepOuter, nullptr);
    EXPECT_TRUE(m_renderer.matrix1.empty()) << "the deeper fallback is not drawn";
}

// Which sources a step draws: one tile matrix per drawn source, in visiting order. A component
// given a fallback level draws through a component of that ancestor kept outside the stash.
TEST_F(LinksLayerTest, NeighboursAreVisitedLeftRightTopBottomWithFallbacks)
{
    Load({}, "");
    struct TTile {
        uint32 x, y, level;
        // The level of the ancestor whose data stands in for the tile's own.
        int fallbackLevel; // -1: own data
    };
    struct TWindow {
        // The windows are square, so one width is enough: the right edge is left + dx and the
        // bottom edge top + dx.
        float left, top, dx;
    };
    struct Case {
        const char* name;
        TTile tile;
        // Made in the listed order, which must not matter: the fourth case lists the right tile
        // before the left one and still expects the left one drawn first.
        std::vector<TTile> present;
        std::vector<TWindow> windows; // of the neighbour draws, in order
    };
    // In the children case, the left neighbour (4, 5) is missing and its children in column 9
    // touch the tile. Child (9, 10) draws through (4, 5, 14), window 1, 0, 1; child (9, 11)
    // through (2, 2, 13), where column 5 and row 5 start halfway. In the last case the right
    // tile's ancestor (3, 2, 13) starts at column 6, one tile right of 5, hence -0.5.
    const Case cases[] = {
        {"level 12 draws no neighbour", {5, 5, 12, -1}, {{4, 5, 12, -1}}, {}},
        {"column 0 draws no neighbour", {0, 5, 13, -1}, {{1, 5, 13, -1}}, {}},
        {"level 13 draws its neighbours", {5, 5, 13, -1}, {{4, 5, 13, -1}}, {{1, 0, 1}}},
        {"left, right, top, bottom", {5, 5, 14, -1},
         {{6, 5, 14, -1}, {4, 5, 14, -1}, {5, 6, 14, -1}, {5, 4, 14, -1}},
         {{1, 0, 1}, {-1, 0, 1}, {0, 1, 1}, {0, -1, 1}}},
        // The parent (2, 2) also stands for the missing top neighbour (5, 4).
        {"a missing neighbour falls back to its parent", {5, 5, 14, -1}, {{2, 2, 13, -1}},
         {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}},
        {"neighbour and parent missing: both touching children, first then second", {5, 5, 14, -1},
         {{9, 10, 15, 14}, {9, 11, 15, 13}}, {{1, 0, 1}, {0.5f, 0.5f, 0.5f}}},
        {"data two levels deeper than the tile's is skipped", {5, 5, 14, -1}, {{4, 5, 14, 12}}, {}},
        {"data deeper than the tile's is skipped", {5, 5, 14, 13}, {{9, 10, 15, -1}}, {}},
        {"a neighbour sharing the fallback's ancestor is skipped", {5, 5, 14, 13},
         {{4, 5, 14, 13}, {6, 5, 14, 13}}, {{-0.5f, 0.5f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pz::shared_ptr<IGraphicComponent>> keep;
        const auto make = [&](const TTile& t) {
            pz::shared_ptr<IGraphicComponent> made = Component(t.x, t.y, t.level, t.fallbackLevel < 0);
            if (t.fallbackLevel >= 0) {
                // For (9, 11) at level 15 with fallback level 13, up is 2 and the ancestor is (9
                // >> 2, 11 >> 2) = (2, 2).
                const uint32 up = t.level - uint32(t.fallbackLevel);
                const uint64 id = TTileIdOps64::BuildID64(t.x >> up, t.y >> up, uint32(t.fallbackLevel));
                pz::Envelope<int> envelope;
                qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, envelope);
                // Made directly and not through the layer, so this ancestor is reachable only as a
                // parent and is not itself found as a neighbour.
                made->m_parent = pz::make_shared<CVBOLinks>(&m_renderer, envelope);
                made->m_parent->m_tileId = id;
                made->m_parent->m_tile = pz::make_shared<qortest::RecordingTile>(dp::TTileId(id));
            }
            // The list holds the components for the length of the case, since the layer's stash
            // drops the unused ones when it is cleaned.
            keep.push_back(made);
            return made;
        };
        for (const TTile& p : c.present)
            make(p);
        pz::shared_ptr<IGraphicComponent> tile = make(c.tile);
        // The upload sets the tile's own window, so it comes before drawing, and its matrices are
        // cleared away from the count.
        tile->Upload();
        m_renderer.matrix1.clear();
        m_layer->RenderTextureStep(tile, CLayerLinks::eStepOuter, nullptr);
        // The tile draws itself first, so entry 0 is its own matrix and the neighbours follow from
        // entry 1.
        ASSERT_EQ(m_renderer.matrix1.size(), c.windows.size() + 1);
        EXPECT_EQ(m_renderer.pushes[0], m_renderer.pops[0]);
        EXPECT_EQ(m_renderer.pushes[1], m_renderer.pops[1]);
        const float ownWidth = float(tile->m_envelope.right - tile->m_envelope.left);
        for (size_t i = 0; i < c.windows.size(); ++i) {
            const pz::Mat4<float>& m = m_renderer.matrix1[i + 1];
            const TWindow& w = c.windows[i];
            // The scale stays that of the tile even for a coarser source: an ancestor twice as
            // wide with a window of 0.5 gives 2 / (0.5 * 2 * width), which is again 2 / width.
            EXPECT_NEAR(m.m[0] * ownWidth, 2.0f, 1e-4f) << i;
            EXPECT_NEAR(m.m[12], -1.0f - 2.0f * w.left / w.dx, 1e-4f) << i;
            EXPECT_NEAR(m.m[13], -1.0f - 2.0f * w.top / w.dx, 1e-4f) << i;
        }
        tile.reset();
        keep.clear();
        // Empties the stash once nothing holds the components any more; otherwise this case's
        // tiles would turn up as neighbours in the next one.
        m_layer->m_pStash->CleanUnusedComponents();
    }
}

// With a view, neighbours need its parent view to keep culler detail; the base view keeps none.
TEST_F(LinksLayerTest, AViewDrawsNeighboursOnlyWhenItsParentKeepsDetail)
{
    class DetailView : public qortest::NeutralView {
    public:
        explicit DetailView(eViewDetail detail) : m_detail(detail) {}
        eViewDetail GetCullerDetail() override { return m_detail; }
        eViewDetail m_detail;
    };
    Load({}, "");
    // The only neighbour present, so a second matrix can come from nothing else.
    const pz::shared_ptr<IGraphicComponent> left = Component(4, 5, 14, true);
    const pz::shared_ptr<IGraphicComponent> tile = Component(5, 5, 14, true);
    tile->Upload();
    C3DCameraView view(pz::make_shared<Camera>());
    qortest::NeutralView neutral;
    DetailView low(IView::eViewDetailLow), medium(IView::eViewDetailMedium), high(IView::eViewDetailHigh);
    struct Case {
        const char* name;
        IView* parent;
        size_t draws;
    };
    // One draw is the tile alone, two are the tile and its left neighbour. The lowest detail
    // counts the same as having no parent view.
    const Case cases[] = {
        {"no parent view", nullptr, 1}, {"a base view", &neutral, 1}, {"detail 0", &low, 1},
        {"detail 1", &medium, 2},       {"detail 2", &high, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetParentView(c.parent);
        m_renderer.matrix1.clear();
        m_layer->RenderTextureStep(tile, CLayerLinks::eStepInner, &view);
        EXPECT_EQ(m_renderer.matrix1.size(), c.draws);
    }
    // The parent views were declared after the view and are destroyed before it, so the pointer is
    // taken back here.
    view.SetParentView(nullptr);
    m_renderer.matrix1.clear();
    // No view is passed at all, and neighbours are drawn then, unlike with a view that has no
    // parent.
    m_layer->RenderToTexture(256, tile, nullptr, nullptr);
    EXPECT_EQ(m_renderer.matrix1.size(), 6u) << "three steps, each with the left neighbour";
}

// A release gives the buffers' GL objects back and asks for a new build; after a lost context
// the objects are only forgotten.
TEST_F(LinksLayerTest, ReleaseEmptiesTheBuffersAndAsksForABuild)
{
    Load({}, "");
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "context lost" : "released");
        pz::shared_ptr<IGraphicComponent> tile = Component(5, 5, 14, true);
        auto& links = static_cast<CVBOLinks&>(*tile);
        auto buffer = pz::make_shared<PrimitiveBufferPolyLine>();
        // A made-up GL name; no real buffer is needed because the renderer only writes down what
        // it is asked to delete.
        buffer->m_nVertexBuffer = 41;
        links.m_vPolylineBuffers.push_back(buffer);
        // The list may hold an empty pointer, and both ways of emptying it have to cope with that.
        links.m_vPolylineBuffers.push_back(pz::shared_ptr<PrimitiveBufferPolyLine>());
        tile->m_bBuffersRequested = true;
        m_renderer.deletedBuffers.clear();
        if (lost)
            links.ContextReset();
        else
            links.Release(true);
        EXPECT_TRUE(links.m_vPolylineBuffers.empty());
        // While this flag stays set, the buffers count as already asked for and no new build would
        // be requested.
        EXPECT_FALSE(tile->m_bBuffersRequested);
        // The local pointer still holds the buffer here, so the deletion of 41 comes from the
        // release and not from the buffer's destructor.
        EXPECT_EQ(m_renderer.deletedBuffers, lost ? std::vector<uint32>{} : std::vector<uint32>{41});
        tile.reset();
        m_layer->m_pStash->CleanUnusedComponents();
    }
}

using LinksLayerCollectors = qortest::PlatformTest;

TEST_F(LinksLayerCollectors, EachProducerMakesANewEmptyCollector)
{
    const auto streets = CLayerLinks::ProduceStreetsLabelsCollector();
    const auto shields = CLayerLinks::ProduceShieldsLabelsCollector();
    ASSERT_TRUE(streets);
    ASSERT_TRUE(shields);
    EXPECT_TRUE(streets->m_filterValues.empty());
    EXPECT_TRUE(shields->m_filterValues.empty());
    // The first collector is still held while the second exists, so two different addresses prove
    // two objects and cannot come from reused memory.
    EXPECT_NE(streets.get(), CLayerLinks::ProduceStreetsLabelsCollector().get());
}

} // namespace LinksLayer_test
