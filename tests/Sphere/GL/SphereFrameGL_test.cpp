// The globe drawn end to end under real GL: the frame steps in the scene's order with the sky on
// and a layer that paints each tile texture in a colour of its level (two, alternating), for
// three poses, the tiles those of the culler's pass, read back and set beside an independent CPU
// drawing of the same tiles' grid cells.
#include <Platform/Graphics/SoftDrawContext.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/NCLabeller.h>
#include <support/GlobeFrameSupport.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SphereFrameGL_test {

using R = renderer::IRenderer;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// What the reference leaves where no tile is: the sky, not compared.
constexpr uint32 kUncovered = 0xFFFF00FF;

struct Pose {
    const char* name;
    double lon, lat, meters, pitchDeg;
    int level; // the map zoom level the globe gives it
};

class SphereFrameGL : public qortest::RendererGLTest {
protected:
    SphereFrameGL() : RendererGLTest(kWidth, kHeight) {}

    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<Camera>();
        m_camera->SetFocusObject(m_globe.get());
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(kWidth, kHeight));
        m_globe->InitGraphics(&Renderer(), nullptr, m_view.get());
        m_layer.reset(new qortest::GlobeTileColourLayer(&Renderer()));
        m_fake.hasAtmosphere = true;
        m_fake.tileTextureSize = 256;
        qortest::DriveGlobeTilesThroughFake(m_fake, *m_globe, *m_view, Renderer(), &m_counts);
    }
    void TearDown() override
    {
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_layer.reset();
        RendererGLTest::TearDown();
    }

    CSphereDataCameraSpecific* State() { return m_globe->GetSphereDataCameraSpecific(m_view.get()); }
    pz::vector<pz::shared_ptr<CTileRender>>& VisibleTiles() { return qortest::GlobeVisibleTiles(*m_globe, *m_view); }

    void Place(const Pose& pose)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(pose.lon, pose.lat));
        p.SetLength(1 + pose.meters / 6371000.0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(0, pose.pitchDeg, 0, false));
    }

    // One frame of the view as the scene runs it.
    qortest::RgbaImage DrawFrame()
    {
        NCLabeller labeller;
        EXPECT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &labeller));
        m_drawnListed = qortest::MakeGlobeVisibleList(*m_globe, *m_view, Renderer(), m_layer.get());
        m_globe->UpdateLabels(m_view.get(), m_camera.get(), &labeller);
        EXPECT_TRUE(m_globe->UploadDataToGPU(m_view.get(), m_camera.get()));
        Renderer().SetViewport(0, 0, kWidth, kHeight);
        Renderer().SetClearColor(renderer::TColor(0, 0, 0, 255));
        Renderer().ClearBuffers();
        Renderer().SetFlag(R::EFlg_DepthTest);
        Renderer().LoadMatrix(R::EMatrix_Projection, m_view->GetPerspective());
        Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        EXPECT_TRUE(m_globe->Render(&Renderer(), m_view.get(), m_camera.get()));
        EXPECT_TRUE(m_globe->RenderLateSubObjects(&Renderer(), m_view.get(), m_camera.get()));
        EXPECT_TRUE(m_globe->EraseOldVisibleObjects(m_view.get(), m_camera.get()));
        return Read();
    }

    // The same tiles drawn on the CPU: each front-facing grid cell of each tile's mesh, its corners
    // projected with the view's transform, filled in the tile's colour; the rest is the sentinel.
    qortest::RgbaImage Reference()
    {
        pz::SoftDrawContext32 dc;
        EXPECT_TRUE(dc.Create(kWidth, kHeight, pz::Offscreen::otMemory));
        EXPECT_TRUE(dc.Save());
        dc.FillColor(int32(kUncovered));
        dc.SetFillMode(pz::DrawContext::fmWinding);
        dc.SetPen(pz::DrawContext::psNull, 1, 0, pz::DrawContext::pcsRound, pz::DrawContext::pjsRound);
        for (const pz::shared_ptr<CTileRender>& tile : VisibleTiles()) {
            if (tile->IsElevationOnly())
                continue;
            dc.SetBrush(pz::DrawContext::bsSolid, int32(qortest::GlobeTileColour(tile->GetId())));
            const pz::Envelope<int>& e = tile->GetRectEnclosing();
            const int d = std::max(1, tile->GetMeshDivision());
            auto corner = [&](int i, int j) {
                return m_globe->TransformShiftedToCartesian(
                    pz::Vec2<int>(int(e.left + (int64(e.right) - e.left) * i / d),
                                  int(e.top + (int64(e.bottom) - e.top) * j / d)));
            };
            for (int i = 0; i < d; ++i)
                for (int j = 0; j < d; ++j) {
                    const pz::Vec3<double> q[4] = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                                   corner(i, j + 1)};
                    pz::Vec3<double> mid = (q[0] + q[1] + q[2] + q[3]) * 0.25;
                    if (!m_globe->IsNormalFrontFacing(mid, m_camera.get()))
                        continue;
                    pz::Vec2<int> points[5];
                    bool inside = true;
                    for (int k = 0; k < 4; ++k) {
                        bool inDepth = true;
                        const pz::Vec2<double> s = m_view->TransformToScreen(q[k], &inDepth);
                        inside = inside && inDepth && std::fabs(s.x) < 1e6 && std::fabs(s.y) < 1e6;
                        points[k] = pz::Vec2<int>(int(std::lround(s.x)), int(std::lround(s.y)));
                    }
                    points[4] = points[0];
                    if (inside)
                        dc.Polygon(points, 5);
                }
        }
        return qortest::ToRgba(dc);
    }

    // Within 4/255 on 98 % of the pixels the reference covers; the uncovered ones (the sky) take
    // the drawn value. A failure goes through ImagesMatch for its pictures. Returns the uncovered
    // pixels that are not the clear colour: the sky drawn.
    long long ExpectMatches(const qortest::RgbaImage& drawn, qortest::RgbaImage expected, const std::string& name)
    {
        long long sky = 0;
        EXPECT_EQ(drawn.width, expected.width);
        EXPECT_EQ(drawn.height, expected.height);
        if (drawn.width != expected.width || drawn.height != expected.height)
            return 0;
        long long covered = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                unsigned char* e = expected.At(x, y);
                const uint32 v = uint32(e[0]) | uint32(e[1]) << 8 | uint32(e[2]) << 16 | uint32(e[3]) << 24;
                if (v == kUncovered) {
                    const unsigned char* a = drawn.At(x, y);
                    sky += (a[0] | a[1] | a[2]) != 0;
                    for (int c = 0; c < 4; ++c)
                        e[c] = a[c];
                } else {
                    ++covered;
                }
            }
        EXPECT_GT(covered, kWidth * kHeight / 10) << name << ": the tiles fill the view";
        const qortest::ImageDifference d = qortest::CompareImages(drawn, expected, 4);
        if (double(d.pixelsOff) > 0.02 * double(covered)) {
            EXPECT_TRUE(qortest::ImagesMatch(drawn, expected, 4, name))
                << d.pixelsOff << " of " << covered << " pixels off";
        }
        return sky;
    }

    qortest::ScopedFakeLayerFactory m_fake;
    std::unique_ptr<CSphere> m_globe;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    std::unique_ptr<qortest::GlobeTileColourLayer> m_layer;
    qortest::GlobeFrameCounts m_counts;
    size_t m_drawnListed = 0;
};

// The ids of a list in its order.
std::vector<uint64> IdsOf(const pz::vector<pz::shared_ptr<CTileRender>>& tiles)
{
    std::vector<uint64> ids;
    for (const pz::shared_ptr<CTileRender>& tile : tiles)
        ids.push_back(tile->GetId());
    return ids;
}

TEST_F(SphereFrameGL, ThreePosesMatchTheCpuDrawingOfTheirTiles)
{
    const Pose poses[] = {
        {"whole-globe", 10, 20, 20000000, 0, 0},
        {"zoom10-down", 10, 20, 12800, 0, 10},
        {"zoom14-pitch60", 10, 20, 800, 60, 14},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        Place(pose);
        // The first frame sets the factors and textures; the second is the one compared.
        DrawFrame();
        const qortest::RgbaImage drawn = DrawFrame();
        EXPECT_EQ(pose.level, State()->GetMapZoomRange());
        ASSERT_NE(0u, m_drawnListed);
        // The list is the culler's for the pose: a culler of its own on the view's state, in one
        // pass, makes the same.
        CCuller own(m_globe.get(), State());
        own.Init();
        own.CullingTiles(State()->Is3DMap(), m_camera.get(), m_view.get());
        EXPECT_EQ(IdsOf(own.GetVisTiles()), IdsOf(VisibleTiles()));
        EXPECT_EQ(m_drawnListed, qortest::CountGlobeDrawnTiles(own.GetVisTiles()));
        // Every drawn tile of it textured and drawn, no other.
        EXPECT_EQ(m_drawnListed, m_counts.textured);
        EXPECT_EQ(m_drawnListed, m_counts.drawn);
        for (const pz::shared_ptr<CTileRender>& tile : VisibleTiles()) {
            if (tile->IsElevationOnly())
                continue;
            EXPECT_NE(CTileRender::kNoObject, tile->GetTexture());
            EXPECT_FALSE(tile->GetRedraw());
        }
        const long long sky = ExpectMatches(drawn, Reference(), std::string("SphereFrameGL_") + pose.name);
        if (pose.level == 0) {
            EXPECT_GT(sky, 1000) << "the sky around the globe";
        }
    }
    EXPECT_EQ(6, m_counts.renders);
}

} // namespace SphereFrameGL_test
} // namespace
