// The weather layer under real GL, in both contexts: each palette variant draws a synthetic 64 x 64
// code texture into the tile target, compared with a CPU evaluation of its decoding and a linear
// palette lookup (clamped ends) within 2/255; the contour program over a banded radial field
// against the CPU edge rule; and the pressure path's framebuffers (a 512 x 512 tile image taken at
// the first on-screen pass and redrawn on every later one, a screen image that follows the
// viewport and is cleared after each post pass), its mesh and its step factor per zoom.
#include <DataProvider/OffscreenDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PaletteShaders.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/SphereViewState.h>
#include <support/ImageCompare.h>
#include <support/LayerFactoryFakes.h>
#include <support/RendererGLTest.h>
#include <support/StaleTexturesGL.h>
#include <support/WeatherPalettes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {
namespace CustomLayerGL_test {

using R = renderer::IRenderer;
using Tile = dp::COffscreenDataProvider::COffscreenTile;
using qortest::Rgb;
using qortest::WeatherPalette;
using qttools::TTileIdOps64;

constexpr int kTarget = 64;

// B, G of the code at (x, y); red stays 0.
int CodeAt(int x, int y, int lowest, int highest)
{
    const double f = (x + kTarget * y) / double(kTarget * kTarget - 1);
    return lowest + int(std::lround(f * (highest - lowest)));
}

// The palette sampled as GL does with a linear filter and clamped edges at coordinate s.
std::array<double, 3> Lookup(WeatherPalette p, double s)
{
    const int n = qortest::PaletteWidth(p);
    double pos = s * n - 0.5;
    pos = std::min(std::max(pos, 0.0), double(n - 1));
    const int i0 = int(std::floor(pos));
    const int i1 = std::min(i0 + 1, n - 1);
    const double f = pos - i0;
    const Rgb a = qortest::Entry(p, i0), b = qortest::Entry(p, i1);
    return {a[0] * (1 - f) + b[0] * f, a[1] * (1 - f) + b[1] * f, a[2] * (1 - f) + b[2] * f};
}

unsigned char Byte(double v) { return (unsigned char)std::lround(std::min(std::max(v, 0.0), 255.0)); }

class CustomLayerGL : public qortest::RendererGLTest {
protected:
    CustomLayerGL() : RendererGLTest(kTarget) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_palettes.Install());
        ASSERT_TRUE(m_palettes.Write(WeatherPalette::Rain));
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&Renderer());
        m_pool->Create();
        m_operations.reset(new MapOperations());
        m_operations->Init(nullptr, nullptr, m_pool.get());
        ASSERT_TRUE(m_globe.Init());
    }
    void TearDown() override
    {
        m_operations.reset();
        if (m_pool)
            m_pool->Dispose();
        m_pool.reset();
        RendererGLTest::TearDown();
    }
    std::unique_ptr<CLayerCustom> Make(dp::TSourceId source, dp::TParamId param, CSphereDataCameraSpecific* state = nullptr)
    {
        std::unique_ptr<CLayerCustom> layer(new CLayerCustom(&m_globe, &Renderer(), state, source, param, nullptr,
                                                             m_operations.get(), nullptr, nullptr));
        layer->m_pStash->SetDataProvider(qortest::IdProvider::Make(source, param));
        return layer;
    }
    // A component of the layer holding a 64 x 64 image of codes (blue high, green low byte).
    pz::shared_ptr<IGraphicComponent> CodeTile(IRenderLayer& layer, const std::function<int(int, int)>& code,
                                                uint64 id = TTileIdOps64::BuildID64(1, 0, 1))
    {
        pz::shared_ptr<IGraphicComponent> c;
        layer.CreateEmptyComponent(c, id);
        EXPECT_TRUE(c);
        layer.m_pStash->Preprocess(c);
        c->m_tileId = id;
        pz::shared_ptr<Tile> tile = pz::make_shared<Tile>(id);
        EXPECT_TRUE(tile->m_offscreen.Create(kTarget, kTarget, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1));
        Fill(*tile, code);
        c->m_tile = tile;
        c->Upload();
        EXPECT_NE(static_cast<CRasterLayerTexture&>(*c).m_nTextureId, CRasterLayerTexture::kINVALID_ID);
        return c;
    }
    static void Fill(Tile& tile, const std::function<int(int, int)>& code)
    {
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x) {
                unsigned char* p = tile.m_offscreen.GetImage() + y * tile.m_offscreen.GetStride() + x * 4;
                const int c = code(x, y);
                p[0] = 0;
                p[1] = (unsigned char)(c & 255);
                p[2] = (unsigned char)(c >> 8);
                p[3] = 255;
            }
    }
    void DrawTile(CLayerCustom& layer, const pz::shared_ptr<IGraphicComponent>& component)
    {
        ClearOpaqueBlack();
        Renderer().ResetFlag(R::EFlg_CullFace);
        Renderer().ResetFlag(R::EFlg_DepthTest);
        Renderer().SetColorMask(0xF);
        layer.RenderToTexture(kTarget, component, nullptr, nullptr);
    }
    // A 1 x 1 RGB texture.
    uint32 Texel(unsigned char r, unsigned char g, unsigned char b)
    {
        R::TTextureParam param;
        param.width = 1;
        param.height = 1;
        param.format = R::EClr_RGBA32_8_8_8_8;
        const unsigned char pixel[4] = {r, g, b, 255};
        const void* layers[1] = {pixel};
        return Renderer().LoadTexture(param, layers);
    }

    // A pressure layer at one zoom, a camera view and one tile of a constant code.
    struct Pressure {
        std::unique_ptr<CSphereDataCameraSpecific> state;
        std::unique_ptr<CLayerCustom> layer;
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        std::unique_ptr<C3DCameraView> view{new C3DCameraView(camera)};
        pz::shared_ptr<IGraphicComponent> component;
        pz::set<uint64> drawn;
        void Pass() { layer->RenderOnScreen(component, drawn, view.get(), camera.get()); }
        CustomTLayerTexture& Tile() { return static_cast<CustomTLayerTexture&>(*component); }
    };
    std::unique_ptr<Pressure> MakePressure(int zoom, int code)
    {
        std::unique_ptr<Pressure> p(new Pressure);
        p->state.reset(new CSphereDataCameraSpecific(nullptr, &m_globe, m_operations.get()));
        p->state->SetMapZoomRange(zoom);
        p->layer = Make(4, 5, p->state.get());
        EXPECT_TRUE(p->view->Init(kTarget, kTarget));
        p->component = CodeTile(*p->layer, [code](int, int) { return code; });
        return p;
    }

    // The pool key of a framebuffer it handed out; 0 when it holds none of that id.
    uint16 KeyOf(uint32 framebuffer) const
    {
        for (const NCFBOPoolMgr::TFBOItem& item : m_pool->Framebuffers())
            if (item.framebufferId == framebuffer && item.bLocked)
                return item.key;
        return 0;
    }

    qortest::WeatherPaletteRoot m_palettes;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<MapOperations> m_operations;
    CSphere m_globe{0};
};

// Each variant: the codes span a range that reaches past both palette ends where the variant can.
TEST_F(CustomLayerGL, EachVariantColoursItsCodesAsTheCpuDoes)
{
    struct Case {
        const char* name;
        dp::TSourceId source;
        dp::TParamId param;
        WeatherPalette palette;
        int lowest, highest;
        std::function<double(int code)> coordinate; // palette coordinate of a code
        bool alphaFromPalette;
        unsigned char heightGreen; // of the height texel on unit 4; height = 32 * green units
    };
    const std::vector<Case> cases = {
        {"humidity", 4, 14, WeatherPalette::Humidity, 0, 11000, [](int c) { return c / 10000.0; }, false, 0},
        {"temperature", 4, 1, WeatherPalette::ColorPallet, 5000, 16000, [](int c) { return (c - 6000) / 9000.0; },
         false, 0},
        {"temperature over 200 units", 4, 1, WeatherPalette::ColorPallet, 5000, 16000,
         [](int c) { return (c - 6000) / 9000.0 - 0.5; }, false, 25},
        {"clouds", 5, 10, WeatherPalette::CappedGrey, 0, 11000, [](int c) { return c / 10000.0; }, true, 0},
        {"precipitation", 4, 11, WeatherPalette::Rain, 0, 110, [](int c) { return c / 100.0; }, true, 0},
        {"radar", 4, 252, WeatherPalette::Radar, 0, 11000, [](int c) { return c / 10000.0; }, true, 0},
        {"forecast radar", 5, 252, WeatherPalette::Radar, 0, 11000, [](int c) { return c / 10000.0; }, true, 0},
        // Steps of 8/255 over code / 27000, drawn with the contour mode off.
        {"pressure bands", 4, 5, WeatherPalette::FullGrey, 0, 27000,
         [](int c) { return std::floor(c / 27000.0 * 255.0 / 8.0) * 8.0 / 255.0; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CLayerCustom> layer = Make(c.source, c.param);
        layer->m_bContourMode = false;
        auto code = [&c](int x, int y) { return CodeAt(x, y, c.lowest, c.highest); };
        pz::shared_ptr<IGraphicComponent> tile = CodeTile(*layer, code);
        // Without an elevation layer the height is sampled at one corner of what unit 4 holds.
        const uint32 height = Texel(0, c.heightGreen, 0);
        Renderer().SetActiveTextureUnit(4);
        Renderer().SetActiveTexture(height);
        Renderer().SetActiveTextureUnit(0);
        DrawTile(*layer, tile);

        qortest::RgbaImage expected(kTarget, kTarget);
        std::vector<bool> nearStep(kTarget * kTarget, false);
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x) {
                const int k = code(x, y);
                const auto p = Lookup(c.palette, c.coordinate(k));
                // Blended over opaque black: colour times alpha, alpha a * a + (1 - a).
                const double a = c.alphaFromPalette ? std::min((p[0] + p[1] + p[2]) / 255.0 * 0.33, 1.0) : 1.0;
                unsigned char* px = expected.At(x, y);
                for (int ch = 0; ch < 3; ++ch)
                    px[ch] = Byte(p[ch] * a);
                px[3] = Byte((a * a + 1 - a) * 255);
                // The steps' truncation may fall either side of a boundary within a few codes: the
                // filter's weights are not exact at texel centres under every context.
                const double q = k / 27000.0 * 255.0 / 8.0;
                nearStep[size_t(y * kTarget + x)] = c.param == 5 && std::fabs(q - std::round(q)) < 0.002;
            }
        qortest::RgbaImage actual = Read();
        for (int i = 0; i < kTarget * kTarget; ++i)
            if (nearStep[size_t(i)])
                std::copy(actual.px.begin() + 4 * i, actual.px.begin() + 4 * i + 4, expected.px.begin() + 4 * i);
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, std::string("CustomLayerGL_") + c.name));
        Renderer().DeleteTexture(height);
        tile.reset();
    }
}

// Band edges of a radial field of grey levels: a pixel is coloured from the line palette where its
// level lies below one of its four neighbours, transparent where it does not and where it is 0.
TEST_F(CustomLayerGL, ContoursMarkTheLowerSideOfEachStep)
{
    std::unique_ptr<CLayerCustom> layer = Make(4, 5);
    ASSERT_TRUE(layer->m_contourShader);
    // Levels step by 8 away from the centre, 0 in the corners.
    auto level = [](int x, int y) {
        const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
        return d > 30 ? 0 : 200 - 8 * int(d / 4);
    };
    // The screen image as the tile pass leaves it: texture row r at the bottom when r is 0.
    R::TTextureParam param;
    param.width = kTarget;
    param.height = kTarget;
    param.format = R::EClr_RGB24_8_8_8;
    param.minFilter = param.magFilter = R::EFilter_Linear;
    std::vector<unsigned char> rgb;
    for (int r = 0; r < kTarget; ++r)
        for (int x = 0; x < kTarget; ++x)
            rgb.insert(rgb.end(), {(unsigned char)level(x, r), 0, 0});
    param.alignment = 1;
    const void* layers[1] = {rgb.data()};
    const uint32 screen = Renderer().LoadTexture(param, layers);
    R::TFramebufferParam fb;
    fb.colorTexture = screen;
    layer->m_nScreenTextureId = screen;
    layer->m_nScreenFramebufferId = Renderer().CreateFramebuffer(fb);
    ASSERT_NE(layer->m_nScreenFramebufferId, CLayerCustom::kNoObject);

    ClearOpaqueBlack();
    // The on-screen pass leaves culling and the depth test off.
    Renderer().ResetFlag(R::EFlg_CullFace);
    Renderer().ResetFlag(R::EFlg_DepthTest);
    layer->PostRenderOnScreen(nullptr, nullptr);
    const qortest::RgbaImage actual = Read();

    qortest::RgbaImage expected(kTarget, kTarget, 0, 0, 0, 255);
    auto at = [&](int x, int r) { return level(std::min(std::max(x, 0), kTarget - 1), std::min(std::max(r, 0), kTarget - 1)); };
    for (int py = 0; py < kTarget; ++py)
        for (int x = 0; x < kTarget; ++x) {
            const int r = kTarget - 1 - py; // the quad puts texture row 0 at the bottom
            const int c = at(x, r);
            if (c == 0)
                continue;
            if (c < at(x - 1, r) || c < at(x + 1, r) || c < at(x, r - 1) || c < at(x, r + 1)) {
                const auto p = Lookup(WeatherPalette::ColorPallet, (c - 90) / 120.0);
                for (int ch = 0; ch < 3; ++ch)
                    expected.At(x, py)[ch] = Byte(p[ch]);
            }
        }
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "CustomLayerGL_contours"));

    // The post pass clears the screen image to no data.
    const qortest::RgbaImage cleared = ReadTexture(screen, kTarget, kTarget);
    EXPECT_EQ(0, cleared.At(32, 32)[0]);
    Renderer().DeleteFramebuffer(layer->m_nScreenFramebufferId);
    Renderer().DeleteTexture(screen);
    layer->m_nScreenFramebufferId = CLayerCustom::kNoObject;
}

TEST_F(CustomLayerGL, PressureTileImageIsTakenOnceAndRedrawnEveryPass)
{
    std::unique_ptr<Pressure> p = MakePressure(3, 0);
    CustomTLayerTexture& tile = p->Tile();
    ClearOpaqueBlack();
    p->Pass();

    ASSERT_NE(-1, tile.m_nTileFramebufferId) << "taken at the first on-screen pass";
    const int framebuffer = tile.m_nTileFramebufferId;
    EXPECT_EQ(NCFBOPoolMgr::MakeKey(pz::Vec2<int>(512, 512), R::EClr_RGBA32_8_8_8_8, R::EFilter_Linear),
              KeyOf(uint32(framebuffer)));
    EXPECT_EQ(NCFBOPoolMgr::MakeKey(pz::Vec2<int>(kTarget, kTarget), R::EClr_RGB24_8_8_8, R::EFilter_Linear),
              KeyOf(p->layer->m_nScreenFramebufferId));
    EXPECT_EQ(384, tile.m_nIndexCount);
    EXPECT_EQ(8, tile.m_nMeshGridSize);
    const pz::Envelope<int>& e = tile.m_envelope;
    const pz::Vec3<double> origin =
        m_globe.TransformShiftedToCartesian(pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2));
    EXPECT_EQ(origin.x, tile.m_meshOrigin.x);
    EXPECT_EQ(origin.z, tile.m_meshOrigin.z);
    EXPECT_EQ(4, static_cast<ColorPalletShaderWithSteps*>(p->layer->m_pShader)->m_stepFactorInt.value);
    EXPECT_TRUE(tile.m_bRedraw) << "the tile image is drawn again at the next pass";
    // Code 0 is grey level 0 of the bands.
    EXPECT_EQ(0, ReadTexture(uint32(tile.m_nTileTextureId), 512, 512).At(256, 256)[0]);

    // New data: the next pass redraws the image into the same framebuffer.
    Fill(static_cast<Tile&>(*p->component->m_tile), [](int, int) { return 13500; });
    tile.Release(true);
    tile.Upload();
    p->Pass();
    EXPECT_EQ(framebuffer, tile.m_nTileFramebufferId);
    // 13500 / 27000 quantised down to 4/255 steps: int(0.5 * 63.75) * 4 = 124.
    EXPECT_NEAR(124, ReadTexture(uint32(tile.m_nTileTextureId), 512, 512).At(256, 256)[0], 1);
}

// A lost context takes every GL object with it: the next passes draw as before with a data
// texture, palettes, programs and framebuffers made anew, none of them an id of the dead context.
TEST_F(CustomLayerGL, AfterAContextResetTheNextPassesDrawAsBefore)
{
    std::unique_ptr<CLayerCustom> humidity = Make(4, 14);
    pz::shared_ptr<IGraphicComponent> tile = CodeTile(*humidity, [](int x, int y) { return CodeAt(x, y, 0, 11000); });
    DrawTile(*humidity, tile);
    const qortest::RgbaImage before = Read();
    std::unique_ptr<Pressure> p = MakePressure(3, 13500);
    CustomTLayerTexture& pressure = p->Tile();
    p->Pass();
    ASSERT_NE(-1, pressure.m_nTileFramebufferId);

    Renderer().ResetContext(true);
    tile->Upload(); // the frame's upload pass
    p->component->Upload();
    DrawTile(*humidity, tile);
    EXPECT_TRUE(qortest::ImagesMatch(Read(), before, 0, "CustomLayerGL_after_reset"));
    p->Pass();
    EXPECT_EQ(NCFBOPoolMgr::MakeKey(pz::Vec2<int>(512, 512), R::EClr_RGBA32_8_8_8_8, R::EFilter_Linear),
              KeyOf(uint32(pressure.m_nTileFramebufferId)))
        << "a tile image the pool lent after the reset";
    EXPECT_EQ(NCFBOPoolMgr::MakeKey(pz::Vec2<int>(kTarget, kTarget), R::EClr_RGB24_8_8_8, R::EFilter_Linear),
              KeyOf(p->layer->m_nScreenFramebufferId));
    EXPECT_EQ(384, pressure.m_nIndexCount);
    EXPECT_NEAR(124, ReadTexture(uint32(pressure.m_nTileTextureId), 512, 512).At(256, 256)[0], 1);
}

TEST_F(CustomLayerGL, ScreenImageFollowsTheViewportAndIsClearedAfterThePostPass)
{
    std::unique_ptr<Pressure> p = MakePressure(5, 20000);
    CLayerCustom* layer = p->layer.get();
    EXPECT_EQ(CLayerCustom::kNoObject, layer->m_nScreenFramebufferId);
    p->Pass();
    const uint32 first = layer->m_nScreenFramebufferId;
    ASSERT_NE(CLayerCustom::kNoObject, first);
    EXPECT_EQ(kTarget, layer->m_screenSize[0]);
    EXPECT_EQ(kTarget, layer->m_screenSize[1]);
    p->Pass();
    EXPECT_EQ(first, layer->m_nScreenFramebufferId) << "kept while the viewport keeps its size";
    int32 vx, vy, vw, vh;
    Renderer().GetViewport(vx, vy, vw, vh);
    EXPECT_EQ(kTarget, vw) << "the viewport is restored";

    Renderer().SetViewport(0, 0, 32, 16);
    p->Pass();
    EXPECT_EQ(32, layer->m_screenSize[0]);
    EXPECT_EQ(16, layer->m_screenSize[1]);
    const auto& held = m_pool->Framebuffers();
    EXPECT_TRUE(std::none_of(held.begin(), held.end(), [first](const NCFBOPoolMgr::TFBOItem& i) {
        return i.framebufferId == first && i.bLocked;
    })) << "the old screen image went back to the pool";

    Renderer().SetClearColor(renderer::TColor(0xFF000000u));
    layer->PostRenderOnScreen(p->view.get(), p->camera.get());
    const qortest::RgbaImage cleared = ReadTexture(layer->m_nScreenTextureId, 32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(0, cleared.At(x, y)[0]) << x << "," << y;
    Renderer().SetViewport(0, 0, kTarget, kTarget);
}

// The clear colour the post pass meets is the view's background. Its red would read as a band
// level wherever no tile is drawn, and the next frame would draw an isobar around every tile.
TEST_F(CustomLayerGL, ScreenImageIsClearedToNoDataNotToTheBackground)
{
    // Code 20000 at zoom 3 is band level 188, above the sky's red (135).
    std::unique_ptr<Pressure> p = MakePressure(3, 20000);
    CLayerCustom* layer = p->layer.get();
    const renderer::TColor sky(135, 206, 235, 255);
    ASSERT_TRUE(p->view->ComputeCamera());
    Renderer().LoadMatrix(R::EMatrix_Projection, p->view->GetPerspective());
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ClearOpaqueBlack();
        Renderer().ResetFlag(R::EFlg_CullFace);
        Renderer().ResetFlag(R::EFlg_DepthTest);
        p->Pass();
        ASSERT_NE(CLayerCustom::kNoObject, layer->m_nScreenFramebufferId);
        // Where the tile lies: its band level in the screen image (texture row 0 at the bottom).
        const qortest::RgbaImage screen = ReadTexture(layer->m_nScreenTextureId, kTarget, kTarget);
        std::vector<bool> tile(kTarget * kTarget, false);
        int covered = 0;
        for (int r = 0; r < kTarget; ++r)
            for (int x = 0; x < kTarget; ++x)
                if (std::abs(int(screen.At(x, r)[0]) - 188) <= 2) {
                    tile[size_t((kTarget - 1 - r) * kTarget + x)] = true;
                    ++covered;
                }
        ASSERT_GT(covered, 0);
        ASSERT_LT(covered, kTarget * kTarget) << "the tile must leave part of the screen bare";

        Renderer().SetClearColor(sky);
        layer->PostRenderOnScreen(p->view.get(), p->camera.get());
        const qortest::RgbaImage drawn = Read();
        const qortest::RgbaImage cleared = ReadTexture(layer->m_nScreenTextureId, kTarget, kTarget);
        int linesOffTheTile = 0, dataLeft = 0;
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x) {
                const bool lit = drawn.At(x, y)[0] | drawn.At(x, y)[1] | drawn.At(x, y)[2];
                linesOffTheTile += lit && !tile[size_t(y * kTarget + x)];
                dataLeft += (cleared.At(x, y)[0] | cleared.At(x, y)[1] | cleared.At(x, y)[2]) != 0;
            }
        EXPECT_EQ(0, linesOffTheTile);
        EXPECT_EQ(0, dataLeft) << "the screen image holds no data for the next frame";
    }
}

// A fresh screen image holds no data before the first pass draws into it, whatever the memory
// under its texture held (an old frame here): only the tile's band level reaches it, and the rest
// reads as no data, not as bands around the tile.
TEST_F(CustomLayerGL, AFreshScreenImageHoldsNoDataOffTheTile)
{
    qortest::StaleTexturesGL stale;
    std::unique_ptr<Pressure> p = MakePressure(3, 20000); // band level 188
    ASSERT_TRUE(p->view->ComputeCamera());
    Renderer().LoadMatrix(R::EMatrix_Projection, p->view->GetPerspective());
    ClearOpaqueBlack();
    Renderer().ResetFlag(R::EFlg_CullFace);
    Renderer().ResetFlag(R::EFlg_DepthTest);
    p->Pass();
    ASSERT_NE(CLayerCustom::kNoObject, p->layer->m_nScreenFramebufferId);
    const qortest::RgbaImage screen = ReadTexture(p->layer->m_nScreenTextureId, kTarget, kTarget);
    // Expected: the tile's pixels as drawn, no data (zero) everywhere else.
    qortest::RgbaImage expected(kTarget, kTarget, 0, 0, 0, 255);
    int tile = 0;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            if (std::abs(int(screen.At(x, y)[0]) - 188) <= 2) {
                std::memcpy(expected.At(x, y), screen.At(x, y), 4);
                ++tile;
            }
    EXPECT_GT(tile, 0);
    EXPECT_LT(tile, kTarget * kTarget) << "the tile must leave part of the screen bare";
    EXPECT_TRUE(qortest::ImagesMatch(screen, expected, 0, "fresh pressure screen image"));
}

TEST_F(CustomLayerGL, StepFactorFollowsTheZoomAndHighZoomsDrawNothing)
{
    struct Row {
        int zoom, step;
    };
    for (const Row& row : {Row{0, 12}, Row{1, 12}, Row{2, 6}, Row{3, 4}, Row{4, 3}, Row{5, 2}, Row{6, 2}, Row{7, 1},
                           Row{12, 1}, Row{13, 0}, Row{17, 0}}) {
        SCOPED_TRACE(row.zoom);
        std::unique_ptr<Pressure> p = MakePressure(row.zoom, 100);
        p->Pass();
        auto* steps = static_cast<ColorPalletShaderWithSteps*>(p->layer->m_pShader);
        if (row.step == 0) {
            EXPECT_EQ(8, steps->m_stepFactorInt.value) << "left as set up";
            EXPECT_EQ(-1, p->Tile().m_nTileFramebufferId);
            EXPECT_EQ(CLayerCustom::kNoObject, p->layer->m_nScreenFramebufferId);
        } else {
            EXPECT_EQ(row.step, steps->m_stepFactorInt.value);
            EXPECT_EQ(255.0f / float(row.step), steps->m_stepFactorDif.value);
        }
    }
}

} // namespace CustomLayerGL_test
} // namespace
