#pragma once
// The GPU text renderer: it rasterises glyph textures with a software text renderer of its own
// (a class derived from pz::FontRenderer). Stand-in until the OpenGL renderer lands here: only
// what the API's rendering utilities reach; its owner completes the interface in this file.

namespace pz {
class FontRenderer;
}

namespace renderer {

class IFontRenderer {
public:
    // Leaves the renderer's module registry empty when this is the registered font renderer.
    virtual ~IFontRenderer();
    // The renderer it measures and draws with, or null.
    virtual pz::FontRenderer* GetInternalFontRenderer() { return nullptr; }
};

} // namespace renderer
