#pragma once
// A list of overlays, each with the categories chosen for it here, in the order of addition. The
// managers are shared with the overlay service, which is told when an overlay leaves so that it
// can drop a manager nobody else holds.
#include <API/OverlayCollection.h>
#include <Engine/MapOverlay/OverlayManager.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>

namespace qorImpl {

class COverlayCollection : public qor::IOverlayCollection, public pzAlloc {
public:
    COverlayCollection() = default;
    COverlayCollection(const COverlayCollection&) = delete;
    COverlayCollection& operator=(const COverlayCollection&) = delete;
    // Gives each manager back to the service while the SDK lives.
    ~COverlayCollection() override;

    int GetCount() const override { return int(m_overlays.size()); }
    // With all of the overlay's top-level categories chosen.
    int AddOnlineOverlay(int overlayUid) override;
    int AddOnlineOverlay(int overlayUid, int categoryUid) override;
    // -4: only a map view's collection keeps render settings.
    int SetRenderSettings(int, const qor::OverlayRenderSettings&) override { return -4; }
    const qor::IOverlayInfo* GetOverlay(int index) const override;
    const qor::IOverlayInfo* GetOverlayByUid(int overlayUid) const override { return GetOverlay(GetIndexOf(overlayUid)); }
    int RemoveOverlay(int overlayUid) override { return RemoveOverlayByIndex(GetIndexOf(overlayUid)); }
    int RemoveOverlay(int overlayUid, int categoryUid) override
    {
        return RemoveOverlayByIndex(GetIndexOf(overlayUid), categoryUid);
    }
    // Notifies once, when there was anything to remove; the service keeps its managers.
    void RemoveAll() override;
    bool Contains(int overlayUid) const override { return GetIndexOf(overlayUid) != -1; }
    bool Contains(int overlayUid, int categoryUid) const override;
    int GetRenderSettings(int, qor::OverlayRenderSettings&) const override { return -4; }
    // Told after an overlay was added or removed (not when only its categories changed).
    virtual void NotifyCollectionUpdated() const {}

    // The first entry of the overlay, or -1.
    int GetIndexOf(int overlayUid) const;
    int RemoveOverlayByIndex(int index);
    int RemoveOverlayByIndex(int index, int categoryUid);
    // Empties the collection without notification.
    void Clear() { m_overlays.clear(); }
    // The entries of other, in its order, without notification: the managers are shared. Those
    // of ours that other does not hold go back to the service, as on destruction.
    void CopyEntries(const COverlayCollection& other);
    // f(COverlayManagerPtr) for every entry in order.
    template <class F> void IterateOverlays(F f) const
    {
        IterateOverlaysWithCategories([&f](const COverlayManagerPtr& manager, const pz::set<int>&) { f(manager); });
    }
    // f(COverlayManagerPtr, categories chosen, empty for all) for every entry in order.
    template <class F> void IterateOverlaysWithCategories(F f) const
    {
        for (const TEntry& entry : m_overlays)
            f(COverlayManagerPtr(entry.first), entry.second);
    }

protected:
    using TEntry = pz::pair<pz::shared_ptr<COverlayManager>, pz::set<int>>;
    pz::deque<TEntry> m_overlays;

private:
    // Tells the service, erases the entry at a valid index and notifies; 0.
    int DropEntry(int index);
};

} // namespace qorImpl
