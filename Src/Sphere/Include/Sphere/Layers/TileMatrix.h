#pragma once
// The renderer matrices with which a layer draws one tile's geometry (tile-local map units) into
// a tile texture: identity in matrix 0, and in matrix 1 the window of the source tile stretched
// over clip space. Also binds the line-pattern atlas when no texture is bound.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>

class CMapTexture;
namespace renderer {
class IRenderer;
}

// atlas may be null.
void LoadTileMatrices(renderer::IRenderer* renderer, CMapTexture* atlas, const pz::Envelope<int>& source,
                      const pz::Envelope<float>& window);

// The window of the tile in its fallback's tile: the sub-square of a tile lvlDiff levels below.
// False, with the window untouched, when an id does not decode or the fallback is deeper than
// the tile (logged as "lvlDiff >= 0").
bool FallbackWindow(uint64 tileId, uint64 fallbackId, pz::Envelope<float>& window, bool& deeper);

// The target tile's rectangle in fractions of the source tile (integer differences, divided in
// single precision): the window through which the source tile's geometry is drawn into the
// target's texture.
pz::Envelope<float> WindowInSource(const pz::Envelope<int>& target, const pz::Envelope<int>& source);
