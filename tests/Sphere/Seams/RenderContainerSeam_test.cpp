// The globe's render container through the link seams of its layer-side objects: this program's
// own margin-points creator, map texture and map operations (support/FakeRenderContainerSeams.cpp)
// write their steps into the same log as the renderer's observer calls of the real pool and
// atmosphere, so the whole build and release order can be read off.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/RenderContainer.h>
#include <support/FakeRenderContainerSeams.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RenderContainerSeam_test {

// Names the pool and the atmosphere as they join and leave the renderer, in the shared log.
class NamingRecorder : public qortest::GlobeRenderRecorder {
public:
    explicit NamingRecorder(std::vector<std::string>& order) : m_order(order) {}
    void RegisterObserver(renderer::IRenderingListener* l) override
    {
        m_order.push_back("RegisterObserver(" + Name(l) + ")");
        qortest::GlobeRenderRecorder::RegisterObserver(l);
    }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        m_order.push_back("UnregisterObserver(" + Name(l) + ")");
        qortest::GlobeRenderRecorder::UnregisterObserver(l);
    }

private:
    static std::string Name(renderer::IRenderingListener* l)
    {
        return dynamic_cast<NCFBOPoolMgr*>(l) ? "pool" : dynamic_cast<GLESAtmosphereRenderer*>(l) ? "atmosphere" : "?";
    }
    std::vector<std::string>& m_order;
};

// The atmosphere asks GL for its programs' uniforms while it is built.
class RenderContainerSeamTest : public qortest::PlatformTest {
protected:
    qortest::RecordingGL m_gl;
};

TEST_F(RenderContainerSeamTest, BuiltAndReleasedInOrder)
{
    std::vector<std::string> order;
    qortest::ScopedFakeRenderContainerSeams seams(&order);
    NamingRecorder first(order), second(order);
    int viewA = 0, viewB = 0, viewC = 0;
    {
        CSphere sphere(0);
        sphere.InitGraphics(&first, nullptr, reinterpret_cast<C3DCameraView*>(&viewA));
        const std::vector<std::string> built = {
            "RegisterObserver(pool)",
            "CMarginPointsCreator()",
            "CMapTexture()",
            "PrepareMapTexture(0,0,0)",
            "MapOperations()",
            "MapOperations::Init",
            "RegisterObserver(atmosphere)",
            // The globe's factors before any zoom update.
            "SetWorldToScreenFactor(1)",
            "SetScreenToWorldFactor(0)",
        };
        EXPECT_EQ(order, built);
        RenderContainer* container = sphere.GetRenderContainer(&first);
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(seams.preparedFor.size(), 1u);
        EXPECT_EQ(seams.preparedFor[0], &first);
        ASSERT_EQ(seams.inits.size(), 1u);
        EXPECT_EQ(seams.inits[0].self, container->GetMapOperations());
        EXPECT_EQ(seams.inits[0].texture, container->GetMapTexture());
        EXPECT_EQ(seams.inits[0].margins, container->GetMarginPointsCreator());
        EXPECT_EQ(seams.inits[0].pool, container->GetFBOPoolMgr());
        EXPECT_NE(seams.inits[0].texture, nullptr);

        sphere.InitGraphics(&first, nullptr, reinterpret_cast<C3DCameraView*>(&viewB));
        EXPECT_EQ(order, built) << "another view on the same renderer builds nothing";
        sphere.InitGraphics(&second, nullptr, reinterpret_cast<C3DCameraView*>(&viewC));
        EXPECT_EQ(order.size(), 2 * built.size()) << "another renderer builds its own";
        ASSERT_EQ(seams.preparedFor.size(), 2u);
        EXPECT_EQ(seams.preparedFor[1], &second);
        // The atmosphere and the pool leave first: the layers' state may still use the pool.
        const std::vector<std::string> released = {
            "UnregisterObserver(atmosphere)", "UnregisterObserver(pool)", "~MapOperations()", "~CMapTexture()",
            "~CMarginPointsCreator()",
        };
        order.clear();
        sphere.NotifyCameraViewErased(reinterpret_cast<C3DCameraView*>(&viewC));
        EXPECT_EQ(order, released) << "the last view of a renderer takes its container along";
        order.clear();
    }
    const std::vector<std::string> released = {
        "UnregisterObserver(atmosphere)", "UnregisterObserver(pool)", "~MapOperations()", "~CMapTexture()",
        "~CMarginPointsCreator()",
    };
    EXPECT_EQ(order, released) << "the globe releases the remaining container";
}

} // namespace RenderContainerSeam_test
} // namespace
