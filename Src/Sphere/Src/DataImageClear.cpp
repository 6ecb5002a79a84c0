#include <Sphere/Layers/DataImageClear.h>

#include <Renderer/IRenderer.h>

void ClearDataImage(renderer::IRenderer* renderer, uint32 framebuffer)
{
    // The framebuffer found may be the view's own (an offscreen or composited view): the rest of
    // the frame goes there again, not to the host's.
    const uint32 found = renderer->GetActiveFramebuffer();
    renderer->SetActiveFramebuffer(framebuffer);
    renderer->SetClearColor(renderer::TColor(0u));
    renderer->ClearColorBuffer();
    renderer->SetActiveFramebuffer(found);
}
