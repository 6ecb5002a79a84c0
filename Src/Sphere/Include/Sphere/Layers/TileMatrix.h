#pragma once
// The renderer matrices with which a layer draws one tile's geometry (tile-local map units) into
// a tile texture: identity in matrix 0, and in matrix 1 the window of the source tile stretched
// over clip space. Also binds the line-pattern atlas when no texture is bound.
#include <Platform/Math/Envelope.h>

class CMapTexture;
namespace renderer {
class IRenderer;
}

// atlas may be null.
void LoadTileMatrices(renderer::IRenderer* renderer, CMapTexture* atlas, const pz::Envelope<int>& source,
                      const pz::Envelope<float>& window);
