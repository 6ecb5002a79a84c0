#pragma once
// A white 1 x 1 texture bound on unit 1, where the line shaders read the line-pattern atlas: for
// GL tests and benchmarks of road and polyline lines without the atlas, whose caps then come out
// square and whose colours stay as they are.
#include <Renderer/IRenderer.h>

namespace qortest {

// The texture's id (the renderer's, deleted by the caller); unit 0 is active again afterwards.
// Unit 0 serves what reads its pattern there (the turn arrows).
inline uint32 BindWhiteAtlasTexel(renderer::IRenderer& renderer, uint32 unit = 1)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    renderer::IRenderer::TTextureParam param;
    param.width = param.height = 1;
    const void* layers[1] = {white};
    renderer.SetActiveTextureUnit(unit);
    const uint32 id = renderer.LoadTexture(param, layers);
    renderer.SetActiveTexture(id);
    renderer.SetActiveTextureUnit(0);
    return id;
}

} // namespace qortest
