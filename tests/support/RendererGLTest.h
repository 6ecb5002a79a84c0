#pragma once
// A renderer under real GL for pixel tests: made by ProduceModule over a harness (64 x 64 unless a
// fixture passes another size, or a width and a height) with a depth-stencil buffer, its first frame begun (every block forced into GL) and the viewport set;
// after each test GL is asked for an error, which the renderer itself never does.
#include <Renderer/IRenderer.h>
#include <support/CaptureLog.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>

namespace qortest {

class RendererGLTest : public PlatformTest {
protected:
    static constexpr int kRendererGLSize = 64;

    explicit RendererGLTest(int size = kRendererGLSize) : m_size(size), m_height(size) {}
    RendererGLTest(int width, int height) : m_size(width), m_height(height) {}

    void SetUp() override
    {
        PlatformTest::SetUp();
        m_quiet.reset(new ScopedCaptureLog);
        m_harness.reset(new GLHarness(m_size, m_height, true));
        ASSERT_TRUE(m_harness->Ok()) << m_harness->Error();
        m_renderer.reset(renderer::IRenderer::ProduceModule(pz::function<bool>()));
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->SetScreenFramebuffer(m_renderer->GetSystemActiveFrameBuffer());
        m_renderer->LoadDefaultState();
        m_renderer->BeginFrame(false);
        m_renderer->SetViewport(0, 0, m_size, m_height);
    }
    void TearDown() override
    {
        if (m_harness && m_harness->Ok()) {
            const GLenum error = m_harness->Gl().glGetError();
            EXPECT_EQ(error, GLenum(GL_NO_ERROR)) << "GL error 0x" << std::hex << error << " left by the test";
        }
        m_renderer.reset();
        m_harness.reset();
        m_quiet.reset();
        PlatformTest::TearDown();
    }
    renderer::IRenderer& Renderer() { return *m_renderer; }
    void ClearOpaqueBlack()
    {
        m_renderer->SetClearColor(renderer::TColor(0, 0, 0, 255));
        m_renderer->ClearBuffers();
    }
    // A texture's pixels through a framebuffer of its own, row 0 first as uploaded; the default
    // framebuffer is active again afterwards.
    RgbaImage ReadTexture(uint32 id, int width, int height)
    {
        renderer::IRenderer::TFramebufferParam param;
        param.colorTexture = id;
        const uint32 framebuffer = m_renderer->CreateFramebuffer(param);
        EXPECT_NE(framebuffer, 0xFFFFFFFFu);
        m_renderer->SetActiveFramebuffer(framebuffer);
        RgbaImage image(width, height);
        EXPECT_TRUE(m_renderer->ReadPixels(pz::Envelope<int32>(0, 0, width, height, false),
                                           renderer::IRenderer::EClr_RGBA32_8_8_8_8, image.px.data()));
        m_renderer->SetDefaultFramebuffer();
        m_renderer->DeleteFramebuffer(framebuffer);
        return image;
    }
    // The framebuffer once the pending draws are flushed.
    RgbaImage Read()
    {
        m_renderer->FlushDrawCalls();
        return m_harness->ReadPixels();
    }
    GLHarness& Harness() { return *m_harness; }
    int Size() const { return m_size; }

    const int m_size;   // the harness's width
    const int m_height; // and height

    std::unique_ptr<ScopedCaptureLog> m_quiet; // the set-up's debug line
    std::unique_ptr<GLHarness> m_harness;
    std::unique_ptr<renderer::IRenderer> m_renderer;
};

} // namespace qortest
