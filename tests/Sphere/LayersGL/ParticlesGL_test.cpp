// The wind particles under real GL, in both contexts: the ramp's texture; one frame of the
// lifetime and movement programs read back and compared with a CPU model of their formulas
// (positions within 512 units, lives exact), also after a blended draw; the drawing pass taking
// the ramp's ends and hiding particles where the wind image is empty; the wind tile's copy
// following its source texture; the layer's wind framebuffer, its post-render step drawing into
// the framebuffer it found and the hand-back at destruction.
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/ParticleMovement.h>
#include <Sphere/Layers/ParticlesLayer.h>
#include <Sphere/Layers/ParticlesLayerTexture.h>
#include <Sphere/SphereViewState.h>
#include <QTreeTools/QTreeIdOps.h>
#include <support/ImageCompare.h>
#include <support/NeutralView.h>
#include <support/RendererGLTest.h>
#include <support/WeatherPalettes.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
namespace ParticlesGL_test {

using R = renderer::IRenderer;
using PM = ParticleMovement;

constexpr int kScreen = 64;

int64 Decode(const unsigned char* p) { return int64(PM::DecodePosition(p)); }

class ParticlesGL : public qortest::RendererGLTest {
protected:
    ParticlesGL() : RendererGLTest(kScreen) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_palettes.Install());
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&Renderer());
        m_pool->Create();
        m_operations.reset(new MapOperations());
        m_operations->Init(nullptr, nullptr, m_pool.get());
        Renderer().ResetFlag(R::EFlg_DepthTest);
        Renderer().ResetFlag(R::EFlg_CullFace);
    }
    void TearDown() override
    {
        m_operations.reset();
        if (m_pool)
            m_pool->Dispose();
        m_pool.reset();
        RendererGLTest::TearDown();
    }
    // A width x height RGBA texture of one colour.
    uint32 Solid(int width, int height, unsigned char r, unsigned char g, unsigned char b)
    {
        std::vector<unsigned char> px(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = 255;
        }
        R::TTextureParam param;
        param.width = width;
        param.height = height;
        param.format = R::EClr_RGBA32_8_8_8_8;
        param.noMipmaps = 1;
        const void* layers[1] = {px.data()};
        return Renderer().LoadTexture(param, layers);
    }
    // A framebuffer handed out by the pool and not yet given back.
    int Locked() const
    {
        int n = 0;
        for (const NCFBOPoolMgr::TFBOItem& item : m_pool->Framebuffers())
            n += item.bLocked ? 1 : 0;
        return n;
    }
    // Half-transparent white over the whole target with a blend that would keep the target as it
    // is: a pass that inherited it would write nothing.
    void BlendedDraw()
    {
        Renderer().EnableShaderAutoselect();
        Renderer().SetFlag(R::EFlg_Blend);
        Renderer().SetBlendOperation(R::EBlendOp_Add, R::EBlendOp_Add);
        Renderer().SetBlendFactorMode(R::EBlend_Zero, R::EBlend_One, R::EBlend_Zero, R::EBlend_One);
        Renderer().SetColor(renderer::TColor(255, 255, 255, 128));
        const float quad[4][6] = {{1, -1, 0, 0, 0, 0}, {-1, -1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {-1, 1, 0, 0, 0, 0}};
        CustomTLayerTexture::DrawQuad(&Renderer(), quad, 0, 1);
        Renderer().FlushDrawCalls();
    }

    qortest::WeatherPaletteRoot m_palettes;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<MapOperations> m_operations;
};

// The CPU side of one frame: the lifetime program on each texel, then the movement program on
// the positions with the frame's new lives, in a constant wind (B, G). Off screen, the particles
// lie right of the view and read the wind image's edge column, the only one with wind: the
// screen-sized pool image, which clamps.
TEST_F(ParticlesGL, OneFrameOfTheProgramsMatchesTheCpuModel)
{
    struct Case {
        const char* name;
        unsigned char blue, green;
        float zoom;
        bool blendedBefore;
        bool offScreen;
    };
    const Case cases[] = {
        {"calm", 127, 127, 1.0f, false, false},
        {"east-south wind at zoom 1", 177, 87, 1.0f, false, false},
        {"west-north wind at zoom 11", 40, 230, 11.0f, false, false},
        {"after a blended draw", 177, 87, 3.0f, true, false},
        {"off screen, at the edge column", 227, 60, 2.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PM> movement(new PM(&Renderer(), nullptr, m_operations.get()));
        std::srand(7);
        // The second box refills only the spawn buffer: a re-spawn is told from a particle at rest.
        movement->UpdateParticlesBuffer(pz::Vec2<int>(0, 0), pz::Vec2<int>(32000000, 32000000));
        movement->UpdateParticlesBuffer(pz::Vec2<int>(-64000000, -32000000), pz::Vec2<int>(-1000, -1000));
        const qortest::RgbaImage current = ReadTexture(uint32(movement->m_currentPositions.texture), 2048, 16);
        const qortest::RgbaImage spawns = ReadTexture(uint32(movement->m_nInitialTextureId), 2048, 16);
        const qortest::RgbaImage lives = ReadTexture(uint32(movement->m_lifetime.texture), 2048, 8);
        uint32 wind = 0;
        NCFBOPoolMgr::TFBOItem image;
        Renderer().PushMatrix(R::EMatrix_Projection);
        if (c.offScreen) {
            image = m_pool->GetFramebuffer(pz::Vec2<int>(kScreen, kScreen), R::EClr_RGB24_8_8_8, R::EFilter_Linear);
            std::vector<unsigned char> px(size_t(kScreen) * kScreen * 3, 127);
            for (int y = 0; y < kScreen; ++y) {
                px[(size_t(y) * kScreen + kScreen - 1) * 3 + 1] = c.green;
                px[(size_t(y) * kScreen + kScreen - 1) * 3 + 2] = c.blue;
            }
            wind = image.textureId;
            Renderer().SetActiveTexture(wind);
            pz::Envelope<int32> area(0, 0, kScreen, kScreen, false);
            Renderer().UpdateTexture(area, R::EClr_RGB24_8_8_8, px.data());
            // x and y of the sphere scaled by 4: spawns about 1 unit east of the centre land at
            // 2.5 view widths, 0.5 to 0.85 up.
            pz::Mat4<float> scale;
            scale.Identity();
            scale.m[0] = scale.m[5] = 4.0f;
            Renderer().LoadMatrix(R::EMatrix_Projection, scale);
        } else {
            wind = Solid(kScreen, kScreen, 0, c.green, c.blue);
        }
        Renderer().SetViewport(0, 0, kScreen, kScreen);
        if (c.blendedBefore)
            BlendedDraw();

        PM::UsePreviousBuffer() = 0; // the frame ends in a swap: current holds its result
        std::srand(11);
        const int tick = std::rand();
        std::srand(11);
        movement->Render(wind, pz::Vec2<int>(), pz::Vec2<int>(), c.zoom, 0.0f, nullptr);
        Renderer().FlushDrawCalls();
        const qortest::RgbaImage moved = ReadTexture(uint32(movement->m_currentPositions.texture), 2048, 16);
        const qortest::RgbaImage aged = ReadTexture(uint32(movement->m_lifetime.texture), 2048, 8);

        const float tickY = float(tick % 256) / 256.0f;
        const double k = c.zoom - 1.0 > 1.0 ? 1e9 / (c.zoom - 1.0) : 1e9;
        const double dx = c.blue / 255.0 - 0.4980392156862745, dy = c.green / 255.0 - 0.4980392156862745;
        int lifeErrors = 0, positionErrors = 0, respawns = 0, newLives = 0;
        for (int i = 0; i < PM::kCount; ++i) {
            const int col = i % 2048, row = i / 2048;
            const unsigned char* before = lives.At(col, row);
            const unsigned char* after = aged.At(col, row);
            int remaining, total;
            const double t = before[0] / 255.0 - 0.002;
            if (t < 0) {
                const double n = std::min(1.0, double(tickY) + (col + 0.5) / 2048.0);
                remaining = total = int(std::lround(n * 255.0));
                ++newLives;
            } else {
                remaining = int(std::lround(t * 255.0));
                total = before[1];
            }
            if (after[0] != remaining || after[1] != total || after[2] != 3 || after[3] != 3) {
                if (++lifeErrors < 40)
                    ADD_FAILURE() << "particle " << i << " life " << int(before[0]) << "/" << int(before[1]) << " -> "
                                  << int(after[0]) << "/" << int(after[1]) << "/" << int(after[2]) << "/"
                                  << int(after[3]) << ", model " << remaining << "/" << total;
            }
            int64 x = Decode(current.At(col, row)), y = Decode(current.At(col, row + 8));
            if (remaining == 0) {
                x = Decode(spawns.At(col, row));
                y = Decode(spawns.At(col, row + 8));
                ++respawns;
            } else {
                x += int64(std::llround(dx * k / kScreen));
                y += int64(std::llround(dy * k / kScreen));
            }
            const int64 gx = Decode(moved.At(col, row)), gy = Decode(moved.At(col, row + 8));
            if (std::llabs(gx - x) > 512 || std::llabs(gy - y) > 512) {
                if (++positionErrors < 5)
                    ADD_FAILURE() << "particle " << i << " at (" << gx << ", " << gy << "), model (" << x << ", "
                                  << y << ")";
            }
        }
        EXPECT_EQ(0, lifeErrors);
        EXPECT_EQ(0, positionErrors);
        EXPECT_GT(respawns, 0);
        EXPECT_GT(newLives, 0);
        movement.reset();
        Renderer().PopMatrix(R::EMatrix_Projection);
        if (c.offScreen)
            m_pool->ReleaseFramebuffer(image.textureId, image.framebufferId);
        else
            Renderer().DeleteTexture(wind);
        Renderer().SetFlag(R::EFlg_Blend);
        Renderer().ResetFlag(R::EFlg_Blend);
    }
}

// The drawing pass: no point where the wind image's blue is 0; a calm wind takes the ramp's first
// colour (magenta here), a strong one its last (red), the ends clamped. A ramp that cannot be read
// draws nothing, whatever another layer left on the palette's unit.
TEST_F(ParticlesGL, PointsTakeTheRampEndsAndVanishWhereTheWindImageIsEmpty)
{
    enum Colour { None, First, Last };
    struct Case {
        const char* name;
        unsigned char blue, green;
        Colour colour;
        bool noRamp;
    };
    const Case cases[] = {
        {"no wind drawn", 0, 127, None, false},
        {"calm", 127, 127, First, false},
        {"strong east wind", 200, 127, Last, false},
        {"strong north-west wind", 60, 240, Last, false},
        {"unreadable ramp", 127, 127, None, true},
    };
    const uint32 otherPalette = Solid(256, 1, 255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noRamp) {
            ASSERT_EQ(0, std::remove(m_palettes.Path(qortest::WeatherPalette::ColorPallet).c_str()));
        }
        std::unique_ptr<PM> movement(new PM(&Renderer(), nullptr, m_operations.get()));
        Renderer().SetActiveTextureUnit(5);
        Renderer().SetActiveTexture(otherPalette);
        Renderer().SetActiveTextureUnit(0);
        std::srand(3);
        // Around (0, 0) degrees, where the unit sphere meets the identity camera's clip box.
        movement->UpdateParticlesBuffer(pz::Vec2<int>(-96000000, -96000000), pz::Vec2<int>(96000000, 96000000));
        const uint32 wind = Solid(kScreen, kScreen, 0, c.green, c.blue);
        Renderer().SetActiveFramebuffer(Renderer().GetScreenFramebuffer());
        Renderer().SetViewport(0, 0, kScreen, kScreen);
        ClearOpaqueBlack();
        movement->Render(wind, pz::Vec2<int>(), pz::Vec2<int>(), 5.0f, 0.0f, nullptr);
        const qortest::RgbaImage frame = Read();
        int lit = 0;
        double red = 0, blue = 0;
        for (int y = 0; y < kScreen; ++y)
            for (int x = 0; x < kScreen; ++x) {
                const unsigned char* p = frame.At(x, y);
                lit += (p[0] | p[1] | p[2]) ? 1 : 0;
                red += p[0];
                blue += p[2];
            }
        if (c.colour == None) {
            EXPECT_EQ(0, lit);
        } else {
            ASSERT_GT(lit, 0);
            // Magenta keeps blue as high as red; red has none.
            if (c.colour == First)
                EXPECT_GT(blue / red, 0.9);
            else
                EXPECT_LT(blue / red, 0.05);
        }
        movement.reset();
        Renderer().DeleteTexture(wind);
        if (c.noRamp) {
            ASSERT_TRUE(m_palettes.Write(qortest::WeatherPalette::ColorPallet));
        }
    }
    Renderer().DeleteTexture(otherPalette);
}

// The 24-bit ramp reaches GL in its own format: every entry as written, no bytes read past it.
TEST_F(ParticlesGL, RampKeepsItsEntries)
{
    std::unique_ptr<PM> movement(new PM(&Renderer(), nullptr, m_operations.get()));
    ASSERT_NE(-1, movement->m_nColorPaletteTextureId);
    const qortest::RgbaImage ramp = ReadTexture(uint32(movement->m_nColorPaletteTextureId), 256, 1);
    for (int i = 0; i < 256; ++i) {
        const qortest::Rgb e = qortest::Entry(qortest::WeatherPalette::ColorPallet, i);
        ASSERT_EQ(e[0], ramp.At(i, 0)[0]) << i;
        ASSERT_EQ(e[1], ramp.At(i, 0)[1]) << i;
        ASSERT_EQ(e[2], ramp.At(i, 0)[2]) << i;
        ASSERT_EQ(255, ramp.At(i, 0)[3]) << i;
    }
}

class ParticlesLayerGL : public ParticlesGL {
protected:
    void SetUp() override
    {
        ParticlesGL::SetUp();
        if (HasFatalFailure())
            return;
        // The globe's tables and the view come from the platform's heap.
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(kScreen, kScreen));
        m_view->SetParentView(&m_parent);
        m_globe->InitGraphics(&Renderer(), nullptr, m_view.get());
        m_state = m_globe->GetSphereDataCameraSpecific(m_view.get());
        ASSERT_TRUE(m_state);
        m_layer.reset(new ParticlesLayer(m_globe.get(), &Renderer(), m_state, nullptr, m_operations.get(), nullptr));
    }
    void TearDown() override
    {
        m_layer.reset();
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        ParticlesGL::TearDown();
    }
    // A wind tile of the layer over its envelope, with its own texture when one is given.
    pz::shared_ptr<IGraphicComponent> Tile(uint32 texture, uint64 id = qttools::TTileIdOps64::BuildID64(1, 0, 1))
    {
        pz::shared_ptr<IGraphicComponent> c;
        m_layer->CreateEmptyComponent(c, id);
        EXPECT_TRUE(c);
        m_layer->m_pStash->Preprocess(c);
        auto& tile = static_cast<ParticlesTLayerTexture&>(*c);
        tile.m_nTextureId = texture;
        tile.m_texCoords = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return c;
    }

    struct RedrawView : qortest::NeutralView {
        int redraws = 0;
        void SetCullerUpdate() override {}
        void SetForceRedrawFlag() override { ++redraws; }
    };
    RedrawView m_parent;
    std::unique_ptr<CSphere> m_globe;
    CSphereDataCameraSpecific* m_state = nullptr;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    std::unique_ptr<ParticlesLayer> m_layer;
    pz::set<uint64> m_drawn;
};

// A copy drawn from the parent's texture is drawn again once the tile has its own texture.
TEST_F(ParticlesLayerGL, TileCopyFollowsItsSourceTexture)
{
    const uint32 red = Solid(4, 4, 255, 0, 0), green = Solid(4, 4, 0, 255, 0);
    pz::shared_ptr<IGraphicComponent> parent = Tile(red);
    pz::shared_ptr<IGraphicComponent> child =
        Tile(CRasterLayerTexture::kINVALID_ID, qttools::TTileIdOps64::BuildID64(2, 1, 2));
    child->m_parent = parent;
    auto& tile = static_cast<ParticlesTLayerTexture&>(*child);
    Renderer().EnableShaderAutoselect();
    tile.Render(0);
    ASSERT_NE(-1, tile.m_nCopyTextureId);
    EXPECT_EQ(255, ReadTexture(uint32(tile.m_nCopyTextureId), 256, 256).At(128, 128)[0]);
    // Its own field arrives: the parent no longer stands in for it.
    child->m_parent = pz::shared_ptr<IGraphicComponent>();
    tile.m_nTextureId = green;
    tile.Render(0);
    const qortest::RgbaImage copy = ReadTexture(uint32(tile.m_nCopyTextureId), 256, 256);
    EXPECT_EQ(0, copy.At(128, 128)[0]);
    EXPECT_EQ(255, copy.At(128, 128)[1]);
    // Mode 2 (the tile-texture pass) draws nothing.
    const int copyBefore = tile.m_nCopyTextureId;
    tile.m_nTextureId = red;
    tile.Render(2);
    EXPECT_EQ(255, ReadTexture(uint32(copyBefore), 256, 256).At(128, 128)[1]);
    tile.m_nTextureId = green;
    child.reset();
    parent.reset();
    Renderer().DeleteTexture(red);
    Renderer().DeleteTexture(green);
}

TEST_F(ParticlesLayerGL, NoWindFramebufferBeforeTheFirstTile)
{
    m_layer->PostRenderOnScreen(m_view.get(), m_camera.get());
    EXPECT_EQ(-1, m_layer->m_nWindFramebufferId);
    EXPECT_EQ(-1, m_layer->m_pParticleMovement->m_currentPositions.framebuffer);
    EXPECT_EQ(0, m_parent.redraws);
}

// A view drawn offscreen: the particles and the rest of its frame go to its own framebuffer.
TEST_F(ParticlesLayerGL, PostRenderKeepsTheFramebufferItFound)
{
    const uint32 wind = Solid(4, 4, 0, 127, 127);
    pz::shared_ptr<IGraphicComponent> tile = Tile(wind);
    R::TFramebufferParam param;
    const uint32 target = Solid(kScreen, kScreen, 0, 0, 0);
    param.colorTexture = target;
    const uint32 offscreen = Renderer().CreateFramebuffer(param);
    ASSERT_NE(0xFFFFFFFFu, offscreen);
    Renderer().SetActiveFramebuffer(offscreen);
    Renderer().SetViewport(0, 0, kScreen, kScreen);
    m_layer->RenderOnScreen(tile, m_drawn, m_view.get(), m_camera.get());
    ASSERT_NE(-1, m_layer->m_nWindFramebufferId);
    EXPECT_EQ(offscreen, Renderer().GetActiveFramebuffer());
    {
        // The tile's wind reached the wind image where the tile lies on screen.
        const qortest::RgbaImage drawn = ReadTexture(uint32(m_layer->m_nWindTextureId), kScreen, kScreen);
        int windy = 0;
        for (int y = 0; y < kScreen; ++y)
            for (int x = 0; x < kScreen; ++x)
                windy += drawn.At(x, y)[2] == 127 && drawn.At(x, y)[1] == 127;
        EXPECT_GT(windy, 0);
        Renderer().SetActiveFramebuffer(offscreen);
    }
    // The view's background is the clear colour the layer meets; its blue is no wind.
    const renderer::TColor sky(135, 206, 235, 255);
    Renderer().SetClearColor(sky);
    m_layer->PostRenderOnScreen(m_view.get(), m_camera.get());
    EXPECT_EQ(offscreen, Renderer().GetActiveFramebuffer());
    EXPECT_EQ(1, m_parent.redraws);
    EXPECT_NE(-1, m_layer->m_pParticleMovement->m_currentPositions.framebuffer);
    // The wind image is clear for the next frame.
    const qortest::RgbaImage image = ReadTexture(uint32(m_layer->m_nWindTextureId), kScreen, kScreen);
    for (int y = 0; y < kScreen; y += 7)
        for (int x = 0; x < kScreen; x += 7)
            ASSERT_EQ(0, image.At(x, y)[0] | image.At(x, y)[1] | image.At(x, y)[2]) << x << ", " << y;
    // A frame without any visible wind tile: the simulation runs, every point has size 0.
    const int framesBefore = m_parent.redraws;
    Renderer().SetActiveFramebuffer(offscreen);
    ClearOpaqueBlack();
    Renderer().SetClearColor(sky);
    m_layer->PostRenderOnScreen(m_view.get(), m_camera.get());
    EXPECT_EQ(framesBefore + 1, m_parent.redraws);
    const qortest::RgbaImage frame = ReadTexture(target, kScreen, kScreen);
    int lit = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
            lit += (frame.At(x, y)[0] | frame.At(x, y)[1] | frame.At(x, y)[2]) ? 1 : 0;
    EXPECT_EQ(0, lit);
    Renderer().SetDefaultFramebuffer();
    Renderer().DeleteFramebuffer(offscreen);
    Renderer().DeleteTexture(target);
    tile.reset();
    Renderer().DeleteTexture(wind);
}

// The wind framebuffer follows the viewport; destruction hands every framebuffer back.
TEST_F(ParticlesLayerGL, WindFramebufferFollowsTheViewportAndAllGoBack)
{
    const uint32 wind = Solid(4, 4, 0, 127, 127);
    pz::shared_ptr<IGraphicComponent> tile = Tile(wind);
    const int before = Locked();
    Renderer().SetViewport(0, 0, kScreen, kScreen);
    m_layer->RenderOnScreen(tile, m_drawn, m_view.get(), m_camera.get());
    EXPECT_EQ(kScreen, m_layer->m_viewportSize.x);
    const int first = m_layer->m_nWindFramebufferId;
    Renderer().SetViewport(0, 0, 32, 48);
    m_layer->RenderOnScreen(tile, m_drawn, m_view.get(), m_camera.get());
    EXPECT_EQ(32, m_layer->m_viewportSize.x);
    EXPECT_EQ(48, m_layer->m_viewportSize.y);
    int locked = 0;
    for (const NCFBOPoolMgr::TFBOItem& item : m_pool->Framebuffers())
        if (item.bLocked && int(item.framebufferId) == first)
            ++locked;
    EXPECT_EQ(0, locked) << "the old wind framebuffer is given back";
    m_layer->PostRenderOnScreen(m_view.get(), m_camera.get());
    EXPECT_GT(Locked(), before + 20);
    tile.reset(); // the tile's copy goes back with it
    m_layer.reset();
    EXPECT_EQ(0, Locked());
    Renderer().DeleteTexture(wind);
}

} // namespace ParticlesGL_test
} // namespace
