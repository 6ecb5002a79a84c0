// Service URLs: the sticky choice among a service's URLs, the application's custom URLs and the
// fail-over when a URL fails.
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/Log.h>

#include "OnlineServicesLocks.h"

namespace online_services_detail {

// A service without a URL asks for the list again after this delay.
constexpr uint32 kMissingUrlRefreshMs = 5000;

} // namespace online_services_detail

using namespace online_services_detail;

pz::shared_ptr<const pz::StringA> COnlineServicesController::GetServiceURL(pz::TServicesIDs id, bool logIfMissing) const
{
    if (m_connectionState.load() == Disconnected)
        return pz::shared_ptr<const pz::StringA>();
    {
        TSharedLock lock(m_lock);
        const auto custom = m_customServiceUrls.find(static_cast<uint32>(id));
        if (custom != m_customServiceUrls.end())
            return pz::shared_ptr<const pz::StringA>(pz::make_shared<pz::StringA>(custom->second));
        // A rejected or withdrawn token: nothing goes out until a new list is applied.
        if (m_tokenAcceptance == 2)
            return pz::shared_ptr<const pz::StringA>();
        const auto listed = m_services.find(id);
        if (listed != m_services.end())
            return pz::shared_ptr<const pz::StringA>(listed->second.ChosenUrlEntry().first);
    }
    if (logIfMissing) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> No service %u URL !", "SDK", PZ_FUNC_NAME, static_cast<unsigned>(id));
        DelayedRefreshServicesList(kMissingUrlRefreshMs);
    }
    return pz::shared_ptr<const pz::StringA>();
}

void COnlineServicesController::GetServiceURLs(pz::TServicesIDs id, pz::vector<pz::StringA>& urls) const
{
    if (m_connectionState.load() == Disconnected)
        return;
    TSharedLock lock(m_lock);
    const auto listed = m_services.find(id);
    if (listed == m_services.end())
        return;
    for (const TService::TUrl& url : listed->second.m_urls)
        if (url.first)
            urls.push_back(*url.first);
}

bool COnlineServicesController::ExistServiceURL(pz::TServicesIDs id)
{
    TSharedLock lock(m_lock);
    if (m_tokenAcceptance == 2)
        return false;
    const auto listed = m_services.find(id);
    return listed != m_services.end() && !listed->second.m_urls.empty();
}

void COnlineServicesController::SetCustomServiceUrl(pz::TServicesIDs id, const char* url)
{
    TExclusiveLock lock(m_lock);
    if (url)
        m_customServiceUrls[static_cast<uint32>(id)] = url;
    else
        m_customServiceUrls.erase(static_cast<uint32>(id));
}

void COnlineServicesController::InvalidateServiceURL(const char* url, pz::TServicesIDs id)
{
    if (m_connectionState.load() == Disconnected)
        return;
    bool emptied = false;
    {
        TExclusiveLock lock(m_lock);
        const auto listed = m_services.find(id);
        if (listed == m_services.end())
            return;
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> %u, %s", "SDK", PZ_FUNC_NAME, static_cast<unsigned>(id), url ? url : "");
        {
            // The next list comes whole: the one held has lost a URL.
            pz::ThreadSyncLock tagLock(m_ifNoneMatchLock);
            m_ifNoneMatch = kInitialIfNoneMatch;
        }
        const pz::StringA failed = GetHostName(url ? url : "");
        TService& service = listed->second;
        const int32 chosen = service.m_nChosenUrl.load();
        if (chosen < 0 || chosen >= static_cast<int32>(service.m_urls.size()))
            return;
        const pz::shared_ptr<pz::StringA>& chosenUrl = service.m_urls[static_cast<size_t>(chosen)].first;
        // Another URL's failure (a request still on its way when the choice moved) removes nothing.
        if (!chosenUrl || chosenUrl->Compare(failed.GetString()) != 0)
            return;
        service.m_urls.erase(service.m_urls.begin() + chosen);
        service.m_nChosenUrl.store(-1);
        emptied = service.m_urls.empty();
    }
    if (emptied)
        DelayedRefreshServicesList(kMissingUrlRefreshMs);
}
