#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>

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
    return c ? c->m_pOnlineServices : nullptr;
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

} // namespace qorImpl
