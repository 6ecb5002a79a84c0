#pragma once
// Stand-in for the GPU renderer's font loading until it lands here: the software font renderer
// is used as constructed. Its owner replaces the body in this file.
#include <functional>

namespace pz {
class FontRenderer;
}

namespace renderer {

class CFontRenderer {
public:
    // A loader that InitFontRenderer uses in place of the built-in one while it is set (as the
    // resources' create callbacks); the host's loading or a test's stands in this way.
    using TInitCallback = std::function<bool(pz::FontRenderer&)>;
    static void SetInitCallback(const TInitCallback& callback) { InitCallback() = callback; }
    static void RemoveInitCallback() { InitCallback() = nullptr; }

    // Loads the fonts into renderer; false on failure.
    static bool InitFontRenderer(pz::FontRenderer& renderer)
    {
        if (const TInitCallback& init = InitCallback())
            return init(renderer);
        return true;
    }

private:
    static TInitCallback& InitCallback()
    {
        static TInitCallback callback;
        return callback;
    }
};

} // namespace renderer
