// Stands for the texture atlases, which later work fills in. Until then the back end makes none.
#include <Renderer/OpenGLRenderer.h>

namespace renderer {

bool COpenGLRenderer::Produce(ITextureAtlas*& atlas)
{
    atlas = nullptr;
    return false;
}

} // namespace renderer
