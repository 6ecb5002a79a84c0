// How a map view follows its landmark stores when categories or whole stores go away.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/IView.h>

namespace qorImpl {

void CMapView::ItemRemoved(int storeId, int categoryId)
{
    const CLandmarkCategory category(categoryId, storeId);
    ItemRemoved(&category);
}

void CMapView::ItemRemoved(const CLandmarkCategory* category)
{
    if (category == nullptr || !IsValid())
        return;
    CLandmarkStoreMgr* service = SDK::GetLandmarkService();
    const int storeId = category->GetLandmarkStoreId();
    switch (service ? service->GetLandmarkStoreType(storeId) : 0) {
    case 1:
        // Another category of the store may still be shown: the store stays in the view then.
        if (!m_landmarkStores.Contains(storeId))
            if (CLandmarkStore* store = service->GetLandmarkStore(storeId)) {
                store->RemoveFromMapView(this);
                // The lookup took a use count.
                service->ReleaseLandmarkStore(store);
            }
        break;
    case 3:
        if (const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance())
            params->NotifyStateCallbacks(uint32(category->GetId()), false);
        break;
    default: break;
    }
    m_view->SetForceUpdateFlag();
}

void CMapView::onCategoryRemoved(int storeId, int categoryId)
{
    // The collection's listener call does the rest.
    m_landmarkStores.RemoveStoreCategoryId(storeId, categoryId);
}

void CMapView::onLandmarkStoreRemoved(unsigned int storeId)
{
    m_landmarkStores.RemoveAllStoreCategories(int(storeId));
}

} // namespace qorImpl
