// The normal pass and the hillshade under real GL, in both contexts: 65 x 65 tiles of planes, ramps
// of each orientation and a cone, stored by the payload writer and read through the provider, drawn
// alone and with their four neighbours; the normal map and the shading read back against a model in
// double precision of the encoding (the nearest texel sampled, negative components stored as 0 and
// read back as stored).
#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/ElevationTileWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationShaders.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {
namespace ElevationDataGL_test {

using R = renderer::IRenderer;
using Tile = dp::CElevationDataProvider::CElevationTile;
using Surface = std::function<double(double, double)>; // metres at global sample (X, Y)

// Neighbouring tiles repeat their shared edge: 65 samples span 64 steps, so sample 64 of one tile
// is sample 0 of the next. Hence the offsets of kN - 1 per tile in Sample and Component.
constexpr int kN = 65;
constexpr int kTarget = 64;
constexpr uint32 kLevel = 12; // precision 2: a sample is a quarter metre
constexpr int kPrecision = 2;
constexpr int kWidth = 16384; // map units: a resolution of 8 m at level 12
constexpr uint32 kColumn = 100, kRow = 100;

// The fixed-point value written to the tile: 1000 m gives (1000 + 432) * 4 = 5728. Component
// narrows the result to int16_t, so a new surface must stay between -432 m and about 7759 m. The
// model reads its heights through this same rounding.
int Stored(const Surface& f, int x, int y) { return int(std::lround((f(x, y) + 432.0) * (1 << kPrecision))); }

// The model: heights as the shader reads them, from the stored samples of tile (tx, ty).
struct Model {
    Surface f;
    bool neighbours;

    // The nearest of the tile's texels, edges clamped, in metres above -432.
    double Sample(int tx, int ty, double s, double t) const
    {
        // The 64 pixels do not line up with the 65 texels: pixel 31 falls at 31.99 and takes texel
        // 31, pixel 32 falls at 33.01 and takes texel 33, so texel 32 is no pixel's own height.
        const int c = std::min(std::max(int(std::floor(s * kN)), 0), kN - 1);
        const int r = std::min(std::max(int(std::floor(t * kN)), 0), kN - 1);
        return Stored(f, c + (kN - 1) * tx, r + (kN - 1) * ty) / double(1 << kPrecision);
    }
    // The normal of pixel (px, py), py counted from the bottom row.
    void Normal(int px, int py, double n[3]) const
    {
        const double w = 1.0 / kN, W = 1.0 / kN, hw = 0.5 / kN;
        const double s = (px + 0.5) / kTarget, t = (py + 0.5) / kTarget;
        const double h = Sample(0, 0, s, t);
        double hL, hT, hR, hB;
        double s1 = s - w;
        // Only pixel 0 steps off the left edge. With a neighbour the lookup lands at 63.5 and
        // takes its texel 63, global sample -1, which skips the shared column. Without one, 0.0
        // marks the height as missing until hR is known.
        hL = s1 < hw ? (neighbours ? Sample(-1, 0, s1 + 1 - W, t) : 0.0) : Sample(0, 0, s1, t);
        double t1 = t + w;
        hT = t1 > 1 - hw ? (neighbours ? Sample(0, 1, s, t1 - 1 + W) : 0.0) : Sample(0, 0, s, t1);
        double s2 = s + w;
        // Right and bottom can extrapolate at once, because hL and hT are real samples here: a
        // pixel at one edge of the tile is never at the opposite one.
        hR = s2 > 1 - hw ? (neighbours ? Sample(1, 0, s2 - 1 + W, t) : 2 * h - hL) : Sample(0, 0, s2, t);
        double t2 = t - w;
        hB = t2 < hw ? (neighbours ? Sample(0, -1, s, t2 + 1 - W) : 2 * h - hT) : Sample(0, 0, s, t2);
        // Continues the slope from the other side, so this must come after hR and hB. The marker
        // 0.0 is also the height of a sample at -432 m, which would be replaced in the same way.
        if (hL == 0.0)
            hL = 2 * h - hR;
        if (hT == 0.0)
            hT = 2 * h - hB;
        // Relief factor, from the height above -432 m. At 1000 m, 5 * 1432 * 0.000107 gives 0.766;
        // at 300 m the product 0.39 is raised to 0.7, and at 2000 m 1.30 is cut to 1. It varies
        // with height only between about 876 m and 1437 m.
        const double e = std::min(std::max(5 * h * 0.00010702054795, 0.7), 1.0);
        // 16384 * 0.03125 / 64 is 8 m per sample, before the level's own factor.
        const double resolution = kWidth * 0.03125 / (kN - 1) * double(CElevationData::LevelEnhance(kLevel));
        // Ground rising to the east gives a negative x, ground rising to the north a negative z; y
        // is the vertical. A ramp of +3 m per sample has x = -6 before the division by the length.
        n[0] = hL - hR;
        n[1] = resolution * e;
        n[2] = hB - hT;
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i)
            n[i] /= len;
    }
    // Negative components become 0 and 1.0 becomes 255, so slopes that rise east or north lose
    // that component in the stored map.
    static unsigned char Byte(double v) { return (unsigned char)std::lround(std::min(std::max(v, 0.0), 1.0) * 255.0); }
    qortest::RgbaImage Normals() const
    {
        qortest::RgbaImage out(kTarget, kTarget);
        for (int py = 0; py < kTarget; ++py)
            for (int px = 0; px < kTarget; ++px) {
                double n[3];
                Normal(px, py, n);
                // Image rows run from the top and py from the bottom, so the row is mirrored, as
                // Draw mirrors what it reads back.
                unsigned char* p = out.At(px, kTarget - 1 - py);
                for (int i = 0; i < 3; ++i)
                    p[i] = Byte(n[i]);
            }
        return out;
    }
    // The shading of a stored normal map drawn texel for pixel.
    static qortest::RgbaImage Shading(const qortest::RgbaImage& normals)
    {
        static const double light[3] = {-0.35355338, 0.8660254, 0.35355338};
        qortest::RgbaImage out(kTarget, kTarget);
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x) {
                // The dot product uses the bytes as stored, without normalising again, so a
                // component clamped to 0 adds nothing to the light.
                double d = 0;
                for (int i = 0; i < 3; ++i)
                    d += normals.At(x, y)[i] / 255.0 * light[i];
                const double I = 0.1 + std::max(d, 0.0) * 0.9 + 0.1;
                for (int i = 0; i < 3; ++i)
                    out.At(x, y)[i] = Byte(I);
            }
        return out;
    }
};

class ElevationDataGL : public qortest::RendererGLTest {
protected:
    ElevationDataGL() : RendererGLTest(kTarget) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before the renderer is used.
        if (HasFatalFailure())
            return;
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&Renderer());
        m_pool->Create();
        m_normals.reset(new CProgram_NormalShader(&Renderer(), "ElevationNormalsTest"));
        m_normals->Init();
        m_shadow.reset(new CProgram_ShadowShader(&Renderer(), "ElevationShadowTest"));
        m_shadow->Init();
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, hence the null checks. The programs
        // and the pool are released before the base class tears down.
        if (m_normals)
            m_normals->Delete(&Renderer());
        if (m_shadow)
            m_shadow->Delete(&Renderer());
        m_normals.reset();
        m_shadow.reset();
        if (m_pool)
            m_pool->Dispose();
        m_pool.reset();
        RendererGLTest::TearDown();
    }
    // The component of tile (tx, ty) around the centre, its samples through the writer and provider.
    pz::shared_ptr<CElevationData> Component(const Surface& f, int tx, int ty)
    {
        std::vector<int16_t> samples;
        // Row by row, with r growing in the direction of the surface's y, the order in which
        // Model::Sample addresses them.
        for (int r = 0; r < kN; ++r)
            for (int c = 0; c < kN; ++c)
                samples.push_back(int16_t(Stored(f, c + (kN - 1) * tx, r + (kN - 1) * ty)));
        const uint64 id = qttools::TTileIdOps64::BuildID64(kColumn + tx, kRow + ty, kLevel);
        const std::string stored = payloadwriter::WriteStoredElevation(kN, 0, 3000, samples);
        dp::TTilePtr tile = m_provider.CreateTile(id);
        m_provider.Process(tile, pz::BinMem(const_cast<char*>(stored.data()), static_cast<unsigned long>(stored.size()), false));
        // These are EXPECT because a fatal assertion needs a function returning void. Another
        // precision would put the provider's heights on a different scale from the model's.
        EXPECT_EQ(kN, static_cast<Tile&>(*tile).GetDataResolution());
        EXPECT_EQ(kPrecision, static_cast<Tile&>(*tile).GetDataPrecision());
        // The tile's y grows north while the envelope's runs the other way: tile (0, 1) spans
        // -16384 to 0.
        const int left = tx * kWidth, top = -ty * kWidth;
        auto c = pz::make_shared<CElevationData>(&Renderer(), pz::Envelope<int>(left, top, left + kWidth, top + kWidth, false));
        c->m_tile = tile;
        c->m_tileId = id;
        // A raw pointer: the pool stays the fixture's.
        c->SetFBOPoolMgr(m_pool.get());
        return c;
    }
    // Renders the centre's normal map and reads it back; then its shading, texel for pixel.
    void Draw(const Surface& f, bool neighbours, qortest::RgbaImage& normals, qortest::RgbaImage& shading)
    {
        pz::shared_ptr<CElevationData> centre = Component(f, 0, 0);
        pz::shared_ptr<CElevationData> around[4];
        TElevationRenderData* data = centre->GetRenderData();
        data->pNormalProgram = m_normals.get();
        data->tiles[0] = centre;
        if (neighbours) {
            // Left, top, right, bottom, filling tiles[1] to tiles[4] after the centre in tiles[0];
            // the model's hL, hT, hR and hB take their neighbours from the same offsets.
            const int offsets[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
            for (int k = 0; k < 4; ++k) {
                around[k] = Component(f, offsets[k][0], offsets[k][1]);
                data->tiles[k + 1] = around[k];
            }
        }
        ASSERT_TRUE(centre->UploadTile());
        centre->CreateFramebuffer(kTarget);
        ASSERT_TRUE(NCFBOPoolMgr::IsValidId(centre->GetShadowFramebuffer()));
        // With blending on, the normals would be mixed with what the target already holds.
        Renderer().ResetFlag(R::EFlg_Blend);
        Renderer().ResetFlag(R::EFlg_DepthTest);
        Renderer().ResetFlag(R::EFlg_CullFace);
        Renderer().SetActiveFramebuffer(centre->GetShadowFramebuffer());
        Renderer().SetViewport(0, 0, kTarget, kTarget);
        centre->CreateShadow(data);
        // The draw has to be issued before the pixels are read back.
        Renderer().FlushDrawCalls();
        std::vector<unsigned char> rgba(size_t(kTarget) * kTarget * 4);
        pz::Envelope<int32> all(0, 0, kTarget, kTarget, false);
        ASSERT_TRUE(Renderer().ReadPixels(all, R::EClr_RGBA32_8_8_8_8, rgba.data()));
        normals = qortest::ToRgba(rgba.data(), kTarget, kTarget, kTarget * 4, qortest::PixelFormat::RGBA32);
        // GL rows come bottom first.
        qortest::RgbaImage flipped(kTarget, kTarget);
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x)
                std::copy(normals.At(x, y), normals.At(x, y) + 3, flipped.At(x, kTarget - 1 - y));
        normals = flipped;

        Renderer().SetDefaultFramebuffer();
        Renderer().SetViewport(0, 0, kTarget, kTarget);
        ClearOpaqueBlack();
        ASSERT_TRUE(m_shadow->Set(&Renderer()));
        Renderer().SetActiveTextureUnit(0);
        Renderer().SetActiveTexture(centre->GetShadowTexture());
        // The whole texture over a viewport of its own size, so that each pixel shows one texel,
        // as Model::Shading assumes.
        const float whole[4] = {0, 0, 1, 1};
        std::copy(whole, whole + 4, centre->m_texCoords);
        centre->Render(0);
        Renderer().EnableShaderAutoselect();
        shading = Read();
    }

    dp::CElevationDataProvider m_provider;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<CProgram_NormalShader> m_normals;
    std::unique_ptr<CProgram_ShadowShader> m_shadow;
};

TEST_F(ElevationDataGL, NormalMapAndShadingFollowTheModel)
{
    struct Case {
        const char* name;
        Surface f;
    };
    // The ramps at 1000 m and 1400 m lie where the relief factor changes with height, the low and
    // high ones where it is clamped. The cone's 1000 m floor starts 75 samples from its centre, so
    // it is met only in the neighbours.
    const Case cases[] = {
        {"flat", [](double, double) { return 1000.0; }},
        {"high-flat", [](double, double) { return 2000.0; }},
        {"ramp-east", [](double x, double) { return 1000.0 + 3.0 * x; }},
        {"low-ramp", [](double x, double) { return 300.0 + 3.0 * x; }},   // relief factor 0.7
        {"high-ramp", [](double x, double) { return 2000.0 + 3.0 * x; }}, // relief factor 1.0
        {"ramp-west", [](double x, double) { return 1400.0 - 3.0 * x; }},
        {"ramp-north", [](double, double y) { return 1000.0 + 3.0 * y; }},
        {"ramp-south", [](double, double y) { return 1400.0 - 3.0 * y; }},
        {"cone", [](double x, double y) { return std::max(1000.0, 2500.0 - 20.0 * std::hypot(x - 32, y - 32)); }},
    };
    for (const Case& k : cases)
        for (bool neighbours : {false, true}) {
            const std::string name = std::string("ElevationDataGL_") + k.name + (neighbours ? "_neighbours" : "_alone");
            SCOPED_TRACE(name);
            qortest::RgbaImage normals, shading;
            Draw(k.f, neighbours, normals, shading);
            // A failed ASSERT in Draw leaves only Draw, with the images possibly unfilled.
            if (HasFatalFailure())
                return;
            const Model model{k.f, neighbours};
            EXPECT_TRUE(qortest::ImagesMatch(normals, model.Normals(), 2, name + "_normals"));
            // Shaded from the normals read back, not the model's, so a deviation in the first pass
            // is not counted again in the second.
            EXPECT_TRUE(qortest::ImagesMatch(shading, Model::Shading(normals), 2, name + "_shading"));
        }
}

TEST_F(ElevationDataGL, AloneAPlaneKeepsItsSlopeUpToTheEdges)
{
    qortest::RgbaImage normals, shading;
    // The plane's lowest point in the tile is 1808 m, high enough for a relief factor of 1
    // everywhere. Lower down the factor would vary, and the normals with it. It falls to the east,
    // so x is positive and survives storage; z is negative and is stored as 0.
    Draw([](double x, double y) { return 2000.0 - 3.0 * x + 2.0 * y; }, false, normals, shading);
    // The four corners and the middle of the left and right sides. At the left edge hL becomes h +
    // 3 from hR = h - 3, the same difference of 6 as inside.
    for (int y : {0, 31, 63})
        for (int x : {0, 63}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(normals.At(32, 32)[i], normals.At(x, y)[i], 1);
        }
    // Without this a map of upright normals would pass the comparisons above.
    EXPECT_LT(100, normals.At(32, 32)[0]) << "the slope shows";
}

TEST_F(ElevationDataGL, FlatTileShadesWithTheLightsVerticalComponent)
{
    qortest::RgbaImage normals, shading;
    Draw([](double, double) { return 2000.0; }, false, normals, shading);
    // (0.2 + 0.7794) * 255 = 249.75, rounded to 250, worked out here without the model.
    const int expected = int(std::lround((0.2 + 0.9 * 0.8660254) * 255));
    EXPECT_NEAR(0, normals.At(10, 10)[0], 1);
    EXPECT_NEAR(255, normals.At(10, 10)[1], 1);
    EXPECT_NEAR(expected, shading.At(10, 10)[0], 1);
    EXPECT_NEAR(expected, shading.At(63, 0)[1], 1) << "the edges extrapolate a flat tile flat";
}

} // namespace ElevationDataGL_test
} // namespace
