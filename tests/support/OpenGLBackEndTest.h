#pragma once
// The OpenGL back end over the recording GL for tests: qortest::OpenGLTestBackEnd opens the
// members the tests look at and notes each batched mesh drawn with the number of GL calls made
// before it (so a test sees a flush and its place in the sequence); qortest::OpenGLBackEndTest
// holds one past Init with every state block in GL and the calls so far forgotten.
#include <Renderer/DrawCallBatcher.h>
#include <Renderer/OpenGLRenderer.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace qortest {

class OpenGLTestBackEnd : public renderer::COpenGLRenderer {
public:
    explicit OpenGLTestBackEnd(const RecordingGL& gl) : m_gl(gl) {}

    std::vector<std::size_t> flushedAt;

    void Draw(const TMeshDesc&) override { flushedAt.push_back(m_gl.Calls().size()); }

    renderer::CGPUObjectManager* TextureMgr() const { return m_pTextureMgr; }
    renderer::CDrawCallBatcher* MainBatcher() const { return m_pMainBatcher; }
    pz::map<uint32, uint32>& RenderBuffers() { return m_renderBuffers; }
    // Puts one triangle into the main batcher, with batching on.
    void BatchTriangle()
    {
        static const float positions[6] = {0, 0, 1, 0, 0, 1};
        const TPolygonUnpacked_2D triangle{3, positions, nullptr, nullptr, nullptr, 0, nullptr};
        EnableDrawCallBatching();
        m_pMainBatcher->AddPolygon(triangle, EPrim_Triangles);
    }

private:
    const RecordingGL& m_gl;
};

// A texture description of the type, format and size, the rest as constructed.
inline renderer::IRenderer::TTextureParam TextureParamOf(renderer::IRenderer::TTextureType type,
                                                         renderer::IRenderer::TColorFormat format, int32 width,
                                                         int32 height)
{
    renderer::IRenderer::TTextureParam param;
    param.type = type;
    param.format = format;
    param.width = width;
    param.height = height;
    return param;
}

template <class TBackEnd = OpenGLTestBackEnd> class OpenGLBackEndTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Make(pz::function<bool>());
    }
    void TearDown() override
    {
        m_backEnd.reset();
        PlatformTest::TearDown();
    }
    void Make(pz::function<bool> isRenderThread)
    {
        m_backEnd.reset(new TBackEnd(gl));
        ASSERT_TRUE(m_backEnd->Init(isRenderThread));
        m_backEnd->UpdateRasterizerState(true);
        m_backEnd->UpdateDepthStencilState(true);
        m_backEnd->UpdateBlendState(true);
        m_backEnd->UpdateClearState(true);
        gl.ClearCalls();
    }
    TBackEnd& B() { return *m_backEnd; }

    RecordingGL gl; // outlives the back end, whose destructor may call GL
    std::unique_ptr<TBackEnd> m_backEnd;
};

} // namespace qortest
