#include <API/OpenGLContext.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/System.h>

namespace sdk_internal {

namespace dp_customization_detail {

pz::ThreadSync& InstanceSync()
{
    static pz::ThreadSync sync;
    return sync;
}

qorImpl::CScreen* CurrentScreen()
{
    qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    return view ? qorImpl::CScreen::GetScreenOf(view) : nullptr;
}

// The view type whose statistics a service's requests count into; -1 for none.
int ViewTypeOfService(int id)
{
    if (id == 1)
        return 0;
    if (id == 2)
        return 1;
    if (id == 11 || id == 15)
        return 2;
    if (id >= 32)
        return 3;
    return -1;
}

// The URL of service followed by path; empty while it is offline, has no URL or, with
// respectNetwork, the network is not of type 0.
pz::StringA OnlineServiceUrl(int service, const char* path, bool respectNetwork)
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online || !online->IsOnline(static_cast<pz::TServicesIDs>(service), nullptr))
        return pz::StringA();
    if (respectNetwork && online->GetNetworkType() != 0)
        return pz::StringA();
    const pz::shared_ptr<const pz::StringA> base = online->GetServiceURL(static_cast<pz::TServicesIDs>(service), false);
    if (!base || base->IsEmpty())
        return pz::StringA();
    pz::StringA url(*base);
    url += path;
    return url;
}

} // namespace dp_customization_detail

using namespace dp_customization_detail;

pz::shared_ptr<CDataProviderCustomization> CDataProviderCustomization::m_self;

pz::shared_ptr<CDataProviderCustomization> CDataProviderCustomization::Instance()
{
    pz::ThreadSyncLock lock(InstanceSync());
    if (!m_self)
        m_self = pz::make_shared<CDataProviderCustomization>();
    return m_self;
}

void CDataProviderCustomization::Release()
{
    pz::shared_ptr<CDataProviderCustomization> gone;
    pz::ThreadSyncLock lock(InstanceSync());
    gone = m_self;
    m_self = pz::shared_ptr<CDataProviderCustomization>();
}

unsigned int CDataProviderCustomization::GetPoiMetaCategId(unsigned int id) const
{
    qorImpl::CGenericCategoriesMapping* mapping = qorImpl::SDK::GetGenericCategories();
    // -1 (all bits) for a POI category of no generic category.
    return static_cast<unsigned int>(mapping ? mapping->GetMappedCategory(static_cast<int>(id)) : -1);
}

bool CDataProviderCustomization::IsNativeLanguage() const
{
    qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    return settings && settings->GetMapLanguage() == qor::ENativeLanguage;
}

const qor::FontModifiers* CDataProviderCustomization::GetFontModifiers() const
{
    qorImpl::CScreen* screen = CurrentScreen();
    return screen ? screen->GetFontModifiers() : nullptr;
}

double CDataProviderCustomization::GetIconScaleFactor() const
{
    qorImpl::CScreen* screen = CurrentScreen();
    return screen ? screen->GetIconsScaleFactor() : 1.0;
}

pz::StringA CDataProviderCustomization::GetUrl(pz::TServicesIDs id, bool flag) const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    const pz::shared_ptr<const pz::StringA> url = online ? online->GetServiceURL(id, flag) : pz::shared_ptr<const pz::StringA>();
    return url ? pz::StringA(*url) : pz::StringA();
}

pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> CDataProviderCustomization::GetTransferStats(pz::TServicesIDs id) const
{
    const int type = ViewTypeOfService(id);
    if (type < 0)
        return pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>();
    return qorImpl::SDK::GetDataTransferStatistics(static_cast<qor::EViewOnlineServiceType>(type));
}

const char16_t* CDataProviderCustomization::GetOnlineCacheStoragePath() const
{
    COnlineDataStorage* storage = qorImpl::SDK::GetOnlineDataStorage();
    return storage ? storage->GetStoragePath() : nullptr;
}

void CDataProviderCustomization::OutOfStorageSpace()
{
    if (COnlineDataStorage* storage = qorImpl::SDK::GetOnlineDataStorage())
        storage->CleanUp();
}

bool CDataProviderCustomization::IsServiceAvailable(pz::TServicesIDs id) const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online)
        return false;
    if (id == 38)
        return online->IsOnline(static_cast<pz::TServicesIDs>(2), nullptr);
    if (id < 32)
        return online->IsOnline(id, nullptr);
    return online->IsConnected();
}

void CDataProviderCustomization::OnNewDataProvider(unsigned int providerId, unsigned int layerId, const char16_t* name)
{
    if (qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView())
        view->ApplyMapStyleCustomLayer(providerId, layerId, name);
}

TStyleSizeFactors StyleSizeFactorsOf(const dp::IExternalRenderParams* params)
{
    TStyleSizeFactors factors;
    if (params) {
        const qor::FontModifiers* font = params->GetFontModifiers();
        factors.m_font = font ? font->factor : 1.0;
        factors.m_icon = params->GetIconScaleFactor();
    }
    return factors;
}

TDataAcq::TDataAcq() : qorImpl::TOffboardDataTransferStatistics(9), pz::EmulTimer(nullptr) {}

void TDataAcq::GetStoreFolder(pz::StringW& path)
{
    pz::System::GetAppResBasePath(path, pz::System::eResData, false);
    pz::Files::MakePath(path, u"Data\\Acq");
}

pz::StringA TDataAcq::GetUrl(bool respectNetwork) { return OnlineServiceUrl(9, "/acq_up", respectNetwork); }

} // namespace sdk_internal

namespace dp {

pz::shared_ptr<IExternalRenderParams> IExternalRenderParams::Instance()
{
    return sdk_internal::CDataProviderCustomization::Instance();
}

pz::shared_ptr<IExternalOnlineServicesLocator> IExternalOnlineServicesLocator::Instance()
{
    return sdk_internal::CDataProviderCustomization::Instance();
}

pz::shared_ptr<IDataProvidersListListener> IDataProvidersListListener::Instance()
{
    return sdk_internal::CDataProviderCustomization::Instance();
}

} // namespace dp
