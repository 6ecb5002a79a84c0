// Where the loop splitter would cut a path, shown as numbered landmarks of a store of its own.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/Coordinates.h>
#include <API/Path.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>

namespace qorImpl {

namespace {

const char16_t kLoopStoreName[] = u"__PATH_LOOPS__";
constexpr unsigned int kSplitPointIcon = 6008;
// Category ids of the store's reads and additions.
constexpr int kAllCategories = -2, kNoCategory = -1;
constexpr DBReader::TDBAccessSlot kToolsSlot = DBReader::eDBAccessShared;

// The first listed store named kLoopStoreName, its use count raised, with its id in storeId;
// null when there is none. Every other store opened on the way is given back.
CLandmarkStoreBase* FindLoopStore(CLandmarkStoreMgr& service, int& storeId)
{
    const qor::ILandmarkStoreEnumerator& stores = *service.Enumerator();
    for (int i = 0, n = stores.Count(); i < n; ++i) {
        const int id = stores.GetId(i);
        CLandmarkStoreBase* store = service.GetLandmarkStore(id);
        if (store == nullptr)
            continue;
        if (store->GetLandmarkStoreName().CompareCaseSensitive(CString(kLoopStoreName, -1)) == 0) {
            storeId = id;
            return store;
        }
        service.ReleaseLandmarkStore(store);
    }
    return nullptr;
}

} // namespace

void CMapView::VisualSplitPathLoops(const qor::IPath& path, bool splitOverGeometry)
{
    const qor::IList<qor::ICoordinates>* coordinates = path.IsValid() ? path.GetCoordinates() : nullptr;
    if (coordinates == nullptr || coordinates->GetCount() < 2)
        return;
    const qor::ICoordinates* first = coordinates->GetItem(0);
    if (first == nullptr)
        return;
    CLandmarkStoreMgr* service = SDK::GetLandmarkService();
    if (service == nullptr)
        return;

    pz::vector<pz::Vec2<int>> points;
    pz::vector<uint32> cuts;
    {
        // Made for this call only: a toolbox kept across calls would pin a reader the SDK may swap.
        const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(kToolsSlot, DBReader::GetDBReaderSingleton());
        if (!tools)
            return;
        tools->SetWGS84Latitude(DegreesToUnits(first->GetLatitude()));
        const uint32 last = static_cast<uint32>(coordinates->GetCount() - 1);
        if (!CPath::SplitLoops(*coordinates, 0, last, *tools, points, cuts, nullptr, splitOverGeometry))
            return;
    }

    int storeId = -1;
    CLandmarkStoreBase* store = FindLoopStore(*service, storeId);
    if (store == nullptr) {
        storeId = service->CreateLandmarkStore(CString(kLoopStoreName, -1), -1, nullptr);
        if (storeId < 0)
            return;
        store = service->GetLandmarkStore(storeId);
        if (store == nullptr)
            return;
    }

    store->StartFastUpdateMode();
    // The points of the path shown before go first.
    CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark> shown;
    if (store->GetLandmarks(shown, kAllCategories) == 0)
        for (int i = 0, n = shown.GetCount(); i < n; ++i)
            if (const qor::ILandmark* landmark = shown.GetItem(i))
                store->RemoveLandmark(landmark->GetLandmarkId());
    unsigned int ordinal = 0;
    for (const uint32 cut : cuts) {
        if (cut >= points.size())
            continue;
        CLandmark landmark;
        // First: it clears the coordinates too.
        landmark.ResetLandmarkStoreId();
        pz::StringW name;
        name.Format_(u"%u", ordinal++);
        landmark.SetName(qorImpl::CString(name));
        landmark.SetPosition(points[cut]);
        landmark.SetIcon(icon::IconImpl(kSplitPointIcon));
        store->AddLandmark(landmark, kNoCategory);
    }
    store->StopFastUpdateMode(false);
    m_landmarkStores.AddAllStoreCategories(storeId);
    service->ReleaseLandmarkStore(store);
}

void CMapView::HideSplitPathLoops()
{
    CLandmarkStoreMgr* service = SDK::GetLandmarkService();
    if (service == nullptr)
        return;
    int storeId = -1;
    CLandmarkStoreBase* store = FindLoopStore(*service, storeId);
    if (store == nullptr)
        return;
    m_landmarkStores.RemoveAllStoreCategories(storeId);
    // Given back before the removal: a store still borrowed is not the manager's to delete.
    service->ReleaseLandmarkStore(store);
    service->RemoveLandmarkStore(storeId);
}

} // namespace qorImpl
