#pragma once
// The engine's renderer over a bench target, for GL benchmarks that set it beside raw GL.
// Programs that include this link the renderer and Qt5::Quick.
#include "support/QuickBench.h"

#include <Renderer/IRenderer.h>

#include <memory>

namespace qorbench {

// A width x height target, bound, and a renderer of the OpenGL back end that takes it as its
// screen framebuffer, in its default state with its first frame begun; null without GL.
inline std::unique_ptr<renderer::IRenderer> MakeTargetRenderer(GLBenchTarget& target, int width, int height)
{
    std::unique_ptr<renderer::IRenderer> r;
    if (!target.Make(width, height))
        return r;
    target.fbo->bind();
    r.reset(renderer::IRenderer::ProduceModule(pz::function<bool>()));
    if (!r)
        return r;
    r->SetScreenFramebuffer(r->GetSystemActiveFrameBuffer());
    r->LoadDefaultState();
    r->BeginFrame(false);
    return r;
}

} // namespace qorbench
