// The globe's per-view states: made on first use once the view has a renderer, found back from
// the state, and asked for the view's animation step.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
namespace Sphere_test {

// The render container's atmosphere asks GL for its programs' uniforms while it is built. The
// recorder's shader programs come from the platform heap, so the recorder goes before it stops.
class SpherePerViewTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_renderer.reset(new qortest::GlobeRenderRecorder());
        m_camera = pz::make_shared<Camera>();
        for (auto& view : m_views)
            view.reset(new C3DCameraView(m_camera));
        a = m_views[0].get();
        b = m_views[1].get();
        c = m_views[2].get();
    }
    void TearDown() override
    {
        for (auto& view : m_views)
            view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_renderer.reset();
        qortest::PlatformTest::TearDown();
    }
    qortest::RecordingGL m_gl;
    std::unique_ptr<qortest::GlobeRenderRecorder> m_renderer;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_views[3];
    C3DCameraView* a = nullptr;
    C3DCameraView* b = nullptr;
    C3DCameraView* c = nullptr;
};

TEST_F(SpherePerViewTest, OneStatePerViewWithARenderer)
{
    CSphere sphere(0);
    EXPECT_EQ(sphere.GetSphereDataCameraSpecific(a), nullptr) << "no renderer yet: no state";
    sphere.InitGraphics(m_renderer.get(), nullptr, a);
    sphere.InitGraphics(m_renderer.get(), nullptr, b);
    CSphereDataCameraSpecific* stateA = sphere.GetSphereDataCameraSpecific(a);
    CSphereDataCameraSpecific* stateB = sphere.GetSphereDataCameraSpecific(b);
    ASSERT_NE(stateA, nullptr);
    ASSERT_NE(stateB, nullptr);
    EXPECT_NE(stateA, stateB) << "views on one renderer share the container, not the state";
    EXPECT_EQ(sphere.GetSphereDataCameraSpecific(a), stateA) << "made once";

    EXPECT_EQ(sphere.GetCameraView(stateA), a);
    EXPECT_EQ(sphere.GetCameraView(stateB), b);
    EXPECT_EQ(sphere.GetCameraView(nullptr), nullptr);
    int notAState = 0;
    CSphereDataCameraSpecific* other = reinterpret_cast<CSphereDataCameraSpecific*>(&notAState);
    EXPECT_EQ(sphere.GetCameraView(other), nullptr);
    EXPECT_EQ(sphere.GetSphereDataCameraSpecific(c), nullptr);
}

// An erased view takes its state with it; its renderer's container goes with the last view on it.
TEST_F(SpherePerViewTest, ErasedViewDropsItsStateAndTheLastViewTheContainer)
{
    CSphere sphere(0);
    sphere.InitGraphics(m_renderer.get(), nullptr, a);
    sphere.InitGraphics(m_renderer.get(), nullptr, b);
    CSphereDataCameraSpecific* stateA = sphere.GetSphereDataCameraSpecific(a);
    ASSERT_NE(sphere.GetSphereDataCameraSpecific(b), nullptr);
    INotifyCameraViewErased* erased = &sphere;
    erased->NotifyCameraViewErased(a);
    EXPECT_EQ(sphere.GetCameraView(stateA), nullptr);
    EXPECT_EQ(sphere.GetSphereDataCameraSpecific(a), nullptr) << "no renderer left for the view";
    EXPECT_NE(sphere.GetRenderContainer(m_renderer.get()), nullptr) << "b still draws with it";
    erased->NotifyCameraViewErased(b);
    EXPECT_EQ(sphere.GetRenderContainer(m_renderer.get()), nullptr);
    EXPECT_TRUE(m_renderer->observers.empty()) << "pool and atmosphere released";
    erased->NotifyCameraViewErased(c);
}

TEST_F(SpherePerViewTest, AnimationStepComesFromTheViewState)
{
    CSphere sphere(0);
    ISceneNode* node = &sphere;
    pz::Vec3<double> position(1, 2, 3);
    pz::Quat<double> orientation(0, 0, 0, 1);
    // The scene-node default answers true (stay); the globe asks the view's state, which has no
    // step bound, so the view moves on.
    EXPECT_FALSE(node->GetNextFramePositionAndOrientation(a, position, orientation));
    sphere.InitGraphics(m_renderer.get(), nullptr, a);
    EXPECT_FALSE(node->GetNextFramePositionAndOrientation(a, position, orientation));
    EXPECT_EQ(position, pz::Vec3<double>(1, 2, 3));
}

} // namespace Sphere_test
} // namespace
