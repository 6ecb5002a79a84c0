// The buildings layer under real GL with depth: a small town seen from straight above its tile,
// standing on sloped terrain, in a 2D view and as flat footprints, against the roofs filled by the
// software polygon fill, within 2 per channel away from the footprint edges.
#include <Platform/Graphics/SoftDrawContext.h>
#include <support/BuildingsLayerFixture.h>
#include <Renderer/GLFunctions.h>
#include <support/CaptureLog.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
namespace BuildingsLayerGL_test {

using qortest::TBuildingDesc;

constexpr int kSide = 128;

class SlopedElevation : public qortest::GridElevationLayer {
public:
    int GetElevationOnPoint(const pz::Vec2<int>& p, eElevationOnPointMode, bool) override { return (p.x - x0) / 4; }
    int x0 = 0;
};

class BuildingsLayerGLTest : public qortest::BuildingsLayerTest {
protected:
    void SetUp() override
    {
        qortest::BuildingsLayerTest::SetUp();
        // The globe fixture records GL calls; this test draws with the engine's own table.
        m_recording = renderer::SetGLFunctions(nullptr);
        m_harness.reset(new qortest::GLHarness(kSide, kSide, true));
        ASSERT_TRUE(m_harness->Ok()) << m_harness->Error();
        m_gl.reset(renderer::IRenderer::ProduceModule(pz::function<bool>()));
        ASSERT_NE(m_gl, nullptr);
        m_gl->SetScreenFramebuffer(m_gl->GetSystemActiveFrameBuffer());
        m_gl->LoadDefaultState();
        m_gl->BeginFrame(false);
        m_gl->SetViewport(0, 0, kSide, kSide);
        // The tile's frame: east and north across it, up at its centre.
        const pz::Envelope<int>& e = m_envelope;
        const int mx = int((int64(e.left) + e.right) / 2), my = int((int64(e.top) + e.bottom) / 2);
        m_centre = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(mx, my));
        m_east = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(e.right, my)) -
                 m_globe->TransformShiftedToCartesian(pz::Vec2<int>(e.left, my));
        m_north = m_globe->TransformShiftedToCartesian(pz::Vec2<int>(mx, e.top)) -
                  m_globe->TransformShiftedToCartesian(pz::Vec2<int>(mx, e.bottom));
        m_up = m_centre * (1.0 / m_centre.Length());
        m_east = m_east * (2.0 / m_east.SquaredLength());
        m_north = m_north * (-2.0 / m_north.SquaredLength());
    }
    void TearDown() override
    {
        m_components.clear();
        m_layer.reset();
        m_gl.reset();
        m_harness.reset();
        renderer::SetGLFunctions(m_recording);
        qortest::BuildingsLayerTest::TearDown();
    }
    // Clip coordinates of a point relative to the tile centre: x east, y the tile's rows (north
    // down, so that the roofs face the viewer), z against up.
    pz::Vec3<double> Clip(const pz::Vec3<double>& p) const
    {
        return pz::Vec3<double>(p.DotProduct(m_east), p.DotProduct(m_north), -p.DotProduct(m_up) * 1e4);
    }
    qortest::RgbaImage Draw(uint8_t background)
    {
        m_gl->SetClearColor(renderer::TColor(background, background, background, 255));
        m_gl->ClearBuffers();
        pz::Mat4<float> identity;
        identity.Identity();
        pz::Mat4<float> view = identity;
        float* m = view.GetData();
        const pz::Vec3<double> axes[3] = {m_east, m_north, m_up * -1e4};
        for (int i = 0; i < 3; ++i) {
            m[4 * 0 + i] = float(axes[i].x);
            m[4 * 1 + i] = float(axes[i].y);
            m[4 * 2 + i] = float(axes[i].z);
        }
        m_gl->LoadMatrix(renderer::IRenderer::EMatrix_Projection, identity);
        m_gl->LoadMatrix(renderer::IRenderer::EMatrix_View, view);
        for (auto& c : m_components) {
            EXPECT_TRUE(m_layer->LoadBuildingTexture());
            c->Render(0);
        }
        m_gl->FlushDrawCalls();
        return m_harness->ReadPixels();
    }
    // The roofs in the given grey over the background; the edge mask marks pixels near a
    // footprint edge.
    qortest::RgbaImage Reference(const std::vector<TBuildingDesc>& town, std::vector<bool>& edge, uint8_t background,
                                 uint8_t roofGrey)
    {
        pz::SoftDrawContext32 dc;
        EXPECT_TRUE(dc.Create(kSide, kSide, pz::Offscreen::otMemory));
        EXPECT_TRUE(dc.Save());
        dc.FillColor(int32(0xFF000000u | uint32(background) * 0x010101u));
        dc.SetFillMode(pz::DrawContext::fmWinding);
        dc.SetPen(pz::DrawContext::psNull, 1, 0, pz::DrawContext::pcsRound, pz::DrawContext::pjsRound);
        dc.SetBrush(pz::DrawContext::bsSolid, int32(0xFF000000u | uint32(roofGrey) * 0x010101u));
        edge.assign(kSide * kSide, false);
        for (const TBuildingDesc& d : town) {
            std::vector<pz::Vec2<int>> points;
            for (const pz::Vec2<int>& q : d.points) {
                const pz::Vec3<double> c =
                    Clip(m_globe->TransformShiftedToCartesian(pz::Vec2<int>(d.box.left + q.x, d.box.top + q.y)) - m_centre);
                points.push_back(pz::Vec2<int>(int(std::lround((c.x + 1.0) * 0.5 * kSide)),
                                               int(std::lround((1.0 - c.y) * 0.5 * kSide))));
            }
            for (size_t i = 0; i < points.size(); ++i) {
                const pz::Vec2<int> a = points[i], b = points[(i + 1) % points.size()];
                for (int t = 0; t <= 64; ++t) {
                    const int x = a.x + (b.x - a.x) * t / 64, y = a.y + (b.y - a.y) * t / 64;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx)
                            if (x + dx >= 0 && x + dx < kSide && y + dy >= 0 && y + dy < kSide)
                                edge[size_t((y + dy) * kSide + x + dx)] = true;
                }
            }
            points.push_back(points.front());
            dc.Polygon(points.data(), uint32(points.size()));
        }
        return qortest::ToRgba(dc);
    }
    std::vector<TBuildingDesc> Town() const
    {
        const int step = (m_envelope.right - m_envelope.left) / 8;
        std::vector<TBuildingDesc> town;
        for (int i = 1; i < 7; i += 2)
            for (int j = 1; j < 7; j += 3)
            {
                TBuildingDesc d = Square(i * step, j * step, step);
                d.strip = {1, 3, 5, 1, 5, 7};
                d.computeStrip = true;
                town.push_back(d);
            }
        return town;
    }
    // Volumes: the texture's row 0 (grey 0xC0 at alpha 180) over black. Flat footprints: the
    // style's default fill, opaque black, over grey.
    void ExpectTown(const char* name, bool flat = false)
    {
        const uint8_t background = flat ? 0x80 : 0;
        const uint8_t roofGrey = flat ? 0 : uint8_t(std::lround(192.0 * 180.0 / 255.0));
        const std::vector<TBuildingDesc> town = Town();
        CVBOBuildings& c = Component(town);
        ASSERT_TRUE(c.BuildBuffers());
        ASSERT_EQ(c.IsFlat(), flat);
        c.Upload();
        ASSERT_NE(c.GetVBOID(), -1);
        qortest::RgbaImage drawn = Draw(background);
        std::vector<bool> edge;
        qortest::RgbaImage expected = Reference(town, edge, background, roofGrey);
        long long roof = 0;
        for (int i = 0; i < kSide * kSide; ++i) {
            unsigned char* e = &expected.px[size_t(i) * 4];
            if (edge[size_t(i)])
                for (int k = 0; k < 4; ++k)
                    e[k] = drawn.px[size_t(i) * 4 + size_t(k)];
            roof += !edge[size_t(i)] && e[0] != background;
        }
        EXPECT_GT(roof, kSide * kSide / 40) << name;
        EXPECT_TRUE(qortest::ImagesMatch(drawn, expected, 2, name));
    }

    std::unique_ptr<qortest::GLHarness> m_harness;
    std::unique_ptr<renderer::IRenderer> m_gl;
    pz::Vec3<double> m_centre, m_east, m_north, m_up;
    renderer::IGLFunctions* m_recording = nullptr;
};

TEST_F(BuildingsLayerGLTest, TownOnSlopedTerrainMatchesTheSoftwareFill)
{
    SlopedElevation& terrain = AddLayerOf<SlopedElevation>(2, 3, 1);
    terrain.x0 = m_envelope.left;
    CLayerFactoryProbe::SetElevationLayer(*m_factory, &terrain, true);
    MakeLayer(m_gl.get());
    ExpectTown("BuildingsLayerGL_sloped");
}

TEST_F(BuildingsLayerGLTest, TownInA2DViewMatchesTheSoftwareFill)
{
    MakeLayer(m_gl.get());
    ExpectTown("BuildingsLayerGL_flat");
}

// A flat style in a 2D view: roof footprints filled from the strips' roof triangles.
TEST_F(BuildingsLayerGLTest, FlatTownMatchesTheSoftwareFill)
{
    m_style.Child(20).UInt32(100, 0);
    MakeLayer(m_gl.get());
    ExpectTown("BuildingsLayerGL_flatstyle", true);
}

} // namespace BuildingsLayerGL_test
} // namespace
