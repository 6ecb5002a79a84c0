// The position tracker's default arrow under real GL: the data tree's arrow file handed to a model
// node as the tracker's data list hands it (the main controller's OBJ mesh and lit programs), at a
// fixed place and heading on an empty globe (its tiles drawn, no map data), into a 128 x 128
// framebuffer. The arrow's lit grey tells its pixels from the globe's coloured tiles, so its depth
// against the globe is part of the picture. Its silhouette is compared with a software projection
// of the arrow's 20 triangles, taken from their description and not from the OBJ reader: the two
// may differ only within 2 pixels of the reference's edges.
#include <Sphere/BasicObject.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/MainController.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>

#include <Platform/IO/MemStream.h>

#include <support/ArrowObj.h>
#include <support/GlobeFrameSupport.h>
#include <support/ModelNodeGL.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace PositionTrackerArrowGL_test {

constexpr int kSize = 128;
// A background that is neither the lit grey of the model nor a tile colour of the globe.
const unsigned char kBackground[3] = {30, 200, 30};
// The arrow is lit grey: its channels stay this close, where every tile colour spreads by 0x40 or
// more.
constexpr int kGreySpread = 16;
constexpr int kEdgeTolerance = 2;

struct SeeingNotifier : ISceneUpdateNotifier {
    bool GetDepthTest(Camera*, pz::Vec3<double>&, int) override { return true; }
};

using qortest::model_gl::Times;

using Mask = std::vector<char>;

class PositionTrackerArrowGL : public qortest::RendererGLTest {
protected:
    PositionTrackerArrowGL() : qortest::RendererGLTest(kSize) {}
    void SetUp() override
    {
        qortest::RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<Camera>();
        m_camera->SetFocusObject(m_globe.get());
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(kSize, kSize));
        ASSERT_TRUE(qortest::model_gl::PlaceTiltedCamera(*m_camera));
        ASSERT_TRUE(m_view->ComputeCamera());
        m_globe->InitGraphics(&Renderer(), nullptr, m_view.get());
        m_layer.reset(new qortest::GlobeTileColourLayer(&Renderer()));
        m_fake.tileTextureSize = 64;
        qortest::DriveGlobeTilesThroughFake(m_fake, *m_globe, *m_view, Renderer());

        m_controller.reset(new MainController);
        m_controller->AddDefaultShaders();
        m_node.reset(new BasicObject(1));
        m_node->SetSceneNotifier(&m_notifier);
        const std::string text = qortest::arrow_obj::Text();
        pz::BinMem bytes;
        bytes.Write(text.data(), static_cast<unsigned long>(text.size()));
        m_controller->AttachMeshToSceneObject<ObjMeshFile>(std::move(bytes), m_node.get());
        // On the equator at longitude 0, heading 60 degrees about the local up axis.
        m_node->SetPosition(pz::Vec3<double>(1, 0, 0));
        m_node->SetOrientation(Heading(60.0));
        m_node->SceneNode::SetScale(0.3);
    }
    void TearDown() override
    {
        if (m_node && m_renderer)
            m_node->NotifyCameraViewErased(m_view.get());
        m_node.reset();
        m_controller.reset();
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_layer.reset();
        qortest::RendererGLTest::TearDown();
    }
    // A turn by deg about the model's up axis (y), clockwise seen from above.
    static pz::Quat<double> Heading(double deg)
    {
        const double half = -deg * 3.14159265358979323846 / 360.0;
        return pz::Quat<double>(0.0, std::sin(half), 0.0, std::cos(half));
    }
    // One frame as the scene runs it: the globe's steps, then the node drawn over the globe's depth.
    void DrawFrame()
    {
        using R = renderer::IRenderer;
        NCLabeller labeller;
        EXPECT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &labeller));
        qortest::MakeGlobeVisibleList(*m_globe, *m_view, Renderer(), m_layer.get());
        EXPECT_TRUE(m_globe->UploadDataToGPU(m_view.get(), m_camera.get()));
        Renderer().SetViewport(0, 0, kSize, kSize);
        Renderer().SetClearColor(renderer::TColor(kBackground[0], kBackground[1], kBackground[2], 255));
        Renderer().SetDepthClearValue(1.0f);
        Renderer().ClearBuffers();
        Renderer().SetFlag(R::EFlg_DepthTest);
        Renderer().LoadMatrix(R::EMatrix_Projection, m_view->GetPerspective());
        Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        Renderer().LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
        EXPECT_TRUE(m_globe->Render(&Renderer(), m_view.get(), m_camera.get()));
        Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        Renderer().LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
        m_node->InitGraphics(&Renderer(), nullptr, m_view.get());
        m_node->Render(&Renderer(), m_view.get(), m_camera.get());
        EXPECT_TRUE(m_globe->EraseOldVisibleObjects(m_view.get(), m_camera.get()));
    }
    // The second frame: the first sets the globe's factors and tile textures.
    qortest::RgbaImage Frame()
    {
        DrawFrame();
        DrawFrame();
        return Read();
    }
    static bool IsGrey(const unsigned char* p)
    {
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        return hi - lo <= kGreySpread;
    }
    static bool IsBackground(const unsigned char* p)
    {
        return p[0] == kBackground[0] && p[1] == kBackground[1] && p[2] == kBackground[2];
    }
    // The arrow's pixels, and how many show the globe (neither the arrow nor the background).
    static Mask MaskOf(const qortest::RgbaImage& image, long* globe)
    {
        Mask mask(std::size_t(kSize * kSize), 0);
        *globe = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const unsigned char* p = image.At(x, y);
                mask[std::size_t(y * kSize + x)] = IsGrey(p);
                *globe += !IsGrey(p) && !IsBackground(p);
            }
        return mask;
    }
    // The arrow's triangles as described, scaled to a unit diagonal, resting on the surface and
    // turned by the node's world orientation, each projected and filled at pixel centres.
    Mask Reference() const
    {
        Mask mask(std::size_t(kSize * kSize), 0);
        const auto triangles = qortest::arrow_obj::Triangles();
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (const auto& p : qortest::arrow_obj::Points()) {
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
        const double diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                          (hi[2] - lo[2]) * (hi[2] - lo[2]));
        const double g = m_node->GetScale() / diagonal;
        const pz::Vec3<double> centre = pz::Vec3<double>(1, 0, 0) * (1.0 + std::fabs(g * lo[1]));
        pz::Mat4<double> turn = pz::Mat4<double>::Ident();
        turn.ApplyRotation(m_node->GetOrientation(), false);
        const pz::Mat4<double>& modelView = m_view->GetModelViewd();
        const pz::Mat4<double>& projection = m_view->GetPerspectived();
        for (const auto& t : triangles) {
            double sx[3], sy[3];
            for (int k = 0; k < 3; ++k) {
                const pz::Vec3<double> m = turn * pz::Vec3<double>(t[k].x, t[k].y, t[k].z);
                const std::array<double, 4> world = {centre.x + g * m.x, centre.y + g * m.y, centre.z + g * m.z, 1.0};
                const std::array<double, 4> clip = Times(projection, Times(modelView, world));
                sx[k] = (clip[0] / clip[3] + 1) * 0.5 * kSize;
                sy[k] = (clip[1] / clip[3] + 1) * 0.5 * kSize;
            }
            const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
            if (area == 0)
                continue;
            for (int py = 0; py < kSize; ++py)
                for (int px = 0; px < kSize; ++px) {
                    const double x = px + 0.5, y = py + 0.5;
                    bool inside = true;
                    for (int k = 0; k < 3 && inside; ++k) {
                        const int a = (k + 1) % 3, b = (k + 2) % 3;
                        inside = ((sx[b] - sx[a]) * (y - sy[a]) - (x - sx[a]) * (sy[b] - sy[a])) / area >= 0;
                    }
                    if (inside)
                        mask[std::size_t((kSize - 1 - py) * kSize + px)] = 1;
                }
        }
        return mask;
    }
    static qortest::RgbaImage Picture(const Mask& mask)
    {
        qortest::RgbaImage image(kSize, kSize, kBackground[0], kBackground[1], kBackground[2], 255);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (mask[std::size_t(y * kSize + x)]) {
                    unsigned char* p = image.At(x, y);
                    p[0] = p[1] = p[2] = 255;
                }
        return image;
    }

    qortest::ScopedFakeLayerFactory m_fake;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<qortest::GlobeTileColourLayer> m_layer;
    SeeingNotifier m_notifier;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    std::unique_ptr<MainController> m_controller;
    std::unique_ptr<BasicObject> m_node;
};

TEST_F(PositionTrackerArrowGL, TheArrowsSilhouetteMatchesTheProjectionOfItsTrianglesWithinTwoPixels)
{
    const qortest::RgbaImage actual = Frame();
    EXPECT_EQ(Harness().Gl().glGetError(), GLenum(GL_NO_ERROR));
    long globe = 0;
    const Mask drawn = MaskOf(actual, &globe);
    const Mask expected = Reference();
    const std::string folder = qortest::ImageOutputFolder();

    long covered = 0, off = 0, beyond = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const char want = expected[std::size_t(y * kSize + x)];
            covered += want;
            if (drawn[std::size_t(y * kSize + x)] == want)
                continue;
            ++off;
            // A differing pixel must lie within the tolerance of the reference's edge: both
            // sides of it are that near.
            bool in = false, out = false;
            for (int dy = -kEdgeTolerance; dy <= kEdgeTolerance; ++dy)
                for (int dx = -kEdgeTolerance; dx <= kEdgeTolerance; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) {
                        out = true;
                        continue;
                    }
                    (expected[std::size_t(ny * kSize + nx)] ? in : out) = true;
                }
            if (!(in && out))
                ++beyond;
        }
    // The arrow covers a good part of the picture and the globe most of the rest, else the
    // comparison says little.
    EXPECT_GT(covered, kSize * kSize / 50);
    EXPECT_GT(globe, (kSize * kSize - covered) / 2) << "the globe is drawn behind the arrow";
    EXPECT_EQ(0, beyond) << off << " pixels differ; see " << folder << "/PositionTrackerArrow_*.png";
    if (HasFailure()) {
        qortest::WritePng(actual, folder + "/PositionTrackerArrow_actual.png");
        qortest::WritePng(Picture(expected), folder + "/PositionTrackerArrow_expected.png");
        qortest::WritePng(Picture(drawn), folder + "/PositionTrackerArrow_drawn.png");
    }
}

} // namespace PositionTrackerArrowGL_test
} // namespace
