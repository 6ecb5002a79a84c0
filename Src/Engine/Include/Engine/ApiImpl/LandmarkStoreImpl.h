#pragma once
// A landmark store as the store manager lends it out: a use count taken by every lookup and given
// back by the borrower. Until the landmarks land here it holds only what a map view does with a
// store; its owner completes this file.
#include <API/Landmark.h>
#include <API/List.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/STL/shared_ptr.h>

namespace dp {
class ITileObject;
}

namespace qorImpl {

class CLandmark;
class CMapView;
class IAlarmServiceCore;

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

    // Category ids as the store takes them: -1 stands for every category.
    static constexpr int kAllCategories = -1;
    // The name the store was created with (empty until the stores land).
    virtual pz::StringW GetName() const { return pz::StringW(); }
    // Between these two the store takes edits without rebuilding its indexes each time; a stop
    // with forceRebuild rebuilds them even when nothing changed.
    virtual void StartFastUpdateMode() {}
    virtual void StopFastUpdateMode(bool forceRebuild) { (void)forceRebuild; }
    // Appends the store's landmarks of the category (kAllCategories: all) to list; 0, or a
    // negative code with list as it was.
    virtual int GetLandmarks(int categoryId, pz::vector<pz::shared_ptr<CLandmark>>& list) const
    {
        return (void)categoryId, (void)list, 0;
    }
    // Appends the store's categories that hold the landmark of id to list: 0, or a negative code
    // with list as it was (no categories until the stores land: 0).
    virtual int GetCategories(qor::IList<qor::ILandmarkCategory>& list, int landmarkId) const
    {
        return (void)list, (void)landmarkId, 0;
    }
    // 0, or a negative code when the store holds no landmark of that id.
    virtual int RemoveLandmark(int landmarkId) { return (void)landmarkId, -11; }
    // Adds a copy of landmark to the category at index (-1 appends), giving it its store and
    // landmark ids: 0, or a negative code with nothing added (-4 until the stores land).
    virtual int AddLandmark(const CLandmark& landmark, int categoryId, int index)
    {
        return (void)landmark, (void)categoryId, (void)index, -4;
    }

    // Appends the landmark a store's map label stands for to list; false when the object is no
    // store's label (always, until the stores draw labels).
    static bool AddLandmarkToSelection(qor::IList<qor::ILandmark>& list, const dp::ITileObject* object)
    {
        (void)list, (void)object;
        return false;
    }

    // Offers the store's landmarks in the service's GPS alarm area through its AddLandmark and
    // fills the landmarks it returns; false when the store cannot be searched. A store holds no
    // landmark until the stores land: nothing is offered, true.
    virtual bool SearchAlarms(IAlarmServiceCore& service) { return (void)service, true; }

    // 1 a user store, 3 the store over the map's points of interest.
    virtual int GetLandmarkStoreType() const { return 1; }
    int GetUseCount() const { return m_UseCount; }
    void IncUseCount() { ++m_UseCount; }
    void DecUseCount() { --m_UseCount; }

private:
    int m_UseCount = 0;
};

} // namespace qorImpl
