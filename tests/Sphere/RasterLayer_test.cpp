// The raster and background components over a renderer that records what they ask: the upload's
// pool texture and format, the part of an ancestor's texture a descendant draws, the quad and its
// state around it, the blending by the provider's source, the pool returns, and the background's
// clear with the style colour. Pixels under real GL are in LayersGL/RasterLayerGL_test.cpp.
#include <Sphere/Layers/BackgroundLayerTexture.h>
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/Layers/RasterLayerTexture.h>

#include <DataProvider/OffscreenDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <support/CaptureLog.h>
#include <support/LayerFactoryFakes.h>
#include <support/ObserverRecordingRenderer.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RasterLayer_test {

using R = renderer::IRenderer;
using Tile = dp::COffscreenDataProvider::COffscreenTile;
using qttools::TTileIdOps64;

// Laid over the raw vertices of the packed polygon, so the order and the four floats must match
// what the component writes: position first, then texture coordinates. The recorder compares the
// sizes before it casts.
struct Vertex {
    float x, y, u, v;
};

// Every call the components make, in order, as text; the quad's vertices and the flag word at
// each draw; the textures' formats and sizes.
class RasterRecorder : public qortest::ObserverRecordingRenderer {
public:
    using ObserverRecordingRenderer::LoadTexture;
    // Only the parameters are kept, not the pixels. The id comes from the base class, so the
    // component gets an ordinary texture id and the tests can look for it later in `deleted` or in
    // a "Texture" entry.
    uint32 LoadTexture(const TTextureParam& param, const void** pixels) override
    {
        const uint32 id = ObserverRecordingRenderer::LoadTexture(param, pixels);
        loaded.push_back(param);
        return id;
    }
    // The base call keeps the flag word going, which this class only reads, at the draw. The text
    // holds the mask in decimal, so 0x10 shows up as "SetFlag 16".
    void SetFlag(int mask) override
    {
        ObserverRecordingRenderer::SetFlag(mask);
        calls.push_back("SetFlag " + std::to_string(mask));
    }
    void ResetFlag(int mask) override
    {
        ObserverRecordingRenderer::ResetFlag(mask);
        calls.push_back("ResetFlag " + std::to_string(mask));
    }
    void SetActiveTextureUnit(uint32 unit) override { calls.push_back("Unit " + std::to_string(unit)); }
    // Remembers the binding as well as writing it down, because a component that restores the
    // previous texture has to read it back through GetActiveTexture.
    void SetActiveTexture(uint32 texture) override
    {
        bound = texture;
        calls.push_back("Texture " + std::to_string(texture));
    }
    // Leaves no entry in `calls`, so asking for the binding never shows up in an expected list.
    // The texture type is ignored: there is one binding for every type.
    uint32 GetActiveTexture(TTextureType) const override { return bound; }
    void ResetActiveTexture(TTextureType) override
    {
        bound = 0;
        calls.push_back("ResetTexture");
    }
    // The size in the text is the right and bottom edge of the rectangle, which equals width and
    // height only for a rectangle that starts at 0, 0. The format is written in decimal.
    void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void*) override
    {
        calls.push_back("Update " + std::to_string(rect.right) + "x" + std::to_string(rect.bottom) + " " +
                        std::to_string(int(format)));
    }
    // Only a matrix exactly equal to the identity gets the suffix, so any other matrix makes the
    // text differ from the expected one.
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override
    {
        calls.push_back(std::string("Matrix ") + std::to_string(int(type)) + (m == pz::Mat4<float>::Ident() ? " identity" : ""));
    }
    void SetColor(renderer::TColor c) override { calls.push_back("Color " + std::to_string(c.value)); }
    void SetClearColor(renderer::TColor c) override { calls.push_back("ClearColor " + std::to_string(c.value)); }
    void ClearColorBuffer() override { calls.push_back("Clear"); }
    // "Draw" is written before the checks, so the call is still recorded when they fail. A failed
    // ASSERT leaves this method, and the vertices are then never read through the wrong layout.
    // `quad` and `flagsAtDraw` describe the latest draw only.
    void DrawTriangleStrip(const renderer::IPackedPolygon& polygon) override
    {
        calls.push_back("Draw");
        ASSERT_EQ(polygon.GetVertexSize(), sizeof(Vertex));
        ASSERT_EQ(polygon.vertexCount, 4);
        const Vertex* v = static_cast<const Vertex*>(polygon.vertices);
        quad.assign(v, v + 4);
        flagsAtDraw = m_Flags;
    }

    std::vector<TTextureParam> loaded;
    std::vector<Vertex> quad;
    // A copy taken during the draw, since the flags may change again before a test looks at them.
    uint32 flagsAtDraw = 0;
    uint32 bound = 7; // what the caller had bound
};

// Gives each test a pool and map operations over one recorder. Components take their textures from
// `m_pool`, while layers reach the same pool through `m_operations`.
class RasterLayerTest : public qortest::PlatformTest {
protected:
    // The pool gets its renderer before the operations are told of the pool, so nothing can ask
    // for a texture from a pool without one.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&m_renderer);
        m_operations.reset(new MapOperations());
        m_operations->Init(nullptr, nullptr, m_pool.get());
    }
    // Reverse of SetUp: the operations were handed a plain pointer to the pool, so they go first.
    // The recorder is a member and is still alive when the pool goes.
    void TearDown() override
    {
        m_operations.reset();
        m_pool.reset();
        qortest::PlatformTest::TearDown();
    }

    // A tile whose image has that depth and size (pixels left as the image made them).
    static pz::shared_ptr<Tile> ImageTile(uint64 id, pz::Offscreen::PColorDepth depth, int w, int h)
    {
        pz::shared_ptr<Tile> tile = pz::make_shared<Tile>(id);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a tile.
        EXPECT_TRUE(tile->m_offscreen.Create(w, h, depth, pz::Offscreen::ctRGB, 1));
        return tile;
    }
    // The component starts with neither tile nor parent. A test adds one of them to choose where
    // the texture comes from: its own image or an ancestor.
    pz::shared_ptr<CRasterLayerTexture> Component(uint64 id)
    {
        pz::shared_ptr<CRasterLayerTexture> c = pz::make_shared<CRasterLayerTexture>(&m_renderer, pz::Envelope<int>());
        c->m_tileId = id;
        c->SetFBOPoolMgr(m_pool.get());
        return c;
    }
    // A loaded parent with its texture and the given rectangle, and a child of it at (x, y, level).
    pz::shared_ptr<CRasterLayerTexture> ChildOf(const pz::Envelope<float>& rect, uint32 parentLevel, uint32 x, uint32 y,
                                                uint32 level)
    {
        // Each level up halves column and row, so the ancestor's address is the child's shifted
        // right by the level difference: (4099, 4102) at level 14 gives (1024, 1025) at level 12.
        // A child above its parent gets 0, as the unsigned subtraction would wrap around.
        const uint32 shift = level >= parentLevel ? level - parentLevel : 0;
        pz::shared_ptr<CRasterLayerTexture> parent = Component(TTileIdOps64::BuildID64(x >> shift, y >> shift, parentLevel));
        pz::shared_ptr<Tile> tile = ImageTile(parent->m_tileId, pz::Offscreen::clrDepthRGBA, 4, 4);
        tile->m_texCoords = rect;
        parent->m_tile = tile;
        // The parent must be uploaded after its tile and rectangle are set and before the child
        // uploads, because the child depends on the parent's texture id and rectangle.
        parent->Upload();
        pz::shared_ptr<CRasterLayerTexture> child = Component(TTileIdOps64::BuildID64(x, y, level));
        // The child gets a parent but no tile, which is what sends its upload down the parent's
        // path.
        child->m_parent = parent;
        return child;
    }

    // Declared before the pool and the operations, so it is destroyed after them.
    RasterRecorder m_renderer;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<MapOperations> m_operations;
};

TEST_F(RasterLayerTest, UploadTakesAPoolTextureOfTheImageFormat)
{
    struct Case {
        pz::Offscreen::PColorDepth depth;
        bool texture;
        // Expected both in the parameters of the new texture and in the call that fills it. Not
        // read when `texture` is false.
        int format;
    };
    const Case cases[] = {{pz::Offscreen::clrDepthRGBA, true, 0x4200},
                          {pz::Offscreen::clrDepthRGB, true, 0x3180},
                          {pz::Offscreen::clrDepth64k, true, 0x3100},
                          {pz::Offscreen::clrDepth256, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.depth));
        // The recorder is shared by the whole loop, so what the previous case left would spoil the
        // counts below.
        m_renderer.loaded.clear();
        m_renderer.calls.clear();
        pz::shared_ptr<CRasterLayerTexture> component = Component(0x40000001u);
        pz::shared_ptr<Tile> tile = ImageTile(component->m_tileId, c.depth, 16, 8);
        component->m_tile = tile;
        EXPECT_EQ(component->UploadTexture(), c.texture);
        EXPECT_EQ(component->m_nTextureId != CRasterLayerTexture::kINVALID_ID, c.texture);
        const pz::Envelope<float> whole(0.f, 0.f, 1.f, 1.f, false);
        EXPECT_TRUE(*component->GetTextCoord() == whole) << "the tile's rectangle in every case";
        if (!c.texture) {
            EXPECT_TRUE(m_renderer.loaded.empty());
            // No texture was loaded, so there is no `loaded[0]` to look at and no fill to compare.
            continue;
        }
        ASSERT_EQ(m_renderer.loaded.size(), 1u);
        EXPECT_EQ(int(m_renderer.loaded[0].format), c.format);
        EXPECT_EQ(m_renderer.loaded[0].width, 16);
        EXPECT_EQ(m_renderer.loaded[0].height, 8);
        EXPECT_EQ(int(m_renderer.loaded[0].minFilter), 1);
        // The fill binds the new texture, updates the whole image and unbinds. For the RGBA case
        // the middle entry is "Update 16x8 16896", as 0x4200 is 16896 in decimal. Only the last
        // three calls are compared, which leaves room for entries from creating the texture.
        const std::vector<std::string> filled = {"Texture " + std::to_string(component->m_nTextureId),
                                                 "Update 16x8 " + std::to_string(c.format), "ResetTexture"};
        EXPECT_EQ(std::vector<std::string>(m_renderer.calls.end() - 3, m_renderer.calls.end()), filled);

        // Again, with a rectangle the provider set: same texture, no fill, the rectangle copied.
        const uint32 texture = component->m_nTextureId;
        tile->m_texCoords = pz::Envelope<float>(0.25f, 0.f, 0.5f, 0.5f, false);
        m_renderer.calls.clear();
        // False here means that no new texture was made, not that the upload failed: the rectangle
        // is still refreshed from the tile.
        EXPECT_FALSE(component->UploadTexture());
        EXPECT_EQ(component->m_nTextureId, texture);
        EXPECT_EQ(m_renderer.loaded.size(), 1u);
        EXPECT_TRUE(m_renderer.calls.empty());
        EXPECT_TRUE(*component->GetTextCoord() == tile->m_texCoords);
    }
}

TEST_F(RasterLayerTest, ParentBackedComponentTakesItsPartOfTheParentRectangle)
{
    struct Case {
        const char* name;
        pz::Envelope<float> parent;
        uint32 parentLevel, x, y, level;
        pz::Envelope<float> expected; // left, top, right, bottom
    };
    const pz::Envelope<float> unit(0.f, 0.f, 1.f, 1.f, false);
    const pz::Envelope<float> part(0.2f, 0.1f, 0.6f, 0.9f, false); // L .2, T .1, R .6, B .9: w .2, h .4 one level down
    // With n = 2^(level - parentLevel), the column counts from the left but the row counts from
    // the bottom, so top = T + (n - 1 - row % n) * h. First case: n = 4, 7 % 4 = 3 gives left 3 *
    // 0.25 = 0.75, and 5 % 4 = 1 gives top (4 - 1 - 1) * 0.25 = 0.5. At the same level n is 1 and
    // the rectangle is unchanged.
    const Case cases[] = {
        {"two levels, column 7 row 5", unit, 3, 7, 5, 5, {0.75f, 0.5f, 1.f, 0.75f, false}},
        {"one level, even column odd row", part, 4, 10, 11, 5, {0.2f, 0.1f, 0.4f, 0.5f, false}},
        {"one level, odd column even row", part, 4, 11, 10, 5, {0.4f, 0.5f, 0.6f, 0.9f, false}},
        {"same level: the whole rectangle", part, 5, 11, 10, 5, part},
        // Level 14 under level 12: n = 4 from the extension bits, column 4099 % 4 = 3, row 4102 % 4 = 2.
        {"level 14 under level 12", unit, 12, 4099, 4102, 14, {0.75f, 0.25f, 1.f, 0.5f, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::shared_ptr<CRasterLayerTexture> child = ChildOf(c.parent, c.parentLevel, c.x, c.y, c.level);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(child->UploadTexture());
        EXPECT_EQ(child->m_nTextureId, CRasterLayerTexture::kINVALID_ID) << "no texture of its own";
        const pz::Envelope<float>& got = *child->GetTextCoord();
        // Compared with a tolerance, since edges such as 0.2 and 0.1 have no exact float value and
        // the parts are computed from them.
        EXPECT_NEAR(got.left, c.expected.left, 1e-6f);
        EXPECT_NEAR(got.top, c.expected.top, 1e-6f);
        EXPECT_NEAR(got.right, c.expected.right, 1e-6f);
        EXPECT_NEAR(got.bottom, c.expected.bottom, 1e-6f);
        // The parent has a texture here, so the check on its id must stay silent. The next test
        // provokes that message.
        EXPECT_TRUE(log.Matching("!= -1").empty());
    }
}

TEST_F(RasterLayerTest, BrokenParentsAreReportedAndTheUploadGoesOn)
{
    const pz::Envelope<float> unit(0.f, 0.f, 1.f, 1.f, false);
    {
        // A parent without texture: reported, the rectangle is still computed.
        pz::shared_ptr<CRasterLayerTexture> child = ChildOf(unit, 1, 3, 2, 2);
        // Gives the parent's texture back and leaves its id invalid, while the parent's rectangle
        // stays usable for the child.
        static_cast<CRasterLayerTexture&>(*child->m_parent).Release(true);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(child->UploadTexture());
        EXPECT_EQ(log.Matching("pParent->m_nTextureId != -1").size(), 1u);
        // Column 3 % 2 = 1 of a unit rectangle split in two starts at 0.5, the same result as with
        // a working parent.
        EXPECT_NEAR(child->GetTextCoord()->left, 0.5f, 1e-6f);
    }
    {
        // A parent deeper than the component: reported, the parent's whole rectangle.
        const pz::Envelope<float> part(0.2f, 0.1f, 0.6f, 0.9f, false);
        // Built by hand because ChildOf puts the parent at or above the child. This parent is not
        // uploaded either, so `part` can reach the child only by way of the parent's tile.
        pz::shared_ptr<CRasterLayerTexture> parent = Component(TTileIdOps64::BuildID64(12, 10, 4));
        pz::shared_ptr<Tile> tile = ImageTile(parent->m_tileId, pz::Offscreen::clrDepthRGBA, 4, 4);
        tile->m_texCoords = part;
        parent->m_tile = tile;
        pz::shared_ptr<CRasterLayerTexture> child = Component(TTileIdOps64::BuildID64(3, 2, 2));
        child->m_parent = parent;
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(child->UploadTexture());
        // The difference is 2 - 4 = -2, which cannot give a number of parts to split the rectangle
        // into, so the child falls back to the whole of it.
        EXPECT_EQ(log.Matching("lvlDiff >= 0").size(), 1u);
        EXPECT_TRUE(*child->GetTextCoord() == part);
    }
}

TEST_F(RasterLayerTest, RenderDrawsTheQuadBetweenBatchingSwitchesAndRestoresTheTexture)
{
    struct Case {
        dp::TSourceId source;
        dp::TParamId param;
        bool blending;
    };
    // The image is RGBA in every case, so the blending can only follow from the provider's source
    // and parameter, not from the pixels. Just the pair 2/34 turns it on.
    const Case cases[] = {{3, 1, false}, {2, 34, true}, {11, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.param));
        CLayerRaster layer(nullptr, &m_renderer, nullptr, nullptr, m_operations.get(), nullptr);
        layer.m_pStash->SetDataProvider(qortest::IdProvider::Make(c.source, c.param));
        pz::shared_ptr<IGraphicComponent> component;
        layer.CreateEmptyComponent(component, TTileIdOps64::BuildID64(1, 0, 1));
        ASSERT_TRUE(component);
        EXPECT_EQ(component->m_pLayer, &layer);
        layer.m_pStash->Preprocess(component);
        auto& raster = static_cast<CRasterLayerTexture&>(*component);
        component->m_tile = ImageTile(component->m_tileId, pz::Offscreen::clrDepthRGBA, 4, 4);
        // Has to be set before Upload, which takes the rectangle over into the component. Four
        // different values make a swapped edge show in the quad.
        static_cast<Tile&>(*component->m_tile).m_texCoords = pz::Envelope<float>(0.1f, 0.2f, 0.3f, 0.4f, false);
        component->Upload();
        const std::string texture = "Texture " + std::to_string(raster.m_nTextureId);

        m_renderer.calls.clear();
        // Comes after the clear and is therefore the first entry of the expected list. Without it,
        // a render that forgot to reset blending would still draw with the flag off.
        m_renderer.SetFlag(0x01); // blending of an earlier draw
        // Set directly, so no call is recorded. The upload has left 0 bound, and a value other
        // than 0 is needed to see the restore as "Texture 7".
        m_renderer.bound = 7;
        layer.RenderToTexture(256, component, nullptr, nullptr);
        // The order matters: batching goes off before the first state change and comes back on
        // only after the old texture is bound again. Blending is first reset in every case and
        // then set again just for the sources that need it.
        std::vector<std::string> expected = {"SetFlag 1", "DisableDrawCallBatching", "Unit 0", "ResetFlag 1",
                                             "SetFlag 16", "Matrix 1 identity", "Matrix 0 identity", texture};
        if (c.blending)
            expected.push_back("SetFlag 1");
        // The colour is 0xFFFFFFFF in decimal, that is 255 in each of its four bytes.
        for (const char* tail : {"Color 4294967295", "Draw", "Texture 7", "EnableDrawCallBatching"})
            expected.push_back(tail);
        EXPECT_EQ(m_renderer.calls, expected);
        // Looks at the flag word during the draw itself, so it proves the state in force and not
        // just that the calls were made.
        EXPECT_EQ((m_renderer.flagsAtDraw & 0x01) != 0, c.blending);
        EXPECT_NE(m_renderer.flagsAtDraw & 0x10, 0u);
        // (x, y, u, v): right bottom, left bottom, right top, left top.
        const float want[4][4] = {{1, -1, 0.3f, 0.4f}, {-1, -1, 0.1f, 0.4f}, {1, 1, 0.3f, 0.2f}, {-1, 1, 0.1f, 0.2f}};
        ASSERT_EQ(m_renderer.quad.size(), 4u);
        // The rectangle's top, 0.2, belongs to y = 1 and its bottom, 0.4, to y = -1. The strip
        // order zigzags so that four vertices give both triangles.
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(m_renderer.quad[k].x, want[k][0]) << k;
            EXPECT_FLOAT_EQ(m_renderer.quad[k].y, want[k][1]) << k;
            EXPECT_FLOAT_EQ(m_renderer.quad[k].u, want[k][2]) << k;
            EXPECT_FLOAT_EQ(m_renderer.quad[k].v, want[k][3]) << k;
        }
        layer.m_pStash->SetDataProvider(pz::shared_ptr<dp::CDataProvider>());
    }
}

TEST_F(RasterLayerTest, RenderUsesTheParentTextureAndSkipsWithoutAnyTexture)
{
    pz::shared_ptr<CRasterLayerTexture> child = ChildOf(pz::Envelope<float>(0.f, 0.f, 1.f, 1.f, false), 1, 3, 2, 2);
    child->Upload();
    const uint32 parentTexture = static_cast<CRasterLayerTexture&>(*child->m_parent).m_nTextureId;
    m_renderer.calls.clear();
    child->Render(1);
    // The child has no texture of its own, so the parent's must be bound, and exactly once.
    EXPECT_EQ(std::count(m_renderer.calls.begin(), m_renderer.calls.end(), "Texture " + std::to_string(parentTexture)), 1);
    EXPECT_EQ(std::count(m_renderer.calls.begin(), m_renderer.calls.end(), "ResetFlag 1"), 0) << "mode 1 keeps blending";
    // Child (3, 2) at level 2 under level 1 is column 1, row 0 of two, which is the right half in
    // u and, with rows counted from the bottom, 0.5 to 1 in v. Vertex 0 is the right bottom
    // corner, vertex 1 the left bottom, vertex 2 the right top.
    EXPECT_NEAR(m_renderer.quad[0].u, 1.0f, 1e-6f);
    EXPECT_NEAR(m_renderer.quad[0].v, 1.0f, 1e-6f);
    EXPECT_NEAR(m_renderer.quad[1].u, 0.5f, 1e-6f);
    EXPECT_NEAR(m_renderer.quad[2].v, 0.5f, 1e-6f);

    pz::shared_ptr<CRasterLayerTexture> bare = Component(0x40000001u);
    qortest::ScopedCaptureLog log;
    m_renderer.calls.clear();
    bare->Render(0);
    EXPECT_EQ(log.Matching("m_nTextureId != -1").size(), 1u);
    // Not even the batching switch or a flag is recorded, so the check on the texture must come
    // before the first call to the renderer.
    EXPECT_TRUE(m_renderer.calls.empty()) << "nothing drawn with whatever texture is bound";
}

TEST_F(RasterLayerTest, TexturesGoBackToThePoolOnlyOnReleaseTrueOrDestruction)
{
    struct Case {
        // Release(false) makes the component forget its texture without handing it back, so its
        // later destruction has nothing to return either.
        int release; // -1 none, else Release(release != 0) before destruction
        bool returned;
    };
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.release);
        m_renderer.deleted.clear();
        // Kept outside the inner block, whose end destroys the component, so that the id can still
        // be compared afterwards.
        uint32 texture = 0;
        {
            pz::shared_ptr<CRasterLayerTexture> component = Component(0x40000001u);
            component->m_tile = ImageTile(component->m_tileId, pz::Offscreen::clrDepthRGB, 8, 8);
            ASSERT_TRUE(component->UploadTexture());
            texture = component->m_nTextureId;
            if (c.release >= 0) {
                component->Release(c.release != 0);
                EXPECT_EQ(component->m_nTextureId, CRasterLayerTexture::kINVALID_ID);
            }
        }
        // The list must hold exactly one id, so Release(true) followed by destruction must not
        // return the same texture twice.
        EXPECT_EQ(m_renderer.deleted, c.returned ? std::vector<uint32>{texture} : std::vector<uint32>{});
        EXPECT_EQ(m_pool->Textures().size(), c.returned ? 0u : 1u);
        // Empties the pool of a texture that Release(false) left there, so each case counts from
        // zero. The renderer is given again before the next case uploads.
        m_pool->Dispose();
        m_pool->SetRenderer(&m_renderer);
    }
}

// The background layer over a style whose node 20/21/22 has colour stops.
class BackgroundLayerTest : public RasterLayerTest {
protected:
    // The reference is good until the next call of Layer or until the layer is reset, as the
    // fixture owns a single layer at a time.
    CBackgroundLayer& Layer(pz::vector<IStyleContainer*>* styles)
    {
        m_layer.reset(new CBackgroundLayer(nullptr, &m_renderer, nullptr, nullptr, m_operations.get(), styles));
        return *m_layer;
    }
    // The layer works with plain pointers to the operations and the recorder, so it has to go
    // before the base fixture takes the operations down.
    void TearDown() override
    {
        m_layer.reset();
        RasterLayerTest::TearDown();
    }
    // The zoom serves twice, as the key of the child node and as its identifier value; field 10
    // carries the colour.
    static void Stop(qortest::StyleNode& stops, long zoom, unsigned colour)
    {
        stops.Child(zoom).UInt32(IStyleContainer::eComponentIdentifier, unsigned(zoom)).UInt32(10, colour);
    }
    std::unique_ptr<CBackgroundLayer> m_layer;
};

TEST_F(BackgroundLayerTest, NewTileIsLoadedAtOnceAndClearedWithTheStyleColour)
{
    qortest::StyleNode style;
    Stop(style.Child(20).Child(21).Child(22), 0, 0xFF336699u);
    // A second stop with another colour shows that the stop is chosen by zoom: picking the last
    // one would clear with black.
    Stop(style.Child(20).Child(21).Child(22), 10, 0xFF000000u);
    pz::vector<IStyleContainer*> styles;
    styles.push_back(&style);
    CBackgroundLayer& layer = Layer(&styles);
    const uint64 id = TTileIdOps64::BuildID64(5, 3, 2);
    uint64 best = 0;
    // True before anything was loaded, since a background tile has no data to wait for.
    EXPECT_TRUE(layer.IsTileCached(id, best));
    pz::shared_ptr<IGraphicComponent> component;
    // Either result of LoadTile is accepted as long as the component is there, which the next line
    // insists on.
    EXPECT_TRUE(layer.LoadTile(component, id, false) || component);
    ASSERT_TRUE(component);
    EXPECT_TRUE(layer.IsComponentLoaded(id, false));
    EXPECT_EQ(component->m_pLayer, &layer);
    m_renderer.calls.clear();
    layer.RenderToTexture(256, component, nullptr, nullptr);
    // No view state: zoom 0, the first stop's colour.
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"ClearColor " + std::to_string(0xFF336699u),
                                                          "Color 4294967295", "Clear"}));
    m_renderer.deleted.clear();
    component->Release(true);
    // The background draws by clearing and never took a texture from the pool, so releasing it
    // returns nothing.
    EXPECT_TRUE(m_renderer.deleted.empty());
    EXPECT_TRUE(m_pool->Textures().empty());
}

// Styles as the style writer writes them: layer 2 of set 1 with its paint node 20, whose colour
// chain 21 > 22 holds one stop at zoom 0, or lacks node 21 or 22.
TEST_F(BackgroundLayerTest, MissingStyleOrNodeSkipsTheClear)
{
    // `paint` becomes the members of node 20, so each case can leave out a different part of the
    // colour chain while the path down to the layer stays the same.
    const auto json = [](const std::string& paint) {
        return "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": [{"
               "\"1:uint32\": 2, \"40:string\": \"background\", \"20:nested\": [{" + paint + "}]}]}]}]}]}}";
    };
    // 4281558681 is 0xFF336699 in decimal, the colour expected in the clear below.
    const std::string stops = "\"23:nested\": [{\"1:uint32\": 0, \"10:uint32\": 4281558681}]";
    const struct {
        const char* name;
        std::string paint; // empty: no style at all
        bool cleared;
    } cases[] = {{"whole chain", "\"21:nested\": [{\"22:nested\": [{\"57:uint32\": 0, " + stops + "}]}]", true},
                 {"no node 21", "\"29:nested\": [{\"33:nested\": [{\"34:nested\": [{\"1:uint32\": 0, \"8:double\": 1}]}]}]",
                  false},
                 {"no node 22", "\"21:nested\": []", false},
                 {"no style", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the `if` so that the loaded tree outlives it: `styles` keeps only a
        // plain pointer to the style while the layer renders.
        pz::shared_ptr<CStyleContainer> holder;
        pz::vector<IStyleContainer*> styles;
        if (!c.paint.empty()) {
            IStyleContainer* style = qortest::LoadStyleAt(json(c.paint), holder, {5, 1, 8, 2});
            // Stops the test when the style itself cannot be found, so a broken path is not
            // mistaken for a missing colour node.
            ASSERT_NE(style, nullptr);
            styles.push_back(style);
        }
        CBackgroundLayer& layer = Layer(&styles);
        pz::shared_ptr<IGraphicComponent> component;
        layer.CreateEmptyComponent(component, 0x40000001u);
        ASSERT_TRUE(component);
        m_renderer.calls.clear();
        layer.RenderToTexture(256, component, nullptr, nullptr);
        // A skipped clear means no renderer calls whatsoever: the clear colour must not be touched
        // either.
        EXPECT_EQ(m_renderer.calls, c.cleared ? (std::vector<std::string>{"ClearColor " + std::to_string(0xFF336699u),
                                                                          "Color 4294967295", "Clear"})
                                              : std::vector<std::string>{});
        // Drops the layer while the styles it was given are still in scope, as they end with this
        // pass of the loop.
        m_layer.reset();
    }
}

} // namespace RasterLayer_test
} // namespace
