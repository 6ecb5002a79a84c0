#pragma once
// A shelf-packed texture shared by small images, made by the renderer. Its operations are
// declared with the atlas itself.

namespace renderer {

class ITextureAtlas {
public:
    virtual ~ITextureAtlas() = default;
};

} // namespace renderer
