#pragma once
// Stand-in for the GPU renderer's font loading until it lands here: the software font renderer
// is used as constructed. Its owner replaces the body in this file.

namespace pz {
class FontRenderer;
}

namespace renderer {

class CFontRenderer {
public:
    // Loads the fonts into renderer; false on failure.
    static bool InitFontRenderer(pz::FontRenderer& renderer) { return (void)renderer, true; }
};

} // namespace renderer
