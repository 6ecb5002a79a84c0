#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKResources.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace sdk_resources {

namespace detail {

const wchar* const kResources[] = {
    u"Data\\Res\\Translations.proto",
    u"Data\\Res\\Icon.db",
    u"Data\\Res\\Countries.proto",
    u"Data\\Res\\MapScheme.proto",
    u"Data\\Res\\Traffic.proto",
    u"Data\\Res\\Renderer\\Fonts2.chf",
    u"Data\\Res\\Renderer\\Font-2.sys",
    u"Data\\SceneRes\\Basic*.style",
    u"Data\\Res\\Weather.proto",
};

struct TContentItem {
    unsigned int id, type;
};
const TContentItem kSDKResources[] = {{333, 2}, {275, 6}};
// Application variants below 0xFF0000 also keep the second world map style.
const TContentItem kVariantResources[] = {{333, 2}, {275, 6}, {276, 6}};

// Sent with every check; the first becomes 9 (the CA certificate bundle) once TLS needs it, which
// the HTTP layer may find out on any thread.
const uint32 kRequiredExceptions[] = {0, 1, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 16};
std::atomic<uint32> g_FirstException{kRequiredExceptions[0]};

bool Is(const TContentItem& item, unsigned int id, unsigned int type) { return item.id == id && item.type == type; }

} // namespace detail

bool CheckResources()
{
    for (const wchar* resource : detail::kResources) {
        pz::StringW found;
        if (!pz::System::GetAppropriateFilePath(resource, found)) {
            pz::LogHelper(pz::Log::eFatal, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Resource not found: %s", "SDK", PZ_FUNC_NAME, resource);
            return false;
        }
    }
    return true;
}

bool IsResource(unsigned int id, unsigned int type)
{
    if (pz::TAppVariant::GetAppVariant() < 0xFF0000) {
        for (const detail::TContentItem& item : detail::kVariantResources)
            if (detail::Is(item, id, type))
                return true;
        return false;
    }
    for (const detail::TContentItem& item : detail::kSDKResources)
        if (detail::Is(item, id, type))
            return true;
    return false;
}

unsigned int GetAppResId()
{
    pz::Platform::PPlatformData* platform = pz::Platform::GetPlatformDataPtr();
    return platform && platform->m_pSystem ? static_cast<unsigned int>(platform->m_pSystem->GetOSType()) : 0;
}

void EnableCacertsResourceException() { detail::g_FirstException.store(9); }

} // namespace sdk_resources

namespace sdk_internal {

namespace resource_updater_detail {
// Seven hours between good checks.
const int64 kMinCheckSpacing = 25199999999LL;
// The resource service.
const int kResourceService = 10;
} // namespace resource_updater_detail

CResourceUpdater::CResourceUpdater() : qorImpl::TOffboardDataTransferStatistics(10), m_Updater(this)
{
    pz::vector<pz::StringW> folders;
    folders.push_back(pz::StringW(u"Data\\Res"));
    m_Updater.Init(u"Data\\Temporary\\ResDownload", folders);
    // Before any service reads a resource.
    m_Updater.ApplyUpdates();
}

void CResourceUpdater::ResourceUpdateFinish(uint32 count, int32 error)
{
    if (count != 0) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> %d new application resources ready !", "SDK", PZ_FUNC_NAME, static_cast<int>(count));
        // Posted: this runs on the transfer thread, and the application hears on the API thread.
        if (COnlineServicesController* online = qorImpl::SDK::GetOnlineServices())
            qorImpl::OffboardListener(online->GetOffboardListener()).OnResourcesReadyToDeploy();
    } else {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> No application resource updates ( err %d ) !", "SDK", PZ_FUNC_NAME, static_cast<int>(error));
    }
    if (error == 0)
        m_LastCheck.SetUniversalTime();
}

void CResourceUpdater::ResourceReady(const wchar* path)
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> New resource ready : %s !", "SDK", PZ_FUNC_NAME, path);
}

void CResourceUpdater::ResourceUpdated(const wchar* path, int32 error)
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> New resource update %s : %s !", "SDK", PZ_FUNC_NAME, error == 0 ? "success" : "failed", path);
}

const char* CResourceUpdater::GetReqURL() const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online || !online->IsOnline(static_cast<pz::TServicesIDs>(resource_updater_detail::kResourceService), nullptr) || online->GetNetworkType() != 0)
        return nullptr;
    pz::Time now;
    now.SetUniversalTime();
    if (now.GetTime() - m_LastCheck.GetTime() <= resource_updater_detail::kMinCheckSpacing)
        return nullptr;
    if (!qorImpl::OffboardListener(online->GetOffboardListener()).IsResourcesUpdateAllowed())
        return nullptr;
    const pz::shared_ptr<const pz::StringA> service =
        online->GetServiceURL(static_cast<pz::TServicesIDs>(resource_updater_detail::kResourceService), false);
    if (!service || service->IsEmpty())
        return nullptr;
    m_RequestUrl.Format_("%s%s/%u", service->GetPtr(), "/res_upd", sdk_resources::GetAppResId());
    return m_RequestUrl.GetPtr();
}

pz::pair<const uint32*, const uint32*> CResourceUpdater::GetRequiredExceptions() const
{
    // A copy of this updater's own: the first entry may change while a report is being built.
    std::copy(std::begin(sdk_resources::detail::kRequiredExceptions), std::end(sdk_resources::detail::kRequiredExceptions),
              m_Exceptions);
    m_Exceptions[0] = sdk_resources::detail::g_FirstException.load();
    return pz::pair<const uint32*, const uint32*>(std::begin(m_Exceptions), std::end(m_Exceptions));
}

} // namespace sdk_internal

namespace qorImpl {

bool SDK::IsSDKResource(unsigned int id, unsigned int type) { return sdk_resources::IsResource(id, type); }

} // namespace qorImpl
