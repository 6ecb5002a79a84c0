// The globe drawn end to end under real GL: the frame steps in the scene's order with the sky on
// and a layer that paints each tile texture in a colour of its level (two, alternating), for three poses, read back
// and set beside an independent CPU drawing of the same tiles' grid cells.
#include <Platform/Graphics/SoftDrawContext.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CSphereDataCameraSpecific.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/TileRender.h>
#include <support/FakeLayerFactory.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace SphereFrameGL_test {

using R = renderer::IRenderer;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// What the reference leaves where no tile is: the sky, not compared.
constexpr uint32 kUncovered = 0xFFFF00FF;

// Two opaque colours per level (red in the low byte), none of them the sentinel: neighbouring
// tiles of a level alternate, so that a texture laid on the wrong tile shows.
uint32 TileColour(uint64 tile)
{
    static const uint32 kColours[][2] = {{0xFF2060C0, 0xFF3070A0}, {0xFF40A040, 0xFF50B030}, {0xFFC08020, 0xFFA09030},
                                         {0xFF8040C0, 0xFF7050A0}, {0xFF20C0C0, 0xFF30A0B0}, {0xFFC04060, 0xFFA05070}};
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(tile, column, row, level);
    return kColours[level % (sizeof kColours / sizeof kColours[0])][(column + row) & 1];
}

// The layer of the test's style: it paints the whole tile texture in the colour of the tile.
class LevelColourLayer : public IRenderLayer {
public:
    explicit LevelColourLayer(R* renderer) { m_pRenderer = renderer; }
    bool HasFilters() const override { return false; }
    bool CheckFilter(const TFilterAttributes&, IStyleContainer*) override { return true; }
    TFilterAttributes& GetFilterAttributes() override { return m_attributes; }
    const pz::vector<IStyleContainer*>* GetStyles() const override { return nullptr; }
    void RenderToTexture(int, pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData* data) override
    {
        m_pRenderer->SetClearColor(renderer::TColor(TileColour(data->m_tileId)));
        m_pRenderer->ClearColorBuffer();
    }

private:
    TFilterAttributes m_attributes;
};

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
        m_layer.reset(new LevelColourLayer(&Renderer()));
        m_fake.hasAtmosphere = true;
        m_fake.tileTextureSize = 256;
        // What the layer framework does in these two steps, over the visible list.
        m_fake.onRenderToTexture = [this](Camera*, C3DCameraView* view) {
            for (pz::shared_ptr<CTileRender>& tile : VisibleTiles()) {
                tile->UploadComponents(m_fake.tileTextureSize);
                tile->UploadMeshToGPU();
            }
            for (pz::shared_ptr<CTileRender>& tile : VisibleTiles())
                tile->RenderToTexture(tile->GetTextureSize(), view, 0, nullptr);
        };
        m_fake.onRender = [this](C3DCameraView* view, Camera* camera, GLESAtmosphereRenderer*) {
            ++m_renders;
            // The texel as it is: the mesh's colour is the renderer's, times the texture.
            Renderer().SetColor(renderer::TColor(255, 255, 255, 255));
            for (pz::shared_ptr<CTileRender>& tile : VisibleTiles())
                tile->RenderMeshOnScreen(view, camera, nullptr);
        };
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
    pz::vector<pz::shared_ptr<CTileRender>>& VisibleTiles() { return State()->GetCuller()->GetVisTiles(); }

    void Place(const Pose& pose)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(pose.lon, pose.lat));
        p.SetLength(1 + pose.meters / 6371000.0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(0, pose.pitchDeg, 0, false));
    }

    // The visible list of the pose, in one place: every tile of the map zoom level whose envelope
    // the view's state finds visible, grown from the tile under the view's centre; each with its
    // flat mesh and the level-colour component.
    void MakeVisibleList()
    {
        CSphereDataCameraSpecific* state = State();
        const int level = state->GetMapZoomRange();
        pz::vector<pz::shared_ptr<CTileRender>>& list = VisibleTiles();
        list.clear();
        pz::Vec2<int> centre(m_view->GetViewSizes().x / 2, m_view->GetViewSizes().y / 2);
        pz::Vec3<double> ground = state->ProjectScreenPointToSphere(centre, m_view.get(), m_camera.get());
        const pz::Vec2<int> start = m_globe->TransformCartesianToShifted(ground);
        const int side = int(qttools::CQTOps::m_QTDefs.GetTileSide(uint32(level)));
        std::set<uint64> seen;
        std::vector<pz::Vec2<int>> open = {start};
        const pz::Envelope<int> domain = qttools::CQTOps::m_QTDefs.GetMapRect();
        while (!open.empty() && seen.size() < 4000) {
            const pz::Vec2<int> p = open.back();
            open.pop_back();
            if (p.x < domain.left || p.x >= domain.right || p.y < domain.top || p.y >= domain.bottom)
                continue;
            const uint64 id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, level);
            if (!seen.insert(id).second)
                continue;
            pz::Envelope<int> e;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
            if (!state->IsEnvelopeVisible(id, e, m_view.get()))
                continue;
            pz::shared_ptr<CTileRender>& tile = state->GetTileProperties(id, false);
            if (!tile->HasMeshCreated())
                tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
            if (tile->GetGraphicComponents().empty()) {
                pz::shared_ptr<IGraphicComponent> component =
                    pz::make_shared<IGraphicComponent>(&Renderer(), tile->GetRectEnclosing());
                component->m_pLayer = m_layer.get();
                component->m_tileId = id;
                tile->GetGraphicComponents().push_back(component);
            }
            list.push_back(tile);
            const int cx = int((int64(e.left) + e.right) / 2), cy = int((int64(e.top) + e.bottom) / 2);
            for (const pz::Vec2<int>& next : {pz::Vec2<int>(cx - side, cy), pz::Vec2<int>(cx + side, cy),
                                              pz::Vec2<int>(cx, cy - side), pz::Vec2<int>(cx, cy + side)})
                open.push_back(next);
        }
    }

    // One frame of the view as the scene runs it.
    qortest::RgbaImage DrawFrame()
    {
        NCLabeller labeller;
        EXPECT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &labeller));
        MakeVisibleList();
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
            dc.SetBrush(pz::DrawContext::bsSolid, int32(TileColour(tile->GetId())));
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
    std::unique_ptr<LevelColourLayer> m_layer;
    int m_renders = 0;
};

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
        ASSERT_FALSE(VisibleTiles().empty());
        for (const pz::shared_ptr<CTileRender>& tile : VisibleTiles()) {
            EXPECT_NE(CTileRender::kNoObject, tile->GetTexture());
            EXPECT_FALSE(tile->GetRedraw());
        }
        const long long sky = ExpectMatches(drawn, Reference(), std::string("SphereFrameGL_") + pose.name);
        if (pose.level == 0) {
            EXPECT_GT(sky, 1000) << "the sky around the globe";
        }
    }
    EXPECT_EQ(6, m_renders);
}

} // namespace SphereFrameGL_test
} // namespace
