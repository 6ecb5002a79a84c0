#pragma once
// Seam for the label placer of a view: only what the globe's and the scene's frame steps call. The
// label issues complete the class in place; until then a labeller places nothing, never asks for
// label collection and ComputeLevelFactor leaves it as it is.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>

class CSphereDataCameraSpecific;
namespace renderer {
class IFontRenderer;
class IRenderer;
} // namespace renderer

class NCLabeller : public pzAlloc {
public:
    NCLabeller() = default;
    NCLabeller(const NCLabeller&) = delete;
    NCLabeller& operator=(const NCLabeller&) = delete;

    // Binds the labeller to the view's renderers, its screen rectangle in pixels, its density and
    // its whole pixel ratio; none is owned.
    void Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, pz::Envelope<int>& screen, int dpi,
              int pixelRatio);
    // Recomputes the label heights of one tile after new elevation data.
    void ResetLabelsHeight(unsigned long tileId);

    // Derives the frame's label size factor from the view's state (its screen-to-world factor);
    // the state is not owned and may be null.
    void ComputeLevelFactor(CSphereDataCameraSpecific* state);
    // Whether labels must be collected this frame.
    bool IsCollectingLabelsNeeded();
    // Sets (true) or clears (false) the request to collect labels.
    void SetCollectingLabelsState(bool needed);
};
