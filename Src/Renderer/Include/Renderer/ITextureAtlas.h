#pragma once
// renderer::ITextureAtlas: one GL texture shared by many small images (the glyphs of the GPU
// text renderer), so that a whole string draws with one binding. The renderer makes atlases
// (IRenderer::Produce); the owner constructs one, adds images and draws with the coordinates it
// gets back. The operations keep their order: callers rely on the slots.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>
#include <Renderer/IRenderer.h>

namespace renderer {

class ITextureAtlas {
public:
    using TColorFormat = IRenderer::TColorFormat;

    // One image to add.
    struct TTextureData {
        uint32 width;
        uint32 height;
        const void* pixels; // rows in the atlas's colour format, each as GL unpacks it (4-byte aligned)
        // The part of the image the coordinates address, in texels from its top-left corner;
        // all four 0 is the whole image.
        int32 innerLeft;
        int32 innerTop;
        int32 innerRight;
        int32 innerBottom;
    };

    virtual ~ITextureAtlas() = default;

    // Sets the format and size (0 becomes 512) and empties the atlas; the texture made before is
    // forgotten, not deleted. Answers true.
    virtual bool Construct(TColorFormat format, uint32 width, uint32 height) = 0;
    // Destroys the atlas.
    virtual void Release() = 0;
    // Places an image; false when it does not fit (texCoords then (0, 0, 0, 0)). texCoords are
    // its place in 0..1 (left, top, right, bottom). With allowReset a full atlas empties itself
    // first and sets reset: every earlier placement is then void.
    virtual bool AddTexture(const TTextureData& data, pz::Envelope<float>& texCoords, bool& reset,
                            bool allowReset) = 0;
    // Draws what the renderer has batched, then empties the packing; the texture and its texels stay.
    virtual void Reset() = 0;
    virtual TColorFormat GetColorFormat() const = 0;
    virtual uint32 GetWidth() const = 0;
    virtual uint32 GetHeight() const = 0;
    // 0xFFFFFFFF until the texture exists.
    virtual uint32 GetTextureId() const = 0;
    // Creates the texture on first use and makes it the active unit's 2D texture.
    virtual void SetActive() = 0;
};

} // namespace renderer
