#pragma once
// Stand-in for the overlay manager base until the overlays land here: of its operations only the
// makers of an overlay's search session and data accessor. Its owner completes this file.
#include <Engine/MapOverlay/OverlayDataAccessor.h>
#include <Engine/Searching/SearchLocationDataset.h>

#include <memory>

class COverlayManager {
public:
    virtual ~COverlayManager() = default;
    // A new search dataset over the overlay's items, ended by its DoCleanup; null when the
    // overlay cannot be searched.
    virtual ISearchLocationDataset* ProduceSearchSession() const { return nullptr; }
    // A new reader of the overlay's items, owned by the caller; empty when there is none.
    virtual std::unique_ptr<IOverlayDataAccessor> ProduceDataAccessor() const { return nullptr; }
};
