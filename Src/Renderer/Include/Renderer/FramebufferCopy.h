#pragma once
// Copies of the active framebuffer into a texture of the renderer, a GPU-side copy where the
// renderer's back end is the GL one; a stand-in renderer cannot make them.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>

namespace renderer {

class IRenderer;

// True when CopyFramebufferToTexture can succeed on this renderer.
bool CanCopyFramebufferToTexture(const IRenderer* renderer);
// Copies rect of the active framebuffer into the 2D texture at its origin, the draws the batcher
// holds drawn first (as a switch of framebuffer draws them), the renderer's texture bindings left
// as they were. False when the renderer cannot
// copy, the texture is not one of its own, or rect is empty.
bool CopyFramebufferToTexture(IRenderer* renderer, uint32 texture, const pz::Envelope<int32>& rect);

} // namespace renderer
