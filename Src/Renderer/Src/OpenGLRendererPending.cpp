// Stands for the texture loading and the buffer and framebuffer creation of the GPU object
// manager, and for the texture atlases, which later work fills in. Until then each makes no GL
// call and answers failure: 0xFFFFFFFF for an id, false, null.
#include <Renderer/OpenGLRenderer.h>

namespace renderer {

namespace {
constexpr uint32 kNoObject = 0xFFFFFFFF;
} // namespace

bool COpenGLRenderer::Produce(ITextureAtlas*& atlas)
{
    atlas = nullptr;
    return false;
}

uint32 COpenGLRenderer::LoadTexture(const TTextureParam&, const pz::StringW*, TImageFileFormat,
                                    pz::Offscreen::PColorDepth)
{
    return kNoObject;
}

uint32 COpenGLRenderer::LoadTexture(const TTextureParam&, pz::Stream*, TImageFileFormat, pz::Offscreen::PColorDepth)
{
    return kNoObject;
}

uint32 COpenGLRenderer::LoadTexture(const TTextureParam&, const pz::Offscreen*) { return kNoObject; }

uint32 COpenGLRenderer::LoadTexture(const TTextureParam&, const void**) { return kNoObject; }

uint32 COpenGLRenderer::CreateFramebuffer(const TFramebufferParam&) { return kNoObject; }

uint32 COpenGLRenderer::CreateVertexBuffer(const void*, uint32) { return kNoObject; }

uint32 COpenGLRenderer::CreateIndexBuffer(const void*, uint32) { return kNoObject; }

} // namespace renderer
