#pragma once
// Stand-in for the overlay service until overlays land here: there are no overlay collections or
// managers to tell anything, and no manager is listed. Its owner replaces the bodies in this file.
#include <API/OverlayService.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class COverlayManager;

namespace qorImpl {

class COverlayService : public qor::IOverlayService {
public:
    virtual ~COverlayService() = default;
    // Tells every overlay collection that the language changed.
    virtual void LanguageChanged() {}
    // The online state of the generic online tiles, for every overlay manager.
    virtual void SetOnlineMode(bool online) { (void)online; }
    // The listed manager of the overlay; empty when none is listed (none is made here).
    virtual pz::shared_ptr<COverlayManager> GetOverlayManager(int overlayUid)
    {
        (void)overlayUid;
        return pz::shared_ptr<COverlayManager>();
    }
    // Whether the application switched the overlay's offline data grabber on (never here).
    virtual bool IsOverlayOfflineDataGrabberEnabled(int overlayUid) const { return (void)overlayUid, false; }
    // Tells the listeners waiting for overlay infos which became available (none here).
    virtual void CheckOverlaysInfoAvailability() {}
    // Drops the overlay's manager when the service's own entry is its last holder.
    virtual void RemoveOverlayManager(int overlayUid) { (void)overlayUid; }
    // The manager of the overlay, made when needed; empty when no overlay data provider serves it
    // (none does here).
    virtual pz::shared_ptr<COverlayManager> CreateOverlayManager(uint32 id)
    {
        (void)id;
        return pz::shared_ptr<COverlayManager>();
    }
    // Drops every manager nobody but the service holds (the service holds none here).
    virtual void ClearUnreferencedOverlays() {}
};

} // namespace qorImpl
