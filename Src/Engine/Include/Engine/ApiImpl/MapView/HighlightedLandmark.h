#pragma once
// What the tile object of a highlight's label answers besides its symbol: the highlighted
// landmark it shows, which selecting and hovering that label hand on unchanged.
#include <Engine/ApiImpl/LandmarkImpl.h>

namespace qorImpl {

class IHighlightedLandmark {
public:
    virtual ~IHighlightedLandmark() = default;
    virtual const CLandmark& GetLandmark() const = 0;
};

} // namespace qorImpl
