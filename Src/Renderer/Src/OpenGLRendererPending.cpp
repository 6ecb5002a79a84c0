// Stands for the back end's GL resources (textures, buffer objects, framebuffers, render buffers,
// read-back) and its texture atlases, which later work fills in. Until then each makes no GL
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

void COpenGLRenderer::UpdateTexture(pz::Envelope<int32>&, TColorFormat, const void*) {}

uint32 COpenGLRenderer::CreateDepthBuffer(int32, int32) { return kNoObject; }

uint32 COpenGLRenderer::CreateStencilBuffer(int32, int32) { return kNoObject; }

uint32 COpenGLRenderer::CreateDepthStencilBuffer(int32, int32, uint32& stencil)
{
    stencil = kNoObject;
    return kNoObject;
}

bool COpenGLRenderer::DeleteRenderBuffer(uint32) { return false; }

uint32 COpenGLRenderer::CreateFramebuffer(const TFramebufferParam&) { return kNoObject; }

uint32 COpenGLRenderer::CreateVertexBuffer(const void*, uint32) { return kNoObject; }

uint32 COpenGLRenderer::CreateIndexBuffer(const void*, uint32) { return kNoObject; }

bool COpenGLRenderer::ReadPixels(const pz::Envelope<int32>&, TColorFormat, void*) { return false; }

void COpenGLRenderer::BindTexture(TTextureType, uint32) {}

bool COpenGLRenderer::ReleaseTexture(uint32) { return false; }

uint32 COpenGLRenderer::CreateTexture(const TTextureParam&) { return kNoObject; }

bool COpenGLRenderer::LoadTextureLayer(const TTextureParam&, uint32, const void*) { return false; }

void COpenGLRenderer::SetTextureWrapping(const TTextureParam&) {}

void COpenGLRenderer::SetTextureFiltering(const TTextureParam&) {}

uint32 COpenGLRenderer::LoadFramebuffer(const TFramebufferParam&) { return kNoObject; }

bool COpenGLRenderer::ReleaseFramebuffer(uint32) { return false; }

void COpenGLRenderer::BindVBO(EVBOType, uint32) {}

bool COpenGLRenderer::ReleaseVBO(uint32) { return false; }

uint32 COpenGLRenderer::CreateVBO(EVBOType, const void*, uint32) { return kNoObject; }

void COpenGLRenderer::UpdateVBO(uint32, EVBOType, const void*, uint32, uint32) {}

} // namespace renderer
