#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/Prompt.h>
#include <DBTools/CountryData.h>
#include <Sphere/MapSchemeResource.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <algorithm>
#include <new>

namespace qorImpl {

CDebug* SDK::GetDebug()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pDebug : nullptr;
}

CPositionService* SDK::GetPositionService()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pPositionService : nullptr;
}

COnlineServicesController* SDK::GetOnlineServices()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return nullptr;
    // The settings own the SDK's controller; the registry's member serves until they exist.
    return c->m_pSettings ? c->m_pSettings->GetOnlineServices() : c->m_pOnlineServices;
}

qor::ILocalizationManager* SDK::GetLocalization()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pLocalization : nullptr;
}

qor::ILocalizationManager* SDK::GetTTSLocalization()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pTTSLocalization : nullptr;
}

pz::TLanguageCode SDK::GetUILanguage()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_UILanguage : pz::TLanguageCode();
}

CSdkSettings* SDK::GetSettings()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pSettings : nullptr;
}

CMapView* SDK::GetCurrentMapView()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? const_cast<CMapView*>(c->m_pCurrentMapView) : nullptr;
}

void SDK::SetCurrentMapView(const CMapView* view, bool notify)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return;
    if (notify) {
        // A copy: a listener may unregister itself while it hears of the change. The listeners
        // still see the previous view as the current one.
        const std::vector<ICurrentMapViewChangeListener*> listeners = c->m_CurrentMapViewListeners;
        for (ICurrentMapViewChangeListener* listener : listeners)
            listener->OnCurrentViewChange(view, c->m_pCurrentMapView);
    }
    c->m_pCurrentMapView = view;
}

void SDK::RegisterCurrentMapViewChangeListener(ICurrentMapViewChangeListener* listener)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (c && listener)
        c->m_CurrentMapViewListeners.push_back(listener);
}

void SDK::UnregisterCurrentMapViewChangeListener(ICurrentMapViewChangeListener* listener)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return;
    std::vector<ICurrentMapViewChangeListener*>& all = c->m_CurrentMapViewListeners;
    all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

namespace sdk_accessors_detail {

// The member, made first when missing; null when it cannot be allocated.
template <class T> T* OnDemand(T*& member)
{
    if (!member)
        member = new T();
    return member;
}

} // namespace sdk_accessors_detail

CContentStore* SDK::GetContentStore(bool create)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return nullptr;
    if (c->m_pContentStore || !create)
        return c->m_pContentStore;
    c->m_pContentStore = new CContentStore();
    if (c->m_pContentStore && !c->m_pContentStore->Init()) {
        delete c->m_pContentStore;
        c->m_pContentStore = nullptr;
    }
    return c->m_pContentStore;
}

CTraffic* SDK::GetTraffic()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pTraffic : nullptr;
}

COverlayService* SDK::GetOverlayService()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pOverlayService : nullptr;
}

CNavigationService* SDK::GetNavigationService()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pNavigationService : nullptr;
}

Sound::Prompt* SDK::GetAudioPrompt()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pAudioPrompt : nullptr;
}

COnlineDataStorage* SDK::GetOnlineDataStorage()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pOnlineDataStorage : nullptr;
}

CGenericCategoriesMapping* SDK::GetGenericCategories()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_accessors_detail::OnDemand(c->m_pGenericCategories) : nullptr;
}

weather::CService* SDK::GetWeather()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_accessors_detail::OnDemand(c->m_pWeather) : nullptr;
}

weather::CService* SDK::GetExistingWeather()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pWeather : nullptr;
}

pz::shared_ptr<mapcustomization::CMapSchemeResource> SDK::GetMapScheme()
{
    return mapcustomization::CMapSchemeResource::Instance(nullptr);
}

pz::shared_ptr<CCountryDataResource> SDK::GetCountryDataResource()
{
    return CCountryDataResource::GetInstance();
}

pz::TLanguageCode SDK::GetMapLanguage()
{
    CSdkSettings* settings = GetSettings();
    return settings ? settings->GetMapLanguageCode() : pz::TLanguageCode();
}

} // namespace qorImpl

sdk_internal::TCollection::~TCollection()
{
    delete m_pContentStore;
    delete m_pTraffic;
    delete m_pOverlayService;
    delete m_pNavigationService;
    delete m_pGenericCategories;
    delete m_pWeather;
    delete m_pAudioPrompt;
    delete m_pOnlineDataStorage;
}
