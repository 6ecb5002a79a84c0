#pragma once
// The SDK's overlay service: it owns the managers of the online overlays, listed in its own
// collection in creation order, and answers every request that names an overlay by its id. Managers
// are made only when a map style names a custom layer of data source 6 (CreateOverlayManager) and
// go once nobody but the service holds them. API thread (body in MapOverlay/OverlayService.cpp).
#include <API/OverlayService.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>

class COverlayManager;

namespace qorImpl {

class COverlayService : public qor::IOverlayService, public COverlayCollection {
public:
    // Told after a manager was listed or dropped.
    class IOverlayCollectionListener {
    public:
        virtual void OnCollectionUpdated() = 0;
        // Unregisters itself from the service of the moment, so that it never outlives its
        // registration.
        virtual ~IOverlayCollectionListener();
    };

    // The overlay id of the public transport overlay; every other id gets a sphere manager.
    static constexpr uint32 kPublicTransportOverlayId = 3076010;

    COverlayService() = default;
    // Empties the list without dropping through itself, then lets the listeners and the grabber
    // wishes go, then the pending listeners, unnotified.
    ~COverlayService() override;

    const qor::IOverlayCollection& GetOverlayCollection(qor::Listener<qor::IProgressListener> listener,
                                                        bool& available) override;
    int EnableOverlay(int overlayUid, int categoryUid) override;
    int DisableOverlay(int overlayUid, int categoryUid) override;
    bool IsOverlayEnabled(int overlayUid, int categoryUid) override;
    int EnableOverlayOfflineDataGrabber(int overlayUid) override;
    int DisableOverlayOfflineDataGrabber(int overlayUid) override;
    // The listed manager's state; without one, whether the wish was made here.
    bool IsOverlayOfflineDataGrabberEnabled(int overlayUid) const override;
    bool IsOverlayOfflineDataGrabberSupported(int overlayUid) override;
    int GrabOverlayOfflineData(int overlayUid, qor::Listener<qor::IProgressListener> listener) override;
    void CancelGrabOverlayOfflineData(int overlayUid) override;

    // The listed manager of id, else one made from the registered overlay provider of id, listed,
    // told the language and announced. Empty without controller, provider or manager.
    virtual pz::shared_ptr<COverlayManager> CreateOverlayManager(uint32 id);
    // The listed manager of id or empty; never makes one.
    virtual pz::shared_ptr<COverlayManager> GetOverlayManager(uint32 id) const;
    // Drops the manager of id when the service's entry is its only holder.
    virtual void RemoveOverlayManager(uint32 id);
    // Drops every manager only the service holds; one notification when any went.
    virtual void ClearUnreferencedOverlays();
    // Every manager, in list order.
    virtual void LanguageChanged();
    virtual void SetOnlineMode(bool online);
    // True when every listed manager has its description (true without managers).
    bool IsAllDataAvailable() const;
    // Completes the pending collection listeners, in call order, once every description is in.
    virtual void CheckOverlaysInfoAvailability() const;
    // Appends the listener unless it is registered already (not owned).
    void AddUpdateListener(IOverlayCollectionListener* listener);
    // Removes its first registration.
    void RemoveUpdateListener(const IOverlayCollectionListener* listener);
    // Every listener registered when the call began, in registration order.
    void NotifyCollectionUpdated() const override;

private:
    using TPendingListener = ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;

    // The first listed entry of id, else null.
    const TEntry* FindEntry(uint32 id) const;
    // Drops the entries that pred accepts and only the service holds; true when any went.
    template <class F> bool DropUnreferenced(F pred);

    // From a listener's destructor: unregisters it and takes it out of the notifications in
    // progress too, whose copies would call it after its end.
    void ForgetUpdateListener(const IOverlayCollectionListener* listener);

    mutable pz::vector<TPendingListener> m_pendingListeners;
    pz::set<uint32> m_grabberEnabled;
    pz::vector<IOverlayCollectionListener*> m_listeners;
    // The listener copies of the notifications running now, innermost last.
    mutable pz::vector<pz::vector<IOverlayCollectionListener*>*> m_notifying;
};

} // namespace qorImpl
