// The hillshade of the terrain and hillshade layers, as the layer factory makes them, under real
// GL: a tile texture cleared to a known colour and shaded through a flat tile's normal map keeps
// its alpha and has its colour scaled by the light's vertical component, 0.2 + 0.9 x 0.8660254,
// computed here apart from the shaders; the programs carry the factory's names.
#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/ElevationTileWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {
namespace ElevationLayerGL_test {

using R = renderer::IRenderer;

constexpr int kN = 65;
constexpr int kTarget = 64;
constexpr uint32 kLevel = 12;

class ElevationLayerGL : public qortest::RendererGLTest {
protected:
    ElevationLayerGL() : RendererGLTest(kTarget) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&Renderer());
        m_pool->Create();
        pz::Vec3<double> origin(0, 0, 0);
        m_globe.reset(new CSphere(0, nullptr, origin, 1.0));
        m_factory.reset(new CLayerFactory());
        m_factory->Init(m_globe.get(), nullptr, &Renderer(), nullptr, nullptr);
    }
    void TearDown() override
    {
        m_factory.reset();
        m_tile.reset();
        if (m_pool)
            m_pool->Dispose();
        m_pool.reset();
        m_globe.reset();
        RendererGLTest::TearDown();
    }
    // A flat tile at 2000 m through the writer and the provider's decoding.
    void MakeFlatTile()
    {
        const uint64 id = qttools::TTileIdOps64::BuildID64(100, 100, kLevel);
        const std::vector<int16_t> samples(size_t(kN) * kN, int16_t((2000 + 432) * 4));
        const std::string stored = payloadwriter::WriteStoredElevation(kN, 0, 3000, samples);
        dp::TTilePtr tile = m_provider.CreateTile(id);
        m_provider.Process(tile, pz::BinMem(const_cast<char*>(stored.data()), static_cast<unsigned long>(stored.size()), false));
        m_tile = pz::make_shared<CElevationData>(&Renderer(), pz::Envelope<int>(0, 0, 16384, 16384, false));
        m_tile->m_tile = tile;
        m_tile->m_tileId = id;
        m_tile->SetFBOPoolMgr(m_pool.get());
        m_tile->Upload();
    }

    dp::CElevationDataProvider m_provider;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CLayerFactory> m_factory;
    pz::shared_ptr<CElevationData> m_tile;
};

TEST_F(ElevationLayerGL, FlatTileScalesTheTileColourAndKeepsItsAlpha)
{
    // The factory's layers for "elevation:elevation" and "elevation:hillshade".
    struct Case {
        dp::TParamId param;
        char kind;
    };
    const Case cases[] = {{3, 'E'}, {4, 'H'}};
    MakeFlatTile();
    const NCFBOPoolMgr::TFBOItem target =
        m_pool->GetFramebuffer(pz::Vec2<int>(kTarget, kTarget), R::EClr_RGBA32_8_8_8_8, R::EFilter_Linear);
    ASSERT_TRUE(NCFBOPoolMgr::IsValidId(target.framebufferId));
    const unsigned colour[4] = {200, 120, 40, 180};
    const double intensity = 0.2 + 0.9 * 0.8660254;
    qortest::RgbaImage expected(kTarget, kTarget);
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x) {
            for (int i = 0; i < 3; ++i)
                expected.At(x, y)[i] = (unsigned char)std::lround(colour[i] * intensity);
            expected.At(x, y)[3] = (unsigned char)colour[3];
        }
    char number[32];
    std::snprintf(number, sizeof number, "%" PRIXPTR, reinterpret_cast<uintptr_t>(m_factory.get()));

    for (const Case& c : cases) {
        ASSERT_TRUE(m_factory->CreateLayer(2, c.param, nullptr));
        auto* layer = dynamic_cast<IElevationLayer*>(m_factory->GetVisibleLayers()->back().get());
        ASSERT_NE(nullptr, layer) << c.kind;
        // Twice: the first pass renders the normal map, the second shades from the one it kept.
        for (int pass = 0; pass < 2; ++pass) {
            const std::string name = std::string("ElevationLayerGL_flat_") + c.kind + "_pass" + std::to_string(pass);
            SCOPED_TRACE(name);
            Renderer().SetActiveFramebuffer(target.framebufferId);
            Renderer().SetViewport(0, 0, kTarget, kTarget);
            Renderer().SetClearColor(renderer::TColor(uint8(colour[0]), uint8(colour[1]), uint8(colour[2]), uint8(colour[3])));
            Renderer().ClearColorBuffer();
            layer->RenderToTexture(kTarget, m_tile, nullptr, nullptr);
            Renderer().FlushDrawCalls();
            EXPECT_EQ(target.framebufferId, Renderer().GetActiveFramebuffer()) << "the tile's target is bound again";
            const qortest::RgbaImage actual = ReadTexture(target.textureId, kTarget, kTarget);
            EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, name));
        }
        ASSERT_TRUE(layer->GetNormalProgram() && layer->GetShadowProgram());
        EXPECT_EQ(std::string("ElevationTexture") + c.kind + number, layer->GetNormalProgram()->GetProgramName());
        EXPECT_EQ(std::string("ElevationShadow") + c.kind + number, layer->GetShadowProgram()->GetProgramName());
        // The next layer shades the tile afresh: its normal map is made again.
        m_tile->ReleaseShadow();
    }
    m_pool->ReleaseFramebuffer(target.textureId, target.framebufferId);
}

} // namespace ElevationLayerGL_test
} // namespace
