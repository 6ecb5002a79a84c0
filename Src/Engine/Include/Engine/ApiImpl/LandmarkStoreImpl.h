#pragma once
// A landmark store as the store manager lends it out: a use count taken by every lookup and given
// back by the borrower. Until the landmarks land here it holds only what a map view does with a
// store; its owner completes this file.
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CMapView;

class CLandmarkStore : public pzAlloc {
public:
    virtual ~CLandmarkStore() = default;
    // Shows the store's landmarks in view (nothing to show until the landmarks land).
    virtual void AddToMapView(CMapView* view) { (void)view; }
    // The store's landmarks stop being shown in view.
    virtual void RemoveFromMapView(CMapView* view) { (void)view; }

    int GetUseCount() const { return m_UseCount; }
    void IncUseCount() { ++m_UseCount; }
    void DecUseCount() { --m_UseCount; }

private:
    int m_UseCount = 0;
};

} // namespace qorImpl
