// The raster and background layers under real GL, in both contexts: a level-1 tile of four
// coloured quadrants drawn into a tile target, and its four level-2 children drawn from its
// texture before their own data arrive, against a bilinear reference computed by hand (samples
// at pixel centres, edges clamped); the background tile against the style colour, also at the
// zoom levels of a real view on either side of a colour stop; and, end to end, tiles of the earth
// map served through the satellite provider, drawn at levels 1 to 3 with fallback.
#include <DataProvider/OffscreenDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/BackgroundLayerTexture.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/Layers/RasterLayerTexture.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/SphereViewState.h>
#include <support/ElevationTestSupport.h>
#include <support/FakeDataProviderSdk.h>
#include <support/GlobeFrameSupport.h>
#include <support/ApiThreadFixture.h>
#include <support/DataProviderTestSupport.h>
#include <support/ImageCompare.h>
#include <support/RasterTileTestSupport.h>
#include <support/LayerFactoryFakes.h>
#include <support/RendererGLTest.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <DataProvider/DataProviderController.h>
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {
namespace RasterLayerGL_test {

using R = renderer::IRenderer;
using Tile = dp::COffscreenDataProvider::COffscreenTile;
using qttools::TTileIdOps64;

constexpr int kTarget = 16;
// Image rows top first: red | green over blue | white, each quadrant 2 x 2 texels.
const unsigned char kQuadrant[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

const unsigned char* Texel(int x, int y)
{
    x = std::min(std::max(x, 0), 3);
    y = std::min(std::max(y, 0), 3);
    return kQuadrant[(y / 2) * 2 + x / 2];
}

// The 4 x 4 image over rectangle (l, t, r, b) of texture space drawn into the whole target:
// pixel centres mapped into it and sampled bilinearly with clamped edges.
qortest::RgbaImage Reference(float l, float t, float r, float b)
{
    qortest::RgbaImage out(kTarget, kTarget);
    for (int py = 0; py < kTarget; ++py)
        for (int px = 0; px < kTarget; ++px) {
            const double u = l + (px + 0.5) / kTarget * (r - l);
            const double v = t + (py + 0.5) / kTarget * (b - t);
            const double sx = u * 4 - 0.5, sy = v * 4 - 0.5;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int ch = 0; ch < 4; ++ch) {
                const double top = Texel(x0, y0)[ch] * (1 - fx) + Texel(x0 + 1, y0)[ch] * fx;
                const double bottom = Texel(x0, y0 + 1)[ch] * (1 - fx) + Texel(x0 + 1, y0 + 1)[ch] * fx;
                out.At(px, py)[ch] = static_cast<unsigned char>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    return out;
}

// A globe with its camera and view, styled by root; its layer factory makes the layers.
struct StyledGlobe {
    std::unique_ptr<CSphere> globe{new CSphere(0)};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view{new C3DCameraView(camera)};
    NCLabeller labeller;

    StyledGlobe(renderer::IRenderer& renderer, IStyleContainer* root)
    {
        EXPECT_TRUE(globe->Init());
        camera->SetFocusObject(globe.get());
        EXPECT_TRUE(view->Init(kTarget, kTarget));
        globe->InitGraphics(&renderer, nullptr, view.get());
        globe->InitStyle(view.get(), root);
    }
    // The view's state after an update with the camera above 10 E, 50 N at the altitude.
    CSphereDataCameraSpecific* UpdateAt(double meters)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 50));
        p.SetLength(1 + meters / 6371000.0);
        EXPECT_TRUE(camera->SetPosition(p, false));
        EXPECT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
        EXPECT_TRUE(globe->Update(view.get(), camera.get(), &labeller));
        return globe->GetSphereDataCameraSpecific(view.get());
    }
    // The first visible layer of type T the factory made.
    template <class T> T* Layer(CSphereDataCameraSpecific* state)
    {
        if (state)
            for (const pz::shared_ptr<IRenderLayer>& l : *state->GetLayerFactory()->GetVisibleLayers())
                if (auto* layer = dynamic_cast<T*>(l.get()))
                    return layer;
        return nullptr;
    }
    ~StyledGlobe() { globe.reset(); }
};

class RasterLayerGL : public qortest::RendererGLTest {
protected:
    RasterLayerGL() : RendererGLTest(kTarget) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&Renderer());
        m_pool->Create();
        m_operations.reset(new MapOperations());
        m_operations->Init(nullptr, nullptr, m_pool.get());
    }
    void TearDown() override
    {
        m_operations.reset();
        if (m_pool)
            m_pool->Dispose();
        m_pool.reset();
        RendererGLTest::TearDown();
    }
    pz::shared_ptr<IGraphicComponent> Component(IRenderLayer& layer, uint64 id)
    {
        pz::shared_ptr<IGraphicComponent> c;
        layer.CreateEmptyComponent(c, id);
        EXPECT_TRUE(c);
        // As the layer factory does: the pool, then the id.
        layer.m_pStash->Preprocess(c);
        c->m_tileId = id;
        return c;
    }
    void Draw(IRenderLayer& layer, const pz::shared_ptr<IGraphicComponent>& component)
    {
        ClearOpaqueBlack();
        // The tile pass's state around its layers.
        Renderer().ResetFlag(R::EFlg_CullFace);
        Renderer().ResetFlag(R::EFlg_DepthTest);
        Renderer().SetColorMask(0xF);
        layer.RenderToTexture(kTarget, component, nullptr, nullptr);
    }

    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<MapOperations> m_operations;
};

// The raster layer the factory made for a style of one "satellite:raster" entry on a globe.
TEST_F(RasterLayerGL, ChildrenDrawTheirQuarterOfTheParentBeforeTheirOwnData)
{
    qortest::ScopedFakeLocator locator;
    qortest::ScopedElevationProvider providers;
    qortest::ScopedFakeMapCache mapCache;
    qortest::ScopedRasterCaches caches;
    pz::shared_ptr<qortest::StyleNode> root = pz::make_shared<qortest::StyleNode>();
    root->Child(5).Child(1).Child(8).Child(0).String(40, u"satellite:raster").UInt32(1, 1);
    StyledGlobe globe(Renderer(), root.get());
    CLayerRaster* found = globe.Layer<CLayerRaster>(globe.UpdateAt(3000000));
    ASSERT_NE(found, nullptr);
    CLayerRaster& layer = *found;
    ASSERT_TRUE(layer.m_pStash->GetDataProvider());
    EXPECT_EQ(layer.m_pStash->GetDataProvider()->GetSourceId(), 3u);
    const uint32 px = 1, py = 0;
    pz::shared_ptr<IGraphicComponent> parent = Component(layer, TTileIdOps64::BuildID64(px, py, 1));
    parent->m_parent.reset(); // an ancestor the globe's stash attached; the own tile replaces it
    pz::shared_ptr<Tile> tile = pz::make_shared<Tile>(parent->m_tileId);
    ASSERT_TRUE(tile->m_offscreen.Create(4, 4, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::copy(Texel(x, y), Texel(x, y) + 4, tile->m_offscreen.GetImage() + y * tile->m_offscreen.GetStride() + x * 4);
    parent->m_tile = tile;
    parent->Upload();
    ASSERT_NE(static_cast<CRasterLayerTexture&>(*parent).m_nTextureId, CRasterLayerTexture::kINVALID_ID);

    Draw(layer, parent);
    EXPECT_TRUE(qortest::ImagesMatch(Read(), Reference(0, 0, 1, 1), 2, "RasterLayerGL_parent"));

    for (uint32 cy = 0; cy < 2; ++cy)
        for (uint32 cx = 0; cx < 2; ++cx) {
            const std::string name = "RasterLayerGL_child_" + std::to_string(cx) + std::to_string(cy);
            SCOPED_TRACE(name);
            pz::shared_ptr<IGraphicComponent> child = Component(layer, TTileIdOps64::BuildID64(px * 2 + cx, py * 2 + cy, 2));
            child->m_parent = parent;
            child->Upload();
            Draw(layer, child);
            // Columns from the parent rectangle's left, rows from its bottom.
            const float l = 0.5f * cx, b = 1.0f - 0.5f * cy;
            EXPECT_TRUE(qortest::ImagesMatch(Read(), Reference(l, b - 0.5f, l + 0.5f, b), 2, name));
        }
    parent.reset();
}

TEST_F(RasterLayerGL, BackgroundTileIsClearedWithTheStyleColour)
{
    qortest::StyleNode style;
    qortest::StyleNode& stops = style.Child(20).Child(21).Child(22);
    stops.Child(0).UInt32(IStyleContainer::eComponentIdentifier, 0).UInt32(10, 0xFF996633u);
    stops.Child(10).UInt32(IStyleContainer::eComponentIdentifier, 10).UInt32(10, 0xFF000000u);
    pz::vector<IStyleContainer*> styles;
    styles.push_back(&style);
    CBackgroundLayer layer(nullptr, &Renderer(), nullptr, nullptr, m_operations.get(), &styles);
    pz::shared_ptr<IGraphicComponent> tile = Component(layer, TTileIdOps64::BuildID64(3, 1, 2));
    Draw(layer, tile);
    // Red in the lowest byte: 0x33, 0x66, 0x99, opaque.
    EXPECT_TRUE(qortest::ImagesMatch(Read(), qortest::RgbaImage(kTarget, kTarget, 0x33, 0x66, 0x99, 255), 1,
                                     "RasterLayerGL_background"));
}

// The background layer the factory made from a style of one background entry, on a globe whose
// view was updated at two altitudes: the tile is cleared with the colour of the view's zoom level,
// interpolated by hand between the stops at 0, 10 and 20 (each channel a whole number there).
TEST_F(RasterLayerGL, BackgroundColourFollowsTheViewZoomAcrossAStop)
{
    qortest::ScopedFakeLocator locator;
    qortest::ScopedElevationProvider providers;
    pz::shared_ptr<qortest::StyleNode> root = pz::make_shared<qortest::StyleNode>();
    qortest::StyleNode& entry = root->Child(5).Child(1).Child(8).Child(0);
    entry.String(40, u"background").UInt32(1, 1);
    qortest::StyleNode& stops = entry.Child(20).Child(21).Child(22);
    const unsigned colours[3] = {0xFF000000u, 0xFF146400u | 0xC8u, 0xFFDC6400u};
    for (int k = 0; k < 3; ++k)
        stops.Child(k * 10).UInt32(IStyleContainer::eComponentIdentifier, unsigned(k * 10)).UInt32(10, colours[k]);
    // Red, green, blue at zoom z, truncated as the stops are.
    auto expected = [](int z) {
        const int r = z <= 10 ? 20 * z : 200 - 20 * (z - 10);
        const int g = z <= 10 ? 10 * z : 100;
        const int b = z <= 10 ? 2 * z : 20 + 20 * (z - 10);
        return qortest::RgbaImage(kTarget, kTarget, unsigned(r), unsigned(g), unsigned(b), 255);
    };
    StyledGlobe globe(Renderer(), root.get());
    std::vector<int> zooms;
    for (double meters : {3000000.0, 300.0}) {
        CSphereDataCameraSpecific* state = globe.UpdateAt(meters);
        ASSERT_NE(state, nullptr);
        IRenderLayer* background = globe.Layer<CBackgroundLayer>(state);
        ASSERT_NE(background, nullptr);
        const int zoom = state->GetZoomLevel();
        zooms.push_back(zoom);
        pz::shared_ptr<IGraphicComponent> tile;
        background->CreateEmptyComponent(tile, TTileIdOps64::BuildID64(0, 0, 1));
        ASSERT_TRUE(tile);
        Renderer().SetViewport(0, 0, kTarget, kTarget);
        Draw(*background, tile);
        EXPECT_TRUE(qortest::ImagesMatch(Read(), expected(zoom), 1,
                                         "RasterLayerGL_background_zoom" + std::to_string(zoom)));
    }
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_LT(zooms[0], 10) << "the far view below the middle stop";
    EXPECT_GT(zooms[1], 10) << "the near view above it";
}

// The image's rectangle (l, t, r, b) of texture space drawn into the whole target, sampled
// bilinearly at pixel centres with clamped edges.
qortest::RgbaImage ReferenceOf(const QImage& image, float l, float t, float r, float b)
{
    qortest::RgbaImage out(kTarget, kTarget);
    const int w = image.width(), h = image.height();
    auto at = [&](int x, int y, int ch) {
        const QRgb c = image.pixel(std::min(std::max(x, 0), w - 1), std::min(std::max(y, 0), h - 1));
        return double(ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : ch == 2 ? qBlue(c) : 255);
    };
    for (int py = 0; py < kTarget; ++py)
        for (int px = 0; px < kTarget; ++px) {
            const double sx = (l + (px + 0.5) / kTarget * (r - l)) * w - 0.5;
            const double sy = (t + (py + 0.5) / kTarget * (b - t)) * h - 0.5;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int ch = 0; ch < 4; ++ch) {
                const double top = at(x0, y0, ch) * (1 - fx) + at(x0 + 1, y0, ch) * fx;
                const double bottom = at(x0, y0 + 1, ch) * (1 - fx) + at(x0 + 1, y0 + 1, ch) * fx;
                out.At(px, py)[ch] = static_cast<unsigned char>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    return out;
}

std::string PngBytes(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(out.constData(), size_t(out.size()));
}

// The decoded image's texels as 8-bit channels.
QImage Texels(const pz::Offscreen& image)
{
    QImage out(image.GetWidth(), image.GetHeight(), QImage::Format_RGB32);
    const int bytes = int(image.GetColorDepth()) / 8;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const unsigned char* p = image.GetImage() + y * image.GetStride() + x * bytes;
            if (bytes == 2) {
                const unsigned word = unsigned(p[0]) | unsigned(p[1]) << 8;
                const auto widen = [](unsigned v, unsigned max) { return int(std::lround(v * 255.0 / max)); };
                out.setPixel(x, y, qRgb(widen(word >> 11, 31), widen((word >> 5) & 63, 63), widen(word & 31, 31)));
            } else {
                out.setPixel(x, y, qRgb(p[0], p[1], p[2]));
            }
        }
    return out;
}

// End to end: the earth map cut into the level-1 tiles of the 6 x 3-root grid (64 x 64 PNG each),
// served by the fake raster caches through the satellite provider; each level-1 tile drawn from
// its own data, and deeper tiles of levels 2 and 3 drawn from their level-1 ancestor before
// theirs arrive.
TEST_F(RasterLayerGL, EarthTilesThroughTheSatelliteProviderAndTheirFallback)
{
    QImage earth(QStringLiteral("/usr/share/xplanet/images/earth.jpg"));
    ASSERT_FALSE(earth.isNull()) << "xplanet-images is in scripts/bootstrap";
    constexpr int kTile = 64;
    earth = earth.scaled(12 * kTile, 6 * kTile, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
    qortest::ScopedFakeLocator locator;
    qortest::ScopedElevationProvider providers;
    qortest::ScopedFakeMapCache mapCache;
    qortest::ScopedRasterCaches caches;
    pz::shared_ptr<qortest::StyleNode> root = pz::make_shared<qortest::StyleNode>();
    root->Child(5).Child(1).Child(8).Child(0).String(40, u"satellite:raster").UInt32(1, 1);
    StyledGlobe globe(Renderer(), root.get());
    CLayerRaster* found = globe.Layer<CLayerRaster>(globe.UpdateAt(3000000));
    ASSERT_NE(found, nullptr);
    dp::CDataProvider* provider = found->m_pStash->GetDataProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->GetSourceId(), 3u);
    ASSERT_EQ(provider->GetParamId(), 1u);
    {
        CLayerRaster& layer = *found;
        // A few level-1 tiles across the map, each with a level-2 and a level-3 descendant.
        const uint32 picks[][2] = {{0, 0}, {5, 2}, {11, 5}, {7, 3}};
        for (const auto& pick : picks) {
            const uint32 x = pick[0], y = pick[1];
            // Grid rows grow northwards and the map's first image row is its north edge: row 5,
            // the northernmost of level 1, is the top strip of the map.
            const QImage crop = earth.copy(int(x) * kTile, int(5 - y) * kTile, kTile, kTile);
            const uint64 id = TTileIdOps64::BuildID64(x, y, 1);
            {
                std::lock_guard<std::mutex> lock(caches.State().mutex);
                caches.State().tiles[id] = PngBytes(crop);
            }
            dp::TTilePtr tile = provider->CreateTile(id);
            provider->SyncLoadTile(tile, dp::CDataProvider::LoadFinishCallback());
            pz::shared_ptr<IGraphicComponent> parent = Component(layer, id);
            // The globe's stash may have attached a loaded ancestor; the own tile replaces it.
            parent->m_parent.reset();
            parent->m_tile = tile;
            parent->Upload();
            const std::string name = "RasterLayerGL_earth_" + std::to_string(x) + "_" + std::to_string(y);
            // The reference samples the texels as the provider decoded them (5-6-5 words of the
            // satellite pair widened as GL widens them; 24 and 32 bits as they stand).
            const pz::Offscreen& decoded = static_cast<Tile&>(*tile).GetOffscreen();
            ASSERT_EQ(decoded.GetWidth(), kTile);
            ASSERT_EQ(decoded.GetHeight(), kTile);
            const QImage texels = Texels(decoded);
            Draw(layer, parent);
            EXPECT_TRUE(qortest::ImagesMatch(Read(), ReferenceOf(texels, 0, 0, 1, 1), 2, name));
            for (uint32 level : {2u, 3u}) {
                const uint32 n = 1u << (level - 1), cx = n - 1, cy = n / 2;
                pz::shared_ptr<IGraphicComponent> child = Component(layer, TTileIdOps64::BuildID64(x * n + cx, y * n + cy, level));
                child->m_parent = parent;
                child->Upload();
                Draw(layer, child);
                const float w = 1.0f / float(n), l = w * float(cx), b = 1.0f - w * float(cy);
                EXPECT_TRUE(qortest::ImagesMatch(Read(), ReferenceOf(texels, l, b - w, l + w, b), 2,
                                                 name + "_level" + std::to_string(level)));
            }
        }
    }
}

} // namespace RasterLayerGL_test
} // namespace
