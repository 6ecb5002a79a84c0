// The scene view's frame under real GL: a scene object drawing a known quad into a 64 x 64 view,
// composited at opacity 0.5 (and flipped) over a host framebuffer of a known colour, compared with
// the image computed by hand from the blend equation; an opaque view's direct and composited
// frames give the same picture.
#include <Platform/Math/Matrices/Matrix4.h>
#include <Sphere/CCamera.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/SceneView.h>
#include <support/CaptureLog.h>
#include <support/RendererGLTest.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
namespace SceneViewFrameGL_test {

constexpr int kSize = 64;

// Draws an opaque red square over the bottom-left quarter of the view, in view pixels with y up.
struct QuadScene : qortest::OpenScene {
    bool Render(renderer::IRenderer* r, C3DCameraView*, Camera*) override
    {
        pz::Mat4<float> projection, identity;
        projection.SetOrtographic(0.0f, float(kSize), 0.0f, float(kSize), 0.0f, 1.0f, true);
        identity.Identity();
        r->LoadMatrix(renderer::IRenderer::EMatrix_Projection, projection);
        r->LoadMatrix(renderer::IRenderer::EMatrix_View, identity);
        r->LoadMatrix(renderer::IRenderer::EMatrix_Model, identity);
        for (int flag : {0x01, 0x02, 0x04, 0x10, 0x20})
            r->ResetFlag(flag);
        r->EnableShaderAutoselect();
        r->SetColor(renderer::TColor(255, 0, 0, 255));
        const float half = kSize / 2.0f;
        const float positions[] = {0, 0, 0, half, half, 0, half, half};
        renderer::IRenderer::TPolygonUnpacked_2D quad{4, positions, nullptr, nullptr, nullptr, 0, nullptr};
        r->DrawTriangleStrip(quad);
        return true;
    }
};

class SceneViewFrameGL : public qortest::RendererGLTest {
protected:
    SceneViewFrameGL() : RendererGLTest(kSize) {}
    void TearDown() override
    {
        view.reset();
        camera.reset();
        scene.reset();
        RendererGLTest::TearDown();
    }
    SceneView& Make(bool flip)
    {
        scene.reset(new QuadScene());
        view.reset(new SceneView(1, 0, 0, kSize, kSize, scene.get(), &Renderer(), nullptr, 96, 1.0, nullptr, flip));
        pz::shared_ptr<ICamera> c =
            scene->CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        view->Init(&Renderer(), nullptr, camera, 96);
        return *view;
    }
    // The host's colour under the view, as the screen controller leaves it before each frame.
    void ClearHost()
    {
        Renderer().SetViewport(0, 0, kSize, kSize);
        Renderer().SetClearColor(renderer::TColor(0, 0, 255, 255));
        Renderer().ClearBuffers();
    }
    // The picture with the red quarter at the bottom (rows counted from the top) or at the top.
    static qortest::RgbaImage Expected(bool quadAtTop, const unsigned char quad[4], const unsigned char rest[4])
    {
        qortest::RgbaImage image(kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool inQuad = x < kSize / 2 && (quadAtTop ? y < kSize / 2 : y >= kSize / 2);
                unsigned char* p = image.At(x, y);
                for (int c = 0; c < 4; ++c)
                    p[c] = inQuad ? quad[c] : rest[c];
            }
        return image;
    }

    std::unique_ptr<QuadScene> scene;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
};

TEST_F(SceneViewFrameGL, HalfOpaqueFlippedViewBlendsOverTheHost)
{
    // In the view framebuffer: red (alpha 255) and the clear colour black with alpha trunc(127.5).
    // The quad's colour is the texel times (1, 1, 1, 128/255); RGB mixes by that alpha, the
    // host's alpha stays: red over blue gives 255 a, 255 (1 - a) with a = 128/255, and the cleared
    // rest 255 (1 - 127/255 * 128/255) of blue.
    const unsigned char quad[4] = {128, 0, 127, 255};
    const unsigned char rest[4] = {0, 0, 191, 255};
    for (bool flip : {false, true}) {
        SceneView& v = Make(flip);
        v.SetOpacity(0.5f);
        ClearHost();
        v.Update();
        v.Render();
        EXPECT_TRUE(qortest::ImagesMatch(Read(), Expected(flip, quad, rest), 2)) << "flip " << flip;
        view.reset();
    }
}

TEST_F(SceneViewFrameGL, DirectAndCompositedFramesOfAnOpaqueViewMatch)
{
    SceneView& v = Make(false);
    ClearHost();
    v.Update();
    v.Render(); // the new framebuffer's redraw goes direct
    const qortest::RgbaImage direct = Read();
    const unsigned char quad[4] = {255, 0, 0, 255};
    const unsigned char rest[4] = {0, 0, 0, 255};
    EXPECT_TRUE(qortest::ImagesMatch(direct, Expected(false, quad, rest), 2));
    ClearHost();
    v.Update();
    v.Render(); // the stale picture is refreshed offscreen and composited
    EXPECT_TRUE(qortest::ImagesMatch(Read(), direct, 2));
}

// A resize and the end of a view release its GL objects: none before its first frame made them,
// those of its framebuffer after it. The renderer hears of no object it does not hold.
TEST_F(SceneViewFrameGL, AViewDeletesOnlyTheObjectsItMade)
{
    // The fixture's capture log holds the log's one hook: a second scope would replace it unfreed.
    qortest::ScopedCaptureLog& captured = *m_quiet;
    captured.Clear();
    SceneView& v = Make(false);
    v.Resize(0, 0, kSize, kSize, 1.0f);
    ClearHost();
    v.Update();
    v.Render();
    v.Resize(0, 0, kSize, kSize, 1.0f);
    ClearHost();
    v.Update();
    v.Render();
    view.reset();
    EXPECT_TRUE(captured.Matching("not found").empty()) << captured.Matching("not found")[0].text;
}

TEST_F(SceneViewFrameGL, TheScreenRendererIsTheLabellers)
{
    SceneView& v = Make(false);
    ASSERT_NE(v.GetLabeller(), nullptr);
    NCScreenRenderer* screen = v.GetLabeller()->GetSymbolRenderer()->GetScreenRenderer();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(v.GetScreenRenderer(), screen);
    EXPECT_EQ(v.GetScreenRenderer()->GetRenderer(), &Renderer());
}

} // namespace SceneViewFrameGL_test
} // namespace
