#pragma once
// Texture loading for the palette layers: an image file decoded into a texture of its own colour
// format, with the wrap and mipmap choice of the caller.
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Types.h>

namespace renderer {
class IRenderer;
}

class ShaderTools {
public:
    static constexpr uint32 kNoTexture = 0xFFFFFFFF;

    // The file at path as a linear-filtered texture, repeating in s and t where asked, else
    // clamped to the edge; kNoTexture when it cannot be decoded. A TGA the host framework refuses
    // (colour-mapped) is read by the own TGA reader.
    static uint32 LoadTexture(const char16_t* path, renderer::IRenderer* renderer, bool repeatS, bool repeatT,
                              pz::Offscreen::PColorDepth depth, bool mipmaps);
    // A palette of the resources ("Data\Res\Weather\..."): resolved, clamped, linear, without
    // mipmaps. One that cannot be read becomes a 1 x 1 transparent texture (logged once per path),
    // so that the layer never draws with whatever palette the unit held before.
    static uint32 LoadPalette(const char16_t* path, renderer::IRenderer* renderer);
};
