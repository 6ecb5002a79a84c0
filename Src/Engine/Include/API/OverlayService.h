#pragma once
// The SDK's overlay service as the API sees it: the collection of every overlay the SDK knows,
// switching an overlay's categories, and the offline data grabber of an overlay. The SDK owns it
// for its whole life.
#include <API/Listener.h>
#include <API/OverlayCollection.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>

namespace qor {

class IOverlayService : public ISdkOwner {
public:
    virtual ~IOverlayService() = default;
    // The SDK's own overlays, read-only. available tells whether every overlay's description has
    // arrived; while one is missing a set listener is started now and completed when they are in.
    virtual const IOverlayCollection& GetOverlayCollection(Listener<IProgressListener> listener, bool& available) = 0;
    // The overlay's answer; -11 when no such overlay is listed.
    virtual int EnableOverlay(int overlayUid, int categoryUid) = 0;
    virtual int DisableOverlay(int overlayUid, int categoryUid) = 0;
    // False when no such overlay is listed.
    virtual bool IsOverlayEnabled(int overlayUid, int categoryUid) = 0;
    // The wish holds for an overlay listed later too: 0, or the overlay's answer; -5 when already on.
    virtual int EnableOverlayOfflineDataGrabber(int overlayUid) = 0;
    // 0, or the overlay's answer; -11 when it was not switched on here.
    virtual int DisableOverlayOfflineDataGrabber(int overlayUid) = 0;
    virtual bool IsOverlayOfflineDataGrabberEnabled(int overlayUid) const = 0;
    // False when no such overlay is listed.
    virtual bool IsOverlayOfflineDataGrabberSupported(int overlayUid) = 0;
    // Keeps the overlay's data for offline use; the outcome reaches listener. -11 when no such
    // overlay is listed, -24 while the online tiles service is offline.
    virtual int GrabOverlayOfflineData(int overlayUid, Listener<IProgressListener> listener) = 0;
    virtual void CancelGrabOverlayOfflineData(int overlayUid) = 0;
};

} // namespace qor
