#pragma once
// A landmark store as the store manager lends it out: a use count taken by every lookup and given
// back by the borrower. Until the landmarks land here it holds only what a map view does with a
// store; its owner completes this file.
#include <API/Landmark.h>
#include <API/List.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>

namespace dp {
class ITileObject;
}

namespace qorImpl {

class CMapView;

class CLandmarkStore : public pzAlloc {
public:
    virtual ~CLandmarkStore() = default;
    // Shows the store's landmarks in view (nothing to show until the landmarks land).
    virtual void AddToMapView(CMapView* view) { (void)view; }
    // The store's landmarks stop being shown in view.
    virtual void RemoveFromMapView(CMapView* view) { (void)view; }
    // Fills the store with count random landmarks named after text inside envelope (engine
    // units); nothing to fill until the landmarks land: -4, nothing changed.
    virtual int GenerateRandomData(const char16_t* text, unsigned count, const pz::Envelope<int>& envelope)
    {
        (void)text, (void)count, (void)envelope;
        return -4;
    }

    // Appends the landmark a store's map label stands for to list; false when the object is no
    // store's label (always, until the stores draw labels).
    static bool AddLandmarkToSelection(qor::IList<qor::ILandmark>& list, const dp::ITileObject* object)
    {
        (void)list, (void)object;
        return false;
    }

    int GetUseCount() const { return m_UseCount; }
    void IncUseCount() { ++m_UseCount; }
    void DecUseCount() { --m_UseCount; }

private:
    int m_UseCount = 0;
};

} // namespace qorImpl
