// The framebuffer pool under real GL, in both contexts: what a framebuffer holds when it is taken.
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <support/StaleTexturesGL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace FBOPoolMgrGL_test {

using R = renderer::IRenderer;

class FBOPoolMgrGL : public qortest::RendererGLTest {
protected:
    void SetUp() override
    {
        RendererGLTest::SetUp();
        m_stale.reset(new qortest::StaleTexturesGL);
        m_pool.reset(new NCFBOPoolMgr);
        m_pool->SetRenderer(&Renderer());
        m_pool->Create();
    }
    void TearDown() override
    {
        m_pool.reset();
        m_stale.reset();
        RendererGLTest::TearDown();
    }
    std::unique_ptr<qortest::StaleTexturesGL> m_stale;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
};

// A framebuffer taken from the pool holds no data (all zero) until its user draws, whatever the
// memory under its texture held: the wind and weather layers' data images are read before they
// are first drawn. The sizes and formats of those images and of the tile render targets.
TEST_F(FBOPoolMgrGL, ATakenFramebufferHoldsNoData)
{
    struct Case {
        int width, height;
        R::TColorFormat format;
        R::TFilterType filter;
    };
    const Case cases[] = {
        {64, 64, R::EClr_RGB24_8_8_8, R::EFilter_Linear},           // a wind or pressure screen image
        {512, 512, R::EClr_RGBA32_8_8_8_8, R::EFilter_Linear},      // a pressure tile image
        {256, 16, R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest},      // particle positions
        {256, 256, R::TColorFormat(0x3180), R::TFilterType(1)},     // a tile render target
    };
    for (const Case& c : cases) {
        const std::string name = "pool framebuffer " + std::to_string(c.width) + "x" + std::to_string(c.height);
        const uint32 mine = Renderer().GetActiveFramebuffer();
        const NCFBOPoolMgr::TFBOItem item = m_pool->GetFramebuffer(pz::Vec2<int>(c.width, c.height), c.format, c.filter);
        ASSERT_NE(item.framebufferId, 0xFFFFFFFFu) << name;
        EXPECT_EQ(Renderer().GetActiveFramebuffer(), mine) << name;
        const bool alpha = c.format == R::EClr_RGBA32_8_8_8_8;
        const qortest::RgbaImage none(c.width, c.height, 0, 0, 0, alpha ? 0 : 255);
        EXPECT_TRUE(qortest::ImagesMatch(ReadTexture(item.textureId, c.width, c.height), none, 0, name));
        m_pool->ReleaseFramebuffer(item.textureId, item.framebufferId);
    }
}

} // namespace FBOPoolMgrGL_test
} // namespace
