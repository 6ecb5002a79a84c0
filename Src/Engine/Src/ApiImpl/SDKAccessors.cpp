#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <algorithm>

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
    const CMapView* previous = c->m_pCurrentMapView;
    c->m_pCurrentMapView = view;
    if (!notify)
        return;
    // A copy: a listener may unregister itself while it hears of the change.
    const std::vector<ICurrentMapViewChangeListener*> listeners = c->m_CurrentMapViewListeners;
    for (ICurrentMapViewChangeListener* listener : listeners)
        listener->OnCurrentViewChange(view, previous);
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

} // namespace qorImpl
