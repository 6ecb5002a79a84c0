#pragma once
// Seam for the label placer of a view: only what the globe's and the scene's frame steps call. The
// label issues complete the class in place; until then a labeller places nothing, never asks for
// label collection and ComputeLevelFactor leaves it as it is.
#include <Platform/Alloc/MemMgr.h>

class CSphereDataCameraSpecific;

class NCLabeller : public pzAlloc {
public:
    NCLabeller() = default;
    NCLabeller(const NCLabeller&) = delete;
    NCLabeller& operator=(const NCLabeller&) = delete;

    // Derives the frame's label size factor from the view's state (its screen-to-world factor);
    // the state is not owned and may be null.
    void ComputeLevelFactor(CSphereDataCameraSpecific* state);
    // Whether labels must be collected this frame.
    bool IsCollectingLabelsNeeded();
    // Sets (true) or clears (false) the request to collect labels.
    void SetCollectingLabelsState(bool needed);
};
