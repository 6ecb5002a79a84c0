#pragma once
// A white 1 x 1 texture bound on unit 1, standing for the line-pattern atlas in the line layers'
// GL tests and benchmarks: the line shaders multiply by it, so lines keep their colours.
#include <Renderer/IRenderer.h>

namespace qortest {

// The texture's id; delete it through the same renderer.
inline uint32 BindWhiteAtlasTexel(renderer::IRenderer& r)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    renderer::IRenderer::TTextureParam param;
    param.width = param.height = 1;
    const void* layers[1] = {white};
    r.SetActiveTextureUnit(1);
    const uint32 texture = r.LoadTexture(param, layers);
    r.SetActiveTexture(texture);
    r.SetActiveTextureUnit(0);
    return texture;
}

} // namespace qortest
