#pragma once
// A list of online overlays, each with the categories chosen in it: what a map view shows, the
// alarm service watches or a search looks through. Its owner (a service or a map view) keeps it.
#include <API/Shared.h>

namespace qor {

class IOverlayInfo;

// Render options of one overlay in a map view.
struct OverlayRenderSettings {
    unsigned char options = 0;
};

class IOverlayCollection : public ISdkOwner {
public:
    virtual ~IOverlayCollection() = default;
    virtual int GetCount() const = 0;
    // The whole overlay: 0, -5 when it is already in, -11 when no such overlay is listed.
    virtual int AddOnlineOverlay(int overlayUid) = 0;
    // One category: 0, -5 when already chosen, -11 unknown overlay, -15 not its category.
    virtual int AddOnlineOverlay(int overlayUid, int categoryUid) = 0;
    virtual int SetRenderSettings(int overlayUid, const OverlayRenderSettings& settings) = 0;
    // Null for an index outside the collection.
    virtual const IOverlayInfo* GetOverlay(int index) const = 0;
    virtual const IOverlayInfo* GetOverlayByUid(int overlayUid) const = 0;
    // 0, or -12 when the overlay is not in the collection.
    virtual int RemoveOverlay(int overlayUid) = 0;
    // 0, -12 unknown overlay, -11 category not chosen.
    virtual int RemoveOverlay(int overlayUid, int categoryUid) = 0;
    virtual void RemoveAll() = 0;
    virtual bool Contains(int overlayUid) const = 0;
    virtual bool Contains(int overlayUid, int categoryUid) const = 0;
    virtual int GetRenderSettings(int overlayUid, OverlayRenderSettings& out) const = 0;
};

} // namespace qor
