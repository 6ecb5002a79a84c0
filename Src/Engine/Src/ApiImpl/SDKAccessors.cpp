#include <Engine/ApiImpl/SDKImpl.h>
#include <API/LocalizationManager.h>
#include <API/Sdk.h>
#include <DBTools/CountryData.h>
#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/ISOCodeConversionsImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Engine/ApiImpl/PushNotificationServiceImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/ApiImpl/TimezoneServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/VRPServiceImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/Prompt.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKResources.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/MainController.h>
#include <Sphere/MapSchemeResource.h>

#include <new>

namespace qorImpl {

namespace sdk_accessors_detail {

using sdk_internal::TCollection;

// The member's object, or null without a registry.
template <class M> auto Held(M TCollection::*member) -> decltype(&*(std::declval<TCollection&>().*member))
{
    TCollection* c = TCollection::Get();
    return c ? (c->*member).get() : nullptr;
}

using sdk_internal::OnDemand;

template <class M> auto MadeOnDemand(M TCollection::*member) -> decltype(OnDemand(std::declval<TCollection&>().*member))
{
    TCollection* c = TCollection::Get();
    return c ? OnDemand(c->*member) : nullptr;
}

} // namespace sdk_accessors_detail

using sdk_accessors_detail::Held;
using sdk_accessors_detail::MadeOnDemand;
using sdk_internal::TCollection;

bool SDK::IsValid()
{
    return qor::SDKPtr && TCollection::Get();
}

qor::ISdk* SDK::GetServicesManager()
{
    return IsValid() ? qor::SDKPtr : nullptr;
}

CDebug* SDK::GetDebug()
{
    return MadeOnDemand(&TCollection::m_pDebug);
}

CPositionService* SDK::GetPositionService()
{
    return Held(&TCollection::m_pPositionService);
}

pz::shared_ptr<esm::newdp::IPositionProvider> SDK::GetDefPositionProvider()
{
    CPositionService* service = GetPositionService();
    return service ? service->GetPositionProvider() : pz::shared_ptr<esm::newdp::IPositionProvider>();
}

COnlineServicesController* SDK::GetOnlineServices()
{
    CSdkSettings* settings = GetSettings();
    return settings ? settings->GetOnlineServices() : nullptr;
}

qor::ILocalizationManager* SDK::GetLocalization()
{
    return Held(&TCollection::m_pLocalization);
}

qor::ILocalizationManager* SDK::GetTTSLocalization()
{
    return Held(&TCollection::m_pTTSLocalization);
}

qor::ILocalizationManager* SDK::GetSTTLocalization()
{
    return Held(&TCollection::m_pSTTLocalization);
}

pz::TLanguageCode SDK::GetUILanguage()
{
    TCollection* c = TCollection::Get();
    return c ? c->m_UILanguage : pz::TLanguageCode();
}

CSdkSettings* SDK::GetSettings()
{
    return Held(&TCollection::m_pSettings);
}

pz::shared_ptr<CWorldMapDB> SDK::GetMapMgr()
{
    TCollection* c = TCollection::Get();
    return c ? c->m_pWorldMap : pz::shared_ptr<CWorldMapDB>();
}

icon::Service* SDK::GetIconDatabase()
{
    return Held(&TCollection::m_pIconService);
}

qor::IIconDatabase* SDK::GetIconDatabaseI()
{
    return GetIconDatabase();
}

CContentStore* SDK::GetContentStore(bool create)
{
    TCollection* c = TCollection::Get();
    if (!c)
        return nullptr;
    if (c->m_pContentStore || !create)
        return c->m_pContentStore.get();
    CContentStore* made = sdk_internal::MakeService<CContentStore>();
    if (!made)
        return nullptr;
    c->m_pContentStore.reset(made);
    // Cleared again when it cannot start: the next call tries anew.
    if (!made->Init())
        c->m_pContentStore.reset();
    return c->m_pContentStore.get();
}

CTraffic* SDK::GetTraffic()
{
    return Held(&TCollection::m_pTraffic);
}

COverlayService* SDK::GetOverlayService()
{
    return Held(&TCollection::m_pOverlayService);
}

CLandmarkStoreMgr* SDK::GetLandmarkService()
{
    return Held(&TCollection::m_pLandmarkStoreMgr);
}

CNavigationService* SDK::GetNavigationService()
{
    return Held(&TCollection::m_pNavigationService);
}

Sound::Prompt* SDK::GetAudioPrompt()
{
    return Held(&TCollection::m_pAudioPrompt);
}

COnlineDataStorage* SDK::GetOnlineDataStorage()
{
    return Held(&TCollection::m_pOnlineDataStorage);
}

CSearchService* SDK::GetSearchService()
{
    return MadeOnDemand(&TCollection::m_pSearchService);
}

CMapDetails* SDK::GetMapDetails()
{
    return MadeOnDemand(&TCollection::m_pMapDetails);
}

CGenericCategoriesMapping* SDK::GetGenericCategories()
{
    return MadeOnDemand(&TCollection::m_pGenericCategories);
}

weather::CService* SDK::GetWeather()
{
    return MadeOnDemand(&TCollection::m_pWeather);
}

weather::CService* SDK::GetExistingWeather()
{
    return Held(&TCollection::m_pWeather);
}

CPushNotificationService* SDK::GetPushNotificationService()
{
    return MadeOnDemand(&TCollection::m_pPushNotifications);
}

CMapSceneConfiguration* SDK::GetMapSceneConfiguration()
{
    return MadeOnDemand(&TCollection::m_pMapSceneConfiguration);
}

vrp::Service* SDK::GetVRP()
{
    return MadeOnDemand(&TCollection::m_pVRP);
}

ProjectionService* SDK::GetProjectionService()
{
    return MadeOnDemand(&TCollection::m_pProjection);
}

TimezoneService* SDK::GetTimezone()
{
    return MadeOnDemand(&TCollection::m_pTimezone);
}

CISOCodeConversions* SDK::GetIsoConversions()
{
    return MadeOnDemand(&TCollection::m_pIsoConversions);
}

COperationScheduler* SDK::GetOperationScheduler()
{
    return MadeOnDemand(&TCollection::m_pOperationScheduler);
}

pz::FontRenderer* SDK::GetFontRenderer()
{
    TCollection* c = TCollection::Get();
    if (!c)
        return nullptr;
    if (c->m_pFontRenderer)
        return c->m_pFontRenderer.get();
    pz::FontRenderer* made = sdk_internal::MakeService<pz::FontRenderer>();
    if (!made)
        return nullptr;
    c->m_pFontRenderer.reset(made);
    if (!renderer::CFontRenderer::InitFontRenderer(*made))
        c->m_pFontRenderer.reset();
    return c->m_pFontRenderer.get();
}

pz::shared_ptr<mapcustomization::CMapSchemeResource> SDK::GetMapScheme()
{
    return mapcustomization::CMapSchemeResource::Instance(nullptr);
}

pz::shared_ptr<CCountryDataResource> SDK::GetCountryDataResource()
{
    return CCountryDataResource::GetInstance();
}

std::pair<pz::shared_ptr<MainController>, bool> SDK::GetSphereRender(bool create)
{
    TCollection* c = TCollection::Get();
    if (!c)
        return {pz::shared_ptr<MainController>(), false};
    bool made = false;
    if (!c->m_pSphereRender && create) {
        c->m_pSphereRender = MainController::Produce();
        made = static_cast<bool>(c->m_pSphereRender);
    }
    return {c->m_pSphereRender, made};
}

pz::TLanguageCode SDK::GetMapLanguage()
{
    CSdkSettings* settings = GetSettings();
    return settings ? settings->GetMapLanguageCode() : pz::TLanguageCode();
}

CMapView* SDK::GetCurrentMapView()
{
    TCollection* c = TCollection::Get();
    // Acquire: the thread that reads the view reads what the API thread set in it before.
    return c ? const_cast<CMapView*>(c->m_pCurrentMapView.load(std::memory_order_acquire)) : nullptr;
}

CScreen* SDK::GetCurrentScreen()
{
    CMapView* view = GetCurrentMapView();
    return view ? CScreen::GetScreenOf(view) : nullptr;
}

CMapView* SDK::GetPrimaryMapView()
{
    return TCollection::Get() ? CScreen::GetPrimaryMapView() : nullptr;
}

CScreen* SDK::GetPrimaryScreen()
{
    return TCollection::Get() ? CScreen::GetPrimaryScreen() : nullptr;
}

void SDK::SetCurrentMapView(const CMapView* view, bool notify)
{
    TCollection* c = TCollection::Get();
    if (!c)
        return;
    if (notify) {
        // By index over the live list: a listener that registers another while it hears of the
        // change may move the list, and one that leaves (itself or another) moves the walk with
        // it. The listeners still see the previous view as the current one.
        c->m_CurrentMapViewNotices.Walk(c->m_CurrentMapViewListeners,
                                        [c, view](ICurrentMapViewChangeListener* listener) {
                                            listener->OnCurrentViewChange(
                                                view, c->m_pCurrentMapView.load(std::memory_order_relaxed));
                                        });
    }
    c->m_pCurrentMapView.store(view, std::memory_order_release);
}

void SDK::RegisterCurrentMapViewChangeListener(ICurrentMapViewChangeListener* listener)
{
    TCollection* c = TCollection::Get();
    // No duplicate check; a failed growth leaves the list as it was.
    if (c && listener)
        c->m_CurrentMapViewListeners.push_back(listener);
}

namespace sdk_accessors_detail {
// Takes the first entry equal to item off the list, keeping the order of the rest; false when
// there is none. index: where it was.
template <class T> bool EraseFirst(pz::vector<T>& list, const T& item, size_t& index)
{
    for (index = 0; index < list.size(); ++index)
        if (list[index] == item) {
            list.erase(list.begin() + index);
            return true;
        }
    return false;
}
} // namespace sdk_accessors_detail

void SDK::UnregisterCurrentMapViewChangeListener(ICurrentMapViewChangeListener* listener)
{
    size_t index = 0;
    if (TCollection* c = TCollection::Get())
        if (sdk_accessors_detail::EraseFirst(c->m_CurrentMapViewListeners, listener, index))
            c->m_CurrentMapViewNotices.Erased(index);
}

pz::vector<CAlarmService*>* SDK::GetAlarmServiceList()
{
    TCollection* c = TCollection::Get();
    return c ? &c->m_AlarmServices : nullptr;
}

void SDK::DeleteAlarmService(CAlarmService* service)
{
    size_t index = 0;
    if (TCollection* c = TCollection::Get())
        sdk_accessors_detail::EraseFirst(c->m_AlarmServices, service, index);
    // Also when it was not listed: the caller hands it over to be destroyed.
    delete service;
}

void SDK::SetAutoUpdateMode(bool on)
{
    if (TCollection* c = TCollection::Get())
        c->m_bAutoUpdateMode = on;
}

bool SDK::IsAutoUpdateMode()
{
    TCollection* c = TCollection::Get();
    return c && c->m_bAutoUpdateMode;
}

bool SDK::IsBackgroundRunning()
{
    TCollection* c = TCollection::Get();
    return c && c->m_ForegroundState == 0;
}

void* SDK::GetSocial()
{
    return nullptr;
}

} // namespace qorImpl
