// The globe's per-renderer containers: built once per renderer in order, never shared between
// renderers, released atmosphere first and pool before the layers' state.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/RenderContainer.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace RenderContainer_test {

// Writes down which listener leaves, in order.
class LeavingRecorder : public qortest::GlobeRenderRecorder {
public:
    std::vector<renderer::IRenderingListener*> left;
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        left.push_back(l);
        qortest::GlobeRenderRecorder::UnregisterObserver(l);
    }
};

// The atmosphere asks GL for its programs' uniforms while it is built.
class RenderContainerTest : public qortest::PlatformTest {
protected:
    qortest::RecordingGL m_gl;
};

TEST_F(RenderContainerTest, OnePerRendererBuiltPoolFirstAtmosphereLast)
{
    LeavingRecorder first, second;
    int viewA = 0, viewB = 0, viewC = 0;
    C3DCameraView* a = reinterpret_cast<C3DCameraView*>(&viewA);
    C3DCameraView* b = reinterpret_cast<C3DCameraView*>(&viewB);
    C3DCameraView* c = reinterpret_cast<C3DCameraView*>(&viewC);
    renderer::IRenderingListener* pool = nullptr;
    renderer::IRenderingListener* atmosphere = nullptr;
    renderer::IRenderingListener* atlas = nullptr;
    {
        CSphere sphere(0);
        EXPECT_EQ(sphere.GetRenderContainer(&first), nullptr);
        sphere.InitGraphics(&first, nullptr, a);
        RenderContainer* container = sphere.GetRenderContainer(&first);
        ASSERT_NE(container, nullptr);
        sphere.InitGraphics(&first, nullptr, b);
        EXPECT_EQ(sphere.GetRenderContainer(&first), container) << "a second view builds nothing";
        // The atlas, built between them, listens too although no map scheme gives it images.
        EXPECT_EQ(first.Of("RegisterObserver").size(), 3u);

        EXPECT_EQ(container->GetRenderer(), &first);
        ASSERT_EQ(first.observers.size(), 3u);
        pool = container->GetFBOPoolMgr();
        atmosphere = container->GetAtmosphereRenderer();
        atlas = container->GetMapTexture();
        EXPECT_EQ(first.observers[0], pool) << "the pool is created first";
        EXPECT_EQ(first.observers[1], atlas) << "the atlas next";
        EXPECT_EQ(first.observers[2], atmosphere) << "the atmosphere last";
        MapOperations* ops = container->GetMapOperations();
        ASSERT_NE(ops, nullptr);
        EXPECT_EQ(ops->GetFBOPoolMgr(), container->GetFBOPoolMgr());
        EXPECT_EQ(ops->GetMarginPointsCreator(), container->GetMarginPointsCreator());
        EXPECT_EQ(ops->GetMapTexture(), container->GetMapTexture());

        sphere.InitGraphics(&second, nullptr, c);
        RenderContainer* other = sphere.GetRenderContainer(&second);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, container);
        EXPECT_NE(other->GetFBOPoolMgr(), container->GetFBOPoolMgr());
        EXPECT_EQ(second.observers.size(), 3u);
    }
    // The atlas leaves after the pool, with the layers' state.
    ASSERT_EQ(first.left.size(), 3u);
    EXPECT_EQ(first.left[0], atmosphere);
    EXPECT_EQ(first.left[1], pool);
    EXPECT_EQ(first.left[2], atlas);
    EXPECT_TRUE(first.observers.empty());
    EXPECT_TRUE(second.observers.empty());
}

} // namespace RenderContainer_test
} // namespace
