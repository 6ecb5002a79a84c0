// How a map view follows its landmark stores when categories or whole stores go away.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/AddressInfo.h>
#include <DBReader/MapDBReader.h>
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/LandmarkDetails.h>
#include <Icon/IconImpl.h>
#include <Sphere/IView.h>

namespace qorImpl {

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
            if (CLandmarkStoreBase* lent = service->GetLandmarkStore(storeId)) {
                if (CLandmarkStore* store = CLandmarkStoreMgr::UserStore(lent))
                    store->RemoveFromMapView(this);
                // The lookup took a use count.
                service->ReleaseLandmarkStore(lent);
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

namespace {

// The translated "Near %s" (English: that text), and the database icon of a nearest location.
constexpr uint32 kNearFormatText = 21278871;
constexpr unsigned int kNearestLocationIcon = 6008;

pz::StringW NearFormat()
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const DBReader::ILanguageUtils* utils = reader ? reader->GetLanguageUtils() : nullptr;
    const char16_t* text = utils ? utils->GetString(kNearFormatText) : nullptr;
    return pz::StringW(text && *text ? text : u"Near %s");
}

} // namespace

int CMapView::GetNearestLocations(qor::IList<qor::ILandmark>& locations, const qor::ICoordinates& coordinates) const
{
    const CInfoTool* tool = SelectionTool();
    if (tool == nullptr)
        return -2;
    qor::ILandmark* landmark = locations.AppendItem();
    if (landmark == nullptr)
        return -14;
    if (!tool->GetClosestCityLandmark(*landmark, coordinates.GetLatitude(), coordinates.GetLongitude(), 0)) {
        locations.RemoveItem(locations.GetCount() - 1);
        return -11;
    }
    // The tool fills only the engine's landmarks: this one is.
    CLandmark* engine = dynamic_cast<CLandmark*>(landmark);
    if (engine == nullptr)
        return 0;
    const pz::StringW city(engine->GetAddress().GetFieldName(qor::AF_City).GetData());
    if (!city.IsEmpty()) {
        const pz::StringW name = mapres::FormatNear(NearFormat(), city.GetString(), city.GetString() + city.GetLength());
        landmark->SetName(CString(name.GetString(), int(name.GetLength())));
    }
    engine->SetIcon(icon::IconImpl(kNearestLocationIcon));
    return 0;
}

} // namespace qorImpl
