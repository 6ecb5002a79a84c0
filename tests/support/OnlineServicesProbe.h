#pragma once
// Sets and reads what the services list sets on an online services controller (the token it
// issues, the connection it reports, the state, fallback step and entity tag of its exchange, the
// applied table), so that tests reach each path of the exchange on its own.
#include <Engine/SDK/OnlineServicesController.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

class COnlineServicesControllerProbe {
public:
    static void SetConnectedReported(COnlineServicesController& c, bool reported) { c.m_connectedReported = reported; }
    static bool ConnectedReported(const COnlineServicesController& c) { return c.m_connectedReported.load(); }
    static void SetState(COnlineServicesController& c, uint32 state) { c.m_connectionState = state; }
    static void SetFallbackStep(COnlineServicesController& c, uint32 step) { c.m_fallbackStep = step; }
    static uint32 FallbackStep(const COnlineServicesController& c) { return c.m_fallbackStep.load(); }
    static void RequestServicesList(COnlineServicesController& c) { c.RequestServicesList(); }
    static std::string IfNoneMatch(const COnlineServicesController& c) { return c.SentHeader(0).GetString(); }
    static void SetIfNoneMatch(COnlineServicesController& c, const char* line)
    {
        pz::ThreadSyncLock lock(c.m_ifNoneMatchLock);
        c.m_ifNoneMatch = line;
    }
    // The membership word of the services noted by Refresh; 0 without a set, and the count.
    static std::pair<uint32, uint32> RefreshRequests(COnlineServicesController& c)
    {
        c.m_lock.LockForRead();
        const std::pair<uint32, uint32> noted = c.m_refreshRequests ? std::make_pair(c.m_refreshRequests->m_members,
                                                                                     c.m_refreshRequests->m_count)
                                                                    : std::make_pair(0u, 0u);
        c.m_lock.Unlock();
        return noted;
    }
    // Notes the services of the membership word as Refresh would, or drops the set with 0.
    static void SetRefreshRequests(COnlineServicesController& c, uint32 members)
    {
        c.m_lock.LockForWrite();
        c.m_refreshRequests.reset();
        if (members) {
            c.m_refreshRequests = pz::make_shared<COnlineServicesController::TRefreshRequests>();
            c.m_refreshRequests->m_members = members;
            c.m_refreshRequests->m_count = static_cast<uint32>(__builtin_popcount(members));
        }
        c.m_lock.Unlock();
    }
    // The applied table as "id: url url, id: url" with each chosen index after a '#'.
    static std::string ServiceTable(COnlineServicesController& c)
    {
        std::string text;
        c.m_lock.LockForRead();
        for (const auto& service : c.m_services) {
            text += (text.empty() ? "" : ", ") + std::to_string(service.first) + "#" +
                    std::to_string(service.second.m_nChosenUrl.load()) + ":";
            for (const auto& url : service.second.m_urls)
                text += std::string(" ") + (url.first ? url.first->GetString() : "<null>");
        }
        c.m_lock.Unlock();
        return text;
    }
    // Whether another thread could take the table's lock for reading right now.
    static bool ReadableElsewhere(COnlineServicesController& c)
    {
        bool taken = false;
        std::thread([&] {
            taken = c.m_lock.TryLockForRead();
            if (taken)
                c.m_lock.Unlock();
        }).join();
        return taken;
    }
    static pz::ThreadSync& RestrictionsLock(COnlineServicesController& c) { return c.m_restrictionsLock; }
    // Fixes the URL choice of a service of the applied table, as a request would.
    static void ChooseUrl(COnlineServicesController& c, pz::TServicesIDs id)
    {
        c.m_lock.LockForRead();
        const auto it = c.m_services.find(id);
        if (it != c.m_services.end())
            it->second.randUrlRef();
        c.m_lock.Unlock();
    }
    // Replaces the applied table: each service with its URLs in order, none chosen.
    static void SetServices(COnlineServicesController& c,
                            const std::vector<std::pair<pz::TServicesIDs, std::vector<std::string>>>& services)
    {
        c.m_lock.LockForWrite();
        c.m_services.clear();
        for (const auto& service : services) {
            COnlineServicesController::TService& entry = c.m_services[service.first];
            for (const std::string& url : service.second)
                entry.m_urls.push_back(COnlineServicesController::TService::TUrl(
                    pz::make_shared<pz::StringA>(url.c_str()), pz::shared_ptr<COnlineServicesController::TService::TData>()));
        }
        c.m_lock.Unlock();
    }
    // Gives a listed service's URL entry its data.
    static void SetUrlData(COnlineServicesController& c, pz::TServicesIDs id, size_t index,
                           pz::shared_ptr<COnlineServicesController::TService::TData> data)
    {
        c.m_lock.LockForWrite();
        const auto it = c.m_services.find(id);
        if (it != c.m_services.end() && index < it->second.m_urls.size())
            it->second.m_urls[index].second = data;
        c.m_lock.Unlock();
    }
    // A URL entry's data, or null.
    static pz::shared_ptr<COnlineServicesController::TService::TData> UrlData(COnlineServicesController& c,
                                                                             pz::TServicesIDs id, size_t index)
    {
        c.m_lock.LockForRead();
        pz::shared_ptr<COnlineServicesController::TService::TData> data;
        const auto it = c.m_services.find(id);
        if (it != c.m_services.end() && index < it->second.m_urls.size())
            data = it->second.m_urls[index].second;
        c.m_lock.Unlock();
        return data;
    }
    // The listed service itself, for a step that works on it (no lock: the test is the only
    // thread on the table then).
    static COnlineServicesController::TService* Service(COnlineServicesController& c, pz::TServicesIDs id)
    {
        const auto it = c.m_services.find(id);
        return it == c.m_services.end() ? nullptr : &it->second;
    }
    // Fixes the chosen entry of a listed service (-1: none chosen).
    static void SetChosenUrl(COnlineServicesController& c, pz::TServicesIDs id, int32 index)
    {
        c.m_lock.LockForRead();
        const auto it = c.m_services.find(id);
        if (it != c.m_services.end())
            it->second.m_nChosenUrl.store(index);
        c.m_lock.Unlock();
    }
    static int32 ChosenUrl(COnlineServicesController& c, pz::TServicesIDs id)
    {
        c.m_lock.LockForRead();
        const auto it = c.m_services.find(id);
        const int32 chosen = it == c.m_services.end() ? -2 : it->second.m_nChosenUrl.load();
        c.m_lock.Unlock();
        return chosen;
    }
    // (source, acceptance) of the token.
    static std::pair<int, int> TokenState(COnlineServicesController& c)
    {
        c.m_lock.LockForRead();
        const std::pair<int, int> state(c.m_tokenSource, c.m_tokenAcceptance);
        c.m_lock.Unlock();
        return state;
    }
    // A token issued by the services list while the application has none.
    static void IssueListToken(COnlineServicesController& c, const char* token)
    {
        c.m_lock.LockForWrite();
        c.m_apiToken = token;
        c.m_tokenSource = 1;
        c.m_tokenAcceptance = 1;
        c.m_tokenAudience = "";
        c.m_lock.Unlock();
    }
    // Replaces the token's text and leaves its audience cache as it is.
    static void ReplaceTokenText(COnlineServicesController& c, const char* token)
    {
        c.m_lock.LockForWrite();
        c.m_apiToken = token;
        c.m_lock.Unlock();
    }
    static void SetAudienceCache(COnlineServicesController& c, const char* audience)
    {
        c.m_lock.LockForWrite();
        c.m_tokenAudience = audience;
        c.m_lock.Unlock();
    }
    // The custom base URL of a service; null when it has none.
    static const pz::StringA* CustomServiceUrl(COnlineServicesController& c, uint32 id)
    {
        const auto it = c.m_customServiceUrls.find(id);
        return it == c.m_customServiceUrls.end() ? nullptr : &it->second;
    }
    static pz::StringA AudienceCache(COnlineServicesController& c)
    {
        c.m_lock.LockForRead();
        const pz::StringA audience = c.m_tokenAudience;
        c.m_lock.Unlock();
        return audience;
    }
};
