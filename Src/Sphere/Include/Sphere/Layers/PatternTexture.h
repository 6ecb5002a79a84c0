#pragma once
// The repeating pattern texture of a line layer's style icon: the icon rendered into an offscreen
// of power-of-two sides and loaded as a GL texture that wraps in both directions.
#include <Platform/Types.h>

class CSphereDataCameraSpecific;
namespace renderer {
class IRenderer;
}

enum class EPatternTexture : int {
    eMade = 0,      // texture holds the new GL texture
    eNoBytes = 1,   // the view has no icon of that id, or it is empty
    eInvalid = 2,   // the bytes are no icon, or one that does not decode
    eNotLoaded = 3, // the offscreen or the GL texture could not be made
};

// Makes the pattern texture of iconId from the view's icon data; texture is set only on eMade.
EPatternTexture MakePatternTexture(renderer::IRenderer* renderer, CSphereDataCameraSpecific* view, uint32 iconId,
                                   uint32& texture);
