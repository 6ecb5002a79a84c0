// Copies of the active framebuffer into a texture: only the GL back end can make them.
#include <Renderer/FramebufferCopy.h>

#include <Renderer/OpenGLRenderer.h>

namespace renderer {

bool CanCopyFramebufferToTexture(const IRenderer* renderer)
{
    return dynamic_cast<const COpenGLRenderer*>(renderer) != nullptr;
}

bool CopyFramebufferToTexture(IRenderer* renderer, uint32 texture, const pz::Envelope<int32>& rect)
{
    COpenGLRenderer* gl = dynamic_cast<COpenGLRenderer*>(renderer);
    return gl != nullptr && gl->CopyFramebufferToTexture(texture, rect);
}

} // namespace renderer
