// The steps over the per-service data of an applied services list: the map-update decision of
// the map service and the content store's previews. They run on the API thread under the
// table's exclusive lock. The credentials' step is in ExternalCredentials.cpp.
#include <Engine/ApiImpl/Extras/DelayedMapUpdateLogic.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>

#include <limits>

namespace online_services_parsers_detail {

// The world road map's content type in the content store.
constexpr uint32 kRoadMapContentType = 3;
// The highest capability level this engine has.
constexpr uint32 kEngineCapability = 12;

using TMap = COnlineServicesController::TService::TMapServiceData::TMap;

const COnlineServicesController::TService::TMapServiceData* MapData(const COnlineServicesController::TService::TUrl& url)
{
    return dynamic_cast<const COnlineServicesController::TService::TMapServiceData*>(url.second.get());
}

uint32 TopVersion(const COnlineServicesController::TService::TUrl& url)
{
    uint32 top = 0;
    if (const auto* data = MapData(url))
        for (const TMap& map : data->m_maps)
            top = map.m_nVersion > top ? map.m_nVersion : top;
    return top;
}

} // namespace online_services_parsers_detail

using namespace online_services_parsers_detail;

uint32 COnlineServicesController::LocalMapVersion() const
{
    const pz::shared_ptr<CWorldMapDB> map = qorImpl::SDK::GetMapMgr();
    return map ? map->GetMapVer() : 0;
}

bool COnlineServicesController::ParseServiceSpecificData_MapService(TService& service)
{
    const char* function = PZ_FUNC_NAME;
    if (m_customServiceUrls.find(pz::eMapService) != m_customServiceUrls.end()) {
        SetMapServiceRestrictions(false);
        return true;
    }
    const bool refreshFor3 = m_refreshRequests && (m_refreshRequests->m_members & (1u << kRoadMapContentType));
    if (m_refreshRequests && !refreshFor3)
        return true;
    if (service.m_urls.empty())
        return false;
    uint32 top = 0;
    for (const TService::TUrl& url : service.m_urls) {
        const uint32 own = TopVersion(url);
        top = own > top ? own : top;
    }
    if (top == 0)
        return false;
    // The caller holds the table's lock exclusively: readers never see the entries go.
    pz::vector<TService::TUrl> kept;
    for (const TService::TUrl& url : service.m_urls)
        if (TopVersion(url) == top)
            kept.push_back(url);
    if (kept.size() != service.m_urls.size()) {
        service.m_urls = kept;
        service.m_nChosenUrl.store(-1);
    }

    const uint32 local = LocalMapVersion();
    const TService::TUrl entry = service.randUrlRef();
    const TMap* best = nullptr;
    bool localOffered = false;
    if (const auto* data = MapData(entry)) {
        for (const TMap& map : data->m_maps) {
            if (map.m_nRequiredCapability > kEngineCapability)
                continue;
            if (!best || map.m_nVersion > best->m_nVersion)
                best = &map;
            localOffered = localOffered || map.m_nVersion == local;
        }
    }
    const qorImpl::OffboardListener listener = OffboardRelay();
    if (!best) {
        listener.OnWorldwideRoadMapUnsupportedCapabilities();
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E").LogA("<%s><%s> Expired SDK version !", "SDK", function);
        SetMapServiceRestrictions(true);
        listener.OnWorldwideRoadMapSupportDisabled(qor::IOffboardListener::ExpiredSDK, true);
        return true;
    }
    if (best->m_nVersion != top)
        listener.OnWorldwideRoadMapUnsupportedCapabilities();
    qorImpl::CContentStore* store = qorImpl::SDK::GetContentStore(false);
    if (store)
        store->SetOnlineVersion(kRoadMapContentType, best->m_nVersion);
    if (local == best->m_nVersion) {
        SetMapServiceRestrictions(false);
        if (store)
            store->UpdatePreview().ClearUpdatePreview(kRoadMapContentType);
        if (refreshFor3)
            listener.OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::UpToDate);
        return true;
    }
    // Without a content store there is nobody to keep the preview for.
    qorImpl::CContentUpdate* update = nullptr;
    if (store) {
        pz::vector<qorImpl::CContentUpdatePreview::TInfo> items;
        for (const pz::pair<int, long>& item : best->m_items) {
            qorImpl::CContentUpdatePreview::TInfo info;
            info.m_nItemId = static_cast<uint32>(item.first);
            info.m_nVersion = best->m_nVersion;
            info.m_nSize = static_cast<uint64>(item.second);
            items.push_back(info);
        }
        if (!store->UpdatePreview().SaveUpdatePreview(kRoadMapContentType, items)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Error saving map service update preview !", "SDK", function);
            return false;
        }
        update = store->GetContentUpdate(kRoadMapContentType);
    }
    const bool updating = update && update->IsStarted();
    if (!localOffered) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Expired local map version !", "SDK", function);
        SetMapServiceRestrictions(true);
        if (!updating)
            listener.OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::ExpiredData);
        return true;
    }
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E").LogA("<%s><%s> Old local map version !", "SDK", function);
    SetMapServiceRestrictions(false);
    if (updating)
        return true;
    const uint64 delay = CDelayedMapUpdateLogic::GetDelay(best->m_publishTime, best->m_nVersion, best->m_nDelayWindow,
                                                          best->m_nStorageThresholdMB, refreshFor3);
    if (delay == 0) {
        listener.OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::OldData);
        return true;
    }
    if (!CDelayedMapUpdateLogic::m_bExpireTimerCreated) {
        const uint32 ms = delay > std::numeric_limits<uint32>::max() ? std::numeric_limits<uint32>::max()
                                                                      : static_cast<uint32>(delay);
        const bool posted = pz::EmulTimer::SingleShot(
            ms,
            pz::EmulTimer::TSingleShotProc(pz::procedure<void>([this]() { DelayedRefreshServicesList(0); }),
                                           static_cast<const void*>(this)),
            nullptr, __FILE__, __LINE__);
        CDelayedMapUpdateLogic::m_bExpireTimerCreated = posted;
    }
    return true;
}

bool COnlineServicesController::ParseServiceSpecificData_ContentStoreService(TService& service)
{
    pz::map<uint32, pz::vector<qorImpl::CContentUpdatePreview::TInfo>> previews;
    for (const TService::TUrl& url : service.m_urls) {
        const auto* data = dynamic_cast<const TService::TContentStoreServiceData*>(url.second.get());
        if (!data)
            continue;
        // The earlier entry's list of a type wins.
        for (const auto& type : data->m_previews)
            if (previews.find(type.first) == previews.end())
                previews[type.first] = type.second;
    }
    if (qorImpl::CContentStore* store = qorImpl::SDK::GetContentStore(false)) {
        const uint32* refresh = m_refreshRequests ? &m_refreshRequests->m_members : nullptr;
        store->SetContentUpdatePreview(previews, refresh);
    }
    return true;
}
